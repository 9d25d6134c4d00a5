// Custom resources: graphical resources whose scene graph is made by game
// code rather than loaded. The descriptor names, by index, an init callback
// (builds or finds the graph when the resource loads), an init-instance
// callback (told of every new instance) and an entry of custom data; an
// instance shares the descriptor's graph or, with Flags bit 0, owns a copy
// of it (shaders stay shared).
#pragma once

#include "qorhelp/IXGraphicalResourceManager.h"
#include "xrm/XBaseResourceDescriptor.h"
#include "xrm/XGraphBasedInstance.h"

class XCustomDescriptor;
class XCustomInstance;
class XNode;

// XCustomInitCallback and XCustomInitInstanceCallback, the two functions a
// descriptor names, are declared with the manager's callback table.

class XCustomInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Custom; }

    ~XCustomInstance() override;

    uint32_t GetResourceType() override { return kRDT_Custom; }
    const char* GetTypeName() override { return "XCustomInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float) override { return S_OK; }
    HRESULT OnFinalRelease() override;

    // The root group's only child: null without one, reported with more.
    XNode* GetContent();
    // Replaces every child of the root group with the node.
    HRESULT SetContent(XNode* pNode);
    bool IsCloned() const { return m_bCloned; }

    static uint32_t GetConstructedCount() { return GrmConstructedCount<XCustomInstance>::Get(); }
    static uint32_t GetInitialisedCount() { return c_uInitialised; }

private:
    bool m_bCloned = false;
    [[no_unique_address]] GrmConstructedCount<XCustomInstance> m_Constructed;
    static uint32_t c_uInitialised;
};

#define XRM_XCUSTOMDESCRIPTOR(CLASS, FIELD)                                                                 \
    CLASS(XCustomDescriptor, XBaseResourceDescriptor, "{A3D5E1F7-2C84-4B6A-9E03-7F1B8C2D4E96}", 0)          \
    FIELD(Uint16, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Int8, m_nSceneIndex, "SceneIndex", Single, -1)                                                    \
    FIELD(Int32, m_nInitCallbackIndex, "InitCallbackIndex", Single, -1)                                     \
    FIELD(Int32, m_nInitInstCallbackIndex, "InitInstCallbackIndex", Single, -1)                             \
    FIELD(Int32, m_nCustomDataIndex, "CustomDataIndex", Single, -1)

class XCustomDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XCUSTOMDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Custom; }
    // Flags bit 0: every instance gets its own copy of the graph.
    static constexpr uint16_t kFlagCloneGraph = 1;

    XCustomDescriptor();
    ~XCustomDescriptor() override;

    // "SceneIndex" is always written as -1 and discarded when read.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Custom; }
    const char* GetTypeName() override { return "Custom"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;

    // Takes a reference; the old graph is released.
    void SetGraph(XNode* pGraph);
    XNode* GetGraph() const { return m_pGraph; }
    uint16_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint16_t uFlags) { m_uFlags = uFlags; }
    void SetCallbackIndices(int32_t nInit, int32_t nInitInstance, int32_t nCustomData)
    {
        m_nInitCallbackIndex = nInit;
        m_nInitInstCallbackIndex = nInitInstance;
        m_nCustomDataIndex = nCustomData;
    }
    intptr_t GetCustomData() const { return m_nCustomData; }

    static HRESULT SetMaxInstances(uint32_t uCount) { return c_Pool.SetMaxInstances(uCount); }
    static uint16_t GetMaxInstances() { return c_Pool.GetCapacity(); }
    static uint16_t GetNumFreeInstances() { return c_Pool.GetNumFree(); }
    static uint16_t GetNumAllocatedInstances() { return c_Pool.GetNumAllocated(); }

private:
    XCustomInitCallback m_pfnInit = nullptr;
    XCustomInitInstanceCallback m_pfnInitInstance = nullptr;
    XNode* m_pGraph = nullptr;
    intptr_t m_nCustomData = 0;
    static XResourcePool<XCustomInstance> c_Pool;
};
