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
    // Update runs once per logical step. Held keys repeat by those steps,
    // not by the wall clock: a stalled frame (a load, a slow machine) must
    // not type a key held for a moment twice.
    static constexpr uint32_t kStepMs = 33;

    // Takes the registered "Keyboard" source (none: the object does nothing).
    DebugKeyboard();
    ~DebugKeyboard() override;

    // Fills both character maps from the current keyboard layout: each key's
    // character on its own and with Shift, packed as its UTF-8 bytes (first
    // byte lowest, at most 3).
    void BuildCharacterMaps();
    // Once per logical step.
    void Update();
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
    uint32_t m_uNextRepeat = 0; // on m_uStepClock
    uint32_t m_uStepClock = 0; // the updates so far, in milliseconds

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
