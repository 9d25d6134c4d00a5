// What the physics answers outside the step: rays cast through the world,
// explorations of what overlaps one avatar under an explorer sensor, and
// the blast of an explosion delivered as a story to every avatar in range.
#include <cmath>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/BaseEntity.h"
#include "xbase/XDebug.h"

// The result is the fraction of the way from vFrom to vTo at the nearest hit, or -1 for none;
// pResult has a meaning only when the result is not -1. The broadphase returns what touches the
// ray's bounding box, then the ray avatar is paired with one candidate after another through
// SetPair, and the pair test leaves its fraction in m_fRayHitFraction.
float PhysicsMan::RayCast(const XVector2f& vFrom, const XVector2f& vTo, uint32_t uSensor, uint32_t uMask,
                          RayCastResult* pResult)
{
    if (!m_RayAvatar.IsValid())
        return -1.0f;
    // This scratch buffer is shared with ApplyExplosion, so what it holds lasts until the next
    // query.
    int32_t* pFound = m_pStore->m_anQuery;
    const float fMinX = vFrom.x < vTo.x ? vFrom.x : vTo.x, fMaxX = vFrom.x < vTo.x ? vTo.x : vFrom.x;
    const float fMinY = vFrom.y < vTo.y ? vFrom.y : vTo.y, fMaxY = vFrom.y < vTo.y ? vTo.y : vFrom.y;
    // The upper bounds go first: a ray from (5, 2) to (1, 8) asks for 5, 8, 1, 2. At most
    // kQueryMax avatars come back.
    const int32_t nFound = m_Broadphase.Query(fMaxX, fMaxY, fMinX, fMinY, pFound, kQueryMax);
    m_vRayFrom = vFrom;
    m_vRayTo = vTo;
    const AvatarIndex_t uRay = m_RayAvatar.GetIdent();
    // A fraction of 2 lies beyond the end of the ray, so it stands for no hit. m_fRayHitFraction
    // gets the same value before each test, or a pair could inherit the fraction of the one before
    // it.
    float fBest = 2.0f;
    for (int32_t i = 0; i < nFound; ++i)
    {
        const int32_t nB = pFound[i];
        if (nB < 0 || uint32_t(nB) >= AVATARS_MAX || nB == uRay)
            continue;
        const AvatarIndex_t uB = AvatarIndex_t(nB);
        const PhysicsAvatar& B = m_Pd.m_pAvatarArray[uB];
        if (!(B.m_uFlags & kAF_InUse) || (B.m_eShape & kAS_ExcludedBit))
            continue;
        // The category picks one bit of the mask: uMask 5 (binary 101) admits categories 0 and 2.
        // A sensor id outside the table counts as category 0, and the & 31 keeps the shift below
        // the width of the mask.
        const uint32_t uCategory = uSensor < kPMSensorsMax ? m_Pd.m_aWork[uB].m_auCategories[uSensor] : 0;
        if (!(uMask & (1u << (uCategory & 31))))
            continue;
        PhysicsPairTest pTest = SetPair(uRay, uB);
        m_fRayHitFraction = 2.0f;
        if ((this->*pTest)() && m_fRayHitFraction < fBest)
        {
            fBest = m_fRayHitFraction;
            if (pResult)
                pResult->m_Avatar = AvatarHandle(uB, GetKey(uB));
        }
    }
    if (!(fBest <= 1.0f))
        return -1.0f;
    if (pResult)
        pResult->m_vPoint = {vFrom.x * (1.0f - fBest) + vTo.x * fBest, vFrom.y * (1.0f - fBest) + vTo.y * fBest};
    return fBest;
}

bool PhysicsMan::ExploreAvatar(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask)
{
    return Explore(uIdent, uSensor, uMask, false);
}

bool PhysicsMan::ExploreAvatarInPlace(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask)
{
    return Explore(uIdent, uSensor, uMask, true);
}

// The avatar takes on the explorer sensor and mask for the length of this call, gets a fresh
// candidate list, and has the contacts of each intersecting neighbour passed to the handler. The
// result tells whether a test produced a contact, whatever the handlers answered. What is swapped
// in must be put back before returning, since the step works with the same fields.
bool PhysicsMan::Explore(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask, bool bInPlace)
{
    // The sensor indexes 40-entry tables: a wrong id reads nothing.
    if (!QOR_CHECK(uSensor < kPMSensorsMax, "uSensor < kPMSensorsMax"))
        return false;
    // The outcome is not acted on: a sensor of another type is still explored.
    QOR_CHECK(Postmaster_GetSensorType(uSensor) == kSensorType_Explorer,
              "g_uSensorTypes[ sensor ] == kSensorType_Explorer");
    if (uIdent >= AVATARS_MAX)
        return false;
    PhysicsAvatar& A = m_Pd.m_pAvatarArray[uIdent];
    if (!(A.m_uFlags & kAF_InUse))
        return false;
    PhysicsWork& w = m_Pd.m_aWork[uIdent];

    // The avatar's box at its new pose (in place: as it stands).
    if (!bInPlace)
    {
        const float hx = A.m_vHalfExtents.x + m_vMargin.x, hy = A.m_vHalfExtents.y + m_vMargin.y;
        const XVector2f p = A.m_vNewPos;
        // A float outside the range of int32_t has no defined conversion, so the bounds are
        // limited first: 2.5e9 becomes 1000000000. The negated comparison sends a NaN to the lower
        // limit.
        auto clamp = [](float f) {
            return !(f > -1.0e9f) ? -1000000000 : (!(f < 1.0e9f) ? 1000000000 : static_cast<int32_t>(f));
        };
        m_Broadphase.Update(uIdent, clamp(p.x - hx), clamp(p.x + hx), clamp(p.y - hy), clamp(p.y + hy));
    }
    // Only the explored avatar's list is read: the other lists are made
    // current again by the next step's sweep before anything reads them.
    m_Broadphase.FindOverlapsOf(static_cast<int32_t>(uIdent));

    const int32_t nSensor = w.m_nSensor;
    const uint32_t uMaskA = w.m_uMaskA, uMaskB = w.m_uMaskB;
    w.m_nSensor = static_cast<int32_t>(uSensor);
    w.m_uMaskB = uMask;
    w.m_uMaskA = 0;
    // Resetting both cursors gives up the candidate lists built before this call, since the
    // candidate arrays are shared with the step.
    m_nNextCollisionCheck = 0;
    m_nNextIntersectionCheck = static_cast<int32_t>(CANDIDATES_MAX);
    // The explorer only looks: a neighbour that would collide with the
    // avatar in the step (another grub's own sensor) is no candidate here,
    // nor is its handler weighed against the explorer's.
    BuildCandidates(uIdent, true);

    const Callback eCallback = m_eCallback;
    const Filter eFilter = m_eFilter;
    const int32_t nMode = m_nContactMode;
    m_eCallback = kCallback_Final;
    m_eFilter = kFilter_Any;
    m_nContactMode = 7;

    const float fAngle = A.m_fAngle;
    const XVector2f vPos = A.m_vPos;
    // For the tests and handlers the current pose equals the new one; the old values return at the
    // end.
    A.m_fAngle = A.m_fNewAngle;
    A.m_vPos = A.m_vNewPos;

    bool bAny = false;
    m_pA[0] = &A;
    m_auIdent[0] = uIdent;
    for (int32_t i = w.m_anIntersections[0]; i >= 0 && i < w.m_anIntersections[1] && i < int32_t(CANDIDATES_MAX); ++i)
    {
        const PhysicsCheck& rCheck = m_aChecks[i];
        if (!rCheck.m_pSelector)
            continue;
        PhysicsPairTest pTest = BeginPair(m_auCandidates[i], rCheck);
        TestOnce(pTest);
        bAny = bAny || m_nPenetrationCount > 0;
        // Contacts are taken from the last to the first, and the count drops before the handler
        // runs. The handler's answer is ignored here, unlike in FinalDispatch.
        while (m_nPenetrationCount > 0)
        {
            PhysicsContact& c = m_aContacts[--m_nPenetrationCount];
            FillContact(c, m_bSimulationRunning != 0);
            c.m_nMode = 7;
            if (rCheck.m_pHandler)
                rCheck.m_pHandler(&c);
        }
    }

    // In place, the pending new pose is dropped and both poses end as the current one on entry.
    // Otherwise just the current pose goes back and the new one stays for the step.
    if (bInPlace)
    {
        A.m_fAngle = fAngle;
        A.m_vPos = vPos;
        A.m_vNewPos = vPos;
        A.SetNewAngle(fAngle);
    }
    else
    {
        A.m_fAngle = fAngle;
        A.m_vPos = vPos;
    }
    w.m_nSensor = nSensor;
    w.m_uMaskA = uMaskA;
    w.m_uMaskB = uMaskB;
    m_eCallback = eCallback;
    m_eFilter = eFilter;
    m_nContactMode = nMode;
    return bAny;
}

// The range is read from the story, the broadphase gives the avatars touching the square around
// the point, and the distance test at the end decides which of them DeliverBlast serves.
void PhysicsMan::ApplyExplosion(const XVector2f& vPoint, uint32_t uStory)
{
    StoryHooks& story = GetStoryHooks();
    story.SetCurrent(uStory);
    float fRange = 0.0f;
    // A story without a range reaches nothing.
    if (!QOR_CHECK(story.GetNumber("Exp-Range", fRange), "XSUCCEEDED(Result)") || !(fRange >= 0.0f))
        fRange = 0.0f;
    // The current story is shared state, so it is deselected as soon as the range has been read,
    // before the early return.
    story.SetCurrent(~0u);
    if (fRange == 0.0f)
        return;
    int32_t* pFound = m_pStore->m_anQuery;
    const int32_t nFound = m_Broadphase.Query(vPoint.x + fRange, vPoint.y + fRange, vPoint.x - fRange,
                                              vPoint.y - fRange, pFound, kQueryMax);
    const uint32_t uExplosion = Postmaster_GetSensorId("ExplosionSensor");
    for (int32_t i = 0; i < nFound; ++i)
    {
        const int32_t nB = pFound[i];
        if (nB < 0 || uint32_t(nB) >= AVATARS_MAX)
            continue;
        const AvatarIndex_t u = AvatarIndex_t(nB);
        const PhysicsAvatar& a = m_Pd.m_pAvatarArray[u];
        if (!(a.m_uFlags & kAF_InUse))
            continue;
        // Category 0 under the explosion sensor means the avatar takes no blast. If the sensor id
        // is outside the table, nothing is filtered.
        if (uExplosion < kPMSensorsMax && m_Pd.m_aWork[u].m_auCategories[uExplosion] == 0)
            continue;
        const XVector2f d{a.m_vPos.x - vPoint.x, a.m_vPos.y - vPoint.y};
        float s = 1.0f, q = 0.0f;
        XVector2f vPush{0.0f, 0.0f};
        // An avatar centred exactly on the blast has no direction to be pushed in: it keeps s at 1
        // with zero push and torque, and the division by a zero length is avoided.
        if (d.x != 0.0f || d.y != 0.0f)
        {
            XVector2f vSurface;
            AvatarHandle(u, GetKey(u)).GetSurfaceOffset(vPoint, &vSurface);
            s = vSurface.x;
            q = vSurface.y;
            const float k = 1.0f / std::sqrt(d.LengthSquared());
            // The push points from the blast to the avatar and has length s: d (3, 4) with s 2
            // gives k 0.2 and a push of (1.2, 1.6).
            vPush = {d.x * k * s, d.y * k * s};
        }
        if (s < a.m_fRadius + fRange)
            DeliverBlast(u, q, vPush, uStory);
    }
}

// Builds a story on top of uBaseStory for one avatar. The push vector is split into its length and
// unit direction: (1.2, 1.6) becomes range 2 and delta (0.6, 0.8).
void PhysicsMan::DeliverBlast(AvatarIndex_t uIdent, float fTorque, const XVector2f& vPush, uint32_t uBaseStory)
{
    if (uIdent >= AVATARS_MAX)
        return;
    StoryHooks& story = GetStoryHooks();
    StoryHelper* pHelper = story.GetHelper();
    story.Open(pHelper, uBaseStory);
    XVector2f v = vPush;
    const float r = std::sqrt(v.LengthSquared());
    // A push too short to have a direction is left undivided, which also covers a zero length.
    if (r > 0.00001f)
        v = {v.x / r, v.y / r};
    story.AddValue(pHelper, "Shock-Range", r);
    story.AddValue(pHelper, "Push-Range", r);
    story.AddValue(pHelper, "Push-Delta-x", v.x);
    story.AddValue(pHelper, "Push-Delta-y", v.y);
    story.AddValue(pHelper, "Torque", fTorque);
    const uint32_t uStory = story.Close(pHelper);
    if (!QOR_CHECK(uStory != ~0u, "m_StoryId != ~0u"))
        return;
    // The release has to follow the delivery, because the avatar reads the story through its id.
    // After a failed Close there is no id to release.
    m_Pd.m_pAvatarArray[uIdent].DeliverStory(uStory);
    story.Release(uStory);
}
