// The convert-to-paper-animation action: packing the graph's images into a
// page with their frames, the pieces made from plain and locator groups,
// the library's shader and axis, the single-image and image-less pages, the
// widening of 24-bit images, and the refusal of more pieces than the
// paper-clip player takes.
#include <gtest/gtest.h>

#include <string>

#include "ConversionTestSupport.h"
#include "anim/XAnimData.h"
#include "aux/XConvertToPaperAnimAction.h"
#include "support/AssertCatcher.h"
#include "xmath/XCoord.h"
#include "xmath/XVector3.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"

namespace PaperTest
{
// Assembles small graphs of named groups and textured quads, runs the action on them and compares
// the page image, frames, pieces and shader with values worked out by hand. Quad, Group and Adopt
// build a graph that its root keeps alive, and NamedImage makes images that can be told apart by
// name and fill. The action delivers its library to a Collector, which records the last AddObject
// call so that a test can look at it after Apply returns.
class Collector : public IXObjectCollector
{
public:
    HRESULT QueryInterface(REFGUID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return m_nRefs++; }
    // Each collector is a local variable of its test, so Release only counts down and must not
    // delete.
    uint32_t Release() override { return --m_nRefs; }
    HRESULT AddObject(const GUID& type, IXUnknown* pObject, const char* pszName) override
    {
        ++m_nCalls;
        m_bTypeRight = std::memcmp(&type, &QOR_TYPE_PaperClipLibrary, sizeof(GUID)) == 0;
        // The pointer is kept without a reference, so it is good for comparison only while the
        // action still holds the library.
        m_pObject = pObject;
        m_strName = pszName;
        return S_OK;
    }
    uint32_t m_nRefs = 1, m_nCalls = 0;
    bool m_bTypeRight = false;
    IXUnknown* m_pObject = nullptr;
    std::string m_strName;
};

// Each byte is uFill plus its channel number, so the pixels of one image are alike and images with
// different fills differ: a fill of 100 in three channels gives 100, 101, 102. Formats other than
// R8G8B8 are laid out with four bytes a pixel. The caller owns the returned reference.
XImage* NamedImage(const char* pszName, uint32_t eFormat, uint32_t w, uint32_t h, uint8_t uFill)
{
    const uint32_t uBytes = eFormat == kImageFormat_R8G8B8 ? 3 : 4;
    std::vector<uint8_t> data(static_cast<size_t>(w) * h * uBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(uFill + i % uBytes);
    XImage* p = ConvImage(eFormat, w, h, data);
    p->m_strName = pszName;
    return p;
}

// A shape drawing a textured quad of two triangles in the plane the
// corners give, with the image (when given).
XShape* Quad(XImage* pImage, const std::vector<XCoord3f>& corners, const std::vector<XCoord2f>& uvs)
{
    XShape* pShape = ConvNew<XShape>();
    XIndexedTriangleSet* pGeo = ConvNew<XIndexedTriangleSet>();
    XCoord3fSet* pCoords = ConvNew<XCoord3fSet>();
    XTexCoord2fSet* pTex = ConvNew<XTexCoord2fSet>();
    XIndexSet* pIndices = ConvNew<XIndexSet>();
    ConvSetArray(pCoords, &XCoord3fSet::m_Elements, corners);
    ConvSetArray(pTex, &XTexCoord2fSet::m_Elements, uvs);
    // Two triangles share the diagonal from corner 0 to corner 2, so expanding the indices gives
    // six vertices with corners 0 and 2 used twice.
    ConvSetArray<uint16_t>(pIndices, &XIndexSet::m_Index, {0, 1, 2, 2, 3, 0});
    pGeo->m_pCoordSet.Set(pCoords);
    pGeo->m_pTexCoordSet.Set(pTex);
    pGeo->m_pIndexSet.Set(pIndices);
    pShape->m_pGeometry.Set(pGeo);
    if (pImage)
    {
        XSimpleShader* pShader = ConvNew<XSimpleShader>();
        XOglTextureMap* pMap = ConvNew<XOglTextureMap>();
        pMap->m_pTexture.Set(pImage);
        QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
        pShape->m_pShader.Set(pShader);
        // The shader and the shape hold their own references by now, so the local ones are dropped
        // from the inside out.
        pMap->Release();
        pShader->Release();
    }
    for (XContainer* p : std::initializer_list<XContainer*>{pCoords, pTex, pIndices, pGeo})
        p->Release();
    return pShape;
}

// z is 0 at each corner, so the quad faces along Z.
const std::vector<XCoord3f> c_FlatXY = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// 1.5 and -0.2 lie outside the 0 to 1 range on purpose: a piece that copied them unclamped would
// show it.
const std::vector<XCoord2f> c_UVs = {{0, 0}, {1.5f, 0}, {1, 1}, {-0.2f, 1}};

XGroup* Group(const char* pszName)
{
    XGroup* p = ConvNew<XGroup>();
    p->m_strName = pszName;
    return p;
}

// Hands the creation reference over to the parent. The returned pointer is borrowed and stays good
// while the parent keeps the child. Returning the child's own type lets calls nest: the inner call
// adds a group to the root, the outer one a shape to that group.
template <class T>
T* Adopt(XGroup* pParent, T* pChild)
{
    pParent->AddChild(pChild);
    pChild->Release();
    return pChild;
}

// Attach takes over the creation reference instead of adding one. The action is given the
// collector's address, so tests declare the collector first: locals are destroyed in reverse order
// and the action goes before it.
QorPtr<XConvertToPaperAnimAction> NewPaperAction(Collector& collector)
{
    QorPtr<XConvertToPaperAnimAction> p;
    p.Attach(ConvNew<XConvertToPaperAnimAction>());
    p->SetCollector(&collector);
    return p;
}

// Reads four bytes at 4 * (y * width + x), so it suits only 32-bit images whose rows follow each
// other without padding. Nothing checks the position; x and y must lie inside the image.
uint32_t PixelAt(XImage* p, uint32_t x, uint32_t y)
{
    uint32_t v;
    std::memcpy(&v, p->m_Data.Elements<uint8_t>() + 4 * (static_cast<size_t>(y) * p->m_uWidth + x), 4);
    return v;
}
} // namespace PaperTest

using namespace PaperTest;

TEST(ConvertToPaperAnim, PacksThePageAndBuildsPiecesFromGroups)
{
    XImage* pBig = NamedImage("big", kImageFormat_A8R8G8B8, 16, 16, 10);
    XImage* pSmall = NamedImage("small", kImageFormat_R8G8B8, 8, 8, 100);
    XGroup* pRoot = Group("root");
    XGroup* pBody = Adopt(pRoot, Group("body"));
    // The plain group's first shape is its piece; the second shape's image
    // is collected for it too.
    Adopt(pBody, Quad(pBig, c_FlatXY, c_UVs));
    Adopt(pBody, Quad(pSmall, c_FlatXY, c_UVs));
    // This group's shape has the same geometry as the others, yet its piece is expected below
    // without positions: only the name sets it apart.
    XGroup* pLocator = Adopt(pRoot, Group("arm_locator"));
    Adopt(pLocator, Quad(pSmall, c_FlatXY, c_UVs));

    Collector collector;
    QorPtr<XConvertToPaperAnimAction> pAction = NewPaperAction(collector);
    EXPECT_EQ(pAction->Apply(pRoot), S_OK);
    XPaperClipLibrary* pLibrary = pAction->GetLibrary();
    ASSERT_NE(pLibrary, nullptr);
    EXPECT_EQ(collector.m_nCalls, 1u);
    EXPECT_TRUE(collector.m_bTypeRight);
    EXPECT_EQ(collector.m_strName, "PaperClipLibrary");
    // The cast passes through IXSerializable, the base through which the action hands the library
    // over as IXUnknown.
    EXPECT_EQ(collector.m_pObject, static_cast<IXUnknown*>(static_cast<IXSerializable*>(pLibrary)));
    EXPECT_EQ(pLibrary->m_eStatus, kPaperLib_NodesComplete);
    EXPECT_EQ(pLibrary->m_eAxis, kPaperAxis_Z);

    // The larger image packs first at (0, 0), the smaller beside it at
    // (20, 0) (16 + 2 borders); the page is cut to 32 x 32.
    EXPECT_EQ(pAction->GetPageWidth(), 32u);
    // The taller cell is 2 + 16 + 2 = 20 high, and the next power of two is 32. Across, the cells
    // take 20 + 12 = 32, which fits exactly.
    EXPECT_EQ(pAction->GetPageHeight(), 32u);
    EXPECT_EQ(pLibrary->m_uNumTexFrames, 2u);
    const std::vector<XCoord4f> frames = ConvGetArray<XCoord4f>(pLibrary, &XPaperClipLibrary::m_FrameUVs);
    ASSERT_EQ(frames.size(), 2u);
    // A frame is x, y, width and height as fractions of the page, measured to the image inside its
    // border. The first image starts at 2 and is 16 wide; z is therefore 16 / 32, not the right
    // edge at 18 / 32.
    EXPECT_FLOAT_EQ(frames[0].x, 2 / 32.0f);
    EXPECT_FLOAT_EQ(frames[0].z, 16 / 32.0f);
    // The second cell starts at 20 and its image two pixels further in, at 22.
    EXPECT_FLOAT_EQ(frames[1].x, 22 / 32.0f);
    EXPECT_FLOAT_EQ(frames[1].y, 2 / 32.0f);
    EXPECT_FLOAT_EQ(frames[1].w, 8 / 32.0f);
    XImage* pPage = pAction->GetPageImage();
    ASSERT_NE(pPage, nullptr);
    EXPECT_TRUE(pPage->m_strName == "PaperAnimTexPage");
    EXPECT_EQ(pPage->m_uWidth, 32);
    EXPECT_EQ(pPage->m_Data.GetCount(), 32u * 32 * 4);
    EXPECT_EQ(PixelAt(pPage, 2, 2), PixelAt(pBig, 0, 0));
    // The last pixel of the 16 x 16 image lands at 2 + 15 = 17 on both axes.
    EXPECT_EQ(PixelAt(pPage, 17, 17), PixelAt(pBig, 15, 15));
    // In memory the bytes are 0x64, 0x65, 0x66 and 0xFF; read as a little-endian number the first
    // byte comes last.
    EXPECT_EQ(PixelAt(pPage, 22, 2), 0xFF666564u); // 100, 101, 102 widened with alpha 255
    EXPECT_EQ(PixelAt(pPage, 1, 1), 0u);
    // The small image's cell covers rows 0 to 11, so this position belongs to neither cell and
    // keeps the page's zero fill.
    EXPECT_EQ(PixelAt(pPage, 30, 20), 0u);

    // Two pieces: the plain group's (geometry, frame of its first image)
    // and the locator's (no geometry, the small image's frame).
    ASSERT_EQ(pLibrary->GetNodeCount(), 2u);
    EXPECT_EQ(pLibrary->m_uNumNodes, 2u);
    XPaperNode* pNode = pLibrary->GetPaperNode(0);
    EXPECT_TRUE(pNode->m_strName == "body");
    EXPECT_EQ(pNode->m_uTextureFrameID, 0);
    const std::vector<XVector3f> positions = ConvGetArray<XVector3f>(pNode, &XPaperNode::m_Positions);
    const std::vector<XCoord2f> uvs = ConvGetArray<XCoord2f>(pNode, &XPaperNode::m_UVs);
    // The piece stores one vertex for each index, not for each corner: six from the list 0, 1, 2,
    // 2, 3, 0. Position 4 therefore holds corner 3, whose u was -0.2.
    ASSERT_EQ(positions.size(), 6u);
    ASSERT_EQ(uvs.size(), 6u);
    EXPECT_EQ(positions[2].x, 1.0f); // index 2
    EXPECT_EQ(positions[3].y, 1.0f); // index 2
    EXPECT_EQ(uvs[1].x, 1.0f);       // 1.5 clamped
    EXPECT_EQ(uvs[4].x, 0.0f);       // -0.2 clamped
    XPaperNode* pArm = pLibrary->GetPaperNode(1);
    EXPECT_TRUE(pArm->m_strName == "arm_locator");
    EXPECT_EQ(pArm->m_Positions.GetCount(), 0u);
    EXPECT_EQ(pArm->m_uTextureFrameID, 1);

    // The shader draws the page blended without depth writes or culling.
    XSimpleShader* pShader = QorDynamicCast<XSimpleShader>(pLibrary->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    ASSERT_EQ(pShader->m_TextureStages.GetCount(), 1u);
    XOglTextureMap* pMap = static_cast<XOglTextureMap*>(
        static_cast<XContainer*>(pShader->m_TextureStages.Elements<IXSerializable*>()[0]));
    EXPECT_EQ(pMap->m_pTexture.Get(), pPage);
    EXPECT_EQ(pMap->m_eAddressModeS, kAddressModeClamp);
    // The lookups below go by position: depth write, depth test, culling, blending. The count is
    // asserted first so that none of them reads past the array.
    ASSERT_EQ(pShader->m_Attributes.GetCount(), 4u);
    auto attribute = [&](uint32_t i) {
        return static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[i]);
    };
    XZBufferWriteEnable* pZ = QorDynamicCast<XZBufferWriteEnable>(attribute(0));
    ASSERT_NE(pZ, nullptr);
    EXPECT_FALSE(pZ->m_bEnable);
    EXPECT_EQ(pZ->GetInternalFlags() & 1, 1);
    EXPECT_TRUE(pZ->IsChanged());
    EXPECT_EQ(QorDynamicCast<XDepthTest>(attribute(1))->m_eCompareFunction, kCompareFunctionLessEqual);
    EXPECT_EQ(QorDynamicCast<XCullFace>(attribute(2))->m_eCullMode, kCullModeOff);
    EXPECT_EQ(QorDynamicCast<XBlendModeGL>(attribute(3))->m_eDestFactor, kBlendFactorOneMinusSrcAlpha);

    // The 24-bit image was widened and laid out again.
    EXPECT_EQ(pSmall->m_eFormat, kImageFormat_A8R8G8B8);
    // Apply changes the caller's image itself, not a copy: a row grows from 24 to 8 * 4 = 32 bytes
    // and the data from 192 to 256.
    EXPECT_EQ(ConvGetArray<uint32_t>(pSmall, &XImage::m_Strides), std::vector<uint32_t>{32});
    EXPECT_EQ(pSmall->m_Data.GetCount(), 8u * 8 * 4);
    pBig->Release();
    pSmall->Release();
    pRoot->Release();
}

TEST(ConvertToPaperAnim, OneImageOrNone)
{
    // One image: it lies in the page at (border, border), one frame, and the
    // page is the power of two round it. Two images of one name count once.
    // No image: an empty 1 x 1 page and no frames.
    for (int nImages : {1, 0})
    {
        XImage* pImage = NamedImage("face", kImageFormat_A8R8G8B8, 12, 6, 1);
        // The twin differs in size and fill, so packing it as well would make the page larger than
        // the 16 x 8 expected below.
        XImage* pTwin = NamedImage("face", kImageFormat_A8R8G8B8, 30, 30, 9);
        XGroup* pRoot = Group("root");
        XGroup* pHead = Adopt(pRoot, Group("head"));
        Adopt(pHead, Quad(nImages ? pImage : nullptr, c_FlatXY, c_UVs));
        XGroup* pHat = Adopt(pRoot, Group("hat"));
        // The second piece lies in the YZ plane while the first faces along Z, so the axis check
        // at the end shows that the first piece decides.
        Adopt(pHat, Quad(nImages ? pTwin : nullptr, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, c_UVs));
        Collector collector;
        QorPtr<XConvertToPaperAnimAction> pAction = NewPaperAction(collector);
        EXPECT_EQ(pAction->Apply(pRoot), S_OK);
        XPaperClipLibrary* pLibrary = pAction->GetLibrary();
        ASSERT_NE(pLibrary, nullptr);
        EXPECT_EQ(pLibrary->m_uNumTexFrames, static_cast<uint32_t>(nImages));
        XImage* pPage = pAction->GetPageImage();
        ASSERT_NE(pPage, nullptr);
        if (nImages)
        {
            // A single image has a border only on its left and top: 2 + 12 = 14 rounds up to 16,
            // and 2 + 6 = 8 is already a power of two. With a border below as well, the height
            // would be 10 and the page 16 high.
            EXPECT_EQ(pPage->m_uWidth, 16);
            EXPECT_EQ(pPage->m_uHeight, 8);
            EXPECT_EQ(PixelAt(pPage, 2, 2), PixelAt(pImage, 0, 0));
            // The image's last pixel (11, 5) moves by the border of 2 to (13, 7), in the bottom
            // row of the page.
            EXPECT_EQ(PixelAt(pPage, 13, 7), PixelAt(pImage, 11, 5));
            EXPECT_EQ(PixelAt(pPage, 1, 2), 0u);
            const XCoord4f frame = ConvGetArray<XCoord4f>(pLibrary, &XPaperClipLibrary::m_FrameUVs)[0];
            EXPECT_FLOAT_EQ(frame.x, 2 / 16.0f);
            EXPECT_FLOAT_EQ(frame.y, 2 / 8.0f);
            EXPECT_FLOAT_EQ(frame.z, 12 / 16.0f);
            EXPECT_FLOAT_EQ(frame.w, 6 / 8.0f);
            EXPECT_EQ(pLibrary->GetPaperNode(1)->m_uTextureFrameID, 0); // the twin's name finds the frame
        }
        else
        {
            EXPECT_EQ(pPage->m_uWidth, 1);
            EXPECT_EQ(pPage->m_uHeight, 1);
            EXPECT_EQ(ConvGetArray<uint8_t>(pPage, &XImage::m_Data), std::vector<uint8_t>(4, 0));
        }
        // The first piece lies in the XY plane: the axis is Z.
        EXPECT_EQ(pLibrary->m_eAxis, kPaperAxis_Z);
        pImage->Release();
        pTwin->Release();
        pRoot->Release();
    }
}

TEST(ConvertToPaperAnim, TheFirstPieceFacingSidewaysGivesTheXAxis)
{
    XGroup* pRoot = Group("root");
    // x is 0 at each corner, so the quad lies in the YZ plane and faces along X.
    Adopt(Adopt(pRoot, Group("side")), Quad(nullptr, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, c_UVs));
    Collector collector;
    QorPtr<XConvertToPaperAnimAction> pAction = NewPaperAction(collector);
    pAction->Apply(pRoot);
    ASSERT_NE(pAction->GetLibrary(), nullptr);
    EXPECT_EQ(pAction->GetLibrary()->m_eAxis, kPaperAxis_X);
    pRoot->Release();
}

TEST(ConvertToPaperAnim, MorePiecesThanThePlayerTakesAreRefused)
{
    // Tries both sides of the limit: 64 pieces are the most accepted, 65 the first count refused.
    for (uint32_t nPieces : {64u, 65u})
    {
        XGroup* pRoot = ConvNew<XGroup>();
        for (uint32_t i = 0; i < nPieces; ++i)
            Adopt(Adopt(pRoot, Group(("piece" + std::to_string(i)).c_str())), Quad(nullptr, c_FlatXY, c_UVs));
        Collector collector;
        QorPtr<XConvertToPaperAnimAction> pAction = NewPaperAction(collector);
        AssertCatcher catcher;
        const HRESULT hr = pAction->Apply(pRoot);
        if (nPieces == 64)
        {
            EXPECT_EQ(hr, S_OK);
            ASSERT_NE(pAction->GetLibrary(), nullptr);
            EXPECT_EQ(pAction->GetLibrary()->GetNodeCount(), 64u);
            EXPECT_EQ(catcher.Count(), 0u);
        }
        else
        {
            // A refusal leaves nothing half done for the caller: Apply fails, there is no library
            // and the collector is not called.
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(pAction->GetLibrary(), nullptr);
            EXPECT_EQ(collector.m_nCalls, 0u);
            EXPECT_TRUE(catcher.Saw("Too many paper nodes for the paper clip player"));
        }
        pRoot->Release();
    }
}

TEST(ConvertToPaperAnim, AnImageLargerThanThePageIsReportedAndLeftOut)
{
    XImage* pHuge = NamedImage("huge", kImageFormat_A8R8G8B8, 70, 8, 1);
    XImage* pSmall = NamedImage("small", kImageFormat_A8R8G8B8, 4, 4, 1);
    XGroup* pRoot = Group("root");
    Adopt(Adopt(pRoot, Group("a")), Quad(pHuge, c_FlatXY, c_UVs));
    Adopt(Adopt(pRoot, Group("b")), Quad(pSmall, c_FlatXY, c_UVs));
    Collector collector;
    QorPtr<XConvertToPaperAnimAction> pAction = NewPaperAction(collector);
    // Must exist before Apply so that the messages raised during the walk are caught.
    AssertCatcher catcher;
    pAction->Apply(pRoot);
    EXPECT_TRUE(catcher.Saw("Texture too big to fix into a texture page"));
    EXPECT_TRUE(catcher.Saw("The sub texture was not found in the texture page"));
    ASSERT_NE(pAction->GetLibrary(), nullptr);
    // Frames are numbered by the images that were packed. With the huge one left out, the small
    // image gets frame 0 although its group comes second.
    EXPECT_EQ(pAction->GetLibrary()->m_uNumTexFrames, 1u);
    EXPECT_EQ(pAction->GetLibrary()->GetPaperNode(1)->m_uTextureFrameID, 0);
    pHuge->Release();
    pSmall->Release();
    pRoot->Release();
}
