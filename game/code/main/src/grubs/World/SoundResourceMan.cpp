/*
 * Forwards the game's sound requests to one IXAudioManager, fetched during construction and
 * released on destruction. The static operations and the theme manager's seam reach it through
 * c_pTheInstance, so they fail or do nothing while no instance is registered. Speech requests
 * first turn a bank name into a group path through the resource groups. Music is a small state
 * machine: SetMusic replaces the track at once, while QueueMusic starts a fade and leaves the swap
 * to LogicalUpdate, which must keep running for queued music to start.
 */
#include "grubs/World/SoundResourceMan.h"

#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "sound/IXAudioManager.h"
#include "xbase/IXStream.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(SoundResourceMan, Service, XServiceClass, &CLSID_SoundResourceMan, &g_GameUnit)

SoundResourceMan* SoundResourceMan::c_pTheInstance = nullptr;

const char* const SoundResourceMan::kBaseRoot = "audio:";
const char* const SoundResourceMan::kProjectFile = "Grubs.proj";
const char* const SoundResourceMan::kPackRoots[3] = {"audioMars:", "audioFunfair:", "audioPreOrder:"};

namespace
{
// Kept at file level rather than in the object, so a tick can be installed before a manager exists
// and stays installed after one is destroyed.
void (*g_pfnLoadTick)() = nullptr;

// Speech resource groups are row 1 of the resource-group manager.
constexpr uint32_t kSpeechGroupType = 1;

// The theme manager's sounds, while a sound resource manager exists.
class ThemeSound : public ThemeSoundSeam
{
public:
    // SetMusic creates the instance and StartMusic then sets it going; in the other order Start
    // would act on the old track.
    void StartMusic(const char* pszGroup, const char* pszTrack) override
    {
        if (SoundResourceMan* p = SoundResourceMan::GetInstance())
        {
            p->SetMusic(pszGroup, pszTrack);
            p->StartMusic();
        }
    }
    void StopMusic() override
    {
        if (SoundResourceMan* p = SoundResourceMan::GetInstance())
            p->StopMusic();
    }
    void LoadThemeSounds(const char* pszAmbient, const char* pszPhysics, const char* pszReverb) override
    {
        if (SoundResourceMan* p = SoundResourceMan::GetInstance())
        {
            p->LoadThemeGroups(pszAmbient, pszPhysics);
            if (p->GetAudioManager())
                SoundResourceMan::SetAmbientReverb(pszReverb);
        }
    }
    void UnloadThemeSounds(const char* pszAmbient, const char* pszPhysics) override
    {
        if (SoundResourceMan* p = SoundResourceMan::GetInstance())
            p->UnloadThemeGroups(pszAmbient, pszPhysics);
    }
};
ThemeSound g_ThemeSound;
} // namespace

SoundResourceMan::SoundResourceMan()
{
    // Only the first instance registers itself and the theme seam. It does so before Initialise,
    // so GetInstance already answers while the projects load.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        ThemeMan::SetSoundSeam(&g_ThemeSound);
    }
    Initialise();
}

SoundResourceMan::~SoundResourceMan()
{
    // The music instance goes first, while the audio manager that made it is still held.
    Shutdown();
    if (m_pAudio)
    {
        // The callback is removed before the reference is given up, since the manager is a shared
        // singleton and could otherwise still call into this class.
        m_pAudio->SetLoadTickCallback(nullptr);
        m_pAudio->Release();
        m_pAudio = nullptr;
    }
    if (c_pTheInstance == this)
    {
        c_pTheInstance = nullptr;
        ThemeMan::SetSoundSeam(nullptr);
    }
}

void SoundResourceMan::SetLoadTick(void (*pfnTick)())
{
    g_pfnLoadTick = pfnTick;
}

// The audio manager holds this function's address, not the tick's, so SetLoadTick can change or
// clear the tick without telling the manager.
void SoundResourceMan::LoadTickThunk()
{
    if (g_pfnLoadTick)
        g_pfnLoadTick();
}

// A missing options root, a failed read and a stored false all give false, so callers cannot tell
// them apart.
bool SoundResourceMan::ReadOption(const char* pszKey) const
{
    bool b = false;
    Script::Datum* pRoot = GameOptions::GetRoot();
    return pRoot && XSUCCEEDED(Script::ToBool(pRoot, pszKey, &b)) && b;
}

void SoundResourceMan::Initialise()
{
    if (!m_pAudio)
    {
        IXUnknown* pUnknown = QorGetRezur()->GetSingleton(CLSID_XAudioManager);
        if (pUnknown)
            pUnknown->QueryInterface(IID_IXAudioManager, reinterpret_cast<void**>(&m_pAudio));
    }
    if (!m_pAudio)
        return;
    m_pAudio->SetLoadTickCallback(&LoadTickThunk);
    // Read directly instead of through ReadOption: if the option cannot be read, the manager keeps
    // its own setting, where ReadOption would give false.
    bool bAsserts = false;
    Script::Datum* pRoot = GameOptions::GetRoot();
    if (pRoot && XSUCCEEDED(Script::ToBool(pRoot, "?AudioAsserts", &bAsserts)))
        m_pAudio->SetAudioAsserts(bAsserts);
    m_pAudio->Init();
    m_pAudio->InitSystem();
    // SetVolumes returns early under the same option, so this zero is not overwritten there.
    if (ReadOption("?NoSound"))
        m_pAudio->SetCategoryVolume(kAudioCategoryMaster, 0.0f);
    if (ReadOption("?NoMusic"))
    {
        m_pAudio->SetCategoryVolume(kAudioCategoryMusic, 0.0f);
        m_pAudio->SetCategoryVolume(kAudioCategoryAmbientEffect, 0.0f);
    }
    // The base project goes first, then the packs in array order. Results are ignored, so a
    // missing pack does not stop the next one.
    LoadProject(kBaseRoot, kProjectFile);
    for (const char* pszRoot : kPackRoots)
        LoadProject(pszRoot, kProjectFile);
}

void SoundResourceMan::Shutdown()
{
    if (m_pMusic)
    {
        m_pMusic->Release();
        m_pMusic = nullptr;
    }
    m_MusicTrack = "";
}

// For the root "audio:" the folder becomes "audio:/PC/" and the file "audio:/PC/Grubs.proj". The
// stream is opened only to prove that the file is there and is released unread. The media path is
// set after that test, so a missing pack leaves the previous path in force.
HRESULT SoundResourceMan::LoadProject(const char* pszRoot, const char* pszFile)
{
    if (!m_pAudio)
        return E_FAIL;
    const XString folder = XString(pszRoot) + "/PC/";
    const XString file = folder + pszFile;
    XString resolved;
    IXStorage* pStorage = QorGetDefaultStorage();
    // An unmounted root, or a mounted one without the project, fails
    // quietly: the content packs are optional. The open is quiet, so the
    // file-error handler never hears of it.
    if (!pStorage || XFAILED(pStorage->ResolvePath(folder, &resolved, nullptr)))
        return E_FAIL;
    IXStream* pStream = nullptr;
    if (XFAILED(pStorage->OpenStream(file, kStreamOpenRead | kStreamOpenQuiet, &pStream)) || !pStream)
        return E_FAIL;
    pStream->Release();
    // The audio layer reads its project and samples through the storage,
    // so it is handed the rooted folder: a native path would bypass the
    // search path's roots.
    m_pAudio->SetMediaPath(folder);
    return m_pAudio->LoadProject(file);
}

HRESULT SoundResourceMan::LoadGroup(const char* pszPath, uint32_t uMode)
{
    (void)uMode; // the audio manager loads every group the same way
    return m_pAudio ? m_pAudio->LoadGroup(pszPath) : E_FAIL;
}

HRESULT SoundResourceMan::UnloadGroup(const char* pszPath)
{
    return m_pAudio ? m_pAudio->UnloadGroup(pszPath) : E_FAIL;
}

bool SoundResourceMan::IsGroupLoaded(const char* pszPath)
{
    return m_pAudio && m_pAudio->IsGroupLoaded(pszPath);
}

void SoundResourceMan::LoadGameGroups()
{
    if (!m_pAudio)
        return;
    for (const char* pszGroup : {"Fendle/Weapons", "Fendle/Utilities", "Fendle/Water", "Fendle/HUD"})
    {
        LoadGroup(pszGroup, kMode_Game);
        LoadTickThunk();
    }
}

void SoundResourceMan::LoadFrontEndGroups()
{
    LoadGroup("Fendle/Frontend", kMode_FrontEnd);
    LoadGroup("Fendle/Narrator/MenuText", kMode_FrontEnd);
}

void SoundResourceMan::LoadFrontEndGroupsAhead()
{
    LoadFrontEndGroups();
    LoadGroup(kFrontEndMusicGroup, kMode_Music);
}

// "Fendle/Music", which LoadFrontEndGroupsAhead also loads, is not unloaded here; ReleaseMusic
// unloads it when SetMusic has recorded it as the previous group.
void SoundResourceMan::UnloadFrontEndGroups()
{
    UnloadGroup("Fendle/Frontend");
    UnloadGroup("Fendle/Narrator/MenuText");
}

void SoundResourceMan::LoadThemeGroups(const char* pszAmbient, const char* pszPhysics)
{
    LoadGroup(pszAmbient, kMode_ThemeAmbient);
    LoadGroup(pszPhysics, kMode_Game);
}

void SoundResourceMan::UnloadThemeGroups(const char* pszAmbient, const char* pszPhysics)
{
    UnloadGroup(pszAmbient);
    UnloadGroup(pszPhysics);
}

// pszBank is used as a full group path here and does not go through SpeechBankPath. Null or empty
// skips the bank alone. Nothing is remembered, so UnloadRoundNarration needs the same arguments to
// undo this call.
void SoundResourceMan::LoadRoundNarration(const char* pszBank, bool bContingency)
{
    if (pszBank && *pszBank)
        LoadGroup(pszBank, kMode_Speech);
    if (bContingency)
        LoadGroup("Fendle/Narrator/Contingency", kMode_Speech);
}

void SoundResourceMan::UnloadRoundNarration(const char* pszBank, bool bContingency)
{
    if (pszBank && *pszBank)
        UnloadGroup(pszBank);
    if (bContingency)
        UnloadGroup("Fendle/Narrator/Contingency");
}

namespace
{
// The bank's own speech group, else the "Classic" one (its name then
// given back as "Classic"); false when neither exists.
bool FindSpeechGroup(const char*& pszName, uint32_t* puIndex)
{
    if (XSUCCEEDED(ResourceGroupMan::FindGroup(kSpeechGroupType, Script::Token::CalcHash(pszName), puIndex)))
        return true;
    const HRESULT hRes = ResourceGroupMan::FindGroup(kSpeechGroupType, Script::Token::CalcHash("Classic"), puIndex);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    // The name is replaced even when "Classic" is missing too, so SpeechBankPath then gives
    // "/Classic".
    pszName = "Classic";
    return XSUCCEEDED(hRes);
}

XString SoundGroupOf(uint32_t uIndex)
{
    XString group;
    if (Script::Datum* pGroup = ResourceGroupMan::GetGroup(kSpeechGroupType, uIndex))
        Script::ToString(pGroup, "?Speech.SoundGroup", &group);
    return group;
}
} // namespace

// FindSpeechGroup may change pszName, so both parts of the path belong to the same bank. If
// "Pirate" has a speech group whose sound group is "Fendle/Speech", the result is
// "Fendle/Speech/Pirate"; if it has none and "Classic" uses that sound group, it is
// "Fendle/Speech/Classic".
XString SoundResourceMan::SpeechBankPath(const char* pszBank)
{
    const char* pszName = pszBank ? pszBank : "";
    uint32_t uIndex = 0;
    if (!FindSpeechGroup(pszName, &uIndex))
        return XString("/") + pszName;
    return SoundGroupOf(uIndex) + "/" + pszName;
}

namespace
{
// The position here is the index GetSpeechSampleName takes. "WaterDeath" stands at both 6 and 63,
// so a name does not identify one index. Raising kNumSpeechSamples without adding a name would
// leave a null pointer at the end, which the range check would let through.
const char* const c_apszSpeechSamples[SoundResourceMan::kNumSpeechSamples] = {
    "Airstrike",      "BazookaMiss",     "BigDamage",     "Cheer",          "ClutchChest",     "Crate",
    "WaterDeath",     "DamageInflicted", "Disbelief",     "Dominating",     "FlameOrb",        "EnemyProximity",
    "FireDamage",     "FlameFist",       "FireWeapon",    "FirstBlood",     "FiveSecondsLeft", "Friendly",
    "FriendlyFire",   "FriendlyHeavy",   "FriendlyScientist", "FriendlyScout", "FriendlySoldier", "Gasp",
    "Grenade",        "GrenadeLanded",   "HealthCrate",   "HomingWeapon",   "Jump",            "Kamikaze",
    "LowHealth",      "Mercy",           "Mistake",       "NearPobject",    "NeedHelp",        "NoAction",
    "NoDamage",       "PobjectImpact",   "PointAndLaugh", "Poison",         "PullClimbingRope", "RevengeHit",
    "SadSigh",        "ShakeFist",       "ShallowDrown",  "ShortOnTime",    "Shriek",          "Skip",
    "Sneeze",         "Startled",        "StickUp",       "Taunt",          "Telekinesis",     "ThrownIntoAir",
    "TimedWeapon",    "Titter",          "TouchDwater",   "Traitor",        "TurnStart",       "UFO",
    "UseRope",        "UseTeleport",     "Victory",       "WaterDeath",     "WaterGun",        "WeaponAvailable",
    "WeaponDrop",     "WeaponMissed",    "WeaponSwap",    "WipeBrow",       "GrubBounce",      "GrubDeath",
    "GrubSelect",
};
} // namespace

const char* SoundResourceMan::GetSpeechSampleName(uint32_t uIndex)
{
    return uIndex < kNumSpeechSamples ? c_apszSpeechSamples[uIndex] : "";
}

XString SoundResourceMan::GetSpeechSoundGroup(const char* pszBank)
{
    const char* pszName = pszBank ? pszBank : "";
    uint32_t uIndex = 0;
    return FindSpeechGroup(pszName, &uIndex) ? SoundGroupOf(uIndex) : XString();
}

// The path is worked out anew on each call, so loading and unloading match only while the speech
// groups stay the same: one added in between could turn the "Classic" path into the bank's own.
void SoundResourceMan::LoadSpeechBank(const char* pszBank)
{
    if (!QOR_CHECK(pszBank && *pszBank, "pszBank && *pszBank && \"Invalid Speech Bank\""))
        return;
    LoadGroup(SpeechBankPath(pszBank), kMode_Speech);
}

void SoundResourceMan::UnloadSpeechBank(const char* pszBank)
{
    if (!QOR_CHECK(pszBank && *pszBank, "pszBank && *pszBank && \"Invalid Speech Bank\""))
        return;
    UnloadGroup(SpeechBankPath(pszBank));
}

bool SoundResourceMan::IsSpeechBankLoaded(const char* pszBank)
{
    if (!QOR_CHECK(pszBank && *pszBank, "pszBank && *pszBank && \"Invalid Speech Bank\""))
        return false;
    return IsGroupLoaded(SpeechBankPath(pszBank));
}

void SoundResourceMan::SetVolumes(float fMusic, float fEffects, float fNarration, float fMaster)
{
    QOR_CHECK(fMusic <= 1.0f, "fMusicVolume <= 1.0f");
    QOR_CHECK(fEffects <= 1.0f, "fSFXVolume <= 1.0f");
    QOR_CHECK(fNarration <= 1.0f, "fNarrationVolume <= 1.0f");
    if (!m_pAudio || ReadOption("?NoSound"))
        return;
    const bool bNoMusic = ReadOption("?NoMusic");
    const struct
    {
        uint32_t uCategory;
        float fValue;
        bool bAllowed;
    } rows[] = {
        {kAudioCategorySFX, fEffects, true},       {kAudioCategoryAmbientEffect, fMusic, true},
        {kAudioCategoryMusic, fMusic, !bNoMusic},  {kAudioCategorySpeech, fNarration, true},
        {kAudioCategoryCustom, fEffects, true},    {kAudioCategoryMaster, fMaster, true},
        {kAudioCategoryFrontend, fEffects, true},  {kAudioCategorySampleSpeech, fNarration, true},
    };
    for (const auto& row : rows)
        if (row.bAllowed && row.fValue != -1.0f)
            m_pAudio->SetCategoryVolume(row.uCategory, row.fValue);
}

// Swaps tracks within this call, without waiting for the old one's fade to end. With group "A"
// playing and "B" requested, m_PreviousMusicGroup becomes "A", ReleaseMusic frees the instance and
// unloads "A", then "B" is loaded and its instance created but not started.
void SoundResourceMan::SetMusic(const char* pszGroup, const char* pszTrack)
{
    if (m_pMusic && !m_bMusicStopping)
    {
        m_pMusic->StopFade();
        m_bMusicStopping = true;
    }
    m_PreviousMusicGroup = m_MusicGroup;
    m_MusicGroup = pszGroup ? pszGroup : "";
    // Copied before ReleaseMusic clears m_MusicTrack, because the caller's pointer may come from
    // GetMusicTrack.
    XString track = pszTrack ? pszTrack : "";
    if (m_bMusicStopping)
        ReleaseMusic();
    m_MusicTrack = track;
    LoadGroup(m_MusicGroup, kMode_Music);
    if (!m_pMusic)
    {
        // After a failure m_pMusic is null, so Start, Pause and Resume do nothing, though
        // m_MusicTrack still names the track.
        const HRESULT hr = CreateSoundInstance(m_MusicTrack, &m_pMusic);
        if ((XFAILED(hr) || !m_pMusic) && ReadOption("?AudioAsserts"))
            QOR_CHECK(false, "false && \"Failed to create music track\"");
    }
}

void SoundResourceMan::ReleaseMusic()
{
    if (m_pMusic)
    {
        m_pMusic->Release();
        m_pMusic = nullptr;
        m_bMusicStopping = false;
        if (m_pAudio)
            UnloadGroup(m_PreviousMusicGroup);
    }
    m_MusicTrack = "";
}

void SoundResourceMan::StartMusic()
{
    if (m_pMusic)
        m_pMusic->Start();
}

void SoundResourceMan::PauseMusic()
{
    if (m_pMusic)
        m_pMusic->Pause();
}

void SoundResourceMan::ResumeMusic()
{
    if (m_pMusic)
        m_pMusic->Resume();
}

// Only begins the fade; LogicalUpdate releases the instance once it no longer plays. The flag
// keeps a second call from starting the fade again.
void SoundResourceMan::StopMusic()
{
    if (m_pMusic && !m_bMusicStopping)
    {
        m_pMusic->StopFade();
        m_bMusicStopping = true;
    }
}

// There is one pending slot, so a later call replaces an earlier one. An empty group means nothing
// is queued.
void SoundResourceMan::QueueMusic(const char* pszGroup, const char* pszTrack)
{
    m_PendingGroup = pszGroup ? pszGroup : "";
    m_PendingTrack = pszTrack ? pszTrack : "";
    StopMusic();
}

void SoundResourceMan::PlayFrontEndMusic()
{
    SetMusic(kFrontEndMusicGroup, "Fendle/Music/Frontend");
    StartMusic();
}

int32_t SoundResourceMan::LogicalUpdate(uint32_t uTime)
{
    // When the fade has ended, the release here lets a queued track start in this same update.
    if (m_bMusicStopping && m_pMusic && !m_pMusic->IsPlaying())
        ReleaseMusic();
    if (m_pMusic)
        return 33;
    if (!m_PendingGroup.IsEmpty())
    {
        XString group = m_PendingGroup, track = m_PendingTrack;
        SetMusic(group, track);
        StartMusic();
        m_PendingGroup = "";
        m_PendingTrack = "";
    }
    return 33;
}

// Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to 0x10
// gives 0x20, that is 32.
int32_t SoundResourceMan::GraphicalUpdate(uint32_t uClock)
{
    // The frame's time on the graphical clock (none for the first frame).
    const uint32_t uElapsed = m_bFramed ? uClock - m_uLastFrameClock : 0;
    m_bFramed = true;
    m_uLastFrameClock = uClock;
    if (m_pAudio)
        m_pAudio->Update(uElapsed);
    return 0;
}

// Without an audio manager *ppInstance is left unwritten, so callers should set it to null
// beforehand or test the result.
HRESULT SoundResourceMan::CreateSoundInstance(const char* pszPath, IXSoundInstance** ppInstance)
{
    SoundResourceMan* p = c_pTheInstance;
    if (!p || !p->m_pAudio)
        return E_FAIL;
    return p->m_pAudio->CreateSoundInstance(XString(pszPath), ppInstance);
}

HRESULT SoundResourceMan::PlayEvent(const char* pszPath, const XVector3f& vPos, uint32_t uCount,
                                    const char** ppszNames, const float* pfValues, uint32_t* puLengthMs)
{
    SoundResourceMan* p = c_pTheInstance;
    if (!p || !p->m_pAudio)
        return E_FAIL;
    return p->m_pAudio->PlayEventPath(pszPath, &vPos, uCount, ppszNames, pfValues, puLengthMs);
}

HRESULT SoundResourceMan::StopEvent(const char* pszPath)
{
    SoundResourceMan* p = c_pTheInstance;
    return p && p->m_pAudio ? p->m_pAudio->StopEvent(XString(pszPath)) : E_FAIL;
}

// False means either that the event is unknown or that there is no audio manager.
bool SoundResourceMan::EventExists(const char* pszPath)
{
    SoundResourceMan* p = c_pTheInstance;
    return p && p->m_pAudio && p->m_pAudio->EventExists(pszPath);
}

HRESULT SoundResourceMan::SetAmbientReverb(const char* pszPreset)
{
    SoundResourceMan* p = c_pTheInstance;
    return p && p->m_pAudio ? p->m_pAudio->SetAmbientReverb(pszPreset) : E_FAIL;
}
