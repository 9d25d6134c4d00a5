// The aim angle of every gadget that aims: up to 8 angular ranges (wedges)
// per item, the angle kept as a wedge index plus a fraction of that wedge,
// moved by a fixed number of degrees per logical step from "AimUpDown" on
// logical GUI input channel 6, wrapping, cycling or clamping at the wedge's
// ends as the item's tweaks say. One object shared by all gadgets; its whole
// block is tracked for the computer player's simulation. Main thread.
#pragma once

#include <cstdint>

#include "grubs/Grubs/GadgetUpdate.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyInput.h"

namespace Script
{
class Datum;
}

class AimAngleHelper : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(AimAngleHelper, XEntityClass)

public:
    static constexpr uint32_t kWedge_Max = 8;
    static constexpr uint32_t kAnimName_Limit = 20;
    static constexpr uint32_t kChannel = 6;
    enum eStyle : uint32_t
    {
        kStyle_Click = 0,
        kStyle_Press = 1,
        kStyle_Max = 2,
    };
    enum eLoopStyle : uint32_t
    {
        kLoop_None = 0,
        kLoop_Cycle = 1,
        kLoop_Loop = 2,
        kLoop_Max = 3,
    };

    struct Wedge
    {
        float m_Dir;
        float m_Min;
        float m_Max;
        char m_Anim[kAnimName_Limit];
    };
    struct Data
    {
        PropertyInput<1> m_Input;
        uint32_t m_Style;
        uint32_t m_LoopStyle;
        float m_Speed;
        uint8_t m_UseFacing;
        uint8_t m_ShowReticle;
        uint8_t m_Pad[2];
        float m_AimValue;
        uint32_t m_Limit;
        Wedge m_aWedges[kWedge_Max];
    };

    AimAngleHelper();
    void Initialise() override;
    GADGET_HELPER_BLOCK_OPERATIONS()

    // The team decides the style: a computer team always presses.
    void LoadSettings(const Script::Datum* pGadgetDatum, float fStoredValue);
    void Process(GadgetUpdate& rUpdate);
    // Into the wedge whose centre is nearest; an angle beyond that wedge
    // takes its nearer edge.
    void SetAimAngle(int32_t Facing, float fDegrees);
    float GetAimAngle(int32_t Facing) const;
    // The current angle (not mirrored) / 180, and the wedge's animation.
    float GetCurrentWedgeAngle() const;
    const char* GetCurrentWedgeAnim() const;
    void Hide();

    float GetAimValue() const { return m_Ld.m_AimValue; }
    uint32_t GetWedgeCount() const { return m_Ld.m_Limit; }
    // The aim value split into wedge and fraction.
    void Split(uint32_t* pWedge, float* pFraction) const;
    PropertyInput<1>& GetInput() { return m_Ld.m_Input; }
    const Data& GetData() const { return m_Ld; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void Join(uint32_t WedgeIndex, float fFraction);

    void ZeroPadding() {}

    Data m_Ld;
    HelperLink m_Link{"AimAngleHelper", kChannel};
};
