#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SnapshotTestSupport.h"
#include "support/AssertCatcher.h"
#include "xbase/XMemStorage.h"

namespace
{
using ReplayManTest = SnapshotFixture;

std::vector<uint8_t> RecordedInput(const ReplaySeg& rSeg)
{
    return std::vector<uint8_t>(rSeg.m_Inp.begin(), rSeg.m_Inp.begin() + rSeg.GetInputSize());
}

std::vector<uint8_t> FloatRecord(uint8_t Channel, float fValue)
{
    std::vector<uint8_t> bytes(5, Channel);
    std::memcpy(bytes.data() + 1, &fValue, 4);
    return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(ReplayManTest, AReplayedTurnEndsInTheStateOfTheLiveTurn)
{
    // Channel 3 copies channel 0 at times: written as a two-byte reference.
    m_Hooks.m_Script = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0.25f, 1, 0}, {0.5f, 0.25f, 0, 0.5f},
                        {0.5f, 0.25f, 0, 0.5f}, {0, 1, 1, 0.25f}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    Steps(2);
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    // The snapshot is taken at the end of the next step; nothing is
    // recorded while it is queued.
    const DataSnapshot& rSnapshot = m_pReplay->GetCurrent()->m_Snapshot;
    EXPECT_TRUE(rSnapshot.IsQueued());
    Step();
    EXPECT_FALSE(rSnapshot.IsQueued());
    EXPECT_EQ(rSnapshot.GetFlags(), DataSnapshot::kFlag_Full | (DataSnapshot::kFlag_GuiUser0 << 1));
    EXPECT_EQ(m_pReplay->GetCurrent()->GetInputSize(), 0u);
    const uint32_t uStartHash = StateHash();
    Steps(5);
    m_pReplay->Stop();
    const uint32_t uLiveHash = StateHash();
    EXPECT_NE(uLiveHash, uStartHash);
    EXPECT_EQ(m_pReplay->GetMode(), ReplayMan::kMode_Limit);

    // Steps 3 to 7 of the script, each ended by 255; one more 255 closes.
    const std::vector<uint8_t> End = {255};
    const std::vector<uint8_t> recorded =
        Concat({FloatRecord(0, 0.5f), FloatRecord(1, 0.25f), {3 | 0x80, 0}, End,           // 3 takes 0's value
                End,                                                                      // nothing changed
                {0 | 0x80, 2}, FloatRecord(1, 1), {2 | 0x80, 1}, FloatRecord(3, 0.25f), End, // 0 takes 2's 0
                {0 | 0x80, 1}, {3 | 0x80, 0}, End,                                        // 1 and 2 unchanged
                FloatRecord(0, 0), {1 | 0x80, 0}, {2 | 0x80, 0}, {3 | 0x80, 0}, End, End});
    EXPECT_EQ(RecordedInput(*m_pReplay->GetCurrent()), recorded);

    // The game goes on elsewhere, then the turn is played back: the
    // snapshot comes back at the end of the step, then one recorded step
    // feeds each logical step.
    m_Hooks.m_Script.push_back({0.75f, 0, 1, 1});
    Steps(4);
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), S_OK);
    Step();
    EXPECT_EQ(StateHash(), uStartHash);
    Steps(5);
    EXPECT_EQ(StateHash(), uLiveHash);
    m_pReplay->Stop();

    // Kept after the playback, the segment still holds all of its input.
    ASSERT_EQ(m_pReplay->MoveReplay(0, 6), S_OK);
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    ASSERT_EQ(m_pReplay->SaveKeptReplays(pStream), S_OK);
    m_pReplay->DeleteReplay(6);
    pStream->Seek(0, kSeekSet, nullptr);
    ASSERT_EQ(m_pReplay->LoadKeptReplays(pStream), S_OK);
    pStream->Release();
    ASSERT_TRUE(m_pReplay->HasKeptReplay(6));
    EXPECT_EQ(RecordedInput(*m_pReplay->GetKeptSet().Find(6)), recorded);
}

TEST_F(ReplayManTest, PlaybackNeedsARecordingAndSkipsWhatTheDeviceLacks)
{
    AssertCatcher catcher;
    EXPECT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), E_FAIL);
    EXPECT_EQ(m_pReplay->GetMode(), ReplayMan::kMode_Limit);
    EXPECT_EQ(m_pReplay->GetActive(), nullptr);
    EXPECT_NE(m_pReplay->Start(ReplayMan::kMode_Limit), S_OK);
    EXPECT_TRUE(catcher.Saw("(Mode == kMode_Record) || (Mode == kMode_Playback)"));

    // A recording whose input names a channel the device does not have,
    // and ends inside a record.
    Steps(1);
    ReplaySeg* pSeg = m_pReplay->GetCurrent();
    ASSERT_EQ(pSeg->m_Snapshot.Save(DataSnapshot::kFlag_Tree), S_OK);
    pSeg->m_Inp = Concat({FloatRecord(10, 9), FloatRecord(1, 0.5f), {255}, {0x80 | 2, 1}, {0x80 | 3, 40}, {255}, FloatRecord(0, 1)});
    pSeg->m_Inp.resize(pSeg->m_Inp.size() - 2);
    pSeg->m_InpStop = static_cast<uint32_t>(pSeg->m_Inp.size());
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), S_OK);
    EXPECT_NE(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    EXPECT_TRUE(catcher.Saw("m_Mode == kMode_Limit"));
    Step();
    catcher.Clear();
    Step();
    EXPECT_TRUE(catcher.Saw("Index < GetDevice()->GetActionCount()"));
    EXPECT_EQ(g_TestInput, (std::array<float, kTestChannels>{0, 0.5f, 0, 0}));
    Step();
    // Channel 3 took channel 40's value: no such channel, so 0.
    EXPECT_EQ(g_TestInput, (std::array<float, kTestChannels>{0, 0.5f, 0.5f, 0}));
    catcher.Clear();
    Step();
    EXPECT_TRUE(catcher.Saw("m_InpTail + Size <= m_InpStop"));
    EXPECT_EQ(g_TestInput, (std::array<float, kTestChannels>{0, 0.5f, 0.5f, 0}));
    EXPECT_EQ(pSeg->m_InpTail, pSeg->m_InpStop);
    m_pReplay->Stop();
}

TEST_F(ReplayManTest, ChannelsAtOrAbove127AreNeverWritten)
{
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    Step();
    AssertCatcher catcher;
    m_pReplay->RecordInputChange(127, 1.0f);
    m_pReplay->RecordInputChange(200, 1.0f);
    EXPECT_TRUE(catcher.Saw("Channel < 0x7F"));
    EXPECT_EQ(m_pReplay->GetCurrent()->GetInputSize(), 0u);
    m_pReplay->Stop();
}

TEST_F(ReplayManTest, ValuesAndMarkersAreRecordedAndReadBackInOrder)
{
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    // Nothing is kept while the snapshot is queued.
    m_pReplay->WriteValue(1, 99);
    m_pReplay->RecordHealthChange(2, -30, 5, 6);
    Step();
    m_pReplay->WriteValue(1, 10);
    m_pReplay->WriteValue(2, 20);
    m_pReplay->WriteValue(1, 11);
    m_pReplay->AddEvent(5, 1, 0, 7, 8); // grub 1, team 0
    m_pReplay->AddEvent(5, 3, 0, 7, 8); // grub 3, team 0 again: dropped
    m_pReplay->AddEvent(5, 4, 0, 9, 9); // team 1
    m_pReplay->RecordHealthChange(2, -30, 5, 6);
    m_pReplay->RecordMarker(2, 4, 0x101, 11, 12);
    const uint32_t uTime = m_pTaskMan->GetTime();
    Step();
    m_pReplay->Stop();

    const ReplaySeg& rSeg = *m_pReplay->GetCurrent();
    ASSERT_EQ(rSeg.GetValueCount(), 3u);
    ASSERT_EQ(rSeg.GetMarkerCount(), 4u);
    const ReplayMarker& rDeath = rSeg.m_Markers[3];
    EXPECT_EQ(std::vector<int32_t>({int32_t(rDeath.m_Kind), rDeath.m_A, rDeath.m_B, rDeath.m_C, int32_t(rDeath.m_Time), rDeath.m_D, rDeath.m_E}),
              std::vector<int32_t>({7, 2, 4, 1, int32_t(uTime), 11, 12}));
    EXPECT_EQ(rSeg.m_Markers[2].m_C, -30);

    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), S_OK);
    Step();
    uint32_t uValue = 0;
    EXPECT_FALSE(m_pReplay->ReadValue(2, &uValue));
    EXPECT_TRUE(m_pReplay->ReadValue(1, &uValue));
    EXPECT_EQ(uValue, 10u);
    EXPECT_TRUE(m_pReplay->ReadValue(2, &uValue));
    EXPECT_TRUE(m_pReplay->ReadValue(1, &uValue));
    EXPECT_EQ(uValue, 11u);
    EXPECT_FALSE(m_pReplay->ReadValue(1, &uValue));
    ASSERT_NE(m_pReplay->FindMarker(5, 1), nullptr);
    EXPECT_EQ(m_pReplay->FindMarker(5, 1)->m_A, 4);
    EXPECT_EQ(m_pReplay->FindMarker(5, 2), nullptr);
    // Events during a playback leave the recorded markers alone.
    m_pReplay->AddEvent(6, 0, 0, 0, 0);
    EXPECT_EQ(m_pReplay->FindMarker(5, 0)->m_A, 1);
    EXPECT_EQ(rSeg.GetMarkerCount(), 4u);
    m_pReplay->Stop();
    AssertCatcher catcher;
    EXPECT_EQ(m_pReplay->FindMarker(5, 0), nullptr);
    EXPECT_TRUE(catcher.Saw("m_Mode == kMode_Playback"));
}

TEST_F(ReplayManTest, SlotsAreChosenMovedAndDeleted)
{
    auto Seg = [](uint32_t Id, int64_t Time) {
        ReplaySeg* pSeg = new ReplaySeg;
        pSeg->m_Id = Id;
        pSeg->m_RecordTime = Time;
        return pSeg;
    };
    ReplaySet& rTemp = m_pReplay->GetTemporarySet();
    ReplaySet& rKept = m_pReplay->GetKeptSet();
    for (uint32_t Id : {1u, 3u, 4u, 5u})
        rTemp.Add(Seg(Id, 100 + Id));
    EXPECT_EQ(m_pReplay->ChooseTemporarySlot(), 2u);
    rTemp.Add(Seg(2, 105));
    // All held: the latest recording, the lower id on equal times.
    EXPECT_EQ(m_pReplay->ChooseTemporarySlot(), 2u);

    for (uint32_t Id : {6u, 8u, 9u})
        rKept.Add(Seg(Id, Id));
    EXPECT_EQ(m_pReplay->FindFreePermanentSlot(), 7u);
    rKept.Add(Seg(7, 7));
    EXPECT_EQ(m_pReplay->FindFreePermanentSlot(), 0u);
    int64_t Time = 0;
    EXPECT_TRUE(m_pReplay->GetReplayTime(8, &Time));
    EXPECT_EQ(Time, 8);
    EXPECT_FALSE(m_pReplay->GetReplayTime(0, &Time)); // nothing recorded yet

    // Moving into a held temporary slot replaces its holder.
    m_pReplay->GetCurrent()->m_RecordTime = 500;
    m_pReplay->GetCurrent()->AppendInput("\xFF", 1);
    ASSERT_EQ(m_pReplay->MoveReplay(0, 2), S_OK);
    EXPECT_EQ(rTemp.GetCount(), 5u);
    EXPECT_EQ(rTemp.Find(2)->m_RecordTime, 500);
    EXPECT_NE(m_pReplay->GetCurrent(), nullptr);
    EXPECT_EQ(m_pReplay->GetCurrent()->GetInputSize(), 0u);
    ASSERT_EQ(m_pReplay->MoveReplay(2, 7), S_OK);
    EXPECT_EQ(rKept.GetCount(), 4u);
    EXPECT_EQ(rKept.Find(7)->m_RecordTime, 500);
    EXPECT_FALSE(m_pReplay->HasTemporaryReplay(2));
    EXPECT_EQ(m_pReplay->MoveReplay(2, 7), E_FAIL);
    ASSERT_EQ(m_pReplay->MoveReplay(7, 0), S_OK);
    EXPECT_EQ(m_pReplay->GetCurrent()->m_RecordTime, 500);
    EXPECT_TRUE(m_pReplay->GetReplayTime(0, &Time));
    m_pReplay->DeleteReplay(0);
    EXPECT_NE(m_pReplay->GetCurrent(), nullptr);
    EXPECT_EQ(m_pReplay->GetCurrent()->GetInputSize(), 0u);

    // Removing the first of three moves the third into its place.
    ReplaySet set;
    ReplaySeg* pA = Seg(1, 0);
    ReplaySeg* pC = Seg(3, 0);
    set.Add(pA);
    set.Add(Seg(2, 0));
    set.Add(pC);
    set.Remove(pA);
    EXPECT_EQ(set.GetAt(0), pC);
    EXPECT_EQ(set.GetCount(), 2u);
    AssertCatcher catcher;
    EXPECT_EQ(set.Get(1), nullptr);
    EXPECT_TRUE(catcher.Saw("Seg != 0"));
}

TEST_F(ReplayManTest, AFinishedRecordingMovesToATemporarySlotOnlyWhenTheNextOneStarts)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint32_t> held; // temporary slots held before
        bool bRecorded;             // the current slot holds a closed recording
        bool bRecording;            // a recording is still open
        uint32_t expectSlot;
    };
    const Case cases[] = {
        {"nothing recorded stays put", {1, 2}, false, false, 0},
        {"an open recording is not moved", {}, true, true, 0},
        {"the first free slot takes it", {1, 3}, true, false, 2},
        {"all held: the latest one's slot is replaced", {1, 2, 3, 4, 5}, true, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_pReplay->Stop();
        ReplaySet& rTemp = m_pReplay->GetTemporarySet();
        rTemp.Clear();
        m_pReplay->DeleteReplay(0);
        for (uint32_t Id : c.held)
        {
            ReplaySeg* pSeg = new ReplaySeg;
            pSeg->m_Id = Id;
            pSeg->m_RecordTime = Id == 4 ? 900 : 100 + Id;
            rTemp.Add(pSeg);
        }
        if (c.bRecording)
        {
            ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
        }
        ReplaySeg* pRecorded = m_pReplay->GetCurrent();
        if (c.bRecorded)
        {
            pRecorded->m_RecordTime = 1000;
            pRecorded->AppendInput("\xFF", 1);
        }

        EXPECT_EQ(m_pReplay->KeepCurrentAsTemporary(), c.expectSlot);
        const size_t added = c.expectSlot != 0 && c.held.size() < 5 ? 1 : 0;
        EXPECT_EQ(rTemp.GetCount(), c.held.size() + added);
        if (c.expectSlot != 0)
        {
            ASSERT_NE(rTemp.Find(c.expectSlot), nullptr);
            EXPECT_EQ(rTemp.Find(c.expectSlot), pRecorded);
            EXPECT_EQ(rTemp.Find(c.expectSlot)->m_RecordTime, 1000);
            EXPECT_TRUE(m_pReplay->GetCurrent()->IsEmpty()); // the next recording gets a fresh segment
        }
        else
        {
            EXPECT_EQ(m_pReplay->GetCurrent(), pRecorded);
        }
    }
    m_pReplay->Stop();
}

// A local match's log: each channel change a line in the input script's
// form, counted in match steps; a recording takes the start and the log up
// to its end when it stops, with the steps in which it began and ended; a
// view records nothing and logs nothing.
TEST_F(ReplayManTest, AMatchLogGoesWithTheRecordingsMadeInItAndAViewRecordsNothing)
{
    // Nothing is logged before a match begins.
    m_pReplay->LogInput(0, "Fire", 1.0f);
    m_pReplay->EndMatchStep();
    EXPECT_EQ(m_pReplay->GetMatchStep(), 0u);
    EXPECT_EQ(m_pReplay->GetMatchLog(), "");

    m_pReplay->BeginMatchLog({0xFF, 0x00, 7, 8});
    ASSERT_TRUE(m_pReplay->IsLoggingMatch());
    // Each match step as the game runs it: the players' changes logged in
    // the users' update, the step closed, then the tree's walk (where turns
    // start and stop their recordings).
    // Step 0: values that must read back as the same floats, a value past
    // the feed's bound and one that is no number.
    m_pReplay->LogInput(0, "WalkLeftRight", -0.5f);
    m_pReplay->LogInput(3, "AimUpDown", 1e-5f);
    m_pReplay->LogInput(0, "PointerWorldX", 25000.0f);
    m_pReplay->LogInput(0, "Fire", std::nanf(""));
    m_pReplay->EndMatchStep();
    Step();
    // Step 1: the turn's recording starts in the walk (its snapshot at the
    // end of the step, its input from step 2).
    m_pReplay->LogInput(0, "Fire", 0.1f);
    m_pReplay->EndMatchStep();
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    Step();
    // Step 2: it stops in the walk.
    m_pReplay->LogInput(0, "Fire", 0.0f);
    m_pReplay->EndMatchStep();
    m_pReplay->Stop();
    Step();
    const std::string atStop = "0 0 WalkLeftRight -0.5\n"
                               "0 3 AimUpDown 9.99999975e-06\n"
                               "0 0 PointerWorldX 10000\n"
                               "1 0 Fire 0.100000001\n"
                               "2 0 Fire 0\n";
    EXPECT_EQ(m_pReplay->GetMatchLog(), atStop);
    // The log goes on; the stopped recording keeps its part.
    m_pReplay->LogInput(1, "Jump", 1.0f);
    ReplaySeg* pSeg = m_pReplay->GetCurrent();
    EXPECT_TRUE(pSeg->IsViewable());
    EXPECT_EQ(pSeg->m_MatchStart, (std::vector<uint8_t>{0xFF, 0x00, 7, 8}));
    EXPECT_EQ(pSeg->m_MatchLog, atStop);
    EXPECT_EQ(pSeg->m_uFirstStep, 2u);
    EXPECT_EQ(pSeg->m_uEndStep, 3u);
    // It keeps them in the temporary slot it moves to.
    const uint32_t uSlot = m_pReplay->KeepCurrentAsTemporary();
    ASSERT_NE(uSlot, 0u);
    EXPECT_EQ(m_pReplay->GetTemporarySet().Find(uSlot)->m_MatchLog, atStop);

    // A view: no recording, no log, the steps counted from its match's
    // entry; once it ends, matches log again.
    m_pReplay->SetViewing(true);
    EXPECT_FALSE(m_pReplay->IsLoggingMatch());
    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    EXPECT_FALSE(m_pReplay->IsLoggingMatch());
    m_pReplay->BeginView();
    EXPECT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), E_FAIL);
    EXPECT_EQ(m_pReplay->GetMode(), static_cast<uint32_t>(ReplayMan::kMode_Limit));
    // Nor does a finished recording move on to a temporary slot.
    m_pReplay->GetCurrent()->AppendInput("\xFF", 1);
    EXPECT_EQ(m_pReplay->KeepCurrentAsTemporary(), 0u);
    m_pReplay->LogInput(0, "Fire", 1.0f);
    m_pReplay->EndMatchStep();
    m_pReplay->EndMatchStep();
    EXPECT_EQ(m_pReplay->GetMatchStep(), 2u);
    EXPECT_EQ(m_pReplay->GetMatchLog(), "");
    m_pReplay->SetViewing(false);
    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    EXPECT_TRUE(m_pReplay->IsLoggingMatch());
    EXPECT_EQ(m_pReplay->GetMatchStep(), 0u);

    // A log that outgrows its bound stops, and recordings stopped after
    // that are not viewable (a log cut short would view another match).
    const std::string line = "0 0 WalkLeftRight 1\n";
    for (size_t n = 0; n <= ReplayMan::kMaxMatchLogBytes / line.size(); ++n)
        m_pReplay->LogInput(0, "WalkLeftRight", (n % 2) ? 1.0f : -1.0f);
    EXPECT_LE(m_pReplay->GetMatchLog().size(), ReplayMan::kMaxMatchLogBytes);
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    Step();
    m_pReplay->Stop();
    EXPECT_FALSE(m_pReplay->GetCurrent()->IsViewable());
    m_pReplay->EndMatchLog();
}

// The values objects record go into the match log in the step in play,
// among the players' lines; a view takes them out of the log (the input
// feed gets only the players' lines) and gives each back once the view
// reaches its step, each key in its own order. Damaged value lines are
// dropped, and outside a view nothing reads.
TEST_F(ReplayManTest, ValuesLoggedInAMatchReadBackInAViewInTheStepsTheyWereWrittenIn)
{
    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    m_pReplay->LogInput(0, "Fire", 1.0f);
    m_pReplay->WriteValue(ReplayMan::kValue_EquipPick, 7);
    m_pReplay->EndMatchStep();
    m_pReplay->EndMatchStep();
    m_pReplay->WriteValue(ReplayMan::kValue_EquipPurchase, 12);
    m_pReplay->WriteValue(ReplayMan::kValue_EquipPick, 0xFFFFFFFFu);
    m_pReplay->LogInput(0, "Fire", 0.0f);
    m_pReplay->EndMatchStep();
    const std::string log = m_pReplay->GetMatchLog();
    EXPECT_EQ(log, "0 0 Fire 1\n"
                   "0 = 1 7\n"
                   "2 = 2 12\n"
                   "2 = 1 4294967295\n"
                   "2 0 Fire 0\n");
    uint32_t uValue = 0;
    EXPECT_FALSE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue)) << "not while logging";
    // Held steps log nothing and do not count.
    ReplayMan::SetHoldQuery([] { return true; });
    m_pReplay->LogInput(0, "Fire", 1.0f);
    m_pReplay->WriteValue(ReplayMan::kValue_EquipPick, 8);
    m_pReplay->EndMatchStep();
    ReplayMan::SetHoldQuery(nullptr);
    EXPECT_EQ(m_pReplay->GetMatchLog(), log);
    EXPECT_EQ(m_pReplay->GetMatchStep(), 3u);
    m_pReplay->EndMatchLog();

    m_pReplay->SetViewing(true);
    const std::string damaged = "1 = 1\n"              // a word short
                                "1 = 1 2 3\n"          // a word too many
                                "1 = 1 4294967296\n"   // past 32 bits
                                "1 = -1 2\n"           // a sign
                                "x = 1 2\n";           // no step
    EXPECT_EQ(m_pReplay->TakeLoggedValues(log + damaged + "5 1 Jump 1"), "0 0 Fire 1\n2 0 Fire 0\n5 1 Jump 1");
    m_pReplay->BeginView();
    // Step 0: the first pick; the purchase waits for its step.
    ASSERT_TRUE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    EXPECT_EQ(uValue, 7u);
    EXPECT_FALSE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    EXPECT_FALSE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPurchase, &uValue));
    m_pReplay->EndMatchStep();
    m_pReplay->EndMatchStep();
    // Step 2: the pick is read before the purchase written ahead of it.
    ASSERT_TRUE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    EXPECT_EQ(uValue, 0xFFFFFFFFu);
    ASSERT_TRUE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPurchase, &uValue));
    EXPECT_EQ(uValue, 12u);
    for (uint32_t uKey : {1u, 2u, 3u})
        EXPECT_FALSE(m_pReplay->ReadValue(uKey, &uValue)) << uKey;
    // While something holds the live game its steps are no match steps:
    // they do not count and no value is read in them.
    m_pReplay->SetViewing(true);
    EXPECT_EQ(m_pReplay->TakeLoggedValues("0 = 1 5\n"), "");
    m_pReplay->BeginView();
    ReplayMan::SetHoldQuery([] { return true; });
    EXPECT_FALSE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    m_pReplay->EndMatchStep();
    EXPECT_EQ(m_pReplay->GetMatchStep(), 0u);
    ReplayMan::SetHoldQuery(nullptr);
    EXPECT_TRUE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    EXPECT_EQ(uValue, 5u);
    // The view's end forgets them.
    m_pReplay->SetViewing(false);
    m_pReplay->SetViewing(true);
    EXPECT_FALSE(m_pReplay->ReadValue(ReplayMan::kValue_EquipPick, &uValue));
    m_pReplay->SetViewing(false);
}
