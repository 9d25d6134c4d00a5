// The game program run in its real window for drawn checks: the
// application linked as the program is, started headless (SDL's offscreen
// window over Mesa) on a copy of the generated data root with a temporary
// user-data folder and run through its flow to the front end's idle step;
// a script of actions runs between frames and reads the presented frames
// back. The keyboard and mouse reach the program through the window's
// event queue, as a player's do.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiLayoutTree.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/Property.h"
#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeLayoutKinds.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/frontend/FeStackState.h"
#include "qorhelp/XCmdLine.h"
#include "grubs/Input/UserMan.h"
#include "support/AssertCatcher.h"
#include "support/BmpFrame.h"
#include "support/GuiEventDriver.h"
#include "support/HeadlessGame.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Image.h"
#include "xsogl/XOglWindow.h"


namespace
{
// One presented frame, read back: rows from the bottom, red, green, blue.
struct Picture
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint8_t> rgb;

    bool Empty() const { return rgb.empty(); }
    // The mean brightness (0 to 765) of a box given from the window's
    // centre in window pixels, y up.
    double MeanBrightness(int32_t nLeft, int32_t nBottom, int32_t nRight, int32_t nTop) const
    {
        double dSum = 0.0;
        uint64_t uCount = 0;
        for (int32_t y = nHeight / 2 + nBottom; y < nHeight / 2 + nTop; ++y)
            for (int32_t x = nWidth / 2 + nLeft; x < nWidth / 2 + nRight; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * nWidth + x) * 3;
                dSum += rgb[at] + rgb[at + 1] + rgb[at + 2];
                ++uCount;
            }
        return uCount ? dSum / static_cast<double>(uCount) : 0.0;
    }
    // How many pixels of the box differ from the other picture's by more
    // than a step of rounding.
    uint32_t Changed(const Picture& other, int32_t nLeft, int32_t nBottom, int32_t nRight, int32_t nTop) const
    {
        uint32_t uChanged = 0;
        for (int32_t y = nHeight / 2 + nBottom; y < nHeight / 2 + nTop; ++y)
            for (int32_t x = nWidth / 2 + nLeft; x < nWidth / 2 + nRight; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * nWidth + x) * 3;
                int nDiff = 0;
                for (int c = 0; c < 3; ++c)
                    nDiff = std::max(nDiff, std::abs(int(rgb[at + c]) - int(other.rgb[at + c])));
                uChanged += nDiff > 8 ? 1u : 0u;
            }
        return uChanged;
    }
};

// A window picture as a frame: the frame's rows run from the window's top,
// the picture's from its bottom.
inline BmpFrame AsFrame(const Picture& picture)
{
    BmpFrame frame;
    frame.nWidth = picture.nWidth;
    frame.nHeight = picture.nHeight;
    frame.rgb.resize(picture.rgb.size());
    const size_t nRow = static_cast<size_t>(picture.nWidth) * 3;
    for (int32_t y = 0; y < picture.nHeight; ++y)
        std::copy_n(&picture.rgb[static_cast<size_t>(picture.nHeight - 1 - y) * nRow], nRow,
                    &frame.rgb[static_cast<size_t>(y) * nRow]);
    return frame;
}

// The program's application; after each frame it has presented, while the
// flow idles in the front end and nothing transitions, the script's next
// action runs a few frames after the last: it may read the frame back and
// change the screens. The last action done asks the program to close; a cap
// of frames ends a run that never gets there.
class WindowApp : public GameApp
{
public:
    using Action = std::function<void(WindowApp&)>;

    void Frame(uint32_t uElapsed) override
    {
        GameApp::Frame(uElapsed);
        ++m_uFrames;
        if (m_EveryFrame && !m_bOver)
            m_EveryFrame(*this);
        if (m_bOver)
        {
            // The flow takes the program out; a flow that never does is
            // stopped here.
            if (m_uFrames > kMaxFrames + kMaxExitFrames)
            {
                ADD_FAILURE() << "the program did not leave through its flow";
                Quit();
            }
            return;
        }
        if (m_uFrames > kMaxFrames)
        {
            ADD_FAILURE() << "the front end's script did not end in " << kMaxFrames << " frames, at action "
                          << m_uNext;
            End();
            return;
        }
        GameFlow* pFlow = GameFlow::GetInstance();
        if (!pFlow || std::string(pFlow->GetStepName()) != "GameFlow::StepFrontEndIdle" || FeIsTransitioning())
            return;
        m_bReached = true;
        // A few frames between actions: the scenery and the forms settle.
        if (m_uWait > 0)
        {
            --m_uWait;
            return;
        }
        if (m_uNext < m_Actions.size())
        {
            // An action may ask for a shorter wait (one that repeats
            // itself while it waits for something).
            m_uWait = 4;
            m_Actions[m_uNext++](*this);
        }
        if (m_uNext >= m_Actions.size())
            End();
    }

    // A close request, as the window's close gives it: the flow leaves the
    // front end and ends the main loop. A run told to quit plainly ends the
    // main loop at once, the front end still entered.
    void End()
    {
        if (m_bQuitPlainly)
        {
            m_bOver = true;
            m_uFrames = kMaxFrames + kMaxExitFrames;
            Quit();
            return;
        }
        m_bOver = true;
        m_uFrames = kMaxFrames;
        GameState::GetInstance()->Request(kGameState_Exit);
    }

    Picture Read()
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

    static constexpr uint32_t kMaxFrames = 1500;
    static constexpr uint32_t kMaxExitFrames = 600;
    std::vector<Action> m_Actions;
    // Runs after every frame presented before the run ends, whatever the step.
    Action m_EveryFrame;
    uint32_t m_uNext = 0;
    uint32_t m_uWait = 4;
    uint32_t m_uFrames = 0;
    bool m_bReached = false;
    bool m_bOver = false;
    bool m_bQuitPlainly = false;
};

// Screen changes made by an action run as the game runs them, inside a
// logical step: what they start (the background's toys) may name words.
inline void InLogicalStep(const std::function<void()>& fn)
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

// Runs the program's application in the root to the front end and through
// the actions, as the program's entry does (classes, engine, command line
// naming the user-data folder).
inline void RunFrontEndIn(const TempDir& root, const std::filesystem::path& userFolder,
                          std::vector<WindowApp::Action> actions, bool bQuitPlainly = false,
                          WindowApp::Action everyFrame = {}, const std::vector<std::string>& extraArgs = {})
{
    RegisterAllClasses();
    ASSERT_EQ(QorEngineInit(), S_OK);
    QorClassManager::InitialiseAll();
    ASSERT_EQ(chdir(root.Path().c_str()), 0);
    GameApp::SetAnalyticsEnabled(false);
    const std::string userData = "/USERDATA:" + userFolder.string();
    std::vector<const char*> args = {userData.c_str()};
    for (const std::string& arg : extraArgs)
        args.push_back(arg.c_str());
    XCmdLine cmdLine;
    cmdLine.SetArgs(static_cast<uint32_t>(args.size()), args.data());
    SetCommandLinePtr(&cmdLine);
    // The boot into the front end and the way out make no assertion report.
    AssertCatcher reports;
    {
        WindowApp app;
        app.m_Actions = std::move(actions);
        app.m_bQuitPlainly = bQuitPlainly;
        app.m_EveryFrame = std::move(everyFrame);
        ASSERT_EQ(app.Start("Zarvik"), S_OK);
        app.Run();
        app.Stop();
        EXPECT_TRUE(app.m_bReached);
        EXPECT_EQ(app.m_uNext, app.m_Actions.size());
    }
    SetCommandLinePtr(nullptr);
    QorEngineShutdown();
    EXPECT_EQ(reports.Count(), 0u) << ::testing::PrintToString(reports.Reports());
    // Nothing the run wrote went into the data root.
    EXPECT_FALSE(std::filesystem::exists(root.Path() / "Replays"));
}

// The same with the user-data folder a temporary folder of the test's.
inline void RunFrontEnd(const TempDir& root, const TempDir& user, std::vector<WindowApp::Action> actions,
                        bool bQuitPlainly = false, WindowApp::Action everyFrame = {},
                        const std::vector<std::string>& extraArgs = {})
{
    RunFrontEndIn(root, user.Path(), std::move(actions), bQuitPlainly, std::move(everyFrame), extraArgs);
}

// A box in window pixels from the window's centre, y up.
struct Box
{
    int32_t nLeft, nBottom, nRight, nTop;
};

// A box given for a window 1024 wide in a picture of its own width: the
// 1024 x 576 layout is fitted to the window's width.
inline Box Scaled(const Picture& picture, Box box)
{
    const double d = picture.nWidth / 1024.0;
    return {int32_t(box.nLeft * d), int32_t(box.nBottom * d), int32_t(box.nRight * d), int32_t(box.nTop * d)};
}

// The number of the box's pixels of the colour (within a step of rounding).
inline uint32_t CountColour(const Picture& picture, Box box, uint8_t r, uint8_t g, uint8_t b)
{
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            uCount += std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2 ? 1u : 0u;
        }
    return uCount;
}
// The number of the box's pixels brighter than a dark grey, whatever their
// colour (a text drawn in a colour its layout does not fix).
inline uint32_t CountBright(const Picture& picture, Box box)
{
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            uCount += p[0] + p[1] + p[2] > 240 ? 1u : 0u;
        }
    return uCount;
}

// A key of the keyboard pressed or let go, as the window's event loop gets
// it from the system: the program's next frame reads it through its input
// chain (raw input, binders, channels, the GUI users).
inline void PushKey(SDL_Scancode eCode, bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = eCode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The mouse moved by (dx, dy) window pixels (y down), as SDL reports a
// move: the program's raw input turns it into the pointer's channels.
inline void PushMouseMove(int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline void PushLeftButton(bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
} // namespace
