// A replay round trip through the real replay manager: a peep's channel
// changes are recorded through the replay target, then played back through
// the "ReplayMan" source with the peep's binder pushed, step by step.
#include <array>
#include <string>
#include <vector>

#include "UserManFixture.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/ReplayInput.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/TaskObject.h"
#include "xapp/TaskManager.h"

namespace
{
// The logical step's order for these subsystems: replay playback, the
// users' update, the end-of-step mark, snapshot requests.
class StepHooks : public TaskManHooks
{
public:
    void ReplayPlayStep() override { ReplayMan::GetInstance()->PlayStep(); }
    // As the input unit runs it: the script feed, the replay source, the
    // match log's targets around the users' update.
    void UsersUpdate() override
    {
        InputScript::StepFeed();
        ReplayInput::Sync();
        ReplayInput::BeginMatchLogStep();
        UserMan::Update();
        ReplayInput::EndMatchLogStep();
    }
    void ReplayEndStep() override { ReplayMan::GetInstance()->EndStep(); }
};

class ReplayInputTest : public UserManFixture
{
protected:
    void SetUp() override
    {
        UserManFixture::SetUp();
        ReplayInput::Register();
        ReplayMan::SetInputHooks(ReplayInput::GetHooks());
        m_pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pEngine->AddRef();
        ASSERT_EQ(m_pEngine->Init(), S_OK);
        m_pEngine->SetSplitMode(true);
        m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        m_pTaskMan->AddRef();
        m_pEngine->AddTask(m_pTaskMan);
        m_pRoot = static_cast<TaskObject*>(TaskObject::QorCreate());
        m_pTaskMan->SetRoot(m_pRoot);
        m_pTaskMan->SetHooks(&m_Hooks);
        m_pReplay = static_cast<ReplayMan*>(ReplayMan::QorCreate());
        m_pReplay->AddRef();
    }
    void TearDown() override
    {
        m_pReplay->Release();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->SetRoot(nullptr);
        m_pEngine->Shutdown();
        m_pEngine->Release();
        m_pTaskMan->Release();
        ReplayMan::SetInputHooks(nullptr);
        ReplayInput::Unregister();
        UserManFixture::TearDown();
    }
    void Step()
    {
        m_pEngine->Update(&m_uTime);
        m_uTime += 33;
    }

    StepHooks m_Hooks;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    TaskObject* m_pRoot = nullptr;
    ReplayMan* m_pReplay = nullptr;
    uint32_t m_uTime = 0;
};
} // namespace

TEST_F(ReplayInputTest, RecordedChannelsPlayBackStepByStep)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    UserMan::SetMainPeep(0);
    ASSERT_NE(InputSystem::FindSource("ReplayMan"), nullptr);
    const char* const apszChannels[] = {"Fire", "WalkLeftRight", "Jump", "AimUpDown"};
    // The keys pressed at each step, and what the GUI saw.
    struct Keys
    {
        float fSpace, fLeft, fRight, fShift, fUp;
    };
    const std::vector<Keys> script = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 0, 1, 0},
        {0, 0, 1, 1, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1},
    };
    auto Apply = [&](const Keys& k) {
        Press(Keyboard(), "Space", k.fSpace);
        Press(Keyboard(), "Left", k.fLeft);
        Press(Keyboard(), "Right", k.fRight);
        Press(Keyboard(), "Lshift", k.fShift);
        Press(Keyboard(), "Up", k.fUp);
    };
    auto Seen = [&]() {
        std::array<float, 4> a;
        for (uint32_t i = 0; i < 4; ++i)
            a[i] = GuiInput(0, apszChannels[i]);
        return a;
    };

    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
    ASSERT_NE(UserMan::GetTarget(0, 0), nullptr);
    Step(); // the snapshot is taken at the end of the first step
    std::vector<std::array<float, 4>> recorded;
    for (const Keys& k : script)
    {
        Apply(k);
        Step();
        recorded.push_back(Seen());
    }
    m_pReplay->Stop();
    EXPECT_EQ(UserMan::GetTarget(0, 0), nullptr);
    EXPECT_GT(m_pReplay->GetCurrent()->GetInputSize(), 0u);

    // Playback: the keyboard is quiet; the peep reads the replay source.
    Apply({0, 0, 0, 0, 0});
    InputBinder* pOwn = UserMan::GetBinder(0);
    ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Playback), S_OK);
    EXPECT_EQ(UserMan::GetBinderAt(0, 1), pOwn);
    Step(); // the snapshot is restored at the end of the first step
    std::vector<std::array<float, 4>> played;
    for (size_t i = 0; i < script.size(); ++i)
    {
        Step();
        played.push_back(Seen());
    }
    m_pReplay->Stop();
    EXPECT_EQ(UserMan::GetBinder(0), pOwn);
    EXPECT_EQ(played, recorded);
    // The script really moved the channels.
    EXPECT_EQ(recorded[2][1], -1.0f);
    EXPECT_EQ(recorded[4][2], 1.0f);
}

// A match's log, fed back through the input script as a replay's view
// feeds it, gives the peep the same channels step by step; its values read
// back as the very floats logged.
TEST_F(ReplayInputTest, AMatchLogFedBackThroughTheScriptRepeatsThePeepsChannels)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    UserMan::SetMainPeep(0);
    const char* const apszChannels[] = {"Fire", "WalkLeftRight", "Jump", "AimUpDown"};
    struct Keys
    {
        float fSpace, fLeft, fRight, fUp;
    };
    const std::vector<Keys> script = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}, {1, 0, 1, 0},
    };
    auto Apply = [&](const Keys& k) {
        Press(Keyboard(), "Space", k.fSpace);
        Press(Keyboard(), "Left", k.fLeft);
        Press(Keyboard(), "Right", k.fRight);
        Press(Keyboard(), "Up", k.fUp);
    };
    auto Seen = [&]() {
        std::array<float, 4> a;
        for (uint32_t i = 0; i < 4; ++i)
            a[i] = GuiInput(0, apszChannels[i]);
        return a;
    };

    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    std::vector<std::array<float, 4>> live;
    for (const Keys& k : script)
    {
        Apply(k);
        Step();
        live.push_back(Seen());
    }
    EXPECT_EQ(m_pReplay->GetMatchStep(), script.size());
    const std::string log = m_pReplay->GetMatchLog();
    EXPECT_NE(log.find("1 0 Fire 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("2 0 WalkLeftRight -1\n"), std::string::npos) << log;
    m_pReplay->EndMatchLog();
    // No match logged: the peep carries no log target.
    Step();
    for (uint32_t i = 0; i < UserMan::kMaxTargets; ++i)
        EXPECT_EQ(UserMan::GetTarget(0, i), nullptr);

    // The view: the keyboard quiet, the log in the feed.
    Apply({0, 0, 0, 0});
    Step();
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(log.data()), static_cast<uint32_t>(log.size())));
    std::vector<std::array<float, 4>> viewed;
    for (size_t i = 0; i < script.size(); ++i)
    {
        Step();
        viewed.push_back(Seen());
    }
    InputScript::StopFeed();
    EXPECT_EQ(viewed, live);

    // Values that are no short decimals come back bit for bit.
    const float afOdd[] = {1e-5f, 0.1f, -1.0f / 3.0f, 9999.999f, -0.0625f};
    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    for (float f : afOdd)
        m_pReplay->LogInput(0, "AimUpDown", f);
    std::vector<InputScript::Event> events;
    const std::string odd = m_pReplay->GetMatchLog();
    m_pReplay->EndMatchLog();
    ASSERT_TRUE(InputScript::Parse(reinterpret_cast<const uint8_t*>(odd.data()), static_cast<uint32_t>(odd.size()),
                                   &events, nullptr))
        << odd;
    ASSERT_EQ(events.size(), std::size(afOdd));
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].fValue, afOdd[i]) << i;
}
