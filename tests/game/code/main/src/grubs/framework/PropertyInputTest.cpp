/*
 * Sends numbered input events to a small block of three slots and compares the state byte, value
 * and filter of the slots afterwards. An event names a channel; the channel map, resolved from the
 * binding list through the installed finder, turns it into a slot, and the handler updates that
 * slot. The fixture installs its own finder before each test and puts the old one back after it.
 * The last test sends no events: it drives the block through its setters and then treats it as
 * plain bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grubs/framework/PropertyInput.h"
#include "support/AssertCatcher.h"
#include "xbase/StandardWrappers.h"

namespace
{
// Channel names of a small input system: index = position.
const char* const c_apszChannels[] = {"Fire", "AltFire", "EquipPanel", "WalkLeftRight", "Jump"};

int32_t FindTestChannel(const char* pszName)
{
    for (int32_t i = 0; i < 5; ++i)
        if (QorStricmp(c_apszChannels[i], pszName) == 0)
            return i;
    return -1;
}

// A holder listening to "Fire", "WalkLeftRight" and "Jump"; "EquipPanel"
// feeds nothing.
const InputChannelBinding c_aBindings[] = {{"Fire", 0}, {"WalkLeftRight", 1}, {"Jump", 2}};
// These must follow the positions in c_apszChannels. They are not slot numbers: kWalk is channel 3
// but feeds slot 1, because the slot comes from c_aBindings.
constexpr int32_t kFire = 0, kAltFire = 1, kWalk = 3, kJump = 4;

class PropertyInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pfnOld = SetInputChannelFinder(&FindTestChannel);
        m_Map.Invalidate();
    }
    void TearDown() override { SetInputChannelFinder(m_pfnOld); }
    bool Send(int32_t nType, int32_t nChannel = kFire, float fValue = 0.0f)
    {
        return HandlePropertyInputEvent(m_Block, m_Map, c_aBindings, PropertyInputEvent{nType, nChannel, fValue});
    }

    InputChannelFinder m_pfnOld = nullptr;
    InputChannelMap m_Map;
    PropertyInput<3> m_Block;
};
} // namespace

TEST_F(PropertyInputTest, EventsGiveExactlyTheStateBytes)
{
    // Each case: events on slot 0 ("Fire") from a reset block, and the state
    // byte after each event.
    struct Step
    {
        int32_t nType;
        uint8_t uState;
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Step> steps;
    };
    // The low three bits hold the level, the upper five the edges seen since the last step event.
    // In the first case 13 turns 0x01 into 0x84: level 0x04 replaces 0x01 and edge 0x80 is added.
    // Then 14 gives 0xC2, level 0x02 with edge 0x40 beside the kept 0x80; 16 adds 0x10; -1 clears
    // the edges and leaves 0x02.
    const Case cases[] = {
        {"press, release and click in one step, then a new step",
         {{15, 0x21}, {-1, 0x01}, {13, 0x84}, {14, 0xC2}, {16, 0xD2}, {-1, 0x02}}},
        {"both ends pressed in one step", {{15, 0x21}, {13, 0xA4}}},
        {"negative end let go", {{15, 0x21}, {-1, 0x01}, {14, 0x42}, {17, 0x4A}, {-1, 0x02}}},
        {"a value change keeps the level", {{13, 0x84}, {-1, 0x04}, {12, 0x04}}},
        {"focus lost keeps the level, clears the edges", {{13, 0x84}, {8, 0x04}, {7, 0x04}}},
        {"detached resets", {{13, 0x84}, {-2, 0x00}}},
        {"other types change nothing", {{13, 0x84}, {9, 0x84}, {0, 0x84}, {18, 0x84}, {-3, 0x84}}},
    };
    for (const Case& c : cases)
    {
        m_Block.Reset();
        for (const Step& s : c.steps)
        {
            EXPECT_FALSE(Send(s.nType, kFire, 0.95f)) << c.pszWhat << ": never handled";
            EXPECT_EQ(m_Block.GetState(0).m_Value, s.uState) << c.pszWhat << ", event " << s.nType;
        }
    }
}

TEST_F(PropertyInputTest, ValuesFocusAndReset)
{
    EXPECT_FALSE(m_Block.IsEnabled());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Block.GetState(i).m_Value, 0);
        EXPECT_EQ(m_Block.GetValue(i), 0.0f);
        EXPECT_TRUE(m_Block.GetFilter(i));
    }
    Send(7);
    EXPECT_TRUE(m_Block.IsEnabled());
    Send(15, kWalk, -1.0f);
    // No step event lies between the two, so the value moves to -0.5 while the level and the press
    // edge from event 15 stay.
    Send(12, kWalk, -0.5f);
    EXPECT_EQ(m_Block.GetValue(1), -0.5f);
    EXPECT_TRUE(m_Block.GetState(1).IsHeld());
    EXPECT_TRUE(m_Block.GetState(1).IsNegative());
    EXPECT_TRUE(m_Block.GetState(1).IsPressNegative());
    Send(8);
    EXPECT_FALSE(m_Block.IsEnabled());
    EXPECT_FALSE(m_Block.GetState(1).IsPressed());
    EXPECT_TRUE(m_Block.GetState(1).IsHeld());
    Send(-2);
    EXPECT_EQ(m_Block.GetState(1).m_Value, 0);
    EXPECT_EQ(m_Block.GetValue(1), 0.0f);
}

TEST_F(PropertyInputTest, FilteredSlotsKeepRecordingButReadAsNothing)
{
    m_Block.SetFilter(2, false);
    EXPECT_FALSE(m_Block.GetFilter(2));
    Send(13, kJump, 1.0f);
    EXPECT_EQ(m_Block.GetState(2).m_Value, 0);
    EXPECT_EQ(m_Block.GetValue(2), 0.0f);
    // The press was stored behind the closed filter, so opening it shows 0x84 and 1.0 without
    // another event.
    m_Block.SetFilter(2, true);
    EXPECT_EQ(m_Block.GetState(2).m_Value, 0x84);
    EXPECT_EQ(m_Block.GetValue(2), 1.0f);
}

TEST_F(PropertyInputTest, UnknownChannelsAndBadIndicesChangeNothing)
{
    AssertCatcher catcher;
    PropertyInput<3> before;
    Send(13, kAltFire, 1.0f); // feeds no slot: silent
    EXPECT_EQ(catcher.Count(), 0u);
    // One channel lies above the range and one below it; each is reported once.
    Send(13, 83, 1.0f);
    Send(13, -1, 1.0f);
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_TRUE(catcher.Saw("Channel < LOGICAL_GUI_INPUT_LIMIT"));
    EXPECT_EQ(std::memcmp(&before, &m_Block, sizeof(m_Block)), 0);

    catcher.Clear();
    m_Block.SetPositive(3, 1.0f);
    EXPECT_TRUE(catcher.Saw("Input < size"));
    m_Block.GetState(3);
    m_Block.SetFilter(7, false);
    EXPECT_EQ(std::memcmp(&before, &m_Block, sizeof(m_Block)), 0);

    // A holder list naming a channel the input system does not know.
    catcher.Clear();
    // A separate map, so that the names of this list are looked up afresh. The unknown name is
    // reported, yet the "Jump" entry after it still feeds slot 1.
    InputChannelMap map;
    const InputChannelBinding aBad[] = {{"NoSuchChannel", 0}, {"Jump", 1}};
    PropertyInput<2> block;
    HandlePropertyInputEvent(block, map, aBad, PropertyInputEvent{13, kJump, 1.0f});
    EXPECT_TRUE(catcher.Saw("Channel < LOGICAL_GUI_INPUT_LIMIT"));
    EXPECT_EQ(block.GetState(1).m_Value, 0x84);
}

TEST_F(PropertyInputTest, DirectDriveAndWholeBlockCopies)
{
    // As the computer player drives a grub: release, then press one slot
    // with a signed value.
    m_Block.ClearEdges();
    m_Block.SetEnabled(false);
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_Block.SetValue(i, 0);
        m_Block.SetReleased(i, 0);
    }
    m_Block.SetValue(1, -1.0f);
    // The setter picks the direction, not the sign: the value stays -1.0 while the slot reads as
    // positive.
    m_Block.SetPositive(1, -1.0f);
    EXPECT_TRUE(m_Block.GetState(1).IsPositive());
    EXPECT_EQ(m_Block.GetValue(1), -1.0f);

    // The block is plain bytes: a copy is the same state, and a reset block
    // is the same bytes whatever the memory held before.
    alignas(PropertyInput<3>) unsigned char raw[sizeof(PropertyInput<3>)];
    std::memset(raw, 0xAB, sizeof(raw));
    PropertyInput<3>* pFresh = new (raw) PropertyInput<3>();
    PropertyInput<3> clean;
    // The comparison takes in every byte, padding too: one that the constructor left alone would
    // still be 0xAB here.
    EXPECT_EQ(std::memcmp(pFresh, &clean, sizeof(clean)), 0);
    std::memcpy(static_cast<void*>(pFresh), &m_Block, sizeof(m_Block));
    EXPECT_EQ(pFresh->GetState(1).m_Value, m_Block.GetState(1).m_Value);
}
