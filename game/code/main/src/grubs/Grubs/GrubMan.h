// The manager of the grubs of one round: it creates every grub of the
// round from the match spec (team by team, unit by unit, so the grub index
// runs 0 .. count - 1 in that order), with the round's grub tracker, and
// owns them through the task tree; it answers look-ups by grub index, team
// and unit; keeps the current grub (whose turn it is); refreshes the round
// statistics from the grubs' health every step; offers the per-turn
// services of the turn and round logic and the placer; and serves the grub
// natives of the scripts.
//
// A singleton manager created through the registry by its class. Its
// snapshot is the grub count and the current grub (9 bytes with the task
// flag); the grubs save themselves. Index faults are reported and answered
// neutrally. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"

namespace Script
{
class Stack;
}

class BaseMesh;
class Grub;
class GrubPoser;
class GrubTracker;

inline constexpr GUID CLSID_GrubMan = {0x6C3D8E15, 0xA742, 0x4B9F, {0x91, 0x0E, 0x3B, 0x5A, 0xC7, 0x28, 0xD4, 0x61}};

// What the grub manager asks of the subsystems built after it (HUD
// elements, the gadget manager, the match statistics, the platform's
// gamers). The defaults do nothing; their subsystems install their own.
// Null restores the defaults.
class GrubManHooks
{
public:
    virtual ~GrubManHooks() = default;
    // The HUD's damage-number element shows the grub's damage with its
    // kind (the grub sets the HUD's damage flag as it takes the damage),
    // and its per-grub marker element.
    virtual void ShowDamageNumber(int32_t nGrub, int32_t nDamage, uint32_t uKinds) {}
    virtual void GrubRemoved(int32_t nGrub) {}
    virtual void GrubAdded(int32_t nGrub) {}
    // The match statistics credit a turn to the grub.
    virtual void CreditTurn(int32_t nGrub) {}
    // Whether a gamer of the platform's list carries restriction bit 6
    // (offline: nobody).
    virtual bool IsAnyGamerRestricted() { return false; }
    // Whether the login of the match player slot is this machine's (by
    // default the user manager's login of the slot).
    virtual bool IsSlotLocal(int32_t nSlot);
};

class GrubMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(GrubMan, XEntityClass)

public:
    static constexpr uint32_t kMaxGrubsPerRound = GrubLimits::kMaxGrubsPerRound;
    static constexpr float kParkingHeightAboveWater = 1000.0f;

    struct Data
    {
        uint32_t m_NumGrubs;
        int32_t m_CurrentGrub;
    };
    static_assert(sizeof(Data) == 8, "the grub manager's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    GrubMan();
    ~GrubMan() override;
    static GrubMan* GetInstance() { return c_pTheInstance; }
    static void SetHooks(GrubManHooks* pHooks);
    static GrubManHooks& GetHooks();

    // Creates the tracker, the round's grubs (at most 16: further units are
    // reported and left out), the science buff at round start and the
    // plunger mesh.
    void Initialise() override;
    // Refreshes the round statistics; 33.
    int32_t LogicalUpdate(uint32_t uClock) override;
    // Drops the grub tweak data.
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // ---- Look-ups --------------------------------------------------------
    uint32_t GetNumGrubs() const { return m_Ld.m_NumGrubs; }
    int32_t GetCurrentGrubIndex() const { return m_Ld.m_CurrentGrub; }
    // Null (reported) for an index at or above the grub count.
    Grub* GetGrubByIndex(int32_t nGrub);
    const Grub* GetGrubByIndex(int32_t nGrub) const;
    // Null, without a report, for an index outside the grubs.
    Grub* FindGrub(int32_t nGrub) const;
    // The same through the round's manager (null without one), and the
    // match poser that grub draws with (null when it has none).
    static Grub* FindRoundGrub(int32_t nGrub);
    static GrubPoser* FindRoundPoser(int32_t nGrub);
    // The grub of the team's unit through the team logic; null when there
    // is none.
    Grub* GetGrubByTeamUnit(int32_t nTeam, int32_t nUnit);
    // Null before the first turn and for any index outside the grubs.
    Grub* GetCurrentGrub();
    GrubTracker* GetTracker() const { return m_pTracker; }
    int32_t GetHatedGrub(int32_t nGrub) const;
    void ClearHatedGrub(int32_t nGrub);
    // Strictly inside: min.x < x < max.x and min.y < y < max.y.
    bool IsAnyGrubInRect(float fMinX, float fMinY, float fMaxX, float fMaxY) const;
    bool AllianceHasPendingDamage(uint32_t uAlliance) const;
    int32_t FindGrubToKill() const;
    bool GetLeaderGrubPosition(float& x, float& y) const;

    // ---- Per-turn services ----------------------------------------------
    void RefreshRoundStats();
    void ApplyAllPendingDamage();
    void SetAllGrubsHealthToOne();
    void ApplyPoisonToAll();
    void ApplyDrowningToAll();
    // Whether the grub statistics give the grub the "Scientist" class.
    static bool IsScientist(int32_t nGrub);
    uint32_t GetScienceHealthBuff(int32_t nTeam) const;
    // When "ScienceHealthBuffTiming" reads "start-round" (any case), each
    // team's grubs gain its science buff (Initialise's step).
    void ApplyStartRoundScienceBuff();
    // Lowers the other (unlimited) pending damage of every grub of the team
    // with health left by the amount: a heal when the damage is applied.
    void HealTeam(int32_t nTeam, uint32_t uHealth);
    void ApplyScienceHealthBuff();
    void ClearCurrentGrubMovementLock();
    void MarkCurrentGrubTurnDone();
    // The turn statistics' current grub becomes the current one.
    void SetCurrentGrub();
    void StartCurrentGrubTurn();
    void EndCurrentGrubTurn();
    void HideGrub(int32_t nGrub);
    void ShowGrub(int32_t nGrub, int32_t nFacing, float x, float y, bool bShowParticles);
    void StopGrub(int32_t nGrub);
    void KillGrub(int32_t nGrub);

    // ---- Script hooks (arguments already declared by the natives) --------
    static HRESULT ScriptForceEquipHook(Script::Stack& rStack);
    static HRESULT ScriptDistanceBetweenGrubsHook(Script::Stack& rStack);
    static HRESULT IsTeamGrubInRect(Script::Stack& rStack);
    static HRESULT IsGrubInRect(Script::Stack& rStack);
    static HRESULT ScriptApplyGrubDamageHook(Script::Stack& rStack);
    static HRESULT ScriptSetGrubHealthHook(Script::Stack& rStack);
    static HRESULT ScriptGetGrubHealthHook(Script::Stack& rStack);
    static HRESULT ScriptPlayAnimHook(Script::Stack& rStack);
    static HRESULT ScriptSetEmoteHook(Script::Stack& rStack);
    static HRESULT ScriptHideGrubHook(Script::Stack& rStack);
    static HRESULT ScriptShowGrubHook(Script::Stack& rStack);
    // A script's unsigned damage as the grub takes it: beyond the largest
    // int it would turn into a heal, so it stops there.
    static int32_t ScriptDamageAmount(uint32_t uDamage);
    // Installs the hooks in the native table (false: removes them).
    static void InstallNatives(bool bInstall);

private:
    // The shared first step of the hooks that name one grub.
    static HRESULT GetGrub(Script::Stack& rStack, int32_t* pGrub, Grub** ppGrub);
    // GetGrub, then the unsigned argument (none when null), then a grub must
    // exist (else the hook fails with "there is no grub pointer").
    static HRESULT GetLiveGrub(Script::Stack& rStack, const char* pszHook, const char* pszArgument, Grub** ppGrub,
                               uint32_t* pValue);
    static HRESULT PokeName(Script::Stack& rStack, const char* pszHook, const char* pszArgument, uint32_t uCode);
    bool IsGrub(int32_t nGrub) const;
    void CreateGrubs();
    void CreatePlunger();

    static GrubMan* c_pTheInstance;

    Data m_Ld;
    GrubTracker* m_pTracker = nullptr;
    Grub* m_Grubs[kMaxGrubsPerRound] = {};
    QorPtr<BaseMesh> m_pDeathPlunger;
    bool m_bHoldsGrubData = false;
};
