// The fuse time a player has chosen for a timed weapon: an index into the
// item's list of up to 8 fuse times, changed from the keys "FuseNext",
// "FusePrev" and "FuseTime1" .. "FuseTime5" on logical GUI input channel 7
// and published to the grub's user-interface settings and the HUD. One
// object shared by all gadgets; its whole block is tracked for the computer
// player's simulation. Main thread.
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

class FuseTimeHelper : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(FuseTimeHelper, XEntityClass)

public:
    static constexpr uint32_t kFuseTime_Max = 8;
    static constexpr uint32_t kChannel = 7;

    struct Data
    {
        PropertyInput<7> m_Input;
        uint32_t m_Index;
        uint32_t m_Count;
        uint32_t m_aTimes[kFuseTime_Max];
    };

    FuseTimeHelper();
    void Initialise() override;
    GADGET_HELPER_BLOCK_OPERATIONS()

    void LoadSettings(const Script::Datum* pGadgetDatum, uint32_t StoredIndex);
    void Process(GadgetUpdate& rUpdate);
    uint32_t GetFuseTime() const;
    void SelectNearest(uint32_t Value);
    void Hide();

    uint32_t GetIndex() const { return m_Ld.m_Index; }
    // An index above the last fuse time becomes the last one.
    void SetIndex(uint32_t Index);
    uint32_t GetCount() const { return m_Ld.m_Count; }
    PropertyInput<7>& GetInput() { return m_Ld.m_Input; }
    const Data& GetData() const { return m_Ld; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);

    void ZeroPadding() {}

    Data m_Ld;
    HelperLink m_Link{"FuseTimeHelper", kChannel};
};
