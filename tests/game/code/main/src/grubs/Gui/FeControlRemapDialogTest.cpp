// The control remap dialog over eight pad sources and a keyboard, driven
// by the GUI's own update: movements past the threshold and back to rest
// complete it, and its value arrays come and go with it.
#include <cstring>

#include "GuiTestSupport.h"
#include "PopupTestSupport.h"
#include "grubs/Gui/FeControlRemapDialog.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

namespace
{
// Runs the dialog against real input sources, with no input hardware involved. SetUp registers
// eight pads and a keyboard as connected sources and loads a one-item layout for the dialog to
// open on. A test then writes action values into a source and calls Gui::Update, which is when the
// dialog reads them, so a value overwritten before an update is never seen. A session runs from
// Show through the updates to FreeValues and Close, and the arrays must be freed before the same
// dialog is shown again.
class ControlRemapTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        for (uint32_t u = 0; u < 8; ++u)
            AddSource(("GamePad" + std::to_string(u)).c_str(), "GamePad");
        AddSource("Keyboard", "Keyboard");
        GuiTest::CoreFixture::SetUp();
        ASSERT_TRUE(GuiTest::LoadLayout({{"StandardDialog0", GuiTest::Item("GridItemImpl", "StandardDialog0")}}));
    }
    // The dialog is a member, so its destructor runs only after this function. Its arrays and its
    // item are therefore given up here, while the GUI and the input system still exist.
    void TearDown() override
    {
        m_Dialog.FreeValues();
        m_Dialog.Close();
        GuiTest::CoreFixture::TearDown();
        m_Sources.clear();
        InputSystem::Clear();
        Gui::DataLibImplFree();
        Script::Datum::Term();
    }
    void AddSource(const char* pszName, const char* pszDevice)
    {
        m_Sources.emplace_back(new InputSource(pszName, InputSystem::FindDevice(pszDevice)));
        // A pad has to be connected for the dialog to read it, so tests that need a disconnected
        // source change the status themselves.
        m_Sources.back()->SetStatus(InputSource::kStatus_Connected, -1);
        InputSystem::AddSource(m_Sources.back().Get());
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on with the
    // value unset.
    static void Set(const char* pszSource, const char* pszAction, float fValue)
    {
        InputSource* pSource = InputSystem::FindSource(pszSource);
        ASSERT_NE(pSource, nullptr) << pszSource;
        const int32_t n = pSource->GetDevice()->FindActionIndex(pszAction);
        ASSERT_GE(n, 0) << pszAction;
        pSource->SetValue(static_cast<uint32_t>(n), fValue);
    }
    // Each reading for one GUI update.
    void Feed(const char* pszSource, const char* pszAction, std::initializer_list<float> values)
    {
        for (float f : values)
        {
            Set(pszSource, pszAction, f);
            Gui::Update();
        }
    }
    // Clear comes first because a test may call this several times, and the scan list holds eight
    // sources at most. Pads are added in order, so slot n of the dialog is "GamePadn". The closing
    // update runs with the pads as they stand, before a test feeds its first reading.
    void ShowPads()
    {
        m_Dialog.Clear();
        for (uint32_t u = 0; u < 8; ++u)
            m_Dialog.AddScanSource(("GamePad" + std::to_string(u)).c_str());
        m_Dialog.Show(0x1, "Gui.Controls.Title", "Gui.Controls.PressA", "Gui.Controls.PressB");
        ASSERT_TRUE(m_Dialog.IsActive());
        Gui::Update();
    }

    std::vector<QorPtr<InputSource>> m_Sources;
    FeControlRemapDialog m_Dialog;
};
} // namespace

TEST_F(ControlRemapTest, MovementsCompleteWhenTheyComeBackToRest)
{
    struct Row
    {
        const char* pszCase;
        const char* pszSource;
        const char* pszAction;
        // One reading per GUI update, in order.
        std::vector<float> values;
        bool bCompletes;
        // The furthest reading with its sign kept, or 0 when nothing is chosen.
        float fChosen;
    };
    // In the second row -0.9 is the peak, the weaker -0.6 does not replace it, and 0 completes
    // with -0.9. In the third, 0.4 never counts as a movement, so going back to 0 completes
    // nothing. In the fourth, 0.7 does count, but 0.05 is not rest and the dialog goes on waiting.
    const Row aRows[] = {
        {"a button pressed and released", "GamePad0", "A", {1.0f, 0.0f}, true, 1.0f},
        {"a stick's furthest reading", "GamePad0", "LeftX", {-0.9f, -0.6f, 0.0f}, true, -0.9f},
        {"a stick at the threshold never counts", "GamePad0", "LeftX", {0.4f, 0.0f, 0.4f, 0.0f}, false, 0.0f},
        {"resting near zero is not rest", "GamePad0", "RightY", {0.7f, 0.05f, 0.05f}, false, 0.0f},
        {"any of the eight pads", "GamePad6", "DpadUp", {1.0f, 0.0f}, true, 1.0f},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        ShowPads();
        for (float f : row.values)
        {
            Set(row.pszSource, row.pszAction, f);
            Gui::Update();
        }
        EXPECT_EQ(m_Dialog.IsActive(), !row.bCompletes);
        if (row.bCompletes)
        {
            ASSERT_NE(m_Dialog.GetChosenAction(), nullptr);
            EXPECT_STREQ(m_Dialog.GetChosenAction(), row.pszAction);
        }
        else
            EXPECT_EQ(m_Dialog.GetChosenAction(), nullptr);
        EXPECT_EQ(m_Dialog.GetChosenValue(), row.fChosen);
        // The sources outlive the row, so the action is put back to rest before the next one; the
        // RightY row would otherwise leave 0.05 behind. Freeing the arrays lets the next ShowPads
        // make new ones.
        Set(row.pszSource, row.pszAction, 0.0f);
        m_Dialog.FreeValues();
        m_Dialog.Close();
        Gui::Update();
    }
    // The stick left at 0.05 completes once it reads exactly 0.
    ShowPads();
    // The chosen value is the 0.7 peak, not the last reading before rest.
    Feed("GamePad1", "RightY", {0.7f, 0.05f});
    EXPECT_TRUE(m_Dialog.IsActive());
    Feed("GamePad1", "RightY", {0.0f});
    EXPECT_FALSE(m_Dialog.IsActive());
    EXPECT_STREQ(m_Dialog.GetChosenAction(), "RightY");
    EXPECT_EQ(m_Dialog.GetChosenValue(), 0.7f);
}

TEST_F(ControlRemapTest, APadPulledOutForgetsItsPushAndBackIsSwallowed)
{
    ShowPads();
    // Pushed but not released, so the movement is still pending when the pad goes.
    Feed("GamePad2", "A", {1.0f});
    InputSource* pPad = InputSystem::FindSource("GamePad2");
    const uint32_t uA = static_cast<uint32_t>(pPad->GetDevice()->FindActionIndex("A"));
    EXPECT_EQ(m_Dialog.GetState(2, uA), FeControlRemapDialog::kState_Moved);
    EXPECT_EQ(m_Dialog.GetPeak(2, uA), 1.0f);
    // The update between the two status changes lets the dialog see the pad gone. Had the push
    // been kept, the zeros after reconnecting would look like a release and complete the dialog
    // with "A".
    pPad->SetStatus(InputSource::kStatus_Disconnected, -1);
    Gui::Update();
    pPad->SetStatus(InputSource::kStatus_Connected, -1); // a connection starts from rest: every value 0
    Gui::Update();
    EXPECT_EQ(m_Dialog.GetState(2, uA), FeControlRemapDialog::kState_Rest);
    EXPECT_TRUE(m_Dialog.IsActive()) << "the push was forgotten";
    EXPECT_EQ(m_Dialog.GetChosenAction(), nullptr);

    Gui::UserEventImpl back(30, m_Dialog.GetItem().Get(), 0);
    // True means the dialog has handled the event, and it stays open afterwards. The data event
    // below gets false and is left to others.
    EXPECT_TRUE(FeControlRemapDialog::OnItemEvent(m_Dialog.GetItem().Get(), &back));
    Gui::Update();
    EXPECT_TRUE(m_Dialog.IsActive());
    Gui::UserEventImpl other(Gui::kGuiEvent_Data, m_Dialog.GetItem().Get(), 0);
    EXPECT_FALSE(FeControlRemapDialog::OnItemEvent(m_Dialog.GetItem().Get(), &other));
}

// The keyboard reports no connection (the game's keyboard source stays as
// it was made, not connected): its keys are captured all the same, while a
// pad that is not connected is passed over.
TEST_F(ControlRemapTest, TheKeyboardIsReadWithoutAConnectionReportAndAPadIsNot)
{
    // SetUp connected the keyboard along with the pads, so that is undone here.
    InputSystem::FindSource("Keyboard")->SetStatus(InputSource::kStatus_Disconnected, -1);
    m_Dialog.Clear();
    m_Dialog.AddScanSource("Keyboard");
    m_Dialog.Show(0x1, "Gui.Controls.Title", "Gui.Controls.PressA", "Gui.Controls.PressB");
    Gui::Update();
    Feed("Keyboard", "j", {1.0f, 0.0f});
    EXPECT_FALSE(m_Dialog.IsActive());
    ASSERT_NE(m_Dialog.GetChosenAction(), nullptr);
    EXPECT_STREQ(m_Dialog.GetChosenAction(), "j");
    m_Dialog.FreeValues();
    m_Dialog.Close();
    Gui::Update();

    InputSystem::FindSource("GamePad3")->SetStatus(InputSource::kStatus_Disconnected, -1);
    ShowPads();
    // On a connected pad this press and release would complete the dialog. The null action also
    // shows that the "j" of the session before is gone.
    Feed("GamePad3", "A", {1.0f, 0.0f});
    EXPECT_TRUE(m_Dialog.IsActive());
    EXPECT_EQ(m_Dialog.GetChosenAction(), nullptr);
}

// The bounds the owner is trusted with are checked: a ninth source is
// refused, a name that finds no source is passed over, a second Show without
// FreeValues keeps the first arrays, and arrays still held go with the
// dialog.
TEST_F(ControlRemapTest, SourcesAndArraysStayInBounds)
{
    {
        AssertCatcher reports;
        // The same name nine times: duplicates are not merged, so each of the first eight calls
        // takes a slot.
        for (uint32_t u = 0; u < 9; ++u)
            m_Dialog.AddScanSource("GamePad0");
        EXPECT_EQ(m_Dialog.GetScanSourceCount(), 8u);
        EXPECT_TRUE(reports.Saw("m_uNumScanSources < kMaxScanSources"));
    }
    {
        // Empties the eight full slots, or the two names below would be refused.
        m_Dialog.Clear();
        m_Dialog.AddScanSource("NoSuchSource");
        m_Dialog.AddScanSource("Keyboard");
        // Made after both names are added, so the report it catches comes from Show: a name is
        // looked up there, not when it is added.
        AssertCatcher reports;
        m_Dialog.Show(0x1, "", "A", "B");
        EXPECT_TRUE(reports.Saw("pSource && \"Control remap unable to find source device\""));
        Gui::Update();
        EXPECT_TRUE(m_Dialog.IsActive());
        // The keyboard is second in the list, behind the name that was not found, and is still
        // read.
        Feed("Keyboard", "Space", {1.0f, 0.0f});
        EXPECT_FALSE(m_Dialog.IsActive());
        EXPECT_STREQ(m_Dialog.GetChosenAction(), "Space");
    }
    {
        AssertCatcher reports;
        // The arrays of the session above were never freed, which is what this Show runs into.
        // They stay held after Close, until TearDown frees them.
        m_Dialog.Show(0x1, "", "A", "B");
        EXPECT_TRUE(reports.Saw(
            "m_Values[uSource] == 0 && \"Control remap trying to create a value array when one already exists\""));
        m_Dialog.Close();
    }
    {
        // Arrays still held when the dialog goes are freed with it (the
        // sanitiser build sees a leak otherwise).
        FeControlRemapDialog dialog;
        // Neither FreeValues nor Close is called on this dialog, which leaves the cleaning up to
        // its destructor.
        dialog.AddScanSource("GamePad0");
        dialog.Show(0x1, "", "A", "B");
        EXPECT_TRUE(dialog.IsActive());
    }
    {
        AssertCatcher reports;
        FeControlRemapDialog empty;
        empty.Show(0x1, "", "A", "B");
        EXPECT_TRUE(reports.Saw(
            "m_uNumScanSources > 0 && \"Control Remapping dialog doesn't have any sources to scan\""));
        empty.Close();
    }
    Gui::Update();
}

TEST_F(ControlRemapTest, TheTitleAndBothBodyTextsShow)
{
    PopupTest::Fakes fakes;
    // Drops the plain layout from SetUp, so that the same item name can be loaded again with title
    // and body children.
    Gui::DataLibImplFree();
    ASSERT_TRUE(GuiTest::LoadLayout({{"StandardDialog0", GuiTest::Item("GridItemImpl", "StandardDialog0", 0x3, {},
                                                                       {PopupTest::Text("Title"),
                                                                        PopupTest::Flow("Body")})}}));
    m_Dialog.AddScanSource("GamePad0");
    m_Dialog.Show(0x1, "Gui.Controls.Title", "Gui.Controls.PressA", "Gui.Controls.PressB");
    ASSERT_TRUE(m_Dialog.IsActive());
    // The texts are read without a GUI update in between, so Show itself must have filled them in.
    const Gui::GridItemImpl* pItem = m_Dialog.GetItem().Get();
    EXPECT_STREQ(Gui::Cast<Gui::TextItemImpl>(pItem->FindItem("Title"))->GetText().Get(), "Gui.Controls.Title");
    EXPECT_STREQ(Gui::Cast<Gui::FlowItemImpl>(pItem->FindItem("Body"))->GetText().Get(),
                 "Gui.Controls.PressA\nGui.Controls.PressB")
        << "the two parts on two lines";
    m_Dialog.FreeValues();
    m_Dialog.Close();
}
