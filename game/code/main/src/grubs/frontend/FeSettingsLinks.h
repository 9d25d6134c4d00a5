// What the settings screens reach outside the GUI: the
// screen user's gamer and his stored values, the save manager, the sound
// volumes and the mouse's live sensitivity, voice chat, the front-end toy,
// the music preview and the platform's invite coda. The game's own links
// are used unless another set is installed (tests install recorders).
#pragma once

#include <cstdint>

struct FeSettingsLinks
{
    // The gamer of the GUI user; false without one.
    bool (*pfnGamerOf)(int32_t nUser, uint64_t* puGamer) = nullptr;
    // The stored values: "SoundVolume", "MusicVolume", "NarrationVolume"
    // and "MouseSensitivity".
    float (*pfnGetFloat)(uint64_t uGamer, const char* pszKey) = nullptr;
    void (*pfnSetFloat)(uint64_t uGamer, const char* pszKey, float fValue) = nullptr;
    uint32_t (*pfnGetMicMode)(uint64_t uGamer) = nullptr;
    void (*pfnSetMicMode)(uint64_t uGamer, uint32_t uMode) = nullptr;
    bool (*pfnIsSaveIdle)() = nullptr;
    void (*pfnRequestSave)() = nullptr;
    void (*pfnSetVolumes)(float fMusic, float fEffects, float fNarration, float fMaster) = nullptr;
    void (*pfnSetMouseSensitivity)(float fValue) = nullptr;
    // Voice chat takes the stored mode when the user's rival is enabled.
    void (*pfnApplyMicMode)(int32_t nUser) = nullptr;
    // The toy manager's (without one the toy is never ready).
    bool (*pfnIsToyReady)(const char* pszToy) = nullptr;
    bool (*pfnHasToyReachedMood)(const char* pszToy, const char* pszMood) = nullptr;
    void (*pfnSetToyMood)(const char* pszToy, const char* pszMood, const char* pszSubject, uint32_t uSelect) = nullptr;
    void (*pfnStartMusicPreview)() = nullptr;
    void (*pfnStopMusicPreview)() = nullptr;
    bool (*pfnIsInMatch)() = nullptr;
    void (*pfnBeginCoda)() = nullptr;
    void (*pfnEndCoda)() = nullptr;
    // The controls screen's report of changed bindings: the game's
    // analytics, and the count of reconfigured channels the gamer's save
    // keeps.
    void (*pfnLogCustom)(const char* pszEvent, const char* pszGroup) = nullptr;
    uint32_t (*pfnGetNumReconfigControls)(uint64_t uGamer) = nullptr;
    void (*pfnSetNumReconfigControls)(uint64_t uGamer, uint32_t uCount) = nullptr;
};

// Null brings the game's links back.
void FeSetSettingsLinks(const FeSettingsLinks* pLinks);
const FeSettingsLinks& FeGetSettingsLinks();
