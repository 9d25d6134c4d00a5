#include "input/InputService.h"

#include <cmath>

#include "input/InputMessages.h"
#include "input/QorInputDeviceManager.h"
#include "xapp/XAppIds.h"
#include "xapp/XAppUnit.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(InputService, Service, XServiceClass, &CLSID_InputService, &g_XAppUnit)

InputService* InputService::c_pInstance = nullptr;

namespace
{
constexpr uint32_t kScanEnter = 0x1C, kScanLeftAlt = 0x38, kScanRightAlt = 0xB8;
constexpr float kPi = 3.14159265f;

float Clamp(float fValue)
{
    return fValue < -1.0f ? -1.0f : fValue > 1.0f ? 1.0f : fValue;
}

int16_t ToCounts(int32_t nValue)
{
    return static_cast<int16_t>(nValue < -32768 ? -32768 : nValue > 32767 ? 32767 : nValue);
}
} // namespace

uint32_t JoystickPovMessage::GetDirection() const
{
    if (m_fAngle < 0.0f)
        return 0;
    // Sectors of 45 degrees centred on up, up-right, ...: shifting by half a
    // sector puts each sector's start on a multiple of 45 degrees.
    uint32_t uSector = static_cast<uint32_t>(std::floor((m_fAngle + kPi / 8.0f) / (kPi / 4.0f)));
    return uSector % 8 + 1;
}

InputService::InputService()
{
    QOR_CHECK(c_pInstance == nullptr, "c_pInstance == 0");
    c_pInstance = this;
    IXInputService::c_pCurrent = this;
}

InputService::~InputService()
{
    ReleaseDeviceManager();
    if (c_pInstance == this)
        c_pInstance = nullptr;
    if (IXInputService::c_pCurrent == this)
        IXInputService::c_pCurrent = nullptr;
}

float InputService::ApplyDeadZone(float fValue)
{
    float fMagnitude = std::fabs(fValue);
    if (fMagnitude < kAxisDeadZone)
        return 0.0f;
    float fScaled = (fMagnitude - kAxisDeadZone) / (1.0f - kAxisDeadZone);
    return fValue < 0.0f ? -fScaled : fScaled;
}

HRESULT InputService::CreateDeviceManager()
{
    if (m_pInputManager)
        return S_OK;
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_QorInputDeviceManagerDx);
    if (!pUnk)
        pUnk = QorInputDeviceManagerDx::QorCreate();
    m_pInputManager = static_cast<IQorInputDeviceManager*>(pUnk);
    if (!QOR_CHECK(m_pInputManager, "m_pInputManager"))
        return E_FAIL;
    m_pInputManager->AddRef();
    m_pInputManager->RefreshConnectedDevices(false);
    m_pInputManager->AddDeviceCallback(&OnDeviceEvent, kDeviceType_Keyboard);
    m_pInputManager->AddDeviceCallback(&OnDeviceEvent, kDeviceType_Pad);
    m_pInputManager->AddDeviceCallback(&OnDeviceEvent, kDeviceType_Mouse);
    return S_OK;
}

HRESULT InputService::ReleaseDeviceManager()
{
    if (m_pInputManager)
        m_pInputManager->Release();
    m_pInputManager = nullptr;
    m_bEnterSwallowed = false;
    return S_OK;
}

int32_t InputService::Update(uint32_t uTime)
{
    if (m_pInputManager)
        m_pInputManager->Update();
    return kUpdateNextFrame;
}

int32_t InputService::GraphicalUpdate(uint32_t uTime)
{
    if (m_pInputManager)
        m_pInputManager->Update();
    return kUpdateNextFrame;
}

HRESULT InputService::HandleMessage(Message* pMsg)
{
    if (pMsg && pMsg->GetMsgId() == kMsgTaskBirth)
        CreateDeviceManager();
    return Service::HandleMessage(pMsg);
}

void InputService::ReportDeviceStatus()
{
    if (!m_pInputManager)
        return;
    uint32_t uCount = 0;
    IQorInputDevice** ppDevices = m_pInputManager->GetConnectedDevices(&uCount);
    for (uint32_t i = 0; ppDevices && i < uCount; ++i)
    {
        IQorInputDevice* pDevice = ppDevices[i];
        if (!pDevice)
            continue;
        int32_t nStatus = pDevice->IsConnected() ? kStatus_Connected : kStatus_Disconnected;
        switch (pDevice->GetDeviceType())
        {
        case kDeviceType_Keyboard:
            Publish(QorNewMessage<StatusMessage>(kMsgKeyboardStatus, 0u, nStatus, -1));
            break;
        case kDeviceType_Mouse:
            Publish(QorNewMessage<StatusMessage>(kMsgMouseStatus, 0u, nStatus, -1));
            break;
        case kDeviceType_Pad:
            Publish(QorNewMessage<StatusMessage>(kMsgPadStatus, i, nStatus, -1));
            break;
        default:
            break;
        }
    }
}

int InputService::OnDeviceEvent(IQorInputDevice* pDevice, const XDeviceEvent* pEvent)
{
    if (c_pInstance && pEvent)
        c_pInstance->HandleDeviceEvent(pDevice, *pEvent);
    return 0;
}

void InputService::HandleDeviceEvent(IQorInputDevice* pDevice, const XDeviceEvent& event)
{
    switch (event.uElementType)
    {
    case kElement_Status:
    {
        int32_t nStatus = static_cast<int32_t>(event.uElementIndex);
        if (event.uDeviceType == kDeviceType_Keyboard)
            Publish(QorNewMessage<StatusMessage>(kMsgKeyboardStatus, 0u, nStatus, -1));
        else if (event.uDeviceType == kDeviceType_Mouse)
            Publish(QorNewMessage<StatusMessage>(kMsgMouseStatus, 0u, nStatus, -1));
        else
            Publish(QorNewMessage<StatusMessage>(kMsgPadStatus, event.uDeviceIndex, nStatus, -1));
        return;
    }
    case kElement_Pointer:
    {
        PointerEventMessage* pMsg = QorNewMessage<PointerEventMessage>();
        if (pMsg)
        {
            pMsg->m_afValues[0] = event.GetFloat();
            for (uint32_t i = 0; i < 3; ++i)
                pMsg->m_afValues[i + 1] = event.GetExtraFloat(i);
            pMsg->m_uDeviceIndex = event.uDeviceIndex;
        }
        Publish(pMsg);
        return;
    }
    case kElement_Accelerometer:
    {
        AccelerometerEventMessage* pMsg = QorNewMessage<AccelerometerEventMessage>();
        if (pMsg)
        {
            pMsg->m_afValues[0] = event.GetFloat();
            pMsg->m_afValues[1] = event.GetExtraFloat(0);
            pMsg->m_afValues[2] = event.GetExtraFloat(1);
            pMsg->m_uElementIndex = static_cast<uint8_t>(event.uElementIndex);
            pMsg->m_uDeviceIndex = static_cast<uint8_t>(event.uDeviceIndex);
        }
        Publish(pMsg);
        return;
    }
    default:
        break;
    }
    switch (event.uDeviceType)
    {
    case kDeviceType_Keyboard:
        if (event.uElementType == kElement_Button)
            HandleKey(pDevice, event);
        break;
    case kDeviceType_Mouse:
        HandleMouse(event);
        break;
    case kDeviceType_Pad:
        if (event.uElementType == kElement_Button)
            Publish(QorNewMessage<JoystickButtonMessage>(event.uDeviceIndex, static_cast<uint8_t>(event.uElementIndex),
                                                         event.GetButton()));
        else if (event.uElementType == kElement_Axis)
            Publish(QorNewMessage<JoystickAxisMessage>(event.uDeviceIndex, event.uElementIndex,
                                                       ApplyDeadZone(event.GetFloat())));
        else if (event.uElementType == kElement_Pov)
            Publish(QorNewMessage<JoystickPovMessage>(event.uDeviceIndex, event.uElementIndex, event.GetFloat()));
        break;
    default:
        break;
    }
}

void InputService::HandleKey(IQorInputDevice* pDevice, const XDeviceEvent& event)
{
    const bool bDown = event.GetButton() != 0;
    if (event.uElementIndex == kScanEnter)
    {
        if (bDown)
        {
            uint32_t uCount = 0;
            IXDeviceState* pState = pDevice ? pDevice->GetState() : nullptr;
            const uint8_t* pKeys = pState ? pState->GetButtons(&uCount) : nullptr;
            bool bAlt = pKeys && uCount > kScanRightAlt && (pKeys[kScanLeftAlt] || pKeys[kScanRightAlt]);
            if (bAlt)
            {
                m_bEnterSwallowed = true;
                return;
            }
        }
        else if (m_bEnterSwallowed)
        {
            m_bEnterSwallowed = false;
            return;
        }
    }
    Publish(QorNewMessage<KeyboardMessage>(event.uElementIndex, static_cast<uint8_t>(bDown ? 1 : 0)));
}

void InputService::HandleMouse(const XDeviceEvent& event)
{
    if (event.uElementType != kElement_Diff && event.uElementType != kElement_Button)
        return;
    MouseEventMessage* pMsg = QorNewMessage<MouseEventMessage>();
    if (event.uElementType == kElement_Diff)
    {
        const int32_t nDelta = event.GetDiff();
        if (event.uElementIndex == 0)
            m_fMouseX = Clamp(m_fMouseX + static_cast<float>(nDelta) * m_fHorizontalSensitivity);
        else if (event.uElementIndex == 1)
            m_fMouseY = Clamp(m_fMouseY + static_cast<float>(nDelta) * m_fVerticalSensitivity);
        if (pMsg)
        {
            if (event.uElementIndex == 2)
            {
                pMsg->m_uKind = MouseEventMessage::kWheel;
                pMsg->m_afValues[2] = static_cast<float>(nDelta) * m_fWheelScale;
            }
            else
            {
                pMsg->m_uKind = MouseEventMessage::kMove;
                (event.uElementIndex == 0 ? pMsg->m_nX : pMsg->m_nY) = ToCounts(nDelta);
            }
        }
    }
    else if (pMsg)
    {
        pMsg->m_uKind = event.GetButton() ? MouseEventMessage::kButtonDown : MouseEventMessage::kButtonUp;
        pMsg->m_uButton = event.uElementIndex;
    }
    if (pMsg)
    {
        pMsg->m_afValues[0] = m_fMouseX;
        pMsg->m_afValues[1] = m_fMouseY;
    }
    Publish(pMsg);
}
