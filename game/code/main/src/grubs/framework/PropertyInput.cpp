/*
 * Resolves channel names through a replaceable finder and builds a table from channel number to
 * slot. The finder has to be set before Build: without one every name gives -1, and its binding is
 * reported and skipped.
 */
#include "grubs/framework/PropertyInput.h"

namespace
{
InputChannelFinder g_pfnFinder = nullptr;
}

InputChannelFinder SetInputChannelFinder(InputChannelFinder pfnFinder)
{
    // The old finder is returned so that the caller can put it back.
    InputChannelFinder pfnOld = g_pfnFinder;
    g_pfnFinder = pfnFinder;
    return pfnOld;
}

int32_t FindInputChannel(const char* pszChannel)
{
    if (!QOR_CHECK(pszChannel, "pszChannel"))
        return -1;
    return g_pfnFinder ? g_pfnFinder(pszChannel) : -1;
}

void InputChannelMap::Build(const InputChannelBinding* pBindings, uint32_t uCount)
{
    // Clears the bindings of an earlier Build too.
    std::memset(m_aSlots, kNoSlot, sizeof(m_aSlots));
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const int32_t nChannel = FindInputChannel(pBindings[i].pszChannel);
        if (!QOR_CHECK(nChannel >= 0 && static_cast<uint32_t>(nChannel) < LOGICAL_GUI_INPUT_LIMIT,
                       "Channel < LOGICAL_GUI_INPUT_LIMIT"))
            continue;
        // When two bindings name the same channel, the later one wins.
        m_aSlots[nChannel] = pBindings[i].uSlot;
    }
    m_bBuilt = true;
}

uint8_t InputChannelMap::SlotOf(int32_t nChannel) const
{
    if (!QOR_CHECK(nChannel >= 0 && static_cast<uint32_t>(nChannel) < LOGICAL_GUI_INPUT_LIMIT,
                   "Channel < LOGICAL_GUI_INPUT_LIMIT"))
        return kNoSlot;
    return m_aSlots[nChannel];
}
