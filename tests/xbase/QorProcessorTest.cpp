#include "xbase/QorProcessor.h"

#include "support/OwnProcess.h"
#include "xbase/XUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <fstream>
#include <sstream>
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

// Nothing reopens the gate of a process, so its life runs in a process of
// its own.
TEST(QorProcessor, GateClosesAndWaitsForActivitiesUnderWay)
{
    ExpectInOwnProcess([] {
        EXPECT_FALSE(QorGateIsIdle()); // open, even with nothing under way

        uint32_t word = 7;
        ASSERT_EQ(QorGateEnter(&word), S_OK);
        EXPECT_EQ(word, 0u);

        std::atomic<bool> release{false};
        std::atomic<int> workerState{0}; // 1 once in, 2 when refused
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
        EXPECT_EQ(workerState, 1);

        QorGateClose();
        word = 7;
        EXPECT_EQ(QorGateEnter(&word), E_FAIL);
        EXPECT_EQ(word, 7u);
        EXPECT_FALSE(QorGateIsIdle());

        QorGateLeave();
        EXPECT_EQ(QorGateIsIdle(), workerState != 1); // idle only without the worker
        release = true;
        worker.join();
        EXPECT_TRUE(QorGateIsIdle());
    });
    // The gate of the test program itself was never closed.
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

// The extensions the fast paths use agree with what the kernel reports for
// this processor, and the switch hides them all.
TEST(QorProcessor, ExtensionsMatchTheKernelsViewAndTheSwitchHidesThem)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, flags;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0)
        {
            flags = line.substr(line.find(':') + 1) + " ";
            break;
        }
    if (flags.empty())
        GTEST_SKIP() << "no processor flags to compare with";
    auto Has = [&](const char* pszName) { return flags.find(std::string(" ") + pszName + " ") != std::string::npos; };
    const uint32_t uExt = QorGetCpuExtensions();
    EXPECT_EQ((uExt & QOR_CPUX_SSE41) != 0, Has("sse4_1"));
    EXPECT_EQ((uExt & QOR_CPUX_PCLMUL) != 0, Has("pclmulqdq"));
    EXPECT_EQ((uExt & QOR_CPUX_AES) != 0, Has("aes"));
    EXPECT_EQ((uExt & QOR_CPUX_SHA) != 0, Has("sha_ni"));

    ASSERT_TRUE(QorGetFastPathsEnabled());
    EXPECT_EQ(QorGetFastPathFeatures(), uExt);
    QorSetFastPathsEnabled(false);
    EXPECT_EQ(QorGetFastPathFeatures(), 0u);
    EXPECT_FALSE(QorFastPathHas(QOR_CPUX_SSE41));
    QorSetFastPathsEnabled(true);
    EXPECT_EQ(QorGetFastPathFeatures(), uExt);
}
