/*
 * Brings a device's state record back to rest and tells the listeners. ReleaseAll walks the
 * buttons, axes, POVs and diffs in turn, and for each element not at rest it builds an event, has
 * Release call the listeners, then resets the entry. Elements already at rest cause no calls.
 */
#include "input/XDeviceState.h"

namespace
{
// Calls the matching watches first, then every callback. The device index needs no comparison,
// since the lists belong to the one device passed in.
void Release(IQorInputDevice* pDevice, const XDeviceEvent& neutral, const std::vector<XElementWatch>& watches,
             const std::vector<XDeviceCallback>& callbacks)
{
    // By index: a callback may add or remove listeners.
    for (size_t i = 0; i < watches.size(); ++i)
        if (watches[i].event.uElementType == neutral.uElementType &&
            watches[i].event.uElementIndex == neutral.uElementIndex)
        {
            // A copy, so the event outlives a callback that removes its own watch.
            XElementWatch watch = watches[i];
            watch.pfnCallback(pDevice, &watch.event);
        }
    for (size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i](pDevice, &neutral);
}
} // namespace

void XDeviceState::ReleaseAll(IQorInputDevice* pDevice, uint32_t uDeviceIndex, uint32_t uDeviceType,
                              const std::vector<XElementWatch>& watches,
                              const std::vector<XDeviceCallback>& callbacks)
{
    for (uint32_t i = 0; i < m_buttonStates.size(); ++i)
        if (m_buttonStates[i])
        {
            XDeviceEvent event = XDeviceEvent::Make(uDeviceType, kElement_Button, uDeviceIndex, i);
            Release(pDevice, event, watches, callbacks);
            m_buttonStates[i] = 0;
        }
    for (uint32_t i = 0; i < m_axisStates.size(); ++i)
        if (m_axisStates[i] != 0.0f)
        {
            XDeviceEvent event = XDeviceEvent::Make(uDeviceType, kElement_Axis, uDeviceIndex, i);
            event.SetFloat(0.0f);
            Release(pDevice, event, watches, callbacks);
            m_axisStates[i] = 0.0f;
        }
    // A POV rests at -1.0, not 0.0: one that reads 0.0 counts as held and is released.
    for (uint32_t i = 0; i < m_povStates.size(); ++i)
        if (m_povStates[i] != -1.0f)
        {
            XDeviceEvent event = XDeviceEvent::Make(uDeviceType, kElement_Pov, uDeviceIndex, i);
            event.SetFloat(-1.0f);
            Release(pDevice, event, watches, callbacks);
            m_povStates[i] = -1.0f;
        }
    for (uint32_t i = 0; i < m_diffStates.size(); ++i)
        if (m_diffStates[i] != 0)
        {
            XDeviceEvent event = XDeviceEvent::Make(uDeviceType, kElement_Diff, uDeviceIndex, i);
            Release(pDevice, event, watches, callbacks);
            m_diffStates[i] = 0;
        }
}
