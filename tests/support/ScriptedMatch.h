// The scripted match the game program plays headless, for the test that
// checks it and the benchmark that times it: the input script, the game
// options that ask for the match, and waiting for the program with a time
// limit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/FileBytes.h"
#include "support/HeadlessGame.h"

namespace ScriptedMatch
{
constexpr uint32_t kTurns = 20;
// The first turn runs from this step of the script; a turn nobody ends
// lasts its 30 s and the steps between turns.
constexpr uint32_t kFirstTurnStep = 116;
constexpr uint32_t kTurnSteps = 1016;
// A turn whose shot is fired ends by itself: the shotgun leaves the grub
// its retreat time, and the retreat and the steps between turns take some
// 280 steps from the turn's first line. With its lines this far apart each
// turn begins a good while (some 320 steps) before its first line, which
// still comes well inside its 30 s; a turn that waited for its clock would
// shift every later turn off its lines.
constexpr uint32_t kFiringTurnSteps = 600;

// The steps from one turn's lines to the next's.
constexpr uint32_t TurnPeriod(bool bFire)
{
    return bFire ? kFiringTurnSteps : kTurnSteps;
}

using TestFiles::ReadFile;

// The turns (counted from 0) whose player chooses the bazooka: every fifth,
// from the third, so that each of the four grubs fires it once.
constexpr bool IsBazookaTurn(uint32_t t)
{
    return t % 5 == 2;
}

// Every turn's player walks (right and left by turns, so the grubs stay on
// their islands) and presses aim up, the first turn's player aim
// nFirstAim (1 up, -1 down); with bFire it also chooses the shotgun by its
// row key and fires it, and the turn ends after the retreat. On the bazooka
// turns the first row's key chooses the bazooka instead, whose shell, fired
// at little power, bursts on the land close by and hurts the firing grub
// (the turn ends, with or without its retreat). The aim key is held ten
// steps, which turn the aim 20 degrees, so a run that differs in one aimed
// angle differs in that hold's direction; on the bazooka turns it is held
// on to the shot (48 steps), which takes the aim straight up from wherever
// the grub's turns before left it, so that the shell comes down close by. With uSurrenderTurn
// (counted from 1) that turn's player takes the surrender item (by the row
// key of the tenth row, pressed twice) instead and uses it.
inline std::string InputScript(int nFirstAim, bool bFire, uint32_t uSurrenderTurn = 0)
{
    std::string text = "# the scripted match\n";
    for (uint32_t t = 0; t < kTurns; ++t)
    {
        const uint32_t s = kFirstTurnStep + t * TurnPeriod(bFire);
        const uint32_t p = t % 2;
        const int nAim = t == 0 ? nFirstAim : 1;
        const auto line = [&](uint32_t uStep, const char* pszChannel, int nValue) {
            text += std::to_string(uStep) + " " + std::to_string(p) + " " + pszChannel + " " + std::to_string(nValue) + "\n";
        };
        if (bFire)
        {
            // The weapon panel's row keys: the bazooka is the first item of
            // the first row, the shotgun of the third; the surrender follows
            // the pass-turn item in the tenth, so that row's key is pressed
            // again later. The item is taken before the walk, while the grub
            // stands: a grub falling into a crater may hold no shotgun.
            const char* pszItemKey = t + 1 == uSurrenderTurn ? "ToggleGadget10"
                                     : IsBazookaTurn(t)      ? "ToggleGadget1"
                                                             : "ToggleGadget3";
            line(s + 1, pszItemKey, 1);
            line(s + 3, pszItemKey, 0);
        }
        line(s + 5, "WalkLeftRight", t % 4 < 2 ? 1 : -1);
        line(s + 20, "WalkLeftRight", 0);
        line(s + 30, "AimUpDown", nAim);
        line(bFire && IsBazookaTurn(t) && t + 1 != uSurrenderTurn ? s + 78 : s + 40, "AimUpDown", 0);
        if (bFire && t + 1 == uSurrenderTurn)
        {
            line(s + 45, "ToggleGadget10", 1);
            line(s + 47, "ToggleGadget10", 0);
        }
        if (bFire)
        {
            line(s + 80, "Fire", 1);
            line(s + 82, "Fire", 0);
        }
    }
    return text;
}

// The arsenal's match ("common:/Levels/PayloadMatch.txt"): weapon and
// health crates drop every turn, two mines lie on the landscape and each
// turn's player takes one item by the weapon panel's row keys and uses it.
// A row key pressed again takes the row's next item the team holds: the
// first row's the grenade, cluster bomb, petrol bomb and water bomb; the
// second's the mine and dynamite; the third's the flame thrower, poison gun
// and sentry gun after the shotgun; the fourth's the air strike and bunker
// buster; the fifth's the yak, mole, skunk, tortoise, rocket yak, bison and
// monolith; the eighth's the electromagnet, the ninth's the plug hole and
// the tenth's the pass-turn item, the seventh's the girder. The first team
// sets a magnet down at its grub's feet.
// Each turn begins after the crate of the turn before has dropped (the
// first after the round's own), so its lines come later than the plain
// match's and further apart.
constexpr uint32_t kPayloadTurns = 31;
constexpr uint32_t kPayloadFirstTurnStep = 316;
constexpr uint32_t kPayloadTurnSteps = 850;
// The steps Up is held to take an aim straight up from level (45 steps at 2
// degrees a step) with the walk's steps to spare, and Down to take a
// strike's (45 degrees) to 0.
constexpr uint32_t kPayloadAimUpSteps = 59;
constexpr uint32_t kPayloadStrikeAimDownSteps = 23;

// The steps a grub walks back off what it set down, unless its turn says.
constexpr uint32_t kPayloadStepsBack = 40;

// How a turn's item is used once it is taken.
enum class PayloadUse
{
    kThrow,   // walk, aim, hold Fire for the charge
    kPlace,   // walk, aim, Fire once; walk back off it
    kStrike,  // the cursor moved over the other team's island, then confirmed
    kRelease, // Fire once where the grub stands (an animal or a utility),
              // and once more later for an animal that goes off on it (or
              // takes off), then steered toward the other team
    kGirder,  // the girder held over the grub as it is taken, the cursor
              // raised and confirmed
};

struct PayloadTurn
{
    const char* pszItem;   // the trace's name of the item
    const char* pszRowKey; // the weapon panel's row key that takes it
    uint32_t uPresses;     // the presses of that key
    PayloadUse eUse;
    uint32_t uSteps;       // kThrow/kPlace: the steps walked toward the other team; kStrike, kGirder: the
                           // cursor's; kRelease: the steps steered after the second Fire
    uint32_t uHold;        // kThrow: the steps Fire is held; kRelease: the step of the second Fire (0: none);
                           // kPlace: the steps walked back off it (0: kPayloadStepsBack)
    uint32_t uAim;         // kThrow/kPlace: the aim, in degrees from straight up toward the other team;
                           // kStrike: the plane's angle, in degrees
    // What the turn's blast, cloud or drain names in the log (see the
    // effect checks), or null when it is not checked so.
    const char* pszEffect;
    // A further line the turn's log shows (its start), or null.
    const char* pszAlso = nullptr;
};
// The eighth turn's grub (the second team's second) takes a health crate
// in its walk, back off the dynamite it sets down. The thrown weapons fly
// their real range and their bombs wait out the chosen fuse, so the first
// turns' blasts go off away from the throwers and leave that grub beside a
// crate that has dropped before its turn.
constexpr uint32_t kPayloadCrateTurn = 7;
constexpr PayloadTurn c_PayloadTurns[kPayloadTurns] = {
    {"Grenade", "ToggleGadget1", 1, PayloadUse::kThrow, 10, 30, 3, nullptr},
    {"ClusterBomb", "ToggleGadget1", 2, PayloadUse::kThrow, 10, 30, 3, nullptr},
    {"Dynamite", "ToggleGadget2", 2, PayloadUse::kPlace, 10, 0, 3, nullptr},
    {"Mine", "ToggleGadget2", 1, PayloadUse::kPlace, 10, 0, 3, nullptr},
    {"Mine", "ToggleGadget2", 1, PayloadUse::kPlace, 10, 0, 6, nullptr},
    {"Grenade", "ToggleGadget1", 1, PayloadUse::kThrow, 10, 30, 6, nullptr},
    {"ClusterBomb", "ToggleGadget1", 2, PayloadUse::kThrow, 10, 30, 6, nullptr},
    // The crate turn's grub stands near its island's edge: walked back the
    // whole way off its dynamite it takes the crate and goes on over the
    // edge into the sea.
    {"Dynamite", "ToggleGadget2", 2, PayloadUse::kPlace, 10, 15, 6, nullptr},
    {"AirStrike", "ToggleGadget4", 1, PayloadUse::kStrike, 70, 0, 24, nullptr},
    {"SentryGun", "ToggleGadget3", 4, PayloadUse::kPlace, 0, 0, 9, nullptr},
    {"Electromagnet", "ToggleGadget8", 1, PayloadUse::kPlace, 10, 0, 9, nullptr},
    {"Grenade", "ToggleGadget1", 1, PayloadUse::kThrow, 10, 30, 9, nullptr},
    // A throw toward the magnet, far enough to come by it: it pulls it.
    {"Grenade", "ToggleGadget1", 1, PayloadUse::kThrow, 10, 30, 9, "MagnetForce attract"},
    {"PetrolBomb", "ToggleGadget1", 3, PayloadUse::kThrow, 10, 30, 12, "PayloadBlast PetrolBomb"},
    {"FlameThrower", "ToggleGadget3", 2, PayloadUse::kThrow, 10, 60, 12, "PayloadBlast FlameThrower"},
    {"BunkerBuster", "ToggleGadget4", 2, PayloadUse::kStrike, 45, 0, 24, "PayloadBlast BunkerBuster"},
    {"Yak", "ToggleGadget5", 1, PayloadUse::kRelease, 0, 200, 3, "PayloadBlast Yak"},
    {"Skunk", "ToggleGadget5", 3, PayloadUse::kRelease, 0, 0, 3, "PoisonCloud poisons"},
    {"PoisonGun", "ToggleGadget3", 3, PayloadUse::kThrow, 10, 4, 12, "PoisonCloud poisons"},
    // The bison goes here: from where the second team's second grub stands
    // now it rams the first team's side within the turn, where in the
    // twenty-fourth it charged on until the turn ran out and the turns after
    // it began too late for their lines.
    {"RagingBison", "ToggleGadget5", 6, PayloadUse::kRelease, 0, 0, 3, "PayloadBlast RagingBison"},
    {"Mole", "ToggleGadget5", 2, PayloadUse::kRelease, 0, 250, 3, "PayloadBlast Mole"},
    {"Tortoise", "ToggleGadget5", 4, PayloadUse::kRelease, 0, 250, 3, "PayloadBlast Tortoise"},
    {"RocketYak", "ToggleGadget5", 5, PayloadUse::kRelease, 0, 150, 3, "PayloadBlast RocketYak"},
    {"Monolith", "ToggleGadget5", 7, PayloadUse::kStrike, 65, 0, 24, "PayloadBlast Monolith"},
    // The second team sets a girder down over its grub (the gadget takes up
    // the next girder and the turn runs out on its clock), and later lets a
    // second rocket yak go that takes off soon after (its fuse is a second),
    // once it has walked clear of its grub, and steers its flight toward the
    // first team until the fuse ends it. Both of the first team's grubs
    // still stand: the first passes, the second sets a plug hole down at its
    // feet, the first passes again, and the second's water bomb, fired
    // almost straight up, comes down by its plug hole, which drains the
    // water.
    {"PassTurn", "ToggleGadget10", 1, PayloadUse::kRelease, 0, 0, 3, nullptr},
    {"Girder", "ToggleGadget7", 1, PayloadUse::kGirder, 40, 0, 0, "GirderPlaced"},
    {"PlugHole", "ToggleGadget9", 1, PayloadUse::kRelease, 0, 0, 3, nullptr},
    {"RocketYak", "ToggleGadget5", 5, PayloadUse::kRelease, 10, 93, 3, "PayloadBlast RocketYak",
     "RocketYakSteer left"},
    // (The row's key last took the pass: pressed once it would take the
    // surrender that follows, twice it comes round to the pass.)
    {"PassTurn", "ToggleGadget10", 2, PayloadUse::kRelease, 0, 0, 3, nullptr},
    {"PassTurn", "ToggleGadget10", 1, PayloadUse::kRelease, 0, 0, 3, nullptr},
    // The water bomb's water sloshes on after its turn: the turn ends once
    // the options' water timeout (seconds) has passed.
    {"WaterBomb", "ToggleGadget1", 4, PayloadUse::kThrow, 0, 12, 15, "PlugHoleDrain"}};
// The turn that sets the magnet down (its grub walks back off it).
constexpr uint32_t kPayloadMagnetTurn = 10;

// Each turn's player takes the turn's item while the grub stands and uses
// it: a thrown weapon is held for a fair throw; a placed one (mine,
// dynamite, sentry gun, electromagnet) is left at the grub's feet and the
// grub walks back off it in its retreat. A strike's player moves its cursor
// from the grub over the other team's island and confirms the target: the
// plane drops its bombs there (the monolith falls there). An animal is let
// go where the grub stands and walks off towards the grub's teammate; a
// second "Fire" sets off those that go off on it.
inline std::string PayloadScript()
{
    std::string text = "# the arsenal's match\n";
    for (uint32_t t = 0; t < kPayloadTurns; ++t)
    {
        const uint32_t s = kPayloadFirstTurnStep + t * kPayloadTurnSteps;
        const uint32_t p = t % 2;
        const int nWalk = p == 0 ? 1 : -1;
        const PayloadTurn& turn = c_PayloadTurns[t];
        // A turn's lines in step order (a key pressed a few times may still
        // be going when the walk starts).
        std::vector<std::pair<uint32_t, std::string>> lines;
        const auto line = [&](uint32_t uStep, const char* pszChannel, int nValue) {
            lines.emplace_back(uStep, std::to_string(uStep) + " " + std::to_string(p) + " " + pszChannel + " " +
                                          std::to_string(nValue) + "\n");
        };
        const auto flush = [&] {
            std::stable_sort(lines.begin(), lines.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& l : lines)
                text += l.second;
        };
        for (uint32_t k = 0; k < turn.uPresses; ++k)
        {
            line(s + 1 + 10 * k, turn.pszRowKey, 1);
            line(s + 3 + 10 * k, turn.pszRowKey, 0);
        }
        const std::string item = turn.pszItem;
        if (turn.eUse == PayloadUse::kStrike)
        {
            const uint32_t uFrom = s + 10 * turn.uPresses;
            // The plane's angle, wherever the grub's last item left the aim:
            // Down held takes it to 0, then half an Up (a degree a step) for
            // as many steps as the turn's degrees.
            const uint32_t uAimUp = uFrom + 1 + kPayloadStrikeAimDownSteps;
            line(uFrom + 1, "AimUpDown", -1);
            if (turn.uAim > 0)
                lines.emplace_back(uAimUp, std::to_string(uAimUp) + " " + std::to_string(p) + " AimUpDown 0.5\n");
            line(uAimUp + turn.uAim, "AimUpDown", 0);
            line(uFrom, "TargetLeftRight", nWalk);
            line(uFrom + turn.uSteps, "TargetLeftRight", 0);
            line(uFrom + turn.uSteps + 10, "TargetSelect", 1);
            line(uFrom + turn.uSteps + 12, "TargetSelect", 0);
            flush();
            continue;
        }
        if (turn.eUse == PayloadUse::kRelease)
        {
            const uint32_t uAt = s + 20 + 10 * turn.uPresses;
            line(uAt, "Fire", 1);
            line(uAt + 2, "Fire", 0);
            if (turn.uHold > 0)
            {
                line(s + turn.uHold, "Fire", 1);
                line(s + turn.uHold + 2, "Fire", 0);
            }
            if (turn.uHold > 0 && turn.uSteps > 0)
            {
                line(s + turn.uHold + 3, "WalkLeftRight", nWalk);
                line(s + turn.uHold + 3 + turn.uSteps, "WalkLeftRight", 0);
            }
            flush();
            continue;
        }
        if (turn.eUse == PayloadUse::kGirder)
        {
            const uint32_t uAt = s + 20 + 10 * turn.uPresses;
            line(uAt + 10, "TargetUpDown", 1);
            line(uAt + 10 + turn.uSteps, "TargetUpDown", 0);
            line(uAt + 20 + turn.uSteps, "TargetSelect", 1);
            line(uAt + 22 + turn.uSteps, "TargetSelect", 0);
            flush();
            continue;
        }
        // A longer walk starts sooner, so that it ends before the aim does.
        if (turn.uSteps > 0)
        {
            const uint32_t uWalkFrom = turn.uSteps > 10 ? s + 12 : s + 25;
            line(uWalkFrom, "WalkLeftRight", nWalk);
            line(uWalkFrom + turn.uSteps, "WalkLeftRight", 0);
        }
        // The aim, wherever the grub's last turn left it (an item's aim
        // starts level, 90 degrees from straight up): Up held from the
        // turn's first steps, through the row key's presses and the walk,
        // takes it straight up (2 degrees a step), then half a Down (1
        // degree a step) for as many steps as the turn's degrees.
        const uint32_t uAimDown = s + 2 + kPayloadAimUpSteps;
        line(s + 2, "AimUpDown", 1);
        if (turn.uAim > 0)
            lines.emplace_back(uAimDown, std::to_string(uAimDown) + " " + std::to_string(p) + " AimUpDown -0.5\n");
        line(uAimDown + turn.uAim, "AimUpDown", 0);
        // The magnet starts repelling: one "FuseNext" click, once the grub
        // stands aiming, turns it to attracting.
        if (item == "Electromagnet")
        {
            line(s + 65, "FuseNext", 1);
            line(s + 67, "FuseNext", 0);
        }
        if (turn.eUse == PayloadUse::kPlace)
        {
            line(s + 80, "Fire", 1);
            line(s + 82, "Fire", 0);
            line(s + 90, "WalkLeftRight", -nWalk);
            line(s + 90 + (turn.uHold > 0 ? turn.uHold : kPayloadStepsBack), "WalkLeftRight", 0);
        }
        else
        {
            line(s + 80, "Fire", 1);
            line(s + 80 + turn.uHold, "Fire", 0);
        }
        flush();
    }
    return text;
}

// A new folder for one run of the game program, named from the prefix in
// the temporary folder, holding a copy of the generated data root ("root")
// and a runtime folder ("runtime"); empty, with the reason in *pFailure,
// when there is no generated root or the folder cannot be made.
inline std::filesystem::path MakeRunFolder(const std::string& generated, const std::string& prefix,
                                           std::string* pFailure)
{
    if (generated.empty() || !std::filesystem::is_directory(generated))
    {
        *pFailure = "this build generates no data root";
        return {};
    }
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
    {
        *pFailure = "cannot make a folder for the run";
        return {};
    }
    const std::filesystem::path dir = pattern;
    std::filesystem::copy(generated, dir / "root", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir / "runtime");
    return dir;
}

// Writes the script into a data root (a copy of the generated one) and
// makes its game options ask for the scripted match (or the level named)
// of uTurns turns played from it, exiting after, with any further option
// lines; false when the options cannot be edited.
inline bool AskForMatch(const std::filesystem::path& root, const std::string& script,
                        const std::string& moreOptions = "", uint32_t uTurns = kTurns,
                        const std::string& level = "common:/Levels/ScriptedMatch.txt")
{
    if (!InsertGameOptions(root, "    AutoExec = true;\n    Level = \"" + level + "\";\n"
                                 "    InputScript = \"common:/ScriptedInput.txt\";\n    PlayTurns = " +
                                     std::to_string(uTurns) + ";\n" + moreOptions))
        return false;
    std::ofstream out(root / "commondata/ScriptedInput.txt", std::ios::binary);
    out << script;
    return static_cast<bool>(out);
}

// Waits for the program, killing it at the deadline: its exit code, or
// 128 + the signal that ended it.
inline int WaitOrKill(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

// The settings file's options in the smallest window the GUI lays out, for
// a run whose checks read its log and no picture: on a software renderer
// each frame costs what its pixels do.
inline const std::vector<std::string> kLogOnlyWindow = {"/CONFIG:root:/Default.cfg", "/WIN", "/W:160", "/H:96"};

// One run of the game program through its front end: the script is written
// as the root's "commondata/FrontEndScript.txt" (which its options name),
// the program starts headless with its runtime folder and user-data folder
// in logsDir (the user-data folder stays for a next run), in the smallest
// window unless the arguments say otherwise, and is stopped
// once its log holds pszLine (and, when given, pszAfter later on) or after
// 400 s, a guard against a hang rather than a speed check (a loaded 2-core
// machine takes a minute to reach the screens these runs use, and more than
// two to choose a round's landscape through the versus set-up). Its log.
inline std::string RunFrontEndScript(const std::string& program, const std::filesystem::path& root,
                                     const std::filesystem::path& logsDir, const std::string& script,
                                     const char* pszLog, const char* pszLine, const char* pszAfter = nullptr,
                                     const std::vector<std::string>& args = kLogOnlyWindow)
{
    {
        std::ofstream out(root / "commondata/FrontEndScript.txt", std::ios::binary);
        out << script;
    }
    const std::filesystem::path runtime = logsDir / "rt";
    std::filesystem::create_directories(runtime);
    const std::string logFile = (logsDir / pszLog).string();
    const pid_t pid = StartHeadlessGame(program, root.string(), logFile, runtime.string(), (logsDir / "user").string(), args);
    if (pid <= 0)
        return std::string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    const auto done = [&] {
        const std::string log = ReadFile(logFile);
        const size_t uAt = log.find(pszLine);
        return uAt != std::string::npos && (!pszAfter || log.find(pszAfter, uAt) != std::string::npos);
    };
    while (std::chrono::steady_clock::now() < deadline && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    WaitOrKill(pid, deadline);
    return ReadFile(logFile);
}
} // namespace ScriptedMatch
