/*
 * Counts how often each team crosses the finish lines of a match, and takes a grub out of play
 * when its crossing brings the team to the required number. LogicalUpdate fetches the grubs
 * through the hooks and passes each one in play to UpdateTeam, which runs a small state machine
 * per exit and team and calls Finish on the deciding crossing. Positions, counts and states live
 * in m_Ld and travel in snapshots; the meshes and sprites do not, and PostLoad rebuilds them from
 * it.
 */
#include "grubs/World/ExitPointMan.h"

#include <cstring>

#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XSpriteSetResource.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(ExitPointMan, BaseManager, XEntityClass, &CLSID_ExitPointMan, &g_GameUnit)

ExitPointMan* ExitPointMan::c_pTheInstance = nullptr;

namespace
{
ExitPointHooks g_Hooks;

constexpr float kPi = 3.14159265f;
// Seven pieces, 8 units apart, cover -24 to 24 along the line, between the end sprites that
// GetLayout puts at -32 and 32.
constexpr float kLineOffsets[ExitPointMan::kLineMeshes] = {0.0f, 8.0f, -8.0f, 16.0f, -16.0f, 24.0f, -24.0f};

// Which side of the line the grub is on: 1 the exit side, -1 the entry
// side, 0 on the line.
int32_t Side(uint8_t uDirection, float dx, float dy)
{
    float f = 0.0f;
    // With kDir_PosX and the line at x = 100, a grub at 103 has dx = 3 and is on the exit side;
    // with kDir_NegX the same grub is on the entry side.
    switch (uDirection)
    {
    case ExitPointMan::kDir_PosX: f = dx; break;
    case ExitPointMan::kDir_NegX: f = -dx; break;
    case ExitPointMan::kDir_PosY: f = dy; break;
    case ExitPointMan::kDir_NegY: f = -dy; break;
    // An unknown direction reads as standing on the line, which never moves a team on from
    // kState_Near to a side, so no crossing is counted.
    default: return 0;
    }
    return f > 0.0f ? 1 : (f < 0.0f ? -1 : 0);
}
} // namespace

ExitPointHooks& ExitPointMan::GetHooks()
{
    return g_Hooks;
}

void ExitPointMan::ResetHooks()
{
    g_Hooks = ExitPointHooks();
}

ExitPointMan::ExitPointMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // -1 stands for no activity held; Finish and LogicalUpdate both test for it.
    m_Ld.ActivityKey = -1;
}

ExitPointMan::~ExitPointMan()
{
    // Releasing only sets handles to null, so it has no further effect on exits that Shutdown has
    // already cleared.
    for (uint32_t e = 0; e < kMaxExitPoints; ++e)
        ReleaseVisuals(e);
    m_pTeleport = nullptr;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ExitPointMan::Initialise()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Left at zero, the key would look like a held activity whose end time of 0 has passed, and
    // the next update would end activity 0.
    m_Ld.ActivityKey = -1;
}

void ExitPointMan::Shutdown()
{
    for (uint32_t e = 0; e < kMaxExitPoints; ++e)
        ReleaseVisuals(e);
}

// The base task's state follows directly after m_Ld, and LoadData has to read the two in the same
// order.
uint32_t ExitPointMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t ExitPointMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // A count past the table would let every walk read past it.
    if (!QOR_CHECK(m_Ld.NumExitPoints <= kMaxExitPoints, "m_Ld.NumExitPoints <= kMaxExitPoints"))
        m_Ld.NumExitPoints = 0;
    return kSnapshotSize;
}

void ExitPointMan::PostLoad()
{
    // All slots are released, not just those in the loaded count: going from three exits to one,
    // the second and third would otherwise keep their old meshes on show.
    for (uint32_t e = 0; e < kMaxExitPoints; ++e)
        ReleaseVisuals(e);
    for (uint32_t e = 0; e < m_Ld.NumExitPoints; ++e)
    {
        CreateVisuals(e);
        PlaceVisuals(e);
    }
}

// Fills the next slot and raises the count only once its data is complete. When the table is full,
// it returns false and changes nothing.
bool ExitPointMan::AddExitPoint(const float afPosition[3], int8_t nRequiredCrossings, uint8_t uDirection)
{
    // A fifth exit point would be written past the four slots.
    if (!QOR_CHECK(m_Ld.NumExitPoints < kMaxExitPoints, "m_Ld.NumExitPoints < kMaxExitPoints"))
        return false;
    const uint32_t e = m_Ld.NumExitPoints;
    CreateVisuals(e);
    for (uint32_t t = 0; t < kMaxTeams; ++t)
    {
        m_Ld.Crossings[e][t] = 0;
        m_Ld.States[e][t] = kState_Far;
    }
    m_Ld.RequiredCrossings[e] = nRequiredCrossings;
    m_Ld.Directions[e] = uDirection;
    // One teleport effect serves all the exits, so it is made with the first and kept for the
    // later ones; Finish moves it to the grub each time.
    if (!m_pTeleport)
    {
        m_pTeleport = QorNewTask<BaseParticleEffect>();
        if (QOR_CHECK(m_pTeleport != nullptr, "Couldn't create particle effect"))
        {
            m_pTeleport->Initialise();
            if (TaskMan* pTaskMan = TaskMan::GetInstance())
                pTaskMan->AddChild(this, m_pTeleport.Get());
            m_pTeleport->Load("TeleSwapperFireFX");
        }
    }
    std::memcpy(m_Ld.Positions[e], afPosition, sizeof(m_Ld.Positions[e]));
    ++m_Ld.NumExitPoints;
    // Placing reads the stored position and direction, so it has to come after both are written.
    PlaceVisuals(e);
    return true;
}

// Works out where each visual goes without touching any mesh. For position (100, 50) and kDir_PosX
// the arrow is at (110, 50), the ends are at (100, 82) and (100, 18), and the line pieces run from
// y = 26 to y = 74. On an unknown direction it returns false before writing to pOut.
bool ExitPointMan::GetLayout(const float afPosition[3], uint8_t uDirection, ExitPointLayout* pOut)
{
    const float x = afPosition[0], y = afPosition[1], z = afPosition[2];
    switch (uDirection)
    {
    case kDir_PosX: pOut->vArrow = {x + 10.0f, y, z}; pOut->fArrowRotation = 0.0f; break;
    case kDir_NegX: pOut->vArrow = {x - 10.0f, y, z}; pOut->fArrowRotation = kPi; break;
    case kDir_PosY: pOut->vArrow = {x, y + 10.0f, z}; pOut->fArrowRotation = kPi * 0.5f; break;
    case kDir_NegY: pOut->vArrow = {x, y - 10.0f, z}; pOut->fArrowRotation = 4.712389f; break;
    default: QOR_CHECK(false, "Unknown Exit Point direction!"); return false;
    }
    // The direction points across the line, so an exit along x has a line that runs along y.
    const bool bVertical = uDirection == kDir_PosX || uDirection == kDir_NegX;
    if (bVertical)
    {
        pOut->avEnds[0] = {x, y + 32.0f, z};
        pOut->avEnds[1] = {x, y - 32.0f, z};
        pOut->afEndRotations[0] = 0.0f;
        pOut->afEndRotations[1] = kPi;
        pOut->fLineRotation = 0.0f;
    }
    else
    {
        pOut->avEnds[0] = {x + 32.0f, y, z};
        pOut->avEnds[1] = {x - 32.0f, y, z};
        pOut->afEndRotations[0] = kPi * 0.5f;
        pOut->afEndRotations[1] = 4.712389f;
        pOut->fLineRotation = kPi * 0.5f;
    }
    for (uint32_t i = 0; i < kLineMeshes; ++i)
        pOut->avLine[i] = bVertical ? XVector3f{x, y + kLineOffsets[i], z} : XVector3f{x + kLineOffsets[i], y, z};
    return true;
}

// Looks at the arrow and the end sprites only; true says nothing about the line pieces.
bool ExitPointMan::HasVisuals(uint32_t uExit) const
{
    return uExit < kMaxExitPoints && m_aVisuals[uExit].pArrow && m_aVisuals[uExit].pEnds;
}

// An instance that can't be made is reported and the rest are still tried. PlaceVisuals tests each
// handle, so an exit lacking a visual still counts crossings.
void ExitPointMan::CreateVisuals(uint32_t e)
{
    Visuals& v = m_aVisuals[e];
    for (QorPtr<XMeshInstance>& p : v.apLine)
    {
        const HRESULT hRes = GrmCreateInstance<XMeshInstance>("checkedLine", p, nullptr, false);
        if (QOR_CHECK(XSUCCEEDED(hRes) && p, "((HRESULT)(hRes) >= 0)"))
        {
            p->SetScale({3.88f, 3.88f, 1.0f}, false);
            p->PlayAnim(0, true, 1.0f, 0.0f, 0.0f, nullptr);
        }
    }
    const HRESULT hRes = GrmCreateInstance<XMeshInstance>("Arrow", v.pArrow, nullptr, false);
    if (QOR_CHECK(XSUCCEEDED(hRes) && v.pArrow, "((HRESULT)(hRes) >= 0)"))
    {
        v.pArrow->SetScale({6.0f, 6.0f, 1.0f}, false);
        v.pArrow->PlayAnim(0, true, 1.0f, 0.0f, 0.0f, nullptr);
    }
    const HRESULT hSprites = GrmCreateInstance<XSpriteSetInstance>("FinishLine", v.pEnds, nullptr, false);
    QOR_CHECK(XSUCCEEDED(hSprites) && v.pEnds, "((HRESULT)(hRes) >= 0)");
}

void ExitPointMan::PlaceVisuals(uint32_t e)
{
    ExitPointLayout layout;
    if (!GetLayout(m_Ld.Positions[e], m_Ld.Directions[e], &layout))
        return;
    Visuals& v = m_aVisuals[e];
    if (XSpriteSetInstance* pEnds = v.pEnds.Get())
    {
        pEnds->SetFrameCount(1);
        pEnds->SetSpriteCount(2);
        uint32_t n = 0;
        // The frame starts at (0, 1) and spans (1, -1), so it covers the full 0 to 1 range with
        // the second coordinate running from 1 down to 0.
        if (XCoord2f* pCoords = pEnds->GetFrameCoords(&n); pCoords && n >= 1)
            pCoords[0] = {0.0f, 1.0f};
        if (XVector2f* pFrameSizes = pEnds->GetFrameSizes(&n); pFrameSizes && n >= 1)
            pFrameSizes[0] = {1.0f, -1.0f};
        uint8_t* pFrames = pEnds->GetFrameNumbers(&n);
        for (uint32_t i = 0; pFrames && i < n && i < 2; ++i)
            pFrames[i] = 0;
        XCoord3f* pPositions = pEnds->GetPositions(&n);
        // Both limits are needed: n keeps the loop inside the sprite set's array, and 2 keeps it
        // inside the layout's.
        for (uint32_t i = 0; pPositions && i < n && i < 2; ++i)
            pPositions[i] = {layout.avEnds[i].x, layout.avEnds[i].y, layout.avEnds[i].z};
        float* pRotations = pEnds->GetRotations(&n);
        for (uint32_t i = 0; pRotations && i < n && i < 2; ++i)
            pRotations[i] = layout.afEndRotations[i];
        XVector2f* pSizes = pEnds->GetSizes(&n);
        for (uint32_t i = 0; pSizes && i < n && i < 2; ++i)
            pSizes[i] = {7.0f, 4.0f};
    }
    if (XMeshInstance* pArrow = v.pArrow.Get())
    {
        pArrow->SetPosition(layout.vArrow, false);
        pArrow->SetRotation({0.0f, 0.0f, layout.fArrowRotation}, false);
    }
    for (uint32_t i = 0; i < kLineMeshes; ++i)
        if (XMeshInstance* p = v.apLine[i].Get())
        {
            p->SetPosition(layout.avLine[i], false);
            p->SetRotation({0.0f, 0.0f, layout.fLineRotation}, false);
            p->SetVisible(true);
        }
}

void ExitPointMan::ReleaseVisuals(uint32_t e)
{
    Visuals& v = m_aVisuals[e];
    v.pEnds = nullptr;
    v.pArrow = nullptr;
    for (QorPtr<XMeshInstance>& p : v.apLine)
        p = nullptr;
}

int32_t ExitPointMan::LogicalUpdate(uint32_t uNow)
{
    const ExitPointHooks& h = g_Hooks;
    uint32_t uGrubs = h.GetGrubCount();
    if (uGrubs > GrubLimits::kMaxGrubsPerRound)
        uGrubs = GrubLimits::kMaxGrubsPerRound;
    const uint32_t uExits = m_Ld.NumExitPoints <= kMaxExitPoints ? m_Ld.NumExitPoints : 0;
    for (uint32_t e = 0; e < uExits; ++e)
        for (uint32_t s = 0; s < uGrubs; ++s)
        {
            ExitPointGrub g;
            // Each exit asks for the grub afresh, so one that Finish has just taken out of play is
            // skipped at the next exit once the hook reports it so.
            if (!h.GetGrub(s, &g) || !g.bInPlay)
                continue;
            UpdateTeam(e, s, g, uNow);
        }
    // The comparison is strict: an activity due to end at 5000 is still held in an update at 5000
    // and ends in the first one after that.
    if (m_Ld.ActivityKey != -1 && m_Ld.ActivityEndTime < uNow)
    {
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
            pActivities->EndActivity(m_Ld.ActivityKey);
        m_Ld.ActivityKey = -1;
    }
    return 33;
}

// Moves the team's state by at most one step per call. A crossing counts only when the team is
// seen on the entry side and then on the exit side without leaving the circle around the exit
// between the two.
void ExitPointMan::UpdateTeam(uint32_t e, uint32_t uSlot, const ExitPointGrub& g, uint32_t uNow)
{
    // A team number outside the table has no state to keep.
    if (!QOR_CHECK(g.uTeam < kMaxTeams, "team < 4"))
        return;
    // Distances are compared squared, which saves the root; kNearSquared is the square of the
    // radius.
    const float dx = g.x - m_Ld.Positions[e][0], dy = g.y - m_Ld.Positions[e][1];
    const float d2 = dx * dx + dy * dy;
    const int32_t nSide = Side(m_Ld.Directions[e], dx, dy);
    uint8_t& rState = m_Ld.States[e][g.uTeam];
    uint8_t& rCrossings = m_Ld.Crossings[e][g.uTeam];
    switch (rState)
    {
    case kState_Far:
        if (d2 < kNearSquared)
            rState = kState_Near;
        break;
    case kState_Near:
        // Exactly on the line nSide is 0 and the state stays near, until a later call finds the
        // grub on one side.
        if (d2 > kNearSquared)
            rState = kState_Far;
        else if (nSide < 0)
            rState = kState_Entry;
        else if (nSide > 0)
            rState = kState_Exit;
        break;
    case kState_Entry:
        // Distance is tested before the side, so a grub that has already left the circle counts no
        // crossing, whichever side it is on. The crossings made so far are kept.
        if (d2 > kNearSquared)
            rState = kState_Far;
        else if (nSide > 0)
        {
            ++rCrossings;
            rState = kState_Exit;
            if (!WorldIsSimulating())
                g_Hooks.MarkHudChanged();
            // Tested for equality, so with 3 required the third crossing finishes and a fourth
            // only plays the sound. A team that steps back from 3 to 2 and crosses again reaches 3
            // anew and finishes once more.
            if (int32_t(rCrossings) == int32_t(m_Ld.RequiredCrossings[e]))
                Finish(uSlot, g, uNow);
            else
                SoundMan::PlaySound("SoundBankMisc_EXITFX");
        }
        break;
    case kState_Exit:
        if (d2 > kNearSquared)
            rState = kState_Far;
        else if (nSide < 0)
        {
            // Going back undoes a crossing. A team that first arrives on the exit side and steps
            // back goes from 0 to 255, as the count is an unsigned byte; its next forward crossing
            // brings it to 0 again, and only the one after that counts as 1.
            --rCrossings;
            rState = kState_Entry;
        }
        break;
    default:
        QOR_CHECK(false, "Invalid ExitPoint state!");
        break;
    }
}

void ExitPointMan::Finish(uint32_t uSlot, const ExitPointGrub& g, uint32_t uNow)
{
    // The notification is skipped while a shot is simulated, but the grub is taken out of play
    // either way, since that is part of the game's state.
    if (!WorldIsSimulating())
        g_Hooks.NotifyGrubAtExit(uSlot);
    g_Hooks.TakeGrubOutOfPlay(uSlot);
    if (m_pTeleport)
    {
        m_pTeleport->SetPosition(g.x, g.y, 0.0f);
        m_pTeleport->Start();
        SoundMan::PlaySound("SoundBankGame_TELEPORT_OUT");
    }
    // A grub that finishes while an activity is already held neither begins a second one nor
    // extends the first. Without an activity manager the key stays -1, and the end time just set
    // is never looked at.
    if (m_Ld.ActivityKey == -1)
    {
        m_Ld.ActivityEndTime = uNow + kFinishHoldMs;
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
        {
            m_Ld.ActivityKey = pActivities->BeginActivity(g.Owner);
            if (m_Ld.ActivityKey != -1)
            {
                pActivities->SetActivityBusy(m_Ld.ActivityKey, true);
                pActivities->SetActivityValue(m_Ld.ActivityKey, 4);
            }
        }
    }
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(ExitPointHooks, g_Hooks, GetGrubCount, GetGrub, TakeGrubOutOfPlay, MarkHudChanged, NotifyGrubAtExit)
