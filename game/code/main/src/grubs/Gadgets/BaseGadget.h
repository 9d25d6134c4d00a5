// The base of every weapon and utility: the life of a gadget around one
// equip (set up for an item and a grub, equipped, processed once per logical
// step with the grub's update record, deployed one or more times, completed,
// unequipped), the bookkeeping every gadget shares (owner, item, tweak data,
// deployment count and limit, the payloads it has put into play, chaining to
// another gadget), the shared input helpers, and the moments of use:
// deployability, deployment (ammunition, turn clock, sound, replay, speech)
// and completion (the item's after-fire behaviour).
//
// There is exactly one object of each gadget class, a child of the gadget
// manager. The tracked block is 272 bytes written with zeroed padding; the
// snapshot is that block and the suspended flag (273 bytes). Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Grubs/GadgetUpdate.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/QorPtr.h"

namespace Script
{
class Datum;
}

class AimAngleHelper;
class BaseSound;
class FuseTimeHelper;
class GrubSelectHelper;
class TargetHelper;


class BaseGadget : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseGadget, XEntityClass)

public:
    enum : uint8_t
    {
        kFlag_Equipped = 0x01,
        kFlag_Deselect = 0x02,
        kFlag_Chain = 0x04,
        kFlag_AutoSelect = 0x08,
        kFlag_Chained = 0x10,
    };
    enum : uint32_t
    {
        kInput_Fire = 0,
        kInput_AltFire = 1,
        kInput_EquipPanel = 2,
    };
    // After-fire behaviours of "OnCompletion", in the order of their names.
    enum eCompletion : uint32_t
    {
        kCompletion_RetreatTime = 0,
        kCompletion_EndOfTurn,
        kCompletion_Deselect,
        kCompletion_Nothing,
        kCompletion_Reequip,
        kCompletion_Max,
    };
    // Live payload handles kept; the strikes drop up to 40 at once.
    static constexpr uint32_t kLivePayload_Max = 40;
    static constexpr uint32_t kInputLink_Channel = 5;

    struct Data
    {
        uint8_t m_Flags;
        uint8_t m_Pad0[3];
        PropertyInput<3> m_Input;
        uint32_t m_LinkId;
        int32_t m_EquipID;
        uint32_t m_TweakId;
        uint32_t m_PoserTweakId;
        int32_t m_Team;
        int32_t m_Grub;
        uint16_t m_AvatarIndex;
        uint8_t m_Pad1[2];
        uint32_t m_AvatarKey;
        uint32_t m_OwnerHandle;
        int32_t m_EquipAgain;
        uint32_t m_SourceStory;
        uint32_t m_OwnerStory;
        int32_t m_ChainedGadgetID;
        uint32_t m_DeploymentCount;
        uint32_t m_DeploymentLimit;
        uint32_t m_PayloadsExpected;
        uint32_t m_PayloadsDeployed;
        uint32_t m_PayloadsFinished;
        uint32_t m_LivePayloads;
        int32_t m_aPayloadHandles[kLivePayload_Max];
        uint8_t m_Active;
        uint8_t m_Pad2[3];
        float m_TargetX;
        float m_TargetY;
    };
    static constexpr uint32_t kDataSize = 272;

    // Forwards the payloads' reports to its gadget. Its number is the one
    // the watcher cache gave it when the gadget was built.
    class Watcher : public PayloadWatcher
    {
    public:
        explicit Watcher(BaseGadget* pGadget) : m_pGadget(pGadget) {}
        uint32_t GetExpectedPayloadCount() const override;
        uint32_t GetDeployedPayloadCount() const override;
        void OnPayloadDeployed(int32_t Handle) override;
        void OnPayloadFinished(int32_t Handle) override;
        uint32_t GetId() const { return m_Id; }

    private:
        friend class BaseGadget;
        BaseGadget* m_pGadget;
        uint32_t m_Id = 0;
    };

    BaseGadget();
    ~BaseGadget() override;

    void Initialise() override;
    void Shutdown() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;

    virtual void Unequip();
    virtual void Setup(int32_t EquipID, Script::Datum* pItemDatum, int32_t Team, int32_t Grub, AvatarHandle Avatar,
                       uint32_t OwnerHandle, uint32_t OwnerStory);
    virtual uint32_t GetPoserTweakId() { return m_Ld.m_PoserTweakId; }
    virtual void Equip();
    virtual void DisableControls();
    virtual void Process(GadgetUpdate& rUpdate);
    virtual void StartDeploymentSound();
    virtual void StopDeploymentSound();
    virtual void OnTurnEnd() {}
    virtual void SetTargetPoint(float x, float y);
    // The target point as the gadget's position ("Pos2", and "Pos3" at
    // depth 0): the cameras and the HUD's tracker arrows follow a gadget's
    // busy activity, such as the air strike's plane, by it.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    virtual void FilterInput(GadgetUpdate& rUpdate);
    virtual uint32_t GetExpectedPayloadCount() { return m_Ld.m_PayloadsExpected; }
    virtual uint32_t GetDeployedPayloadCount() { return m_Ld.m_PayloadsDeployed; }
    virtual void OnPayloadDeployed(int32_t Handle);
    virtual void OnPayloadFinished(int32_t Handle);
    virtual void OnFirstPayloadDeployed();
    virtual void OnAllPayloadsDeployed() {}
    virtual void OnFirstPayloadFinished() {}
    virtual void OnAllPayloadsFinished() {}

    // Deployment and completion.
    bool CanDeploy(const GadgetUpdate& rUpdate);
    bool HasDeploymentsLeft();
    bool CanFire(const GadgetUpdate& rUpdate) { return CanDeploy(rUpdate) && HasDeploymentsLeft(); }
    void Deploy();
    void Complete();
    void StartSuggestedReplay();
    void UpdateAimPose();
    void ShowHeldEffects();
    void ResetGrubPose();
    void PlayHoldAnim();
    void PlayPreFireAnim();
    void PlayFireAnim();
    void PlayLoopAnim();

    // Chaining and deselection.
    void EquipChained(int32_t GadgetID, int32_t EquipID);
    void ProcessChained(GadgetUpdate& rUpdate);
    void RequestChain();
    void RequestDeselect() { m_Ld.m_Flags |= kFlag_Deselect; }
    void SetExpectedPayloadCount(uint32_t Count) { m_Ld.m_PayloadsExpected = Count; }

    // Set once each by the gadget manager.
    void SetHelpers(TargetHelper* pTarget, FuseTimeHelper* pFuse, AimAngleHelper* pAim, GrubSelectHelper* pGrubSelect);
    void SetGadgetArray(BaseGadget* const* ppGadgets) { m_ppGadgets = ppGadgets; }
    void SetGadgetWatcher(GadgetWatcher* pWatcher) { m_pGadgetWatcher = pWatcher; }
    GadgetWatcher* GetGadgetWatcher() const { return m_pGadgetWatcher; }

    AvatarHandle GetAvatarHandle() const;
    int32_t GetGrubIdent() const;
    bool HasGrubPoser() const;
    uint8_t GetFlags() const { return m_Ld.m_Flags; }
    int32_t GetEquipID() const { return m_Ld.m_EquipID; }
    int32_t GetTeam() const { return m_Ld.m_Team; }
    int32_t GetGrub() const { return m_Ld.m_Grub; }
    int32_t GetChainedGadgetID() const { return m_Ld.m_ChainedGadgetID; }
    uint32_t GetDeploymentCount() const { return m_Ld.m_DeploymentCount; }
    uint32_t GetDeploymentLimit() const { return m_Ld.m_DeploymentLimit; }
    uint32_t GetLivePayloadCount() const { return m_Ld.m_LivePayloads; }
    uint32_t GetFinishedPayloadCount() const { return m_Ld.m_PayloadsFinished; }
    int32_t GetPayloadHandle(uint32_t i) const { return i < kLivePayload_Max ? m_Ld.m_aPayloadHandles[i] : -1; }
    bool IsActive() const { return m_Ld.m_Active != 0; }
    bool IsEquipped() const { return (m_Ld.m_Flags & kFlag_Equipped) != 0; }
    float GetTargetX() const { return m_Ld.m_TargetX; }
    float GetTargetY() const { return m_Ld.m_TargetY; }
    const Data& GetData() const { return m_Ld; }
    PropertyInput<3>& GetInput() { return m_Ld.m_Input; }
    const Script::Datum* GetGadgetDatum() const { return m_pGadgetDatum; }
    BaseSound* GetDeploymentSound() const { return m_DeploymentSound.Get(); }
    uint32_t GetLinkId() const { return m_Ld.m_LinkId; }
    Watcher& GetWatcher() { return m_Watcher; }
    // A Fire event: channel 0 enabled and pressed or released this step.
    bool IsFireEvent() const;
    // The turn ender's signal is 1, 3 or 4.
    static bool IsTurnEnding();
    // To end the turn: signal 3 unless it is 4.
    static void EndTurn();

    // Tweak readers on the "Gadget" datum: the output starts at zero (or
    // the given default) and a failed read is reported ("XSUCCEEDED(Result)").
    bool ReadBool(const char* pszKey, bool bDefault = false) const;
    float ReadFloat(const char* pszKey, float fDefault = 0.0f) const;
    uint32_t ReadUnsigned(const char* pszKey, uint32_t uDefault = 0) const;
    int32_t ReadInt(const char* pszKey, int32_t nDefault = 0) const;
    // The value's text, "" when it cannot be read.
    const char* ReadText(const char* pszKey) const;
    // The position of the text among the names; uDefault when unread.
    uint32_t ReadIndex(const char* pszKey, const char* const* ppNames, uint32_t uCount, uint32_t uDefault = 0) const;

    // For the gadget manager: the helpers' slots are read here.
    TargetHelper* GetTargetHelper() const { return m_TargetHelper; }
    FuseTimeHelper* GetFuseTimeHelper() const { return m_FuseTimeHelper; }
    AimAngleHelper* GetAimAngleHelper() const { return m_AimAngleHelper; }
    GrubSelectHelper* GetGrubSelectHelper() const { return m_pGrubSelectHelper; }
    BaseGadget* GetGadget(int32_t GadgetID) const;

protected:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void HideHelpers();
    void SetLastEquip(int32_t EquipID);
    // A busy activity of the value, owned by this gadget, begun into rKey
    // unless it already holds one (-1: none); nothing without an activity
    // manager, or while a shot is simulated (the manager answers -1).
    void BeginBusyActivity(int32_t& rKey, int32_t Value);
    // Ends the activity rKey holds, if any, and clears it to -1.
    static void EndBusyActivity(int32_t& rKey);

    Data m_Ld;
    BaseGadget* const* m_ppGadgets = nullptr;
    TargetHelper* m_TargetHelper = nullptr;
    FuseTimeHelper* m_FuseTimeHelper = nullptr;
    AimAngleHelper* m_AimAngleHelper = nullptr;
    GrubSelectHelper* m_pGrubSelectHelper = nullptr;
    Script::Datum* m_pItemDatum = nullptr;
    Script::Datum* m_pGadgetDatum = nullptr;
    Watcher m_Watcher;
    GadgetWatcher* m_pGadgetWatcher = nullptr;
    QorPtr<BaseSound> m_DeploymentSound;
    bool m_bLinkDefined = false;
};

static_assert(sizeof(BaseGadget::Data) == BaseGadget::kDataSize, "the base gadget's tracked block");
static_assert(offsetof(BaseGadget::Data, m_Input) == 4 && offsetof(BaseGadget::Data, m_LinkId) == 24 &&
                  offsetof(BaseGadget::Data, m_AvatarKey) == 52 && offsetof(BaseGadget::Data, m_ChainedGadgetID) == 72 &&
                  offsetof(BaseGadget::Data, m_aPayloadHandles) == 100 && offsetof(BaseGadget::Data, m_Active) == 260 &&
                  offsetof(BaseGadget::Data, m_TargetX) == 264,
              "the base gadget's snapshot layout");

// Zeroes the padding bytes of a block about to be written or just read.
void ZeroGadgetPadding(BaseGadget::Data& rData);

// Raises "OnEquipped" after setting "LastEquip" to the item's name.
void AnnounceEquip(int32_t EquipID);
