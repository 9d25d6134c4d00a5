// The animation state of one mesh instance: every attribute of a clip
// library bound to a field component of an object in the instance's scene
// graph, a weight and time mapping per clip, and the update that evaluates
// the curves of every clip with nonzero weight, blends them per attribute
// and writes the results through the fields' descriptors.
//
// Attribute flags: 1 the target is the node's group core, 2 the colour set
// of the node's geometry, 4 the texture generator of the first texture stage
// of the node's shader (else the node itself); 8 divides the blended value
// by the summed weight; 16 combines clips by maximum instead of weighted
// sum.
#pragma once

#include <vector>

#include "anim/IXAnim.h"
#include "anim/XAnimClipLibrary.h"
#include "xbase/QorObject.h"

class XFieldDescriptor;

// One clip's weight (0: off) and time mapping: clip time =
// fTimeOffset + fTimeScale · instance time.
struct XAnimClipState
{
    float fWeight = 0.0f;
    float fTimeOffset = 0.0f;
    float fTimeScale = 1.0f;
};

// What one attribute drives.
struct XAnimAttributeBinding
{
    XContainer* pTarget = nullptr; // one reference
    uint8_t uFlags = 0;
    uint8_t uField = 0;
    uint8_t uSubEntry = 0;
    XFieldDescriptor* pFieldDescriptor = nullptr;
};

class XAnimInstance : public QorObject<IXAnimInstance, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XAnimInstance)
    QOR_BEGIN_INTERFACE_MAP(XAnimInstance)
        QOR_INTERFACE_ENTRY(IXAnimInstance)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxComponents = 32;
    enum : uint8_t
    {
        kFlagCore = 1,
        kFlagColorSet = 2,
        kFlagTextureGen = 4,
        kFlagNormalise = 8,
        kFlagMaximum = 16,
    };

    XAnimInstance() = default;
    ~XAnimInstance() override;

    HRESULT SetClipLibrary(XAnimClipLibrary* pLibrary) override;
    XAnimClipLibrary* GetClipLibrary() override { return m_pLibrary; }
    HRESULT SetSearchAction(IXUnknown* pAction) override;
    // E_FAIL without a library, for a path that finds nothing, a flag whose
    // target is missing (a core on a node that is no group, a colour set or
    // texture stage that is not there) or a field that is not there or is
    // an array. The bindings made before the failure remain.
    HRESULT Bind(XContainer* pRoot) override;
    HRESULT BindDirect(XContainer* pRoot) override;
    HRESULT Update() override;
    HRESULT PoseClipEnd(uint32_t nClip) override;
    HRESULT SetTime(float fTime) override
    {
        m_fTime = fTime;
        return S_OK;
    }
    float GetTime() override { return m_fTime; }
    XAnimClipState* GetClipState(uint32_t nClip) override;
    HRESULT SetClipWeight(uint32_t nClip, float fWeight) override;
    HRESULT SetClipTime(uint32_t nClip, float fOffset, float fScale) override;
    XContainer* GetRoot() override { return m_pRoot; }
    XContainer* GetAttribute(uint32_t nAttribute) override;

    bool IsDirty() const { return m_bDirty; }
    uint32_t GetBindingCount() const { return static_cast<uint32_t>(m_AttributeArray.size()); }

private:
    HRESULT BindTo(XContainer* pRoot, bool bDirect);
    void EvaluateClip(uint32_t nClip, float fWeight, float fTime, bool bFirst);
    void RebuildTouched();
    void Apply();
    void ClearBindings();
    void ResetValues();

    float m_fTime = 0.0f;
    std::vector<XAnimClipState> m_StateArray;
    std::vector<XAnimAttributeBinding> m_AttributeArray;
    std::vector<float> m_Values;
    std::vector<float> m_Weights;
    std::vector<bool> m_Touched;
    bool m_bDirty = false;
    XAnimClipLibrary* m_pLibrary = nullptr; // one reference
    IXUnknown* m_pSearchAction = nullptr;   // one reference
    XContainer* m_pRoot = nullptr;          // one reference
};
