/*
 * Polls one pad slot and turns the difference between two snapshots into events. Update and
 * ReleaseAll each fetch a record, announce the connection status, and call ReportChanges if the
 * packet number differs from that of m_Record, the last record reported. ReportChanges decodes
 * both records into buttons and axes and sends what differs, to the watches first and then to the
 * callbacks. No state object is kept, so Update hands out null.
 */
#include "input/XXInputDevice.h"

#include <algorithm>
#include <iterator>

#include "input/QorInputUnit.h"
#include "xbase/XDebug.h"

using namespace XPlatformInput;

namespace
{
constexpr GUID CLSID_XXInputDevice = {0x3F824AB7, 0x8549, 0x4B13, {0xB1, 0x10, 0xE5, 0xFE, 0xF4, 0x97, 0x32, 0x9C}};

// Pairs a mask in the record's button word with the pad button it sets.
struct ButtonBit
{
    uint16_t uBit;
    uint8_t uButton;
};
// Buttons 6, 7 and 12-31 have no entry and always read as up. Each button number must stay below
// kButtonCount, since it indexes auButtons unchecked.
const ButtonBit c_aButtonBits[] = {{0x4000, 0},  {0x1000, 1},  {0x2000, 2},  {0x8000, 3},  {0x0100, 4},
                                   {0x0200, 5},  {0x0020, 8},  {0x0010, 9},  {0x0040, 10}, {0x0080, 11},
                                   {0x0001, 32}, {0x0008, 33}, {0x0002, 34}, {0x0004, 35}};
} // namespace

QOR_IMPLEMENT_CLASS(XXInputDevice, XXInputDevice, &CLSID_XXInputDevice, &g_QorInputUnit)

float XXInputDevice::NormaliseThumb(int32_t nValue, int32_t nDeadZone)
{
    // The bounds are exclusive: with a dead zone of 7849, 7848 gives 0 and 7849 gives about 0.24.
    if (nValue > -nDeadZone && nValue < nDeadZone)
        return 0.0f;
    // Dividing -32768 by 32767 would fall slightly below -1.
    if (nValue <= -32768)
        return -1.0f;
    if (nValue >= 32767)
        return 1.0f;
    return static_cast<float>(nValue) / 32767.0f;
}

float XXInputDevice::NormaliseTrigger(uint32_t uValue)
{
    // The threshold itself still gives 0: 30 reads 0, while 31 reads 31 / 255, about 0.12.
    if (uValue <= kTriggerThreshold)
        return 0.0f;
    if (uValue >= 255)
        return 1.0f;
    return static_cast<float>(uValue) / 255.0f;
}

void XXInputDevice::DecodePadState(const XPadRecord& record, Elements* pElements)
{
    // The table does not cover every button, so the whole array is cleared first.
    std::fill(std::begin(pElements->auButtons), std::end(pElements->auButtons), uint8_t(0));
    for (const ButtonBit& bit : c_aButtonBits)
        pElements->auButtons[bit.uButton] = (record.uButtons & bit.uBit) ? 1 : 0;
    float* pAxes = pElements->afAxes;
    // The record's sticks point up for positive Y; the pads' axes point down.
    pAxes[0] = NormaliseThumb(record.nThumbLX, kLeftThumbDeadZone);
    // Fully up (32767) becomes -1. Subtracting from 0 instead of negating keeps a centred stick at
    // +0 rather than -0.
    pAxes[1] = 0.0f - NormaliseThumb(record.nThumbLY, kLeftThumbDeadZone);
    pAxes[2] = 0.0f;
    pAxes[3] = NormaliseThumb(record.nThumbRX, kRightThumbDeadZone);
    pAxes[4] = 0.0f - NormaliseThumb(record.nThumbRY, kRightThumbDeadZone);
    pAxes[5] = 0.0f;
    pAxes[6] = NormaliseTrigger(record.uLeftTrigger);
    pAxes[7] = NormaliseTrigger(record.uRightTrigger);
}

HRESULT XXInputDevice::Init(uint32_t uUser, uint32_t uBaseDeviceIndex)
{
    m_uUser = uUser;
    m_uBaseDeviceIndex = uBaseDeviceIndex;
    // Slot 2 with a base of 4 becomes device 6.
    m_uDeviceIndex = uBaseDeviceIndex + uUser;
    return S_OK;
}

void XXInputDevice::ReportChanges(const XPadRecord& record)
{
    Elements before, after;
    DecodePadState(m_Record, &before);
    DecodePadState(record, &after);
    // Stored before any callback runs, so a callback that leads to another report, through
    // ReleaseAll for example, is compared with this record. The loops below use only the decoded
    // copies.
    m_Record = record;
    // Decoded values are compared, not raw ones: a stick drifting from 100 to 3000 changes the
    // record but stays 0 inside the dead zone, so nothing is reported.
    auto changed = [&](uint32_t uType, uint32_t i) {
        return uType == kElement_Button ? before.auButtons[i] != after.auButtons[i]
                                        : before.afAxes[i] != after.afAxes[i];
    };
    auto event = [&](uint32_t uType, uint32_t i) {
        XDeviceEvent e = XDeviceEvent::Make(kDeviceType_Pad, uType, m_uDeviceIndex, i);
        if (uType == kElement_Button)
            e.SetButton(after.auButtons[i]);
        else
            e.SetFloat(after.afAxes[i]);
        return e;
    };
    for (size_t w = 0; w < m_Watches.size(); ++w)
    {
        // Copied, and the size read again on each pass, because the callback may change the list
        // of watches.
        const XElementWatch watch = m_Watches[w];
        const uint32_t uType = watch.event.uElementType, i = watch.event.uElementIndex;
        if (watch.event.uDeviceType != kDeviceType_Pad && watch.event.uDeviceType != kDeviceType_Any)
            continue;
        // The index is checked before the arrays are read; watches of other element types are
        // silently passed over.
        if ((uType == kElement_Button && i < kButtonCount) || (uType == kElement_Axis && i < kAxisCount))
            if (changed(uType, i))
            {
                XDeviceEvent fresh = event(uType, i);
                watch.pfnCallback(this, &fresh);
            }
    }
    for (size_t c = 0; c < m_Callbacks.size(); ++c)
    {
        // Each callback receives all its changes, buttons before axes, before the next callback is
        // called. The event is built anew each time, so one callback's edits do not reach the
        // next.
        XDeviceCallback pfnCallback = m_Callbacks[c];
        for (uint32_t i = 0; i < kButtonCount; ++i)
            if (changed(kElement_Button, i))
            {
                XDeviceEvent e = event(kElement_Button, i);
                pfnCallback(this, &e);
            }
        for (uint32_t i = 0; i < kAxisCount; ++i)
            if (changed(kElement_Axis, i))
            {
                XDeviceEvent e = event(kElement_Axis, i);
                pfnCallback(this, &e);
            }
    }
}

HRESULT XXInputDevice::Update(IXDeviceState** ppState)
{
    // Set on every update, which also undoes the disabling left by ReleaseAll once there is focus.
    EnablePads(HasFocus());
    XPadRecord record = {};
    if (GetPadState(m_uUser, &record))
        ReportStatus(kStatus_Connected);
    else
    {
        ReportStatus(kStatus_Disconnected);
        // An absent pad counts as an all-zero record, so elements held when it vanished are
        // reported as released.
        record = {};
    }
    if (ppState)
        *ppState = nullptr;
    // The packet number alone decides whether records are compared; equal numbers are taken to
    // mean equal contents.
    if (record.uPacket != m_Record.uPacket)
        ReportChanges(record);
    return S_OK;
}

HRESULT XXInputDevice::ReleaseAll()
{
    // Disabled pads read as released, so the comparison returns every held
    // element to neutral.
    EnablePads(false);
    XPadRecord record = {};
    if (!GetPadState(m_uUser, &record))
        record = {};
    // The status goes out before the release events.
    ReportStatus(kStatus_Lost);
    if (record.uPacket != m_Record.uPacket)
        ReportChanges(record);
    return S_OK;
}

bool XXInputDevice::IsConnected()
{
    // Asking takes no reading: a press latched for the next update stays.
    return IsPadPresent(m_uUser);
}

// Each low byte is scaled to a 16-bit speed: 128 becomes 32768 and 255 becomes 65280, so the
// product always fits. An argument of 256 is masked to 0.
HRESULT XXInputDevice::SetVibration(uint32_t uLight, uint32_t uHeavy)
{
    // The heavy motor is the low-frequency one.
    SetPadState(m_uUser, static_cast<uint16_t>((uHeavy & 0xFF) * 256), static_cast<uint16_t>((uLight & 0xFF) * 256));
    return S_OK;
}

HRESULT XXInputDevice::StopVibration()
{
    SetPadState(m_uUser, 0, 0);
    return S_OK;
}

void XXInputDevice::SetVibrationRange(float fMinimum, float fMaximum)
{
    m_fVibrationMin = fMinimum;
    m_fVibrationMax = fMaximum;
}
