/*
 * Holds one owner's say on which equipment may be chosen, and resolves a stack of such filters.
 * Permission is read from the top filter down, while a routed choice is looked for from the bottom
 * up. The choice then waits in the receiving filter until its owner takes it. State writes pass
 * through SetState, which keeps the change count right, except in the constructor and Reset.
 */
#include "grubs/framework/EquipFilter.h"

#include "grubs/framework/EquipData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

namespace
{
bool CheckEquip(int32_t EquipID)
{
    return QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)");
}
} // namespace

EquipFilter::EquipFilter()
{
    // The member initialiser leaves zeros, which mean "allowed", so the real starting state is
    // written here.
    for (uint32_t& State : m_States)
        State = kState_NoOpinion;
}

void EquipFilter::Reset()
{
    // Cleared before the loop, so the count ends as the number of states altered: three items with
    // an opinion leave it at 3.
    m_ChangeCount = 0;
    m_bPending = false;
    m_PendingEquip = kEquip_Max;
    m_pList = nullptr;
    m_bClosable = true;
    for (uint32_t& State : m_States)
    {
        if (State != kState_NoOpinion)
            ++m_ChangeCount;
        State = kState_NoOpinion;
    }
}

uint32_t EquipFilter::GetState(int32_t EquipID) const
{
    if (!CheckEquip(EquipID))
        return kState_NoOpinion;
    return m_States[EquipID];
}

void EquipFilter::SetState(int32_t EquipID, uint32_t State)
{
    if (!CheckEquip(EquipID))
        return;
    if (m_States[EquipID] != State)
        ++m_ChangeCount;
    m_States[EquipID] = State;
}

void EquipFilter::SetAll(uint32_t State)
{
    for (int32_t i = 0; i < kEquip_Max; ++i)
        SetState(i, State);
}

void EquipFilter::SetFromDatumFlag(const char* pszKey)
{
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        bool bFlag = false;
        const Script::Datum* pGadget = nullptr;
        if (const Script::Datum* pItem = EquipData::GetDatum(i))
            pGadget = pItem->GetChild("Gadget");
        // A missing item or "Gadget" block takes the same failure path as an unreadable key, so
        // padding rows need the key too or they are reported.
        HRESULT Result = pGadget ? Script::ToBool(pGadget, pszKey, &bFlag) : E_FAIL;
        if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
            bFlag = false;
        SetState(i, bFlag ? kState_Allowed : kState_NotAllowed);
    }
}

void EquipFilter::SetSelection(int32_t EquipID)
{
    m_bPending = true;
    m_PendingEquip = EquipID;
}

bool EquipFilter::TakeSelection(int32_t* pEquipID)
{
    if (!m_bPending)
        return false;
    m_bPending = false;
    *pEquipID = m_PendingEquip;
    return true;
}

void EquipFilter::SetList(const EquipList* pList)
{
    m_pList = pList;
    ++m_ChangeCount;
}

bool EquipFilter::IsAllowedByStack(const EquipFilter* const* ppStack, uint32_t Count, int32_t EquipID)
{
    // The decrement inside the test lets the unsigned index reach 0 without wrapping: a count of 2
    // visits 1, then 0.
    for (uint32_t i = Count; i-- > 0;)
    {
        const uint32_t State = ppStack[i]->GetState(EquipID);
        if (State != kState_NoOpinion)
            return State != kState_NotAllowed;
    }
    return true;
}

// Does not ask whether the item is allowed; that is IsAllowedByStack's job. A choice not yet taken
// from the receiving filter is overwritten.
EquipFilter* EquipFilter::RouteSelection(EquipFilter* const* ppStack, uint32_t Count, int32_t EquipID)
{
    if (Count == 0)
        return nullptr;
    EquipFilter* pTarget = ppStack[Count - 1];
    for (uint32_t i = 0; i < Count; ++i)
        if (ppStack[i]->GetState(EquipID) == kState_Routed)
        {
            pTarget = ppStack[i];
            break;
        }
    pTarget->SetSelection(EquipID);
    return pTarget;
}
