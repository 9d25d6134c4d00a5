// The game's program start: its class registration, the two graphics probes
// and the single-instance lock around the application's life.
#pragma once

#include <cstdint>

class IXSystemServices;
struct XGLProbe;

// The engine units' classes, then the landscape nodes, the game's and the
// movie classes, in that order.
void RegisterAllClasses();
// The landscape node classes join with the landscape; none exist yet.
void RegisterLandscapeNodeClasses();
void RegisterMovieClasses();

// False (after the error box in the system's language) when the card has
// neither framebuffer-object extension.
bool CheckFramebufferSupport(IXSystemServices* pServices);
// False (after the warning box) when a limit the card answers falls short;
// start-up goes on either way. Without bShowBox the warning is only
// written to standard error.
bool CheckShaderLimits(IXSystemServices* pServices, bool bShowBox = true);
// The warning box of a card below the minimum, in the system's language.
void ShowShaderLimitsBox(IXSystemServices* pServices);
// That warning's title and text in the system's language, for the game's
// own window.
void GetShaderLimitsText(IXSystemServices* pServices, const char** ppszTitle, const char** ppszText);
// Whether a program limit the probe read falls short of the minimum.
bool IsBelowMinimum(const XGLProbe& probe);

// How long the single-instance check waits between its tries.
void SetInstanceRetryMilliseconds(uint32_t uMilliseconds);

// Runs the game: the two graphics probes, the single-instance lock, then the
// application's start, main loop and end. Returns the program's exit code.
int GameMain();
