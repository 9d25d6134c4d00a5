// Puts a shield on a living grub of the active grub's team (the active grub
// included): the player cycles through the team-mates with a bubble preview
// on the candidate, and on confirmation the chosen grub becomes the turn's
// current grub and gets its shield flag after a 4750 ms sequence of effects.
// A grub already shielded cannot be chosen. It reads "Fire", "FuseNext"
// (which cycles while held) and "EquipPanel" through its own link. A
// fixed-step state machine on absolute game times. Main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"

class BaseMesh;
class BaseParticleEffect;

class TeleShieldGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(TeleShieldGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Equipped = 0,
        kState_Choosing,
        kState_Fly,
        kState_Apply,
        kState_StopEffect,
        kState_Pause,
        kState_Visible,
        kState_LongPause,
        kState_Finish,
        kState_Done,
    };
    enum : uint32_t
    {
        kInput_Fire = 0,
        kInput_FuseNext = 1,
        kInput_EquipPanel = 2,
    };

    struct Data
    {
        uint32_t m_State;
        PropertyInput<3> m_Input;
        uint32_t m_NextTime;
        int32_t m_ActivityKey;
        int32_t m_HighlightedGrub;
        int32_t m_SelectedGrub;
        float m_SelectedPosition[2];
        uint8_t m_CanShield;
        uint8_t m_Pad[3];
    };
    static_assert(sizeof(Data) == 52, "the tele-shield's snapshot block");

    TeleShieldGadget();
    ~TeleShieldGadget() override;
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

    const Data& GetOwnData() const { return m_Sh; }
    UtilityGadgetInput<3>& GetControls() { return m_Controls; }
    BaseMesh* GetMarker() const { return m_Marker.Get(); }

private:
    bool Waited() const;
    void Start();
    void Choose(GadgetUpdate& rUpdate);
    bool CanShield();
    void SelectNext();
    void Highlight();
    void Confirm();
    void Finish();
    void Abort();
    void EndActivity();
    void PlaceMarker();
    void EndAndOpenPanel();

    Data m_Sh = {};
    UtilityGadgetInput<3> m_Controls;
    QorPtr<BaseParticleEffect> m_StartEffect;
    QorPtr<BaseParticleEffect> m_Preview;
    QorPtr<BaseMesh> m_Marker;
    QorPtr<BaseSound> m_PlaceSound;
};
