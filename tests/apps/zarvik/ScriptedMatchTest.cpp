// The scripted match through the game program, headless: game options that
// set "?AutoExec", "?Level" (the generated two-team level), "?InputScript"
// and "?PlayTurns" make it play that many turns from the input script, log
// the turn trace and the final state hash and exit through its flow. Runs
// are separate processes started side by side, each with a time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/Ocr.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ToolRun.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
using namespace ScriptedMatch;

struct ScriptedRun
{
    int nExitCode = -1;
    std::string log;
    std::vector<std::string> trace;
    std::string hash;
    std::string turnSnapshots;
    // The assertion reports of the run from the match's entry on and those
    // before it, and the seams its audit logged at start-up and at the
    // match start (all with /LOG:ALL).
    std::vector<std::string> assertions;
    std::vector<std::string> bootAssertions;
    std::vector<std::string> seamsAtStartUp;
    std::vector<std::string> seamsAtDefault;
};

// The arguments of a run whose log shows the game's information lines.
const std::vector<std::string> kLogAll = {"/CONFIG:root:/Default.cfg", "/LOG:ALL"};

// The text after the mark on each line that holds it.
std::vector<std::string> After(const std::string& log, const std::string& mark)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(mark); at != std::string::npos)
            found.push_back(line.substr(at + mark.size()));
    return found;
}

// The names on one sorted list and not on the other, both ways, so a
// failed comparison of two long lists names what differs.
std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> onlyA, onlyB;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    std::string text = "only on the first:";
    for (const std::string& name : onlyA)
        text += " " + name;
    text += "; only on the second:";
    for (const std::string& name : onlyB)
        text += " " + name;
    return text;
}

// The lines, one under another, to name every report a run made.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text = std::to_string(lines.size()) + " reports";
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The committed list of seams still at their defaults: its names, sorted,
// and for each the subsystem named beside it.
// The seams after the "# ---- owed" line are owed an installer although
// their subsystem exists.
struct CommittedSeam
{
    std::string name;
    std::string subsystem;
    bool bOwed = false;
};
std::vector<CommittedSeam> ReadCommittedSeams()
{
    std::vector<CommittedSeam> seams;
    std::istringstream in(ReadFile(std::filesystem::path(QOR_TEST_DATA_DIR) / "SeamDefaults.txt"));
    bool bOwed = false;
    for (std::string line; std::getline(in, line);)
    {
        bOwed = bOwed || line.rfind("# ---- owed", 0) == 0;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        CommittedSeam seam;
        words >> seam.name;
        std::getline(words >> std::ws, seam.subsystem);
        seam.bOwed = bOwed;
        seams.push_back(seam);
    }
    return seams;
}

// Every file and folder below the folder with its size, time of last
// write and permission bits: two listings differ when anything was made,
// removed, written or changed in mode.
std::map<std::string, std::string> Listing(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> listing;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        const fs::path& path = it->path();
        const bool bFile = it->is_regular_file(error);
        const auto written = fs::last_write_time(path, error).time_since_epoch().count();
        listing[fs::relative(path, folder).string()] =
            std::to_string(bFile ? fs::file_size(path, error) : 0) + " " + std::to_string(written) + " " +
            std::to_string(static_cast<unsigned>(fs::status(path, error).permissions()));
    }
    return listing;
}

// Takes the write bits off (or gives them back to) every file and folder
// below the folder and the folder itself.
void SetWritable(const std::filesystem::path& folder, bool bWritable)
{
    namespace fs = std::filesystem;
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const fs::perm_options how = bWritable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code error;
    fs::permissions(folder, bWritable ? fs::perms::owner_write : write, how, error);
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        fs::permissions(it->path(), bWritable ? fs::perms::owner_write : write, how, error);
}

std::string Differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string text;
    for (const auto& [path, what] : after)
        if (auto it = before.find(path); it == before.end() || it->second != what)
            text += "  changed or made: " + path + "\n";
    for (const auto& [path, what] : before)
        if (!after.count(path))
            text += "  removed: " + path + "\n";
    return text;
}

// A copy of the generated root whose options ask for the scripted match
// (without the boot movie: the match is what is looked at).
bool MakeScriptedFolder(const TempDir& root, const std::string& script, const std::string& moreOptions = "")
{
    return CopyGeneratedRoot(root) && AskForMatch(root.Path(), script, "    ShowMovies = 0;\n" + moreOptions);
}

// Starts one game per folder side by side and waits for all of them (each
// is killed after the time limit). A run without arguments reads the
// configuration file the game names for itself when started without any.
// Every run draws into a small window unless its arguments name a width:
// the simulation does not depend on the window, and a match's frames cost a
// third of the run's time at the configuration's size.
std::vector<ScriptedRun> RunAll(const std::vector<const TempDir*>& folders,
                                const std::vector<std::vector<std::string>>& args = {}, const TempDir& logs = TempDir())
{
    std::vector<pid_t> pids;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        const std::string runtime = (logs.Path() / ("rt" + std::to_string(i))).string();
        std::filesystem::create_directories(runtime);
        std::vector<std::string> runArgs = i < args.size() ? args[i] : std::vector<std::string>{"/CONFIG:root:/Default.cfg"};
        if (std::none_of(runArgs.begin(), runArgs.end(), [](const std::string& a) { return a.rfind("/W:", 0) == 0; }))
            runArgs.insert(runArgs.end(), {"/WIN", "/W:160", "/H:96"});
        pids.push_back(StartHeadlessGame(QOR_ZARVIK_PATH, folders[i]->Path().string(),
                                         logs.File("log" + std::to_string(i) + ".txt"), runtime,
                                         (logs.Path() / ("user" + std::to_string(i))).string(), runArgs));
    }
    std::vector<ScriptedRun> runs(folders.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(480);
    for (size_t i = 0; i < pids.size(); ++i)
    {
        if (pids[i] < 0)
            continue;
        ScriptedRun& r = runs[i];
        r.nExitCode = WaitOrKill(pids[i], deadline);
        r.log = ReadFile(logs.File("log" + std::to_string(i) + ".txt"));
        std::istringstream in(r.log);
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind("TurnTrace ", 0) == 0)
                r.trace.push_back(line);
            else if (line.rfind("FinalStateHash ", 0) == 0)
                r.hash = line.substr(15);
            else if (line.rfind("TurnSnapshots ", 0) == 0)
                r.turnSnapshots = line.substr(14);
        }
        // The reports from the match's entry on (the flow logs its steps at
        // /LOG:ALL); those made while the program boots into the front end
        // are kept apart.
        const size_t uMatch = r.log.find("GameFlow::StepEnterMatch");
        r.assertions = After(uMatch == std::string::npos ? std::string() : r.log.substr(uMatch), "AssertionReport ");
        r.bootAssertions = After(r.log.substr(0, uMatch), "AssertionReport ");
        r.seamsAtStartUp = After(r.log, "SeamAtDefault start-up ");
        r.seamsAtDefault = After(r.log, "SeamAtDefault match ");
    }
    return runs;
}

// The times the log names the event.
size_t CountEvents(const std::string& log, const std::string& event)
{
    size_t n = 0;
    for (size_t at = log.find("TurnEvent " + event + "\n"); at != std::string::npos;
         at = log.find("TurnEvent " + event + "\n", at + 1))
        ++n;
    return n;
}

// Every line the log holds within each turn (from its "OnEnterTurn" to the
// next one's), one string a turn.
std::vector<std::string> TurnLines(const std::string& log)
{
    std::vector<std::string> turns;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line == "TurnEvent OnEnterTurn")
            turns.emplace_back();
        if (!turns.empty())
            turns.back() += line + "\n";
    }
    return turns;
}

// The events the log names within each turn, one string a turn.
std::vector<std::string> TurnEvents(const std::string& log)
{
    std::vector<std::string> turns;
    for (const std::string& lines : TurnLines(log))
    {
        std::string& events = turns.emplace_back();
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("TurnEvent ", 0) == 0)
                events += line.substr(10) + " ";
    }
    return turns;
}

std::vector<const TempDir*> Pointers(const std::vector<std::unique_ptr<TempDir>>& folders)
{
    std::vector<const TempDir*> pointers;
    for (const std::unique_ptr<TempDir>& f : folders)
        pointers.push_back(f.get());
    return pointers;
}

// Folders for uSeeds runs of the computer's match cut at uTurnLimit turns,
// its level's text `from` replaced by `to` and each run with its own logic
// seed. None when this build generates no data root; a folder that cannot
// be made after the first is a failure and left out.
std::vector<std::unique_ptr<TempDir>> SeededComputerMatches(size_t uSeeds, uint32_t uTurnLimit,
                                                            const std::string& from, const std::string& to)
{
    std::vector<std::unique_ptr<TempDir>> folders;
    for (size_t i = 0; i < uSeeds; ++i)
    {
        auto root = std::make_unique<TempDir>();
        if (!CopyGeneratedRoot(*root) || !AskForMatch(root->Path(), "# no input\n", "    ShowMovies = 0;\n",
                                                      uTurnLimit, "common:/Levels/ComputerMatch.txt"))
        {
            if (i == 0)
                return {};
            ADD_FAILURE() << "folder " << i;
            continue;
        }
        const std::filesystem::path level = root->Path() / "commondata/Levels/ComputerMatch.txt";
        std::stringstream in;
        in << std::ifstream(level, std::ios::binary).rdbuf();
        std::string text = in.str();
        const size_t uFrom = text.find(from);
        const size_t uSeed = text.find("LogicSeed = ");
        const size_t uEnd = uSeed == std::string::npos ? uSeed : text.find(';', uSeed);
        if (uFrom == std::string::npos || uEnd == std::string::npos)
        {
            ADD_FAILURE() << "the computer's match names no \"" << from << "\" or logic seed";
            continue;
        }
        text.replace(uSeed, uEnd - uSeed, "LogicSeed = " + std::to_string(1000 + 7919 * i));
        text.replace(text.find(from), from.size(), to);
        std::ofstream(level, std::ios::binary) << text;
        folders.push_back(std::move(root));
    }
    return folders;
}

// Every turn's grub stands on the ground, so its chosen item fires and the
// trace names it: the shotgun's turns go on to the retreat the shot leaves
// (none waits for its clock); the bazooka's shell bursts close by and the
// trace counts its damage.
void ExpectPlayedThrough(const ScriptedRun& r)
{
    ASSERT_EQ(r.nExitCode, 0) << r.log;
    ASSERT_EQ(r.trace.size(), kTurns) << r.log;
    const std::vector<std::string> events = TurnEvents(r.log);
    ASSERT_GE(events.size(), kTurns);
    for (uint32_t t = 0; t < kTurns; ++t)
    {
        const std::string item = IsBazookaTurn(t) ? "Bazooka" : "Shotgun";
        EXPECT_EQ(r.trace[t].rfind("TurnTrace turn " + std::to_string(t + 1) + " team " + std::to_string(t % 2) +
                                       " grub " + std::to_string((t / 2) % 2) + " item " + item + " ",
                                   0),
                  0u)
            << r.trace[t];
        if (IsBazookaTurn(t))
            EXPECT_EQ(r.trace[t].find(" damage 0"), std::string::npos) << r.trace[t];
        else
            EXPECT_NE(events[t].find("OnEnterRetreatTime"), std::string::npos) << t << ": " << events[t];
    }
    ASSERT_EQ(r.hash.size(), 8u) << r.log;
    EXPECT_NE(r.log.find("GameFlow::StepMatchOver"), std::string::npos);
    EXPECT_NE(r.log.find("GameFlow::StepExit"), std::string::npos);
}
} // namespace

// Runs of one script play their turns team by team, log the same trace and
// the same hash, and leave through the flow with code 0, also when the whole
// state is taken and restored at every turn start; a run whose first aim
// goes down instead of up ends in another hash. No run makes an assertion
// report from the match's entry on. The runs go side by side.
TEST(ScriptedMatch, OneScriptGivesTheSameTraceAndHashThroughTurnSnapshotsAndAnAimChangesIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir a, again, snapshotted, aimed;
    if (!MakeScriptedFolder(a, InputScript(1, true)))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeScriptedFolder(again, InputScript(1, true)));
    ASSERT_TRUE(MakeScriptedFolder(snapshotted, InputScript(1, true), "    SnapshotTurns = true;\n"));
    ASSERT_TRUE(MakeScriptedFolder(aimed, InputScript(-1, true)));
    const std::vector<ScriptedRun> runs =
        RunAll({&a, &again, &snapshotted, &aimed}, {kLogAll, kLogAll, kLogAll, kLogAll});
    for (size_t i = 0; i < 4; ++i)
        ExpectPlayedThrough(runs[i]);
    // No run reported a fault of the game.
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_TRUE(runs[i].assertions.empty()) << i << ": " << Joined(runs[i].assertions);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(runs[i].log.find("TurnEvent OnLeavePlay"), std::string::npos) << i;

    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(runs[0].trace, runs[i].trace) << i;
        EXPECT_EQ(runs[0].hash, runs[i].hash) << i;
    }
    // The last turn ends the run before the next one begins.
    EXPECT_EQ(runs[2].turnSnapshots, std::to_string(kTurns)) << runs[2].log;
    EXPECT_EQ(runs[2].log.find("TurnSnapshot failed"), std::string::npos);
    EXPECT_TRUE(runs[0].turnSnapshots.empty());
    EXPECT_NE(runs[0].hash, runs[3].hash);
}

// A player of the same script who surrenders ends the round: the other
// alliance wins, the turn logic leaves play and the program leaves the
// match through its flow, without an assertion report from the match's
// entry on.
// The debriefed match ("common:/Levels/DebriefedMatch.txt"): the same
// surrender ends the round, the tally screen shows and holds the round
// until a "Select" click (one a second once the podium is pictured) closes
// it, and the program leaves through its flow. The picture shows the
// podium of the two teams: the winners' (the second team's, blue) tall
// plinth first with its one trophy, the first team's (red) rough plinth
// second with the trophy's shadow, and no third or fourth plinth; below
// them the overall list's first row has its text. The pointer then clicks
// the right tab arrow (the next pane, without the podium) and "Continue",
// which closes the screen.
namespace
{
// The debriefed match's script: its grubs stand close together (the
// level's own places), and the first two turns' players each take the
// bazooka by the first row's key, face the others, aim up a step and fire
// at little power: each shell bursts among the three grubs, so the first
// team hurts its own (friendly fire) and the second team hurts the first
// team's (enemy damage), and the round has tallies for five overall lines,
// more than a page of four. The first team's second grub surrenders in
// the third turn (the surrender follows the pass-turn item in the tenth
// row, whose key is pressed twice).
std::vector<std::pair<uint32_t, std::string>> DebriefScriptLines()
{
    std::vector<std::pair<uint32_t, std::string>> lines;
    const auto line = [&](uint32_t uStep, uint32_t uPlayer, const char* pszChannel, int nValue) {
        lines.push_back({uStep, std::to_string(uStep) + " " + std::to_string(uPlayer) + " " + pszChannel + " " +
                                    std::to_string(nValue)});
    };
    for (uint32_t t = 0; t < 2; ++t)
    {
        const uint32_t s = kFirstTurnStep + t * kFiringTurnSteps;
        line(s + 1, t, "ToggleGadget1", 1);
        line(s + 3, t, "ToggleGadget1", 0);
        line(s + 5, t, "WalkLeftRight", t == 0 ? 1 : -1);
        line(s + 10, t, "WalkLeftRight", 0);
        line(s + 24, t, "AimUpDown", 1);
        line(s + 26, t, "AimUpDown", 0);
        line(s + 120, t, "Fire", 1);
        line(s + 146, t, "Fire", 0);
    }
    // The third turn begins well before this step: the bazooka's turns end
    // after their bursts and retreats.
    constexpr uint32_t kSurrender = 1716;
    line(kSurrender + 1, 0, "ToggleGadget10", 1);
    line(kSurrender + 3, 0, "ToggleGadget10", 0);
    line(kSurrender + 45, 0, "ToggleGadget10", 1);
    line(kSurrender + 47, 0, "ToggleGadget10", 0);
    line(kSurrender + 80, 0, "Fire", 1);
    line(kSurrender + 82, 0, "Fire", 0);
    return lines;
}

// The tally screen is shown by this step (it shows some 15 to 70 steps
// before), and the clicks begin after it. The screen stands still by then,
// so the picture needs only a short lead of frames: each costs a whole
// frame's drawing, and sixty would take most of the run's time.
constexpr uint32_t kPodiumStep = 2730;
constexpr uint32_t kPodiumLead = 4;
// The overall list's rows: 32 of the GUI's units apart, the first at -108.
constexpr float kFirstRowY = -108.0f;
constexpr float kRowSpacing = 32.0f;

// A rectangle of the GUI's 1024 x 576 screen (centre and size, y up, the
// origin at the window's centre) in a screenshot's pixels: the GUI keeps
// its proportions, scaled to the window's height.
struct PodiumRect
{
    int32_t x0, y0, x1, y1;
};
PodiumRect PodiumArea(const BmpFrame& frame, float x, float y, float fWidth, float fHeight)
{
    const float fScale = float(frame.nHeight) / 576.0f;
    const auto px = [&](float gx) { return static_cast<int32_t>(float(frame.nWidth) / 2.0f + gx * fScale + 0.5f); };
    const auto py = [&](float gy) { return static_cast<int32_t>(float(frame.nHeight) / 2.0f - gy * fScale + 0.5f); };
    return {px(x - fWidth / 2), py(y + fHeight / 2), px(x + fWidth / 2), py(y - fHeight / 2)};
}

// The pixels of a rectangle that pass the test, and the rectangle's size.
template <class Test>
std::pair<int, int> CountIn(const BmpFrame& frame, const PodiumRect& r, Test test)
{
    int n = 0, nAll = 0;
    for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, frame.nHeight); ++y)
        for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, frame.nWidth); ++x, ++nAll)
            n += test(frame.At(x, y)) ? 1 : 0;
    return {n, nAll};
}

// The team colours as the plinths' shader draws them (any shade of them,
// not the screen's grey-blue), and the trophy's gold.
bool RedDominant(const uint8_t* p)
{
    return p[0] > 80 && p[0] > 2 * p[1] && p[0] > 2 * p[2];
}
bool BlueDominant(const uint8_t* p)
{
    return p[2] > 120 && p[2] > 2 * p[0] && 2 * p[2] > 3 * p[1];
}
bool Gold(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 150 && p[2] < 100;
}

// An arrow button's arrowhead: the captions' dark (the buttons' light, grey
// and red bodies and the screen's grey-blue are all lighter), inside the
// button's body. It points the way asked: cut across its length in two,
// the half at the tip holds well under half of its dark (a triangle's
// quarter), and it stands in the body's middle across. A bare body, a
// square or a caption's glyph fails.
enum class Way
{
    Left,
    Right,
    Up,
    Down
};
void ExpectArrowhead(const BmpFrame& frame, const char* pszButton, float x, float y, float fWidth, float fHeight, Way way)
{
    SCOPED_TRACE(pszButton);
    const PodiumRect r = PodiumArea(frame, x, y, fWidth - 8.0f, fHeight - 6.0f);
    const auto dark = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 60; };
    int n = 0;
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int32_t py = std::max(r.y0, 0); py < std::min(r.y1, frame.nHeight); ++py)
        for (int32_t px = std::max(r.x0, 0); px < std::min(r.x1, frame.nWidth); ++px)
            if (dark(frame.At(px, py)))
            {
                ++n;
                x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
            }
    ASSERT_GT(n, 60) << "no arrowhead on the button's body";
    const bool bAcross = way == Way::Left || way == Way::Right;
    const int32_t nMid = bAcross ? (x0 + x1) / 2 : (y0 + y1) / 2;
    int nTipHalf = 0;
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px)
        {
            if (!dark(frame.At(px, py)))
                continue;
            const int32_t k = bAcross ? px : py;
            const bool bTip = way == Way::Left ? k < nMid : way == Way::Right ? k > nMid : way == Way::Up ? k < nMid : k > nMid;
            nTipHalf += bTip ? 1 : 0;
        }
    EXPECT_LT(nTipHalf * 3, n) << nTipHalf << " of " << n << " dark pixels in the half at the tip";
    const float fCross = bAcross ? float(y0 + y1) / 2.0f : float(x0 + x1) / 2.0f;
    const float fBodyCross = bAcross ? float(r.y0 + r.y1) / 2.0f : float(r.x0 + r.x1) / 2.0f;
    EXPECT_NEAR(fCross, fBodyCross, 3.0f) << "the arrowhead stands off the body's middle";
}
} // namespace

TEST(ScriptedMatch, TheDebriefingShowsItsPodiumAndThePointerTurnsItsPaneAndClosesIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    std::vector<std::pair<uint32_t, std::string>> lines = DebriefScriptLines();
    const auto add = [&](uint32_t uStep, const std::string& text) {
        lines.push_back({uStep, std::to_string(uStep) + " " + text});
    };
    add(kPodiumStep, "Screenshot Podium " + std::to_string(kPodiumLead));
    // The page key (the channel the keyboard's page-down key feeds) turns
    // the overall list to its second page.
    add(kPodiumStep + 4, "0 NavigatePageDown 1");
    add(kPodiumStep + 6, "0 NavigatePageDown 0");
    add(kPodiumStep + 20, "Screenshot NextPage 3");
    // The pointer, as the pointer's GUI position channels take it (fractions
    // of the GUI's width and height from its lower left), comes onto the
    // screen and over the right tab arrow, whose click turns to the next
    // pane; then over "Continue", whose click closes the screen.
    const auto point = [&](uint32_t uStep, float x, float y) {
        add(uStep, "0 PointerPosGuiX " + std::to_string((x + 512.0f) / 1024.0f));
        add(uStep, "0 PointerPosGuiY " + std::to_string((y + 288.0f) / 576.0f));
    };
    const auto click = [&](uint32_t uStep) {
        add(uStep, "0 Select 1");
        add(uStep + 2, "0 Select 0");
    };
    point(kPodiumStep + 40, 0.0f, 0.0f);
    point(kPodiumStep + 41, 10.0f, 0.0f);
    point(kPodiumStep + 42, 430.0f, 212.0f);
    click(kPodiumStep + 46);
    add(kPodiumStep + 70, "Screenshot Pane " + std::to_string(kPodiumLead));
    point(kPodiumStep + 74, 310.0f, -250.0f);
    point(kPodiumStep + 75, 320.0f, -250.0f);
    click(kPodiumStep + 80);
    add(kPodiumStep + 120, "Screenshot Closed 1");
    // Should the pointer miss, the clicks go on once a second until the
    // focused "Continue" closes the screen (and the order below fails).
    const uint32_t uFrom = kPodiumStep + 150;
    for (uint32_t u = 0; u < 60; ++u)
    {
        lines.push_back({uFrom + 30 * u, std::to_string(uFrom + 30 * u) + " 0 Select 1"});
        lines.push_back({uFrom + 30 * u + 2, std::to_string(uFrom + 30 * u + 2) + " 0 Select 0"});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script = "# the debriefed match\n";
    for (const auto& line : lines)
        script += line.second + "\n";
    TempDir folder;
    if (!CopyGeneratedRoot(folder))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(
        AskForMatch(folder.Path(), script, "    ShowMovies = 0;\n", kTurns, "common:/Levels/DebriefedMatch.txt"));
    // The GUI's own size: its units are the pictures' pixels, large enough
    // to read the screen's texts and see its arrows' shapes.
    const std::vector<std::string> args = {"/CONFIG:root:/Default.cfg", "/LOG:ALL", "/WIN", "/W:1024", "/H:576"};
    const std::vector<ScriptedRun> runs = RunAll({&folder}, {args});
    const ScriptedRun& s = runs[0];
    EXPECT_EQ(s.nExitCode, 0) << s.log;
    EXPECT_TRUE(s.assertions.empty()) << Joined(s.assertions);
    EXPECT_NE(s.log.find("MatchWinner alliance 1\n"), std::string::npos) << s.log;
    const size_t uShown = s.log.find("RoundEndScreen shown 1\n");
    ASSERT_NE(uShown, std::string::npos) << s.log;
    const size_t uPictured = s.log.find("Screenshot Podium at step", uShown);
    ASSERT_NE(uPictured, std::string::npos) << "the picture before the screen showed:\n" << s.log;
    // The tab's click left the screen up; the click on "Continue" closed it
    // before the clicks that would close it anyway.
    const size_t uPane = s.log.find("Screenshot Pane at step", uPictured);
    ASSERT_NE(uPane, std::string::npos) << s.log;
    const size_t uClosed = s.log.find("RoundEndScreen closed\n", uPane);
    ASSERT_NE(uClosed, std::string::npos) << s.log;
    EXPECT_NE(s.log.find("Screenshot Closed at step", uClosed), std::string::npos) << s.log;
    EXPECT_NE(s.log.find("GameFlow::StepExit"), std::string::npos);

    const BmpFrame frame = BmpFrame::FromBmp(ReadFile(folder.Path() / "Podium.bmp"));
    ASSERT_FALSE(frame.IsEmpty());
    // A band of each plinth below the grub standing on it (the rough one
    // is the lower), in the slots' order: x of the slot, y of the plinths'
    // centre.
    constexpr float kSlotX[4] = {-345.0f, -115.0f, 115.0f, 345.0f};
    constexpr float kPlinthY = -15.0f;
    const auto plinth = [&](int nSlot) { return PodiumArea(frame, kSlotX[nSlot], kPlinthY - 7.5f, 140.0f, 15.0f); };
    const auto [nBlue, nArea] = CountIn(frame, plinth(0), BlueDominant);
    EXPECT_GT(nBlue * 2, nArea) << "the winners' plinth in their blue";
    EXPECT_EQ(CountIn(frame, plinth(0), RedDominant).first, 0);
    const auto [nRed, nRedArea] = CountIn(frame, plinth(1), RedDominant);
    EXPECT_GT(nRed * 2, nRedArea) << "the losers' plinth in their red";
    EXPECT_EQ(CountIn(frame, plinth(1), BlueDominant).first, 0);
    for (int nSlot : {2, 3})
    {
        const PodiumRect r = PodiumArea(frame, kSlotX[nSlot], kPlinthY, 200.0f, 80.0f);
        EXPECT_EQ(CountIn(frame, r, RedDominant).first + CountIn(frame, r, BlueDominant).first +
                      CountIn(frame, r, Gold).first,
                  0)
            << "slot " << nSlot + 1 << " is not used by two teams";
    }
    // One round to win: the winners' first trophy drawn, their second and
    // third places empty; the losers' first place holds only the shadow.
    const auto trophy = [&](int nSlot, int nWin) {
        return PodiumArea(frame, kSlotX[nSlot] + 50.0f * float(nWin - 2), kPlinthY, 36.0f, 44.0f);
    };
    const auto [nGold, nTrophyArea] = CountIn(frame, trophy(0, 1), Gold);
    EXPECT_GT(nGold * 3, nTrophyArea) << "Win1 of the winners";
    for (int nWin : {2, 3})
        EXPECT_EQ(CountIn(frame, trophy(0, nWin), Gold).first, 0) << "Win" << nWin << " of the winners";
    EXPECT_EQ(CountIn(frame, trophy(1, 1), Gold).first, 0) << "the losers' shadow";
    // The overall list's four rows hold the first page of its five lines,
    // each in its team's colours (light on the screen's dark grey-blue; the
    // rows' descriptions, left of the values and of "Continue").
    // The page key turns to the second page: its first row holds the fifth
    // line, drawn otherwise than the first page's first row, and its other
    // rows are empty.
    const auto rowText = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 140; };
    const auto row = [&](const BmpFrame& f, int nRow) {
        return PodiumArea(f, -105.0f, kFirstRowY - kRowSpacing * float(nRow), 610.0f, 32.0f);
    };
    for (int nRow = 0; nRow < 4; ++nRow)
        EXPECT_GT(CountIn(frame, row(frame, nRow), rowText).first, 10) << "row " << nRow << " of the first page";
    const BmpFrame nextPage = BmpFrame::FromBmp(ReadFile(folder.Path() / "NextPage.bmp"));
    ASSERT_FALSE(nextPage.IsEmpty()) << s.log;
    ASSERT_EQ(nextPage.nWidth, frame.nWidth);
    ASSERT_EQ(nextPage.nHeight, frame.nHeight);
    EXPECT_GT(CountIn(nextPage, row(nextPage, 0), rowText).first, 10) << "the second page's line";
    for (int nRow = 1; nRow < 4; ++nRow)
        EXPECT_EQ(CountIn(nextPage, row(nextPage, nRow), rowText).first, 0) << "row " << nRow << " of the second page";
    // The rows' counts, in the value column, read clear of "Continue" below
    // them: between the last row's ink and the top of the button's box
    // (its body or its focus's glow, the first row of either across the
    // button) the screen's own colour shows, and the engine reads the four
    // counts as numbers.
    const PodiumRect button = PodiumArea(frame, 320.0f, -250.0f, 200.0f, 70.0f);
    const PodiumRect values = PodiumArea(frame, 310.0f, -150.0f, 100.0f, 140.0f);
    const auto bodyOrGlow = [](const uint8_t* p) { return RedDominant(p) || std::min({p[0], p[1], p[2]}) > 200; };
    int32_t nButtonTop = -1;
    for (int32_t y = std::max(values.y0, 0); y < std::min(button.y1, frame.nHeight) && nButtonTop < 0; ++y)
    {
        int nAcross = 0;
        for (int32_t x = button.x0; x < button.x1; ++x)
            nAcross += bodyOrGlow(frame.At(x, y)) ? 1 : 0;
        if (nAcross * 2 > button.x1 - button.x0)
            nButtonTop = y;
    }
    ASSERT_GT(nButtonTop, values.y0) << "no \"Continue\" under the list";
    int32_t nInkBottom = -1;
    for (int32_t y = values.y0; y < nButtonTop; ++y)
        for (int32_t x = values.x0; x < values.x1; ++x)
            if (rowText(frame.At(x, y)))
                nInkBottom = y;
    ASSERT_GT(nInkBottom, values.y0) << "no counts in the value column";
    EXPECT_GE(nButtonTop - nInkBottom, 4) << "the last count runs under the button's box at row " << nButtonTop;
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    const std::string counts = Ocr::Read(frame, {values.x0, values.y0, values.x1, nButtonTop}, 6, 2);
    const std::vector<std::string> numbers = Ocr::Words(counts);
    EXPECT_EQ(numbers.size(), 4u) << "read: " << counts;
    for (const std::string& word : numbers)
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << "\"" << word << "\" of: " << counts;
    // Every arrow button shows its arrowhead, pointing its way: the tabs'
    // and the overall list's pages' here, the player selector's on the
    // next pane.
    ExpectArrowhead(frame, "TabArrowLeft", -430.0f, 212.0f, 60.0f, 40.0f, Way::Left);
    ExpectArrowhead(frame, "TabArrowRight", 430.0f, 212.0f, 60.0f, 40.0f, Way::Right);
    ExpectArrowhead(frame, "ScrollUp", 455.0f, -110.0f, 60.0f, 40.0f, Way::Up);
    ExpectArrowhead(frame, "ScrollDownOverall", 455.0f, -200.0f, 60.0f, 40.0f, Way::Down);
    const PodiumRect first = row(frame, 0);
    int nChanged = 0;
    for (int32_t y = std::max(first.y0, 0); y < std::min(first.y1, frame.nHeight); ++y)
        for (int32_t x = std::max(first.x0, 0); x < std::min(first.x1, frame.nWidth); ++x)
            nChanged += rowText(frame.At(x, y)) != rowText(nextPage.At(x, y)) ? 1 : 0;
    EXPECT_GT(nChanged, 10) << "the first row stands as it was after the page key";
    // On the next pane the podium's plinths are gone (the player's own
    // plinth stands left of the second slot).
    const BmpFrame pane = BmpFrame::FromBmp(ReadFile(folder.Path() / "Pane.bmp"));
    ASSERT_FALSE(pane.IsEmpty());
    EXPECT_EQ(CountIn(pane, plinth(1), RedDominant).first + CountIn(pane, plinth(1), BlueDominant).first, 0)
        << "the pointer's click on the tab arrow turned the pane";
    ExpectArrowhead(pane, "PlayerArrowLeft", -440.0f, -65.0f, 50.0f, 36.0f, Way::Left);
    ExpectArrowhead(pane, "PlayerArrowRight", -160.0f, -65.0f, 50.0f, 36.0f, Way::Right);
    ExpectArrowhead(pane, "TabArrowRight under the pointer", 430.0f, 212.0f, 60.0f, 40.0f, Way::Right);
}

// "QuickVersus" 2: the front end builds a match of the player's team
// against two computer stables and plays it; two runs of it agree.
TEST(ScriptedMatch, AQuickVersusMatchOfThreeTeamsPlaysTheSameTwice)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    // The teams wear their stables' gravestones and attachments: every file
    // they name loads.
    const auto prepare = [](const TempDir& root) {
        return AskForMatch(root.Path(), "# no input\n", "    ShowMovies = 0;\n    QuickVersus = 2;\n", 6, "");
    };
    TempDir a;
    if (!CopyGeneratedRoot(a))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(prepare(a));
    TempDir b;
    ASSERT_TRUE(CopyGeneratedRoot(b) && prepare(b));
    const std::vector<ScriptedRun> runs = RunAll({&a, &b}, {kLogAll, kLogAll});
    const ScriptedRun& r = runs[0];
    ASSERT_EQ(r.nExitCode, 0) << r.log;
    EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
    ASSERT_EQ(r.trace.size(), 6u) << r.log;
    std::set<std::string> teams;
    for (const std::string& line : r.trace)
        teams.insert(line.substr(0, line.find(" grub ")).substr(line.find(" team ")));
    EXPECT_EQ(teams, (std::set<std::string>{" team 0", " team 1", " team 2"}));
    EXPECT_NE(r.log.find("QuickVersus team 0 "), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("QuickVersus team 1 Mudlarks"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("QuickVersus team 2 Tinkerers"), std::string::npos) << r.log;
    EXPECT_EQ(runs[1].trace, r.trace);
    EXPECT_EQ(runs[1].hash, r.hash);
    EXPECT_FALSE(r.hash.empty());
}

TEST(ScriptedMatch, ASurrenderEndsTheRoundAndTheProgramLeavesThroughItsFlow)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir surrendered, again, snapshotted;
    constexpr uint32_t kSurrenderTurn = 3; // team 0's second turn
    if (!MakeScriptedFolder(surrendered, InputScript(1, true, kSurrenderTurn)))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeScriptedFolder(again, InputScript(1, true, kSurrenderTurn)));
    ASSERT_TRUE(MakeScriptedFolder(snapshotted, InputScript(1, true, kSurrenderTurn), "    SnapshotTurns = true;\n"));
    const std::vector<ScriptedRun> runs = RunAll({&surrendered, &again, &snapshotted}, {kLogAll, kLogAll, kLogAll});
    const ScriptedRun& s = runs[0];
    EXPECT_TRUE(s.assertions.empty()) << Joined(s.assertions);
    EXPECT_EQ(s.nExitCode, 0) << s.log;
    ASSERT_EQ(s.trace.size(), kSurrenderTurn) << s.log;
    EXPECT_EQ(s.trace.back().rfind("TurnTrace turn 3 team 0 grub 1 item Surrender ", 0), 0u) << s.trace.back();
    // The two turns before it fired and retreated; the surrender left none.
    EXPECT_EQ(CountEvents(s.log, "OnEnterRetreatTime"), kSurrenderTurn - 1);
    EXPECT_NE(s.log.find("TurnEvent OnLeavePlay"), std::string::npos);
    EXPECT_NE(s.log.find("MatchWinner alliance 1\n"), std::string::npos) << s.log;
    // The round's close logs each team's tallied kills and damage.
    for (const std::string team : {"\nTallyTeam 0 kills ", "\nTallyTeam 1 kills "})
    {
        const size_t at = s.log.find(team);
        EXPECT_NE(at, std::string::npos) << s.log;
        EXPECT_EQ(s.log.find(team, at + 1), std::string::npos) << s.log;
    }
    // Every run of the script tallies the round alike and ends in one hash.
    auto tallies = [](const std::string& log) {
        std::vector<std::string> lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("TallyTeam ", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(tallies(runs[i].log), tallies(s.log)) << i;
        EXPECT_EQ(runs[i].hash, s.hash) << i;
    }
    EXPECT_EQ(s.hash.size(), 8u);
    EXPECT_NE(s.log.find("GameFlow::StepMatchOver"), std::string::npos);
    EXPECT_NE(s.log.find("GameFlow::StepExit"), std::string::npos);
}

// The data root is read-only in use: a scripted match played in a copy
// whose files and folders are all made read-only plays to the hash of one
// played in a writable copy, changes nothing below the data root, and what
// it writes lands in its user-data folder (the run's "/USERDATA").
TEST(ScriptedMatch, AReadOnlyDataRootPlaysToTheSameHashAndIsLeftUnchanged)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir writable, readOnly, logs;
    if (!MakeScriptedFolder(writable, InputScript(1, true)))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(MakeScriptedFolder(readOnly, InputScript(1, true)));
    SetWritable(readOnly.Path(), false);
    const std::map<std::string, std::string> before = Listing(readOnly.Path());
    const std::vector<ScriptedRun> runs = RunAll({&writable, &readOnly}, {}, logs);
    const std::map<std::string, std::string> after = Listing(readOnly.Path());
    SetWritable(readOnly.Path(), true);

    ExpectPlayedThrough(runs[0]);
    ExpectPlayedThrough(runs[1]);
    EXPECT_EQ(runs[0].hash, runs[1].hash);
    EXPECT_EQ(before, after) << "the data root changed:\n" << Differences(before, after);
    // The user-data folder was made (private to the player) and holds
    // whatever the run saved; the writable copy gained nothing either.
    const std::filesystem::path user = logs.Path() / "user1";
    ASSERT_TRUE(std::filesystem::is_directory(user));
    EXPECT_EQ(std::filesystem::status(user).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    for (const auto& [path, what] : Listing(user))
        std::printf("user data: %s\n", path.c_str());
    EXPECT_FALSE(std::filesystem::exists(writable.Path() / "LocalData"));
}

// The seams of the game as a scripted match meets them. The turn logic's
// requests reach their managers: the camera follows each turn's grub and
// each turn opens its story. The seams still at their do-nothing defaults
// once the match's first round is set up are exactly the committed list, each waiting for a subsystem still to come; and turnsim,
// which starts the same units, leaves the same seams at their defaults as
// the game's set-up does.
TEST(ScriptedMatch, TheSeamsOfTheGameAreInstalledButThoseOfSubsystemsToCome)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir folder;
    if (!MakeScriptedFolder(folder, InputScript(1, true)))
        GTEST_SKIP() << "this build generates no data root";
    const ScriptedRun run = RunAll({&folder}, {kLogAll})[0];
    ExpectPlayedThrough(run);
    EXPECT_TRUE(run.assertions.empty()) << Joined(run.assertions);

    const std::vector<std::string> cameras = After(run.log, "TurnLinks GrubCamera ");
    const std::vector<std::string> stories = After(run.log, "TurnLinks TurnStory ");
    EXPECT_GE(cameras.size(), kTurns) << run.log;
    EXPECT_GE(stories.size(), kTurns);
    EXPECT_EQ(std::count(stories.begin(), stories.end(), "-1"), 0);

    const std::vector<CommittedSeam> committed = ReadCommittedSeams();
    std::vector<std::string> names;
    const std::set<std::string> toCome = {"HUD",   "payloads", "computer player", "statistics",
                                          "saves", "front end", "online",         "editor"};
    std::string owed;
    for (const CommittedSeam& seam : committed)
    {
        names.push_back(seam.name);
        if (seam.bOwed)
            owed += " " + seam.name;
        else
            EXPECT_EQ(toCome.count(seam.subsystem), 1u) << seam.name << " waits for \"" << seam.subsystem << "\"";
        EXPECT_FALSE(seam.subsystem.empty()) << seam.name;
    }
    if (!owed.empty())
        RecordProperty("OwedSeams", owed);
    const auto ByName = [](const CommittedSeam& a, const CommittedSeam& b) { return a.name < b.name; };
    EXPECT_TRUE(std::is_sorted(committed.begin(), std::find_if(committed.begin(), committed.end(),
                                                               [](const CommittedSeam& c) { return c.bOwed; }),
                               ByName));
    EXPECT_TRUE(std::is_sorted(std::find_if(committed.begin(), committed.end(),
                                            [](const CommittedSeam& c) { return c.bOwed; }),
                               committed.end(), ByName));
    std::sort(names.begin(), names.end());
    // Every subsystem has come, so the list may be empty: the audit's own
    // line shows it ran all the same.
    ASSERT_NE(run.log.find("SeamAudit match: " + std::to_string(run.seamsAtDefault.size()) + " of "), std::string::npos)
        << run.log;
    EXPECT_EQ(run.seamsAtDefault, names) << Differences(run.seamsAtDefault, names);

    // turnsim runs the program's set-up, not a round.
    const ToolRun turnsim = RunTool(std::string("'") + QOR_TURNSIM_PATH + "' --seams");
    ASSERT_EQ(turnsim.nStatus, 0) << turnsim.out;
    ASSERT_FALSE(run.seamsAtStartUp.empty()) << run.log;
    const std::vector<std::string> turnsimSeams = After(turnsim.out, "SeamAtDefault start-up ");
    EXPECT_EQ(turnsimSeams, run.seamsAtStartUp) << Differences(turnsimSeams, run.seamsAtStartUp);
}

// A match against the computer: the human side gives no input, so its turns
// run out; the computer's turns think, walk and fire through its input
// source. Two runs of the same level give the same trace and hash, and so
// does a run that takes the whole state at every turn start; no run makes
// an assertion report from the match's entry on.
TEST(ScriptedMatch, AComputerTeamPlaysItsTurnsTheSameWayEveryRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    constexpr uint32_t kComputerTurns = 4;
    TempDir a, again, snapshotted, hotSeat;
    const auto make = [&](const TempDir& root, const std::string& more) {
        return CopyGeneratedRoot(root) && AskForMatch(root.Path(), "# no input\n", "    ShowMovies = 0;\n" + more,
                                                      kComputerTurns, "common:/Levels/ComputerMatch.txt");
    };
    if (!make(a, ""))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(make(again, ""));
    ASSERT_TRUE(make(snapshotted, "    SnapshotTurns = true;\n"));
    // The same level with a 5 s hot seat before every turn.
    ASSERT_TRUE(make(hotSeat, ""));
    {
        const std::filesystem::path level = hotSeat.Path() / "commondata/Levels/ComputerMatch.txt";
        std::stringstream in;
        in << std::ifstream(level, std::ios::binary).rdbuf();
        std::string text = in.str();
        const size_t at = text.find("HotSeatTime = 0;");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen("HotSeatTime = 0;"), "HotSeatTime = 5;");
        std::ofstream(level, std::ios::binary) << text;
    }
    std::vector<ScriptedRun> runs = RunAll({&a, &again, &snapshotted, &hotSeat}, {kLogAll, kLogAll, kLogAll, kLogAll});
    const ScriptedRun withHotSeat = runs.back();
    runs.pop_back();
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(runs[i].nExitCode, 0) << runs[i].log;
        ASSERT_EQ(runs[i].trace.size(), kComputerTurns) << runs[i].log;
        EXPECT_TRUE(runs[i].assertions.empty()) << Joined(runs[i].assertions);
        // The human side takes no item; every computer turn (team 1's)
        // plays one.
        for (uint32_t t = 0; t < kComputerTurns; ++t)
            EXPECT_EQ(runs[i].trace[t].find(" item - ") == std::string::npos, t % 2 == 1) << runs[i].trace[t];
        // As each turn enters the hot seat its player is bound to the
        // computer's "AI" source on the computer's turns only: the human's
        // player takes the script feed, the computer's stays with the
        // computer after the feed has started.
        const std::vector<std::string> inputs = After(runs[i].log, "AIInput team ");
        ASSERT_GE(inputs.size(), kComputerTurns) << runs[i].log;
        for (uint32_t t = 0; t < kComputerTurns; ++t)
            EXPECT_EQ(inputs[t], t % 2 == 1 ? "1 AI" : "0 own") << t;
    }
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(runs[0].trace, runs[i].trace) << i;
        EXPECT_EQ(runs[0].hash, runs[i].hash) << i;
    }

    // With a 5 s hot seat the human side, giving no input, waits it out
    // (5 s of 33 ms steps); the computer leaves it earlier, with the one
    // step of Left its program presses once it has chosen its shot.
    ASSERT_EQ(withHotSeat.nExitCode, 0) << withHotSeat.log;
    EXPECT_TRUE(withHotSeat.assertions.empty()) << Joined(withHotSeat.assertions);
    const std::vector<std::string> seats = After(withHotSeat.log, "AIHotSeat team ");
    ASSERT_GE(seats.size(), kComputerTurns) << withHotSeat.log;
    for (uint32_t t = 0; t < kComputerTurns; ++t)
    {
        uint32_t uTeam = 9, uSteps = 0;
        ASSERT_EQ(std::sscanf(seats[t].c_str(), "%u steps %u", &uTeam, &uSteps), 2) << seats[t];
        EXPECT_EQ(uTeam, t % 2) << seats[t];
        if (uTeam == 0)
        {
            EXPECT_GE(uSteps, 5000u / 33u) << seats[t];
        }
        else
        {
            EXPECT_GT(uSteps, 0u) << seats[t];
            EXPECT_LT(uSteps, 5000u / 33u) << seats[t];
        }
    }
}

// Computer against computer over ten seeds: both teams of the computer's
// match played by the computer player (the second its "Veteran", the first
// a "Marksman"), each run with its own logic seed. Every turn of every run
// plays an item, no run makes an assertion report, each ends in a win or at
// its turn limit (20), and the seeds lead to different matches.
TEST(ScriptedMatch, ComputersPlayEachOtherOverTenSeedsAndEveryTurnPlaysAnItem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    constexpr uint32_t kTurnLimit = 20;
    constexpr size_t kSeeds = 10;
    const std::vector<std::unique_ptr<TempDir>> folders =
        SeededComputerMatches(kSeeds, kTurnLimit, "CpuCharacter;", "CpuCharacter = \"Marksman\";");
    if (folders.empty())
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_EQ(folders.size(), kSeeds);
    const std::vector<const TempDir*> pointers = Pointers(folders);
    const std::vector<ScriptedRun> runs = RunAll(pointers, std::vector<std::vector<std::string>>(kSeeds, kLogAll));
    std::set<std::string> hashes;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const ScriptedRun& r = runs[i];
        ASSERT_EQ(r.nExitCode, 0) << r.log;
        EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
        ASSERT_FALSE(r.trace.empty()) << r.log;
        EXPECT_LE(r.trace.size(), kTurnLimit) << r.log;
        // A match cut short ends with its winner.
        EXPECT_TRUE(r.trace.size() == kTurnLimit || r.log.find("MatchWinner alliance ") != std::string::npos)
            << r.log;
        for (const std::string& t : r.trace)
            EXPECT_EQ(t.find(" item - "), std::string::npos) << t;
        // Both computers are bound to their input source (the seed draws
        // which team starts).
        const std::vector<std::string> inputs = After(r.log, "AIInput team ");
        ASSERT_GE(inputs.size(), 2u) << r.log;
        EXPECT_EQ(std::set<std::string>(inputs.begin(), inputs.begin() + 2),
                  (std::set<std::string>{"0 AI", "1 AI"}));
        hashes.insert(r.hash);
    }
    EXPECT_GT(hashes.size(), 1u) << "the seeds reach the match";
}

namespace
{
// Every occurrence of `from` in the computer's match level of the root
// replaced by `to`; false when the level names none.
bool EditComputerLevel(const TempDir& root, const std::string& from, const std::string& to)
{
    const std::filesystem::path level = root.Path() / "commondata/Levels/ComputerMatch.txt";
    std::stringstream in;
    in << std::ifstream(level, std::ios::binary).rdbuf();
    std::string text = in.str();
    size_t uCount = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()), ++uCount)
        text.replace(at, from.size(), to);
    std::ofstream(level, std::ios::binary) << text;
    return uCount > 0;
}

// A computer turn's line ("AITurn team 1 grub 0 item Bazooka damage 34
// think 12 of 390 steps (3%) played at step 250 of 909"): its team, item,
// the step it played at and the turn's steps; false for a line of a turn
// that played nothing.
struct ComputerTurn
{
    uint32_t uTeam = 0;
    std::string item;
    uint32_t uPlayedAt = 0;
    uint32_t uTurnSteps = 0;
};
bool ReadComputerTurn(const std::string& line, ComputerTurn* pOut)
{
    char szItem[64] = {};
    float fDamage = 0.0f;
    uint32_t uGrub = 0, uThink = 0, uSteps = 0, uShare = 0;
    if (std::sscanf(line.c_str(), "team %u grub %u item %63s damage %f think %u of %u steps (%u%%) played at step %u of %u",
                    &pOut->uTeam, &uGrub, szItem, &fDamage, &uThink, &uSteps, &uShare, &pOut->uPlayedAt,
                    &pOut->uTurnSteps) != 9)
        return false;
    pOut->item = szItem;
    return true;
}
} // namespace

// The computer's match drawn as a window drawing five, fifteen and sixty
// frames a second would draw it (frames of 200, 66 and 16 ms of game time:
// six steps, two, and a step every other frame) and in the scripted run's
// frames of a thousand steps. Both teams are computers (a "Marksman"
// against the "Veteran") and their grubs have 600 health, so the match
// lasts its 24 turns or near them. At five frames a second the run plays the whole
// match as the thousand-step frames do, to the same trace and hash; the
// faster frames, which cost more, play its first turns (six and two) and
// think and play them alike, step for step: what the frames draw feeds
// neither the thinking nor the turn. Every computer turn plays its item
// (a shot, or a pass it chose) within two thirds of its turn time, the
// last turns as the first, and no run makes an assertion report. (A turn
// the rules take from its grub before it can play is told apart.)
TEST(ScriptedMatch, ComputersPlayEveryTurnInTimeAtFiveFifteenAndSixtyFramesASecond)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    struct Frames
    {
        const char* pszMs; // null: the scripted run's own frames
        uint32_t uTurns;
    };
    const Frames aFrames[] = {{nullptr, 24}, {"200", 24}, {"66", 6}, {"16", 2}};
    std::vector<std::unique_ptr<TempDir>> folders;
    for (const Frames& f : aFrames)
    {
        auto root = std::make_unique<TempDir>();
        const std::string frames = f.pszMs ? std::string("    ScriptedFrameMs = ") + f.pszMs + ";\n" : "";
        if (!CopyGeneratedRoot(*root) || !AskForMatch(root->Path(), "# no input\n", "    ShowMovies = 0;\n" + frames,
                                                      f.uTurns, "common:/Levels/ComputerMatch.txt"))
        {
            if (folders.empty())
                GTEST_SKIP() << "this build generates no data root";
            FAIL() << "folder for frames of " << f.pszMs << " ms";
        }
        ASSERT_TRUE(EditComputerLevel(*root, "CpuCharacter;", "CpuCharacter = \"Marksman\";"));
        ASSERT_TRUE(EditComputerLevel(*root, "Health = 100;", "Health = 600;"));
        folders.push_back(std::move(root));
    }
    const std::vector<ScriptedRun> runs =
        RunAll(Pointers(folders), std::vector<std::vector<std::string>>(folders.size(), kLogAll));
    const std::vector<std::string> wholeTurns = After(runs[0].log, "AITurn ");
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(aFrames[i].pszMs ? aFrames[i].pszMs : "33000");
        const ScriptedRun& r = runs[i];
        const uint32_t uTurns = aFrames[i].uTurns;
        ASSERT_EQ(r.nExitCode, 0) << r.log;
        EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
        // A match may end earlier, with its winner (a grub drowns whatever
        // its health).
        ASSERT_TRUE(r.trace.size() == uTurns ||
                    (r.trace.size() < uTurns && r.log.find("MatchWinner alliance ") != std::string::npos))
            << r.log;
        ASSERT_GE(r.trace.size(), std::min<size_t>(uTurns, 12u)) << r.log;
        const std::vector<std::string> turns = After(r.log, "AITurn ");
        ASSERT_EQ(turns.size(), r.trace.size()) << r.log;
        for (uint32_t t = 0; t < turns.size(); ++t)
        {
            // A turn the rules take from its grub as it begins (a flame it
            // stands in hurts it) is nobody's to play: the trace shows no
            // item and the grub's burns, and the computer says so.
            if (turns[t].find(" played nothing: the turn was taken first") != std::string::npos)
            {
                EXPECT_NE(r.trace[t].find(" item - damage "), std::string::npos) << r.trace[t];
                EXPECT_EQ(r.trace[t].find(" item - damage 0"), std::string::npos) << r.trace[t];
                continue;
            }
            ComputerTurn turn;
            ASSERT_TRUE(ReadComputerTurn(turns[t], &turn)) << t << ": " << turns[t];
            EXPECT_NE(r.trace[t].find(" item " + turn.item + " "), std::string::npos) << r.trace[t] << "\n" << turns[t];
            EXPECT_GT(turn.uTurnSteps, 0u) << turns[t];
            EXPECT_LE(turn.uPlayedAt * 3, turn.uTurnSteps * 2) << t << ": " << turns[t];
        }
        ASSERT_LE(turns.size(), wholeTurns.size());
        EXPECT_EQ(turns, std::vector<std::string>(wholeTurns.begin(), wholeTurns.begin() + turns.size()));
        ASSERT_LE(r.trace.size(), runs[0].trace.size());
        EXPECT_EQ(r.trace, std::vector<std::string>(runs[0].trace.begin(), runs[0].trace.begin() + r.trace.size()));
        if (uTurns == aFrames[0].uTurns)
        {
            EXPECT_EQ(r.hash, runs[0].hash);
        }
    }
}

// Strikes where they can hit, and no stand-off. The computer's match on
// each cavern template (its grubs placed at random, the land solid round
// it), the "Mastermind" against the "Veteran": a strike's bombs meet the
// roof, so every air or napalm strike either side calls in deals damage
// (none is called in that cannot reach). And the "Mastermind" against
// itself on the islands, with unlimited strikes on both sides, in two
// seeds: the match ends, with a winner or a draw, within 40 turns, and no
// turn of it is passed. Every turn plays an item and no run makes a report.
TEST(ScriptedMatch, StrikesAreCalledInOnlyWhereTheyHitAndStrongComputersDoNotStandOff)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    constexpr uint32_t kTurnLimit = 40;
    struct Match
    {
        const char* pszName;
        const char* pszTemplate;
        bool bMirror;
    };
    const Match aMatches[] = {{"three-bar cavern", "LandTemplate = 3;", false},
                              {"wide cavern", "LandTemplate = 2;", false},
                              {"islands", nullptr, true},
                              {"islands again", nullptr, true}};
    const std::vector<std::unique_ptr<TempDir>> folders =
        SeededComputerMatches(std::size(aMatches), kTurnLimit, "CpuCharacter;", "CpuCharacter = \"Mastermind\";");
    if (folders.empty())
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_EQ(folders.size(), std::size(aMatches));
    for (size_t i = 0; i < folders.size(); ++i)
    {
        const Match& m = aMatches[i];
        if (m.pszTemplate)
        {
            ASSERT_TRUE(EditComputerLevel(*folders[i], "LandTemplate = 1;", m.pszTemplate));
            ASSERT_TRUE(EditComputerLevel(*folders[i], "SolidOutsideMap = false;", "SolidOutsideMap = true;"));
            ASSERT_TRUE(EditComputerLevel(*folders[i], "Placement = 0;", "Placement = 1;"));
        }
        if (m.bMirror)
        {
            ASSERT_TRUE(EditComputerLevel(*folders[i], "CpuCharacter = \"Veteran\";", "CpuCharacter = \"Mastermind\";"));
        }
    }
    const std::vector<ScriptedRun> runs =
        RunAll(Pointers(folders), std::vector<std::vector<std::string>>(folders.size(), kLogAll));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const Match& m = aMatches[i];
        SCOPED_TRACE(m.pszName);
        const ScriptedRun& r = runs[i];
        ASSERT_EQ(r.nExitCode, 0) << r.log;
        EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
        ASSERT_FALSE(r.trace.empty()) << r.log;
        for (const std::string& t : r.trace)
        {
            EXPECT_EQ(t.find(" item - "), std::string::npos) << t;
            if (t.find(" item AirStrike ") != std::string::npos || t.find(" item NapalmStrike ") != std::string::npos)
            {
                EXPECT_EQ(t.find(" damage 0"), std::string::npos) << t;
            }
            if (m.bMirror)
            {
                EXPECT_EQ(t.find(" item PassTurn "), std::string::npos) << t;
            }
        }
        if (m.bMirror)
        {
            EXPECT_NE(r.log.find("MatchWinner alliance "), std::string::npos) << r.log;
            EXPECT_LE(r.trace.size(), kTurnLimit);
        }
    }
}

// A scripted run checks the game: one that makes an assertion report fails
// with its own exit code, though it plays on as a report lets it. The
// computer's match for two turns, once from the generated root and once
// from a root whose launch-point cache is empty, which the game reports
// and goes on without: the first ends with 0 and no report; the second
// plays its turns, logs its report and the count, and ends with code 6.
TEST(ScriptedMatch, ARunThatMakesAnAssertionReportFails)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    constexpr uint32_t kTurnCount = 2;
    const std::vector<std::unique_ptr<TempDir>> folders =
        SeededComputerMatches(2, kTurnCount, "CpuCharacter;", "CpuCharacter = \"Veteran\";");
    if (folders.empty())
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_EQ(folders.size(), 2u);
    // Emptied, the launch-point cache does not read: the game reports it
    // and goes on with the rows it computes.
    const std::filesystem::path cache = folders[1]->Path() / "commondata/WeaponCache.aim";
    ASSERT_TRUE(std::filesystem::is_regular_file(cache));
    std::filesystem::resize_file(cache, 0);
    const std::vector<ScriptedRun> runs = RunAll(Pointers(folders), {kLogAll, kLogAll});
    const ScriptedRun& sound = runs[0];
    const ScriptedRun& reporting = runs[1];
    EXPECT_EQ(sound.nExitCode, 0) << sound.log;
    EXPECT_EQ(sound.log.find("AssertionReport"), std::string::npos) << sound.log;
    EXPECT_EQ(sound.trace.size(), kTurnCount) << sound.log;
    EXPECT_EQ(reporting.nExitCode, 6) << reporting.log;
    EXPECT_EQ(reporting.trace.size(), kTurnCount) << reporting.log;
    const std::vector<std::string> reports = After(reporting.log, "AssertionReport ");
    ASSERT_FALSE(reports.empty()) << reporting.log;
    EXPECT_NE(reports.front().find("launch-point cache"), std::string::npos) << reports.front();
    EXPECT_EQ(After(reporting.log, "AssertionReports "),
              std::vector<std::string>{std::to_string(reports.size()) + ": the run fails"});
}

// A long run (the label "long", `QOR_LONG_TESTS=1 ctest -L long`): each of
// the five computer characters plays the computer's match against a side
// that gives no input, ten times with different logic seeds. Its alliance
// wins at least nine of the ten within 60 turns, every one of its turns
// plays an item, and no run makes a report; the mean turns to a win are
// printed per character.
TEST(ScriptedMatch, LongRunEachComputerCharacterBeatsAnIdleSideInNineMatchesOfTen)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    if (!std::getenv("QOR_LONG_TESTS"))
        GTEST_SKIP() << "a long run: QOR_LONG_TESTS=1 ctest -L long";
    constexpr uint32_t kTurnLimit = 60;
    constexpr size_t kSeeds = 10;
    for (const char* pszCharacter : {"Rookie", "Cadet", "Veteran", "Marksman", "Mastermind"})
    {
        SCOPED_TRACE(pszCharacter);
        const std::vector<std::unique_ptr<TempDir>> folders = SeededComputerMatches(
            kSeeds, kTurnLimit, "CpuCharacter = \"Veteran\";", std::string("CpuCharacter = \"") + pszCharacter + "\";");
        if (folders.empty())
            GTEST_SKIP() << "this build generates no data root";
        ASSERT_EQ(folders.size(), kSeeds);
        const std::vector<const TempDir*> pointers = Pointers(folders);
        const std::vector<ScriptedRun> runs =
            RunAll(pointers, std::vector<std::vector<std::string>>(kSeeds, kLogAll));
        uint32_t uWins = 0, uWinTurns = 0;
        for (size_t i = 0; i < runs.size(); ++i)
        {
            SCOPED_TRACE(i);
            const ScriptedRun& r = runs[i];
            ASSERT_EQ(r.nExitCode, 0) << r.log;
            EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
            for (const std::string& t : r.trace)
                if (t.find(" team 1 ") != std::string::npos)
                {
                    EXPECT_EQ(t.find(" item - "), std::string::npos) << t;
                }
            if (r.log.find("MatchWinner alliance 1\n") != std::string::npos)
            {
                ++uWins;
                uWinTurns += static_cast<uint32_t>(r.trace.size());
            }
        }
        EXPECT_GE(uWins, 9u);
        std::printf("%s won %u of %zu, a win in %.1f turns on average\n", pszCharacter, uWins, kSeeds,
                    uWins ? static_cast<double>(uWinTurns) / uWins : 0.0);
    }
}

// The arsenal's match: each turn's item, taken by its weapon panel row key,
// is used and named by the trace; crates drop and are collected and the
// mines on the landscape and those laid by the players lie armed across
// turns. The later items show what they do in their turn's log: a grenade
// thrown past the magnet is pulled, the petrol bomb, flame thrower, bunker
// buster, monolith and the animals go off, the skunk's gas and the poison
// gun's cloud poison a grub, the plug hole drains the water a water
// bomb brings down by it, a girder is set down and a second rocket yak's
// flight is steered by the keys that walk. Two runs of the script and a run that takes and
// restores the whole state at every turn start log the same trace and the
// same hash, without an assertion report from the match's entry on.
TEST(ScriptedMatch, TheArsenalsMatchUsesEachItemByItsRowKeyAndGivesOneHashThroughTurnSnapshots)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    const std::string level = "common:/Levels/PayloadMatch.txt";
    const auto make = [&](const TempDir& folder, const std::string& more) {
        return CopyGeneratedRoot(folder) &&
               AskForMatch(folder.Path(), PayloadScript(), "    ShowMovies = 0;\n" + more, kPayloadTurns, level);
    };
    TempDir a, again, snapshotted;
    if (!make(a, ""))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(make(again, ""));
    ASSERT_TRUE(make(snapshotted, "    SnapshotTurns = true;\n"));
    const std::vector<ScriptedRun> runs = RunAll({&a, &again, &snapshotted}, {kLogAll, kLogAll, kLogAll});
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const ScriptedRun& r = runs[i];
        ASSERT_EQ(r.nExitCode, 0) << r.log;
        ASSERT_EQ(r.trace.size(), kPayloadTurns) << r.log;
        EXPECT_TRUE(r.assertions.empty()) << i << ": " << Joined(r.assertions);
        ASSERT_EQ(r.hash.size(), 8u) << r.log;
        // The eighth turn's grub takes a health crate in its walk.
        const std::vector<std::string> events = TurnEvents(r.log);
        ASSERT_GT(events.size(), kPayloadCrateTurn) << r.log;
        EXPECT_NE(events[kPayloadCrateTurn].find("OnHealthCrateCollected "), std::string::npos)
            << i << ": " << events[kPayloadCrateTurn];
    }
    const ScriptedRun& r = runs[0];
    // The teams play by turns (which of a team's grubs plays depends on who
    // is still standing), each with the turn's item.
    for (uint32_t t = 0; t < kPayloadTurns; ++t)
    {
        EXPECT_EQ(r.trace[t].rfind("TurnTrace turn " + std::to_string(t + 1) + " team " + std::to_string(t % 2) + " ", 0),
                  0u)
            << r.trace[t];
        EXPECT_NE(r.trace[t].find(std::string(" item ") + c_PayloadTurns[t].pszItem + " damage "), std::string::npos)
            << r.trace[t];
        // The plane's bombs fall where its cursor was taken, on the other
        // team's island.
        if (std::string(c_PayloadTurns[t].pszItem) == "AirStrike")
        {
            EXPECT_EQ(r.trace[t].find(" damage 0"), std::string::npos) << r.trace[t];
        }
    }
    // Each later item's effect shows in its own turn: a line that is the
    // effect, or begins with it and goes on after a space.
    const std::vector<std::string> lines = TurnLines(r.log);
    ASSERT_GE(lines.size(), kPayloadTurns) << r.log;
    const auto shows = [](const std::string& turn, const std::string& effect) {
        std::istringstream in(turn);
        for (std::string line; std::getline(in, line);)
            if (line == effect || line.rfind(effect + " ", 0) == 0)
                return true;
        return false;
    };
    for (uint32_t t = 0; t < kPayloadTurns; ++t)
        for (const char* pszEffect : {c_PayloadTurns[t].pszEffect, c_PayloadTurns[t].pszAlso})
            if (pszEffect)
            {
                EXPECT_TRUE(shows(lines[t], pszEffect)) << "turn " << t + 1 << ": " << pszEffect << "\n" << lines[t];
            }
    // A magnet set down pulls nothing before it is down.
    {
        std::istringstream in(r.log);
        uint32_t uTurn = 0;
        for (std::string line; std::getline(in, line);)
        {
            uTurn += line == "TurnEvent OnEnterTurn" ? 1 : 0;
            if (line.rfind("MagnetForce ", 0) == 0)
            {
                EXPECT_GT(uTurn, kPayloadMagnetTurn) << line;
            }
        }
    }
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(r.trace, runs[i].trace) << i;
        EXPECT_EQ(r.hash, runs[i].hash) << i;
    }
    EXPECT_EQ(runs[2].turnSnapshots, std::to_string(kPayloadTurns)) << runs[2].log;
    EXPECT_EQ(runs[2].log.find("TurnSnapshot failed"), std::string::npos);
}


// A kept replay is viewed by playing its match again: the second turn's
// recording reaches temporary slot 2 when the next recording starts (the
// fourth turn's: the bazooka's turn records nothing); kept through the
// player's replay file (version 11, written and read back) and viewed, it
// plays its match from the start and the log up to the step its recording
// stopped in, where the state's hash is the one the match had there, and
// the program leaves through its flow. So too in a match whose turns are
// shown again in instant replays as they end: the shows give the live
// game back as it was, and the view repeats the match between them. The
// next start reads the kept replay from the player's file and views it to
// the same state.
TEST(ScriptedMatch, AViewedReplayPlaysItsMatchAgainToTheStateItsRecordingStoppedIn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir root, shown, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(AskForMatch(root.Path(), InputScript(1, true), "    ShowMovies = 0;\n    ViewReplay = 2;\n", 4));
    ASSERT_TRUE(CopyGeneratedRoot(shown));
    ASSERT_TRUE(AskForMatch(shown.Path(), InputScript(1, true),
                            "    ShowMovies = 0;\n    ViewReplay = 2;\n    InstantReplay = true;\n", 4));
    const std::vector<ScriptedRun> runs = RunAll({&root, &shown}, {kLogAll, kLogAll}, logs);
    std::vector<std::string> stops;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i == 0 ? "plain" : "with instant replays");
        const ScriptedRun& r = runs[i];
        ASSERT_EQ(r.nExitCode, 0) << r.log;
        ASSERT_EQ(r.trace.size(), 4u) << r.log;
        stops = After(r.log, "ReplayStop step ");
        const std::vector<std::string> views = After(r.log, "ReplayView step ");
        ASSERT_EQ(stops.size(), 3u) << r.log;
        ASSERT_EQ(views.size(), 1u) << r.log;
        EXPECT_EQ(views[0], stops[1]) << r.log;
        // Neither match nor the way between them made a report.
        EXPECT_TRUE(r.assertions.empty()) << Joined(r.assertions);
        EXPECT_EQ(After(r.log, "GameFlow::StepEnterMatch").size(), 2u);
        EXPECT_EQ(r.log.find("replay view:"), std::string::npos);
    }
    // The shows change nothing the simulation decides: the input waits
    // them out, so the turns play as they do without them.
    EXPECT_EQ(runs[1].trace, runs[0].trace);
    stops = After(runs[0].log, "ReplayStop step ");
    const std::string file = ReadFile(logs.Path() / "user0" / "replay_test.bin");
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(file.substr(0, 6), std::string("\xFF\x00\x0B\x00\x00\x00", 6));

    // The next start of the program reads the player's replay file; a run
    // with no match of its own views the kept replay (slot 6) from its first
    // front end and ends in the same state, then leaves. Its player is
    // claimed at the title without a press: a view whose log found nobody
    // to drive ended in another state.
    TempDir again, againLogs;
    ASSERT_TRUE(CopyGeneratedRoot(again));
    ASSERT_TRUE(InsertGameOptions(again.Path(), "    ShowMovies = 0;\n    ViewReplay = 6;\n"));
    std::filesystem::copy(logs.Path() / "user0", againLogs.Path() / "user0", std::filesystem::copy_options::recursive);
    const ScriptedRun viewed = RunAll({&again}, {kLogAll}, againLogs)[0];
    ASSERT_EQ(viewed.nExitCode, 0) << viewed.log;
    const std::vector<std::string> later = After(viewed.log, "ReplayView step ");
    ASSERT_EQ(later.size(), 1u) << viewed.log;
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(later[0], stops[1]);
    EXPECT_EQ(After(viewed.log, "GameFlow::StepEnterMatch").size(), 1u);
    EXPECT_TRUE(viewed.assertions.empty()) << Joined(viewed.assertions);
}

namespace
{
// A run's capture: 16-bit stereo frames at the mixer's rate.
struct Capture
{
    std::vector<int16_t> frames;
    size_t Frames() const { return frames.size() / 2; }
    // The loudness of both channels over [uFrom, uTo) frames, in dBFS.
    double Loudness(size_t uFrom, size_t uTo) const
    {
        uTo = std::min(uTo, Frames());
        if (uTo <= uFrom)
            return -120.0;
        double dSum = 0.0;
        for (size_t i = uFrom * 2; i < uTo * 2; ++i)
            dSum += static_cast<double>(frames[i]) * frames[i];
        const double dRms = std::sqrt(dSum / static_cast<double>((uTo - uFrom) * 2)) / 32768.0;
        return 20.0 * std::log10(std::max(dRms, 1e-6));
    }
    // The loudest 20 ms inside [uFrom, uTo).
    double Loudest(size_t uFrom, size_t uTo) const
    {
        constexpr size_t kSlice = 960;
        double d = -120.0;
        for (size_t u = uFrom; u < uTo; u += kSlice / 2)
            d = std::max(d, Loudness(u, u + kSlice));
        return d;
    }
    // The median 20 ms over [uFrom, uTo): the bed the sounds play over.
    double Bed(size_t uFrom, size_t uTo) const
    {
        constexpr size_t kSlice = 960;
        std::vector<double> slices;
        for (size_t u = uFrom; u + kSlice <= uTo; u += kSlice)
            slices.push_back(Loudness(u, u + kSlice));
        if (slices.empty())
            return -120.0;
        std::sort(slices.begin(), slices.end());
        return slices[slices.size() / 2];
    }
};

// What kind of sound an event of the match is, for the events a player must
// hear: a blast, a shot's launch, a splash or a grub's line; empty for the
// rest.
std::string KindOf(const std::string& path)
{
    if (path.find("/Explosion") != std::string::npos)
        return "blast";
    if (path.find("Launch") != std::string::npos || path.find("ShotgunFire") != std::string::npos)
        return "launch";
    if (path.find("/Water/Splash") != std::string::npos)
        return "splash";
    if (path.rfind("Fendle/Speech/", 0) == 0)
        return "speech";
    return "";
}
} // namespace

// A scripted match heard as it plays: the mixer captures the game's own
// output in the game's time (the run plays faster than the clock), and in
// the recording each blast, launch, splash and grub's line the match
// started is heard at its start, standing out of the bed under it, none of
// it clips, and the match's music plays under everything.
TEST(ScriptedMatch, EachBlastShotSplashAndLineOfTheMatchIsHeardOverItsMusic)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "whole matches of the game program take too long under the address sanitizer";
#endif
    TempDir root, logs;
    const std::string capturePath = logs.File("match.pcm");
    // Three turns: two shotgun shots, then a bazooka shell that bursts near
    // its grub. A frame is one step, so each sound lands within a step of
    // the step that started it.
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(AskForMatch(root.Path(), InputScript(1, true),
                            "    ShowMovies = 0;\n    ScriptedFrameMs = 33;\n    AudioCapture = \"" + capturePath +
                                "\";\n",
                            3));
    const ScriptedRun run = RunAll({&root}, {kLogAll}, logs)[0];
    ASSERT_EQ(run.nExitCode, 0) << run.log;
    ASSERT_EQ(run.trace.size(), 3u) << run.log;

    Capture capture;
    {
        const std::string bytes = ReadFile(capturePath);
        capture.frames.resize(bytes.size() / sizeof(int16_t));
        std::memcpy(capture.frames.data(), bytes.data(), capture.frames.size() * sizeof(int16_t));
    }
    // Three turns last most of a minute of game time, and the capture with
    // them.
    ASSERT_GT(capture.Frames(), 40u * 48000u) << "the capture holds " << capture.Frames() << " frames";
    if (const char* pszKeep = std::getenv("QOR_KEEP_MATCH_AUDIO"))
    {
        // For a person to listen to: the capture as a wave file.
        std::ofstream keep(pszKeep, std::ios::binary);
        const uint32_t uBytes = static_cast<uint32_t>(capture.frames.size() * sizeof(int16_t));
        const auto u32 = [&](uint32_t u) { keep.write(reinterpret_cast<const char*>(&u), 4); };
        const auto u16 = [&](uint16_t u) { keep.write(reinterpret_cast<const char*>(&u), 2); };
        keep.write("RIFF", 4);
        u32(36 + uBytes);
        keep.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(48000);
        u32(48000 * 4);
        u16(4);
        u16(16);
        keep.write("data", 4);
        u32(uBytes);
        keep.write(reinterpret_cast<const char*>(capture.frames.data()), uBytes);
        std::ofstream log(std::string(pszKeep) + ".log", std::ios::binary);
        log << run.log;
    }

    // Nothing clips: no run of three samples at full scale in a channel.
    uint32_t auRun[2] = {0, 0}, uLongest = 0;
    for (size_t i = 0; i < capture.frames.size(); ++i)
    {
        uint32_t& u = auRun[i % 2];
        u = std::abs(static_cast<int>(capture.frames[i])) >= 32767 ? u + 1 : 0;
        uLongest = std::max(uLongest, u);
    }
    EXPECT_LT(uLongest, 3u) << "the match's mix clips";

    std::map<std::string, uint32_t> heard;
    size_t uMusicFrom = SIZE_MAX;
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("AudioStart ", 0) != 0)
            continue;
        std::istringstream words(line.substr(11));
        unsigned long long uFrame = 0;
        std::string path;
        words >> uFrame >> path;
        if (path.rfind("Music/", 0) == 0 && uMusicFrom == SIZE_MAX)
            uMusicFrom = static_cast<size_t>(uFrame);
        const std::string kind = KindOf(path);
        if (kind.empty() || uFrame + 24000 > capture.Frames())
            continue;
        // Heard: the loudest 20 ms of the sound's first half second stand
        // 6 dB out of the bed of the second before it (half as loud again
        // and more), and well above silence.
        const size_t u = static_cast<size_t>(uFrame);
        const double dBed = capture.Bed(u > 48000 ? u - 48000 : 0, u);
        const double dLoudest = capture.Loudest(u, u + 24000);
        EXPECT_GT(dLoudest, dBed + 6.0) << kind << " " << path << " at frame " << u << ": " << dLoudest
                                        << " dBFS over a bed of " << dBed << " dBFS";
        EXPECT_GT(dLoudest, -35.0) << kind << " " << path << " at frame " << u;
        ++heard[kind];
    }
    // The match raised the two shotgun shots and the bazooka's launch, the
    // shell's blast on land, and the grubs' lines: each shooter's cry as it
    // fires, and the other team's remark on a turn that hurt nobody. A
    // splash is checked wherever one comes (these three turns raise none).
    EXPECT_GE(heard["launch"], 3u);
    EXPECT_GE(heard["blast"], 1u);
    EXPECT_GE(heard["speech"], 5u);

    // The match's music from its start on: no half second of the rest of
    // the capture falls silent.
    ASSERT_NE(uMusicFrom, SIZE_MAX) << "no music started";
    for (size_t u = uMusicFrom; u + 24000 <= capture.Frames(); u += 24000)
        EXPECT_GT(capture.Loudness(u, u + 24000), -45.0) << "silence at frame " << u;
}
