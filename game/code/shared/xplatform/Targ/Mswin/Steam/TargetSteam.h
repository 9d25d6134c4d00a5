// The online platform target: the switch builds it for the name "Steam".
// It owns the online, system and persistence services; ticking them and
// offering them the pages are its base's. Its services reach the online
// service (a Redis server) through the flat interface of SteamApi.h.
#pragma once

#include <string>

#include "xplatform/Impl/TargetImpl.h"

namespace XPlatform
{
class SwitchImpl;

// What the command line changes of the target file: the account
// ("/ONLINEACCOUNT:<name>"), the service's address ("/ONLINESERVICE:")
// and the account's key file ("/ONLINEKEY:"); empty keeps the file's. Two
// processes from one data root so sign in as two players.
struct OnlineOverrides
{
    std::string account;
    std::string service;
    std::string keyFile;
};
void SetOnlineOverrides(const OnlineOverrides& overrides);
OnlineOverrides GetOnlineOverrides();

class TargetSteam : public TargetImpl
{
public:
    ~TargetSteam() override;

    // The set-up: the state datum, the online service with its sign-in,
    // the system and persistence services, then the target's own bind.
    static void Init(TargetSteam* pTarget, Script::Datum* pConfig, DataDictImpl* pDict, SwitchImpl* pSwitch);
    static Handle<TargetSteam> Create(Script::Datum* pConfig, DataDictImpl* pDict, SwitchImpl* pSwitch);
};
} // namespace XPlatform
