#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/DataSizeImpl.h"

using namespace XPlatform;

namespace
{
using Bytes = std::vector<uint8_t>;

// Hand-written byte strings.
struct Out
{
    Bytes b;
    Out& U8(uint8_t u)
    {
        b.push_back(u);
        return *this;
    }
    Out& U32(uint32_t u)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Out& Text(const char* psz, uint32_t n)
    {
        b.insert(b.end(), psz, psz + n);
        return *this;
    }
    // A page object header: class 19, form code, change counter.
    Out& Page(const char* pszForm, uint32_t uCounter = 1) { return U8(19).U32(HashName(pszForm)).U32(uCounter); }
};

class PageBytes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dict = new DataDictImpl;
        auto Form = [&](const char* pszName, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
            Handle<DataFormImpl> form(new DataFormImpl(pszName, "Test"));
            for (auto [pszField, uClass] : fields)
                form->AddField(pszField, uClass);
            m_Dict->AddForm(form.Get());
        };
        Form("One", {{"V", kClassId_Uint32}});
        Form("Text", {{"S", kClassId_String}});
        Form("Buf", {{"B", kClassId_Buffer}});
        Form("Vec", {{"L", kClassId_Vector}});
        Form("Nest", {{"P", kClassId_DataPage}});
        Form("Mix", {{"F", kClassId_Bool},
                     {"W", kClassId_Uint16},
                     {"Q", kClassId_Sint64},
                     {"S", kClassId_String},
                     {"B", kClassId_Buffer},
                     {"L", kClassId_Vector},
                     {"P", kClassId_DataPage}});
        m_nLive = DataPageImpl::GetLiveCount();
    }
    void TearDown() override
    {
        m_Dict.Reset();
        EXPECT_EQ(DataPageImpl::GetLiveCount(), m_nLive);
    }

    // The object's bytes: measured first, then written through a buffer
    // stream into exactly that many bytes.
    bool Write(const Handle<ObjectImpl>& object, Bytes* pOut)
    {
        Handle<DataSizeImpl> size(new DataSizeImpl(m_Dict.Get()));
        const bool bCounted = size->WriteObject(object);
        pOut->assign(size->GetTotal(), 0xEE);
        Handle<DataBuffImpl> buff(new DataBuffImpl(m_Dict.Get()));
        buff->SetParts(pOut->data(), pOut->data() + pOut->size(), nullptr, nullptr);
        const bool bWritten = buff->WriteObject(object);
        EXPECT_EQ(bCounted, bWritten);
        EXPECT_EQ(buff->GetTotal(), size->GetTotal());
        return bWritten;
    }

    bool Read(const Bytes& bytes, Handle<ObjectImpl>* pObject)
    {
        Bytes copy = bytes; // the parts are writable pointers
        Handle<DataBuffImpl> buff(new DataBuffImpl(m_Dict.Get()));
        buff->SetParts(copy.data(), copy.data() + copy.size(), nullptr, nullptr);
        return buff->ReadObject(pObject);
    }

    Handle<DataPageImpl> OnePage(uint32_t uValue)
    {
        Handle<DataPageImpl> page = m_Dict->CreatePage("One");
        page->MustSetUint32("V", uValue);
        return page;
    }

    Handle<DataDictImpl> m_Dict;
    int32_t m_nLive = 0;
};

TEST_F(PageBytes, WrittenByteForByte)
{
    Bytes bytes;
    EXPECT_TRUE(Write(Handle<ObjectImpl>(), &bytes));
    EXPECT_EQ(bytes, Bytes{52});

    EXPECT_TRUE(Write(Handle<ObjectImpl>(OnePage(0x11223344)), &bytes));
    EXPECT_EQ(bytes, Out().Page("One", 2).U32(0x11223344).b);
    EXPECT_EQ(bytes.size(), 13u);

    Handle<DataPageImpl> text = m_Dict->CreatePage("Text");
    text->MustSetText("S", "abc");
    EXPECT_TRUE(Write(Handle<ObjectImpl>(text), &bytes));
    EXPECT_EQ(bytes, Out().Page("Text", 2).U32(4).Text("abc", 4).b);

    Handle<DataPageImpl> vec = m_Dict->CreatePage("Vec");
    HandleVector<ObjectImpl> list;
    list.PushBack(Handle<ObjectImpl>(OnePage(1)));
    list.PushBack(Handle<ObjectImpl>(OnePage(2)));
    vec->MustSetVector("L", list);
    EXPECT_TRUE(Write(Handle<ObjectImpl>(vec), &bytes));
    EXPECT_EQ(bytes, Out().Page("Vec", 2).U32(2).Page("One", 2).U32(1).Page("One", 2).U32(2).b);
    EXPECT_EQ(bytes.size(), 9u + 4 + 2 * 13);
    EXPECT_EQ(MeasureObject(m_Dict.Get(), Handle<ObjectImpl>(vec)), 39u);

    // A file-data page writes its class byte and fails.
    Handle<DataFormImpl> form = m_Dict->FindForm(HashName("One"));
    Handle<ObjectImpl> file(new FileDataImpl(form.Get()));
    Handle<DataSizeImpl> size(new DataSizeImpl(m_Dict.Get()));
    EXPECT_FALSE(size->WriteObject(file));
    EXPECT_EQ(size->GetTotal(), 1u);
    uint8_t ab[4] = {0, 0, 0, 0};
    Handle<DataBuffImpl> buff(new DataBuffImpl(m_Dict.Get()));
    buff->SetParts(ab, ab + 4, nullptr, nullptr);
    EXPECT_FALSE(buff->WriteObject(file));
    EXPECT_EQ(ab[0], 45);
    EXPECT_EQ(buff->GetTotal(), 1u);
}

TEST_F(PageBytes, ReadBack)
{
    Handle<ObjectImpl> object;
    EXPECT_TRUE(Read({52}, &object));
    EXPECT_FALSE(object.IsValid());

    // "abc" with its terminator reads into five bytes.
    ASSERT_TRUE(Read(Out().Page("Text", 7).U32(4).Text("abc", 4).b, &object));
    Handle<DataPageImpl> page(object);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetCounter(), 7u);
    XtsVector<char> text;
    page->GetString("S", text);
    ASSERT_EQ(text.GetTailSize(), 5u);
    EXPECT_STREQ(text.Begin(), "abc");

    // A page of every kind, written and read, prints the same and writes
    // the same bytes again but for the longer text.
    Handle<DataPageImpl> mix = m_Dict->CreatePage("Mix");
    mix->MustSetBool("F", true);
    mix->MustSetUint16("W", 0xBEEF);
    mix->MustSetSint64("Q", -5);
    mix->MustSetText("S", "grub");
    mix->MustSetBuffer("B", XtsVector<char>("\x01\x02"));
    HandleVector<ObjectImpl> list;
    list.PushBack(Handle<ObjectImpl>(OnePage(9)));
    list.PushBack(Handle<ObjectImpl>());
    mix->MustSetVector("L", list);
    mix->MustSetPage("P", OnePage(10));
    Bytes bytes;
    ASSERT_TRUE(Write(Handle<ObjectImpl>(mix), &bytes));
    ASSERT_TRUE(Read(bytes, &object));
    Handle<DataPageImpl> back(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCounter(), mix->GetCounter());
    EXPECT_EQ(std::string(back->GetDebugText()), std::string(mix->GetDebugText()));
    XtsVector<char> buffer;
    back->GetBuffer("B", buffer);
    EXPECT_EQ(buffer.GetTailSize(), 3u);

    // A form the dictionary lacks: no page is made.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    EXPECT_FALSE(Read(Out().Page("Unknown").U32(1).b, &object));
    EXPECT_FALSE(object.IsValid());
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

// Pages read one after another reuse the allocations (and the field blocks)
// of pages that died: every page reads exactly its own bytes, reports the
// exact sizes of a new block, and what a caller took out of a dead page
// stays as it was.
TEST_F(PageBytes, ReusedAllocationsReadEachPageAfresh)
{
    struct Case
    {
        const char* pszText; // with its terminator on the wire
        uint32_t uElements;  // pages of form "One" in the vector
        bool bTruncate;      // the last byte is missing: the read fails
    };
    const Case aCases[] = {
        {"a much longer text than the ones that follow", 5, false},
        {"short", 1, false},
        {"", 0, false},
        {"mid length text", 3, true},
        {"mid length text", 3, false},
        {"a much longer text than the ones that follow, and longer again", 7, false},
    };
    XtsVector<char> kept;
    HandleVector<ObjectImpl> keptList;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        const uint32_t n = static_cast<uint32_t>(std::strlen(c.pszText)) + 1;
        Out out = Out().Page("Mix").U8(1).U8(0).U8(0).U32(0).U32(0); // F, W, Q
        out.U32(n).Text(c.pszText, n).U32(0).U32(c.uElements);
        for (uint32_t i = 0; i < c.uElements; ++i)
            out.Page("One").U32(100 + i);
        out.U8(52);
        if (c.bTruncate)
            out.b.pop_back();
        Handle<ObjectImpl> object;
        const int32_t nLive = DataPageImpl::GetLiveCount();
        if (c.bTruncate)
        {
            EXPECT_FALSE(Read(out.b, &object));
            EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
            continue;
        }
        ASSERT_TRUE(Read(out.b, &object));
        Handle<DataPageImpl> page(object);
        ASSERT_TRUE(page);
        XtsVector<char> text;
        ASSERT_EQ(page->GetString("S", text), kResult_Success);
        // A text's bytes gain a terminator of their own on reading.
        EXPECT_EQ(text.GetTailSize(), n + 1);
        EXPECT_EQ(text.GetStopSize(), n + 1);
        EXPECT_STREQ(text.Begin(), c.pszText);
        HandleVector<ObjectImpl> list;
        ASSERT_EQ(page->GetVector("L", list), kResult_Success);
        ASSERT_EQ(list.GetTailSize(), c.uElements);
        EXPECT_EQ(list.GetStopSize(), c.uElements);
        for (uint32_t i = 0; i < c.uElements; ++i)
            EXPECT_EQ(Handle<DataPageImpl>(list[i])->MustGetUint32("V"), 100 + i);
        // Every other page's text and list outlive it in the caller's hands.
        if (&c == &aCases[1])
        {
            kept = text;
            keptList = list;
        }
        object.Reset();
        page.Reset();
        // A field set afresh on a page made in a reused allocation.
        Handle<DataPageImpl> made = m_Dict->CreatePage("Mix");
        XtsVector<char> empty;
        EXPECT_EQ(made->GetString("S", empty), kResult_Success);
        EXPECT_EQ(empty.GetTailSize(), 0u);
        made->MustSetText("S", "set");
        EXPECT_STREQ(made->MustGetString("S").Begin(), "set");
    }
    EXPECT_STREQ(kept.Begin(), "short");
    ASSERT_EQ(keptList.GetTailSize(), 1u);
    EXPECT_EQ(Handle<DataPageImpl>(keptList[0])->MustGetUint32("V"), 100u);
}

// A vector's elements of one value-only form are read as a run; a change of
// form, an empty handle, a page with holders or a truncated element ends the
// run, and every element still reads as written.
TEST_F(PageBytes, VectorRunsOfOneFormBreakOnAnyOtherElement)
{
    struct Case
    {
        const char* pszName;
        const char* pszKinds; // o: page of "One", t: page of "Text", n: empty handle
        bool bTruncate;       // the last element lacks its last byte
    };
    const Case aCases[] = {
        {"one run", "oooo", false},
        {"runs broken by other elements", "oonotoo", false},
        {"a page with holders first", "tooo", false},
        {"truncated within a run", "ooo", true},
        {"truncated after a break", "otoo", true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const uint32_t uCount = static_cast<uint32_t>(std::strlen(c.pszKinds));
        Out out = Out().Page("Vec").U32(uCount);
        for (uint32_t i = 0; i < uCount; ++i)
        {
            if (c.pszKinds[i] == 'o')
                out.Page("One", 3 + i).U32(1000 + i);
            else if (c.pszKinds[i] == 't')
                out.Page("Text", 3 + i).U32(2).Text("t", 2);
            else
                out.U8(52);
        }
        if (c.bTruncate)
            out.b.pop_back();
        const int32_t nLive = DataPageImpl::GetLiveCount();
        Handle<ObjectImpl> object;
        if (c.bTruncate)
        {
            EXPECT_FALSE(Read(out.b, &object));
            EXPECT_FALSE(object.IsValid());
            EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
            continue;
        }
        ASSERT_TRUE(Read(out.b, &object));
        HandleVector<ObjectImpl> list;
        ASSERT_EQ(Handle<DataPageImpl>(object)->GetVector("L", list), kResult_Success);
        ASSERT_EQ(list.GetTailSize(), uCount);
        for (uint32_t i = 0; i < uCount; ++i)
        {
            Handle<DataPageImpl> element(list[i]);
            if (c.pszKinds[i] == 'n')
            {
                EXPECT_FALSE(list[i].IsValid());
                continue;
            }
            ASSERT_TRUE(element);
            EXPECT_EQ(element->GetCounter(), 3 + i);
            if (c.pszKinds[i] == 'o')
                EXPECT_EQ(element->MustGetUint32("V"), 1000 + i);
            else
                EXPECT_STREQ(element->MustGetString("S").Begin(), "t");
        }
        // Written back, the same bytes (a text gains a terminator of its
        // own on reading, and writes it).
        if (!std::strchr(c.pszKinds, 't'))
        {
            Bytes again;
            ASSERT_TRUE(Write(object, &again));
            ASSERT_EQ(again.size(), out.b.size());
            for (size_t i = 0; i < again.size(); ++i)
                EXPECT_EQ(again[i], out.b[i]) << "at " << i;
        }
    }
}

// A page whose vector field held value-only pages keeps them with its
// allocation when it dies, and the next page read into the allocation
// refills them: every read gives what a read into a dictionary that never
// made a page gives (same debug text, same bytes written back), whatever
// the last page held; a page the caller still holds is never refilled.
TEST_F(PageBytes, ParkedVectorPagesReadLikeNewOnes)
{
    // (The fixture's dictionary has "One" already.)
    auto AddForms = [](DataDictImpl& dict, bool bOne) {
        if (bOne)
        {
            Handle<DataFormImpl> one(new DataFormImpl("One", "Test"));
            one->AddField("V", kClassId_Uint32);
            dict.AddForm(one.Get());
        }
        // Bytes between its two fields.
        Handle<DataFormImpl> gap(new DataFormImpl("Gap", "Test"));
        gap->AddField("A", kClassId_Uint8);
        gap->AddField("B", kClassId_Uint32);
        dict.AddForm(gap.Get());
        Handle<DataFormImpl> list(new DataFormImpl("List", "Test"));
        list->AddField("N", kClassId_Uint16);
        list->AddField("L", kClassId_Vector);
        dict.AddForm(list.Get());
    };
    AddForms(*m_Dict, false);
    struct Case
    {
        const char* pszKinds; // o: page of "One", g: page of "Gap", n: empty handle
        bool bTruncate;       // the last element lacks its last byte
        bool bHoldFirst;      // the caller keeps the first element
    };
    const Case aCases[] = {
        {"ooo", false, false},     {"gg", false, false},     {"ggggg", false, false}, {"g", false, false},
        {"oggo", true, false},     {"ognog", false, true},    {"gogo", false, false},  {"", false, false},
        {"oooooooo", false, true}, {"oooooooo", false, false}, {"oo", false, false},
    };
    Handle<DataPageImpl> held;
    uint32_t uHeldValue = 0;
    uint32_t uSeed = 7;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszKinds);
        const uint32_t uCount = static_cast<uint32_t>(std::strlen(c.pszKinds));
        Out out = Out().Page("List", 9).U8(uCount).U8(0).U32(uCount);
        for (uint32_t i = 0; i < uCount; ++i)
        {
            uSeed = uSeed * 1103515245u + 12345u;
            if (c.pszKinds[i] == 'o')
                out.Page("One", 2 + i).U32(uSeed);
            else if (c.pszKinds[i] == 'g')
                out.Page("Gap", 2 + i).U8(static_cast<uint8_t>(uSeed >> 24)).U32(uSeed);
            else
                out.U8(52);
        }
        if (c.bTruncate)
            out.b.pop_back();

        // The plain read: a dictionary of its own, whose forms made no page.
        Handle<DataDictImpl> fresh(new DataDictImpl);
        AddForms(*fresh, true);
        Handle<ObjectImpl> plain;
        Bytes copy = out.b;
        Handle<DataBuffImpl> buff(new DataBuffImpl(fresh.Get()));
        buff->SetParts(copy.data(), copy.data() + copy.size(), nullptr, nullptr);
        const bool bPlain = buff->ReadObject(&plain);

        const int32_t nLive = DataPageImpl::GetLiveCount();
        Handle<ObjectImpl> object;
        ASSERT_EQ(Read(out.b, &object), bPlain);
        EXPECT_EQ(bPlain, !c.bTruncate);
        if (!bPlain)
        {
            EXPECT_FALSE(object.IsValid());
            EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
            continue;
        }
        EXPECT_EQ(std::string(Handle<DataPageImpl>(object)->GetDebugText()),
                  std::string(Handle<DataPageImpl>(plain)->GetDebugText()));
        Bytes again;
        ASSERT_TRUE(Write(object, &again));
        EXPECT_EQ(again, out.b);
        buff = nullptr;
        plain.Reset();
        fresh.Reset();

        if (held)
        {
            EXPECT_EQ(held->MustGetUint32("V"), uHeldValue);
        }
        if (c.bHoldFirst)
        {
            HandleVector<ObjectImpl> list;
            ASSERT_EQ(Handle<DataPageImpl>(object)->GetVector("L", list), kResult_Success);
            held = Handle<DataPageImpl>(list[0]);
            ASSERT_TRUE(held);
            uHeldValue = held->MustGetUint32("V");
        }
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held->MustGetUint32("V"), uHeldValue);
}


// Pages within pages: the outermost is level 1.
Bytes Nested(uint32_t uLevels)
{
    Out out;
    for (uint32_t i = 0; i < uLevels; ++i)
        out.Page("Nest");
    return out.U8(52).b;
}

TEST_F(PageBytes, MalformedBytesFailWithoutAllocatingOrLeaking)
{
    Handle<ObjectImpl> object;
    ASSERT_TRUE(Read(Nested(kMaxPageDepth), &object));
    object.Reset();

    struct Case
    {
        const char* pszName;
        Bytes bytes;
    };
    const Case aCases[] = {
        {"nothing", {}},
        {"class 0", {0}},
        {"class 45", Out().U8(45).U32(HashName("One")).U32(1).U32(0).b},
        {"class 51", {51}},
        {"class 255", {255}},
        {"truncated form code", {19, 1, 2}},
        {"truncated counter", Out().U8(19).U32(HashName("One")).U8(1).b},
        {"truncated value", Out().Page("One").U8(1).U8(2).b},
        {"text count 0xFFFFFFFF", Out().Page("Text").U32(0xFFFFFFFF).Text("abc", 3).b},
        {"text count past the end", Out().Page("Text").U32(5).Text("abc", 4).b},
        {"truncated text count", Out().Page("Text").U8(4).b},
        {"buffer count 0xFFFFFFFF", Out().Page("Buf").U32(0xFFFFFFFF).b},
        {"buffer count past the end", Out().Page("Buf").U32(0x10000000).Text("abcd", 4).b},
        {"vector count 0xFFFFFFFF", Out().Page("Vec").U32(0xFFFFFFFF).U8(52).b},
        {"vector count past the end", Out().Page("Vec").U32(0x0FFFFFFF).U8(52).U8(52).b},
        {"vector one element short", Out().Page("Vec").U32(3).U8(52).U8(52).b},
        {"vector element of class 7", Out().Page("Vec").U32(1).U8(7).b},
        {"truncated page field", Out().Page("Nest").b},
        {"page field of an unknown form", Out().Page("Nest").Page("Nowhere").b},
        {"nested past the cap", Nested(kMaxPageDepth + 1)},
    };
    for (const Case& c : aCases)
    {
        const int32_t nLive = DataPageImpl::GetLiveCount();
        AssertCatcher asserts;
        EXPECT_FALSE(Read(c.bytes, &object)) << c.pszName;
        EXPECT_FALSE(object.IsValid()) << c.pszName;
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive) << c.pszName;
        EXPECT_EQ(asserts.Count(), 0u) << c.pszName << ": " << (asserts.Count() ? asserts.Reports()[0] : "");
    }

    // Every truncation of a page of every field kind fails.
    Handle<DataPageImpl> mix = m_Dict->CreatePage("Mix");
    mix->MustSetText("S", "grub");
    mix->MustSetBuffer("B", XtsVector<char>("xy"));
    HandleVector<ObjectImpl> list;
    list.PushBack(Handle<ObjectImpl>(OnePage(9)));
    mix->MustSetVector("L", list);
    mix->MustSetPage("P", OnePage(10));
    Bytes bytes;
    ASSERT_TRUE(Write(Handle<ObjectImpl>(mix), &bytes));
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const int32_t nLive = DataPageImpl::GetLiveCount();
        EXPECT_FALSE(Read(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), &object)) << n;
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
    }
    EXPECT_TRUE(Read(bytes, &object));
}

TEST_F(PageBytes, SelfHoldingPageEndsAtTheCap)
{
    Handle<DataPageImpl> nest = m_Dict->CreatePage("Nest");
    nest->MustSetPage("P", nest);
    Handle<DataSizeImpl> size(new DataSizeImpl(m_Dict.Get()));
    EXPECT_FALSE(size->WriteObject(Handle<ObjectImpl>(nest)));
    EXPECT_NE(std::string(nest->GetDebugText()).find("[Debug Only]"), std::string::npos);
    // Break the cycle so the page can die.
    nest->MustSetPage("P", Handle<DataPageImpl>());
}

TEST_F(PageBytes, CountingStreamReadsNoOutsideBytes)
{
    Handle<DataSizeImpl> size(new DataSizeImpl(m_Dict.Get()));
    Handle<ObjectImpl> object;
    EXPECT_FALSE(size->ReadObject(&object));
    EXPECT_EQ(size->GetTotal(), 0u);
}
} // namespace
