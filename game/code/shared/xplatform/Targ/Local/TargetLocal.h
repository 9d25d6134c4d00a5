// The local target: stands in for a platform backend on this system. Its
// services keep their bases' class identities and answer on the switch's
// worker thread by pushing pages onto the switch's main pipe.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xplatform/Impl/TargetImpl.h"

class XFileSystemStorage;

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
    // Area name to "User" (a folder per gamer) or "Title" (read-only).
    std::vector<std::pair<std::string, std::string>> storageMap;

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

// Stored files, in the data folder of this machine: ordinary areas in a
// folder per gamer code, the title-data area read-only. "StorageMap" of the
// target file says which areas exist and which of the two each is.
class PersistLocal : public PersistImpl
{
public:
    ~PersistLocal() override;
    void Attach(SwitchImpl* pSwitch, const LocalIdentity& identity);
    bool Despatch(const Handle<DataPageImpl>& page) override;

    // Longest file name a request may give.
    static constexpr size_t kMaxName = 64;
    // Largest stored file a load hands back.
    static constexpr uintmax_t kMaxFile = 64u << 20;

private:
    // One file of a request: "Exists" and "Result", with "FileCode" and
    // "Date" for an enumeration and "Data" for a load.
    void Serve(DataPageImpl& file, uint64_t uGamerCode, ServiceForm eRequest);
    // The file's path below the data folder; empty when the name or area
    // is refused. bReadOnly is set for the title-data area.
    std::string PathOf(const DataPageImpl& file, uint64_t uGamerCode, bool* pbReadOnly) const;

    SwitchImpl* m_pSwitch = nullptr;
    LocalIdentity m_Identity;
    ::XFileSystemStorage* m_pFiles = nullptr;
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
