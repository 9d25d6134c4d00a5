// The flame fist: the rising punch. An impulse throws the grub straight
// up; while it rises it burns a tunnel through the land above, strikes
// every target it passes and sets struck grubs alight with a short fire
// trail. A second sensor, the collision avatar, follows the grub and finds
// the ceiling (land, the top cavern border or an object) that ends the
// rise; touching a surface, the water or an interrupted turn end it too.
//
// The first 40 bytes of the flame fist block (all but the trail effect
// ids, which are presentation) are written ahead of the melee block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/MeleeGadget.h"

class FlameFistGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(FlameFistGadget, XEntityClass)

public:
    static constexpr uint32_t kMaxTrails = 5;

    struct FlameFistData
    {
        StrikeAvatar m_CollisionAvatar;
        float m_CollisionYOffset = 0.0f;
        float m_Reserved = 0.0f;
        float m_LastCarve[2] = {0.0f, 0.0f};
        float m_SavedVelocity[2] = {0.0f, 0.0f};
        uint32_t m_TrailCount = 0;
        uint32_t m_TrailTimer = 0;
    };
    static constexpr uint32_t kFlameFistDataSize = 40;

    FlameFistGadget();
    ~FlameFistGadget() override;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;

    void UpdateReady(GadgetUpdate& rUpdate) override;
    void UpdateLaunching(GadgetUpdate& rUpdate) override;
    void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY) override;
    void Launch(GadgetUpdate& rUpdate) override;
    void EndStrike(GadgetUpdate& rUpdate) override;
    // (±0.85 by facing, 0.025).
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    uint32_t GetStrikeStory() override { return MakeStory("Payload FlameFistRound"); }
    void OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub) override;
    // The per-frame carving and collision-avatar update of the rise.
    virtual void UpdateRise(GadgetUpdate& rUpdate);

    const FlameFistData& GetFlameFistData() const { return m_Fd; }
    StrikeAvatar GetCollisionAvatar() const { return StrikeWorld::Reference(m_Fd.m_CollisionAvatar); }
    // The trails live now.
    uint32_t GetLiveTrails() const;

private:
    void StopTrails();
    // The rise ends against a ceiling: no more speed, falling allowed.
    void StopUnderCeiling(GadgetUpdate& rUpdate);

    FlameFistData m_Fd;
    int32_t m_aTrailEffects[kMaxTrails];
};

static_assert(sizeof(FlameFistGadget::FlameFistData) == FlameFistGadget::kFlameFistDataSize, "the flame fist block");
