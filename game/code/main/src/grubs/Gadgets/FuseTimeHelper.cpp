#include "grubs/Gadgets/FuseTimeHelper.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(FuseTimeHelper, BaseEntity, XEntityClass, &CLSID_FuseTimeHelper, &g_GameUnit)

namespace
{
const InputChannelBinding kBindings[] = {{"FuseNext", 0},  {"FusePrev", 1},  {"FuseTime1", 2}, {"FuseTime2", 3},
                                         {"FuseTime3", 4}, {"FuseTime4", 5}, {"FuseTime5", 6}};
InputChannelMap g_InputMap;

// The direct keys' fixed indices: the item lists are ordered third,
// fourth, fifth, first, second.
constexpr uint32_t kDirectIndex[5] = {3, 4, 0, 1, 2};
} // namespace

FuseTimeHelper::FuseTimeHelper()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
}

void FuseTimeHelper::Initialise()
{
    m_Link.Define(0, &FuseTimeHelper::OnInputEvent, this);
}

bool FuseTimeHelper::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<FuseTimeHelper*>(pUserData)->m_Ld.m_Input, g_InputMap, kBindings, rEvent);
}

void FuseTimeHelper::LoadSettings(const Script::Datum* pGadgetDatum, uint32_t StoredIndex)
{
    uint32_t aTimes[kFuseTime_Max] = {};
    uint32_t Count = 0;
    // An item without fuse times has none; a list longer than 8 keeps its
    // first 8 after the report.
    if (pGadgetDatum && XFAILED(Script::ToArray(pGadgetDatum, "?FuseTimeHelper", aTimes, kFuseTime_Max, &Count)))
    {
        const Script::Datum* pList = pGadgetDatum->Find("FuseTimeHelper");
        Count = pList && pList->GetCount() > static_cast<int32_t>(kFuseTime_Max) ? kFuseTime_Max : 0;
    }
    // The item lists whole seconds; the payloads count their fuse and the
    // HUD reads it in milliseconds, so the helper keeps milliseconds (a
    // fuse of 3 went off 3 ms after the throw, in the thrower's hands).
    constexpr uint32_t kMsPerSecond = 1000;
    for (uint32_t& rTime : aTimes)
        rTime = rTime > UINT32_MAX / kMsPerSecond ? UINT32_MAX / kMsPerSecond * kMsPerSecond : rTime * kMsPerSecond;
    std::memcpy(m_Ld.m_aTimes, aTimes, sizeof(aTimes));
    m_Ld.m_Count = Count;
    if (Count == 0)
        m_Ld.m_Index = 0;
    else
        m_Ld.m_Index = StoredIndex < Count ? StoredIndex : Count - 1;
    m_Link.Reattach();
}

void FuseTimeHelper::SetIndex(uint32_t Index)
{
    if (m_Ld.m_Count == 0)
        m_Ld.m_Index = 0;
    else
        m_Ld.m_Index = Index < m_Ld.m_Count ? Index : m_Ld.m_Count - 1;
}

void FuseTimeHelper::Process(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const uint32_t Start = m_Ld.m_Index;
    const uint32_t Count = m_Ld.m_Count;
    // With no fuse times every key is ignored (the next and previous keys
    // would divide by the count).
    for (uint32_t Channel = 0; Count != 0 && Channel < 7; ++Channel)
    {
        if (!m_Ld.m_Input.GetState(Channel).IsClicked())
            continue;
        rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        if (Channel == 0)
            m_Ld.m_Index = (m_Ld.m_Index + 1) % Count;
        else if (Channel == 1)
            m_Ld.m_Index = (m_Ld.m_Index + Count - 1) % Count;
        else if (kDirectIndex[Channel - 2] < Count)
            m_Ld.m_Index = kDirectIndex[Channel - 2];
    }
    rHooks.SetAimFacing(rUpdate.m_Facing);
    if (m_Ld.m_Index != Start)
    {
        rHooks.SetFuseTime(GetFuseTime());
        if (rHooks.HasFuseTimeElement() && !IsSimulating())
            rHooks.ShowFuseTime(GetFuseTime());
    }
}

uint32_t FuseTimeHelper::GetFuseTime() const
{
    if (!QOR_CHECK(m_Ld.m_Index < kFuseTime_Max, "(0 <= nIndex) && (nIndex < size)"))
        return 0;
    return m_Ld.m_aTimes[m_Ld.m_Index];
}

void FuseTimeHelper::SelectNearest(uint32_t Value)
{
    if (m_Ld.m_Count < 2)
    {
        m_Ld.m_Index = 0;
        return;
    }
    uint32_t Best = 0;
    uint32_t BestDiff = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < m_Ld.m_Count && i < kFuseTime_Max; ++i)
    {
        const uint32_t t = m_Ld.m_aTimes[i];
        const uint32_t Diff = t > Value ? t - Value : Value - t;
        if (Diff < BestDiff)
        {
            BestDiff = Diff;
            Best = i;
        }
    }
    m_Ld.m_Index = Best;
}

void FuseTimeHelper::Hide()
{
    m_Ld.m_Input.Reset();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_FuseTime, false);
}
