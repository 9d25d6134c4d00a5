// The game's mesh entity: one graphical mesh instance and everything that
// defines it (resource name, render layers, transform, visibility, colours,
// one remembered shader parameter and four animation channels) kept in one
// fixed-layout logical block. The engine instance is only a view of that
// block: it may be dropped and made again at any time, and a snapshot
// restore rebuilds it from the block alone, so trial shots and restores
// treat meshes like any other game state.
//
// The channels animate the instance without the engine's scheduler: every
// logical step the running channels advance by the step's time and pose the
// instance with their clip at full weight.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyArray.h"
#include "xmath/XVector3.h"

class XMeshInstance;
class XUniform;
class XUniformVector4f;
struct XMatrix43f;

class IXResourceInstance;

// A node hung at a locator of a mesh (a "Null" instance) that other
// instances can follow.
class LocatorNode
{
public:
    virtual ~LocatorNode() = default;
    virtual bool GetWorldPosition(XVector3f* pOut) = 0;
    virtual IXResourceInstance* GetEngineInstance() { return nullptr; }
};

// What the mesh entity asks of its engine instance. The engine's mesh
// instance answers through the default factory; tests and benchmarks
// install one of their own that records the calls.
class MeshView
{
public:
    virtual ~MeshView() = default;
    // The engine instance behind the view (null for a stand-in).
    virtual XMeshInstance* GetEngineInstance() { return nullptr; }
    virtual void SetPosition(const XVector3f& v) = 0;
    virtual void SetRotation(const XVector3f& v) = 0;
    virtual void SetScale(const XVector3f& v) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual bool HasColourSet() = 0;
    virtual void SetColour(const float afColour[4]) = 0;
    virtual bool IsLit() = 0;
    virtual void RemoveLights() = 0;
    // Moves the instance to the layers of a comma-separated list.
    virtual void ChangeLayers(const char* pszLayers) = 0;
    // The translation of the world transform; false when unknown.
    virtual bool GetWorldPosition(XVector3f* pOut) = 0;
    virtual bool FindAnim(const char* pszName, uint32_t* puIndex) = 0;
    virtual uint32_t GetAnimCount() = 0;
    virtual float GetAnimLength(uint32_t uIndex) = 0;
    virtual void SetAnimPose(uint32_t uIndex, float fTime, float fWeight) = 0;
    virtual void UpdatePose() = 0;
    virtual void StopAnims(int32_t nHandle) = 0;
    virtual bool HasPaperClip() = 0;
    // The uniform of a shader instance's parameter (no reference added), or
    // null.
    virtual XUniform* FindShaderParameter(const char* pszShader, const char* pszParameter) = 0;
    // The transform of a named node or locator; false when absent.
    virtual bool GetNodeTransform(const char* pszNode, XMatrix43f* pOut) = 0;
    // The transform of a locator as the scene places it; false when absent.
    virtual bool GetLocatorTransform(const char* pszLocator, XMatrix43f* pOut) = 0;
    // A locator read every update is found once: its handle for
    // GetFoundLocatorPosition, or -1 when the mesh has none of the name.
    virtual int32_t FindLocator(const char* pszLocator) = 0;
    // The translation of what GetLocatorTransform answers for the found
    // locator's name; false when it cannot be read.
    virtual bool GetFoundLocatorPosition(int32_t nLocator, XVector3f* pOut) = 0;
    // A "Null" instance on the layers attached at the locator; null when it
    // cannot be made.
    virtual std::unique_ptr<LocatorNode> AttachNullNode(const char* pszLocator, const char* pszLayers) = 0;
    // Hangs the child's instance under the node (null or "": the root).
    virtual bool AttachChild(MeshView* pChild, const char* pszNode) = 0;
    // Takes a child's instance away; false when it is not a child.
    virtual bool RemoveChild(MeshView* pChild) = 0;
    virtual bool HasParent() = 0;
    virtual void DetachFromParent() = 0;
    // Uses the lights of the other (lit) instance.
    virtual bool ShareLightsFrom(MeshView* pFrom) = 0;
    // The paper-clip animation (null for none).
    virtual class XPaperClipInstance* GetPaperClip() { return nullptr; }
    // Adds a light to the instance's lights (the engine instance's, when
    // there is one); false when it cannot take it.
    virtual bool AddLight(class XNode* pLight);
    // Turns culling off for the paper-clip animation's drawing, so both
    // faces show; false when there is no paper-clip animation.
    virtual bool MakeDoubleSided() { return false; }
};

// Makes the view of a new instance of the named resource on the layers;
// null when the resource has no mesh instance.
using MeshViewFactory = std::unique_ptr<MeshView> (*)(const char* pszName, const char* pszLayers);

class BackgroundParticleEffectManager;

class BaseMesh : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseMesh, XEntityClass)

public:
    static constexpr uint32_t kMeshFlag_Initialised = 1u << 0;
    static constexpr uint32_t kMeshFlag_Instanced = 1u << 1;
    static constexpr uint32_t kMeshFlag_ScreenSpace = 1u << 3;
    static constexpr int32_t kChannels = 4;
    static constexpr int32_t kNoRestClip = -2;
    // A shader value meaning "the remembered parameter is the colour".
    static constexpr float kColourParameter = 1e38f;

    enum AnimMode : int32_t
    {
        kAnimLoop = 0,
        kAnimPingPong = 1,
        kAnimOnce = 2,
    };

    // The logical block: 412 bytes, zeroed whole at construction.
    struct Data
    {
        char m_Name[40];
        uint32_t m_MeshFlags;
        PropertyArray<uint32_t, kChannels> m_ChanFlags;
        PropertyArray<int32_t, kChannels> m_ChanClip;
        PropertyArray<float, kChannels> m_ChanTime;
        PropertyArray<float, kChannels> m_ChanSpeed;
        PropertyArray<float, kChannels> m_ChanLength;
        PropertyArray<int32_t, kChannels> m_ChanMode;
        PropertyArray<int32_t, kChannels> m_ChanDirection;
        PropertyArray<uint8_t, kChannels> m_ChanRunning;
        PropertyArray<int32_t, kChannels> m_ChanLoopCount;
        uint32_t m_LastUpdateTime;
        uint8_t m_RunningClock;
        int32_t m_RestClip;
        float m_afPosition[3];
        float m_afRotation[3];
        float m_afScale[3];
        float m_afInstanceColour[4];
        uint8_t m_Visible;
        char m_Layers[64];
        float m_fDepthScale;
        float m_afShaderColour[4];
        char m_ShaderName[40];
        char m_ParameterName[40];
        float m_fShaderValue;
    };
    static_assert(sizeof(Data) == 412, "the mesh entity's logical block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseMesh();
    ~BaseMesh() override;

    // Installs the instance factory (null: the engine's resource manager);
    // returns the previous one.
    static MeshViewFactory SetViewFactory(MeshViewFactory pfn);
    // Whether the factory in use knows a resource of the name.
    static bool HasResource(const char* pszName);

    int32_t Reserved() override { return 3; }
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    void PreLoad() override {}
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;

    // Resource and instance.
    void SetResourceName(const char* pszName, bool bScreenSpace = false);
    void CreateInstance(const char* pszLayers);
    void Unload();
    void Reset();
    void ReapplyLayers();

    // Transform and visibility: stored first, passed on with an instance.
    void SetPosition(float x, float y, float z = 0.0f);
    void UpdateInstancePosition();
    void SetRotation(float x, float y, float z);
    void SetScale(float x, float y, float z);
    void SetVisible(bool bVisible);
    void GetWorldPosition(XVector3f* pOut);

    // Colours and shader parameters.
    void SetInstanceColour(float r, float g, float b, float a);
    void SetColour(float afColour[4]);
    void SetShaderOverride(const char* pszShader, const char* pszParameter);
    void SetShaderFloat(const char* pszShader, const char* pszParameter, float fValue);
    // Sets a four-float parameter of the named shader of the instance;
    // nothing when the mesh is not drawn or has no such parameter.
    void SetShaderVector(const char* pszShader, const char* pszParameter, const float* pfValue4);
    // Sets a named float uniform of the instance; the lookup is cached by
    // the name's hash.
    int32_t SetNamedUniform(const char* pszName, float fValue);
    HRESULT GetNodeTransform(const char* pszNode, XMatrix43f* pOut);
    // Attachment (0 or E_FAIL).
    HRESULT AttachMesh(MeshView* pChild, const char* pszNode, bool bShareLights);
    HRESULT AttachToMesh(MeshView* pParent, const char* pszNode, bool bShareLights);
    HRESULT AttachBaseMesh(BaseMesh* pOther, const char* pszNode, bool bShareLights);
    HRESULT AttachToBaseMesh(BaseMesh* pParent, const char* pszNode);
    void Detach();
    bool IsAttached();
    HRESULT RemoveChildMesh(BaseMesh* pOther);
    static HRESULT ShareLights(MeshView* pFrom, MeshView* pTo);
    // Hangs a particle effect under a node, turned a quarter round.
    HRESULT AttachParticle(class BaseParticleEffect* pEffect, const char* pszNode);

    // Paper-clip (sprite) animation: nothing, false or -1 without one.
    int32_t FindPaperClipNode(const char* pszName);
    void GetPaperClipNodeTransform(int32_t nNode, XMatrix43f* pOut);
    bool GetPaperClipNodeTransform(const char* pszName, XMatrix43f* pOut);
    void SetPaperClipModifier(int32_t nNode, uint32_t uModifier, float fX, float fY, float fAngle, int32_t nValue);
    bool SetPaperClipModifier(const char* pszName, uint32_t uModifier, float fX, float fY, float fAngle,
                              int32_t nValue);
    void ClearPaperClipModifiers();
    // The paper-clip texture and shader (the engine reports a mesh without
    // a paper-clip animation).
    class XImage* GetPaperClipTexture();
    void SetPaperClipTexture(class XImage* pTexture);
    void SetPaperClipShader(class XSimpleShader* pShader);
    // Draws the paper-clip animation from both sides (nothing without one).
    void MakeDoubleSided();

    // Places a background effect at a locator of this mesh.
    int32_t AttachBackgroundEffect(BackgroundParticleEffectManager* pManager, const char* pszEffect,
                                   const char* pszLocator, uint32_t uFlags);

    // Clip lookup.
    int32_t FindAnim(const char* pszName);
    float GetAnimLength(int32_t nClip);
    int32_t FindChannel(int32_t nClip) const;
    bool IsAnimPlaying(int32_t nClip) const;
    bool IsAnyChannelUsed() const;
    bool IsAnimRunning(int32_t nClip) const;
    bool IsAnyAnimRunning() const;
    float GetAnimTime(int32_t nClip) const;
    bool GetAnimRunning(int32_t nClip) const;
    bool IsAnimLooping(int32_t nClip) const;
    int32_t GetLoopCount(int32_t nClip) const;
    int32_t GetChannelClip(int32_t nClip) const;
    float GetAnimTimeLeft(int32_t nClip) const;
    void SetAnimSpeed(int32_t nClip, float fSpeed);
    void SetAnimMode(int32_t nClip, int32_t nMode);
    void SetAnimDirection(int32_t nClip, int32_t nDirection);
    void SetAnimTime(int32_t nClip, float fTime, bool bZeroSpeed);
    // The second flag of the clip's channel (as PlayAnim sets it).
    void SetAnimSecondFlag(int32_t nClip, bool bFlag);

    // Starting and stopping.
    void PlayAnim(int32_t nClip, float fSpeed, bool bLoop, bool bSecondFlag, float fTime, int32_t nMode,
                  int32_t nDirection);
    int32_t PlayAnim(const char* pszName, float fSpeed, bool bLoop, bool bSecondFlag, float fTime, int32_t nMode,
                     int32_t nDirection);
    void ResumeAnim(int32_t nClip);
    void ResumeFirstAnim();
    void PauseAnim(int32_t nClip);
    void PauseAnimByName(const char* pszName);
    void StopChannel(int32_t nChannel);
    void StopAnim(int32_t nClip, bool bRestoreRestPose);
    void StopAllAnims();
    void ResetAnims();
    void SetPose(int32_t nClip, float fTime, float fWeight);
    void ApplyRestPose();
    void RefreshPose();
    void UpdateChannels(uint32_t uNow);
    bool HasPaperClip();

    // The channels follow the task manager's running logical clock instead
    // of the time handed to the update.
    void SetRunningClock(bool bOn) { m_Ld.m_RunningClock = bOn ? 1 : 0; }

    const Data& GetData() const { return m_Ld; }
    MeshView* GetView() const { return m_pView.get(); }
    XMeshInstance* GetMeshInstance() const;

private:
    void RestartChannel(int32_t nClip, bool bRunning);
    void ClearChannel(int32_t nChannel);
    void ApplyTransformToInstance(bool bDepthScale);
    // Poses the instance unless the clip is "none".
    void Pose(int32_t nClip, float fTime, float fWeight);
    void ReleaseColourUniform();

    Data m_Ld;
    std::unique_ptr<MeshView> m_pView;
    XUniformVector4f* m_pColourUniform = nullptr;
    XUniform* m_pCachedUniform = nullptr;
    uint32_t m_uCachedUniformHash = 0;
};
