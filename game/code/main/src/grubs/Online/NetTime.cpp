/*
 * Steers the game clock's rate through one handler per mode, run by PumpClock while a session is
 * held and the clock can be read. TakeFrames raises the reserve by one per announced step,
 * PumpClock lowers it by one per game step begun, and the tail handler turns what is left into a
 * rate. SetMode clears these counters but keeps the current delay. Handlers set the rate through
 * the selected state, so the state passed to them must be that one.
 */
#include "grubs/Online/NetTime.h"

#include "grubs/Online/NetDots.h"
#include "xbase/XDebug.h"

namespace NetTime
{
namespace
{
State g_Own;
State* g_pState = &g_Own;

void Pump_Real(State&, uint32_t)
{
    SetRate(1.0f);
}

void Pump_Free(State&, uint32_t)
{
    SetRate(1.0f);
}

void Pump_Stop(State&, uint32_t)
{
    SetRate(0.0f);
}

// Indexed by eMode, so the order here must follow the enum.
void (*const c_aHandlers[kMode_Count])(State&, uint32_t) = {Pump_Real, Pump_Lead, Pump_Tail, Pump_Free, Pump_Stop};

NetClocks& Clocks(const State& rState)
{
    return rState.pClocks ? *rState.pClocks : GetNetClocks();
}

// A full recount, needed when the delay moves because the threshold moves with it. A delay of at
// least 2 keeps zeroed slots from counting.
uint32_t CountRating(const State& rState)
{
    uint32_t uRating = 0;
    for (uint32_t uSlot : rState.aHistory)
        if (uSlot >= rState.uCurDelay - 1)
            ++uRating;
    return uRating;
}
} // namespace

State* SetState(State* pState)
{
    State* pOld = g_pState;
    g_pState = pState ? pState : &g_Own;
    return pOld;
}

State& GetState()
{
    return *g_pState;
}

void Init(std::shared_ptr<const NetSession> session)
{
    State& s = GetState();
    s.uMinDelay = 2;
    s.uMaxDelay = 60;
    s.uCurDelay = 31;
    SetMode(kMode_Real);
    if (!s.pfnHandler)
        s.pfnHandler = c_aHandlers[kMode_Real];
    SetRate(1.0f);
    Clocks(s).SetInGameTimeMode(0);
    NetDots::Init();
    s.session = std::move(session);
}

void Init(const XPlatform::Confab& confab)
{
    Init(std::make_shared<ConfabNetSession>(confab));
}

void Done()
{
    State& s = GetState();
    s.session.reset();
    SetMode(kMode_Real);
    Clocks(s).SetInGameTimeMode(1);
    NetDots::Done();
}

void SetMode(uint32_t uMode)
{
    State& s = GetState();
    if (!QOR_CHECK(uMode < kMode_Count, "Mode < kMode_Count"))
        return;
    // Repeating the running mode keeps its counters. A fresh state has no handler yet, so it
    // passes even for kMode_Real.
    if (uMode == s.uMode && s.pfnHandler)
        return;
    s.uMode = uMode;
    s.uLastMark = 0;
    s.uTail = 0;
    s.uLastFrame = 0;
    s.uNextEval = 0;
    s.uLading = 0;
    s.uRating = 0;
    for (uint32_t& rSlot : s.aHistory)
        rSlot = 0;
    if (uMode == kMode_Real)
        SetRate(1.0f);
    else if (uMode == kMode_Stop)
        SetRate(0.0f);
    s.pfnHandler = c_aHandlers[uMode];
}

void TakeFrames()
{
    State& s = GetState();
    if (!s.session)
        return;
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    while (s.session->Receive("Frame", page, &uFrom))
    {
        uint32_t uTime = 0;
        if (!page.GetUint32("WallTime", uTime))
            continue;
        QOR_CHECK(uTime > s.uTail, "Time > g_Tail");
        ++s.uLading;
        s.uTail = uTime;
    }
}

void PumpClock()
{
    State& s = GetState();
    if (s.session)
    {
        uint32_t uClock = 0;
        if (Clocks(s).GetGameTime(uClock))
        {
            // Steps number from 1: clock 0 to 32 gives 1, 33 gives 2. The 0 left by SetMode thus
            // makes the next pump take one step off the reserve.
            const uint32_t uFrame = (uClock + kStep) / kStep;
            if (uFrame != s.uLastFrame)
            {
                --s.uLading;
                s.uLastFrame = uFrame;
            }
            if (!s.pfnHandler)
                s.pfnHandler = c_aHandlers[s.uMode];
            s.pfnHandler(s, uClock);
        }
    }
    NetDots::Pump();
}

void Pump()
{
    TakeFrames();
    PumpClock();
}

void SetRate(float fRate)
{
    State& s = GetState();
    if (fRate == 0.0f && s.fRate != 0.0f)
    {
        Clocks(s).PauseInGameTime();
        NetDots::Show();
    }
    else if (fRate != 0.0f && s.fRate == 0.0f)
    {
        Clocks(s).ResumeInGameTime();
        NetDots::CancelShow();
    }
    s.fRate = fRate;
    // Pausing does the stopping, so a scale of 0 is replaced by 1.
    Clocks(s).SetTimeScale(fRate == 0.0f ? 1.0f : fRate);
}

void Pump_Lead(State& rState, uint32_t uClock)
{
    const uint32_t uMark = uClock + kStep;
    if (uMark != rState.uLastMark && rState.session)
    {
        XPlatform::Docket page = rState.session->CreatePage("Frame");
        page.SetUint32("WallTime", uMark);
        rState.session->Send(page);
        rState.uLastMark = uMark;
    }
    SetRate(1.0f);
}

void Pump_Tail(State& rState, uint32_t uClock)
{
    const uint32_t uMark = uClock + kStep;
    const uint32_t uSlot = (uMark / kStep) % kHistory;
    if (uMark > rState.uTail)
    {
        // This machine would overtake the producer: stand, and while the
        // stall lasts widen the reserve asked for, once per step of real
        // time.
        SetRate(0.0f);
        // Game time stands still during a stall and could not pace the growth.
        const uint32_t uNow = Clocks(rState).GetRealTime();
        if (uNow < rState.uNextEval)
            return;
        rState.uNextEval = uNow + kStep;
        if (rState.uCurDelay < rState.uMaxDelay)
            ++rState.uCurDelay;
        rState.uRating = CountRating(rState);
        return;
    }
    // The overwritten slot leaves the count before the new reserve enters, which keeps the rating
    // right without a rescan.
    const uint32_t uOld = rState.aHistory[uSlot];
    rState.aHistory[uSlot] = rState.uLading;
    const uint32_t uGood = rState.uCurDelay - 1;
    if (uOld >= uGood)
        --rState.uRating;
    if (rState.uLading >= uGood)
        ++rState.uRating;
    // Lets the next stall widen the delay on its first pump.
    rState.uNextEval = 0;
    // fRate is still the previous pump's: no shrinking while the clock runs fast to use up a
    // surplus.
    if (rState.fRate <= 1.0f && rState.uRating >= kHistory && rState.uCurDelay > rState.uMinDelay)
    {
        --rState.uCurDelay;
        // Slots drop along with the threshold: as the delay goes from 31 to 30, a slot of 30
        // becomes 29 and still counts.
        for (uint32_t& rValue : rState.aHistory)
            if (rValue)
                --rValue;
        rState.uRating = CountRating(rState);
    }
    SetRate(RateFor(rState.uLading, rState.uCurDelay));
}

float RateFor(uint32_t uLading, uint32_t uDelay)
{
    const float fLading = static_cast<float>(uLading);
    const float fDelay = static_cast<float>(uDelay);
    float fRate = 1.0f;
    // With a delay of 30, a lading of 15 gives 0.5, 32 about 1.07, and 33 reaches the cap. A
    // lading of 0 gives 0, which pauses the clock.
    if (uLading < uDelay)
        fRate = fLading / fDelay;
    else if (uLading > uDelay + 1)
        fRate = 1.0f + (fLading - fDelay) / 30.0f;
    return fRate < kMaxRate ? fRate : kMaxRate;
}
} // namespace NetTime
