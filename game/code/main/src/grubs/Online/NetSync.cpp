/*
 * Runs a turn's state comparison and repair as two function pointers in one State: a main step
 * (pfnPump) and a sub-step (pfnSubs) that takes precedence while it is set. Kick installs the
 * first main step, and a Pump call runs at most one step, which stays installed to run again,
 * installs its successor or clears both. An exchange empties dockets, sends this machine's page
 * and waits until CheckDockets finds a page for each member. Main steps run from snapshot hashes
 * through ballots, landscape and data to the restore, then test again.
 */
#include "grubs/Online/NetSync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/crc.h"

namespace NetSync
{
namespace
{
State g_Own;
// Never null: SetState puts g_Own back when it is given null, so GetState can dereference it
// unchecked.
State* g_pState = &g_Own;

// The top two bits of a ballot's score name the round that produced it and the low 30 bits hold
// the score itself. A bribe of 4 that wins outright travels as 0x80000004; a round value of 0
// means the random round.
constexpr uint32_t kRoundMask = 0xC0000000;
constexpr uint32_t kBribeRound = 0x80000000;
constexpr uint32_t kMajorityRound = 0x40000000;
constexpr uint32_t kRandomScoreMask = 0x3FFFFFFF;

// Together with SetSubs this keeps one rule: a sub-step exists only while a main step waits behind
// it. The main step is therefore set before the sub-step and removed after it.
void SetPump(State& s, Step pfn)
{
    QOR_CHECK(pfn || !s.pfnSubs, "(g_Pump != 0) || (g_Subs == 0)");
    s.pfnPump = pfn;
}

void SetSubs(State& s, Step pfn)
{
    QOR_CHECK(!pfn || s.pfnPump, "(Subs == 0) || (g_Pump != 0)");
    s.pfnSubs = pfn;
}

// Writes the pointers directly, so both can go at once from whatever step is running. A step that
// calls this must return without installing another, or the exchange would carry on.
void ClearSteps(State& s)
{
    s.pfnSubs = nullptr;
    s.pfnPump = nullptr;
}

// A peer broke the exchange (a block outside the part, a part above the
// cap): nothing of it is written and the session ends.
void Corrupt(State& s)
{
    ClearSteps(s);
    if (s.session)
        s.session->Fail(XPlatform::kResult_ResyncFailure);
}

// Shifts rather than copying memory, so the bytes are the same whatever the host's byte order:
// 0x11223344 becomes 44 33 22 11. Block hashes and the state hash are compared between machines
// and depend on this.
void PutLe32(uint8_t* p, uint32_t uValue)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(uValue >> (8 * i));
}

uint64_t LocalDevice(State& s)
{
    return s.session ? s.session->GetDeviceCode() : 0;
}

void Send(State& s, XPlatform::Docket& page)
{
    if (s.session)
        s.session->Send(page);
}

XPlatform::Docket Page(State& s, const char* pszForm)
{
    return s.session ? s.session->CreatePage(pszForm) : XPlatform::Docket();
}

// Starts from 0, so a getter that leaves the variable untouched yields 0 instead of an
// indeterminate value.
uint32_t U32(const Entry& e, const char* pszField)
{
    uint32_t uValue = 0;
    e.page.GetUint32(pszField, uValue);
    return uValue;
}

uint64_t U64(const Entry& e, const char* pszField)
{
    uint64_t uValue = 0;
    e.page.GetUint64(pszField, uValue);
    return uValue;
}

// Moves every waiting page of the form into the dockets.
void Collect(State& s, const char* pszForm)
{
    if (!s.session)
        return;
    Entry e;
    while (s.session->Receive(pszForm, e.page, &e.uFrom))
    {
        // Two identities are kept: uFrom comes from the transport, uDevice is what the page
        // claims. CheckDockets compares them.
        e.uDevice = U64(e, "DeviceCode");
        s.dockets.push_back(e);
    }
}

bool IsLive(State& s, uint64_t uDevice)
{
    if (!s.session)
        return false;
    std::vector<uint64_t> members;
    s.session->GetDeviceCodes(members);
    return std::find(members.begin(), members.end(), uDevice) != members.end();
}

// Every member has answered: one page per live member, each from the device
// it names. A page naming another device than its sender, naming a device
// that is not a member, or repeating a device's page is dropped. The pages
// are then ordered by device code.
bool CheckDockets(State& s)
{
    // Membership is read afresh on each call, so a machine that leaves during a wait no longer
    // holds the others up: it drops out of the list and its page is discarded.
    std::vector<uint64_t> members;
    if (s.session)
        s.session->GetDeviceCodes(members);
    // Sorted for the binary_search below and for unique, which removes only neighbouring
    // duplicates.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    if (members.size() <= 1)
    {
        // Insufficient devices for synchronisation.
        ClearSteps(s);
        return false;
    }
    std::vector<Entry> kept;
    kept.reserve(s.dockets.size());
    for (Entry& e : s.dockets)
    {
        if (e.uDevice != e.uFrom || !std::binary_search(members.begin(), members.end(), e.uDevice))
            continue;
        // The first page from a device wins. An exchange must start with empty dockets for this
        // reason: a page left from the previous one would occupy the device's place and the new
        // page would be dropped.
        if (std::any_of(kept.begin(), kept.end(), [&e](const Entry& k) { return k.uDevice == e.uDevice; }))
            continue;
        kept.push_back(std::move(e));
    }
    // The filtered list is stored even when answers are still missing, so accepted pages carry
    // over to the next call. Since kept pages come from distinct members, equal sizes mean that
    // each member has answered.
    s.dockets.swap(kept);
    if (s.dockets.size() != members.size())
        return false;
    std::stable_sort(s.dockets.begin(), s.dockets.end(),
                     [](const Entry& a, const Entry& b) { return a.uDevice < b.uDevice; });
    return true;
}

// The result points into s.dockets and holds only until that vector changes. Null means the
// elected device has no page in the current exchange.
const Entry* FindElected(State& s)
{
    for (const Entry& e : s.dockets)
        if (e.uDevice == s.uElected)
            return &e;
    return nullptr;
}

// Init steps send or request something and Wait steps poll for the outcome. A Wait step that
// returns without setting a pointer is simply run again by the next Pump.
void Pump_Init_Snaps(State& s);
void Pump_Kick_Snaps(State& s);
void Pump_Wait_Snaps(State& s);
void Pump_Init_Votes(State& s);
void Pump_Wait_Votes(State& s);
void Pump_Init_Lsync(State& s);
void Pump_Wait_Lsync(State& s);
void Pump_Init_Lbuff(State& s);
void Pump_Wait_Lbuff(State& s);
void Pump_Init_Dsync(State& s);
void Pump_Wait_Dsync(State& s);
void Pump_Init_Dbuff(State& s);
void Pump_Wait_Dbuff(State& s);
void Pump_Init_Restore(State& s);
void Pump_Wait_Restore(State& s);
void Subs_Init_Bcrcs(State& s);
void Subs_Wait_Bcrcs(State& s);
void Subs_Swap_Bdata(State& s);

struct StepName
{
    Step pfn;
    const char* pszName;
};
// GetStepName searches this table; a step without a row would be reported as "", the same as idle.
const StepName c_aStepNames[] = {
    {Pump_Init_Snaps, "Pump_Init_Snaps"},     {Pump_Kick_Snaps, "Pump_Kick_Snaps"},
    {Pump_Wait_Snaps, "Pump_Wait_Snaps"},     {Pump_Init_Votes, "Pump_Init_Votes"},
    {Pump_Wait_Votes, "Pump_Wait_Votes"},     {Pump_Init_Lsync, "Pump_Init_Lsync"},
    {Pump_Wait_Lsync, "Pump_Wait_Lsync"},     {Pump_Init_Lbuff, "Pump_Init_Lbuff"},
    {Pump_Wait_Lbuff, "Pump_Wait_Lbuff"},     {Pump_Init_Dsync, "Pump_Init_Dsync"},
    {Pump_Wait_Dsync, "Pump_Wait_Dsync"},     {Pump_Init_Dbuff, "Pump_Init_Dbuff"},
    {Pump_Wait_Dbuff, "Pump_Wait_Dbuff"},     {Pump_Init_Restore, "Pump_Init_Restore"},
    {Pump_Wait_Restore, "Pump_Wait_Restore"}, {Subs_Init_Bcrcs, "Subs_Init_Bcrcs"},
    {Subs_Wait_Bcrcs, "Subs_Wait_Bcrcs"},     {Subs_Swap_Bdata, "Subs_Swap_Bdata"},
};

void Pump_Init_Snaps(State& s)
{
    s.pHooks->RequestSave(s.snapshot, kSnapFlags);
    SetPump(s, Pump_Kick_Snaps);
}

void Pump_Kick_Snaps(State& s)
{
    // The save is only requested in the step before. Hashing while it is still queued would
    // describe a snapshot that is not yet filled.
    if (s.pHooks->IsQueued(s.snapshot))
        return;
    const uint32_t uHash = StateHash(s.snapshot);
    s.dockets.clear();
    XPlatform::Docket page = Page(s, "SyncTest");
    page.SetUint64("DeviceCode", LocalDevice(s));
    page.SetUint32("StateHash", uHash);
    // The bribe travels with the hash, so the vote can be worked out from these same pages without
    // another exchange.
    page.SetUint32("Bribe", s.uBribe);
    Send(s, page);
    SetPump(s, Pump_Wait_Snaps);
}

void Pump_Wait_Snaps(State& s)
{
    Collect(s, "SyncTest");
    if (!CheckDockets(s))
        return;
    // Index 0 is valid because CheckDockets returns true only with at least two members, all
    // answered. Comparing with the first page is enough: if all equal it, they equal each other.
    const uint32_t uFirst = U32(s.dockets[0], "StateHash");
    const bool bAgreed = std::all_of(s.dockets.begin(), s.dockets.end(),
                                     [uFirst](const Entry& e) { return U32(e, "StateHash") == uFirst; });
    // Every machine logs the same lines: the pages in device order.
    for (const Entry& e : s.dockets)
        QorPrintf("SyncTest turn %u device %016llx hash %08x bribe %u agreed %u\n", s.uKicks,
                  static_cast<unsigned long long>(e.uDevice), U32(e, "StateHash"), U32(e, "Bribe"), bAgreed ? 1u : 0u);
    if (bAgreed)
    {
        ClearSteps(s);
        return;
    }
    // Still different after a repair: the match goes on with the difference.
    if (++s.uMismatches >= 2)
    {
        ClearSteps(s);
        return;
    }
    SetPump(s, Pump_Init_Votes);
}

void Pump_Init_Votes(State& s)
{
    // The pages are still those of the SyncTest exchange, in device order. The bribe and majority
    // rounds use nothing else, so machines holding the same pages reach the same candidate.
    const uint32_t n = static_cast<uint32_t>(s.dockets.size());
    QOR_CHECK(n <= kMaxTeamsPerRound, "g_Dockets.GetTailSize() <= kMaxTeamsPerRound");
    if (n == 0)
    {
        SetPump(s, Pump_Init_Snaps);
        return;
    }
    // Bribe round: the single highest bribe.
    uint32_t uBest = 0;
    // -1 means no candidate. Bribes 4, 3, 2 leave index 0; bribes 4, 4, 3 set index 0, clear it at
    // the second 4 and leave -1, because the 3 no longer reaches uBest. A bribe of 0 can never
    // win, as it only equals the starting uBest.
    int32_t nCandidate = -1;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t uBribe = U32(s.dockets[i], "Bribe");
        if (uBribe > uBest)
        {
            nCandidate = static_cast<int32_t>(i);
            uBest = uBribe;
        }
        else if (uBribe == uBest)
            nCandidate = -1;
    }
    uint32_t uScore = 0;
    if (nCandidate >= 0)
        uScore = kBribeRound + uBest;
    else
    {
        // Majority round: the state most machines hold.
        uint32_t uTop = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t uHash = U32(s.dockets[i], "StateHash");
            uint32_t uCount = 0;
            // The page counts itself too, so a hash held by one machine scores 2 and one held by
            // two machines scores 4.
            for (uint32_t j = 0; j < n; ++j)
                if (U32(s.dockets[j], "StateHash") == uHash)
                    uCount += 2;
            // A higher count first unseats the candidate and leaves uTop alone; the next page with
            // that hash then takes the place. With hashes B, A, A, page 0 is seated with 2, page 1
            // (4 > 2) clears it, and page 2 (4 > 2) is seated with 4. An equal count changes
            // nothing, so the earlier page stays.
            if (uCount > uTop)
            {
                if (nCandidate < 0)
                {
                    nCandidate = static_cast<int32_t>(i);
                    uTop = uCount;
                }
                else
                    nCandidate = -1;
            }
        }
        if (nCandidate >= 0)
            uScore = kMajorityRound + uBest;
        else
        {
            // Random round: the ballots' highest score decides.
            nCandidate = s.pHooks->RandInt(static_cast<int32_t>(n));
            // The mask keeps the two round bits at zero, which is how Pump_Wait_Votes recognises a
            // random score.
            uScore = static_cast<uint32_t>(s.pHooks->RandInt(0x7FFFFFFF)) & kRandomScoreMask;
        }
    }
    if (!QOR_CHECK(nCandidate >= 0 && static_cast<uint32_t>(nCandidate) < n, "Elect < g_Dockets.GetTailSize()"))
        nCandidate = 0;
    // Read before the clear below, which destroys the page the index refers to.
    const uint64_t uElect = s.dockets[static_cast<uint32_t>(nCandidate)].uDevice;
    s.dockets.clear();
    XPlatform::Docket page = Page(s, "Ballot");
    page.SetUint64("DeviceCode", LocalDevice(s));
    page.SetUint64("Elect", uElect);
    page.SetUint32("Bribe", uScore);
    Send(s, page);
    SetPump(s, Pump_Wait_Votes);
}

void Pump_Wait_Votes(State& s)
{
    Collect(s, "Ballot");
    if (!CheckDockets(s))
        return;
    // For a score of 0x80000004 the mask leaves 0x80000000. A ballot from a different round means
    // the machines did not judge the same pages, so the vote cannot stand.
    const uint32_t uRound = U32(s.dockets[0], "Bribe") & kRoundMask;
    bool bOk = true;
    uint64_t uWinner = 0;
    for (const Entry& e : s.dockets)
        if ((U32(e, "Bribe") & kRoundMask) != uRound)
            bOk = false;
    // The bribe and majority rounds are computed from shared pages, so the ballots must all name
    // one device; a single different name fails the vote.
    if (bOk && uRound)
    {
        uWinner = U64(s.dockets[0], "Elect");
        for (const Entry& e : s.dockets)
            if (U64(e, "Elect") != uWinner)
                bOk = false;
    }
    else if (bOk)
    {
        uint32_t uBest = 0;
        for (const Entry& e : s.dockets)
        {
            const uint32_t uScore = U32(e, "Bribe");
            if (uScore > uBest)
            {
                uWinner = U64(e, "Elect");
                uBest = uScore;
            }
            else if (uScore == uBest)
            {
                uBest = 0;
                uWinner = 0;
            }
        }
        // Device code 0 serves as "no winner" here, so an election can never settle on it.
        bOk = uWinner != 0;
    }
    if (!bOk)
    {
        Corrupt(s);
        return;
    }
    // Kept for the rest of the repair: it selects whose sizes and checksums are adopted, who sends
    // blocks and whose blocks are accepted.
    s.uElected = uWinner;
    QorPrintf("SyncRepair turn %u elected %016llx\n", s.uKicks, static_cast<unsigned long long>(uWinner));
    SetPump(s, Pump_Init_Lsync);
}

void Pump_Init_Lsync(State& s)
{
    s.dockets.clear();
    XPlatform::Docket page = Page(s, "LandSync");
    page.SetUint64("DeviceCode", LocalDevice(s));
    page.SetUint32("LandSize", s.snapshot.GetLandSize());
    page.SetUint32("LandHash", s.snapshot.GetLandCrc());
    Send(s, page);
    SetPump(s, Pump_Wait_Lsync);
}

void Pump_Wait_Lsync(State& s)
{
    Collect(s, "LandSync");
    if (!CheckDockets(s))
        return;
    // These pages remain in dockets after the step, because InitBuffer reads the elected machine's
    // size and checksum from them.
    const uint32_t uFirst = U32(s.dockets[0], "LandHash");
    if (std::all_of(s.dockets.begin(), s.dockets.end(), [uFirst](const Entry& e) { return U32(e, "LandHash") == uFirst; }))
    {
        // The landscape agrees: the restore leaves it alone.
        s.snapshot.ResizeLand(0);
        s.uRestoreLandCrc = 0;
        SetPump(s, Pump_Init_Dsync);
        return;
    }
    SetPump(s, Pump_Init_Lbuff);
}

// Takes the elected machine's size of a part and starts the transfer of
// its blocks.
void InitBuffer(State& s, bool bLand, Step pfnWait)
{
    const Entry* pElected = FindElected(s);
    if (!pElected)
    {
        // The elected device has left the confab.
        SetPump(s, Pump_Init_Snaps);
        return;
    }
    const uint32_t uSize = U32(*pElected, bLand ? "LandSize" : "DataSize");
    const uint32_t uHash = U32(*pElected, bLand ? "LandHash" : "DataHash");
    // Each machine, the elected one included, takes the elected size. The block lists then have
    // the same length everywhere, and block offsets mean the same place.
    const HRESULT hr = bLand ? s.snapshot.ResizeLand(uSize) : s.snapshot.ResizeData(uSize);
    if (XFAILED(hr))
    {
        Corrupt(s);
        return;
    }
    (bLand ? s.uRestoreLandCrc : s.uRestoreDataCrc) = uHash;
    QorPrintf("SyncRepair turn %u %s size %u hash %08x\n", s.uKicks, bLand ? "landscape" : "data", uSize, uHash);
    s.bTransferLand = bLand;
    s.uTransferSize = uSize;
    // The main step goes in before the sub-step, as SetSubs checks. Pump then runs the sub-steps
    // alone until they clear themselves, and only afterwards pfnWait.
    SetPump(s, pfnWait);
    SetSubs(s, Subs_Init_Bcrcs);
}

void Pump_Init_Lbuff(State& s)
{
    InitBuffer(s, true, Pump_Wait_Lbuff);
}

void Pump_Wait_Lbuff(State& s)
{
    // Reached only when the sub-step has gone, either after the stop or because the elected
    // machine was lost. Checking the membership again tells the two apart; a lost machine leaves
    // the part incomplete, so the test starts over.
    SetPump(s, IsLive(s, s.uElected) ? Pump_Init_Dsync : Pump_Init_Snaps);
}

void Pump_Init_Dsync(State& s)
{
    s.dockets.clear();
    XPlatform::Docket page = Page(s, "DataSync");
    page.SetUint64("DeviceCode", LocalDevice(s));
    page.SetUint32("DataSize", s.snapshot.GetSnapSize());
    page.SetUint32("DataHash", s.snapshot.GetDataCrc());
    Send(s, page);
    SetPump(s, Pump_Wait_Dsync);
}

void Pump_Wait_Dsync(State& s)
{
    Collect(s, "DataSync");
    if (!CheckDockets(s))
        return;
    const uint32_t uFirst = U32(s.dockets[0], "DataHash");
    if (std::all_of(s.dockets.begin(), s.dockets.end(), [uFirst](const Entry& e) { return U32(e, "DataHash") == uFirst; }))
    {
        // The data already agrees, so this machine's own checksum serves for the restore. The
        // restore still runs, since the landscape may have been rebuilt.
        s.uRestoreDataCrc = s.snapshot.GetDataCrc();
        SetPump(s, Pump_Init_Restore);
        return;
    }
    SetPump(s, Pump_Init_Dbuff);
}

void Pump_Init_Dbuff(State& s)
{
    InitBuffer(s, false, Pump_Wait_Dbuff);
}

void Pump_Wait_Dbuff(State& s)
{
    SetPump(s, IsLive(s, s.uElected) ? Pump_Init_Restore : Pump_Init_Snaps);
}

void Pump_Init_Restore(State& s)
{
    // The checksums must be in the snapshot before the load is requested, because the restore
    // checks the rebuilt parts against them.
    s.snapshot.TakeChecksums(s.uRestoreLandCrc, s.uRestoreDataCrc);
    QorPrintf("SyncRepair turn %u restore\n", s.uKicks);
    s.pHooks->RequestLoad(s.snapshot);
    SetPump(s, Pump_Wait_Restore);
}

void Pump_Wait_Restore(State& s)
{
    if (s.pHooks->IsQueued(s.snapshot))
        return;
    // Back to a new save: the repair is proved by hashing the restored state again, not assumed
    // from the transfer.
    s.dockets.clear();
    SetPump(s, Pump_Init_Snaps);
}

// Follows bTransferLand, which InitBuffer sets before it installs the first sub-step.
const uint8_t* TransferBytes(State& s)
{
    return s.bTransferLand ? s.snapshot.GetLand() : s.snapshot.GetData();
}

uint32_t BlockCount(uint32_t uSize)
{
    // Rounds up without adding to uSize first, which could wrap near the top of the range. 2500
    // bytes give 2 + 1 = 3 blocks, 2048 give 2 and 0 gives none.
    return uSize / kBlockSize + (uSize % kBlockSize ? 1 : 0);
}

void Subs_Init_Bcrcs(State& s)
{
    std::vector<uint32_t> hashes;
    HashBlocks(TransferBytes(s), s.uTransferSize, hashes);
    XtsVector<char> bytes;
    char* p = bytes.SetSize(static_cast<uint32_t>(hashes.size() * 4));
    for (size_t i = 0; i < hashes.size(); ++i)
        PutLe32(reinterpret_cast<uint8_t*>(p) + 4 * i, hashes[i]);
    // Drops the LandSync or DataSync pages. InitBuffer has already stored what the transfer needs
    // from them in uTransferSize and the restore checksum.
    s.dockets.clear();
    XPlatform::Docket page = Page(s, "BuffHash");
    page.SetUint64("DeviceCode", LocalDevice(s));
    page.SetBuffer("Hash", bytes);
    Send(s, page);
    SetSubs(s, Subs_Wait_Bcrcs);
}

void Subs_Wait_Bcrcs(State& s)
{
    Collect(s, "BuffHash");
    if (!CheckDockets(s))
        return;
    s.offsets.clear();
    const uint32_t uBlocks = BlockCount(s.uTransferSize);
    // One flag per block, shared by all the comparisons below. Each list is held against the first
    // only: for hashes X, X, Y the third list marks the block, and if none differs from the first,
    // all agree.
    std::vector<uint8_t> differs(uBlocks, 0);
    XtsVector<char> first;
    s.dockets[0].page.GetBuffer("Hash", first);
    QOR_CHECK(first.GetTailSize() == uBlocks * 4, "FirstVector.GetTailSize() == BlockCount * sizeof(uint32)");
    for (size_t i = 1; i < s.dockets.size(); ++i)
    {
        XtsVector<char> check;
        s.dockets[i].page.GetBuffer("Hash", check);
        QOR_CHECK(check.GetTailSize() == uBlocks * 4, "CheckVector.GetTailSize() == BlockCount * sizeof(uint32)");
        MarkDifferingBlocks(reinterpret_cast<const uint8_t*>(first.Begin()), first.GetTailSize(),
                            reinterpret_cast<const uint8_t*>(check.Begin()), check.GetTailSize(), differs);
    }
    // A flagged block becomes its byte offset, in rising order: blocks 1 and 3 give 1024 and 3072.
    // The elected machine later walks this list with uCursor.
    for (uint32_t i = 0; i < uBlocks; ++i)
        if (differs[i])
            s.offsets.push_back(i * kBlockSize);
    s.pHooks->ReportDesyncs(DesyncLabel(static_cast<uint32_t>(s.offsets.size())).c_str());
    // The same on every machine: the blocks that differ, and (when the stop
    // comes) those taken.
    QorPrintf("SyncRepair turn %u %s blocks %u\n", s.uKicks, s.bTransferLand ? "landscape" : "data",
              static_cast<uint32_t>(s.offsets.size()));
    s.uCursor = 0;
    s.uBlocksTaken = 0;
    SetSubs(s, Subs_Swap_Bdata);
}

void Subs_Swap_Bdata(State& s)
{
    // IsLive is also false without a session, so the direct uses of s.session below always have
    // one.
    if (!IsLive(s, s.uElected))
    {
        // Contact with the elected device has been lost: the waiting main
        // step starts the synchronisation again.
        SetSubs(s, nullptr);
        return;
    }
    const uint32_t uCount = static_cast<uint32_t>(s.offsets.size());
    if (LocalDevice(s) == s.uElected)
    {
        // Sends only while the transport has room. uCursor keeps the place, so the remaining
        // blocks go out in later Pump calls.
        while (s.uCursor < uCount && s.session->GetSendRate() < 1.0f)
        {
            const uint32_t uOffs = s.offsets[s.uCursor];
            // The last block may be short: in a part of 2500 bytes the block at 2048 ends at 2500
            // and carries 452 bytes.
            const uint32_t uEnd = std::min(uOffs + kBlockSize, s.uTransferSize);
            XtsVector<char> bytes;
            char* p = bytes.SetSize(uEnd - uOffs);
            std::memcpy(p, TransferBytes(s) + uOffs, uEnd - uOffs);
            XPlatform::Docket page = Page(s, "BuffData");
            page.SetUint32("Offs", uOffs);
            page.SetBuffer("Data", bytes);
            Send(s, page);
            ++s.uCursor;
        }
        // True once: the increment moves uCursor past uCount, so neither the loop nor this branch
        // runs again and one stop is sent. With no differing blocks the stop goes out on the first
        // pass.
        if (s.uCursor == uCount)
        {
            XPlatform::Docket page = Page(s, "BuffStop");
            Send(s, page);
            ++s.uCursor;
        }
    }
    // The stop is taken before the blocks: every block the elected machine
    // sent before its stop is then already waiting, so none is left behind
    // by a page that arrives between the two.
    bool bStop = false;
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    // Stops from other devices are taken out and ignored; only the elected machine can end the
    // transfer.
    while (!bStop && s.session->Receive("BuffStop", page, &uFrom))
        bStop = uFrom == s.uElected;
    while (s.session->Receive("BuffData", page, &uFrom))
    {
        if (uFrom != s.uElected)
            continue;
        uint32_t uOffs = 0;
        XtsVector<char> data;
        const bool bRead = page.GetUint32("Offs", uOffs) && page.GetBuffer("Data", data);
        const uint32_t uLength = data.GetTailSize();
        // The offset is tested against the size before the subtraction, which would otherwise
        // wrap. In a part of 2500 bytes, offset 2048 with length 452 passes and length 453 fails.
        if (!bRead || uOffs % kBlockSize != 0 || uLength > kBlockSize || uOffs > s.uTransferSize ||
            uLength > s.uTransferSize - uOffs)
        {
            Corrupt(s);
            return;
        }
        const HRESULT hr = s.bTransferLand ? s.snapshot.WriteLand(uOffs, data.Begin(), uLength)
                                           : s.snapshot.WriteData(uOffs, data.Begin(), uLength);
        if (XFAILED(hr))
        {
            Corrupt(s);
            return;
        }
        ++s.uBlocksTaken;
    }
    if (bStop)
    {
        QorPrintf("SyncRepair turn %u %s taken %u\n", s.uKicks, s.bTransferLand ? "landscape" : "data",
                  s.uBlocksTaken);
        // With the sub-step gone, the next Pump runs the waiting main step.
        SetSubs(s, nullptr);
    }
}
} // namespace

State* SetState(State* pState)
{
    // The returned pointer can be handed back to SetState later to restore the earlier selection,
    // the built-in state included.
    State* pOld = g_pState;
    g_pState = pState ? pState : &g_Own;
    return pOld;
}

State& GetState()
{
    return *g_pState;
}

void Kick(std::shared_ptr<const NetSession> session, bool bLead)
{
    State& s = GetState();
    QOR_CHECK(!s.pfnPump, "g_Pump == 0");
    SetPump(s, Pump_Init_Snaps);
    // The machine whose player made the turn's input holds the single
    // highest bribe.
    if (bLead)
        s.uBribe = kStartBribe;
    else if (s.uBribe)
        --s.uBribe;
    s.uMismatches = 0;
    ++s.uKicks;
    s.session = std::move(session);
}

void Kick(const XPlatform::Confab& confab, bool bLead)
{
    // The wrapper is owned by the state's shared pointer, which Done releases.
    Kick(std::make_shared<ConfabNetSession>(confab), bLead);
}

void Pump()
{
    State& s = GetState();
    const XPlatform::Result uResult = s.session ? s.session->GetResult() : XPlatform::kResult_Success;
    // Also taken when there is no session, since that counts as kResult_Success. Done clears both
    // steps, so nothing runs below in that case.
    if (uResult != XPlatform::kResult_Running)
        Done();
    if (s.pfnSubs)
        s.pfnSubs(s);
    else if (s.pfnPump)
        s.pfnPump(s);
}

void Done()
{
    State& s = GetState();
    ClearSteps(s);
    s.session.reset();
    // uKicks, uMismatches and the snapshot are left as they are: the turn number keeps counting
    // over sessions, and Kick resets the mismatches itself.
    s.dockets.clear();
    s.uTransferSize = 0;
    s.bTransferLand = false;
    // Swapping with a temporary releases the list's memory, which clear() would keep allocated.
    std::vector<uint32_t>().swap(s.offsets);
    s.uCursor = 0;
    s.uBribe = kStartBribe;
}

bool IsIdle()
{
    // The main step alone decides, because a sub-step cannot outlive it.
    return GetState().pfnPump == nullptr;
}

const char* GetStepName()
{
    const State& s = GetState();
    // Same precedence as in Pump, so the name is that of the step which would run next. When idle
    // the pointer is null and matches no row.
    const Step pfn = s.pfnSubs ? s.pfnSubs : s.pfnPump;
    for (const StepName& step : c_aStepNames)
        if (step.pfn == pfn)
            return step.pszName;
    return "";
}

uint32_t StateHash(const DataSnapshot& rSnapshot)
{
    // Zero-filled, so a data part shorter than 24 bytes is hashed as if padded with zeros.
    uint8_t aBuffer[24] = {};
    const uint32_t uSize = rSnapshot.GetSnapSize();
    if (uSize)
        std::memcpy(aBuffer, rSnapshot.GetData(), std::min<uint32_t>(uSize, sizeof(aBuffer)));
    // Filled completely by the writes below: 4 bytes from offset 20, four values of 4 bytes and
    // the first 20 bytes, 40 in all. Their order is part of the hash, so all machines must use the
    // same one.
    uint8_t aInput[kStateHashBytes];
    std::memcpy(aInput, aBuffer + 20, 4);
    PutLe32(aInput + 4, rSnapshot.GetLandSize());
    PutLe32(aInput + 8, rSnapshot.GetLandCrc());
    PutLe32(aInput + 12, uSize);
    PutLe32(aInput + 16, rSnapshot.GetDataCrc());
    std::memcpy(aInput + 20, aBuffer, 20);
    return QorCrc32Update(0, aInput, sizeof(aInput));
}

void HashBlocks(const uint8_t* pBytes, uint32_t uSize, std::vector<uint32_t>& rHashes)
{
    rHashes.resize(BlockCount(uSize));
    // 2500 bytes are hashed as pieces of 1024, 1024 and 452. With size 0 the list becomes empty
    // and pBytes is not read.
    for (uint32_t i = 0, uOffs = 0; uOffs < uSize; ++i, uOffs += kBlockSize)
        rHashes[i] = QorCrc32Update(0, pBytes + uOffs, std::min(kBlockSize, uSize - uOffs));
}

void MarkDifferingBlocks(const uint8_t* pFirst, uint32_t uFirstBytes, const uint8_t* pOther, uint32_t uOtherBytes,
                         std::vector<uint8_t>& rDiffers)
{
    // The caller sizes rDiffers to the block count. Flags are only set, never cleared, so calls
    // for several lists add up.
    const uint32_t uBlocks = static_cast<uint32_t>(rDiffers.size());
    const uint32_t uFirst = std::min(uFirstBytes / 4, uBlocks);
    const uint32_t uOther = std::min(uOtherBytes / 4, uBlocks);
    // Only entries present in both lists are compared, which keeps the reads inside short lists.
    // For 3 blocks with lists of 12 and 8 bytes, blocks 0 and 1 are compared and block 2 is
    // marked.
    const uint32_t uBoth = std::min(uFirst, uOther);
    for (uint32_t i = 0; i < uBoth; ++i)
        if (std::memcmp(pFirst + 4 * i, pOther + 4 * i, 4) != 0)
            rDiffers[i] = 1;
    for (uint32_t i = uBoth; i < uBlocks; ++i)
        rDiffers[i] = 1;
}

std::string DesyncLabel(uint32_t uBlocks)
{
    char acLabel[32];
    // Exact up to 10, then rounded up to the next ten: 11 and 20 both give "20_BlockGroup", 300
    // gives "300_BlockGroup" and 301 falls into the open group. This keeps the number of different
    // labels small.
    if (uBlocks <= 10)
        std::snprintf(acLabel, sizeof(acLabel), "%u_Blocks", uBlocks);
    else if (uBlocks <= 300)
        std::snprintf(acLabel, sizeof(acLabel), "%u_BlockGroup", (uBlocks + 9) / 10 * 10);
    else
        std::snprintf(acLabel, sizeof(acLabel), "300+_BlockGroup");
    return acLabel;
}
} // namespace NetSync
