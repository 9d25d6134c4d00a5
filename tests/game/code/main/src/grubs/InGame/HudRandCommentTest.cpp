// The commentary's wordings: every key drawn lies within its line's
// variants, one seed draws the same wordings again, and an id outside the
// table or a draw outside a logical step is refused without touching the
// logic stream; the stick-up's line carries both grubs' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FakeMatchReadings.h"
#include "HudTestSupport.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/InGame/HudRandComment.h"
#include "grubs/InGame/InGameLinks.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
class HudCommentTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // The engine's task manager only to say that the steps are logical
        // updates.
        if (!TaskManager::GetInstance())
            m_pTaskManager = new TaskManager();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
    }
    // If a task manager was already there, m_pTaskManager is still null and the delete does
    // nothing, so only one made by SetUp is removed. The update type is reset first, so later
    // tests do not start inside a logical step.
    void TearDown() override
    {
        TaskManager::SetUpdateType(kUpdateTypeNone);
        delete m_pTaskManager;
        m_pTaskManager = nullptr;
        HudFixture::TearDown();
    }
    TaskManager* m_pTaskManager = nullptr;
    // Seeds the stream, then draws 50 keys, going round the table's lines in order. The result
    // depends on nothing but the seed, which lets two calls be compared.
    static std::vector<std::string> Draw(uint32_t uSeed)
    {
        QorSeedLogicRand(uSeed);
        std::vector<std::string> keys;
        for (int i = 0; i < 50; ++i)
            keys.push_back(HudRandComment::PickKey(uint32_t(i) % HudRandComment::kCount));
        return keys;
    }
};
} // namespace

TEST_F(HudCommentTest, TheTeamWinLineDrawsOnlyItsElevenWordings)
{
    EXPECT_EQ(HudRandComment::FindId("Com.TeamWin."), 21u);
    // An unknown name gives kCount, one past the last id.
    EXPECT_EQ(HudRandComment::FindId("Com.Nothing."), HudRandComment::kCount);
    QorSeedLogicRand(7);
    std::set<std::string> seen;
    // With 2000 draws over eleven wordings, a wording left out is next to impossible, and the
    // fixed seed makes each run the same.
    for (int i = 0; i < 2000; ++i)
        seen.insert(HudRandComment::PickKey(21));
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_TRUE(seen.count("Com.TeamWin.1"));
    EXPECT_TRUE(seen.count("Com.TeamWin.11"));
    // Wordings are numbered from 1, so both neighbours of the range, 0 and 12, are looked for.
    EXPECT_FALSE(seen.count("Com.TeamWin.0"));
    EXPECT_FALSE(seen.count("Com.TeamWin.12"));
    uint32_t uTotal = 0;
    for (uint32_t i = 0; i < HudRandComment::kCount; ++i)
        uTotal += HudRandComment::GetRow(i).uVariants;
    EXPECT_EQ(uTotal, 204u);
}

TEST_F(HudCommentTest, OneSeedDrawsTheSameWordingsAgain)
{
    // The third list, from another seed, shows that the seed matters; without it, a constant
    // answer would pass.
    const std::vector<std::string> a = Draw(1234), b = Draw(1234), c = Draw(99);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(HudCommentTest, AnIdOutsideTheTableOrADrawOutsideALogicalStepIsRefusedWithoutADraw)
{
    uint32_t auBefore[5], auAfter[5];
    QorSeedLogicRand(5);
    // The stream's state is five words. It is read before and after the refused calls, as a draw
    // would change it even if its result were thrown away.
    QorGetLogicRandState(auBefore);
    {
        AssertCatcher catcher;
        EXPECT_EQ(HudRandComment::PickKey(23), "");
        EXPECT_TRUE(HudRandComment::GetText(23).IsEmpty());
        EXPECT_TRUE(catcher.Saw("uID < kuNumComments"));
    }
    TaskManager::SetUpdateType(kUpdateTypeGraphical);
    {
        AssertCatcher catcher;
        // Id 20 lies within the table, so only the kind of update can be the reason for the
        // refusal.
        EXPECT_EQ(HudRandComment::PickKey(20), "");
        EXPECT_TRUE(catcher.Saw("only inside a logical step"));
    }
    QorGetLogicRandState(auAfter);
    EXPECT_TRUE(std::equal(auBefore, auBefore + 5, auAfter)) << "the stream did not move";
}

TEST_F(HudCommentTest, TheStickUpsLineNamesTheRobberAndTheRobbedGrubInADrawnWording)
{
    // The keys are the line's name with the wording's number, 1 to 4. The third and fourth
    // wordings name one grub only, so a placeholder may be missing from a text.
    const std::vector<uint8_t> bytes = Gui::WriteLanguageTable(
        {{Gui::Hash::Of("Comm.Ability.Thief.1"), "#StealingPlayer# sticks up #StolenFromPlayer#!"},
         {Gui::Hash::Of("Comm.Ability.Thief.2"), "#StolenFromPlayer# robbed by #StealingPlayer#"},
         {Gui::Hash::Of("Comm.Ability.Thief.3"), "Quick hands, #StealingPlayer#."},
         {Gui::Hash::Of("Comm.Ability.Thief.4"), "#StolenFromPlayer# is poorer."}},
        false);
    ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, bytes.data(), static_cast<uint32_t>(bytes.size()), "thief"));
    const std::set<std::string> wordings = {"Ann sticks up Bob!", "Bob robbed by Ann", "Quick hands, Ann.",
                                            "Bob is poorer."};
    QorSeedLogicRand(11);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string s = static_cast<const char*>(HudRandComment::GetRobberyText("Ann", "Bob"));
        EXPECT_TRUE(wordings.count(s)) << s;
        seen.insert(s);
    }
    // Each text drawn was checked against the set above; equality adds that 200 draws reached all
    // four.
    EXPECT_EQ(seen, wordings);

    // The game's stick-up row draws its wording from the logic stream with
    // the grubs' names, HUD or none: the stream moves as one draw of it.
    FakeMatchReadings readings;
    uint32_t auRow[5], auDraw[5];
    QorSeedLogicRand(3);
    // The hook returns no text to compare, so its draw is judged by the state it leaves, set
    // against one direct call from the same seed.
    InGameStrikeHooks().ShowRobberyComment(0, 1);
    QorGetLogicRandState(auRow);
    QorSeedLogicRand(3);
    // Called for its draw; the check on the text only makes sure that a wording was found.
    EXPECT_EQ(std::string(static_cast<const char*>(HudRandComment::GetRobberyText("Grub0", "Grub1"))).empty(), false);
    QorGetLogicRandState(auDraw);
    EXPECT_TRUE(std::equal(auRow, auRow + 5, auDraw));
    // The loaded table is shared by the GUI, so it is freed before another test looks up a text.
    Gui::TextLibImplFree();
}
