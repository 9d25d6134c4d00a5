// The water's particle step: a counting sort of the drops into the grid's
// cells, densities and pressure forces between neighbours found through the
// 3 x 3 cells around each drop, integration against the copied collision
// map, and the coupling of the cells with the avatars that block water.
// Every operation is plain float arithmetic in a fixed order, with a table
// for the inverse square root, so every machine computes the same bits.
#include <cmath>
#include <cstring>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/Smoothing.h"
#include "landscape/SpanArray.h"
#include "xbase/XDebug.h"

namespace
{
// The interaction radius stays below the cell width of 3 used in CellOf. That is what lets the 3 x
// 3 cells around a drop hold every partner within reach; a radius above 3 would miss pairs.
constexpr float kH = 2.8f;
constexpr float kH2 = 7.84f;
constexpr float kH6 = static_cast<float>(2.8 * 2.8 * 2.8 * 2.8 * 2.8 * 2.8);
constexpr double kPi = 3.14159265358979323846;
// Step adds this constant, about 9.23, to each summed density, so rho has a floor well above zero
// and 1 / rho stays finite for a drop without neighbours.
constexpr float kSelfDensity = static_cast<float>(29.0 / kPi);
// With this scale a neighbour at distance 0 adds about 0.739 to a drop's density, one at distance
// 2 about 0.215, and one at 2.8 nothing.
constexpr float kDensityScale = static_cast<float>(29.0 / (kPi * static_cast<double>(kH6)));
constexpr float kStiffness = 0.36f;
constexpr float kViscosity = 0.9f;
constexpr float kGravity = 0.029f;

// 1 / sqrt of the middle of 128 ranges: 64 mantissa ranges of [1, 2) and
// 64 of [2, 4). Written out so that no machine's library enters the step.
const float kInvSqrtTable[128] = {
    0x1.fe03f6p-1f, 0x1.fa1b6ep-1f, 0x1.f6498cp-1f, 0x1.f28d7cp-1f,
    0x1.eee66ep-1f, 0x1.eb53a2p-1f, 0x1.e7d45ep-1f, 0x1.e467f4p-1f,
    0x1.e10dbcp-1f, 0x1.ddc518p-1f, 0x1.da8d7p-1f, 0x1.d76632p-1f,
    0x1.d44ed8p-1f, 0x1.d146dap-1f, 0x1.ce4dbcp-1f, 0x1.cb6306p-1f,
    0x1.c88646p-1f, 0x1.c5b70ep-1f, 0x1.c2f4f2p-1f, 0x1.c03f9p-1f,
    0x1.bd9688p-1f, 0x1.baf97ap-1f, 0x1.b8681p-1f, 0x1.b5e1f2p-1f,
    0x1.b366dp-1f, 0x1.b0f65cp-1f, 0x1.ae9048p-1f, 0x1.ac344cp-1f,
    0x1.a9e224p-1f, 0x1.a7998ap-1f, 0x1.a55a3cp-1f, 0x1.a324p-1f,
    0x1.a0f696p-1f, 0x1.9ed1c4p-1f, 0x1.9cb554p-1f, 0x1.9aa11p-1f,
    0x1.9894c2p-1f, 0x1.969038p-1f, 0x1.949344p-1f, 0x1.929db2p-1f,
    0x1.90af5ap-1f, 0x1.8ec80cp-1f, 0x1.8ce7ap-1f, 0x1.8b0decp-1f,
    0x1.893ac8p-1f, 0x1.876e1p-1f, 0x1.85a79ap-1f, 0x1.83e746p-1f,
    0x1.822cfp-1f, 0x1.807876p-1f, 0x1.7ec9b6p-1f, 0x1.7d2092p-1f,
    0x1.7b7ceap-1f, 0x1.79deap-1f, 0x1.784598p-1f, 0x1.76b1b6p-1f,
    0x1.7522dcp-1f, 0x1.7398f2p-1f, 0x1.7213dep-1f, 0x1.709386p-1f,
    0x1.6f17d2p-1f, 0x1.6da0aap-1f, 0x1.6c2df6p-1f, 0x1.6abfa2p-1f,
    0x1.68a2aap-1f, 0x1.65df2ep-1f, 0x1.632bb6p-1f, 0x1.6087acp-1f,
    0x1.5df27ep-1f, 0x1.5b6ba2p-1f, 0x1.58f296p-1f, 0x1.5686dep-1f,
    0x1.542804p-1f, 0x1.51d598p-1f, 0x1.4f8f2ep-1f, 0x1.4d546p-1f,
    0x1.4b24ccp-1f, 0x1.490016p-1f, 0x1.46e5e6p-1f, 0x1.44d5e6p-1f,
    0x1.42cfc4p-1f, 0x1.40d332p-1f, 0x1.3edfe8p-1f, 0x1.3cf59cp-1f,
    0x1.3b140cp-1f, 0x1.393af4p-1f, 0x1.376a18p-1f, 0x1.35a138p-1f,
    0x1.33e01cp-1f, 0x1.32268ep-1f, 0x1.307456p-1f, 0x1.2ec942p-1f,
    0x1.2d252p-1f, 0x1.2b87bep-1f, 0x1.29f0f2p-1f, 0x1.28608ep-1f,
    0x1.26d668p-1f, 0x1.255256p-1f, 0x1.23d43p-1f, 0x1.225bd2p-1f,
    0x1.20e914p-1f, 0x1.1f7bd4p-1f, 0x1.1e13f2p-1f, 0x1.1cb148p-1f,
    0x1.1b53bap-1f, 0x1.19fb26p-1f, 0x1.18a772p-1f, 0x1.17587cp-1f,
    0x1.160e2ap-1f, 0x1.14c862p-1f, 0x1.13870ap-1f, 0x1.124a04p-1f,
    0x1.11113ep-1f, 0x1.0fdc9ap-1f, 0x1.0eac04p-1f, 0x1.0d7f66p-1f,
    0x1.0c56a8p-1f, 0x1.0b31b6p-1f, 0x1.0a107cp-1f, 0x1.08f2e4p-1f,
    0x1.07d8dcp-1f, 0x1.06c252p-1f, 0x1.05af34p-1f, 0x1.049f6ep-1f,
    0x1.0392fp-1f, 0x1.0289aap-1f, 0x1.01838ap-1f, 0x1.00808p-1f,
};

// The order of the 3 x 3 cells: columns outermost.
constexpr int32_t kNeighbourDx[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
// Entry 4 is the offset (0, 0), the drop's own cell. ComputeForces relies on that position when it
// builds the neighbour mask.
constexpr int32_t kNeighbourDy[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};

float Clamp(float f, float lo, float hi)
{
    // A NaN fails both comparisons and comes back unchanged.
    return f < lo ? lo : (f > hi ? hi : f);
}

// A truncation that stays defined for any float.
int32_t Trunc(float f)
{
    // Converting a float outside the integer's range is undefined in C++, so large values saturate
    // at one million either way. A NaN fails every comparison and gives -1000000.
    return f > -1.0e6f && f < 1.0e6f ? static_cast<int32_t>(f) : (f > 0.0f ? 1000000 : -1000000);
}

uint32_t CellOf(const WaterDrop& d)
{
    // Cells are 3 water units wide. A drop at (7.5, 4.0) truncates to (7, 4) and lands in column
    // 2, row 1. Positions outside the grid are clamped into the border cells, so the index is
    // valid for any input.
    int32_t cx = Trunc(d.x) / 3, cy = Trunc(d.y) / 3;
    cx = cx < 0 ? 0 : (cx > 255 ? 255 : cx);
    cy = cy < 0 ? 0 : (cy > 127 ? 127 : cy);
    return static_cast<uint32_t>(cy) * DynamicWaterMan::kGridW + static_cast<uint32_t>(cx);
}

// Neighbour cell b (0..8, in the order above) of the cell (cx, cy): its
// first drop and count; false when it lies outside the grid or is empty.
bool NeighbourCell(const DynamicWaterMan::World& w, int32_t cx, int32_t cy, uint32_t b, uint32_t* puStart,
                   uint32_t* puCount)
{
    const int32_t nx = cx + kNeighbourDx[b], ny = cy + kNeighbourDy[b];
    if (nx < 0 || nx >= 256 || ny < 0 || ny >= 128)
        return false;
    // The bounds test has to come first: column -1 would otherwise index the last cell of the
    // previous row. SortDrops clears the counts but not the starts, so a start means something
    // only when the count is not zero.
    const uint32_t nc = static_cast<uint32_t>(ny) * DynamicWaterMan::kGridW + static_cast<uint32_t>(nx);
    *puCount = w.auCellCounts[nc];
    *puStart = w.auCellStarts[nc];
    return *puCount != 0;
}

int8_t Less5(int8_t n)
{
    // The subtraction runs in 32 bits and is then narrowed to 8: 60 gives 55, 3 gives -2, and
    // values below -123 wrap round to positive ones. Integrate treats negative foam as none.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<int32_t>(n) - 5));
}
} // namespace

// Takes positive normal floats only, since the sign bit would be read as part of the exponent.
// ComputeForces calls it for squared distances from 1 up to 7.84. For x = 4 the exponent is 2, the
// parity 0 and the index 0, so the estimate is 0.9961 * 0.5 = 0.4981, which the last line refines
// to about 0.49999.
float DynamicWaterMan::FastInvSqrt(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, 4);
    const int32_t e = static_cast<int32_t>(u >> 23) - 127;
    const uint32_t uParity = static_cast<uint32_t>(e) & 1u;
    // An odd exponent selects the upper half of the table, the one for [2, 4). What is left of the
    // exponent is even, so halving it below is exact for negative exponents too.
    const uint32_t uIndex = (uParity << 6) | ((u >> 17) & 63u);
    // 2^-(e - parity) / 2, built from its exponent bits.
    const uint32_t uScale = static_cast<uint32_t>(127 - (e - static_cast<int32_t>(uParity)) / 2) << 23;
    float fScale;
    std::memcpy(&fScale, &uScale, 4);
    const float y = kInvSqrtTable[uIndex] * fScale;
    // One Newton step for 1 / sqrt(x); it roughly squares the relative error of the table value.
    return y * (3.0f - y * y * x) * 0.5f;
}

// Buckets the drops by cell, then copies them cell by cell into the other buffer, so that each
// cell's drops form one contiguous run. It also resets the densities and masks and starts the
// forces afresh. Step needs a sorted buffer on entry, because its first action is
// ComputeDensities.
void DynamicWaterMan::SortDrops(SortMode eMode)
{
    World& w = *m_pWld;
    Scratch& s = *m_pScratch;
    const uint32_t n = w.m_nNumDrops;
    std::memset(w.auCellCounts, 0, sizeof(w.auCellCounts));
    std::memset(s.afDensity, 0, sizeof(s.afDensity));
    std::memset(s.auMask, 0, sizeof(s.auMask));
    w.m_nNumCells = 0;
    // auCellList is filled from both ends: occupied cells from the front, drops that found their
    // cell full from the back. A drop adds at most one entry, so the ends cannot meet while the
    // drop count is within kMaxDrops.
    uint32_t uTail = kMaxDrops;
    WaterDrop* pSrc = w.aDrops[w.uCurrentBuffer & 1];
    WaterDrop* pDst = w.aDrops[(w.uCurrentBuffer & 1) ^ 1];
    for (uint32_t i = 0; i < n; ++i)
    {
        WaterDrop& d = pSrc[i];
        d.fPushX *= 0.9f;
        d.fPushY *= 0.9f;
        const uint32_t c = CellOf(d);
        uint8_t& rCount = w.auCellCounts[c];
        if (rCount == 0)
            w.auCellList[w.m_nNumCells++] = static_cast<uint16_t>(i);
        if (rCount < kCellCapacity)
            s.auSlots[c][rCount++] = static_cast<uint16_t>(i);
        else
            w.auCellList[--uTail] = static_cast<uint16_t>(i);
    }
    const float* pPush = w.afActivePush;
    // Assigns the force instead of adding to it, which makes this the start of the accumulation;
    // it must run before CoupleCell. A positive strength pushes away from the centre, and the + 1
    // keeps the division finite there. With strength 2 and a drop 3 units to the right, f is 0.2
    // and the force 0.6.
    auto copy = [&](uint32_t uFrom, uint32_t k) {
        const WaterDrop& d = pSrc[uFrom];
        const float dx = d.x - pPush[0], dy = d.y - pPush[1];
        const float f = pPush[2] / (dx * dx + dy * dy + 1.0f);
        s.afForce[k][0] = f * dx;
        s.afForce[k][1] = f * dy;
        pDst[k] = d;
    };
    uint32_t k = 0;
    for (uint32_t l = 0; l < w.m_nNumCells; ++l)
    {
        // Up to here the list entry is the source index of the cell's first drop, from which the
        // cell is recovered. It is then replaced by the start of the run in the new buffer, the
        // form the density and force passes expect.
        const uint32_t c = CellOf(pSrc[w.auCellList[l]]);
        const uint32_t uCount = w.auCellCounts[c];
        const uint32_t uFirst = k;
        w.auCellList[l] = static_cast<uint16_t>(k);
        for (uint32_t j = 0; j < uCount; ++j, ++k)
        {
            copy(s.auSlots[c][j], k);
            s.auSlots[c][j] = static_cast<uint16_t>(k);
        }
        if (eMode == SortMode::Main)
        {
            // CoupleCell reads the avatar mark from auSampledCellStarts, and the next line
            // overwrites that entry with the run's start, so the two cannot change places.
            CoupleCell(c, uFirst, uCount);
            w.auSampledCellStarts[c] = static_cast<uint16_t>(uFirst);
        }
        w.auCellStarts[c] = static_cast<uint16_t>(uFirst);
    }
    // Overflow drops go behind all the runs and belong to no cell. The density and force passes
    // skip them, but Integrate still moves them.
    for (uint32_t t = uTail; t < kMaxDrops; ++t, ++k)
        copy(w.auCellList[t], k);
    // The flip comes last: CoupleCell finds the freshly written drops through the index that is
    // still the old one.
    w.uCurrentBuffer = (w.uCurrentBuffer & 1) ^ 1;
}

// Compares the mean velocity of a cell's drops with the avatar's velocity at the cell's centre,
// gives the avatar an impulse along the difference, and spreads the reaction over the drops'
// forces. A mark of 0 means no avatar.
void DynamicWaterMan::CoupleCell(uint32_t uCell, uint32_t uFirst, uint32_t uCount)
{
    World& w = *m_pWld;
    const uint16_t uMark = w.auSampledCellStarts[uCell];
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (uMark == 0 || !pPhysics || uMark >= AVATARS_MAX)
        return;
    const int32_t px = static_cast<int32_t>(uCell % kGridW), py = static_cast<int32_t>(uCell / kGridW);
    if (!QOR_CHECK(uCount != 0, "uDrops != 0") ||
        !QOR_CHECK(py >= 0 && py < 128 && px >= 0 && px < 256, "py >= 0 && py < 128 && px >= 0 && px < 256"))
        return;
    const WaterDrop* pDrops = w.aDrops[(w.uCurrentBuffer & 1) ^ 1];
    // The constant sets how fast the drag saturates, and one drop still in its spawn countdown
    // lowers it for the whole cell. At a relative speed of 5 the factor g below is 625 / 3625 =
    // 0.17 with 3000, but 625 / 655 = 0.95 with 30.
    float c = 3000.0f, sx = 0.0f, sy = 0.0f;
    for (uint32_t i = uFirst; i < uFirst + uCount; ++i)
    {
        if (pDrops[i].uSpawnCountdown)
            c = 30.0f;
        sx += pDrops[i].vx;
        sy += pDrops[i].vy;
    }
    PhysicsAvatar& a = pPhysics->GetAvatar(uMark);
    const PhysicsWork& wk = pPhysics->GetWork(uMark);
    const float fScale = GetScale();
    const float rx = WaterToWorldX((static_cast<float>(px) + 0.5f) * 3.0f) - a.m_vPos.x;
    const float ry = (static_cast<float>(py) + 0.5f) * 3.0f * fScale - a.m_vPos.y;
    // A mass or moment of inertia that is not positive counts as a million, which avoids a
    // division by zero and makes the impulses barely change the velocity.
    const float m = a.m_fMass > 0.0f ? a.m_fMass : 1000000.0f;
    const float I = a.m_fMomentOfInertia > 0.0f ? a.m_fMomentOfInertia : 1000000.0f;
    const float fOmega = a.m_fSpin + wk.m_fAngularImpulse / I;
    // Velocity of a point on a turning body: the linear part plus spin times the lever arm (rx,
    // ry). The impulses in the work record count as if already applied.
    const float vPx = a.m_vVel.x + wk.m_vImpulse.x / m - fOmega * ry;
    const float vPy = a.m_vVel.y + wk.m_vImpulse.y / m + fOmega * rx;
    if (!QOR_CHECK(vPx > -1000.0f && vPx < 1000.0f && vPy > -1000.0f && vPy < 1000.0f,
                   "vAP.x > -1000.0f && vAP.x < 1000.0f && vAP.y > -1000.0f && vAP.y < 1000.0f"))
        return;
    const float fN = static_cast<float>(uCount);
    const float ux = fScale / fN * sx - vPx, uy = fScale / fN * sy - vPy;
    const float u2 = ux * ux + uy * uy;
    const float g = 1.0f - c / (u2 * u2 + c);
    const float F1 = wk.m_fWaterMassFactor, F2 = wk.m_fWaterQueryFactor;
    // Written as a negation so that a NaN leaves here too; F1 is a divisor in the next statement.
    if (!(F1 > 0.0f))
        return;
    // The vertical part has a constant lift of 0.0005 per drop that does not depend on the
    // relative speed, so still water also carries the avatar a little.
    const float Jx = fN / F1 * g * ux, Jy = 0.0005f * fN + fN / F1 * g * uy;
    a.AddImpulse({Jx, Jy});
    a.AddAngularImpulse(rx * Jy - ry * Jx);
    const float fShare = F2 / fN;
    for (uint32_t i = uFirst; i < uFirst + uCount; ++i)
    {
        m_pScratch->afForce[i][0] -= fShare * Jx;
        m_pScratch->afForce[i][1] -= fShare * Jy;
    }
}

// Only accumulates, so it relies on SortDrops having zeroed the densities. It also recomputes
// cells from positions, which holds only until Integrate moves the drops.
void DynamicWaterMan::ComputeDensities()
{
    World& w = *m_pWld;
    const WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    float* pDensity = m_pScratch->afDensity;
    for (uint32_t l = 0; l < w.m_nNumCells; ++l)
    {
        const uint32_t uFirst = w.auCellList[l];
        const uint32_t c = CellOf(pDrops[uFirst]);
        const int32_t cx = static_cast<int32_t>(c % kGridW), cy = static_cast<int32_t>(c / kGridW);
        const uint32_t uEnd = uFirst + w.auCellCounts[c];
        for (uint32_t j = uFirst; j < uEnd; ++j)
        {
            const WaterDrop& dj = pDrops[j];
            for (uint32_t b = 0; b < 9; ++b)
            {
                uint32_t uStart = 0, uCount = 0;
                if (!NeighbourCell(w, cx, cy, b, &uStart, &uCount))
                    continue;
                // Starting behind j visits each pair once, from the drop that comes first in the
                // buffer, and both get the weight. For j = 10, a run 8..12 is read from 11 and a
                // run 4..7 not at all.
                for (uint32_t m = uStart > j + 1 ? uStart : j + 1; m < uStart + uCount; ++m)
                {
                    const float dx = pDrops[m].x - dj.x, dy = pDrops[m].y - dj.y;
                    const float q = kH2 - (dx * dx + dy * dy);
                    if (q > 0.0f)
                    {
                        const float fW = kDensityScale * (q + q * q * 0.5f);
                        pDensity[j] += fW;
                        pDensity[m] += fW;
                    }
                }
            }
        }
    }
}

// Adds pressure and viscosity to the forces, equal and opposite within a pair. It needs the
// pressures and inverse densities that Step derives from the densities just before.
void DynamicWaterMan::ComputeForces()
{
    World& w = *m_pWld;
    Scratch& s = *m_pScratch;
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    for (uint32_t l = 0; l < w.m_nNumCells; ++l)
    {
        const uint32_t uFirst = w.auCellList[l];
        const uint32_t c = CellOf(pDrops[uFirst]);
        const int32_t cx = static_cast<int32_t>(c % kGridW), cy = static_cast<int32_t>(c / kGridW);
        const uint32_t uEnd = uFirst + w.auCellCounts[c];
        uint8_t uMask = 0;
        // One bit per surrounding cell that holds drops. The bit advances for cells outside the
        // grid as well, so 0xFF means water on all eight sides, and a cell at the grid's edge
        // cannot reach it.
        for (uint32_t b = 0, bit = 0; b < 9; ++b)
        {
            if (b == 4)
                continue;
            uint32_t uStart = 0, uCount = 0;
            if (NeighbourCell(w, cx, cy, b, &uStart, &uCount))
                uMask = static_cast<uint8_t>(uMask | (1u << bit));
            ++bit;
        }
        for (uint32_t p = uFirst; p < uEnd; ++p)
            s.auMask[p] = uMask;
        for (uint32_t p = uFirst; p < uEnd; ++p)
        {
            WaterDrop& dp = pDrops[p];
            for (uint32_t b = 0; b < 9; ++b)
            {
                uint32_t uStart = 0, uCount = 0;
                if (!NeighbourCell(w, cx, cy, b, &uStart, &uCount))
                    continue;
                // The first drop of the neighbour's run stands in for the whole cell: its pressure
                // and inverse density serve for every q in that run.
                const WaterDrop& dc = pDrops[uStart];
                const float P = (dp.fPressure + dc.fPressure) * dc.fInvDensity;
                const float fVisc = kViscosity * dc.fInvDensity;
                for (uint32_t q = uStart > p + 1 ? uStart : p + 1; q < uStart + uCount; ++q)
                {
                    WaterDrop& dq = pDrops[q];
                    const float dx = dq.x - dp.x, dy = dq.y - dp.y;
                    float r2 = dx * dx + dy * dy;
                    if (!(r2 < kH2))
                        continue;
                    float fInv;
                    if (r2 >= 1.0f)
                        fInv = FastInvSqrt(r2);
                    else
                    {
                        // The floor keeps 1 / sqrt finite for coinciding drops. Their dx and dy
                        // are 0, so they get no pressure force from each other.
                        if (r2 < 0.00001f)
                            r2 = 0.00001f;
                        fInv = 1.0f / std::sqrt(r2);
                    }
                    const float r = 1.0f / fInv;
                    const float fW = kH - r;
                    // Multiplied by dx and dy this gives a force of length (2.8 - r) * P along the
                    // line between the drops: at r = 1.8 and P = 0.5 it is 0.5. A positive P
                    // drives them apart, a negative one pulls them together.
                    const float fF = fW * P / r;
                    const float Fx = fF * dx, Fy = fF * dy;
                    s.afForce[q][0] += Fx;
                    s.afForce[q][1] += Fy;
                    s.afForce[p][0] -= Fx;
                    s.afForce[p][1] -= Fy;
                    // The push gathers the pressure force with the opposite sign and without
                    // viscosity. It outlives the step, fading by a tenth at each sort.
                    dp.fPushX += Fx;
                    dp.fPushY += Fy;
                    dq.fPushX -= Fx;
                    dq.fPushY -= Fy;
                    const float fV = fW * fVisc;
                    const float Vx = fV * (dq.vx - dp.vx), Vy = fV * (dq.vy - dp.vy);
                    s.afForce[p][0] += Vx;
                    s.afForce[p][1] += Vy;
                    s.afForce[q][0] -= Vx;
                    s.afForce[q][1] -= Vy;
                    // The foamier drop hands its value less 5 to the other: 60 next to 20 makes
                    // the 20 a 55. On a tie it is dq that changes.
                    if (dp.nFoam >= dq.nFoam)
                        dq.nFoam = Less5(dp.nFoam);
                    else
                        dp.nFoam = Less5(dq.nFoam);
                }
            }
        }
    }
}

void DynamicWaterMan::Integrate(float fJitter, int32_t& rnIncrement)
{
    World& w = *m_pWld;
    Scratch& s = *m_pScratch;
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    const float fScale2 = 2.0f * GetScale();
    const int32_t nPixelOffset = Trunc(2.0f * -WaterToWorldX(0.0f));
    for (uint32_t i = 0; i < w.m_nNumDrops;)
    {
        WaterDrop& d = pDrops[i];
        float ax = s.afForce[i][0] * m_fRamp, ay = (s.afForce[i][1] - kGravity) * m_fRamp;
        const float a2 = ax * ax + ay * ay;
        // This is the eighth power of the acceleration's length, so damping begins at a length of
        // about 4.2. A length of 5 gives k = 0.256 and shrinks to 1.28; the lower bound of 0.01
        // keeps some of the direction at any strength.
        const float a8 = (a2 * a2) * (a2 * a2);
        if (a8 > 100000.0f)
        {
            const float k = Clamp(100000.0f / a8, 0.01f, 1.0f);
            ax *= k;
            ay *= k;
        }
        const float ox = d.x, oy = d.y, ovx = d.vx, ovy = d.vy;
        // The low seven bits count blocked contact, and zero means the drop was free in the last
        // pass. The top bit is carried through unchanged.
        const uint32_t uCounter = d.uContact & 0x7Fu;
        // Only a drop that was blocked gets the sideways nudge, and not when its acceleration
        // points the other way. Step alternates the sign, so a stuck drop tries both sides.
        const float fNudge = (ax * fJitter < 0.0f || uCounter == 0) ? 0.0f : fJitter;
        d.x += d.vx + ax * 0.5f + fNudge;
        d.y += d.vy + ay * 0.5f;
        d.vx += ax;
        d.vy += ay;
        // Shifts both side walls inwards by up to 2.55 units depending on the index, so drops
        // pressed against a wall do not share one x. Index 100 has its walls at 11 and 757.
        const float fWall = 0.01f * static_cast<float>(i & 255u);
        if (d.x < 10.0f + fWall)
            d.x = 10.0f + fWall;
        if (d.y < w.fSeaLevel)
        {
            const float e = 0.1f * (d.vx * d.vx + d.vy * d.vy);
            m_fW2 += e;
            m_afSplashSum[0] += e * d.x;
            m_afSplashSum[1] += e * d.y;
            RemoveDrop(i);
            // The index stays where it is after a removal, and the loop reads the drop count
            // again, so whatever now sits at i is handled next.
            continue;
        }
        if (d.x > 758.0f - fWall)
            d.x = 758.0f - fWall;
        if (d.y > 374.0f)
            d.y = 374.0f;
        // Two map pixels per world unit; the row is flipped because y grows upwards in water
        // units.
        const int32_t px = Trunc(d.x * fScale2) - nPixelOffset, py = 767 - Trunc(d.y * fScale2);
        float gy = kGravity;
        if (IsBlockedPixel(px, py))
        {
            d.x = ox;
            d.y = oy;
            d.vx = d.vy = 0.0f;
            d.fInvDensity = 5.0f;
            // The increment is nonzero only in every fourth step and with more than 2000 drops, so
            // blocked drops age only when the water is crowded. The largest sum is 120 + 3, which
            // still fits the seven bits.
            const uint32_t uNew = (uCounter + static_cast<uint32_t>(rnIncrement)) & 0x7Fu;
            if (uNew > 120)
            {
                RemoveDrop(i);
                // Each removal lowers the increment for the drops that follow, the second pass
                // included, so ageing stops once a few are gone.
                if (rnIncrement > 0)
                    --rnIncrement;
                continue;
            }
            d.uContact = static_cast<uint8_t>((d.uContact & 0x80u) | (uNew == 0 ? 1u : uNew));
            gy = 0.0f;
        }
        else
        {
            d.fInvDensity = 0.0f;
            d.uContact = static_cast<uint8_t>(d.uContact & 0x80u);
            // The velocity is taken back from the distance really travelled, so a drop held by a
            // wall loses its speed there. The nudge is left out and does not turn into motion.
            d.vx = d.x - (ox + fNudge);
            d.vy = d.y - oy;
        }
        if (d.uSpawnCountdown)
            --d.uSpawnCountdown;
        const float ex = ovx - d.vx, ey = ovy - gy - d.vy;
        const float fDelta = ex * ex + ey * ey;
        // Counts sudden velocity changes of drops that have an empty side and low pressure. The
        // energy above the threshold is divided by foam: at 100 f is 0.5 and splash and flow get
        // half each.
        if (fDelta > 0.005f && s.auMask[i] != 0xFF && d.fPressure < 1.0f)
        {
            const float f = Clamp(static_cast<float>(d.nFoam) * 0.005f, 0.0f, 1.0f);
            const float e = fDelta - 0.005f;
            m_fW2 += f * e;
            m_afSplashSum[0] += f * e * d.x;
            m_afSplashSum[1] += f * e * d.y;
            m_fW1 += (1.0f - f) * e;
            m_afFlowSum[0] += (1.0f - f) * e * d.x;
            m_afFlowSum[1] += (1.0f - f) * e * d.y;
        }
        ++i;
    }
}

void DynamicWaterMan::Step()
{
    m_Section.Enter();
    World& w = *m_pWld;
    SmoothTowards(m_fRamp, 1.0f, 1.0f, 0.1f);
    int32_t nIncrement = 0;
    if (++w.uStepCounter >= 4)
    {
        w.uStepCounter = 0;
        const uint32_t n = w.m_nNumDrops;
        // With 2600 drops this gives 2, and above 2800 it gives 3.
        nIncrement = (n > 2000 ? 1 : 0) + (n > 2500 ? 1 : 0) + (n > 2800 ? 1 : 0);
    }
    w.fJitter = -w.fJitter;
    for (uint32_t uSub = 0; uSub < 2; ++uSub)
    {
        ComputeDensities();
        WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
        for (uint32_t i = 0; i < w.m_nNumDrops; ++i)
        {
            WaterDrop& d = pDrops[i];
            const float rho = m_pScratch->afDensity[i] + kSelfDensity;
            d.fSmoothedDensity = 0.5f * d.fSmoothedDensity + 0.5f * rho;
            // The rest density falls from 10 at a smoothed density of 10.2 to 2 at 14.7, so
            // crowding raises the pressure steeply. A lone drop has rho 9.23 against 10 and a
            // slightly negative pressure.
            const float rho0 = Clamp(28.133333f - 1.7777778f * d.fSmoothedDensity, 2.0f, 10.0f);
            d.fPressure = (rho - rho0) * kStiffness;
            if (d.fSmoothedDensity > 10.5f)
            {
                // Foam starts at about 20 just above 10.5 and reaches its cap of 120 at 11.
                const float f = (d.fSmoothedDensity - 10.4f) * 200.0f;
                d.nFoam = static_cast<int8_t>(f >= 120.0f ? 120 : (f < 1.0f ? 1 : static_cast<int32_t>(f)));
            }
            else if (d.nFoam > 5)
                d.nFoam = static_cast<int8_t>(d.nFoam - 5);
            d.fInvDensity = 1.0f / rho;
        }
        ComputeForces();
        m_fW1 = m_fW2 = 0.0f;
        for (float* p : {m_afFlowSum, m_afSplashSum})
            p[0] = p[1] = 0.0f;
        Integrate(uSub == 0 ? w.fJitter : -w.fJitter, nIncrement);
        // Without any energy the last position is kept, which also avoids dividing by zero.
        if (m_fW1 > 0.0f)
        {
            m_afFlowPos[0] = m_afFlowSum[0] / m_fW1;
            m_afFlowPos[1] = m_afFlowSum[1] / m_fW1;
        }
        if (m_fW2 > 0.0f)
        {
            m_afSplashPos[0] = m_afSplashSum[0] / m_fW2;
            m_afSplashPos[1] = m_afSplashSum[1] / m_fW2;
        }
        const float afTarget[4] = {0.2f * m_fW1, 3.0f * m_fW2, 50.0f * m_fW1, 70.0f * m_fW2};
        for (uint32_t k = 0; k < 4; ++k)
        {
            // Levels rise faster than they fall: from 0 towards 3 one pass gives 1, from 3 towards
            // 0 it gives 2.4.
            const float fK = afTarget[k] <= m_afSmoothed[k] ? 4.0f : 2.0f;
            m_afSmoothed[k] = (fK * m_afSmoothed[k] + afTarget[k]) / (fK + 1.0f);
        }
        // The drops have moved, so the second pass needs new cells and cleared sums. Nothing sorts
        // after that pass; another SortDrops has to run before the next Step.
        if (uSub == 0)
            SortDrops(SortMode::Worker);
    }
    m_Section.Leave();
}
