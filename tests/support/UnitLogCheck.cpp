#include "support/UnitLogCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/CaptureStream.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
// What a line written through the getter of the kind shows once it reaches
// the channel, the unit's name padded to ten places.
std::string ExpectedLine(const char* pszUnit, XUnitContext::Level eKind, const char* pszText)
{
    static const char* const s_aPrefixes[] = {"+ ", "> ", "! ", "* "};
    char szName[16];
    std::snprintf(szName, sizeof(szName), "%-10s", pszUnit);
    return std::string(s_aPrefixes[eKind]) + szName + " | " + pszText;
}

// The text a line written to the stream shows where the channel of the kind
// sends it: standard output for the direct channel, else the level fan-out.
std::string CaptureLine(XEventLogStream* pStream, XUnitContext::Level eKind, const char* pszText)
{
    if (eKind == XUnitContext::kDebug)
    {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        *pStream << pszText;
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    const XLogLevel eLevel = eKind == XUnitContext::kInfo      ? kLogLevelInfo
                             : eKind == XUnitContext::kWarning ? kLogLevelWarning
                                                               : kLogLevelError;
    XMultiStream* pFanOut = QorGetLogLevelStream(kLogGroupApplication, eLevel);
    if (!pFanOut)
        return "(no fan-out)";
    CaptureStream capture;
    pFanOut->AddStream(&capture);
    *pStream << pszText;
    pFanOut->RemoveStream(&capture);
    return capture.Text();
}
} // namespace

void ExpectUnitLogGetters(XUnit* pUnit, const UnitLogGetter (&aGetters)[XUnitContext::kLevelCount])
{
    ASSERT_NE(pUnit, nullptr);
    ASSERT_NE(pUnit->m_pHook, nullptr);
    ASSERT_FALSE(pUnit->m_bInitialised) << "the check starts and stops the unit's context itself";
    const bool bLogWasRunning = QorIsLogRunning();
    if (!bLogWasRunning)
    {
        // Before logging runs the getters still answer a stream to write to.
        for (UnitLogGetter pfnGet : aGetters)
        {
            ASSERT_NE(pfnGet(), nullptr);
            *pfnGet() << "nowhere\n";
        }
        QorLogInit();
    }

    for (int k = 0; k < XUnitContext::kLevelCount; ++k)
    {
        const auto eKind = static_cast<XUnitContext::Level>(k);
        EXPECT_EQ(aGetters[k](), QorGetLogChannel(kLogGroupApplication, eKind)) << "kind " << k;
    }

    ASSERT_EQ(pUnit->m_pHook->Start(pUnit), 0);
    for (int k = 0; k < XUnitContext::kLevelCount; ++k)
    {
        const auto eKind = static_cast<XUnitContext::Level>(k);
        XEventLogStream* pStream = aGetters[k]();
        ASSERT_NE(pStream, nullptr) << "kind " << k;
        EXPECT_NE(pStream, QorGetLogChannel(kLogGroupApplication, eKind)) << "kind " << k;
        EXPECT_EQ(CaptureLine(pStream, eKind, "line\n"), ExpectedLine(pUnit->pszName, eKind, "line\n"))
            << "kind " << k;
    }
    pUnit->m_pHook->Stop(pUnit);

    // Stopped again, the unit falls back to the channels.
    for (int k = 0; k < XUnitContext::kLevelCount; ++k)
        EXPECT_EQ(aGetters[k](), QorGetLogChannel(kLogGroupApplication, static_cast<XUnitContext::Level>(k)));
    if (!bLogWasRunning)
        QorLogShutdown();
}
