// Contacts into velocities: candidate processing through the pair filter,
// the swept test and the contact callback; the contact graph (who presses
// on whom), its strongly connected groups, their ranking from the ground
// side up, the five resolution passes, the final intersection pass and the
// link solver.
#include <algorithm>
#include <cmath>

#include "grubs/Physics/PhysicsMan.h"
#include "xbase/XDebug.h"

namespace
{
// The velocity of the point at offset r from the centre: spin 2 at r (3, 0) adds (0, 6) to the
// avatar's own velocity.
inline XVector2f PointVelocity(const PhysicsAvatar& a, const XVector2f& r)
{
    return {a.m_vVel.x - a.m_fSpin * r.y, a.m_vVel.y + a.m_fSpin * r.x};
}

// A spin that is no longer finite is reported and set to 0, so that it cannot spread to other
// avatars through later contacts.
inline void AddSpin(PhysicsAvatar& a, float f)
{
    a.m_fSpin += f;
    if (!std::isfinite(a.m_fSpin))
    {
        QOR_CHECK(false, "QorFinite(fSpin)");
        a.m_fSpin = 0.0f;
    }
}
} // namespace

// Decides whether avatar a handles its pair with b under the current filter. The a < b cases let a
// pair through from one side alone, so it is not answered twice when both avatars list each other.
bool PhysicsMan::Admits(AvatarIndex_t a, AvatarIndex_t b) const
{
    const PhysicsAvatar& B = m_Pd.m_pAvatarArray[b];
    if (B.m_eShape & kAS_ExcludedBit)
        return false;
    switch (m_eFilter)
    {
    case kFilter_IdentOrder:
        return a < b;
    case kFilter_IdentOrderSim:
        QOR_CHECK(m_Pd.m_pAvatarArray[a].m_uFlags & kAF_Update_Sim, "pB1->GetFlags() & kAF_Update_Sim");
        // A partner outside the simulation is admitted whatever its ident, as the ident order is
        // meant for two simulated avatars.
        return (B.m_uFlags & kAF_Update_Sim) ? a < b : true;
    case kFilter_Any:
        return true;
    case kFilter_SameLevel:
        return B.m_nContactLevel == m_nCurrentLevel && a < b;
    case kFilter_SameLevelSim:
        if (B.m_nContactLevel != m_nCurrentLevel)
            return false;
        return (B.m_uFlags & kAF_Update_Sim) ? a < b : true;
    case kFilter_HigherLevel:
        return B.m_nContactLevel > m_nCurrentLevel;
    }
    return false;
}

// Sets side 1 of the current pair and lets the check's selector choose the test. Side 0 must
// already be set by the caller. Old contacts are dropped, so contacts found afterwards belong to
// this pair.
PhysicsPairTest PhysicsMan::BeginPair(AvatarIndex_t uB, const PhysicsCheck& rCheck)
{
    m_pA[1] = &m_Pd.m_pAvatarArray[uB];
    m_auIdent[1] = uB;
    m_nPenetrationCount = 0;
    bool bSwapped = false;
    PhysicsPairTest pTest = rCheck.m_pSelector(this, rCheck, &bSwapped);
    m_bTestSwapped = bSwapped;
    return pTest;
}

// Sets both sides and chooses the test by SelectPair instead of a prepared check, which is how
// RayCast pairs avatars without a candidate list.
PhysicsPairTest PhysicsMan::SetPair(AvatarIndex_t uA, AvatarIndex_t uB)
{
    m_pA[0] = &m_Pd.m_pAvatarArray[uA];
    m_auIdent[0] = uA;
    m_pA[1] = &m_Pd.m_pAvatarArray[uB];
    m_auIdent[1] = uB;
    m_nPenetrationCount = 0;
    bool bSwapped = false;
    PhysicsPairTest pTest = SelectPair(&bSwapped);
    m_bTestSwapped = bSwapped;
    return pTest;
}

// Runs the swept test on uA's admitted collision candidates and passes the contacts to whichever
// callback is set. Gather and Resolve share this loop and differ in the callback, filter and mode
// they set beforehand.
bool PhysicsMan::ProcessCandidates(AvatarIndex_t uA)
{
    PhysicsAvatar& A = m_Pd.m_pAvatarArray[uA];
    if (A.m_eShape & kAS_ExcludedBit)
        return false;
    m_pA[0] = &A;
    m_auIdent[0] = uA;
    bool bAny = false;
    const int32_t nEnd = A.m_anCandidates[1];
    for (int32_t i = A.m_anCandidates[0]; i >= 0 && i < nEnd && i < int32_t(CANDIDATES_MAX); ++i)
    {
        const PhysicsCheck& rCheck = m_aChecks[i];
        if (!Admits(uA, m_auCandidates[i]) || !rCheck.m_pSelector)
            continue;
        PhysicsPairTest pTest = BeginPair(m_auCandidates[i], rCheck);
        // Contacts left by the test are answered even if it returned false. The callback stands
        // first in the expression so that it still runs once bAny is true.
        if (TestSwept(pTest) || m_nPenetrationCount > 0)
            bAny = RunCallback(uA, rCheck) || bAny;
    }
    return bAny;
}

bool PhysicsMan::RunCallback(AvatarIndex_t uA, const PhysicsCheck& rCheck)
{
    switch (m_eCallback)
    {
    case kCallback_Gather:
        return GatherRecorder(uA);
    case kCallback_Impulse:
        return ImpulseResponse(uA, rCheck, false);
    case kCallback_ImpulseSim:
        return ImpulseResponse(uA, rCheck, true);
    case kCallback_Final:
        return FinalDispatch(uA, rCheck);
    }
    return false;
}

// An avatar's edges are stored as one run, a first index and a count, so the edges of one avatar
// must be added without another's in between. Gather keeps to this.
void PhysicsMan::AddEdge(AvatarIndex_t uFrom, AvatarIndex_t uTo)
{
    // When the array is full the edge is dropped: the contact is still resolved, but the ranking
    // does not know of it.
    if (m_nCollisionCounter >= int32_t(COLLISIONS_MAX))
    {
        ReportOnce(8, false, "m_nCollisionCounter < COLLISIONS_MAX");
        return;
    }
    m_auEdges[m_nCollisionCounter++] = uTo;
    ++m_Pd.m_aWork[uFrom].m_nEdgeCount;
}

// Records an edge from A to B when B's contact point moves against the normal, that is, into A: a
// box falling at (0, -3) onto a floor with normal (0, 1) gives -3. One such contact is enough, so
// the remaining ones are discarded.
bool PhysicsMan::GatherRecorder(AvatarIndex_t uA)
{
    const PhysicsAvatar& B = *m_pA[1];
    while (m_nPenetrationCount > 0)
    {
        const PhysicsContact& c = m_aContacts[--m_nPenetrationCount];
        const XVector2f r{c.m_vPoint.x - c.m_vCentreB.x, c.m_vPoint.y - c.m_vCentreB.y};
        const XVector2f vB = PointVelocity(B, r);
        if (XVector2f::Dot(vB, c.m_vNormal) < 0.0f)
        {
            AddEdge(uA, m_auIdent[1]);
            m_nPenetrationCount = 0;
            return true;
        }
    }
    return false;
}

// The same formula as PointVelocity, over the separately kept carried velocities.
XVector2f PhysicsMan::CarriedPointVelocity(AvatarIndex_t u, const XVector2f& r) const
{
    const XVector2f& v = m_avCarriedVel[u];
    const float fSpin = m_afCarriedSpin[u];
    return {v.x - fSpin * r.y, v.y + fSpin * r.x};
}

// Completes a contact from the two avatars of the current pair, so it has to run while m_pA still
// names them. The velocities are read at this moment and include impulses already applied.
void PhysicsMan::FillContact(PhysicsContact& c, bool bSim)
{
    const PhysicsAvatar& A = *m_pA[0];
    const PhysicsAvatar& B = *m_pA[1];
    const XVector2f rA{c.m_vPoint.x - c.m_vCentreA.x, c.m_vPoint.y - c.m_vCentreA.y};
    const XVector2f rB{c.m_vPoint.x - c.m_vCentreB.x, c.m_vPoint.y - c.m_vCentreB.y};
    const XVector2f vA = PointVelocity(A, rA), vB = PointVelocity(B, rB);
    const XVector2f vRel{vB.x - vA.x, vB.y - vA.y};
    // Positive while the bodies close in: a relative velocity (0, -3) along normal (0, 1) gives 3.
    c.m_fApproachSpeed = -XVector2f::Dot(vRel, c.m_vNormal);
    // Inside the step, the same measure from the velocities the pair came
    // in with; outside it (explorations between steps) there is nothing
    // newer than the bodies' velocities.
    c.m_fCarriedSpeed = c.m_fApproachSpeed;
    if (m_bCanAppendInteractions)
    {
        const AvatarIndex_t uA = m_auIdent[0], uB = m_auIdent[1];
        if (uA < AVATARS_MAX && uB < AVATARS_MAX)
        {
            const XVector2f cA = CarriedPointVelocity(uA, rA), cB = CarriedPointVelocity(uB, rB);
            c.m_fCarriedSpeed = -XVector2f::Dot({cB.x - cA.x, cB.y - cA.y}, c.m_vNormal);
        }
    }
    PhysicsPairWeights(A.m_fMass, B.m_fMass, c.m_fInvMassA, c.m_fInvMassB);
    PhysicsPairWeights(A.m_fMomentOfInertia, B.m_fMomentOfInertia, c.m_fInvMomentA, c.m_fInvMomentB);
    c.m_fElasticityA = A.m_fElasticity;
    c.m_fElasticityB = B.m_fElasticity;
    c.m_fFrictionA = A.m_fWorkingFriction;
    c.m_fFrictionB = B.m_fWorkingFriction;
    (void)bSim;
}

// Takes the contacts from last to first: the handler may claim one, otherwise a normal impulse and
// then friction are applied. Velocities change at once, and FillContact reads them afresh, so the
// next contact already sees the effect of this one. Returns whether there were contacts, even if
// none needed an impulse.
bool PhysicsMan::ImpulseResponse(AvatarIndex_t, const PhysicsCheck& rCheck, bool bSim)
{
    PhysicsAvatar& A = *m_pA[0];
    PhysicsAvatar& B = *m_pA[1];
    const bool bAny = m_nPenetrationCount > 0;
    while (m_nPenetrationCount > 0)
    {
        PhysicsContact& c = m_aContacts[--m_nPenetrationCount];
        FillContact(c, bSim);
        if (rCheck.m_pHandler)
        {
            // For a swapped check the handler gets the contact with its sides exchanged, and it is
            // turned back afterwards because the impulse code below expects A first.
            if (rCheck.m_uSwapped)
                c.Flip();
            c.m_nMode = m_nContactMode;
            // A handler that returns true takes over the pair: this contact and those not yet
            // reached get no impulse, while impulses already applied stay.
            if (rCheck.m_pHandler(&c))
            {
                m_nPenetrationCount = 0;
                return true;
            }
            if (rCheck.m_uSwapped)
                c.Flip();
        }
        // Avatars outside the simulation get zero weights and act as immovable. This comes after
        // the handler, which therefore sees the original weights.
        if (bSim)
        {
            if (!(A.m_uFlags & kAF_Update_Sim))
                c.m_fInvMassA = c.m_fInvMomentA = 0.0f;
            if (!(B.m_uFlags & kAF_Update_Sim))
                c.m_fInvMassB = c.m_fInvMomentB = 0.0f;
        }
        // Mode 6 informs the handler but applies no impulse.
        if (m_nContactMode == 6)
            continue;
        const XVector2f n = c.m_vNormal;
        // Negative while closing; a contact that is separating or resting needs no impulse.
        const float vn = -c.m_fApproachSpeed;
        if (!(vn < 0.0f))
            continue;
        const XVector2f rA{c.m_vPoint.x - c.m_vCentreA.x, c.m_vPoint.y - c.m_vCentreA.y};
        const XVector2f rB{c.m_vPoint.x - c.m_vCentreB.x, c.m_vPoint.y - c.m_vCentreB.y};
        const XVector2f vA = PointVelocity(A, rA), vB = PointVelocity(B, rB);
        const XVector2f vRel{vB.x - vA.x, vB.y - vA.y};
        const float wA = c.m_fInvMassA, wB = c.m_fInvMassB, iA = c.m_fInvMomentA, iB = c.m_fInvMomentB;
        const float cA = XVector2f::Cross(rA, n), cB = XVector2f::Cross(rB, n);
        // How much the closing speed changes per unit of impulse, turning included. Zero means
        // that neither side can move, and the division below must be skipped.
        const float D = wA + wB + cA * cA * iA + cB * cB * iB;
        if (D == 0.0f)
            continue;
        const float fElasticity = c.m_fElasticityA < c.m_fElasticityB ? c.m_fElasticityA : c.m_fElasticityB;
        // Modes 4 and up use the restitution of the current Resolve pass; lower modes use the less
        // elastic of the two bodies, scaled by m_fRestitutionFactor.
        const float e = m_nContactMode >= 4 ? m_fRestitution : m_fRestitutionFactor * fElasticity;
        // Two equal bodies meeting head on with weights 0.5, vn -4 and e 0 have D 1 and P -4: A
        // changes by -2n and B by +2n, which leaves no closing speed. With e -0.8 just a fifth of
        // it is removed.
        const float P = (1.0f + e) * vn / D;
        A.AddVelocity({P * wA * n.x, P * wA * n.y});
        AddSpin(A, P * cA * iA);
        B.SubVelocity({P * wB * n.x, P * wB * n.y});
        AddSpin(B, -(P * cB * iB));

        const XVector2f t{-n.y, n.x};
        // Friction works on the relative velocity from before the normal impulse, since vRel was
        // taken above.
        const float vt = XVector2f::Dot(vRel, t);
        const float dA = XVector2f::Cross(rA, t), dB = XVector2f::Cross(rB, t);
        const float Dt = wA + wB + dA * dA * iA + dB * dB * iB;
        if (!(Dt > 0.0f))
            continue;
        const float mu = c.m_fFrictionA * c.m_fFrictionB;
        // Friction may not exceed mu times the normal impulse: mu 0.5 and P -4 allow -2..2, so a
        // Pt of 3 becomes 2. P is normally negative, which makes mu * P the lower bound; the swap
        // keeps lo <= hi in other cases.
        float lo = mu * P, hi = -mu * P;
        if (lo > hi)
        {
            const float s = lo;
            lo = hi;
            hi = s;
        }
        float Pt = vt / Dt;
        if (Pt < lo)
            Pt = lo;
        if (Pt > hi)
            Pt = hi;
        A.AddVelocity({Pt * wA * t.x, Pt * wA * t.y});
        AddSpin(A, Pt * dA * iA);
        B.SubVelocity({Pt * wB * t.x, Pt * wB * t.y});
        AddSpin(B, -(Pt * dB * iB));
    }
    return bAny;
}

// Reports contacts to the handler without changing velocities. A swapped check is skipped and its
// contacts discarded. The result is true if the handler returned true for at least one contact.
bool PhysicsMan::FinalDispatch(AvatarIndex_t, const PhysicsCheck& rCheck)
{
    if (!rCheck.m_pHandler || rCheck.m_uSwapped)
    {
        m_nPenetrationCount = 0;
        return false;
    }
    bool bAny = false;
    while (m_nPenetrationCount > 0)
    {
        PhysicsContact& c = m_aContacts[--m_nPenetrationCount];
        FillContact(c, m_bSimulationRunning != 0);
        c.m_nMode = 6;
        bAny = rCheck.m_pHandler(&c) || bAny;
    }
    return bAny;
}

// Builds the contact graph for the step. For each active avatar the contact edges come first and
// the link edges directly after them, so that both form the single run that starts at
// m_nFirstEdge; the avatar is integrated once its edges are recorded.
void PhysicsMan::Gather()
{
    m_eCallback = kCallback_Gather;
    m_eFilter = kFilter_Any;
    m_nContactMode = 1;
    m_nCollisionCounter = 0;
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        const AvatarIndex_t u = m_auActiveIdents[k];
        PhysicsAvatar& a = *m_apActive[k];
        PhysicsWork& w = m_Pd.m_aWork[u];
        a.ResetNewState();
        w.m_nFirstEdge = m_nCollisionCounter;
        w.m_nEdgeCount = 0;
        a.m_uFlags &= ~kAF_OnStack;
        // -1 marks an avatar as not yet visited, which Group and Visit depend on.
        a.m_nContactLevel = -1;
        a.m_nLowLink = -1;
        ProcessCandidates(u);
        AddLinkEdges(u);
        a.Integrate();
    }
}

// Tarjan's algorithm for strongly connected components: avatars that press on one another in a
// circle end up in one group. m_nContactLevel serves here as the visiting number and gets its real
// meaning in Rank. The recursion can go as deep as the longest chain of unvisited avatars.
void PhysicsMan::Visit(AvatarIndex_t v)
{
    PhysicsAvatar& a = m_Pd.m_pAvatarArray[v];
    const PhysicsWork& w = m_Pd.m_aWork[v];
    a.m_nContactLevel = a.m_nLowLink = m_nTarjan++;
    if (m_nStackTop >= int32_t(AVATARS_MAX))
    {
        ReportOnce(16, false, "m_nStackTop< AVATARS_MAX");
        return;
    }
    m_auStack[m_nStackTop++] = v;
    a.m_uFlags |= kAF_OnStack;
    const int32_t nFirst = w.m_nFirstEdge, nEnd = w.m_nFirstEdge + w.m_nEdgeCount;
    for (int32_t e = nFirst; e >= 0 && e < nEnd && e < int32_t(COLLISIONS_MAX); ++e)
    {
        const AvatarIndex_t t = m_auEdges[e];
        PhysicsAvatar& b = m_Pd.m_pAvatarArray[t];
        if (b.m_nContactLevel == -1)
        {
            Visit(t);
            if (b.m_nLowLink < a.m_nLowLink)
                a.m_nLowLink = b.m_nLowLink;
        }
        else if (b.m_uFlags & kAF_OnStack)
        {
            // An avatar still on the stack belongs to a group that is not closed yet, so the edge
            // leads back into it. One visited but off the stack is in a finished group and is
            // ignored.
            if (b.m_nContactLevel < a.m_nLowLink)
                a.m_nLowLink = b.m_nContactLevel;
        }
    }
    // No edge leads further back than v, so v and what lies above it on the stack form a group. If
    // A and B press on each other, A gets number 0 and B number 1 with low link 0; B closes
    // nothing, and on return A takes both off the stack.
    if (a.m_nContactLevel == a.m_nLowLink)
    {
        const int32_t k = m_nGroupCount;
        m_aGroups[k] = {static_cast<uint16_t>(m_nMemberCount), 0};
        while (m_nStackTop > 0)
        {
            const AvatarIndex_t p = m_auStack[--m_nStackTop];
            PhysicsAvatar& pa = m_Pd.m_pAvatarArray[p];
            pa.m_uFlags &= ~kAF_OnStack;
            pa.m_uGroup = static_cast<uint16_t>(k);
            if (m_nMemberCount < int32_t(AVATARS_MAX))
            {
                m_auMembers[m_nMemberCount++] = p;
                ++m_aGroups[k].uCount;
            }
            else
                ReportOnce(32, false, "m_uSCCContentTop< AVATARS_MAX");
            if (p == v)
                break;
        }
        ++m_nGroupCount;
    }
}

// Needs the -1 marks and the edges from Gather. Starting from each unvisited avatar reaches those
// that no edge leads to.
void PhysicsMan::Group()
{
    m_nTarjan = 0;
    m_nGroupCount = 0;
    m_nMemberCount = 0;
    m_nStackTop = 0;
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
        if (m_apActive[k]->m_nContactLevel == -1)
            Visit(m_auActiveIdents[k]);
}

// Reduces the avatar edges to edges between groups, leaving out those inside a group and
// duplicates. m_auMarker[g] remembers the last group that added an edge to g, so two members of
// group 3 pressed by group 5 yield the edge 3 to 5 once, with no clearing between groups.
void PhysicsMan::BuildGroupGraph()
{
    for (int32_t g = 0; g < int32_t(AVATARS_MAX); ++g)
        m_auMarker[g] = 0xFFFF;
    m_nGroupEdgeCount = 0;
    for (int32_t k = 0; k < m_nGroupCount; ++k)
    {
        m_aGroupGraph[k] = {static_cast<uint16_t>(m_nGroupEdgeCount), 0};
        const GroupSpan& gr = m_aGroups[k];
        for (int32_t m = gr.uFirst; m < gr.uFirst + gr.uCount; ++m)
        {
            const PhysicsWork& w = m_Pd.m_aWork[m_auMembers[m]];
            const int32_t nEnd = w.m_nFirstEdge + w.m_nEdgeCount;
            for (int32_t e = w.m_nFirstEdge; e >= 0 && e < nEnd && e < int32_t(COLLISIONS_MAX); ++e)
            {
                const int32_t g = m_Pd.m_pAvatarArray[m_auEdges[e]].m_uGroup;
                if (g >= m_nGroupCount || g == k || m_auMarker[g] == k)
                    continue;
                if (m_nGroupEdgeCount >= int32_t(COLLISIONS_MAX))
                {
                    ReportOnce(64, false, "m_uSCCGraphTop < COLLISIONS_MAX");
                    continue;
                }
                m_auMarker[g] = static_cast<uint16_t>(k);
                m_auGroupEdges[m_nGroupEdgeCount++] = static_cast<uint16_t>(g);
                ++m_aGroupGraph[k].uCount;
            }
        }
    }
}

// The length of the longest chain of groups pressing on k, counting k itself. Each result is kept
// and marked, so a group is worked out once. The recursion ends because the groups are strongly
// connected components and cannot form a circle among themselves.
int32_t PhysicsMan::Depth(int32_t k)
{
    if (m_auMarker[k])
        return m_anDepth[k];
    m_auMarker[k] = 1;
    int32_t d = 1;
    const GroupSpan& gg = m_aGroupGraph[k];
    for (int32_t e = gg.uFirst; e < gg.uFirst + gg.uCount; ++e)
    {
        const int32_t s = 1 + Depth(m_auGroupEdges[e]);
        if (s > d)
            d = s;
    }
    m_anDepth[k] = d;
    return d;
}

// Turns the group depths into contact levels. For two boxes stacked on the ground, the top box
// gets 1, the lower one 2 and the ground 3. This must follow BuildGroupGraph, because m_auMarker
// is cleared and used anew as the visited mark of Depth.
void PhysicsMan::Rank()
{
    m_nMaxDepth = 1;
    for (int32_t g = 0; g < int32_t(AVATARS_MAX); ++g)
    {
        m_auMarker[g] = 0;
        m_anDepth[g] = 1;
    }
    for (int32_t k = 0; k < m_nGroupCount; ++k)
    {
        const int32_t d = Depth(k);
        if (d > m_nMaxDepth)
            m_nMaxDepth = d;
    }
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        PhysicsAvatar& a = *m_apActive[k];
        // An avatar without a positive mass goes to the highest level whatever presses on it, so
        // Resolve takes it first and the others settle against it.
        a.m_nContactLevel = a.m_fMass <= 0.0f ? m_nMaxDepth : (a.m_uGroup < m_nGroupCount ? m_anDepth[a.m_uGroup] : 1);
    }
}

// Settles the levels from the highest down, so that lower levels come to rest against what
// supports them. Five passes run over the levels with four rounds at each: integrate, solve the
// level within itself, then against the higher ones. It needs the levels from Rank.
void PhysicsMan::Resolve()
{
    const int32_t nActive = m_Pd.m_nActiveCount;
    const bool bSim = m_bSimulationRunning != 0;
    // A negative restitution removes part of the closing speed, so early passes spread the load
    // gently. The five passes use -0.8, -0.5, -0.2, 0 and 0, the sum being capped at 0.
    m_fRestitution = -0.8f;
    m_eCallback = bSim ? kCallback_ImpulseSim : kCallback_Impulse;

    // The active positions by level, highest first, each level in active
    // order (a stable counting sort): a level's avatars are one run, and the
    // avatars at or above a level are a prefix.
    int32_t anStart[AVATARS_MAX + 2];
    for (int32_t l = 0; l <= m_nMaxDepth + 1; ++l)
        anStart[l] = 0;
    for (int32_t k = 0; k < nActive; ++k)
    {
        const int32_t l = m_apActive[k]->m_nContactLevel;
        // The highest level maps to run 1: with a maximum of 3, levels 3, 2 and 1 go to runs 1, 2
        // and 3.
        ++anStart[l >= 1 && l <= m_nMaxDepth ? m_nMaxDepth - l + 1 : 0];
    }
    // Slot 0 collects levels outside 1..max (none normally), which take no
    // part; the runs follow it from the highest level down.
    int32_t nSum = 0;
    // Counts become start positions: counts 0, 1, 2, 4 turn into starts 0, 0, 1, 3, and the entry
    // after the last run gets the total 7, so run r spans anStart[r] up to anStart[r + 1].
    for (int32_t l = 0; l <= m_nMaxDepth; ++l)
    {
        const int32_t n = anStart[l];
        anStart[l] = nSum;
        nSum += n;
    }
    anStart[m_nMaxDepth + 1] = nSum;
    int32_t anFill[AVATARS_MAX + 2];
    // Filling advances the positions, so it works on a copy; anStart is still needed by the
    // passes.
    for (int32_t l = 0; l <= m_nMaxDepth + 1; ++l)
        anFill[l] = anStart[l];
    int32_t anOrder[AVATARS_MAX];
    for (int32_t k = 0; k < nActive; ++k)
    {
        const int32_t l = m_apActive[k]->m_nContactLevel;
        anOrder[anFill[l >= 1 && l <= m_nMaxDepth ? m_nMaxDepth - l + 1 : 0]++] = k;
    }

    for (int32_t nPass = 0; nPass < 5; ++nPass)
    {
        for (m_nCurrentLevel = m_nMaxDepth; m_nCurrentLevel >= 1; --m_nCurrentLevel)
        {
            const int32_t nRun = m_nMaxDepth - m_nCurrentLevel + 1;
            const int32_t nFirst = anStart[nRun], nEnd = anStart[nRun + 1];
            for (int32_t nIter = 0; nIter < 4; ++nIter)
            {
                // Every avatar at this level or above (the levels above are
                // frozen in the last pass but still move on).
                for (int32_t i = anStart[1]; i < nEnd; ++i)
                    m_apActive[anOrder[i]]->Integrate();
                // Pairs within the level come first, under the ident order that keeps them from
                // being solved from both sides.
                m_eFilter = bSim ? kFilter_SameLevelSim : kFilter_SameLevel;
                m_nContactMode = 5;
                for (int32_t i = nFirst; i < nEnd; ++i)
                {
                    SolveLinks(m_auActiveIdents[anOrder[i]]);
                    ProcessCandidates(m_auActiveIdents[anOrder[i]]);
                }
                // Then the level is set against the ones above it in rank. Partners there still
                // give way in the first four passes; in the last they are already immovable and
                // this level takes the whole correction.
                m_eFilter = kFilter_HigherLevel;
                m_nContactMode = 4;
                for (int32_t i = nFirst; i < nEnd; ++i)
                    if (m_apActive[anOrder[i]]->m_uFlags & kAF_InUse)
                    {
                        SolveLinks(m_auActiveIdents[anOrder[i]]);
                        ProcessCandidates(m_auActiveIdents[anOrder[i]]);
                    }
            }
            // Once a level has finished its last pass it is frozen, before the next lower level is
            // solved against it.
            if (nPass == 4)
                for (int32_t i = nFirst; i < nEnd; ++i)
                    m_apActive[anOrder[i]]->MakeImmovable();
        }
        m_fRestitution += 0.3f;
        if (m_fRestitution > 0.0f)
            m_fRestitution = 0.0f;
    }
    // Level 0 lies below the ranked levels, so while kFilter_HigherLevel stays set, Admits accepts
    // partners of level 1 and up.
    m_nCurrentLevel = 0;
    // Outside the simulation, an avatar that moved no more than 1e-5 in this step but still has
    // speed is stopped, so it does not carry along a velocity that its contacts hold back.
    if (!bSim)
    {
        for (int32_t k = 0; k < nActive; ++k)
        {
            PhysicsAvatar& a = *m_apActive[k];
            const XVector2f d{a.m_vNewPos.x - a.m_vPos.x, a.m_vNewPos.y - a.m_vPos.y};
            if (d.LengthSquared() <= 1e-10f && a.m_vVel.LengthSquared() > 1e-10f)
                a.m_vVel = {0.0f, 0.0f};
        }
    }
}

// Reports the intersection candidates at the resolved poses to their handlers, in mode 6 and so
// without impulses. The filter is not set here: the one in force at the call decides which pairs
// Admits lets through.
void PhysicsMan::FinalIntersections()
{
    m_eCallback = kCallback_Final;
    m_nContactMode = 6;
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        const AvatarIndex_t uA = m_auActiveIdents[k];
        PhysicsAvatar& A = *m_apActive[k];
        if (A.m_eShape & kAS_ExcludedBit)
            continue;
        const PhysicsWork& w = m_Pd.m_aWork[uA];
        m_pA[0] = &A;
        m_auIdent[0] = uA;
        for (int32_t i = w.m_anIntersections[0]; i >= 0 && i < w.m_anIntersections[1] && i < int32_t(CANDIDATES_MAX);
             ++i)
        {
            const PhysicsCheck& rCheck = m_aChecks[i];
            if (!Admits(uA, m_auCandidates[i]) || !rCheck.m_pSelector)
                continue;
            PhysicsPairTest pTest = BeginPair(m_auCandidates[i], rCheck);
            TestOnce(pTest);
            FinalDispatch(uA, rCheck);
        }
    }
}

// Links ----------------------------------------------------------------------

namespace
{
// Turns the anchor by the avatar's direction vector and adds the new position: with direction (0,
// 1), an anchor (2, 0) lies 2 above the centre.
XVector2f WorldAnchor(const PhysicsAvatar& a, const XVector2f& v)
{
    return {a.m_vNewPos.x + (a.m_vDir.x * v.x - a.m_vDir.y * v.y), a.m_vNewPos.y + (a.m_vDir.y * v.x + a.m_vDir.x * v.y)};
}
} // namespace

// The partner of S in a link and both anchors in the world at the new poses.
bool PhysicsMan::LinkEnds(AvatarIndex_t uS, int32_t nLink, AvatarIndex_t& rP, XVector2f& rS, XVector2f& rPt) const
{
    const PhysicsLink& l = m_Pd.m_aLinks[nLink];
    const bool bA = l.m_uA == uS;
    rP = bA ? l.m_uB : l.m_uA;
    // On false rP has been written but the anchors have not, so the caller must not use them.
    if (rP >= AVATARS_MAX)
        return false;
    rS = WorldAnchor(m_Pd.m_pAvatarArray[uS], bA ? l.m_vAnchorA : l.m_vAnchorB);
    rPt = WorldAnchor(m_Pd.m_pAvatarArray[rP], bA ? l.m_vAnchorB : l.m_vAnchorA);
    return true;
}

// Both anchors where the avatars stand at the start of the step (the
// anchors turned by the new angle: a link's anchors turn little in a step,
// and the rope's sit at the centres).
void PhysicsMan::LinkEndsNow(AvatarIndex_t uS, int32_t nLink, XVector2f& rS, XVector2f& rP) const
{
    // The partner index is not checked here, so LinkEnds must have accepted the link first, as in
    // SolveLinks.
    const PhysicsLink& l = m_Pd.m_aLinks[nLink];
    const bool bA = l.m_uA == uS;
    const PhysicsAvatar& S = m_Pd.m_pAvatarArray[uS];
    const PhysicsAvatar& P = m_Pd.m_pAvatarArray[bA ? l.m_uB : l.m_uA];
    const XVector2f aS = bA ? l.m_vAnchorA : l.m_vAnchorB, aP = bA ? l.m_vAnchorB : l.m_vAnchorA;
    rS = {S.m_vPos.x + (S.m_vDir.x * aS.x - S.m_vDir.y * aS.y), S.m_vPos.y + (S.m_vDir.y * aS.x + S.m_vDir.x * aS.y)};
    rP = {P.m_vPos.x + (P.m_vDir.x * aP.x - P.m_vDir.y * aP.y), P.m_vPos.y + (P.m_vDir.y * aP.x + P.m_vDir.x * aP.y)};
}

// Applies one impulse per admitted link of uS, which damps the motion along the link and pulls
// back a stretched one. The link vector d is not normalised: speeds along it carry a factor of its
// length, and the denominator's q makes up for that.
void PhysicsMan::SolveLinks(AvatarIndex_t uS)
{
    PhysicsAvatar& S = m_Pd.m_pAvatarArray[uS];
    for (uint32_t slot = 0; slot < kAvatarLinkSlots; ++slot)
    {
        // Links fill the slots from the front, so a negative entry ends the list; an index beyond
        // the link count is merely skipped.
        const int32_t nLink = S.m_anLinks[slot];
        if (nLink < 0)
            break;
        if (nLink >= m_Pd.m_nLinkCount)
            continue;
        AvatarIndex_t uP;
        XVector2f wS, wP;
        // Links pass the same filter as contacts, so a link within a level is solved from one end.
        if (!LinkEnds(uS, nLink, uP, wS, wP) || !Admits(uS, uP))
            continue;
        const PhysicsLink& l = m_Pd.m_aLinks[nLink];
        PhysicsAvatar& P = m_Pd.m_pAvatarArray[uP];
        // The impulse acts at the midpoint of the link, one common point from which both lever
        // arms are measured.
        const XVector2f m{(wS.x + wP.x) * 0.5f, (wS.y + wP.y) * 0.5f};
        const XVector2f d{wP.x - wS.x, wP.y - wS.y};
        const float q = d.LengthSquared();
        const float L2 = l.m_fLength * l.m_fLength;
        // A rest length of 0 has no ratio to work with.
        if (!(q > 0.0f) || !(L2 > 0.0f))
            continue;
        // The squared length relative to the rest length. At rest length 2, a distance of 1 gives
        // qq 0.25, so s 0.25 and e 0: slack, lightly damped. A distance of 3 gives 2.25, so s 1
        // and e 1.25: fully damped and pulled back.
        const float qq = q / L2;
        const float s = qq < 1.0f ? qq : 1.0f;
        const float e = qq - 1.0f > 0.0f ? qq - 1.0f : 0.0f;
        float wSm, wPm, iS, iP;
        PhysicsPairWeights(S.m_fMass, P.m_fMass, wSm, wPm);
        PhysicsPairWeights(S.m_fMomentOfInertia, P.m_fMomentOfInertia, iS, iP);
        const XVector2f rS{m.x - S.m_vNewPos.x, m.y - S.m_vNewPos.y};
        const XVector2f rP{m.x - P.m_vNewPos.x, m.y - P.m_vNewPos.y};
        const XVector2f vS = PointVelocity(S, rS), vP = PointVelocity(P, rP);
        const float vn = XVector2f::Dot({vP.x - vS.x, vP.y - vS.y}, d);
        // The stiffness depends on whether the ends separate or approach, and matters just for a
        // stretched link, since e is 0 otherwise.
        const float k = vn > 0.0f ? l.m_fStiffApart : l.m_fStiffTogether;
        const float cS = XVector2f::Cross(rS, d), cP = XVector2f::Cross(rP, d);
        const float fDen = (wSm + wPm) * q + cS * cS * iS + cP * cP * iP;
        // Two immovable partners: nothing can move.
        if (fDen == 0.0f)
            continue;
        // With weights 0.5 each, no turning, d (3, 0), rest length 2, vn 6 and k 4, fDen is 9 and
        // Pv is (6 + 5) / 9, about 1.22.
        float Pv = (vn * s + k * e) / fDen;
        // The new poses come from the velocities, so d already holds this
        // step's motion, and a partner swinging across the link at speed u
        // shows an apparent separation of about u^2 along it. Taking all of
        // vn away would pull the new poses to about L - u^2 / 2L, and a
        // slack link's damping would keep what was lost: a fast swing
        // would shorten the rope every step. So an impulse that pulls the
        // partners together stops at the distance that keeps the link's
        // length: the rest length, or the distance they stand at now when
        // that is shorter (the damping of a slack link never draws it in
        // further). Pushing apart is left as the formula gives it.
        if (Pv > 0.0f)
        {
            XVector2f nS, nP;
            LinkEndsNow(uS, nLink, nS, nP);
            const XVector2f d0{nP.x - nS.x, nP.y - nS.y};
            const float fFloor = std::min(l.m_fLength, d0.Length());
            // The impulse that moves the new poses along d to that distance
            // (each unit of impulse changes vn by fDen).
            const float fPull = (q - fFloor * std::sqrt(q)) / fDen;
            // In the example above, ends now standing 2 apart give fPull (9 - 2 * 3) / 9, a third.
            // Each end then changes speed by 0.5, which brings the new distance from 3 to 2. When
            // the new distance is already below the floor, fPull is negative and the pull becomes
            // 0 instead of a push.
            Pv = std::min(Pv, std::max(fPull, 0.0f));
        }
        S.AddVelocity({Pv * wSm * d.x, Pv * wSm * d.y});
        AddSpin(S, Pv * cS * iS);
        P.SubVelocity({Pv * wPm * d.x, Pv * wPm * d.y});
        AddSpin(P, -(Pv * cP * iP));
    }
}

// A partner moving away along the link pulls on uS, so it gets an edge just like a body pressing
// on uS in GatherRecorder. Hanging loads thus count in the ranking, and the carrying side ends on
// a higher level unless the two fall into one group.
void PhysicsMan::AddLinkEdges(AvatarIndex_t uS)
{
    const PhysicsAvatar& S = m_Pd.m_pAvatarArray[uS];
    for (uint32_t slot = 0; slot < kAvatarLinkSlots; ++slot)
    {
        const int32_t nLink = S.m_anLinks[slot];
        if (nLink < 0)
            break;
        if (nLink >= m_Pd.m_nLinkCount)
            continue;
        AvatarIndex_t uP;
        XVector2f wS, wP;
        if (!LinkEnds(uS, nLink, uP, wS, wP))
            continue;
        const XVector2f d{wP.x - wS.x, wP.y - wS.y};
        if (XVector2f::Dot(m_Pd.m_pAvatarArray[uP].m_vVel, d) > 0.0f)
            AddEdge(uS, uP);
    }
}
