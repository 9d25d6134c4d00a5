#include "script/ScriptNatives.h"

#include "script/Script.h"
#include "script/ScriptChunk.h"
#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
using namespace Script;

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);

// The declared arguments of an entry, in the order a calling script pushes
// them; the keys are worked out on the first call.
struct Arguments
{
    const char* apszNames[2];
    uint32_t nCount;
    uint32_t aKeys[2];
    bool bFilled;
};

// The calling convention: the declared slots must be on the caller's
// stack above its frame base; the names are installed for the worker and
// taken away after it, whatever it returns.
HRESULT Invoke(Stack& stack, const char* pszEntry, Arguments& args, HRESULT (*pfnWorker)(Stack&))
{
    if (!args.bFilled)
    {
        for (uint32_t i = 0; i < args.nCount; ++i)
            args.aKeys[i] = Token::CalcHash(args.apszNames[i]);
        args.bFilled = true;
    }
    if (stack.GetSp() - stack.GetBp() < args.nCount)
    {
        Report(kReport_Failure, "%s : *** FAILURE ***\n\t...expects %u arguments on the stack\n", pszEntry, args.nCount);
        return E_FAIL;
    }
    stack.SetNames(args.aKeys, args.nCount);
    HRESULT hr = pfnWorker(stack);
    stack.SetNames(nullptr, 0);
    return hr;
}

uint32_t Key(const char* pszName) { return Token::CalcHash(pszName); }

// A unit value from the logic random stream: 23 random bits over 2^24 - 1,
// so never 1.
float DrawUnit()
{
    uint32_t n = QorLogicRand() & 0xFFFFFEu;
    return static_cast<float>(static_cast<double>(n) / 16777215.0);
}

const GameStateLink* g_pGameState = nullptr;
bool g_bCamera = false;

HRESULT NativeThrow(Stack&, Store*)
{
    Report(kReport_Warning, "ScriptThrowHook : +++ WARNING +++\n\t...throwing an exception\n");
    return kAbort;
}

Arguments g_SleepArgs = {{"Delay"}, 1, {}, false};
HRESULT NativeSleep(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptSleepHook", g_SleepArgs, [](Stack& s) {
        uint32_t nDelay = 0;
        HRESULT hr = s[Key("Delay")].GetUint(&nDelay);
        return XFAILED(hr) ? hr : SetDelay(CurrentFibre(), nDelay);
    });
}

Arguments g_MakeArgs = {{"Fibre", "Fname"}, 2, {}, false};
HRESULT NativeMakeFibre(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptMakeFibreHook", g_MakeArgs, [](Stack& s) {
        Value name = s[Key("Fname")];
        const char* pszName = nullptr;
        HRESULT hr = name.GetText(&pszName);
        uint32_t nFibre = 0;
        if (XSUCCEEDED(hr))
            hr = Exec(pszName, &nFibre);
        return XFAILED(hr) ? hr : s[Key("Fibre")].SetUint(nFibre);
    });
}

Arguments g_TestArgs = {{"Alive", "Fibre"}, 2, {}, false};
HRESULT NativeTestFibre(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptTestFibreHook", g_TestArgs, [](Stack& s) {
        uint32_t nFibre = 0;
        HRESULT hr = s[Key("Fibre")].GetUint(&nFibre);
        return XFAILED(hr) ? hr : s[Key("Alive")].SetBool(IsFibreAlive(nFibre));
    });
}

Arguments g_KillArgs = {{"Fibre"}, 1, {}, false};
HRESULT NativeKillFibre(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptKillFibreHook", g_KillArgs, [](Stack& s) {
        uint32_t nFibre = 0;
        HRESULT hr = s[Key("Fibre")].GetUint(&nFibre);
        return XFAILED(hr) ? hr : KillFibre(nFibre);
    });
}

Arguments g_PrintArgs = {{"DebugText"}, 1, {}, false};
HRESULT NativePrint(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptPrintTextHookThunk", g_PrintArgs, [](Stack& s) {
        if (!g_bCamera)
        {
            Report(kReport_Failure, "ScriptPrintTextHookThunk : *** FAILURE ***\n...there is no CameraMan instance\n");
            return E_FAIL;
        }
        Value text = s[Key("DebugText")];
        const char* pszText = nullptr;
        return text.GetText(&pszText);
    });
}

const char* const kGameStates[] = {"kGameState_Boot",  "kGameState_Attract", "kGameState_TrcCheck", "kGameState_FrontEnd",
                                   "kGameState_InMatch", "kGameState_Restart", "kGameState_Exit"};
Arguments g_StateArgs = {{"GameState"}, 1, {}, false};
HRESULT NativeGameStateSet(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptGameStateHook", g_StateArgs, [](Stack& s) {
        if (!g_pGameState)
        {
            Report(kReport_Failure, "ScriptGameStateHook : *** FAILURE ***\n\t...there is no game state instance\n");
            return E_FAIL;
        }
        Value state = s[Key("GameState")];
        const char* pszState = nullptr;
        HRESULT hr = state.GetText(&pszState);
        if (XFAILED(hr))
            return hr;
        for (uint32_t i = 0; i < 7; ++i)
        {
            if (Number::CompareNoCase(pszState, kGameStates[i]) != 0)
                continue;
            if (i == *g_pGameState->pGoal)
                return S_OK;
            if (*g_pGameState->pGoal != 6)
                *g_pGameState->pGoal = i;
            *g_pGameState->pPending = true;
            return S_OK;
        }
        Report(kReport_Failure, "ScriptGameStateHook : *** FAILURE ***\n\t...'%s' is not a valid game state\n", pszState);
        return E_FAIL;
    });
}

HRESULT NativeEnableDynamicWater(Stack&, Store*) { return S_OK; }
HRESULT NativeNoOperation(Stack&, Store*) { return S_OK; }

Arguments g_RandArgs = {{"Result", "Limit"}, 2, {}, false};
HRESULT NativeRand(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptRandHook", g_RandArgs, [](Stack& s) {
        uint32_t nLimit = 0;
        HRESULT hr = s[Key("Limit")].GetUint(&nLimit);
        if (XFAILED(hr))
            return hr;
        double d = static_cast<double>(DrawUnit()) * nLimit;
        return s[Key("Result")].SetUint(static_cast<uint32_t>(d));
    });
}

Arguments g_FRandArgs = {{"Result"}, 1, {}, false};
HRESULT NativeFRand(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptFRandHook", g_FRandArgs, [](Stack& s) { return s[Key("Result")].SetFloat(DrawUnit()); });
}

template <uint32_t R> HRESULT NativeMissing(Stack&, Store*);

struct Row
{
    const char* pszName;
    NativeEntry pfnEntry;
    // The game manager the entry forwards to, for those not built yet.
    const char* pszManager;
};

const Row kRows[kNativeCount] = {
    {"Throw", NativeThrow, nullptr},
    {"Sleep", NativeSleep, nullptr},
    {"MakeFibre", NativeMakeFibre, nullptr},
    {"TestFibre", NativeTestFibre, nullptr},
    {"KillFibre", NativeKillFibre, nullptr},
    {"Print", NativePrint, nullptr},
    {"MatchSpecImport", NativeMissing<6>, "TeamLogic"},
    {"MatchSpecExport", NativeMissing<7>, "TeamLogic"},
    {"MatchSpecSave", NativeMissing<8>, "TeamLogic"},
    {"MatchSpecLoad", NativeMissing<9>, "TeamLogic"},
    {"GameStateSet", NativeGameStateSet, nullptr},
    {"SpawnPayload", NativeMissing<11>, "PayloadMan"},
    {"SpawnRandomPayloads", NativeMissing<12>, "PayloadMan"},
    {"GetPayloadHealth", NativeMissing<13>, "PayloadMan"},
    {"SetPayloadHealth", NativeMissing<14>, "PayloadMan"},
    {"SpawnWater", NativeMissing<15>, "PayloadMan"},
    {"SpawnWaterVolume", NativeMissing<16>, "PayloadMan"},
    {"ShowGrub", NativeMissing<17>, "GrubMan"},
    {"HideGrub", NativeMissing<18>, "GrubMan"},
    {"GetGrubHealth", NativeMissing<19>, "GrubMan"},
    {"SetGrubHealth", NativeMissing<20>, "GrubMan"},
    {"ApplyGrubDamage", NativeMissing<21>, "GrubMan"},
    {"SetWind", NativeMissing<22>, "TeamLogic"},
    {"EnableDynamicWater", NativeEnableDynamicWater, nullptr},
    {"SetEmote", NativeMissing<24>, "GrubMan"},
    {"PlayAnim", NativeMissing<25>, "GrubMan"},
    {"SetAIGrubPreferredWeapon", NativeMissing<26>, "GrubMan"},
    {"SetAIGrubPreferredTarget", NativeMissing<27>, "GrubMan"},
    {"SetCoins", NativeMissing<28>, "TeamLogic"},
    {"SetAmmo", NativeMissing<29>, "TeamLogic"},
    {"AddAmmo", NativeMissing<30>, "TeamLogic"},
    {"SubtractAmmo", NativeMissing<31>, "TeamLogic"},
    {"GetAmmo", NativeMissing<32>, "TeamLogic"},
    {"SetDelay", NativeMissing<33>, "TeamLogic"},
    {"GetDelay", NativeMissing<34>, "TeamLogic"},
    {"ForceEquip", NativeMissing<35>, "TeamLogic"},
    {"LockTheCamera", NativeMissing<36>, "CameraMan"},
    {"SetCameraTarget", NativeMissing<37>, "CameraMan"},
    {"StartColourFade", NativeMissing<38>, "CameraMan"},
    {"StartVolumeFade", NativeMissing<39>, "CameraMan"},
    {"StartColourAndVolumeFade", NativeMissing<40>, "CameraMan"},
    {"StopFade", NativeMissing<41>, "CameraMan"},
    {"IsCameraInRect", NativeMissing<42>, "CameraMan"},
    {"Rand", NativeRand, nullptr},
    {"FRand", NativeFRand, nullptr},
    {"Commentary", NativeMissing<45>, "CameraMan"},
    {"CommentaryEx", NativeMissing<46>, "CameraMan"},
    {"Subtitle", NativeMissing<47>, "CameraMan"},
    {"ShowSpeechBubble", NativeMissing<48>, "CameraMan"},
    {"HideSpeechBubble", NativeMissing<49>, "CameraMan"},
    {"PlayNarration", NativeMissing<50>, "CameraMan"},
    {"IsPhysicsObjectInRect", NativeMissing<51>, "PayloadMan"},
    {"SpawnPhysicsObject", NativeMissing<52>, "PayloadMan"},
    {"CheckPhysicsObject", NativeMissing<53>, "PayloadMan"},
    {"SetPhysicsObjectHealth", NativeMissing<54>, "PayloadMan"},
    {"GetPhysicsObjectHealth", NativeMissing<55>, "PayloadMan"},
    {"SurrenderTeam", NativeMissing<56>, "TeamLogic"},
    {"ForceWin", NativeMissing<57>, "TeamLogic"},
    {"EnableDelayedEndOfTurn", NativeMissing<58>, "TeamLogic"},
    {"DisableDelayedEndOfTurn", NativeMissing<59>, "TeamLogic"},
    {"ForceEndTurn", NativeMissing<60>, "TeamLogic"},
    {"DistanceBetweenGrubs", NativeMissing<61>, "GrubMan"},
    {"GetRoundTime", NativeMissing<62>, "TeamLogic"},
    {"GetTurnTime", NativeMissing<63>, "TeamLogic"},
    {"GetCurrentTeam", NativeMissing<64>, "TeamLogic"},
    {"GetCurrentGrub", NativeMissing<65>, "TeamLogic"},
    {"GetGameTurn", NativeMissing<66>, "TeamLogic"},
    {"GetTeamTurn", NativeMissing<67>, "TeamLogic"},
    {"IsCurrentGrub", NativeMissing<68>, "TeamLogic"},
    {"IsGrubInRect", NativeMissing<69>, "GrubMan"},
    {"IsTeamGrubInRect", NativeMissing<70>, "GrubMan"},
    {"IsPayloadInRect", NativeMissing<71>, "PayloadMan"},
    {"IsPayloadTypeInRect", NativeMissing<72>, "PayloadMan"},
    {"NoOperation", NativeNoOperation, nullptr},
    {"PlayScene", NativeMissing<74>, "CameraMan"},
    {"PlayUnskippableScene", NativeMissing<75>, "CameraMan"},
    {"EnableInput", NativeMissing<76>, "CameraMan"},
    {"DisableInput", NativeMissing<77>, "CameraMan"},
    {"EnableAllGameplayInput", NativeMissing<78>, "CameraMan"},
    {"DisableAllGameplayInput", NativeMissing<79>, "CameraMan"},
};

template <uint32_t R> HRESULT NativeMissing(Stack&, Store*)
{
    Report(kReport_Failure, "%s : *** FAILURE ***\n...there is no %s instance\n", kRows[R].pszName, kRows[R].pszManager);
    return E_FAIL;
}

Native g_aNatives[kNativeCount];
Value g_aValues[kNativeCount];
uint32_t g_nCursor = 0;

struct Global
{
    uint32_t nKey;
    Value value;
};
Global g_aGlobals[5];
} // namespace

namespace Script
{
HRESULT RegisterNatives(Store* pStore)
{
    while (g_nCursor < kNativeCount)
    {
        const Row& row = kRows[g_nCursor];
        g_aNatives[g_nCursor] = {row.pfnEntry, row.pszName};
        HRESULT hr = g_aValues[g_nCursor].SetMethod(&g_aNatives[g_nCursor]);
        if (XSUCCEEDED(hr))
            hr = pStore->Insert(Token::CalcHash(row.pszName), &g_aValues[g_nCursor]);
        if (XFAILED(hr))
            return hr;
        ++g_nCursor;
    }
    return S_OK;
}

void UnregisterNatives(Store* pStore)
{
    while (g_nCursor > 0)
    {
        --g_nCursor;
        pStore->Remove(Token::CalcHash(kRows[g_nCursor].pszName));
        g_aValues[g_nCursor].Clear();
    }
}

HRESULT RegisterGlobals(Store* pStore)
{
    g_aGlobals[0].nKey = Token::CalcHash("LastCrateCollected");
    g_aGlobals[0].value.SetUint(0);
    g_aGlobals[1].nKey = kDefaultTextKey;
    g_aGlobals[1].value.SetText("default");
    g_aGlobals[2].nKey = Token::CalcHash("LastEquip");
    g_aGlobals[2].value.SetText("Nothing");
    g_aGlobals[3].nKey = Token::CalcHash("DelayNextTurn");
    g_aGlobals[3].value.SetBool(false);
    g_aGlobals[4].nKey = Token::CalcHash("LastCutscene");
    g_aGlobals[4].value.SetText("none");
    for (Global& g : g_aGlobals)
    {
        HRESULT hr = pStore->Insert(g.nKey, &g.value);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

void UnregisterGlobals(Store* pStore)
{
    for (Global& g : g_aGlobals)
        if (pStore->Find(g.nKey) == &g.value)
            pStore->Remove(g.nKey);
}

const char* GetNativeName(uint32_t nRow) { return nRow < kNativeCount ? kRows[nRow].pszName : ""; }
uint32_t GetNativeKey(uint32_t nRow) { return Token::CalcHash(GetNativeName(nRow)); }

void SetGameStateLink(const GameStateLink* pLink) { g_pGameState = pLink; }
void SetCameraPresent(bool bPresent) { g_bCamera = bPresent; }
} // namespace Script
