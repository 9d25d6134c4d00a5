// Particle effects of the scenery (smoke, steam, sparks) placed at named
// locators of a background mesh: a fixed table of 16 effects, each either
// placed once at its locator's transform or following the locator through
// a "Null" node hung there. Effects live until the manager shuts down.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/BaseEntity.h"
#include "xbase/QorPtr.h"

class BaseParticleEffect;
class LocatorNode;
class MeshView;

class BackgroundParticleEffectManager : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BackgroundParticleEffectManager, XEntityClass)

public:
    static constexpr uint32_t kMaxEffects = 16;
    static constexpr uint32_t kFlag_StartNow = 1u << 0;
    static constexpr uint32_t kFlag_FollowLocator = 1u << 2;

    struct Record
    {
        QorPtr<BaseParticleEffect> pEffect;
        std::unique_ptr<LocatorNode> pNode;
        float afPosition[3] = {0.0f, 0.0f, 0.0f};
        uint32_t uFlags = 0;
    };

    BackgroundParticleEffectManager();
    ~BackgroundParticleEffectManager() override;

    int32_t Reserved() override { return 3; }
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    void Shutdown() override;

    // Adds an effect at a locator of the mesh; its index, or -1 (reported)
    // when the table is full.
    int32_t AddEffect(MeshView* pMesh, const char* pszEffect, const char* pszLocator, uint32_t uFlags);

    uint32_t GetCount() const { return m_NumParticleEffects; }
    const Record& GetRecord(uint32_t i) const { return m_aRecords[i < kMaxEffects ? i : 0]; }

private:
    void ReleaseAll();

    Record m_aRecords[kMaxEffects];
    uint32_t m_NumParticleEffects = 0;
};
