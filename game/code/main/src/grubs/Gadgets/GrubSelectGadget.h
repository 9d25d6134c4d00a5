// Lets the player choose which grub of the team takes the turn, through the
// grub select helper. Choosing counts as a use of the item but keeps the
// turn clock running and leaves the choice of an item open.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

class GrubSelectGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(GrubSelectGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Waiting = 0,
        kState_Choosing = 1,
        kState_Done = 2,
    };
    struct Data
    {
        uint32_t m_State;
        uint8_t m_Reserved;
        uint8_t m_Pad[3];
    };

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    const Data& GetOwnData() const { return m_Sd; }

private:
    void Choose(GadgetUpdate& rUpdate);
    void Settle(GadgetUpdate& rUpdate);
    void Finish();
    void Stop();

    Data m_Sd = {};
};
