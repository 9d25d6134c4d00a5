// The flame manager: the pool of 64 flames and the only way to put flames
// into play (a fan of them), and, every step, the burning flames gathered
// into at most eight fire groups by distance, each with one looping fire
// sound at its centre whose "Intensity" is the group's size. Main thread,
// inside the logical step.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "xmath/XVector2.h"
#include "xbase/QorPtr.h"

class BaseSound;
class Flame;

class FlameMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(FlameMan, XEntityClass)

public:
    static constexpr uint32_t kPoolSize = 64;
    static constexpr uint32_t kMaxGroups = 8;
    struct FireGroup
    {
        float MinX, MinY, MaxX, MaxY;
        uint32_t Count;
        bool SoundOn;
    };

    FlameMan();
    ~FlameMan() override;
    static FlameMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    void Shutdown() override {}

    // Spread in degrees; energy -1 takes "FlameInitialEnergy".
    void SpawnFlameFan(uint32_t uCount, const float* pPosition, const float* pBaseVelocity, uint32_t uTurns,
                       float fSpread, int32_t nEnergy, uint8_t uFlag);
    void BurnOutAll();
    void ClearBurnOutMarks();

    Flame* GetFlame(uint32_t i) const { return i < kPoolSize ? m_apFlames[i].Get() : nullptr; }
    uint32_t GetNumFireGroups() const { return m_NumFireGroups; }
    const FireGroup& GetFireGroup(uint32_t i) const { return m_aFireGroups[i < kMaxGroups ? i : 0]; }
    BaseSound* GetFireSound(uint32_t i) const;

private:
    Flame* GetFreeFlame();
    void GroupFlame(uint32_t uIdx);

    static FlameMan* c_pTheInstance;
    QorPtr<Flame> m_apFlames[kPoolSize];
    uint32_t m_NumFireGroups = 0;
    FireGroup m_aFireGroups[kMaxGroups] = {};
    QorPtr<BaseSound> m_apFireSounds[kMaxGroups];
    int32_t m_IntensityParam = -1;
    // The step's grouping: each flame's place, whether it burns, its group.
    XVector2f m_aPositions[kPoolSize] = {};
    bool m_aFlaming[kPoolSize] = {};
    int32_t m_aGroups[kPoolSize] = {};
};
