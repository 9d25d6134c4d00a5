#include "xplatform/XPlatformServices.h"

#include <string>
#include <vector>

#include "xplatform/Impl/BridgeImpl.h"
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
    Handle<DataPageImpl> taken(page.Get());
    page.Reset();
    return taken;
}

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

Result MethodResult(const ObjectImpl* pMethod)
{
    return pMethod ? static_cast<const MethodImpl*>(pMethod)->GetResult() : kResult_Success;
}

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
    Handle<DataPageImpl> taken = TakePage(page);
    if (m_p && taken)
        Get()->Push(taken);
}

bool Matron::ReceiveMessage(const char* pszForm, Docket& page) const
{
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

Confab::Confab(MethodImpl* p)
{
    AssignKind(p, kClassId_Confab);
}

void Confab::Fail(Result uResult) const
{
    QOR_CHECK(uResult != kResult_Success, "Result != kResult_Success");
    if (m_p)
        Get()->FailEx(uResult);
}

Umpire::Umpire(UmpireImpl* p) : MethodHandle(p) {}

void Umpire::SetScoreCard(const Gamer& gamer, const Docket& card) const
{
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
    text = m_p ? XString(Get()->GetInput().c_str()) : XString();
}

void Osk::Deny(const char* pszText) const
{
    if (m_p)
        Get()->Deny(pszText);
}
} // namespace XPlatform
