// Network synchronisation: proves after every turn that all machines of an
// online match hold the same simulated state, and repairs it when they do
// not. Each machine snapshots its state and sends a 32-bit state hash;
// when the hashes differ the machines elect one whose state is taken as
// right, compare 1024-byte block hashes of the landscape and data parts,
// copy the differing blocks from the elected machine, restore and test
// again. One repair per kick; disagreeing ballots fail the session.
//
// Pages come from other machines and are checked before anything of them
// is used: a page counts only from the device whose transport brought it
// and once per device, blocks only from the elected device, inside the
// part and at a block boundary, and a part is never made larger than the
// snapshot's cap. Every decision is taken over the pages ordered by device
// code, so every machine decides alike whatever order its pages came in.
// The log gets a line per state hash of each test ("SyncTest turn <n>
// device <code> hash <hash> bribe <bribe> agreed <0|1>") and per repair
// step (the election, each part taken, the restore), the same lines on
// every machine.
//
// A module of free functions over one state struct; a test holds one per
// simulated machine and selects it with SetState.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Online/NetSeams.h"
#include "grubs/framework/DataSnapshot.h"

namespace NetSync
{
constexpr uint32_t kBlockSize = 1024;
constexpr uint32_t kMaxTeamsPerRound = 4;
constexpr uint16_t kSnapFlags = DataSnapshot::kFlag_Full;
constexpr uint32_t kStartBribe = 4;
constexpr uint32_t kStateHashBytes = 40;

struct State;
using Step = void (*)(State&);

// A page of the current exchange and the device that sent it.
struct Entry
{
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    uint64_t uDevice = 0; // its "DeviceCode"
};

struct State
{
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::shared_ptr<const NetSession> session;
    NetSyncHooks* pHooks = &GetDefaultNetSyncHooks();
    Step pfnPump = nullptr;
    Step pfnSubs = nullptr;
    DataSnapshot snapshot;
    std::vector<Entry> dockets;
    uint32_t uBribe = kStartBribe;
    uint32_t uMismatches = 0;
    // Kicks so far: the turn the log lines name ("SyncTest turn <n> ...",
    // "SyncRepair turn <n> ..."), the same on every machine.
    uint32_t uKicks = 0;
    uint64_t uElected = 0;
    // The checksums the restore's check holds the rebuilt parts to.
    uint32_t uRestoreLandCrc = 0;
    uint32_t uRestoreDataCrc = 0;
    // The block transfer.
    bool bTransferLand = false;
    uint32_t uTransferSize = 0;
    std::vector<uint32_t> offsets;
    uint32_t uCursor = 0;
    // Blocks taken from the elected machine in this transfer.
    uint32_t uBlocksTaken = 0;
};

// Selects the state the functions work on (null: the program's own);
// returns the one selected before.
State* SetState(State* pState);
State& GetState();

void Kick(std::shared_ptr<const NetSession> session, bool bLead);
void Kick(const XPlatform::Confab& confab, bool bLead);
// Once per logical step.
void Pump();
void Done();
bool IsIdle();
// The current step's name, for traces and tests ("" when idle).
const char* GetStepName();

// The state hash of a snapshot: the raw CRC-32 update (no complements)
// from 0 over the 4 bytes at offset 20 of the buffer, the landscape size
// and checksum, the buffer size and checksum (each 4 bytes, least
// significant first) and the first 20 bytes of the buffer.
uint32_t StateHash(const DataSnapshot& rSnapshot);
// One hash per 1024-byte block (the last may be shorter): the raw CRC-32
// update from 0.
void HashBlocks(const uint8_t* pBytes, uint32_t uSize, std::vector<uint32_t>& rHashes);
// Marks every block whose hash differs between two hash lists as "BuffHash"
// pages carry them (4 bytes a block, least significant first); a block a
// list does not hold counts as differing.
void MarkDifferingBlocks(const uint8_t* pFirst, uint32_t uFirstBytes, const uint8_t* pOther, uint32_t uOtherBytes,
                         std::vector<uint8_t>& rDiffers);
// The analytics label for a count of differing blocks.
std::string DesyncLabel(uint32_t uBlocks);
} // namespace NetSync
