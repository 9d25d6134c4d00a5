#include <gtest/gtest.h>

#include <cstring>

#include "grubs/Grubs/GrubInputRecord.h"
#include "support/AssertCatcher.h"

namespace
{
// The game's channel numbering of the grub's channels.
int32_t GrubTestChannelOf(const char* pszName)
{
    static const char* const kNames[] = {"WalkLeftRight", "Jump", "EquipPanel", "Shadow", "ToggleGadget1",
                                         "ToggleGadget2", "ToggleGadget3", "ToggleGadget4", "ToggleGadget5",
                                         "ToggleGadget6", "ToggleGadget7", "ToggleGadget8", "ToggleGadget9",
                                         "ToggleGadget10"};
    for (int32_t i = 0; i < 14; ++i)
        if (std::strcmp(kNames[i], pszName) == 0)
            return 67 + i;
    return -1;
}

class GrubInputRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pfnOld = SetInputChannelFinder(&GrubTestChannelOf);
        ForgetGrubInputChannels();
    }
    void TearDown() override
    {
        ForgetGrubInputChannels();
        SetInputChannelFinder(m_pfnOld);
    }
    void Send(int32_t nType, int32_t nChannel, float f = 0.0f)
    {
        HandleGrubInputEvent(m_Input, PropertyInputEvent{nType, nChannel, f});
    }
    uint8_t State(uint32_t Input) const { return m_Input.GetState(Input).m_Value; }

    InputChannelFinder m_pfnOld = nullptr;
    GrubInputRecord m_Input;
};
} // namespace

TEST_F(GrubInputRecordTest, SharedChannelTableMapsTheGrubChannelsOnly)
{
    for (int32_t c = 0; c < 83; ++c)
    {
        uint8_t uExpected = 255;
        if (c >= 67 && c <= 69)
            uExpected = static_cast<uint8_t>(c - 67);
        else if (c >= 71 && c <= 80)
            uExpected = static_cast<uint8_t>(c - 68);
        EXPECT_EQ(GetGrubInputOfChannel(c), uExpected) << "channel " << c;
    }
    // Channel 70 and the others change nothing; 83 is reported and ignored.
    Send(kInputEvent_LevelPositive, 70, 1.0f);
    Send(kInputEvent_LevelPositive, 12, 1.0f);
    {
        AssertCatcher catcher;
        Send(kInputEvent_LevelPositive, 83, 1.0f);
        EXPECT_TRUE(catcher.Saw("Channel < LOGICAL_GUI_INPUT_LIMIT"));
    }
    for (uint32_t i = 0; i < kGrubInput_Count; ++i)
    {
        EXPECT_EQ(State(i), 0u);
        EXPECT_EQ(m_Input.GetValue(i), 0.0f);
    }
}

TEST_F(GrubInputRecordTest, EventKindsSetTheStateBytes)
{
    // Each row: events on the jump channel from a cleared record, then the
    // state byte and value expected.
    constexpr int32_t P = kInputEvent_LevelPositive, R = kInputEvent_LevelReleased, N = kInputEvent_LevelNegative,
                      CP = kInputEvent_ClickPositive, CN = kInputEvent_ClickNegative, V = kInputEvent_Value,
                      S = kInputEvent_StepBegun, G = kInputEvent_FocusGained, L = kInputEvent_FocusLost,
                      D = kInputEvent_Detached, X = 0;
    struct Case
    {
        int32_t anTypes[4];
        uint8_t uState;
        float fValue;
    };
    const Case kCases[] = {
        {{P, X, X, X}, 0x84, 0.5f},
        {{N, X, X, X}, 0x21, 0.5f},
        {{R, X, X, X}, 0x42, 0.5f},
        {{CP, X, X, X}, 0x10, 0.5f},
        {{CN, X, X, X}, 0x08, 0.5f},
        {{V, X, X, X}, 0x00, 0.5f},
        {{P, V, X, X}, 0x84, 0.5f},
        {{N, P, X, X}, 0xA4, 0.5f},   // (0x21 & 0xFC) | 0x84
        {{P, N, X, X}, 0xA1, 0.5f},   // (0x84 & 0xF9) | 0x21
        {{P, S, N, X}, 0x21, 0.5f},   // the frame's end dropped 0x80
        {{P, CP, CN, S}, 0x04, 0.5f}, // marks are edges too
        {{P, CP, L, X}, 0x04, 0.5f},
        {{P, CP, G, X}, 0x94, 0.5f},
        {{P, CP, D, X}, 0x00, 0.0f},
    };
    for (const Case& c : kCases)
    {
        Send(kInputEvent_Detached, -1);
        for (int32_t nType : c.anTypes)
            if (nType != X)
                Send(nType, 68, 0.5f);
        EXPECT_EQ(State(kGrubInput_Jump), c.uState) << "row " << (&c - kCases);
        EXPECT_EQ(m_Input.GetValue(kGrubInput_Jump), c.fValue) << "row " << (&c - kCases);
    }
    // The changed flag: set by kind 7, cleared by 8 and by the detach, which
    // also makes every input live again.
    Send(kInputEvent_FocusGained, 67);
    EXPECT_TRUE(m_Input.IsEnabled());
    Send(kInputEvent_FocusLost, 67);
    EXPECT_FALSE(m_Input.IsEnabled());
    Send(kInputEvent_FocusGained, 67);
    m_Input.SetFilter(kGrubInput_Jump, false);
    Send(kInputEvent_Detached, 67);
    EXPECT_FALSE(m_Input.IsEnabled());
    for (uint32_t i = 0; i < kGrubInput_Count; ++i)
        EXPECT_TRUE(m_Input.GetFilter(i));
}

TEST_F(GrubInputRecordTest, PressAndReleaseInOneFrameLeaveTheReleaseLevelAndBothEdges)
{
    Send(kInputEvent_LevelPositive, 68, 1.0f);
    Send(kInputEvent_LevelReleased, 68, 0.0f);
    // Level bit 1 with the release edge (6) and the press edge (7): the
    // panel logic sees a new press; the level no longer reads as held.
    EXPECT_EQ(State(kGrubInput_Jump), 0xC2);
    EXPECT_TRUE(IsGrubInputPressed(m_Input, kGrubInput_Jump));
    EXPECT_FALSE(IsGrubInputHeld(m_Input, kGrubInput_Jump));
    // The frame's end keeps the level only.
    Send(kInputEvent_StepBegun, -1);
    EXPECT_EQ(State(kGrubInput_Jump), 0x02);
    EXPECT_FALSE(IsGrubInputPressed(m_Input, kGrubInput_Jump));
    // A hot key lands on its own input.
    Send(kInputEvent_LevelPositive, 80, 1.0f);
    EXPECT_TRUE(IsGrubInputPressed(m_Input, kGrubInput_ToggleGadget10));
    EXPECT_TRUE(IsGrubInputHeld(m_Input, kGrubInput_ToggleGadget10));
}
