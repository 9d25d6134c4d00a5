// Which equipment the computer player tests, and how soon: at the start of
// each shot search a weighted list of the items the current team may use
// this turn, from which items are drawn at random by weight. Items the team
// has little of are held back, less so when the water is rising, when the
// team has lost health or when it is ahead. The list also keeps how many
// test shots each item gets.
#pragma once

#include <cstdint>

#include "grubs/AI/AIWeights.h"
#include "grubs/framework/EquipEnum.h"

class AIEquipPriorityList
{
public:
    struct Entry
    {
        int32_t m_EquipID;
        uint32_t m_Weight;
    };

    // What a build needs of the match, gathered in one place.
    struct Situation
    {
        float m_fTeamStrength = 0.0f;    // the team's present total health
        float m_fOtherStrength = 0.0f;   // every other team's, summed
        float m_fInitialStrength = 0.0f; // the team's total at the round's start
        float m_fSuddenDeathRisk = 0.0f; // 0..1 at the current grub's height
        bool m_bCavern = false;
        uint8_t m_auAmmo[kEquip_Max] = {};
        uint8_t m_auDelay[kEquip_Max] = {};
        bool m_abCanHoldInCave[kEquip_Max] = {};
    };

    // Loads both files.
    AIEquipPriorityList();
    // From tables given (tests, tools).
    AIEquipPriorityList(const float aafWeights[AIWeights::kNumMoods][kEquip_Max], const float afTests[kEquip_Max]);
    ~AIEquipPriorityList();
    AIEquipPriorityList(const AIEquipPriorityList&) = delete;
    AIEquipPriorityList& operator=(const AIEquipPriorityList&) = delete;
    static AIEquipPriorityList* GetInstance() { return c_pTheInstance; }

    // Rebuilds the entries for the current grub's team.
    void Build();
    void Build(const Situation& s);
    // Draws an entry: false with its id, true when none is left.
    bool GetNextEquip(int32_t* pEquipID);
    // The item's entry can no longer be drawn.
    void Forbid(int32_t nEquipID);
    float GetNumTests(int32_t nEquipID) const;
    // 0..1: how much of an item's weight a low stock takes away.
    static float GetLowAmmoPenalty(uint32_t uAmmo, float fSuddenDeathRisk, float fTeamStrength, float fOtherStrength,
                                   float fInitialStrength);
    // The same with the current team's starting strength.
    static float GetLowAmmoPenalty(uint32_t uAmmo, float fSuddenDeathRisk, float fTeamStrength, float fOtherStrength);
    // The match as it stands for the current team (false without a turn).
    static bool GatherSituation(Situation* pOut);

    uint32_t GetEntryCount() const { return m_uCount; }
    const Entry& GetEntry(uint32_t u) const { return m_aEntries[u]; }
    float GetFillRatio() const { return m_fFillRatio; }
    float GetWeight(int32_t nEquipID) const;

private:
    static AIEquipPriorityList* c_pTheInstance;
    void Register();

    float m_aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
    float m_afTests[kEquip_Max] = {};
    Entry m_aEntries[kEquip_Max] = {};
    uint32_t m_uCount = 0;
    float m_fFillRatio = 1.0f;
};
