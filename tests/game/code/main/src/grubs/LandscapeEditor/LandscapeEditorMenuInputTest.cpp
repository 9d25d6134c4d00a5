// The editor's menus played as a player plays them: keys, a pad's buttons
// and the pointer written into the raw input translator's sources, through
// a local player's default bindings and the user manager into the GUI
// user, whose presses the menu screen's own items turn into the editor's
// events. Each check is of what the press did to the editor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../Input/TranslatorFixture.h"
#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiGameFlow.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/frontend/FeScreenStack.h"
#include "script/ScriptDatum.h"
#include "support/GuiEventDriver.h"
#include "support/TestPaths.h"

namespace
{
constexpr float kMenuHudWidth = 480.0f;
constexpr float kMenuHudHeight = 270.0f;

std::string ReadMenuInputLayout()
{
    std::ifstream in(QOR_FRONTEND_LAYOUT);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One logical step of what reads the players' input: the user manager
// hands the channels to the GUI users, the GUI dispatches them.
void MenuInputStep()
{
    UserMan::Update();
    Gui::Update();
}

class LandscapeEditorMenuInput : public FeTest::Fixture
{
protected:
    void SetUp() override
    {
        // The channel table first: the GUI's configuration and the front
        // end's navigation take their channels from it.
        Script::Datum::Init();
        InputSystem::Init();
        UserMan::RegisterChannels();
        m_pfnFinder = SetInputChannelFinder(&InputSystem::FindChannel);
        m_Hooks.m_fHudWidth = kMenuHudWidth;
        m_Hooks.m_fHudHeight = kMenuHudHeight;
        RawInputTranslator::SetHooks(&m_Hooks);
        m_pTranslator = QorNewTask<RawInputTranslator>();
        m_pTranslator->AddRef();
        m_GuiConfig = Gui::MakeGameConfig();
        FeTest::Fixture::SetUp();
        FeInitNavigationChannels();

        m_Makers = GetLandEditorToolMakers();
        GetLandEditorToolMakers() = LandEditorToolMakers();
        ASSERT_TRUE(FeTest::LoadTree(ReadMenuInputLayout()));
        Gui::UserManLinkStart();
        // The first free GUI user and pad searched for are 0.
        UserMan::SetSearchStartSource([] { return 34u; });
        UserMan::Init();
        m_uPeep = UserMan::AddPeep();
        ASSERT_NE(m_uPeep, UserMan::kInvalidPeep);
        ASSERT_EQ(UserMan::GetGuiUser(m_uPeep), 0);
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        m_pEditor->StateBuildGui();
        ASSERT_TRUE(m_pEditor->GetMenuScreen().IsValid());
        m_Drive.Steps(2);
        ASSERT_TRUE(Focused("MainButton"));
    }
    void TearDown() override
    {
        if (m_pEditor)
        {
            m_pEditor->GetDialog().Close();
            m_pEditor->Release();
        }
        Gui::Update();
        Gui::Update();
        MatchSpec::ResetForTests();
        if (m_uPeep != UserMan::kInvalidPeep)
            UserMan::RemovePeep(m_uPeep);
        UserMan::Term();
        UserMan::SetSearchStartSource(nullptr);
        Gui::UserManLinkStop();
        GetLandEditorToolMakers() = m_Makers;
        // The front end's globals back as the other tests find them: no
        // navigation channels, out of pointer mode.
        FeInitNavigationChannels(nullptr);
        FeSetPointerMode(false);
        FeTest::Fixture::TearDown();
        m_pTranslator->Release();
        RawInputTranslator::SetHooks(nullptr);
        SetInputChannelFinder(m_pfnFinder);
        InputSystem::Clear();
        Script::Datum::Term();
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
    bool Focused(const char* pszName) const { return Gui::GetUserFocusImpl(0) == Item(pszName); }

    // The pointer brought onto the item as a hand brings it: a point of
    // the GUI's rectangle that hits the item, a small motion there (motion
    // over an item puts the screen into pointer mode, where the item under
    // the pointer takes the focus), away from the item and onto it again.
    // The points are written as the HUD positions the translator gives.
    bool PointAt(const char* pszName)
    {
        const Gui::BaseItemImpl* pTarget = Item(pszName);
        const Gui::Rect rect = Gui::GetGuiRect();
        auto hits = [&](float u, float v) {
            const Gui::Vector2 at = {rect.x0 + u * (rect.x1 - rect.x0), rect.y0 + v * (rect.y1 - rect.y0)};
            return pTarget && Gui::HitTest(at) == pTarget;
        };
        for (int32_t j = 1; j < 96; ++j)
            for (int32_t i = 1; i < 160; ++i)
            {
                const float u = static_cast<float>(i) / 160.0f, v = static_cast<float>(j) / 96.0f;
                const float du = 1.5f / 160.0f;
                if (!hits(u, v) || !hits(u + du, v))
                    continue;
                m_Drive.MovePointer(u * kMenuHudWidth, v * kMenuHudHeight);
                m_Drive.MovePointer((u + du) * kMenuHudWidth, v * kMenuHudHeight);
                m_Drive.MovePointer(0.0f, 0.0f);
                m_Drive.MovePointer(u * kMenuHudWidth, v * kMenuHudHeight);
                m_Drive.Steps(1);
                return Gui::GetUserHoverImpl(0) == pTarget && Gui::GetUserFocusImpl(0) == pTarget;
            }
        ADD_FAILURE() << "no point of the screen hits " << pszName;
        return false;
    }

    // A press, its release and a step at rest: no hand presses twice in
    // one step.
    bool Key(const char* pszKey) { return Rest(m_Drive.PressKey(pszKey)); }
    bool Pad(const char* pszButton) { return Rest(m_Drive.PressPad(0, pszButton)); }
    bool Click() { return Rest(m_Drive.Click()); }
    bool Rest(bool bWritten)
    {
        m_Drive.Steps(1);
        return bWritten;
    }

    InputChannelFinder m_pfnFinder = nullptr;
    TestTranslatorHooks m_Hooks;
    RawInputTranslator* m_pTranslator = nullptr;
    GuiEventDriver m_Drive{kMenuHudWidth, kMenuHudHeight, &MenuInputStep};
    LandscapeEditor* m_pEditor = nullptr;
    LandEditorToolMakers m_Makers;
    uint32_t m_uPeep = UserMan::kInvalidPeep;
};
} // namespace

TEST_F(LandscapeEditorMenuInput, TheKeyboardOpensASubMenuWalksItAndBacksOut)
{
    // Return on the bar's first button opens the main sub-menu at "Save".
    ASSERT_TRUE(Key("Return"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Main);
    EXPECT_TRUE(Shown("Save"));
    EXPECT_TRUE(Focused("Save"));
    // Right steps along the bar to the next sub-menu.
    ASSERT_TRUE(Key("Right"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_TRUE(Focused("Construction"));
    ASSERT_TRUE(Key("Return"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    EXPECT_TRUE(Focused("Theme"));
    // Down to the second entry: up from there stays in the sub-menu, up
    // from the first entry closes it.
    ASSERT_TRUE(Key("Down"));
    EXPECT_TRUE(Focused("Paint"));
    ASSERT_TRUE(Key("Up"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    EXPECT_TRUE(Focused("Theme"));
    ASSERT_TRUE(Key("Up"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_TRUE(Focused("Construction"));
    // "Theme" twice by key opens and closes the theme list; Escape backs
    // out of the sub-menu.
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(Focused("Theme"));
    ASSERT_TRUE(Key("Return"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Theme);
    EXPECT_TRUE(Shown("ThemeScrollBox"));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    // Along the bar to its last button: "Back" with nothing changed leaves
    // at once.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Key("Right"));
    ASSERT_TRUE(Focused("Back"));
    MatchSpec::SetState(MatchSpec::kState_Round_Lock);
    m_pEditor->SetUnsavedChanges(false);
    ASSERT_TRUE(Key("Return"));
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead);
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateLeaveEditor);
}

TEST_F(LandscapeEditorMenuInput, APadWalksTheBarAndSwitchesMirrorWithItsButtons)
{
    ASSERT_TRUE(Pad("DpadRight"));
    EXPECT_TRUE(Focused("Construction"));
    ASSERT_TRUE(Pad("A"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    ASSERT_TRUE(Focused("Theme"));
    // Down to "Mirror", the sixth entry, and switch it on and off again.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Pad("DpadDown"));
    ASSERT_TRUE(Focused("Mirror"));
    ASSERT_TRUE(Pad("A"));
    EXPECT_TRUE(m_pEditor->GetMirror());
    ASSERT_TRUE(Pad("A"));
    EXPECT_FALSE(m_pEditor->GetMirror());
    // "Line" opens the brush list in line mode, the pad's back button
    // closes the list for its own entry, "Paint", which opens it again out
    // of line mode; left closes it too.
    ASSERT_TRUE(Pad("DpadUp"));
    ASSERT_TRUE(Pad("DpadUp"));
    ASSERT_TRUE(Focused("Line"));
    ASSERT_TRUE(Pad("A"));
    EXPECT_TRUE(m_pEditor->IsLineMode());
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Brush);
    ASSERT_TRUE(Pad("B"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    ASSERT_TRUE(Focused("Paint"));
    ASSERT_TRUE(Pad("A"));
    EXPECT_FALSE(m_pEditor->IsLineMode());
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Brush);
    ASSERT_TRUE(Pad("DpadLeft"));
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    EXPECT_TRUE(Focused("Paint"));
    // Back once more leaves the sub-menu for its bar button.
    ASSERT_TRUE(Pad("B"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_TRUE(Focused("Construction"));
}

TEST_F(LandscapeEditorMenuInput, ThePointerClicksBarButtonsAndEntries)
{
    ASSERT_TRUE(PointAt("Object"));
    ASSERT_TRUE(Click());
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Objects);
    EXPECT_TRUE(Shown("ObjectsGrub"));
    // Another bar button takes over from the open sub-menu.
    ASSERT_TRUE(PointAt("Construction"));
    ASSERT_TRUE(Click());
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
    ASSERT_TRUE(PointAt("Mirror"));
    ASSERT_TRUE(Click());
    EXPECT_TRUE(m_pEditor->GetMirror());
    // "Paint" clicked while "Line"'s brush list is open leaves line mode
    // and closes the list.
    ASSERT_TRUE(PointAt("Line"));
    ASSERT_TRUE(Click());
    ASSERT_TRUE(m_pEditor->IsLineMode());
    ASSERT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_Brush);
    ASSERT_TRUE(PointAt("Paint"));
    ASSERT_TRUE(Click());
    EXPECT_FALSE(m_pEditor->IsLineMode());
    EXPECT_EQ(m_pEditor->GetSubSubMenu(), LandscapeEditor::kSubSubMenu_None);
    // The same button twice closes its sub-menu.
    ASSERT_TRUE(PointAt("Construction"));
    ASSERT_TRUE(Click());
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    EXPECT_FALSE(Shown("Mirror"));
    // "Back" with a change asks, and its third answer keeps the editor.
    MatchSpec::SetState(MatchSpec::kState_Round_Lock);
    m_pEditor->SetUnsavedChanges(true);
    ASSERT_TRUE(PointAt("Back"));
    ASSERT_TRUE(Click());
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateQuitAnswer);
    ASSERT_TRUE(m_pEditor->GetDialog().IsActive());
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonC);
    m_pEditor->StateQuitAnswer();
    EXPECT_TRUE(m_pEditor->IsIdle());
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Round_Lock);
}

TEST_F(LandscapeEditorMenuInput, WhileBusyKeysPadAndPointerOpenNothingAndBackIsSwallowed)
{
    m_pEditor->SetBusy(true);
    const auto pfnState = m_pEditor->GetMainState();
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(Pad("A"));
    ASSERT_TRUE(PointAt("Construction"));
    ASSERT_TRUE(Click());
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_None);
    // Back reaches the editor, which keeps it from the screen stack.
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Pad("B"));
    EXPECT_EQ(m_pEditor->GetMainState(), pfnState);
    EXPECT_TRUE(m_pEditor->GetMenuScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));
    m_pEditor->SetBusy(false);
    ASSERT_TRUE(Key("Return"));
    EXPECT_EQ(m_pEditor->GetSubMenu(), LandscapeEditor::kSubMenu_Construction);
}
