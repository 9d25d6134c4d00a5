// A scripted GUI event driver for tests that run the game's GUI in-process:
// it writes the real input sources that the raw input translator owns (the
// keyboard, the pads, the mouse and the pointers) through
// InputSource::SetValue and runs logical steps, so each press reaches the
// GUI the way a player's does: through the local players' binders, the
// logical channels and the user manager's link into the GUI users.
//
// Pointer motion writes the pointer's HUD and GUI positions and a motion
// delta for one step (screens that follow the pointer go into pointer
// mode); pad or keyboard navigation takes them out again. The driver only
// writes sources: the screens' own handlers decide what a press does.
//
// A step is one call of the step function: by default the game task
// manager's logical update (the users' update, the GUI's update and the
// game tree), without the engine's service loop, so nothing else writes
// the sources between the driver's writes and the step that reads them.
//
//     GuiEventDriver drive;
//     drive.PressPad(0, "A");            // pad 0's "A" down for a step, up
//     drive.MovePointer(240.0f, 135.0f);  // pointer 0 to the HUD's centre
//     drive.Click();                     // the left mouse button
//     drive.Steps(10);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/framework/TaskMan.h"

class GuiEventDriver
{
public:
    typedef void (*StepFn)();

    // The HUD frame's size (the pointer's GUI position is its HUD position
    // over it) and the step function (null: the game task manager's).
    explicit GuiEventDriver(float fHudWidth = 480.0f, float fHudHeight = 270.0f, StepFn pfnStep = nullptr)
        : m_fHudWidth(fHudWidth), m_fHudHeight(fHudHeight), m_pfnStep(pfnStep)
    {
    }

    // One value of a source's action; false (nothing written) when the
    // source or its device's action is unknown.
    // The same write as the front end's script feed makes.
    static bool Set(const char* pszSource, const char* pszAction, float fValue)
    {
        return InputSystem::SetSourceValue(pszSource, pszAction, fValue);
    }

    void Steps(uint32_t uCount = 1)
    {
        for (uint32_t i = 0; i < uCount; ++i)
        {
            if (m_pfnStep)
                m_pfnStep();
            else if (TaskMan* pTasks = TaskMan::GetInstance())
                pTasks->LogicalUpdate(0);
            ++m_uSteps;
        }
    }
    uint32_t GetStepCount() const { return m_uSteps; }

    // A key of the "Keyboard" device held for uHold steps, then let go for a
    // step.
    bool PressKey(const char* pszAction, uint32_t uHold = 1) { return Press("Keyboard", pszAction, uHold); }
    bool HoldKey(const char* pszAction, bool bDown) { return Set("Keyboard", pszAction, bDown ? 1.0f : 0.0f); }
    // A button or axis of pad n ("GamePad<n>").
    bool PressPad(uint32_t uPad, const char* pszAction, uint32_t uHold = 1)
    {
        return Press(PadName(uPad).c_str(), pszAction, uHold);
    }
    bool SetPad(uint32_t uPad, const char* pszAction, float fValue)
    {
        return Set(PadName(uPad).c_str(), pszAction, fValue);
    }

    // Moves pointer n to the HUD point (y up) with the motion from where the
    // driver last put it, for one step; the motion is then back at rest.
    bool MovePointer(float fHudX, float fHudY, uint32_t uPointer = 0)
    {
        const std::string name = "Pointer" + std::to_string(uPointer);
        const float dx = fHudX - m_afLast[0], dy = m_afLast[1] - fHudY;
        m_afLast[0] = fHudX;
        m_afLast[1] = fHudY;
        bool bOk = Set(name.c_str(), "HudPosX", fHudX) && Set(name.c_str(), "HudPosY", fHudY) &&
                   Set(name.c_str(), "GuiPosX", m_fHudWidth > 0.0f ? fHudX / m_fHudWidth : 0.0f) &&
                   Set(name.c_str(), "GuiPosY", m_fHudHeight > 0.0f ? fHudY / m_fHudHeight : 0.0f) &&
                   Set(name.c_str(), "DeltaX", dx) &&
                   Set(name.c_str(), "DeltaY", dy);
        Set("Mouse", "MouseX", dx);
        Set("Mouse", "MouseY", dy);
        Steps(1);
        Set(name.c_str(), "DeltaX", 0.0f);
        Set(name.c_str(), "DeltaY", 0.0f);
        Set("Mouse", "MouseX", 0.0f);
        Set("Mouse", "MouseY", 0.0f);
        return bOk;
    }
    // The left mouse button down for a step, then up for a step.
    bool Click(uint32_t uHold = 1) { return Press("Mouse", "MouseLeft", uHold); }

private:
    static std::string PadName(uint32_t uPad) { return "GamePad" + std::to_string(uPad); }
    bool Press(const char* pszSource, const char* pszAction, uint32_t uHold)
    {
        if (!Set(pszSource, pszAction, 1.0f))
            return false;
        Steps(uHold ? uHold : 1);
        Set(pszSource, pszAction, 0.0f);
        Steps(1);
        return true;
    }

    float m_fHudWidth;
    float m_fHudHeight;
    StepFn m_pfnStep;
    float m_afLast[2] = {240.0f, 135.0f};
    uint32_t m_uSteps = 0;
};
