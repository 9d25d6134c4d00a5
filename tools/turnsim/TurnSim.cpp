/*
 * Plays the turn logic of one match step by step, with a scripted player and a fake world in place
 * of the real ones. Open builds a match spec from the Config, installs the Sim as the turn hooks
 * and creates a small task tree; Close undoes this. Each Step lets the player and the fakes act on
 * m_Fakes, then updates the tree, whose hook calls come back to the Sim. Anything the turn has to
 * wait for is a busy activity in ActivityMan, which StepFakes later ends. Spec, options, hooks and
 * random state are global, so only one Sim should be open at a time.
 */
#include "turnsim/TurnSim.h"

#include <cstdio>
#include <cstring>

#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/KnockOutHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecRecords.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Match/MatchUnit.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xapp/BaseTask.h"
#include "xapp/TaskManager.h"

namespace TurnSim
{
namespace
{
// The entity is initialised before it joins the tree. Callers may keep the returned pointer only
// until Close takes the tree down.
template <class T>
T* AddEntity(TaskMan* pTaskMan, TaskObject* pParent)
{
    T* p = QorNewTask<T>();
    p->Initialise();
    pTaskMan->AddChild(pParent, p);
    return p;
}

// Ten digits and the terminator fit the buffer, and SetOption stores a text of digits alone as an
// unsigned number.
void SetOptionNumber(const char* pszName, uint32_t uValue)
{
    char sz[16];
    snprintf(sz, sizeof(sz), "%u", uValue);
    TurnSim::SetOption(pszName, sz);
}

// Fills the spec in a fixed order: reset, begin and open, then the match, round 0 and the active
// round, and at last lock and open the round. Open then checks the current round index to learn
// whether the spec took it.
void BuildMatch(const Config& c)
{
    using namespace MatchSpec;
    ResetForTests();
    Begin();
    OpenMatch();
    SetRoundsToWin(1);
    SetMatchLogicClass({0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}});
    SetMatchEnderClass({0xA1B2C3D4, 0xE5F6, 0x0718, {9, 10, 11, 12, 13, 14, 15, 16}});
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
    if (c.m_IdleScenes)
        SetIdleScenes();
    SetNumTeams(c.m_Teams);
    // Each team gets an alliance of its own: alliance t holds team t and no other.
    SetNumAlliances(c.m_Teams);
    for (uint32_t t = 0; t < c.m_Teams; ++t)
    {
        char sz[32];
        // Bit t of the mask makes team t a computer team, so a mask of 5 picks teams 0 and 2.
        SetTeamCpuCharacter(t, ((c.m_CpuTeams >> t) & 1u) ? "Cpu" : "");
        snprintf(sz, sizeof(sz), "Team%u", t);
        SetTeamName(t, sz);
        SetTeamColourIndex(t, t);
        SetTeamSelectGrub(t, false);
        SetTeamNumGrubs(t, c.m_Grubs);
        for (uint32_t g = 0; g < c.m_Grubs; ++g)
        {
            // With at most 16 grubs in a match, steps of 16 keep the names apart between teams:
            // the second grub of team 1 is "Grub17".
            snprintf(sz, sizeof(sz), "Grub%u", t * 16 + g);
            SetTeamGrubName(t, g, sz);
            SetTeamGrubClass(t, g, "Soldier");
        }
        snprintf(sz, sizeof(sz), "Gui.Alliance%u", t);
        SetAllianceName(t, sz);
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundKind(0, c.m_Kind);
    SetRoundLogicSeed(0, c.m_Seed);
    SetRoundLandscapeMode(0, 2);
    SetRoundHotSeatTime(0, c.m_HotSeatTime);
    SetRoundTurnTime(0, c.m_TurnTime);
    SetRoundRoundTime(0, c.m_RoundTime);
    SetRoundSuddenDeathHealth(0, c.m_SuddenDeathHealth);
    SetRoundSuddenDeathWater(0, c.m_SuddenDeathWater);
    SetRoundWaterRiseRate(0, c.m_WaterRiseRate);
    SetRoundCratesPerTurn(0, c.m_CratesPerTurn);
    SetRoundWeaponCrateChance(0, c.m_WeaponCrateChance);
    SetRoundHealthCrateChance(0, c.m_HealthCrateChance);
    SetRoundUtilityCrateChance(0, c.m_UtilityCrateChance);
    SetRoundCoinChance(0, c.m_CoinChance);
    SetRoundIntroText(0, c.m_IntroText);
    for (uint32_t t = 0; t < c.m_Teams; ++t)
    {
        SetRoundTeamNumGrubs(0, t, c.m_Grubs);
        for (uint32_t g = 0; g < c.m_Grubs; ++g)
        {
            SetRoundGrubHealth(0, t, g, c.m_Health);
            SetRoundGrubPlayable(0, t, g, true);
        }
    }
    // The mask has one bit per grub, counted team by team: with 4 grubs a team, bit 5 is grub 1 of
    // team 1. The flag is set directly in the round's record, before the match is locked.
    for (uint32_t t = 0; t < c.m_Teams; ++t)
        for (uint32_t g = 0; g < c.m_Grubs; ++g)
            if ((c.m_VitalMask >> (t * c.m_Grubs + g)) & 1u)
                g_Ms.m_Match.Rounds.At(0)->Teams.At(t)->Grubs.At(g)->Vital = true;
    SetActiveRoundNumTeams(c.m_Teams);
    for (uint32_t t = 0; t < c.m_Teams; ++t)
        SetActiveRoundTeamNumGrubs(t, c.m_Grubs);
    LockMatch();
    OpenRound();
}

} // namespace

// "10.0" becomes a float and "5" an unsigned number. An empty text stays a string, and so does
// "-5", because the minus sign is not a digit. Open runs GameOptions::Init before its first call
// here.
void SetOption(const char* pszName, const char* pszValue)
{
    // Digits are an unsigned number, digits with a point a float, anything
    // else a text.
    bool bDigits = *pszValue != 0, bPoint = false;
    for (const char* p = pszValue; *p; ++p)
    {
        bPoint |= *p == '.';
        bDigits &= (*p >= '0' && *p <= '9') || *p == '.';
    }
    Script::Token Value;
    Value.AssignText(pszValue, !bDigits ? Script::kToken_String : bPoint ? Script::kToken_Float : Script::kToken_Unsigned);
    GameOptions::GetRoot()->SetChildValue(pszName, Value);
}

namespace
{
// Mixes each byte in with an XOR before the multiply. Passing an earlier result as h continues
// that hash, so several buffers can be hashed as one stream; an empty buffer returns h unchanged.
uint64_t Fnv(uint64_t h, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}
} // namespace

Sim::Sim() = default;

// Closing here keeps the global hooks and the event observer from pointing at a destroyed Sim.
Sim::~Sim() { Close(); }

// May be called again on an open Sim, which is closed first. When it returns false there is no
// task tree, so Step does nothing and GetState answers kMainState_None.
bool Sim::Open(const Config& rConfig)
{
    Close();
    m_Config = rConfig;
    // The fakes have one slot per grub for kMaxGrubs grubs, so the product counts as well as the
    // team count: 4 teams of 4 pass, 4 teams of 5 do not.
    if (rConfig.m_Teams < 1 || rConfig.m_Teams > 4 || rConfig.m_Grubs < 1 || rConfig.m_Teams * rConfig.m_Grubs > kMaxGrubs)
    {
        fprintf(stderr, "turnsim: 1 to 4 teams of at most 16 grubs in all\n");
        return false;
    }
    BuildMatch(rConfig);
    if (MatchSpec::GetCurrentRoundIndex() != 0)
    {
        fprintf(stderr, "turnsim: the match spec refused the round\n");
        return false;
    }
    GameOptions::Init();
    SetOption("WaterThreshold", "10.0");
    SetOptionNumber("WaterTimeout", rConfig.m_WaterTimeout);
    SetOption("PhysicsThreshold", "1.0");
    SetOptionNumber("RandomCrateSpawnLimit", 5);
    SetOption("ScienceHealthBuffTiming", rConfig.m_ScienceBuffTiming);
    SetOptionNumber("ScienceHealthBuffHealth", 5);
    SetOptionNumber("EndOfTurnGracePeriod", rConfig.m_GracePeriodMs);
    // The scripted player draws its targets from this generator, so the same seed and settings
    // give the same choices.
    QorSeedLogicRand(rConfig.m_Seed);
    // The match is being played: the turn ender ends play as soon as the
    // game is asked to go elsewhere.
    if (GameState* pState = GameState::GetInstance())
    {
        // Kept so that Close can ask for the earlier goal again.
        m_PreviousGoal = pState->GetGoal();
        pState->Request(kGameState_InMatch);
    }

    m_Fakes = {};
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
    {
        // Slots past the configured grubs start with no health and already gone, so loops over all
        // kMaxGrubs slots pass over them. With 2 teams of 4, these are slots 8 to 15.
        m_Fakes.m_Health[g] = g < rConfig.m_Teams * rConfig.m_Grubs ? rConfig.m_Health : 0;
        m_Fakes.m_Gone[g] = g < rConfig.m_Teams * rConfig.m_Grubs ? 0 : 1;
        // -1 means that this grub's death hits nobody else.
        m_Fakes.m_ChainTarget[g] = -1;
    }
    m_Fakes.m_BusyKey = -1;
    m_Fakes.m_DeathGrub = -1;
    // A value the first turn number should not equal, so ActAsPlayer resets its counters on the
    // first turn it sees.
    m_Fakes.m_LastTurn = ~0u;
    m_Names.clear();
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
        m_Names.push_back("Grub" + std::to_string(g));

    // These must be fetched before the setters below install the Sim. Otherwise PlayScene and the
    // other forwarding hooks would call themselves without end.
    m_pNextDirector = &GetTurnDirectorHooks();
    m_pNextWorld = &GetTurnWorldHooks();
    // Each setter hands back the hooks it replaced, and Close installs those again.
    m_Installed.m_pGrubs = SetTurnGrubServices(this);
    m_Installed.m_pHud = SetTurnHudHooks(this);
    m_Installed.m_pDirector = SetTurnDirectorHooks(this);
    m_Installed.m_pWorld = SetTurnWorldHooks(this);
    m_Installed.m_pAi = SetTurnAiHooks(this);
    m_Installed.m_pOnline = SetTurnOnlineHooks(this);
    m_Installed.m_pGadgets = SetTurnGadgetHooks(this);
    TurnLogic::SetEventObserver(&Sim::OnEvent, this);

    // The classes the turn logic creates by id (the program's units register
    // them in the game) and the match's answers to the statistics.
    m_Registered.clear();
    // Only classes that are not yet registered are added and remembered, so Close does not
    // unregister one that somebody else put there.
    for (QorClass* pClass : {&BaseTurnStats::c_class, &TurnLogic::c_class})
        if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
        {
            QorGetRezur()->RegisterClass(pClass);
            m_Registered.push_back(pClass);
        }
    MatchSpec::InstallFlowLinks(true);

    m_pTaskMan = QorNewTask<TaskMan>();
    // The Sim's own reference, given up by the Release in Close.
    m_pTaskMan->AddRef();
    m_pRoot = QorNewTask<BaseEntity>();
    m_pTaskMan->SetRoot(m_pRoot);
    AddEntity<BaseMatchStats>(m_pTaskMan, m_pRoot);
    BaseRoundStats* pRound = AddEntity<BaseRoundStats>(m_pTaskMan, m_pRoot);
    AddEntity<ActivityMan>(m_pTaskMan, m_pRoot);
    AddEntity<TeamLogic>(m_pTaskMan, m_pRoot);
    AddEntity<KnockOutHelper>(m_pTaskMan, m_pRoot);
    AddEntity<BaseRoundEnder>(m_pTaskMan, m_pRoot);
    // The ender is kept because the turn logic is started with it below.
    m_pTurnEnder = AddEntity<BaseTurnEnder>(m_pTaskMan, m_pRoot);
    m_pLogic = AddEntity<TurnLogic>(m_pTaskMan, m_pRoot);
    // The starting total of a team: 4 grubs with 100 health each give 400. SyncTeams replaces it
    // once the health changes.
    for (uint32_t t = 0; t < rConfig.m_Teams; ++t)
        pRound->SetTeamHealth(static_cast<int32_t>(t), rConfig.m_Health * rConfig.m_Grubs);
    m_pLogic->Start(m_pTurnEnder);
    m_Step = 0;
    // Taken after Start, so the first step is traced only if it changes the state or raises an
    // event.
    m_LastState = m_pLogic->GetMainState();
    m_Trace.clear();
    m_Calls.clear();
    return true;
}

// Takes things down in roughly the reverse order of Open. The trace is left alone, so it can still
// be read afterwards.
void Sim::Close()
{
    // The task manager doubles as the mark of an open Sim, which makes a second Close, or one
    // after a failed Open, harmless.
    if (!m_pTaskMan)
        return;
    // The entities go first, while the hooks, options and classes they may use are still in place.
    m_pTaskMan->RemoveChildren(m_pRoot);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
    m_pTaskMan = nullptr;
    m_pRoot = nullptr;
    m_pLogic = nullptr;
    m_pTurnEnder = nullptr;
    // The observer holds a raw pointer to this Sim, so it must not outlive the session.
    TurnLogic::SetEventObserver(nullptr, nullptr);
    SetTurnGrubServices(m_Installed.m_pGrubs);
    SetTurnHudHooks(m_Installed.m_pHud);
    SetTurnDirectorHooks(m_Installed.m_pDirector);
    SetTurnWorldHooks(m_Installed.m_pWorld);
    SetTurnAiHooks(m_Installed.m_pAi);
    SetTurnOnlineHooks(m_Installed.m_pOnline);
    SetTurnGadgetHooks(m_Installed.m_pGadgets);
    m_Installed = {};
    GameOptions::Term();
    MatchSpec::InstallFlowLinks(false);
    for (QorClass* pClass : m_Registered)
        QorGetRezur()->UnregisterClass(pClass);
    m_Registered.clear();
    MatchSpec::ResetForTests();
    if (GameState* pState = GameState::GetInstance())
        pState->Request(m_PreviousGoal);
}

uint32_t Sim::GetState() const { return m_pLogic ? m_pLogic->GetMainState() : TurnLogic::kMainState_None; }

int32_t Sim::GetSignal() const { return m_pLogic ? m_pLogic->GetSignal() : 0; }

// Static because the observer is a plain function with a user pointer, which is the Sim. Several
// events in one step are joined as "a,b" and go into a single trace line.
void Sim::OnEvent(void* pUser, const char* pszEvent)
{
    Sim* pThis = static_cast<Sim*>(pUser);
    if (!pThis->m_StepEvents.empty())
        pThis->m_StepEvents += ',';
    pThis->m_StepEvents += pszEvent;
}

// The order matters: the player and the fakes act before the tree updates, so the logic sees their
// effects in the same step.
void Sim::Step()
{
    if (!m_pTaskMan)
        return;
    ++m_Step;
    // Cleared before anything acts, so the text holds the events of this step alone.
    m_StepEvents.clear();
    ActAsPlayer();
    StepFakes();
    // The time passed is the total since Open, not a difference: step 30 is at 990 ms.
    m_pTaskMan->LogicalUpdate(m_Step * 33);
    // Logic still in its initial signal after the update is activated here, before the state is
    // read for the trace.
    if (m_pLogic->GetSignal() == BaseFlowLogic::kSignal_Init)
        m_pLogic->Activate();
    uint32_t uState = m_pLogic->GetMainState();
    // Quiet steps leave no line, so gaps between step numbers in the trace mean that nothing
    // changed.
    if (uState != m_LastState || !m_StepEvents.empty())
        m_Trace.push_back({m_Step, uState, m_pLogic->GetSignal(), m_StepEvents});
    m_LastState = uState;
}

// Returns the steps really taken. Fewer than uMaxSteps means the logic reached kMainState_None; on
// a closed Sim the result is 0.
uint32_t Sim::Run(uint32_t uMaxSteps)
{
    uint32_t uSteps = 0;
    while (uSteps < uMaxSteps && GetState() != TurnLogic::kMainState_None)
    {
        Step();
        ++uSteps;
    }
    return uSteps;
}

// Carries the fakes' health over into the alive flags of TeamLogic and the team totals of the
// round statistics. It has to follow any change to m_Health or m_Gone, or the turn logic goes on
// with old values.
void Sim::SyncTeams()
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (!pTeams || !pRound)
        return;
    // Four entries are enough because Open refuses more than four teams.
    uint32_t auTotal[4] = {};
    for (uint32_t t = 0; t < m_Config.m_Teams; ++t)
        for (uint32_t s = 0; s < m_Config.m_Grubs; ++s)
        {
            int32_t nGrub = pTeams->GetGrubIdent(static_cast<int32_t>(t), static_cast<int32_t>(s));
            if (nGrub < 0 || nGrub >= static_cast<int32_t>(kMaxGrubs))
                continue;
            uint32_t uHealth = m_Fakes.m_Health[nGrub];
            auTotal[t] += uHealth;
            // A surrendered team's grubs count as not alive, yet their health was already added to
            // the total above.
            bool bAlive = uHealth > 0 && !m_Fakes.m_Gone[nGrub] && !pTeams->HasSurrendered(static_cast<int32_t>(t));
            if (pTeams->IsGrubAlive(static_cast<int32_t>(t), static_cast<int32_t>(s)) != bAlive)
                pTeams->SetGrubAlive(static_cast<int32_t>(t), static_cast<int32_t>(s), bAlive);
        }
    for (uint32_t t = 0; t < m_Config.m_Teams; ++t)
        pRound->SetTeamHealth(static_cast<int32_t>(t), auTotal[t]);
}

// Overlapping waits share one activity, and the longest wins rather than the sum: with 10 steps
// left, Busy(4) changes nothing and Busy(25) makes it 25.
void Sim::Busy(uint32_t uSteps)
{
    ActivityMan* pActivities = ActivityMan::GetInstance();
    if (!pActivities || uSteps == 0)
        return;
    if (m_Fakes.m_BusyKey < 0)
    {
        m_Fakes.m_BusyKey = pActivities->BeginActivity(TrackableHandle());
        pActivities->SetActivityBusy(m_Fakes.m_BusyKey, true);
    }
    if (m_Fakes.m_BusyLeft < uSteps)
        m_Fakes.m_BusyLeft = uSteps;
}

// Only queues the damage, adding to what is already waiting; health stays the same until
// ApplyPendingDamage. The busy steps stand for the shot's flight and effect.
void Sim::Hit(uint32_t uGrub, uint32_t uDamage, uint32_t uBusySteps)
{
    if (uGrub >= kMaxGrubs)
        return;
    m_Fakes.m_Pending[uGrub] += static_cast<int32_t>(uDamage);
    Busy(uBusySteps);
}

void Sim::ActAsPlayer()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn || !m_pLogic)
        return;
    // A new turn number starts the script over, so each turn gets one shot and one retreat.
    if (pTurn->GetTurnNumber() != m_Fakes.m_LastTurn)
    {
        m_Fakes.m_LastTurn = pTurn->GetTurnNumber();
        m_Fakes.m_TurnSteps = 0;
        m_Fakes.m_Actions = 0;
    }
    // Steps are counted only while the turn is running, so time spent in other states does not
    // bring the shot closer. An m_ActStep of 0 turns the player off.
    if (m_pLogic->GetMainState() != TurnLogic::kMainState_TurnRunning || m_Config.m_ActStep == 0)
        return;
    ++m_Fakes.m_TurnSteps;
    // With an m_ActStep of 10, the shot comes on the tenth running step and the retreat on the
    // next one.
    if (m_Fakes.m_Actions == 0 && m_Fakes.m_TurnSteps >= m_Config.m_ActStep)
    {
        // Fire at a random grub of another team that is still in play.
        uint32_t uTeam = pTurn->GetTeamIndex();
        uint32_t auTargets[kMaxGrubs];
        uint32_t uCount = 0;
        TeamLogic* pTeams = TeamLogic::GetInstance();
        for (uint32_t g = 0; g < m_Config.m_Teams * m_Config.m_Grubs; ++g)
            if (!m_Fakes.m_Gone[g] && m_Fakes.m_Health[g] > 0 && pTeams &&
                pTeams->GetGrubTeam(static_cast<int32_t>(g)) != static_cast<int32_t>(uTeam))
                auTargets[uCount++] = g;
        // Without a target no random number is drawn, but the action still counts as done, so the
        // turn can move on.
        if (uCount > 0)
            Hit(auTargets[QorLogicRandInt(static_cast<int32_t>(uCount))], m_Config.m_Damage, m_Config.m_ShotSteps);
        pTurn->SetTurnActionDone(true);
        m_Fakes.m_Actions = 1;
    }
    else if (m_Fakes.m_Actions == 1)
    {
        // The retreat time is set before the retreat is marked as started, so the flag is never
        // seen with an old time.
        pTurn->SetRetreatTime(m_Config.m_RetreatTime);
        pTurn->SetRetreatStarted(true);
        m_Fakes.m_Actions = 2;
    }
}

void Sim::StepFakes()
{
    ActivityMan* pActivities = ActivityMan::GetInstance();
    if (!pActivities)
        return;
    // Counts the shared wait down and ends its activity at zero; a wait of 1 is over at the next
    // call.
    if (m_Fakes.m_BusyLeft > 0 && --m_Fakes.m_BusyLeft == 0)
    {
        pActivities->EndActivity(m_Fakes.m_BusyKey);
        // Must be reset before the Hit below: with the old key still set, Busy would begin no new
        // activity and the chained hit would not hold up the turn.
        m_Fakes.m_BusyKey = -1;
        int32_t nDead = m_Fakes.m_DeathGrub;
        if (nDead >= 0)
        {
            // The death is over; its explosion may hit another grub.
            m_Fakes.m_DeathGrub = -1;
            // Only now does the grub leave play. Until its death is over it still counts as in
            // play, though its health is 0.
            m_Fakes.m_Gone[nDead] = 1;
            m_Fakes.m_Dying[nDead] = 0;
            if (m_Fakes.m_ChainTarget[nDead] >= 0)
                Hit(static_cast<uint32_t>(m_Fakes.m_ChainTarget[nDead]), m_Fakes.m_ChainDamage[nDead], m_Config.m_ShotSteps);
            SyncTeams();
        }
    }
    // The water manager: a water rise's activity ends at the next step.
    const ActivityMan::Data& rData = pActivities->GetData();
    for (uint32_t i = 0; i < rData.NumActivities; ++i)
        if (rData.Activities[i].Busy && rData.Activities[i].Value == 2)
        {
            uint32_t uKey = rData.Activities[i].Key;
            pActivities->EndActivity(static_cast<int32_t>(uKey));
            ++m_Fakes.m_WaterRises;
            // The level jumps to the target at once instead of rising over several steps.
            if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
                pTurn->SetWaterLevel(pTurn->GetWaterLevelTarget());
            // Ends one rise per step at most, and stops rather than walking on through a list it
            // has just changed.
            break;
        }
}

bool Sim::IsGrubInPlay(uint32_t uGrub) { return uGrub < kMaxGrubs && !m_Fakes.m_Gone[uGrub]; }

// Turns the queued amounts into health. A negative amount heals: 30 health with 45 pending ends at
// 0, with -20 pending at 50.
void Sim::ApplyPendingDamage()
{
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
    {
        int32_t nPending = m_Fakes.m_Pending[g];
        if (nPending == 0 || m_Fakes.m_Gone[g])
            continue;
        // The wider signed type lets the result drop below zero, where unsigned arithmetic would
        // wrap to a huge health.
        int64_t nHealth = static_cast<int64_t>(m_Fakes.m_Health[g]) - nPending;
        // A grub already at 0 stays there, so pending healing cannot bring it back before its
        // death has played.
        if (m_Fakes.m_Health[g] == 0)
            nHealth = 0;
        m_Fakes.m_Health[g] = nHealth < 0 ? 0u : static_cast<uint32_t>(nHealth);
        m_Fakes.m_Pending[g] = 0;
    }
    SyncTeams();
}

// Picks the lowest numbered grub with no health whose death has not begun, or -1 if there is none.
// The m_Dying mark set by StartDeath keeps the same grub from being returned twice.
int32_t Sim::FindDyingGrub()
{
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
        if (!m_Fakes.m_Gone[g] && m_Fakes.m_Health[g] == 0 && !m_Fakes.m_Dying[g])
            return static_cast<int32_t>(g);
    return -1;
}

// Begins the wait for the death; StepFakes finishes it when the busy steps run out. m_DeathGrub
// holds a single grub, so one death must end before the next starts.
void Sim::StartDeath(uint32_t uGrub)
{
    if (uGrub >= kMaxGrubs)
        return;
    Record("death " + std::to_string(uGrub));
    m_Fakes.m_Dying[uGrub] = 1;
    m_Fakes.m_DeathGrub = static_cast<int32_t>(uGrub);
    Busy(m_Config.m_DeathSteps);
}

void Sim::SetSuddenDeathHealth()
{
    Record("health to 1");
    // A health of 1023 is left as it is, and so are grubs with none; pending damage is not
    // touched.
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
        if (!m_Fakes.m_Gone[g] && m_Fakes.m_Health[g] != 0 && m_Fakes.m_Health[g] != 1023)
            m_Fakes.m_Health[g] = 1;
    SyncTeams();
}

// Healing is queued as negative damage and so nets against hits: a heal of 20 and a hit of 45 take
// 25 health. It shows only after ApplyPendingDamage.
void Sim::HealTeam(uint32_t uTeam, uint32_t uHealth)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    for (uint32_t g = 0; g < kMaxGrubs; ++g)
        if (pTeams && pTeams->GetGrubTeam(static_cast<int32_t>(g)) == static_cast<int32_t>(uTeam) && !m_Fakes.m_Gone[g] &&
            m_Fakes.m_Health[g] > 0)
            m_Fakes.m_Pending[g] -= static_cast<int32_t>(uHealth);
}

// The text belongs to m_Names, so the pointer is good until the next Open rebuilds the list. A
// number past the end gives an empty text.
const char* Sim::GetGrubName(uint32_t uGrub) { return uGrub < m_Names.size() ? m_Names[uGrub].c_str() : ""; }

void Sim::ShowCommentary(const char* pszText) { Record(std::string("comment ") + pszText); }

void Sim::SetGuiUserMask(uint32_t uMask, uint32_t uUsers)
{
    Record("mask " + std::to_string(uMask) + " " + std::to_string(uUsers));
}

// Recorded first, then passed on to the director that was installed before Open, so a real one
// still plays the scene.
void Sim::PlayScene(const char* pszScene, uint32_t uGrub)
{
    Record(std::string("scene ") + pszScene);
    m_pNextDirector->PlayScene(pszScene, uGrub);
}

void Sim::Speak(uint32_t uGrub, const char* pszLine)
{
    Record(std::string("speak ") + pszLine);
    m_pNextDirector->Speak(uGrub, pszLine);
}

// The fake's own request id, whatever the installed cameras answer: the
// turn logic saves it, and the trace and hashes do not depend on whether a
// camera manager runs.
int32_t Sim::RequestShake(uint32_t uAmount)
{
    Record("shake " + std::to_string(uAmount));
    m_pNextDirector->RequestShake(uAmount);
    return 7;
}

void Sim::AddScreenEffect(const char* pszEffect, uint32_t uSteps)
{
    Record(std::string("effect ") + pszEffect);
    m_pNextWorld->AddScreenEffect(pszEffect, uSteps);
}

// No crate is created; the fake only adds to its count. One call makes one record, however many
// crates it asks for.
void Sim::SpawnRandomPayloads(uint32_t uKind, uint32_t uCount)
{
    Record("crate " + std::to_string(uKind));
    m_Fakes.m_CratesInPlay += uCount;
}

void Sim::BackgroundSuddenDeath()
{
    Record("background sudden death");
    m_pNextWorld->BackgroundSuddenDeath();
}

// The fake water manager's rise: the target raised and the turn kept
// waiting by a busy activity of value 2, which the step ends.
void Sim::RaiseWater(float fAmount)
{
    // Adds to the target and not to the level, so two rises before the level catches up add
    // together.
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        pTurn->SetWaterLevelTarget(pTurn->GetWaterLevelTarget() + fAmount);
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
    {
        const int32_t nKey = pActivities->BeginActivity(TrackableHandle());
        // A negative key means no activity could be begun; the raised target stays either way.
        if (nKey >= 0)
        {
            pActivities->SetActivityBusy(nKey, true);
            pActivities->SetActivityValue(nKey, 2);
        }
    }
}

void Sim::SetGadgetsEnabled(bool bEnabled) { Record(bEnabled ? "gadgets on" : "gadgets off"); }

// Covers the task tree, the fakes and the random state, but not the step number or the trace. Two
// runs can be compared step by step to find where they part. The Sim must be open, as for Save.
uint64_t Sim::HashState() const
{
    Snapshot s;
    Save(&s);
    uint64_t h = Fnv(1469598103934665603ull, s.m_Tree.data(), s.m_Tree.size());
    h = Fnv(h, s.m_Fakes.data(), s.m_Fakes.size());
    return Fnv(h, s.m_Rand, sizeof(s.m_Rand));
}

void Sim::Save(Snapshot* pOut) const
{
    // Filled with zeros first, so bytes that SaveState might leave alone are the same in every
    // snapshot and cannot change the hash.
    pOut->m_Tree.assign(m_pTaskMan->GetTreeStateSize(), 0);
    m_pTaskMan->SaveState(pOut->m_Tree.data(), static_cast<uint32_t>(pOut->m_Tree.size()));
    pOut->m_Fakes.resize(sizeof(m_Fakes));
    // A plain byte copy, so m_Fakes must hold simple values only: a string, vector or owning
    // pointer added there would break Save and Restore.
    memcpy(pOut->m_Fakes.data(), &m_Fakes, sizeof(m_Fakes));
    QorGetLogicRandState(pOut->m_Rand);
    pOut->m_Step = m_Step;
    pOut->m_State = m_LastState;
}

// Needs an open Sim, set up with the same configuration, since the config is not in the snapshot.
// The trace is not rewound, so lines from after the saved step remain.
void Sim::Restore(const Snapshot& rSnapshot)
{
    m_pTaskMan->LoadState(rSnapshot.m_Tree.data(), static_cast<uint32_t>(rSnapshot.m_Tree.size()));
    memcpy(&m_Fakes, rSnapshot.m_Fakes.data(), sizeof(m_Fakes));
    QorSetLogicRandState(rSnapshot.m_Rand);
    m_Step = rSnapshot.m_Step;
    m_LastState = rSnapshot.m_State;
}

// Makes one row from each run of trace lines with the same state. Lines at steps 5 and 9 in state
// 2 and at step 20 in state 3 give the rows 5-19 and 20-20.
std::string Sim::FormatTable(const std::vector<TraceLine>& rTrace)
{
    std::string Out = "steps        state signal events\n";
    size_t i = 0;
    while (i < rTrace.size())
    {
        // A range: from a state change up to the step before the next.
        size_t j = i + 1;
        std::string Events = rTrace[i].m_Events;
        while (j < rTrace.size() && rTrace[j].m_State == rTrace[i].m_State)
        {
            if (!rTrace[j].m_Events.empty())
                Events += (Events.empty() ? "" : ",") + rTrace[j].m_Events;
            ++j;
        }
        // The last range has no following line to mark its end, so it shows its first step twice.
        uint32_t uLast = j < rTrace.size() ? rTrace[j].m_Step - 1 : rTrace[i].m_Step;
        char sz[64];
        // The signal is that of the range's first line; later signals in the same state are not
        // shown.
        snprintf(sz, sizeof(sz), "%5u-%-6u %5u %6d ", rTrace[i].m_Step, uLast, rTrace[i].m_State, rTrace[i].m_Signal);
        Out += sz;
        Out += Events;
        Out += '\n';
        i = j;
    }
    return Out;
}
} // namespace TurnSim
