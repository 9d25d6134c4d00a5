// The mesh item: a 3-D mesh resource fitted into the item's rectangle,
// playing its animation clips by name (the front end's animated panels,
// arrows and models). Its instance is made at the first layout after it
// shows or changes; a mesh that cannot be made is not tried again until
// its name changes.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "xmath/XMatrix.h"

class XCallbackAction;

namespace Gui
{
// In the high byte: neither invalidates the layout by itself.
inline constexpr uint32_t kMeshFlag_Failed = 0x2000000;
inline constexpr uint32_t kMeshFlag_KeepAspect = 0x10000;

// What a mesh item draws and animates through: a mesh instance in the
// current screen mode's layer. The engine's by default; tests install
// fakes with fixed clip lists.
class MeshGraphics
{
public:
    virtual ~MeshGraphics() = default;
    virtual void SetOn(bool bOn) = 0;
    // The clip's index, -1 without one of that name.
    virtual int32_t FindAnim(const char* pszName) = 0;
    // False (and no handle) without a clip of that name.
    virtual bool PlayAnim(const char* pszName, uint8_t uMode, float fSpeed, int32_t* pnHandle) = 0;
    virtual void StopAnims(int32_t nHandle) = 0;
    virtual void SetPose(int32_t nClip, float fTime, float fWeight) = 0;
    virtual bool IsFinished(int32_t nHandle) = 0;
    virtual float GetAnimLength(int32_t nClip) = 0;
    virtual void SetTint(const float afRgba[4]) = 0;
    virtual void Place(int32_t nDrawOrder, const XMatrix43f& matrix) = 0;
    virtual bool GetWorldPosition(float afOut[3]) = 0;
    // Writes a float (1) or colour (4) parameter of the shader instance of
    // that name in the mesh's scene; a ShaderValue result.
    virtual int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pfValues,
                                   uint32_t nCount);
    // Models worn on models (the grub item's attachments): the scene walked
    // by the callback action, a child fixed at the node named by the
    // locator (false when it cannot be), the other's lights used (false
    // when either is unlit).
    virtual void ApplyCallback(XCallbackAction& action);
    virtual bool AttachChild(MeshGraphics* pChild, const char* pszLocator);
    virtual bool ShareLights(MeshGraphics* pOther);
    // The world transform of the node of that name; false without one.
    virtual bool GetLocator(const char* pszNode, XMatrix43f* pOut);
};
// What a shader value write found.
enum ShaderValue : int32_t
{
    kShaderValue_NoShader = 0, // no container of that name
    kShaderValue_NotPixelShader, // the name is not a pixel-shader instance
    kShaderValue_NoParam, // no parameter of that name and kind
    kShaderValue_Set,
};
// Null when the mesh cannot be made.
typedef MeshGraphics* (*MeshGraphicsFactory)(const char* pszMesh);
// Null: the engine's mesh instances.
void SetMeshGraphicsFactory(MeshGraphicsFactory pfnFactory);
// An instance of the mesh through the current factory (owned by the
// caller), null when it cannot be made.
MeshGraphics* MakeMeshGraphics(const char* pszMesh);

// The fields a mesh item's record adds to the base item's.
struct MeshItemRecord
{
    float fModelWidth = 1.0f, fModelHeight = 1.0f;
    Text meshName;
    Text firstAnim;

    template <class V>
    void Fields(V&& v)
    {
        v("modelWidth", fModelWidth);
        v("modelHeight", fModelHeight);
        v("mesh", meshName);
        v("firstAnim", firstAnim);
    }
    void Read(Data& reader);
    void Write(RecordWriter& writer) const;
};

class MeshItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("MeshItemImpl");

    MeshItemImpl() = default;
    explicit MeshItemImpl(Data& reader);
    ~MeshItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    void SetMeshName(const Text& name);
    const Text& GetMeshName() const { return m_MeshName; }
    // The clip starts at the next layout.
    void SetAnimation(const Text& clip, uint8_t uMode, float fSpeed);
    void StopAnimation();
    bool HasAnimationFinished();
    void SetPose(int32_t nClip, float fTime);
    int32_t FindAnim(const char* pszName);
    float GetAnimLength(int32_t nClip);
    void SetModelSize(float fWidth, float fHeight);
    // The reciprocals of the model's size directly (the menu button's looks).
    void SetInvSize(float fInvWidth, float fInvHeight) { m_InvWidth = fInvWidth, m_InvHeight = fInvHeight; }
    float GetInvWidth() const { return m_InvWidth; }
    float GetInvHeight() const { return m_InvHeight; }
    void SetDepth(float fDepth) { m_Depth = fDepth; }
    void SetRotation(float x, float y, float z);
    void SetScaleDepth() { m_ScaleDepth = 1; }
    void SetTint(const float afRgba[4]);
    bool GetWorldPosition(float afOut[3]);

    const Text& GetPendingAnim() const { return m_PendingAnim; }
    const Text& GetCurrentAnim() const { return m_CurrentAnim; }
    int32_t GetPlayHandle() const { return m_PlayHandle; }
    MeshGraphics* GetGraphics() const { return m_Instance; }

protected:
    // A new instance of the mesh name (kept; null when it cannot be made)
    // and its release; kinds with their own build and layout use them.
    MeshGraphics* MakeInstance();
    void ReleaseInstance();

private:
    float m_InvWidth = 1.0f;
    float m_InvHeight = 1.0f;
    Text m_MeshName;
    Text m_PendingAnim;
    Text m_CurrentAnim;
    float m_AnimSpeed = 1.0f;
    float m_PoseTime = 0.0f;
    MeshGraphics* m_Instance = nullptr; // owned
    int32_t m_PlayHandle = -1;
    int32_t m_PoseClip = -1;
    uint8_t m_AnimMode = 0;
    float m_Depth = 0.0f;
    float m_Rotation[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_ScaleDepth = 0;
};


class MeshItem : public HandleOf<MeshItemImpl>
{
public:
    using HandleOf<MeshItemImpl>::HandleOf;
    using HandleOf<MeshItemImpl>::operator=;
    void SetMeshName(const char* pszName) const;
    void SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed) const;
    void StopAnimation() const;
    // True on an empty handle.
    bool HasAnimationFinished() const;
    void SetPose(int32_t nClip, float fTime) const;
};
} // namespace Gui
