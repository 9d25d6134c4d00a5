// The kept-replays file: written through the default storage, read back by
// the manager and by an independent reader, and refused whole when any part
// of it is damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "SnapshotTestSupport.h"
#include "support/TempDir.h"
#include "xbase/IXStream.h"

namespace
{
// Reads the file with Python's struct module and prints what it holds; the
// data CRC is checked against zlib's.
const char* const c_pszReader = R"PY(
import struct, sys, zlib
b = open(sys.argv[1], 'rb').read()
p = 0
def take(fmt):
    global p
    v = struct.unpack_from('<' + fmt, b, p)
    p += struct.calcsize('<' + fmt)
    return v if len(v) > 1 else v[0]
def raw(n):
    global p
    v = b[p:p + n]
    assert len(v) == n
    p += n
    return v
assert take('H') == 0x00FF
version, count = take('II')
print('version', version, 'count', count)
for _ in range(count):
    sid, when = take('Iq')
    flags, header, landcrc, datacrc = take('HIII')
    land = raw(take('I'))
    data = raw(take('I'))
    if flags & 4:
        assert zlib.crc32(data) == datacrc and zlib.crc32(land) == landcrc
    assert len(data) == 0 or struct.unpack_from('<H', data, 0)[0] == flags
    inp = raw(take('I'))
    values = [take('II') for _ in range(take('I'))]
    markers = [take('IiiiIii') for _ in range(take('I'))]
    print('seg', sid, when, hex(flags), header, len(land), len(data), inp.hex())
    print(' values', ' '.join('%d:%d' % v for v in values))
    print(' markers', ' '.join(','.join(str(x) for x in m) for m in markers))
    if version >= 11:
        start = raw(take('I'))
        log = raw(take('I'))
        first, end = take('II')
        print(' match', start.hex(), log.hex(), first, end)
assert p == len(b)
)PY";

std::string HexOf(const void* pData, size_t n)
{
    std::string s;
    char a[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(a, sizeof(a), "%02x", static_cast<const uint8_t*>(pData)[i]);
        s += a;
    }
    return s;
}

std::string Hex(const ReplaySeg& rSeg)
{
    std::string s;
    char a[3];
    for (uint32_t i = 0; i < rSeg.GetInputSize(); ++i)
    {
        std::snprintf(a, sizeof(a), "%02x", rSeg.m_Inp[i]);
        s += a;
    }
    return s;
}

// What the independent reader should print for the kept set.
std::string Expected(ReplaySet& rKept)
{
    std::ostringstream out;
    out << "version 11 count " << rKept.GetCount() << "\n";
    for (uint32_t i = 0; i < rKept.GetCount(); ++i)
    {
        const ReplaySeg& r = *rKept.GetAt(i);
        char flags[16];
        std::snprintf(flags, sizeof(flags), "0x%x", r.m_Snapshot.GetFlags());
        out << "seg " << r.m_Id << " " << r.m_RecordTime << " " << flags << " " << r.m_Snapshot.GetHeaderSize() << " "
            << r.m_Snapshot.GetLandSize() << " " << r.m_Snapshot.GetSnapSize() << " " << Hex(r) << "\n values";
        for (uint32_t v = 0; v < r.GetValueCount(); ++v)
            out << (v ? " " : " ") << r.m_Values[v].m_Key << ":" << r.m_Values[v].m_Value;
        out << "\n markers";
        for (uint32_t m = 0; m < r.GetMarkerCount(); ++m)
        {
            const ReplayMarker& k = r.m_Markers[m];
            out << " " << k.m_Kind << "," << k.m_A << "," << k.m_B << "," << k.m_C << "," << k.m_Time << "," << k.m_D << "," << k.m_E;
        }
        out << "\n match " << HexOf(r.m_MatchStart.data(), r.m_MatchStart.size()) << " "
            << HexOf(r.m_MatchLog.data(), r.m_MatchLog.size()) << " " << r.m_uFirstStep << " " << r.m_uEndStep << "\n";
    }
    return out.str();
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return output;
    char aBuffer[4096];
    size_t n;
    while ((n = std::fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0)
        output.append(aBuffer, n);
    EXPECT_EQ(pclose(pPipe), 0) << output;
    return output;
}

class ReplayFileTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        // "user:" names the test's folder.
        m_Root.emplace(m_Dir.Path().string(), "user");
        m_Parts.m_Land = {9, 8, 7};
        // A recorded turn kept in slot 6 ...
        m_Hooks.m_Script = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 0.5f, 0, 1}, {0, 0, 1, 1}};
        Step();
        EXPECT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
        Steps(3);
        m_pReplay->WriteValue(7, 70);
        m_pReplay->RecordMarker(3, 4, 1, -5, -6);
        m_pReplay->RecordHealthChange(1, -25, 100, -200);
        m_pReplay->Stop();
        EXPECT_EQ(m_pReplay->MoveReplay(0, 6), S_OK);
        // It was recorded in a logged match: it can be viewed.
        ReplaySeg* pViewable = m_pReplay->GetKeptSet().Find(6);
        pViewable->m_MatchStart = {0xFF, 0x00, 0x10, 0x20, 0x30};
        pViewable->m_MatchLog = "0 0 WalkLeftRight 1\n2 0 Fire 1\n";
        pViewable->m_uFirstStep = 1;
        pViewable->m_uEndStep = 4;
        // ... and one of values and markers alone in slot 9.
        ReplaySeg* pSeg = new ReplaySeg;
        pSeg->m_Id = 9;
        pSeg->m_RecordTime = -3;
        pSeg->AddValue(1, 0xFFFFFFFF);
        pSeg->AddValue(2, 3);
        pSeg->AddMarker(ReplayMarker{5, 2, 0, 0, 99, -2147483647 - 1, 2147483647});
        pSeg->Close();
        m_pReplay->GetKeptSet().Add(pSeg);
    }
    void TearDown() override
    {
        m_Root.reset();
        SnapshotFixture::TearDown();
    }
    std::string FilePath() const { return m_Dir.File("replay_test.bin"); }

    TempDir m_Dir;
    std::optional<TestRootStorage> m_Root;
};
} // namespace

TEST_F(ReplayFileTest, KeptReplaysSaveAndLoadAndAnotherReaderAgrees)
{
    ASSERT_EQ(m_pReplay->SaveReplayFile(), S_OK);
    // Saved beside and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Dir.Path()), std::filesystem::directory_iterator()), 1);
    const std::string expected = Expected(m_pReplay->GetKeptSet());
    EXPECT_NE(expected.find("seg 6 1700000000 0xf97f"), std::string::npos) << expected;

    m_Dir.Write("reader.py", c_pszReader);
    EXPECT_EQ(RunCommand("python3 '" + m_Dir.File("reader.py") + "' '" + FilePath() + "' 2>&1"), expected);

    // Loaded into an emptied kept set: the same segments in file order.
    const std::string bytes = m_Dir.Read("replay_test.bin");
    m_pReplay->GetKeptSet().Clear();
    ASSERT_EQ(m_pReplay->LoadReplayFile(), S_OK);
    EXPECT_EQ(Expected(m_pReplay->GetKeptSet()), expected);
    ReplaySeg* pLoaded = m_pReplay->GetKeptSet().Find(6);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_InpTail, pLoaded->m_InpStop);
    EXPECT_EQ(pLoaded->m_Snapshot.Check(), S_OK);
    ASSERT_EQ(m_pReplay->SaveReplayFile(), S_OK);
    EXPECT_EQ(m_Dir.Read("replay_test.bin"), bytes);

    // The loaded recording plays back: its snapshot restores this tree.
    ASSERT_EQ(m_pReplay->MoveReplay(6, 0), S_OK);
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), S_OK);
    Steps(4);
    m_pReplay->Stop();
    EXPECT_EQ(g_TestInput, (std::array<float, kTestChannels>{0, 0, 1, 1}));
}

TEST_F(ReplayFileTest, ADamagedFileIsRefusedAndTheKeptSetStays)
{
    ASSERT_EQ(m_pReplay->SaveReplayFile(), S_OK);
    const std::string good = m_Dir.Read("replay_test.bin");
    const std::string expected = Expected(m_pReplay->GetKeptSet());
    auto Patch = [&](size_t nOffset, const std::string& bytes) {
        std::string s = good;
        s.replace(nOffset, bytes.size(), bytes);
        return s;
    };
    // Offsets in the first segment: mark 2, version 4, count 4, id 4,
    // time 8, then the snapshot's flags at 22.
    const size_t nSnapshot = 22;
    const size_t nDataSize = nSnapshot + 2 + 12 + 4 + 3; // after the 3 landscape bytes
    // The viewable segment's match: its start's bytes and its log's.
    const std::string start("\xFF\x00\x10\x20\x30", 5);
    const std::string log = m_pReplay->GetKeptSet().Find(6)->m_MatchLog;
    const size_t nStart = good.find(start);
    const size_t nLog = good.find(log);
    const size_t nLogSize = log.size();
    ASSERT_NE(nStart, std::string::npos);
    ASSERT_NE(nLog, std::string::npos);
    struct Case
    {
        const char* pszWhat;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the mark alone", good.substr(0, 2)},
        {"version 9", Patch(2, std::string("\x09", 1))},
        {"version 12", Patch(2, std::string("\x0C", 1))},
        {"a count beyond the file", Patch(6, std::string("\xFF\xFF\xFF\x0F", 4))},
        {"one segment more than held", Patch(6, std::string("\x03", 1))},
        {"a data size beyond the file", Patch(nDataSize, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"a landscape size beyond the file", Patch(nSnapshot + 14, std::string("\xF0\xFF\xFF\xFF", 4))},
        {"a changed tree byte", Patch(nDataSize + 4 + 30, std::string("\x5A", 1))},
        {"a header larger than the data", Patch(nSnapshot + 2, std::string("\xFF\xFF\x00\x00", 4))},
        {"the last byte missing", good.substr(0, good.size() - 1)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        // The last segment ends with its (empty) match: two sizes and two
        // steps, 16 bytes.
        {"a marker count beyond the file", Patch(good.size() - 16 - 4 - 28, std::string("\x02", 1))},
        {"a match start beyond the file", Patch(nStart - 4, std::string("\xFF\xFF\xFF\x00", 4))},
        {"a match log beyond the file", Patch(nLog - 4, std::string("\xFF\xFF\x00\x00", 4))},
        {"a recording that starts after it stops", Patch(nLog + nLogSize, std::string("\x05", 1))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_Dir.Write("replay_test.bin", c.bytes);
        EXPECT_NE(m_pReplay->LoadReplayFile(), S_OK);
        EXPECT_EQ(Expected(m_pReplay->GetKeptSet()), expected);
    }
    // No file at all: refused too.
    std::filesystem::remove(FilePath());
    EXPECT_NE(m_pReplay->LoadReplayFile(), S_OK);
    EXPECT_EQ(Expected(m_pReplay->GetKeptSet()), expected);
}

// An older file (version 10: no segment holds its match) still loads; its
// replays cannot be viewed, and it is written back as version 11.
TEST_F(ReplayFileTest, AnOlderFileLoadsWithItsReplaysNotViewable)
{
    ReplaySet& rKept = m_pReplay->GetKeptSet();
    rKept.Remove(rKept.Find(6));
    ASSERT_EQ(m_pReplay->SaveReplayFile(), S_OK);
    const std::string now = m_Dir.Read("replay_test.bin");
    ASSERT_GT(now.size(), 16u);
    // The same file as version 10 wrote it: without the match's 16 bytes.
    std::string older = now.substr(0, now.size() - 16);
    older[2] = 10;
    m_Dir.Write("replay_test.bin", older);
    rKept.Clear();
    ASSERT_EQ(m_pReplay->LoadReplayFile(), S_OK);
    ASSERT_EQ(rKept.GetCount(), 1u);
    ASSERT_NE(rKept.Find(9), nullptr);
    EXPECT_FALSE(rKept.Find(9)->IsViewable());
    EXPECT_EQ(rKept.Find(9)->GetValueCount(), 2u);
    ASSERT_EQ(m_pReplay->SaveReplayFile(), S_OK);
    EXPECT_EQ(m_Dir.Read("replay_test.bin"), now);
    // A version-11 reader does not take a version-10 body as its own: the
    // same bytes marked 11 are cut short.
    older[2] = 11;
    m_Dir.Write("replay_test.bin", older);
    EXPECT_NE(m_pReplay->LoadReplayFile(), S_OK);
}
