/*
 * Runs a turn-based match over a session by keeping the machines' turns, input and clocks in step.
 * The game calls EnterTurn and LeaveTurn; Pump moves a state machine from the opening sync through
 * each turn, as lead (the rival is local) or tail (it is remote), to the sync after it. The lead
 * sends its input stamped with the game time, and a tail queues those pages and applies each at
 * the same time on its own clock. Everything shared lives in the current State, and the
 * surrounding game is reached through NetGameWorld.
 */
#include "grubs/Online/NetGame.h"
#include "grubs/Online/NetDesyncTest.h"

#include <algorithm>
#include <cstring>

#include "grubs/Hud/EquipPanelNet.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/NetGameRecords.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"
#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/Impl/RivalImpl.h"

using XPlatform::Docket;
using XPlatform::Rival;

namespace NetGame
{
namespace
{
State g_Program;
// Use and SetWorld redirect these two pointers; they are never null, so S and W can dereference
// them without a check.
State* g_pState = &g_Program;
NetGameWorld g_DefaultWorld;
NetGameWorld* g_pWorld = &g_DefaultWorld;

constexpr uint32_t kNoPeep = UserMan::kInvalidPeep;

State& S()
{
    return *g_pState;
}
NetGameWorld& W()
{
    return *g_pWorld;
}
// Requires an open session: the pointer is not checked here, so the public functions test
// S().session before they get this far.
const NetSession& Session()
{
    return *S().session;
}

XPlatform::Handle<XPlatform::RivalImpl> Login(const Rival& rival)
{
    return XPlatform::Handle<XPlatform::RivalImpl>(rival.Get());
}

// A rival of another machine (it stands for no gamer here).
bool IsRemote(const Rival& rival)
{
    return rival.IsValid() && !rival.IsLocal();
}

// Counts and logs a page that is dropped and keeps the latest reason in the state. The caller does
// the dropping.
void Refuse(const char* pszForm, const char* pszWhy)
{
    ++S().uRefused;
    S().lastRefusal = std::string(pszForm) + ": " + pszWhy;
    QorPrintf("NetGame : a \"%s\" page was refused: %s\n", pszForm, pszWhy);
}

// The device the turn's pages must come from: the rival whose turn is
// played, else (before any turn) the master's.
uint64_t TurnDevice()
{
    if (S().currentRival.IsValid())
        return S().currentRival.GetDeviceCode();
    return Session().GetMasterDeviceCode();
}

// The next page of the form that came from the device; pages of the form
// from anyone else are refused on the way.
bool ReceiveFrom(const char* pszForm, uint64_t uDevice, Docket& page)
{
    uint64_t uFrom = 0;
    while (Session().Receive(pszForm, page, &uFrom))
    {
        if (uFrom == uDevice)
            return true;
        Refuse(pszForm, "not from the device whose turn it is");
        // The refused page is let go before the next one is received into the same variable.
        page = Docket();
    }
    return false;
}

bool ReceiveTurnPage(const char* pszForm, Docket& page)
{
    return ReceiveFrom(pszForm, TurnDevice(), page);
}

// Asks the session for its devices afresh at each call, so a machine that is no longer listed
// stops counting as a member at once.
bool IsMemberDevice(uint64_t uDevice)
{
    std::vector<uint64_t> codes;
    Session().GetDeviceCodes(codes);
    return std::find(codes.begin(), codes.end(), uDevice) != codes.end();
}

// An "Input" page of the turn's device: a tail queues it for its step; the
// lead's own, back through the loop-back, was applied as it was sent.
void TakeInputPage(const Docket& page)
{
    if (S().bLead)
        return;
    uint32_t uTime = 0;
    page.GetUint32("WallTime", uTime);
    QorPrintf("NetGame : input for %u received\n", uTime);
    S().inputQueue.push_back(page);
}

// One "Input" page as it comes in. From the turn's device it is taken. A
// member's page of a step this machine has not run yet waits: between turns
// every machine runs on its own clock, and the next turn's lead may send
// its first steps before this machine has entered that turn. Anything else
// is refused.
void IntakeInputPage(const Docket& page, uint64_t uFrom)
{
    if (uFrom == TurnDevice())
    {
        TakeInputPage(page);
        return;
    }
    uint32_t uTime = 0;
    const uint32_t uNow = W().GetTime();
    // The test uTime > uNow comes first because the times are unsigned: at 1000, a page for 960
    // would otherwise give a huge difference instead of a negative one. The hold time and the
    // count limit keep a member from filling the queue with pages for a distant future.
    if (page.GetUint32("WallTime", uTime) && uTime > uNow && uTime - uNow <= kInputHoldMs &&
        S().heldInputs.size() < kInputHoldLimit && IsMemberDevice(uFrom))
    {
        S().heldInputs.push_back({page, uFrom});
        return;
    }
    Refuse("Input", "not from the device whose turn it is");
}

// Every "Input" page that waits: the held ones first (they came first),
// judged again against the turn as it is now, then the inbox's.
void IntakeInputs()
{
    // The held pages are moved out first, because IntakeInputPage may hold a page again and would
    // otherwise add to the list being walked. A page that still has to wait goes back in the same
    // order.
    std::deque<State::HeldInput> held;
    held.swap(S().heldInputs);
    for (const State::HeldInput& entry : held)
        IntakeInputPage(entry.page, entry.uFrom);
    Docket page;
    uint64_t uFrom = 0;
    while (Session().Receive("Input", page, &uFrom))
    {
        IntakeInputPage(page, uFrom);
        page = Docket();
    }
}

// Keeps the mode in the state as well as passing it on; Pump_Exec_Tail reads it back to tell
// whether the clock is already stopped or running free.
void SetTime(NetGameWorld::TimeMode eMode)
{
    S().eTimeMode = eMode;
    W().SetTimeMode(eMode);
}

// bReceived is false for the flags the lead has just sent itself and true for those a tail took
// from a page.
void ApplyMenuFlags(uint8_t uFlags, bool bReceived)
{
    S().uMenuFlags = uFlags;
    W().ApplyMenuFlags(uFlags, bReceived);
}

// Both sides start a turn from all zeros. Pages carry only changes, and LocalTarget::SetInput
// skips a value equal to the one it has, so a value left over from the last turn would stay held
// on one machine and never be sent to the others.
void ZeroSource()
{
    if (LocalSource* pSource = S().source.Get())
        for (uint32_t i = 0; i < pSource->GetValueCount(); ++i)
            pSource->SetValue(i, 0.0f);
}

// Undoes the AddTarget of Pump_Init_Lead. It needs S().target, so Done calls it before letting the
// target go; with no peep attached it does nothing.
void DetachLocalPeep()
{
    if (S().uLocalPeep != kNoPeep)
    {
        UserMan::RemoveTarget(S().target.Get(), S().uLocalPeep);
        S().uLocalPeep = kNoPeep;
    }
}

void PopRemotePeep()
{
    if (S().uRemotePeep != kNoPeep)
    {
        // Only the binder the tail pushed goes: a peep that had none to
        // copy got none pushed, and one the program's ending removed
        // first has none left.
        if (UserMan::GetBinderAt(S().uRemotePeep, 1))
            UserMan::PopBinder(S().uRemotePeep);
        S().uRemotePeep = kNoPeep;
    }
}

// Waits for the first EnterTurn before the opening sync. No turn has been played yet, so bLead
// still says what Init was given: whether this machine is the master.
void Pump_Init_Game()
{
    if (!S().bTurnActive)
        return;
    QorPrintf("NetGame : game on...\n");
    W().SyncKick(S().session, S().bLead);
    S().ePump = PumpState::Wait_Game;
}

void Pump_Wait_Game()
{
    W().SyncPump();
    if (W().SyncIsIdle())
    {
        QorPrintf("NetGame : sync completed\n");
        S().ePump = PumpState::Wait_Turn;
    }
}

// Takes over the rival that EnterTurnOf left. It is held apart in turnRival until now so that
// TurnDevice goes on naming the last turn's device while that turn's pages and sync are being
// finished. Resetting turnRival makes sure one EnterTurnOf starts one turn.
void Pump_Wait_Turn()
{
    if (!S().bTurnActive || !S().turnRival.IsValid())
        return;
    S().currentRival = S().turnRival;
    S().turnRival.Reset();
    const XString name = S().currentRival.GetName();
    QorPrintf("NetGame : rival %s is in play\n", static_cast<const char*>(name));
    S().ePump = IsRemote(S().currentRival) ? PumpState::Init_Tail : PumpState::Init_Lead;
}

// Starts a turn played on this machine. The local peep's input is also sent to our target, whose
// SetInput collects the changes that SendInput puts in the next page; without a peep for the login
// the turn still runs, with empty pages.
void Pump_Init_Lead()
{
    SetTime(NetGameWorld::kTime_Lead);
    S().bInPlay = true;
    S().bLead = true;
    ZeroSource();
    S().outgoing.clear();
    S().uLocalPeep = UserMan::FindPeepByLogin(Login(S().currentRival));
    if (S().uLocalPeep != kNoPeep)
        UserMan::AddTarget(S().target.Get(), S().uLocalPeep);
    S().ePump = PumpState::Exec_Lead;
}

void Pump_Exec_Lead()
{
    if (S().bTurnActive)
        return;
    // SendInput sends nothing once this is false, so no input page can follow the "TurnOver" page,
    // which the tails count on.
    S().bInPlay = false;
    Docket page = Session().CreatePage("TurnOver");
    const uint32_t uTime = W().GetTime();
    page.SetUint32("WallTime", uTime);
    Session().Send(page);
    QorPrintf("NetGame : turn over sent at %u\n", uTime);
    S().ePump = PumpState::Done_Lead;
}

// Waits until this machine's own "TurnOver" page has come back through the session, then goes on
// to the sync. If the rival is no longer busy before that, the page may not come, and the whole
// network game is closed.
void Pump_Done_Lead()
{
    IntakeInputs();
    Docket page;
    if (ReceiveTurnPage("TurnOver", page))
    {
        // This machine's pages of the turn come back before its end; those
        // that came in with it are taken now, not left for a later turn to
        // refuse.
        IntakeInputs();
        DetachLocalPeep();
        QorPrintf("NetGame : turn completed\n");
        S().ePump = PumpState::Init_Sync;
        return;
    }
    if (S().currentRival.IsValid() && !S().currentRival.IsBusy())
        Done();
}

// Starts a turn played on another machine. The remote rival's peep gets an extra binder, so its
// own bindings come back when PopRemotePeep removes it. Channels that are recorded are bound to
// the "NetGame" device's action of the same name; the others are unbound, since the lead does not
// send them.
void Pump_Init_Tail()
{
    SetTime(NetGameWorld::kTime_Tail);
    S().bInPlay = true;
    S().bLead = false;
    ZeroSource();
    S().outgoing.clear();
    S().uRemotePeep = UserMan::FindPeepByLogin(Login(S().currentRival));
    if (S().uRemotePeep != kNoPeep)
    {
        UserMan::PushBinder(S().uRemotePeep);
        const uint32_t uChannels = InputSystem::GetChannelCount();
        for (uint32_t i = 0; i < uChannels; ++i)
        {
            const char* pszChannel = InputSystem::GetChannelName(i);
            if (UserMan::IsChannelRecorded(i))
                UserMan::BindDeviceAction(S().uRemotePeep, pszChannel, "NetGame", pszChannel);
            else
                UserMan::UnbindChannel(S().uRemotePeep, pszChannel);
        }
    }
    S().ePump = PumpState::Exec_Tail;
}

// Takes in pages while the lead plays, until one of three things ends it: "TurnOver" (the turn
// went to its end), a rival that is no longer busy, or "TurnDone" (the lead closed its game in
// mid-turn). The last two put the clock back to real time, as no more pages will pace it.
void Pump_Exec_Tail()
{
    IntakeInputs();
    Docket page;
    if (ReceiveTurnPage("TurnOver", page))
    {
        // The lead sent every page of its turn before its end; those that
        // came in with it are queued now, not lost with the turn.
        IntakeInputs();
        uint32_t uTime = 0;
        const bool bOkay = page.GetUint32("WallTime", uTime);
        QOR_ASSERT(bOkay);
        S().uTurnOverTime = uTime;
        // A stopped clock means LeaveTurn has already ended the turn here, and it must stay
        // stopped until the sync. Otherwise the clock may now run free up to the end, since the
        // lead has nothing more to send.
        if (S().eTimeMode != NetGameWorld::kTime_Free && S().eTimeMode != NetGameWorld::kTime_Stop)
            SetTime(NetGameWorld::kTime_Free);
        S().ePump = PumpState::Done_Tail;
    }
    // Checked even when "TurnOver" has just come: if the rival has also left, the real-time mode
    // set here replaces the free one.
    if (!S().currentRival.IsBusy())
    {
        const XString name = S().currentRival.GetName();
        QorPrintf("NetGame : rival '%s' has left the game\n", static_cast<const char*>(name));
        SetTime(NetGameWorld::kTime_Real);
        S().ePump = PumpState::Done_Tail;
    }
    else if (ReceiveTurnPage("TurnDone", page))
    {
        SetTime(NetGameWorld::kTime_Real);
        S().ePump = PumpState::Done_Tail;
    }
}

void Pump_Done_Tail()
{
    // The lead's turn was over at that time, but here it is still going on. A signal that is
    // already set is turned into Done; None is left alone, and Abort is kept because LeaveTurn has
    // to see it to close the game.
    if (W().GetTime() > S().uTurnOverTime)
    {
        const int32_t nSignal = W().GetTurnEnderSignal();
        if (nSignal != NetGameWorld::kSignal_None && nSignal != NetGameWorld::kSignal_Abort)
            W().SetTurnEnderSignal(NetGameWorld::kSignal_Done);
    }
    // The game ends the turn through LeaveTurn; until then this state comes round again at each
    // pump.
    if (S().bTurnActive)
        return;
    S().bInPlay = false;
    PopRemotePeep();
    QorPrintf("NetGame : turn completed\n");
    S().ePump = PumpState::Init_Sync;
}

// Starts the check that the machines agree after a turn. The test hook runs first so that a
// difference it makes is there for the sync to find. The sync is led by the machine that led the
// turn, which need not be the session's master.
void Pump_Init_Sync()
{
    NetDesyncTest::TurnEnded(++S().uTurnsEnded, Session().IsMaster());
    QorPrintf("NetGame : starting sync\n");
    W().SyncKick(S().session, S().bLead);
    S().ePump = PumpState::Done_Sync;
}

void Pump_Done_Sync()
{
    W().SyncPump();
    if (!W().SyncIsIdle())
        return;
    QorPrintf("NetGame : sync completed\n");
    // Counted only when the sync is through, as HaveRivalsEndedTurns takes this number to mean
    // turns that are finished on both counts, played and synced.
    ++S().uTurnsSynced;
    SetTime(NetGameWorld::kTime_Real);
    S().ePump = PumpState::Wait_Turn;
}

// Runs one state per pump. A state that sets ePump has its successor run at the next pump, not in
// this one.
void RunPumpState()
{
    switch (S().ePump)
    {
    case PumpState::None:
        break;
    case PumpState::Init_Game:
        Pump_Init_Game();
        break;
    case PumpState::Wait_Game:
        Pump_Wait_Game();
        break;
    case PumpState::Wait_Turn:
        Pump_Wait_Turn();
        break;
    case PumpState::Init_Lead:
        Pump_Init_Lead();
        break;
    case PumpState::Exec_Lead:
        Pump_Exec_Lead();
        break;
    case PumpState::Done_Lead:
        Pump_Done_Lead();
        break;
    case PumpState::Init_Tail:
        Pump_Init_Tail();
        break;
    case PumpState::Exec_Tail:
        Pump_Exec_Tail();
        break;
    case PumpState::Done_Tail:
        Pump_Done_Tail();
        break;
    case PumpState::Init_Sync:
        Pump_Init_Sync();
        break;
    case PumpState::Done_Sync:
        Pump_Done_Sync();
        break;
    }
}

// Rivals that left since the list was stored, announced last first.
void AnnounceDepartures()
{
    const std::vector<Rival> current = Session().GetRivals();
    std::vector<Rival>& stored = S().storedRivals;
    if (current.size() >= stored.size())
        return;
    // Going from the back lets an entry be erased without moving those still to be looked at. With
    // A, B, C, D stored and A, C present, D is announced first and then B.
    for (size_t i = stored.size(); i-- > 0;)
    {
        const uint64_t uCode = stored[i].GetCode();
        const bool bPresent = std::any_of(current.begin(), current.end(),
                                          [uCode](const Rival& rival) { return rival.GetCode() == uCode; });
        if (bPresent)
            continue;
        const XString name = stored[i].GetName();
        const char* pszText = W().LookupText("Comm.PlayerHasLeft");
        // When the text is missing, its key is shown instead, so the departure is still announced.
        XString line(pszText ? pszText : "Comm.PlayerHasLeft");
        // The GUI texts' tag form: #TeamName# or %TeamName%.
        line.Replace("#TeamName#", name);
        line.Replace("%TeamName%", name);
        W().ShowCommentary(line);
        // The log says it too: a run without a screen shows it there.
        QorPrintf("NetGame : %s\n", static_cast<const char*>(line));
        stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(i));
    }
    stored = current;
}

// The pending page of the form, or the next one, with the device it came
// from.
bool TakeEquipPage(const char* pszForm, Docket& pending, uint64_t& uFrom)
{
    if (!pending.IsValid() && !Session().Receive(pszForm, pending, &uFrom))
        return false;
    return true;
}

// Gives the next item whose time has come. A page that is too early stays in pending, with its
// sender in uFrom, and is judged again at the next call; as long as it waits, later pages of the
// form wait behind it. Bad pages are refused and dropped, and the loop goes on to the next.
// *puEquip is written only on true.
bool RecvEquipPage(const char* pszForm, Docket& pending, uint64_t& uFrom, uint8_t uLimit, uint8_t* puEquip)
{
    while (TakeEquipPage(pszForm, pending, uFrom))
    {
        uint32_t uTime = 0;
        uint8_t uEquip = 0;
        const bool bOkay = pending.GetUint32("WallTime", uTime) && pending.GetUint8("EquipID", uEquip);
        QOR_ASSERT(bOkay);
        if (!bOkay)
        {
            Refuse(pszForm, "a page without its fields");
            pending = Docket();
            continue;
        }
        if (uFrom != TurnDevice())
        {
            // A member's page of a step this machine has not run yet waits
            // for it: it may come from the next turn's lead, which runs
            // ahead between turns. Once its step is here it must come from
            // the device in turn.
            const uint32_t uNow = W().GetTime();
            if (uTime > uNow && uTime - uNow <= kEquipHoldMs && IsMemberDevice(uFrom))
                return false;
            Refuse(pszForm, "not from the device whose turn it is");
            pending = Docket();
            continue;
        }
        if (uEquip >= uLimit)
        {
            Refuse(pszForm, "an item outside the equipment");
            pending = Docket();
            continue;
        }
        // The sender is right but the step is not here yet. A page for 1040 read at 1000 waits,
        // and is given out at the first call at 1040 or later; unlike an input page it is not
        // dropped for being late.
        if (W().GetTime() < uTime)
            return false;
        pending = Docket();
        *puEquip = uEquip;
        return true;
    }
    return false;
}

// Sends nothing while a remote rival is in play, as the item is then that machine's to choose. The
// stamp is the world's equip time, not GetTime, and the receivers compare it with their own clock
// in RecvEquipPage.
void SendEquipPage(const char* pszForm, uint8_t uEquip)
{
    if (!S().session)
        return;
    if (IsRemote(S().currentRival))
        return;
    Docket page = Session().CreatePage(pszForm);
    const bool bOkay =
        page.IsValid() && page.SetUint32("WallTime", W().GetEquipTime()) && page.SetUint8("EquipID", uEquip);
    QOR_ASSERT(!page.IsValid() || bOkay);
    Session().Send(page);
}

// The weapon panel's picks and purchases travel as this game's pages while
// it is open.
class PanelNet final : public EquipPanelNet
{
public:
    void SendSelect(int32_t EquipID) override
    {
        // One more value than for a purchase is let through: kEquipLimit itself, which stands for
        // closing the panel. The check also keeps the cast to a byte from cutting off a larger or
        // negative number.
        if (QOR_CHECK(EquipID >= 0 && EquipID <= kEquipLimit, "EquipID <= kEquipLimit"))
            SendEquip(static_cast<uint8_t>(EquipID));
    }
    bool ReceiveSelect(int32_t* pEquipID) override
    {
        uint8_t uEquip = 0;
        if (!RecvEquip(&uEquip))
            return false;
        *pEquipID = uEquip;
        return true;
    }
    void SendPurchase(int32_t EquipID) override
    {
        if (QOR_CHECK(EquipID >= 0 && EquipID < kEquipLimit, "EquipID < kEquipLimit"))
            SendShopPurchase(static_cast<uint8_t>(EquipID));
    }
    bool ReceivePurchase(int32_t* pEquipID) override
    {
        uint8_t uEquip = 0;
        if (!RecvShopPurchase(&uEquip))
            return false;
        *pEquipID = uEquip;
        return true;
    }
};
PanelNet g_PanelNet;

// The forms Init empties before a match. None should be waiting then, so each page found is
// reported by an assertion as well as dropped.
const char* const c_apszReported[] = {"Ballot",   "SyncTest", "LandSync", "DataSync", "BuffHash",  "BuffData",
                                      "BuffStop", "TurnOver", "Purchase", "Select",   "MatchSpec", "Input"};
} // namespace

// Swaps the state that all functions here work on and returns the one before, so a caller can put
// it back. Null selects the program's own.
State* Use(State* pState)
{
    State* pOld = g_pState;
    g_pState = pState ? pState : &g_Program;
    return pOld;
}

State& Current()
{
    return S();
}

void SetWorld(NetGameWorld* pWorld)
{
    g_pWorld = pWorld ? pWorld : &g_DefaultWorld;
}

void Init(const XPlatform::Confab& confab, bool bMaster)
{
    Init(std::make_shared<ConfabNetSession>(confab), bMaster);
}

// Sets up a new match in a fixed order: the session first, as all that follows reads from it; then
// old pages are thrown away; then the state, the clock and the input devices; and last the pump
// state, so that the first Pump finds everything in place.
void Init(std::shared_ptr<const NetSession> session, bool bMaster)
{
    State& s = S();
    s.session = std::move(session);
    Docket page;
    uint64_t uFrom = 0;
    for (const char* pszForm : c_apszReported)
        while (Session().Receive(pszForm, page, &uFrom))
        {
            QOR_ASSERT(0);
            page = Docket();
        }
    // Unlike the forms above, this one is dropped without an assertion: a lead that closes its
    // game sends it, so one may still be waiting.
    while (Session().Receive("TurnDone", page, &uFrom))
        page = Docket();

    s.storedRivals = Session().GetRivals();
    s.inputQueue.clear();
    s.heldInputs.clear();
    s.pendingPurchase.Reset();
    s.pendingSelect.Reset();
    s.bTurnActive = false;
    s.bInPlay = false;
    s.currentRival.Reset();
    s.turnRival.Reset();
    // Until the first turn is played, leading means being the master: it decides who leads the
    // opening sync and who sends the match spec.
    s.bLead = bMaster;
    s.uTurnsEnded = 0;
    s.uTurnsSynced = 0;
    NetDesyncTest::Reset();

    W().TimeInit(s.session);
    s.eTimeMode = NetGameWorld::kTime_Real;
    W().SetTimeMode(NetGameWorld::kTime_Real);

    // One action per logical channel, named after it, in channel order.
    const uint32_t uChannels = InputSystem::GetChannelCount();
    std::vector<InputDevice::ActionDef> defs;
    for (uint32_t i = 0; i < uChannels; ++i)
        defs.push_back({InputSystem::GetChannelName(i), i});
    // The action's index is the channel's index, and its name is the channel's name.
    // Pump_Init_Tail binds by the name, while pages and LocalTarget::SetInput use the index
    // straight into the source's values.
    s.device = new InputDevice("NetGame", defs.data(), static_cast<uint32_t>(defs.size()));
    s.source = new LocalSource(s.device.Get());
    s.target = new LocalTarget;
    s.uRemotePeep = kNoPeep;
    s.uLocalPeep = kNoPeep;
    InputSystem::AddDevice(s.device.Get());
    InputSystem::AddSource(s.source.Get());
    EquipPanelNet::Set(&g_PanelNet);
    s.ePump = PumpState::Init_Game;
}

// Closes the network game from any state. Each part is tested before it is undone, so it may be
// called without an open game or twice in a row. The peeps are detached before the target is let
// go, and the session is dropped last because the steps before it still use it.
void Done()
{
    State& s = S();
    if (s.source)
        InputSystem::RemoveSource(s.source.Get());
    if (s.device)
        InputSystem::RemoveDevice(s.device.Get());
    PopRemotePeep();
    DetachLocalPeep();
    s.target = nullptr;
    s.source = nullptr;
    s.device = nullptr;
    // Closing in the middle of a turn this machine leads would leave the tails waiting for
    // "TurnOver", so they are told with "TurnDone". It is sent only while the session is still
    // pending or running.
    if (s.session && s.bInPlay && s.bLead)
    {
        const XPlatform::Result uResult = Session().GetResult();
        if (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running)
        {
            Docket page = Session().CreatePage("TurnDone");
            Session().Send(page);
        }
    }
    s.bTurnActive = false;
    s.bInPlay = false;
    s.currentRival.Reset();
    s.turnRival.Reset();
    s.inputQueue.clear();
    s.heldInputs.clear();
    s.pendingPurchase.Reset();
    s.pendingSelect.Reset();
    // Network time puts the clocks back to offline play; a network game that
    // was never opened has changed none of them (an offline match's time
    // scale stays as it is).
    if (s.session)
    {
        W().TimeDone();
        W().SyncDone();
    }
    // The panel gets its default back only if ours is still the one in use; another that was set
    // since stays.
    if (s.session && &EquipPanelNet::Get() == &g_PanelNet)
        EquipPanelNet::Set(nullptr);
    s.session.reset();
    s.ePump = PumpState::None;
}

bool IsOpen()
{
    return bool(S().session);
}

// Tells a waiting caller whether it may go on. With 2 turns synced and 3 asked for, it is false
// while the session runs and a remote rival is still busy; it turns true when the third sync is
// through, the session has ended or no such rival is left, so the wait cannot outlast the others.
bool HaveRivalsEndedTurns(uint32_t uTurns)
{
    if (!S().session || S().uTurnsSynced >= uTurns)
        return true;
    const XPlatform::Result uResult = Session().GetResult();
    if (uResult != XPlatform::kResult_Pending && uResult != XPlatform::kResult_Running)
        return true;
    const std::vector<Rival> rivals = Session().GetRivals();
    return std::none_of(rivals.begin(), rivals.end(),
                        [](const Rival& rival) { return IsRemote(rival) && rival.IsBusy(); });
}

// The sync and the clock are pumped even without a session. Frames are taken in before the state
// runs and the clock is pumped after it, so a time mode set by a state already counts in the same
// call.
void Pump()
{
    W().SyncPump();
    W().TimeTakeFrames();
    if (S().session)
    {
        RunPumpState();
        // The state that just ran may have called Done, which resets the session, so it is tested
        // again.
        if (S().session && S().bInPlay)
            AnnounceDepartures();
    }
    W().TimePump();
}

// Only notes the turn and stops the clock. Pump_Wait_Turn picks the rival up once the sync of the
// last turn is through, and the lead or tail state then starts the clock in its own mode.
void EnterTurnOf(const Rival& rival)
{
    if (!S().session)
        return;
    SetTime(NetGameWorld::kTime_Stop);
    S().turnRival = rival;
    S().bTurnActive = true;
    QorPrintf("NetGame : turn started at time %u\n", W().GetTime());
}

void EnterTurn(int32_t nSlot)
{
    if (!S().session)
        return;
    const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginBySlot(nSlot);
    EnterTurnOf(Rival(login.Get()));
}

// Stops the clock and clears bTurnActive, which Pump_Exec_Lead and Pump_Done_Tail wait for. An
// aborted turn closes the whole network game instead, with no sync after it.
void LeaveTurn()
{
    if (!S().session || !S().bTurnActive)
        return;
    if (W().GetTurnEnderSignal() == NetGameWorld::kSignal_Abort)
    {
        Done();
        return;
    }
    SetTime(NetGameWorld::kTime_Stop);
    S().bTurnActive = false;
    QorPrintf("NetGame : turn ended at time %u\n", W().GetTime());
}

// Receives the local peep's input on the lead. The value goes to the source at once, so this
// machine acts on it without waiting for the network, and a change on a recorded channel is also
// added to the outgoing records. While a remote rival is in play the input is ignored.
void LocalTarget::SetInput(int32_t nChannel, float fValue)
{
    QOR_ASSERT(nChannel >= 0 && static_cast<uint32_t>(nChannel) < NetGameRecords::kIndexLimit);
    if (nChannel < 0 || static_cast<uint32_t>(nChannel) >= NetGameRecords::kIndexLimit)
        return;
    State& s = S();
    if (!s.session || IsRemote(s.currentRival) || !s.source)
        return;
    const uint32_t uChannel = static_cast<uint32_t>(nChannel);
    // A channel the device lacks would make every receiver refuse the page.
    if (uChannel >= s.source->GetValueCount())
    {
        QOR_ASSERT(uChannel < s.source->GetValueCount());
        return;
    }
    // Only changes are recorded: holding a key at 1.0 for many steps adds one record, and letting
    // go adds another.
    if (s.source->GetValue(uChannel) == fValue)
        return;
    s.source->SetValue(uChannel, fValue);
    if (UserMan::IsChannelRecorded(uChannel))
        NetGameRecords::AppendValue(s.outgoing, uChannel, fValue);
}

// Sends one page for the current time, even when no value changed, since it carries the menu flags
// as well. The outgoing records are cleared afterwards, so a change travels once.
void SendInput()
{
    State& s = S();
    if (!s.session || !s.bInPlay || !s.bLead)
        return;
    const uint8_t uFlags = W().GetMenuFlags();
    Docket page = Session().CreatePage("Input");
    page.SetUint32("WallTime", W().GetTime());
    XtsVector<char> data;
    if (!s.outgoing.empty())
        std::memcpy(data.SetSize(static_cast<uint32_t>(s.outgoing.size())), s.outgoing.data(), s.outgoing.size());
    page.SetBuffer("Data", data);
    page.SetUint8("InGameMenu", uFlags);
    Session().Send(page);
    ApplyMenuFlags(uFlags, false);
    s.outgoing.clear();
}

// Applies the page stamped with exactly the current time, at most one per call. At 1000, with
// pages for 960, 1000 and 1040 queued, the first is counted as past and dropped, the second is
// applied, and the third stays for its step.
void RecvInput()
{
    State& s = S();
    if (!s.session)
        return;
    const uint32_t uNow = W().GetTime();
    while (!s.inputQueue.empty())
    {
        Docket page = s.inputQueue.front();
        uint32_t uTime = 0;
        const bool bTimed = page.GetUint32("WallTime", uTime);
        QOR_ASSERT(bTimed);
        // The page is still at the front of the queue here, as it is removed only below; a page of
        // a later step must not be lost.
        if (bTimed && uTime > uNow)
            return;
        s.inputQueue.pop_front();
        if (!bTimed)
        {
            Refuse("Input", "a page without its time");
            continue;
        }
        if (uTime < uNow)
        {
            ++s.uPastInputs;
            QorPrintf("NetGame : unread input detected, desynch scheduled...\n");
            continue;
        }
        uint8_t uFlags = 0;
        page.GetUint8("InGameMenu", uFlags);
        XtsVector<char> data;
        const bool bData = page.GetBuffer("Data", data);
        QOR_ASSERT(bData);
        if (!s.source)
            return;
        // The records are applied to a copy, so a page refused halfway leaves the source, and the
        // menu flags, as they were.
        std::vector<float> values(s.source->GetValues(), s.source->GetValues() + s.source->GetValueCount());
        const NetGameRecords::Verdict verdict =
            NetGameRecords::Apply(reinterpret_cast<const uint8_t*>(data.Begin()), data.GetTailSize(), values.data(),
                                  static_cast<uint32_t>(values.size()));
        if (verdict != NetGameRecords::Verdict::Applied)
        {
            Refuse("Input", NetGameRecords::Describe(verdict));
            return;
        }
        ApplyMenuFlags(uFlags, true);
        for (uint32_t i = 0; i < values.size(); ++i)
            s.source->SetValue(i, values[i]);
        return;
    }
}

void SendEquip(uint8_t uEquip)
{
    SendEquipPage("Select", uEquip);
}

// Takes the next selection that is due. One made on this machine comes back through the session
// too; it is consumed here but answered with false, so it is not applied twice.
bool RecvEquip(uint8_t* puEquip)
{
    if (!S().session)
        return false;
    uint8_t uEquip = 0;
    // The panel's "close" (61) travels as a selection too.
    if (!RecvEquipPage("Select", S().pendingSelect, S().uPendingSelectFrom, kEquipLimit + 1, &uEquip))
        return false;
    *puEquip = uEquip;
    // A selection made on this machine has already been applied here.
    return IsRemote(S().currentRival);
}

void SendShopPurchase(uint8_t uEquip)
{
    SendEquipPage("Purchase", uEquip);
}

// Unlike RecvEquip this also returns true for a purchase made on this machine, so the buyer too
// acts on it when its page comes back.
bool RecvShopPurchase(uint8_t* puEquip)
{
    if (!S().session)
        return false;
    return RecvEquipPage("Purchase", S().pendingPurchase, S().uPendingPurchaseFrom, kEquipLimit, puEquip);
}

void SendMatchSpec()
{
    State& s = S();
    if (!s.session)
        return;
    // Done on each machine with a session, before those that do not lead return; RecvMatchSpec
    // turns it on again when the spec has come.
    Session().SetRoam(false);
    if (!s.bLead)
        return;
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
    StreamWriter writer;
    HRESULT Result = writer.Attach(false, pStream.Get());
    QOR_ASSERT(XSUCCEEDED(Result));
    if (XSUCCEEDED(Result))
        Result = W().WriteMatchSpec(writer);
    QOR_ASSERT(XSUCCEEDED(Result));
    writer.Close();
    XStreamStats stats = {};
    pStream->Stat(&stats);
    // A spec that does not fit one page is not sent cut short: the others
    // would play another match.
    if (XFAILED(Result) || stats.nSize > kMatchSpecLimit)
    {
        QOR_ASSERT(stats.nSize <= kMatchSpecLimit);
        QorPrintf("NetGame : the match spec could not be sent (%u bytes)\n", static_cast<uint32_t>(stats.nSize));
        Session().Fail(XPlatform::kResult_Failure);
        return;
    }
    XtsVector<char> buffer;
    char* pBytes = buffer.SetSize(static_cast<uint32_t>(stats.nSize));
    // Writing has left the position at the end of the stream, so it is set back to the start
    // before the bytes are read out.
    pStream->Seek(0, kSeekSet, nullptr);
    pStream->Read(pBytes, static_cast<uint32_t>(stats.nSize), nullptr);
    Docket page = Session().CreatePage("MatchSpec");
    page.SetBuffer("Buffer", buffer);
    Session().Send(page);
}

// Meant to be polled: false means the spec has not come yet. True ends the wait, but it does not
// promise a spec: it is also the answer without a running session and after a bad spec, for which
// the session is failed.
bool RecvMatchSpec()
{
    State& s = S();
    if (!s.session || Session().GetResult() != XPlatform::kResult_Running)
        return true;
    Docket page;
    // The spec counts only from the master's device, not from the device in turn.
    if (!ReceiveFrom("MatchSpec", Session().GetMasterDeviceCode(), page))
        return false;
    Session().SetRoam(true);
    XtsVector<char> buffer;
    page.GetBuffer("Buffer", buffer);
    // The size is checked before the stream is made, so nothing of an oversized page is read as a
    // spec.
    if (buffer.GetTailSize() > kMatchSpecLimit)
    {
        Refuse("MatchSpec", "larger than a match spec may be");
        Session().Fail(XPlatform::kResult_ProtocolViolation);
        return true;
    }
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateFromData(buffer.Begin(), buffer.GetTailSize()));
    StreamReader reader;
    HRESULT Result = reader.Attach(pStream.Get());
    if (XSUCCEEDED(Result))
        Result = W().ReadMatchSpec(reader);
    QOR_ASSERT(XSUCCEEDED(Result));
    if (XFAILED(Result))
    {
        Refuse("MatchSpec", "the match spec did not read");
        Session().Fail(XPlatform::kResult_ProtocolViolation);
    }
    return true;
}

InputSource* GetSource()
{
    return S().source.Get();
}

InputTarget* GetTarget()
{
    return S().target.Get();
}
} // namespace NetGame
