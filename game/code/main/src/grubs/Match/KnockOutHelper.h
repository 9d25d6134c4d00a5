// Decides before each hot seat whether the grub the rotation chose may
// play: a knocked-out grub spends its team's turn waking up (three seconds,
// with the camera on it) and the team's next grub is tried; when none of
// the team's grubs can play, the team's turn is skipped.
//
// A singleton entity of the round's flow; m_Ld is the snapshot image. The
// turn logic resets it before each hot seat and steps it once per logical
// step until it answers. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "xbase/XTypes.h"

inline constexpr GUID CLSID_KnockOutHelper = {0x7C29A6A7, 0x95D0, 0x4B5E, {0xAA, 0x23, 0x12, 0xFF, 0xA6, 0xB6, 0x5F, 0xE7}};

class KnockOutHelper : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(KnockOutHelper, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Idle = 0,
        kState_Check = 1,
        kState_Pick = 2,
        kState_Wake = 3,
        kState_Plays = 4,
        kState_Skip = 5,
    };
    // Step's answers.
    enum eAnswer : int32_t
    {
        kAnswer_Plays = 0,
        kAnswer_Undecided = 1,
        kAnswer_Skip = 2,
    };
    static constexpr uint32_t kWakeMs = 3000;

    struct Data
    {
        uint32_t m_State;
        uint32_t m_Timer;
        uint32_t m_NumTried;
        uint32_t m_tCamReqId;
    };
    static_assert(sizeof(Data) == 16, "the knock-out helper's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    KnockOutHelper();
    ~KnockOutHelper() override;
    static KnockOutHelper* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    const Data& GetData() const { return m_Ld; }

    // The turn logic's reset before a hot seat: check the current grub.
    void Reset();
    // One logical step: kAnswer_Plays, kAnswer_Skip or kAnswer_Undecided.
    int32_t Step();
    bool IsCurrentGrubKnockedOut() const;

private:
    static KnockOutHelper* c_pTheInstance;
    Data m_Ld;
};
