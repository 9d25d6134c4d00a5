// The narrow phase: the shape-pair table's tests of circles, boxes and rays,
// the swept test that moves a pair from its old to its new poses in
// sub-steps, and the contacts they produce.
#include <cmath>

#include "grubs/Physics/PhysicsMan.h"
#include "xbase/XDebug.h"

namespace
{
// Zero counts as negative, so the result is never 0 and a box side is always picked.
float SignOf(float f)
{
    return f > 0.0f ? 1.0f : -1.0f;
}

// The swept test's step length of a shape: sub-steps no longer than this.
float SweepSize(const PhysicsMan::ShapeSummary& s)
{
    switch (s.uKind)
    {
    case kAS_Circle:
    case kAS_Descriptor:
        return s.fRadius * 0.5f;
    case kAS_Box:
        return s.fHalfW < s.fHalfH ? s.fHalfW : s.fHalfH;
    // Rays and the landscape have no useful size of their own. TestSwept takes the smaller of the
    // two sizes, so the partner decides: 5 for a circle of radius 10.
    default:
        return 1000.0f;
    }
}
} // namespace

// Reverses the normal and exchanges everything stored per side; the point, both speeds and the
// mode stay as they are.
void PhysicsContact::Flip()
{
    m_vNormal.x = -m_vNormal.x;
    m_vNormal.y = -m_vNormal.y;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    AvatarIndex_t uA = m_A.GetIdent(), uB = m_B.GetIdent();
    uint32_t uKeyB = m_B.GetKey();
    // Key 0 would mark the contact's copy as the avatar's owner, so the slot's current key takes
    // its place.
    if (uKeyB == 0 && pMan)
        uKeyB = pMan->GetKey(uB);
    uint32_t uKeyA = pMan ? pMan->GetKey(uA) : m_A.GetKey();
    m_A = AvatarHandle(uB, uKeyB);
    m_B = AvatarHandle(uA, uKeyA);
    auto swap = [](auto& a, auto& b) {
        auto t = a;
        a = b;
        b = t;
    };
    swap(m_vCentreA, m_vCentreB);
    swap(m_fElasticityA, m_fElasticityB);
    swap(m_fInvMassA, m_fInvMassB);
    swap(m_fInvMomentA, m_fInvMomentB);
    swap(m_fFrictionA, m_fFrictionB);
}

// Fills the shape summaries that the pair tests and TestSwept read, so it has to run before them.
// The swapped flag tells a test that its first shape sits in slot 1.
PhysicsPairTest PhysicsMan::SelectPair(bool* pbSwapped)
{
    for (int s = 0; s < 2; ++s)
    {
        const PhysicsAvatar& a = *m_pA[s];
        ShapeSummary& r = m_aSummary[s];
        r.uKind = a.GetShape();
        r.nDescriptor = a.m_nDescriptor;
        r.fRadius = a.m_fRadius;
        r.fHalfW = a.m_vHalfExtents.x;
        r.fHalfH = a.m_vHalfExtents.y;
    }
    uint32_t ka = m_aSummary[0].uKind, kb = m_aSummary[1].uKind;
    // The kinds index the tables directly, so anything past the last shape kind is turned away
    // here.
    if (ka > 5 || kb > 5)
    {
        *pbSwapped = false;
        return &PhysicsMan::TestNone;
    }
    *pbSwapped = m_aPairSwapped[ka][kb];
    return m_aPairTests[ka][kb];
}

void PhysicsMan::AddContact(const XVector2f& vPoint, const XVector2f& vNormal)
{
    // A full contact list keeps what it holds: writing on would run past it.
    if (!QOR_CHECK(m_nPenetrationCount < int32_t(PENETRATIONS_MAX),
                   "m_nPenetrationCount < PENETRATIONS_MAX && \"Imminent memory stomp!\""))
        return;
    // Entries are reused from pair to pair, so every field is written, the ones this phase does
    // not compute as zero. The centres are those of the pose under test, which in a sweep may be a
    // sub-step.
    PhysicsContact& c = m_aContacts[m_nPenetrationCount++];
    c.m_vPoint = vPoint;
    c.m_vNormal = vNormal;
    c.m_A = AvatarHandle(m_auIdent[0], GetKey(m_auIdent[0]));
    c.m_B = AvatarHandle(m_auIdent[1], GetKey(m_auIdent[1]));
    c.m_fApproachSpeed = 0.0f;
    c.m_fCarriedSpeed = 0.0f;
    c.m_vCentreA = m_pA[0]->m_vNewPos;
    c.m_vCentreB = m_pA[1]->m_vNewPos;
    c.m_fElasticityA = c.m_fElasticityB = 0.0f;
    c.m_fInvMassA = c.m_fInvMassB = 0.0f;
    c.m_fInvMomentA = c.m_fInvMomentB = 0.0f;
    c.m_fFrictionA = c.m_fFrictionB = 0.0f;
    c.m_nMode = m_nContactMode;
}

bool PhysicsMan::TestCircleCircle()
{
    const int f = m_bTestSwapped ? 1 : 0, s = 1 - f;
    const PhysicsAvatar& A = *m_pA[f];
    const PhysicsAvatar& B = *m_pA[s];
    float wA, wB;
    PhysicsPairWeights(A.m_fMass, B.m_fMass, wA, wB);
    // Nothing could be corrected when neither side has a weight, as with two immovable or two
    // yielding avatars.
    if ((m_nContactMode == 1 && wB == 0.0f) || wA + wB == 0.0f)
        return false;
    const float rA = m_aSummary[f].fRadius, rB = m_aSummary[s].fRadius;
    const float R = rA + rB;
    XVector2f d{B.m_vNewPos.x - A.m_vNewPos.x, B.m_vNewPos.y - A.m_vNewPos.y};
    // Touching circles do not count as a hit. Two circles of radius 0 also leave here, so the
    // division by R below never sees zero.
    if (!(R * R > d.LengthSquared()))
        return false;
    // The overlap was found at the new positions, but point and normal come from the committed
    // ones. With radii 2 and 3 and committed centres 10 apart, k is 0.4 and the point lies 4 from
    // A.
    XVector2f c{B.m_vPos.x - A.m_vPos.x, B.m_vPos.y - A.m_vPos.y};
    const float k = rA / R;
    XVector2f vPoint{A.m_vPos.x + c.x * k, A.m_vPos.y + c.y * k};
    // Coincident centres give no direction, so the normal falls back to straight up.
    XVector2f n{0.0f, 1.0f};
    const float q = c.LengthSquared();
    if (q != 0.0f)
    {
        const float r = 1.0f / std::sqrt(q);
        n = {c.x * r, c.y * r};
    }
    // Normals run from slot 0 to slot 1, whichever slot holds the test's first shape.
    if (f == 1)
        n = {-n.x, -n.y};
    // Each hit replaces the contacts of the one before, so a sweep that tests the pair repeatedly
    // does not pile them up.
    m_nPenetrationCount = 0;
    AddContact(vPoint, n);
    return true;
}

bool PhysicsMan::TestCircleBox()
{
    const int f = m_bTestSwapped ? 1 : 0, s = 1 - f;
    const PhysicsAvatar& C = *m_pA[f];
    const PhysicsAvatar& B = *m_pA[s];
    float wC, wB;
    PhysicsPairWeights(C.m_fMass, B.m_fMass, wC, wB);
    const float r = m_aSummary[f].fRadius, w = m_aSummary[s].fHalfW, h = m_aSummary[s].fHalfH;
    // The box's own axes; u and v below are the circle's centre measured along them.
    const XVector2f X{B.m_vDir.x, B.m_vDir.y}, Y{-B.m_vDir.y, B.m_vDir.x};

    XVector2f p{C.m_vNewPos.x - B.m_vNewPos.x, C.m_vNewPos.y - B.m_vNewPos.y};
    float u = XVector2f::Dot(p, X), v = XVector2f::Dot(p, Y);
    if (!(-(w + r) < u && u < w + r && -(h + r) < v && v < h + r))
        return false;
    // Beyond both faces only the corner can touch. With w 4, h 2 and r 1, a centre at (4.8, 2.8)
    // passes the bounds above, but its squared distance to the corner is 1.28, more than 1, so it
    // misses.
    if (std::fabs(u) > w && std::fabs(v) > h)
    {
        const float su = SignOf(u), sv = SignOf(v);
        XVector2f K{B.m_vNewPos.x + su * w * X.x + sv * h * Y.x, B.m_vNewPos.y + su * w * X.y + sv * h * Y.y};
        XVector2f dk{K.x - C.m_vNewPos.x, K.y - C.m_vNewPos.y};
        if (dk.LengthSquared() > r * r)
            return false;
    }

    // The contact at the committed positions.
    p = {C.m_vPos.x - B.m_vPos.x, C.m_vPos.y - B.m_vPos.y};
    u = XVector2f::Dot(p, X);
    v = XVector2f::Dot(p, Y);
    const float su = SignOf(u), sv = SignOf(v);
    XVector2f vPoint, n;
    // The centre is already inside the box, so the nearest face decides. With w 4, h 2 and a
    // centre at (1, 1.5), the depths are 3 and 0.5, and the normal is -Y, from the circle into the
    // box.
    if (std::fabs(u) <= w && std::fabs(v) <= h)
    {
        if (h - std::fabs(v) <= w - std::fabs(u))
            n = v >= 0.0f ? XVector2f{-Y.x, -Y.y} : Y;
        else
            n = u >= 0.0f ? XVector2f{-X.x, -X.y} : X;
        vPoint = {C.m_vPos.x - n.x, C.m_vPos.y - n.y};
    }
    else if (std::fabs(u) <= w)
    {
        // Beyond one face only, the point is the centre's projection onto that face.
        vPoint = {B.m_vPos.x + u * X.x + sv * h * Y.x, B.m_vPos.y + u * X.y + sv * h * Y.y};
        n = {-sv * Y.x, -sv * Y.y};
    }
    else if (std::fabs(v) <= h)
    {
        vPoint = {B.m_vPos.x + su * w * X.x + v * Y.x, B.m_vPos.y + su * w * X.y + v * Y.y};
        n = {-su * X.x, -su * X.y};
    }
    else
    {
        vPoint = {B.m_vPos.x + su * w * X.x + sv * h * Y.x, B.m_vPos.y + su * w * X.y + sv * h * Y.y};
        n = {vPoint.x - C.m_vPos.x, vPoint.y - C.m_vPos.y};
        // A centre almost on the corner gives no usable direction, so the box's diagonal is used;
        // it is brought to unit length below.
        if (n.LengthSquared() < 1e-10f)
            n = {-(su * X.x + sv * Y.x), -(su * X.y + sv * Y.y)};
    }
    if (m_bTestSwapped)
        n = {-n.x, -n.y};
    const float q = n.LengthSquared();
    if (q != 0.0f)
    {
        const float k = 1.0f / std::sqrt(q);
        n = {n.x * k, n.y * k};
    }
    m_nPenetrationCount = 0;
    AddContact(vPoint, n);
    return true;
}

// Finds the axis on which the boxes met last by running their relative motion backwards, then puts
// one contact on B's face. The shapes are alike, so no swap is needed.
bool PhysicsMan::TestBoxBox()
{
    const PhysicsAvatar& A = *m_pA[0];
    const PhysicsAvatar& B = *m_pA[1];
    QOR_CHECK(A.m_fMomentOfInertia <= 0.0f && A.m_fNewAngle == 0.0f && B.m_fMomentOfInertia <= 0.0f &&
                  B.m_fNewAngle == 0.0f,
              "boxes do not rotate");
    const ShapeSummary& sa = m_aSummary[0];
    const ShapeSummary& sb = m_aSummary[1];
    const float aL = A.m_vNewPos.x - sa.fHalfW, aR = A.m_vNewPos.x + sa.fHalfW;
    const float aB = A.m_vNewPos.y - sa.fHalfH, aT = A.m_vNewPos.y + sa.fHalfH;
    const float bL = B.m_vNewPos.x - sb.fHalfW, bR = B.m_vNewPos.x + sb.fHalfW;
    const float bB = B.m_vNewPos.y - sb.fHalfH, bT = B.m_vNewPos.y + sb.fHalfH;
    // Touching edges count as a hit here, unlike in the circle tests.
    if (!(bL <= aR && aL <= bR && bB <= aT && aB <= bT))
        return false;
    const XVector2f K{(A.m_vNewPos.x - A.m_vPos.x) - (B.m_vNewPos.x - B.m_vPos.x),
                      (A.m_vNewPos.y - A.m_vPos.y) - (B.m_vNewPos.y - B.m_vPos.y)};
    float fx, fy;
    XVector2f nx{1.0f, 0.0f}, ny{0.0f, 1.0f};
    // fx is the share of the relative motion to take back until the x faces just touch: an overlap
    // of 1 after a motion of 4 gives 0.25. -1 marks an axis on which A is not closing in on B; the
    // threshold keeps tiny motions out of the division.
    if (K.x > 0.00001f && A.m_vNewPos.x < B.m_vNewPos.x)
        fx = (aR - bL) / K.x;
    else if (K.x < -0.00001f && A.m_vNewPos.x > B.m_vNewPos.x)
    {
        fx = (aL - bR) / K.x;
        nx = {-1.0f, 0.0f};
    }
    else
        fx = -1.0f;
    if (K.y > 0.00001f && A.m_vNewPos.y < B.m_vNewPos.y)
        fy = (aT - bB) / K.y;
    else if (K.y < -0.00001f && A.m_vNewPos.y > B.m_vNewPos.y)
    {
        fy = (aB - bT) / K.y;
        ny = {0.0f, -1.0f};
    }
    else
        fy = -1.0f;
    // When only one axis is closing, the other is set one higher so that it loses the comparison
    // below.
    if (fx >= 0.0f && fy < 0.0f)
        fy = fx + 1.0f;
    else if (fx < 0.0f && fy >= 0.0f)
        fx = fy + 1.0f;
    else if (fx < 0.0f && fy < 0.0f)
    {
        // With no closing axis the smaller overlap decides, and its share of 0 leaves the edges
        // where they are.
        const float ex = (aR < bR ? aR : bR) - (aL > bL ? aL : bL);
        const float ey = (aT < bT ? aT : bT) - (aB > bB ? aB : bB);
        if (ex < ey)
        {
            fx = 0.0f;
            fy = 1.0f;
            nx = B.m_vNewPos.x >= A.m_vNewPos.x ? XVector2f{1.0f, 0.0f} : XVector2f{-1.0f, 0.0f};
        }
        else
        {
            fx = 1.0f;
            fy = 0.0f;
            ny = B.m_vNewPos.y >= A.m_vNewPos.y ? XVector2f{0.0f, 1.0f} : XVector2f{0.0f, -1.0f};
        }
    }
    XVector2f vPoint, n;
    // The smaller share wins, because that axis was the last to start overlapping.
    if (fy <= fx)
    {
        n = ny;
        vPoint.y = B.m_vNewPos.y - sb.fHalfH * n.y;
        // A's edges are moved back to the moment of touch, and the point is the middle of what
        // they share with B. Edges 0 and 4 with K.x 2 and fy 0.5 become -1 and 3; against B from 2
        // to 10 the middle is 2.5.
        const float l = aL - fy * K.x, r = aR - fy * K.x;
        vPoint.x = ((bL > l ? bL : l) + (bR < r ? bR : r)) * 0.5f;
    }
    else
    {
        n = nx;
        vPoint.x = B.m_vNewPos.x - sb.fHalfW * n.x;
        const float b = aB - fx * K.y, t = aT - fx * K.y;
        vPoint.y = ((bB > b ? bB : b) + (bT < t ? bT : t)) * 0.5f;
    }
    m_nPenetrationCount = 0;
    AddContact(vPoint, n);
    return true;
}

// Solves a quadratic for the ray's entry into the circle at its committed position. The ray tests
// store only the hit fraction and add no contact.
bool PhysicsMan::TestRayCircle()
{
    const int s = m_bTestSwapped ? 0 : 1;
    const PhysicsAvatar& C = *m_pA[s];
    const float r = m_aSummary[s].fRadius;
    const XVector2f S = m_vRayFrom, E = m_vRayTo;
    const XVector2f W{C.m_vPos.x - S.x, C.m_vPos.y - S.y}, D{E.x - S.x, E.y - S.y};
    const float a = D.LengthSquared(), b = 2.0f * XVector2f::Dot(W, D), c = W.LengthSquared() - r * r;
    if (a == 0.0f)
    {
        // A ray of no length is a point: a hit at its start when inside.
        if (c <= 0.0f)
        {
            m_fRayHitFraction = 0.0f;
            return true;
        }
        return false;
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return false;
    // W points from the start to the centre, so b enters with a plus and this is the nearer root.
    // A ray from (0, 0) to (10, 0) against radius 1 at (5, 0) has a 100, b 100, c 24 and gives
    // 0.4.
    const float t = (b - std::sqrt(disc)) / (2.0f * a);
    if (t < 0.0f || t > 1.0f)
        return false;
    m_fRayHitFraction = t;
    return true;
}

bool PhysicsMan::TestRayBox()
{
    const int s = m_bTestSwapped ? 0 : 1;
    const PhysicsAvatar& B = *m_pA[s];
    QOR_CHECK(B.m_fAngle == 0.0f, "m_pA[1]->GetAngle()==0.0f");
    const float w = m_aSummary[s].fHalfW, h = m_aSummary[s].fHalfH;
    const XVector2f S = m_vRayFrom, E = m_vRayTo;
    const XVector2f c = B.m_vPos;
    if (S.x >= c.x - w && S.x <= c.x + w && S.y >= c.y - h && S.y <= c.y + h)
    {
        m_fRayHitFraction = 0.0f;
        return true;
    }
    const XVector2f D{E.x - S.x, E.y - S.y};
    // 2 stands for no hit so far; it lies past the ray's end, so the test against 1 below rejects
    // it too.
    float t = 2.0f;
    if (D.x != 0.0f)
    {
        // Only the face on the start's side can be the entry. The y faces are tried second and
        // replace t only with a fraction no larger, so the earlier hit remains.
        const float fx = S.x < c.x ? c.x - w : c.x + w;
        const float f = (fx - S.x) / D.x;
        const float y = S.y + D.y * f;
        if (f >= 0.0f && f <= t && y >= c.y - h && y <= c.y + h)
            t = f;
    }
    if (D.y != 0.0f)
    {
        const float fy = S.y < c.y ? c.y - h : c.y + h;
        const float f = (fy - S.y) / D.y;
        const float x = S.x + D.x * f;
        if (f >= 0.0f && f <= t && x >= c.x - w && x <= c.x + w)
            t = f;
    }
    if (t > 1.0f)
        return false;
    m_fRayHitFraction = t;
    return true;
}

// Steps both avatars from their committed to their new poses until the test hits, then narrows the
// moment down by halving. The poses at the start of the step are not tested themselves.
bool PhysicsMan::TestSwept(PhysicsPairTest pTest)
{
    PhysicsAvatar& A = *m_pA[0];
    PhysicsAvatar& B = *m_pA[1];
    const XVector2f tA = A.m_vNewPos, tB = B.m_vNewPos;
    const float aA = A.m_fNewAngle, aB = B.m_fNewAngle;
    const XVector2f D{(tA.x - A.m_vPos.x) - (tB.x - B.m_vPos.x), (tA.y - A.m_vPos.y) - (tB.y - B.m_vPos.y)};
    float L = std::sqrt(D.LengthSquared());
    // A non-finite distance could not be turned into a step count, so the pair gets a single test
    // at its new poses.
    if (!std::isfinite(L))
        L = 0.0f;
    float fSize = SweepSize(m_aSummary[0]);
    const float fSizeB = SweepSize(m_aSummary[1]);
    if (fSizeB < fSize)
        fSize = fSizeB;
    // A shape of no size would divide by zero, a huge distance would loop
    // for ever: the size has a floor and the sub-steps a cap.
    if (!(fSize > 0.001f))
        fSize = 0.001f;
    const float q = L / fSize;
    // A distance of 12 with a size of 5 gives q 2.4 and 3 sub-steps of 4 each.
    const int32_t n = q >= 255.0f ? 256 : static_cast<int32_t>(q) + 1;
    ++m_uSweptPairs;
    if (q >= 255.0f)
        ++m_uSweptCapped;
    const PhysicsPairTest pCounted = pTest;
    auto test = [this, pCounted]() {
        ++m_uSweptTests;
        return (this->*pCounted)();
    };

    auto pose = [&](float t) {
        const float u = 1.0f - t;
        A.m_vNewPos = {A.m_vPos.x * u + tA.x * t, A.m_vPos.y * u + tA.y * t};
        A.SetNewAngle(A.m_fAngle * u + aA * t);
        B.m_vNewPos = {B.m_vPos.x * u + tB.x * t, B.m_vPos.y * u + tB.y * t};
        B.SetNewAngle(B.m_fAngle * u + aB * t);
    };
    // Pixel shapes (descriptors, the landscape) can report an overlap the
    // pair is already leaving; the search then goes on with later sub-steps.
    const bool bPixel = m_aSummary[0].uKind >= kAS_Descriptor || m_aSummary[1].uKind >= kAS_Descriptor;
    m_pGenerator = nullptr;
    bool bAny = false;
    float tLow = 0.0f;
    int32_t k = 1;
    while (k <= n)
    {
        float tHit = -1.0f;
        for (; k <= n; ++k)
        {
            const float t = n == 1 ? 1.0f : float(k) / float(n);
            if (n > 1)
                pose(t);
            if (test())
            {
                tHit = t;
                break;
            }
            tLow = t;
        }
        if (tHit < 0.0f)
            break;
        bAny = true;
        // Counts the halvings from the whole distance: 12 goes to 6, 3, 1.5 and 0.75, so four
        // tests. The circle and box tests return on a miss before they touch the contact list, so
        // the last hit's contacts stand.
        float fHalf = L;
        for (int32_t nGuard = 0; fHalf > 1.0f && nGuard < 64; ++nGuard)
        {
            fHalf *= 0.5f;
            const float t = (tLow + tHit) * 0.5f;
            pose(t);
            if (test())
                tHit = t;
            else
                tLow = t;
        }
        // Runs once after the search, when a test has left the building of its contacts to a
        // generator.
        if (m_pGenerator)
            (this->*m_pGenerator)();
        if (!bPixel || n == 1 || m_nPenetrationCount <= 0)
            break;
        const XVector2f& vNormal = m_aContacts[m_nPenetrationCount - 1].m_vNormal;
        // The normal runs from slot 0 to slot 1 and D is the motion of 0 relative to 1, so a
        // positive product means the two are closing and the contact is kept.
        if (XVector2f::Dot(vNormal, D) > 0.0f)
            break;
        tLow = float(k) / float(n);
        ++k;
    }
    // The sub-steps overwrote the new poses, so the targets are put back; SetNewAngle also
    // restores the direction that belongs to the angle.
    A.m_vNewPos = tA;
    A.SetNewAngle(aA);
    B.m_vNewPos = tB;
    B.SetNewAngle(aB);
    return bAny;
}

bool PhysicsMan::TestOnce(PhysicsPairTest pTest)
{
    // Cleared first so that a generator left by an earlier pair is not run for this one.
    m_pGenerator = nullptr;
    if (!(this->*pTest)())
        return false;
    if (m_pGenerator)
        (this->*m_pGenerator)();
    return true;
}
