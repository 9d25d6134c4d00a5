// The crate strike: a bomb drop whose payloads are weapon crates, always
// flown in direction 0, each crate of a strike holding a different item
// chosen at random among those the gadget's "CanUse…" tweaks allow.
#pragma once

#include "grubs/Gadgets/BombDropGadget.h"

class CrateStrikeGadget : public BombDropGadget
{
    QOR_DECLARE_TASK_CLASS(CrateStrikeGadget, XEntityClass)

public:
    static constexpr uint32_t kMaxCratesPerDrop = 5;
    static constexpr uint32_t kItems = 61;

    struct Data
    {
        uint8_t m_Allowed[kItems];
        uint8_t m_Pad[3];
        int32_t m_Contents[kMaxCratesPerDrop];
    };
    static_assert(sizeof(Data) == 84, "the crate strike's snapshot block");

    // The key of item 1..60 ("CanUseRope" for the climbing rope); null for
    // item 0 and outside the table.
    static const char* GetCanUseKey(int32_t EquipID);

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BombDropGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void PrepareDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate) override;
    void BeginStrike(uint32_t Time) override;

    // Whether an item may be drawn beyond its "CanUse…" key: its resource
    // group's "Enabled" (tests put their own check in; null restores it).
    using EnabledCheck = bool (*)(int32_t EquipID);
    static void SetEnabledCheck(EnabledCheck pfn);

    void BuildAllowedContents();
    int32_t ChooseCrateContents();
    const Data& GetCrateData() const { return m_Cs; }

private:
    void Clear();

    Data m_Cs = {};
};
