/*
 * Adds behaviour to the basic toss: a magnet and a mole whose mode the player switches before
 * throwing, and a plug hole that is set down with a model animation. The mode gadgets receive
 * clicks through an input link that is defined at initialise but attached only while equipped, and
 * ToggleMode passes the choice to the shot world and the HUD. The plug hole tests its spot when
 * the throw begins, then holds the toss states back until its animation time has passed.
 */
#include "grubs/Gadgets/ModeTossGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

namespace
{
// The mode click arrives as the "FuseNext" input. The map below is shared by the gadgets, while
// each keeps its own input state in its data block.
const InputChannelBinding kBindings[] = {{"FuseNext", 0}};
InputChannelMap g_InputMap;
constexpr float kPi = 3.14159265f;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(MagnetTossGadget, TossGadget, XEntityClass, &CLSID_MagnetTossGadget, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(MoleTossGadget, TossGadget, XEntityClass, &CLSID_MoleTossGadget, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(PlugHoleTossGadget, TossGadget, XEntityClass, &CLSID_PlugHoleTossGadget, &g_GameUnit)

// Mode switching.
void ModeTossGadget::Initialise()
{
    TossGadget::Initialise();
    m_Md.m_Input.Reset();
    m_Md.m_LinkId = LogicalGuiInput::NewOwnerId();
    // The link calls a static function, so this object goes along as user data. Shutdown undefines
    // the link before the base shuts down, so no event can reach a gadget that is gone.
    m_Link.Define(m_Md.m_LinkId, &ModeTossGadget::OnInputEvent, this);
}

void ModeTossGadget::Shutdown()
{
    m_Link.Undefine();
    TossGadget::Shutdown();
}

bool ModeTossGadget::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    ModeTossGadget* pGadget = static_cast<ModeTossGadget*>(pUserData);
    return HandlePropertyInputEvent(pGadget->m_Md.m_Input, g_InputMap, kBindings, rEvent);
}

uint32_t ModeTossGadget::SaveData(uint8_t* pDest)
{
    // Only the first byte of the input state is kept; the three after it are zeroed so stray
    // values do not make equal snapshots differ.
    std::memset(reinterpret_cast<uint8_t*>(&m_Md.m_Input) + 1, 0, 3);
    std::memcpy(pDest, &m_Md, sizeof(Data));
    return sizeof(Data) + TossGadget::SaveData(pDest + sizeof(Data));
}

uint32_t ModeTossGadget::LoadData(const uint8_t* pSource)
{
    const uint32_t LinkId = m_Md.m_LinkId;
    std::memcpy(static_cast<void*>(&m_Md), pSource, sizeof(Data));
    // The link stays the one this object defined.
    m_Md.m_LinkId = LinkId;
    return sizeof(Data) + TossGadget::LoadData(pSource + sizeof(Data));
}

void ModeTossGadget::Setup(int32_t EquipID, Script::Datum* pItemDatum, int32_t Team, int32_t Grub, AvatarHandle Avatar,
                           uint32_t OwnerHandle, uint32_t OwnerStory)
{
    TossGadget::Setup(EquipID, pItemDatum, Team, Grub, Avatar, OwnerHandle, OwnerStory);
    m_Md.m_PoserTweakIds[0] = m_Md.m_PoserTweakIds[1] = 0;
    if (!pItemDatum)
        return;
    // The cursor carries over between searches, so the second pass finds the next "Poser" entry
    // and not the first again. An item with one entry fills the first id and leaves the second at
    // 0.
    uint32_t Cursor = 0;
    for (uint32_t& rId : m_Md.m_PoserTweakIds)
    {
        const Script::Datum* pPoser = pItemDatum->FindNext("Poser", &Cursor);
        if (!QOR_CHECK(pPoser != nullptr, "Result == D2hMap::kResult_Success"))
            break;
        rId = TweakCache::GetHandle(pPoser);
    }
}

void ModeTossGadget::Equip()
{
    TossGadget::Equip();
    m_Link.Attach();
    // Equipping switches the mode once, which also brings the world, commentary and HUD into line
    // with it. The mode held beforehand is therefore the opposite of the one the player starts
    // with.
    ToggleMode();
}

void ModeTossGadget::Unequip()
{
    TossGadget::Unequip();
    m_Link.Detach();
}

// The magnet.
void MagnetTossGadget::ToggleMode()
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    // The world is given the value from before the flip, so it holds the opposite of m_Mode. From
    // 0, the world gets 0, m_Mode becomes 1, and the commentary says attract with icon value 18;
    // the next switch gives the world 1 and m_Mode 0, for repel.
    rWorld.SetMagnetMode(m_Td.m_Mode);
    m_Td.m_Mode = static_cast<uint8_t>(1 - m_Td.m_Mode);
    rWorld.ShowCommentary(m_Td.m_Mode == 1 ? "Com.MagnetMode.Attract" : "Com.MagnetMode.Repel");
    rWorld.SetHudElementValue(kHudComponent_GadgetIcon, 0, m_Td.m_Mode == 1 ? 18.0f : 0.0f);
}

void MagnetTossGadget::OnWaitFire(GadgetUpdate& rUpdate)
{
    TossGadget::OnWaitFire(rUpdate);
    if (!m_Td.m_CanFire || !IsModeClicked())
        return;
    if (!IsSimulating())
        GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
    // A chained or walking grub keeps its pose when the mode changes.
    if (!IsChained() && !rUpdate.m_Walking)
        ResetGrubPose();
    ToggleMode();
}

void MagnetTossGadget::BeginThrow()
{
    if (!IsChained())
        PlayFireAnim();
    TossGadget::BeginThrow();
}

const char* MagnetTossGadget::GetColourKey() const { return m_Td.m_Mode == 1 ? "AttractMagnetColour" : "RepellMagnetColour"; }

// The mole.
void MoleTossGadget::Unequip()
{
    ModeTossGadget::Unequip();
    ShowHud(kHudComponent_GeneralArrow, false);
}

// Uses the magnet's scheme: the world gets the old value, then m_Mode flips. Mode 1 is leap up and
// turns the arrow by pi; mode 0 is dig down and leaves it unturned.
void MoleTossGadget::ToggleMode()
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    rWorld.SetMoleMode(m_Td.m_Mode);
    m_Td.m_Mode = static_cast<uint8_t>(1 - m_Td.m_Mode);
    rWorld.ShowCommentary(m_Td.m_Mode == 1 ? "Com.MoleMode.LeapUp" : "Com.MoleMode.DigDown");
    rWorld.SetHudElementVector(kHudComponent_GeneralArrow, 0.0f, 0.0f, m_Td.m_Mode == 1 ? kPi : 0.0f);
}

void MoleTossGadget::OnWaitFire(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!IsSimulating())
    {
        rHooks.SetAimFacing(rUpdate.m_Facing);
        // The arrow shows only while the grub stands still, ready and supported. It is refreshed
        // only in this step, so BeginThrow, OnFinishing and Unequip each have to hide it.
        const bool bShow = !rUpdate.m_Falling && !rUpdate.m_Jumping && !rUpdate.m_Walking && rUpdate.m_Ready && rUpdate.m_Supported;
        rHooks.SetHudComponent(kHudComponent_GeneralArrow, bShow);
        ShotWorldHooks& rWorld = ShotWorld::Get();
        rWorld.SetHudElementValue(kHudComponent_GeneralArrow, 0, 16.0f);
        rWorld.SetHudElementValue(kHudComponent_GeneralArrow, 1, 12.0f);
    }
    // The switch comes before the base step, so whatever that step does this tick already uses the
    // new mode. The magnet does it the other way round.
    if (m_Td.m_CanFire && IsModeClicked())
    {
        ResetGrubPose();
        ToggleMode();
    }
    TossGadget::OnWaitFire(rUpdate);
}

void MoleTossGadget::BeginThrow()
{
    PlayFireAnim();
    ShowHud(kHudComponent_GeneralArrow, false);
    TossGadget::BeginThrow();
}

void MoleTossGadget::OnFinishing(GadgetUpdate& rUpdate)
{
    TossGadget::OnFinishing(rUpdate);
    ShowHud(kHudComponent_GeneralArrow, false);
}

// The plug hole.
void PlugHoleTossGadget::Initialise()
{
    TossGadget::Initialise();
    m_Td.m_HoldOnRefusal = 0;
}

uint32_t PlugHoleTossGadget::SaveData(uint8_t* pDest)
{
    // The plug time is an absolute game time, so a loaded snapshot resumes the wait without
    // adjustment. It takes the four bytes ahead of the base block, and LoadData must read in the
    // same order.
    std::memcpy(pDest, &m_PlugTime, sizeof(uint32_t));
    return sizeof(uint32_t) + TossGadget::SaveData(pDest + sizeof(uint32_t));
}

uint32_t PlugHoleTossGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_PlugTime, pSource, sizeof(uint32_t));
    return sizeof(uint32_t) + TossGadget::LoadData(pSource + sizeof(uint32_t));
}

void PlugHoleTossGadget::PlugAtRest()
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    rWorld.PlayModelAnim(kModel, "");
    rWorld.PlayModelAnim(kModel, "PlugRight");
    rWorld.PlayModelAnim(kModel, "PlugLeft");
    float x = 0.0f, y = 0.0f;
    GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
    rWorld.PlaceModel(kModel, x, y, false);
}

void PlugHoleTossGadget::PlugAway() { ShotWorld::Get().PlaceModel(kModel, -999.9f, -999.9f, false); }

void PlugHoleTossGadget::Equip()
{
    TossGadget::Equip();
    m_PlugTime = 0;
    PlugAtRest();
}

void PlugHoleTossGadget::Unequip()
{
    PlugAway();
    TossGadget::Unequip();
}

// The base throw starts first, then the drop is built to learn where the plug would go. Only an
// accepted spot gets the fire animation, the placed model and a new plug time.
void PlugHoleTossGadget::BeginThrow()
{
    StartSuggestedReplay();
    TossGadget::BeginThrow();
    PlugAtRest();
    GadgetHooks& rHooks = GetGadgetHooks();
    const int32_t Facing = rHooks.GetGrubFacing(rHooks.GetCurrentGrubIdent());
    PayloadDrop Drop;
    float x = 0.0f, y = 0.0f;
    BuildDrop(Drop, Facing, &x, &y);
    if (!PayloadSeam::GetHooks().GetPayloadCollision(m_Ld.m_EquipID, Drop, x, y))
    {
        // Refused at once: the throw step refuses it without the plug.
        m_Td.m_LaunchCountdown = 0;
        return;
    }
    PlayFireAnim();
    ShotWorldHooks& rWorld = ShotWorld::Get();
    rWorld.PlaceModel(kModel, x, y, true);
    // The wait uses the length of "PlugRight" for both facings. At time 10000 a half-second
    // animation gives 10500. It is set in simulation too, so simulated throws take as long as
    // shown ones.
    m_PlugTime = GetGadgetTime() + static_cast<uint32_t>(rWorld.GetModelAnimLength(kModel, "PlugRight") * 1000.0f);
    if (!IsSimulating())
    {
        rWorld.PlayModelAnim(kModel, Facing == 1 ? "PlugRight" : "PlugLeft");
        rWorld.PlaySoundAt("Fendle/Utilities/PlugHolePlace", x, y);
    }
}

// A grub that starts to move cuts the placing short: countdown and plug time drop to 0 and the
// base step runs at once. Otherwise the base step is held back until the countdown is 0.
void PlugHoleTossGadget::OnThrow(GadgetUpdate& rUpdate)
{
    if (rUpdate.m_Jumping || rUpdate.m_Walking || rUpdate.m_Falling)
    {
        m_Td.m_LaunchCountdown = 0;
        m_PlugTime = 0;
        ShotWorld::Get().PlayModelAnim(kModel, "");
        TossGadget::OnThrow(rUpdate);
        return;
    }
    if (m_Td.m_LaunchCountdown != 0)
        return;
    TossGadget::OnThrow(rUpdate);
}

void PlugHoleTossGadget::OnThrown(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    // The comparison is strict: with a plug time of 10500, a tick at 10500 still waits and the
    // next one moves on. Walking stays blocked meanwhile. A plug time of 0 passes at any later
    // time.
    if (m_PlugTime < rUpdate.m_Time)
    {
        PlugAway();
        AdvanceState();
    }
}
