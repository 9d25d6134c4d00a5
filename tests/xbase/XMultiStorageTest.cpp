/*
 * Checks the storage that sits in front of others: it turns "root:/path" into a real path and asks
 * a list of mounted storages for it in order. FakeStorage objects stand in for archives and
 * folders and write into one shared log, so a test can compare the exact sequence of calls. An
 * opened stream holds the name of the storage that answered, which OpenedBy reads back. Failed
 * opens are followed through a recording event handler. The last tests use real files in a
 * temporary folder, among them look-ahead files, whose records answer read opens in sequence
 * whatever path is asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "xbase/IXFileEventHandler.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XString.h"

namespace
{
// A storage that holds a set of paths, answers opens of them with a memory
// stream holding its own name, and records every call it gets as
// "name op path" with the quiet-missing-files counter at the time.
class FakeStorage : public QorObject<IXStorage, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(FakeStorage)
    QOR_BEGIN_INTERFACE_MAP(FakeStorage)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    // The log belongs to the caller and is shared by several fakes, which is what makes the order
    // of calls across storages visible. It has to outlive them.
    FakeStorage(const char* pszName, std::vector<std::string>* pLog, std::set<std::string> paths = {})
        : m_strName(pszName), m_pLog(pLog), m_Paths(std::move(paths))
    {
    }

    HRESULT CreateStream(const char* pszPath, uint32_t, IXStream** ppStream) override
    {
        return Answer("create", pszPath, ppStream);
    }
    HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override
    {
        // The mode is kept so that a test can see which bits reached this storage and which were
        // taken off above it.
        m_nLastOpenMode = nMode;
        return Answer("open", pszPath, ppStream);
    }
    HRESULT CreateStorage(const char* pszPath, uint32_t, IXStorage** ppStorage) override
    {
        // The two storage calls record and then fail, so a search over several storages goes on to
        // the last one.
        Record("createstorage", pszPath);
        *ppStorage = nullptr;
        return E_FAIL;
    }
    HRESULT OpenStorage(const char* pszPath, uint32_t, IXStorage** ppStorage) override
    {
        Record("openstorage", pszPath);
        *ppStorage = nullptr;
        return E_FAIL;
    }
    HRESULT EnumElements(IXStorageEnum**) override { return E_NOTIMPL; }
    HRESULT Reserved9(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnableLookAhead(bool) override { return E_NOTIMPL; }
    HRESULT SetLookAheadFile(const char*) override { return E_NOTIMPL; }
    bool Reserved12() override { return false; }
    HRESULT AddRoot(const char*, const char*, IXStorage*) override { return E_NOTIMPL; }
    HRESULT RemoveRoot(const char*) override { return E_NOTIMPL; }
    HRESULT ResolvePath(const char*, XString*, IXStorage**) override { return E_NOTIMPL; }
    HRESULT SetFileEventHandler(IXFileEventHandler*) override { return E_NOTIMPL; }

    uint32_t m_nLastOpenMode = 0;

private:
    void Record(const char* pszOp, const char* pszPath)
    {
        // The counter is read at the moment of the call, giving entries such as "zip2 open
        // DataPC/a q1". It has changed again by the time the test looks.
        m_pLog->push_back(m_strName + " " + pszOp + " " + pszPath + " q" + std::to_string(g_nQuietMissingFiles));
    }
    HRESULT Answer(const char* pszOp, const char* pszPath, IXStream** ppStream)
    {
        // Recording comes before the lookup, so misses appear in the log as well.
        Record(pszOp, pszPath);
        *ppStream = nullptr;
        // Paths are compared as exact text: "./commondata/x" and "commondata/x" are two different
        // entries. The tests use this to tell which form a storage was given.
        if (!m_Paths.count(pszPath))
            return E_FAIL;
        XMemoryStream* pStream = XMemoryStream::CreateFromData(m_strName.data(), static_cast<uint32_t>(m_strName.size()));
        // This reference goes to the caller, who has to release the stream.
        pStream->AddRef();
        *ppStream = pStream;
        return S_OK;
    }

    std::string m_strName;
    std::vector<std::string>* m_pLog;
    std::set<std::string> m_Paths;
};

// Keeps the failed paths in order of arrival. It has no OnReadFailed of its own, so an unreadable
// file reaches it through OnOpenFailed, with the path alone and no reason.
class RecordingHandler : public QorObject<IXFileEventHandler, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(RecordingHandler)
    QOR_BEGIN_INTERFACE_MAP(RecordingHandler)
        QOR_INTERFACE_ENTRY(IXFileEventHandler)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    void OnOpenFailed(const char* pszPath) override { m_Paths.push_back(pszPath); }
    std::vector<std::string> m_Paths;
};

// A read at the end of a stream can succeed with zero bytes, so success alone would not end the
// loop; the count has to be checked too.
std::string ReadAll(IXStream* pStream)
{
    std::string text;
    char aBuffer[64];
    uint32_t nRead = 0;
    while (XSUCCEEDED(pStream->Read(aBuffer, sizeof(aBuffer), &nRead)) && nRead > 0)
        text.append(aBuffer, nRead);
    return text;
}

// Opens the path and answers the opening storage's name, or "" on failure.
std::string OpenedBy(IXStorage* pStorage, const char* pszPath, uint32_t nMode)
{
    IXStream* pStream = nullptr;
    // A failed open and an opened empty stream both give "", so a test that must tell them apart
    // needs the log, the handler or the next open.
    if (XFAILED(pStorage->OpenStream(pszPath, nMode, &pStream)))
        return "";
    std::string text = ReadAll(pStream);
    pStream->Release();
    return text;
}

// Gives each test a fresh multi storage and the fakes to mount on it. The fixture holds one
// reference, taken in SetUp and given back in TearDown. The log is declared before the fakes that
// point to it, so it is destroyed after them.
class XMultiStorageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pMulti = XMultiStorage::CreateInstance();
        ASSERT_NE(m_pMulti, nullptr);
        m_pMulti->AddRef();
    }
    void TearDown() override { m_pMulti->Release(); }

    // A fake storage that lives as long as the fixture, so past the multi
    // storage's release in TearDown.
    FakeStorage& Fake(const char* pszName, std::set<std::string> paths = {})
    {
        // The fakes live on the heap, so the references handed out stay valid when the vector
        // grows.
        m_Fakes.push_back(std::make_unique<FakeStorage>(pszName, &m_Log, std::move(paths)));
        return *m_Fakes.back();
    }

    std::vector<std::string> m_Log;
    std::vector<std::unique_ptr<FakeStorage>> m_Fakes;
    XMultiStorage* m_pMulti = nullptr;
};
} // namespace

TEST_F(XMultiStorageTest, RootPathsResolve)
{
    FakeStorage& common = Fake("common");
    m_pMulti->AddRoot("root", "./", nullptr);
    m_pMulti->AddRoot("data", "DataPC/", nullptr);
    // With a storage behind the root, a caller who asks for it gets a path relative to that
    // storage: "./" and the drive "V:/" are taken off. A caller who does not ask gets the whole
    // target with "./" kept.
    m_pMulti->AddRoot("common", "./commondata", &common);
    m_pMulti->AddRoot("vdrive", "V:/games/data", &common);
    // An empty name is a root like the others and serves paths that begin with a colon.
    m_pMulti->AddRoot("", "empty/", nullptr);
    m_pMulti->AddRoot("rel", "data", nullptr);
    m_pMulti->AddRoot("user", "/home/p/.local/share/zarvik/", nullptr);
    m_pMulti->AddRoot("top", "/", nullptr);

    struct Case
    {
        const char* pszPath;
        bool bAskStorage;
        HRESULT hExpected;
        const char* pszResolved;
        bool bStorage;
    };
    // E_FAIL means that no root matched: no colon, an unknown name, or a name in other case such
    // as "Data". E_INVALIDARG means the root is known but the rest is refused. A ".." segment is
    // refused even where the path would stay inside, as in "data:Saves/..", while "..foo" is an
    // ordinary name.
    const Case aCases[] = {
        {"root:/Default.cfg", true, S_OK, "./Default.cfg", false},
        {"data:/Foo.qor", true, S_OK, "DataPC/Foo.qor", false},
        {"data:\\Foo\\\\Bar.qor", true, S_OK, "DataPC/Foo/Bar.qor", false},
        {"data:Foo//Bar.qor", false, S_OK, "DataPC/Foo/Bar.qor", false},
        {"common:/Scripts/X.lef", true, S_OK, "commondata/Scripts/X.lef", true},
        {"common:/Scripts/X.lef", false, S_OK, "./commondata/Scripts/X.lef", false},
        {"vdrive:/x.bin", true, S_OK, "games/data/x.bin", true},
        {":/a.txt", true, S_OK, "empty/a.txt", false},
        // Target and rest meet at exactly one separator, whichever ends or
        // starts with one: a target without one never reaches a sibling.
        {"rel:sibling/x", true, S_OK, "data/sibling/x", false},
        {"rel:/sibling/x", true, S_OK, "data/sibling/x", false},
        {"common:Scripts/X.lef", true, S_OK, "commondata/Scripts/X.lef", true},
        {"rel:", true, S_OK, "data", false},
        {"Default.cfg", true, E_FAIL, "", false},
        {"C:/x", true, E_FAIL, "", false},
        {"Data:/Foo.qor", true, E_FAIL, "", false},
        // The rest of a path never leaves its root.
        {"data:/etc/passwd", true, S_OK, "DataPC/etc/passwd", false},
        {"data:..foo/a..b", true, S_OK, "DataPC/..foo/a..b", false},
        {"data:../secret", true, E_INVALIDARG, "", false},
        {"data:/Saves/../../x", true, E_INVALIDARG, "", false},
        {"data:\\..\\x", true, E_INVALIDARG, "", false},
        {"data:Saves/..", true, E_INVALIDARG, "", false},
        {"data:C:/Windows/x", true, E_INVALIDARG, "", false},
        // A root on an absolute folder (the user-data folder) keeps its
        // paths absolute, and its rest still cannot climb out.
        {"user:/Saves/a.sav", true, S_OK, "/home/p/.local/share/zarvik/Saves/a.sav", false},
        {"user://Saves\\a.sav", false, S_OK, "/home/p/.local/share/zarvik/Saves/a.sav", false},
        {"user:", true, S_OK, "/home/p/.local/share/zarvik", false},
        {"user:../x", true, E_INVALIDARG, "", false},
        {"top:/etc/x", true, S_OK, "/etc/x", false},
    };
    for (const Case& c : aCases)
    {
        XString strResolved;
        // A marker that is never followed. It proves that ResolvePath writes the out argument on
        // failure too, since the check below expects null there.
        IXStorage* pStorage = reinterpret_cast<IXStorage*>(1);
        const HRESULT hr = m_pMulti->ResolvePath(c.pszPath, &strResolved, c.bAskStorage ? &pStorage : nullptr);
        EXPECT_EQ(hr, c.hExpected) << c.pszPath;
        // The text is compared on success only; the empty strings in the failing rows are
        // placeholders.
        if (XSUCCEEDED(hr))
        {
            EXPECT_STREQ(strResolved, c.pszResolved) << c.pszPath;
        }
        if (c.bAskStorage)
        {
            EXPECT_EQ(pStorage, c.bStorage ? &common : nullptr) << c.pszPath;
        }
    }
}

TEST_F(XMultiStorageTest, AddRootReplacesAndRemoveRootKeepsTheOthers)
{
    FakeStorage& first = Fake("first");
    FakeStorage& second = Fake("second");
    m_pMulti->AddRoot("a", "A/", &first);
    m_pMulti->AddRoot("b", "B/", nullptr);
    m_pMulti->AddRoot("c", "C/", nullptr);
    // A null target adds no folder in front, so "a:/x" becomes "x" from here on, and the storage
    // changes with it.
    m_pMulti->AddRoot("a", nullptr, &second); // replaced in place

    XString str;
    IXStorage* pStorage = nullptr;
    ASSERT_EQ(m_pMulti->ResolvePath("a:/x", &str, &pStorage), S_OK);
    EXPECT_STREQ(str, "x");
    EXPECT_EQ(pStorage, &second);

    m_pMulti->RemoveRoot("b");
    // Removing an unknown name has no effect. Taking out "b", which lies between the others, must
    // leave "c" and "a" as they were.
    m_pMulti->RemoveRoot("missing");
    EXPECT_EQ(m_pMulti->ResolvePath("b:/x", &str, nullptr), E_FAIL);
    ASSERT_EQ(m_pMulti->ResolvePath("c:/x", &str, nullptr), S_OK);
    EXPECT_STREQ(str, "C/x");
    ASSERT_EQ(m_pMulti->ResolvePath("a:/x", &str, nullptr), S_OK);
    EXPECT_STREQ(str, "x");
}

TEST_F(XMultiStorageTest, LaterMountsWinAndWritesTryThePreferredFirst)
{
    FakeStorage& files = Fake("files", {"DataPC/a", "DataPC/b"});
    FakeStorage& zip1 = Fake("zip1", {"DataPC/a"});
    FakeStorage& zip2 = Fake("zip2", {"DataPC/a"});
    m_pMulti->AddRoot("data", "DataPC/", nullptr);
    ASSERT_EQ(m_pMulti->AddStorage(&files), S_OK);
    // A storage has to be in the list before it can be the preferred one; the same call is refused
    // further down, after the removal.
    ASSERT_EQ(m_pMulti->SetPreferredStorage(&files), S_OK);
    ASSERT_EQ(m_pMulti->InsertStorage(&zip1), S_OK);
    ASSERT_EQ(m_pMulti->InsertStorage(&zip2), S_OK);
    // AddStorage appends and InsertStorage puts in front, so the list is zip2, zip1, files. A
    // storage already in it is refused by both calls.
    EXPECT_EQ(m_pMulti->AddStorage(&zip1), E_FAIL);
    EXPECT_EQ(m_pMulti->InsertStorage(&files), E_FAIL);
    ASSERT_EQ(m_pMulti->GetStorageCount(), 3u);
    EXPECT_EQ(m_pMulti->GetStorage(0), &zip2);

    // Reads: the newest mount first; only the last attempt counts a miss.
    EXPECT_EQ(OpenedBy(m_pMulti, "data:/a", kStreamOpenRead), "zip2");
    EXPECT_EQ(OpenedBy(m_pMulti, "data:/b", kStreamOpenRead), "files");
    // The counter is 1 while another storage is still to be asked and 0 for the last, so a file
    // that is nowhere counts as one miss and not three. "data:/a" is found in zip2 at once, and
    // the others are not asked.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"zip2 open DataPC/a q1", "zip2 open DataPC/b q1",
                                               "zip1 open DataPC/b q1", "files open DataPC/b q0"}));
    // The raised counter has to be taken back on each way out, otherwise later misses would stay
    // quiet.
    EXPECT_EQ(g_nQuietMissingFiles, 0);

    // Writes: the preferred storage, then the whole list (it again included).
    m_Log.clear();
    EXPECT_EQ(OpenedBy(m_pMulti, "data:/new", kStreamOpenWrite), "");
    // The first attempt, on the preferred storage, is quiet as well, because the list is still to
    // come.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"files open DataPC/new q1", "zip2 open DataPC/new q1",
                                               "zip1 open DataPC/new q1", "files open DataPC/new q0"}));
    m_Log.clear();
    IXStream* pStream = nullptr;
    // The path names no root and reaches the storages unchanged. The log also shows that creating
    // does not raise the quiet counter.
    EXPECT_EQ(m_pMulti->CreateStream("plain/path", kStreamOpenWrite | kStreamOpenCreate, &pStream), E_FAIL);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"files create plain/path q0", "zip2 create plain/path q0",
                                               "zip1 create plain/path q0", "files create plain/path q0"}));
    m_Log.clear();
    IXStorage* pSub = nullptr;
    EXPECT_EQ(m_pMulti->OpenStorage("sub", kStreamOpenRead, &pSub), E_FAIL);
    // The fakes refuse OpenStorage, so each storage in the list is asked once. A try at the
    // preferred one first would make it 4 entries.
    EXPECT_EQ(m_Log.size(), 3u); // a read: the list only

    // Removing the preferred storage clears it; a stranger is refused.
    EXPECT_EQ(m_pMulti->RemoveStorage(&files), S_OK);
    EXPECT_EQ(m_pMulti->GetPreferredStorage(), nullptr);
    EXPECT_EQ(m_pMulti->RemoveStorage(&files), E_FAIL);
    EXPECT_EQ(m_pMulti->SetPreferredStorage(&files), E_FAIL);
    // The order of the rest survives the removal, which matters because the order decides who
    // answers a read.
    EXPECT_EQ(m_pMulti->GetStorage(0), &zip2);
    EXPECT_EQ(m_pMulti->GetStorage(1), &zip1);
    AssertCatcher catcher;
    EXPECT_EQ(m_pMulti->GetStorage(2), nullptr);
    EXPECT_TRUE(catcher.Saw("nIndex < m_StorageArray.size()"));
}

TEST_F(XMultiStorageTest, RootStorageFirstThenTheListWithTheWholeTarget)
{
    // The two fakes know the same folder in different forms. The root's own storage is asked for
    // "commondata/...", the list for the whole target "./commondata/...", so a mix-up of the two
    // would make an open fail.
    FakeStorage& pack = Fake("pack", {"commondata/in-pack"});
    FakeStorage& files = Fake("files", {"./commondata/on-disk"});
    m_pMulti->AddStorage(&files);
    m_pMulti->AddRoot("common", "./commondata", &pack);
    EXPECT_EQ(OpenedBy(m_pMulti, "common:/in-pack", kStreamOpenRead), "pack");
    // A miss in the root's storage is not the end: the list is searched next.
    EXPECT_EQ(OpenedBy(m_pMulti, "common:/on-disk", kStreamOpenRead), "files");
    EXPECT_EQ(m_Log, (std::vector<std::string>{"pack open commondata/in-pack q0",
                                               "pack open commondata/on-disk q0",
                                               "files open ./commondata/on-disk q0"}));
    // The quiet bit is the search path's own: the storages below are asked
    // for a plain read (an archive opens nothing else).
    EXPECT_EQ(OpenedBy(m_pMulti, "common:/in-pack", kStreamOpenRead | kStreamOpenQuiet), "pack");
    // The mode is compared as a whole, so a quiet bit left in would fail the check.
    EXPECT_EQ(pack.m_nLastOpenMode, kStreamOpenRead);
    EXPECT_EQ(OpenedBy(m_pMulti, "common:/on-disk", kStreamOpenRead | kStreamOpenQuiet), "files");
    EXPECT_EQ(files.m_nLastOpenMode, kStreamOpenRead);
}

TEST_F(XMultiStorageTest, FailedOpensReachTheHandlerUnlessQuiet)
{
    FakeStorage& files = Fake("files", {"DataPC/here"});
    RecordingHandler handler;
    m_pMulti->AddStorage(&files);
    m_pMulti->AddRoot("data", "DataPC/", nullptr);
    m_pMulti->SetFileEventHandler(&handler);

    struct Case
    {
        const char* pszPath;
        uint32_t nMode;
        bool bReported;
    };
    const Case aCases[] = {
        {"data:/here", kStreamOpenRead, false},
        {"data:/missing", kStreamOpenRead, true},
        {"data:/missing", kStreamOpenRead | kStreamOpenQuiet, false},
        {"Default.cfg", kStreamOpenRead, true},       // no root
        {"nope:/x", kStreamOpenRead, true},           // unknown root
        {"data:/../x", kStreamOpenRead, true},        // climbs out
        {"nope:/x", kStreamOpenRead | kStreamOpenQuiet, false},
    };
    for (const Case& c : aCases)
    {
        // The handler gathers paths across calls, so it is emptied before each case.
        handler.m_Paths.clear();
        OpenedBy(m_pMulti, c.pszPath, c.nMode);
        // The handler gets the path as it was asked for, root name included, and not the resolved
        // one.
        EXPECT_EQ(handler.m_Paths, c.bReported ? std::vector<std::string>{c.pszPath} : std::vector<std::string>{})
            << c.pszPath;
    }

    // An empty list fails too, and reports.
    m_pMulti->RemoveStorage(&files);
    handler.m_Paths.clear();
    EXPECT_EQ(OpenedBy(m_pMulti, "data:/here", kStreamOpenRead), "");
    EXPECT_EQ(handler.m_Paths.size(), 1u);
    EXPECT_EQ(g_nQuietMissingFiles, 0);
    // The handler lives on this test's stack, while the multi storage lives until TearDown, so the
    // pointer is taken back before the handler goes.
    m_pMulti->SetFileEventHandler(nullptr);
}

// A reader that refuses a file's bytes reports it through the default
// storage: the log names the file and the reason, and the handler hears of
// it (as of a failed open, unless it tells the two apart).
TEST_F(XMultiStorageTest, UnreadableFilesAreLoggedAndReachTheHandler)
{
    class ReasonHandler : public RecordingHandler
    {
    public:
        void OnReadFailed(const char* pszPath, const char* pszReason) override
        {
            // The reason is joined to the path, so one comparison covers both. As this override
            // does not call the base, the failure is not also entered as a failed open.
            m_Paths.push_back(std::string(pszPath) + ": " + pszReason);
        }
    };
    RecordingHandler opens;
    ReasonHandler reads;
    // Reports find their handler through the default storage, not through an argument. It is reset
    // at the end because the fixture releases this object afterwards.
    QorSetDefaultStorage(m_pMulti);
    LogCapture log;
    // No handler is set yet, so this report reaches the log only.
    QorReportUnreadableFile("data:/a.bin", "cut short");
    EXPECT_TRUE(log.Saw("the file \"data:/a.bin\" does not read: cut short")) << log.Text();
    // Setting a handler replaces the one before: "c.bin" below is seen by the second handler, and
    // the first keeps its single entry.
    m_pMulti->SetFileEventHandler(&opens);
    QorReportUnreadableFile("data:/b.bin", "cut short");
    EXPECT_EQ(opens.m_Paths, std::vector<std::string>{"data:/b.bin"});
    m_pMulti->SetFileEventHandler(&reads);
    QorReportUnreadableFile("data:/c.bin", "a bad count");
    EXPECT_EQ(reads.m_Paths, std::vector<std::string>{"data:/c.bin: a bad count"});
    m_pMulti->SetFileEventHandler(nullptr);
    QorResetDefaultStorage();
}

TEST_F(XMultiStorageTest, OpensFilesThroughTheFileSystemStorage)
{
    TempDir dir;
    dir.Write("Default.cfg", "cfg text");
    dir.Write("DataPC/Sub/Foo.qor", "foo");
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(dir.Path().string().c_str());
    m_pMulti->AddStorage(pFiles);
    m_pMulti->SetPreferredStorage(pFiles);
    m_pMulti->AddRoot("root", "./", nullptr);
    m_pMulti->AddRoot("data", "DataPC/", nullptr);

    EXPECT_EQ(OpenedBy(m_pMulti, "root:/Default.cfg", kStreamOpenRead), "cfg text");
    // Backslashes and other case still find DataPC/Sub/Foo.qor, because the folder storage matches
    // names without regard to case. Root names are matched exactly.
    EXPECT_EQ(OpenedBy(m_pMulti, "data:\\sub\\FOO.qor", kStreamOpenRead), "foo");
    // The file exists in the folder, but an open for reading needs a root name in the path.
    EXPECT_EQ(OpenedBy(m_pMulti, "Default.cfg", kStreamOpenRead), "");

    IXStream* pStream = nullptr;
    ASSERT_EQ(m_pMulti->OpenStream("data:/Saved.bin", kStreamOpenWrite | kStreamOpenCreate, &pStream), S_OK);
    pStream->Write("saved", 5, nullptr);
    // The stream is released before the file is read back, so the check does not look at a file
    // still held open for writing.
    pStream->Release();
    EXPECT_EQ(dir.Read("DataPC/Saved.bin"), "saved");
    pFiles->Release();
}

namespace
{
// A look-ahead file: each record is its end offset (32-bit little-endian)
// followed by its data.
std::string LookAheadFile(const std::vector<std::string>& records)
{
    std::string file;
    for (const std::string& data : records)
    {
        // The end is counted from the start of the file and includes the four bytes of the offset
        // itself. Records of 10, 0 and 3 bytes end at 14, 18 and 25.
        const uint32_t nEnd = static_cast<uint32_t>(file.size() + 4 + data.size());
        for (int i = 0; i < 4; ++i)
            file += static_cast<char>((nEnd >> (8 * i)) & 0xFF);
        file += data;
    }
    return file;
}
} // namespace

// Adds a real folder to the fixture, since look-ahead files are opened through the multi storage
// itself. real.txt is the file that answers when no record does. TearDown lets go of the
// look-ahead file first, then the folder storage, then the multi storage.
class XMultiStorageLookAheadTest : public XMultiStorageTest
{
protected:
    void SetUp() override
    {
        XMultiStorageTest::SetUp();
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(m_Dir.Path().string().c_str());
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("root", "./", nullptr);
        m_Dir.Write("real.txt", "real file");
    }
    void TearDown() override
    {
        m_pMulti->SetLookAheadFile(nullptr);
        m_pFiles->Release();
        XMultiStorageTest::TearDown();
    }
    TempDir m_Dir;
    XFileSystemStorage* m_pFiles = nullptr;
};

TEST_F(XMultiStorageLookAheadTest, ReadOpensConsumeRecordsInOrder)
{
    m_Dir.Write("run.laf", LookAheadFile({"0123456789", "", "abc"}));
    EXPECT_EQ(m_pMulti->SetLookAheadFile("root:/run.laf"), S_OK);
    // Disabled at construction: opens go to the files.
    EXPECT_EQ(OpenedBy(m_pMulti, "root:/real.txt", kStreamOpenRead), "real file");
    m_pMulti->EnableLookAhead(true);

    IXStream* pStream = nullptr;
    // The path is not looked at: "whatever" is no known root, and the next record answers all the
    // same.
    ASSERT_EQ(m_pMulti->OpenStream("whatever:/is/asked", kStreamOpenRead, &pStream), S_OK);
    XStreamStats stats = {};
    EXPECT_EQ(pStream->Stat(&stats), S_OK);
    EXPECT_EQ(stats.nSize, 10u);
    uint32_t nPos = 99;
    EXPECT_EQ(pStream->Seek(0, kSeekCurrent, &nPos), S_OK);
    // Positions count from the start of the record's data, not from the start of the file, where
    // the data begins at 4.
    EXPECT_EQ(nPos, 0u);
    char aBuffer[16];
    uint32_t nRead = 0;
    EXPECT_EQ(pStream->Read(aBuffer, 4, &nRead), S_OK);
    {
        AssertCatcher catcher;
        // The stream only runs forward, so a seek is accepted without a report when it names the
        // place already reached. After four bytes that is 4 from the start, or 10 - 6 from the
        // end.
        EXPECT_EQ(pStream->Seek(4, kSeekSet, &nPos), S_OK); // names the position
        EXPECT_EQ(pStream->Seek(6, kSeekEnd, &nPos), S_OK);
        EXPECT_EQ(catcher.Count(), 0u);
        EXPECT_EQ(pStream->Seek(0, kSeekSet, &nPos), S_OK); // would move: reported, stays
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(pStream->Write("x", 1, nullptr), E_NOTIMPL);
    }
    // Twelve bytes are asked for and six are left. The read stops at the record's end and does not
    // run into the next record's offset.
    EXPECT_EQ(pStream->Read(aBuffer + 4, 12, &nRead), S_OK);
    EXPECT_EQ(std::string(aBuffer, 4 + nRead), "0123456789");
    EXPECT_EQ(pStream->Read(aBuffer, 12, &nRead), S_OK);
    EXPECT_EQ(nRead, 0u);
    pStream->Release();

    // Writes never take a record.
    EXPECT_EQ(OpenedBy(m_pMulti, "root:/out.txt", kStreamOpenWrite | kStreamOpenCreate), "");
    // The second record is empty, so the text alone does not show that it was used; the third
    // record coming next does.
    EXPECT_EQ(OpenedBy(m_pMulti, "any:/empty", kStreamOpenRead), "");
    EXPECT_EQ(OpenedBy(m_pMulti, "any:/third", kStreamOpenRead), "abc");
    // Past the last record the files are opened again.
    {
        AssertCatcher catcher;
        // The open is made twice to show that the storage stays with the files once the records
        // are used up.
        EXPECT_EQ(OpenedBy(m_pMulti, "root:/real.txt", kStreamOpenRead), "real file");
        EXPECT_EQ(OpenedBy(m_pMulti, "root:/real.txt", kStreamOpenRead), "real file");
    }
    m_pMulti->EnableLookAhead(false);
}

TEST_F(XMultiStorageLookAheadTest, UnreadRestIsSkippedAndBadRecordsRefused)
{
    std::string file = LookAheadFile({"first record", "second"});
    // A third record whose end lies before its own start.
    const uint32_t nBadEnd = 3;
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((nBadEnd >> (8 * i)) & 0xFF);
    file += "junk";
    m_Dir.Write("bad.laf", file);
    m_pMulti->SetLookAheadFile("root:/bad.laf");
    m_pMulti->EnableLookAhead(true);

    IXStream* pStream = nullptr;
    ASSERT_EQ(m_pMulti->OpenStream("a:/x", kStreamOpenRead, &pStream), S_OK);
    char aBuffer[5];
    // Five of the twelve bytes are read. The next open finds the file at 9 instead of 16, reports
    // it and moves on, so the following record is still read from its own start.
    pStream->Read(aBuffer, 5, nullptr);
    pStream->Release();
    AssertCatcher catcher;
    EXPECT_EQ(OpenedBy(m_pMulti, "a:/x", kStreamOpenRead), "second");
    EXPECT_TRUE(catcher.Saw("m_nCurr == m_nHead"));
    // The damaged record is reported and not used, and the open falls back to the files.
    EXPECT_EQ(OpenedBy(m_pMulti, "root:/real.txt", kStreamOpenRead), "real file");
    EXPECT_TRUE(catcher.Saw("m_nHead <= nEnd"));
}

TEST_F(XMultiStorageLookAheadTest, NewLookAheadFileWrapsTheCurrentRecord)
{
    // The inner file's second record is itself a look-ahead file.
    const std::string inner = LookAheadFile({"nested"});
    m_Dir.Write("outer.laf", LookAheadFile({inner, "after"}));
    m_pMulti->SetLookAheadFile("root:/outer.laf");
    m_pMulti->EnableLookAhead(true);
    // With look-ahead on, this open is answered by a record like other reads, so the name given
    // does not matter and no such file is written here.
    m_pMulti->SetLookAheadFile("root:/ignored.laf"); // takes the outer file's first record
    // The wrapped record holds ten bytes: a four-byte end offset of 10, then "nested". Offsets
    // inside it count from its own start, not from that of the outer file.
    EXPECT_EQ(OpenedBy(m_pMulti, "a:/x", kStreamOpenRead), "nested");
}
