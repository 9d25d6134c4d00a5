/*
 * Runs one device's side of a session between peers: it joins through the master's device, keeps a
 * remote for each connected device, and follows links, admissions and the choice of master. Pump
 * runs the current step, and the steps pump the remotes, whose pages pass through Route to the
 * game, to the platform target or to Handle_Page. Despatch brings in this device's own pages
 * without a sender, which is how local requests are told from remote ones. The master reserves
 * places for a newcomer's rivals, then admits devices in list order once their links are complete
 * both ways.
 */
#include "xplatform/Targ/ConfabTarg.h"

#include <algorithm>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
[[maybe_unused]] const int32_t s_ConfabTargRealm = RegisterRealm("XPlatform::ConfabTarg");

// Used only when the constructor has to generate a key pair; a pair that is passed in keeps its
// own size.
constexpr uint32_t kKeyBits = 544;

// Indexed by Form, both for the codes looked up in the constructor and for the pages made by
// MakeCodes, so the order here must match the enumeration.
const char* const c_apszForms[] = {"ConfabData",         "ConfabLink",         "ConfabDrop",       "ConfabSync",
                                   "ConfabLockReq",      "ConfabRoamReq",      "ConfabMatchMessage",
                                   "ConfabRivalMessage", "ConfabRivalKickReq", "ConfabDeviceKick", "TargetMessage"};

bool Running(const RemoteTarg& remote)
{
    return remote.GetResult() == kResult_Running;
}

// A pending remote counts as alive, so a connection still being set up is not removed from the
// list and a pending master is not replaced.
bool Alive(const RemoteTarg& remote)
{
    return remote.GetResult() == kResult_Pending || remote.GetResult() == kResult_Running;
}

bool ReadCode(const DataPageImpl& page, const char* pszField, uint64_t& uCode)
{
    return page.GetUint64(pszField, uCode) == kResult_Success;
}

// A device's description as a remote may send it: every field present and
// of its type, every rival a page with its code and name, and the session
// the remote's socket belongs to. Anything else is not taken, so that no
// outside page reaches the remote's checks.
bool IsWellFormedData(const DataPageImpl& page, const RemoteTarg& remote)
{
    uint64_t uConfab = 0;
    bool bInvited = false;
    HandleVector<ObjectImpl> rivals;
    if (!ReadCode(page, "ConfabCode", uConfab) || uConfab != remote.GetConfabCode() ||
        page.GetBool("Invited", bInvited) != kResult_Success ||
        page.GetVector("ConfabRivalList", rivals) != kResult_Success)
        return false;
    for (uint32_t i = 0; i < rivals.GetTailSize(); ++i)
    {
        Handle<DataPageImpl> rival(rivals[i]);
        uint64_t uRival = 0;
        XtsVector<char> name;
        if (!rival || !ReadCode(*rival, "RivalCode", uRival) || rival->GetString("RivalName", name) != kResult_Success)
            return false;
    }
    return true;
}
} // namespace

ConfabTarg::ConfabTarg(Script::Datum* pSettings, DataDictImpl* pDict, SwitchImpl* pSwitch,
                       const Handle<DataPageImpl>& localData, const Handle<DataPageImpl>& targetData,
                       IXCryptPriKey* pKeyPair)
    : m_pSwitch(pSwitch), m_pSettings(pSettings), m_Dict(pDict), m_LocalData(localData), m_ConfabPage(targetData)
{
    if (m_LocalData)
        QOR_CHECK(ReadCode(*m_LocalData, "DeviceCode", m_DeviceCode), "Res == kResult_Success");
    if (m_ConfabPage)
        QOR_CHECK(ReadCode(*m_ConfabPage, "ConfabCode", m_ConfabCode), "Res == kResult_Success");
    // Codes are looked up once, so that later tests compare numbers instead of names. A code of 0
    // means the form is unknown, and IsForm matches nothing against it.
    for (uint32_t i = 0; i < kFormCount; ++i)
        m_aCodes[i] = m_Dict ? m_Dict->GetRequiredCode(c_apszForms[i]) : 0;
    if (pKeyPair)
    {
        m_KeyPair = QorPtr<IXCryptPriKey>(pKeyPair);
        return;
    }
    m_KeyPair = XCryptCreate<IXCryptPriKey>(CLSID_XCryptPriKey);
    const HRESULT Result = m_KeyPair ? m_KeyPair->Generate(kKeyBits) : E_FAIL;
    QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
}

ConfabTarg::~ConfabTarg()
{
    // The kick list has handles of its own, so a remote already gone from m_Remotes is still ended
    // by the second loop.
    for (Entry& entry : m_Remotes)
        entry.remote->Kill(kResult_Success);
    for (Kicked& kicked : m_KickList)
        kicked.remote->Kill(kResult_Success);
}

bool ConfabTarg::IsForm(const DataPageImpl& page, Form eForm) const
{
    return m_aCodes[eForm] != 0 && page.GetFormCode() == m_aCodes[eForm];
}

bool ConfabTarg::IsOpen() const
{
    return m_Step == &ConfabTarg::Pump_Open_Free || m_Step == &ConfabTarg::Pump_Open_Lock;
}

RemoteTarg* ConfabTarg::FindDevice(uint64_t uDeviceCode) const
{
    for (const Entry& entry : m_Remotes)
        if (entry.remote->GetThatDeviceCode() == uDeviceCode)
            return entry.remote.Get();
    return nullptr;
}

// A device can carry several rivals, so different codes may lead to the same remote.
RemoteTarg* ConfabTarg::FindRival(uint64_t uRivalCode) const
{
    for (const Entry& entry : m_Remotes)
        for (uint32_t i = 0; i < entry.remote->GetRivalCount(); ++i)
            if (entry.remote->GetRivalCode(i) == uRivalCode)
                return entry.remote.Get();
    return nullptr;
}

// The result points into the vector: an insertion, erasure or reordering makes it stale, and
// callers must look it up again. A null remote finds no entry, which Despatch_ConfabSync relies
// on.
ConfabTarg::Entry* ConfabTarg::FindEntry(const RemoteTarg* pRemote)
{
    for (Entry& entry : m_Remotes)
        if (entry.remote.Get() == pRemote)
            return &entry;
    return nullptr;
}

// ---------------------------------------------------------------- pages out

Handle<DataPageImpl> ConfabTarg::MakePage(const char* pszForm) const
{
    // Without a dictionary or a matching form the handle is empty and the lack is reported;
    // callers test for it or pass it to a sender that ignores empty pages.
    Handle<DataPageImpl> page = m_Dict ? m_Dict->CreatePage(pszForm) : Handle<DataPageImpl>();
    QOR_CHECK(page, "DataForm != 0");
    return page;
}

Handle<DataPageImpl> ConfabTarg::MakeCodes(Form eForm, uint64_t uSource, uint64_t uTarget) const
{
    Handle<DataPageImpl> page = MakePage(c_apszForms[eForm]);
    if (page)
    {
        page->MustSetUint64("SourceDeviceCode", uSource);
        page->MustSetUint64("TargetDeviceCode", uTarget);
    }
    return page;
}

// Takes the page by value because the pipe demands its only reference; callers move their handle
// in, as a copy kept outside would break that rule.
void ConfabTarg::ToGame(Handle<DataPageImpl> page)
{
    if (page && m_pSwitch)
        m_pSwitch->PostToMethods(page);
}

// The page is handed over directly rather than queued. Pump_Born and Reserve depend on this, as
// they look for the target's reaction as soon as the call returns.
void ConfabTarg::ToTarget(const Handle<DataPageImpl>& page)
{
    if (page && m_pSwitch)
        m_pSwitch->Deliver(page);
}

// Sends the result to the game and parks the pump. Nothing here guards against a second call, so
// the steps test IsStopped before they go on, which keeps the game from getting a second
// ConfabStopRst.
void ConfabTarg::Stop(Result uResult)
{
    if (m_pSwitch)
        m_pSwitch->AnswerMethods("ConfabStopRst", uResult);
    m_Step = &ConfabTarg::Pump_Stopped;
}

// One page is shared by all the receivers. Without bRunningOnly it also goes to remotes that are
// pending or have already stopped.
void ConfabTarg::SendAll(const Handle<DataPageImpl>& page, bool bRunningOnly)
{
    if (!page)
        return;
    for (Entry& entry : m_Remotes)
        if (!bRunningOnly || Running(*entry.remote))
            entry.remote->Send(page);
}

// ---------------------------------------------------------------- operations

void ConfabTarg::InsertSocket(SocketTarg* pSocket)
{
    if (!pSocket)
        return;
    // While the door is locked a new connection is refused with a reason; this is why Pump_Born
    // unlocks around its request to the target.
    if (m_Locked)
    {
        pSocket->Kill(kResult_ConfabLocked);
        return;
    }
    pSocket->Init(m_KeyPair.Get(), m_pSettings, m_DeviceCode, m_ConfabCode);
    Entry entry;
    entry.remote = new RemoteTarg(m_Dict.Get(), pSocket);
    // This device's description is the first page sent on a new connection; the other side can
    // place the remote in the session only after reading it.
    entry.remote->Send(m_LocalData);
    m_Remotes.push_back(std::move(entry));
}

void ConfabTarg::RespondYes()
{
    // The answer is expected while Reserve is waiting inside ToTarget, with m_Response at 0. Any
    // other value means nobody asked or an answer was already given.
    QOR_CHECK(m_Response == 0, "m_Response == 0");
    m_Response = 1;
}

void ConfabTarg::RespondNo()
{
    QOR_CHECK(m_Response == 0, "m_Response == 0");
    m_Response = -1;
}

// Kicking one rival ends its device's whole connection, so the other rivals on that device leave
// too. The entry itself is removed later, by Pump_Remotes.
void ConfabTarg::Kill(uint64_t uRivalCode)
{
    if (RemoteTarg* pRemote = FindRival(uRivalCode))
        pRemote->Kill(kResult_ConfabKicked);
}

void ConfabTarg::SetConfabCode(uint64_t uCode)
{
    // The code is kept in three places: here, in the description sent to future connections, and
    // in each remote, where IsWellFormedData compares it with what the device claims.
    m_ConfabCode = uCode;
    if (m_LocalData)
        m_LocalData->MustSetUint64("ConfabCode", uCode);
    for (Entry& entry : m_Remotes)
        entry.remote->SetConfabCode(uCode);
}

// The master is a device; the first rival on it stands for it. The result is 0 without a master or
// when it has no rivals.
uint64_t ConfabTarg::GetMasterRivalCode() const
{
    return m_Master && m_Master->GetRivalCount() ? m_Master->GetRivalCode(0) : 0;
}

// ---------------------------------------------------------------- steps

void ConfabTarg::Pump()
{
    (this->*m_Step)();
    // Runs after whichever step is current, so kicked remotes are still pumped when the session
    // has stopped.
    Pump_KickList();
}

void ConfabTarg::Pump_KickList()
{
    const uint32_t uNow = QorGetMilliseconds();
    // Walking from the back means an erasure shifts only entries already visited. With three
    // entries the indices are 2, 1, 0, and an empty list skips the loop.
    for (size_t i = m_KickList.size(); i-- > 0;)
    {
        m_KickList[i].remote->Pump();
        if (HasPassed(uNow, m_KickList[i].uExpiry))
            m_KickList.erase(m_KickList.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ConfabTarg::Pump_Born()
{
    // The target attaches the connection to the master's device (a
    // loop-back when this device is the master) while the door is open.
    m_Locked = 0;
    // The target has to call InsertSocket before this returns, because the door closes on the next
    // line and an empty list then ends the session.
    ToTarget(m_ConfabPage);
    m_Locked = 1;
    if (m_Remotes.empty())
    {
        // No way to the master: the session cannot be found.
        Stop(kResult_MatchNotFound);
        return;
    }
    QOR_CHECK(m_Remotes.size() == 1, "m_Remotes.GetTailSize() == 1");
    m_Master = m_Remotes.front().remote;
    m_Deadline = DeadlineAfter(QorGetMilliseconds(), kOpenPhase);
    m_Step = &ConfabTarg::Pump_WaitMaster;
}

void ConfabTarg::Pump_WaitMaster()
{
    Pump_Remotes();
    if (IsStopped())
        return;
    // Pump_Master comes first because it can stop the session or change m_Master; the description
    // is read from whichever master is left.
    if (Pump_Master() && m_Master->GetConfabData())
    {
        // The master's own description replaces the page the session was opened with. The door
        // then opens, so that the devices the master introduces can be connected, and the waiting
        // time starts afresh.
        m_ConfabPage = m_Master->GetConfabData();
        m_Locked = 0;
        m_Deadline = DeadlineAfter(QorGetMilliseconds(), kOpenPhase);
        m_Step = &ConfabTarg::Pump_WaitOthers;
        return;
    }
    if (!IsStopped() && HasPassed(QorGetMilliseconds(), m_Deadline))
        Stop(kResult_MatchNotFound);
}

void ConfabTarg::Pump_WaitOthers()
{
    Pump_Remotes();
    if (IsStopped())
        return;
    if (Pump_Master())
    {
        const RemoteTarg* pLoop = FindDevice(m_DeviceCode);
        // The session is open for this device once its own loop-back is synced, which happens when
        // the master's ConfabSync naming this device has come in.
        if (pLoop && IsLoopBack(*pLoop) && pLoop->IsSynced())
        {
            // From here on the loss of the master leads to a new choice in Pump_Master instead of
            // ending the session, until the game turns roaming off with ConfabRoamReq.
            m_Roam = 1;
            if (Handle<DataPageImpl> ack = MakePage("ConfabOpenAck"))
            {
                ack->MustSetUint32("Result", kResult_Running);
                ack->MustSetUint64("DeviceCode", m_DeviceCode);
                ack->MustSetBool("Master", IsMaster());
                ack->SetUint64("MasterDeviceCode", m_Master ? m_Master->GetThatDeviceCode() : 0);
                ToGame(std::move(ack));
            }
            m_Step = &ConfabTarg::Pump_Open_Free;
            return;
        }
    }
    if (!IsStopped() && HasPassed(QorGetMilliseconds(), m_Deadline))
        Stop(kResult_MatchNotFound);
}

void ConfabTarg::Pump_Open_Free()
{
    Pump_Remotes();
    if (!IsStopped())
        Pump_Master();
}

void ConfabTarg::Pump_Open_Lock()
{
    Pump_Remotes();
}

// One pass over the remotes: pump, take in a page, measure the load, announce a newly described
// device, and remove a stopped one. It goes by index because handling a page can add entries,
// which would invalidate iterators. It can also stop the session, so callers test IsStopped
// afterwards.
void ConfabTarg::Pump_Remotes()
{
    Handle<RemoteTarg> best;
    uint32_t uBestFill = 0, uBestCapacity = 0;
    for (size_t i = 0; i < m_Remotes.size(); ++i)
    {
        // Handling its page may move the remote forward or add remotes: the
        // handle keeps it, and its place is looked up again.
        const Handle<RemoteTarg> remote = m_Remotes[i].remote;
        remote->Pump();
        // At most one page per remote is taken in a pass. In Pump_WaitMaster this lets the
        // master's description open the door before its next page, which may introduce another
        // device, is handled.
        if (Handle<DataPageImpl> page = remote->Recv())
            Route(remote.Get(), std::move(page));
        if (IsStopped())
            return;

        if (Running(*remote))
        {
            uint32_t uFill = 0, uCapacity = 0;
            remote->GetSendLoad(&uFill, &uCapacity);
            // The fullest window by fill / capacity, compared without
            // dividing (in 64 bits, so large windows cannot wrap).
            if (!best || uint64_t(uFill) * uBestCapacity > uint64_t(uBestFill) * uCapacity)
            {
                // With 3 of 8 as the best so far, a window at 2 of 4 wins because 2 * 8 = 16 is
                // more than 3 * 4 = 12. Equal ratios keep the earlier remote.
                best = remote;
                uBestFill = uFill;
                uBestCapacity = uCapacity;
            }
        }

        // Routing the page may have moved this entry or reallocated the list, so neither the index
        // nor an older pointer can be used.
        Entry* pEntry = FindEntry(remote.Get());
        if (pEntry && !pEntry->bAnnounced && remote->GetConfabData())
        {
            // A device has described itself: tell everyone this device is
            // linked to it, and tell it which devices this one is linked to.
            pEntry->bAnnounced = true;
            const uint64_t uDevice = remote->GetThatDeviceCode();
            // Remotes not yet running miss this page. They learn of the link when they describe
            // themselves, through the loop below, which covers the running devices that have
            // reported a link to this one.
            SendAll(MakeCodes(kLink, m_DeviceCode, uDevice), true);
            for (const Entry& other : m_Remotes)
                if (Running(*other.remote) && other.remote->HasLink(m_DeviceCode))
                    remote->Send(MakeCodes(kLink, m_DeviceCode, other.remote->GetThatDeviceCode()));
        }

        if (Alive(*remote))
            continue;

        // Stopped: what it sent that had arrived is delivered first, so the
        // game reads a departing player's last messages before it hears of
        // the departure; then its rivals leave, its reservations are given
        // back, and every device learns this one lost it.
        Route_Leftovers(*remote);
        // Looked up once more, since delivering the leftovers can reach the target, which may
        // insert sockets.
        pEntry = FindEntry(remote.Get());
        const Result uResult = remote->GetResult();
        // The game and the target hear of a departure only if they heard of the arrival. Both
        // flags matter on the master, where Admit marks a remote synced before the master's own
        // ConfabSync has inserted its rivals.
        if (remote->IsSynced() && pEntry && pEntry->bInserted)
        {
            for (uint32_t r = 0; r < remote->GetRivalCount(); ++r)
            {
                for (const char* pszForm : {"ConfabRemoveRival", "TargetRemoveRival"})
                {
                    Handle<DataPageImpl> page = MakePage(pszForm);
                    if (!page)
                        continue;
                    page->MustSetUint32("Result", uResult);
                    page->MustSetUint64("RivalCode", remote->GetRivalCode(r));
                    // The first letter picks the receiver: ConfabRemoveRival goes to the game and
                    // TargetRemoveRival to the target.
                    if (pszForm[0] == 'C')
                        ToGame(std::move(page));
                    else
                        ToTarget(page);
                }
            }
        }
        for (uint32_t r = 0; r < remote->GetRivalCount(); ++r)
        {
            const uint64_t uRival = remote->GetRivalCode(r);
            auto at = std::find(m_Reservations.begin(), m_Reservations.end(), uRival);
            // Reservations are made only by the master, and Reserve may already have given them
            // back after a refusal, so a rival without one is normal.
            if (at == m_Reservations.end())
                continue;
            m_Reservations.erase(at);
            if (Handle<DataPageImpl> page = MakePage("ConfabReservationRst"))
            {
                page->MustSetUint64("RivalCode", uRival);
                ToTarget(page);
            }
        }
        SendAll(MakeCodes(kDrop, m_DeviceCode, remote->GetThatDeviceCode()), false);
        m_Remotes.erase(m_Remotes.begin() + (pEntry - m_Remotes.data()));
        // The next entry has moved into this slot. At index 0 the unsigned value wraps, and the
        // loop's increment brings it back to 0.
        --i;
        // Losing the loop-back ends the session for this device with the remote's result; a
        // loop-back ended by a device kick does not stop it at this point.
        if (IsLoopBack(*remote) && uResult != kResult_RemoteKicked)
        {
            Stop(uResult);
            return;
        }
    }
    if (!m_pSwitch)
        return;
    // The local handle keeps the target alive during the call. When no remote is running, both
    // meter values are 0.
    const Handle<TargetImpl> target = m_pSwitch->GetTarget();
    if (target && target->GetOnline())
        target->GetOnline()->SetMeter(uBestCapacity, uBestFill);
}

// Only messages are passed on. Links, admissions and other control pages are discarded, so a
// device that is leaving no longer changes the session's state.
void ConfabTarg::Route_Leftovers(RemoteTarg& remote)
{
    while (Handle<DataPageImpl> page = remote.RecvLeftover())
    {
        if (IsForm(*page, kMatchMessage) || IsForm(*page, kRivalMessage) ||
            (m_aCodes[kTargetMessage] && page->IsOfForm(m_aCodes[kTargetMessage])))
            Route(&remote, std::move(page));
    }
}

// Returns true while there is a live master, choosing a new one if the old one has stopped. If
// none can be found it stops the session and returns false, so callers must not use m_Master after
// a false result.
bool ConfabTarg::Pump_Master()
{
    if (!m_Master)
        return false;
    if (Alive(*m_Master))
        return true;
    m_Master.Reset();
    if (m_Roam)
    {
        // A successor named by rival code takes precedence, and if no live remote carries that
        // rival the session stops. Otherwise the running, described device with the lowest code
        // wins: from 30, 10 and 20 it is 10. Devices that see the same set therefore agree without
        // exchanging votes.
        if (m_NextMaster)
        {
            for (const Entry& entry : m_Remotes)
                if (Alive(*entry.remote) && FindRival(m_NextMaster) == entry.remote.Get())
                {
                    m_Master = entry.remote;
                    break;
                }
        }
        else
        {
            for (const Entry& entry : m_Remotes)
                if (Running(*entry.remote) && entry.remote->GetConfabData() &&
                    (!m_Master || entry.remote->GetThatDeviceCode() < m_Master->GetThatDeviceCode()))
                    m_Master = entry.remote;
        }
    }
    if (!m_Master)
    {
        Stop(kResult_MatchNotFound);
        return false;
    }
    // Sent only when the master has changed, as the early return above covers the ordinary pass.
    if (Handle<DataPageImpl> page = MakePage("ConfabMasterSyn"))
    {
        page->MustSetBool("Master", IsMaster());
        page->SetUint64("MasterDeviceCode", m_Master->GetThatDeviceCode());
        ToGame(std::move(page));
    }
    return true;
}

// ---------------------------------------------------------------- pages in

bool ConfabTarg::Despatch(const Handle<DataPageImpl>& page)
{
    // The null sender marks the page as this device's own. An empty page or an unknown form gives
    // false, so the caller can offer it elsewhere.
    return page && Handle_Page(nullptr, page);
}

// Entry point for pages from remotes. Messages leave directly for the game or the target; the rest
// goes to Handle_Page, whose result is dropped, so an unknown form from a remote is ignored.
void ConfabTarg::Route(RemoteTarg* pFrom, Handle<DataPageImpl> page)
{
    if (!page)
        return;
    if (IsForm(*page, kMatchMessage) || IsForm(*page, kRivalMessage))
    {
        // Who sent a match message is what this side knows of the remote
        // it came through, whatever the page says: the game checks senders
        // by it.
        if (IsForm(*page, kMatchMessage))
            page->SetUint64("SourceDeviceCode", pFrom ? pFrom->GetThatDeviceCode() : 0);
        ToGame(std::move(page));
    }
    else if (m_aCodes[kTargetMessage] && page->IsOfForm(m_aCodes[kTargetMessage]))
        ToTarget(page);
    else
        Handle_Page(pFrom, page);
}

// Handles control pages, with pFrom null for this device's own. True means the page was
// recognised, even when its sender had no right to it and nothing was done. Message forms arrive
// here only from this side, since Route diverts those of remotes: a match message goes out to all
// remotes, the loop-back included, and a rival message to one.
bool ConfabTarg::Handle_Page(RemoteTarg* pFrom, const Handle<DataPageImpl>& page)
{
    const DataPageImpl& p = *page;
    if (IsForm(p, kData))
        Despatch_ConfabData(page);
    else if (IsForm(p, kLink) || IsForm(p, kDrop))
    {
        // Only the device itself says what it is linked to.
        uint64_t uSource = 0;
        // The claimed source must be the device behind the connection, so one device cannot add or
        // remove another's links, on which Admit bases its decision.
        if (!pFrom || !ReadCode(p, "SourceDeviceCode", uSource) || uSource != pFrom->GetThatDeviceCode())
            return true;
        if (IsForm(p, kLink))
            Despatch_ConfabLink(p);
        else
            Despatch_ConfabDrop(p);
    }
    else if (IsForm(p, kSync) || IsForm(p, kDeviceKick))
    {
        // Admissions and kicks are the master's word alone.
        if (!pFrom || pFrom != m_Master.Get())
            return true;
        if (IsForm(p, kSync))
            Despatch_ConfabSync(p);
        else
            Despatch_ConfabDeviceKick(p);
    }
    else if (IsForm(p, kLockReq) || IsForm(p, kRoamReq) || IsForm(p, kRivalKickReq))
    {
        // Requests of this device's own game; no remote may make them.
        if (pFrom)
            return true;
        bool bYesNo = false;
        // A roam request with a missing or unreadable YesNo turns roaming off, whereas a lock
        // request without one changes nothing.
        if (IsForm(p, kLockReq))
            Despatch_ConfabLockReq(p);
        else if (IsForm(p, kRoamReq))
            m_Roam = p.GetBool("YesNo", bYesNo) == kResult_Success && bYesNo ? 1 : 0;
        else
            Despatch_ConfabRivalKick(p);
    }
    else if (IsForm(p, kMatchMessage))
        SendAll(page, false);
    else if (IsForm(p, kRivalMessage))
        Despatch_ConfabRivalMessage(page);
    else
        return false;
    return true;
}

// A description plays two parts. For an unknown device it is an introduction that the target uses
// to connect; for a connected one it fills in the remote, and on the master it also starts the
// reservation.
void ConfabTarg::Despatch_ConfabData(const Handle<DataPageImpl>& page)
{
    uint64_t uDevice = 0;
    if (!ReadCode(*page, "DeviceCode", uDevice))
        return;
    RemoteTarg* pRemote = FindDevice(uDevice);
    if (!pRemote)
    {
        // An unknown device: the platform target connects to it, unless the
        // session takes no one now.
        if (!m_Locked)
            ToTarget(page);
        return;
    }
    // The first valid description stands. A later one is ignored, so the rivals that were reserved
    // and announced cannot change under the session.
    if (pRemote->GetConfabData() || !IsWellFormedData(*page, *pRemote))
        return;
    pRemote->SetConfabData(page);
    if (!IsMaster())
        return;
    // On refusal the remote has been killed but keeps its place in the list until Pump_Remotes
    // removes it.
    if (!Reserve(*pRemote))
        return;

    // Remotes with confab data come first, in order of admission.
    const Handle<RemoteTarg> remote(pRemote);
    // Moves the newcomer behind the last described remote. For A (described), B (not yet) and C
    // (the newcomer), at is 2 and to is 1, and the rotation gives A, C, B. Then to is the
    // newcomer's own position, so the loop below covers exactly the devices before it. Admit
    // depends on this order.
    auto at = std::find_if(m_Remotes.begin(), m_Remotes.end(), [&](const Entry& e) { return e.remote.Get() == pRemote; });
    auto to = std::find_if(m_Remotes.begin(), at, [](const Entry& e) { return !e.remote->GetConfabData(); });
    std::rotate(to, at, at + 1);
    // The newcomer learns every other device, and from its own echoed
    // description connects to itself.
    for (auto it = m_Remotes.begin(); it != to; ++it)
        if (!IsLoopBack(*it->remote))
            remote->Send(it->remote->GetConfabData());
    // The newcomer does not know its own device as a remote yet, so this echo makes its target
    // open the loop-back that Pump_WaitOthers waits for. On the master's own loop-back that
    // connection already exists.
    if (!IsLoopBack(*remote))
        remote->Send(remote->GetConfabData());
}

// Asks the target for a place for each rival of the device, all or nothing. True means that all
// are held; false means that those already granted were given back and the remote was killed.
bool ConfabTarg::Reserve(RemoteTarg& remote)
{
    // Marks where this device's reservations begin, so that a refusal leaves earlier devices'
    // places alone.
    const size_t uFirst = m_Reservations.size();
    // Starting from a refusal means a device without rivals is turned away, because the loop never
    // asks.
    m_Response = -1;
    for (uint32_t i = 0; i < remote.GetRivalCount(); ++i)
    {
        Handle<DataPageImpl> request = MakePage("ConfabReservationReq");
        if (!request)
            break;
        request->MustSetUint64("RivalCode", remote.GetRivalCode(i));
        request->MustSetUint64("DeviceCode", remote.GetThatDeviceCode());
        request->MustSetBool("Invited", remote.IsInvited());
        // 0 means the question is open. The target must call RespondYes or RespondNo before
        // ToTarget returns.
        m_Response = 0;
        ToTarget(request);
        // No answer counts as yes.
        if (!QOR_CHECK(m_Response != 0, "m_Response != 0"))
            m_Response = 1;
        if (m_Response < 0)
            break;
        m_Reservations.push_back(remote.GetRivalCode(i));
    }
    if (m_Response >= 0)
        return true;
    // Refused (or nobody to reserve): the newcomer's reservations are given
    // back, last first, and it leaves at the next pass.
    for (size_t i = m_Reservations.size(); i-- > uFirst;)
    {
        // If five places were held and the newcomer's second rival is refused, uFirst is 5 and the
        // list has 6 entries, so only index 5 is released.
        if (Handle<DataPageImpl> page = MakePage("ConfabReservationRst"))
        {
            page->MustSetUint64("RivalCode", m_Reservations[i]);
            ToTarget(page);
        }
    }
    // The list is cut back before the kill, so when Pump_Remotes later removes the remote it finds
    // no reservation and does not release the place twice.
    m_Reservations.resize(uFirst);
    remote.Kill(kResult_RivalBlocked);
    return false;
}

void ConfabTarg::Despatch_ConfabLink(const DataPageImpl& page)
{
    uint64_t uSource = 0, uTarget = 0;
    RemoteTarg* pRemote = ReadCode(page, "SourceDeviceCode", uSource) ? FindDevice(uSource) : nullptr;
    // A link already known is dropped here, so Admit runs only when something new was learnt.
    if (!pRemote || !ReadCode(page, "TargetDeviceCode", uTarget) || pRemote->HasLink(uTarget))
        return;
    pRemote->AddLink(uTarget);
    if (IsMaster())
        Admit();
}

// A lost link can only delay an admission, so Admit is not run. A device already synced stays so.
void ConfabTarg::Despatch_ConfabDrop(const DataPageImpl& page)
{
    uint64_t uSource = 0, uTarget = 0;
    RemoteTarg* pRemote = ReadCode(page, "SourceDeviceCode", uSource) ? FindDevice(uSource) : nullptr;
    if (pRemote && ReadCode(page, "TargetDeviceCode", uTarget))
        pRemote->RemoveLink(uTarget);
}

// Admits waiting devices from the front of the list. A device must be linked in both directions
// with all those before it and with itself. If C waits behind A and B, the pairs A-C, B-C and C-C
// must each be reported by both sides.
void ConfabTarg::Admit()
{
    for (size_t f = 0; f < m_Remotes.size(); ++f)
    {
        RemoteTarg& F = *m_Remotes[f].remote;
        if (F.IsSynced())
            continue;
        const uint64_t uF = F.GetThatDeviceCode();
        for (size_t j = 0; j <= f; ++j)
        {
            const RemoteTarg& J = *m_Remotes[j].remote;
            // Leaves the method instead of trying the next device, so nobody is admitted ahead of
            // an earlier one and all devices see the same order.
            if (!F.HasLink(J.GetThatDeviceCode()) || !J.HasLink(uF))
                return;
        }
        Handle<DataPageImpl> sync = MakePage("ConfabSync");
        if (!sync)
            return;
        sync->MustSetUint64("DeviceCode", uF);
        // Both sides of each pair are told: the earlier device hears of the newcomer, and the
        // newcomer hears of the earlier device.
        for (size_t k = 0; k < f; ++k)
        {
            RemoteTarg& K = *m_Remotes[k].remote;
            K.Send(sync);
            if (Handle<DataPageImpl> back = MakePage("ConfabSync"))
            {
                back->MustSetUint64("DeviceCode", K.GetThatDeviceCode());
                F.Send(back);
            }
        }
        // The newcomer's own admission is sent last, after those of the devices before it, because
        // its arrival is what lets Pump_WaitOthers open the session there.
        F.Send(sync);
        // The master's own remote is marked when its sync comes back.
        if (&F != m_Master.Get())
            F.SetSynced(true);
    }
}

// Makes a device's rivals known to the game and the target. The master goes through this as well,
// since Admit sends its pages over the loop-back too.
void ConfabTarg::Despatch_ConfabSync(const DataPageImpl& page)
{
    uint64_t uDevice = 0;
    RemoteTarg* pRemote = ReadCode(page, "DeviceCode", uDevice) ? FindDevice(uDevice) : nullptr;
    // An unknown device gives a null remote and so a null entry, which the next test catches.
    Entry* pEntry = FindEntry(pRemote);
    // The game hears of a device's rivals once, however often its
    // admission is repeated.
    if (!pEntry || pEntry->bInserted)
        return;
    for (uint32_t i = 0; i < pRemote->GetRivalCount(); ++i)
    {
        if (Handle<DataPageImpl> game = MakePage("ConfabInsertRival"))
        {
            game->MustSetUint64("RivalCode", pRemote->GetRivalCode(i));
            game->MustSetUint64("DeviceCode", uDevice);
            game->MustSetText("RivalName", pRemote->GetRivalName(i));
            ToGame(std::move(game));
        }
        if (Handle<DataPageImpl> target = MakePage("TargetInsertRival"))
        {
            target->MustSetUint64("RivalCode", pRemote->GetRivalCode(i));
            target->MustSetUint64("DeviceCode", uDevice);
            target->MustSetText("RivalName", pRemote->GetRivalName(i));
            target->MustSetBool("Invited", pRemote->IsInvited());
            ToTarget(target);
        }
    }
    // Set along with the synced mark; Pump_Remotes needs both before it reports the rivals as
    // removed.
    pEntry->bInserted = true;
    pRemote->SetSynced(true);
}

void ConfabTarg::Despatch_ConfabLockReq(const DataPageImpl& page)
{
    bool bYesNo = false;
    // Without a master or a readable YesNo the lock stays as it is.
    if (!m_Master || page.GetBool("YesNo", bYesNo) != kResult_Success)
        return;
    // Closing the door also turns away devices still on their way in. Repeating the request while
    // locked kills nobody, and unlocking just lets new connections in again.
    if (bYesNo && !m_Locked)
        for (Entry& entry : m_Remotes)
            if (!entry.remote->IsSynced())
                entry.remote->Kill(kResult_ConfabLocked);
    m_Locked = bYesNo ? 1 : 0;
}

void ConfabTarg::Despatch_ConfabRivalMessage(const Handle<DataPageImpl>& page)
{
    uint64_t uRival = 0;
    if (!ReadCode(*page, "RivalCode", uRival))
        return;
    // Sent only to the device that carries the rival; if no remote does, the message is dropped
    // without a report.
    if (RemoteTarg* pRemote = FindRival(uRival))
        pRemote->Send(page);
}

void ConfabTarg::Despatch_ConfabRivalKick(const DataPageImpl& page)
{
    uint64_t uKick = 0, uKicker = 0;
    if (!ReadCode(page, "RivalKick", uKick) || !ReadCode(page, "RivalKicker", uKicker))
        return;
    // Both rivals must be present: the kicked one names the device to remove, and the kicker shows
    // whether the request comes from the master's own device.
    RemoteTarg* pKicked = FindRival(uKick);
    RemoteTarg* pKicker = FindRival(uKicker);
    if (!pKicked || !pKicker)
        return;
    // Only the master decides, and only when asked on the master itself.
    if (pKicker != m_Master.Get() || !IsLoopBack(*pKicker))
        return;
    // The kicked device is among the receivers, so it learns of the kick itself. All remotes are
    // then pumped at once instead of waiting for the next pass.
    SendAll(MakeCodes(kDeviceKick, m_DeviceCode, pKicked->GetThatDeviceCode()), false);
    for (Entry& entry : m_Remotes)
        entry.remote->Pump();
    // The list's handle keeps the kicked remote alive and pumped until the deadline, even if it
    // leaves m_Remotes before then.
    m_KickList.push_back({DeadlineAfter(QorGetMilliseconds(), kKickLinger), Handle<RemoteTarg>(pKicked)});
}

void ConfabTarg::Despatch_ConfabDeviceKick(const DataPageImpl& page)
{
    uint64_t uSource = 0, uTarget = 0;
    // The master gets its own kick back over the loop-back. Ignoring it there leaves the kicked
    // remote running for its linger time instead of cutting it off at once.
    if (!ReadCode(page, "SourceDeviceCode", uSource) || !ReadCode(page, "TargetDeviceCode", uTarget) ||
        uSource == m_DeviceCode)
        return;
    // The kill only sets the outcome; Pump_Remotes then reports the rivals as gone and removes the
    // entry. On the kicked device the target is its own loop-back.
    for (Entry& entry : m_Remotes)
        if (entry.remote->GetThatDeviceCode() == uTarget)
            entry.remote->Kill(kResult_RemoteKicked);
}
} // namespace XPlatform
