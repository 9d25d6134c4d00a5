// The live state of the (at most four) teams of the current round: which
// grubs each team has and which of them can still play, the equipment each
// team has left and when each item becomes usable, the team's coins and
// whether it has surrendered; and whose turn comes next, rotating over the
// alliances, the teams of each alliance and the grubs of each team.
//
// A singleton entity of the round's flow. Everything the simulation may
// change lives in m_Ld, the snapshot image; every change copies a team
// record, changes the copy and stores it back whole, and records are zeroed
// whole before they are filled, so no padding byte reaches a snapshot. The
// rotation draws from the logic random stream only inside the round's
// logical steps. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/PropertyArray.h"
#include "xbase/XTypes.h"

namespace Script
{
class Stack;
}

inline constexpr GUID CLSID_TeamLogic = {0x989BF1F9, 0x923A, 0x4425, {0xA2, 0x5A, 0x7A, 0x95, 0x81, 0xA5, 0x6D, 0x16}};

// The HUD equipment panel's list: a change counter that moves once per
// rewritten entry, and one entry per equipment item. Owned by whoever hands
// the team logic its pointer (the round logic, later the HUD).
struct EquipPanelEntry
{
    uint8_t m_bUsable;
    uint32_t m_RoundAmmo;
    uint32_t m_Ammo;
    uint32_t m_Delay;
    uint8_t m_bPoolExhausted;
};
struct EquipPanelList
{
    uint32_t m_ChangeCounter;
    EquipPanelEntry m_Entries[kEquip_Max];
};

// One team of the round.
struct TeamLogicTeam
{
    static constexpr uint32_t kMaxGrubs = GrubLimits::kMaxGrubsPerTeam;

    uint32_t m_NumGrubs;
    uint32_t m_GrubIndex[kMaxGrubs];
    uint8_t m_Alive[kMaxGrubs];
    uint8_t m_Playable[kMaxGrubs];
    uint8_t m_KnockedOut[kMaxGrubs];
    uint8_t m_Surrendered;
    uint8_t m_Ammo[kEquip_Max];
    uint8_t m_Delay[kEquip_Max];
    // Named, so the record has no padding of its own.
    uint8_t m_Reserved;
    int32_t m_Coins;
};
static_assert(sizeof(TeamLogicTeam) == 244, "a team record");

class TeamLogic : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(TeamLogic, XEntityClass)

public:
    static constexpr int32_t kMaxTeamsPerRound = 4;
    static constexpr int32_t kMaxAlliances = 4;
    static constexpr int32_t kMaxGrubsPerRound = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);
    static constexpr uint8_t kUnlimited = 255;
    static constexpr uint8_t kMaxAmmo = 9;
    static constexpr uint8_t kNeverDelay = 255;

    struct Data
    {
        uint32_t m_CurrentAlliance;
        uint32_t m_AllianceTeamCursor[kMaxAlliances];
        uint32_t m_TeamGrubCursor[kMaxTeamsPerRound];
        PropertyArray<TeamLogicTeam, kMaxTeamsPerRound> m_Teams;
        uint32_t m_GrubTeam[kMaxGrubsPerRound];
        uint32_t m_AllianceOrder[kMaxAlliances];
    };
    static_assert(sizeof(Data) == 1092, "the team logic's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    TeamLogic();
    ~TeamLogic() override;
    static TeamLogic* GetInstance() { return c_pTheInstance; }

    // Builds the alliance order and every team record from the match spec's
    // current round. A round whose teams hold more than 16 grubs is refused
    // (reported, no team built).
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    const Data& GetData() const { return m_Ld; }
    const TeamLogicTeam& GetTeam(int32_t nTeam) const { return m_Ld.m_Teams.Get(nTeam); }

    // The HUD equipment panel's list (null: none).
    void SetEquipPanel(EquipPanelList* pList) { m_pPanel = pList; }
    EquipPanelList* GetEquipPanel() const { return m_pPanel; }

    // Grub look-ups.
    int32_t GetGrubIdent(int32_t nTeam, int32_t nSlot) const;
    int32_t GetGrubSlot(int32_t nGrubIndex) const;
    int32_t GetGrubTeam(int32_t nGrubIndex) const;
    bool IsGrubAlive(int32_t nTeam, int32_t nSlot) const;
    void SetGrubAlive(int32_t nTeam, int32_t nSlot, bool b);
    bool IsGrubPlayable(int32_t nTeam, int32_t nSlot) const;
    void SetGrubPlayable(int32_t nTeam, int32_t nSlot, bool b);
    bool IsGrubKnockedOut(int32_t nTeam, int32_t nSlot) const;
    void SetGrubKnockedOut(int32_t nTeam, int32_t nSlot, bool b);
    bool IsGrubActive(int32_t nTeam, int32_t nSlot) const;
    // The round-wide index of the first alive and playable slot after the
    // given one (wrapping); -1 when the team has none.
    int32_t GetNextActiveGrub(int32_t nTeam, int32_t nSlot) const;

    // Counts and tests per team.
    uint32_t CountActiveGrubs(int32_t nTeam) const;
    uint32_t CountInactiveGrubs(int32_t nTeam) const;
    uint32_t CountAliveGrubs(int32_t nTeam) const;
    uint32_t CountDeadGrubs(int32_t nTeam) const;
    void Surrender(int32_t nTeam);
    bool HasSurrendered(int32_t nTeam) const;
    bool IsTeamInPlay(int32_t nTeam) const;
    bool IsTeamActive(int32_t nTeam) const;
    uint32_t CountTeamsWithActiveGrubs() const;
    uint32_t CountTeamsWithoutActiveGrubs() const;
    uint32_t CountTeamsWithAliveGrubs() const;
    uint32_t CountTeamsWithoutAliveGrubs() const;
    int32_t FindEnemyTeamInPlay(int32_t nTeam) const;
    int32_t FindEnemyGrub(int32_t nGrubIndex) const;

    // Counts and tests per alliance.
    bool IsAllianceInPlay(uint32_t uAlliance) const;
    bool IsAllianceActive(uint32_t uAlliance) const;
    uint32_t CountAlliancesInPlay() const;
    uint32_t CountAlliancesNotInPlay() const;
    uint32_t CountAlliancesActive() const;
    uint32_t CountAlliancesNotActive() const;

    // Equipment. Stocks are 0 to 9 or 255 (unlimited); delays count the
    // team's turns still to begin before the item is usable (255 never).
    uint8_t GetAmmo(int32_t nTeam, int32_t nEquip) const;
    uint8_t GetCurrentTeamAmmo(int32_t nEquip) const;
    void SubtractAmmo(int32_t nTeam, int32_t nEquip, uint32_t uCount);
    void UseAmmo(int32_t nEquip);
    // Unlimited stays unlimited; 255 makes it unlimited; otherwise the sum,
    // capped at 9.
    void AddAmmo(int32_t nTeam, int32_t nEquip, uint32_t uCount);
    void GiveCurrentTeamAmmo(int32_t nEquip);
    // The scripts' set rule: on unlimited only 0 takes effect; 255 makes
    // it unlimited; any other value is stored as its low byte capped at 9.
    void SetAmmoFromScript(int32_t nTeam, int32_t nEquip, uint32_t uAmmo);
    uint8_t GetDelay(int32_t nTeam, int32_t nEquip) const;
    uint8_t GetCurrentTeamDelay(int32_t nEquip) const;
    void SetDelay(int32_t nTeam, int32_t nEquip, uint8_t uDelay);
    void SetCurrentTeamDelay(int32_t nEquip, uint8_t uDelay);
    int32_t GetCoins(int32_t nTeam) const;
    void SetCoins(int32_t nTeam, int32_t nCoins);
    void AddCoins(int32_t nTeam, int32_t nDelta);

    // Turn rotation.
    uint32_t GetCurrentAlliance() const { return m_Ld.m_CurrentAlliance; }
    // Accepts alliances below the match's count; others are reported.
    void SetCurrentAlliance(uint32_t uAlliance);
    bool FindNextTurnGrub(uint32_t* pAlliance, uint32_t* pTeam, uint32_t* pGrubIndex, uint32_t* pSlot) const;
    // Moves the rotation to the next grub and makes it the turn
    // statistics' current one; false (and nothing changed) when no grub
    // anywhere is alive and playable.
    bool AdvanceTurn();
    // The current team's turn begins: turn counts, delays and the panel.
    void StartTeamTurn();

    // Script hooks: the natives' bodies (the arguments already declared).
    static HRESULT ScriptSetDelayHook(Script::Stack& rStack);
    static HRESULT ScriptGetDelayHook(Script::Stack& rStack);
    static HRESULT ScriptSurrenderTeamHook(Script::Stack& rStack);
    static HRESULT ScriptGetAmmoHook(Script::Stack& rStack);
    static HRESULT ScriptSubtractAmmoHook(Script::Stack& rStack);
    static HRESULT ScriptAddAmmoHook(Script::Stack& rStack);
    static HRESULT ScriptSetAmmoHook(Script::Stack& rStack);
    static HRESULT ScriptSetCoinsHook(Script::Stack& rStack);
    // Installs the hooks in the native table (false: removes them).
    static void InstallNatives(bool bInstall);

private:
    // The current team of the turn statistics; -1 without one.
    static int32_t CurrentTeam();
    // Rewrites the item's panel entry (when the team is the current team).
    void RefreshPanelEntry(int32_t nTeam, int32_t nEquip, const TeamLogicTeam& rTeam, bool bUsable);
    void WritePanelEntry(int32_t nTeam, int32_t nEquip, const TeamLogicTeam& rTeam, bool bUsable, bool bExhausted);
    bool IsSlot(int32_t nTeam, int32_t nSlot) const;

    static TeamLogic* c_pTheInstance;

    Data m_Ld;
    EquipPanelList* m_pPanel = nullptr;
    // The round's stock of each item per team, as the panel shows it; fixed
    // for the round, so not part of the snapshot.
    uint8_t m_aRoundAmmo[kMaxTeamsPerRound][kEquip_Max] = {};
};
