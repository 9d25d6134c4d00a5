#include <gtest/gtest.h>

#include <string>

#include "support/AssertCatcher.h"
#include "xbase/Win32Timer.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"

using namespace XPlatform;

namespace XPlatformHandleTest
{
Handle<DataFormImpl> TestForm()
{
    Handle<DataFormImpl> form(new DataFormImpl("HandleTest", "Test"));
    form->AddField("Small", kClassId_Uint16);
    form->AddField("Big", kClassId_Uint32);
    form->AddField("Text", kClassId_String);
    form->AddField("Child", kClassId_DataPage);
    form->AddField("Pages", kClassId_Vector);
    return form;
}

struct XPlatformHandle : ::testing::Test
{
    Handle<DataFormImpl> form = TestForm();
    Docket NewPage() { return Docket(Handle<DataPageImpl>(DataPageImpl::Create(form.Get()))); }
};

TEST_F(XPlatformHandle, EmptyHandlesAnswerTheirDefaults)
{
    AssertCatcher catcher;
    Docket docket;
    uint32_t u32 = 7;
    XString text("kept");
    Docket child = NewPage();
    XtsVector<Docket> list;
    list.PushBack(child);
    EXPECT_FALSE(docket.IsValid());
    EXPECT_EQ(docket.Get(), nullptr);
    EXPECT_FALSE(docket.GetUint32("Big", u32));
    EXPECT_FALSE(docket.SetUint32("Big", 1));
    EXPECT_FALSE(docket.GetString("Text", text));
    EXPECT_FALSE(docket.GetDocket("Child", child));
    EXPECT_FALSE(docket.GetDockets("Pages", list));
    EXPECT_EQ(u32, 7u);
    EXPECT_STREQ(text, "kept");
    EXPECT_TRUE(child.IsValid()) << "the output is left alone";
    EXPECT_EQ(list.GetTailSize(), 0u) << "the list is emptied first";
    docket.ToText(text);
    EXPECT_STREQ(text, "");
    text = "x";
    docket.GetDebugText(text);
    EXPECT_STREQ(text, "");

    Gopher gopher;
    EXPECT_EQ(gopher.GetResult(), kResult_Failure);
    EXPECT_FALSE(gopher.IsBusy());
    EXPECT_EQ(gopher.GetLength(), 0u);
    EXPECT_FALSE(gopher.GetAnswer(0).IsValid());

    Portal portal;
    EXPECT_EQ(portal.GetResult(), kResult_Success) << "an empty service answers success";
    EXPECT_FALSE(portal.IsBusy());
    portal.Close();
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST_F(XPlatformHandle, AssignmentKeepsTheObjectAliveAndCountsStay)
{
    Docket a = NewPage();
    DataPageImpl* p = a.Get();
    ASSERT_EQ(p->GetRefs(), 1u);
    // Itself, through a reference, as code that cannot see that both sides
    // are one handle assigns it.
    const Docket& self = a;
    a = self;
    EXPECT_EQ(p->GetRefs(), 1u) << "self-assignment";
    Docket b = a;
    EXPECT_EQ(p->GetRefs(), 2u);
    a = b;
    b = a;
    EXPECT_EQ(p->GetRefs(), 2u) << "assignment between handles of one object";
    b.Reset();
    EXPECT_EQ(p->GetRefs(), 1u);
    a.AddRef();
    EXPECT_EQ(p->GetRefs(), 2u) << "the add-reference step on its own";
    p->Release();
    Docket c(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(p->GetRefs(), 1u);
    AssertCatcher catcher;
    b.AddRef();
    EXPECT_TRUE(catcher.Saw("m_pObject != 0")) << "the step needs an object";
}

TEST_F(XPlatformHandle, TypedAssignmentTakesOnlyItsClass)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Docket page = NewPage();
        Object object(page.Get());
        Gamer gamer;
        gamer = object;
        EXPECT_FALSE(gamer.IsValid()) << "a page is no gamer";
        Docket typed;
        typed = object;
        EXPECT_EQ(typed.Get(), page.Get());
        EXPECT_EQ(page.Get()->GetRefs(), 3u);

        // The handle's old object is released when the cast fails.
        Docket other = NewPage();
        DataPageImpl* pOther = other.Get();
        Docket holder = other;
        other.Reset();
        EXPECT_EQ(pOther->GetRefs(), 1u);
        holder = Object();
        EXPECT_FALSE(holder.IsValid());
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive + 1) << "the other page died with its last handle";
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST_F(XPlatformHandle, FieldsThroughTheHandle)
{
    Docket page = NewPage();
    uint32_t u32 = 99;
    EXPECT_TRUE(page.SetUint16("Small", 5));
    EXPECT_FALSE(page.GetUint32("Small", u32)) << "a Uint16 field read as Uint32";
    EXPECT_EQ(u32, 99u);
    uint16_t u16 = 0;
    EXPECT_TRUE(page.GetUint16("Small", u16));
    EXPECT_EQ(u16, 5u);
    EXPECT_FALSE(page.SetUint32("Missing", 1));
    EXPECT_TRUE(page.SetString("Text", "hello"));
    XString text;
    EXPECT_TRUE(page.GetString("Text", text));
    EXPECT_STREQ(text, "hello");

    Docket child = NewPage();
    EXPECT_TRUE(page.SetDocket("Child", child));
    EXPECT_EQ(child.Get()->GetRefs(), 2u) << "the field holds one reference";
    Docket read = NewPage();
    DataPageImpl* pOld = read.Get();
    pOld->AddRef();
    EXPECT_TRUE(page.GetDocket("Child", read));
    EXPECT_EQ(read.Get(), child.Get());
    EXPECT_EQ(pOld->GetRefs(), 1u) << "the output's old page released";
    pOld->Release();

    page.GetDebugText(text);
    EXPECT_STREQ(text, "[Debug Only]");
    page.ToText(text);
    EXPECT_NE(text.Find("hello"), -1);
}

TEST_F(XPlatformHandle, GetDocketsAppendsEmptyHandlesAndCountsAChange)
{
    Docket page = NewPage();
    HandleVector<ObjectImpl> objects;
    Docket first = NewPage();
    objects.PushBack(Handle<ObjectImpl>(first.Get()));
    objects.PushBack(Handle<ObjectImpl>());
    ASSERT_EQ(page.Get()->SetVector("Pages", objects), kResult_Success);
    const uint32_t uCounter = page.Get()->GetCounter();

    XtsVector<Docket> list;
    list.PushBack(NewPage());
    AssertCatcher catcher;
    EXPECT_TRUE(page.GetDockets("Pages", list));
    EXPECT_EQ(catcher.Count(), 0u) << "a null element is allowed";
    ASSERT_EQ(list.GetTailSize(), 2u) << "emptied, then one per element";
    EXPECT_EQ(list[0].Get(), first.Get());
    EXPECT_FALSE(list[1].IsValid());
    EXPECT_EQ(page.Get()->GetCounter(), uCounter + 1) << "the vector is stored back";
    EXPECT_FALSE(page.GetDockets("Text", list));
    EXPECT_EQ(list.GetTailSize(), 0u);

    // And back: the handles' pages go into the vector field.
    XtsVector<Docket> two;
    two.PushBack(first);
    two.PushBack(first);
    EXPECT_TRUE(page.SetDockets("Pages", two));
    EXPECT_TRUE(page.GetDockets("Pages", list));
    EXPECT_EQ(list.GetTailSize(), 2u);
    EXPECT_EQ(list[1].Get(), first.Get());
}

TEST_F(XPlatformHandle, ListsShareTheirBlockAndReleaseEachElementOnce)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        XtsVector<Docket> list;
        list.Resize(0, 2);
        list.PushBack(NewPage());
        list.PushBack(NewPage());
        EXPECT_EQ(list.GetStopSize(), 2u);
        list.PushBack(NewPage());
        EXPECT_EQ(list.GetTailSize(), 3u);
        EXPECT_EQ(list.GetStopSize(), 3u) << "a full list of capacity n grows to n + 1";

        DataPageImpl* p0 = list[0].Get();
        XtsVector<Docket> copy = list;
        EXPECT_EQ(copy.Begin(), list.Begin()) << "a copy shares the block";
        EXPECT_EQ(p0->GetRefs(), 1u);
        copy[0] = NewPage();
        EXPECT_NE(copy.Begin(), list.Begin()) << "a write makes the block private";
        EXPECT_EQ(list[0].Get(), p0);
        EXPECT_EQ(p0->GetRefs(), 1u);
        EXPECT_EQ(list[1].Get()->GetRefs(), 2u) << "each block holds its elements";
        list = XtsVector<Docket>();
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive + 3) << "the first page went with its last list";
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST_F(XPlatformHandle, TicketRunsTheExpiryTestAndHandsOutAnswers)
{
    Gopher gopher(Handle<GopherImpl>(new GopherImpl(1, QorGetMilliseconds())));
    EXPECT_EQ(gopher.GetResult(), kResult_Pending);
    EXPECT_TRUE(gopher.IsBusy());
    Gopher overdue(Handle<GopherImpl>(new GopherImpl(2, QorGetMilliseconds() - GopherImpl::kLifeMs - 10)));
    EXPECT_EQ(overdue.GetResult(), kResult_Expired) << "the handle's read expires an overdue ticket";
    EXPECT_FALSE(overdue.IsBusy());

    HandleVector<ObjectImpl> answers;
    Docket answer = NewPage();
    answers.PushBack(Handle<ObjectImpl>(answer.Get()));
    gopher.Get()->Complete(kResult_Success, answers);
    EXPECT_EQ(gopher.GetResult(), kResult_Success);
    EXPECT_FALSE(gopher.IsBusy());
    ASSERT_EQ(gopher.GetLength(), 1u);
    Docket cast;
    cast = gopher.GetAnswer(0);
    EXPECT_EQ(cast.Get(), answer.Get());
    AssertCatcher catcher;
    EXPECT_FALSE(gopher.GetAnswer(1).IsValid());
    EXPECT_TRUE(catcher.Saw("uIndex < QorRefmemGetTailSize(&m_pData)"));
}
} // namespace XPlatformHandleTest
