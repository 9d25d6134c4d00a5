// The landscape service: owns the current landscape (the gameplay facade and,
// through it, the visual landscape) for the whole run of the program, loads
// level and fort height files into it, refreshes the per-step copy of the
// collision map every logical step, drives the visual landscape's per-frame
// update, and answers three placement questions with the logic random
// stream: where a grub can be put, where a dropped object can appear and
// where the land surface is in a column.
//
// What the searches need of other subsystems (the avatar's physics record
// and explore test, the broad phase, the dynamic water, the turn
// statistics' water level) goes through LandscapeManHooks, whose defaults
// answer "no overlap", "no water" and "no turn statistics", so every search
// runs and draws its random values in the same order as with the real
// subsystems. The physics fills in its entries while a physics manager
// exists.
//
// The searches draw from the logic random stream and so must run inside a
// logical update. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "landscape/BaseLandscape.h"
#include "xapp/BaseTask.h"

class IXCamera;
class Message;

// The landscape service's one set of hooks. Its entries belong to different
// neighbours (the turn statistics, the shadow manager, the cameras, the
// theme, the match state, the dynamic water, the physics), so each entry is
// a plain function that its neighbour fills in when the game is put
// together, touching only its own entries; an entry left alone answers the
// default. A neighbour taking its entries back assigns the defaults from a
// fresh LandscapeManHooks{}.
struct LandscapeManHooks
{
    // The water level of the current turn statistics; false when there are
    // none.
    bool (*GetWaterLevel)(float* pfLevel) = [](float*) { return false; };
    // The shadow manager's light direction; false without a shadow manager.
    bool (*GetLightDirection)(float* pfXYZ) = [](float*) { return false; };
    // The application's current camera and its shadow camera, each with a
    // reference for the caller (null when there is none). The default asks
    // the game application.
    void (*GetCameras)(IXCamera** ppMain, IXCamera** ppShadow) = &DefaultGetCameras;

    // The camera's close, mid and far distances; false without a camera.
    bool (*GetCameraDistances)(float* pfClose, float* pfMid, float* pfFar) = [](float*, float*, float*) {
        return false;
    };
    // Loads the current theme's description when it is not loaded yet.
    void (*EnsureThemeLoaded)() = [] {};
    // True when the match state names a campaign and a mission and the
    // campaign's resources give the mission its own landscape textures.
    bool (*IsCampaignLandscapeMission)() = [] { return false; };
    // The current round's type (its record's first field) and kind.
    int32_t (*GetCurrentRoundType)() = [] { return int32_t{0}; };
    int32_t (*GetCurrentRoundKind)() = [] { return int32_t{0}; };
    // The dynamic water's particle count, and whether the random landscape
    // generator is at work (its stage neither Invalid nor Finished).
    uint32_t (*GetWaterParticleCount)() = [] { return uint32_t{0}; };
    bool (*IsLandscapeGeneratorBusy)() = &DefaultIsLandscapeGeneratorBusy;

    // The physics. pAvatar is the searching caller's avatar, a physics
    // AvatarHandle (opaque here; null for none). Its two half extents:
    void (*GetAvatarExtent)(void* pAvatar, float* pfW, float* pfH) = [](void*, float* pfW, float* pfH) {
        *pfW = 0.0f;
        *pfH = 0.0f;
    };
    void (*SetAvatarSize)(void* pAvatar, float fW, float fH) = [](void*, float, float) {};
    // Places the avatar (current and previous position).
    void (*PlaceAvatar)(void* pAvatar, float x, float y) = [](void*, float, float) {};
    void (*UpdateBroadPhase)(void* pAvatar) = [](void*) {};
    // The physics manager's explore test of the avatar with the location
    // explorer sensor and the category mask nArg: true when it overlaps
    // something.
    bool (*ExploreOverlaps)(void* pAvatar, int32_t nArg) = [](void*, int32_t) { return false; };
    // The dynamic water held in the box.
    float (*GetWaterInBox)(float x0, float y0, float x1, float y1) = [](float, float, float, float) {
        return 0.0f;
    };

    static void DefaultGetCameras(IXCamera** ppMain, IXCamera** ppShadow);
    static bool DefaultIsLandscapeGeneratorBusy();
};

class LandscapeMan : public Service
{
    QOR_DECLARE_TASK_CLASS(LandscapeMan, XServiceClass)

public:
    static constexpr int32_t kLogicalStep = 33;
    static constexpr uint32_t kDropAttempts = 32;
    static constexpr float kNoWaterLevel = -1000.0f;
    static constexpr float kDropHeight = 7.2f;

    LandscapeMan();
    ~LandscapeMan() override;
    static LandscapeMan* GetInstance() { return c_pTheInstance; }

    // The one set of hooks: neighbours fill in their own entries;
    // ResetHooks puts every entry back to its default (tests).
    static LandscapeManHooks& GetHooks();
    static void ResetHooks();

    int32_t LogicalUpdate(uint32_t uTime) override;
    int32_t GraphicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    HRESULT HandleMessage(Message* pMsg) override;

    virtual void Deactivate() { m_bActive = false; }
    virtual void CleanUp();
    void DestroyLandscape();
    void End();

    // A new landscape (facade and visual landscape), hidden until drawn;
    // the second form keeps the visual landscape's visibility and distances.
    void CreateLandscape();
    void CreateLandscapeKeepingView();
    // Fort textures and shading: a campaign mission with its own textures,
    // a round of type 1 or the playable intro (kind 4).
    bool IsSpecialLandscapeRound() const;
    void SetLodDistancesFromCamera();
    bool IsLandscapeBusy() const;

    void SetActive(bool bActive) { m_bActive = bActive; }
    bool IsActive() const { return m_bActive; }
    BaseLandscape& GetLandscape() { return *m_pLandscape; }
    const BaseLandscape& GetLandscape() const { return *m_pLandscape; }

    // Height files of the default storage into the visual landscape; false
    // (maps left zero-filled) when there is none or the file is missing or
    // of the wrong size.
    bool LoadLevelBin(const char* pszPath);
    bool LoadFortBin(const char* pszPath, bool bLeft);
    // A level's span file (".sam") into the collision map, then the visual
    // landscape's meshes and image rebuilt; false when the file was not
    // taken.
    bool LoadLevelSpans(const char* pszPath);

    // Placement searches (world units).
    bool FindGrubSpawnPoint(void* pAvatar, int32_t nExploreArg, LandVector* pOut, int32_t xMin, int32_t xMax,
                            int32_t nMaxAttempts, float fExtra);
    LandVector FindDropPoint(LandVector* pOut, void* pAvatar);
    float FindSurfacePoint(int32_t nColumn, bool bFlat);

private:
    float GetSearchWaterLevel() const;
    void DestroyLandscape3D();

    static LandscapeMan* c_pTheInstance;

    bool m_bActive = false;
    // About 3 MB of span arrays: on the heap.
    std::unique_ptr<BaseLandscape> m_pLandscape;
};
