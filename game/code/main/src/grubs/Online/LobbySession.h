// What the lobby protocol needs of the lobby's session: pages made from the
// session's dictionary, sent to every member (the sender included, through
// its loop-back), and taken from the inbox form by form together with the
// device they came from, as the receiving side stamped it; the members and
// who the master is. ConfabLobbySession is the real one, over the game's
// confab; tests put a session of their own in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/XPlatformServices.h"

struct LobbyRival
{
    uint64_t uCode = 0;
    // The device (machine) of the session the rival plays on.
    uint64_t uDevice = 0;
    bool bLocal = false;
    std::string name;
};

class LobbySession
{
public:
    virtual ~LobbySession() = default;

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
    // Every player of the session, in the session's order.
    virtual std::vector<LobbyRival> GetRivals() const = 0;
    // Changes whenever the rival list changes.
    virtual uint32_t GetChangeCount() const = 0;
    // The match data the session advertises to searching players.
    virtual void SetMatchData(const XPlatform::Docket& data) const = 0;
};

// The lobby session over the game's confab.
class ConfabLobbySession final : public LobbySession
{
public:
    explicit ConfabLobbySession(const XPlatform::Confab& confab) : m_Confab(confab) {}

    XPlatform::Docket CreatePage(const char* pszForm) const override { return m_Confab.CreateDocket(pszForm); }
    void Send(XPlatform::Docket& page) const override { m_Confab.SendMessage(page); }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        return m_Confab.ReceiveMessage(pszForm, page, puSourceDevice);
    }
    bool IsMaster() const override { return m_Confab.IsMaster(); }
    uint64_t GetMasterDeviceCode() const override { return m_Confab.GetMasterDeviceCode(); }
    uint64_t GetDeviceCode() const override { return m_Confab.GetDeviceCode(); }
    std::vector<LobbyRival> GetRivals() const override;
    uint32_t GetChangeCount() const override { return m_Confab.GetChangeCount(); }
    void SetMatchData(const XPlatform::Docket& data) const override { m_Confab.SetMatchData(data); }

private:
    XPlatform::Confab m_Confab;
};
