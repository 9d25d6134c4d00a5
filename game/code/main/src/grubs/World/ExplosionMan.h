// The explosion manager: every explosion of a match goes through Explode,
// which reads the explosion's numbers from its story and then, in a fixed
// order, disturbs the water, keeps a busy activity alive for the
// explosion's duration, shakes the cameras, notifies the toys, plays the
// explosion and debris sounds, cuts the crater, plays the debris, splash and
// explosion effects and hands the blast to the physics. While the computer
// player simulates a shot only the story reads and the blast take place.
//
// The record m_Ld is the snapshot image. Main thread only, inside the
// logical step.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"
#include "xbase/QorPtr.h"

class BaseSound;

// What the explosion manager asks of neighbours. Each entry is a plain
// function its neighbour fills in when the game is put together; an entry
// left alone answers the default (no water, no cameras, no toys, no effects,
// no turn statistics). The two sound entries default to the sound manager
// and the manager's own debris sound.
struct ExplosionManHooks
{
    // The dynamic water's drop count in the box.
    uint32_t (*GetWaterDropCount)(float x0, float y0, float x1, float y1) = [](float, float, float, float) {
        return uint32_t{0};
    };
    // The dynamic water's pending explosion push (its next step applies it).
    void (*RequestWaterPush)(float x, float y, float fStrength) = [](float, float, float) {};
    // A camera shake request of the amount: its id; and its withdrawal.
    uint32_t (*RequestShake)(float fAmount) = [](float) { return uint32_t{0}; };
    void (*WithdrawShake)(uint32_t uRequest) = [](uint32_t) {};
    // Refreshes the toys whose identifier matches (no toy manager: nothing).
    void (*RefreshToys)(const char* pszId) = [](const char*) {};
    // A one-shot particle effect at the point.
    void (*PlayEffect)(const char* pszName, float x, float y, float z) = [](const char*, float, float, float) {};
    // A water splash of the kind (2: the large one) at the point.
    // The default is the background manager's splash, when there is one.
    void (*PlaySplash)(uint32_t uKind, float x, float y, float z) = &DefaultPlaySplash;
    // The turn statistics' water level; false when there are none.
    bool (*GetWaterLevel)(float* pfLevel) = [](float*) { return false; };
    // The explosion sound at (x, y, 0) with its one parameter.
    void (*PlaySound)(const char* pszPath, float x, float y, const char* pszParam, float fValue) = &DefaultPlaySound;
    // The theme's debris sound: stopped, played again at the point, its
    // "Size" set.
    void (*PlayDebrisSound)(float x, float y, float fSize) = &DefaultPlayDebrisSound;

    static void DefaultPlaySound(const char* pszPath, float x, float y, const char* pszParam, float fValue);
    static void DefaultPlayDebrisSound(float x, float y, float fSize);
    static void DefaultPlaySplash(uint32_t uKind, float x, float y, float z);
};

class ExplosionMan : public BaseManager, public Trackable
{
    QOR_DECLARE_TASK_CLASS(ExplosionMan, XEntityClass)

public:
    static constexpr uint32_t kMaxExplosions = 40;
    static constexpr uint32_t kMaxShakes = 20;
    static constexpr uint32_t kShakeMs = 100;

    struct PendingExplosion
    {
        uint32_t ActivityKey;
        uint32_t EndTime;
        uint32_t StoryId;
        float Position[2];
    };
    static_assert(sizeof(PendingExplosion) == 20);
    struct Data
    {
        PendingExplosion Explosions[kMaxExplosions];
        uint32_t NumExplosions;
        uint32_t Reserved;
        uint32_t NumShakes;
        uint32_t ShakeEndTimes[kMaxShakes];
        uint32_t ShakeRequests[kMaxShakes];
    };
    static_assert(sizeof(Data) == 972, "the explosion manager's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    ExplosionMan();
    ~ExplosionMan() override;
    static ExplosionMan* GetInstance() { return c_pTheInstance; }

    // The one set of hooks; ResetHooks puts every entry back (tests).
    static ExplosionManHooks& GetHooks();
    static void ResetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override {}
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    // The computer player's simulation may change the whole record.
    void RegisterProperties() override;

    // The point is world x and y; the caller keeps its story. The effect
    // name may be empty.
    void Explode(const float* pPosition, StoryId Story, const char* pszEffect, bool bAllowDebris);
    void ClearExplosions();

    // "Pos2" of pending record n, n being the handle's part.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    const Data& GetData() const { return m_Ld; }
    BaseSound* GetDebrisSound() const { return m_pDebrisSound.Get(); }

private:
    static void ClearRecord(PendingExplosion& r);
    void RemoveExplosion(uint32_t uIndex);
    TrackableHandle OwnerOf(uint32_t uIndex) const;

    static ExplosionMan* c_pTheInstance;
    Data m_Ld = {};
    QorPtr<BaseSound> m_pDebrisSound;
};
