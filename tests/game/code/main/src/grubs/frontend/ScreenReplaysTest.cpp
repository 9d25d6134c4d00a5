// The replays screen over a replay manager holding temporary and kept
// segments: what the arrows show, keeping a replay end to end through the
// pop-ups, the kept slots running out, and the replay file written once on
// leaving after a keep (and kept for another try when the write fails).
#include <clocale>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/FeReplayButton.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/frontend/ScreenReplaysHandler.h"
#include "xapp/BaseTask.h"
#include "xbase/XTypes.h"

using namespace FeTest;

namespace
{
std::string Line(const std::string& in, const std::string& text)
{
    return in + text + "\n";
}

// The caller's indent sets the depth: four spaces put the item straight into a screen, eight put
// it inside a button. The fields go four spaces deeper, and the closing brace returns to the
// caller's indent.
std::string TextItem(const std::string& name, const std::string& in)
{
    return Line(in, name + " TextItemImpl at 0 0 {") + Line(in, "    flags 0x1") + Line(in, "    size 100 30") +
           Line(in, "    textId -") + Line(in, "    fontSize 20") + Line(in, "    colour 255 0 0 0") +
           Line(in, "    colour2 255 0 0 0") + Line(in, "    backColour 0 0 0 0") + Line(in, "    align -") +
           Line(in, "}");
}

// The indent is fixed at four spaces, so a button can only sit directly in a screen. Children are
// spliced in between the size and target lines as they are, so they must be whole lines indented
// by eight and ending in a newline.
std::string ButtonItem(const std::string& name, const std::string& kind = "FeButtonItemImpl",
                       const std::string& children = "")
{
    return "    " + name + " " + kind + " at 0 0 {\n        flags 0x7\n        size 100 40\n" + children +
           "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
}

// A replay button with the two children the fixture reads back: Picture looks up "Image" and
// Description looks up "TextDescriptive", so these names must stay in step with those helpers.
std::string ReplaySlot(const std::string& name)
{
    const std::string image = "        Image IconItemImpl at 0 0 {\n            flags 0x1\n            size 30 20\n"
                              "            image ReplayEmpty\n            scaleX 1\n            scaleY 1\n"
                              "            frame 0\n            colour 255 255 255 255\n        }\n";
    return ButtonItem(name, "FeReplayButton", image + TextItem("TextDescriptive", "        "));
}

// The replays screen with the pop-ups it raises. There are five kept buttons although the tests
// fill the kept set with four replays, slots 6 to 9. That is what lets a still empty button be
// pressed when no slot is free. Both dialogs share one body item, whose text the keep test reads.
std::string ReplaysLayout()
{
    std::string screen = ReplaySlot("TemporaryFile") + ButtonItem("ArrowLeft") + ButtonItem("ArrowRight");
    for (int k = 1; k <= 5; ++k)
        screen += ReplaySlot("PermanentFile" + std::to_string(k));
    screen += TextItem("SavePrompt", "    ");
    const std::string popup = ButtonItem("ButtonA", "FeButtonItemImpl", TextItem("TextDescriptive", "        ")) +
                              ButtonItem("ButtonB", "FeButtonItemImpl", TextItem("TextDescriptive", "        ")) +
                              ButtonItem("BackButton");
    const std::string body = "    Body FlowItemImpl at 0 0 {\n        flags 0x1\n        size 200 80\n        textId -\n    }\n";
    const std::string dialog = TextItem("Title", "    ") + body + popup;
    return Screen("ScreenMain", "-") + Screen("ScreenReplays", "-", false, screen) +
           Screen("ReplayPopup1", "POSITION", true, popup) + Screen("StandardDialog2", "POSITION", true, dialog) +
           Screen("StandardDialog1", "POSITION", true, dialog);
}

uint32_t g_uWrites = 0;
HRESULT g_hWrite = S_OK;
// Stands in for the replay file's write. It is a plain function without state of its own, so the
// count and the result to return live in globals. It counts before returning, so a failed try
// counts as well.
HRESULT CountingWrite()
{
    ++g_uWrites;
    return g_hWrite;
}

struct ReplaysScreen : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        g_uWrites = 0;
        g_hWrite = S_OK;
        // Set before a screen exists, so leaving after a keep ends in the counter instead of a
        // real write.
        ScreenReplaysHandler::SetSaveFile(&CountingWrite);
        ASSERT_TRUE(LoadTree(ReplaysLayout()));
        // Enter depends on this: pushing "ScreenReplays" must create this handler, or its
        // dynamic_cast yields null.
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenReplays"), &ScreenReplaysHandler::Create));
        m_pReplay = QorNewTask<ReplayMan>();
        // The fixture holds its own reference for the whole test, and TearDown gives it back.
        m_pReplay->AddRef();
    }
    void TearDown() override
    {
        // The screens go first, so no handler is still up when the fixture drops its reference to
        // the replay manager.
        FeClearScreens();
        m_pReplay->Release();
        // The hook is static and outlives the fixture, so it is reset here or later tests would
        // still call the counter.
        ScreenReplaysHandler::SetSaveFile(nullptr);
        Fixture::TearDown();
    }
    // Puts a segment straight into a set without recording anything. The set gets the raw pointer;
    // the fixture keeps none and never deletes it. The tests use ids 1 to 5 for temporary replays
    // and 6 to 9 for kept ones.
    void Hold(ReplaySet& rSet, uint32_t Id, int64_t Time)
    {
        ReplaySeg* pSeg = new ReplaySeg;
        pSeg->m_Id = Id;
        pSeg->m_RecordTime = Time;
        rSet.Add(pSeg);
    }
    // Pushes the replays screen over the main one and returns its handler, or null if the handler
    // is of another type, which callers must check. The main screen has to be set first so that
    // back has somewhere to go.
    ScreenReplaysHandler* Enter()
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        auto* pHandler = dynamic_cast<ScreenReplaysHandler*>(FePushScreen(Main(), Gui::Hash("ScreenReplays")));
        // Runs the push transition to its end, as the tests later read FeIsTransitioning to tell
        // whether back has left the screen. The limit of 200 steps keeps a transition that never
        // ends from hanging the run.
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        if (pHandler)
            pHandler->OnEnter();
        return pHandler;
    }
    static Gui::BaseItemImpl* Item(ScreenReplaysHandler* pHandler, const char* pszName)
    {
        return Gui::GridItem(pHandler->GetScreen()).FindItem(pszName).Get();
    }
    // The event names the item as its target but is handed to the screen, so the press takes the
    // screen's own event path down to the handler. The result is whatever the screen's HandleEvent
    // returns.
    static bool Press(ScreenReplaysHandler* pHandler, const char* pszName)
    {
        Gui::ItemEventImpl press(29, Item(pHandler, pszName));
        return Gui::GridItem(pHandler->GetScreen())->HandleEvent(&press);
    }
    // Without a pop-up this returns false, so a test expecting one fails on the check instead of
    // calling through null.
    static bool PressOnPopup(ScreenReplaysHandler* pHandler, const char* pszName)
    {
        Gui::GridItem popup = pHandler->GetPopup();
        if (!popup.Get())
            return false;
        Gui::ItemEventImpl press(29, popup.FindItem(pszName).Get());
        return popup->HandleEvent(&press);
    }
    static bool Back(ScreenReplaysHandler* pHandler)
    {
        Gui::UserEventImpl back(30, Gui::GridItem(pHandler->GetScreen()).Get(), 0);
        return Gui::GridItem(pHandler->GetScreen())->HandleEvent(&back);
    }
    static FeReplayButton* Slot(ScreenReplaysHandler* pHandler, const char* pszName)
    {
        return Gui::Cast<FeReplayButton>(Item(pHandler, pszName));
    }
    // Gives "" both for a missing text child and for an empty text, so a test comparing with a
    // date fails cleanly in either case.
    static std::string Description(FeReplayButton* pButton)
    {
        auto* pText = Gui::Cast<Gui::TextItemImpl>(pButton->FindChild(Gui::Hash("TextDescriptive")));
        return pText && !pText->GetText().IsEmpty() ? pText->GetText().Get() : "";
    }
    static std::string Picture(FeReplayButton* pButton)
    {
        auto* pImage = Gui::Cast<Gui::IconItemImpl>(pButton->FindChild(Gui::Hash("Image")));
        return pImage && !pImage->GetImageName().IsEmpty() ? pImage->GetImageName().Get() : "";
    }
    ReplayMan* m_pReplay = nullptr;
};
} // namespace

// The expected text is built here with the same time zone as the code under test, so the check
// holds wherever it runs. In UTC, 1700000000 gives "11/14/23 22:13", with the 20 seconds dropped.
// The last time, 4102444799, is above 2147483647 and so would show a cut to a signed 32-bit value.
TEST(ReplayDate, IsTheLocalesShortDateWithHoursAndMinutes)
{
    // %x follows the locale; "C" pins it to month/day/year whatever the process was set to before.
    std::setlocale(LC_TIME, "C");
    for (const int64_t Time : {int64_t{0}, int64_t{1700000000}, int64_t{4102444799}})
    {
        const std::time_t t = static_cast<std::time_t>(Time);
        std::tm local{};
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        char szExpected[81];
        ASSERT_GT(std::strftime(szExpected, sizeof(szExpected), "%x %H:%M", &local), 0u);
        EXPECT_EQ(ScreenReplaysHandler::FormatReplayDate(Time), szExpected) << Time;
    }
}

TEST_F(ReplaysScreen, TheArrowsStepAmongHeldTemporarySlotsAndKeptOnesShowOnTheirButtons)
{
    struct Case
    {
        std::vector<uint32_t> temps;
        std::vector<const char*> presses;
        std::vector<int32_t> shown; // m_TempSlot after entry, then after each press
    };
    // Entry shows the lowest held slot, and the arrows skip gaps and stop at the ends without
    // wrapping. With 2 and 4 held, entry shows 2, right goes to 4, right again stays at 4, left
    // returns to 2 and left again stays. With nothing held the slot is -1 and the arrows leave it
    // there.
    const Case cases[] = {
        {{2, 4},
         {"ArrowRight", "ArrowRight", "ArrowLeft", "ArrowLeft"},
         {2, 4, 4, 2, 2}},
        {{1, 5}, {"ArrowLeft", "ArrowRight", "ArrowRight"}, {1, 1, 5, 5}},
        {{}, {"ArrowLeft", "ArrowRight"}, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first shown " << c.shown[0]);
        // The cases share one manager, so what the case before held must be dropped first.
        m_pReplay->GetTemporarySet().Clear();
        m_pReplay->GetKeptSet().Clear();
        // The times are a minute apart because the shown date stops at minutes; closer times could
        // give two slots the same text, and a wrong slot would go unnoticed.
        for (uint32_t Id : c.temps)
            Hold(m_pReplay->GetTemporarySet(), Id, 1700000000 + 60 * Id);
        Hold(m_pReplay->GetKeptSet(), 7, 1600000000);
        ScreenReplaysHandler* pHandler = Enter();
        ASSERT_NE(pHandler, nullptr);
        EXPECT_EQ(pHandler->GetTempSlot(), c.shown[0]);
        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            // A press at either end, or with nothing held, still counts as handled; only the slot
            // stays put.
            EXPECT_TRUE(Press(pHandler, c.presses[i]));
            EXPECT_EQ(pHandler->GetTempSlot(), c.shown[i + 1]) << "after " << c.presses[i] << " #" << i;
        }
        FeReplayButton* pTemp = Slot(pHandler, "TemporaryFile");
        ASSERT_NE(pTemp, nullptr);
        if (c.shown.back() > 0)
        {
            const uint32_t Id = static_cast<uint32_t>(c.shown.back());
            EXPECT_EQ(pTemp->GetReplayIndex(), c.shown.back());
            EXPECT_EQ(Description(pTemp), ScreenReplaysHandler::FormatReplayDate(1700000000 + 60 * Id));
            EXPECT_EQ(Picture(pTemp), "ReplayPlaceholder" + std::to_string(Id));
        }
        else
        {
            EXPECT_EQ(Picture(pTemp), "ReplayEmpty");
        }
        // Kept slot 7 is the second button's; the others are empty.
        EXPECT_EQ(Slot(pHandler, "PermanentFile2")->GetReplayIndex(), 7);
        EXPECT_EQ(Description(Slot(pHandler, "PermanentFile2")), ScreenReplaysHandler::FormatReplayDate(1600000000));
        EXPECT_EQ(Picture(Slot(pHandler, "PermanentFile1")), "ReplayEmpty");
        // An empty kept button does nothing while browsing; a filled one
        // offers view and upload, which only closes the pop-up.
        EXPECT_TRUE(Press(pHandler, "PermanentFile1"));
        EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
        EXPECT_TRUE(Press(pHandler, "PermanentFile2"));
        ASSERT_NE(pHandler->GetPopup().Get(), nullptr);
        EXPECT_EQ(pHandler->GetPopupKind(), ScreenReplaysHandler::kPopup_Kept);
        EXPECT_TRUE(PressOnPopup(pHandler, "ButtonB"));
        EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
        EXPECT_EQ(pHandler->GetMode(), ScreenReplaysHandler::kMode_Browse);
        // Upload must leave the kept replay where it is.
        EXPECT_EQ(m_pReplay->GetKeptSet().GetCount(), 1u);
        FeClearScreens();
    }
}

TEST_F(ReplaysScreen, KeepingMovesTheReplayAndLeavingWritesTheFileOnceAfterAKeep)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint32_t> kept; // held before
        const char* pszButton;      // the kept button chosen
        const char* pszAnswer;      // on the confirmation
        const char* pszBody;        // the confirmation's question
        uint32_t target;            // where the replay goes, 0: nowhere
        bool bFullNotice;
        std::vector<HRESULT> writes; // the results of the writes as back is pressed until leaving
    };
    // On entry the buttons stand for slots from 6 up, so PermanentFile3 is slot 8 and pressing it
    // asks to overwrite. An empty button doesn't fix the slot: with 6 and 8 held, the fifth
    // button's replay goes to 7. With 6 to 9 held the fifth button still asks the plain question,
    // and only after the yes does the notice say there is no room.
    const Case cases[] = {
        {"an empty slot", {}, "PermanentFile1", "ButtonA", "Gui.Replay.Confirm", 6, false, {S_OK}},
        {"an empty fifth button takes the first free slot", {6, 8}, "PermanentFile5", "ButtonA",
         "Gui.Replay.Confirm", 7, false, {S_OK}},
        {"an overwrite", {6, 8}, "PermanentFile3", "ButtonA", "Gui.Replay.ConfirmOverwrite", 8, false, {S_OK}},
        {"no keeps nothing and writes nothing", {}, "PermanentFile1", "ButtonB", "Gui.Replay.Confirm", 0, false, {}},
        {"every kept slot taken", {6, 7, 8, 9}, "PermanentFile5", "ButtonA", "Gui.Replay.Confirm", 0, true, {}},
        {"a failed write is reported and tried again", {}, "PermanentFile1", "ButtonA", "Gui.Replay.Confirm", 6,
         false, {E_FAIL, S_OK}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        g_uWrites = 0;
        m_pReplay->GetTemporarySet().Clear();
        m_pReplay->GetKeptSet().Clear();
        // This time differs from those of the kept replays and the current recording, so the time
        // found in a slot later tells which replay is there.
        Hold(m_pReplay->GetTemporarySet(), 3, 1700000300);
        for (uint32_t Id : c.kept)
            Hold(m_pReplay->GetKeptSet(), Id, 1600000000 + Id);
        // The current recording must survive whatever happens.
        m_pReplay->GetCurrent()->m_RecordTime = 1800000000;
        // One byte of input gives the recording a size to check, so a keep that emptied it would
        // show.
        m_pReplay->GetCurrent()->AppendInput("\xFF", 1);
        m_pReplay->GetCurrent()->Close();
        ReplaySeg* pCurrent = m_pReplay->GetCurrent();

        ScreenReplaysHandler* pHandler = Enter();
        ASSERT_NE(pHandler, nullptr);
        ASSERT_EQ(pHandler->GetTempSlot(), 3);
        EXPECT_TRUE(Press(pHandler, "TemporaryFile"));
        ASSERT_NE(pHandler->GetPopup().Get(), nullptr);
        EXPECT_EQ(pHandler->GetPopupKind(), ScreenReplaysHandler::kPopup_Temporary);
        EXPECT_TRUE(PressOnPopup(pHandler, "ButtonB")); // keep
        EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
        EXPECT_EQ(pHandler->GetMode(), ScreenReplaysHandler::kMode_ChooseSlot);
        EXPECT_TRUE(Item(pHandler, "SavePrompt")->AreAnyFlags(Gui::kBaseFlag_Visible));
        // While a kept slot is being chosen the temporary button is off, so a second keep can't be
        // started from it.
        EXPECT_FALSE(Item(pHandler, "TemporaryFile")->AreAnyFlags(Gui::kBaseFlag_Active));

        EXPECT_TRUE(Press(pHandler, c.pszButton));
        Gui::GridItem confirm = pHandler->GetPopup();
        ASSERT_NE(confirm.Get(), nullptr);
        auto* pBody = Gui::Cast<Gui::FlowItemImpl>(confirm.FindItem("Body").Get());
        ASSERT_NE(pBody, nullptr);
        // The question is compared as looked-up text, since the body holds the words shown and not
        // the text's name.
        EXPECT_STREQ(pBody->GetText().Get(), Gui::LookupText(c.pszBody));
        EXPECT_TRUE(PressOnPopup(pHandler, c.pszAnswer));
        EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
        EXPECT_EQ(pHandler->GetMode(), ScreenReplaysHandler::kMode_Browse);
        EXPECT_FALSE(Item(pHandler, "SavePrompt")->AreAnyFlags(Gui::kBaseFlag_Visible));
        EXPECT_EQ(pHandler->GetNotice().IsActive(), c.bFullNotice);

        // Same object, time and input size: keeping moves the temporary segment and must not touch
        // or replace the one being recorded.
        EXPECT_EQ(m_pReplay->GetCurrent(), pCurrent);
        EXPECT_EQ(pCurrent->m_RecordTime, 1800000000);
        EXPECT_EQ(pCurrent->GetInputSize(), 1u);
        if (c.target)
        {
            // The replay is moved, not copied. In the overwrite case, slot 8 held 1600000008
            // before, so finding 1700000300 there shows the old replay was replaced.
            EXPECT_FALSE(m_pReplay->HasTemporaryReplay(3));
            int64_t Time = 0;
            ASSERT_TRUE(m_pReplay->GetReplayTime(c.target, &Time));
            EXPECT_EQ(Time, 1700000300);
            // The pressed button shows the replay's real slot: in the second case PermanentFile5
            // reports index 7.
            EXPECT_EQ(Slot(pHandler, c.pszButton)->GetReplayIndex(), static_cast<int32_t>(c.target));
            EXPECT_EQ(Description(Slot(pHandler, c.pszButton)), ScreenReplaysHandler::FormatReplayDate(1700000300));
        }
        else
        {
            // After a no, or with no free slot, the temporary replay is still there and the kept
            // ones have their old times.
            EXPECT_TRUE(m_pReplay->HasTemporaryReplay(3));
            EXPECT_EQ(m_pReplay->GetKeptSet().GetCount(), c.kept.size());
            for (uint32_t Id : c.kept)
            {
                int64_t Time = 0;
                EXPECT_TRUE(m_pReplay->GetReplayTime(Id, &Time));
                EXPECT_EQ(Time, 1600000000 + Id);
            }
        }
        // IsSaved is true from a keep until the file has been written, so here it means that a
        // write is still due.
        EXPECT_EQ(pHandler->IsSaved(), c.target != 0);

        // Back until the screen goes: one write per try, none without a keep.
        for (size_t i = 0; i < c.writes.size(); ++i)
        {
            // Set before back is pressed, because the write happens inside that call. With E_FAIL
            // then S_OK, the first back counts one write, stays on the screen with a notice and
            // leaves the write due; the second counts two, clears it and starts the transition.
            g_hWrite = c.writes[i];
            EXPECT_TRUE(Back(pHandler));
            EXPECT_EQ(g_uWrites, i + 1);
            const bool bLast = i + 1 == c.writes.size();
            EXPECT_EQ(pHandler->IsSaved(), !bLast) << "try " << i;
            EXPECT_EQ(FeIsTransitioning(), bLast) << "try " << i;
            if (!bLast)
            {
                EXPECT_TRUE(pHandler->GetNotice().IsActive());
            }
        }
        // Nothing was kept, so one back leaves at once. When the slots had run out the notice is
        // still up here, and back leaves all the same.
        if (c.writes.empty())
        {
            EXPECT_TRUE(Back(pHandler));
            EXPECT_TRUE(FeIsTransitioning());
        }
        EXPECT_EQ(g_uWrites, c.writes.size());
        FeClearScreens();
        // The next case appends one byte again and expects a size of 1, so the current recording
        // must not carry over.
        m_pReplay->DeleteReplay(0);
    }
}

// "View" hands the pop-up's replay to the game flow's view: the shown
// temporary replay, or the kept one of the button. One that cannot be
// viewed is told to the player. Back from the view (the front end's event
// 50) the screen shows the slots as they are now, browsing.
TEST_F(ReplaysScreen, ViewHandsThePopupsReplayToTheViewAndTheScreenComesBackAfterIt)
{
    // The view hook below captures nothing, so what it records and answers has to be static.
    // Statics keep their values when the test is run again in one process, hence the reset that
    // follows.
    static std::vector<uint32_t> s_Views;
    static bool s_bViewable = true;
    s_Views.clear();
    s_bViewable = true;
    ScreenReplaysHandler::SetView([](uint32_t uSlot) {
        // Recorded before the answer, so a refused view still shows which slot was asked for.
        s_Views.push_back(uSlot);
        return s_bViewable;
    });
    Hold(m_pReplay->GetTemporarySet(), 2, 1700000000);
    Hold(m_pReplay->GetTemporarySet(), 4, 1700000100);
    Hold(m_pReplay->GetKeptSet(), 8, 1600000000);
    ScreenReplaysHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // Entry shows slot 2; stepping to 4 first proves that the view gets the shown replay and not
    // just the first one held.
    EXPECT_TRUE(Press(pHandler, "ArrowRight"));
    EXPECT_TRUE(Press(pHandler, "TemporaryFile"));
    EXPECT_TRUE(PressOnPopup(pHandler, "ButtonA"));
    EXPECT_EQ(s_Views, std::vector<uint32_t>({4}));
    EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
    EXPECT_FALSE(pHandler->GetNotice().IsActive());

    // From here the view refuses: the slot is still handed over and the pop-up still closes, but
    // now a notice comes up.
    s_bViewable = false;
    EXPECT_TRUE(Press(pHandler, "PermanentFile3"));
    EXPECT_EQ(pHandler->GetPopupKind(), ScreenReplaysHandler::kPopup_Kept);
    EXPECT_TRUE(PressOnPopup(pHandler, "ButtonA"));
    EXPECT_EQ(s_Views, std::vector<uint32_t>({4, 8}));
    EXPECT_EQ(pHandler->GetPopup().Get(), nullptr);
    EXPECT_TRUE(pHandler->GetNotice().IsActive());

    // Back from a view, with another temporary replay held meanwhile.
    Hold(m_pReplay->GetTemporarySet(), 1, 1700000200);
    Gui::UserEventImpl back(50, Gui::GridItem(pHandler->GetScreen()).Get(), 0);
    Gui::GridItem(pHandler->GetScreen())->HandleEvent(&back);
    // The screen had been showing slot 4. Coming back starts over at the lowest held slot, which
    // is now 1, so the sets are read anew and the old position isn't kept.
    EXPECT_EQ(pHandler->GetTempSlot(), 1);
    EXPECT_EQ(pHandler->GetMode(), ScreenReplaysHandler::kMode_Browse);
    EXPECT_EQ(m_pReplay->GetTemporarySet().GetCount(), 3u);
    // TearDown only resets the save hook, so the static view hook has to be cleared here.
    ScreenReplaysHandler::SetView(nullptr);
}
