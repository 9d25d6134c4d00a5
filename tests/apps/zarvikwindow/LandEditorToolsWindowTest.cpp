// The landscape editor's tools in the game program's real window: the
// application linked as the program is, headless (SDL's offscreen window
// over Mesa) on a copy of the generated root, with a temporary user-data
// folder. A session starts from the front end's idle step; the frames it
// presents are read back. The landscape it generates (a cavern) is drawn in
// the theme's soil and grass where its collision map has land, and its
// tunnels stand open. Then on an empty cavern landscape seen by the detail
// camera a land stroke adds land pixels only in the band the camera's
// projection gives for the brush's rows, drawn as soil and grass, the land
// meter's bar grows as land is added, and a water box being dragged shows
// where the camera puts the drag.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/LandEditorData.h"
#include "grubs/LandscapeEditor/LandEditorMeter.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/Property.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/Input/UserMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/XCmdLine.h"
#include "support/HeadlessGame.h"
#include "support/LandColours.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "support/WindowPicture.h"
#include "xbase/QorClassManager.h"

namespace land_editor_tools_window
{
// The program's application; once the flow idles in the front end, the
// steps run one after another after each presented frame, each until it
// says it is done; then the program is asked to close.
class ToolsApp : public GameApp
{
public:
    using Step = std::function<bool()>;

    void Frame(uint32_t uElapsed) override
    {
        GameApp::Frame(uElapsed);
        if (++m_uFrames > kMaxFrames + 600)
        {
            ADD_FAILURE() << "the program did not leave through its flow";
            Quit();
            return;
        }
        if (m_bOver)
            return;
        if (m_uFrames > kMaxFrames)
        {
            ADD_FAILURE() << "the steps did not end, at step " << m_uNext;
            End();
            return;
        }
        const GameFlow* pFlow = GameFlow::GetInstance();
        if (!pFlow || std::string(pFlow->GetStepName()) != "GameFlow::StepFrontEndIdle")
            return;
        if (m_uNext < m_Steps.size() && m_Steps[m_uNext]())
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

    static constexpr uint32_t kMaxFrames = 4000;
    std::vector<Step> m_Steps;
    uint32_t m_uNext = 0;
    uint32_t m_uFrames = 0;
    bool m_bOver = false;
};

// What the game does inside a logical step, done inside one.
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

ToolsApp::Step Wait(uint32_t uFrames)
{
    auto left = std::make_shared<uint32_t>(uFrames);
    return [left] { return (*left)-- == 0; };
}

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

// The detail camera's projection of world points into window pixels (the
// camera is orthographic; the viewport is the window's).
struct Projection
{
    float fCameraX = 0.0f, fCameraY = 0.0f;
    XCameraFrustum frustum = {};
    float afViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void Take()
    {
        if (IXCamera* pCamera = GetEditorCamera())
        {
            fCameraX = pCamera->GetPosition().x;
            fCameraY = pCamera->GetPosition().y;
            frustum = pCamera->GetFrustum();
        }
        GetEditorViewport(afViewport);
    }
    float X(float wx) const
    {
        return afViewport[0] + (wx - fCameraX - frustum.fLeft) / (frustum.fRight - frustum.fLeft) * afViewport[2];
    }
    float Y(float wy) const
    {
        return afViewport[1] + (wy - fCameraY - frustum.fBottom) / (frustum.fTop - frustum.fBottom) * afViewport[3];
    }
};

// A box of window pixels, ends included.
struct Box
{
    int32_t x0, y0, x1, y1;
    bool Holds(int32_t x, int32_t y, int32_t nMargin = 0) const
    {
        return x >= x0 - nMargin && x <= x1 + nMargin && y >= y0 - nMargin && y <= y1 + nMargin;
    }
    int32_t Area() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

// A point of the world on the plane of play and what the collision map
// holds all about it (a few pixels either way): 'L' land, 'A' air.
struct WorldPoint
{
    float wx, wy;
    char kind;
};

// A grid of world points that lie all in land or all in air; the points
// at the land's edges are left out, where the drawn edge blends into the
// sky.
std::vector<WorldPoint> SampleCollisionMap()
{
    std::vector<WorldPoint> points;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return points;
    const SpanArray& rSpans = pLand->GetCollisionMap();
    const int32_t W = pLand->GetWidth(), H = pLand->GetHeight();
    // Two collision pixels to a world unit; span rows run down from the top.
    for (int32_t wy = 6; wy < H / 2 - 6; wy += 6)
        for (int32_t wx = 6; wx < W / 2 - 6; wx += 6)
        {
            uint32_t uSolid = 0, uAll = 0;
            for (int32_t dy = -6; dy <= 6; ++dy)
                for (int32_t dx = -6; dx <= 6; ++dx, ++uAll)
                    uSolid += rSpans.IsSolidAt(static_cast<uint32_t>(2 * wx + dx),
                                               static_cast<uint32_t>(H - 2 * wy + dy))
                                  ? 1u
                                  : 0u;
            if (uSolid == 0 || uSolid == uAll)
                points.push_back({static_cast<float>(wx), static_cast<float>(wy), uSolid ? 'L' : 'A'});
        }
    return points;
}

// The meter's bar on the heads-up display (GameApp::kHudWidth across the
// window, y up) in window pixels.
Box BarBox(const LandEditorMeter::BarRect& bar, const WindowPicture& f)
{
    const float s = static_cast<float>(f.nWidth) / GameApp::kHudWidth;
    return {static_cast<int32_t>(std::lround(bar.x * s)), static_cast<int32_t>(std::lround((bar.y - bar.h) * s)),
            static_cast<int32_t>(std::lround((bar.x + bar.w) * s)) - 1, static_cast<int32_t>(std::lround(bar.y * s)) - 1};
}

// Pixels of the box that are plainly green (the land bar below three
// quarters full).
uint32_t Green(const WindowPicture& f, const Box& box)
{
    uint32_t n = 0;
    for (int32_t y = std::max(box.y0, 0); y <= std::min(box.y1, f.nHeight - 1); ++y)
        for (int32_t x = std::max(box.x0, 0); x <= std::min(box.x1, f.nWidth - 1); ++x)
        {
            const uint8_t* p = f.At(x, y);
            n += p[1] > p[0] + 60 && p[1] > p[2] + 60 ? 1u : 0u;
        }
    return n;
}

TEST(LandEditorToolsWindow, AStrokeTheMeterAndADraggedWaterBoxDrawWhereTheDetailCameraPutsThem)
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

        // The stroke: round, 22 pixels of the collision map, from world
        // (200, 250) to (568, 250); its rows are 768 - 2 x 250 - 22 to
        // 768 - 2 x 250 + 21, the world's y 239.5 to 261.
        const XVector2f vFrom{200.0f, 250.0f}, vTo{568.0f, 250.0f};
        const float fStrokeTop = 261.0f, fStrokeBottom = 239.5f, fStrokeLeft = 189.0f, fStrokeRight = 579.0f;
        // The water box's drag, in the world.
        const float afDrag[4] = {330.0f, 90.0f, 450.0f, 170.0f};

        WindowPicture empty, stroked, dragging, combed, generated, previous;
        Projection proj, projGenerated;
        std::vector<WorldPoint> generatedPoints;
        LandEditorMeter::BarRect barEmpty{}, barStroked{}, barCombed{};
        float fMeterEmpty = -1.0f, fMeterCombed = -1.0f, fLandStateTarget = -1.0f, fCombedLand = -2.0f;
        size_t uBoxes = 0;
        {
            ToolsApp app;
            std::vector<ToolsApp::Step>& s = app.m_Steps;
            // The player signs in at the title and reaches the main menu.
            s.push_back(Wait(5));
            // Down and up between two frames: the devices latch the edge, so
            // the title sees one press however many steps the next frame
            // runs, where a press held over a slow frame would repeat.
            s.push_back([] { return PushKey(SDL_SCANCODE_RETURN, true), PushKey(SDL_SCANCODE_RETURN, false), true; });
            s.push_back([] { return FeGetTopScreenName() == Gui::Hash("ScreenMain") && !FeIsTransitioning(); });
            s.push_back([] {
                GetLandEditorClock().pfnCounter = [] { return 2024u; };
                // The menu scene behind the editor keeps still: its camera
                // shakes now and then on its own, which moves every edge of
                // the hills and trees between two pictures.
                InLogicalStep([] {
                    if (ToyMan* pMan = ToyMan::GetInstance())
                    {
                        pMan->ChangeMoods("Cameras", "ThemeStill", nullptr, 1);
                        pMan->ChangeMoods("MenuProps", "ThemeStill", nullptr, 1);
                    }
                });
                const int32_t nUser = UserMan::MapUserToGui(UserMan::GetMainPeep());
                InLogicalStep([nUser] { Editor().CreateMatchSpec(nUser < 0 ? 0u : static_cast<uint32_t>(nUser)); });
                return true;
            });
            s.push_back([] {
                const LandscapeEditor* p = LandscapeEditor::GetInstance();
                return p && p->IsSessionActive() && p->IsIdle() && !p->HasOverlayState() && p->GetBusyCount() <= 0;
            });
            // A generated landscape of one known shape, the three-tunnel
            // cavern of seed 0 (the session's first is a random one), under
            // the detail camera, its menus closed: it is read once the
            // generation is over and the picture stands still.
            s.push_back([] {
                InLogicalStep([] {
                    LandEditorData& rLand = Editor().GetLandData();
                    rLand.SetLandType(3);
                    rLand.SetSeed(0);
                    rLand.SetMaskVariant(0);
                    Editor().SetBusy(true);
                    Editor().StateGenerateRandomLandscape();
                    Editor().CloseMenus();
                    Editor().UseDetailCamera(false);
                });
                return true;
            });
            s.push_back([] {
                const LandscapeEditor* p = LandscapeEditor::GetInstance();
                return p && p->IsIdle() && p->GetBusyCount() <= 0;
            });
            s.push_back([&] {
                WindowPicture now = ReadWindowPicture();
                bool bStill = !previous.Empty() && now.nWidth == previous.nWidth && now.nHeight == previous.nHeight;
                for (int32_t y = 0; bStill && y < now.nHeight; ++y)
                    for (int32_t x = 0; bStill && x < now.nWidth; ++x)
                        bStill = now.Difference(previous, x, y) <= 2;
                previous = std::move(now);
                if (!bStill)
                    return false;
                generated = previous;
                projGenerated.Take();
                generatedPoints = SampleCollisionMap();
                return true;
            });
            // An empty cavern landscape under the detail camera, the meter
            // in its land state.
            s.push_back([] {
                InLogicalStep([] {
                    Editor().AnswerDialogForTests(2);
                    Editor().StateClearAnswer();
                    Editor().AnswerDialogForTests(-1);
                    Editor().SetCavern(true);
                    Editor().ApplyCavernBorders();
                    Editor().CloseMenus();
                    Editor().ShowToolOverlay(true);
                    Editor().UseDetailCamera(false);
                    if (LandEditorMeterView* pMeter = Editor().GetMeter())
                        pMeter->ShowLandState();
                    Editor().UpdateMeter();
                });
                return true;
            });
            // The gauge eases for a few dozen steps.
            s.push_back(Wait(40));
            s.push_back([&] {
                empty = ReadWindowPicture();
                proj.Take();
                if (const LandEditorMeter* pMeter = LandEditorMeter::GetInstance())
                {
                    barEmpty = pMeter->GetBarRect();
                    fMeterEmpty = pMeter->GetValue();
                }
                InLogicalStep([&] {
                    LandEditorBrush brush;
                    brush.SetSize(10);
                    brush.SetMode(0);
                    brush.SetCavern(true);
                    brush.SetPreviousPosition(vFrom);
                    brush.Stroke(false, 0, vTo);
                    Editor().UpdateMeter();
                });
                return true;
            });
            s.push_back(Wait(40));
            s.push_back([&] {
                stroked = ReadWindowPicture();
                if (const LandEditorMeter* pMeter = LandEditorMeter::GetInstance())
                    barStroked = pMeter->GetBarRect();
                // The water tool, its box dragged from one corner to the
                // other and held there.
                InLogicalStep([&] {
                    LandEditorWaterTool* pWater = Editor().GetWaterTool();
                    pWater->SetActive(true);
                    pWater->SetCursor(afDrag[0], afDrag[1]);
                    pWater->BeginWaterBox(LandEditorWaterTool::kAction_Add);
                    pWater->SetCursor(afDrag[2], afDrag[3]);
                    pWater->Update();
                });
                return true;
            });
            s.push_back(Wait(4));
            s.push_back([&] {
                dragging = ReadWindowPicture();
                InLogicalStep([&] {
                    LandEditorWaterTool* pWater = Editor().GetWaterTool();
                    pWater->EndWaterBox();
                    uBoxes = pWater->GetBoxes().size();
                    pWater->SetActive(false);
                    // Thin lines of land across the whole landscape: about
                    // 1,536 span nodes each.
                    LandEditorBrush brush;
                    brush.SetSize(0);
                    brush.SetMode(2);
                    brush.SetCavern(true);
                    for (int32_t i = 0; i < 24; ++i)
                    {
                        const float y = 8.0f + 15.0f * static_cast<float>(i);
                        brush.SetPreviousPosition({0.0f, y});
                        brush.Stroke(false, 0, {768.0f, y});
                    }
                    // Back to the land state from the water's, before any
                    // change of land: the gauge heads for the land at once.
                    if (LandEditorMeterView* pMeter = Editor().GetMeter())
                        pMeter->ShowLandState();
                    if (const LandEditorMeter* pMeter = LandEditorMeter::GetInstance())
                        fLandStateTarget = pMeter->GetTarget();
                    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
                        fCombedLand = LandEditorMeter::LandValue(pLand->GetCollisionMap().GetNumNodes());
                    Editor().UpdateMeter();
                });
                return true;
            });
            s.push_back(Wait(40));
            s.push_back([&] {
                combed = ReadWindowPicture();
                if (const LandEditorMeter* pMeter = LandEditorMeter::GetInstance())
                {
                    barCombed = pMeter->GetBarRect();
                    fMeterCombed = pMeter->GetValue();
                }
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

        ASSERT_FALSE(generated.Empty() || empty.Empty() || stroked.Empty() || dragging.Empty() || combed.Empty());
        if (const char* pszDump = std::getenv("QOR_EDITOR_WINDOW_DUMP"))
        {
            generated.WritePpm(std::string(pszDump) + "/tools_generated.ppm");
            empty.WritePpm(std::string(pszDump) + "/tools_empty.ppm");
            stroked.WritePpm(std::string(pszDump) + "/tools_stroked.ppm");
            dragging.WritePpm(std::string(pszDump) + "/tools_dragging.ppm");
            combed.WritePpm(std::string(pszDump) + "/tools_combed.ppm");
        }
        ASSERT_GT(proj.frustum.fRight, proj.frustum.fLeft);
        ASSERT_GT(proj.afViewport[2], 0.0f);

        // The generated cavern: its land in the theme's soil and grass, its
        // air not soil (the sky and the scenery behind show through it),
        // also inside it, in the tunnels, with land above and below them.
        {
            ASSERT_GT(projGenerated.frustum.fRight, projGenerated.frustum.fLeft);
            uint32_t uLand = 0, uLandColoured = 0, uAir = 0, uAirSoil = 0, uTunnel = 0, uTunnelSoil = 0;
            std::set<std::pair<int32_t, int32_t>> land;
            for (const WorldPoint& q : generatedPoints)
                if (q.kind == 'L')
                    land.insert({static_cast<int32_t>(q.wx), static_cast<int32_t>(q.wy)});
            const auto inLand = [&](float wx, float wy) {
                return land.count({static_cast<int32_t>(wx), static_cast<int32_t>(wy)}) != 0;
            };
            for (const WorldPoint& q : generatedPoints)
            {
                const int32_t x = static_cast<int32_t>(projGenerated.X(q.wx));
                const int32_t y = static_cast<int32_t>(projGenerated.Y(q.wy));
                if (!generated.Inside(x, y))
                    continue;
                const uint8_t* p = generated.At(x, y);
                if (q.kind == 'L')
                {
                    ++uLand;
                    uLandColoured += LandColours::SoilOrGrass(p) ? 1u : 0u;
                    continue;
                }
                ++uAir;
                uAirSoil += LandColours::Soil(p) ? 1u : 0u;
                bool bAbove = false, bBelow = false;
                for (float d = 6.0f; d < 384.0f && !(bAbove && bBelow); d += 6.0f)
                {
                    bAbove = bAbove || inLand(q.wx, q.wy + d);
                    bBelow = bBelow || inLand(q.wx, q.wy - d);
                }
                if (bAbove && bBelow)
                {
                    ++uTunnel;
                    uTunnelSoil += LandColours::Soil(p) ? 1u : 0u;
                }
            }
            const std::string strCounts = std::to_string(uLandColoured) + " of " + std::to_string(uLand) +
                                          " land points in soil or grass, " + std::to_string(uAirSoil) + " of " +
                                          std::to_string(uAir) + " air points soil, " + std::to_string(uTunnelSoil) +
                                          " of " + std::to_string(uTunnel) + " tunnel points soil";
            std::printf("generated landscape: %s\n", strCounts.c_str());
            ASSERT_GT(uLand, 500u) << strCounts;
            ASSERT_GT(uTunnel, 100u) << "a cavern with tunnels: " << strCounts;
            EXPECT_GT(uLandColoured, uLand * 95 / 100) << "the land is drawn as soil and grass: " << strCounts;
            EXPECT_LT(uAirSoil, uAir / 50 + 1) << "the air is drawn as air: " << strCounts;
            EXPECT_LT(uTunnelSoil, uTunnel / 50 + 1) << "the tunnels stand open: " << strCounts;
        }

        // The stroke: the band the projection gives for its rows and
        // columns. The land's mesh stands a height-map row from the
        // collision rows it shows and its edges blend into the sky, so the
        // band's outside is taken three world units either way; everything
        // beyond stands as it was, but for the meter.
        const float fScale = (proj.X(1000.0f) - proj.X(0.0f)) / 1000.0f;
        const int32_t nMargin = static_cast<int32_t>(std::ceil(3.0f * fScale));
        const Box band{static_cast<int32_t>(std::floor(proj.X(fStrokeLeft))),
                       static_cast<int32_t>(std::floor(proj.Y(fStrokeBottom))),
                       static_cast<int32_t>(std::ceil(proj.X(fStrokeRight))),
                       static_cast<int32_t>(std::ceil(proj.Y(fStrokeTop)))};
        const Box bandCore{static_cast<int32_t>(std::ceil(proj.X(vFrom.x))), band.y0 + nMargin,
                           static_cast<int32_t>(std::floor(proj.X(vTo.x))), band.y1 - nMargin};
        ASSERT_GT(bandCore.Area(), 200) << band.x0 << " " << band.y0 << " " << band.x1 << " " << band.y1;
        const Box meterArea = [&] {
            Box a = BarBox(barEmpty, empty), b = BarBox(barStroked, empty);
            return Box{std::min(a.x0, b.x0) - 3, std::min(a.y0, b.y0) - 3, std::max(a.x1, b.x1) + 3,
                       std::max(a.y1, b.y1) + 3};
        }();
        uint32_t uInCore = 0, uOutside = 0;
        Box changed{stroked.nWidth, stroked.nHeight, -1, -1};
        for (int32_t y = 0; y < stroked.nHeight; ++y)
            for (int32_t x = 0; x < stroked.nWidth; ++x)
            {
                const bool bChanged = stroked.Difference(empty, x, y) > 24;
                if (bChanged && !meterArea.Holds(x, y))
                    changed = {std::min(changed.x0, x), std::min(changed.y0, y), std::max(changed.x1, x),
                               std::max(changed.y1, y)};
                if (bandCore.Holds(x, y))
                    uInCore += bChanged ? 1u : 0u;
                else if (bChanged && !band.Holds(x, y, nMargin) && !meterArea.Holds(x, y))
                    ++uOutside;
            }
        const std::string strWhere = "predicted " + std::to_string(band.x0) + ".." + std::to_string(band.x1) + " x " +
                                     std::to_string(band.y0) + ".." + std::to_string(band.y1) + ", drawn " +
                                     std::to_string(changed.x0) + ".." + std::to_string(changed.x1) + " x " +
                                     std::to_string(changed.y0) + ".." + std::to_string(changed.y1);
        EXPECT_GT(uInCore, static_cast<uint32_t>(bandCore.Area()) * 9 / 10)
            << uInCore << " of " << bandCore.Area() << "; " << strWhere;
        // What the stroke added reads as land: soil and grass, not white.
        uint32_t uCoreLand = 0;
        for (int32_t y = bandCore.y0; y <= bandCore.y1; ++y)
            for (int32_t x = bandCore.x0; x <= bandCore.x1; ++x)
                uCoreLand += LandColours::SoilOrGrass(stroked.At(x, y)) ? 1u : 0u;
        EXPECT_GT(uCoreLand, static_cast<uint32_t>(bandCore.Area()) * 95 / 100)
            << uCoreLand << " of " << bandCore.Area() << " of the stroke in soil or grass";
        EXPECT_LT(uOutside, 20u) << strWhere;

        // The meter: the bar stands where its rectangle says and grows with
        // the land (about 38,000 nodes more fill more than half of it).
        EXPECT_NEAR(fMeterEmpty, 0.0f, 0.05f);
        EXPECT_GT(fMeterCombed, 0.5f);
        EXPECT_LT(fMeterCombed, 0.75f);
        // The land state, shown after the water's, takes the landscape's
        // value, not the water's it last showed.
        EXPECT_FLOAT_EQ(fLandStateTarget, fCombedLand);
        // The bar's foot stays; its whole height is its height over its value.
        ASSERT_GT(fMeterCombed, 0.0f);
        const float fInner = barCombed.h / fMeterCombed, fFoot = barCombed.y - barCombed.h;
        const Box barAll = BarBox({barCombed.x, fFoot + fInner, barCombed.w, fInner, 0.0f, 1.0f}, combed);
        ASSERT_GT(barAll.x1, barAll.x0);
        ASSERT_GE(barAll.x0, 0);
        ASSERT_LT(barAll.y1, combed.nHeight);
        const Box barFull = BarBox(barCombed, combed);
        const uint32_t uGreenEmpty = Green(empty, barAll), uGreenCombed = Green(combed, barAll);
        EXPECT_GT(uGreenCombed, uGreenEmpty + static_cast<uint32_t>(barFull.Area()) / 2)
            << uGreenEmpty << " " << uGreenCombed << " of " << barFull.Area();
        EXPECT_GT(Green(combed, barFull), static_cast<uint32_t>(barFull.Area()) / 2);

        // The water box: blue over its projected rectangle while dragged,
        // the picture as before a few pixels outside it; let go, it is the
        // tool's one box.
        const Box water{static_cast<int32_t>(std::ceil(proj.X(afDrag[0]))) + 1,
                        static_cast<int32_t>(std::ceil(proj.Y(afDrag[1]))) + 1,
                        static_cast<int32_t>(std::floor(proj.X(afDrag[2]))) - 1,
                        static_cast<int32_t>(std::floor(proj.Y(afDrag[3]))) - 1};
        ASSERT_GT(water.Area(), 100);
        uint32_t uBlue = 0, uAround = 0, uAroundChanged = 0;
        for (int32_t y = water.y0 - 12; y <= water.y1 + 12; ++y)
            for (int32_t x = water.x0 - 12; x <= water.x1 + 12; ++x)
            {
                if (!dragging.Inside(x, y))
                    continue;
                if (water.Holds(x, y))
                {
                    const uint8_t* p = dragging.At(x, y);
                    uBlue += p[2] > p[0] + 50 && p[2] > p[1] + 50 ? 1u : 0u;
                }
                else if (!water.Holds(x, y, 4))
                {
                    ++uAround;
                    uAroundChanged += dragging.Difference(stroked, x, y) > 24 ? 1u : 0u;
                }
            }
        EXPECT_GT(uBlue, static_cast<uint32_t>(water.Area()) * 9 / 10) << uBlue << " of " << water.Area();
        EXPECT_LT(uAroundChanged, uAround / 50 + 1) << uAroundChanged << " of " << uAround;
        EXPECT_EQ(uBoxes, 1u);
    });
}
} // namespace land_editor_tools_window
