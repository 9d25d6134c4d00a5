// The game entity that plays one particle effect resource in the world:
// loaded by name, placed, turned, started, stopped, killed, bound to a node
// of a mesh, and ended by its own clock. Its state is one fixed-layout
// record (the snapshot image); the engine instance and effect are rebuilt
// from it after a restore. Visual operations return at once while the
// computer player simulates a shot.
//
// TransientParticleEffect is the light fire-and-forget form the effects
// manager recycles as soon as its emitters have died out.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/BaseEntity.h"
#include "xmath/XVector3.h"

class BaseMesh;
class LocatorNode;
class MeshView;
struct XMatrix43f;

// The render layers an effect instance is made on.
extern const char* const g_pszParticleLayerMap;
// The bin of an emitter's "RenderAs" value ("NORM", "SMOP", "VELP",
// "PREP", "POST"); null (reported) for any other value.
const char* ParticleRenderBin(uint32_t uRenderAs);

// What the particle entities ask of their engine instance and effect (the
// newer form with particle emitters, or the older form found in a scene).
// The engine's resource manager answers through the default factory; tests
// install one of their own.
class ParticleView
{
public:
    virtual ~ParticleView() = default;
    virtual bool IsOlderForm() const = 0;
    // The scene resource that holds an older-form effect ("" otherwise).
    virtual const char* GetSceneName() const = 0;
    virtual void SetVisible(bool bVisible) = 0;
    // Moves the engine effect to the point.
    virtual void SetPosition(const XVector3f& v) = 0;
    // Older form: the scene's transform gets the rotation.
    virtual void SetRotation(const XVector3f& v) = 0;
    virtual void SetWind(const XVector3f& v) = 0;
    // Resets the effect and applies its place (older form: the transform).
    virtual void Restart() = 0;
    virtual float GetDuration() = 0;
    // Older form: one of the emitters emits forever or loops.
    virtual bool EmitsForever() = 0;
    virtual void StopEmitting() = 0;
    // Older form: the emitters reset and the alive mark cleared.
    virtual void ResetEmitters() = 0;
    // Stops and resets the effect (the older form reset only with bReset).
    virtual void Clear(bool bReset) = 0;
    virtual bool IsAlive() = 0;
    // After a restore: the emitters bound again and the effect reset.
    virtual void Rebind() = 0;
    // Hangs the instance under a node of a mesh (null or "": its root).
    virtual bool AttachTo(MeshView* pMesh, const char* pszNode) = 0;
    virtual void Detach() = 0;
    // The world position of the node it hangs under; false when unbound.
    virtual bool GetBoundPosition(XVector3f* pOut) = 0;
    // Turns the instance itself.
    virtual void SetInstanceRotation(const XVector3f& v) = 0;
    // Hangs the instance under a locator node.
    virtual bool AttachToNode(LocatorNode* pNode) = 0;
    // Gives the instance a whole transform.
    virtual void SetTransform(const XMatrix43f& m) = 0;
};

// Loads the named effect (bScene: the name is a scene resource holding an
// older-form effect); null when there is no such resource.
using ParticleViewFactory = std::unique_ptr<ParticleView> (*)(const char* pszName, bool bScene);

class BaseParticleEffect : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseParticleEffect, XEntityClass)

public:
    // First flag byte.
    static constexpr uint8_t kFlag_Initialised = 1u << 0;
    static constexpr uint8_t kFlag_InUse = 1u << 1;
    static constexpr uint8_t kFlag_Active = 1u << 2;
    static constexpr uint8_t kFlag_ClearWhenFinished = 1u << 3;
    static constexpr uint8_t kFlag_TimedFinish = 1u << 4;
    static constexpr uint8_t kFlag_Reload = 1u << 5;
    static constexpr uint8_t kFlag_RotationPending = 1u << 6;
    static constexpr uint8_t kFlag_Clocked = 1u << 7;
    // Second flag byte.
    static constexpr uint8_t kFlag_DoubleInit = 1u << 0;
    static constexpr uint8_t kFlag_Bound = 1u << 1;

    struct Data
    {
        char m_Name[64];
        char SceneName[512];
        int32_t StartTime;
        int32_t EndTime;
        uint32_t Now;
        float Position[3];
        float Orientation[9];
        uint8_t m_Flags[2];
    };
    static_assert(sizeof(Data) == 640, "the particle effect's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseParticleEffect();
    ~BaseParticleEffect() override;

    static ParticleViewFactory SetViewFactory(ParticleViewFactory pfn);
    // The factory in use (the engine's unless one was installed).
    static std::unique_ptr<ParticleView> MakeView(const char* pszName, bool bScene);

    void Initialise() override;
    int32_t Reserved() override { return 3; }
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    void Load(const char* pszName);
    void SetPosition(float x, float y, float z);
    void SetRotation(float x, float y, float z);
    void SetWind(float x, float y, float z);
    void Start();
    void Activate(bool bStart);
    void StopEmitting();
    void Kill();
    void Clear(bool bHide);
    // Releases the emitters and the instance (the effect becomes free).
    void ReleaseEffect();
    void Bind(BaseMesh* pMesh, const char* pszNode, bool bShareLights, float fAngle);
    void AttachToMeshInstance(MeshView* pMesh, const char* pszNode, float fAngle);
    // Follows a locator node (bound, at the node's origin).
    void FollowNode(LocatorNode* pNode);
    // Places the effect at a transform's translation and gives its instance
    // the whole transform.
    void SetTransform(const XMatrix43f& m);

    bool IsEffectActive() const { return (m_Ld.m_Flags[0] & kFlag_Active) != 0; }
    bool IsFree() const { return (m_Ld.m_Flags[0] & (kFlag_Initialised | kFlag_InUse)) == 0; }
    bool HasFlag(uint8_t uFlag) const { return (m_Ld.m_Flags[0] & uFlag) != 0; }
    void SetFlag(uint8_t uFlag, bool bOn);
    void ClearBound() { m_Ld.m_Flags[1] &= static_cast<uint8_t>(~kFlag_Bound); }
    const Data& GetData() const { return m_Ld; }
    ParticleView* GetView() const { return m_pView.get(); }

private:
    // The effect's place: its position, or its node's when bound.
    void MoveToPlace();

    Data m_Ld;
    std::unique_ptr<ParticleView> m_pView;
    // Set from LoadData until this effect's own PostLoad: the record then is
    // the one saved, and an owner clearing the effect in its post-load (run
    // before the effect's) touches the engine effect only. Not state.
    bool m_bRestoring = false;
};

class TransientParticleEffect : public TaskObject
{
    QOR_DECLARE_TASK_CLASS(TransientParticleEffect, XEntityClass)

public:
    static constexpr uint32_t kSnapshotSize = 2;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    void Load(const char* pszName);
    void SetPosition(const XVector3f& v);
    void Start();
    bool IsAlive();
    void Reset();
    ParticleView* GetView() const { return m_pView.get(); }

private:
    uint8_t m_uReserved = 0;
    std::unique_ptr<ParticleView> m_pView;
};
