#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/Property.h"
#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"
#include "support/AssertCatcher.h"

using Log = std::vector<std::string>;

namespace
{
// Records the pumps in order and answers the halt and pause states the test
// sets.
class RecordingHooks : public TaskManHooks
{
public:
    Log m_Calls;
    bool m_bHalted = false;
    bool m_bPaused = false;
    bool m_bSimulating = false;

    void PlatformUpdate() override { m_Calls.push_back("platform"); }
    void ReplayPlayStep() override { m_Calls.push_back("replay-play"); }
    void NetGamePumpFirst() override { m_Calls.push_back("net1"); }
    void UsersUpdate() override { m_Calls.push_back("users"); }
    void LogicalGuiInputUpdate(uint32_t uClock) override { m_Calls.push_back("lgi@" + std::to_string(uClock)); }
    void ReplayEndStep() override { m_Calls.push_back("replay-end"); }
    void NetGamePumpSecond() override { m_Calls.push_back("net2"); }
    void FrontEndStep(uint32_t uStep) override { m_Calls.push_back("fe" + std::to_string(uStep)); }
    void GuiUpdate() override { m_Calls.push_back("gui"); }
    void InGameStepCallback() override { m_Calls.push_back("ingame"); }
    void ScriptPump() override { m_Calls.push_back("script"); }
    void ProcessSnapshotRequests() override
    {
        // Still in the logical mode, with the step over.
        m_Calls.push_back(std::string("snapshots") + (Property::g_Mode == Property::kMode_Logical ? "@logical" : "@?") +
                          (TaskMan::GetInstance()->IsInUpdate() ? "-in-step" : ""));
    }
    bool IsLogicHalted() override { return m_bHalted; }
    bool IsInGameTimePaused() override { return m_bPaused; }
    bool IsSimulatingShot() override { return m_bSimulating; }
    uint32_t GetSimulationTime() override { return 4242; }
};

class ModeRecorder : public TaskObject
{
    QOR_DECLARE_CLASS(ModeRecorder)
public:
    uint32_t m_uLogicalMode = 99, m_uGraphicalMode = 99;
    int32_t LogicalUpdate(uint32_t) override
    {
        m_uLogicalMode = Property::g_Mode;
        return 1;
    }
    int32_t GraphicalUpdate(uint32_t) override
    {
        m_uGraphicalMode = Property::g_Mode;
        return 1;
    }
};
QOR_IMPLEMENT_CLASS(ModeRecorder, TaskObject, nullptr, nullptr)
} // namespace

TEST_F(GameTreeFixture, LogicalStepsEvery33msWalkDepthFirstInInsertionOrder)
{
    LoggingObject* pA = Make("a", m_pRoot);
    Make("a1", pA);
    Make("a2", pA);
    Make("b", m_pRoot);
    Frame(0);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@33", "a:L@33", "a1:L@33", "a2:L@33", "b:L@33", "root:G@0", "a:G@0",
                                   "a1:G@0", "a2:G@0", "b:G@0"}));

    // A 100 ms frame runs the steps due at 33, 66 and 99, then one graphical
    // update with the graphical clock moved by the engine time.
    m_pRoot->m_uUpdates = 0;
    g_FrameworkLog.clear();
    Frame(100);
    EXPECT_EQ(m_pRoot->m_uUpdates, 3u);
    EXPECT_EQ(m_pTaskMan->GetGameClock(), 4 * 33u);
    EXPECT_EQ(m_pTaskMan->GetLogicalTotal(), 4 * 33u);
    EXPECT_EQ(m_pTaskMan->GetGraphicalClock(), 100u);
    EXPECT_EQ(g_FrameworkLog.back(), "b:G@100");

    // 10 ms frames: one logical step about every third frame.
    m_pRoot->m_uUpdates = 0;
    for (uint32_t t = 110; t <= 200; t += 10)
        Frame(t);
    EXPECT_EQ(m_pRoot->m_uUpdates, 3u);
    EXPECT_EQ(m_pTaskMan->GetGraphicalClock(), 200u);
}

TEST_F(GameTreeFixture, SuspendedSubtreeIsSkippedByBothWalksUntilResumed)
{
    LoggingObject* pA = Make("a", m_pRoot);
    Make("a1", pA);
    Make("b", m_pRoot);
    pA->Suspend();
    Frame(0);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@33", "b:L@33", "root:G@0", "b:G@0"}));
    pA->Resume();
    g_FrameworkLog.clear();
    Frame(33);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@66", "a:L@66", "a1:L@66", "b:L@66", "root:G@33", "a:G@33", "a1:G@33",
                                   "b:G@33"}));
}

TEST_F(GameTreeFixture, ObjectRemovingItselfDuringItsUpdateDoesNotStopTheWalk)
{
    LoggingObject* pA = Make("a", m_pRoot);
    LoggingObject* pA1 = Make("a1", pA);
    Make("a1x", pA1);
    Make("a2", pA);
    Make("b", m_pRoot);
    pA1->m_pRemoveFrom = pA;
    pA1->AddRef(); // held here, so it can be inspected after leaving the tree
    Frame(0);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@33", "a:L@33", "a1:L@33", "a1x:S", "a1:S", "a2:L@33", "b:L@33",
                                   "root:G@0", "a:G@0", "a2:G@0", "b:G@0"}));
    EXPECT_EQ(pA1->GetParent(), nullptr);
    EXPECT_EQ(pA1->GetNextSibling(), nullptr);
    EXPECT_EQ(pA1->GetFirstChild(), nullptr);
    EXPECT_EQ(pA1->QorGetRefCount(), 1u);
    pA1->Release();

    // Removing the next sibling: it is shut down and not updated, and the
    // walk goes on after it.
    LoggingObject* pA2 = static_cast<LoggingObject*>(pA->GetFirstChild());
    LoggingObject* pA3 = Make("a3", pA);
    pA2->m_pRemoveFrom = pA;
    pA2->m_pRemoveWhom = pA3;
    Make("a4", pA);
    g_FrameworkLog.clear();
    Frame(33);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@66", "a:L@66", "a2:L@66", "a3:S", "a4:L@66", "b:L@66", "root:G@33",
                                   "a:G@33", "a2:G@33", "a4:G@33", "b:G@33"}));
}

TEST_F(GameTreeFixture, StepPumpsInOrderAndClocksFollowHaltAndPause)
{
    RecordingHooks hooks;
    m_pTaskMan->SetHooks(&hooks);
    const Log pumps = {"platform", "replay-play", "net1", "users", "lgi@0", "replay-end", "net2", "fe33", "gui",
                       "ingame"};

    // Running: the pumps, then the clock, the script and the walk, then the
    // snapshot requests outside the step but still in the logical mode.
    Frame(0);
    Log expected = pumps;
    expected.insert(expected.end(), {"script", "snapshots@logical", "platform"});
    EXPECT_EQ(hooks.m_Calls, expected);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@33", "root:G@0"}));
    EXPECT_EQ(Property::g_Mode, Property::kMode_Outside);

    // Halted: everything is pumped and the requests are processed, but no
    // clock moves and nothing is updated.
    hooks.m_bHalted = true;
    hooks.m_Calls.clear();
    g_FrameworkLog.clear();
    Frame(33);
    expected = pumps;
    expected[4] = "lgi@33";
    expected.insert(expected.end(), {"snapshots@logical", "platform"});
    EXPECT_EQ(hooks.m_Calls, expected);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:G@33"}));
    EXPECT_EQ(m_pTaskMan->GetGameClock(), 33u);
    EXPECT_EQ(m_pTaskMan->GetPausedClock(), 0u);
    EXPECT_EQ(m_pTaskMan->GetLogicalTotal(), 33u);

    // In-game pause: the game clock stands, the paused clock moves, and the
    // tree is still walked with the unchanged game clock.
    hooks.m_bHalted = false;
    hooks.m_bPaused = true;
    g_FrameworkLog.clear();
    Frame(66);
    EXPECT_EQ(g_FrameworkLog, (Log{"root:L@33", "root:G@66"}));
    EXPECT_EQ(m_pTaskMan->GetGameClock(), 33u);
    EXPECT_EQ(m_pTaskMan->GetPausedClock(), 33u);
    EXPECT_EQ(m_pTaskMan->GetLogicalTotal(), 66u);

    // The time: the simulation's clock while the computer player simulates.
    EXPECT_EQ(m_pTaskMan->GetTime(), 33u);
    hooks.m_bSimulating = true;
    EXPECT_EQ(m_pTaskMan->GetTime(), 4242u);
    m_pTaskMan->SetHooks(nullptr);
    EXPECT_EQ(m_pTaskMan->GetTime(), 33u);
}

namespace
{
// Hooks that only halt the logic: the script pump is the default one.
class HaltingHooks : public TaskManHooks
{
public:
    bool m_bHalted = false;
    bool IsLogicHalted() override { return m_bHalted; }
};

// Loads a module whose one fibre counts its runs in the export "Runs" and
// sleeps until the next pump, and starts that fibre.
void StartCountingFibre()
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(LefAsm::Assemble(".import Sleep\n.export Runs u:0\nloop:\nPushG Runs\nIncU\nPopG Runs\nPushU 0\n"
                                 "CallNative Sleep\nSubSp 1\nBru loop\n",
                                 &bytes, &error))
        << error;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader reader;
    ASSERT_EQ(reader.Attach(pStream), S_OK);
    ASSERT_EQ(Script::LoadChunk("counter", reader), S_OK);
    reader.Close();
    pStream->Release();
    ASSERT_EQ(Script::Exec("counter", nullptr), S_OK);
}

uint32_t Runs()
{
    uint32_t n = 0xDEADBEEF;
    Script::FindGlobal(Script::Token::CalcHash("Runs")).GetUint(&n);
    return n;
}
} // namespace

// The step pumps the script machine once per 33 ms step by itself, unless
// the logic is halted; with the script system not started it pumps nothing.
TEST_F(GameTreeFixture, EveryLogicalStepPumpsTheScriptsOnce)
{
    Frame(0);
    ASSERT_EQ(Script::Init(), S_OK);
    StartCountingFibre();
    Frame(33);
    EXPECT_EQ(Runs(), 1u);
    Frame(133);
    EXPECT_EQ(Runs(), 4u);

    HaltingHooks hooks;
    m_pTaskMan->SetHooks(&hooks);
    Frame(166);
    EXPECT_EQ(Runs(), 5u);
    hooks.m_bHalted = true;
    Frame(199);
    EXPECT_EQ(Runs(), 5u);
    m_pTaskMan->SetHooks(nullptr);
    Script::Term();
    Frame(232);
    EXPECT_FALSE(Script::IsInitialised());
}

TEST_F(GameTreeFixture, PropertyModeIsLogicalOrGraphicalDuringTheStepsAndOutsideBetween)
{
    ModeRecorder* pRecorder = static_cast<ModeRecorder*>(ModeRecorder::QorCreate());
    m_pTaskMan->AddChild(m_pRoot, pRecorder);
    Frame(0);
    EXPECT_EQ(pRecorder->m_uLogicalMode, uint32_t(Property::kMode_Logical));
    EXPECT_EQ(pRecorder->m_uGraphicalMode, uint32_t(Property::kMode_Graphical));
    EXPECT_EQ(Property::g_Mode, uint32_t(Property::kMode_Outside));

    // A step entered from another step's mode is reported (and run).
    AssertCatcher catcher;
    Property::SetMode(Property::kMode_Graphical);
    m_pTaskMan->LogicalUpdate(0);
    EXPECT_TRUE(catcher.Saw("(g_Mode == kMode_Outside) || (Mode == kMode_Outside)"));
    EXPECT_EQ(Property::g_Mode, uint32_t(Property::kMode_Outside));
}

TEST_F(GameTreeFixture, TreeOperationsRefuseWrongParents)
{
    AssertCatcher catcher;
    LoggingObject* pA = Make("a", m_pRoot);
    LoggingObject* pB = Make("b", m_pRoot);
    LoggingObject* pA1 = Make("a1", pA);

    struct Case
    {
        const char* pszWhat;
        TaskObject* pParent;
        TaskObject* pChild;
        const char* pszReport;
    };
    const Case addCases[] = {
        {"null parent", nullptr, pA1, "Invalid Parent"},
        {"null child", pA, nullptr, "Invalid Child"},
        {"child of another parent", pB, pA1, "Child already has a parent"},
        {"the root", pA1, m_pRoot, "Child already has a parent"},
        {"itself", pB, pB, "Child already has a parent"},
    };
    for (const Case& c : addCases)
    {
        catcher.Clear();
        EXPECT_FALSE(m_pTaskMan->AddChild(c.pParent, c.pChild)) << c.pszWhat;
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
    }
    // An ancestor below its own descendant would make a cycle.
    LoggingObject* pLoose = Make("loose", nullptr);
    pLoose->AddRef();
    ASSERT_TRUE(m_pTaskMan->AddChild(pA1, pLoose));
    m_pTaskMan->RemoveChild(pA1, pLoose);
    catcher.Clear();
    EXPECT_TRUE(m_pTaskMan->AddChild(pLoose, Make("x", nullptr)));
    EXPECT_FALSE(m_pTaskMan->AddChild(pLoose->GetFirstChild(), pLoose));
    EXPECT_TRUE(catcher.Saw("Child is the parent or one of its ancestors"));

    // RemoveChild of a node that is not the parent's child touches nothing.
    catcher.Clear();
    g_FrameworkLog.clear();
    EXPECT_FALSE(m_pTaskMan->RemoveChild(pB, pA1));
    EXPECT_TRUE(catcher.Saw("Child does not belong to the parent"));
    EXPECT_TRUE(g_FrameworkLog.empty());
    EXPECT_EQ(pA->GetFirstChild(), pA1);
    EXPECT_EQ(pA1->GetParent(), pA);

    m_pTaskMan->RemoveChildren(pLoose);
    pLoose->Release();
}

TEST_F(GameTreeFixture, MoveChildToEndAndRemoveChildKeepTheOrder)
{
    LoggingObject* pA = Make("a", m_pRoot);
    LoggingObject* pB = Make("b", m_pRoot);
    LoggingObject* pC = Make("c", m_pRoot);
    auto order = [&] {
        std::string s;
        for (TaskObject* p = m_pRoot->GetFirstChild(); p; p = p->GetNextSibling())
            s += static_cast<LoggingObject*>(p)->m_Name;
        return s;
    };
    m_pTaskMan->MoveChildToEnd(m_pRoot, pC); // already last
    EXPECT_EQ(order(), "abc");
    m_pTaskMan->MoveChildToEnd(pA, pB); // not a child of a
    EXPECT_EQ(order(), "abc");
    m_pTaskMan->MoveChildToEnd(m_pRoot, pA);
    EXPECT_EQ(order(), "bca");
    EXPECT_TRUE(m_pTaskMan->RemoveChild(m_pRoot, pC));
    EXPECT_EQ(order(), "ba");
    EXPECT_TRUE(m_pTaskMan->RemoveChild(m_pRoot, pB));
    EXPECT_EQ(order(), "a");
    EXPECT_EQ(g_FrameworkLog, (Log{"c:S", "b:S"}));
}

TEST_F(GameTreeFixture, SaveAndLoadRoundTripTheTreeBitForBit)
{
    LoggingObject* pA = Make("a", m_pRoot);
    LoggingObject* pB = Make("b", m_pRoot);
    pB->m_Data = {1, 2, 3, 4}; // GetDataSize 5
    pA->Suspend();
    Frame(0);
    Frame(33);
    ASSERT_EQ(m_pTaskMan->GetGameClock(), 66u);

    // 4 bytes of clock, then root, a and b in pre-order, no separators.
    ASSERT_EQ(m_pTaskMan->GetTreeStateSize(), 4u + 1u + 1u + 5u);
    std::vector<uint8_t> state(11, 0xEE);
    ASSERT_EQ(m_pTaskMan->SaveState(state.data(), 11), 11u);
    const uint32_t uClock = 66;
    std::vector<uint8_t> expected(4);
    std::memcpy(expected.data(), &uClock, 4);
    expected.insert(expected.end(), {0, 1, 0, 1, 2, 3, 4});
    EXPECT_EQ(state, expected);

    // Change everything, load, and the tree says the same bytes again; the
    // graphical clock takes the saved game clock.
    pA->Resume();
    pB->m_Data = {9, 9, 9, 9};
    Frame(66);
    Frame(99);
    ASSERT_TRUE(m_pTaskMan->LoadState(state.data(), 11));
    EXPECT_EQ(m_pTaskMan->GetGameClock(), 66u);
    EXPECT_EQ(m_pTaskMan->GetGraphicalClock(), 66u);
    EXPECT_TRUE(pA->IsSuspended());
    std::vector<uint8_t> again(11);
    ASSERT_EQ(m_pTaskMan->SaveState(again.data(), 11), 11u);
    EXPECT_EQ(again, state);
}

TEST_F(GameTreeFixture, StateOfAnotherShapeIsRefusedBeforeAnythingIsOverwritten)
{
    AssertCatcher catcher;
    LoggingObject* pA = Make("a", m_pRoot);
    pA->m_Data = {7, 7};
    std::vector<uint8_t> state(m_pTaskMan->GetTreeStateSize());
    ASSERT_EQ(state.size(), 4u + 1u + 3u);
    ASSERT_EQ(m_pTaskMan->SaveState(state.data(), static_cast<uint32_t>(state.size())), state.size());

    // One object more: the saved state is too short for this tree.
    Make("b", m_pRoot);
    pA->m_Data = {5, 5};
    Frame(0);
    const uint32_t uClock = m_pTaskMan->GetGameClock();
    EXPECT_FALSE(m_pTaskMan->LoadState(state.data(), static_cast<uint32_t>(state.size())));
    EXPECT_TRUE(catcher.Saw("LoadState: the state's size does not match the tree"));
    EXPECT_EQ(pA->m_Data, (std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(m_pTaskMan->GetGameClock(), uClock);

    // A buffer too small to save into is refused as well.
    catcher.Clear();
    std::vector<uint8_t> small(5, 0xEE);
    EXPECT_EQ(m_pTaskMan->SaveState(small.data(), 5), 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(5, 0xEE));
    EXPECT_TRUE(catcher.Saw("SaveState: the buffer is smaller than the tree's state"));
}

TEST_F(GameTreeFixture, LockedTreeAndDisabledCreationAreReported)
{
    AssertCatcher catcher;
    m_pTaskMan->SetLocked(true);
    Make("a", m_pRoot);
    EXPECT_TRUE(catcher.Saw("!m_bLocked"));
    m_pTaskMan->SetLocked(false);

    catcher.Clear();
    g_CreationEnabled = 0;
    LoggingObject* pLate = Make("late", nullptr);
    g_CreationEnabled = 1;
    EXPECT_TRUE(catcher.Saw("g_CreationEnabled"));
    pLate->AddRef();
    pLate->Release();

    // A second game task manager is reported; the first stays the instance.
    catcher.Clear();
    TaskMan* pSecond = static_cast<TaskMan*>(TaskMan::QorCreate());
    pSecond->AddRef();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    EXPECT_EQ(TaskMan::GetInstance(), m_pTaskMan);
    pSecond->Release();
    EXPECT_EQ(TaskMan::GetInstance(), m_pTaskMan);
}

TEST_F(GameTreeFixture, BirthMessageResetsTheManager)
{
    Frame(0);
    ASSERT_EQ(m_pTaskMan->GetGameClock(), 33u);
    m_pRoot->AddRef();
    // Added to the engine manager again, it is born again: the root is
    // released and the clocks are 0.
    m_pEngine->RemoveTask(m_pTaskMan->GetTaskId());
    Frame(33);
    m_pEngine->AddTask(m_pTaskMan);
    EXPECT_EQ(m_pTaskMan->GetRoot(), nullptr);
    EXPECT_EQ(m_pTaskMan->GetGameClock(), 0u);
    EXPECT_EQ(m_pTaskMan->GetLogicalTotal(), 0u);
    EXPECT_EQ(m_pRoot->QorGetRefCount(), 1u);
    m_pTaskMan->SetRoot(m_pRoot);
    m_pRoot->Release();
}

namespace
{
// A logging object that runs an action once, in its next logical update.
class ActingObject : public LoggingObject
{
    QOR_DECLARE_CLASS(ActingObject)
public:
    std::function<void()> m_Act;
    int32_t LogicalUpdate(uint32_t uClock) override
    {
        LoggingObject::LogicalUpdate(uClock);
        if (m_Act)
        {
            std::function<void()> act = std::move(m_Act);
            m_Act = nullptr;
            act();
        }
        return 1;
    }
};
QOR_IMPLEMENT_CLASS(ActingObject, LoggingObject, nullptr, nullptr)
} // namespace

// A tree that stood still over a step is walked down a kept order; an update
// that changes the tree hands the rest of the walk back to the links. Each
// change here is made once from inside a walk over the kept order and once
// from inside a walk by the links (the tree changed just before), and both
// must update and shut down the same objects in the same order.
TEST_F(GameTreeFixture, WalkOverTheKeptOrderGoesOnAsTheLinkWalkWhenAnUpdateChangesTheTree)
{
    using Nodes = std::map<std::string, ActingObject*>;
    TaskMan& tm = *m_pTaskMan;
    auto remove = [&](Nodes& n, const char* pszParent, const char* pszChild) {
        TaskObject* pParent = std::string(pszParent) == "root" ? static_cast<TaskObject*>(m_pRoot) : n[pszParent];
        return [&tm, pParent, pChild = n[pszChild]] { tm.RemoveChild(pParent, pChild); };
    };
    const std::vector<std::pair<const char*, std::function<void(Nodes&)>>> scenarios = {
        {"a1 removes itself", [&](Nodes& n) { n["a1"]->m_Act = remove(n, "a", "a1"); }},
        {"a1x removes a2", [&](Nodes& n) { n["a1x"]->m_Act = remove(n, "a", "a2"); }},
        {"a1y removes its parent a1", [&](Nodes& n) { n["a1y"]->m_Act = remove(n, "a", "a1"); }},
        {"a removes b", [&](Nodes& n) { n["a"]->m_Act = remove(n, "root", "b"); }},
        {"a removes itself", [&](Nodes& n) { n["a"]->m_Act = remove(n, "root", "a"); }},
        {"a2 removes a3 and c", [&](Nodes& n) {
             n["a2"]->m_Act = [this, &tm, a = n["a"], a3 = n["a3"], c = n["c"]] {
                 tm.RemoveChild(a, a3);
                 tm.RemoveChild(m_pRoot, c);
             };
         }},
        {"a1 adds to itself", [&](Nodes& n) {
             n["a1"]->m_Act = [this, a1 = n["a1"]] { Make("new", a1); };
         }},
        {"a1y adds to the root", [&](Nodes& n) { n["a1y"]->m_Act = [this] { Make("new", m_pRoot); }; }},
        {"c adds to itself", [&](Nodes& n) { n["c"]->m_Act = [this, c = n["c"]] { Make("new", c); }; }},
        {"b1 moves a to the end", [&](Nodes& n) {
             n["b1"]->m_Act = [this, &tm, a = n["a"]] { tm.MoveChildToEnd(m_pRoot, a); };
         }},
        {"a1x moves a2 to the end", [&](Nodes& n) {
             n["a1x"]->m_Act = [&tm, a = n["a"], a2 = n["a2"]] { tm.MoveChildToEnd(a, a2); };
         }},
        {"a1x suspends b, a2 resumes it", [&](Nodes& n) {
             n["a1x"]->m_Act = [b = n["b"]] { b->Suspend(); };
             n["a2"]->m_Act = [b = n["b"]] { b->Resume(); };
         }},
        {"a suspends a1y and b1", [&](Nodes& n) {
             n["a"]->m_Act = [a1y = n["a1y"], b1 = n["b1"]] {
                 a1y->Suspend();
                 b1->Suspend();
             };
         }},
    };

    auto run = [&](bool bKeptOrder, const std::function<void(Nodes&)>& arm) {
        tm.RemoveChildren(m_pRoot);
        Nodes n;
        auto make = [&](const char* pszName, const char* pszParent) {
            auto* p = static_cast<ActingObject*>(ActingObject::QorCreate());
            p->m_Name = pszName;
            tm.AddChild(pszParent ? static_cast<TaskObject*>(n[pszParent]) : m_pRoot, p);
            n[pszName] = p;
        };
        make("a", nullptr);
        make("a1", "a");
        make("a1x", "a1");
        make("a1y", "a1");
        make("a2", "a");
        make("a3", "a");
        make("b", nullptr);
        make("b1", "b");
        make("c", nullptr);
        tm.LogicalUpdate(0);
        tm.LogicalUpdate(0);
        if (!bKeptOrder)
            tm.RemoveChild(m_pRoot, Make("changed", m_pRoot));
        g_FrameworkLog.clear();
        tm.SetGameClock(0);
        arm(n);
        for (int i = 0; i < 3; ++i)
            tm.LogicalUpdate(0);
        std::string log;
        for (const std::string& line : g_FrameworkLog)
            log += line + " ";
        return log;
    };
    for (const auto& [pszName, arm] : scenarios)
    {
        const std::string links = run(false, arm);
        const std::string kept = run(true, arm);
        EXPECT_EQ(kept, links) << pszName;
    }
}
