/*
 * Runs a drill that digs down beneath its owner for a limited time. A fire press moves it from
 * ready to drilling; then every few frames it strikes what its sensor has touched, cuts a crater
 * and moves the sensor there. Time running out, a second press, water or an interrupted turn moves
 * it to done. Starting and stopping are a pair: the owner's water push cap is saved and zeroed by
 * one and put back by the other.
 */
#include "grubs/Gadgets/DrillGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(DrillGadget, BaseGadget, XEntityClass, &CLSID_DrillGadget, &g_GameUnit)

namespace
{
const char kLoopEvent[] = "Fendle/Utilities/PneuDrillLoop";
// The only category struck: "Damageable".
constexpr uint32_t kDamageable = 0;
} // namespace

DrillGadget::DrillGadget() = default;

DrillGadget::~DrillGadget()
{
    m_LoopSound = nullptr;
    // Done here as well as in Shutdown, so the sensor is also given up when the object goes
    // without a shutdown.
    StrikeWorld::Destroy(m_Dd.m_DrillSensor);
}

void DrillGadget::Initialise()
{
    BaseGadget::Initialise();
    m_LoopSound = BaseSound::CreateChild(this, kLoopEvent);
}

void DrillGadget::Shutdown()
{
    StrikeWorld::Destroy(m_Dd.m_DrillSensor);
    BaseGadget::Shutdown();
}

uint32_t DrillGadget::GetDataSize() { return kDrillDataSize + BaseGadget::GetDataSize(); }

uint32_t DrillGadget::SaveData(uint8_t* pDest)
{
    // Both paddings are zeroed so that equal states save as equal bytes.
    m_Dd.m_DrillSensor.m_Pad = 0;
    std::memset(m_Dd.m_Pad, 0, sizeof(m_Dd.m_Pad));
    std::memcpy(pDest, &m_Dd, kDrillDataSize);
    return kDrillDataSize + BaseGadget::SaveData(pDest + kDrillDataSize);
}

uint32_t DrillGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Dd), pSource, kDrillDataSize);
    return kDrillDataSize + BaseGadget::LoadData(pSource + kDrillDataSize);
}

StrikeAvatar DrillGadget::GetOwnerAvatar() const { return MeleeGadget::OwnerAvatarOf(*this); }

float DrillGadget::ClassValue(const char* pszName, float fDefault) const
{
    return GetStrikeHooks().GetClassValue(GetGrubIdent(), pszName, fDefault);
}

void DrillGadget::GetDrillPoint(float* pX, float* pY) const
{
    StrikeWorld::GetPosition(GetOwnerAvatar(), pX, pY);
    *pY -= ClassValue("CollisionBoxHeight", 1.0f) * ClassValue("GrubScale", 1.0f);
}

void DrillGadget::Equip()
{
    BaseGadget::Equip();
    // The sensor is kept from one equip to the next, so it is created only when there is no valid
    // one, and not at all without physics.
    if (!StrikeWorld::IsValid(m_Dd.m_DrillSensor) && StrikeWorld::HasPhysics())
    {
        // The radius is fixed once, from the story's range.
        float fRange = 0.0f;
        const uint32_t Story = MeleeGadget::MakeStoryOn(m_Ld.m_SourceStory, "Payload PneumaticDrill");
        StrikeWorld::ReadStoryNumber(Story, "Exp-Range", fRange);
        // The story was needed just for its range; DrillStrike makes its own each time.
        GetStoryHooks().Release(Story);
        m_Dd.m_DrillSensor = StrikeWorld::CreateSensor("PneumaticDrillSensor", ReadText("StaticAspects"), 1.0f, 3u);
        StrikeWorld::SetRadius(m_Dd.m_DrillSensor, fRange);
    }
    float s = 0.0f, c = 1.0f;
    // An angle of 0 gives (1, 0) and 90 gives (0, 1). DrillStrike mirrors the x part to suit the
    // target's side.
    XMath::SinCos(ReadFloat("BlastAngle") * 3.1415927f / 180.0f, &s, &c);
    m_Dd.m_BlastDirection[0] = c;
    m_Dd.m_BlastDirection[1] = s;
    m_Dd.m_SavedWaterPushCap = 0.0f;
    m_Dd.m_Reserved = 0;
    m_Dd.m_FrameCount = 0;
    m_Dd.m_EndTime = 0;
    m_Dd.m_DrillState = kDrill_Ready;
    m_Dd.m_StartLoopSound = 0;
}

void DrillGadget::Unequip()
{
    // UpdateDrilling overrides the elasticity on every frame and StopDrilling leaves it alone, so
    // the grub's class value is put back here.
    StrikeWorld::SetElasticity(GetOwnerAvatar(), ClassValue("Elasticity", 0.0f));
    if (m_LoopSound && m_LoopSound->IsPlaying())
        m_LoopSound->Stop(0);
    BaseGadget::Unequip();
}

void DrillGadget::OnTurnEnd()
{
    // Drilling that has started goes on to its end.
    if (m_Dd.m_DrillState == kDrill_Ready)
        m_Dd.m_DrillState = kDrill_Done;
}

bool DrillGadget::FirePressed() const
{
    // A chained drill listens to the alternative fire button, for stopping as well as starting.
    const uint32_t Channel = (m_Ld.m_Flags & kFlag_Chained) ? kInput_AltFire : kInput_Fire;
    return m_Ld.m_Input.GetFilter(Channel) && m_Ld.m_Input.GetState(Channel).IsPressed();
}

void DrillGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    switch (m_Dd.m_DrillState)
    {
    case kDrill_Ready:
    {
        const bool bCanFire = CanFire(rUpdate);
        // A chained drill shows its icon even while it cannot fire, and leaves the aim pose alone.
        // Unchained, it does nothing until it can fire.
        if (m_Ld.m_Flags & kFlag_Chained)
        {
            if (!IsSimulating())
                GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, true);
        }
        else if (!bCanFire)
            break;
        else
            UpdateAimPose();
        if (bCanFire && FirePressed())
            StartDrilling();
        // Drilling is first updated on the next call. Falling through would let UpdateDrilling see
        // the same press and stop at once.
        break;
    }
    case kDrill_Drilling:
        // StartDrilling only raises this flag; the sound starts here, at the sensor's position.
        // The flag is cleared even when simulating, where nothing is played.
        if (m_Dd.m_StartLoopSound)
        {
            if (m_LoopSound && !IsSimulating())
            {
                float x = 0.0f, y = 0.0f;
                StrikeWorld::GetPosition(m_Dd.m_DrillSensor, &x, &y);
                m_LoopSound->PlayAt(x, y, 0);
            }
            m_Dd.m_StartLoopSound = 0;
        }
        UpdateAimPose();
        UpdateDrilling(rUpdate);
        break;
    case kDrill_Done:
        if (!IsSimulating() && HasGrubPoser())
            GetGadgetHooks().StopHeldEffects(GetGrubIdent());
        break;
    default:
        break;
    }
}

void DrillGadget::StartDrilling()
{
    m_Dd.m_DrillState = kDrill_Drilling;
    Deploy();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    const float fDuration = static_cast<float>(ReadUnsigned("PneumaticDrillDuration")) *
                            ClassValue("DrillDurationMultiplier", 1.0f);
    // A base duration of 3000 with a multiplier of 1.5 ends 4500 after now. Zero or less is taken
    // as 0, since converting a negative float to unsigned is undefined; the first update then
    // stops the drill.
    m_Dd.m_EndTime = GetGadgetTime() + (fDuration > 0.0f ? static_cast<uint32_t>(fDuration) : 0u);
    const StrikeAvatar Owner = GetOwnerAvatar();
    // Must be read before it is zeroed on the next line, because StopDrilling restores this value.
    m_Dd.m_SavedWaterPushCap = StrikeWorld::GetWaterPushCap(Owner);
    StrikeWorld::SetWaterPushCap(Owner, 0.0f);
    float x = 0.0f, y = 0.0f;
    GetDrillPoint(&x, &y);
    // Placed before it is enabled, so that it does not pick up contacts at its old position.
    StrikeWorld::Place(m_Dd.m_DrillSensor, x, y);
    StrikeWorld::Enable(m_Dd.m_DrillSensor);
    PlayLoopAnim();
    m_Dd.m_StartLoopSound = 1;
}

void DrillGadget::UpdateDrilling(GadgetUpdate& rUpdate)
{
    // These permissions are written on every drilling update, before the end test, so they also
    // hold on the frame that stops the drill.
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanFall = 0;
    rUpdate.m_TrackFall = 0;
    rUpdate.m_CanMove = 0;
    rUpdate.m_AvatarPermission = 0;
    rUpdate.m_AvatarPermissionToo = 0;
    rUpdate.m_CanDrown = 1;
    const StrikeAvatar Owner = GetOwnerAvatar();
    StrikeWorld::SetElasticity(Owner, ReadFloat("ElasticityWhenDrilling"));
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(Owner, &x, &y);
    // Tested before the strike, so the frame that ends the drilling neither hits nor digs. Being
    // below the water level counts as an end.
    if (GetGadgetTime() >= m_Dd.m_EndTime || FirePressed() || y < GetStrikeHooks().GetWaterLevel() ||
        GetStrikeHooks().IsTurnInterrupted())
    {
        StopDrilling();
        return;
    }
    rUpdate.m_Busy = 1;
    // The counter has to exceed the setting: with a speed of 5, five frames return here and the
    // sixth strikes, so a higher value drills more slowly.
    if (++m_Dd.m_FrameCount <= ReadUnsigned("PneumaticDrillSpeed"))
        return;
    m_Dd.m_FrameCount = 0;
    // Comes before the sensor is moved, because it uses the contacts gathered at the present
    // position and measures directions from there.
    DrillStrike();
    const float fRadius = ClassValue("GrubScale", 1.0f) * ClassValue("CollisionBoxWidth", 1.0f) *
                          ReadFloat("PneumaticDrillHoleScale");
    float px = 0.0f, py = 0.0f;
    GetDrillPoint(&px, &py);
    // Shifts the hole sideways by up to 0.25 either way for a draw between 0 and 1. The sensor
    // follows to the same shifted point.
    px += QorLogicRandFloat() * 0.5f - 0.25f;
    GetStrikeHooks().CutCrater(px, py, fRadius);
    StrikeWorld::Place(m_Dd.m_DrillSensor, px, py);
}

void DrillGadget::StopDrilling()
{
    // Complete runs only on the change from drilling to done, so a repeated call does not complete
    // the gadget twice.
    if (m_Dd.m_DrillState == kDrill_Drilling)
    {
        m_Dd.m_DrillState = kDrill_Done;
        Complete();
    }
    StrikeWorld::Disable(m_Dd.m_DrillSensor);
    if (m_LoopSound && m_LoopSound->IsPlaying())
        m_LoopSound->Stop(0);
    StrikeWorld::SetWaterPushCap(GetOwnerAvatar(), m_Dd.m_SavedWaterPushCap);
}

void DrillGadget::DrillStrike()
{
    const uint32_t Story = MeleeGadget::MakeStoryOn(m_Ld.m_SourceStory, "Payload PneumaticDrill");
    float fRange = 0.0f, fPush = 0.0f;
    StrikeWorld::ReadStoryNumber(Story, "Exp-Range", fRange);
    StrikeWorld::ReadStoryNumber(Story, "Exp-Push", fPush);
    const StrikeAvatar Owner = GetOwnerAvatar();
    float sx = 0.0f, sy = 0.0f;
    StrikeWorld::GetPosition(m_Dd.m_DrillSensor, &sx, &sy);
    StrikeContact Contact;
    // Popping empties the queue, including contacts that are then skipped, so none is left over
    // for the next strike.
    while (StrikeWorld::PopInteraction(m_Dd.m_DrillSensor, Contact))
    {
        if (!Contact.m_bValid || StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other) != kDamageable)
            continue;
        const float dx = sx - Contact.m_PointX, dy = sy - Contact.m_PointY;
        // Pushes the target away from the drill. With the sensor at x 5 and the contact at x 3, dx
        // is 2 and the x part is negated; a contact to the right or level with the centre keeps
        // it.
        const float fPushX = dx > 0.00001f ? -m_Dd.m_BlastDirection[0] : m_Dd.m_BlastDirection[0];
        MeleeGadget::DeliverStrike(Contact.m_Other, Story, fRange, fRange, fPushX, m_Dd.m_BlastDirection[1]);
        // The recoil pushes the driller away from the target; a contact on
        // the sensor's centre has no direction and gives none.
        const float fLength = std::sqrt(dx * dx + dy * dy);
        if (fLength <= 1.0e-5f)
            continue;
        // Dividing by the length leaves only the direction, so distance does not weaken the
        // recoil. With a push of 100, an inverse mass of 1 and an offset of (3, 4), the strength
        // is 4.95 and the impulse (2.97, 3.96).
        const float fScale = fPush * 1.5f * StrikeWorld::GetInverseMass(Owner) * 0.033f / fLength;
        StrikeWorld::AddImpulse(Owner, dx * fScale, dy * fScale);
    }
    // Released after the loop because every strike delivered in it uses the same story.
    GetStoryHooks().Release(Story);
}
