// An animal's own input link: the named link on the animals' channel of
// the logical GUI input through which an animal kind hears its player while
// it is in play. The link's owner id comes from the shared counter and is
// kept in the animal's snapshot block (the link keys match snapshots by it);
// this object only refers to it.
#pragma once

#include <cstdint>

#include "grubs/framework/PropertyInput.h"

class AnimalInputLink
{
public:
    typedef bool (*Callback)(void* pUserData, const PropertyInputEvent& rEvent);
    // The logical GUI input channel the animals listen on.
    static constexpr uint32_t kChannel = 10;

    AnimalInputLink(const char* pszName, uint32_t& rLinkId) : m_pszName(pszName), m_rLinkId(rLinkId) {}
    AnimalInputLink(const AnimalInputLink&) = delete;
    AnimalInputLink& operator=(const AnimalInputLink&) = delete;

    const char* GetName() const { return m_pszName; }
    // Takes the next owner id and defines the link (once, as the animal is
    // made).
    void Define(Callback pfnCallback, void* pUserData);
    void Undefine();
    // While the animal is in play.
    void Attach();
    void Detach();
    bool IsAttached() const;

private:
    const char* m_pszName;
    uint32_t& m_rLinkId;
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
