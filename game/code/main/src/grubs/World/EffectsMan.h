// The single owner of a match's particle effects and of the theme's screen
// effects: a pool of 48 particle effects addressed by id (created, moved,
// started, stopped, made to follow an avatar, bound to a mesh node,
// destroyed or discarded until finished), a pool of 32 fire-and-forget
// transient effects recycled when their emitters die out, and the
// depth-of-field looks blended in and out by name. Visual calls return at
// once while the computer player simulates a shot.
#pragma once

#include <cstdint>

#include "grubs/World/DofEffects.h"
#include "grubs/framework/BaseEntity.h"
#include "xbase/QorPtr.h"

class AvatarHandle;
class BaseMesh;
class BaseParticleEffect;
class MeshView;
class TransientParticleEffect;

class EffectsMan : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(EffectsMan, XEntityClass)

public:
    static constexpr int32_t kMaxParticleEffects = 48;
    static constexpr uint32_t kMaxTransients = 32;

    // Who an effect follows: a non-owning avatar handle and whether the
    // effect turns with the avatar.
    struct FollowRecord
    {
        uint32_t uIdent;
        uint32_t uKey;
        uint8_t bRotate;
        uint8_t aPad[3];
    };
    static_assert(sizeof(FollowRecord) == 12, "a follow record");

    // The record after the depth-of-field block.
    struct Data
    {
        int32_t m_ParticleEffectCount;
        FollowRecord FollowRecords[kMaxParticleEffects];
        uint32_t FollowList[kMaxParticleEffects];
        uint32_t NumFollowing;
        uint32_t DiscardList[kMaxParticleEffects];
        uint32_t NumDiscarded;
    };
    static_assert(sizeof(DofEffects::Block) + sizeof(Data) == 2192, "the effects manager's record");
    static constexpr uint32_t kSnapshotSize = sizeof(DofEffects::Block) + sizeof(Data) + 1;

    EffectsMan();
    ~EffectsMan() override;
    static EffectsMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;

    // Particle effects by id.
    int32_t CreateParticleEffect(const char* pszName);
    void DestroyParticleEffect(int32_t nId);
    void DiscardParticleEffect(int32_t nId);
    void StartParticleEffectAt(float x, float y, int32_t nId);
    void StartParticleEffect(int32_t nId);
    void StopParticleEffect(int32_t nId, bool bKill);
    void SetParticleEffectPosition2D(float x, float y, int32_t nId);
    void AttachParticleEffect(int32_t nId, const AvatarHandle& rAvatar, bool bRotate);
    void DetachParticleEffect(int32_t nId);
    void BindEffect(int32_t nId, BaseMesh* pMesh, const char* pszNode);
    void BindEffectToMesh(int32_t nId, MeshView* pMesh, const char* pszNode, float fAngle);
    BaseParticleEffect* GetEffect(int32_t nId) const;

    // Transient effects: 0, or E_FAIL when all 32 play.
    HRESULT PlayTransientEffect(const char* pszName, float x, float y, float z);
    HRESULT PlayTransientEffect2D(const char* pszName, float x, float y) { return PlayTransientEffect(pszName, x, y, 0.0f); }
    uint32_t GetNumTransients() const { return m_NumTransients; }
    TransientParticleEffect* GetTransient(uint32_t i) const;

    // Screen effects.
    void AddEffectRequest(const char* pszName, uint32_t uSteps) { m_Dof.AddRequest(pszName, uSteps); }
    void WithdrawEffectRequest(const char* pszName, uint32_t uSteps) { m_Dof.WithdrawRequest(pszName, uSteps); }
    DofEffects& GetDof() { return m_Dof; }

    const Data& GetData() const { return m_Ld; }

private:
    // The effect of a valid id; reported (with the id's text) and null
    // for an id above 47, null for -1.
    BaseParticleEffect* Effect(int32_t nId) const;
    static void SwitchFluidLayers();

    static EffectsMan* c_pTheInstance;

    DofEffects m_Dof;
    Data m_Ld;
    QorPtr<BaseParticleEffect> m_apEffects[kMaxParticleEffects];
    QorPtr<TransientParticleEffect> m_apTransients[kMaxTransients];
    uint32_t m_NumTransients = 0;
};
