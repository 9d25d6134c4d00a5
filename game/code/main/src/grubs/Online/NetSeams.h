// What network time, synchronisation and the waiting indicator need of the
// rest of the program, each behind a small interface whose default is the
// real thing: the match's session (over the game's confab), the clocks,
// the time scale and in-game time, the snapshot requests, the analytics
// and the graphical random stream. Tests put fakes in their place, one set
// per simulated machine.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/XPlatformServices.h"

class DataSnapshot;

// The match's session as network time and synchronisation use it. Every
// page sent reaches every member, the sender included, in the order sent.
class NetLink
{
public:
    virtual ~NetLink() = default;

    // A new page of the form (an empty handle for an unknown form).
    virtual XPlatform::Docket CreatePage(const char* pszForm) = 0;
    // Takes the caller's page.
    virtual void Send(XPlatform::Docket& page) = 0;
    // The oldest waiting page of the form and the device whose transport
    // brought it (stamped by the receiving side, never read from the
    // page); false when none waits.
    virtual bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) = 0;
    virtual uint64_t GetDeviceCode() = 0;
    // The devices of the members still present, each once.
    virtual void GetDeviceCodes(std::vector<uint64_t>& codes) = 0;
    // The stored result once ended, kResult_Running while running,
    // kResult_Pending otherwise.
    virtual XPlatform::Result GetResult() = 0;
    virtual void Fail(XPlatform::Result uResult) = 0;
    // The transport's send load: below 1.0 there is room for more.
    virtual float GetSendRate() = 0;
};

// The session over the game's confab; holds one reference to it.
class ConfabNetLink final : public NetLink
{
public:
    explicit ConfabNetLink(const XPlatform::Confab& confab) : m_Confab(confab) {}

    XPlatform::Docket CreatePage(const char* pszForm) override { return m_Confab.CreateDocket(pszForm); }
    void Send(XPlatform::Docket& page) override { m_Confab.SendMessage(page); }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) override
    {
        return m_Confab.ReceiveMessage(pszForm, page, puSourceDevice);
    }
    uint64_t GetDeviceCode() override { return m_Confab.GetDeviceCode(); }
    void GetDeviceCodes(std::vector<uint64_t>& codes) override;
    XPlatform::Result GetResult() override { return m_Confab.GetResult(); }
    void Fail(XPlatform::Result uResult) override { m_Confab.Fail(uResult); }
    float GetSendRate() override { return m_Confab.GetSendRate(); }

private:
    XPlatform::Confab m_Confab;
};

// The clocks and the speed controls network time and the waiting
// indicator drive.
class NetClocks
{
public:
    virtual ~NetClocks() = default;

    // The game time of the step (the task manager's, which reads the
    // computer player's clock while it simulates a shot); false when there
    // is no task manager.
    virtual bool GetGameTime(uint32_t& uTime);
    // Real time in milliseconds.
    virtual uint32_t GetRealTime();
    // The application's time scale.
    virtual void SetTimeScale(float fScale);
    // In-game time. Nothing here: the in-game unit installs clocks that
    // answer them while it runs.
    virtual void PauseInGameTime() {}
    virtual void ResumeInGameTime() {}
    // 0 network mode, 1 full mode.
    virtual void SetInGameTimeMode(uint32_t) {}
};
// The clocks in use (the installed ones, else these defaults); null puts the
// defaults back. Returns the ones installed before.
NetClocks& GetNetClocks();
NetClocks* SetNetClocks(NetClocks* pClocks);

// What synchronisation needs besides the session: the snapshot requests
// (carried out at the end of the logical step), the desync analytics and
// the graphical random stream.
class NetSyncHooks
{
public:
    virtual ~NetSyncHooks() = default;
    virtual void RequestSave(DataSnapshot& rSnapshot, uint16_t uFlags);
    virtual void RequestLoad(DataSnapshot& rSnapshot);
    virtual bool IsQueued(const DataSnapshot& rSnapshot);
    // Category "Desyncs" with the label; the null analytics manager is
    // started when there is none.
    virtual void ReportDesyncs(const char* pszLabel);
    // A draw of the graphical stream below n (n > 0).
    virtual int32_t RandInt(int32_t n);
};
NetSyncHooks& GetDefaultNetSyncHooks();
