// The play-through of the whole game, as the tests, the peak-memory
// benchmark and scripts/screenshot run it: a new player's first run from
// the title through the playable intro, the landscape editor, the team
// screens, a local match against the computer on a landscape the chooser
// generates, its debriefing and the way out; and the next run on the same
// user-data folder, which finds what the first kept, plays a match on the
// saved landscape and leaves the same way. The scripts and game
// options are written into a fresh copy of the data root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FrontEndScriptWriter.h"
#include "support/HeadlessGame.h"

namespace PlayThrough
{
// A guard against a hang, not a speed check: a loaded 2-core machine takes
// minutes to walk the menus and play the match.
inline constexpr uint32_t kTimeLimitSeconds = 600;

// The names the first run gives and the next run finds.
inline constexpr const char* kLandscape = "Hill";
inline constexpr const char* kTeam = "Hilltop";


// The versus set-up from the main menu: Deathmatch, the first computer
// stable of the add list in the second slot (down to the add entry, its
// pick list, down to the first computer stable), the round's landscape
// chosen by the chooser, "Start".
inline void ToTheChooser(FrontEndScriptWriter& w, const char* pszShot, bool bAll = false)
{
    w.Gui("Activate Play");
    w.Gui("WaitScreen ScreenVsGameMode");
    if (bAll)
    {
        w.Pass(30);
        w.Shot("GameMode");
    }
    w.Gui("Activate Deathmatch");
    w.Gui("WaitScreen ScreenVersusDeathMatch");
    w.Pass(25);
    w.Key("Down", 6, 9);
    w.Key("Return", 15, 35);
    w.Key("Down", 6, 9);
    w.Key("Return", 15, 55);
    if (pszShot)
        w.Shot(pszShot);
    w.Gui("Activate Start");
    // The chooser stands once its first landscape is generated.
    w.Gui("WaitItem LoadButton Visible");
    w.Gui("WaitItem BuildingLandscape Hidden");
    w.Pass(20);
}

// From the first round's start: the first round and its debriefing play
// (the match script's part); the second round's chooser (its back disabled
// in a later round) takes its generated landscape; the second round and the
// match's debriefing play; the set-up comes back with the same line-up, is
// pictured and left back to the main menu; Escape asks whether to leave,
// its focus on "Yes", and the program exits.
inline void ToTheWayOut(FrontEndScriptWriter& w, const char* pszSetUpShot, bool bAll = false)
{
    w.Gui("WaitItem Back Disabled");
    w.Gui("WaitItem BuildingLandscape Hidden");
    w.Pass(20);
    w.Gui("Activate Continue");
    w.Gui("WaitScreen ScreenVersusDeathMatch");
    w.Pass(30);
    if (pszSetUpShot)
        w.Shot(pszSetUpShot);
    w.Gui("Back");
    w.Gui("WaitScreen ScreenVsGameMode");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenMain");
    w.Pass(20);
    if (bAll)
    {
        // The main menu after a match, with its scene behind it again.
        w.Pass(30);
        w.Shot("MainAfterMatch");
    }
    w.Key("Escape", 6, 90);
    if (bAll)
        w.Shot("ExitQuestion");
    w.Key("Return", 6, 60);
}

// The first run (runs A and B): the title, the intro (the match script's
// first part), the editor's landscape saved as "Hill", the current team
// renamed "Hilltop", the local match (the match script's second part) with
// a generated landscape for each of its two rounds, its debriefing, the
// set-up again with the same line-up, and the way out: back to the main
// menu, Escape and "Yes" (the dialog's focus), and the program exits. With
// bAll, a picture of every screen it passes besides (scripts/screenshot
// --all): they cost frames, not steps, so the run plays as it does without.
inline std::string FirstRunScript(bool bAll = false)
{
    FrontEndScriptWriter w("the first run: intro, editor, team, a match against the computer, the way out");
    w.Gui("WaitScreen ScreenTitle");
    w.Shot("Title");
    w.Key("Return", 20, 40);
    // The intro's match plays here; the main menu follows it.
    w.Gui("WaitScreen ScreenMain");
    w.Shot("Main");
    w.Gui("Activate Customisation");
    w.Gui("WaitScreen ScreenCustomise");
    if (bAll)
    {
        w.Pass(30);
        w.Shot("Customise");
    }
    w.Gui("Activate LandscapeEditor");
    // The editor's menus once its generated landscape is built.
    w.Gui("WaitItem MainButton Visible");
    w.Gui("WaitItem TextLoading Hidden");
    w.Gui("WaitItem BuildingLandscape Hidden");
    w.Pass(30);
    if (bAll)
        w.Shot("Editor");
    // Save: the list opens on the name's entry, which takes the typing at
    // once; Return ends the name and moves to confirm.
    w.Gui("Activate MainButton");
    w.Gui("Activate Save");
    w.Gui("WaitItem TextInput Focused");
    w.Gui(std::string("Type ") + kLandscape);
    w.Gui("Press Select");
    w.Gui("WaitItem ButtonConfirm Focused");
    w.Gui("Activate ButtonConfirm");
    w.Pass(30);
    // Saved, the editor leaves without a question.
    w.Gui("Activate Back");
    w.Gui("WaitScreen ScreenCustomise");
    // The team list's focus starts on the current team; its screen renames
    // it through the keyboard, whose entry holds the old name: sixteen
    // backspaces (a name's most) clear it.
    w.Gui("Activate MyTeams");
    w.Gui("WaitScreen ScreenOrganiseTeam");
    w.Pass(20);
    if (bAll)
        w.Shot("Teams");
    w.Gui("Press Select");
    w.Gui("WaitScreen ScreenEditTeam");
    if (bAll)
    {
        w.Pass(30);
        w.Shot("EditTeam");
    }
    w.Gui("Activate RenameTeam");
    w.Pass(60);
    if (bAll)
        w.Shot("Keyboard");
    for (int i = 0; i < 16; ++i)
        w.Key("Backspace", 6, 6);
    w.Gui(std::string("Type ") + kTeam);
    w.Key("Return", 14, 16);
    w.Key("Return", 14, 60);
    w.Gui("WaitScreen ScreenOrganiseTeam");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenCustomise");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenMain");
    ToTheChooser(w, "SetUp", bAll);
    // The chooser's preview of its generated landscape, then its load list
    // (which lists "Hill" and the first run's sample), pictured open, is
    // cancelled, and the generated landscape taken.
    w.Shot("Chooser");
    w.Gui("Activate LoadButton");
    w.Gui("WaitItem ButtonCancel Focused");
    w.Shot("ChooserList");
    w.Gui("Activate ButtonCancel");
    w.Pass(30);
    w.Gui("Activate Continue");
    ToTheWayOut(w, "SetUpAgain", bAll);
    return w.Text();
}

// The next run (run C), on the first run's user-data folder: the title
// leads straight to the main menu, the team list lists "Hilltop", the
// chooser's list offers "Hill" and loads it; its match is played there and
// the run leaves by the menus.
inline std::string NextRunScript()
{
    FrontEndScriptWriter w("the next run: the team, the landscape, the way out");
    w.Gui("WaitScreen ScreenTitle");
    w.Key("Return", 20, 40);
    w.Gui("WaitScreen ScreenMain");
    w.Gui("Activate Customisation");
    w.Gui("WaitScreen ScreenCustomise");
    w.Gui("Activate MyTeams");
    w.Gui("WaitScreen ScreenOrganiseTeam");
    w.Pass(20);
    w.Gui("Back");
    w.Gui("WaitScreen ScreenCustomise");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenMain");
    ToTheChooser(w, nullptr);
    // The list's first name is "Hill" (before "Sample"); its press moves
    // the focus to confirm.
    w.Gui("Activate LoadButton");
    w.Gui("WaitItem ButtonCancel Focused");
    w.Gui(std::string("WaitText Button0.TextDescriptive ") + kLandscape);
    w.Gui("Activate Button0");
    w.Gui("WaitItem ButtonConfirm Focused");
    w.Gui("Activate ButtonConfirm");
    // Once the loaded landscape stands, the match is played on it (the
    // match script's part) and the run leaves by the menus as the first
    // does.
    w.Gui("WaitItem BuildingLandscape Hidden");
    w.Pass(30);
    w.Gui("Activate Continue");
    ToTheWayOut(w, nullptr);
    return w.Text();
}

// A line of the match script for every player slot: the keyboard's player
// is whichever slot the title's discovery gave it.
inline void EveryPlayer(std::string& out, uint32_t uStep, const char* pszChannel, int nValue)
{
    for (uint32_t p = 0; p < 7; ++p)
        out += std::to_string(uStep) + " " + std::to_string(p) + " " + pszChannel + " " + std::to_string(nValue) + "\n";
}

// An item of the weapon panel used where the grub stands, from the step
// the turn's player takes over: the row's key pressed until the item (each
// press takes the row's next item), each press once the panel has taken
// the one before, then fire; the step of the fire.
inline uint32_t UseItem(std::string& out, uint32_t uPlays, const char* pszRowKey, uint32_t uPresses)
{
    for (uint32_t u = 0; u < uPresses; ++u)
    {
        EveryPlayer(out, uPlays + 25 + 44 * u, pszRowKey, 1);
        EveryPlayer(out, uPlays + 27 + 44 * u, pszRowKey, 0);
    }
    const uint32_t uFire = uPlays + 25 + 44 * (uPresses - 1) + 35;
    EveryPlayer(out, uFire, "Fire", 1);
    EveryPlayer(out, uFire + 2, "Fire", 0);
    return uFire;
}

// The surrender: the tenth row's last item (the intro's row holds the
// pass-turn item and the surrender, a versus scheme's the swap, the grub
// choice and the pass-turn item before it).
inline uint32_t Surrender(std::string& out, uint32_t uPlays, uint32_t uPresses)
{
    return UseItem(out, uPlays, "ToggleGadget10", uPresses);
}

// A round's debriefing closed: "Select" every second from uFirst steps
// after the surrender up to uUntil (the screen stands once the round's last
// motions have settled, some 600 to 900 steps after it; the first press
// after that closes it), with a picture before the first press.
inline void CloseDebriefing(std::string& out, uint32_t uSurrendered, uint32_t uFirst, uint32_t uUntil,
                            const char* pszShot)
{
    if (pszShot)
        out += std::to_string(uSurrendered + uFirst - 20) + " Screenshot " + pszShot + "\n";
    for (uint32_t uAt = uSurrendered + uFirst; uAt + 2 < uUntil; uAt += 30)
    {
        EveryPlayer(out, uAt, "Select", 1);
        EveryPlayer(out, uAt + 2, "Select", 0);
    }
}

// Where the lines of the turns go (the intro's a few steps before its
// "TurnPlays" line at 92; the player's bazooka turn plays from 1002 and
// runs on its clock until 2770, and its lines come late in it; the
// surrenders' as their turns take over): the run's draws are seeded with 0 and
// the choosers' time is not counted, so every run plays the same match. The
// computer's team plays the first round's first turn, the player's team the
// second's (whose steps go on from where the first round's chooser held the
// script, 4599).
inline constexpr uint32_t kIntroTurnPlays = 92;
inline constexpr uint32_t kBazookaTurnPlays = 2318;
// The steps the bazooka's fire comes later than it would level, for the
// aim to be taken straight up first.
inline constexpr uint32_t kBazookaAimSteps = 30;
inline constexpr uint32_t kSurrenderTurnPlays = 4069;
inline constexpr uint32_t kSecondSurrenderTurnPlays = 8386;
// The computer's second turn of the first round (its "TurnPlays" line at
// 2788), pictured as soon after its player took over as the player's
// charge is, while it still aims and the turn's clock stands (its first
// turn has thrown and put its clock away long before its end).
inline constexpr uint32_t kComputerTurnPlays = 2782;

// The match script: the intro's part (its first turn surrendered, its
// debriefing pictured and closed), then the
// local match: its first round, the computer's turn, the player's bazooka,
// charged and let go, the computer's second turn, pictured, the player's
// surrender and the round's debriefing, pictured and closed before the
// second round's chooser holds the script (a press left over would reach
// the next round); its second round, the player's turn run out on its
// clock, the computer's turn, the player's surrender, which wins the
// computer its second round and the match, and the match's debriefing,
// pictured and closed. With bAll, pictures besides (scripts/screenshot
// --all): the player's turn at its start, the bazooka's shell climbing on
// its trail, the computer's bunker buster bursting among the player's grubs,
// and in the second round's first turn (the player's, which runs out on
// its clock) the weapon panel opened and closed again; neither the pictures
// nor the panel change what the match decides.
inline constexpr uint32_t kSecondRoundTurnPlays = 5756;
inline std::string MatchScript(bool bAll = false)
{
    std::string s = "# the intro: the first turn's player surrenders; its debriefing is closed\n";
    const uint32_t uIntroEnd = Surrender(s, kIntroTurnPlays, 2);
    CloseDebriefing(s, uIntroEnd, 1000, uIntroEnd + 3000, "IntroDebriefing");
    s += "NextMatch\n# the local match's first round: the computer's turn, then the player's bazooka\n";
    if (bAll)
        s += std::to_string(kBazookaTurnPlays + 10) + " Screenshot TurnStart\n";
    EveryPlayer(s, kBazookaTurnPlays + 12, "ToggleGadget1", 1);
    EveryPlayer(s, kBazookaTurnPlays + 14, "ToggleGadget1", 0);
    // The bazooka comes level; Up held 50 steps (2 degrees a step, held
    // past the 45 it takes) points it straight up, where the shell climbs
    // and falls back near the player's grub.
    EveryPlayer(s, kBazookaTurnPlays + 16, "AimUpDown", 1);
    EveryPlayer(s, kBazookaTurnPlays + 66, "AimUpDown", 0);
    s += std::to_string(kBazookaTurnPlays + 40 + kBazookaAimSteps) + " Screenshot ChargeEarly\n";
    EveryPlayer(s, kBazookaTurnPlays + 42 + kBazookaAimSteps, "Fire", 1);
    s += std::to_string(kBazookaTurnPlays + 64 + kBazookaAimSteps) + " Screenshot ChargeLate\n";
    EveryPlayer(s, kBazookaTurnPlays + 68 + kBazookaAimSteps, "Fire", 0);
    if (bAll)
        s += std::to_string(kBazookaTurnPlays + 80 + kBazookaAimSteps) + " Screenshot InFlight\n";
    s += "# the computer's second turn, pictured, then the player surrenders the round\n";
    s += std::to_string(kComputerTurnPlays + 40) + " Screenshot ComputerTurn\n";
    if (bAll)
        s += std::to_string(kComputerTurnPlays + 128) + " Screenshot Blast\n";
    const uint32_t uEnd = Surrender(s, kSurrenderTurnPlays, 4);
    CloseDebriefing(s, uEnd, 1000, uEnd + 1060, "Debriefing");
    s += "# the second round: the player's turn runs out, the computer's turn, then the player surrenders the match\n";
    if (bAll)
    {
        EveryPlayer(s, kSecondRoundTurnPlays + 40, "EquipPanel", 1);
        EveryPlayer(s, kSecondRoundTurnPlays + 42, "EquipPanel", 0);
        s += std::to_string(kSecondRoundTurnPlays + 50) + " Screenshot WeaponPanel\n";
        EveryPlayer(s, kSecondRoundTurnPlays + 80, "EquipPanel", 1);
        EveryPlayer(s, kSecondRoundTurnPlays + 82, "EquipPanel", 0);
    }
    const uint32_t uMatchEnd = Surrender(s, kSecondSurrenderTurnPlays, 4);
    CloseDebriefing(s, uMatchEnd, 1000, uMatchEnd + 3000, "MatchDebriefing");
    return s;
}

// The next run's match on the saved landscape, its steps found as the
// first run's are (the computer's team plays the first round's first turn,
// the player's the second's, which goes on from where the second round's
// chooser held the script, 3363): in the first round the player lays a
// mine at its grub's feet (the second row's sixth item, after the fist,
// the orb, the bat, the prod and the kamikaze), the computer plays, the
// player surrenders and the debriefing is closed; in the second the player
// surrenders its first turn, which gives the computer the match, and the
// match's debriefing is closed. Each debriefing is pictured before it is
// closed, as the first run's are: the picture's frames, a step each, give
// the round's save the time it takes on the wall clock before the close,
// so the round does not wait for it afterwards, unpaced, a thousand steps
// a frame, and the second round starts at the same step in every run.
inline constexpr uint32_t kNextMineTurnPlays = 886;
inline constexpr uint32_t kNextSurrenderTurnPlays = 2098;
inline constexpr uint32_t kNextSecondSurrenderTurnPlays = 3785;
inline std::string NextRunMatchScript()
{
    std::string s = "# the next run's match: the player's mine, then its surrender\n";
    UseItem(s, kNextMineTurnPlays, "ToggleGadget2", 6);
    const uint32_t uEnd = Surrender(s, kNextSurrenderTurnPlays, 4);
    CloseDebriefing(s, uEnd, 1000, uEnd + 1060, "NextDebriefing");
    s += "# the second round: the player surrenders the match\n";
    const uint32_t uMatchEnd = Surrender(s, kNextSecondSurrenderTurnPlays, 4);
    CloseDebriefing(s, uMatchEnd, 1000, uMatchEnd + 3000, "NextMatchDebriefing");
    return s;
}

// Writes a run's scripts into the data root (a copy of the generated one,
// the playable intro kept) and names them in its game options; false when
// they cannot be written.
inline bool Prepare(const std::filesystem::path& root, bool bNextRun = false, bool bAllPictures = false)
{
    {
        std::ofstream out(root / "commondata/PlayThroughFrontEnd.txt", std::ios::binary);
        out << (bNextRun ? NextRunScript() : FirstRunScript(bAllPictures));
        if (!out)
            return false;
    }
    {
        std::ofstream out(root / "commondata/PlayThroughMatch.txt", std::ios::binary);
        out << (bNextRun ? NextRunMatchScript() : MatchScript(bAllPictures));
        if (!out)
            return false;
    }
    return InsertGameOptions(root, std::string(kNoLegalFloor) +
                                       "    ShowMovies = 0;\n"
                                       "    FrontEndScript = \"common:/PlayThroughFrontEnd.txt\";\n"
                                       "    InputScript = \"common:/PlayThroughMatch.txt\";\n");
}
} // namespace PlayThrough
