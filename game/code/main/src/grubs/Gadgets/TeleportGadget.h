// Moves the active grub to a point the player picks with the target cursor:
// the grub vanishes in an effect, reappears at the point and its avatar is
// put down there 1800 ms later. A fixed-step state machine whose waits are
// absolute game times, so a snapshot resumes them unchanged. Main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/TargetHelper.h"

class TeleportGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(TeleportGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Equipped = 0,
        kState_Targeting,
        kState_Vanish,
        kState_Pause,
        kState_PauseOn,
        kState_Reappear,
        kState_PutDown,
        kState_Settle,
        kState_Finish,
        kState_Done,
    };
    // The probe's category mask and the offset taken off the point's y.
    static constexpr uint32_t kProbeMask = 0x4DFF;
    static constexpr float kDropOffset = 3.0f;

    struct Data
    {
        float m_DestinationX, m_DestinationY;
        uint32_t m_NextTime;
        uint32_t m_State;
        int32_t m_ActivityKey;
    };
    static_assert(sizeof(Data) == 20, "the teleport's snapshot block");

    using TargetCallback = GadgetTargetCallback<TeleportGadget>;

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // Whether the grub's own shape fits at the point with 3.0 taken off y;
    // the avatar's probe position and broadphase entry are left as found.
    virtual bool IsValidTarget(float x, float y);
    virtual void NextState();

    const Data& GetOwnData() const { return m_Tp; }

private:
    void Cancel();
    bool Waited() const;
    void Targeting(GadgetUpdate& rUpdate);
    void Reappear();
    void PutDown();
    void Finish();

    Data m_Tp = {0.0f, 0.0f, 0, kState_Equipped, -1};
    TargetCallback m_TargetCallback{this};
};
