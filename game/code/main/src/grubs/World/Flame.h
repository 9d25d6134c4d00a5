// One burning particle of fire, pooled by the flame manager: it flies as an
// ember under reduced gravity and wind, lands on the first landscape or
// damageable thing it touches, burns small craters into the ground for a
// while, and through a damage circle of its own sets fire to what comes
// near, within two cooldowns and its energy. It goes out in water, when its
// energy is used up or after its turns; it never destroys itself.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicalEntity.h"
#include "xbase/QorPtr.h"

class BaseParticleEffect;
class Flame;

// What flames and the flame manager ask of neighbours that come later. Each
// entry is a plain function its neighbour fills in when the game is put
// together; the defaults: turn 0, no turn statistics (no water, no wind, no
// story), no gravity, no water drops, no one-shot effects.
struct FlameHooks
{
    // The round's game turn number.
    uint32_t (*GetTurnNumber)() = [] { return uint32_t{0}; };
    // The turn statistics' water level; false when there are none.
    bool (*GetWaterLevel)(float* pfLevel) = [](float*) { return false; };
    // The turn's wind and current story.
    float (*GetWind)() = [] { return 0.0f; };
    StoryId (*GetCurrentStory)() = [] { return ~0u; };
    // The current round's gravity value.
    float (*GetGravity)() = [] { return 0.0f; };
    // The dynamic water's drop count in the box.
    uint32_t (*GetWaterDropCount)(float x0, float y0, float x1, float y1) = [](float, float, float, float) {
        return uint32_t{0};
    };
    // A one-shot particle effect at the point.
    void (*PlayEffect)(const char* pszName, float x, float y, float z) = [](const char*, float, float, float) {};
};

class Flame : public PhysicalEntity
{
    QOR_DECLARE_TASK_CLASS(Flame, XEntityClass)

public:
    enum : int32_t
    {
        kState_Out = 0,
        kState_Ember = 1,
        kState_Burning = 2,
    };
    enum : uint8_t
    {
        kFlag_Active = 0x01,
        kFlag_LandingBlast = 0x02,
        kFlag_BurnOutMark = 0x04,
        kFlag_Flying = 0x10,
    };
    // The flame's own record, saved as it lies in memory.
    struct Data
    {
        AvatarHandle DamageCircle;
        int32_t State;
        uint32_t ExpiryTurn;
        uint32_t LaunchTime;
        int32_t ActivityKey;
        uint32_t PushCooldown;
        uint32_t DamageCooldown;
        uint32_t BurnEndTime;
        uint32_t BurnStartTime;
        int32_t Energy;
        float GravityFactor;
        float WindFactor;
        int32_t LandingDelay;
        uint32_t Reserved[3];
        int32_t GroupIndex;
        uint8_t LaunchFlag;
        uint8_t Flags;
        uint8_t Pad[2];
    };
    static_assert(sizeof(Data) == 76, "the flame's snapshot record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + PhysicalEntity::kDataSize;

    Flame();
    ~Flame() override;

    static FlameHooks& GetHooks();
    static void ResetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void DescribeAsSource(StoryHelper* pHelper) override;
    void DescribeAsTarget(StoryHelper* pHelper) override;
    // A burning flame is knocked loose: an ember again, a push downwards
    // lifting it.
    void ApplyImpulse(const XVector2f& v, float fTorqueFactor) override;

    void Launch(const float* pPosition, const float* pVelocity, uint32_t uTurns, int32_t nEnergy, uint8_t uFlag);
    void Extinguish(bool bImmediate);
    bool IsFlaming() const { return (m_Fd.Flags & kFlag_Active) && m_Fd.State == kState_Burning; }
    bool IsActive() const { return (m_Fd.Flags & kFlag_Active) != 0; }
    void BurnOut();
    void ClearBurnOutMark() { m_Fd.Flags = static_cast<uint8_t>(m_Fd.Flags & ~kFlag_BurnOutMark); }
    void SetGroupIndex(int32_t n) { m_Fd.GroupIndex = n; }
    XVector2f GetFlamePosition();

    const Data& GetData() const { return m_Fd; }
    // The burn ("FireParticleFX1") and trail ("FireTrailFX") effects, task
    // children of the flame kept outside its record; null before Initialise.
    BaseParticleEffect* GetBurnEffect() const { return m_pBurn.Get(); }
    BaseParticleEffect* GetTrailEffect() const { return m_pTrail.Get(); }
    AvatarHandle& GetDamageCircle() { return m_Fd.DamageCircle; }

private:
    void CreateAvatars();
    void DestroyAvatars();
    void SetState(int32_t nState);
    void StartBurn();
    void ResetBurn();
    void EndActivity();
    void RestartActivity();
    void ApplyBurnWind();
    void ProcessInteractions();
    bool TouchTarget(const PhysicsInteraction& rRecord, bool bDamage, bool bPush);
    void EmberUpdate();
    void BurningUpdate(uint32_t uNow);
    void BurnIntoGround(uint32_t uNow);
    void CheckWater();
    void ClearEffects();
    void CreateEffect(QorPtr<BaseParticleEffect>& rEffect, const char* pszName);
    static bool Valid(const AvatarHandle& h);

    Data m_Fd;
    QorPtr<BaseParticleEffect> m_pBurn;
    QorPtr<BaseParticleEffect> m_pTrail;
};
