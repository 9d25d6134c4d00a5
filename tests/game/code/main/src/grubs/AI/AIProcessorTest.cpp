// The turn processor's program: what a turn pushes, how the acting and
// thinking passes share the stack, the waits' and presses' timing, and
// what a dying grub or a failed move does to the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../Grubs/GrubManTestSupport.h"
#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "script/ScriptDatum.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/UISettings.h"
#include "grubs/framework/Property.h"
#include "support/AssertCatcher.h"

TEST(AIProcessorFigures, ThinkLimitAndWalkBudget)
{
    // A 30 s turn.
    EXPECT_FLOAT_EQ(AIProcessor::ComputeThinkLimit(30.0f, 25.0f), 10.0f);
    EXPECT_FLOAT_EQ(AIProcessor::ComputeThinkLimit(30.0f, 12.0f), 18.0f);
    struct Case
    {
        uint32_t uElapsedMs;
        uint32_t uBudget;
    };
    // WalkSpeed 36: 6 a second, at most 9 seconds' worth, less a second of
    // margin at the end of the turn.
    const Case cases[] = {{0, 54}, {25000, 24}, {28000, 6}, {29000, 0}, {40000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AIProcessor::ComputeWalkBudget(30.0f, c.uElapsedMs, 36.0f), c.uBudget) << c.uElapsedMs;
}

namespace
{
// Two teams of one grub in round 0 (30 s turns), the second's grub the
// turn's; the computer player's helpers with plain weights, and the "AI"
// input source over the game's channels.
class AIProcessorTest : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        BuildRound({1, 1});
        MatchSpec::SetRoundTurnTime(0, 30);
        StartManager();
        MakeCurrent(1, 0);
        m_pMan->SetCurrentGrub();
        InputSystem::Init();
        UserMan::Init(); // the game's channels
        for (AIShotScore& w : m_aShotWeights)
            w.TimeOut = 12.0f;
        m_pShots = std::make_unique<AIShotMan>(m_aShotWeights);
        const AINodeScore aNodeWeights[AIWeights::kNumLevels] = {};
        m_pNodes = std::make_unique<AINodeMan>(aNodeWeights);
        const float aafPriorities[AIWeights::kNumMoods][kEquip_Max] = {};
        const float afTests[kEquip_Max] = {};
        m_pPriorities = std::make_unique<AIEquipPriorityList>(aafPriorities, afTests);
        m_pHands = std::make_unique<AIGrubMan>();
        m_pHands->Initialise();
        ASSERT_GE(m_pHands->GetSlotChannel(AIGrubMan::kSlot_Fire), 0);
        m_pProcessor = std::make_unique<AIProcessor>();
    }
    void TearDown() override
    {
        m_pProcessor.reset();
        m_pHands.reset();
        m_pPriorities.reset();
        m_pNodes.reset();
        m_pShots.reset();
        UserMan::Term();
        InputSystem::Clear();
        GrubManTest::Fixture::TearDown();
    }
    AIStack& Stack() { return m_pProcessor->GetStack(); }
    std::vector<uint32_t> Words()
    {
        std::vector<uint32_t> words;
        for (int32_t i = 0; i <= Stack().GetSp(); ++i)
            words.push_back(Stack().Peek(-i));
        return words;
    }
    // A shot to play, chosen.
    void Choose(int32_t EquipID, int32_t nNode = 0)
    {
        AIShot s;
        s.Clear();
        s.EquipID = EquipID;
        s.m_Node = nNode;
        s.fTotalScore = 50.0f;
        m_pShots->RecordShot(s);
        m_pShots->ChooseShot(1);
    }

    AIShotScore m_aShotWeights[AIWeights::kNumLevels] = {};
    std::unique_ptr<AIShotMan> m_pShots;
    std::unique_ptr<AINodeMan> m_pNodes;
    std::unique_ptr<AIEquipPriorityList> m_pPriorities;
    std::unique_ptr<AIGrubMan> m_pHands;
    std::unique_ptr<AIProcessor> m_pProcessor;
};
} // namespace

TEST_F(AIProcessorTest, StartTurnPushesTheTurnProgramEvenOnALeftoverStack)
{
    AssertCatcher Catcher;
    m_pProcessor->StartTurn();
    EXPECT_EQ(Catcher.Count(), 0u);
    const std::vector<uint32_t> program = {kAICommand_Think_AssessSituation, kAICommand_Think_CrateSearch,
                                           kAICommand_Think_FindBestShot, kAICommand_Pad_CancelHotseat,
                                           kAICommand_Shot_TakeShot};
    EXPECT_EQ(Words(), program);
    // 30 s less the character's 12 s.
    EXPECT_FLOAT_EQ(m_pProcessor->GetThinkLimit(), 18.0f);

    m_pProcessor->StartTurn();
    EXPECT_TRUE(Catcher.Saw("AIProcessor::StartTurn() - Stack not empty!"));
    EXPECT_EQ(Stack().GetSp(), 9);
    EXPECT_EQ(Stack().Peek(), uint32_t(kAICommand_Think_AssessSituation));
}

TEST_F(AIProcessorTest, WaitsAndPressesTakeTheirSteps)
{
    // One second: popped at its 32nd execution.
    Stack().Push(kAICommand_Wait_OneSecond);
    int nRuns = 0;
    while (!Stack().IsEmpty() && nRuns < 100)
    {
        m_pProcessor->LogicUpdate();
        ++nRuns;
    }
    EXPECT_EQ(nRuns, 32);

    // Dismissing the hot seat outside it pushes nothing; in it, Left is
    // pressed for one step.
    Stack().Push(kAICommand_Pad_CancelHotseat);
    m_pProcessor->LogicUpdate();
    EXPECT_TRUE(Stack().IsEmpty());
    m_pProcessor->SetHotSeat(true);
    Stack().Push(kAICommand_Pad_CancelHotseat);
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(Words(), (std::vector<uint32_t>{kAICommand_Pad_PressLeft, kAICommand_Pad_ReleaseLeft}));
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_WalkLeftRight), -1.0f);
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_WalkLeftRight), 0.0f);

    // Each press sets its slot and pops.
    struct Case
    {
        uint32_t uCommand;
        uint32_t uSlot;
        float fValue;
    };
    const Case cases[] = {
        {kAICommand_Pad_PressRight, AIGrubMan::kSlot_WalkLeftRight, 1.0f},
        {kAICommand_Pad_PressDown, AIGrubMan::kSlot_AimUpDown, -1.0f},
        {kAICommand_Pad_PressSquare, AIGrubMan::kSlot_Jump, 1.0f},
        {kAICommand_Pad_PressCross, AIGrubMan::kSlot_Fire, 1.0f},
        {kAICommand_Pad_ReleaseCross, AIGrubMan::kSlot_Fire, 0.0f},
        {kAICommand_Pad_PressTargetSelect, AIGrubMan::kSlot_TargetSelect, 1.0f},
        {kAICommand_Pad_PressGrubSelectSelect, AIGrubMan::kSlot_Fire, 1.0f},
        {kAICommand_Pad_PressGrubSelectCycle, AIGrubMan::kSlot_FuseNext, 1.0f},
        {kAICommand_Pad_ReleaseFuseNext, AIGrubMan::kSlot_FuseNext, 0.0f},
    };
    for (const Case& c : cases)
    {
        Stack().Push(c.uCommand);
        m_pProcessor->LogicUpdate();
        EXPECT_TRUE(Stack().IsEmpty()) << std::hex << c.uCommand;
        EXPECT_EQ(m_pHands->GetInput(c.uSlot), c.fValue) << std::hex << c.uCommand;
    }
}

TEST_F(AIProcessorTest, TheActingPassLeavesThinkingAloneAndThinkingIsBounded)
{
    for (int i = 0; i < 4; ++i)
        Stack().Push(kAICommand_Think_Start);
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(Stack().GetSp(), 3);
    EXPECT_EQ(m_pProcessor->GetElapsed(), 33u);

    // Two light thinking words per update.
    m_pProcessor->ResetWork();
    EXPECT_EQ(m_pProcessor->ThinkUpdate(), 33);
    EXPECT_EQ(Stack().GetSp(), 1);
    m_pProcessor->ResetWork();
    m_pProcessor->ThinkUpdate();
    EXPECT_TRUE(Stack().IsEmpty());

    // A word that is no command is reported and stays.
    AssertCatcher Catcher;
    Stack().Push(7);
    m_pProcessor->LogicUpdate();
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(Catcher.Count(), 2u);
    EXPECT_EQ(Stack().GetSp(), 0);
}

TEST_F(AIProcessorTest, ADyingGrubEmptiesTheProgramAndLetsGoOfEverything)
{
    MatchSpec::SetTeamCpuCharacter(1, "Veteran");
    Stack().Push(kAICommand_Shot_TakeShot);
    Stack().Push(kAICommand_Wait_OneSecond);
    m_pHands->SetInput(AIGrubMan::kSlot_Fire, 1.0f);
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(Stack().GetSp(), 1);
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 1.0f);
    m_pMan->GetCurrentGrub()->GetData().m_State = kGrubState_Dying;
    m_pProcessor->LogicUpdate();
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 0.0f);
}

TEST_F(AIProcessorTest, TakeShotPushesTheItemsSequence)
{
    AssertCatcher Catcher; // no team stock in this round: the ammunition check reports
    Choose(kEquip_Bazooka);
    Stack().Push(kAICommand_Shot_TakeShot);
    m_pProcessor->LogicUpdate();
    const std::vector<uint32_t> bazooka = {
        kAICommand_Move_ShotWalk, kAICommand_Shot_SelectEquip, kAICommand_Shot_SetFuseTime,
        kAICommand_Shot_FaceShotDirection, kAICommand_Shot_Aim, kAICommand_Shot_PowerUp,
        kAICommand_Wait_EquipDeployed, kAICommand_Wait_OneUpdate, kAICommand_Wait_OneUpdate,
        kAICommand_Think_RetreatQuick};
    EXPECT_EQ(Words(), bazooka);

    // An item no sequence plays is reported and pushes nothing.
    Stack().Reset();
    m_pShots->ClearShots();
    Choose(kEquip_Surrender);
    Stack().Push(kAICommand_Shot_TakeShot);
    m_pProcessor->LogicUpdate();
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_TRUE(Catcher.Saw("Unhandled take shot"));
}

TEST_F(AIProcessorTest, AFailedMoveReplansByTheShotPhase)
{
    struct Case
    {
        int32_t nPhase;
        bool bInTurn;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        // No walk budget is left in this round's grub (no walk speed): the
        // search is redone from where the grub stands.
        {AIShotMan::kFirstShot, true,
         {kAICommand_Wait_GrubIdle, kAICommand_Think_RedoFindBestShot, kAICommand_Shot_TakeShot}},
        {AIShotMan::kSecondShot, true,
         {kAICommand_Wait_GrubIdle, kAICommand_Think_FindNextShot, kAICommand_Shot_TakeShot}},
        {AIShotMan::kAfterShot, true, {kAICommand_Think_RetreatQuick}},
        {AIShotMan::kFirstShot, false, {}},
    };
    for (const Case& c : cases)
    {
        Stack().Push(kAICommand_Wait_OneSecond);
        m_pShots->SetShotPhase(c.nPhase);
        m_pProcessor->SetInTurn(c.bInTurn);
        m_pProcessor->Replan();
        EXPECT_EQ(Words(), c.words) << c.nPhase;
        if (c.bInTurn)
        {
            EXPECT_EQ(m_pProcessor->GetThinkLimit(), 0.0f);
        }
        Stack().Reset();
    }
}

namespace
{
class PauseHooks : public TaskManHooks
{
public:
    bool IsInGameTimePaused() override { return m_bPaused; }
    bool m_bPaused = true;
};
uint32_t s_uThinkingMode = ~0u;
void NoteMode(bool bAfter)
{
    if (!bAfter)
        s_uThinkingMode = Property::g_Mode;
}
} // namespace

TEST_F(AIProcessorTest, TheManagerThinksInTheSimulationModeAndNotWhilePaused)
{
    PauseHooks Hooks;
    m_pTaskMan->SetHooks(&Hooks);
    AIMan* pAi = QorNewTask<AIMan>();
    pAi->AddRef();
    AIProcessor::SetThinkObserver(&NoteMode);
    s_uThinkingMode = ~0u;
    Stack().Push(kAICommand_Think_Start);
    Property::SetMode(Property::kMode_Logical);

    EXPECT_EQ(pAi->LogicalUpdate(0), 33);
    EXPECT_EQ(Stack().GetSp(), 0);
    EXPECT_EQ(s_uThinkingMode, ~0u);
    EXPECT_EQ(Property::g_Mode, uint32_t(Property::kMode_Logical));

    Hooks.m_bPaused = false;
    pAi->LogicalUpdate(0);
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_EQ(s_uThinkingMode, uint32_t(Property::kMode_Simulation));
    EXPECT_EQ(Property::g_Mode, uint32_t(Property::kMode_Logical));

    Property::SetMode(Property::kMode_Outside);
    AIProcessor::SetThinkObserver(nullptr);
    pAi->Release();
    m_pTaskMan->SetHooks(nullptr);
}

// The movement search takes the parachute up only before the shot: it must
// hear of the turn's phase with the shot search, or after the shot it would
// take the parachute up while the fired weapon is still deployed.
TEST_F(AIProcessorTest, TheMovementSearchHearsOfTheShotPhaseWithTheShotSearch)
{
    AssertCatcher Catcher; // this round's grub has no walk data: the search may report
    PauseHooks Hooks;
    Hooks.m_bPaused = false;
    m_pTaskMan->SetHooks(&Hooks);
    AIMan* pAi = QorNewTask<AIMan>();
    pAi->AddRef();
    Property::SetMode(Property::kMode_Logical);

    m_pNodes->SetShotPhase(AIShotMan::kAfterShot);
    m_pProcessor->StartTurn();
    EXPECT_EQ(m_pNodes->GetShotPhase(), int32_t(AIShotMan::kFirstShot));

    Stack().Reset();
    Stack().Push(kAICommand_Think_RetreatQuick);
    pAi->LogicalUpdate(0);
    EXPECT_EQ(m_pShots->GetShotPhase(), int32_t(AIShotMan::kAfterShot));
    EXPECT_EQ(m_pNodes->GetShotPhase(), int32_t(AIShotMan::kAfterShot));

    Stack().Reset();
    Property::SetMode(Property::kMode_Outside);
    pAi->Release();
    m_pTaskMan->SetHooks(nullptr);
}

// Powering up holds Fire until the stored power reaches the shot's; the
// gadget hears of the release a step or more later and stores its own
// growing charge until then, so the exact power is stored again until it
// stays (the gadget fired with it).
TEST_F(AIProcessorTest, PowerUpStoresTheExactPowerUntilTheGadgetFiresWithIt)
{
    UISettings* pSettings = QorNewTask<UISettings>();
    pSettings->AddRef();
    Choose(kEquip_Bazooka);
    m_pShots->GetSelectedShot()->fPower = 0.5f; // no power error in these weights
    Stack().Push(kAICommand_Shot_PowerUp);
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 1.0f);
    pSettings->SetShotPower(0.3f); // charging
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 1.0f);
    pSettings->SetShotPower(0.6f); // past the shot's power: let go
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 0.0f);
    EXPECT_EQ(pSettings->GetShotPower(), 0.5f);
    EXPECT_EQ(Stack().Peek(), uint32_t(kAICommand_Shot_PowerUp));
    pSettings->SetShotPower(0.63f); // the gadget has not heard yet
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(pSettings->GetShotPower(), 0.5f);
    EXPECT_FALSE(Stack().IsEmpty());
    m_pProcessor->LogicUpdate(); // it fired with the stored power
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_EQ(pSettings->GetShotPower(), 0.5f);
    pSettings->Release();
}

// What the program waits on a gadget for ends by a time-out at the
// latest: a gadget that never answers the press (the grub select gadget
// kept quiet, and its turn stood still to the end) and a charge that never
// rises are given up on, and a move whose grub never comes to rest is
// checked after the grub-idle time-out, so the program plays on to its
// retreat well inside the turn.
TEST_F(AIProcessorTest, WaitsOnAGadgetOrALandingThatNeverComeEndByTheirTimeOuts)
{
    const auto RunsUntilEmpty = [&](uint32_t uCap) {
        uint32_t uRuns = 0;
        while (!Stack().IsEmpty() && uRuns < uCap)
        {
            m_pProcessor->LogicUpdate();
            ++uRuns;
        }
        return uRuns;
    };
    Stack().Push(kAICommand_Wait_GadgetResponded);
    EXPECT_EQ(RunsUntilEmpty(2000), AIProcessor::kGadgetResponseTimeoutMs / AIProcessor::kStepMs + 2);

    UISettings* pSettings = QorNewTask<UISettings>();
    pSettings->AddRef();
    Choose(kEquip_Bazooka);
    m_pShots->GetSelectedShot()->fPower = 0.5f;
    pSettings->SetShotPower(0.0f);
    Stack().Push(kAICommand_Shot_PowerUp);
    uint32_t uHeld = 0;
    for (uint32_t u = 0; u < 2000 && !Stack().IsEmpty(); ++u)
    {
        m_pProcessor->LogicUpdate();
        uHeld += m_pHands->GetInput(AIGrubMan::kSlot_Fire) != 0.0f ? 1u : 0u;
        if (m_pHands->GetInput(AIGrubMan::kSlot_Fire) != 0.0f)
            pSettings->SetShotPower(0.0f); // the gadget charges nothing
    }
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_EQ(uHeld, AIProcessor::kMaxChargeSteps);
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_Fire), 0.0f);
    pSettings->Release();

    // The grub never stands on walkable ground: the move is checked after
    // the time-out and, the grub being on its node, ends there.
    Grub* pGrub = m_pMan->GetCurrentGrub();
    ASSERT_NE(pGrub, nullptr);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    pGrub->GetPosition(x, y, z);
    m_pNodes->Reset(x, y);
    pGrub->GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_OnWalkableGround);
    Stack().Push(0);
    Stack().Push(kAICommand_Move_CheckResult);
    EXPECT_EQ(RunsUntilEmpty(2000), AIProcessor::kMaxLandingSteps + 1);
}

// Each computer turn leaves one line in the log: what it played and what its
// thinking took, or what held a turn that played nothing (a turn the rules
// took from its grub before it played says so).
TEST_F(AIProcessorTest, TheTurnsRecordNamesWhatItPlayedOrWhatHeldIt)
{
    EXPECT_FALSE(m_pProcessor->FinishTurnRecord(nullptr)) << "no computer turn is open";

    // A turn still thinking at its end.
    m_pProcessor->StartTurn();
    for (int i = 0; i < 3; ++i)
        m_pProcessor->LogicUpdate();
    AIProcessor::TurnRecord r;
    ASSERT_TRUE(m_pProcessor->FinishTurnRecord(&r));
    EXPECT_FALSE(m_pProcessor->FinishTurnRecord(nullptr)) << "closed once";
    EXPECT_EQ(r.m_uSteps, 3u);
    EXPECT_EQ(r.m_uEnd, uint32_t(AIProcessor::TurnRecord::kEnd_Thinking));
    EXPECT_EQ(r.m_uTeam, 1u);
    EXPECT_EQ(r.m_uTurnSteps, 30000u / 33u);

    // A turn that plays its shot at its fifth step.
    Stack().Reset();
    m_pProcessor->StartTurn();
    Stack().Reset();
    Choose(kEquip_Bazooka);
    m_pShots->GetSelectedShot()->m_fEnemyDamage = 34.4f;
    for (int i = 0; i < 4; ++i)
        m_pProcessor->LogicUpdate();
    Stack().Push(kAICommand_Shot_TakeShot);
    m_pProcessor->LogicUpdate();
    ASSERT_TRUE(m_pProcessor->FinishTurnRecord(&r));
    EXPECT_EQ(r.m_uEnd, uint32_t(AIProcessor::TurnRecord::kEnd_Played));
    EXPECT_EQ(r.m_nItem, kEquip_Bazooka);
    EXPECT_EQ(r.m_uPlayedAtStep, 5u);
    Stack().Reset();

    // A turn the rules take from its grub before it plays (hurt as it
    // begins): the shot its thinking still goes on to take is not the
    // turn's, and the record says the turn was taken. Once played, the turn
    // leaving the run (its retreat) keeps what was played.
    for (const bool bPlayedFirst : {false, true})
    {
        SCOPED_TRACE(bPlayedFirst ? "played, then the retreat" : "taken before the play");
        m_pProcessor->StartTurn();
        Stack().Reset();
        Choose(kEquip_Bazooka);
        m_pProcessor->LogicUpdate();
        if (bPlayedFirst)
        {
            Stack().Push(kAICommand_Shot_TakeShot);
            m_pProcessor->LogicUpdate();
        }
        Grub* pGrub = m_pMan->GetCurrentGrub();
        ASSERT_NE(pGrub, nullptr);
        ASSERT_TRUE(pGrub->IsActive());
        pGrub->SetActive(false);
        Stack().Push(kAICommand_Shot_TakeShot);
        m_pProcessor->LogicUpdate();
        pGrub->SetActive(true);
        ASSERT_TRUE(m_pProcessor->FinishTurnRecord(&r));
        EXPECT_EQ(r.m_uEnd, uint32_t(bPlayedFirst ? AIProcessor::TurnRecord::kEnd_Played
                                                  : AIProcessor::TurnRecord::kEnd_TurnTaken));
        EXPECT_EQ(r.m_nItem, bPlayedFirst ? kEquip_Bazooka : -1);
        Stack().Reset();
    }

    struct Case
    {
        AIProcessor::TurnRecord record;
        const char* pszLine;
    };
    AIProcessor::TurnRecord played;
    played.m_uTeam = 1;
    played.m_uGrub = 0;
    played.m_uSteps = 390;
    played.m_uThinkSteps = 120;
    played.m_nItem = kEquip_Bazooka;
    played.m_fPredictedDamage = 34.4f;
    played.m_uPlayedAtStep = 250;
    played.m_uTurnSteps = 909;
    played.m_uEnd = AIProcessor::TurnRecord::kEnd_Played;
    AIProcessor::TurnRecord held = played;
    held.m_nItem = -1;
    held.m_fPredictedDamage = 0.0f;
    held.m_uThinkSteps = 909;
    held.m_uSteps = 909;
    held.m_uEnd = AIProcessor::TurnRecord::kEnd_Thinking;
    AIProcessor::TurnRecord nobody = held;
    nobody.m_uThinkSteps = 2;
    nobody.m_uSteps = 40;
    nobody.m_uEnd = AIProcessor::TurnRecord::kEnd_NoTarget;
    AIProcessor::TurnRecord taken = nobody;
    taken.m_uThinkSteps = 12;
    taken.m_bTaken = true;
    taken.m_uEnd = AIProcessor::TurnRecord::kEnd_TurnTaken;
    const Case cases[] = {
        {played, "AITurn team 1 grub 0 item Bazooka damage 34 think 120 of 390 steps (30%) played at step 250 of 909"},
        {held, "AITurn team 1 grub 0 item - damage 0 think 909 of 909 steps (100%) played nothing: still thinking"},
        {nobody, "AITurn team 1 grub 0 item - damage 0 think 2 of 40 steps (5%) played nothing: no target"},
        {taken,
         "AITurn team 1 grub 0 item - damage 0 think 12 of 40 steps (30%) played nothing: the turn was taken first"},
    };
    for (const Case& c : cases)
    {
        char szLine[256];
        AIProcessor::FormatTurnRecord(c.record, szLine, sizeof(szLine));
        EXPECT_STREQ(szLine, c.pszLine);
    }
}

// Aiming presses the aim key until the helper's angle passes the shot's,
// then sets the exact angle; the gadget hears of the release a step later
// and turns the aim once more, so the exact angle is set again until it
// stays put, and only then is the aim done.
TEST_F(AIProcessorTest, AimHoldsTheExactAngleUntilItStaysPut)
{
    const bool bRegistered = QorGetRezur()->FindClass(AimAngleHelper::c_class.GetClassGuid()) != nullptr;
    if (!bRegistered)
        QorGetRezur()->RegisterClass(&AimAngleHelper::c_class);
    // Only the helpers: every gadget kind is served by a class nobody
    // registered, so no gadget is made (other tests' classes stay unused).
    static const GUID kNoClass = {};
    for (int32_t Kind = 0; Kind < kGadget_Max; ++Kind)
        GadgetMan::ServeKindWith(Kind, &kNoClass);
    GadgetMan* pGadgets = QorNewTask<GadgetMan>();
    pGadgets->AddRef();
    {
        // No item files in this bed: their loading is reported and skipped.
        AssertCatcher catcher;
        pGadgets->Initialise();
    }
    for (int32_t Kind = 0; Kind < kGadget_Max; ++Kind)
        GadgetMan::ServeKindWith(Kind, nullptr);
    for (int32_t Kind = 0; Kind < kGadget_Max; ++Kind)
        EXPECT_EQ(pGadgets->GetGadget(Kind), nullptr);
    AimAngleHelper* pAim = pGadgets->GetAimAngleHelper();
    ASSERT_NE(pAim, nullptr);
    const char kGadget[] = "Gadget = { AimAngleHelper = { Style = \"Press\"; LoopStyle = \"None\"; Speed = 1.0; "
                           "UseFacing = true; ShowReticle = false; Wedges = { W = { Dir = \"MinToMax\"; Min = -90.0; "
                           "Max = 90.0; Anim = \"\"; } } } }";
    Script::Datum* pDatum = Script::Datum::LoadText(kGadget, uint32_t(std::strlen(kGadget)), "test");
    ASSERT_NE(pDatum, nullptr);
    pAim->LoadSettings(pDatum, 0.0f);
    pDatum->Release();
    Grub* pGrub = m_pMan->GetCurrentGrub();
    ASSERT_NE(pGrub, nullptr);
    pGrub->SetFacing(1);
    pAim->SetAimAngle(1, 0.0f);

    Choose(kEquip_Bazooka);
    m_pShots->GetSelectedShot()->fAimAngle = 40.0f;
    Stack().Push(kAICommand_Shot_Aim);
    m_pProcessor->LogicUpdate();
    const float fPress = m_pHands->GetInput(AIGrubMan::kSlot_AimUpDown);
    EXPECT_NE(fPress, 0.0f) << "the aim key is pressed towards 40";
    pAim->SetAimAngle(1, 20.0f); // turning
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_AimUpDown), fPress);
    pAim->SetAimAngle(1, 41.0f); // past the shot's angle: let go, set it
    m_pProcessor->LogicUpdate();
    EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_AimUpDown), 0.0f);
    EXPECT_NEAR(pAim->GetAimAngle(1), 40.0f, AIProcessor::kAimTolerance);
    EXPECT_EQ(Stack().Peek(), uint32_t(kAICommand_Shot_Aim));
    pAim->SetAimAngle(1, 41.0f); // the gadget had not heard of the release
    m_pProcessor->LogicUpdate();
    EXPECT_NEAR(pAim->GetAimAngle(1), 40.0f, AIProcessor::kAimTolerance);
    EXPECT_FALSE(Stack().IsEmpty());
    m_pProcessor->LogicUpdate(); // it stayed: the aim is done
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_NEAR(pAim->GetAimAngle(1), 40.0f, AIProcessor::kAimTolerance);

    // A gadget that never lets the angle rest is given up after the limit.
    Stack().Push(kAICommand_Shot_Aim);
    m_pShots->GetSelectedShot()->fAimAngle = 10.0f;
    pAim->SetAimAngle(1, 5.0f);
    uint32_t uUpdates = 0;
    for (; uUpdates < 100 && !Stack().IsEmpty(); ++uUpdates)
    {
        m_pProcessor->LogicUpdate();
        pAim->SetAimAngle(1, 12.0f);
    }
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_LE(uUpdates, AIProcessor::kMaxReleaseSteps + 3);

    // An aim the key does not bring round: one it turns away from the
    // shot's angle (as an aim left from the last turn's item was turned),
    // one it does not move. Either ends at the shot's angle.
    struct Case
    {
        const char* pszName;
        float fStep; // what each press does to the angle
        uint32_t uMaxUpdates;
    };
    const Case cases[] = {
        {"turned away", 1.0f, AIProcessor::kMaxReleaseSteps + 4},
        {"not moved", 0.0f, AIProcessor::kMaxAimSteps + AIProcessor::kMaxReleaseSteps + 4},
    };
    for (const Case& c : cases)
    {
        // Another word first, so that the aim starts afresh.
        Stack().Push(kAICommand_Shot_AdjustAim);
        m_pProcessor->LogicUpdate();
        Stack().Push(kAICommand_Shot_Aim);
        m_pShots->GetSelectedShot()->fAimAngle = 30.0f;
        pAim->SetAimAngle(1, 43.0f);
        float fAngle = 43.0f;
        uUpdates = 0;
        for (; uUpdates < 1000 && !Stack().IsEmpty(); ++uUpdates)
        {
            m_pProcessor->LogicUpdate();
            if (m_pHands->GetInput(AIGrubMan::kSlot_AimUpDown) != 0.0f)
            {
                fAngle += c.fStep;
                pAim->SetAimAngle(1, fAngle);
            }
        }
        EXPECT_TRUE(Stack().IsEmpty()) << c.pszName;
        EXPECT_LE(uUpdates, c.uMaxUpdates) << c.pszName;
        EXPECT_NEAR(pAim->GetAimAngle(1), 30.0f, AIProcessor::kAimTolerance) << c.pszName;
        EXPECT_EQ(m_pHands->GetInput(AIGrubMan::kSlot_AimUpDown), 0.0f) << c.pszName;
    }

    pGadgets->Shutdown();
    m_pTaskMan->RemoveChildren(pGadgets);
    pGadgets->Release();
    if (!bRegistered)
        QorGetRezur()->UnregisterClass(&AimAngleHelper::c_class);
}


// A grub with an object on it stays at the turn's start: its selection is
// confirmed and the escape search follows; without one (and no object over
// it) the probe finds nothing.
TEST_F(AIProcessorTest, AGrubUnderAnObjectConfirmsItselfAndThenTriesToEscape)
{
    AssertCatcher catcher;
    Grub* pGrub = m_pMan->GetCurrentGrub();
    ASSERT_NE(pGrub, nullptr);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    pGrub->GetPosition(x, y, z);
    EXPECT_FALSE(AIProcessor::ProbeUnderObject(pGrub, x, y, nullptr));
    pGrub->GetData().m_FlagsB |= kGrubB_StandingOnPayload;
    EXPECT_TRUE(AIProcessor::ProbeUnderObject(pGrub, x, y, nullptr));

    Stack().Push(kAICommand_Think_AssessSituation);
    m_pProcessor->ResetWork();
    const uint32_t uMode = Property::g_Mode;
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    m_pProcessor->ThinkUpdate();
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(uMode);
    const std::vector<uint32_t> expected = {
        kAICommand_Pad_CancelHotseat,          kAICommand_Wait_GrubSelectReady,   kAICommand_Wait_OneSecond,
        kAICommand_Pad_PressGrubSelectSelect,  kAICommand_Wait_OneSecond,        kAICommand_Pad_ReleaseGrubSelectSelect,
        kAICommand_Think_CheckUnderPhysObj};
    EXPECT_EQ(Words(), expected);
    EXPECT_FALSE(m_pProcessor->WasGrubSwitched());
    pGrub->GetData().m_FlagsB &= static_cast<uint8_t>(~kGrubB_StandingOnPayload);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// The full retreat's discovery runs 20 calls per second of retreat time the
// round gives the item just used, at most 75.
TEST(AIProcessorFigures, TheFullRetreatSearchesByTheItemsRetreatTime)
{
    const uint32_t auSeconds[] = {0, 1, 3, 4, 255};
    const uint32_t auLimit[] = {0, 20, 60, 75, 75};
    for (uint32_t u = 0; u < 5; ++u)
        EXPECT_EQ(AIProcessor::ComputeFullRetreatLimit(auSeconds[u]), auLimit[u]) << auSeconds[u];
}

// An object the grub cannot get out from under ends the escape after the
// seventh try: each check that finds it counts one, the eighth gives up.
TEST_F(AIProcessorTest, TheSeventhEscapeAttemptEndsTheCheckEvenUnderTheObject)
{
    Grub* pGrub = m_pMan->GetCurrentGrub();
    ASSERT_NE(pGrub, nullptr);
    pGrub->GetData().m_FlagsB |= kGrubB_StandingOnPayload;
    static uint32_t s_uChecks;
    s_uChecks = 0;
    AIProcessor::SetCommandLog([](uint32_t uCommand) {
        if (uCommand == kAICommand_Think_CheckUnderPhysObj)
            ++s_uChecks;
    });
    Stack().Push(kAICommand_Think_CheckUnderPhysObj);
    const uint32_t uMode = Property::g_Mode;
    uint32_t uUpdates = 0;
    for (; uUpdates < 20 && !Stack().IsEmpty(); ++uUpdates)
    {
        m_pProcessor->ResetWork();
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        m_pProcessor->ThinkUpdate();
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(uMode);
        // The escape itself (search, walk, wait) is not what is tried here.
        while (!Stack().IsEmpty() && Stack().Peek() != kAICommand_Think_CheckUnderPhysObj)
            Stack().Pop();
    }
    AIProcessor::SetCommandLog(nullptr);
    EXPECT_TRUE(Stack().IsEmpty());
    EXPECT_EQ(s_uChecks, AIProcessor::kMaxEscapeAttempts + 1);
    pGrub->GetData().m_FlagsB &= static_cast<uint8_t>(~kGrubB_StandingOnPayload);
}

// Picking the next item to test stops the search at an item boundary once
// the turn's time left falls below the limit set when the turn first picks
// an item: the time left then less the character's TimeOut (12 here), at
// least 10 s. Picking comes back after every item's tests; the limit stays.
TEST_F(AIProcessorTest, PickingItemsStopsAtAnItemBoundaryOnceTheTurnRunsShort)
{
    struct Case
    {
        uint32_t uFirstLeftMs; // turn time left at the first pick (the turn reads 1 s more)
        float fLimit;
        uint32_t uLaterLeftMs; // when the second item is due
        bool bSecondItem;      // the second item is still picked
    };
    const Case cases[] = {{26000, 15.0f, 20000, true},
                          {26000, 15.0f, 13000, false},
                          {15000, 10.0f, 9000, true},
                          {15000, 10.0f, 8000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uLaterLeftMs);
        AssertCatcher Catcher; // this character has no Skill: its early-stop chance reports and is 0
        m_pProcessor->StartTurn();
        Stack().Reset();
        m_pPriorities.reset();
        float aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
        aafWeights[0][kEquip_Bazooka] = aafWeights[0][kEquip_Grenade] = 100.0f;
        const float afTests[kEquip_Max] = {};
        m_pPriorities = std::make_unique<AIEquipPriorityList>(aafWeights, afTests);
        AIEquipPriorityList::Situation s;
        s.m_fTeamStrength = s.m_fOtherStrength = s.m_fInitialStrength = 100.0f;
        s.m_auAmmo[kEquip_Bazooka] = s.m_auAmmo[kEquip_Grenade] = 5;
        m_pPriorities->Build(s);
        Choose(kEquip_Bazooka); // a shot is on file
        m_pProcessor->SetInTurn(true);

        m_pTurn->SetTurnTimeLeft(c.uFirstLeftMs);
        Stack().Push(kAICommand_Think_PickEquip);
        m_pProcessor->ResetWork();
        m_pProcessor->ThinkUpdate();
        EXPECT_FLOAT_EQ(m_pProcessor->GetThinkLimit(), c.fLimit);
        ASSERT_EQ(Stack().GetSp(), 2);
        EXPECT_EQ(Stack().Peek(), uint32_t(kAICommand_Think_TestEquip));
        const uint32_t uFirst = Stack().Peek(-1);
        // The first item's tests are over.
        Stack().Pop(2);

        m_pTurn->SetTurnTimeLeft(c.uLaterLeftMs);
        m_pProcessor->ResetWork();
        m_pProcessor->ThinkUpdate();
        EXPECT_FLOAT_EQ(m_pProcessor->GetThinkLimit(), c.fLimit);
        if (c.bSecondItem)
        {
            ASSERT_EQ(Stack().GetSp(), 2);
            EXPECT_EQ(Stack().Peek(), uint32_t(kAICommand_Think_TestEquip));
            EXPECT_NE(Stack().Peek(-1), uFirst);
        }
        else
        {
            EXPECT_TRUE(Stack().IsEmpty());
        }
        Stack().Reset();
        m_pShots->ClearShots();
    }
}

// When an item's tests run out while a second shotgun shot is pending and
// the search holds no shot at all, the slip is reported and the turn is
// planned afresh from the second shot; with a shot on file, or before the
// first shot, the item's words simply leave the stack.
TEST_F(AIProcessorTest, ASecondShotSearchThatEndsEmptyIsPlannedAfresh)
{
    struct Case
    {
        int32_t nPhase;
        bool bShotOnFile;
        bool bReported;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {AIShotMan::kSecondShot, false, true,
         {kAICommand_Wait_GrubIdle, kAICommand_Think_FindNextShot, kAICommand_Shot_TakeShot}},
        {AIShotMan::kSecondShot, true, false, {}},
        {AIShotMan::kFirstShot, false, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nPhase << " " << c.bShotOnFile);
        AssertCatcher Catcher;
        m_pProcessor->StartTurn();
        Stack().Reset();
        m_pShots->ClearShots();
        if (c.bShotOnFile)
            Choose(kEquip_Shotgun);
        m_pShots->SetShotPhase(c.nPhase);
        m_pProcessor->SetInTurn(true);
        // The node store is empty: the item has no test to run.
        Stack().Push(uint32_t(kEquip_Shotgun));
        Stack().Push(kAICommand_Think_TestEquip);
        for (int i = 0; i < 2; ++i)
        {
            m_pProcessor->ResetWork();
            m_pProcessor->ThinkUpdate();
        }
        EXPECT_EQ(Words(), c.words);
        EXPECT_EQ(Catcher.Saw("whoops"), c.bReported);
    }
}
