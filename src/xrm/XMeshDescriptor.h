// Mesh descriptors: the loaded, shared half of a mesh resource. One holds
// the mesh's graph set (its scene graph and animation data), the flags that
// say which per-instance features the mesh needs and an optional init
// callback; all mesh descriptors together own the fixed pool of mesh
// instances.
#pragma once

#include "qorhelp/IXGraphicalResourceManager.h"
#include "xrm/XBaseResourceDescriptor.h"

class IXGraphSet;
class IXSerializable;
class XAnimClipLibrary;
class XAnimInfo;
class XExpandedAnimInfo;
class XMeshInstance;
class XNode;
class XPaperClipLibrary;

// The graph types of a mesh's graph set; the first graph of each is used.
inline constexpr GUID GUID_MeshSceneGraph = {0xE4DBE66A, 0x86FA, 0x456B, {0xA7, 0x3F, 0xF9, 0x13, 0x0E, 0x12, 0xDF, 0xEB}};
inline constexpr GUID GUID_MeshClipLibrary = {0x39BDE95C, 0xE122, 0x4F19, {0xA2, 0x66, 0xD7, 0x2A, 0x21, 0xD7, 0x3D, 0x62}};
inline constexpr GUID GUID_MeshExpandedAnimInfo = {0xF6FC62BB, 0x9F83, 0x4DCB, {0x8E, 0x83, 0x6D, 0x1B, 0xE5, 0x1B, 0x84, 0xC1}};
inline constexpr GUID GUID_MeshAnimInfo = {0x3D10D7FF, 0xD39A, 0x4A65, {0xB0, 0x79, 0x6E, 0x21, 0xA6, 0x98, 0xD1, 0xF8}};
inline constexpr GUID GUID_MeshPaperClipLibrary = {0x598307F6, 0x0657, 0x4054, {0x95, 0xD5, 0x0E, 0x18, 0x7D, 0xB1, 0xBA, 0x94}};

// Bits of a mesh descriptor's Flags.
enum XMeshFlags : uint16_t
{
    kMeshFlag_ColorSet = 1u << 0,
    kMeshFlag_SkinControl = 1u << 1,
    kMeshFlag_Lighting = 1u << 3,
    kMeshFlag_ViewPlaneAlign = 1u << 4,
};

// The init callback a mesh names by index in the manager's callback table
// is an XMeshInitCallback (qorhelp/IXGraphicalResourceManager.h).

#define XRM_XMESHDESCRIPTOR(CLASS, FIELD) \
    CLASS(XMeshDescriptor, XBaseResourceDescriptor, "{5B0E3C1D-8A47-4F2E-B96D-1C3A7E5D2F84}", 0)

class XMeshDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XMESHDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Mesh; }

    XMeshDescriptor();
    ~XMeshDescriptor() override;

    // The base fields, then "GraphSet", "Flags", "SceneIndex" (always -1),
    // "InitCallbackNameIndex", "AnimInfo", "ExpandedAnimInfo" and
    // "GraphRootNode". A mesh whose paper clips are complete is written
    // without its clip library, root node and animation info.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Mesh; }
    const char* GetTypeName() override { return "Mesh"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;
    virtual void SetAnimatedPlacement(bool bOn);
    // The graph set and the root node, animation info and paper-clip library
    // are held outside the fields: the archive readers' clean-up sees them
    // here.
    void ClearReferences() override;
    void VisitReferences(QorReferenceVisit pfnVisit, void* pContext) override;

    IXGraphSet* GetGraphSet() const { return m_pGraphSet; }
    // Takes a reference; null clears it.
    void SetGraphSet(IXGraphSet* pGraphSet);
    uint16_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint16_t uFlags) { m_uFlags = uFlags; }
    bool GetLighting() const { return (m_uFlags & kMeshFlag_Lighting) != 0; }
    int32_t GetInitCallbackNameIndex() const { return m_nInitCallbackNameIndex; }
    void SetInitCallbackNameIndex(int32_t nIndex) { m_nInitCallbackNameIndex = nIndex; }
    XNode* GetGraphRootNode() const { return m_pGraphRootNode; }
    XAnimInfo* GetAnimInfo() const { return m_pAnimInfo; }
    XExpandedAnimInfo* GetExpandedAnimInfo() const { return m_pExpandedAnimInfo; }
    bool HasAnimatedAlpha() const;
    bool HasAnimatedColor() const;
    bool HasAnimatedPlacement() const;

    // The first graph of the clip-library type (no reference for the
    // caller), or null.
    XAnimClipLibrary* GetClipLibrary() const;
    XPaperClipLibrary* GetPaperClipLibrary() const { return m_pPaperClipLibrary; }
    uint32_t GetAnimCount() const;
    HRESULT GetAnimName(XString* pName, uint32_t uIndex) const;
    HRESULT GetAnimLength(uint32_t uIndex, float* pfSeconds) const;
    HRESULT GetAnimLengthByName(const char* pszName, float* pfSeconds) const;
    int32_t FindPaperClip(const char* pszName) const;

    // Sets the expanded animation info from the graph set (or the plain one
    // when there is none), then the paper-clip library.
    void SelectAnimInfo();
    void SelectPaperClipLibrary();
    // Gives every shader-language geo set a "shadowMapMatrix" attribute and
    // every shader instance with an "xPixelOffset" parameter a shadow map.
    void SetupShadows();

    static HRESULT SetMaxInstances(uint32_t uCount);
    static uint16_t GetMaxInstances();
    static uint16_t GetNumFreeInstances();
    static uint16_t GetNumAllocatedInstances();
    // Adds one to the counter of each used pooled instance's descriptor,
    // found by its position in pDescriptors.
    static void CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                          uint32_t uCount);
    static XMeshInstance* GetPooledInstance(uint32_t uIndex);
    static uint32_t GetLiveCount() { return c_uLive; }

private:
    // The first graph of a type, with no reference for the caller.
    IXSerializable* FirstGraphOfType(const GUID& type) const;
    void ReleaseContent();

    IXGraphSet* m_pGraphSet = nullptr;
    uint16_t m_uFlags = 0;
    XMeshInitCallback m_pfnInitCallback = nullptr;
    int32_t m_nInitCallbackNameIndex = -1;
    XNode* m_pGraphRootNode = nullptr;
    XAnimInfo* m_pAnimInfo = nullptr;
    XExpandedAnimInfo* m_pExpandedAnimInfo = nullptr;
    XPaperClipLibrary* m_pPaperClipLibrary = nullptr;

    static uint32_t c_uLive;
};
