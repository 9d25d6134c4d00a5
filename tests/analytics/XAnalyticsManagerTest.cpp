/*
 * Checks the analytics managers against a fake kit that writes the calls it gets as lines of text
 * into g_Calls, so a test can compare the whole sequence. MakeKit is the factory the adapter under
 * test calls, and FakeTicks replaces the clock so that elapsed times are exact. The call list and
 * the tick count are shared globals, so a test clears the list before it compares.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/XAnalyticsManager.h"
#include "analytics/XAnalyticsUnit.h"
#include "support/AssertCatcher.h"
#include "support/UnitLogCheck.h"
#include "xbase/Win32Timer.h"

namespace
{
std::vector<std::string> g_Calls;
uint64_t g_uTicks = 0;
uint64_t FakeTicks()
{
    return g_uTicks;
}

class FakeKit : public IXAnalyticsKit
{
public:
    ~FakeKit() override { g_Calls.push_back("destroyed"); }
    void StartSession() override { g_Calls.push_back("start"); }
    void AddTime(float f) override { g_Calls.push_back("time " + std::to_string(f)); }
    void View() override { g_Calls.push_back("view"); }
    void Play() override { g_Calls.push_back("play"); }
    void Custom(const char* g, const char* n, uint8_t u) override
    {
        // The brackets make an empty group visible. A null group could not be put into a
        // std::string, so the adapter has to pass empty text instead.
        g_Calls.push_back("custom [" + std::string(g) + "] " + n + " " + std::to_string(u));
    }
    void LevelCounter(const char* n, const char* l, uint8_t u) override
    {
        g_Calls.push_back("counter " + std::string(n) + " " + l + " " + std::to_string(u));
    }
    void LevelAverage(const char* n, const char* l, int32_t v, uint8_t u) override
    {
        g_Calls.push_back("average " + std::string(n) + " " + l + " " + std::to_string(v) + " " + std::to_string(u));
    }
    void LevelRange(const char* n, const char* l, int32_t v, uint8_t u) override
    {
        g_Calls.push_back("range " + std::string(n) + " " + l + " " + std::to_string(v) + " " + std::to_string(u));
    }
};

IXAnalyticsKit* MakeKit(int32_t nGameId, const char* pszKey)
{
    g_Calls.push_back("make " + std::to_string(nGameId) + " " + pszKey);
    return new FakeKit;
}

template <class T>
T* Make()
{
    // The create function's result is taken as the interface first and then cast down to T, so T
    // has to derive from IXAnalyticsManager. The added reference is the test's own and needs a
    // Release.
    T* p = static_cast<T*>(static_cast<IXAnalyticsManager*>(T::c_class.GetCreateFunction()()));
    p->AddRef();
    return p;
}
} // namespace

TEST(XAnalyticsManagerTest, TheNullManagerAnswersNotImplemented)
{
    XAnalyticsManager* p = Make<XAnalyticsManager>();
    EXPECT_EQ(p->Start(1, "k"), E_NOTIMPL);
    EXPECT_EQ(p->LogCustom("a", nullptr, true), E_NOTIMPL);
    EXPECT_EQ(p->LogLevelRange("a", 1, 2, false), E_NOTIMPL);
    EXPECT_EQ(p->Stop(), E_NOTIMPL);
    p->Release();
    // The test's reference is gone by now; once the registry lets go of the singleton too, the
    // static instance pointer has to be null.
    QorGetRezur()->ReleaseSingleton(CLSID_XAnalyticsManager);
    EXPECT_EQ(XAnalyticsManager::c_pTheInstance, nullptr);
}

TEST(XAnalyticsManagerTest, AdapterForwardsToTheKit)
{
    g_Calls.clear();
    XPlaytomicAnalyticsManager* p = Make<XPlaytomicAnalyticsManager>();
    // Before a start, or without a kit, logging fails.
    EXPECT_EQ(p->LogView(), E_FAIL);
    EXPECT_EQ(p->Update(0), E_FAIL);
    {
        AssertCatcher catcher;
        EXPECT_EQ(p->Start(123456, "0123456789abcdef"), E_FAIL); // no kit installed
    }
    XPlaytomicAnalyticsManager::SetKitFactory(&MakeKit);
    ASSERT_EQ(p->Start(123456, "0123456789abcdef"), S_OK);
    p->LogView();
    p->LogPlay();
    p->LogCustom("Bazooka", nullptr, true);
    p->LogCustom("Bazooka", "Shop", false);
    p->LogLevelCounter("Deaths", 7, false);
    p->LogLevelAverage("RestartTime", "Mission", 12, true);
    p->LogLevelRange("Shots", -3, 4, false);
    // LogCustom takes the name before the group while the kit takes the group first, and the level
    // number 7 arrives as text.
    const std::vector<std::string> expected = {"make 123456 0123456789abcdef", "start", "view", "play",
                                               "custom [] Bazooka 1", "custom [Shop] Bazooka 0",
                                               "counter Deaths 7 0", "average RestartTime Mission 12 1",
                                               "range Shots -3 4 0"};
    EXPECT_EQ(g_Calls, expected);

    // The first update after the start passes one second; later ones the
    // time since the previous update.
    g_Calls.clear();
    // At 1000 ticks per second the 500 ticks below are 0.5 s. Update gets 0 both times, so the
    // time has to come from this clock.
    QorSetTickSource(&FakeTicks, 1000);
    p->Update(0);
    g_uTicks += 500;
    p->Update(0);
    // Cleared before the ASSERT below, which on failure would leave the test at once with the fake
    // clock in place.
    QorSetTickSource(nullptr, 0);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0], "time 1.000000");
    EXPECT_EQ(g_Calls[1], "time 0.500000");

    {
        AssertCatcher catcher;
        // A running kit blocks a second start, and it stays in use until Stop destroys it below.
        EXPECT_EQ(p->Start(1, "again"), E_FAIL);
        EXPECT_TRUE(catcher.Saw("m_PlaytomicInst == NULL"));
    }
    EXPECT_EQ(p->Stop(), S_OK);
    EXPECT_EQ(g_Calls.back(), "destroyed");
    EXPECT_EQ(p->LogPlay(), E_FAIL);
    // The factory is set on the class, not on the object, so it would outlast this test.
    XPlaytomicAnalyticsManager::SetKitFactory(nullptr);
    p->Release();
    QorGetRezur()->ReleaseSingleton(CLSID_XPlaytomicAnalyticsManager);
    EXPECT_EQ(XPlaytomicAnalyticsManager::c_pTheInstance, nullptr);
}

TEST(XAnalyticsManagerTest, UnitLogGetters)
{
    ExpectUnitLogGetters(&g_XAnalyticsUnit, {&XAnalytics::QorGetInfoStream, &XAnalytics::QorGetDebugStream,
                                             &XAnalytics::QorGetWarningStream, &XAnalytics::QorGetErrorStream});
}
