// The pixel half of the narrow phase against the landscape: circles through
// a table of disc column heights, boxes as pixel rectangles and rays stepped
// column by column, all read from the landscape's collision spans. A test
// either makes its one contact itself or leaves overlap records and names
// the generator that turns them into contacts at the refined poses.
#include <cmath>
#include <cstring>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/PhysicsPixels.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"


// The rows lie end to end with no index: radius r takes 2r + 1 entries, for column offsets -r to
// r, so r * r - 1 entries come before its first one. Any reader of the table has to rely on this
// exact order.
void PhysicsMan::BuildDiscTable()
{
    int32_t* p = m_pStore->m_anDisc;
    for (int32_t r = 1; r <= kMaxAvatarRadius; ++r)
    {
        // The extra 0.45 keeps the outermost columns from vanishing. For r = 2 the squared radius
        // is 6.0025, which gives heights 1, 2, 2, 2, 1; an exact radius would give 0 at both ends.
        // It also keeps the square root's argument positive at j = r and j = -r.
        const double fOuter = (double(r) + 0.45) * (double(r) + 0.45);
        for (int32_t j = -r; j <= r; ++j)
            *p++ = static_cast<int32_t>(std::sqrt(static_cast<float>(fOuter - double(j) * double(j))));
    }
}

// The count keeps rising past the array's size, so it tells how many overlaps were found, not how
// many are stored. Callers set it to zero before a test and clamp it before using it as a number
// of records.
void PhysicsMan::AddOverlap(int32_t nColumn, int32_t nRowA, int32_t nRowB)
{
    // Later overlaps overwrite earlier ones; the generators use at most 256.
    PhysicsOverlap& o = m_aOverlaps[m_nOverlapCount % int32_t(PENETRATIONS_MAX)];
    o.nColumn = nColumn;
    o.nRowA = nRowA;
    o.nRowB = nRowB;
    o.nSpare = 0;
    ++m_nOverlapCount;
}

// Success takes one of two forms: a circle below one pixel gets its contact at once, while a
// larger one leaves overlap records, its centre and a generator for later.
bool PhysicsMan::TestCircleLand()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || pLand->GetWidth() <= 0)
        return false;
    // The circle is the second of the pair when the test runs swapped, so both the avatar and its
    // summary are picked by the same index.
    const int f = m_bTestSwapped ? 1 : 0;
    const PhysicsAvatar& C = *m_pA[f];
    const ShapeSummary& s = m_aSummary[f];
    const float sx = 1.0f / pLand->GetWorldPerPixelX();
    int32_t rp = PhysicsPixels::RoundPixels(s.fRadius * sx);
    if (rp <= 0)
    {
        // A circle below one pixel is a point.
        if (!pLand->IsPointSolid(C.m_vNewPos.x, C.m_vNewPos.y))
            return false;
        m_nPenetrationCount = 0;
        AddContact(C.m_vNewPos, {0.0f, 1.0f});
        return true;
    }
    // The disc table ends at radius 299: a larger circle is tested as that.
    if (!QOR_CHECK(rp < kMaxAvatarRadius, "nRadius < kMaxAvatarRadius"))
        rp = kMaxAvatarRadius - 1;
    const int32_t c0 = pLand->WorldToPixelX(C.m_vNewPos.x - s.fHalfW);
    const int32_t c1 = pLand->WorldToPixelX(C.m_vNewPos.x + s.fHalfW);
    const int32_t row = pLand->WorldToPixelY(C.m_vNewPos.y);
    const SpanArray& rSpans = pLand->GetCollisionMap();
    m_nOverlapCount = 0;
    // Only the loop bounds are clamped; c0 stays as it is because offsets into the disc count from
    // the circle's true left edge. With c0 = -3, landscape column 0 is disc column 3.
    const int32_t cFirst = c0 < 0 ? 0 : c0;
    const int32_t nLines = static_cast<int32_t>(rSpans.GetNumLines());
    const int32_t cLast = c1 >= nLines ? nLines - 1 : c1;
    for (int32_t c = cFirst; c <= cLast; ++c)
    {
        uint32_t nSpans = 0;
        const SpanNode* pNodes = PhysicsPixels::ColumnSpans(rSpans, c, nSpans);
        if (!pNodes)
            continue;
        // A range one column wider than the disc reads the table's last entry.
        int32_t j = c - c0;
        if (j > 2 * rp)
            j = 2 * rp;
        const int32_t h = DiscHeight(rp, j);
        for (uint32_t k = 0; k < nSpans; ++k)
        {
            const int32_t y0 = static_cast<int32_t>(pNodes[k].Start());
            const int32_t y1 = static_cast<int32_t>(pNodes[k].End());
            // Both comparisons are strict, so a span that merely touches the disc's end row does
            // not count. With row 100 and h 5, a span 90 to 95 is skipped, while 90 to 97 is cut
            // to 95 to 97.
            if (y0 < row + h && y1 > row - h)
            {
                const int32_t lo = y0 > row - h ? y0 : row - h;
                const int32_t hi = y1 < row + h ? y1 : row + h;
                // A record holds either the cut range or just its middle row, 96 for 95 to 97,
                // with the second row 0. The circle's generator reads the first row alone, so it
                // needs the middle form.
                if (m_bRecordRanges)
                    AddOverlap(c, lo, hi);
                else
                    AddOverlap(c, (lo + hi) >> 1, 0);
            }
        }
    }
    if (m_nOverlapCount == 0)
        return false;
    m_nGenInputs = m_nOverlapCount < int32_t(PENETRATIONS_MAX) ? m_nOverlapCount : int32_t(PENETRATIONS_MAX);
    // The generator takes each normal from this centre, so it has to be stored along with the
    // records.
    m_vGenCentre = C.m_vNewPos;
    m_pGenerator = &PhysicsMan::GenCircleLand;
    return true;
}

// Unlike the circle test, this leaves one record for each overlapped pixel, so a large overlap
// fills the array quickly: 20 columns of 20 rows already make 400 records.
bool PhysicsMan::TestBoxLand()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || pLand->GetWidth() <= 0)
        return false;
    const int f = m_bTestSwapped ? 1 : 0;
    const PhysicsAvatar& B = *m_pA[f];
    const ShapeSummary& s = m_aSummary[f];
    int32_t rect[4];
    PhysicsPixels::BoxRect(*pLand, B, s.fHalfW, s.fHalfH, rect);
    const int32_t left = rect[0], right = rect[1], top = rect[2], bottom = rect[3];
    const SpanArray& rSpans = pLand->GetCollisionMap();
    const int32_t nLines = static_cast<int32_t>(rSpans.GetNumLines());
    m_nOverlapCount = 0;
    for (int32_t c = left < 0 ? 0 : left; c <= right && c < nLines; ++c)
    {
        uint32_t nSpans = 0;
        const SpanNode* pNodes = PhysicsPixels::ColumnSpans(rSpans, c, nSpans);
        for (uint32_t k = 0; k < nSpans; ++k)
        {
            const int32_t y0 = static_cast<int32_t>(pNodes[k].Start());
            const int32_t y1 = static_cast<int32_t>(pNodes[k].End());
            if (!(y0 < bottom && top < y1))
                continue;
            const int32_t lo = y0 > top ? y0 : top;
            const int32_t hi = bottom < y1 ? bottom : y1;
            // The end row is included: a span 10 to 14 against a box from 12 to 20 gives rows 12,
            // 13 and 14.
            for (int32_t r = lo; r <= hi; ++r)
                AddOverlap(c, r, 0);
        }
    }
    if (m_nOverlapCount == 0)
        return false;
    // The velocity goes into the land normal later, so a value that is not finite is replaced by
    // zero here before it can spread into the contacts.
    XVector2f v = B.m_vVel;
    if (!QOR_CHECK(std::isfinite(v.x) && std::isfinite(v.y),
                   "QorFinite(m_vCachedPenetration_AvatarVelocity.x) && "
                   "QorFinite(m_vCachedPenetration_AvatarVelocity.y)"))
        v = {0.0f, 0.0f};
    m_vGenVelocity = v;
    m_nGenInputs = m_nOverlapCount < int32_t(PENETRATIONS_MAX) ? m_nOverlapCount : int32_t(PENETRATIONS_MAX);
    m_pGenerator = &PhysicsMan::GenBoxLand;
    return true;
}

// The stepping asks for the spans of one column at a time through the callback. The outcome is the
// return value and the hit fraction; no overlap records or generator are involved.
bool PhysicsMan::TestRayLand()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || pLand->GetWidth() <= 0)
        return false;
    const SpanArray& rSpans = pLand->GetCollisionMap();
    return PhysicsPixels::RayStep(*pLand, m_vRayFrom, m_vRayTo, &m_fRayHitFraction, [&](int32_t c, auto&& fnSpan) {
        uint32_t nSpans = 0;
        const SpanNode* pNodes = PhysicsPixels::ColumnSpans(rSpans, c, nSpans);
        for (uint32_t n = 0; n < nSpans; ++n)
            fnSpan(int32_t(pNodes[n].Start()), int32_t(pNodes[n].End()));
    });
}

// Contact generators -----------------------------------------------------------

void PhysicsMan::GenerateChosen(ChosenNormal eNormal)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    m_nPenetrationCount = 0;
    if (!pLand)
        return;
    int32_t aChosen[3];
    const int32_t k = PhysicsPixels::ChooseThree(m_nGenInputs, aChosen);
    for (int32_t i = 0; i < k; ++i)
    {
        const PhysicsOverlap& o = m_aOverlaps[aChosen[i]];
        // A descriptor's overlap with the land lies between its two rows.
        const float fRow = eNormal == kChosen_DescriptorLand ? float(o.nRowA + o.nRowB) * 0.5f : float(o.nRowA);
        const XVector2f P = PhysicsPixels::PixelToWorld(*pLand, o.nColumn, fRow);
        // This normal stands when the circle's centre practically coincides with the land point
        // and no direction can be derived.
        XVector2f n{0.0f, -1.0f};
        if (eNormal == kChosen_Circle)
        {
            // From the land point to the centre: from A to B when the
            // landscape is A.
            XVector2f d{m_vGenCentre.x - P.x, m_vGenCentre.y - P.y};
            // Unswapped, the circle is A, so the normal must point from it towards the land. With
            // the centre 6 above the point in y, d is (0, 6) and the normal becomes (0, -1);
            // swapped it stays (0, 1).
            if (!m_bTestSwapped)
                d = {-d.x, -d.y};
            const float q = d.LengthSquared();
            if (q > 0.00001f)
            {
                const float r = 1.0f / std::sqrt(q);
                n = {d.x * r, d.y * r};
            }
        }
        else if (eNormal == kChosen_DescriptorLand)
            n = PhysicsPixels::LandNormal(*pLand, P, m_vGenVelocity, m_bTestSwapped);
        else
        {
            // The direction is looked up by the record's pixel column and row, not by the world
            // position P.
            n = DescriptorDirection(float(o.nColumn), float(o.nRowA));
            if (m_nGenSource == 1)
                n = {-n.x, -n.y};
        }
        AddContact(P, n);
    }
}

void PhysicsMan::GenCircleLand()
{
    GenerateChosen(kChosen_Circle);
}

void PhysicsMan::GenBoxLand()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    m_nPenetrationCount = 0;
    if (!pLand || m_nGenInputs <= 0)
        return;
    // Records are added column by column, so until the array wraps the first and last belong to
    // the leftmost and rightmost overlapped columns, which spreads the two contacts across the
    // box. A single record gives one contact instead of the same one twice.
    const int32_t aRecords[2] = {0, m_nGenInputs - 1};
    const int32_t k = m_nGenInputs == 1 ? 1 : 2;
    for (int32_t i = 0; i < k; ++i)
    {
        const PhysicsOverlap& o = m_aOverlaps[aRecords[i]];
        const XVector2f P = PhysicsPixels::PixelToWorld(*pLand, o.nColumn, float(o.nRowA));
        AddContact(P, PhysicsPixels::LandNormal(*pLand, P, m_vGenVelocity, m_bTestSwapped));
    }
}

// This borrows the narrow phase's own pair, summaries and overlap array. It must not run between a
// test and its generator, and the records handed out last only until the next test writes over
// them.
int32_t PhysicsMan::GetLandscapeContacts(AvatarIndex_t uIdent, const PhysicsOverlap** ppOut)
{
    if (ppOut)
        *ppOut = m_aOverlaps;
    if (uIdent >= AVATARS_MAX || !m_LandscapeAvatar.IsValid())
        return 0;
    const AvatarIndex_t uLand = m_LandscapeAvatar.GetIdent();
    m_pA[0] = &m_Pd.m_pAvatarArray[uIdent];
    m_auIdent[0] = uIdent;
    m_pA[1] = &m_Pd.m_pAvatarArray[uLand];
    m_auIdent[1] = uLand;
    bool bSwapped = false;
    SelectPair(&bSwapped);
    m_bTestSwapped = false;
    // The counts are cleared up front because a shape without a case below, or a test that returns
    // early, leaves them alone and an older count would be returned.
    m_nOverlapCount = 0;
    m_nPenetrationCount = 0;
    switch (m_aSummary[0].uKind)
    {
    case kAS_Circle:
        // Circle records carry full row ranges only while the simulation runs, otherwise middle
        // rows. The flag is dropped right after the test so that later circle tests store the
        // middle rows their generator expects.
        m_bRecordRanges = m_bSimulationRunning != 0;
        TestCircleLand();
        m_bRecordRanges = false;
        break;
    case kAS_Box:
        TestBoxLand();
        break;
    case kAS_Descriptor:
        TestDescLand();
        break;
    default:
        break;
    }
    // Only whether the pair has contacts matters here: nothing is kept.
    m_nPenetrationCount = 0;
    // The tests may have named a generator; clearing it keeps these records from being turned into
    // contacts.
    m_pGenerator = nullptr;
    return m_nOverlapCount < int32_t(PENETRATIONS_MAX) ? m_nOverlapCount : int32_t(PENETRATIONS_MAX);
}
