/*
 * Runs the computer player for one round: it creates the processor and the payload pools, gives
 * the processor a thinking pass on each update, and answers the round, influence and script calls
 * that reach it. Initialise has to come first, since the update returns early when no processor
 * exists, and Shutdown lets both objects go. Influence requests and team levels are held in the
 * manager between calls.
 */
#include "grubs/AI/AIMan.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIIds.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(AIMan, BaseManager, XEntityClass, &CLSID_AIMan, &g_GameUnit)

AIMan* AIMan::c_pTheInstance = nullptr;

AIMan::AIMan()
{
    // A second instance fails the check and leaves the first registered, so the destructor clears
    // the pointer only when it is its own.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AIMan::~AIMan()
{
    // The processor goes while the static pointer is still set, so its destructor can still reach
    // the manager. After Shutdown this does nothing.
    m_pProcessor.reset();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void AIMan::Initialise()
{
    // If a processor already exists, none is made and the member stays null; the update and
    // EndRound therefore ask AIProcessor::GetInstance() instead.
    if (!m_pProcessor && !AIProcessor::GetInstance())
        m_pProcessor = std::make_unique<AIProcessor>();
    if (!m_pPayloads && !AIPayloadMan::GetInstance())
    {
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_AIPayloadMan);
        // The cast gives null both for a failed creation and for an object of another class, so
        // one check covers the two.
        AIPayloadMan* pPayloads = dynamic_cast<AIPayloadMan*>(pUnknown);
        if (QOR_CHECK(pPayloads != nullptr, "the class AIPayloadMan is not registered"))
        {
            m_pPayloads = pPayloads;
            if (TaskMan* pTaskMan = TaskMan::GetInstance())
                pTaskMan->AddChild(this, pPayloads);
            pPayloads->Initialise();
        }
    }
    for (int32_t& n : m_anCpuLevel)
        n = kNoLevel;
}

AISimulationManager* AIMan::GetSimulation() const { return AISimulationManager::GetInstance(); }

AIGrubMan* AIMan::GetGrubMan() const { return AIGrubMan::GetInstance(); }

int32_t AIMan::LogicalUpdate(uint32_t uClock)
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    // A paused step leaves before ResetWork, so the processor is not touched at all. Without a
    // task manager or hooks, time counts as running.
    if (pHooks && pHooks->IsInGameTimePaused())
        return 33;
    AIProcessor* pProcessor = AIProcessor::GetInstance();
    if (!pProcessor)
        return 33;
    pProcessor->ResetWork();
    // The property mode passes through Outside on every change: from the
    // logical step's mode to simulation for the thinking, and back.
    const uint32_t uMode = Property::g_Mode;
    if (uMode != Property::kMode_Outside)
        Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    pProcessor->ThinkUpdate();
    pProcessor->ResetWork();
    Property::SetMode(Property::kMode_Outside);
    // The mode is Outside here, so a caller that came in with Outside needs no further change.
    if (uMode != Property::kMode_Outside)
        Property::SetMode(uMode);
    return 33;
}

void AIMan::Shutdown()
{
    // A bracket still open puts the world back before the pools go.
    if (AISimulationManager* pSim = GetSimulation())
        if (AISimulationManager::IsSimulating())
            pSim->EndSimulation();
    // The pools left the tree before (children shut down first).
    m_pPayloads = nullptr;
    m_pProcessor.reset();
}

void AIMan::PrepareTeams()
{
    if (AIGrubMan* pHands = GetGrubMan())
        pHands->Initialise();
}

void AIMan::MarkInfluence(uint32_t uBits)
{
    // Bits add up until a map takes them: 0x22 kept without a map and then 0x80 with one sends
    // 0xA2, and the store starts again from zero.
    m_uPendingInfluence |= uBits;
    if (AIInfluenceMap* pMap = AIInfluenceMap::GetInstance())
    {
        pMap->RequestRefresh(m_uPendingInfluence);
        m_uPendingInfluence = 0;
    }
}

int32_t AIMan::LevelFromName(const char* pszName)
{
    static const char* const kNames[] = {"Rookie", "Cadet", "Veteran", "Marksman", "Mastermind"};
    for (int32_t i = 0; i < 5; ++i)
        if (pszName && std::strcmp(pszName, kNames[i]) == 0)
            return i;
    // The match is case-sensitive, so "rookie" gives 2, not 0. A null name also ends here.
    return 2;
}

int32_t AIMan::GetTeamCpuLevel(int32_t nTeam)
{
    if (nTeam < 0 || nTeam >= kMaxTeams)
        return 2;
    // kNoLevel is 5, outside the real levels 0 to 4, so a cached level is never taken for a
    // missing one. A character changed later is not seen until Initialise clears the cache.
    if (m_anCpuLevel[nTeam] == kNoLevel)
        m_anCpuLevel[nTeam] = LevelFromName(static_cast<const char*>(MatchSpec::GetTeamCpuCharacter(uint32_t(nTeam))));
    return m_anCpuLevel[nTeam];
}

int32_t AIMan::GetCpuLevel()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // Without turn stats the -1 fails the range check and gives the middle level, 2.
    return GetTeamCpuLevel(pTurn ? int32_t(pTurn->GetTeamIndex()) : -1);
}

void AIMan::EndRound()
{
    AIProcessor* pProcessor = AIProcessor::GetInstance();
    // With no processor there is no switch to ask about, so the values fade.
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        if (!pProcessor || !pProcessor->WasGrubSwitched())
            pNodes->FadeGrubValues();
    if (pProcessor)
        pProcessor->Abort();
}

// ---- Script rows ------------------------------------------------------------------------

namespace
{
uint32_t Key(const char* pszName) { return Script::Token::CalcHash(pszName); }

// Stops at the first argument that cannot be read and returns its error; the values themselves are
// dropped.
HRESULT ReadInts(Script::Stack& s, std::initializer_list<const char*> names)
{
    for (const char* pszName : names)
    {
        int32_t n = 0;
        const HRESULT hr = s[Key(pszName)].GetSint(&n);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

bool HasManager() { return AIMan::GetInstance() != nullptr; }

const Script::NativeHook c_Weapon = {&HasManager, &AIMan::ScriptSetGrubPreferredWeapon};
const Script::NativeHook c_Target = {&HasManager, &AIMan::ScriptSetGrubPreferredTarget};
} // namespace

HRESULT AIMan::ScriptSetGrubPreferredTarget(Script::Stack& s)
{
    // Only readability is checked, not range: a team index of 99 passes.
    return ReadInts(s, {"aigrub_teamindex", "aigrub_unitindex", "target_teamindex", "target_unitindex"});
}

HRESULT AIMan::ScriptSetGrubPreferredWeapon(Script::Stack& s)
{
    HRESULT hr = ReadInts(s, {"aigrub_teamindex", "aigrub_unitindex"});
    if (XFAILED(hr))
        return hr;
    const char* pszWeapon = nullptr;
    hr = s[Key("weapon")].GetText(&pszWeapon);
    if (XFAILED(hr))
        return hr;
    // Unlike the level names, equip names match in any case. A null text matches nothing and falls
    // through to the report, which prints it as empty.
    for (int32_t e = 0; e < kEquip_Max; ++e)
        if (pszWeapon && strcasecmp(pszWeapon, EquipEnum::GetEquipName(e)) == 0)
            return S_OK;
    Script::Report(Script::kReport_Failure,
                   "AIMan::SetGrubPreferredWeapon : *** FAILURE ***\n\t...the identifier '%s' is not a valid equip name\n",
                   pszWeapon ? pszWeapon : "");
    return E_FAIL;
}

void AIMan::InstallNatives(bool bInstall)
{
    // Passing null takes a row's hook out again.
    Script::SetNativeHook("SetAIGrubPreferredWeapon", bInstall ? &c_Weapon : nullptr);
    Script::SetNativeHook("SetAIGrubPreferredTarget", bInstall ? &c_Target : nullptr);
}
