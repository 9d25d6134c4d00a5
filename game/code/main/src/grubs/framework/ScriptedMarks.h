// The marks of a scripted run's script besides its input events: a
// screenshot at a step ("<step> Screenshot <name>") and a pause of in-game
// time at a step for a number of steps ("<step> Pause <steps>"). Any player
// of scripted steps (the match's input script, the front end's scripted
// GUI run) hands its marks in and reports each step it runs; the program's
// frame loop asks how many steps its next frame may run, so that each of
// the 60 steps before a screenshot gets a frame of its own (slides and GUI
// layouts run as they would on screen), and saves the screenshot after the
// frame that ran its step.
//
// A screenshot line may name a shorter lead ("<step> Screenshot <name>
// <lead>", 1 to 60 steps): a picture of a screen that stands still (the
// layouts already run by the logical steps) needs only a few frames, and
// every lead frame costs a whole frame's drawing.
//
// Screenshots are written as "<name>.bmp" into the current folder through
// the render manager's screenshot; a name is 1 to 64 letters, digits, '_'
// or '-', so a script cannot steer the path. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"

class IXRenderManager;

namespace ScriptedMarks
{
inline constexpr uint32_t kLeadSteps = 60;
inline constexpr uint32_t kMaxNameLength = 64;
inline constexpr uint32_t kMaxPauseSteps = 1u << 20;

enum eKind : uint32_t
{
    kKind_Screenshot = 0,
    kKind_Pause = 1,
};

struct Mark
{
    uint32_t uStep = 0;
    eKind kind = kKind_Screenshot;
    XString name;
    // A pause's length; a screenshot's lead (0: kLeadSteps).
    uint32_t uSteps = 0;
};

// Whether the text is a screenshot name the marks take.
bool IsValidName(const char* pszName);

// The marks of a run (in step order), counted from its step 0.
void Start(std::vector<Mark> marks);
void Stop();
bool IsActive();
// The program's frame runs a scripted match's steps unpaced (the frame
// loop says so before each frame). A front-end script's steps count the
// front end's steps by the real clock, not these.
void SetFrameUnpaced(bool bUnpaced);
bool IsFrameUnpaced();
// A match of a run with a front-end script waits on a front-end screen of
// its own (the landscape chooser): its script stands, and the frames keep
// the front end's pace while the front-end script walks that screen.
void SetMatchHeldByFrontEnd(bool bHeld);
bool IsMatchHeldByFrontEnd();
// Called at the start of each step the player runs, before the step's
// input: pauses begin and end here.
void BeginStep(uint32_t uStep);
// The step of the input script whose events were last applied (0 before
// any; the steps an instant replay holds the game are not counted): a
// script's writer reads where a turn began from the log.
void NoteEventStep(uint32_t uStep);
uint32_t GetEventStep();
// The step the marks last began (they count every step, held or not).
uint32_t GetMarkStep();
// The steps the next frame may run, 1 to uMax: 1 within the lead of a
// screenshot not yet taken (its own, or kLeadSteps), else up to the lead's
// start.
uint32_t StepsForNextFrame(uint32_t uMax);
// After a frame was drawn: saves every screenshot whose step has run, or
// with bOnePerFrame only the first of them, the others after the frames
// that follow. The number saved. Frames on the real clock (a front-end
// script's) may run several steps each: two marks a step apart would
// otherwise be two copies of one picture.
uint32_t AfterFrame(IXRenderManager* pRender, bool bOnePerFrame = false);
// Whether AfterFrame would save a screenshot after this frame: its frame
// is drawn, never held.
bool IsShotDue();

// How a pause mark takes and gives back its pause of in-game time (the
// in-game library installs it; without it a pause mark does nothing).
typedef void (*PauseFn)(bool bPause);
void SetPauseFn(PauseFn pfn);

// What a saved screenshot notes beside its picture, given the screenshot's
// name (the in-game library installs it: where the land and the sky of the
// world stand in the window, so a check can read the picture in world
// terms); without it a screenshot is its picture alone.
typedef void (*ShotNoteFn)(const char* pszName);
void SetShotNoteFn(ShotNoteFn pfn);
} // namespace ScriptedMarks
