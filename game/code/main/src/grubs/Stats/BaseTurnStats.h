// The record of the turn being played: which team, grub and unit have the
// hot seat, the turn time left, the wind, the water level, the turn's story
// and the flags through which the turn logic, the grubs, the gadgets, the
// payloads, the cameras, the HUD and the scripts tell each other what has
// happened in the turn. It holds no logic beyond its accessors and the wind
// choice; it is a singleton entity of the match's task tree and takes part
// in snapshots, so simulated shots and replays restore it.
//
// The data block m_Ld is the snapshot image (zeroed whole before its
// defaults are set, so no padding byte is uninitialised); flags are bytes
// holding 0 or 1. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GrubLimits.h"

class BaseTurnStats : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseTurnStats, XEntityClass)

public:
    static constexpr uint32_t kMaxTeamsPerRound = 4;
    static constexpr uint32_t kMaxGrubsPerRound = GrubLimits::kMaxGrubsPerRound;

    // Wind directions and powers as the round and the wind hook give them.
    enum eWindDirection : uint32_t
    {
        kWindDirection_Random = 0,
        kWindDirection_LeftToRight = 1,
        kWindDirection_RightToLeft = 2,
    };

    struct Data
    {
        uint32_t m_TurnNumber;
        uint32_t m_TurnStoryId;
        uint32_t m_TurnTimeLeft;
        uint32_t m_TeamIndex;
        uint32_t m_GrubIndex;
        uint32_t m_UnitIndex;
        float m_Wind;
        float m_WaterLevel;
        float m_WaterLevelTarget;
        uint8_t m_bLeaveHotSeat;
        uint8_t m_bTurnEntered;
        uint8_t m_bGadgetFired;
        uint8_t m_bGadgetAvailable;
        uint8_t m_bGadgetActive;
        uint8_t m_bGrubDamaged;
        uint8_t m_bCurrentGrubDamaged;
        uint8_t m_bGadgetCompleted;
        float m_RetreatTime;
        uint8_t m_bGrubMoved;
        uint8_t m_bDelayedEndOfTurnEnabled;
        float m_CameraVector[3];
        uint32_t m_IdleTime;
        uint8_t m_bClockRunning;
        // The turn logic's own per-turn flags and the gadgets' requests that
        // the fields above do not carry.
        uint8_t m_bInHotSeat;
        uint8_t m_bTurnActionDone;
        uint8_t m_bRetreatStarted;
        uint8_t m_bTurnTimerRunning;
        uint8_t m_bInputSeen;
        uint8_t m_bDamageApplied;
        uint8_t m_bRetreatRequest;
        uint8_t m_bReplaySuggested;
        uint8_t m_bAbort;
    };
    static_assert(sizeof(Data) == 80, "the turn statistics' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseTurnStats();
    ~BaseTurnStats() override;

    static BaseTurnStats* GetInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    const Data& GetData() const { return m_Ld; }

    uint32_t GetTurnNumber() const { return m_Ld.m_TurnNumber; }
    void IncrementTurnNumber() { ++m_Ld.m_TurnNumber; }
    uint32_t GetTurnStoryId() const { return m_Ld.m_TurnStoryId; }
    void SetTurnStoryId(uint32_t uStory) { m_Ld.m_TurnStoryId = uStory; }
    // Milliseconds.
    uint32_t GetTurnTimeLeftMs() const { return m_Ld.m_TurnTimeLeft; }
    void SetTurnTimeLeft(uint32_t uMs) { m_Ld.m_TurnTimeLeft = uMs; }
    // Seconds: milliseconds / 1000 + 1, so a spent turn reads 1.
    float GetTurnTimeLeft() const { return static_cast<float>(m_Ld.m_TurnTimeLeft) / 1000.0f + 1.0f; }
    // One logical step more.
    void AddTurnTime() { m_Ld.m_TurnTimeLeft += 33; }
    // One logical step less, never below 0.
    void CountDownTurnTime() { m_Ld.m_TurnTimeLeft = m_Ld.m_TurnTimeLeft > 33 ? m_Ld.m_TurnTimeLeft - 33 : 0; }

    uint32_t GetTeamIndex() const { return m_Ld.m_TeamIndex; }
    uint32_t GetGrubIndex() const { return m_Ld.m_GrubIndex; }
    uint32_t GetUnitIndex() const { return m_Ld.m_UnitIndex; }
    // Each reports an index out of range and keeps the old value.
    void SetTeamIndex(uint32_t uTeamIndex);
    void SetGrubIndex(uint32_t uGrubIndex);
    void SetUnitIndex(uint32_t UnitIndex);

    float GetWind() const { return m_Ld.m_Wind; }
    void SetWind(float fWind) { m_Ld.m_Wind = fWind; }
    // Draws the turn's wind from the round's power (0 random, 1-4) and
    // direction (0 random, 1, 2) with the logic random stream; 0 when the
    // current round has no wind.
    void ChooseWind(uint32_t uWindPower, uint32_t uWindDirection);

    float GetWaterLevel() const { return m_Ld.m_WaterLevel; }
    void SetWaterLevel(float f) { m_Ld.m_WaterLevel = f; }
    float GetWaterLevelTarget() const { return m_Ld.m_WaterLevelTarget; }
    void SetWaterLevelTarget(float f) { m_Ld.m_WaterLevelTarget = f; }
    float GetRetreatTime() const { return m_Ld.m_RetreatTime; }
    void SetRetreatTime(float f) { m_Ld.m_RetreatTime = f; }
    uint32_t GetIdleTime() const { return m_Ld.m_IdleTime; }
    void SetIdleTime(uint32_t uMs) { m_Ld.m_IdleTime = uMs; }

    const float* GetCameraVector() const { return m_Ld.m_CameraVector; }
    void SetCameraVector(const float af[3]);
    const float* GetCameraTarget() const { return m_CameraTarget; }
    void SetCameraTarget(const float af[3]);

#define QOR_TURN_FLAG(Name)                                        \
    bool Get##Name() const { return m_Ld.m_b##Name != 0; }         \
    void Set##Name(bool b) { m_Ld.m_b##Name = b ? 1 : 0; }
    QOR_TURN_FLAG(LeaveHotSeat)
    QOR_TURN_FLAG(TurnEntered)
    QOR_TURN_FLAG(GadgetFired)
    QOR_TURN_FLAG(GadgetAvailable)
    QOR_TURN_FLAG(GadgetActive)
    QOR_TURN_FLAG(GrubDamaged)
    QOR_TURN_FLAG(CurrentGrubDamaged)
    QOR_TURN_FLAG(GadgetCompleted)
    QOR_TURN_FLAG(GrubMoved)
    QOR_TURN_FLAG(DelayedEndOfTurnEnabled)
    QOR_TURN_FLAG(ClockRunning)
    QOR_TURN_FLAG(InHotSeat)
    QOR_TURN_FLAG(TurnActionDone)
    QOR_TURN_FLAG(RetreatStarted)
    QOR_TURN_FLAG(TurnTimerRunning)
    QOR_TURN_FLAG(InputSeen)
    QOR_TURN_FLAG(DamageApplied)
    QOR_TURN_FLAG(RetreatRequest)
    QOR_TURN_FLAG(ReplaySuggested)
    QOR_TURN_FLAG(Abort)
#undef QOR_TURN_FLAG

private:
    static BaseTurnStats* c_pTheInstance;

    Data m_Ld;
    // Written by the cameras every update; not part of the snapshot.
    float m_CameraTarget[3] = {0.0f, 0.0f, 0.0f};
};
