// Typed text and key edges from the "Keyboard" source, for text fields and
// the debug entities. It reads the raw key values, so bindings and channel
// blocking do not touch it. Characters come from the system's keyboard
// layout (a key gives what is printed on it); held keys repeat.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "xbase/QorPtr.h"

class InputSource;

class DebugKeyboard : public QorAutoObject
{
public:
    static constexpr uint32_t kTextCapacity = 32;
    static constexpr uint32_t kRepeatDelayMs = 500;
    static constexpr uint32_t kRepeatIntervalMs = 75;

    // Takes the registered "Keyboard" source (none: the object does nothing).
    DebugKeyboard();
    ~DebugKeyboard() override;

    // Fills both character maps from the current keyboard layout: each key's
    // character on its own and with Shift, packed as its UTF-8 bytes (first
    // byte lowest, at most 3).
    void BuildCharacterMaps();
    // Once per frame.
    void Update();
    // The clock a held key's repeat counts on, in milliseconds: the engine's
    // wall clock, or (not null) the one a scripted player's keys follow. A
    // script holds its keys for steps, and a step of a loaded machine's frame
    // can take longer than the repeat's delay on the wall clock, so that a key
    // held for a few steps would type its character several times.
    static void SetRepeatClock(uint32_t (*pfnMilliseconds)());
    // The text typed since the last call (terminated); the buffer empties.
    const char* TakeText();

    bool WasPressed(const char* pszKey) const { return WasPressed(GetKeyIndex(pszKey)); }
    bool WasReleased(const char* pszKey) const { return WasReleased(GetKeyIndex(pszKey)); }
    float GetValue(const char* pszKey) const { return GetValue(GetKeyIndex(pszKey)); }
    int32_t GetKeyIndex(const char* pszKey) const;
    bool WasPressed(int32_t nKey) const;
    bool WasReleased(int32_t nKey) const;
    float GetValue(int32_t nKey) const;

    // The packed character of a key (0 when it has none).
    uint32_t GetCharacter(uint32_t uKey, bool bShifted) const;

    bool m_bTextChanged = false;
    bool m_bAutoRepeat = false;
    int32_t m_nRepeatKey = -1;
    uint32_t m_uNextRepeat = 0;

private:
    bool AppendKey(uint32_t uKey);

    QorPtr<InputSource> m_pSource;
    uint32_t m_uKeyCount = 0;
    std::vector<float> m_Current;
    std::vector<float> m_Previous;
    char m_acText[kTextCapacity + 1] = {};
    char m_acTaken[kTextCapacity + 1] = {};
    uint32_t m_uTextLength = 0;
    bool m_bCapsLock = false;
    bool m_bShift = false;
    std::map<uint32_t, uint32_t> m_Unshifted;
    std::map<uint32_t, uint32_t> m_Shifted;
};
