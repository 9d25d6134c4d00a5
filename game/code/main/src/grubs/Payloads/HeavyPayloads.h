// The two payloads that come down from the sky and do not stop at the first
// surface. Both are boxes that never turn, announce themselves as an air
// strike does and read "MaxNumBounces" as their impact budget.
//
// The bunker buster drills: each land contact within the budget cuts a
// small crater and sends it slowly down through the hole it made; the next
// land contact past the budget, hard land, an indestructible round, a grub
// or an obstacle sets it off. Other payloads are ignored. Snapshot: the
// contact count, the budget and the burrowing byte, then the base's block
// (158 bytes). The whistle, drill sound and drill effect are display only.
//
// The monolith crashes through everything: each impact with land, an
// object or another payload blasts where it struck and turns its fall along
// the surface; each grub is struck once and again only after five updates
// without touching it. The impact past the budget puts it at the point and
// ends it with its own explosion. Gravestones and mines do nothing.
// Snapshot: the next groan's time, the impacts, the budget, the 16 struck
// grubs and their countdowns, then the base's block (305 bytes).
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/BaseSound.h"

class BunkerBusterPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(BunkerBusterPayload, XEntityClass)

public:
    static constexpr uint32_t kOwnSize = 9;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kOwnSize;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnSettled() override;
    void OnContact(const PhysicsInteraction& rContact) override;

    // Cuts the crater of a land contact and sends the payload down through
    // it with neither wind nor gravity until the next update.
    void Burrow();
    void StartDrillEffect();
    void StopDrillEffect();

    uint32_t GetLandContacts() const { return m_Bd.m_LandContacts; }
    uint32_t GetMaxLandContacts() const { return m_Bd.m_MaxLandContacts; }
    bool IsBurrowing() const { return m_Bd.m_Burrowing != 0; }
    bool IsDrillEffectOn() const { return m_bDrillOn; }
    int32_t GetDrillEffect() const { return m_nDrillEffect; }
    BaseSound* GetWhistle() const { return m_pWhistle.Get(); }
    BaseSound* GetDrill() const { return m_pDrill.Get(); }

private:
    void ExplodeAndLeave();

    struct BusterData
    {
        uint32_t m_LandContacts = 0;
        uint32_t m_MaxLandContacts = 0;
        uint8_t m_Burrowing = 0;
    };
    BusterData m_Bd;
    // Display only.
    bool m_bDrillOn = false;
    int32_t m_nDrillEffect = -1;
    QorPtr<BaseSound> m_pWhistle;
    QorPtr<BaseSound> m_pDrill;
};

class MonolithPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(MonolithPayload, XEntityClass)

public:
    static constexpr uint32_t kMaxHits = 16;
    // Updates a struck grub must go without touching before it is struck
    // again.
    static constexpr uint8_t kHitCountdown = 5;
    static constexpr uint32_t kOwnSize = 12 + kMaxHits * 8 + kMaxHits;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kOwnSize;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnSettled() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void OnEnterWater() override;

    // A blast at the point; past the budget the monolith is put there and
    // ends.
    void Impact(const XVector2f& vPoint);

    uint32_t GetImpacts() const { return m_Md.m_Impacts; }
    uint32_t GetMaxImpacts() const { return m_Md.m_MaxImpacts; }
    uint32_t GetNextGroan() const { return m_Md.m_NextGroan; }
    const AvatarHandle& GetHit(uint32_t i) const { return m_Md.m_Hits[i]; }
    uint8_t GetHitCountdown(uint32_t i) const { return m_Md.m_Countdowns[i]; }
    int32_t GetDustCloud(uint32_t i) const { return m_anDust[i]; }
    BaseSound* GetGroan() const { return m_pGroan.Get(); }

private:
    void StrikeGrub(const PhysicsInteraction& rContact);
    void ScheduleGroan(uint32_t uFrom);
    void StartDust(const XVector2f& vPoint);

    struct MonolithData
    {
        uint32_t m_NextGroan = 0;
        uint32_t m_Impacts = 0;
        uint32_t m_MaxImpacts = 0;
        AvatarHandle m_Hits[kMaxHits];
        uint8_t m_Countdowns[kMaxHits] = {};
    };
    MonolithData m_Md;
    // Display only: two pooled dust clouds used in turn.
    int32_t m_anDust[2] = {-1, -1};
    QorPtr<BaseSound> m_pGroan;
    QorPtr<BaseSound> m_pImpact;
};
