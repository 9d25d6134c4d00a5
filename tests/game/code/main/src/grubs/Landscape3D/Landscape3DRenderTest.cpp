// The landscape's drawing set-up without a resource manager: the two
// shaders with their programs, states, uniforms and textures, the two
// multi-shapes, the per-frame constants (nothing while invisible), the
// light direction, the scene command, and the fort block copy with its
// checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"

namespace landscape3d_render_test
{
// Keeps the shader's own texture order, so comparing the result with an expected list checks the
// order as well as the names.
std::vector<std::string> TextureNames(XPsShaderInstance* pShader)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pShader->GetTextureCount(); ++i)
        names.push_back(static_cast<const char*>(pShader->GetTexture(i)->m_strPsParameterName));
    return names;
}

// Returns a pointer to x of the uniform's live vector, and callers read y, z and w as elements 1
// to 3. The result is null when the parameter is absent or its contents are not a four-float
// vector, so a wrong name shows up as a null pointer, not as a zero value.
const float* Value(XPsShaderInstance* pShader, const char* pszName)
{
    XUniformInstance* p = pShader->FindParameter(pszName);
    auto* pVector = p ? QorDynamicCast<XUniformVector4f>(p->GetContents()) : nullptr;
    return pVector ? &pVector->m_Value.x : nullptr;
}

// Program names belong to the prototype, not the instance, hence the step through GetPrototype. A
// program that is not a reference by name gives an empty string, which fails the name comparison
// instead of crashing.
std::string ProgramName(XPsShaderInstance* pShader, uint32_t i)
{
    auto* pRef = QorDynamicCast<XPsProgReference>(pShader->GetPrototype()->GetProgram(i));
    return pRef ? static_cast<const char*>(pRef->m_strName) : "";
}

TEST(Landscape3DRender, BuildMakesTheShadersShapesAndTextures)
{
    // Declared before the loop so that its count covers both builds, the plain one and the fort
    // one.
    AssertCatcher catcher;
    for (bool bFort : {false, true})
    {
        SCOPED_TRACE(bFort);
        auto land = MakeBuiltLandscape(bFort);
        XPsShaderInstance* pMain = land->GetMainShader();
        XPsShaderInstance* pShadow = land->GetShadowShader();
        ASSERT_NE(pMain, nullptr);
        ASSERT_NE(pShadow, nullptr);
        EXPECT_EQ(ProgramName(pMain, 0), "Root.Landscape.TransformLodLand.Vert");
        EXPECT_EQ(ProgramName(pMain, 1),
                  bFort ? "Root.Landscape.RenderLodLandFort.Frag" : "Root.Landscape.RenderLodLand.Frag");
        EXPECT_EQ(ProgramName(pShadow, 0), "Root.Landscape.TransformLodLandShadow.Vert");
        EXPECT_EQ(ProgramName(pShadow, 1), "Root.Landscape.RenderLodLandShadow.Frag");
        // The depth write only in the main pass.
        EXPECT_GE(pMain->FindAttributeIndex(&XZBufferWriteEnable::c_class), 0);
        // A negative index means the shader has no attribute of that class. If the shadow pass
        // gained this state, the check would fail here.
        EXPECT_LT(pShadow->FindAttributeIndex(&XZBufferWriteEnable::c_class), 0);
        for (QorClass* pClass : {&XCullFace::c_class, &XFillMode::c_class, &XDepthTest::c_class, &XAlphaTest::c_class,
                                 &XBlendModeGL::c_class})
        {
            EXPECT_GE(pMain->FindAttributeIndex(pClass), 0);
            EXPECT_GE(pShadow->FindAttributeIndex(pClass), 0);
        }
        // These counts are exact, so adding or dropping a uniform in either shader means changing
        // them too. The name loop below checks just some of the twelve.
        EXPECT_EQ(pMain->GetParameterCount(), 12u);
        EXPECT_EQ(pShadow->GetParameterCount(), 3u);
        for (const char* pszName : {"ModelViewProj", "ShadowMatrix", "ShadowSize", "Shadowcolour", "LightDir", "CamPos"})
            EXPECT_NE(pMain->FindParameter(pszName), nullptr) << pszName;
        const float* pTweak = Value(pMain, "ShadowTweak");
        ASSERT_NE(pTweak, nullptr);
        // Elements 2 and 3 are z and w of the vector. A fort has both at zero, where the plain
        // landscape has non-zero values.
        EXPECT_FLOAT_EQ(pTweak[2], bFort ? 0.0f : 0.0018f);
        EXPECT_FLOAT_EQ(pTweak[3], bFort ? 0.0f : 22.0f);
        // The lists are compared element by element, so a fort's "SideMap" must sit directly after
        // "MainMap", before "NormalMap". Appending it at the end would fail.
        std::vector<std::string> expected = {"MainMap"};
        if (bFort)
            expected.push_back("SideMap");
        expected.insert(expected.end(), {"NormalMap", "IlluminationMap", "ShadowMap", "ambientmap"});
        EXPECT_EQ(TextureNames(pMain), expected);
        XPsTextureReference* pNormal = pMain->FindTexture("NormalMap");
        ASSERT_NE(pNormal->GetTextureMap(), nullptr);
        // Compares object identity: the normal map must be bound to the landscape's own
        // information image, not to a copy with equal pixels.
        EXPECT_EQ(pNormal->GetTextureMap()->m_pTexture.Get(), static_cast<XContainer*>(land->GetInformationXImage()));
        // The shadow map has no image of its own here. It is a proxy that names a render canvas
        // buffer, so the string must match the name that buffer is known by.
        EXPECT_EQ(static_cast<const char*>(
                      static_cast<XPsProxyTexture*>(pMain->FindTexture("ShadowMap"))->m_strRenderCanvasBufferName),
                  std::string("Shadow"));

        ASSERT_NE(land->GetMainShape(), nullptr);
        EXPECT_EQ(std::string(land->GetMainShape()->m_strName), "3DLandscape");
        EXPECT_EQ(std::string(land->GetShadowShape()->m_strName), "3DLandscapeShadow");
        // "NORM" and "SHAD", first character in the lowest byte, as the
        // scene script reads the codes of the passes they are drawn in.
        EXPECT_EQ(land->GetMainShape()->m_uPassTag, 0x4D524F4Eu);
        EXPECT_EQ(land->GetShadowShape()->m_uPassTag, 0x44414853u);
        EXPECT_EQ(land->GetMainShape()->m_pShader.Get(), static_cast<XContainer*>(pMain));

        // Section geometry: strips of the shared index list over 16-bit
        // vertices.
        XPsGeoSet* pGeo = land->GetSectionGeoSet(11, 5);
        ASSERT_NE(pGeo, nullptr);
        EXPECT_EQ(pGeo->m_eType, kPsGeoType_IndexedTriangleStrip);
        EXPECT_EQ(pGeo->m_uPrimitiveCount, 8507u);
        XPsVertexDataSet* pSet = pGeo->GetStream(0);
        ASSERT_NE(pSet, nullptr);
        EXPECT_EQ(std::string(pSet->m_strPsParameterName), "INvert.Position");
        EXPECT_EQ(pSet->m_nFormat, 5122);
        EXPECT_EQ(pSet->m_nDimensions, 4);
        // Four 16-bit components make 8 bytes a vertex, so 33800 bytes hold 4225 vertices, which
        // is 65 x 65.
        EXPECT_EQ(pSet->m_Data.GetCount(), 33800u);
        EXPECT_FALSE(land->IsVisible());
    }
    // Without a resource manager nothing is looked up and nothing reported.
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(Landscape3DRender, ConstantsFollowVisibilityAndTheLight)
{
    auto land = MakeBuiltLandscape(false);
    XPsShaderInstance* pMain = land->GetMainShader();
    // The call is static and takes no landscape, so it has to find the built one by itself. This
    // first call is made while the landscape is still invisible, to show that the uniforms keep
    // their zeros.
    Landscape3D::UpdateShaderConstants();
    EXPECT_EQ(Value(pMain, "InfoFrag")[0], 0.0f); // invisible: nothing set
    land->SetVisible(true);
    Landscape3D::UpdateShaderConstants();
    const float* pInfo = Value(pMain, "InfoFrag");
    EXPECT_FLOAT_EQ(pInfo[0], 768.0f);
    EXPECT_FLOAT_EQ(pInfo[3], 120.0f);
    EXPECT_FLOAT_EQ(Value(pMain, "InfoFragRep")[2], 0.78125f);
    EXPECT_FLOAT_EQ(Value(pMain, "InfoTransform")[2], -129.0f);
    EXPECT_FLOAT_EQ(Value(pMain, "IlluminationRect")[1], 1.0f / 512.0f);
    const float* pLight = Landscape3D::GetGlobalLightVector();
    // The squared length has to be within 0.01 of 1, so the shared light vector is of about unit
    // length, with room for rounded components.
    EXPECT_NEAR(pLight[0] * pLight[0] + pLight[1] * pLight[1] + pLight[2] * pLight[2], 1.0f, 1e-2f);

    // The uniform receives the direction with its sign reversed and its length kept: (1, -2, 0.5)
    // becomes (-1, 2, -0.5) with w at 0. It is not normalised, as its length is about 2.29.
    // Negation is exact in floating point, so the checks can use plain equality.
    land->SetLightDirection(1.0f, -2.0f, 0.5f);
    const float* pDir = Value(pMain, "LightDir");
    EXPECT_EQ(pDir[0], -1.0f);
    EXPECT_EQ(pDir[1], 2.0f);
    EXPECT_EQ(pDir[2], -0.5f);
    EXPECT_EQ(pDir[3], 0.0f);

    // The geometry callback needs an instance.
    AssertCatcher catcher;
    // A negative HRESULT is a failure code, so a null instance has to be refused and not
    // dereferenced.
    EXPECT_LT(Landscape3D::OnCreateLandscapeGeometry(nullptr), 0);
    // Loaders without the bitmaps report and leave the references alone.
    land->LoadLandscapeTextures();
    EXPECT_TRUE(catcher.Saw("Landscape texture file not loaded"));
    EXPECT_EQ(pMain->FindTexture("MainMap")->GetTextureMap(), nullptr);
}

// The image comes back already held, so the caller owns one reference and must release it, as the
// end of the copy test does. Different seeds give images whose bytes can be told apart.
XImage* MakeImage(uint32_t uFormat, uint32_t uWidth, uint32_t uHeight, uint8_t uSeed)
{
    XImage* p = QorCreateHeld<XImage>();
    EXPECT_TRUE(FillTestImage(p, uFormat, uWidth, uHeight, uSeed));
    return p;
}

TEST(Landscape3DRender, FortBlocksAreCopiedByTheTableAndMisfitsAreLeft)
{
    // The side pair: 256 x 128 blocks from 128 x 128.
    XImage* pDest = MakeImage(kImageFormat_DXT5, 1024, 512, 1);
    XImage* pSource = MakeImage(kImageFormat_DXT5, 512, 512, 2);
    // Taken before the copy because the copy works in place. Blocks that the table leaves out are
    // later compared with these bytes.
    std::vector<uint8_t> before(pDest->m_Data.Elements<uint8_t>(),
                                pDest->m_Data.Elements<uint8_t>() + pDest->m_Data.GetCount());
    // The last argument picks which pair's sizes the images must have; true is the side pair.
    ASSERT_TRUE(Landscape3D::CopyFortBlocks(pDest, pSource, true));
    // Reference: block by block.
    const uint8_t* pSrc = pSource->m_Data.Elements<uint8_t>();
    const uint8_t* pNow = pDest->m_Data.Elements<uint8_t>();
    // States the expected mapping as a formula, independent of the copy under test. A source
    // column of -1 means that the destination block keeps its old bytes: column 200 takes source
    // column 72, while column 130 takes nothing.
    auto destBlockFrom = [](int32_t dr, int32_t dc, int32_t* pr, int32_t* pc) {
        // Rows 127..64 and 63..0 take source rows of the same number;
        // columns 64..127 take source 0..63, 192..255 take 64..127.
        *pr = dr;
        if (dc >= 64 && dc < 128)
            *pc = dc - 64;
        else if (dc >= 192)
            *pc = dc - 128;
        else
            *pc = -1;
    };
    // Mismatches are counted, so a wrong table gives one failure with a number instead of up to
    // 32768 messages.
    int32_t nWrong = 0;
    for (int32_t r = 0; r < 128; ++r)
        for (int32_t c = 0; c < 256; ++c)
        {
            int32_t sr = 0, sc = 0;
            destBlockFrom(r, c, &sr, &sc);
            // A DXT5 block is 16 bytes, and the two images have different row strides, 128 and 256
            // blocks. For row 1, column 200 the source offset is (128 + 72) * 16 = 3200 and the
            // destination offset is (256 + 200) * 16 = 7296.
            const uint8_t* pExpect = sc >= 0 ? pSrc + (static_cast<size_t>(sr) * 128 + sc) * 16
                                             : before.data() + (static_cast<size_t>(r) * 256 + c) * 16;
            nWrong += std::memcmp(pNow + (static_cast<size_t>(r) * 256 + c) * 16, pExpect, 16) != 0;
        }
    EXPECT_EQ(nWrong, 0);

    // Images of another format or size are reported or left alone.
    AssertCatcher catcher;
    XImage* pOther = MakeImage(kImageFormat_A8R8G8B8, 512, 512, 3);
    EXPECT_FALSE(Landscape3D::CopyFortBlocks(pDest, pOther, true));
    EXPECT_TRUE(catcher.Saw("Fort landscape images are different formats"));
    XImage* pSmall = MakeImage(kImageFormat_DXT5, 256, 256, 4);
    // Taken after the successful copy, so the comparison below shows that the next two refused
    // calls wrote nothing to the destination.
    std::vector<uint8_t> kept(pNow, pNow + pDest->m_Data.GetCount());
    EXPECT_FALSE(Landscape3D::CopyFortBlocks(pDest, pSmall, true));
    EXPECT_FALSE(Landscape3D::CopyFortBlocks(pDest, pSource, false)); // the main pair's sizes
    EXPECT_EQ(std::memcmp(pDest->m_Data.Elements<uint8_t>(), kept.data(), kept.size()), 0);
    for (XImage* p : {pDest, pSource, pOther, pSmall})
        p->Release();
}
} // namespace landscape3d_render_test
