// The girders: steel beams a grub places with the girder gadget. They are
// not pooled payloads but a pool of their own, the 16 girders the round's
// girder manager makes when it starts. The gadget takes a free girder,
// starts its placement at the aim point (a ghost that neither falls nor
// turns under forces, tinted by whether it may stand there), moves and
// turns it while the player aims, and then places it, after which it is
// solid scenery until destroyed, or cancels, after which it is free again.
// A scientist's girder is golden, with its own shape and five sparkles on
// its mesh that go out one by one as the water rises over them.
//
// The girder's 16-byte record (placement centre, radius, flags) stands in
// front of the physics object's block in its snapshot (105 bytes); the
// sparkles' effect ids are not saved.
#pragma once

#include <cstdint>

#include "grubs/World/PhysicsObject.h"
#include "grubs/framework/TaskObject.h"
#include "xmath/XVector2.h"

class Girder : public PhysicsObject
{
    QOR_DECLARE_TASK_CLASS(Girder, XEntityClass)

public:
    enum : uint8_t
    {
        kIsBeingPlaced = 0x01,
        kIsInValidPlace = 0x02,
        kIsPlaced = 0x04,
        kIsFree = 0x08,
        kIsGolden = 0x10,
    };
    static constexpr uint32_t kNumLocators = 5;
    // The location explorer's categories that make a place taken: all but
    // "Trigger" and "NoCrateTrigger".
    static constexpr uint32_t kBlockingCategories = 0x4FFF;

    // The girder's own record, saved before the physics object's block.
    struct Data
    {
        float PlacePosition[2];
        float PlaceRadius;
        uint8_t m_Flags;
        uint8_t Pad[3];
    };
    static_assert(sizeof(Data) == 16, "the girder's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + PhysicsObject::kSnapshotSize;
    static_assert(kSnapshotSize == 105, "the girder's snapshot block");

    Girder() = default;
    ~Girder() override = default;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Destroy() override;
    void CheckWater() override;

    // Starts the ghost at the point, to be placed within the radius of the
    // centre. A girder already being placed is reported and left as it is.
    void StartPlacement(const XVector2f& vCentre, const XVector2f& vPoint, float fRadius);
    // Turns the ghost (its avatar takes the negated angle).
    void SetPlacementAngle(float fAngle);
    bool IsInValidPlace();
    // Fixes the ghost where it stands, or hands the girder back to the pool.
    // Each is reported and does nothing outside placing (and Place on a
    // place that is not valid).
    void Place();
    void CancelPlacement();
    void KillLocatorEffects();

    const Data& GetGirderData() const { return m_Ld; }
    Data& GetGirderData() { return m_Ld; }
    uint8_t GetFlags() const { return m_Ld.m_Flags; }
    bool IsFree() const { return (m_Ld.m_Flags & kIsFree) != 0; }
    bool IsBeingPlaced() const { return (m_Ld.m_Flags & kIsBeingPlaced) != 0; }
    bool IsPlaced() const { return (m_Ld.m_Flags & kIsPlaced) != 0; }
    bool IsGolden() const { return (m_Ld.m_Flags & kIsGolden) != 0; }
    int32_t GetLocatorEffect(uint32_t i) const { return i < kNumLocators ? m_anLocatorEffects[i] : -1; }

private:
    void RefreshValidity();
    void UpdateSparkles();

    Data m_Ld = {};
    int32_t m_anLocatorEffects[kNumLocators] = {-1, -1, -1, -1, -1};
};

// The round's girder pool: 16 girders made at its start, children of the
// manager in the task tree, handed to the girder gadget by index.
class GirderMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(GirderMan, XEntityClass)

public:
    static constexpr int32_t kMaxGirders = 16;

    GirderMan();
    ~GirderMan() override;
    static GirderMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    void Shutdown() override;

    // Null (reported) for an index outside the pool.
    Girder* GetGirder(int32_t Index) const;
    // The lowest-numbered free girder whose task is suspended; -1 when none.
    int32_t FindFreeGirder() const;

private:
    static GirderMan* c_pTheInstance;
    QorPtr<Girder> m_apGirders[kMaxGirders];
};
