// The front-end script's look at the screens through the front end's hooks:
// a later round's landscape chooser, opened over the running match with
// the set-up it was started from left standing under it, is walked by the
// script's lines, while the set-up under the match is neither shown nor
// searched; without the chooser's hold a line waits for the match's end.
#include <cstdint>
#include <string>

#include "FeTestSupport.h"
#include "grubs/Input/InputScript.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ScriptedMarks.h"
#include "grubs/frontend/FeScriptHooks.h"

using namespace FeTest;

namespace
{
struct ScriptHooks : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeStackLinks links;
        links.pfnCreateHandler = [](const Gui::Object& parent, Gui::Hash name) {
            return FeCreateScreenHandler(parent, name);
        };
        FeSetStackLinks(links);
        FeSetFadeLinks({});
        // The set-up holds a "Back" of its own that is enabled, the chooser
        // one that is disabled (a later round's).
        ASSERT_TRUE(LoadTree(Screen("SetUp", "MainMenu", false, Panel("Back") + Panel("Start")) +
                             "Chooser GridItemImpl {\n    flags 0x1\n    size 1024 576\n"
                             "    Back FeAnimMeshImpl at 0 0 {\n        flags 0x1\n        size 400 200\n"
                             "        modelWidth 1\n        modelHeight 1\n        mesh FE_Panel\n"
                             "        firstAnim \"\"\n        panelClip1 \"\"\n        panelClip2 \"\"\n"
                             "        panelTime1 0\n        panelTime2 0\n    }\n}\n"));
        FeSetBaseScreen(Main(), Gui::Hash("SetUp"));
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
        {
            FeUpdateTransition(33.0f);
            FeUpdateSlide(33.0f);
            FeUpdateDarkening(33.0f);
            FeRunForegroundUpdate(33.0f);
        }
        ASSERT_FALSE(FeIsTransitioning());
        FeInstallScriptHooks(true);
        m_uState = GameState::GetInstance()->GetCurrent();
        Enter(kGameState_FrontEnd);
    }
    void TearDown() override
    {
        InputScript::StopFrontEndFeed();
        FeInstallScriptHooks(false);
        ScriptedMarks::SetMatchHeldByFrontEnd(false);
        delete m_pChooser;
        Enter(m_uState);
        Fixture::TearDown();
    }
    // The game in the state, no change of state on its way.
    static void Enter(uint32_t uState)
    {
        GameState::GetInstance()->Request(uState);
        GameState::GetInstance()->Apply();
    }
    // The front-end script's step once the lines given have had steps to
    // play in (a line holds the step until it is done).
    static uint32_t StepAfter(const std::string& script, int nSteps = 5)
    {
        if (!InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                            static_cast<uint32_t>(script.size())))
            return 0xFFFFFFFFu;
        for (int i = 0; i < nSteps; ++i)
            InputScript::StepFrontEndFeed();
        return InputScript::GetFrontEndFeedStep();
    }
    uint32_t m_uState = 0;
    FeBaseScreenHandler* m_pChooser = nullptr;
};
} // namespace

TEST_F(ScriptHooks, ALaterRoundsChooserOverTheMatchIsWalkedAndTheSetUpUnderItIsNot)
{
    // In the front end the set-up is the top screen and its items are found.
    EXPECT_EQ(StepAfter("0 WaitScreen SetUp\n"), 5u);
    EXPECT_EQ(StepAfter("0 WaitItem Back Enabled\n"), 5u);

    // The match runs over the set-up: no line is done until its end.
    Enter(kGameState_InMatch);
    EXPECT_EQ(StepAfter("0 WaitScreen SetUp\n"), 0u) << "the set-up under the match is not shown";
    EXPECT_EQ(StepAfter("0 WaitItem Back Enabled\n"), 0u);

    // A later round's chooser opens as a pop-up of the main item and holds
    // the match's script: its items are what the lines wait for, its back
    // disabled; the set-up's enabled one under it is not found, and the
    // set-up is still not shown.
    m_pChooser = FeCreateScreenHandler(Main(), Gui::Hash("Chooser"));
    ASSERT_NE(m_pChooser, nullptr);
    ASSERT_TRUE(m_pChooser->GetScreen().IsValid());
    EXPECT_EQ(StepAfter("0 WaitItem Back Disabled\n"), 0u) << "not held: the match's screens are not the script's";
    ScriptedMarks::SetMatchHeldByFrontEnd(true);
    EXPECT_EQ(StepAfter("0 WaitItem Back Disabled\n"), 5u) << "held: the chooser is walked";
    EXPECT_EQ(StepAfter("0 WaitItem Back Enabled\n"), 0u) << "the set-up's own back is passed over";
    EXPECT_EQ(StepAfter("0 WaitItem Start Hidden\n"), 5u) << "nothing of the set-up is found";
    EXPECT_EQ(StepAfter("0 WaitScreen SetUp\n"), 0u) << "the set-up under the chooser is not shown";

    // The chooser gone and the round playing, the lines wait again.
    ScriptedMarks::SetMatchHeldByFrontEnd(false);
    delete m_pChooser;
    m_pChooser = nullptr;
    EXPECT_EQ(StepAfter("0 WaitItem Start Hidden\n"), 0u);
}
