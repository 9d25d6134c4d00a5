// Replays: a recording of one turn is a data snapshot of the whole
// simulation taken when the recording starts, plus the stream of the
// player's logical input channel values, step by step. Playing back restores
// the snapshot and feeds the recorded values, one recorded step per logical
// step, into the input path the player used, so the deterministic simulation
// repeats the turn. A recording also keeps event markers for the replay
// cameras and 32-bit values that objects record and read back in order.
//
// The input stream, byte by byte: c and 4 bytes (channel c, 0..126, took the
// float that follows, native order); c|0x80 and o (channel c took the value
// channel o holds); 255 ends a step in which the game time advanced, and
// closing a recording adds one more 255.
//
// Slots: 0 is the current segment, 1 to 5 temporary segments, other ids
// (6 to 9) kept segments, which are saved to and loaded from the kept-replays
// file "user:/replay_test.bin", in the player's user-data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/framework/DataSnapshot.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"

class IXStream;
class StreamReader;

struct ReplayMarker
{
    uint32_t m_Kind;
    int32_t m_A;
    int32_t m_B;
    int32_t m_C;
    uint32_t m_Time; // game time of the step, ms
    int32_t m_D;
    int32_t m_E;
};
static_assert(sizeof(ReplayMarker) == 28);

struct ReplayValue
{
    uint32_t m_Key;
    uint32_t m_Value;
};
static_assert(sizeof(ReplayValue) == 8);

// One recording. Each of its three arrays has a start, a cursor (the write
// position while recording, the read position while playing) and a stop (the
// end of the recorded data once the recording is closed).
class ReplaySeg : public QorAutoObject
{
public:
    uint32_t m_Id = 0;
    DataSnapshot m_Snapshot;
    int64_t m_RecordTime = 0;

    std::vector<uint8_t> m_Inp; // its size is the capacity
    uint32_t m_InpTail = 0;
    uint32_t m_InpStop = 0;
    std::vector<ReplayValue> m_Values;
    uint32_t m_ValueCursor = 0;
    uint32_t m_ValueLimit = 0;
    std::vector<ReplayMarker> m_Markers;
    uint32_t m_MarkerCursor = 0;
    uint32_t m_MarkerLimit = 0;
    // Set while the segment is being recorded: its data ends at the cursors;
    // otherwise at the stops.
    bool m_bRecording = false;

    // The match the segment was recorded in, so that viewing it plays that
    // match again from its start: a snapshot restores only into the task
    // tree it came from, which is gone once the match is left. The start is
    // the match specification as locked (binary); the log holds every
    // playing peep's channel changes from the match's first step on, as
    // input-script lines ("<step> <peep> <channel> <value>"), up to the
    // segment's end; the steps are match steps (0: the first step after
    // the match is entered). A segment without a start cannot be viewed
    // (one read from an older file, or recorded outside a logged match).
    std::vector<uint8_t> m_MatchStart;
    std::string m_MatchLog;
    uint32_t m_uFirstStep = 0; // the step in which the recording started
    uint32_t m_uEndStep = 0;   // the step in which it stopped
    bool IsViewable() const { return !m_MatchStart.empty(); }

    // Appends while recording.
    void AppendInput(const void* pBytes, uint32_t n);
    HRESULT AddMarker(const ReplayMarker& rMarker);
    void AddValue(uint32_t Key, uint32_t Value);
    // Puts every cursor back at its start (before a playback).
    void Rewind();
    // Ends the recording: the stops move to the cursors.
    void Close();
    void FreeBuffers();
    // No snapshot taken or queued and no input recorded.
    bool IsEmpty() const;
    // The recorded amounts (to the cursors while recording, else the stops).
    uint32_t GetInputSize() const { return m_bRecording ? m_InpTail : m_InpStop; }
    uint32_t GetValueCount() const { return m_bRecording ? m_ValueCursor : m_ValueLimit; }
    uint32_t GetMarkerCount() const { return m_bRecording ? m_MarkerCursor : m_MarkerLimit; }
};

// Segments in order of addition; removal moves the last one into the gap.
class ReplaySet : public QorAutoObject
{
public:
    ReplaySeg* Find(uint32_t Id) const;
    // As Find, reporting "Seg != 0" when there is none.
    ReplaySeg* Get(uint32_t Id) const;
    void Add(ReplaySeg* pSeg);
    void Remove(ReplaySeg* pSeg);
    void Clear() { m_Segs.clear(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Segs.size()); }
    ReplaySeg* GetAt(uint32_t i) const { return m_Segs[i].Get(); }
    void Swap(ReplaySet& rOther) { m_Segs.swap(rOther.m_Segs); }

private:
    std::vector<QorPtr<ReplaySeg>> m_Segs;
};

// What the replay manager needs of the input system, the local users, the
// turn and the clock. The defaults: no channels, no turn, no peep.
class ReplayHooks
{
public:
    virtual ~ReplayHooks() = default;
    // The logical input channels (the replay device has one action each).
    virtual uint32_t GetChannelCount() { return 0; }
    // Whether the users record the channel.
    virtual bool IsChannelRecorded(uint32_t /*uChannel*/) { return true; }
    // Whether the turn statistics exist.
    virtual bool HasTurnStats() { return true; }
    // The GUI user of the local peep that plays the current turn's team, or
    // -1 when no local peep plays it.
    virtual int32_t GetTurnGuiUser() { return -1; }
    // Recording: the manager's input target joins and leaves the peep.
    virtual void AttachTarget() {}
    virtual void DetachTarget() {}
    // Playback: the replay binder (the replay device's actions bound to the
    // recorded channels) is pushed on and popped off the peep.
    virtual void PushBinder() {}
    virtual void PopBinder() {}
    // The team of a grub (-1: none).
    virtual int32_t GetGrubTeam(int32_t /*nGrub*/) { return -1; }
    // Seconds since 1970 when a recording starts: stored with the
    // recording, never fed to the simulation.
    virtual int64_t GetWallClock();
};

class ReplayMan : public Service
{
    QOR_DECLARE_TASK_CLASS(ReplayMan, XServiceClass)

public:
    enum Mode : uint32_t
    {
        kMode_Record = 0,
        kMode_Playback = 1,
        kMode_Limit = 2, // idle
    };
    static constexpr uint32_t kChannelLimit = 0x7F;
    static constexpr uint8_t kStepEnd = 255;
    // Version 11 adds each segment's match start, match log and steps;
    // version-10 files still load, their replays not viewable.
    static constexpr uint32_t kFileVersion = 11;
    static constexpr uint32_t kOldFileVersion = 10;
    // Bounds on a segment's match start and log as files may hold them (the
    // input feed takes no larger script).
    static constexpr uint32_t kMaxMatchStartBytes = 1u << 20;
    static constexpr uint32_t kMaxMatchLogBytes = 1u << 20;
    static constexpr uint32_t kFirstTemporary = 1;
    static constexpr uint32_t kLastTemporary = 5;
    static constexpr uint32_t kFirstKept = 6;
    static constexpr uint32_t kLastKept = 9;
    static constexpr const char* kFileName = "user:/replay_test.bin";

    // The keys of the values objects record (WriteValue), one per kind of
    // choice made outside the players' channels.
    enum ValueKey : uint32_t
    {
        kValue_EquipPick = 1,     // a weapon-panel pick entering the simulation
        kValue_EquipPurchase = 2, // a weapon-panel purchase
        kValue_EquipClose = 3,    // the panel closing
        kValue_LandChoice = 4,    // the landscape chooser's commit, word by word
    };

    ReplayMan();
    ~ReplayMan() override;
    static ReplayMan* GetInstance() { return c_pTheInstance; }

    int32_t LogicalUpdate(uint32_t) override { return 33; }

    // Null restores the hooks new managers start with.
    void SetHooks(ReplayHooks* pHooks);
    // The hooks new managers start with (the input chain installs its own
    // at start-up; null: the defaults).
    static void SetInputHooks(ReplayHooks* pHooks);

    // Recording and playback.
    HRESULT Start(uint32_t Mode);
    void Stop();
    void PlayStep();
    void EndStep();
    void RecordInputChange(uint32_t uChannel, float fValue);
    // A value an object records: into the recording, and into the match log
    // (in the step in play) while a match is logged. ReadValue gives the
    // next one of that key back: from the recording while it plays back;
    // while a replay is viewed, from the viewed match's log once the view
    // has reached the step the value was written in (false before), each
    // key in its own order.
    void WriteValue(uint32_t Key, uint32_t Value);
    bool ReadValue(uint32_t Key, uint32_t* pValue);
    void AddEvent(uint32_t Kind, int32_t a, int32_t b, int32_t c, int32_t d);
    void RecordHealthChange(int32_t nGrub, int32_t nAmount, int32_t x, int32_t y);
    void RecordMarker(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    const ReplayMarker* FindMarker(uint32_t Kind, uint32_t n) const;

    uint32_t GetMode() const { return m_Mode; }
    ReplaySeg* GetCurrent() const { return m_pCurrent.Get(); }
    ReplaySeg* GetActive() const { return m_pActive.Get(); }
    ReplaySet& GetTemporarySet() { return *m_pTemporary; }
    ReplaySet& GetKeptSet() { return *m_pKept; }
    // The value the replay source holds for a channel (0 outside the range):
    // what playback feeds to the input system.
    float GetSourceValue(uint32_t uChannel) const;

    // The match log: a local match's start and every playing peep's channel
    // changes, step by step, with the values objects write among them
    // ("<step> = <key> <value>"), which a finished recording takes with it
    // when it enters a temporary slot. Begin when the match is entered (the
    // start as locked; nothing while viewing); the log then counts match
    // steps: LogInput writes a change into the step in play, EndMatchStep
    // closes it. A log that would grow past kMaxMatchLogBytes stops
    // growing, and recordings made after that are not viewable.
    void BeginMatchLog(std::vector<uint8_t> start);
    void EndMatchLog();
    bool IsLoggingMatch() const { return m_bMatchLog; }
    void LogInput(uint32_t uPeep, const char* pszChannel, float fValue);
    void EndMatchStep();
    uint32_t GetMatchStep() const { return m_uMatchStep; }
    const std::string& GetMatchLog() const { return m_MatchLog; }
    // While a replay is viewed (its match played again from the log),
    // nothing is recorded or logged.
    // Told of each recording that stops in a logged match, with its end
    // step (a scripted run logs the state there); null: nobody.
    using StopObserver = void (*)(uint32_t uEndStep);
    static void SetStopObserver(StopObserver pfnObserver);
    // Whether something holds the live game that the match log counts:
    // an instant replay's show, from its start until it has given the live
    // state back, replays or stands while the match waits. Such steps are
    // not match steps: they are neither counted nor logged, no logged value
    // is read in them, and an input feed holds its events meanwhile, so a
    // view (whose show is shorter: it has nothing recorded to play) and the
    // match it repeats meet again at the same live steps. Null: nothing
    // ever holds it.
    static void SetHoldQuery(bool (*pfnIsHeld)());
    static bool IsLiveGameHeld();
    void SetViewing(bool bViewing);
    // A view's match is entered: the match steps count from 0 again, as the
    // log's do. The observer (may be null) is told in the users' update of
    // the step that reaches uEndStep, the step the recording stopped in:
    // a snapshot it asks for then holds the state the recording stopped in.
    void BeginView(uint32_t uEndStep = 0, void (*pfnAtEnd)() = nullptr);
    bool IsViewing() const { return m_bViewing; }
    // While viewing: takes the values out of the viewed match's log (its
    // lines "<step> = <key> <value>") for ReadValue, and returns the rest,
    // the players' input lines, for the input feed. A value line that does
    // not read is dropped.
    std::string TakeLoggedValues(const std::string& matchLog);

    // Slots.
    bool GetReplayTime(uint32_t Id, int64_t* pTime) const;
    bool HasTemporaryReplay(uint32_t Id) const;
    bool HasKeptReplay(uint32_t Id) const;
    uint32_t FindFreePermanentSlot() const;
    uint32_t ChooseTemporarySlot() const;
    void DeleteReplay(uint32_t Id);
    HRESULT MoveReplay(uint32_t From, uint32_t To);
    // A finished recording stays in the current slot (where the instant
    // replay plays it) until the next one starts; then this moves it to the
    // temporary slot ChooseTemporarySlot names (with all five held, it
    // replaces the segment there). Nothing while recording or playing, or when the current slot is
    // empty. Returns the slot it went to, or 0.
    uint32_t KeepCurrentAsTemporary();

    // The kept set in the kept-replays format. Loading reads the whole file
    // into a set of its own and replaces the kept set only when all of it
    // read; otherwise the kept set stays as it was.
    HRESULT SaveKeptReplays(IXStream* pStream);
    HRESULT LoadKeptReplays(IXStream* pStream);
    // "user:/replay_test.bin" through the default storage. Saving writes a
    // temporary file and renames it over the old one.
    HRESULT LoadReplayFile();
    HRESULT SaveReplayFile();

private:
    // Reads the kept set from an attached reader (hOpen: how attaching
    // went) and puts it in place when all of it read.
    HRESULT ReplaceKept(StreamReader& rReader, HRESULT hOpen);
    bool IsSuspended() const;
    uint32_t GetTime() const;
    bool NextStepTime();

    uint32_t m_Mode = kMode_Limit;
    QorPtr<ReplaySeg> m_pCurrent;
    QorPtr<ReplaySet> m_pTemporary;
    QorPtr<ReplaySet> m_pKept;
    QorPtr<ReplaySeg> m_pActive;
    std::vector<float> m_Source;
    int64_t m_LastStepTime = -1;
    ReplayHooks* m_pHooks;
    // The match log.
    bool m_bMatchLog = false;
    bool m_bMatchLogFull = false;
    bool m_bViewing = false;
    uint32_t m_uMatchStep = 0;
    uint32_t m_uViewEnd = 0;
    void (*m_pfnViewEnd)() = nullptr;
    std::vector<uint8_t> m_MatchStart;
    std::string m_MatchLog;
    // The viewed match's values, in log order, and the first not yet read.
    struct LoggedValue
    {
        uint32_t uStep;
        uint32_t uKey;
        uint32_t uValue;
        bool bRead;
    };
    std::vector<LoggedValue> m_ViewValues;
    size_t m_uFirstUnread = 0;
    bool AppendToLog(const char* pszLine, size_t n);

    static ReplayMan* c_pTheInstance;
};
