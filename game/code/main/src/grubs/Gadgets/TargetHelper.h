// The point of the world a targeting gadget aims at: a cursor moved by the
// pad (accelerating) or the mouse, kept inside the landscape and its
// margins, checked by the gadget through a TargetHelperCallback, optionally
// with a strike direction, followed by a camera request, ended when the
// player confirms a valid point or cancels. Input on logical GUI input
// channel 8. One object shared by all gadgets; its whole block is tracked
// for the computer player's simulation. Main thread.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyInput.h"

namespace Script
{
class Datum;
}

class TargetHelperCallback
{
public:
    virtual ~TargetHelperCallback() = default;
    virtual bool IsValidTarget(float x, float y) = 0;
};

class TargetHelper : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(TargetHelper, XEntityClass)

public:
    static constexpr uint32_t kChannel = 8;
    enum eState : uint32_t
    {
        kState_Start = 0,
        kState_Targeting = 1,
        kState_Done = 2,
    };
    enum eInput : uint32_t
    {
        kInput_Select = 0,
        kInput_Direction,
        kInput_Cancel,
        kInput_LeftRight,
        kInput_UpDown,
        kInput_DeltaX,
        kInput_DeltaY,
        kInput_AltFire,
    };
    // The cursor's looks, as the HUD seam names them.
    enum eLook : uint32_t
    {
        kLook_Chosen = 0,
        kLook_Invalid = 1,
        kLook_Valid = 2,
        kLook_Arrow = 3,
    };

    struct Data
    {
        PropertyInput<8> m_Input;
        uint32_t m_LinkId;
        uint32_t m_State;
        uint32_t m_StrikeDirection;
        float m_CursorX, m_CursorY;
        float m_WantedX, m_WantedY;
        float m_Alpha;
        uint8_t m_Valid;
        uint8_t m_RequiresDirection;
        uint8_t m_Wobble;
        uint8_t m_Cancelled;
        float m_aWobbleSpeed[4];
        float m_aWobbleAmplitude[2];
        float m_aWobblePhase[4];
        float m_MarginX, m_MarginY;
        uint8_t m_ControlsDisabled;
        uint8_t m_UseAltFire;
        uint8_t m_CameraReady;
        uint8_t m_Rejected;
        int32_t m_CameraRequest;
        float m_DeadzoneWidth, m_DeadzoneHeight, m_TrackingSpeed;
        float m_Acceleration;
    };

    TargetHelper();
    void Initialise() override;
    GADGET_HELPER_BLOCK_OPERATIONS()

    // From BaseGadget::Setup: the datum, the grub's position, no wobble, no
    // margins, and the camera's dead zone and tracking speed.
    void Setup(const Script::Datum* pGadgetDatum, float x, float y);
    void Start(TargetHelperCallback* pCallback, bool bUseAltFire);
    bool Update();
    void Stop();
    void SetWobble(bool bEnabled, const float* pSpeeds, const float* pAmplitudes);
    void SetMargins(float fHorizontal, float fVertical);
    void UpdateCursorMeshes();
    // Turns the looks' angle clips to the angle in degrees (presentation
    // only: nothing while the computer player simulates).
    void SetCursorAngle(float fDegrees);
    // Where along its angle clip a look stands for the angle: the angle
    // plus 180 wrapped into [0, 360), over 360.
    static float CursorAngleFraction(float fDegrees);
    void Hide();
    // Both the cursor and the wanted position.
    void SetPosition(float x, float y);
    void SetControlsDisabled(bool bDisabled) { m_Ld.m_ControlsDisabled = bDisabled ? 1 : 0; }
    // The strike direction a gadget forces (the crate strike always 0) or
    // starts from the grub's facing.
    void SetStrikeDirection(uint32_t Direction) { m_Ld.m_StrikeDirection = Direction; }

    uint32_t GetState() const { return m_Ld.m_State; }
    float GetX() const { return m_Ld.m_CursorX; }
    float GetY() const { return m_Ld.m_CursorY; }
    bool IsValid() const { return m_Ld.m_Valid != 0; }
    bool IsCancelled() const { return m_Ld.m_Cancelled != 0; }
    bool IsRejected() const { return m_Ld.m_Rejected != 0; }
    bool AreControlsDisabled() const { return m_Ld.m_ControlsDisabled != 0; }
    uint32_t GetStrikeDirection() const { return m_Ld.m_StrikeDirection; }
    float GetAcceleration() const { return m_Ld.m_Acceleration; }
    PropertyInput<8>& GetInput() { return m_Ld.m_Input; }
    const Data& GetData() const { return m_Ld; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void StartStep();
    void TargetingStep();
    void Move();
    void Clamp(float& rX, float& rY) const;
    void ApplyWobble();
    bool AskCallback();

    void ZeroPadding() {}

    Data m_Ld;
    HelperLink m_Link{"TargetHelper", kChannel};
    const Script::Datum* m_pGadgetDatum = nullptr;
    TargetHelperCallback* m_pCallback = nullptr;
};
