// Public handles of the platform services. Each forwards to its service
// object; an empty handle reports kResult_Success, is never busy and
// ignores every command. Open always makes a new service object, which
// replaces the one the handle held (that one loses the handle's
// reference). Sends through the matron and the portal consume the
// caller's page handle.
#pragma once

#include <cstdint>

#include "xplatform/XPlatformHandle.h"
#include "xplatform/XPlatformPlayers.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class MethodImpl;
class MatronImpl;
class BridgeImpl;
class PortalImpl;
class StorageImpl;
class FinderImpl;
class UmpireImpl;
class ConfabImpl;
class OskImpl;

// The operations every method-backed handle shares (the object is a
// method or null).
Result MethodResult(const ObjectImpl* pMethod);
void MethodClose(ObjectImpl* pMethod);

template <class T>
class MethodHandle : public PublicHandle<T>
{
public:
    using PublicHandle<T>::PublicHandle;
    // Ended: the stored result; running: kResult_Running; otherwise
    // kResult_Pending; kResult_Success for an empty handle.
    Result GetResult() const { return MethodResult(this->m_p); }
    bool IsBusy() const
    {
        const Result uResult = GetResult();
        return uResult == kResult_Pending || uResult == kResult_Running;
    }
    // Fails the method without a result unless it is already ending; the
    // kill follows on its next pump.
    void Close() const { MethodClose(this->m_p); }

protected:
    // The open sequence's last steps: the handle takes the new object
    // (set up and opening) in place of the one it held.
    void TakeOpened(ObjectImpl* p)
    {
        p->AddFirstRef();
        this->Adopt(p);
    }
};

class Matron : public MethodHandle<MatronImpl>
{
public:
    Matron() = default;
    void Open(const char* pszAppletConfig);
    void Pump() const;
    // A new page of the form; empty for an empty matron or unknown form.
    Docket CreateDocket(const char* pszForm) const;
    // Takes the caller's page (its handle is emptied) and queues it for
    // the target; an empty matron only drops it.
    void Send(Docket& page) const;
    // Takes the first inbox page of the form; false and the output
    // untouched when none waits.
    bool ReceiveMessage(const char* pszForm, Docket& page) const;
    Script::Datum* GetConfigDatum() const;
    bool IsAutoBridge() const;
};

class Bridge : public MethodHandle<BridgeImpl>
{
public:
    Bridge() = default;
    explicit Bridge(BridgeImpl* p);
    // The parent is the matron.
    void Open(const Object& parent, const char* pszTarget);
    // The platform target's "auto_portal" setting.
    bool IsAutoPortal() const;
    XtsVector<Login> GetLogins() const;
};

class Portal : public MethodHandle<PortalImpl>
{
public:
    Portal() = default;
    explicit Portal(PortalImpl* p);
    // The parent is the bridge.
    void Open(const Object& parent, const XtsVector<Login>& logins);
    XtsVector<Gamer> GetGamers() const;
    // Takes the caller's page; an empty portal or page gives an empty
    // ticket.
    Gopher Send(Docket& page) const;
    Gopher PromptLogin() const;
    bool HasSocialNetworkCap(uint32_t uIndex) const;
    uint32_t GetChangeCount() const;
};

class Storage : public MethodHandle<StorageImpl>
{
public:
    Storage() = default;
    explicit Storage(StorageImpl* p);
    // The parent is the portal.
    void Open(const Object& parent);
};

class Finder : public MethodHandle<FinderImpl>
{
public:
    Finder() = default;
    void Open(const Portal& portal, const XtsVector<Gamer>& gamers, const Docket& search);
    XtsVector<Match> GetMatches() const;
    uint32_t GetChangeCount() const;
    bool IsAutoConfab() const;
};

// The session of a lobby or an online match: its rivals, match messages
// and voice. Sending a message consumes the caller's page handle.
class Confab : public MethodHandle<ConfabImpl>
{
public:
    Confab() = default;
    explicit Confab(ConfabImpl* p);
    void Open(const Portal& portal, const Match& match);
    // The "Master" flag of the open answer; true for an empty handle.
    bool IsMaster() const;
    uint32_t GetChangeCount() const;
    uint64_t GetDeviceCode() const;
    XtsVector<Rival> GetRivals() const;
    Rival FindRival(uint64_t uRivalCode) const;
    // The devices of the rivals still pending, each once, in rival order;
    // the list is emptied first.
    void GetDeviceCodes(XtsVector<uint64_t>& codes) const;
    // Some rival stands for no gamer of this machine.
    bool HasRemoteRival() const;
    Docket CreateDocket(const char* pszForm) const;
    // The caller keeps its page.
    void SetMatchData(const Docket& data) const;
    // Takes the caller's page; an empty confab only drops it.
    void SendMessage(Docket& message) const;
    // The first inbox page of the form, left in the inbox (Peek) or taken
    // out of it; false and the output untouched when none waits.
    bool PeekMessage(const char* pszForm, Docket& message) const;
    bool PeekMessage(uint32_t uFormHash, Docket& message) const;
    bool ReceiveMessage(const char* pszForm, Docket& message) const;
    bool ReceiveMessage(uint32_t uFormHash, Docket& message) const;
    // The same, with the device the message came from: stamped by this
    // machine's session as it took the message from that device's
    // transport, never read from what the sender wrote (0 when unknown).
    bool ReceiveMessage(const char* pszForm, Docket& message, uint64_t* puSourceDevice) const;
    // The device of the session's master (0 before the session said).
    uint64_t GetMasterDeviceCode() const;
    bool ReceiveAnyMessage(Docket& message) const;
    void SetRoam(bool bYesNo) const;
    void SetLock(bool bYesNo) const;
    // Reports "Result != kResult_Success" for success and still passes the
    // result on; the method keeps the worse of its results and is killed.
    void Fail(Result uResult) const;
    void EnableDucking(float fLevel) const;
    // The target's measured send rate; the largest float for an empty
    // handle or while nothing was measured.
    float GetSendRate() const;
};

class Umpire : public MethodHandle<UmpireImpl>
{
public:
    Umpire() = default;
    explicit Umpire(UmpireImpl* p);
    // The parent is the session it keeps score for.
    void Open(const Object& parent);
    // Recorded under the gamer's code: inserted, or replacing the card.
    void SetScoreCard(const Gamer& gamer, const Docket& card) const;
    void EnterPlay() const;
    void LeavePlay() const;
};

class Osk : public MethodHandle<OskImpl>
{
public:
    Osk() = default;
    explicit Osk(OskImpl* p);
    void Open(const Gamer& gamer, const char* pszTitle, const char* pszDefault, const char* pszInstructions,
              const char* pszDescription, uint32_t uMaxLen, bool bObfuscate, bool bForceFocus);
    void OpenFor(const Object& parent, const char* pszTitle, const char* pszDefault, const char* pszInstructions,
                 const char* pszDescription, uint32_t uMaxLen, bool bObfuscate, bool bForceFocus);
    // The text the keyboard received, taken out of it; empty for an empty
    // handle.
    void GetInput(XString& text) const;
    // Whether a text arrived that was not taken yet, an empty one too (an
    // entry accepted empty): GetInput alone cannot tell it from none.
    bool HasInput() const;
    void Deny(const char* pszText) const;
};
} // namespace XPlatform
