#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/ObjectImpl.h"

using namespace XPlatform;

namespace
{
std::atomic<int> s_Destroyed{0};

class Counted : public ObjectImpl
{
public:
    ~Counted() override { s_Destroyed.fetch_add(1); }
};

TEST(ObjectImpl, ReferenceCountsAndHandles)
{
    s_Destroyed = 0;
    Counted* p = new Counted;
    EXPECT_EQ(p->GetRefs(), 0u);
    {
        Handle<Counted> a(p);
        EXPECT_EQ(p->GetRefs(), 1u);
        Handle<Counted> b = a;
        EXPECT_EQ(p->GetRefs(), 2u);
        // Self-assignment keeps the object alive and its count unchanged.
        Handle<Counted>& self = b;
        b = self;
        a = a.Get();
        EXPECT_EQ(p->GetRefs(), 2u);
        EXPECT_EQ(s_Destroyed, 0);
        b.Reset();
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(p->GetRefs(), 1u);
        Handle<Counted> c(std::move(a));
        EXPECT_FALSE(a.IsValid());
        EXPECT_EQ(p->GetRefs(), 1u);
        EXPECT_EQ(sizeof(c), sizeof(void*));
    }
    EXPECT_EQ(s_Destroyed, 1);

    // A release at 0 is reported and destroys nothing.
    Counted* q = new Counted;
    AssertCatcher asserts;
    q->Release();
    EXPECT_TRUE(asserts.Saw("m_RefCount > 0"));
    EXPECT_EQ(s_Destroyed, 1);
    Handle<Counted> h(q);
    h.Reset();
    EXPECT_EQ(s_Destroyed, 2);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(ObjectImpl, KindTestedConversion)
{
    Handle<DataFormImpl> form(new DataFormImpl("Form", "Group"));
    Handle<ObjectImpl> file(new FileDataImpl(form.Get()));
    Handle<DataPageImpl> asPage(file);
    EXPECT_FALSE(asPage.IsValid());
    Handle<ObjectImpl> asObject(file);
    EXPECT_EQ(asObject.Get(), file.Get());
    EXPECT_EQ(file->GetRefs(), 2u);

    Handle<ObjectImpl> page(new DataPageImpl(form.Get()));
    Handle<DataPageImpl> pageBack(page);
    EXPECT_EQ(pageBack.Get(), page.Get());
    Handle<FileDataImpl> notFile(page);
    EXPECT_FALSE(notFile.IsValid());
    Handle<DataPageImpl> empty{Handle<ObjectImpl>()};
    EXPECT_FALSE(empty.IsValid());
}

TEST(ObjectImpl, RacingLastReleasesDestroyOnce)
{
    s_Destroyed = 0;
    constexpr int kRounds = 20000;
    std::vector<Counted*> objects(kRounds);
    for (Counted*& p : objects)
    {
        p = new Counted;
        p->AddRef();
        p->AddRef();
    }
    std::atomic<int> go{0};
    auto Drop = [&]() {
        go.fetch_add(1);
        while (go.load() < 2)
        {
        }
        for (Counted* p : objects)
            p->Release();
    };
    std::thread a(Drop), b(Drop);
    a.join();
    b.join();
    EXPECT_EQ(s_Destroyed, kRounds);
}

TEST(ObjectImpl, HandleVectors)
{
    s_Destroyed = 0;
    HandleVector<Counted> v;
    EXPECT_EQ(v.GetTailSize(), 0u);
    EXPECT_EQ(v.Begin(), nullptr);
    EXPECT_EQ(v.End(), nullptr);
    Counted* apObjects[6];
    for (Counted*& p : apObjects)
        p = new Counted;
    for (int i = 0; i < 5; ++i)
        v.PushBack(Handle<Counted>(apObjects[i]));
    EXPECT_EQ(v.GetTailSize(), 5u);
    EXPECT_EQ(v.GetStopSize(), 5u);
    EXPECT_EQ(sizeof(*v.Begin()), sizeof(void*));

    // A copy shares the block; a push into it leaves the first untouched.
    HandleVector<Counted> copy = v;
    EXPECT_EQ(copy.Begin(), v.Begin());
    copy.PushBack(Handle<Counted>(apObjects[5]));
    EXPECT_EQ(v.GetTailSize(), 5u);
    EXPECT_EQ(copy.GetTailSize(), 6u);
    EXPECT_NE(copy.Begin(), v.Begin());
    EXPECT_EQ(apObjects[0]->GetRefs(), 2u);

    // Erase at an index moves the last element into the gap.
    EraseAt(copy, 1);
    EXPECT_EQ(copy.GetTailSize(), 5u);
    EXPECT_EQ(copy[1].Get(), apObjects[5]);
    EXPECT_EQ(apObjects[1]->GetRefs(), 1u);
    // Erase at a position: the same through the index.
    ErasePos(copy, copy.Begin() + 0);
    EXPECT_EQ(copy[0].Get(), apObjects[4]);
    EXPECT_EQ(copy.GetTailSize(), 4u);
    // Erasing the last only shrinks.
    EraseAt(copy, 3);
    EXPECT_EQ(copy.GetTailSize(), 3u);
    EXPECT_EQ(copy[2].Get(), apObjects[2]);

    // Resize of a shared block: the kept elements gain a reference each, the
    // rest are empty, the other holder keeps its block.
    HandleVector<Counted> shared = v;
    shared.Resize(7, 8);
    EXPECT_EQ(shared.GetTailSize(), 7u);
    EXPECT_EQ(shared.GetStopSize(), 8u);
    EXPECT_EQ(shared[4].Get(), apObjects[4]);
    EXPECT_FALSE(shared[6].IsValid());
    EXPECT_EQ(v.GetTailSize(), 5u);
    // Shrinking a sole-held block releases from the end.
    shared.Resize(2, 2);
    EXPECT_EQ(apObjects[4]->GetRefs(), 2u); // v and copy

    // Past the count: reported, an empty handle, nothing read.
    AssertCatcher asserts;
    Handle<Counted> outside = GetElement(v, 5);
    EXPECT_FALSE(outside.IsValid());
    EXPECT_TRUE(asserts.Saw("uIndex < QorRefmemGetTailSize(&m_pData)"));

    shared = HandleVector<Counted>();
    copy = HandleVector<Counted>();
    EXPECT_EQ(s_Destroyed, 1); // object 5 was held by the copy alone
    v = HandleVector<Counted>();
    EXPECT_EQ(s_Destroyed, 6);
}

TEST(ObjectImpl, CodeLists)
{
    CodeList list;
    EXPECT_FALSE(ContainsCode(list, 0));
    EXPECT_FALSE(RemoveCode(list, 0));
    for (uint64_t u : {10ull, 0x1234567890ull, 30ull, 10ull, 50ull})
        list.PushBack(u);
    EXPECT_TRUE(ContainsCode(list, 0x1234567890ull));
    EXPECT_FALSE(ContainsCode(list, 0x34567890ull));
    CodeList before = list;
    EXPECT_TRUE(RemoveCode(list, 10));
    const uint64_t aKept[] = {0x1234567890ull, 30, 10, 50};
    ASSERT_EQ(list.GetTailSize(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<const CodeList&>(list)[i], aKept[i]);
    EXPECT_EQ(before.GetTailSize(), 5u);
    EXPECT_FALSE(RemoveCode(list, 99));
    EraseAt(list, 0);
    EXPECT_EQ(static_cast<const CodeList&>(list)[0], 50u);
    list.Clear();
    EXPECT_FALSE(ContainsCode(list, 50));
}
} // namespace
