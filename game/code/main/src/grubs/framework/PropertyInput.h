// Input properties: the fixed-size block through which a game object
// receives player input, one slot per logical action it listens to. Each
// slot keeps the action's last value, a state byte (a level: negative end,
// released or positive end; and the edges of the current logical step) and
// a filter bit with which the holder switches the slot off.
//
// The block is a plain value inside its holder and is copied with it into
// snapshots; it is zeroed whole (padding included) when reset, so it never
// carries an uninitialised byte. The slots are written from the GUI input
// events that reach the holder (HandlePropertyInputEvent) or driven directly
// (as the computer player drives the grub it controls), and read by the
// holder's own logical update.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/XDebug.h"

// The number of logical GUI input channels.
constexpr uint32_t LOGICAL_GUI_INPUT_LIMIT = 83;

// Level bits (at most one set) and the edges of the current step.
enum : uint8_t
{
    kInputState_Negative = 0x01,
    kInputState_Released = 0x02,
    kInputState_Positive = 0x04,
    kInputState_ClickNegative = 0x08,
    kInputState_ClickPositive = 0x10,
    kInputState_PressNegative = 0x20,
    kInputState_Release = 0x40,
    kInputState_PressPositive = 0x80,
};

struct InputState
{
    uint8_t m_Value = 0;

    bool IsHeld() const { return (m_Value & 0x05) != 0; }
    bool IsPressed() const { return (m_Value & 0xA0) != 0; }
    bool IsClicked() const { return (m_Value & 0x18) != 0; }
    bool IsNegative() const { return (m_Value & 0x01) != 0; }
    bool IsPositive() const { return (m_Value & 0x04) != 0; }
    bool IsPressNegative() const { return (m_Value & 0x20) != 0; }
    bool IsRelease() const { return (m_Value & 0x40) != 0; }
    bool IsPressPositive() const { return (m_Value & 0x80) != 0; }
};
static_assert(sizeof(InputState) == 1, "an input state is one byte");

// GUI event types that reach a holder's input handler.
enum : int32_t
{
    kInputEvent_FocusGained = 7,
    kInputEvent_FocusLost = 8,
    kInputEvent_Value = 12,
    kInputEvent_LevelPositive = 13,
    kInputEvent_LevelReleased = 14,
    kInputEvent_LevelNegative = 15,
    kInputEvent_ClickPositive = 16,
    kInputEvent_ClickNegative = 17,
    kInputEvent_StepBegun = -1,
    kInputEvent_Detached = -2,
};

// The part of a GUI event an input handler reads: its type and, for input
// events, the channel and its value.
struct PropertyInputEvent
{
    int32_t m_nType;
    int32_t m_nChannel;
    float m_fValue;
};

template <uint32_t size>
class PropertyInput
{
    static_assert(size >= 1, "an input block has at least one slot");

public:
    PropertyInput() { Reset(); }

    // Not enabled, every value 0, every state 0, every slot readable.
    void Reset()
    {
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        std::memset(m_Filter, 0xFF, sizeof(m_Filter));
    }
    bool IsEnabled() const { return m_Enabled != 0; }
    // Losing the focus clears the edges; held levels stay.
    void SetEnabled(bool bEnabled)
    {
        if (!bEnabled)
            ClearEdges();
        m_Enabled = bEnabled ? 1 : 0;
    }
    void ClearEdges()
    {
        for (uint8_t& rState : m_States)
            rState = static_cast<uint8_t>(rState & 0x07);
    }

    void SetValue(uint32_t Input, float fValue)
    {
        if (CheckValueIndex(Input))
            m_Values[Input] = fValue;
    }
    void SetNegative(uint32_t Input, float fValue) { Record(Input, fValue, 0x06, 0x21); }
    void SetReleased(uint32_t Input, float fValue) { Record(Input, fValue, 0x05, 0x42); }
    void SetPositive(uint32_t Input, float fValue) { Record(Input, fValue, 0x03, 0x84); }
    void SetClickNegative(uint32_t Input, float fValue) { Record(Input, fValue, 0x00, 0x08); }
    void SetClickPositive(uint32_t Input, float fValue) { Record(Input, fValue, 0x00, 0x10); }

    // A filtered-out slot reads as value 0.0 and state 0; it goes on
    // recording all the same.
    float GetValue(uint32_t Input) const
    {
        if (!QOR_CHECK(Input < size, "(0 <= Input) && (Input < size)"))
            return 0.0f;
        return GetFilter(Input) ? m_Values[Input] : 0.0f;
    }
    InputState GetState(uint32_t Input) const
    {
        if (!QOR_CHECK(Input < size, "Input < size"))
            return InputState{};
        return GetFilter(Input) ? InputState{m_States[Input]} : InputState{};
    }
    bool GetFilter(uint32_t Input) const
    {
        if (!QOR_CHECK(Input < size, "Input < size"))
            return false;
        return (m_Filter[Input >> 3] & (1u << (Input & 7))) != 0;
    }
    void SetFilter(uint32_t Input, bool bReadable)
    {
        if (!QOR_CHECK(Input < size, "Input < size") ||
            !QOR_CHECK(Input < sizeof(m_Filter) * 8, "Input < sizeof(m_Filter) * 8"))
            return;
        if (bReadable)
            m_Filter[Input >> 3] = static_cast<uint8_t>(m_Filter[Input >> 3] | (1u << (Input & 7)));
        else
            m_Filter[Input >> 3] = static_cast<uint8_t>(m_Filter[Input >> 3] & ~(1u << (Input & 7)));
    }

    static constexpr uint32_t GetSize() { return size; }

private:
    static bool CheckValueIndex(uint32_t Input)
    {
        return QOR_CHECK(Input < sizeof(m_Values) / sizeof(m_Values[0]),
                         "(0 <= Input) && (Input < (sizeof(m_Values) / sizeof(m_Values[0])))");
    }
    // state = (state AND NOT uClear) OR uSet; then the value.
    void Record(uint32_t Input, float fValue, uint8_t uClear, uint8_t uSet)
    {
        if (!QOR_CHECK(Input < size, "Input < size") ||
            !QOR_CHECK(Input < sizeof(m_States) / sizeof(m_States[0]),
                       "(0 <= Input) && (Input < (sizeof(m_States) / sizeof(m_States[0])))") ||
            !CheckValueIndex(Input))
            return;
        m_States[Input] = static_cast<uint8_t>((m_States[Input] & ~uClear) | uSet);
        m_Values[Input] = fValue;
    }

    uint8_t m_Enabled;
    float m_Values[size];
    uint8_t m_States[size];
    uint8_t m_Filter[(size + 7) / 8];
};

// One (channel name, slot) pair of a holder's input list.
struct InputChannelBinding
{
    const char* pszChannel;
    uint8_t uSlot;
};

// The input system's channel lookup: the index of the channel of that name
// (without regard to case), -1 for none. Installed by the input system.
typedef int32_t (*InputChannelFinder)(const char* pszChannel);
InputChannelFinder SetInputChannelFinder(InputChannelFinder pfnFinder);
int32_t FindInputChannel(const char* pszChannel);

// A holder class's map from logical channel to its slot (255: none), built
// once from the holder's list on the first event the class handles.
class InputChannelMap
{
public:
    static constexpr uint8_t kNoSlot = 255;

    bool IsBuilt() const { return m_bBuilt; }
    // Unknown channel names are reported ("Channel < LOGICAL_GUI_INPUT_LIMIT")
    // and map nothing.
    void Build(const InputChannelBinding* pBindings, uint32_t uCount);
    // The slot a channel feeds, kNoSlot for none; a channel index out of
    // range is reported.
    uint8_t SlotOf(int32_t nChannel) const;
    // Forgets the map (for tests, and when the channels are renamed).
    void Invalidate() { m_bBuilt = false; }

private:
    uint8_t m_aSlots[LOGICAL_GUI_INPUT_LIMIT] = {};
    bool m_bBuilt = false;
};

// The holder's event handler: applies one GUI event to the block and answers
// false (not handled) in every case, so the event goes on to the other
// links of the same node.
template <uint32_t size, uint32_t n>
bool HandlePropertyInputEvent(PropertyInput<size>& rBlock, InputChannelMap& rMap,
                              const InputChannelBinding (&aBindings)[n], const PropertyInputEvent& rEvent)
{
    if (!rMap.IsBuilt())
        rMap.Build(aBindings, n);
    switch (rEvent.m_nType)
    {
    case kInputEvent_FocusGained:
        rBlock.SetEnabled(true);
        return false;
    case kInputEvent_FocusLost:
        rBlock.SetEnabled(false);
        return false;
    case kInputEvent_StepBegun:
        rBlock.ClearEdges();
        return false;
    case kInputEvent_Detached:
        rBlock.Reset();
        return false;
    case kInputEvent_Value:
    case kInputEvent_LevelPositive:
    case kInputEvent_LevelReleased:
    case kInputEvent_LevelNegative:
    case kInputEvent_ClickPositive:
    case kInputEvent_ClickNegative:
        break;
    default:
        return false;
    }
    const uint8_t uSlot = rMap.SlotOf(rEvent.m_nChannel);
    if (uSlot == InputChannelMap::kNoSlot)
        return false;
    const float f = rEvent.m_fValue;
    switch (rEvent.m_nType)
    {
    case kInputEvent_Value: rBlock.SetValue(uSlot, f); break;
    case kInputEvent_LevelPositive: rBlock.SetPositive(uSlot, f); break;
    case kInputEvent_LevelReleased: rBlock.SetReleased(uSlot, f); break;
    case kInputEvent_LevelNegative: rBlock.SetNegative(uSlot, f); break;
    case kInputEvent_ClickPositive: rBlock.SetClickPositive(uSlot, f); break;
    case kInputEvent_ClickNegative: rBlock.SetClickNegative(uSlot, f); break;
    default: break;
    }
    return false;
}
