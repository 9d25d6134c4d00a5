/*
 * Checks how a data page stores, reads and reports its fields, from typed access through failure
 * reports to the debug dump. One macro list, XPLATFORM_PAGE_TYPES, drives both the form that
 * AllTypesForm builds and the table c_aRows, so the fields on the page and the accessors run
 * against them cover the same types. Sample supplies the value to write and Same judges the value
 * read back, both picked by C++ type. Tests that provoke a report create an AssertCatcher before
 * the failing access and then look at what it collected. The access counter serves as evidence
 * that a refused write changed nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

using namespace XPlatform;

namespace
{
// One field per type, named after the type.
Handle<DataFormImpl> AllTypesForm()
{
    Handle<DataFormImpl> form(new DataFormImpl("AllTypes", "Test"));
// The field name is the stringized accessor suffix, so the same row of the list yields both the
// field "Uint32" and the calls SetUint32 and GetUint32.
#define ADD_FIELD(name, type, cls) form->AddField(#name, cls);
    XPLATFORM_PAGE_TYPES(ADD_FIELD)
#undef ADD_FIELD
    return form;
}

// Declared without a body on purpose of the build: a type added to XPLATFORM_PAGE_TYPES needs its
// own specialization below, or the program does not link. String and Buffer share the
// XtsVector<char> one.
template <class T>
T Sample();
template <>
bool Sample()
{
    return true;
}
template <>
uint8_t Sample()
{
    // Above 127, so a detour through a signed byte would come back as another number. The 16 and
    // 32 bit unsigned samples exceed their signed ranges in the same way.
    return 200;
}
template <>
uint16_t Sample()
{
    return 60000;
}
template <>
uint32_t Sample()
{
    return 4000000000u;
}
template <>
uint64_t Sample()
{
    // The eight bytes all differ, so a dropped half or a swapped order changes the value.
    return 0x0123456789ABCDEFull;
}
template <>
int8_t Sample()
{
    return -100;
}
template <>
int16_t Sample()
{
    return -30000;
}
template <>
int32_t Sample()
{
    return -2000000000;
}
template <>
int64_t Sample()
{
    return -0x0123456789ABCDEFll;
}
template <>
float Sample()
{
    // This value and the double below are exact in binary, which lets Same compare them with ==.
    return 1.5f;
}
template <>
double Sample()
{
    return -2.25;
}
template <>
XtsVector<char> Sample()
{
    return XtsVector<char>("abc");
}
template <>
HandleVector<ObjectImpl> Sample()
{
    HandleVector<ObjectImpl> v;
    // A single null element is enough: it makes the length 1, which tells the sample from an empty
    // vector.
    v.PushBack(Handle<ObjectImpl>());
    return v;
}
template <>
Handle<DataPageImpl> Sample()
{
    // The form is made once, on the first call, and shared by the sample pages; the page itself is
    // new on every call.
    static Handle<DataFormImpl> s_Form(new DataFormImpl("Inner", "Test"));
    return Handle<DataPageImpl>(new DataPageImpl(s_Form.Get()));
}

template <class T>
bool Same(const T& a, const T& b)
{
    return a == b;
}
// Chosen over the template for this exact type. Only lengths are compared, so differing elements
// in vectors of equal length go unnoticed here.
bool Same(const HandleVector<ObjectImpl>& a, const HandleVector<ObjectImpl>& b)
{
    return a.GetTailSize() == b.GetTailSize();
}
// Identity, not content: two handles are the same only when they hold the same page.
bool Same(const Handle<DataPageImpl>& a, const Handle<DataPageImpl>& b)
{
    return a.Get() == b.Get();
}

struct TypeRow
{
    const char* pszName;
    uint32_t uClass;
    Result (*pfnSet)(DataPageImpl&, const char*);
    // The flag is written even when the read fails, and then compares a default value with the
    // sample, so it means something only after kResult_Success.
    Result (*pfnGet)(const DataPageImpl&, const char*, bool*);
};

// The lambdas capture nothing and therefore convert to the plain function pointers of TypeRow. The
// getter starts from a value-initialized variable, so a read that left it untouched would not
// match a nonzero sample.
#define TYPE_ROW(name, type, cls)                                                                                      \
    {#name, cls, [](DataPageImpl& page, const char* pszField) { return page.Set##name(pszField, Sample<type>()); },    \
     [](const DataPageImpl& page, const char* pszField, bool* pbSame) {                                                \
         type value{};                                                                                                 \
         Result r = page.Get##name(pszField, value);                                                                   \
         *pbSame = Same(value, Sample<type>());                                                                        \
         return r;                                                                                                     \
     }},
const TypeRow c_aRows[] = {XPLATFORM_PAGE_TYPES(TYPE_ROW)};
#undef TYPE_ROW

TEST(DataPageImpl, TypedAccessOverEveryTypeAndField)
{
    Handle<DataFormImpl> form = AllTypesForm();
    ASSERT_EQ(form->GetDescCount(), 15u);
    Handle<DataPageImpl> page(new DataPageImpl(form.Get()));
    // Every accessor meets every field, 15 x 15 = 225 pairs, and the 15 where both rows agree are
    // expected to succeed.
    for (const TypeRow& type : c_aRows)
    {
        for (const TypeRow& field : c_aRows)
        {
            const uint32_t uBefore = page->GetCounter();
            Result expected = kResult_Success;
            // Size is judged before type: a Uint8 access to a Uint32 field is InvalidSize, while
            // Sint32 on that field has the right size and ends as InvalidType.
            if (GetFieldSize(type.uClass) != GetFieldSize(field.uClass))
                expected = kResult_DataPage_InvalidSize;
            else if (type.uClass != field.uClass)
                expected = kResult_DataPage_InvalidType;
            EXPECT_EQ(type.pfnSet(*page, field.pszName), expected) << type.pszName << " into " << field.pszName;
            // A successful write adds exactly one; a refused one leaves the counter alone.
            EXPECT_EQ(page->GetCounter(), uBefore + (expected == kResult_Success ? 1 : 0));
            bool bSame = false;
            EXPECT_EQ(type.pfnGet(*page, field.pszName, &bSame), expected) << type.pszName << " from " << field.pszName;
            // Pages are left out because the getter lambda calls Sample again and gets a different
            // page from the one stored, so the identity check would fail.
            if (expected == kResult_Success && type.uClass != kClassId_DataPage)
            {
                EXPECT_TRUE(bSame) << type.pszName;
            }
        }
        // Names compare with their letter case.
        std::string lower = type.pszName;
        // Works only for names that begin with a capital: 'U' becomes 'u', giving "uint32" for
        // "Uint32".
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        const uint32_t uBefore = page->GetCounter();
        EXPECT_EQ(type.pfnSet(*page, lower.c_str()), kResult_DataPage_InvalidName);
        bool bSame = false;
        EXPECT_EQ(type.pfnGet(*page, "Missing", &bSame), kResult_DataPage_InvalidName);
        EXPECT_EQ(page->GetCounter(), uBefore);
    }
}

TEST(DataPageImpl, CountersTextsAndEmptyHolders)
{
    Handle<DataFormImpl> form = AllTypesForm();
    Handle<DataPageImpl> page(new DataPageImpl(form.Get()));
    EXPECT_EQ(page->GetCounter(), 1u);

    XtsVector<char> text;
    HandleVector<ObjectImpl> objects;
    // Starts out valid so that the null found after GetPage proves the getter overwrote it. The 1
    // in u64 below plays the same part for the zero read.
    Handle<DataPageImpl> inner(page.Get());
    EXPECT_EQ(page->GetString("String", text), kResult_Success);
    EXPECT_EQ(text.GetTailSize(), 0u);
    EXPECT_EQ(page->GetBuffer("Buffer", text), kResult_Success);
    EXPECT_EQ(text.GetTailSize(), 0u);
    EXPECT_EQ(page->GetVector("Vector", objects), kResult_Success);
    EXPECT_EQ(objects.GetTailSize(), 0u);
    EXPECT_EQ(page->GetPage("Page", inner), kResult_Success);
    EXPECT_FALSE(inner.IsValid());
    uint64_t u64 = 1;
    EXPECT_EQ(page->GetUint64("Uint64", u64), kResult_Success);
    EXPECT_EQ(u64, 0u);

    EXPECT_EQ(page->SetUint32("Uint32", 5), kResult_Success);
    EXPECT_EQ(page->SetUint32("Uint32", 6), kResult_Success);
    // 1 from construction plus two writes; storing to the same field again still counts.
    EXPECT_EQ(page->GetCounter(), 3u);
    EXPECT_EQ(page->SetUint32ByHash(HashName("Nothing"), 6), kResult_DataPage_InvalidName);
    EXPECT_EQ(page->GetCounter(), 3u);

    page->MustSetText("String", "abc");
    EXPECT_EQ(page->GetString("String", text), kResult_Success);
    // Three letters and the terminating zero, which is stored as part of the text.
    ASSERT_EQ(text.GetTailSize(), 4u);
    EXPECT_STREQ(text.Begin(), "abc");
    // Sharing: the field and the caller's vector hold one block.
    XtsVector<char> again;
    page->GetString("String", again);
    EXPECT_EQ(again.Begin(), text.Begin());

    AssertCatcher asserts;
    page->MustSetUint8("Uint32", 1);
    EXPECT_TRUE(asserts.Saw("Res == kResult_Success"));
    EXPECT_EQ(page->MustGetUint32("Uint32"), 6u);
    // The refused write is the single report, so the successful MustGetUint32 after it added none.
    EXPECT_EQ(asserts.Count(), 1u);
}

// A field access that must succeed and fails says which page, field and
// caller it was and why, so that a failure seen once tells its cause.
TEST(DataPageImpl, AFailedMustAccessNamesTheFormTheFieldTheResultAndTheCaller)
{
    Handle<DataFormImpl> named(new DataFormImpl("TargetReply", "Test"));
    named->AddField("Result", kClassId_Uint32);
    named->AddField("Name", kClassId_String);
    // Built from a hash code instead of a text, so the form has a code but no name, and reports
    // fall back to "[unnamed]".
    Handle<DataFormImpl> unnamed(new DataFormImpl(HashName("Anonymous"), XtsVector<char>("Test"), nullptr));
    unnamed->AddField("Result", kClassId_Uint32);
    Handle<DataPageImpl> reply(new DataPageImpl(named.Get()));
    Handle<DataPageImpl> anonymous(new DataPageImpl(unnamed.Get()));
    char szCode[16];
    // "(0x", eight digits, ")" and the terminating zero take 13 of the 16 bytes.
    std::snprintf(szCode, sizeof(szCode), "(0x%08X)", static_cast<unsigned>(HashName("TargetReply")));
    struct Case
    {
        const char* pszWhat;
        void (*pfnAccess)(DataPageImpl& page);
        bool bNamed;
        // Must be the line of the access itself, since the report is matched against it. Keep each
        // lambda and its __LINE__ on one source line when reformatting the table.
        int nLine;
        std::string expected;
    };
    const Case cases[] = {
        {"a missing field", [](DataPageImpl& page) { (void)page.MustGetUint64("Answer"); }, true, __LINE__,
         std::string("form TargetReply ") + szCode + " field Answer: kResult_DataPage_InvalidName"},
        {"a field of another size", [](DataPageImpl& page) { page.MustSetUint8("Result", 1); }, true, __LINE__,
         "field Result: kResult_DataPage_InvalidSize"},
        {"a field of another type", [](DataPageImpl& page) { (void)page.MustGetSint32("Result"); }, true, __LINE__,
         "field Result: kResult_DataPage_InvalidType"},
        {"a text into a missing field", [](DataPageImpl& page) { page.MustSetText("Title", "x"); }, true, __LINE__,
         "field Title: kResult_DataPage_InvalidName"},
        {"a form without a name", [](DataPageImpl& page) { (void)page.MustGetBool("Done"); }, false, __LINE__,
         "form [unnamed] (0x"},
    };
    for (const Case& c : cases)
    {
        // A new catcher for each case, so the count of 1 and the first expression belong to this
        // access alone.
        AssertCatcher asserts;
        c.pfnAccess(c.bNamed ? *reply : *anonymous);
        ASSERT_EQ(asserts.Count(), 1u) << c.pszWhat;
        const std::string& text = asserts.Expressions()[0];
        // The text it always had leads, so that what matches reports by it
        // still does.
        EXPECT_EQ(text.rfind("Res == kResult_Success: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.pszWhat << ": " << text;
        const std::string caller = "at DataPageImplTest.cpp:" + std::to_string(c.nLine);
        EXPECT_NE(text.find(caller), std::string::npos) << c.pszWhat << ": " << text;
    }
    // A success reports nothing and leaves the value.
    AssertCatcher quiet;
    reply->MustSetUint32("Result", 7);
    EXPECT_EQ(reply->MustGetUint32("Result"), 7u);
    EXPECT_EQ(quiet.Count(), 0u);
}

TEST(DataPageImpl, NullFormAndLiveCount)
{
    // Later counts are compared with this baseline, so pages alive elsewhere do not disturb the
    // test. The inner scope ends the page's life before the last comparison.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        AssertCatcher asserts;
        // The missing form is reported, yet the page is still constructed and counted as live; a
        // lookup on it then finds no field and returns InvalidName.
        Handle<DataPageImpl> page(new DataPageImpl(nullptr));
        EXPECT_TRUE(asserts.Saw("m_Form != 0"));
        uint32_t u = 0;
        EXPECT_EQ(page->GetUint32("A", u), kResult_DataPage_InvalidName);
        EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive + 1);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(DataPageImpl, DebugText)
{
    Handle<DataFormImpl> inner(new DataFormImpl("Inner", "Test"));
    inner->AddField("N", kClassId_Sint16);
    Handle<DataFormImpl> form(new DataFormImpl("Outer", "Test"));
    for (auto [pszName, uClass] : {std::pair{"Flag", kClassId_Bool},
                                   {"Big", kClassId_Sint64},
                                   {"Real", kClassId_Float32},
                                   {"Name", kClassId_String},
                                   {"Data", kClassId_Buffer},
                                   {"List", kClassId_Vector},
                                   {"Sub", kClassId_DataPage},
                                   {"None", kClassId_DataPage}})
        form->AddField(pszName, uClass);
    Handle<DataPageImpl> page(new DataPageImpl(form.Get()));
    page->MustSetBool("Flag", true);
    page->MustSetSint64("Big", -2);
    page->MustSetFloat32("Real", 0.5f);
    page->MustSetText("Name", "grub");
    // Five characters plus the terminating zero, hence "6 bytes" in the dump.
    page->MustSetBuffer("Data", XtsVector<char>("12345"));
    Handle<DataPageImpl> sub(new DataPageImpl(inner.Get()));
    sub->MustSetSint16("N", -7);
    HandleVector<ObjectImpl> list;
    list.PushBack(Handle<ObjectImpl>(sub));
    list.PushBack(Handle<ObjectImpl>());
    // An element that is neither null nor a page: the dump prints just its class name in brackets.
    list.PushBack(Handle<ObjectImpl>(inner.Get()));
    page->MustSetVector("List", list);
    // The same page also sits in the list, so its block appears twice, at two depths.
    page->MustSetPage("Sub", sub);

    // Fields come in the order they were added, and each nesting level adds a tab. Sint64 -2
    // prints as a sign followed by the magnitude in 16 hex digits. A set page field prints its own
    // line and then the page's block, while "None", never set, prints only "[null]".
    const std::string expected = "...[Debug Only] =\n"
                                 "...{\n"
                                 "\t...Flag = true;\n"
                                 "\t...Big = -0x0000000000000002;\n"
                                 "\t...Real = 0.500000;\n"
                                 "\t...Name = \"grub\";\n"
                                 "\t...Data[] = 6 bytes;\n"
                                 "\t...List[];\n"
                                 "\t...{\n"
                                 "\t\t...[Debug Only] =\n"
                                 "\t\t...{\n"
                                 "\t\t\t...N = -7;\n"
                                 "\t\t...}\n"
                                 "\t\t...[null]\n"
                                 "\t\t...[kClassId_DataForm]\n"
                                 "\t...}\n"
                                 "\t...Sub = [Debug Only];\n"
                                 "\t...[Debug Only] =\n"
                                 "\t...{\n"
                                 "\t\t...N = -7;\n"
                                 "\t...}\n"
                                 "\t...None = [null];\n"
                                 "...}\n";
    EXPECT_EQ(std::string(page->GetDebugText()), expected);
}
} // namespace
