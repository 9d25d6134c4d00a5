/*
 * Turns the game's request pages into calls on the Steam client interface and answers them with
 * pages posted through the switch. Init comes first: it sets the switch, the client settings and
 * the started flag that the rest reads. Pump then runs the client's callbacks, ticks the lobby and
 * the leaderboard part and deals with invites. Despatch routes a page by its form, first here,
 * then through DespatchLobbyForms and last to the confab. Ticketed requests are answered by a
 * "TargetAnswer" that repeats their "Gophid", while bridge, portal and umpire opens and kills get
 * an acknowledgement page.
 */
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/Mswin/Steam/SocketSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"
#include "xplatform/XPlatformRealm.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_OnlineSteamRealm = RegisterRealm("XPlatform::OnlineSteam");

// Takes the value by its stored length. A node that is present but empty gives an empty text, not
// the fallback; a null parent counts as a missing node.
std::string TextOf(const Script::Datum* pParent, const char* pszName, const std::string& fallback)
{
    const Script::Datum* pNode = pParent ? pParent->Find(pszName) : nullptr;
    return pNode ? std::string(pNode->GetValue().GetText(), pNode->GetValueLength()) : fallback;
}

// Gives the number only when the whole text is a decimal integer: "250" gives 250, while "250ms",
// "+5", " 250", an empty text or a value beyond 64 bits gives the fallback.
int64_t NumberOf(const Script::Datum* pParent, const char* pszName, int64_t nFallback)
{
    const std::string text = TextOf(pParent, pszName, std::string());
    int64_t nValue = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), nValue);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() ? nValue : nFallback;
}

// The client's settings: "online_service" {address, password_file,
// namespace, time_offset} and "identity" {account, persona, friends {...}}
// of the target file, then the command line's overrides.
Steam::ClientSettings ReadClientSettings(const Script::Datum* pConfig)
{
    // Passing a setting's own value as the fallback keeps the defaults of ClientSettings where the
    // file is silent. A null pConfig leaves pService and pIdentity null, which the readers take as
    // missing nodes.
    Steam::ClientSettings settings;
    const Script::Datum* pService = pConfig ? pConfig->Find("online_service") : nullptr;
    settings.address = TextOf(pService, "address", settings.address);
    settings.passwordFile = TextOf(pService, "password_file", settings.passwordFile);
    settings.space = TextOf(pService, "namespace", settings.space);
    settings.nTimeOffset = NumberOf(pService, "time_offset", 0);
    settings.peerAddress = TextOf(pService, "peer_address", settings.peerAddress);
    settings.voiceFile = TextOf(pService, "voice_file", settings.voiceFile);
    // A shorter liveness for tests of players that vanish; never below
    // three heartbeats.
    settings.uLivenessMs = static_cast<uint32_t>(
        std::clamp<int64_t>(NumberOf(pService, "liveness_ms", settings.uLivenessMs), 3 * settings.uHeartbeatMs, 60000));
    if (const Script::Datum* pImpair = pService ? pService->Find("impairment") : nullptr)
    {
        // The values are clamped while still signed, before the cast: a "loss" of -5 becomes 0
        // rather than a huge unsigned number, and 150 becomes 100.
        XDatagramImpairment& impairment = settings.impairment;
        impairment.uLossPercent = static_cast<uint32_t>(std::clamp<int64_t>(NumberOf(pImpair, "loss", 0), 0, 100));
        impairment.uReorderPercent = static_cast<uint32_t>(std::clamp<int64_t>(NumberOf(pImpair, "reorder", 0), 0, 100));
        impairment.uDuplicatePercent =
            static_cast<uint32_t>(std::clamp<int64_t>(NumberOf(pImpair, "duplicate", 0), 0, 100));
        impairment.uDelayPercent = static_cast<uint32_t>(std::clamp<int64_t>(NumberOf(pImpair, "delay", 0), 0, 100));
        impairment.uDelayMs = static_cast<uint32_t>(std::clamp<int64_t>(NumberOf(pImpair, "delay_ms", 20), 0, 1000));
        // The seed is never 0: a missing, zero or negative one becomes 1.
        impairment.uSeed = static_cast<uint64_t>(std::max<int64_t>(NumberOf(pImpair, "seed", 1), 1));
    }
    const Script::Datum* pIdentity = pConfig ? pConfig->Find("identity") : nullptr;
    settings.account = TextOf(pIdentity, "account", settings.account);
    // Falls back to the account read one line earlier, so the order of the two matters: an
    // identity that gives only "account" shows that account as its name.
    settings.persona = TextOf(pIdentity, "persona", settings.account);
    settings.language = TextOf(pIdentity, "language", settings.language);
    // A friend is given by the name of its child node; the node's value is not read.
    if (const Script::Datum* pFriends = pIdentity ? pIdentity->Find("friends") : nullptr)
        for (int32_t i = 0; i < pFriends->GetCount(); ++i)
            settings.friends.emplace_back(pFriends->GetChild(i)->GetName().GetText());
    // Applied last, so that the command line wins over the file. An empty override leaves the
    // file's value in place.
    const OnlineOverrides overrides = GetOnlineOverrides();
    if (!overrides.account.empty())
    {
        // Another account is another player: its name shows unless the
        // file names the persona of that very account.
        if (overrides.account != settings.account)
            settings.persona = overrides.account;
        // Set only after the comparison, which needs the file's account. With account "a" and
        // persona "Ann" in the file, an override "b" shows as "b", while an override "a" still
        // shows as "Ann".
        settings.account = overrides.account;
    }
    if (!overrides.service.empty())
        settings.address = overrides.service;
    if (!overrides.keyFile.empty())
        settings.passwordFile = overrides.keyFile;
    return settings;
}
} // namespace

// Binds the callback members to their handlers on this object. Pump delivers callbacks only while
// m_SteamStarted is set.
OnlineSteam::OnlineSteam()
    : m_SteamShutdown(this, &OnlineSteam::OnSteamShutdown),
      m_GameLobbyJoinRequested(this, &OnlineSteam::OnGameLobbyJoinRequested),
      m_LobbyEnter(this, &OnlineSteam::OnLobbyEnter), m_LobbyChatUpdate(this, &OnlineSteam::OnLobbyChatUpdate),
      m_LobbyMatchList(this, &OnlineSteam::OnLobbyMatchList), m_LobbyKicked(this, &OnlineSteam::OnLobbyKicked),
      m_LobbyCreated(this, &OnlineSteam::OnLobbyCreated),
      m_P2PSessionRequest(this, &OnlineSteam::OnP2PSessionRequest),
      m_P2PSessionConnectFail(this, &OnlineSteam::OnP2PSessionConnectFail)
{
}

// The lobby is expected to have been left by now; nothing here leaves it. The confab's handle is
// released before the sockets, whatever the order of the members.
OnlineSteam::~OnlineSteam()
{
    QOR_CHECK(!m_InLobby, "!m_InLobby");
    m_Confab.Reset();
    m_Sockets.clear();
}

void OnlineSteam::Init(Script::Datum* pState, DataDictImpl* pDict, Script::Datum* pConfig, SwitchImpl* pSwitch)
{
    OnlineImpl::Init(pConfig, pDict, pState);
    m_pSwitch = pSwitch;
    // Must precede SteamAPI_Init, so that the client starts with these settings in place.
    Steam::SetClientSettings(ReadClientSettings(pConfig));
    // A failed start does not stop the set-up: the flag stays false, and the game learns of it
    // when its BridgeOpenReq is answered.
    m_SteamStarted = Steam::SteamAPI_Init();
    m_Leaderboard.Init(this, pConfig, pSwitch);
}

// Gives the index of the configured position, compared without regard to case: "bottom_left" gives
// 2. A missing or unknown value is reported and taken as 1, the top right.
int32_t OnlineSteam::ReadOverlayPosition(const Script::Datum* pConfig)
{
    static const char* const c_apszPositions[] = {"top_left", "top_right", "bottom_left", "bottom_right"};
    const Script::Datum* pOverlay = pConfig ? pConfig->Find("overlay") : nullptr;
    if (pOverlay)
        for (int32_t i = 0; i < 4; ++i)
            if (strcasecmp(pOverlay->GetValue().GetText(), c_apszPositions[i]) == 0)
                return i;
    QOR_CHECK(false, "Overlay position is one of top_left, top_right, bottom_left, bottom_right");
    return 1;
}

// Counts calls from a thread other than the one that first ran Pump, and lets them go on. Until
// that first Pump the stored id is the default one and nothing is counted.
void OnlineSteam::CheckThread()
{
    const std::thread::id tick = m_TickThread.load();
    if (tick != std::thread::id() && std::this_thread::get_id() != tick)
        ++m_StrayHandlers;
}

// A null page is dropped here, so a caller such as RaiseDialog can pass on whatever it got without
// a test of its own.
void OnlineSteam::Post(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
}

// Carries a result but no ticket. The dialog is optional: if the switch gives none for the name,
// the acknowledgement still goes out, without its "Dialog" field.
void OnlineSteam::Acknowledge(const char* pszForm, Result uResult, const char* pszDialog)
{
    Handle<DataPageImpl> ack = CreatePage(pszForm);
    if (!QOR_CHECK(ack, "DataForm != 0"))
        return;
    ack->MustSetUint32("Result", uResult);
    if (pszDialog && m_pSwitch)
        if (Handle<DataPageImpl> dialog = m_pSwitch->CreateDialog(pszDialog))
            ack->MustSetPage("Dialog", dialog);
    Post(ack);
}

// Copies "Gophid" from the request, so that the answer can be matched to it. A null pAnswers
// leaves the "Answer" field unset, which is not the same as passing an empty list.
void OnlineSteam::AnswerTicket(const DataPageImpl& request, Result uResult, const HandleVector<ObjectImpl>* pAnswers)
{
    Handle<DataPageImpl> answer = CreatePage("TargetAnswer");
    if (!QOR_CHECK(answer, "DataForm != 0"))
        return;
    answer->MustSetUint32("Gophid", request.MustGetUint32("Gophid"));
    answer->MustSetUint32("Result", uResult);
    if (pAnswers)
        answer->MustSetVector("Answer", *pAnswers);
    Post(answer);
}

void OnlineSteam::RaiseDialog(const char* pszName)
{
    Handle<DataPageImpl> dialog = m_pSwitch ? m_pSwitch->CreateDialog(pszName) : Handle<DataPageImpl>();
    Post(dialog);
}

void OnlineSteam::Pump()
{
    // The first Pump fixes the thread that CheckThread compares with, so this must come before the
    // check below.
    if (m_TickThread.load() == std::thread::id())
        m_TickThread = std::this_thread::get_id();
    CheckThread();
    // Every callback and call result runs here, on this thread.
    if (m_SteamStarted)
        Steam::SteamAPI_RunCallbacks();
    TickLobby();
    // Told after the callbacks and TickLobby have run, so that the leaderboard's Tick works with
    // the lobby state as they left it.
    m_Leaderboard.SetNoLobby(!m_InLobby);
    m_Leaderboard.Tick();
    if (m_SteamStarted)
        TakeInviteNotices();
    AnswerInvite();
}

// The first matching form wins, and the result says whether the page was taken. A page can be
// handled and still give false, as the involvement update does, so that it is offered on.
bool OnlineSteam::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    CheckThread();
    const DataPageImpl& p = *page;
    if (IsForm(p, kForm_BridgeOpenReq))
        Despatch_BridgeOpenReq(p);
    else if (IsForm(p, kForm_BridgeKillReq))
        Despatch_BridgeKillReq(p);
    else if (IsForm(p, kForm_PortalOpenReq))
        Despatch_PortalOpenReq(p);
    else if (IsForm(p, kForm_PortalKillReq))
        Despatch_PortalKillReq(p);
    else if (IsForm(p, kForm_PortalOnlineAccessReq) || IsForm(p, kForm_PortalOnlineMultiAccessReq))
        Despatch_PortalOnlineAccessReq(p, IsForm(p, kForm_PortalOnlineMultiAccessReq));
    else if (IsForm(p, kForm_PortalLeaderboardsAccessReq))
        m_Leaderboard.Despatch(page);
    else if (IsForm(p, kForm_PortalTextVerify))
        Despatch_PortalTextVerify(p);
    else if (IsForm(p, kForm_LeaderboardsEnumReq) || IsForm(p, kForm_PortalWriteMultiLeaderboard) ||
             IsForm(p, kForm_PortalWriteLeaderboard) || IsForm(p, kForm_PortalReadLeaderboard) ||
             IsForm(p, kForm_PortalReadLeaderboardRst))
        m_Leaderboard.Despatch(page);
    else if (IsForm(p, kForm_TargetUpdateInvolved))
    {
        // Recorded here and offered on to the system service.
        m_Leaderboard.Despatch(page);
        return false;
    }
    else if (IsForm(p, kForm_DialogAck))
    {
        // The leaderboard part's dialogs first, then the invite's.
        if (m_Leaderboard.Despatch(page))
            return true;
        return Despatch_InviteDialogAck(p);
    }
    else if (IsForm(p, kForm_UmpireOpenReq))
        Acknowledge("UmpireOpenAck", kResult_Running);
    else if (IsForm(p, kForm_UmpireKillReq))
        Acknowledge("UmpireKillAck", kResult_Success);
    else if (IsForm(p, kForm_UmpireEnterPlay) || IsForm(p, kForm_ConfabVoiceUseHeadset))
    {
        // Taken without effect.
    }
    else if (IsForm(p, kForm_UmpireLeavePlay))
        Despatch_UmpireLeavePlay(p);
    else if (IsForm(p, kForm_ServerTimeReq))
        Despatch_ServerTimeReq(p);
    else if (IsForm(p, kForm_ListDLCEnumReq))
    {
        // The service installs no content besides the game.
        const HandleVector<ObjectImpl> none;
        // Passes an empty list rather than null, so that the answer does carry an "Answer" field,
        // with nothing in it.
        AnswerTicket(p, kResult_Success, &none);
    }
    else if (!DespatchLobbyForms(page))
        // The session's own pages, while there is one.
        return m_Confab && m_Confab->Despatch(page);
    // True speaks of taking the page, not of success: a request answered with a failure ends here
    // as well.
    return true;
}

// Continues the form chain of Despatch for finder, confab, rival, voice, invite and presence
// pages. A false here makes Despatch offer the page to the confab, so a new form must be listed in
// one of the two chains to be handled by this class.
bool OnlineSteam::DespatchLobbyForms(const Handle<DataPageImpl>& page)
{
    const DataPageImpl& p = *page;
    // A form whose code is 0 is not asked about, so it cannot match. Announce and discover share
    // one handler, which receives the handle itself, where the other handlers here get a plain
    // reference.
    if ((GetFormCode(kForm_FinderAnnounceReq) && p.IsOfForm(GetFormCode(kForm_FinderAnnounceReq))) ||
        (GetFormCode(kForm_FinderDiscoverReq) && p.IsOfForm(GetFormCode(kForm_FinderDiscoverReq))))
        Despatch_FinderOpenReq(page);
    else if (IsForm(p, kForm_FinderCanAdvertise))
        Despatch_FinderCanAdvertise(p);
    else if (IsForm(p, kForm_FinderKillReq))
        Despatch_FinderKillReq(p);
    else if (IsForm(p, kForm_ConfabOpenReq))
        Despatch_ConfabOpenReq(p);
    else if (IsForm(p, kForm_ConfabData))
        Despatch_ConfabData(p);
    else if (IsForm(p, kForm_ConfabKillReq))
        Despatch_ConfabKillReq(p);
    else if (IsForm(p, kForm_ConfabReservationReq))
        Despatch_ConfabReservationReq(p);
    else if (IsForm(p, kForm_ConfabReservationRst))
        Despatch_ConfabReservationRst(p);
    else if (IsForm(p, kForm_TargetInsertRival))
        Despatch_TargetInsertRival(p);
    else if (IsForm(p, kForm_TargetRemoveRival))
        Despatch_TargetRemoveRival(p);
    else if (IsForm(p, kForm_ConfabVoiceEnable) || IsForm(p, kForm_ConfabVoiceSetMicMode) ||
             IsForm(p, kForm_ConfabVoiceSetMicOffDelay) || IsForm(p, kForm_ConfabVoiceUseSpeakers) ||
             IsForm(p, kForm_ConfabVoiceActivateMicrophone))
        Despatch_Voice(p);
    else if (IsForm(p, kForm_ConfabMatchData))
        Despatch_ConfabMatchData(p);
    else if (IsForm(p, kForm_InvitesReq))
        Despatch_InvitesReq(p);
    else if (IsForm(p, kForm_InviteCheck))
        Despatch_InviteCheck(p);
    else if (IsForm(p, kForm_PortalSetOnlinePresence))
        Despatch_PortalSetOnlinePresence(p);
    else
        return false;
    return true;
}

// The service's clock at its last heartbeat and the time since; a client
// that has not met the service yet has no time to give.
void OnlineSteam::Despatch_ServerTimeReq(const DataPageImpl& page)
{
    Steam::ISteamUtils* pUtils = m_SteamStarted ? Steam::SteamUtils() : nullptr;
    // A time of 0 stands for unknown. It is answered with a failure, and so is a time page that
    // could not be created.
    const uint32_t uTime = pUtils ? pUtils->GetServerRealTime() : 0;
    Handle<DataPageImpl> time = uTime ? CreatePage("ServerTime") : Handle<DataPageImpl>();
    if (!time)
    {
        AnswerTicket(page, kResult_Failure);
        return;
    }
    time->MustSetUint64("Time", uTime);
    HandleVector<ObjectImpl> answers;
    // The handle is moved into the list, so "time" must not be used after this line.
    answers.PushBack(Handle<ObjectImpl>(std::move(time)));
    AnswerTicket(page, kResult_Success, &answers);
}

// Without a started client the game gets a failed acknowledgement with a dialog, and no login.
// Otherwise the login page is posted ahead of the acknowledgement, so that the player is announced
// before the bridge is reported as running.
void OnlineSteam::Despatch_BridgeOpenReq(const DataPageImpl&)
{
    if (!m_SteamStarted)
    {
        Acknowledge("BridgeOpenAck", kResult_Steam_ClientNotRunning, "SteamNotRunning");
        return;
    }
    // There is no overlay on this system: the position is only read (and
    // a missing one reported), as a backend with one would set it.
    if (Steam::ISteamUtils* pUtils = Steam::SteamUtils())
        pUtils->SetOverlayNotificationPosition(ReadOverlayPosition(GetConfig()));
    // Made anew at each successful opening of the bridge; an earlier buffer is let go by this
    // handle.
    m_BlobStream = Handle<DataBuffImpl>(new DataBuffImpl(GetDict().Get()));
    Steam::ISteamUser* pUser = Steam::SteamUser();
    Steam::ISteamFriends* pFriends = Steam::SteamFriends();
    m_RivalID = pUser ? pUser->GetSteamID() : Steam::CSteamID();
    Handle<DataPageImpl> login = CreatePage("BridgeInsertLogin");
    if (QOR_CHECK(login, "DataForm != 0"))
    {
        // Without a friends interface the name is an empty text, so the field is still set.
        login->MustSetText("LoginName", pFriends ? pFriends->GetPersonaName() : "");
        login->MustSetUint64("LoginCode", m_RivalID.ConvertToUint64());
        Post(login);
    }
    Acknowledge("BridgeOpenAck", kResult_Running);
}

void OnlineSteam::Despatch_BridgeKillReq(const DataPageImpl&)
{
    Steam::SteamAPI_Shutdown();
    // From here until another Init, Pump runs no callbacks, ServerTimeReq is answered with a
    // failure and a new BridgeOpenReq with kResult_Steam_ClientNotRunning.
    m_SteamStarted = false;
    Acknowledge("BridgeKillAck", kResult_Success);
}

// Signs in one gamer per login and uses the login's code for both: a "LoginCode" of 42 gives a
// "GamerCode" of 42. Entries that are not data pages are reported and skipped. The acknowledgement
// follows all the inserts and is sent for an empty list too.
void OnlineSteam::Despatch_PortalOpenReq(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> logins = page.MustGetVector("LoginList");
    for (uint32_t i = 0; i < logins.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = logins[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
            continue;
        // The list holds plain object handles; the class check above is what makes this cast
        // valid.
        const auto& login = *static_cast<const DataPageImpl*>(pObject);
        const uint64_t uCode = login.MustGetUint64("LoginCode");
        Handle<DataPageImpl> insert = CreatePage("PortalInsertGamer");
        if (QOR_CHECK(insert, "DataForm != 0"))
        {
            insert->MustSetUint32("Result", kResult_Running);
            insert->MustSetUint64("LoginCode", uCode);
            insert->MustSetUint64("GamerCode", uCode);
            insert->MustSetString("GamerName", login.MustGetString("LoginName"));
            insert->MustSetPage("TargetGamerData", CreatePage("TargetGamerData"));
            Post(insert);
        }
        // Posted after the insert page, which introduces the gamer code that the binding refers
        // to.
        Handle<DataPageImpl> binding = CreatePage("TEMPORARY_PadBinding");
        if (QOR_CHECK(binding, "DataForm != 0"))
        {
            binding->MustSetUint64("GamerCode", uCode);
            binding->MustSetText("Operation", "Insert");
            binding->MustSetUint32("PadIndex", 0xFFFFFFFFu);
            Post(binding);
        }
    }
    Acknowledge("PortalOpenAck", kResult_Running);
}

void OnlineSteam::Despatch_PortalKillReq(const DataPageImpl&)
{
    Acknowledge("PortalKillAck", kResult_Success);
}

// Access depends on the client being logged on; a missing user interface counts as logged off. On
// refusal the dialog is posted before the failed answer, and it is chosen by the form of the
// request, not by the cause.
void OnlineSteam::Despatch_PortalOnlineAccessReq(const DataPageImpl& page, bool bMulti)
{
    Steam::ISteamUser* pUser = Steam::SteamUser();
    if (pUser && pUser->BLoggedOn())
    {
        AnswerTicket(page, kResult_Success);
        return;
    }
    RaiseDialog(bMulti ? "GamerOnlineConnectionLost" : "SteamNotRunning");
    AnswerTicket(page, kResult_Failure);
}

void OnlineSteam::Despatch_PortalTextVerify(const DataPageImpl& page)
{
    // The service checks no texts: every one passes.
    const HandleVector<ObjectImpl> texts = page.MustGetVector("TextList");
    for (uint32_t i = 0; i < texts.GetTailSize(); ++i)
    {
        // The pages are marked in place and the same list goes back, so the answer matches the
        // request in order and count. An entry that is not a data page is reported and stays in
        // the list unmarked.
        ObjectImpl* pObject = texts[i].Get();
        if (QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "TextList[i]->IsKindOf(kClassId_DataPage)"))
            static_cast<DataPageImpl*>(pObject)->MustSetBool("Pass", true);
    }
    AnswerTicket(page, kResult_Success, &texts);
}

// Hands the score cards one by one to the leaderboard part and posts no acknowledgement itself. An
// entry that is not a data page is reported and skipped, and the cards after it are still written.
void OnlineSteam::Despatch_UmpireLeavePlay(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> cards = page.MustGetVector("ScoreCards");
    for (uint32_t i = 0; i < cards.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = cards[i].Get();
        if (QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "ScoreCards[i]->IsKindOf(kClassId_DataPage)"))
            m_Leaderboard.WriteCard(*static_cast<const DataPageImpl*>(pObject));
    }
}

// Runs as a client callback, so within Pump. It only tells the game to stop, with the shutdown as
// the reason; the client stays started until the game sends its BridgeKillReq.
void OnlineSteam::OnSteamShutdown(Steam::SteamShutdown_t*)
{
    CheckThread();
    Handle<DataPageImpl> stop = CreatePage("MatronStopRst");
    if (!QOR_CHECK(stop, "DataForm != 0"))
        return;
    stop->MustSetUint32("Result", kResult_Steam_Shutdown);
    Post(stop);
}

} // namespace XPlatform
