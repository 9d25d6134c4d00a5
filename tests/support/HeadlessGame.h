// Starting the game program headless, for the tests and the benchmark that
// run it as a separate process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Starts the program in the folder with its standard output and error
// written to the log file, no display or sound device, its own runtime
// folder (the game's single-instance lock lives there, so runs side by side,
// or a game the user has open, do not refuse one another) and its own
// user-data folder ("/USERDATA:<folder>": what the player's files would be,
// never the home folder of the machine the tests run on), with the further
// command-line arguments given. The child's process id, or -1 when it could
// not be made.
inline pid_t StartHeadlessGame(std::string program, const std::string& folder, const std::string& logPath,
                               const std::string& runtimeDir, const std::string& userDataDir,
                               std::vector<std::string> args = {})
{
    std::string userData = "/USERDATA:" + userDataDir;
    std::vector<char*> argv = {program.data(), userData.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nLog = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nLog < 0 || dup2(nLog, 1) < 0 || dup2(nLog, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Adds option lines ("    Name = value;\n" each) to the game options of a
// data root (a copy of the generated one); false when they cannot be edited.
inline bool InsertGameOptions(const std::filesystem::path& root, const std::string& lines)
{
    const std::filesystem::path options = root / "commondata/Scripts/GameOptions.txt";
    std::stringstream in;
    in << std::ifstream(options, std::ios::binary).rdbuf();
    std::string text = in.str();
    const size_t end = text.rfind('}');
    if (end == std::string::npos)
        return false;
    text.insert(end, lines);
    std::ofstream out(options, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The option for programs started by tests that are not about the start:
// the legal screen's floor shrinks to nothing (the screen still waits for
// what it loads).
inline constexpr const char* kNoLegalFloor = "    LegalScreenMs = 0;\n";

// The option for programs started by tests that are not about the playable
// intro (as the command line's "/NOPLAYABLEINTRO"): a new player goes from
// the title straight to the main menu, the intro left unplayed.
inline constexpr const char* kNoPlayableIntro = "    NoPlayableIntro = true;\n";

// A copy of a generated data root in the folder, so that what the game
// writes stays out of the build's root, whose legal screen keeps no floor
// (for tests about what comes after it) and which skips the playable intro
// unless asked to keep it; false when the build generates none (an empty
// path) or the copy cannot be made.
inline bool CopyDataRootWithoutLegalFloor(const std::string& generated, const std::filesystem::path& folder,
                                          bool bPlayableIntro = false)
{
    if (generated.empty() || !std::filesystem::is_directory(generated))
        return false;
    std::filesystem::copy(generated, folder, std::filesystem::copy_options::recursive);
    return InsertGameOptions(folder, std::string(kNoLegalFloor) + (bPlayableIntro ? "" : kNoPlayableIntro));
}
