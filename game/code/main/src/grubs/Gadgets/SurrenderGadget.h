// The whole team gives up: every living grub of the team surrenders, the
// team is marked as surrendered in the team logic and the turn ends, 1.5 s
// and 3 s after the order. In a network game the gadget fires by itself one
// second after its first step for a slot with no pending login.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

class SurrenderGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(SurrenderGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Waiting = 0,
        kState_Marked = 1,
        kState_Surrendered = 2,
        kState_Done = 3,
    };
    struct Data
    {
        uint32_t m_State;
        uint32_t m_NextTime;
        uint32_t m_AutoSurrender;
    };

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    const Data& GetOwnData() const { return m_Sd; }

private:
    void Surrender();
    void MarkTeam();
    void TurnPose();

    Data m_Sd = {};
};
