// Screen modes, the hit registry and the users' cursors: what is laid out
// is hit exactly where it is drawn (rotated, overlapping, on its edges,
// through a layer whose camera zooms), registration waits for the next
// relayout while locked, and the cursor of the hovered item's slot comes
// from the layout file and goes again.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "support/AssertCatcher.h"
#include "xs/XCamera.h"

using namespace GuiTest;

namespace
{
struct ScreenTest : CoreFixture
{
    // A base item of that size placed in the main root.
    Gui::BaseItemImpl* Place(float x, float y, float fWidth, float fHeight, float fDegrees = 0.0f)
    {
        auto* p = new ProbeItemImpl();
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({fWidth, fHeight});
        Gui::ListItemImpl* pMain = Gui::GetMainItem().Get();
        pMain->AddChild(p);
        pMain->SetChildPosition(pMain->GetCount() - 1, x, y);
        pMain->SetChildRotation(pMain->GetCount() - 1, fDegrees);
        return p;
    }
};

// A layer whose camera shows everything twice as large about the centre.
class ZoomedLayers : public Gui::ScreenLayers
{
public:
    bool GetLayerView(const char* pszLayer, Gui::LayerView* pOut) override
    {
        Gui::LayerView view;
        view.fLeft = -256.0f;
        view.fRight = 256.0f;
        view.fBottom = -144.0f;
        view.fTop = 144.0f;
        view.aViewProjection[0][0] = 4.0f / 512.0f;
        view.aViewProjection[0][3] = -2.0f;
        view.aViewProjection[1][1] = 4.0f / 288.0f;
        view.aViewProjection[1][3] = -2.0f;
        *pOut = view;
        ++m_nAsked;
        return true;
    }
    int m_nAsked = 0;
};

// A camera whose w is 2 everywhere: a homogeneous division shows
// everything at half size (the general, non-affine way through).
class HalvingLayers : public Gui::ScreenLayers
{
public:
    bool GetLayerView(const char* pszLayer, Gui::LayerView* pOut) override
    {
        Gui::LayerView view;
        view.fLeft = -256.0f;
        view.fRight = 256.0f;
        view.fBottom = -144.0f;
        view.fTop = 144.0f;
        view.aViewProjection[0][0] = 2.0f / 512.0f;
        view.aViewProjection[0][3] = -1.0f;
        view.aViewProjection[1][1] = 2.0f / 288.0f;
        view.aViewProjection[1][3] = -1.0f;
        view.aViewProjection[3][3] = 2.0f;
        *pOut = view;
        return true;
    }
};

// The plain check: p inside the w x h rectangle centred on c and turned by
// the angle, and how far it is from the nearest edge.
bool InsideRotated(Gui::Vector2 p, Gui::Vector2 c, float w, float h, float fDegrees, float* pfMargin)
{
    const double a = -fDegrees * 3.14159265358979323846 / 180.0;
    const double dx = p.x - c.x, dy = p.y - c.y;
    const double x = dx * std::cos(a) - dy * std::sin(a);
    const double y = dx * std::sin(a) + dy * std::cos(a);
    *pfMargin = static_cast<float>(std::min(std::fabs(std::fabs(x) - w / 2), std::fabs(std::fabs(y) - h / 2)));
    return std::fabs(x) <= w / 2 && std::fabs(y) <= h / 2;
}
} // namespace

TEST_F(ScreenTest, HitsAsTheyAreDrawn)
{
    Gui::BaseItemImpl* pMain = Gui::GetMainItem().Get();
    Gui::BaseItemImpl* pLow = Place(-200, 0, 128, 64);
    Gui::BaseItemImpl* pHigh = Place(-200 + 32, 0, 128, 64); // overlaps, laid out later
    Gui::BaseItemImpl* pTurned = Place(200, 0, 200, 20, 45.0f);
    Place(0, 200, 0, 0); // no area: covers nothing, not even its own centre
    Place(0, -200, 50, 0);
    Gui::Update();
    struct Case
    {
        Gui::Vector2 p;
        Gui::BaseItemImpl* pExpected;
    };
    const Case cases[] = {
        {{-250, 0}, pLow},
        {{-200, 0}, pHigh},   // both: the later one
        {{-264, 32}, pLow},   // the corner itself
        {{-104, 0}, pHigh},   // the right edge itself
        {{-103.9f, 0}, pMain}, // just outside: the main root behind
        {{270, 70}, pTurned}, // along the turned bar
        {{290, 0}, pMain},    // inside the unturned rectangle only
        {{512, 288}, pMain},
        {{0, 200}, pMain},
        {{0, -200}, pMain},
        {{300, -100}, pMain},
        {{513, 0}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gui::HitTest(c.p), c.pExpected) << c.p.x << "," << c.p.y;
}

TEST_F(ScreenTest, RandomPointsAgreeWithAPlainRotatedRectangleCheck)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-300.0f, 300.0f), size(10.0f, 200.0f), angle(-180.0f, 180.0f);
    for (int nItem = 0; nItem < 20; ++nItem)
    {
        Gui::GetMainItem()->RemoveAll();
        const Gui::Vector2 c = {position(random), position(random) * 0.5f};
        const float w = size(random), h = size(random), fDegrees = angle(random);
        Gui::BaseItemImpl* pItem = Place(c.x, c.y, w, h, fDegrees);
        Gui::Update();
        int nChecked = 0;
        for (int nPoint = 0; nPoint < 200; ++nPoint)
        {
            const Gui::Vector2 p = {c.x + position(random) * 0.4f, c.y + position(random) * 0.4f};
            float fMargin = 0.0f;
            const bool bInside = InsideRotated(p, c, w, h, fDegrees, &fMargin);
            if (fMargin < 0.01f)
                continue;
            ++nChecked;
            EXPECT_EQ(Gui::HitTest(p) == pItem, bInside) << p.x << "," << p.y;
        }
        EXPECT_GT(nChecked, 150);
    }
}

TEST_F(ScreenTest, RegisteringWhileLockedWaitsForTheNextRelayout)
{
    Gui::LockRegistration(true);
    Gui::BaseItemImpl* pItem = Place(0, 0, 100, 100);
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({0, 0}), nullptr);
    Gui::LockRegistration(false);
    Gui::Update(); // the layout is valid: nothing is registered again
    EXPECT_EQ(Gui::HitTest({0, 0}), nullptr);
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({0, 0}), pItem);
    AssertCatcher asserts;
    Gui::LockRegistration(false);
    EXPECT_TRUE(asserts.Saw("(0 <= g_Locks) && (g_Locks <= 5)"));
    Gui::LockRegistration(true);
}

TEST_F(ScreenTest, TheModeStackRefusesANinthModeAndPoppingTheFirst)
{
    ASSERT_EQ(Gui::GetScreenModeCount(), 1);
    EXPECT_STREQ(Gui::GetScreenMode().pszLayer, "PostProcess:Gui1");
    EXPECT_EQ(Gui::GetScreenMode().m[0][0], 0.5f);
    EXPECT_EQ(Gui::GetScreenMode().t[0], 256.0f);
    EXPECT_EQ(Gui::GetGlobalScale(), (Gui::Vector2{0.5f, 0.5f}));
    AssertCatcher asserts;
    for (int i = 1; i < Gui::kMaxScreenModes; ++i)
        EXPECT_TRUE(Gui::PushScreenMode(Gui::GetScreenMode()));
    EXPECT_FALSE(Gui::PushScreenMode(Gui::GetScreenMode()));
    EXPECT_TRUE(asserts.Saw("g_ModeCount < kMaxScreenModes"));
    EXPECT_EQ(Gui::GetScreenModeCount(), Gui::kMaxScreenModes);
    for (int i = 0; i < Gui::kMaxScreenModes + 2; ++i)
        Gui::PopScreenMode();
    EXPECT_TRUE(asserts.Saw("g_ModeCount > 1"));
    EXPECT_EQ(Gui::GetScreenModeCount(), 1);
}

TEST_F(ScreenTest, ALayerThatZoomsMakesItemsHitWhereTheyShow)
{
    ZoomedLayers layers;
    Gui::SetScreenLayers(&layers);
    EXPECT_GT(layers.m_nAsked, 0);
    Gui::BaseItemImpl* pItem = Place(0, 0, 128, 64);
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({100, 0}), pItem);
    EXPECT_EQ(Gui::HitTest({0, 60}), pItem);
    EXPECT_NE(Gui::HitTest({130, 0}), pItem);
    EXPECT_EQ(Gui::NormalisedToGui({0, 0}), (Gui::Vector2{0, 0}));
    HalvingLayers halving;
    Gui::SetScreenLayers(&halving);
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({30, 15}), pItem);
    EXPECT_NE(Gui::HitTest({34, 0}), pItem);
    EXPECT_NE(Gui::HitTest({0, 17}), pItem);
    Gui::SetScreenLayers(nullptr);
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_NE(Gui::HitTest({100, 0}), pItem);
    EXPECT_EQ(Gui::HitTest({60, 30}), pItem);
}

// By default the layers are the render manager's: a layer with a view and
// a camera maps GUI units through them; one without stands in plainly.
TEST_F(RenderFixture, TheRenderManagersLayerViewAndCameraPlaceTheHits)
{
    auto* p = new ProbeItemImpl();
    p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    p->SetSize({128, 64});
    Gui::GetMainItem()->AddChild(p);
    Gui::InvalidateLayout();
    Gui::Update();
    // No view on the layer yet: the plain layer.
    EXPECT_EQ(Gui::HitTest({60, 30}), p);
    EXPECT_NE(Gui::HitTest({100, 0}), p);
    // An orthographic camera on the middle half of the layer's 512 x 288
    // units: everything shows twice as large about the centre.
    IXCamera* pCamera = QorCreateHeld<XCamera>();
    ASSERT_NE(pCamera, nullptr);
    pCamera->SetFrustum({128.0f, 384.0f, 72.0f, 216.0f, -100.0f, 100.0f, 1});
    pCamera->SetPosition(0.0f, 0.0f, 10.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(m_pRender->SetLayerCamera("PostProcess:Gui1", pCamera), S_OK);
    ASSERT_EQ(m_pRender->SetLayerView("PostProcess:Gui1", -256.0f, 256.0f, -144.0f, 144.0f, 1.0f), S_OK);
    Gui::RecomputeProjections();
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({100, 0}), p);
    EXPECT_EQ(Gui::HitTest({0, 60}), p);
    EXPECT_NE(Gui::HitTest({130, 0}), p);
    EXPECT_EQ(Gui::NormalisedToGui({0, 0}), (Gui::Vector2{0, 0}));
    // The unit factor scales the view rectangle: a factor of 2 shows the
    // layer's units as twice as many GUI units.
    ASSERT_EQ(m_pRender->SetLayerView("PostProcess:Gui1", -256.0f, 256.0f, -144.0f, 144.0f, 2.0f), S_OK);
    Gui::RecomputeProjections();
    EXPECT_EQ(Gui::NormalisedToGui({1, 1}), (Gui::Vector2{1024, 576}));
    m_pRender->SetLayerCamera("PostProcess:Gui1", nullptr);
    pCamera->Release();
    // Without a camera the layer gives no answer: plain again.
    Gui::RecomputeProjections();
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(Gui::HitTest({60, 30}), p);
    EXPECT_NE(Gui::HitTest({100, 0}), p);
}

TEST(GuiCursors, TheHoveredItemsSlotComesFromTheLayoutAndGoes)
{
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Config config;
    config.nPointerX = 0;
    config.nPointerY = 1;
    config.apszCursors[1 * Gui::kMaxCursors + 1] = "TargetCursor"; // user 1, slot 1
    Gui::Init(config);
    Gui::SetAnalogChannel(0);
    Gui::SetAnalogChannel(1);
    ItemSpec cursor = Item("BaseItemImpl", "TargetCursor", 0x3, {16, 16});
    cursor.extra.F32(4.0f); // the hot spot
    cursor.extra.F32(6.0f);
    ASSERT_TRUE(LoadLayout({{"TargetCursor", cursor}}));
    const int32_t nBefore = Gui::ObjectImpl::GetLiveCount();

    auto* pPlain = new ProbeItemImpl();
    auto* pTarget = new ProbeItemImpl();
    for (Gui::BaseItemImpl* p : {static_cast<Gui::BaseItemImpl*>(pPlain), static_cast<Gui::BaseItemImpl*>(pTarget)})
    {
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({100, 100});
        Gui::GetMainItem()->AddChild(p);
    }
    pTarget->SetCursor(1);
    Gui::GetMainItem()->SetChildPosition(0, -200, 0);
    Gui::GetMainItem()->SetChildPosition(1, 200, 0);
    Gui::EnableUser(1, true);
    auto PointAt = [](float x) {
        Gui::SetInput(1, 0, x / 1024.0f + 0.5f);
        Gui::SetInput(1, 1, 0.5f);
        Gui::Update();
    };
    PointAt(-200);
    EXPECT_EQ(Gui::GetUserHoverImpl(1), pPlain);
    EXPECT_EQ(Gui::GetUserCursorIndex(1), -1);
    EXPECT_EQ(Gui::GetUserCursorItem(1), nullptr);
    PointAt(200);
    ASSERT_EQ(Gui::GetUserHoverImpl(1), pTarget);
    EXPECT_EQ(Gui::GetUserCursorIndex(1), 1);
    ASSERT_NE(Gui::GetUserCursorItem(1), nullptr);
    EXPECT_EQ(Gui::GetUserCursorItem(1)->GetName(), Gui::Hash("TargetCursor"));
    // The cursor is no target of the pointer.
    EXPECT_EQ(Gui::HitTest({200, 0}), pTarget);
    // The front end's navigation mode hides it.
    Gui::SetUserPointerEnabled(1, false);
    PointAt(200);
    EXPECT_EQ(Gui::GetUserCursorItem(1), nullptr);
    Gui::SetUserPointerEnabled(1, true);
    PointAt(200);
    EXPECT_NE(Gui::GetUserCursorItem(1), nullptr);
    PointAt(-200);
    EXPECT_EQ(Gui::GetUserCursorItem(1), nullptr);
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nBefore + 2);
    PointAt(200);
    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}
