// The platform target: the worker-thread half of the platform layer, a
// composite of the online, system and persistence services.
#pragma once

#include <cstdint>

#include "xplatform/Impl/CommonImpl.h"

namespace XPlatform
{
class TargetImpl : public CommonImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Target;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || CommonImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    bool GetAutoPortal() const { return m_AutoPortal; }
    bool GetReturnToTitleOnLogout() const { return m_ReturnToTitleOnLogout; }
    bool GetAutoConfab() const { return m_AutoConfab; }
    uint32_t GetAwardRetryDelay() const { return m_AwardRetryDelay; }

protected:
    bool m_AutoPortal = false;
    bool m_ReturnToTitleOnLogout = false;
    bool m_AutoConfab = false;
    uint32_t m_AwardRetryDelay = 0;
};
} // namespace XPlatform
