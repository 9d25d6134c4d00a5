// Whether the front end's picture can change from one step to the next on
// its own: while it cannot, and nothing else raised a change (input, the
// GUI's layout or pumps: framework/FrameHold.h), the application holds its
// frames instead of drawing the same picture again.
#pragma once

#include <cstdint>

// True when the front end is entered and nothing of its own moves: no
// screen transition, no slide or darkening of a pop-up, no fade, no
// flight of the foreground or the background, no flight in of the title's
// camera nor entrance of its logo, and every active toy idle (no grub or
// mesh playing a clip, no camera shaking, no particle effect alive).
bool FeIsViewStill();
// The same but for the toys, which may move: the menus' grubs play their
// idle clips nearly all the time.
bool FeIsViewStillButToys();
// True while the title arrives: its camera flies in or its logo comes in.
// The slow drift that follows goes on for as long as the title is up, so
// the title counts as up once it drifts.
bool FeIsTitleArriving();

// After each front-end step: once a screen is on top, and again once it is
// up and still, a line goes to the log with the frames the renderer has
// presented so far ("Front end: screen "ScreenMain" on top, 120 frames
// presented", "... is up and still, 160 frames presented, 0 over a kept
// scene"): what a benchmark waits for before it measures the idle front
// end, and the span in which it counts the frames drawn while the screen
// arrives.
void FeNoteViewState();
// Forgets the screen last noted (the front end entered again).
void FeResetViewState();
// As the front end is left, a line with the frames presented so far and
// how many of them were drawn over a kept scene ("Front end: left, 420
// frames presented, 380 over a kept scene"): a benchmark reads the frames
// drawn while a screen stood idle from it.
void FeNoteViewLeft();
