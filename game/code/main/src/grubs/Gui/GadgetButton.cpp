/*
 * Keeps a cell's appearance in step with its equipment, its view mode and the focus. SetEquipment
 * stores the numbers that SetViewMode and UpdateLabel read, so it belongs before them. Focus swaps
 * the body to another of the looks measured in ApplyLooks, and losing it derives the resting look
 * again from the view mode. Drawing takes two passes: Layout places the body, then LayoutOverlay
 * places the other children and the glow and lets CreateResources hand a pending icon number to
 * the shader.
 */
#include "grubs/Gui/GadgetButton.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeWidgetParts.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/EquipEnum.h"
#include "xbase/XDebug.h"

// clang-format off
const float g_IconNumbers[61] = {
    64, 1,  4,  2,  3,  5,  15, 16, 10, 11, 34, 24, 12, 7,  14, 25, 6,  64, 64, 32, 53,
    30, 37, 29, 39, 8,  28, 27, 26, 9,  31, 13, 38, 20, 36, 19, 22, 40, 41, 35, 21, 33,
    18, 17, 23, 64, 64, 64, 55, 49, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 54};
// clang-format on

namespace
{
constexpr Gui::Hash c_BoxButton("BoxButton");
constexpr float kDepthEpsilon = 0.00001f;

// An index past the table has no icon.
float IconNumberOf(uint32_t eGadget)
{
    return eGadget < std::size(g_IconNumbers) ? g_IconNumbers[eGadget] : kfNullIcon;
}
} // namespace

GadgetButton::GadgetButton(Gui::Data& reader) : FeBaseButtonImpl(reader)
{
    // The base constructor has already read its part of the record; this takes the fields that
    // follow, so the reader ends up past them.
    FeSpareWordRecord record;
    Gui::ReadFields(record, reader);
    GadgetButton::ApplyLooks();
    ModifyFlags(0, Gui::kBaseFlag_HelpText);
}

GadgetButton::~GadgetButton()
{
    // The glow is held by a reference of its own and is not among the children, so taking down the
    // tree would not release it.
    FeDropGlow(m_Glow);
}

Gui::MeshItemImpl* GadgetButton::FindMesh(const char* pszName) const
{
    return Gui::Cast<Gui::MeshItemImpl>(FindChild(Gui::Hash(pszName)));
}

void GadgetButton::Show(const char* pszChild, bool bShow)
{
    // The visible bit goes to one side of the call and zero to the other, because ModifyFlags
    // reports a bit given in both.
    if (Gui::BaseItemImpl* p = FindChild(Gui::Hash(pszChild)))
        p->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void GadgetButton::ApplyLooks()
{
    UpdateHighlight();
    Gui::MeshItemImpl* pBody = FindMesh("BoxButton");
    if (pBody)
        pBody->SetScaleDepth();
    m_Looks[kIcon_Plain].body = Gui::Text("FEGreyWeaponsBox");
    // This look takes the mesh name the body bears at this moment, so it has to be read before
    // SetIconState below puts the grey mesh in its place.
    m_Looks[kIcon_Available].body = pBody ? pBody->GetMeshName() : Gui::Text();
    m_Looks[kIcon_Highlighted].body = Gui::Text("FERedWeaponsBox");
    for (FeButtonItemImpl::LookRecord& look : m_Looks)
        FeMeasureLook(look);
    // A repeated call keeps the glow already made. Making it needs the loop above to have run,
    // since it is given the measured inverse sizes of the Available look.
    if (!m_Glow)
        m_Glow = FeMakeGlow(this, "FERedWeaponsBoxGlow", pBody ? pBody->GetSize() : Gui::Vector2{},
                            m_Looks[kIcon_Available].fInvWidth, m_Looks[kIcon_Available].fInvHeight, false);
    SetIconState(kIcon_Plain);
    m_Greyscale = 0.0f;
    m_NameOnly = false;
}

void GadgetButton::SetIconState(int32_t nState)
{
    // Dropping other values keeps m_IconState within 0 to 2; PushDepthMode uses it as an index
    // into m_Looks without a test of its own.
    if (nState < kIcon_Plain || nState > kIcon_Highlighted)
        return;
    // Stored before the mesh is looked up, so the state is right even when the cell has no body to
    // show it on.
    m_IconState = nState;
    Gui::MeshItemImpl* pMesh = FindMesh("BoxButton");
    if (!QOR_CHECK(pMesh, "pMesh"))
        return;
    const FeButtonItemImpl::LookRecord& look = m_Looks[nState];
    pMesh->SetInvSize(look.fInvWidth, look.fInvHeight);
    // The same name again would only make the mesh anew.
    if (!look.body.IsEmpty() && !(pMesh->GetMeshName() == look.body))
        pMesh->SetMeshName(look.body);
}

void GadgetButton::SetEquipment(uint32_t eGadget, uint32_t uAmmo, uint32_t uDelay)
{
    m_eGadgetID = eGadget;
    // Bit 25 lies above kBaseFlag_LayoutBits, so setting it does not concern the layout. It stays
    // set until CreateResources has passed the number on.
    m_Flags |= kGadgetFlag_IconPending;
    m_Ammo = uAmmo;
    char szText[32];
    if (uAmmo == kUnlimited)
        std::snprintf(szText, sizeof(szText), "%c%c%c", 0xEF, 0x80, 0xAC);
    else
        std::snprintf(szText, sizeof(szText), "%d", static_cast<int>(uAmmo));
    if (auto* pAmmo = Gui::Cast<Gui::TextItemImpl>(FindChild(Gui::Hash("TextAmmo"))))
        pAmmo->SetText(Gui::Text(szText));
    m_Delay = uDelay;
    if (uDelay < kUnlimited)
        if (auto* pDelay = Gui::Cast<Gui::TextItemImpl>(FindChild(Gui::Hash("TextDelay"))))
        {
            std::snprintf(szText, sizeof(szText), "(%d)", static_cast<int>(uDelay));
            pDelay->SetText(Gui::Text(szText));
        }
}

// With 3 pieces and a delay of 2 the label reads "3 x NAME (2)". A delay of 0, or of 255 and more,
// drops the bracket, and ammunition of 255 puts the symbol where the 3 stands. With m_NameOnly
// set, just NAME remains.
void GadgetButton::UpdateLabel(bool bShow)
{
    if (!bShow)
    {
        SetHelpText(false, Gui::Text());
        return;
    }
    // An index of kEquip_Max or more leaves the middle empty, giving "Gui.WeaponPanel..Prompt",
    // rather than asking GetEquipName for an entry outside the list.
    const std::string key = std::string("Gui.WeaponPanel.") +
                            (m_eGadgetID < kEquip_Max ? EquipEnum::GetEquipName(int32_t(m_eGadgetID)) : "") +
                            ".Prompt";
    const char* pszName = Gui::LookupText(key.c_str());
    char szLabel[512];
    const int nAmmo = static_cast<int>(m_Ammo), nDelay = static_cast<int>(m_Delay);
    const bool bUnlimited = m_Ammo == kUnlimited;
    if (m_NameOnly)
        std::snprintf(szLabel, sizeof(szLabel), "%s", pszName);
    else if (m_Delay > 0 && m_Delay < kUnlimited)
    {
        if (bUnlimited)
            std::snprintf(szLabel, sizeof(szLabel), "%c%c%c x %s (%d)", 0xEF, 0x80, 0xAC, pszName, nDelay);
        else
            std::snprintf(szLabel, sizeof(szLabel), "%d x %s (%d)", nAmmo, pszName, nDelay);
    }
    else if (bUnlimited)
        std::snprintf(szLabel, sizeof(szLabel), "%c%c%c x %s", 0xEF, 0x80, 0xAC, pszName);
    else
        std::snprintf(szLabel, sizeof(szLabel), "%d x %s", nAmmo, pszName);
    SetHelpText(true, Gui::Text(szLabel));
}

void GadgetButton::SetViewMode(int32_t nMode, bool bNameOnly)
{
    // Set ahead of the switch because UpdateLabel, called from its cases, reads it.
    m_NameOnly = bNameOnly;
    const bool bUnlimited = m_Ammo == kUnlimited;
    int32_t nIcon = kIcon_Plain;
    switch (nMode)
    {
    case 0:
    case 3:
        Show("BoxItem", false), Show("TextAmmo", false), Show("TextDelay", false);
        UpdateLabel(false);
        break;
    case 1:
    case 2:
        Show("BoxItem", true), Show("TextAmmo", !bUnlimited), Show("TextDelay", nMode == 1 || m_Delay > 0);
        UpdateLabel(true);
        m_Greyscale = 1.0f;
        break;
    case 4:
        Show("BoxItem", true), Show("TextAmmo", !bUnlimited), Show("TextDelay", false);
        UpdateLabel(true);
        nIcon = kIcon_Available;
        m_Greyscale = 0.0f;
        break;
    case 5:
        Show("BoxItem", true), Show("TextAmmo", true), Show("TextDelay", m_Delay > 0);
        UpdateLabel(true);
        // Mode 5 tells "not now" from "none left": 3 pieces with a delay of 2 give the plain body
        // and greyscale 0, no pieces give the plain body and greyscale 1. With 3 pieces and no
        // delay the body is Available. Unlimited ammunition, being 255, counts as more than 0.
        nIcon = m_Ammo > 0 && m_Delay == 0 ? kIcon_Available : kIcon_Plain;
        m_Greyscale = m_Ammo == 0 ? 1.0f : 0.0f;
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled view mode in GadgetButton::SetViewMode()\"");
        // Leaving here keeps the former m_ViewMode, so the switches in OnFocusLeave and OnClick go
        // on working with a mode they know.
        return;
    }
    // A highlighted cell stays highlighted.
    if (m_IconState != kIcon_Highlighted)
        SetIconState(nIcon);
    m_ViewMode = nMode;
    Gui::InvalidateLayout();
}

void GadgetButton::OnFocusEnter(uint32_t)
{
    FePlaySound("Fendle/HUD/WP_Shift");
    SetIconState(kIcon_Highlighted);
    if (m_Glow)
        m_Glow->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::InvalidateLayout();
}

// Has to choose the same resting look per mode as SetViewMode, which leaves a highlighted body
// alone. If the mode changes from 4 to 1 under the focus, the plain body appears when this runs.
void GadgetButton::OnFocusLeave(uint32_t)
{
    switch (m_ViewMode)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        SetIconState(kIcon_Plain);
        break;
    case 4:
        SetIconState(kIcon_Available);
        break;
    case 5:
        SetIconState(m_Ammo > 0 && m_Delay == 0 ? kIcon_Available : kIcon_Plain);
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled state in GadgetButton::OnFocusLeave\"");
        break;
    }
    if (m_Glow)
        m_Glow->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::InvalidateLayout();
}

void GadgetButton::OnClick(uint32_t uUser)
{
    switch (m_ViewMode)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        FePlaySound("Fendle/Frontend/FE_Back");
        break;
    case 4:
    {
        FePlaySound("Fendle/Frontend/FE_Select");
        // One bit per user: user 2 sets the value 4. An index of kMaxUsers or more leaves no bit,
        // yet its event is still sent.
        if (uUser < Gui::kMaxUsers)
            m_PressedUsers |= static_cast<uint8_t>(1u << uUser);
        // The event lives on the stack and is handled before HandleEvent returns, so a handler
        // must not keep its address.
        Gui::UserEventImpl activated(Gui::kGuiEvent_ButtonActivated, this, uUser);
        HandleEvent(&activated);
        m_PressTimer = kPressPumps;
        RequestPump();
        break;
    }
    // A click in mode 5 makes no sound and sends no event, even while the body has the Available
    // look.
    case 5:
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled state in GadgetButton::OnClick\"");
        break;
    }
}

// The early returns after the flag test leave the pending bit set, so the next LayoutOverlay tries
// again, for instance when the icon mesh has no graphics yet.
void GadgetButton::CreateResources()
{
    if (!AreAnyFlags(kGadgetFlag_IconPending))
        return;
    Gui::MeshItemImpl* pItem = FindMesh("BoxItem");
    Gui::MeshGraphics* pIcon = pItem ? pItem->GetGraphics() : nullptr;
    if (!pIcon)
        return;
    float afBox[6];
    if (FeMeshBox(pItem->GetMeshName().Get(), afBox))
    {
        // Elements 3 and 0 span the width, 4 and 1 the height. A width of 4 gives the inverse size
        // 0.25; a flat mesh gets 1 instead of a division by zero.
        const float fWidth = afBox[3] - afBox[0], fHeight = afBox[4] - afBox[1];
        pItem->SetInvSize(fWidth != 0.0f ? 1.0f / fWidth : 1.0f, fHeight != 0.0f ? 1.0f / fHeight : 1.0f);
    }
    const float fIcon = IconNumberOf(m_eGadgetID);
    const int32_t nResult = pIcon->SetShaderValue("FE_IconList", "IconnumberNum", &fIcon, 1);
    if (!QOR_CHECK(nResult != Gui::kShaderValue_NoShader, "((HRESULT)(hRes) >= 0)") ||
        !QOR_CHECK(nResult != Gui::kShaderValue_NotPixelShader, "pWeaponShader"))
        return;
    // The grey value travels with the icon number, under the same pending bit.
    pIcon->SetShaderValue("FE_IconList", "GreyscaleNum", &m_Greyscale, 1);
    m_Flags &= ~kGadgetFlag_IconPending;
}

// After a true result the caller owes one PopScreenMode, once its children are laid out. A depth
// within 0.00001 of zero counts as flat and pushes nothing.
bool GadgetButton::PushDepthMode(bool bOverlay)
{
    const float fDepth = m_Looks[m_IconState].fDepth;
    Gui::MeshItemImpl* pBody = FindMesh("BoxButton");
    Gui::MeshGraphics* pBodyMesh = pBody ? pBody->GetGraphics() : nullptr;
    if (!(fDepth > kDepthEpsilon || fDepth < -kDepthEpsilon) || !pBodyMesh)
        return false;
    Gui::ScreenMode mode = Gui::GetScreenMode();
    if (!bOverlay)
    {
        // The body stands out twice as deep.
        for (int r = 0; r < 3; ++r)
            mode.m[r][2] *= 2.0f;
    }
    else
    {
        Gui::MeshItemImpl* pItem = FindMesh("BoxItem");
        QOR_CHECK(!(pItem && pItem->GetGraphics()) || IconNumberOf(m_eGadgetID) != kfNullIcon,
                  "(pMeshItem->m_ResMesh == 0) || (g_IconNumbers[m_eGadgetID] != kfNullIcon)");
        // Lifted to the body's front, as deep as its "ActiveLoc" is scaled.
        XMatrix43f locator;
        // With a look depth of 0.5 and an m33 of 2 the overlay is lifted by 1.0. A body without
        // the locator gives a lift of 0.
        const float z = pBodyMesh->GetLocator("ActiveLoc", &locator) ? fDepth * locator.m33 : 0.0f;
        return FePushLiftedMode(mode.pszLayer, z);
    }
    return Gui::PushScreenMode(mode);
}

int32_t GadgetButton::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        FreeResources();
        // The glow is no child: it goes with the cell.
        if (m_Glow)
            m_Glow->FreeResources();
        return nDrawOrder;
    }
    const bool bPushed = PushDepthMode(false);
    // The passes divide the children by index, 0 here and 1 upwards in LayoutOverlay, so the body
    // must come first. Any other order would give an icon or text the body's doubled depth.
    QOR_CHECK(!m_Children.empty() && m_Children[0]->GetName() == c_BoxButton,
              "GetChild(0)->GetItemId() == kMeshItemName");
    if (!m_Children.empty())
        nDrawOrder = m_Children[0]->Layout(nDrawOrder, Gui::Transform::Compose(world, m_Transforms[0]));
    if (bPushed)
        Gui::PopScreenMode();
    return nDrawOrder;
}

int32_t GadgetButton::LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
        return nDrawOrder;
    const bool bPushed = PushDepthMode(true);
    for (size_t i = 1; i < m_Children.size(); ++i)
        nDrawOrder = m_Children[i]->Layout(nDrawOrder, Gui::Transform::Compose(world, m_Transforms[i]));
    // The glow belongs around the body, so it borrows the transform of child 0. The focus methods
    // switch its visible bit.
    if (m_Glow)
        nDrawOrder = m_Glow->Layout(
            nDrawOrder, Gui::Transform::Compose(world, m_Transforms.empty() ? Gui::Transform() : m_Transforms[0]));
    if (bPushed)
        Gui::PopScreenMode();
    // Runs after the children's layout, so that "BoxItem" has had its turn before its graphics are
    // asked for.
    CreateResources();
    UpdateHighlight();
    return nDrawOrder;
}

bool GadgetButton::Register()
{
    return Gui::RegisterType("GadgetButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new GadgetButton(reader);
    });
}
