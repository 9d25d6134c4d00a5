// The loaded, shared half of a graphical resource: one descriptor per
// resource name, read from a bundle, single resource or section file, owned
// by the graphical resource manager and found by name through its trie. It
// holds what all instances of the resource share and hands out instances
// from a fixed pool that belongs to its kind.
//
// IXBaseResourceDescriptor is the descriptor interface every kind fulfils;
// XBaseResourceDescriptor is the common base. Descriptors are containers,
// so their archive fields ("ResourceId", then "SectionId", then the kind's
// own) are declared once and read by the object archives.
#pragma once

#include <cstdint>

#include "xctr/XContainerDecl.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XrmUnit.h"
#include "xtl/XTrie.h"

class IXResourceInstance;
class XResourceInstance;

class IXBaseResourceDescriptor : public XContainer
{
public:
    // Takes over the loaded data of a descriptor of the same kind.
    virtual HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) = 0;
    virtual uint32_t GetType() = 0;
    virtual const char* GetTypeName() = 0;
    virtual HRESULT Load() = 0;
    // Finishes what needs the other resources of the same load.
    virtual HRESULT PostLoad() = 0;
    virtual HRESULT Unload() = 0;
    // The out pointer is set as a smart pointer is: it holds a reference.
    virtual HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) = 0;
    virtual HRESULT ReleaseInstance(IXResourceInstance* pInstance) = 0;
    virtual bool IsLoaded() const = 0;
    virtual const char* GetResourceId() const = 0;
    virtual const uint8_t* GetSectionId() const = 0;
    virtual uint32_t GetNumInstances() const = 0;
    virtual int32_t FindFirstInstance() = 0;
    virtual IXResourceInstance* NextInstance(int32_t* pnPosition) = 0;
};

#define XRM_XBASERESOURCEDESCRIPTOR(CLASS, FIELD)                                                           \
    CLASS(XBaseResourceDescriptor, XContainer, "{3F1B7C2E-6A0D-4C8B-9E51-2D7A4B6C8E10}", 0)                 \
    FIELD(String, m_strResourceId, "ResourceId", Single, "")                                                \
    FIELD(Uint8, m_uSectionId, "SectionId", Single, 0)

class XBaseResourceDescriptor : public IXBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XBASERESOURCEDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Base; }

    XString GetName() override { return m_strResourceId; }
    // Reads the fields; a section id outside the 200 sections is refused.
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Base; }
    const char* GetTypeName() override { return "Base Class"; }
    HRESULT Load() override;
    HRESULT PostLoad() override { return S_OK; }
    HRESULT Unload() override;
    // Counts one instance more (15-bit wrap); the layer list is dropped.
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    // Counts one instance less (15-bit wrap).
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    bool IsLoaded() const override { return (m_uDescriptorFlags & kFlagLoaded) != 0; }
    const char* GetResourceId() const override { return m_strResourceId; }
    const uint8_t* GetSectionId() const override { return &m_uSectionId; }
    uint32_t GetNumInstances() const override { return m_uInstanceWord & kInstanceMask; }
    int32_t FindFirstInstance() override { return 0; }
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;

    void SetResourceId(const char* pszName) { m_strResourceId = pszName; }
    void SetSectionId(uint8_t uSection) { m_uSectionId = uSection; }
    uint32_t GetInstanceWord() const { return m_uInstanceWord; }

    // Live instances per resource section, raised and lowered by the kinds
    // as they hand out and take back instances.
    static uint32_t c_uSectionInstanceCount[kMaxSections];

protected:
    static constexpr uint8_t kFlagLoaded = 1;
    static constexpr uint32_t kInstanceMask = 0x7FFF;
    void SetLoaded(bool bLoaded)
    {
        m_uDescriptorFlags = static_cast<uint8_t>(bLoaded ? (m_uDescriptorFlags | kFlagLoaded)
                                                          : (m_uDescriptorFlags & ~kFlagLoaded));
    }

    uint8_t m_uDescriptorFlags = 0;
    // The low 15 bits count live instances; the upper bits are the kinds'.
    uint32_t m_uInstanceWord = 0;
};

// The trie's key of a descriptor: its resource id.
namespace xtl
{
template <> inline const char* GetName<XBaseResourceDescriptor>(const XBaseResourceDescriptor* pItem)
{
    return pItem->GetResourceId();
}
} // namespace xtl

// The fixed pool of one instance kind: constructed instances, and a stack
// of free indices from which CreateInstance takes the top (a fresh pool
// hands out its last instance first).
template <class TInstance> class XResourcePool
{
public:
    ~XResourcePool() { Free(); }

    // Sizes the pool; 0 frees it, and the size it has already keeps it as
    // it is. Refused (reported, E_FAIL) while instances are handed out.
    HRESULT SetMaxInstances(uint32_t uCount)
    {
        if (!QOR_CHECK(GetNumAllocated() == 0, "false"))
            return E_FAIL;
        if (uCount > 0x7FFF)
            uCount = 0x7FFF; // pool indices are signed 16-bit
        if (uCount == m_uCapacity)
            return S_OK;
        Free();
        if (uCount == 0)
            return S_OK;
        m_pInstances = new TInstance[uCount];
        m_pFreeStack = new uint16_t[uCount];
        for (uint32_t i = 0; i < uCount; ++i)
        {
            m_pInstances[i].SetPoolIndex(static_cast<int16_t>(i));
            m_pFreeStack[i] = static_cast<uint16_t>(i);
        }
        m_uCapacity = m_uFree = static_cast<uint16_t>(uCount);
        return S_OK;
    }

    uint16_t GetCapacity() const { return m_uCapacity; }
    uint16_t GetNumFree() const { return m_uFree; }
    uint16_t GetNumAllocated() const { return static_cast<uint16_t>(m_uCapacity - m_uFree); }
    TInstance* GetInstance(uint32_t uIndex) const { return uIndex < m_uCapacity ? &m_pInstances[uIndex] : nullptr; }

    // The next free instance, or null when none is left.
    TInstance* Take()
    {
        if (m_uFree == 0)
            return nullptr;
        return &m_pInstances[m_pFreeStack[--m_uFree]];
    }

    // Gives an index back; an index out of range or a full stack is
    // reported and ignored.
    void Give(int32_t nIndex)
    {
        if (!QOR_CHECK(nIndex >= 0 && static_cast<uint32_t>(nIndex) < m_uCapacity && m_uFree < m_uCapacity,
                       "uIndex < c_uInstanceListSize"))
            return;
        m_pFreeStack[m_uFree++] = static_cast<uint16_t>(nIndex);
    }

    // The first used instance at or after a position whose descriptor is
    // pDescriptor, or -1.
    int32_t FindUsed(int32_t nFrom, const IXBaseResourceDescriptor* pDescriptor) const
    {
        for (int32_t i = nFrom < 0 ? 0 : nFrom; i < static_cast<int32_t>(m_uCapacity); ++i)
            if (m_pInstances[i].IsUsed() && m_pInstances[i].GetDescriptor() == pDescriptor)
                return i;
        return -1;
    }

    // NextInstance of a kind: the instance at the position (checked), the
    // position moved to the next one of the descriptor or -1.
    IXResourceInstance* Next(int32_t* pnPosition, const IXBaseResourceDescriptor* pDescriptor)
    {
        if (*pnPosition < 0)
            return nullptr;
        if (!QOR_CHECK(static_cast<uint32_t>(*pnPosition) < m_uCapacity, "pos < c_uInstanceListSize"))
        {
            *pnPosition = -1;
            return nullptr;
        }
        TInstance* pInstance = &m_pInstances[*pnPosition];
        QOR_CHECK(pInstance->IsUsed(), "pInst->IsUsed()");
        QOR_CHECK(pInstance->GetDescriptor() == pDescriptor,
                  "static_cast<const IXBaseResourceDescriptor*>(this) == c_pInstanceList[pos].GetDescriptor()");
        *pnPosition = FindUsed(*pnPosition + 1, pDescriptor);
        return pInstance;
    }

    // Adds one to the counter of each used instance's descriptor, found by
    // its position in pDescriptors.
    void CountPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters, uint32_t uCount) const
    {
        for (uint32_t i = 0; i < m_uCapacity; ++i)
        {
            if (!m_pInstances[i].IsUsed())
                continue;
            for (uint32_t d = 0; d < uCount; ++d)
                if (pDescriptors[d] == m_pInstances[i].GetDescriptor())
                {
                    ++pCounters[d];
                    break;
                }
        }
    }

private:
    void Free()
    {
        delete[] m_pInstances;
        delete[] m_pFreeStack;
        m_pInstances = nullptr;
        m_pFreeStack = nullptr;
        m_uCapacity = m_uFree = 0;
    }

    TInstance* m_pInstances = nullptr;
    uint16_t* m_pFreeStack = nullptr;
    uint16_t m_uCapacity = 0;
    uint16_t m_uFree = 0;
};

// CreateInstance and ReleaseInstance of a kind, with its pool: take a pool
// instance, hold it in the out pointer, initialise it, and count it in its
// descriptor and section. A failed Initialise gives the pool index back and
// leaves every count as it was.
HRESULT GrmCreatePooledInstance(XBaseResourceDescriptor* pDescriptor, XResourceInstance* pInstance,
                                IXResourceInstance** ppOut, const char* pszLayers, bool bRealTime);
HRESULT GrmReleasePooledInstance(XBaseResourceDescriptor* pDescriptor, IXResourceInstance* pInstance);

// The four pool operations of a kind's descriptor, shared by every kind:
// take an instance (reported and refused when the pool is empty) and hand
// it out, give it back, and walk the kind's instances of one descriptor.
template <class TInstance>
HRESULT GrmCreateFromPool(XResourcePool<TInstance>& pool, XBaseResourceDescriptor* pDescriptor,
                          IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    TInstance* pInstance = pool.Take();
    if (!QOR_CHECK(pInstance != nullptr, "false"))
        return E_FAIL;
    const HRESULT hr = GrmCreatePooledInstance(pDescriptor, pInstance, ppInstance, pszLayers, bRealTime);
    if (XFAILED(hr))
        pool.Give(pInstance->GetPoolIndex());
    return hr;
}

template <class TInstance>
HRESULT GrmReleaseToPool(XResourcePool<TInstance>& pool, XBaseResourceDescriptor* pDescriptor,
                         IXResourceInstance* pInstance)
{
    const HRESULT hr = GrmReleasePooledInstance(pDescriptor, pInstance);
    // Through the kind's own class: the instance interface is only declared
    // here.
    pool.Give(static_cast<TInstance*>(pInstance)->GetPoolIndex());
    return hr;
}

// Replaces a reference held in a member: the new object gains its reference
// before the old one loses its own.
template <class T> void GrmSetRef(T*& rField, T* pValue)
{
    if (pValue)
        pValue->AddRef();
    if (rField)
        rField->Release();
    rField = pValue;
}
