// Local matchmaking through a registry folder shared by the processes of
// one machine. A host announces its session by keeping one entry file in
// the folder (its confab code, its address and the game's match page),
// rewritten every second while it may advertise and removed when the
// announcement or the session ends. A searcher reads the folder and tells
// the game of matches as entries appear, change and vanish (an entry not
// rewritten for five seconds counts as gone).
//
// Entries are outside input: each is read whole up to a size cap through
// the bounded reader, and its page is read with the page reader's checks.
// Everything runs on the switch's worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"

namespace XPlatform
{
class CommonImpl;
class DataDictImpl;
class LocalSession;
class SwitchImpl;

struct LocalEntry
{
    uint64_t uConfabCode = 0;
    uint64_t uAddress = 0;
    // The game's match page; empty when the host gave none.
    Handle<DataPageImpl> applet;
};

class LocalFinder
{
public:
    static constexpr uint32_t kMagic = 0x4745524Cu; // "LREG"
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kHeader = 4 + 4 + 8 + 8 + 4;
    // Largest entry file read.
    static constexpr uint32_t kMaxEntry = 16384;
    static constexpr uint32_t kRefreshMs = 1000;
    static constexpr uint32_t kExpiryMs = 5000;
    static constexpr uint32_t kScanMs = 200;
    static constexpr const char* kSuffix = ".entry";

    LocalFinder(CommonImpl& service, SwitchImpl* pSwitch, LocalSession& session, const std::string& folder);
    ~LocalFinder();
    LocalFinder(const LocalFinder&) = delete;
    LocalFinder& operator=(const LocalFinder&) = delete;

    // "FinderAnnounceReq" and "FinderDiscoverReq" (or forms built on
    // them), "FinderKillReq", "FinderCanAdvertise" and the game's
    // "ConfabMatchData"; false for other forms.
    bool Despatch(const Handle<DataPageImpl>& page);
    // Refreshes the own entry and scans the folder when their time comes.
    void Pump();
    // The session ended: the own entry goes.
    void SessionEnded();

    // The confab code this device announces; 0 when none.
    uint64_t GetAnnouncedCode() const { return m_Announced; }
    const std::string& GetFolder() const { return m_Folder; }
    // The matches told to the game, by confab code.
    uint32_t GetKnownCount() const { return static_cast<uint32_t>(m_Known.size()); }

    // The entry's file bytes.
    static std::vector<uint8_t> WriteEntry(DataDictImpl& dict, const LocalEntry& entry);
    // False for bytes that are not a whole, well-formed entry.
    static bool ReadEntry(DataDictImpl& dict, const uint8_t* pBytes, uint32_t uSize, LocalEntry* pEntry);

private:
    void WriteOwn();
    void RemoveOwn();
    void Scan();
    void Answer(const char* pszForm, Result uResult);
    void Notice(const char* pszForm, const LocalEntry& entry);
    std::string PathOf(uint64_t uConfabCode) const;

    CommonImpl& m_Service;
    SwitchImpl* m_pSwitch;
    LocalSession& m_Session;
    std::string m_Folder;
    LocalFolder m_Files;
    uint64_t m_Announced = 0;
    bool m_bAdvertise = true;
    bool m_bDiscovering = false;
    Handle<DataPageImpl> m_Applet;
    uint32_t m_NextRefresh = 0;
    uint32_t m_NextScan = 0;
    // What was told of each match: its entry bytes.
    std::map<uint64_t, std::vector<uint8_t>> m_Known;
    // Files already reported as refused, with their time stamps.
    std::set<std::pair<std::string, int64_t>> m_Refused;
};
} // namespace XPlatform
