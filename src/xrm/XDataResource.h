// Typed data resources: one object per data value. It owns the details
// object that carries the value's name, stored flags and value, remembers
// the value's section and keeps the list of update hooks attached to it.
// Setting a value compares it with the stored one first and calls the hooks
// only when it changed.
//
// Data resources are not containers: they are never written themselves
// (their details are) and they are made by the manager, not the registry.
// Counts are plain (main thread only); AddRef and Release answer the new
// count.
#pragma once

#include "xrm/DRM_Defines.h"
#include "xrm/XResourceDetails.h"

class IXDataResourceDescriptor : public IXUnknown
{
public:
    virtual void Destroy() = 0;
    virtual uint32_t GetResourceType() = 0;
    virtual const char* GetResourceTypeName() = 0;
    virtual const char* GetName() = 0;
    virtual uint8_t GetSection() = 0;
    virtual uint32_t GetFlags() = 0;
    virtual HRESULT SetName(const XString& name) = 0;
    virtual HRESULT SetSection(uint8_t uSection) = 0;
    virtual HRESULT SetFlags(uint32_t uFlags) = 0;
    // Appends the record at the end of the hook list.
    virtual HRESULT AddHook(UpdateHookInfo* pHook) = 0;
    // Unlinks the record; E_FAIL (reported) when it is not in the list.
    virtual HRESULT RemoveHook(UpdateHookInfo* pHook) = 0;
    // Calls every hook in list order; the last negative result, else 0.
    virtual HRESULT FireHooks() = 0;
    // The details object, no reference added.
    virtual XResourceDetails* GetDetails() = 0;
};

// The type name of a type id ("Undefined" for 8 and anything past it).
const char* DrmGetTypeName(uint32_t uType);

class XDataResourceDescriptor : public IXDataResourceDescriptor
{
public:
    ~XDataResourceDescriptor() override;
    HRESULT QueryInterface(REFGUID, void** ppv) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void Destroy() override { delete this; }
    const char* GetResourceTypeName() override { return DrmGetTypeName(GetResourceType()); }
    const char* GetName() override;
    uint8_t GetSection() override { return m_uSection; }
    uint32_t GetFlags() override;
    HRESULT SetName(const XString& name) override;
    HRESULT SetSection(uint8_t uSection) override
    {
        m_uSection = uSection;
        return S_OK;
    }
    HRESULT SetFlags(uint32_t uFlags) override;
    HRESULT AddHook(UpdateHookInfo* pHook) override;
    HRESULT RemoveHook(UpdateHookInfo* pHook) override;
    HRESULT FireHooks() override;
    XResourceDetails* GetDetails() override { return m_pResource; }

    // The first hook of the list (the manager walks it when the value
    // moves or goes away).
    UpdateHookInfo* GetHookList() const { return m_pHookList; }
    // Detaches every hook (their slot index becomes none).
    void DetachHooks();
    uint32_t GetRefCount() const { return m_uRefCount; }

protected:
    XDataResourceDescriptor() = default;
    // Makes the details object (one reference kept).
    template <class D> D* MakeDetails();

    XResourceDetails* m_pResource = nullptr;
    uint8_t m_uSection = kDrmNoSection;
    UpdateHookInfo* m_pHookList = nullptr;
    uint32_t m_uRefCount = 0;
};

// The integer, unsigned, float, vector and colour kinds: a value compared
// bit for bit (floats by floating-point equality, so NaN always changes).
class XIntResource : public XDataResourceDescriptor
{
public:
    XIntResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Int32; }
    uint32_t GetResourceType() override { return kDRT_Int32; }
    int32_t GetValue() const { return Details()->m_nValue; }
    HRESULT SetValue(int32_t nValue);

private:
    XIntResourceDetails* Details() const { return static_cast<XIntResourceDetails*>(m_pResource); }
};

class XUintResource : public XDataResourceDescriptor
{
public:
    XUintResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Uint32; }
    uint32_t GetResourceType() override { return kDRT_Uint32; }
    uint32_t GetValue() const { return Details()->m_uValue; }
    HRESULT SetValue(uint32_t uValue);

private:
    XUintResourceDetails* Details() const { return static_cast<XUintResourceDetails*>(m_pResource); }
};

class XFloatResource : public XDataResourceDescriptor
{
public:
    XFloatResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Float32; }
    uint32_t GetResourceType() override { return kDRT_Float32; }
    float GetValue() const { return Details()->m_fValue; }
    HRESULT SetValue(float fValue);

private:
    XFloatResourceDetails* Details() const { return static_cast<XFloatResourceDetails*>(m_pResource); }
};

class XVectorResource : public XDataResourceDescriptor
{
public:
    XVectorResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Vector; }
    uint32_t GetResourceType() override { return kDRT_Vector; }
    // The three stored floats.
    const float* GetValue() const { return &Details()->m_Value.x; }
    HRESULT SetValue(const float* pValue);

private:
    XVectorResourceDetails* Details() const { return static_cast<XVectorResourceDetails*>(m_pResource); }
};

class XColorResource : public XDataResourceDescriptor
{
public:
    XColorResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Color; }
    uint32_t GetResourceType() override { return kDRT_Color; }
    // The four stored bytes.
    const uint8_t* GetValue() const;
    HRESULT SetValue(const uint8_t* pValue);

private:
    XColorResourceDetails* Details() const { return static_cast<XColorResourceDetails*>(m_pResource); }
};

class XStringResource : public XDataResourceDescriptor
{
public:
    XStringResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_String; }
    uint32_t GetResourceType() override { return kDRT_String; }
    const XString& GetValue() const { return Details()->m_strValue; }
    // A null text is reported ("m_pszData && s") and refused (E_INVALIDARG).
    HRESULT SetValue(const char* pszValue);

private:
    XStringResourceDetails* Details() const { return static_cast<XStringResourceDetails*>(m_pResource); }
};

class XContainerResource : public XDataResourceDescriptor
{
public:
    XContainerResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_Container; }
    uint32_t GetResourceType() override { return kDRT_Container; }
    XContainer* GetValue() const { return Details()->m_pValue.Get(); }
    // A new object of the class with that GUID becomes the value; E_FAIL
    // for an unknown GUID or a class that is not a container.
    HRESULT CreateValue(const GUID& classId);
    void ClearValue() { Details()->m_pValue.Set(nullptr); }
    // The object itself becomes the value (a reference added).
    void ReplaceValue(XContainer* pValue) { Details()->m_pValue.Set(pValue); }

private:
    XContainerResourceDetails* Details() const { return static_cast<XContainerResourceDetails*>(m_pResource); }
};

class XStringTableResource : public XDataResourceDescriptor
{
public:
    XStringTableResource();
    static constexpr uint32_t GetStaticResourceType() { return kDRT_StringTable; }
    uint32_t GetResourceType() override { return kDRT_StringTable; }
    XStringTable* GetValue() const;
    // S_FALSE when the table given is the stored one, both are none, or it
    // equals the stored one field for field; otherwise the value becomes a
    // copy of it (or none) and the answer is the hooks' result.
    HRESULT SetValue(XStringTable* pTable);
    // String i of the stored table: its first 16-bit unit and its length.
    // E_FAIL for an index past the strings or a string that does not lie
    // inside the data with a unit to spare.
    HRESULT GetString(uint32_t uIndex, const char16_t** ppUnits, uint32_t* puLength);
    // Drops the stored table without calling the hooks.
    void ClearValue() { Details()->m_pValue.Set(nullptr); }

private:
    XContainerResourceDetails* Details() const { return static_cast<XContainerResourceDetails*>(m_pResource); }
};

// A new data resource of a type id (0 to 7), with no reference counted;
// null for another id.
XDataResourceDescriptor* DrmCreateResource(uint32_t uType);
// A new container of the class (count 0), or null when the class is not a
// container class.
XContainer* DrmNewContainer(QorClass* pClass);
