/*
 * Gives a menu button its looks and its click behaviour. ApplyLooks finds the table row for the
 * body's mesh and fills three look records, which SetVisualState puts on the body, arrow and text.
 * The highlight hooks set pending flags; OnPump keeps layouts coming while any is set, and
 * UpdateHighlight clears them once the body's animation has finished. Layout draws the body, then
 * the other children, which a highlighted button draws lifted in an overlay pass along with its
 * glow. A click goes to the chat topic, then to the event chain, and last to the target screen.
 */
#include "grubs/Gui/FeButtonItemImpl.h"

#include <cstring>

#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiChatImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Core.h"

namespace
{
constexpr Gui::Colour c_Red = {255, 148, 20, 52};
constexpr Gui::Colour c_Blue = {255, 17, 0, 74};
constexpr Gui::Colour c_White = {255, 255, 255, 255};

// Each row holds the normal, disabled, highlighted and glow meshes and the highlighted text's back
// colour. The normal mesh is the key and must be unique, since the first match wins. An empty glow
// name means that the button gets no glow.
const FeButtonLookRow c_LookTable[] = {
    {"FEButtonWhite", "FEButtonGrey", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEButtonWhite02", "FEButtonGrey02", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEButtonWhite03", "FEButtonGrey03", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEButtonWhite04", "FEButtonGrey04", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEButtonWhiteSmall", "FEButtonGreySmall", "FEButtonRedSmall", "FEButtonRedSmGlow", c_Red},
    {"FEButtonWhiteSmall02", "FEButtonGreySmall02", "FEButtonRedSmall", "FEButtonRedSmGlow", c_Red},
    {"FEButtonWhiteSmall03", "FEButtonGreySmall03", "FEButtonRedSmall", "FEButtonRedSmGlow", c_Red},
    {"FEButtonWhiteSmall04", "FEButtonGreySmall04", "FEButtonRedSmall", "FEButtonRedSmGlow", c_Red},
    {"FEButtonToggle01", "FEButtonToggleGrey", "FEButtonToggleBlue", "FEButtonToggleBlueGlow", c_Blue},
    {"FEButtonToggle02", "FEButtonToggleGrey", "FEButtonToggleBlue", "FEButtonToggleBlueGlow", c_Blue},
    {"FEButtonToggleB01", "FEButtonToggleGrey", "FEButtonToggleBlueB", "FEButtonToggleBlueGlow", c_Blue},
    {"FEButtonToggleB02", "FEButtonToggleGrey", "FEButtonToggleBlueB", "FEButtonToggleBlueGlow", c_Blue},
    {"FEButtonBlue", "FEButtonGrey", "FEButtonBlueSelect", "FEButtonBlueSelGlow", c_Blue},
    {"FEButtonBlue02", "FEButtonGrey02", "FEButtonBlueSelect", "FEButtonBlueSelGlow", c_Blue},
    {"FEButtonBlueSmall", "FEButtonGreySmall", "FEButtonBlueSmallSelect", "FEButtonBlueSmSelGlow", c_Blue},
    {"FEButtonBlueSmall02", "FEButtonGreySmall02", "FEButtonBlueSmallSelect", "FEButtonBlueSmSelGlow", c_Blue},
    {"FEPickListButton01", "FEButtonGrey", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEPickListButton02", "FEButtonGrey02", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEPickListButton03", "FEButtonGrey03", "FEButtonRed", "FEButtonRedGlow", c_Red},
    {"FEReplayBox", "FEReplayBox", "FEReplayBoxRed", "FEReplayBoxRedGlow", c_Red},
    {"FEButtonTeamSel01", "FEButtonTeamSel01", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonTeamSel02", "FEButtonTeamSel02", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonTeamSel03", "FEButtonTeamSel03", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonTeamSel04", "FEButtonTeamSel04", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonPlaySlot01", "FEButtonGreyPlSlot01", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonPlaySlot02", "FEButtonGreyPlSlot02", "FEButtonRedPlaySlot", "FEButtonRedPlSlotGlow", c_Red},
    {"FEButtonCustBlue", "FEButtonCustGrey", "FEButtonCustRed", "FEButtonCustRedGlow", c_Red},
    {"FEButtonCustWhite", "FEButtonCustGrey", "FEButtonCustRed", "FEButtonCustRedGlow", c_Red},
    {"FEButtonWhiteArrow", "FEButtonGreyArrow", "FEButtonRedArrow", "FEButtonRedArrGlow", c_Red},
    {"FEButtonWhiteArrWide", "FEButtonGreyArrWide", "FEButtonRedArrWide", "FEButtonRedArrGlowWide", c_Red},
    {"FEButtonWhiteArrBack", "FEButtonGreyArrBack", "FEButtonRedArrBack", "FEButtonRedArrBkGlow", c_Red},
    {"FEButtonWhiteArrBackWide", "FEButtonGreyArrBackWide", "FEButtonRedArrBkWide", "FEButtonRedArrBkGlowWide", c_Red},
    {"FEAudioBar01", "FEAudioBar01", "FEAudioBarRed", "FEAudioBarRedGlow", c_Red},
    {"FEAudioBar02", "FEAudioBar01", "FEAudioBarRed", "FEAudioBarRedGlow", c_Red},
    {"FEArrowWhiteSmall", "FEArrowDarkSmall", "FEArrowRedSmall", "FEArrowRedSmallGlow", c_Red},
    {"FEArrowWhiteUp", "FEArrowGreyUp", "FEArrowRedUp", "FEArrowRedGlow", c_Red},
    {"FELeaderBCriteriaBar", "FELeaderBCriteriaBar", "FELeaderBCritBarRed", "FELeaderBCritBarRedGlow", c_Red},
    {"FEBrownWeaponsBox", "FEButtonCustGrey", "FEButtonCustRed", "FEButtonCustRedGlow", c_Red},
    {"FEPlayButtonWhite", "FEButtonCustGrey", "FEPlayButtonRed", "FEPlayButtonRedGlow", c_Red},
    {"FE_LandEdButtonBack", "FEButtonCustGrey", "FEButtonLandGen", "FEButtonLandGenGlow", c_Red},
    {"FE_LandEdButtonBackBlue", "FEButtonCustGrey", "FEToggleLandGen", "FEToggleLandGenGlow", c_Red},
    {"FEArrowDarkSmall", "FEArrowDarkSmall", "FEArrowWhiteSmall", "", c_Red},
    {"FEDoubleArrowWhiteUp", "FEDoubleArrowGreyUp", "FEDoubleArrowsUp", "FEDoubleArrowRedGlow", c_Red},
};

// The pad glyphs: the child, and the mesh of its own that the layout may
// give it and that the button clears.
struct PadGlyph
{
    const char* pszChild;
    const char* pszMesh;
};
constexpr PadGlyph c_PadGlyphs[] = {{"BoxPadA", "FEPadA"}, {"BoxPadB", "FEPadB"}, {"BoxPadX", "FEPadX"}};

constexpr Gui::Hash c_BoxButton("BoxButton");
constexpr Gui::Hash c_TextDescriptive("TextDescriptive");
constexpr Gui::Hash c_PadA("BoxPadA");
// Work that waits for the body's animation. A new waiting flag must be added here, or OnPump will
// not keep the layouts coming that finish it.
constexpr uint32_t c_PendingFlags = kButtonFlag_ReturnToNormal | kButtonFlag_Settling | kButtonFlag_ReleasePending;

// The box of the mesh's scene root as the resource manager loaded it.
bool EngineMeshBox(const char* pszMesh, float afBox[6])
{
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    IXBaseResourceDescriptor* pDescriptor = pManager ? pManager->FindDescriptor(pszMesh) : nullptr;
    // The type is compared first because the cast below is unchecked; a descriptor of another kind
    // counts as having no box.
    if (!pDescriptor || pDescriptor->GetType() != XMeshDescriptor::GetStaticType())
        return false;
    const XNode* pRoot = static_cast<XMeshDescriptor*>(pDescriptor)->GetGraphRootNode();
    if (!pRoot || pRoot->m_BoundBox.IsEmpty())
        return false;
    const XBoundBox& box = pRoot->m_BoundBox;
    // Minimum corner first, then maximum, so entries 3 - 0, 4 - 1 and 5 - 2 give width, height and
    // depth, as FeMeasureLook reads them.
    const float afValues[6] = {box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z};
    std::memcpy(afBox, afValues, sizeof(afValues));
    return true;
}

// Never null, as FeSetMeshBoxSource puts the engine's source back when given null; callers use it
// without a test.
FeMeshBoxSource g_pfnMeshBox = &EngineMeshBox;

bool StartsWith(const char* psz, const char* pszPrefix)
{
    return std::strncmp(psz, pszPrefix, std::strlen(pszPrefix)) == 0;
}

Gui::BaseItemImpl* MakeButton(Gui::Data& reader)
{
    return new FeButtonItemImpl(reader);
}
} // namespace

void FeSetMeshBoxSource(FeMeshBoxSource pfnSource)
{
    g_pfnMeshBox = pfnSource ? pfnSource : &EngineMeshBox;
}

void FeButtonItemRecord::Read(Gui::Data& reader)
{
    Gui::ReadFields(*this, reader);
}

void FeButtonItemRecord::Write(Gui::RecordWriter& writer) const
{
    Gui::WriteFields(*this, writer);
}

void FeMeasureLook(FeButtonItemImpl::LookRecord& look)
{
    // These values stand when the look has no body or its mesh has no box.
    look.fInvWidth = look.fInvHeight = 1.0f;
    look.fDepth = 0.0f;
    float afBox[6];
    if (look.body.IsEmpty() || !g_pfnMeshBox(look.body.Get(), afBox))
        return;
    const float fWidth = afBox[3] - afBox[0], fHeight = afBox[4] - afBox[1];
    // A box 4 wide and 0.5 high gives 0.25 and 2. A flat side gives 1 and so avoids a division by
    // zero.
    look.fInvWidth = fWidth > 0.0f ? 1.0f / fWidth : 1.0f;
    look.fInvHeight = fHeight > 0.0f ? 1.0f / fHeight : 1.0f;
    look.fDepth = afBox[5] - afBox[2];
}

bool FeMeshBox(const char* pszMesh, float afBox[6])
{
    // A null name is refused here, because the source itself does not test for it.
    return pszMesh && g_pfnMeshBox(pszMesh, afBox);
}

const FeButtonLookRow* FeFindButtonLook(const char* pszNormal)
{
    // The name must not be null. The row returned lies in the constant table, so a button may keep
    // the pointer for as long as it lives.
    for (const FeButtonLookRow& row : c_LookTable)
        if (std::strcmp(row.pszNormal, pszNormal) == 0)
            return &row;
    return nullptr;
}

FeButtonItemImpl* FeAsMenuButton(Gui::BaseItemImpl* pItem)
{
    return pItem && pItem->IsKindOf(FeButtonItemImpl::g_TypeId) ? static_cast<FeButtonItemImpl*>(pItem) : nullptr;
}

FeButtonItemImpl::FeButtonItemImpl(Gui::Data& reader) : FeBaseButtonImpl(reader)
{
    FeButtonItemRecord record;
    // The base constructor has already taken its part from the reader; this record follows it, so
    // the order of reading must match the order of the data.
    record.Read(reader);
    m_TargetScreen = record.uTargetScreen;
    m_NoNavigation = record.uNoNavigation != 0;
    m_ChatTopic = record.uChatTopic;
    m_Silent = record.uSilent != 0;
    m_OverlayMode.pszLayer = "PostProcess:Gui1";
    if (!Gui::Hash(m_ChatTopic).IsEmpty())
        Gui::ChatSubscribe(Gui::Hash(m_ChatTopic), this);
    FeButtonItemImpl::ApplyLooks();
}

FeButtonItemImpl::~FeButtonItemImpl()
{
    if (m_Glow)
    {
        // The parent link is cut before the release: if someone else still holds the glow, it must
        // not point to a destroyed button.
        m_Glow->SetParent(nullptr);
        m_Glow->Release();
        m_Glow = nullptr;
    }
}

Gui::MeshItemImpl* FeButtonItemImpl::FindMesh(const char* pszName) const
{
    // Gives null both when there is no such child and when it is not a mesh, so callers test the
    // result.
    return Gui::Cast<Gui::MeshItemImpl>(FindChild(Gui::Hash(pszName)));
}

Gui::TextItemImpl* FeButtonItemImpl::FindTextChild() const
{
    return Gui::Cast<Gui::TextItemImpl>(FindChild(c_TextDescriptive));
}

void FeButtonItemImpl::ShowChild(Gui::BaseItemImpl* pItem, bool bShow)
{
    // A null item is accepted, so callers can pass the glow or a child that the layout may lack.
    if (pItem)
        pItem->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible),
                           bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void FeButtonItemImpl::ApplyLooks()
{
    Gui::MeshItemImpl* pBody = FindMesh("BoxButton");
    const FeButtonLookRow* pRow = nullptr;
    if (pBody)
    {
        // Looks up the mesh the body wears now, so the body must have its normal mesh when the
        // looks are applied. "FEButtonBlue", for example, gives "FEButtonGrey" when disabled and
        // "FEButtonBlueSelect" when highlighted.
        pRow = FeFindButtonLook(pBody->GetMeshName().Get());
        // A body the table does not know keeps the layout's meshes.
        if (QOR_CHECK(pRow != nullptr, "m_ResourceData->Enabled != 0"))
        {
            m_LookRecord = pRow;
            m_Looks[kLook_Normal].body = Gui::Text(pRow->pszNormal);
            m_Looks[kLook_Disabled].body = Gui::Text(pRow->pszDisabled);
            m_Looks[kLook_Highlighted].body = Gui::Text(pRow->pszHighlighted);
        }
    }
    if (Gui::TextItemImpl* pText = FindTextChild())
    {
        // The layout's own colours serve the normal and disabled looks. The highlighted look has
        // white text on the row's back colour, or on the layout's when there is no row.
        m_TextColour = pText->GetColour();
        m_TextBackColour = pText->GetBackColour();
        for (int32_t nLook : {kLook_Disabled, kLook_Normal})
        {
            m_Looks[nLook].text = m_TextColour;
            m_Looks[nLook].back = m_TextBackColour;
        }
        m_Looks[kLook_Highlighted].text = c_White;
        m_Looks[kLook_Highlighted].back = pRow ? pRow->back : m_TextBackColour;
    }
    m_Depth = 0.0f;
    m_OverlayMode.pszLayer = "PostProcess:Gui1";
    // Comes after the bodies are named and before SetVisualState, which hands the inverse sizes to
    // the body and takes the depth.
    for (LookRecord& look : m_Looks)
        FeMeasureLook(look);
    SetVisualState(kLook_Normal);
    // The test of m_Glow keeps a second call from making another glow and losing the first.
    if (pRow && pRow->pszGlow[0] && !m_Glow && pBody)
    {
        m_Glow = new Gui::MeshItemImpl();
        // The button's own reference, given back in the destructor.
        m_Glow->AddRef();
        // The button's, though not among its children: laid out only by
        // the overlay pass.
        m_Glow->SetParent(this);
        m_Glow->SetHandler(nullptr);
        m_Glow->SetUserData(0);
        m_Glow->SetName(Gui::Hash("Glow"));
        m_Glow->SetMeshName(Gui::Text(pRow->pszGlow));
        m_Glow->SetSize(pBody->GetSize());
        // The highlighted body's inverse size, not the glow mesh's own, so that the glow is scaled
        // like the body it surrounds.
        m_Glow->SetInvSize(m_Looks[kLook_Highlighted].fInvWidth, m_Looks[kLook_Highlighted].fInvHeight);
        ShowChild(m_Glow, m_VisualState == kLook_Highlighted);
    }
    if (Gui::MeshItemImpl* pArrow = FindMesh("BoxArrow"); pArrow && pRow)
    {
        // The arrow's mesh is looked up in the same table: "FEArrowWhiteSmall" gives
        // "FEArrowDarkSmall" and "FEArrowRedSmall". An arrow without a row gets empty names, which
        // SetVisualState leaves alone.
        const FeButtonLookRow* pArrowRow = FeFindButtonLook(pArrow->GetMeshName().Get());
        m_Looks[kLook_Normal].arrow = Gui::Text(pArrowRow ? pArrowRow->pszNormal : "");
        m_Looks[kLook_Disabled].arrow = Gui::Text(pArrowRow ? pArrowRow->pszDisabled : "");
        m_Looks[kLook_Highlighted].arrow = Gui::Text(pArrowRow ? pArrowRow->pszHighlighted : "");
    }
    const char* pszNormal = m_Looks[kLook_Normal].body.Get();
    // "FEButtonWhiteArrBack" counts as an arrow by the second prefix; "FEDoubleArrowWhiteUp"
    // begins with neither and keeps the select sound.
    m_ArrowSound = StartsWith(pszNormal, "FEArrow") || StartsWith(pszNormal, "FEButtonWhiteArr");
    // Shown again by OnFocusEnter, as the pad's glyph belongs to the highlighted button only.
    ShowChild(FindChild(c_PadA), false);
    for (const PadGlyph& glyph : c_PadGlyphs)
        if (Gui::MeshItemImpl* pGlyph = FindMesh(glyph.pszChild);
            pGlyph && std::strcmp(pGlyph->GetMeshName().Get(), glyph.pszMesh) == 0)
            pGlyph->SetMeshName(Gui::Text());
    UpdateHighlight();
}

void FeButtonItemImpl::SetVisualState(int32_t nState)
{
    // Relies on the look numbers running from disabled up to highlighted without a gap, as they
    // also index m_Looks.
    if (nState < kLook_Disabled || nState > kLook_Highlighted)
        return;
    m_VisualState = nState;
    // With the look switched off, the normal state borrows the disabled meshes and sizes, while
    // the text colours and depth below stay those of the normal state. The highlighted state is
    // not affected.
    const LookRecord& source = !m_LookEnabled && nState == kLook_Normal ? m_Looks[kLook_Disabled] : m_Looks[nState];
    if (Gui::MeshItemImpl* pBody = FindMesh("BoxButton"))
    {
        pBody->SetInvSize(source.fInvWidth, source.fInvHeight);
        // Without a row the layout's body stays; the same name again would
        // only make the mesh anew.
        if (!source.body.IsEmpty() && !(pBody->GetMeshName() == source.body))
            pBody->SetMeshName(source.body);
    }
    // An empty arrow name leaves the arrow's present mesh alone.
    if (Gui::MeshItemImpl* pArrow = FindMesh("BoxArrow"); pArrow && !source.arrow.IsEmpty())
        if (!(pArrow->GetMeshName() == source.arrow))
            pArrow->SetMeshName(source.arrow);
    m_Depth = m_Looks[nState].fDepth;
    if (Gui::TextItemImpl* pText = FindTextChild())
    {
        pText->SetColour(m_Looks[nState].text);
        pText->SetBackColour(m_Looks[nState].back);
    }
}

void FeButtonItemImpl::UpdateHighlight()
{
    const Gui::MeshItemImpl* pBody = Gui::Cast<Gui::MeshItemImpl>(FindChild(c_BoxButton));
    // Without a body there is nothing to wait for, so pending work is done at once.
    const bool bSettled = !pBody || const_cast<Gui::MeshItemImpl*>(pBody)->HasAnimationFinished();
    if (bSettled)
    {
        m_Flags &= ~kButtonFlag_Settling;
        // The body keeps its highlighted look until now, so that an animation running on it is not
        // cut off by a change of mesh.
        if (m_Flags & kButtonFlag_ReturnToNormal)
        {
            SetVisualState(kLook_Normal);
            m_Flags &= ~kButtonFlag_ReturnToNormal;
        }
        if (m_Flags & kButtonFlag_ReleasePending)
        {
            // The release that OnClick asked for. It stands in for the base's countdown, which
            // this class neither starts nor runs, and clears every user's press.
            m_Flags &= ~kButtonFlag_ReleasePending;
            m_PressedUsers = 0;
            OnRelease();
        }
    }
    // Comes last, so a leave noticed here sets its flag for a later call instead of being carried
    // out in this one.
    FeBaseButtonImpl::UpdateHighlight();
}

void FeButtonItemImpl::OnFocusEnter(uint32_t uUser)
{
    FePlaySound("Fendle/Frontend/FE_Shift");
    SetVisualState(kLook_Highlighted);
    // Cancels a return still waiting from an earlier leave, which would otherwise put the normal
    // look on a button that is highlighted again.
    m_Flags &= ~kButtonFlag_ReturnToNormal;
    m_Flags |= kButtonFlag_Settling;
    ShowChild(m_Glow, true);
    ShowChild(FindChild(c_PadA), true);
    m_FocusUser = static_cast<int32_t>(uUser);
    RequestPump();
    Gui::InvalidateLayout();
}

void FeButtonItemImpl::OnFocusLeave(uint32_t)
{
    m_Flags &= ~kButtonFlag_Settling;
    // Glow and pad glyph go at once, but the body's look only when UpdateHighlight finds its
    // animation finished; the pump asked for below keeps layouts coming until then.
    m_Flags |= kButtonFlag_ReturnToNormal;
    ShowChild(m_Glow, false);
    ShowChild(FindChild(c_PadA), false);
    RequestPump();
    Gui::InvalidateLayout();
}

bool FeButtonItemImpl::IsShownWithAncestors() const
{
    // Starts at the button itself; one hidden item on the way up is enough for false.
    for (const Gui::BaseItemImpl* p = this; p; p = p->GetParentImpl())
        if (!p->AreAnyFlags(Gui::kBaseFlag_Visible))
            return false;
    return true;
}

void FeButtonItemImpl::OnPump()
{
    // A dead button asks for no further pump. The base's OnPump is not called, so its countdown
    // does not run here.
    if (m_Dead)
        return;
    // The new layout calls UpdateHighlight, which clears the flags when the body has settled, and
    // so the pumping ends. Under a hidden ancestor the pumping stops, but the flags stay set.
    if ((m_Flags & c_PendingFlags) && IsShownWithAncestors())
    {
        Gui::InvalidateLayout();
        RequestPump();
    }
    float afPosition[3];
    if (m_Glow && FeHasToyMan() && m_FocusUser != -1 && m_Glow->GetWorldPosition(afPosition))
    {
        // A position of exactly zero is taken as not placed yet and tried again at the next pump.
        // Otherwise the pumps go on for as long as FeSetToyCursorTarget returns true.
        if (afPosition[0] == 0.0f && afPosition[1] == 0.0f && afPosition[2] == 0.0f)
            RequestPump();
        else if (FeSetToyCursorTarget(afPosition))
            RequestPump();
    }
}

void FeButtonItemImpl::OnClick(uint32_t uUser)
{
    // Set before anything is sent, and carried out by UpdateHighlight after the body's animation.
    m_Flags |= kButtonFlag_ReleasePending;
    if (!Gui::Hash(m_ChatTopic).IsEmpty())
        Gui::ChatBroadcast(Gui::Hash(m_ChatTopic), static_cast<uint32_t>(kFeEvent_ButtonChat));
    Gui::UserEventImpl activated(Gui::kGuiEvent_ButtonActivated, this, uUser);
    // The members are still read after this call, so a handler must not destroy the button on the
    // spot; Kill only queues it.
    const bool bConsumed = HandleEvent(&activated);
    bool bSound = !m_Silent;
    // The target screen is a fallback: a handler that consumes the activation prevents the change
    // of screen, but not the sound.
    if (!bConsumed && !Gui::Hash(m_TargetScreen).IsEmpty())
    {
        if (m_TargetScreen == kBackScreen)
        {
            FePlaySound("Fendle/Frontend/FE_Back");
            Gui::UserEventImpl back(kFeEvent_Back, this, uUser);
            HandleEvent(&back);
            // The back sound has already been played, even for a silent button, so the select
            // sound is left out.
            bSound = false;
        }
        else
            FeRequestScreen(Gui::Hash(m_TargetScreen), 1.5f, uUser);
    }
    if (bSound)
        FePlaySound(m_ArrowSound ? "Fendle/Frontend/FE_HighlightShift" : "Fendle/Frontend/FE_Select");
    // Without this pump no layout might follow, and the pending release would wait.
    RequestPump();
}

bool FeButtonItemImpl::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    int32_t nCommand = pEvent->GetType();
    if (nCommand == Gui::kGuiEvent_Chat)
    {
        const auto* pChat = static_cast<const Gui::ChatEventImpl*>(pEvent);
        // A chat on another topic goes to the base like any other event.
        if (Gui::Hash(m_ChatTopic).IsEmpty() || !(pChat->GetTopic() == Gui::Hash(m_ChatTopic)))
            return FeBaseButtonImpl::HandleEvent(pEvent);
        // The data word carries the type of the event the sender means.
        nCommand = static_cast<int32_t>(pChat->GetData());
    }
    else if (nCommand < kFeEvent_Hide || nCommand > kFeEvent_DisableLook)
        return FeBaseButtonImpl::HandleEvent(pEvent);
    // Direct events and chats on the button's topic meet here. A chat whose data word is none of
    // these four is consumed without effect.
    switch (nCommand)
    {
    case kFeEvent_Hide:
        SetShown(false);
        break;
    case kFeEvent_Show:
        SetShown(true);
        break;
    case kFeEvent_EnableLook:
        SetLookEnabled(true);
        break;
    case kFeEvent_DisableLook:
        SetLookEnabled(false);
        break;
    default:
        break;
    }
    return true;
}

void FeButtonItemImpl::SetShown(bool bShown)
{
    // Flips only the button's own flag; resources are made or freed by the next Layout.
    ShowChild(this, bShown);
}

void FeButtonItemImpl::SetLookEnabled(bool bEnabled)
{
    m_LookEnabled = bEnabled;
    // Applies the present state again so that the change shows at once. A highlighted button shows
    // it only on returning to normal. The Active flag is not touched, so the button can still be
    // clicked.
    SetVisualState(m_VisualState);
}

void FeButtonItemImpl::SetBackColours(const Gui::Colour& colour, bool bIncludeHighlighted)
{
    // Changes the records only; the text takes the colours at the next SetVisualState.
    m_Looks[kLook_Disabled].back = colour;
    m_Looks[kLook_Normal].back = colour;
    // The highlighted look keeps its row's colour unless the caller includes it or there is no
    // row.
    m_Looks[kLook_Highlighted].back = bIncludeHighlighted || !m_LookRecord ? colour : m_LookRecord->back;
}

void FeButtonItemImpl::SetLookTextColour(int32_t nLook, const Gui::Colour& colour)
{
    // A look number out of range is ignored. As with the back colours, the text itself changes at
    // the next SetVisualState.
    if (nLook >= kLook_Disabled && nLook <= kLook_Highlighted)
        m_Looks[nLook].text = colour;
}

void FeButtonItemImpl::ResetHighlightTextColour()
{
    // White is what ApplyLooks gives this look, so this undoes SetLookTextColour for it.
    m_Looks[kLook_Highlighted].text = c_White;
}

void FeButtonItemImpl::SetTextSize(uint8_t uSize)
{
    if (Gui::TextItemImpl* pText = FindTextChild())
        pText->SetFontSize(static_cast<float>(uSize));
}

void FeButtonItemImpl::PlayBodyAnimation(const char* pszName, float fSpeed)
{
    if (m_Dead)
        return;
    if (Gui::MeshItemImpl* pBody = FindMesh("BoxButton"))
    {
        // The running animation stops in any case; a null or empty name starts no new one.
        pBody->StopAnimation();
        if (pszName && pszName[0])
            pBody->SetAnimation(Gui::Text(pszName), 0, fSpeed);
    }
}

void FeButtonItemImpl::Kill()
{
    // Must come before the base's Kill, which marks the button dead, because PlayBodyAnimation
    // does nothing for a dead button.
    PlayBodyAnimation("", 1.0f);
    FeBaseButtonImpl::Kill();
}

void FeButtonItemImpl::CreateResources()
{
    // Layout calls this on every visible pass, so a glow hidden until now gets its resources in
    // the first pass after the highlight shows it.
    if (m_Glow && m_Glow->AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        m_Glow->CreateResources();
}

void FeButtonItemImpl::FreeResources()
{
    GridItemImpl::FreeResources();
    // The glow is not among the children, so the grid's own release does not reach it.
    if (m_Glow)
        m_Glow->FreeResources();
}

int32_t FeButtonItemImpl::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    // Only a button both visible and active takes part in hit testing.
    if (AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    // The Active flag rules the disabled look, and the two are matched on each pass: a button
    // deactivated while highlighted goes to the disabled look, and one made active again goes to
    // normal.
    const bool bActive = AreAnyFlags(Gui::kBaseFlag_Active);
    if (bActive && m_VisualState == kLook_Disabled)
        SetVisualState(kLook_Normal);
    else if (!bActive && m_VisualState != kLook_Disabled)
        SetVisualState(kLook_Disabled);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        FreeResources();
        return nDrawOrder;
    }
    CreateResources();
    // May change the visual state, so it comes before the body is drawn and before the state is
    // tested below.
    UpdateHighlight();
    const int32_t nBody = FindIndex(c_BoxButton);
    if (nBody >= 0)
        nDrawOrder = m_Children[static_cast<size_t>(nBody)]->Layout(
            nDrawOrder, Gui::Transform::Compose(world, m_Transforms[static_cast<size_t>(nBody)]));
    // The content is placed once: here when not highlighted, in the overlay drawn at once when
    // highlighted, or later by the parent's own pass when the parent has taken that over.
    if (m_VisualState != kLook_Highlighted)
        nDrawOrder = LayoutContent(nDrawOrder, world);
    else if (!m_bOverlaidByParent)
        nDrawOrder = DrawOverlay(nDrawOrder, world);
    return nDrawOrder;
}

int32_t FeButtonItemImpl::LayoutContent(int32_t nDrawOrder, const Gui::Transform& world)
{
    // Draw order follows child order; the body is left out because Layout has already placed it
    // beneath the others.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (!(m_Children[i]->GetName() == c_BoxButton))
            nDrawOrder = m_Children[i]->Layout(nDrawOrder, Gui::Transform::Compose(world, m_Transforms[i]));
    return nDrawOrder;
}

int32_t FeButtonItemImpl::LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world)
{
    // The forms run this pass over their buttons every frame they show
    // them, from the first; from then on the button leaves it to them.
    m_bOverlaidByParent = true;
    return DrawOverlay(nDrawOrder, world);
}

int32_t FeButtonItemImpl::DrawOverlay(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
        return nDrawOrder;
    const int32_t nBody = FindIndex(c_BoxButton);
    // Runs in every visual state; whether the glow is shown depends on its own Visible flag, which
    // the highlight hooks switch.
    if (m_Glow)
    {
        // Taken from the body each time, so that the glow follows a body that was resized or
        // moved.
        m_Glow->SetSize(nBody >= 0 ? m_Children[static_cast<size_t>(nBody)]->GetSize() : GetSize());
        const Gui::Transform slot = nBody >= 0 ? m_Transforms[static_cast<size_t>(nBody)] : Gui::Transform();
        nDrawOrder = m_Glow->Layout(nDrawOrder, Gui::Transform::Compose(world, slot));
    }
    if (m_VisualState == kLook_Highlighted)
    {
        // Lifted by the highlighted body's depth.
        const Gui::ScreenMode& current = Gui::GetScreenMode();
        // A copy, so the mode in force stays as it is; only the layer and the offset differ.
        Gui::ScreenMode overlay = current;
        overlay.pszLayer = m_OverlayMode.pszLayer;
        for (int r = 0; r < 3; ++r)
            overlay.t[r] = current.t[r] + current.m[r][2] * m_Depth;
        m_OverlayMode = overlay;
        // The pop belongs to a successful push only; when the push fails, the content is left out
        // of this pass.
        if (Gui::PushScreenMode(m_OverlayMode))
        {
            nDrawOrder = LayoutContent(nDrawOrder, world);
            Gui::PopScreenMode();
        }
    }
    return nDrawOrder;
}

void FeRegisterButtonKinds()
{
    // The name must be the same here and in FeUnregisterButtonKinds, which removes the type by it.
    Gui::RegisterType("FeButtonItemImpl", &MakeButton);
}

void FeUnregisterButtonKinds()
{
    Gui::UnregisterType("FeButtonItemImpl");
}
