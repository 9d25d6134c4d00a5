// Machines of a network match for the tests: each holds its own network
// game state, its own world (clock, turn ender, commentary, menu flags,
// match spec bytes, the network clock's modes) and its own view of the
// session. The session delivers every page to every machine, the sender
// included, in each sender's order, stamped with the sending machine's
// device as a receiving side stamps it; the test says when.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "NetFakeLink.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/NetDots.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/NetTime.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace NetGameTest
{
using XPlatform::Docket;
using XPlatform::Handle;
using XPlatform::Rival;
using XPlatform::RivalImpl;

struct Net;

struct Sent
{
    Docket page;
    uint64_t uFrom;
};

class FakeSession final : public NetSession
{
public:
    FakeSession(Net& net, uint64_t uDevice) : m_Net(net), m_Device(uDevice) {}

    Docket CreatePage(const char* pszForm) const override;
    void Send(Docket& page) const override;
    bool Receive(const char* pszForm, Docket& page, uint64_t* puFrom) const override
    {
        const uint32_t uCode = XPlatform::HashName(pszForm);
        for (auto it = m_Inbox.begin(); it != m_Inbox.end(); ++it)
            if (it->page.Get()->GetFormCode() == uCode)
            {
                page = it->page;
                *puFrom = it->uFrom;
                m_Inbox.erase(it);
                return true;
            }
        // The inbox holds no more of the form: the platform worker may push
        // pages now, in the middle of the caller's pump.
        if (onDrained)
            onDrained(pszForm);
        return false;
    }
    bool IsMaster() const override;
    uint64_t GetMasterDeviceCode() const override;
    uint64_t GetDeviceCode() const override { return m_Device; }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override;
    std::vector<Rival> GetRivals() const override;
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return m_Result; }
    float GetSendRate() const override { return 0.0f; }
    void SetMatchData(const Docket&) const override {}
    void SetRoam(bool bYesNo) const override { m_Roams.push_back(bYesNo); }
    void SetLock(bool bYesNo) const override { m_Locks.push_back(bYesNo); }
    void Fail(XPlatform::Result uResult) const override { m_Fails.push_back(uResult); }

    // A page as another device would have sent it, straight into the inbox.
    void Inject(const Docket& page, uint64_t uFrom) const { m_Inbox.push_back({page, uFrom}); }
    size_t CountSent(const char* pszForm) const
    {
        size_t n = 0;
        for (const uint32_t uCode : m_SentForms)
            n += uCode == XPlatform::HashName(pszForm);
        return n;
    }
    size_t CountWaiting(const char* pszForm) const
    {
        size_t n = 0;
        for (const Sent& sent : m_Inbox)
            n += sent.page.Get()->GetFormCode() == XPlatform::HashName(pszForm);
        return n;
    }

    mutable std::deque<Docket> m_Outbox;
    mutable std::deque<Sent> m_Inbox;
    // Form codes of the pages this machine sent, in order.
    mutable std::vector<uint32_t> m_SentForms;
    mutable std::vector<bool> m_Roams;
    mutable std::vector<bool> m_Locks;
    mutable std::vector<XPlatform::Result> m_Fails;
    mutable XPlatform::Result m_Result = XPlatform::kResult_Running;
    // This machine's own rival objects, in session order.
    mutable std::vector<Handle<RivalImpl>> m_Rivals;
    // Called when a Receive finds no page of the form.
    std::function<void(const char* pszForm)> onDrained;

private:
    Net& m_Net;
    uint64_t m_Device;
};

class FakeWorld final : public NetGameWorld
{
public:
    uint32_t GetTime() override { return uTime; }
    // The panel sends between walks.
    uint32_t GetEquipTime() override { return uTime + kStepMs; }
    int32_t GetTurnEnderSignal() override { return nSignal; }
    void SetTurnEnderSignal(int32_t n) override { nSignal = n; }
    void ShowCommentary(const char* pszText) override { lines.emplace_back(pszText); }
    const char* LookupText(const char* pszKey) override
    {
        return std::strcmp(pszKey, "Comm.PlayerHasLeft") == 0 ? "#TeamName# has left the game" : pszKey;
    }
    uint8_t GetMenuFlags() override { return uMenu; }
    void ApplyMenuFlags(uint8_t uFlags, bool bReceived) override { applied.push_back({uFlags, bReceived}); }
    HRESULT WriteMatchSpec(StreamWriter& rWriter) override
    {
        if (XFAILED(hrWrite))
            return hrWrite;
        return rWriter.WriteBytes(spec.data(), static_cast<uint32_t>(spec.size()));
    }
    HRESULT ReadMatchSpec(StreamReader& rReader) override
    {
        readSpec.clear();
        uint8_t uByte = 0;
        while (XSUCCEEDED(rReader.ReadBytes(&uByte, 1)))
            readSpec.push_back(uByte);
        return hrRead;
    }
    // Network time recorded, and run when the machine has a clock of its
    // own (Machine::UseNetworkTime); synchronisation recorded, not run.
    void TimeInit(std::shared_ptr<const NetSession> session) override
    {
        if (bNetworkTime)
            NetTime::Init(std::move(session));
    }
    void TimeDone() override
    {
        if (bNetworkTime)
            NetTime::Done();
    }
    void SetTimeMode(TimeMode eMode) override
    {
        modes.push_back(eMode);
        if (bNetworkTime)
            NetTime::SetMode(static_cast<uint32_t>(eMode));
    }
    void TimeTakeFrames() override
    {
        if (bNetworkTime)
            NetTime::TakeFrames();
    }
    void TimePump() override
    {
        if (bNetworkTime)
            NetTime::PumpClock();
    }
    void SyncKick(std::shared_ptr<const NetSession>, bool bLead) override { kicks.push_back(bLead); }
    void SyncPump() override {}
    bool SyncIsIdle() override { return bSyncIdle; }
    void SyncDone() override {}

    uint32_t uTime = 0;
    int32_t nSignal = kSignal_None;
    uint8_t uMenu = 0;
    std::vector<std::string> lines;
    std::vector<std::pair<uint8_t, bool>> applied;
    std::vector<uint8_t> spec;
    std::vector<uint8_t> readSpec;
    HRESULT hrWrite = S_OK;
    HRESULT hrRead = S_OK;
    std::vector<TimeMode> modes;
    std::vector<bool> kicks;
    // A synchronisation still waiting for another machine's test when false.
    bool bSyncIdle = true;
    bool bNetworkTime = false;
};

struct Machine
{
    Machine(Net& net, uint64_t uDevice) : session(std::make_shared<FakeSession>(net, uDevice)) {}
    // Makes this machine's state and world the ones the module works on.
    void Enter()
    {
        NetGame::Use(&state);
        NetGame::SetWorld(&world);
        NetTime::SetState(&time);
        NetDots::SetState(&dotsState);
    }
    // Network time of its own over the test's clocks (before InitAll).
    void UseNetworkTime()
    {
        world.bNetworkTime = true;
        time.pClocks = &clocks;
        dotsState.pBackend = &dots;
        dotsState.pClocks = &clocks;
    }
    Rival RivalOf(uint64_t uCode) const
    {
        for (const auto& rival : session->m_Rivals)
            if (rival->GetCode() == uCode)
                return Rival(rival.Get());
        return Rival();
    }
    // One logical step: the pump, the input applied, the lead's input sent,
    // the clock moved on.
    void Step()
    {
        Enter();
        NetGame::Pump();
        NetGame::RecvInput();
        NetGame::SendInput();
        world.uTime += 33;
    }
    float Value(uint32_t uChannel) const { return state.source ? state.source->GetValue(uChannel) : -1.0f; }

    NetGame::State state;
    FakeWorld world;
    NetTime::State time;
    NetDots::State dotsState;
    NetFake::Clocks clocks;
    NetFake::Dots dots;
    std::shared_ptr<FakeSession> session;
    Handle<XPlatform::ObjectImpl> gamer;
};

struct Net
{
    // The match's pages and network time's, in one dictionary as the
    // platform holds them.
    Net() : dict(LobbyTest::LobbyDict())
    {
        EXPECT_TRUE(PlatformForms::LoadInto(*dict.Get(), QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt"));
        InputSystem::Init();
        UserMan::Init();
    }
    ~Net()
    {
        for (const auto& machine : machines)
        {
            machine->Enter();
            NetGame::Done();
        }
        NetGame::Use(nullptr);
        NetGame::SetWorld(nullptr);
        NetTime::SetState(nullptr);
        NetDots::SetState(nullptr);
        UserMan::Term();
        InputSystem::Clear();
    }

    Machine& Add(uint64_t uDevice)
    {
        machines.push_back(std::make_unique<Machine>(*this, uDevice));
        return *machines.back();
    }
    // A player on a device: every machine gets its own rival object, local
    // on the player's own machine.
    void AddRival(uint64_t uCode, uint64_t uDevice, const char* pszName)
    {
        for (const auto& machine : machines)
        {
            Handle<XPlatform::ObjectImpl> local;
            if (machine->session->GetDeviceCode() == uDevice)
                local = Handle<XPlatform::ObjectImpl>(new XPlatform::GamerImpl(nullptr, uCode, pszName, {}));
            machine->session->m_Rivals.push_back(
                Handle<RivalImpl>(new RivalImpl(nullptr, uCode, pszName, uDevice, local)));
        }
    }
    // The player leaves: gone from every machine's list, its rival ended.
    void RemoveRival(uint64_t uCode)
    {
        for (const auto& machine : machines)
        {
            auto& rivals = machine->session->m_Rivals;
            for (auto it = rivals.begin(); it != rivals.end(); ++it)
                if ((*it)->GetCode() == uCode)
                {
                    (*it)->SetResult(XPlatform::kResult_Failure);
                    rivals.erase(it);
                    break;
                }
        }
    }
    void InitAll()
    {
        for (const auto& machine : machines)
        {
            machine->Enter();
            NetGame::Init(machine->session, machine->session->IsMaster());
        }
    }
    void EnterTurn(uint64_t uRival)
    {
        for (const auto& machine : machines)
        {
            machine->Enter();
            NetGame::EnterTurnOf(machine->RivalOf(uRival));
        }
    }
    void LeaveTurn()
    {
        for (const auto& machine : machines)
        {
            machine->Enter();
            NetGame::LeaveTurn();
        }
    }
    // Every machine's sent pages to every machine, sender after sender.
    void Deliver()
    {
        for (const auto& from : machines)
            while (!from->session->m_Outbox.empty())
            {
                for (const auto& to : machines)
                    to->session->Inject(from->session->m_Outbox.front(), from->session->GetDeviceCode());
                from->session->m_Outbox.pop_front();
            }
    }
    Docket Page(const char* pszForm) const { return Docket(dict->CreatePage(pszForm)); }

    Handle<XPlatform::DataDictImpl> dict;
    std::vector<std::unique_ptr<Machine>> machines;
    uint64_t uMasterDevice = 1;
};

inline Docket FakeSession::CreatePage(const char* pszForm) const
{
    return m_Net.Page(pszForm);
}
inline void FakeSession::Send(Docket& page) const
{
    m_SentForms.push_back(page.Get()->GetFormCode());
    m_Outbox.push_back(page);
    page = Docket();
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
    for (const auto& rival : m_Rivals)
        if (std::find(codes.begin(), codes.end(), rival->GetDeviceCode()) == codes.end())
            codes.push_back(rival->GetDeviceCode());
}
inline std::vector<Rival> FakeSession::GetRivals() const
{
    std::vector<Rival> rivals;
    for (const auto& rival : m_Rivals)
        rivals.push_back(Rival(rival.Get()));
    return rivals;
}
} // namespace NetGameTest
