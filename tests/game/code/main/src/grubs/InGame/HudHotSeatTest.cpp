// The hot-seat card over a GUI of the test's own layout: the countdown's
// number and the number box's pose, the grub's mood, the card built on the
// first shown frame with the team's name in its colour and the player's
// name or the computer's badge, nothing built while the menu (or another
// dialog) is up, and hiding killing the screen and stopping the sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "game/code/main/src/grubs/Gui/GuiTestSupport.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/InGame/HudHotSeat.h"
#include "grubs/InGame/HudMan.h"

namespace
{
// Shared by the number box's mesh and the card's source, so that clip, pose and sound calls land
// in one list in the order they happen. The tests clear it just before the step they check.
std::vector<std::string> g_Log;

// The number box's clips: the alliances' in their order, 3 s long; the
// poses it is given are logged.
struct BoxMesh : Gui::MeshGraphics
{
    void SetOn(bool) override {}
    // The answer is the clip's place in kAllianceClips, so a clip index equals the alliance's
    // number. A name outside the four gives -1.
    int32_t FindAnim(const char* pszName) override
    {
        for (int32_t i = 0; i < 4; ++i)
            if (std::string(pszName) == HudHotSeat::kAllianceClips[i])
                return i;
        return -1;
    }
    bool PlayAnim(const char* pszClip, uint8_t, float, int32_t* pnHandle) override
    {
        g_Log.push_back(std::string("play ") + pszClip);
        *pnHandle = 1;
        return true;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t nClip, float fTime, float) override
    {
        // std::to_string writes six decimals, so the cut to four characters turns "2.000000" into
        // "2.00". That leaves two decimals only while the time has one digit before the point.
        g_Log.push_back("pose " + std::to_string(nClip) + " " + std::to_string(fTime).substr(0, 4));
    }
    bool IsFinished(int32_t) override { return false; }
    float GetAnimLength(int32_t) override { return 3.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t, const XMatrix43f&) override {}
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char*, const char*, const float*, uint32_t) override
    {
        return Gui::kShaderValue_NoShader;
    }
};

class FakeHotSeat : public HotSeatSource
{
public:
    // Team 1 is at turn and GetAlliance hands the team's number back as its alliance. The title
    // "Team1" and clip index 1 both follow from this value.
    int32_t GetCurrentTeam() override { return 1; }
    int32_t GetCurrentGrub() override { return 4; }
    std::string GetTeamName(uint32_t uTeam) override { return "Team" + std::to_string(uTeam); }
    uint32_t GetTeamColour(uint32_t) override { return 0xFF4064FFu; }
    bool IsTeamCpu(uint32_t) override { return m_bCpu; }
    std::string GetPlayerName(uint32_t) override { return "Player"; }
    int32_t GetAlliance(uint32_t uTeam) override { return int32_t(uTeam); }
    int32_t GetPreviousTeam() override { return 0; }
    int32_t GetGrubHealth(int32_t) override { return 100; }
    uint32_t GetTimeLeftMs() override { return m_uLeft; }
    // The clock stands still; the countdown moves only when a test changes m_uLeft.
    uint32_t GetTime() override { return 0; }
    bool IsBlocked() override { return m_bBlocked; }
    void StartCountdownSound() override { g_Log.push_back("sound on"); }
    void StopCountdownSound() override { g_Log.push_back("sound off"); }

    bool m_bCpu = false;
    bool m_bBlocked = false;
    uint32_t m_uLeft = 5000;
};

Gui::LayoutItem Text(const char* pszName)
{
    Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", pszName, 0x1, {100.0f, 20.0f});
    Gui::TextItemRecord().Write(text.extra);
    return text;
}

// The mesh's name travels in the item's extra bytes, as a written record, and not in the layout
// item itself.
Gui::LayoutItem Mesh(const char* pszName, const char* pszMesh)
{
    Gui::LayoutItem mesh = Gui::MakeLayoutItem("MeshItemImpl", pszName, 0x1, {40.0f, 40.0f});
    Gui::MeshItemRecord record;
    record.meshName = pszMesh;
    record.Write(mesh.extra);
    return mesh;
}

// Positions and rotations run parallel to the children, one entry each, so they are filled from
// the moved-in list's size. Everything sits at the origin, since these tests check text,
// visibility and clips but no places.
Gui::LayoutItem Place(Gui::LayoutItem list, std::vector<Gui::LayoutItem> children)
{
    list.children = std::move(children);
    for (size_t i = 0; i < list.children.size(); ++i)
    {
        list.positions.push_back({0.0f, 0.0f});
        list.rotations.push_back(0.0f);
    }
    return list;
}

class HudHotSeatTest : public HudFixture
{
protected:
    // The GUI has to be up and the mesh factory in place before the layout is loaded and the first
    // frame makes meshes. The source is set last, once everything the card draws on is there.
    void SetUp() override
    {
        HudFixture::SetUp();
        g_Log.clear();
        Gui::Init(Gui::Config());
        // The name is ignored: the badge, the number box and the banner all get a BoxMesh, so any
        // of them may write to the log.
        Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new BoxMesh; });
        // The badge and the name are nested in the quadrant, which is why the tests reach them by
        // a dotted path such as "ActiveQuadrant1.Name".
        const Gui::LayoutItem quadrant =
            Place(Gui::MakeLayoutItem("GridItemImpl", "ActiveQuadrant1", 0x1, {100.0f, 20.0f}),
                  {Mesh("Badge", "FEPlayerSlotHuman"), Text("Name")});
        const Gui::LayoutItem screen =
            Place(Gui::MakeLayoutItem("GridItemImpl", HudHotSeat::kScreen, 0x3, {400.0f, 300.0f}),
                  {Text("TitleTeamName"), quadrant, Mesh("BoxNumbers", "HotSeatNumberBox"),
                   Mesh("BoxBanner", "HotSeatBanner"), Text("Timer"), Text("SuddenDeath"), Text("TopTip")});
        ASSERT_TRUE(GuiTest::LoadLayout({{HudHotSeat::kScreen, screen}}));
        HotSeatSource::Set(&m_Source);
    }
    void TearDown() override
    {
        // The card is a member and outlives this method, so its screen is let go here, while the
        // source and the GUI are still there.
        m_Card.Unload();
        HotSeatSource::Set(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::Done();
        HudFixture::TearDown();
    }
    // A frame: the card's update, then the GUI's layout (which makes the
    // meshes' instances).
    void Frame()
    {
        m_Card.Update(0.033f);
        Gui::Update();
    }
    // The tests use the result without a null check, so the path must name a text item of the
    // layout built in SetUp.
    Gui::TextItemImpl* TextOf(const char* pszPath) const
    {
        return Gui::Cast<Gui::TextItemImpl>(m_Card.GetScreen().FindItem(pszPath).Get());
    }
    // A path that finds nothing counts as not shown, so a false does not tell a hidden item from a
    // missing one.
    bool Shown(const char* pszPath) const
    {
        const Gui::BaseItemImpl* p = m_Card.GetScreen().FindItem(pszPath).Get();
        return p && p->AreAnyFlags(Gui::kBaseFlag_Visible);
    }

    FakeHotSeat m_Source;
    HudHotSeat m_Card;
};
} // namespace

TEST(HudHotSeatValues, TheCountdownTheBoxsPoseAndTheMood)
{
    // The checked values are the whole seconds left plus one: 2500 ms gives 2 + 1 = 3, 999 ms
    // gives 1, and exactly 1000 ms already gives 2.
    EXPECT_EQ(HudHotSeat::TimerValue(2500), 3);
    EXPECT_EQ(HudHotSeat::TimerValue(0), 1);
    EXPECT_EQ(HudHotSeat::TimerValue(999), 1);
    EXPECT_EQ(HudHotSeat::TimerValue(1000), 2);
    // The box plays through its 3 s clip over the last 3 s.
    EXPECT_FLOAT_EQ(HudHotSeat::BoxPoseTime(3.0f, 5.0f), 0.0f);
    // The pose time is the clip's length less the time left, held at 0 while more than the clip's
    // length remains: 3 - 5 gives 0, 3 - 1 gives 2.
    EXPECT_FLOAT_EQ(HudHotSeat::BoxPoseTime(3.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(HudHotSeat::BoxPoseTime(3.0f, 1.0f), 2.0f);
    const struct
    {
        int32_t nHealth, nAlliance, nPrevious, nMood;
    } cases[] = {{25, 0, 1, 3}, {26, 0, 1, 2}, {100, 0, 0, 1}, {100, 0, -1, 1}, {10, 0, 0, 3}};
    // Low health decides first: 25 gives mood 3, and so does 10 although the alliance is the same
    // as the previous one. Above that, a different previous alliance gives 2 (the row with 26),
    // while the same one, or -1 for none, gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(HudHotSeat::Mood(c.nHealth, c.nAlliance, c.nPrevious), c.nMood)
            << c.nHealth << " " << c.nAlliance << " " << c.nPrevious;
}

TEST_F(HudHotSeatTest, TheCardIsBuiltWhenShownAndKilledWithItsSoundWhenHidden)
{
    Frame();
    EXPECT_FALSE(m_Card.GetScreen().Get()) << "nothing is built before the card is shown";
    // Set while no screen exists, so the card has to keep the flag and apply it when it builds;
    // the "SuddenDeath" check below rests on that.
    m_Card.SetSuddenDeath(true);
    m_Card.Show(false);
    Frame();
    ASSERT_TRUE(m_Card.GetScreen().Get());
    EXPECT_EQ(std::string(TextOf("TitleTeamName")->GetText().Get()), "Team1");
    const Gui::Colour colour = TextOf("TitleTeamName")->GetColour();
    // These are the bytes of the source's 0xFF4064FF, from the top one down.
    EXPECT_TRUE((colour == Gui::Colour{0xFF, 0x40, 0x64, 0xFF}));
    EXPECT_EQ(std::string(TextOf("ActiveQuadrant1.Name")->GetText().Get()), "Player");
    EXPECT_FALSE(Shown("ActiveQuadrant1.Badge"));
    EXPECT_TRUE(Shown("SuddenDeath"));
    EXPECT_FALSE(Shown("TopTip"));
    // 5000 ms left reads as 5 + 1.
    EXPECT_EQ(std::string(TextOf("Timer")->GetText().Get()), "6");

    // Once the box has its instance, the alliance's clip (team 1: "goBlue")
    // is posed through the last 3 s.
    m_Source.m_uLeft = 1000;
    g_Log.clear();
    Frame();
    EXPECT_EQ(m_Card.GetClipIndex(), 1);
    EXPECT_EQ(std::string(TextOf("Timer")->GetText().Get()), "2");
    ASSERT_FALSE(g_Log.empty());
    // Only the last entry is compared, as starting the clip may be logged before it. With 1000 ms
    // of the 3 s clip left, the pose is at 2 s.
    EXPECT_EQ(g_Log.back(), "pose 1 2.00");

    g_Log.clear();
    m_Card.Hide(false);
    Frame();
    EXPECT_FALSE(m_Card.GetScreen().Get());
    // The whole log is compared, so a clip played or posed in the frame after hiding would fail
    // here too.
    EXPECT_EQ(g_Log, std::vector<std::string>{"sound off"});

    // Shown again, it is built afresh.
    m_Card.Show(false);
    Frame();
    EXPECT_TRUE(m_Card.GetScreen().Get());
}

TEST_F(HudHotSeatTest, TheComputersBadgeAndNothingBuiltWhileTheMenuIsUp)
{
    m_Source.m_bCpu = true;
    m_Source.m_bBlocked = true;
    m_Card.Show(false);
    Frame();
    EXPECT_FALSE(m_Card.GetScreen().Get()) << "built while the menu is up";
    // The countdown sound has to wait as well, not just the screen.
    EXPECT_TRUE(g_Log.empty());

    m_Source.m_bBlocked = false;
    Frame();
    ASSERT_TRUE(m_Card.GetScreen().Get());
    EXPECT_TRUE(Shown("ActiveQuadrant1.Badge"));
    EXPECT_FALSE(Shown("ActiveQuadrant1.Name"));
    EXPECT_FALSE(Shown("SuddenDeath"));
    // The sound comes before any clip or pose in the log.
    EXPECT_EQ(g_Log.front(), "sound on");

    // Up again: the card stays, but is not refreshed.
    m_Source.m_bBlocked = true;
    // A refresh would now write "1" into the timer, so the "6" found below shows that none took
    // place.
    m_Source.m_uLeft = 0;
    Frame();
    EXPECT_TRUE(m_Card.GetScreen().Get());
    EXPECT_EQ(std::string(TextOf("Timer")->GetText().Get()), "6");
}
