/*
 * Runs a small state machine that settles whether the current grub may take the hot seat. Reset
 * puts it in the check state, and Step moves at most one state per call and answers undecided
 * until it reaches plays or skip. A knocked-out grub is woken under a camera lock, after which the
 * team's next active grub is written into the turn statistics and checked in its turn. Everything
 * that must survive a snapshot sits in m_Ld.
 */
#include "grubs/Match/KnockOutHelper.h"

#include <cstring>

#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(KnockOutHelper, BaseEntity, XEntityClass, &CLSID_KnockOutHelper, &g_GameUnit)

KnockOutHelper* KnockOutHelper::c_pTheInstance = nullptr;

KnockOutHelper::KnockOutHelper()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Zero does not mean "no request": the invalid id is ~0u, so it has to be set after the
    // memset.
    m_Ld.m_tCamReqId = MatchFlowHooks::kInvalidCameraRequestId;
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

KnockOutHelper::~KnockOutHelper()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void KnockOutHelper::Initialise()
{
    m_Ld.m_State = kState_Idle;
    m_Ld.m_Timer = 0;
    m_Ld.m_NumTried = 0;
    m_Ld.m_tCamReqId = MatchFlowHooks::kInvalidCameraRequestId;
}

uint32_t KnockOutHelper::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // The base's part follows the 16-byte block; kSnapshotSize counts one byte for it, giving 17.
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t KnockOutHelper::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

// Leaves the camera request id alone, as the wake state withdraws its own request. The check state
// expects no request to be held when it asks for one.
void KnockOutHelper::Reset()
{
    m_Ld.m_State = kState_Check;
    m_Ld.m_Timer = 0;
    m_Ld.m_NumTried = 0;
}

bool KnockOutHelper::IsCurrentGrubKnockedOut() const
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTeams || !pTurn)
        return false;
    return pTeams->IsGrubKnockedOut(static_cast<int32_t>(pTurn->GetTeamIndex()), static_cast<int32_t>(pTurn->GetUnitIndex()));
}

int32_t KnockOutHelper::Step()
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // Without a round's teams and turn there is nothing to keep from play.
    if (!pTeams || !pTurn)
        return kAnswer_Plays;
    const int32_t nTeam = static_cast<int32_t>(pTurn->GetTeamIndex());
    const int32_t nSlot = static_cast<int32_t>(pTurn->GetUnitIndex());
    MatchFlowHooks& rHooks = GetMatchFlowHooks();

    switch (m_Ld.m_State)
    {
    case kState_Idle:
        m_Ld.m_Timer = 0;
        return kAnswer_Undecided;

    case kState_Check:
    {
        const bool bAlive = pTeams->IsGrubAlive(nTeam, nSlot);
        const bool bPlayable = pTeams->IsGrubPlayable(nTeam, nSlot);
        if (pTeams->IsGrubKnockedOut(nTeam, nSlot) && bAlive && bPlayable)
        {
            // Only woken grubs are counted, not dead or unplayable ones. With three active grubs
            // all knocked out, the count reaches 3 after the third and the pick state skips the
            // turn instead of going round again.
            ++m_Ld.m_NumTried;
            QOR_CHECK(m_Ld.m_tCamReqId == MatchFlowHooks::kInvalidCameraRequestId,
                      "m_Ld.m_tCamReqId == kInvalidCameraRequestId");
            m_Ld.m_tCamReqId = rHooks.RequestCameraLock(0);
            m_Ld.m_State = kState_Wake;
        }
        else
            m_Ld.m_State = (bAlive && bPlayable) ? kState_Plays : kState_Pick;
        return kAnswer_Undecided;
    }

    case kState_Pick:
    {
        const int32_t nNext = m_Ld.m_NumTried < pTeams->CountActiveGrubs(nTeam) ? pTeams->GetNextActiveGrub(nTeam, nSlot) : -1;
        if (nNext < 0)
        {
            m_Ld.m_State = kState_Skip;
            return kAnswer_Undecided;
        }
        // The next grub comes as a round-wide index, while the team queries take a slot within the
        // team, so both are stored together; the team itself stays the same.
        pTurn->SetGrubIndex(static_cast<uint32_t>(nNext));
        pTurn->SetUnitIndex(static_cast<uint32_t>(pTeams->GetGrubSlot(nNext)));
        m_Ld.m_State = kState_Check;
        return kAnswer_Undecided;
    }

    case kState_Wake:
    {
        float afPosition[3] = {0.0f, 0.0f, 0.0f};
        // The position is read at each step so the camera follows a moving grub; an untracked grub
        // leaves the target as it was.
        if (rHooks.GetGrubPosition(pTurn->GetGrubIndex(), afPosition))
            rHooks.SetCameraTarget(m_Ld.m_tCamReqId, afPosition);
        m_Ld.m_Timer += 33;
        // At 33 per step the limit of 3000 is passed on the 91st step, when the timer holds 3003.
        if (m_Ld.m_Timer >= kWakeMs)
        {
            m_Ld.m_Timer = 0;
            pTeams->SetGrubKnockedOut(nTeam, nSlot, false);
            rHooks.WakeGrub(pTurn->GetGrubIndex());
            rHooks.WithdrawCameraRequest(m_Ld.m_tCamReqId);
            m_Ld.m_tCamReqId = MatchFlowHooks::kInvalidCameraRequestId;
            m_Ld.m_State = kState_Pick;
        }
        return kAnswer_Undecided;
    }

    case kState_Plays:
        return kAnswer_Plays;

    case kState_Skip:
        return kAnswer_Skip;

    default:
        QOR_CHECK(false, "0 && \"Invalid Main State\"");
        return kAnswer_Undecided;
    }
}
