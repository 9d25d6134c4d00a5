// The grub's input, equipment and gadget control: the input record filled
// by logical GUI input events, the active grub's input each step, equipment
// requests and selection, the gadget control exchange and the interaction
// circle.
#include "grubs/Grubs/Grub.h"

#include "grubs/Director/DirectorService.h"
#include "grubs/Grubs/GadgetUpdate.h"
#include "grubs/Grubs/GrubControlHooks.h"
#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"

namespace
{
// Avatar collision mask bits the grub's collidable answer switches.
constexpr uint32_t kBodyMaskBits = 0xFFFu;
constexpr uint32_t kBodyMaskCleared = 0x84u;
constexpr uint32_t kCircleMaskBits = 0x1Fu;
constexpr float kClosePassSquared = 225.0f;

// A nonzero ammo count passes, a negative one included, and the delay must be exactly 0. Without
// team logic there is no stock.
bool HasTeamStock(int32_t nTeam, int32_t nEquip)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && pTeams->GetAmmo(nTeam, nEquip) != 0 && pTeams->GetDelay(nTeam, nEquip) == 0;
}

// The interaction sensor's categories the circle tells apart (-1 none). The
// sensor tables are fixed, so they are looked up once.
struct InteractionCategories
{
    int32_t m_nActiveGrub, m_nGrub, m_nExplosive, m_nPoisonous, m_nWater;
};

// The first call fixes the answers for the rest of the process, a -1 included, so it must not come
// before the sensor's categories can be found.
const InteractionCategories& GetInteractionCategories()
{
    static const InteractionCategories k = {
        Postmaster_FindCategory("GrubInteractionSensor", "ActiveGrub"),
        Postmaster_FindCategory("GrubInteractionSensor", "Grub"),
        Postmaster_FindCategory("GrubInteractionSensor", "ExplosiveObject"),
        Postmaster_FindCategory("GrubInteractionSensor", "PoisonousObject"),
        Postmaster_FindCategory("GrubInteractionSensor", "WaterObject"),
    };
    return k;
}

// The story of the turn with the grub as its source; the caller releases it.
StoryId OpenTurnStory(Grub& rGrub, StoryHooks& rStories)
{
    // The source has to be added between Open and Close, while the helper is still building the
    // story. The id that Close returns is what the caller passes to Release.
    StoryHelper* pHelper = rStories.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    rStories.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    rGrub.AddStorySource(pHelper);
    return rStories.Close(pHelper);
}
} // namespace

// Static entry for the input link, which hands the grub over as an untyped pointer. It returns
// false whether or not there was a grub to take the event.
bool Grub::OnInputLink(void* pGrub, const PropertyInputEvent& rEvent)
{
    if (pGrub)
        static_cast<Grub*>(pGrub)->HandleInputEvent(rEvent);
    return false;
}

void Grub::HandleInputEvent(const PropertyInputEvent& rEvent) { HandleGrubInputEvent(m_Data.m_Input, rEvent); }

void Grub::ClearInput(uint32_t uInput)
{
    if (!QOR_CHECK(uInput < kGrubInput_Count, "Input < size"))
        return;
    m_Data.m_Input.SetValue(uInput, 0.0f);
    // A release followed by the frame's end leaves the state at rest.
    m_Data.m_Input.SetReleased(uInput, 0.0f);
    m_Data.m_Input.ClearEdges();
}

void Grub::SetInputPress(uint32_t uInput, float fValue) { m_Data.m_Input.SetPositive(uInput, fValue); }

void Grub::ClearInputEdges() { m_Data.m_Input.ClearEdges(); }

// Switches the grub between having the turn and waiting; the two branches mirror each other in
// weapon class, active flag, poser type, circle masks and input link. During the computer player's
// simulation the same switches are made, but the StartTurn scene and the idle pose are left out.
void Grub::SetActive(bool bActive)
{
    AvatarHandle& Body = GetAvatar();
    const bool bSimulating = IsSimulating();
    AvatarHandle& Circle = m_Data.m_InteractionAvatar;
    if (bActive)
    {
        if (Body.IsValid())
            Postmaster::ClassifyAvatarForWeapons(Body, "<ActiveGrub> <Grub>");
        SetFlag(m_Data.m_FlagsA, kGrubA_Active, true);
        if (m_Data.m_Hidden)
            SetHidden(false);
        PokePoser(PropertyCode::Type, 1);
        if (!bSimulating)
            if (DirectorService* pDirector = DirectorService::GetInstance())
                pDirector->PlayScene("StartTurn", GetHandle());
        if (Circle.IsValid())
        {
            PhysicsWork& w = Circle.GetWork();
            // While active, the circle's mask B ends with bits 2 to 4 of its low five (0x1C);
            // while waiting it has all five (0x1F). Mask A has none of them in either case.
            w.m_uMaskA &= ~kCircleMaskBits;
            w.m_uMaskB &= ~kCircleMaskBits;
            w.m_uMaskB |= 0x1Cu;
        }
        const uint32_t uLink = static_cast<uint32_t>(m_Data.m_GrubIndex);
        // The link is defined only when it does not exist yet. If defining it fails, nothing is
        // attached and the grub gets no events through it.
        if (LogicalGuiInput::IsLinkDefined(kInputLinkName, uLink) || DefineInputLink())
            LogicalGuiInput::AttachLink(kInputLinkName, kInputChannel, uLink);
    }
    else
    {
        // A grub that died during its turn must not be classed as an ordinary grub again when the
        // turn ends, so its class is left as it is.
        if (!IsInState(kGrubState_Dead) && Body.IsValid())
            Postmaster::ClassifyAvatarForWeapons(Body, "<Grub>");
        PokePoser(PropertyCode::Type, 2);
        SetFlag(m_Data.m_FlagsA, kGrubA_Active, false);
        if (Circle.IsValid())
        {
            PhysicsWork& w = Circle.GetWork();
            w.m_uMaskB |= kCircleMaskBits;
            w.m_uMaskA &= ~kCircleMaskBits;
        }
        LogicalGuiInput::DetachLink(kInputLinkName, kInputChannel, static_cast<uint32_t>(m_Data.m_GrubIndex));
    }
    // A skid or jump still in progress keeps its pose; the change of turn sets the idle pose only
    // for a grub doing neither.
    if (!m_Data.m_Skidding && m_Data.m_SkidTimer == 0 && !IsInState(kGrubState_Jumping) && !bSimulating)
        GetPoser().SetIdle(!bActive);
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->ClearTargetPosition();
}

// Taking control away only clears the flag; the remembered equipment stays. Giving control equips
// the remembered item again when that is asked for, the team has stock without delay and its
// payload pool is not exhausted; otherwise item 0 is chosen. SetActive(true) has to come first,
// because SelectEquipment reaches the gadgets only for an active grub.
void Grub::SetControl(bool bOn, bool bReselect)
{
    SetFlag(m_Data.m_FlagsA, kGrubA_HasControl, bOn);
    if (!bOn)
        return;
    const int32_t nEquip = m_Data.m_Equipment;
    if (bReselect && HasTeamStock(GetTeamIndex(), nEquip) && !GetMatchFlowHooks().IsPayloadPoolExhausted(nEquip))
        SelectEquipment(nEquip);
    else
        SelectEquipment(0);
}

// Records the wish in m_PendingEquipment and equips nothing itself. An inactive grub, an index
// outside 0 to kNoEquipment - 1 or missing stock gives false and leaves an earlier wish in place.
// Item 0 needs no stock.
bool Grub::RequestEquipment(int32_t nEquip)
{
    if (!TestA(kGrubA_Active))
        return false;
    if (nEquip < 0 || nEquip >= kNoEquipment)
        return false;
    if (nEquip != 0 && !HasTeamStock(GetTeamIndex(), nEquip))
        return false;
    m_Data.m_PendingEquipment = nEquip;
    return true;
}

// The choice is remembered even for an inactive grub, so a later SetControl with bReselect can
// find it. The story opened for the gadget is released as soon as Equip returns.
void Grub::SelectEquipment(int32_t nEquip)
{
    m_Data.m_Equipment = nEquip;
    if (!TestA(kGrubA_Active))
        return;
    StoryHooks& rStories = GetStoryHooks();
    const StoryId Story = OpenTurnStory(*this, rStories);
    GrubGadgetHooks::Get().Equip(nEquip, GetTeamIndex(), m_Data.m_UnitIndex, GetHandle().m_uValue, Story,
                                 GetAvatar());
    rStories.Release(Story);
}

// One exchange with the gadget: the grub's state goes into a record, the gadget rewrites it, and
// the result is applied to the grub. Without control the gadget is not asked, yet the prepared
// record is still applied, which takes back the restrictions and stored values an earlier gadget
// left behind.
void Grub::UpdateGadgetControl(uint32_t uContext)
{
    // The prepared record: no outputs set, every permission granted.
    GadgetUpdate u;
    u.m_Time = uContext;
    u.m_Facing = GetFacing();
    const bool bSimulating = IsSimulating();
    if (TestA(kGrubA_HasControl))
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        u.m_Contact = TestA(kGrubA_InContact) ? 1 : 0;
        u.m_Supported = TestA(kGrubA_OnWalkableGround) ? 1 : 0;
        u.m_GroundContact = TestA(kGrubA_TouchingEntity) ? 1 : 0;
        u.m_Jumping = IsInState(kGrubState_Jumping) ? 1 : 0;
        u.m_Falling = IsInState(kGrubState_Falling) ? 1 : 0;
        u.m_FallingFast = IsFallDamaging() ? 1 : 0;
        u.m_Walking = IsInState(kGrubState_Walking) ? 1 : 0;
        const bool bHurt = pTurn && (pTurn->GetCurrentGrubDamaged() || pTurn->GetGadgetCompleted());
        // Not ready once movement is locked, the current grub was damaged or the gadget has
        // completed. Without turn statistics only the lock counts.
        u.m_Ready = !TestA(kGrubA_MovementLocked) && !bHurt ? 1 : 0;
        StoryHooks& rStories = GetStoryHooks();
        u.m_Story = OpenTurnStory(*this, rStories);
        GrubGadgetHooks::Get().Process(u);
        rStories.Release(u.m_Story);
    }

    // The gadget's activity keeps the turn waiting while the gadget is busy.
    if (!bSimulating)
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
        {
            // A negative key means no activity is open, so each busy spell begins and ends just
            // one. A gadget busy for three steps begins it in the first, leaves it alone in the
            // next two and ends it in the fourth. A phantom begins none.
            if (u.m_Busy && !TestA(kGrubA_Phantom) && m_Data.m_GadgetActivityKey < 0)
            {
                m_Data.m_GadgetActivityKey = pActivities->BeginActivity(GetHandle());
                pActivities->SetActivityBusy(m_Data.m_GadgetActivityKey, true);
                pActivities->SetActivityValue(m_Data.m_GadgetActivityKey, 3);
            }
            else if (!u.m_Busy && m_Data.m_GadgetActivityKey >= 0)
            {
                pActivities->EndActivity(m_Data.m_GadgetActivityKey);
                m_Data.m_GadgetActivityKey = -1;
            }
        }

    // The answers, in order: facing, push, drag, equipment, walking.
    AvatarHandle& Body = GetAvatar();
    if (u.m_NewFacing.m_bSet)
        SetFacing(u.m_NewFacing.m_Value);
    if (u.m_Push.m_bSet && Body.IsValid())
        Body.GetAvatar().AddImpulse({u.m_Push.m_Value.x, u.m_Push.m_Value.y});
    if (u.m_Drag.m_bSet && Body.IsValid())
        Body.SetDrag(u.m_Drag.m_Value);
    // Stored directly instead of through SelectEquipment, so the gadget now in hand is not
    // replaced; the item is taken up when SetControl next reselects.
    if (u.m_NextTurnEquip.m_bSet)
        m_Data.m_Equipment = u.m_NextTurnEquip.m_Value;
    // The gadget's walk ends with the walking: the player's own input counts
    // again from then on.
    if (!u.m_WalkRequest && !IsInState(kGrubState_Walking))
        SetFlag(m_Data.m_FlagsD, kGrubD_GadgetWalking, false);
    if (u.m_WalkRequest)
    {
        // Set after the clearing test above and before StartWalk, so the walk is already marked as
        // the gadget's when it begins.
        SetFlag(m_Data.m_FlagsD, kGrubD_GadgetWalking, true);
        StartWalk();
    }

    if (!IsInState(kGrubState_Dead) && Body.IsValid())
    {
        PhysicsWork& w = Body.GetWork();
        if (u.m_Collide && !m_Data.m_Surrendered)
        {
            // Of the low twelve bits, mask A ends with 0xFFF less 0x84, which is 0xF7B, and mask B
            // with none. The other branch clears all twelve in both masks. Higher bits are not
            // touched.
            w.m_uMaskA |= kBodyMaskBits;
            w.m_uMaskB &= ~kBodyMaskBits;
            w.m_uMaskA &= ~kBodyMaskCleared;
            w.m_uMaskB &= ~kBodyMaskCleared;
        }
        else
        {
            w.m_uMaskA &= ~kBodyMaskBits;
            w.m_uMaskB &= ~kBodyMaskBits;
        }
    }

    // Stored values hold only while their output is set.
    m_Data.m_RopeSlideSpeed = u.m_SlideSpeedMultiplier.m_Value;
    // The value above is copied even when the output is not set, so code that reads it must test
    // this flag first.
    SetFlag(m_Data.m_FlagsD, kGrubD_UseRopeSlideSpeed, u.m_SlideSpeedMultiplier.m_bSet != 0);
    m_Data.m_GadgetSlideLimit = u.m_SlideContactSpeed.m_Value;
    SetFlag(m_Data.m_FlagsD, kGrubD_UseGadgetSlideLimit, u.m_SlideContactSpeed.m_bSet != 0);
    m_Data.m_GadgetStepHeight = u.m_StepUpHeight.m_Value;
    SetFlag(m_Data.m_FlagsE, kGrubE_UseGadgetStepHeight, u.m_StepUpHeight.m_bSet != 0);

    // These permissions are rewritten on each call, so a restriction lasts only as long as the
    // gadget keeps asking for it.
    SetFlag(m_Data.m_FlagsB, kGrubB_MayWalk, u.m_CanWalk != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_MayJump, u.m_CanJump != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_Permission1, u.m_CanMove != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_MayFall, u.m_CanFall != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_Permission2, u.m_CanMoveToo != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_ContactFlagA, u.m_AvatarPermission != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_MayDrown, u.m_CanDrown != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_TakesFallDamage, u.m_TrackFall != 0);
    SetFlag(m_Data.m_FlagsC, kGrubC_ShowLookDirection, u.m_PoserPermission != 0);
    SetFlag(m_Data.m_FlagsD, kGrubD_Pushable, u.m_AvatarPermissionToo != 0);
    SetFlag(m_Data.m_FlagsD, kGrubD_MayBePoisoned, u.m_CanPoison != 0);
    SetFlag(m_Data.m_FlagsD, kGrubD_LeavesGravestoneTag, u.m_Gravestone != 0);
    SetFlag(m_Data.m_FlagsD, kGrubD_MaySteerInAir, u.m_AirControl != 0);

    if (u.m_KillRequest)
    {
        ChangeState(kGrubState_Dead);
        // Tested after the state change, which may already have taken the grub out of play, so
        // that it is not taken out twice.
        if (IsInPlay())
            SetInPlay(false, true);
        SetHealth(0);
        ClearPendingDamage();
    }
    // Comes last so that the support test sees the masks, flags and state just written.
    if (u.m_RetestContacts)
        CheckSupport();
}

// Panel and hot keys are handled first, then one movement handler picked by state. A walk that
// TryStartWalk begins gets its own input handling only from the next call, because the branches
// exclude each other.
void Grub::ProcessActiveInput()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!IsSimulating() && pTurn && pTurn->GetGadgetAvailable())
    {
        if (IsGrubInputPressed(m_Data.m_Input, kGrubInput_EquipPanel))
        {
            pTurn->SetInputSeen(true);
            GrubControlHooks::Get().OpenWeaponPanel();
        }
        for (uint32_t i = kGrubInput_ToggleGadget1; i <= kGrubInput_ToggleGadget10; ++i)
            if (IsGrubInputPressed(m_Data.m_Input, i))
            {
                // The slot counts from 0, so ToggleGadget1 selects slot 0. The loop stops at the
                // first pressed key, so the lowest wins when several are pressed in one step.
                GrubControlHooks::Get().SelectHotKey(i - kGrubInput_ToggleGadget1);
                break;
            }
    }
    if (IsInState(kGrubState_Stable))
        TryStartWalk();
    else if (IsInState(kGrubState_Walking))
        ProcessWalkInput();
    else if (IsInState(kGrubState_Jumping))
        UpdateJumpTiming();
}

// Compares the pairs the circle reports in this step with the list kept from the last one: pairs
// seen again stay, unseen ones go, and new ones are added while there is room. The close pass and
// the speech event are raised only for pairs not in the list, so something that stays inside the
// circle does not set them off again while its pair is held.
void Grub::ProcessInteractions()
{
    AvatarHandle& Circle = m_Data.m_InteractionAvatar;
    if (!Circle.IsValid())
        return;
    PhysicsInteraction c;
    if (m_Data.m_Surrendered)
    {
        // The queue is drained although nothing is done with it, so that old reports do not turn
        // up in a later step.
        while (Circle.PopInteraction(c))
        {
        }
        m_Data.m_InteractionCount = 0;
        return;
    }
    const uint32_t uCount = m_Data.m_InteractionCount < kMaxInteractions ? m_Data.m_InteractionCount : kMaxInteractions;
    // The countdown serves as a mark for this step: 0 until the pair is reported again, then 1.
    // Pairs still at 0 after the loop are dropped.
    for (uint32_t i = 0; i < uCount; ++i)
        m_Data.m_Interactions[i].m_nCountdown = 0;
    const InteractionCategories& k = GetInteractionCategories();
    const uint32_t uTracked = uCount;
    PhysicsInteraction aNew[kMaxInteractions];
    uint32_t uNew = 0;
    while (Circle.PopInteraction(c))
    {
        if (!c.m_B.IsValid())
            continue;
        bool bKnown = false;
        for (uint32_t i = 0; i < uTracked; ++i)
        {
            GrubInteraction& r = m_Data.m_Interactions[i];
            if (r.m_First.GetIdent() == c.m_A.GetIdent() && r.m_Second.GetIdent() == c.m_B.GetIdent() &&
                r.m_Second.GetKey() == c.m_B.GetKey())
            {
                r.m_nCountdown = 1;
                bKnown = true;
                break;
            }
        }
        if (bKnown)
            continue;
        const int32_t nCategory = static_cast<int32_t>(Circle.GetCategoryOf(c.m_B));
        PhysicalEntity* pOther = c.m_B.GetEntity();
        if (nCategory == k.m_nActiveGrub)
        {
            // A blasted active grub flying past is no passer-by.
            const Grub* pGrub = dynamic_cast<const Grub*>(pOther);
            // Skipping here also keeps the pair out of the list, so it is judged afresh if
            // reported again and can still count as a close pass once the grub is no longer
            // blasted.
            if (pGrub && pGrub->IsInState(kGrubState_Blasted))
                continue;
            if (pOther)
            {
                // The active grub passing close by.
                float x = 0.0f, y = 0.0f, z = 0.0f, ox = 0.0f, oy = 0.0f, oz = 0.0f;
                GetPosition(x, y, z);
                pOther->GetPosition(ox, oy, oz);
                const float dx = ox - x, dy = oy - y;
                // Squares are compared, which saves a root, and height is ignored. Offsets of 9
                // and 12 give 81 + 144 = 225, so a distance of exactly 15 still counts.
                if (dx * dx + dy * dy <= kClosePassSquared && !IsSimulating())
                    GrubControlHooks::Get().OnClosePass(m_Data.m_GrubIndex);
            }
        }
        else if (nCategory != k.m_nGrub &&
                 (nCategory == k.m_nExplosive || nCategory == k.m_nPoisonous || nCategory == k.m_nWater) &&
                 c.m_nValue < 1 && TestA(kGrubA_Active) && !IsSimulating())
            GrubSpeechHooks::Get().OnNearObject(m_Data.m_GrubIndex);
        // New pairs wait until the stale ones are gone, so they find room.
        if (uNew < kMaxInteractions)
            aNew[uNew++] = c;
    }
    // Drop the interactions this step did not see.
    uint32_t uKept = 0;
    // Kept pairs move down over the gaps in their old order: of three pairs with the second
    // unseen, the third moves to slot 1 and uKept ends at 2.
    for (uint32_t i = 0; i < uTracked; ++i)
        if (m_Data.m_Interactions[i].m_nCountdown != 0)
        {
            if (uKept != i)
                m_Data.m_Interactions[uKept] = m_Data.m_Interactions[i];
            ++uKept;
        }
    for (uint32_t i = 0; i < uNew && uKept < kMaxInteractions; ++i)
    {
        GrubInteraction& r = m_Data.m_Interactions[uKept++];
        r.m_First = AvatarHandle(aNew[i].m_A.GetIdent(), aNew[i].m_A.GetKey());
        r.m_Second = AvatarHandle(aNew[i].m_B.GetIdent(), aNew[i].m_B.GetKey());
        r.m_nCountdown = 1;
    }
    // Slots past the new count are reset so that no handle of a dropped or moved pair lingers
    // there.
    for (uint32_t i = uKept; i < kMaxInteractions; ++i)
    {
        m_Data.m_Interactions[i].m_First = AvatarHandle();
        m_Data.m_Interactions[i].m_Second = AvatarHandle();
        m_Data.m_Interactions[i].m_nCountdown = 0;
    }
    m_Data.m_InteractionCount = uKept;
}

void Grub::SetTargetMarker(bool bOn) { PokePoserBool(PropertyCode::Targ, bOn); }

void Grub::ShowThoughtBubble(bool bOn) { GetPoser().ShowThoughtBubble(bOn); }
