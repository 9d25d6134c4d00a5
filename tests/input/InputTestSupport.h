// Input tests run without a display: they push SDL events into the queue,
// attach virtual joysticks and pads, and pump the queue the way a frame does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "input/IQorInputDevice.h"

// Every event the recording callback saw, in order.
extern std::vector<XDeviceEvent> g_Seen;
int RecordEvent(IQorInputDevice* pDevice, const XDeviceEvent* pEvent);
// The events of one element type, as (element index, value word) pairs.
std::vector<std::pair<uint32_t, uint32_t>> SeenOf(uint32_t uElementType);
uint32_t FloatWord(float fValue);
// Events compare by their first five words (the extras are never written).
bool operator==(const XDeviceEvent& a, const XDeviceEvent& b);
void PrintTo(const XDeviceEvent& event, std::ostream* pOut);
XDeviceEvent Status(uint32_t uType, uint32_t uIndex, uint32_t uStatus);
XDeviceEvent Button(uint32_t uType, uint32_t uIndex, uint32_t uElement, uint8_t uDown);
XDeviceEvent Axis(uint32_t uIndex, uint32_t uElement, float fValue);

// Starts the platform input layer (and with it SDL's joystick subsystems)
// for each test and stops it after; SDL is shut down between tests so
// virtual devices never leak from one test into the next.
class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame's worth of events through the window's pump.
    static void Pump();
    static void PushKey(uint32_t uSdlScancode, bool bDown, uint16_t uMod = 0);
    static void PushMouseMotion(int32_t nDx, int32_t nDy);
    static void PushMouseButton(uint8_t uButton, bool bDown);
    static void PushWheel(int32_t nNotches);
    static void PushFocus(bool bGained);
    static void PushJoyButton(int32_t nInstance, uint8_t uButton, bool bDown);
    static void PushJoyHat(int32_t nInstance, uint8_t uHat, uint8_t uValue);

    // A joystick the game-controller API does not know (8 axes, 12 buttons,
    // 2 hats), or a pad it knows; their SDL instance ids.
    static int32_t AttachJoystick();
    static int32_t AttachPad();
    static void DetachJoystick(int32_t nInstance);
    // Sets a virtual device's element (the change arrives with the next pump).
    static void SetAxis(int32_t nInstance, int nAxis, int16_t nValue);
    static void SetButton(int32_t nInstance, int nButton, bool bDown);
    static void SetHat(int32_t nInstance, int nHat, uint8_t uValue);
};

// The rumble a virtual pad was last asked for (low, high frequency).
extern uint16_t g_uLowRumble, g_uHighRumble;
