// Clicks and the keyboard's focus in the game program's real
// window: the program headless on a copy of the generated data root, the
// keyboard and the mouse reaching it as SDL events pushed into the
// window's event queue, as a player's do. A click acts on the entry under
// the pointer and moves the focus there, whatever the keyboard focused
// before; a click off every entry acts on nothing; a dialog or menu that
// opens under a pointer resting off its entries (or outside the window)
// has its first entry or default button focused, and keys act on it.
#include "FrontEndWindowRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/TaskMan.h"
#include "support/Ocr.h"
#include "xplatform/Impl/GamerImpl.h"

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
    }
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

    // A short press, down and up between two frames: the devices latch the
    // edge, so the GUI sees one press of a step, however many steps the
    // next frame runs (a hold of several frames on a loaded machine would
    // last long enough to repeat).
    void Key(SDL_Scancode eKey)
    {
        Paced([eKey](WindowApp&) {
            PushKey(eKey, true);
            PushKey(eKey, false);
        });
    }

    // Small letters typed key by key, each a short press (see Key): a key
    // held over frames of a loaded machine, each of many steps, would be
    // held long enough to repeat. The key is the one a letter is printed on
    // (its scan code): which letter it types is the game's business,
    // through its keyboard layout. (SDL's own map from letters to keys is
    // empty before the program starts SDL, when the script is written.)
    void Type(const char* pszLetters)
    {
        for (const char* p = pszLetters; *p; ++p)
        {
            ASSERT_TRUE(*p >= 'a' && *p <= 'z') << "only small letters are typed";
            Key(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (*p - 'a')));
        }
    }

    // The pointer to the window's lower left corner, where it stops at the
    // GUI's edge whatever its start, then measured by a move of 100 pixels.
    // Each step waits for the pointer to stand where the move takes it: a
    // move is read in a later frame, after a number of steps no pace of
    // frames can promise on a loaded machine.
    void ParkAndMeasure()
    {
        Park();
        Paced([this](WindowApp&) {
            m_Corner = Gui::GetUserPointer(uUser);
            PushMouseMove(100, -100);
        });
        WaitUntil([this] {
            const Gui::Vector2 moved = Gui::GetUserPointer(uUser);
            afUnits[0] = (moved.x - m_Corner.x) / 100.0f;
            afUnits[1] = (moved.y - m_Corner.y) / 100.0f;
            return afUnits[0] > 0.0f && afUnits[1] > 0.0f;
        });
        Park();
    }

    // The pointer pushed far past the lower left corner, once it stands
    // there.
    void Park()
    {
        Paced([](WindowApp&) { PushMouseMove(-4000, 4000); });
        WaitUntil([this] {
            const Gui::Rect rect = Gui::GetGuiRect();
            const Gui::Vector2 at = Gui::GetUserPointer(uUser);
            return at.x == rect.x0 && at.y == rect.y0;
        });
    }

    // The pointer onto a place of the layout (GUI units from the centre):
    // moves toward it until it stands there (within a window pixel or
    // two), each move once the last has moved the pointer (or, one that the
    // window's edge stopped, after a while), so that no move is made twice.
    void PointAt(float fX, float fY)
    {
        actions.push_back([this, fX, fY](WindowApp& app) {
            app.m_uWait = 0;
            const Gui::Vector2 at = Gui::GetUserPointer(uUser);
            if (m_bMoving)
            {
                const bool bMoved = at.x != m_MovedFrom.x && at.y != m_MovedFrom.y;
                if (!bMoved && app.m_uFrames < m_uPushFrame + kMoveFrames)
                {
                    --app.m_uNext;
                    return;
                }
                m_bMoving = false;
            }
            if (std::fabs(at.x - fX) <= 2.0f * afUnits[0] && std::fabs(at.y - fY) <= 2.0f * afUnits[1])
            {
                m_uPushFrame = app.m_uFrames;
                return;
            }
            --app.m_uNext;
            if (app.m_uFrames < m_uPushFrame + 2 || Clock() - m_uPumpedClock < 2u * TaskMan::kStepMs)
                return;
            if (afUnits[0] > 0.0f && afUnits[1] > 0.0f)
            {
                const int32_t nDx = int32_t(std::lround((fX - at.x) / afUnits[0]));
                const int32_t nDy = -int32_t(std::lround((fY - at.y) / afUnits[1]));
                PushMouseMove(nDx, nDy);
                // A move along one axis only is waited for by the frames.
                m_bMoving = nDx != 0 && nDy != 0;
                m_MovedFrom = at;
            }
            m_uPushFrame = app.m_uFrames;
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
    // A move pushed and not yet seen, and where the pointer stood then.
    bool m_bMoving = false;
    Gui::Vector2 m_MovedFrom{};
    static constexpr uint32_t kMoveFrames = 60;
};
} // namespace pointerfocus

using pointerfocus::WindowScript;

// The set-up screen with a computer team added by keys (the focus then on
// that team's card), the pointer moved off every entry and clicked: nothing
// happens (the focused card does not open, the focus stays); then onto
// "Start" and clicked: the match starts.
TEST(PointerAndFocusWindow, AClickActsOnTheEntryUnderThePointerNotOnTheKeyboardsFocus)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        WindowScript s;
        // Every entry of the set-up by name, so that a miss tells which.
        const std::initializer_list<const char*> names = {
            "PlayerSlot01", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04", "Start", "Back", "Scheme", "Round",
            "Turn",         "Wins",         "Teleport",     "RandomMap",    "ScreenVersusDeathMatch"};
        std::string hoverOff, focusAfterOff, topAfterOff, hoverOnStart, seenOnStart;
        bool bStarted = false;
        Picture onStart;
        const auto everyFrame = [&](WindowApp& app) {
            s.EveryFrame(app);
            const GameState* pState = GameState::GetInstance();
            // The match is on its way: the run need not play it.
            if (!bStarted && pState && pState->GetGoal() == kGameState_InMatch)
            {
                bStarted = true;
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
        s.WaitFocus("PlayerSlot02");
        // Between the two columns, below the teams: no entry there.
        s.ParkAndMeasure();
        s.PointAt(-30.0f, -100.0f);
        s.Click([&](WindowApp&) { hoverOff = WindowScript::NameOf(Gui::GetUserHoverImpl(s.uUser), names); });
        // Some steps for a card to open, were it to.
        for (int i = 0; i < 4; ++i)
            s.Paced([](WindowApp&) {});
        s.Paced([&](WindowApp&) {
            focusAfterOff = WindowScript::NameOf(Gui::GetUserFocusImpl(s.uUser), names);
            topAfterOff = FeGetTopScreenName() == Gui::Hash("ScreenVersusDeathMatch") ? "ScreenVersusDeathMatch"
                                                                                      : "another screen";
        });
        s.PointAt(220.0f, -240.0f);
        s.Click([&](WindowApp& app) {
            onStart = app.Read();
            hoverOnStart = WindowScript::NameOf(Gui::GetUserHoverImpl(s.uUser), names);
            // What the pointer stood on, told when the click misses.
            const Gui::BaseItemImpl* pHover = Gui::GetUserHoverImpl(s.uUser);
            const Gui::Vector2 at = Gui::GetUserPointer(s.uUser);
            Gui::BaseItem start = Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1)).FindItem("Start");
            char acSeen[160];
            std::snprintf(acSeen, sizeof(acSeen), "pointer at %.1f %.1f on item %08x, Start's flags %#x",
                          static_cast<double>(at.x), static_cast<double>(at.y),
                          pHover ? static_cast<unsigned>(pHover->GetName().Value()) : 0u,
                          start.IsValid() ? static_cast<unsigned>(start->GetFlags()) : 0u);
            seenOnStart = acSeen;
        });
        // Waits for the match to be asked for (the frame cap fails the run).
        s.WaitUntil([] { return false; });
        RunFrontEnd(root, user, std::move(s.actions), false, everyFrame);
        pointerfocus::DumpPicture(onStart, "setup_on_start");
        EXPECT_EQ(s.tops, (std::vector<std::string>{"ScreenMain", "ScreenVsGameMode", "ScreenVersusDeathMatch",
                                                    "ScreenPickListLeft", "ScreenVersusDeathMatch"}));
        EXPECT_EQ(hoverOff, "ScreenVersusDeathMatch") << "the first click is off every entry";
        EXPECT_EQ(topAfterOff, "ScreenVersusDeathMatch") << "a click off every entry opened the focused team's card";
        EXPECT_EQ(focusAfterOff, "PlayerSlot02");
        EXPECT_EQ(hoverOnStart, "Start") << seenOnStart;
        EXPECT_TRUE(bStarted) << "the click on \"Start\" did not start the match";
    });
}

// The main menu's exit question asked by Escape while the mouse, moved a
// moment before, rests in the window's corner off every entry: the dialog
// opens with "Yes" focused and drawn highlighted, and Return answers it
// there (the program leaves), where the focused button used to take no key
// while the pointer was away from it.
TEST(PointerAndFocusWindow, TheExitQuestionOpensOnYesAndReturnAnswersItWhereverThePointerRests)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        WindowScript s;
        std::string focusOnOpen, hoverOnOpen;
        bool bExiting = false, bYesHighlighted = false;
        Picture asked;
        const auto everyFrame = [&](WindowApp& app) {
            s.EveryFrame(app);
            const GameState* pState = GameState::GetInstance();
            if (!bExiting && pState && pState->GetGoal() == kGameState_Exit && !app.m_bOver)
            {
                bExiting = true;
                app.m_uNext = static_cast<uint32_t>(app.m_Actions.size());
                app.End();
            }
        };
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFor("ScreenMain", [&](WindowApp&) { s.FindUser(); });
        // The mouse moves (the front end follows the pointer) and comes to
        // rest in the corner.
        s.ParkAndMeasure();
        s.Key(SDL_SCANCODE_ESCAPE);
        s.WaitFocus("ButtonA");
        // The dialog has flown in and drawn its highlight.
        for (int i = 0; i < 6; ++i)
            s.Paced([](WindowApp&) {});
        s.Paced([&](WindowApp& app) {
            asked = app.Read();
            focusOnOpen = WindowScript::NameOf(Gui::GetUserFocusImpl(s.uUser), {"ButtonA", "ButtonB"});
            hoverOnOpen = WindowScript::NameOf(Gui::GetUserHoverImpl(s.uUser), {"ButtonA", "ButtonB"});
        });
        // The focused button shows its focus, the pointer resting away.
        s.Paced([&](WindowApp&) {
            const auto* pYes = Gui::Cast<FeBaseButtonImpl>(Gui::GetUserFocusImpl(s.uUser));
            bYesHighlighted = pYes && pYes->GetName() == Gui::Hash("ButtonA") &&
                              (pYes->GetHighlightUsers() & (1u << s.uUser)) != 0;
        });
        s.Key(SDL_SCANCODE_RETURN);
        // Waits for the program to be asked to leave (the frame cap fails
        // the run).
        s.WaitUntil([] { return false; });
        RunFrontEnd(root, user, std::move(s.actions), false, everyFrame);
        pointerfocus::DumpPicture(asked, "exit_question");
        EXPECT_EQ(focusOnOpen, "ButtonA");
        EXPECT_NE(hoverOnOpen, "ButtonA") << "the pointer rests off the dialog's buttons";
        EXPECT_TRUE(bYesHighlighted) << "\"Yes\" opened focused but not shown so";
        EXPECT_TRUE(bExiting) << "Return on the focused \"Yes\" did not end the game";
        ASSERT_FALSE(asked.Empty());
    });
}

// A folder that outlives the runs of a test in their own processes: made by
// the test's process, which names it to them in an environment variable
// (each starts the test again from its beginning, with the environment it
// was given), and removed when the test's process lets it go.
class SharedFolder
{
public:
    explicit SharedFolder(const char* pszVariable) : m_Variable(pszVariable)
    {
        if (const char* pszPath = std::getenv(pszVariable))
        {
            m_Path = pszPath;
            return;
        }
        m_pOwn = std::make_unique<TempDir>();
        m_Path = m_pOwn->Path();
        setenv(pszVariable, m_Path.c_str(), 1);
    }
    ~SharedFolder()
    {
        if (m_pOwn)
            unsetenv(m_Variable.c_str());
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::string m_Variable;
    std::unique_ptr<TempDir> m_pOwn;
    std::filesystem::path m_Path;
};

// The landscape editor of a run opened on its generated landscape, the
// pointer parked in the window's corner (off every entry) and measured.
void OpenEditor(WindowScript& s)
{
    s.Key(SDL_SCANCODE_RETURN);
    s.WaitFor("ScreenMain", [&s](WindowApp&) {
        s.FindUser();
        const uint32_t uUser = s.uUser;
        InLogicalStep([uUser] { LandscapeEditor::GetInstance()->CreateMatchSpec(uUser); });
    });
    // The session stands once its generated landscape is built.
    s.WaitUntil([] {
        const LandscapeEditor* p = LandscapeEditor::GetInstance();
        return p && p->IsSessionActive() && p->IsIdle() && !p->HasOverlayState() && p->GetBusyCount() <= 0;
    });
    s.ParkAndMeasure();
}

// The editor's load or save pop-up while it is open.
Gui::GridItemImpl* LoadSavePopup()
{
    if (!LandscapeEditor::GetInstance())
        return nullptr;
    Gui::BaseItemImpl* pPopup = Gui::GetMainItem().FindItem("ScreenLoadSave").Get();
    return pPopup && pPopup->IsKindOf(Gui::GridItemImpl::g_TypeId) ? static_cast<Gui::GridItemImpl*>(pPopup) : nullptr;
}

Gui::TextEditItemImpl* LoadSaveEntry()
{
    Gui::GridItemImpl* pPopup = LoadSavePopup();
    return pPopup ? Gui::Cast<Gui::TextEditItemImpl>(pPopup->FindItem("TextInput")) : nullptr;
}

// The landscape editor's "Save" opened by keys: its name's entry has the
// keyboard at once, so the letters typed through the window's key events
// go in without a click on it; the pointer then moves onto OK and clicks:
// the pop-up closes, and the program is closed with the editor still open,
// as a player closes the window, with no assertion report. The next run of
// the program lists the landscape under the typed name in the editor's
// "Load".
TEST(PointerAndFocusWindow, AKeyTypedNameInTheEditorsSavePromptIsSavedAndListedByTheNextRun)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    // One player's folder for both runs.
    SharedFolder user("QOR_TEST_SAVE_PROMPT_USER");
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        WindowScript s;
        std::string typed, hoverAtClick;
        bool bClosed = false;
        Picture prompt;
        const auto everyFrame = [&](WindowApp& app) { s.EveryFrame(app); };
        OpenEditor(s);
        // The bar opens on its first button: Return opens its menu on
        // "Save", Return there the pop-up.
        s.Key(SDL_SCANCODE_RETURN);
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitUntil([] { return LoadSaveEntry() != nullptr; });
        s.WaitFocus("TextInput");
        s.Type("hill");
        s.WaitUntil([&] {
            const Gui::TextEditItemImpl* p = LoadSaveEntry();
            typed = p ? static_cast<const char*>(p->GetText()) : "(no entry)";
            return typed == "hill";
        });
        // The name drawn in its entry with the caret shown beside it (it
        // blinks): the frame read is the one drawn after the steps that
        // showed it.
        s.actions.push_back([&](WindowApp& app) {
            app.m_uWait = 0;
            const Gui::TextEditItemImpl* p = LoadSaveEntry();
            if (!p || !p->IsCaretVisible())
            {
                --app.m_uNext;
                return;
            }
            prompt = app.Read();
        });
        // OK ("ButtonConfirm") stands at (110, -225) of the pop-up, which
        // covers the window.
        s.PointAt(110.0f, -225.0f);
        s.Click([&](WindowApp&) {
            hoverAtClick = WindowScript::NameOf(Gui::GetUserHoverImpl(s.uUser), {"ButtonConfirm", "ButtonCancel",
                                                                                 "TextInput", "ScreenLoadSave"});
        });
        s.WaitUntil([&] {
            bClosed = LoadSavePopup() == nullptr;
            return bClosed;
        });
        // The editor writes the file in its step after the pop-up closes.
        s.WaitUntil([] {
            const LandscapeEditor* p = LandscapeEditor::GetInstance();
            return p && !p->HasOverlayState() && !p->HasUnsavedChanges();
        });
        RunFrontEndIn(root, user.Path(), std::move(s.actions), false, everyFrame);
        pointerfocus::DumpPicture(prompt, "save_prompt_typed");
        EXPECT_EQ(typed, "hill");
        // The name reads whole in its entry, the caret beside it.
        ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
        const BmpFrame frame = AsFrame(prompt);
        const std::vector<std::string> words = Ocr::Words(Ocr::Read(frame, Ocr::Part(frame, 0.30f, 0.775f, 0.70f, 0.845f), 7));
        EXPECT_TRUE(!words.empty() && words[0].rfind("hill", 0) == 0)
            << "the entry reads " << ::testing::PrintToString(words);
        EXPECT_EQ(hoverAtClick, "ButtonConfirm");
        EXPECT_TRUE(bClosed) << "the click on OK left the pop-up open";
    });
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        WindowScript s;
        std::string title;
        std::vector<std::string> listed;
        Picture load;
        const auto everyFrame = [&](WindowApp& app) { s.EveryFrame(app); };
        OpenEditor(s);
        // "Load" stands below "Save" in the bar's menu.
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitFocus("Save");
        s.Key(SDL_SCANCODE_DOWN);
        s.WaitFocus("Load");
        s.Key(SDL_SCANCODE_RETURN);
        // The run's generated landscape is not saved: the editor asks
        // whether to save it first, on "Yes"; "No", right of it, loads.
        s.WaitFocus("ButtonA");
        s.Key(SDL_SCANCODE_RIGHT);
        s.WaitFocus("ButtonB");
        s.Key(SDL_SCANCODE_RETURN);
        s.WaitUntil([] { return LoadSavePopup() != nullptr; });
        s.Paced([](WindowApp&) {});
        s.Paced([&](WindowApp& app) {
            load = app.Read();
            Gui::GridItemImpl* pPopup = LoadSavePopup();
            if (!pPopup)
                return;
            if (const auto* pTitle = Gui::Cast<Gui::TextItemImpl>(pPopup->FindItem("Title")))
                title = pTitle->GetText().Get() ? pTitle->GetText().Get() : "";
            for (const char* pszButton : {"Button0", "Button1", "Button2", "Button3", "Button4", "Button5"})
            {
                Gui::BaseItemImpl* pButton = pPopup->FindItem(pszButton);
                const auto* pList = Gui::Cast<Gui::ListItemImpl>(pButton);
                const auto* pLabel =
                    pList ? Gui::Cast<Gui::TextItemImpl>(pList->FindChild(Gui::Hash("TextDescriptive"))) : nullptr;
                if (pButton && pButton->AreAnyFlags(Gui::kBaseFlag_Visible) && pLabel && pLabel->GetText().Get())
                    listed.push_back(pLabel->GetText().Get());
            }
        });
        RunFrontEndIn(root, user.Path(), std::move(s.actions), false, everyFrame);
        pointerfocus::DumpPicture(load, "load_lists_typed_name");
        EXPECT_EQ(title, "Load");
        EXPECT_NE(std::find(listed.begin(), listed.end(), "hill"), listed.end())
            << "the landscapes listed: " << ::testing::PrintToString(listed);
    });
}
