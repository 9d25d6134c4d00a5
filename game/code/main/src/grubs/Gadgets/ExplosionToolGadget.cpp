/*
 * Runs a small state machine that lets the player drop payloads one after another at points chosen
 * with the target helper. Equip puts it in Start, and Process moves it one state per call through
 * Show to Targeting. Each confirmed point then costs one Restart call before Targeting resumes.
 * Input events arrive through m_Link, attached only between Equip and Unequip, and fill
 * m_Ed.m_Input, which CycleItem reads. Cancelling goes through Unequip, which leaves the state
 * Idle until the next Equip.
 */
#include "grubs/Gadgets/ExplosionToolGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ExplosionToolGadget, BaseGadget, XEntityClass, &CLSID_ExplosionToolGadget, &g_GameUnit)

const int32_t ExplosionToolGadget::s_aItems[kItemCount] = {kEquip_Grenade, kEquip_Dynamite, kEquip_Mine, kEquip_Bazooka};

namespace
{
// The channel numbers index the six channels of m_Ed.m_Input, so they must stay within 0 to 5, and
// kChannel_FuseNext must match the FuseNext entry here.
const InputChannelBinding kBindings[] = {{"Fire", 0},         {"FuseNext", 1},     {"NavigateUp", 2},
                                         {"NavigateDown", 3}, {"NavigateLeft", 4}, {"NavigateRight", 5}};
// Shared by all explosion tool gadgets, while the channel states themselves live in each gadget's
// own block.
InputChannelMap g_InputMap;
constexpr uint32_t kChannel_FuseNext = 1;
} // namespace

ExplosionToolGadget::ExplosionToolGadget() { m_Ed.m_Input.Reset(); }

void ExplosionToolGadget::Initialise()
{
    // The chosen item is reset here and not in Equip, so a choice survives putting the tool away
    // and taking it out again.
    m_Ed.m_ItemIndex = 0;
    BaseGadget::Initialise();
    m_Link.Define(0, &ExplosionToolGadget::OnInputEvent, this);
}

void ExplosionToolGadget::Shutdown()
{
    // The link holds a plain pointer to this gadget, so it is undone before the base shuts down.
    m_Link.Undefine();
    BaseGadget::Shutdown();
}

bool ExplosionToolGadget::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    ExplosionToolGadget* pGadget = static_cast<ExplosionToolGadget*>(pUserData);
    return HandlePropertyInputEvent(pGadget->m_Ed.m_Input, g_InputMap, kBindings, rEvent);
}

uint32_t ExplosionToolGadget::SaveData(uint8_t* pDest)
{
    // Bytes 1 to 3 of the input are zeroed because the block is copied out raw; whatever they held
    // would otherwise end up in the saved data.
    std::memset(reinterpret_cast<uint8_t*>(&m_Ed.m_Input) + 1, 0, 3);
    std::memcpy(pDest, &m_Ed, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t ExplosionToolGadget::LoadData(const uint8_t* pSource)
{
    // The same order as SaveData: this block first, the base gadget's directly behind it. The item
    // index is taken as it comes, which is why its later readers check the range.
    std::memcpy(static_cast<void*>(&m_Ed), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void ExplosionToolGadget::Equip()
{
    ShotWorld::Get().PlaceModel(kCursor, 0.0f, 0.0f, true);
    m_Ed.m_State = kExplosionToolStart;
    BaseGadget::Equip();
    m_Link.Attach();
}

void ExplosionToolGadget::Unequip()
{
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    ShotWorld::Get().ClearTargetPosition();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    ShotWorld::Get().PlaceModel(kCursor, 0.0f, 0.0f, false);
    m_Ed.m_State = kExplosionToolIdle;
    BaseGadget::Unequip();
    m_Link.Detach();
}

void ExplosionToolGadget::DisableControls()
{
    // Losing control counts as a full unequip: the targeting stops, the cursor is hidden and the
    // state becomes Idle.
    Unequip();
    BaseGadget::DisableControls();
}

void ExplosionToolGadget::AdvanceState()
{
    switch (m_Ed.m_State)
    {
    case kExplosionToolStart:
        m_Ed.m_State = kExplosionToolShow;
        break;
    case kExplosionToolShow:
        m_Ed.m_State = kExplosionToolTargeting;
        break;
    case kExplosionToolTargeting:
        m_Ed.m_State = kExplosionToolRestart;
        break;
    case kExplosionToolRestart:
        m_Ed.m_State = kExplosionToolTargeting;
        break;
    // Idle is left only through Equip, so advancing from it does nothing.
    case kExplosionToolIdle:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown State!\"");
        break;
    }
}

void ExplosionToolGadget::ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

void ExplosionToolGadget::CycleItem()
{
    if (!m_Ed.m_Input.GetState(kChannel_FuseNext).IsClicked())
        return;
    // Wraps from the last item to the first: 2 becomes 3, then 3 + 1 reaches kItemCount and gives
    // 0. An index out of range also comes back to 0.
    m_Ed.m_ItemIndex = m_Ed.m_ItemIndex + 1 >= kItemCount ? 0 : m_Ed.m_ItemIndex + 1;
    const int32_t Item = s_aItems[m_Ed.m_ItemIndex];
    GetGadgetHooks().ShowEquippedItem(Item);
    ShotWorld::Get().ShowCommentary(EquipEnum::GetEquipName(Item));
}

void ExplosionToolGadget::DropAtCursor()
{
    // The point is read before Deploy, so nothing Deploy does can shift it. Without a target
    // helper it falls back to the origin.
    const float x = m_TargetHelper ? m_TargetHelper->GetX() : 0.0f;
    const float y = m_TargetHelper ? m_TargetHelper->GetY() : 0.0f;
    Deploy();
    PayloadDrop Drop;
    Drop.m_StoryID = m_Ld.m_SourceStory;
    Drop.m_GrubId = GetGrubIdent();
    Drop.m_Team = m_Ld.m_Team;
    Drop.m_Array = m_pItemDatum;
    Drop.m_PayloadIndex = 0;
    Drop.m_Time = GetGadgetTime();
    Drop.m_Position[0] = x;
    Drop.m_Position[1] = y;
    Drop.m_Position[2] = 0.0f;
    // An index of 4 or more, which loaded data could hold, selects the first item instead of
    // reading past the table.
    Drop.m_ExplosionItem = s_aItems[m_Ed.m_ItemIndex < kItemCount ? m_Ed.m_ItemIndex : 0];
    Drop.m_pWatcher = this;
    PayloadSeam::Drop(Drop);
}

void ExplosionToolGadget::Process(GadgetUpdate& rUpdate)
{
    const bool bChained = IsChained();
    switch (m_Ed.m_State)
    {
    case kExplosionToolStart:
        if (m_TargetHelper)
            m_TargetHelper->Start(&m_Callback, bChained);
        AdvanceState();
        break;
    case kExplosionToolShow:
        if (!IsSimulating())
            GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, true);
        GetGadgetHooks().ShowEquippedItem(s_aItems[m_Ed.m_ItemIndex < kItemCount ? m_Ed.m_ItemIndex : 0]);
        AdvanceState();
        break;
    case kExplosionToolTargeting:
        CycleItem();
        if (m_TargetHelper && m_TargetHelper->Update())
        {
            // Update returning true means only that targeting ended, so a cancel has to be told
            // apart from a confirmed point.
            if (m_TargetHelper->IsCancelled())
                Unequip();
            else
            {
                DropAtCursor();
                AdvanceState();
            }
        }
        ClearMovement(rUpdate);
        break;
    case kExplosionToolRestart:
        ShotWorld::Get().ClearTargetPosition();
        // The drop was made in the previous call; the deployment is completed here, before the
        // helper starts on the next point.
        Complete();
        if (m_TargetHelper)
            m_TargetHelper->Start(&m_Callback, bChained);
        AdvanceState();
        ClearMovement(rUpdate);
        break;
    case kExplosionToolIdle:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown State!\"");
        break;
    }
    // The state is tested again after the switch because a cancel may just have made it Idle, and
    // placing the cursor then would show what Unequip has hidden.
    if (m_Ed.m_State != kExplosionToolIdle && m_TargetHelper)
        ShotWorld::Get().PlaceModel(kCursor, m_TargetHelper->GetX(), m_TargetHelper->GetY(), true);
    BaseGadget::Process(rUpdate);
}
