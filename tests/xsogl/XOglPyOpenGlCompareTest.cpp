// The draw action against an independent program: a stencil mask and a
// textured, blended, depth-tested quad drawn through the draw action on
// real GL, compared pixel by pixel with what fixed_function_quad.py draws
// with the same fixed-function calls through PyOpenGL on the same Mesa.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "xctr/XMFImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"
#include "XsoglLiveContext.h"

namespace
{
constexpr int kSize = 32;

// The scene as the script draws it (its docstring says the same in words).
const XCoord3f c_aMaskCorners[4] = {{-1, -1, 0}, {0.5f, -1, 0}, {0.5f, 0.5f, 0}, {-1, 0.5f, 0}};
const XColor4ub c_MaskColour = {40, 200, 60, 255};
const XCoord3f c_aQuadCorners[4] = {{-1, -1, -0.8f}, {1, -1, 0.9f}, {1, 1, 0.9f}, {-1, 1, -0.8f}};
const XColor4ub c_aQuadColours[4] = {{255, 230, 200, 255}, {200, 255, 230, 255}, {230, 200, 255, 220}, {255, 255, 255, 255}};
const XCoord2f c_aQuadTexCoords[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};

// 4 x 4 RGBA texels: colours by position, alpha by column.
std::vector<uint8_t> Texels()
{
    const uint8_t auAlpha[4] = {255, 192, 128, 64};
    std::vector<uint8_t> v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            v.insert(v.end(), {uint8_t(60 * x + 20), uint8_t(200 - 50 * y), uint8_t((90 * (x + y)) % 256), auAlpha[x]});
    return v;
}

const std::string c_strScript = std::string(QOR_TEST_DATA_DIR) + "/../xsogl/fixed_function_quad.py";

// A Python 3 that has PyOpenGL (the Debian package installs it for the
// system's interpreter, which need not be the first on the path); empty
// when there is none.
std::string PythonWithPyOpenGl()
{
    for (const char* pszPython : {"python3", "/usr/bin/python3"})
    {
        const std::string strCommand = std::string(pszPython) + " " + c_strScript + " --check > /dev/null 2>&1";
        if (std::system(strCommand.c_str()) == 0)
            return pszPython;
    }
    return {};
}

class PyOpenGlCompareFixture : public ::testing::Test
{
protected:
    // The containers go first: a texture's GL object dies with its map,
    // while the context is still current.
    void TearDown() override
    {
        for (XContainer* p : m_Owned)
            p->Release();
        if (m_pDraw)
        {
            m_pDraw->SetStateManager(nullptr);
            QorGetStateManager()->SetAction(nullptr, nullptr);
            m_pDraw->Release();
        }
        g_pApiState = nullptr;
        m_pLive.reset();
    }

    template <class T>
    T* Make()
    {
        T* p = XsoglNewCtr<T>();
        m_Owned.push_back(p);
        return p;
    }

    template <class T, class C, class V, size_t N>
    void Fill(C* pCtr, QorMFMember C::*pField, const V (&values)[N])
    {
        std::copy(values, values + N, QorMFGetWritableData<T>(pCtr, pField, nullptr, N));
    }

    // Two triangles over the four corners, as the script draws them.
    XIndexedTriangleSet* Quad(const XCoord3f (&corners)[4], const XColor4ub (&colours)[4], const XCoord2f* pTexCoords)
    {
        auto* pSet = Make<XIndexedTriangleSet>();
        auto* pCoords = Make<XCoord3fSet>();
        Fill<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, corners);
        auto* pColours = Make<XColor4ubSet>();
        Fill<XColor4ub>(pColours, &XColor4ubSet::m_Elements, colours);
        pSet->m_pCoordSet.Set(pCoords);
        pSet->m_pColorSet.Set(pColours);
        if (pTexCoords)
        {
            auto* pTex = Make<XTexCoord2fSet>();
            std::copy(pTexCoords, pTexCoords + 4,
                      QorMFGetWritableData<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, nullptr, 4));
            pSet->m_pTexCoordSet.Set(pTex);
        }
        auto* pIndex = Make<XIndexSet>();
        const uint16_t auIndex[6] = {0, 1, 2, 0, 2, 3};
        Fill<uint16_t>(pIndex, &XIndexSet::m_Index, auIndex);
        pSet->m_pIndexSet.Set(pIndex);
        pSet->m_uPrimitiveCount = 2;
        return pSet;
    }

    // A simple shader with every state the script sets for a shape.
    XSimpleShader* Shader(uint32_t eStencilCompare, uint32_t eDepthPassOp, uint32_t eSource, uint32_t eDest)
    {
        auto* pShader = Make<XSimpleShader>();
        auto* pDepth = Make<XDepthTest>();
        pDepth->m_bEnable = true;
        pDepth->m_eCompareFunction = kCompareFunctionLess;
        auto* pStencil = Make<XStencilTest>();
        pStencil->m_bEnable = true;
        pStencil->m_eCompareFunction = eStencilCompare;
        pStencil->m_uRefValue = 1;
        pStencil->m_eDepthPassOp = eDepthPassOp;
        auto* pBlend = Make<XBlendModeGL>();
        pBlend->m_eSourceFactor = eSource;
        pBlend->m_eDestFactor = eDest;
        auto* pLighting = Make<XLightingEnable>();
        auto* pCull = Make<XCullFace>();
        pCull->m_eCullMode = kCullModeOff;
        auto* pAlpha = Make<XAlphaTest>();
        for (XContainer* p : std::initializer_list<XContainer*>{pDepth, pStencil, pBlend, pLighting, pCull, pAlpha})
            QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);
        return pShader;
    }

    XShape* Shape(XSimpleShader* pShader, XGeometry* pGeometry)
    {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pGeometry);
        return pShape;
    }

    std::vector<XContainer*> m_Owned;
    std::unique_ptr<LiveContext> m_pLive;
    XOglDrawAction* m_pDraw = nullptr;
};
} // namespace

TEST_F(PyOpenGlCompareFixture, ATexturedQuadWithBlendDepthAndStencilMatchesPyOpenGlWithinOnePercent)
{
    const std::string strPython = PythonWithPyOpenGl();
    if (strPython.empty())
        GTEST_SKIP() << "Python 3 with PyOpenGL is not installed (Debian package python3-opengl): "
                        "nothing to compare the renderer's pixels with";

    // The independent program first: its own context, its own pixels.
    TempDir dir;
    const std::string strOut = dir.File("pyopengl.rgba");
    ASSERT_EQ(std::system((strPython + " " + c_strScript + " " + strOut).c_str()), 0) << "the PyOpenGL program failed";
    const std::string strReference = dir.Read("pyopengl.rgba");
    ASSERT_EQ(strReference.size(), size_t{kSize * kSize * 4});
    const std::vector<uint8_t> reference(strReference.begin(), strReference.end());

    XsoglRegister();
    XActionClass::InitialiseActionSystem();
    m_pLive = std::make_unique<LiveContext>(kSize, kSize, "compare");
    ASSERT_EQ(m_pLive->hrContext, S_OK) << SDL_GetError();
    g_pApiState = &m_pLive->pContext->GetApiState();
    m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    ASSERT_NE(m_pDraw, nullptr);
    XOglDrawAction* pDraw = m_pDraw;
    XStateManager* pStates = QorGetStateManager();
    pStates->SetAction(pDraw, pDraw);
    pDraw->SetStateManager(pStates);
    pStates->ResizeStageStates(0);
    pStates->ResizeStageStates(g_pApiState->m_uImageUnitCount);

    // The window has no stencil: both programs draw into a framebuffer with
    // an RGBA8 colour texture and a packed depth-stencil texture.
    GLuint auTextures[2] = {};
    g_Gl.GenTextures(2, auTextures);
    g_Gl.BindTexture(GL_TEXTURE_2D, auTextures[0]);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g_Gl.BindTexture(GL_TEXTURE_2D, auTextures[1]);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, kSize, kSize, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                    nullptr);
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    GLuint uFramebuffer = 0;
    g_Gl.GenFramebuffersEXT(1, &uFramebuffer);
    g_Gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, uFramebuffer);
    g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, auTextures[0], 0);
    g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, auTextures[1], 0);
    g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, auTextures[1], 0);
    ASSERT_EQ(g_Gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));

    LiveClipSpaceView(kSize);
    g_Gl.ClearColor(0.1f, 0.2f, 0.6f, 1.0f);
    g_Gl.ClearDepth(1.0);
    g_Gl.ClearStencil(0);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The mask writes 1 into the stencil where it passes the depth test.
    XShape* pMask = Shape(Shader(kCompareFunctionAlways, kStencilOpReplace, kBlendFactorOne, kBlendFactorZero),
                          Quad(c_aMaskCorners, {c_MaskColour, c_MaskColour, c_MaskColour, c_MaskColour}, nullptr));
    // The quad shows only there, in front of the mask, blended by its
    // texels' and vertices' alpha.
    XSimpleShader* pQuadShader =
        Shader(kCompareFunctionEqual, kStencilOpKeep, kBlendFactorSrcAlpha, kBlendFactorOneMinusSrcAlpha);
    auto* pImage = Make<XImage>();
    pImage->m_eFormat = kImageFormat_A8R8G8B8; // uploaded as RGBA bytes
    pImage->m_uWidth = pImage->m_uHeight = 4;
    *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, 1) = 0;
    const std::vector<uint8_t> texels = Texels();
    std::copy(texels.begin(), texels.end(),
              QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, uint32_t(texels.size())));
    auto* pMap = Make<XTextureMap>(); // repeat, linear filters, no mipmaps
    pMap->m_pTexture.Set(pImage);
    QorMFAppendRef(pQuadShader, &XSimpleShader::m_TextureStages, pMap);
    XShape* pQuad = Shape(pQuadShader, Quad(c_aQuadCorners, c_aQuadColours, c_aQuadTexCoords));

    EXPECT_EQ(pDraw->Apply(pMask), S_OK);
    EXPECT_EQ(pDraw->Apply(pQuad), S_OK);
    g_Gl.Finish();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    g_Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_Gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The picture has all three parts: the clear colour outside the mask,
    // the mask where the quad lies behind it, the blend in front of it.
    const auto At = [&](int x, int y) {
        const uint8_t* p = &pixels[(y * kSize + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(At(28, 28), (std::vector<int>{26, 51, 153}));
    EXPECT_EQ(At(20, 8), (std::vector<int>{40, 200, 60}));
    EXPECT_NE(At(4, 8), At(20, 8));
    EXPECT_NE(At(4, 8), At(28, 28));

    // Within 1%: no more than 1% of the pixels have a channel more than 1%
    // of its range (2 levels) away from the other program's.
    int nDiffering = 0, nWorst = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        int nPixel = 0;
        for (size_t c = 0; c < 4; ++c)
            nPixel = std::max(nPixel, std::abs(int(pixels[i + c]) - int(reference[i + c])));
        nWorst = std::max(nWorst, nPixel);
        nDiffering += nPixel > 2;
    }
    EXPECT_LE(nDiffering, kSize * kSize / 100) << "largest difference " << nWorst;

    g_Gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    g_Gl.DeleteFramebuffersEXT(1, &uFramebuffer);
    g_Gl.DeleteTextures(2, auTextures);
}
