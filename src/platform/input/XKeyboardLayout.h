// The characters the keys of the system's keyboard layout print, for text
// entry: what a key gives on its own and with Shift, and whether Caps Lock
// is on. The system's layout comes from libxkbcommon (the layout named by
// XKB_DEFAULT_LAYOUT, else "gb"); tests install a fixed layout instead.
#pragma once

#include <cstdint>
#include <memory>

namespace XPlatformInput
{
class IKeyboardLayout
{
public:
    virtual ~IKeyboardLayout() = default;
    // The UTF-8 text of the key with the scan code (set 1, extended keys
    // with 0x80 added), with or without Shift, terminated; empty when the
    // key gives no character (a dead key gives none).
    virtual void GetKeyText(uint32_t uScanCode, bool bShift, char (&acText)[8]) = 0;
    virtual bool IsCapsLockOn() = 0;
};

// The layout in use: the installed one, else the system's (built on first
// use; null when no keymap can be built).
IKeyboardLayout* GetKeyboardLayout();
// Tests install theirs; null returns to the system's. The layout must
// outlive its use.
void SetKeyboardLayout(IKeyboardLayout* pLayout);

// A layout from libxkbcommon's keymap of the named layout ("gb" for null
// or empty); null when the keymap cannot be built. Caps Lock is read from
// the window layer's modifier state.
std::unique_ptr<IKeyboardLayout> CreateXkbLayout(const char* pszLayout);

// The evdev key code of a scan code: codes 1 to 88 are the same numbers,
// the extended codes go through a table; 0 for none.
uint32_t EvdevKeyOfScanCode(uint32_t uScanCode);
} // namespace XPlatformInput
