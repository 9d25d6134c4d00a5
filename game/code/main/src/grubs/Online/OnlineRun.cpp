#include "grubs/Online/OnlineRun.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "grubs/Input/InputScript.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Online/LobbyMatch.h"
#include "grubs/Online/LobbyProtocol.h"
#include "grubs/Online/NetSession.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptUtils.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace OnlineRun
{
namespace
{
enum class Phase
{
    Unread,
    Off,
    WaitPortal,
    WaitFinder,
    WaitConfab,
    WaitRivals,
    WaitLobby,
    WaitReady,
    Entered,
    Failed,
};

// The session of a run asked to hold up its input ("OnlineRunInputWait"):
// each time the network game has drained the "Input" pages that wait and
// finds no more, the session waits a moment (the platform's worker goes on
// taking the other machine's pages off the wire meanwhile) and hands the
// game what came, at once, in the middle of the network game's pump: the
// pages a machine's worker may deliver between the step that counts the
// "Frame" pages and the end of the pump. Lockstep must hold all the same.
// It counts the waits after which an "Input" page was in.
class WaitingSession final : public NetSession
{
public:
    WaitingSession(const XPlatform::Confab& confab, uint32_t uWaitMs)
        : m_Confab(confab), m_Inner(confab), m_uWaitMs(uWaitMs)
    {
    }
    XPlatform::Docket CreatePage(const char* pszForm) const override { return m_Inner.CreatePage(pszForm); }
    void Send(XPlatform::Docket& page) const override { m_Inner.Send(page); }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        if (m_Inner.Receive(pszForm, page, puSourceDevice))
            return true;
        if (std::strcmp(pszForm, "Input") == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_uWaitMs));
            Platform::GetMatron().Pump();
            XPlatform::Docket arrived;
            if (m_Confab.PeekMessage("Input", arrived))
                ++m_uArrivals;
        }
        return false;
    }
    bool IsMaster() const override { return m_Inner.IsMaster(); }
    uint64_t GetMasterDeviceCode() const override { return m_Inner.GetMasterDeviceCode(); }
    uint64_t GetDeviceCode() const override { return m_Inner.GetDeviceCode(); }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override { m_Inner.GetDeviceCodes(codes); }
    std::vector<XPlatform::Rival> GetRivals() const override { return m_Inner.GetRivals(); }
    uint32_t GetChangeCount() const override { return m_Inner.GetChangeCount(); }
    XPlatform::Result GetResult() const override { return m_Inner.GetResult(); }
    void Fail(XPlatform::Result uResult) const override { m_Inner.Fail(uResult); }
    float GetSendRate() const override { return m_Inner.GetSendRate(); }
    void SetRoam(bool bYesNo) const override { m_Inner.SetRoam(bYesNo); }
    void SetLock(bool bYesNo) const override { m_Inner.SetLock(bYesNo); }
    void SetMatchData(const XPlatform::Docket& data) const override { m_Inner.SetMatchData(data); }

    uint32_t GetArrivals() const { return m_uArrivals; }

private:
    XPlatform::Confab m_Confab;
    ConfabNetSession m_Inner;
    uint32_t m_uWaitMs;
    mutable uint32_t m_uArrivals = 0;
};

// The lobby's hooks of a run: the teams the master is sent, kept for the
// log.
class RunLobbyHooks final : public LobbyHooks
{
public:
    void UpdateTeamInCache(const LobbyTeam& team) override
    {
        for (const LobbyTeam& known : m_Teams)
            if (known.uRivalCode == team.uRivalCode)
                return;
        m_Teams.push_back(team);
        QorPrintf("OnlineRun lobby team '%s' of rival %016llx\n", team.name.c_str(),
                  static_cast<unsigned long long>(team.uRivalCode));
    }
    bool GetCachedTeam(uint64_t uRival, LobbyTeam& team) override
    {
        for (const LobbyTeam& known : m_Teams)
            if (known.uRivalCode == uRival)
            {
                team = known;
                return true;
            }
        return false;
    }

private:
    std::vector<LobbyTeam> m_Teams;
};

struct State
{
    Phase ePhase = Phase::Unread;
    bool bHost = false;
    uint32_t uDeadline = 0;
    // When the finder began to run, and when a search was last asked for.
    uint32_t uFinderRunning = 0;
    uint32_t uSearchAsked = 0;
    uint32_t uRivalsSeen = 0;
    uint32_t uInputWaitMs = 0;
    std::set<uint64_t> readyDevices;
    std::shared_ptr<const NetSession> session;
    std::shared_ptr<const WaitingSession> waiting;
    std::unique_ptr<RunLobbyHooks> lobbyHooks;
    std::unique_ptr<LobbyProtocol> lobby;
};
State g_State;

int32_t Fail(const char* pszWhy)
{
    QorPrintf("OnlineRun failed: %s\n", pszWhy);
    g_State.ePhase = Phase::Failed;
    return GameFlowHooks::kOnlineRun_Failed;
}

bool TimedOut()
{
    return static_cast<int32_t>(QorGetMilliseconds() - g_State.uDeadline) >= 0;
}

int32_t ReadOption()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    const char* pszMode = nullptr;
    if (!pOptions || XFAILED(Script::AsText(pOptions, "?OnlineRun", &pszMode)) || !pszMode || !*pszMode)
    {
        g_State.ePhase = Phase::Off;
        return GameFlowHooks::kOnlineRun_None;
    }
    if (std::strcmp(pszMode, "host") != 0 && std::strcmp(pszMode, "join") != 0)
        return Fail("\"OnlineRun\" is neither \"host\" nor \"join\"");
    g_State.bHost = std::strcmp(pszMode, "host") == 0;
    uint32_t uWaitMs = 0;
    if (XSUCCEEDED(Script::ToNumber(pOptions, "?OnlineRunInputWait", &uWaitMs)) && uWaitMs > 0)
    {
        g_State.uInputWaitMs = std::min(uWaitMs, kMaxInputWaitMs);
        QorPrintf("OnlineRun: each drained input waits %u ms\n", g_State.uInputWaitMs);
    }
    g_State.uDeadline = QorGetMilliseconds() + kWaitSeconds * 1000;
    g_State.ePhase = Phase::WaitPortal;
    QorPrintf("OnlineRun %s: waiting for the platform\n", pszMode);
    return GameFlowHooks::kOnlineRun_Waiting;
}

// The match fields of the run's quick match: the same on both sides, so the
// search's filters find the announced match.
constexpr uint32_t kRunGameType = 0;
constexpr uint32_t kRunRoundType = 1;
constexpr uint32_t kRunSchemeHash = 0x0A11C0DEu;
constexpr uint32_t kRunMaxWins = 1;
// The host takes one public slot, the joiner the other.
constexpr uint32_t kRunSlots = 2;
// A search that found nothing asks again after this long (a search whose
// first answer is empty stops there).
constexpr uint32_t kSearchAgainMs = 2000;

void OpenFinder()
{
    const XPlatform::Portal portal = Platform::GetPortal();
    XPlatform::Docket request = Platform::GetMatron().CreateDocket(g_State.bHost ? "AnnounceQuickMatch" : "DiscoverQuickMatch");
    request.SetString("Mode", "Public");
    if (g_State.bHost)
    {
        request.SetUint32("PubSlots", kRunSlots);
        request.SetUint32("PriSlots", 0);
    }
    else
    {
        request.SetUint32("MinSlots", kRunSlots);
        request.SetUint32("MaxSlots", kRunSlots);
    }
    request.SetUint32("GameType", kRunGameType);
    request.SetUint32("RoundType", kRunRoundType);
    request.SetUint32("SchemeHash", kRunSchemeHash);
    request.SetUint32("MaxWins", kRunMaxWins);
    Platform::OpenFinder(portal, portal.GetGamers(), request);
    g_State.uFinderRunning = 0;
    g_State.uSearchAsked = QorGetMilliseconds();
    g_State.ePhase = Phase::WaitFinder;
}

void OpenConfab(const XPlatform::Match& match)
{
    Platform::OpenConfab(Platform::GetPortal(), match);
    g_State.ePhase = Phase::WaitConfab;
}

// Two rivals present in the session (a rival is present while pending or
// running) and the master known.
bool HasTwoRivals(const XPlatform::Confab& confab)
{
    uint32_t uPresent = 0;
    for (const XPlatform::Rival& rival : ConfabNetSession(confab).GetRivals())
        uPresent += rival.IsBusy() ? 1 : 0;
    if (uPresent != g_State.uRivalsSeen)
    {
        g_State.uRivalsSeen = uPresent;
        QorPrintf("OnlineRun: %u rivals present, master device %016llx\n", uPresent,
                  static_cast<unsigned long long>(confab.GetMasterDeviceCode()));
    }
    return uPresent >= 2 && confab.GetMasterDeviceCode() != 0;
}

// The network game opened, this machine's players shown in the match,
// and the rivals' teams named in the log.
int32_t OpenNetGame(const XPlatform::Confab& confab)
{
    const std::shared_ptr<const NetSession> session = g_State.session;
    LobbyMatch::StartMatch(session);
    // The input script steps by the game time from here.
    LobbyMatch::MatchStarted(*session, false);
    const std::vector<XPlatform::Rival> ordered = OrderByTeam(session->GetRivals(), session->GetMasterDeviceCode());
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        const XString name = ordered[i].GetName();
        QorPrintf("OnlineRun team %u rival %s device %016llx%s\n", static_cast<uint32_t>(i),
                  static_cast<const char*>(name), static_cast<unsigned long long>(ordered[i].GetDeviceCode()),
                  ordered[i].IsLocal() ? " local" : "");
    }
    g_State.ePhase = Phase::Entered;
    return confab.IsMaster() ? GameFlowHooks::kOnlineRun_Host : GameFlowHooks::kOnlineRun_Join;
}

// What the lobby does as the match starts: the voice slots given, the
// session locked and the players seated by team. A member opens its
// network game at once and tells the master it is ready ("ReadyReq" of its
// rival); the master opens its own only then, so that nothing it sends
// from its network game (the match spec first) reaches a member before
// that member's network game is open: opening one drops the match pages
// already waiting, as left over from an earlier match.
int32_t SeatAndOpen(const XPlatform::Confab& confab)
{
    const NetSession& session = *g_State.session;
    const XtsVector<XPlatform::Gamer> gamers = Platform::GetPortal().GetGamers();
    if (gamers.GetTailSize() == 0)
        return Fail("no gamer is signed in");
    LobbyMatch::GiveVoiceSlots(OrderByTeam(session.GetRivals(), session.GetMasterDeviceCode()));
    if (!SeatRivals(session, gamers[0]))
        return Fail("a rival has no player");
    if (confab.IsMaster())
    {
        g_State.ePhase = Phase::WaitReady;
        return GameFlowHooks::kOnlineRun_Waiting;
    }
    const int32_t nAnswer = OpenNetGame(confab);
    for (const XPlatform::Rival& rival : session.GetRivals())
        if (rival.IsLocal())
        {
            XPlatform::Docket page = confab.CreateDocket("ReadyReq");
            page.SetUint32("Revision", 0);
            page.SetUint64("RivalCode", rival.GetCode());
            page.SetBool("ReadyState", true);
            confab.SendMessage(page);
        }
    return nAnswer;
}

// The lobby before the match, as the lobby screen runs it: every member
// sends its team and gets ready; the master, once every rival is ready,
// sends "EnterMatch".
void EnterLobby(const XPlatform::Confab& confab)
{
    State& s = g_State;
    s.lobbyHooks = std::make_unique<RunLobbyHooks>();
    s.lobby = std::make_unique<LobbyProtocol>(*s.session, *s.lobbyHooks);
    s.lobby->Enter();
    if (!confab.IsMaster())
        s.lobby->SendEnterReq();
    for (const XPlatform::Rival& rival : s.session->GetRivals())
        if (rival.IsLocal())
        {
            LobbyTeam team;
            team.name = static_cast<const char*>(rival.GetName());
            team.name += "'s team";
            team.loadout = "Default";
            team.uRivalCode = rival.GetCode();
            // The themes this machine has, as the online menu gives a team.
            ThemeMan::GetThemeHashes(&team.themeHashes);
            if (confab.IsMaster())
                s.lobbyHooks->UpdateTeamInCache(team);
            else
                s.lobby->SendTeam(team);
            s.lobby->ToggleReady(rival.GetCode());
        }
    QorPrintf("OnlineRun: in the lobby\n");
    s.ePhase = Phase::WaitLobby;
}

// True once the match is to be entered: on the master when every rival is
// ready (it then sends "EnterMatch"), on a member when "EnterMatch" came.
bool PumpLobby(const XPlatform::Confab& confab)
{
    LobbyProtocol& lobby = *g_State.lobby;
    lobby.DrainAll();
    lobby.DrainTeamData();
    lobby.DrainMatchData();
    if (!confab.IsMaster())
    {
        if (!lobby.TakeEnterMatch())
            return false;
        QorPrintf("OnlineRun: the master enters the match\n");
        return true;
    }
    lobby.PumpMaster();
    for (const XPlatform::Rival& rival : g_State.session->GetRivals())
        if (!lobby.IsReady(rival.GetCode()))
            return false;
    QorPrintf("OnlineRun: every rival is ready; entering the match\n");
    lobby.SendEnterMatch();
    return true;
}

// The master: every other device has said it is ready.
bool AreMembersReady(const XPlatform::Confab& confab)
{
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    while (confab.ReceiveMessage("ReadyReq", page, &uFrom))
    {
        bool bReady = false;
        page.GetBool("ReadyState", bReady);
        if (bReady && uFrom != confab.GetDeviceCode())
            g_State.readyDevices.insert(uFrom);
        page = XPlatform::Docket();
    }
    for (const XPlatform::Rival& rival : ConfabNetSession(confab).GetRivals())
        if (rival.GetDeviceCode() != confab.GetDeviceCode() && !g_State.readyDevices.count(rival.GetDeviceCode()))
            return false;
    return true;
}
} // namespace

std::vector<XPlatform::Rival> OrderByTeam(const std::vector<XPlatform::Rival>& rivals, uint64_t uMasterDevice)
{
    std::vector<XPlatform::Rival> ordered = rivals;
    std::stable_sort(ordered.begin(), ordered.end(), [uMasterDevice](const XPlatform::Rival& a, const XPlatform::Rival& b) {
        const bool bMasterA = a.GetDeviceCode() == uMasterDevice;
        const bool bMasterB = b.GetDeviceCode() == uMasterDevice;
        if (bMasterA != bMasterB)
            return bMasterA;
        if (a.GetDeviceCode() != b.GetDeviceCode())
            return a.GetDeviceCode() < b.GetDeviceCode();
        return a.GetCode() < b.GetCode();
    });
    return ordered;
}

bool SeatRivals(const NetSession& session, const XPlatform::Gamer& localGamer)
{
    // Players without a gamer (left from an earlier match) would take the
    // first places of the match's mapping; the local gamer's player is the
    // one the front end's sign-in makes.
    UserMan::RemoveGamerlessPeeps();
    const XPlatform::Handle<XPlatform::GamerImpl> gamer(localGamer.Get());
    if (gamer && UserMan::FindPeepByGamer(gamer) == UserMan::kInvalidPeep)
        UserMan::AddPeepWithGamer(gamer);
    std::vector<uint64_t> teams;
    for (const XPlatform::Rival& rival : OrderByTeam(session.GetRivals(), session.GetMasterDeviceCode()))
        teams.push_back(rival.GetCode());
    const std::vector<XPlatform::Rival> seated = LobbyMatch::PrepareMatchPlayers(session, teams);
    bool bSeated = seated.size() == teams.size();
    for (size_t i = 0; i < seated.size(); ++i)
    {
        const uint32_t uPeep = UserMan::FindPeepByLogin(XPlatform::Handle<XPlatform::RivalImpl>(seated[i].Get()));
        bSeated = bSeated && seated[i].GetCode() == teams[i] && uPeep != UserMan::kInvalidPeep &&
                  UserMan::GetPeepSlot(uPeep) == static_cast<int32_t>(i);
    }
    return bSeated;
}

int32_t Step()
{
    State& s = g_State;
    if (s.ePhase == Phase::Unread)
        return ReadOption();
    if (s.ePhase == Phase::Off || s.ePhase == Phase::Entered)
        return GameFlowHooks::kOnlineRun_None;
    if (s.ePhase == Phase::Failed)
        return GameFlowHooks::kOnlineRun_Failed;
    if (TimedOut())
        return Fail("the other side did not come in time");
    switch (s.ePhase)
    {
    case Phase::WaitPortal:
    {
        const XPlatform::Portal portal = Platform::GetPortal();
        if (portal.GetResult() == XPlatform::kResult_Running && portal.GetGamers().GetTailSize() != 0 &&
            !Platform::GetFinder().IsBusy() && !Platform::GetConfab().IsBusy())
            OpenFinder();
        break;
    }
    case Phase::WaitFinder:
    {
        const XPlatform::Finder finder = Platform::GetFinder();
        const XPlatform::Result uResult = finder.GetResult();
        if (uResult == XPlatform::kResult_Pending)
            break;
        if (uResult != XPlatform::kResult_Running)
            return Fail("the finder did not open");
        const uint32_t uNow = QorGetMilliseconds();
        if (s.uFinderRunning == 0)
            s.uFinderRunning = uNow | 1u;
        const XtsVector<XPlatform::Match> matches = finder.GetMatches();
        if (s.bHost)
        {
            // A platform that tells the host of its own match (its lobby)
            // does so with the announce's answer; one that does not hosts
            // on a code of its own.
            if (matches.GetTailSize() == 0 && uNow - s.uFinderRunning < 500)
                break;
            QorPrintf("OnlineRun host: match announced\n");
            OpenConfab(matches.GetTailSize() ? matches[0] : XPlatform::Match(new XPlatform::MatchImpl(0)));
        }
        else
        {
            if (matches.GetTailSize() == 0)
            {
                if (uNow - s.uSearchAsked >= kSearchAgainMs)
                {
                    // The search is closed, and a new one opened once it has
                    // ended: a search opened over one still open would have
                    // the old one's end reach the platform after the new
                    // one's start, and end that.
                    QorPrintf("OnlineRun join: no match found yet; searching again\n");
                    finder.Close();
                    s.ePhase = Phase::WaitPortal;
                }
                break;
            }
            QorPrintf("OnlineRun join: match found\n");
            OpenConfab(matches[0]);
        }
        break;
    }
    case Phase::WaitConfab:
    {
        const XPlatform::Result uResult = Platform::GetConfab().GetResult();
        if (uResult == XPlatform::kResult_Pending)
            break;
        if (uResult != XPlatform::kResult_Running)
            return Fail("the session did not open");
        QorPrintf("OnlineRun: in the session, waiting for the rivals\n");
        if (s.uInputWaitMs > 0)
        {
            s.waiting = std::make_shared<WaitingSession>(Platform::GetConfab(), s.uInputWaitMs);
            s.session = s.waiting;
        }
        else
            s.session = std::make_shared<ConfabNetSession>(Platform::GetConfab());
        LobbyMatch::Enter();
        s.ePhase = Phase::WaitRivals;
        break;
    }
    case Phase::WaitRivals:
    {
        const XPlatform::Confab confab = Platform::GetConfab();
        if (confab.GetResult() != XPlatform::kResult_Running)
            return Fail("the session ended");
        if (HasTwoRivals(confab))
            EnterLobby(confab);
        break;
    }
    case Phase::WaitLobby:
    {
        const XPlatform::Confab confab = Platform::GetConfab();
        if (confab.GetResult() != XPlatform::kResult_Running)
            return Fail("the session ended");
        if (PumpLobby(confab))
            return SeatAndOpen(confab);
        break;
    }
    case Phase::WaitReady:
    {
        const XPlatform::Confab confab = Platform::GetConfab();
        if (confab.GetResult() != XPlatform::kResult_Running)
            return Fail("the session ended");
        if (AreMembersReady(confab))
            return OpenNetGame(confab);
        break;
    }
    default:
        break;
    }
    return GameFlowHooks::kOnlineRun_Waiting;
}

void LevelLoaded()
{
    if (g_State.ePhase == Phase::Entered && g_State.bHost)
        MatchSpec::SetIsNetworkGame(true);
}

void Finish()
{
    if (g_State.ePhase != Phase::Entered)
        return;
    InputScript::SetStepClock(nullptr);
    // The session stays until the program leaves it: the other side may
    // still be finishing the last turn, which a departure would cut short.
    if (g_State.session)
        LobbyMatch::MatchOver(*g_State.session, false);
    UserMan::ReleaseLogins();
    if (g_State.waiting)
        QorPrintf("OnlineRun input came during %u waits\n", g_State.waiting->GetArrivals());
    g_State.waiting.reset();
    g_State.lobby.reset();
    g_State.lobbyHooks.reset();
    g_State.session.reset();
    g_State.ePhase = Phase::Off;
}

void Reset()
{
    InputScript::SetStepClock(nullptr);
    // The lobby refers to the session: it goes first.
    g_State.lobby.reset();
    g_State = State();
}
} // namespace OnlineRun
