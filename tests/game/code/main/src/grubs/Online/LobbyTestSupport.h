// A lobby session of the tests' own: every page sent reaches every member,
// the sender included, in each sender's order, stamped with the sending
// member's device as a receiving side stamps it; the members, their rivals
// and the master are the test's to set. The pages are made from the
// project's matron file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Online/LobbyProtocol.h"
#include "support/PlatformForms.h"
#include "support/TestPaths.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace LobbyTest
{
inline XPlatform::Handle<XPlatform::DataDictImpl> LobbyDict()
{
    XPlatform::Handle<XPlatform::DataDictImpl> dict = PlatformForms::Load(QOR_PLATFORM_SCRIPTS_DIR, "PlatformMatron.txt");
    EXPECT_TRUE(dict.Get());
    return dict.Get() ? dict : XPlatform::Handle<XPlatform::DataDictImpl>(new XPlatform::DataDictImpl);
}

struct Net;

class FakeSession final : public NetSession
{
public:
    FakeSession(Net& net, uint64_t uDevice) : m_Net(net), m_Device(uDevice) {}

    XPlatform::Docket CreatePage(const char* pszForm) const override;
    void Send(XPlatform::Docket& page) const override;
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        const uint32_t uCode = XPlatform::HashName(pszForm);
        for (auto it = m_Inbox.begin(); it != m_Inbox.end(); ++it)
            if (it->page.Get()->GetFormCode() == uCode)
            {
                page = it->page;
                *puSourceDevice = it->uFrom;
                m_Inbox.erase(it);
                return true;
            }
        return false;
    }
    bool IsMaster() const override;
    uint64_t GetMasterDeviceCode() const override;
    uint64_t GetDeviceCode() const override { return m_Device; }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override;
    std::vector<XPlatform::Rival> GetRivals() const override;
    uint32_t GetChangeCount() const override;
    XPlatform::Result GetResult() const override { return XPlatform::kResult_Running; }
    void Fail(XPlatform::Result) const override {}
    float GetSendRate() const override { return 0.0f; }
    void SetRoam(bool) const override {}
    void SetLock(bool bYesNo) const override { m_Locks.push_back(bYesNo); }
    void SetMatchData(const XPlatform::Docket& data) const override { m_Adverts.push_back(data); }

    struct Waiting
    {
        XPlatform::Docket page;
        uint64_t uFrom;
    };
    // Sent, not yet delivered (the net decides when).
    mutable std::deque<XPlatform::Docket> m_Outbox;
    mutable std::deque<Waiting> m_Inbox;
    mutable std::vector<XPlatform::Docket> m_Adverts;
    // The form codes of the pages this member sent, in order.
    mutable std::vector<uint32_t> m_Sent;
    bool HasSent(const char* pszForm) const
    {
        return std::find(m_Sent.begin(), m_Sent.end(), XPlatform::HashName(pszForm)) != m_Sent.end();
    }
    // The lock requests, in order.
    mutable std::vector<bool> m_Locks;
    // The member's handle of a rival: one per rival for as long as the
    // session lists it, so that a test can set its state or its talking.
    XPlatform::Handle<XPlatform::RivalImpl> Rival(uint64_t uCode) const;

private:
    Net& m_Net;
    uint64_t m_Device;
    mutable std::vector<XPlatform::Handle<XPlatform::RivalImpl>> m_Handles;
};

// Hooks that record what the protocol tells the screen.
struct RecordingHooks : LobbyHooks
{
    void RedrawSlots() override { ++redraws; }
    void UpdateTeamInCache(const LobbyTeam& team) override
    {
        for (LobbyTeam& cached : cache)
            if (cached.uRivalCode == team.uRivalCode)
            {
                cached = team;
                return;
            }
        cache.push_back(team);
    }
    bool GetCachedTeam(uint64_t uRival, LobbyTeam& team) override
    {
        for (const LobbyTeam& cached : cache)
            if (cached.uRivalCode == uRival)
            {
                team = cached;
                return true;
            }
        return false;
    }
    uint64_t GetOwnRivalCode() override { return ownRival; }
    std::array<uint32_t, kLobbySetting_Count> GetMapCounts() override { return {10, 10, 5, 2, 2}; }
    void GetMatchSettings(LobbyMatchData& data) override { data = settings; }
    void GetAdvert(LobbyAdvert& out) override { out = advert; }
    void ApplyMatchData(const LobbyMatchData& data, const Scheme&) override { applied.push_back(data); }
    void OnRefused(const char* pszForm, const char*) override { refused.push_back(pszForm); }

    int redraws = 0;
    std::vector<LobbyTeam> cache;
    uint64_t ownRival = 0;
    LobbyMatchData settings;
    LobbyAdvert advert;
    std::vector<LobbyMatchData> applied;
    std::vector<std::string> refused;
};

struct Member
{
    Member(Net& net, uint64_t uDevice) : session(net, uDevice), protocol(session, hooks) {}
    FakeSession session;
    RecordingHooks hooks;
    LobbyProtocol protocol;
};

struct Net
{
    Net() : dict(LobbyDict()) {}

    Member& Add(uint64_t uDevice)
    {
        members.push_back(std::make_unique<Member>(*this, uDevice));
        return *members.back();
    }
    // Delivers every member's sent pages to every member, the sender's
    // own included, one sender after another in the given order (by
    // default the order they joined).
    void Deliver(const std::vector<size_t>& order = {})
    {
        std::vector<size_t> senders = order;
        if (senders.empty())
            for (size_t i = 0; i < members.size(); ++i)
                senders.push_back(i);
        for (const size_t i : senders)
        {
            FakeSession& from = members[i]->session;
            while (!from.m_Outbox.empty())
            {
                for (const auto& to : members)
                    to->session.m_Inbox.push_back({from.m_Outbox.front(), from.GetDeviceCode()});
                from.m_Outbox.pop_front();
            }
        }
    }
    // Each member drains its five forms, the teams and the match data.
    void Pump()
    {
        for (const auto& member : members)
        {
            member->protocol.DrainAll();
            member->protocol.DrainTeamData();
            member->protocol.DrainMatchData();
        }
    }

    XPlatform::Handle<XPlatform::DataDictImpl> dict;
    std::vector<std::unique_ptr<Member>> members;
    std::vector<LobbyRival> rivals;
    uint64_t uMasterDevice = 0;
    uint32_t uChange = 1;
};

inline XPlatform::Docket FakeSession::CreatePage(const char* pszForm) const
{
    return XPlatform::Docket(m_Net.dict->CreatePage(pszForm));
}
inline void FakeSession::Send(XPlatform::Docket& page) const
{
    m_Sent.push_back(page.Get()->GetFormCode());
    m_Outbox.push_back(page);
    page = XPlatform::Docket();
}
inline bool FakeSession::IsMaster() const
{
    return m_Device == m_Net.uMasterDevice;
}
inline uint64_t FakeSession::GetMasterDeviceCode() const
{
    return m_Net.uMasterDevice;
}
inline void FakeSession::GetDeviceCodes(std::vector<uint64_t>& codes) const
{
    codes.clear();
    for (const LobbyRival& rival : m_Net.rivals)
        if (std::find(codes.begin(), codes.end(), rival.uDevice) == codes.end())
            codes.push_back(rival.uDevice);
}
// The test's players as this member's session lists them: local when they
// play on this member's device.
inline std::vector<XPlatform::Rival> FakeSession::GetRivals() const
{
    std::vector<XPlatform::Rival> rivals;
    for (const LobbyRival& rival : m_Net.rivals)
        rivals.push_back(XPlatform::Rival(Rival(rival.uCode).Get()));
    return rivals;
}
inline XPlatform::Handle<XPlatform::RivalImpl> FakeSession::Rival(uint64_t uCode) const
{
    for (const auto& handle : m_Handles)
        if (handle->GetCode() == uCode)
            return handle;
    for (const LobbyRival& rival : m_Net.rivals)
        if (rival.uCode == uCode)
        {
            XPlatform::Handle<XPlatform::ObjectImpl> local;
            if (rival.uDevice == m_Device)
                local = XPlatform::Handle<XPlatform::ObjectImpl>(
                    new XPlatform::GamerImpl(nullptr, rival.uCode, rival.name.c_str(), {}));
            m_Handles.emplace_back(new XPlatform::RivalImpl(nullptr, rival.uCode, rival.name.c_str(), rival.uDevice, local));
            return m_Handles.back();
        }
    return XPlatform::Handle<XPlatform::RivalImpl>();
}
inline uint32_t FakeSession::GetChangeCount() const
{
    return m_Net.uChange;
}
} // namespace LobbyTest
