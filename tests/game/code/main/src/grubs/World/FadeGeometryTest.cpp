// The fade overlay drawn by the render manager on real GL (SDL's offscreen
// window over Mesa): the custom resource "Fade" in "PostProcess:Fade"
// builds its quad through "CreateFadeGeometry", and a fade to black read
// back half way blends black at alpha 0.5 over the white the pass clears
// to, with stand-in programs and with the generated data root's resource
// and programs. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grubs/World/FadeGeometry.h"
#include "grubs/World/FadeMan.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/FakeTicks.h"
#include "support/MemoryArchive.h"
#include "support/TestPaths.h"
#include "xbase/QorPtr.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Timer.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fade_geometry_test
{
// The data's fade program stands in as a small one: the colour of the
// uniform. The quad needs no vertex program.
const char* const c_pszFrag = R"(
struct p2f { float4 Color : COLOR; };
uniform float4 FadeColour;
void main(out p2f OUT) { OUT.Color = FadeColour; }
)";
const char* const c_pszVert = R"(
struct VIN { float4 Position : POSITION; };
float4 vs(VIN INvert) : POSITION { return INvert.Position; }
)";

std::vector<uint8_t> Archive(XContainer* pObject, const GUID& type)
{
    XObjectList* pList = QorCreateHeld<XObjectList>();
    pList->AddObject(type, pObject);
    HRESULT hr = E_FAIL;
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    std::vector<uint8_t> bytes = SaveToMemory<std::vector<uint8_t>>(pWriter.Get(), pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return bytes;
}

std::vector<uint8_t> Pixel(int32_t x, int32_t y)
{
    uint8_t a[4] = {};
    g_Gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a);
    return {a[0], a[1], a[2]};
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Draws and reads back with the resource and programs made here, or with
// the generated data root's.
void DrawFades(bool bGenerated)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its drivers before exit, leaving leak reports in frames
    // the leak checker cannot name.
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    IXRenderManager* pRenderer = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
    ASSERT_NE(pRenderer, nullptr);
    XDisplaySettings settings;
    settings.uWidth = 64;
    settings.uHeight = 48;
    ASSERT_EQ(pRenderer->SetDisplaySettings(settings), S_OK);
    if (XFAILED(pRenderer->Initialise()))
    {
        pRenderer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        GTEST_SKIP() << "no GL context";
    }
    SceneScript* pScript = new SceneScript(64, 48);
    pScript->AddRef();
    ASSERT_EQ(pScript->Parse("Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                             "Clear Colour (255, 255, 255, 255) Clear Depth { 'Fade' }\n"),
              S_OK);
    ASSERT_EQ(pRenderer->SetSceneScript(pScript), S_OK);

    IXGraphicalResourceManager* pManager = GrmGetManager();
    ASSERT_NE(pManager, nullptr);
    XPsFragProg* pFrag = nullptr;
    XPsVertProg* pVert = nullptr;
    // The world hands "CreateFadeGeometry" in once the callback table is
    // there, before the resource loads.
    const auto setCallback = [pManager] {
        return pManager->SetCallbackFunction("CreateFadeGeometry",
                                             &FadeGeometry::OnCreateFadeGeometry);
    };
    if (bGenerated)
    {
        // The data root's string tables, shader library and "core" bundle.
        const std::string strBundles = std::string(QOR_DATA_ROOT) + "/DataPC/Bundles/";
        const std::vector<uint8_t> tables = ReadFile(strBundles + "BundleStrings.qor");
        const std::vector<uint8_t> core = ReadFile(strBundles + "core.bdl");
        ASSERT_EQ(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
        ASSERT_EQ(setCallback(), S_OK);
        ASSERT_EQ(pManager->LoadShaderLibrary((strBundles + "ShaderProgLibrary.qor").c_str()), S_OK);
        ASSERT_EQ(pManager->LoadBundleFrom("FadeBundle", core.data(), static_cast<uint32_t>(core.size())), S_OK);
    }
    else
    {
        // The resource names its instance callback by index in the string
        // tables.
        XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
        *QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, nullptr, 1) =
            "CreateFadeGeometry";
        const std::vector<uint8_t> tables = Archive(pTables, GUID_BundleStringTables);
        ASSERT_EQ(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
        ASSERT_EQ(setCallback(), S_OK);
        XCustomDescriptor* pFade = QorCreateInstance<XCustomDescriptor>();
        pFade->SetResourceId("Fade");
        pFade->SetCallbackIndices(-1, 0, -1);
        const std::vector<uint8_t> bundle = Archive(pFade, GUID_GraphicalResource);
        ASSERT_EQ(pManager->LoadBundleFrom("FadeBundle", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
        pFrag = QorCreateHeld<XPsFragProg>();
        pFrag->SetShaderProg(c_pszFrag);
        pFrag->SetChanged();
        pVert = QorCreateHeld<XPsVertProg>();
        pVert->SetShaderProg(c_pszVert);
        pVert->SetChanged();
        EXPECT_EQ(pManager->AddShaderProgram("Root.Fade.Frag", pFrag), S_OK);
        EXPECT_EQ(pManager->AddShaderProgram("Root.SmokeFluid.TransformSmoke.Vert", pVert), S_OK);
    }
    g_nFakeTicks = 0;
    QorSetTickSource(&FakeTicks, 1000);
    QorGetMilliseconds();
    FadeMan::SetOverlay(nullptr); // the renderer's
    FadeMan* pFadeMan = QorNewTask<FadeMan>();
    pFadeMan->AddRef();

    // Nothing over the picture before a fade.
    ASSERT_EQ(pRenderer->Render(16), S_OK);
    EXPECT_EQ(Pixel(1, 1), (std::vector<uint8_t>{255, 255, 255}));

    static const float c_afBlack[4] = {0, 0, 0, 1}, c_afClear[4] = {0, 0, 0, 0};
    const uint32_t nBefore = XCustomInstance::GetInitialisedCount();
    pFadeMan->FadeColour(c_afBlack, c_afClear, 500, FadeMan::kDefaultLayer);
    EXPECT_EQ(XCustomInstance::GetInitialisedCount(), nBefore + 1);
    ASSERT_NE(FadeGeometry::GetUniform(), nullptr);
    g_nFakeTicks = 250;
    pFadeMan->Update(0);
    ASSERT_EQ(pRenderer->Render(16), S_OK);
    for (const auto& xy : {std::pair<int32_t, int32_t>{1, 1}, {32, 24}, {62, 46}})
        for (uint8_t c : Pixel(xy.first, xy.second))
            EXPECT_TRUE(c == 127 || c == 128) << int(c) << " at " << xy.first << "," << xy.second;

    // Faded to opaque black it stays; faded back to clear it is hidden.
    g_nFakeTicks = 600;
    pFadeMan->Update(0);
    ASSERT_EQ(pRenderer->Render(16), S_OK);
    EXPECT_EQ(Pixel(32, 24), (std::vector<uint8_t>{0, 0, 0}));
    pFadeMan->FadeColour(c_afClear, c_afBlack, 500, FadeMan::kDefaultLayer);
    g_nFakeTicks = 1200;
    pFadeMan->Update(0);
    ASSERT_EQ(pRenderer->Render(16), S_OK);
    EXPECT_EQ(Pixel(32, 24), (std::vector<uint8_t>{255, 255, 255}));
    // One overlay through both fades.
    EXPECT_EQ(XCustomInstance::GetInitialisedCount(), nBefore + 1);

    pFadeMan->Release();
    EXPECT_EQ(FadeGeometry::GetUniform(), nullptr);
    QorSetTickSource(nullptr, 0);
    pManager->UnloadBundle("FadeBundle");
    if (pFrag)
        pFrag->Release();
    if (pVert)
        pVert->Release();
    pRenderer->SetSceneScript(nullptr);
    pScript->Release();
    pRenderer->Shutdown();
    pRenderer->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
}
TEST(FadeGeometry, AHalfWayFadeToBlackBlendsOverThePicture)
{
    DrawFades(false);
}

TEST(FadeGeometry, TheGeneratedResourceAndProgramsDrawTheSame)
{
    const std::string generated = QOR_DATA_ROOT;
    if (generated.empty() || !std::filesystem::is_directory(generated))
        GTEST_SKIP() << "this build generates no data root";
    DrawFades(true);
}
} // namespace fade_geometry_test
