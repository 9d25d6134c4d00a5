#include "grubs/Input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/ScriptedMarks.h"
#include "platform/input/XKeyboardLayout.h"
#include "script/ScriptNumber.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XBoundedReader.h"
#include "xplatform/Impl/GamerImpl.h"

namespace InputScript
{
namespace
{
bool (*g_pfnLeaveUnbound)(uint32_t) = nullptr;
// Splits the line into at most four words; the count, or 5 for more.
uint32_t SplitWords(const char* pLine, uint32_t uLength, char (&aszWords)[4][kMaxLineLength + 1])
{
    uint32_t uWord = 0;
    uint32_t i = 0;
    while (i < uLength)
    {
        while (i < uLength && (pLine[i] == ' ' || pLine[i] == '\t'))
            ++i;
        if (i >= uLength)
            break;
        if (uWord >= 4)
            return 5;
        uint32_t uOut = 0;
        while (i < uLength && pLine[i] != ' ' && pLine[i] != '\t')
            aszWords[uWord][uOut++] = pLine[i++];
        aszWords[uWord][uOut] = '\0';
        ++uWord;
    }
    return uWord;
}

bool ReadUnsigned(const char* psz, uint32_t uLimit, uint32_t* puValue)
{
    if (*psz < '0' || *psz > '9')
        return false;
    uint64_t uValue = 0;
    for (; *psz; ++psz)
    {
        if (*psz < '0' || *psz > '9')
            return false;
        uValue = uValue * 10 + static_cast<uint32_t>(*psz - '0');
        if (uValue > uLimit)
            return false;
    }
    *puValue = static_cast<uint32_t>(uValue);
    return true;
}

// In the one number form data files use (a '.' point whatever the locale;
// no hexadecimal, "inf" or "nan").
bool ReadValue(const char* psz, float* pfValue)
{
    const char* pEnd = psz + std::strlen(psz);
    double dValue = 0.0;
    if (Script::Number::ParseFloat(psz, pEnd, &dValue) != pEnd || !std::isfinite(dValue) ||
        std::fabs(dValue) > kMaxMagnitude)
        return false;
    *pfValue = static_cast<float>(dValue);
    return true;
}

bool Fail(XString* pError, uint32_t uLine, const char* pszWhy)
{
    char szText[160];
    std::snprintf(szText, sizeof(szText), "input script line %u: %s", uLine, pszWhy);
    QorPrintf("%s\n", szText);
    if (pError)
        *pError = szText;
    return false;
}
// The mark of a three-word line: its kind and its word.
bool ReadMark(const char* pszKind, const char* pszWord, ScriptedMarks::Mark* pMark, XString* pError, uint32_t uLine)
{
    if (Script::Number::CompareNoCase(pszKind, "Screenshot") == 0)
    {
        if (!ScriptedMarks::IsValidName(pszWord))
            return Fail(pError, uLine, "bad screenshot name");
        pMark->kind = ScriptedMarks::kKind_Screenshot;
        pMark->name = pszWord;
        return true;
    }
    if (Script::Number::CompareNoCase(pszKind, "Pause") == 0)
    {
        if (!ReadUnsigned(pszWord, ScriptedMarks::kMaxPauseSteps, &pMark->uSteps))
            return Fail(pError, uLine, "bad pause length");
        pMark->kind = ScriptedMarks::kKind_Pause;
        return true;
    }
    return Fail(pError, uLine, "unknown mark");
}

using WordLine = char[4][kMaxLineLength + 1];

// Walks a script's lines: blank lines and comments skipped, marks (three
// words, or a screenshot's four with its lead) filed when asked for, and
// each other four-word line, its step read and checked not to go back,
// handed to pfnEvent with its words and step.
// A line of a player's own verb (the front end's GUI lines): true when the
// line was one (*pbOk then says whether it read).
using VerbFn = bool (*)(const WordLine& aszWords, uint32_t uWords, uint32_t uLine, uint32_t uStep, void* pContext,
                        bool* pbOk);

// The parts of a match script: with pParts, a line "NextMatch" ends a part
// and begins the next, whose steps count from 0 again (pParts->uPart is the
// part of the line being read); marks are filed only from the part kept.
struct Parts
{
    uint32_t uKeep = 0;
    uint32_t uPart = 0;
};

template <typename EventFn>
bool WalkLines(const uint8_t* pData, uint32_t uSize, XString* pError, std::vector<ScriptedMarks::Mark>* pMarks,
               const char* pszExpected, EventFn pfnEvent, VerbFn pfnVerb = nullptr, void* pVerbContext = nullptr,
               Parts* pParts = nullptr)
{
    if (pMarks)
        pMarks->clear();
    uint32_t uLastStep = 0;
    XBoundedReader Reader(pData, uSize);
    uint32_t uLine = 0;
    const char* pLine = nullptr;
    uint32_t uLength = 0;
    WordLine aszWords;
    while (true)
    {
        ++uLine;
        if (!Reader.Line(&pLine, &uLength, kMaxLineLength))
        {
            if (!Reader.Ok())
                return Fail(pError, uLine, "line too long");
            break;
        }
        uint32_t uFirst = 0;
        while (uFirst < uLength && (pLine[uFirst] == ' ' || pLine[uFirst] == '\t'))
            ++uFirst;
        if (uFirst == uLength || pLine[uFirst] == '#')
            continue;
        if (std::memchr(pLine, '\0', uLength))
            return Fail(pError, uLine, "stray zero byte");
        const uint32_t uWords = SplitWords(pLine, uLength, aszWords);
        if (pParts && uWords == 1 && Script::Number::CompareNoCase(aszWords[0], kNextMatch) == 0)
        {
            ++pParts->uPart;
            uLastStep = 0;
            continue;
        }
        if (uWords < 2 || uWords > 4)
            return Fail(pError, uLine, pszExpected);
        uint32_t uStep = 0;
        if (!ReadUnsigned(aszWords[0], kMaxStep, &uStep))
            return Fail(pError, uLine, "bad step");
        if (uStep < uLastStep)
            return Fail(pError, uLine, "step goes back");
        uLastStep = uStep;
        bool bVerbOk = false;
        if (pfnVerb && pfnVerb(aszWords, uWords, uLine, uStep, pVerbContext, &bVerbOk))
        {
            if (!bVerbOk)
                return false;
            continue;
        }
        if (uWords != 4 && !(uWords == 3 && pMarks))
            return Fail(pError, uLine, pszExpected);
        // A screenshot with its own lead has a fourth word; no player or
        // source is named "Screenshot".
        const bool bLeadShot = uWords == 4 && pMarks && Script::Number::CompareNoCase(aszWords[1], "Screenshot") == 0;
        if (uWords == 3 || bLeadShot)
        {
            ScriptedMarks::Mark Mark;
            Mark.uStep = uStep;
            if (!ReadMark(aszWords[1], aszWords[2], &Mark, pError, uLine))
                return false;
            if (bLeadShot && (!ReadUnsigned(aszWords[3], ScriptedMarks::kLeadSteps, &Mark.uSteps) || Mark.uSteps == 0))
                return Fail(pError, uLine, "bad screenshot lead");
            if (!pParts || pParts->uPart == pParts->uKeep)
                pMarks->push_back(Mark);
            continue;
        }
        if (!pfnEvent(aszWords, uLine, uStep))
            return false;
    }
    return true;
}
} // namespace

bool Parse(const uint8_t* pData, uint32_t uSize, std::vector<Event>* pEvents, XString* pError,
           std::vector<ScriptedMarks::Mark>* pMarks, uint32_t uPart, uint32_t* puParts)
{
    pEvents->clear();
    Parts parts;
    parts.uKeep = uPart;
    // Every part's events count against the limit: it bounds the file.
    uint32_t uCount = 0;
    const bool bOk = WalkLines(
        pData, uSize, pError, pMarks, "expected: step player channel value",
        [&](const WordLine& aszWords, uint32_t uLine, uint32_t uStep) {
                         Event Ev;
                         Ev.uStep = uStep;
                         if (!ReadUnsigned(aszWords[1], UserMan::kMaxPeeps - 1, &Ev.uPlayer))
                             return Fail(pError, uLine, "bad local player");
                         const int32_t nChannel = InputSystem::FindChannel(aszWords[2]);
                         if (nChannel < 0)
                             return Fail(pError, uLine, "unknown channel");
                         Ev.uChannel = static_cast<uint32_t>(nChannel);
                         if (!ReadValue(aszWords[3], &Ev.fValue))
                             return Fail(pError, uLine, "bad value");
                         if (uCount >= kMaxEvents)
                             return Fail(pError, uLine, "too many events");
                         ++uCount;
                         if (parts.uPart == parts.uKeep)
                             pEvents->push_back(Ev);
                         return true;
        },
        nullptr, nullptr, &parts);
    if (puParts)
        *puParts = parts.uPart + 1;
    return bOk;
}

namespace
{
// The GUI lines of the front end's script: the verb and the words after it.
struct Verb
{
    const char* pszName;
    SourceEvent::Kind kind;
    uint32_t uWords; // the line's words, the step included
};
const Verb c_aVerbs[] = {
    {"WaitScreen", SourceEvent::kWaitScreen, 3}, {"WaitItem", SourceEvent::kWaitItem, 4},
    {"WaitText", SourceEvent::kWaitText, 4},     {"Activate", SourceEvent::kActivate, 3},
    {"Press", SourceEvent::kPress, 3},           {"Back", SourceEvent::kBack, 2},
    {"Type", SourceEvent::kType, 3},
};
const char* const c_apszItemStates[] = {"Visible", "Hidden", "Enabled", "Disabled", "Focused", "Unfocused"};

struct VerbContext
{
    std::vector<SourceEvent>* pEvents;
    XString* pError;
};

bool ReadVerb(const WordLine& aszWords, uint32_t uWords, uint32_t uLine, uint32_t uStep, void* pContext, bool* pbOk)
{
    const Verb* pVerb = nullptr;
    for (const Verb& verb : c_aVerbs)
        if (Script::Number::CompareNoCase(aszWords[1], verb.pszName) == 0)
            pVerb = &verb;
    if (!pVerb)
        return false;
    VerbContext& context = *static_cast<VerbContext*>(pContext);
    *pbOk = false;
    if (uWords != pVerb->uWords)
        return Fail(context.pError, uLine, "wrong number of words for its verb"), true;
    SourceEvent ev;
    ev.uStep = uStep;
    ev.kind = pVerb->kind;
    ev.uLine = uLine;
    if (uWords > 2)
        ev.source = aszWords[2];
    if (uWords > 3)
        ev.argument = aszWords[3];
    if (ev.kind == SourceEvent::kPress && InputSystem::FindChannel(aszWords[2]) < 0)
        return Fail(context.pError, uLine, "unknown channel"), true;
    if (ev.kind == SourceEvent::kWaitItem)
    {
        bool bKnown = false;
        for (const char* pszState : c_apszItemStates)
            bKnown = bKnown || Script::Number::CompareNoCase(aszWords[3], pszState) == 0;
        if (!bKnown)
            return Fail(context.pError, uLine, "unknown item state"), true;
    }
    if (context.pEvents->size() >= kMaxEvents)
        return Fail(context.pError, uLine, "too many events"), true;
    context.pEvents->push_back(std::move(ev));
    *pbOk = true;
    return true;
}
} // namespace

bool ParseSourceEvents(const uint8_t* pData, uint32_t uSize, std::vector<SourceEvent>* pEvents, XString* pError,
                       std::vector<ScriptedMarks::Mark>* pMarks)
{
    pEvents->clear();
    VerbContext context{pEvents, pError};
    return WalkLines(
        pData, uSize, pError, pMarks, "expected: step source action value",
        [&](const WordLine& aszWords, uint32_t uLine, uint32_t uStep) {
            SourceEvent Ev;
            Ev.uStep = uStep;
            Ev.uLine = uLine;
            InputSource* pSource = InputSystem::FindSource(aszWords[1]);
            InputDevice* pDevice = pSource ? pSource->GetDevice() : nullptr;
            if (!pDevice)
                return Fail(pError, uLine, "unknown input source");
            const int32_t nAction = pDevice->FindActionIndex(aszWords[2]);
            if (nAction < 0)
                return Fail(pError, uLine, "unknown action");
            Ev.source = aszWords[1];
            Ev.uAction = static_cast<uint32_t>(nAction);
            if (!ReadValue(aszWords[3], &Ev.fValue))
                return Fail(pError, uLine, "bad value");
            if (pEvents->size() >= kMaxEvents)
                return Fail(pError, uLine, "too many events");
            pEvents->push_back(std::move(Ev));
            return true;
        },
        &ReadVerb, &context);
}

Source::Source() = default;

Source::~Source()
{
    Stop();
}

bool Source::Start(std::vector<Event> events, uint32_t uPlayers)
{
    Stop();
    const uint32_t uCount = InputSystem::GetChannelCount();
    if (uCount == 0 || uPlayers == 0 || uPlayers > UserMan::kMaxPeeps)
    {
        QorPrintf("input script: no channels or a bad player count\n");
        return false;
    }
    std::vector<InputDevice::ActionDef> defs(uCount);
    for (uint32_t c = 0; c < uCount; ++c)
        defs[c] = {InputSystem::GetChannelName(c), c};
    m_pDevice = QorPtr<InputDevice>(new InputDevice("InputScript", defs.data(), uCount));
    if (!InputSystem::AddDevice(m_pDevice.Get()))
    {
        m_pDevice = nullptr;
        return false;
    }
    for (uint32_t p = 0; p < uPlayers; ++p)
    {
        char szName[24];
        std::snprintf(szName, sizeof(szName), "InputScript%u", p);
        QorPtr<InputSource> pSource(new InputSource(szName, m_pDevice.Get()));
        if (!InputSystem::AddSource(pSource.Get()))
        {
            Stop();
            return false;
        }
        m_apSources.push_back(pSource);
        m_abBound.push_back(false);
    }
    BindNewPlayers();
    m_Events = std::move(events);
    m_uNext = 0;
    return true;
}

void Source::BindNewPlayers()
{
    const uint32_t uCount = InputSystem::GetChannelCount();
    for (uint32_t p = 0; p < m_apSources.size(); ++p)
    {
        // A player without a slot has no binder to bind yet: the match adds
        // its players when it starts, after the script.
        if (m_abBound[p] || !(UserMan::GetPeepFlags(p) & UserMan::kPeep_Used))
            continue;
        m_abBound[p] = true;
        if (g_pfnLeaveUnbound && g_pfnLeaveUnbound(p))
            continue;
        if (InputBinder* pBinder = UserMan::GetBinder(p))
        {
            SavedBindings saved;
            saved.uPeep = p;
            saved.pBinder = QorPtr<InputBinder>(pBinder);
            for (uint32_t c = 0; c < pBinder->GetSize(); ++c)
                saved.mappers.emplace_back(pBinder->GetMapper(c));
            m_Saved.push_back(std::move(saved));
        }
        const char* pszSource = static_cast<const char*>(m_apSources[p]->GetName());
        for (uint32_t c = 0; c < uCount; ++c)
            UserMan::BindDeviceAction(p, InputSystem::GetChannelName(c), pszSource, InputSystem::GetChannelName(c));
    }
}

void Source::Stop()
{
    // A player's binder may have been pushed down since (a network game's
    // turn, a replay) or be gone with the player.
    for (const SavedBindings& saved : m_Saved)
        for (uint32_t k = 0; k < UserMan::kMaxBinders; ++k)
            if (UserMan::GetBinderAt(saved.uPeep, k) == saved.pBinder.Get())
            {
                for (uint32_t c = 0; c < saved.mappers.size(); ++c)
                    saved.pBinder->SetMapper(c, saved.mappers[c].Get());
                break;
            }
    m_Saved.clear();
    for (QorPtr<InputSource>& pSource : m_apSources)
        InputSystem::RemoveSource(pSource.Get());
    m_apSources.clear();
    m_abBound.clear();
    if (m_pDevice)
        InputSystem::RemoveDevice(m_pDevice.Get());
    m_pDevice = nullptr;
    m_Events.clear();
    m_uNext = 0;
}

void Source::Step(uint32_t uStep)
{
    BindNewPlayers();
    while (m_uNext < m_Events.size() && m_Events[m_uNext].uStep <= uStep)
    {
        const Event& rEvent = m_Events[m_uNext++];
        if (rEvent.uPlayer < m_apSources.size())
            m_apSources[rEvent.uPlayer]->SetValue(rEvent.uChannel, rEvent.fValue);
    }
}

InputSource* Source::GetPlayerSource(uint32_t uPlayer) const
{
    return uPlayer < m_apSources.size() ? m_apSources[uPlayer].Get() : nullptr;
}

namespace
{
std::vector<SourceEvent>* g_pFrontEndEvents = nullptr;
size_t g_uFrontEndNext = 0;
uint32_t g_uFrontEndStep = 0;
} // namespace

namespace
{
Source* g_pFeed = nullptr;
uint32_t g_uFeedStep = 0;
// The running match script's bytes and part, for a start again after a
// hold (HoldMatchFeed).
std::vector<uint8_t> g_FeedBytes;
uint32_t g_uFeedPart = 0;
// Where a held feed stood: its steps counted and those a show held.
uint32_t g_uHeldAtStep = 0;
uint32_t g_uHeldAtShowSteps = 0;
// The feed's steps in which the live game was held: its events wait them
// out (its marks do not: they picture what the steps show).
uint32_t g_uHeldSteps = 0;
uint32_t (*g_pfnStepClock)() = nullptr;
// The last step a clock named (marks are begun once a step).
uint32_t g_uClockStep = 0xFFFFFFFFu;
void GiveFrontEndMarksBack();
} // namespace

namespace
{
// Starts the part's feed as from step uFrom, of which uShowSteps were held
// by a show (0 and 0: its start); the marks before uFrom are gone.
bool StartFeedAt(const uint8_t* pData, uint32_t uSize, uint32_t uPart, uint32_t uFrom, uint32_t uShowSteps);
} // namespace

bool StartFeed(const uint8_t* pData, uint32_t uSize, uint32_t uPart)
{
    return StartFeedAt(pData, uSize, uPart, 0, 0);
}

namespace
{
bool StartFeedAt(const uint8_t* pData, uint32_t uSize, uint32_t uPart, uint32_t uFrom, uint32_t uShowSteps)
{
    StopFeed();
    std::vector<Event> events;
    std::vector<ScriptedMarks::Mark> marks;
    uint32_t uParts = 0;
    if (!Parse(pData, uSize, &events, nullptr, &marks, uPart, &uParts))
        return false;
    // A match past the script's parts gets no input: its players' turns
    // run out on their clocks.
    if (uPart >= uParts)
        QorPrintf("input script: no part for match %u (the script has %u): the match plays without its input\n",
                  uPart + 1, uParts);
    // Every local player gets a source, so player numbers are peep numbers;
    // the players the match adds when it starts are bound as they come.
    g_pFeed = new Source;
    if (!g_pFeed->Start(std::move(events), UserMan::kMaxPeeps))
    {
        StopFeed();
        return false;
    }
    g_uFeedStep = uFrom;
    g_FeedBytes.assign(pData, pData + uSize);
    g_uFeedPart = uPart;
    ScriptedMarks::SetMatchHeldByFrontEnd(false);
    g_uHeldSteps = uShowSteps;
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [uFrom](const ScriptedMarks::Mark& mark) { return mark.uStep < uFrom; }),
                marks.end());
    ScriptedMarks::Start(std::move(marks));
    return true;
}
} // namespace

void HoldMatchFeed(bool bHold)
{
    // Online runs count the network game's steps; a view plays its log.
    if (!g_pFrontEndEvents || g_pfnStepClock)
        return;
    // The hold is the marks' flag, which the frame loop and the GUI lines
    // read as well.
    const bool bHeld = ScriptedMarks::IsMatchHeldByFrontEnd();
    if (bHold && g_pFeed && !bHeld)
    {
        std::vector<uint8_t> bytes = std::move(g_FeedBytes);
        const uint32_t uPart = g_uFeedPart;
        const uint32_t uAt = g_uFeedStep, uShowSteps = g_uHeldSteps;
        StopFeed();
        g_FeedBytes = std::move(bytes);
        g_uFeedPart = uPart;
        g_uHeldAtStep = uAt;
        g_uHeldAtShowSteps = uShowSteps;
        ScriptedMarks::SetMatchHeldByFrontEnd(true);
        QorPrintf("input script: the match's script stands while its front-end screen is open\n");
    }
    else if (!bHold && bHeld)
    {
        ScriptedMarks::SetMatchHeldByFrontEnd(false);
        const std::vector<uint8_t> bytes = std::move(g_FeedBytes);
        // The events up to where it stood are applied again at once: each
        // channel takes the value it had, none is pressed twice.
        if (StartFeedAt(bytes.data(), static_cast<uint32_t>(bytes.size()), g_uFeedPart, g_uHeldAtStep,
                        g_uHeldAtShowSteps))
            QorPrintf("input script: the match's script goes on at its step %u\n", g_uHeldAtStep - g_uHeldAtShowSteps);
    }
}

void StopFeed()
{
    g_FeedBytes.clear();
    ScriptedMarks::SetMatchHeldByFrontEnd(false);
    const bool bHadFeed = g_pFeed != nullptr;
    if (bHadFeed)
        ScriptedMarks::Stop();
    delete g_pFeed;
    g_pFeed = nullptr;
    g_uFeedStep = 0;
    g_uHeldSteps = 0;
    if (bHadFeed)
        GiveFrontEndMarksBack();
}

void StepFeed()
{
    if (!g_pFeed)
        return;
    if (g_pfnStepClock)
    {
        // A clock that stands (the game waiting for the other machines)
        // names the same step again: its events are already applied.
        const uint32_t uStep = g_pfnStepClock();
        if (uStep != g_uClockStep)
            ScriptedMarks::BeginStep(uStep);
        g_uClockStep = uStep;
        ScriptedMarks::NoteEventStep(uStep);
        g_pFeed->Step(uStep);
        return;
    }
    ScriptedMarks::BeginStep(g_uFeedStep);
    if (ReplayMan::IsLiveGameHeld())
        ++g_uHeldSteps;
    const uint32_t uEvents = g_uFeedStep++ - g_uHeldSteps;
    ScriptedMarks::NoteEventStep(uEvents);
    g_pFeed->Step(uEvents);
}

void SetStepClock(uint32_t (*pfnStep)())
{
    g_pfnStepClock = pfnStep;
    g_uClockStep = 0xFFFFFFFFu;
}

bool FindChannelKey(uint32_t uPeep, const char* pszChannel, XString* pSource, uint32_t* puAction)
{
    const InputBinder* pBinder = uPeep < UserMan::kMaxPeeps ? UserMan::GetBinder(uPeep) : nullptr;
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    const InputMapper* pMapper = pBinder && nChannel >= 0 ? pBinder->GetMapper(static_cast<uint32_t>(nChannel)) : nullptr;
    if (!pMapper)
        return false;
    std::vector<const float*> values;
    pMapper->CollectValues(values);
    // The leaves read their sources' values in place: a leaf's value
    // pointer lies inside the one source whose action it reads.
    static const char* const c_apszSources[] = {"Keyboard", "GamePad0", "GamePad1", "GamePad2", "GamePad3",
                                                "GamePad4", "GamePad5", "GamePad6", "GamePad7", "Mouse"};
    for (const char* pszSource : c_apszSources)
    {
        const InputSource* pFound = InputSystem::FindSource(pszSource);
        if (!pFound || pFound->GetValueCount() == 0)
            continue;
        const float* pFirst = pFound->GetValues();
        for (const float* pValue : values)
            for (uint32_t u = 0; u < pFound->GetValueCount(); ++u)
                if (pValue == pFirst + u)
                {
                    *pSource = pszSource;
                    *puAction = u;
                    return true;
                }
    }
    return false;
}

namespace
{
FrontEndScriptHooks g_FrontEndHooks;
constexpr const char* kKeyboard = "Keyboard";

// The GUI line being played: the steps it has waited and, for a press,
// the key held and the steps since it went down.
struct Playing
{
    const SourceEvent* pEvent = nullptr;
    uint32_t uStartMs = 0;
    bool bPressing = false;
    XString source;
    uint32_t uAction = 0;
    uint32_t uPressSteps = 0;
    // Steps an item has held the focus before its press.
    uint32_t uFocusSteps = 0;
    // Typed text: the next character's byte and the key typing the one
    // under way (with Shift held around it when its character needs it).
    uint32_t uTypeNext = 0;
    bool bTyping = false;
    bool bShift = false;
    uint32_t uKey = 0;
    uint32_t uTypeSteps = 0;
};
Playing g_Playing;
// The last step whose marks were begun (a line held the step meanwhile).
uint32_t g_uMarksBegun = 0xFFFFFFFFu;
// The front-end script's marks: a match's own script takes the marks over
// while it plays, and the front end's later ones (the online lobby's after
// a match) come back when it stops.
std::vector<ScriptedMarks::Mark> g_FrontEndMarks;

void GiveFrontEndMarksBack()
{
    if (!g_pFrontEndEvents)
        return;
    const bool bBegun = g_uMarksBegun != 0xFFFFFFFFu;
    std::vector<ScriptedMarks::Mark> later;
    for (const ScriptedMarks::Mark& mark : g_FrontEndMarks)
        if (!bBegun || mark.uStep > g_uMarksBegun)
            later.push_back(mark);
    ScriptedMarks::Start(std::move(later));
    if (bBegun)
        ScriptedMarks::BeginStep(g_uMarksBegun);
}

// The script's player: the first local player signed in with a gamer
// (whose GUI user the screens belong to), else the first local player.
uint32_t ScriptPeep()
{
    uint32_t uFirst = UserMan::kInvalidPeep;
    for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
        if (UserMan::GetPeepFlags(u) & UserMan::kPeep_Active)
        {
            if (UserMan::GetGamer(u))
                return u;
            if (uFirst == UserMan::kInvalidPeep)
                uFirst = u;
        }
    return uFirst;
}

const char* KindName(SourceEvent::Kind kind)
{
    for (const Verb& verb : c_aVerbs)
        if (verb.kind == kind)
            return verb.pszName;
    return "?";
}

// Starts the press of a channel for the script's player; false while the
// player has no key for it yet.
bool BeginPress(const char* pszChannel)
{
    if (!FindChannelKey(ScriptPeep(), pszChannel, &g_Playing.source, &g_Playing.uAction))
        return false;
    if (InputSource* pSource = InputSystem::FindSource(g_Playing.source))
        pSource->SetValue(g_Playing.uAction, 1.0f);
    g_Playing.bPressing = true;
    g_Playing.uPressSteps = 0;
    return true;
}

// One step of a press under way: true once it is let go and settled.
bool StepPress()
{
    ++g_Playing.uPressSteps;
    if (g_Playing.uPressSteps == kPressSteps)
        if (InputSource* pSource = InputSystem::FindSource(g_Playing.source))
            pSource->SetValue(g_Playing.uAction, 0.0f);
    return g_Playing.uPressSteps >= kPressSteps + kAfterPressSteps;
}

// The run ends: a line cannot be played (the reason names the line).
void GiveUp(const char* pszWhy)
{
    QorPrintf("%s\n", pszWhy);
    std::fflush(stdout);
    const FrontEndScriptHooks hooks = g_FrontEndHooks;
    StopFrontEndFeed();
    if (hooks.pfnGiveUp)
        hooks.pfnGiveUp(pszWhy);
}

// The keyboard's key that types the character (its UTF-8 bytes), and
// whether Shift goes with it, from the keyboard layout in use; false when
// no key types it.
bool FindCharacterKey(const char* pszCharacter, uint32_t* puKey, bool* pbShift)
{
    const InputSource* pKeyboard = InputSystem::FindSource(kKeyboard);
    const InputDevice* pDevice = pKeyboard ? pKeyboard->GetDevice() : nullptr;
    XPlatformInput::IKeyboardLayout* pLayout = XPlatformInput::GetKeyboardLayout();
    if (!pDevice || !pLayout)
        return false;
    for (const bool bShift : {false, true})
        for (uint32_t i = 0; i < pDevice->GetActionCount(); ++i)
        {
            char acText[8];
            pLayout->GetKeyText(pDevice->GetActionCode(i), bShift, acText);
            if (std::strcmp(acText, pszCharacter) == 0)
            {
                *puKey = i;
                *pbShift = bShift;
                return true;
            }
        }
    return false;
}

void SetKeyboardKey(const char* pszAction, uint32_t uKey, float fValue)
{
    InputSource* pKeyboard = InputSystem::FindSource(kKeyboard);
    InputDevice* pDevice = pKeyboard ? pKeyboard->GetDevice() : nullptr;
    if (!pDevice)
        return;
    const int32_t nAction = pszAction ? pDevice->FindActionIndex(pszAction) : static_cast<int32_t>(uKey);
    if (nAction >= 0)
        pKeyboard->SetValue(static_cast<uint32_t>(nAction), fValue);
}

// One step of typing the line's text on the real keyboard, a character at
// a time: Shift down (when needed), the key down for kTypeSteps, up, Shift
// up, and as many steps before the next. True once the last is typed;
// false with *pbNoKey when a character has no key.
bool StepTyping(const SourceEvent& ev, bool* pbNoKey)
{
    Playing& p = g_Playing;
    if (!p.bTyping)
    {
        const char* pszText = ev.source;
        const uint32_t uLength = ev.source.GetLength();
        if (p.uTypeNext >= uLength)
            return true;
        // One UTF-8 character: its lead byte and its continuation bytes.
        uint32_t uEnd = p.uTypeNext + 1;
        while (uEnd < uLength && (static_cast<uint8_t>(pszText[uEnd]) & 0xC0) == 0x80)
            ++uEnd;
        char acCharacter[8] = {};
        std::memcpy(acCharacter, pszText + p.uTypeNext, std::min<uint32_t>(uEnd - p.uTypeNext, 7));
        if (!FindCharacterKey(acCharacter, &p.uKey, &p.bShift))
        {
            *pbNoKey = true;
            return false;
        }
        p.uTypeNext = uEnd;
        p.bTyping = true;
        p.uTypeSteps = 0;
        if (p.bShift)
            SetKeyboardKey("Lshift", 0, 1.0f);
        return false;
    }
    ++p.uTypeSteps;
    // Shift stands a step before the key and after it.
    if (p.uTypeSteps == 1)
        SetKeyboardKey(nullptr, p.uKey, 1.0f);
    else if (p.uTypeSteps == 1 + kTypeSteps)
        SetKeyboardKey(nullptr, p.uKey, 0.0f);
    else if (p.uTypeSteps == 2 + kTypeSteps && p.bShift)
        SetKeyboardKey("Lshift", 0, 0.0f);
    else if (p.uTypeSteps >= 2 + 2 * kTypeSteps)
        p.bTyping = false;
    return false;
}

// One step of the GUI line being played: true once it is done.
bool StepPlaying()
{
    const SourceEvent& ev = *g_Playing.pEvent;
    if (g_Playing.bPressing)
        return StepPress();
    const FrontEndScriptHooks& h = g_FrontEndHooks;
    switch (ev.kind)
    {
    case SourceEvent::kWaitScreen:
        return h.pfnIsScreenShown && h.pfnIsScreenShown(ev.source);
    case SourceEvent::kWaitItem:
        return h.pfnIsItemInState && h.pfnIsItemInState(ev.source, ev.argument);
    case SourceEvent::kWaitText:
        return h.pfnItemShowsText && h.pfnItemShowsText(ev.source, std::strcmp(ev.argument, "-") == 0 ? "" : ev.argument);
    case SourceEvent::kActivate:
    {
        const uint32_t uPeep = ScriptPeep();
        const int32_t nUser = uPeep < UserMan::kMaxPeeps ? UserMan::GetGuiUser(uPeep) : -1;
        // The button takes the press once its focus has shown (a press in
        // the step the focus came would reach it before its highlight).
        if (nUser >= 0 && h.pfnFocusItem && h.pfnFocusItem(ev.source, nUser) && ++g_Playing.uFocusSteps > kAfterPressSteps)
            BeginPress("Select");
        return false;
    }
    case SourceEvent::kPress:
        BeginPress(ev.source);
        return false;
    case SourceEvent::kBack:
        BeginPress("Cancel");
        return false;
    case SourceEvent::kType:
    {
        bool bNoKey = false;
        const bool bDone = StepTyping(ev, &bNoKey);
        if (bNoKey)
        {
            char szWhy[192];
            std::snprintf(szWhy, sizeof(szWhy), "front-end script line %u: Type %s: no key of the keyboard types it",
                          ev.uLine, static_cast<const char*>(ev.source));
            GiveUp(szWhy);
        }
        return bDone;
    }
    default:
        return true;
    }
}
// Whoever watches the run (another process's script, a test) reads each
// line as it is played.
void LogDone(const SourceEvent& ev)
{
    QorPrintf("front-end script line %u: %s %s%s%s done at step %u\n", ev.uLine, KindName(ev.kind),
              static_cast<const char*>(ev.source), ev.argument.IsEmpty() ? "" : " ",
              static_cast<const char*>(ev.argument), g_uFrontEndStep);
    std::fflush(stdout);
}
} // namespace

void SetFrontEndScriptHooks(const FrontEndScriptHooks& hooks)
{
    g_FrontEndHooks = hooks;
}

bool StartFrontEndFeed(const uint8_t* pData, uint32_t uSize)
{
    StopFrontEndFeed();
    auto* pEvents = new std::vector<SourceEvent>;
    std::vector<ScriptedMarks::Mark> marks;
    if (!ParseSourceEvents(pData, uSize, pEvents, nullptr, &marks))
    {
        delete pEvents;
        return false;
    }
    g_pFrontEndEvents = pEvents;
    g_uFrontEndNext = 0;
    g_uFrontEndStep = 0;
    g_Playing = Playing();
    g_uMarksBegun = 0xFFFFFFFFu;
    g_FrontEndMarks = marks;
    ScriptedMarks::Start(std::move(marks));
    return true;
}

void StopFrontEndFeed()
{
    if (g_pFrontEndEvents && !g_pFeed)
        ScriptedMarks::Stop();
    if (g_Playing.bPressing)
        if (InputSource* pSource = InputSystem::FindSource(g_Playing.source))
            pSource->SetValue(g_Playing.uAction, 0.0f);
    g_Playing = Playing();
    delete g_pFrontEndEvents;
    g_pFrontEndEvents = nullptr;
    g_FrontEndMarks.clear();
    g_uFrontEndNext = 0;
    g_uFrontEndStep = 0;
}

void StepFrontEndFeed()
{
    if (!g_pFrontEndEvents)
        return;
    // A GUI line holds the script's step until it is done: the marks and
    // the lines after it keep their steps relative to it.
    if (g_Playing.pEvent)
    {
        const SourceEvent& ev = *g_Playing.pEvent;
        if (!StepPlaying())
        {
            // The limit guards the front end's screens: while a match plays
            // its own script under the line (a later round's chooser waited
            // for), the time is the match's, and the wait counts from the
            // match's end or hold.
            if (g_pFeed)
                g_Playing.uStartMs = QorGetMilliseconds();
            else if (g_pFrontEndEvents && QorGetMilliseconds() - g_Playing.uStartMs >= kWaitLimitMs)
            {
                char szWhy[192];
                std::snprintf(szWhy, sizeof(szWhy), "front-end script line %u: %s %s waited too long", ev.uLine,
                              KindName(ev.kind), static_cast<const char*>(ev.source));
                GiveUp(szWhy);
            }
            return;
        }
        LogDone(ev);
        g_Playing = Playing();
    }
    // A match's own script steps the marks while it plays.
    if (!g_pFeed && g_uMarksBegun != g_uFrontEndStep)
        ScriptedMarks::BeginStep(g_uFrontEndStep);
    g_uMarksBegun = g_uFrontEndStep;
    while (g_uFrontEndNext < g_pFrontEndEvents->size() && (*g_pFrontEndEvents)[g_uFrontEndNext].uStep <= g_uFrontEndStep)
    {
        const SourceEvent& rEvent = (*g_pFrontEndEvents)[g_uFrontEndNext++];
        if (rEvent.kind != SourceEvent::kSource)
        {
            g_Playing.pEvent = &rEvent;
            g_Playing.uStartMs = QorGetMilliseconds();
            if (!StepPlaying())
                return;
            LogDone(rEvent);
            g_Playing = Playing();
            continue;
        }
        // Sources are the program's own and stay; one gone since the read
        // is skipped.
        if (InputSource* pSource = InputSystem::FindSource(rEvent.source))
            pSource->SetValue(rEvent.uAction, rEvent.fValue);
    }
    // While a match plays its own input script (and while the frames run a
    // scripted match's steps unpaced), the front end's steps stand: the
    // script's later lines count the front end's steps again.
    if (!g_pFeed && !ScriptedMarks::IsFrameUnpaced())
        ++g_uFrontEndStep;
}

bool IsFrontEndFeedRunning()
{
    return g_pFrontEndEvents != nullptr;
}

uint32_t GetFrontEndFeedStep()
{
    return g_uFrontEndStep;
}

Source* GetFeed()
{
    return g_pFeed;
}
void SetLeaveUnbound(bool (*pfnLeave)(uint32_t uPeep))
{
    g_pfnLeaveUnbound = pfnLeave;
}

bool IsLeftUnbound(uint32_t uPeep)
{
    return g_pfnLeaveUnbound && g_pfnLeaveUnbound(uPeep);
}
} // namespace InputScript
