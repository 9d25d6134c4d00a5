// The match's session as the online play uses it, the lobby, the network
// game, network time and synchronisation alike: pages made from the
// session's dictionary, sent to every member (the sender included, through
// its loop-back) and taken from the inbox form by form together with the
// device whose transport brought them (stamped by the receiving side, never
// read from the page); the members and their devices, who the master is,
// the session's state, its send load, roaming, locking, the match data it
// advertises, and failing it. ConfabNetSession is the real one over the
// game's confab; tests put a session of their own in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/XPlatformServices.h"

class NetSession
{
public:
    virtual ~NetSession() = default;

    // A new page of the form (an empty handle for an unknown form).
    virtual XPlatform::Docket CreatePage(const char* pszForm) const = 0;
    // Takes the caller's page.
    virtual void Send(XPlatform::Docket& page) const = 0;
    // The oldest waiting page of the form and the device it came from;
    // false when none waits.
    virtual bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const = 0;
    // This machine is the session's master.
    virtual bool IsMaster() const = 0;
    virtual uint64_t GetMasterDeviceCode() const = 0;
    virtual uint64_t GetDeviceCode() const = 0;
    // The devices of the members still present, each once.
    virtual void GetDeviceCodes(std::vector<uint64_t>& codes) const = 0;
    // Every player of the session, in the session's order.
    virtual std::vector<XPlatform::Rival> GetRivals() const = 0;
    // Changes whenever the rival list changes.
    virtual uint32_t GetChangeCount() const = 0;
    // The stored result once ended, kResult_Running while running,
    // kResult_Pending otherwise.
    virtual XPlatform::Result GetResult() const = 0;
    virtual void Fail(XPlatform::Result uResult) const = 0;
    // The transport's send load: below 1.0 there is room for more.
    virtual float GetSendRate() const = 0;
    virtual void SetRoam(bool bYesNo) const = 0;
    // A locked session takes no new members (the match is entered).
    virtual void SetLock(bool bYesNo) const = 0;
    // The match data the session advertises to searching players.
    virtual void SetMatchData(const XPlatform::Docket& data) const = 0;
};

// The session over the game's confab; holds one reference to it.
class ConfabNetSession final : public NetSession
{
public:
    explicit ConfabNetSession(const XPlatform::Confab& confab) : m_Confab(confab) {}

    XPlatform::Docket CreatePage(const char* pszForm) const override { return m_Confab.CreateDocket(pszForm); }
    void Send(XPlatform::Docket& page) const override { m_Confab.SendMessage(page); }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        return m_Confab.ReceiveMessage(pszForm, page, puSourceDevice);
    }
    bool IsMaster() const override { return m_Confab.IsMaster(); }
    uint64_t GetMasterDeviceCode() const override { return m_Confab.GetMasterDeviceCode(); }
    uint64_t GetDeviceCode() const override { return m_Confab.GetDeviceCode(); }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override;
    std::vector<XPlatform::Rival> GetRivals() const override;
    uint32_t GetChangeCount() const override { return m_Confab.GetChangeCount(); }
    XPlatform::Result GetResult() const override { return m_Confab.GetResult(); }
    void Fail(XPlatform::Result uResult) const override { m_Confab.Fail(uResult); }
    float GetSendRate() const override { return m_Confab.GetSendRate(); }
    void SetRoam(bool bYesNo) const override { m_Confab.SetRoam(bYesNo); }
    void SetLock(bool bYesNo) const override { m_Confab.SetLock(bYesNo); }
    void SetMatchData(const XPlatform::Docket& data) const override { m_Confab.SetMatchData(data); }

private:
    XPlatform::Confab m_Confab;
};
