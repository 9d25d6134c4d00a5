// The state audit end to end: each run starts the audit program, which
// stores the save stream in a file and serves earlier runs' files as load
// and twin streams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/Audit.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

// Inside the audit's namespace: its names read as they stand, without
// leaking into the other tests of a unity batch.
namespace Audit
{
namespace
{
std::vector<Divergence> g_Divergences;
void KeepDivergence(const Divergence& rWhat, const CallStack&)
{
    g_Divergences.push_back(rWhat);
}

// A stored stream, as the audit program writes it, read back for the test.
struct StoredStream
{
    std::map<uint32_t, std::pair<uint32_t, std::string>> views; // addr: link, data

    explicit StoredStream(const std::string& bytes)
    {
        size_t p = 12;
        EXPECT_EQ(bytes.substr(0, 8), "QORAUDIT");
        while (p + 12 <= bytes.size())
        {
            uint32_t w[3];
            std::memcpy(w, bytes.data() + p, 12);
            views[w[0]] = {w[1], bytes.substr(p + 12, w[2] - kHeaderBytes)};
            p += 12 + w[2] - kHeaderBytes;
        }
        EXPECT_EQ(p, bytes.size());
    }
    // A channel's bytes along its chain.
    std::string Channel(uint32_t c) const
    {
        std::string all;
        for (uint32_t Addr = c * kViewBytes; Addr != kNoAddr;)
        {
            auto it = views.find(Addr);
            if (it == views.end())
                break;
            all += it->second.second;
            Addr = it->second.first;
        }
        return all;
    }
};

std::string Bytes32(uint32_t u)
{
    return std::string(reinterpret_cast<const char*>(&u), 4);
}

class AuditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Roots resolve to paths under the current folder, as the game's data
        // roots do; the test works in its own.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        m_Root.emplace(m_Dir.Path().string());
        ResetForTests();
        SetToolPath(QOR_AUDIT_TOOL_PATH);
        SetBreakHook(KeepDivergence);
        g_Divergences.clear();
        m_Big.resize(600000);
        for (size_t i = 0; i < m_Big.size(); ++i)
            m_Big[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        m_Record.assign(10000, 0);
        for (size_t i = 0; i < m_Record.size(); ++i)
            m_Record[i] = static_cast<uint8_t>(i);
        m_Loaded.assign(300, 0x5A);
    }
    void TearDown() override
    {
        ResetForTests();
        m_Root.reset();
        std::filesystem::current_path(m_Previous);
    }

    // The records of one run: the same calls in the same order every time.
    void Records()
    {
        EXPECT_EQ(Compare(0, "start", m_Record.data(), static_cast<uint32_t>(m_Record.size())), S_OK);
        // Messages go on a channel of their own: a comparing run reads only
        // channels 0 and 2.
        EXPECT_EQ(Message(3, nullptr, "step %d", 5), S_OK);
        EXPECT_EQ(Load(2, "load", m_Loaded.data(), static_cast<uint32_t>(m_Loaded.size())), S_OK);
        EXPECT_EQ(Compare(0, nullptr, m_Big.data(), static_cast<uint32_t>(m_Big.size())), S_OK);
    }
    void FirstRun()
    {
        SetSaveName("root:/first.aud");
        EnableSaveChannel(3);
        EnableText();
        ASSERT_EQ(Init(), S_OK);
        EXPECT_TRUE(IsActive());
        Records();
        ASSERT_EQ(Shutdown(), S_OK);
        EXPECT_FALSE(IsActive());
        ResetForTests();
        SetBreakHook(KeepDivergence);
    }

    TempDir m_Dir;
    std::filesystem::path m_Previous;
    std::optional<TestRootStorage> m_Root;
    std::vector<uint8_t> m_Big, m_Record, m_Loaded;
};
} // namespace

TEST_F(AuditTest, ARunWritesItsSaveStream)
{
    FirstRun();
    StoredStream stored(m_Dir.Read("first.aud"));
    const std::string c0 = stored.Channel(0);
    // Header: channels 0 and 2 active, notes on, no stacks; the magic.
    std::string expected = std::string("\x01\x00\x01\x01\x01\x00", 6) + std::string("cruciate\0\0\0\0\0\0\0\0", 16);
    expected += Bytes32(kRecord_Compare) + Bytes32(6) + std::string("start", 6) + std::string(m_Record.begin(), m_Record.end());
    expected += Bytes32(kRecord_Compare) + Bytes32(0) + std::string(m_Big.begin(), m_Big.end());
    expected += Bytes32(kRecord_End) + Bytes32(10) + std::string("***END***", 10);
    EXPECT_EQ(c0.size(), expected.size());
    EXPECT_TRUE(c0 == expected);
    EXPECT_EQ(stored.Channel(2), Bytes32(kRecord_Load) + Bytes32(5) + std::string("load", 5) + std::string(300, '\x5A') + Bytes32(kRecord_End) +
                                     Bytes32(10) + std::string("***END***", 10));
    EXPECT_EQ(stored.Channel(3), Bytes32(kRecord_Message) + Bytes32(0) + Bytes32(7) + std::string("step 5", 7) + Bytes32(kRecord_End) + Bytes32(10) +
                                     std::string("***END***", 10));
    EXPECT_EQ(stored.Channel(1), "");
    // No object of this process is left behind (other processes' runs
    // have names of their own).
    const std::string mine = "-" + std::to_string(getpid()) + "-";
    for (const auto& rEntry : std::filesystem::directory_iterator("/dev/shm"))
    {
        const std::string name = rEntry.path().filename().string();
        EXPECT_FALSE(name.find("Audit_") != std::string::npos && name.find(mine) != std::string::npos) << name;
    }
}

TEST_F(AuditTest, ASecondRunReportsTheFirstDifferingChunk)
{
    FirstRun();
    SetTwinName("root:/first.aud");
    SetSaveName("root:/second.aud");
    EnableText();
    ASSERT_EQ(Init(), S_OK);
    m_Record[5000] ^= 1;
    EXPECT_EQ(Compare(0, "start", m_Record.data(), static_cast<uint32_t>(m_Record.size())), S_OK);
    ASSERT_EQ(Shutdown(), S_OK);
    ASSERT_EQ(g_Divergences.size(), 1u);
    EXPECT_TRUE(g_Divergences[0].m_bData);
    EXPECT_EQ(g_Divergences[0].m_Channel, 0u);
    EXPECT_EQ(g_Divergences[0].m_Stream, uint32_t(kStream_Twin));
    EXPECT_EQ(g_Divergences[0].m_ChunkOffset, 4096u);
    EXPECT_FALSE(IsEnded());
    // The differing record is still saved whole.
    StoredStream second(m_Dir.Read("second.aud"));
    EXPECT_EQ(second.Channel(0).substr(22 + 14, 10000), std::string(m_Record.begin(), m_Record.end()));

    // The same run without the change meets no difference.
    ResetForTests();
    SetBreakHook(KeepDivergence);
    g_Divergences.clear();
    m_Record[5000] ^= 1;
    SetTwinName("root:/first.aud");
    ASSERT_EQ(Init(), S_OK);
    Records();
    ASSERT_EQ(Shutdown(), S_OK);
    EXPECT_TRUE(g_Divergences.empty());
}

TEST_F(AuditTest, ALoadStreamSteersTheRunAndRunsOut)
{
    FirstRun();
    SetLoadName("root:/first.aud");
    EnableLoadChannel(1);
    EnableLoadChannel(3);
    ASSERT_EQ(Init(), S_OK);
    // The load record takes the first run's bytes.
    std::vector<uint8_t> mine(300, 0);
    EXPECT_EQ(Compare(0, nullptr, m_Record.data(), static_cast<uint32_t>(m_Record.size())), S_OK);
    EXPECT_EQ(Load(2, nullptr, mine.data(), static_cast<uint32_t>(mine.size())), S_OK);
    EXPECT_EQ(mine, std::vector<uint8_t>(300, 0x5A));
    // Channel 1 was not active in the first run: nothing comes from it.
    EXPECT_EQ(Compare(1, nullptr, "x", 1), S_OK);
    // A message where a comparison is made: a kind mismatch.
    EXPECT_EQ(Compare(3, nullptr, "x", 1), S_OK);
    ASSERT_EQ(g_Divergences.size(), 1u);
    EXPECT_FALSE(g_Divergences[0].m_bData);
    EXPECT_EQ(g_Divergences[0].m_Channel, 3u);
    EXPECT_EQ(g_Divergences[0].m_Expected, uint32_t(kRecord_Compare));
    EXPECT_EQ(g_Divergences[0].m_Found, uint32_t(kRecord_Message));
    EXPECT_EQ(Compare(0, nullptr, m_Big.data(), static_cast<uint32_t>(m_Big.size())), S_OK);
    EXPECT_EQ(g_Divergences.size(), 1u);
    // Past the end record there is nothing more: the stream has ended.
    EXPECT_FALSE(IsEnded());
    char aRest[64];
    EXPECT_NE(ReadChannel(0, kFile_Load, aRest, sizeof(aRest)), S_OK);
    EXPECT_TRUE(IsEnded());
    ASSERT_EQ(Shutdown(), S_OK);
    // The ended flag outlives the shut-down.
    EXPECT_TRUE(IsEnded());
}

TEST_F(AuditTest, ClashingNamesAndBadChannelsAndNotes)
{
    SetLoadName("root:/same.aud");
    SetSaveName("root:/same.aud");
    // No stored stream to load: its views come back empty and start-up fails.
    EXPECT_NE(Init(), S_OK);
    EXPECT_FALSE(IsActive());
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("same.aud")));

    ResetForTests();
    SetSaveName("root:/notes.aud");
    EnableText();
    EnableStack();
    ASSERT_EQ(Init(), S_OK);
    AssertCatcher catcher;
    EXPECT_EQ(Compare(4, nullptr, "x", 1), E_INVALIDARG);
    EXPECT_TRUE(catcher.Saw("Channel < 4"));
    EXPECT_EQ(Compare(0, std::string(4095, 'n').c_str(), "x", 1), S_OK);
    EXPECT_EQ(Message(0, nullptr, "%s", std::string(5000, 'm').c_str()), S_OK);
    EXPECT_NE(Compare(0, std::string(4096, 'n').c_str(), "x", 1), S_OK);
    // The channel is now inactive: later records leave it out.
    EXPECT_EQ(Compare(0, nullptr, "x", 1), S_OK);
    ASSERT_EQ(Shutdown(), S_OK);
    StoredStream stored(m_Dir.Read("notes.aud"));
    const std::string c0 = stored.Channel(0);
    size_t p = 22;
    EXPECT_EQ(c0.substr(p, 8), Bytes32(kRecord_Compare) + Bytes32(4096));
    p += 8 + 4096 + 64 + 1;
    EXPECT_EQ(c0.substr(p, 8), Bytes32(kRecord_Message) + Bytes32(0));
    p += 8 + 64;
    EXPECT_EQ(c0.substr(p, 4), Bytes32(4096));
    EXPECT_EQ(c0.substr(p + 4, 4096), std::string(4095, 'm') + std::string(1, '\0'));
    // The failed record left its kind alone; no end record on channel 0.
    EXPECT_EQ(c0.size(), p + 4 + 4096 + 4);
}

TEST_F(AuditTest, TheDefaultBreakEndsTheAudit)
{
    FirstRun();
    SetBreakHook(nullptr);
    SetTwinName("root:/first.aud");
    ASSERT_EQ(Init(), S_OK);
    m_Record[0] ^= 1;
    EXPECT_EQ(Compare(0, "start", m_Record.data(), static_cast<uint32_t>(m_Record.size())), S_OK);
    EXPECT_TRUE(IsEnded());
    EXPECT_FALSE(IsActive());
    // Records after the end do nothing.
    EXPECT_EQ(Compare(0, nullptr, "x", 1), S_OK);
}
} // namespace Audit
