// The camera manager: arbitration in the logical step, time-outs, the full
// table, the command queue's orders for the switcher, snapshots with the
// rebuilt switcher side, the script functions from assembled scripts and two
// equal runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CameraManTestSupport.h"
#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptChunk.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "support/AssertCatcher.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace
{
class CameraManTest : public CameraManFixture
{
protected:
    uint32_t State(CameraRequestId id) const { return m_pMan->GetRequest(id).m_eState; }
    std::vector<uint8_t> Snapshot()
    {
        std::vector<uint8_t> bytes(m_pMan->GetDataSize() + m_pSwitcher->GetDataSize());
        const uint32_t n = m_pMan->SaveData(bytes.data());
        EXPECT_EQ(n, m_pMan->GetDataSize());
        m_pSwitcher->PreSave();
        EXPECT_EQ(m_pSwitcher->SaveData(bytes.data() + n), m_pSwitcher->GetDataSize());
        return bytes;
    }
};
} // namespace

TEST_F(CameraManTest, ArbitrationPicksTheWinnersOfTheStep)
{
    AssertCatcher asserts;
    // No request at all: tracking and no zoom.
    Step(33);
    EXPECT_EQ(m_pSwitcher->GetCameraValue(), uint32_t(kRequestTypeCamera_Tracking));
    EXPECT_EQ(m_pSwitcher->GetZoomValue(), uint32_t(kRequestTypeZoom_Num));

    // Target and tracking in one step: tracking wins, the target waits and
    // is not honoured until tracking goes.
    const CameraRequestId target = m_pMan->RequestCamera(kRequestTypeCamera_Target);
    const CameraRequestId tracking = m_pMan->RequestCamera(kRequestTypeCamera_Tracking);
    Step(66);
    EXPECT_EQ(m_pMan->GetCameraWinner(), tracking);
    EXPECT_EQ(State(tracking), uint32_t(kRequestState_InControl));
    EXPECT_EQ(State(target), uint32_t(kRequestState_Waiting));
    EXPECT_FALSE(m_pMan->IsRequestHonoured(target));
    EXPECT_TRUE(m_pMan->IsRequestHonoured(tracking));
    Step(99);
    EXPECT_FALSE(m_pMan->IsRequestHonoured(target));
    m_pMan->WithdrawRequest(tracking);
    Step(132);
    EXPECT_EQ(m_pMan->GetCameraWinner(), target);
    EXPECT_TRUE(m_pMan->IsRequestHonoured(target));
    EXPECT_EQ(m_pSwitcher->GetCameraValue(), uint32_t(kRequestTypeCamera_Target));
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Target));
    // A winner of an earlier step that still wins stays in control; one that
    // lost is granted.
    Step(165);
    EXPECT_EQ(State(target), uint32_t(kRequestState_InControl));
    m_pMan->WithdrawRequest(target);

    // Equal zoom values: the lower slot wins; a greater one beats both.
    const CameraRequestId a = m_pMan->RequestZoom(kRequestTypeZoom_Mid);
    const CameraRequestId b = m_pMan->RequestZoom(kRequestTypeZoom_Mid);
    Step(198);
    EXPECT_EQ(m_pMan->GetZoomWinner(), a);
    EXPECT_EQ(State(b), uint32_t(kRequestState_Waiting));
    const CameraRequestId far = m_pMan->RequestZoom(kRequestTypeZoom_Far);
    Step(231);
    EXPECT_EQ(m_pMan->GetZoomWinner(), far);
    EXPECT_EQ(State(a), uint32_t(kRequestState_Granted));
    EXPECT_EQ(m_pSwitcher->GetZoomValue(), uint32_t(kRequestTypeZoom_Far));
    for (CameraRequestId id : {a, b, far})
        m_pMan->WithdrawRequest(id);

    // Three shakes in one step add up and count once each; one of them takes
    // the slot of the withdrawn zoom winner, whose state it must not inherit.
    const CameraRequestId s1 = m_pMan->RequestShake(1.0f);
    m_pMan->RequestShake(2.0f);
    m_pMan->RequestShake(3.5f);
    m_pMan->LogicalUpdate(264);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetShakeAmount(), 6.5f);
    EXPECT_EQ(State(s1), uint32_t(kRequestState_InControl));
    Frame(264);
    Frame(280); // no clip without the resource: the shake is over
    EXPECT_EQ(m_pSwitcher->GetShakeAmount(), 0.0f);
    m_pMan->LogicalUpdate(297);
    EXPECT_EQ(m_pSwitcher->GetShakeAmount(), 0.0f);
    // Only the camera actions resource is missing here.
    for (const std::string& s : asserts.Expressions())
        EXPECT_NE(s.find("Failed to create camera"), std::string::npos) << s;
}

TEST_F(CameraManTest, TimeOutFinishesAtTheFirstStepPastTheExpiry)
{
    Step(1000);
    const CameraRequestId id = m_pMan->RequestCamera(kRequestTypeCamera_Target);
    Step(1033);
    EXPECT_FALSE(m_pMan->TimeOutRequest(id));
    EXPECT_EQ(m_pMan->GetRequest(id).m_Time, 1033u + 1500u);
    // A second call keeps the first expiry.
    Step(1066);
    EXPECT_FALSE(m_pMan->TimeOutRequest(id));
    EXPECT_EQ(m_pMan->GetRequest(id).m_Time, 2533u);
    Step(2533);
    EXPECT_NE(State(id), uint32_t(kRequestState_Finished));
    Step(2566);
    EXPECT_EQ(State(id), uint32_t(kRequestState_Finished));
    EXPECT_TRUE(m_pMan->TimeOutRequest(id));
    // An expired request keeps its slot and wins nothing.
    EXPECT_TRUE(m_pMan->GetRequest(id).IsActive());
    EXPECT_EQ(m_pMan->GetCameraWinner(), kInvalidCameraRequestId);
    EXPECT_EQ(m_pSwitcher->GetCameraValue(), uint32_t(kRequestTypeCamera_Tracking));
    m_pMan->WithdrawRequest(id);
    EXPECT_FALSE(m_pMan->GetRequest(id).IsActive());
}

// A full table hands out the invalid id, and every operation taking an id
// ignores it (and any id above 19) after its report.
TEST_F(CameraManTest, AFullTableAnswersTheInvalidId)
{
    for (uint32_t i = 0; i < CameraMan::kMaxRequests; ++i)
        EXPECT_EQ(m_pMan->RequestShake(0.5f), i);
    AssertCatcher asserts;
    EXPECT_EQ(m_pMan->RequestCamera(kRequestTypeCamera_Target), kInvalidCameraRequestId);
    EXPECT_EQ(m_pMan->RequestZoom(kRequestTypeZoom_Far), kInvalidCameraRequestId);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("i < kMaxRequests"));
    asserts.Clear();
    m_pMan->WithdrawRequest(kInvalidCameraRequestId);
    m_pMan->WithdrawRequest(20);
    EXPECT_FALSE(m_pMan->IsRequestHonoured(kInvalidCameraRequestId));
    EXPECT_FALSE(m_pMan->TimeOutRequest(kInvalidCameraRequestId));
    m_pMan->AdjustZoom(kInvalidCameraRequestId, 5.0f);
    m_pMan->SetTargetPosition({1, 2}, kInvalidCameraRequestId, 1.0f);
    EXPECT_EQ(asserts.Count(), 5u);
    EXPECT_TRUE(asserts.Saw("(0 <= nIndex) && (nIndex < size)"));
    Step(33);
    EXPECT_EQ(m_pMan->GetQueuedCount(), 0u);
}

// The switcher's own table full: the manager keeps -1 as the mapped id and
// orders for it do nothing.
TEST_F(CameraManTest, AFullSwitcherTableLeavesTheRequestUnmapped)
{
    for (uint32_t i = 0; i < kMaxCameraRequests; ++i)
        ASSERT_EQ(m_pSwitcher->CreateShakeRequest(0.0f), int32_t(i));
    const CameraRequestId zoom = m_pMan->RequestZoom(kRequestTypeZoom_Close);
    AssertCatcher asserts;
    Step(33);
    EXPECT_TRUE(asserts.Saw("i < kMaxRequests"));
    EXPECT_EQ(m_pMan->GetMappedId(zoom), -1);
    asserts.Clear();
    const XVector3f before = m_pSwitcher->GetCurrentCamera()->GetDesiredPosition();
    m_pMan->AdjustZoom(zoom, 50.0f);
    m_pMan->WithdrawRequest(zoom);
    Frame(40);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(m_pSwitcher->GetCurrentCamera()->GetDesiredPosition().z, before.z);
    // The slots the test filled are still there.
    EXPECT_TRUE(m_pSwitcher->GetRequest(19).IsActive());
}

// Orders reach the switcher in the frame: a zoom step moves the current
// camera only for the in-control zoom request, the target orders go to the
// target camera only for the winning target request.
TEST_F(CameraManTest, OrdersReachTheSwitcherForInControlRequests)
{
    const CameraRequestId zoom = m_pMan->RequestZoom(kRequestTypeZoom_Mid);
    const CameraRequestId lower = m_pMan->RequestZoom(kRequestTypeZoom_Close);
    Step(33);
    Step(66);
    BaseCamera* pCurrent = m_pSwitcher->GetCurrentCamera();
    const float z0 = pCurrent->GetDesiredPosition().z;
    m_pMan->AdjustZoom(lower, 40.0f); // not in control: nothing
    Frame(70);
    EXPECT_EQ(pCurrent->GetDesiredPosition().z, z0);
    m_pMan->AdjustZoom(zoom, 40.0f);
    Frame(75);
    EXPECT_FLOAT_EQ(pCurrent->GetDesiredPosition().z, z0 + 40.0f);

    const CameraRequestId target = m_pMan->RequestCamera(kRequestTypeCamera_Target);
    // Not yet the winner: ignored silently.
    m_pMan->SetTargetPosition({500, 300}, target, 1.0f);
    EXPECT_EQ(m_pMan->GetQueuedCount(), 1u);
    Step(99);
    Step(132);
    m_pMan->PlaceTargetCamera(700, 400, 350, {0, 0}, target);
    Frame(140);
    auto* pTarget = static_cast<TargetCam*>(m_pSwitcher->GetCamera(kCameraType_Target));
    EXPECT_FLOAT_EQ(pTarget->GetDesiredPosition().x, 700.0f);
    m_pMan->SetTargetPosition({900, 300}, target, 1.0f);
    Frame(150);
    EXPECT_TRUE(pTarget->IsPathRunning());
}

// The snapshot: the 20 slots, the four ids, the enabled byte; a restore
// rebuilds the switcher's table from the slots.
TEST_F(CameraManTest, SnapshotKeepsTheSlotsAndPostLoadRebuildsTheSwitcher)
{
    const CameraRequestId zoom = m_pMan->RequestZoom(kRequestTypeZoom_Far);
    const CameraRequestId cam = m_pMan->RequestCamera(kRequestTypeCamera_Target);
    const CameraRequestId shake = m_pMan->RequestShake(2.5f);
    Step(33);
    EXPECT_EQ(m_pMan->GetDataSize(), 20u * 16u + 16u + 1u);
    std::vector<uint8_t> saved(m_pMan->GetDataSize());
    ASSERT_EQ(m_pMan->SaveData(saved.data()), saved.size());
    // Words 80..83: the zoom winner, the camera winner, the two script ids.
    uint32_t ids[4];
    std::memcpy(ids, saved.data() + 320, 16);
    EXPECT_EQ(ids[0], zoom);
    EXPECT_EQ(ids[1], cam);
    EXPECT_EQ(ids[2], kInvalidCameraRequestId);
    EXPECT_EQ(ids[3], kInvalidCameraRequestId);

    m_pMan->WithdrawRequest(zoom);
    m_pMan->WithdrawRequest(cam);
    m_pMan->RequestShake(9.0f);
    Step(66);
    m_pMan->AdjustZoom(shake, 1.0f); // reported, queued nothing
    ASSERT_EQ(m_pMan->LoadData(saved.data()), saved.size());
    m_pMan->PostLoad();
    EXPECT_EQ(m_pMan->GetQueuedCount(), 0u);
    EXPECT_EQ(m_pMan->GetZoomWinner(), zoom);
    uint32_t uActive = 0;
    for (uint32_t i = 0; i < kMaxCameraRequests; ++i)
    {
        const CameraRequest& r = m_pMan->GetRequest(i);
        if (!r.IsActive())
        {
            EXPECT_EQ(m_pMan->GetMappedId(i), -1);
            continue;
        }
        ++uActive;
        const int32_t nMapped = m_pMan->GetMappedId(i);
        ASSERT_GE(nMapped, 0);
        const SwitcherRequest& s = m_pSwitcher->GetRequest(uint32_t(nMapped));
        EXPECT_EQ(s.m_eType, r.m_eType);
        EXPECT_EQ(s.m_Value, r.m_Value);
    }
    EXPECT_EQ(uActive, 3u);
    EXPECT_FLOAT_EQ(m_pMan->GetRequest(shake).GetShakeAmount(), 2.5f);
    uint32_t uSwitcherActive = 0;
    for (uint32_t i = 0; i < kMaxCameraRequests; ++i)
        uSwitcherActive += m_pSwitcher->GetRequest(i).IsActive() ? 1u : 0u;
    EXPECT_EQ(uSwitcherActive, 3u);
}

// Two runs of the same requests, time-outs, orders and player input end in
// equal snapshot bytes.
TEST_F(CameraManTest, TwoEqualRunsEndInEqualSnapshots)
{
    auto Run = [this] {
        std::vector<CameraRequestId> ids;
        for (uint32_t t = 33; t <= 33u * 200u; t += 33)
        {
            const uint32_t k = t / 33;
            if (k % 7 == 0)
                ids.push_back(m_pMan->RequestCamera(k % 3));
            if (k % 11 == 0)
                ids.push_back(m_pMan->RequestZoom(k % 4 == 0 ? 0 : 2));
            if (k % 13 == 0)
                ids.push_back(m_pMan->RequestShake(float(k % 5) * 0.5f));
            if (k % 17 == 0 && !ids.empty())
                m_pMan->TimeOutRequest(ids.front());
            if (k % 19 == 0 && !ids.empty())
            {
                if (m_pMan->GetRequest(ids.front()).IsActive())
                    m_pMan->WithdrawRequest(ids.front());
                ids.erase(ids.begin());
            }
            if (k % 23 == 0)
                m_pMan->NewTurn();
            if (k % 5 == 0)
                Input(k % 10 == 0 ? 13 : 14, int32_t(k % 13), 1.0f);
            Step(t);
        }
        return Snapshot();
    };
    AssertCatcher asserts;
    const std::vector<uint8_t> first = Run();
    ReleaseManager();
    CreateManager();
    const std::vector<uint8_t> second = Run();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 337u + 69u);
}

namespace
{
// Runs an assembled program in a fresh script system; the value of the
// exported global "Done" afterwards, and the reports.
class CameraScriptTest : public CameraManTest
{
protected:
    void TearDown() override
    {
        Script::Term();
        CameraManTest::TearDown();
    }
    void Run(const std::string& source) { EXPECT_EQ(Execute(source), S_OK); }
    // The program's start; E_FAIL when it does not assemble or load.
    static HRESULT Execute(const std::string& source)
    {
        Script::Term();
        if (XFAILED(Script::Init()))
            return E_FAIL;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(LefAsm::Assemble(source, &bytes, &error)) << error;
        XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        pStream->AddRef();
        StreamReader reader;
        HRESULT hr = reader.Attach(pStream);
        if (XSUCCEEDED(hr))
            hr = Script::LoadChunk("u", reader);
        reader.Close();
        pStream->Release();
        if (XSUCCEEDED(hr))
            hr = Script::Exec("u", nullptr);
        Script::Pump();
        return hr;
    }
    bool Done()
    {
        bool b = false;
        EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&b), S_OK);
        return b;
    }
    static std::string Reports()
    {
        std::string s;
        for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
            s += static_cast<const char*>(Script::GetReportLine(i));
        return s;
    }
    static std::string Lock(bool bLock)
    {
        return std::string(".import LockTheCamera\n.export Done b:0\nPushFalse\n") + (bLock ? "PushTrue" : "PushFalse") +
               "\nCallNative LockTheCamera\nSubSp 1\nPopG Done\nHalt\n";
    }
    static std::string Target(const char* pszZoom)
    {
        return std::string(".import SetCameraTarget\nPushF 500\nPushF 250\nPushS ") + pszZoom +
               "\nPushF 1.5\nCallNative SetCameraTarget\nSubSp 4\nHalt\n";
    }
};
} // namespace

// Lock, poll until honoured (the game channels blocked then), target with
// a zoom (5 and -1 ask for far), unlock; unlocking twice warns and still
// finishes and unblocks.
TEST_F(CameraScriptTest, ScriptsLockTargetAndUnlockTheCamera)
{
    Run(Lock(true));
    EXPECT_FALSE(Done()) << Reports();
    const CameraRequestId lock = m_pMan->GetLockRequest();
    ASSERT_NE(lock, kInvalidCameraRequestId);
    EXPECT_EQ(m_Hooks.m_HudLocks, std::vector<bool>{true});
    EXPECT_TRUE(m_Hooks.m_Blocks.empty());
    // Targeting before the lock has won only warns.
    Run(Target("1"));
    EXPECT_NE(Reports().find("ScriptSetCameraTarget : +++ WARNING +++\n\tattempt to set camera pos without first "
                             "locking/requesting the target camera\n"),
              std::string::npos);
    Step(33);
    Run(Lock(true));
    EXPECT_TRUE(Done());
    EXPECT_EQ(m_pMan->GetLockRequest(), lock);
    EXPECT_EQ(m_Hooks.m_Blocks, std::vector<bool>{true});
    for (const char* pszZoom : {"0", "1", "5", "-1"})
    {
        Run(Target(pszZoom));
        const CameraRequestId zoom = m_pMan->GetScriptZoomRequest();
        ASSERT_NE(zoom, kInvalidCameraRequestId) << pszZoom;
        const uint32_t uWant = pszZoom[0] == '0' ? 0u : pszZoom[0] == '1' ? 1u : 2u;
        EXPECT_EQ(m_pMan->GetRequest(zoom).GetZoomValue(), uWant) << pszZoom;
    }
    uint32_t uZooms = 0;
    for (uint32_t i = 0; i < kMaxCameraRequests; ++i)
        uZooms += m_pMan->GetRequest(i).IsActive() && m_pMan->GetRequest(i).m_eType == kRequestType_Zoom ? 1u : 0u;
    EXPECT_EQ(uZooms, 1u);
    Frame(40);
    auto* pTarget = static_cast<TargetCam*>(m_pSwitcher->GetCamera(kCameraType_Target));
    EXPECT_TRUE(pTarget->IsPathRunning());

    Run(Lock(false));
    EXPECT_TRUE(Done());
    EXPECT_EQ(m_pMan->GetLockRequest(), kInvalidCameraRequestId);
    EXPECT_EQ(m_pMan->GetScriptZoomRequest(), kInvalidCameraRequestId);
    EXPECT_EQ(m_Hooks.m_HudLocks, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_Hooks.m_Blocks, (std::vector<bool>{true, false}));
    Run(Lock(false));
    EXPECT_TRUE(Done());
    EXPECT_NE(Reports().find("ScriptLockCamera : +++ WARNING +++\n\tattempting to withdraw target camera request "
                             "with an invalid request id\n"),
              std::string::npos);
    EXPECT_EQ(m_Hooks.m_Blocks, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(m_Hooks.m_HudLocks.size(), 2u);
}

// Without a camera manager each native fails with the manager's text; the
// simulation leaves the HUD alone.
TEST_F(CameraScriptTest, NativesReportAMissingManagerAndSimulationSkipsTheHud)
{
    m_Hooks.m_bSimulating = true;
    Run(Lock(true));
    EXPECT_TRUE(m_Hooks.m_HudLocks.empty());
    m_pMan->Release();
    m_pMan = nullptr;
    for (const auto& [pszEntry, source] :
         {std::pair<const char*, std::string>{"ScriptLockCameraHookThunk", Lock(true)},
          {"ScriptSetCameraTargetHookThunk", Target("1")},
          {"ScriptPrintTextHookThunk", ".import Print\nPushT \"x\"\nCallNative Print\nSubSp 1\nHalt\n"}})
    {
        Execute(source);
        EXPECT_NE(Reports().find(std::string(pszEntry) + " : *** FAILURE ***\n...there is no CameraMan instance\n"),
                  std::string::npos)
            << Reports();
    }
}
