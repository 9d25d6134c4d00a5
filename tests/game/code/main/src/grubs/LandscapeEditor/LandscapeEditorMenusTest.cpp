// The editor's menu screen and tool overlay on the game's own layout: the
// bar's sub-menus and the list panels open and close, the way up out of a
// sub-menu, "Back" with and without changes, the help's pages, the busy
// indicator and what the menus take while busy, and the overlay's "Back"
// and held buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/LandEditorMenuNames.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/Match/MatchSpec.h"
#include "support/TestPaths.h"

namespace
{
std::string ReadEditorLayout()
{
    std::ifstream in(QOR_FRONTEND_LAYOUT);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LandscapeEditorMenus : public FeTest::Fixture
{
protected:
    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        // The menus on their own: no tools, meter or file and test flows.
        m_Makers = GetLandEditorToolMakers();
        GetLandEditorToolMakers() = LandEditorToolMakers();
        ASSERT_TRUE(FeTest::LoadTree(ReadEditorLayout()));
        UserMan::Init();
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        m_pEditor->StateBuildGui();
        ASSERT_TRUE(m_pEditor->GetMenuScreen().IsValid());
        ASSERT_TRUE(m_pEditor->GetBackScreen().IsValid());
        Gui::Update();
    }
    void TearDown() override
    {
        m_pEditor->GetDialog().Close();
        m_pEditor->Release();
        Gui::Update();
        Gui::Update();
        MatchSpec::ResetForTests();
        UserMan::Term();
        GetLandEditorToolMakers() = m_Makers;
        FeTest::Fixture::TearDown();
    }
    Gui::BaseItemImpl* Item(const char* pszName) const
    {
        return FindItemIn(m_pEditor->GetMenuScreen().Get(), Gui::Hash(pszName));
    }
    bool Shown(const char* pszName) const
    {
        Gui::BaseItemImpl* p = Item(pszName);
        return p && p->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
    bool Press(const char* pszName)
    {
        Gui::BaseItemImpl* p = Item(pszName);
        EXPECT_NE(p, nullptr) << pszName;
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, p, 0);
        return m_pEditor->HandleMenuEvent(p, &event);
    }
    bool Send(int32_t nType)
    {
        Gui::UserEventImpl event(nType, Gui::GetUserFocusImpl(0), 0);
        return m_pEditor->HandleMenuEvent(nullptr, &event);
    }
    bool Focused(const char* pszName) const { return Gui::GetUserFocusImpl(0) == Item(pszName); }

    LandscapeEditor* m_pEditor = nullptr;
    LandEditorToolMakers m_Makers;
};
} // namespace

TEST_F(LandscapeEditorMenus, TheLayoutHoldsEveryItemOfTheTables)
{
    for (const auto& row : LandEditorMenuNames::kSubMenus)
        for (const char* pszName : row)
        {
            if (pszName)
            {
                EXPECT_NE(Item(pszName), nullptr) << pszName;
            }
        }
    for (const auto& panel : LandEditorMenuNames::kSubSubMenus)
        for (const char* pszName : panel)
            EXPECT_NE(Item(pszName), nullptr) << pszName;
    // All closed at the start, "Mirror" and "Indestructible" off.
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    EXPECT_FALSE(Shown("Save"));
    EXPECT_FALSE(Shown("ThemeScrollBox"));
    EXPECT_FALSE(Shown("BuildingLandscape"));
    EXPECT_FALSE(m_pEditor->GetBackScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));
    // The brush list: eleven square brushes, then eleven round ones.
    EXPECT_NE(Item("SquareBrush0"), nullptr);
    EXPECT_NE(Item("RoundBrush21"), nullptr);
}

TEST_F(LandscapeEditorMenus, BarButtonsOpenAndCloseTheirSubMenus)
{
    EXPECT_TRUE(Press("Construction"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    EXPECT_TRUE(Shown("Theme") && Shown("Indestructible") && Shown("ConstructionList"));
    EXPECT_TRUE(Focused("Theme"));
    EXPECT_TRUE(Press("Construction"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_FALSE(Shown("Theme"));
    EXPECT_TRUE(Focused("Construction"));
    // Another bar button takes over from an open sub-menu.
    EXPECT_TRUE(Press("MainButton"));
    EXPECT_TRUE(Focused("Save"));
    EXPECT_TRUE(Press("Object"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Objects);
    EXPECT_FALSE(Shown("Save"));
    EXPECT_TRUE(Shown("ObjectsGrub"));

    // The panels: "Theme" twice opens and closes the theme list; "Paint"
    // after "Line" closes the brush list and leaves line mode off.
    EXPECT_TRUE(Press("Construction"));
    EXPECT_TRUE(Press("Theme"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Theme);
    EXPECT_TRUE(Shown("ThemeScrollBox"));
    EXPECT_TRUE(Press("Theme"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    EXPECT_TRUE(Press("Line"));
    EXPECT_TRUE(m_pEditor->IsLineMode());
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Brush);
    EXPECT_TRUE(Press("Paint"));
    EXPECT_FALSE(m_pEditor->IsLineMode());
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    EXPECT_FALSE(Shown("BrushScrollBox"));
    // The switches flip and show their state.
    EXPECT_TRUE(Press("Mirror"));
    EXPECT_TRUE(m_pEditor->GetMirror());
    EXPECT_TRUE(Press("Mirror"));
    EXPECT_FALSE(m_pEditor->GetMirror());
}

TEST_F(LandscapeEditorMenus, UpLeavesASubMenuOnlyFromItsFirstEntry)
{
    Press("Construction");
    Gui::SetUserFocus(0, Item("Paint"));
    ASSERT_TRUE(Focused("Paint"));
    EXPECT_FALSE(Send(Gui::kGuiEvent_NavigateUp));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    Gui::SetUserFocus(0, Item("Theme"));
    EXPECT_TRUE(Send(Gui::kGuiEvent_NavigateUp));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_TRUE(Focused("Construction"));
    // Left and right step along the bar from an open sub-menu.
    Press("Object");
    EXPECT_TRUE(Send(Gui::kGuiEvent_NavigateLeft));
    EXPECT_TRUE(Focused("Construction"));
    Press("Help");
    EXPECT_TRUE(Send(Gui::kGuiEvent_NavigateRight));
    EXPECT_TRUE(Focused("Undo"));
    // Nothing open: the GUI's own links move along the bar.
    EXPECT_FALSE(Send(Gui::kGuiEvent_NavigateRight));
    // Back (event 30) closes a level.
    Press("MainButton");
    EXPECT_TRUE(Send(30));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
}

TEST_F(LandscapeEditorMenus, BackExitsAtOnceUnchangedAndAsksWhenChanged)
{
    MatchSpec::SetState(MatchSpec::kState_Round_Lock);
    m_pEditor->SetUnsavedChanges(true);
    EXPECT_TRUE(Press("Back"));
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateQuitAnswer);
    EXPECT_EQ(m_pEditor->GetOverlayState(), &LandscapeEditor::StateWaitDialog);
    ASSERT_TRUE(m_pEditor->GetDialog().IsActive());
    // Three buttons: Yes, No, Cancel.
    EXPECT_NE(m_pEditor->GetDialog().GetItem()->FindItem("ButtonC"), nullptr);
    // "Gui.Common.Cancel" keeps the editor open.
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonC);
    m_pEditor->StateQuitAnswer();
    EXPECT_TRUE(m_pEditor->IsIdle());
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Round_Lock);
    // "Gui.Common.No" leaves without saving.
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonB);
    m_pEditor->StateQuitAnswer();
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead);
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateLeaveEditor);

    MatchSpec::SetState(MatchSpec::kState_Round_Lock);
    m_pEditor->GoIdle();
    m_pEditor->SetUnsavedChanges(false);
    EXPECT_TRUE(Press("Back"));
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead);
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateLeaveEditor);
}

TEST_F(LandscapeEditorMenus, TheHelpPagesAndTheirArrows)
{
    Press("Help");
    auto* pText = dynamic_cast<Gui::FlowItemImpl*>(Item("TextDescriptive"));
    ASSERT_NE(pText, nullptr);
    auto enabled = [this](const char* pszName) { return Item(pszName)->AreAnyFlags(Gui::kBaseFlag_Active); };
    if (pText->GetPageCount() >= 2)
    {
        EXPECT_FALSE(enabled("ArrowUp"));
        EXPECT_TRUE(enabled("ArrowDown"));
        Press("ArrowDown");
        EXPECT_EQ(m_pEditor->GetHelpPage(), 1);
        EXPECT_TRUE(enabled("ArrowUp"));
    }
    // One page: both arrows off.
    pText->SetText(Gui::Text("One page only."));
    m_pEditor->ScrollHelp(-5);
    EXPECT_EQ(m_pEditor->GetHelpPage(), 0);
    EXPECT_FALSE(enabled("ArrowUp"));
    EXPECT_FALSE(enabled("ArrowDown"));
    // No page at all: the page stays 0, not -1.
    pText->SetText(Gui::Text(""));
    m_pEditor->ScrollHelp(1);
    EXPECT_EQ(m_pEditor->GetHelpPage(), 0);
    EXPECT_FALSE(enabled("ArrowUp"));
    EXPECT_FALSE(enabled("ArrowDown"));
}

TEST_F(LandscapeEditorMenus, WhileBusyTheMenusTakeOnlyBackAndSwallowIt)
{
    m_pEditor->SetBusy(true);
    m_pEditor->SetBusy(true);
    m_pEditor->SetBusy(false);
    EXPECT_TRUE(Shown("BuildingLandscape"));
    EXPECT_FALSE(Press("Construction"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_FALSE(Send(Gui::kGuiEvent_NavigateLeft));
    EXPECT_TRUE(Send(30));
    m_pEditor->SetBusy(false);
    EXPECT_FALSE(Shown("BuildingLandscape"));
    EXPECT_TRUE(Press("Construction"));
}

TEST_F(LandscapeEditorMenus, TheOverlaysBackStaysAwayWhileAButtonIsHeldAndNeverPaints)
{
    Press("DetailCam");
    const Gui::GridItem& back = m_pEditor->GetBackScreen();
    ASSERT_TRUE(back->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_FALSE(m_pEditor->GetMenuScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_TRUE(m_pEditor->IsDetailCamera());
    Gui::BaseItemImpl* pBack = FindItemIn(back.Get(), Gui::Hash("Back"));
    ASSERT_NE(pBack, nullptr);
    m_pEditor->GetInputFlags().bDraw = true;
    m_pEditor->LogicalUpdate(0);
    EXPECT_FALSE(pBack->AreAnyFlags(Gui::kBaseFlag_Visible));
    m_pEditor->GetInputFlags().bDraw = false;
    m_pEditor->LogicalUpdate(0);
    EXPECT_TRUE(pBack->AreAnyFlags(Gui::kBaseFlag_Visible));
    // A press on "Back" is no stroke: the buttons' flags go, the menus
    // come back.
    m_pEditor->GetInputFlags().bDraw = true;
    m_pEditor->GetInputFlags().bErase = true;
    Gui::UserEventImpl pressed(Gui::kGuiEvent_ButtonActivated, pBack, 0);
    EXPECT_TRUE(m_pEditor->HandleOverlayEvent(pBack, &pressed));
    EXPECT_FALSE(m_pEditor->GetInput().bDraw);
    EXPECT_FALSE(m_pEditor->GetInput().bErase);
    EXPECT_FALSE(back->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_TRUE(m_pEditor->GetMenuScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_EQ(m_pEditor->GetCameraState(), nullptr);
    // "Save", "Load" and "Test" without their flows close the main menu and
    // show the overlay.
    Press("MainButton");
    Press("Test");
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_TRUE(back->AreAnyFlags(Gui::kBaseFlag_Visible));
}
