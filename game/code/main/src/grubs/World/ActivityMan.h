// The table of things happening in the world right now (explosions, flying
// grubs, flames, rising water, exits): the match flow waits until none is
// busy, cameras and tracker arrows follow the owners at an interest level.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"

class ActivityMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(ActivityMan, XEntityClass)

public:
    static constexpr uint32_t kMaxActivities = 32;

    struct Activity
    {
        uint32_t Key;
        uint8_t Busy; // 0 or 1; a byte so that any snapshot byte reads safely
        uint8_t Pad[3];
        int32_t Value;
        TrackableHandle Owner;
    };
    static_assert(sizeof(Activity) == 16, "an activity record in snapshots");

    // The snapshot block. The last key handed out is part of it: a round
    // restored from its snapshot and played again with the same inputs
    // hands out the same keys, which its owners keep in their own blocks.
    struct Data
    {
        uint32_t NumActivities;
        Activity Activities[kMaxActivities];
        float Reserved[2];
        uint32_t NextKey;
    };
    static_assert(sizeof(Data) == 528, "the activity snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    ActivityMan();
    ~ActivityMan() override;
    static ActivityMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    // Takes the physics' activity level of the last step (below).
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override {}
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The writing operations do nothing while the computer player simulates
    // a shot (BeginActivity then answers -1).
    int32_t BeginActivity(TrackableHandle Owner);
    void SetActivityBusy(int32_t nKey, bool bBusy);
    void SetActivityValue(int32_t nKey, int32_t nValue);
    void SetActivityOwner(int32_t nKey, TrackableHandle Owner);
    void EndActivity(int32_t nKey);

    bool IsAnyBusy() const;
    // The dynamic water's activity value (its largest squared drop speed of
    // the last step), kept in the record's first reserved float so that it
    // is saved with the activities.
    void SetWaterActivity(float fValue) { m_Ld.Reserved[0] = fValue; }
    float GetWaterActivity() const { return m_Ld.Reserved[0]; }
    // The physics' activity level (how much the bodies still move: the
    // physics manager's largest squared body speed, taken every step unless
    // the computer player simulates a shot), kept in the second reserved
    // float for the same reason.
    void SetPhysicsActivity(float fValue) { m_Ld.Reserved[1] = fValue; }
    float GetPhysicsActivity() const { return m_Ld.Reserved[1]; }
    // The owners of the activities at or above the level, in table order,
    // into the answer buffer; entries beyond the count keep old contents.
    const TrackableHandle* GetActivityOwners(int32_t nMinValue, uint32_t* puCount);

    const Data& GetData() const { return m_Ld; }
    uint32_t GetNextKey() const { return m_Ld.NextKey; }

private:
    static ActivityMan* c_pTheInstance;
    static void ClearRecord(Activity& r);

    Data m_Ld = {};
    TrackableHandle m_OwnerResults[kMaxActivities];
};
