/*
 * Runs the file-system storage and its streams against real files: open modes, reads and seeks
 * around the end, mixed reading and writing, path matching and sub-folders. The fixture fetches
 * the shared default storage before each of its tests and resets it afterwards, while a temporary
 * folder holds the files. Streams are held in QorPtr, and dropping one closes its file, so tests
 * release or flush a stream before reading the file back by another route. The last tests cover
 * the missing-file counter, a stream over a borrowed FILE and the shutdown module.
 */
#include "xbase/Win32Storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/TempDir.h"
#include "xbase/QorPtr.h"
#include "xbase/XUnit.h"

namespace
{
// The pointer starts as a non-null dummy, so a failed open passes the check below only if
// OpenStream itself clears it. Attach then gives the opened stream to the QorPtr, which releases
// it when the caller lets go.
QorPtr<IXStream> Open(IXStorage* pStorage, const std::string& path, uint32_t nMode, HRESULT* phr = nullptr)
{
    IXStream* p = reinterpret_cast<IXStream*>(1);
    HRESULT hr = pStorage->OpenStream(path.c_str(), nMode, &p);
    if (phr)
        *phr = hr;
    EXPECT_EQ(XSUCCEEDED(hr), p != nullptr);
    QorPtr<IXStream> hold;
    hold.Attach(p);
    return hold;
}

// A move of zero leaves the position alone and reports it through the last argument. The odd start
// value shows up if nothing is written there.
uint32_t Position(IXStream* p)
{
    uint32_t n = 0xDEAD;
    p->Seek(0, kSeekCurrent, &n);
    return n;
}

class Win32StorageTest : public ::testing::Test
{
protected:
    // A plain pointer is enough because the default storage stays installed until TearDown, which
    // runs before m_Dir is destroyed.
    void SetUp() override { m_pStorage = QorGetDefaultStorage(); }
    void TearDown() override { QorResetDefaultStorage(); }
    TempDir m_Dir;
    IXStorage* m_pStorage = nullptr;
};
} // namespace

TEST_F(Win32StorageTest, DefaultStorageIsOneInstance)
{
    IXStorage* p1 = QorGetDefaultStorage();
    EXPECT_EQ(QorGetDefaultStorage(), p1);
    EXPECT_EQ(static_cast<IXStorage*>(XDefaultFileSystemStorage::GetInstance()), p1);

    // Another storage installed, then reset: the same default comes back
    // while something still holds it, a fresh one once nothing does.
    QorPtr<IXStorage> keep(p1);
    QorPtr<XFileSystemStorage> other(XFileSystemStorage::CreateInstance());
    QorSetDefaultStorage(other.Get());
    EXPECT_EQ(QorGetDefaultStorage(), other.Get());
    QorResetDefaultStorage();
    EXPECT_EQ(QorGetDefaultStorage(), p1);
    QorResetDefaultStorage();
    // Drops the last holder. GetInstance then returns null because it only looks, while
    // QorGetDefaultStorage creates a new storage when there is none.
    keep = nullptr;
    EXPECT_EQ(XDefaultFileSystemStorage::GetInstance(), nullptr);
    EXPECT_NE(QorGetDefaultStorage(), nullptr);
    EXPECT_NE(XDefaultFileSystemStorage::GetInstance(), nullptr);
}

TEST_F(Win32StorageTest, OpenModes)
{
    HRESULT hr;
    QorPtr<IXStream> missing = Open(m_pStorage, m_Dir.File("none.bin"), kStreamOpenRead, &hr);
    EXPECT_EQ(hr, XE_STREAM_OPEN_FAILED);
    EXPECT_FALSE(missing);

    // The mode's number becomes part of the file name. The steps below reopen new2.bin and expect
    // its ten bytes, so one of these modes must have the value 2.
    for (uint32_t mode : {kStreamOpenWrite, kStreamOpenWrite | kStreamOpenCreate})
    {
        std::string path = m_Dir.File("new" + std::to_string(mode) + ".bin");
        QorPtr<IXStream> s = Open(m_pStorage, path, mode, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(s->Write("0123456789", 10, nullptr), S_OK);
    }
    // Append starts at the end; write truncates.
    QorPtr<IXStream> a = Open(m_pStorage, m_Dir.File("new2.bin"), kStreamOpenAppend);
    EXPECT_EQ(Position(a.Get()), 10u);
    a->Write("AB", 2, nullptr);
    // Releasing the stream closes the file, so the appended bytes are on disk before they are read
    // back.
    a = nullptr;
    EXPECT_EQ(m_Dir.Read("new2.bin"), "0123456789AB");
    QorPtr<IXStream> w = Open(m_pStorage, m_Dir.File("new2.bin"), kStreamOpenWrite);
    // Nothing was written, so the empty file comes from the open alone.
    w = nullptr;
    EXPECT_EQ(m_Dir.Read("new2.bin"), "");
}

TEST_F(Win32StorageTest, ReadsAtAndPastTheEnd)
{
    std::string path = m_Dir.Write("ten.bin", "0123456789");
    QorPtr<IXStream> s = Open(m_pStorage, path, kStreamOpenRead);
    ASSERT_TRUE(s);
    char buf[100];
    uint32_t n = 0;
    // From offset 4 only six bytes remain, and a short read still returns S_OK. Exactly at the end
    // the result is S_OK with a count of 0; only beyond it, at 20, is it XE_STREAM_END. A read
    // loop must therefore test the count as well as the result.
    ASSERT_EQ(s->Seek(4, kSeekSet, nullptr), S_OK);
    EXPECT_EQ(s->Read(buf, 100, &n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(s->Read(buf, 100, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(20, kSeekSet, nullptr), S_OK);
    EXPECT_EQ(s->Read(buf, 100, &n), XE_STREAM_END);
    EXPECT_EQ(n, 0u);
    // The position is still 20, yet a request for zero bytes succeeds, and the count pointer may
    // be null.
    EXPECT_EQ(s->Read(buf, 0, nullptr), S_OK);

    XStreamStats st = {};
    // Stat must leave the position where it was, so the next byte read is still '3'.
    s->Seek(3, kSeekSet, nullptr);
    EXPECT_EQ(s->Stat(&st), S_OK);
    EXPECT_EQ(st.nSize, 10u);
    EXPECT_EQ(st.pszName, nullptr);
    EXPECT_EQ(st.nType, 2u);
    EXPECT_EQ(Position(s.Get()), 3u);
    EXPECT_EQ(s->Read(buf, 1, nullptr), S_OK);
    EXPECT_EQ(buf[0], '3');

    // Relative and end seeks; an unknown origin.
    EXPECT_EQ(s->Seek(0xFFFFFFFE, kSeekCurrent, nullptr), S_OK);
    // The offset counts as signed: 0xFFFFFFFE is -2, and the read above left the position at 4,
    // giving 2.
    EXPECT_EQ(Position(s.Get()), 2u);
    EXPECT_EQ(s->Seek(0xFFFFFFFF, kSeekEnd, nullptr), S_OK);
    // One back from the end of ten bytes.
    EXPECT_EQ(Position(s.Get()), 9u);
    uint32_t nOld = 0;
    // The move is refused, but the current position is still reported.
    EXPECT_EQ(s->Seek(0, 3, &nOld), XE_STREAM_BAD_ORIGIN);
    EXPECT_EQ(nOld, 9u);
    // This is -256 from position 9, which would fall before the start, so the position stays at 9.
    EXPECT_EQ(s->Seek(0xFFFFFF00, kSeekCurrent, nullptr), XE_STREAM_BAD_SEEK);
    EXPECT_EQ(Position(s.Get()), 9u);
}

TEST_F(Win32StorageTest, WriteThenReadRepositions)
{
    std::string path = m_Dir.Write("rw.bin", "abcdefghij");
    // Read together with write opens for both (truncating).
    QorPtr<IXStream> s = Open(m_pStorage, path, kStreamOpenRead | kStreamOpenWrite);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Write("0123456789", 10, nullptr), S_OK);
    // XY replaces 2 and 3, leaving the position at 4. The read then follows the write with no seek
    // between them, which C stdio does not allow on its own, so the stream has to reposition. It
    // takes 456 and stops at 7, where Z replaces the 7.
    s->Seek(2, kSeekSet, nullptr);
    EXPECT_EQ(s->Write("XY", 2, nullptr), S_OK);
    char buf[4] = {};
    uint32_t n = 0;
    EXPECT_EQ(s->Read(buf, 3, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "456");
    EXPECT_EQ(s->Write("Z", 1, nullptr), S_OK);
    QorPtr<IXExtendedStream> ext;
    IXExtendedStream* pExt = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IXExtendedStream, reinterpret_cast<void**>(&pExt)), S_OK);
    ext.Attach(pExt);
    // The stream is still open, so without the flush the bytes could still sit in its buffer.
    EXPECT_EQ(ext->Flush(), S_OK);
    EXPECT_EQ(m_Dir.Read("rw.bin"), "01XY456Z89");
}

TEST_F(Win32StorageTest, ShortWriteIsAFailure)
{
    // /dev/full takes no byte: every flush fails with "no space".
    struct stat st;
    if (::stat("/dev/full", &st) != 0)
        GTEST_SKIP() << "no /dev/full";
    QorPtr<IXStream> s = Open(m_pStorage, "/dev/full", kStreamOpenWrite);
    ASSERT_TRUE(s);
    std::string big(1 << 20, 'x'); // larger than any C library buffer
    uint32_t n = 0;
    EXPECT_EQ(s->Write(big.data(), static_cast<uint32_t>(big.size()), &n), E_FAIL);
    // The count reports what was taken, which is less than the full megabyte.
    EXPECT_LT(n, big.size());
}

TEST_F(Win32StorageTest, PathsMatchCaseAndEitherSlash)
{
    m_Dir.Write("Data/Levels/Map01.LEV", "level");
    std::string root = m_Dir.Path().string();
    for (const char* written : {"/Data/Levels/Map01.LEV", "/data/levels/map01.lev", "\\DATA\\levels\\MAP01.lev",
                                "/data\\Levels/map01.Lev"})
    {
        SCOPED_TRACE(written);
        QorPtr<IXStream> s = Open(m_pStorage, root + written, kStreamOpenRead);
        ASSERT_TRUE(s);
        // The zeroed buffer is longer than the five bytes of the file, so the text is terminated.
        char buf[8] = {};
        s->Read(buf, 8, nullptr);
        EXPECT_STREQ(buf, "level");
    }
    // A new file in a folder written in another case lands in that folder.
    QorPtr<IXStream> w = Open(m_pStorage, root + "/DATA/levels/New.bin", kStreamOpenWrite);
    ASSERT_TRUE(w);
    w = nullptr;
    EXPECT_EQ(m_Dir.Read("Data/Levels/New.bin"), "");
    struct stat st;
    // Asks for the folder's stored spelling, which shows that no second folder named in the other
    // case was used.
    EXPECT_EQ(::stat((root + "/Data/Levels/New.bin").c_str(), &st), 0);
    HRESULT hr;
    EXPECT_FALSE(Open(m_pStorage, root + "/data/nothere/map01.lev", kStreamOpenRead, &hr));
    EXPECT_EQ(hr, XE_STREAM_OPEN_FAILED);
}

TEST_F(Win32StorageTest, SubFolderStorages)
{
    m_Dir.Write("Data/Sub/inner.txt", "in");
    QorPtr<XFileSystemStorage> data(XFileSystemStorage::CreateInstance());
    data->SetRoot((m_Dir.Path() / "Data").string().c_str());
    // SetRoot was given no closing slash; the storage adds one.
    EXPECT_EQ(std::string(static_cast<const char*>(data->GetRoot())), (m_Dir.Path() / "Data/").string());

    IXStorage* pSub = nullptr;
    ASSERT_EQ(data->OpenStorage("sub", kStreamOpenRead, &pSub), S_OK);
    QorPtr<IXStorage> sub;
    sub.Attach(pSub);
    // The folder was asked for as "sub", but the root carries its spelling on disk.
    EXPECT_EQ(std::string(static_cast<const char*>(static_cast<XFileSystemStorage*>(pSub)->GetRoot())),
              (m_Dir.Path() / "Data/Sub/").string());
    // Its streams open below its folder.
    QorPtr<IXStream> s = Open(sub.Get(), "INNER.txt", kStreamOpenRead);
    ASSERT_TRUE(s);

    // Starts as a non-null dummy to show that a failed call clears it. The path names a file,
    // which cannot be opened as a storage.
    IXStorage* pBad = reinterpret_cast<IXStorage*>(1);
    EXPECT_EQ(data->OpenStorage("Sub/inner.txt", kStreamOpenRead, &pBad), E_FAIL);
    EXPECT_EQ(pBad, nullptr);
    EXPECT_EQ(data->OpenStorage("Missing", kStreamOpenRead, &pBad), E_FAIL);

    IXStorageEnum* pEnum = reinterpret_cast<IXStorageEnum*>(1);
    // This call and CreateStorage return S_OK with a null pointer, so callers must test the
    // pointer and not just the result.
    EXPECT_EQ(data->EnumElements(&pEnum), S_OK);
    EXPECT_EQ(pEnum, nullptr);
    EXPECT_EQ(data->CreateStorage("x", 0, &pBad), S_OK);
    EXPECT_EQ(pBad, nullptr);
    EXPECT_EQ(data->AddRoot("a", "b", nullptr), E_NOTIMPL);
    EXPECT_FALSE(data->Reserved12());
    EXPECT_EQ(data->Reserved9(0), S_OK);
}

TEST(QorQuietMissingFiles, Counts)
{
    // The count is global, so it is compared with its starting value. Two calls with true and one
    // with false leave it one higher, and the last call brings it back.
    int32_t n = g_nQuietMissingFiles;
    QorQuietMissingFiles(true);
    QorQuietMissingFiles(true);
    QorQuietMissingFiles(false);
    EXPECT_EQ(g_nQuietMissingFiles, n + 1);
    QorQuietMissingFiles(false);
}

TEST(XFileSystemStream, OverABorrowedFileLeavesItOpen)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Leaves the file position at 3, and the stream carries on from there.
    std::fputs("abc", f);
    {
        QorPtr<XFileSystemStream> s(new XFileSystemStream(f));
        uint32_t nPos = 0;
        s->Seek(0, kSeekCurrent, &nPos);
        EXPECT_EQ(nPos, 3u);
        EXPECT_EQ(s->Write("def", 3, nullptr), S_OK);
    }
    // Still open after the stream's last release.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    char buf[8] = {};
    // Asks for 7 bytes and gets 6, so the zeroed buffer still ends the text.
    EXPECT_EQ(std::fread(buf, 1, 7, f), 6u);
    EXPECT_STREQ(buf, "abcdef");
    std::fclose(f);
}

TEST(XFileSystemStorage, StorageModuleReleasesTheDefaultStorageAtShutDown)
{
    XUnitModule* pModule = nullptr;
    for (XUnitModule* p = g_XBaseUnit.m_pModules; p; p = p->m_pNext)
        if (std::string(p->pszName) == "Storage")
            pModule = p;
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->nPriority, 10);
    EXPECT_EQ(pModule->pfnStart, nullptr);
    ASSERT_NE(pModule->pfnStop, nullptr);

    // Makes sure a default storage exists, so that the stop function has something to release.
    QorGetDefaultStorage();
    ASSERT_NE(XDefaultFileSystemStorage::GetInstance(), nullptr);
    EXPECT_EQ(pModule->pfnStop(), 0);
    EXPECT_EQ(XDefaultFileSystemStorage::GetInstance(), nullptr); // nothing else held it
}
