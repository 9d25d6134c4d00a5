// The local target: stands in for a platform backend on this system. Its
// services keep their bases' class identities and answer on the switch's
// worker thread by pushing pages onto the switch's main pipe.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xplatform/Impl/TargetImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"
#include "xplatform/XPlatformResult.h"

class XFileSystemStorage;

namespace XPlatform
{
class SwitchImpl;
class LocalFinder;
struct LocalAwardFile;
struct LocalLeaderboardFile;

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
    // The session's device, port and player limit: "local_identity"'s
    // "device_code" and "confab_port", then "max_players" and
    // "impairment" ("loss", "reorder", "duplicate", "delay" in percent,
    // "delay_ms", "seed").
    LocalSessionSettings session;
    // The registry folder of local matchmaking ("registry_folder"). By
    // default "Registry" in the user-data folder: two game processes of one
    // user started with the default settings share that folder and so meet.
    // Processes given user-data folders of their own ("/USERDATA:") are kept
    // to them, and name one folder both share. Empty: no matchmaking.
    std::string registryFolder = "Registry";
    // Names the text verification refuses ("refused_words": each entry's
    // value, or its name when it has none), compared without regard to
    // case; none by default.
    std::vector<std::string> refusedWords;

    // Reads what the configuration gives; the rest keeps its default.
    void Read(const Script::Datum* pConfig);
    // The registry folder the finder works in: a relative one below the
    // user-data folder, as the player's files are, an absolute one as it
    // is. Empty (no matchmaking) when matchmaking is off or the user-data
    // folder is unresolved, cannot be named or cannot be written: a
    // relative folder is never taken from the current folder, which is the
    // data root.
    std::string GetRegistryPath() const;
};

// The data folder of this machine through the storage layer: whole reads,
// and saves that replace a file only once it is complete.
class LocalFolder
{
public:
    LocalFolder() = default;
    ~LocalFolder();
    LocalFolder(const LocalFolder&) = delete;
    LocalFolder& operator=(const LocalFolder&) = delete;

    void SetRoot(const std::string& folder);
    // The player's folder of a target file's "data_folder": a relative one
    // lies in the user-data folder (never in the data root the game runs
    // in), an absolute one is taken as it is. Below an unusable user-data
    // folder nothing is saved; with no user-data folder at all nothing is
    // read either.
    void SetUserRoot(const std::string& folder);
    // The path below the folder names a regular file.
    bool Exists(const std::string& path) const;
    // The whole file; false when it is missing, larger than uMax bytes or
    // cannot be read.
    bool Read(const std::string& path, uintmax_t uMax, XtsVector<char>& data) const;
    // Creates the path's folders; false when the file could not be saved
    // whole (the old one is then left as it was).
    bool Save(const std::string& path, const char* pData, uint32_t uSize) const;
    // The time stamp of the file's last write, 0 when unknown.
    uint64_t GetDate(const std::string& path) const;

private:
    std::string m_Root;
    ::XFileSystemStorage* m_pFiles = nullptr;
    bool m_bReadable = true;
    bool m_bWritable = true;
};

// Sign-in of gamers, their presence and involvement, awards and
// achievements, and leaderboards. Awards and achievements live in one file
// per gamer under the data folder ("Awards/<gamer code>.txt"), each
// leaderboard in a file of its own ("Leaderboards/<board>.txt"). The
// umpire's enter- and leave-play pages are appended to the leaderboard
// file, each as its length (4 bytes, little-endian) and then the page byte
// form.
class OnlineLocal : public OnlineImpl
{
public:
    static constexpr const char* kLeaderboardFile = "Leaderboard.bin";
    // The leaderboard file is read whole before each append: past this size
    // it is left as it is and the cards are dropped with a report.
    static constexpr uint32_t kMaxLeaderboard = 16u << 20;

    OnlineLocal();
    ~OnlineLocal() override;

    void Attach(SwitchImpl* pSwitch, const LocalIdentity& identity);
    // The session's datagrams and its confab target.
    void Pump() override;
    bool Despatch(const Handle<DataPageImpl>& page) override;

    LocalSession* GetSession() const { return m_Session.get(); }
    // A test hook: raises the switch's dialog of the name ("DialogReq", or
    // "PriDialogReq" for one with "Pri") towards the game, as the platform
    // does; its dialog code, 0 when no dialog of that name is configured.
    // Any thread may call it.
    uint32_t RaiseDialog(const char* pszName);
    LocalFinder* GetFinder() const { return m_Finder.get(); }
    // Voice requests of the game, kept as they came (form code, rival).
    const std::vector<std::pair<uint32_t, uint64_t>>& GetVoiceRequests() const { return m_VoiceRequests; }

    // The presence last set for the gamer (empty when none), and the
    // involvement mask last told.
    std::string GetPresence(uint64_t uGamerCode) const;
    uint32_t GetInvolved(uint64_t uGamerCode) const;

    // How "PortalReadLeaderboard" and "PortalWriteLeaderboard" are answered,
    // for tests of the game's waiting and failure paths: at once (the
    // default), never (the ticket stays pending), with a failure, after a
    // delay of the engine clock, or as a success without an answer page.
    // Any thread may set it; it holds for the requests that arrive after.
    enum LeaderboardAnswer : uint32_t
    {
        kLeaderboard_Now,
        kLeaderboard_Pending,
        kLeaderboard_Failed,
        kLeaderboard_Delayed,
        kLeaderboard_Empty,
    };
    void SetLeaderboardAnswer(LeaderboardAnswer eAnswer, uint32_t uDelayMs = 0);

private:
    void Answer(Handle<DataPageImpl>& page);
    // The answer to a ticketed request: its "Gophid", the result and the
    // answer pages.
    void AnswerTicket(const DataPageImpl& request, Result uResult, const HandleVector<ObjectImpl>& answers);
    void OpenPortal(const DataPageImpl& request);
    // Records the names of the request's list (awards or achievements) in
    // the gamer's file and answers with one page per recorded name.
    void Record(const DataPageImpl& request, bool bAwards);
    void ReadAchievements(const DataPageImpl& request);
    // "PortalTextVerify": one "TextVerify" answer per text of "TextList",
    // in order, passing unless it is a refused word.
    void VerifyTexts(const DataPageImpl& request);
    // A voice request of the game; the off-delay one is
    // "ConfabVoiceSetOffDelay".
    bool IsVoiceRequest(const DataPageImpl& page) const;
    // Appends the page to the leaderboard file; false when it could not.
    bool AppendScores(const DataPageImpl& page) const;
    // The gamer's file; false after the report when it is damaged.
    bool LoadAwards(uint64_t uGamerCode, LocalAwardFile& file) const;
    // A leaderboard request: answered now, held for later or never, as the
    // test setting says.
    void TakeLeaderboardRequest(const Handle<DataPageImpl>& page);
    void AnswerLeaderboard(const DataPageImpl& request);
    // The gamer's row of the board ("NumRows" and "Rows") for the filter
    // "Single"; the ranked window of the board for the screens' filters.
    void ReadLeaderboard(const DataPageImpl& request);
    void ReadRankedLeaderboard(const DataPageImpl& request, const std::string& filter);
    // "LeaderboardsEnumReq": the boards of the target file's
    // "LeaderboardInfo", one "LeaderboardsEnumData" each.
    void ListLeaderboards(const DataPageImpl& request);
    // Sets the gamer's columns of the board and saves it; a score no better
    // than the gamer's stored one leaves the board as it was.
    void WriteLeaderboard(const DataPageImpl& request);
    // Whether the write's score (its column of id -1 in "ColumnsIds") loses
    // to the gamer's stored score on a board the target file lists, by the
    // board's sort (-1: lower is better, 1: higher): a slower time of a
    // mission played again leaves the best standing, as the online
    // service's boards keep it. A board whose sort is 0 (the latest wins)
    // or that says "always", one not listed, or no stored score: false.
    bool KeepsStoredScore(const DataPageImpl& request, const LocalLeaderboardFile& board,
                          const std::vector<std::pair<std::string, int64_t>>& values);
    // The board of the request's "Leaderboard"; false for a name that is not
    // a board's, or a damaged file (reported).
    bool LoadLeaderboard(const DataPageImpl& request, std::string& path, LocalLeaderboardFile& board) const;

    SwitchImpl* m_pSwitch = nullptr;
    LocalIdentity m_Identity;
    LocalFolder m_Folder;
    std::vector<uint64_t> m_Gamers;
    std::vector<std::pair<uint64_t, std::string>> m_Presence;
    std::vector<std::pair<uint64_t, uint32_t>> m_Involved;
    std::unique_ptr<LocalSession> m_Session;
    std::unique_ptr<LocalFinder> m_Finder;
    std::vector<std::pair<uint32_t, uint64_t>> m_VoiceRequests;
    std::atomic<uint32_t> m_LeaderboardAnswer{kLeaderboard_Now};
    std::atomic<uint32_t> m_LeaderboardDelayMs{0};
    // Delayed leaderboard requests and the engine-clock time each is due.
    std::vector<std::pair<Handle<DataPageImpl>, uint32_t>> m_HeldLeaderboard;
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
    void Attach(SwitchImpl* pSwitch, const LocalIdentity& identity);
    bool Despatch(const Handle<DataPageImpl>& page) override;

    // Test settings of the answers to stored-file requests, as a real
    // platform may give them: answered from the folder (the default),
    // never answered, failed (overall and per file, nothing touched),
    // aborted, every file duplicated, or every file corrupt (a load then
    // gives no bytes). uRequests picks the requests they apply to (bits of
    // kRequest_*); the others are answered from the folder.
    enum FileAnswer : uint32_t
    {
        kFile_Now,
        kFile_Pending,
        kFile_Failed,
        kFile_Aborted,
        kFile_Duplicated,
        kFile_Corrupt,
    };
    enum : uint32_t
    {
        kRequest_Enum = 1,
        kRequest_Load = 2,
        kRequest_Save = 4,
        kRequest_All = 7,
    };
    void SetFileAnswer(FileAnswer eAnswer, uint32_t uRequests = kRequest_All);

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
    LocalFolder m_Folder;
    std::atomic<uint32_t> m_FileAnswer{kFile_Now};
    std::atomic<uint32_t> m_FileRequests{kRequest_All};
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
