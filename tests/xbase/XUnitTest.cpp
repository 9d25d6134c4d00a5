/*
 * Checks how units and their modules are registered, started and stopped, and how a unit's context
 * supplies a log prefix and streams. The stub modules and the hook append to one shared call log,
 * so a test compares the exact sequence a walk produced. Units and modules are static objects
 * linked into global lists once for the suite, while each test begins with the units stopped and
 * the log empty. The context tests at the end call Start and Stop directly and do not use those
 * lists.
 */
#include "xbase/XUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"

namespace
{
std::vector<std::string> g_Calls;
// Makes FlakyStart return -3 while set; SetUp clears it again before each test.
bool g_bFail = false;

struct RecordingHook : IXUnitHook
{
    int32_t Start(XUnit* pUnit) override
    {
        g_Calls.push_back(std::string(pUnit->pszName) + " hook start");
        return 0;
    }
    int32_t Stop(XUnit* pUnit) override
    {
        g_Calls.push_back(std::string(pUnit->pszName) + " hook stop");
        return 0;
    }
};
RecordingHook g_Hook;

// Defines a start and a stop function for one module name. Both log the name through the #
// operator and return 0, so these modules never end a walk.
#define MODULE_FUNCS(name)                                    \
    int32_t name##Start()                                     \
    {                                                         \
        g_Calls.push_back(#name " start");                    \
        return 0;                                             \
    }                                                         \
    int32_t name##Stop()                                      \
    {                                                         \
        g_Calls.push_back(#name " stop");                     \
        return 0;                                             \
    }
MODULE_FUNCS(High)
MODULE_FUNCS(Mid)
MODULE_FUNCS(Low)
MODULE_FUNCS(Second)

int32_t FlakyStart()
{
    g_Calls.push_back("Flaky start");
    return g_bFail ? -3 : 0;
}

XUnit g_First = {"UnitOne", nullptr, nullptr, nullptr, 0, &g_Hook, false, true};
XUnit g_Second = {"UnitTwo", nullptr, nullptr, nullptr, 0, &g_Hook, false, false};
// With neither hook nor modules this unit logs nothing, so its initialised flag is the only sign
// that a walk reached it.
XUnit g_Bare = {"UnitBare", nullptr, nullptr, nullptr, 0, nullptr, false, false};

// Registered out of priority order on purpose.
XUnitModule g_Mid = {nullptr, "Mid", &MidStart, &MidStop, 10, &g_First};
XUnitModule g_Low = {nullptr, "Low", &LowStart, &LowStop, -100, &g_First};
// Has the same priority as Mid, to test ties, and null functions, which the walks must skip
// without a call.
XUnitModule g_NoStart = {nullptr, "NoStart", nullptr, nullptr, 10, &g_First};
XUnitModule g_High = {nullptr, "High", &HighStart, &HighStop, 120, &g_First};
// Has a start but no stop function, so "Flaky" appears in start sequences and never in stop
// sequences.
XUnitModule g_Flaky = {nullptr, "Flaky", &FlakyStart, nullptr, 5, &g_Second};
XUnitModule g_SecondModule = {nullptr, "Second", &SecondStart, &SecondStop, 0, &g_Second};

class XUnitTest : public ::testing::Test
{
protected:
    // Runs once for the suite, because the lists keep pointing at these static objects between
    // tests and registering a unit again raises an assert.
    static void SetUpTestSuite()
    {
        for (XUnitModule* p : {&g_Mid, &g_Low, &g_NoStart, &g_High, &g_Flaky, &g_SecondModule})
            QorRegisterModule(p);
        QorRegisterUnit(&g_First);
        QorRegisterUnit(&g_Second);
        QorRegisterUnit(&g_Bare);
    }
    void SetUp() override
    {
        // The stop must come before the clear: stopping calls the hooks and stop functions even
        // for units that are not running, and those entries would otherwise open the next test's
        // log.
        QorStopUnits();
        g_Calls.clear();
        g_bFail = false;
    }
    void TearDown() override { QorStopUnits(); }
};
} // namespace

TEST_F(XUnitTest, ModulesRunByDescendingPriority)
{
    std::vector<std::string> names;
    for (XUnitModule* p = g_First.m_pModules; p; p = p->m_pNext)
        names.push_back(p->pszName);
    // Equal priority keeps registration order.
    EXPECT_EQ(names, (std::vector<std::string>{"High", "Mid", "NoStart", "Low"}));

    // Units of equal priority keep registration order, after those already there.
    std::vector<XUnit*> units;
    for (XUnit* p = QorGetFirstUnit(); p; p = p->m_pNext)
        units.push_back(p);
    // The program may hold units registered elsewhere, so only the last three entries are
    // compared.
    ASSERT_GE(units.size(), 3u);
    EXPECT_EQ(std::vector<XUnit*>(units.end() - 3, units.end()), (std::vector<XUnit*>{&g_First, &g_Second, &g_Bare}));
}

TEST_F(XUnitTest, StartInOrderStopInReverse)
{
    EXPECT_EQ(QorStartUnits(), 0);
    // A unit's hook starts before its modules, and one unit is finished before the next begins.
    // NoStart and UnitBare leave no entry.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"UnitOne hook start", "High start", "Mid start", "Low start",
                                                    "UnitTwo hook start", "Flaky start", "Second start"}));
    EXPECT_TRUE(g_First.m_bInitialised);
    EXPECT_TRUE(g_Bare.m_bInitialised); // no modules, no hook: still started

    // A second walk starts nothing that runs.
    g_Calls.clear();
    EXPECT_EQ(QorStartUnits(), 0);
    EXPECT_TRUE(g_Calls.empty());

    EXPECT_EQ(QorStopUnits(), 0);
    // Modules now stop before their unit's hook, the mirror of the start order.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Second stop", "UnitTwo hook stop", "Low stop", "Mid stop",
                                                    "High stop", "UnitOne hook stop"}));
    EXPECT_FALSE(g_First.m_bInitialised);
}

TEST_F(XUnitTest, FirstFailingStartEndsTheWalk)
{
    g_bFail = true;
    // The module's own code comes back unchanged. UnitTwo's hook had already started, yet the unit
    // does not count as initialised.
    EXPECT_EQ(QorStartUnits(), -3);
    EXPECT_TRUE(g_First.m_bInitialised);
    EXPECT_FALSE(g_Second.m_bInitialised);
    EXPECT_FALSE(g_Bare.m_bInitialised);
    EXPECT_EQ(g_Calls.back(), "Flaky start"); // "Second" never ran

    // A later walk retries exactly the units that did not start.
    g_bFail = false;
    g_Calls.clear();
    EXPECT_EQ(QorStartUnits(), 0);
    // UnitTwo begins again from its hook, so a hook's Start can run twice with no Stop between;
    // UnitOne, already initialised, is skipped.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"UnitTwo hook start", "Flaky start", "Second start"}));
    EXPECT_TRUE(g_Bare.m_bInitialised);
}

TEST_F(XUnitTest, StoppingWhatNeverStartedCallsEveryHook)
{
    // SetUp has left all units stopped, so this shows that the stop walk does not consult the
    // initialised flag.
    EXPECT_EQ(QorStopUnits(), 0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Second stop", "UnitTwo hook stop", "Low stop", "Mid stop",
                                                    "High stop", "UnitOne hook stop"}));
}

TEST_F(XUnitTest, RegistrationFaultsKeepListsAcyclic)
{
    AssertCatcher catcher;
    QorRegisterUnit(&g_Second);
    EXPECT_TRUE(catcher.Saw("pIt != pUnit"));
    int n = 0;
    // The bound turns a list that loops back on itself into a failed check instead of a hang.
    for (XUnit* p = QorGetFirstUnit(); p && n < 1000; p = p->m_pNext)
        ++n;
    EXPECT_LT(n, 1000);

    XUnitModule orphan = {nullptr, "Orphan", nullptr, nullptr, 0, nullptr};
    QorRegisterModule(&orphan);
    EXPECT_TRUE(catcher.Saw("pModule->m_pUnit"));
    QorRegisterModule(nullptr);
    EXPECT_TRUE(catcher.Saw("pModule"));

    // Priority 50 puts it ahead of Flaky at 5. It lives on the stack, so it must be unlinked
    // before the test returns.
    XUnitModule temp = {nullptr, "Temp", nullptr, nullptr, 50, &g_Second};
    QorRegisterModule(&temp);
    EXPECT_EQ(g_Second.m_pModules, &temp);
    // g_Flaky is here both the module that followed temp and the new head. A second removal finds
    // nothing and gives null.
    EXPECT_EQ(QorUnregisterModule(&temp), &g_Flaky);
    EXPECT_EQ(QorUnregisterModule(&temp), nullptr);
    EXPECT_EQ(g_Second.m_pModules, &g_Flaky);
}

TEST(XUnitContextTest, PrefixCarriesTheUnitName)
{
    struct Case
    {
        const char* pszName;
        const char* pszPrefix;
    };
    // The name is padded to ten columns before " | ": XBase gets five blanks plus the separator's
    // own. XLandscapes has eleven letters and is not cut, so its bar moves one column right.
    const Case aCases[] = {{"XBase", "XBase      | "}, {"XLandscapes", "XLandscapes | "}, {"", "           | "}};
    for (const Case& c : aCases)
    {
        XUnitContext context;
        XUnit unit = {c.pszName, nullptr, nullptr, nullptr, 0, &context, false, true};
        EXPECT_EQ(context.Start(&unit), 0);
        EXPECT_STREQ(context.GetPrefix(), c.pszPrefix);
        // No log streams until the logging layer installs its factory.
        EXPECT_EQ(context.GetStream(XUnitContext::kInfo), nullptr);
        EXPECT_EQ(context.Stop(&unit), 0);
    }
}

TEST(XUnitContextTest, StreamsComeFromTheInstalledFactory)
{
    // These are static so that the lambdas can use them without a capture; a capturing lambda
    // would not convert to a function pointer.
    static char s_aStreams[4];
    static int s_nDestroyed;
    static bool s_bApplication;
    static const XUnitLogStreamFactory s_Factory = {
        [](XUnitContext::Level eLevel, bool bApplication, const char*) {
            s_bApplication = bApplication;
            // The addresses serve as distinct tokens for streams, one per level, and are only
            // compared, never read through.
            return reinterpret_cast<XEventLogStream*>(&s_aStreams[eLevel]);
        },
        [](XEventLogStream*) { ++s_nDestroyed; }};
    QorSetUnitLogStreamFactory(&s_Factory);
    s_nDestroyed = 0;
    XUnitContext context;
    XUnit unit = {"XPfx", nullptr, nullptr, nullptr, 0, &context, false, false};
    context.Start(&unit);
    EXPECT_FALSE(s_bApplication);
    EXPECT_EQ(context.GetStream(XUnitContext::kError), reinterpret_cast<XEventLogStream*>(&s_aStreams[3]));
    context.Stop(&unit);
    // One destroy call for each of the four levels, after which the context must not hand out the
    // old pointers.
    EXPECT_EQ(s_nDestroyed, 4);
    EXPECT_EQ(context.GetStream(XUnitContext::kError), nullptr);
    // The factory setting is global; left in place it would break the test above, which expects
    // null streams, if that ran later.
    QorSetUnitLogStreamFactory(nullptr);
}
