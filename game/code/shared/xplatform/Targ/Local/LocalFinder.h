// Local matchmaking through a registry folder shared by the processes of
// one machine. A host announces its session by keeping one entry file in
// the folder (its confab code, its address and the game's match page),
// rewritten every second while it may advertise and removed when the
// announcement or the session ends. A searcher reads the folder and tells
// the game of matches as entries appear, change and vanish (an entry not
// rewritten for five seconds counts as gone).
//
// Invites travel through the same folder: an inviter leaves a copy of its
// session's entry under the invited gamer's code ("<code>.invite"). While
// the game holds an invite check, the first invite for one of this
// machine's gamers answers it and is taken out of the folder; a check whose
// lobby names an entry of the folder is answered with that entry at once.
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

// What a host's announce said of its match, for searchers to filter on:
// the online set-up screens' announce carries it ("AnnounceQuickMatch");
// a plain announce leaves it unset and every search finds the match.
struct LocalFilter
{
    static constexpr uint32_t kAny = 0xFFFFFFFFu;
    bool bSet = false;
    bool bRanked = false;
    uint32_t uGameType = 0;
    uint32_t uRoundType = 0;
    uint32_t uSchemeHash = 0;
    uint32_t uMaxWins = 0;
    uint32_t uPubSlots = 0;
    uint32_t uPriSlots = 0;
};

struct LocalEntry
{
    uint64_t uConfabCode = 0;
    uint64_t uAddress = 0;
    LocalFilter filter;
    // The game's match page; empty when the host gave none.
    Handle<DataPageImpl> applet;
};

class LocalFinder
{
public:
    static constexpr uint32_t kMagic = 0x4745524Cu; // "LREG"
    static constexpr uint32_t kVersion = 2;
    // Magic, version, confab code, address, the filter's eight words and
    // the page's length.
    static constexpr uint32_t kHeader = 4 + 4 + 8 + 8 + 8 * 4 + 4;
    // Largest entry file read.
    static constexpr uint32_t kMaxEntry = 16384;
    static constexpr uint32_t kRefreshMs = 1000;
    static constexpr uint32_t kExpiryMs = 5000;
    static constexpr uint32_t kScanMs = 200;
    static constexpr const char* kSuffix = ".entry";
    static constexpr const char* kInviteSuffix = ".invite";

    LocalFinder(CommonImpl& service, SwitchImpl* pSwitch, LocalSession& session, const std::string& folder);
    ~LocalFinder();
    LocalFinder(const LocalFinder&) = delete;
    LocalFinder& operator=(const LocalFinder&) = delete;

    // "FinderAnnounceReq" (the host's finder then lists its own match) and
    // "FinderDiscoverReq" (or forms built on them), "FinderKillReq", "FinderCanAdvertise", the game's
    // "ConfabMatchData" and "InviteCheck"; false for other forms.
    bool Despatch(const Handle<DataPageImpl>& page);
    // Refreshes the own entry and scans the folder (for matches while
    // discovering, for invites while a check is held) when their time
    // comes.
    void Pump();
    // The gamers signed in on this machine, whom invites may name.
    void SetGamers(const std::vector<uint64_t>& gamers) { m_Gamers = gamers; }
    bool IsInviteCheckHeld() const { return bool(m_InviteCheck); }
    // The session ended: the own entry goes.
    void SessionEnded();

    // The confab code this device announces; 0 when none.
    uint64_t GetAnnouncedCode() const { return m_Announced; }
    const std::string& GetFolder() const { return m_Folder; }
    // The matches told to the game, by confab code.
    uint32_t GetKnownCount() const { return static_cast<uint32_t>(m_Known.size()); }

    // The file name of an invite for the gamer, and of a match's entry.
    static std::string InviteName(uint64_t uGamerCode);
    static std::string EntryName(uint64_t uConfabCode);

    // The filter an announce request carries (unset for a plain one), and
    // whether an entry's filter passes a discover request's fields: its
    // kind of game ("Mode" ranked or not, "GameType"), "RoundType",
    // "SchemeHash" unless the request leaves them open (0xFFFFFFFF), rounds
    // to win up to "MaxWins" (unless open), a slot count from "MinSlots" to
    // "MaxSlots" and a public slot. A plain discover request (without the fields) and an
    // unset filter pass.
    static LocalFilter ReadAnnounce(const Handle<DataPageImpl>& request);
    static bool Passes(const LocalFilter& filter, const Handle<DataPageImpl>& discover);

    // The entry's file bytes.
    static std::vector<uint8_t> WriteEntry(DataDictImpl& dict, const LocalEntry& entry);
    // False for bytes that are not a whole, well-formed entry.
    static bool ReadEntry(DataDictImpl& dict, const uint8_t* pBytes, uint32_t uSize, LocalEntry* pEntry);

private:
    void WriteOwn();
    void RemoveOwn();
    void Scan();
    void ScanInvites();
    // Answers the held check with the entry, for the gamer.
    void AnswerInvite(const LocalEntry& entry, uint64_t uGamerCode);
    // The entry file of the folder read and checked; false after a report
    // once per version of the file.
    bool ReadFile(const std::string& name, LocalEntry* pEntry, std::vector<uint8_t>* pBytes);
    void Answer(const char* pszForm, Result uResult);
    void Notice(const char* pszForm, const LocalEntry& entry);
    // The announcing host's finder lists its own match, so the host opens
    // its session through the same finder list a searcher does.
    void NoticeOwn();

    CommonImpl& m_Service;
    SwitchImpl* m_pSwitch;
    LocalSession& m_Session;
    std::string m_Folder;
    LocalFolder m_Files;
    uint64_t m_Announced = 0;
    bool m_bAdvertise = true;
    bool m_bDiscovering = false;
    LocalFilter m_Filter;
    // The discover request in force (its fields filter the entries).
    Handle<DataPageImpl> m_Discover;
    Handle<DataPageImpl> m_Applet;
    uint32_t m_NextRefresh = 0;
    uint32_t m_NextScan = 0;
    // What was told of each match: its entry bytes.
    std::map<uint64_t, std::vector<uint8_t>> m_Known;
    // The game's outstanding invite check, and the gamers it may answer.
    Handle<DataPageImpl> m_InviteCheck;
    std::vector<uint64_t> m_Gamers;
    uint32_t m_NextInviteScan = 0;
    // Files already reported as refused, with their time stamps.
    std::set<std::pair<std::string, int64_t>> m_Refused;
};
} // namespace XPlatform
