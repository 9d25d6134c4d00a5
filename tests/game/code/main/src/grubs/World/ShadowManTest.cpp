// The shadow manager: the lights aimed along a light locator found in the
// layers' scenes, and the light cameras' fits compared with a computation of
// the test's own in double precision. The render manager holds a scene
// script of the test's own; no GL is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/World/ShadowMan.h"
#include "qorhelp/IXCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

namespace shadow_man_test
{
IXCamera* NewCamera()
{
    // The caller owns the reference that comes back: the fixture gives its two up in TearDown, and
    // the tests release their own view cameras.
    IXCamera* p = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&p));
    return p;
}

// A locator group named "LightLocator" with the basis rotated by a about z
// and b about x, at the translation.
XGroup* NewLocator(double a, double b, float tx, float ty, float tz)
{
    XGroup* pGroup = QorCreateHeld<XGroup>();
    pGroup->m_strName = "LightLocator";
    XMatrix* pCore = QorCreateHeld<XMatrix>();
    // The second row of r is the locator's y axis, the one the lights are aimed along. With both
    // angles zero it is (0, 1, 0); with a = 0.5 and b = -0.3 it is about (-0.479, 0.838, -0.259).
    // Being a row of a rotation it has unit length, so steps of 1000 along it are true distances.
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Rows: Rz(a) then Rx(b), row vectors.
    const double r[3][3] = {{ca, sa * cb, sa * sb}, {-sa, ca * cb, ca * sb}, {0.0, -sb, cb}};
    XMatrix43f& m = pCore->m_Matrix;
    // The values fill the matrix row by row, three rows of the basis and then the translation, so
    // m21, m22 and m23 are the fourth to sixth values here.
    m = {static_cast<float>(r[0][0]),
         static_cast<float>(r[0][1]),
         static_cast<float>(r[0][2]),
         static_cast<float>(r[1][0]),
         static_cast<float>(r[1][1]),
         static_cast<float>(r[1][2]),
         static_cast<float>(r[2][0]),
         static_cast<float>(r[2][1]),
         static_cast<float>(r[2][2]),
         tx,
         ty,
         tz};
    pGroup->SetCore(pCore);
    // From here the group alone keeps the core alive; the tests reach it again through GetCore.
    // The group itself goes back with a reference the caller must release, even after AddChild.
    pCore->Release();
    return pGroup;
}

class ShadowManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        // Dropping the singleton first gives each test a fresh render manager, without the script
        // or layer cameras an earlier test may have set.
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        IXRenderManager* pRenderer = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
        ASSERT_NE(pRenderer, nullptr);
        m_pRenderer = pRenderer;
        m_pScript = new SceneScript(640, 480);
        m_pScript->AddRef();
        // Two passes, so that a primary and a secondary layer can be looked up as "Main:Landscape"
        // and "MainBack:Background". Both layers start without a locator.
        ASSERT_EQ(m_pScript->Parse("Define Pass 'Main' Using Canvas None { 'Landscape' 'GuiBackground' }\n"
                                   "Define Pass 'MainBack' Using Canvas None { 'Background' }\n"),
                  S_OK);
        m_pRenderer->SetSceneScript(m_pScript);
        m_pForeground = NewCamera();
        m_pBackground = NewCamera();
        // The light cameras are handed over through a static call, before the manager exists.
        // TearDown takes them back after the manager is released and before the cameras are, so
        // the class is never left with cameras the fixture has given up.
        ShadowMan::SetLightCameras(m_pForeground, m_pBackground);
        m_pMan = QorNewTask<ShadowMan>();
        m_pMan->AddRef();
    }

    void TearDown() override
    {
        // A test may have released the manager itself and set the pointer to null, as the first
        // one does at its end.
        if (m_pMan)
            m_pMan->Release();
        ShadowMan::SetLightCameras(nullptr, nullptr);
        m_pForeground->Release();
        m_pBackground->Release();
        m_pRenderer->SetSceneScript(nullptr);
        m_pScript->Release();
        m_pRenderer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }

    // The layer must be one the script in SetUp defines, written as pass and layer with a colon,
    // because the result of the lookup is used at once.
    XInteriorNode* Scene(const char* pszLayer) { return m_pScript->FindLayer(pszLayer)->GetNode(); }

    IXRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCamera* m_pForeground = nullptr;
    IXCamera* m_pBackground = nullptr;
    ShadowMan* m_pMan = nullptr;
};

TEST_F(ShadowManTest, TheLightsFollowTheLocatorsYAxis)
{
    // Only in the secondary layer's scene: found there.
    XGroup* pLocator = NewLocator(0.5, -0.3, 100.0f, 50.0f, -20.0f);
    Scene("MainBack:Background")->AddChild(pLocator);
    m_pMan->SetupFromLayers("Main:Landscape", "MainBack:Background");
    // A reference into the locator's own core, valid only while the locator lives; d copies the
    // numbers, so the later checks don't depend on it.
    const XMatrix43f& m = QorDynamicCast<XMatrix>(pLocator->GetCore())->m_Matrix;
    const float d[3] = {m.m21, m.m22, m.m23};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m_pMan->GetLightDirection()[i], d[i]);
    // Both cameras get the same aim. For this locator x works out at 100 + 479.4 = 579.4 for the
    // position and -479.4 for the target. A target counted from the locator's place would give
    // -379.4 and fail.
    for (IXCamera* pLight : {m_pForeground, m_pBackground})
    {
        // P - 1000 D, looking at the point 1000 D (not P + 1000 D).
        EXPECT_NEAR(pLight->GetPosition().x, 100.0f - 1000.0f * d[0], 1e-3f);
        EXPECT_NEAR(pLight->GetPosition().y, 50.0f - 1000.0f * d[1], 1e-3f);
        EXPECT_NEAR(pLight->GetPosition().z, -20.0f - 1000.0f * d[2], 1e-3f);
        EXPECT_NEAR(pLight->GetTarget().x, 1000.0f * d[0], 1e-3f);
        EXPECT_NEAR(pLight->GetTarget().y, 1000.0f * d[1], 1e-3f);
        EXPECT_NEAR(pLight->GetTarget().z, 1000.0f * d[2], 1e-3f);
        EXPECT_EQ(pLight->GetUp().y, 1.0f);
    }
    // The landscape service reads the same direction.
    float afRead[3] = {};
    ASSERT_TRUE(LandscapeMan::GetHooks().GetLightDirection(afRead));
    EXPECT_EQ(afRead[1], d[1]);

    // One in both scenes is taken from the primary.
    XGroup* pPrimary = NewLocator(0.0, 0.0, 1.0f, 2.0f, 3.0f);
    // The first locator is still in the secondary scene, so the new numbers can only come from the
    // search order. Zero angles make the direction exactly (0, 1, 0), which puts the light at y =
    // 2 - 1000 = -998 and allows exact comparison.
    Scene("Main:Landscape")->AddChild(pPrimary);
    m_pMan->SetupFromLayers("Main:Landscape", "MainBack:Background");
    EXPECT_EQ(m_pMan->GetLightDirection()[1], 1.0f);
    EXPECT_EQ(m_pForeground->GetPosition().y, 2.0f - 1000.0f);
    pPrimary->Release();
    pLocator->Release();

    // Without a shadow manager the landscape hears of none.
    m_pMan->Release();
    m_pMan = nullptr;
    EXPECT_FALSE(LandscapeMan::GetHooks().GetLightDirection(afRead));
}

TEST_F(ShadowManTest, LayersAndLocatorsThatAreNotThere)
{
    // An x of 1 serves as a mark: as long as it is still there in the checks below, nothing has
    // aimed the light anew.
    m_pForeground->SetPosition(1.0f, 2.0f, 3.0f);
    // Before any layers: no view cameras, the update leaves the lights.
    const XCameraFrustum before = m_pForeground->GetFrustum();
    EXPECT_EQ(m_pMan->GraphicalUpdate(0), 0);
    // GetFrustum returns a reference, so the copy taken before the update is compared with the
    // camera's present state, over the whole structure.
    EXPECT_EQ(std::memcmp(&before, &m_pForeground->GetFrustum(), sizeof before), 0);

    IXCamera* pView = NewCamera();
    m_pRenderer->SetLayerCamera("Main:Landscape", pView);
    // No locator: the aim stays; the cameras are taken.
    m_pMan->SetupFromLayers("Main:Landscape", "MainBack:Background");
    EXPECT_EQ(m_pForeground->GetPosition().x, 1.0f);
    EXPECT_EQ(m_pMan->GetPrimaryViewCamera(), pView);
    // A layer the script lacks is reported; that side keeps its camera.
    {
        // The block ends this catcher before the next steps, so it covers the failing lookup
        // alone.
        AssertCatcher catcher;
        m_pMan->SetupFromLayers("Main:NoSuchLayer", "MainBack:Background");
        EXPECT_TRUE(catcher.Saw("Main:NoSuchLayer"));
    }
    EXPECT_EQ(m_pMan->GetPrimaryViewCamera(), pView);
    // A locator without a matrix core is ignored.
    XGroup* pBare = QorCreateHeld<XGroup>();
    // The name matches, so it is the absent matrix that makes the group unusable here, not a
    // failed search.
    pBare->m_strName = "LightLocator";
    Scene("Main:Landscape")->AddChild(pBare);
    m_pMan->SetupFromLayers("Main:Landscape", "MainBack:Background");
    EXPECT_EQ(m_pForeground->GetPosition().x, 1.0f);
    pBare->Release();
    pView->Release();

    // A second instance asserts.
    AssertCatcher catcher;
    // Creation goes on after the assertion and yields a real object. Its release must leave the
    // registered instance alone, which the last check confirms.
    ShadowMan* pSecond = QorNewTask<ShadowMan>();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == NULL"));
    pSecond->AddRef();
    pSecond->Release();
    EXPECT_EQ(ShadowMan::GetInstance(), m_pMan);
}

// The test's own fit in double precision.
struct D4
{
    // Row vectors, as in the engine's matrices: the translation stands in the last row, m[3].
    double m[4][4];
};
D4 ToDouble(const XMatrix4f& f)
{
    // Walks sixteen floats from m11 on, which needs the elements stored row by row without gaps.
    // Row 3, column 1 is p[13], for example.
    const float* p = &f.m11;
    D4 d{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d.m[r][c] = p[r * 4 + c];
    return d;
}
D4 Invert(D4 a)
{
    // Gauss-Jordan elimination: each step applied to a is applied to inv as well, so when a has
    // become the identity, inv holds the inverse. The input must be invertible, since the pivot is
    // divided by; a is a copy, so the caller's matrix stays as it was.
    D4 inv{};
    for (int i = 0; i < 4; ++i)
        inv.m[i][i] = 1.0;
    for (int c = 0; c < 4; ++c)
    {
        // The row with the largest entry in this column becomes the pivot row, which avoids
        // dividing by a zero or tiny diagonal value and keeps rounding errors small.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a.m[r][c]) > std::fabs(a.m[p][c]))
                p = r;
        std::swap(a.m[p], a.m[c]);
        std::swap(inv.m[p], inv.m[c]);
        // A copy is needed because the loop overwrites the pivot itself. For a row starting 2, 4
        // the first step turns the 2 into 1, and the 4 must still be divided by 2.
        const double f = a.m[c][c];
        for (int k = 0; k < 4; ++k)
        {
            a.m[c][k] /= f;
            inv.m[c][k] /= f;
        }
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                // Copied for the same reason: the entry becomes zero within the loop while the
                // later columns still need it.
                const double g = a.m[r][c];
                for (int k = 0; k < 4; ++k)
                {
                    a.m[r][k] -= g * a.m[c][k];
                    inv.m[r][k] -= g * inv.m[c][k];
                }
            }
    }
    return inv;
}
void Apply(const D4& m, const double* p, double* out)
{
    // Treats p as a point with a fourth component of 1 and works out no fourth result, so it suits
    // view matrices and their inverses but not projections. The two arrays must not overlap, as
    // out[0] is written before p[0] is last read.
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
}

TEST_F(ShadowManTest, TheFitMatchesAnIndependentComputation)
{
    IXCamera* pView = NewCamera();
    // The side bounds act as slopes at distance 1, not as sizes at the near plane: the computation
    // below multiplies them by the depth.
    pView->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 30.0f, 4200.0f, 0});
    pView->SetPosition(100.0f, 200.0f, 600.0f);
    pView->SetTarget(120.0f, 150.0f, 0.0f);
    pView->SetUp(0.0f, 1.0f, 0.0f);
    // Start values far from any fitted result, so the checks can pass only if the fit has written
    // the frustum. The final 1 marks it orthographic and has to survive the fit.
    m_pForeground->SetFrustum({-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 2.0f, 1});
    m_pForeground->SetPosition(-500.0f, 800.0f, 700.0f);
    m_pForeground->SetTarget(500.0f, -800.0f, -700.0f);
    m_pForeground->SetUp(0.0f, 1.0f, 0.0f);
    // Seen from the view camera the box lies at depths of about 540 to 714, well between its near
    // 30 and far 4200, so the computation below needs no clipping.
    const ShadowBox box = {{-300.0f, -100.0f, -80.0f}, {450.0f, 260.0f, 40.0f}};

    ShadowMan::FitShadowCamera(pView, m_pForeground, box);

    const D4 view = ToDouble(pView->GetViewMatrix());
    const D4 toWorld = Invert(view);
    const D4 light = ToDouble(m_pForeground->GetViewMatrix());
    double zmin = 1e300, zmax = -1e300, lzmin = 1e300, lzmax = -1e300;
    for (int i = 0; i < 8; ++i)
    {
        // The three bits of i choose between minimum and maximum on each axis. For i = 5 that is
        // maximum x, minimum y and maximum z: (450, -100, 40).
        const double c[3] = {(i & 1) ? box.afMax[0] : box.afMin[0], (i & 2) ? box.afMax[1] : box.afMin[1],
                             (i & 4) ? box.afMax[2] : box.afMin[2]};
        double v[3], l[3];
        Apply(view, c, v);
        Apply(light, c, l);
        zmin = std::min(zmin, v[2]);
        zmax = std::max(zmax, v[2]);
        lzmin = std::min(lzmin, l[2]);
        lzmax = std::max(lzmax, l[2]);
    }
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    // The view camera looks along negative z, so -zmax is the nearest depth of the box and -zmin
    // the farthest. The slice of the view volume between them has eight corners, and these, not
    // the box's own, bound the light's x and y. At depth 540 they lie at x = ±216 and y = ±162.
    for (const double d : {-zmin, -zmax})
        for (const double sx : {-0.4, 0.4})
            for (const double sy : {-0.3, 0.3})
            {
                const double s[3] = {sx * d, sy * d, -d};
                double w[3], l[3];
                Apply(toWorld, s, w);
                Apply(light, w, l);
                xmin = std::min(xmin, l[0]);
                xmax = std::max(xmax, l[0]);
                ymin = std::min(ymin, l[1]);
                ymax = std::max(ymax, l[1]);
            }
    const XCameraFrustum& fit = m_pForeground->GetFrustum();
    // The tolerance is a thousandth of the expected value but at least 0.001, so 500 may be off by
    // 0.5 while values near zero aren't held to an impossible match.
    const auto near = [](double want, float got) { EXPECT_NEAR(got, want, 1e-3 * std::max(1.0, std::fabs(want))); };
    near(xmin, fit.fLeft);
    near(xmax, fit.fRight);
    near(ymin, fit.fBottom);
    near(ymax, fit.fTop);
    // Depth comes from the box's corners in light space. Distances ahead are negated z, which
    // swaps the order: z from -1500 to -700 would mean near 700 and far 1500.
    near(std::min(-lzmax, -lzmin), fit.fNear);
    near(std::max(-lzmax, -lzmin), fit.fFar);
    EXPECT_EQ(fit.bOrthographic, 1);

    // The frame's update fits the same way through the layers' cameras.
    m_pRenderer->SetLayerCamera("Main:Landscape", pView);
    // The layer's camera has to be set before this call, which picks it up. No locator is in
    // either scene, so the light keeps the aim set above and the expected numbers still hold.
    m_pMan->SetupFromLayers("Main:Landscape", "MainBack:Background");
    m_pMan->GetPrimaryBox() = box;
    // Puts the start values back, as otherwise the result of the direct fit would satisfy the
    // checks even if the update did nothing.
    m_pForeground->SetFrustum({-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 2.0f, 1});
    m_pMan->GraphicalUpdate(0);
    near(xmin, m_pForeground->GetFrustum().fLeft);
    near(ymax, m_pForeground->GetFrustum().fTop);
    pView->Release();
}
} // namespace shadow_man_test
