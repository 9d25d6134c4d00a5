/*
 * Checks the smart pointers against four kinds of counted type: the library's own base class, an
 * interface with virtual calls, a plain count, and a type adapted through traits. The types add to
 * one global counter when an object goes, so a test resets it and then reads how many were
 * deleted. The cases cover copying, assignment order, attaching and detaching, reports on misuse,
 * and two threads dropping the last references.
 */
#include "xbase/QorPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"

namespace
{
// Atomic because in the concurrent test either thread may run the destructor.
std::atomic<int> g_Deleted{0};

class Counted : public QorAutoObject
{
public:
    explicit Counted(int v = 0) : value(v) {}
    ~Counted() override { ++g_Deleted; }
    int value;
};

// Shape of an engine interface: virtual AddRef/Release, deletes itself.
class IThing
{
public:
    virtual ~IThing() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int Value() const = 0;
};

class Thing : public IThing
{
public:
    uint32_t AddRef() override { return m_n++; }
    // Out of line, as a virtual release called through an interface is.
    __attribute__((noinline)) uint32_t Release() override
    {
        uint32_t n = --m_n;
        if (n == 0)
        {
            ++g_Deleted;
            delete this;
        }
        // Returns the local copy, since m_n is gone once the object has deleted itself.
        return n;
    }
    int Value() const override { return 7; }
    uint32_t m_n = 0;
};

// Shape of a node with a plain count after the virtual table.
class PlainCounted
{
public:
    virtual ~PlainCounted() { ++g_Deleted; }
    void AddRef() const { ++m_refs; }
    void Release() const
    {
        if (--m_refs == 0)
            delete this;
    }
    // Mutable, so that a pointer to const can still count.
    mutable uint32_t m_refs = 0;
};

// A type whose operations have other names, adapted through the traits.
struct Legacy
{
    int refs = 0;
    void Grab() { ++refs; }
    void Drop()
    {
        if (--refs == 0)
        {
            ++g_Deleted;
            delete this;
        }
    }
};
} // namespace

// Legacy has no AddRef or Release, so this maps them to its own names. It must come before the
// first use of QorPtr<Legacy>.
template <> struct QorRefTraits<Legacy>
{
    static void AddRef(Legacy* p) { p->Grab(); }
    static void Release(Legacy* p) { p->Drop(); }
};

TEST(QorPtr, AutoObjectCountsAndDeletesOnce)
{
    g_Deleted = 0;
    Counted* raw = new Counted(5);
    EXPECT_EQ(raw->GetRefCount(), 0u);
    {
        QorPtr<Counted> a(raw);
        EXPECT_EQ(raw->GetRefCount(), 1u);
        {
            QorPtr<Counted> b(a);
            EXPECT_EQ(raw->GetRefCount(), 2u);
            b = a; // the object it already holds
            EXPECT_EQ(raw->GetRefCount(), 2u);
            // Itself, through a reference, as code that cannot see that
            // both sides are one pointer assigns it.
            const QorPtr<Counted>& self = a;
            a = self;
            EXPECT_EQ(raw->GetRefCount(), 2u);
            EXPECT_EQ(b->value, 5);
        }
        EXPECT_EQ(g_Deleted, 0);
        EXPECT_EQ(raw->GetRefCount(), 1u);
    }
    EXPECT_EQ(g_Deleted, 1);
}

TEST(QorPtr, AssignmentOrderKeepsObjectsKeptAliveOnlyByTheOldOne)
{
    g_Deleted = 0;
    QorPtr<Counted> p(new Counted(1));
    // Assigns the object its own holder keeps alive, at count 1. The new reference must be taken
    // before the old one is dropped, or the object would be deleted in between.
    p = p.Get();
    EXPECT_EQ(p->GetRefCount(), 1u);
    EXPECT_EQ(g_Deleted, 0);

    p = nullptr;
    EXPECT_TRUE(!p);
    EXPECT_EQ(g_Deleted, 1);

    QorPtr<const Counted> c(new Counted(2));
    QorPtr<const Counted> d;
    d = c;
    EXPECT_TRUE(d == c);
    // From here d is the only holder, so the value must still be readable through it.
    c = nullptr;
    EXPECT_EQ(d->value, 2);
    d = nullptr;
    EXPECT_EQ(g_Deleted, 2);
}

TEST(QorPtr, EveryKindOfCountedType)
{
    g_Deleted = 0;
    {
        QorPtr<IThing> i(new Thing);
        QorPtr<IThing> j = i;
        EXPECT_EQ(static_cast<Thing*>(i.Get())->m_n, 2u);
        EXPECT_EQ(j->Value(), 7);
        QorPtr<Thing> derived(new Thing);
        // Converting to a pointer to the base shares the object and adds a reference of its own.
        QorPtr<IThing> base(derived);
        EXPECT_EQ(derived->m_n, 2u);
    }
    EXPECT_EQ(g_Deleted, 2);
    {
        QorPtr<const PlainCounted> a(new PlainCounted), b(a);
        EXPECT_EQ(a->m_refs, 2u);
        // Both point to the same object, so neither orders before the other.
        EXPECT_FALSE(a < b || b < a);
    }
    EXPECT_EQ(g_Deleted, 3);
    {
        QorPtr<Legacy> l(new Legacy);
        QorPtr<Legacy> m(l);
        EXPECT_EQ(l->refs, 2);
    }
    EXPECT_EQ(g_Deleted, 4);
}

TEST(QorPtr, AttachAndDetachMoveOwnership)
{
    g_Deleted = 0;
    Counted* raw = new Counted;
    raw->AddRef(); // as an out argument of a creating call would carry
    QorPtr<Counted> p;
    // Attach takes over the existing reference without adding one, and Detach gives it back
    // without releasing. The count stays at 1 throughout, and the release below is the last.
    p.Attach(raw);
    EXPECT_EQ(raw->GetRefCount(), 1u);
    Counted* back = p.Detach();
    EXPECT_TRUE(!p);
    EXPECT_EQ(back->GetRefCount(), 1u);
    back->Release();
    EXPECT_EQ(g_Deleted, 1);
}

TEST(QorPtr, ReportsNullAccessAndEarlyDestruction)
{
    AssertCatcher catcher;
    QorPtr<Counted> p;
    (void)p.operator->();
    EXPECT_TRUE(catcher.Saw("m_p != 0"));
    QorIfPtr<IThing> i;
    (void)i.operator->();
    EXPECT_TRUE(catcher.Saw("m_pif"));

    g_Deleted = 0;
    // The count is still 1 when the destructor runs, which is what the report is about.
    Counted* held = new Counted;
    held->AddRef();
    delete held; // destroyed while a holder remains
    EXPECT_TRUE(catcher.Saw("m_Refs == 0"));
}

TEST(QorPtr, ConcurrentLastReleasesDeleteExactlyOnce)
{
    g_Deleted = 0;
    const int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round)
    {
        QorPtr<Counted> a(new Counted);
        QorPtr<Counted> b(a);
        // The flag lets both threads drop their references at nearly the same time. The count goes
        // from 2 to 0, and only the release that reaches 0 may delete.
        std::atomic<bool> go{false};
        std::thread t([&] {
            while (!go)
            {
            }
            b = nullptr;
        });
        go = true;
        a = nullptr;
        // The thread uses b and go by reference, so it must end before they leave scope.
        t.join();
    }
    EXPECT_EQ(g_Deleted, kRounds);
}
