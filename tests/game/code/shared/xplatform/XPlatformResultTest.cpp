/*
 * Checks the table that ties result names to codes, first on tables local to a test and then on
 * the process-wide one. A code joins a severity with a slot, and the slot is the name's place in
 * registration order, so the order of first registrations fixes the codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/XPlatformResult.h"

using namespace XPlatform;

namespace
{
TEST(XPlatformResult, FreshTableFixesSlotsByFirstRegistration)
{
    ResultTable table;
    EXPECT_EQ(table.Register(0, "kResult_Success"), 0u);
    // The name already has a slot, so the severity 5 passed here is dropped and the code of the
    // first registration comes back.
    EXPECT_EQ(table.Register(5, "kResult_Success"), 0u);
    EXPECT_EQ(table.Register(1, "kResult_Running"), MakeResult(1, 1));
    const char* pszName = nullptr;
    uint32_t uSeverity = 99;
    EXPECT_TRUE(table.GetName(0, &pszName, &uSeverity));
    EXPECT_STREQ(pszName, "kResult_Success");
    EXPECT_EQ(uSeverity, 0u);
    EXPECT_EQ(table.GetCount(), 2u);
}

TEST(XPlatformResult, FullTableReportsAndYieldsFailure)
{
    ResultTable table;
    static std::vector<std::string> s_Names;
    for (int i = 0; i < 100; ++i)
        s_Names.push_back("Name" + std::to_string(i));
    // The list of strings is complete before any c_str is taken, as a later push_back could move
    // the strings and invalidate the pointers.
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(table.Register(2, s_Names[i].c_str()), MakeResult(2, i));
    AssertCatcher asserts;
    EXPECT_EQ(table.Register(0, "OneTooMany"), kResult_Failure);
    EXPECT_TRUE(asserts.Saw("false"));
    // The names already there still answer with their codes.
    EXPECT_EQ(table.Register(7, "Name99"), MakeResult(2, 99));
}

TEST(XPlatformResult, ProcessTableHoldsTheListInSlotOrder)
{
    // The severity sits from bit 24 up and the slot below it: 16777221 is 1 * 16777216 + 5, and
    // 150994951 is 9 * 16777216 + 7. Codes therefore sort by severity first.
    EXPECT_EQ(kResult_Expired, 16777221u);
    EXPECT_EQ(kResult_DataPage_InvalidName, 150994951u);
    EXPECT_EQ(kResult_ResyncFailure, MakeResult(2, 50));
    EXPECT_LT(kResult_Aborted, kResult_Expired);
    EXPECT_LT(kResult_Expired, kResult_DataPage_InvalidName);

    EXPECT_EQ(RegisterResult(0, "kResult_Success"), kResult_Success);
    EXPECT_EQ(RegisterResult(4, "kResult_Expired"), kResult_Expired);
    EXPECT_EQ(RegisterResult(2, "kResult_ResyncFailure"), kResult_ResyncFailure);

    struct Case
    {
        Result uCode;
        const char* pszName;
        uint32_t uSeverity;
        bool bKnown;
    };
    // A lookup needs both parts to match: slot 5 is held with severity 1, so severity 5 with slot
    // 5 is unknown. A miss still writes the placeholder name and severity 0.
    const Case aCases[] = {
        {MakeResult(1, 5), "kResult_Expired", 1, true},
        {MakeResult(5, 5), "[Invalid Result]", 0, false},
        {kResult_Steam_Shutdown, "kResult_Steam_Shutdown", 7, true},
        {kResult_Xb360_XnAddrToInAddrFailed, "kResult_Xb360_XnAddrToInAddrFailed", 2, true},
        {MakeResult(0, 99), "[Invalid Result]", 0, false},
    };
    for (const Case& c : aCases)
    {
        const char* pszName = nullptr;
        uint32_t uSeverity = 99;
        EXPECT_EQ(GetResultName(c.uCode, &pszName, &uSeverity), c.bKnown) << c.pszName;
        EXPECT_STREQ(pszName, c.pszName);
        EXPECT_EQ(uSeverity, c.uSeverity) << c.pszName;
    }
    EXPECT_STREQ(GetResultName(kResult_Pending), "kResult_Pending");
    EXPECT_TRUE(GetResultName(kResult_Failure, nullptr, nullptr));
}
} // namespace
