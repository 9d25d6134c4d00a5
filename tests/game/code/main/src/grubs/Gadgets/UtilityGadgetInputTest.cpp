// The utilities' own input link: the events that reach it through the
// logical GUI input, the channel table built from the names, the event and
// held tests, and the link's life on the equipped gadget's channel.
#include <gtest/gtest.h>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Hud/LogicalGuiInput.h"

namespace
{
const InputChannelBinding kChannels[] = {{"Fire", 0}, {"FuseNext", 1}, {"EquipPanel", 2}};
constexpr uint32_t kGadgetChannel = BaseGadget::kInputLink_Channel;

class UtilityGadgetInputTest : public ::testing::Test
{
protected:
    void SetUp() override { LogicalGuiInput::Reset(); }
    void TearDown() override
    {
        m_Input.Undefine();
        LogicalGuiInput::Reset();
    }
    // An event as the GUI sends it to the gadget's channel; the answer is
    // whether some link consumed it.
    bool Send(int32_t Type, const char* pszChannel = nullptr, float fValue = 0.0f)
    {
        const int32_t Channel = pszChannel ? FindInputChannel(pszChannel) : 0;
        return LogicalGuiInput::DispatchToChannel(kGadgetChannel, {Type, Channel, fValue}, LogicalGuiInput::kNoUser);
    }

    PropertyInput<3> m_Record;
    UtilityGadgetInput<3> m_Input{"TeleSwapGadget", kChannels, m_Record};
};
} // namespace

TEST_F(UtilityGadgetInputTest, EventsOfTheListedChannelsFillTheRecordAndAreNeverConsumed)
{
    m_Input.Define(7);
    m_Input.Attach();
    EXPECT_FALSE(Send(kInputEvent_FocusGained));
    EXPECT_TRUE(m_Record.IsEnabled());

    struct Case
    {
        const char* pszChannel;
        int32_t Type;
        uint32_t Input;
        uint8_t State; // after the event, from state 0
        bool bEvent, bHeld;
    };
    const Case aCases[] = {
        {"Fire", kInputEvent_LevelPositive, 0, 0x84, true, false},
        {"FuseNext", kInputEvent_LevelNegative, 1, 0x21, true, false},
        {"EquipPanel", kInputEvent_LevelReleased, 2, 0x42, false, false},
        {"FuseNext", kInputEvent_ClickPositive, 1, 0x10, false, true},
        {"FuseNext", kInputEvent_ClickNegative, 1, 0x08, false, true},
        {"Fire", kInputEvent_Value, 0, 0x00, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszChannel) + " " + std::to_string(c.Type));
        EXPECT_FALSE(Send(kInputEvent_Detached)); // the whole record reset
        EXPECT_FALSE(Send(c.Type, c.pszChannel, 0.5f));
        EXPECT_EQ(m_Record.GetState(c.Input).m_Value, c.State);
        EXPECT_EQ(m_Record.GetValue(c.Input), 0.5f);
        EXPECT_EQ(m_Input.HasEvent(c.Input), c.bEvent);
        EXPECT_EQ(m_Input.IsHeld(c.Input), c.bHeld);
        for (uint32_t i = 0; i < 3; ++i)
        {
            const uint8_t Expected = i == c.Input ? c.State : 0;
            EXPECT_EQ(m_Record.GetState(i).m_Value, Expected) << i;
        }
        // The step's poll keeps only the level.
        EXPECT_FALSE(Send(kInputEvent_StepBegun));
        EXPECT_EQ(m_Record.GetState(c.Input).m_Value, c.State & 0x07);
        EXPECT_FALSE(m_Input.HasEvent(c.Input));
        EXPECT_FALSE(m_Input.IsHeld(c.Input));
    }

    // A channel that is not one of the gadget's changes nothing.
    Send(kInputEvent_Detached);
    EXPECT_FALSE(Send(kInputEvent_LevelPositive, "AltFire", 1.0f));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_Record.GetState(i).m_Value, 0u);

    // Losing the focus drops the edges and the active flag but keeps levels.
    Send(kInputEvent_FocusGained);
    Send(kInputEvent_LevelPositive, "Fire", 1.0f);
    EXPECT_FALSE(Send(kInputEvent_FocusLost));
    EXPECT_FALSE(m_Record.IsEnabled());
    EXPECT_EQ(m_Record.GetState(0).m_Value, 0x04);
}

TEST_F(UtilityGadgetInputTest, AFilteredInputReportsNothing)
{
    m_Input.Define(7);
    m_Input.Attach();
    Send(kInputEvent_LevelPositive, "EquipPanel", 1.0f);
    Send(kInputEvent_ClickPositive, "Fire", 1.0f);
    m_Record.SetFilter(2, false);
    m_Record.SetFilter(0, false);
    EXPECT_FALSE(m_Input.HasEvent(2));
    EXPECT_FALSE(m_Input.IsHeld(0));
    m_Record.SetFilter(2, true);
    EXPECT_TRUE(m_Input.HasEvent(2));
}

TEST_F(UtilityGadgetInputTest, TheLinkLivesOnTheGadgetChannelUnderItsName)
{
    EXPECT_FALSE(m_Input.IsAttached());
    m_Input.Attach(); // not defined yet: nothing
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(kGadgetChannel), 0u);

    m_Input.Define(7);
    EXPECT_TRUE(LogicalGuiInput::IsLinkDefined("TeleSwapGadget", 7));
    m_Input.Attach();
    m_Input.Attach();
    EXPECT_TRUE(m_Input.IsAttached());
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(kGadgetChannel), 1u);

    // Detaching sends the reset event: the record starts clean next time.
    Send(kInputEvent_LevelPositive, "Fire", 1.0f);
    m_Input.Detach();
    EXPECT_FALSE(m_Input.IsAttached());
    EXPECT_EQ(m_Record.GetState(0).m_Value, 0u);
    m_Input.Detach();
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(kGadgetChannel), 0u);

    m_Input.Attach();
    m_Input.Undefine();
    EXPECT_FALSE(LogicalGuiInput::IsLinkDefined("TeleSwapGadget", 7));
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(kGadgetChannel), 0u);
}
