// What the backgrounds ask of neighbours that come later: the turn
// statistics, the effects manager, the toy manager, the shadow manager, the
// cameras and the mesh entities. Each entry is a plain function its
// neighbour fills in when the game is put together, touching only its own
// entries; an entry left alone answers the default (no turn statistics, no
// effects, no toys, no shadows, no camera, a 1280 x 720 screen).
//
// The meshes of a background go through BackgroundMeshes, one object the
// mesh entities replace: the default shows nothing and knows no resource.
#pragma once

#include <cstdint>

struct BackgroundHooks
{
    // The turn statistics' water level and target water level; false when
    // there are none. The setter writes both.
    bool (*GetWaterLevels)(float* pfLevel, float* pfTarget) = [](float*, float*) { return false; };
    void (*SetWaterLevels)(float fLevel, float fTarget) = [](float, float) {};
    // The turn statistics' wind (0 without them).
    float (*GetWind)() = [] { return 0.0f; };

    // A one-shot particle effect at the point (the effects manager's
    // transient effects).
    void (*PlayTransientEffect)(const char* pszName, float x, float y, float z) = [](const char*, float, float,
                                                                                       float) {};
    // A held particle effect: created rotated by the angle about z (its id,
    // -1 when none), moved, and stopped emitting and released.
    int32_t (*CreateEffect)(const char* pszName, float fRotationZ) = [](const char*, float) { return int32_t{-1}; };
    void (*PlaceEffect)(int32_t nId, float x, float y, float z) = [](int32_t, float, float, float) {};
    void (*ReleaseEffect)(int32_t nId) = [](int32_t) {};

    // The toy manager: shut down and removed; a new one loading the theme's
    // toys (the id printed with "%u"); toys of the identifier refreshed; the
    // shown toys of position "FOREGROUND" hidden.
    void (*ShutdownToys)() = [] {};
    void (*LoadToys)(const char* pszThemeId) = [](const char*) {};
    void (*RefreshToys)(const char* pszId) = [](const char*) {};
    void (*HideForegroundToys)() = [] {};

    // The shadow manager: the background's shadow box with its six values,
    // and a layer linked to another for the shadow pass.
    void (*SetShadowBox)(const float* pfMin, const float* pfMax, const float* pfValues) = [](const float*,
                                                                                              const float*,
                                                                                              const float*) {};
    void (*LinkShadowLayer)(const char* pszLayer, const char* pszTo) = [](const char*, const char*) {};

    // The screen size and the current camera's position (false without one).
    void (*GetScreenSize)(float* pfWidth, float* pfHeight) = [](float* pfWidth, float* pfHeight) {
        *pfWidth = 1280.0f;
        *pfHeight = 720.0f;
    };
    bool (*GetCameraPosition)(float* pfXYZ) = [](float*) { return false; };

    // Whether the landscape in play is a cavern level, and the handing of
    // the current round's two match settings to the landscape at a theme
    // change.
    bool (*IsCavern)() = [] { return false; };
    void (*PassRoundSettingsToLandscape)() = [] {};
};

// The meshes of a background, addressed by small ids the object hands out.
class BackgroundMeshes
{
public:
    virtual ~BackgroundMeshes() = default;
    // Whether a mesh resource of the name exists.
    virtual bool HasResource(const char* pszName) { return false; }
    // A mesh entity showing the resource on the layer list: its id, -1 when
    // none could be made.
    virtual int32_t Create(const char* pszResource, const char* pszLayers) { return -1; }
    virtual void Release(int32_t nId) {}
    virtual void SetPosition(int32_t nId, float x, float y, float z) {}
    // The mesh's position; false when it has none to give.
    virtual bool GetPosition(int32_t nId, float* pfXYZ) { return false; }
    virtual void SetScale(int32_t nId, float x, float y, float z) {}
    virtual void SetRotationZ(int32_t nId, float fAngle) {}
    virtual void SetVisible(int32_t nId, bool bVisible) {}
    virtual void SetSuspended(int32_t nId, bool bSuspended) {}
    virtual bool HasInstance(int32_t nId) { return false; }
    // Clips: found by name (-1 none), played (looping or not), stopped (all
    // with -1), posed, asked whether they play.
    virtual int32_t FindAnim(int32_t nId, const char* pszClip) { return -1; }
    virtual void PlayAnim(int32_t nId, const char* pszClip, bool bLoop) {}
    virtual void StopAnim(int32_t nId, int32_t nClip) {}
    virtual void SetAnimPose(int32_t nId, int32_t nClip, float fTime) {}
    virtual bool IsAnimPlaying(int32_t nId, int32_t nClip) { return false; }
    // The speed and the flag of the channel that plays the clip.
    virtual void SetChannelValues(int32_t nId, const char* pszClip, float fSpeed, bool bFlag) {}
    // A locator's position and direction; false when it is missing or its
    // transform is the identity.
    virtual bool GetLocator(int32_t nId, const char* pszLocator, float* pfPosition, float* pfDirection)
    {
        return false;
    }
    // Attaches another mesh entity or a particle effect (opaque here) to
    // the locator.
    virtual void AttachMesh(int32_t nId, const char* pszLocator, void* pMesh) {}
    virtual void AttachEffect(int32_t nId, const char* pszLocator, void* pEffect) {}
    // A shader uniform of the water shader ("WaterReflect").
    virtual void SetUniform(const char* pszName, const float* pfValue4) {}
};
