// GUI objects and handles: counting, deletion when the last handle goes,
// null and self assignment, typed handles and the checked cast, and stack
// objects whose deletion does nothing.
#include <gtest/gtest.h>

#include "grubs/Gui/GuiObjectImpl.h"
#include "support/AssertCatcher.h"

namespace
{
// A heap kind below the root and an unrelated one.
class ThingImpl : public Gui::ObjectImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("ThingImpl");
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ObjectImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
};
class OtherImpl : public Gui::ObjectImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("OtherImpl");
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ObjectImpl::IsKindOf(uTypeId); }
};
// Lives on its sender's stack, as events do.
class StackImpl : public Gui::ObjectImpl
{
public:
    void Delete() override {}
};
using Thing = Gui::HandleOf<ThingImpl>;
} // namespace

TEST(GuiObjectImpl, HandlesCountAndTheLastOneDeletes)
{
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    auto* p = new ThingImpl();
    EXPECT_EQ(p->GetRefs(), 0);
    EXPECT_EQ(p->GetTypeId(), Gui::Hash::Of("ThingImpl"));
    EXPECT_TRUE(p->IsKindOf(Gui::ObjectImpl::g_TypeId));
    EXPECT_FALSE(p->IsKindOf(OtherImpl::g_TypeId));
    {
        Gui::Object a(p);
        EXPECT_EQ(p->GetRefs(), 1);
        Gui::Object b(a);
        EXPECT_EQ(p->GetRefs(), 2);
        EXPECT_TRUE(a == b);
        // Self assignment, directly (through a reference, as code that
        // cannot see that both sides are one object makes it) and through
        // the pointer, keeps the count.
        const Gui::Object& self = b;
        b = self;
        b = p;
        EXPECT_EQ(p->GetRefs(), 2);
        // Null releases the old object.
        b = nullptr;
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(p->GetRefs(), 1);
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive + 1);
    }
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
    // Releasing a null handle does nothing.
    {
        Gui::Object none;
        Gui::Object alsoNone(static_cast<Gui::ObjectImpl*>(nullptr));
        EXPECT_EQ(none.Get(), nullptr);
    }
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}

TEST(GuiObjectImpl, TypedHandlesCastWithAReport)
{
    AssertCatcher asserts;
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    {
        Gui::Object any(new ThingImpl());
        Thing thing(any);
        EXPECT_EQ(thing.Get(), any.Get());
        EXPECT_EQ(any->GetRefs(), 2);
        EXPECT_EQ(asserts.Count(), 0u);
        // The wrong kind is reported and not held.
        Gui::Object other(new OtherImpl());
        Thing wrong(other);
        EXPECT_FALSE(wrong.IsValid());
        EXPECT_EQ(other->GetRefs(), 1);
        EXPECT_TRUE(asserts.Saw("(Item == 0) || Item->IsKindOf(type::g_TypeId)"));
        asserts.Clear();
        // Null passes quietly.
        EXPECT_EQ(Gui::Cast<ThingImpl>(static_cast<Gui::ObjectImpl*>(nullptr)), nullptr);
        Thing none{Gui::Object()};
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(asserts.Count(), 0u);
    }
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}

TEST(GuiObjectImpl, StackObjectsAreNotDeletedAndDestroyingACountedOneReports)
{
    AssertCatcher asserts;
    {
        StackImpl event;
        {
            Gui::Object held(&event);
            EXPECT_EQ(event.GetRefs(), 1);
        }
        // The last handle went: Delete did nothing, the object lives on.
        EXPECT_EQ(event.GetRefs(), 0);
    }
    EXPECT_EQ(asserts.Count(), 0u);
    {
        StackImpl event;
        event.AddRef(); // a handle kept beyond the dispatch
    }
    EXPECT_TRUE(asserts.Saw("m_Refs == 0"));
}
