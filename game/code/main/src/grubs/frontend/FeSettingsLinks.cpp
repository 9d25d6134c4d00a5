/*
 * Binds the settings screens' table of function pointers to the running game. A screen fetches the
 * table with FeGetSettingsLinks and calls through it, landing in the small adapters here or
 * straight in the save helper and the platform. Adapters that work on a manager's instance look it
 * up at each call and cope with its absence. Apart from the tables, the state kept here is the
 * music sample being played.
 */
#include "grubs/frontend/FeSettingsLinks.h"

#include <cstring>

#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/ToyMan.h"
#include "analytics/XAnalyticsManager.h"
#include "sound/IXAudioManager.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace
{
// Writes the gamer's code only on success: on false *puGamer still holds what the caller put
// there.
bool GamerOf(int32_t nUser, uint64_t* puGamer)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    if (!gamer)
        return false;
    *puGamer = XPlatform::Gamer(gamer.Get()).GetCode();
    return true;
}

float GetFloat(uint64_t uGamer, const char* pszKey)
{
    // The sensitivity has its own accessor; every other key is handed on as a volume's name. A
    // further setting that is no volume needs a branch both here and in SetFloat.
    if (std::strcmp(pszKey, "MouseSensitivity") == 0)
        return SaveGameHelper::GetMouseSensitivity(uGamer);
    return SaveGameHelper::GetVolume(uGamer, pszKey);
}

void SetFloat(uint64_t uGamer, const char* pszKey, float fValue)
{
    if (std::strcmp(pszKey, "MouseSensitivity") == 0)
        SaveGameHelper::SetMouseSensitivity(uGamer, fValue);
    else
        SaveGameHelper::SetVolume(uGamer, pszKey, fValue);
}

// Without a save manager the answer is idle, so a screen waiting for a save to end is not held up
// by one that cannot run.
bool IsSaveIdle()
{
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    return !pSaves || pSaves->IsIdle();
}

void RequestSave()
{
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
}

void SetVolumes(float fMusic, float fEffects, float fNarration, float fMaster)
{
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->SetVolumes(fMusic, fEffects, fNarration, fMaster);
}

// Changes the live input only; storing the value is SetFloat's part, so a caller that wants both
// makes both calls.
void SetMouseSensitivity(float fValue)
{
    if (RawInputTranslator* pTranslator = RawInputTranslator::GetInstance())
        pTranslator->m_fMouseSensitivity = fValue;
}

// Goes from GUI user to gamer to login to rival and stops quietly at the first one missing. No
// mode is passed along, so a new one has to be stored through pfnSetMicMode before this call.
void ApplyMicMode(int32_t nUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    if (!gamer)
        return;
    const auto login = UserMan::GetLoginByGamer(gamer);
    if (!login)
        return;
    const XPlatform::Rival rival(login.Get());
    if (VoiceChatState::IsRivalEnabled(rival))
        VoiceChatState::UpdateMicMode(rival);
}

// The audio screen's music sample, one at a time.
IXSoundInstance* g_pMusicPreview = nullptr;

void StopMusicPreview()
{
    if (!g_pMusicPreview)
        return;
    g_pMusicPreview->StopImmediate();
    g_pMusicPreview->Release();
    // Null marks that nothing plays, which makes a repeated stop harmless and keeps the released
    // instance from being used again.
    g_pMusicPreview = nullptr;
}

void StartMusicPreview()
{
    // The old sample must go first: the creation below writes over the pointer that holds its
    // reference.
    StopMusicPreview();
    if (XSUCCEEDED(SoundResourceMan::CreateSoundInstance("Fendle/Frontend/FE_Settings_Music", &g_pMusicPreview)) &&
        g_pMusicPreview)
        g_pMusicPreview->Start();
}

void LogCustom(const char* pszEvent, const char* pszGroup)
{
    GameApp* pApp = GameApp::Get();
    if (IXAnalyticsManager* pAnalytics = pApp ? pApp->GetAnalyticsManager() : nullptr)
        pAnalytics->LogCustom(pszEvent, pszGroup, true);
}

bool IsInMatch()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetCurrent() == kGameState_InMatch;
}

// The audio settings' toy through the front end's toy manager (none in a
// match, where the screen's toy is not shown).
bool IsToyReady(const char* pszToy)
{
    ToyMan* pToys = ToyMan::GetInstance();
    return pToys && pToys->IsToyReady(pszToy);
}

// Without a toy manager this stays false, so a wait for a mood needs another way out, such as
// IsToyReady being false too.
bool HasToyReachedMood(const char* pszToy, const char* pszMood)
{
    ToyMan* pToys = ToyMan::GetInstance();
    return pToys && pToys->AreToysInMood(pszToy, pszMood);
}

void SetToyMood(const char* pszToy, const char* pszMood, const char* pszSubject, uint32_t uSelect)
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->ChangeMoods(pszToy, pszMood, pszSubject, uSelect);
}

FeSettingsLinks GameLinks()
{
    FeSettingsLinks links;
    links.pfnGamerOf = &GamerOf;
    links.pfnGetFloat = &GetFloat;
    links.pfnSetFloat = &SetFloat;
    // Functions whose signatures already fit the pointers are linked directly, without an adapter.
    links.pfnGetMicMode = &SaveGameHelper::GetMicMode;
    links.pfnSetMicMode = &SaveGameHelper::SetMicMode;
    links.pfnIsSaveIdle = &IsSaveIdle;
    links.pfnRequestSave = &RequestSave;
    links.pfnSetVolumes = &SetVolumes;
    links.pfnSetMouseSensitivity = &SetMouseSensitivity;
    links.pfnApplyMicMode = &ApplyMicMode;
    links.pfnStartMusicPreview = &StartMusicPreview;
    links.pfnStopMusicPreview = &StopMusicPreview;
    links.pfnIsInMatch = &IsInMatch;
    links.pfnBeginCoda = &Platform::BeginCoda;
    links.pfnEndCoda = &Platform::EndCoda;
    links.pfnLogCustom = &LogCustom;
    links.pfnGetNumReconfigControls = &SaveGameHelper::GetNumReconfigControls;
    links.pfnSetNumReconfigControls = &SaveGameHelper::SetNumReconfigControls;
    links.pfnIsToyReady = &IsToyReady;
    links.pfnHasToyReachedMood = &HasToyReachedMood;
    links.pfnSetToyMood = &SetToyMood;
    return links;
}

const FeSettingsLinks c_GameLinks = GameLinks();
const FeSettingsLinks* g_pLinks = nullptr;
} // namespace

// Keeps the pointer, not a copy: the installed set must live until another set or null replaces
// it.
void FeSetSettingsLinks(const FeSettingsLinks* pLinks)
{
    g_pLinks = pLinks;
}

const FeSettingsLinks& FeGetSettingsLinks()
{
    // The choice is between whole sets. A pointer left null in an installed set is not filled in
    // from the game's links.
    return g_pLinks ? *g_pLinks : c_GameLinks;
}
