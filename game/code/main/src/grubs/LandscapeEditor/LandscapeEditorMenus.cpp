// The editor's menu screen "ScreenLandEd": a bar of buttons, four drop-down
// sub-menus opened from it, three scrolling list panels opened from
// sub-menu entries, the help text and the "BuildingLandscape" indicator.
// A pad or the keyboard moves between the levels (up closes a level, left
// and right step along the bar), the pointer presses the buttons.
#include <cstdio>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/LandscapeEditor/LandEditorMenuNames.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

namespace
{
using namespace LandEditorMenuNames;
// The empty name ends a row.
constexpr Gui::Hash kEnd = Gui::Hash("");

// The menu tables by name hash, made once at start-up.
struct HashTables
{
    // A row shorter than kMaxRowItems ends with the empty name. A full row has no end mark, which
    // is why the loops over a row test the index as well as the name.
    Gui::Hash aSubMenus[kNumSubMenus][kMaxRowItems];
    // Panels have a fixed length and no end mark, so loops run over the whole row. Entry 1 of each
    // panel is its scroll box.
    Gui::Hash aSubSubMenus[kNumPanels][kPanelItems];
    HashTables()
    {
        for (uint32_t m = 0; m < kNumSubMenus; ++m)
            for (uint32_t i = 0; i < kMaxRowItems; ++i)
                aSubMenus[m][i] = Gui::Hash(LandEditorMenuNames::kSubMenus[m][i]);
        for (uint32_t p = 0; p < kNumPanels; ++p)
            for (uint32_t i = 0; i < kPanelItems; ++i)
                aSubSubMenus[p][i] = Gui::Hash(LandEditorMenuNames::kSubSubMenus[p][i]);
    }
};
// Has to stay above the two references below, which are bound to its arrays.
const HashTables c_Tables;
const auto& kRows = c_Tables.aSubMenus;
const auto& kPanels = c_Tables.aSubSubMenus;
// The bar button of each sub-menu, and the entry that opened each panel.
const Gui::Hash kBarButtons[LandscapeEditor::kSubMenu_None] = {"MainButton", "Construction", "Object", "Help"};
// Both "Paint" and "Line" open the brush panel, but backing out of it puts the focus on "Paint" in
// either case.
const Gui::Hash kPanelOpeners[LandscapeEditor::kSubSubMenu_None] = {"Theme", "Paint", "ObjectsPhysics"};

// ModifyFlags takes the flags to clear first and the flags to set second, so exactly one of the
// two arguments is nonzero here. A null item is ignored, which lets callers pass the result of a
// search directly.
void SetEnabled(Gui::BaseItemImpl* pItem, bool bEnabled)
{
    if (!pItem)
        return;
    pItem->ModifyFlags(bEnabled ? 0u : uint32_t(Gui::kBaseFlag_Active),
                       bEnabled ? uint32_t(Gui::kBaseFlag_Active) : 0u);
    // The active flag alone does not change a button's drawing state, so buttons get their look
    // set in the same step.
    if (pItem->IsKindOf(FeButtonItemImpl::g_TypeId))
        static_cast<FeButtonItemImpl*>(pItem)->SetLookEnabled(bEnabled);
}

// Gives null both for a missing item and for one of another kind, so callers need only one test.
FeScrollParent* AsScrollBox(Gui::BaseItemImpl* pItem)
{
    return pItem && pItem->IsKindOf(FeScrollParent::g_TypeId) ? static_cast<FeScrollParent*>(pItem) : nullptr;
}

// The entry whose parameter is the value, made current in the box.
void FocusEntry(FeScrollParent* pBox, uint32_t uUser, uint32_t uValue)
{
    if (pBox)
        pBox->SetFocusToItemWithParam(uUser, uValue, true);
}
} // namespace

// Searches the whole screen anew on each call and keeps no pointers. Without a loaded screen the
// result is null, which the helpers in this file accept.
Gui::BaseItemImpl* LandscapeEditor::FindMenuItem(Gui::Hash name) const
{
    return m_MenuScreen.IsValid() ? FindItemIn(m_MenuScreen.Get(), name) : nullptr;
}

// Changes only the flag. Callers that show or hide a group call Gui::InvalidateLayout once at the
// end.
void LandscapeEditor::SetItemVisible(Gui::BaseItemImpl* pItem, bool bVisible) const
{
    if (!pItem)
        return;
    pItem->ModifyFlags(bVisible ? 0u : uint32_t(Gui::kBaseFlag_Visible),
                       bVisible ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void LandscapeEditor::SelectMenuItem(Gui::Hash name)
{
    if (Gui::BaseItemImpl* pItem = FindMenuItem(name))
        Gui::SetUserFocus(m_GuiUser, pItem);
}

bool LandscapeEditor::IsPointerMode() const
{
    return FeIsPointerMode();
}

// --- showing and hiding ---------------------------------------------------------------

void LandscapeEditor::ShowSubMenu(int32_t nIndex, bool bShow, Gui::Hash focus)
{
    // kSubMenu_None is both the number of sub-menus and the value for "none open", so it is
    // refused here and never used as an index into the rows.
    if (nIndex < 0 || nIndex >= kSubMenu_None)
    {
        QOR_CHECK(false, "false && \"unhandled sub-menu\"");
        return;
    }
    for (uint32_t i = 0; i < kMaxRowItems && kRows[nIndex][i] != kEnd; ++i)
    {
        Gui::BaseItemImpl* pItem = FindMenuItem(kRows[nIndex][i]);
        // A missing entry is reported only when there is a screen to find it in. Without one the
        // lookups give null, nothing is shown, and m_SubMenu is still kept up to date.
        if (m_MenuScreen.IsValid())
            QOR_CHECK(pItem != nullptr, "m_menu.Find(kRows[SubMenu][Item]).IsValid()");
        SetItemVisible(pItem, bShow);
    }
    if (bShow)
    {
        if (nIndex == kSubMenu_Objects)
            UpdateObjectCounts();
        // The row open until now is hidden directly. Calling this method again to close it would
        // set m_SubMenu back to none and close the panel as a side effect.
        if (m_SubMenu != kSubMenu_None && m_SubMenu != nIndex)
            for (uint32_t i = 0; i < kMaxRowItems && kRows[m_SubMenu][i] != kEnd; ++i)
                SetItemVisible(FindMenuItem(kRows[m_SubMenu][i]), false);
        m_SubMenu = nIndex;
    }
    else
    {
        // A panel belongs to an entry of the sub-menu, so it may not stay open once that row is
        // gone.
        if (m_SubSubMenu != kSubSubMenu_None)
            ShowSubSubMenu(m_SubSubMenu, false, kEnd);
        m_SubMenu = kSubMenu_None;
    }
    // The empty name means that the focus stays where it is. In pointer mode it is not moved
    // either, since the pointer decides what is selected.
    if (focus != kEnd && !IsPointerMode())
        SelectMenuItem(focus);
    Gui::InvalidateLayout();
}

void LandscapeEditor::ShowSubSubMenu(int32_t nIndex, bool bShow, Gui::Hash focus)
{
    if (nIndex < 0 || nIndex >= kSubSubMenu_None)
    {
        QOR_CHECK(false, "false && \"unhandled subsubmenu\"");
        return;
    }
    for (const Gui::Hash& name : kPanels[nIndex])
    {
        Gui::BaseItemImpl* pItem = FindMenuItem(name);
        if (m_MenuScreen.IsValid())
            QOR_CHECK(pItem != nullptr, "m_menu.Find(kPanels[SubSubMenu][Item]).IsValid()");
        SetItemVisible(pItem, bShow);
    }
    if (bShow)
    {
        if (m_SubSubMenu != kSubSubMenu_None && m_SubSubMenu != nIndex)
            for (const Gui::Hash& name : kPanels[m_SubSubMenu])
                SetItemVisible(FindMenuItem(name), false);
        // Remembered before the box takes the focus, because in pointer mode the focus goes back
        // to this item below.
        m_pSelectionBeforePanel = Gui::GetUserFocusImpl(m_GuiUser);
        FeScrollParent* pBox = AsScrollBox(FindMenuItem(kPanels[nIndex][1]));
        if (pBox)
            Gui::SetUserFocus(m_GuiUser, pBox);
        uint32_t uValue = 0;
        // The value has to equal the parameter that BuildThemeList or BuildBrushList gave the
        // entry: the theme's name hash, or a brush value. The physics panel has no current choice
        // and uses 0, its first object.
        if (nIndex == kSubSubMenu_Theme)
            uValue = m_ThemeNameHash;
        else if (nIndex == kSubSubMenu_Brush)
        {
            int32_t nSize = 2, nShape = 0;
            bool bHave = false;
            // The paint tool's own brush comes first. The stored arguments are used only when
            // there is no such tool or it reports no brush.
            if (const LandEditorTool* pBrush = GetTool(LandEditorToolId::Paint))
                bHave = pBrush->GetBrush(&nSize, &nShape);
            if (!bHave)
            {
                // Size index n stands for size 2 + 2n, so index 3 is size 8. A negative index,
                // meaning none chosen, counts as 0 and gives size 2.
                nSize = 2 + 2 * (m_BrushArgs.nSizeIndex < 0 ? 0 : m_BrushArgs.nSizeIndex);
                nShape = m_BrushArgs.nShape;
            }
            // Turns the size back into its index, with 64 added for round brushes. Size 6 gives 4
            // * 0.5 + 0.5 = 2.5, cut to 2, so the square entry is 2 and the round one 66. The
            // added half rounds an odd size up: 5 also gives 2.
            uValue = static_cast<uint32_t>(static_cast<int32_t>((nSize - 2) * 0.5f + 0.5f)) + (nShape == 2 ? 64u : 0u);
        }
        FocusEntry(pBox, m_GuiUser, uValue);
        // The box had to take the focus for its current entry to be set. With a pointer in use the
        // earlier selection is then put back.
        if (IsPointerMode() && m_pSelectionBeforePanel)
            Gui::SetUserFocus(m_GuiUser, m_pSelectionBeforePanel);
        m_SubSubMenu = nIndex;
    }
    else
        m_SubSubMenu = kSubSubMenu_None;
    if (focus != kEnd && !IsPointerMode())
        SelectMenuItem(focus);
    Gui::InvalidateLayout();
}

// --- navigation --------------------------------------------------------------------------

bool LandscapeEditor::BackOneLevel()
{
    // One call closes one level, the panel before the sub-menu it came from, and moves the focus
    // to the item that opened it. The result is false only when nothing was closed, so a caller
    // can tell whether the step was used up.
    if (m_SubSubMenu != kSubSubMenu_None)
    {
        if (m_SubSubMenu < 0 || m_SubSubMenu > kSubSubMenu_None)
        {
            QOR_CHECK(false, "false && \"unhandled subsubmenu\"");
            return false;
        }
        const int32_t n = m_SubSubMenu;
        ShowSubSubMenu(n, false, kPanelOpeners[n]);
        return true;
    }
    if (m_SubMenu != kSubMenu_None)
    {
        if (m_SubMenu < 0 || m_SubMenu > kSubMenu_None)
        {
            QOR_CHECK(false, "false && \"unhandled sub-menu\"");
            return false;
        }
        const int32_t n = m_SubMenu;
        ShowSubMenu(n, false, kBarButtons[n]);
        return true;
    }
    return false;
}

// Closes both levels at once and says whether either was open. The panel is closed without a focus
// target, so the selection goes straight to the bar button and does not stop at the panel's
// opener.
bool LandscapeEditor::CloseMenus()
{
    bool bDone = false;
    if (m_SubSubMenu != kSubSubMenu_None)
    {
        ShowSubSubMenu(m_SubSubMenu, false, kEnd);
        bDone = true;
    }
    if (m_SubMenu != kSubMenu_None)
    {
        const int32_t n = m_SubMenu;
        ShowSubMenu(n, false, kBarButtons[n]);
        bDone = true;
    }
    return bDone;
}

// With a panel open, left only closes that panel. Otherwise it closes the sub-menu and selects the
// bar button to its left, without opening that button's own sub-menu.
bool LandscapeEditor::NavigateLeft()
{
    if (m_SubSubMenu != kSubSubMenu_None)
    {
        // Theme and brush panels hang from the construction sub-menu and the physics panel from
        // the objects one. A new panel needs a branch here, or left will not close it.
        if (m_SubSubMenu == kSubSubMenu_Theme || m_SubSubMenu == kSubSubMenu_Brush)
            QOR_CHECK(m_SubMenu == kSubMenu_Construction, "m_SubMenu == kSubMenu_Construction");
        else if (m_SubSubMenu == kSubSubMenu_Physics)
            QOR_CHECK(m_SubMenu == kSubMenu_Objects, "m_SubMenu == kSubMenu_Objects");
        else
        {
            QOR_CHECK(false, "false && \"unhandled value ofthe elegantly named m_SubSubMenu\"");
            return false;
        }
        return BackOneLevel();
    }
    // Indexed by the open sub-menu. "MainButton" is the left end of the bar and so leads to
    // itself. "Help" leads to "FreeCam" and not to "Object", because the camera buttons stand
    // between them; the table for the other direction goes from "Object" to "DetailCam".
    static const Gui::Hash kLeft[kSubMenu_None] = {"MainButton", "MainButton", "Construction", "FreeCam"};
    if (m_SubMenu == kSubMenu_None)
        return false;
    const int32_t n = m_SubMenu;
    ShowSubMenu(n, false, kLeft[n]);
    return true;
}

// Unlike left, right does not stop at an open panel: it closes the panel and goes on to close the
// sub-menu and select the next bar button in the same call.
bool LandscapeEditor::NavigateRight()
{
    if (m_SubSubMenu != kSubSubMenu_None)
        ShowSubSubMenu(m_SubSubMenu, false, kEnd);
    static const Gui::Hash kRight[kSubMenu_None] = {"Construction", "Object", "DetailCam", "Undo"};
    if (m_SubMenu == kSubMenu_None)
        return false;
    const int32_t n = m_SubMenu;
    ShowSubMenu(n, false, kRight[n]);
    return true;
}

// With bCheckFocus a level closes only when the focus is already at its top, so that up can first
// move through the entries. Without it the level closes from any position.
bool LandscapeEditor::NavigateUp(bool bCheckFocus)
{
    if (m_SubSubMenu != kSubSubMenu_None)
    {
        const FeScrollParent* pBox = AsScrollBox(FindMenuItem(kPanels[m_SubSubMenu][1]));
        // If the box cannot be found the checked form does nothing, since the focus position is
        // then unknown.
        if (!bCheckFocus || (pBox && pBox->IsFocusAtOrigin()))
        {
            BackOneLevel();
            return true;
        }
        return false;
    }
    if (m_SubMenu != kSubMenu_None)
    {
        // Entry 1 of the row, not entry 0, is the one from which up leaves the sub-menu. From the
        // others the event is reported as not handled.
        if (bCheckFocus && Gui::GetUserFocusImpl(m_GuiUser) != FindMenuItem(kRows[m_SubMenu][1]))
            return false;
        const int32_t n = m_SubMenu;
        ShowSubMenu(n, false, kBarButtons[n]);
        return true;
    }
    return false;
}

// --- the handler ---------------------------------------------------------------------------

bool LandscapeEditor::OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The callback is static and carries no editor, so it asks for the current instance. With no
    // editor the event counts as not handled.
    LandscapeEditor* pEditor = GetInstance();
    return pEditor && pEvent && pEditor->HandleMenuEvent(pItem, pEvent);
}

// Takes the events of the whole screen. Navigation goes to the methods above, a click on the erase
// channel steps back one level, and a pressed button is told apart by the name of the item it
// comes from. True means the event has been used up.
bool LandscapeEditor::HandleMenuEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // This type is used up even while the editor is busy, though it then has no effect. Other
    // types are passed on as not handled during that time.
    if (nType == 30)
    {
        if (m_BusyCount <= 0)
            NavigateUp(false);
        return true;
    }
    if (m_BusyCount > 0)
        return false;
    switch (nType)
    {
    case Gui::kGuiEvent_NavigateUp:
        return NavigateUp(true);
    case Gui::kGuiEvent_NavigateLeft:
        return NavigateLeft();
    case Gui::kGuiEvent_NavigateRight:
        return NavigateRight();
    case Gui::kGuiEvent_InputClick:
        // Index 11 is the "Erase" channel in the order of c_apszFlagChannels. The kind is tested
        // first because GetChannel exists only on input events. The click is used up even with no
        // menu open.
        if (pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
            static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() == GetLandEditorChannels().anFlag[11])
        {
            BackOneLevel();
            return true;
        }
        return false;
    case Gui::kGuiEvent_ButtonActivated:
        break;
    default:
        return false;
    }
    const Gui::BaseItemImpl* pFrom = EventItem(pEvent);
    if (!pFrom)
        return false;
    const Gui::Hash name = pFrom->GetName();
    // Pressing the bar button of an open sub-menu closes it. The open state is read before
    // CloseMenus, which sets m_SubMenu back to none; read afterwards, the menu would open again at
    // once.
    auto openSubMenu = [this](int32_t nIndex, Gui::Hash focus) {
        const bool bWasOpen = m_SubMenu == nIndex;
        CloseMenus();
        if (!bWasOpen)
            ShowSubMenu(nIndex, true, focus);
    };
    // Closes whatever panel is open and opens the wanted one only if it was a different one, so a
    // second press on the same entry closes its panel.
    auto togglePanel = [this](int32_t nIndex) {
        const int32_t nWas = m_SubSubMenu;
        if (nWas != kSubSubMenu_None)
            ShowSubSubMenu(nWas, false, kEnd);
        if (nWas != nIndex)
            ShowSubSubMenu(nIndex, true, kEnd);
    };
    auto closePanel = [this]() {
        if (m_SubSubMenu != kSubSubMenu_None)
            ShowSubSubMenu(m_SubSubMenu, false, kEnd);
    };
    // The save, load and test screens are reached through these function pointers. Each is tested
    // before use, as it may be null.
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    // What a flow still to come does in its place: the sub-menu closes and
    // the overlay shows, from which "Back" returns.
    auto standIn = [this]() { ShowToolOverlay(true); };

    if (name == Gui::Hash("MainButton"))
        openSubMenu(kSubMenu_Main, "Save");
    else if (name == Gui::Hash("Construction"))
        openSubMenu(kSubMenu_Construction, "Theme");
    else if (name == Gui::Hash("Object"))
        openSubMenu(kSubMenu_Objects, "ObjectsGrub");
    else if (name == Gui::Hash("Help"))
    {
        openSubMenu(kSubMenu_Help, "ArrowUp");
        // A step of 0 turns no page. It brings the page number into range and sets both arrows to
        // match.
        ScrollHelp(0);
    }
    else if (name == Gui::Hash("Back"))
    {
        CloseMenus();
        // Unsaved work puts the question first, and StateQuitAnswer then decides. Without changes
        // the editor is left at once.
        if (HasUnsavedChanges())
        {
            ShowDialog("Gui.Common.Warning", "Gui.Customisation.Accept.Prompt", "Gui.Common.Yes", "Gui.Common.No",
                       "Gui.Common.Cancel");
            // Set after ShowDialog, which itself changes only m_pfnOverlay, so the two pointers do
            // not get in each other's way.
            m_pfnState = &LandscapeEditor::StateQuitAnswer;
        }
        else
            ExitEditor();
    }
    else if (name == Gui::Hash("ArrowUp"))
    {
        QOR_CHECK(m_SubMenu == kSubMenu_Help, "m_SubMenu == kSubMenu_Help");
        ScrollHelp(-1);
    }
    else if (name == Gui::Hash("ArrowDown"))
    {
        QOR_CHECK(m_SubMenu == kSubMenu_Help, "m_SubMenu == kSubMenu_Help");
        ScrollHelp(1);
    }
    else if (name == Gui::Hash("DetailCam"))
    {
        CloseMenus();
        ShowToolOverlay(true);
        UseDetailCamera(true);
    }
    else if (name == Gui::Hash("FreeCam"))
    {
        CloseMenus();
        ShowToolOverlay(true);
        UseFreeCamera();
    }
    else if (name == Gui::Hash("Undo"))
    {
        CloseMenus();
        Undo();
    }
    else if (name == Gui::Hash("Redo"))
    {
        CloseMenus();
        Redo();
    }
    else if (name == Gui::Hash("Save"))
    {
        // The entries of the main sub-menu close their own row before acting and leave the focus
        // on "MainButton", so a screen or dialog does not open over the open row.
        ShowSubMenu(kSubMenu_Main, false, "MainButton");
        if (makers.pfnOpenSaveScreen)
            makers.pfnOpenSaveScreen(*this);
        else
            standIn();
    }
    else if (name == Gui::Hash("Load"))
    {
        ShowSubMenu(kSubMenu_Main, false, "MainButton");
        if (HasUnsavedChanges())
        {
            ShowDialog("Gui.Common.Warning", "Gui.Customisation.Accept.Prompt", "Gui.Common.Yes", "Gui.Common.No",
                       "Gui.Common.Cancel");
            m_pfnState = &LandscapeEditor::StateLoadAnswer;
        }
        else if (makers.pfnOpenLoadScreen)
            makers.pfnOpenLoadScreen(*this);
        else
            standIn();
    }
    else if (name == Gui::Hash("Random"))
    {
        ShowSubMenu(kSubMenu_Main, false, "MainButton");
        ShowDialog("Gui.LandEd.Erase.Title", "Gui.LandEd.Confirm.Random", "Gui.Common.Yes", "Gui.Common.No", "");
        // The landscape is not touched yet; the new one is made only from the answer state.
        m_pfnState = &LandscapeEditor::StateRandomAnswer;
    }
    else if (name == Gui::Hash("Clear"))
    {
        ShowSubMenu(kSubMenu_Main, false, "MainButton");
        ShowDialog("Gui.LandEd.Erase.Title", "Gui.LandEd.Confirm.Erase", "Gui.Common.Yes", "Gui.Common.No", "");
        m_pfnState = &LandscapeEditor::StateClearAnswer;
    }
    else if (name == Gui::Hash("Test"))
    {
        ShowSubMenu(kSubMenu_Main, false, "MainButton");
        if (makers.pfnStartTest)
            makers.pfnStartTest(*this);
        else
            standIn();
    }
    else if (name == Gui::Hash("Theme"))
        togglePanel(kSubSubMenu_Theme);
    else if (name == Gui::Hash("Paint"))
    {
        // The old panel is noted before closePanel resets it. A press with the brush panel already
        // open closes it, and the mode below changes all the same.
        const int32_t nWas = m_SubSubMenu;
        closePanel();
        // "Paint" and "Line" share one brush panel, and this flag is what later tells
        // ListEntryChosen which tool gets the chosen brush.
        m_LineMode = false;
        if (nWas != kSubSubMenu_Brush)
            ShowSubSubMenu(kSubSubMenu_Brush, true, kEnd);
    }
    else if (name == Gui::Hash("Line"))
    {
        const int32_t nWas = m_SubSubMenu;
        closePanel();
        m_LineMode = true;
        if (nWas != kSubSubMenu_Brush)
            ShowSubSubMenu(kSubSubMenu_Brush, true, kEnd);
    }
    else if (name == Gui::Hash("FillTool"))
    {
        ShowSubMenu(kSubMenu_Construction, false, "Construction");
        SelectFillTool();
    }
    else if (name == Gui::Hash("Water"))
    {
        ShowSubMenu(kSubMenu_Construction, false, "Construction");
        SelectWaterTool();
    }
    else if (name == Gui::Hash("Mirror"))
    {
        closePanel();
        // Flipped before the refresh, which reads the member to choose image and text.
        m_Mirror = !m_Mirror;
        RefreshMirrorItem();
    }
    else if (name == Gui::Hash("Indestructible"))
    {
        closePanel();
        m_Indestructible = !m_Indestructible;
        RefreshIndestructibleItem();
    }
    else if (name == Gui::Hash("Cavern"))
    {
        closePanel();
        m_Cavern = !m_Cavern;
        // Works on the new value, so it has to follow the line that flips m_Cavern.
        ApplyCavernBorders();
        RefreshCavernItem();
    }
    else if (name == Gui::Hash("ObjectsPhysics"))
        togglePanel(kSubSubMenu_Physics);
    else if (name == Gui::Hash("ObjectsGrub"))
        SelectObjectTool(6, -1);
    else if (name == Gui::Hash("ObjectsMines"))
        SelectObjectTool(0, -1);
    else if (name == Gui::Hash("ObjectsBarrels"))
        SelectObjectTool(1, -1);
    else if (name == Gui::Hash("ObjectsMagnet"))
        SelectObjectTool(2, -1);
    else if (name == Gui::Hash("ObjectsSentry"))
        SelectObjectTool(4, -1);
    else if (name == Gui::Hash("ObjectsPlughole"))
        SelectObjectTool(5, -1);
    else if (pFrom->IsKindOf(FeScrollUniformItem::g_TypeId) ||
             (pFrom->GetParentImpl() && pFrom->GetParentImpl()->IsKindOf(FeScrollUniformItem::g_TypeId)))
    {
        // The press may come from the list cell itself or from an item directly inside it. Only
        // the cell carries the parameter, so in the second case the parent is taken.
        Gui::BaseItemImpl* pEntry = const_cast<Gui::BaseItemImpl*>(pFrom);
        if (!pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
            pEntry = pEntry->GetParentImpl();
        ListEntryChosen(pEntry);
    }
    else
        return false;
    return true;
}

// The cell's parameter means something different in each list, and the open panel tells which
// reading applies: a theme name hash, a brush value or the index of a physics object. The panel
// therefore has to be still open when this runs.
void LandscapeEditor::ListEntryChosen(Gui::BaseItemImpl* pEntry)
{
    auto* pCell = pEntry && pEntry->IsKindOf(FeScrollUniformItem::g_TypeId) ? static_cast<FeScrollUniformItem*>(pEntry)
                                                                            : nullptr;
    if (!pCell)
        return;
    const uint32_t uValue = pCell->GetParameter();
    switch (m_SubSubMenu)
    {
    case kSubSubMenu_Theme:
        ChooseTheme(uValue);
        break;
    case kSubSubMenu_Brush:
    {
        // The square brushes' values are their size indices, the round
        // ones' 64 above theirs.
        const bool bSquare = uValue < 64;
        // Reverses the values given out by BuildBrushList: 2 is the square brush of size index 2,
        // and 66 is the round one of the same index, 66 - 64.
        const int32_t nSize = bSquare ? static_cast<int32_t>(uValue) : static_cast<int32_t>(uValue) - 64;
        const int32_t nShape = bSquare ? 0 : 2;
        if (m_LineMode)
            SelectLineBrush(nSize, nShape);
        else
            SelectPaintBrush(nSize, nShape);
        break;
    }
    case kSubSubMenu_Physics:
        // Mode 3 is the physics objects, the one mode that takes an index. The buttons for the
        // other objects pass their own mode with -1.
        SelectObjectTool(3, static_cast<int32_t>(uValue));
        break;
    case kSubSubMenu_None:
        QOR_CHECK(false, "false && \"invalid value of m_SubSubMenu\"");
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled value of m_SubSubMenu\"");
        break;
    }
}

// --- answers of the dialogs ------------------------------------------------------------------

void LandscapeEditor::ShowDialog(const char* pszTitle, const char* pszText, const char* pszA, const char* pszB,
                                 const char* pszC)
{
    // A null or empty label becomes a Text made without an id, so a caller can leave out a button
    // without a special case.
    auto text = [](const char* psz) { return psz && *psz ? Gui::Text(psz) : Gui::Text(); };
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), GetUserMask(), text(pszTitle), text(pszText), text(pszA),
                  text(pszB), text(pszC), true, FeStandardDialog::kHighlight_Default, nullptr, nullptr);
    // StateWaitDialog now runs as the overlay until the dialog has gone. Callers set m_pfnState
    // themselves to the method that reads the answer.
    m_pfnOverlay = &LandscapeEditor::StateWaitDialog;
}

void LandscapeEditor::StateWaitDialog()
{
    // The dialog counts as closed when its item is gone or no longer visible, and the overlay then
    // takes itself out.
    const Gui::GridItem& item = m_Dialog.GetItem();
    if (!item.IsValid() || !item->AreAnyFlags(Gui::kBaseFlag_Visible))
        m_pfnOverlay = nullptr;
}

void LandscapeEditor::StateQuitAnswer()
{
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    // Button A saves first and then leaves, button B leaves without saving, and any other result
    // keeps the editor open.
    switch (DialogResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        if (makers.pfnOpenSaveScreen)
        {
            makers.pfnOpenSaveScreen(*this);
            // Set after the save screen is opened, so that this state stands even if opening the
            // screen set another one.
            m_pfnState = &LandscapeEditor::StateQuitAfterSave;
        }
        else
            StateQuitAfterSave();
        break;
    case FeStandardDialog::kResult_ButtonB:
        ExitEditor();
        break;
    default:
        // Without this the answer state would stay in place after the dialog was turned down.
        m_pfnState = &LandscapeEditor::StateIdle;
        break;
    }
}

void LandscapeEditor::StateLoadAnswer()
{
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    switch (DialogResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        if (makers.pfnOpenSaveScreen)
        {
            makers.pfnOpenSaveScreen(*this);
            m_pfnState = &LandscapeEditor::StateLoadAfterSave;
        }
        else
            StateLoadAfterSave();
        break;
    case FeStandardDialog::kResult_ButtonB:
        // Here idle comes before the load screen opens, the reverse of the save case, so a state
        // set while opening it is not overwritten.
        m_pfnState = &LandscapeEditor::StateIdle;
        if (makers.pfnOpenLoadScreen)
            makers.pfnOpenLoadScreen(*this);
        break;
    default:
        m_pfnState = &LandscapeEditor::StateIdle;
        break;
    }
}

void LandscapeEditor::StateQuitAfterSave()
{
    ExitEditor();
}

void LandscapeEditor::StateLoadAfterSave()
{
    // Idle is set first for the same reason as in StateLoadAnswer: the load screen may install a
    // state of its own. With no load screen the editor simply goes on.
    m_pfnState = &LandscapeEditor::StateIdle;
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    if (makers.pfnOpenLoadScreen)
        makers.pfnOpenLoadScreen(*this);
}

// --- help, counters, toggles ---------------------------------------------------------------------

void LandscapeEditor::ScrollHelp(int32_t nDelta)
{
    // The cast gives null both when the text is missing and when it is not a flow item. The page
    // count is then 0 and the arrows are still updated.
    auto* pText = dynamic_cast<Gui::FlowItemImpl*>(FindMenuItem("TextDescriptive"));
    const int32_t nPages = pText ? pText->GetPageCount() : 0;
    // The page within the text's pages; a text of no page stays on page 0
    // (not -1) with both arrows off.
    const int32_t nLast = nPages > 1 ? nPages - 1 : 0;
    // The step is added first and then brought into range. With 3 pages, going down from page 2
    // gives 3 and is put back to 2, where the down arrow is off because 2 < 2 fails.
    m_HelpPage += nDelta;
    m_HelpPage = m_HelpPage < 0 ? 0 : (m_HelpPage > nLast ? nLast : m_HelpPage);
    SetEnabled(FindMenuItem("ArrowUp"), m_HelpPage > 0);
    SetEnabled(FindMenuItem("ArrowDown"), m_HelpPage < nPages - 1);
    if (pText)
        pText->SetPage(m_HelpPage);
}

// Writes the number of objects still to be placed next to each entry. ShowSubMenu calls it
// whenever the objects row opens, so the numbers are fresh when they appear.
void LandscapeEditor::UpdateObjectCounts()
{
    for (const Counter& c : kCounters)
    {
        char szName[48];
        std::snprintf(szName, sizeof(szName), "%s.TextValue", c.pszEntry);
        Gui::BaseItemImpl* pEntry = FindMenuItem(c.pszEntry);
        // The value text is looked for inside the entry first. If that fails, the whole screen is
        // searched for an item with the combined name, such as an entry name followed by
        // ".TextValue".
        auto* pText = pEntry && pEntry->IsKindOf(Gui::GridItemImpl::g_TypeId)
                          ? dynamic_cast<Gui::TextItemImpl*>(static_cast<Gui::GridItemImpl*>(pEntry)->FindItem("TextValue"))
                          : nullptr;
        if (!pText)
            pText = dynamic_cast<Gui::TextItemImpl*>(FindMenuItem(szName));
        if (!pText)
            continue;
        // Without an object tool the entries show 0.
        uint32_t uLeft = 0;
        if (m_pObjectTool)
        {
            const uint32_t uMax = m_pObjectTool->GetMaxObjects(c.uMode);
            const uint32_t uPlaced = m_pObjectTool->GetNumPlaced(c.uMode);
            QOR_CHECK(uMax >= uPlaced, "m_MaxObjects[ObjectMode] >= m_NumObjectsPlaced[ObjectMode]");
            // The numbers are unsigned, so a placed count above the limit would wrap to a huge
            // value; it gives 0 instead. With a limit of 10 and 3 placed, 7 are left.
            uLeft = uMax >= uPlaced ? uMax - uPlaced : 0;
        }
        char szValue[16];
        std::snprintf(szValue, sizeof(szValue), "%d", static_cast<int32_t>(uLeft));
        pText->SetText(Gui::Text(szValue));
    }
}

// Brings the image, help text and label of an on/off entry into line with its state. The state
// itself is kept by the caller, and each part that the layout lacks is left out.
void LandscapeEditor::RefreshToggle(const char* pszEntry, bool bOn, const char* pszImageOn, const char* pszImageOff,
                                    const char* pszTextOn, const char* pszTextOff)
{
    Gui::BaseItemImpl* pEntry = FindMenuItem(pszEntry);
    if (!pEntry)
        return;
    // Searched from the entry and not from the screen, so an item called "Image" in another button
    // cannot be picked up.
    Gui::BaseItemImpl* pImage = FindItemIn(pEntry, "Image");
    if (auto* pIcon = dynamic_cast<Gui::IconItemImpl*>(pImage))
        pIcon->SetImageName(Gui::Text(bOn ? pszImageOn : pszImageOff));
    Gui::Text text;
    text.SetFromTextId(Gui::Hash(bOn ? pszTextOn : pszTextOff));
    // The help text and the label further down share one string, so the two cannot disagree.
    pEntry->SetHelpText(true, text);
    if (auto* pLabel = dynamic_cast<Gui::TextItemImpl*>(FindItemIn(pEntry, "TextDescriptive")))
        pLabel->SetText(text);
    Gui::InvalidateLayout();
}

// uToggle is a position in kToggles and is not checked. The mirror entry is 0 and the
// indestructible entry is 1, so reordering that table means changing the callers below.
void LandscapeEditor::RefreshToggle(uint32_t uToggle, bool bOn)
{
    const Toggle& t = kToggles[uToggle];
    RefreshToggle(t.pszEntry, bOn, t.pszImageOn, t.pszImageOff, t.pszTextOn, t.pszTextOff);
}

void LandscapeEditor::RefreshMirrorItem()
{
    RefreshToggle(0, m_Mirror);
}

void LandscapeEditor::RefreshIndestructibleItem()
{
    RefreshToggle(1, m_Indestructible);
}

// --- the lists --------------------------------------------------------------------------------------

namespace
{
// Makes one list cell from a layout and routes its events to the editor. The caller gets a
// reference of its own, which AddEntry gives up again. Null means that the layout is missing or is
// not a cell.
FeScrollUniformItem* MakeEntry(const char* pszLayout, const char* pszName)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash(pszLayout), &LandscapeEditor::OnMenuEvent);
    if (!QOR_CHECK(item.IsValid() && item->IsKindOf(FeScrollUniformItem::g_TypeId),
                   "The list entry's layout item is missing"))
        return nullptr;
    item->SetName(Gui::Hash(pszName));
    // The local handle drops its reference when the function returns. This extra one keeps the
    // cell alive for the caller.
    item->AddRef();
    return static_cast<FeScrollUniformItem*>(item.Get());
}

void AddEntry(FeScrollParent* pBox, FeScrollUniformItem* pEntry)
{
    pBox->AddChild(pEntry);
    // Gives up the reference from MakeEntry. It has to follow AddChild, because before that
    // nothing else is known to hold the cell.
    pEntry->Release();
}
} // namespace

// Fills the theme panel with one cell per readable theme. The name hash serves as the parameter,
// which lets ShowSubSubMenu find the current theme's cell and ListEntryChosen hand the choice to
// ChooseTheme.
void LandscapeEditor::BuildThemeList()
{
    FeScrollParent* pBox = AsScrollBox(FindMenuItem("ThemeScrollBox"));
    if (!QOR_CHECK(pBox != nullptr, "false && \"Failed to find scrolling theme item\""))
        return;
    // Emptied first, so that building the list a second time does not double the entries.
    pBox->Reset();
    uint32_t uEntries = 0;
    for (uint32_t u = 0; u < ThemeMan::GetThemeCount(); ++u)
    {
        ThemeInfo info = {};
        // A theme with no information or no name gets no cell and uses up no number. If the second
        // of three is skipped, the cells are Theme0 and Theme1.
        if (XFAILED(ThemeMan::GetThemeInfo(u, &info)) || !info.Name)
            continue;
        char szName[24];
        std::snprintf(szName, sizeof(szName), "Theme%u", uEntries++);
        FeScrollUniformItem* pEntry = MakeEntry("UniformControlSmall", szName);
        // The layout is the same for each cell, so if it fails once the remaining ones would fail
        // too.
        if (!pEntry)
            return;
        pEntry->SetParameter(info.NameHash);
        pEntry->SetControlType(kControl_Theme);
        pEntry->SetContents(static_cast<int32_t>(Dictionary::Lookup(info.Name)));
        AddEntry(pBox, pEntry);
    }
    // Gives the user a selected cell to start from; an empty list has none to select.
    if (uEntries > 0 && pBox->GetCount() > 0)
        Gui::ListItem(pBox).SetSelectedItem(m_GuiUser, pBox->GetChild(0));
}

// Fills the brush panel with 11 square brushes followed by 11 round ones, which is the numbering
// that ShowSubSubMenu and ListEntryChosen count on.
void LandscapeEditor::BuildBrushList()
{
    FeScrollParent* pBox = AsScrollBox(FindMenuItem("BrushScrollBox"));
    if (!QOR_CHECK(pBox != nullptr, "false && \"Failed to find scrolling theme item\""))
        return;
    pBox->Reset();
    for (uint32_t u = 0; u < 22; ++u)
    {
        const bool bSquare = u < 11;
        char szName[24];
        std::snprintf(szName, sizeof(szName), bSquare ? "SquareBrush%u" : "RoundBrush%u", u);
        FeScrollUniformItem* pEntry = MakeEntry("LandEditorControlBrush", szName);
        if (!pEntry)
            return;
        // The name and the contents use the running number, but the parameter starts again at 64
        // for round brushes. For u = 13 the cell is RoundBrush13 with contents 13 and parameter 64
        // + 2 = 66, size index 2.
        pEntry->SetParameter(bSquare ? u : 64u + (u - 11));
        pEntry->SetControlType(bSquare ? kControl_SquareBrush : kControl_RoundBrush);
        pEntry->SetContents(static_cast<int32_t>(u));
        AddEntry(pBox, pEntry);
    }
}

// Fills the physics panel from the theme manager's list of physics objects, so it has to run again
// when that list changes.
void LandscapeEditor::BuildPhysicsList()
{
    FeScrollParent* pBox = AsScrollBox(FindMenuItem("PhysicsScrollBox"));
    // Having no screen is an accepted case and ends quietly. Only a loaded screen without the box
    // is reported.
    if (!m_MenuScreen.IsValid())
        return;
    if (!QOR_CHECK(pBox != nullptr, "false && \"Failed to find scrolling physics object item\""))
        return;
    pBox->Reset();
    const Script::Datum* pThemePhysics = ThemeMan::GetPhysicsObjects();
    if (!QOR_CHECK(pThemePhysics != nullptr, "pThemePhysics"))
        return;
    for (int32_t i = 0; i < pThemePhysics->GetCount(); ++i)
    {
        const Script::Datum* pElement = pThemePhysics->GetChild(i);
        const Script::Datum* pScriptObject = pElement;
        // A missing element is left out, but the others keep their place in the list as number and
        // parameter, so the index still points at the right object.
        if (!QOR_CHECK(pScriptObject != nullptr, "pScriptObject"))
            continue;
        // Both may still be null after the reads, and the uses below replace null with an empty
        // text.
        const char* pszIcon = nullptr;
        const char* pszPrompt = nullptr;
        Script::AsText(pScriptObject, "EditorIcon", &pszIcon);
        Script::AsText(pScriptObject, "EditorPrompt", &pszPrompt);
        char szName[24];
        std::snprintf(szName, sizeof(szName), "Physics%d", i);
        FeScrollUniformItem* pEntry = MakeEntry("UniformControlSmall", szName);
        if (!pEntry)
            return;
        // This index comes back through ListEntryChosen as the second argument of
        // SelectObjectTool.
        pEntry->SetParameter(static_cast<uint32_t>(i));
        pEntry->SetControlType(kControl_Physics);
        pEntry->SetContents(static_cast<int32_t>(Dictionary::Lookup(pszIcon ? pszIcon : "")));
        // The caption is optional: a cell whose layout has no such text is added with its icon
        // alone.
        if (auto* pText = dynamic_cast<Gui::TextItemImpl*>(pEntry->FindItem("Button.TextDescriptive")))
        {
            Gui::Text text;
            text.SetFromTextId(Gui::Hash(pszPrompt ? pszPrompt : ""));
            pText->SetText(text);
        }
        AddEntry(pBox, pEntry);
    }
}
