// The current element values of a keyboard, mouse or joystick, and the
// routine that returns every held element to neutral.
#pragma once

#include <cstdint>
#include <vector>

#include "input/IQorInputDevice.h"

class XDeviceState : public IXDeviceState
{
public:
    const uint8_t* GetButtons(uint32_t* puCount) override { return Out(m_buttonStates, puCount); }
    const float* GetAxes(uint32_t* puCount) override { return Out(m_axisStates, puCount); }
    const int32_t* GetDiffs(uint32_t* puCount) override { return Out(m_diffStates, puCount); }
    const float* GetPovs(uint32_t* puCount) override { return Out(m_povStates, puCount); }

    // Every button that is down, then every axis not at 0, every hat not
    // centred and every relative axis not at 0: each such element's watches
    // (with their events as they stand), then the callbacks with the neutral
    // value, then the neutral value is stored.
    void ReleaseAll(IQorInputDevice* pDevice, uint32_t uDeviceIndex, uint32_t uDeviceType,
                    const std::vector<XElementWatch>& watches, const std::vector<XDeviceCallback>& callbacks);

protected:
    std::vector<uint8_t> m_buttonStates;
    std::vector<float> m_axisStates;
    std::vector<int32_t> m_diffStates;
    std::vector<float> m_povStates;

private:
    template <class T>
    static const T* Out(const std::vector<T>& values, uint32_t* puCount)
    {
        if (puCount)
            *puCount = static_cast<uint32_t>(values.size());
        return values.empty() ? nullptr : values.data();
    }
};
