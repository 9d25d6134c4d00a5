// What the network game needs of the rest of the game (its session is the
// one NetSession): the game clock, the turn ender, the HUD's commentary and
// menus, the GUI texts, the match spec's binary form, and the network clock
// and state synchronisation beside the network game. The defaults are the
// game's own entry points; tests put a world of their own in its place.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Online/NetSession.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

class NetGameWorld
{
public:
    // The network clock's modes.
    enum TimeMode : int32_t
    {
        kTime_Real = 0,
        kTime_Lead = 1,
        kTime_Tail = 2,
        kTime_Free = 3,
        kTime_Stop = 4,
    };
    // The turn ender's signals the network game reads and sets.
    static constexpr int32_t kSignal_None = -1;
    static constexpr int32_t kSignal_Done = 3;
    static constexpr int32_t kSignal_Abort = 4;
    // The logical step.
    static constexpr uint32_t kStepMs = 33;

    virtual ~NetGameWorld() = default;

    // The task manager's time (0 without one).
    virtual uint32_t GetTime();
    // The game time of the step whose task walk applies an equipment page
    // sent now: the clock inside a walk, the clock plus one step outside
    // one (the panel sends from its GUI events, before the walk moves the
    // clock on).
    virtual uint32_t GetEquipTime();
    // The current turn ender's signal, kSignal_None without one.
    virtual int32_t GetTurnEnderSignal();
    virtual void SetTurnEnderSignal(int32_t nSignal);
    // A commentary line on the HUD, when the HUD exists.
    virtual void ShowCommentary(const char* pszText);
    virtual const char* LookupText(const char* pszKey);
    // The in-game menu's flags: bit 0 the menu is open, bit 1 the chat.
    // Both live above this library: the in-game unit's world answers them
    // (InGameNetWorld); without it none is set.
    virtual uint8_t GetMenuFlags() { return 0; }
    // Non-zero flags disable the game controls' GUI input (the turn's
    // channel) until they are clear again; on a receiving machine they
    // also close the equipment panel (the in-game unit's world does).
    virtual void ApplyMenuFlags(uint8_t uFlags, bool bReceived);
    virtual HRESULT WriteMatchSpec(StreamWriter& rWriter);
    virtual HRESULT ReadMatchSpec(StreamReader& rReader);

    // Network time (NetTime).
    virtual void TimeInit(std::shared_ptr<const NetSession> session);
    virtual void TimeDone();
    virtual void SetTimeMode(TimeMode eMode);
    // The "Frame" pages that wait, counted before the network game moves
    // the turn's pages (see NetGame::Pump).
    virtual void TimeTakeFrames();
    // The clock's step on the frames counted.
    virtual void TimePump();
    // State synchronisation (NetSync).
    virtual void SyncKick(std::shared_ptr<const NetSession> session, bool bLead);
    virtual void SyncPump();
    virtual bool SyncIsIdle();
    virtual void SyncDone();

private:
    uint8_t m_uAppliedFlags = 0;
};
