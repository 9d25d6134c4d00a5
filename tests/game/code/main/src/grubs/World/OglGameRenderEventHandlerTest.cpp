// The game's render hook with a recording set of reset steps: the fifteen
// steps of a post-reset in their order, the six named objects kept across a
// reset and handed back in order, the camera kept, the front end's shadow
// locator, a minimised window, a second pre-reset; and a real display reset
// of the renderer's headless GL reaching the hook through its registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RenderTestSupport.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/framework/GameIds.h"
#include "qorhelp/IXCamera.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

namespace render_hook_test
{
// Returns one reference that the caller must release: QueryInterface takes it, and nothing else is
// kept from CreateInstance. The result is null when the class cannot be made, which is why the
// users of m_pCamera test it first.
IXCamera* NewCamera()
{
    IXCamera* p = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&p));
    return p;
}

// Release returns the count that is left, so a matched AddRef and Release reads it without
// changing it: 2 goes to 3 and comes back as 2. The object must already be held by someone, or the
// Release here would destroy it.
uint32_t RefCount(IXUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// Stands in for the engine behind the hook. Each step appends one entry to m_Log, so the order of
// the log is the order of the calls; IsWindowMinimised is the exception, it answers without an
// entry. The Find and Get methods lend their pointers without adding a reference.
class RecordingSteps : public RenderResetSteps
{
public:
    // Makes the six named objects in an order different from the one the hook asks for them, so
    // the expected log shows the hook's own order. ThemeSkylight ends up at index 3, which a later
    // test relies on.
    RecordingSteps()
    {
        for (const char* psz : {"ThemeLightmap", "WaterRefection", "ThemeRipplesColour", "ThemeSkylight"})
        {
            XTextureMap* pSurface = QorCreateHeld<XTextureMap>();
            XImage* pImage = QorCreateHeld<XImage>();
            pImage->m_strName = psz;
            pSurface->m_pTexture.Set(pImage);
            // The surface's texture pointer holds its own reference, so dropping the creation
            // reference leaves the surface as the image's owner.
            pImage->Release();
            m_Surfaces.push_back(pSurface);
        }
        for (const char* psz : {"Themeshadowcolour", "ThemeWaterColour"})
        {
            XUniformProxy* pProxy = QorCreateHeld<XUniformProxy>();
            pProxy->m_strName = psz;
            m_Proxies.push_back(pProxy);
        }
        m_pCamera = NewCamera();
    }
    // Gives back one creation reference per object still in the lists. A test that swaps an entry
    // must therefore release the object it took out, and leaves the new one to this destructor.
    ~RecordingSteps() override
    {
        for (XTextureMap* p : m_Surfaces)
            p->Release();
        for (XUniformProxy* p : m_Proxies)
            p->Release();
        if (m_pCamera)
            m_pCamera->Release();
    }

    XTextureMap* FindSurface(const char* pszName) override
    {
        m_Log.push_back(std::string("find ") + pszName);
        // The name sits on the image and not on the surface, so the cast needs an XImage in each
        // surface of the list.
        for (XTextureMap* p : m_Surfaces)
            if (static_cast<XImage*>(p->m_pTexture.Get())->m_strName == pszName)
                return p;
        return nullptr;
    }
    XUniformProxy* FindUniformProxy(const char* pszName) override
    {
        m_Log.push_back(std::string("find ") + pszName);
        for (XUniformProxy* p : m_Proxies)
            if (p->m_strName == pszName)
                return p;
        // A null answer stands for a name the context does not hold; renaming a proxy is enough to
        // bring it about.
        return nullptr;
    }
    void AddSurface(XTextureMap* p) override
    {
        // Logs the name of the object handed over, so the log shows which kept object came back
        // and not just that one did. No reference is taken, which keeps the count checks exact.
        m_Log.push_back(std::string("add ") + static_cast<const char*>(static_cast<XImage*>(p->m_pTexture.Get())->m_strName));
    }
    void AddUniformProxy(XUniformProxy* p) override
    {
        m_Log.push_back(std::string("add ") + static_cast<const char*>(p->m_strName));
    }
    void LoadSceneScript() override { m_Log.push_back("scene script"); }
    IXCamera* GetAppCamera() override
    {
        // Logged even when the answer is null. A full reset asks twice, once before the layers are
        // bound and once after.
        m_Log.push_back("camera");
        return m_pCamera;
    }
    // The application makes new cameras when it binds its layers again.
    void RebindLayerCameras() override
    {
        m_Log.push_back("layers");
        if (m_pCamera)
            m_pCamera->Release();
        // The old camera may be destroyed by the Release above, so the hook can carry its position
        // and target over only if it reads or holds that camera before this step.
        m_pCamera = NewCamera();
    }
    void RefreshAntiAliasing() override { m_Log.push_back("anti-aliasing"); }
    void SetHudReload() override { m_Log.push_back("hud"); }
    void FitFrontEndCamera() override { m_Log.push_back("front-end camera"); }
    void ResizeSmoke(int32_t nWidth, int32_t nHeight) override
    {
        m_Log.push_back("smoke " + std::to_string(nWidth) + "x" + std::to_string(nHeight));
    }
    void SetWaterRenderInputs() override { m_Log.push_back("water"); }
    void SetupFluid() override { m_Log.push_back("fluid"); }
    bool UpdateBackgroundScreenSize() override
    {
        m_Log.push_back("background");
        // The answer picks the path: with true the reset goes straight on to the compile options,
        // with false the front end's shadow locator is bound first.
        return m_bBackground;
    }
    void BindShadowLocator(const char* pszPrimary, const char* pszSecondary) override
    {
        m_Log.push_back(std::string("shadow ") + pszPrimary + " " + pszSecondary);
    }
    bool IsWindowMinimised() override { return m_bMinimised; }
    void MinimiseWindow() override { m_Log.push_back("minimise"); }
    void SetCompileOptions() override { m_Log.push_back("compile options"); }
    void CameraManTakeCamera() override { m_Log.push_back("camera manager"); }

    std::vector<std::string> m_Log;
    std::vector<XTextureMap*> m_Surfaces;
    std::vector<XUniformProxy*> m_Proxies;
    IXCamera* m_pCamera = nullptr;
    bool m_bBackground = true;
    bool m_bMinimised = false;
};

// Drives one hook directly, without a renderer. The steps are a member of the fixture, so they
// outlive the hook, which TearDown releases while the steps are still set.
class RenderHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OglGameRenderEventHandler::SetSteps(&m_Steps);
        m_pHook = new OglGameRenderEventHandler();
        // The fixture's own reference, paired with the Release in TearDown.
        m_pHook->AddRef();
    }
    void TearDown() override
    {
        m_pHook->Release();
        OglGameRenderEventHandler::SetSteps(nullptr);
    }
    // Plays the three callbacks of a device reset in the renderer's order with the same settings
    // before and after. The width and height come out again in the smoke step.
    void Reset(uint32_t uWidth = 1024, uint32_t uHeight = 768)
    {
        XDisplaySettings settings;
        settings.uWidth = uWidth;
        settings.uHeight = uHeight;
        m_pHook->PreDeviceChange(settings);
        m_pHook->DevicesReleased();
        m_pHook->PostDeviceChange(settings);
    }

    RecordingSteps m_Steps;
    OglGameRenderEventHandler* m_pHook = nullptr;
};

TEST_F(RenderHookTest, APostResetRunsItsStepsInOrderAndHandsTheKeptObjectsBack)
{
    m_Steps.m_pCamera->SetPosition(1.0f, 2.0f, 300.0f);
    m_Steps.m_pCamera->SetTarget(4.0f, 5.0f, 0.0f);
    // Counts taken before the reset are compared with those after it, so a reference the hook
    // forgot to drop, or dropped twice, shows up.
    std::vector<uint32_t> counts;
    for (XTextureMap* p : m_Steps.m_Surfaces)
        counts.push_back(RefCount(p));
    Reset(800, 600);
    // Six finds before the device goes, then the post-reset steps. The camera is read before the
    // layers make a new one and fetched again after the HUD step to receive the old place. The
    // adds follow an order of their own, not that of the finds.
    const std::vector<std::string> expected = {
        "find ThemeSkylight", "find ThemeLightmap", "find WaterRefection", "find ThemeRipplesColour",
        "find Themeshadowcolour", "find ThemeWaterColour",
        "scene script", "camera", "layers", "anti-aliasing", "hud", "camera", "front-end camera", "smoke 800x600",
        "water", "fluid", "add ThemeSkylight", "add Themeshadowcolour", "add ThemeWaterColour", "add ThemeLightmap",
        "add WaterRefection", "add ThemeRipplesColour", "background", "compile options", "camera manager"};
    EXPECT_EQ(m_Steps.m_Log, expected);
    // The camera bound after the reset is a new object with the old place.
    EXPECT_EQ(m_Steps.m_pCamera->GetPosition().z, 300.0f);
    EXPECT_EQ(m_Steps.m_pCamera->GetPosition().x, 1.0f);
    EXPECT_EQ(m_Steps.m_pCamera->GetTarget().y, 5.0f);
    // Nothing is held outside the reset.
    for (int32_t i = 0; i < OglGameRenderEventHandler::kKeptSurfaces; ++i)
        EXPECT_EQ(m_pHook->GetKeptSurface(i), nullptr);
    EXPECT_EQ(m_pHook->GetKeptShadowColour(), nullptr);
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(RefCount(m_Steps.m_Surfaces[i]), counts[i]);
}

TEST_F(RenderHookTest, FrontEndMinimisedAndMissingObjects)
{
    // No background: the shadow locator is bound for the front end's
    // layers; the window minimised before stays minimised.
    m_Steps.m_bBackground = false;
    m_Steps.m_bMinimised = true;
    // A name the context does not hold is skipped when handing back.
    m_Steps.m_Proxies[1]->m_strName = "Other";
    Reset();
    const std::vector<std::string>& log = m_Steps.m_Log;
    // Gives the index of the first match, or log.size() when there is none. An entry missing on
    // the left of a comparison thus fails it, and equality with the size means the entry was never
    // logged.
    auto at = [&log](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(at("background"), at("shadow Main:GuiBackground MainBack:Background"));
    EXPECT_LT(at("shadow Main:GuiBackground MainBack:Background"), at("minimise"));
    EXPECT_LT(at("minimise"), at("compile options"));
    // The find for this name is still logged; it is the add that must be absent.
    EXPECT_EQ(at("add ThemeWaterColour"), static_cast<ptrdiff_t>(log.size()));
    // A reset with no camera skips the camera's restore.
    if (m_Steps.m_pCamera)
        m_Steps.m_pCamera->Release();
    // Cleared so that neither the layer step nor the destructor releases the camera a second time.
    // The layer step then makes a new one.
    m_Steps.m_pCamera = nullptr;
    m_Steps.m_bMinimised = false;
    // The first reset did log a minimise, so the count below must start from an empty log.
    m_Steps.m_Log.clear();
    Reset();
    EXPECT_EQ(std::count(m_Steps.m_Log.begin(), m_Steps.m_Log.end(), "minimise"), 0);
}

TEST_F(RenderHookTest, ASecondPreResetReleasesWhatTheFirstKept)
{
    // Index 3 is ThemeSkylight, the last of the surfaces made in the constructor.
    XTextureMap* pSky = m_Steps.m_Surfaces[3];
    const uint32_t uBefore = RefCount(pSky);
    XDisplaySettings settings;
    m_pHook->PreDeviceChange(settings);
    EXPECT_EQ(m_pHook->GetKeptSurface(OglGameRenderEventHandler::kSkylight), pSky);
    EXPECT_EQ(RefCount(pSky), uBefore + 1);
    // The second finds other objects under the names: the first ones go.
    XTextureMap* pNew = QorCreateHeld<XTextureMap>();
    XImage* pImage = QorCreateHeld<XImage>();
    pImage->m_strName = "ThemeSkylight";
    pNew->m_pTexture.Set(pImage);
    pImage->Release();
    // The list now owns pNew's creation reference, and the one for pSky passes to this test, which
    // releases it at the end.
    m_Steps.m_Surfaces[3] = pNew;
    m_pHook->PreDeviceChange(settings);
    EXPECT_EQ(RefCount(pSky), uBefore);
    EXPECT_EQ(m_pHook->GetKeptSurface(OglGameRenderEventHandler::kSkylight), pNew);
    m_pHook->PostDeviceChange(settings);
    // Only the creation reference is left, so the post-reset let go of what the second pre-reset
    // had kept.
    EXPECT_EQ(RefCount(pNew), 1u);
    pSky->Release();
}

TEST(RenderHookGl, ARealDisplayResetReachesTheRegisteredHook)
{
    RecordingSteps steps;
    // The steps are set before the renderer starts and cleared after the inner scope has destroyed
    // it, so no reset can run without them.
    OglGameRenderEventHandler::SetSteps(&steps);
    {
        HeadlessRender render;
        if (!render.Start(64, 48, "Define Pass 'Main' Using Canvas None { 'Gui' }\n"))
        {
            // GTEST_SKIP returns from the test at once, so the global pointer to the local steps
            // has to be cleared here as well.
            OglGameRenderEventHandler::SetSteps(nullptr);
            GTEST_SKIP() << "no GL context";
        }
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_OglGameRenderEventHandler);
        ASSERT_NE(pUnknown, nullptr) << "made by class, as the application makes it";
        auto* pHook = dynamic_cast<OglGameRenderEventHandler*>(pUnknown);
        ASSERT_NE(pHook, nullptr);
        pHook->AddRef();
        pHook->Register(render.Renderer());
        // One reference is the test's and one the renderer's, since CreateInstance hands the
        // object over with a count of 0.
        EXPECT_EQ(RefCount(pHook), 2u);
        pHook->Register(render.Renderer()); // the same handler twice is ignored
        EXPECT_EQ(RefCount(pHook), 2u);
        ASSERT_EQ(render.Renderer()->SetFullScreen(false), S_OK);
        // The same 25 entries as in the fixture's expected list, which puts the smoke step at
        // index 13 and gives it the 64 by 48 of the Start call.
        EXPECT_EQ(steps.m_Log.size(), 25u);
        EXPECT_EQ(steps.m_Log.back(), "camera manager");
        EXPECT_EQ(steps.m_Log[13], "smoke 64x48");
        render.Renderer()->RemoveRenderEventHandler(pHook);
        // Removing the handler dropped the renderer's reference, so this one is the last.
        EXPECT_EQ(pHook->Release(), 0u);
    }
    OglGameRenderEventHandler::SetSteps(nullptr);
}
} // namespace render_hook_test
