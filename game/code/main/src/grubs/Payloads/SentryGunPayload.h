// The sentry gun: an automatic gun that stands on the landscape. It falls
// and settles as a box, raises its head once it has lain still for a while,
// sweeps its barrel from side to side, locks onto the nearest grub of a
// hostile alliance it can see inside its scanning circle and fires a burst
// of instant shots along its barrel, a fixed number a turn. Stories damage
// it; health 0 or the water's surface ends it with its death blast; an
// electromagnetic pulse knocks it out until lightning reboots it for the
// team whose turn it is.
//
// Its own 140 bytes stand in front of the base's block in the snapshot
// (289) and are registered with the base's property ranges, so the
// computer player's trials put them back. It sees grubs through a trigger
// circle of the alliance sensor and looks through rays that land and grubs
// of its own alliance stop. Its meshes, effects and sounds are presentation
// only: nothing of them while the computer player simulates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/BasePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "xmath/XVector2.h"

class SentryGunPayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(SentryGunPayload, XEntityClass)

public:
    enum eState : int32_t
    {
        kSentry_Hidden = 0,
        kSentry_Booting = 1,
        kSentry_Scanning = 2,
        kSentry_Locking = 3,
        kSentry_Firing = 4,
        kSentry_OutOfAmmo = 5,
        kSentry_Disabled = 6,
    };
    enum : uint8_t
    {
        kGunFlag_Armed = 1,
        kGunFlag_Firing = 2,
        kGunFlag_HasTarget = 4,
    };
    // The rotation's answers: still turning up, there, still turning down.
    enum : int32_t
    {
        kTurn_Up = 0,
        kTurn_There = 1,
        kTurn_Down = 2,
    };

    // The block laid out as saved.
    struct GunData
    {
        AvatarHandle m_Trigger;
        AvatarHandle m_Target;
        AvatarHandle m_Head;
        uint8_t m_Flags;
        uint8_t m_Pad0[3];
        int32_t m_State;
        uint32_t m_RefillTurn;
        uint32_t m_Ammo;
        float m_TargetAngle;
        float m_CurrentAngle;
        int32_t m_PlacingTeam;
        int32_t m_SweepPhase;
        uint32_t m_LockTime;
        float m_HeadPoint[3];
        float m_PivotOffset[3];
        float m_TrackingOffset[3];
        uint8_t m_DamagedShown;
        uint8_t m_Pad1[3];
        uint32_t m_ShowHeadTime;
        int32_t m_MuzzleFlash1;
        int32_t m_MuzzleFlash2;
        int32_t m_Shells;
        int32_t m_Damaged;
        int32_t m_GoldenSparkles;
        int32_t m_IdleAnim;
        int32_t m_DeactivateAnim;
        int32_t m_FireAnim;
        int32_t m_AimAnim;
    };
    static constexpr uint32_t kGunDataSize = 140;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kGunDataSize;
    // Below this health the damaged effect shows.
    static constexpr int32_t kDamagedHealth = 25;
    // Faster than this the gun counts as moving; slower than the second its
    // head may rise.
    static constexpr float kMovingSpeed = 0.5f;
    static constexpr float kStillSpeed = 0.02f;
    // The candidates one search keeps.
    static constexpr uint32_t kMaxCandidates = 16;
    // What blocks the head: grubs, land, the placed objects, crates,
    // gravestones and escaping payloads; not sentry guns or triggers.
    static constexpr uint32_t kHeadBlockers = 0x4F7F;
    // The shot ray meets every alliance's grubs and the obstacles.
    static constexpr uint32_t kShotMask = 31;

    SentryGunPayload();
    ~SentryGunPayload() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    bool ApplyStory(StoryId Story) override;
    void UpdateAvatarData() override;
    void OnRoundReady() override { m_Gd.m_Flags |= kGunFlag_Armed; }
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override { return S_OK; }
    void Explode() override;
    void EndLaunchGrace() override;
    void OnEnterWater() override;

    // The class's own steps.
    bool FindTarget();
    bool IsTargetVisible();
    bool IsHeadClear();
    int32_t RotateTowards(float fSpeed);
    void FireShot();
    void StartFiring();
    void StopFiring();
    void ShowHead();
    void HideHead();
    void StepState(uint32_t uTime);
    void UpdateMeshes();
    void UpdateAimPose();
    void SetTeamColour();
    uint32_t GetVisibilityMask() const;

    int32_t GetGunState() const { return m_Gd.m_State; }
    bool IsArmed() const { return (m_Gd.m_Flags & kGunFlag_Armed) != 0; }
    bool IsFiring() const { return (m_Gd.m_Flags & kGunFlag_Firing) != 0; }
    bool HasTarget() const { return (m_Gd.m_Flags & kGunFlag_HasTarget) != 0; }
    uint32_t GetAmmo() const { return m_Gd.m_Ammo; }
    float GetCurrentAngle() const { return m_Gd.m_CurrentAngle; }
    float GetTargetAngle() const { return m_Gd.m_TargetAngle; }
    int32_t GetPlacingTeam() const { return m_Gd.m_PlacingTeam; }
    bool IsDamagedShown() const { return m_Gd.m_DamagedShown != 0; }
    AvatarHandle& GetTrigger() { return m_Gd.m_Trigger; }
    AvatarHandle& GetHead() { return m_Gd.m_Head; }
    const AvatarHandle& GetTarget() const { return m_Gd.m_Target; }
    XVector2f GetHeadPoint() const { return {m_Gd.m_HeadPoint[0], m_Gd.m_HeadPoint[1]}; }
    // The intersection set of the trigger (the hostile alliances' grubs).
    uint32_t GetHostileAlliances() const;
    // For tests: the barrel's angles.
    void SetAngles(float fTarget, float fCurrent)
    {
        m_Gd.m_TargetAngle = fTarget;
        m_Gd.m_CurrentAngle = fCurrent;
    }

private:
    void SetState(int32_t nState) { m_Gd.m_State = nState; }
    // The owner team's alliance, or -1 without a team of the match.
    int32_t OwnAlliance() const;
    void AimTrigger();
    void StopServo();
    void PlayAtGun(const char* pszEvent);
    void StopEffect(int32_t& rId, bool bDestroy);
    void EndActivityUnlessFiring();
    float FlopSide(float fMagnitude) const { return m_Gd.m_CurrentAngle > 0.0f ? fMagnitude : -fMagnitude; }
    BaseMesh* Barrel() const { return m_pBarrelMesh.Get(); }

    GunData m_Gd;
    // The current raise or lower clip of the barrel (-1 none).
    int32_t m_nRaiseAnim = -1;
    QorPtr<BaseMesh> m_pPlatformMesh;
    QorPtr<BaseMesh> m_pBarrelMesh;
    QorPtr<BaseMesh> m_pSparkMesh;
    QorPtr<BaseSound> m_pFireLoop;
    QorPtr<BaseSound> m_pServo;
};

static_assert(sizeof(SentryGunPayload::GunData) == SentryGunPayload::kGunDataSize, "the sentry gun's own block");
static_assert(offsetof(SentryGunPayload::GunData, m_Flags) == 24 && offsetof(SentryGunPayload::GunData, m_State) == 28 &&
                  offsetof(SentryGunPayload::GunData, m_HeadPoint) == 60 &&
                  offsetof(SentryGunPayload::GunData, m_DamagedShown) == 96 &&
                  offsetof(SentryGunPayload::GunData, m_MuzzleFlash1) == 104 &&
                  offsetof(SentryGunPayload::GunData, m_AimAnim) == 136,
              "the sentry gun's snapshot layout");
