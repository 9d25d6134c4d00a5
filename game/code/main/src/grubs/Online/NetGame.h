// The network game: a turn-based match played in lockstep over the match's
// session. The machine whose player has the turn (the lead) records its
// player's changed recorded channels and sends them once a step in an
// "Input" page stamped with the step's game time; every other machine (a
// tail) applies them to the remote player at exactly that time. The lead
// also sends its equipment choices ("Purchase", "Select") and the end of
// its turn ("TurnOver"); the master sends the match spec before the match
// ("MatchSpec"). Between turns it kicks the state synchronisation; it paces
// the clock through network time and tells the players when a rival
// leaves.
//
// Pages come from other machines: the turn's pages are taken only from the
// device of the rival whose turn it is, "MatchSpec" only from the master's
// (an "Input" or equipment page of another member's device whose step is
// still ahead waits for this machine to enter that member's turn),
// an "Input" page whose records name a channel outside the device or end
// short is dropped whole, and equipment ids are checked before use.
//
// A module of free functions over one state; a test holds one State per
// simulated machine and switches between them with Use.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Online/NetGameWorld.h"
#include "xbase/QorPtr.h"

namespace NetGame
{
// "Purchase" takes items below this; "Select" takes it too: it closes the
// equipment panel.
constexpr uint8_t kEquipLimit = 61;
// The match spec's binary form must fit in one page.
constexpr uint32_t kMatchSpecLimit = 65536;
// How far ahead of this machine's clock an equipment page of a device not
// (yet) in turn here is kept for its time: between turns every machine runs
// on its own clock, and the next turn's lead may pick from the panel before
// this machine has entered that turn.
constexpr uint32_t kEquipHoldMs = 10000;
// The same for the next turn's lead's "Input" pages, which may come while
// this machine still plays out the turn before; at most kInputHoldLimit
// wait at once (more than the hold's steps), the rest are refused.
constexpr uint32_t kInputHoldMs = kEquipHoldMs;
constexpr uint32_t kInputHoldLimit = 1024;

class LocalSource final : public InputSource
{
public:
    explicit LocalSource(InputDevice* pDevice) : InputSource("NetGame", pDevice) {}
    const char* GetClassName() const override { return "NetGame::LocalSource"; }
};

class LocalTarget final : public InputTarget
{
public:
    void SetInput(int32_t nChannel, float fValue) override;
};

enum class PumpState
{
    None,
    Init_Game,
    Wait_Game,
    Wait_Turn,
    Init_Lead,
    Exec_Lead,
    Done_Lead,
    Init_Tail,
    Exec_Tail,
    Done_Tail,
    Init_Sync,
    Done_Sync,
};

struct State
{
    std::shared_ptr<const NetSession> session;
    NetGameWorld* pWorld = nullptr;
    bool bTurnActive = false;
    bool bLead = false;
    bool bInPlay = false;
    // Turns ended since the game opened (the test hooks' count).
    uint32_t uTurnsEnded = 0;
    // Synchronisations after a turn that have completed here.
    uint32_t uTurnsSynced = 0;
    XPlatform::Rival turnRival;
    XPlatform::Rival currentRival;
    std::vector<XPlatform::Rival> storedRivals;
    std::vector<uint8_t> outgoing;
    std::deque<XPlatform::Docket> inputQueue;
    // "Input" pages of a device not (yet) in turn here, with their devices,
    // in the order they came; judged again at every intake.
    struct HeldInput
    {
        XPlatform::Docket page;
        uint64_t uFrom = 0;
    };
    std::deque<HeldInput> heldInputs;
    XPlatform::Docket pendingPurchase;
    XPlatform::Docket pendingSelect;
    // The devices the pending pages came from.
    uint64_t uPendingPurchaseFrom = 0;
    uint64_t uPendingSelectFrom = 0;
    uint8_t uMenuFlags = 0;
    uint32_t uTurnOverTime = 0;
    uint32_t uRemotePeep = 100;
    uint32_t uLocalPeep = 100;
    QorPtr<InputDevice> device;
    QorPtr<LocalSource> source;
    QorPtr<LocalTarget> target;
    PumpState ePump = PumpState::None;
    NetGameWorld::TimeMode eTimeMode = NetGameWorld::kTime_Real;
    // "Input" pages that came after their step had run (the machines
    // have drifted apart; synchronisation repairs it after the turn).
    uint32_t uPastInputs = 0;
    // Pages refused as forged or broken, and the last reason.
    uint32_t uRefused = 0;
    std::string lastRefusal;
};

// The state the free functions work on (a program-wide one by default);
// returns the one used before. Null goes back to the program's own.
State* Use(State* pState);
State& Current();
// The game's answers; null goes back to the default world.
void SetWorld(NetGameWorld* pWorld);

void Init(const XPlatform::Confab& confab, bool bMaster);
void Init(std::shared_ptr<const NetSession> session, bool bMaster);
void Done();
bool IsOpen();
// True once every other machine still in the game has ended the first
// uTurns turns as well: the synchronisation after the last of them has
// completed here (it takes every machine's test, which each sends only once
// its own turn is over), or no other machine's player is left, or the game
// is closed. A machine that leaves before it would cut short the turn on a
// machine still playing it, wherever that machine's pace has it.
bool HaveRivalsEndedTurns(uint32_t uTurns);
// Once per logical step: synchronisation, then network time's waiting
// "Frame" pages, then the pump state (which moves "Input" pages), the
// departures and network time's step. A "Frame" counts only once every
// page its sender sent before it is in the inbox, so a step announced by
// a frame taken first never finds its input still on the way.
void Pump();
void EnterTurn(int32_t nSlot);
// The same with the rival whose turn begins (EnterTurn looks it up by the
// slot's login).
void EnterTurnOf(const XPlatform::Rival& rival);
void LeaveTurn();
void SendInput();
void RecvInput();
void SendEquip(uint8_t uEquip);
bool RecvEquip(uint8_t* puEquip);
void SendShopPurchase(uint8_t uEquip);
bool RecvShopPurchase(uint8_t* puEquip);
void SendMatchSpec();
bool RecvMatchSpec();

InputSource* GetSource();
InputTarget* GetTarget();
} // namespace NetGame
