// The file-error handler: which failed opens are critical, that optional
// opens never reach it, and that a critical one ends a process with a
// failure code and the message in its error log.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "grubs/World/FileEventHandler.h"
#include "grubs/framework/GameIds.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "xbase/IXStream.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// Counts what reaches it, for the storage test.
class CountingHandler : public QorObject<IXFileEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(CountingHandler)
    QOR_BEGIN_INTERFACE_MAP(CountingHandler)
        QOR_INTERFACE_ENTRY(IXFileEventHandler)
    QOR_END_INTERFACE_MAP()

public:
    // The test makes this handler with new and not through a class id, so it has no class object
    // to give.
    QorClass* GetClass() override { return nullptr; }
    // The ";" after each path lets one string show how many failures arrived, for which files and
    // in what order.
    void OnOpenFailed(const char* pszPath) override { m_Paths += std::string(pszPath) + ";"; }
    std::string m_Paths;
};

LogCapture* g_pCapture = nullptr;
int g_nPipe = -1;
// A quick-exit handler takes no arguments, so the capture and the pipe reach it through the two
// globals. It does nothing until both are set.
void SendCapture()
{
    if (g_pCapture && g_nPipe >= 0)
    {
        const std::string& text = g_pCapture->Text();
        // write goes straight to the descriptor, so no text is left in a stdio buffer when the
        // process ends.
        ssize_t n = write(g_nPipe, text.data(), text.size());
        (void)n;
    }
}
} // namespace

TEST(FileEventHandler, CriticalFilesAsATable)
{
    // The near misses mark the limits of each match. Case is ignored, "local.cfg" must match to
    // its end, while "UserLandscapes" is a prefix: "userlandscapesX" is tolerated but
    // "UserLandscape" is not. "users:" does not count as "user:".
    struct Row
    {
        const char* pszPath;
        bool bCritical;
    } rows[] = {
        {"root:/CommonData/local.cfg", false},     {"ROOT:/COMMONDATA/LOCAL.CFG", false},
        {"root:/CommonData/local.cfg.bak", true},  {"zips:/data.zip", false},
        {"root:/replay_test.bin", false},          {"root:/BuildInfo.txt", false},
        {"root:/eng.txt", false},                  {"root:/spa.txt", false},
        {"root:/UserLandscapes/My.lvl", false},    {"ROOT:/userlandscapesX", false},
        {"user:/replay_test.bin", false},          {"config:/Settings.cfg", false},
        {"USER:/UserLandscapes/a.gul", false},     {"users:/x", true},
        {"root:/UserLandscape", true},             {"common:/scripts.rpg", true},
        {"data:/Bundles/Gui.bdl", true},           {"", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FileEventHandler::IsCriticalFile(r.pszPath), r.bCritical) << r.pszPath;
    // A null path counts as critical, like the empty one in the table.
    EXPECT_TRUE(FileEventHandler::IsCriticalFile(nullptr));
    // Tolerated failures pass without ending anything; a tolerated file that
    // opened but does not read is named in the log with its reason.
    FileEventHandler handler;
    // Reaching the next line is the check: a critical file would end the test process here.
    handler.OnOpenFailed("root:/eng.txt");
    LogCapture log;
    handler.OnReadFailed("root:/BuildInfo.txt", "it holds no version line");
    EXPECT_TRUE(log.Saw("the damaged file \"root:/BuildInfo.txt\" is one the game goes on without (it holds no version "
                        "line)"))
        << log.Text();
}

TEST(FileEventHandler, OptionalOpensNeverReachTheHandler)
{
    TempDir dir;
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    // The directory is new and nothing is written to it, so both opens below fail.
    pFiles->SetRoot(dir.Path().string().c_str());
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("root", "./", nullptr);
    CountingHandler* pHandler = new CountingHandler;
    pHandler->AddRef();
    pMulti->SetFileEventHandler(pHandler);
    IXStream* pStream = nullptr;
    // The two opens differ only in kStreamOpenQuiet. Both fail, but only the one without the flag
    // is reported.
    EXPECT_TRUE(XFAILED(pMulti->OpenStream("root:/missing.txt", kStreamOpenRead | kStreamOpenQuiet, &pStream)));
    EXPECT_EQ(pHandler->m_Paths, "");
    EXPECT_TRUE(XFAILED(pMulti->OpenStream("root:/missing.txt", kStreamOpenRead, &pStream)));
    EXPECT_EQ(pHandler->m_Paths, "root:/missing.txt;");
    // Detaches the handler before the test gives up its reference, so the storage is not left
    // pointing at it.
    pMulti->SetFileEventHandler(nullptr);
    pHandler->Release();
    pMulti->Release();
    pFiles->Release();
}

TEST(FileEventHandler, ACriticalFailureEndsTheProcessWithItsMessage)
{
    // The handler is made by class, as the game application makes it.
    IXFileEventHandler* pHandler = nullptr;
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_FileEventHandler, IID_IXFileEventHandler,
                                            reinterpret_cast<void**>(&pHandler)),
              S_OK);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout); // the child must not write the parent's buffered lines again
    // The failure ends the process that meets it, so it has to happen in a child. The child
    // inherits the handler made above and both ends of the pipe.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(fds[0]);
        g_nPipe = fds[1];
        // Never deleted, so the capture is still there when SendCapture runs during the exit.
        g_pCapture = new LogCapture;
        // These handlers run on quick_exit only, so the text arrives only if the process is ended
        // that way.
        std::at_quick_exit(&SendCapture);
        pHandler->OnOpenFailed("data:/Bundles/Missing.bdl");
        // If the handler did return, this would keep the child from running on into the parent's
        // tests, and the exit code 0 and empty pipe would show it.
        _exit(0); // not reached
    }
    // The read loop ends only when every write end is closed; with this one open the parent would
    // wait for ever.
    close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // The wait comes after the reading, since a child with more text than the pipe holds could not
    // exit until someone read it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code means something only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), FileEventHandler::kExitCode);
    EXPECT_NE(text.find("Missing or Corrupt file. Please validate and reinstall the game."), std::string::npos) << text;
    EXPECT_NE(text.find("data:/Bundles/Missing.bdl"), std::string::npos);
    pHandler->Release();
}
