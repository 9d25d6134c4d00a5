// What the grub whose turn it is reports upwards from its input and its
// interaction circle: the weapon panel opened by its player, a panel row
// key (0 to 9: the weapon panel picks the row's next item), and the active
// grub passing close by another grub (for the grub tracker). The defaults
// do nothing; the HUD and the grub tracker install their own. Called only
// outside the computer player's simulation. Main thread only.
#pragma once

#include <cstdint>

class GrubControlHooks
{
public:
    virtual ~GrubControlHooks() = default;
    virtual void OpenWeaponPanel() {}
    virtual void SelectHotKey(uint32_t uKey) {}
    // The active grub came within 15 units of the grub of that index.
    virtual void OnClosePass(int32_t nGrub) {}

    // Null restores the defaults; not owned. Returns the previous (null
    // when they were the defaults).
    static GrubControlHooks* Set(GrubControlHooks* pHooks);
    static GrubControlHooks& Get();
};
