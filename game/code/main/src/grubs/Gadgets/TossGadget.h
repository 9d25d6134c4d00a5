// The toss gadgets put a payload down in front of the grub and send it off
// with a fixed forward speed: Fire starts the launch countdown, and the
// payload leaves when it runs out or at once when the grub turns round, in
// the direction stored at the press. The countdowns lose 33 per logical
// step (33 or less becomes 0). A payload that does not fit is refused with
// the reject sound and costs nothing.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

struct PayloadDrop;

class TossGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(TossGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kTossWaiting = 0,
        kTossThrowing,
        kTossThrown,
        kTossResetting,
        kTossFinishing,
        kTossDone,
    };
    static constexpr uint32_t kStep = 33;
    struct Data
    {
        uint32_t m_State;
        uint8_t m_CanFire;
        uint8_t m_Pad0[3];
        uint32_t m_ResetCountdown;
        uint8_t m_Mode;
        uint8_t m_Pad1[3];
        uint32_t m_LaunchCountdown;
        int32_t m_ThrowFacing;
        uint8_t m_HoldOnRefusal;
        uint8_t m_Pad2[3];
    };
    static_assert(sizeof(Data) == 28, "the toss gadget's block");

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    virtual void AdvanceState();
    virtual void BeginThrow();
    virtual void OnWaitFire(GadgetUpdate& rUpdate);
    virtual void OnThrow(GadgetUpdate& rUpdate);
    virtual void OnThrown(GadgetUpdate& rUpdate) { AdvanceState(); }
    virtual void CountDownLaunch(GadgetUpdate& rUpdate);
    virtual void OnResetting(GadgetUpdate& rUpdate);
    virtual void OnFinishing(GadgetUpdate& rUpdate);
    virtual void ToggleMode() {}

    const Data& GetTossData() const { return m_Td; }
    uint8_t GetMode() const { return m_Td.m_Mode; }

protected:
    static uint32_t CountDown(uint32_t Value) { return Value <= kStep ? 0 : Value - kStep; }
    bool IsChained() const { return (m_Ld.m_Flags & kFlag_Chained) != 0; }
    // The drop record of the throw at the facing; the avatar position.
    void BuildDrop(PayloadDrop& rDrop, int32_t Facing, float* pX, float* pY);
    void ShowHud(int32_t Component, bool bShow);

    Data m_Td = {};
};
