/*
 * Loads one small settings tree and reads or changes it through path helpers, checking the
 * returned code, the stored result and the exact report text together. A path is a dotted child
 * name matched without regard to case, and a leading marker decides how a missing datum is
 * announced. Every test gets a freshly loaded tree, so a write in one cannot reach another.
 * Reports accumulate within a test, which is why they are cleared before a later message is
 * compared whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

namespace
{
using Script::Datum;

class ScriptUtilsTest : public ScriptTest::Fixture
{
protected:
    void SetUp() override
    {
        ScriptTest::Fixture::SetUp();
        const char kText[] = "Settings =\n"
                             "{\n"
                             "    Volume = 3;\n"
                             "    Quoted = \"3\";\n"
                             "    Gain = 0.75;\n"
                             "    Big = 4294967295;\n"
                             "    Small = -7;\n"
                             "    Flag = True;\n"
                             "    Other = FALSE;\n"
                             "    One = 1;\n"
                             "    Name = \"Grub\";\n"
                             "    Level = medium;\n"
                             "    Id = \"{01234567-89AB-CDEF-0123456789ABCDEF}\";\n"
                             "    Camera = { Pos = { x = 1; y = -2; z = 3.5; w = 0; } }\n"
                             "    Tint = { red = 0.5; green = 1; blue = 0; alpha = 1; }\n"
                             "    Bytes = { red = 255; green = 128; blue = 0; alpha = 256; }\n"
                             "    NoAlpha = { red = 1; green = 2; blue = 3; }\n"
                             "    Floats = { a = 1; b = 2.5; c = -3; }\n"
                             "    Points = { p = { x = 1; y = 2; z = 3; } p = { x = 4; y = 5; z = 6; } }\n"
                             "}\n";
        // The length leaves out the terminating NUL, which sizeof counts.
        m_pRoot = Datum::LoadText(kText, sizeof(kText) - 1, "settings");
        // A fatal failure here skips the test body, but gtest still runs TearDown, so the pointer
        // may be null there.
        ASSERT_TRUE(m_pRoot) << ScriptTest::Reports();
    }
    void TearDown() override
    {
        // The tree is released before the base fixture shuts down, the reverse of the order in
        // SetUp.
        if (m_pRoot)
            m_pRoot->Release();
        ScriptTest::Fixture::TearDown();
    }
    Datum* m_pRoot = nullptr;
};

TEST_F(ScriptUtilsTest, MarkersDecideWhatAMissingDatumDoes)
{
    // The 9 is a sentinel: it must survive the failed reads below.
    float f = 9.0f;
    // With "?" the read still returns E_FAIL but reports nothing, so the caller has to look at the
    // result.
    EXPECT_EQ(Script::ToNumber(m_pRoot, "?Missing", &f), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "");
    EXPECT_EQ(Script::ToNumber(m_pRoot, "Missing", &f), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::ToNumber : *** FAILURE ***\n\t...the datum 'Missing' is undefined in 'Settings'\n");
    {
        AssertCatcher asserts;
        ScriptTest::ClearReports();
        // "+" raises an assertion on top of the report. The report quotes the whole path, marker
        // included, and names the datum the search began at, Settings, rather than Camera.
        EXPECT_EQ(Script::ToBool(m_pRoot, "+Camera.Missing", nullptr), E_FAIL);
        EXPECT_TRUE(asserts.Saw("!IsAssert(Path)"));
        EXPECT_EQ(ScriptTest::Reports(), "Script::ToBool : *** FAILURE ***\n\t...the datum '+Camera.Missing' is undefined in 'Settings'\n");
    }
    EXPECT_EQ(f, 9.0f);
    // The marker alone, or nothing, reads the parent's own value.
    const char* psz = nullptr;
    Datum* pGain = m_pRoot->Find("gain");
    EXPECT_EQ(Script::AsText(pGain, "?", &psz), S_OK);
    EXPECT_STREQ(psz, "0.75");
    EXPECT_EQ(Script::ToNumber(pGain, "", &f), S_OK);
    EXPECT_EQ(f, 0.75f);
}

TEST_F(ScriptUtilsTest, TypedReadsConvertTheValue)
{
    float f = 0;
    EXPECT_EQ(Script::ToNumber(m_pRoot, "volume", &f), S_OK);
    EXPECT_EQ(f, 3.0f);
    ScriptTest::ClearReports();
    // "?" silences a missing datum, not a bad one. Quoted exists, but its value is a quoted
    // string, so the token's own conversion failure is still reported.
    EXPECT_EQ(Script::ToNumber(m_pRoot, "?Quoted", &f), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid float value in token '3'\n");
    uint32_t u = 0;
    EXPECT_EQ(Script::ToNumber(m_pRoot, "BIG", &u), S_OK);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    uint16_t u16 = 5;
    // 4294967295 is above the 65535 a uint16_t holds; the read fails instead of truncating, and
    // the 5 stays.
    EXPECT_EQ(Script::ToNumber(m_pRoot, "Big", &u16), E_FAIL);
    EXPECT_EQ(u16, 5);
    int8_t s8 = 0;
    EXPECT_EQ(Script::ToNumber(m_pRoot, "Small", &s8), S_OK);
    EXPECT_EQ(s8, -7);
    bool b = false;
    EXPECT_EQ(Script::ToBool(m_pRoot, "Flag", &b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(Script::ToBool(m_pRoot, "Other", &b), S_OK);
    EXPECT_FALSE(b);
    // The number 1 does not pass for a bool here, unlike the words True and FALSE.
    EXPECT_EQ(Script::ToBool(m_pRoot, "One", &b), E_FAIL);
    XString str;
    EXPECT_EQ(Script::ToString(m_pRoot, "Name", &str), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "Grub");
    GUID g = {};
    EXPECT_EQ(Script::ToGuid(m_pRoot, "Id", &g), S_OK);
    EXPECT_EQ(g.Data1, 0x01234567u);

    uint32_t nIndex = 99;
    // The count must match the names that follow it. Matching ignores case and the index is
    // zero-based, so "medium" finds "Medium" at 1.
    EXPECT_EQ(Script::ToIndex(m_pRoot, "Level", &nIndex, 3u, "low", "Medium", "high"), S_OK);
    EXPECT_EQ(nIndex, 1u);
    const char* const apNames[] = {"off", "on"};
    ScriptTest::ClearReports();
    // The array form of the same lookup. No name matches, so nIndex keeps the 1 from the call
    // before.
    EXPECT_EQ(Script::ToIndex(m_pRoot, "Level", &nIndex, apNames, 2), E_FAIL);
    EXPECT_EQ(nIndex, 1u);
    EXPECT_EQ(ScriptTest::Reports(), "Script::ToIndex : *** FAILURE ***\n\t...the datum 'Level' is undefined for 'medium'\n");
}

TEST_F(ScriptUtilsTest, VectorsColoursAndArrays)
{
    XVector4f v4 = {9, 9, 9, 9};
    EXPECT_EQ(Script::ToVector(m_pRoot, "Camera.Pos", &v4), S_OK);
    EXPECT_EQ(v4.x, 1.0f);
    EXPECT_EQ(v4.y, -2.0f);
    EXPECT_EQ(v4.z, 3.5f);
    EXPECT_EQ(v4.w, 0.0f);
    // A shorter vector takes the leading components and ignores the others, so Pos with four
    // children is fine here.
    XVector2f v2 = {0, 0};
    EXPECT_EQ(Script::ToVector(m_pRoot, "camera.pos", &v2), S_OK);
    EXPECT_EQ(v2.y, -2.0f);
    XColor4f c = {9, 9, 9, 9};
    EXPECT_EQ(Script::ToColour(m_pRoot, "Tint", &c), S_OK);
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.a, 1.0f);

    // A missing component is reported after the ones before it are stored.
    ScriptTest::ClearReports();
    c = {9, 9, 9, 9};
    EXPECT_EQ(Script::ToColour(m_pRoot, "NoAlpha", &c), E_FAIL);
    EXPECT_EQ(c.b, 3.0f);
    EXPECT_EQ(c.a, 9.0f);
    EXPECT_EQ(ScriptTest::Reports(), "Script::ToColour : *** FAILURE ***\n\t...Invalid colour value in token 'NoAlpha'\n");
    // Components are stored in the order red, green, blue, alpha. 128 fits a byte and is stored,
    // while 256 is over 255 and fails, leaving the 7 in alpha.
    XColor4ub ub = {0, 0, 0, 7};
    EXPECT_EQ(Script::ToColour(m_pRoot, "Bytes", &ub), E_FAIL);
    EXPECT_EQ(ub.g, 128);
    EXPECT_EQ(ub.a, 7);

    float af[4] = {};
    uint32_t nCount = 0;
    EXPECT_EQ(Script::ToArray(m_pRoot, "Floats", af, 4, &nCount), S_OK);
    EXPECT_EQ(nCount, 3u);
    EXPECT_EQ(af[1], 2.5f);
    // Both children of Points are called p; the array is filled by position, so equal names do not
    // hide each other.
    XVector3f av[2] = {};
    {
        // As many children as the limit trips the assertion.
        AssertCatcher asserts;
        EXPECT_EQ(Script::ToArray(m_pRoot, "Points", av, 2, &nCount), S_OK);
        EXPECT_TRUE(asserts.Saw("Thing->GetCount() < Limit"));
    }
    EXPECT_EQ(av[1].z, 6.0f);
    // More children than the limit: nothing past the caller's array.
    float aSmall[3] = {0, 0, -1};
    // The count is written on success, so the 77 must survive the failure, while the elements
    // within the limit are already filled.
    nCount = 77;
    {
        AssertCatcher asserts;
        EXPECT_EQ(Script::ToArray(m_pRoot, "Floats", aSmall, 2, &nCount), E_FAIL);
    }
    EXPECT_EQ(aSmall[1], 2.5f);
    EXPECT_EQ(aSmall[2], -1.0f);
    EXPECT_EQ(nCount, 77u);
    uint32_t au[3] = {};
    EXPECT_EQ(Script::ToArray(m_pRoot, "Floats", au, 8, &nCount), E_FAIL); // 2.5 is no unsigned
    // Children are converted in order: 1 was stored before 2.5 stopped the read, so a failed read
    // can leave the array partly filled.
    EXPECT_EQ(au[0], 1u);
}

TEST_F(ScriptUtilsTest, WritersReplaceExistingValuesOnly)
{
    EXPECT_EQ(Script::SetNumber(m_pRoot, "Gain", 0.5f), S_OK);
    // The number is stored as text with six decimals, not in the spelling the source used.
    EXPECT_STREQ(m_pRoot->Find("Gain")->GetValue().GetText(), "0.500000");
    EXPECT_EQ(m_pRoot->Find("Gain")->GetValue().GetKind(), Script::kToken_Float);
    float f = 0;
    EXPECT_EQ(Script::ToNumber(m_pRoot, "Gain", &f), S_OK);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(Script::SetNumber(m_pRoot, "Volume", 42u), S_OK);
    EXPECT_EQ(m_pRoot->Find("Volume")->GetValue().GetKind(), Script::kToken_Unsigned);
    EXPECT_EQ(Script::SetText(m_pRoot, "Name", "Scout"), S_OK);
    // An embedded quote is refused before the old value is touched, so "Scout" remains.
    EXPECT_EQ(Script::SetText(m_pRoot, "Name", "bad \" quote"), E_FAIL);
    EXPECT_STREQ(m_pRoot->Find("Name")->GetValue().GetText(), "Scout");

    ScriptTest::ClearReports();
    // The count proves that a writer never adds the missing datum. "?" keeps SetNumber quiet, so
    // SetText's report stands alone.
    const int32_t nBefore = m_pRoot->GetCount();
    EXPECT_EQ(Script::SetText(m_pRoot, "Nowhere", "x"), E_FAIL);
    EXPECT_EQ(Script::SetNumber(m_pRoot, "?Nowhere", 1u), E_FAIL);
    EXPECT_EQ(m_pRoot->GetCount(), nBefore);
    EXPECT_EQ(ScriptTest::Reports(), "Script::SetText : *** FAILURE ***\n\t...the datum 'Nowhere' is undefined in 'Settings'\n");

    Datum* pName = Script::AddName(m_pRoot, "Team");
    ASSERT_TRUE(pName);
    // The argument "Team" is not the child's name: the datum returned is called Name.
    EXPECT_STREQ(pName->GetName().GetText(), "Name");
    EXPECT_EQ(pName->GetValue().GetKind(), Script::kToken_String);
    Datum* pNumber = Script::AddNumber(m_pRoot, "Count", 12);
    ASSERT_TRUE(pNumber);
    EXPECT_STREQ(pNumber->GetValue().GetText(), "12");
    // A plain int of 12 ends up with the unsigned kind.
    EXPECT_EQ(pNumber->GetValue().GetKind(), Script::kToken_Unsigned);
}
} // namespace
