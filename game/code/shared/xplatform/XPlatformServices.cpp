/*
 * Carries calls on the public handles over to the service objects behind them and gives a fixed
 * default when a handle holds none. The Open functions share one sequence: make a new service
 * object, set it up, open it, and let TakeOpened put it in the handle, so the old object stays
 * held until the new one has been opened. Parents given as a general Object are narrowed by
 * KindOf, and pages that a send consumes pass through TakePage. Answers come back wrapped in
 * public handles or copied into fresh lists. The handles keep no state here beyond the object
 * pointer, so copies of a handle act on the same service.
 */
#include "xplatform/XPlatformServices.h"

#include <cfloat>
#include <string>
#include <vector>

#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/FinderImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/OskImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/StorageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Impl/UmpireImpl.h"

namespace XPlatform
{
namespace
{
// Narrows a general handle to one service class, giving null for an empty handle or an object of
// another kind. T and uClassId are separate arguments that nothing ties together, so each call
// must name a matching pair; the cast relies on it. The result is a bare pointer that takes no
// reference.
template <class T>
T* KindOf(const Object& object, uint32_t uClassId)
{
    ObjectImpl* p = object.Get();
    return p && p->IsKindOf(uClassId) ? static_cast<T*>(p) : nullptr;
}

// A page handed over by a consuming send: the caller's handle is emptied
// and the reference moves to the returned handle.
Handle<DataPageImpl> TakePage(Docket& page)
{
    // The new handle is made before the reset, so the page has an owner throughout; after the
    // reset, Get would no longer yield it.
    Handle<DataPageImpl> taken(page.Get());
    page.Reset();
    return taken;
}

// Gathers the keyboard options for both ways of opening it. Null texts become empty ones, so
// callers may leave out any of them. The two flags are neighbouring bools, and swapping them at a
// call would still compile.
OskImpl::Settings MakeSettings(const char* pszTitle, const char* pszDefault, const char* pszInstructions,
                               const char* pszDescription, uint32_t uMaxLen, bool bObfuscate, bool bForceFocus)
{
    OskImpl::Settings settings;
    settings.title = pszTitle ? pszTitle : "";
    settings.defaultText = pszDefault ? pszDefault : "";
    settings.instructions = pszInstructions ? pszInstructions : "";
    settings.description = pszDescription ? pszDescription : "";
    settings.uMaxLen = uMaxLen;
    settings.bObfuscate = bObfuscate;
    settings.bForceFocus = bForceFocus;
    return settings;
}
} // namespace

// The cast is unchecked, so the object must be a method or null. Success for null is what keeps an
// empty handle from being busy: success is code 0, while IsBusy looks for running (1) or pending
// (2).
Result MethodResult(const ObjectImpl* pMethod)
{
    return pMethod ? static_cast<const MethodImpl*>(pMethod)->GetResult() : kResult_Success;
}

// The handle is not emptied by this, so the caller can still read the method's result afterwards.
void MethodClose(ObjectImpl* pMethod)
{
    if (pMethod)
        static_cast<MethodImpl*>(pMethod)->Fail();
}

void Matron::Open(const char* pszAppletConfig)
{
    MatronImpl* p = new MatronImpl;
    p->SetFileName(pszAppletConfig);
    p->Open();
    TakeOpened(p);
}

void Matron::Pump() const
{
    if (m_p)
        Get()->Pump();
}

Docket Matron::CreateDocket(const char* pszForm) const
{
    return m_p ? Docket(Get()->CreatePage(pszForm)) : Docket();
}

void Matron::Send(Docket& page) const
{
    // Taken before the handle is tested, so the caller loses the page even when nothing can be
    // sent; the local handle then drops its reference on return.
    Handle<DataPageImpl> taken = TakePage(page);
    if (m_p && taken)
        Get()->Push(taken);
}

bool Matron::ReceiveMessage(const char* pszForm, Docket& page) const
{
    // Received into a local handle, so the caller's page is replaced only once a message has
    // really been found.
    Handle<DataPageImpl> taken;
    if (!m_p || !Get()->Recv(pszForm, taken))
        return false;
    page = Docket(taken);
    return true;
}

Script::Datum* Matron::GetConfigDatum() const
{
    return m_p ? Get()->GetAppletData() : nullptr;
}

bool Matron::IsAutoBridge() const
{
    return m_p && Get()->IsAutoBridge();
}

Bridge::Bridge(BridgeImpl* p) : MethodHandle(p) {}

void Bridge::Open(const Object& parent, const char* pszTarget)
{
    BridgeImpl* p = new BridgeImpl;
    p->Setup(KindOf<MatronImpl>(parent, kClassId_Matron), pszTarget);
    p->Open();
    TakeOpened(p);
}

bool Bridge::IsAutoPortal() const
{
    // The setting is reached from the bridge through its matron to the matron's switch; a missing
    // link anywhere on that path answers false.
    const MatronImpl* pMatron = m_p ? Get()->GetMatron() : nullptr;
    return pMatron && pMatron->GetSwitch() && pMatron->GetSwitch()->GetAutoPortal();
}

XtsVector<Login> Bridge::GetLogins() const
{
    XtsVector<Login> list;
    if (m_p)
        CopyHandles(Get()->GetLogins(), list);
    return list;
}

Portal::Portal(PortalImpl* p) : MethodHandle(p) {}

void Portal::Open(const Object& parent, const XtsVector<Login>& logins)
{
    // An empty login handle is copied as a null entry, not skipped, so the copy has the same
    // length and order as the caller's list.
    std::vector<Handle<LoginImpl>> copy;
    for (const Login& login : logins)
        copy.emplace_back(login.Get());
    PortalImpl* p = new PortalImpl;
    p->Setup(copy, KindOf<BridgeImpl>(parent, kClassId_Bridge));
    p->Open();
    TakeOpened(p);
}

XtsVector<Gamer> Portal::GetGamers() const
{
    XtsVector<Gamer> list;
    if (m_p)
        CopyHandles(Get()->GetGamers(), list);
    return list;
}

Gopher Portal::Send(Docket& page) const
{
    Handle<DataPageImpl> taken = TakePage(page);
    if (!m_p || !taken)
        return {};
    return Gopher(Get()->Send(taken));
}

Gopher Portal::PromptLogin() const
{
    return m_p ? Gopher(Get()->PromptLogin()) : Gopher();
}

bool Portal::HasSocialNetworkCap(uint32_t uIndex) const
{
    return m_p && Get()->HasSocialNetworkCap(uIndex);
}

uint32_t Portal::GetChangeCount() const
{
    return m_p ? Get()->GetChangeCount() : 0;
}

Storage::Storage(StorageImpl* p) : MethodHandle(p) {}

void Storage::Open(const Object& parent)
{
    StorageImpl* p = new StorageImpl;
    // The test asks for a method in general, so a parent need not be one particular service to
    // pass.
    p->Setup(KindOf<MethodImpl>(parent, kClassId_Method));
    p->Open();
    TakeOpened(p);
}

void Finder::Open(const Portal& portal, const XtsVector<Gamer>& gamers, const Docket& search)
{
    std::vector<Handle<GamerImpl>> copy;
    for (const Gamer& gamer : gamers)
        copy.emplace_back(gamer.Get());
    FinderImpl* p = new FinderImpl;
    // The search page is shared, not consumed: the caller's handle still holds it after the call.
    p->Setup(copy, Handle<DataPageImpl>(search.Get()), portal.Get());
    p->Open();
    TakeOpened(p);
}

XtsVector<Match> Finder::GetMatches() const
{
    XtsVector<Match> list;
    if (m_p)
        CopyHandles(Get()->GetMatches(), list);
    return list;
}

uint32_t Finder::GetChangeCount() const
{
    return m_p ? Get()->GetChangeCount() : 0;
}

bool Finder::IsAutoConfab() const
{
    return m_p && Get()->IsAutoConfab();
}

Confab::Confab(ConfabImpl* p) : MethodHandle(p) {}

void Confab::Open(const Portal& portal, const Match& match)
{
    ConfabImpl* p = new ConfabImpl;
    p->Setup(portal.Get(), Handle<MatchImpl>(match.Get()));
    p->Open();
    TakeOpened(p);
}

bool Confab::IsMaster() const
{
    // Unlike the other yes/no queries here, this one answers true without a session, so code that
    // runs only on the master also runs when there is none.
    return !m_p || Get()->IsMaster();
}

uint32_t Confab::GetChangeCount() const
{
    return m_p ? Get()->GetChangeCount() : 0;
}

uint64_t Confab::GetDeviceCode() const
{
    return m_p ? Get()->GetDeviceCode() : 0;
}

XtsVector<Rival> Confab::GetRivals() const
{
    XtsVector<Rival> list;
    if (m_p)
        CopyHandles(Get()->GetRivals(), list);
    return list;
}

Rival Confab::FindRival(uint64_t uRivalCode) const
{
    return m_p ? Rival(Get()->FindRival(uRivalCode)) : Rival();
}

void Confab::GetDeviceCodes(XtsVector<uint64_t>& codes) const
{
    // Cleared before the handle is tested, so an empty handle leaves an empty list and not the
    // codes of an earlier call.
    codes.Clear();
    if (!m_p)
        return;
    std::vector<uint64_t> found;
    Get()->GetDeviceCodes(found);
    for (uint64_t uCode : found)
        codes.PushBack(uCode);
}

bool Confab::HasRemoteRival() const
{
    return m_p && Get()->HasRemoteRival();
}

Docket Confab::CreateDocket(const char* pszForm) const
{
    return m_p ? Docket(Get()->CreatePage(pszForm)) : Docket();
}

void Confab::SetMatchData(const Docket& data) const
{
    if (m_p)
        Get()->SetMatchData(Handle<DataPageImpl>(data.Get()));
}

void Confab::SendMessage(Docket& message) const
{
    Handle<DataPageImpl> taken = TakePage(message);
    if (m_p)
        Get()->Send(taken);
}

namespace
{
// Shared last step of the peek and receive calls. The page comes by reference because the call
// that fills it is an argument of the same call: whatever order the arguments are evaluated in,
// the page is read only in here, after it was filled.
bool Deliver(bool bFound, Handle<DataPageImpl>& page, Docket& out)
{
    if (bFound)
        out = Docket(page);
    return bFound;
}
} // namespace

bool Confab::PeekMessage(const char* pszForm, Docket& message) const
{
    return PeekMessage(HashName(pszForm), message);
}

bool Confab::PeekMessage(uint32_t uFormHash, Docket& message) const
{
    Handle<DataPageImpl> page;
    return m_p && Deliver(Get()->PeekByHash(uFormHash, page), page, message);
}

bool Confab::ReceiveMessage(const char* pszForm, Docket& message) const
{
    return ReceiveMessage(HashName(pszForm), message);
}

bool Confab::ReceiveMessage(uint32_t uFormHash, Docket& message) const
{
    Handle<DataPageImpl> page;
    return m_p && Deliver(Get()->RecvByHash(uFormHash, page), page, message);
}

bool Confab::ReceiveMessage(const char* pszForm, Docket& message, uint64_t* puSourceDevice) const
{
    Handle<DataPageImpl> page;
    // With an empty handle the right side is not evaluated, so the source device keeps whatever
    // value the caller gave it.
    return m_p && Deliver(Get()->RecvByHash(HashName(pszForm), page, puSourceDevice), page, message);
}

uint64_t Confab::GetMasterDeviceCode() const
{
    return m_p ? Get()->GetMasterDeviceCode() : 0;
}

bool Confab::ReceiveAnyMessage(Docket& message) const
{
    Handle<DataPageImpl> page;
    return m_p && Deliver(Get()->RecvAny(page), page, message);
}

void Confab::SetRoam(bool bYesNo) const
{
    if (m_p)
        Get()->SetRoam(bYesNo);
}

void Confab::SetLock(bool bYesNo) const
{
    if (m_p)
        Get()->SetLock(bYesNo);
}

void Confab::Fail(Result uResult) const
{
    // The check stands before the handle test, so passing success is reported for an empty handle
    // too.
    QOR_CHECK(uResult != kResult_Success, "Result != kResult_Success");
    if (m_p)
        Get()->FailEx(uResult);
}

void Confab::EnableDucking(float fLevel) const
{
    if (m_p)
        Get()->EnableDucking(fLevel);
}

float Confab::GetSendRate() const
{
    // A caller that takes the smaller of this rate and its own limit gets its own limit when there
    // is no session.
    return m_p ? Get()->GetSendRate() : FLT_MAX;
}

Umpire::Umpire(UmpireImpl* p) : MethodHandle(p) {}

void Umpire::Open(const Object& parent)
{
    ConfabImpl* pConfab = KindOf<ConfabImpl>(parent, kClassId_Confab);
    UmpireImpl* p = new UmpireImpl;
    // The portal is taken from the session, so the two belong together; a parent that is no
    // session gives null for both, and the umpire is still opened.
    p->Setup(Handle<ConfabImpl>(pConfab), pConfab ? pConfab->GetPortal() : nullptr);
    p->Open();
    TakeOpened(p);
}

void Umpire::SetScoreCard(const Gamer& gamer, const Docket& card) const
{
    // The card is filed by the gamer's code, not by the handle, so two handles with the same code
    // share one card.
    if (m_p)
        Get()->SetScoreCard(gamer.GetCode(), Handle<DataPageImpl>(card.Get()));
}

void Umpire::EnterPlay() const
{
    if (m_p)
        Get()->EnterPlay();
}

void Umpire::LeavePlay() const
{
    if (m_p)
        Get()->LeavePlay();
}

Osk::Osk(OskImpl* p) : MethodHandle(p) {}

void Osk::Open(const Gamer& gamer, const char* pszTitle, const char* pszDefault, const char* pszInstructions,
               const char* pszDescription, uint32_t uMaxLen, bool bObfuscate, bool bForceFocus)
{
    OskImpl* p = new OskImpl;
    p->SetupForGamer(Handle<GamerImpl>(gamer.Get()), MakeSettings(pszTitle, pszDefault, pszInstructions,
                                                                  pszDescription, uMaxLen, bObfuscate, bForceFocus));
    p->Open();
    TakeOpened(p);
}

void Osk::OpenFor(const Object& parent, const char* pszTitle, const char* pszDefault, const char* pszInstructions,
                  const char* pszDescription, uint32_t uMaxLen, bool bObfuscate, bool bForceFocus)
{
    OskImpl* p = new OskImpl;
    p->Setup(KindOf<MethodImpl>(parent, kClassId_Method), MakeSettings(pszTitle, pszDefault, pszInstructions,
                                                                       pszDescription, uMaxLen, bObfuscate,
                                                                       bForceFocus));
    p->Open();
    TakeOpened(p);
}

void Osk::GetInput(XString& text) const
{
    // The output is overwritten in either case. Ask HasInput first where an accepted empty text
    // matters, since this call takes the text away.
    text = m_p ? XString(Get()->GetInput().c_str()) : XString();
}

bool Osk::HasInput() const
{
    return m_p && Get()->HasInput();
}

void Osk::Deny(const char* pszText) const
{
    if (m_p)
        Get()->Deny(pszText);
}
} // namespace XPlatform
