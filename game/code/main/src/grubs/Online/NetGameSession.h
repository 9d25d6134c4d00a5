// What the network game needs of its session and of the rest of the game.
//
// NetGameSession: the match's session: pages made from its dictionary, sent
// to every member (the sender included), taken from the inbox form by form
// with the device the receiving side stamped on them, the rivals, the
// master, the session's state, roaming and failing. ConfabNetGameSession is
// the real one over the game's confab; tests put their own in its place.
//
// NetGameWorld: the game clock, the turn ender, the HUD's commentary and
// menus, the GUI texts, the match spec's binary form, and the network clock
// and state synchronisation beside the network game. The defaults reach the
// game's own entry points where the library can see them; the rest do
// nothing until the game program installs its answers.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"
#include "xplatform/XPlatformServices.h"

class StreamReader;
class StreamWriter;

class NetGameSession
{
public:
    virtual ~NetGameSession() = default;

    virtual XPlatform::Docket CreatePage(const char* pszForm) const = 0;
    // Takes the caller's page.
    virtual void Send(XPlatform::Docket& page) const = 0;
    // The oldest waiting page of the form and the device it came from;
    // false when none waits.
    virtual bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const = 0;
    virtual bool IsMaster() const = 0;
    virtual uint64_t GetMasterDeviceCode() const = 0;
    virtual uint64_t GetDeviceCode() const = 0;
    // Every player of the session, in the session's order.
    virtual std::vector<XPlatform::Rival> GetRivals() const = 0;
    // kResult_Running while the session runs.
    virtual XPlatform::Result GetResult() const = 0;
    virtual void SetRoam(bool bYesNo) const = 0;
    virtual void Fail(XPlatform::Result uResult) const = 0;
};

class ConfabNetGameSession final : public NetGameSession
{
public:
    explicit ConfabNetGameSession(const XPlatform::Confab& confab) : m_Confab(confab) {}

    XPlatform::Docket CreatePage(const char* pszForm) const override { return m_Confab.CreateDocket(pszForm); }
    void Send(XPlatform::Docket& page) const override { m_Confab.SendMessage(page); }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        return m_Confab.ReceiveMessage(pszForm, page, puSourceDevice);
    }
    bool IsMaster() const override { return m_Confab.IsMaster(); }
    uint64_t GetMasterDeviceCode() const override { return m_Confab.GetMasterDeviceCode(); }
    uint64_t GetDeviceCode() const override { return m_Confab.GetDeviceCode(); }
    std::vector<XPlatform::Rival> GetRivals() const override;
    XPlatform::Result GetResult() const override { return m_Confab.GetResult(); }
    void SetRoam(bool bYesNo) const override { m_Confab.SetRoam(bYesNo); }
    void Fail(XPlatform::Result uResult) const override { m_Confab.Fail(uResult); }

private:
    XPlatform::Confab m_Confab;
};

class NetGameWorld
{
public:
    // The network clock's modes.
    enum TimeMode : int32_t
    {
        kTime_Real = 0,
        kTime_Lead = 1,
        kTime_Tail = 2,
        kTime_Free = 3,
        kTime_Stop = 4,
    };
    // The turn ender's signals the network game reads and sets.
    static constexpr int32_t kSignal_None = -1;
    static constexpr int32_t kSignal_Done = 3;
    static constexpr int32_t kSignal_Abort = 4;
    // The logical step.
    static constexpr uint32_t kStepMs = 33;

    virtual ~NetGameWorld() = default;

    // The task manager's time (0 without one).
    virtual uint32_t GetTime();
    // The game time of the step whose task walk applies an equipment page
    // sent now: the clock inside a walk, the clock plus one step outside
    // one (the panel sends from its GUI events, before the walk moves the
    // clock on).
    virtual uint32_t GetEquipTime();
    // The current turn ender's signal, kSignal_None without one.
    virtual int32_t GetTurnEnderSignal() { return kSignal_None; }
    virtual void SetTurnEnderSignal(int32_t nSignal) {}
    // A commentary line on the HUD, when the HUD exists.
    virtual void ShowCommentary(const char* pszText);
    virtual const char* LookupText(const char* pszKey);
    // The in-game menu's flags: bit 0 the menu is open, bit 1 the chat.
    virtual uint8_t GetMenuFlags() { return 0; }
    // Non-zero flags disable the game controls' GUI input; on a receiving
    // machine they also close the equipment panel.
    virtual void ApplyMenuFlags(uint8_t uFlags, bool bReceived) {}
    virtual HRESULT WriteMatchSpec(StreamWriter& rWriter);
    virtual HRESULT ReadMatchSpec(StreamReader& rReader);

    // Network time.
    virtual void TimeInit(const NetGameSession& session) {}
    virtual void TimeDone() {}
    virtual void SetTimeMode(TimeMode eMode) {}
    virtual void TimePump() {}
    // State synchronisation.
    virtual void SyncKick(const NetGameSession& session, bool bLead) {}
    virtual void SyncPump() {}
    virtual bool SyncIsIdle() { return true; }
    virtual void SyncDone() {}
};
