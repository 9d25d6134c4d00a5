// The chat service between two members of a session on the project's
// forms: typed lines go out as pages, the other member shows what is meant
// for it (general lines, its colour's team lines, whispers to it), ignores
// whom it ignores, drops forged pages, marks the writers in four slots,
// answers bad commands with the help lines, forgets everything when the
// session goes, and reads a burst of lines out one a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grubs/InGame/PCTextChat.h"
#include "grubs/InGame/TextChatPage.h"
#include "grubs/Online/NetSession.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace
{
struct Player
{
    uint64_t uCode;
    uint64_t uDevice;
    std::string name;
};

XPlatform::DataDictImpl* Dict()
{
    static XPlatform::Handle<XPlatform::DataDictImpl> s_Dict =
        PlatformForms::Load(QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt");
    return s_Dict.Get();
}

// The pages in flight between the members: each send reaches every other
// member's inbox, stamped with the sender's device.
struct Wire
{
    std::vector<Player> players;
    std::vector<std::pair<uint64_t, std::deque<std::pair<XPlatform::Docket, uint64_t>>>> inboxes;
    std::deque<std::pair<XPlatform::Docket, uint64_t>>& Inbox(uint64_t uDevice)
    {
        for (auto& box : inboxes)
            if (box.first == uDevice)
                return box.second;
        inboxes.push_back({uDevice, {}});
        return inboxes.back().second;
    }
};

class WireSession final : public NetSession
{
public:
    WireSession(Wire& rWire, uint64_t uDevice) : m_rWire(rWire), m_uDevice(uDevice) {}
    XPlatform::Docket CreatePage(const char* pszForm) const override
    {
        return XPlatform::Docket(Dict()->CreatePage(pszForm));
    }
    void Send(XPlatform::Docket& page) const override
    {
        std::vector<uint64_t> devices;
        for (const Player& p : m_rWire.players)
            if (p.uDevice != m_uDevice && std::find(devices.begin(), devices.end(), p.uDevice) == devices.end())
                devices.push_back(p.uDevice);
        for (uint64_t uDevice : devices)
            m_rWire.Inbox(uDevice).push_back({page, m_uDevice});
        page = XPlatform::Docket();
    }
    bool Receive(const char*, XPlatform::Docket& page, uint64_t* puSource) const override
    {
        auto& box = m_rWire.Inbox(m_uDevice);
        if (box.empty())
            return false;
        page = box.front().first;
        *puSource = box.front().second;
        box.pop_front();
        return true;
    }
    bool IsMaster() const override { return false; }
    uint64_t GetMasterDeviceCode() const override { return 1; }
    uint64_t GetDeviceCode() const override { return m_uDevice; }
    void SetLock(bool) const override {}
    void GetDeviceCodes(std::vector<uint64_t>&) const override {}
    std::vector<XPlatform::Rival> GetRivals() const override
    {
        std::vector<XPlatform::Rival> rivals;
        for (const Player& p : m_rWire.players)
        {
            XPlatform::Handle<XPlatform::RivalImpl> impl(new XPlatform::RivalImpl(
                nullptr, p.uCode, p.name.c_str(), p.uDevice, XPlatform::Handle<XPlatform::ObjectImpl>()));
            rivals.push_back(XPlatform::Rival(impl.Get()));
        }
        return rivals;
    }
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return XPlatform::kResult_Running; }
    void Fail(XPlatform::Result) const override {}
    float GetSendRate() const override { return 0.0f; }
    void SetRoam(bool) const override {}
    void SetMatchData(const XPlatform::Docket&) const override {}

private:
    Wire& m_rWire;
    uint64_t m_uDevice;
};

// One member's side: its player, team colour and the session while there is
// one.
class MemberWorld final : public PCTextChatWorld
{
public:
    MemberWorld(Wire& rWire, const Player& rPlayer, uint32_t uTeam)
        : m_Session(rWire, rPlayer.uDevice), m_Player(rPlayer), m_uTeam(uTeam)
    {
    }
    const NetSession* GetSession() override { return m_bInSession ? &m_Session : nullptr; }
    float GetToggle() override { return m_fToggle; }
    uint64_t GetLocalRival() override { return m_Player.uCode; }
    std::string GetLocalName() override { return m_Player.name; }
    uint32_t GetLocalTeam() override { return m_uTeam; }
    uint32_t GetGuiUser() override { return 0; }
    uint32_t GetLocalUserMask() override { return 1; }
    uint32_t GetTime() override { return m_uNow; }
    std::string Translate(const char* pszKey) override { return std::string("<") + pszKey + ">"; }
    void ReportSent() override { ++m_nSent; }

    WireSession m_Session;
    Player m_Player;
    uint32_t m_uTeam;
    bool m_bInSession = true;
    float m_fToggle = 0.0f;
    uint32_t m_uNow = 1000;
    int m_nSent = 0;
};

// Two members (and three more players on a third device): Ann on device 1,
// Rook on device 2; Ann's colour 1, Rook's colour 1 unless a case says.
class PCTextChatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(Dict(), nullptr);
        m_Wire.players = {{11, 1, "Ann"}, {12, 2, "Rook"}, {13, 3, "Kite"}, {14, 3, "Wren"}, {15, 3, "Moth"}};
        m_pAnn = std::make_unique<MemberWorld>(m_Wire, m_Wire.players[0], 1);
        m_pRook = std::make_unique<MemberWorld>(m_Wire, m_Wire.players[1], 1);
        m_pKite = std::make_unique<MemberWorld>(m_Wire, m_Wire.players[2], 2);
    }
    void TearDown() override { PCTextChat::SetWorld(nullptr); }

    // A typed line of one member, then one step of another.
    void Type(PCTextChat& rChat, MemberWorld& rWorld, const std::string& line)
    {
        PCTextChat::SetWorld(&rWorld);
        rChat.SendLine(0, line);
    }
    void Step(PCTextChat& rChat, MemberWorld& rWorld)
    {
        PCTextChat::SetWorld(&rWorld);
        rChat.Step();
    }
    static std::vector<std::string> Lines(PCTextChat& rChat)
    {
        std::vector<std::string> lines;
        for (const FePCTextChatDialog::Message& m : rChat.GetDialog().GetHistory())
            lines.push_back(std::to_string(m.ChatType) + " " + static_cast<const char*>(m.sender) +
                            static_cast<const char*>(m.text));
        return lines;
    }

    Wire m_Wire;
    std::unique_ptr<MemberWorld> m_pAnn, m_pRook, m_pKite;
};
} // namespace

// A page a member of the session sends to Ann (device 1).
void Deliver(Wire& rWire, uint64_t uFromDevice, uint64_t uSender, uint32_t uType, uint32_t uTeam, const char* pszName,
             const char* pszText, uint64_t uTarget = 0)
{
    XPlatform::Docket page(Dict()->CreatePage(TextChatPage::kForm));
    TextChatPage::Message m;
    m.uSender = uSender;
    m.uTarget = uTarget;
    m.uType = uType;
    m.uTeam = uTeam;
    m.sender = pszName;
    m.text = pszText;
    TextChatPage::Write(page, m);
    rWire.Inbox(1).push_back({page, uFromDevice});
}

TEST_F(PCTextChatTest, TypedLinesGoOutAsPagesAndEachMemberShowsWhatIsMeantForIt)
{
    {
        PCTextChat chat;
        for (const char* pszLine : {"/t hello", "/w Rook hi there", "/w Kite psst", "/t ", "/w Rook", "/t",
                                    "/x something", "/i Rook", "/i Rook", "plain words"})
            Type(chat, *m_pAnn, pszLine);
        EXPECT_EQ(m_pAnn->m_nSent, 4);
        const std::vector<std::string> help = {"3 Ann<Gui.Chat.Info1>", "3 Ann<Gui.Chat.Info3>", "3 Ann<Gui.Chat.Info2>"};
        std::vector<std::string> expected;
        for (int i = 0; i < 2; ++i)
        {
            expected.push_back("3 Ann<Gui.Chat.BadChatCommand>");
            expected.insert(expected.end(), help.begin(), help.end());
        }
        expected.push_back("3 AnnRook <Gui.Chat.Ignore>");
        expected.push_back("3 AnnRook <Gui.Chat.RemoveIgnore>");
        EXPECT_EQ(Lines(chat), expected);
        EXPECT_FALSE(chat.IsIgnored(12));
    }
    {
        // Rook, Ann's colour: the team line, the whisper to it and the
        // general line; not the whisper to Kite.
        PCTextChat chat;
        for (int i = 0; i < 5; ++i)
            Step(chat, *m_pRook);
        EXPECT_EQ(Lines(chat), (std::vector<std::string>{"1 Ann: hello", "2 Ann <Gui.Chat.Whispers> hi there",
                                                         "0 Ann: plain words"}));
        EXPECT_TRUE(chat.IsActive());
        EXPECT_TRUE(chat.IsRecentSpeaker(11));
        m_pRook->m_uNow += PCTextChat::kSpeakerMs;
        EXPECT_FALSE(chat.IsRecentSpeaker(11));
    }
    {
        // Kite, another colour: the whisper and the general line only.
        PCTextChat chat;
        for (int i = 0; i < 5; ++i)
            Step(chat, *m_pKite);
        EXPECT_EQ(Lines(chat), (std::vector<std::string>{"2 Ann <Gui.Chat.Whispers> psst", "0 Ann: plain words"}));
    }
}

TEST_F(PCTextChatTest, ForgedAndIgnoredPagesAreDroppedFourPresentWritersHoldTheMarksAndLeavingForgetsAll)
{
    PCTextChat chat;
    m_Wire.players.push_back({16, 3, "Lark"});
    // Rook's name from Kite's device is forged; a text past 256 bytes is
    // dropped; Kite's line from its own device shows.
    Deliver(m_Wire, 3, 12, 0, 1, "Rook", "I am Rook");
    Deliver(m_Wire, 2, 12, 0, 1, "Rook", std::string(257, 'x').c_str());
    Deliver(m_Wire, 3, 13, 0, 2, "Kite", "hi");
    for (int i = 0; i < 3; ++i)
        Step(chat, *m_pAnn);
    EXPECT_EQ(Lines(chat), (std::vector<std::string>{"0 Kite: hi"}));

    // Ignored: nothing of Kite's shows until it is taken back.
    Type(chat, *m_pAnn, "/i Kite");
    EXPECT_TRUE(chat.IsIgnored(13));
    Deliver(m_Wire, 3, 13, 0, 2, "Kite", "again");
    Step(chat, *m_pAnn);
    EXPECT_EQ(Lines(chat).back(), "3 AnnKite <Gui.Chat.Ignore>");
    Type(chat, *m_pAnn, "/i Kite");

    // Kite, Rook, Wren and Moth hold the four marks; Lark, fifth, gets none
    // while they are all present, and takes the slot of one who left.
    Deliver(m_Wire, 2, 12, 0, 1, "Rook", "a");
    Deliver(m_Wire, 3, 14, 0, 2, "Wren", "b");
    Deliver(m_Wire, 3, 15, 0, 2, "Moth", "c");
    Deliver(m_Wire, 3, 16, 0, 2, "Lark", "d");
    for (int i = 0; i < 4; ++i)
        Step(chat, *m_pAnn);
    for (uint64_t u : {13u, 12u, 14u, 15u})
        EXPECT_TRUE(chat.IsRecentSpeaker(u)) << u;
    EXPECT_FALSE(chat.IsRecentSpeaker(16));
    EXPECT_EQ(Lines(chat).back(), "0 Lark: d") << "the line shows all the same";
    m_Wire.players.erase(m_Wire.players.begin() + 3); // Wren leaves
    Deliver(m_Wire, 3, 16, 0, 2, "Lark", "e");
    Step(chat, *m_pAnn);
    EXPECT_TRUE(chat.IsRecentSpeaker(16));

    // The session ends: history, ignores and marks are forgotten.
    Type(chat, *m_pAnn, "/i Rook");
    m_pAnn->m_bInSession = false;
    Step(chat, *m_pAnn);
    EXPECT_FALSE(chat.IsActive());
    EXPECT_TRUE(Lines(chat).empty());
    EXPECT_FALSE(chat.IsIgnored(12));
    EXPECT_FALSE(chat.IsRecentSpeaker(16));
}

// Fifty lines arriving at once: one shows each step, in the order sent,
// none lost, so the burst takes fifty steps (1.65 s of game) to read out.
TEST_F(PCTextChatTest, FiftyLinesArrivingAtOnceShowOneAStepInOrderWithNoneLost)
{
    PCTextChat chat;
    for (int i = 0; i < 50; ++i)
        Deliver(m_Wire, 2, 12, 0, 1, "Rook", ("line " + std::to_string(i)).c_str());
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i)
    {
        Step(chat, *m_pAnn);
        expected.push_back("0 Rook: line " + std::to_string(i));
        ASSERT_EQ(Lines(chat), expected) << "after step " << i + 1;
    }
    Step(chat, *m_pAnn);
    EXPECT_EQ(Lines(chat).size(), 50u);
    EXPECT_TRUE(m_Wire.Inbox(1).empty());
}
