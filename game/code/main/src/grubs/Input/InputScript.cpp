#include "grubs/Input/InputScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/framework/ScriptedMarks.h"
#include "script/ScriptNumber.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XBoundedReader.h"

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
template <typename EventFn>
bool WalkLines(const uint8_t* pData, uint32_t uSize, XString* pError, std::vector<ScriptedMarks::Mark>* pMarks,
               const char* pszExpected, EventFn pfnEvent)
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
        if (uWords != 4 && !(uWords == 3 && pMarks))
            return Fail(pError, uLine, pszExpected);
        uint32_t uStep = 0;
        if (!ReadUnsigned(aszWords[0], kMaxStep, &uStep))
            return Fail(pError, uLine, "bad step");
        if (uStep < uLastStep)
            return Fail(pError, uLine, "step goes back");
        uLastStep = uStep;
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
           std::vector<ScriptedMarks::Mark>* pMarks)
{
    pEvents->clear();
    return WalkLines(pData, uSize, pError, pMarks, "expected: step player channel value",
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
                         if (pEvents->size() >= kMaxEvents)
                             return Fail(pError, uLine, "too many events");
                         pEvents->push_back(Ev);
                         return true;
                     });
}

bool ParseSourceEvents(const uint8_t* pData, uint32_t uSize, std::vector<SourceEvent>* pEvents, XString* pError,
                       std::vector<ScriptedMarks::Mark>* pMarks)
{
    pEvents->clear();
    return WalkLines(pData, uSize, pError, pMarks, "expected: step source action value",
                     [&](const WordLine& aszWords, uint32_t uLine, uint32_t uStep) {
                         SourceEvent Ev;
                         Ev.uStep = uStep;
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
                     });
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
        m_Saved.emplace_back();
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
            Saved& rSaved = m_Saved[p];
            rSaved.pBinder = QorPtr<InputBinder>(pBinder);
            rSaved.mappers.assign(uCount, QorPtr<InputMapper>());
            for (uint32_t c = 0; c < uCount; ++c)
                rSaved.mappers[c] = QorPtr<InputMapper>(pBinder->GetMapper(c));
        }
        const char* pszSource = static_cast<const char*>(m_apSources[p]->GetName());
        for (uint32_t c = 0; c < uCount; ++c)
            UserMan::BindDeviceAction(p, InputSystem::GetChannelName(c), pszSource, InputSystem::GetChannelName(c));
    }
}

void Source::Stop()
{
    for (uint32_t p = 0; p < m_Saved.size(); ++p)
    {
        Saved& rSaved = m_Saved[p];
        if (!rSaved.pBinder || UserMan::GetBinder(p) != rSaved.pBinder.Get())
            continue;
        for (uint32_t c = 0; c < rSaved.mappers.size(); ++c)
            rSaved.pBinder->SetMapper(c, rSaved.mappers[c].Get());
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
// The front end's marks, kept for the time after a match whose own script
// took the marks over.
std::vector<ScriptedMarks::Mark> g_FrontEndMarks;

void RestoreFrontEndMarks()
{
    if (!g_pFrontEndEvents)
        return;
    std::vector<ScriptedMarks::Mark> marks;
    for (const ScriptedMarks::Mark& mark : g_FrontEndMarks)
        if (mark.uStep >= g_uFrontEndStep)
            marks.push_back(mark);
    ScriptedMarks::Start(std::move(marks));
}
} // namespace

namespace
{
Source* g_pFeed = nullptr;
uint32_t g_uFeedStep = 0;
uint32_t (*g_pfnStepClock)() = nullptr;
// The last step a clock named (marks are begun once a step).
uint32_t g_uClockStep = 0xFFFFFFFFu;
} // namespace

bool StartFeed(const uint8_t* pData, uint32_t uSize)
{
    StopFeed();
    std::vector<Event> events;
    std::vector<ScriptedMarks::Mark> marks;
    if (!Parse(pData, uSize, &events, nullptr, &marks))
        return false;
    // Every local player gets a source, so player numbers are peep numbers;
    // the players the match adds when it starts are bound as they come.
    g_pFeed = new Source;
    if (!g_pFeed->Start(std::move(events), UserMan::kMaxPeeps))
    {
        StopFeed();
        return false;
    }
    g_uFeedStep = 0;
    ScriptedMarks::Start(std::move(marks));
    return true;
}

void StopFeed()
{
    const bool bHadFeed = g_pFeed != nullptr;
    if (g_pFeed)
        ScriptedMarks::Stop();
    delete g_pFeed;
    g_pFeed = nullptr;
    g_uFeedStep = 0;
    // The front end's script goes on after the match: its marks to come
    // are its own again.
    if (bHadFeed)
        RestoreFrontEndMarks();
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
        g_pFeed->Step(uStep);
        return;
    }
    ScriptedMarks::BeginStep(g_uFeedStep);
    g_pFeed->Step(g_uFeedStep++);
}

void SetStepClock(uint32_t (*pfnStep)())
{
    g_pfnStepClock = pfnStep;
    g_uClockStep = 0xFFFFFFFFu;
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
    g_FrontEndMarks = marks;
    ScriptedMarks::Start(std::move(marks));
    return true;
}

void StopFrontEndFeed()
{
    if (g_pFrontEndEvents && !g_pFeed)
        ScriptedMarks::Stop();
    delete g_pFrontEndEvents;
    g_pFrontEndEvents = nullptr;
    g_uFrontEndNext = 0;
    g_uFrontEndStep = 0;
    g_FrontEndMarks.clear();
}

void StepFrontEndFeed()
{
    if (!g_pFrontEndEvents)
        return;
    // A match's own script steps the marks while it plays.
    if (!g_pFeed)
        ScriptedMarks::BeginStep(g_uFrontEndStep);
    while (g_uFrontEndNext < g_pFrontEndEvents->size() && (*g_pFrontEndEvents)[g_uFrontEndNext].uStep <= g_uFrontEndStep)
    {
        const SourceEvent& rEvent = (*g_pFrontEndEvents)[g_uFrontEndNext++];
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
