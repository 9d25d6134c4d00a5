// The transparency actions: modes computed bottom-up from images made with
// ImageMagick, vertex colours and blend modes; shapes re-pointed to shader
// variants; the render states set per mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Transparency.h"

namespace
{
// Builds small scenes of shapes, shaders, images and vertex colours under one root, applies a
// transparency action and checks the modes and render states that result. Mode 0 is opaque, 1
// blended and 2 alpha-tested, and the same numbers appear on images, geometry, shaders and shapes.
// The update action may point a shape at a different shader, so tests read the shader back from
// the shape rather than relying on the one they attached. Shapes belong to the root, while shaders
// and images from the helpers also carry a reference that the test releases. The derived fixture
// adds the action that turns modes into shader attributes.
class XsTransparency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_pRoot = XsNew<XGroup>();
        m_pUpdate = QorCreateInstance<XUpdateTransparencyAction>();
        m_pUpdate->AddRef();
    }
    void TearDown() override
    {
        m_pUpdate->Release();
        m_pRoot->Release();
    }

    // A 4x4 A8R8G8B8 image drawn by ImageMagick with the given arguments.
    XImage* MagickImage(const std::string& args)
    {
        const std::string file = m_Dir.File("image.rgba");
        // Raw RGBA output has no header and puts alpha in the fourth byte of a texel, where the
        // A8R8G8B8 images of these tests have it too. Smoothing is off so that drawn points have
        // hard edges. The command goes through the shell, so quotes inside args are shell quotes,
        // and error text is discarded because failure is signalled by the null result.
        const std::string command = "convert -size 4x4 " + args + " +antialias -depth 8 RGBA:" + file + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return nullptr;
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 16 texels of four bytes make 64. Any other length is treated like a failed command, so a
        // partial file never becomes an image.
        if (bytes.size() != 64)
            return nullptr;
        XImage* p = XsNew<XImage>();
        p->m_eFormat = kImageFormat_A8R8G8B8;
        p->m_uWidth = p->m_uHeight = 4;
        EXPECT_EQ(XImage::AllocateMipLevels(p), S_OK);
        SetArray(p, &XImage::m_Data, bytes);
        return p;
    }

    // A simple shader drawing the image (held by the shader only).
    XSimpleShader* ShaderOf(XImage* pImage)
    {
        // With a null image the shader has no texture stage, which leaves vertex colours or a mode
        // set by hand to decide the outcome.
        XSimpleShader* pShader = XsNew<XSimpleShader>();
        if (pImage)
        {
            XTextureMap* pMap = XsNew<XTextureMap>();
            pMap->m_pTexture.Set(pImage);
            QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
            // The shader now holds the map, and the map holds the image. The caller's own
            // reference to the image is separate and still has to be released.
            pMap->Release();
        }
        return pShader;
    }

    // A shape of the root with the shader and a triangle whose colours have
    // the given alpha bytes (no colours when empty).
    XShape* AddShape(XShader* pShader, const std::vector<uint8_t>& alphas = {})
    {
        // The root owns the shape, so the returned pointer is borrowed: callers do not release it
        // and must not use it after the root drops it.
        XShape* pShape = XsAdopt(m_pRoot, XsNew<XShape>());
        pShape->m_pShader.Set(pShader);
        XTriangleSet* pGeo = XsNew<XTriangleSet>();
        if (!alphas.empty())
        {
            XColor4ubSet* pColours = XsNew<XColor4ubSet>();
            std::vector<XColor4ub> colours;
            // One vertex colour is made per alpha byte, all with the same red, green and blue, so
            // alpha is the only thing that varies. {255, 200, 255} gives three colours with a
            // translucent one in the middle.
            for (uint8_t a : alphas)
                colours.push_back({10, 20, 30, a});
            SetArray(pColours, &XColor4ubSet::m_Elements, colours);
            pGeo->m_pColorSet.Set(pColours);
            pColours->Release();
        }
        pShape->m_pGeometry.Set(pGeo);
        pGeo->Release();
        return pShape;
    }

    // The mode sits in bits 1 and 2 of the flags. Flags of 5, for example, shift to 2 and give
    // mode 2, with bit 0 ignored.
    static uint32_t ModeOf(XShape* pShape) { return (pShape->m_uFlags >> 1) & 3; }
    // The cast is unchecked and relies on the shapes here carrying only simple shaders, variants
    // included.
    static XSimpleShader* ShaderOfShape(XShape* pShape) { return static_cast<XSimpleShader*>(pShape->m_pShader.Get()); }

    TempDir m_Dir;
    XGroup* m_pRoot = nullptr;
    XUpdateTransparencyAction* m_pUpdate = nullptr;
};

// Blended, cut-out and opaque images classify their shader and shape, and
// a cut-out shader on a shape with translucent vertex colours is replaced
// by its blended variant.
TEST_F(XsTransparency, ImagesClassifyShadersAndShapes)
{
    struct Case
    {
        const char* pszArgs;
        // One value serves as the expected image kind and the expected shape and shader mode,
        // which works because both use the same numbers.
        uint32_t uImage;
    };
    // The gradient is copied into the alpha channel and so contains partial values. The second
    // image has two fully transparent corner texels among opaque ones, and the third is opaque
    // throughout.
    const Case cases[] = {
        {"gradient:white-black -alpha copy -fill red -colorize 100", kImageAlphaBlended},
        {"xc:blue -alpha set -fill none -draw \"color 0,0 point\" -draw \"color 3,3 point\"", kImageAlphaTested},
        {"xc:green -alpha opaque", kImageAlphaOpaque},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszArgs);
        XImage* pImage = MagickImage(c.pszArgs);
        // The skip leaves the whole test. Nothing from this round needs releasing, because no
        // image was returned and the shader is not made yet.
        if (!pImage)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        XSimpleShader* pShader = ShaderOf(pImage);
        XShape* pPlain = AddShape(pShader);
        // Both shapes share one shader, but a vertex alpha of 200 makes this one blended whatever
        // the image says.
        XShape* pTranslucent = AddShape(pShader, {255, 200, 255});
        ASSERT_EQ(m_pUpdate->Apply(m_pRoot), S_OK);

        EXPECT_EQ(pImage->GetAlphaKind(), c.uImage);
        EXPECT_EQ(ModeOf(pPlain), c.uImage);
        EXPECT_EQ(ShaderOfShape(pPlain), pShader) << "the shader's own mode matches the plain shape";
        EXPECT_EQ(pShader->GetTransparencyMode(), c.uImage);
        EXPECT_EQ(ModeOf(pTranslucent), kImageAlphaBlended);
        XSimpleShader* pVariant = ShaderOfShape(pTranslucent);
        EXPECT_EQ(pVariant->GetTransparencyMode(), kImageAlphaBlended);
        // A shader that is blended already suits the translucent shape, so a separate variant is
        // demanded only for the other two images.
        if (c.uImage != kImageAlphaBlended)
        {
            EXPECT_NE(pVariant, pShader);
            // The variant shares the source's stages and attributes.
            EXPECT_EQ(pVariant->m_TextureStages.Elements<IXSerializable*>()[0],
                      pShader->m_TextureStages.Elements<IXSerializable*>()[0]);
        }
        // Both shapes are taken out of the root so that the next round's Apply visits only its own
        // pair.
        QorMFRemoveRefs(m_pRoot, &XGroup::m_Children, 0, 2);
        pShader->Release();
        pImage->Release();
    }
}

// Variants are made once per shader: entry i of the three lists are the
// variants of one shader, and every shape needing one gets the same.
TEST_F(XsTransparency, ShapesSharingAShaderGetOneVariantFamily)
{
    XSimpleShader* pShader = ShaderOf(nullptr);
    XShape* pOpaque = AddShape(pShader, {255, 255, 255});
    XShape* pBlended1 = AddShape(pShader, {200, 255, 255});
    // A vertex alpha of 0 still counts as blended. Fully transparent texels in an image can yield
    // the alpha-tested mode instead.
    XShape* pBlended2 = AddShape(pShader, {255, 0, 255});

    // Begin empties the lists; inspect them before End does again.
    m_pUpdate->Begin(m_pRoot);
    // Begin, CacheMethods, the traversal and the later End are made by hand, in this order, in
    // place of a single Apply.
    m_pUpdate->CacheMethods();
    ASSERT_EQ(QorApplyAction(m_pUpdate, m_pRoot), S_OK);
    EXPECT_EQ(ShaderOfShape(pOpaque), pShader);
    EXPECT_EQ(pShader->GetTransparencyMode(), 0u);
    EXPECT_NE(ShaderOfShape(pBlended1), pShader);
    EXPECT_EQ(ShaderOfShape(pBlended1), ShaderOfShape(pBlended2));
    for (uint32_t uMode : {0u, 1u, 2u})
    {
        // The alpha-tested list has an entry too, although no shape here needs that mode: the
        // first need for a variant fills all three lists at the same index.
        ASSERT_EQ(m_pUpdate->GetVariants(uMode).size(), 1u);
        EXPECT_EQ(m_pUpdate->GetVariants(uMode)[0]->GetTransparencyMode(), uMode);
    }
    // The source shader takes the opaque place itself, since its own mode is 0, and is not copied
    // for it.
    EXPECT_EQ(m_pUpdate->GetVariants(0)[0], pShader);
    EXPECT_EQ(m_pUpdate->GetVariants(1)[0], ShaderOfShape(pBlended1));
    m_pUpdate->End(m_pRoot);
    EXPECT_TRUE(m_pUpdate->GetVariants(1).empty());
    pShader->Release();
}

// Vertex colour thresholds, and forcing.
TEST_F(XsTransparency, VertexColoursAndForcing)
{
    XSimpleShader* pShader = ShaderOf(nullptr);
    // The byte threshold lies between these two: 254 still passes as opaque and 253 does not.
    XShape* p254 = AddShape(pShader, {254, 255, 255});
    XShape* p253 = AddShape(pShader, {255, 253, 255});
    // This shape is assembled by hand because AddShape can only attach byte colours.
    XShape* pFloat = XsAdopt(m_pRoot, XsNew<XShape>());
    XTriangleSet* pGeo = XsNew<XTriangleSet>();
    XColor4fSet* pColours = XsNew<XColor4fSet>();
    // Float colours are judged more strictly. 0.999 counts as translucent, although a byte of 254,
    // about 0.996, passes as opaque.
    SetArray(pColours, &XColor4fSet::m_Elements, std::vector<XColor4f>{{1, 1, 1, 1}, {1, 1, 1, 0.999f}});
    pGeo->m_pColorSet.Set(pColours);
    pFloat->m_pGeometry.Set(pGeo);
    pFloat->m_pShader.Set(pShader);

    ASSERT_EQ(m_pUpdate->Apply(m_pRoot), S_OK);
    EXPECT_EQ(ModeOf(p254), 0u);
    EXPECT_EQ(ModeOf(p253), 1u);
    EXPECT_EQ(ModeOf(pFloat), 1u);
    EXPECT_EQ(pGeo->GetGeomClass(), 1u);

    // The scene is the one just classified, so forcing has to override recorded results. The shape
    // with alpha 254 moves from 0 to 1, together with its shader and geometry.
    m_pUpdate->SetForceBlended(1);
    ASSERT_EQ(m_pUpdate->Apply(m_pRoot), S_OK);
    for (XShape* p : {p254, p253, pFloat})
    {
        EXPECT_EQ(ModeOf(p), 1u);
        EXPECT_EQ(ShaderOfShape(p)->GetTransparencyMode(), 1u);
        EXPECT_EQ(static_cast<XGeoSet*>(p->m_pGeometry.Get())->GetGeomClass(), 1u);
    }
    pColours->Release();
    pGeo->Release();
    pShader->Release();
}

// Interleaved vertex colours are read at their offset within each vertex;
// a vertex count past the data reads no further than the data.
TEST_F(XsTransparency, InterleavedColourScan)
{
    struct Case
    {
        uint32_t eFormat; // 1: 32-bit colours, 3: 4444
        uint32_t uColour, nVertices, uWant;
    };
    // Alpha is the top byte of a 32-bit colour and the top four bits of a 4444 colour. There is no
    // tolerance here: 0xFE is already blended, unlike 254 in a colour set. Format 2 gives 0 even
    // for a zero colour, so no alpha is taken from it. The last row claims 500 vertices for data
    // holding three.
    const Case cases[] = {
        {1, 0xFF102030u, 3, 0}, {1, 0xFE102030u, 3, 1}, {3, 0xF000u, 3, 0},
        {3, 0xEFFFu, 3, 1},     {2, 0x00000000u, 3, 0}, {1, 0xFF102030u, 500, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.eFormat << " " << std::hex << c.uColour);
        XInterleavedGeoSet* pGeo = XsNew<XInterleavedGeoSet>();
        pGeo->m_eColorFormat = c.eFormat;
        pGeo->m_uStride = 8;
        pGeo->m_uColorOffset = 4;
        pGeo->m_uNumVertices = c.nVertices;
        // All bytes start as 0xFF, so only the third vertex, whose colour begins at byte 2 * 8 + 4
        // = 20, can change the result. For 4444 the colour fills two bytes and the next two are
        // zeroed: 0xEFFF is stored as FF EF 00 00. Reading it as 32 bits would find a zero alpha,
        // so the 0xF000 row would fail.
        std::vector<uint8_t> data(3 * 8, 0xFF);
        // The last vertex carries the colour under test.
        for (uint32_t b = 0; b < 4; ++b)
            data[2 * 8 + 4 + b] = static_cast<uint8_t>(c.eFormat == 3 && b >= 2 ? 0 : c.uColour >> (8 * b));
        SetArray(pGeo, &XInterleavedGeoSet::m_VertexData, data);
        // The geometry is passed to the action directly, without a shape or shader around it.
        ASSERT_EQ(m_pUpdate->Apply(pGeo), S_OK);
        EXPECT_EQ(pGeo->GetGeomClass(), c.uWant);
        pGeo->Release();
    }
}

// Reuses the scene helpers and adds the action that puts render states on shaders. The inherited
// update action is created as well, but these tests never apply it, so they set modes by hand.
class XsInitTransparency : public XsTransparency
{
protected:
    void SetUp() override
    {
        // The base goes first because it initialises the action system and creates the root.
        // TearDown goes the other way round.
        XsTransparency::SetUp();
        m_pInit = QorCreateInstance<XInitTransparencyAction>();
        m_pInit->AddRef();
    }
    void TearDown() override
    {
        m_pInit->Release();
        XsTransparency::TearDown();
    }
    template <class T>
    static T* First(XSimpleShader* pShader)
    {
        // The result is null if no attribute of the class is found, which tests also use as an
        // expectation, so the index must be compared with kQorMFNotFound before it is used. The
        // pointer is borrowed from the shader.
        const uint32_t i = QorMFFindByClass(pShader, &XSimpleShader::m_Attributes, &T::c_class);
        return i == kQorMFNotFound
                   ? nullptr
                   : static_cast<T*>(static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[i]));
    }
    static XBlendModeGL* Blend(BlendFactor eSource, BlendFactor eDest)
    {
        XBlendModeGL* p = XsNew<XBlendModeGL>();
        p->m_eSourceFactor = eSource;
        p->m_eDestFactor = eDest;
        return p;
    }
    XInitTransparencyAction* m_pInit = nullptr;
};

TEST_F(XsInitTransparency, StatesPerMode)
{
    using Init = XInitTransparencyAction;
    // Blended with its own blend mode: keeps it, gains the no-depth-write.
    XSimpleShader* pBlended = ShaderOf(nullptr);
    pBlended->SetTransparencyMode(1);
    XBlendModeGL* pOwn = Blend(kBlendFactorDestColor, kBlendFactorZero);
    QorMFAppendRef(pBlended, &XSimpleShader::m_Attributes, pOwn);
    // Alpha-tested and additive: soft test, no depth writes, blended.
    XSimpleShader* pAdditive = ShaderOf(nullptr);
    pAdditive->SetTransparencyMode(2);
    XBlendModeGL* pAdd = Blend(kBlendFactorSrcAlpha, kBlendFactorOne);
    QorMFAppendRef(pAdditive, &XSimpleShader::m_Attributes, pAdd);
    // Alpha-tested without a blend: hard test and the opaque blend.
    XSimpleShader* pTested = ShaderOf(nullptr);
    pTested->SetTransparencyMode(2);
    // The action is applied to the root and finds the shaders through these shapes.
    for (XSimpleShader* p : {pBlended, pAdditive, pTested})
        AddShape(p);

    ASSERT_EQ(m_pInit->Apply(m_pRoot), S_OK);
    EXPECT_EQ(First<XBlendModeGL>(pBlended), pOwn);
    // The same object must be attached, not an equal one. These states are shared between shaders,
    // so changing one through a shader would affect the others that hold it.
    EXPECT_EQ(First<XZBufferWriteEnable>(pBlended), m_pInit->GetShared(Init::kNoDepthWrite));
    EXPECT_EQ(pBlended->GetTransparencyMode(), 1u);

    // This shader started as alpha-tested and ends as blended. Its additive blend is combined with
    // a test that keeps only alpha above 0.1.
    EXPECT_EQ(First<XAlphaTest>(pAdditive), m_pInit->GetShared(Init::kSoftAlphaTest));
    EXPECT_EQ(First<XAlphaTest>(pAdditive)->m_eCompareFunction, kCompareFunctionGreater);
    EXPECT_FLOAT_EQ(First<XAlphaTest>(pAdditive)->m_fRefValue, 0.1f);
    EXPECT_EQ(First<XZBufferWriteEnable>(pAdditive), m_pInit->GetShared(Init::kNoDepthWrite));
    EXPECT_EQ(pAdditive->GetTransparencyMode(), 1u);

    EXPECT_EQ(First<XAlphaTest>(pTested), m_pInit->GetShared(Init::kHardAlphaTest));
    EXPECT_EQ(First<XBlendModeGL>(pTested), m_pInit->GetShared(Init::kOpaqueBlend));
    EXPECT_EQ(First<XBlendModeGL>(pTested)->GetInternalFlags() & 0x04, 0x04);
    // A hard-tested shader gets no depth-write attribute, in contrast to the two blended ones.
    EXPECT_EQ(First<XZBufferWriteEnable>(pTested), nullptr);
    EXPECT_EQ(pTested->GetTransparencyMode(), 2u);

    // Once set up, applying again changes nothing.
    const uint32_t nAttributes = pTested->m_Attributes.GetCount();
    // Comparing the count is enough to catch a second alpha test or opaque blend being appended.
    ASSERT_EQ(m_pInit->Apply(m_pRoot), S_OK);
    EXPECT_EQ(pTested->m_Attributes.GetCount(), nAttributes);
    for (XContainer* p : {static_cast<XContainer*>(pOwn), static_cast<XContainer*>(pAdd),
                          static_cast<XContainer*>(pBlended), static_cast<XContainer*>(pAdditive),
                          static_cast<XContainer*>(pTested)})
        p->Release();
}

// An opaque shader takes the mode of its image.
TEST_F(XsInitTransparency, OpaqueShaderTakesItsImageMode)
{
    XImage* pImage = XsNew<XImage>();
    // The shift puts mode 2 into bits 1 and 2 of the flags. The image gets no texels, so the mode
    // can only come from there.
    pImage->m_uFlags = 2 << 1;
    XSimpleShader* pShader = ShaderOf(pImage);
    AddShape(pShader);
    ASSERT_EQ(m_pInit->Apply(m_pRoot), S_OK);
    EXPECT_EQ(pShader->GetTransparencyMode(), 2u);
    // The adopted mode must also bring its render states in the same pass, not just change the
    // number on the shader.
    EXPECT_NE(First<XAlphaTest>(pShader), nullptr);
    pShader->Release();
    pImage->Release();
}
} // namespace
