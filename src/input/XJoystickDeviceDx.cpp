/*
 * Turns a joystick's buffered entries into pad events. Init opens the device, stores each axis's
 * range and seeds the button and axis states; Update relies on those ranges to normalise what it
 * reads. Update makes two passes over one buffer: the first appends direction-button entries for
 * hats that moved, the second compares buttons and axes with the stored state, then tells the
 * watches and finally Report. SetVibration works apart from this path, on a single constant force
 * effect that the destructor resets.
 */
#include "input/XJoystickDeviceDx.h"

#include <cstring>

#include "input/QorInputUnit.h"
#include "xbase/XDebug.h"

using namespace XPlatformInput;

namespace
{
constexpr GUID CLSID_XJoystickDeviceDx = {0x80699025, 0x5511, 0x4BBD, {0xBE, 0xDD, 0x91, 0x1E, 0xF0, 0x9A, 0x1A, 0x33}};
// Appended direction entries sit where the device's buttons 32-47 would be.
constexpr uint32_t kOffsetHatButtons = kJoystickOffsetButton0 + 32;
// One past the last button offset. The range covers the appended direction entries too, so Update
// treats them exactly like the device's own buttons.
constexpr uint32_t kOffsetButtonEnd = kJoystickOffsetButton0 + XJoystickDeviceDx::kButtonCount;
// Hundredths of a degree to radians, and the diagonals' angles.
constexpr float kRadiansPerHundredth = 0.00017453294f;
constexpr float k45 = 0.7853982f, k135 = 2.3561945f, k225 = 3.926991f, k315 = 5.4977875f;
} // namespace

QOR_IMPLEMENT_CLASS(XJoystickDeviceDx, XJoystickDeviceDx, &CLSID_XJoystickDeviceDx, &g_QorInputUnit)

XJoystickDeviceDx::XJoystickDeviceDx()
{
    m_buttonStates.assign(kButtonCount, 0);
    m_axisStates.assign(kAxisCount, 0.0f);
    // Polling never changes the hats' stored values: they start at 0, so
    // the first ReleaseAll reports each hat centred once.
    m_povStates.assign(kHatCount, 0.0f);
}

XJoystickDeviceDx::~XJoystickDeviceDx()
{
    // This body runs before the base destructor, which unacquires and deletes the device, so
    // m_pDevice is still usable here.
    if (m_pDevice && m_nEffect >= 0)
        m_pDevice->ResetForces();
}

float XJoystickDeviceDx::NormaliseAxis(int32_t nValue, int32_t nMinimum, int32_t nMaximum)
{
    // An equal minimum and maximum would divide by zero below.
    if (nMaximum == nMinimum)
        return 0.0f;
    // The differences are taken unsigned, so a range wider than INT32_MAX does not overflow. The
    // value must not lie below the minimum, or the offset wraps to a huge number. With
    // -32768..32767, a raw 0 gives 65536 / 65535 - 1, about 0.000015, so a centred stick need not
    // read exactly 0.
    uint32_t uOffset = static_cast<uint32_t>(nValue) - static_cast<uint32_t>(nMinimum);
    uint32_t uRange = static_cast<uint32_t>(nMaximum) - static_cast<uint32_t>(nMinimum);
    return static_cast<float>(uOffset) * 2.0f / static_cast<float>(uRange) - 1.0f;
}

void XJoystickDeviceDx::HatDirections(float fAngle, uint8_t auFlags[4])
{
    // Bounds inclusive: at a diagonal both neighbours are set.
    bool bCentred = fAngle == -1.0f;
    // Up spans the wrap at 0, so its two bounds are joined with "or"; the other three are plain
    // intervals. An angle of 1.5708 (raw 9000) lies between k45 and k135 and sets only flag 1,
    // right.
    auFlags[0] = !bCentred && (fAngle >= k315 || fAngle <= k45);
    auFlags[1] = !bCentred && fAngle >= k45 && fAngle <= k135;
    auFlags[2] = !bCentred && fAngle >= k135 && fAngle <= k225;
    auFlags[3] = !bCentred && fAngle >= k225 && fAngle <= k315;
}

int32_t XJoystickDeviceDx::VibrationMagnitude(float fMinimum, float fMaximum, uint32_t uLight, uint32_t uHeavy)
{
    // Only the low bytes count: 256 reads as 0.
    uLight &= 0xFF;
    uHeavy &= 0xFF;
    // Without this early return a minimum above 0 would keep the force running when both arguments
    // are 0, which is what StopVibration passes.
    if (!uLight && !uHeavy)
        return 0;
    float fLow = fMinimum * 10000.0f, fHigh = fMaximum * 10000.0f;
    // With the range 0..1, light 255 alone gives 5000 and heavy 255 alone gives 10000. Both
    // together give 15000, which the clamp below brings back to 10000.
    float fMagnitude = fLow + (fHigh - fLow) * static_cast<float>(uLight) / 255.0f * 0.5f +
                       (fHigh - fLow) * static_cast<float>(uHeavy) / 255.0f;
    int32_t nMagnitude = static_cast<int32_t>(fMagnitude);
    return nMagnitude > 10000 ? 10000 : nMagnitude;
}

HRESULT XJoystickDeviceDx::Init(int32_t nInstance, uint32_t uDeviceIndex)
{
    HRESULT hr = Open(DeviceKind::kJoystick, nInstance, uDeviceIndex);
    // Open can fail to acquire and still leave a device. The axis ranges are then filled in before
    // the failure is returned.
    if (!m_pDevice)
        return hr;
    // An axis the device lacks has an empty range and reads 0.
    for (uint32_t k = 0; k < kAxisCount; ++k)
        if (XFAILED(m_pDevice->GetAxisRange(k, &m_anAxisMin[k], &m_anAxisMax[k])))
            m_anAxisMin[k] = m_anAxisMax[k] = 0;
    if (XFAILED(hr))
        return hr;
    int32_t anAxes[kJoystickAxisCount];
    uint32_t auHats[kJoystickHatCount];
    uint8_t auButtons[kJoystickButtonCount];
    m_pDevice->GetJoystickState(anAxes, auHats, auButtons);
    // The bound is tested before auButtons is read, so elements past the device's own buttons, the
    // direction buttons among them, start as up.
    for (uint32_t b = 0; b < kButtonCount; ++b)
        m_buttonStates[b] = b < kJoystickButtonCount && auButtons[b] ? 1 : 0;
    for (uint32_t k = 0; k < kAxisCount; ++k)
        m_axisStates[k] = NormaliseAxis(anAxes[k], m_anAxisMin[k], m_anAxisMax[k]);
    // Both sets of flags start clear, so the first hat entry that points somewhere reports its
    // directions as pressed.
    std::memset(m_auHatFlags, 0, sizeof(m_auHatFlags));
    std::memset(m_auPreviousHatFlags, 0, sizeof(m_auPreviousHatFlags));
    return S_OK;
}

HRESULT XJoystickDeviceDx::Update(IXDeviceState** ppState)
{
    uint32_t uCount = 0;
    // At most 50 entries are requested although the buffer holds 250; the rest is room for the
    // appended ones.
    HRESULT hr = ReadEntries(m_pDevice, m_aReadBuffer, kInputReadBufferSize, &uCount);
    if (XFAILED(hr))
        return hr;

    // Hats into direction buttons: one appended entry per direction that
    // changed, after the entries read.
    const uint32_t uRead = uCount;
    // The bound is the count before appending, because uCount grows inside this loop.
    for (uint32_t i = 0; i < uRead; ++i)
        for (uint32_t h = 0; h < kHatCount; ++h)
        {
            if (m_aReadBuffer[i].uOffset != kJoystickOffsetHat0 + 4 * h)
                continue;
            uint32_t uData = m_aReadBuffer[i].uData;
            // A low word of 0xFFFF means centred and becomes exactly -1, the value HatDirections
            // compares with.
            float fAngle = (uData & 0xFFFF) == 0xFFFF ? -1.0f : static_cast<float>(uData) * kRadiansPerHundredth;
            HatDirections(fAngle, m_auHatFlags[h]);
            for (uint32_t d = 0; d < 4; ++d)
            {
                if (m_auHatFlags[h][d] == m_auPreviousHatFlags[h][d])
                    continue;
                // When hat 0 goes from up (0) to right (9000), two entries are appended: button 32
                // with 0, then button 33 with 1.
                m_aReadBuffer[uCount++] = {kOffsetHatButtons + 4 * h + d, m_auHatFlags[h][d], 0, 0};
                // Updated at once, so a second entry for the same hat in this read is compared
                // with the first one and not with the previous update.
                m_auPreviousHatFlags[h][d] = m_auHatFlags[h][d];
            }
        }

    for (uint32_t i = 0; i < uCount; ++i)
    {
        const uint32_t uOffset = m_aReadBuffer[i].uOffset;
        const uint32_t uData = m_aReadBuffer[i].uData;
        XDeviceEvent event;
        bool bReport = true;
        if (uOffset >= kJoystickOffsetButton0 && uOffset < kOffsetButtonEnd)
        {
            uint32_t b = uOffset - kJoystickOffsetButton0;
            uint8_t uDown = uData != 0 ? 1 : 0;
            if (m_buttonStates[b] == uDown)
                continue; // a repeat of the stored state
            m_buttonStates[b] = uDown;
            event = XDeviceEvent::Make(kDeviceType_Pad, kElement_Button, m_uDeviceIndex, b);
            event.SetButton(uDown);
        }
        else if (uOffset < 4 * kAxisCount && uOffset % 4 == 0)
        {
            uint32_t k = uOffset / 4;
            // The entry carries the signed axis value as unsigned bits. Both sides of the
            // comparison below come from the same formula and range, so testing floats for
            // equality is exact enough; an axis with an empty range stays at 0 and is never
            // reported.
            float fValue = NormaliseAxis(static_cast<int32_t>(uData), m_anAxisMin[k], m_anAxisMax[k]);
            if (m_axisStates[k] == fValue)
                continue;
            m_axisStates[k] = fValue;
            event = XDeviceEvent::Make(kDeviceType_Pad, kElement_Axis, m_uDeviceIndex, k);
            event.SetFloat(fValue);
        }
        else if (uOffset >= kJoystickOffsetHat0 && uOffset < kJoystickOffsetButton0 && uOffset % 4 == 0)
        {
            // The raw hat changes no state (its directions came as buttons);
            // it is reported as the hat's angle for those who want one.
            uint32_t h = (uOffset - kJoystickOffsetHat0) / 4;
            // Hat entries are not compared with an earlier value, so each one read is reported,
            // even a repeat.
            event = XDeviceEvent::Make(kDeviceType_Pad, kElement_Pov, m_uDeviceIndex, h);
            event.SetFloat((uData & 0xFFFF) == 0xFFFF ? -1.0f : static_cast<float>(uData) * kRadiansPerHundredth);
        }
        else
            bReport = QOR_CHECK(false, "false"); // an offset outside the data format

        for (size_t w = 0; w < m_Watches.size(); ++w)
        {
            // Hat watches are passed over: the angle goes only to Report. A watch of another
            // unsupported type ends the update with E_FAIL, leaving the remaining entries
            // unprocessed and *ppState unset.
            const XDeviceEvent& filter = m_Watches[w].event;
            if (filter.uElementType == kElement_Pov)
                continue;
            // Watches of other elements are a caller's mistake.
            if (!QOR_CHECK(filter.uElementType == kElement_Button || filter.uElementType == kElement_Axis, "false"))
                return E_FAIL;
            if (bReport && filter.uElementType == event.uElementType && filter.uElementIndex == event.uElementIndex)
                FireWatch(w, event.uValue);
        }
        if (bReport)
            Report(event);
    }
    if (ppState)
        *ppState = this;
    return S_OK;
}

HRESULT XJoystickDeviceDx::GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName)
{
    bool bHas = (uElementType == kElement_Button && uElementIndex < kButtonCount) ||
                (uElementType == kElement_Axis && uElementIndex < kAxisCount) ||
                (uElementType == kElement_Pov && uElementIndex < 2);
    // The empty name makes NameElement use the fallback name; bHas only decides the result.
    return NameElement("", bHas, uElementType, uElementIndex, pName);
}

void XJoystickDeviceDx::SetVibrationRange(float fMinimum, float fMaximum)
{
    // Both are fractions of full force (1.0 is 10000) and are read by the next SetVibration; a
    // force already playing keeps its magnitude.
    m_fVibrationMin = fMinimum;
    m_fVibrationMax = fMaximum;
}

HRESULT XJoystickDeviceDx::SetVibration(uint32_t uLight, uint32_t uHeavy)
{
    if (!m_pDevice)
        return E_FAIL;
    int32_t nMagnitude = VibrationMagnitude(m_fVibrationMin, m_fVibrationMax, uLight, uHeavy);
    // One effect per device: the first call makes it, later calls change its
    // magnitude, so repeated rumble does not fill the device with effects.
    HRESULT hr = m_nEffect < 0 ? m_pDevice->CreateConstantForce(nMagnitude, &m_nEffect)
                               : m_pDevice->UpdateConstantForce(m_nEffect, nMagnitude);
    if (XSUCCEEDED(hr))
        hr = m_pDevice->StartSolo(m_nEffect);
    // Either step above can answer that the device is full. The effect index is forgotten before
    // the forces are reset, so the next call creates a new effect, and the reset's result replaces
    // the error.
    if (hr == kDeviceFull)
    {
        m_nEffect = -1;
        return m_pDevice->ResetForces();
    }
    return hr;
}
