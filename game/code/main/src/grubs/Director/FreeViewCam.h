// The camera the player steers with the keyboard, a pad or the mouse. It is
// an ordinary local camera whose blend speeds follow the device that moved
// it last, so that a mouse drag and a stick push can feel different.
#pragma once

#include "grubs/Camera/LocalCamera.h"

class FreeViewCam : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(FreeViewCam, XEntityClass)

public:
    enum eDevice : uint32_t
    {
        kDevice_Keyboard = 0,
        kDevice_Gamepad = 1,
        kDevice_Mouse = 2,
    };

    int32_t GraphicalUpdate(uint32_t uClock) override
    {
        RunFrame(uClock);
        return 0;
    }
    const char* GetName() override { return "FreeCam"; }
    float GetPositionBlendSpeed() override;
    float GetLookAtBlendSpeed() override;

    void MoveByKeyboard(float dx, float dy, float dz) { MoveByDevice(kDevice_Keyboard, dx, dy, dz); }
    void MoveByGamepad(float dx, float dy, float dz) { MoveByDevice(kDevice_Gamepad, dx, dy, dz); }
    void MoveByMouse(float dx, float dy, float dz) { MoveByDevice(kDevice_Mouse, dx, dy, dz); }
    uint32_t GetDevice() const { return m_uDevice; }

private:
    void MoveByDevice(uint32_t uDevice, float dx, float dy, float dz)
    {
        m_uDevice = uDevice;
        MoveBy(dx, dy, dz);
    }

    uint32_t m_uDevice = kDevice_Keyboard;
};
