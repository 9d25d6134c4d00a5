/*
 * Checks fixed-size element arrays, reference-holding pointer arrays and packed bit flags for
 * their starting contents, memory layout and handling of bad indices. An AssertCatcher records the
 * reports, so a test can make an out-of-range call, go on, and then check both the report and that
 * the stored values did not change. Counts add up until Clear is called, which is why it precedes
 * each call whose reports are counted afresh. Where raw bytes matter, the container is built over
 * garbage, so that zeros found later cannot be left over from the memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "grubs/framework/PropertyArray.h"
#include "grubs/framework/PropertyFlags.h"
#include "grubs/framework/TaskObject.h"
#include "support/AssertCatcher.h"

namespace
{
struct Tally
{
    // Nonzero on purpose: an element that was merely zeroed would read 0 and so differ from a
    // constructed one.
    int32_t m_nCount = 7;
    int32_t Add(int32_t a, int32_t b)
    {
        m_nCount += a + b;
        return m_nCount;
    }
    int32_t Get() const { return m_nCount; }
};

struct Plain
{
    // Two bytes before a four-byte member normally leave a gap, which gives the byte-by-byte check
    // some padding to look at.
    uint16_t a;
    uint32_t b;
};

// Builds T in memory that holds garbage, as an owner's heap block might.
template <class T>
struct Dirty
{
    alignas(T) unsigned char m_Bytes[sizeof(T)];
    T* m_p;
    Dirty()
    {
        std::memset(m_Bytes, 0xCD, sizeof(m_Bytes));
        // Placement new runs the constructor over the 0xCD fill; the storage is a member array, so
        // the destructor must be called by hand and nothing is freed.
        m_p = new (m_Bytes) T();
    }
    ~Dirty() { m_p->~T(); }
};
} // namespace

TEST(PropertyArray, PlainElementsStartZeroedAndRecordsConstructed)
{
    Dirty<PropertyArray<float, 4>> floats;
    Dirty<PropertyArray<Plain, 3>> plains;
    for (size_t i = 0; i < sizeof(floats.m_Bytes); ++i)
        EXPECT_EQ(floats.m_Bytes[i], 0) << "byte " << i;
    for (size_t i = 0; i < sizeof(plains.m_Bytes); ++i)
        EXPECT_EQ(plains.m_Bytes[i], 0) << "byte " << i << ", padding included";
    PropertyArray<Tally, 4> tallies;
    EXPECT_EQ(tallies.Get(3).m_nCount, 7);
    static_assert(sizeof(PropertyArray<uint8_t, 4>) == 4, "the array is its elements");
    static_assert(sizeof(PropertyArray<Tally, 10>) == 10 * sizeof(Tally));
}

TEST(PropertyArray, IndicesOutsideTheBoundsAreReportedAndTouchNothing)
{
    AssertCatcher catcher;
    PropertyArray<int32_t, 5> values;
    values.Set(4, 44);
    EXPECT_EQ(values.Get(4), 44);
    EXPECT_EQ(values[4], 44);
    // The nearest bad index on either side of the valid range 0 to 4.
    for (int32_t nBad : {-1, 5})
    {
        catcher.Clear();
        values.Set(nBad, 99);
        EXPECT_EQ(catcher.Count(), 1u) << nBad;
        EXPECT_TRUE(catcher.Saw("(0 <= nIndex) && (nIndex < size)"));
        catcher.Clear();
        EXPECT_EQ(values.Get(nBad), 0) << "a zeroed dummy";
        EXPECT_EQ(catcher.Count(), 1u);
    }
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(values.Get(i), 0);
    EXPECT_EQ(values.Get(4), 44);

    LocalPropertyArray<Plain, 2> local;
    local.Set(1, Plain{3, 4});
    EXPECT_EQ(local.Get(1).b, 4u);
    catcher.Clear();
    local.Set(2, Plain{5, 6});
    EXPECT_EQ(local.Get(2).b, 0u);
    // One report from Set and one from Get, as both used index 2 in an array of two.
    EXPECT_EQ(catcher.Count(), 2u);
}

TEST(PropertyArray, InvokeCallsTheElementsOperationOnlyInBounds)
{
    AssertCatcher catcher;
    PropertyArray<Tally, 3> tallies;
    // 7 + 1 + 2 = 10, and the next call reads the same element, so the change was made in place
    // and not on a copy.
    EXPECT_EQ(tallies.Invoke(2, &Tally::Add, 1, 2), 10);
    EXPECT_EQ(tallies.Invoke(2, &Tally::Get), 10);
    EXPECT_EQ(catcher.Count(), 0u);
    // Out of bounds the operation is not run: the result is a zero value, where a fresh Tally
    // would have answered 207.
    EXPECT_EQ(tallies.Invoke(3, &Tally::Add, 100, 100), 0);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(tallies.Get(0).m_nCount, 7);
    EXPECT_EQ(tallies.Get(1).m_nCount, 7);
}

TEST(PropertyPtrArray, StoringTakesTheNewReferenceFirst)
{
    AssertCatcher catcher;
    TaskObject* pObj = static_cast<TaskObject*>(TaskObject::QorCreate());
    // The test's own reference keeps the object alive throughout, so every count below is 1 plus
    // the elements holding it.
    pObj->AddRef();
    {
        PropertyPtrArray<TaskObject, 4> toys;
        EXPECT_FALSE(toys.Get(0));
        toys.Set(1, QorPtr<TaskObject>(pObj));
        EXPECT_EQ(pObj->QorGetRefCount(), 2u);
        toys.Set(1, toys.Get(1)); // the pointer already there
        EXPECT_EQ(pObj->QorGetRefCount(), 2u);
        // Element 2 brings the count to 3 and the null store returns it to 2, leaving element 1 as
        // the only holder in the array.
        toys.Set(2, QorPtr<TaskObject>(pObj));
        toys.Set(2, QorPtr<TaskObject>()); // null releases
        EXPECT_EQ(pObj->QorGetRefCount(), 2u);
        toys.Set(4, QorPtr<TaskObject>(pObj));
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(pObj->QorGetRefCount(), 2u);
    }
    EXPECT_EQ(pObj->QorGetRefCount(), 1u) << "destruction releases every element";
    pObj->Release();
}

TEST(PropertyFlags, BitsLiveInBytesAndOnlyIsSetIsBoundToSize)
{
    AssertCatcher catcher;
    Dirty<PropertyFlags<10>> dirty;
    PropertyFlags<10>& flags = *dirty.m_p;
    // Sizes round up to whole bytes: 10 flags need 2 bytes, leaving 6 stored bits that are not
    // flags.
    static_assert(sizeof(PropertyFlags<10>) == 2 && sizeof(PropertyFlags<3>) == 1 && sizeof(PropertyFlags<32>) == 4);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_FALSE(flags.IsSet(i));

    flags.Set(9);
    EXPECT_EQ(dirty.m_Bytes[0], 0x00);
    EXPECT_EQ(dirty.m_Bytes[1], 0x02) << "flag 9 is bit 1 of the second byte";
    flags.Set(0);
    flags.Set(3, true);
    flags.Clear(0);
    EXPECT_FALSE(flags.IsSet(0));
    EXPECT_TRUE(flags.IsSet(3));
    EXPECT_TRUE(flags.IsSet(9));
    EXPECT_EQ(catcher.Count(), 0u);

    struct Case
    {
        const char* pszWhat;
        uint32_t uIndex;
        bool bSet; // Set (true) or IsSet (false)
        const char* pszReport;
    };
    // With 10 flags in 16 bits, Set accepts indices up to 15 while IsSet reports from 10 on. A
    // negative enumerator turns into a huge unsigned value, so the upper bound alone catches it.
    const Case cases[] = {
        {"Set of a stored bit past size", 15, true, nullptr},
        {"Set past the stored bits", 16, true, "uIndex < sizeof(m_Flags) * 8"},
        {"Set of a negative enumerator", static_cast<uint32_t>(-1), true, "uIndex < sizeof(m_Flags) * 8"},
        {"IsSet past size", 10, false, "uIndex < size"},
        {"IsSet past the stored bits", 40, false, "uIndex < size"},
    };
    for (const Case& c : cases)
    {
        catcher.Clear();
        if (c.bSet)
            flags.Set(c.uIndex);
        else
            flags.IsSet(c.uIndex);
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
        }
        else
            EXPECT_EQ(catcher.Count(), 0u) << c.pszWhat;
    }
    // Flag 9 gives 0x02 and flag 15 gives bit 7, 0x80; the refused calls added nothing to this
    // byte.
    EXPECT_EQ(dirty.m_Bytes[1], 0x82);
    flags.Set(10);
    EXPECT_TRUE(flags.IsSet(10)) << "answers the stored bit after the report";
    EXPECT_FALSE(flags.IsSet(40));

    flags.ClearAll();
    EXPECT_EQ(dirty.m_Bytes[0] | dirty.m_Bytes[1], 0);

    LocalPropertyFlags<3> local;
    catcher.Clear();
    // Three flags still occupy a whole byte, so 7 is the last index Set takes without a report,
    // while IsSet already reports at 3.
    local.Set(7, true);
    EXPECT_EQ(catcher.Count(), 0u);
    local.IsSet(3);
    EXPECT_TRUE(catcher.Saw("uIndex < size"));
}
