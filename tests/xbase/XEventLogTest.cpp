#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"
#include "xbase/XEventLog.h"

namespace
{
struct Recorded
{
    uint32_t uToken;
    std::string payload;
    uint32_t uSize;
    bool bNullPayload;
};

class Recorder : public IXLogEventCallback
{
public:
    void OnLogEvent(uint32_t uToken, const void* pPayload, uint32_t uSize) override
    {
        std::string payload;
        if (pPayload && uSize != 0xDEAD)
            payload.assign(static_cast<const char*>(pPayload), uSize);
        m_Events.push_back({uToken, payload, uSize, pPayload == nullptr});
    }
    std::vector<Recorded> m_Events;
};

class XEventLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        XEventLog::ResetForTest();
        QorSetTickSource(&FakeTicks, 1000);
        g_nFakeTicks = 0;
        QorGetMilliseconds();
    }
    void TearDown() override
    {
        XEventLog::ResetForTest();
        QorSetTickSource(nullptr, 0);
    }
    XEventLogHeader m_Header = {};
    Recorder m_Recorder;
};
} // namespace

TEST_F(XEventLogTest, StartFillsHeaderAndRegistersBuiltIns)
{
    XEventLog::SetCallback(&m_Recorder);
    EXPECT_EQ(XEventLog::Start(&m_Header), &m_Header);
    EXPECT_EQ(m_Header.uMagic0, 0xBEEF1024u);
    EXPECT_EQ(m_Header.uMagic1, 0xDEAFBABEu);
    EXPECT_EQ(m_Header.uMagic2, 0x98761234u);
    EXPECT_NE(m_Header.uData, 0u);
    EXPECT_EQ(XEventLog::GetHeader(), &m_Header);

    const char* const aBuiltIns[] = {"EventLog.Start",     "EventLog.End",         "EventLog.Marker",
                                     "EventLog.TimeStamp", "EventLog.OpenBracket", "EventLog.CloseBracket"};
    ASSERT_EQ(XEventLog::GetEventCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(XEventLog::GetEventName(i), aBuiltIns[i]);
    EXPECT_EQ(XEventLog::RegisterEvent("Qor.Log"), 6);
    EXPECT_EQ(XEventLog::RegisterEvent("Qor.Log"), 6);
    EXPECT_EQ(XEventLog::RegisterEvent("qor.log"), 7); // names are case-sensitive

    ASSERT_EQ(m_Recorder.m_Events.size(), 1u);
    EXPECT_EQ(m_Recorder.m_Events[0].uToken, XEventLog::GetStartToken());
    EXPECT_EQ(m_Recorder.m_Events[0].uSize, 0u);
}

TEST_F(XEventLogTest, EventsCarryTheirPayloads)
{
    const uint16_t uToken = XEventLog::RegisterEvent("Test.Event");
    XEventLog::SetCallback(&m_Recorder);
    XEventLog::Event(uToken); // not started: dropped
    EXPECT_TRUE(m_Recorder.m_Events.empty());

    XEventLog::Start(&m_Header);
    m_Recorder.m_Events.clear();
    const char aBytes[4] = {'1', '2', '3', '4'};
    XEventLog::Marker("abc");
    XEventLog::EventDataText(uToken, aBytes, 4, "xy");
    XEventLog::EventData(uToken, aBytes, 2);
    XEventLog::OpenBracket("in");
    XEventLog::CloseBracket("out");
    XEventLog::Event(uToken);

    struct Expected
    {
        uint32_t uToken;
        const char* pszPayload;
    };
    const Expected aExpected[] = {
        {XEventLog::GetMarkerToken(), "abc"},      {uToken, "1234xy"}, {uToken, "12"},
        {XEventLog::GetOpenBracketToken(), "in"}, {XEventLog::GetCloseBracketToken(), "out"}, {uToken, ""},
    };
    ASSERT_EQ(m_Recorder.m_Events.size(), std::size(aExpected));
    for (size_t i = 0; i < std::size(aExpected); ++i)
    {
        EXPECT_EQ(m_Recorder.m_Events[i].uToken, aExpected[i].uToken) << i;
        EXPECT_EQ(m_Recorder.m_Events[i].payload, aExpected[i].pszPayload) << i;
        EXPECT_EQ(m_Recorder.m_Events[i].uSize, std::string(aExpected[i].pszPayload).size()) << i;
    }

    AssertCatcher catcher;
    XEventLog::Marker(nullptr);
    EXPECT_TRUE(catcher.Saw("QorStrlen does not handle NULL strings"));
    EXPECT_EQ(m_Recorder.m_Events.size(), std::size(aExpected));
}

TEST_F(XEventLogTest, EndSendsEndEventThenSignal)
{
    XEventLog::Start(&m_Header);
    XEventLog::SetCallback(&m_Recorder);
    XEventLog::End();
    ASSERT_EQ(m_Recorder.m_Events.size(), 2u);
    EXPECT_EQ(m_Recorder.m_Events[0].uToken, XEventLog::GetEndToken());
    EXPECT_EQ(m_Recorder.m_Events[1].uToken, kEventLogEndSignal);
    EXPECT_EQ(m_Recorder.m_Events[1].uSize, kEventLogEndSignalSize);
    EXPECT_TRUE(m_Recorder.m_Events[1].bNullPayload);
    // Events still reach the callback after the end.
    XEventLog::Marker("late");
    EXPECT_EQ(m_Recorder.m_Events.size(), 3u);
    // Without a callback, events are dropped.
    XEventLog::SetCallback(nullptr);
    XEventLog::Marker("lost");
    EXPECT_EQ(m_Recorder.m_Events.size(), 3u);
}

TEST_F(XEventLogTest, TimeStampPrecedesEveryHundredthEvent)
{
    XEventLog::SetCallback(&m_Recorder);
    g_nFakeTicks = 1000; // 1000 ms after the last stamp (0)
    XEventLog::Start(&m_Header); // the first event of the hundred
    const uint16_t uToken = XEventLog::RegisterEvent("Test.Tick");
    for (int i = 0; i < 98; ++i)
        XEventLog::Event(uToken);
    EXPECT_EQ(m_Recorder.m_Events.size(), 99u); // no stamp yet
    XEventLog::Event(uToken);                   // the hundredth
    ASSERT_EQ(m_Recorder.m_Events.size(), 101u);
    const Recorded& stamp = m_Recorder.m_Events[99];
    EXPECT_EQ(stamp.uToken, XEventLog::GetTimeStampToken());
    ASSERT_EQ(stamp.uSize, 4u);
    uint32_t uMs = 0;
    memcpy(&uMs, stamp.payload.data(), 4);
    EXPECT_EQ(uMs, 1000u);
    EXPECT_EQ(m_Recorder.m_Events[100].uToken, uToken);

    // A burst within 3 ms of the last stamp looks again 50 events later.
    g_nFakeTicks = 1002;
    m_Recorder.m_Events.clear();
    for (int i = 0; i < 100; ++i)
        XEventLog::Event(uToken);
    EXPECT_EQ(m_Recorder.m_Events.size(), 100u);
    g_nFakeTicks = 1003;
    for (int i = 0; i < 50; ++i)
        XEventLog::Event(uToken);
    ASSERT_EQ(m_Recorder.m_Events.size(), 151u);
    EXPECT_EQ(m_Recorder.m_Events[149].uToken, XEventLog::GetTimeStampToken());
}

TEST_F(XEventLogTest, NameTableRefusesNamesPastItsRoom)
{
    static std::vector<std::string> s_Names;
    s_Names.clear();
    for (uint32_t i = 0; i <= kEventLogMaxEvents; ++i)
        s_Names.push_back("Event." + std::to_string(i));
    for (uint32_t i = 0; i < kEventLogMaxEvents; ++i)
        ASSERT_EQ(XEventLog::RegisterEvent(s_Names[i].c_str()), i);
    AssertCatcher catcher;
    EXPECT_EQ(XEventLog::RegisterEvent(s_Names[kEventLogMaxEvents].c_str()), kEventTokenInvalid);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(XEventLog::GetEventCount(), kEventLogMaxEvents);
    // Known names still answer.
    EXPECT_EQ(XEventLog::RegisterEvent(s_Names[17].c_str()), 17);

    XEventLog::Start(&m_Header); // its own names do not fit either
    XEventLog::SetCallback(&m_Recorder);
    XEventLog::Event(kEventTokenInvalid);
    XEventLog::Marker("x");
    EXPECT_TRUE(m_Recorder.m_Events.empty());

    EXPECT_EQ(XEventLog::GetEventName(kEventLogMaxEvents), nullptr);
    EXPECT_TRUE(catcher.Saw("uEventToken < s_LogData.m_uRegisteredEventCount"));
}
