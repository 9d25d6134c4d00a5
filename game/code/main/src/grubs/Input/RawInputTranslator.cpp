/*
 * Turns the input service's messages into values that the rest of the game reads from input
 * sources. The constructor builds the sources and looks up their action indices, and HandleMessage
 * subscribes at task birth, then sends each message to its handler. Key, button and hat changes go
 * through SetButton, which may queue them in a per-source latch that BeginStep plays out one value
 * per step; pad axes and mouse motion are written straight away. Mouse motion also moves pointer
 * 0's stored position and adds to a delta that LogicalUpdate publishes and clears. HUD size,
 * screen size and world translation come from a replaceable hooks object shared by the whole
 * class.
 */
#include "grubs/Input/RawInputTranslator.h"

#include <cstdio>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "input/IQorInputDevice.h"
#include "input/InputMessages.h"
#include "input/InputService.h"
#include "input/QorInputDeviceManager.h"
#include "xbase/XDebug.h"
#include "xrender/XOpenGLRenderManager.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(RawInputTranslator, Service, XServiceClass, &CLSID_RawInputTranslator, &g_GameUnit)

RawInputTranslator* RawInputTranslator::c_pTheInstance = nullptr;

namespace
{
// The HUD without an application: its width, and a 16:9 height.
constexpr float kDefaultHudWidth = 480.0f, kDefaultHudHeight = 270.0f;

RawInputTranslatorHooks g_DefaultHooks;
// Never null: SetHooks puts the defaults back when given null, so callers use it unchecked.
RawInputTranslatorHooks* g_pHooks = &g_DefaultHooks;

// The order must match eMouseAction, since the constructor stores the index found for name i in
// m_anMouseActions[i].
const char* const c_apszMouseActions[] = {"MouseX", "MouseY", "MouseLeft", "MouseMiddle", "MouseRight", "MouseWheel"};
// The order must match ePointerAction in the same way.
const char* const c_apszPointerActions[] = {"HudPosX",   "HudPosY",   "GuiPosX", "GuiPosY",
                                            "WorldPosX", "WorldPosY", "DeltaX",  "DeltaY"};

// The lower bound is zero, so a HUD extent of zero pins the coordinate to 0.
float Clamp(float f, float fMax)
{
    return f < 0.0f ? 0.0f : f > fMax ? fMax : f;
}
} // namespace

void RawInputTranslatorHooks::GetHudSize(float* pfWidth, float* pfHeight)
{
    GameApp* pApp = GameApp::Get();
    const float* pArea = pApp ? pApp->GetHudArea() : nullptr;
    // Both extents must be positive or both fall back: an area of 640 by 0 gives 480 by 270, never
    // a mix of the two sources.
    const bool bSet = pArea && pArea[0] > 0.0f && pArea[1] > 0.0f;
    *pfWidth = bSet ? pArea[0] : kDefaultHudWidth;
    *pfHeight = bSet ? pArea[1] : kDefaultHudHeight;
}

// Leaves 0 by 0 when there is no application or its render manager is of another class; OnMouse
// takes that as "no screen size" and uses a scale of 1.
void RawInputTranslatorHooks::GetScreenSize(int32_t* pnWidth, int32_t* pnHeight)
{
    *pnWidth = 0;
    *pnHeight = 0;
    GameApp* pApp = GameApp::Get();
    if (auto* pManager = dynamic_cast<XOpenGLRenderManager*>(pApp ? pApp->GetRenderManager() : nullptr))
        pManager->GetScreenSize(pnWidth, pnHeight);
}

void RawInputTranslatorHooks::HudToWorldTranslate(uint32_t uCount, const float* pafHud, float* pafWorld)
{
    // uCount counts points, so one point copies two floats.
    for (uint32_t i = 0; i < 2 * uCount; ++i)
        pafWorld[i] = pafHud[i];
}

void RawInputTranslator::SetHooks(RawInputTranslatorHooks* pHooks)
{
    // The pointer is borrowed. Hooks set after the translator was built do not recentre the
    // pointers, because the constructor has already read the HUD size.
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

RawInputTranslator::RawInputTranslator()
{
    // One translator: a second one is reported and the first stays the
    // instance.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // Made here rather than looked up by name like the keyboard, mouse and pad, so the pointer
    // sources below depend on no registered device.
    m_pPointerDevice = InputDevices::MakePointer();

    if (InputDevice* pKeyboard = InputSystem::FindDevice("Keyboard"))
    {
        m_pKeyboard = new LocalSource("Keyboard", pKeyboard);
        InputSystem::AddSource(m_pKeyboard.Get());
    }
    // The array has no initialiser, and without a mouse device the lookup below never runs; -1
    // makes SetMouse and the button case in OnMouse skip the action.
    for (int32_t& nAction : m_anMouseActions)
        nAction = -1;
    if (InputDevice* pMouse = InputSystem::FindDevice("Mouse"))
    {
        m_pMouse = new LocalSource("Mouse", pMouse);
        InputSystem::AddSource(m_pMouse.Get());
        for (uint32_t i = 0; i < kMouseActionCount; ++i)
        {
            const int32_t Result = pMouse->FindActionIndex(c_apszMouseActions[i]);
            if (QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
                m_anMouseActions[i] = Result;
        }
    }
    // The eight pads share one device description, so an action has the same index in each pad
    // source. The sources are made whether or not a pad is connected.
    if (InputDevice* pPad = InputSystem::FindDevice("GamePad"))
        for (uint32_t i = 0; i < kPadCount; ++i)
        {
            char szName[16];
            std::snprintf(szName, sizeof(szName), "GamePad%u", i);
            m_apPads[i] = new LocalSource(szName, pPad);
            InputSystem::AddSource(m_apPads[i].Get());
        }
    // These indices must be known before the SetPointers calls below, which look them up; an
    // action that is not found stays -1 and is skipped.
    for (uint32_t i = 0; i < kPointerActionCount; ++i)
    {
        const int32_t Result = m_pPointerDevice->FindActionIndex(c_apszPointerActions[i]);
        m_anPointerActions[i] = QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)") ? Result : -1;
    }
    // The pointers start at the centre of the HUD, which is (240, 135) with the default size.
    float fWidth = 0.0f, fHeight = 0.0f;
    g_pHooks->GetHudSize(&fWidth, &fHeight);
    for (uint32_t i = 0; i < kPointerCount; ++i)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "Pointer%u", i);
        m_apPointers[i] = new LocalSource(szName, m_pPointerDevice.Get());
        InputSystem::AddSource(m_apPointers[i].Get());
        m_afPositions[i][0] = fWidth * 0.5f;
        m_afPositions[i][1] = fHeight * 0.5f;
    }
    SetPointers(kHudPosX, fWidth * 0.5f);
    SetPointers(kHudPosY, fHeight * 0.5f);
    SetPointers(kDeltaX, 0.0f);
    SetPointers(kDeltaY, 0.0f);
}

RawInputTranslator::~RawInputTranslator()
{
    // The sources leave InputSystem here, before the members that hold them are destroyed.
    InputSystem::RemoveSource(m_pKeyboard.Get());
    InputSystem::RemoveSource(m_pMouse.Get());
    for (QorPtr<InputSource>& pPad : m_apPads)
        InputSystem::RemoveSource(pPad.Get());
    for (QorPtr<InputSource>& pPointer : m_apPointers)
        InputSystem::RemoveSource(pPointer.Get());
    // A second translator never became the instance, so its end must not clear the first one's
    // pointer.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    BaseTask::Unsubscribe(&m_InputNode);
}

void RawInputTranslator::SubscribeToInput()
{
    if (InputService* pInput = InputService::GetInstance())
        BaseTask::Subscribe(pInput, &m_InputNode, this);
}

HRESULT RawInputTranslator::HandleMessage(Message* pMsg)
{
    if (!pMsg)
        return S_OK;
    switch (pMsg->GetMsgId())
    {
    case kMsgTaskBirth:
        // The base class handles birth first; if it fails, the translator does not subscribe and
        // reports the failure.
        if (XFAILED(Service::HandleMessage(pMsg)))
            return E_FAIL;
        SubscribeToInput();
        return S_OK;
    case kMsgKeyboard:
    {
        const auto* pKey = static_cast<const KeyboardMessage*>(pMsg);
        OnKey(pKey->GetKey(), pKey->IsPressed());
        return S_OK;
    }
    case kMsgKeyboardStatus:
    case kMsgMouseStatus:
    {
        const auto* pStatus = static_cast<const StatusMessage*>(pMsg);
        // Keyboard and mouse reports carry no argument of use here, so -1 is passed; pad reports
        // pass on their value.
        OnStatus(pMsg->GetMsgId() == kMsgKeyboardStatus ? m_pKeyboard.Get() : m_pMouse.Get(), pStatus->GetStatus(), -1);
        return S_OK;
    }
    case kMsgPadStatus:
    {
        const auto* pStatus = static_cast<const StatusMessage*>(pMsg);
        OnStatus(PadOfDevice(pStatus->GetDeviceIndex()), pStatus->GetStatus(), pStatus->GetValue());
        return S_OK;
    }
    case kMsgJoystickButton:
    {
        const auto* pButton = static_cast<const JoystickButtonMessage*>(pMsg);
        OnPadButton(pButton->GetDeviceIndex(), pButton->GetButton(), pButton->IsPressed());
        return S_OK;
    }
    case kMsgJoystickAxis:
    {
        const auto* pAxis = static_cast<const JoystickAxisMessage*>(pMsg);
        OnPadAxis(pAxis->GetDeviceIndex(), pAxis->GetAxis(), pAxis->GetValue());
        return S_OK;
    }
    case kMsgJoystickPov:
    {
        const auto* pPov = static_cast<const JoystickPovMessage*>(pMsg);
        OnPadHat(pPov->GetDeviceIndex(), pPov->GetDirection());
        return S_OK;
    }
    case kMsgMouseEvent:
        OnMouse(pMsg);
        return S_OK;
    default:
        return Service::HandleMessage(pMsg);
    }
}

// Slot 0 is the keyboard, 1 the mouse and 2 to 9 the pads, so "GamePad3" has slot 5. BeginStep
// maps slots back to sources and must use the same order.
int32_t RawInputTranslator::LatchSlotOf(const InputSource* pSource) const
{
    if (!pSource)
        return -1;
    if (pSource == m_pKeyboard.Get())
        return 0;
    if (pSource == m_pMouse.Get())
        return 1;
    for (uint32_t i = 0; i < kPadCount; ++i)
        if (pSource == m_apPads[i].Get())
            return static_cast<int32_t>(2 + i);
    return -1;
}

// A tap between two steps shows the path: the press finds a seen 0, is written at once and marked
// unseen; the release then finds an unseen 1 and waits. The next step reads 1, and the one after
// it reads 0.
void RawInputTranslator::SetButton(InputSource* pSource, uint32_t uIndex, float fValue)
{
    const int32_t nSlot = LatchSlotOf(pSource);
    // Pointer sources and other unlatched ones, or an index past the source's values, take the
    // value directly with no queue.
    if (nSlot < 0 || uIndex >= pSource->GetValueCount())
    {
        if (pSource)
            pSource->SetValue(uIndex, fValue);
        return;
    }
    std::vector<Latch>& rLatches = m_aLatches[nSlot];
    // The latches are sized on first use and again after ClearLatches; fresh ones count as seen,
    // so the next change is written at once.
    if (rLatches.size() != pSource->GetValueCount())
        rLatches.assign(pSource->GetValueCount(), Latch());
    Latch& rLatch = rLatches[uIndex];
    if (rLatch.uWaiting == 0)
    {
        // With nothing waiting, a repeat of the current value, such as a held key reported again,
        // is no edge and takes no place in the queue.
        if (pSource->GetValue(uIndex) == fValue)
            return;
        // The held value has been read by a step, so overwriting it loses nothing. While values
        // wait this branch is not reached, even for a seen value, or a new change would overtake
        // older ones.
        if (rLatch.bSeen)
        {
            pSource->SetValue(uIndex, fValue);
            rLatch.bSeen = false;
            m_bLatchesPending = true;
            return;
        }
    }
    else if (rLatch.afWaiting[rLatch.uWaiting - 1] == fValue)
        return;
    // A full queue keeps its last place for the newest value: the button
    // still ends where the device left it, a tap or two shorter.
    if (rLatch.uWaiting < Latch::kWaiting)
        ++rLatch.uWaiting;
    // With 0, 1, 0, 1 waiting, a further 0 turns the queue into 0, 1, 0, 0, so the button still
    // ends released.
    rLatch.afWaiting[rLatch.uWaiting - 1] = fValue;
    m_bLatchesPending = true;
}

// An empty latch list makes BeginStep skip the source and SetButton build new latches. The value
// the source holds now is left as it is.
void RawInputTranslator::ClearLatches(const InputSource* pSource)
{
    const int32_t nSlot = LatchSlotOf(pSource);
    if (nSlot >= 0)
        m_aLatches[nSlot].clear();
}

void RawInputTranslator::BeginStep()
{
    // With the flag down, no latch has waiting or unread values, so idle steps skip the scan.
    if (!m_bLatchesPending)
        return;
    // Lowered before the scan, which raises it again for any latch that still has values waiting.
    m_bLatchesPending = false;
    for (uint32_t s = 0; s < kLatchedSources; ++s)
    {
        InputSource* pSource = s == 0 ? m_pKeyboard.Get() : s == 1 ? m_pMouse.Get() : m_apPads[s - 2].Get();
        std::vector<Latch>& rLatches = m_aLatches[s];
        // A source that is missing, has had no button change yet or was just cleared has no
        // latches to play.
        if (!pSource || rLatches.size() != pSource->GetValueCount())
            continue;
        for (uint32_t i = 0; i < rLatches.size(); ++i)
        {
            Latch& rLatch = rLatches[i];
            // A value set since the last step is this step's to read; one the
            // last step read gives way to the next waiting value.
            if (rLatch.bSeen && rLatch.uWaiting > 0)
            {
                pSource->SetValue(i, rLatch.afWaiting[0]);
                // Shifts the rest forward so that the values keep their order of arrival.
                for (uint32_t w = 1; w < rLatch.uWaiting; ++w)
                    rLatch.afWaiting[w - 1] = rLatch.afWaiting[w];
                --rLatch.uWaiting;
            }
            // Set even when nothing was taken: the step about to run reads this value, so the next
            // change may replace it.
            rLatch.bSeen = true;
            if (rLatch.uWaiting > 0)
                m_bLatchesPending = true;
        }
    }
}

void RawInputTranslator::OnKey(uint32_t uKey, bool bPressed)
{
    if (!m_pKeyboard)
        return;
    const int32_t nIndex = m_pKeyboard->GetDevice()->FindActionByCode(uKey);
    // A key with no action on the keyboard device gives a negative index and is ignored.
    if (nIndex >= 0)
        SetButton(m_pKeyboard.Get(), static_cast<uint32_t>(nIndex), bPressed ? 1.0f : 0.0f);
}

InputSource* RawInputTranslator::PadOfDevice(uint32_t uDevice) const
{
    if (InputService* pService = InputService::GetInstance())
        if (IQorInputDeviceManager* pManager = pService->GetDeviceManager())
        {
            uint32_t uCount = 0;
            pManager->GetConnectedDevices(&uCount);
            // The index is checked against the connected count before the device is asked for.
            IQorInputDevice* pDevice = uDevice < uCount ? pManager->GetConnectedDevice(uDevice) : nullptr;
            const int32_t nSlot = pDevice ? pDevice->GetSlot() : -1;
            // A slot from the device manager is final: a slot of 8 or more gives null rather than
            // falling back to the device index.
            if (nSlot >= 0)
                return GetPadSource(static_cast<uint32_t>(nSlot));
        }
    // Without a slot, device 4 is "GamePad2", while devices 0 and 1, the keyboard and mouse, give
    // null.
    return uDevice >= kFirstPadDevice ? GetPadSource(uDevice - kFirstPadDevice) : nullptr;
}

void RawInputTranslator::OnStatus(InputSource* pSource, int32_t nStatus, int32_t nArgument)
{
    // A report that restates the stored status raises nothing.
    if (pSource && pSource->GetStatus() != nStatus)
    {
        // Cleared before the status changes, or BeginStep would later play presses from before the
        // change into the source.
        ClearLatches(pSource);
        pSource->SetStatus(nStatus, nArgument);
    }
}

void RawInputTranslator::OnPadButton(uint32_t uDevice, uint32_t uButton, bool bPressed)
{
    InputSource* pPad = PadOfDevice(uDevice);
    if (!pPad)
        return;
    // The top bit keeps button codes apart from axis codes: button 3 is looked up as 0x80000003,
    // axis 3 in OnPadAxis as plain 3.
    const int32_t nIndex = pPad->GetDevice()->FindActionByCode(0x80000000u | uButton);
    if (nIndex >= 0)
        SetButton(pPad, static_cast<uint32_t>(nIndex), bPressed ? 1.0f : 0.0f);
}

void RawInputTranslator::OnPadAxis(uint32_t uDevice, uint32_t uAxis, float fValue)
{
    InputSource* pPad = PadOfDevice(uDevice);
    if (!pPad)
        return;
    const int32_t nIndex = pPad->GetDevice()->FindActionByCode(uAxis);
    // Axes are not latched; of several values between two steps, only the newest is read.
    if (nIndex >= 0)
        pPad->SetValue(static_cast<uint32_t>(nIndex), fValue);
}

void RawInputTranslator::OnPadHat(uint32_t uDevice, uint32_t uDirection)
{
    InputSource* pPad = PadOfDevice(uDevice);
    if (!pPad)
        return;
    // d: 0 centred, 1 up, then clockwise in steps of 45 degrees to 8
    // (up-left); a diagonal presses both of its directions.
    const uint32_t d = uDirection;
    // All four directions are set on each report, so one that is no longer held is released.
    // Turning from up-right (2) to right (3) keeps DpadRight down and releases DpadUp.
    const struct
    {
        const char* pszName;
        bool bDown;
    } aDirections[4] = {
        {"DpadLeft", d == 6 || d == 7 || d == 8},
        {"DpadRight", d == 2 || d == 3 || d == 4},
        {"DpadUp", d == 1 || d == 2 || d == 8},
        {"DpadDown", d == 4 || d == 5 || d == 6},
    };
    const InputDevice* pDevice = pPad->GetDevice();
    for (const auto& direction : aDirections)
    {
        uint32_t uCode = 0;
        // The device gives a code for the name, and the code then gives the value index; a
        // direction the device does not have is skipped without stopping the others.
        if (XFAILED(pDevice->FindAction(direction.pszName, &uCode)))
            continue;
        const int32_t nIndex = pDevice->FindActionByCode(uCode);
        if (nIndex >= 0)
            SetButton(pPad, static_cast<uint32_t>(nIndex), direction.bDown ? 1.0f : 0.0f);
    }
}

void RawInputTranslator::SetMouse(int32_t nAction, float fValue)
{
    if (m_pMouse && m_anMouseActions[nAction] >= 0)
        m_pMouse->SetValue(static_cast<uint32_t>(m_anMouseActions[nAction]), fValue);
}

// Writes one value to all eight pointer sources, so they all follow the same mouse.
void RawInputTranslator::SetPointers(int32_t nAction, float fValue)
{
    const int32_t nIndex = m_anPointerActions[nAction];
    if (nIndex < 0)
        return;
    for (QorPtr<InputSource>& pPointer : m_apPointers)
        if (pPointer)
            pPointer->SetValue(static_cast<uint32_t>(nIndex), fValue);
}

void RawInputTranslator::PublishWorldPosition()
{
    // Starts as the HUD point, so a hook that writes nothing still leaves a defined position.
    float afWorld[2] = {m_afPositions[0][0], m_afPositions[0][1]};
    g_pHooks->HudToWorldTranslate(1, m_afPositions[0], afWorld);
    SetPointers(kWorldPosX, afWorld[0]);
    SetPointers(kWorldPosY, afWorld[1]);
}

void RawInputTranslator::OnMouse(const Message* pMsg)
{
    const auto* pMouse = static_cast<const MouseEventMessage*>(pMsg);
    switch (pMouse->m_uKind)
    {
    case MouseEventMessage::kMove:
    {
        // Sensitivity scales the motion once here, so it affects MouseX and MouseY, the summed
        // delta and the pointer position alike.
        const float fx = static_cast<float>(pMouse->GetDx()) * m_fMouseSensitivity;
        const float fy = static_cast<float>(pMouse->GetDy()) * m_fMouseSensitivity;
        m_fDeltaX += fx;
        m_fDeltaY += fy;
        // MouseX and MouseY take this message's motion alone, while m_fDeltaX and m_fDeltaY add up
        // over messages.
        SetMouse(kMouseX, fx);
        SetMouse(kMouseY, fy);
        float fWidth = 0.0f, fHeight = 0.0f;
        g_pHooks->GetHudSize(&fWidth, &fHeight);
        int32_t nScreenWidth = 0, nScreenHeight = 0;
        g_pHooks->GetScreenSize(&nScreenWidth, &nScreenHeight);
        // Without a screen size the pointer moves one HUD pixel per count.
        const float fScaleX = nScreenWidth > 0 ? fWidth / static_cast<float>(nScreenWidth) : 1.0f;
        const float fScaleY = nScreenHeight > 0 ? fHeight / static_cast<float>(nScreenHeight) : 1.0f;
        // The HUD's y axis points up.
        m_afPositions[0][0] = Clamp(m_afPositions[0][0] + fScaleX * fx, fWidth);
        // On a 1920 by 1080 screen with a 480 by 270 HUD the scale is 0.25: at sensitivity 1, a
        // motion of (40, 20) from the centre (240, 135) leads to (250, 130).
        m_afPositions[0][1] = Clamp(m_afPositions[0][1] - fScaleY * fy, fHeight);
        SetPointers(kHudPosX, m_afPositions[0][0]);
        SetPointers(kHudPosY, m_afPositions[0][1]);
        // The position is already clamped to the HUD, so the quotient lies in 0..1; a zero extent
        // gives 0 instead of a division by zero.
        SetPointers(kGuiPosX, fWidth > 0.0f ? m_afPositions[0][0] / fWidth : 0.0f);
        SetPointers(kGuiPosY, fHeight > 0.0f ? m_afPositions[0][1] / fHeight : 0.0f);
        PublishWorldPosition();
        break;
    }
    case MouseEventMessage::kButtonDown:
    case MouseEventMessage::kButtonUp:
    {
        static const int32_t c_anButtons[3] = {kMouseLeft, kMouseMiddle, kMouseRight};
        // The button number is tested first because it indexes c_anButtons; higher buttons are
        // ignored.
        if (pMouse->m_uButton < 3 && m_pMouse && m_anMouseActions[c_anButtons[pMouse->m_uButton]] >= 0)
            SetButton(m_pMouse.Get(), static_cast<uint32_t>(m_anMouseActions[c_anButtons[pMouse->m_uButton]]),
                      pMouse->m_uKind == MouseEventMessage::kButtonDown ? 1.0f : 0.0f);
        break;
    }
    case MouseEventMessage::kWheel:
        m_fWheel += pMouse->GetWheel();
        break;
    default:
        break;
    }
}

int32_t RawInputTranslator::LogicalUpdate(uint32_t uTime)
{
    // Published again even if the mouse has not moved, since a hook may translate the same HUD
    // point to another world point in a later step.
    PublishWorldPosition();
    // Published before being cleared: two motions of 3 and 4 since the last step are read as 7,
    // and a step without motion reads 0.
    SetPointers(kDeltaX, m_fDeltaX);
    SetPointers(kDeltaY, m_fDeltaY);
    m_fDeltaX = 0.0f;
    m_fDeltaY = 0.0f;
    m_fWheel = 0.0f;
    return 33;
}

int32_t RawInputTranslator::GraphicalUpdate(uint32_t uTime)
{
    SetMouse(kMouseWheel, m_fWheel);
    return kUpdateNextFrame;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("RawInputTranslatorHooks", g_pHooks != &g_DefaultHooks)
