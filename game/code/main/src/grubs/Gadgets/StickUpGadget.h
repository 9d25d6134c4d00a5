// The stick-up: robs the nearest enemy grub in front of the user. The
// strike picks one target grub instead of hurting it; after a short pause
// the weapon panel opens on the target team's stock, and the item the
// player picks moves one unit from the target team to the user's team,
// with a commentary line. Closing the panel without a pick ends the use
// without counting a deployment. The robbery runs as four phases inside
// the melee launching state.
//
// The phase and the target (12 bytes) are written ahead of the melee block.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/EquipList.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/framework/EquipFilter.h"

class StickUpGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(StickUpGadget, XEntityClass)

public:
    enum ePhase : uint32_t
    {
        kPhase_Strike = 0,
        kPhase_OpenPanel = 1,
        kPhase_Choose = 2,
        kPhase_Done = 3,
    };
    static constexpr uint32_t kTargetPause = 500;

    struct StickUpData
    {
        uint32_t m_Phase = kPhase_Strike;
        int32_t m_TargetTeam = -1;
        int32_t m_TargetSlot = -1;
    };
    static constexpr uint32_t kStickUpDataSize = 12;

    StickUpGadget();
    ~StickUpGadget() override;

    void Initialise() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;

    void UpdateLaunching(GadgetUpdate& rUpdate) override;
    void Strike(GadgetUpdate& rUpdate) override;
    void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY) override;
    void Launch(GadgetUpdate& rUpdate) override;

    const StickUpData& GetStickUpData() const { return m_Sd; }
    EquipFilter& GetStealFilter() { return m_StealFilter; }
    const EquipList& GetStealList() const { return m_StealList; }

private:
    void OpenPanel();
    void ClosePanel();
    void StealItem(int32_t EquipID);
    static void StartTurnTimer();

    StickUpData m_Sd;
    EquipList m_StealList;
    EquipFilter m_StealFilter;
};

static_assert(sizeof(StickUpGadget::StickUpData) == StickUpGadget::kStickUpDataSize, "the stick-up block");
