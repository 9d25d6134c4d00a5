// The services of a platform target: the common base, and the online,
// system and persistence services whose platform subclasses keep these
// class identities.
#pragma once

#include <cstdint>

#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
class DataPageImpl;

class CommonImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Common;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Runs on the switch's worker thread; does nothing here.
    virtual void Pump() {}
    // True when the service handled the page; false here.
    virtual bool Despatch(const Handle<DataPageImpl>& page);
};
} // namespace XPlatform
