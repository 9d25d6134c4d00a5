// The window event codes and the callback that receives them: what the
// application framework and the window agree on, free of any window-system
// header, so the helpers and everything built on them need not link the
// window library.
#pragma once

#include <cstdint>

// Event codes, equal to the engine's window and quit message ids.
enum XWindowEventCode : uint32_t
{
    kWindowEventClose = 256,
    kWindowEventShow = 257,
    kWindowEventHide = 258,
    kWindowEventDeactivate = 259,
    kWindowEventActivate = 260,
    kWindowEventQuit = 512,
    kWindowEventToggleFullScreen = 513,
};

// Returns non-zero when the event was consumed.
typedef uint32_t (*XWindowEventCallback)(uint32_t uEvent, uint32_t uParam, void* pContext);
