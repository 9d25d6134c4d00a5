// Lets the active grub trade places with a living team-mate: the player
// cycles through the team ("FuseNext"), the candidate is marked and the
// camera keeps both in view; confirming ("Fire") a candidate with whom the
// swap fits makes it the turn's current grub, and both grubs vanish in
// effects, exchange their exact positions and reappear. "EquipPanel" while
// choosing unequips. A fixed-step state machine on absolute game times, so
// a snapshot resumes its waits unchanged. Main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"

class BaseMesh;
class BaseParticleEffect;

class TeleSwapGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(TeleSwapGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Equipped = 0,
        kState_Choosing,
        kState_Flare,
        kState_Hide,
        kState_StopEffects,
        kState_FlareAgain,
        kState_Exchange,
        kState_Show,
        kState_Release,
        kState_Next,
        kState_Done,
    };
    enum : uint32_t
    {
        kInput_Fire = 0,
        kInput_FuseNext = 1,
        kInput_EquipPanel = 2,
    };
    // The spot probe's category mask, the ray's, its length and the free
    // spot's search offset before the landscape's vertical scale.
    static constexpr uint32_t kProbeMask = 0x4FFF;
    static constexpr uint32_t kRayMask = 0x801;
    static constexpr float kRayLength = 10.0f;
    static constexpr float kSpotOffset = 5.0f;

    struct Data
    {
        uint32_t m_State;
        PropertyInput<3> m_Input;
        uint32_t m_NextTime;
        int32_t m_ActivityKey;
        int32_t m_HighlightedGrub;
        int32_t m_OwnGrub;
        float m_OwnPosition[2];
        int32_t m_PartnerGrub;
        float m_PartnerPosition[2];
        uint8_t m_CanSwap;
        uint8_t m_Pad[3];
        int32_t m_tCamReqId;
    };
    static_assert(sizeof(Data) == 68, "the tele-swap's snapshot block");

    TeleSwapGadget();
    ~TeleSwapGadget() override;
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    virtual void NextState();
    // Whether both grubs fit at the other's spot (or d beside it) and no
    // avatar stands right above either; refreshes both positions.
    bool CanSwap();

    const Data& GetOwnData() const { return m_Sw; }
    UtilityGadgetInput<3>& GetControls() { return m_Controls; }

private:
    bool Waited() const;
    void Start();
    void Highlight(int32_t GrubIdent);
    void Choose(GadgetUpdate& rUpdate);
    void Confirm();
    void SelectNext();
    void Abort();
    void EndActivity();
    void BeginActivity();
    void PlaceMarker();
    void StartEffects();
    void StopEffects();

    Data m_Sw = {};
    UtilityGadgetInput<3> m_Controls;
    QorPtr<BaseParticleEffect> m_aEffects[2];
    QorPtr<BaseMesh> m_Marker;
};
