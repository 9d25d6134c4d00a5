// The landscape service: owns the current landscape (the gameplay facade and,
// through it, the visual landscape) for the whole run of the program, loads
// level and fort height files into it, refreshes the per-step copy of the
// collision map every logical step, drives the visual landscape's per-frame
// update, and answers three placement questions with the logic random
// stream: where a grub can be put, where a dropped object can appear and
// where the land surface is in a column.
//
// What the searches need of later subsystems (the avatar's physics record
// and explore test, the broad phase, the dynamic water, the turn
// statistics' water level) goes through LandscapeManHooks, whose defaults
// answer "no overlap", "no water" and "no turn statistics", so every search
// runs and draws its random values in the same order as with the real
// subsystems.
//
// The searches draw from the logic random stream and so must run inside a
// logical update. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "landscape/BaseLandscape.h"
#include "xapp/BaseTask.h"

class Message;

class LandscapeManHooks
{
public:
    virtual ~LandscapeManHooks() = default;

    // The water level of the current turn statistics; false when there are
    // none.
    virtual bool GetWaterLevel(float* pfLevel) { return false; }

    // The camera's close, mid and far distances; false without a camera.
    virtual bool GetCameraDistances(float* pfClose, float* pfMid, float* pfFar) { return false; }
    // Loads the current theme's description when it is not loaded yet.
    virtual void EnsureThemeLoaded() {}
    // True when the match state names a campaign and a mission and the
    // campaign's resources give the mission its own landscape textures.
    virtual bool IsCampaignLandscapeMission() { return false; }
    // The current round's type (its record's first field) and kind.
    virtual int32_t GetCurrentRoundType() { return 0; }
    virtual int32_t GetCurrentRoundKind() { return 0; }
    // The dynamic water's particle count, and whether the random landscape
    // generator is at work (its stage neither Invalid nor Finished).
    virtual uint32_t GetWaterParticleCount() { return 0; }
    virtual bool IsLandscapeGeneratorBusy();

    // The avatar's physics record: its two extent values.
    virtual void GetAvatarExtent(void* pAvatar, float* pfW, float* pfH)
    {
        *pfW = 0.0f;
        *pfH = 0.0f;
    }
    virtual void SetAvatarSize(void* pAvatar, float fW, float fH) {}
    // Places the avatar (current and previous position).
    virtual void PlaceAvatar(void* pAvatar, float x, float y) {}
    virtual void UpdateBroadPhase(void* pAvatar) {}
    // The physics manager's explore test of the avatar with the explorer
    // sensor's category: true when it overlaps something.
    virtual bool ExploreOverlaps(void* pAvatar, int32_t nArg) { return false; }
    // The dynamic water held in the box.
    virtual float GetWaterInBox(float x0, float y0, float x1, float y1) { return 0.0f; }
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

    // Hooks (null restores the defaults).
    static void SetHooks(LandscapeManHooks* pHooks);
    static LandscapeManHooks* GetHooks();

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
