// The particle toy: a named particle effect in the front end's scene (or a
// match's background), attached to a node of a scene mesh or to another
// toy. A new effect waits switched off; the mood steps StartParticle and
// StopParticle switch it on and off.
#pragma once

#include <cstdint>

#include "grubs/frontend/ToyMoody.h"
#include "xbase/QorPtr.h"

class BaseParticleEffect;
struct ToyParticleData;

class ToyParticle : public ToyMoody
{
    QOR_DECLARE_TASK_CLASS(ToyParticle, XEntityClass)

public:
    // The own block: effect resource, attached flag, use lighting.
    static constexpr uint32_t kBlockSize = 4 + 1 + 1;

    ToyParticle();
    ~ToyParticle() override;

    void Shutdown() override;
    uint32_t GetDataSize() override { return kBlockSize + ToyMoody::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PreLoad() override { m_SavedAttached = m_Attached; }
    void PostLoad() override;
    void Show(bool bRestart) override;
    void Hide(bool bRelease) override;

    // Particles take no attachments.
    HRESULT AttachParticle(BaseParticleEffect*, const char*, bool) override;
    HRESULT AttachMesh(BaseMesh*, const char*, bool) override;
    HRESULT AttachInstance(MeshView*, const char*, bool) override;
    HRESULT AttachToToy(ToyPositioned* pTarget, const char* pszLocator) override;
    void SetPosition(float x, float y, float z) override;
    void UpdateMovement() override {}
    void Reattach() override;
    HRESULT SetVisibility(bool bVisible) override;
    bool IsVisible() override;
    bool IsIdle() override;
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override;

    void ReadParticleData(const ToyParticleData& data);
    void CreateEffect();
    void Attach();
    BaseParticleEffect* GetEffect() const;
    bool IsAttached() const { return m_Attached != 0; }

private:
    void Detach();

    uint8_t m_SavedAttached = 0;
    QorPtr<BaseParticleEffect> m_pEffect;
    uint32_t m_Resource = ~0u;
    uint8_t m_Attached = 0;
    uint8_t m_UseLighting = 0;
};
