// Summons a flying saucer that takes a scenery object and sets it down
// elsewhere: the player points the target cursor at an object the saucer
// may take, the saucer arrives 50 units above it and picks it up, the
// player then steers the saucer to a drop point where a ghost of the object
// shows whether it fits (turned in 15-degree steps), and on confirmation the
// object vanishes at the old place, shows up at the new one, and the saucer
// leaves. A fixed-step state machine whose waits are absolute game times;
// main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/CarriedObject.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"

class UFOGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(UFOGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Equipped = 0,
        kState_Choosing = 1,
        kState_Arrive = 2,
        kState_PickUp = 3,
        kState_Carry = 4,
        kState_Vanish = 5,
        kState_Appear = 6,
        kState_Release = 7,
        kState_Leave = 8,
        kState_Leaving = 9,
        kState_Complete = 11,
        kState_Done = 12,
    };
    static constexpr uint32_t kControl_RotateCW = 0;
    static constexpr uint32_t kPlaceMask = 0x4FFF;
    static constexpr float kRotationStep = 0.2617993950843811f;
    // The saucer hovers this far above the cursor, at this depth.
    static constexpr float kHover = 50.0f;
    static constexpr float kDepth = 50.0f;
    static constexpr float kSaucerRadius = 10.0f;
    static constexpr uint32_t kTrails = 4;

    struct Data
    {
        uint32_t m_State;
        PropertyInput<1> m_Input;
        float m_NextTime;
        float m_DeferredX, m_DeferredY;
        float m_PlacementX, m_PlacementY;
        float m_Rotation;
        float m_PickupAngle;
        StrikeAvatar m_Grabbed;
        float m_SavedMass;
        StrikeAvatar m_Saucer;
        int32_t m_ActivityKey;
        uint8_t m_ForceTargetValid;
        uint8_t m_ObjectTaken;
        uint8_t m_ShowCopyPending;
        uint8_t m_Pad0;
    };

    using TargetCallback = GadgetTargetCallback<UFOGadget>;

    UFOGadget();
    ~UFOGadget() override;
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    // Also the abort: before the saucer comes, the use simply ends; while it
    // comes or carries, it leaves without the object.
    void OnTurnEnd() override;

    // The target helper's question: in the choosing state, whether a
    // takeable object touches the saucer at the point (the last one found
    // is chosen); while carrying, whether the object, turned by the
    // rotation, fits at the point.
    virtual bool IsValidTarget(float x, float y);
    virtual void NextState();

    const Data& GetOwnData() const { return m_Ud; }
    CarriedObject& GetCarried() { return m_Carried; }
    BaseMesh* GetSaucer() const { return m_SaucerMesh.Get(); }
    UtilityGadgetInput<1>& GetControls() { return m_Controls; }

private:
    void CreateSaucer();
    void Arrive(float Now);
    void PickUp();
    void Carry();
    void Lift(float Now);
    void HoverAt(float x, float y);
    void KillTrails();
    void StopLoop();
    void BeginActivity(int32_t Value);
    void EndActivity();
    void StartTargeting();
    bool IsTurnOver() const;

    Data m_Ud;
    QorPtr<BaseMesh> m_SaucerMesh;
    QorPtr<BaseSound> m_Loop;
    QorPtr<BaseSound> m_VanishSound;
    int32_t m_aTrails[kTrails] = {-1, -1, -1, -1};
    CarriedObject m_Carried;
    TargetCallback m_TargetCallback{this};
    UtilityGadgetInput<1> m_Controls;
};
