// The collectable boxes: weapon, utility, health and coin crates. A crate
// teleports in (an effect and a sound, then it shows and falls) or is
// placed at once, settles, and is collected by a grub or destroyed (any
// damage unless invincible, water, a destroying contact, or a lit fuse of
// 2500 ms). It carries its contents (an item or an amount) and three flags:
// booby-trapped, invincible, team-specific. The physics layer's crate bots
// decide what a touch does; the crate offers them what they ask.
//
// The crate's own 48 bytes follow the base's 149 in its snapshot (197).
// Weapon and utility crates draw their item from a weighted table shared by
// their kind and built once a round.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/BasePayload.h"
#include "grubs/framework/EquipEnum.h"

class CratePayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(CratePayload, XEntityClass)

public:
    enum : uint32_t
    {
        kState_Idle = 0,
        kState_Collected = 1,
        kState_TeleportWait = 3,
        kState_TeleportAppear = 4,
        kState_FuseLit = 5,
    };
    static constexpr uint32_t kFuseTime = 2500;
    static constexpr uint32_t kDragDelay = 4000;
    static constexpr float kDrag = 0.99f;
    static constexpr float kRandomLift = 3.0f;

    // The block laid out as saved. The field list once held a fifth
    // reserved word after the drag timer; it is left out so that the block
    // stays 48 bytes and the snapshot 197.
    struct CrateData
    {
        uint32_t m_State;
        uint32_t m_Reserved[4];
        uint32_t m_AppearTime;
        uint32_t m_DragTimer;
        uint32_t m_Contents;
        uint32_t m_Quantity;
        uint8_t m_BoobyTrapped;
        uint8_t m_Invincible;
        uint8_t m_TeamSpecific;
        uint8_t m_Collected;
        int32_t m_OwnerTeam;
        uint32_t m_ExplodeTime;
    };
    static constexpr uint32_t kCrateDataSize = 48;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kCrateDataSize;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void DescribeAsSource(StoryHelper* pHelper) override;
    void DescribeAsTarget(StoryHelper* pHelper) override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
    void Explode() override;
    void OnSettled() override;
    // A crate does not sink: reaching the water, invincible or not, it
    // bursts there and then, before the barrier would take it unexploded.
    void OnEnterWater() override;

    virtual void Collect();
    virtual void UpdateCollected(uint32_t uNow);
    virtual void MarkCollected();

    // Lights the 2500 ms fuse once; a second hit does not restart it.
    void LightFuse();

    const CrateData& GetCrateData() const { return m_Cd; }
    uint32_t GetState() const { return m_Cd.m_State; }
    uint32_t GetContents() const { return m_Cd.m_Contents; }
    uint32_t GetQuantity() const { return m_Cd.m_Quantity; }
    bool IsBoobyTrapped() const { return m_Cd.m_BoobyTrapped != 0; }
    bool IsInvincible() const { return m_Cd.m_Invincible != 0; }
    bool IsTeamSpecific() const { return m_Cd.m_TeamSpecific != 0; }
    bool IsCollected() const { return m_Cd.m_Collected != 0; }
    int32_t GetCrateTeam() const { return m_Cd.m_OwnerTeam; }
    uint32_t GetExplodeTime() const { return m_Cd.m_ExplodeTime; }
    void SetContents(uint32_t u) { m_Cd.m_Contents = u; }
    void SetQuantity(uint32_t u) { m_Cd.m_Quantity = u; }

protected:
    // Explode, then leave play.
    void Blow();

    CrateData m_Cd{};
};

// A kind's weighted item table: an item is enabled when its built-in weight
// is not 0, it may be held in a cavern landscape (when this is one), the
// round's first team does not hold it unlimited and the round allows it.
struct CrateItemTable
{
    float m_afWeight[kEquip_Max];
    bool m_abEnabled[kEquip_Max];
    float m_afCumulative[kEquip_Max];
    float m_fTotal;
    bool m_bBuilt;

    void Build();
    // The item of a draw in [0, 1); 0 ("Nothing") when none is enabled.
    int32_t Pick(float fDraw) const;
    bool HasAnyItem() const;
};

class CrateWeapon : public CratePayload
{
    QOR_DECLARE_TASK_CLASS(CrateWeapon, XEntityClass)

public:
    void Initialise() override;
    void Shutdown() override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
    // Whether the kind's table has an item to give; it builds the table for
    // the round when no crate of the kind has.
    static bool HasAnyItem();
    static CrateItemTable& GetTable();
};

class CrateUtility : public CratePayload
{
    QOR_DECLARE_TASK_CLASS(CrateUtility, XEntityClass)

public:
    void Initialise() override;
    void Shutdown() override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
    static bool HasAnyItem();
    static CrateItemTable& GetTable();
};

class CrateHealth : public CratePayload
{
    QOR_DECLARE_TASK_CLASS(CrateHealth, XEntityClass)

public:
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
};

class CrateCoin : public CratePayload
{
    QOR_DECLARE_TASK_CLASS(CrateCoin, XEntityClass)

public:
    static constexpr uint32_t kCoins = 10;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
};

static_assert(sizeof(CratePayload::CrateData) == CratePayload::kCrateDataSize, "the crate's own block");
static_assert(offsetof(CratePayload::CrateData, m_Reserved) == 4 && offsetof(CratePayload::CrateData, m_AppearTime) == 20 &&
                  offsetof(CratePayload::CrateData, m_BoobyTrapped) == 36 &&
                  offsetof(CratePayload::CrateData, m_ExplodeTime) == 44,
              "the crate's snapshot layout");
