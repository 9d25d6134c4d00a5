// The turn trace sink and the whole-state hash a scripted run logs at its
// end.
#include <cstdio>
#include <string>

#include "SnapshotTestSupport.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/TurnTrace.h"

namespace
{
// Adds nothing of its own; the base fixture supplies Steps, which advances the state being hashed.
class TurnTraceTest : public SnapshotFixture
{
};

// Takes a function pointer and a context, so the callers' lambdas capture nothing and get their
// object through the void pointer. Captures cannot nest, so pfnWrite must not start one.
std::string Captured(void (*pfnWrite)(void*), void* pContext)
{
    testing::internal::CaptureStdout();
    pfnWrite(pContext);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST_F(TurnTraceTest, SinkKeepsEntriesOnlyWhenATraceIsAsked)
{
    // The default sink takes the appends and keeps nothing.
    TurnTrace::Append(0, 0, 0, "Shotgun", 25);
    TurnTraceLog log;
    TurnTrace::SetSink(&log);
    TurnTrace::Append(1, 0, 1, "Shotgun", 25);
    TurnTrace::Append(2, 1, 0, nullptr, 0);
    // The log is a local, so the sink has to be detached before it goes out of scope.
    TurnTrace::SetSink(nullptr);
    TurnTrace::Append(3, 1, 1, "Prod", 10);
    ASSERT_EQ(log.GetEntries().size(), 2u);
    EXPECT_EQ(std::string(log.GetEntries()[0].Item), "Shotgun");
    const std::string text = Captured([](void* p) { static_cast<TurnTraceLog*>(p)->Write(); }, &log);
    EXPECT_EQ(text, "TurnTrace turn 1 team 0 grub 1 item Shotgun damage 25\n"
                    "TurnTrace turn 2 team 1 grub 0 item - damage 0\n");
}

// The record of the turn: the first item noted, the damage summed (a heal
// counts against it), cleared when a turn begins and once appended.
TEST_F(TurnTraceTest, TurnRecordKeepsTheFirstItemAndSumsTheDamage)
{
    TurnTraceLog log;
    TurnTrace::SetSink(&log);
    // Neither this item nor the 40 may show up later, since BeginTurn discards them. The turn then
    // sums 25 - 5 + 30 = 50.
    TurnTrace::NoteItem("Prod");
    TurnTrace::NoteDamage(40);
    TurnTrace::BeginTurn();
    TurnTrace::NoteItem("Shotgun");
    TurnTrace::NoteItem("Teleport");
    TurnTrace::NoteDamage(25);
    TurnTrace::NoteDamage(-5);
    TurnTrace::NoteDamage(30);
    TurnTrace::EndTurn(4, 1, 0);
    // Nothing was noted since the last EndTurn, so the line shows a dash and zero.
    TurnTrace::EndTurn(5, 0, 1);
    // The two together exceed a signed 32-bit integer, and the sum is expected to stop at
    // 2147483647 instead of wrapping.
    TurnTrace::NoteDamage(0x7FFFFFFF);
    TurnTrace::NoteDamage(0x7FFFFFFF);
    TurnTrace::EndTurn(6, 1, 1);
    TurnTrace::SetSink(nullptr);
    const std::string text = Captured([](void* p) { static_cast<TurnTraceLog*>(p)->Write(); }, &log);
    EXPECT_EQ(text, "TurnTrace turn 4 team 1 grub 0 item Shotgun damage 50\n"
                    "TurnTrace turn 5 team 0 grub 1 item - damage 0\n"
                    "TurnTrace turn 6 team 1 grub 1 item - damage 2147483647\n");
}

TEST_F(TurnTraceTest, StateHashFollowsTheStateAndItsRestore)
{
    Steps(3);
    uint32_t uFirst = 0, uAgain = 0, uLater = 0, uRestored = 0;
    ASSERT_TRUE(TurnTrace::HashState(&uFirst));
    // Hashing twice without a step between shows that taking the hash does not change the state.
    ASSERT_TRUE(TurnTrace::HashState(&uAgain));
    EXPECT_EQ(uFirst, uAgain);
    DataSnapshot snapshot;
    // Saved in the same state as uFirst, so both the reload and the snapshot's own written hash
    // must give that number.
    ASSERT_EQ(snapshot.Save(DataSnapshot::kFlag_Simulation | DataSnapshot::kFlag_Crc), S_OK);
    Steps(4);
    ASSERT_TRUE(TurnTrace::HashState(&uLater));
    EXPECT_NE(uLater, uFirst);
    ASSERT_EQ(snapshot.Load(), S_OK);
    ASSERT_TRUE(TurnTrace::HashState(&uRestored));
    EXPECT_EQ(uRestored, uFirst);

    char szExpected[32];
    std::snprintf(szExpected, sizeof(szExpected), "FinalStateHash %08X\n", uFirst);
    const auto pfnWrite = [](void* p) { TurnTrace::WriteHashOf(*static_cast<const DataSnapshot*>(p)); };
    EXPECT_EQ(Captured(pfnWrite, &snapshot), szExpected);
    // A snapshot that was never saved has no hash to write.
    DataSnapshot none;
    EXPECT_EQ(Captured(pfnWrite, &none), "FinalStateHash failed\n");
}
