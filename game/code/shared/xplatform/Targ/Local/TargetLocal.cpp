/*
 * Plays the online platform on one machine by answering the request pages it is handed with pages
 * of its own. TargetLocal::Create builds three parts, reads one LocalIdentity from the target
 * config and hands it to each; a part's Despatch returns true for a page it took and false for one
 * it leaves. Replies go back through the switch's PostToMethods, with the request's Gophid copied
 * where a ticket waits for them. Awards, boards and saves lie in a LocalFolder, which limits the
 * size of reads and saves by commit. OnlineLocal's Pump moves the finder, the session and delayed
 * leaderboard answers along.
 */
#include "xplatform/Targ/Local/TargetLocal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <filesystem>
#include <system_error>

#include "script/ScriptDatum.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XSaveFile.h"
#include "xbase/XUserData.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Local/LocalAwardFile.h"
#include "xplatform/Targ/Local/LocalFinder.h"
#include "xplatform/Targ/Local/LocalLeaderboardFile.h"
#include "xplatform/Targ/Local/LocalLeaderboardRanks.h"

namespace XPlatform
{
namespace
{
// A decimal 64-bit number below the parent, or the default when absent or
// not a number.
uint64_t ReadCode(const Script::Datum* pParent, const char* pszName, uint64_t uDefault)
{
    const Script::Datum* pNode = pParent->Find(pszName);
    if (!pNode)
        return uDefault;
    const char* pText = pNode->GetValue().GetText();
    uint64_t uValue = 0;
    const auto result = std::from_chars(pText, pText + pNode->GetValueLength(), uValue);
    // The whole value has to be digits: "40" reads as 40, while "40x", "-1", an empty value or a
    // number too large for 64 bits fails the check and gives the default.
    return QOR_CHECK(result.ec == std::errc() && result.ptr == pText + pNode->GetValueLength(), "Code is a number")
               ? uValue
               : uDefault;
}

// An absent node leaves the text alone, so whatever the caller set beforehand acts as the default.
void ReadText(const Script::Datum* pParent, const char* pszName, std::string& text)
{
    if (const Script::Datum* pNode = pParent->Find(pszName))
        text = pNode->GetValue().GetText();
}
} // namespace

// Fills the identity from the target config; a null config leaves it as it was. The lists are
// appended to, so reading twice into one identity would double them. The storage map, refused
// words, player limit and impairment are read ahead of the return for a missing "local_identity",
// and so apply without one.
void LocalIdentity::Read(const Script::Datum* pConfig)
{
    if (const Script::Datum* pMap = pConfig ? pConfig->Find("StorageMap") : nullptr)
        for (int32_t i = 0; i < pMap->GetCount(); ++i)
            storageMap.emplace_back(pMap->GetChild(i)->GetName().GetText(), pMap->GetChild(i)->GetValue().GetText());
    if (pConfig)
    {
        ReadText(pConfig, "registry_folder", registryFolder);
        if (const Script::Datum* pWords = pConfig->Find("refused_words"))
            for (int32_t i = 0; i < pWords->GetCount(); ++i)
            {
                const Script::Datum* pWord = pWords->GetChild(i);
                const std::string value = pWord->GetValue().GetText();
                refusedWords.push_back(value.empty() ? std::string(pWord->GetName().GetText()) : value);
            }
        session.uMaxPlayers = static_cast<uint32_t>(ReadCode(pConfig, "max_players", session.uMaxPlayers));
        if (const Script::Datum* pImpair = pConfig->Find("impairment"))
        {
            XDatagramImpairment& imp = session.impairment;
            // A percentage not given is 0, whereas the delay time and the seed keep the values the
            // struct already holds.
            imp.uLossPercent = static_cast<uint32_t>(ReadCode(pImpair, "loss", 0));
            imp.uReorderPercent = static_cast<uint32_t>(ReadCode(pImpair, "reorder", 0));
            imp.uDuplicatePercent = static_cast<uint32_t>(ReadCode(pImpair, "duplicate", 0));
            imp.uDelayPercent = static_cast<uint32_t>(ReadCode(pImpair, "delay", 0));
            imp.uDelayMs = static_cast<uint32_t>(ReadCode(pImpair, "delay_ms", imp.uDelayMs));
            imp.uSeed = ReadCode(pImpair, "seed", imp.uSeed);
        }
    }
    const Script::Datum* pIdentity = pConfig ? pConfig->Find("local_identity") : nullptr;
    if (!pIdentity)
        return;
    session.uDeviceCode = ReadCode(pIdentity, "device_code", 0);
    // Capped rather than cut to 16 bits: 70000 becomes 65535, where a bare cast would give 4464.
    // An absent port stays 0, which asks for a free one.
    session.uPort = static_cast<uint16_t>(std::min<uint64_t>(ReadCode(pIdentity, "confab_port", 0), 0xFFFF));
    uLoginCode = ReadCode(pIdentity, "login_code", uLoginCode);
    ReadText(pIdentity, "login_name", loginName);
    uGamerCode = ReadCode(pIdentity, "gamer_code", uGamerCode);
    ReadText(pIdentity, "gamer_name", gamerName);
    ReadText(pIdentity, "data_folder", dataFolder);
}

// The empty string stands for no usable registry: no folder configured, a path that did not
// resolve to an absolute one, or a place that cannot be written. OnlineLocal::Attach hands the
// result to the finder as it is.
std::string LocalIdentity::GetRegistryPath() const
{
    if (registryFolder.empty())
        return std::string();
    bool bWritable = true;
    const std::string path = QorUserDataPath(registryFolder, &bWritable);
    // Unresolved, QorUserDataPath hands a relative path back unchanged.
    if (path.empty() || path[0] != '/' || !bWritable)
        return std::string();
    return path;
}

void SystemLocal::Attach(SwitchImpl* pSwitch, const LocalIdentity& identity)
{
    m_pSwitch = pSwitch;
    m_Identity = identity;
}

void SystemLocal::Answer(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
}

// Handles the bridge and the on-screen keyboard. A recognised form returns true even when its
// reply page could not be made, so true means that the page was taken, not that an answer was
// posted.
bool SystemLocal::Despatch(const Handle<DataPageImpl>& page)
{
    if (IsForm(*page, kForm_BridgeOpenReq))
    {
        // Signed in at once, as the one login of this machine. The login
        // goes ahead of the acknowledgement: the game may open its portal
        // the moment the bridge runs, and a portal opened before the login
        // arrives signs in nobody (the main thread can take the pages in
        // between the two posts).
        Handle<DataPageImpl> login = CreatePage("BridgeInsertLogin");
        if (QOR_CHECK(login, "DataForm != 0"))
        {
            login->MustSetUint64("LoginCode", m_Identity.uLoginCode);
            login->MustSetText("LoginName", m_Identity.loginName.c_str());
            Answer(login);
        }
        Handle<DataPageImpl> ack = CreatePage("BridgeOpenAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Running);
            Answer(ack);
        }
        return true;
    }
    if (IsForm(*page, kForm_OskOpenReq))
    {
        // The keyboard is the game's own on this system: the request goes to
        // the game side as "VkInputOpenReq", which hides nothing it types.
        Handle<DataPageImpl> open = CreatePage("VkInputOpenReq");
        if (QOR_CHECK(open, "DataForm != 0"))
        {
            open->MustSetBool("GamerUsed", page->MustGetBool("GamerUsed"));
            uint64_t uGamer = 0;
            page->GetUint64("GamerCode", uGamer);
            open->MustSetUint64("GamerCode", uGamer);
            open->MustSetUint32("MaxLen", page->MustGetUint32("MaxLen"));
            for (const char* pszText : {"Title", "Default", "Instructions", "Description"})
                open->MustSetString(pszText, page->MustGetString(pszText));
            open->MustSetBool("ForceFocus", page->MustGetBool("ForceFocus"));
            Answer(open);
        }
        return true;
    }
    // The rest of the relay, all of it bound for the game side: each page
    // becomes its counterpart with the same "Result" or "Input".
    struct Relay
    {
        ServiceForm eFrom;
        const char* pszTo;
        const char* pszField;
    };
    static const Relay s_aRelays[] = {
        {kForm_VkInputOpenAck, "OskOpenAck", "Result"},
        {kForm_VkInputDataSyn, "OskDataSyn", "Input"},
        {kForm_OskDataDen, "VkInputDataDen", "Input"},
        {kForm_OskKillReq, "VkInputKillReq", nullptr},
        {kForm_VkInputKillAck, "OskKillAck", "Result"},
    };
    for (const Relay& relay : s_aRelays)
    {
        if (!IsForm(*page, relay.eFrom))
            continue;
        Handle<DataPageImpl> out = CreatePage(relay.pszTo);
        if (QOR_CHECK(out, "DataForm != 0"))
        {
            // "Result" is a number and "Input" is text, so the field's name also picks the
            // accessor. A new row with another field name would be copied as "Input", and a null
            // field sends the page out bare.
            if (relay.pszField && std::strcmp(relay.pszField, "Result") == 0)
                out->MustSetUint32("Result", page->MustGetUint32("Result"));
            else if (relay.pszField)
                out->MustSetString("Input", page->MustGetString("Input"));
            Answer(out);
        }
        return true;
    }
    if (IsForm(*page, kForm_BridgeKillReq))
    {
        Handle<DataPageImpl> ack = CreatePage("BridgeKillAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Success);
            Answer(ack);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- gamers and awards

OnlineLocal::OnlineLocal() = default;

OnlineLocal::~OnlineLocal() = default;

// Init must have run, since GetExtra supplies the socket settings. The session is made first: the
// finder takes a reference to it and would otherwise dereference an empty pointer.
void OnlineLocal::Attach(SwitchImpl* pSwitch, const LocalIdentity& identity)
{
    m_pSwitch = pSwitch;
    m_Identity = identity;
    m_Folder.SetUserRoot(m_Identity.dataFolder);
    // The sockets read their settings from the target file.
    m_Session = std::make_unique<LocalSession>(*this, pSwitch, GetExtra(), m_Identity.session);
    m_Finder = std::make_unique<LocalFinder>(*this, pSwitch, *m_Session, m_Identity.GetRegistryPath());
}

void OnlineLocal::Pump()
{
    // Delayed leaderboard answers whose time has come, in arrival order.
    const uint32_t uNow = m_HeldLeaderboard.empty() ? 0 : QorGetMilliseconds();
    // The index moves on only past an entry that is not due; an erased entry's place is taken by
    // its successor, which the next turn of the loop looks at.
    for (size_t i = 0; i < m_HeldLeaderboard.size();)
    {
        // The signed difference survives the millisecond counter's wrap: with an answer due at
        // 0xFFFFFFF0 and the clock at 5 it is 21, so the answer goes out. Delays must stay below
        // 2^31 ms, or a future time would look past.
        if (static_cast<int32_t>(uNow - m_HeldLeaderboard[i].second) < 0)
        {
            ++i;
            continue;
        }
        // A handle of its own keeps the request alive once the erase has destroyed the list's
        // entry.
        const Handle<DataPageImpl> page = m_HeldLeaderboard[i].first;
        m_HeldLeaderboard.erase(m_HeldLeaderboard.begin() + static_cast<std::ptrdiff_t>(i));
        AnswerLeaderboard(*page);
    }
    if (m_Finder)
        m_Finder->Pump();
    if (m_Session)
        m_Session->Pump();
}

void OnlineLocal::Answer(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
}

// Builds the generic reply: the request's Gophid ties it to the sender's ticket, and the result
// and answer list travel beside it. A request with no answers to give passes an empty list.
void OnlineLocal::AnswerTicket(const DataPageImpl& request, Result uResult, const HandleVector<ObjectImpl>& answers)
{
    Handle<DataPageImpl> page = CreatePage("TargetAnswer");
    if (!QOR_CHECK(page, "DataForm != 0"))
        return;
    page->MustSetUint32("Gophid", request.MustGetUint32("Gophid"));
    page->MustSetUint32("Result", uResult);
    page->MustSetVector("Answer", answers);
    Answer(page);
}

std::string OnlineLocal::GetPresence(uint64_t uGamerCode) const
{
    for (const auto& [uCode, mode] : m_Presence)
        if (uCode == uGamerCode)
            return mode;
    return std::string();
}

uint32_t OnlineLocal::GetInvolved(uint64_t uGamerCode) const
{
    for (const auto& [uCode, uMask] : m_Involved)
        if (uCode == uGamerCode)
            return uMask;
    return 0;
}

namespace
{
// A board's rules in the target file's "LeaderboardInfo": its row of
// "LeaderboardIds" (sort, "always"), the column ids and its listed columns
// (null when it lists none), and its sort clamped to -1..1 (1 when absent).
struct BoardRules
{
    const Script::Datum* pId = nullptr;
    const Script::Datum* pColumnIds = nullptr;
    const Script::Datum* pColumns = nullptr;
    int32_t nSort = 1;
};

// False for a board the file does not list.
bool FindBoardRules(const Script::Datum* pExtra, const char* pszBoard, BoardRules* pOut)
{
    const Script::Datum* pInfo = pExtra ? pExtra->Find("LeaderboardInfo") : nullptr;
    const Script::Datum* pIds = pInfo ? pInfo->Find("LeaderboardIds") : nullptr;
    const Script::Datum* pBoards = pInfo ? pInfo->Find("Leaderboards") : nullptr;
    // Nothing is written to pOut when the board name is empty or the ids are missing. Past that
    // point pOut may be partly filled even though false is returned, and true does not promise
    // pColumns, which the ranked read checks for itself.
    if (!pszBoard || !pszBoard[0] || !pIds)
        return false;
    pOut->pId = pIds->GetChild(pszBoard);
    pOut->pColumnIds = pInfo->Find("ColumnsIds");
    pOut->pColumns = pBoards ? pBoards->Find((std::string(pszBoard) + ".Columns").c_str()) : nullptr;
    const Script::Datum* pSort = pOut->pId ? pOut->pId->GetChild("sort") : nullptr;
    // A number is cut to its sign: "-5" gives -1, "7" gives 1, and "0" or text that is no number
    // gives 0. Only an absent "sort" falls back to 1.
    pOut->nSort = pSort ? std::clamp(std::atoi(pSort->GetValue().GetText()), -1, 1) : 1;
    return pOut->pId && pOut->pColumnIds;
}

// The value kept for the code, replacing an earlier one.
template <class T>
void Keep(std::vector<std::pair<uint64_t, T>>& list, uint64_t uCode, const T& value)
{
    // A linear search keeps one entry per code, so GetPresence and GetInvolved can stop at the
    // first match.
    for (auto& entry : list)
        if (entry.first == uCode)
        {
            entry.second = value;
            return;
        }
    list.emplace_back(uCode, value);
}
} // namespace

// The acknowledgement is posted ahead of the gamers, who follow as "PortalInsertGamer" pages in
// the order of the request's logins. The finder is told the whole list once, after the loop.
void OnlineLocal::OpenPortal(const DataPageImpl& request)
{
    Handle<DataPageImpl> ack = CreatePage("PortalOpenAck");
    if (QOR_CHECK(ack, "DataForm != 0"))
    {
        ack->MustSetUint32("Result", kResult_Running);
        Answer(ack);
    }
    // This machine's login signs in as its gamer; any other login the game
    // names signs in as a gamer of its own code and name.
    const HandleVector<ObjectImpl> logins = request.MustGetVector("LoginList");
    for (uint32_t i = 0; i < logins.GetTailSize(); ++i)
    {
        const ObjectImpl* pLogin = logins[i].Get();
        if (!QOR_CHECK(pLogin && pLogin->IsKindOf(kClassId_DataPage), "Login->IsKindOf(kClassId_DataPage)"))
            continue;
        const auto& login = *static_cast<const DataPageImpl*>(pLogin);
        const uint64_t uLogin = login.MustGetUint64("LoginCode");
        const bool bOwn = uLogin == m_Identity.uLoginCode;
        // With a login code of 7 and a gamer code of 9 in the identity, login 7 becomes gamer 9
        // and a login 12 becomes gamer 12.
        const uint64_t uGamer = bOwn ? m_Identity.uGamerCode : uLogin;
        Handle<DataPageImpl> insert = CreatePage("PortalInsertGamer");
        if (!QOR_CHECK(insert, "DataForm != 0"))
            continue;
        insert->MustSetUint32("Result", kResult_Running);
        insert->MustSetUint64("GamerCode", uGamer);
        if (bOwn)
            insert->MustSetText("GamerName", m_Identity.gamerName.c_str());
        else
            insert->MustSetString("GamerName", login.MustGetString("LoginName"));
        insert->MustSetUint64("LoginCode", uLogin);
        if (std::find(m_Gamers.begin(), m_Gamers.end(), uGamer) == m_Gamers.end())
            m_Gamers.push_back(uGamer);
        Answer(insert);
    }
    if (m_Finder)
        m_Finder->SetGamers(m_Gamers);
}

// Posts the dialog page and gives back its code, read from the page before it is posted. 0 means
// that no dialog was raised, for want of a switch or of a page from it.
uint32_t OnlineLocal::RaiseDialog(const char* pszName)
{
    Handle<DataPageImpl> page = m_pSwitch ? m_pSwitch->CreateDialog(pszName) : Handle<DataPageImpl>();
    if (!page)
        return 0;
    const uint32_t uCode = page->MustGetUint32("DialogCode");
    m_pSwitch->PostToMethods(page);
    return uCode;
}

// No file yet is a success with an empty list. False is kept for a file that exists but cannot be
// read or parsed, and callers then stop instead of saving over it.
bool OnlineLocal::LoadAwards(uint64_t uGamerCode, LocalAwardFile& file) const
{
    const std::string path = "Awards/" + std::to_string(uGamerCode) + ".txt";
    if (!m_Folder.Exists(path))
        return true;
    XtsVector<char> data;
    return QOR_CHECK(m_Folder.Read(path, LocalAwardFile::kMaxBytes, data) && file.Parse(data.Begin(), data.GetTailSize()),
                     "Award file is whole");
}

// Merges the request's names into the gamer's file and answers with the ones it took. The flag
// picks the list, item and name fields as well as the section of the file; both kinds share one
// file per gamer, so the whole file is loaded and written back each time.
void OnlineLocal::Record(const DataPageImpl& request, bool bAwards)
{
    const uint64_t uGamer = request.MustGetUint64("GamerCode");
    const char* pszList = bAwards ? "AwardsList" : "AchievementsData";
    const char* pszItem = bAwards ? "AwardDataItem" : "AchievementsDataItem";
    const char* pszName = bAwards ? "AwardName" : "AchievementName";
    LocalAwardFile file;
    if (!LoadAwards(uGamer, file))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    // Names that cannot be kept are left out of the answer: the game keeps
    // them outstanding.
    HandleVector<ObjectImpl> answers;
    const HandleVector<ObjectImpl> items = request.MustGetVector(pszList);
    for (uint32_t i = 0; i < items.GetTailSize(); ++i)
    {
        const ObjectImpl* pItem = items[i].Get();
        if (!pItem || !pItem->IsKindOf(kClassId_DataPage))
            continue;
        const XtsVector<char> name = static_cast<const DataPageImpl*>(pItem)->MustGetString(pszName);
        if (!LocalAwardFile::Add(bAwards ? file.awards : file.achievements, name.Begin() ? name.Begin() : ""))
            continue;
        Handle<DataPageImpl> answer = CreatePage(pszItem);
        if (QOR_CHECK(answer, "DataForm != 0"))
        {
            answer->MustSetString(pszName, name);
            answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
        }
    }
    const std::string text = file.Format();
    const bool bSaved =
        m_Folder.Save("Awards/" + std::to_string(uGamer) + ".txt", text.data(), static_cast<uint32_t>(text.size()));
    // The names go along even when the save failed. PortalAchievements' TakeAwardAnswers then
    // finds them under a failed result, marks them rejected and has them sent again after the
    // delay.
    AnswerTicket(request, bSaved ? kResult_Success : kResult_Failure, answers);
}

void OnlineLocal::ReadAchievements(const DataPageImpl& request)
{
    LocalAwardFile file;
    if (!LoadAwards(request.MustGetUint64("GamerCode"), file))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    HandleVector<ObjectImpl> answers;
    for (const std::string& name : file.achievements)
    {
        Handle<DataPageImpl> answer = CreatePage("AchievementsDataItem");
        if (QOR_CHECK(answer, "DataForm != 0"))
        {
            answer->MustSetText("AchievementName", name.c_str());
            answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
        }
    }
    AnswerTicket(request, kResult_Success, answers);
}

// The "TextVerify" pages follow the request's order. An entry that is no data page is judged as an
// empty text instead of being dropped, which keeps the two lists in step as long as the answer
// pages can be made.
void OnlineLocal::VerifyTexts(const DataPageImpl& request)
{
    const HandleVector<ObjectImpl> texts = request.MustGetVector("TextList");
    HandleVector<ObjectImpl> answers;
    for (uint32_t i = 0; i < texts.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = texts[i].Get();
        const XtsVector<char> text = pObject && pObject->IsKindOf(kClassId_DataPage)
                                         ? static_cast<const DataPageImpl*>(pObject)->MustGetString("Text")
                                         : XtsVector<char>();
        const char* pszText = text.Begin() ? text.Begin() : "";
        bool bPass = true;
        // The whole text is compared, ignoring case: a refused "abc" stops "ABC" but not "abcd".
        for (const std::string& word : m_Identity.refusedWords)
            if (strcasecmp(word.c_str(), pszText) == 0)
                bPass = false;
        Handle<DataPageImpl> answer = CreatePage("TextVerify");
        if (!QOR_CHECK(answer, "DataForm != 0"))
            continue;
        answer->MustSetString("Text", text);
        answer->MustSetBool("Pass", bPass);
        answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
    }
    AnswerTicket(request, kResult_Success, answers);
}

// Tries the forms in order and returns true once one is taken, whether or not that form has a
// reply. The finder is asked before the confab kill request and the voice forms, so a page it
// takes goes no further; what is left over goes to the session, whose verdict is returned.
bool OnlineLocal::Despatch(const Handle<DataPageImpl>& page)
{
    if (IsForm(*page, kForm_PortalOpenReq))
        OpenPortal(*page);
    else if (IsForm(*page, kForm_PortalKillReq))
    {
        m_Gamers.clear();
        if (m_Finder)
            m_Finder->SetGamers(m_Gamers);
        Handle<DataPageImpl> ack = CreatePage("PortalKillAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Success);
            Answer(ack);
        }
    }
    else if (IsForm(*page, kForm_PartyMembersReq))
    {
        // The party is this machine's signed-in gamers.
        HandleVector<ObjectImpl> members;
        for (const uint64_t uGamer : m_Gamers)
        {
            Handle<DataPageImpl> member = CreatePage("PortalPartyMember");
            if (!QOR_CHECK(member, "DataForm != 0"))
                continue;
            member->MustSetUint64("GamerCode", uGamer);
            members.PushBack(Handle<ObjectImpl>(std::move(member)));
        }
        Handle<DataPageImpl> party = CreatePage("PortalPartyMembers");
        if (QOR_CHECK(party, "DataForm != 0"))
        {
            party->MustSetVector("Members", members);
            Answer(party);
        }
    }
    else if (IsForm(*page, kForm_PortalSetOnlinePresence))
    {
        const XtsVector<char> mode = page->MustGetString("PresenceMode");
        Keep(m_Presence, page->MustGetUint64("GamerCode"), std::string(mode.Begin() ? mode.Begin() : ""));
        AnswerTicket(*page, kResult_Success, {});
    }
    else if (IsForm(*page, kForm_TargetUpdateInvolved))
        Keep(m_Involved, page->MustGetUint64("GamerCode"), page->MustGetUint32("Involved"));
    else if (IsForm(*page, kForm_PortalPromptLoginReq))
        AnswerTicket(*page, kResult_Success, {});
    else if (IsForm(*page, kForm_ListDLCEnumReq))
    {
        // Nothing is ever installed besides the game on this target.
        AnswerTicket(*page, kResult_Success, {});
    }
    else if (IsForm(*page, kForm_ServerTimeReq))
    {
        // This machine is the service: its own clock in UTC.
        HandleVector<ObjectImpl> answers;
        Handle<DataPageImpl> time = CreatePage("ServerTime");
        if (QOR_CHECK(time, "DataForm != 0"))
        {
            time->MustSetUint64("Time", static_cast<uint64_t>(std::time(nullptr)));
            answers.PushBack(Handle<ObjectImpl>(std::move(time)));
        }
        AnswerTicket(*page, answers.GetTailSize() ? kResult_Success : kResult_Failure, answers);
    }
    else if (IsForm(*page, kForm_AchievementsReq))
    {
        // No achievements view here: the request succeeds at once and is
        // logged.
        QorPrintf("AchievementsReq gamer %016llx\n", static_cast<unsigned long long>(page->MustGetUint64("GamerCode")));
        AnswerTicket(*page, kResult_Success, {});
    }
    else if (IsForm(*page, kForm_GamerDetailsReq))
    {
        // No profile viewer here: the request succeeds at once and is logged.
        QorPrintf("GamerDetailsReq requester %016llx target %016llx\n",
                  static_cast<unsigned long long>(page->MustGetUint64("RequesterGamerCode")),
                  static_cast<unsigned long long>(page->MustGetUint64("GamerCode")));
        AnswerTicket(*page, kResult_Success, {});
    }
    else if (IsForm(*page, kForm_PortalGivePlayerAwards) || IsForm(*page, kForm_PortalAwardAchievements))
        Record(*page, IsForm(*page, kForm_PortalGivePlayerAwards));
    else if (IsForm(*page, kForm_PortalReadAchievements))
        ReadAchievements(*page);
    else if (IsForm(*page, kForm_PortalTextVerify))
        VerifyTexts(*page);
    else if (IsForm(*page, kForm_PortalReadLeaderboard) || IsForm(*page, kForm_PortalWriteLeaderboard))
        TakeLeaderboardRequest(page);
    else if (IsForm(*page, kForm_LeaderboardsEnumReq))
        ListLeaderboards(*page);
    else if (IsForm(*page, kForm_PortalLeaderboardsAccessReq) || IsForm(*page, kForm_PortalReadLeaderboardRst))
        // This machine's boards are always there to read.
        AnswerTicket(*page, kResult_Success, {});
    else if (IsForm(*page, kForm_UmpireOpenReq) || IsForm(*page, kForm_UmpireKillReq))
    {
        const bool bOpen = IsForm(*page, kForm_UmpireOpenReq);
        Handle<DataPageImpl> ack = CreatePage(bOpen ? "UmpireOpenAck" : "UmpireKillAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", bOpen ? kResult_Running : kResult_Success);
            Answer(ack);
        }
    }
    else if (IsForm(*page, kForm_UmpireEnterPlay) || IsForm(*page, kForm_UmpireLeavePlay))
        AppendScores(*page);
    else if (IsForm(*page, kForm_ConfabOpenReq) && m_Session)
    {
        // The signed-in gamers are this device's rivals.
        std::vector<std::pair<uint64_t, std::string>> gamers;
        // Only the gamer of the local identity has a known name; others are listed as "Player".
        for (const uint64_t uGamer : m_Gamers)
            gamers.emplace_back(uGamer, uGamer == m_Identity.uGamerCode ? m_Identity.gamerName : std::string("Player"));
        // A session hosted here opens under the code the finder has announced; without a finder
        // the code is 0 and the session draws its own.
        m_Session->Open(*page, gamers, m_Finder ? m_Finder->GetAnnouncedCode() : 0);
    }
    else if (m_Finder && m_Finder->Despatch(page))
        return true;
    else if (IsForm(*page, kForm_ConfabKillReq))
    {
        if (m_Session)
            m_Session->Close();
        if (m_Finder)
            m_Finder->SessionEnded();
        Handle<DataPageImpl> ack = CreatePage("ConfabKillAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Success);
            Answer(ack);
        }
    }
    else if (IsVoiceRequest(*page))
    {
        // No voice leaves this machine: the requests are kept as they came.
        uint64_t uRival = 0;
        // Either field may name the rival. Looked up in this order, "SourceRivalCode" wins if a
        // page has both, and 0 is kept if it has neither.
        page->GetUint64("RivalCode", uRival);
        page->GetUint64("SourceRivalCode", uRival);
        m_VoiceRequests.emplace_back(page->GetFormCode(), uRival);
    }
    else
        return m_Session && m_Session->Despatch(page);
    return true;
}

void OnlineLocal::SetLeaderboardAnswer(LeaderboardAnswer eAnswer, uint32_t uDelayMs)
{
    // The delay is stored first: TakeLeaderboardRequest reads the mode before the delay, so a
    // thread that sees kLeaderboard_Delayed also sees the delay meant for it.
    m_LeaderboardDelayMs.store(uDelayMs);
    m_LeaderboardAnswer.store(eAnswer);
}

// Decides how a leaderboard request is met before any file is looked at. In the pending mode the
// request is dropped without a reply, so its ticket stays open.
void OnlineLocal::TakeLeaderboardRequest(const Handle<DataPageImpl>& page)
{
    switch (m_LeaderboardAnswer.load())
    {
    case kLeaderboard_Pending:
        return;
    case kLeaderboard_Failed:
        AnswerTicket(*page, kResult_Failure, {});
        return;
    case kLeaderboard_Empty:
        AnswerTicket(*page, kResult_Success, {});
        return;
    case kLeaderboard_Delayed:
        // The page itself is held and worked on only when Pump finds it due, so a delayed read
        // shows the board as it stands then, and a delayed write reaches the file no sooner.
        m_HeldLeaderboard.emplace_back(page, QorGetMilliseconds() + m_LeaderboardDelayMs.load());
        return;
    default:
        AnswerLeaderboard(*page);
        return;
    }
}

void OnlineLocal::AnswerLeaderboard(const DataPageImpl& request)
{
    if (IsForm(request, kForm_PortalReadLeaderboard))
        ReadLeaderboard(request);
    else
        WriteLeaderboard(request);
}

// A valid name without a file gives true and leaves the board empty, with the path set for a later
// save. A refused name, an oversized file or one that does not parse gives false, and
// WriteLeaderboard then leaves the file alone.
bool OnlineLocal::LoadLeaderboard(const DataPageImpl& request, std::string& path, LocalLeaderboardFile& board) const
{
    // The name comes from the game: it may name one board file and nothing
    // else.
    const XtsVector<char> name = request.MustGetString("Leaderboard");
    path = LocalLeaderboardFile::PathOf(name.Begin() ? std::string(name.Begin()) : std::string());
    if (path.empty())
        return false;
    if (!m_Folder.Exists(path))
        return true;
    XtsVector<char> data;
    return QOR_CHECK(m_Folder.Read(path, LocalLeaderboardFile::kMaxBytes, data) &&
                         board.Parse(data.Begin(), data.GetTailSize()),
                     "Leaderboard file is whole");
}

void OnlineLocal::ListLeaderboards(const DataPageImpl& request)
{
    HandleVector<ObjectImpl> boards;
    if (const Script::Datum* pIds = GetExtra() ? GetExtra()->Find("LeaderboardInfo.LeaderboardIds") : nullptr)
        for (int32_t i = 0; i < pIds->GetCount(); ++i)
        {
            Handle<DataPageImpl> board = CreatePage("LeaderboardsEnumData");
            if (!QOR_CHECK(board, "DataForm != 0"))
                continue;
            board->MustSetText("Name", pIds->GetChild(i)->GetName().GetText());
            boards.PushBack(Handle<ObjectImpl>(std::move(board)));
        }
    AnswerTicket(request, kResult_Success, boards);
}

// Serves the filters other than "Single". The board is ranked by its score column, the filter then
// cuts a window out of the ranking, and the rows in the window become pages. Unlike the "Single"
// read it needs the board's rules and column list, and fails without them.
void OnlineLocal::ReadRankedLeaderboard(const DataPageImpl& request, const std::string& filter)
{
    std::string path;
    LocalLeaderboardFile board;
    const XtsVector<char> nameText = request.MustGetString("Leaderboard");
    const std::string name = nameText.Begin() ? nameText.Begin() : "";
    // The board's sort, score column and shown columns from the target
    // file's "LeaderboardInfo"; a board it does not list is not read.
    BoardRules rules;
    if (!FindBoardRules(GetExtra(), name.c_str(), &rules) || !rules.pColumns ||
        !LoadLeaderboard(request, path, board))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    const Script::Datum* pColumns = rules.pColumns;
    const Script::Datum* pColumnIds = rules.pColumnIds;
    const int32_t nSort = rules.nSort;
    std::vector<std::string> columns;
    std::string scoreColumn;
    for (int32_t i = 0; i < pColumns->GetCount(); ++i)
    {
        const std::string column = pColumns->GetChild(i)->GetValue().GetText();
        const Script::Datum* pColumnId = pColumnIds->GetChild(column.c_str());
        if (!pColumnId)
            continue;
        columns.push_back(column);
        // The score column is the first listed one whose id is "-1". With ids Wins 3, Points -1
        // and Bonus -1 the board is ranked by Points, and all three are shown. A listed column
        // with no id at all was skipped above.
        if (scoreColumn.empty() && std::strcmp(pColumnId->GetValue().GetText(), "-1") == 0)
            scoreColumn = column;
    }
    const std::vector<LocalLeaderboardRanks::Ranked> ranked = LocalLeaderboardRanks::Rank(board, scoreColumn, nSort);
    std::vector<LocalLeaderboardRanks::Ranked> window;
    const char* pszMessage = "";
    if (!LocalLeaderboardRanks::Window(ranked, filter, request.MustGetUint32("StartRank"),
                                       request.MustGetUint64("GamerCode"), window, &pszMessage))
    {
        QOR_CHECK(false, "0 && \"Filter not implemented!\"");
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    HandleVector<ObjectImpl> rows;
    for (const LocalLeaderboardRanks::Ranked& entry : window)
    {
        HandleVector<ObjectImpl> values;
        // Walking the listed columns on the outside sends values in the config's order, not the
        // file's, and leaves out a column the row does not have.
        for (const std::string& column : columns)
            for (const auto& [rowColumn, nValue] : entry.pRow->columns)
                if (rowColumn == column)
                {
                    Handle<DataPageImpl> value = CreatePage("LeaderboardColumn");
                    if (!QOR_CHECK(value, "DataForm != 0"))
                        continue;
                    value->MustSetText("ColumnName", column.c_str());
                    value->MustSetSint64("Value", nValue);
                    values.PushBack(Handle<ObjectImpl>(std::move(value)));
                }
        Handle<DataPageImpl> row = CreatePage("LeaderboardRow");
        if (!QOR_CHECK(row, "DataForm != 0"))
            continue;
        const uint64_t uGamer = entry.pRow->uGamerCode;
        row->MustSetUint64("GamerCode", uGamer);
        row->MustSetText("GamerName", uGamer == m_Identity.uGamerCode ? m_Identity.gamerName.c_str() : "Player");
        row->MustSetUint32("Rank", entry.uRank);
        row->MustSetVector("Columns", values);
        rows.PushBack(Handle<ObjectImpl>(std::move(row)));
    }
    Handle<DataPageImpl> answer = CreatePage("LeaderboardRows");
    if (!QOR_CHECK(answer, "DataForm != 0"))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    answer->MustSetText("Leaderboard", name.c_str());
    answer->MustSetUint32("NumRows", rows.GetTailSize());
    // TotalRows counts the whole ranking and NumRows the window: 10 rows cut from a board of 40
    // report 10 and 40.
    answer->MustSetUint32("TotalRows", static_cast<uint32_t>(ranked.size()));
    answer->MustSetText("MessageIdent", rows.GetTailSize() ? "" : pszMessage);
    answer->MustSetVector("Rows", rows);
    HandleVector<ObjectImpl> answers;
    answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
    AnswerTicket(request, kResult_Success, answers);
}

// A "Single" read gives the requesting gamer's own row with its stored columns and no rank. It
// does not consult "LeaderboardInfo", so a board the config omits can still be read this way. A
// gamer without a row gets a success with NumRows 0; a request without a filter fails.
void OnlineLocal::ReadLeaderboard(const DataPageImpl& request)
{
    std::string path;
    LocalLeaderboardFile board;
    const XtsVector<char> filter = request.MustGetString("Filter");
    if (filter.Begin() && std::strcmp(filter.Begin(), "Single") != 0)
    {
        ReadRankedLeaderboard(request, filter.Begin());
        return;
    }
    // Only the requesting gamer's own row is kept apart.
    if (!filter.Begin() || std::strcmp(filter.Begin(), "Single") != 0 || !LoadLeaderboard(request, path, board))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    const uint64_t uGamer = request.MustGetUint64("GamerCode");
    HandleVector<ObjectImpl> rows;
    if (const LocalLeaderboardFile::Row* pRow = board.Find(uGamer))
    {
        HandleVector<ObjectImpl> columns;
        for (const auto& [name, nValue] : pRow->columns)
        {
            Handle<DataPageImpl> column = CreatePage("LeaderboardColumn");
            if (!QOR_CHECK(column, "DataForm != 0"))
                continue;
            column->MustSetText("ColumnName", name.c_str());
            column->MustSetSint64("Value", nValue);
            columns.PushBack(Handle<ObjectImpl>(std::move(column)));
        }
        Handle<DataPageImpl> row = CreatePage("LeaderboardRow");
        if (QOR_CHECK(row, "DataForm != 0"))
        {
            row->MustSetUint64("GamerCode", uGamer);
            row->MustSetVector("Columns", columns);
            rows.PushBack(Handle<ObjectImpl>(std::move(row)));
        }
    }
    Handle<DataPageImpl> answer = CreatePage("LeaderboardRows");
    if (!QOR_CHECK(answer, "DataForm != 0"))
    {
        AnswerTicket(request, kResult_Failure, {});
        return;
    }
    answer->MustSetUint32("NumRows", rows.GetTailSize());
    answer->MustSetVector("Rows", rows);
    HandleVector<ObjectImpl> answers;
    answers.PushBack(Handle<ObjectImpl>(std::move(answer)));
    AnswerTicket(request, kResult_Success, answers);
}

// bWritten carries the outcome through the steps, and the first failure skips the rest, up to the
// save. The file is only touched after every column has been checked and set in memory, so a
// failure on the way leaves it unchanged.
void OnlineLocal::WriteLeaderboard(const DataPageImpl& request)
{
    std::string path;
    LocalLeaderboardFile board;
    bool bWritten = LoadLeaderboard(request, path, board);
    const uint64_t uGamer = request.MustGetUint64("GamerCode");
    const HandleVector<ObjectImpl> columns = request.MustGetVector("Columns");
    // Every column or none: a bad one leaves the board as it was.
    std::vector<LocalLeaderboardFile::Column> values;
    for (uint32_t i = 0; bWritten && i < columns.GetTailSize(); ++i)
    {
        const ObjectImpl* pColumn = columns[i].Get();
        XtsVector<char> name;
        int64_t nValue = 0;
        bWritten = pColumn && pColumn->IsKindOf(kClassId_DataPage) &&
                   static_cast<const DataPageImpl*>(pColumn)->GetString("ColumnName", name) == kResult_Success &&
                   static_cast<const DataPageImpl*>(pColumn)->GetSint64("Value", nValue) == kResult_Success &&
                   name.Begin() && LocalLeaderboardFile::IsColumnName(name.Begin());
        if (bWritten)
            values.emplace_back(name.Begin(), nValue);
    }
    // A score that loses to the stored one drops the whole write, its other columns included, and
    // still counts as a success for the game.
    if (bWritten && KeepsStoredScore(request, board, values))
    {
        AnswerTicket(request, kResult_Success, {});
        return;
    }
    for (size_t i = 0; bWritten && i < values.size(); ++i)
        bWritten = board.Set(uGamer, values[i].first, values[i].second);
    if (bWritten)
    {
        const std::string text = board.Format();
        bWritten = m_Folder.Save(path, text.data(), static_cast<uint32_t>(text.size()));
    }
    AnswerTicket(request, bWritten ? kResult_Success : kResult_Failure, {});
}

// True only if the write is to be passed over. It goes through when the board has no rules, the
// gamer has no row yet, the board's "always" is above 0, or no score column is found both in the
// write and in the stored row.
bool OnlineLocal::KeepsStoredScore(const DataPageImpl& request, const LocalLeaderboardFile& board,
                                   const std::vector<LocalLeaderboardFile::Column>& values)
{
    const XtsVector<char> nameText = request.MustGetString("Leaderboard");
    BoardRules rules;
    const LocalLeaderboardFile::Row* pRow = board.Find(request.MustGetUint64("GamerCode"));
    if (!FindBoardRules(GetExtra(), nameText.Begin(), &rules) || !pRow)
        return false;
    const Script::Datum* pAlways = rules.pId->GetChild("always");
    if (pAlways && std::atoi(pAlways->GetValue().GetText()) > 0)
        return false;
    for (const auto& [column, nValue] : values)
    {
        const Script::Datum* pColumnId = rules.pColumnIds->GetChild(column.c_str());
        if (!pColumnId || std::strcmp(pColumnId->GetValue().GetText(), "-1") != 0)
            continue;
        for (const auto& [stored, nStored] : pRow->columns)
            if (stored == column)
                return ScoreLosesToKept(rules.nSort, nValue, nStored);
    }
    return false;
}

bool OnlineLocal::IsVoiceRequest(const DataPageImpl& page) const
{
    for (const char* pszForm : {"ConfabVoiceEnable", "ConfabVoiceSetMicMode", "ConfabVoiceSetMuted",
                                "ConfabVoiceSetOffDelay", "ConfabVoiceUseSpeakers", "ConfabVoiceUseHeadset",
                                "ConfabVoiceActivateMicrophone"})
        if (page.GetFormCode() == HashName(pszForm))
            return true;
    return false;
}

// Appends the page to the score file as one record: a 4-byte length, low byte first, then the
// page's serialised bytes. The page is written twice, first to a counter for the size and then
// into the buffer. The old contents are read in full and saved back with the record behind them,
// and a failure before the save leaves the file as it was.
bool OnlineLocal::AppendScores(const DataPageImpl& page) const
{
    const Handle<ObjectImpl> object(const_cast<DataPageImpl*>(&page));
    Handle<DataSizeImpl> measure(new DataSizeImpl(GetDict().Get()));
    if (!measure->WriteObject(object))
        return false;
    const uint32_t uLength = measure->GetTotal();
    XtsVector<char> data;
    // An unreadable or oversized file is kept as it is, not replaced.
    if (!QOR_CHECK(!m_Folder.Exists(kLeaderboardFile) || m_Folder.Read(kLeaderboardFile, kMaxLeaderboard, data),
                   "the leaderboard file can be read"))
        return false;
    std::vector<uint8_t> bytes;
    if (data.Begin())
        bytes.assign(data.Begin(), data.Begin() + data.GetTailSize());
    const size_t uAt = bytes.size();
    // With 100 bytes in the file and a page of 300 the buffer grows to 404, and the length bytes
    // at 100 to 103 read 2C 01 00 00.
    bytes.resize(uAt + 4 + uLength);
    for (uint32_t i = 0; i < 4; ++i)
        bytes[uAt + i] = static_cast<uint8_t>(uLength >> (8 * i));
    Handle<DataBuffImpl> stream(new DataBuffImpl(GetDict().Get()));
    uint8_t* pHead = bytes.data() + uAt + 4;
    stream->SetParts(pHead, pHead + uLength, nullptr, nullptr);
    // The two passes must agree on the size, or the stored length would not lead to the next
    // record.
    if (!stream->WriteObject(object) || stream->GetTotal() != uLength)
        return false;
    return m_Folder.Save(kLeaderboardFile, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// ---------------------------------------------------------------- the data folder

LocalFolder::~LocalFolder()
{
    if (m_pFiles)
        m_pFiles->Release();
}

// Takes the folder as given and marks it readable and writable without looking at the disk. The
// storage object is made once and reused for later roots; the reference taken here is the one the
// destructor releases.
void LocalFolder::SetRoot(const std::string& folder)
{
    m_Root = folder;
    m_bReadable = m_bWritable = true;
    if (!m_pFiles)
    {
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
    }
    m_pFiles->SetRoot(m_Root.c_str());
}

void LocalFolder::SetUserRoot(const std::string& folder)
{
    bool bWritable = true;
    const std::string resolved = QorUserDataPath(folder, &bWritable);
    SetRoot(resolved);
    // The flags are set after SetRoot, which turns both on. A folder that did not resolve is
    // neither readable nor writable, so reads and saves fail early instead of falling on a path
    // relative to the working directory.
    m_bReadable = !resolved.empty();
    m_bWritable = m_bReadable && bWritable;
}

bool LocalFolder::Exists(const std::string& path) const
{
    if (!m_bReadable)
        return false;
    std::error_code error;
    // The error argument keeps trouble with the disk from throwing; it reads as no such file. The
    // path has to be relative, because joining an absolute one would discard the root.
    return std::filesystem::is_regular_file(std::filesystem::path(m_Root) / path, error);
}

// Gives the whole file or false. The size is checked against uMax before anything is opened or
// allocated, and an empty file succeeds without a read. After a failed read the data may hold a
// partly filled buffer, so callers must not use it.
bool LocalFolder::Read(const std::string& path, uintmax_t uMax, XtsVector<char>& data) const
{
    std::error_code error;
    const uintmax_t uSize = Exists(path) ? std::filesystem::file_size(std::filesystem::path(m_Root) / path, error) : 0;
    IXStream* pStream = nullptr;
    if (!Exists(path) || error || uSize > uMax || !m_pFiles ||
        !XSUCCEEDED(m_pFiles->OpenStream(path.c_str(), 1, &pStream)) || !pStream)
        return false;
    data = XtsVector<char>();
    char* p = uSize ? data.SetSize(static_cast<uint32_t>(uSize)) : nullptr;
    uint32_t uRead = 0;
    const bool bRead = !uSize || (p && XSUCCEEDED(pStream->Read(p, static_cast<uint32_t>(uSize), &uRead)) && uRead == uSize);
    pStream->Release();
    return bRead;
}

// The path is relative to the root, and folders missing on the way are made first. Each step of
// the save runs only if the one before succeeded and Commit comes last, so a short write is never
// committed.
bool LocalFolder::Save(const std::string& path, const char* pData, uint32_t uSize) const
{
    if (!m_bWritable)
        return false;
    std::error_code error;
    std::filesystem::create_directories((std::filesystem::path(m_Root) / path).parent_path(), error);
    XSaveFile save;
    uint32_t uWritten = 0;
    return m_pFiles && XSUCCEEDED(save.Open(path.c_str(), m_pFiles, false)) &&
           XSUCCEEDED(save.GetStream()->Write(pData, uSize, &uWritten)) && uWritten == uSize &&
           XSUCCEEDED(save.Commit());
}

// Ticks since the file clock's own epoch, not a Unix time: good for telling which of two files is
// newer. 0 when the time cannot be read.
uint64_t LocalFolder::GetDate(const std::string& path) const
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(m_Root) / path, error);
    return error ? 0 : static_cast<uint64_t>(time.time_since_epoch().count());
}

// ---------------------------------------------------------------- stored files

void PersistLocal::SetFileAnswer(FileAnswer eAnswer, uint32_t uRequests)
{
    // uRequests is a mask of the kRequest bits; a kind of request whose bit is clear is served
    // normally whatever eAnswer says.
    m_FileRequests = uRequests;
    m_FileAnswer = eAnswer;
}

void PersistLocal::Attach(SwitchImpl* pSwitch, const LocalIdentity& identity)
{
    m_pSwitch = pSwitch;
    m_Identity = identity;
    m_Folder.SetUserRoot(m_Identity.dataFolder);
}

// Maps a file page to a path below the data folder, or to an empty string if the name or area is
// refused. The area's entry in the storage map decides the folder. pbReadOnly is written only when
// a path is returned, so callers set it beforehand.
std::string PersistLocal::PathOf(const DataPageImpl& file, uint64_t uGamerCode, bool* pbReadOnly) const
{
    const XtsVector<char> name = file.MustGetString("Name");
    const XtsVector<char> area = file.MustGetString("Area");
    // The name comes from the game's callers and saves: it may name one
    // file of the area and nothing else.
    const uint32_t uLength = name.GetTailSize() ? name.GetTailSize() - 1 : 0;
    // The size counts the terminator: "slot" has a size of 5 and a length of 4. An empty name and
    // one longer than kMaxName are refused.
    if (uLength == 0 || uLength > kMaxName)
        return std::string();
    const std::string text(name.Begin(), uLength);
    // The explicit length of 4 puts the zero byte in the set beside the slash, backslash and
    // colon. ".." is refused wherever it stands, so even "a..b" has no path.
    if (text.find_first_of(std::string("/\\:\0", 4)) != std::string::npos || text.find("..") != std::string::npos)
        return std::string();
    const std::string areaText = area.Begin() ? area.Begin() : "";
    for (const auto& [mapped, kind] : m_Identity.storageMap)
    {
        if (mapped != areaText)
            continue;
        *pbReadOnly = kind == "Title";
        // Under gamer 42 the name "slot" gives "42/slot.dat", or "Title/slot.dat" in an area
        // mapped to "Title", which is shared by all gamers and read-only.
        return (*pbReadOnly ? std::string("Title") : std::to_string(uGamerCode)) + "/" + text + ".dat";
    }
    return std::string();
}

// Carries out one request on one file page and writes the outcome back into that page. Asking
// about a file that does not exist is a success with "Exists" false and no code or date set,
// whereas loading it is a failure. An unusable path fails for all three requests.
void PersistLocal::Serve(DataPageImpl& file, uint64_t uGamerCode, ServiceForm eRequest)
{
    bool bReadOnly = false;
    const std::string path = PathOf(file, uGamerCode, &bReadOnly);
    Result uResult = path.empty() ? kResult_Failure : kResult_Success;
    if (!path.empty() && eRequest == kForm_StorageEnumReq && m_Folder.Exists(path))
    {
        file.MustSetUint64("FileCode", HashName(path.c_str()));
        file.MustSetUint64("Date", m_Folder.GetDate(path));
    }
    else if (!path.empty() && eRequest == kForm_StorageLoadReq)
    {
        XtsVector<char> data;
        uResult = m_Folder.Read(path, kMaxFile, data) ? kResult_Success : kResult_Failure;
        if (uResult == kResult_Success)
            file.MustSetBuffer("Data", data);
    }
    else if (!path.empty() && eRequest == kForm_StorageSaveReq)
    {
        // Whole or not at all: the save goes to a temporary file that
        // replaces the old one only once it is complete.
        const XtsVector<char> data = file.MustGetBuffer("Data");
        uResult = !bReadOnly && m_Folder.Save(path, data.Begin(), data.GetTailSize()) ? kResult_Success : kResult_Failure;
    }
    // Asked again at the end so that a file just saved already counts as existing.
    file.MustSetBool("Exists", !path.empty() && m_Folder.Exists(path));
    file.MustSetUint32("Result", uResult);
}

// Answers the storage requests by changing the file pages in place and sending the same list back
// in the acknowledgement. The answer set through SetFileAnswer is looked up before any file is
// touched, and a pending one takes the request without a reply.
bool PersistLocal::Despatch(const Handle<DataPageImpl>& page)
{
    if (IsForm(*page, kForm_StorageOpenReq))
    {
        Handle<DataPageImpl> ack = CreatePage("StorageOpenAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Running);
            if (m_pSwitch)
                m_pSwitch->PostToMethods(ack);
        }
        return true;
    }
    static const struct
    {
        ServiceForm eRequest;
        const char* pszAck;
        uint32_t uBit;
    } s_aRequests[] = {{kForm_StorageEnumReq, "StorageEnumAck", kRequest_Enum},
                       {kForm_StorageLoadReq, "StorageLoadAck", kRequest_Load},
                       {kForm_StorageSaveReq, "StorageSaveAck", kRequest_Save}};
    for (const auto& request : s_aRequests)
    {
        if (!IsForm(*page, request.eRequest))
            continue;
        const uint32_t eAnswer = (m_FileRequests.load() & request.uBit) ? m_FileAnswer.load() : kFile_Now;
        if (eAnswer == kFile_Pending)
            return true;
        const uint64_t uGamer = page->MustGetUint64("GamerCode");
        const HandleVector<ObjectImpl> files = page->MustGetVector("StorageFileDataList");
        Result uResult = kResult_Success;
        if (!QOR_CHECK(files.GetTailSize() != 0, "StorageFileDataList.GetTailSize()"))
            uResult = kResult_Failure;
        for (uint32_t i = 0; i < files.GetTailSize(); ++i)
        {
            ObjectImpl* pFile = files[i].Get();
            // File pages are data pages that report their own class.
            if (!QOR_CHECK(pFile && pFile->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)"))
                continue;
            DataPageImpl& file = *static_cast<DataPageImpl*>(pFile);
            if (eAnswer == kFile_Now)
                Serve(file, uGamer, request.eRequest);
            else if (eAnswer != kFile_Aborted)
            {
                // The file as a platform in trouble reports it; nothing on
                // the disk is touched.
                bool bReadOnly = false;
                const std::string path = PathOf(file, uGamer, &bReadOnly);
                file.MustSetBool("Exists", !path.empty() && m_Folder.Exists(path));
                file.MustSetUint32("Result", eAnswer == kFile_Failed       ? kResult_Failure
                                             : eAnswer == kFile_Duplicated ? kResult_FileDuplicated
                                                                           : kResult_FileCorrupt);
            }
        }
        // Failures of single files stay in their own pages: in normal service the acknowledgement
        // reports success even if a load failed, and the same goes for the corrupt answer. An
        // aborted request leaves the file pages as they came.
        if (eAnswer == kFile_Aborted)
            uResult = kResult_Aborted;
        else if (eAnswer == kFile_Failed || eAnswer == kFile_Duplicated)
            uResult = kResult_Failure;
        Handle<DataPageImpl> ack = CreatePage(request.pszAck);
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Gophid", page->MustGetUint32("Gophid"));
            ack->MustSetUint32("Result", uResult);
            ack->MustSetVector("StorageFileDataList", files);
            if (m_pSwitch)
                m_pSwitch->PostToMethods(ack);
        }
        return true;
    }
    return false;
}

// Builds the target with its three parts in a fixed order: Init on each part, then the identity,
// then Attach, then the target's own Init over the parts. The settings datum starts empty and is
// shared between the online part and the target.
Handle<TargetLocal> TargetLocal::Create(Script::Datum* pTargetConfig, DataDictImpl* pDict, SwitchImpl* pSwitch)
{
    Script::Datum* pSettings = new Script::Datum;
    // This reference holds the datum through the two Init calls it is passed to, and is given up
    // once they are done.
    pSettings->AddRef();
    Handle<OnlineLocal> online(new OnlineLocal);
    Handle<SystemLocal> system(new SystemLocal);
    Handle<PersistLocal> persist(new PersistLocal);
    // OnlineLocal gets the target config last, where GetExtra finds it for the sockets and the
    // leaderboard rules; its main config is the new datum.
    online->Init(pSettings, pDict, pTargetConfig);
    system->Init(pTargetConfig, pDict);
    persist->Init(pTargetConfig, pDict);
    LocalIdentity identity;
    identity.Read(pTargetConfig);
    online->Attach(pSwitch, identity);
    system->Attach(pSwitch, identity);
    persist->Attach(pSwitch, identity);
    Handle<TargetLocal> target(new TargetLocal);
    target->Init(pTargetConfig, pDict, online.Get(), system.Get(), persist.Get(), pSettings);
    pSettings->Release();
    return target;
}
} // namespace XPlatform
