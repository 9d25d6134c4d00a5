// A session whose members stand still: the rivals the test gave it (local
// when they play on its own device), what the lobby's steps asked of it
// (locks, the result it is told to report), and no pages at all. For the
// steps around a match that read the session but carry no match pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Online/NetSession.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

class FixedSession final : public NetSession
{
public:
    FixedSession(uint64_t uDevice, uint64_t uMaster) : m_Device(uDevice), m_Master(uMaster) {}

    // A player on a device, listed in the order added; the local ones get a
    // gamer of their own code.
    void Add(uint64_t uCode, uint64_t uDevice)
    {
        XPlatform::Handle<XPlatform::ObjectImpl> gamer;
        if (uDevice == m_Device)
            gamer = XPlatform::Handle<XPlatform::ObjectImpl>(new XPlatform::GamerImpl(nullptr, uCode, "Own", {}));
        m_Rivals.push_back(XPlatform::Handle<XPlatform::RivalImpl>(
            new XPlatform::RivalImpl(nullptr, uCode, ("Rival" + std::to_string(uCode)).c_str(), uDevice, gamer)));
    }
    XPlatform::Gamer LocalGamer() const
    {
        for (const auto& rival : m_Rivals)
            if (rival->GetDeviceCode() == m_Device)
                return XPlatform::Rival(rival.Get()).GetGamer();
        return XPlatform::Gamer();
    }

    XPlatform::Docket CreatePage(const char*) const override { return XPlatform::Docket(); }
    void Send(XPlatform::Docket& page) const override { page = XPlatform::Docket(); }
    bool Receive(const char*, XPlatform::Docket&, uint64_t*) const override { return false; }
    bool IsMaster() const override { return m_Device == m_Master; }
    uint64_t GetMasterDeviceCode() const override { return m_Master; }
    uint64_t GetDeviceCode() const override { return m_Device; }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override
    {
        codes.clear();
        for (const auto& rival : m_Rivals)
            codes.push_back(rival->GetDeviceCode());
    }
    std::vector<XPlatform::Rival> GetRivals() const override
    {
        std::vector<XPlatform::Rival> rivals;
        for (const auto& rival : m_Rivals)
            rivals.push_back(XPlatform::Rival(rival.Get()));
        return rivals;
    }
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return m_Result; }
    void Fail(XPlatform::Result uResult) const override { m_Result = uResult; }
    float GetSendRate() const override { return 0.0f; }
    void SetRoam(bool) const override {}
    void SetLock(bool bYesNo) const override { m_Locks.push_back(bYesNo); }
    void SetMatchData(const XPlatform::Docket&) const override {}

    mutable std::vector<bool> m_Locks;
    mutable XPlatform::Result m_Result = XPlatform::kResult_Running;

private:
    uint64_t m_Device;
    uint64_t m_Master;
    std::vector<XPlatform::Handle<XPlatform::RivalImpl>> m_Rivals;
};
