/*
 * Turns set-1 scan codes into the text their keys print, by way of evdev key numbers and two
 * libxkbcommon states. GetKeyboardLayout hands out an installed layout if there is one and
 * otherwise builds the xkb layout on first need. That object holds one state with nothing pressed
 * and one with Shift held, and GetKeyText picks between them and leaves both unchanged.
 */
#include "platform/input/XKeyboardLayout.h"

#include <SDL.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace XPlatformInput
{
namespace
{
// The extended keys (0x80 + the base code) and their evdev numbers.
struct ExtendedRow
{
    uint32_t uScanCode;
    uint32_t uEvdev;
};
// GetKeyText adds 8 to these evdev numbers: 0xC8 gives 103 here and is looked up in xkb as key
// 111.
const ExtendedRow c_aExtended[] = {
    {0x9C, 96},  {0x9D, 97},  {0xB5, 98},  {0xB7, 99},  {0xB8, 100}, {0xC5, 119}, {0xC7, 102},
    {0xC8, 103}, {0xC9, 104}, {0xCB, 105}, {0xCD, 106}, {0xCF, 107}, {0xD0, 108}, {0xD1, 109},
    {0xD2, 110}, {0xD3, 111}, {0xDB, 125}, {0xDC, 126}, {0xDD, 127},
};

class XkbLayout : public IKeyboardLayout
{
public:
    // Takes over the caller's references to the context and the keymap; the destructor releases
    // them.
    XkbLayout(xkb_context* pContext, xkb_keymap* pKeymap) : m_pContext(pContext), m_pKeymap(pKeymap)
    {
        m_pPlain = xkb_state_new(m_pKeymap);
        m_pShifted = xkb_state_new(m_pKeymap);
        // A modifier's index depends on the keymap, so it is looked up by name. Without a Shift
        // modifier the shifted state answers like the plain one.
        const xkb_mod_index_t uShift = xkb_keymap_mod_get_index(m_pKeymap, XKB_MOD_NAME_SHIFT);
        if (m_pShifted && uShift != XKB_MOD_INVALID)
            xkb_state_update_mask(m_pShifted, 1u << uShift, 0, 0, 0, 0, 0);
    }
    ~XkbLayout() override
    {
        // The unref calls accept null, which covers a state that could not be created.
        xkb_state_unref(m_pShifted);
        xkb_state_unref(m_pPlain);
        xkb_keymap_unref(m_pKeymap);
        xkb_context_unref(m_pContext);
    }
    // Text needing more than seven bytes plus the terminator is dropped whole, because xkb would
    // have cut it.
    void GetKeyText(uint32_t uScanCode, bool bShift, char (&acText)[8]) override
    {
        acText[0] = '\0';
        const uint32_t uEvdev = EvdevKeyOfScanCode(uScanCode);
        xkb_state* pState = bShift ? m_pShifted : m_pPlain;
        if (uEvdev == 0 || !pState)
            return;
        // xkb numbers keys as evdev + 8; a dead key has no text.
        const int n = xkb_state_key_get_utf8(pState, uEvdev + 8, acText, sizeof(acText));
        // Delete prints DEL here but no character in a text field.
        if (n < 0 || n >= static_cast<int>(sizeof(acText)) || (n == 1 && acText[0] == '\x7F'))
            acText[0] = '\0';
    }
    bool IsCapsLockOn() override { return (SDL_GetModState() & KMOD_CAPS) != 0; }

private:
    xkb_context* m_pContext;
    xkb_keymap* m_pKeymap;
    xkb_state* m_pPlain = nullptr;
    xkb_state* m_pShifted = nullptr;
};

IKeyboardLayout* g_pInstalled = nullptr;
std::unique_ptr<IKeyboardLayout> g_pSystem;
// Remembers a failed build too, so a missing keymap is not compiled again on each call.
bool g_bSystemTried = false;
} // namespace

uint32_t EvdevKeyOfScanCode(uint32_t uScanCode)
{
    if (uScanCode >= 1 && uScanCode <= 88)
        return uScanCode;
    for (const ExtendedRow& row : c_aExtended)
        if (row.uScanCode == uScanCode)
            return row.uEvdev;
    return 0;
}

std::unique_ptr<IKeyboardLayout> CreateXkbLayout(const char* pszLayout)
{
    xkb_context* pContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!pContext)
        return nullptr;
    xkb_rule_names names = {};
    names.layout = pszLayout && *pszLayout ? pszLayout : "gb";
    xkb_keymap* pKeymap = xkb_keymap_new_from_names(pContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!pKeymap)
    {
        xkb_context_unref(pContext);
        return nullptr;
    }
    return std::make_unique<XkbLayout>(pContext, pKeymap);
}

IKeyboardLayout* GetKeyboardLayout()
{
    if (g_pInstalled)
        return g_pInstalled;
    if (!g_bSystemTried)
    {
        g_bSystemTried = true;
        g_pSystem = CreateXkbLayout(std::getenv("XKB_DEFAULT_LAYOUT"));
    }
    return g_pSystem.get();
}

void SetKeyboardLayout(IKeyboardLayout* pLayout)
{
    // The pointer is borrowed, and the system layout stays built behind it.
    g_pInstalled = pLayout;
}
} // namespace XPlatformInput
