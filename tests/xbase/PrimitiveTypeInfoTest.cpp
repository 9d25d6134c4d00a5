// Parsing and formatting of the primitive types.
#include <gtest/gtest.h>

#include <cstring>

#include "support/AssertCatcher.h"
#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/XString.h"

using namespace XBase;

TEST(PrimitiveTypeInfoTest, IntegerTextsAreCheckedAgainstTheRangeAndCut)
{
    // A value out of range is reported, yet Parse still answers S_OK and stores the low bits: 300
    // - 256 = 44 for eight unsigned bits, and -129 + 256 = 127 for eight signed ones. Text without
    // a leading number gives 0 with no report.
    const struct
    {
        TypeInfo* pType;
        const char* pszText;
        int64_t nExpected;
        const char* pszReport; // null: no report
    } cases[] = {
        {&Uint8TypeInfo::c_instance, "300", 44, "n <= uint(std::numeric_limits<T>::max())"},
        {&Uint16TypeInfo::c_instance, "-1", 65535, "n <= uint(std::numeric_limits<T>::max())"},
        {&Int8TypeInfo::c_instance, "-129", 127, "n >= int(std::numeric_limits<T>::min())"},
        {&Int8TypeInfo::c_instance, "128", -128, "n <= int(std::numeric_limits<T>::max())"},
        {&Int32TypeInfo::c_instance, " 42abc", 42, nullptr},
        {&Int32TypeInfo::c_instance, "abc", 0, nullptr},
        {&Int64TypeInfo::c_instance, "-7", -7, nullptr},
        {&Uint64TypeInfo::c_instance, "-1", 0xFFFFFFFF, nullptr}, // through 32 bits, zero-extended
    };
    for (const auto& c : cases)
    {
        // A new catcher for each row keeps one row's reports out of the next row's count.
        AssertCatcher catcher;
        // The non-zero filler shows that "abc" really writes its 0. A narrow type replaces only
        // its own bytes: on a little-endian machine, 44 in one byte leaves 0x552C, so the whole
        // variable cannot be compared.
        int64_t value = 0x5555;
        EXPECT_EQ(c.pType->Parse(&value, c.pszText, nullptr), S_OK) << c.pszText;
        int64_t stored = 0;
        switch (c.pType->GetSize())
        {
        case 1:
        {
            int8_t i8;
            uint8_t u8;
            std::memcpy(&i8, &value, 1);
            std::memcpy(&u8, &value, 1);
            // One byte serves both a signed and an unsigned type, so the type decides how it is
            // widened: 0x80 is -128 or 128. The wider cases assume the signedness of the rows
            // present, so a row for another type of that size may need the same choice.
            stored = c.pType == &Int8TypeInfo::c_instance ? int64_t{i8} : int64_t{u8};
            break;
        }
        case 2:
        {
            uint16_t u16;
            std::memcpy(&u16, &value, 2);
            stored = u16;
            break;
        }
        case 4:
        {
            int32_t i32;
            std::memcpy(&i32, &value, 4);
            stored = i32;
            break;
        }
        default: stored = value; break;
        }
        EXPECT_EQ(stored, c.nExpected) << c.pType->GetName() << " " << c.pszText;
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszText;
        }
        else
            EXPECT_EQ(catcher.Count(), 0u) << c.pszText;
    }
}

TEST(PrimitiveTypeInfoTest, BooleansStringsAndEnumerations)
{
    bool b = false;
    EXPECT_EQ(BooleanTypeInfo::c_instance.Parse(&b, "TRUE", nullptr), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(BooleanTypeInfo::c_instance.Parse(&b, "yes", nullptr), E_FAIL);
    // The refused text left the earlier value in place.
    EXPECT_TRUE(b);

    XString s("x");
    EXPECT_EQ(StringTypeInfo::c_instance.Parse(&s, "", nullptr), S_OK);
    EXPECT_TRUE(s.IsSharedEmpty());

    // The closing null ends the list and is not counted as a name. The first name parts from the
    // others after "Source", so the common prefix is 20 characters, although the last two share
    // more.
    const char* const names[] = {"kMaterialColorSourceMaterial", "kMaterialColorSourceColor1",
                                 "kMaterialColorSourceColor2", nullptr};
    uint32_t nNames = 0;
    EXPECT_EQ(CommonNamePrefix(names, &nNames), std::strlen("kMaterialColorSource"));
    EXPECT_EQ(nNames, 3u);
    // A name is accepted with or without the common prefix, and a number must be an index into the
    // list, here 0 to 2.
    const struct
    {
        const char* pszText;
        HRESULT hr;
        uint32_t uExpected;
    } cases[] = {{"Color1", S_OK, 1}, {"kMaterialColorSourceColor2", S_OK, 2}, {"0", S_OK, 0},
                 {"5", E_FAIL, 0}, {"2", S_OK, 2}, {"Nothing", S_OK, 0}}; // letters convert as the number 0
    // Carried over from row to row, so the order matters: the 2 stored before "Nothing" shows that
    // its 0 was newly written.
    uint32_t u = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(EnumTypeInfo::c_instance.Parse(&u, c.pszText, names), c.hr) << c.pszText;
        EXPECT_EQ(u, c.uExpected) << c.pszText;
    }
}

TEST(PrimitiveTypeInfoTest, FormatGivesTheFullValue)
{
    XString s;
    // Too large for 32 bits, so a formatter that narrowed the value would print a different
    // number.
    int64_t nBig = -5000000000LL;
    Int64TypeInfo::c_instance.Format(&s, &nBig, 0, nullptr);
    EXPECT_STREQ(s, "-5000000000");
    float fHalf = 0.5f;
    // The same string is used throughout, so each Format call has to replace the earlier text, not
    // add to it.
    Float32TypeInfo::c_instance.Format(&s, &fHalf, 0, nullptr);
    EXPECT_STREQ(s, "0.500000");
    bool b = true;
    BooleanTypeInfo::c_instance.Format(&s, &b, 0, nullptr);
    EXPECT_STREQ(s, "true");
    VoidTypeInfo::c_instance.Format(&s, nullptr, 0, nullptr);
    EXPECT_STREQ(s, "<nil>");
    uint32_t uEnum = 1;
    // With null as the last argument, where Parse above takes the list of names, formatting an
    // enumeration is refused.
    EXPECT_EQ(EnumTypeInfo::c_instance.Format(&s, &uEnum, 0, nullptr), E_NOTIMPL);
    // Records: primitive kind, one id per type.
    EXPECT_TRUE(Float64TypeInfo::c_instance.IsPrimitive());
    EXPECT_EQ(Float64TypeInfo::c_instance.GetTypeCode(), kTypeFloat64);
    EXPECT_NE(Float64TypeInfo::c_instance.GetTypeId(), Float32TypeInfo::c_instance.GetTypeId());
}
