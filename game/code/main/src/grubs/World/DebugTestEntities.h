// Two registered entity classes for trying out effects, sounds and debug
// input in a running match. The game never creates them: a tester creates
// one by class id through the registry and places it in the task tree.
// Each is a singleton while it exists.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "xbase/QorPtr.h"

class BaseParticleEffect;
class BaseSound;
class DebugKeyboard;

class GeneralTestEntity : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GeneralTestEntity, XEntityClass)

public:
    static constexpr uint32_t kEffects = 5;
    // The debug state its snapshot carries: 24 bytes.
    struct Data
    {
        int32_t nItem;
        uint32_t auWords[5];
    };
    static_assert(sizeof(Data) == 24, "the test entity's debug state");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    GeneralTestEntity();
    ~GeneralTestEntity() override;
    static GeneralTestEntity* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    const Data& GetData() const { return m_Ld; }
    BaseParticleEffect* GetEffect(uint32_t i) const { return i < kEffects ? m_apEffects[i].Get() : nullptr; }
    BaseSound* GetSound() const { return m_pSound.Get(); }
    DebugKeyboard* GetKeyboard() const { return m_pKeyboard.Get(); }

private:
    static GeneralTestEntity* c_pTheInstance;
    Data m_Ld = {};
    QorPtr<BaseParticleEffect> m_apEffects[kEffects];
    QorPtr<BaseSound> m_pSound;
    QorPtr<DebugKeyboard> m_pKeyboard;
};

class ParticleTestEntity : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(ParticleTestEntity, XEntityClass)

public:
    static constexpr uint32_t kEffects = 3;

    ParticleTestEntity();
    ~ParticleTestEntity() override;
    static ParticleTestEntity* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    BaseParticleEffect* GetEffect(uint32_t i) const { return i < kEffects ? m_apEffects[i].Get() : nullptr; }

private:
    static ParticleTestEntity* c_pTheInstance;
    QorPtr<BaseParticleEffect> m_apEffects[kEffects];
};
