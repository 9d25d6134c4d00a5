#include "grubs/matchsetup/ScreenMuteListHandler.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_Pump = 0;
constexpr int32_t kEvent_Focus = 7;
constexpr int32_t kEvent_Input = 16;
constexpr int32_t kEvent_Button = 29;
constexpr float kBackSeconds = 1.5f;
constexpr uint32_t kUsable = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;
const char* const c_apszRows[ScreenMuteListHandler::kRows] = {"Button0", "Button1", "Button2", "Button3"};

bool IsPresent(const XPlatform::Rival& rival)
{
    const XPlatform::Result uResult = rival.GetResult();
    return rival.IsValid() && (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running);
}

void ShowChild(const Gui::GridItem& parent, const char* pszName, bool bShow)
{
    if (Gui::BaseItem item = parent.FindItem(pszName); item.IsValid())
        item->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

ScreenMuteListHandler::Links g_DefaultLinks;
ScreenMuteListHandler::Links* g_pLinks = &g_DefaultLinks;

// The rival of the match team, when it is still one of the session's.
XPlatform::Rival TeamRival(uint32_t uTeam)
{
    if (uTeam >= g_MatchTeamData.NumTeams)
        return XPlatform::Rival();
    return g_MatchTeamData.Teams[uTeam].GetRival();
}
} // namespace

std::shared_ptr<const NetSession> ScreenMuteListHandler::Links::GetSession()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsValid() ? std::make_shared<ConfabNetSession>(confab) : nullptr;
}

XPlatform::Docket ScreenMuteListHandler::Links::CreatePage(const char* pszForm)
{
    return Platform::GetMatron().CreateDocket(pszForm);
}

void ScreenMuteListHandler::Links::SendToPortal(XPlatform::Docket& page)
{
    const XPlatform::Portal portal = Platform::GetPortal();
    if (portal.IsValid() && page.IsValid())
        portal.Send(page);
    page = XPlatform::Docket();
}

void ScreenMuteListHandler::SetLinks(Links* pLinks)
{
    g_pLinks = pLinks ? pLinks : &g_DefaultLinks;
}

ScreenMuteListHandler::ScreenMuteListHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenMuteListHandler::OnMuteListEvent);
}

ScreenMuteListHandler::~ScreenMuteListHandler()
{
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenMuteListHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenMuteListHandler(parent, screenId);
}

bool ScreenMuteListHandler::OnMuteListEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenMuteListHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleMuteListEvent(pItem, pEvent);
}

bool ScreenMuteListHandler::IsSessionBusy() const
{
    const std::shared_ptr<const NetSession> session = g_pLinks->GetSession();
    if (!session)
        return false;
    const XPlatform::Result uResult = session->GetResult();
    return uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running;
}

uint32_t ScreenMuteListHandler::RivalCounter() const
{
    const std::shared_ptr<const NetSession> session = g_pLinks->GetSession();
    return session ? session->GetChangeCount() : 0;
}

void ScreenMuteListHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    using Row = GuiNavLinks::Row;
    static const Row c_aRows[] = {
        {"Button0", {}, {"Button1", "Back"}, {}, {}},
        {"Button1", {"Button0"}, {"Button2", "Back"}, {}, {}},
        {"Button2", {"Button1"}, {"Button3", "Back"}, {}, {}},
        {"Button3", {"Button2"}, {"Back"}, {}, {}},
        {"Back", {"Button3", "Button2", "Button1", "Button0"}, {}, {}, {}},
    };
    m_NavLinks.AddRows(c_aRows);
}

void ScreenMuteListHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenMuteListHandler::SelectButton(int32_t nRow) const
{
    if (nRow < 0 || nRow >= static_cast<int32_t>(kRows) || !m_Screen.IsValid())
        return;
    Gui::BaseItemImpl* pButton = m_Screen->FindItem(c_apszRows[nRow]);
    if (!pButton)
        return;
    const Gui::ListItem list(m_Screen.Get());
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        list.SetSelectedItem(u, pButton);
}

void ScreenMuteListHandler::OnEnter()
{
    m_bEntered = true;
    BuildNavLinks();
    m_Selection = 0;
    SelectButton(0);
    m_RivalCounter = RivalCounter();
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenMuteListHandler::Refresh()
{
    const std::shared_ptr<const NetSession> session = g_pLinks->GetSession();
    uint32_t uRows = 0;
    const uint32_t uSlots = UserMatchParameters::GetSessionSlots();
    for (uint32_t t = 0; t < uSlots && t < kRows && t < g_MatchTeamData.NumTeams; ++t)
    {
        const XPlatform::Rival rival = TeamRival(t);
        if (!session || !IsPresent(rival) || rival.IsLocal())
            continue;
        m_RowTeams[uRows] = static_cast<uint8_t>(t);
        const Gui::GridItem row(m_Screen.FindItem(c_apszRows[uRows]));
        Gui::TextItem name(row.FindItem("TextDescriptive"));
        name.SetText(Gui::LookupText(static_cast<const char*>(g_MatchTeamData.Teams[t].GetName())));
        if (const uint8_t* pColour = UserMatchParameters::GetAllianceColour(g_MatchTeamData.Teams[t].GetColourIndex()).pColour)
            name.SetColour(Gui::Colour{pColour[0], pColour[1], pColour[2], pColour[3]});
        const bool bMuted = VoiceChatState::IsRivalMuted(rival);
        const bool bTalking = !bMuted && VoiceChatState::IsRivalVoiced(rival) && rival.IsTalking();
        ShowChild(row, "ChatMute", bMuted);
        ShowChild(row, "ChatActive", bTalking);
        ShowChild(row, "ChatInActive", !bMuted && !bTalking);
        if (row.IsValid())
            row->ModifyFlags(0, kUsable);
        ++uRows;
    }
    if (m_Selection >= 0 && static_cast<uint32_t>(m_Selection) >= uRows)
    {
        if (m_Selection > 0)
        {
            --m_Selection;
            SelectButton(m_Selection);
        }
        else
            m_Selection = -1;
    }
    for (uint32_t r = uRows; r < kRows; ++r)
    {
        m_RowTeams[r] = kNoTeam;
        if (Gui::BaseItem row = m_Screen.FindItem(c_apszRows[r]); row.IsValid())
            row->ModifyFlags(kUsable, 0);
    }
    ApplyNavLinks();
}

void ScreenMuteListHandler::UpdateMesh()
{
    Gui::BaseItemImpl* pMesh = m_Screen.IsValid() ? m_Screen->FindItem("GrubMesh") : nullptr;
    if (!pMesh || !pMesh->IsKindOf(FeGrubItemImpl::g_TypeId))
        return;
    const uint32_t uTeam = m_Selection >= 0 && m_Selection < static_cast<int32_t>(kRows) ? m_RowTeams[m_Selection] : kNoTeam;
    const UserTeamData* pTeam = uTeam != kNoTeam ? UserMatchParameters::GetTeamData(uTeam) : nullptr;
    if (!pTeam)
    {
        pMesh->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        return;
    }
    // The preview hidden while "Back" was selected shows again with a row.
    pMesh->ModifyFlags(0, Gui::kBaseFlag_Visible);
    const UserTeamAppearance& look = pTeam->GetAppearance();
    FeTeamLook team;
    team.attachments[0] = static_cast<const char*>(look.m_HeadAttachmentGID);
    team.attachments[1] = static_cast<const char*>(look.m_EyesAttachmentGID);
    team.attachments[2] = static_cast<const char*>(look.m_MouthAttachmentGID);
    team.victoryDance = look.m_VictoryDanceAnimGID.IsEmpty() ? "Victory1" : static_cast<const char*>(look.m_VictoryDanceAnimGID);
    FeGrubRecordView grub;
    if (pTeam->GetNumGrubs() > 0)
    {
        grub.name = static_cast<const char*>(pTeam->GetGrub(0)->GetName());
        grub.className = static_cast<const char*>(pTeam->GetGrub(0)->GetClass());
    }
    auto* pGrub = static_cast<FeGrubItemImpl*>(pMesh);
    pGrub->SetGrubFromTeam(team, grub);
    pGrub->SetMood(FeGrubItemImpl::kMood_Content);
    pGrub->ChooseAnimation();
}

void ScreenMuteListHandler::ToggleMute()
{
    if (!m_bEntered || m_Selection < 0 || m_Selection >= static_cast<int32_t>(kRows))
        return;
    const XPlatform::Rival rival = TeamRival(m_RowTeams[m_Selection]);
    if (IsPresent(rival))
        VoiceChatState::SetRivalMuted(rival, !VoiceChatState::IsRivalMuted(rival));
}

void ScreenMuteListHandler::ShowGamerCard()
{
    if (m_Selection < 0 || m_Selection >= static_cast<int32_t>(kRows))
        return;
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    const XPlatform::Rival rival = TeamRival(m_RowTeams[m_Selection]);
    if (!gamer || !IsPresent(rival))
        return;
    XPlatform::Docket page = g_pLinks->CreatePage("GamerDetailsReq");
    page.SetUint64("RequesterGamerCode", XPlatform::Gamer(gamer.Get()).GetCode());
    page.SetUint64("GamerCode", rival.GetCode());
    page.SetBool("ForLeaderBoard", false);
    g_pLinks->SendToPortal(page);
}

void ScreenMuteListHandler::Leave()
{
    FePopScreen(kBackSeconds, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
    m_bLeaving = true;
}

bool ScreenMuteListHandler::HandleMuteListEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == kEvent_Pump)
    {
        if (!IsSessionBusy())
        {
            if (!m_bLeaving)
                Leave();
        }
        else if (!m_bLeaving)
        {
            if (RivalCounter() == m_RivalCounter)
            {
                Refresh();
                m_Screen->RequestPump();
            }
            else
            {
                OnEnter();
                const std::shared_ptr<const NetSession> session = g_pLinks->GetSession();
                bool bRemote = false;
                for (const XPlatform::Rival& rival : session ? session->GetRivals() : std::vector<XPlatform::Rival>())
                    bRemote = bRemote || (IsPresent(rival) && !rival.IsLocal());
                if (!bRemote)
                    Leave();
                m_Screen->RequestPump();
            }
        }
        return HandleEvent(pItem, pEvent);
    }
    if (m_bLeaving)
        return HandleEvent(pItem, pEvent);
    if (nType == kEvent_Input)
    {
        const auto* pInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) ? static_cast<const Gui::InputEventImpl*>(pEvent) : nullptr;
        if (pInput && pInput->GetChannel() == InputSystem::FindChannel("Ready"))
        {
            ToggleMute();
            return true;
        }
    }
    if (nType == kEvent_Focus)
    {
        const Gui::BaseItemImpl* pFocus = FeEventItem(pEvent);
        const Gui::Hash name = pFocus ? pFocus->GetName() : Gui::Hash();
        bool bKnown = name == Gui::Hash("Back");
        int32_t nRow = -1;
        for (uint32_t r = 0; r < kRows; ++r)
            if (name == Gui::Hash(c_apszRows[r]))
            {
                nRow = static_cast<int32_t>(r);
                bKnown = true;
            }
        if (bKnown)
        {
            m_Selection = nRow;
            UpdateMesh();
        }
    }
    if (nType == kEvent_Button)
        for (const char* pszRow : c_apszRows)
        {
            const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
            if (pFrom && pFrom->GetName() == Gui::Hash(pszRow))
            {
                ShowGamerCard();
                return true;
            }
        }
    return HandleEvent(pItem, pEvent);
}
