// Themes: the look and sound of a landscape. Each theme is a resource group
// of the theme row whose block "Theme" names its graphics bundles, sky and
// water images, colours, barrier, music, ambience and decorating physics
// objects. ThemeMan answers questions about the theme of the landscape in
// play, lists themes, and loads and unloads a theme's resources in
// independent kinds (graphics, music, sound), remembering per kind which
// theme is loaded so that loading it again costs nothing.
//
// What other subsystems own (the landscape editor, the landscape generator,
// the match, the sound resources) is reached through one seam each, whose
// defaults do nothing; the engine's graphics services (bundles, bitmap
// images, the shared scene's uniforms) through one more, whose default is
// the engine itself.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class IXOglRenderContext;
class XUniformProxy;

namespace Script
{
class Datum;
}

struct ThemeInfo
{
    const char* Name;
    uint32_t NameHash;
    const char* FrontendResource;
    const char* MappedPath;
    uint32_t Index;
    const char* Title;
};

// The landscape editor, while it runs.
class ThemeEditorSeam
{
public:
    virtual ~ThemeEditorSeam() = default;
    // The editor's theme while the editor exists and its task is not
    // suspended; false otherwise.
    virtual bool GetEditorTheme(uint32_t* pHash);
};

// The landscape generator's current landscape.
class ThemeLandscapeSeam
{
public:
    virtual ~ThemeLandscapeSeam() = default;
    // Whether the generator has landscape data at all.
    virtual bool HasLandData();
    // Whether that data is the generator's built-in default data.
    virtual bool IsDefaultData();
    // The theme the generator took from the match's round when it made the
    // landscape from its default data.
    virtual uint32_t GetRoundThemeHash();
    // The theme hash of the landscape data itself.
    virtual uint32_t GetDataThemeHash();
    // The flags of the landscape being built.
    virtual bool IsFortsMatch();
    virtual bool IsCavern();
};

// The match spec.
class ThemeMatchSeam
{
public:
    virtual ~ThemeMatchSeam() = default;
    static constexpr uint32_t kRoundKind_PlayableIntro = 4;
    virtual uint32_t GetCurrentRoundKind();
    virtual uint32_t GetAllianceCount();
    virtual uint32_t GetTeamCount();
    virtual uint32_t GetTeamAlliance(uint32_t uTeam);
    // The team's fort name (a fort group's name); never null.
    virtual const char* GetTeamFort(uint32_t uTeam);
    // Empty when the match has none; never null.
    virtual const char* GetCampaignName();
    virtual const char* GetMissionName();
};

// The sound resource manager.
class ThemeSoundSeam
{
public:
    virtual ~ThemeSoundSeam() = default;
    // Loads the sound group and starts the theme's music track.
    virtual void StartMusic(const char* pszSoundGroup, const char* pszTrack);
    // Stops the held music track when it is not yet stopped, and marks it so.
    virtual void StopMusic();
    // Loads the two audio event groups (the ambient one first) and, when the
    // audio manager exists, sets the ambience reverb.
    virtual void LoadThemeSounds(const char* pszAmbientGroup, const char* pszPhysicsGroup, const char* pszReverb);
    // Unloads both groups when the audio manager exists.
    virtual void UnloadThemeSounds(const char* pszAmbientGroup, const char* pszPhysicsGroup);
};

// The engine's graphics services; the default uses the graphical resource
// manager and the render manager's shared scene.
class ThemeGraphics
{
public:
    virtual ~ThemeGraphics() = default;
    virtual HRESULT LoadBundle(const char* pszPath);
    virtual HRESULT UnloadBundle(const char* pszPath);
    // Names the image of the loaded bitmap resource's texture and registers
    // the texture with the shared scene, which rebinds its named images.
    virtual void BindImage(const char* pszResource, const char* pszImage);
    // The shared scene's uniform proxies.
    virtual HRESULT AddUniformProxy(XUniformProxy* pProxy);
    // The proxy registered under the name, null when none.
    virtual XUniformProxy* FindUniformProxy(const char* pszName);
    // The render manager's shared scene (its render context), null while
    // there is none.
    virtual IXOglRenderContext* GetSharedScene();
};

class ThemeMan
{
public:
    enum LoadedType : uint32_t
    {
        kLoadedType_Graphics = 0,
        kLoadedType_Music = 2,
        kLoadedType_Sound = 3,
        kLoadedType_Count = 5,
    };
    static constexpr uint32_t kMask_Graphics = 1u << kLoadedType_Graphics;
    static constexpr uint32_t kMask_Music = 1u << kLoadedType_Music;
    static constexpr uint32_t kMask_Sound = 1u << kLoadedType_Sound;
    static constexpr uint32_t kMask_All = 0xFFFFFFFFu;
    // The hash of the empty name: nothing of that kind is loaded.
    static constexpr uint32_t kEmptyHash = 5381;

    // Null restores a default; seams are not owned.
    static void SetEditorSeam(ThemeEditorSeam* pSeam);
    static void SetLandscapeSeam(ThemeLandscapeSeam* pSeam);
    static void SetMatchSeam(ThemeMatchSeam* pSeam);
    static void SetSoundSeam(ThemeSoundSeam* pSeam);
    static void SetGraphics(ThemeGraphics* pGraphics);

    // Start-up state: nothing resolved, nothing loaded.
    static void Reset();
    // Drops the resolved theme; the resource groups are going away.
    static void ForgetTheme();

    // Theme lookups.
    static uint32_t GetThemeCount();
    static void GetThemeHashes(std::vector<uint32_t>* pHashes);
    // Drawn with the graphical random stream: never affects the simulation.
    static uint32_t GetRandomThemeHash();
    static HRESULT GetThemeInfo(uint32_t uIndex, ThemeInfo* pOut);
    static HRESULT GetThemeInfoByName(const char* pszName, ThemeInfo* pOut);
    static HRESULT GetThemeInfoByHash(uint32_t uHash, ThemeInfo* pOut);
    // The theme of the landscape in play.
    static const Script::Datum* GetTheme();
    static const char* GetThemeName();

    // Questions about the current theme.
    static const Script::Datum* GetPhysicsObjects();
    static const Script::Datum* GetDofTweaks();
    static const char* GetBarrierTypeName();
    static bool IsCloudBarrier();
    static const char* GetLandscapeDrownParticle();
    static const char* GetCrustMappedPath();
    // The "?LandscapeTextures" the campaign resources give the match's
    // campaign mission; null when the match names none or it has none.
    static const char* GetMissionLandscapeTextures();
    static const char* GetIntroTrack();
    static const char* GetAmbientTrack();
    static void GetWaterColour(float aColour[4]);
    static void GetShadowColour(float aColour[4]);
    static void GetBackgroundColour(uint8_t aColour[4]);
    static void GetThemeColour(uint8_t aColour[4]);
    static void GetLandscapeColours(float aTop[4], float aBottom[4]);
    static bool IsWindParticleSolid();
    static float GetWindParticleTilt();
    static uint32_t GetWindParticleGap();
    static uint32_t GetMaxWindParticles();

    // Resources.
    static HRESULT LoadResources(uint32_t uMask, uint32_t uThemeHash);
    static void UnloadResources(uint32_t uThemeHash, uint32_t uMask);
    static HRESULT LoadCurrentTheme(uint32_t uMask);
    static void UnloadCurrentTheme();
    static HRESULT LoadPreviewResources();
    static void UnloadPreviewResources();
    static HRESULT LoadIntroBundle();
    static void UnloadIntroBundle();
    static HRESULT LoadFortBundles();
    static void UnloadFortBundles();
    static HRESULT LoadMissionBundle();
    static void UnloadMissionBundle();
    static void BindThemeImage(const char* pszResource, const char* pszImage);
    static void ResetSkylight();
    static void CreateWaterColourUniform(float r, float g, float b, float a);
    static void CreateShadowColourUniform(float r, float g, float b, float a);
    static void SetWaterColourUniform(const float aColour[4]);
    static void SetShadowColourUniform(const float aColour[4]);

    // The theme last resolved or loaded (one reference held), and per kind
    // the name hash of the loaded theme.
    static Script::Datum* g_pTheme;
    static uint32_t g_Loaded[kLoadedType_Count];
};
