// Plays the play-through's first run (support/PlayThrough.h: the title, the
// intro, the editor, the team screens and the local match against the
// computer) in the game program, headless, from a fresh copy of the
// generated data root with user-data and runtime folders of its own, until
// one of its scripts' pictures has been saved; then asks the program to end
// as a desktop's logout asks. scripts/screenshot keeps a picture of the
// match this way, so the README shows the game a player reaches.
//
//   play_through_shot <game program> <generated root> <empty folder> <picture> [argument...]
//
// The run goes in the folder (root/, user/, runtime/, log.txt); the further
// arguments go to the game program. The picture is root/<picture>.bmp.
// Exit code 0 once it is saved, 1 when the run ended or ran out of time
// without it, 2 for wrong arguments.
//
// With "--all" for the picture, the scripts take a picture of every screen
// the run passes besides (PlayThrough::Prepare's bAllPictures), the run
// plays to its own exit and every picture it saved is listed, one path a
// line, in the order they were taken; exit code 0 when the program exited
// with 0.
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/FileBytes.h"
#include "support/HeadlessGame.h"
#include "support/PlayThrough.h"
#include "support/ScriptedMatch.h"

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s <game program> <generated root> <empty folder> <picture> [argument...]\n",
                     argc > 0 ? argv[0] : "play_through_shot");
        return 2;
    }
    const std::string program = argv[1];
    const std::filesystem::path generated = argv[2];
    const std::filesystem::path folder = argv[3];
    const std::string picture = argv[4];
    const bool bAll = picture == "--all";
    const std::vector<std::string> args(argv + 5, argv + argc);
    const std::filesystem::path root = folder / "root";
    std::error_code error;
    if (!std::filesystem::is_directory(generated) || std::filesystem::exists(root))
    {
        std::fprintf(stderr, "play_through_shot: no data root at %s, or %s is in the way\n", generated.c_str(),
                     root.c_str());
        return 2;
    }
    std::filesystem::copy(generated, root, std::filesystem::copy_options::recursive, error);
    // The intro stays: the play-through is a new player's first run.
    if (error || !InsertGameOptions(root, kNoLegalFloor) || !PlayThrough::Prepare(root, false, bAll))
    {
        std::fprintf(stderr, "play_through_shot: cannot make the run's data root in %s\n", root.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder / "user");
    std::filesystem::create_directories(folder / "runtime");
    const std::filesystem::path logFile = folder / "log.txt";
    const pid_t pid = StartHeadlessGame(program, root.string(), logFile.string(), (folder / "runtime").string(),
                                        (folder / "user").string(), args);
    if (pid <= 0)
    {
        std::fprintf(stderr, "play_through_shot: cannot start %s\n", program.c_str());
        return 1;
    }
    // The program logs the picture's line once the file is written.
    const std::string saved = "Screenshot " + picture + " at step ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(PlayThrough::kTimeLimitSeconds);
    bool bSaved = false;
    int nExit = -1;
    for (;;)
    {
        bSaved = !bAll && TestFiles::ReadFile(logFile).find(saved) != std::string::npos;
        if (bSaved || std::chrono::steady_clock::now() > deadline)
            break;
        // A run that ended by itself will never take the picture.
        int nStatus = 0;
        if (waitpid(pid, &nStatus, WNOHANG) == pid)
        {
            nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (nExit < 0)
    {
        kill(pid, SIGTERM);
        nExit = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    }
    if (bAll)
    {
        // The pictures in the order the log names them as saved.
        const std::string log = TestFiles::ReadFile(logFile);
        size_t uListed = 0;
        for (size_t at = log.find("Screenshot "); at != std::string::npos; at = log.find("Screenshot ", at + 1))
        {
            const size_t end = log.find(" at step ", at);
            if (end == std::string::npos || log.find('\n', at) < end)
                continue;
            const std::filesystem::path bmp = root / (log.substr(at + 11, end - at - 11) + ".bmp");
            if (std::filesystem::exists(bmp))
            {
                std::printf("%s\n", bmp.c_str());
                ++uListed;
            }
        }
        if (nExit != 0 || uListed == 0)
        {
            std::fprintf(stderr, "play_through_shot: the run ended with %d and %zu pictures; see %s\n", nExit, uListed,
                         logFile.c_str());
            return 1;
        }
        return 0;
    }
    const std::filesystem::path bmp = root / (picture + ".bmp");
    if (!bSaved || !std::filesystem::exists(bmp))
    {
        std::fprintf(stderr, "play_through_shot: the run ended (%d) without the picture \"%s\"; see %s\n", nExit,
                     picture.c_str(), logFile.c_str());
        return 1;
    }
    std::printf("%s\n", bmp.c_str());
    return 0;
}
