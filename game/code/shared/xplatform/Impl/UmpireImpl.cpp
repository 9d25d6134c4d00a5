/*
 * Collects one score card per player and sends the whole set to the target as a single page. Setup
 * links the object to its portal, SetScoreCard fills an ordered tree, and SendCards empties it
 * into the page.
 */
#include "xplatform/Impl/UmpireImpl.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_UmpireRealm = RegisterRealm("XPlatform::Umpire");

const MethodImpl::Cycle c_UmpireCycle = {"UmpireOpenReq", "UmpireOpenAck", "UmpireKillReq",
                                         "UmpireKillAck", "UmpireStopRst", nullptr};
using CardTree = XBptree<uint64_t, Handle<DataPageImpl>, 4>;
} // namespace

UmpireImpl::UmpireImpl() : MethodImpl(nullptr, &c_UmpireCycle) {}

void UmpireImpl::Setup(const Handle<ConfabImpl>& confab, PortalImpl* pPortal)
{
    m_Confab = confab;
    // The confab is already stored when a missing portal ends the setup here.
    if (!QOR_CHECK(pPortal != nullptr, "Portal != 0"))
        return;
    m_pPortal = pPortal;
    m_pBridge = pPortal->GetBridge();
    SetMatron(pPortal->GetMatron());
    pPortal->AddChild(this);
}

void UmpireImpl::SetScoreCard(uint64_t uGamerCode, const Handle<DataPageImpl>& card)
{
    // Replace succeeds only for a player already held, so Insert runs just for a first card.
    if (m_ScoreCards.Replace(uGamerCode, card) == CardTree::kResult_KeyNotFound)
        QOR_CHECK(m_ScoreCards.Insert(uGamerCode, card) == CardTree::kResult_Success, "Res == kResult_Success");
}

void UmpireImpl::SendCards(const char* pszForm)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    HandleVector<ObjectImpl> list;
    CardTree::Iterator it;
    for (m_ScoreCards.Begin(it); !it.IsEnd(); it.Next())
        list.PushBack(Handle<ObjectImpl>(it.GetValue()));
    page->MustSetVector("ScoreCards", list);
    // The list holds its own handles to the cards, so the tree can be emptied before the page
    // leaves.
    m_ScoreCards.Clear();
    Push(page);
}
} // namespace XPlatform
