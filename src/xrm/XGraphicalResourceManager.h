// The graphical resource manager (see qorhelp/IXGraphicalResourceManager.h):
// the singleton that owns every descriptor, finds them by name through the
// resource name trie, creates instances from the kinds' pools, steps the
// instances on three update lists, keeps the scene script, a root of named
// lights and a fog object.
//
// Descriptors come from object archives whose root is an object list:
// bundle files (many descriptors), single resource files (one) and a
// string-tables file whose callback and custom-data tables the kinds read
// by index.
#pragma once

#include <vector>

#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XBaseResourceDescriptor.h"
#include "xrm/XResourceTrie.h"
#include "xs/XS_Core.h"

class XObjectList;
class XShaderProgLibraryFolder;

// The string tables of the bundles: the names of bundles and scenes, the
// callback functions and the custom data, each a list of strings.
#define XRM_XBUNDLESTRINGTABLES(CLASS, FIELD)                                                               \
    CLASS(XBundleStringTables, XInteriorNode, "{856168EF-D8F9-436E-8F6B-0B91F926A9A4}", 0)                  \
    FIELD(String, m_BundleNames, "BundleNames", Multi, {})                                                  \
    FIELD(String, m_SceneNames, "SceneNames", Multi, {})                                                    \
    FIELD(String, m_CallbackFunctions, "CallbackFunctions", Multi, {})                                      \
    FIELD(String, m_CustomData, "CustomData", Multi, {})

class XBundleStringTables : public XInteriorNode
{
    QOR_CONTAINER(XRM_XBUNDLESTRINGTABLES)
};

// One loaded bundle: its descriptors in archive order (one reference each).
struct BundleRecord
{
    XString strName;
    uint32_t uHash = 0;
    std::vector<IXBaseResourceDescriptor*> descriptors;
    BundleRecord* pNext = nullptr;
};

// One loaded single resource, counted by reference.
struct SingleResourceRecord
{
    XString strName;
    uint32_t uHash = 0;
    IXBaseResourceDescriptor* pDescriptor = nullptr; // one reference
    uint32_t uRefs = 0;
    SingleResourceRecord* pNext = nullptr;
};

class XGraphicalResourceManager : public QorObject<IXGraphicalResourceManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XGraphicalResourceManager)
    QOR_BEGIN_INTERFACE_MAP(XGraphicalResourceManager)
        QOR_INTERFACE_ENTRY(IXGraphicalResourceManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XGraphicalResourceManager();
    ~XGraphicalResourceManager() override;

    HRESULT Initialise(XCullSortAction* pCullSort) override;
    HRESULT Reserved1() override { return IsInitialised() ? E_NOTIMPL : E_FAIL; }
    HRESULT Shutdown() override;
    HRESULT ClearTables() override;
    // The shader program library (XShaderProgLibrary.cpp): named programs,
    // merged from further library files, with skinned members (".Skinned.NN")
    // derived on demand.
    HRESULT LoadShaderLibrary(const char* pszPath) override;
    XContainer* GetShaderProgram(uint32_t uIndex) override;
    XContainer* FindShaderProgram(const char* pszName) override;
    HRESULT AddShaderProgram(const char* pszName, XContainer* pProgram) override;
    uint32_t GetShaderProgramCount() override;
    HRESULT LoadStringTablesFrom(const char* pszPath, const void* pBuffer, uint32_t uLength) override;
    HRESULT LoadStringTables(const char* pszPath) override { return LoadStringTablesFrom(pszPath, nullptr, 0); }
    HRESULT SetCallbackFunction(const char* pszName, XGrmFunction pfnFunction) override;
    HRESULT GetCallbackFunction(uint32_t uIndex, XGrmFunction* ppfnFunction) override;
    HRESULT GetCustomData(uint32_t uIndex, intptr_t* pValue) override;
    HRESULT SetBundleFolder(const char* pszPath) override;
    HRESULT LoadBundleFrom(const char* pszName, const void* pBuffer, uint32_t uLength) override;
    HRESULT LoadBundle(const char* pszName) override { return LoadBundleFrom(pszName, nullptr, 0); }
    HRESULT UnloadBundle(const char* pszName) override;
    HRESULT LoadResource(const char* pszFolder, const char* pszName) override;
    HRESULT ReleaseResource(const char* pszName) override;
    HRESULT LoadSection(uint8_t uSection) override;
    HRESULT RequestSection(const uint32_t* pRequest) override;
    HRESULT UnloadSection(uint8_t uSection) override;
    HRESULT TrimSection(uint8_t uSection) override;
    HRESULT UnloadIdleSections() override;
    HRESULT SetSectionAutoUnload(uint8_t uSection, bool bAutoUnload) override;
    HRESULT IsSectionUnused(uint8_t uSection, bool* pbUnused) override;
    HRESULT IsSectionLoaded(uint8_t uSection, bool* pbLoaded) override;
    HRESULT SetSectionUserData(uint8_t uSection, uint8_t uValue) override;
    XGrmProgressCallback SetProgressCallback(XGrmProgressCallback pfnCallback) override;
    HRESULT SetBundlePaths(const char* pszFolder, const char* pszPattern, bool bFlag) override;
    HRESULT DumpInstances() override;
    uint32_t GetResourceCount() override { return m_uNumAvailableResources; }
    uint32_t GetBundleResourceCount(const char* pszBundle) override;
    bool NextResource(uint32_t* puCursor, IXBaseResourceDescriptor** ppDescriptor) override;
    HRESULT GetBundleResourceName(XString* pName, const char* pszBundle, uint32_t uIndex) override;
    HRESULT Update(float fSeconds) override;
    XInteriorNode* GetLayerRoot(const char* pszLayer) override;
    HRESULT AddToUpdateList(IXResourceInstance* pInstance) override;
    HRESULT RemoveFromUpdateList(IXResourceInstance* pInstance) override;
    bool HasInstancesToUpdate() override
    {
        return !m_UpdateList.empty() || !m_PausedUpdateList.empty() || !m_RealtimeUpdateList.empty();
    }
    SceneScript* GetSceneScript() override { return m_pSceneScript; }
    HRESULT SetSceneScript(SceneScript* pScript) override;
    HRESULT SetPaused(bool bPaused) override;
    bool IsPaused() override { return (m_uFlags & kFlagPaused) != 0; }
    HRESULT SetMaxInstances(uint32_t uType, uint32_t uCount) override;
    HRESULT CreateInstanceMatching(const char* pszPrefix, const char* pszToken, IXResourceInstance** ppInstance,
                                   const char* pszLayers, bool bRealTime) override;
    HRESULT CreateInstance(const char* pszName, IXResourceInstance** ppInstance, const char* pszLayers,
                           bool bRealTime) override;
    IXBaseResourceDescriptor* FindDescriptor(const char* pszName) override;
    HRESULT HasResource(const char* pszName) override;
    HRESULT Reserved2(const char* pszName) override;
    uint8_t GetMaxSections() override { return static_cast<uint8_t>(kMaxSections); }
    uint16_t GetMaxInstances(uint32_t uType) override;
    uint32_t GetMaxResources() override { return kMaxResources; }
    uint16_t GetNumFreeInstances(uint32_t uType) override;
    XNode* AddLight(const char* pszName, XNode* pLight) override;
    HRESULT RemoveLight(const char* pszName) override;
    XNode* FindLight(const char* pszName) override;
    XInteriorNode* GetLightRoot() override { return m_pLightRoot; }
    XContainer* GetFog() override { return m_pFog; }
    HRESULT PulseProgress() override;
    HRESULT Reserved3(uint32_t, uint32_t) override { return E_NOTIMPL; }
    const BundleRecord* FindBundle(const char* pszName) override;
    const SingleResourceRecord* FindSingleResource(const char* pszName) override;

    // The descriptor table (filled only through AddResource): the slot of a
    // name's hash, linear probing, and a 256-entry cache keyed on the
    // name's address.
    static uint32_t HashName(const char* pszName);
    // True when entered without a duplicate name; false for a duplicate
    // (still entered) or a full table (reported, not entered).
    bool AddResource(IXBaseResourceDescriptor* pDescriptor);
    HRESULT FindResourceIndex(const char* pszName, uint32_t* puIndex);

    bool IsInitialised() const { return (m_uFlags & kFlagInitialised) != 0; }
    const XString& GetBundleFolder() const { return m_strBundleFolder; }
    const XString& GetSectionPattern() const { return m_strSectionPattern; }
    XCullSortAction* GetCullSort() const { return m_pCullSort; }

    static constexpr uint32_t kSortBins = 141;

private:
    static constexpr uint8_t kFlagInitialised = 1;
    static constexpr uint8_t kFlagUpdating = 2;
    static constexpr uint8_t kFlagPaused = 4;

    struct CacheEntry
    {
        const char* pName;
        uint16_t uSlot;
    };
    struct CallbackEntry
    {
        XString strText;
        uint32_t uHash;
        XGrmFunction pfnFunction;
    };
    struct CustomDataEntry
    {
        XString strText;
        intptr_t nValue;
    };
    struct SceneNameEntry
    {
        XString strText;
        uint32_t uHash;
    };

    // Loads an archive from a buffer or a path; its root as an object list.
    HRESULT LoadArchive(const char* pszPath, const void* pBuffer, uint32_t uLength, XObjectList** ppList);
    HRESULT UpdateLists(float fSeconds);
    void RemoveFromList(std::vector<IXResourceInstance*>& list, size_t i);
    void FreeRecords();
    void Progress(uint32_t uIndex, uint32_t uCount);
    bool CheckSection(uint8_t uSection, bool bNeedInitialised);
    XNode* SearchLight(const char* pszName);

    uint8_t m_uFlags = 0;
    IXBaseResourceDescriptor* m_apResources[kMaxResources] = {};
    CacheEntry m_aNameCache[256];
    uint32_t m_uNumAvailableResources = 0;
    std::vector<IXResourceInstance*> m_UpdateList;
    std::vector<IXResourceInstance*> m_PausedUpdateList;
    std::vector<IXResourceInstance*> m_RealtimeUpdateList;
    std::vector<IXResourceInstance*> m_DeferredRemoveList;
    XCullSortAction* m_pCullSort = nullptr;
    XString m_strBundleFolder = "Bundles/";
    XString m_strSectionPattern = "Bundl%03d.qor";
    uint8_t m_bNumbered = 0;
    uint8_t m_bPathFlag = 0;
    XContainer* m_pFog = nullptr;
    XShaderProgLibraryFolder* m_pShaderLibrary = nullptr; // one reference
    void ReleaseShaderLibrary();
    XBundleStringTables* m_pStringTables = nullptr;
    std::vector<CallbackEntry> m_Callbacks;
    std::vector<CustomDataEntry> m_CustomData;
    std::vector<SceneNameEntry> m_SceneNames;
    bool m_bHaveCallbackTable = false;
    bool m_bHaveCustomDataTable = false;
    BundleRecord* m_pBundles = nullptr;
    SingleResourceRecord* m_pSingles = nullptr;
    XResourceTrie<XBaseResourceDescriptor> m_Trie;
    SceneScript* m_pSceneScript = nullptr;
    XInteriorNode* m_pLightRoot = nullptr;
    uint32_t m_uLastRealtime = 0;
    bool m_bHaveRealtime = false;

    XGrmProgressCallback m_pfnProgress = nullptr;
    uint8_t m_aSectionLoaded[kMaxSections] = {};
    uint8_t m_aSectionAutoUnload[kMaxSections] = {};
    uint8_t m_aSectionUserData[kMaxSections] = {};
    std::vector<uint32_t> m_PendingSectionRequests;
};
