/*
 * Fills one team slot from a team record or turns it into an empty slot, by finding the layout's
 * children by name and changing their text, mesh and visibility. SetTeam and SetEmpty are static
 * and do nothing for a null button; both work on the same children, so a slot can go from one
 * state to the other repeatedly. What the slot needs from outside comes through FeGetTeamServices,
 * which falls back to built-in defaults. Pointer events on the ready and chat icons go through
 * RecordHover into a per-user hover value that GetStatusHover reads.
 */
#include "grubs/Gui/FeTeamButton.h"

#include <cstdio>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
constexpr Gui::Hash c_Text("TextDescriptive");
constexpr Gui::Hash c_Quadrant("BoxActiveQuadrant1");
constexpr uint32_t c_StatusMyTeams = 0x40;
constexpr int32_t c_Pictures = 4;

FeTeamServices g_DefaultServices;
FeTeamServices* g_pServices = nullptr;

// Null when the child is missing or is not a text item, so callers test one pointer for both
// cases.
Gui::TextItemImpl* TextOf(Gui::BaseItemImpl* pItem)
{
    return Gui::Cast<Gui::TextItemImpl>(pItem);
}
} // namespace

Gui::Colour FeTeamServices::AllianceColour(uint32_t uIndex)
{
    static const Gui::Colour c_aColours[kAllianceColours] = {
        {255, 40, 40, 255}, {40, 90, 255, 255}, {40, 200, 40, 255}, {255, 220, 40, 255}, {200, 200, 200, 255}};
    // Indices past the table share the last entry: 7 gives entry 4, the grey.
    return c_aColours[uIndex < kAllianceColours ? uIndex : kAllianceColours - 1];
}

Gui::Text FeTeamServices::AILevelText(int32_t nLevel)
{
    // Sixteen characters hold any int32_t: the longest, -2147483648, takes 11 and the terminator.
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", nLevel);
    return Gui::Text(sz);
}

bool FeTeamServices::AnyLocalGamerHasStatus(uint32_t)
{
    return false;
}

bool FeTeamServices::IsLocalGamer(int32_t)
{
    return false;
}

int32_t FeTeamServices::LocalPlayerOfGamer(int32_t)
{
    return -1;
}

Gui::BaseItemImpl* FeTeamServices::MakeMarker(int32_t)
{
    return nullptr;
}

void FeSetTeamServices(FeTeamServices* pServices)
{
    // Only the pointer is kept, so the services must outlive their use here or be reset with null
    // first.
    g_pServices = pServices;
}

FeTeamServices* FeGetTeamServices()
{
    return g_pServices ? g_pServices : &g_DefaultServices;
}

FeTeamButton::FeTeamButton(Gui::Data& reader) : FeButtonItemImpl(reader)
{
    // The position is remembered because PlaceMarker later puts another item there, which need not
    // answer to the layout's name. The text colour is saved as well, before SetTeam can replace it
    // with an alliance colour.
    m_ActiveQuadrantIndex = FindIndex(c_Quadrant);
    if (Gui::TextItemImpl* pText = TextOf(FindChild(c_Text)))
        m_DefaultTextColour = pText->GetColour();
}

void FeTeamButton::ShowNamed(const char* pszName, bool bShow) const
{
    // ModifyFlags takes the flags to clear first and the flags to set second, so exactly one of
    // the two carries the visible bit. A child the layout lacks is skipped.
    if (Gui::BaseItemImpl* pItem = FindChild(Gui::Hash(pszName)))
        pItem->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void FeTeamButton::ShowMarker(bool bShow) const
{
    // Works by position, so it reaches whichever item is there now, the layout's own or a marker.
    // The check covers both a quadrant that was not found (-1) and an index past the current
    // children.
    if (m_ActiveQuadrantIndex < 0 || m_ActiveQuadrantIndex >= GetCount())
        return;
    GetChild(m_ActiveQuadrantIndex)
        ->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void FeTeamButton::PlaceMarker(const FeTeamRecordView& team)
{
    FeTeamServices* pServices = FeGetTeamServices();
    // A team with a gamer gets its player from the services, one without uses the record's own
    // number. With the default services a gamer gives -1, so no marker is made.
    const int32_t nPlayer =
        team.nGamer != FeTeamRecordView::kNoGamer ? pServices->LocalPlayerOfGamer(team.nGamer) : team.nLocalPlayer;
    if (nPlayer < 0)
        return;
    Gui::BaseItemImpl* pMarker = pServices->MakeMarker(nPlayer);
    if (!pMarker)
        return;
    // MakeMarker hands over one reference. It is released only after ReplaceAt has put the marker
    // into the list, and ShowMarker then reaches it through the list instead of this pointer.
    ReplaceAt(m_ActiveQuadrantIndex, pMarker);
    pMarker->Release();
    ShowMarker(true);
}

void FeTeamButton::SetTeam(FeTeamButton* pButton, const FeTeamRecordView& team, bool bUseAllianceColour,
                           bool bShowAsAI, int32_t nMaxPictures, bool bOwnTeamLabel)
{
    if (!pButton)
        return;
    FeTeamServices* pServices = FeGetTeamServices();
    if (Gui::TextItemImpl* pText = TextOf(pButton->FindChild(c_Text)))
    {
        pText->SetText(Gui::Text(Gui::LookupText(team.name.IsEmpty() ? "" : team.name.Get())));
        pText->SetAlign(2);
    }
    for (int32_t i = 1; i <= c_Pictures; ++i)
    {
        char szName[24];
        // The names count from 1, BoxImage01 to BoxImage04, while grubPictures counts from 0.
        std::snprintf(szName, sizeof(szName), "BoxImage0%d", static_cast<int>(i));
        auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(pButton->FindChild(Gui::Hash(szName)));
        if (!pMesh)
            continue;
        // Hidden first, so a slot that showed a larger team before keeps no stale pictures. With
        // nGrubs 4 and nMaxPictures 2, images 1 and 2 are shown again and 3 and 4 stay hidden; a
        // maximum of 0 shows none.
        pMesh->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        if (i - 1 < team.nGrubs && (nMaxPictures == -1 || i - 1 < nMaxPictures))
        {
            pMesh->ModifyFlags(0, Gui::kBaseFlag_Visible);
            pMesh->SetMeshName(team.grubPictures[i - 1]);
        }
    }
    // The default colour is written back explicitly, since the same button may have carried an
    // alliance colour for its previous team.
    pButton->SetLookTextColour(kLook_Normal, bUseAllianceColour ? pServices->AllianceColour(team.uAlliance)
                                                                : pButton->m_DefaultTextColour);
    // The state is set to its present value after the look's colour has changed; keep this order
    // so that the new colour is there when the state is applied.
    pButton->SetVisualState(pButton->GetVisualState());
    pButton->ShowNamed("BoxArrow", true);
    if (bShowAsAI)
    {
        pButton->ShowNamed("CPUIndicator", true);
        // The level text sits inside the indicator, so the indicator must be a list before its
        // child can be looked up.
        if (auto* pIndicator = Gui::Cast<Gui::ListItemImpl>(pButton->FindChild(Gui::Hash("CPUIndicator"))))
            if (Gui::TextItemImpl* pLevel = TextOf(pIndicator->FindChild(Gui::Hash("TextCPUValue"))))
                pLevel->SetText(pServices->AILevelText(team.nAILevel));
        // Hidden both by name and by position, because the item at the remembered index may be a
        // marker that replaced the named one.
        pButton->ShowNamed("BoxActiveQuadrant1", false);
        pButton->ShowMarker(false);
        pButton->ShowNamed("BoxTeamNameBG", false);
        pButton->ShowNamed("TextTeamName", false);
    }
    else
    {
        pButton->ShowNamed("CPUIndicator", false);
        pButton->ShowNamed("BoxTeamNameBG", true);
        pButton->ShowNamed("TextTeamName", true);
        if (Gui::TextItemImpl* pName = TextOf(pButton->FindChild(Gui::Hash("TextTeamName"))))
        {
            // The general label replaces the loadout name only if all four conditions hold: the
            // caller asks for it, a local gamer has the status, the team has a rival, and that
            // rival is not local. With the default services it is never used.
            const bool bMyTeams = bOwnTeamLabel && pServices->AnyLocalGamerHasStatus(c_StatusMyTeams) &&
                                  team.nRival != FeTeamRecordView::kNoGamer && !pServices->IsLocalGamer(team.nRival);
            pName->SetText(bMyTeams ? Gui::Text(Gui::LookupText("Gui.MyTeams")) : team.loadoutName);
        }
        if (pButton->m_ActiveQuadrantIndex != -1)
            pButton->PlaceMarker(team);
    }
    static const struct
    {
        const char* pszName;
        Gui::HookFunction pfnHandler;
    } c_aIcons[] = {{"BoxReadyRed", &OnReadyEvent},
                    {"BoxReadyGreen", &OnReadyEvent},
                    {"BoxChatMute", &OnChatEvent},
                    {"BoxChatInactive", &OnChatEvent}};
    // The icons get their handler and the active flag on every SetTeam, for computer teams too;
    // their visibility is not touched here.
    for (const auto& icon : c_aIcons)
        if (Gui::BaseItemImpl* pIcon = pButton->FindChild(Gui::Hash(icon.pszName)))
        {
            pIcon->SetHandler(icon.pfnHandler);
            pIcon->ModifyFlags(0, Gui::kBaseFlag_Active);
        }
}

void FeTeamButton::SetEmpty(FeTeamButton* pButton, uint32_t uTextId)
{
    if (!pButton)
        return;
    // The empty slot's label comes from a text id and uses another alignment than a team's name;
    // SetTeam sets its own alignment again when the slot is filled.
    if (Gui::TextItemImpl* pText = TextOf(pButton->FindChild(c_Text)))
    {
        Gui::TextItem(pText).SetTextId(uTextId);
        pText->SetAlign(1);
    }
    for (int32_t i = 1; i <= c_Pictures; ++i)
    {
        char szName[24];
        std::snprintf(szName, sizeof(szName), "BoxImage0%d", static_cast<int>(i));
        pButton->ShowNamed(szName, false);
    }
    pButton->ShowNamed("BoxArrow", false);
    pButton->ShowNamed("CPUIndicator", false);
    pButton->ShowMarker(false);
    pButton->ShowNamed("BoxTeamNameBG", false);
    pButton->ShowNamed("TextTeamName", false);
    // Undoes an alliance colour left by the team that was here before.
    pButton->SetLookTextColour(kLook_Normal, pButton->m_DefaultTextColour);
    pButton->SetVisualState(pButton->GetVisualState());
}

// The icons' user data word cannot hold the button, so the handler finds
// the slot among the icon's ancestors.
void FeTeamButton::RecordHover(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent, int32_t nOver)
{
    // The user indexes m_StatusHover, so events without a user or with one past the array are
    // dropped first.
    auto* pUserEvent = Gui::Cast<Gui::UserEventImpl>(pEvent);
    if (!pItem || !pUserEvent || pUserEvent->GetUser() >= Gui::kMaxUsers)
        return;
    FeTeamButton* pButton = nullptr;
    // Stops at the nearest team button above the icon, however deeply the layout nests it.
    for (Gui::ListItemImpl* p = pItem->GetParentImpl(); p && !pButton; p = p->GetParentImpl())
        pButton = Gui::Cast<FeTeamButton>(p);
    if (!pButton)
        return;
    // If user 1 enters BoxReadyGreen, entry 1 becomes kHover_Ready; leaving sets it to
    // kHover_None. Other users' entries and other event types change nothing.
    if (pEvent->GetType() == Gui::kGuiEvent_PointerEnter)
        pButton->m_StatusHover[pUserEvent->GetUser()] = nOver;
    else if (pEvent->GetType() == Gui::kGuiEvent_PointerLeave)
        pButton->m_StatusHover[pUserEvent->GetUser()] = kHover_None;
}

bool FeTeamButton::OnReadyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    RecordHover(pItem, pEvent, kHover_Ready);
    // False even when the hover was recorded, so the event is not reported as handled.
    return false;
}

bool FeTeamButton::OnChatEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    RecordHover(pItem, pEvent, kHover_Chat);
    return false;
}

bool FeTeamButton::Register()
{
    return Gui::RegisterType("FeTeamButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeTeamButton(reader);
    });
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("FeTeamServices", g_pServices != nullptr)
