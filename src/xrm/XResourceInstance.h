// The placed, per-use half of a graphical resource: the game creates an
// instance by resource name, positions, rotates, scales, shows and hides it,
// attaches other instances to it and releases it; its descriptor hands it
// out from a fixed pool of its kind and takes it back when the last
// reference goes.
//
// XResourceInstance is the common base: the descriptor link, the layers of
// the scene script it is drawn on, the flags, the local transform with the
// parent attachment and the children. It turns every transform change into
// a matrix it hands to its kind. Instances are not object-model objects:
// they count their own references and live in their kind's pool.
#pragma once

#include <cstdint>
#include <vector>

#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"
#include "xrm/GRM_Defines.h"

class IXBaseResourceDescriptor;

class IXResourceInstance
{
public:
    virtual ~IXResourceInstance() = default;
    virtual HRESULT QueryInterface(REFGUID riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT SetParent(IXResourceInstance* pParent) = 0;
    virtual IXResourceInstance* GetParent() = 0;
    virtual bool GetAttached() = 0;
    virtual bool IsRealTime() = 0;
    virtual uint32_t GetResourceType() = 0;
    virtual const char* GetTypeName() = 0;
    virtual HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) = 0;
    virtual HRESULT Update(float fSeconds) = 0;
    virtual uint8_t GetSectionId() = 0;
    virtual HRESULT SetPoolIndex(int16_t nIndex) = 0;
    virtual int16_t GetPoolIndex() = 0;
    virtual IXBaseResourceDescriptor* GetDescriptor() = 0;
    virtual HRESULT ClearDescriptor() = 0;
    virtual HRESULT Reserved(uint32_t uArg) = 0;
    virtual HRESULT SetInheritMask(uint8_t uMask) = 0;
    virtual HRESULT SetPosition(const XVector3f& v, bool bForce) = 0;
    virtual HRESULT SetRotation(const XVector3f& v, bool bForce) = 0;
    virtual HRESULT SetScale(const XVector3f& v, bool bForce) = 0;
    virtual HRESULT SetVisible(bool bVisible) = 0;
    virtual HRESULT AttachChild(IXResourceInstance* pChild, const char* pszLocator) = 0;
    virtual HRESULT DetachChild(IXResourceInstance* pChild) = 0;
    virtual const XVector3f* GetPosition() = 0;
    virtual const XVector3f* GetRotation() = 0;
    virtual const XVector3f* GetScale() = 0;
    virtual bool IsVisible() = 0;
    virtual IXResourceInstance* GetChild(uint32_t uIndex) = 0;
    virtual uint32_t GetNumChildren() = 0;
    virtual HRESULT GetWorldMatrix(XMatrix43f* pMatrix) = 0;
    virtual HRESULT SetParentMatrix(const XMatrix43f& matrix) = 0;
    virtual HRESULT GetLayerNames(XString* pNames) = 0;
    virtual HRESULT OnFinalRelease() = 0;
    virtual HRESULT ApplyPosition(const XVector3f& v) = 0;
    virtual HRESULT ApplyRotation(const XVector3f& v) = 0;
    virtual HRESULT ApplyMatrix(const XMatrix43f& matrix) = 0;
    virtual HRESULT ApplyScale(const XVector3f& v) = 0;
    virtual HRESULT ApplyVisible(bool bVisible) = 0;
};

// Most layers an instance is drawn on: ten entries with the -1 end mark.
inline constexpr uint32_t kMaxInstanceLayers = 9;

// The count of constructed instances of one kind, held as a member of the
// kind's instance class so that the kinds need no constructor or destructor
// of their own to keep it.
template <class TInstance> class GrmConstructedCount
{
public:
    GrmConstructedCount() { ++c_uCount; }
    ~GrmConstructedCount() { --c_uCount; }
    GrmConstructedCount(const GrmConstructedCount&) = delete;
    GrmConstructedCount& operator=(const GrmConstructedCount&) = delete;
    static uint32_t Get() { return c_uCount; }

private:
    static inline uint32_t c_uCount = 0;
};

class XResourceInstance : public IXResourceInstance
{
public:
    XResourceInstance();
    ~XResourceInstance() override;
    XResourceInstance(const XResourceInstance&) = delete;
    XResourceInstance& operator=(const XResourceInstance&) = delete;

    HRESULT QueryInterface(REFGUID riid, void** ppv) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT SetParent(IXResourceInstance* pParent) override;
    IXResourceInstance* GetParent() override { return m_pParent; }
    bool GetAttached() override { return m_pParent != nullptr; }
    bool IsRealTime() override { return (m_uFlags & kFlagRealTime) != 0; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    // The section of the descriptor; 0 (reported) without one.
    uint8_t GetSectionId() override;
    HRESULT SetPoolIndex(int16_t nIndex) override;
    int16_t GetPoolIndex() override { return m_nPoolIndex; }
    IXBaseResourceDescriptor* GetDescriptor() override { return m_pDescriptor; }
    HRESULT ClearDescriptor() override;
    HRESULT Reserved(uint32_t) override { return E_NOTIMPL; }
    HRESULT SetInheritMask(uint8_t uMask) override;
    HRESULT SetPosition(const XVector3f& v, bool bForce) override;
    HRESULT SetRotation(const XVector3f& v, bool bForce) override;
    HRESULT SetScale(const XVector3f& v, bool bForce) override;
    HRESULT SetVisible(bool bVisible) override;
    HRESULT AttachChild(IXResourceInstance* pChild, const char* pszLocator) override;
    HRESULT DetachChild(IXResourceInstance* pChild) override;
    const XVector3f* GetPosition() override { return &m_Position; }
    const XVector3f* GetRotation() override { return &m_Rotation; }
    const XVector3f* GetScale() override { return &m_Scale; }
    bool IsVisible() override { return (m_uFlags & kFlagVisible) != 0; }
    IXResourceInstance* GetChild(uint32_t uIndex) override;
    uint32_t GetNumChildren() override { return static_cast<uint32_t>(m_Children.size()); }
    HRESULT GetWorldMatrix(XMatrix43f* pMatrix) override;
    HRESULT SetParentMatrix(const XMatrix43f& matrix) override;
    HRESULT GetLayerNames(XString* pNames) override;
    HRESULT OnFinalRelease() override;

    // The layer indices, ended by -1.
    const int32_t* GetLayers() const { return m_aLayers; }
    uint8_t GetInheritMask() const { return m_uInheritMask; }
    const XMatrix43f& GetParentMatrix() const { return m_ParentMatrix; }
    // True while the pool has handed the instance out.
    bool IsUsed() const { return (m_uRefWord & 0x3FFFu) != 0; }

    // Puts a pool instance whose Initialise failed back as it was handed
    // out: no references, no descriptor, no children, no layers. Kinds
    // extend it to drop what their Initialise made.
    virtual void AbandonInitialise();

    // Row-vector basis of the Euler angles in a rotation order (0 = x,
    // then y, then z about fixed axes), rows scaled by the scale, the
    // position as translation.
    static void BuildLocalMatrix(const XVector3f& position, const XVector3f& rotation, const XVector3f& scale,
                                 uint32_t uRotateOrder, XMatrix43f& out);

protected:
    static constexpr uint8_t kFlagRealTime = 1;
    static constexpr uint8_t kFlagVisible = 2;

    // The matrix handed to children at the root under an inherit mask:
    // rotation (bit 1), scale (bit 2) and translation (bit 0) of the local
    // transform, followed by the parent matrix when attached.
    void BuildChildMatrix(uint32_t uRotateOrder, XMatrix43f& out);
    // The transform update of an attached instance or one with children:
    // W to ApplyMatrix, then every child placed; ApplyMatrix's result.
    HRESULT UpdateTransform(uint32_t uRotateOrder);
    // Appends an index to the layer list, keeping the -1 end mark; false
    // when the list is full.
    bool AppendLayer(int32_t nLayer);
    void ClearLayers() { m_aLayers[0] = -1; }
    void SetDescriptorRef(IXBaseResourceDescriptor* pDescriptor);
    // The opening check of a kind's Initialise: a descriptor must be given
    // and be of the kind (each reported, with the kind's own check text for
    // the type, and refused); one not loaded is only reported. False when
    // refused.
    static bool CheckDescriptorKind(IXBaseResourceDescriptor* pDescriptor, uint32_t uType, const char* pszTypeCheck);
    // Reference count to 0 without the final release (pool set-up).
    void ResetReferences() { m_uRefWord &= static_cast<uint16_t>(~kRefMask); }

    int32_t m_aLayers[kMaxInstanceLayers + 1];
    int16_t m_nUnused = -1;
    int16_t m_nPoolIndex = -1;
    uint16_t m_uRefWord = 0;
    uint8_t m_uFlags = 0;
    XVector3f m_Position = {0, 0, 0};
    XVector3f m_Rotation = {0, 0, 0};
    XVector3f m_Scale = {1, 1, 1};
    IXResourceInstance* m_pParent = nullptr;
    uint8_t m_uInheritMask = 7;
    XMatrix43f m_ParentMatrix;
    std::vector<IXResourceInstance*> m_Children;
    IXBaseResourceDescriptor* m_pDescriptor = nullptr;

private:
    static constexpr uint16_t kRefMask = 0x3FFF;
    typedef HRESULT (IXResourceInstance::*ApplyFn)(const XVector3f&);
    HRESULT SetComponent(XVector3f& rStored, const XVector3f& v, bool bForce, ApplyFn pfnApply);
};

// Creates an instance of the named resource through the manager. On success
// the out pointer holds it (checked as T); on failure it is unchanged.
template <class T>
HRESULT GrmCreateInstance(const char* pszName, QorPtr<T>& rOut, const char* pszLayers, bool bRealTime)
{
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    if (!pManager)
        return E_FAIL;
    IXResourceInstance* pInstance = nullptr;
    const HRESULT hr = pManager->CreateInstance(pszName, &pInstance, pszLayers, bRealTime);
    if (XSUCCEEDED(hr))
    {
        rOut = GrmInstanceCast<T>(pInstance);
        if (pInstance)
            pInstance->Release();
    }
    return hr;
}
