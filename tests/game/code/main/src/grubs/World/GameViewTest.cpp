// The name-plate mode on the HUD flags, the time text and the game pass
// switch on a scene script of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/GameView.h"
#include "support/AssertCatcher.h"
#include "xbase/Rezur.h"
#include "xbase/XString.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"

namespace game_view_test
{
TEST(GameView, FormatTimeText)
{
    // Milliseconds are cut to hundredths, not rounded: 61234 ms is 1 minute and 1.234 s, so
    // "1:01.23", and 999 ms stays at "0:00.99". Minutes are not padded and do not roll over into
    // hours.
    const struct
    {
        float fMs;
        const char* pszText;
    } c_Cases[] = {
        {61234.0f, "1:01.23"}, {999.0f, "0:00.99"},     {0.0f, "0:00.00"},
        {59999.0f, "0:59.99"}, {600000.0f, "10:00.00"}, {3.6e9f, "60000:00.00"},
    };
    for (const auto& c : c_Cases)
        EXPECT_EQ(std::string(GameView::FormatTimeText(c.fMs)), c.pszText) << c.fMs;
    // Longer than 11 characters: reported and cut.
    AssertCatcher catcher;
    // 6.0e11 ms is 10,000,000 minutes, which would need the 14 characters "10000000:00.00". The
    // first 11 are kept, so the hundredths and their point are lost.
    const XString text = GameView::FormatTimeText(6.0e11f);
    EXPECT_TRUE(catcher.Saw("n != -1"));
    EXPECT_EQ(std::string(text), std::string("10000000:00").substr(0, 11));
}

class GameViewFixture : public WorldFixture
{
protected:
    // The mode and the recorded flags are reached through static calls and outlast the fixture, so
    // they are reset here to keep one test's mode out of the next.
    void TearDown() override
    {
        GameView::ResetNamePlates();
        WorldFixture::TearDown();
    }
    static std::vector<bool> Flags()
    {
        bool a = false, b = false;
        GameView::GetRecordedNamePlateFlags(&a, &b);
        return {a, b};
    }
};

TEST_F(GameViewFixture, NamePlateModes)
{
    GameView::ResetNamePlates();
    const struct
    {
        int32_t nMode;
        // Mode 2 comes back at the end so that both flags are true when the loop finishes. The
        // blocks below rely on that: an ignored mode can then be told from one that clears the
        // flags.
        std::vector<bool> flags;
    } c_Cases[] = {{2, {true, true}}, {1, {true, false}}, {0, {false, false}}, {2, {true, true}}};
    for (const auto& c : c_Cases)
    {
        GameView::SetNamePlateMode(c.nMode);
        GameView::ApplyNamePlateMode();
        EXPECT_EQ(GameView::GetNamePlateMode(), c.nMode);
        EXPECT_EQ(Flags(), c.flags) << c.nMode;
    }
    // Mode 3 is reported and changes nothing.
    {
        AssertCatcher catcher;
        GameView::SetNamePlateMode(3);
        GameView::ApplyNamePlateMode();
        EXPECT_TRUE(catcher.Saw("unhandled value of m_GameData.m_eNamePlate"));
        EXPECT_EQ(Flags(), (std::vector<bool>{true, true}));
    }
    // While the computer player simulates, the flags stay.
    GameView::SetNamePlateMode(0);
    // Mode 0 is already set here and would clear both flags, so finding them true shows that the
    // apply was skipped. The mode itself is kept, and the next apply after the simulation carries
    // it out.
    m_Hooks.m_bSimulating = true;
    GameView::ApplyNamePlateMode();
    EXPECT_EQ(Flags(), (std::vector<bool>{true, true}));
    m_Hooks.m_bSimulating = false;
    GameView::ApplyNamePlateMode();
    EXPECT_EQ(Flags(), (std::vector<bool>{false, false}));
}

TEST(GameView, SetGamePassesDisabledSwitchesTheFourteenPasses)
{
    // Dropping any render manager left by an earlier test gives a new one with no scene script,
    // which the 0 result below needs.
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    IXRenderManager* pRenderer = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
    ASSERT_NE(pRenderer, nullptr);
    EXPECT_EQ(GameView::SetGamePassesDisabled(true), 0u) << "no script";
    std::string text;
    for (const char* pszName : GameView::kGamePasses)
        text += std::string("Define Pass '") + pszName + "' Using Canvas None { 'L' }\n";
    // This pass is not in kGamePasses and comes last, so indices 0 to 13 match the list and the
    // switch must leave this one alone.
    text += "Define Pass 'PostProcess' Using Canvas None { 'Gui1' }\n";
    SceneScript* pScript = new SceneScript(320, 240);
    // The test's own reference keeps pScript usable until the Release at the end, after the
    // renderer has let go of it.
    pScript->AddRef();
    ASSERT_EQ(pScript->Parse(text.c_str()), S_OK);
    pRenderer->SetSceneScript(pScript);

    EXPECT_EQ(GameView::SetGamePassesDisabled(true), 14u);
    for (uint32_t i = 0; i < 14; ++i)
    {
        EXPECT_STREQ(pScript->GetPass(i)->GetName(), GameView::kGamePasses[i]);
        EXPECT_FALSE(pScript->GetPass(i)->IsEnabled()) << i;
    }
    EXPECT_TRUE(pScript->FindPass("PostProcess")->IsEnabled());
    EXPECT_EQ(GameView::SetGamePassesDisabled(false), 14u);
    for (uint32_t i = 0; i < pScript->GetNumPasses(); ++i)
        EXPECT_TRUE(pScript->GetPass(i)->IsEnabled()) << i;

    pRenderer->SetSceneScript(nullptr);
    pScript->Release();
    pRenderer->Release();
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
}
} // namespace game_view_test
