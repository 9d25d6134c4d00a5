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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrontEndWindowRun.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/InGame/EquipPanelState.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeScreenStack.h"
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
#include "support/WindowPicture.h"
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
        if (!pFlow || (!m_bFromTitle && std::string(pFlow->GetStepName()) != "GameFlow::StepMatchRunning"))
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
    // The steps run from the first frame the flow stands (the title on),
    // not only while the match runs.
    bool m_bFromTitle = false;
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
void RunMatch(const TempDir& root, const std::function<void(ControlsApp&)>& addSteps, bool bFromTitle = false,
              int32_t nWidth = 320, int32_t nHeight = 180)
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
    const std::string width = "/W:" + std::to_string(nWidth), height = "/H:" + std::to_string(nHeight);
    const char* const args[] = {userData.c_str(), "/CONFIG:root:/Default.cfg", "/WIN", width.c_str(), height.c_str()};
    XCmdLine cmdLine;
    cmdLine.SetArgs(5, args);
    SetCommandLinePtr(&cmdLine);
    {
        ControlsApp app;
        app.m_bFromTitle = bFromTitle;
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

// The turn's player's GUI user (the one the panel answers).
uint32_t TurnUser()
{
    const int32_t nUser = EquipPanelState::Get().GetCurrentGuiUser();
    return nUser >= 0 && uint32_t(nUser) < Gui::kMaxUsers ? uint32_t(nUser) : 0u;
}

// The panel's cell of the button when the item or a part of it is one,
// else -1.
int32_t CellOf(const Gui::BaseItemImpl* pItem)
{
    for (const Gui::BaseItemImpl* p = pItem; p; p = p->GetParentImpl())
        for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
            if (p->GetName() == Gui::Hash::Format("WeaponButton%02d", b))
                return b;
    return -1;
}

// Where the cell stands on the screen: the middle of the GUI positions
// whose topmost item is the cell (or a part of it), as the pointer finds
// it, on a grid of a few GUI units.
bool CellCentre(int32_t nCell, Gui::Vector2* pCentre)
{
    const Gui::Rect rect = Gui::GetGuiRect();
    double dX = 0.0, dY = 0.0;
    uint32_t uCount = 0;
    for (float y = rect.y0; y < rect.y1; y += 4.0f)
        for (float x = rect.x0; x < rect.x1; x += 4.0f)
            if (CellOf(Gui::HitTest({x, y})) == nCell)
            {
                dX += x;
                dY += y;
                ++uCount;
            }
    if (uCount == 0)
        return false;
    *pCentre = {float(dX / uCount), float(dY / uCount)};
    return true;
}

// The mouse walked onto a place of the GUI by the window's relative
// motion events: the GUI units one window pixel moves the pointer are
// measured first; then each move waits until the pointer stands where it
// took it (its events are read in a later frame).
class PointerWalk
{
public:
    // The measure: a move of 20 pixels right and up from where the pointer
    // rests, in the middle of the window.
    void AddMeasure(ControlsApp& app)
    {
        app.Add("the pointer measured", [this] {
            m_From = Gui::GetUserPointer(TurnUser());
            PushMouseMove(kMeasure, -kMeasure);
            return true;
        });
        app.Add("the pointer moved", [this] {
            const Gui::Vector2 at = Gui::GetUserPointer(TurnUser());
            m_afUnits[0] = (at.x - m_From.x) / float(kMeasure);
            m_afUnits[1] = (at.y - m_From.y) / float(kMeasure);
            return m_afUnits[0] > 0.0f && m_afUnits[1] > 0.0f;
        });
    }
    // Walks onto the target the function gives (read when the walk starts).
    void AddWalk(ControlsApp& app, const std::string& name, std::function<bool(Gui::Vector2*)> target)
    {
        app.Add(name + ": where", [this, target] { return target(&m_Target); });
        app.Add(name, [this] {
            const Gui::Vector2 at = Gui::GetUserPointer(TurnUser());
            if (m_bMoving)
            {
                if (at.x == m_From.x && at.y == m_From.y && ++m_uWaited < kMoveFrames)
                    return false;
                m_bMoving = false;
            }
            const int32_t nDx = int32_t(std::lround((m_Target.x - at.x) / m_afUnits[0]));
            const int32_t nDy = -int32_t(std::lround((m_Target.y - at.y) / m_afUnits[1]));
            if (nDx == 0 && nDy == 0)
                return true;
            PushMouseMove(nDx, nDy);
            m_bMoving = true;
            m_uWaited = 0;
            m_From = at;
            return false;
        });
    }

private:
    static constexpr int32_t kMeasure = 20;
    static constexpr uint32_t kMoveFrames = 30;
    float m_afUnits[2] = {};
    Gui::Vector2 m_From{};
    Gui::Vector2 m_Target{};
    bool m_bMoving = false;
    uint32_t m_uWaited = 0;
};

// After the row keys have moved the panel's highlight (F1 with the panel
// open takes the first row's item and closes it, F3 then takes the third
// row's; the panel opens again on the item in hand), the pointer moved onto
// another item's cell highlights that cell, and a click takes its item and
// closes the panel.
TEST(MatchControlsWindow, AfterTheRowKeysThePointerHighlightsTheCellUnderItAndAClickTakesItsItem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        int32_t nKeyed = -1, nOpenFocus = -1, nTarget = -1, nHover = -1, nFocus = -1, nTaken = -1;
        bool bClosed = false, bHighlighted = false;
        std::vector<int32_t> keyed;
        WindowPicture picked;
        PointerWalk walk;
        RunMatch(
            root,
            [&](ControlsApp& app) {
                app.Add("the turn", Until(InTurn));
                for (bool bOpen : {true, false})
                {
                    if (bOpen)
                    {
                        app.Add("Right Shift", Tap(SDL_SCANCODE_RSHIFT));
                        app.Add("the panel open", Until(PanelShown));
                    }
                    const SDL_Scancode eKey = bOpen ? SDL_SCANCODE_F1 : SDL_SCANCODE_F3;
                    app.Add("a row key", Tap(eKey));
                    app.Add("its item taken, the panel closed", [&] {
                        const int32_t nItem = HudMan::GetInstance()->GetEquipPanel()->GetCurrentEquip();
                        if (PanelShown() || nItem == nKeyed || nItem <= kEquip_Nothing || nItem >= kEquip_Max)
                            return false;
                        nKeyed = nItem;
                        keyed.push_back(nItem);
                        return true;
                    });
                }
                app.Add("Right Shift", Tap(SDL_SCANCODE_RSHIFT));
                app.Add("the panel open again", [&] {
                    if (!PanelShown())
                        return false;
                    nOpenFocus = CellOf(Gui::GetUserFocusImpl(TurnUser()));
                    return nOpenFocus >= 0;
                });
                walk.AddMeasure(app);
                // The first cell of an item the keys did not take that can
                // be taken.
                walk.AddWalk(app, "onto another item's cell", [&](Gui::Vector2* pAt) {
                    const HudEquipPanel* pPanel = HudMan::GetInstance()->GetEquipPanel();
                    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
                    {
                        const int32_t e = HudDefs::GetEquipOnButton(b);
                        if (b != nOpenFocus && e > kEquip_Nothing && e < kEquip_Max &&
                            std::find(keyed.begin(), keyed.end(), e) == keyed.end() &&
                            pPanel->GetButtonState(e) == HudEquipPanel::kView_Selectable && CellCentre(b, pAt))
                        {
                            nTarget = b;
                            return true;
                        }
                    }
                    return false;
                });
                // The highlight follows the pointer onto the cell.
                app.Add("the cell highlighted", [&] {
                    nHover = CellOf(Gui::GetUserHoverImpl(TurnUser()));
                    nFocus = CellOf(Gui::GetUserFocusImpl(TurnUser()));
                    return nHover == nTarget && nFocus == nTarget;
                });
                // Drawn with its highlight: a frame later the picture shows it.
                app.Add("the highlight drawn", [] { return true; });
                app.Add("the click", [&] {
                    picked = ReadWindowPicture();
                    bHighlighted = nFocus == nTarget && CellOf(Gui::GetUserFocusImpl(TurnUser())) == nTarget;
                    PushMouseButton(SDL_BUTTON_LEFT, true);
                    return true;
                });
                app.Add("the click's end", [] {
                    PushMouseButton(SDL_BUTTON_LEFT, false);
                    return true;
                });
                // The panel closes at once; the item reaches the grub's hands
                // in a later step.
                app.Add("the panel closed", [&] {
                    bClosed = !PanelShown();
                    return bClosed;
                });
                app.Add("the item in hand", [&] {
                    nTaken = HudMan::GetInstance()->GetEquipPanel()->GetCurrentEquip();
                    return nTaken == HudDefs::GetEquipOnButton(nTarget);
                });
            },
            false, 640, 360);
        // With QOR_DUMP_FRAMES naming a folder, the panel as the click found
        // it, for a person to look at.
        if (const char* pszFolder = std::getenv("QOR_DUMP_FRAMES"))
            picked.WritePpm(std::string(pszFolder) + "/panel_pointer_pick.ppm");
        EXPECT_EQ(keyed.size(), 2u) << "the row keys did not each take an item and close the panel";
        EXPECT_GE(nOpenFocus, 0) << "the panel opened with no cell focused";
        ASSERT_GE(nTarget, 0) << "no other item's cell found";
        EXPECT_EQ(nHover, nTarget) << "the pointer does not stand on the cell";
        EXPECT_EQ(nFocus, nTarget) << "the cell under the pointer is not highlighted";
        EXPECT_TRUE(bHighlighted);
        EXPECT_TRUE(bClosed);
        EXPECT_EQ(nTaken, HudDefs::GetEquipOnButton(nTarget)) << "the click did not take the item under the pointer";
    });
}

// A pad as SDL's virtual joystick of the game-controller kind, there before
// the program starts (so the program opens it in its first pad slot as it
// opens a pad plugged in before it runs): its buttons are the
// controller's, in the controller's order, and SDL reads them as it pumps
// the window's events.
class VirtualPad
{
public:
    VirtualPad()
    {
        // SDL keeps a pad's buttons from a program whose window has not the
        // system's focus, and a headless window never has it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
            return;
        m_bStarted = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int nIndex = SDL_JoystickAttachVirtualEx(&desc);
        m_pJoystick = nIndex >= 0 ? SDL_JoystickOpen(nIndex) : nullptr;
        if (!m_pJoystick)
            return;
        // A virtual trigger rests at the middle of its range: released
        // triggers sit at the bottom.
        SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad()
    {
        if (m_pJoystick)
        {
            const SDL_JoystickID nInstance = SDL_JoystickInstanceID(m_pJoystick);
            SDL_JoystickClose(m_pJoystick);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == nInstance)
                    SDL_JoystickDetachVirtual(i);
        }
        if (m_bStarted)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    bool IsAttached() const { return m_pJoystick != nullptr; }
    void Set(SDL_GameControllerButton eButton, bool bDown)
    {
        if (m_pJoystick)
            SDL_JoystickSetVirtualButton(m_pJoystick, eButton, bDown ? 1 : 0);
    }

private:
    bool m_bStarted = false;
    SDL_Joystick* m_pJoystick = nullptr;
};

// A copy of the generated root whose game starts at the title, played one
// step a frame, with no input script.
bool MakeTitleRoot(const TempDir& root)
{
    return CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()) &&
           InsertGameOptions(root.Path(), "    PlayTurns = 6;\n    ScriptedFrameMs = 33;\n    ShowMovies = 0;\n");
}

// The signed-in player's pad number, once a player has joined; -1 before.
int32_t JoinedPad()
{
    for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
        if (UserMan::GetGuiUser(uPeep) >= 0)
            return UserMan::GetPadNumber(uPeep);
    return -1;
}

// A pad is a player of its own: its Start joins it at the title, the match
// it plays (its team against a computer's, as the versus set-up's start
// makes it) answers its buttons, and in its turn B opens the weapon panel
// and B again closes it. The button is held for a few steps, as a thumb
// holds it, and let go.
TEST(MatchControlsWindow, APadJoinedAtTheTitleOpensAndClosesTheWeaponPanelWithB)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!MakeTitleRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        VirtualPad pad;
        ASSERT_TRUE(pad.IsAttached()) << SDL_GetError();
        int32_t nPad = -2;
        bool bMatch = false;
        std::vector<bool> shown;
        const auto press = [&pad](ControlsApp& app, const std::string& name, SDL_GameControllerButton eButton) {
            app.Add(name + " down", [&pad, eButton] {
                pad.Set(eButton, true);
                return true;
            });
            // Held over a few steps (one a frame), then let go.
            for (int i = 0; i < 3; ++i)
                app.Add(name + " held", [] { return true; });
            app.Add(name + " up", [&pad, eButton] {
                pad.Set(eButton, false);
                return true;
            });
        };
        RunMatch(
            root,
            [&](ControlsApp& app) {
                // The title waits for a player's Start once the platform's
                // services run (it looks from its next step on).
                app.Add("the title", [] {
                    const GameFlow* pFlow = GameFlow::GetInstance();
                    return std::string(pFlow->GetStepName()) == "GameFlow::StepFrontEndIdle" &&
                           FeGetTopScreenName() == Gui::Hash("ScreenTitle") &&
                           Platform::GetMatron().GetResult() == XPlatform::kResult_Running &&
                           Platform::GetBridge().GetResult() == XPlatform::kResult_Running;
                });
                app.Add("the title's next step", [] { return true; });
                press(app, "the pad's Start", SDL_CONTROLLER_BUTTON_START);
                app.Add("the main menu", [&] {
                    if (FeGetTopScreenName() != Gui::Hash("ScreenMain"))
                        return false;
                    nPad = JoinedPad();
                    return true;
                });
                app.Add("the match asked for", [&] {
                    InLogicalStep([&] {
                        bMatch = UserMatchParameters::BuildQuickVersus(1);
                        if (bMatch)
                            GameState::GetInstance()->Request(kGameState_InMatch);
                    });
                    return true;
                });
                // The pad's player's turn (the computer's may come first).
                app.Add("the pad's turn", [] {
                    const GameFlow* pFlow = GameFlow::GetInstance();
                    return std::string(pFlow->GetStepName()) == "GameFlow::StepMatchRunning" && InTurn() &&
                           EquipPanelState::Get().GetCurrentGuiUser() >= 0;
                });
                for (bool bOpen : {true, false})
                {
                    const std::string name = bOpen ? "B opens" : "B closes";
                    press(app, name, SDL_CONTROLLER_BUTTON_B);
                    app.Add(name + ": the panel", [&, bOpen] {
                        if (PanelShown() != bOpen)
                            return false;
                        shown.push_back(bOpen);
                        return true;
                    });
                }
            },
            true);
        EXPECT_EQ(nPad, 0) << "the pad's Start did not join the pad's own player";
        EXPECT_TRUE(bMatch);
        EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    });
}
} // namespace match_controls_window
