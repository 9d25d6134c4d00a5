// A player's controls in a match, in the game program's real window: the
// application linked as the program is, headless (SDL's offscreen window
// over Mesa) on a copy of the generated data root, plays the scripted
// match's level with its two human teams and no input script, so that the
// keyboard and the mouse reach the grubs only as a player's do:
// events in the window's event queue, read by the engine's devices, the raw
// input, the binders and the logical channels. Every frame runs one logical
// step (the scripted frames of 33 ms), so a key held for a number of steps
// is held for exactly those steps whatever the machine's load; every wait
// is for what the game shows (an item in the grub's hands, the panel on the
// screen), capped by a count of frames that fails the test.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/InGame/HudEquipPanel.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/TaskMan.h"
#include "qorhelp/XCmdLine.h"
#include "support/HeadlessGame.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"

namespace match_controls_window
{
// The program's application: once the match runs, the steps run one after
// another after each presented frame, each until it says it is done (an
// event pushed after a frame is read in the next frame's step); then the
// window is closed, as a player closes it.
class ControlsApp : public GameApp
{
public:
    struct Step
    {
        std::string name;
        std::function<bool()> fn;
    };

    void Frame(uint32_t uElapsed) override
    {
        GameApp::Frame(uElapsed);
        ++m_uFrames;
        if (m_uFrames > kMaxFrames + kMaxExitFrames)
        {
            ADD_FAILURE() << "the program did not leave through its flow";
            Quit();
            return;
        }
        if (m_bOver)
            return;
        if (m_uFrames > kMaxFrames)
        {
            ADD_FAILURE() << "the steps did not end, at step " << m_uNext << ": "
                          << (m_uNext < m_Steps.size() ? m_Steps[m_uNext].name : std::string());
            End();
            return;
        }
        const GameFlow* pFlow = GameFlow::GetInstance();
        if (!pFlow || std::string(pFlow->GetStepName()) != "GameFlow::StepMatchRunning")
            return;
        if (m_uNext < m_Steps.size() && m_Steps[m_uNext].fn())
            ++m_uNext;
        if (m_uNext >= m_Steps.size())
            End();
    }
    void End()
    {
        m_bOver = true;
        m_uFrames = kMaxFrames;
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
    void Add(std::string name, std::function<bool()> fn) { m_Steps.push_back({std::move(name), std::move(fn)}); }

    static constexpr uint32_t kMaxFrames = 6000;
    static constexpr uint32_t kMaxExitFrames = 600;
    std::vector<Step> m_Steps;
    uint32_t m_uNext = 0;
    uint32_t m_uFrames = 0;
    bool m_bOver = false;
};

void PushKey(SDL_Scancode eCode, bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = eCode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMouseButton(uint8_t uButton, bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = uButton;
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMouseMove(int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

uint32_t Clock()
{
    const TaskMan* pTasks = TaskMan::GetInstance();
    return pTasks ? pTasks->GetGameClock() : 0u;
}

// The turn's player has the grub: past the hot seat, items may be taken.
bool InTurn()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn && pTurn->GetLeaveHotSeat() && pTurn->GetGadgetAvailable() && GadgetMan::GetInstance() &&
           HudMan::GetInstance();
}

// The item in the grub's hands (-1: none).
int32_t HeldItem()
{
    const GadgetMan* pMan = GadgetMan::GetInstance();
    const BaseGadget* pGadget = pMan ? pMan->GetCurrentGadget() : nullptr;
    return pGadget ? pGadget->GetEquipID() : -1;
}

// The aim, in degrees from straight up.
float AimDegrees()
{
    const GadgetMan* pMan = GadgetMan::GetInstance();
    const AimAngleHelper* pAim = pMan ? pMan->GetAimAngleHelper() : nullptr;
    return pAim ? pAim->GetCurrentWedgeAngle() * 180.0f : -1000.0f;
}

bool PanelShown()
{
    const HudMan* pHud = HudMan::GetInstance();
    return pHud && pHud->IsEquipPanelShown() && pHud->GetEquipPanel() && pHud->GetEquipPanel()->HasScreen();
}

// Runs the program in the root until its steps end, as the program's entry
// does (classes, engine, command line naming the user-data folder).
void RunMatch(const TempDir& root, const std::function<void(ControlsApp&)>& addSteps)
{
    TempUserData xdg;
    TempDir user;
    RegisterAllClasses();
    ASSERT_EQ(QorEngineInit(), S_OK);
    QorClassManager::InitialiseAll();
    ASSERT_EQ(chdir(root.Path().c_str()), 0);
    GameApp::SetAnalyticsEnabled(false);
    const std::string userData = "/USERDATA:" + user.Path().string();
    // A small window: each frame is one step, and a software renderer's
    // frame costs what its pixels do.
    const char* const args[] = {userData.c_str(), "/CONFIG:root:/Default.cfg", "/WIN", "/W:320", "/H:180"};
    XCmdLine cmdLine;
    cmdLine.SetArgs(5, args);
    SetCommandLinePtr(&cmdLine);
    {
        ControlsApp app;
        addSteps(app);
        ASSERT_EQ(app.Start("Zarvik"), S_OK);
        app.Run();
        app.Stop();
        EXPECT_EQ(app.m_uNext, app.m_Steps.size());
    }
    SetCommandLinePtr(nullptr);
    QorEngineShutdown();
}

// A copy of the generated root whose game starts the scripted match's level
// at once, played one step a frame, with no input script.
bool MakeRoot(const TempDir& root)
{
    return CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()) &&
           InsertGameOptions(root.Path(), "    AutoExec = true;\n    Level = \"common:/Levels/ScriptedMatch.txt\";\n"
                                          "    PlayTurns = 1;\n    ScriptedFrameMs = 33;\n    ShowMovies = 0;\n");
}

// A step that waits until the condition holds.
std::function<bool()> Until(std::function<bool()> condition)
{
    return condition;
}

// A key tapped: pressed and let go between two frames, as a quick press at
// a low frame rate reaches the game.
std::function<bool()> Tap(SDL_Scancode eKey)
{
    return [eKey] {
        PushKey(eKey, true);
        PushKey(eKey, false);
        return true;
    };
}

// The aim key held for 1.5 s (45 steps) through the window's events: a
// freshly taken item aims level (90 degrees from straight up), Up held
// 1.5 s takes it straight up, and Down held 1.5 s sweeps it back about 90
// degrees, 2 degrees on every step the key is down.
TEST(MatchControlsWindow, AnAimKeyHeldOneAndAHalfSecondsSweepsAboutNinetyDegrees)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        int32_t nItem = -1;
        float fTaken = -1000.0f, fUp = -1000.0f, fDown = -1000.0f;
        uint32_t uFrom = 0, uHeldUp = 0, uHeldDown = 0;
        constexpr uint32_t kSteps = 45;
        // Holds the key from the next step for kSteps steps; *pHeld: the
        // steps between the frames that pushed its press and its release.
        const auto hold = [&](ControlsApp& app, const char* pszName, SDL_Scancode eKey, uint32_t* pHeld, float* pAfter) {
            app.Add(std::string(pszName) + " pressed", [&uFrom, eKey] {
                PushKey(eKey, true);
                uFrom = Clock();
                return true;
            });
            app.Add(std::string(pszName) + " held", [&uFrom, eKey, pHeld] {
                if (Clock() - uFrom < kSteps * TaskMan::kStepMs)
                    return false;
                PushKey(eKey, false);
                *pHeld = (Clock() - uFrom) / TaskMan::kStepMs;
                uFrom = Clock();
                return true;
            });
            app.Add(std::string(pszName) + " let go", [&uFrom, pAfter] {
                if (Clock() - uFrom < 2 * TaskMan::kStepMs)
                    return false;
                *pAfter = AimDegrees();
                return true;
            });
        };
        RunMatch(root, [&](ControlsApp& app) {
            app.Add("the turn", Until(InTurn));
            app.Add("F1", Tap(SDL_SCANCODE_F1));
            app.Add("the first row's item", Until([&] {
                        nItem = HeldItem();
                        if (nItem < 0 || nItem == kEquip_Nothing)
                            return false;
                        fTaken = AimDegrees();
                        return true;
                    }));
            hold(app, "Up", SDL_SCANCODE_UP, &uHeldUp, &fUp);
            hold(app, "Down", SDL_SCANCODE_DOWN, &uHeldDown, &fDown);
        });
        ASSERT_GE(nItem, 0);
        SCOPED_TRACE(EquipEnum::GetEquipName(nItem));
        EXPECT_EQ(uHeldUp, kSteps);
        EXPECT_EQ(uHeldDown, kSteps);
        EXPECT_NEAR(fTaken, 90.0f, 0.01f);
        EXPECT_NEAR(fUp, 0.0f, 2.0f);
        EXPECT_NEAR(fDown - fUp, 90.0f, 4.0f);
    });
}

// The weapon panel opens and closes by Right Shift and by the right mouse
// button, each tapped (pressed and let go between two frames).
TEST(MatchControlsWindow, TheWeaponPanelOpensAndClosesByRightShiftAndByTheRightButton)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        std::vector<std::string> opened, closed;
        RunMatch(root, [&](ControlsApp& app) {
            app.Add("the turn", Until(InTurn));
            struct Control
            {
                const char* pszName;
                std::function<void(bool)> push;
            };
            const Control aControls[] = {
                {"Right Shift", [](bool bDown) { PushKey(SDL_SCANCODE_RSHIFT, bDown); }},
                {"the right mouse button", [](bool bDown) { PushMouseButton(SDL_BUTTON_RIGHT, bDown); }},
            };
            for (const Control& c : aControls)
            {
                const std::string name = c.pszName;
                for (bool bOpen : {true, false})
                {
                    const std::string what = name + (bOpen ? " opens" : " closes");
                    app.Add(what, [push = c.push] {
                        push(true);
                        push(false);
                        return true;
                    });
                    app.Add(what + ": the panel", [&, name, bOpen] {
                        if (PanelShown() != bOpen)
                            return false;
                        (bOpen ? opened : closed).push_back(name);
                        return true;
                    });
                }
            }
        });
        const std::vector<std::string> all = {"Right Shift", "the right mouse button"};
        EXPECT_EQ(opened, all);
        EXPECT_EQ(closed, all);
    });
}

// An item taken by its row key while the panel is open closes the panel,
// as a pick on the panel does: Right Shift opens it, F1 takes the first
// row's item into the grub's hands and the panel goes; F3 then, the panel
// closed, takes the third row's item, the game's keys back with the grub.
TEST(MatchControlsWindow, ARowKeyTakesItsItemAndClosesTheOpenPanel)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        int32_t nFirst = -1, nSecond = -1;
        bool bClosedWithItem = false;
        RunMatch(root, [&](ControlsApp& app) {
            app.Add("the turn", Until(InTurn));
            app.Add("Right Shift", [] {
                PushKey(SDL_SCANCODE_RSHIFT, true);
                PushKey(SDL_SCANCODE_RSHIFT, false);
                return true;
            });
            app.Add("the panel open", Until(PanelShown));
            app.Add("F1", [] {
                PushKey(SDL_SCANCODE_F1, true);
                PushKey(SDL_SCANCODE_F1, false);
                return true;
            });
            app.Add("the first row's item taken", [&] {
                const HudMan* pHud = HudMan::GetInstance();
                const int32_t nItem = pHud && pHud->GetEquipPanel() ? pHud->GetEquipPanel()->GetCurrentEquip() : -1;
                if (nItem <= kEquip_Nothing || nItem >= kEquip_Max)
                    return false;
                nFirst = nItem;
                return true;
            });
            app.Add("the panel closed", [&] {
                if (PanelShown())
                    return false;
                const HudMan* pHud = HudMan::GetInstance();
                bClosedWithItem = pHud->GetEquipPanel()->GetCurrentEquip() == nFirst;
                return true;
            });
            app.Add("F3", [] {
                PushKey(SDL_SCANCODE_F3, true);
                PushKey(SDL_SCANCODE_F3, false);
                return true;
            });
            app.Add("the third row's item", [&] {
                const HudMan* pHud = HudMan::GetInstance();
                const int32_t nItem = pHud->GetEquipPanel()->GetCurrentEquip();
                if (nItem == nFirst)
                    return false;
                nSecond = nItem;
                return true;
            });
        });
        EXPECT_GT(nFirst, int32_t(kEquip_Nothing));
        EXPECT_TRUE(bClosedWithItem);
        EXPECT_GT(nSecond, int32_t(kEquip_Nothing));
        EXPECT_NE(nSecond, nFirst);
        EXPECT_FALSE(PanelShown());
    });
}
} // namespace match_controls_window
