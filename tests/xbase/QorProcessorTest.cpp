#include "xbase/QorProcessor.h"

#include "xbase/XUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

TEST(QorProcessor, CpuFlagsReportSseOnThisProcessor)
{
    // Every x86-64 processor has SSE and SSE2.
    EXPECT_EQ(QorCpuIdInit(), 0);
    EXPECT_EQ(QorGetCpuFlags() & (QOR_CPU_SSE | QOR_CPU_SSE2), QOR_CPU_SSE | QOR_CPU_SSE2);
    EXPECT_EQ(QorGetCpuFlags() & ~0xFu, 0u);
}

TEST(QorProcessor, DivideByZeroTrapSwitchesOnlyThatException)
{
    QorSetDivideByZeroTrap(true);
    EXPECT_TRUE(QorGetDivideByZeroTrap());
    EXPECT_EQ(fegetexcept(), FE_DIVBYZERO);
    QorSetDivideByZeroTrap(false);
    EXPECT_FALSE(QorGetDivideByZeroTrap());
    EXPECT_EQ(fegetexcept(), 0);
}

namespace
{
// The gate's whole life, from open to idle: the first broken expectation, or
// null when every one held.
const char* LiveTheGatesLife()
{
    if (QorGateIsIdle())
        return "the gate is idle before it was closed";

    uint32_t word = 7;
    if (QorGateEnter(&word) != S_OK || word != 0)
        return "an open gate refused an activity or left its word";

    // 1 once the worker is in, 2 when the gate refused it.
    std::atomic<int> workerState{0};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        if (QorGateEnter(nullptr) != S_OK)
        {
            workerState = 2;
            return;
        }
        workerState = 1;
        while (!release) std::this_thread::yield();
        QorGateLeave();
    });
    while (workerState == 0) std::this_thread::yield();
    if (workerState != 1)
    {
        worker.join();
        return "an open gate refused the worker";
    }

    const char* pszBroken = nullptr;
    QorGateClose();
    word = 7;
    if (QorGateEnter(&word) != E_FAIL || word != 7)
        pszBroken = "a closed gate let an activity in or touched its word";
    else if (QorGateIsIdle())
        pszBroken = "the gate is idle with two activities under way";
    QorGateLeave();
    if (!pszBroken && QorGateIsIdle())
        pszBroken = "the gate is idle with the worker still under way";
    release = true;
    worker.join();
    if (!pszBroken && !QorGateIsIdle())
        pszBroken = "the gate is not idle once every activity has left";
    return pszBroken;
}
} // namespace

// Nothing reopens the gate of a process, so its life runs in a process of
// its own: the test holds however often it is repeated and whatever ran
// before it.
TEST(QorProcessor, GateClosesAndWaitsForActivitiesUnderWay)
{
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    // A fresh process rather than a fork, so no gate state and no thread of
    // the test program comes along.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* pszBroken = LiveTheGatesLife();
            if (pszBroken)
                std::fprintf(stderr, "%s\n", pszBroken);
            std::_Exit(pszBroken ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, savedStyle.c_str());
    // The test's own process never closed its gate.
    EXPECT_FALSE(QorGateIsIdle());
}

TEST(QorProcessor, FeatureFlagsAreReadByTheBaseUnitsStartUpModule)
{
    // Run the module as the unit start would, without starting every unit.
    XUnitModule* pModule = g_XBaseUnit.m_pModules;
    while (pModule && std::string(pModule->pszName) != "CPU_id") pModule = pModule->m_pNext;
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->nPriority, 0);
    EXPECT_EQ(pModule->pfnStop, nullptr);
    g_QorCpuFlags = 0;
    ASSERT_EQ(pModule->pfnStart(), 0);
    EXPECT_EQ(QorGetCpuFlags() & (QOR_CPU_SSE | QOR_CPU_SSE2), QOR_CPU_SSE | QOR_CPU_SSE2);
}
