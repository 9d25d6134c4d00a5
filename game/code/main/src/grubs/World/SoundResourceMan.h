// The game's single owner of the link to the engine audio manager: it starts
// the audio system, loads the event projects and groups, maps speech banks to
// their groups, turns the user volumes into the eight audio categories, runs
// the one music track, and offers the static operations through which every
// other part of the game creates and plays sounds. Every operation does
// nothing when there is no audio manager.
//
// Event paths begin with the project word, then the group and the event
// ("Fendle/Weapons/Explosion"); the group must be loaded before its events
// play.
#pragma once

#include <cstdint>

#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"
#include "xmath/XVector3.h"

class IXAudioManager;
class IXSoundInstance;

class SoundResourceMan : public Service
{
    QOR_DECLARE_TASK_CLASS(SoundResourceMan, XServiceClass)

public:
    // Load modes, kept with the group operations (the audio manager ignores
    // them).
    enum eLoadMode : uint32_t
    {
        kMode_Game = 0,
        kMode_ThemeAmbient = 1,
        kMode_Music = 2,
        kMode_Speech = 3,
        kMode_FrontEnd = 6,
    };
    // The base project's root and file, and the content packs' roots.
    static const char* const kBaseRoot;
    static const char* const kProjectFile;
    static const char* const kPackRoots[3];
    // The group of the front end's music (the title's track).
    static constexpr const char* kFrontEndMusicGroup = "Fendle/Music";

    SoundResourceMan();
    ~SoundResourceMan() override;
    static SoundResourceMan* GetInstance() { return c_pTheInstance; }

    // The service: the logical update runs the music state machine; the
    // frame's update is the audio manager's (the listener moved to where
    // the camera hears from, finished one-shot sounds given back), once a
    // frame as the engine's task application would update it.
    int32_t LogicalUpdate(uint32_t uTime) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    void Initialise();
    void Shutdown();

    // The audio manager, or null.
    IXAudioManager* GetAudioManager() const { return m_pAudio; }
    // What the audio manager calls while it waits for a group, and what the
    // group loads tick after each load: the loading screen installs its
    // tick (null: nothing).
    static void SetLoadTick(void (*pfnTick)());

    HRESULT LoadProject(const char* pszRoot, const char* pszFile);

    // Event groups.
    HRESULT LoadGroup(const char* pszPath, uint32_t uMode);
    HRESULT UnloadGroup(const char* pszPath);
    bool IsGroupLoaded(const char* pszPath);
    void LoadGameGroups();
    void LoadFrontEndGroups();
    void UnloadFrontEndGroups();
    // The front end's groups and its music's, ahead of the title's entry,
    // which finds them loaded instead of waiting for each (a wait draws the
    // loading screen a frame at a time). Its leave unloads them as ever.
    void LoadFrontEndGroupsAhead();
    void LoadThemeGroups(const char* pszAmbient, const char* pszPhysics);
    void UnloadThemeGroups(const char* pszAmbient, const char* pszPhysics);
    void LoadRoundNarration(const char* pszBank, bool bContingency);
    void UnloadRoundNarration(const char* pszBank, bool bContingency);

    // Speech banks: the group path of a bank (the "Classic" bank's when the
    // bank has no speech resource group).
    static XString SpeechBankPath(const char* pszBank);
    // The sound group a bank's speech events live in: its speech group's
    // "Speech.SoundGroup", or the "Classic" bank's when it has none.
    static XString GetSpeechSoundGroup(const char* pszBank);
    void LoadSpeechBank(const char* pszBank);
    void UnloadSpeechBank(const char* pszBank);
    bool IsSpeechBankLoaded(const char* pszBank);
    // The lines a bank is heard by when a player listens to it (the uniform's
    // speech bank screen draws one): each is an event of every bank.
    static constexpr uint32_t kNumSpeechSamples = 73;
    static const char* GetSpeechSampleName(uint32_t uIndex);

    // Volumes in [0, 1]; -1 leaves a value as it is.
    void SetVolumes(float fMusic, float fEffects, float fNarration, float fMaster);

    // The music track.
    void SetMusic(const char* pszGroup, const char* pszTrack);
    void ReleaseMusic();
    void StartMusic();
    void PauseMusic();
    void ResumeMusic();
    void StopMusic();
    void QueueMusic(const char* pszGroup, const char* pszTrack);
    void PlayFrontEndMusic();
    const XString& GetMusicTrack() const { return m_MusicTrack; }
    IXSoundInstance* GetMusicInstance() const { return m_pMusic; }
    bool IsMusicStopping() const { return m_bMusicStopping; }

    // The static operations every part plays through (nothing, or E_FAIL,
    // without an audio manager).
    static HRESULT CreateSoundInstance(const char* pszPath, IXSoundInstance** ppInstance);
    static HRESULT PlayEvent(const char* pszPath, const XVector3f& vPos, uint32_t uCount, const char** ppszNames,
                             const float* pfValues, uint32_t* puLengthMs = nullptr);
    static HRESULT StopEvent(const char* pszPath);
    static bool EventExists(const char* pszPath);
    static HRESULT SetAmbientReverb(const char* pszPreset);

private:
    static SoundResourceMan* c_pTheInstance;
    static void LoadTickThunk();
    bool ReadOption(const char* pszKey) const;

    IXAudioManager* m_pAudio = nullptr;
    XString m_MusicGroup;
    XString m_PreviousMusicGroup;
    IXSoundInstance* m_pMusic = nullptr;
    bool m_bMusicStopping = false;
    XString m_PendingGroup;
    XString m_PendingTrack;
    XString m_MusicTrack;
    // The graphical clock at the last frame's update.
    bool m_bFramed = false;
    uint32_t m_uLastFrameClock = 0;
};
