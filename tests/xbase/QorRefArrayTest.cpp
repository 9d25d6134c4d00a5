#include "xbase/QorRefArray.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xbase/QorObject.h"

namespace
{
// A counted element that never frees itself, so the test can read its count.
class XElement : public QorObject<IXUnknown, QOR::OnHeapNoDestroy>
{
    QOR_DECLARE_OBJECT(XElement)
    QOR_BEGIN_INTERFACE_MAP(XElement)
        QOR_INTERFACE_ENTRY(IXUnknown)
    QOR_END_INTERFACE_MAP()
public:
    uint32_t Refs() const { return QorGetRefCount(); }
};
} // namespace

TEST(QorRefArrayTest, GrowthDoublesTheGrowCount)
{
    QorRefArray<IXUnknown> array;
    EXPECT_EQ(array.GetCapacity(), 0u);
    // Appending one at a time: capacity is the first multiple of the grow
    // count above the needed size; the grow count doubles after each growth.
    struct Step
    {
        uint32_t nCount;
        uint32_t nCapacity;
        uint16_t nGrow;
    };
    const Step aSteps[] = {{1, 4, 8}, {4, 4, 8}, {5, 8, 16}, {8, 8, 16}, {9, 16, 32}, {17, 32, 64}};
    uint32_t n = 0;
    for (const Step& s : aSteps)
    {
        while (n < s.nCount)
        {
            array.Append(nullptr);
            ++n;
        }
        EXPECT_EQ(array.GetCapacity(), s.nCapacity) << s.nCount;
        EXPECT_EQ(array.GetGrowCount(), s.nGrow) << s.nCount;
    }
    // Reserving what is held changes nothing, not even the grow count.
    array.Reserve(20);
    EXPECT_EQ(array.GetCapacity(), 32u);
    EXPECT_EQ(array.GetGrowCount(), 64);
}

TEST(QorRefArrayTest, HoldsOneReferencePerElement)
{
    XElement a, b, c;
    {
        QorRefArray<IXUnknown> array;
        array.Append(&a);
        array.Append(&c);
        array.Insert(1, &b);      // middle
        array.Insert(3, nullptr); // end, null
        ASSERT_EQ(array.GetCount(), 4u);
        EXPECT_EQ(array[0], &a);
        EXPECT_EQ(array[1], &b);
        EXPECT_EQ(array[2], &c);
        EXPECT_EQ(array[3], nullptr);
        EXPECT_EQ(a.Refs(), 1u);
        EXPECT_EQ(b.Refs(), 1u);
        EXPECT_EQ(c.Refs(), 1u);

        QorRefArray<IXUnknown> copy(array);
        EXPECT_EQ(b.Refs(), 2u);
        copy.Erase(0, 2);
        EXPECT_EQ(copy.GetCount(), 2u);
        EXPECT_EQ(copy[0], &c);
        EXPECT_EQ(a.Refs(), 1u);
        EXPECT_EQ(b.Refs(), 1u);
        copy.Erase(1, 1); // empty range
        EXPECT_EQ(copy.GetCount(), 2u);

        // Shrinking releases exactly the dropped elements and keeps the block;
        // growing back within the capacity yields nulls.
        const uint32_t nCapacity = array.GetCapacity();
        array.Resize(1);
        EXPECT_EQ(b.Refs(), 0u);
        EXPECT_EQ(c.Refs(), 1u); // still held by the copy
        array.Resize(3);
        EXPECT_EQ(array.GetCapacity(), nCapacity);
        EXPECT_EQ(array[1], nullptr);
        EXPECT_EQ(array[2], nullptr);
    }
    EXPECT_EQ(a.Refs(), 0u);
    EXPECT_EQ(b.Refs(), 0u);
    EXPECT_EQ(c.Refs(), 0u);
}

TEST(QorRefArrayTest, LimitIsReported)
{
    QorRefArray<IXUnknown> array;
    AssertCatcher catcher;
    array.Resize(65536);
    EXPECT_TRUE(catcher.Saw("nEltCount <= kMaxArrayElementCount"));
    EXPECT_EQ(array.GetCount(), 65535u);
    catcher.Clear();
    EXPECT_EQ(array.Append(nullptr), nullptr);
    EXPECT_TRUE(catcher.Saw("m_nCapacity < kMaxArrayElementCount"));
    EXPECT_EQ(array.GetCount(), 65535u);
}
