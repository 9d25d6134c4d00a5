// The input service: owns the input device manager, polls it every frame
// and turns the devices' events into input messages, which it publishes to
// its subscribers (the game's input layer).
//
// Rules applied on the way:
// - pad axes get a dead zone: a magnitude below 0.25 gives 0, above it the
//   rest of the range is stretched back to 0..1 (0.625 gives 0.5, -1 stays
//   -1);
// - the mouse position is accumulated from the movement, 1/320 of the range
//   per count across and 1/240 down, and held within -1..1; the message
//   carries the raw movement as well;
// - Enter pressed while Alt is held toggles full screen (the window reports
//   that) and is not published as a key, nor is its release.
#pragma once

#include <cstdint>

#include "input/IQorInputDevice.h"
#include "xapp/BaseTask.h"
#include "xapp/IXInputService.h"

class IQorInputDeviceManager;

class InputService : public Service, public IXInputService
{
    QOR_DECLARE_TASK_CLASS(InputService, XServiceClass)
public:
    static constexpr float kAxisDeadZone = 0.25f;

    InputService();
    ~InputService() override;

    static InputService* GetInstance() { return c_pInstance; }

    int32_t Update(uint32_t uTime) override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 10; }
    int32_t GraphicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    // A birth message first creates the device manager.
    HRESULT HandleMessage(Message* pMsg) override;
    virtual int32_t Poll() { return GraphicalUpdate(0); }
    // Publishes each connected device's status (connected, or not connected).
    virtual void ReportDeviceStatus();

    HRESULT CreateDeviceManager() override;
    HRESULT ReleaseDeviceManager() override;
    IQorInputDeviceManager* GetDeviceManager() const { return m_pInputManager; }
    float GetMouseX() const { return m_fMouseX; }
    float GetMouseY() const { return m_fMouseY; }

    // The axis value after the dead zone.
    static float ApplyDeadZone(float fValue);

private:
    static int OnDeviceEvent(IQorInputDevice* pDevice, const XDeviceEvent* pEvent);
    void HandleDeviceEvent(IQorInputDevice* pDevice, const XDeviceEvent& event);
    void HandleKey(IQorInputDevice* pDevice, const XDeviceEvent& event);
    void HandleMouse(const XDeviceEvent& event);
    void Publish(Message* pMsg) { PublishMessage(this, pMsg); }

    IQorInputDeviceManager* m_pInputManager = nullptr;
    float m_fMouseX = 0.0f;
    float m_fMouseY = 0.0f;
    float m_fWheelScale = 0.01f;
    float m_fHorizontalSensitivity = 0.003125f;
    float m_fVerticalSensitivity = 0.0041666f;
    // An Enter press swallowed for Alt+Enter: its release is swallowed too.
    bool m_bEnterSwallowed = false;

    static InputService* c_pInstance;
};
