// The data resource manager: named, typed data values in one fixed table.
//
// Values are found by name through the ELF hash with linear probing and a
// 256-entry cache keyed by the address of the name's characters. A slot
// once used is never used again: removal leaves a tombstone, so probe
// chains stay intact without rehashing, and the table is sized well above
// the number of values in use ("DRM.MaxInstances"). Update hooks come from
// a fixed array of records ("DRM.MaxHooks").
//
// Whole sections of values are saved to and loaded from data banks, binary
// or XML object archives whose root is an XDataBank; problems met while
// reading a bank raise an error level (1 to 5) and add to an error log.
#pragma once

#include <vector>

class IXStream;

#include "xbase/QorSingletonClass.h"
#include "xbase/Rezur.h"
#include "xbase/IXObjectOutputStream.h"
#include "xrm/DRM_Defines.h"
#include "xrm/XDataResource.h"

class XDataResourceManager;

// The type resolver a bank reader uses: the registry's answer, with a
// level-3 report for a class it cannot resolve.
class ErrorHookClassResolver : public IXTypeResolver
{
public:
    explicit ErrorHookClassResolver(XDataResourceManager* pManager);
    ~ErrorHookClassResolver() override;
    HRESULT QueryInterface(REFGUID, void** ppv) override;
    uint32_t AddRef() override { return ++m_uRefCount; }
    uint32_t Release() override;
    QorClass* ResolveClass(const GUID* pGuid) override;
    QorClass* ResolveClassByName(const char* pszName) override;

private:
    XDataResourceManager* m_pManager;
    uint32_t m_uRefCount = 0;
    IXTypeResolver* m_pInner = nullptr;
};

// The input hook a bank reader uses: a level-5 report for an item the
// object's class did not read, level 4 for a field the entry lacks.
class ErrorHookFieldResolver : public IXObjectInputHook
{
public:
    explicit ErrorHookFieldResolver(XDataResourceManager* pManager) : m_pManager(pManager) {}
    void OnObjectRead(uint32_t, IXSerializable*) override {}
    void OnUnreadValue(IXSerializable* pObject, const char* pszName, const char* pszValue) override;
    void OnMissingValue(IXSerializable* pObject, const char* pszName) override;

private:
    XDataResourceManager* m_pManager;
};

class XDataResourceManager : public QorObject<IXDataResourceManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XDataResourceManager)
    QOR_BEGIN_INTERFACE_MAP(XDataResourceManager)
        QOR_INTERFACE_ENTRY(IXDataResourceManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Defaults when the configuration keys are absent.
    static constexpr uint32_t kDefaultMaxInstances = 3000;
    static constexpr uint32_t kDefaultMaxHooks = 256;
    // Slot indices are 16 bits and 0xFFFF names none.
    static constexpr uint32_t kMaxInstancesLimit = 65535;
    static constexpr uint32_t kMaxHooksLimit = 65536;
    static constexpr uint32_t kNameCacheSize = 256;
    // The error log stops growing here.
    static constexpr uint32_t kMaxErrorLog = 10240;

    // The constructed manager (at most one at a time).
    static XDataResourceManager* c_pInstance;

    XDataResourceManager();
    ~XDataResourceManager() override;

    HRESULT Initialise() override;
    HRESULT Reinitialise() override { return m_bInitialised ? E_NOTIMPL : E_FAIL; }
    HRESULT Shutdown() override;

    HRESULT SetData(const XString& name, const uint8_t* pColor, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, XStringTable* pTable, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, XContainer* pContainer, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, const char* pszValue, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, const float* pVector, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, float fValue, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, uint32_t uValue, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SetData(const XString& name, int32_t nValue, uint32_t uSection, uint32_t uFlags) override;

    HRESULT SetDataArray(const DrmColorRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmStringTableRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmContainerRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmStringRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmVectorRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmFloatRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmUintRecord* pRecords, uint32_t nCount) override;
    HRESULT SetDataArray(const DrmIntRecord* pRecords, uint32_t nCount) override;

    HRESULT RemoveData(const XString& name) override;
    HRESULT RenameData(const XString& oldName, const XString& newName) override;
    HRESULT Verify() override;
    uint32_t GetUsedCount() override { return m_uMaxInstances - m_uFreeInstances; }
    bool NextResource(uint32_t* puCursor, IXDataResourceDescriptor** ppResource) override;
    HRESULT Reserved(uint32_t) override { return S_OK; }
    HRESULT GetResource(const XString& name, IXDataResourceDescriptor** ppResource) override;
    HRESULT AddUpdateHook(const XString& name, DrmUpdateHookFunc pfnCallback, void* pUserData,
                          UpdateHookInfo** ppHook) override;

    HRESULT GetData(const XString& name, uint8_t* pColor) override;
    HRESULT GetData(const XString& name, XStringTable** ppTable) override;
    HRESULT GetData(const XString& name, XContainer** ppContainer) override;
    HRESULT GetData(const XString& name, const char** ppszValue) override;
    HRESULT GetData(const XString& name, float* pVector3) override;
    HRESULT GetData(const XString& name, float& fValue) override;
    HRESULT GetData(const XString& name, uint32_t& uValue) override;
    HRESULT GetData(const XString& name, int32_t& nValue) override;
    HRESULT GetDataType(const XString& name, uint32_t* puType) override;

    HRESULT SaveBank(IXObjectOutputStream* pStream, uint32_t uSection) override;
    // Writes the bank through the save helper (a temporary file renamed
    // over the old one); the writer's failure is the answer.
    HRESULT SaveBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags) override;
    HRESULT LoadBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags) override;
    HRESULT LoadBankFromMemory(const void* pData, uint32_t nLength, uint32_t uSection, uint32_t uFlags) override;
    HRESULT SaveBankByFlags(IXObjectOutputStream* pStream, uint32_t uFlagMask) override;
    HRESULT LoadBank(IXObjectInputStream* pStream) override;
    HRESULT ReleaseSectionData(uint32_t uSection) override;
    int32_t GetErrorLevel() override { return m_nErrorLevel; }
    const char* GetErrorLog() override { return m_strErrorLog; }

    // S_OK with the slot of the name; E_FAIL with the insertion slot, or
    // kDrmNoSlot when the table has none left.
    HRESULT FindIndex(const XString& name, uint16_t* puIndex);
    // The start slot of a name (ELF hash of its signed characters).
    uint16_t HashName(const char* pszName) const;
    // The ELF hash of a name's characters taken as signed bytes.
    static uint32_t FullHash(const char* pszName);
    void ClearNameCache();
    // Raises the error level to the report's and adds the text to the log;
    // the new error level.
    int32_t ReportError(int32_t nLevel, const char* pszText);
    void ClearErrors();
    // Gives a hook record back (its holder's last release); the result of
    // unlinking it from its value, S_OK when the value has gone.
    HRESULT RemoveUpdateHook(UpdateHookInfo* pHook);

    uint32_t GetMaxInstances() const { return m_uMaxInstances; }
    uint32_t GetMaxHooks() const { return m_uMaxHooks; }
    // Hook record i of the fixed array (null past it).
    const UpdateHookInfo* GetHookRecord(uint32_t i) const { return i < m_uMaxHooks ? &m_Hooks[i] : nullptr; }
    bool IsInitialised() const { return m_bInitialised; }
    // The bank file's read once it is open: the reader of the format the
    // flags name (0x20 binary, else 0x40 XML) with the error-reporting
    // resolvers. Errors are not cleared first.
    HRESULT LoadBankStream(IXStream* pStream, uint32_t uSection, uint32_t uFlags);
    // Adds every value of the bank with the section and flags.
    HRESULT AddBank(XDataBank* pBank, uint32_t uSection, uint32_t uFlags);

private:
    XDataResourceDescriptor* Slot(uint16_t uIndex) const { return m_pDataInstances[uIndex]; }
    // The resource of a name when it is of type T (no reference), else null.
    template <class T> T* FindTyped(const XString& name);
    // The plain kinds' create-or-update.
    template <class T, class V> HRESULT SetPlain(const XString& name, const V& value, uint32_t uSection,
                                                 uint32_t uFlags, uint32_t uDroppedFlags);
    // Stores a new resource in the insertion slot; null when it cannot.
    XDataResourceDescriptor* CreateInSlot(uint16_t uIndex, uint32_t uType, const XString& name, uint32_t uSection,
                                          uint32_t uStoredFlags);
    // The section rule of an update (0x04, 0x08); false when the section
    // then still differs.
    bool ApplySectionFlags(XDataResourceDescriptor* pResource, uint32_t* puSection, uint32_t uFlags);
    // True when only the table holds the resource.
    static bool HeldByTableAlone(XDataResourceDescriptor* pResource) { return pResource->GetRefCount() == 1; }
    void EmptySlot(uint16_t uIndex);
    // Collects the details of every value selected into a new bank.
    template <class Pred> XDataBank* CollectBank(Pred select, bool bSorted);
    HRESULT ReadBank(IXObjectInputStream* pReader, const char* pszName, uint32_t uSection, uint32_t uFlags);
    // The end of every load: a failed read or a root that is no bank is
    // reported at level 1, a bank is entered; the root is released.
    HRESULT EnterRoot(HRESULT hrRead, IXSerializable* pRoot, uint32_t uSection, uint32_t uFlags);
    // Writes the bank of the selected values to a caller's stream.
    template <class Pred> HRESULT WriteBank(IXObjectOutputStream* pStream, Pred select);
    // GetData of a T: E_FAIL for an absent name, another type or no out
    // argument; else copy(resource).
    template <class T, class Copy> HRESULT ReadAs(const XString& name, bool bHasOut, Copy copy);

    bool m_bInitialised = false;
    std::vector<XDataResourceDescriptor*> m_pDataInstances;
    std::vector<bool> m_Tombstones;
    std::vector<uint32_t> m_SlotHashes; // the full name hash of each occupied slot
    struct CacheEntry
    {
        uintptr_t uKey = 0;
        uint16_t uIndex = kDrmNoSlot;
    };
    CacheEntry m_NameCache[kNameCacheSize];
    uint32_t m_uFreeInstances = 0;
    std::vector<UpdateHookInfo> m_Hooks;
    uint32_t m_uMaxHooks = kDefaultMaxHooks;
    std::vector<uint32_t> m_FreeHooks;
    uint32_t m_uMaxInstances = kDefaultMaxInstances;
    int32_t m_nErrorLevel = 0;
    XString m_strErrorLog;
    ErrorHookClassResolver* m_pClassResolver = nullptr;
    ErrorHookFieldResolver* m_pFieldResolver = nullptr;
};
