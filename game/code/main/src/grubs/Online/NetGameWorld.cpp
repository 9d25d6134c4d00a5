/*
 * Connects the network game's virtual calls to the rest of the game: the task manager, turn ender,
 * HUD, match spec, network time and synchronisation. Each call looks up its target afresh, so the
 * task manager and turn ender may come and go between calls. The only state kept here is the last
 * menu flags applied.
 */
#include "grubs/Online/NetGameWorld.h"

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Online/NetSync.h"
#include "grubs/Online/NetTime.h"
#include "grubs/framework/TaskMan.h"

uint32_t NetGameWorld::GetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

uint32_t NetGameWorld::GetEquipTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan)
        return 0;
    // Before the walk the clock still shows the previous step, so one step is added: 330 becomes
    // 363.
    return pTaskMan->IsWalking() ? pTaskMan->GetTime() : pTaskMan->GetTime() + kStepMs;
}

int32_t NetGameWorld::GetTurnEnderSignal()
{
    const BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance();
    return pEnder ? pEnder->GetSignal() : kSignal_None;
}

void NetGameWorld::SetTurnEnderSignal(int32_t nSignal)
{
    // Without a turn ender the signal is dropped, not kept for a later one.
    if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
        pEnder->Signal(nSignal);
}

void NetGameWorld::ApplyMenuFlags(uint8_t uFlags, bool)
{
    // Only a change moves the channel: the turn logic enables and disables
    // it too, and its state is part of the snapshot every machine hashes.
    constexpr uint32_t kTurnChannel = 1;
    // Acts only when the flags go from zero to non-zero or back: 0 to 1 disables, 1 to 3 does
    // nothing, 3 to 0 enables. Repeated calls with the same flags therefore cannot undo what the
    // turn logic did in between.
    if (uFlags && !m_uAppliedFlags)
        LogicalGuiInput::Disable(kTurnChannel);
    else if (!uFlags && m_uAppliedFlags)
        LogicalGuiInput::Enable(kTurnChannel);
    m_uAppliedFlags = uFlags;
}

void NetGameWorld::ShowCommentary(const char* pszText)
{
    GetTurnHudHooks().ShowCommentary(pszText);
}

const char* NetGameWorld::LookupText(const char* pszKey)
{
    return Gui::LookupText(pszKey);
}

HRESULT NetGameWorld::WriteMatchSpec(StreamWriter& rWriter)
{
    return MatchSpec::WriteBinary(rWriter);
}

HRESULT NetGameWorld::ReadMatchSpec(StreamReader& rReader)
{
    return MatchSpec::ReadBinary(rReader);
}

void NetGameWorld::TimeInit(std::shared_ptr<const NetSession> session)
{
    NetTime::Init(std::move(session));
}

void NetGameWorld::TimeDone()
{
    NetTime::Done();
}

void NetGameWorld::SetTimeMode(TimeMode eMode)
{
    // The mode crosses as its plain number, so kTime_Tail arrives as 2; renumbering TimeMode
    // changes what network time is told.
    NetTime::SetMode(static_cast<uint32_t>(eMode));
}

void NetGameWorld::TimeTakeFrames()
{
    NetTime::TakeFrames();
}

void NetGameWorld::TimePump()
{
    NetTime::PumpClock();
}

void NetGameWorld::SyncKick(std::shared_ptr<const NetSession> session, bool bLead)
{
    NetSync::Kick(std::move(session), bLead);
}

void NetGameWorld::SyncPump()
{
    NetSync::Pump();
}

bool NetGameWorld::SyncIsIdle()
{
    return NetSync::IsIdle();
}

void NetGameWorld::SyncDone()
{
    NetSync::Done();
}
