#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

using namespace XPlatform;

namespace
{
// Loads the forms of a datum text into the dictionary under the group.
void LoadForms(DataDictImpl& dict, const std::string& text, const char* pszGroup)
{
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "forms");
    ASSERT_NE(pRoot, nullptr);
    dict.LoadForms(pRoot, pszGroup);
    pRoot->Release();
}

uint32_t Offs(const DataFormImpl& form, uint32_t uIndex)
{
    return form.GetDesc(uIndex)->GetOffs();
}

TEST(DataDictImpl, FormsFromDatumText)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict,
              "data_forms = {\n"
              "  Basic = { A = kClassId_Bool; B = kClassId_Uint32; C = kClassId_Uint8; D = kClassId_Uint64; }\n"
              "  Derived = Basic { E = kClassId_Uint16; F = kClassId_String; }\n"
              "}\n",
              "Bridge");
    ASSERT_EQ(dict->GetFormCount(), 2u);
    Handle<DataFormImpl> basic = dict->FindForm(HashName("Basic"));
    ASSERT_TRUE(basic);
    ASSERT_EQ(basic->GetDescCount(), 4u);
    const uint32_t aOffs[] = {0, 4, 8, 16};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Offs(*basic, i), aOffs[i]) << i;
    EXPECT_EQ(basic->GetSize(), 24u);
    EXPECT_EQ(basic->GetDesc(1)->GetClass(), kClassId_Uint32);
    EXPECT_TRUE(basic->GetGroup() == "Bridge");
    EXPECT_STREQ(basic->GetNameText(), "Basic");

    Handle<DataFormImpl> derived = dict->GetForm(HashName("Derived"));
    ASSERT_EQ(derived->GetDescCount(), 6u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(derived->GetDesc(i).Get(), basic->GetDesc(i).Get()) << "inherited fields are shared";
    EXPECT_EQ(Offs(*derived, 4), 24u);
    EXPECT_EQ(Offs(*derived, 5), 28u);
    EXPECT_EQ(derived->GetSize(), 32u);
    EXPECT_EQ(derived->GetHolderCount(), 1u);
    EXPECT_EQ(derived->GetInherit().Get(), basic.Get());

    Handle<DataPageImpl> page = dict->CreatePage("Derived");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->IsOfForm(HashName("Derived")));
    EXPECT_TRUE(page->IsOfForm(HashName("Basic")));
    EXPECT_FALSE(page->IsOfForm(HashName("basic")));
    EXPECT_EQ(page->GetFormCode(), HashName("Derived"));
    EXPECT_FALSE(dict->CreatePage("Missing"));
    EXPECT_EQ(dict->GetCode("Basic"), HashName("Basic"));
    EXPECT_EQ(dict->GetCode("basic"), 0u);
}

TEST(DataDictImpl, MalformedDefinitionsAreReportedAndLoadingGoesOn)
{
    struct Case
    {
        const char* pszText;
        const char* pszReport;
        uint32_t uForms;  // forms in the dictionary afterwards
        uint32_t uFields; // fields of the last form
    };
    const Case aCases[] = {
        {"f = { A = Nothing { B = kClassId_Uint8; } }", "Inherit != 0", 1, 1},
        {"f = { A = { B = kClassId_Nothing; C = kClassId_Uint8; } }", "ClassId != kClassId_Limit", 1, 1},
        {"f = { A = { B = kClassId_Uint8; B = kClassId_Uint32; } }", "TempForm->Search(TempDesc->GetCode()) == 0", 1,
         2},
        {"f = { A = { B = kClassId_Uint8; } A = { C = kClassId_Uint8; } }", "SearchForm(DataForm->GetCode()) == 0", 2,
         1},
    };
    for (const Case& c : aCases)
    {
        Handle<DataDictImpl> dict(new DataDictImpl);
        AssertCatcher asserts;
        LoadForms(*dict, c.pszText, "G");
        EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszText;
        EXPECT_EQ(dict->GetFormCount(), c.uForms) << c.pszText;
        HandleVector<DataFormImpl> forms = dict->GetForms();
        EXPECT_EQ(forms[forms.GetTailSize() - 1]->GetDescCount(), c.uFields) << c.pszText;
    }
}

TEST(DataDictImpl, OverlappingFieldIsRefused)
{
    Handle<DataFormImpl> form(new DataFormImpl("F", "G"));
    EXPECT_TRUE(form->AddField("A", kClassId_Uint64));
    AssertCatcher asserts;
    Handle<DataDescImpl> inside(new DataDescImpl("B", kClassId_Uint32, 4));
    EXPECT_FALSE(form->AddDesc(inside.Get()));
    EXPECT_TRUE(asserts.Saw("DataDesc->GetOffs() >= m_Size"));
    EXPECT_EQ(form->GetSize(), 8u);
    EXPECT_EQ(form->GetDescCount(), 1u);
    // Rounding is the descriptor's: a Uint16 after a Bool sits at 2.
    EXPECT_TRUE(form->AddField("C", kClassId_Bool));
    EXPECT_TRUE(form->AddField("D", kClassId_Uint16));
    EXPECT_EQ(form->GetDesc(2)->GetOffs(), 10u);
    EXPECT_FALSE(form->GetDesc(3).IsValid());
}

TEST(DataDictImpl, GroupRemovalKeepsTheOrderOfTheRest)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict, "f = { A; B; }", "Bridge");
    LoadForms(*dict, "f = { C; D; }", "Portal");
    LoadForms(*dict, "f = { E; }", "Bridge");
    LoadForms(*dict, "f = { F; }", "bridge");
    dict->RemoveGroup("Bridge");
    HandleVector<DataFormImpl> forms = dict->GetForms();
    ASSERT_EQ(forms.GetTailSize(), 3u);
    EXPECT_EQ(forms[0]->GetCode(), HashName("C"));
    EXPECT_EQ(forms[1]->GetCode(), HashName("D"));
    EXPECT_EQ(forms[2]->GetCode(), HashName("F"));
    dict->RemoveForm("D");
    EXPECT_EQ(dict->GetFormCount(), 2u);
    EXPECT_EQ(dict->GetForms()[1]->GetCode(), HashName("F"));

    AssertCatcher asserts;
    EXPECT_EQ(dict->GetRequiredCode("A"), 0u);
    EXPECT_TRUE(asserts.Saw("Code != 0"));
    EXPECT_FALSE(dict->GetForm(HashName("A")));
    EXPECT_TRUE(asserts.Saw("Form != 0"));
}

// The main thread adds and drops a group while a worker makes pages.
TEST(DataDictImpl, FormListChangesWhileAWorkerReads)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict, "f = { Keep = { A = kClassId_Uint32; } }", "Switch");
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread worker([&]() {
        while (!stop.load())
        {
            Handle<DataPageImpl> page = dict->CreatePage("Keep");
            if (page && page->SetUint32("A", 7) == kResult_Success)
                made.fetch_add(1);
            dict->CreatePage("Bridged");
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        LoadForms(*dict, "f = { Bridged = { B = kClassId_String; } Other; }", "Bridge");
        dict->RemoveGroup("Bridge");
    }
    while (made.load() == 0)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(dict->GetFormCount(), 1u);
    EXPECT_GT(made.load(), 0);
}
// A page made after another of its form died takes over that page's
// allocation, and reads as a new page: nothing of the old one's fields.
TEST(DataDictImpl, PooledPagesStartAfresh)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict,
              "f = { Sub = { X = kClassId_Uint32; }\n"
              "  Msg = { A = kClassId_Bool; B = kClassId_Uint64; T = kClassId_String; C = kClassId_Sint16;\n"
              "    V = kClassId_Vector; P = kClassId_DataPage; Z = kClassId_Buffer; } }",
              "Switch");
    Handle<DataFormImpl> form = dict->FindForm(HashName("Msg"));
    const int32_t nLive = DataPageImpl::GetLiveCount();
    const void* pOld = nullptr;
    {
        Handle<DataPageImpl> page = dict->CreatePage("Msg");
        pOld = page.Get();
        page->MustSetBool("A", true);
        page->MustSetUint64("B", ~0ull);
        page->MustSetText("T", "stale");
        page->MustSetSint16("C", -5);
        HandleVector<ObjectImpl> elements;
        elements.PushBack(Handle<ObjectImpl>(dict->CreatePage("Sub")));
        page->MustSetVector("V", elements);
        page->MustSetPage("P", dict->CreatePage("Sub"));
        page->MustSetBuffer("Z", XtsVector<char>("xyz"));
        EXPECT_EQ(page->GetCounter(), 8u);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
    EXPECT_EQ(form->GetPooledPageCount(), 1u);

    Handle<DataPageImpl> page = dict->CreatePage("Msg");
    EXPECT_EQ(static_cast<const void*>(page.Get()), pOld) << "the allocation is reused";
    EXPECT_EQ(form->GetPooledPageCount(), 0u);
    EXPECT_EQ(page->GetCounter(), 1u);
    EXPECT_FALSE(page->MustGetBool("A"));
    EXPECT_EQ(page->MustGetUint64("B"), 0u);
    EXPECT_EQ(page->MustGetSint16("C"), 0);
    EXPECT_EQ(page->MustGetString("T").GetTailSize(), 0u);
    EXPECT_EQ(page->MustGetBuffer("Z").GetTailSize(), 0u);
    EXPECT_EQ(page->MustGetVector("V").GetTailSize(), 0u);
    EXPECT_FALSE(page->MustGetPage("P"));
    // Holder fields still address their own holders.
    page->MustSetText("T", "new");
    page->MustSetBuffer("Z", XtsVector<char>("ab"));
    EXPECT_STREQ(page->MustGetString("T").Begin(), "new");
    EXPECT_EQ(page->MustGetBuffer("Z").GetTailSize(), 3u);
}

// A buffer's block stays with the page's allocation for the next page only
// when it has room for something and is small: an empty buffer's block
// (its elements' start just past its end, where a leak checker sees no
// holder) and a large one go when the page does.
TEST(DataDictImpl, OnlyASmallBlockWithRoomStaysAsTheNextPagesSpare)
{
    struct Case
    {
        uint32_t uBytes;
        bool bKept;
    } cases[] = {{0, false}, {1, true}, {16, true}, {DataPageImpl::kSpareBytes, true}, {DataPageImpl::kSpareBytes + 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uBytes);
        // A dictionary of its own: no spare of an earlier case.
        Handle<DataDictImpl> dict(new DataDictImpl);
        LoadForms(*dict, "f = { Msg = { N = kClassId_Uint32; Z = kClassId_Buffer; } }", "Switch");
        const void* pOld = nullptr;
        {
            Handle<DataPageImpl> page = dict->CreatePage("Msg");
            pOld = page.Get();
            XtsVector<char> bytes;
            char* p = bytes.SetSize(c.uBytes);
            // An empty buffer made by sizing still has a block.
            ASSERT_NE(bytes.Begin(), nullptr);
            for (uint32_t i = 0; i < c.uBytes; ++i)
                p[i] = static_cast<char>(i);
            page->MustSetBuffer("Z", bytes);
        }
        Handle<DataPageImpl> page = dict->CreatePage("Msg");
        ASSERT_EQ(static_cast<const void*>(page.Get()), pOld) << "the allocation is reused";
        uint32_t uRoom = 0;
        EXPECT_EQ(page->GetSpareBlock("Z", &uRoom), c.bKept);
        if (c.bKept)
        {
            EXPECT_GE(uRoom, c.uBytes);
        }
        // The next page's buffer is empty whatever the spare.
        EXPECT_EQ(page->MustGetBuffer("Z").GetTailSize(), 0u);
    }
}

// Each form keeps at most kMaxPooledPages allocations; a form that leaves
// the dictionary lives on with its pages and frees its pool when the last
// one dies.
TEST(DataDictImpl, PoolIsBoundedAndOutlivesTheFormsRemoval)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict, "f = { Bridged = { B = kClassId_String; N = kClassId_Uint32; } }", "Bridge");
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        std::vector<Handle<DataPageImpl>> pages;
        for (uint32_t i = 0; i < DataFormImpl::kMaxPooledPages + 8; ++i)
            pages.push_back(dict->CreatePage("Bridged"));
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive + static_cast<int32_t>(pages.size()));
    }
    EXPECT_EQ(dict->FindForm(HashName("Bridged"))->GetPooledPageCount(), DataFormImpl::kMaxPooledPages);

    Handle<DataPageImpl> page = dict->CreatePage("Bridged");
    page->MustSetUint32("N", 9);
    dict->RemoveGroup("Bridge");
    EXPECT_FALSE(dict->CreatePage("Bridged"));
    EXPECT_EQ(page->MustGetUint32("N"), 9u);
    EXPECT_EQ(page->GetForm()->GetPooledPageCount(), DataFormImpl::kMaxPooledPages - 1);
    page.Reset(); // the form dies with its last page, and its pool with it
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

// Pages made on one thread and dropped on another, from several threads at
// once: every page is counted in and out once and the pool stays bounded.
TEST(DataDictImpl, PagesMadeAndDroppedAcrossThreads)
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    LoadForms(*dict, "f = { Msg = { T = kClassId_String; N = kClassId_Uint32; } }", "Switch");
    const int32_t nLive = DataPageImpl::GetLiveCount();
    std::mutex lock;
    std::vector<Handle<DataPageImpl>> passed;
    std::atomic<int> bad{0};
    constexpr int kPages = 4000;
    auto Maker = [&](uint32_t uMark) {
        for (int i = 0; i < kPages; ++i)
        {
            Handle<DataPageImpl> page = dict->CreatePage("Msg");
            if (page->MustGetUint32("N") != 0 || page->MustGetString("T").GetTailSize() != 0)
                bad.fetch_add(1);
            page->MustSetUint32("N", uMark);
            page->MustSetText("T", "x");
            std::lock_guard guard(lock);
            passed.push_back(std::move(page));
        }
    };
    auto Dropper = [&]() {
        for (int nDropped = 0; nDropped < kPages;)
        {
            Handle<DataPageImpl> page;
            {
                std::lock_guard guard(lock);
                if (!passed.empty())
                {
                    page = std::move(passed.back());
                    passed.pop_back();
                }
            }
            if (!page)
            {
                std::this_thread::yield();
                continue;
            }
            if (page->MustGetUint32("N") == 0)
                bad.fetch_add(1);
            ++nDropped;
        }
    };
    std::thread a(Maker, 1u), b(Maker, 2u), c(Dropper), d(Dropper);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
    EXPECT_LE(dict->FindForm(HashName("Msg"))->GetPooledPageCount(), DataFormImpl::kMaxPooledPages);
}

// Pages point to their form without a reference of their own: a form whose
// last reference goes while pages of it live stays (its fields readable)
// until the last of them is dropped, and dies exactly once, also when the
// last reference and the last page go on two threads at once.
std::atomic<int> s_DeadForms{0};
class CountedForm : public DataFormImpl
{
public:
    using DataFormImpl::DataFormImpl;
    ~CountedForm() override { s_DeadForms.fetch_add(1); }
};

TEST(DataDictImpl, FormWaitsForItsPagesAfterItsLastReference)
{
    s_DeadForms = 0;
    const int32_t nLive = DataPageImpl::GetLiveCount();
    constexpr int kRounds = 300;
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        Handle<DataDictImpl> dict(new DataDictImpl);
        Handle<DataFormImpl> form(new CountedForm("Msg", "Bridge"));
        form->AddField("N", kClassId_Uint32);
        form->AddField("T", kClassId_String);
        dict->AddForm(form.Get());
        Handle<DataPageImpl> first = dict->CreatePage("Msg");
        Handle<DataPageImpl> second = dict->CreatePage("Msg");
        first->MustSetUint32("N", 1);
        second->MustSetText("T", "x");
        dict->RemoveGroup("Bridge");
        if (nRound == 0)
        {
            form.Reset();
            EXPECT_EQ(s_DeadForms.load(), 0);
            EXPECT_EQ(first->MustGetUint32("N"), 1u);
            first.Reset();
            EXPECT_EQ(s_DeadForms.load(), 0);
            EXPECT_STREQ(second->MustGetString("T").Begin(), "x");
            second.Reset();
            EXPECT_EQ(s_DeadForms.load(), 1);
            continue;
        }
        // The last reference and the two pages go on three threads at once.
        std::atomic<int> go{0};
        auto Drop = [&go](auto& handle) {
            go.fetch_add(1);
            while (go.load() < 3)
            {
            }
            handle.Reset();
        };
        std::thread a([&] { Drop(form); }), b([&] { Drop(first); }), c([&] { Drop(second); });
        a.join();
        b.join();
        c.join();
    }
    EXPECT_EQ(s_DeadForms.load(), kRounds);
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

// Readers of the form list and a writer that keeps changing it: a lookup
// sees the list before or after a change, never during one.
TEST(DataDictImpl, FormListLockLetsReadersShareAndWritersExclude)
{
    FormListLock guard;
    int nInside = 0;
    std::atomic<int> nReaders{0};
    std::atomic<bool> bBad{false};
    std::atomic<bool> bStop{false};
    auto Reader = [&]() {
        while (!bStop.load())
        {
            std::shared_lock shared(guard);
            nReaders.fetch_add(1);
            if (nInside != 0)
                bBad = true;
            nReaders.fetch_sub(1);
        }
    };
    std::thread r1(Reader), r2(Reader);
    for (int i = 0; i < 2000; ++i)
    {
        std::unique_lock unique(guard);
        if (nReaders.load() != 0)
            bBad = true;
        ++nInside;
        --nInside;
    }
    bStop = true;
    r1.join();
    r2.join();
    EXPECT_FALSE(bBad.load());
}

} // namespace
