// The narrow phase of image-shaped (descriptor) avatars: against the
// landscape, circles, boxes, each other and rays, through their pre-rotated
// span images placed on the landscape's pixels; their contact generators;
// and the descriptor services of the manager (loading, the map-bounds test,
// the water obstacle grid).
#include <cmath>
#include <cstring>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/PhysicsPixels.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

using PhysicsPixels::Image;

namespace
{
constexpr uint32_t kPhysicsObjectGroup = 13;

// The descriptor of a descriptor-shaped avatar; an index without a loaded
// descriptor is reported and finds nothing.
const AvatarDescriptor* DescriptorOf(const PhysicsMan& man, const PhysicsAvatar& a)
{
    const AvatarDescriptor* p = man.GetDescriptorSlot(a.m_nDescriptor);
    if (!QOR_CHECK(p != nullptr && p->m_nSize > 0, "a descriptor shape without a loaded descriptor"))
        return nullptr;
    return p;
}

int32_t Min(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
int32_t Max(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

// The outward direction of a descriptor at a landscape pixel.
XVector2f Direction(const AvatarDescriptor& d, const float* pRot, const XVector2f& vCentre, float fAngle, float x,
                    float y)
{
    // Landscape rows grow downwards, so dy is flipped to point up before the offset is turned into
    // the descriptor's own frame. With pRot {1, 0, 0, 1}, centre (100, 50) and pixel (103, 48), u
    // is 3 and v is 2; a map of size 64 is then read at column 35, row 34.
    const float dx = x - vCentre.x, dy = vCentre.y - y;
    const float u = dx * pRot[0] + dy * pRot[1], v = dx * pRot[2] + dy * pRot[3];
    const int32_t h = d.m_nSize / 2;
    // An offset too large to convert, or a NaN, becomes an index far outside the map, which the
    // test below turns into direction 0.
    const int32_t i = h + (u > -1.0e6f && u < 1.0e6f ? int32_t(u) : 1000000);
    const int32_t j = h + (v > -1.0e6f && v < 1.0e6f ? int32_t(v) : 1000000);
    int32_t nValue = 0;
    // The map holds degrees plus one: a stored 91 means 90 degrees and, for an avatar at angle 0,
    // gives (0, 1).
    if (i >= 0 && j >= 0 && i < d.m_nSize && j < d.m_nSize)
        nValue = int32_t(d.m_aNormalMap[size_t(i) + size_t(d.m_nSize) * size_t(j)]) - 1;
    float s, c;
    XMath::SinCos(float(nValue) * 0.017453292f + fAngle, &s, &c);
    return {c, s};
}
} // namespace

// Depends on the frame that SetFrame stored when the pair test succeeded. Without one the
// direction is straight up.
XVector2f PhysicsMan::DescriptorDirection(float fColumn, float fRow) const
{
    if (!m_pGenDescriptor)
        return {0.0f, 1.0f};
    return Direction(*m_pGenDescriptor, m_afGenRot, m_vGenImageCentre, m_fGenAngle, fColumn, fRow);
}

namespace
{
// Keeps the image frame for the generator.
void SetFrame(PhysicsMan& man, const Image& m)
{
    // The image is a local of the test and is gone when the generator runs, so its frame is
    // copied. The descriptor is kept as a bare pointer and has to stay loaded until then.
    std::memcpy(man.m_afGenRot, m.afRot, sizeof(man.m_afGenRot));
    man.m_vGenImageCentre = {float(m.nX0), float(m.nY0)};
    man.m_fGenAngle = m.fAngle;
    man.m_pGenDescriptor = m.pDesc;
}

// The landscape and the image of the pair's descriptor side (side 0 or
// 1); null without a landscape or a loaded descriptor.
const BaseLandscape* PlaceSide(PhysicsMan& man, int nSide, Image* pImage)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || pLand->GetWidth() <= 0)
        return nullptr;
    const PhysicsAvatar& D = *man.m_pA[nSide];
    return PhysicsPixels::Place(*pLand, D, DescriptorOf(man, D), pImage) ? pLand : nullptr;
}

// A velocity that is not finite is replaced by zero for the generator alone; the avatar keeps what
// it has.
XVector2f FiniteVelocity(const PhysicsAvatar& a)
{
    if (!QOR_CHECK(std::isfinite(a.m_vVel.x) && std::isfinite(a.m_vVel.y),
                   "QorFinite(m_vCachedPenetration_AvatarVelocity.x) && "
                   "QorFinite(m_vCachedPenetration_AvatarVelocity.y)"))
        return {0.0f, 0.0f};
    return a.m_vVel;
}
} // namespace

// Walks the image column by column against the landscape's spans and records the overlapping row
// ranges. No contacts are made here: the overlaps, the frame and the velocity are left for the
// generator set at the end. m_bTestSwapped tells which side of the pair is the descriptor.
bool PhysicsMan::TestDescLand()
{
    const int f = m_bTestSwapped ? 1 : 0;
    Image m;
    const BaseLandscape* pLand = PlaceSide(*this, f, &m);
    if (!pLand)
        return false;
    const PhysicsAvatar& D = *m_pA[f];
    const SpanArray& rSpans = pLand->GetCollisionMap();
    m_nOverlapCount = 0;
    for (int32_t c = Max(m.nFirst, 0); c <= m.nLast; ++c)
    {
        uint32_t nSpans = 0;
        const SpanNode* pNodes = PhysicsPixels::ColumnSpans(rSpans, c, nSpans);
        if (!pNodes)
        {
            // Past the last landscape line no later column can have spans either, so the walk
            // ends; a column that is merely empty is skipped.
            if (c >= int32_t(rSpans.GetNumLines()))
                break;
            continue;
        }
        m.ForSpans(c, [&](int32_t fs, int32_t ls) {
            // Image spans count upwards from row nR0 while landscape rows count downwards, so a
            // span's end becomes its top row. With nR0 200, a span 10..30 covers rows 170..190.
            const int32_t top = m.nR0 - ls, bottom = m.nR0 - fs;
            for (uint32_t k = 0; k < nSpans; ++k)
            {
                const int32_t y0 = int32_t(pNodes[k].Start()), y1 = int32_t(pNodes[k].End());
                // Ranges that merely touch do not overlap. Land at 180..260 against rows 170..190
                // records 180..190.
                if (y0 < bottom && top < y1)
                    AddOverlap(c, Max(y0, top), Min(bottom, y1));
            }
        });
    }
    if (m_nOverlapCount == 0)
        return false;
    SetFrame(*this, m);
    m_vGenVelocity = FiniteVelocity(D);
    // The generator is offered at most PENETRATIONS_MAX overlaps, however many were counted.
    m_nGenInputs = Min(m_nOverlapCount, int32_t(PENETRATIONS_MAX));
    m_pGenerator = &PhysicsMan::GenDescLand;
    return true;
}

// Unlike the landscape and box tests, this one needs no generator: it adds a single contact at the
// centre of the overlapping area, each column's overlap weighted by its height in rows.
bool PhysicsMan::TestDescCircle()
{
    const int f = m_bTestSwapped ? 1 : 0, s = 1 - f;
    const PhysicsAvatar& C = *m_pA[s];
    Image m;
    const BaseLandscape* pLand = PlaceSide(*this, f, &m);
    if (!pLand)
        return false;
    const float sx = 1.0f / pLand->GetWorldPerPixelX();
    // The radius in pixels is held between 1 and kMaxAvatarRadius - 1, so a tiny circle still
    // covers something and DiscHeight gets no radius beyond that limit.
    int32_t rp = PhysicsPixels::RoundPixels(m_aSummary[s].fRadius * sx);
    if (rp <= 0)
        rp = 1;
    if (!QOR_CHECK(rp < kMaxAvatarRadius, "nRadius < kMaxAvatarRadius"))
        rp = kMaxAvatarRadius - 1;
    const int32_t c0 = pLand->WorldToPixelX(C.m_vNewPos.x - m_aSummary[s].fHalfW);
    const int32_t c1 = pLand->WorldToPixelX(C.m_vNewPos.x + m_aSummary[s].fHalfW);
    const int32_t cr = pLand->WorldToPixelY(C.m_vNewPos.y);
    if (m.nFirst >= c1 || c0 >= m.nLast)
        return false;
    const int32_t nStart = Max(m.nFirst, c0), nEnd = Min(m.nLast, c1);
    // The circle's centre row in the image's upward count: nR0 200 and cr 180 give 20, so a column
    // with t 5 covers 15..25.
    const int32_t W = m.nR0 - cr;
    int64_t nWeight = 0, nSumC = 0, nSumR = 0;
    for (int32_t c = nStart; c < nEnd; ++c)
    {
        // The column range comes from the world half width and can be wider than the rounded disc,
        // hence the cap at 2 * rp.
        const int32_t t = DiscHeight(rp, Min(c - c0, 2 * rp));
        m.ForSpans(c, [&](int32_t fs, int32_t ls) {
            if (!(fs < W + t && W - t < ls))
                return;
            // An image span 10..22 against 15..25 leaves 15..22, weight 7. Back in landscape rows
            // that is 178..185, middle 181.
            const int32_t lo = Max(W - t, fs), hi = Min(ls, W + t);
            const int32_t w = hi - lo;
            const int32_t mid = ((m.nR0 - hi) + (m.nR0 - lo)) >> 1;
            nWeight += w;
            nSumC += int64_t(c) * w;
            nSumR += int64_t(mid) * w;
        });
    }
    if (nWeight == 0)
        return false;
    // The weighted mean: column 10 with weight 6 and column 12 with weight 2 give 10.5.
    const float gx = float(nSumC) / float(nWeight), gy = float(nSumR) / float(nWeight);
    const XVector2f P{gx * pLand->GetWorldPerPixelX(), (float(pLand->GetHeight() - 1) - gy) * pLand->GetWorldPerPixelY()};
    XVector2f n = Direction(*m.pDesc, m.afRot, {float(m.nX0), float(m.nY0)}, m.fAngle, gx, gy);
    // Contact normals lead from side 0 to side 1. The descriptor's outward direction does so when
    // it is side 0 and is turned round when it is side 1.
    if (f == 1)
        n = {-n.x, -n.y};
    m_nPenetrationCount = 0;
    AddContact(P, n);
    return true;
}

// The box is reduced to a pixel rectangle, and each overlap is recorded as one point on its
// outline instead of a row range. GenDescBox later reads the normal off that position, so both
// must agree on what the edge rows and columns mean.
bool PhysicsMan::TestDescBox()
{
    const int f = m_bTestSwapped ? 1 : 0, s = 1 - f;
    const PhysicsAvatar& B = *m_pA[s];
    Image m;
    const BaseLandscape* pLand = PlaceSide(*this, f, &m);
    if (!pLand)
        return false;
    int32_t rect[4];
    PhysicsPixels::BoxRect(*pLand, B, m_aSummary[s].fHalfW, m_aSummary[s].fHalfH, rect);
    const int32_t left = rect[0], right = rect[1], top = rect[2], bottom = rect[3];
    if (m.nFirst >= right || left >= m.nLast)
        return false;
    const int32_t nStart = Max(m.nFirst, left), nEnd = Min(m.nLast, right);
    // The box's bottom and top in the image's upward count: with nR0 200, rows 190 and 170 become
    // 10 and 30.
    const int32_t sb = m.nR0 - bottom, st = m.nR0 - top;
    const int32_t mr = (top + bottom) >> 1;
    m_nOverlapCount = 0;
    for (int32_t c = nStart; c < nEnd; ++c)
    {
        m.ForSpans(c, [&](int32_t fs, int32_t ls) {
            if (!(fs < st && sb < ls))
                return;
            const int32_t ot = m.nR0 - Min(ls, st), ob = m.nR0 - Max(fs, sb);
            int32_t row;
            // On a side column the point is the middle of the overlap, or the corner when the
            // overlap comes within a row of it. On an inner column it goes to the face nearer to
            // the overlap's middle: in a box 170..190, an overlap 184..190 has its middle at 187,
            // below 180, and is put on row 190.
            if (c == left || c == right - 1)
                row = ot <= top + 1 ? top : (ob >= bottom - 1 ? bottom : (ot + ob) >> 1);
            else
                row = ((ot + ob) >> 1) > mr ? bottom : top;
            AddOverlap(c, row, 0);
        });
    }
    if (m_nOverlapCount == 0)
        return false;
    // The right edge is exclusive in the test but stored as the last column inside, which is what
    // GenDescBox compares with.
    m_anGenBox[0] = left;
    m_anGenBox[1] = right - 1;
    m_anGenBox[2] = top;
    m_anGenBox[3] = bottom;
    SetFrame(*this, m);
    m_vGenVelocity = FiniteVelocity(B);
    m_nGenInputs = Min(m_nOverlapCount, int32_t(PENETRATIONS_MAX));
    m_pGenerator = &PhysicsMan::GenDescBox;
    return true;
}

// Compares the two images' spans directly, column by column; the landscape serves just as the
// pixel grid they are placed on.
bool PhysicsMan::TestDescDesc()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || pLand->GetWidth() <= 0)
        return false;
    const PhysicsAvatar& A = *m_pA[0];
    const PhysicsAvatar& B = *m_pA[1];
    Image ma, mb;
    if (!PhysicsPixels::Place(*pLand, A, DescriptorOf(*this, A), &ma) ||
        !PhysicsPixels::Place(*pLand, B, DescriptorOf(*this, B), &mb))
        return false;
    if (mb.nLast <= ma.nFirst || ma.nLast <= mb.nFirst)
        return false;
    const int32_t nStart = Max(ma.nFirst, mb.nFirst), nEnd = Min(ma.nLast, mb.nLast);
    // Brings B's spans into A's upward count. With A's nR0 at 200 and B's at 190 the shift is -10,
    // so B's 5..15 becomes 15..25, the same landscape rows.
    const int32_t nShift = mb.nR0 - ma.nR0;
    m_nOverlapCount = 0;
    for (int32_t c = nStart; c < nEnd; ++c)
    {
        const PobSpanColumn* pa = ma.pDesc->GetColumn(ma.nAngle, c - ma.nLeft);
        const PobSpanColumn* pb = mb.pDesc->GetColumn(mb.nAngle, c - mb.nLeft);
        // A span whose end is 0 closes the list, so a column starting with one is empty.
        if (!pa || !pb || pa->aSpans[0][1] == 0 || pb->aSpans[0][1] == 0)
            continue;
        int32_t i = 0, j = 0;
        // Both lists are walked together, and the span that ends first is passed over since it
        // cannot meet a later one on the other side. This relies on spans in ascending order, at
        // most three to a column.
        while (i < 3 && j < 3 && pa->aSpans[i][1] != 0 && pb->aSpans[j][1] != 0)
        {
            const int32_t fA = pa->aSpans[i][0], lA = pa->aSpans[i][1];
            const int32_t fB = int32_t(pb->aSpans[j][0]) - nShift, lB = int32_t(pb->aSpans[j][1]) - nShift;
            // Just the middle row of the overlap is kept: 10..20 against 15..25 with nR0 200 gives
            // 365 >> 1, row 182.
            if (fA < lB && fB < lA)
                AddOverlap(c, (2 * ma.nR0 - Max(fA, fB) - Min(lA, lB)) >> 1, 0);
            if (lB <= lA)
                ++j;
            else
                ++i;
        }
    }
    if (m_nOverlapCount == 0)
        return false;
    // The avatar with the larger radius lends its frame for the normals; on a tie it is side 0.
    m_nGenSource = B.m_fRadius > A.m_fRadius ? 1 : 0;
    SetFrame(*this, m_nGenSource ? mb : ma);
    m_nGenInputs = Min(m_nOverlapCount, int32_t(PENETRATIONS_MAX));
    m_pGenerator = &PhysicsMan::GenDescDesc;
    return true;
}

// Records no overlaps or contacts: the hit goes to m_fRayHitFraction, where RayCast picks it up.
// The ray is side 0 unless the pair is swapped, so the descriptor is looked up on the opposite
// side from the other tests. The callback hands out a column's spans as landscape rows.
bool PhysicsMan::TestRayDesc()
{
    Image m;
    const BaseLandscape* pLand = PlaceSide(*this, m_bTestSwapped ? 0 : 1, &m);
    if (!pLand)
        return false;
    return PhysicsPixels::RayStep(*pLand, m_vRayFrom, m_vRayTo, &m_fRayHitFraction, [&](int32_t c, auto&& fnSpan) {
        m.ForSpans(c, [&](int32_t fs, int32_t ls) { fnSpan(m.nR0 - ls, m.nR0 - fs); });
    });
}

// Contact generators --------------------------------------------------------------


void PhysicsMan::GenDescLand()
{
    GenerateChosen(kChosen_DescriptorLand);
}

// Derives each normal from where TestDescBox put the point: inner columns push straight up or
// down, side columns sideways, and corners, where no face is clear, take the descriptor's own
// direction.
void PhysicsMan::GenDescBox()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    m_nPenetrationCount = 0;
    if (!pLand)
        return;
    const int32_t left = m_anGenBox[0], last = m_anGenBox[1], top = m_anGenBox[2], bottom = m_anGenBox[3];
    for (int32_t i = 0; i < m_nGenInputs; ++i)
    {
        const PhysicsOverlap& o = m_aOverlaps[i];
        const XVector2f P = PhysicsPixels::PixelToWorld(*pLand, o.nColumn, float(o.nRowA));
        const bool bEdgeRow = o.nRowA == top || o.nRowA == bottom;
        XVector2f n;
        if (o.nColumn == left)
            n = bEdgeRow ? DescriptorDirection(float(o.nColumn), float(o.nRowA)) : XVector2f{1.0f, 0.0f};
        else if (o.nColumn == last)
            n = bEdgeRow ? DescriptorDirection(float(o.nColumn), float(o.nRowA)) : XVector2f{-1.0f, 0.0f};
        else
            n = o.nRowA == top ? XVector2f{0.0f, -1.0f} : XVector2f{0.0f, 1.0f};
        // The normals above lead from the descriptor to the box, so they are turned when the box
        // is side 0.
        if (m_bTestSwapped)
            n = {-n.x, -n.y};
        AddContact(P, n);
    }
}

void PhysicsMan::GenDescDesc()
{
    GenerateChosen(kChosen_Descriptor);
}

// Descriptor services -----------------------------------------------------------

const AvatarDescriptor* PhysicsMan::LoadDescriptor(const char* pszName)
{
    if (!pszName)
        return nullptr;
    // The object library is asked first; a theme's own objects are not in
    // it, so a miss there is expected and not reported.
    const Script::Datum* pDatum = nullptr;
    uint32_t uGroup = 0;
    if (ResourceGroupMan::FindGroup(kPhysicsObjectGroup, Script::Token::CalcHash(pszName), &uGroup) == S_OK)
        pDatum = ResourceGroupMan::GetGroup(kPhysicsObjectGroup, uGroup);
    if (!pDatum)
    {
        const Script::Datum* pObjects = ThemeMan::GetPhysicsObjects();
        const int32_t n = pObjects ? pObjects->IndexOf(pszName) : -1;
        pDatum = n >= 0 ? pObjects->GetChild(n) : nullptr;
        // An unknown name loads nothing; the caller spawns nothing.
        if (!QOR_CHECK(pDatum != nullptr, "pChild != 0"))
            return nullptr;
    }
    // The slot is found before the descriptor is created, so a full table leaves nothing to undo.
    // Names are not compared with loaded ones: the same name loaded twice takes two slots.
    uint32_t uIndex = 0;
    while (uIndex < DESCRIPTORS_MAX && m_apDescriptors[uIndex])
        ++uIndex;
    if (!QOR_CHECK(uIndex != DESCRIPTORS_MAX, "uIndex != DESCRIPTORS_MAX"))
        return nullptr;
    AvatarDescriptor* p = new AvatarDescriptor();
    // The slot is filled after a successful load, so a failed one leaves it free.
    if (!p->Load(pDatum))
    {
        delete p;
        return nullptr;
    }
    // The manager's tables keep the pointer that is returned, so the caller must not delete it.
    m_apLoaded[uIndex] = p;
    m_apDescriptors[uIndex] = p;
    return p;
}

bool PhysicsMan::IsShapeInsideMap(AvatarIndex_t uIdent)
{
    if (uIdent >= AVATARS_MAX)
        return false;
    const PhysicsAvatar& a = m_Pd.m_pAvatarArray[uIdent];
    switch (a.GetShape())
    {
    case kAS_Circle:
    case kAS_Box:
        QOR_CHECK(false, "not implemented yet");
        return true;
    case kAS_Descriptor:
        break;
    default:
        QOR_CHECK(false, "unhandled avatar shape");
        return false;
    }
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    Image m;
    if (!pLand || !PhysicsPixels::Place(*pLand, a, DescriptorOf(*this, a), &m))
        return false;
    // nLast is exclusive and may equal the width: on a map 1920 wide, 1920 means that the last
    // column used is 1919.
    if (m.nFirst < 0 || m.nLast > pLand->GetWidth())
        return false;
    bool bInside = true;
    const int32_t nMaxRow = pLand->GetHeight() - 1;
    // The first span that leaves the map above or below ends the walk after its column.
    for (int32_t c = m.nFirst; c < m.nLast && bInside; ++c)
        m.ForSpans(c, [&](int32_t fs, int32_t ls) {
            const int32_t top = m.nR0 - ls, bottom = m.nR0 - fs;
            if (top < 0 || bottom > nMaxRow)
                bInside = false;
        });
    return bInside;
}

// Writes the ident of water-blocking descriptor avatars into the grid cells they cover. The grid
// needs 256 columns by 128 rows and is not cleared here; where two avatars share a cell, the later
// one in active order stays.
void PhysicsMan::RasterizeWaterObstacles(uint16_t* pGrid, float fCellsPerUnit, float fOffsetX)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pGrid || !pLand || pLand->GetWidth() <= 0)
        return;
    const float pw = pLand->GetWorldPerPixelX(), sx = 1.0f / pw;
    auto trunc = [](float f) { return f > -1.0e6f && f < 1.0e6f ? int32_t(f) : (f > 0.0f ? 1000000 : -1000000); };
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        const AvatarIndex_t u = m_auActiveIdents[k];
        const PhysicsAvatar& a = m_Pd.m_pAvatarArray[u];
        if (!(a.m_uFlags & kAF_BlocksWater) || a.GetShape() != kAS_Descriptor)
            continue;
        Image m;
        if (!PhysicsPixels::Place(*pLand, a, DescriptorOf(*this, a), &m))
            continue;
        // Rows counted upwards from the bottom of the map.
        const float cx = m.pDesc->m_vCentreOfMass.x, cy = m.pDesc->m_vCentreOfMass.y;
        // The landscape row of the image's lower edge, counted upwards: the avatar's position less
        // half the image size and less the centre of mass turned by the avatar's direction.
        const int32_t B = PhysicsPixels::RoundPixels(a.m_vNewPos.y * sx) - m.pDesc->m_nSize / 2 -
                          trunc(cx * a.m_vDir.y + cy * a.m_vDir.x);
        for (int32_t p = m.nFirst; p < m.nLast; ++p)
        {
            // Pixel 100 at 0.5 units per pixel, 0.25 cells per unit and an offset of 40 gives 12.5
            // + 10, column 22.
            const int32_t gx = trunc(float(p) * pw * fCellsPerUnit + fOffsetX * fCellsPerUnit);
            if (gx < 0 || gx > 255 || !m.HasSpan(p))
                continue;
            m.ForSpans(p, [&](int32_t fs, int32_t ls) {
                int32_t lo = trunc(float(B + fs) * pw * fCellsPerUnit);
                int32_t hi = trunc(float(B + ls) * pw * fCellsPerUnit);
                // The limits differ on purpose in their reach: a span above the grid ends as
                // 128..127 and one below it as 0..-1, so the loop runs zero times, while a partly
                // covered span is cut to rows 0..127.
                lo = lo < 0 ? 0 : (lo > 128 ? 128 : lo);
                hi = hi < -1 ? -1 : (hi > 127 ? 127 : hi);
                for (int32_t r = lo; r <= hi; ++r)
                    pGrid[r * 256 + gx] = u;
            });
        }
    }
}
