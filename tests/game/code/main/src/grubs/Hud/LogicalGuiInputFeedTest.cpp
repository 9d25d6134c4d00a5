// Match input from the user manager into the logical GUI input: a key of the
// turn's player reaches a link as the GUI's press, end and click events,
// after the step's poll, with the player's GUI user; nobody else's input
// and nothing without a fed player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Input/UserManFixture.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Hud/LogicalGuiInputFeed.h"
#include "grubs/framework/TaskManHooks.h"
#include "support/AssertCatcher.h"

namespace
{
struct Seen
{
    int32_t nType;
    int32_t nChannel;
    float fValue;
};

struct Recorder
{
    std::vector<Seen> Events;
};

bool Record(void* pUserData, const PropertyInputEvent& rEvent)
{
    static_cast<Recorder*>(pUserData)->Events.push_back({rEvent.m_nType, rEvent.m_nChannel, rEvent.m_fValue});
    return false;
}

class LogicalGuiInputFeedTest : public UserManFixture
{
protected:
    void SetUp() override
    {
        UserManFixture::SetUp();
        LogicalGuiInput::Reset();
        TaskManHooks::SetUsersUpdate(&UserMan::Update);
        TaskManHooks::SetLogicalGuiInputUpdate(&LogicalGuiInput::Update);
        SetInputChannelFinder(&InputSystem::FindChannel);
        const uint32_t Owner = LogicalGuiInput::NewOwnerId();
        ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", Owner, &Record, &m_Gadget));
        ASSERT_TRUE(LogicalGuiInput::AttachLink("BaseGadget", 5, Owner));
    }
    void TearDown() override
    {
        LogicalGuiInput::SetFeedPeep(UserMan::kInvalidPeep);
        TaskManHooks::SetUsersUpdate(nullptr);
        TaskManHooks::SetLogicalGuiInputUpdate(nullptr);
        SetInputChannelFinder(nullptr);
        LogicalGuiInput::Reset();
        UserManFixture::TearDown();
    }
    // One logical step's input part as the task manager runs it.
    void Step()
    {
        m_Hooks.UsersUpdate();
        m_Hooks.LogicalGuiInputUpdate(m_uClock += 33);
    }
    // The events of one channel (the poll included) since the last call.
    std::vector<int32_t> Take(const char* pszChannel)
    {
        std::vector<int32_t> Kinds;
        for (const Seen& s : m_Gadget.Events)
            if (s.nType == kInputEvent_StepBegun || s.nChannel == Channel(pszChannel))
                Kinds.push_back(s.nType);
        m_Gadget.Events.clear();
        return Kinds;
    }

    TaskManHooks m_Hooks;
    uint32_t m_uClock = 0;
    Recorder m_Gadget;
};
} // namespace

TEST_F(LogicalGuiInputFeedTest, AKeyOfTheFedPlayerReachesTheLinkAfterThePoll)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    LogicalGuiInput::SetFeedPeep(0);
    EXPECT_EQ(LogicalGuiInput::GetFeedPeep(), 0u);

    Press(Keyboard(), "Space");
    Step();
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun, kInputEvent_LevelPositive}));
    Step(); // held: nothing new
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun}));
    Press(Keyboard(), "Space", 0.0f);
    Step();
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun, kInputEvent_LevelReleased,
                                                  kInputEvent_ClickPositive}));
}

// The program ends the user manager before it stops the feed: the feed's
// player has dropped it already, and stopping the feed reports nothing.
TEST_F(LogicalGuiInputFeedTest, StoppingTheFeedAfterTheUserManagersEndReportsNothing)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    LogicalGuiInput::SetFeedPeep(0);
    UserMan::Term();
    UserMan::Init();
    AssertCatcher asserts;
    LogicalGuiInput::SetFeedPeep(UserMan::kInvalidPeep);
    EXPECT_EQ(asserts.Reports(), std::vector<std::string>());
    EXPECT_EQ(LogicalGuiInput::GetFeedPeep(), UserMan::kInvalidPeep);
}

TEST_F(LogicalGuiInputFeedTest, AHolderSeesThePressEdgeInTheStepOfThePress)
{
    // The poll clears the edges of the step before; the press comes after
    // it, so the objects' own update in the same step reads it.
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    LogicalGuiInput::SetFeedPeep(0);
    static const InputChannelBinding c_aBindings[] = {{"Fire", 0}};
    struct Holder
    {
        PropertyInput<1> Input;
        InputChannelMap Map;
    } holder;
    const uint32_t Owner = LogicalGuiInput::NewOwnerId();
    ASSERT_TRUE(LogicalGuiInput::DefineLink(
        "AimAngleHelper", Owner,
        [](void* p, const PropertyInputEvent& e) {
            Holder* h = static_cast<Holder*>(p);
            return HandlePropertyInputEvent(h->Input, h->Map, c_aBindings, e);
        },
        &holder));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("AimAngleHelper", 6, Owner));
    Press(Keyboard(), "Space");
    Step();
    EXPECT_TRUE(holder.Input.GetState(0).IsPressPositive());
    Step();
    EXPECT_FALSE(holder.Input.GetState(0).IsPressed());
    EXPECT_TRUE(holder.Input.GetState(0).IsHeld());
}

TEST_F(LogicalGuiInputFeedTest, OnlyTheFedPlayerAndItsGuiUserCount)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    const int32_t nUser = UserMan::GetGuiUser(0);
    ASSERT_GE(nUser, 0);
    Press(Keyboard(), "Space");
    Step(); // no peep fed: only the poll
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun}));

    // A key already held when the feed starts presses once.
    LogicalGuiInput::SetFeedPeep(0);
    Step();
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun, kInputEvent_LevelPositive}));

    // The channel takes other users only: the event passes it by.
    LogicalGuiInput::SetUserMask(5, 0xFFu & ~(1u << nUser));
    Press(Keyboard(), "Space", 0.0f);
    Step();
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun}));

    LogicalGuiInput::SetUserMask(5, 1u << nUser);
    LogicalGuiInput::SetFeedPeep(UserMan::kMaxPeeps);
    EXPECT_EQ(LogicalGuiInput::GetFeedPeep(), UserMan::kInvalidPeep);
    Press(Keyboard(), "Space");
    Step();
    EXPECT_EQ(Take("Fire"), (std::vector<int32_t>{kInputEvent_StepBegun}));
}
