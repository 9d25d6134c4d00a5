/*
 * Keeps a two-level grid over the landscape, a root cell whose entries each have a child cell of
 * fine entries, with several byte layers per fine entry. Changes set stale bits on the root and in
 * m_Pending; LogicalUpdate then picks one job at a time, hands the bits down and walks the job's
 * passes over a limited number of fine entries per step. Passes that need neighbours copy their
 * layer to the shared m_auWork grid, which is blurred and then read by a later pass. Initialise
 * must have built the cells, and the landscape must have a size, before a job runs.
 */
#include "grubs/AI/AIInfluenceMap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(AIInfluenceMapCell, BaseEntity, XEntityClass, &CLSID_AIInfluenceMapCell, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(AIInfluenceMap, BaseManager, XEntityClass, &CLSID_AIInfluenceMap, &g_GameUnit)

AIInfluenceMap* AIInfluenceMap::c_pTheInstance = nullptr;

using namespace AIInfluence;

namespace
{
// Passes: the layer numbers, the do-nothing pass that only lets a job wait
// a step, and the hand-down pass.
constexpr int32_t kPass_Land = 1;
constexpr int32_t kPass_Active = 2;
constexpr int32_t kPass_DangerDecay = 3;
constexpr int32_t kPass_DangerWrite = 4;
constexpr int32_t kPass_Water = 5;
constexpr int32_t kPass_Wait = 6;
constexpr int32_t kPass_Flow = 7;
constexpr int32_t kPass_Blurred = 9;
constexpr int32_t kPass_HandDown = 12;

// The stale bit a pass acts on (0: none).
uint32_t PassBit(int32_t nPass)
{
    switch (nPass)
    {
    case kPass_Land:
        return kStale_Land;
    case kPass_Active:
        return kStale_Active;
    case kPass_DangerDecay:
    case kPass_DangerWrite:
        return kStale_Danger;
    case kPass_Water:
        return kStale_Water;
    case kPass_Flow:
        return kStale_Flow;
    case kPass_Blurred:
        return kStale_Darkside;
    default:
        return 0;
    }
}

// The bits a pass clears once it has acted on an entry: the danger decay
// leaves its bit for the write that follows the blur, and the hand-down
// clears every bit of the root's entries it has handed down (and none of
// the fine cells', which keep them for the passes to come).
uint32_t PassClears(int32_t nPass, bool bFine)
{
    if (nPass == kPass_DangerDecay)
        return 0;
    if (nPass == kPass_HandDown)
        return bFine ? 0 : ~0u;
    return PassBit(nPass);
}

// The cell slot that holds a layer type; false (reported) for a type
// without a layer.
bool LayerSlot(uint32_t uLayer, bool bWrite, uint32_t* pSlot)
{
    switch (uLayer)
    {
    case kLayer_Land:
        *pSlot = AIInfluenceMapCell::kSlot_Land;
        return true;
    case kLayer_Active:
        *pSlot = AIInfluenceMapCell::kSlot_Active;
        return true;
    case kLayer_Danger:
        *pSlot = AIInfluenceMapCell::kSlot_Danger;
        return true;
    // The read-only name of the danger layer: a write breaks out to the report below.
    case kLayer_DangerRead:
        if (bWrite)
            break;
        *pSlot = AIInfluenceMapCell::kSlot_Danger;
        return true;
    case kLayer_Water:
        *pSlot = AIInfluenceMapCell::kSlot_Water;
        return true;
    case kLayer_Flow:
        *pSlot = AIInfluenceMapCell::kSlot_Flow;
        return true;
    case kLayer_Blurred:
        *pSlot = AIInfluenceMapCell::kSlot_Blurred;
        return true;
    case 8:
        QOR_CHECK(false, "Not implemented yet");
        return false;
    default:
        break;
    }
    QOR_CHECK(false, "Unhandled score type");
    return false;
}

// The cell comes back without a reference added for the caller: both callers call AddRef before
// they use it.
AIInfluenceMapCell* NewCell()
{
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_AIInfluenceMapCell);
    AIInfluenceMapCell* pCell = dynamic_cast<AIInfluenceMapCell*>(pUnknown);
    if (!pCell && pUnknown)
    {
        pUnknown->AddRef();
        pUnknown->Release();
    }
    return pCell;
}
} // namespace

// ---------------------------------------------------------------------------
// Cells

AIInfluenceMapCell::~AIInfluenceMapCell()
{
    ReleaseChildren();
}

void AIInfluenceMapCell::Initialise()
{
    std::memset(&m_Ld, 0, sizeof(m_Ld));
    std::memset(m_auGridIndex, 0, sizeof(m_auGridIndex));
}

uint32_t AIInfluenceMapCell::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t AIInfluenceMapCell::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // A count past the table would let every reader run past it.
    if (!QOR_CHECK(m_Ld.m_PairCount <= kMaxPairs, "m_PairCount <= kMaxPairs"))
        m_Ld.m_PairCount = 0;
    return kSnapshotSize;
}

void AIInfluenceMapCell::RegisterProperties()
{
    Property::Register(&m_Ld, &m_Ld + 1);
}

bool AIInfluenceMapCell::CreateChildren()
{
    ReleaseChildren();
    m_ppChildren = new (std::nothrow) AIInfluenceMapCell*[kEntries];
    if (!QOR_CHECK(m_ppChildren != nullptr, "m_ppChildren!=NULL"))
        return false;
    for (uint32_t i = 0; i < kEntries; ++i)
    {
        // The table comes uninitialised from new, and this loop fills every slot. A cell that
        // could not be created stays null while the call still succeeds, so users of GetChild have
        // to test for null.
        m_ppChildren[i] = NewCell();
        if (m_ppChildren[i])
        {
            m_ppChildren[i]->AddRef();
            m_ppChildren[i]->Initialise();
        }
    }
    return true;
}

void AIInfluenceMapCell::ReleaseChildren()
{
    if (!m_ppChildren)
        return;
    for (uint32_t i = 0; i < kEntries; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->Release();
    delete[] m_ppChildren;
    m_ppChildren = nullptr;
}

// ---------------------------------------------------------------------------
// The map

AIInfluenceMap::AIInfluenceMap()
{
    // Seeded from the clock until Initialise reseeds it with 0.
    m_Ld.m_Random = XRandom();
    m_Ld.m_Pending = 0;
    std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
    m_Ld.m_Depth = m_Ld.m_WalkByte = 0;
    m_Ld.m_Pad[0] = m_Ld.m_Pad[1] = 0;
    m_Ld.m_Job = m_Ld.m_Pass = m_Ld.m_LastPass = 0;
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AIInfluenceMap::~AIInfluenceMap()
{
    if (m_pRoot)
    {
        m_pRoot->ReleaseChildren();
        m_pRoot->Release();
        m_pRoot = nullptr;
    }
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// Builds the root and its children afresh, dropping those of an earlier call, and leaves the map
// waiting: m_bInitialised stays false until LogicalUpdate finds a landscape and SetUpGrid
// succeeds.
void AIInfluenceMap::Initialise()
{
    if (m_pRoot)
    {
        m_pRoot->ReleaseChildren();
        m_pRoot->Release();
        m_pRoot = nullptr;
    }
    m_pRoot = NewCell();
    if (!QOR_CHECK(m_pRoot != nullptr, "m_pRoot != 0"))
        return;
    m_pRoot->AddRef();
    m_pRoot->Initialise();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (pTaskMan)
        pTaskMan->AddChild(this, m_pRoot);
    if (m_pRoot->CreateChildren())
    {
        for (uint32_t x = 0; x < kDivX; ++x)
            for (uint32_t y = 0; y < kDivY; ++y)
            {
                AIInfluenceMapCell* pChild = m_pRoot->GetChild(y * kDivX + x);
                if (!pChild)
                    continue;
                // Each fine entry remembers its place in the flat grid of kColumns by kRows that
                // m_auWork uses: child x holds the columns from x * kDivX on, child y the rows
                // from y * kDivY on.
                for (uint32_t sx = 0; sx < kDivX; ++sx)
                    for (uint32_t sy = 0; sy < kDivY; ++sy)
                        pChild->SetGridIndex(sy * kDivX + sx,
                                             static_cast<uint16_t>((x * kDivX + sx) + (y * kDivY + sy) * kColumns));
                if (pTaskMan)
                    pTaskMan->AddChild(m_pRoot, pChild);
            }
    }
    std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
    m_Ld.m_Depth = 0;
    // A fixed seed makes the draws repeat from one Initialise to the next, provided the same calls
    // are made in the same order.
    m_Ld.m_Random.Seed(0);
    m_bInitialised = false;
}

void AIInfluenceMap::Shutdown()
{
    if (m_pRoot)
        m_pRoot->ReleaseChildren();
}

// The block holds the job, the pass, the walk's cursor and the random generator, so a restored map
// goes on in the middle of a walk and draws the same numbers.
uint32_t AIInfluenceMap::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t AIInfluenceMap::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // A cursor past the grid would index past the cells on the next walk.
    bool bCursor = m_Ld.m_Depth <= 1;
    for (uint32_t d = 0; d < 3; ++d)
        bCursor = bCursor && m_Ld.m_Cursor[d][0] < kDivX && m_Ld.m_Cursor[d][1] < kDivY;
    if (!QOR_CHECK(bCursor, "the walk cursor lies inside the grid"))
    {
        std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
        m_Ld.m_Depth = 0;
    }
    return kSnapshotSize;
}

void AIInfluenceMap::RegisterProperties()
{
    Property::Register(&m_Ld, &m_Ld + 1);
}

bool AIInfluenceMap::SetUpGrid()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Written as a negated greater-than so that a NaN size is refused too; the next step tries
    // again.
    if (!pLand || !(pLand->GetWorldWidth() > 0.0f) || !(pLand->GetWorldHeight() > 0.0f))
        return false;
    m_fW = pLand->GetWorldWidth();
    m_fH = pLand->GetWorldHeight();
    m_Ld.m_Job = kJob_Idle;
    m_Ld.m_Pass = 0;
    m_Ld.m_LastPass = 0;
    m_bInitialised = true;
    return true;
}

// One step marks the craters, starts a job if none is running, hands the root's bits down and then
// does a share of the current pass. The hand-down comes before that share so that marks made this
// step, craters included, are already on the fine entries when the pass looks for them.
int32_t AIInfluenceMap::LogicalUpdate(uint32_t uClock)
{
    // Whatever the shot simulation does to the landscape is taken back
    // before the step ends: nothing of it may reach the map.
    if (WorldIsSimulating())
        return 33;
    if (!m_bInitialised)
    {
        SetUpGrid();
        return 33;
    }
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        uint32_t uCount = 0;
        const BaseLandscape::CraterRecord* pCraters = pLand->GetCraterRecords(&uCount);
        for (uint32_t i = 0; i < uCount && pCraters; ++i)
            MarkCraterArea(pCraters[i].x, pCraters[i].y, pCraters[i].radius);
    }
    if (m_Ld.m_Job == kJob_Idle)
        StartNextJob();
    // The stale bits of the root reach the fine cells every step, cheaply:
    // the hand-down walk counts against no budget.
    m_bLimited = false;
    Walk(kPass_HandDown, false);
    m_bLimited = true;
    if (m_Ld.m_Job != kJob_Idle)
    {
        // The peak search needs the land of the whole grid in m_auWork, not just the changed part,
        // so each step of this job's land pass marks every root entry; the walk passes the bit on
        // as it enters a child.
        if (m_Ld.m_Job == kJob_Darkside && m_Ld.m_Pass == kPass_Land)
            MarkAll(kStale_Land);
        if (Walk(m_Ld.m_Pass, true))
            FinishPass();
    }
    return 33;
}

// Picks one job by a fixed order: water or flow, then danger, then darkside, then plain land. The
// job's own bits leave m_Pending at once, so a request made while it runs brings it back later;
// the others keep waiting. With none of these pending the job stays idle.
void AIInfluenceMap::StartNextJob()
{
    uint32_t& rPending = m_Ld.m_Pending;
    if (rPending & (kStale_Water | kStale_Flow))
    {
        rPending &= ~(kStale_Water | kStale_Flow);
        m_Ld.m_Job = kJob_Water;
        m_Ld.m_Pass = kPass_Land;
    }
    else if (rPending & kStale_Danger)
    {
        rPending &= ~uint32_t(kStale_Danger);
        m_Ld.m_Job = kJob_Danger;
        m_Ld.m_Pass = kPass_DangerDecay;
    }
    else if (rPending & kStale_Darkside)
    {
        rPending &= ~uint32_t(kStale_Darkside);
        m_Ld.m_Job = kJob_Darkside;
        m_Ld.m_Pass = kPass_Land;
    }
    else if (rPending & kStale_Land)
    {
        rPending &= ~uint32_t(kStale_Land);
        m_Ld.m_Job = kJob_Land;
        m_Ld.m_Pass = kPass_Land;
    }
    std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
    m_Ld.m_Depth = 0;
}

// Called when a walk has covered the grid; chooses the job's next pass, or 0 to end the job. A
// water job runs passes 1, 5, 6 and 7 with the blur after 6, a danger job 3, 6 and 4, a darkside
// job 1, 6 and 9, and a land job just 1. As each pass takes at least one step, a water job takes
// four or more.
void AIInfluenceMap::FinishPass()
{
    const int32_t nDone = m_Ld.m_Pass;
    m_Ld.m_LastPass = nDone;
    int32_t nNext = 0;
    switch (m_Ld.m_Job)
    {
    case kJob_Water:
        if (nDone == kPass_Land)
            nNext = kPass_Water;
        else if (nDone == kPass_Water)
            nNext = kPass_Wait;
        else if (nDone == kPass_Wait)
        {
            // The blur runs in the step of the waiting pass, so its cost over the whole grid does
            // not fall in the same step as the job's walk of fine entries.
            Blur(3);
            nNext = kPass_Flow;
        }
        break;
    case kJob_Darkside:
        if (nDone == kPass_Land)
            nNext = kPass_Wait;
        else if (nDone == kPass_Wait)
        {
            Blur(3);
            // The order counts: the pairs are searched in the blurred land, and the raised peaks
            // are then in m_auWork when pass 9 copies it to the blurred layer.
            FindDarksidePairs();
            nNext = kPass_Blurred;
        }
        break;
    case kJob_Danger:
        if (nDone == kPass_DangerDecay)
            nNext = kPass_Wait;
        else if (nDone == kPass_Wait)
        {
            Blur(2);
            nNext = kPass_DangerWrite;
        }
        break;
    default:
        break;
    }
    m_Ld.m_Pass = nNext;
    if (nNext == 0)
        m_Ld.m_Job = kJob_Idle;
    std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
    m_Ld.m_Depth = 0;
}

// Returns true when the pass has covered the grid, false when the budget ran out and the cursor
// holds the place to go on from. Without a root or a set-up grid there is nothing to cover, which
// counts as done.
bool AIInfluenceMap::Walk(int32_t nPass, bool bLimited)
{
    if (!m_pRoot || !m_bInitialised)
        return true;
    // The waiting pass visits nothing.
    if (nPass == kPass_Wait)
        return true;
    JobDesc Desc;
    Desc.m_Pass = nPass;
    Desc.m_Depth = 0;
    Desc.m_MinDepth = 1;
    Desc.m_fX = 0.0f;
    Desc.m_fY = 0.0f;
    Desc.m_fW = m_fW / static_cast<float>(kDivX);
    Desc.m_fH = m_fH / static_cast<float>(kDivY);
    Desc.m_pLand = BaseLandscape::GetInstance();
    Desc.m_uInherited = 0;
    m_uVisited = 0;
    const bool bDone = WalkCell(m_pRoot, Desc, bLimited);
    if (bDone && bLimited)
    {
        std::memset(m_Ld.m_Cursor, 0, sizeof(m_Ld.m_Cursor));
        m_Ld.m_Depth = 0;
    }
    return bDone;
}

// Recursive walk, column by column: the root's entries lead into its children, and the fine
// entries get the pass. On the way down the bits of a root entry are ORed into the fine ones. When
// the budget runs out, false travels up, leaving the root's cursor on that child and the child's
// cursor on the first entry not yet visited, so the next step resumes there.
bool AIInfluenceMap::WalkCell(AIInfluenceMapCell* pCell, const JobDesc& rDesc, bool bLimited)
{
    const uint32_t d = rDesc.m_Depth;
    // A limited walk resumes at its saved entry of this depth; the
    // unlimited hand-down always walks everything.
    const bool bResume = bLimited && m_Ld.m_Depth >= d;
    uint32_t x = bResume ? m_Ld.m_Cursor[d][0] : 0;
    uint32_t y = bResume ? m_Ld.m_Cursor[d][1] : 0;
    const uint32_t uClears = PassClears(rDesc.m_Pass, d >= rDesc.m_MinDepth);
    for (; x < kDivX; ++x, y = 0)
    {
        for (; y < kDivY; ++y)
        {
            const uint32_t e = y * kDivX + x;
            if (d >= rDesc.m_MinDepth)
            {
                // The budget counts each fine entry reached, stale or not, and is tested before
                // the visit so that the saved entry is the one still to do.
                if (bLimited && m_uVisited >= kWorkLimit)
                {
                    m_Ld.m_Cursor[d][0] = static_cast<uint16_t>(x);
                    m_Ld.m_Cursor[d][1] = static_cast<uint16_t>(y);
                    m_Ld.m_Depth = static_cast<uint8_t>(d);
                    return false;
                }
                pCell->Ld().m_Stale[e] |= rDesc.m_uInherited;
                ApplyPass(pCell, e, rDesc);
                pCell->Ld().m_Stale[e] &= ~uClears;
                ++m_uVisited;
                continue;
            }
            pCell->Ld().m_Stale[e] |= rDesc.m_uInherited;
            AIInfluenceMapCell* pChild = pCell->GetChild(e);
            // Handing down nothing changes no fine cell (they OR in the bits
            // and the hand-down clears none of theirs): the walk, made every
            // step, leaves out the children with nothing stale above them.
            if (rDesc.m_Pass == kPass_HandDown && pCell->Ld().m_Stale[e] == 0)
                pChild = nullptr;
            if (pChild)
            {
                JobDesc Child = rDesc;
                Child.m_Depth = static_cast<uint8_t>(d + 1);
                Child.m_fX = rDesc.m_fX + static_cast<float>(x) * rDesc.m_fW;
                Child.m_fY = rDesc.m_fY + static_cast<float>(y) * rDesc.m_fH;
                Child.m_fW = rDesc.m_fW / static_cast<float>(kDivX);
                Child.m_fH = rDesc.m_fH / static_cast<float>(kDivY);
                Child.m_uInherited = pCell->Ld().m_Stale[e];
                if (bLimited)
                {
                    m_Ld.m_Cursor[d][0] = static_cast<uint16_t>(x);
                    m_Ld.m_Cursor[d][1] = static_cast<uint16_t>(y);
                }
                if (!WalkCell(pChild, Child, bLimited))
                    return false;
            }
            pCell->Ld().m_Stale[e] &= ~uClears;
            // The next child starts at its first entry.
            if (bLimited && m_Ld.m_Depth > d)
            {
                m_Ld.m_Depth = static_cast<uint8_t>(d);
                m_Ld.m_Cursor[d + 1][0] = m_Ld.m_Cursor[d + 1][1] = 0;
            }
        }
    }
    return true;
}

// Applies one pass to one fine entry, and only if the entry carries the pass's stale bit. Layer
// values that have to be blurred across cell borders also go to m_auWork.
void AIInfluenceMap::ApplyPass(AIInfluenceMapCell* pCell, uint32_t e, const JobDesc& rDesc)
{
    const uint32_t uBit = PassBit(rDesc.m_Pass);
    AIInfluenceMapCell::Data& rLd = pCell->Ld();
    if (uBit == 0 || (rLd.m_Stale[e] & uBit) == 0)
        return;
    const uint32_t sx = e % kDivX, sy = e / kDivX;
    const uint16_t uIndex = pCell->GetGridIndex(e);
    uint16_t& rWork = m_auWork[uIndex < kCells ? uIndex : 0];
    auto L = [&](uint32_t uSlot) -> uint8_t& { return rLd.m_Layers[uSlot][e]; };
    switch (rDesc.m_Pass)
    {
    case kPass_Land:
    {
        // Nine samples at 0.1, 0.5 and 0.9 of the entry's width and height give the solid share in
        // percent: 5 of 9 become 500 / 9 = 55, all 9 become 100.
        uint32_t uSolid = 0;
        if (rDesc.m_pLand)
        {
            const float cx = rDesc.m_fX + (static_cast<float>(sx) + 0.5f) * rDesc.m_fW;
            const float cy = rDesc.m_fY + (static_cast<float>(sy) + 0.5f) * rDesc.m_fH;
            static constexpr float kOffsets[3] = {-0.4f, 0.0f, 0.4f};
            for (float fx : kOffsets)
                for (float fy : kOffsets)
                    uSolid += rDesc.m_pLand->IsPointSolid(cx + fx * rDesc.m_fW, cy + fy * rDesc.m_fH) ? 1 : 0;
        }
        const uint8_t uLand = static_cast<uint8_t>(uSolid * 100 / 9);
        L(AIInfluenceMapCell::kSlot_Land) = uLand;
        rWork = uLand;
        break;
    }
    case kPass_Active:
        L(AIInfluenceMapCell::kSlot_Active) = 0;
        break;
    case kPass_DangerDecay:
    {
        uint8_t& rDanger = L(AIInfluenceMapCell::kSlot_Danger);
        // Values up to 5 drop to 0 instead of wrapping round below it; 15 needs three decays (10,
        // 5, 0), the blur left aside.
        rDanger = rDanger < 6 ? 0 : static_cast<uint8_t>(rDanger - 5);
        rWork = rDanger;
        break;
    }
    case kPass_DangerWrite:
        // The blurred value replaces the decayed one, so danger also spreads to neighbours and
        // thins out.
        L(AIInfluenceMapCell::kSlot_Danger) = static_cast<uint8_t>(rWork & 0xFF);
        break;
    case kPass_Water:
    {
        float fCover = 0.0f;
        if (const DynamicWaterMan* pWater = DynamicWaterMan::GetInstance())
        {
            const float x0 = rDesc.m_fX + static_cast<float>(sx) * rDesc.m_fW;
            const float y0 = rDesc.m_fY + static_cast<float>(sy) * rDesc.m_fH;
            fCover = pWater->GetCoverage(x0, y0, x0 + rDesc.m_fW, y0 + rDesc.m_fH);
        }
        const uint8_t uWater = static_cast<uint8_t>(fCover < 0.0f ? 0 : (fCover > 100.0f ? 100 : int32_t(fCover)));
        L(AIInfluenceMapCell::kSlot_Water) = uWater;
        rWork = uWater;
        break;
    }
    case kPass_Flow:
    {
        const uint32_t uWater = L(AIInfluenceMapCell::kSlot_Water);
        // An entry fully under water keeps its previous flow value.
        if (uWater == 100)
            break;
        const uint32_t uLand = L(AIInfluenceMapCell::kSlot_Land);
        // Flow is 100 for an entry that is partly land, is not nearly filled by land and water
        // together, and has a blurred work value above 0. Land 44, water 0 and a blurred 12 give
        // 100; land 100 or land 0 gives 0.
        L(AIInfluenceMapCell::kSlot_Flow) = (uLand + uWater < 98 && uLand > 0 && rWork > 0) ? 100 : 0;
        break;
    }
    case kPass_Blurred:
        L(AIInfluenceMapCell::kSlot_Blurred) = static_cast<uint8_t>(rWork & 0xFF);
        break;
    default:
        break;
    }
}

// Works in two sweeps, along the rows into auRows and then along the columns back into m_auWork,
// which needs far fewer samples than a full square window. A uniform 100 comes out as 97 with
// radius 2 and as 95 with radius 3.
void AIInfluenceMap::Blur(int32_t nRadius)
{
    if (nRadius < 1 || nRadius > 3)
        return;
    // Gaussian weights with sigma r / 4, normalised to sum 1; each weighted
    // term is truncated before it is added, so a uniform field comes out a
    // little lower than it went in.
    float afWeights[7];
    float fSum = 0.0f;
    const int32_t nTaps = 2 * nRadius + 1;
    const float fSigma = static_cast<float>(nRadius) / 4.0f;
    for (int32_t k = 0; k < nTaps; ++k)
    {
        const float d = static_cast<float>(k - nRadius) / fSigma;
        afWeights[k] = std::exp(-0.5f * d * d);
        fSum += afWeights[k];
    }
    for (int32_t k = 0; k < nTaps; ++k)
        afWeights[k] /= fSum;
    auto Clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    uint16_t auRows[kCells];
    for (int32_t r = 0; r < int32_t(kRows); ++r)
        for (int32_t c = 0; c < int32_t(kColumns); ++c)
        {
            int32_t nTotal = 0;
            for (int32_t k = 0; k < nTaps; ++k)
            {
                // Beyond the grid's edge the border cell is repeated, so values do not fade there
                // as they would against zeros.
                const int32_t cc = Clamp(c + k - nRadius, int32_t(kColumns) - 1);
                nTotal += static_cast<int32_t>(afWeights[k] * static_cast<float>(m_auWork[cc + r * int32_t(kColumns)]));
            }
            auRows[c + r * int32_t(kColumns)] = static_cast<uint16_t>(nTotal);
        }
    for (int32_t c = 0; c < int32_t(kColumns); ++c)
        for (int32_t r = 0; r < int32_t(kRows); ++r)
        {
            int32_t nTotal = 0;
            for (int32_t k = 0; k < nTaps; ++k)
            {
                const int32_t rr = Clamp(r + k - nRadius, int32_t(kRows) - 1);
                nTotal += static_cast<int32_t>(afWeights[k] * static_cast<float>(auRows[c + rr * int32_t(kColumns)]));
            }
            m_auWork[c + r * int32_t(kColumns)] = static_cast<uint16_t>(nTotal);
        }
}

// Works in two parts on the blurred land: first it raises one cell per thick patch to 100, then it
// stores a pair for cells above 97. Solid land of 100 leaves the blur at 95, so only the raised
// cells reach the second limit.
void AIInfluenceMap::FindDarksidePairs()
{
    auto Work = [&](uint32_t c, uint32_t r) -> uint16_t& { return m_auWork[c + r * kColumns]; };
    // Peaks: the highest cell of each 3 x 3 block above a hit becomes 100
    // and its neighbours give up a little, so that one pair stands for a
    // thick patch instead of its whole plateau.
    for (uint32_t c = 0; c < kColumns;)
    {
        bool bHit = false;
        for (uint32_t r = 0; r < kRows;)
        {
            if ((Work(c, r) & 0xFF) <= 85)
            {
                ++r;
                continue;
            }
            bHit = true;
            // Hits too near the far edges for a block are passed over without a peak.
            if (c <= kColumns - 4 && r <= kRows - 4)
            {
                uint32_t bc = c, br = r;
                // With >= the last of equal cells wins: on a plateau of 95 that is column c + 2,
                // row r + 2, which becomes 100 while the other eight drop to 94.
                for (uint32_t i = c; i < c + 3; ++i)
                    for (uint32_t j = r; j < r + 3; ++j)
                        if (Work(i, j) >= Work(bc, br))
                        {
                            bc = i;
                            br = j;
                        }
                for (uint32_t i = c; i < c + 3; ++i)
                    for (uint32_t j = r; j < r + 3; ++j)
                    {
                        if (i == bc && j == br)
                            Work(i, j) = 100;
                        else if (Work(i, j) > 0)
                            --Work(i, j);
                    }
            }
            r += 4;
        }
        // After a column with a hit the scan jumps four columns, one more than a block is wide, so
        // blocks do not overlap and no raised cell is lowered by a later one.
        c += bHit ? 4 : 1;
    }
    if (!m_pRoot)
        return;
    AIInfluenceMapCell::Data& rRoot = m_pRoot->Ld();
    // The list is rebuilt from nothing each time; if the table fills up, the pairs found so far
    // stay.
    rRoot.m_PairCount = 0;
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const float fWater = pTurn ? pTurn->GetWaterLevel() : 0.0f;
    const float fCellW = m_fW / static_cast<float>(kColumns);
    const float fCellH = m_fH / static_cast<float>(kRows);
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
        {
            if ((Work(c, r) & 0xFF) <= 97)
                continue;
            const float y = static_cast<float>(r) * fCellH + fCellH / 2.0f;
            if (y < fWater)
                continue;
            if (!QOR_CHECK(rRoot.m_PairCount < kMaxPairs, "No more darkside pairs left, consider extending"))
                return;
            // Every candidate is kept; the draw still moves the generator,
            // on which the later draws depend.
            (void)m_Ld.m_Random.GetFloat();
            DarksidePair& rPair = rRoot.m_Pairs[rRoot.m_PairCount++];
            rPair.x = static_cast<float>(c) * fCellW + fCellW / 2.0f;
            rPair.y = y;
            rPair.column = static_cast<uint16_t>(c);
            rPair.row = static_cast<uint16_t>(r);
        }
}

uint32_t AIInfluenceMap::GetPairCount() const
{
    return m_pRoot ? m_pRoot->Ld().m_PairCount : 0;
}

const DarksidePair* AIInfluenceMap::GetPairs() const
{
    return m_pRoot ? m_pRoot->Ld().m_Pairs : nullptr;
}

// Splits a point into root entry (x, y) and fine entry (sx, sy). pPos is written even when false
// is returned, with -1 on an axis that lies outside.
bool AIInfluenceMap::WorldToGrid(float px, float py, GridPos* pPos) const
{
    const float fW = m_fW > 0.0f ? m_fW : 1.0f;
    const float fH = m_fH > 0.0f ? m_fH : 1.0f;
    const float fc = px * float(kColumns) / fW, fr = py * float(kRows) / fH;
    // Far-off or not-finite points would not survive the conversion.
    const int32_t nColumn = fc > -1.0f && fc < float(kColumns) ? static_cast<int32_t>(fc) : -1;
    const int32_t nRow = fr > -1.0f && fr < float(kRows) ? static_cast<int32_t>(fr) : -1;
    GridPos p;
    p.x = nColumn < 0 ? -1 : nColumn / int32_t(kDivX);
    p.sx = nColumn < 0 ? -1 : nColumn % int32_t(kDivX);
    p.y = nRow < 0 ? -1 : nRow / int32_t(kDivY);
    p.sy = nRow < 0 ? -1 : nRow % int32_t(kDivY);
    const bool bX = QOR_CHECK(p.x >= 0 && p.x < int32_t(kDivX), "x out of bounds");
    const bool bY = QOR_CHECK(p.y >= 0 && p.y < int32_t(kDivY), "y out of bounds");
    const bool bSx = QOR_CHECK(p.sx >= 0 && p.sx < int32_t(kDivX), "sx out of bounds");
    const bool bSy = QOR_CHECK(p.sy >= 0 && p.sy < int32_t(kDivY), "sy out of bounds");
    if (pPos)
        *pPos = p;
    return bX && bY && bSx && bSy;
}

// p has to lie inside the grid, which the callers check first. Null means no such layer, a write
// to the read-only danger name, or no cell.
uint8_t* AIInfluenceMap::Layer(uint32_t uLayer, const GridPos& p, bool bWrite) const
{
    uint32_t uSlot = 0;
    if (!LayerSlot(uLayer, bWrite, &uSlot) || !m_pRoot)
        return nullptr;
    AIInfluenceMapCell* pChild = m_pRoot->GetChild(uint32_t(p.y) * kDivX + uint32_t(p.x));
    return pChild ? &pChild->Ld().m_Layers[uSlot][uint32_t(p.sy) * kDivX + uint32_t(p.sx)] : nullptr;
}

uint8_t AIInfluenceMap::GetValue(float x, float y, uint32_t uLayer) const
{
    if (!(x >= 0.0f && x < m_fW && y >= 0.0f && y < m_fH))
        return 0;
    GridPos p;
    if (!WorldToGrid(x, y, &p))
        return 0;
    const uint8_t* pValue = Layer(uLayer, p, false);
    return pValue ? *pValue : 0;
}

// Changes just the layer: no bit is marked, so the value lasts until a pass next rewrites that
// entry.
void AIInfluenceMap::SetValue(float x, float y, uint32_t uLayer, uint8_t uValue)
{
    if (!(x >= 0.0f && x < m_fW && y >= 0.0f && y < m_fH))
        return;
    GridPos p;
    if (!WorldToGrid(x, y, &p))
        return;
    if (uint8_t* pValue = Layer(uLayer, p, true))
        *pValue = uValue;
}

uint8_t AIInfluenceMap::GetCellValue(uint32_t uColumn, uint32_t uRow, uint32_t uLayer) const
{
    if (uColumn >= kColumns || uRow >= kRows)
        return 0;
    const GridPos p = {int32_t(uColumn / kDivX), int32_t(uRow / kDivY), int32_t(uColumn % kDivX),
                       int32_t(uRow % kDivY)};
    const uint8_t* pValue = Layer(uLayer, p, false);
    return pValue ? *pValue : 0;
}

// Adds 15 up to a limit of 100, so 90 becomes 100. It marks nothing stale: the new value spreads
// and fades when a danger job is requested and runs.
void AIInfluenceMap::AddDanger(float x, float y)
{
    if (!(x > 0.0f && x < m_fW && y > 0.0f && y < m_fH))
        return;
    GridPos p;
    if (!WorldToGrid(x, y, &p))
        return;
    if (uint8_t* pDanger = Layer(kLayer_Danger, p, true))
        *pDanger = static_cast<uint8_t>(*pDanger + 15 > 100 ? 100 : *pDanger + 15);
}

void AIInfluenceMap::MarkAll(uint32_t uBits)
{
    if (!m_pRoot)
        return;
    for (uint32_t e = 0; e < kEntries; ++e)
        m_pRoot->Ld().m_Stale[e] |= uBits;
}

// The two marks do different work: the root's bits say which entries a pass may act on, m_Pending
// says which job has to run. With just one of them set, the job would not start or could find
// nothing to do.
void AIInfluenceMap::RequestRefresh(uint32_t uBits)
{
    MarkAll(uBits);
    m_Ld.m_Pending |= uBits;
}

// Marks each root entry that the crater's bounding square touches, then asks for the jobs. With
// entries 100 wide, a crater at x = 250 with radius 60 covers 190 to 310, so columns 1 to 3 in a
// grid that has them.
void AIInfluenceMap::MarkCraterArea(float x, float y, float fRadius)
{
    if (!m_pRoot || !(m_fW > 0.0f) || !(m_fH > 0.0f))
        return;
    auto Cell = [](float v, float fSize, int32_t nMax) {
        const float f = v / fSize;
        // Not-finite or far-off values clamp to the grid's edge.
        const int32_t n = f < 0.0f ? 0 : (f < float(nMax) ? static_cast<int32_t>(f) : nMax);
        return n;
    };
    const float fCw = m_fW / float(kDivX), fCh = m_fH / float(kDivY);
    const int32_t x0 = Cell(x - fRadius, fCw, kDivX - 1), x1 = Cell(x + fRadius, fCw, kDivX - 1);
    const int32_t y0 = Cell(y - fRadius, fCh, kDivY - 1), y1 = Cell(y + fRadius, fCh, kDivY - 1);
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cy = y0; cy <= y1; ++cy)
            m_pRoot->Ld().m_Stale[uint32_t(cy) * kDivX + uint32_t(cx)] |= kStale_Crater;
    m_Ld.m_Pending |= kStale_Crater;
}

// Looks at the pairs on the side given by nFacing. One inside the gadget's angle wedge is taken if
// it is nearer than the one held; one beyond the upper limit only if its angle is smaller than the
// held one's, so it cannot displace a pair from inside. Pairs below the lower limit are not taken.
// If none qualifies, the first pair of the list is returned, still with true.
bool AIInfluenceMap::ChooseDarksidePair(int32_t nEquip, float x, float y, int32_t nFacing, float* pfX, float* pfY) const
{
    const uint32_t uCount = GetPairCount();
    if (uCount == 0)
        return false;
    float fMin = 0.0f, fMax = 0.0f;
    const Script::Datum* pItem = EquipData::GetDatum(nEquip);
    const Script::Datum* pGadget = pItem ? pItem->GetChild("Gadget") : nullptr;
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pGadget, "AimAngleHelper.Wedges.Wedge0.Min", &fMin)), "XSUCCEEDED(Result)");
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pGadget, "AimAngleHelper.Wedges.Wedge0.Max", &fMax)), "XSUCCEEDED(Result)");
    const float fMin2 = fMin * fMin, fMax2 = fMax * fMax;
    const float s = nFacing == 0 ? -1.0f : 1.0f;
    const DarksidePair* pPairs = GetPairs();
    uint32_t uTaken = 0;
    // A distance of 0 stands for nothing taken yet; pairs with dx = 0 are skipped, so a real one
    // lies above 0.
    float fTakenDistance = 0.0f, fTakenA = 0.0f;
    constexpr float kDegrees = 57.29578f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const float dx = pPairs[i].x - x, dy = pPairs[i].y - y;
        if (!(dx * s > 0.0f))
            continue;
        // With dx first, atan2 measures the angle from straight up: dx = dy gives 45, a level pair
        // 90. Squaring drops the sign, so left and right share one wedge; with limits 20 and 70,
        // 45 passes as 400 <= 2025 <= 4900.
        const float fAngle = std::atan2(dx, dy) * kDegrees;
        const float a = fAngle * fAngle;
        const float fDistance = std::sqrt(dx * dx + dy * dy);
        bool bTake = false;
        if (a >= fMin2 && a <= fMax2)
            bTake = fTakenDistance == 0.0f || fDistance < fTakenDistance;
        else if (a > fMax2)
            bTake = fTakenDistance == 0.0f || a < fTakenA;
        if (bTake)
        {
            uTaken = i;
            fTakenDistance = fDistance;
            fTakenA = a;
        }
    }
    *pfX = pPairs[uTaken].x;
    *pfY = pPairs[uTaken].y;
    return true;
}
