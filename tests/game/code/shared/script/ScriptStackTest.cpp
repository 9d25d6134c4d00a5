/*
 * Drives Script::Stack directly, without a running script. Values, call frames and exception
 * blocks share one array of slots: EnterBp and EnterEp save the previous bases in slots of their
 * own, and LeaveBp and LeaveEp read them back while dropping what lies above. The cases follow the
 * three cursors sp, bp and ep through calls, throws, damaged frames, named arguments, growth and
 * snapshots. Failures are compared with the spool's text, which is why it is cleared between
 * steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScriptRecordSupport.h"
#include "ScriptTestSupport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"

namespace
{
using Script::Stack;
using Script::Value;

using ScriptStackTest = ScriptTest::Fixture;

uint32_t PopUint(Stack& s)
{
    // The status of Pop is dropped here, so a pop that stores nothing shows up as 0xDEAD in the
    // caller's comparison.
    uint32_t n = 0xDEAD;
    s.Pop(&n);
    return n;
}

TEST_F(ScriptStackTest, UnderflowAndFrames)
{
    Stack s;
    Value v;
    EXPECT_EQ(s.Pop(v), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::Pop : *** FAILURE ***\n\t...stack underflow\n");

    s.Push(1u);
    s.Push(2u);
    ASSERT_EQ(s.EnterBp(), S_OK);
    // The arguments take slots 0 and 1 and the saved bp takes slot 2, so the frame's locals start
    // at slot 3.
    EXPECT_EQ(s.GetBp(), 3u);
    s.Push(10u);
    // Locals are exhausted at bp, though values lie below it.
    EXPECT_EQ(PopUint(s), 10u);
    ScriptTest::ClearReports();
    EXPECT_EQ(s.Pop(v), E_FAIL);
    EXPECT_EQ(s.SubSp(1), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::Pop : *** FAILURE ***\n\t...stack underflow\n"
                                     "Script::Stack::SubSp : *** FAILURE ***\n\t...stack underflow\n");
    // Frame slots by offset from bp: the arguments below, locals above.
    s.Push(7u);
    // Slot 3 - 2 = 1 holds the value 2. Offset -1 would name the saved bp, so arguments start at
    // -2.
    EXPECT_EQ(s.PushLocal(-2), S_OK); // the second argument
    EXPECT_EQ(PopUint(s), 2u);
    s.Push(99u);
    // Takes 99 off the top and stores it in slot 3, over the 7.
    EXPECT_EQ(s.PopLocal(0), S_OK);
    EXPECT_EQ(s.PushLocal(0), S_OK);
    EXPECT_EQ(PopUint(s), 99u);
    ScriptTest::ClearReports();
    // With sp at 4 the frame has one local. Offset 1 names slot 4, the first one past the top, and
    // offset -5 names slot -2, before the array.
    EXPECT_EQ(s.PushLocal(1), E_FAIL);
    EXPECT_EQ(s.PushLocal(-5), E_FAIL);
    s.Push(1u);
    EXPECT_EQ(s.PopLocal(5), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::Push : *** FAILURE ***\n\t...out-of-bounds bp-relative offset\n"
                                     "Script::Stack::Push : *** FAILURE ***\n\t...out-of-bounds bp-relative offset\n"
                                     "Script::Stack::Pop : *** FAILURE ***\n\t...out-of-bounds bp-relative offset\n");
    // The added slots need no popping: LeaveBp cuts the stack back to the two arguments, whatever
    // the frame still holds.
    EXPECT_EQ(s.AddSp(3), S_OK);
    ASSERT_EQ(s.LeaveBp(), S_OK);
    EXPECT_EQ(s.GetSp(), 2u);
    EXPECT_EQ(s.GetBp(), 0u);
    // With bp back at 0 there is no frame left to leave.
    EXPECT_EQ(s.LeaveBp(), E_FAIL);
}

TEST_F(ScriptStackTest, ExceptionBlocksUnwindAcrossCalls)
{
    Stack s;
    s.Push(5u);
    s.EnterBp(); // a called function
    s.Push(1u);
    // Pushed last before EnterEp, so that it is on top again once LeaveEp has dropped everything
    // above it.
    s.Push(123u); // the handler's code offset
    ASSERT_EQ(s.EnterEp(), S_OK);
    const uint32_t nBp = s.GetBp(), nEp = s.GetEp();
    EXPECT_EQ(nEp, s.GetSp());
    s.EnterBp(); // further calls
    s.Push(2u);
    s.EnterBp();
    s.AddSp(70); // past the first growth step
    // A throw unwinds to the innermost block.
    ASSERT_EQ(s.LeaveEp(), S_OK);
    // Two more frames were entered after the block, but bp returns to the frame that opened it. An
    // ep of 0 means that no outer block remains.
    EXPECT_EQ(s.GetBp(), nBp);
    EXPECT_EQ(s.GetEp(), 0u);
    EXPECT_EQ(PopUint(s), 123u);
    ScriptTest::ClearReports();
    EXPECT_EQ(s.LeaveEp(), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::LeaveEp : *** FAILURE ***\n\t...there is no exception block to leave\n");
}

TEST_F(ScriptStackTest, BrokenFramesAreRefused)
{
    Stack s;
    s.Push(1u);
    s.EnterBp();
    s.Push(1u);
    // Corrupt the saved bp so that it points above the top.
    s.GetSlot(1)->SetUint(40);
    // The saved bp sits in slot 1. The failing call still drops the frame, so sp ends at 1, but
    // the base of 40 read from the slot is not taken over.
    EXPECT_EQ(s.LeaveBp(), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::LeaveBp : *** FAILURE ***\n\t...the stack frame has been broken\n");
    // No base is left above the top, so popping stays inside the values.
    EXPECT_LE(s.GetBp(), s.GetSp());
    EXPECT_EQ(s.GetSp(), 1u);
    Value v;
    // Slot 0 still holds a value, yet it can't be popped: the base was not reset to 0 when the
    // frame was refused.
    EXPECT_EQ(s.Pop(v), E_FAIL);

    Stack e;
    e.Push(0u);
    e.EnterEp();
    // EnterEp used slots 1 and 2, the second for the previous ep. A value of 9 lies above the top
    // of the stack and can't be a real block.
    e.GetSlot(2)->SetUint(9); // the saved ep
    ScriptTest::ClearReports();
    EXPECT_EQ(e.LeaveEp(), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::LeaveEp : *** FAILURE ***\n\t...the exception block has been broken\n");
}

TEST_F(ScriptStackTest, NamedArgumentsOfANativeCall)
{
    Stack s;
    s.Push(7u);
    s.Push(1.5f);
    Value text;
    text.SetText("grub");
    s.Push(text);
    // Two names for three values: they belong to the topmost ones, so "Speed" is slot 1, "Name" is
    // slot 2 and the 7 in slot 0 stays unnamed.
    const uint32_t aNames[] = {Script::Token::CalcHash("Speed"), Script::Token::CalcHash("Name")};
    s.SetNames(aNames, 2);
    {
        AssertCatcher asserts;
        // Names have to be cleared before others are set, even when they are the same ones.
        s.SetNames(aNames, 2);
        EXPECT_TRUE(asserts.Saw("(m_Names == 0) || (Names == 0)"));
    }
    // The hash ignores case, so "SPEED" finds the argument named "Speed". The result refers to the
    // slot and is no copy of it.
    Value speed = s[Script::Token::CalcHash("SPEED")];
    EXPECT_EQ(speed.GetType(), Value::kType_Xref);
    float f = 0;
    EXPECT_EQ(speed.GetFloat(&f), S_OK);
    EXPECT_EQ(f, 1.5f);
    speed.SetUint(3); // writes the argument slot
    EXPECT_TRUE(s.GetSlot(1)->Is(Value::kType_Uint));
    const char* psz = nullptr;
    EXPECT_EQ(s[aNames[1]].GetText(&psz), S_OK);
    EXPECT_STREQ(psz, "grub");
    Value missing = s[0xABCDEF];
    EXPECT_EQ(missing.GetType(), Value::kType_None);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::operator [] : *** FAILURE ***\n\t...the value '0x00ABCDEF' is not in the stack frame\n");
    // Setting no names is how a caller clears them, and it passes the assert whatever the stack
    // holds.
    s.SetNames(nullptr, 0);
}

TEST_F(ScriptStackTest, SnapshotsRoundTrip)
{
    Stack s;
    Value text, guid;
    text.SetText("a text");
    const GUID g = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    guid.SetGuid(&g);
    s.Push(text);
    s.EnterBp();
    s.Push(guid);
    EXPECT_EQ(s.GetCapacity(), 64u);
    ScriptTest::Record record(false);
    ASSERT_EQ(s.Save(record.writer), S_OK);
    const std::string bytes = record.Bytes();
    // After the two bytes of the mark come four words, low byte first: capacity 64, sp 3, bp 2 and
    // ep 0. The explicit length keeps the zero bytes in the string.
    EXPECT_EQ(bytes.substr(2, 16), std::string("\x40\0\0\0\x03\0\0\0\x02\0\0\0\0\0\0\0", 16));

    Stack back;
    back.Push(5u); // replaced by the load
    ASSERT_EQ(back.Load(record.Reader()), S_OK);
    EXPECT_EQ(back.GetSp(), 3u);
    EXPECT_EQ(back.GetBp(), 2u);
    EXPECT_EQ(back.GetEp(), 0u);
    const char* psz = nullptr;
    EXPECT_EQ(back.GetSlot(0)->GetText(&psz), S_OK);
    EXPECT_STREQ(psz, "a text");
    GUID out = {};
    EXPECT_EQ(back.GetSlot(2)->GetGuid(&out), S_OK);
    EXPECT_EQ(out, g);
    // The saved bp travels as the ordinary value in slot 1, so a loaded frame can be left like one
    // entered here.
    EXPECT_EQ(back.LeaveBp(), S_OK);
    EXPECT_EQ(back.GetSp(), 1u);

    // Saving a method is a programming error.
    Stack withMethod;
    withMethod.AddSp(1);
    withMethod.GetSlot(0)->SetMethod(nullptr);
    AssertCatcher asserts;
    ScriptTest::Record other(false);
    withMethod.Save(other.writer);
    EXPECT_TRUE(asserts.Saw("false"));
}

TEST_F(ScriptStackTest, SnapshotsWithCursorsOutsideAreRefused)
{
    // Builds a snapshot's head by hand: the mark, then capacity, sp, bp and ep, each low byte
    // first. The mark holds a zero byte and needs its explicit length.
    auto words = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        std::string s("\xFF\x00", 2);
        for (uint32_t n : {a, b, c, d})
            for (int i = 0; i < 4; ++i)
                s += static_cast<char>((n >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string kNone(4, '\0'); // one uninitialised value record
    // The accepted case has two values and a frame at 1. The others have sp 2 over capacity 1, bp
    // 2 over sp 1, ep 2 over sp 1, a capacity above the limit, and 60 announced values with only
    // one present.
    struct Case
    {
        std::string bytes;
        bool bOk;
    } cases[] = {
        {words(64, 2, 1, 0) + kNone + kNone, true}, {words(1, 2, 0, 0) + kNone + kNone, false},
        {words(64, 1, 2, 0) + kNone, false},        {words(64, 1, 0, 2) + kNone, false},
        {words(Stack::kMaxSlots + 1, 0, 0, 0), false}, {words(64, 60, 0, 0) + kNone, false},
    };
    for (const Case& c : cases)
    {
        ScriptTest::ClearReports();
        Stack s;
        // Something to lose: a refused load leaves the stack empty and does not bring the old
        // content back.
        s.Push(1u);
        ScriptTest::Record record(c.bytes);
        EXPECT_EQ(XSUCCEEDED(s.Load(record.Reader())), c.bOk);
        if (!c.bOk)
        {
            EXPECT_EQ(s.GetSp(), 0u);
            EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::Load : *** FAILURE ***\n\t...the stream's stack does not fit its capacity\n");
        }
    }
}

// A stack pushed to its limit: the capacity a snapshot records still grows
// by 64 slots at a time (saved matches keep their bytes), while the storage
// behind it is moved only a few times, not once every 64 pushes (a deep
// stack copied over and over made one script run for many seconds).
TEST_F(ScriptStackTest, ADeepStackMovesItsStorageAFewTimesAndKeepsItsRecordedCapacity)
{
    Stack s;
    uint32_t nMoves = 0, nStorage = 0;
    for (uint32_t i = 0; i < Stack::kMaxSlots; ++i)
    {
        ASSERT_EQ(s.Push(i), S_OK) << "push " << i;
        // Pushing value 63 still fits 64 slots, while value 64 raises the capacity to 128.
        ASSERT_EQ(s.GetCapacity(), (i / 64 + 1) * 64) << "after push " << i;
        ASSERT_GE(s.GetStorage(), s.GetCapacity());
        if (s.GetStorage() != nStorage)
        {
            // The first push counts as a move too, since nStorage starts at 0.
            ++nMoves;
            nStorage = s.GetStorage();
        }
    }
    // 64, 128, ... 2^20: fifteen sizes.
    EXPECT_LE(nMoves, 15u);
    EXPECT_EQ(s.GetStorage(), Stack::kMaxSlots);
    ScriptTest::ClearReports();
    EXPECT_EQ(s.Push(0u), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Stack::Reserve : *** FAILURE ***\n\t...stack overflow\n");
    for (uint32_t i : {Stack::kMaxSlots - 1, 1000u, 0u})
        EXPECT_EQ(s.GetSlot(i)->GetType(), Value::kType_Uint);
    uint32_t n = 0;
    ASSERT_EQ(s.GetSlot(Stack::kMaxSlots - 1)->GetUint(&n), S_OK);
    EXPECT_EQ(n, Stack::kMaxSlots - 1);
    ASSERT_EQ(s.GetSlot(1000)->GetUint(&n), S_OK);
    EXPECT_EQ(n, 1000u);

    // A snapshot of a stack with spare storage records the capacity alone.
    Stack small;
    for (uint32_t i = 0; i < 150; ++i)
        small.Push(i);
    // 150 values need three steps of 64, which gives 192, while the storage doubles from 64 to 128
    // to 256.
    EXPECT_EQ(small.GetCapacity(), 192u);
    EXPECT_EQ(small.GetStorage(), 256u);
    // Popping does not lower the capacity: the record still says 0xC0 = 192 beside an sp of 1.
    small.SubSp(149);
    ScriptTest::Record record(false);
    ASSERT_EQ(small.Save(record.writer), S_OK);
    EXPECT_EQ(record.Bytes().substr(2, 16), std::string("\xC0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 16));
}
} // namespace
