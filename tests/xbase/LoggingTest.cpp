#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/CaptureStream.h"
#include "xbase/Logging.h"
#include "xbase/Rezur.h"
#include "xbase/XLogStream.h"

namespace
{
class LoggingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QorEngineShutdown();
        QorLogShutdown();
        m_uSavedMask = QorGetLogLevelMask();
    }
    void TearDown() override
    {
        QorEngineShutdown();
        QorLogShutdown();
        QorSetLogLevelMask(m_uSavedMask);
        DropUnheldRegistry();
    }

    // A test program's classes were taken over long before these tests start
    // the engine, so the class manager takes no registry reference then, and
    // the registry that receives the user name is held by nobody. It goes
    // here, so that no later test finds this one's user name in it.
    static void DropUnheldRegistry()
    {
        if (Rezur* pRezur = Rezur::c_pRezur)
        {
            pRezur->AddRef();
            pRezur->Release(); // deletes it only when nothing else holds it
        }
    }

    // Whether the level's fan-out reaches the debugger output; checks that
    // it always reaches the log target first, and nothing twice.
    static bool ReachesDebugger(XLogGroup eGroup, XLogLevel eLevel)
    {
        XMultiStream* pFanOut = QorGetLogLevelStream(eGroup, eLevel);
        EXPECT_NE(pFanOut, nullptr);
        if (!pFanOut)
            return false;
        EXPECT_GE(pFanOut->GetStreamCount(), 1u);
        EXPECT_LE(pFanOut->GetStreamCount(), 2u);
        EXPECT_EQ(pFanOut->GetStreamAt(0), QorGetLogTarget(eGroup, kTargetLog));
        return pFanOut->GetStreamCount() == 2 &&
               pFanOut->GetStreamAt(1) == QorGetLogTarget(eGroup, kTargetDebugger);
    }

    static std::string Routes()
    {
        std::string s;
        for (XLogGroup eGroup : {kLogGroupEngine, kLogGroupApplication})
            for (XLogLevel eLevel : {kLogLevelInfo, kLogLevelWarning, kLogLevelError})
                s += ReachesDebugger(eGroup, eLevel) ? '1' : '0';
        return s;
    }

    uint32_t m_uSavedMask = 63;
};
} // namespace

TEST_F(LoggingTest, MaskRoutesLevelsToTheDebuggerOutput)
{
    QorLogInit();
    // Routes: engine info, warning, error, then application info, warning, error.
    struct Case
    {
        uint32_t uMask;
        const char* pszRoutes;
    };
    const Case aCases[] = {
        {kLogMaskAll, "111111"},
        {kLogMaskWarn, "011011"},
        {kLogMaskError, "001001"},
        {0, "000000"},
        {8 | 2, "010100"}, // bits are per group: application info, engine warning
    };
    for (const Case& c : aCases)
    {
        QorSetLogLevelMask(c.uMask);
        EXPECT_EQ(Routes(), c.pszRoutes) << c.uMask;
        QorSetLogLevelMask(c.uMask); // the same mask again adds nothing twice
        EXPECT_EQ(Routes(), c.pszRoutes) << c.uMask;
    }
}

TEST_F(LoggingTest, MaskSetBeforeStartTakesEffectAtStart)
{
    QorSetLogLevelMask(kLogMaskError);
    EXPECT_EQ(QorGetLogLevelStream(kLogGroupEngine, kLogLevelInfo), nullptr);
    QorLogInit();
    EXPECT_EQ(Routes(), "001001");
}

TEST_F(LoggingTest, ChannelsPrefixTheirLines)
{
    QorLogInit();
    struct Case
    {
        XLogGroup eGroup;
        XUnitContext::Level eKind;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {kLogGroupEngine, XUnitContext::kInfo, "line\n"},
        {kLogGroupEngine, XUnitContext::kWarning, "***Warning : line\n"},
        {kLogGroupEngine, XUnitContext::kError, "***Error   : line\n"},
        {kLogGroupApplication, XUnitContext::kInfo, "+ line\n"},
        {kLogGroupApplication, XUnitContext::kWarning, "! line\n"},
        {kLogGroupApplication, XUnitContext::kError, "* line\n"},
    };
    for (const Case& c : aCases)
    {
        CaptureStream capture;
        const XLogLevel eLevel = c.eKind == XUnitContext::kWarning ? kLogLevelWarning
                                 : c.eKind == XUnitContext::kError ? kLogLevelError
                                                                   : kLogLevelInfo;
        XMultiStream* pFanOut = QorGetLogLevelStream(c.eGroup, eLevel);
        ASSERT_NE(pFanOut, nullptr);
        pFanOut->AddStream(&capture);
        *QorGetLogChannel(c.eGroup, c.eKind) << "line\n";
        pFanOut->RemoveStream(&capture);
        EXPECT_EQ(capture.Text(), c.pszExpected) << c.eGroup << "/" << c.eKind;
    }
}

TEST_F(LoggingTest, DirectChannelsReachStandardOutput)
{
    QorLogInit();
    testing::internal::CaptureStdout();
    QorGetLogChannel(kLogGroupApplication, XUnitContext::kDebug)->Printf("hello %d\n", 7);
    *QorGetLogChannel(kLogGroupEngine, XUnitContext::kDebug) << "plain\n";
    // Level channels reach no output.
    *QorGetLogChannel(kLogGroupApplication, XUnitContext::kError) << "hidden\n";
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "> hello 7\nplain\n");
}

TEST_F(LoggingTest, UnitGettersUseTheUnitStreamsWhileTheEngineRuns)
{
    // Before logging: a stream that discards, never null.
    ASSERT_NE(QorGetWarningStream(), nullptr);
    *QorGetWarningStream() << "nowhere\n";

    QorLogInit();
    EXPECT_EQ(QorGetWarningStream(), QorGetLogChannel(kLogGroupApplication, XUnitContext::kWarning));
    EXPECT_EQ(QorGetDebugStream(), QorGetLogChannel(kLogGroupApplication, XUnitContext::kDebug));

    ASSERT_EQ(QorEngineInit(), S_OK);
    EXPECT_TRUE(QorIsEngineInitialised());
    XEventLogStream* pUnitStream = QorGetWarningStream();
    EXPECT_NE(pUnitStream, QorGetLogChannel(kLogGroupApplication, XUnitContext::kWarning));
    CaptureStream capture;
    XMultiStream* pFanOut = QorGetLogLevelStream(kLogGroupApplication, kLogLevelWarning);
    pFanOut->AddStream(&capture);
    *pUnitStream << "unit text\n";
    pFanOut->RemoveStream(&capture);
    EXPECT_EQ(capture.Text(), "! XBase      | unit text\n");

    EXPECT_EQ(QorEngineShutdown(), 0);
    EXPECT_FALSE(QorIsEngineInitialised());
    EXPECT_TRUE(QorIsEngineShutDown());
    EXPECT_FALSE(QorIsLogRunning());
    // The unit's streams went with the engine.
    ASSERT_NE(QorGetErrorStream(), nullptr);
    *QorGetErrorStream() << "after\n";
}

TEST_F(LoggingTest, ShutdownWithoutStartChangesNothing)
{
    QorLogInit();
    EXPECT_EQ(QorEngineShutdown(), 1);
    EXPECT_TRUE(QorIsLogRunning());
    EXPECT_NE(QorGetLogChannel(kLogGroupEngine, XUnitContext::kInfo), nullptr);
}

TEST_F(LoggingTest, LoggingEndedUnderRunningUnitsDropsTheirStreams)
{
    ASSERT_EQ(QorEngineInit(), S_OK);
    XEventLogStream* pUnitStream = QorGetInfoStream();
    ASSERT_NE(pUnitStream, QorGetLogChannel(kLogGroupApplication, XUnitContext::kInfo));
    QorLogShutdown();
    // The getter no longer answers the dropped stream, and writing is safe.
    ASSERT_NE(QorGetInfoStream(), nullptr);
    *QorGetInfoStream() << "after the log\n";
    EXPECT_EQ(QorEngineShutdown(), 0);
}
