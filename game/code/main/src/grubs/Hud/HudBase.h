// The base of the HUD's elements: the HUD manager loads, shows, hides,
// updates and unloads each through these operations; an element keeps the
// defaults of what it has no use for.
#pragma once

#include <cstdint>

class HudBase
{
public:
    virtual ~HudBase() = default;

    // Per frame, with the seconds since the last.
    virtual void Update(float fSeconds) {}
    virtual void Load() {}
    virtual void Unload() {}
    virtual void Show() {}
    virtual void Hide() {}
    // A grub reached an exit (the grub's round index).
    virtual void OnGrubAtExit(uint32_t uGrub) {}
    // Whether the element is shown.
    bool IsShown() const { return m_bShown; }

protected:
    bool m_bShown = false;
};
