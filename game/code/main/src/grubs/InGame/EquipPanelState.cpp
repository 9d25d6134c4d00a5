/*
 * Turns each query or change from the weapon panel into calls on the match's managers, behind
 * virtual methods that an installed replacement can override. The team-bound methods first ask for
 * the turn's team, then for the manager they need, and fall back to a neutral result or no change
 * when either is absent. The object keeps no data of its own, so an answer follows the turn as it
 * stands at the call. Logged choices pass through the replay manager under one key per kind.
 */
#include "grubs/InGame/EquipPanelState.h"

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/ReplayMan.h"
#include "analytics/XAnalyticsManager.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace
{
EquipPanelState g_DefaultState;
// Borrowed, never deleted here: an installed state must stay alive until another Set replaces it.
// Null selects the default object.
EquipPanelState* g_pState = nullptr;

// Gives -1 outside a turn, so callers test for a negative number before using it as a team index
// or player slot.
int32_t CurrentTeam()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? int32_t(pTurn->GetTeamIndex()) : -1;
}
} // namespace

int32_t EquipPanelState::GetCoins()
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const int32_t nTeam = CurrentTeam();
    return pTeams && nTeam >= 0 ? pTeams->GetCoins(nTeam) : 0;
}

void EquipPanelState::SetCoins(int32_t nCoins)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    const int32_t nTeam = CurrentTeam();
    if (pTeams && nTeam >= 0)
        pTeams->SetCoins(nTeam, nCoins);
}

void EquipPanelState::AddAmmo(int32_t EquipID)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    const int32_t nTeam = CurrentTeam();
    if (pTeams && nTeam >= 0)
        pTeams->AddAmmo(nTeam, EquipID, 1);
}

bool EquipPanelState::IsEquipEnabled(int32_t EquipID)
{
    return EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(EquipID));
}

bool EquipPanelState::IsCurrentPlayerRemote()
{
    const int32_t nTeam = CurrentTeam();
    if (nTeam < 0)
        return false;
    // A slot without a valid login counts as not remote; the validity test must come first because
    // the handle is dereferenced next.
    const XPlatform::Handle<XPlatform::RivalImpl> Login = UserMan::GetLoginBySlot(nTeam);
    return Login.IsValid() && !Login->IsLocal();
}

int32_t EquipPanelState::GetCurrentGuiUser()
{
    const int32_t nTeam = CurrentTeam();
    if (nTeam < 0)
        return -1;
    const uint32_t uPeep = UserMan::FindPeepBySlot(nTeam);
    return uPeep == UserMan::kInvalidPeep ? -1 : UserMan::MapUserToGui(uPeep);
}

bool EquipPanelState::HasCurrentGamer()
{
    const int32_t nTeam = CurrentTeam();
    return nTeam >= 0 && UserMan::GetGamerBySlot(nTeam).IsValid();
}

bool EquipPanelState::IsReplayPlayingBack()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->GetMode() == ReplayMan::kMode_Playback;
}

namespace
{
// Writing and reading both take their key from here, so a choice comes back under the key it was
// logged with. Close shares the final return with values outside the enum: a new kind without its
// own case would be logged as a close.
uint32_t ValueKey(EquipPanelState::Choice eChoice)
{
    switch (eChoice)
    {
    case EquipPanelState::kChoice_Pick:
        return ReplayMan::kValue_EquipPick;
    case EquipPanelState::kChoice_Purchase:
        return ReplayMan::kValue_EquipPurchase;
    case EquipPanelState::kChoice_Close:
        break;
    }
    return ReplayMan::kValue_EquipClose;
}
} // namespace

void EquipPanelState::LogChoice(Choice eChoice, int32_t nValue)
{
    // The log carries unsigned values; the cast back on reading restores the sign, so -1 travels
    // as 0xFFFFFFFF and returns as -1.
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->WriteValue(ValueKey(eChoice), static_cast<uint32_t>(nValue));
}

bool EquipPanelState::IsViewingReplay()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->IsViewing();
}

// On false the caller's value is left untouched, since the result lands in a local first.
bool EquipPanelState::ReadLoggedChoice(Choice eChoice, int32_t* pValue)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    uint32_t uValue = 0;
    if (!pReplay || !pReplay->ReadValue(ValueKey(eChoice), &uValue))
        return false;
    *pValue = static_cast<int32_t>(uValue);
    return true;
}

bool EquipPanelState::IsSessionBusy()
{
    return Platform::GetConfab().IsBusy();
}

void EquipPanelState::NoteWeaponPicked()
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->OnWeaponSwap();
}

void EquipPanelState::PlaySound(const char* pszEvent)
{
    SoundMan::PlaySound(pszEvent);
}

void EquipPanelState::ReportShop(const char* pszItem)
{
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom("Shop", pszItem, false);
}

EquipFilter* EquipPanelState::GetCurrentGrubFilter()
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    Grub* pGrub = pGrubs ? pGrubs->GetCurrentGrub() : nullptr;
    return pGrub ? &pGrub->GetEquipFilter() : nullptr;
}

XString EquipPanelState::Translate(const char* pszTextId)
{
    Gui::Text Text;
    Text.SetFromTextId(Gui::Hash(pszTextId));
    // A null text is replaced by an empty string before the XString is built.
    return XString(Text.Get() ? Text.Get() : "");
}

// Returns the previous pointer, null if the default was in force, so passing it back to Set
// restores the earlier situation.
EquipPanelState* EquipPanelState::Set(EquipPanelState* pState)
{
    EquipPanelState* pOld = g_pState;
    g_pState = pState;
    return pOld;
}

EquipPanelState& EquipPanelState::Get()
{
    return g_pState ? *g_pState : g_DefaultState;
}
