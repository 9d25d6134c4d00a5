/*
 * Keeps the state of one signed-in player and tells the target about changes in involvement and
 * presence. Notices go out through the portal pointer, which is not counted; DetachPortal clears
 * it here and in the awarder, and the sending methods then do nothing. A final result takes the
 * same path through SetResult. Changes to the name, the involvement mask and the ban mask move
 * m_ChangeCount, while a new result or new target data does not.
 */
#include "xplatform/Impl/GamerImpl.h"

#include <algorithm>

#include "xbase/XDebug.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/Impl/TargetImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_GamerRealm = RegisterRealm("XPlatform::Gamer");

bool IsLive(Result uResult)
{
    return uResult == kResult_Pending || uResult == kResult_Running;
}

// The first record of the list whose 64-bit code is the one asked for.
template <class Record>
Handle<ObjectImpl> FindByCode(const std::vector<Handle<ObjectImpl>>& list, uint32_t uClassId, uint64_t uCode,
                              uint64_t (Record::*pGet)() const)
{
    // The class test must come before the cast, because the list holds plain ObjectImpl handles.
    // Null entries are passed over.
    for (const Handle<ObjectImpl>& element : list)
        if (element && element->IsKindOf(uClassId) && (static_cast<const Record*>(element.Get())->*pGet)() == uCode)
            return element;
    return {};
}
} // namespace

GamerImpl::GamerImpl(PortalImpl* pPortal, uint64_t uGamerCode, const char* pszName, const Handle<LoginImpl>& login)
    : m_pPortal(pPortal), m_GamerCode(uGamerCode), m_Name(pszName ? pszName : ""), m_Login(login)
{
    TargetUpdateInvolved();
    // Takes the text from m_Name and not from pszName, so a null name arrives as an empty string.
    m_Awarder = new AwarderImpl(pPortal, uGamerCode, m_Name.c_str());
}

GamerImpl::~GamerImpl()
{
    m_Awarder.Reset();
    m_Buddies.clear();
    m_Blocks.clear();
    m_TargetData.Reset();
    m_Login.Reset();
}

void GamerImpl::SetResult(Result uResult)
{
    // A sign-in that has ended keeps its result.
    if (!IsLive(m_Result))
        return;
    // Going between pending and running keeps the portal link; any other result cuts it before it
    // is stored.
    if (!IsLive(uResult))
        DetachPortal();
    m_Result = uResult;
}

void GamerImpl::SetName(const char* pszName)
{
    // The assignment can invalidate a pointer obtained earlier from GetNameText.
    m_Name = pszName ? pszName : "";
    ++m_ChangeCount;
}

void GamerImpl::InsertInvolved(uint32_t uType)
{
    // The mask has 32 bits, and a shift by 32 or more is undefined. With mask 5 (types 0 and 2),
    // type 1 gives 7, while type 2 returns here without a notice.
    if (uType >= 32 || IsInvolved(uType))
        return;
    m_InvolvedMask |= 1u << uType;
    TargetUpdateInvolved();
    ++m_ChangeCount;
}

void GamerImpl::RemoveInvolved(uint32_t uType)
{
    if (uType >= 32 || !IsInvolved(uType))
        return;
    // Clears one bit and leaves the others: mask 7 without type 1 is 7 & ~2 = 5.
    m_InvolvedMask &= ~(1u << uType);
    TargetUpdateInvolved();
    ++m_ChangeCount;
}

bool GamerImpl::Insert_Ban(uint32_t uType)
{
    // The limit needs its own test, since TestBan also answers false beyond it and such a type
    // would otherwise reach the shift.
    if (uType > kBanType_Limit || TestBan(uType))
        return false;
    m_BanMask |= 1u << uType;
    ++m_ChangeCount;
    return true;
}

bool GamerImpl::Remove_Ban(uint32_t uType)
{
    if (uType > kBanType_Limit || !TestBan(uType))
        return false;
    m_BanMask &= ~(1u << uType);
    ++m_ChangeCount;
    return true;
}

Handle<GopherImpl> GamerImpl::SetOnlinePresence(const char* pszMode)
{
    if (!m_pPortal)
        return {};
    Handle<DataPageImpl> page = m_pPortal->CreatePage("PortalSetOnlinePresence");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return {};
    page->MustSetString("PresenceMode", XtsVector<char>(pszMode ? pszMode : ""));
    page->MustSetUint64("GamerCode", m_GamerCode);
    return m_pPortal->Send(page);
}

void GamerImpl::TargetUpdateInvolved()
{
    // A skipped notice does not undo the change: the callers have already stored the new mask and
    // still count it.
    if (!m_pPortal || !m_pPortal->GetMatron())
        return;
    Handle<DataPageImpl> page = m_pPortal->CreatePage("TargetUpdateInvolved");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetUint64("GamerCode", m_GamerCode);
    page->MustSetUint32("Involved", m_InvolvedMask);
    m_pPortal->Push(page);
}

void GamerImpl::DetachPortal()
{
    m_pPortal = nullptr;
    if (m_Awarder)
        m_Awarder->DetachPortal();
}

Handle<ObjectImpl> GamerImpl::FindBuddy(uint64_t uCode) const
{
    return FindByCode(m_Buddies, kClassId_Buddy, uCode, &BuddyImpl::GetCode);
}

Handle<ObjectImpl> GamerImpl::FindBlock(uint64_t uCode) const
{
    return FindByCode(m_Blocks, kClassId_Block, uCode, &BlockImpl::GetValue);
}
} // namespace XPlatform
