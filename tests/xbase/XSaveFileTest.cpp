#include "xbase/XSaveFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "xbase/IXStream.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"

namespace
{
// Saves the text through the helper; the save's result.
HRESULT SaveText(const std::string& path, const std::string& text)
{
    XSaveFile save;
    HRESULT hr = save.Open(path.c_str());
    if (XSUCCEEDED(hr))
        hr = save.GetStream()->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr);
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    return hr;
}

// Saves the text (after the byte-order mark) through the typed writer.
HRESULT SaveThroughStreamWriter(const std::string& path, const std::string& text)
{
    StreamWriter writer;
    HRESULT hr = writer.Open(path.c_str(), false);
    if (XSUCCEEDED(hr))
        hr = writer.WriteBytes(text.data(), static_cast<uint32_t>(text.size()));
    HRESULT hrClose = writer.Close();
    return XFAILED(hr) ? hr : hrClose;
}

// Entries of the folder other than the given names (left-over temporary
// files show up here).
std::vector<std::string> Strays(const TempDir& dir, std::initializer_list<std::string> keep)
{
    std::vector<std::string> strays;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    {
        std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end())
            strays.push_back(name);
    }
    return strays;
}

class XSaveFileTest : public ::testing::Test
{
protected:
    void TearDown() override { QorResetDefaultStorage(); }
    TempDir m_Dir;
};
} // namespace

TEST_F(XSaveFileTest, SaveReplacesTheFileKeepingItsModeAndLinks)
{
    const std::string path = m_Dir.Write("settings.cfg", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(SaveText(path, "new content"), S_OK);
    EXPECT_EQ(m_Dir.Read("settings.cfg"), "new content");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Through a link: the file it names changes, the link stays a link.
    const std::string link = m_Dir.File("link.cfg");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(SaveText(link, "via link"), S_OK);
    EXPECT_EQ(m_Dir.Read("settings.cfg"), "via link");
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A new file; an abandoned save leaves the old content and no trace.
    ASSERT_EQ(SaveText(m_Dir.File("fresh.bin"), "fresh"), S_OK);
    EXPECT_EQ(m_Dir.Read("fresh.bin"), "fresh");
    {
        XSaveFile save;
        ASSERT_EQ(save.Open(path.c_str()), S_OK);
        save.GetStream()->Write("partial", 7, nullptr);
    }
    EXPECT_EQ(m_Dir.Read("settings.cfg"), "via link");
    EXPECT_TRUE(Strays(m_Dir, {"settings.cfg", "link.cfg", "fresh.bin"}).empty());
}

TEST_F(XSaveFileTest, FailedSavesLeaveTheOldFileWhole)
{
    // Every writer under a file-size limit that the new content passes: the
    // save fails and the old file is byte for byte what it was.
    struct Writer
    {
        const char* pszName;
        std::function<HRESULT(const std::string&, const std::string&)> save;
    };
    const Writer aWriters[] = {{"helper", &SaveText}, {"typed writer", &SaveThroughStreamWriter}};
    const std::string old(3000, 'o');
    const std::string big(1 << 20, 'n'); // past any C library buffer
    for (const Writer& w : aWriters)
    {
        SCOPED_TRACE(w.pszName);
        const std::string path = m_Dir.Write("target.bin", old);
        rlimit limit = {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const HRESULT hr = w.save(path, big);
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, pfnOld);
        EXPECT_TRUE(XFAILED(hr));
        EXPECT_EQ(m_Dir.Read("target.bin"), old);
        EXPECT_TRUE(Strays(m_Dir, {"target.bin"}).empty());
    }
    // A folder that does not exist: refused at the open.
    EXPECT_TRUE(XFAILED(SaveText(m_Dir.File("missing/x.bin"), "x")));
}

TEST_F(XSaveFileTest, KilledSavesNeverLeaveAPartialFile)
{
    // A child saves two large contents in turn until it is killed at a
    // random moment; the file is always one of them, whole.
    const std::string a(300 * 1024, 'a');
    const std::string b(200 * 1024, 'b');
    const std::string path = m_Dir.Write("save.bin", a);
    std::mt19937 random(12345);
    for (int nTry = 0; nTry < 12; ++nTry)
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (uint32_t i = 0;; ++i)
                SaveText(path, (i & 1) ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = m_Dir.Read("save.bin");
        EXPECT_TRUE(now == a || now == b) << "try " << nTry << ": " << now.size() << " bytes";
    }
}

// Killed saves leave their temporaries; the next save of the same
// destination removes those whose writer no longer runs, and nothing else:
// not a live process's, not this process's own, not another destination's,
// not a name of another form, not a link or a folder.
TEST_F(XSaveFileTest, TheNextSaveRemovesTemporariesOfDeadWriters)
{
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string d = std::to_string(dead);
    const std::string path = m_Dir.Write("save.bin", "old");
    for (const std::string& name : {".save.bin.save-" + d + "-0", ".save.bin.save-" + d + "-17"})
        m_Dir.Write(name, "stale");
    const std::vector<std::string> kept = {".save.bin.save-1-0",
                                           ".save.bin.save-" + std::to_string(::getpid()) + "-99999",
                                           ".other.bin.save-" + d + "-0",
                                           ".save.bin.save-" + d + "-x",
                                           ".save.bin.save-" + d + "-",
                                           "save.bin.save-" + d + "-1",
                                           ".save.bin.save-" + d + "-2.bak",
                                           ".save.bin.save-" + d + "-3",
                                           ".save.bin.save-" + d + "-4"};
    for (size_t i = 0; i + 2 < kept.size(); ++i)
        m_Dir.Write(kept[i], "keep");
    std::filesystem::create_symlink(m_Dir.File("save.bin"), m_Dir.File(kept[kept.size() - 2]));
    std::filesystem::create_directory(m_Dir.File(kept.back()));

    ASSERT_EQ(SaveText(path, "new"), S_OK);
    EXPECT_EQ(m_Dir.Read("save.bin"), "new");
    std::vector<std::string> strays = Strays(m_Dir, {"save.bin"});
    std::vector<std::string> expected = kept;
    std::sort(strays.begin(), strays.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(strays, expected);
}

TEST_F(XSaveFileTest, FoldersDoNotOpenAsStreams)
{
    IXStream* pStream = reinterpret_cast<IXStream*>(1);
    EXPECT_EQ(QorGetDefaultStorage()->OpenStream(m_Dir.Path().string().c_str(), kStreamOpenRead, &pStream),
              XE_STREAM_OPEN_FAILED);
    EXPECT_EQ(pStream, nullptr);

    // The size comes from the file, buffered bytes included.
    ASSERT_EQ(QorGetDefaultStorage()->OpenStream(m_Dir.File("s.bin").c_str(), kStreamOpenWrite, &pStream), S_OK);
    QorPtr<IXStream> hold;
    hold.Attach(pStream);
    ASSERT_EQ(pStream->Write("12345", 5, nullptr), S_OK);
    XStreamStats stats = {};
    ASSERT_EQ(pStream->Stat(&stats), S_OK);
    EXPECT_EQ(stats.nSize, 5u);
}

TEST_F(XSaveFileTest, RootedStoragesKeepEveryPathInside)
{
    m_Dir.Write("data/ok.txt", "ok");
    m_Dir.Write("data/sub/inner.txt", "in");
    m_Dir.Write("secret.txt", "secret");
    m_Dir.Write("datasibling/x.txt", "sibling");
    QorPtr<XFileSystemStorage> data(XFileSystemStorage::CreateInstance());
    data->SetRoot(m_Dir.File("data").c_str());
    IXStorage* pSubRaw = nullptr;
    ASSERT_EQ(data->OpenStorage("sub", kStreamOpenRead, &pSubRaw), S_OK);
    QorPtr<IXStorage> sub;
    sub.Attach(pSubRaw);

    // Every operation of a rooted storage, on each escape form.
    const char* apszEscapes[] = {"../secret.txt",       "..\\secret.txt",    "sub/../../secret.txt",
                                 "sub\\..\\..\\secret.txt", "..",                "C:/secret.txt",
                                 "c:secret.txt",         "/../secret.txt",    "../datasibling/x.txt"};
    for (IXStorage* pStorage : {static_cast<IXStorage*>(data.Get()), sub.Get()})
    {
        for (const char* pszPath : apszEscapes)
        {
            SCOPED_TRACE(pszPath);
            IXStream* pStream = reinterpret_cast<IXStream*>(1);
            EXPECT_EQ(pStorage->OpenStream(pszPath, kStreamOpenRead, &pStream), E_INVALIDARG);
            EXPECT_EQ(pStream, nullptr);
            EXPECT_EQ(pStorage->CreateStream(pszPath, kStreamOpenWrite | kStreamOpenCreate, &pStream), E_INVALIDARG);
            EXPECT_EQ(pStorage->OpenStream(pszPath, kStreamOpenWrite, &pStream), E_INVALIDARG);
            XSaveFile save;
            EXPECT_EQ(save.Open(pszPath, pStorage), E_INVALIDARG);
            IXStorage* pInner = reinterpret_cast<IXStorage*>(1);
            EXPECT_EQ(pStorage->OpenStorage(pszPath, kStreamOpenRead, &pInner), E_INVALIDARG);
            EXPECT_EQ(pInner, nullptr);
        }
    }
    EXPECT_EQ(m_Dir.Read("secret.txt"), "secret");
    EXPECT_EQ(m_Dir.Read("datasibling/x.txt"), "sibling");

    // Ordinary paths work, a leading separator included.
    for (const char* pszPath : {"ok.txt", "/ok.txt", "sub/inner.txt", "sub\\inner.txt", "./ok.txt", "a..b"})
    {
        SCOPED_TRACE(pszPath);
        IXStream* pStream = nullptr;
        HRESULT hr = data->OpenStream(pszPath, kStreamOpenRead, &pStream);
        if (std::string(pszPath) == "a..b")
        {
            EXPECT_EQ(hr, XE_STREAM_OPEN_FAILED); // a name, not a climb: merely missing
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        pStream->Release();
    }
    XSaveFile save;
    ASSERT_EQ(save.Open("new.txt", sub.Get()), S_OK);
    ASSERT_EQ(save.GetStream()->Write("n", 1, nullptr), S_OK);
    ASSERT_EQ(save.Commit(), S_OK);
    EXPECT_EQ(m_Dir.Read("data/sub/new.txt"), "n");

    // The default storage has no root: paths pass unchanged.
    IXStream* pStream = nullptr;
    ASSERT_EQ(QorGetDefaultStorage()->OpenStream((m_Dir.File("data") + "/../secret.txt").c_str(), kStreamOpenRead,
                                                 &pStream),
              S_OK);
    pStream->Release();
}
