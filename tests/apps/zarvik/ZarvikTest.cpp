// The game program as a user meets it, headless on SDL's offscreen driver in
// a data folder the test makes: on the generated data it boots through its
// flow to the front end, and a close request takes it out through the flow
// with exit code 0; without its data it ends at the first missing file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "script/ScriptDatum.h"
#include "support/HeadlessGame.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ToolRun.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The flow's lines of the log ("GameFlow::Step..." and the bundle lines), in
// order, without their time stamps.
std::vector<std::string> FlowLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        for (const char* pszMark : {"GameFlow::", "load bundle", "unload bundle"})
        {
            const size_t at = line.find(pszMark);
            if (at != std::string::npos && (at == 0 || line[at - 1] == ' '))
            {
                lines.push_back(line.substr(at));
                break;
            }
        }
    }
    return lines;
}

struct GameRun
{
    int nExitCode = -1;
    bool bReachedFrontEnd = false;
    std::string log;
};

// Starts the game in the folder (with the extra command-line options),
// waits for the front end (and for every line of awaited to be in the log),
// runs atFrontEnd, posts a close request (SIGTERM, as the desktop's close
// does through the window system) and waits for the program to end. The
// user-data folder is the one given, else one of the run's own.
GameRun RunGameToFrontEndAndClose(const std::string& folder, const std::vector<std::string>& extra = {},
                                  const std::function<void()>& atFrontEnd = {}, const std::string& userData = "",
                                  const std::vector<std::string>& awaited = {})
{
    TempDir logs;
    const std::string logPath = logs.File("log.txt");
    const std::string runtimeDir = logs.Path().string();
    std::string program = QOR_ZARVIK_PATH;
    GameRun run;
    const pid_t pid = StartHeadlessGame(program, folder, logPath, runtimeDir,
                                        userData.empty() ? (logs.Path() / "user").string() : userData, extra);
    if (pid < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const std::string log = ReadAll(logPath);
        bool bAll = log.find("GameFlow::StepFrontEndIdle") != std::string::npos;
        for (const std::string& line : awaited)
            bAll = bAll && log.find(line) != std::string::npos;
        if (bAll)
        {
            run.bReachedFrontEnd = true;
            if (atFrontEnd)
                atFrontEnd();
            break;
        }
        int nStatus = 0;
        if (waitpid(pid, &nStatus, WNOHANG) == pid)
        {
            run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            run.log = ReadAll(logPath);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    int nStatus = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &nStatus, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    run.log = ReadAll(logPath);
    return run;
}
} // namespace

bool CopyGeneratedRoot(const TempDir& root)
{
    return CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path());
}

bool CopyGeneratedRootWithIntro(const TempDir& root)
{
    return CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path(), true);
}

// A data folder with nothing in it: the first file the game cannot do
// without, the script archive, ends it with the file-error message and a
// failure code before the front end.
TEST(Zarvik, AnEmptyDataFolderEndsAtTheFirstMissingFileWithItsMessage)
{
    TempDir root;
    const GameRun run = RunGameToFrontEndAndClose(root.Path().string());
    EXPECT_FALSE(run.bReachedFrontEnd) << run.log;
    EXPECT_NE(run.log.find("File Error! Missing or Corrupt file. Please validate and reinstall the game. "
                           "(\"common:/scripts.rpg\")"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.nExitCode, 3) << run.log;
}

TEST(Zarvik, BootsToTheFrontEndAndLeavesThroughTheFlowOnAClose)
{
    TempDir root;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    const GameRun run = RunGameToFrontEndAndClose(root.Path().string());
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    const std::vector<std::string> lines = FlowLines(run.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GameFlow::StepStart");
    // From the front end out.
    size_t at = 0;
    while (at < lines.size() && lines[at] != "GameFlow::StepFrontEndIdle")
        ++at;
    const std::vector<std::string> tail(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
    const std::vector<std::string> expected = {"GameFlow::StepFrontEndIdle",
                                               "GameFlow::StepLeave",
                                               "unload bundle \"bundles:/GuiBackMain.bdl\"",
                                               "GameFlow::StepChooseNext",
                                               "GameFlow::StepExit",
                                               "GameFlow::StepExitWait",
                                               "GameFlow::StepShutdown",
                                               "unload bundle \"bundles:/WeaponParticles.bdl\"",
                                               "unload bundle \"bundles:/In-Game.bdl\"",
                                               "unload bundle \"bundles:/Weapons.bdl\"",
                                               "unload bundle \"bundles:/SuperBundle.bdl\"",
                                               "unload bundle \"bundles:/Gui.bdl\"",
                                               "unload bundle \"bundles:/Startup.bdl\"",
                                               "unload bundle \"bundles:/core.bdl\"",
                                               "GameFlow::StepIdle"};
    EXPECT_EQ(tail, expected) << run.log;
}

TEST(Zarvik, BootsOnTheGeneratedDataRootWithoutAFailedOpen)
{
    TempDir root;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    const GameRun run = RunGameToFrontEndAndClose(root.Path().string());
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    const std::vector<std::string> lines = FlowLines(run.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GameFlow::StepStart");
    EXPECT_EQ(lines.back(), "GameFlow::StepIdle");
    // Every file the start opens is there (the kept replays, which the game
    // writes itself, are looked for quietly).
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);)
        EXPECT_EQ(line.find("could not open"), std::string::npos) << line;
    // The GUI core is up with the generated layout and language table, and
    // the front end made its first screen.
    for (const char* pszLine : {"GUI core set up", "GUI language table loaded \"data:/language/AllTextEng.bin\"",
                                "GUI layout loaded \"data:/FrontEnd.gui\"", "Front end: screen \"ScreenTitle\" created"})
        EXPECT_NE(run.log.find(pszLine), std::string::npos) << pszLine << "\n" << run.log;
    // The platform bridge opened the platform on the generated files: the
    // local target signed its gamer in.
    EXPECT_NE(run.log.find("added gamer '[Debug Only]' with result 'kResult_Running'"), std::string::npos) << run.log;
}

namespace
{
// The stored save of the local target's gamer under the user-data folder.
const char* const c_GamerFolder = "LocalData/4096";

uint32_t SizeWord(const std::string& block)
{
    uint32_t uSize = 0;
    for (int i = 3; i >= 0; --i)
        uSize = (uSize << 8) | static_cast<uint8_t>(block[block.size() - 4 + static_cast<size_t>(i)]);
    return uSize;
}

// The main data of a stored block's text, formatted; empty when the block
// does not hold a main file.
std::string StoredMainData(const std::string& block)
{
    if (block.size() != 307200 || SizeWord(block) > 307067)
        return "";
    Script::Datum* pFile = Script::Datum::LoadText(block.data(), SizeWord(block), "MainData");
    std::string text;
    if (pFile && std::string(pFile->GetName().GetText()) == "MainFile")
        if (const Script::Datum* pMain = pFile->GetChild("MainData"))
            Script::Datum::Format(pMain, text);
    if (pFile)
        pFile->Release();
    return text;
}

std::string InitialMainData(const std::string& root)
{
    const std::string init = ReadAll(root + "/commondata/InitSave.txt");
    Script::Datum* pInit = Script::Datum::LoadText(init.data(), static_cast<uint32_t>(init.size()), "InitSave");
    std::string text;
    if (const Script::Datum* pMain = pInit ? pInit->GetChild("MainData") : nullptr)
        Script::Datum::Format(pMain, text);
    if (pInit)
        pInit->Release();
    return text;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// A player's data across runs of the program: the first run stores his
// initial data, his grubs named afresh, as one 307,200-byte "MainData"; the
// next loads it (the names with it) and writes nothing; a damaged file is kept byte for byte before a fresh one replaces
// it, with a report naming the file and what is wrong.
TEST(Zarvik, APlayersDataIsStoredThenLoadedAndADamagedSaveIsKeptBeforeItIsReplaced)
{
    TempDir root;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    TempDir user;
    const std::filesystem::path gamer = user.Path() / c_GamerFolder;
    const std::string written = "save: the stored file \"MainData\" of gamer 4096 is written";
    const std::string loaded = "save: the stored file \"MainData\" of gamer 4096 is loaded";

    GameRun run = RunGameToFrontEndAndClose(root.Path().string(), {}, {}, user.Path().string(), {written});
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    const std::string first = ReadAll((gamer / "MainData.dat").string());
    ASSERT_EQ(first.size(), 307200u) << run.log;
    EXPECT_EQ(first.substr(307188, 4), "QSV1");
    const std::string initial = InitialMainData(root.Path().string());
    ASSERT_FALSE(initial.empty());
    // A new player's grubs get made-up names; the rest is the initial data.
    const std::regex title("GrubTitle = \"[^\"]*\"");
    const std::string stored = StoredMainData(first);
    EXPECT_EQ(std::regex_replace(stored, title, "GrubTitle"), std::regex_replace(initial, title, "GrubTitle"));
    EXPECT_EQ(stored.find("GrubTitle = \"Soldier 1\""), std::string::npos) << stored;
    EXPECT_EQ(stored.find("GrubTitle = \"\""), std::string::npos) << stored;

    const auto stamp = std::filesystem::last_write_time(gamer / "MainData.dat");
    run = RunGameToFrontEndAndClose(root.Path().string(), {}, {}, user.Path().string(), {loaded});
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    EXPECT_EQ(run.log.find(written), std::string::npos) << run.log;
    EXPECT_EQ(ReadAll((gamer / "MainData.dat").string()), first);
    EXPECT_EQ(std::filesystem::last_write_time(gamer / "MainData.dat"), stamp);
    EXPECT_EQ(FilesIn(gamer), std::vector<std::string>{"MainData.dat"});

    // One byte of the text changed: the check no longer matches.
    std::string damaged = first;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x20);
    {
        std::ofstream out(gamer / "MainData.dat", std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    run = RunGameToFrontEndAndClose(root.Path().string(), {}, {}, user.Path().string(), {written});
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    EXPECT_NE(run.log.find("save: the stored file \"MainData\" of gamer 4096 is damaged (bad check)"), std::string::npos)
        << run.log;
    EXPECT_EQ(ReadAll((gamer / "MainDataKept1.dat").string()), damaged);
    // The fresh file is the initial data again, with names made up anew.
    EXPECT_EQ(std::regex_replace(StoredMainData(ReadAll((gamer / "MainData.dat").string())), title, "GrubTitle"),
              std::regex_replace(initial, title, "GrubTitle"));
    EXPECT_EQ((FilesIn(gamer)), (std::vector<std::string>{"MainData.dat", "MainDataKept1.dat"}));
}

// The command line as a user meets it: "/?", "-h" and "--help" print the
// options the game reads and exit 0 without starting it; an option the game
// does not know is named in a warning on standard error and the game runs
// on to its front end, while a known one passes without a word.
TEST(Zarvik, HelpListsTheOptionsAndAnUnknownOptionIsNamedAndPassedOver)
{
    TempDir empty;
    const std::string env = "cd '" + empty.Path().string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                            "XDG_RUNTIME_DIR='" + empty.Path().string() + "' ";
    const std::string program = std::string("'") + QOR_ZARVIK_PATH + "'";
    for (const char* pszHelp : {"'/?'", "-h", "--help"})
    {
        const ToolRun help = RunTool(env + program + " " + pszHelp + " 2>/dev/null");
        EXPECT_EQ(help.nStatus, 0) << pszHelp;
        EXPECT_EQ(help.out.rfind("Usage: zarvik [options]\n", 0), 0u) << pszHelp << "\n" << help.out;
        for (const char* pszOption : {"/LOG:ALL|WARN|ERROR", "/CONFIG:", "/NOSOUND", "/LOCALE:", "/ShadowQuality:"})
            EXPECT_NE(help.out.find(pszOption), std::string::npos) << pszOption;
        // Nothing started: no file was looked for.
        EXPECT_EQ(help.out.find("File Error"), std::string::npos) << help.out;
    }

    TempDir root;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    const GameRun run =
        RunGameToFrontEndAndClose(root.Path().string(), {"/CONFIG:root:/Default.cfg", "/FOO", "/frames:2", "/NOMUSIC"});
    EXPECT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    EXPECT_NE(run.log.find("zarvik: unknown option /FOO ignored"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("zarvik: unknown option /frames:2 ignored"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("option /NOMUSIC"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("option /CONFIG"), std::string::npos) << run.log;
}

// With "/PLATFORM:Steam" the game signs in at the online service the
// command line names, as the account it names, and reaches the front end
// with that account's gamer; the service then holds the account and its
// live session. Without the option it stays on the local target (the tests
// above).
TEST(Zarvik, SignsInAtTheOnlineServiceWhenThePlatformOptionNamesIt)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TempDir root;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection look;
    ASSERT_TRUE(ConnectAsAdmin(look, service));
    const std::string key = service.KeyFile("zara");
    ASSERT_FALSE(key.empty());
    std::string alive, name;
    const GameRun run = RunGameToFrontEndAndClose(
        root.Path().string(),
        {"/PLATFORM:Steam", "/ONLINESERVICE:" + service.Address(), "/ONLINEKEY:" + key, "/ONLINEACCOUNT:zara"}, [&] {
            XServiceReplyPtr id = look.Call({"GET", "qor:account:zara"});
            if (!id || !id->Is(XServiceReply::kString))
                return;
            const std::string user(id->Text());
            if (XServiceReplyPtr reply = look.Call({"HGET", "qor:user:" + user, "name"}))
                name = std::string(reply->Text());
            if (XServiceReplyPtr reply = look.Call({"EXISTS", "qor:alive:" + user}))
                alive = std::to_string(reply->nInteger);
        });
    ASSERT_TRUE(run.bReachedFrontEnd) << run.log;
    EXPECT_EQ(run.nExitCode, 0) << run.log;
    EXPECT_NE(run.log.find("online service: signed in as 'zara' (account 'zara')"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("added gamer '[Debug Only]' with result 'kResult_Running'"), std::string::npos) << run.log;
    EXPECT_EQ(name, "zara");
    EXPECT_EQ(alive, "1") << "signed in while the game ran";
    // Leaving the game ends its session at once.
    XServiceReplyPtr id = look.Call({"GET", "qor:account:zara"});
    ASSERT_TRUE(id);
    XServiceReplyPtr after = look.Call({"EXISTS", "qor:alive:" + std::string(id->Text())});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->nInteger, 0);
}
