// The turn trace: one line per turn of a match (the team, the grub, the item
// used and the damage applied), kept for a scripted run's log so that two
// runs can be compared line by line. Match code appends through the
// installed sink; the default sink does nothing, so nothing is kept unless
// a run asks for a trace.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"

struct TurnTraceEntry
{
    uint32_t uTurn = 0;
    int32_t nTeam = -1;
    int32_t nGrub = -1;
    XString Item;
    int32_t nDamage = 0;
};

class DataSnapshot;

class TurnTraceSink
{
public:
    virtual ~TurnTraceSink() = default;
    virtual void Append(const TurnTraceEntry& rEntry) {}
    // A turn has begun (the turn logic's BeginTurn).
    virtual void OnTurnBegin() {}
    // The turn logic raised a script event ("OnEnterTurn", "OnLeavePlay", ...).
    virtual void OnTurnEvent(const char* pszEvent) {}
    // A line of the match's own to log as it happens (the tallies' team
    // counts at each round's end).
    virtual void OnLine(const char* pszLine) {}
    // A round is set up (its clock zeroed, before its play).
    virtual void OnRoundBegin() {}
    // A round's play and its end screen are over (the round logic calls it
    // during its update). What the round does after it, the wait for the
    // save and the tear-down, takes the steps the real clock gives it.
    virtual void OnRoundOver() {}
};

// Keeps every entry and writes them to the log.
class TurnTraceLog : public TurnTraceSink
{
public:
    void Append(const TurnTraceEntry& rEntry) override { m_Entries.push_back(rEntry); }
    const std::vector<TurnTraceEntry>& GetEntries() const { return m_Entries; }
    void Clear() { m_Entries.clear(); }
    // One line per entry: "TurnTrace turn <n> team <t> grub <g> item <name> damage <d>".
    void Write() const;

private:
    std::vector<TurnTraceEntry> m_Entries;
};

namespace TurnTrace
{
// Null restores the do-nothing sink; the sink must outlive its use.
void SetSink(TurnTraceSink* pSink);
TurnTraceSink* GetSink();
void Append(uint32_t uTurn, int32_t nTeam, int32_t nGrub, const char* pszItem, int32_t nDamage);
// The turn being played: the gadgets note the item they deploy and the
// grubs the damage applied to them as it happens, the turn logic clears the
// record when a turn begins and appends it when the turn ends. The record is
// the log's, not simulated state: it is never saved or hashed, and a restore
// at a turn start clears it as the turn begins again.
void BeginTurn();
// The first item of the turn is kept (a chained use is the same turn's).
void NoteItem(const char* pszItem);
void NoteDamage(int32_t nDamage);
// Passes a script event the turn logic raises to the sink.
void NoteEvent(const char* pszEvent);
void NoteLine(const char* pszLine);
// Pass the round's set-up and the end of its play to the sink.
void NoteRoundBegin();
void NoteRoundOver();
void EndTurn(uint32_t uTurn, int32_t nTeam, int32_t nGrub);
// The hash of the whole simulated state: a snapshot of everything the
// logical steps decide (kFlag_Simulation) taken now (call it between
// logical steps), its data CRC and landscape CRC folded. False
// (and 0) when the snapshot cannot be taken.
bool HashState(uint32_t* puHash);
// The same hash of a snapshot taken with kFlag_Simulation | kFlag_Crc.
uint32_t HashOf(const DataSnapshot& rSnapshot);
// Writes "FinalStateHash <8 hex digits>" for the snapshot to the log, or
// "FinalStateHash failed" when the snapshot holds nothing (its save failed).
void WriteHashOf(const DataSnapshot& rSnapshot);
} // namespace TurnTrace
