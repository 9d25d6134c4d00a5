// The camera that frames every interesting thing at once: when several
// activities of high interest run together it centres on their mean and
// pulls back in steps until all of them fit in a window of the screen. A
// change of distance in the other direction waits a hold time, so the view
// does not pump in and out.
#pragma once

#include "grubs/Camera/LocalCamera.h"

class CropToFitCamera : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(CropToFitCamera, XEntityClass)

public:
    static constexpr uint32_t kActivityPosMax = 50;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    const char* GetName() override { return "CropCam"; }

    uint32_t GetNumPositions() const { return m_uPositionCount; }
    const float* GetPositionXY(uint32_t uIndex) const { return m_afPositions[uIndex]; }

private:
    uint32_t m_uPositionCount = 0;
    uint32_t m_uLastZoomDirection = 0; // 0 out, 1 in
    uint32_t m_uZoomChangeTime = 0;
    float m_afPositions[kActivityPosMax][2] = {};
};
