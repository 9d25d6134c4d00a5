#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Payloads/PayloadTestSupport.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"

namespace
{
// What the GUI users were handed: every channel of each user.
struct GuiRecord
{
    static inline float s_afInput[UserMan::kMaxGuiUsers][InputSystem::kChannelLimit] = {};
    static UserManGuiLink Link()
    {
        UserManGuiLink link;
        link.pfnSetInput = [](uint32_t u, uint32_t c, float f) {
            if (u < UserMan::kMaxGuiUsers && c < InputSystem::kChannelLimit)
                s_afInput[u][c] = f;
        };
        return link;
    }
};

// A target that counts what reaches it (as the replay's recorder would).
class CountingTarget : public InputTarget
{
public:
    void SetInput(int32_t nChannel, float fValue) override { ++m_uCalls; }
    uint32_t m_uCalls = 0;
};

// Three teams, the second and third played by the computer; local players
// for the first two only. The user manager over the game's channel table.
class AIGrubManTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        m_pTaskMan->SetHooks(nullptr);
        AILinks::Install(true);
        MatchSpecBuild::Fill(3, 4, 1, 6, false);
        MatchSpec::SetTeamCpuCharacter(1, "Normal");
        MatchSpec::SetTeamCpuCharacter(2, "Rookie");
        std::memset(GuiRecord::s_afInput, 0, sizeof(GuiRecord::s_afInput));
        InputSystem::Init();
        UserMan::SetGuiLink(GuiRecord::Link());
        UserMan::Init();
        m_uHuman = UserMan::AddPeep();
        m_uComputer = UserMan::AddPeep();
        ASSERT_LT(m_uComputer, UserMan::kMaxPeeps);
        UserMan::SetPeepSlot(m_uHuman, 0);
        UserMan::SetPeepSlot(m_uComputer, 1);
    }
    void TearDown() override
    {
        if (AISimulationManager::IsSimulating())
            AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        InputScript::StopFeed();
        if (m_pAi)
        {
            m_pTaskMan->RemoveChildren(m_pAi);
            m_pAi->Shutdown();
            m_pAi->Release();
            m_pAi = nullptr;
        }
        UserMan::Term();
        UserMan::SetGuiLink(UserManGuiLink());
        InputSystem::Clear();
        AILinks::Install(false);
        PayloadFixture::TearDown();
    }
    // The manager, the teams bound, the computer team's turn.
    void StartAi()
    {
        Start();
        m_pAi = QorNewTask<AIMan>();
        m_pAi->AddRef();
        m_pAi->Initialise();
        m_pTurnStats->SetTeamIndex(1);
        m_pAi->PrepareTeams();
    }
    AIGrubMan& Hands() { return *AIGrubMan::GetInstance(); }
    static float Gui(uint32_t uPeep, const char* pszChannel)
    {
        const int32_t nUser = UserMan::GetGuiUser(uPeep);
        const int32_t nChannel = InputSystem::FindChannel(pszChannel);
        return nUser >= 0 && nChannel >= 0 ? GuiRecord::s_afInput[nUser][nChannel] : -99.0f;
    }

    AIMan* m_pAi = nullptr;
    uint32_t m_uHuman = 0;
    uint32_t m_uComputer = 0;
};

// A written slot reaches the computer team's player at its next
// evaluation, or in the same step once pushed; the human's player never
// hears it. Releasing zeroes every action, those no slot names too.
TEST_F(AIGrubManTest, SlotsReachTheComputerTeamsPlayerAtItsNextEvaluationOrWhenPushed)
{
    PAYLOAD_NEEDS_DATA();
    AssertCatcher asserts;
    StartAi();
    // The third team has no local player: reported, nothing bound.
    EXPECT_TRUE(asserts.Saw("uPeepIndex < kMaxPeeps"));
    asserts.Clear();
    ASSERT_NE(Hands().GetSource(), nullptr);
    EXPECT_EQ(InputSystem::FindSource("AI"), Hands().GetSource());
    EXPECT_EQ(Hands().GetSource()->GetValueCount(), InputSystem::GetChannelCount());

    Hands().SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 0.0f);
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 1.0f);
    EXPECT_EQ(Gui(m_uHuman, "Fire"), 0.0f);
    // Within the step.
    Hands().SetInput(AIGrubMan::kSlot_Jump, 1.0f);
    EXPECT_EQ(Gui(m_uComputer, "Jump"), 0.0f);
    Hands().PushInputNow();
    EXPECT_EQ(Gui(m_uComputer, "Jump"), 1.0f);
    EXPECT_EQ(Hands().GetInput(AIGrubMan::kSlot_Jump), 1.0f);

    // Every action of the source, the weapon panel's among them.
    const int32_t nPanel = InputSystem::FindChannel("EquipPanel");
    ASSERT_GE(nPanel, 0);
    Hands().GetSource()->SetValue(uint32_t(nPanel), 1.0f);
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "EquipPanel"), 1.0f);
    Hands().ReleaseAll();
    for (uint32_t i = 0; i < Hands().GetSource()->GetValueCount(); ++i)
        EXPECT_EQ(Hands().GetSource()->GetValue(i), 0.0f) << i;
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "EquipPanel"), 0.0f);
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 0.0f);
    EXPECT_EQ(asserts.Count(), 0u);

    // A slot outside the eight is reported and writes channel 0.
    Hands().SetInput(8, 0.5f);
    EXPECT_TRUE(asserts.Saw("Unrecognized action requested"));
    EXPECT_EQ(Hands().GetSource()->GetValue(0), 0.5f);
}

// The computer's player keeps its own any-input source: a press through
// the "AI" source raises its "AnyInput" channel a step later, which is what
// ends a hot seat.
TEST_F(AIGrubManTest, AComputerPressRaisesItsPlayersAnyInput)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    UserMan::Update();
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "AnyInput"), 0.0f);
    Hands().SetInput(AIGrubMan::kSlot_WalkLeftRight, -1.0f);
    UserMan::Update();
    UserMan::Update();
    EXPECT_NE(Gui(m_uComputer, "AnyInput"), 0.0f);
    Hands().SetInput(AIGrubMan::kSlot_WalkLeftRight, 0.0f);
    UserMan::Update();
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "AnyInput"), 0.0f);
}

// A push made while the computer player simulates reaches the player's
// GUI input but none of its input targets (the replay records nothing);
// outside a simulation the targets hear it.
TEST_F(AIGrubManTest, ASimulatedPushRecordsNothing)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    QorPtr<CountingTarget> pTarget(new CountingTarget);
    UserMan::AddTarget(pTarget.Get(), m_uComputer);
    Property::SetMode(Property::kMode_Simulation);
    AISimulationManager::GetInstance()->BeginSimulation();
    AISimulationManager::GetInstance()->TakeSnapshot();
    Hands().SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    Hands().PushInputNow();
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 1.0f);
    EXPECT_EQ(pTarget->m_uCalls, 0u);
    AISimulationManager::GetInstance()->EndSimulation();
    Property::SetMode(Property::kMode_Outside);
    // The bracket put the source back.
    EXPECT_EQ(Hands().GetInput(AIGrubMan::kSlot_Fire), 0.0f);
    Hands().SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    Hands().PushInputNow();
    EXPECT_GT(pTarget->m_uCalls, 0u);
    UserMan::RemoveTarget(pTarget.Get(), m_uComputer);
}

// A scripted run feeds the human's player and leaves the computer team's
// player to the "AI" source.
TEST_F(AIGrubManTest, TheScriptFeedLeavesTheComputerTeamsPlayerBoundToTheAiSource)
{
    PAYLOAD_NEEDS_DATA();
    StartAi();
    // The feed starts after the computer's binding, as a run's does.
    const std::string script = "0 0 Fire 1\n0 1 Fire 1\n";
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(script.data()), uint32_t(script.size())));
    InputScript::StepFeed();
    UserMan::Update();
    EXPECT_EQ(Gui(m_uHuman, "Fire"), 1.0f);
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 0.0f);
    Hands().SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    UserMan::Update();
    EXPECT_EQ(Gui(m_uComputer, "Fire"), 1.0f);
}
} // namespace
