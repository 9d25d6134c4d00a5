// The bison: a walking animal that charges. Let go, it leaps out, lands and
// runs forward without turning or hopping. A collision avatar ahead of it
// (grubs, obstacles, barrels, the cavern's borders) and a horn avatar at its
// head (land) travel with it; when either meets something it rams: a blast
// at the point of contact, a recoil, a hop forward and on again. After its
// set number of rams the next one ends it; so do ten steps stuck in place
// and its fuse. It snorts dust at random intervals and takes no input.
//
// Its 60 bytes (the two attached avatars, the state, the snort and recoil
// timers, the rams left, the stuck count and three positions) follow the
// animal's block (249).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/BaseSound.h"

class BisonPayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(BisonPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kBison_Charging = 0,
        kBison_Falling = 1,
        kBison_Sinking = 2,
        kBison_Jumping = 3,
        kBison_Recoiling = 4,
    };
    // The payload sensor's categories the collision avatar meets (grub,
    // obstacle, active grub, barrel and the cavern's borders), and the horn's
    // (land).
    static constexpr uint32_t kCollisionMask = 0x1FA;
    static constexpr uint32_t kHornMask = 0x001;
    static constexpr uint32_t kStuckLimit = 10;
    static constexpr float kRamRaise = 15.0f;

    struct BisonData
    {
        AvatarHandle m_Collision;
        AvatarHandle m_Horn;
        uint32_t m_State;
        uint32_t m_NextSnort;
        uint32_t m_RecoilTimer;
        uint32_t m_ExplosionsLeft;
        uint32_t m_StuckCount;
        float m_StartPos[2];
        float m_PlacePos[2];
        float m_WalkPos[2];
    };
    static constexpr uint32_t kBisonDataSize = 60;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kBisonDataSize;

    BisonPayload();
    ~BisonPayload() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t SaveData(uint8_t* pDest) override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void UpdateWalk(uint32_t uTime) override;
    void Jump() override;
    void Land() override;
    void StartWalking() override;
    float GetMotionValue() override { return m_Bd.m_State == kBison_Falling ? 0.0f : 2.0f; }

    virtual void Hop(const XVector2f& vImpulse);
    virtual bool Ram(float x, float y, bool bHitThing);
    virtual void UpdateFalling(uint32_t uTime) { AnimalPayload::UpdateAirborne(uTime); }
    virtual void UpdateRecoil();

    // The attached avatars' places: the collision avatar ahead along the run
    // (its vertical part always downward), the horn at the head.
    void PlaceAttachedAvatars();
    void CheckCollisionAvatar() { CheckAttached(m_Bd.m_Collision, kCollisionMask, true); }
    void CheckHornAvatar() { CheckAttached(m_Bd.m_Horn, kHornMask, false); }

    uint32_t GetState() const { return m_Bd.m_State; }
    uint32_t GetExplosionsLeft() const { return m_Bd.m_ExplosionsLeft; }
    uint32_t GetRecoilTimer() const { return m_Bd.m_RecoilTimer; }
    uint32_t GetStuckCount() const { return m_Bd.m_StuckCount; }
    uint32_t GetNextSnort() const { return m_Bd.m_NextSnort; }
    AvatarHandle& GetCollisionAvatar() { return m_Bd.m_Collision; }
    AvatarHandle& GetHornAvatar() { return m_Bd.m_Horn; }

private:
    void CheckAttached(AvatarHandle& rAttached, uint32_t uMask, bool bHitThing);
    void SetAttachedEnabled(bool bEnabled);
    void Snort();

    BisonData m_Bd;
    QorPtr<BaseSound> m_pLoop;
    int32_t m_anSnorts[2] = {-1, -1};
};

static_assert(sizeof(BisonPayload::BisonData) == BisonPayload::kBisonDataSize, "the bison's own block");
static_assert(offsetof(BisonPayload::BisonData, m_State) == 16 && offsetof(BisonPayload::BisonData, m_StartPos) == 36,
              "the bison's snapshot layout");
