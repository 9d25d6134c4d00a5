// The local target: stands in for a platform backend on this system. Its
// services keep their bases' class identities and answer on the switch's
// worker thread by pushing pages onto the switch's main pipe.
#pragma once

#include <cstdint>
#include <string>

#include "xplatform/Impl/TargetImpl.h"

namespace XPlatform
{
class SwitchImpl;

// Who this machine's player is, from the target file's "local_identity":
// one login and the gamer it signs in as. Two processes run as two players
// by using two target files.
struct LocalIdentity
{
    uint64_t uLoginCode = 1;
    std::string loginName = "Player";
    uint64_t uGamerCode = 1;
    std::string gamerName = "Player";
    std::string dataFolder = "LocalData";

    // Reads what the configuration gives; the rest keeps its default.
    void Read(const Script::Datum* pConfig);
};

class OnlineLocal : public OnlineImpl
{
};

// Sign-in: the bridge's open and kill requests.
class SystemLocal : public SystemImpl
{
public:
    void Attach(SwitchImpl* pSwitch, const LocalIdentity& identity);
    bool Despatch(const Handle<DataPageImpl>& page) override;

private:
    // An answer of the form onto the main pipe; the fields are set by the
    // caller before it goes.
    void Answer(Handle<DataPageImpl>& page);

    SwitchImpl* m_pSwitch = nullptr;
    LocalIdentity m_Identity;
};

class PersistLocal : public PersistImpl
{
};

class TargetLocal : public TargetImpl
{
public:
    // The start-up of a backend's target: an empty settings datum, the
    // three services and their Inits, then the target's own Init. The
    // switch owns the target and outlives it.
    static Handle<TargetLocal> Create(Script::Datum* pTargetConfig, DataDictImpl* pDict, SwitchImpl* pSwitch);
};
} // namespace XPlatform
