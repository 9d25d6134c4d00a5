// The user manager's tables, shared by its source files (not for callers).
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

// One local player slot.
struct UserManPeep
{
    uint32_t uFlags = 0;
    int32_t nPad = -1;
    int32_t nGuiUser = -1;
    int32_t nSlot = -1;
    int32_t nHost = -1;
    XPlatform::Handle<XPlatform::GamerImpl> gamer;
    XPlatform::Handle<XPlatform::RivalImpl> login;
    QorPtr<InputBinder> apBinders[UserMan::kMaxBinders];
    QorPtr<InputTarget> apTargets[UserMan::kMaxTargets];
    XString itemName;
    QorPtr<UserMan::LocalSource> pAnyInput;
    // The last evaluation of the top binder (blocked channels already 0)
    // and what it was made under: while the value epoch, the binder and
    // the channel count stay, a step hands these on without evaluating;
    // when only source values changed since, only the channels whose
    // leaves read them are evaluated again.
    bool bCached = false;
    uint32_t uCacheEpoch = 0;
    const InputBinder* pCacheBinder = nullptr;
    uint32_t uCacheCount = 0;
    float fCacheLevel = 0.0f;
    float afCache[InputSystem::kChannelLimit] = {};
    // Which channels read which source value, sorted by the value's
    // address, for the binder and table epoch it was made from.
    struct Reader
    {
        const float* pValue;
        uint32_t uChannel;
    };
    std::vector<Reader> readers;
    const InputBinder* pReadersBinder = nullptr;
    uint32_t uReadersTableEpoch = 0;
    uint32_t uReadersCount = 0;
    bool bReaders = false;
};

namespace UserManState
{
extern UserManPeep g_Peeps[UserMan::kMaxPeeps];
extern int32_t g_nMainPeep;
extern QorPtr<InputDevice> g_pAnyInputDevice;
// One byte per channel; set: the channel reads 0 for every peep.
extern std::vector<uint8_t> g_Blocked;
// Lives only while nobody has joined: it feeds GUI user 0.
extern QorPtr<InputBinder> g_pGlobalBinder;
extern std::vector<UserMan::PadBinding> g_Map;
extern UserManGuiLink g_Gui;
extern UserManPlatform* g_pPlatform;

// "uPeepIndex < kMaxPeeps", reported.
bool CheckPeep(uint32_t uPeep);
uint64_t CodeOf(const XPlatform::GamerImpl* pGamer);
void EnableGuiUser(int32_t nUser, bool bEnable);
void SetItemName(UserManPeep& rPeep, int32_t nPad);
void MakeAnyInputSource(UserManPeep& rPeep);
void SendControllerConnection(uint64_t uCode, bool bConnected, bool bReassigned, int32_t nArg);
} // namespace UserManState
