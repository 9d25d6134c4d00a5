// The waiting indicator: "Net.WaitingForOtherPlayers" over a row of eight
// pulsing dots, shown when network time has stopped the game clock for two
// seconds and faded out again when the clock runs. Called only by network
// time. What it draws goes through a backend (a text instance and a
// sprite-set instance in the popup layer by default); tests record it.
#pragma once

#include <cstdint>
#include <string>

class NetClocks;

class NetDotsBackend
{
public:
    virtual ~NetDotsBackend() = default;
    // Makes both instances (an earlier pair is released first): the text
    // scaled 15, hidden, at (240, 136); the dots hidden, one frame, eight
    // sprites. False (reported) when one cannot be made.
    virtual bool Create() = 0;
    virtual void Release() = 0;
    // The GUI text of the key, UTF-8 (empty when there is none).
    virtual std::string LookupText(const char* pszKey) = 0;
    virtual void SetText(const std::string& utf8) = 0;
    // The laid-out text's width before scaling.
    virtual float GetTextWidth() = 0;
    virtual void SetVisible(bool bVisible) = 0;
    // Text colour and back-layer colour, 0xAARRGGBB.
    virtual void SetTextColours(uint32_t uFront, uint32_t uBack) = 0;
    // Dot i: its centre, 4 by 4, enabled, frame 0, colour 0xAARRGGBB.
    virtual void SetDot(uint32_t uIndex, float fX, float fY, uint32_t uColour) = 0;
};

namespace NetDots
{
constexpr uint32_t kNever = 0xFFFFFFFF;
constexpr uint32_t kDots = 8;
constexpr uint32_t kShowDelay = 2000;
constexpr float kTextScale = 15.0f;
constexpr float kCentreX = 240.0f;
constexpr float kDotsY = 125.0f;

struct State
{
    NetDotsBackend* pBackend = nullptr; // null: the program's own
    NetClocks* pClocks = nullptr;       // null: the installed clocks
    bool bCreated = false;
    uint8_t uAlpha = 0;
    uint32_t uShowTime = kNever;
    float fSpread = 0.0f;
};

State* SetState(State* pState);
State& GetState();

void Init();
void Done();
// Network time stopped the clock: the text, and the show time two seconds
// on unless one is already set.
void Show();
// The clock runs again: the indicator fades out.
void CancelShow();
// Once per logical step.
void Pump();

// The backend over the resource managers' text and sprite-set instances.
NetDotsBackend& GetDefaultBackend();
} // namespace NetDots
