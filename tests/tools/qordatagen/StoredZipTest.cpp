// The stored zip writer: the engine's zip reader opens what it writes, with
// every entry's bytes, including an empty entry; what does not fit the
// format is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qordatagen/StoredZip.h"
#include "xbase/IXStream.h"
#include "xbase/XMemStorage.h"
#include "xzip/XZip.h"

namespace
{
std::string ReadEntry(IXStorage* pArchive, const char* pszName)
{
    IXStream* pStream = nullptr;
    if (XFAILED(pArchive->OpenStream(pszName, kStreamOpenRead, &pStream)) || !pStream)
        return "(missing)";
    XStreamStats stats = {};
    pStream->Stat(&stats);
    std::string text(stats.nSize, '\0');
    uint32_t nRead = 0;
    if (stats.nSize)
        pStream->Read(text.data(), stats.nSize, &nRead);
    pStream->Release();
    return text.substr(0, nRead);
}
} // namespace

TEST(StoredZip, TheEnginesReaderOpensEveryEntry)
{
    const std::vector<DataGen::ZipEntry> entries = {
        {"Note.txt", {'h', 'e', 'l', 'l', 'o'}},
        {"Folder/Inner.txt", {'i', 'n', 'n', 'e', 'r', '\n'}},
        {"Empty.txt", {}},
    };
    const std::vector<uint8_t> zip = DataGen::WriteStoredZip(entries);
    ASSERT_FALSE(zip.empty());
    XMemoryStream* pStream = XMemoryStream::CreateFromData(zip.data(), static_cast<uint32_t>(zip.size()));
    pStream->AddRef();
    IXStorage* pArchive = nullptr;
    ASSERT_EQ(XZipManager::GetInstance()->OpenArchiveFromStream(pStream, &pArchive), S_OK);
    EXPECT_EQ(ReadEntry(pArchive, "Note.txt"), "hello");
    EXPECT_EQ(ReadEntry(pArchive, "Folder/Inner.txt"), "inner\n");
    EXPECT_EQ(ReadEntry(pArchive, "Empty.txt"), "");
    pArchive->Release();
    pStream->Release();
    // The same entries give the same bytes.
    EXPECT_EQ(DataGen::WriteStoredZip(entries), zip);
}

TEST(StoredZip, RefusesWhatTheFormatCannotHold)
{
    EXPECT_TRUE(DataGen::WriteStoredZip({{"", {1}}}).empty());
    EXPECT_TRUE(DataGen::WriteStoredZip({{std::string(0x10000, 'n'), {1}}}).empty());
    EXPECT_FALSE(DataGen::WriteStoredZip({}).empty()); // an empty archive is only its end record
    EXPECT_EQ(DataGen::WriteStoredZip({}).size(), 22u);
}
