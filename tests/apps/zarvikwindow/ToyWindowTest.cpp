// The scene's toys drawn in the game program's real window: SDL's offscreen
// window over Mesa, a copy of the generated data root, a temporary user-data
// folder; the player signs in at the title as a player does (Return) and the
// frames are read back. Projected positions come from the front end's scene
// camera, so the checks follow the scene wherever its data puts it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FrontEndWindowRun.h"
#include "grubs/Camera/CameraProject.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/ToyCamera.h"
#include "grubs/frontend/ToyGrub.h"
#include "grubs/frontend/ToyGrubPoser.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMesh.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/matchsetup/ScreenCampaignHandler.h"
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"
#include "grubs/matchsetup/ScreenPurchaseClassHandler.h"
#include "qorhelp/IXCamera.h"
#include "xapp/TaskManager.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
// With QOR_DUMP_FRAMES naming a folder, the pictures are written there (as
// PPM files) for a person to look at; the checks never need them.
void Dump(const Picture& picture, const char* pszName)
{
    const char* pszFolder = std::getenv("QOR_DUMP_FRAMES");
    if (!pszFolder || picture.Empty())
        return;
    const std::string path = std::string(pszFolder) + "/" + pszName + ".ppm";
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return;
    std::fprintf(pFile, "P6\n%d %d\n255\n", picture.nWidth, picture.nHeight);
    for (int32_t y = picture.nHeight - 1; y >= 0; --y)
        std::fwrite(&picture.rgb[static_cast<size_t>(y) * picture.nWidth * 3], 1,
                    static_cast<size_t>(picture.nWidth) * 3, pFile);
    std::fclose(pFile);
}

template <class T>
T* FindToy(const char* pszId)
{
    ToyMan* pMan = ToyMan::GetInstance();
    uint32_t uCursor = 0;
    ToyBase* pToy = pMan ? pMan->FindNextToy(&uCursor, pszId, false) : nullptr;
    return pToy && pToy->GetClass()->IsKindOf(&T::c_class) ? static_cast<T*>(pToy) : nullptr;
}

// Where the scene camera (the one the front end's scene layers draw with)
// puts a world point in the window: pixels from the window's centre, y up,
// as the pictures' boxes count.
bool Project(const XVector3f& world, float* pfX, float* pfY)
{
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? pApp->GetCamera(2) : nullptr;
    const XDisplaySettings display = pApp ? pApp->GetDisplaySettings() : XDisplaySettings();
    XVector3f projected{0.0f, 0.0f, 0.0f};
    if (!pCamera || display.uWidth == 0 || pCamera->Project(world, projected) < 0)
        return false;
    const XVector3f pixel =
        ProjectedToScreen(projected, static_cast<float>(display.uWidth), static_cast<float>(display.uHeight));
    *pfX = pixel.x - static_cast<float>(display.uWidth) / 2.0f;
    *pfY = static_cast<float>(display.uHeight) / 2.0f - pixel.y;
    return true;
}

// A grub toy's place in the window: its mesh's world position.
bool GrubAt(const char* pszToy, float* pfX, float* pfY)
{
    ToyGrub* pGrub = FindToy<ToyGrub>(pszToy);
    ToyGrubPoser* pPoser = pGrub ? pGrub->GetPoser() : nullptr;
    XVector3f world;
    return pPoser && pPoser->GetMesh() && pPoser->GetMesh()->GetWorldPosition(&world) && Project(world, pfX, pfY);
}

Box Around(float fX, float fY, int32_t nHalf)
{
    return {int32_t(fX) - nHalf, int32_t(fY) - nHalf, int32_t(fX) + nHalf, int32_t(fY) + nHalf};
}

uint32_t Changed(const Picture& a, const Picture& b, Box box)
{
    return a.Changed(b, box.nLeft, box.nBottom, box.nRight, box.nTop);
}

// Changed pixels of the whole window outside the boxes.
uint32_t ChangedOutside(const Picture& a, const Picture& b, const std::vector<Box>& skip)
{
    uint32_t uChanged = 0;
    for (int32_t y = -a.nHeight / 2; y < a.nHeight / 2; ++y)
        for (int32_t x = -a.nWidth / 2; x < a.nWidth / 2; ++x)
        {
            bool bSkip = false;
            for (const Box& box : skip)
                bSkip = bSkip || (x >= box.nLeft && x < box.nRight && y >= box.nBottom && y < box.nTop);
            if (!bSkip)
                uChanged += a.Changed(b, x, y, x + 1, y + 1);
        }
    return uChanged;
}

// The mean column of the box's pixels that changed between the pictures and
// are bright in the second: where a moving light shape now stands.
double MeanColumnOfBright(const Picture& picture, Box box, uint32_t* puCount)
{
    double dSum = 0.0;
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            // The slider's block, a drifting cloud: near white, where the
            // sky behind it is a deep blue, its red and green far darker.
            if (p[0] > 200 && p[1] > 200 && p[2] > 200)
            {
                dSum += x - picture.nWidth / 2;
                ++uCount;
            }
        }
    *puCount = uCount;
    return uCount ? dSum / uCount : 0.0;
}

// The pixels of the box unlike its most common colour by more than a
// rounding step in some channel: what a text draws over its box.
uint32_t TextPixels(const Picture& picture, Box box)
{
    std::vector<uint32_t> colours;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            colours.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    if (colours.empty())
        return 0;
    std::vector<uint32_t> sorted = colours;
    std::sort(sorted.begin(), sorted.end());
    uint32_t uCommon = sorted[0], uBest = 0;
    for (size_t i = 0; i < sorted.size();)
    {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        if (j - i > uBest)
            uBest = static_cast<uint32_t>(j - i), uCommon = sorted[i];
        i = j;
    }
    uint32_t uText = 0;
    for (uint32_t c : colours)
    {
        int nDiff = 0;
        for (int k = 0; k < 3; ++k)
            nDiff = std::max(nDiff, std::abs(int((c >> (16 - 8 * k)) & 0xFF) - int((uCommon >> (16 - 8 * k)) & 0xFF)));
        uText += nDiff > 40 ? 1u : 0u;
    }
    return uText;
}

// The box's pixels nearer the first colour than the second (and than the
// box's most common colour).
uint32_t NearerTo(const Picture& picture, Box box, Gui::Colour a, Gui::Colour b)
{
    uint32_t uCount = 0;
    auto Dist = [](const uint8_t* p, Gui::Colour c) {
        return std::abs(p[0] - int(c.r)) + std::abs(p[1] - int(c.g)) + std::abs(p[2] - int(c.b));
    };
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            uCount += Dist(p, a) + 60 < Dist(p, b) && Dist(p, a) < 120 ? 1u : 0u;
        }
    return uCount;
}

// Keeps the scene's own movers still: the camera's shakes and the props'
// clips come only when a check asks for them.
void Calm()
{
    InLogicalStep([] {
        if (ToyMan* pMan = ToyMan::GetInstance())
        {
            pMan->ChangeMoods("Cameras", "ThemeStill", nullptr, 1);
            pMan->ChangeMoods("MenuProps", "ThemeStill", nullptr, 1);
        }
    });
}

// Repeats the action until the screen is on top.
bool WaitFor(WindowApp& app, const char* pszScreen)
{
    if (FeGetTopScreenName() == Gui::Hash(pszScreen))
        return true;
    --app.m_uNext;
    app.m_uWait = 0;
    return false;
}

uint32_t GameClock()
{
    const TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetGameClock() : 0u;
}

// A key held for five logical steps, as a player taps it: short of the
// GUI's key repeat however slowly the frames come. The next action waits
// for the release.
struct KeyTap
{
    SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN;
    uint32_t uReleaseAt = 0;
    bool bDown = false;

    void Press(std::vector<WindowApp::Action>& actions, SDL_Scancode eCode)
    {
        actions.push_back([this, eCode](WindowApp&) {
            eKey = eCode;
            uReleaseAt = GameClock() + 5u * 33u;
            bDown = true;
            PushKey(eCode, true);
        });
        actions.push_back([this](WindowApp& app) {
            if (bDown)
            {
                --app.m_uNext;
                app.m_uWait = 0;
            }
        });
    }
    // Every frame: the release once its time has come.
    void Frame()
    {
        if (bDown && GameClock() >= uReleaseAt)
        {
            PushKey(eKey, false);
            bDown = false;
        }
    }
};

// The GUI user of the signed-in player (the title gave him one).
uint32_t PlayerGuiUser()
{
    for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
        if (UserMan::GetGamer(uPeep) && UserMan::GetGuiUser(uPeep) >= 0)
            return static_cast<uint32_t>(UserMan::GetGuiUser(uPeep));
    return 0;
}

// A toy mesh's place in the window.
bool MeshAt(const char* pszToy, float* pfX, float* pfY)
{
    ToyMesh* pToy = FindToy<ToyMesh>(pszToy);
    XVector3f world;
    if (!pToy || !pToy->GetMesh())
        return false;
    pToy->GetMesh()->GetWorldPosition(&world);
    return Project(world, pfX, pfY);
}
} // namespace

// One run of the program, the drawn checks of the scene's toys:
// - the main menu's layer draws its two grubs where the scene camera puts
//   their meshes, dressed (their hats above them); another layer takes them
//   away and leaves the rest of the picture as it was;
// - the slider's clip, played by its toy, carries its block sideways on the
//   screen by what the clip moves it;
// - a camera shake of 6 moves the scene's gravestone while it runs and gives
//   back the same picture of it after;
// - the highlight moved one entry up by the keyboard, and then onto the
//   first entry by the mouse, takes the highlight cursor toy up with it;
// - on the team uniform, another helmet in the player's stable changes the
//   customisation grub's pixels and nothing else of the screen;
// - on the player's grub list every entry's text box has text, and the
//   Heavy's price draws in the too-expensive colour while the points fall
//   short and in the affordable one once they do not;
// - on the versus set-up, two computer teams in the red and the blue
//   alliance draw their names in their alliances' colours;
// - the mission screen's medal is dark for a mission not yet played and
//   gold once the player's best time is under the gold limit.
TEST(ToyWindow, TheMenuToysDrawWhereTheyStandMoveShakeAndWearTheUniform)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture menu, other, slide0, still, shaking, shaken, uniform0, uniform1;
        float afGrubs[2][2] = {}, afUniform[2] = {};
        bool abGrubs[2] = {}, bUniformGrub = false, bDressed = false;
        Picture slideMid;
        bool bSliding = false, bStone = false;
        float fSlideTime = 0.0f, afStone[2] = {};
        float fShakeAway = 0.0f;
        uint32_t uShakeSeen = 0;
        bool bShakeStarted = false, bShakeOver = false;
        std::string headBefore, headAfter;
        bool bWorn = false;
        uint32_t uWornWait = 0;
        constexpr uint32_t kWornWaitFrames = 300;
        XVector3f cursorBefore{}, cursorAfter{}, cursorPointed{};
        Gui::Vector2 corner{};
        bool bOverPlay = false;
        Picture grubs, expensive, affordable;
        Picture lineUp, darkMedal, goldMedal;
        std::string slotNames[2];
        uint32_t uSetupTeams = 0;
        bool bSlotFocused = false;
        int32_t nGrubEntries = 0, nPrice = -1;
        uint64_t uGamer = 0;

        std::vector<WindowApp::Action> actions;
        KeyTap tap;
        // Signing in at the title, as a player does: the main menu follows.
        tap.Press(actions, SDL_SCANCODE_RETURN);
        actions.push_back([](WindowApp& app) {
            if (!WaitFor(app, "ScreenMain"))
                return;
            Calm();
            // The title's player discovery over: the keyboard drives the
            // signed-in player's GUI user, as it does once a player joins.
            UserMan::LeaveDiscovery();
        });
        // The two grubs stilled and, once each has finished what it was
        // playing, taken: a greeting's reaction squashes or turns them for
        // a moment, which a frame of a loaded machine can catch.
        actions.push_back([](WindowApp&) {
            InLogicalStep([] {
                if (ToyMan* pMan = ToyMan::GetInstance())
                    for (const char* pszGrub : {"MenuGrubSoldier", "MenuGrubScout"})
                        pMan->ChangeMoods(pszGrub, "PropStill", nullptr, 1);
            });
        });
        actions.push_back([](WindowApp& app) {
            for (const char* pszGrub : {"MenuGrubSoldier", "MenuGrubScout"})
                if (ToyGrub* pGrub = FindToy<ToyGrub>(pszGrub); pGrub && !pGrub->IsIdle())
                {
                    --app.m_uNext;
                    app.m_uWait = 0;
                    return;
                }
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            menu = app.Read();
            const char* const apszGrubs[] = {"MenuGrubSoldier", "MenuGrubScout"};
            for (int i = 0; i < 2; ++i)
                abGrubs[i] = GrubAt(apszGrubs[i], &afGrubs[i][0], &afGrubs[i][1]);
            bStone = MeshAt("MenuGravestone", &afStone[0], &afStone[1]);
            const ToyGrub* pSoldier = FindToy<ToyGrub>("MenuGrubSoldier");
            const UserTeamAppearance* pLook = ToyFindCurrentLook();
            bDressed = pSoldier && pSoldier->GetPoser() && pLook && !pLook->m_HeadAttachmentGID.IsEmpty() &&
                       pSoldier->GetPoser()->GetAttachmentName(kGrubAttachment_Head) == pLook->m_HeadAttachmentGID;
            InLogicalStep([] { ToyMan::GetInstance()->SetLayer("ContentsAudio"); });
        });
        actions.push_back([&](WindowApp& app) {
            other = app.Read();
            InLogicalStep([] { ToyMan::GetInstance()->SetLayer("ContentsMainMenu"); });
            Calm();
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([](WindowApp&) {});
        // The slider's clip, from its block's rest at the clip's end.
        actions.push_back([&](WindowApp& app) {
            slide0 = app.Read();
            // One step a frame while the clip runs, so that a slow
            // machine's frames still draw some of its middle.
            app.SetFixedStep(TaskMan::kStepMs);
            if (ToyMesh* pSlider = FindToy<ToyMesh>("MenuSlider"))
                InLogicalStep([pSlider] { pSlider->PlayAnim("Slide"); });
            bSliding = true;
        });
        actions.push_back([&](WindowApp& app) {
            if (bSliding)
            {
                --app.m_uNext;
                app.m_uWait = 0;
            }
        });
        // The shake, from a still picture.
        actions.push_back([&](WindowApp& app) {
            // The shake moves the camera through the background, which
            // takes no move while a transition of its own runs (a slow
            // machine's menu sweep may still be going): wait for it.
            if (FeIsBackgroundUpdating() || FeGetBackgroundState().bMoving)
            {
                --app.m_uNext;
                app.m_uWait = 0;
                return;
            }
            still = app.Read();
            // One step a frame while the shake runs, so that each of its
            // offsets is drawn: a slow machine's frames would otherwise run
            // several steps each and might draw only the smallest.
            app.SetFixedStep(TaskMan::kStepMs);
            // As a mood's step starts it: inside a logical update, whose
            // graphical stream the jitter draws from.
            InLogicalStep([&] {
                TaskManager::SetUpdateType(kUpdateTypeLogical);
                if (ToyCamera* pCamera = FindToy<ToyCamera>("MenuCamera"))
                {
                    pCamera->StartShake(6);
                    bShakeStarted = pCamera->GetShakeCounter() == 6;
                }
                TaskManager::SetUpdateType(kUpdateTypeNone);
            });
        });
        actions.push_back([](WindowApp&) {});
        // The highlight one entry down by the keyboard, from "Play", where
        // the menu opens: the highlight cursor toy goes down with it.
        actions.push_back([&](WindowApp&) {
            if (const ToyCursor* pCursor = FindToy<ToyCursor>("MenuCursor"))
                cursorBefore = pCursor->GetCurrentPosition();
        });
        tap.Press(actions, SDL_SCANCODE_DOWN);
        actions.push_back([](WindowApp&) {});
        // Then the mouse onto "Play" (200 layout units above the middle),
        // from the window's event queue as the player moves it: far down and
        // left first, where the pointer stops at the GUI's corner, a known
        // move to learn the GUI units a window pixel makes, then onto the
        // entry and a little on. The highlight follows the pointer, and the
        // cursor toy the highlight.
        actions.push_back([&](WindowApp&) {
            if (const ToyCursor* pCursor = FindToy<ToyCursor>("MenuCursor"))
                cursorAfter = pCursor->GetCurrentPosition();
            PushMouseMove(-4000, 4000);
        });
        actions.push_back([&](WindowApp&) {
            corner = Gui::GetUserPointer(PlayerGuiUser());
            PushMouseMove(100, -100);
        });
        actions.push_back([&](WindowApp&) {
            const Gui::Vector2 moved = Gui::GetUserPointer(PlayerGuiUser());
            const float fx = (moved.x - corner.x) / 100.0f, fy = (moved.y - corner.y) / 100.0f;
            if (fx > 0.0f && fy > 0.0f)
                PushMouseMove(int32_t((-10.0f - moved.x) / fx), -int32_t((200.0f - moved.y) / fy));
        });
        actions.push_back([](WindowApp&) { PushMouseMove(8, 0); });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            const Gui::BaseItemImpl* pHover = Gui::GetUserHoverImpl(PlayerGuiUser());
            bOverPlay = pHover && pHover->GetName() == Gui::Hash("Play");
            if (const ToyCursor* pCursor = FindToy<ToyCursor>("MenuCursor"))
                cursorPointed = pCursor->GetCurrentPosition();
            shaken = app.Read();
            // The team uniform for the signed-in player.
            const uint32_t uUser = PlayerGuiUser();
            InLogicalStep([uUser] { FeGotoScreen(Gui::Hash("ScreenTeamUniform"), 1.5f, uUser); });
        });
        // The uniform's grub, then another helmet written into the player's
        // stable as the helmet list writes a choice, and the uniform toys
        // refreshed as it refreshes them.
        actions.push_back([](WindowApp& app) {
            if (WaitFor(app, "ScreenTeamUniform"))
                Calm();
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            uniform0 = app.Read();
            bUniformGrub = GrubAt("UniformGrub", &afUniform[0], &afUniform[1]);
            UserStableData* pStable =
                UserDataCache::PeekByToken(UserDataToken(ToyGetCurrentPeep(), UserDataToken::kNone));
            if (!pStable)
                return;
            UserTeamAppearance& look = pStable->GetAppearance();
            headBefore = static_cast<const char*>(look.m_HeadAttachmentGID);
            look.m_HeadAttachmentGID = headBefore == "Hat02" ? "Hat01" : "Hat02";
            headAfter = static_cast<const char*>(look.m_HeadAttachmentGID);
            InLogicalStep([] { ToyMan::GetInstance()->RefreshToysById("ChangeUniformToy"); });
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            // The refreshed toy puts the helmet on as its grub is posed
            // again, which a loaded machine may take some frames to reach:
            // wait for it (the run's frame cap fails a grub that never
            // wears it), and take the picture from a frame that was drawn.
            const ToyGrub* pGrub = FindToy<ToyGrub>("UniformGrub");
            bWorn = pGrub && pGrub->GetPoser() &&
                    pGrub->GetPoser()->GetAttachmentName(kGrubAttachment_Head) == headAfter.c_str();
            if ((!bWorn || app.IsFrameHeld()) && ++uWornWait < kWornWaitFrames)
            {
                --app.m_uNext;
                app.m_uWait = 0;
                return;
            }
            uniform1 = app.Read();
            // The player's grubs, all classes.
            ScreenManageGrubsHandler::SetClassMode(kClassMode_All);
            const uint32_t uUser = PlayerGuiUser();
            InLogicalStep([uUser] { FeGotoScreen(Gui::Hash("ScreenManageGrubs"), 1.5f, uUser); });
        });
        actions.push_back([](WindowApp& app) { WaitFor(app, "ScreenManageGrubs"); });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            grubs = app.Read();
            auto* pScreen = dynamic_cast<ScreenManageGrubsHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            nGrubEntries = pScreen ? std::min<int32_t>(pScreen->GetVisibleCount(), 8) : -1;
            // The Heavy's purchase entry, its price out of reach.
            uGamer = 0;
            if (const XPlatform::Handle<XPlatform::GamerImpl> gamer =
                    UserMan::GetGamerByGuiUser(int32_t(PlayerGuiUser())))
                uGamer = XPlatform::Gamer(gamer.Get()).GetCode();
            SaveGameHelper::SetCreditsEarned(uGamer, 0);
            SaveGameHelper::SetCreditsSpent(uGamer, 0);
            ScreenManageGrubsHandler::SetClassMode(kClassMode_Heavy);
            if (pScreen)
                InLogicalStep([pScreen] { pScreen->Refresh(); });
        });
        actions.push_back([&](WindowApp& app) {
            auto* pScreen = dynamic_cast<ScreenManageGrubsHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            nPrice = pScreen ? pScreen->GetPurchasePrice() : -1;
            expensive = app.Read();
            SaveGameHelper::SetCreditsEarned(uGamer, 100000);
            if (pScreen)
                InLogicalStep([pScreen] { pScreen->Refresh(); });
        });
        actions.push_back([&](WindowApp& app) {
            affordable = app.Read();
            // The versus set-up of a deathmatch, as the game mode's pick
            // leaves it.
            UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
            UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
            const uint32_t uUser = PlayerGuiUser();
            InLogicalStep([uUser] { FeGotoScreen(Gui::Hash("ScreenVersusDeathMatch"), 1.5f, uUser); });
        });
        // Two computer teams join the owner's, as the add list's picks add
        // them, in the alliances red (0) and blue (1).
        actions.push_back([&](WindowApp& app) {
            if (!WaitFor(app, "ScreenVersusDeathMatch"))
                return;
            auto* pSetup = dynamic_cast<ScreenVsGameSetupHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            if (!pSetup)
                return;
            if (UserDataCache::CountAIStables() == 0)
                UserDataCache::LoadAIStables();
            InLogicalStep([pSetup] {
                uint32_t uAdded = 0;
                for (uint32_t i = 0; i < UserDataCache::CountAIStables() && uAdded < 2; ++i)
                {
                    const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(i));
                    if (!pStable || !pStable->IsAvailableInNormal())
                        continue;
                    ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kCpuStable + i,
                                                           ScreenVsGameSetupHandler::kNotAGamer,
                                                           FePickList::kButtonLeft, pSetup);
                    ++uAdded;
                }
                for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
                {
                    UserTeamData team = *UserMatchParameters::GetTeamData(s);
                    team.SetColourIndex(static_cast<uint8_t>(s == 0 ? 3 : s - 1));
                    UserMatchParameters::SetTeamData(s, team);
                }
                pSetup->RefreshSlots();
            });
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            lineUp = app.Read();
            uSetupTeams = g_MatchTeamData.NumTeams;
            auto* pSetup = dynamic_cast<ScreenVsGameSetupHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            if (pSetup)
                for (uint32_t s = 1; s < 3; ++s)
                {
                    const std::string item = "PlayerSlot0" + std::to_string(s + 1) + ".TextDescriptive";
                    slotNames[s - 1] = static_cast<const char*>(
                        Gui::TextItem(Gui::GridItem(pSetup->GetScreen()).FindItem(item.c_str())).GetText());
                }
            const Gui::BaseItemImpl* pFocus = Gui::GetUserFocusImpl(PlayerGuiUser());
            bSlotFocused = pFocus && (pFocus->GetName() == Gui::Hash("PlayerSlot02") ||
                                      pFocus->GetName() == Gui::Hash("PlayerSlot03"));
            // The first training mission, not played yet: the dark medal.
            const uint32_t uUser = PlayerGuiUser();
            InLogicalStep([uUser] {
                ScreenCampaignHandler::SetCampaignGid("Training");
                FeGotoScreen(Gui::Hash("ScreenCampaign"), 1.5f, uUser);
            });
        });
        actions.push_back([](WindowApp& app) { WaitFor(app, "ScreenCampaign"); });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) {
            darkMedal = app.Read();
            auto* pMissions = dynamic_cast<ScreenCampaignHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            if (!pMissions)
                return;
            // A best time under the gold limit in the player's save.
            uGamer = 0;
            if (const XPlatform::Handle<XPlatform::GamerImpl> gamer =
                    UserMan::GetGamerByGuiUser(int32_t(PlayerGuiUser())))
                uGamer = XPlatform::Gamer(gamer.Get()).GetCode();
            SaveGameHelper::SetCampaignCompletion(uGamer, "Campaign01", 61234);
            InLogicalStep([pMissions] { pMissions->UpdateMissionDisplay(); });
        });
        actions.push_back([](WindowApp&) {});
        actions.push_back([&](WindowApp& app) { goldMedal = app.Read(); });
        RunFrontEnd(root, user, std::move(actions), false, [&](WindowApp& app) {
            tap.Frame();
            // A frame in the middle of the slider's clip, with the clip's
            // time. Only a frame that was drawn: while only the menu's toys
            // move, a software renderer holds frames between its drawn ones,
            // and the window then shows an earlier step of the clip.
            if (bSliding)
            {
                ToyMesh* pSlider = FindToy<ToyMesh>("MenuSlider");
                BaseMesh* pMesh = pSlider ? pSlider->GetMesh() : nullptr;
                const int32_t nClip = pSlider ? pSlider->GetAnimHandle() : -1;
                const float fTime = pMesh && nClip != -1 ? pMesh->GetAnimTime(nClip) : 0.0f;
                if (!pMesh || nClip == -1 || !pMesh->IsAnimRunning(nClip))
                {
                    bSliding = false;
                    app.SetFixedStep(0);
                }
                else if (fTime > 0.15f && fTime < 0.7f && slideMid.Empty() && !app.IsFrameHeld())
                {
                    slideMid = app.Read();
                    fSlideTime = pMesh->GetAnimTime(nClip);
                }
            }
            // A frame while the shake runs: the one whose camera stands
            // furthest from its rest, since a step's random offset may fall
            // near the rest. The camera's place is read from the background,
            // which draws it: the shake's own last offset is where the next
            // step moves it, a step ahead of the drawn frame.
            ToyCamera* pCamera = FindToy<ToyCamera>("MenuCamera");
            if (bShakeStarted && !bShakeOver && pCamera && pCamera->GetShakeCounter() == 0)
            {
                bShakeOver = true;
                app.SetFixedStep(0);
            }
            if (pCamera && pCamera->GetShakeCounter() > 0 && pCamera->GetShakeCounter() < 6)
            {
                const float* o = FeGetBackgroundState().afPosition;
                const XVector3f b = pCamera->GetShakeBase();
                const float fAway = std::abs(o[0] - b.x) + std::abs(o[1] - b.y);
                if ((shaking.Empty() || fAway > fShakeAway) && !app.IsFrameHeld())
                {
                    shaking = app.Read();
                    uShakeSeen = pCamera->GetShakeCounter();
                    fShakeAway = fAway;
                }
            }
        });
        for (auto [pPicture, pszName] :
             std::initializer_list<std::pair<const Picture*, const char*>>{{&menu, "menu"},
                                                                           {&other, "other"},
                                                                           {&slide0, "slide0"},
                                                                           {&slideMid, "slide1"},
                                                                           {&still, "still"},
                                                                           {&shaking, "shaking"},
                                                                           {&shaken, "shaken"},
                                                                           {&uniform0, "uniform0"},
                                                                           {&uniform1, "uniform1"}})
            Dump(*pPicture, pszName);
        ASSERT_FALSE(menu.Empty() || other.Empty() || shaken.Empty() || uniform1.Empty());
        const double d = menu.nWidth / 1024.0;
        const int32_t nGrubBox = int32_t(70 * d);

        // The grubs stand where the camera puts their meshes, in the player's
        // uniform; the other layer takes them away and nothing else.
        EXPECT_TRUE(bDressed);
        std::vector<Box> grubBoxes;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(abGrubs[i]);
            // The body and, above it, the hat.
            const Box body = Around(afGrubs[i][0], afGrubs[i][1] + float(30 * d), nGrubBox);
            grubBoxes.push_back(body);
            EXPECT_GT(Changed(menu, other, body), uint32_t(nGrubBox * nGrubBox) / 2) << "grub " << i;
        }
        EXPECT_LT(afGrubs[0][0], 0.0f) << "the soldier stands left of the menu";
        EXPECT_GT(afGrubs[1][0], 0.0f) << "the scout right of it";
        // The gravestone, the slider and the smoke go with the layer too;
        // the panel in the middle stays.
        const Box panel = Scaled(menu, {-190, -250, 190, 250});
        EXPECT_LT(Changed(menu, other, panel), uint32_t(panel.nRight - panel.nLeft) * 4u);

        // In the middle of its clip the slider's block stands short of its
        // rest at the clip's end by what the rest of the clip moves it (60
        // scene units over 1 s, 1.25 window pixels a unit at 1280 wide).
        uint32_t uRest = 0, uMid = 0;
        const Box slideBox = Scaled(menu, {200, 20, 500, 288});
        const double dRest = MeanColumnOfBright(slide0, slideBox, &uRest);
        ASSERT_FALSE(slideMid.Empty()) << "no frame was drawn in the middle of the clip";
        const double dMid = MeanColumnOfBright(slideMid, slideBox, &uMid);
        ASSERT_GT(uRest, 100u);
        ASSERT_GT(uMid, 100u);
        const double dExpected = (1.0 - fSlideTime) * 60.0 * d;
        EXPECT_NEAR(dRest - dMid, dExpected, 0.25 * dExpected + 2.0) << "at " << fSlideTime << " s";

        // The shake moves the scene, the gravestone standing in it with it,
        // while it runs; after it the stone is where it was.
        EXPECT_TRUE(bShakeStarted);
        ASSERT_FALSE(shaking.Empty()) << "no frame was drawn during the shake";
        EXPECT_GT(uShakeSeen, 0u);
        ASSERT_TRUE(bStone);
        const Box stone = Around(afStone[0], afStone[1], int32_t(45 * d));
        EXPECT_GT(Changed(still, shaking, stone), 20u)
            << "at the shake's step " << uShakeSeen << ", " << fShakeAway << " units from its rest";
        EXPECT_EQ(Changed(still, shaken, stone), 0u);

        // The highlight cursor went down with the highlight, by the entries'
        // spacing (50 layout units).
        EXPECT_GT(cursorBefore.y - cursorAfter.y, 20.0f) << cursorBefore.y << " " << cursorAfter.y;
        // And up again to "Play", where the mouse took the highlight.
        EXPECT_TRUE(bOverPlay);
        EXPECT_GT(cursorPointed.y - cursorAfter.y, 20.0f) << cursorAfter.y << " " << cursorPointed.y;

        // A helmet chosen in the list: the customisation grub's area
        // changes, the rest of the uniform screen does not.
        ASSERT_TRUE(bUniformGrub);
        EXPECT_FALSE(headBefore.empty());
        EXPECT_TRUE(bWorn) << "the grub wears " << headAfter;
        // The grub stands 72 scene units tall, its hat above it to about 150
        // (its dances lift it a little more). Its dance also crouches it
        // until its base is some 76 units below where its mesh stands, a
        // pose that a loaded machine, with more steps between the two
        // frames, catches in one of them: the box reaches 90 below.
        const Box grub = {int32_t(afUniform[0] - 110 * d), int32_t(afUniform[1] - 90 * d),
                          int32_t(afUniform[0] + 110 * d), int32_t(afUniform[1] + 240 * d)};
        EXPECT_GT(Changed(uniform0, uniform1, grub), 200u);
        EXPECT_LT(ChangedOutside(uniform0, uniform1, {grub}), 50u);

        // The player's grub list: every shown entry's text box has text
        // (the entries stand 52 layout units apart from 115 above the
        // middle, their text from 240 left of it to 130 right).
        ASSERT_FALSE(grubs.Empty() || expensive.Empty() || affordable.Empty());
        ASSERT_GT(nGrubEntries, 1);
        for (int32_t i = 0; i < nGrubEntries; ++i)
        {
            const Box text = Scaled(grubs, {-240, 115 - 52 * i - 15, 130, 115 - 52 * i + 15});
            EXPECT_GT(TextPixels(grubs, text), 40u) << "entry " << i;
        }
        // The Heavy's price: drawn in the too-expensive colour while the
        // points fall short, in the affordable one once they do not, each
        // nearer its own colour than the other's.
        EXPECT_GT(nPrice, 0);
        const Box price = Scaled(grubs, {110, 100, 170, 130});
        const Gui::Colour tooExpensive =
            ScreenPurchaseClassHandler::MainColour(ScreenPurchaseClassHandler::kLook_TooExpensive);
        const Gui::Colour canAfford =
            ScreenPurchaseClassHandler::MainColour(ScreenPurchaseClassHandler::kLook_Affordable);
        EXPECT_GT(Changed(expensive, affordable, price), 30u);
        EXPECT_GT(NearerTo(expensive, price, tooExpensive, canAfford), 20u);
        EXPECT_EQ(NearerTo(expensive, price, canAfford, tooExpensive), 0u);
        EXPECT_GT(NearerTo(affordable, price, canAfford, tooExpensive), 20u);
        EXPECT_EQ(NearerTo(affordable, price, tooExpensive, canAfford), 0u);

        // The versus set-up's line-up: the owner's team and two computer
        // teams. The second and third slots (420 x 60 at x 220, y 60 and
        // -10; their name 320 x 30, 40 left and 8 above the slot's middle)
        // draw their names in their alliances' colours: red's pixels nearer
        // red than blue, blue's nearer blue than red.
        Dump(lineUp, "lineup");
        Dump(darkMedal, "medaldark");
        Dump(goldMedal, "medalgold");
        ASSERT_FALSE(lineUp.Empty() || darkMedal.Empty() || goldMedal.Empty());
        EXPECT_EQ(uSetupTeams, 3u);
        EXPECT_FALSE(bSlotFocused) << "the slots checked draw their plain look";
        const auto colourOf = [](uint32_t uAlliance) {
            const uint8_t* p = TeamColours::GetColour(uAlliance);
            return Gui::Colour{p[3], p[0], p[1], p[2]};
        };
        const Gui::Colour red = colourOf(0), blue = colourOf(1);
        const Box names[2] = {Scaled(lineUp, {20, 53, 340, 83}), Scaled(lineUp, {20, -17, 340, 13})};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FALSE(slotNames[i].empty()) << "slot " << i + 2;
            EXPECT_GT(TextPixels(lineUp, names[i]), 30u) << "slot " << i + 2 << " draws its name";
        }
        EXPECT_GT(NearerTo(lineUp, names[0], red, blue), 20u);
        EXPECT_EQ(NearerTo(lineUp, names[0], blue, red), 0u);
        EXPECT_GT(NearerTo(lineUp, names[1], blue, red), 20u);
        EXPECT_EQ(NearerTo(lineUp, names[1], red, blue), 0u);

        // The mission screen's medal (60 x 60 at (-40, -100), its left part
        // clear of the player's slot): dark for a mission not yet played,
        // gold for a best time under the gold limit.
        const Box medal = Scaled(darkMedal, {-68, -126, -52, -74});
        const Gui::Colour gold{255, 255, 200, 30}, dark{255, 50, 50, 56};
        EXPECT_GT(Changed(darkMedal, goldMedal, medal), uint32_t(medal.nRight - medal.nLeft) * 10u);
        EXPECT_GT(NearerTo(goldMedal, medal, gold, dark), uint32_t(medal.nRight - medal.nLeft) * 10u);
        EXPECT_EQ(NearerTo(darkMedal, medal, gold, dark), 0u);
    });
}
