/*
 * Runs the moods of a toy: small scripts whose steps play animations and sounds, change variables,
 * pause, or act on other toys. LogicalUpdate calls RunMood when the toy is due, RunMood takes an
 * action from ResourceGroupMoods, and RunStep carries out its steps until the action ends or asks
 * to exit. Between runs the toy waits either for a time in m_WakeTime or, when that is 0, for
 * IsIdle to answer true. ChangeMood only leaves a request, which the next run picks up. The number
 * helpers at the top serve the script variables, which are kept as text.
 */
#include "grubs/frontend/ToyMoody.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "script/ScriptToken.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyMoody, ToyPositioned, XEntityClass, &CLSID_ToyMoody, &g_GameUnit)

namespace
{
// The step language, in the order of its table.
enum StepEnum : uint32_t
{
    // The values index c_apszSteps and g_auStepHashes, so a new step needs its name at the same
    // place in the table and a case in RunStep.
    kStep_ToyAvailableCheck,
    kStep_SetTarget,
    kStep_SetSafeTarget,
    kStep_SetTargetMood,
    kStep_SetTargetDefaultMood,
    kStep_LookAtTarget,
    kStep_GestureAtTarget,
    kStep_Emote,
    kStep_PlayAnim,
    kStep_PlayLoopingAnim,
    kStep_StopLoopingAnim,
    kStep_PlaySpeech,
    kStep_PlaySound,
    kStep_StopSound,
    kStep_SetSoundParam,
    kStep_SetMood,
    kStep_SetDefaultMood,
    kStep_SetVisibility,
    kStep_SetTargetVisibility,
    kStep_Pause,
    kStep_SetUnavailable,
    kStep_WaitForAnimFinish,
    kStep_DeactivateTarget,
    kStep_Deactivate,
    kStep_ActivateTarget,
    kStep_ExitIfTargetMe,
    kStep_ExitIfTargetNotMe,
    kStep_ShakeCamera,
    kStep_CustomCommand,
    kStep_CustomCommandTarget,
    kStep_TargetInMoodCheck,
    kStep_ContinueIfTargetMoved,
    kStep_CreateVar,
    kStep_SetVar,
    kStep_Calc,
    kStep_ExitIfTrue,
    kStep_ExitIfFalse,
    kStep_SetAnimTimeWeight,
    kStep_StartParticle,
    kStep_StopParticle,
    kStep_Exit,
    kStep_Continue,
    kStep_ResetRandomNumber,
    kStep_Count,
};

const char* const c_apszSteps[kStep_Count] = {
    "ToyAvailableCheck", "SetTarget",          "SetSafeTarget",     "SetTargetMood",      "SetTargetDefaultMood",
    "LookAtTarget",      "GestureAtTarget",    "Emote",             "PlayAnim",           "PlayLoopingAnim",
    "StopLoopingAnim",   "PlaySpeech",         "PlaySound",         "StopSound",          "SetSoundParam",
    "SetMood",           "SetDefaultMood",     "SetVisibility",     "SetTargetVisibility", "Pause",
    "SetUnavailable",    "WaitForAnimFinish",  "DeactivateTarget",  "Deactivate",         "ActivateTarget",
    "ExitIfTargetMe",    "ExitIfTargetNotMe",  "ShakeCamera",       "CustomCommand",      "CustomCommandTarget",
    "TargetInMoodCheck", "ContinueIfTargetMoved", "CreateVar",      "SetVar",             "Calc",
    "ExitIfTrue",        "ExitIfFalse",        "SetAnimTimeWeight", "StartParticle",      "StopParticle",
    "Exit",              "Continue",           "ResetRandomNumber"};

// The commands' case-insensitive name hashes, filled by the first moody
// toy's Initialise.
uint32_t g_auStepHashes[kStep_Count] = {};
bool g_bStepHashesReady = false;

// Fills the shared table once. Both Initialise and IsStepCommand call it, so commands can be
// checked before any toy exists.
void FillStepHashes()
{
    if (g_bStepHashesReady)
        return;
    for (uint32_t u = 0; u < kStep_Count; ++u)
        g_auStepHashes[u] = Script::Token::CalcHash(c_apszSteps[u]);
    g_bStepHashesReady = true;
}

// Returns kStep_Count for an unknown hash, which callers use as the not-found mark. Before
// FillStepHashes has run, the table holds only zeros.
uint32_t FindStep(uint32_t uHash)
{
    for (uint32_t u = 0; u < kStep_Count; ++u)
        if (g_auStepHashes[u] == uHash)
            return u;
    return kStep_Count;
}

// One observer for all toys. RunStep calls it ahead of its own parsing, so it also sees commands
// that turn out to be unknown.
ToyMoody::StepObserver g_pfnObserver = nullptr;

// A text copied into a parameter buffer; a longer one is cut at a
// character boundary (never inside a UTF-8 sequence) and reported.
void CopyParam(char (&szOut)[ToyMoody::kParamLength + 1], const char* pszText)
{
    size_t nLength = std::strlen(pszText);
    if (nLength > ToyMoody::kParamLength)
    {
        QOR_CHECK(false, "A resolved toy parameter is too long and was cut");
        nLength = ToyMoody::kParamLength;
        // Looks at the first byte to be dropped. If it continues a UTF-8 character, the cut moves
        // back to that character's lead byte, so a three-byte character reaching one byte past the
        // limit is dropped whole.
        while (nLength > 0 && (static_cast<uint8_t>(pszText[nLength]) & 0xC0) == 0x80)
            --nLength;
    }
    std::memcpy(szOut, pszText, nLength);
    szOut[nLength] = '\0';
}

// Accepts null, and has to come before each cast of a found toy to ToyMoody, since a search may
// return other kinds.
bool IsMoody(const ToyBase* pToy)
{
    return pToy && pToy->IsType(kToyType_Moody);
}
} // namespace

// --- Numbers as text -----------------------------------------------------------

void ToyFormatFloat(double fValue, char (&szOut)[64])
{
    // Writes six decimals, so 2.5 becomes "2.500000". One byte is held back for the terminator,
    // which to_chars does not write. A number too long for the buffer gives an empty string.
    const std::to_chars_result result =
        std::to_chars(szOut, szOut + sizeof(szOut) - 1, fValue, std::chars_format::fixed, 6);
    *(result.ec == std::errc() ? result.ptr : szOut) = '\0';
}

// Reads the number at the start and ignores what follows: " +2.5abc" gives 2.5. Text without a
// number gives 0, and pbAny tells that apart from a written zero.
double ToyParseDouble(const char* pszText, bool* pbAny)
{
    if (pbAny)
        *pbAny = false;
    if (!pszText)
        return 0.0;
    const char* p = pszText;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand
    // and the sign is applied at the end.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
    {
        bNegative = *p == '-';
        ++p;
    }
    double fValue = 0.0;
    const std::from_chars_result result = std::from_chars(p, p + std::strlen(p), fValue);
    if (result.ec == std::errc::invalid_argument || result.ptr == p)
        return 0.0;
    if (pbAny)
        *pbAny = true;
    return bNegative ? -fValue : fValue;
}

namespace
{
// A step's number as a float: text past the float's range is held at its
// ends (a plain conversion of such a double would be undefined).
float ParseFloat(const char* pszText)
{
    const double f = ToyParseDouble(pszText);
    // Only NaN differs from itself. It becomes 0 here because clamping would let it through.
    if (!(f == f))
        return 0.0f;
    return static_cast<float>(std::clamp(f, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}
} // namespace

// --- The toy ---------------------------------------------------------------

struct ToyMoody::RunState
{
    // Lives for one run of RunMood and is shared by its steps: target, key and flags carry over
    // from step to step, while the parameters are replaced by each.
    uint32_t uCount = 0;
    // The words as written in the script. Variable names and operators are taken from here, since
    // the resolved text of a variable's name is its value.
    char aszRaw[kMaxParams][kParamLength + 1] = {};
    // The same words after variables and "LinkedGID" have been replaced.
    char aszParam[kMaxParams][kParamLength + 1] = {};
    char szTarget[kParamLength + 1] = {};
    bool bTarget = false;
    // Set by SetSafeTarget. It matters only to the steps that pass the safe rule to forTargets.
    bool bSafe = false;
    // Handed to NextStep to choose the next step. It stays "Else" after a failed TargetInMoodCheck
    // until Continue or another check changes it.
    const char* pszKey = "Do";
    bool bExit = false;
    // Keeps RunMood from replacing the wake time set by a pause with a wait for the animation.
    bool bPaused = false;
    bool bAnimStarted = false;

    // Null past the last word given, which is how the steps recognise a missing parameter.
    const char* Param(uint32_t u) const { return u < uCount ? aszParam[u] : nullptr; }
};

bool ToyMoody::IsStepCommand(uint32_t uHash)
{
    FillStepHashes();
    return FindStep(uHash) < kStep_Count;
}

void ToyMoody::SetStepObserver(StepObserver pfnObserver)
{
    g_pfnObserver = pfnObserver;
}

ToyMoody::ToyMoody()
{
    m_TypeMask |= kToyType_Moody;
}

void ToyMoody::Initialise()
{
    // Hashes must be ready before the first step is looked up. The toy starts suspended and
    // available, with no wake time set.
    FillStepHashes();
    Suspend();
    m_WakeTime = 0;
    m_Available = 1;
}

int32_t ToyMoody::LogicalUpdate(uint32_t uClock)
{
    // A wake time of 0 means waiting for an animation, so RunMood is called on every update and
    // checks IsIdle itself. Any other value is the clock time from which the toy may run.
    if (m_WakeTime == 0 || uClock >= m_WakeTime)
        RunMood(uClock);
    if (m_Movable)
        UpdateMovement();
    return 33;
}

void ToyMoody::Shutdown()
{
    UnloadSpeechBanks();
}

uint32_t ToyMoody::SaveData(uint8_t* pDest)
{
    // The order has to match LoadData, and the ToyPositioned part follows directly behind. Derived
    // toys put their own block in front of this one.
    ToySnapWriter w(pDest);
    w(m_DefaultMood);
    w(m_InitialDefaultMood);
    w(m_CurrentMood);
    w(m_LinkedGid);
    w(m_PendingMood);
    w(m_ChangeRequested);
    w(m_CurrentAnim);
    w(m_CurrentEmote);
    w(m_WakeTime);
    w(m_Activator);
    w(m_Available);
    return w.Size() + ToyPositioned::SaveData(w.Next());
}

uint32_t ToyMoody::LoadData(const uint8_t* pSource)
{
    // Reads back in the order of SaveData. Pending mood, request flag and wake time all return, so
    // a waiting toy goes on waiting as before.
    ToySnapReader r(pSource);
    r(m_DefaultMood);
    r(m_InitialDefaultMood);
    r(m_CurrentMood);
    r(m_LinkedGid);
    r(m_PendingMood);
    r(m_ChangeRequested);
    r(m_CurrentAnim);
    r(m_CurrentEmote);
    r(m_WakeTime);
    r(m_Activator);
    r(m_Available);
    return r.Size() + ToyPositioned::LoadData(r.Next());
}

void ToyMoody::Show(bool bRestart)
{
    if (bRestart)
    {
        // Any small value other than 0 makes the toy due at once: a clock of 5000 is past 1,
        // whereas 0 would make it wait for an animation first.
        m_WakeTime = 1;
        m_PendingMood = m_InitialDefaultMood;
        m_DefaultMood = m_InitialDefaultMood;
    }
    // Without bRestart the moods and the wake time stay, so the toy takes up where it was hidden.
    ToyPositioned::Show(bRestart);
}

void ToyMoody::Hide(bool bRelease)
{
    StopSound();
    UnloadSpeechBanks();
    ToyPositioned::Hide(bRelease);
}

// The default mood is also made pending, so the first run starts it. The initial copy is what Show
// goes back to on a restart, because SetDefaultMood changes only the working one.
void ToyMoody::ReadMoodData(const ToyMoodData& data)
{
    ReadPositionData(data);
    m_DefaultMood = Id(data.DefaultMoodGID);
    m_LinkedGid = Id(data.LinkedGID);
    m_PendingMood = m_DefaultMood;
    m_InitialDefaultMood = m_DefaultMood;
}

// Nothing is switched here: RunMood takes the request over at its next run, and a later call
// before then replaces this one. Without bInterrupt the toy first finishes its pause or animation;
// with it the wake time becomes 1 and the next update runs even while an animation plays.
void ToyMoody::ChangeMood(const char* pszMood, const char* pszActivator, bool bInterrupt)
{
    XString mood(pszMood ? pszMood : "");
    if (mood == "DEFAULT")
        mood = GetDefaultMood();
    m_PendingMood = Id(mood);
    m_Activator = Id(pszActivator);
    m_ChangeRequested = 1;
    if (bInterrupt)
        m_WakeTime = 1;
}

void ToyMoody::SetDefaultMood(const char* pszMood)
{
    // A missing or empty name is refused and the old default stays. The running mood is not
    // touched either way.
    if (!QOR_CHECK(pszMood && *pszMood, "There is no default mood and there must be one"))
        return;
    m_DefaultMood = Id(pszMood);
}

// The word "ACTIVATOR" stands for the toy that last caused a mood change or command here. Other
// text passes through, and null becomes empty.
XString ToyMoody::ResolveActivator(const char* pszText) const
{
    if (pszText && std::strcmp(pszText, "ACTIVATOR") == 0)
        return GetActivator();
    return XString(pszText ? pszText : "");
}

// Needs non-null texts; the calling step makes sure of that by requiring three parameters. An
// unknown operator gives false.
bool ToyMoody::Compare(const char* pszOp, const char* pszLeft, const char* pszRight)
{
    enum
    {
        kGreater,
        kGreaterEqual,
        kLess,
        kLessEqual,
        kEqual,
        kNotEqual
    } op;
    if (std::strcmp(pszOp, ">") == 0)
        op = kGreater;
    else if (std::strcmp(pszOp, ">=") == 0)
        op = kGreaterEqual;
    else if (std::strcmp(pszOp, "<") == 0)
        op = kLess;
    else if (std::strcmp(pszOp, "<=") == 0)
        op = kLessEqual;
    else if (std::strcmp(pszOp, "==") == 0)
        op = kEqual;
    else if (std::strcmp(pszOp, "!=") == 0)
        op = kNotEqual;
    else
    {
        QOR_CHECK(false, "Unknown test condition");
        return false;
    }
    // A side reading as 0 is a number only when it is written with a
    // leading "0".
    const double fLeft = ToyParseDouble(pszLeft);
    const double fRight = ToyParseDouble(pszRight);
    // Both sides have to read as numbers, otherwise the texts are compared. "10" > "9" holds as
    // numbers, though as text "1" sorts before "9". "0.0" counts as a number, while "abc" reads as
    // 0 without a leading "0" and forces the text comparison.
    const bool bNumbers = (fLeft != 0.0 || pszLeft[0] == '0') && (fRight != 0.0 || pszRight[0] == '0');
    int nOrder = 0;
    if (bNumbers)
        nOrder = fLeft < fRight ? -1 : (fLeft > fRight ? 1 : 0);
    else
    {
        const int n = std::strcmp(pszLeft, pszRight); // strcmp compares unsigned bytes
        nOrder = n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    switch (op)
    {
    case kGreater:
        return nOrder > 0;
    case kGreaterEqual:
        return nOrder >= 0;
    case kLess:
        return nOrder < 0;
    case kLessEqual:
        return nOrder <= 0;
    case kEqual:
        return nOrder == 0;
    case kNotEqual:
        return nOrder != 0;
    }
    return false;
}

void ToyMoody::LoadSpeechBank(const char* pszBank)
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    // A bank that is already loaded is left alone and not added to the list, so this toy does not
    // take over unloading a bank that someone else brought in.
    if (!pSound || !pszBank || !*pszBank || pSound->IsSpeechBankLoaded(pszBank))
        return;
    pSound->LoadSpeechBank(pszBank);
    const uint32_t uId = Id(pszBank);
    if (std::find(m_SpeechBanks.begin(), m_SpeechBanks.end(), uId) == m_SpeechBanks.end())
        m_SpeechBanks.push_back(uId);
}

void ToyMoody::UnloadSpeechBanks()
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    if (!pSound)
        return;
    for (uint32_t uId : m_SpeechBanks)
    {
        const XString bank = Text(uId);
        // Checked again because the bank may have been unloaded elsewhere since this toy loaded
        // it.
        if (!bank.IsEmpty() && pSound->IsSpeechBankLoaded(bank))
            pSound->UnloadSpeechBank(bank);
    }
}

// One run plays one action: it settles which mood applies, takes either the mood's start or a
// random action, and executes the steps in this single call. t is the clock of the update and the
// base for pauses.
void ToyMoody::RunMood(uint32_t t)
{
    if (m_CurrentMood == ~0u && m_PendingMood == ~0u && !m_ChangeRequested)
        return;
    // A toy waiting for its animation runs again when it ends; one whose
    // wake time has passed runs even while an animation plays.
    if (m_WakeTime == 0 && !IsIdle())
        return;
    // SetUnavailable therefore holds from its step until the toy's next run and needs no step to
    // undo it.
    m_Available = 1;

    bool bChange = false;
    if (m_ChangeRequested)
    {
        m_ChangeRequested = 0;
        bChange = true;
        // A request without a mood is an order to stop: the current mood is cleared and later runs
        // leave at the first check.
        if (m_PendingMood == ~0u)
        {
            m_CurrentMood = ~0u;
            return;
        }
    }

    uint32_t uCommand = 0;
    const char* pszArguments = nullptr;
    // Starts as a failure so that a toy with no new mood goes straight to picking a random action
    // of the current one.
    HRESULT hr = E_FAIL;
    if (bChange || m_PendingMood != ~0u)
    {
        m_CurrentMood = m_PendingMood;
        // Cleared before any step runs. A SetMood step of this same run can then leave its own
        // pending mood for the next one.
        m_PendingMood = ~0u;
        const XString mood = GetCurrentMood();
        hr = ResourceGroupMoods::StartMood(mood, &uCommand, &pszArguments);
    }
    // Reached both when the mood merely continues and when a new mood has no start to play.
    if (XFAILED(hr))
    {
        const XString mood = GetCurrentMood();
        if (mood.IsEmpty())
            return;
        hr = ResourceGroupMoods::PickRandomAction(mood, &uCommand, &pszArguments);
        if (XFAILED(hr))
        {
            ResourceGroupMoods::ClearCursor();
            return;
        }
    }

    RunState state;
    for (;;)
    {
        RunStep(state, uCommand, pszArguments, t);
        if (state.bExit)
            break;
        // The step just run may have changed the key, so it is passed along anew each time. The
        // run ends when no further step is found.
        if (XFAILED(ResourceGroupMoods::NextStep(&uCommand, &pszArguments, state.pszKey)))
            break;
    }
    // The cursor serves one run only.
    ResourceGroupMoods::ClearCursor();
    // An animation without a pause sets the toy waiting for its end. With PlayAnim and "Pause 500"
    // at clock 1000 the wake time stays 1500 instead, and the toy runs then even if the clip is
    // still playing. A run left by an exit keeps its wake time.
    if (!state.bPaused && state.bAnimStarted && !state.bExit)
        m_WakeTime = 0;
}

// Splits the arguments, replaces variables and executes one command. Effects that outlast the step
// go into rState for the rest of the run, or into the toy's members for later runs.
void ToyMoody::RunStep(RunState& rState, uint32_t uCommand, const char* pszArguments, uint32_t t)
{
    if (g_pfnObserver)
        g_pfnObserver(this, uCommand, pszArguments);
    ToyMan* pMan = ToyMan::GetInstance();

    // The parameters: split at blanks, raw and resolved.
    rState.uCount = 0;
    // For "Calc COUNT += 2" with COUNT holding 5, the raw words are COUNT, += and 2, and the
    // resolved ones 5, += and 2. Words beyond kMaxParams are ignored.
    for (const char* p = pszArguments; p && rState.uCount < kMaxParams;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char* pEnd = p;
        while (*pEnd && *pEnd != ' ' && *pEnd != '\t')
            ++pEnd;
        const size_t nLength = static_cast<size_t>(pEnd - p);
        // An overlong word ends the splitting: the step goes on with the words before it.
        if (!QOR_CHECK(nLength <= kParamLength, "Too long, must be smaller"))
            break;
        char* pszRaw = rState.aszRaw[rState.uCount];
        std::memcpy(pszRaw, p, nLength);
        pszRaw[nLength] = '\0';
        XString value;
        // Variables come first, so one named "LinkedGID" would hide the toy's linked GID.
        if (pMan && pMan->HasVariableStore() && pMan->PeekVariableText(pszRaw, &value))
            CopyParam(rState.aszParam[rState.uCount], value);
        else if (m_LinkedGid != ~0u && std::strcmp(pszRaw, "LinkedGID") == 0)
            CopyParam(rState.aszParam[rState.uCount], Text(m_LinkedGid));
        else
            CopyParam(rState.aszParam[rState.uCount], pszRaw);
        ++rState.uCount;
        p = pEnd;
    }

    const uint32_t uStep = FindStep(uCommand);
    if (!QOR_CHECK(uStep < kStep_Count, "Unknown Action"))
        return;

    const char* p0 = rState.Param(0);
    const char* p1 = rState.Param(1);
    const char* p2 = rState.Param(2);
    const XString gid = GetGid();
    // The variable store decides this. Without one the steps on variables do nothing.
    const bool bFrontEnd = pMan && pMan->HasVariableStore();

    // The target toys: active ones unless any is asked; a safe target takes
    // only moody toys that accept mood changes. The body answers whether to
    // go on.
    auto forTargets = [&](bool bActiveOnly, bool bSafeRule, auto&& body) {
        if (!pMan)
            return;
        uint32_t uCursor = 0;
        while (ToyBase* pToy = pMan->FindNextToy(&uCursor, rState.szTarget, bActiveOnly))
        {
            // Skips unsuitable toys instead of ending the loop, so the remaining matches still get
            // their turn.
            if (bSafeRule && rState.bSafe && !(IsMoody(pToy) && static_cast<ToyMoody*>(pToy)->IsMoodAvailable()))
                continue;
            if (!body(pToy))
                return;
        }
    };
    auto setTarget = [&](bool bSafe) {
        // A target step without a name clears the target, and later steps then report or skip it.
        if (!p0)
        {
            rState.szTarget[0] = '\0';
            rState.bTarget = false;
            rState.bSafe = false;
            return;
        }
        CopyParam(rState.szTarget, ResolveActivator(p0));
        rState.bTarget = rState.szTarget[0] != '\0';
        rState.bSafe = bSafe;
    };
    const char* const kNoTarget = "No Target or mood has been set up in the mood.txt file";

    switch (uStep)
    {
    case kStep_ToyAvailableCheck:
        if (p0 && pMan)
        {
            const XString id = ResolveActivator(p0);
            uint32_t uCursor = 0;
            // One active moody toy that is not available is enough to end the run. If no toy
            // matches, the run goes on.
            while (ToyBase* pToy = pMan->FindNextToy(&uCursor, id, true))
                if (IsMoody(pToy) && !static_cast<ToyMoody*>(pToy)->IsMoodAvailable())
                {
                    rState.bExit = true;
                    break;
                }
        }
        break;
    case kStep_SetTarget:
    case kStep_SetSafeTarget:
        setTarget(uStep == kStep_SetSafeTarget);
        break;
    case kStep_SetTargetMood:
    case kStep_SetTargetDefaultMood:
        if (!QOR_CHECK_TEXT(rState.bTarget && p0, kNoTarget))
            break;
        // Inactive toys are included, so a mood can be prepared before the toy is shown. This
        // toy's GID goes along as the activator, letting the other toy answer through "ACTIVATOR".
        // The change does not interrupt what the target is doing.
        forTargets(false, true, [&](ToyBase* pToy) {
            if (IsMoody(pToy))
            {
                if (uStep == kStep_SetTargetMood)
                    static_cast<ToyMoody*>(pToy)->ChangeMood(p0, gid, false);
                else
                    static_cast<ToyMoody*>(pToy)->SetDefaultMood(p0);
            }
            return true;
        });
        break;
    case kStep_LookAtTarget:
        if (p0 && std::strcmp(p0, "NOTHING") == 0)
            LookAt("NOTHING");
        else if (QOR_CHECK(rState.bTarget, "NO Target Set up to look at"))
            LookAt(rState.szTarget);
        break;
    case kStep_GestureAtTarget:
        if (p0 && std::strcmp(p0, "NOTHING") == 0)
            GestureAt("NOTHING");
        else if (QOR_CHECK(rState.bTarget, "NO Target Set up to look at") && XSUCCEEDED(GestureAt(rState.szTarget)) &&
                 p0)
        {
            m_CurrentAnim = Id(p0);
            PlayAnim(p0);
            rState.bAnimStarted = true;
        }
        break;
    case kStep_Emote:
        // Repeating the current emote is skipped, so it does not start over.
        if (QOR_CHECK(p0, "No emote") && std::strcmp(Dictionary::PeekString(m_CurrentEmote), p0) != 0)
        {
            m_CurrentEmote = Id(p0);
            PlayEmote(p0);
        }
        break;
    case kStep_PlayAnim:
        if (QOR_CHECK(p0, "NO anim"))
        {
            m_CurrentAnim = Id(p0);
            PlayAnim(p0);
            // Tells RunMood to wait for the animation. The looping steps below leave this unset,
            // because a loop has no end to wait for.
            rState.bAnimStarted = true;
        }
        break;
    case kStep_PlayLoopingAnim:
    case kStep_StopLoopingAnim:
        if (QOR_CHECK(p0, "NO anim"))
        {
            m_CurrentAnim = Id(p0);
            PlayLoopingAnim(uStep == kStep_PlayLoopingAnim ? p0 : nullptr);
        }
        break;
    case kStep_PlaySpeech:
    {
        const char* pszBank = "Classic";
        const char* pszName = nullptr;
        float z = 0.0f;
        // The number of words decides their meaning: name; name and z; or bank, name and z. Only z
        // can be given, x and y come from the toy. Any other count leaves no name and the step
        // stops.
        if (rState.uCount == 1)
            pszName = p0;
        else if (rState.uCount == 2)
        {
            pszName = p0;
            z = ParseFloat(p1);
        }
        else if (rState.uCount == 3)
        {
            pszBank = p0;
            pszName = p1;
            z = ParseFloat(p2);
        }
        if (!QOR_CHECK(pszName, "NO speech name"))
            break;
        LoadSpeechBank(pszBank);
        const XString path = SoundResourceMan::SpeechBankPath(pszBank) + "/" + pszName;
        const XVector3f position = {m_Position.x, m_Position.y, z};
        SoundResourceMan::PlayEvent(path, position, 0, nullptr, nullptr);
        break;
    }
    case kStep_PlaySound:
        if (QOR_CHECK(p0, "NO sound name"))
            PlaySound(p0, m_Position.x, m_Position.y, m_Position.z);
        break;
    case kStep_StopSound:
        QOR_CHECK(rState.uCount == 0, "NO need for params");
        StopSound();
        break;
    case kStep_SetSoundParam:
        if (QOR_CHECK(rState.uCount == 2, "Should be two params, the Param name and the value"))
            SetSoundParam(p0, ParseFloat(p1));
        break;
    case kStep_SetMood:
    {
        // The present activator is passed on, so the next mood can still refer to the toy that set
        // off this one. The change waits for the next run, and the remaining steps here are still
        // carried out.
        const XString activator = GetActivator();
        ChangeMood(p0 ? p0 : "", activator, false);
        break;
    }
    case kStep_SetDefaultMood:
        SetDefaultMood(p0);
        break;
    case kStep_SetVisibility:
        // Only the exact word "true" shows the toy; anything else, or no word, hides it.
        QOR_CHECK(XSUCCEEDED(SetVisibility(p0 && std::strcmp(p0, "true") == 0)),
                  "Could not change this toys visibility");
        break;
    case kStep_SetTargetVisibility:
        if (rState.bTarget && p0)
        {
            const bool bVisible = std::strcmp(p0, "true") == 0;
            forTargets(true, false, [&](ToyBase* pToy) {
                if (IsMoody(pToy))
                    QOR_CHECK(XSUCCEEDED(static_cast<ToyMoody*>(pToy)->SetVisibility(bVisible)),
                              "Could not change this toys visibility");
                return true;
            });
        }
        break;
    case kStep_Pause:
    {
        if (!QOR_CHECK(p0, "NO Pause value given"))
            break;
        // strtoul gives 0 for text that is not a number, which makes the toy due again at the next
        // update.
        const uint32_t uMin = static_cast<uint32_t>(std::strtoul(p0, nullptr, 10));
        uint32_t uWait = uMin;
        if (p1)
        {
            const uint32_t uMax = static_cast<uint32_t>(std::strtoul(p1, nullptr, 10));
            // The upper end is not reached: "Pause 100 200" waits 100 to 199. Equal ends skip the
            // draw, which also avoids a division by zero, and a maximum below the minimum falls
            // back to the minimum.
            if (QOR_CHECK(uMin <= uMax, "Min number must be less than or equal to max number") && uMax > uMin)
                uWait = uMin + QorLogicRand() % (uMax - uMin);
        }
        m_WakeTime = t + uWait;
        rState.bPaused = true;
        break;
    }
    case kStep_SetUnavailable:
        m_Available = 0;
        break;
    case kStep_WaitForAnimFinish:
        // Also cancels a Pause made earlier in the run. With no animation under way IsIdle can be
        // true at once and the toy runs again at the next update.
        m_WakeTime = 0;
        break;
    case kStep_DeactivateTarget:
        if (QOR_CHECK_TEXT(rState.bTarget, kNoTarget))
            forTargets(true, false, [](ToyBase* pToy) {
                pToy->Hide(false);
                return true;
            });
        break;
    case kStep_ActivateTarget:
        if (QOR_CHECK_TEXT(rState.bTarget, kNoTarget))
            forTargets(false, false, [](ToyBase* pToy) {
                // Inactive toys have to be searched here, as they are the ones to show.
                // Show(false) keeps their moods instead of restarting them.
                if (!pToy->IsToyActive() && pToy->IsAvailable())
                    pToy->Show(false);
                return true;
            });
        break;
    case kStep_Deactivate:
        // Hiding does not end the run: the steps after this one are still executed unless an Exit
        // follows.
        if (IsToyActive())
            Hide(false);
        break;
    case kStep_ExitIfTargetMe:
    case kStep_ExitIfTargetNotMe:
        if (rState.bTarget)
            forTargets(true, false, [&](ToyBase* pToy) {
                // Exits at the first active target that is this toy, or for the other step at the
                // first that is a different one. With no matching toy neither of them exits.
                if ((pToy == this) == (uStep == kStep_ExitIfTargetMe))
                    rState.bExit = true;
                return !rState.bExit;
            });
        break;
    case kStep_ContinueIfTargetMoved:
        if (QOR_CHECK_TEXT(rState.bTarget, kNoTarget))
            forTargets(true, false, [&](ToyBase* pToy) {
                // Every positioned target must have moved for the run to go on. The first that has
                // not ends it, and those after it are not asked.
                if (pToy->IsType(kToyType_Positioned) && !static_cast<ToyPositioned*>(pToy)->ConsumePositionChanged())
                    rState.bExit = true;
                return !rState.bExit;
            });
        break;
    case kStep_ShakeCamera:
        if (IsType(kToyType_Camera))
        {
            CustomCommand("ShakeCamera", p0 ? p0 : "3");
            // The shake counts as an animation, so the mood waits until the camera toy reports
            // idle.
            rState.bAnimStarted = true;
        }
        break;
    case kStep_CustomCommand:
        if (QOR_CHECK_TEXT(p0, kNoTarget))
            CustomCommand(p0, nullptr);
        break;
    case kStep_CustomCommandTarget:
        if (QOR_CHECK_TEXT(rState.bTarget && p0, kNoTarget))
            forTargets(false, true, [&](ToyBase* pToy) {
                if (IsMoody(pToy))
                {
                    ToyMoody* pMoody = static_cast<ToyMoody*>(pToy);
                    // Set directly because no mood change is involved: moods the command leads to
                    // in the target can then name this toy as their activator.
                    pMoody->m_Activator = m_Gid;
                    pMoody->CustomCommand(p0, nullptr);
                }
                return true;
            });
        break;
    case kStep_TargetInMoodCheck:
    {
        // Without a target or a mood name the answer is "Else". If a target is set but no active
        // moody toy matches it, nothing contradicts the check and the answer is "Do".
        bool bAll = rState.bTarget && p0;
        if (bAll)
            forTargets(true, false, [&](ToyBase* pToy) {
                if (IsMoody(pToy) && std::strcmp(Dictionary::PeekString(static_cast<ToyMoody*>(pToy)->GetCurrentMoodId()), p0) != 0)
                    bAll = false;
                return bAll;
            });
        rState.pszKey = bAll ? "Do" : "Else";
        break;
    }
    case kStep_CreateVar:
        if (!bFrontEnd)
            break;
        if (!QOR_CHECK(rState.uCount >= 1, "No Var has been created because no var name was supplied"))
            break;
        // Each word of a step is tried as a variable name, so a variable called "5" would replace
        // that number in every script line.
        if (!QOR_CHECK(rState.aszRaw[0][0] != '-' && !std::isdigit(static_cast<uint8_t>(rState.aszRaw[0][0])),
                       "Can't create vars that start with a dash or a number"))
            break;
        // The raw name is needed: if the variable already exists, the resolved word would be its
        // value.
        pMan->CreateVariable(rState.aszRaw[0], p1 ? p1 : "");
        break;
    case kStep_SetVar:
        if (!bFrontEnd)
            break;
        // Two words set the value, three draw a random one between the last two. For the range 2
        // to 4, a draw of 0.5 stores "3.000000".
        if (rState.uCount == 2)
            pMan->SetVariable(rState.aszRaw[0], p1);
        else if (rState.uCount == 3)
        {
            const double fMin = ToyParseDouble(p1);
            const double fMax = ToyParseDouble(p2);
            if (!QOR_CHECK(fMin < fMax, "The first value param must be lower than the second"))
                break;
            char szValue[64];
            ToyFormatFloat(fMin + static_cast<double>(QorLogicRandFloat()) * (fMax - fMin), szValue);
            pMan->SetVariable(rState.aszRaw[0], szValue);
        }
        else
            QOR_CHECK(false, "Not enough params");
        break;
    case kStep_Calc:
    {
        if (!bFrontEnd)
            break;
        if (!QOR_CHECK(rState.uCount == 3, "Not enough params"))
            break;
        XString current;
        if (!QOR_CHECK(pMan->PeekVariableText(rState.aszRaw[0], &current), "No such variable"))
            break;
        // Text that is no number counts as 0, and the result is written with six decimals: 5 += 2
        // stores "7.000000". An unknown operator writes the value back in that form.
        double fValue = ToyParseDouble(current);
        const double fAmount = ToyParseDouble(p2);
        const char* pszOp = rState.aszRaw[1];
        if (std::strcmp(pszOp, "+=") == 0)
            fValue += fAmount;
        else if (std::strcmp(pszOp, "-=") == 0)
            fValue -= fAmount;
        else if (std::strcmp(pszOp, "/=") == 0 && fAmount != 0.0)
            fValue /= fAmount; // by zero: the variable keeps its value
        else if (std::strcmp(pszOp, "*=") == 0)
            fValue *= fAmount;
        char szValue[64];
        ToyFormatFloat(fValue, szValue);
        pMan->SetVariable(rState.aszRaw[0], szValue);
        break;
    }
    case kStep_ExitIfTrue:
    case kStep_ExitIfFalse:
        if (!bFrontEnd)
            break;
        // The operator is the middle word and taken raw, the sides are resolved. The equality
        // serves both steps: one exits on true, the other on false.
        if (QOR_CHECK(rState.uCount == 3, "Not enough params") &&
            Compare(rState.aszRaw[1], p0, p2) == (uStep == kStep_ExitIfTrue))
            rState.bExit = true;
        break;
    case kStep_SetAnimTimeWeight:
        if (QOR_CHECK(rState.uCount == 3, "Not enough params"))
            SetAnimTimeWeight(p0, ParseFloat(p1), ParseFloat(p2));
        break;
    case kStep_StartParticle:
    case kStep_StopParticle:
        // Set for other kinds of toy as well, so the run waits for idle afterwards even where the
        // step changes no particle.
        rState.bAnimStarted = true;
        if (IsType(kToyType_Particle))
            SetVisibility(uStep == kStep_StartParticle);
        break;
    case kStep_Exit:
        rState.bExit = true;
        break;
    case kStep_Continue:
        rState.pszKey = "Do";
        break;
    case kStep_ResetRandomNumber:
        // Reseeding from the clock would make a match differ between
        // machines and replays: only the front end does it.
        if (bFrontEnd)
            QorSeedLogicRand(QorGetMilliseconds());
        break;
    default:
        break;
    }
}
