/*
 * Runs gadgets step by step against a physics world that the test builds itself. MakeWorld has to
 * come before MakeOwner, which adds its body to that world, and EquipOwned then gives the manager
 * that body's index and key. Frame keeps a fixed order: gadget, clock, input, physics.
 */
#include "StrikeFixture.h"

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"

void StrikeFixture::SetUp()
{
    GadgetFixture::SetUp();
    m_pStrike = std::make_unique<RecordingStrikeHooks>();
}

void StrikeFixture::TearDown()
{
    // The gadgets free their sensors while the physics still runs.
    GadgetFixture::TearDown();
    m_pWorld.reset();
    m_pStrike.reset();
}

void StrikeFixture::MakeWorld(bool bCave, int32_t nFloor, int32_t nCeiling)
{
    m_pWorld = std::make_unique<StrikeTestWorld>(bCave, nFloor, nCeiling);
}

void StrikeFixture::MakeOwner(float x, float y) { m_Owner = m_pWorld->AddBody("<ActiveGrub>", x, y, 1.0f); }

void StrikeFixture::EquipOwned(int32_t EquipID, int32_t Team, int32_t Grub)
{
    GadgetOwner Owner;
    Owner.m_EquipID = EquipID;
    Owner.m_Team = Team;
    Owner.m_Grub = Grub;
    Owner.m_Avatar = AvatarHandle(m_Owner.m_Index, m_Owner.m_Key);
    m_pMan->Equip(Owner);
}

GadgetUpdate StrikeFixture::Frame(int32_t Facing, bool bContact)
{
    GadgetUpdate Update;
    Update.m_Time = Now();
    Update.m_Facing = Facing;
    Update.m_Contact = bContact ? 1 : 0;
    Update.m_Supported = bContact ? 1 : 0;
    Update.m_Ready = 1;
    m_pMan->Process(Update);
    // The clock moves on by 33 ms only after the gadget's step, so the returned m_Time is the time
    // the gadget saw, not the new one.
    m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
    LogicalGuiInput::Pump(m_pTaskMan->GetGameClock());
    if (m_pWorld)
        m_pWorld->Step();
    return Update;
}

void StrikeFixture::Restart()
{
    StopManager();
    m_pWorld.reset();
    m_pStrike->m_Craters.clear();
    m_pStrike->m_Explosions.clear();
    // One Release need not be enough, so it is repeated until datum 0 is gone.
    while (EquipData::GetDatum(0))
        EquipData::Release();
    TweakCache::Release();
}

size_t StrikeFixture::DeliveriesTo(const StrikeAvatar& Body) const
{
    size_t n = 0;
    // Index and key must both match, so an equal index alone does not count.
    for (const StrikeTestWorld::Delivery& d : m_pWorld->m_Deliveries)
        if (d.m_Index == Body.m_Index && d.m_Key == Body.m_Key)
            ++n;
    return n;
}
