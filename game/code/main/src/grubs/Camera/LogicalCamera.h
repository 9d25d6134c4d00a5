// A camera that runs its update inside the deterministic 33 ms logical step
// and saves its whole state with snapshots, so logic can reason about what a
// camera sees identically on every machine and in every replay.
#pragma once

#include "grubs/Camera/CameraStorage.h"

class LogicalCamera : public CameraStorage
{
    QOR_DECLARE_TASK_CLASS(LogicalCamera, XEntityClass)

public:
    static constexpr uint32_t kRecordSize = 92;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override {}
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
};
