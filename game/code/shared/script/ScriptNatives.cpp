/*
 * Gives game scripts their built-in functions: a table pairs script names with C++ entries, and
 * registration puts those rows and five global variables into a script store. An entry that takes
 * arguments goes through Invoke, which checks the caller's stack, installs the argument names and
 * runs a worker that reads and writes its slots by hashed name. Game systems are reached through
 * links and hooks set from outside; an absent one usually makes the entry report and return
 * E_FAIL, while the two turn link entries carry on without it. Table order matters, because
 * hook-served entries carry their own row number as a template argument.
 */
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

// Has the value of the standard E_ABORT. The literal is above the signed 32-bit maximum, so it
// needs the cast; the result is negative, which is what makes an HRESULT a failure.
constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);

// The declared arguments of an entry, in the order a calling script pushes
// them; the keys are worked out on the first call.
struct Arguments
{
    // Sixteen is the limit for one entry, and SpawnPayload uses all of it. Names left out of an
    // initialiser are null.
    const char* apszNames[16];
    // Written by hand beside the names, so it must be changed with them: it sets how many names
    // are hashed and how many stack slots are demanded.
    uint32_t nCount;
    // Parallel to apszNames: aKeys[i] is the hash of apszNames[i].
    uint32_t aKeys[16];
    // Starts false in each initialiser. Invoke sets it after filling the keys, so names changed
    // later would not be hashed again.
    bool bFilled;
};

// The calling convention: the declared slots must be on the caller's
// stack above its frame base; the names are installed for the worker and
// taken away after it, whatever it returns.
HRESULT Invoke(Stack& stack, const char* pszEntry, Arguments& args, HRESULT (*pfnWorker)(Stack&))
{
    // The hashes depend only on the fixed names, so they are worked out once for each Arguments
    // object and reused by later calls.
    if (!args.bFilled)
    {
        for (uint32_t i = 0; i < args.nCount; ++i)
            args.aKeys[i] = Token::CalcHash(args.apszNames[i]);
        args.bFilled = true;
    }
    // Only a shortage is refused. With the frame base at 10 and the stack pointer at 12 there are
    // 2 slots, so an entry declaring 3 fails before its worker runs, while one declaring 2 or
    // fewer goes on. A count of 0 passes whenever the pointer is not below the base.
    if (stack.GetSp() - stack.GetBp() < args.nCount)
    {
        Report(kReport_Failure, "%s : *** FAILURE ***\n\t...expects %u arguments on the stack\n", pszEntry, args.nCount);
        return E_FAIL;
    }
    // From here until the names are cleared, a worker can find its slots with stack[Key(name)].
    // The worker is a plain function pointer, so the lambdas passed in capture nothing and reach
    // their other data through globals or template arguments.
    stack.SetNames(args.aKeys, args.nCount);
    HRESULT hr = pfnWorker(stack);
    stack.SetNames(nullptr, 0);
    return hr;
}

// Workers look up a slot with the same hash that Invoke used for the declared name, so the text
// given here must be spelled as it is in the entry's Arguments.
uint32_t Key(const char* pszName) { return Token::CalcHash(pszName); }

// A unit value from the logic random stream: 23 random bits over 2^24 - 1,
// so never 1.
float DrawUnit()
{
    // The mask keeps bits 1 to 23 and clears bit 0, so the largest n is 16777214. Divided by
    // 16777215 that is about 0.99999994, which a float can still hold below 1; n = 0 gives exactly
    // 0.
    uint32_t n = QorLogicRand() & 0xFFFFFEu;
    return static_cast<float>(static_cast<double>(n) / 16777215.0);
}

// Null until SetGameStateLink is called. Its pGoal and pPending are followed without a test of
// their own, so an installed link must have both set.
const GameStateLink* g_pGameState = nullptr;
// Only a flag, as no camera function is called here; NativePrint refuses to run while it is false.
bool g_bCamera = false;
// The input entries test both this link and the one function they need, so a link may be installed
// with some of its functions left null.
const UserManLink* g_pUserMan = nullptr;

// Shared failure path of the four input entries. It returns E_FAIL so that they can report and
// return in one statement.
HRESULT NoUserMan(const char* pszEntry)
{
    Report(kReport_Failure, "%s : *** FAILURE ***\n...there is no UserMan instance\n", pszEntry);
    return E_FAIL;
}

Arguments g_EnableInputArgs = {{"channel"}, 1, {}, false};
// The link is tested before Invoke, so a missing manager is reported even when the argument is
// missing too. The manager's function gets the stack while the name "channel" is installed and
// reads the slot itself.
HRESULT NativeEnableInput(Stack& stack, Store*)
{
    if (!g_pUserMan || !g_pUserMan->pfnScriptEnable)
        return NoUserMan("ScriptEnableInputHookThunk");
    return Invoke(stack, "ScriptEnableInputHookThunk", g_EnableInputArgs,
                  [](Stack& s) { return g_pUserMan->pfnScriptEnable(s); });
}

Arguments g_DisableInputArgs = {{"channel"}, 1, {}, false};
HRESULT NativeDisableInput(Stack& stack, Store*)
{
    if (!g_pUserMan || !g_pUserMan->pfnScriptDisable)
        return NoUserMan("ScriptDisableInputHookThunk");
    return Invoke(stack, "ScriptDisableInputHookThunk", g_DisableInputArgs,
                  [](Stack& s) { return g_pUserMan->pfnScriptDisable(s); });
}

// Declares no arguments, so it skips Invoke and leaves the stack and its names untouched.
HRESULT NativeEnableAllGameplayInput(Stack&, Store*)
{
    if (!g_pUserMan || !g_pUserMan->pfnEnableGameChannels)
        return NoUserMan("ScriptEnableAllGameplayInputHookThunk");
    g_pUserMan->pfnEnableGameChannels();
    return S_OK;
}

HRESULT NativeDisableAllGameplayInput(Stack&, Store*)
{
    if (!g_pUserMan || !g_pUserMan->pfnDisableGameChannels)
        return NoUserMan("ScriptDisableAllGameplayInputHookThunk");
    g_pUserMan->pfnDisableGameChannels();
    return S_OK;
}

// No C++ exception is thrown. The failure code returned to the caller is the whole signal, and it
// differs from the E_FAIL used for ordinary errors.
HRESULT NativeThrow(Stack&, Store*)
{
    Report(kReport_Warning, "ScriptThrowHook : +++ WARNING +++\n\t...throwing an exception\n");
    return kAbort;
}

Arguments g_SleepArgs = {{"Delay"}, 1, {}, false};
// Applies to whichever fibre is current when the native runs. A delay that cannot be read as an
// unsigned number is returned as an error before the fibre is touched.
HRESULT NativeSleep(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptSleepHook", g_SleepArgs, [](Stack& s) {
        uint32_t nDelay = 0;
        HRESULT hr = s[Key("Delay")].GetUint(&nDelay);
        return XFAILED(hr) ? hr : SetDelay(CurrentFibre(), nDelay);
    });
}

// A slot that receives a result is declared like an input, so the calling script must push a place
// for it. Here "Fibre" is written and "Fname" is read, and both count towards the two slots Invoke
// demands.
Arguments g_MakeArgs = {{"Fibre", "Fname"}, 2, {}, false};
// Starts the script named by "Fname" through Exec and writes the new fibre's number to "Fibre",
// the number TestFibre and KillFibre take. If the name cannot be read or Exec fails, the result
// slot is not written.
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
// Reads the number in "Fibre" and writes the answer to "Alive". A fibre that is no longer alive is
// a normal false result, not a failure of the call.
HRESULT NativeTestFibre(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptTestFibreHook", g_TestArgs, [](Stack& s) {
        uint32_t nFibre = 0;
        HRESULT hr = s[Key("Fibre")].GetUint(&nFibre);
        return XFAILED(hr) ? hr : s[Key("Alive")].SetBool(IsFibreAlive(nFibre));
    });
}

Arguments g_KillArgs = {{"Fibre"}, 1, {}, false};
// The result of KillFibre becomes the result of the native, so what happens for an unknown number
// is decided there.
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

// The position in this list is the number stored as the goal: "kGameState_InMatch" is 4 and
// "kGameState_Exit" is 6. Reordering or extending it also affects the loop bound of 7 and the test
// for 6 in NativeGameStateSet.
const char* const kGameStates[] = {"kGameState_Boot",  "kGameState_Attract", "kGameState_TrcCheck", "kGameState_FrontEnd",
                                   "kGameState_InMatch", "kGameState_Restart", "kGameState_Exit"};
Arguments g_StateArgs = {{"GameState"}, 1, {}, false};
// Turns the state's name into its index and stores that as the goal with the pending flag raised;
// it does not carry out the change itself. The link is tested inside the worker, so a missing
// argument is reported before a missing game state.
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
            // Asking for the state that is already the goal succeeds without raising the pending
            // flag, so repeated requests do not start another change.
            if (i == *g_pGameState->pGoal)
                return S_OK;
            // Once the goal is 6, "kGameState_Exit", no later request replaces it. A request for
            // "kGameState_FrontEnd" then leaves the goal at 6, sets the pending flag and still
            // returns S_OK.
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
// Writes a whole number from 0 up to but not including "Limit". There are only 2^23 different
// draws, so a limit above that cannot produce every value below it.
HRESULT NativeRand(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptRandHook", g_RandArgs, [](Stack& s) {
        uint32_t nLimit = 0;
        HRESULT hr = s[Key("Limit")].GetUint(&nLimit);
        if (XFAILED(hr))
            return hr;
        // The product is cut down, not rounded. With a limit of 10 a draw near 0.5 gives 5 and the
        // largest draw gives 9.9999994, so 9; a limit of 0 gives 0. A double holds every 32-bit
        // limit exactly, which a float does not.
        double d = static_cast<double>(DrawUnit()) * nLimit;
        return s[Key("Result")].SetUint(static_cast<uint32_t>(d));
    });
}

Arguments g_FRandArgs = {{"Result"}, 1, {}, false};
// Writes the draw unscaled, so the script gets a value from 0 up to but not including 1. It uses
// the same random stream as Rand, so each call to either moves the sequence on for both.
HRESULT NativeFRand(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptFRandHook", g_FRandArgs, [](Stack& s) { return s[Key("Result")].SetFloat(DrawUnit()); });
}

// The position of a name among a fixed list, without regard to case.
HRESULT ToIndex(Value v, const char* pszEntry, const char* pszWhat, const char* const* ppszNames, uint32_t nCount, uint32_t* pIndex)
{
    const char* pszText = nullptr;
    HRESULT hr = v.GetText(&pszText);
    if (XFAILED(hr))
        return hr;
    // The first match wins and its position is the answer: "power3" among the wind powers gives 3.
    // pIndex is written only on a match, so a caller must test the result before using it.
    for (uint32_t i = 0; i < nCount; ++i)
        if (Number::CompareNoCase(pszText, ppszNames[i]) == 0)
        {
            *pIndex = i;
            return S_OK;
        }
    Report(kReport_Failure, "%s : *** FAILURE ***\n\t...the identifier '%s' is not a %s\n", pszEntry, pszText, pszWhat);
    return E_FAIL;
}

// Reads and checks the wind; it is kept by the round statistics and set on
// the running turn by the turn statistics, and without them (no round
// running) it changes nothing.
const TurnLink* g_pTurnLink = nullptr;
// The positions in these two lists are the numbers handed to pfnSetWind, so their order is part of
// that interface. NativeSetWind passes the lengths 3 and 5 by hand, and they must follow the
// lists.
const char* const kWindDirections[] = {"Random", "LeftToRight", "RightToLeft"};
const char* const kWindPowers[] = {"Random", "Power1", "Power2", "Power3", "Power4"};
Arguments g_WindArgs = {{"direction", "power", "immediate"}, 3, {}, false};
HRESULT NativeSetWind(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptSetWindHook", g_WindArgs, [](Stack& s) {
        uint32_t nDirection = 0, nPower = 0;
        bool bImmediate = false;
        // Each step runs only if the one before succeeded, so the first bad argument decides the
        // error and the wind is never set from a partly read set. "LeftToRight" with "Power2"
        // gives direction 1 and power 2. The arguments are checked even when no turn link is
        // installed, so a bad name still fails then.
        HRESULT hr = ToIndex(s[Key("direction")], "ScriptSetWindHook", "wind direction", kWindDirections, 3, &nDirection);
        if (XSUCCEEDED(hr))
            hr = ToIndex(s[Key("power")], "ScriptSetWindHook", "wind power", kWindPowers, 5, &nPower);
        if (XSUCCEEDED(hr))
            hr = s[Key("immediate")].GetBool(&bImmediate);
        if (XSUCCEEDED(hr) && g_pTurnLink && g_pTurnLink->pfnSetWind)
            g_pTurnLink->pfnSetWind(nDirection, nPower, bImmediate);
        return hr;
    });
}

// The camera position and the current grub come from the turn statistics;
// between turns (and before any round) there are none, so the camera is in
// no rectangle and no grub is current. The camera rectangle waits for the
// cameras.
Arguments g_CameraRectArgs = {{"result", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y"}, 5, {}, false};
HRESULT NativeIsCameraInRect(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptIsCameraInRectHook", g_CameraRectArgs, [](Stack& s) {
        float f = 0.0f;
        for (const char* pszBound : {"top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y"})
            if (HRESULT hr = s[Key(pszBound)].GetFloat(&f); XFAILED(hr))
                return hr;
        return s[Key("result")].SetBool(false);
    });
}

Arguments g_CurrentGrubArgs = {{"Result", "TeamIndex", "GrubIndex"}, 3, {}, false};
// The worker compares the asked pair with the current one, and both numbers must match: asking for
// team 1, grub 2 while team 1, grub 3 is current gives false.
HRESULT NativeIsCurrentGrub(Stack& stack, Store*)
{
    return Invoke(stack, "ScriptIsCurrentGrubHook", g_CurrentGrubArgs, [](Stack& s) {
        uint32_t nTeam = 0, nUnit = 0;
        // Having no current grub is an answer, not an error. It is written before "TeamIndex" and
        // "GrubIndex" are read, so their contents do not matter in this case.
        if (!g_pTurnLink || !g_pTurnLink->pfnGetCurrentGrub || !g_pTurnLink->pfnGetCurrentGrub(&nTeam, &nUnit))
            return s[Key("Result")].SetBool(false);
        uint32_t nAskedTeam = 0, nAskedGrub = 0;
        HRESULT hr = s[Key("TeamIndex")].GetUint(&nAskedTeam);
        if (XSUCCEEDED(hr))
            hr = s[Key("GrubIndex")].GetUint(&nAskedGrub);
        if (XFAILED(hr))
            return hr;
        return s[Key("Result")].SetBool(nAskedTeam == nTeam && nAskedGrub == nUnit);
    });
}

// The fade manager's and the sound manager's natives: while their link is
// installed they read their arguments (stopping at the first missing one)
// and call the manager; without it they report that there is no instance.
const FadeLink* g_pFadeLink = nullptr;
// A bare function pointer, as narration needs one operation only; null means that there is no
// sound manager.
void (*g_pfnNarration)(const char* pszLine) = nullptr;

// Gives E_FAIL and a text naming the entry and the manager class, for the entries whose link is
// tested before Invoke.
HRESULT NoInstance(const char* pszEntry, const char* pszManager)
{
    Report(kReport_Failure, "%s : *** FAILURE ***\n...there is no %s instance\n", pszEntry, pszManager);
    return E_FAIL;
}

// Fills both arrays in the order r, g, b, a, reading all of the start colour before the end
// colour. It stops at the first component that cannot be read, so the arrays are complete only
// when S_OK is returned; callers leave them uninitialised and rely on that.
HRESULT ReadColours(Stack& s, float afStart[4], float afEnd[4])
{
    static const char* const kStart[4] = {"start_r", "start_g", "start_b", "start_a"};
    static const char* const kEnd[4] = {"end_r", "end_g", "end_b", "end_a"};
    for (uint32_t i = 0; i < 4; ++i)
        if (HRESULT hr = s[Key(kStart[i])].GetFloat(&afStart[i]); XFAILED(hr))
            return hr;
    for (uint32_t i = 0; i < 4; ++i)
        if (HRESULT hr = s[Key(kEnd[i])].GetFloat(&afEnd[i]); XFAILED(hr))
            return hr;
    return S_OK;
}

// Limits a volume to the range 0 to 1: -0.5 becomes 0, 1.5 becomes 1 and 0.25 is unchanged.
float ClampUnit(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Both volumes are read before either is limited, so after a failure the outputs may hold a raw
// value and must not be used. Out-of-range volumes are corrected silently; colours get no such
// treatment.
HRESULT ReadVolumes(Stack& s, float* pfStart, float* pfEnd)
{
    if (HRESULT hr = s[Key("start_vol")].GetFloat(pfStart); XFAILED(hr))
        return hr;
    if (HRESULT hr = s[Key("end_vol")].GetFloat(pfEnd); XFAILED(hr))
        return hr;
    *pfStart = ClampUnit(*pfStart);
    *pfEnd = ClampUnit(*pfEnd);
    return S_OK;
}

Arguments g_ColourFadeArgs = {
    {"start_r", "start_g", "start_b", "start_a", "end_r", "end_g", "end_b", "end_a", "fadetime"}, 9, {}, false};
// Reads eight colour components and a time, and starts the fade only when all nine were read. Only
// the link is tested, so an installed fade link must have its functions set.
HRESULT NativeStartColourFade(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptStartColourFadeHookThunk";
    if (!g_pFadeLink)
        return NoInstance(kEntry, "FadeMan");
    return Invoke(stack, kEntry, g_ColourFadeArgs, [](Stack& s) {
        float afStart[4], afEnd[4];
        uint32_t uTime = 0;
        HRESULT hr = ReadColours(s, afStart, afEnd);
        if (XSUCCEEDED(hr))
            hr = s[Key("fadetime")].GetUint(&uTime);
        if (XFAILED(hr))
            return hr;
        // The end colour goes first and the start colour second, the reverse of the order in which
        // the script declares them. Both are float arrays, so the compiler would not notice a
        // swap.
        g_pFadeLink->pfnColour(afEnd, afStart, uTime);
        return S_OK;
    });
}

Arguments g_VolumeFadeArgs = {{"start_vol", "end_vol", "fadetime"}, 3, {}, false};
HRESULT NativeStartVolumeFade(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptStartVolumeFadeHookThunk";
    if (!g_pFadeLink)
        return NoInstance(kEntry, "FadeMan");
    return Invoke(stack, kEntry, g_VolumeFadeArgs, [](Stack& s) {
        float fStart = 0.0f, fEnd = 0.0f;
        uint32_t uTime = 0;
        HRESULT hr = ReadVolumes(s, &fStart, &fEnd);
        if (XSUCCEEDED(hr))
            hr = s[Key("fadetime")].GetUint(&uTime);
        if (XFAILED(hr))
            return hr;
        // Here the start comes before the end, unlike the colours in pfnColour.
        g_pFadeLink->pfnVolume(fStart, fEnd, uTime);
        return S_OK;
    });
}

Arguments g_ColourVolumeFadeArgs = {{"start_r", "start_g", "start_b", "start_a", "end_r", "end_g", "end_b", "end_a",
                                     "start_vol", "end_vol", "fadetime"},
                                    11,
                                    {},
                                    false};
// Combines the two readers above, so it keeps their rules: colours are passed as given, volumes
// are limited to 0 to 1, and any failed read prevents the whole fade.
HRESULT NativeStartColourAndVolumeFade(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptStartColourAndVolumeFadeThunk";
    if (!g_pFadeLink)
        return NoInstance(kEntry, "FadeMan");
    return Invoke(stack, kEntry, g_ColourVolumeFadeArgs, [](Stack& s) {
        float afStart[4], afEnd[4], fStart = 0.0f, fEnd = 0.0f;
        uint32_t uTime = 0;
        HRESULT hr = ReadColours(s, afStart, afEnd);
        if (XSUCCEEDED(hr))
            hr = ReadVolumes(s, &fStart, &fEnd);
        if (XSUCCEEDED(hr))
            hr = s[Key("fadetime")].GetUint(&uTime);
        if (XFAILED(hr))
            return hr;
        // The two orders meet in one call: end colour before start colour, then the time, then
        // start volume before end volume.
        g_pFadeLink->pfnColourAndVolume(afEnd, afStart, uTime, fStart, fEnd);
        return S_OK;
    });
}

// Takes no arguments and needs only the link, so it can be called whether or not a script has
// started a fade.
HRESULT NativeStopFade(Stack&, Store*)
{
    if (!g_pFadeLink)
        return NoInstance("ScriptStopFadeThunk", "FadeMan");
    g_pFadeLink->pfnStop();
    return S_OK;
}

Arguments g_NarrationArgs = {{"NarrationSoundID"}, 1, {}, false};
// The line's identifier is passed on as text; this entry does not check that such a line exists.
HRESULT NativePlayNarration(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptPlayNarrationHookThunk";
    if (!g_pfnNarration)
        return NoInstance(kEntry, "SoundMan");
    return Invoke(stack, kEntry, g_NarrationArgs, [](Stack& s) {
        const char* pszLine = nullptr;
        HRESULT hr = s[Key("NarrationSoundID")].GetText(&pszLine);
        if (XFAILED(hr))
            return hr;
        g_pfnNarration(pszLine);
        return S_OK;
    });
}

const MatchSpecLink* g_pMatchSpec = nullptr;
// Shared by the four match spec entries, which declare the same single argument, so its key is
// worked out once for all of them.
Arguments g_MatchSpecArgs = {{"FileName"}, 1, {}, false};

// The four match-match spec natives: each reads the text "FileName" and
// hands it to the match spec's operation.
template <HRESULT (*MatchSpecLink::*Operation)(const char*)>
HRESULT NativeMatchSpec(Stack& stack, const char* pszEntry)
{
    // The link is tested here but the chosen operation is not, so an installed link must provide
    // all four.
    if (!g_pMatchSpec)
        return NoInstance(pszEntry, "MatchSpec");
    return Invoke(stack, pszEntry, g_MatchSpecArgs, [](Stack& s) {
        const char* pszFileName = nullptr;
        HRESULT hr = s[Key("FileName")].GetText(&pszFileName);
        if (XFAILED(hr))
            return hr;
        // The operation is a template argument, not a captured value, which lets the lambda remain
        // a plain function pointer as Invoke requires. Its result goes back to the script's caller
        // unchanged.
        return (g_pMatchSpec->*Operation)(pszFileName);
    });
}
HRESULT NativeMatchSpecImport(Stack& stack, Store*)
{
    return NativeMatchSpec<&MatchSpecLink::pfnImport>(stack, "ScriptMatchSpecImportHookThunk");
}
HRESULT NativeMatchSpecExport(Stack& stack, Store*)
{
    return NativeMatchSpec<&MatchSpecLink::pfnExport>(stack, "ScriptMatchSpecExportHookThunk");
}
HRESULT NativeMatchSpecSave(Stack& stack, Store*)
{
    return NativeMatchSpec<&MatchSpecLink::pfnSave>(stack, "ScriptMatchSpecSaveHookThunk");
}
HRESULT NativeMatchSpecLoad(Stack& stack, Store*)
{
    return NativeMatchSpec<&MatchSpecLink::pfnLoad>(stack, "ScriptMatchSpecLoadHookThunk");
}

// The dynamic water's natives: the manager reads its own arguments.
const WaterLink* g_pWaterLink = nullptr;
Arguments g_AddWaterArgs = {{"x", "y", "amount", "spread_x", "spread_y"}, 5, {}, false};
// Invoke guarantees the five slots and keeps their names installed while the manager runs, so the
// manager must look them up by the names declared above.
HRESULT NativeSpawnWater(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptSpawnWaterHookThunk";
    if (!g_pWaterLink || !g_pWaterLink->pfnAddWater)
        return NoInstance(kEntry, "DynamicWaterMan");
    return Invoke(stack, kEntry, g_AddWaterArgs, [](Stack& s) { return g_pWaterLink->pfnAddWater(s); });
}
Arguments g_AddWaterVolumeArgs = {{"left", "bottom", "right", "top"}, 4, {}, false};
HRESULT NativeSpawnWaterVolume(Stack& stack, Store*)
{
    static const char kEntry[] = "ScriptSpawnWaterVolumeHookThunk";
    if (!g_pWaterLink || !g_pWaterLink->pfnAddWaterVolume)
        return NoInstance(kEntry, "DynamicWaterMan");
    return Invoke(stack, kEntry, g_AddWaterVolumeArgs, [](Stack& s) { return g_pWaterLink->pfnAddWaterVolume(s); });
}

// The scenery manager's natives: the manager reads its own arguments.
const SceneryLink* g_pSceneryLink = nullptr;
// These lists are tied to the scenery manager's own lookups: a renamed argument would no longer be
// found by the function that reads it. The declared order must also agree with the order in which
// scripts push.
Arguments g_InRectArgs = {{"Result", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y", "handle"}, 6, {}, false};
Arguments g_SpawnObjectArgs = {{"handle", "template", "x", "y", "angle", "pushfree"}, 6, {}, false};
Arguments g_CheckObjectArgs = {{"valid", "handle"}, 2, {}, false};
Arguments g_SetHealthArgs = {{"handle", "health"}, 2, {}, false};
Arguments g_GetHealthArgs = {{"health", "handle"}, 2, {}, false};
template <HRESULT (*SceneryLink::*Operation)(Stack&)>
HRESULT NativeScenery(Stack& stack, const char* pszEntry, Arguments& args)
{
    // Both the link and the chosen function are tested, so a scenery manager may provide only some
    // operations; the others report as if there were no instance.
    if (!g_pSceneryLink || !(g_pSceneryLink->*Operation))
        return NoInstance(pszEntry, "SceneryMan");
    return Invoke(stack, pszEntry, args, [](Stack& s) { return (g_pSceneryLink->*Operation)(s); });
}
HRESULT NativeIsPhysicsObjectInRect(Stack& stack, Store*)
{
    return NativeScenery<&SceneryLink::pfnIsInRect>(stack, "ScriptIsPhysicsObjectInRectHookThunk", g_InRectArgs);
}
HRESULT NativeSpawnPhysicsObject(Stack& stack, Store*)
{
    return NativeScenery<&SceneryLink::pfnSpawn>(stack, "ScriptSpawnPhysicsObjectHookThunk", g_SpawnObjectArgs);
}
HRESULT NativeCheckPhysicsObject(Stack& stack, Store*)
{
    return NativeScenery<&SceneryLink::pfnCheck>(stack, "ScriptCheckPhysicsObjectHookThunk", g_CheckObjectArgs);
}
HRESULT NativeSetPhysicsObjectHealth(Stack& stack, Store*)
{
    return NativeScenery<&SceneryLink::pfnSetHealth>(stack, "ScriptSetPhysicsObjectHealthHookThunk", g_SetHealthArgs);
}
HRESULT NativeGetPhysicsObjectHealth(Stack& stack, Store*)
{
    return NativeScenery<&SceneryLink::pfnGetHealth>(stack, "ScriptGetPhysicsObjectHealthHookThunk", g_GetHealthArgs);
}

// Declared ahead because the table below takes the address of its instances, while its body reads
// that table and the hook arrays and so has to come after them.
template <uint32_t R> HRESULT NativeMissing(Stack&, Store*);

// One script function. The row's position is its identity: the registered values, the hooks and
// the template arguments of NativeMissing all use the same index.
struct Row
{
    const char* pszName;
    NativeEntry pfnEntry;
    // For the entries whose game manager is not built yet: the entry's own
    // name, which its failure text begins with, and the manager's class.
    const char* pszEntry;
    // Both this and pszEntry are null in rows with an entry of their own, since those entries
    // carry their texts themselves. Only NativeMissing reads them, so each of its rows must fill
    // both.
    const char* pszManager;
};

// In each NativeMissing row the template argument must equal the row's position counted from 0:
// SpawnPayload is row 11 and SetCoins is row 28. Inserting or moving a row means renumbering those
// after it, or an entry would use another row's hook, arguments and failure text.
const Row kRows[kNativeCount] = {
    {"Throw", NativeThrow, nullptr, nullptr},
    {"Sleep", NativeSleep, nullptr, nullptr},
    {"MakeFibre", NativeMakeFibre, nullptr, nullptr},
    {"TestFibre", NativeTestFibre, nullptr, nullptr},
    {"KillFibre", NativeKillFibre, nullptr, nullptr},
    {"Print", NativePrint, nullptr, nullptr},
    {"MatchSpecImport", NativeMatchSpecImport, nullptr, nullptr},
    {"MatchSpecExport", NativeMatchSpecExport, nullptr, nullptr},
    {"MatchSpecSave", NativeMatchSpecSave, nullptr, nullptr},
    {"MatchSpecLoad", NativeMatchSpecLoad, nullptr, nullptr},
    {"GameStateSet", NativeGameStateSet, nullptr, nullptr},
    {"SpawnPayload", NativeMissing<11>, "ScriptSpawnPayloadHookThunk", "PayloadMan"},
    {"SpawnRandomPayloads", NativeMissing<12>, "SpawnRandomPayloadsHookThunk", "PayloadMan"},
    {"GetPayloadHealth", NativeMissing<13>, "ScriptGetPayloadHealthHookThunk", "PayloadMan"},
    {"SetPayloadHealth", NativeMissing<14>, "ScriptSetPayloadHealthHookThunk", "PayloadMan"},
    {"SpawnWater", NativeSpawnWater, nullptr, nullptr},
    {"SpawnWaterVolume", NativeSpawnWaterVolume, nullptr, nullptr},
    {"ShowGrub", NativeMissing<17>, "ScriptShowGrubHookThunk", "GrubMan"},
    {"HideGrub", NativeMissing<18>, "ScriptHideGrubGrubHookThunk", "GrubMan"},
    {"GetGrubHealth", NativeMissing<19>, "ScriptGetGrubHealthHookThunk", "GrubMan"},
    {"SetGrubHealth", NativeMissing<20>, "ScriptSetGrubHealthHookThunk", "GrubMan"},
    {"ApplyGrubDamage", NativeMissing<21>, "ScriptApplyGrubDamageHookThunk", "GrubMan"},
    {"SetWind", NativeSetWind, nullptr, nullptr},
    {"EnableDynamicWater", NativeEnableDynamicWater, nullptr, nullptr},
    {"SetEmote", NativeMissing<24>, "ScriptSetEmoteHookThunk", "GrubMan"},
    {"PlayAnim", NativeMissing<25>, "ScriptPlayAnimHookThunk", "GrubMan"},
    {"SetAIGrubPreferredWeapon", NativeMissing<26>, "ScriptSetGrubPreferredWeaponHookThunk", "AIMan"},
    {"SetAIGrubPreferredTarget", NativeMissing<27>, "ScriptSetGrubPreferredTargetHookThunk", "AIMan"},
    {"SetCoins", NativeMissing<28>, "ScriptSetCoinsHookThunk", "TeamLogic"},
    {"SetAmmo", NativeMissing<29>, "ScriptSetAmmoHookThunk", "TeamLogic"},
    {"AddAmmo", NativeMissing<30>, "ScriptAddAmmoHookThunk", "TeamLogic"},
    {"SubtractAmmo", NativeMissing<31>, "ScriptSubtractAmmoHookThunk", "TeamLogic"},
    {"GetAmmo", NativeMissing<32>, "ScriptGetAmmoHookThunk", "TeamLogic"},
    {"SetDelay", NativeMissing<33>, "ScriptSetDelayHookThunk", "TeamLogic"},
    {"GetDelay", NativeMissing<34>, "ScriptGetDelayHookThunk", "TeamLogic"},
    {"ForceEquip", NativeMissing<35>, "ScriptForceEquipHookThunk", "GrubMan"},
    {"LockTheCamera", NativeMissing<36>, "ScriptLockCameraHookThunk", "CameraMan"},
    {"SetCameraTarget", NativeMissing<37>, "ScriptSetCameraTargetHookThunk", "CameraMan"},
    {"StartColourFade", NativeStartColourFade, nullptr, nullptr},
    {"StartVolumeFade", NativeStartVolumeFade, nullptr, nullptr},
    {"StartColourAndVolumeFade", NativeStartColourAndVolumeFade, nullptr, nullptr},
    {"StopFade", NativeStopFade, nullptr, nullptr},
    {"IsCameraInRect", NativeIsCameraInRect, nullptr, nullptr},
    {"Rand", NativeRand, nullptr, nullptr},
    {"FRand", NativeFRand, nullptr, nullptr},
    {"Commentary", NativeMissing<45>, "ScriptCommentaryHookThunk", "HudMan"},
    {"CommentaryEx", NativeMissing<46>, "ScriptCommentaryExHookThunk", "HudMan"},
    {"Subtitle", NativeMissing<47>, "ScriptSubtitleHookThunk", "HudMan"},
    {"ShowSpeechBubble", NativeMissing<48>, "ScriptShowSpeechBubbleHookThunk", "HudMan"},
    {"HideSpeechBubble", NativeMissing<49>, "ScriptHideSpeechBubbleHookThunk", "HudMan"},
    {"PlayNarration", NativePlayNarration, nullptr, nullptr},
    {"IsPhysicsObjectInRect", NativeIsPhysicsObjectInRect, nullptr, nullptr},
    {"SpawnPhysicsObject", NativeSpawnPhysicsObject, nullptr, nullptr},
    {"CheckPhysicsObject", NativeCheckPhysicsObject, nullptr, nullptr},
    {"SetPhysicsObjectHealth", NativeSetPhysicsObjectHealth, nullptr, nullptr},
    {"GetPhysicsObjectHealth", NativeGetPhysicsObjectHealth, nullptr, nullptr},
    {"SurrenderTeam", NativeMissing<56>, "ScriptSurrenderTeamHookThunk", "TeamLogic"},
    {"ForceWin", NativeMissing<57>, "ScriptForceWinHookThunk", "BaseRoundEnder"},
    {"EnableDelayedEndOfTurn", NativeMissing<58>, "ScriptEnableDelayedEndOfTurnHookThunk", "BaseTurnStats"},
    {"DisableDelayedEndOfTurn", NativeMissing<59>, "ScriptDisableDelayedEndOfTurnHookThunk", "BaseTurnStats"},
    {"ForceEndTurn", NativeMissing<60>, "ScriptForceEndTurnHookThunk", "BaseTurnStats"},
    {"DistanceBetweenGrubs", NativeMissing<61>, "ScriptDistanceBetweenGrubsHookThunk", "GrubMan"},
    {"GetRoundTime", NativeMissing<62>, "ScriptGetRoundTimeHookThunk", "BaseRoundStats"},
    {"GetTurnTime", NativeMissing<63>, "ScriptGetTurnTimeHookThunk", "BaseTurnStats"},
    {"GetCurrentTeam", NativeMissing<64>, "ScriptGetCurrentTeamHookThunk", "BaseTurnStats"},
    {"GetCurrentGrub", NativeMissing<65>, "ScriptGetCurrentGrubHookThunk", "BaseTurnStats"},
    {"GetGameTurn", NativeMissing<66>, "ScriptGetGameTurnHookThunk", "BaseRoundStats"},
    {"GetTeamTurn", NativeMissing<67>, "ScriptGetTeamTurnHookThunk", "BaseRoundStats"},
    {"IsCurrentGrub", NativeIsCurrentGrub, nullptr, nullptr},
    {"IsGrubInRect", NativeMissing<69>, "ScriptIsGrubInRectHookThunk", "GrubMan"},
    {"IsTeamGrubInRect", NativeMissing<70>, "ScriptIsTeamGrubInRectHookThunk", "GrubMan"},
    {"IsPayloadInRect", NativeMissing<71>, "ScriptIsPayloadInRectHookThunk", "PayloadMan"},
    {"IsPayloadTypeInRect", NativeMissing<72>, "ScriptIsPayloadTypeInRectHookThunk", "PayloadMan"},
    {"NoOperation", NativeNoOperation, nullptr, nullptr},
    {"PlayScene", NativeMissing<74>, "ScriptPlaySceneHookThunk", "DirectorService"},
    {"PlayUnskippableScene", NativeMissing<75>, "ScriptPlayUnskippableSceneThunk", "DirectorService"},
    {"EnableInput", NativeEnableInput, nullptr, nullptr},
    {"DisableInput", NativeDisableInput, nullptr, nullptr},
    {"EnableAllGameplayInput", NativeEnableAllGameplayInput, nullptr, nullptr},
    {"DisableAllGameplayInput", NativeDisableAllGameplayInput, nullptr, nullptr},
};

// The declared arguments of the rows that game hooks serve.
struct HookRow
{
    // Matched against the names in kRows, so this list may be in any order.
    const char* pszName;
    Arguments args;
};
// Holds an entry for each NativeMissing row; without one, SetNativeHook could not attach a hook to
// that name. It is not const because Invoke stores the hashed keys in it on the first call. Rows
// with a count of 0 still go through Invoke but ask for no slots.
HookRow g_aHookRows[] = {
    {"SetCoins", {{"team_index", "coins"}, 2, {}, false}},
    {"SetAmmo", {{"team_index", "equipment", "ammo"}, 3, {}, false}},
    {"AddAmmo", {{"ammo", "team_index", "equipment", "delta_ammo"}, 4, {}, false}},
    {"SubtractAmmo", {{"ammo", "team_index", "equipment", "delta_ammo"}, 4, {}, false}},
    {"GetAmmo", {{"ammo", "team_index", "equipment"}, 3, {}, false}},
    {"SetDelay", {{"team_index", "equipment", "delay"}, 3, {}, false}},
    {"GetDelay", {{"delay", "team_index", "equipment"}, 3, {}, false}},
    {"SurrenderTeam", {{"team_index"}, 1, {}, false}},
    {"ForceWin", {{"team_index"}, 1, {}, false}},
    {"EnableDelayedEndOfTurn", {{}, 0, {}, false}},
    {"DisableDelayedEndOfTurn", {{}, 0, {}, false}},
    {"ForceEndTurn", {{}, 0, {}, false}},
    {"GetRoundTime", {{"time"}, 1, {}, false}},
    {"GetTurnTime", {{"time"}, 1, {}, false}},
    {"GetCurrentTeam", {{"team_index"}, 1, {}, false}},
    {"GetCurrentGrub", {{"unit_index"}, 1, {}, false}},
    {"GetGameTurn", {{"turns"}, 1, {}, false}},
    {"GetTeamTurn", {{"turns", "team_index"}, 2, {}, false}},
    {"LockTheCamera", {{"request_finished", "lock_camera"}, 2, {}, false}},
    {"SetCameraTarget", {{"x", "y", "zoom", "time"}, 4, {}, false}},
    {"PlayScene", {{"SceneFound", "SceneName", "SceneCategory"}, 3, {}, false}},
    {"PlayUnskippableScene", {{"SceneFound", "SceneName", "SceneCategory"}, 3, {}, false}},
    {"ForceEquip", {{"equipment"}, 1, {}, false}},
    {"SetAIGrubPreferredWeapon", {{"aigrub_teamindex", "aigrub_unitindex", "weapon"}, 3, {}, false}},
    {"SetAIGrubPreferredTarget",
     {{"aigrub_teamindex", "aigrub_unitindex", "target_teamindex", "target_unitindex"}, 4, {}, false}},
    {"DistanceBetweenGrubs", {{"distance", "team_index1", "unit_index1", "team_index2", "unit_index2"}, 5, {}, false}},
    {"IsTeamGrubInRect",
     {{"Result", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y", "team_index"}, 6, {}, false}},
    {"IsGrubInRect",
     {{"Result", "team_index", "unit_index", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y"},
      7,
      {},
      false}},
    {"ApplyGrubDamage", {{"team_index", "unit_index", "damage"}, 3, {}, false}},
    {"SetGrubHealth", {{"team_index", "unit_index", "health"}, 3, {}, false}},
    {"GetGrubHealth", {{"health", "team_index", "unit_index"}, 3, {}, false}},
    {"PlayAnim", {{"team_index", "unit_index", "anim_name"}, 3, {}, false}},
    {"SetEmote", {{"team_index", "unit_index", "emote_name"}, 3, {}, false}},
    {"HideGrub", {{"team_index", "unit_index"}, 2, {}, false}},
    {"ShowGrub", {{"handle", "team_index", "unit_index", "facing", "x", "y", "show_particles"}, 7, {}, false}},
    {"Commentary", {{"message"}, 1, {}, false}},
    {"CommentaryEx", {{"message", "display_time"}, 2, {}, false}},
    {"Subtitle", {{"message"}, 1, {}, false}},
    {"ShowSpeechBubble",
     {{"id", "x", "y", "text_id", "preferred_pos", "keep_on_screen", "show_stem", "pos_is_in_screen_coords",
       "MaximumWidth"},
      9, {}, false}},
    {"HideSpeechBubble", {{"id"}, 1, {}, false}},
    {"SpawnPayload",
     {{"handle", "payload", "owner_team", "facing", "x", "y", "health", "fuse_delay", "dud", "attract", "contents",
       "quantity", "isBoobyTrapped", "isInvincible", "isTeamSpecific", "explosion_type"},
      16,
      {},
      false}},
    {"SpawnRandomPayloads", {{"payload", "number"}, 2, {}, false}},
    {"GetPayloadHealth", {{"health", "handle"}, 2, {}, false}},
    {"SetPayloadHealth", {{"handle", "health"}, 2, {}, false}},
    {"IsPayloadInRect",
     {{"result", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y", "handle"}, 6, {}, false}},
    {"IsPayloadTypeInRect",
     {{"result", "top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y", "payload_type"}, 6, {}, false}},
};
// Indexed by row number and null until SetNativeHook fills it. The hook itself belongs to the
// caller and must stay alive while it is installed.
const NativeHook* g_apHooks[kNativeCount] = {};
// Points into g_aHookRows. It is set together with the hook, so a row with a hook also has its
// arguments.
Arguments* g_apHookArgs[kNativeCount] = {};

// Serves row R through whatever hook is installed for it and reports a missing manager otherwise.
// The hook is looked up on each call, so installing or removing one takes effect without
// registering the natives again.
template <uint32_t R> HRESULT NativeMissing(Stack& stack, Store*)
{
    const NativeHook* pHook = g_apHooks[R];
    // pfnPresent is asked on each call, so a hook can stay installed while its manager comes and
    // goes. The order protects each step: the hook before its members, and pfnPresent before it is
    // called.
    if (!pHook || !pHook->pfnPresent || !pHook->pfnPresent() || !pHook->pfnRun)
    {
        Report(kReport_Failure, "%s : *** FAILURE ***\n...there is no %s instance\n", kRows[R].pszEntry,
               kRows[R].pszManager);
        return E_FAIL;
    }
    return Invoke(stack, kRows[R].pszEntry, *g_apHookArgs[R], [](Stack& s) { return g_apHooks[R]->pfnRun(s); });
}

// The registered value is given the address of its Native, and the store is given the address of
// the value. Both arrays are therefore static and must not move while registered.
Native g_aNatives[kNativeCount];
Value g_aValues[kNativeCount];
// The number of rows now registered: rows below it are in the store. RegisterNatives moves it up
// and UnregisterNatives moves it down, so both must be given the same store.
uint32_t g_nCursor = 0;

// A script variable with the key it is stored under; the key is kept so that removal can find the
// entry again.
struct Global
{
    uint32_t nKey;
    Value value;
};
Global g_aGlobals[5];
} // namespace

namespace Script
{
// Adds the rows from the cursor on. If row 5 fails, rows 0 to 4 stay registered and the cursor
// stays at 5, so a later call tries row 5 again and UnregisterNatives removes just the five. Once
// all rows are in, a further call does nothing and returns S_OK.
HRESULT RegisterNatives(Store* pStore)
{
    while (g_nCursor < kNativeCount)
    {
        const Row& row = kRows[g_nCursor];
        // The Native has to be filled before SetMethod takes its address, and the value has to be
        // set before the store can hand it to a script.
        g_aNatives[g_nCursor] = {row.pfnEntry, row.pszName};
        HRESULT hr = g_aValues[g_nCursor].SetMethod(&g_aNatives[g_nCursor]);
        if (XSUCCEEDED(hr))
            hr = pStore->Insert(Token::CalcHash(row.pszName), &g_aValues[g_nCursor]);
        if (XFAILED(hr))
            return hr;
        // Moved on only after the insertion succeeded, so a failed row is never counted as
        // registered.
        ++g_nCursor;
    }
    return S_OK;
}

// Takes the rows out in reverse order, starting from the last one registered. With nothing
// registered the cursor is 0 and the call has no effect.
void UnregisterNatives(Store* pStore)
{
    while (g_nCursor > 0)
    {
        --g_nCursor;
        // The entry leaves the store before its value is cleared, so the store never leads to an
        // emptied value.
        pStore->Remove(Token::CalcHash(kRows[g_nCursor].pszName));
        g_aValues[g_nCursor].Clear();
    }
}

// Gives the five variables their starting values and then inserts them. A call sets the values
// again, so whatever scripts had stored in them is lost. There is no cursor here: after a failure
// the variables already inserted stay in the store until UnregisterGlobals is called.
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

// Can be used after a partial registration, because it asks the store about each variable instead
// of assuming that it is there.
void UnregisterGlobals(Store* pStore)
{
    for (Global& g : g_aGlobals)
        if (pStore->Find(g.nKey) == &g.value)
            pStore->Remove(g.nKey);
}

// A number at or past the end gives an empty text instead of reading beyond the table.
const char* GetNativeName(uint32_t nRow) { return nRow < kNativeCount ? kRows[nRow].pszName : ""; }
// For a valid row this is the key under which RegisterNatives inserts it, since both hash the same
// name.
uint32_t GetNativeKey(uint32_t nRow) { return Token::CalcHash(GetNativeName(nRow)); }

// This setter and those below keep only the pointer, so the link must outlive its use; passing
// null takes the system away again. Workers read the pointer at the time of the call, so a change
// needs no new registration.
void SetGameStateLink(const GameStateLink* pLink) { g_pGameState = pLink; }
void SetMatchSpecLink(const MatchSpecLink* pLink) { g_pMatchSpec = pLink; }
void SetCameraPresent(bool bPresent) { g_bCamera = bPresent; }
void SetFadeLink(const FadeLink* pLink) { g_pFadeLink = pLink; }
void SetNarrationLink(void (*pfnPlay)(const char* pszLine)) { g_pfnNarration = pfnPlay; }
void SetUserManLink(const UserManLink* pLink) { g_pUserMan = pLink; }
void SetWaterLink(const WaterLink* pLink) { g_pWaterLink = pLink; }
void SetTurnLink(const TurnLink* pLink) { g_pTurnLink = pLink; }

// Attaches a hook to a row by name, ignoring case. The name must be in g_aHookRows, which supplies
// the arguments, and in kRows, which supplies the index: "SetCoins" fills slot 28 of both hook
// arrays. A null hook detaches the row, which then reports its manager as missing.
bool SetNativeHook(const char* pszName, const NativeHook* pHook)
{
    for (HookRow& rHook : g_aHookRows)
    {
        if (Number::CompareNoCase(rHook.pszName, pszName) != 0)
            continue;
        for (uint32_t i = 0; i < kNativeCount; ++i)
            if (Number::CompareNoCase(kRows[i].pszName, pszName) == 0)
            {
                g_apHooks[i] = pHook;
                g_apHookArgs[i] = &rHook.args;
                return true;
            }
    }
    // Reached for a name that no hook serves. "Sleep", for example, has an entry of its own and is
    // not in g_aHookRows, so nothing is changed.
    return false;
}
void SetSceneryLink(const SceneryLink* pLink) { g_pSceneryLink = pLink; }
} // namespace Script
