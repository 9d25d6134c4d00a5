/*
 * Runs the volume bar's looks, glow, segments and arrow hovers. ApplyLooks picks a row by the
 * body's mesh, measures both looks and makes the glow once; the highlight hooks then switch
 * between look 0 and look 1. Layout draws the body first and, in look 0, the other children after
 * it. In look 1 LayoutOverlay draws them instead, after the glow and in a lifted screen mode, so
 * one pass never lays them out twice. The level and the arrow hovers are independent of the look.
 */
#include "grubs/Gui/FeAudioButton.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeWidgetParts.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "xbase/XDebug.h"

namespace
{
struct AudioLookRow
{
    const char* pszNormal;
    const char* pszHighlighted;
    const char* pszGlow;
};
const AudioLookRow c_AudioLooks[] = {
    {"FEAudioBar01", "FEAudioBarRed", "FEAudioBarRedGlow"},
    {"FEAudioBar02", "FEAudioBarRed", "FEAudioBarRedGlow"},
};

constexpr Gui::Hash c_Body("BoxVolumeButton");
constexpr Gui::Hash c_LeftArrow("BoxArrowLeft");
constexpr Gui::Hash c_RightArrow("BoxArrowRight");

void ShowItem(Gui::BaseItemImpl* p, bool bShow)
{
    if (p)
        p->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

Gui::Hash SegmentName(uint32_t n)
{
    // The prefix takes 15 characters, so even the longest int and the terminator fit in 32; n = 3
    // gives "BoxMusicSegment3".
    char szName[32];
    std::snprintf(szName, sizeof(szName), "BoxMusicSegment%d", static_cast<int>(n));
    return Gui::Hash(szName);
}
} // namespace

FeAudioButton::FeAudioButton(Gui::Data& reader) : FeBaseButtonImpl(reader)
{
    m_OverlayMode.pszLayer = "PostProcess:Gui1";
    FeAudioButton::ApplyLooks();
}

FeAudioButton::~FeAudioButton()
{
    FeDropGlow(m_Glow);
}

void FeAudioButton::ApplyLooks()
{
    // Rows are keyed on the normal mesh alone: a body with "FEAudioBar02" takes the second row,
    // while one already wearing "FEAudioBarRed" finds none.
    auto* pBody = Gui::Cast<Gui::MeshItemImpl>(FindChild(c_Body));
    const AudioLookRow* pRow = nullptr;
    if (pBody)
        for (const AudioLookRow& row : c_AudioLooks)
            if (std::strcmp(row.pszNormal, pBody->GetMeshName().IsEmpty() ? "" : pBody->GetMeshName().Get()) == 0)
                pRow = &row;
    // Without a row both bodies keep their names, and SetLook passes over an empty one, so the
    // layout's mesh stays.
    if (QOR_CHECK(pRow != nullptr, "ResourceData->Enabled != 0"))
    {
        m_Looks[0].body = Gui::Text(pRow->pszNormal);
        m_Looks[1].body = Gui::Text(pRow->pszHighlighted);
    }
    m_OverlayDepth = 0.0f;
    m_OverlayMode.pszLayer = "PostProcess:Gui1";
    // Must follow the naming above, since the measuring reads each look's body; SetLook and the
    // glow below use the results.
    for (FeButtonItemImpl::LookRecord& look : m_Looks)
        FeMeasureLook(look);
    SetLook(0);
    // The segments stay as the layout made them.
    m_Volume = kSegments;
    for (Gui::Hash arrow : {c_LeftArrow, c_RightArrow})
        if (Gui::BaseItemImpl* pArrow = FindChild(arrow))
        {
            pArrow->ModifyFlags(0, Gui::kBaseFlag_Active);
            pArrow->SetHandler(&ArrowHandler);
        }
    for (int32_t& nHover : m_ArrowHover)
        nHover = kHover_None;
    // Made once, however often the looks are applied. It gets the highlighted look's inverse size
    // because it surrounds that body.
    if (pRow && pRow->pszGlow[0] && !m_Glow && pBody)
        m_Glow = FeMakeGlow(this, pRow->pszGlow, pBody->GetSize(), m_Looks[1].fInvWidth, m_Looks[1].fInvHeight,
                            m_Look == 1);
    UpdateHighlight();
}

// The arrow's button is its parent: the user data word cannot hold it.
bool FeAudioButton::ArrowHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pButton = Gui::Cast<FeAudioButton>(pItem ? pItem->GetParentImpl() : nullptr);
    const int32_t nType = pEvent->GetType();
    // The kind is tested before the cast below, as the type number alone does not prove that the
    // event carries a user.
    if (!pButton || (nType != Gui::kGuiEvent_PointerEnter && nType != Gui::kGuiEvent_PointerLeave) ||
        !pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId))
        return false;
    const uint32_t uUser = static_cast<Gui::UserEventImpl*>(pEvent)->GetUser();
    // User 2 entering "BoxArrowRight" stores 1 in slot 2, and leaving stores 2, no hover. A user
    // past the table is ignored.
    if (uUser < Gui::kMaxUsers)
        pButton->m_ArrowHover[uUser] = nType == Gui::kGuiEvent_PointerLeave ? kHover_None
                                       : pItem->GetName() == c_LeftArrow    ? kHover_Left
                                                                            : kHover_Right;
    return false;
}

bool FeAudioButton::IsBarBody(const char* pszMesh)
{
    for (const AudioLookRow& row : c_AudioLooks)
        if (pszMesh && std::strcmp(row.pszNormal, pszMesh) == 0)
            return true;
    return false;
}

void FeAudioButton::SetVolume(uint32_t uLevel)
{
    // Level 12 becomes 10. Level 3 shows segments 0 to 2 and hides 3 to 9; an unchanged level
    // touches no segment.
    if (uLevel > kSegments)
        uLevel = kSegments;
    if (uLevel == m_Volume)
        return;
    m_Volume = uLevel;
    for (uint32_t n = 0; n < kSegments; ++n)
        ShowItem(FindChild(SegmentName(n)), n < uLevel);
}

void FeAudioButton::SetLook(int32_t nLook)
{
    if (nLook < 0 || nLook > 1)
        return;
    m_Look = nLook;
    if (auto* pBody = Gui::Cast<Gui::MeshItemImpl>(FindChild(c_Body)))
    {
        // Mesh and inverse size change together, or the new body would be scaled by the old one's
        // measurements.
        pBody->SetInvSize(m_Looks[nLook].fInvWidth, m_Looks[nLook].fInvHeight);
        if (!m_Looks[nLook].body.IsEmpty() && !(pBody->GetMeshName() == m_Looks[nLook].body))
            pBody->SetMeshName(m_Looks[nLook].body);
    }
}

void FeAudioButton::OnFocusEnter(uint32_t)
{
    // Called by UpdateHighlight when the first user highlights the bar. The depth set here lifts
    // the content in LayoutOverlay.
    FePlaySound("Fendle/Frontend/FE_Shift");
    SetLook(1);
    ShowItem(m_Glow, true);
    m_OverlayDepth = kOverlayDepth;
    Gui::InvalidateLayout();
}

void FeAudioButton::OnFocusLeave(uint32_t)
{
    // The normal body returns at once; unlike FeButtonItemImpl, nothing waits for an animation to
    // finish.
    SetLook(0);
    m_OverlayDepth = 0.0f;
    Gui::InvalidateLayout();
    ShowItem(m_Glow, false);
}

void FeAudioButton::CreateResources()
{
    if (m_Glow && m_Glow->AreAnyFlags(Gui::kBaseFlag_Visible))
        m_Glow->CreateResources();
}

void FeAudioButton::FreeResources()
{
    GridItemImpl::FreeResources();
    if (m_Glow)
        m_Glow->FreeResources();
}

int32_t FeAudioButton::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        FreeResources();
        return LayoutOverlay(nDrawOrder, world);
    }
    CreateResources();
    // May call the highlight hooks and so change m_Look; done before the body is drawn, so that
    // the body and the test of m_Look below agree.
    UpdateHighlight();
    const int32_t nBody = FindIndex(c_Body);
    if (nBody >= 0)
        nDrawOrder = m_Children[size_t(nBody)]->Layout(nDrawOrder,
                                                       Gui::Transform::Compose(world, m_Transforms[size_t(nBody)]));
    if (m_Look != 1)
        nDrawOrder = LayoutContent(nDrawOrder, world);
    return LayoutOverlay(nDrawOrder, world);
}

int32_t FeAudioButton::LayoutContent(int32_t nDrawOrder, const Gui::Transform& world)
{
    // m_Children and m_Transforms run in parallel by index. The body is skipped because Layout has
    // already placed it.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (!(m_Children[i]->GetName() == c_Body))
            nDrawOrder = m_Children[i]->Layout(nDrawOrder, Gui::Transform::Compose(world, m_Transforms[i]));
    return nDrawOrder;
}

int32_t FeAudioButton::LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
        return nDrawOrder;
    const int32_t nBody = FindIndex(c_Body);
    if (m_Glow)
    {
        // The glow follows the body's size and slot on every pass, or the whole button's size when
        // there is no body.
        m_Glow->SetSize(nBody >= 0 ? m_Children[size_t(nBody)]->GetSize() : GetSize());
        const Gui::Transform slot = nBody >= 0 ? m_Transforms[size_t(nBody)] : Gui::Transform();
        nDrawOrder = m_Glow->Layout(nDrawOrder, Gui::Transform::Compose(world, slot));
    }
    if (m_Look == 1)
    {
        // The content lifted toward the viewer, above the highlighted bar.
        if (FePushLiftedMode(m_OverlayMode.pszLayer, m_OverlayDepth))
        {
            nDrawOrder = LayoutContent(nDrawOrder, world);
            Gui::PopScreenMode();
        }
    }
    return nDrawOrder;
}

bool FeAudioButton::Register()
{
    return Gui::RegisterType("FeAudioButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeAudioButton(reader);
    });
}
