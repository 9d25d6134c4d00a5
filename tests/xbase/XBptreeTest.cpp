/*
 * Exercises the XBptree map with small node sizes, so that splits, borrows and merges happen after
 * a few entries. Several tests drive a tree to a known shape, then look at its nodes directly or
 * pass it to Check, which walks the nodes. A longer random run compares results with a std::map
 * fed the same operations, and counted keys and values show that removed entries drop their
 * references. One global counter steers a replaced non-throwing operator new, so a test that sets
 * it must leave it at -1 for whatever runs next.
 */
#include "xbase/XBptree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/XString.h"
#include "xbase/XtsVector.h"

// Node allocations use the non-throwing new; a test can make the next ones
// fail to see how the tree copes.
namespace
{
// The failure is one-shot: 0 fails the next non-throwing allocation and drops to -1, which
// switches it off again. A value of 2 would let two allocations through and fail the third.
int g_FailNothrowNew = -1; // fail when it counts down to 0; -1 never
}

// This replaces the global operator for the whole test program, not just for tree nodes, so the
// counter should be set right before the call under test.
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept
{
    // The order of the two conditions matters: at -1 the first is false, so the decrement is
    // skipped and the counter stays at -1.
    if (g_FailNothrowNew >= 0 && g_FailNothrowNew-- == 0)
        return nullptr;
    try
    {
        // Memory comes from the ordinary operator new, so the ordinary operator delete can free
        // it. The catch turns an exception into null, since one leaving this noexcept function
        // would end the program.
        return ::operator new(uSize);
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace
{
// Checks every structural rule of a tree and returns its depth.
template <class Tree> class Checker
{
public:
    typedef typename Tree::Node Node;
    typedef typename Tree::Leaf Leaf;
    typedef typename Tree::Core Core;
    // The least fill of a node that is not the root. Both the lower bound N and the upper bound 2
    // * N in Visit derive from the tree's own slot count.
    static constexpr uint32_t N = (Tree::kSlots - 1) / 2;

    explicit Checker(const Tree& tree) : m_tree(tree) {}

    // Visit first checks each node and files it under its level; the sibling links are compared
    // afterwards, when whole levels are known. An empty tree has no root node at all, and then
    // only the count is checked.
    void Run()
    {
        const Node* pRoot = m_tree.GetRoot();
        m_levels.clear();
        if (!pRoot)
        {
            EXPECT_EQ(m_tree.GetCount(), 0u);
            return;
        }
        // Below zero means no leaf has been seen yet. The first leaf sets it and later leaves must
        // match, which proves that all leaves lie at the same depth.
        int leafDepth = -1;
        Visit(pRoot, 0, true, leafDepth);
        // Every level is chained in key order, ends included.
        for (size_t level = 0; level < m_levels.size(); ++level)
        {
            const std::vector<const Node*>& nodes = m_levels[level];
            for (size_t j = 0; j < nodes.size(); ++j)
            {
                // The first node of a level must have a null m_prev and the last a null m_next, so
                // the chain may cross from one parent to the next but must stop at the edges.
                const Node* pPrev = j ? nodes[j - 1] : nullptr;
                const Node* pNext = j + 1 < nodes.size() ? nodes[j + 1] : nullptr;
                if (nodes[j]->IsLeaf())
                {
                    // The links belong to Leaf and Core, not to Node, so the cast has to follow
                    // IsLeaf.
                    const Leaf* l = static_cast<const Leaf*>(nodes[j]);
                    ASSERT_EQ(l->m_prev, pPrev);
                    ASSERT_EQ(l->m_next, pNext);
                }
                else
                {
                    const Core* c = static_cast<const Core*>(nodes[j]);
                    ASSERT_EQ(c->m_prev, pPrev);
                    ASSERT_EQ(c->m_next, pNext);
                }
            }
        }
    }

private:
    // Goes depth first through the children from left to right, which is what puts each level's
    // list in key order for Run. The depth travels by reference because ASSERT macros need a
    // function returning void.
    void Visit(const Node* p, size_t level, bool bRoot, int& leafDepth)
    {
        if (m_levels.size() <= level)
            m_levels.resize(level + 1);
        m_levels[level].push_back(p);
        // The root may be thinner than N: one entry if it is a leaf, two children if it is an
        // inner node, since an inner root with one child would be a useless level.
        ASSERT_GE(p->m_count, bRoot ? (p->IsLeaf() ? 1u : 2u) : N);
        ASSERT_LE(p->m_count, 2 * N);
        // Strictly ascending, so a duplicate key fails here as well as a misplaced one.
        for (uint32_t i = 1; i < p->m_count; ++i)
            ASSERT_TRUE(p->m_keys[i - 1] < p->m_keys[i]);
        if (p->IsLeaf())
        {
            ASSERT_EQ(p->m_total, p->m_count);
            if (leafDepth < 0)
                leafDepth = static_cast<int>(level);
            ASSERT_EQ(leafDepth, static_cast<int>(level));
            return;
        }
        const Core* c = static_cast<const Core*>(p);
        uint32_t uSum = 0;
        for (uint32_t i = 0; i < c->m_count; ++i)
        {
            const Node* child = c->m_children[i].Get();
            ASSERT_NE(child, nullptr);
            // An inner node stores a copy of each child's greatest key. Any insert or remove that
            // changes the end of a child must update this copy in its ancestors.
            ASSERT_TRUE(c->m_keys[i] == child->GreatestKey());
            uSum += child->m_total;
            Visit(child, level + 1, false, leafDepth);
        }
        // Slots past m_count must be null, so that a node merged away or moved is not still
        // referenced from its old place.
        for (uint32_t i = c->m_count; i < Tree::kSlots; ++i)
            ASSERT_EQ(c->m_children[i].Get(), nullptr);
        // The total counts the entries in the whole subtree, not the children: two leaves of 4 and
        // 5 entries give a parent total of 9.
        ASSERT_EQ(c->m_total, uSum);
    }

    const Tree& m_tree;
    std::vector<std::vector<const Node*>> m_levels;
};

template <class Tree> void Check(const Tree& tree)
{
    Checker<Tree> checker(tree);
    checker.Run();
}

// Walks the tree with its iterator, so the result is the order along the leaves, not the order of
// a descent from the root.
template <class Tree> std::vector<uint32_t> Keys(const Tree& tree)
{
    std::vector<uint32_t> keys;
    typename Tree::Iterator it;
    for (tree.Begin(it); !it.IsEnd(); it.Next())
        keys.push_back(it.GetKey());
    return keys;
}

// Both ends are included: Range(1, 3) gives 1, 2, 3.
std::vector<uint32_t> Range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> v;
    for (uint32_t k = from; k <= to; ++k)
        v.push_back(k);
    return v;
}

// By the tests below, a leaf of Tree4 below the root holds 4 to 8 entries and one of Tree16 holds
// 16 to 32.
typedef XBptree<uint32_t, uint32_t, 4> Tree4;
typedef XBptree<uint32_t, uint32_t, 16> Tree16;
} // namespace

TEST(XBptree, EmptyTree)
{
    Tree4 tree;
    uint32_t v = 77, k = 0;
    EXPECT_EQ(tree.Search(1, &v), Tree4::kResult_KeyNotFound);
    // A failed search must leave the caller's variable alone, hence the start value 77.
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(tree.Replace(1, 2), Tree4::kResult_KeyNotFound);
    EXPECT_EQ(tree.Remove(1, nullptr), Tree4::kResult_KeyNotFound);
    EXPECT_EQ(tree.GetKeyAt(0, k), Tree4::kResult_IndexOutOfRange);
    EXPECT_EQ(tree.GetValueAt(0, &v), Tree4::kResult_IndexOutOfRange);
    EXPECT_EQ(tree.GetCount(), 0u);
    Tree4::Iterator it;
    tree.Begin(it);
    EXPECT_TRUE(it.IsEnd());

    // The catcher must exist before Next is called on the ended iterator, as that call raises the
    // assertion looked for below. GetValue on such an iterator yields a zero value.
    AssertCatcher catcher;
    it.Next();
    EXPECT_EQ(it.GetValue(), 0u);
    EXPECT_TRUE(catcher.Saw("m_leaf != 0"));
}

TEST(XBptree, FirstSplitMakesAnInnerRoot)
{
    Tree4 tree;
    for (uint32_t k = 1; k <= 9; ++k)
        ASSERT_EQ(tree.Insert(k, k * 10), Tree4::kResult_Success);
    const Tree4::Node* root = tree.GetRoot();
    ASSERT_FALSE(root->IsLeaf());
    // Valid only after the IsLeaf check. The pointer is used again after the insert of 100, which
    // works because that insert changes the root in place.
    const Tree4::Core* core = static_cast<const Tree4::Core*>(root);
    EXPECT_EQ(core->m_count, 2u);
    // Eight entries fit in the root leaf; the ninth splits it into 1-4 and 5-9, whose greatest
    // keys are 4 and 9.
    EXPECT_EQ(core->m_keys[0], 4u);
    EXPECT_EQ(core->m_keys[1], 9u);
    EXPECT_EQ(core->m_total, 9u);
    EXPECT_EQ(core->m_children[0]->m_count, 4u);
    EXPECT_EQ(core->m_children[1]->m_count, 5u);
    Check(tree);

    // A key above every key goes to the last child and raises its key.
    ASSERT_EQ(tree.Insert(100, 1), Tree4::kResult_Success);
    EXPECT_EQ(core->m_keys[1], 100u);
    EXPECT_EQ(core->m_children[1]->m_count, 6u);
}

TEST(XBptree, InsertOrderDoesNotMatter)
{
    Tree4 ascending, descending;
    for (uint32_t k = 1; k <= 200; ++k)
    {
        ascending.Insert(k, k);
        descending.Insert(201 - k, 201 - k);
    }
    Check(ascending);
    Check(descending);
    EXPECT_EQ(Keys(ascending), Range(1, 200));
    EXPECT_EQ(Keys(descending), Range(1, 200));
    for (uint32_t i = 0; i < 200; ++i)
    {
        uint32_t k = 0, v = 0;
        ASSERT_EQ(descending.GetKeyAt(i, k), Tree4::kResult_Success);
        ASSERT_EQ(descending.GetValueAt(i, &v), Tree4::kResult_Success);
        // Positions count from 0 in key order, so position 0 holds key 1 and position 199 holds
        // key 200, although the largest keys went in first.
        EXPECT_EQ(k, i + 1);
        EXPECT_EQ(v, i + 1);
    }
    uint32_t k = 0;
    EXPECT_EQ(descending.GetKeyAt(200, k), Tree4::kResult_IndexOutOfRange);
    EXPECT_EQ(descending.GetValueAt(199, nullptr), Tree4::kResult_Success);
}

TEST(XBptree, ExistingKeysAndRemovedValues)
{
    Tree4 tree;
    ASSERT_EQ(tree.Insert(5, 50), Tree4::kResult_Success);
    // Insert does not overwrite: the second value, 51, is dropped and 50 stays until Replace is
    // called.
    EXPECT_EQ(tree.Insert(5, 51), Tree4::kResult_KeyExists);
    uint32_t v = 0;
    ASSERT_EQ(tree.Search(5, &v), Tree4::kResult_Success);
    EXPECT_EQ(v, 50u);
    EXPECT_EQ(tree.Search(5, nullptr), Tree4::kResult_Success);
    ASSERT_EQ(tree.Replace(5, 52), Tree4::kResult_Success);
    tree.Search(5, &v);
    EXPECT_EQ(v, 52u);

    tree.Insert(6, 60);
    EXPECT_EQ(tree.Remove(6, nullptr), Tree4::kResult_Success);
    v = 0;
    EXPECT_EQ(tree.Remove(5, &v), Tree4::kResult_Success);
    EXPECT_EQ(v, 52u);
    EXPECT_EQ(tree.GetRoot(), nullptr); // the only entry went: no root
    EXPECT_EQ(tree.Remove(5, &v), Tree4::kResult_KeyNotFound);
}

TEST(XBptree, TwoLeavesCollapseToARootLeaf)
{
    Tree4 tree;
    for (uint32_t k = 1; k <= 9; ++k)
        tree.Insert(k, k);
    tree.Remove(9, nullptr);
    Check(tree);
    ASSERT_FALSE(tree.GetRoot()->IsLeaf());
    // The right leaf (5-7) falls under N with only a left neighbour of N:
    // it dissolves into it and the tree shrinks to one leaf.
    tree.Remove(8, nullptr);
    Check(tree);
    ASSERT_TRUE(tree.GetRoot()->IsLeaf());
    EXPECT_EQ(Keys(tree), Range(1, 7));
}

TEST(XBptree, UnderflowBorrowsFromTheLeftOnATie)
{
    Tree4 tree;
    for (uint32_t k = 1; k <= 13; ++k)
        tree.Insert(k, k);
    tree.Insert(0, 0); // leaves: 0-4 (5), 5-8 (4), 9-13 (5)
    // The root keeps three children through the removal, so this pointer stays good for the checks
    // after it.
    const Tree4::Core* root = static_cast<const Tree4::Core*>(tree.GetRoot());
    ASSERT_EQ(root->m_count, 3u);
    ASSERT_EQ(root->m_children[0]->m_count, 5u);
    ASSERT_EQ(root->m_children[2]->m_count, 5u);
    // The middle leaf drops to 5, 7, 8, one below N. Both neighbours have 5 entries and could
    // lend; the left one gives its greatest key, 4, so its own key in the root becomes 3.
    tree.Remove(6, nullptr);
    Check(tree);
    EXPECT_EQ(root->m_children[0]->m_count, 4u);
    EXPECT_EQ(root->m_keys[0], 3u);
    EXPECT_EQ(root->m_children[1]->m_keys[0], 4u);
    EXPECT_EQ(root->m_children[2]->m_count, 5u);
}

TEST(XBptree, DissolveSplitsBetweenBothNeighbours)
{
    Tree16 tree;
    for (uint32_t k = 1; k <= 50; ++k)
        tree.Insert(k, k); // leaves: 1-16, 17-32, 33-50
    tree.Remove(50, nullptr);
    tree.Remove(49, nullptr); // last leaf: 16
    const Tree16::Core* root = static_cast<const Tree16::Core*>(tree.GetRoot());
    ASSERT_EQ(root->m_count, 3u);
    // Neither neighbour can lend without falling under 16, so the 15 entries 18-32 are shared out:
    // 18-24 go left and 25-32 go right. The left leaf then ends at 24.
    tree.Remove(17, nullptr); // middle leaf: 15, neighbours 16 and 16
    Check(tree);
    ASSERT_EQ(root->m_count, 2u);
    EXPECT_EQ(root->m_children[0]->m_count, 16u + 7u);
    EXPECT_EQ(root->m_children[1]->m_count, 16u + 8u);
    EXPECT_EQ(root->m_keys[0], 24u);

    Tree16 onlyLeft;
    for (uint32_t k = 1; k <= 33; ++k)
        onlyLeft.Insert(k, k); // 1-16, 17-33
    onlyLeft.Remove(33, nullptr);
    onlyLeft.Remove(20, nullptr); // right leaf: 15, only a left neighbour
    Check(onlyLeft);
    ASSERT_TRUE(onlyLeft.GetRoot()->IsLeaf());
    // The 16 entries on the left and the 15 on the right fit in one leaf, as 31 is within the
    // limit of 32.
    EXPECT_EQ(onlyLeft.GetRoot()->m_count, 31u);
}

TEST(XBptree, XStringKeysUseByteOrder)
{
    XBptree<XString, uint32_t, 4> tree;
    // The bytes from 0x80 up must sort after 'z', which fails if they are compared as signed char.
    // The hex escape \xE9 ends at the 't' because that is not a hex digit.
    const char* keys[] = {"abcd", "\xE9t\xC3\xA9", "B", "z", "a", "abc"};
    for (uint32_t i = 0; i < 6; ++i)
        ASSERT_EQ(tree.Insert(XString(keys[i]), i), 0);
    const char* expected[] = {"B", "a", "abc", "abcd", "z", "\xE9t\xC3\xA9"};
    for (uint32_t i = 0; i < 6; ++i)
    {
        XString k;
        ASSERT_EQ(tree.GetKeyAt(i, k), 0);
        EXPECT_EQ(k, expected[i]);
    }
    uint32_t v = 99;
    EXPECT_EQ(tree.Search(XString("abc"), &v), 0);
    // The value is the key's index in the insert order, where "abc" came last.
    EXPECT_EQ(v, 5u);
}

// Stand-ins shaped like the key and value types the game keeps in trees.
namespace
{
// A script datum: a plain count after the virtual table; compared by address.
class Datum
{
public:
    virtual ~Datum() { ++s_Destroyed; }
    void AddRef() const { ++m_refs; }
    // Counting starts at 0, so the first holder brings it to 1 and the last Release deletes the
    // object. A Datum must therefore live on the heap.
    void Release() const
    {
        if (--m_refs == 0)
            delete this;
    }
    mutable uint32_t m_refs = 0;
    static int s_Destroyed;
};
int Datum::s_Destroyed = 0;

// A GUI name hash: 0 is the empty key, ordered as unsigned 32-bit.
struct Hash
{
    uint32_t value = 0;
    Hash() = default;
    // Implicit on purpose of use: a plain number can stand where a Hash is expected.
    Hash(uint32_t v) : value(v) {}
    bool operator<(const Hash& o) const { return value < o.value; }
    bool operator==(const Hash& o) const { return value == o.value; }
};

// A platform object and its one-pointer handle with a locked count.
struct PlatformObject
{
    uint32_t m_RefCount = 0;
};
struct PlatformHandle
{
    PlatformObject* p = nullptr;
    PlatformHandle() = default;
    explicit PlatformHandle(PlatformObject* o) : p(o) { Grab(); }
    PlatformHandle(const PlatformHandle& o) : p(o.p) { Grab(); }
    // Copy and swap: the new object is grabbed first and the old one is released when copy dies,
    // so assigning a handle to itself leaves the count unchanged.
    PlatformHandle& operator=(const PlatformHandle& o)
    {
        PlatformHandle copy(o);
        std::swap(p, copy.p);
        return *this;
    }
    // Only lowers the count and deletes nothing. The object must outlive its handles.
    ~PlatformHandle()
    {
        if (p)
            __atomic_sub_fetch(&p->m_RefCount, 1u, __ATOMIC_ACQ_REL);
    }
    void Grab()
    {
        if (p)
            __atomic_add_fetch(&p->m_RefCount, 1u, __ATOMIC_ACQ_REL);
    }
};

// A gamer record: two words of code, a borrowed pointer and two strings.
struct GamerInfo
{
    uint32_t code[2];
    const void* pDatum;
    XString name;
    XString clip;
};
} // namespace

TEST(XBptree, CountedKeysAndValuesAreReleased)
{
    Datum::s_Destroyed = 0;
    {
        XBptree<QorPtr<const Datum>, uint32_t, 8> d2h;
        XBptree<uint32_t, QorPtr<const Datum>, 8> h2d;
        std::vector<QorPtr<const Datum>> datums;
        for (uint32_t i = 0; i < 100; ++i)
        {
            datums.push_back(QorPtr<const Datum>(new Datum));
            ASSERT_EQ(d2h.Insert(datums.back(), i), 0);
            ASSERT_EQ(h2d.Insert(i, datums.back()), 0);
        }
        Check(d2h);
        // The vector, the key, the value, and for the greatest key of a
        // subtree the inner nodes' copies.
        for (const auto& d : datums)
            EXPECT_GE(d->m_refs, 3u);
        uint32_t h = 0;
        ASSERT_EQ(d2h.Search(datums[42], &h), 0);
        EXPECT_EQ(h, 42u);
        for (uint32_t i = 0; i < 100; i += 2)
        {
            ASSERT_EQ(d2h.Remove(datums[i], nullptr), 0);
            // Declared inside the loop so that its reference is gone before the counts are checked
            // below.
            QorPtr<const Datum> removed;
            ASSERT_EQ(h2d.Remove(i, &removed), 0);
            EXPECT_TRUE(removed == datums[i]);
        }
        Check(d2h);
        for (uint32_t i = 0; i < 100; ++i)
            if (i % 2)
            {
                EXPECT_GE(datums[i]->m_refs, 3u) << i;
            }
            else
                EXPECT_EQ(datums[i]->m_refs, 1u) << i; // no stale copy anywhere
        datums.clear();
        // Only the 50 removed datums die here; the other 50 are still held by the two trees until
        // the block ends.
        EXPECT_EQ(Datum::s_Destroyed, 50);
    }
    EXPECT_EQ(Datum::s_Destroyed, 100);

    PlatformObject page;
    {
        XBptree<uint64_t, PlatformHandle, 4> pages;
        // The keys differ only above bit 39, so a tree that cut them to 32 bits would see them all
        // as 0.
        for (uint64_t id = 0; id < 20; ++id)
            pages.Insert(id << 40, PlatformHandle(&page));
        EXPECT_EQ(page.m_RefCount, 20u);
        PlatformObject other;
        pages.Replace(uint64_t(3) << 40, PlatformHandle(&other));
        EXPECT_EQ(page.m_RefCount, 19u);
        EXPECT_EQ(other.m_RefCount, 1u);
        uint32_t walked = 0;
        XBptree<uint64_t, PlatformHandle, 4>::Iterator it;
        for (pages.Begin(it); !it.IsEnd(); it.Next())
            walked += it.GetValue().p == &page;
        EXPECT_EQ(walked, 19u);
        // Needed before the block ends: other was declared after pages and is destroyed first, so
        // a handle still in the tree would then touch a dead object.
        pages.Clear();
        EXPECT_EQ(other.m_RefCount, 0u);
    }
    EXPECT_EQ(page.m_RefCount, 0u);

    XBptree<Hash, XtsVector<uint32_t>, 7> topics;
    XtsVector<uint32_t> items;
    items.PushBack(1);
    // The product wraps at 32 bits and scatters the keys; the odd factor keeps them distinct.
    for (uint32_t h = 1; h <= 40; ++h)
        topics.Insert(Hash(h * 2654435761u), items);
    Check(topics);
    XtsVector<uint32_t> found;
    ASSERT_EQ(topics.Search(Hash(7 * 2654435761u), &found), 0);
    EXPECT_EQ(found.Begin(), items.Begin()); // shared, not copied
    topics.Clear();

    XBptree<uint64_t, GamerInfo, 4> gamers;
    for (uint32_t i = 0; i < 30; ++i)
    {
        GamerInfo info{};
        info.code[0] = i;
        info.name.Format("gamer %u", i);
        info.clip = "clip";
        ASSERT_EQ(gamers.Insert(uint64_t(i) * 977, info), 0);
    }
    GamerInfo out{};
    ASSERT_EQ(gamers.Search(uint64_t(12) * 977, &out), 0);
    EXPECT_EQ(out.name, "gamer 12");
    EXPECT_EQ(out.clip.GetShareCount(), 2u); // the stored record and the copy
    EXPECT_EQ(gamers.Remove(uint64_t(12) * 977, nullptr), 0);
    // The removed record released its string, which leaves out as the only holder.
    EXPECT_EQ(out.clip.GetShareCount(), 1u);
}

namespace
{
template <class Tree> void CompareWithMap(uint32_t uSeed, uint32_t uKeyRange, int nSteps)
{
    // A fixed seed gives the same sequence on each run, so the step number in a failure can be
    // reproduced.
    std::mt19937 rng(uSeed);
    Tree tree;
    std::map<uint32_t, uint32_t> model;
    for (int step = 0; step < nSteps; ++step)
    {
        const uint32_t key = rng() % uKeyRange;
        const uint32_t value = rng();
        const uint32_t op = rng() % 100;
        // Bias towards growth early and shrinkage late, so the tree goes
        // deep and then drains through every kind of repair.
        const bool bGrowPhase = step < nSteps / 2;
        // One draw from 0 to 99 picks the operation. Early on, inserts take 45 in 100 and removes
        // 20; later it is 25 and 35, with the rest going to replace, search and access by
        // position.
        if (op < (bGrowPhase ? 45u : 25u))
        {
            const int32_t r = tree.Insert(key, value);
            // emplace also keeps the old value when the key exists, which matches what Insert must
            // do.
            const bool bNew = model.emplace(key, value).second;
            ASSERT_EQ(r, bNew ? Tree::kResult_Success : Tree::kResult_KeyExists) << step;
        }
        else if (op < 55)
        {
            const int32_t r = tree.Replace(key, value);
            auto it = model.find(key);
            ASSERT_EQ(r, it != model.end() ? Tree::kResult_Success : Tree::kResult_KeyNotFound) << step;
            if (it != model.end())
                it->second = value;
        }
        else if (op < (bGrowPhase ? 75u : 90u))
        {
            uint32_t removed = 0xDEADu;
            const int32_t r = tree.Remove(key, &removed);
            auto it = model.find(key);
            if (it == model.end())
            {
                ASSERT_EQ(r, Tree::kResult_KeyNotFound) << step;
                ASSERT_EQ(removed, 0xDEADu);
            }
            else
            {
                ASSERT_EQ(r, Tree::kResult_Success) << step;
                ASSERT_EQ(removed, it->second) << step;
                model.erase(it);
            }
        }
        else if (op < 95)
        {
            uint32_t v = 0;
            const int32_t r = tree.Search(key, &v);
            auto it = model.find(key);
            ASSERT_EQ(r, it != model.end() ? Tree::kResult_Success : Tree::kResult_KeyNotFound) << step;
            if (it != model.end())
            {
                ASSERT_EQ(v, it->second);
            }
        }
        else
        {
            // The range includes one position past the end: with 10 entries the index runs from 0
            // to 10, and 10 must be refused.
            const uint32_t index = model.empty() ? 0 : rng() % (model.size() + 1);
            uint32_t k = 0, v = 0;
            const int32_t rk = tree.GetKeyAt(index, k);
            const int32_t rv = tree.GetValueAt(index, &v);
            if (index >= model.size())
            {
                ASSERT_EQ(rk, Tree::kResult_IndexOutOfRange);
                ASSERT_EQ(rv, Tree::kResult_IndexOutOfRange);
            }
            else
            {
                auto it = std::next(model.begin(), index);
                ASSERT_EQ(rk, Tree::kResult_Success);
                ASSERT_EQ(k, it->first);
                ASSERT_EQ(v, it->second);
            }
        }
        ASSERT_EQ(tree.GetCount(), model.size()) << step;
        if (step % 500 == 0 || step == nSteps - 1)
        {
            Check(tree);
            // A failed ASSERT inside Check only leaves that helper, so the failure has to be
            // looked up here to stop the run.
            if (::testing::Test::HasFatalFailure())
                return;
            std::vector<uint32_t> expectedKeys, expectedValues, values;
            for (const auto& kv : model)
            {
                expectedKeys.push_back(kv.first);
                expectedValues.push_back(kv.second);
            }
            typename Tree::Iterator it;
            for (tree.Begin(it); !it.IsEnd(); it.Next())
                values.push_back(it.GetValue());
            ASSERT_EQ(Keys(tree), expectedKeys) << step;
            ASSERT_EQ(values, expectedValues) << step;
        }
    }
}
} // namespace

TEST(XBptree, MatchesStdMapUnderALongRandomSequence)
{
    CompareWithMap<XBptree<uint32_t, uint32_t, 4>>(12345, 3000, 60000);
    CompareWithMap<XBptree<uint32_t, uint32_t, 7>>(777, 5000, 40000);
    CompareWithMap<XBptree<uint32_t, uint32_t, 16>>(2024, 20000, 40000);
    CompareWithMap<XBptree<uint32_t, uint32_t, 4>>(99, 64, 20000); // small range: constant churn
}

TEST(XBptree, FailedNodeAllocationsKeepTheTreeSound)
{
    Tree4 tree;
    g_FailNothrowNew = 0;
    // With no leaf to hold it, the entry is not stored. Compare the ninth insert below, where the
    // same result comes back although the key is in the tree.
    EXPECT_EQ(tree.Insert(1, 1), Tree4::kResult_OutOfMemory); // no root leaf
    EXPECT_EQ(tree.GetCount(), 0u);

    for (uint32_t k = 1; k <= 8; ++k)
        ASSERT_EQ(tree.Insert(k, k), Tree4::kResult_Success);
    // The ninth entry is stored but the root split cannot get its node.
    g_FailNothrowNew = 0;
    EXPECT_EQ(tree.Insert(9, 9), Tree4::kResult_OutOfMemory);
    EXPECT_EQ(tree.GetCount(), 9u);
    EXPECT_EQ(tree.Search(9, nullptr), Tree4::kResult_Success);
    // The next insert splits the over-full root first.
    ASSERT_EQ(tree.Insert(10, 10), Tree4::kResult_Success);
    // This check would have failed one step earlier, as a root leaf of 9 entries is above the
    // limit of 8.
    Check(tree);

    // Fail every other split on the way down while growing.
    for (uint32_t k = 11; k <= 400; ++k)
    {
        if (k % 7 == 0)
            g_FailNothrowNew = 0;
        const int32_t r = tree.Insert(k, k);
        ASSERT_TRUE(r == Tree4::kResult_Success || r == Tree4::kResult_OutOfMemory) << k;
        // Switches off a failure that this insert did not use up, so it cannot hit a later one.
        g_FailNothrowNew = -1;
    }
    // All 400 keys are present, including those whose insert reported a failed allocation.
    EXPECT_EQ(tree.GetCount(), 400u);
    EXPECT_EQ(Keys(tree), Range(1, 400));
    // Key 1000 outlives the removals below, so the tree drains from its low end down to one entry.
    ASSERT_EQ(tree.Insert(1000, 0), Tree4::kResult_Success);
    for (uint32_t k = 1; k <= 400; ++k)
        ASSERT_EQ(tree.Remove(k, nullptr), Tree4::kResult_Success) << k;
    EXPECT_EQ(Keys(tree), std::vector<uint32_t>{1000});
}
