// A source's values and its connection events.
#include <string>
#include <vector>

#include "InputFixture.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "support/AssertCatcher.h"

namespace
{
using InputSourceTest = InputSystemFixture;

// One SetStatus call to make: the status and its argument.
struct Report
{
    int32_t nStatus;
    int32_t nArgument;
};
// What one TakeEvents call gives back: bPending is its return value, the other three are its out
// parameters.
struct Taken
{
    bool bPending;
    bool bConnected;
    bool bChanged;
    int32_t nArgument;
};
} // namespace

TEST_F(InputSourceTest, ConnectionEvents)
{
    struct Row
    {
        const char* pszCase;
        std::vector<Report> reports;
        // Expected after the reports, before taking.
        int32_t nStatus;
        // Includes the change already counted when the source is made, so a single report gives 2.
        int32_t nChangeCount;
        bool bValuesZeroed;
        // Two takes in a row.
        Taken first;
        Taken second;
    };
    // The change count rises with each report, even one that repeats the status: "never connected"
    // reports 2 on a source already at 2 and the count still goes from 1 to 2. Only status 0
    // clears the values; statuses 2, 3 and 7 leave them at 0.5. An argument of 5 is handed out
    // once, then reads as -1.
    const Row aRows[] = {
        {"first connection", {{0, -1}}, 0, 2, true, {true, true, false, -1}, {false, true, false, -1}},
        {"reassignment", {{3, 5}}, 0, 2, false, {true, true, true, 5}, {false, true, false, -1}},
        {"connect then lose", {{0, -1}, {2, -1}}, 2, 3, true, {true, false, true, -1}, {false, false, false, -1}},
        {"never connected", {{2, -1}}, 2, 2, false, {true, false, false, -1}, {false, false, false, -1}},
        {"unknown status", {{7, -1}}, 7, 2, false, {true, false, false, -1}, {false, false, false, -1}},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        QorPtr<InputSource> pSource(new InputSource("GamePad0", InputSystem::FindDevice("GamePad")));
        EXPECT_EQ(pSource->GetStatus(), 2);
        EXPECT_EQ(pSource->GetChangeCount(), 1);
        // Nonzero values make it visible whether a report clears them.
        for (uint32_t i = 0; i < pSource->GetValueCount(); ++i)
            pSource->SetValue(i, 0.5f);
        for (const Report& report : row.reports)
            pSource->SetStatus(report.nStatus, report.nArgument);
        EXPECT_EQ(pSource->GetStatus(), row.nStatus);
        EXPECT_EQ(pSource->GetChangeCount(), row.nChangeCount);
        EXPECT_EQ(pSource->GetValue(0), row.bValuesZeroed ? 0.0f : 0.5f);
        // The first take uses up the pending event, the change mark and the argument; the
        // connected state stays for the second.
        for (const Taken& expected : {row.first, row.second})
        {
            // Starts at 0, so an expected -1 shows that the argument is written even when nothing
            // is pending.
            Taken taken = {};
            taken.bPending = pSource->TakeEvents(&taken.bConnected, &taken.bChanged, &taken.nArgument);
            EXPECT_EQ(taken.bPending, expected.bPending);
            EXPECT_EQ(taken.bConnected, expected.bConnected);
            EXPECT_EQ(taken.bChanged, expected.bChanged);
            EXPECT_EQ(taken.nArgument, expected.nArgument);
        }
    }
}

TEST_F(InputSourceTest, IndicesOutsideTheActionsAreReportedAndHarmless)
{
    QorPtr<InputSource> pSource(new InputSource("Mouse", InputSystem::FindDevice("Mouse")));
    ASSERT_EQ(pSource->GetValueCount(), 6u);
    AssertCatcher reports;
    pSource->SetValue(6, 3.0f);
    EXPECT_EQ(pSource->GetValue(6), 0.0f);
    EXPECT_EQ(pSource->GetValue(~0u), 0.0f);
    // One refused write and two refused reads, each reported once.
    EXPECT_EQ(reports.Count(), 3u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pSource->GetValue(i), 0.0f);
}

TEST_F(InputSourceTest, SetConnectedMarksAChangeOnlyAfterAReport)
{
    QorPtr<InputSource> pSource(new InputSource("AI", InputSystem::FindDevice("Mouse")));
    bool bConnected = false, bChanged = true;
    int32_t nArgument = 0;
    pSource->SetConnected(true);
    EXPECT_TRUE(pSource->TakeEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_TRUE(bConnected);
    EXPECT_FALSE(bChanged);
    // No take between the two calls: the source ends connected as before, yet the short loss still
    // shows as a change.
    pSource->SetConnected(false);
    pSource->SetConnected(true);
    EXPECT_TRUE(pSource->TakeEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_TRUE(bConnected);
    EXPECT_TRUE(bChanged);
}
