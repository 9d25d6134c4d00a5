/*
 * Keeps the list of signed-in gamers in step with the platform. Setup ties the portal to a bridge
 * and its matron and looks up the form codes; the open request then carries the logins to sign in.
 * Despatch lets the open and close cycle take its pages first, then routes notices by form code to
 * handlers that work on m_Gamers, or passes them to the children. Inserting, updating, banning and
 * removing gamers raise m_ChangeCount, as does the end of the portal. Setup must succeed before
 * anything that needs the matron or the codes.
 */
#include "xplatform/Impl/PortalImpl.h"

#include <algorithm>
#include <cstdio>

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Targ/Local/PortalAchievements.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_PortalRealm = RegisterRealm("XPlatform::Portal");

const MethodImpl::Cycle c_PortalCycle = {"PortalOpenReq", "PortalOpenAck", "PortalKillReq",
                                         "PortalKillAck", "PortalStopRst", nullptr};
} // namespace

PortalImpl::PortalImpl() : MethodImpl(nullptr, &c_PortalCycle) {}

PortalImpl::~PortalImpl()
{
    // Holders may keep gamers after the portal: they must not reach it.
    for (const Handle<GamerImpl>& gamer : m_Gamers)
        gamer->DetachPortal();
    m_Gamers.clear();
    m_Logins.clear();
    m_Bridge.Reset();
    // OnKill detaches as well; this call covers a portal destroyed without a kill.
    PortalAchievements::Detach(this);
}

void PortalImpl::Setup(const std::vector<Handle<LoginImpl>>& logins, BridgeImpl* pBridge)
{
    // A missing bridge, or one without a matron, is reported and leaves the portal unlinked: no
    // codes are looked up and achievements are not attached.
    if (!QOR_CHECK(pBridge != nullptr && pBridge->GetMatron() != nullptr, "Bridge != 0"))
        return;
    m_Bridge = pBridge;
    SetMatron(pBridge->GetMatron());
    m_Logins = logins;
    // The matron must be set before this line, which reaches the dictionary through it. Holding
    // the codes lets Despatch compare integers instead of form names for each page.
    const Handle<DataDictImpl>& dict = GetMatron()->GetDataDict();
    m_InsertGamerCode = dict->GetRequiredCode("PortalInsertGamer");
    m_UpdateGamerCode = dict->GetRequiredCode("PortalUpdateGamer");
    m_RemoveGamerCode = dict->GetRequiredCode("PortalRemoveGamer");
    m_InsertBanCode = dict->GetRequiredCode("PortalInsertBan");
    m_RemoveBanCode = dict->GetRequiredCode("PortalRemoveBan");
    m_PartyMembersCode = dict->GetRequiredCode("PortalPartyMembers");
    m_SocialNetworkCapsCode = dict->GetRequiredCode("PortalSocialNetworkCaps");
    m_ResendAchievementsCode = dict->GetRequiredCode("PortalResendAchievements");
    m_ResendAwardsCode = dict->GetRequiredCode("PortalResendAwards");
    m_DialogAckCode = dict->GetRequiredCode("DialogAck");
    // Linked only once the codes are in place, since pages handed down to the portal are matched
    // against them.
    pBridge->AddChild(this);
    m_SocialNetworkCaps = 0;
    PortalAchievements::Attach(GetMatron(), this);
}

Handle<GopherImpl> PortalImpl::PromptLogin()
{
    Handle<DataPageImpl> page = CreatePage("PortalPromptLoginReq");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return {};
    page->MustSetUint32("MaxLogins", kMaxLogins);
    return Send(page);
}

Handle<GopherImpl> PortalImpl::SendNamed(const char* pszForm)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataPage != 0"))
        return {};
    return Send(page);
}

void PortalImpl::Award(uint64_t uGamerCode, const char* pszName)
{
    PortalAchievements::Award(uGamerCode, pszName);
}

// The pointer carries no reference: it is good only while something holds the gamer, normally
// m_Gamers. Code that takes the gamer off the list and goes on using it needs a handle of its own,
// as in RemoveGamer.
GamerImpl* PortalImpl::FindGamer(uint64_t uGamerCode) const
{
    const auto it = std::find_if(m_Gamers.begin(), m_Gamers.end(),
                                 [uGamerCode](const Handle<GamerImpl>& g) { return g->GetGamerCode() == uGamerCode; });
    return it != m_Gamers.end() ? it->Get() : nullptr;
}

void PortalImpl::ResendAwards()
{
    for (const Handle<GamerImpl>& gamer : m_Gamers)
        gamer->GetAwarder()->ResendAll();
}

// ---------------------------------------------------------------- the cycle

void PortalImpl::FillOpenRequest(DataPageImpl& page)
{
    // With "auto_portal" every login the bridge holds signs in.
    const Handle<SwitchImpl>& sw = GetMatron()->GetSwitch();
    if (sw && sw->GetAutoPortal() && m_Bridge)
    {
        // Logins given to Setup are reported here, but the bridge's list replaces them all the
        // same.
        QOR_CHECK(m_Logins.empty(), "m_Logins.GetTailSize() == 0");
        m_Logins = m_Bridge->GetLogins();
    }
    HandleVector<ObjectImpl> list;
    for (const Handle<LoginImpl>& login : m_Logins)
    {
        Handle<DataPageImpl> data = CreatePage("PortalLoginData");
        // A login whose page cannot be made is left out of the request; the others still go.
        if (!QOR_CHECK(data, "DataPage != 0"))
            continue;
        data->MustSetUint64("LoginCode", login->GetCode());
        data->MustSetText("LoginName", login->GetName().c_str());
        // Target data is optional: a login without it sends a page with that field unset.
        if (const Handle<DataPageImpl> target = login->GetData())
            data->MustSetPage("TargetLoginData", target);
        // The move passes the page's reference to the temporary handle instead of adding one, and
        // leaves data empty.
        list.PushBack(Handle<ObjectImpl>(std::move(data)));
    }
    page.MustSetVector("LoginList", list);
}

void PortalImpl::UpdateRunning()
{
    PortalAchievements::Pump();
    // A gamer's awarder may not change the list, but hold each all the same.
    for (size_t i = 0; i < m_Gamers.size(); ++i)
    {
        // The loop indexes and reads the size again each round, so a changed list leaves no
        // dangling iterator. The copied handle keeps the awarder alive through both calls even if
        // its gamer goes away in between.
        const Handle<AwarderImpl> awarder = m_Gamers[i]->GetAwarder();
        awarder->Send();
        awarder->Poll();
    }
}

void PortalImpl::OnKill()
{
    PortalAchievements::Detach(this);
}

void PortalImpl::OnEnded()
{
    // A portal whose Setup failed may have no matron.
    if (GetMatron())
        GetMatron()->RemoveForms("Portal");
    ++m_ChangeCount;
}

// ---------------------------------------------------------------- notices

bool PortalImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    if (DespatchCycle(page))
        return true;
    const uint32_t uCode = page->GetFormCode();
    // Code 0 goes to the children before the comparisons, so it cannot match a cached code that is
    // itself 0.
    if (uCode == 0)
        return DespatchChildren(page);
    if (uCode == m_InsertGamerCode)
        InsertGamer(*page);
    else if (uCode == m_UpdateGamerCode)
        UpdateGamer(*page);
    else if (uCode == m_RemoveGamerCode)
        RemoveGamer(*page);
    else if (uCode == m_InsertBanCode || uCode == m_RemoveBanCode)
        ChangeBan(*page, uCode == m_InsertBanCode);
    else if (uCode == m_PartyMembersCode)
        PartyMembers(*page);
    else if (uCode == m_SocialNetworkCapsCode)
        m_SocialNetworkCaps = page->MustGetUint32("SocialNetworkCaps");
    else if (uCode == m_ResendAchievementsCode)
        PortalAchievements::Resend();
    else if (uCode == m_ResendAwardsCode)
        ResendAwards();
    else
    {
        // A dialog's answer is the children's (its code is read only).
        if (uCode == m_DialogAckCode)
            (void)page->MustGetUint32("DialogCode");
        return DespatchChildren(page);
    }
    // The portal's own notices count as handled even when they changed nothing, such as an update
    // for an unknown gamer, so the children do not see them.
    return true;
}

void PortalImpl::InsertGamer(const DataPageImpl& page)
{
    const Result uResult = page.MustGetUint32("Result");
    const uint64_t uGamerCode = page.MustGetUint64("GamerCode");
    const XtsVector<char> name = page.MustGetString("GamerName");
    const uint64_t uLoginCode = page.MustGetUint64("LoginCode");
    const Handle<DataPageImpl> targetData = page.MustGetPage("TargetGamerData");

    // The login is looked up among the bridge's logins, not in m_Logins. An unknown code drops the
    // notice before any gamer is made, and the change count stays as it was.
    Handle<LoginImpl> login;
    if (m_Bridge)
        for (const Handle<LoginImpl>& known : m_Bridge->GetLogins())
            if (known->GetCode() == uLoginCode)
                login = known;
    if (!login)
    {
        std::fputs("  ******  Despatch_InsertGamer    ERROR   \n", stdout);
        return;
    }
    // The result does not decide whether the gamer is added: a failing one is stored on the gamer
    // for others to read.
    Handle<GamerImpl> gamer(new GamerImpl(this, uGamerCode, name.Begin() ? name.Begin() : "", login));
    gamer->SetResult(uResult);
    gamer->SetTargetData(targetData);
    gamer->SetOnlinePresence("Idle");
    // The gamer joins the list before the party is asked for, because PartyMembers only marks
    // gamers it finds there.
    m_Gamers.push_back(gamer);
    std::printf("**** added gamer '%s' with result '%s'\n", "[Debug Only]", GetResultName(uResult));
    PortalAchievements::ReadForGamer(uGamerCode);
    Handle<DataPageImpl> party = CreatePage("PartyMembersReq");
    if (QOR_CHECK(party, "DataPage != 0"))
        Push(party);
    ++m_ChangeCount;
}

void PortalImpl::UpdateGamer(const DataPageImpl& page)
{
    GamerImpl* pGamer = FindGamer(page.MustGetUint64("GamerCode"));
    if (!pGamer)
        return;
    pGamer->SetResult(page.MustGetUint32("Result"));
    pGamer->SetTargetData(page.MustGetPage("TargetGamerData"));
    const XtsVector<char> name = page.MustGetString("GamerName");
    pGamer->SetName(name.Begin() ? name.Begin() : "");
    ++m_ChangeCount;
}

void PortalImpl::RemoveGamer(const DataPageImpl& page)
{
    const uint64_t uGamerCode = page.MustGetUint64("GamerCode");
    const auto it = std::find_if(m_Gamers.begin(), m_Gamers.end(),
                                 [uGamerCode](const Handle<GamerImpl>& g) { return g->GetGamerCode() == uGamerCode; });
    if (it == m_Gamers.end())
        return;
    // This copy keeps the gamer alive past the erase below, which drops the list's reference.
    // Nothing called before that erase may add or remove gamers, or the iterator would no longer
    // be valid.
    const Handle<GamerImpl> gamer = *it;
    // The target hears the gamer is idle while the gamer can still tell it.
    gamer->SetOnlinePresence("Idle");
    gamer->SetResult(page.MustGetUint32("Result"));
    m_Gamers.erase(it);
    ++m_ChangeCount;
}

void PortalImpl::ChangeBan(const DataPageImpl& page, bool bInsert)
{
    GamerImpl* pGamer = FindGamer(page.MustGetUint64("GamerCode"));
    if (!pGamer)
        return;
    // Starting at -1 makes a read that leaves the variable untouched fail the range test below,
    // instead of passing for type 0.
    int32_t nBanType = -1;
    page.CheckField(page.GetSint32("BanType", nBanType), "BanType");
    // The type comes from the target and becomes a shift: one outside the
    // mask's named bits is reported and changes nothing.
    if (!QOR_CHECK(0 <= nBanType && nBanType <= static_cast<int32_t>(kBanType_Limit),
                   "(0 <= BanType) && (BanType <= kBanType_Limit)"))
        return;
    if (bInsert)
        pGamer->Insert_Ban(static_cast<uint32_t>(nBanType));
    else
        pGamer->Remove_Ban(static_cast<uint32_t>(nBanType));
    ++m_ChangeCount;
}

void PortalImpl::PartyMembers(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> members = page.MustGetVector("Members");
    // The codes of the elements that are pages; anything else is reported
    // and skipped.
    std::vector<uint64_t> codes;
    // A party of one counts as no party: with fewer than two members codes stays empty and every
    // gamer is marked as outside.
    if (members.GetTailSize() >= 2)
    {
        // The index is tested before it is lowered, so the unsigned counter never wraps inside the
        // loop: a count of 3 visits 2, 1, 0. The backward order has no effect on the outcome,
        // since codes is only searched for membership.
        for (uint32_t i = members.GetTailSize(); i-- > 0;)
        {
            const Handle<ObjectImpl>& member = members[i];
            if (!QOR_CHECK(member && member->IsKindOf(kClassId_DataPage), "Members[member]->IsKindOf(kClassId_DataPage)"))
                continue;
            uint64_t uCode = 0;
            // The kind test above is what makes this static_cast valid. A page without a readable
            // code is reported and skipped, and the remaining members still count.
            if (QOR_CHECK(static_cast<const DataPageImpl*>(member.Get())->GetUint64("GamerCode", uCode) == kResult_Success,
                          "Res == kResult_Success"))
                codes.push_back(uCode);
        }
    }
    // Each gamer is set either way, so one who has left the party is cleared. With members 101 and
    // 202, gamer 101 becomes true and gamer 303 false.
    for (const Handle<GamerImpl>& gamer : m_Gamers)
        gamer->SetInParty(std::find(codes.begin(), codes.end(), gamer->GetGamerCode()) != codes.end());
}
} // namespace XPlatform
