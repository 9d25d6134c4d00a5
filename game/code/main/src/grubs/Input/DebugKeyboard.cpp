/*
 * Turns raw key values into typed text and press or release edges by comparing the values of two
 * successive updates. Update takes the new values, passes fresh presses through AppendKey into the
 * text buffer and then handles the held key's repeat. BuildCharacterMaps has to run first, since a
 * key missing from the maps types nothing. Text collects until TakeText empties the buffer.
 */
#include "grubs/Input/DebugKeyboard.h"

#include <cstring>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "platform/input/XKeyboardLayout.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

namespace
{
// A press is a step from below kUp to above kDown between two updates, a release the reverse;
// values in between count as neither.
constexpr float kDown = 0.9f;
constexpr float kUp = 0.1f;
// One clock for all DebugKeyboard objects; while it is null, Update uses QorGetMilliseconds.
uint32_t (*g_pfnRepeatClock)() = nullptr;

// The UTF-8 bytes packed first byte lowest; 0 for none or more than 3.
uint32_t Pack(const char* pszText)
{
    const size_t n = std::strlen(pszText);
    if (n == 0)
        return 0;
    if (!QOR_CHECK(n < 4, "Char - Utf8 < 4"))
        return 0;
    // The bytes C3 A9 pack to 0xA9C3.
    uint32_t u = 0;
    for (size_t i = 0; i < n; ++i)
        u |= static_cast<uint32_t>(static_cast<uint8_t>(pszText[i])) << (8 * i);
    return u;
}
} // namespace

void DebugKeyboard::SetRepeatClock(uint32_t (*pfnMilliseconds)())
{
    g_pfnRepeatClock = pfnMilliseconds;
}

DebugKeyboard::DebugKeyboard() : m_pSource(InputSystem::FindSource("Keyboard")) {}

DebugKeyboard::~DebugKeyboard() = default;

void DebugKeyboard::BuildCharacterMaps()
{
    // Cleared before the test below, so a missing layout or device leaves empty maps, not those of
    // an earlier layout.
    m_Unshifted.clear();
    m_Shifted.clear();
    XPlatformInput::IKeyboardLayout* pLayout = XPlatformInput::GetKeyboardLayout();
    InputDevice* pDevice = m_pSource ? m_pSource->GetDevice() : nullptr;
    if (!pLayout || !pDevice)
        return;
    for (uint32_t i = 0; i < pDevice->GetActionCount(); ++i)
    {
        // The layout is asked by key code, but the maps are keyed by action index, the same index
        // m_Current uses.
        const uint32_t uCode = pDevice->GetActionCode(i);
        for (int nShift = 0; nShift < 2; ++nShift)
        {
            char acText[8];
            pLayout->GetKeyText(uCode, nShift != 0, acText);
            if (const uint32_t u = Pack(acText))
                (nShift ? m_Shifted : m_Unshifted)[i] = u;
        }
    }
}

uint32_t DebugKeyboard::GetCharacter(uint32_t uKey, bool bShifted) const
{
    const std::map<uint32_t, uint32_t>& rMap = bShifted ? m_Shifted : m_Unshifted;
    auto it = rMap.find(uKey);
    return it == rMap.end() ? 0 : it->second;
}

// The result says whether the key is a text key, not whether its character was stored: one dropped
// for lack of room still returns true.
bool DebugKeyboard::AppendKey(uint32_t uKey)
{
    // Caps Lock shifts every key, digits and punctuation too.
    const uint32_t uChar = GetCharacter(uKey, m_bCapsLock || m_bShift);
    // Control characters (Return, Tab, Backspace, Escape) are not text.
    if (uChar < 32)
        return false;
    char acBytes[4];
    uint32_t n = 0;
    for (uint32_t u = uChar; u != 0 && n < 3; u >>= 8)
        acBytes[n++] = static_cast<char>(u & 0xFF);
    // A character that does not fit whole is dropped.
    if (m_uTextLength + n > kTextCapacity)
        return true;
    std::memcpy(m_acText + m_uTextLength, acBytes, n);
    m_uTextLength += n;
    m_acText[m_uTextLength] = '\0';
    return true;
}

void DebugKeyboard::Update()
{
    if (!m_pSource)
        return;
    // The last update's values become m_Previous without a copy; the old ones left in m_Current
    // are overwritten below.
    m_Current.swap(m_Previous);
    m_bTextChanged = false;
    const uint32_t uDeviceKeys = m_pSource->GetValueCount();
    // The key count only grows. If the device later reports fewer keys, the rest read as 0 and so
    // come up as released.
    if (uDeviceKeys > m_uKeyCount)
    {
        m_uKeyCount = uDeviceKeys;
        m_Current.resize(m_uKeyCount, 0.0f);
        m_Previous.resize(m_uKeyCount, 0.0f);
    }
    for (uint32_t i = 0; i < m_uKeyCount; ++i)
        m_Current[i] = i < uDeviceKeys ? m_pSource->GetValue(i) : 0.0f;

    XPlatformInput::IKeyboardLayout* pLayout = XPlatformInput::GetKeyboardLayout();
    m_bCapsLock = pLayout && pLayout->IsCapsLockOn();
    // GetValue reads m_Current, so this must follow the loop that fills it and precede the first
    // AppendKey.
    m_bShift = GetValue("Lshift") > kDown || GetValue("Rshift") > kDown;

    const uint32_t uNow = g_pfnRepeatClock ? g_pfnRepeatClock() : QorGetMilliseconds();
    for (uint32_t i = 0; i < m_uKeyCount && m_uTextLength < kTextCapacity; ++i)
    {
        if (!(m_Current[i] > kDown && m_Previous[i] < kUp))
            continue;
        m_bTextChanged |= AppendKey(i);
        // Keys without text arm the repeat too, which the editing keys below depend on. Of several
        // new presses the highest index wins.
        if (m_bAutoRepeat)
        {
            m_nRepeatKey = static_cast<int32_t>(i);
            m_uNextRepeat = uNow + kRepeatDelayMs;
        }
    }

    if (m_bAutoRepeat && m_nRepeatKey >= 0)
    {
        const uint32_t uKey = static_cast<uint32_t>(m_nRepeatKey);
        if (!(uKey < m_uKeyCount && m_Current[uKey] > kDown))
        {
            m_nRepeatKey = -1;
            m_uNextRepeat = 0;
        }
        else if (static_cast<int32_t>(uNow - m_uNextRepeat) >= 0)
        {
            // The signed difference survives the clock's wrap: with uNow at 5 and a due time of
            // 0xFFFFFFFB it is 10, so the repeat is due.
            if (AppendKey(uKey))
                m_bTextChanged = true;
            else
            {
                // The editing keys repeat as new presses.
                static const char* const c_apszEditKeys[] = {"Delete", "Backspace", "Right", "Left"};
                for (const char* pszKey : c_apszEditKeys)
                    if (GetKeyIndex(pszKey) == m_nRepeatKey)
                        m_Previous[uKey] = 0.0f;
            }
            // Counted from now, not from the due time, so a long frame yields one repeat and no
            // burst.
            m_uNextRepeat = uNow + kRepeatIntervalMs;
        }
    }
}

const char* DebugKeyboard::TakeText()
{
    // The copy includes the terminator. The returned text stays intact while new keys are typed,
    // until the next TakeText overwrites it.
    std::memcpy(m_acTaken, m_acText, m_uTextLength + 1);
    m_uTextLength = 0;
    m_acText[0] = '\0';
    return m_acTaken;
}

int32_t DebugKeyboard::GetKeyIndex(const char* pszKey) const
{
    InputDevice* pDevice = m_pSource ? m_pSource->GetDevice() : nullptr;
    if (!pDevice || !pszKey)
        return -1;
    const int32_t nIndex = pDevice->FindActionIndex(pszKey);
    return nIndex < 0 ? -1 : nIndex;
}

bool DebugKeyboard::WasPressed(int32_t nKey) const
{
    const uint32_t u = static_cast<uint32_t>(nKey);
    return nKey >= 0 && u < m_uKeyCount && m_Current[u] > kDown && m_Previous[u] < kUp;
}

bool DebugKeyboard::WasReleased(int32_t nKey) const
{
    const uint32_t u = static_cast<uint32_t>(nKey);
    return nKey >= 0 && u < m_uKeyCount && m_Current[u] < kUp && m_Previous[u] > kDown;
}

float DebugKeyboard::GetValue(int32_t nKey) const
{
    const uint32_t u = static_cast<uint32_t>(nKey);
    return nKey >= 0 && u < m_uKeyCount ? m_Current[u] : 0.0f;
}
