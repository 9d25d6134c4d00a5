// Archives are made at test time by the standard tools (Info-ZIP zip and
// Python's zipfile) and read back through the zip storage; unzip -p is the
// reference for every entry's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xzip/XZip.h"

namespace
{
// The redirection is appended to the text, so in a chain joined by && it binds to the last command
// only. The result is the raw status of std::system, 0 when the whole chain succeeded.
int RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Collects standard output by counted blocks, so zero bytes and line ends in binary entries come
// through unchanged. The exit status of the command is dropped: a command that fails looks like
// one that printed little or nothing.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return out;
    char aBuffer[65536];
    size_t n;
    while ((n = fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0)
        out.append(aBuffer, n);
    pclose(pPipe);
    return out;
}

// Makes one shell word of the text. The shell expands nothing between single quotes, but the text
// itself must not hold a single quote, which would end the word early.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

using TestFiles::ReadFile;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole stream in pieces of the given size. False when a read
// fails (the bytes read so far stay in *pText).
bool ReadAll(IXStream* pStream, uint32_t nPiece, std::string* pText, HRESULT* phr = nullptr)
{
    std::vector<char> buffer(nPiece);
    // The bound turns a stream that never reports its end into a test failure instead of a hang.
    // At 1,000 bytes a read, as ReadEntry asks for, it allows about 1,000,000,000 bytes.
    for (int nGuard = 0; nGuard < 1000000; ++nGuard)
    {
        uint32_t nRead = 0;
        const HRESULT hr = pStream->Read(buffer.data(), nPiece, &nRead);
        // Overwritten by each read, so the caller is left with the code of the last one:
        // XE_STREAM_END after a complete archive entry, the error after a failed one.
        if (phr)
            *phr = hr;
        // Tested before XFAILED so that the end code counts as an end however that macro classes
        // it. Bytes delivered together with the end code make the result false, because they are
        // not appended.
        if (hr == XE_STREAM_END)
            return nRead == 0;
        if (XFAILED(hr))
            return false;
        if (nRead == 0)
            return true; // file streams answer their end this way
        pText->append(buffer.data(), nRead);
    }
    ADD_FAILURE() << "the stream never ended";
    return false;
}

// Entry names of an archive, as the standard tool lists them (files only).
std::vector<std::string> ListEntries(const std::string& archive)
{
    std::vector<std::string> names;
    const std::string listing = Capture("unzip -Z1 " + Quote(archive));
    size_t nStart = 0;
    while (nStart < listing.size())
    {
        size_t nEnd = listing.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = listing.size();
        std::string name = listing.substr(nStart, nEnd - nStart);
        // Folder entries are listed with a trailing slash. Dropping them gives the same five names
        // whether or not an archive stores its folders.
        if (!name.empty() && name.back() != '/')
            names.push_back(name);
        // Steps over the newline. If the last line has none, nEnd is the size of the listing and
        // nStart ends one past it, which stops the loop.
        nStart = nEnd + 1;
    }
    return names;
}

// A small deterministic generator for test data.
uint32_t Next(uint32_t* pState)
{
    *pState = *pState * 1664525u + 1013904223u;
    // The multiplier and the increment are both odd, so the lowest bit of the state merely flips
    // at each step. Shifting out eight bits hides that from callers that test the low bit, and
    // leaves values below 2^24.
    return *pState >> 8;
}

// The tree the archives are made from: text, an empty file, mixed-case
// folders, and a large entry of runs and noise that needs many input refills.
void MakeSourceTree(const TempDir& dir)
{
    // Adds up to 12,290 bytes: 400 lines of 28 fixed characters plus 1,090 digits. That is above
    // the 10,000 byte limit under which the first test also reads byte by byte.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + " of some readable text\n";
    dir.Write("src/readme.txt", text);
    dir.Write("src/Scripts/Foo.lef", "script body\r\nwith \\ backslash\r\n");
    dir.Write("src/empty.txt", "");
    dir.Write("src/tiny.txt", "x");
    std::string big;
    uint32_t nState = 12345;
    // The fixed seed gives the same bytes in each run. A turn adds at most 299 bytes, so the entry
    // ends between 600,000 and 600,298 bytes.
    while (big.size() < 600000)
    {
        // One value decides the whole turn: its low bit picks run or noise, the remainder gives
        // the length, and for a run the bits from 16 up give the repeated byte.
        const uint32_t r = Next(&nState);
        if (r & 1)
            big.append(r % 300, static_cast<char>(r >> 16));
        else
            for (uint32_t i = 0; i < r % 200; ++i)
                big += static_cast<char>(Next(&nState));
    }
    dir.Write("src/Data/big.bin", big);
}

// Writes one archive per (output, mode) pair after the source folder, in one
// interpreter start (each test case runs in its own process and makes them).
const char c_szPythonZip[] = R"(
import os, sys, zipfile
src = sys.argv[1]
for out, mode in zip(sys.argv[2::2], sys.argv[3::2]):
    method = zipfile.ZIP_STORED if mode == 'stored' else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, 'w', method) as z:
        for root, dirs, files in os.walk(src):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                z.write(path, os.path.relpath(path, src))
        if mode == 'longname':
            z.writestr('n' * 150 + '.txt', b'hidden')
)";

class XZipTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Made once for the whole suite, since running the tools is slow compared with reading.
        // The tests share the folder, so they write damaged copies under new names and leave the
        // good archives alone.
        s_pDir = new TempDir;
        MakeSourceTree(*s_pDir);
        const std::string src = Quote(s_pDir->File("src"));
        const std::string out = s_pDir->Path().string();
        WriteFile(s_pDir->File("pyzip.py"), c_szPythonZip);
        // An archive comment follows the end record. With some 3,000 bytes behind it, the record
        // is no longer the last 22 bytes of the file, and the reader has to search backwards for
        // it.
        WriteFile(s_pDir->File("comment.txt"), std::string(3000, 'c') + "\nthe archive's comment\n");
        // Each command gets its own shell, so a cd does not carry over to the next one, and the
        // output paths must still resolve after it. The variants cover deflated and stored
        // entries, archives without extra fields and folder entries (-X -D), an archive comment,
        // and a second writer.
        const std::string aCommands[] = {
            "cd " + src + " && zip -q -r " + Quote(out + "/default.zip") + " .",
            "cd " + src + " && zip -q -0 -r " + Quote(out + "/stored.zip") + " .",
            "cd " + src + " && zip -q -X -D -r " + Quote(out + "/xd.zip") + " .",
            "cd " + src + " && zip -q -r " + Quote(out + "/comment.zip") + " . && zip -q -z " +
                Quote(out + "/comment.zip") + " < " + Quote(out + "/comment.txt"),
            "python3 " + Quote(out + "/pyzip.py") + " " + src + " " + Quote(out + "/py-stored.zip") + " stored " +
                Quote(out + "/py-deflated.zip") + " deflated " + Quote(out + "/longname.zip") + " longname",
        };
        // An archive that could not be made stops the set-up here with its command, rather than
        // showing up later as a reader failure.
        for (const std::string& command : aCommands)
            ASSERT_EQ(RunCommand(command), 0) << command;
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }

    static std::string Archive(const char* pszName) { return s_pDir->File(pszName); }

    // The archive over the file, or null.
    static IXStorage* Open(const std::string& path, HRESULT* phr = nullptr)
    {
        // Starts as null so that a failed open can be told from the return value alone. The caller
        // owns the returned reference and releases it once.
        IXStorage* pArchive = nullptr;
        const HRESULT hr = XZipManager::GetInstance()->OpenArchive(path.c_str(), &pArchive);
        if (phr)
            *phr = hr;
        return pArchive;
    }

    static std::string ReadEntry(IXStorage* pArchive, const char* pszName, HRESULT* phr = nullptr)
    {
        IXStream* pStream = nullptr;
        std::string text;
        HRESULT hr = pArchive->OpenStream(pszName, kStreamOpenRead, &pStream);
        if (XSUCCEEDED(hr))
        {
            // From here hr is the code of the last read, no longer that of the open. A caller
            // therefore sees XE_STREAM_END for an entry read to its end, and an open failure and a
            // read failure arrive through the same variable.
            ReadAll(pStream, 1000, &text, &hr);
            pStream->Release();
        }
        if (phr)
            *phr = hr;
        return text;
    }

    static TempDir* s_pDir;
};
TempDir* XZipTest::s_pDir = nullptr;
} // namespace

TEST_F(XZipTest, ArchivesOfTheStandardToolsReadAsUnzipDoes)
{
    for (const char* pszArchive :
         {"default.zip", "stored.zip", "xd.zip", "comment.zip", "py-stored.zip", "py-deflated.zip"})
    {
        const std::string path = Archive(pszArchive);
        IXStorage* pArchive = Open(path);
        ASSERT_NE(pArchive, nullptr) << pszArchive;
        const std::vector<std::string> names = ListEntries(path);
        EXPECT_EQ(names.size(), 5u) << pszArchive;
        for (const std::string& name : names)
        {
            const std::string expected = Capture("unzip -p " + Quote(path) + " " + Quote(name));
            // Pieces of 1 and 7 bytes split the data at awkward places, while 1 << 20 (1,048,576)
            // exceeds the largest entry, so a single read may ask for more than there is.
            for (uint32_t nPiece : {1u, 7u, 4096u, 1u << 20})
            {
                if (nPiece == 1 && expected.size() > 10000)
                    continue; // byte by byte only for the small entries
                IXStream* pStream = nullptr;
                ASSERT_EQ(pArchive->OpenStream(name.c_str(), kStreamOpenRead, &pStream), S_OK)
                    << pszArchive << " " << name;
                std::string text;
                EXPECT_TRUE(ReadAll(pStream, nPiece, &text)) << pszArchive << " " << name;
                // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes instead of
                // up to 600,000 bytes of content.
                EXPECT_TRUE(text == expected) << pszArchive << " " << name << " piece " << nPiece << ": "
                                              << text.size() << " bytes, " << expected.size() << " expected";
                pStream->Release();
            }
        }
        pArchive->Release();
    }
}

TEST_F(XZipTest, EntriesAreFoundIgnoringCaseAndWithBackslashes)
{
    IXStorage* pArchive = Open(Archive("default.zip"));
    ASSERT_NE(pArchive, nullptr);
    const std::string expected = ReadFile(s_pDir->File("src/Scripts/Foo.lef"));
    // The stored name is Scripts/Foo.lef. The spellings vary the case and the separator, first
    // apart and then together.
    for (const char* pszName : {"Scripts/Foo.lef", "scripts/foo.lef", "SCRIPTS\\FOO.LEF", "Scripts\\Foo.LEF"})
    {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(ReadEntry(pArchive, pszName, &hr), expected) << pszName;
        EXPECT_EQ(hr, XE_STREAM_END) << pszName;
    }
    // A non-null start value, so that the null check after the failed open proves that OpenStream
    // cleared the pointer itself.
    IXStream* pStream = reinterpret_cast<IXStream*>(1);
    EXPECT_EQ(pArchive->OpenStream("Scripts/Missing.lef", kStreamOpenRead, &pStream), E_FAIL);
    EXPECT_EQ(pStream, nullptr);
    // Case and separator are forgiven, a leading slash is not: names are matched from the root of
    // the archive without one.
    EXPECT_EQ(pArchive->OpenStream("/Scripts/Foo.lef", kStreamOpenRead, &pStream), E_FAIL);
    EXPECT_EQ(pArchive->OpenStream("Scripts/Foo.lef", kStreamOpenWrite, &pStream), E_NOTIMPL);
    // A name of 400 characters has to be turned down as not found, like a missing entry.
    EXPECT_EQ(pArchive->OpenStream(std::string(400, 'a').c_str(), kStreamOpenRead, &pStream), E_FAIL);
    EXPECT_EQ(pArchive->CreateStream("new.txt", kStreamOpenWrite, &pStream), E_NOTIMPL);
    pArchive->Release();
}

TEST_F(XZipTest, MountedArchivesWinInTheMultiStorage)
{
    TempDir files;
    files.Write("DataPC/Scripts/Foo.lef", "from the folder");
    files.Write("DataPC/only-here.txt", "folder only");
    // Each AddRef after CreateInstance gives the test a reference of its own, paired with a
    // Release at the end, independent of what the multi storage holds.
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(files.Path().string().c_str());
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->SetPreferredStorage(pFiles);
    // Makes data:/Scripts/Foo.lef mean DataPC/Scripts/Foo.lef within the storages. The first read
    // below runs before the archive is inserted, so the folder alone answers it.
    pMulti->AddRoot("data", "DataPC/", nullptr);
    pMulti->AddRoot("zips", "", nullptr);

    EXPECT_EQ(ReadEntry(pMulti, "data:/Scripts/Foo.lef"), "from the folder");
    IXStorage* pArchive = Open(Archive("default.zip"));
    ASSERT_NE(pArchive, nullptr);
    pMulti->InsertStorage(pArchive);
    // The archive holds Scripts/Foo.lef, not DataPC/...: the zips root
    // reaches it; the folder still answers its own path.
    EXPECT_EQ(ReadEntry(pMulti, "zips:/scripts\\foo.lef"), ReadFile(s_pDir->File("src/Scripts/Foo.lef")));
    // Inserting the archive must not hide a file that only the folder has.
    EXPECT_EQ(ReadEntry(pMulti, "data:/only-here.txt"), "folder only");
    pMulti->Release();
    pArchive->Release();
    pFiles->Release();
}

TEST_F(XZipTest, StreamsOfOneArchiveReadInTurn)
{
    IXStorage* pArchive = Open(Archive("default.zip"));
    ASSERT_NE(pArchive, nullptr);
    const std::string big = ReadFile(s_pDir->File("src/Data/big.bin"));
    const std::string readme = ReadFile(s_pDir->File("src/readme.txt"));
    IXStream* pBig = nullptr;
    IXStream* pReadme = nullptr;
    ASSERT_EQ(pArchive->OpenStream("Data/big.bin", kStreamOpenRead, &pBig), S_OK);
    ASSERT_EQ(pArchive->OpenStream("readme.txt", kStreamOpenRead, &pReadme), S_OK);
    pArchive->Release(); // the streams keep the archive alive

    XStreamStats stats = {};
    ASSERT_EQ(pBig->Stat(&stats), S_OK);
    // Stat on a stream gives the unpacked size; the storage's enumerator gives the compressed one
    // for the same entry.
    EXPECT_EQ(stats.nSize, big.size());

    std::string bigText, readmeText;
    char aBuffer[50000];
    // Alternating reads make both streams use the one archive in turn, so each must keep its own
    // position and unpacking state. When reads are filled, 50,000 bytes a turn take about 12 turns
    // for the big entry and 999 a turn take 13 for the 12,290 byte text, which keeps them
    // interleaved nearly to the end.
    for (;;)
    {
        uint32_t nA = 0, nB = 0;
        const HRESULT hA = pBig->Read(aBuffer, sizeof(aBuffer), &nA);
        bigText.append(aBuffer, nA);
        const HRESULT hB = pReadme->Read(aBuffer, 999, &nB);
        readmeText.append(aBuffer, nB);
        ASSERT_FALSE(XFAILED(hA) && hA != XE_STREAM_END);
        ASSERT_FALSE(XFAILED(hB) && hB != XE_STREAM_END);
        // The stream that finishes first goes on being read until the other is done, so it has to
        // keep answering the end without adding bytes.
        if (hA == XE_STREAM_END && hB == XE_STREAM_END)
            break;
    }
    EXPECT_TRUE(bigText == big);
    EXPECT_EQ(readmeText, readme);

    // Read to the end, a read answers the end with nothing.
    uint32_t nRead = 5;
    // nRead starts at 5, so the zero checked next must have been written by the call.
    EXPECT_EQ(pReadme->Read(aBuffer, 10, &nRead), XE_STREAM_END);
    EXPECT_EQ(nRead, 0u);
    uint32_t nPos = 0;
    // A seek by 0 from the current place serves as the query for the position.
    EXPECT_EQ(pReadme->Seek(0, kSeekCurrent, &nPos), S_OK);
    EXPECT_EQ(nPos, readme.size());
    // An absolute seek succeeds here because it names the position the stream already has. The
    // seeks after it are refused, even the one to the end, where the stream already stands.
    EXPECT_EQ(pReadme->Seek(static_cast<uint32_t>(readme.size()), kSeekSet, nullptr), S_OK);
    EXPECT_EQ(pReadme->Seek(0, kSeekSet, nullptr), E_NOTIMPL);
    EXPECT_EQ(pReadme->Seek(0, kSeekEnd, nullptr), E_NOTIMPL);
    EXPECT_EQ(pReadme->Seek(4, kSeekCurrent, nullptr), XE_STREAM_BAD_ORIGIN);
    EXPECT_EQ(pReadme->Write("x", 1, &nRead), E_NOTIMPL);
    pBig->Release();
    pReadme->Release();
}

TEST_F(XZipTest, EnumeratorListsEntriesWithCompressedSizes)
{
    IXStorage* pArchive = Open(Archive("py-deflated.zip"));
    ASSERT_NE(pArchive, nullptr);
    IXStorageEnum* pEnum = nullptr;
    ASSERT_EQ(pArchive->EnumElements(&pEnum), S_OK);
    XStreamStats aStats[8] = {};
    uint32_t nFetched = 0;
    // Two of the five entries fill the request, which gives S_OK. The next call asks for more than
    // the three left, so it answers S_FALSE with the true count: 2 + 3 = 5.
    EXPECT_EQ(pEnum->Next(aStats, 2, &nFetched), S_OK);
    EXPECT_EQ(nFetched, 2u);
    EXPECT_EQ(pEnum->Next(aStats + 2, 8, &nFetched), S_FALSE);
    EXPECT_EQ(nFetched, 3u);
    bool bSawBig = false;
    for (int i = 0; i < 5; ++i)
    {
        if (std::string(aStats[i].pszName) != "Data/big.bin")
            continue;
        bSawBig = true;
        // The runs in the big entry deflate well, so its compressed size stays under the 600,000
        // bytes that the unpacked data is sure to reach.
        EXPECT_LT(aStats[i].nSize, 600000u); // compressed, unlike the stream's Stat
    }
    EXPECT_TRUE(bSawBig);
    // Skipping past the last entry starts over.
    pEnum->Reset();
    pEnum->Skip(6); // five entries, then past the last
    XStreamStats first = {};
    EXPECT_EQ(pEnum->Next(&first, 1, &nFetched), S_OK);
    // Compared while the enumerator and the archive are still held, since the statistics carry
    // only pointers to the names.
    EXPECT_STREQ(first.pszName, aStats[0].pszName);
    pEnum->Release();
    pArchive->Release();
}

TEST_F(XZipTest, OverlongNamesAreLeftOut)
{
    // Has to exist before the archive is opened, because the assertion about the long name is
    // raised during the open.
    AssertCatcher catcher;
    IXStorage* pArchive = Open(Archive("longname.zip"));
    ASSERT_NE(pArchive, nullptr);
    EXPECT_TRUE(catcher.Saw("filename_length"));
    // The script adds a sixth entry with a name of 154 characters (150 and the extension). It is
    // skipped alone: the archive still opens, counts the other five and reads them.
    EXPECT_EQ(static_cast<XZipArchive*>(pArchive)->GetEntryCount(), 5u);
    EXPECT_EQ(ReadEntry(pArchive, "tiny.txt"), "x");
    pArchive->Release();
}

TEST_F(XZipTest, ManagerIsOneSingletonThatKeepsTheOpenArchives)
{
    XZipManager* pManager = XZipManager::GetInstance();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(XZipManager::GetInstance(), pManager);
    // Counts are compared with this starting value, so the checks hold even if the list is not
    // empty at the start.
    const size_t nBefore = pManager->GetArchives().size();
    IXStorage* pA = Open(Archive("default.zip"));
    IXStorage* pB = Open(Archive("stored.zip"));
    ASSERT_EQ(pManager->GetArchives().size(), nBefore + 2);
    // A newly opened archive goes to the back of the list. The cast makes both sides the same
    // pointer type before they are compared.
    EXPECT_EQ(pManager->GetArchives().back(), static_cast<XZipArchive*>(pB));
    pA->Release();
    pB->Release();
    // The list follows the lifetime of the archives: the last Release of one also takes it out of
    // the list.
    EXPECT_EQ(pManager->GetArchives().size(), nBefore);

    // Once only the registry holds it, it can go; the next request makes a
    // new one.
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XZipManager), S_OK);
    EXPECT_EQ(XZipManager::c_pTheInstance, nullptr);
    // Checked for null only, as a new manager may get the address of the old one.
    EXPECT_NE(XZipManager::GetInstance(), nullptr);

    // Not a zip file: refused, and nothing is left in the list.
    WriteFile(s_pDir->File("not.zip"), std::string(5000, 'z'));
    HRESULT hr = S_OK;
    EXPECT_EQ(Open(s_pDir->File("not.zip"), &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(XZipManager::GetInstance()->GetArchives().empty());
    EXPECT_EQ(Open(s_pDir->File("missing.zip"), &hr), nullptr);
    EXPECT_TRUE(XFAILED(hr));
}

namespace
{
// Offsets of the central header and the local header of an entry.
struct EntryOffsets
{
    size_t nCentral;
    size_t nLocal;
    // The first byte of the entry's packed data, behind the local header with its name and extra
    // field.
    size_t nData;
};

// Zip numbers are little-endian: the bytes 50 4B 01 02 give 0x02014B50. The casts to uint8_t
// prevent sign extension of bytes from 0x80 up, and the top byte is widened to uint32_t so that
// the shift by 24 stays out of the sign bit of an int. The caller keeps n + 3 inside the string.
uint32_t Get32(const std::string& b, size_t n)
{
    return static_cast<uint8_t>(b[n]) | static_cast<uint8_t>(b[n + 1]) << 8 | static_cast<uint8_t>(b[n + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[n + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t n)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[n]) | static_cast<uint8_t>(b[n + 1]) << 8);
}
// Overwrites in place and never changes the length, so offsets found in the undamaged bytes remain
// valid afterwards.
void Put32(std::string& b, size_t n, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[n + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& b, size_t n, uint16_t v)
{
    b[n] = static_cast<char>(v & 0xFF);
    b[n + 1] = static_cast<char>(v >> 8);
}

EntryOffsets Locate(const std::string& bytes, const std::string& name)
{
    const std::string sig("PK\x01\x02", 4);
    for (size_t n = bytes.find(sig); n != std::string::npos; n = bytes.find(sig, n + 1))
    {
        // The name follows the 46 fixed bytes of a central header, and its length is at offset 28.
        // Comparing the length too keeps a longer name with the same beginning from matching, and
        // the check as a whole passes over signature bytes that occur by chance in packed data.
        if (bytes.compare(n + 46, name.size(), name) != 0 || Get16(bytes, n + 28) != name.size())
            continue;
        const size_t nLocal = Get32(bytes, n + 42);
        // The name and extra lengths are taken from the local header, because its extra field may
        // differ in length from the central one. With a name of 12 bytes and an extra field of 28,
        // the data starts 30 + 12 + 28 = 70 bytes after the local header.
        return {n, nLocal, nLocal + 30 + Get16(bytes, nLocal + 26) + Get16(bytes, nLocal + 28)};
    }
    ADD_FAILURE() << name << " not found";
    // The failure is already recorded; the zeros only let the caller go on.
    return {0, 0, 0};
}
} // namespace

TEST_F(XZipTest, DamagedArchivesFailCleanly)
{
    const std::string original = ReadFile(Archive("default.zip"));
    const EntryOffsets big = Locate(original, "Data/big.bin");
    const EntryOffsets tiny = Locate(original, "tiny.txt");
    // The packed size from the central header, kept so that one case can halve it.
    const uint32_t nBigCompressed = Get32(original, big.nCentral + 20);

    struct Case
    {
        const char* pszName;
        std::function<void(std::string&)> damage;
        // Damage to the end record or the directory must stop the open. Damage that concerns one
        // entry must not: it shows when that entry is opened or read.
        bool bOpens;           // the archive still opens
        const char* pszEntry;  // then this entry fails to open or to read
    };
    // In a central header the flags are at offset 8, the method at 10, the CRC-32 at 16, the
    // packed size at 20, the unpacked size at 24, the name length at 28 and the local header
    // offset at 42. These cases change the central copy alone, so a reader that looked only at the
    // local header would miss the damage.
    const Case aCases[] = {
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, false, nullptr},
        {"cut to 21 bytes", [](std::string& b) { b.resize(21); }, false, nullptr},
        {"empty", [](std::string& b) { b.clear(); }, false, nullptr},
        {"end record cut", [](std::string& b) { b.resize(b.size() - 3); }, false, nullptr},
        {"more entries than headers",
         [](std::string& b) {
             // Searched from the back, as the end record is the last structure in the file. The
             // total entry count is at its offset 10 and the directory size at 12.
             const size_t nEnd = b.rfind(std::string("PK\x05\x06", 4));
             Put16(b, nEnd + 10, 200);
         },
         false, nullptr},
        {"fewer entries counted than present",
         [](std::string& b) {
             const size_t nEnd = b.rfind(std::string("PK\x05\x06", 4));
             Put16(b, nEnd + 10, 1);
         },
         false, nullptr},
        {"directory past the file",
         [](std::string& b) {
             const size_t nEnd = b.rfind(std::string("PK\x05\x06", 4));
             // Only 15 below the largest signed 32-bit value, so adding almost any offset to it
             // would overflow signed arithmetic.
             Put32(b, nEnd + 12, 0x7FFFFFF0);
         },
         false, nullptr},
        {"name runs past the directory", [&](std::string& b) { Put16(b, tiny.nCentral + 28, 0xFFFF); }, false,
         nullptr},
        {"central signature broken", [&](std::string& b) { b[tiny.nCentral + 1] = 'X'; }, false, nullptr},
        {"local signature broken", [&](std::string& b) { b[big.nLocal + 2] = 'X'; }, true, "Data/big.bin"},
        {"local header past the file", [&](std::string& b) { Put32(b, big.nCentral + 42, 0x7FFFFFF0); }, true,
         "Data/big.bin"},
        {"deflate data corrupt",
         [&](std::string& b) {
             // XOR with a non-zero value changes each of the 300 bytes for certain, which plain
             // overwriting would not.
             for (size_t i = 100; i < 400; ++i)
                 b[big.nData + i] = static_cast<char>(b[big.nData + i] ^ 0x5A);
         },
         true, "Data/big.bin"},
        {"deflate data cut short", [&](std::string& b) { Put32(b, big.nCentral + 20, nBigCompressed / 2); }, true,
         "Data/big.bin"},
        {"entry larger than its data",
         [&](std::string& b) { Put32(b, big.nCentral + 24, Get32(b, big.nCentral + 24) + 10); }, true,
         "Data/big.bin"},
        {"CRC-32 wrong", [&](std::string& b) { Put32(b, big.nCentral + 16, Get32(b, big.nCentral + 16) ^ 1); },
         true, "Data/big.bin"},
        {"stored CRC-32 wrong", [&](std::string& b) { Put32(b, tiny.nCentral + 16, 0); }, true, "tiny.txt"},
        {"unknown method", [&](std::string& b) { Put16(b, big.nCentral + 10, 12); }, true, "Data/big.bin"},
        {"encrypted", [&](std::string& b) { Put16(b, big.nCentral + 8, 1); }, true, "Data/big.bin"},
    };
    int nVariant = 0;
    for (const Case& c : aCases)
    {
        // Each case starts from the good bytes, so damage does not add up from one case to the
        // next.
        std::string bytes = original;
        c.damage(bytes);
        const std::string path = s_pDir->File("damaged" + std::to_string(nVariant++) + ".zip");
        WriteFile(path, bytes);
        HRESULT hr = S_OK;
        IXStorage* pArchive = Open(path, &hr);
        EXPECT_EQ(pArchive != nullptr, c.bOpens) << c.pszName;
        if (!pArchive)
        {
            // A refused archive has no entry to try, so the code of the open is the whole result.
            EXPECT_EQ(hr, E_FAIL) << c.pszName;
            continue;
        }
        ReadEntry(pArchive, c.pszEntry, &hr);
        // hr now comes from ReadEntry. Wanting exactly E_FAIL also rules out XE_STREAM_END, that
        // is, damaged data passed off as a complete entry.
        EXPECT_EQ(hr, E_FAIL) << c.pszName;
        // The other entries still read.
        EXPECT_EQ(ReadEntry(pArchive, "readme.txt"), ReadFile(s_pDir->File("src/readme.txt"))) << c.pszName;
        pArchive->Release();
    }
}

namespace
{
// A zip64 archive of nEntries empty stored entries, laid out as the
// standard tools write one past 65,535 entries: the zip64 end record and
// its locator in front of a classic end record whose counts say 0xFFFF.
std::string Zip64Archive(uint32_t nEntries)
{
    std::string local, central;
    // Writes the low byte first and drops what lies above 16 bits. Add32 and Add64 are built on
    // it, so they are little-endian as well.
    auto Add16 = [](std::string& b, uint32_t v) { b.append({static_cast<char>(v), static_cast<char>(v >> 8)}); };
    auto Add32 = [&](std::string& b, uint32_t v) { Add16(b, v & 0xFFFF); Add16(b, v >> 16); };
    auto Add64 = [&](std::string& b, uint64_t v) { Add32(b, static_cast<uint32_t>(v)); Add32(b, static_cast<uint32_t>(v >> 32)); };
    for (uint32_t i = 0; i < nEntries; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        // Taken before the local header is appended, as this is the offset that the central header
        // must point back to.
        const uint32_t nOffset = static_cast<uint32_t>(local.size());
        Add32(local, 0x04034b50);
        Add16(local, 20); Add16(local, 0); Add16(local, 0); Add32(local, 0); // version, flags, method, time
        // Zeros are true values here: the entries are empty, and the CRC-32 of no bytes is 0.
        Add32(local, 0); Add32(local, 0); Add32(local, 0);                   // CRC-32, sizes
        Add16(local, static_cast<uint32_t>(name.size())); Add16(local, 0);
        local += name;
        Add32(central, 0x02014b50);
        Add16(central, 45); Add16(central, 20); Add16(central, 0); Add16(central, 0); Add32(central, 0);
        Add32(central, 0); Add32(central, 0); Add32(central, 0);
        Add16(central, static_cast<uint32_t>(name.size())); Add16(central, 0); Add16(central, 0);
        Add16(central, 0); Add16(central, 0); Add32(central, 0); // disk, attributes
        Add32(central, nOffset);
        central += name;
    }
    std::string b = local + central;
    // Noted before the record is appended, because the locator behind it has to give this offset.
    const uint64_t nZip64End = b.size();
    Add32(b, 0x06064b50);
    // The size of the rest of the record, without the signature and this field: two versions and
    // two disk numbers make 12 bytes, four 64-bit values make 32.
    Add64(b, 44);
    Add16(b, 45); Add16(b, 45); Add32(b, 0); Add32(b, 0);
    Add64(b, nEntries); Add64(b, nEntries); Add64(b, central.size()); Add64(b, local.size());
    Add32(b, 0x07064b50);
    Add32(b, 0); Add64(b, nZip64End); Add32(b, 1);
    Add32(b, 0x06054b50);
    // A 16-bit count cannot hold 70,000, which would wrap to 4,464. The value 0xFFFF tells readers
    // to take the count from the zip64 record.
    Add16(b, 0); Add16(b, 0); Add16(b, 0xFFFF); Add16(b, 0xFFFF);
    Add32(b, static_cast<uint32_t>(central.size())); Add32(b, static_cast<uint32_t>(local.size()));
    Add16(b, 0);
    return b;
}
} // namespace

TEST_F(XZipTest, Zip64ArchivesAreRefusedWithAMessage)
{
    // Serving the first 65,535 of 70,000 entries would hide the rest.
    const std::string path = s_pDir->File("many.zip");
    WriteFile(path, Zip64Archive(70000));
    // The standard tool lists every entry: the fixture is a true zip64 archive.
    const std::string listing = Capture("unzip -Z1 " + Quote(path) + " | wc -l");
    EXPECT_EQ(std::stoul(listing), 70000u);
    // Set up before the open, so that the message logged during it is caught.
    LogCapture log;
    HRESULT hr = S_OK;
    EXPECT_EQ(Open(path, &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(log.Saw("zip64")) << log.Text();
    EXPECT_TRUE(XZipManager::GetInstance()->GetArchives().empty());
}

TEST_F(XZipTest, RandomDamageNeverHangsOrReadsOutside)
{
    const std::string original = ReadFile(Archive("default.zip"));
    const std::vector<std::string> names = ListEntries(Archive("default.zip"));
    uint32_t nState = 99;
    for (int nVariant = 0; nVariant < 60; ++nVariant)
    {
        std::string bytes = original;
        // Between 1 and 20 bytes are replaced. The fixed seed repeats the same sequence of choices
        // in each run.
        const int nFlips = 1 + static_cast<int>(Next(&nState) % 20);
        // The position is drawn either from the last 600 bytes, where the directory and the end
        // record lie, or from the whole file. The archive must therefore be at least 600 bytes
        // long, which its big entry sees to.
        for (int i = 0; i < nFlips; ++i)
        {
            // Damage the headers more often than the bulk data.
            const size_t nAt = (Next(&nState) & 1) ? bytes.size() - 1 - Next(&nState) % 600
                                                   : Next(&nState) % bytes.size();
            bytes[nAt] = static_cast<char>(Next(&nState));
        }
        const std::string path = s_pDir->File("random.zip");
        WriteFile(path, bytes);
        // Opening may succeed or fail, depending on where the damage fell, so neither result is
        // checked. The test fails on a crash, or through the read limit in ReadAll.
        IXStorage* pArchive = Open(path);
        if (!pArchive)
            continue;
        // The names come from the undamaged archive, so some may no longer be found. That too is
        // an accepted result.
        for (const std::string& name : names)
            ReadEntry(pArchive, name.c_str());
        // Released before the next turn writes to the same path again.
        pArchive->Release();
    }
}
