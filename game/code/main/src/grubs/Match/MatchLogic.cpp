/*
 * Drives a whole match as a numbered state machine that LogicalUpdate advances. It creates the
 * statistics once, then for each round builds the story system, loads the scripts and creates a
 * round ender and a round logic as children. The match watches the signals of both, and EndRound
 * tears them down and chooses between another round and the end of the match. Two enders are in
 * play: the round's own, held in m_FlowEnder, and the match's, reached through GetEnder. Players
 * are mapped to team slots in the first round and released in EndMatch.
 */
#include "grubs/Match/MatchLogic.h"

#include <cstring>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/SeamAudit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TurnTrace.h"
#include "script/Script.h"
#include "script/ScriptReport.h"
#include "xbase/Rezur.h"
#include "xbase/StreamReader.h"
#include "xbase/Logging.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

QOR_IMPLEMENT_TASK_CLASS(BaseMatchLogic, BaseFlowLogic, XEntityClass, &CLSID_BaseMatchLogic, &g_GameUnit)

namespace
{
MatchLogicHooks g_DefaultHooks;
MatchLogicHooks* g_pHooks = nullptr;
MatchLogicHooks& Hooks() { return g_pHooks ? *g_pHooks : g_DefaultHooks; }

// Reads a story file through the default storage: its byte-order mark,
// then the loader. The first failure is returned.
template <class Load>
HRESULT ReadStoryFile(const char* pszPath, Load load)
{
    // Close runs whether or not the file opened, and the result returned is that of the open or,
    // after it, of the loader.
    StreamReader reader;
    HRESULT hr = reader.Open(pszPath);
    if (XSUCCEEDED(hr))
        hr = load(reader);
    reader.Close();
    return hr;
}
} // namespace

MatchLogicHooks* SetMatchLogicHooks(MatchLogicHooks* pHooks)
{
    MatchLogicHooks* pOld = g_pHooks;
    g_pHooks = pHooks;
    return pOld;
}

BaseMatchLogic::BaseMatchLogic()
{
    // Marks every slot as having no added player. MapPeepsToTeams uses -1 for the same purpose,
    // and EndMatch accepts both marks.
    for (int32_t& rPeep : m_AddedPeeps)
        rPeep = kInvalidPeep;
}

BaseMatchLogic::~BaseMatchLogic() { DestroyStorySystem(); }

void BaseMatchLogic::Initialise()
{
    BaseFlowLogic::Initialise();
    m_State = 0;
}

BaseFlowLogic* BaseMatchLogic::GetRoundLogic() const { return dynamic_cast<BaseFlowLogic*>(m_FlowLogic.Get()); }
BaseFlowEnder* BaseMatchLogic::GetRoundEnder() const { return dynamic_cast<BaseFlowEnder*>(m_FlowEnder.Get()); }

// With no round ender this is false for every signal, kSignal_None included. State 10 relies on
// that: a missing ender lets the match move on instead of waiting for good.
bool BaseMatchLogic::IsRoundEnderAt(int32_t nSignal) const
{
    const BaseFlowEnder* pEnder = GetRoundEnder();
    return pEnder && pEnder->GetSignal() == nSignal;
}

// Signals the match's ender, not the round's. Without one the call does nothing, and the caller
// still has to set the next state itself.
void BaseMatchLogic::AbortMatch()
{
    if (BaseFlowEnder* pEnder = GetEnder())
        pEnder->Signal(BaseFlowEnder::kSignal_Abort);
}

uint32_t BaseMatchLogic::SaveData(uint8_t* pDest)
{
    // The state number comes first and the base's data after it; LoadData reads in the same order.
    // The story objects and the added players are not part of the snapshot.
    std::memcpy(pDest, &m_State, 4);
    return 4 + BaseFlowLogic::SaveData(pDest + 4);
}

uint32_t BaseMatchLogic::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_State, pSource, 4);
    return 4 + BaseFlowLogic::LoadData(pSource + 4);
}

// A normal round runs through states 3, 4, 7, 8, 9, 10 and 11. From 11 the match goes back to 3
// for another round or on to 12 and 13. At most one case runs per call, so each change of state
// takes effect on the next step.
int32_t BaseMatchLogic::LogicalUpdate(uint32_t uClock)
{
    BaseFlowLogic::LogicalUpdate(uClock);
    BaseFlowLogic* pRound = GetRoundLogic();
    switch (m_State)
    {
    case 0:
        if (IsSignalled(kSignal_Start))
            m_State = 1;
        break;
    case 1:
        CreateFlowChild(this, CLSID_BaseMatchStats, nullptr, "");
        // The tallies beside the statistics, when this program has them.
        if (QorGetRezur()->FindClass(&CLSID_TallyMan))
            CreateFlowChild(this, CLSID_TallyMan, nullptr, "");
        GetTallyMan().ResetMatch();
        m_State = 2;
        break;
    case 2: m_State = 3; break;
    case 3:
        CreateRound();
        m_State = 4;
        break;
    case 4:
        // A round logic that is missing or already dead is handled like an abort, since it could
        // never signal that it is ready.
        if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort) || !pRound || pRound->IsSignalled(kSignal_Dead))
        {
            AbortMatch();
            m_State = 11;
        }
        else if (pRound->IsSignalled(kSignal_Init))
        {
            MatchSpec::LockRound();
            // The game flow activates the match once: only the first round
            // asks for it; later rounds find the match already active.
            if (GetSignal() < kSignal_Active)
                Signal(kSignal_Init);
            m_State = 7;
        }
        break;
    case 7:
        // In later rounds the match's signal is already this far along, so the state passes at
        // once.
        if (GetSignal() >= kSignal_Active)
            m_State = 8;
        break;
    case 8:
        if (pRound)
            pRound->Activate();
        m_State = 9;
        break;
    case 9:
        // If the round is also over on this step, the test below overrides 11 with 10. State 10
        // then sees the abort on the round ender and goes to 11 one step later.
        if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort))
        {
            AbortMatch();
            m_State = 11;
        }
        if (pRound && pRound->IsSignalled(kSignal_Over))
        {
            Signal(kSignal_Over);
            m_State = 10;
        }
        break;
    case 10:
    {
        if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort))
            AbortMatch();
        const BaseFlowEnder* pMatchEnder = GetEnder();
        // Either ender is enough to leave: the round's for its own result, or the match's when the
        // match has been decided.
        if (!IsRoundEnderAt(BaseFlowEnder::kSignal_None) ||
            (pMatchEnder && pMatchEnder->GetSignal() != BaseFlowEnder::kSignal_None))
            m_State = 11;
        break;
    }
    // Called at every step until the round logic is dead; EndRound itself sets the next state.
    case 11: EndRound(); break;
    case 12:
        EndMatch();
        m_State = 13;
        break;
    case 13: break;
    default: QOR_CHECK(false, "false"); break;
    }
    return 33;
}

void BaseMatchLogic::MapPeepsToTeams()
{
    uint32_t auUsers[UserMan::kMaxGuiUsers] = {};
    uint32_t uUsers = UserMan::GetActivePeeps(auUsers);
    // Only the first round maps the players: later rounds find them mapped.
    if (uUsers > 0 && UserMan::GetPeepSlot(auUsers[0]) != -1)
        return;
    const uint32_t uTeams = MatchSpec::GetNumTeams() < kMaxTeamsPerRound ? MatchSpec::GetNumTeams() : kMaxTeamsPerRound;
    for (int32_t& rPeep : m_AddedPeeps)
        rPeep = -1;
    // Active players take the lowest slots and added ones fill the rest. With four teams and two
    // players, the players get slots 0 and 1, and the added ones are noted in m_AddedPeeps[2] and
    // [3].
    if (uUsers > uTeams)
        uUsers = uTeams;
    // Slots the title prepared for a press nobody made (a match entered
    // straight from the front end) are let go: the match's players need them.
    UserMan::ClearInactivePeeps();
    for (uint32_t i = 0; i < uUsers; ++i)
    {
        QOR_CHECK(UserMan::GetPeepSlot(auUsers[i]) == -1, "UserMan::MapUserToTeam(UserArray[i]) == ~0u");
        UserMan::SetPeepSlot(auUsers[i], static_cast<int32_t>(i));
    }
    for (uint32_t uSlot = uUsers; uSlot < uTeams; ++uSlot)
    {
        const uint32_t uPeep = UserMan::AddPeep();
        // When no player can be added the slot stays empty and keeps its -1, so EndMatch has
        // nothing to remove for it.
        if (uPeep == UserMan::kInvalidPeep)
            continue;
        UserMan::SetPeepSlot(uPeep, static_cast<int32_t>(uSlot));
        m_AddedPeeps[uSlot] = static_cast<int32_t>(uPeep);
    }
    // The list is read again because it now has to include the players added above.
    uUsers = UserMan::GetActivePeeps(auUsers);
    QOR_CHECK(uUsers > 0, "UserCount > 0");
    // The cast turns an unmapped -1 into the largest unsigned value, so one comparison catches
    // both unmapped and too high slots.
    for (uint32_t i = 0; i < uUsers; ++i)
        QOR_CHECK(static_cast<uint32_t>(UserMan::GetPeepSlot(auUsers[i])) < kMaxTeamsPerRound,
                  "UserMan::MapUserToTeam(UserArray[i]) < kMaxTeamsPerRound");
}

// Each object is built over the earlier ones: the lexicon on the pool, the archive and grammar on
// the lexicon, the helper on both. A failed file does not stop the sequence, so the helper exists
// even when false is returned, and CreateRound uses it without testing the pointer.
bool BaseMatchLogic::BuildStorySystem()
{
    m_pPool = std::make_unique<StoryMemPool>();
    m_pLexicon = std::make_unique<StoryLexicon>(*m_pPool);
    const XString LexiconFile = MatchSpec::GetStoryLexiconFile();
    const HRESULT hrLexicon = ReadStoryFile(LexiconFile, [&](StreamReader& r) { return m_pLexicon->Load(r); });
    QOR_CHECK(XSUCCEEDED(hrLexicon), "XSUCCEEDED(Result)");
    m_pArchive = std::make_unique<StoryArchive>();
    m_pArchive->SetLexicon(m_pLexicon.get());
    m_pGrammar = std::make_unique<StoryGrammar>();
    m_pGrammar->SetLexicon(m_pLexicon.get());
    const XString GrammarFile = MatchSpec::GetStoryGrammarFile();
    const HRESULT hrGrammar = ReadStoryFile(GrammarFile, [&](StreamReader& r) { return m_pGrammar->Load(r); });
    QOR_CHECK(XSUCCEEDED(hrGrammar), "XSUCCEEDED(Result)");
    StoryFunc::Register(*m_pGrammar);
    m_pHelper = std::make_unique<StoryHelper>(*m_pArchive, *m_pGrammar);
    // The readers have printed why; the log names the file, as the script
    // report does for the script editor.
    if (XFAILED(hrLexicon))
    {
        Script::Report(Script::kReport_Failure,
                       "BaseMatchLogic : *** FAILURE ***\n\t...cannot load the story lexicon '%s'; the match ends\n",
                       static_cast<const char*>(LexiconFile));
        QorGetUnitLogStream(&g_GameUnit, XUnitContext::kError)
            ->Printf("the story lexicon \"%s\" does not read (0x%08x); the match ends\n",
                     static_cast<const char*>(LexiconFile), static_cast<unsigned>(hrLexicon));
    }
    if (XFAILED(hrGrammar))
    {
        Script::Report(Script::kReport_Failure,
                       "BaseMatchLogic : *** FAILURE ***\n\t...cannot load the story grammar '%s'; the match ends\n",
                       static_cast<const char*>(GrammarFile));
        QorGetUnitLogStream(&g_GameUnit, XUnitContext::kError)
            ->Printf("the story grammar \"%s\" does not read%s (0x%08x); the match ends\n",
                     static_cast<const char*>(GrammarFile), XFAILED(hrLexicon) ? " over the lexicon that did not" : "",
                     static_cast<unsigned>(hrGrammar));
    }
    return XSUCCEEDED(hrLexicon) && XSUCCEEDED(hrGrammar);
}

void BaseMatchLogic::DestroyStorySystem()
{
    // Released in reverse order of building, so nothing outlives an object it was given a pointer
    // or reference to. Calling it again is harmless, as the destructor may do after EndRound.
    m_pHelper.reset();
    m_pGrammar.reset();
    m_pArchive.reset();
    m_pLexicon.reset();
    m_pPool.reset();
}

// Prepares one round from players to running logic. A story failure does not stop it: the round is
// still created and started, because EndRound waits for an existing round logic to die before it
// cleans up.
void BaseMatchLogic::CreateRound()
{
    MapPeepsToTeams();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        pTaskMan->SetGameClock(0);
        pTaskMan->SetGraphicalClock(0);
    }
    TurnTrace::NoteRoundBegin();
    const bool bStories = BuildStorySystem();

    // ~0u means that no story is held; EndRound puts it back after each round, so this also holds
    // for the second round and a replay.
    QOR_CHECK(m_MatchStory == ~0u, "m_StoryId == ~0u");
    m_MatchStory = m_pHelper->AddWords(~0u, "Match DeathMatch");
    QOR_CHECK(m_MatchStory != ~0u, "m_StoryId != ~0u");
    if (BaseMatchStats* pStats = BaseMatchStats::GetInstance())
        pStats->SetMatchStoryId(m_MatchStory);

    for (uint32_t i = 0; i < MatchSpec::GetNumScripts(); ++i)
    {
        const XString Name = MatchSpec::GetScript(i);
        HRESULT hr = Script::Load(Name);
        if (XSUCCEEDED(hr))
            hr = Script::Exec(Name, nullptr);
        QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)");
    }

    // The round is opened before its ender and logic classes are asked for, as both are read from
    // the current round.
    MatchSpec::OpenRound();
    const GUID EnderClass = MatchSpec::GetCurrentRoundRoundEnderClass();
    const GUID LogicClass = MatchSpec::GetCurrentRoundRoundLogicClass();
    // The ender is created before the logic is started, because Start is handed the ender.
    m_FlowEnder = CreateFlowChild(this, EnderClass, &BaseFlowEnder::c_class,
                                  "m_FlowEnder->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowEnder))");
    m_FlowLogic = CreateFlowChild(this, LogicClass, &BaseFlowLogic::c_class,
                                  "m_FlowLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowLogic))");
    // Without its stories the round cannot be played: it ends at once
    // through the abort path.
    if (!bStories)
        if (BaseFlowEnder* pEnder = GetRoundEnder())
            pEnder->Signal(BaseFlowEnder::kSignal_Abort);
    if (BaseFlowLogic* pRound = GetRoundLogic())
        pRound->Start(m_FlowEnder.Get());
}

void BaseMatchLogic::EndRound()
{
    BaseFlowLogic* pRound = GetRoundLogic();
    if (pRound && !pRound->IsSignalled(kSignal_Dead))
        return;
    // The outcome is read now because the round ender is removed below. Replay and abort exclude
    // each other, as both compare the same signal.
    const bool bReplay = IsRoundEnderAt(BaseFlowEnder::kSignal_Redo);
    const bool bAbort = IsRoundEnderAt(BaseFlowEnder::kSignal_Abort);
    const BaseFlowEnder* pMatchEnder = GetEnder();
    const bool bMatchOver = pMatchEnder && pMatchEnder->IsSignalled(BaseFlowEnder::kSignal_Done);
    if (bAbort)
        GetTallyMan().DiscardRound();
    // The story has to be released while the helper still exists; DestroyStorySystem deletes it
    // further down.
    if (m_pHelper && m_MatchStory != ~0u)
        m_pHelper->Release(m_MatchStory);
    m_MatchStory = ~0u;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (QorPtr<TaskObject>* pChild : {&m_FlowLogic, &m_FlowEnder})
    {
        if (pChild->Get() && pTaskMan)
            pTaskMan->RemoveChild(this, pChild->Get());
        *pChild = nullptr;
    }
    // Undoes the loads of CreateRound. A replay or a next round loads and runs the scripts again.
    for (uint32_t i = 0; i < MatchSpec::GetNumScripts(); ++i)
        Script::Free(MatchSpec::GetScript(i));
    DestroyStorySystem();
    // A replay rewinds the spec and returns to state 3 even when the match ender is done, as the
    // match-over branch below requires that there is no replay.
    if (bReplay)
        MatchSpec::RewindRound();
    if (bAbort)
    {
        Signal(kSignal_Ending);
        m_State = 12;
    }
    else if (!bReplay && bMatchOver)
    {
        Hooks().SetFinderCanAdvertise(true);
        Signal(kSignal_Ending);
        m_State = 12;
    }
    else
        m_State = 3;
}

void BaseMatchLogic::EndMatch()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (pTaskMan)
    {
        // The children may only be removed while the task tree is not locked.
        QOR_CHECK(!pTaskMan->IsLocked(), "!m_bLocked");
        pTaskMan->RemoveChildren(this);
    }
    for (uint32_t uSlot = 0; uSlot < kMaxTeamsPerRound; ++uSlot)
    {
        // Only players the match added are removed; the test leaves out both empty marks, -1 and
        // kInvalidPeep.
        if (m_AddedPeeps[uSlot] >= 0 && m_AddedPeeps[uSlot] != kInvalidPeep)
        {
            UserMan::RemovePeep(static_cast<uint32_t>(m_AddedPeeps[uSlot]));
            m_AddedPeeps[uSlot] = -1;
            continue;
        }
        // Real players stay and only lose their slot. MapPeepsToTeams returns early when the first
        // active player still has one, so a slot left behind would keep the next match from
        // mapping its players.
        const uint32_t uPeep = UserMan::FindPeepBySlot(static_cast<int32_t>(uSlot));
        if (uPeep != UserMan::kInvalidPeep)
            UserMan::SetPeepSlot(uPeep, -1);
    }
    MatchSpec::SetState(MatchSpec::kState_Dead);
    // Signalled last, once the children are gone and the slots are free.
    Signal(kSignal_Dead);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("MatchLogicHooks", g_pHooks != nullptr)
