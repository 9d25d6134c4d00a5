/*
 * Carries what gadgets share around one use of an item. Setup binds the gadget to a team, grub,
 * avatar and tweaks, Equip opens its input, Process runs on each step, and Unequip undoes the
 * binding; Setup has to come first because Equip relies on its flags. State that must survive a
 * save is kept in m_Ld, while the tweak pointers are found again by PostLoad. Payloads report
 * through the watcher, and their counts decide when the first and last hooks run. A gadget can
 * also run a second one through EquipChained and ProcessChained, and that one may pass control on
 * to a third.
 */
#include "grubs/Gadgets/BaseGadget.h"

#include <cstring>
#include <type_traits>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/Trackable.h"
#include "grubs/framework/TweakCache.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseGadget, BaseEntity, XEntityClass, &CLSID_BaseGadget, &g_GameUnit)

namespace
{
const char kLinkName[] = "BaseGadget";
// The indices are those the code names kInput_Fire, kInput_AltFire and kInput_EquipPanel, so their
// order has to match.
const InputChannelBinding kBindings[] = {{"Fire", 0}, {"AltFire", 1}, {"EquipPanel", 2}};
InputChannelMap g_InputMap;

} // namespace

// Padding can hold leftover bytes, which would make two equal states differ when their saved
// blocks are compared. It is cleared both before a save and after a load.
void ZeroGadgetPadding(BaseGadget::Data& rData)
{
    std::memset(rData.m_Pad0, 0, sizeof(rData.m_Pad0));
    // The input record's own padding follows its one-byte enabled flag.
    std::memset(reinterpret_cast<uint8_t*>(&rData.m_Input) + 1, 0, 3);
    std::memset(rData.m_Pad1, 0, sizeof(rData.m_Pad1));
    std::memset(rData.m_Pad2, 0, sizeof(rData.m_Pad2));
}

void AnnounceEquip(int32_t EquipID)
{
    if (!Script::IsInitialised())
        return;
    // The name is stored before the call so that the script function can read it. If the value
    // does not exist, the function is called all the same.
    if (Script::Value* pValue = Script::GetStore()->Find(Script::Token::CalcHash("LastEquip")))
        pValue->SetText(EquipEnum::GetEquipName(EquipID));
    Script::Call("OnEquipped");
}

// Watcher.
uint32_t BaseGadget::Watcher::GetExpectedPayloadCount() const { return m_pGadget->GetExpectedPayloadCount(); }
uint32_t BaseGadget::Watcher::GetDeployedPayloadCount() const { return m_pGadget->GetDeployedPayloadCount(); }
void BaseGadget::Watcher::OnPayloadDeployed(int32_t Handle) { m_pGadget->OnPayloadDeployed(Handle); }
void BaseGadget::Watcher::OnPayloadFinished(int32_t Handle) { m_pGadget->OnPayloadFinished(Handle); }

// Zeroing the block comes first, then the fields whose empty value is not 0: -1 for team, grub and
// payload handles, ~0u for stories and the owner, and the Max constants for items and gadgets.
BaseGadget::BaseGadget() : m_Watcher(this)
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
    m_Ld.m_AvatarIndex = 0xFFFF;
    m_Ld.m_EquipID = kEquip_Max;
    m_Ld.m_EquipAgain = kEquip_Max;
    m_Ld.m_Team = -1;
    m_Ld.m_Grub = -1;
    m_Ld.m_OwnerHandle = ~0u;
    m_Ld.m_SourceStory = ~0u;
    m_Ld.m_OwnerStory = ~0u;
    m_Ld.m_ChainedGadgetID = kGadget_Max;
    for (int32_t& rHandle : m_Ld.m_aPayloadHandles)
        rHandle = -1;
    // Registered last, when the block the watcher's calls read and write is already in its empty
    // state.
    m_Watcher.m_Id = PayloadWatcherCache::Register(&m_Watcher);
}

// A gadget made and dropped outside a round would leave its number behind;
// within a round the cache keeps every watcher until the round's end.
BaseGadget::~BaseGadget()
{
    PayloadWatcherCache::Unregister(&m_Watcher);
}

// Each gadget defines the same link name, so a new owner id tells them apart. Setup attaches the
// link when the gadget is put to use.
void BaseGadget::Initialise()
{
    m_DeploymentSound = BaseSound::CreateChild(this, "");
    m_Ld.m_LinkId = LogicalGuiInput::NewOwnerId();
    m_bLinkDefined = LogicalGuiInput::DefineLink(kLinkName, m_Ld.m_LinkId, &BaseGadget::OnInputEvent, this);
}

// Lets go in reverse: the sound is stopped before its reference is dropped, and the link is
// detached before it is undefined. Clearing the ids and the flag makes a second call do nothing
// more.
void BaseGadget::Shutdown()
{
    GetStoryHooks().Release(m_Ld.m_SourceStory);
    m_Ld.m_SourceStory = ~0u;
    StopDeploymentSound();
    m_DeploymentSound = nullptr;
    if (m_bLinkDefined)
    {
        LogicalGuiInput::DetachLink(kLinkName, kInputLink_Channel, m_Ld.m_LinkId);
        LogicalGuiInput::UndefineLink(kLinkName, m_Ld.m_LinkId);
        m_bLinkDefined = false;
    }
}

bool BaseGadget::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    BaseGadget* pGadget = static_cast<BaseGadget*>(pUserData);
    return HandlePropertyInputEvent(pGadget->m_Ld.m_Input, g_InputMap, kBindings, rEvent);
}

uint32_t BaseGadget::GetDataSize() { return kDataSize + TaskObject::GetDataSize(); }

// Writes this block and then the base's data right behind it, and returns the total, so a subclass
// can place its own block in front.
uint32_t BaseGadget::SaveData(uint8_t* pDest)
{
    ZeroGadgetPadding(m_Ld);
    std::memcpy(pDest, &m_Ld, kDataSize);
    return kDataSize + TaskObject::SaveData(pDest + kDataSize);
}

uint32_t BaseGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, kDataSize);
    ZeroGadgetPadding(m_Ld);
    return kDataSize + TaskObject::LoadData(pSource + kDataSize);
}

// The two tweak pointers lie outside the saved block and could belong to another item after a
// load, so they are cleared and looked up again from the saved id. An id of 0 means no item.
void BaseGadget::PostLoad()
{
    m_pItemDatum = nullptr;
    m_pGadgetDatum = nullptr;
    if (m_Ld.m_TweakId == 0)
        return;
    m_pItemDatum = const_cast<Script::Datum*>(TweakCache::GetDatum(m_Ld.m_TweakId));
    if (m_pItemDatum)
        m_pGadgetDatum = m_pItemDatum->GetChild("Gadget");
}

void BaseGadget::RegisterProperties() { Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + kDataSize); }

// Each helper can be set once; a later call is reported and leaves the existing pointer alone. A
// null helper is allowed, and the code that uses helpers tests for it.
void BaseGadget::SetHelpers(TargetHelper* pTarget, FuseTimeHelper* pFuse, AimAngleHelper* pAim, GrubSelectHelper* pGrubSelect)
{
    if (QOR_CHECK(m_TargetHelper == nullptr, "m_TargetHelper == 0"))
        m_TargetHelper = pTarget;
    if (QOR_CHECK(m_FuseTimeHelper == nullptr, "m_FuseTimeHelper == 0"))
        m_FuseTimeHelper = pFuse;
    if (QOR_CHECK(m_AimAngleHelper == nullptr, "m_AimAngleHelper == 0"))
        m_AimAngleHelper = pAim;
    if (QOR_CHECK(m_pGrubSelectHelper == nullptr, "m_pGrubSelectHelper == 0"))
        m_pGrubSelectHelper = pGrubSelect;
}

// Any id outside the table gives null, including kGadget_Max, which stands for no chained gadget.
BaseGadget* BaseGadget::GetGadget(int32_t GadgetID) const
{
    if (!m_ppGadgets || GadgetID < 0 || GadgetID >= kGadget_Max)
        return nullptr;
    return m_ppGadgets[GadgetID];
}

AvatarHandle BaseGadget::GetAvatarHandle() const
{
    // A reference, never an owner: a copy that went out of scope would
    // destroy the grub's avatar.
    if (m_Ld.m_AvatarIndex == kPAI_Invalid || m_Ld.m_AvatarKey != 0)
        return AvatarHandle(m_Ld.m_AvatarIndex, m_Ld.m_AvatarKey);
    // A stored key of 0 is replaced by the key the physics manager holds for this index, or by all
    // ones when there is no manager, so the handle returned from here is not built with key 0.
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    return AvatarHandle(m_Ld.m_AvatarIndex, pMan ? pMan->GetKey(m_Ld.m_AvatarIndex) : 0xFFFFFFFFu);
}

// Needs team and grub, which Unequip clears, so anything that works on the grub has to ask before
// that point.
int32_t BaseGadget::GetGrubIdent() const
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!rHooks.HasTeamLogic() || m_Ld.m_Team < 0 || m_Ld.m_Grub < 0)
        return -1;
    return rHooks.GetGrubIdent(m_Ld.m_Team, m_Ld.m_Grub);
}

bool BaseGadget::HasGrubPoser() const
{
    const int32_t Ident = GetGrubIdent();
    return Ident >= 0 && GetGadgetHooks().HasPoser(Ident);
}

// The filter is tested as well as the press, so a chained gadget, whose Fire filter Equip turns
// off, does not react here.
bool BaseGadget::IsFireEvent() const
{
    return m_Ld.m_Input.GetFilter(kInput_Fire) && m_Ld.m_Input.GetState(kInput_Fire).IsPressed();
}

// kSignal_EndPlay does not count as ending; Process treats it apart and resets the pose without
// calling OnTurnEnd.
bool BaseGadget::IsTurnEnding()
{
    const uint32_t Signal = GetGadgetHooks().GetTurnSignal();
    return Signal == kSignal_Abort || Signal == kSignal_Done || Signal == kSignal_Exit;
}

void BaseGadget::EndTurn()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    // An exit already signalled is kept, as overwriting it with done would lose it.
    if (rHooks.GetTurnSignal() != kSignal_Exit)
        rHooks.SetTurnSignal(kSignal_Done);
}

// Tweak readers.
namespace
{
// The value read, or the default after a report.
template <class T> T ReadChecked(const Script::Datum* pDatum, const char* pszKey, T Default)
{
    T Value = Default;
    HRESULT hr;
    if constexpr (std::is_same_v<T, bool>)
        hr = Script::ToBool(pDatum, pszKey, &Value);
    else
        hr = Script::ToNumber(pDatum, pszKey, &Value);
    // The default is put back after a failure in case the conversion had already written to the
    // value.
    if (!QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)"))
        Value = Default;
    return Value;
}
} // namespace

bool BaseGadget::ReadBool(const char* pszKey, bool bDefault) const { return ReadChecked(m_pGadgetDatum, pszKey, bDefault); }
float BaseGadget::ReadFloat(const char* pszKey, float fDefault) const { return ReadChecked(m_pGadgetDatum, pszKey, fDefault); }
uint32_t BaseGadget::ReadUnsigned(const char* pszKey, uint32_t uDefault) const
{
    return ReadChecked(m_pGadgetDatum, pszKey, uDefault);
}
int32_t BaseGadget::ReadInt(const char* pszKey, int32_t nDefault) const { return ReadChecked(m_pGadgetDatum, pszKey, nDefault); }

// Gives an empty string instead of null on failure, so callers can use the result without a test.
const char* BaseGadget::ReadText(const char* pszKey) const
{
    const char* psz = "";
    if (!QOR_CHECK(XSUCCEEDED(Script::AsText(m_pGadgetDatum, pszKey, &psz)), "XSUCCEEDED(Result)") || !psz)
        return "";
    return psz;
}

uint32_t BaseGadget::ReadIndex(const char* pszKey, const char* const* ppNames, uint32_t uCount, uint32_t uDefault) const
{
    uint32_t u = uDefault;
    QOR_CHECK(XSUCCEEDED(Script::ToIndex(m_pGadgetDatum, pszKey, &u, ppNames, uCount)), "XSUCCEEDED(Result)");
    return u;
}

// The life around one equip.
void BaseGadget::Setup(int32_t EquipID, Script::Datum* pItemDatum, int32_t Team, int32_t Grub, AvatarHandle Avatar,
                       uint32_t OwnerHandle, uint32_t OwnerStory)
{
    // Most of this is repeated for each use because the same object serves many equips: every
    // field set here replaces what the last item left. Equip follows as a separate call so that
    // EquipChained can mark the gadget in between.
    GadgetHooks& rHooks = GetGadgetHooks();
    StoryHooks& rStory = GetStoryHooks();
    m_Ld.m_EquipID = EquipID;
    m_Ld.m_EquipAgain = EquipID;
    m_pItemDatum = pItemDatum;
    m_pGadgetDatum = pItemDatum ? pItemDatum->GetChild("Gadget") : nullptr;
    m_Ld.m_TweakId = 0;
    m_Ld.m_PoserTweakId = 0;
    if (pItemDatum)
    {
        // The ids are kept beside the pointers because they can be saved; PostLoad turns the tweak
        // id back into pointers.
        m_Ld.m_TweakId = TweakCache::GetHandle(pItemDatum);
        if (const Script::Datum* pPoser = pItemDatum->Find("Poser"))
            m_Ld.m_PoserTweakId = TweakCache::GetHandle(pPoser);
    }
    QOR_CHECK(m_Ld.m_TweakId != 0, "Result == D2hMap::kResult_Success");
    m_Ld.m_Team = Team;
    m_Ld.m_Grub = Grub;
    m_Ld.m_AvatarIndex = Avatar.GetIdent();
    m_Ld.m_AvatarKey = Avatar.GetKey();
    m_Ld.m_OwnerHandle = OwnerHandle;

    // The source story: the owner's, then "Gadget" and the story name.
    const char* pszStoryName = ReadText("StoryName");
    // The old story is released before its id is overwritten. Words are then added between Open
    // and Close, so the order of the calls decides the story: the owner's, then "Gadget", then the
    // name from the tweaks.
    rStory.Release(m_Ld.m_SourceStory);
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, OwnerStory);
    rStory.AppendWords(pHelper, "Gadget");
    rStory.AppendWords(pHelper, pszStoryName);
    m_Ld.m_SourceStory = rStory.Close(pHelper);

    m_Ld.m_DeploymentLimit = ReadUnsigned("DeploymentLimit");
    m_Ld.m_DeploymentCount = 0;
    rStory.Release(m_Ld.m_OwnerStory);
    // Closed with nothing added, which gives the gadget an id of the owner's story to hold;
    // Unequip releases it.
    rStory.Open(pHelper, OwnerStory);
    m_Ld.m_OwnerStory = rStory.Close(pHelper);
    m_Ld.m_ChainedGadgetID = kGadget_Max;

    if (EquipID != kEquip_Nothing)
    {
        float fRetreat = 0.0f;
        const int32_t Round = MatchSpec::GetCurrentRoundIndex();
        // Both indices are checked before the casts to unsigned. Outside a round, or for an
        // unknown item, the retreat time is 0.
        if (Round >= 0 && EquipID >= 0 && EquipID < kEquip_Max)
        {
            const uint8_t uRetreat = MatchSpec::GetRoundRetreatTime(static_cast<uint32_t>(Round), static_cast<uint32_t>(EquipID));
            fRetreat = static_cast<float>(uRetreat);
        }
        if (!IsSimulating())
            rHooks.SetRetreatTime(fRetreat);
        const char* pszSound = ReadText("DeploymentSound");
        // An item without a sound stores an empty id, and StartDeploymentSound then plays nothing.
        if (m_DeploymentSound)
            m_DeploymentSound->SetSoundId(pszSound);
    }

    float x = 0.0f, y = 0.0f;
    rHooks.GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
    // The helpers take this item's tweaks together with the values kept for this team and grub.
    // Process writes the fuse and aim values back on each step, so the grub finds them again at
    // its next equip.
    if (m_TargetHelper)
        m_TargetHelper->Setup(m_pGadgetDatum, x, y);
    if (m_FuseTimeHelper)
        m_FuseTimeHelper->LoadSettings(m_pGadgetDatum, rHooks.GetFuseIndex(Team, Grub));
    if (m_AimAngleHelper)
        m_AimAngleHelper->LoadSettings(m_pGadgetDatum, rHooks.GetAimAngle(Team, Grub));

    // Set or cleared explicitly, since the flags outlive a single use and would otherwise carry
    // over from the last item.
    if (ReadBool("AutoSelectNextTurn"))
        m_Ld.m_Flags |= kFlag_AutoSelect;
    else
        m_Ld.m_Flags &= static_cast<uint8_t>(~kFlag_AutoSelect);
    // A gadget counts as unchained after Setup. EquipChained has to set the flag after this call
    // and before Equip, which reads it.
    m_Ld.m_Flags &= static_cast<uint8_t>(~kFlag_Chained);

    // Tested first so that a gadget set up twice without an Unequip does not attach its link
    // twice.
    if (m_bLinkDefined && !LogicalGuiInput::IsAttached(kLinkName, kInputLink_Channel, m_Ld.m_LinkId))
        LogicalGuiInput::AttachLink(kLinkName, kInputLink_Channel, m_Ld.m_LinkId);
    if (!IsSimulating())
        rHooks.ShowEquippedItem(EquipID);
}

// Opens the gadget for use. A subclass that wants one of the prompts hidden here has to show it
// after calling this, as AngledGadget does.
void BaseGadget::Equip()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        rHooks.ShowPrompt(kPrompt_Gadget, true);
        for (uint32_t Slot = kPrompt_Aim; Slot <= kPrompt_GrubSelect; ++Slot)
            rHooks.ShowPrompt(Slot, false);
    }
    m_Ld.m_Input.SetFilter(kInput_EquipPanel, false);
    if (!bSimulating)
        rHooks.SetHudComponent(kHudComponent_GadgetIcon, false);
    m_Ld.m_Flags |= kFlag_Equipped;
    const bool bChained = (m_Ld.m_Flags & kFlag_Chained) != 0;
    // A chained gadget shares the grub with the gadget that started it, so it shows no held
    // effects of its own.
    if (!bChained)
        ShowHeldEffects();
    // Exactly one of the two fire inputs is on: Fire for a gadget used directly, AltFire for a
    // chained one, so a single key does not fire both.
    m_Ld.m_Input.SetFilter(kInput_Fire, !bChained);
    m_Ld.m_Input.SetFilter(kInput_AltFire, bChained);
    // From here on Process stores the helper values and watches for the end of the turn.
    m_Ld.m_Active = 1;
}

// Undoes Setup and Equip. The order matters: whatever needs the grub comes first, then the binding
// is cleared, and last the sound, prompts and link are dropped.
void BaseGadget::Unequip()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    m_Ld.m_Flags &= static_cast<uint8_t>(~(kFlag_Equipped | kFlag_Deselect));
    const bool bChained = (m_Ld.m_Flags & kFlag_Chained) != 0;
    // Has to run before team and grub are set to -1, because both HasGrubPoser and GetGrubIdent
    // depend on them. A chained gadget leaves the pose and effects to the gadget that started it.
    if (!IsSimulating() && !bChained && HasGrubPoser())
    {
        rHooks.ResetPose(GetGrubIdent());
        rHooks.StopHeldEffects(GetGrubIdent());
    }
    m_Ld.m_Team = -1;
    m_Ld.m_Grub = -1;
    m_Ld.m_AvatarIndex = 0xFFFF;
    m_Ld.m_AvatarKey = 0;
    m_Ld.m_OwnerHandle = ~0u;
    GetStoryHooks().Release(m_Ld.m_SourceStory);
    GetStoryHooks().Release(m_Ld.m_OwnerStory);
    m_Ld.m_SourceStory = ~0u;
    m_Ld.m_OwnerStory = ~0u;
    if (m_Ld.m_ChainedGadgetID != kGadget_Max)
    {
        // With kFlag_Chain set, the next gadget is being handed to the parent and must stay
        // equipped; without it, that gadget ends along with this one.
        if ((m_Ld.m_Flags & kFlag_Chain) == 0)
            if (BaseGadget* pChained = GetGadget(m_Ld.m_ChainedGadgetID))
                pChained->Unequip();
        m_Ld.m_ChainedGadgetID = kGadget_Max;
    }
    // Cleared after the test above, so the next use does not begin with a request to chain.
    m_Ld.m_Flags &= static_cast<uint8_t>(~kFlag_Chain);
    StopDeploymentSound();
    if (!IsSimulating())
        for (uint32_t Slot = kPrompt_Aim; Slot <= kPrompt_GrubSelect; ++Slot)
            rHooks.ShowPrompt(Slot, false);
    if (m_bLinkDefined)
        LogicalGuiInput::DetachLink(kLinkName, kInputLink_Channel, m_Ld.m_LinkId);
}

// Silences the helpers this gadget has without unequipping it; the gadget keeps its binding and
// its own input.
void BaseGadget::DisableControls()
{
    if (m_TargetHelper)
    {
        m_TargetHelper->SetControlsDisabled(true);
        m_TargetHelper->Stop();
    }
    if (m_AimAngleHelper)
        m_AimAngleHelper->Hide();
    if (m_FuseTimeHelper)
        m_FuseTimeHelper->Hide();
}

void BaseGadget::Process(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    FilterInput(rUpdate);
    // The stored values are keyed by team and grub, so they are written only while the gadget is
    // active and bound to an item.
    if (m_Ld.m_Active && m_Ld.m_EquipID != kEquip_Max)
    {
        if (m_FuseTimeHelper)
            rHooks.SetFuseIndex(m_Ld.m_Team, m_Ld.m_Grub, m_FuseTimeHelper->GetIndex());
        if (m_AimAngleHelper)
            rHooks.SetAimAngle(m_Ld.m_Team, m_Ld.m_Grub, m_AimAngleHelper->GetAimValue());
    }
    // Items without automatic selection clear the choice for the next turn on every step.
    if ((m_Ld.m_Flags & kFlag_AutoSelect) == 0)
        rUpdate.m_NextTurnEquip.Set(kEquip_Nothing);
    const uint32_t Signal = rHooks.GetTurnSignal();
    if (IsTurnEnding())
    {
        // Clearing the flag first means OnTurnEnd runs once per use, although the signal may stay
        // up for many steps.
        if (m_Ld.m_Active)
        {
            m_Ld.m_Active = 0;
            if (!IsSimulating() && HasGrubPoser())
                rHooks.ResetPose(GetGrubIdent());
            OnTurnEnd();
        }
    }
    else if (Signal == kSignal_EndPlay && !IsSimulating() && HasGrubPoser())
        rHooks.ResetPose(GetGrubIdent());
}

// A payload under control can take permissions away but not grant them, as each flag is combined
// with the one already there. If the hook reports nothing to filter, the update stays untouched.
void BaseGadget::FilterInput(GadgetUpdate& rUpdate)
{
    bool abFlags[4] = {true, true, true, true};
    if (!GetGadgetHooks().FilterByPayload(rUpdate.m_Time, abFlags))
        return;
    rUpdate.m_CanWalk = static_cast<uint8_t>(rUpdate.m_CanWalk && abFlags[0]);
    rUpdate.m_CanJump = static_cast<uint8_t>(rUpdate.m_CanJump && abFlags[1]);
    rUpdate.m_CanMove = static_cast<uint8_t>(rUpdate.m_CanMove && abFlags[2]);
    rUpdate.m_CanPoison = static_cast<uint8_t>(rUpdate.m_CanPoison && abFlags[3]);
}

void BaseGadget::SetTargetPoint(float x, float y)
{
    m_Ld.m_TargetX = x;
    m_Ld.m_TargetY = y;
}

void BaseGadget::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    // A value someone else has already filled in is left alone, so the first to answer wins.
    if (rValue.GetType() != TrackableValue::kt_Unset)
        return;
    if (uCode == PropertyCode::Pos2)
        rValue.SetVector2(m_Ld.m_TargetX, m_Ld.m_TargetY);
    else if (uCode == PropertyCode::Pos3)
        rValue.SetVector3(m_Ld.m_TargetX, m_Ld.m_TargetY, 0.0f);
}

void BaseGadget::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    // Accepts a two-part position and ignores any other code or type.
    if (uCode != PropertyCode::Pos2 || rValue.GetType() != TrackableValue::kt_Vector2)
        return;
    float x = 0.0f, y = 0.0f;
    rValue.GetVector2(x, y);
    SetTargetPoint(x, y);
}

void BaseGadget::StartDeploymentSound()
{
    // A missing sound object is reported, but an empty sound id is normal and returns quietly.
    if (!QOR_CHECK(m_DeploymentSound, "m_DeploymentSound != 0") || !m_DeploymentSound->GetSoundId()[0])
        return;
    float x = 0.0f, y = 0.0f;
    GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
    m_DeploymentSound->PlayAt(x, y, 0);
}

void BaseGadget::StopDeploymentSound()
{
    if (!m_DeploymentSound || !m_DeploymentSound->IsPlaying())
        return;
    m_DeploymentSound->Stop(ReadBool("StopDeploymentSoundWithKeyOff") ? 2 : 1);
}

// Payload watching.
void BaseGadget::OnPayloadDeployed(int32_t Handle)
{
    // Counted even if the handle table below is full, so the comparison with the expected number
    // stays right.
    ++m_Ld.m_PayloadsDeployed;
    if (QOR_CHECK(m_Ld.m_LivePayloads < kLivePayload_Max, "(0 <= nIndex) && (nIndex < size)"))
        m_Ld.m_aPayloadHandles[m_Ld.m_LivePayloads++] = Handle;
    // With one expected payload both hooks run in the same call, the first-payload hook before the
    // other. Testing for equality makes each run once as the count climbs.
    if (m_Ld.m_PayloadsDeployed == 1)
        OnFirstPayloadDeployed();
    if (m_Ld.m_PayloadsDeployed == m_Ld.m_PayloadsExpected)
        OnAllPayloadsDeployed();
}

// Looks the handle up among the live ones, so an unknown handle, or one reported a second time,
// changes no count.
void BaseGadget::OnPayloadFinished(int32_t Handle)
{
    for (uint32_t i = 0; i < m_Ld.m_LivePayloads; ++i)
    {
        if (m_Ld.m_aPayloadHandles[i] != Handle)
            continue;
        ++m_Ld.m_PayloadsFinished;
        --m_Ld.m_LivePayloads;
        // Fills the gap with the last live handle, which keeps the live ones together at the
        // front: with 7, 9, 4 live, finishing 7 leaves 4, 9 and -1. The table is in order again
        // before the hooks run.
        m_Ld.m_aPayloadHandles[i] = m_Ld.m_aPayloadHandles[m_Ld.m_LivePayloads];
        m_Ld.m_aPayloadHandles[m_Ld.m_LivePayloads] = -1;
        if (m_Ld.m_PayloadsFinished == 1)
            OnFirstPayloadFinished();
        if (m_Ld.m_PayloadsFinished == m_Ld.m_PayloadsExpected)
            OnAllPayloadsFinished();
        return;
    }
}

void BaseGadget::OnFirstPayloadDeployed()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    // Only real play that is being recorded gets a marker; a simulated shot never reaches the
    // replay.
    if (IsSimulating() || !rHooks.IsReplayRecording())
        return;
    float x = 0.0f, y = 0.0f;
    rHooks.GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
    rHooks.AddReplayMarker(10, GetGadgetTime(), x, y, -1);
}

// Chaining.
void BaseGadget::EquipChained(int32_t GadgetID, int32_t EquipID)
{
    if (!QOR_CHECK(GadgetID >= 0 && GadgetID < kGadget_Max, "(0 <= GadgetID) && (GadgetID < kGadget_Max)"))
        GadgetID = kGadget_Null;
    // One chained gadget is held at a time, so the old one is unequipped before its id is
    // overwritten.
    if (m_Ld.m_ChainedGadgetID != kGadget_Max)
        if (BaseGadget* pOld = GetGadget(m_Ld.m_ChainedGadgetID))
            pOld->Unequip();
    AnnounceEquip(EquipID);
    m_Ld.m_ChainedGadgetID = GadgetID;
    BaseGadget* pChained = GetGadget(GadgetID);
    if (!pChained)
        return;
    AvatarHandle Avatar = GetAvatarHandle();
    // An id outside the item range gives a null datum, and Setup then runs without tweaks.
    Script::Datum* pDatum = (EquipID >= 0 && EquipID < kEquip_Max) ? EquipData::GetDatum(EquipID) : nullptr;
    // The chained gadget gets the same team, grub, avatar and owner as this one, and its story
    // builds on the same owner story.
    pChained->Setup(EquipID, pDatum, m_Ld.m_Team, m_Ld.m_Grub, Avatar, m_Ld.m_OwnerHandle, m_Ld.m_OwnerStory);
    pChained->m_Ld.m_Flags |= kFlag_Chained;
    pChained->Equip();
}

// Runs the chained gadget and then follows its requests. If A has chained to B and asks to hand
// over, A is unequipped and B takes its place here; if B asks as well, the loop goes on to the
// next.
void BaseGadget::ProcessChained(GadgetUpdate& rUpdate)
{
    BaseGadget* pChained = GetGadget(m_Ld.m_ChainedGadgetID);
    if (!pChained)
        return;
    pChained->Process(rUpdate);
    for (uint32_t Hops = 0; pChained && (pChained->m_Ld.m_Flags & kFlag_Chain); ++Hops)
    {
        // Read before Unequip, which resets the id. Unequip sees kFlag_Chain still set and
        // therefore leaves the next gadget equipped.
        const int32_t Next = pChained->m_Ld.m_ChainedGadgetID;
        // The hop count ends the loop if gadgets keep pointing at each other.
        if (!QOR_CHECK(Next != kGadget_Max, "GadgetID != kGadget_Max") ||
            !QOR_CHECK(Hops < kGadget_Max, "a chain of gadgets longer than 41 hops"))
            break;
        pChained->Unequip();
        m_Ld.m_ChainedGadgetID = Next;
        pChained = GetGadget(Next);
    }
    // Checked on the gadget now in place, which after a hop is the new one and not the one
    // processed above.
    if (pChained && (pChained->m_Ld.m_Flags & kFlag_Deselect))
    {
        pChained->Unequip();
        m_Ld.m_ChainedGadgetID = kGadget_Max;
    }
}

void BaseGadget::RequestChain()
{
    // EquipChained has to come first so that there is a gadget to hand over. The flag takes effect
    // when the parent next gets to its check in ProcessChained.
    QOR_CHECK(m_Ld.m_ChainedGadgetID != kGadget_Max, "m_Ld.m_ChainedGadgetID != kGadget_Max");
    m_Ld.m_Flags |= kFlag_Chain;
}

void BaseGadget::BeginBusyActivity(int32_t& rKey, int32_t Value)
{
    // The caller's key doubles as the state: -1 means none is held, and any other value makes this
    // call do nothing, so it can be repeated on each step.
    if (rKey != -1)
        return;
    ActivityMan* pActivities = ActivityMan::GetInstance();
    if (!pActivities)
        return;
    rKey = pActivities->BeginActivity(Trackable::GetHandle());
    // A negative key means the activity was not granted, so there is nothing to mark as busy.
    if (rKey >= 0)
    {
        pActivities->SetActivityBusy(rKey, true);
        pActivities->SetActivityValue(rKey, Value);
    }
}

void BaseGadget::EndBusyActivity(int32_t& rKey)
{
    if (rKey == -1)
        return;
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        pActivities->EndActivity(rKey);
    // Reset even when the manager is already gone, so that a later begin starts clean.
    rKey = -1;
}
