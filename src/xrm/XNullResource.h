// Null resources: no content of their own. A null instance is an empty root
// group with a transform, placed in one layer; the game uses null instances
// as transform anchors, attached to other instances at locators.
#pragma once

#include "xrm/XBaseResourceDescriptor.h"
#include "xrm/XGraphBasedInstance.h"

class XNullInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Null; }

    ~XNullInstance() override;

    uint32_t GetResourceType() override { return kRDT_Null; }
    const char* GetTypeName() override { return "XNullInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float) override { return E_NOTIMPL; }
    HRESULT OnFinalRelease() override;
    // Clears the transform-applied flag and the root transform's changed bit.
    virtual void ClearTransformFlags();

    bool IsTransformApplied() const { return m_bTransformApplied; }
    // Set by whoever puts the instance on the manager's update list, so the
    // final release takes it off again.
    void SetListed(bool bListed) { m_bListed = bListed; }

    static uint32_t GetConstructedCount() { return GrmConstructedCount<XNullInstance>::Get(); }
    static uint32_t GetInitialisedCount() { return c_uInitialised; }

private:
    bool m_bTransformApplied = false;
    bool m_bListed = false;
    [[no_unique_address]] GrmConstructedCount<XNullInstance> m_Constructed;
    static uint32_t c_uInitialised;
};

#define XRM_XNULLDESCRIPTOR(CLASS, FIELD) \
    CLASS(XNullDescriptor, XBaseResourceDescriptor, "{7C3E1A94-2B5D-4F60-8A1E-93D2C4B7F615}", 0)

class XNullDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XNULLDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Null; }

    XNullDescriptor();
    ~XNullDescriptor() override;

    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Null; }
    const char* GetTypeName() override { return "Null"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;

    static HRESULT SetMaxInstances(uint32_t uCount) { return c_Pool.SetMaxInstances(uCount); }
    static uint16_t GetMaxInstances() { return c_Pool.GetCapacity(); }
    static uint16_t GetNumFreeInstances() { return c_Pool.GetNumFree(); }
    static uint16_t GetNumAllocatedInstances() { return c_Pool.GetNumAllocated(); }
    static uint32_t GetLiveCount() { return c_uLive; }

private:
    static XResourcePool<XNullInstance> c_Pool;
    static uint32_t c_uLive;
};
