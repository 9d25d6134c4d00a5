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
#include "grubs/Online/NetSession.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameOptions.h"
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

struct State
{
    Phase ePhase = Phase::Unread;
    bool bHost = false;
    uint32_t uDeadline = 0;
    uint32_t uRivalsSeen = 0;
    uint32_t uInputWaitMs = 0;
    std::set<uint64_t> readyDevices;
    std::shared_ptr<const NetSession> session;
    std::shared_ptr<const WaitingSession> waiting;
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

void OpenFinder()
{
    const XPlatform::Portal portal = Platform::GetPortal();
    const char* pszSearch = g_State.bHost ? "FinderAnnounceReq" : "FinderDiscoverReq";
    Platform::OpenFinder(portal, portal.GetGamers(), Platform::GetMatron().CreateDocket(pszSearch));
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
        if (s.bHost)
        {
            QorPrintf("OnlineRun host: match announced\n");
            OpenConfab(XPlatform::Match(new XPlatform::MatchImpl(0)));
        }
        else
        {
            const XtsVector<XPlatform::Match> matches = finder.GetMatches();
            if (matches.GetTailSize() == 0)
                break;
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
    g_State.session.reset();
    g_State.ePhase = Phase::Off;
}

void Reset()
{
    InputScript::SetStepClock(nullptr);
    g_State = State();
}
} // namespace OnlineRun
