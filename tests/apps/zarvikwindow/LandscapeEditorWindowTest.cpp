// The landscape editor in the game program's real window: the application
// linked as the program is, headless (SDL's offscreen window over Mesa) on
// a copy of the generated root, with a temporary user-data folder. From the
// front end's idle step a session starts; the frames it presents are read
// back. The generated landscape changes the picture, the indicator shows
// while the landscape is built only, the menu bar's buttons draw as boxes,
// the bar answers the keyboard and the pointer (a pad: the program's
// front-end run), and a land feature
// on screen is twice as wide at the detail camera's half distance.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/XCmdLine.h"
#include "support/HeadlessGame.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Image.h"
#include "xsogl/XOglWindow.h"

namespace landscape_editor_window
{
// A presented frame read back: rows from the bottom, red, green, blue.
struct Picture
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * nWidth + x) * 3]; }
    // Pixels of the box (window pixels from the bottom left) that differ
    // from the other frame's by more than rounding.
    uint32_t Changed(const Picture& other, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        uint32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
            {
                int nDiff = 0;
                for (int c = 0; c < 3; ++c)
                    nDiff = std::max(nDiff, std::abs(int(At(x, y)[c]) - int(other.At(x, y)[c])));
                n += nDiff > 8 ? 1u : 0u;
            }
        return n;
    }
    uint32_t Bright(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        uint32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += At(x, y)[0] + At(x, y)[1] + At(x, y)[2] > 600 ? 1u : 0u;
        return n;
    }
};

// A GUI position (centred, y up, 1024 x 576) in window pixels.
void ToWindow(const Picture& f, float gx, float gy, int32_t* px, int32_t* py)
{
    *px = static_cast<int32_t>((gx + 512.0f) / 1024.0f * f.nWidth);
    *py = static_cast<int32_t>((gy + 288.0f) / 576.0f * f.nHeight);
}

// The program's application; once the flow idles in the front end, the
// script's steps run one after another after each presented frame, each
// until it says it is done; the last asks the program to close.
class EditorApp : public GameApp
{
public:
    using Step = std::function<bool(EditorApp&)>;

    void Frame(uint32_t uElapsed) override
    {
        GameApp::Frame(uElapsed);
        ++m_uFrames;
        if (m_bOver)
        {
            if (m_uFrames > kMaxFrames + 600)
            {
                ADD_FAILURE() << "the program did not leave through its flow";
                Quit();
            }
            return;
        }
        if (m_uFrames > kMaxFrames)
        {
            ADD_FAILURE() << "the script did not end, at step " << m_uNext;
            End();
            return;
        }
        GameFlow* pFlow = GameFlow::GetInstance();
        if (!pFlow || std::string(pFlow->GetStepName()) != "GameFlow::StepFrontEndIdle")
            return;
        if (m_uNext < m_Steps.size() && m_Steps[m_uNext](*this))
            ++m_uNext;
        if (m_uNext >= m_Steps.size())
            End();
    }
    void End()
    {
        m_bOver = true;
        m_uFrames = kMaxFrames;
        GameState::GetInstance()->Request(kGameState_Exit);
    }
    Picture Read() const
    {
        Picture picture;
        auto* pRenderer = QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager());
        if (!pRenderer || !pRenderer->GetOglWindow())
            return picture;
        XOglWindow* pWindow = pRenderer->GetOglWindow();
        int32_t nWidth = 0, nHeight = 0;
        pWindow->GetSize(&nWidth, &nHeight);
        XImage* pImage = QorCreateHeld<XImage>();
        if (nWidth > 0 && nHeight > 0 && pWindow->ReadPixels(0, 0, nWidth, nHeight, pImage, 0, 0) >= 0 &&
            pImage->m_Data.GetCount() >= static_cast<uint32_t>(nWidth * nHeight * 3))
        {
            picture.nWidth = nWidth;
            picture.nHeight = nHeight;
            picture.rgb.assign(pImage->m_Data.Elements<uint8_t>(),
                               pImage->m_Data.Elements<uint8_t>() + size_t(nWidth) * nHeight * 3);
        }
        pImage->Release();
        return picture;
    }

    static constexpr uint32_t kMaxFrames = 4000;
    std::vector<Step> m_Steps;
    uint32_t m_uNext = 0;
    uint32_t m_uFrames = 0;
    bool m_bOver = false;
};

// A logical step's context for what the game does inside one.
void InLogicalStep(const std::function<void()>& fn)
{
    const uint32_t uMode = Property::g_Mode;
    if (uMode != Property::kMode_Outside)
        Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Logical);
    fn();
    Property::SetMode(Property::kMode_Outside);
    if (uMode != Property::kMode_Outside)
        Property::SetMode(uMode);
}

LandscapeEditor& Editor()
{
    return *LandscapeEditor::GetInstance();
}

bool EditorIdle()
{
    LandscapeEditor* p = LandscapeEditor::GetInstance();
    return p && p->IsSessionActive() && p->IsIdle() && !p->HasOverlayState() && p->GetBusyCount() <= 0;
}

// A step that waits a number of frames.
EditorApp::Step Wait(uint32_t uFrames)
{
    auto left = std::make_shared<uint32_t>(uFrames);
    return [left](EditorApp&) { return (*left)-- == 0; };
}

// A key pressed and let go through the window's event queue, as the
// keyboard gives it.
void PushKey(SDL_Scancode eCode, bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = eCode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&event);
}
std::vector<EditorApp::Step> Key(SDL_Scancode eCode)
{
    // Held for two logical steps, as a player taps it: while it is down each
    // frame runs one step, since a slow frame (a loaded machine, the
    // sanitizer) runs many from the clock, and a key held over more than the
    // GUI's repeat delay repeats.
    return {[=](EditorApp& app) { return app.SetFixedStep(TaskMan::kStepMs), PushKey(eCode, true), true; }, Wait(1),
            [=](EditorApp&) { return PushKey(eCode, false), true; }, Wait(1),
            [](EditorApp& app) { return app.SetFixedStep(0), true; }};
}
void PushMouseMove(int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    SDL_PushEvent(&event);
}
void PushLeftButton(bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    SDL_PushEvent(&event);
}



TEST(LandscapeEditorWindow, TheEditorDrawsItsLandscapeAndMenusAndAnswersKeysAndPointer)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        RegisterAllClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
        ASSERT_EQ(chdir(root.Path().c_str()), 0);
        GameApp::SetAnalyticsEnabled(false);
        const std::string userData = "/USERDATA:" + user.Path().string();
        const char* const args[] = {userData.c_str()};
        XCmdLine cmdLine;
        cmdLine.SetArgs(1, args);
        SetCommandLinePtr(&cmdLine);

        Picture before, building, built, at1000, at500;
        bool bBusySeen = false, bIndicatorShown = false, bIndicatorHiddenAfter = false;
        int32_t nAfterKeys = -1, nAfterBack = -1, nAfterPointer = -1;
        {
            EditorApp app;
            std::vector<EditorApp::Step>& s = app.m_Steps;
            // The player signs in at the title and reaches the main menu.
            s.push_back(Wait(5));
            for (const auto& step : Key(SDL_SCANCODE_RETURN))
                s.push_back(step);
            s.push_back([](EditorApp&) {
                return FeGetTopScreenName() == Gui::Hash("ScreenMain") && !FeIsTransitioning();
            });
            s.push_back(Wait(4));
            s.push_back([&](EditorApp& a) {
                before = a.Read();
                GetLandEditorClock().pfnCounter = [] { return 2024u; };
                const int32_t nUser = UserMan::MapUserToGui(UserMan::GetMainPeep());
                InLogicalStep([nUser] { Editor().CreateMatchSpec(nUser < 0 ? 0u : static_cast<uint32_t>(nUser)); });
                return true;
            });
            // Building: the indicator shows while the generator runs.
            s.push_back([&](EditorApp& a) {
                if (Editor().GetBusyCount() > 0)
                {
                    bBusySeen = true;
                    Gui::BaseItemImpl* p =
                        FindItemIn(Editor().GetMenuScreen().Get(), Gui::Hash("BuildingLandscape"));
                    bIndicatorShown = p && p->AreAnyFlags(Gui::kBaseFlag_Visible);
                    building = a.Read();
                }
                return EditorIdle();
            });
            s.push_back(Wait(4));
            s.push_back([&](EditorApp& a) {
                built = a.Read();
                Gui::BaseItemImpl* p = FindItemIn(Editor().GetMenuScreen().Get(), Gui::Hash("BuildingLandscape"));
                bIndicatorHiddenAfter = p && !p->AreAnyFlags(Gui::kBaseFlag_Visible);
                return true;
            });
            // The keyboard: right from "MainButton" to "Construction", which
            // opens its sub-menu.
            for (const auto& step : Key(SDL_SCANCODE_RIGHT))
                s.push_back(step);
            for (const auto& step : Key(SDL_SCANCODE_RETURN))
                s.push_back(step);
            s.push_back([&](EditorApp&) {
                nAfterKeys = Editor().GetSubMenu();
                return true;
            });
            // Back (Escape) closes it again; right and Return open the next
            // bar button's ("Object").
            for (SDL_Scancode eKey : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN})
                for (const auto& step : Key(eKey))
                    s.push_back(step);
            s.push_back([&](EditorApp&) {
                nAfterBack = Editor().GetSubMenu();
                InLogicalStep([] { Editor().CloseMenus(); });
                return true;
            });
            // The pointer: into the GUI's top left corner, a measured move,
            // then onto "Help" (the sixth bar button) and a click.
            auto corner = std::make_shared<Gui::Vector2>();
            s.push_back([](EditorApp&) { return PushMouseMove(-4000, -4000), true; });
            s.push_back(Wait(2));
            s.push_back([corner](EditorApp&) {
                *corner = Gui::GetUserPointer(Editor().GetGuiUser());
                return PushMouseMove(100, 100), true;
            });
            s.push_back(Wait(2));
            s.push_back([corner](EditorApp&) {
                const Gui::Vector2 moved = Gui::GetUserPointer(Editor().GetGuiUser());
                const float fx = (moved.x - corner->x) / 100.0f, fy = (corner->y - moved.y) / 100.0f;
                if (fx <= 0.0f || fy <= 0.0f)
                    return false;
                const float x = -448.0f + 5 * 112.0f, y = 256.0f;
                PushMouseMove(int32_t((x - moved.x) / fx), int32_t((moved.y - y) / fy));
                return true;
            });
            s.push_back(Wait(4));
            s.push_back([](EditorApp&) { return PushLeftButton(true), true; });
            s.push_back(Wait(2));
            s.push_back([](EditorApp&) { return PushLeftButton(false), true; });
            s.push_back(Wait(4));
            s.push_back([&](EditorApp&) {
                nAfterPointer = Editor().GetSubMenu();
                InLogicalStep([] { Editor().CloseMenus(); });
                return true;
            });
            // A land feature of its own on an empty landscape, seen by the
            // detail camera at 1000 and at 500.
            s.push_back([&](EditorApp&) {
                InLogicalStep([] {
                    Editor().AnswerDialogForTests(2);
                    Editor().StateClearAnswer();
                    Editor().AnswerDialogForTests(-1);
                    SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
                    for (int32_t x = 748; x < 788; ++x)
                    {
                        rSpans.AddSpan(x, 300, 460);
                        Landscape3D::GetSelf()->DrawColumn(x, 300, 460, Landscape3D::kDraw_AddLand);
                    }
                    rSpans.CommitUpdates();
                    Landscape3D::GetSelf()->RebuildRegion(0, 0, 768, 384, nullptr);
                    Editor().ShowToolOverlay(true);
                    Editor().UseDetailCamera(false);
                });
                return true;
            });
            s.push_back(Wait(4));
            s.push_back([&](EditorApp& a) {
                at1000 = a.Read();
                InLogicalStep([] {
                    Editor().GetCameraRecord().fDetailDistance = 500.0f;
                    Editor().UpdateDetailCamera();
                });
                return true;
            });
            s.push_back(Wait(4));
            s.push_back([&](EditorApp& a) {
                at500 = a.Read();
                return true;
            });
            ASSERT_EQ(app.Start("Zarvik"), S_OK);
            app.Run();
            app.Stop();
            EXPECT_EQ(app.m_uNext, app.m_Steps.size());
        }
        SetCommandLinePtr(nullptr);
        QorEngineShutdown();
        GetLandEditorClock() = LandEditorClock();

        ASSERT_FALSE(before.rgb.empty() || built.rgb.empty() || at1000.rgb.empty() || at500.rgb.empty());
        if (const char* pszDump = std::getenv("QOR_EDITOR_WINDOW_DUMP"))
            for (const auto& [name, pic] : {std::pair<const char*, const Picture*>{"before", &before},
                                            {"built", &built}, {"at1000", &at1000}, {"at500", &at500}})
            {
                FILE* f = std::fopen((std::string(pszDump) + "/" + name + ".ppm").c_str(), "wb");
                std::fprintf(f, "P6 %d %d 255\n", pic->nWidth, pic->nHeight);
                for (int32_t y = pic->nHeight - 1; y >= 0; --y)
                    std::fwrite(pic->At(0, y), 1, size_t(pic->nWidth) * 3, f);
                std::fclose(f);
            }
        // The landscape's area (the middle of the window) changed.
        const int32_t W = built.nWidth, H = built.nHeight;
        EXPECT_GT(built.Changed(before, W / 8, H / 8, W * 7 / 8, H * 5 / 8), uint32_t(W * H / 20));
        // Each bar button draws a box of its own: where the tool overlay
        // later shows (the bar gone, "Back" aside) its pixels differ, and
        // every body but the focused one is near white.
        for (int32_t i = 0; i < 8; ++i)
        {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ToWindow(built, -448.0f + 112.0f * i - 40.0f, 256.0f - 12.0f, &x0, &y0);
            ToWindow(built, -448.0f + 112.0f * i + 40.0f, 256.0f + 12.0f, &x1, &y1);
            const uint32_t uArea = uint32_t((x1 - x0) * (y1 - y0));
            EXPECT_GT(built.Changed(at1000, x0, y0, x1, y1), uArea / 2) << i;
            if (i > 0)
            {
                EXPECT_GT(built.Bright(x0, y0, x1, y1), uArea / 4) << i;
            }
        }
        EXPECT_TRUE(bBusySeen);
        EXPECT_TRUE(bIndicatorShown);
        EXPECT_TRUE(bIndicatorHiddenAfter);
        EXPECT_EQ(nAfterKeys, LandscapeEditor::kSubMenu_Construction);
        EXPECT_EQ(nAfterBack, LandscapeEditor::kSubMenu_Objects);
        EXPECT_EQ(nAfterPointer, LandscapeEditor::kSubMenu_Help);

        // The feature's width along the window's middle row: the run of
        // pixels round the middle that differ from the empty landscape
        // beside it.
        auto width = [](const Picture& f) {
            const int32_t y = f.nHeight / 2, xMid = f.nWidth / 2;
            const uint8_t* pEmpty = f.At(xMid - f.nWidth / 10, y);
            auto differs = [&](int32_t x) {
                const uint8_t* p = f.At(x, y);
                return std::abs(p[0] - pEmpty[0]) + std::abs(p[1] - pEmpty[1]) + std::abs(p[2] - pEmpty[2]) > 30;
            };
            if (!differs(xMid))
                return 0;
            int32_t x0 = xMid, x1 = xMid;
            while (x0 > 0 && differs(x0 - 1))
                --x0;
            while (x1 + 1 < f.nWidth && differs(x1 + 1))
                ++x1;
            return x1 - x0 + 1;
        };
        const int32_t n1000 = width(at1000), n500 = width(at500);
        EXPECT_GT(n1000, 10);
        EXPECT_NEAR(n500, 2 * n1000, 2) << n1000 << " " << n500;
    });
}
} // namespace landscape_editor_window
