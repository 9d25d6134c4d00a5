/*
 * Links the replay manager to the players' input in both directions through the file-level objects
 * below. Outward, targets attached to peeps receive channel values: one shared target passes on
 * the turn peep's input, and a separate target per peep passes changes to the match log. Inward,
 * Sync fills the registered source and PushBinder makes the turn peep read its recorded channels
 * from it. Register comes first, since Sync and PushBinder do nothing without a source;
 * BeginMatchLogStep and EndMatchLogStep enclose the users' update.
 */
#include "grubs/Input/ReplayInput.h"

#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"

namespace ReplayInput
{
namespace
{
uint32_t g_uTurnPeep = UserMan::kInvalidPeep;
QorPtr<InputDevice> g_pDevice;
QorPtr<LocalSource> g_pSource;
QorPtr<LocalTarget> g_pTarget;
Hooks g_Hooks;
QorPtr<LogTarget> g_apLogTargets[UserMan::kMaxPeeps];

bool HasTarget(uint32_t uPeep, const InputTarget* pTarget)
{
    for (uint32_t i = 0; i < UserMan::kMaxTargets; ++i)
        if (UserMan::GetTarget(uPeep, i) == pTarget)
            return true;
    return false;
}
} // namespace

void LogTarget::SetInput(int32_t nChannel, float fValue)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295; the upper bound
    // also limits how far m_afLast can grow.
    if (nChannel < 0 || static_cast<uint32_t>(nChannel) >= InputSystem::kChannelLimit)
        return;
    // What reaches the channels while the live game is held never reaches
    // the live game: it is not logged, nor taken as the channel's last value.
    if (ReplayMan::IsLiveGameHeld())
        return;
    const auto c = static_cast<uint32_t>(nChannel);
    // Slots appear on demand and start at 0: if channel 5 comes first, the size becomes 6, a value
    // of 0 is dropped as unchanged and a 1 is logged.
    if (c >= m_afLast.size())
        m_afLast.resize(c + 1, 0.0f);
    if (m_afLast[c] == fValue)
        return;
    m_afLast[c] = fValue;
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->LogInput(m_uPeep, InputSystem::GetChannelName(c), fValue);
}

void BeginMatchLogStep()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    const bool bLogging = pReplay && pReplay->IsLoggingMatch();
    for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
    {
        QorPtr<LogTarget>& rTarget = g_apLogTargets[uPeep];
        // The computer's players are left out: their input is the computer
        // player's, which the view repeats by itself.
        const bool bActive =
            (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0 && !InputScript::IsLeftUnbound(uPeep);
        // Looked up anew at every step, so a target that has since been taken off its peep is
        // noticed and replaced by a fresh one while logging goes on.
        const bool bHeld = rTarget && HasTarget(uPeep, rTarget.Get());
        if (bLogging && bActive && !bHeld)
        {
            // A fresh target: its peep's channels count from 0, as a
            // feed's sources do.
            rTarget = QorPtr<LogTarget>(new LogTarget(uPeep));
            UserMan::AddTarget(rTarget.Get(), uPeep);
        }
        else if (!bLogging && bHeld)
            UserMan::RemoveTarget(rTarget.Get(), uPeep);
        if (!bLogging)
            rTarget = nullptr;
    }
}

void EndMatchLogStep()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->EndMatchStep();
}

void LocalTarget::SetInput(int32_t nChannel, float fValue)
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        if (nChannel >= 0)
            pReplay->RecordInputChange(static_cast<uint32_t>(nChannel), fValue);
}

void SetTurnPeep(uint32_t uPeep)
{
    g_uTurnPeep = uPeep;
}

// Resolved on every call, so the turn peep must stay the same between AttachTarget and
// DetachTarget, or between PushBinder and PopBinder; otherwise the second call acts on another
// peep. The result can still be kInvalidPeep (100), which is why callers compare it with kMaxPeeps
// (7).
uint32_t GetTurnPeep()
{
    return g_uTurnPeep == UserMan::kInvalidPeep ? UserMan::GetMainPeep() : g_uTurnPeep;
}

uint32_t Hooks::GetChannelCount()
{
    return InputSystem::GetChannelCount();
}

bool Hooks::IsChannelRecorded(uint32_t uChannel)
{
    return InputSystem::GetRecordedFlag(uChannel) != 0;
}

int32_t Hooks::GetTurnGuiUser()
{
    const uint32_t uPeep = GetTurnPeep();
    return uPeep < UserMan::kMaxPeeps ? UserMan::GetGuiUser(uPeep) : -1;
}

void Hooks::AttachTarget()
{
    const uint32_t uPeep = GetTurnPeep();
    if (uPeep >= UserMan::kMaxPeeps)
        return;
    if (!g_pTarget)
        g_pTarget = QorPtr<LocalTarget>(new LocalTarget);
    UserMan::AddTarget(g_pTarget.Get(), uPeep);
}

void Hooks::DetachTarget()
{
    const uint32_t uPeep = GetTurnPeep();
    if (uPeep < UserMan::kMaxPeeps && g_pTarget)
        UserMan::RemoveTarget(g_pTarget.Get(), uPeep);
}

void Hooks::PushBinder()
{
    const uint32_t uPeep = GetTurnPeep();
    if (uPeep >= UserMan::kMaxPeeps || !g_pSource)
        return;
    // Pushed before binding, so that the replay bindings go on the new entry and PopBinder can
    // bring back the player's own.
    UserMan::PushBinder(uPeep);
    const uint32_t uCount = InputSystem::GetChannelCount();
    for (uint32_t c = 0; c < uCount; ++c)
        if (InputSystem::GetRecordedFlag(c))
        {
            const char* pszChannel = InputSystem::GetChannelName(c);
            UserMan::BindDeviceAction(uPeep, pszChannel, "ReplayMan", pszChannel);
        }
}

void Hooks::PopBinder()
{
    const uint32_t uPeep = GetTurnPeep();
    // Tests the same conditions as PushBinder, so a skipped push gets no pop. Unregistering the
    // source between the two would leave the pushed entry on the stack.
    if (uPeep < UserMan::kMaxPeeps && g_pSource)
        UserMan::PopBinder(uPeep);
}

void Register()
{
    Unregister();
    const uint32_t uCount = InputSystem::GetChannelCount();
    // Each action's id is its channel number, which lets Sync use one index for both sides.
    // Channels added later have no action until Register runs again.
    std::vector<InputDevice::ActionDef> defs(uCount);
    for (uint32_t c = 0; c < uCount; ++c)
        defs[c] = {InputSystem::GetChannelName(c), c};
    g_pDevice = QorPtr<InputDevice>(new InputDevice("ReplayMan", defs.data(), uCount));
    g_pSource = QorPtr<LocalSource>(new LocalSource("ReplayMan", g_pDevice.Get()));
    InputSystem::AddDevice(g_pDevice.Get());
    InputSystem::AddSource(g_pSource.Get());
}

void Unregister()
{
    // The source was built on the device, so it goes first. The null tests allow a call before
    // Register or twice in a row.
    if (g_pSource)
        InputSystem::RemoveSource(g_pSource.Get());
    if (g_pDevice)
        InputSystem::RemoveDevice(g_pDevice.Get());
    g_pSource = nullptr;
    g_pDevice = nullptr;
}

InputSource* GetSource()
{
    return g_pSource.Get();
}

void Sync()
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    // Outside playback the source is left alone and keeps the values last written.
    if (!pReplay || !g_pSource || pReplay->GetMode() != ReplayMan::kMode_Playback)
        return;
    const uint32_t uCount = g_pSource->GetValueCount();
    for (uint32_t c = 0; c < uCount; ++c)
        g_pSource->SetValue(c, pReplay->GetSourceValue(c));
}

Hooks* GetHooks()
{
    return &g_Hooks;
}
} // namespace ReplayInput
