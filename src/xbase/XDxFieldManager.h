// Data-exchange fields: named values that any object can carry without its
// class declaring them. The manager, a registry singleton, keeps the field
// descriptors; each owns a slot at a fixed offset in a per-object value
// block, and an object that has been given a value holds the index of its
// block in the low 24 bits of its header's flags word. Values exist only at
// run time: they are never saved with an object.
#pragma once

#include <vector>

#include "xbase/QorObject.h"
#include "xbase/QorRefArray.h"
#include "xbase/QorSingletonClass.h"
#include "xbase/XString.h"

namespace XBase
{
class TypeInfo;
}

class IXFieldDescriptor : public IXUnknown
{
public:
    virtual const char* GetName() = 0;
    virtual uint16_t GetIndex() = 0;
    virtual XBase::TypeInfo* GetType() = 0;
    // The destination's value becomes the source's (as Get returns it).
    virtual HRESULT Copy(Qor_IdObjectRootBase* pDest, Qor_IdObjectRootBase* pSrc, void* pUnused) = 0;
    virtual bool Equals(Qor_IdObjectRootBase* pA, Qor_IdObjectRootBase* pB) = 0;
};
QOR_DECLARE_IID(IXFieldDescriptor, IID_IXFieldDescriptor);

class IXDxFieldDescriptor : public IXFieldDescriptor
{
public:
    virtual uint32_t GetSize() = 0;
    // True when the object has no block or its block ends before this slot.
    virtual bool IsEmpty(Qor_IdObjectRootBase* pObject) = 0;
};
QOR_DECLARE_IID(IXDxFieldDescriptor, IID_IXDxFieldDescriptor);

template <class T>
class IXDxTypedDescriptor : public IXDxFieldDescriptor
{
public:
    virtual HRESULT Set(Qor_IdObjectRootBase* pObject, T value) = 0;
    // The value, or the kind's default when the object has none.
    virtual T Get(Qor_IdObjectRootBase* pObject) = 0;
};

class IXDxBoolDescriptor : public IXDxTypedDescriptor<bool>
{
};
QOR_DECLARE_IID(IXDxBoolDescriptor, IID_IXDxBoolDescriptor);
class IXDxInt32Descriptor : public IXDxTypedDescriptor<int32_t>
{
};
QOR_DECLARE_IID(IXDxInt32Descriptor, IID_IXDxInt32Descriptor);
class IXDxUint32Descriptor : public IXDxTypedDescriptor<uint32_t>
{
};
QOR_DECLARE_IID(IXDxUint32Descriptor, IID_IXDxUint32Descriptor);
// Holds a counted reference to the stored object.
class IXDxRefDescriptor : public IXDxTypedDescriptor<IXUnknown*>
{
};
QOR_DECLARE_IID(IXDxRefDescriptor, IID_IXDxRefDescriptor);
class IXDxGuidDescriptor : public IXDxTypedDescriptor<GUID>
{
};
QOR_DECLARE_IID(IXDxGuidDescriptor, IID_IXDxGuidDescriptor);

class IXDxFieldManager : public IXUnknown
{
public:
    // First descriptor of that name, ignoring case; no reference added.
    virtual IXDxFieldDescriptor* FindDescriptor(const char* pszName) = 0;
    virtual HRESULT Reserved(void* pArg) = 0;
    virtual uint32_t GetDescriptorCount() = 0;
    virtual IXDxFieldDescriptor* GetDescriptor(uint32_t nIndex) = 0;
    // Null when the name exists already; the manager keeps the descriptor.
    virtual IXDxBoolDescriptor* CreateBoolDescriptor(const char* pszName) = 0;
    virtual IXDxInt32Descriptor* CreateInt32Descriptor(const char* pszName) = 0;
    virtual IXDxUint32Descriptor* CreateUint32Descriptor(const char* pszName) = 0;
    virtual IXDxRefDescriptor* CreateRefDescriptor(const char* pszName) = 0;
};
QOR_DECLARE_IID(IXDxFieldManager, IID_IXDxFieldManager);

inline constexpr GUID CLSID_XDxFieldManager = {0x3FDEFA5A, 0xDE21, 0x4416, {0x8F, 0x2F, 0x2C, 0xE0, 0xED, 0xA3, 0x90, 0x2E}};

class XDxFieldManager : public QorObject<IXDxFieldManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XDxFieldManager)
    QOR_BEGIN_INTERFACE_MAP(XDxFieldManager)
        QOR_INTERFACE_ENTRY(IXDxFieldManager)
    QOR_END_INTERFACE_MAP()

public:
    XDxFieldManager();
    ~XDxFieldManager() override;

    IXDxFieldDescriptor* FindDescriptor(const char* pszName) override;
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    uint32_t GetDescriptorCount() override { return m_Descriptors.GetCount(); }
    IXDxFieldDescriptor* GetDescriptor(uint32_t nIndex) override;
    IXDxBoolDescriptor* CreateBoolDescriptor(const char* pszName) override;
    IXDxInt32Descriptor* CreateInt32Descriptor(const char* pszName) override;
    IXDxUint32Descriptor* CreateUint32Descriptor(const char* pszName) override;
    IXDxRefDescriptor* CreateRefDescriptor(const char* pszName) override;

    // The object's block grown to at least uEnd bytes (new bytes 0).
    uint8_t* GetBlockForWrite(Qor_IdObjectRootBase* pObject, uint32_t uEnd);
    // The object's block when it reaches uEnd bytes, else null.
    const uint8_t* GetBlockForRead(Qor_IdObjectRootBase* pObject, uint32_t uEnd);
    // Called when an object with values is destroyed.
    void ReleaseObject(Qor_IdObjectRootBase* pObject);
    uint32_t GetBlockSize() const { return m_uBlockSize; }

    static XDxFieldManager* c_pManager;

private:
    template <class D>
    D* Create(const char* pszName);

    struct ValueRecord
    {
        uint8_t* pBlock;
        uint32_t uSize;
    };
    QorRefArray<IXDxFieldDescriptor> m_Descriptors;
    uint32_t m_uBlockSize = 0;
    // Entry 0 is the empty placeholder; a free entry holds the next free index.
    std::vector<ValueRecord*> m_CtrData;
    std::vector<uint32_t> m_NextFree;
    uint32_t m_uFreeHead = 0;
};
