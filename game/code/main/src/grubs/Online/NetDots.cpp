/*
 * Fades the waiting notice in and out and animates its dots. Show fills in the text and sets a
 * time to appear, CancelShow clears that time, and Pump compares it with the real clock and moves
 * the opacity and the spread of the dots a little towards shown or hidden. The values live in one
 * State, which SetState can swap, and drawing goes through that state's backend. Until Init has
 * made the instances, Show and Pump do nothing.
 */
#include "grubs/Online/NetDots.h"

#include "grubs/Online/NetSeams.h"

namespace NetDots
{
namespace
{
State g_Own;
State* g_pState = &g_Own;

NetDotsBackend& Backend(State& s)
{
    return s.pBackend ? *s.pBackend : GetDefaultBackend();
}

NetClocks& Clocks(State& s)
{
    return s.pClocks ? *s.pClocks : GetNetClocks();
}

void SetColours(State& s)
{
    const uint32_t uAlpha = static_cast<uint32_t>(s.uAlpha) << 24;
    Backend(s).SetTextColours(uAlpha | 0x00FFFFFF, uAlpha);
}

float FullSpread(State& s)
{
    return Backend(s).GetTextWidth() * kTextScale - 8.0f;
}

// The dots run from right to left across the spread; a wave of brightness
// runs along the row, repeating every 1024 ms of real time.
void LayOut(State& s, float fSpread)
{
    NetDotsBackend& backend = Backend(s);
    const uint32_t uNow = Clocks(s).GetRealTime();
    for (uint32_t i = 0; i < kDots; ++i)
    {
        // With a spread of 70, dot 0 sits at 275 and each next one 10 further left, so dot 7 ends
        // at 205 and the row is centred on 240.
        const float fX = fSpread * 0.5f + kCentreX - static_cast<float>(i) * (fSpread / 7.0f);
        const uint32_t uWave = 255 - ((uNow / 4 + 32 * i) % 256);
        const uint32_t uAlpha = (s.uAlpha * uWave) >> 8;
        backend.SetDot(i, fX, kDotsY, (uAlpha << 24) | 0x008080FF);
    }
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

void Init()
{
    State& s = GetState();
    NetDotsBackend& backend = Backend(s);
    if (s.bCreated)
        backend.Release();
    s.bCreated = backend.Create();
    s.uAlpha = 0;
    s.uShowTime = kNever;
    s.fSpread = 0.0f;
}

void Done()
{
    State& s = GetState();
    if (s.bCreated)
        Backend(s).Release();
    s.bCreated = false;
    s.uShowTime = kNever;
    s.uAlpha = 0;
}

void Show()
{
    State& s = GetState();
    if (!s.bCreated)
        return;
    NetDotsBackend& backend = Backend(s);
    backend.SetText(backend.LookupText("Net.WaitingForOtherPlayers"));
    SetColours(s);
    LayOut(s, FullSpread(s));
    // A repeated Show keeps the first time, so calls in a row do not push the notice back.
    if (s.uShowTime == kNever)
        s.uShowTime = Clocks(s).GetRealTime() + kShowDelay;
}

void CancelShow()
{
    GetState().uShowTime = kNever;
}

void Pump()
{
    State& s = GetState();
    if (!s.bCreated)
        return;
    NetDotsBackend& backend = Backend(s);
    const bool bShown = s.uShowTime != kNever && Clocks(s).GetRealTime() >= s.uShowTime;
    if (!bShown)
    {
        // A step takes 5 off the opacity, so a full fade from 255 lasts 51 steps; at 5 or less it
        // goes straight to 0, which keeps the byte from wrapping.
        if (s.uAlpha <= 5)
        {
            s.uAlpha = 0;
            backend.SetVisible(false);
        }
        else
            s.uAlpha = static_cast<uint8_t>(s.uAlpha - 5);
    }
    else
    {
        backend.SetVisible(true);
        s.uAlpha = static_cast<uint8_t>(s.uAlpha > 250 ? 255 : s.uAlpha + 5);
    }
    SetColours(s);
    const float fTarget = bShown ? FullSpread(s) : 0.0f;
    if (s.fSpread < fTarget)
        s.fSpread = s.fSpread + 2.0f < fTarget ? s.fSpread + 2.0f : fTarget;
    else if (s.fSpread > fTarget)
        s.fSpread = s.fSpread - 2.0f > fTarget ? s.fSpread - 2.0f : (fTarget > 0.0f ? fTarget : 0.0f);
    LayOut(s, s.fSpread);
}
} // namespace NetDots
