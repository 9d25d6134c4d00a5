// The game program on a data root damaged one file at a time, headless: a
// copy of the generated root asks for a one-turn scripted match, and one
// file of each kind the game reads at start-up and in a match is cut to
// half, cut to nothing, flipped in its first bytes or in the middle of its
// body, or replaced by random bytes of its size. Every run must end by
// itself (the roots run side by side, each with a time limit), never crash,
// and either name the file and the reason in its log and exit with the
// game's failure code, or go on, where the file is one the game goes on
// without, and say so in its log. Only a damage that falls in bytes the
// format holds as plain content (samples, pixels, text) may pass unseen, and
// only for the kinds that say so below. The table of outcomes is printed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
namespace fs = std::filesystem;

enum Damage : uint32_t
{
    kHalf,
    kEmpty,
    kHead,
    kBody,
    kRandom,
    kDamageCount
};
const char* const c_apszDamage[kDamageCount] = {"cut to half", "cut to nothing", "head flipped", "body flipped",
                                                "random bytes"};

constexpr uint32_t Bit(Damage d)
{
    return 1u << d;
}

// One file of each kind the game reads. uMayPass: the damages that may read
// as the file's content without a word (why says why). pszGroup: the test
// case that damages it; the kinds are shared out over several cases so that
// the runs spread over the test command's jobs.
struct Kind
{
    const char* pszGroup;
    const char* pszFile;
    bool bInMatch;
    uint32_t uMayPass;
    const char* pszWhy;
};
const Kind c_Kinds[] = {
    // Start-up.
    {"StartUpOptions", "commondata/scripts.rpg", false, Bit(kHead) | Bit(kBody),
     "its one entry, which the game never reads"},
    {"StartUpOptions", "Default.cfg", false, Bit(kHalf), "a cut between options leaves valid options"},
    {"StartUpOptions", "BuildInfo.txt", false, 0, nullptr},
    {"StartUpOptions", "commondata/Platform.txt", false, 0, nullptr},
    {"StartUpBundles", "DataPC/Bundles/BundleStrings.qor", false, Bit(kBody), "the text of its names"},
    {"StartUpBundles", "DataPC/Bundles/core.bdl", false, Bit(kBody), "vertex and pixel data"},
    {"StartUpBundles", "DataPC/FrontEnd.gui", false, Bit(kBody), "the values of its items"},
    {"StartUpBundles", "DataPC/language/AllTextEng.bin", false, Bit(kBody), "the text of its strings"},
    {"StartUpSoundAndScenes", "Audio/PC/Grubs.proj", false, 0, nullptr},
    {"StartUpSoundAndScenes", "Audio/PC/ExplosionMedium.wav", false, Bit(kBody), "samples"},
    {"StartUpSoundAndScenes", "commondata/Scripts/SceneScript.xss", false, Bit(kBody),
     "names and numbers of its passes"},
    // In the match.
    {"MatchLevelAndStory", "commondata/Levels/ScriptedMatch.txt", true, 0, nullptr},
    {"MatchLevelAndStory", "commondata/ScriptedInput.txt", true, 0, nullptr},
    {"MatchLevelAndStory", "commondata/StoryLexicon.lef", true, 0, nullptr},
    {"MatchLevelAndStory", "commondata/StoryGrammar.lef", true, 0, nullptr},
    {"MatchLandAndWeapons", "commondata/Spans/Barrel.pob", true, 0, nullptr},
    {"MatchLandAndWeapons", "commondata/Themes/Meadow/Crust/MeadowSpan.spn", true, 0, nullptr},
    {"MatchLandAndWeapons", "commondata/Themes/Meadow/Crust/MeadowSpan.alp", true, Bit(kBody), "heights"},
    {"MatchLandAndWeapons", "commondata/WeaponCache.aim", true, Bit(kBody), "launch points"},
};
const char* const c_apszGroups[] = {"StartUpOptions", "StartUpBundles", "StartUpSoundAndScenes", "MatchLevelAndStory",
                                    "MatchLandAndWeapons"};

// The game's failure codes: a file it cannot do without, and an automatic
// run whose match ended through its abort.
const std::set<int> c_FailureCodes = {3, 4};
// The code of a run that went on to its end but made assertion reports on
// the way: a damaged file the game goes on without may be reported so, and
// the run is judged as one that went on (exit 0), its reports in its log.
constexpr int kWentOnWithReports = 6;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRunLimitSeconds = 240;
// Under the sanitizers a start costs several times as much: each kind is
// damaged one way, the ways taken in turn from kind to kind, so that every
// kind and every damage still runs there (the fuzz programs take the
// readers' bytes much further).
constexpr bool kOneDamagePerKind = true;
#else
// A guard against a run that hangs, not a speed check: the test command
// runs this beside the sanitizer build, where a start can wait minutes for
// a core.
constexpr int kRunLimitSeconds = 240;
constexpr bool kOneDamagePerKind = false;
#endif
// Roots run at once in one case: more than a share of the cores, since
// much of a start waits on the clock, but fewer than when one case ran
// them all, since the test command runs several cases at once.
constexpr size_t kSideBySide = 5;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Damaged(const std::string& bytes, Damage eDamage)
{
    std::string out = bytes;
    const size_t n = out.size();
    switch (eDamage)
    {
    case kHalf: out.resize(n / 2); break;
    case kEmpty: out.clear(); break;
    case kHead:
        for (size_t i = 0; i < std::min<size_t>(16, n); ++i)
            out[i] = static_cast<char>(out[i] ^ 0xFF);
        break;
    case kBody:
        for (size_t i = n / 2; i < std::min(n, n / 2 + 16); ++i)
            out[i] = static_cast<char>(out[i] ^ 0xFF);
        break;
    case kRandom:
    {
        std::mt19937 random(static_cast<uint32_t>(n));
        for (char& c : out)
            c = static_cast<char>(random() & 0xFF);
        break;
    }
    default: break;
    }
    return out;
}

// A log line without its time stamp ("  1234 | ").
std::string Unstamped(const std::string& line)
{
    size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    size_t digits = at;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits > at && line.compare(digits, 3, " | ") == 0)
        return line.substr(digits + 3);
    return line;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(Unstamped(line));
    return lines;
}

struct DamagedRun
{
    const Kind* pKind = nullptr; // null: the undamaged root
    Damage eDamage = kHalf;
    fs::path root;
    fs::path log;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
    bool bKilled = false;
    int nExitCode = -1;
    double fSeconds = 0.0;
};

// Starts the runs at most uAtOnce at a time and waits for them, each killed
// at its time limit.
void RunSideBySide(std::vector<DamagedRun>& runs, size_t uFirst, size_t uEnd, size_t uAtOnce,
                   const fs::path& runtime)
{
    size_t next = uFirst, running = 0, done = uFirst;
    while (done < uEnd)
    {
        while (running < uAtOnce && next < uEnd)
        {
            DamagedRun& r = runs[next];
            const fs::path rt = runtime / std::to_string(next);
            fs::create_directories(rt);
            r.start = std::chrono::steady_clock::now();
            // The configuration file named, as the game names it for
            // itself when started without arguments; a small window
            // whatever it holds (a configuration that did not read would
            // otherwise leave a full-screen one, slow to draw in software).
            r.pid = StartHeadlessGame(QOR_ZARVIK_PATH, r.root.string(), r.log.string(), rt.string(),
                                      (rt / "user").string(),
                                      {"/CONFIG:root:/Default.cfg", "/WIN", "/W:160", "/H:96"});
            ++next;
            if (r.pid < 0)
                ++done;
            else
                ++running;
        }
        for (DamagedRun& r : runs)
        {
            if (r.pid <= 0)
                continue;
            int nStatus = 0;
            const auto now = std::chrono::steady_clock::now();
            pid_t got = waitpid(r.pid, &nStatus, WNOHANG);
            if (got != r.pid && now - r.start > std::chrono::seconds(kRunLimitSeconds))
            {
                kill(r.pid, SIGKILL);
                got = waitpid(r.pid, &nStatus, 0);
                r.bKilled = true;
            }
            if (got != r.pid)
                continue;
            r.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            r.fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
            r.pid = 0;
            --running;
            ++done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The copy of the generated root every run starts from: its game options
// ask for a scripted match of one turn, without the boot movies or the
// legal screen's floor, exiting after. The turn's player fires, so the turn
// ends after the shot's retreat instead of running out its clock: a run
// plays less than half the steps and draws a frame of the match fewer,
// and the weapon's files are read in use.
bool MakeAskingRoot(const TempDir& root)
{
    return CopyGeneratedRoot(root) &&
           ScriptedMatch::AskForMatch(root.Path(), ScriptedMatch::InputScript(1, true), std::string("    ShowMovies = 0;\n") + kNoLegalFloor, 1);
}
} // namespace

// Every case runs the undamaged root first: its lines are what a damaged
// run's word must differ from, and it fills the case's shader cache.
class DamagedRoot : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DamagedRoot, EveryKindOfFileDamagedEveryWayEndsWithAWordAboutIt)
{
    TempDir asking;
    if (!MakeAskingRoot(asking))
        GTEST_SKIP() << "this build generates no data root";
    TempDir work;
    // Software rendering on one thread: the runs side by side share the
    // cores between them. The renderer's compiled shaders are kept in one
    // cache for all runs, as a user's starts keep them: the undamaged run
    // goes first and fills it.
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DIR", (work.Path() / "shader-cache").c_str(), 1);
    std::vector<DamagedRun> runs;
    runs.push_back({});
    for (const Kind& kind : c_Kinds)
    {
        // A kind in no case would go untested.
        ASSERT_NE(std::find_if(std::begin(c_apszGroups), std::end(c_apszGroups),
                               [&](const char* pszGroup) { return std::string(pszGroup) == kind.pszGroup; }),
                  std::end(c_apszGroups))
            << kind.pszFile;
        if (std::string(kind.pszGroup) != GetParam())
            continue;
        ASSERT_TRUE(fs::is_regular_file(asking.Path() / kind.pszFile)) << kind.pszFile;
        const uint32_t uTurn = static_cast<uint32_t>(&kind - c_Kinds) % kDamageCount;
        for (uint32_t d = 0; d < kDamageCount; ++d)
        {
            if (kOneDamagePerKind && d != uTurn)
                continue;
            DamagedRun r;
            r.pKind = &kind;
            r.eDamage = static_cast<Damage>(d);
            runs.push_back(r);
        }
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        DamagedRun& r = runs[i];
        r.root = work.Path() / ("root" + std::to_string(i));
        r.log = work.Path() / ("log" + std::to_string(i) + ".txt");
        // Linked, not copied: only the damaged file is a file of its own.
        fs::copy(asking.Path(), r.root, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        if (!r.pKind)
            continue;
        const fs::path file = r.root / r.pKind->pszFile;
        const std::string bytes = Damaged(ReadBytes(file), r.eDamage);
        fs::remove(file);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    RunSideBySide(runs, 0, 1, 1, work.Path() / "runtime");
    RunSideBySide(runs, 1, runs.size(), kSideBySide, work.Path() / "runtime");

    // The undamaged run: it plays its turn and exits 0; its lines are the
    // ones a damaged run's word about its file must not be among.
    const DamagedRun& plain = runs[0];
    const std::string plainLog = ReadBytes(plain.log);
    ASSERT_EQ(plain.nExitCode, 0) << plainLog;
    ASSERT_NE(plainLog.find("FinalStateHash "), std::string::npos) << plainLog;
    const std::vector<std::string> plainLines = Lines(plainLog);
    const std::set<std::string> plainSet(plainLines.begin(), plainLines.end());

    std::ostringstream table;
    table << std::left << std::setw(46) << "file" << std::setw(15) << "damage" << std::setw(30) << "outcome"
          << std::setw(7) << "time" << "what the log says\n";
    for (size_t i = 1; i < runs.size(); ++i)
    {
        const DamagedRun& r = runs[i];
        const std::string log = ReadBytes(r.log);
        const std::string name = fs::path(r.pKind->pszFile).filename().string();
        std::string word;
        for (const std::string& line : Lines(log))
            if (line.find(name) != std::string::npos && !plainSet.count(line))
            {
                word = line;
                break;
            }
        const bool bCrashed = log.find("ERROR: AddressSanitizer") != std::string::npos ||
                              log.find("runtime error:") != std::string::npos ||
                              (!r.bKilled && r.nExitCode >= 128);
        std::string outcome;
        bool bGood = false;
        if (r.bKilled)
            outcome = "HANG (killed)";
        else if (bCrashed)
            outcome = "CRASH (" + std::to_string(r.nExitCode) + ")";
        else if (r.nExitCode != 0 && r.nExitCode != kWentOnWithReports)
        {
            outcome = "reported, exit " + std::to_string(r.nExitCode);
            bGood = c_FailureCodes.count(r.nExitCode) && !word.empty();
            if (word.empty())
                outcome += ", FILE NOT NAMED";
        }
        else if (!word.empty())
        {
            outcome = r.nExitCode == 0 ? "goes on, logged" : "goes on, logged, reports";
            bGood = true;
        }
        else
        {
            bGood = (r.pKind->uMayPass & Bit(r.eDamage)) != 0;
            outcome = bGood ? "read as content" : "EXIT 0 WITHOUT A WORD";
            if (bGood)
                word = std::string("(the damage falls in ") + r.pKind->pszWhy + ")";
        }
        if (word.size() > 110)
            word = word.substr(0, 107) + "...";
        std::ostringstream seconds;
        seconds << std::fixed << std::setprecision(1) << r.fSeconds << "s";
        table << std::setw(46) << r.pKind->pszFile << std::setw(15) << c_apszDamage[r.eDamage] << std::setw(30)
              << outcome << std::setw(7) << seconds.str() << word << "\n";
        EXPECT_TRUE(bGood) << r.pKind->pszFile << ", " << c_apszDamage[r.eDamage] << ": " << outcome << "\n" << log;
    }
    std::cout << table.str();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRoot, ::testing::ValuesIn(c_apszGroups),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
