/*
 * Announces this device's match as a file in a shared folder and finds other matches by scanning
 * that folder. Requests from the game enter through Despatch, which changes the state and answers
 * at once, while Pump does the timed work: rewriting the own entry, scanning for matches and
 * looking for invites. WriteEntry and ReadEntry define the file's bytes. Scan compares the folder
 * with m_Known, the bytes of the matches already told, and posts only the differences to the game.
 * A non-zero m_Announced means that a match of our own is announced, and its code names the file.
 */
#include "xplatform/Targ/Local/LocalFinder.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <random>
#include <system_error>

#include "xbase/Win32Timer.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataSizeImpl.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"

namespace XPlatform
{
namespace
{
// Zero is drawn again because m_Announced uses it for no announcement and ReadEntry refuses it.
// The first half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
uint64_t DrawConfabCode()
{
    static std::random_device s_Device;
    uint64_t uCode = 0;
    while (uCode == 0)
        uCode = uint64_t(s_Device()) << 32 | s_Device();
    return uCode;
}

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& bytes, uint32_t uValue)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& bytes, uint64_t uValue)
{
    PutU32(bytes, static_cast<uint32_t>(uValue));
    PutU32(bytes, static_cast<uint32_t>(uValue >> 32));
}

// A text field's characters up to its terminator (or its end).
bool ReadText(const Handle<DataPageImpl>& page, const char* pszField, std::string* pText)
{
    // The text is cleared only once the field has been read, so a null page or a failed read
    // leaves the caller's string alone.
    XtsVector<char> bytes;
    if (!page || page->GetString(pszField, bytes) != kResult_Success)
        return false;
    pText->clear();
    for (uint32_t u = 0; u < bytes.GetTailSize() && bytes[u] != '\0'; ++u)
        pText->push_back(bytes[u]);
    return true;
}

uint64_t GetU64(XBoundedReader& reader)
{
    // Read in its own statement because the operands of | may be evaluated in either order, and
    // the low half comes first in the file.
    const uint64_t uLow = reader.U32();
    return uLow | uint64_t(reader.U32()) << 32;
}
} // namespace

// An empty folder turns the registry off: announce and discover requests are then answered with a
// failure, and Pump looks for no invites.
LocalFinder::LocalFinder(CommonImpl& service, SwitchImpl* pSwitch, LocalSession& session, const std::string& folder)
    : m_Service(service), m_pSwitch(pSwitch), m_Session(session), m_Folder(folder)
{
    if (!m_Folder.empty())
        m_Files.SetRoot(m_Folder);
}

LocalFinder::~LocalFinder()
{
    RemoveOwn();
}

// The fixed part is 60 bytes: magic 4, version 4, code 8, address 8, eight filter words 32, page
// length 4. The applet page follows. ReadEntry takes the fields in this same order, so a change to
// one needs the same change in the other.
std::vector<uint8_t> LocalFinder::WriteEntry(DataDictImpl& dict, const LocalEntry& entry)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, kMagic);
    PutU32(bytes, kVersion);
    PutU64(bytes, entry.uConfabCode);
    PutU64(bytes, entry.uAddress);
    const LocalFilter& f = entry.filter;
    for (const uint32_t uWord : {f.bSet ? 1u : 0u, f.bRanked ? 1u : 0u, f.uGameType, f.uRoundType, f.uSchemeHash,
                                 f.uMaxWins, f.uPubSlots, f.uPriSlots})
        PutU32(bytes, uWord);
    uint32_t uLength = 0;
    if (entry.applet)
        uLength = MeasureObject(&dict, Handle<ObjectImpl>(entry.applet.Get()));
    PutU32(bytes, uLength);
    if (uLength)
    {
        const size_t uAt = bytes.size();
        bytes.resize(uAt + uLength);
        Handle<DataBuffImpl> stream(new DataBuffImpl(&dict));
        // The pointers are taken after the resize, which may move the vector's storage.
        stream->SetParts(bytes.data() + uAt, bytes.data() + bytes.size(), nullptr, nullptr);
        // A page that fails to write, or comes out at another length than measured, is dropped but
        // the entry is kept: the vector is cut back from 60 to 56 bytes, which removes the old
        // length, and a length of 0 is put in its place.
        if (!stream->WriteObject(Handle<ObjectImpl>(entry.applet.Get())) || stream->GetTotal() != uLength)
            bytes.resize(uAt - 4), PutU32(bytes, 0);
    }
    return bytes;
}

// Checks everything before *pEntry is assigned, so the caller's entry is unchanged when this
// returns false. The bytes come from a shared folder and may be cut short or written by something
// else.
bool LocalFinder::ReadEntry(DataDictImpl& dict, const uint8_t* pBytes, uint32_t uSize, LocalEntry* pEntry)
{
    if (uSize > kMaxEntry)
        return false;
    XBoundedReader reader(pBytes, uSize);
    if (reader.U32() != kMagic || reader.U32() != kVersion)
        return false;
    LocalEntry entry;
    entry.uConfabCode = GetU64(reader);
    entry.uAddress = GetU64(reader);
    const uint32_t uSet = reader.U32();
    const uint32_t uRanked = reader.U32();
    LocalFilter& f = entry.filter;
    f.uGameType = reader.U32();
    f.uRoundType = reader.U32();
    f.uSchemeHash = reader.U32();
    f.uMaxWins = reader.U32();
    f.uPubSlots = reader.U32();
    f.uPriSlots = reader.U32();
    // The two flags are whole words in the file, and values other than 0 and 1 are refused rather
    // than taken as true.
    if (uSet > 1 || uRanked > 1)
        return false;
    f.bSet = uSet == 1;
    f.bRanked = uRanked == 1;
    const uint32_t uLength = reader.U32();
    uint16_t uPort = 0;
    // One Ok check covers the field reads above. The length must equal what is left, so neither a
    // short page nor trailing bytes get through: a 100-byte file has to state 40.
    if (!reader.Ok() || entry.uConfabCode == 0 || !LocalSession::UnpackAddress(entry.uAddress, &uPort) ||
        uLength != reader.Remaining())
        return false;
    if (uLength)
    {
        // The page is read from exactly its bytes and must use them all.
        uint8_t* pHead = const_cast<uint8_t*>(reader.Here());
        Handle<DataBuffImpl> stream(new DataBuffImpl(&dict));
        stream->SetParts(pHead, pHead + uLength, nullptr, nullptr);
        Handle<ObjectImpl> object;
        if (!stream->ReadObject(&object) || stream->GetTotal() != uLength)
            return false;
        // The stream may hold an object that is not a page; the handle is then null and the entry
        // is refused.
        entry.applet = Handle<DataPageImpl>(object);
        if (!entry.applet)
            return false;
    }
    *pEntry = std::move(entry);
    return true;
}

namespace
{
std::string CodeName(uint64_t uCode, const char* pszSuffix)
{
    char szName[32];
    // Sixteen hex digits with leading zeros, so 0x2A gives 000000000000002a before the suffix.
    // With the terminator that is 17 of the 32 characters.
    std::snprintf(szName, sizeof(szName), "%016llx", static_cast<unsigned long long>(uCode));
    return std::string(szName) + pszSuffix;
}
} // namespace

std::string LocalFinder::EntryName(uint64_t uConfabCode)
{
    return CodeName(uConfabCode, kSuffix);
}

// Named after the gamer, so ScanInvites can look up each local gamer's invite directly without
// listing the folder.
std::string LocalFinder::InviteName(uint64_t uGamerCode)
{
    return CodeName(uGamerCode, kInviteSuffix);
}

// A request without a Mode gives a filter with bSet false, which Passes lets through every search.
LocalFilter LocalFinder::ReadAnnounce(const Handle<DataPageImpl>& request)
{
    LocalFilter filter;
    std::string mode;
    if (!ReadText(request, "Mode", &mode))
        return filter;
    filter.bSet = true;
    filter.bRanked = mode == "Ranked";
    request->GetUint32("GameType", filter.uGameType);
    request->GetUint32("RoundType", filter.uRoundType);
    request->GetUint32("SchemeHash", filter.uSchemeHash);
    request->GetUint32("MaxWins", filter.uMaxWins);
    request->GetUint32("PubSlots", filter.uPubSlots);
    request->GetUint32("PriSlots", filter.uPriSlots);
    return filter;
}

// A search without a Mode, or an entry without a filter, passes before any other field is looked
// at, the public slot count included. Otherwise all the conditions must hold, and a field the
// search leaves at kAny does not restrict it.
bool LocalFinder::Passes(const LocalFilter& filter, const Handle<DataPageImpl>& discover)
{
    std::string mode;
    if (!filter.bSet || !ReadText(discover, "Mode", &mode))
        return true;
    uint32_t uGameType = LocalFilter::kAny, uRoundType = LocalFilter::kAny, uScheme = LocalFilter::kAny;
    uint32_t uWins = LocalFilter::kAny, uMin = 0, uMax = LocalFilter::kAny;
    discover->GetUint32("GameType", uGameType);
    discover->GetUint32("RoundType", uRoundType);
    discover->GetUint32("SchemeHash", uScheme);
    discover->GetUint32("MaxWins", uWins);
    discover->GetUint32("MinSlots", uMin);
    discover->GetUint32("MaxSlots", uMax);
    const auto open = [](uint32_t uWanted, uint32_t uHeld) { return uWanted == LocalFilter::kAny || uWanted == uHeld; };
    // "MaxWins" is the most rounds a searcher will play to win.
    const bool bWins = uWins == LocalFilter::kAny || filter.uMaxWins <= uWins;
    // Slot counts are at most 4 each: their sum cannot wrap.
    const uint64_t uSlots = uint64_t(filter.uPubSlots) + filter.uPriSlots;
    // Any mode text other than Ranked counts as unranked, here and in ReadAnnounce.
    return filter.bRanked == (mode == "Ranked") && open(uGameType, filter.uGameType) &&
           open(uRoundType, filter.uRoundType) && open(uScheme, filter.uSchemeHash) && bWins &&
           uSlots >= uMin && uSlots <= uMax && filter.uPubSlots > 0;
}

void LocalFinder::Answer(const char* pszForm, Result uResult)
{
    if (m_pSwitch)
        m_pSwitch->AnswerMethods(pszForm, uResult);
}

// Needs a non-zero m_Announced, which names the file. Rewriting the file also renews its time,
// which is how Scan in other processes sees that the match is still alive, so kRefreshMs has to
// stay below kExpiryMs.
void LocalFinder::WriteOwn()
{
    LocalEntry entry;
    entry.uConfabCode = m_Announced;
    entry.uAddress = m_Session.GetAddress();
    entry.filter = m_Filter;
    entry.applet = m_Applet;
    const std::vector<uint8_t> bytes = WriteEntry(*m_Service.GetDict(), entry);
    QOR_CHECK(m_Files.Save(EntryName(m_Announced), reinterpret_cast<const char*>(bytes.data()),
                           static_cast<uint32_t>(bytes.size())),
              "the registry entry is saved");
    // Set whether or not the save worked, so a failed save is tried again at the next refresh and
    // not on each Pump.
    m_NextRefresh = DeadlineAfter(QorGetMilliseconds(), kRefreshMs);
}

// Does nothing when no match is announced, so it can be called repeatedly.
void LocalFinder::RemoveOwn()
{
    if (!m_Announced)
        return;
    std::error_code error;
    // The overload with an error code does not throw when the file is already gone, as it is after
    // advertising was switched off.
    std::filesystem::remove(std::filesystem::path(m_Folder) / EntryName(m_Announced), error);
    m_Announced = 0;
}

void LocalFinder::SessionEnded()
{
    RemoveOwn();
}

// Returns true for a form it handles, even when the answer is a failure, and false for one that is
// left to others.
bool LocalFinder::Despatch(const Handle<DataPageImpl>& page)
{
    const DataDictImpl* pDict = m_Service.GetDict().Get();
    auto Of = [&](const char* pszForm) {
        const uint32_t uCode = pDict ? pDict->GetCode(pszForm) : 0;
        // Code 0 stands for a form the dictionary does not have and must not match a page.
        return uCode != 0 && page->IsOfForm(uCode);
    };
    if (Of("FinderAnnounceReq"))
    {
        // The entry carries the session's address for joiners, so without one there is nothing to
        // announce.
        if (m_Folder.empty() || !m_Session.GetAddress())
        {
            Answer("FinderOpenAck", kResult_FailedToAnnounceMatch);
            return true;
        }
        // The old file goes first: once m_Announced holds the new code, the old file's name is
        // lost and it could no longer be removed.
        RemoveOwn();
        m_Announced = DrawConfabCode();
        m_bAdvertise = true;
        // The set-up screens' announce carries the match's description
        // (searchers see it before the lobby advertises its own) and the
        // fields searchers filter on.
        m_Filter = ReadAnnounce(page);
        // When the request brings no description, the one already in m_Applet stays and goes into
        // the new entry.
        Handle<DataPageImpl> applet;
        if (page->GetPage("AppletData", applet) == kResult_Success && applet)
            m_Applet = applet;
        WriteOwn();
        Answer("FinderOpenAck", kResult_Running);
        NoticeOwn();
    }
    else if (Of("FinderDiscoverReq"))
    {
        if (m_Folder.empty())
        {
            Answer("FinderOpenAck", kResult_FailedDiscoveringMatch);
            return true;
        }
        m_bDiscovering = true;
        m_Discover = page;
        // Forgetting the known matches makes the scan below tell each match as a new one to this
        // search.
        m_Known.clear();
        // The matches already announced are told before the search runs: a
        // searcher that sees its search running with none takes it that
        // there are none.
        Scan();
        m_NextScan = DeadlineAfter(QorGetMilliseconds(), kScanMs);
        Answer("FinderOpenAck", kResult_Running);
    }
    else if (Of("FinderKillReq"))
    {
        // Ends both the announcement and the search. The known matches are forgotten without
        // removal notices, and a waiting invite check stays.
        RemoveOwn();
        m_bDiscovering = false;
        m_Known.clear();
        Answer("FinderKillAck", kResult_Success);
    }
    else if (Of("FinderCanAdvertise"))
    {
        bool bAdvertise = false;
        page->GetBool("Advertise", bAdvertise);
        m_bAdvertise = bAdvertise;
        // Only the file is removed. m_Announced keeps its code, so switching advertising on again
        // writes the entry under the same code, and while m_bAdvertise is false neither Pump nor
        // ConfabMatchData brings the file back.
        if (!m_bAdvertise && m_Announced)
        {
            std::error_code error;
            std::filesystem::remove(std::filesystem::path(m_Folder) / EntryName(m_Announced), error);
        }
        else if (m_bAdvertise && m_Announced)
            WriteOwn();
    }
    else if (Of("InviteCheck"))
    {
        // The newest check is the one the game waits on.
        m_InviteCheck = page;
        m_NextInviteScan = 0;
        // A check that names a lobby still in the registry is answered here, for the first local
        // gamer. Otherwise it stays in m_InviteCheck and Pump keeps looking for an invite file.
        uint64_t uLobby = 0;
        page->GetUint64("LobbyID", uLobby);
        LocalEntry entry;
        std::vector<uint8_t> bytes;
        if (uLobby != 0 && !m_Folder.empty() && !m_Gamers.empty() &&
            m_Files.Exists(EntryName(uLobby)) && ReadFile(EntryName(uLobby), &entry, &bytes))
            AnswerInvite(entry, m_Gamers.front());
    }
    else if (Of("ConfabMatchData"))
    {
        Handle<DataPageImpl> applet;
        page->GetPage("AppletMatchData", applet);
        m_Applet = applet;
        // Written at once so that searchers see the new description at their next scan, not after
        // the next refresh.
        if (m_Announced && m_bAdvertise)
            WriteOwn();
    }
    else
        return false;
    return true;
}

// Has to be called regularly: without it the own entry ages past kExpiryMs and other devices drop
// the match.
void LocalFinder::Pump()
{
    const uint32_t uNow = QorGetMilliseconds();
    if (m_Announced && m_bAdvertise && HasPassed(uNow, m_NextRefresh))
        WriteOwn();
    if (m_bDiscovering && HasPassed(uNow, m_NextScan))
    {
        m_NextScan = DeadlineAfter(uNow, kScanMs);
        Scan();
    }
    // Looks only while a check is waiting. AnswerInvite moves the check out, which ends the
    // polling.
    if (m_InviteCheck && !m_Folder.empty() && HasPassed(uNow, m_NextInviteScan))
    {
        m_NextInviteScan = DeadlineAfter(uNow, kScanMs);
        ScanInvites();
    }
}

// Sets *pEntry and *pBytes only on success. The raw bytes are returned as well because Scan
// compares them to notice a changed entry.
bool LocalFinder::ReadFile(const std::string& name, LocalEntry* pEntry, std::vector<uint8_t>* pBytes)
{
    XtsVector<char> data;
    if (m_Files.Read(name, kMaxEntry, data) &&
        ReadEntry(*m_Service.GetDict(), reinterpret_cast<const uint8_t*>(data.Begin()), data.GetTailSize(), pEntry))
    {
        pBytes->assign(data.Begin(), data.Begin() + data.GetTailSize());
        return true;
    }
    // Reported once per version of the file; a file being written may
    // simply be read again later.
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(std::filesystem::path(m_Folder) / name, error);
    // The insert succeeds once for each name and write time, so a bad file read at every scan is
    // reported once, and again only after it has been rewritten. When the time cannot be read, 0
    // stands in for it.
    if (m_Refused.insert({name, error ? 0 : stamp.time_since_epoch().count()}).second)
        QOR_CHECK(false, "a registry entry is whole and well formed");
    return false;
}

void LocalFinder::ScanInvites()
{
    // The first gamer with a readable invite wins; invites for the others keep their files for a
    // later check.
    for (const uint64_t uGamer : m_Gamers)
    {
        const std::string name = InviteName(uGamer);
        LocalEntry entry;
        std::vector<uint8_t> bytes;
        // Asked first because a missing file is the normal case and ReadFile would report it as a
        // bad entry.
        if (!m_Files.Exists(name) || !ReadFile(name, &entry, &bytes))
            continue;
        // Taken: one invite answers one check.
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(m_Folder) / name, error);
        AnswerInvite(entry, uGamer);
        return;
    }
}

void LocalFinder::AnswerInvite(const LocalEntry& entry, uint64_t uGamerCode)
{
    // Uses up the waiting check, so callers must make sure there is one: its Gophid is read below
    // and copied into the answer.
    Handle<DataPageImpl> check = std::move(m_InviteCheck);
    Handle<DataPageImpl> answer = m_Service.CreatePage("InviteAnswer");
    Handle<DataPageImpl> where = m_Service.CreatePage("TargetConfabData");
    Handle<DataPageImpl> match = m_Service.CreatePage("TargetMatchData");
    Handle<DataPageImpl> page = m_Service.CreatePage("TargetAnswer");
    if (!QOR_CHECK(answer && where && match && page, "DataForm != 0") || !m_pSwitch)
        return;
    where->MustSetUint64("ConfabCode", entry.uConfabCode);
    where->MustSetUint64("ConfabAddr", entry.uAddress);
    match->MustSetPage("TargetConfabData", where);
    match->MustSetPage("AppletMatchData", entry.applet);
    answer->MustSetUint64("GamerCode", uGamerCode);
    answer->MustSetUint64("ConfabCode", entry.uConfabCode);
    answer->MustSetPage("TargetMatchData", match);
    answer->MustSetPage("AppletMatchData", entry.applet);
    answer->MustSetUint64("InvitedGamerCode", uGamerCode);
    HandleVector<ObjectImpl> answers;
    answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
    page->MustSetUint32("Gophid", check->MustGetUint32("Gophid"));
    page->MustSetUint32("Result", kResult_Success);
    page->MustSetVector("Answer", answers);
    m_pSwitch->PostToMethods(page);
}

// Serves the insert, update and remove notices. A removal carries the code alone, so Scan can pass
// an entry with nothing else filled in.
void LocalFinder::Notice(const char* pszForm, const LocalEntry& entry)
{
    Handle<DataPageImpl> page = m_Service.CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataForm != 0") || !m_pSwitch)
        return;
    page->MustSetUint64("ConfabCode", entry.uConfabCode);
    if (page->GetFormCode() != HashName("FinderRemoveMatch"))
    {
        Handle<DataPageImpl> where = m_Service.CreatePage("TargetConfabData");
        Handle<DataPageImpl> match = m_Service.CreatePage("TargetMatchData");
        if (QOR_CHECK(where && match, "DataForm != 0"))
        {
            where->MustSetUint64("ConfabCode", entry.uConfabCode);
            where->MustSetUint64("ConfabAddr", entry.uAddress);
            match->MustSetPage("TargetConfabData", where);
            match->MustSetPage("AppletMatchData", entry.applet);
            page->MustSetPage("TargetMatchData", match);
        }
        page->MustSetPage("AppletMatchData", entry.applet);
    }
    m_pSwitch->PostToMethods(page);
}

// Scan skips the own code, so this is how the host's game learns of the match it has announced.
void LocalFinder::NoticeOwn()
{
    // The host's own match names no session to join (no "TargetConfabData"):
    // a confab opened on it hosts the announced one.
    Handle<DataPageImpl> page = m_Service.CreatePage("FinderInsertMatch");
    Handle<DataPageImpl> match = m_Service.CreatePage("TargetMatchData");
    if (!QOR_CHECK(page && match, "DataForm != 0") || !m_pSwitch)
        return;
    match->MustSetPage("AppletMatchData", m_Applet);
    page->MustSetUint64("ConfabCode", m_Announced);
    page->MustSetPage("TargetMatchData", match);
    page->MustSetPage("AppletMatchData", m_Applet);
    m_pSwitch->PostToMethods(page);
}

// Builds the set of matches visible now, tells the game how it differs from m_Known, then makes it
// the new m_Known. An entry that no longer passes the search, for instance because its public
// slots fell to 0, is left out of the set and so is told as removed although its file still
// exists.
void LocalFinder::Scan()
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::map<uint64_t, std::vector<uint8_t>> seen;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(m_Folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& path = it->path();
        if (path.extension() != kSuffix || !it->is_regular_file(error))
            continue;
        const auto stamp = fs::last_write_time(path, error);
        // A host that stopped without removing its file no longer renews the time, so the entry
        // drops out once it is older than kExpiryMs. The error is tested first because the time
        // means nothing when reading it failed.
        if (error || now - stamp > std::chrono::milliseconds(kExpiryMs))
        {
            error.clear();
            continue;
        }
        LocalEntry entry;
        std::vector<uint8_t> bytes;
        if (!ReadFile(path.filename().string(), &entry, &bytes))
            continue;
        // With nothing announced m_Announced is 0, which no valid entry has, so nothing is skipped
        // as our own. When two files hold the same code, the first one listed counts.
        if (entry.uConfabCode == m_Announced || seen.count(entry.uConfabCode) || !Passes(entry.filter, m_Discover))
            continue;
        const auto known = m_Known.find(entry.uConfabCode);
        if (known == m_Known.end())
            Notice("FinderInsertMatch", entry);
        else if (known->second != bytes)
            Notice("FinderUpdateMatch", entry);
        seen.emplace(entry.uConfabCode, std::move(bytes));
    }
    for (const auto& [uCode, bytes] : m_Known)
        if (!seen.count(uCode))
        {
            LocalEntry gone;
            gone.uConfabCode = uCode;
            Notice("FinderRemoveMatch", gone);
        }
    // Replaced last, since the loops above still need the previous set.
    m_Known = std::move(seen);
}
} // namespace XPlatform
