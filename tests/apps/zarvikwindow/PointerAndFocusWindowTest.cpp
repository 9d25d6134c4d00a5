// Clicks, the keyboard's focus and text prompts in the game program's real
// window: the program headless on a copy of the generated data root, the
// keyboard and the mouse reaching it as SDL events pushed into the
// window's event queue, as a player's do. A click acts on the entry under
// the pointer and moves the focus there, whatever the keyboard focused
// before; a click off every entry acts on nothing; a text prompt that
// opens takes typed letters at once; a dialog or menu that opens under a
// pointer resting off its entries (or outside the window) has its first
// entry or default button focused, and keys act on it.
#include "FrontEndWindowRun.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/TaskMan.h"

namespace pointerfocus
{
// With QOR_DUMP_FRAMES naming a folder, a picture is written there (a PPM
// file) for a person to look at; the checks never need it.
void DumpPicture(const Picture& picture, const char* pszName)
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

uint32_t Clock()
{
    const TaskMan* pTasks = TaskMan::GetInstance();
    return pTasks ? pTasks->GetGameClock() : 0u;
}

// A run's script of input: each action waits until the events the last one
// pushed were read by logical steps of their own (an event pushed after a
// frame is taken from the queue in the next frame, after its steps: the
// next action waits two steps after that), so that a move, a press and its
// release are each seen by the GUI, however many steps a frame runs.
class WindowScript
{
public:
    std::vector<WindowApp::Action> actions;
    uint32_t uUser = 0;
    // The GUI units one window pixel moves the pointer, measured.
    float afUnits[2] = {};
    std::vector<std::string> tops;

    // Runs after every frame: notes the clock of the frame after a push.
    void EveryFrame(WindowApp& app)
    {
        if (app.m_uFrames == m_uPushFrame + 1)
            m_uPumpedClock = Clock();
        const Gui::Vector2 at = Gui::GetUserPointer(uUser);
        GameFlow* pFlow = GameFlow::GetInstance();
        const Gui::BaseItemImpl* pFocus = Gui::GetUserFocusImpl(uUser);
        char sz[256];
        std::snprintf(sz, sizeof(sz), "(%.0f,%.0f) tr%d %s top%u focus%u next%u", at.x, at.y, FeIsTransitioning() ? 1 : 0,
                      pFlow ? pFlow->GetStepName() : "-", FeGetTopScreenName().Value(),
                      pFocus ? pFocus->GetName().Value() : 0u, app.m_uNext);
        if (m_LastLine != sz)
        {
            m_LastLine = sz;
            log += "f" + std::to_string(app.m_uFrames) + " c" + std::to_string(Clock()) + " " + sz + "\n";
        }
    }
    std::string m_LastLine;
    std::string log;

    void Paced(std::function<void(WindowApp&)> fn)
    {
        actions.push_back([this, fn](WindowApp& app) {
            app.m_uWait = 0;
            if (app.m_uFrames < m_uPushFrame + 2 || Clock() - m_uPumpedClock < 2u * TaskMan::kStepMs)
            {
                --app.m_uNext;
                return;
            }
            fn(app);
            m_uPushFrame = app.m_uFrames;
        });
    }

    // Repeats, frame after frame, until the screen is on top.
    void WaitFor(const char* pszScreen, std::function<void(WindowApp&)> then = {})
    {
        actions.push_back([this, pszScreen, then](WindowApp& app) {
            app.m_uWait = 0;
            if (FeGetTopScreenName() != Gui::Hash(pszScreen))
            {
                --app.m_uNext;
                return;
            }
            tops.push_back(pszScreen);
            if (then)
                then(app);
            m_uPushFrame = app.m_uFrames;
        });
    }

    // Repeats until the condition holds.
    void WaitUntil(std::function<bool()> condition)
    {
        actions.push_back([this, condition](WindowApp& app) {
            app.m_uWait = 0;
            if (!condition())
            {
                --app.m_uNext;
                return;
            }
            m_uPushFrame = app.m_uFrames;
        });
    }

    // Repeats until the user's focus is the item or a part of it.
    void WaitFocus(const char* pszItem)
    {
        WaitUntil([this, pszItem] { return NameOf(Gui::GetUserFocusImpl(uUser), {pszItem}) == pszItem; });
    }

    void Key(SDL_Scancode eKey)
    {
        Paced([eKey](WindowApp&) { PushKey(eKey, true); });
        Paced([eKey](WindowApp&) { PushKey(eKey, false); });
    }

    // Letters typed as a keyboard types them: each key's press, the text
    // the window system makes of it, and its release.
    void Type(const char* pszText)
    {
        for (const char* p = pszText; *p; ++p)
        {
            const char c = *p;
            Paced([c](WindowApp&) {
                const SDL_Scancode eCode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(c));
                PushKey(eCode, true);
                SDL_Event event{};
                event.type = SDL_TEXTINPUT;
                event.text.timestamp = SDL_GetTicks();
                event.text.text[0] = c;
                EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            });
            Paced([c](WindowApp&) { PushKey(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(c)), false); });
        }
    }

    // The pointer to the window's lower left corner, where it stops at the
    // GUI's edge whatever its start, then measured by a move of 100 pixels.
    void ParkAndMeasure()
    {
        Paced([](WindowApp&) { PushMouseMove(-4000, 4000); });
        Paced([this](WindowApp&) {
            m_Corner = Gui::GetUserPointer(uUser);
            PushMouseMove(100, -100);
        });
        Paced([this](WindowApp&) {
            const Gui::Vector2 moved = Gui::GetUserPointer(uUser);
            afUnits[0] = (moved.x - m_Corner.x) / 100.0f;
            afUnits[1] = (moved.y - m_Corner.y) / 100.0f;
            PushMouseMove(-4000, 4000);
        });
    }

    // The pointer onto a place of the layout (GUI units from the centre),
    // short of it and then a little on, so that it moves over the item.
    void PointAt(float fX, float fY)
    {
        Paced([this, fX, fY](WindowApp&) {
            const Gui::Vector2 at = Gui::GetUserPointer(uUser);
            if (afUnits[0] > 0.0f && afUnits[1] > 0.0f)
                PushMouseMove(int32_t((fX - 10.0f - at.x) / afUnits[0]), -int32_t((fY - at.y) / afUnits[1]));
        });
        Paced([this](WindowApp&) {
            if (afUnits[0] > 0.0f)
                PushMouseMove(int32_t(10.0f / afUnits[0]), 0);
        });
    }

    void Click(std::function<void(WindowApp&)> before = {})
    {
        Paced([before](WindowApp& app) {
            if (before)
                before(app);
            PushLeftButton(true);
        });
        Paced([](WindowApp&) { PushLeftButton(false); });
    }

    // The signed-in player's GUI user.
    void FindUser()
    {
        for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
            if (UserMan::GetGamer(uPeep) && UserMan::GetGuiUser(uPeep) >= 0)
            {
                uUser = static_cast<uint32_t>(UserMan::GetGuiUser(uPeep));
                return;
            }
    }

    // The name of the focused or hovered item when it is one of the names,
    // or a part of one (its box, its words); "-" for none.
    static std::string NameOf(const Gui::BaseItemImpl* pItem, std::initializer_list<const char*> names)
    {
        if (!pItem)
            return "-";
        for (const Gui::BaseItemImpl* p = pItem; p; p = p->GetParentImpl())
            for (const char* pszName : names)
                if (p->GetName() == Gui::Hash(pszName))
                    return pszName;
        return "another item";
    }

private:
    uint32_t m_uPushFrame = 0;
    uint32_t m_uPumpedClock = 0;
    Gui::Vector2 m_Corner{};
};
} // namespace pointerfocus

using pointerfocus::WindowScript;

// The set-up screen with a computer team added by keys (the focus then on
// that team's card), the pointer moved onto "Start" and clicked: the match
// starts (the program leaves the front end), and the card does not open.
TEST(PointerAndFocusWindow, AClickOnStartStartsTheMatchWhateverTheKeyboardFocused)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        WindowScript s;
        std::string focusBefore, hoverAtClick, topAfter;
        Gui::Vector2 pointerAt{};
        bool bClicked = false, bLeft = false;
        Picture onStart;
        const auto everyFrame = [&](WindowApp& app) {
            s.EveryFrame(app);
            GameFlow* pFlow = GameFlow::GetInstance();
            if (bClicked && !bLeft && pFlow && std::string(pFlow->GetStepName()) != "GameFlow::StepFrontEndIdle")
            {
                bLeft = true;
                app.m_uNext = static_cast<uint32_t>(app.m_Actions.size());
                app.End();
            }
        };
        s.Paced([](WindowApp&) { PushMouseMove(-4000, 4000); });
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenMain", [&](WindowApp&) { s.FindUser(); });
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenVsGameMode");
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenVersusDeathMatch");
        // Down to the add entry, its list, down to the first computer team.
        s.WaitFocus("PlayerSlot01");
        s.Key(SDL_SCANCODE_DOWN);
        s.WaitFocus("PlayerSlot02");
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenPickListLeft");
        s.Key(SDL_SCANCODE_DOWN);
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenVersusDeathMatch");
        s.WaitUntil([] { return g_MatchTeamData.NumTeams == 2; });
        s.ParkAndMeasure();
        s.PointAt(220.0f, -240.0f);
        s.Click([&](WindowApp& app) {
            onStart = app.Read();
            focusBefore = WindowScript::NameOf(Gui::GetUserFocusImpl(s.uUser), {"PlayerSlot01", "PlayerSlot02", "Start"});
            hoverAtClick = WindowScript::NameOf(Gui::GetUserHoverImpl(s.uUser),
                                          {"PlayerSlot01", "PlayerSlot02", "Start", "ScreenVersusDeathMatch"});
            pointerAt = Gui::GetUserPointer(s.uUser);
            bClicked = true;
        });
        // Waits for the program to leave (the frame cap fails the run).
        s.actions.push_back([&](WindowApp& app) {
            app.m_uWait = 0;
            if (FeGetTopScreenName() == Gui::Hash("ScreenVersusPlayerCard"))
                topAfter = "ScreenVersusPlayerCard";
            --app.m_uNext;
        });
        RunFrontEnd(root, user, std::move(s.actions), false, everyFrame);
        pointerfocus::DumpPicture(onStart, "setup_on_start");
        EXPECT_EQ(s.tops, (std::vector<std::string>{"ScreenMain", "ScreenVsGameMode", "ScreenVersusDeathMatch",
                                                    "ScreenPickListLeft", "ScreenVersusDeathMatch"}));
        EXPECT_EQ(hoverAtClick, "Start") << s.log << "focus " << focusBefore << " pointer " << pointerAt.x << ", " << pointerAt.y;
        EXPECT_TRUE(bLeft) << s.log << "the click on \"Start\" did not start the match; focus " << focusBefore;
        EXPECT_EQ(topAfter, "") << "the click opened the focused team's card";
    });
}
