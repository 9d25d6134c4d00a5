// An animal's own input link: the named link on the animals' channel of
// the logical GUI input through which an animal kind hears its player while
// it is in play. The link's owner id comes from the shared counter and is
// kept in the animal's snapshot block (the link keys match snapshots by it);
// this object only refers to it, as it does to the input record it feeds
// (AnimalInput below, one per kind).
#pragma once

#include <cstdint>

#include "grubs/framework/PropertyInput.h"

class AnimalInputLink
{
public:
    typedef bool (*Callback)(void* pUserData, const PropertyInputEvent& rEvent);
    // The logical GUI input channel the animals listen on.
    static constexpr uint32_t kChannel = 10;

    AnimalInputLink(const char* pszName, uint32_t& rLinkId, Callback pfnCallback)
        : m_pszName(pszName), m_rLinkId(rLinkId), m_pfnCallback(pfnCallback)
    {
    }
    AnimalInputLink(const AnimalInputLink&) = delete;
    AnimalInputLink& operator=(const AnimalInputLink&) = delete;

    const char* GetName() const { return m_pszName; }
    // Clears the record, takes the next owner id and defines the link (once,
    // as the animal is made).
    void Define();
    void Undefine();
    // While the animal is in play.
    void Attach();
    void Detach();
    bool IsAttached() const;

protected:
    ~AnimalInputLink() = default;
    virtual void ResetRecord() = 0;

private:
    const char* m_pszName;
    uint32_t& m_rLinkId;
    Callback m_pfnCallback;
    bool m_bDefined = false;
};

// Whether an input of the record was pressed this step (either end), once
// the class's channel map is built.
template <uint32_t size>
bool WasPressed(const PropertyInput<size>& rInput, const InputChannelMap& rMap, uint32_t uInput)
{
    return rMap.IsBuilt() &&
           (rInput.GetState(uInput).m_Value & (kInputState_PressPositive | kInputState_PressNegative)) != 0;
}

// The link of a kind whose record has `size` inputs fed from `n` named
// channels. The channel map is the kind's, shared by all its animals: it is
// built on the first event any of them hears.
template <uint32_t size, uint32_t n>
class AnimalInput final : public AnimalInputLink
{
public:
    AnimalInput(const char* pszName, uint32_t& rLinkId, PropertyInput<size>& rRecord,
                const InputChannelBinding (&aBindings)[n], InputChannelMap& rMap)
        : AnimalInputLink(pszName, rLinkId, &AnimalInput::OnLinkEvent), m_rRecord(rRecord), m_aBindings(aBindings),
          m_rMap(rMap)
    {
    }
    ~AnimalInput() = default;

private:
    void ResetRecord() override { m_rRecord.Reset(); }
    // Never consumes the event: the channel's other links see it too.
    static bool OnLinkEvent(void* pUserData, const PropertyInputEvent& rEvent)
    {
        auto* pLink = static_cast<AnimalInput*>(static_cast<AnimalInputLink*>(pUserData));
        return HandlePropertyInputEvent(pLink->m_rRecord, pLink->m_rMap, pLink->m_aBindings, rEvent);
    }

    PropertyInput<size>& m_rRecord;
    const InputChannelBinding (&m_aBindings)[n];
    InputChannelMap& m_rMap;
};
