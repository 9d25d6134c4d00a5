// The user manager's side of the input chain: the channel table with its
// flags and the default bindings every local player starts with. (The
// local players themselves join it later.)
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class InputBinder;
class InputSource;

class UserMan
{
public:
    // One row of the channel table.
    struct ChannelRow
    {
        const char* pszName;
        uint8_t uRecorded;
        uint8_t uAnyInput;
    };
    // The 82 channels in their registration order (the order is part of the
    // replay and network formats).
    static constexpr uint32_t kChannelCount = 82;
    static const ChannelRow c_aChannels[kChannelCount];

    // Registers the channel when it is not known yet and stores its two flag
    // bytes; E_FAIL (reported) when the table is full.
    static HRESULT SetChannelFlags(const char* pszName, bool bRecorded, bool bAnyInput);
    // Registers the whole table, in order.
    static void RegisterChannels();
    // The flag bytes of a channel (0, reported, beyond the table).
    static uint8_t IsChannelRecorded(uint32_t uChannel);
    static uint8_t IsChannelAnyInput(uint32_t uChannel);

    // Fills the binder with the default tree of every channel the table
    // names: keyboard and mouse always, the pad and pointer of pad number
    // nPad (0 to 7) when it has one (-1: a guest, keyboard and mouse only),
    // and the player's own "AnyInput" source when given. Channels whose
    // tree has nothing left to read are unbound; channels not registered
    // are skipped; other entries stay as they were.
    static void SetDefaultBindings(int32_t nPad, InputSource* pAnyInput, InputBinder* pBinder);
};
