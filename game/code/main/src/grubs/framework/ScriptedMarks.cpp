/*
 * Plays a script's screenshot and pause marks against a count of steps reported from outside.
 * Start takes the marks, BeginStep takes and gives back pauses and advances the count,
 * StepsForNextFrame shortens frames as a screenshot nears, and AfterFrame saves the ones due. They
 * share g_State, which Stop resets; the step numbers and flags kept outside it survive a Stop.
 */
#include "grubs/framework/ScriptedMarks.h"

#include <cstring>
#include <utility>

#include "qorhelp/IXRenderManager.h"
#include "xbase/StandardWrappers.h"

namespace ScriptedMarks
{
namespace
{
struct State
{
    std::vector<Mark> marks;
    // The next screenshot to take and the steps run so far.
    size_t uNextShot = 0;
    uint32_t uStepsRun = 0;
    bool bActive = false;
    // The pauses taken and not given back, with the step each ends at.
    std::vector<uint32_t> pauseEnds;
};
State g_State;
PauseFn g_pfnPause = nullptr;
ShotNoteFn g_pfnShotNote = nullptr;

// The index only moves forward, so a screenshot listed out of step order waits behind those before
// it.
const Mark* NextShot()
{
    while (g_State.uNextShot < g_State.marks.size() && g_State.marks[g_State.uNextShot].kind != kKind_Screenshot)
        ++g_State.uNextShot;
    return g_State.uNextShot < g_State.marks.size() ? &g_State.marks[g_State.uNextShot] : nullptr;
}

void GiveBackPauses()
{
    for (size_t i = 0; i < g_State.pauseEnds.size(); ++i)
        if (g_pfnPause)
            g_pfnPause(false);
    g_State.pauseEnds.clear();
}
} // namespace

bool IsValidName(const char* pszName)
{
    if (!pszName)
        return false;
    const size_t n = std::strlen(pszName);
    if (n == 0 || n > kMaxNameLength)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        const char c = pszName[i];
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bOk)
            return false;
    }
    return true;
}

void Start(std::vector<Mark> marks)
{
    Stop();
    g_State.marks = std::move(marks);
    g_State.bActive = !g_State.marks.empty();
}

void Stop()
{
    // Has to precede the reset, which drops pauseEnds: pauses still held would never be given
    // back.
    GiveBackPauses();
    g_State = State();
}

bool IsActive()
{
    return g_State.bActive;
}

namespace
{
bool g_bFrameUnpaced = false;
bool g_bMatchHeld = false;
uint32_t g_uEventStep = 0;
uint32_t g_uMarkStep = 0;
} // namespace

uint32_t GetMarkStep()
{
    return g_uMarkStep;
}

void NoteEventStep(uint32_t uStep)
{
    g_uEventStep = uStep;
}

uint32_t GetEventStep()
{
    return g_uEventStep;
}

void SetMatchHeldByFrontEnd(bool bHeld)
{
    g_bMatchHeld = bHeld;
}

bool IsMatchHeldByFrontEnd()
{
    return g_bMatchHeld;
}

void SetFrameUnpaced(bool bUnpaced)
{
    g_bFrameUnpaced = bUnpaced;
}

bool IsFrameUnpaced()
{
    return g_bFrameUnpaced;
}

void BeginStep(uint32_t uStep)
{
    // Set before the active check, so GetMarkStep follows the steps even without marks.
    g_uMarkStep = uStep;
    if (!g_State.bActive)
        return;
    // Ended pauses go back before new ones are taken. A pause of 5 steps at step 10 is stored as
    // 15 and given back as step 15 begins, so it covers steps 10 to 14.
    for (size_t i = 0; i < g_State.pauseEnds.size();)
        if (g_State.pauseEnds[i] <= uStep)
        {
            if (g_pfnPause)
                g_pfnPause(false);
            g_State.pauseEnds.erase(g_State.pauseEnds.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    for (const Mark& r : g_State.marks)
        if (r.kind == kKind_Pause && r.uStep == uStep && r.uSteps > 0)
        {
            if (g_pfnPause)
                g_pfnPause(true);
            g_State.pauseEnds.push_back(uStep + r.uSteps);
        }
    g_State.uStepsRun = uStep + 1;
}

uint32_t StepsForNextFrame(uint32_t uMax)
{
    const Mark* pShot = g_State.bActive ? NextShot() : nullptr;
    if (!pShot || uMax <= 1)
        return uMax ? uMax : 1;
    const uint32_t uLead = pShot->uSteps != 0 && pShot->uSteps < kLeadSteps ? pShot->uSteps : kLeadSteps;
    // A screenshot at step 100 with a lead of 60 has its lead start at 40: with uMax 8, a frame
    // after 37 steps may run 3, and from 40 on 1. The comparison keeps the unsigned difference
    // from wrapping for early screenshots.
    const uint32_t uLeadStart = pShot->uStep > uLead ? pShot->uStep - uLead : 0;
    if (g_State.uStepsRun >= uLeadStart)
        return 1;
    const uint32_t uUntil = uLeadStart - g_State.uStepsRun;
    return uUntil < uMax ? uUntil : uMax;
}

uint32_t AfterFrame(IXRenderManager* pRender, bool bOnePerFrame)
{
    uint32_t uSaved = 0;
    bool bTaken = false;
    // uStepsRun is one above the last step begun, so a screenshot at step 100 is due from a count
    // of 101.
    for (const Mark* pShot = g_State.bActive ? NextShot() : nullptr; pShot && g_State.uStepsRun > pShot->uStep;
         pShot = NextShot())
    {
        if (bOnePerFrame && bTaken)
            break;
        bTaken = true;
        XString file = pShot->name;
        file += ".bmp";
        const HRESULT hr = pRender ? pRender->SaveScreenshot(file, nullptr) : E_FAIL;
        if (XSUCCEEDED(hr))
        {
            QorPrintf("Screenshot %s at step %u\n", static_cast<const char*>(pShot->name), pShot->uStep);
            if (g_pfnShotNote)
                g_pfnShotNote(pShot->name);
            ++uSaved;
        }
        else
            QorPrintf("Screenshot %s failed\n", static_cast<const char*>(pShot->name));
        // A failed save moves on too: it is not tried again, and with bOnePerFrame it uses up the
        // frame's turn.
        ++g_State.uNextShot;
    }
    return uSaved;
}

bool IsShotDue()
{
    const Mark* pShot = g_State.bActive ? NextShot() : nullptr;
    return pShot && g_State.uStepsRun > pShot->uStep;
}

void SetPauseFn(PauseFn pfn)
{
    g_pfnPause = pfn;
}

void SetShotNoteFn(ShotNoteFn pfn)
{
    g_pfnShotNote = pfn;
}
} // namespace ScriptedMarks
