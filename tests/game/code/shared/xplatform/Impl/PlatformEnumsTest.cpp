/*
 * Checks the enum helpers that turn values into names, names into values and field class ids into
 * sizes. Tables of function pointers let one loop cover several enums. Values without a name give
 * an "[Invalid ...]" text, and unknown names give a number past the named values.
 */
#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xplatform/Impl/PlatformEnums.h"

using namespace XPlatform;

namespace
{
TEST(PlatformEnums, NamesAndParsesAsATable)
{
    struct NameCase
    {
        const char* (*pfnName)(uint32_t);
        uint32_t uValue;
        const char* pszName;
    };
    // Being below the limit is not enough to have a name: 23 and 38 lie under the last class id,
    // 51, yet are invalid.
    const NameCase aNames[] = {
        {&GetClassIdName, 22, "kClassId_Gopher"},
        {&GetClassIdName, 0, "kClassId_Bool"},
        {&GetClassIdName, 51, "kClassId_Awarder"},
        {&GetClassIdName, 52, "[Invalid ClassIdEnum]"},
        {&GetClassIdName, 23, "[Invalid ClassIdEnum]"},
        {&GetClassIdName, 38, "[Invalid ClassIdEnum]"},
        {&GetMicModeName, 5, "kMicMode_AlwaysOff"},
        {&GetMicModeName, 6, "[Invalid MicModeEnum]"},
        {&GetInvolvedTypeName, 2, "kInvolvedType_OnlineMatch"},
        {&GetInvolvedTypeName, 3, "kInvolvedType_InGame"},
        {&GetInvolvedTypeName, 4, "[Invalid InvolvedTypeEnum]"},
        {&GetBanTypeName, 5, "kBanType_TooYoung"},
        {&GetBanTypeName, 6, "[Invalid BanTypeEnum]"},
        {&GetBanTypeName, 0xFFFFFFFF, "[Invalid BanTypeEnum]"},
    };
    for (const NameCase& c : aNames)
        EXPECT_STREQ(c.pfnName(c.uValue), c.pszName) << c.uValue;

    struct ParseCase
    {
        uint32_t (*pfnParse)(const char*);
        const char* pszText;
        uint32_t uValue;
    };
    // The lambdas turn each enum result into uint32_t so that one pointer type fits all parsers.
    // Case is ignored but the prefix is required: "PushToTalk" alone gives 6. Unknown ban types
    // give 7, although 5 is the last one named.
    const ParseCase aParses[] = {
        {[](const char* p) -> uint32_t { return ParseClassId(p); }, "KCLASSID_UINT32", 3},
        {[](const char* p) -> uint32_t { return ParseClassId(p); }, "kClassId_DataPage", 19},
        {[](const char* p) -> uint32_t { return ParseClassId(p); }, "kClassId_Nothing", 52},
        {[](const char* p) -> uint32_t { return ParseClassId(p); }, "", 52},
        {[](const char* p) -> uint32_t { return ParseMicMode(p); }, "kmicmode_pushtotalk", 4},
        {[](const char* p) -> uint32_t { return ParseMicMode(p); }, "PushToTalk", 6},
        {[](const char* p) -> uint32_t { return ParseInvolvedType(p); }, "kInvolvedType_Active", 0},
        {[](const char* p) -> uint32_t { return ParseInvolvedType(p); }, "[Invalid InvolvedTypeEnum]", 4},
        {[](const char* p) -> uint32_t { return ParseBanType(p); }, "kBanType_NoMatchInvites", 4},
        {[](const char* p) -> uint32_t { return ParseBanType(p); }, "kBanType_", 7},
    };
    for (const ParseCase& c : aParses)
        EXPECT_EQ(c.pfnParse(c.pszText), c.uValue) << c.pszText;

    // Null is reported once and then treated like an unknown name.
    AssertCatcher asserts;
    EXPECT_EQ(ParseClassId(nullptr), kClassId_Limit);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(PlatformEnums, FieldSizes)
{
    // The index is the class id: id 3, kClassId_UInt32, takes 4 bytes.
    const uint32_t aSizes[] = {1, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 4, 4, 4};
    for (uint32_t i = 0; i < 14; ++i)
        EXPECT_EQ(GetFieldSize(i), aSizes[i]) << i;
    EXPECT_EQ(GetFieldSize(kClassId_DataPage), 4u);
}
} // namespace
