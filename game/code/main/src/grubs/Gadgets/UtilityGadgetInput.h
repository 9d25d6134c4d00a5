// The controls of the utilities that read their own inputs (tele-swap,
// tele-shield, telekinesis, girder, saucer): a logical GUI input link named
// after the gadget's class on the equipped gadget's channel, whose callback
// feeds a record of a few inputs from a fixed list of channel names. The
// record itself lives in the gadget's snapshot block; this object only
// refers to it, so a snapshot load refills it in place.
//
// An input "reports an event" when its filter bit is set and the state byte
// has one of the two press bits (0x20, 0x80) of the current step; it is
// "held" when one of the click bits (0x08, 0x10) is set, which the input
// system repeats while the control is kept down.
#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/framework/PropertyInput.h"

// Whether an input's state byte (as read through the record, so 0 when
// filtered out) carries an event or the held bits.
bool IsUtilityInputEvent(InputState State);
bool IsUtilityInputHeld(InputState State);

// Zeroes the record's padding (after the active flag and at the end), so a
// snapshot written from it carries no stray bytes.
template <uint32_t size> void ZeroInputPadding(PropertyInput<size>& rRecord)
{
    constexpr uint32_t kUsed = 4 + 4 * size + size + (size + 7) / 8;
    static_assert(sizeof(PropertyInput<size>) >= kUsed, "the record's layout");
    uint8_t* p = reinterpret_cast<uint8_t*>(&rRecord);
    std::memset(p + 1, 0, 3);
    std::memset(p + kUsed, 0, sizeof(PropertyInput<size>) - kUsed);
}

// The link half, shared by every record size.
class UtilityInputLink
{
public:
    typedef bool (*Callback)(void* pUserData, const PropertyInputEvent& rEvent);

    explicit UtilityInputLink(const char* pszName) : m_pszName(pszName) {}
    UtilityInputLink(const UtilityInputLink&) = delete;
    UtilityInputLink& operator=(const UtilityInputLink&) = delete;

    const char* GetName() const { return m_pszName; }
    bool IsDefined() const { return m_bDefined; }
    // On the equipped gadget's channel (5).
    bool IsAttached() const;
    // Detaching an unattached link does nothing; attaching twice keeps one
    // entry.
    void Attach();
    void Detach();
    // Detached and forgotten, as the gadget goes.
    void Undefine();

protected:
    // The owner id keys the link with its name in match snapshots: the
    // gadget passes its base link's id, which is stable from run to run.
    void DefineLink(uint32_t Owner, Callback pfnCallback, void* pUserData);

private:
    const char* m_pszName;
    uint32_t m_Owner = 0;
    bool m_bDefined = false;
};

template <uint32_t size> class UtilityGadgetInput : public UtilityInputLink
{
public:
    // aChannels names the channel of each input (slot i of entry i).
    UtilityGadgetInput(const char* pszName, const InputChannelBinding (&aChannels)[size], PropertyInput<size>& rRecord)
        : UtilityInputLink(pszName), m_aChannels(aChannels), m_rRecord(rRecord)
    {
    }

    void Define(uint32_t Owner) { DefineLink(Owner, &UtilityGadgetInput::OnLinkEvent, this); }

    bool HasEvent(uint32_t Input) const { return IsUtilityInputEvent(m_rRecord.GetState(Input)); }
    bool IsHeld(uint32_t Input) const { return IsUtilityInputHeld(m_rRecord.GetState(Input)); }
    PropertyInput<size>& GetRecord() { return m_rRecord; }

    // What the link's callback does with one event: -1 clears the step's
    // edges, -2 resets the record, 7 and 8 switch it on and off, 12 to 17 on
    // one of the listed channels record the value and state. Never consumes
    // the event, so the other links of the channel see it too.
    bool OnEvent(const PropertyInputEvent& rEvent)
    {
        return HandlePropertyInputEvent(m_rRecord, m_Map, m_aChannels, rEvent);
    }

private:
    static bool OnLinkEvent(void* pUserData, const PropertyInputEvent& rEvent)
    {
        return static_cast<UtilityGadgetInput*>(pUserData)->OnEvent(rEvent);
    }

    const InputChannelBinding (&m_aChannels)[size];
    PropertyInput<size>& m_rRecord;
    // Built from the channel names on the first event.
    InputChannelMap m_Map;
};
