// The data resource manager's shared definitions: the type ids of data
// values, the flags of the set and load operations, the update-hook record,
// the records of the array setters, the manager's interface and the checked
// cast to a typed data resource.
//
// Every tunable value of the game is a named, typed data value held by the
// data resource manager (XDataResourceManager.h); banks of values are object
// archives whose root is an XDataBank (XResourceDetails.h).
#pragma once

#include <cstdint>

#include "xbase/QorObject.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xrm/GRM_Defines.h"

class IXObjectInputStream;
class IXObjectOutputStream;
class IXDataResourceDescriptor;
class XContainer;
class XStringTable;

// Type ids of data values (GetResourceType), with their names.
enum DataResourceType : uint32_t
{
    kDRT_Int32 = 0,
    kDRT_Uint32 = 1,
    kDRT_Float32 = 2,
    kDRT_Vector = 3,
    kDRT_String = 4,
    kDRT_Container = 5,
    kDRT_StringTable = 6,
    kDRT_Color = 7,
    kDRT_Undefined = 8, // the answer for a name that is not in the table
};

// Flags of SetData and the bank loads. The bits given when a value is
// created are stored with it (less the bits each type drops) and select
// values for SaveBankByFlags.
enum DataResourceFlags : uint32_t
{
    kDrmUpdateExisting = 0x01,  // an existing value of that name may be updated
    kDrmKeepSection = 0x04,     // keep the existing value's section
    kDrmMoveSection = 0x08,     // move the existing value into the section given
    kDrmReplaceContainer = 0x10, // containers: the given object becomes the value
    kDrmBinaryBank = 0x20,      // bank files: binary object archive
    kDrmXmlBank = 0x40,         // bank files: XML object archive (when 0x20 is clear)
};

// The section of a value that belongs to none.
inline constexpr uint8_t kDrmNoSection = 255;
// A slot index that names no slot; tables have at most 65535 slots.
inline constexpr uint16_t kDrmNoSlot = 0xFFFF;

// The manager's class GUID (registry singleton).
inline constexpr GUID CLSID_XDataResourceManager = {
    0x8C6941F9, 0x39DA, 0x43B0, {0xAE, 0x72, 0x42, 0xB8, 0xEC, 0xE5, 0x40, 0x3D}};
inline constexpr GUID IID_IXDataResourceManager = CLSID_XDataResourceManager;

// Called with the value that changed and the hook's user data; negative
// for a failure.
typedef HRESULT (*DrmUpdateHookFunc)(IXDataResourceDescriptor* pResource, void* pUserData);

// One update hook. The manager owns a fixed array of them; a holder keeps a
// counted reference, and the last release gives the record back. Counts are
// plain (main thread only); AddRef and Release answer the new count.
class UpdateHookInfo : public IXUnknown
{
public:
    ~UpdateHookInfo() override = default;
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_FAIL;
    }
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The last release: gives the record back to the manager.
    virtual void FinalRelease();

    DrmUpdateHookFunc pfnCallback = nullptr;
    uint16_t uResourceIndex = kDrmNoSlot;
    UpdateHookInfo* pNext = nullptr;
    void* pUserData = nullptr;
    uint32_t uRefCount = 0; // 31 bits are used
};

// Records of the array setters: name, section, flags, then the value.
struct DrmRecordHead
{
    XString strName;
    uint8_t uSection = kDrmNoSection;
    uint32_t uFlags = 0;
};
struct DrmIntRecord : DrmRecordHead { int32_t nValue = 0; };
struct DrmUintRecord : DrmRecordHead { uint32_t uValue = 0; };
struct DrmFloatRecord : DrmRecordHead { float fValue = 0.0f; };
struct DrmStringRecord : DrmRecordHead { const char* pszValue = ""; };
struct DrmColorRecord : DrmRecordHead { uint8_t aValue[4] = {}; };
struct DrmVectorRecord : DrmRecordHead { float aValue[3] = {}; };
struct DrmContainerRecord : DrmRecordHead { const GUID* pClassId = nullptr; };
struct DrmStringTableRecord : DrmRecordHead {};

class IXDataResourceManager : public IXTypedObject
{
public:
    virtual HRESULT Initialise() = 0;
    // Not offered: E_NOTIMPL when initialised, E_FAIL otherwise.
    virtual HRESULT Reinitialise() = 0;
    virtual HRESULT Shutdown() = 0;

    // Create or update: S_OK after a change (or a creation), S_FALSE when
    // the value was already so, E_FAIL when refused.
    virtual HRESULT SetData(const XString& name, const uint8_t* pColor, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, XStringTable* pTable, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, XContainer* pContainer, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, const char* pszValue, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, const float* pVector, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, float fValue, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, uint32_t uValue, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SetData(const XString& name, int32_t nValue, uint32_t uSection, uint32_t uFlags) = 0;

    // SetData for every record; the last failure, else S_OK.
    virtual HRESULT SetDataArray(const DrmColorRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmStringTableRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmContainerRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmStringRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmVectorRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmFloatRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmUintRecord* pRecords, uint32_t nCount) = 0;
    virtual HRESULT SetDataArray(const DrmIntRecord* pRecords, uint32_t nCount) = 0;

    virtual HRESULT RemoveData(const XString& name) = 0;
    virtual HRESULT RenameData(const XString& oldName, const XString& newName) = 0;
    virtual HRESULT Verify() = 0;
    // Slots ever used: removal does not give a slot back.
    virtual uint32_t GetUsedCount() = 0;
    // The next value from the cursor on (a counted reference replaces
    // *ppResource); false at the end, *ppResource left alone.
    virtual bool NextResource(uint32_t* puCursor, IXDataResourceDescriptor** ppResource) = 0;
    virtual HRESULT Reserved(uint32_t) = 0;
    virtual HRESULT GetResource(const XString& name, IXDataResourceDescriptor** ppResource) = 0;
    virtual HRESULT AddUpdateHook(const XString& name, DrmUpdateHookFunc pfnCallback, void* pUserData,
                                  UpdateHookInfo** ppHook) = 0;

    // E_FAIL for an absent name or a value of another type.
    virtual HRESULT GetData(const XString& name, uint8_t* pColor) = 0;
    virtual HRESULT GetData(const XString& name, XStringTable** ppTable) = 0;
    virtual HRESULT GetData(const XString& name, XContainer** ppContainer) = 0;
    virtual HRESULT GetData(const XString& name, const char** ppszValue) = 0;
    virtual HRESULT GetData(const XString& name, float* pVector3) = 0;
    virtual HRESULT GetData(const XString& name, float& fValue) = 0;
    virtual HRESULT GetData(const XString& name, uint32_t& uValue) = 0;
    virtual HRESULT GetData(const XString& name, int32_t& nValue) = 0;
    virtual HRESULT GetDataType(const XString& name, uint32_t* puType) = 0;

    virtual HRESULT SaveBank(IXObjectOutputStream* pStream, uint32_t uSection) = 0;
    virtual HRESULT SaveBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT LoadBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT LoadBankFromMemory(const void* pData, uint32_t nLength, uint32_t uSection, uint32_t uFlags) = 0;
    virtual HRESULT SaveBankByFlags(IXObjectOutputStream* pStream, uint32_t uFlagMask) = 0;
    virtual HRESULT LoadBank(IXObjectInputStream* pStream) = 0;
    virtual HRESULT ReleaseSectionData(uint32_t uSection) = 0;
    virtual int32_t GetErrorLevel() = 0;
    virtual const char* GetErrorLog() = 0;
};
QOR_DECLARE_IID(IXDataResourceManager, IID_IXDataResourceManager);

// The registry's data resource manager (made on first request); no
// reference is added.
IXDataResourceManager* QorGetDataResourceManager();

// The data resource as a T, checked by type id exactly as the graphical
// instances are (GrmInstanceCast): a mismatch is reported and gives null (a
// value is never handed out as another type); null stays null.
template <class T, class I> T* DrmResourceCast(I* pOriginalInstance)
{
    return GrmInstanceCast<T>(pOriginalInstance);
}
