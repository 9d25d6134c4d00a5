/*
 * Answers what the camera manager asks of the game around it, and holds the pointer through which
 * those questions go. Where a service is looked up by pointer, its absence gives a neutral result
 * (false, null or no action). The pointer starts at a built-in default object and is never null,
 * so GetCameraManHooks can hand out a reference.
 */
#include "grubs/Director/CameraManHooks.h"

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "sound/IXAudioManager.h"
#include "xapp/Qor3dAppBase.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
CameraManHooks g_Default;
// Only borrows an installed object: whoever installs one must put the previous one back before
// destroying it.
CameraManHooks* g_pHooks = &g_Default;
} // namespace

bool CameraManHooks::IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

bool CameraManHooks::IsReplayPlaying()
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->GetMode() == ReplayMan::kMode_Playback;
}

const ReplayMarker* CameraManHooks::FindReplayMarker(uint32_t uKind, uint32_t uIndex)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay ? pReplay->FindMarker(uKind, uIndex) : nullptr;
}

void CameraManHooks::SetTimeScale(float fScale)
{
    // The cast yields null for no application as well as for one of another kind, and the call
    // then does nothing.
    if (auto* pApp = dynamic_cast<QorHelp::Qor3dAppBase*>(QorHelp::QorAppBase::GetApp()))
        pApp->SetTimeScale(fScale);
}

IXListener* CameraManHooks::GetListener()
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pSound ? pSound->GetAudioManager() : nullptr;
    return pAudio ? pAudio->GetListener() : nullptr;
}

void CameraManHooks::RaiseScriptEvent(const char* pszName)
{
    if (Script::IsInitialised())
        Script::Call(pszName);
}

void CameraManHooks::BlockGameChannels(bool bBlock)
{
    if (bBlock)
        UserMan::DisableGameChannels();
    else
        UserMan::EnableGameChannels();
}

int32_t CameraManHooks::FindChannel(const char* pszName)
{
    return InputSystem::FindChannel(pszName);
}

CameraManHooks* SetCameraManHooks(CameraManHooks* pHooks)
{
    // The default is reported as null, so passing the result back later restores the earlier state
    // either way.
    CameraManHooks* pPrevious = g_pHooks == &g_Default ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_Default;
    return pPrevious;
}

CameraManHooks& GetCameraManHooks()
{
    return *g_pHooks;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("CameraManHooks", g_pHooks != &g_Default)
