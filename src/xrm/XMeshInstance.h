// Mesh instances: what the game places, colours, lights and animates. Each
// holds a conservative copy of its descriptor's scene graph (only what an
// instance can change is copied; geometry, textures and fixed shaders stay
// shared), and around it a constant colour set, a light scope, the child
// selector groups, and either paper-clip animation or clip animation with
// an animation instance and a scheduler. Instances live in the mesh
// descriptors' pool and are handed out by the manager.
#pragma once

#include <vector>

#include "xrm/XGraphBasedInstance.h"
#include "xs/XS_Geometry.h"

class IXGraphSet;
class XAnimClipLibrary;
class XAnimInstance;
class XAnimScheduler;
class XConstColorSet;
class XImage;
class XInteriorNode;
class XLightScope;
class XMeshDescriptor;
class XNode;
class XPaperClipInstance;
class XPaperClipLibrary;
class XSimpleShader;

class XMeshInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Mesh; }

    // Bits of the mesh flags.
    enum : uint8_t
    {
        kMesh_Initialised = 1u << 0,
        kMesh_Listed = 1u << 1,
        kMesh_AutoUpdate = 1u << 2,
        kMesh_ColorSet = 1u << 3,
        kMesh_SkinControl = 1u << 4,
        kMesh_Lighting = 1u << 5,
        kMesh_AnimatedAlpha = 1u << 6,
        kMesh_AnimatedColor = 1u << 7,
    };

    ~XMeshInstance() override;

    uint32_t GetResourceType() override { return kRDT_Mesh; }
    const char* GetTypeName() override { return "XMeshInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float fSeconds) override;
    HRESULT OnFinalRelease() override;
    HRESULT ApplyVisible(bool bVisible) override;
    void AbandonInitialise() override;

    // Colour, lights, locators, selectors and shader values.
    HRESULT SetColour(const XColor4f& colour);
    HRESULT IsLit();
    HRESULT AddLight(XNode* pLight);
    XNode* AddLightByName(const char* pszName);
    HRESULT RemoveLights();
    // Uses the other (lit) instance's light scope object; E_FAIL when
    // either instance is unlit.
    HRESULT ShareLights(XMeshInstance* pOther);
    HRESULT GetLocatorTransform(const char* pszNode, XMatrix43f* pMatrix);
    // The same for a node already found below the root (GrmFindNode), for
    // callers that read one locator again and again.
    HRESULT GetNodeLocatorTransform(XInteriorNode* pNode, XMatrix43f* pMatrix);
    uint32_t GetSelectorCount() const { return static_cast<uint32_t>(m_Selectors.size()); }
    const char* GetSelectorName(uint32_t uIndex);
    uint32_t GetSelectorChildCount(uint32_t uIndex);
    HRESULT SetSelectorChild(uint32_t uIndex, uint32_t uChild);
    HRESULT GetSelectedChildByName(const char* pszGroup, uint32_t* puChild);
    HRESULT SetSkinTexture(const char* pszBitmap);
    HRESULT SetShaderFloat(const char* pszParameter, float fValue);
    HRESULT SetRotateOrder(uint32_t uOrder);
    XMeshInstance* DisableAutoUpdate();
    IXGraphSet* GetGraphSet();
    XGroup* GetRoot() { return m_pRoot; }
    XMeshDescriptor* GetMeshDescriptor() const;

    // Animation.
    HRESULT FindAnim(const char* pszName, uint32_t* puIndex);
    uint32_t GetAnimCount();
    const char* GetAnimName(uint32_t uIndex);
    float GetAnimLength(uint32_t uIndex);
    float GetAnimLengthByName(const char* pszName);
    // The time scale stretches the play: 2 plays at half speed. A scale of
    // 0 or less is refused.
    HRESULT PlayAnim(uint32_t uIndex, bool bLoop, float fTimeScale, float fDelay, float fBlendIn, int32_t* pnHandle);
    HRESULT PlayAnimByName(const char* pszName, bool bLoop, float fTimeScale, float fDelay, float fBlendIn,
                           int32_t* pnHandle);
    HRESULT SetAnimPose(uint32_t uIndex, float fTime, float fWeight);
    HRESULT SetAnimPoseByName(const char* pszName, float fTime, float fWeight);
    HRESULT SetAnimWeight(uint32_t uIndex, float fWeight);
    HRESULT SetAnimWeightByName(const char* pszName, float fWeight);
    float GetAnimWeight(uint32_t uIndex);
    HRESULT StopAnims(int32_t nHandle);
    HRESULT SetAnimLoop(int32_t nHandle, bool bLoop);
    bool IsAnimFinished(int32_t nHandle);
    bool IsAnimPlaying(int32_t nHandle);
    bool GetAnimTimeRemaining(int32_t nHandle, float* pfSeconds);
    HRESULT ApplyAnimPose();
    virtual bool HasAnimation();
    HRESULT PauseAnim();
    HRESULT ResumeAnim();
    HRESULT SetPaperClipTexture(XImage* pTexture);
    HRESULT SetPaperClipShader(XSimpleShader* pShader);
    XImage* GetPaperClipTexture();
    // Samples every clip frame by frame into paper clips (content
    // preparation; the paper nodes must be set up in the library).
    HRESULT GeneratePaperClips();

    uint8_t GetMeshFlags() const { return m_uMeshFlags; }
    bool IsPlacementAnimated() const { return m_bPlacementAnimated; }
    float GetAnimTime() const { return m_fAnimTime; }
    XConstColorSet* GetColorSet() const { return m_pColorSet; }
    XGroup* GetLightGroup() const { return m_pLightGroup; }
    XLightScope* GetLightScope() const;
    XAnimInstance* GetAnimInstance() const { return m_pAnimInstance; }
    XAnimScheduler* GetAnimScheduler() const { return m_pAnimScheduler; }
    XPaperClipInstance* GetPaperClipInstance() const { return m_pPaperClipInst; }
    bool IsPaperAnim() const { return m_bPaperAnim; }

    static uint32_t GetConstructedCount() { return GrmConstructedCount<XMeshInstance>::Get(); }
    static uint32_t GetInitialisedCount() { return c_uInitialised; }
    // The conservative clone's answer for each object of the source graph.
    static uint32_t ClonePolicy(XContainer* pObject, uintptr_t uInstance);

    // Reserved operation of the kind: not used by meshes.
    virtual HRESULT Reserved2(uint32_t) { return E_NOTIMPL; }

private:
    void GatherSelectors(XNode* pGraph);
    void ReleaseSelectors();
    void ReleaseAnimation();
    // The set-up checks of the animation path in use; false after a report.
    bool PaperReady();
    bool ClipReady();
    bool ClipIndexOk(uint32_t uIndex);
    // Joins the manager's update list when auto-update is on and it is not
    // listed yet; false when the manager refused.
    bool JoinUpdateList();
    void PlaceAttachedChildren();
    bool IsFrozen() const;

    std::vector<XGroup*> m_Selectors; // one reference each
    XGroup* m_pLightGroup = nullptr;
    uint8_t m_uMeshFlags = 0;
    bool m_bPlacementAnimated = false;
    XConstColorSet* m_pColorSet = nullptr;
    XAnimClipLibrary* m_pClipLibrary = nullptr;
    XAnimInstance* m_pAnimInstance = nullptr;
    XAnimScheduler* m_pAnimScheduler = nullptr;
    float m_fAnimTime = 0.0f;
    bool m_bPaperAnim = false;
    XPaperClipLibrary* m_pPaperClipLibrary = nullptr;
    XPaperClipInstance* m_pPaperClipInst = nullptr;
    XString m_strAnimName;

    [[no_unique_address]] GrmConstructedCount<XMeshInstance> m_Constructed;
    static uint32_t c_uInitialised;
};
