// Lets the grub let go of a payload where it is while another gadget is in
// use: chained to that gadget, it lets the player pick a fuse time, and a
// press of "AltFire" (not while falling or walking) drops the item's
// payload at the grub's launch point with the avatar's motion scaled by
// "SecondaryDropVelocityScale". A payload that does not fit is refused with
// the reject sound and costs nothing. Its own input link has id 0.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/PropertyInput.h"

class SecondaryDropGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(SecondaryDropGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kSecondaryDropWaiting = 0,
        kSecondaryDropDropping,
        kSecondaryDropFinishing,
        kSecondaryDropIdle,
    };
    enum : uint32_t
    {
        kChannel_AltFire = 0,
        kChannel_EquipPanel = 1,
    };
    static constexpr float kStepsPerSecond = 30.30303f;
    struct Data
    {
        uint32_t m_State;
        PropertyInput<2> m_Input;
    };

    SecondaryDropGadget();
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;

    uint32_t GetState() const { return m_Sd.m_State; }
    PropertyInput<2>& GetDropInput() { return m_Sd.m_Input; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void Wait(GadgetUpdate& rUpdate);
    void DropPayload(GadgetUpdate& rUpdate);
    void Finish();

    Data m_Sd = {};
    HelperLink m_Link{"SecondaryDropGadget", kInputLink_Channel};
};
