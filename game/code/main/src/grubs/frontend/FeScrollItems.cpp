/*
 * Drives what a cell shows: scaling it, finding its contents, and loading and releasing the file
 * behind them. Contents are resolved and loaded through the function table g_Links. A uniform cell
 * resolves its entry once it has a control type, contents and a near distance, then either shows
 * it at once or waits for g_Slot, which all uniform cells share. Pump events carry the waiting and
 * the countdown that frees the slot, so a cell with work left must request the next pump itself.
 * Moving out of view, replacing contents and destruction all go through Unload, which pairs a
 * release with the earlier load.
 */
#include "grubs/frontend/FeScrollItems.h"

#include <algorithm>
#include <cmath>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/XDebug.h"

namespace
{
const Gui::Hash c_Button("Button");
// The cell's pad hint keeps its size when the cell scales.
const Gui::Hash c_PadHint("BoxPadA");

// A negative id, such as the -1 of a cell without contents, gives an empty name and never reaches
// the dictionary, whose ids are unsigned.
XString DictionaryName(int32_t nContents)
{
    XString name;
    if (nContents >= 0)
        Dictionary::GetString(static_cast<uint32_t>(nContents), name);
    return name;
}

void Put(float (&af)[3], const XVector3f& v)
{
    af[0] = v.x, af[1] = v.y, af[2] = v.z;
}

// The entry of a control type from the resource groups.
bool EngineResolve(uint32_t uType, int32_t nContents, uint32_t uParameter, FeCellContents* pOut)
{
    // The output is reset before the switch, so a failed lookup leaves defaults rather than a
    // former entry. Fields a case does not set keep their defaults too: no folder, scale 1.
    const XString name = DictionaryName(nContents);
    *pOut = FeCellContents();
    switch (uType)
    {
    // Both types read the same attachment table. "SD" goes into the lookup and is also added to
    // the resource name, so a resource "Cap" is loaded and shown as "CapSD".
    case 0:
    case 1:
    {
        GrubAttachment entry{};
        if (XFAILED(ResourceGroupGrubAttachments::GetAttachmentByName(name, "SD", &entry)))
            return false;
        pOut->resource = XString(entry.Resource ? entry.Resource : "") + "SD";
        pOut->folder = entry.MappedPath ? entry.MappedPath : "";
        pOut->fScale = entry.FEScaleMultiplier;
        pOut->afOffset[0] = entry.FEOffset.x, pOut->afOffset[1] = entry.FEOffset.y;
        pOut->fDepth = entry.FEOffset.z;
        Put(pOut->afRotation, entry.FERotation);
        return true;
    }
    case 2:
    {
        GravestoneEntry entry{};
        if (XFAILED(ResourceGroupGravestone::GetEntryByName(name, &entry)))
            return false;
        pOut->resource = entry.Resource ? entry.Resource : "";
        pOut->folder = entry.MappedPath ? entry.MappedPath : "";
        pOut->fScale = entry.FEScaleMultiplier;
        pOut->afOffset[0] = entry.FEOffset.x, pOut->afOffset[1] = entry.FEOffset.y;
        pOut->fDepth = entry.FEOffset.z;
        return true;
    }
    case 3:
    {
        FortEntry entry{};
        if (XFAILED(ResourceGroupForts::GetEntryByName(name, &entry)))
            return false;
        // Forts and dances take FrontendResource where attachments and gravestones take Resource.
        pOut->resource = entry.FrontendResource ? entry.FrontendResource : "";
        pOut->folder = entry.MappedPath ? entry.MappedPath : "";
        pOut->fScale = entry.FEScaleMultiplier;
        pOut->afOffset[0] = entry.FEOffset.x, pOut->afOffset[1] = entry.FEOffset.y;
        pOut->fDepth = entry.FEOffset.z;
        return true;
    }
    case 4:
    {
        VictoryDanceEntry entry{};
        if (XFAILED(ResourceGroupVictoryDance::GetEntryByName(name, &entry)))
            return false;
        pOut->resource = entry.FrontendResource ? entry.FrontendResource : "";
        pOut->folder = entry.MappedPath ? entry.MappedPath : "";
        pOut->fScale = entry.FEScaleMultiplier;
        pOut->afOffset[0] = entry.FEOffset.x, pOut->afOffset[1] = entry.FEOffset.y;
        pOut->fDepth = entry.FEOffset.z;
        return true;
    }
    // Types 5 to 8 leave the folder empty, which tells Prepare that there is no file to load.
    case 5:
        // A landscape theme: its icon (the themes' own images).
        pOut->resource = name;
        pOut->caption = name;
        return true;
    case 6:
        pOut->resource = name;
        return true;
    case 7:
    case 8:
    {
        pOut->resource = uType == 7 ? "BrushTip_Square" : "BrushTip_Circle";
        const char* pszPrompt = Gui::LookupText(uType == 7 ? "Gui.LandEd.SquareBrush.Prompt"
                                                            : "Gui.LandEd.CircleBrush.Prompt");
        // The shown number starts at 1 for both brushes, though their parameters start at
        // different values: type 7 with parameter 3 shows 4, and type 8 with parameter 67 also
        // shows 4 (67 - 63).
        const int32_t nShown = uType == 7 ? static_cast<int32_t>(uParameter) + 1 : static_cast<int32_t>(uParameter) - 63;
        XString caption;
        caption.Format("%s %d", pszPrompt ? pszPrompt : "", nShown);
        pOut->caption = caption;
        return true;
    }
    default:
        return false;
    }
}

bool EngineIsLoaded(const char* pszFolder, const char* pszName)
{
    // The lookup goes by name alone; the folder plays no part. Two files of one name in different
    // folders therefore count as the same resource here, as they do on release.
    IXGraphicalResourceManager* pGrm = QorGetGraphicalResourceManager();
    return pGrm && pGrm->FindDescriptor(pszName) != nullptr;
}

bool EngineLoad(const char* pszFolder, const char* pszName)
{
    IXGraphicalResourceManager* pGrm = QorGetGraphicalResourceManager();
    if (!pGrm)
        return false;
    // The progress display is for whole loads, not for one cell's file.
    const XGrmProgressCallback pfnOld = pGrm->SetProgressCallback(nullptr);
    const HRESULT hRes = pGrm->LoadResource(pszFolder, pszName);
    // Put back before the result is looked at, so a failed load cannot leave the display switched
    // off.
    pGrm->SetProgressCallback(pfnOld);
    return QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
}

void EngineRelease(const char* pszName)
{
    if (IXGraphicalResourceManager* pGrm = QorGetGraphicalResourceManager())
        QOR_CHECK(XSUCCEEDED(pGrm->ReleaseResource(pszName)), "XSUCCEEDED(hRes)");
}

// The default table, kept apart from g_Links so that FeSetCellLinks can restore single entries
// from it.
const FeCellLinks c_Engine{&EngineResolve, &EngineIsLoaded, &EngineLoad, &EngineRelease};
FeCellLinks g_Links = c_Engine;

// The load slot all uniform cells share: the cell that loaded last holds
// it for two pumps; the nearest waiting cell goes next.
struct Slot
{
    // The slot holds plain pointers and owns no cell. A cell must take itself out of both before
    // it dies, or the next comparison of distances would read a dead object.
    FeScrollUniformItem* pHolder = nullptr;
    uint32_t uCountdown = 0;
    // Once the slot is free, only this cell may take it. It must be cleared when that cell stops
    // waiting, or the others would wait for it without end.
    FeScrollUniformItem* pBest = nullptr;
};
Slot g_Slot;

// ModifyFlags takes the flags to clear first and those to set second. An item that is not valid is
// passed over, so callers can hand in the result of FindItem unchecked.
void SetVisible(const Gui::BaseItem& item, bool bVisible)
{
    if (item.IsValid())
        item->ModifyFlags(bVisible ? 0u : uint32_t(Gui::kBaseFlag_Visible), bVisible ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

// Works for a mesh or an icon viewer, so callers need not know which one the control type chose;
// another kind of item is left alone. A name already set is not set again.
void SetViewerName(const Gui::BaseItem& viewer, const char* pszName)
{
    if (auto* pMesh = viewer.IsValid() && viewer->IsKindOf(Gui::MeshItemImpl::g_TypeId)
                          ? static_cast<Gui::MeshItemImpl*>(viewer.Get())
                          : nullptr)
    {
        if (!(pMesh->GetMeshName() == Gui::Text(pszName)))
            pMesh->SetMeshName(pszName);
    }
    else if (auto* pIcon = viewer.IsValid() && viewer->IsKindOf(Gui::IconItemImpl::g_TypeId)
                               ? static_cast<Gui::IconItemImpl*>(viewer.Get())
                               : nullptr)
    {
        if (!(pIcon->GetImageName() == Gui::Text(pszName)))
            pIcon->SetImageName(pszName);
    }
}

// Takes a text key and sets the text by its id, unlike SetCaption, which sets the string as it
// stands.
void SetTextKey(Gui::TextItemImpl* pText, const char* pszKey)
{
    Gui::Text text;
    text.SetFromTextId(Gui::Hash::Of(pszKey));
    pText->SetText(text);
}

void SetCaption(Gui::GridItemImpl* pCell, const char* pszCaption)
{
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(pCell->FindItem("Button.TextDescriptive")))
        pText->SetText(pszCaption);
}
} // namespace

// Each entry falls back by itself, so one function can be replaced and the rest kept. Cells keep
// no copy of the table: a file loaded through one set is released through whichever is installed
// at that time, so change the links while no cell has a file loaded.
void FeSetCellLinks(const FeCellLinks& links)
{
    g_Links.pfnResolve = links.pfnResolve ? links.pfnResolve : c_Engine.pfnResolve;
    g_Links.pfnIsLoaded = links.pfnIsLoaded ? links.pfnIsLoaded : c_Engine.pfnIsLoaded;
    g_Links.pfnLoad = links.pfnLoad ? links.pfnLoad : c_Engine.pfnLoad;
    g_Links.pfnRelease = links.pfnRelease ? links.pfnRelease : c_Engine.pfnRelease;
}

// --- FeScrollChildImpl ---------------------------------------------------

bool FeScrollChildImpl::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    // A pump ends here and is not passed to the base. Gaining focus sends the base an extra event
    // made for this cell before the original one, while a navigation event is replaced by one made
    // for this cell.
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_Pump)
    {
        OnPump();
        return true;
    }
    const uint32_t uUser = FeEventUser(pEvent, 0);
    if (nType == Gui::kGuiEvent_FocusGained)
    {
        Gui::UserEventImpl focused(51, this, uUser);
        Gui::BaseItemImpl::HandleEvent(&focused);
    }
    else if (nType >= Gui::kGuiEvent_NavigateUp && nType <= Gui::kGuiEvent_NavigateFifth)
    {
        Gui::UserEventImpl navigate(nType, this, uUser);
        return Gui::BaseItemImpl::HandleEvent(&navigate);
    }
    return Gui::BaseItemImpl::HandleEvent(pEvent);
}

// The base cell draws no overlays and so uses up no draw order; an override returns the next free
// one.
int32_t FeScrollChildImpl::LayoutOverlays(int32_t nDrawOrder, const Gui::Transform& world)
{
    return nDrawOrder;
}

void FeScrollChildImpl::SetGridPosition(uint32_t x, uint32_t y)
{
    if (x == m_uGridX && y == m_uGridY)
        return;
    // The new position is stored before the hook runs, so an override reads it from the members
    // and gets the old one as arguments. Both start at ~0u, so a first position of 0, 0 still
    // counts as a change.
    const uint32_t uOldX = m_uGridX, uOldY = m_uGridY;
    m_uGridX = x;
    m_uGridY = y;
    OnGridPositionChanged(uOldX, uOldY);
}

void FeScrollChildImpl::SetScale(float x, float y)
{
    if (x == m_fScaleX && y == m_fScaleY)
        return;
    // Zero is refused because scaling works by the ratio of new to old: a zero would wipe out the
    // sizes, and the next change would divide by it.
    if (!QOR_CHECK(x != 0.0f && y != 0.0f, "Never scale to zero, should just be made invisible"))
        return;
    const float fOldX = m_fScaleX, fOldY = m_fScaleY;
    m_fScaleX = x;
    m_fScaleY = y;
    OnScaleChanged(fOldX, fOldY);
    Gui::InvalidateLayout();
}

void FeScrollChildImpl::OnScaleChanged(float fOldX, float fOldY)
{
    // Checked again because the hook is virtual and public, and so can be called without going
    // through SetScale.
    if (!QOR_CHECK(fOldX != 0.0f && fOldY != 0.0f && m_fScaleX != 0.0f && m_fScaleY != 0.0f,
                   "Never scale to zero, should just be made invisible"))
        return;
    ApplyScale(this, fOldX, fOldY, m_fScaleX, m_fScaleY);
}

void FeScrollChildImpl::ApplyScale(Gui::BaseItemImpl* pItem, float fOldX, float fOldY, float fNewX, float fNewY)
{
    // Sizes are multiplied in place, with no unscaled copy kept. Going from 1.0 to 0.5 multiplies
    // by 0.5, and going back multiplies by 2, so the old scale passed in must be the one last
    // applied.
    const float kx = fNewX / fOldX, ky = fNewY / fOldY;
    if (!(pItem->GetName() == c_PadHint))
    {
        const Gui::Vector2 size = pItem->GetStoredSize();
        pItem->SetSize({size.x * kx, size.y * ky});
    }
    auto* pList = pItem->IsKindOf(Gui::ListItemImpl::g_TypeId) ? static_cast<Gui::ListItemImpl*>(pItem) : nullptr;
    if (!pList)
        return;
    // Each child's offset is scaled, the pad hint's included; only the hint's size is spared. Grid
    // children are descended into and scale their own size there, while text changes by its font
    // size alone, using the vertical factor.
    for (int32_t i = 0; i < pList->GetCount(); ++i)
    {
        const Gui::Vector2 offset = pList->GetChildPosition(i);
        pList->SetChildPosition(i, offset.x * kx, offset.y * ky);
        Gui::BaseItemImpl* pChild = pList->GetChild(i);
        if (pChild->IsKindOf(Gui::GridItemImpl::g_TypeId))
            ApplyScale(pChild, fOldX, fOldY, fNewX, fNewY);
        else if (pChild->IsKindOf(Gui::TextItemImpl::g_TypeId))
        {
            auto* pText = static_cast<Gui::TextItemImpl*>(pChild);
            pText->SetFontSize(pText->GetFontSize() * ky);
        }
        else if (!(pChild->GetName() == c_PadHint))
        {
            const Gui::Vector2 size = pChild->GetStoredSize();
            pChild->SetSize({size.x * kx, size.y * ky});
        }
    }
}

// --- FeScrollUniformItem -------------------------------------------------

FeScrollUniformItem::FeScrollUniformItem(Gui::Data& reader) : FeScrollChildImpl(reader)
{
}

// Unload gives back the loaded file and leaves the slot, so no pointer to this cell stays behind
// in g_Slot.
FeScrollUniformItem::~FeScrollUniformItem()
{
    Unload();
    if (g_Slot.pBest == this)
        g_Slot.pBest = nullptr;
    if (g_Slot.pHolder == this)
        g_Slot.pHolder = nullptr;
}

bool FeScrollUniformItem::IsSlotHeld()
{
    return g_Slot.pHolder != nullptr;
}

void FeScrollUniformItem::ResetSlot()
{
    g_Slot = Slot();
}

// Must come before SetContents, and before SetLocked has anything to show, since the viewer and
// the lock are found here. Types 0 to 4 show the mesh and 5 to 8 the icon; the other item is
// hidden. kControlType_Num stands for no type and ends the call early.
void FeScrollUniformItem::SetControlType(uint32_t uType)
{
    m_uControlType = uType;
    if (uType == kControlType_Num)
        return;
    if (!QOR_CHECK(uType <= 8, "Unknown control type"))
        return;
    const bool bIcon = uType >= 5;
    m_pszViewer = bIcon ? "Button.ContentsIcon" : "Button.ContentsMesh";
    SetVisible(Gui::BaseItem(FindItem(bIcon ? "Button.ContentsMesh" : "Button.ContentsIcon")), false);
    if (uType == 7 || uType == 8)
        if (auto* pOverlay = Gui::Cast<Gui::IconItemImpl>(FindItem("Button.OverlayIcon")))
            pOverlay->SetImageName("BrushTip");
    if (!m_Viewer.IsValid())
    {
        m_Viewer = FindItem(m_pszViewer);
        QOR_CHECK(m_Viewer.IsValid(), "m_Viewer.IsValid() && \"\"");
    }
    if (!m_Lock.IsValid())
        m_Lock = FindItem("Button.Locked");
}

// Contents are meant to be set once: replacing them trips the check, then unloads the old ones. At
// distance 0 or 1 the new contents are prepared at once; farther out that is left to
// SetViewDistance.
void FeScrollUniformItem::SetContents(int32_t nContents)
{
    if (!QOR_CHECK(m_uControlType != kControlType_Num, "SetControlType must be called first"))
        return;
    if (nContents == m_nContents)
        return;
    if (m_nContents != -1)
    {
        QOR_CHECK(false, "Whats doing this");
        Unload();
    }
    m_nContents = nContents;
    if (m_uViewDistance < 2)
        Prepare();
    PlaceContents();
}

// Only the display changes: a locked cell still loads its file, and m_bLocked keeps ShowContents
// and SetViewDistance from showing the viewer again.
void FeScrollUniformItem::SetLocked()
{
    SetVisible(m_Lock, true);
    SetVisible(m_Viewer, false);
    m_bLocked = true;
}

void FeScrollUniformItem::Prepare()
{
    if (m_nContents == -1)
    {
        SetViewerName(m_Viewer, "");
        m_uLoadState = 0;
        return;
    }
    if (m_bLoaded)
        return;
    m_Entry = FeCellContents();
    if (!g_Links.pfnResolve || !g_Links.pfnResolve(m_uControlType, m_nContents, m_uParameter, &m_Entry))
    {
        QOR_CHECK(m_uControlType <= 8, "What is it then?");
        return;
    }
    // Without a file to fetch there is no need for the slot. m_LoadedName stays empty on this
    // path, so Unload releases nothing.
    if (m_uControlType == 6 || m_uControlType == 7 || m_uControlType == 8 || m_Entry.folder.IsEmpty())
    {
        ShowContents();
        return;
    }
    if (TryTakeSlot())
        LoadNow();
    else
    {
        // State 1 is waiting for the slot: OnPump tries again at each pump until the cell gets it
        // or is unloaded.
        m_uLoadState = 1;
        RequestPump();
    }
}

// Answers whether the cell may load now, but does not occupy the slot; LoadNow does that. A
// refusal has a side effect: while another cell holds the slot, the nearest asker is noted as
// next. At equal distance the first to ask stays, so with waiters at 2, 1 and 1 the second is
// chosen.
bool FeScrollUniformItem::TryTakeSlot()
{
    if (g_Links.pfnIsLoaded && g_Links.pfnIsLoaded(m_Entry.folder, m_Entry.resource))
        return true;
    if (g_Slot.pHolder && g_Slot.pHolder != this)
    {
        if (!g_Slot.pBest || m_uViewDistance < g_Slot.pBest->GetViewDistance())
            g_Slot.pBest = this;
        return false;
    }
    // The slot is free but promised to a nearer cell, which takes it at its own pump.
    if (!g_Slot.pHolder && g_Slot.pBest && g_Slot.pBest != this)
        return false;
    return true;
}

void FeScrollUniformItem::LoadNow()
{
    if (g_Slot.pBest == this)
        g_Slot.pBest = nullptr;
    // A file already in memory costs no slot, but pfnLoad is still called below, so that the
    // release in Unload has a load of its own to match.
    const bool bAlready = g_Links.pfnIsLoaded && g_Links.pfnIsLoaded(m_Entry.folder, m_Entry.resource);
    if (!bAlready)
    {
        g_Slot.pHolder = this;
        g_Slot.uCountdown = 2;
    }
    // A failed load counts as nothing loaded: it is not released later,
    // which would take another user's reference.
    if (!g_Links.pfnLoad || !g_Links.pfnLoad(m_Entry.folder, m_Entry.resource))
    {
        // State 2 after a failure too: if this cell took the slot, its pumps must still count it
        // down, or no other cell could load a new file.
        m_uLoadState = 2;
        RequestPump();
        return;
    }
    m_LoadedName = m_Entry.resource;
    ShowContents();
}

void FeScrollUniformItem::ShowContents()
{
    SetViewerName(m_Viewer, m_Entry.resource);
    if (m_uControlType == 5 || m_uControlType == 7 || m_uControlType == 8)
        SetCaption(this, m_Entry.caption);
    PlaceContents();
    // State 2 runs the slot's countdown. A cell that never took the slot finds at its next pump
    // that it is not the holder, and falls back to 0.
    m_uLoadState = 2;
    m_bLoaded = true;
    RequestPump();
    if (!m_bLocked)
        SetVisible(m_Viewer, true);
}

void FeScrollUniformItem::PlaceContents()
{
    if (!m_Viewer.IsValid())
        return;
    // The viewer is sized from the button, or from the whole cell if there is none.
    Gui::BaseItemImpl* pButton = FindChild(c_Button);
    const Gui::Vector2 cell = pButton ? pButton->GetStoredSize() : m_Size;
    if (m_uControlType == 7 || m_uControlType == 8)
    {
        // The brush icon grows from 40 percent of the cell by 6 percent a step: type 7 with
        // parameter 3 gives f = 0.3 and 0.4 + 0.18 = 0.58 of the cell. Type 8 does the same
        // counting from 64.
        const float f = m_uControlType == 7 ? static_cast<float>(m_uParameter) * 0.1f
                                            : (static_cast<float>(m_uParameter) - 64.0f) * 0.1f;
        m_Viewer->SetSize({0.4f * cell.x + f * 0.6f * cell.x, 0.4f * cell.y + f * 0.6f * cell.y});
        return;
    }
    // Types 0 to 6: the entry's offset and scale over the cell at its
    // current partial-visibility scale, the last applied ones taken off.
    auto* pParent = m_Viewer->GetParentImpl();
    const int32_t nIndex = pParent ? pParent->IndexOf(m_Viewer.Get()) : -1;
    // The smaller of the two scales serves both axes: an entry scale of 0.8 in a cell at 1.0 by
    // 0.5 gives 0.4.
    const float fScale = m_Entry.fScale * std::min(m_fScaleX, m_fScaleY);
    if (nIndex >= 0)
    {
        const Gui::Vector2 at = pParent->GetChildPosition(nIndex);
        // Taking off the offset applied last lets this run again without drifting, as SetContents
        // does right after ShowContents: a viewer at 30 with offset 10 moves to 40, and the second
        // run gives 40 - 10 + 10 = 40.
        pParent->SetChildPosition(nIndex, at.x - m_afApplied[0] + m_Entry.afOffset[0] * m_fScaleX,
                                  at.y - m_afApplied[1] + m_Entry.afOffset[1] * m_fScaleY);
    }
    m_afApplied[0] = m_Entry.afOffset[0] * m_fScaleX;
    m_afApplied[1] = m_Entry.afOffset[1] * m_fScaleY;
    m_afApplied[2] = m_afApplied[3] = fScale;
    m_Viewer->SetSize({cell.x * fScale, cell.y * fScale});
    if (auto* pMesh = m_Viewer->IsKindOf(Gui::MeshItemImpl::g_TypeId) ? static_cast<Gui::MeshItemImpl*>(m_Viewer.Get())
                                                                       : nullptr)
        pMesh->SetDepth(m_Entry.fDepth);
}

// Leaving the slot and ending the wait come before the early return, because a cell still waiting
// has nothing loaded yet must also let the others pass. Type 6 keeps its image, having no file to
// release.
void FeScrollUniformItem::Unload()
{
    if (g_Slot.pHolder == this)
        g_Slot.pHolder = nullptr;
    if (g_Slot.pBest == this)
        g_Slot.pBest = nullptr;
    m_uLoadState = 0;
    if (!m_bLoaded || m_uControlType == 6)
        return;
    // The name is set only after a successful load, so a cell shown without a file, or one whose
    // load failed, releases nothing.
    if (!m_LoadedName.IsEmpty() && g_Links.pfnRelease)
        g_Links.pfnRelease(m_LoadedName);
    m_LoadedName = "";
    m_Entry.resource = "";
    m_Entry.folder = "";
    SetViewerName(m_Viewer, "");
    m_bLoaded = false;
    SetVisible(m_Viewer, false);
    SetVisible(m_Lock, false);
}

void FeScrollUniformItem::OnPump()
{
    if (m_uLoadState == 1)
    {
        if (TryTakeSlot())
            LoadNow();
        else
            RequestPump();
        return;
    }
    if (m_uLoadState != 2)
        return;
    if (g_Slot.pHolder != this)
    {
        m_uLoadState = 0;
        return;
    }
    // LoadNow sets the countdown to 2: the first pump leaves 1, the second leaves 0 and frees the
    // slot. The further pump asked for on the way finds state 0 and does nothing.
    if (g_Slot.uCountdown > 0)
    {
        --g_Slot.uCountdown;
        RequestPump();
    }
    if (g_Slot.uCountdown == 0)
    {
        g_Slot.pHolder = nullptr;
        m_uLoadState = 0;
    }
}

void FeScrollUniformItem::SetViewDistance(uint32_t uDistance)
{
    if (uDistance == m_uViewDistance)
        return;
    // Stored even without contents, so that SetContents can tell whether to prepare at once.
    m_uViewDistance = uDistance;
    if (m_nContents == -1)
        return;
    // Acts only when the cell crosses the edge of the near range, distances 0 to 2. A move from 2
    // to 1 merely changes its rank among the waiting cells.
    if (IsNearView() && !m_bActive)
    {
        m_bActive = true;
        Prepare();
        if (!m_bLocked && m_bLoaded)
            SetVisible(m_Viewer, true);
    }
    else if (!IsNearView() && m_bActive)
    {
        m_bActive = false;
        Unload();
    }
}

void FeScrollUniformItem::SetMarked(bool bMarked)
{
    if (bMarked == m_bMarked)
        return;
    m_bMarked = bMarked;
    SetVisible(Gui::BaseItem(FindItem("Button.TickBox")), bMarked);
}

void FeScrollUniformItem::OnScaleChanged(float fOldX, float fOldY)
{
    // The base goes first: it rescales the button, from which PlaceContents then works out the
    // viewer's size.
    FeScrollChildImpl::OnScaleChanged(fOldX, fOldY);
    if (m_bLoaded)
        PlaceContents();
}

bool FeScrollUniformItem::Register()
{
    return Gui::RegisterType("FeScrollUniformItem", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeScrollUniformItem(reader);
    });
}

// --- FeScrollSpeechbankItem ------------------------------------------------

void FeScrollSpeechbankItem::SetViewDistance(uint32_t uDistance)
{
    // Without a bank the distance stays as it was. Nothing is loaded or released here, as the cell
    // shows only text.
    if (m_nBank != -1)
        m_uViewDistance = uDistance;
}

void FeScrollSpeechbankItem::SetMarked(bool bMarked)
{
    if (bMarked == m_bMarked)
        return;
    m_bMarked = bMarked;
    SetVisible(Gui::BaseItem(FindItem("Button.TickBox")), bMarked);
}

void FeScrollSpeechbankItem::SetSpeechbank(int32_t nBank)
{
    if (nBank == m_nBank)
        return;
    m_nBank = nBank;
    RefreshText();
}

// With the text locked the bank is still stored by SetSpeechbank, but the shown text stays. A bank
// that has no entry also leaves the former text in place.
void FeScrollSpeechbankItem::RefreshText()
{
    if (m_bTextLocked)
        return;
    SpeechEntry entry{};
    if (XFAILED(ResourceGroupSpeech::GetEntryByName(DictionaryName(m_nBank), &entry)))
        return;
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindItem("Button.TextDescriptive")))
        pText->SetText(Gui::LookupText(entry.Desc ? entry.Desc : ""));
}

void FeScrollSpeechbankItem::SetText(const char* pszKey)
{
    if (m_bTextLocked)
        return;
    if (!QOR_CHECK(pszKey != nullptr, "No Text supplied"))
        return;
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindItem("Button.TextDescriptive")))
        SetTextKey(pText, pszKey);
}

bool FeScrollSpeechbankItem::Register()
{
    return Gui::RegisterType("FeScrollSpeechbankItem", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeScrollSpeechbankItem(reader);
    });
}

// --- FeMenuUniformItem -----------------------------------------------------

FeMenuUniformItem::FeMenuUniformItem(Gui::Data& reader) : FeScrollChildImpl(reader)
{
    // This cell shows its contents through the mesh only, so the icon stays hidden.
    SetVisible(Gui::BaseItem(FindItem("Button.ContentsIcon")), false);
}

FeMenuUniformItem::~FeMenuUniformItem()
{
    Unload();
}

void FeMenuUniformItem::SetContents(int32_t nContents)
{
    if (nContents == m_nContents)
        return;
    // Unloaded before the new id is stored, since Apply resolves and loads only while m_bLoaded is
    // false. The load happens here whatever the distance, with no slot to wait for.
    Unload();
    m_nContents = nContents;
    Apply();
}

void FeMenuUniformItem::Apply()
{
    const Gui::BaseItem viewer(FindItem("Button.ContentsMesh"));
    if (m_nContents == -1)
    {
        SetViewerName(viewer, "");
        return;
    }
    if (!m_bLoaded)
    {
        const uint32_t uType = m_uControlType <= 4 ? m_uControlType : 0;
        if (!g_Links.pfnResolve || !g_Links.pfnResolve(uType, m_nContents, m_uParameter, &m_Entry))
            return;
        // An entry without a folder has no file and is shown by its name alone. After a failed
        // load m_bLoaded stays false, so a later Apply tries again.
        if (!m_Entry.folder.IsEmpty() && (!g_Links.pfnLoad || !g_Links.pfnLoad(m_Entry.folder, m_Entry.resource)))
            return;
        m_bLoaded = true;
    }
    SetViewerName(viewer, m_Entry.resource);
}

void FeMenuUniformItem::Unload()
{
    if (!m_bLoaded || m_uControlType > 4)
        return;
    // The folder test matches the one in Apply, so an entry shown without a load is not released.
    if (!m_Entry.resource.IsEmpty() && !m_Entry.folder.IsEmpty() && g_Links.pfnRelease)
        g_Links.pfnRelease(m_Entry.resource);
    m_Entry = FeCellContents();
    m_bLoaded = false;
}

void FeMenuUniformItem::SetViewDistance(uint32_t uDistance)
{
    // Unlike the scrolling uniform cell, this one does not store the distance while it has no
    // contents. Each change within the near range runs Apply again, which for a loaded cell only
    // sets the name.
    if (m_nContents == -1 || uDistance == m_uViewDistance)
        return;
    m_uViewDistance = uDistance;
    const Gui::BaseItem viewer(FindItem("Button.ContentsMesh"));
    if (IsNearView())
    {
        Apply();
        SetVisible(viewer, true);
    }
    else
    {
        Unload();
        SetVisible(viewer, false);
    }
}

void FeMenuUniformItem::SetText(const char* pszKey)
{
    if (!QOR_CHECK(pszKey != nullptr, "No Text supplied"))
        return;
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindItem("Button.TextDescriptive")))
        SetTextKey(pText, pszKey);
}

// Differs from SetText in that null is accepted and taken as an empty key.
void FeMenuUniformItem::SetButtonTextId(const char* pszKey)
{
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindItem("Button.TextDescriptive")))
        SetTextKey(pText, pszKey ? pszKey : "");
}

bool FeMenuUniformItem::Register()
{
    return Gui::RegisterType("FeMenuUniformItem", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeMenuUniformItem(reader);
    });
}
