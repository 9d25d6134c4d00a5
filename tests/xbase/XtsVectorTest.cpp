/*
 * Checks the copy-on-write vector XtsVector, its text helpers for char vectors, and the plain
 * growing xtl::vector. Copies of an XtsVector share one block until a holder writes, so many tests
 * keep a second holder and verify that an edit leaves it unchanged. Integers make the order of
 * elements visible, while counted handles and strings show whether elements are constructed,
 * copied and destroyed the right number of times. Bad calls are made under an AssertCatcher, which
 * records the assert text and lets the test go on.
 */
#include "xbase/XtsVector.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"
#include "xtl/vector.h"

namespace
{
// Reads through a const reference, so taking the copy does not un-share the block under test.
template <class T> std::vector<T> Items(const XtsVector<T>& v) { return std::vector<T>(v.Begin(), v.End()); }

XtsVector<int> Make(std::initializer_list<int> values)
{
    XtsVector<int> v;
    for (int x : values)
        v.PushBack(x);
    return v;
}

// Shape of a platform object handle: copying adds a reference, dropping
// releases it and clears the handle.
struct Object
{
    int refs = 0;
};
struct Handle
{
    Object* p = nullptr;
    Handle() = default;
    Handle(Object* o) : p(o)
    {
        if (p)
            ++p->refs;
    }
    Handle(const Handle& h) : Handle(h.p) {}
    Handle& operator=(const Handle& h)
    {
        // Copy and swap takes the new reference before the old one is dropped, so assigning a
        // handle to itself never brings the count to zero on the way.
        Handle copy(h);
        std::swap(p, copy.p);
        return *this;
    }
    ~Handle()
    {
        if (p)
            --p->refs;
        p = nullptr;
    }
};

// A record starting with an engine string, as list-control entries are.
struct Entry
{
    XString name;
    int value = 0;
};

class Node : public QorAutoObject
{
};
} // namespace

TEST(XtsVector, PushGrowsCapacityByExactlyOne)
{
    XtsVector<int> v;
    // An empty vector owns no block until the first push.
    EXPECT_EQ(v.Begin(), nullptr);
    EXPECT_EQ(v.End(), nullptr);
    v.PushBack(1);
    EXPECT_EQ(v.GetTailSize(), 1u);
    EXPECT_EQ(v.GetStopSize(), 1u);
    for (int i = 2; i <= 5; ++i)
        v.PushBack(i);
    EXPECT_EQ(v.GetTailSize(), 5u);
    EXPECT_EQ(v.GetStopSize(), 5u);

    XtsVector<int> roomy;
    // Two elements with room for four: the push below fits, so the capacity stays at 4 instead of
    // growing by one.
    roomy.Resize(2, 4);
    roomy.PushBack(7);
    EXPECT_EQ(roomy.GetStopSize(), 4u);
    EXPECT_EQ(Items(roomy), (std::vector<int>{0, 0, 7}));

    roomy.Clear();
    EXPECT_EQ(roomy.GetTailSize(), 0u);
    // Clear drops the elements but keeps the block for reuse when no one else holds it.
    EXPECT_EQ(roomy.GetStopSize(), 4u);
    EXPECT_NE(roomy.Begin(), nullptr);
}

TEST(XtsVector, OrderOfEdits)
{
    struct Case { const char* name; void (*apply)(XtsVector<int>&); std::vector<int> expected; };
    // The two removals differ in what fills the gap: from {1, 2, 3}, RemoveAt(0) shifts down to
    // {2, 3}, while RemoveSwap(0) moves the last element in and gives {3, 2}. At the last index
    // both just drop it.
    const Case cases[] = {
        {"RemoveAt 0", [](XtsVector<int>& v) { v.RemoveAt(0); }, {2, 3}},
        {"RemoveAt last", [](XtsVector<int>& v) { v.RemoveAt(2); }, {1, 2}},
        {"RemoveSwap 0", [](XtsVector<int>& v) { v.RemoveSwap(0); }, {3, 2}},
        {"RemoveSwap last", [](XtsVector<int>& v) { v.RemoveSwap(2); }, {1, 2}},
        {"PushFront", [](XtsVector<int>& v) { v.PushFront(4); }, {4, 1, 2, 3}},
        {"SetSize", [](XtsVector<int>& v) { v.SetSize(5); }, {1, 2, 3, 0, 0}},
        {"write", [](XtsVector<int>& v) { v[1] = 9; }, {1, 9, 3}},
    };
    for (const Case& c : cases)
    {
        XtsVector<int> v = Make({1, 2, 3});
        // Shares v's block, so each edit has to un-share before it changes anything.
        XtsVector<int> other(v);
        c.apply(v);
        EXPECT_EQ(Items(v), c.expected) << c.name;
        // The second holder of the block is left untouched.
        EXPECT_EQ(Items(other), (std::vector<int>{1, 2, 3})) << c.name;
        EXPECT_EQ(other.GetTailSize(), 3u) << c.name;
    }
}

TEST(XtsVector, ReadsShareWritesCopy)
{
    XtsVector<int> a = Make({5, 6});
    XtsVector<int> b(a);
    // The const view matters: indexing a non-const vector counts as a write and un-shares, even if
    // the caller only reads.
    const XtsVector<int>& cb = b;
    EXPECT_EQ(cb[0], 5);
    EXPECT_EQ(cb.Begin(), a.Begin()); // a read does not copy
    b[0] = 50;
    EXPECT_NE(b.Begin(), a.Begin());
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(b[0], 50);

    XtsVector<int> c;
    c = a;
    // Itself, through a reference, as code that cannot see that both sides
    // are one vector assigns it.
    const XtsVector<int>& self = c;
    c = self;
    // Self-assignment must not release the block before taking it again; c still shares a's.
    EXPECT_EQ(c.Begin(), a.Begin());
    // Clearing a shared vector only gives up its own hold, so a keeps both elements.
    c.Clear();
    EXPECT_EQ(a.GetTailSize(), 2u);
}

TEST(XtsVector, PushingOwnElementSurvivesTheMove)
{
    // The argument refers into the block that the push replaces, so its value must be secured
    // before the old storage goes. One push, fifty in the loop and one at the front make 52.
    XtsVector<XString> v;
    v.PushBack(XString("first"));
    for (int i = 0; i < 50; ++i)
        v.PushBack(v[0]); // the block moves on every push
    v.PushFront(v[v.GetTailSize() - 1]);
    EXPECT_EQ(v.GetTailSize(), 52u);
    for (const XString& s : v)
        EXPECT_EQ(s, "first");

    XtsVector<int> ints = Make({1, 2});
    ints.PushBack(ints[1]);
    ints.PushFront(ints[2]);
    // {1, 2} becomes {1, 2, 2} by pushing element 1, then element 2 goes to the front.
    EXPECT_EQ(Items(ints), (std::vector<int>{2, 1, 2, 2}));
}

TEST(XtsVector, BadIndicesAreReportedAndTouchNothing)
{
    AssertCatcher catcher;
    XtsVector<int> empty;
    empty.RemoveAt(0);
    empty.RemoveSwap(0);
    EXPECT_EQ(empty.GetTailSize(), 0u);
    // One report for each bad call, with the vector still empty.
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_TRUE(catcher.Saw("uIndex < GetTailSize()"));

    XtsVector<int> v = Make({1});
    const XtsVector<int>& cv = v;
    (void)cv[3];
    EXPECT_TRUE(catcher.Saw("uIndex < QorRefmemGetTailSize(&m_pData)"));
    v[3] = 7; // lands in a scratch element, not past the block
    EXPECT_EQ(Items(v), (std::vector<int>{1}));
    v.Resize(2, 1);
    EXPECT_TRUE(catcher.Saw("uStopSize >= uTailSize"));
}

TEST(XtsVector, CountedElementsKeepTheirReferences)
{
    Object obj;
    {
        XtsVector<Handle> handles;
        handles.PushBack(Handle(&obj));
        handles.PushBack(Handle(&obj));
        // The temporaries have dropped their references by now, leaving one per stored element.
        EXPECT_EQ(obj.refs, 2);
        XtsVector<Handle> copy(handles); // shares: no element copies
        EXPECT_EQ(obj.refs, 2);
        copy.RemoveAt(0); // un-shares (2 more), then drops one
        // Un-sharing copies both handles, 2 to 4, and the removal drops one. SetSize(0) then
        // releases the two in the other block, leaving 1.
        EXPECT_EQ(obj.refs, 3);
        handles.SetSize(0);
        EXPECT_EQ(obj.refs, 1);
    }
    EXPECT_EQ(obj.refs, 0);

    QorPtr<Node> node(new Node);
    {
        XtsVector<QorPtr<Node>> nodes;
        nodes.PushBack(node);
        nodes.PushBack(node);
        EXPECT_EQ(node->GetRefCount(), 3u);
    }
    EXPECT_EQ(node->GetRefCount(), 1u);

    XtsVector<Entry> entries;
    entries.SetSize(2);
    EXPECT_TRUE(entries[0].name.IsSharedEmpty());
    entries[1].name = "b";
    XtsVector<Entry> copy(entries);
    // The non-const index un-shares first, so the append reaches only the copy's string.
    copy[1].name += "!";
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(copy[1].name, "b!");

    XtsVector<XtsVector<int>> nested;
    nested.PushBack(Make({1, 2}));
    XtsVector<XtsVector<int>> nestedCopy(nested);
    // Two levels un-share here: the index gives nestedCopy its own outer block, whose inner
    // vectors still share, and the push then separates the inner one.
    nestedCopy[0].PushBack(3);
    EXPECT_EQ(nested[0].GetTailSize(), 2u);
    EXPECT_EQ(nestedCopy[0].GetTailSize(), 3u);
}

TEST(XtsVector, Texts)
{
    XtsVector<char> fromEmpty("");
    EXPECT_EQ(fromEmpty.GetTailSize(), 1u);
    XtsVector<char> fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Begin(), nullptr);
    XtsVector<char> fromEmptyString{XString()};
    EXPECT_EQ(fromEmptyString.Begin(), nullptr);
    XtsVector<char> abc("abc"), abd{XString("abd")}, ab("ab");
    // The size of a text counts its terminator: three letters and the zero make 4.
    EXPECT_EQ(abc.GetTailSize(), 4u);
    EXPECT_EQ(abc.GetStopSize(), 4u);
    EXPECT_FALSE(abc == abd);
    // A prefix is not equal: the sizes are 3 and 4.
    EXPECT_FALSE(ab == abc);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(fromNull == XtsVector<char>());
    XtsVector<char> shared(abc);
    EXPECT_TRUE(shared == abc);

    XtsVector<char> formatted;
    ASSERT_TRUE(QorFormatToVector(formatted, "%s-%d", "x", 5));
    EXPECT_TRUE(formatted == "x-5");
    EXPECT_EQ(formatted.GetTailSize(), 4u);
    std::string big(5000, 'q');
    ASSERT_TRUE(QorFormatToVector(formatted, "%s", big.c_str()));
    // The output replaces the earlier "x-5" rather than following it, and text of 5000 characters
    // is not cut.
    EXPECT_EQ(formatted.GetTailSize(), 5001u);
    EXPECT_TRUE(formatted == big.c_str());
}

TEST(XtsVector, HoldersOnSeveralThreadsUnshare)
{
    XtsVector<int> shared = Make({1, 2, 3});
    std::vector<std::thread> threads;
    // The capture by value gives each thread its own holder of the same block. The threads then
    // share and un-share at once, which puts the block's reference count under contention.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i)
            {
                XtsVector<int> mine(shared);
                mine.PushBack(i);
                mine[0] = -i;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Items(shared), (std::vector<int>{1, 2, 3}));
}

TEST(XtlVector, GrowsByHalfAndCopiesExactly)
{
    xtl::vector<int> v;
    std::vector<uint32_t> capacities{v.capacity()};
    for (int i = 0; i < 10; ++i)
    {
        v.push_back(i);
        if (capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    // Growth adds half the capacity, rounded down, but at least one: 4 to 6, 6 to 9, 9 to 13.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 9, 13}));

    xtl::vector<int> big;
    big.Grow(10);
    big.Grow(20);
    // 30 is the sum of both arguments, not the larger of them.
    EXPECT_EQ(big.capacity(), 30u);

    for (int i = 0; i < 20; ++i)
        v.push_back(v[0]); // the value lives in the storage that moves
    EXPECT_EQ(v.size(), 30u);
    EXPECT_EQ(v[29], 0);

    xtl::vector<int> copy(v);
    EXPECT_EQ(copy.size(), 30u);
    // A copy allocates just what it holds. The source has grown past its 30 elements: 13, 19, 28,
    // 42.
    EXPECT_EQ(copy.capacity(), 30u);
    copy = xtl::vector<int>();
    // Assigning an empty vector gives up the old storage instead of keeping it for reuse.
    EXPECT_EQ(copy.begin(), nullptr);

    AssertCatcher catcher;
    xtl::vector<int> empty;
    empty.pop_back();
    EXPECT_TRUE(catcher.Saw("m_pEnd > m_pStart"));
    EXPECT_EQ(empty.size(), 0u);
    (void)empty[0];
    EXPECT_TRUE(catcher.Saw("__n < size()"));
}
