// The blow torch: the tunnelling torch. Once fired the grub walks on by
// itself while a torch head runs ahead of it along the aim and melts a
// chain of small craters, so the grub walks through a hill. The torch burns
// until a second fire press, the grub's maximum path length, seven seconds
// of burning, five seconds standing still or an interrupted turn. Each
// frame it also strikes what its sensor touches, each target at most once
// per ten logical updates, and a story sieve caps per target key what the
// torch's stories grant over one use.
//
// The torch block (336 bytes) is written ahead of the melee block; only the
// melee block is restored after a simulated shot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Director/StorySieve.h"
#include "grubs/Gadgets/MeleeGadget.h"

class StoryHelper;

class BlowTorchGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(BlowTorchGadget, XEntityClass)

public:
    static constexpr uint32_t kMaxCollidableGrubAvatarsToCheck = 16;
    static constexpr uint32_t kMaxFilterKeys = 16;
    static constexpr float kUnsetAngle = -999.9f;
    static constexpr uint32_t kBurnTime = 7000;
    static constexpr int32_t kIdleTime = 5000;
    static constexpr uint8_t kTouchCooldown = 10;
    static constexpr uint32_t kHeadReturnFrames = 15;
    // The MeleeSensor categories the torch reads beyond the melee ones.
    enum : uint32_t
    {
        kCategory_Flame = 8,
    };

    struct TorchData
    {
        float m_DistanceTravelled = 0.0f;
        float m_TorchAngle = kUnsetAngle;
        float m_TorchDirection[2] = {0.0f, 0.0f};
        float m_TorchHead[2] = {0.0f, 0.0f};
        float m_LastGrubPosition[2] = {0.0f, 0.0f};
        uint32_t m_FilterCount = 0;
        uint32_t m_FilterKeys[kMaxFilterKeys] = {};
        float m_FilterTotals[kMaxFilterKeys] = {};
        uint8_t m_Melting = 0;
        uint8_t m_WasMelting = 0;
        uint8_t m_HeadStarted = 0;
        uint8_t m_TouchedFlame = 0;
        float m_HeadReference[2] = {0.0f, 0.0f};
        float m_HeadThreshold = 0.0f;
        int32_t m_IdleTimer = -1;
        uint32_t m_TorchTimeLeft = 0;
        StrikeAvatar m_TouchedTargets[kMaxCollidableGrubAvatarsToCheck];
        uint8_t m_TouchCooldowns[kMaxCollidableGrubAvatarsToCheck] = {};
        uint32_t m_HeadReturnTimer = 0;
    };
    static constexpr uint32_t kTorchDataSize = 336;

    // The story reader's sieve for "BlowTorchFilter" nodes: it hands each
    // node to its gadget's filter.
    class Sieve : public StorySieve
    {
    public:
        HRESULT Evaluate(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog) override;
        BlowTorchGadget* m_pGadget = nullptr;
    };

    BlowTorchGadget();
    ~BlowTorchGadget() override;

    void Initialise() override;
    void Shutdown() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void Unequip() override;
    void Equip() override;
    void OnTurnEnd() override;

    void UpdateReady(GadgetUpdate& rUpdate) override;
    void UpdateLaunching(GadgetUpdate& rUpdate) override;
    void Strike(GadgetUpdate& rUpdate) override;
    void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY) override;
    void Launch(GadgetUpdate& rUpdate) override;
    // (sin a, cos a) of the aim angle.
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    uint32_t GetStrikeStory() override { return MakeStory("Payload BlowTorchRound"); }
    void PlaceStrikeAvatar(const GadgetUpdate& rUpdate, float fGrubX, float fGrubY) override;

    // (sin, cos) of an angle in degrees through the engine's table.
    static void AngleToDirection(float fDegrees, float* pDirection);
    bool IsTorchSpent() const;
    // The sieve's test of one "BlowTorchFilter" node (five children: the
    // sieve's name, then key high, key low, cap and the amount asked).
    HRESULT FilterStoryNode(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog);
    // True when the avatar was struck within the cooldown. Otherwise it
    // takes the first free or stale slot and false is returned; with every
    // slot live it is not recorded and true is returned (not struck).
    bool AddTouchedTarget(const StrikeAvatar& Target);

    const TorchData& GetTorchData() const { return m_Td; }
    Sieve& GetSieve() { return m_Sieve; }
    bool IsSieveListed() const { return m_pSieveHelper != nullptr; }

private:
    void AccumulateDistance(float x, float y);
    void AdvanceTorchHead(GadgetUpdate& rUpdate);
    void StopTorch(GadgetUpdate& rUpdate);
    void ResetTouchedTargets();
    void RemoveSieve();
    float AimAngle(int32_t Facing) const;
    void SetFuseTime(uint32_t FuseTime);
    void GetGrubPosition(float* pX, float* pY) const;
    float ClassValue(const char* pszName, float fDefault) const;

    TorchData m_Td;
    Sieve m_Sieve;
    // The story front end the sieve is listed with (null: not listed).
    StoryHelper* m_pSieveHelper = nullptr;
    // The fuse time last shown (the per-grub settings own the value).
    uint32_t m_ShownFuseTime = 0;
};

static_assert(sizeof(BlowTorchGadget::TorchData) == BlowTorchGadget::kTorchDataSize, "the torch block");
static_assert(offsetof(BlowTorchGadget::TorchData, m_TouchedTargets) == 188, "the torch block's layout");
