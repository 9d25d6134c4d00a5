#include "grubs/Gadgets/GadgetHooks.h"

#include "grubs/Director/DirectorService.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseTurnStats.h"

#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"

namespace
{
GadgetHooks g_DefaultHooks;

// The round's grub by identifier, without a report for one that is not.
Grub* FindGrub(int32_t GrubIdent)
{
    GrubMan* pMan = GrubMan::GetInstance();
    return pMan ? pMan->FindGrub(GrubIdent) : nullptr;
}

GrubTracker* Tracker(int32_t GrubIdent)
{
    GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker && GrubIdent >= 0 && static_cast<uint32_t>(GrubIdent) < pTracker->GetCount() ? pTracker : nullptr;
}
GadgetHooks* g_pHooks = &g_DefaultHooks;
} // namespace

GadgetHooks* SetGadgetHooks(GadgetHooks* pHooks)
{
    GadgetHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}

GadgetHooks& GetGadgetHooks() { return *g_pHooks; }

bool IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

uint32_t GetGadgetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan)
        return 0;
    return pTaskMan->GetTime();
}

uint32_t GadgetHooks::GetFuseIndex(int32_t, int32_t)
{
    const UISettings* pSettings = UISettings::GetInstance();
    const int32_t nIndex = pSettings ? pSettings->GetFuseIndex() : 0;
    return nIndex > 0 ? static_cast<uint32_t>(nIndex) : 0;
}

void GadgetHooks::SetFuseIndex(int32_t, int32_t, uint32_t Index)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetFuseIndex(static_cast<int32_t>(Index));
}

float GadgetHooks::GetAimAngle(int32_t, int32_t)
{
    const UISettings* pSettings = UISettings::GetInstance();
    return pSettings ? pSettings->GetAimAngle() : 0.0f;
}

void GadgetHooks::SetAimAngle(int32_t, int32_t, float fValue)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetAimAngle(fValue);
}

void GadgetHooks::SetFuseTime(uint32_t FuseTime)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetFuseTime(static_cast<int32_t>(FuseTime));
}

void GadgetHooks::SetAimFacing(int32_t Facing)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetAimFacing(Facing);
}

// A gadget's scene is its user's, the grub whose turn it is.
void GadgetHooks::PlayScene(const char* pszScene, int32_t)
{
    DirectorService::PlayForActiveGrub(pszScene);
}

int32_t GadgetHooks::GetGrubTeam(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubTeam(GrubIdent) : -1;
}

int32_t GadgetHooks::GetGrubSlot(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubSlot(GrubIdent) : -1;
}

int32_t GadgetHooks::GetCurrentGrubIdent()
{
    GrubMan* pMan = GrubMan::GetInstance();
    return pMan && pMan->GetCurrentGrub() ? pMan->GetCurrentGrubIndex() : -1;
}

int32_t GadgetHooks::FindNearestOtherGrub(int32_t GrubIdent)
{
    GrubTracker* pTracker = Tracker(GrubIdent);
    return pTracker ? pTracker->FindNearestGrubTo(GrubIdent) : -1;
}

int32_t GadgetHooks::GetGrubFacing(int32_t GrubIdent)
{
    const Grub* pGrub = FindGrub(GrubIdent);
    return pGrub ? pGrub->GetFacing() : 1;
}

bool GadgetHooks::IsGrubKnockedOut(int32_t GrubIdent)
{
    const Grub* pGrub = FindGrub(GrubIdent);
    return pGrub && pGrub->IsKnockedOut();
}

void GadgetHooks::SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent)
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pMan = GrubMan::GetInstance();
    if (!pTurn || !pMan || !FindGrub(GrubIdent) || Slot < 0)
        return;
    pTurn->SetUnitIndex(static_cast<uint32_t>(Slot));
    pTurn->SetGrubIndex(static_cast<uint32_t>(GrubIdent));
    pMan->SetCurrentGrub();
}

void GadgetHooks::GetGrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    GrubTracker* pTracker = Tracker(GrubIdent);
    float x = 0.0f, y = 0.0f;
    if (!pTracker || !pTracker->GetGrubPosition(GrubIdent, x, y))
        return;
    if (pX)
        *pX = x;
    if (pY)
        *pY = y;
}

void GadgetHooks::StopGrub(int32_t GrubIdent)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->Stop();
}

void GadgetHooks::SetPendingSpeech(int32_t, const char* pszDeploy, const char* pszNoDamage)
{
    GrubGroupMan* pSpeech = GrubGroupMan::GetInstance();
    if (!pSpeech)
        return;
    pSpeech->SetGadgetWords(pszDeploy, pszNoDamage);
    // The words are set as the gadget fires: the swaps before it are done.
    pSpeech->ResetWeaponSwaps();
}

void GadgetHooks::GrubSays(int32_t GrubIdent, const char* pszLine)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->SayLine(GrubIdent, pszLine);
}
