/*
 * Checks Script::Store, which finds values by a numeric key and holds pointers to values owned by
 * the test. Entries form a sorted run followed by later insertions, and lookups and removals must
 * work in both. A snapshot restores contents into values already registered, so Load demands a
 * store of matching structure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptRecordSupport.h"
#include "ScriptTestSupport.h"
#include "script/ScriptStore.h"

namespace
{
using Script::Store;
using Script::Value;

using ScriptStoreTest = ScriptTest::Fixture;

TEST_F(ScriptStoreTest, InsertFindRemove)
{
    Store store;
    Value a, b, c;
    EXPECT_EQ(store.Insert(30, &a), S_OK);
    EXPECT_EQ(store.Insert(10, &b), S_OK);
    EXPECT_EQ(store.Insert(10, &c), E_FAIL);
    // The refused duplicate did not replace the first entry.
    EXPECT_EQ(store.Find(10), &b);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Store::Insert : *** FAILURE ***\n\t...the value '0x0000000A' is already in the data segment\n");
    // Keys 10 and 30 form the sorted run; 20 and 40, inserted below, stay outside it.
    store.Sort();
    EXPECT_EQ(store.GetSortedCount(), 2u);
    EXPECT_EQ(store.Insert(20, &c), S_OK);
    EXPECT_EQ(store.Insert(30, &c), E_FAIL); // present in the sorted run
    EXPECT_EQ(store.Insert(40, &c), S_OK);
    // Removing from the sorted run keeps both runs in order.
    EXPECT_EQ(store.Remove(10), S_OK);
    // Only 30 is left in the sorted run, and the entries behind it must still be found.
    EXPECT_EQ(store.GetSortedCount(), 1u);
    EXPECT_EQ(store.Find(30), &a);
    EXPECT_EQ(store.Find(20), &c);
    EXPECT_EQ(store.Find(40), &c);
    EXPECT_EQ(store.Find(10), nullptr);
    ScriptTest::ClearReports();
    EXPECT_EQ(store.Remove(10), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Store::Remove : *** FAILURE ***\n\t...the value '0x0000000A' is not in the data segment\n");
    EXPECT_EQ(store.Remove(20), S_OK);
    // One value may stand under several keys: removing 20 leaves c in place under 40.
    EXPECT_EQ(store.Find(40), &c);

    a.SetUint(5);
    Value ref = store.GetXref(30);
    // Writing through the reference changes a itself, from 5 to 6.
    ref.SetUint(6);
    uint32_t n = 0;
    EXPECT_EQ(a.GetUint(&n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(store.GetXref(99).GetType(), Value::kType_None);
}

TEST_F(ScriptStoreTest, GrowsBySixtyFourEntries)
{
    Store store;
    std::vector<Value> values(65);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(store.Insert(i * 7, &values[i]), S_OK);
    EXPECT_EQ(store.GetCapacity(), 64u);
    ASSERT_EQ(store.Insert(1000, &values[64]), S_OK);
    EXPECT_EQ(store.GetCapacity(), 128u);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(store.Find(i * 7), &values[i]);
}

TEST_F(ScriptStoreTest, SnapshotsRoundTripIntoTheSameStructureOnly)
{
    Value number, text, method, refToMethod;
    Store store;
    store.Insert(1, &number);
    store.Insert(2, &method);
    store.Insert(3, &text);
    store.Insert(4, &refToMethod);
    number.SetSint(-9);
    text.SetText("saved");
    method.SetMethod(nullptr);
    refToMethod.SetXref(method);
    ScriptTest::Record record(true);
    // This record is written with the reversed flag; the reader is given only the stream and has
    // to learn the order from it.
    ASSERT_EQ(store.Save(record.writer), S_OK);

    number.SetSint(0);
    text.SetText("changed");
    ASSERT_EQ(store.Load(record.Reader()), S_OK);
    int32_t n = 0;
    EXPECT_EQ(number.GetSint(&n), S_OK);
    EXPECT_EQ(n, -9);
    const char* psz = nullptr;
    EXPECT_EQ(text.GetText(&psz), S_OK);
    EXPECT_STREQ(psz, "saved");
    EXPECT_TRUE(method.Is(Value::kType_Trap));
    EXPECT_EQ(refToMethod.GetType(), Value::kType_Xref);

    // Other keys, or the same keys at another capacity, do not load.
    Store otherKeys;
    Value v[4];
    // The keys are 1, 2, 33 and 4, so just the third differs from the saved store.
    for (uint32_t i = 0; i < 4; ++i)
        otherKeys.Insert(i == 2 ? 33 : i + 1, &v[i]);
    // Matches the method saved under key 2, so that the value kinds are no reason for the refusal.
    v[1].SetMethod(nullptr);
    ScriptTest::ClearReports();
    EXPECT_EQ(otherKeys.Load(record.Reader()), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(),
              "Script::Store::Load : *** FAILURE ***\n\t...the structure of the stream's store is not in synch with the local structure\n");
    Store bigger;
    std::vector<Value> many(70);
    for (uint32_t i = 0; i < 70; ++i)
        bigger.Insert(100 + i, &many[i]);
    // Leaves the keys 166 to 169: four entries, as in the record, so the count can't be what gets
    // this store refused.
    for (uint32_t i = 0; i < 66; ++i)
        bigger.Remove(100 + i);
    EXPECT_EQ(bigger.GetCount(), 4u);
    EXPECT_EQ(bigger.Load(record.Reader()), E_FAIL);
}
} // namespace
