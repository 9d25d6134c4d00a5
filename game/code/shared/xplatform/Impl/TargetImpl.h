// The platform target: the worker-thread half of the platform layer, a
// composite of the online, system and persistence services. Its Pump and
// Despatch run only on the switch's worker thread.
#pragma once

#include <cstdint>

#include "xplatform/Impl/CommonImpl.h"

namespace XPlatform
{
class TargetImpl : public CommonImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Target;

    ~TargetImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || CommonImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // The common Init; keeps the services and the settings datum; reads the
    // four settings from the configuration.
    void Init(Script::Datum* pConfig, DataDictImpl* pDict, OnlineImpl* pOnline, SystemImpl* pSystem,
              PersistImpl* pPersist, Script::Datum* pSettings);

    // Pumps the online, system and persistence services in that order.
    void Pump() override;
    // "TargetSetNamedValue" sets a value in the settings; any other page is
    // offered to the online, system and persistence services in that order.
    bool Despatch(const Handle<DataPageImpl>& page) override;

    bool GetAutoPortal() const { return m_AutoPortal; }
    bool GetReturnToTitleOnLogout() const { return m_ReturnToTitleOnLogout; }
    bool GetAutoConfab() const { return m_AutoConfab; }
    uint32_t GetAwardRetryDelay() const { return m_AwardRetryDelay; }

    const Handle<OnlineImpl>& GetOnline() const { return m_Online; }
    const Handle<SystemImpl>& GetSystem() const { return m_System; }
    const Handle<PersistImpl>& GetPersist() const { return m_Persist; }
    Script::Datum* GetSettings() const { return m_pSettings; }

protected:
    bool m_AutoPortal = false;
    bool m_ReturnToTitleOnLogout = false;
    bool m_AutoConfab = false;
    uint32_t m_AwardRetryDelay = 0;

private:
    Handle<OnlineImpl> m_Online;
    Handle<SystemImpl> m_System;
    Handle<PersistImpl> m_Persist;
    Script::Datum* m_pSettings = nullptr;
};

// A 64-bit value and a name, both fixed at construction.
class BlockImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Block;

    BlockImpl(uint32_t uLow, uint32_t uHigh, const char* pszName);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    uint64_t GetValue() const { return m_Value; }
    const char* GetName() const { return m_Name.Begin() ? m_Name.Begin() : ""; }

private:
    uint64_t m_Value;
    XtsVector<char> m_Name;
};
} // namespace XPlatform
