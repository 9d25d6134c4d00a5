// The input script: a small text file that plays local players' input, one
// event a line, "<logical step> <local player> <channel> <value>". Blank
// lines and lines starting with '#' are skipped. The channel is a logical
// channel's name; the value stays on the channel until a later line for the
// same player and channel changes it, as a held pad button would.
//
// The script source feeds the events through the players' own binders: it
// registers a device "InputScript" with one action per logical channel and
// one source per local player ("InputScript0" ..), and binds each channel of
// a player to the action of the same name of that player's source. So every
// value reaches the logical channels through the same binder evaluation,
// channel blocking and targets as a pad's. The script's marks (screenshots,
// pauses) go to the scripted marks, which the feed steps with it.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/framework/ScriptedMarks.h"
#include "xbase/XString.h"

class InputDevice;

namespace InputScript
{
// Limits of what a script may hold.
constexpr uint32_t kMaxLineLength = 256;
constexpr uint32_t kMaxEvents = 65536;
constexpr uint32_t kMaxStep = 1u << 24;
constexpr float kMaxMagnitude = 10000.0f;

struct Event
{
    uint32_t uStep = 0;
    uint32_t uPlayer = 0;
    uint32_t uChannel = 0;
    float fValue = 0.0f;
};

// Reads the text into events in file order. Steps must not go down. A bad
// line fails the whole read; the failure names the line (1-based) and why
// and is logged. The channel names resolve against the registered channel
// table. With pMarks, three-word lines are marks ("<step> Screenshot
// <name>", "<step> Pause <steps>"), and so is a screenshot with its lead
// ("<step> Screenshot <name> <lead>", 1 to 60); without, they are bad
// lines.
//
// A line "NextMatch" ends a part of the script and begins the next: a run
// whose front end starts several matches plays part n in its match n
// (from 0), and each part's steps count from 0, its match's first step.
// The whole text is read (a bad line in any part fails it); the events and
// marks kept are uPart's. *puParts: how many parts the text has.
inline constexpr const char* kNextMatch = "NextMatch";
bool Parse(const uint8_t* pData, uint32_t uSize, std::vector<Event>* pEvents, XString* pError,
           std::vector<ScriptedMarks::Mark>* pMarks = nullptr, uint32_t uPart = 0, uint32_t* puParts = nullptr);

class Source
{
public:
    Source();
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Registers the device and one source per player (players: 1 to
    // UserMan::kMaxPeeps) and binds every channel of each player that
    // exists to its source; a player added later is bound at the first step
    // that finds it. False (logged) when the channel table is empty
    // or the device or a source could not be registered.
    bool Start(std::vector<Event> events, uint32_t uPlayers);
    // Gives each player it bound his own bindings back (the channels of the
    // binder it bound, wherever that binder now stands in the player's
    // stack) and removes the sources and device from the system: after a
    // scripted match the player's keys work again.
    void Stop();
    // Applies every event of logical step uStep (call once a step, before
    // the users' update reads the sources; steps must rise). Events of
    // steps already passed are applied too, so none is lost.
    void Step(uint32_t uStep);
    // True once every event was applied.
    bool IsDone() const { return m_uNext >= m_Events.size(); }
    InputSource* GetPlayerSource(uint32_t uPlayer) const;
    uint32_t GetPlayerCount() const { return static_cast<uint32_t>(m_apSources.size()); }

private:
    std::vector<Event> m_Events;
    size_t m_uNext = 0;
    QorPtr<InputDevice> m_pDevice;
    std::vector<QorPtr<InputSource>> m_apSources;
    std::vector<bool> m_abBound;
    // The bindings each bound player had before the feed took his channels.
    struct SavedBindings
    {
        uint32_t uPeep = 0;
        QorPtr<InputBinder> pBinder;
        std::vector<QorPtr<InputMapper>> mappers;
    };
    std::vector<SavedBindings> m_Saved;

    void BindNewPlayers();
};

// The game's script feed: one source for every possible local player,
// counting its own logical steps from 0 (the first step after the
// start). StartFeed reads the bytes (a bad script is logged and refused)
// and plays the part given; a part the script does not have plays no
// input (logged).
bool StartFeed(const uint8_t* pData, uint32_t uSize, uint32_t uPart = 0);
void StopFeed();
// Called once a logical step before the users' update; nothing without a
// feed.
void StepFeed();
// Where the feed's step comes from: by default its own count of logical
// steps; with a clock, the step the clock names (an online match steps by
// the game time, which every machine reads alike for one simulated step,
// while its own step count also counts the steps it stood waiting). Null
// goes back to the count.
void SetStepClock(uint32_t (*pfnStep)());
Source* GetFeed();
// The front end's script ("FrontEndScript"): lines "<step> <source>
// <action> <value>", the step counted from the front end's first step, the
// source a registered input source ("Keyboard", "Mouse", "GamePad0" ..), the
// action one of its device's. The values go into the real sources, so
// discovery, the binders, the channels and the GUI see them as the
// hardware's. Blank lines, '#' lines, the limits and the marks are the
// input script's. The feed runs from its start for as long as the program,
// through any match the front end starts.
//
// Besides the source lines, the GUI lines of a player walking the screens
// (one GUI user, the first signed-in local player's), each played once its step has
// come, and each holding the script's step until it is done:
//   "<step> WaitScreen <screen>"        the screen is on top, no change running
//   "<step> WaitItem <item> <state>"    Visible, Hidden, Enabled, Disabled,
//                                       Focused or Unfocused
//   "<step> WaitText <item> <text>"     the item shows the text ("-": none)
//   "<step> Activate <item>"            once usable, focused and pressed
//   "<step> Press <channel>"            a logical channel pressed and let go
//   "<step> Back"                       the "Cancel" channel pressed
//   "<step> Type <text>"                the text typed on the keyboard, a
//                                       key a character (with Shift where
//                                       the layout needs it), into the
//                                       entry that has the focus; the text
//                                       is one word (no blanks)
// An item is a dotted path below the top screen, else below a pop-up of the
// GUI's main item. A press goes through the player's own binder: the first
// key (else button) it maps to the channel is held for kPressSteps and let
// go; a typed character's key (found through the keyboard layout) is held
// for kTypeSteps and as many pass before the next. Each line done is
// logged ("front-end script line 12: Activate Continue done at step
// 410"); a line still waiting after kWaitLimitMs, or a character no key
// types, ends the run (logged, exit code 3).
struct SourceEvent
{
    enum Kind : uint8_t
    {
        kSource,
        kWaitScreen,
        kWaitItem,
        kWaitText,
        kActivate,
        kPress,
        kBack,
        kType,
    };
    uint32_t uStep = 0;
    Kind kind = kSource;
    // The source; the GUI lines' screen, item or channel.
    XString source;
    // A wait's state or text.
    XString argument;
    uint32_t uAction = 0;
    float fValue = 0.0f;
    // The line's number in the file (for the log).
    uint32_t uLine = 0;
};
inline constexpr uint32_t kPressSteps = 12;
inline constexpr uint32_t kAfterPressSteps = 8;
inline constexpr uint32_t kTypeSteps = 6;
// A GUI line's wait is bounded by the wall clock: the screens it waits for
// swing and fade on the wall clock, while a headless run's steps may go far
// faster.
inline constexpr uint32_t kWaitLimitMs = 150000;
bool ParseSourceEvents(const uint8_t* pData, uint32_t uSize, std::vector<SourceEvent>* pEvents, XString* pError,
                       std::vector<ScriptedMarks::Mark>* pMarks = nullptr);
// What the GUI lines ask of the screens (the front end installs them; a
// GUI line waits for ever without them, until its limit).
struct FrontEndScriptHooks
{
    // The screen is the top of the front end's stack and no change runs.
    bool (*pfnIsScreenShown)(const char* pszScreen) = nullptr;
    // The item is in the state (a WaitItem word), or shows the text.
    bool (*pfnIsItemInState)(const char* pszItem, const char* pszState) = nullptr;
    bool (*pfnItemShowsText)(const char* pszItem, const char* pszText) = nullptr;
    // The item, when it is usable (shown, enabled, selectable, its screen
    // settled), made the GUI user's focus: true once it has the focus.
    bool (*pfnFocusItem)(const char* pszItem, int32_t nGuiUser) = nullptr;
    // A line waited too long: the run ends.
    void (*pfnGiveUp)(const char* pszWhy) = nullptr;
};
void SetFrontEndScriptHooks(const FrontEndScriptHooks& hooks);
// The first key (else pad button, else mouse button) the peep's binder maps
// to the channel; false when it maps none.
bool FindChannelKey(uint32_t uPeep, const char* pszChannel, XString* pSource, uint32_t* puAction);
// A match's front-end screen (the landscape chooser) opens and closes: in a
// run with a front-end script the match's script stands while it is up
// (given up, its players' own bindings back, so the front-end script's
// keys drive the screen) and goes on from the step it stood at once it has
// gone, so the match's steps do not count what the screen took on the wall
// clock. Nothing without a front-end script or a match script.
void HoldMatchFeed(bool bHold);
bool StartFrontEndFeed(const uint8_t* pData, uint32_t uSize);
void StopFrontEndFeed();
// Once a logical step before the users' update; nothing without a feed.
void StepFrontEndFeed();
bool IsFrontEndFeedRunning();
uint32_t GetFrontEndFeedStep();

// The players a feed leaves unbound (the players of computer teams, whose
// binders the computer player's input source holds): asked when a player
// is about to be bound; null binds every player.
void SetLeaveUnbound(bool (*pfnLeave)(uint32_t uPeep));
// Whether a feed would leave the peep unbound (the match log skips such
// peeps: a view could not feed them).
bool IsLeftUnbound(uint32_t uPeep);
} // namespace InputScript
