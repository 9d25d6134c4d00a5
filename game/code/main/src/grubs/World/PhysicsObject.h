// A destructible, image-shaped object of the scenery (a barrel, a crate of
// the theme, a rock): a physical entity whose avatar takes its shape from a
// descriptor, with a mesh that follows the avatar, a destruction effect,
// health shown on the mesh, and contents that decide what its destruction
// does: dust, an explosion with flames, spilt water or poison clouds. An
// object lying on the landscape is pinned until something pushes it hard
// enough. The scenery manager owns a pool of them.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicalEntity.h"
#include "xbase/QorPtr.h"

class BaseMesh;
class TransientParticleEffect;
struct AvatarDescriptor;
struct PhysicsInteraction;

// What physics objects ask of neighbours that come later (turn and round
// statistics, payloads, the tally, stories). Each entry is a plain function
// its neighbour fills in; the defaults: turn counter 0, no gravity, no
// water, no story, nothing tallied, no poison payload.
struct PhysicsObjectHooks
{
    // The current turn's counter.
    int32_t (*GetTurnCounter)() = [] { return int32_t{0}; };
    // The current round's gravity value.
    float (*GetGravity)() = [] { return 0.0f; };
    // The current turn's water level; false when there are no statistics.
    bool (*GetWaterLevel)(float* pfLevel) = [](float*) { return false; };
    // The tally of a destroyed object's contents (0 empty, 1 fire, 2 water,
    // 3 poison).
    void (*RecordPhysicsContents)(uint32_t uContents) = [](uint32_t) {};
    // The story of a fire object's explosion ("Payload <name>" with the
    // object as source; a new reference the object releases after the
    // explosion), and the tally's explosion counter around it.
    StoryId (*MakeExplosionStory)(PhysicalEntity* pObject, const char* pszName) = [](PhysicalEntity*, const char*) {
        return StoryId(~0u);
    };
    void (*AddExplosionCount)(int32_t nDelta) = [](int32_t) {};
    // Drops one poison payload at the position with the direction (and the
    // direction × 80); false when there is no poison payload datum.
    bool (*DropPoison)(const float afPosition[2], const float afDirection[2]) = [](const float*, const float*) {
        return false;
    };
};

class PhysicsObject : public PhysicalEntity
{
    QOR_DECLARE_TASK_CLASS(PhysicsObject, XEntityClass)

public:
    enum Contents : uint32_t
    {
        kContents_Empty = 0,
        kContents_Fire = 1,
        kContents_Water = 2,
        kContents_Poison = 3,
    };
    // The simulated record, saved before the physical entity's block.
    struct Data
    {
        float PinnedMass;
        float PinnedMoment;
        uint8_t Pinned;
        uint8_t Pad0[3];
        float PushFreeThreshold;
        uint32_t NextPoisonTime;
        uint32_t PoisonSpawnsRemaining;
        uint32_t eContents;
        int32_t Activity;
        uint32_t SettleTimer;
        int32_t TurnCounter;
        int32_t ShockTotal;
        uint8_t Splashed;
        uint8_t Pad1[3];
    };
    static_assert(sizeof(Data) == 48, "the physics object's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + PhysicalEntity::kDataSize;
    static_assert(kSnapshotSize == 89, "the physics object's snapshot block");
    static constexpr uint32_t kPoisonGapMs = 66;
    static constexpr uint32_t kSettleMs = 2000;

    PhysicsObject();
    ~PhysicsObject() override;
    static PhysicsObjectHooks& GetHooks();
    static void ResetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    void DescribeAsSource(StoryHelper* pHelper) override { AppendStoryWords(pHelper, "Source PhysicsObject"); }
    void DescribeAsTarget(StoryHelper* pHelper) override { AppendStoryWords(pHelper, "Target PhysicsObject"); }
    void SetHealth(int32_t nHealth) override;
    int32_t GetPendingDamage(bool bA) const override;
    void ApplyImpulse(const XVector2f& v, float fTorqueFactor) override;

    virtual void RegisterMaterial();
    virtual void Destroy();
    virtual void OnImpact(const PhysicsInteraction& rRecord);
    virtual void ProcessInteractions();
    virtual void CheckWater();
    virtual void UpdateMotion(uint32_t uNow);
    virtual void UpdateDamage(uint32_t uNow);

    void Spawn(const XVector2f& vPosition, float fAngle, const char* pszDescriptor, float fPushFree);
    void Unpin();
    void SetVisible(bool bVisible);
    void SetHealthAndMax(int32_t nHealth);
    void SetDamageDisplay(float x);
    void UpdateDamageDisplay();

    bool IsEnabled() { return (GetState().m_uFlags & 1) != 0; }
    const Data& GetData() const { return m_Ld; }
    BaseMesh* GetMesh() const { return m_pMesh.Get(); }
    TransientParticleEffect* GetEffect() const { return m_pEffect.Get(); }
    const AvatarDescriptor* GetDescriptor();
    // The damage display's value last given to the mesh.
    float GetDamageDisplay() const { return m_fDamageDisplay; }

private:
    void EmitPoison(uint32_t uNow);
    void EndActivity();

    Data m_Ld = {};
    QorPtr<BaseMesh> m_pMesh;
    QorPtr<TransientParticleEffect> m_pEffect;
    float m_fZOffset = 0.0f;
    float m_fDamageDisplay = 0.0f;
};
