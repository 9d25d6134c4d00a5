// The logical GUI input's chain of GUI nodes, with the GUI running: the
// seven nodes under the main item, their flags and masks following the
// channels, a player's input event handed to the innermost node climbing
// outwards through the channels until a link takes it, and the GUI's focus
// and input reaching the chain in its update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Gui/GuiTestSupport.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
constexpr int32_t kNodeKey = 30;

struct NodeLink
{
    std::string Name;
    bool bHandles = false;
    std::vector<std::string>* pLog = nullptr;
};

bool RecordKey(void* pUserData, const PropertyInputEvent& rEvent)
{
    const NodeLink* p = static_cast<const NodeLink*>(pUserData);
    if (rEvent.m_nType == kInputEvent_LevelPositive && rEvent.m_nChannel == kNodeKey)
        p->pLog->push_back(p->Name);
    return p->bHandles && rEvent.m_nType == kInputEvent_LevelPositive;
}

struct LogicalGuiNodesTest : ::testing::Test
{
    void SetUp() override
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Gui::Init(Gui::Config());
        ASSERT_TRUE(GuiTest::LoadLayout({{"BlankScreen", GuiTest::Item("GridItemImpl", "BlankScreen", 0x3, {1024, 576})}}));
        LogicalGuiInput::Reset();
        LogicalGuiInput::BuildNodes();
    }
    void TearDown() override
    {
        LogicalGuiInput::Reset();
        Gui::Done();
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    // A link of its own owner attached to the channel.
    void Attach(NodeLink& rLink, uint32_t uChannel)
    {
        rLink.pLog = &m_Log;
        const uint32_t uOwner = LogicalGuiInput::NewOwnerId();
        ASSERT_TRUE(LogicalGuiInput::DefineLink("Probe", uOwner, &RecordKey, &rLink));
        ASSERT_TRUE(LogicalGuiInput::AttachLink("Probe", uChannel, uOwner));
    }
    // User 0's press of the key as the GUI hands it to its focus item, here
    // the payload node: the item's handler first, then its parents'.
    void Press(uint32_t uUser = 0)
    {
        m_Log.clear();
        Gui::BaseItemImpl* pPayload = LogicalGuiInput::GetNodeItem(6);
        Gui::InputEventImpl event(Gui::kGuiEvent_InputPress, pPayload, uUser, kNodeKey, 1, 1.0f);
        pPayload->HandleEvent(&event);
    }
    std::string Joined() const
    {
        std::string out;
        for (const std::string& s : m_Log)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }
    int32_t m_nLive = 0;
    std::vector<std::string> m_Log;
};
} // namespace

TEST_F(LogicalGuiNodesTest, SevenNodesChainFromTheMainItemWithTheirChannelsFlagsAndMasks)
{
    const char* const apszNames[] = {"kNode_Game", "kNode_CameraMan", "kNode_Turn", "kNode_GrubMan",
                                     "kNode_Grub", "kNode_Gadget",    "kNode_Payload"};
    Gui::BaseItemImpl* pParent = Gui::GetMainItem().Get();
    for (uint32_t n = 0; n < LogicalGuiInput::kNode_Count; ++n)
    {
        Gui::BaseItemImpl* pNode = LogicalGuiInput::GetNodeItem(n);
        ASSERT_NE(pNode, nullptr) << n;
        EXPECT_EQ(pNode->GetName(), Gui::Hash(apszNames[n])) << n;
        EXPECT_EQ(pNode->GetParentImpl(), pParent) << n;
        EXPECT_TRUE(pNode->AreAllFlags(Gui::kBaseFlag_Focusable | Gui::kBaseFlag_FocusLast)) << n;
        EXPECT_EQ(pNode->AreAnyFlags(Gui::kBaseFlag_Active), n < 5) << n;
        pParent = pNode;
    }
    // Channels: the node that offers each, and enabled at build up to the grub.
    const uint32_t auNodeOf[LogicalGuiInput::kChannel_Count] = {0, 2, 1, 3, 4, 5, 5, 5, 5, 5, 6};
    for (uint32_t c = 0; c < LogicalGuiInput::kChannel_Count; ++c)
    {
        EXPECT_EQ(LogicalGuiInput::GetChannelItem(c), LogicalGuiInput::GetNodeItem(auNodeOf[c])) << c;
        EXPECT_EQ(LogicalGuiInput::IsEnabled(c), c < 5) << c;
    }

    // The enabled flag and the user mask are mirrored on the item, whichever
    // way they change: attach, disable, enable, snapshot read.
    NodeLink payload{"payload"};
    Attach(payload, 10);
    Gui::BaseItemImpl* pPayload = LogicalGuiInput::GetNodeItem(6);
    EXPECT_TRUE(pPayload->AreAnyFlags(Gui::kBaseFlag_Active));
    LogicalGuiInput::Disable(10);
    EXPECT_FALSE(pPayload->AreAnyFlags(Gui::kBaseFlag_Active));
    LogicalGuiInput::Enable(10);
    EXPECT_TRUE(pPayload->AreAnyFlags(Gui::kBaseFlag_Active));
    // A snapshot read puts the flag back with the channel's state.
    {
        XMemoryStream* pOut = XMemoryStream::CreateInstance();
        pOut->AddRef();
        StreamWriter Writer;
        ASSERT_EQ(Writer.Attach(false, pOut), S_OK);
        ASSERT_EQ(LogicalGuiInput::Write(Writer), S_OK);
        Writer.Close();
        LogicalGuiInput::Disable(10);
        LogicalGuiInput::Enable(1);
        LogicalGuiInput::Disable(2);
        StreamReader Reader;
        pOut->Seek(0, 0, nullptr);
        ASSERT_EQ(Reader.Attach(pOut), S_OK);
        EXPECT_EQ(LogicalGuiInput::Read(Reader), S_OK);
        Reader.Close();
        pOut->Release();
        EXPECT_TRUE(pPayload->AreAnyFlags(Gui::kBaseFlag_Active));
        EXPECT_TRUE(LogicalGuiInput::GetNodeItem(1)->AreAnyFlags(Gui::kBaseFlag_Active));
    }
    LogicalGuiInput::SetUserMask(3, 0x4);
    EXPECT_EQ(LogicalGuiInput::GetNodeItem(3)->GetUserMask(), 0x4);

    // A child item of a channel's node, and taken off again.
    auto* pPanel = new GuiTest::ProbeItemImpl();
    pPanel->AddRef();
    LogicalGuiInput::AddChild(3, pPanel);
    EXPECT_EQ(pPanel->GetParentImpl(), LogicalGuiInput::GetNodeItem(3));
    LogicalGuiInput::RemoveChild(3, pPanel);
    EXPECT_EQ(pPanel->GetParentImpl(), nullptr);
    pPanel->Release();

    // A second build starts from empty channels; a reset lets the nodes go
    // (the fixture's end counts the live objects).
    LogicalGuiInput::BuildNodes();
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(10), 0u);
    EXPECT_FALSE(LogicalGuiInput::IsEnabled(10));
    EXPECT_EQ(Gui::GetMainItem().Get()->GetCount(), 1);
    EXPECT_EQ(Gui::GetMainItem().Get()->GetChild(0), LogicalGuiInput::GetNodeItem(0));
    LogicalGuiInput::Reset();
    EXPECT_EQ(LogicalGuiInput::GetNodeItem(0), nullptr);
    EXPECT_EQ(Gui::GetMainItem().Get()->GetCount(), 0);
}

TEST_F(LogicalGuiNodesTest, AKeyClimbsFromThePayloadThroughTheGadgetGrubTurnAndGameUntilALinkTakesIt)
{
    NodeLink game{"game"}, turn{"turn"}, turn2{"turn2"}, grub{"grub"}, gadget{"gadget"}, aim{"aim"}, payload{"payload"};
    Attach(game, 0);
    Attach(turn, 1);
    Attach(turn2, 1);
    Attach(grub, 4);
    Attach(gadget, 5);
    Attach(aim, 6);
    Attach(payload, 10);

    // Nobody takes it: innermost first, the helpers before the gadget, the
    // last attached of a channel first.
    Press();
    EXPECT_EQ(Joined(), "payload aim gadget grub turn2 turn game");

    // The gadget takes it: the turn's and the game's links never see it.
    gadget.bHandles = true;
    Press();
    EXPECT_EQ(Joined(), "payload aim gadget");

    // A user outside the gadget channel's mask: its links are passed over,
    // the event goes on to the parent nodes.
    LogicalGuiInput::SetUserMask(5, 0x2);
    Press();
    EXPECT_EQ(Joined(), "payload aim grub turn2 turn game");
    LogicalGuiInput::SetUserMask(5, 0xFF);

    // A disabled channel takes nothing; its node passes the event on. One
    // disabled helper channel leaves the gadget node's other channels open.
    gadget.bHandles = false;
    LogicalGuiInput::Disable(1);
    LogicalGuiInput::Disable(6);
    EXPECT_TRUE(LogicalGuiInput::GetNodeItem(5)->AreAnyFlags(Gui::kBaseFlag_Active));
    Press();
    EXPECT_EQ(Joined(), "payload gadget grub game");
    // The turn's item stays active while inner nodes take input (the focus
    // reaches them through it); with them all shut it goes too.
    EXPECT_TRUE(LogicalGuiInput::GetNodeItem(2)->AreAnyFlags(Gui::kBaseFlag_Active));
    for (uint32_t c : {3u, 4u, 5u, 7u, 8u, 9u, 10u})
        LogicalGuiInput::Disable(c);
    EXPECT_FALSE(LogicalGuiInput::GetNodeItem(2)->AreAnyFlags(Gui::kBaseFlag_Active));
    EXPECT_TRUE(LogicalGuiInput::GetNodeItem(1)->AreAnyFlags(Gui::kBaseFlag_Active));
}

// Through the GUI's own update: the turn's player (the only user in the grub
// manager's mask) has its focus on the innermost node that takes input,
// another player stops outside the grub manager, a key climbs from the
// focus, and an open weapon panel under the grub manager's node takes the
// focus and passes what it does not consume to the turn, never to the grub
// or the gadget.
TEST_F(LogicalGuiNodesTest, TheTurnPlayersFocusRestsOnTheInnermostNodeTakingInputAndKeysClimbFromIt)
{
    Gui::EnableUser(0, true);
    Gui::EnableUser(1, true);
    LogicalGuiInput::SetUserMask(LogicalGuiInput::kChannel_GameControls, 0x1);
    NodeLink game{"game"}, turn{"turn"}, grub{"grub"}, gadget{"gadget"}, payload{"payload"};
    Attach(game, 0);
    Attach(turn, 1);
    Attach(grub, 4);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), LogicalGuiInput::GetNodeItem(4));
    EXPECT_EQ(Gui::GetUserFocusImpl(1), LogicalGuiInput::GetNodeItem(2));

    Attach(gadget, 5);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), LogicalGuiInput::GetNodeItem(5));
    Attach(payload, 10);
    LogicalGuiInput::Disable(5);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), LogicalGuiInput::GetNodeItem(6)) << "a shut gadget keeps the payload reachable";

    const auto Key = [&](uint32_t uUser) {
        m_Log.clear();
        Gui::SetInput(uUser, kNodeKey, 1.0f);
        Gui::Update();
        Gui::Update(); // released
        return Joined();
    };
    EXPECT_EQ(Key(0), "payload grub turn game");
    EXPECT_EQ(Key(1), "turn game");

    // The weapon panel, shown to the turn's player under the grub
    // manager's node.
    auto* pPanel = new GuiTest::ProbeItemImpl();
    pPanel->AddRef();
    pPanel->SetUserMask(0x1);
    pPanel->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
    LogicalGuiInput::AddChild(LogicalGuiInput::kChannel_GameControls, pPanel);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pPanel);
    EXPECT_EQ(Key(0), "turn game");
    LogicalGuiInput::RemoveChild(LogicalGuiInput::kChannel_GameControls, pPanel);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), LogicalGuiInput::GetNodeItem(6));
    pPanel->Release();
    Gui::EnableUser(1, false);
    Gui::EnableUser(0, false);
}
