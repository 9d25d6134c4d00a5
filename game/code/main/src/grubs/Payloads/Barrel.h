// The explosive oil barrel that stands on the landscape. It comes into play
// from a drop record (a landscape object, a random drop or a script), has a
// single point of health, and explodes at once when it loses it; set alight
// it explodes 2500 ms later (625 ms of the computer player's simulated clock
// while that one tries a shot). Its blast is the turn's story with the
// barrel's own explosion rule, followed by a fan of flames whose number and
// life span are game options. The physics layer's barrel bot decides which
// touches light it and which blow it up.
//
// The barrel's own two words (lit, fuse end) stand in front of the base's
// block in its snapshot (157 bytes).
#pragma once

#include <cstdint>

#include "grubs/Payloads/BasePayload.h"

class Barrel : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(Barrel, XEntityClass)

public:
    static constexpr uint32_t kFuseTime = 2500;
    // The fuse on the simulation's clock: a trial shot's look-ahead is short.
    static constexpr uint32_t kSimulatedFuseTime = 625;
    // A random drop stands the barrel this much above the point found.
    static constexpr float kRandomLift = 5.0f;
    // The blast stands this much above the avatar's centre.
    static constexpr float kBlastRaise = 2.75f;
    static constexpr float kFireSpread = 120.0f;
    static constexpr uint32_t kOwnSize = 8;
    static constexpr uint32_t kSnapshotSize = kOwnSize + BasePayload::kSnapshotSize;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void DescribeAsSource(StoryHelper* pHelper) override;
    void DescribeAsTarget(StoryHelper* pHelper) override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
    void Explode() override;
    void OnSettled() override;
    // Contacts as the barrel sensor sees them: gravestones, obstacles and
    // payloads are what it lands and rests on; the destroying touches go to
    // the barrel bot.
    void OnContact(const PhysicsInteraction& rContact) override;

    // Sets the barrel alight; a burning one keeps the fuse it has.
    void LightFuse();

    bool IsLit() const { return m_nLit != 0; }
    uint32_t GetFuseEnd() const { return m_uFuseEnd; }

private:
    int32_t m_nLit = 0;
    uint32_t m_uFuseEnd = 0;
};
