// The HUD manager over recording elements: its masks after start-up, the
// order its elements are made, the cut-scene bars, hiding and restoring
// everything, the aim indicator's scale, the data file read once per
// element (and a missing one told once), its snapshot block, and the
// computer player's simulation leaving the HUD untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/InGame/HudPowerBar.h"
#include "grubs/InGame/HudReticle.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

namespace
{
// What the recording elements were asked to do, by element index. SetUp replaces the whole record,
// so nothing carries over from one test to the next.
struct Calls
{
    std::vector<int32_t> loads;
    std::vector<int32_t> settings;
    std::vector<std::string> events;
};
Calls g_Calls;

// Stands in for a HUD element and notes its index on each call. Show and Hide keep m_bShown up to
// date either way, but write an event only for an immediate change, so animated ones are seen
// through VisibleMask alone.
class Recorder : public HudBase
{
public:
    explicit Recorder(int32_t n) : m_n(n) {}
    void Load() override { g_Calls.loads.push_back(m_n); }
    void LoadSettings(const Script::Datum*) override { g_Calls.settings.push_back(m_n); }
    void Show(bool bAnimate) override
    {
        m_bShown = true;
        if (!bAnimate)
            g_Calls.events.push_back("show" + std::to_string(m_n));
    }
    void Hide(bool bAnimate) override
    {
        m_bShown = false;
        if (!bAnimate)
            g_Calls.events.push_back("hide" + std::to_string(m_n));
    }
    // The event reads as "A", the index and the value: element 4 given true logs "A41".
    void SetValueA(bool b) override { g_Calls.events.push_back("A" + std::to_string(m_n) + (b ? "1" : "0")); }

private:
    int32_t m_n;
};

HudBase* MakeRecorder(int32_t n, HudGrubScreenData*)
{
    return new Recorder(n);
}

// The landscape camera at a distance of the test's choosing.
class CameraHud : public HudMan
{
public:
    float m_fDistance = 0.0f;

protected:
    // Takes the place of the real camera lookup, so the aim indicator can be tried without a
    // camera.
    bool GetAimCameraDistance(float* pf) override
    {
        *pf = m_fDistance;
        return true;
    }
};

// Built from what the elements themselves say, bit i for element i. GetShownMask holds what was
// asked for; the two differ while the cut-scene bars are up or the HUD is disabled.
uint32_t VisibleMask(const HudMan& hud)
{
    uint32_t u = 0;
    for (int32_t i = 0; i < kHudComponent_Max; ++i)
        if (hud.GetElement(i) && hud.GetElement(i)->IsShown())
            u |= 1u << i;
    return u;
}

class HudManTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        g_Calls = Calls();
    }
    // The pointer is null if the test has already let its manager go. The element maker is static
    // and has to be cleared, or the next test that wants real elements would get recorders.
    void TearDown() override
    {
        if (m_pHud)
        {
            m_pHud->Shutdown();
            m_pHud->Release();
        }
        HudMan::SetElementMaker(nullptr);
        HudFixture::TearDown();
    }
    // The maker has to be set before Initialise, which makes the elements. AddRef takes the
    // reference that TearDown's Release gives back. m_pHud holds one manager only, so a test that
    // starts a second must shut down and release the first itself.
    template <class T = HudMan>
    T* Start(bool bRecorders)
    {
        if (bRecorders)
            HudMan::SetElementMaker(&MakeRecorder);
        T* p = QorNewTask<T>();
        p->AddRef();
        p->Initialise();
        m_pHud = p;
        return p;
    }
    HudMan* m_pHud = nullptr;
};
} // namespace

TEST_F(HudManTest, StartsWithCommentaryAndSubtitlesAndMakesItsElementsInOrder)
{
    WriteHudFile("HUD = { }\n");
    HudMan* pHud = Start(true);
    // Bits 11 and 20, the commentary and the subtitles.
    EXPECT_EQ(pHud->GetShownMask(), 0x00100800u);
    EXPECT_EQ(pHud->GetSuspendedMask(), 0u);
    EXPECT_TRUE(pHud->IsEnabled());
    // The order of making is not the index order, yet each index from 0 to 23 appears exactly
    // once.
    const std::vector<int32_t> expected = {9, 2, 8, 3, 12, 5, 10, 15, 11, 4, 16, 17,
                                           18, 21, 19, 20, 22, 0, 14, 7, 1, 6, 13, 23};
    EXPECT_EQ(g_Calls.loads, expected);
    // Every element's settings once, in index order.
    ASSERT_EQ(g_Calls.settings.size(), 24u);
    for (int32_t i = 0; i < 24; ++i)
        EXPECT_EQ(g_Calls.settings[i], i);
}

TEST_F(HudManTest, TheCutSceneBarsHideTheirComponentsWithoutChangingTheirBits)
{
    HudMan* pHud = Start(true);
    for (int32_t i = 0; i < kHudComponent_Max; ++i)
        pHud->SetComponentShown(i, true, false);
    pHud->SetComponentShown(kHudComponent_EfmvBars, true, false);
    // The changes above were not immediate; the elements are looked at only after a graphical
    // update has carried them out.
    pHud->GraphicalUpdate(0);
    // The mask taken away is bits 0, 4, 7, 14 and 21, five components. Their bits in the shown
    // mask stay set, so they come back by themselves once the bars go.
    EXPECT_EQ(VisibleMask(*pHud), 0x00FFFFFFu & ~0x00204091u);
    EXPECT_EQ(pHud->GetShownMask(), 0x00FFFFFFu);
    pHud->SetComponentShown(kHudComponent_EfmvBars, false, false);
    pHud->GraphicalUpdate(33);
    EXPECT_EQ(VisibleMask(*pHud), 0x00FFFFFFu & ~(1u << kHudComponent_EfmvBars));
    // Disabled, nothing shows.
    pHud->SetEnabled(false);
    pHud->GraphicalUpdate(66);
    EXPECT_EQ(VisibleMask(*pHud), 0u);
}

TEST_F(HudManTest, HideAllThenRestoreAllBringsBackExactlyWhatWasShown)
{
    HudMan* pHud = Start(true);
    // The two components shown from the start are taken away first, so that the masks below hold
    // just 2, 5 and 7.
    pHud->SetComponentShown(kHudComponent_Commentary, false, false);
    pHud->SetComponentShown(kHudComponent_Subtitle, false, false);
    for (int32_t i : {2, 5, 7})
        pHud->SetComponentShown(i, true, false);
    g_Calls.events.clear();
    pHud->HideAllComponents();
    EXPECT_EQ(pHud->GetShownMask(), 0u);
    // Hiding moves the set bits from the shown mask to the suspended one, which is what restoring
    // works from.
    EXPECT_EQ(pHud->GetSuspendedMask(), (1u << 2) | (1u << 5) | (1u << 7));
    EXPECT_EQ(g_Calls.events, (std::vector<std::string>{"hide2", "hide5", "hide7"}));
    // A bit set in between stays.
    pHud->SetComponentShown(9, true, false);
    g_Calls.events.clear();
    pHud->RestoreAllComponents();
    // The suspended bits are added to the shown ones and do not replace them: 0x0A4 with bit 9
    // gives 0x2A4.
    EXPECT_EQ(pHud->GetShownMask(), (1u << 2) | (1u << 5) | (1u << 7) | (1u << 9));
    EXPECT_EQ(pHud->GetSuspendedMask(), 0u);
    // No "show9": restoring shows at once only what hiding had put away.
    EXPECT_EQ(g_Calls.events, (std::vector<std::string>{"show2", "show5", "show7"}));
}

TEST_F(HudManTest, AnImmediateChangeShowsOrHidesAtOnceAndABadIndexIsReported)
{
    HudMan* pHud = Start(true);
    pHud->SetComponentShown(4, true, true);
    pHud->SetComponentShown(4, false, true);
    EXPECT_EQ(g_Calls.events, (std::vector<std::string>{"show4", "hide4"}));
    AssertCatcher catcher;
    // The flags have bits 0 to 31, so 32 is the first index refused.
    pHud->SetComponentShown(32, true, false);
    EXPECT_TRUE(catcher.Saw("uIndex < sizeof(m_Flags) * 8"));
    pHud->SetTurnFlagA(true);
    // The two events from before, plus one from each of the 24 elements. The refused index has
    // added none.
    EXPECT_EQ(g_Calls.events.size(), 2u + 24u);
}

TEST_F(HudManTest, TheAimIndicatorScalesWithTheLandscapeCameraDistance)
{
    const struct
    {
        // The values lie on a line from 0 at -250 to 4.8 at 900. At 600 that is 850 / 1150 * 4.8 =
        // 3.5478.
        float z, s;
    } c_aCases[] = {{900.0f, 4.8f}, {-250.0f, 0.0f}, {600.0f, 3.5478f}};
    for (const auto& c : c_aCases)
        EXPECT_NEAR(HudMan::AimScale(c.z), c.s, 1e-4f) << c.z;

    // Real elements are needed here, since a recorder has no aim angle to read.
    CameraHud* pHud = Start<CameraHud>(false);
    pHud->m_fDistance = 900.0f;
    pHud->SetAimIndicator({10.0f, 20.0f, 0.0f}, {0.6f, 0.8f, 0.0f});
    // Both the reticle and the bar take the point moved along the aim.
    ASSERT_NE(pHud->GetPowerBar(), nullptr);
    // The angle comes from the direction (0.6, 0.8) alone, about 0.927 radians, whatever the point
    // and the camera's distance.
    EXPECT_NEAR(pHud->GetPowerBar()->GetAimAngle(), std::atan(0.8f / 0.6f), 1e-6f);
}

TEST_F(HudManTest, ReadsTheDataFileIntoItsElementsAndTellsOfAMissingFileOnce)
{
    WriteHudFile("HUD = { PowerBarOffset = 12.5; PowerBarSelfHarmDist = 30; ReticleLength = 50; }\n");
    {
        AssertCatcher catcher; // the keys the test file lacks are reported
        HudMan* pHud = Start(false);
        EXPECT_FLOAT_EQ(pHud->GetPowerBar()->GetOffset(), 12.5f);
        EXPECT_FLOAT_EQ(pHud->GetPowerBar()->GetSelfHarmDistance(), 30.0f);
        EXPECT_FLOAT_EQ(pHud->GetReticle()->GetLength(), 50.0f);
        // Left at its default where the file lacks the key.
        EXPECT_FLOAT_EQ(pHud->GetPowerBar()->GetSelfHarmSpread(), 0.08f);
        // Let go by hand because the next Start overwrites m_pHud. Setting it to null keeps
        // TearDown from releasing this one again should the test end before then.
        pHud->Shutdown();
        pHud->Release();
        m_pHud = nullptr;
    }
    std::filesystem::remove(m_Dir.Path() / "Scripts" / "HUD.txt");
    // The capture begins before the start, so that the message from the first read and any from
    // the reload land in the same text.
    testing::internal::CaptureStdout();
    HudMan* pHud = Start(false);
    pHud->RequestSettingsReload();
    // The reload is only requested above; this step gives the manager its chance to read the
    // missing file a second time.
    pHud->LogicalUpdate(33);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(pHud->GetPowerBar()->GetSelfHarmSpread(), 0.08f);
    EXPECT_FLOAT_EQ(pHud->GetReticle()->GetLength(), 69.0f);
    const size_t at = text.find("HUD data file");
    EXPECT_NE(at, std::string::npos) << text;
    // The search goes on just past the first message, so a second one would be found.
    EXPECT_EQ(text.find("HUD data file", at + 1), std::string::npos) << text;
}

TEST_F(HudManTest, ItsSnapshotBlockHoldsTheMasksAndTheEnabledFlag)
{
    HudMan* pHud = Start(true);
    // The steps leave a different value in each saved part: bit 3 ends up suspended with the two
    // starting bits (0x00100808), bit 6 is shown (0x40), and the HUD is disabled.
    pHud->SetComponentShown(3, true, false);
    pHud->HideAllComponents();
    pHud->SetComponentShown(6, true, false);
    pHud->SetEnabled(false);
    ASSERT_EQ(pHud->GetDataSize(), 10u);
    uint8_t aBlock[10] = {};
    EXPECT_EQ(pHud->SaveData(aBlock), 10u);
    const uint32_t uShown = pHud->GetShownMask(), uSuspended = pHud->GetSuspendedMask();
    // Both masks and the flag are changed after the save, or the load could pass without having
    // restored anything.
    pHud->RestoreAllComponents();
    pHud->SetEnabled(true);
    EXPECT_EQ(pHud->LoadData(aBlock), 10u);
    EXPECT_EQ(pHud->GetShownMask(), uShown);
    EXPECT_EQ(pHud->GetSuspendedMask(), uSuspended);
    EXPECT_FALSE(pHud->IsEnabled());
}

TEST_F(HudManTest, WhileTheComputerPlayerSimulatesEveryEntryReturnsAtOnce)
{
    HudMan* pHud = Start(false);
    m_TaskHooks.m_bSimulating = true;
    pHud->SetComponentShown(kHudComponent_Power, true, true);
    pHud->SetCurrentEquip(kEquip_Bazooka);
    pHud->SetAimIndicator({1.0f, 2.0f, 0.0f}, {-1.0f, 1.0f, 0.0f});
    pHud->HideAllComponents();
    // Still the start-up mask: neither showing the power bar nor hiding everything got through.
    EXPECT_EQ(pHud->GetShownMask(), 0x00100800u);
    EXPECT_FLOAT_EQ(pHud->GetPowerBar()->GetAimAngle(), 0.0f);
    EXPECT_FALSE(pHud->SelectEquipRow(0));
    m_TaskHooks.m_bSimulating = false;
    // The same call as before, now with the simulation off. It gives 135 degrees, so the 0 above
    // came from the simulation and not from the arguments.
    pHud->SetAimIndicator({1.0f, 2.0f, 0.0f}, {-1.0f, 1.0f, 0.0f});
    EXPECT_NEAR(pHud->GetPowerBar()->GetAimAngle(), 3.0f * 3.14159265f / 4.0f, 1e-5f);
}

// The turn logic's state changes, through the rows the game installs: the
// clock, the wind and the teams' health come up as a turn runs and stay
// through its damage rounds; the turn's end takes the clock and the wind
// away (the wind takes the next turn's value while out of sight), and they
// stay away through the hot seat until the next turn runs.
TEST_F(HudManTest, TheTurnBringsUpTheClockWindAndTeamsAndItsEndTakesTheClockAndWind)
{
    // Recorders will do, as only the shown mask is read. Install puts the game's functions behind
    // the turn hooks, and the call at the end takes them out again for the tests that follow.
    HudMan* pHud = Start(true);
    InGameLinks::Install(true);
    constexpr uint32_t kTeams = 1u << kHudComponent_TeamHealth;
    // Used to mask the result as well, so that the commentary and subtitle bits set from the start
    // do not disturb the comparison.
    constexpr uint32_t kStanding = (1u << kHudComponent_Timer) | (1u << kHudComponent_Wind) | kTeams;
    struct Change
    {
        const char* pszState;
        bool bHotSeat, bTurnRunning, bTurnEnds;
        uint32_t uShown; // of the three
    };
    // The rows build on each other and cannot be reordered: "damage after an action" sets nothing
    // itself and expects what "turn runs" left standing.
    const Change changes[] = {
        {"enter match", false, false, false, 0u},
        {"hot seat", true, false, true, 0u},
        {"grub select", false, false, false, 0u},
        {"turn runs", false, true, false, kStanding},
        {"damage after an action", false, false, false, kStanding},
        {"runs again", false, true, false, kStanding},
        {"turn ends", false, false, true, kTeams},
        {"next hot seat", true, false, true, kTeams},
        {"next turn runs", false, true, false, kStanding},
    };
    for (const Change& c : changes)
    {
        // The states are set first and the end of turn hides afterwards, so in a row that does
        // both, the hiding has the last word.
        GetTurnHudHooks().SetElementStates(c.bHotSeat, c.bTurnRunning);
        if (c.bTurnEnds)
            GetTurnHudHooks().HideTurnElements(false);
        EXPECT_EQ(pHud->GetShownMask() & kStanding, c.uShown) << c.pszState;
    }
    InGameLinks::Install(false);
}
