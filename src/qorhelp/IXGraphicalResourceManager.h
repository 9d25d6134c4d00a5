// The graphical resource manager's interface: the engine service through
// which everything that is drawn enters the program. It owns the loaded
// resource descriptors, finds them by name, hands out instances of them from
// fixed pools, steps those instances every frame and holds the scene script
// whose layers the instances are placed on.
//
// The interface lives here, below the resource library, so that the
// application framework and the renderer reach the manager through the
// central registry without depending on the library that implements it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/Rezur.h"
#include "xbase/XString.h"

class IXBaseResourceDescriptor;
class IXGraphSet;
class IXResourceInstance;
class SceneScript;
class XContainer;
class XCullSortAction;
class XCustomDescriptor;
class XCustomInstance;
class XInteriorNode;
class XNode;
struct BundleRecord;
struct SingleResourceRecord;

// Called while resources load with (index, count); (0, 0) is a pulse.
typedef void (*XGrmProgressCallback)(uint32_t uIndex, uint32_t uCount);
// The functions the string tables name, by the kind of resource that calls
// them: a custom resource's creator (when it loads) and its instance
// callback (for each new instance), and a mesh's init callback.
typedef void (*XCustomInitCallback)(XCustomDescriptor* pDescriptor);
typedef HRESULT (*XCustomInitInstanceCallback)(XCustomInstance* pInstance);
typedef HRESULT (*XMeshInitCallback)(IXGraphSet* pGraphSet);

// A function registered under a name of the string tables, kept with its
// type. Which kind of call a name gets comes from the loaded data, so a
// resource takes only the kind it calls: a table entry of another kind is
// no callback for it, never a function called through a pointer of the
// wrong type. A stand-in may fill more than one kind.
struct XGrmFunction
{
    XCustomInitCallback pfnCustomInit = nullptr;
    XCustomInitInstanceCallback pfnCustomInstance = nullptr;
    XMeshInitCallback pfnMeshInit = nullptr;

    constexpr XGrmFunction() = default;
    constexpr XGrmFunction(std::nullptr_t) {}
    constexpr XGrmFunction(XCustomInitCallback pfn) : pfnCustomInit(pfn) {}
    constexpr XGrmFunction(XCustomInitInstanceCallback pfn) : pfnCustomInstance(pfn) {}
    constexpr XGrmFunction(XMeshInitCallback pfn) : pfnMeshInit(pfn) {}
    constexpr XGrmFunction(XCustomInitCallback pfnInit, XCustomInitInstanceCallback pfnInstance,
                           XMeshInitCallback pfnMesh)
        : pfnCustomInit(pfnInit), pfnCustomInstance(pfnInstance), pfnMeshInit(pfnMesh)
    {
    }

    constexpr bool IsEmpty() const { return !pfnCustomInit && !pfnCustomInstance && !pfnMeshInit; }
    constexpr bool operator==(const XGrmFunction&) const = default;
};

// A callback that does nothing, whichever kind of resource calls it: for a
// program that loads resources without the game's creators (the data
// root's read-back, tests).
namespace XGrmNoCallback
{
inline void Scene(XCustomDescriptor*) {}
inline HRESULT Instance(XCustomInstance*) { return S_OK; }
inline HRESULT Mesh(IXGraphSet*) { return S_OK; }
} // namespace XGrmNoCallback
inline constexpr XGrmFunction kGrmNoCallback{&XGrmNoCallback::Scene, &XGrmNoCallback::Instance, &XGrmNoCallback::Mesh};

// Interface and class GUID of the manager singleton.
inline constexpr GUID IID_IXGraphicalResourceManager = {
    0xD22C035C, 0xEE5A, 0x42E1, {0xB2, 0xBF, 0x33, 0x62, 0x94, 0x3D, 0xBE, 0x5B}};
inline constexpr GUID CLSID_XGraphicalResourceManager = IID_IXGraphicalResourceManager;

class IXGraphicalResourceManager : public IXTypedObject
{
public:
    virtual HRESULT Initialise(XCullSortAction* pCullSort) = 0;
    // E_NOTIMPL while initialised, E_FAIL otherwise.
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Shutdown() = 0;
    virtual HRESULT ClearTables() = 0;
    virtual HRESULT LoadShaderLibrary(const char* pszPath) = 0;
    virtual XContainer* GetShaderProgram(uint32_t uIndex) = 0;
    virtual XContainer* FindShaderProgram(const char* pszName) = 0;
    virtual HRESULT AddShaderProgram(const char* pszName, XContainer* pProgram) = 0;
    virtual uint32_t GetShaderProgramCount() = 0;
    virtual HRESULT LoadStringTablesFrom(const char* pszPath, const void* pBuffer, uint32_t uLength) = 0;
    virtual HRESULT LoadStringTables(const char* pszPath) = 0;
    virtual HRESULT SetCallbackFunction(const char* pszName, XGrmFunction pfnFunction) = 0;
    virtual HRESULT GetCallbackFunction(uint32_t uIndex, XGrmFunction* ppfnFunction) = 0;
    // Values are pointer-sized: a number, or the address of the entry's text.
    virtual HRESULT GetCustomData(uint32_t uIndex, intptr_t* pValue) = 0;
    virtual HRESULT SetBundleFolder(const char* pszPath) = 0;
    virtual HRESULT LoadBundleFrom(const char* pszName, const void* pBuffer, uint32_t uLength) = 0;
    virtual HRESULT LoadBundle(const char* pszName) = 0;
    virtual HRESULT UnloadBundle(const char* pszName) = 0;
    virtual HRESULT LoadResource(const char* pszFolder, const char* pszName) = 0;
    virtual HRESULT ReleaseResource(const char* pszName) = 0;
    virtual HRESULT LoadSection(uint8_t uSection) = 0;
    virtual HRESULT RequestSection(const uint32_t* pRequest) = 0;
    virtual HRESULT UnloadSection(uint8_t uSection) = 0;
    virtual HRESULT TrimSection(uint8_t uSection) = 0;
    virtual HRESULT UnloadIdleSections() = 0;
    virtual HRESULT SetSectionAutoUnload(uint8_t uSection, bool bAutoUnload) = 0;
    virtual HRESULT IsSectionUnused(uint8_t uSection, bool* pbUnused) = 0;
    virtual HRESULT IsSectionLoaded(uint8_t uSection, bool* pbLoaded) = 0;
    virtual HRESULT SetSectionUserData(uint8_t uSection, uint8_t uValue) = 0;
    // Returns the previous callback.
    virtual XGrmProgressCallback SetProgressCallback(XGrmProgressCallback pfnCallback) = 0;
    virtual HRESULT SetBundlePaths(const char* pszFolder, const char* pszPattern, bool bFlag) = 0;
    virtual HRESULT DumpInstances() = 0;
    virtual uint32_t GetResourceCount() = 0;
    virtual uint32_t GetBundleResourceCount(const char* pszBundle) = 0;
    virtual bool NextResource(uint32_t* puCursor, IXBaseResourceDescriptor** ppDescriptor) = 0;
    virtual HRESULT GetBundleResourceName(XString* pName, const char* pszBundle, uint32_t uIndex) = 0;
    virtual HRESULT Update(float fSeconds) = 0;
    virtual XInteriorNode* GetLayerRoot(const char* pszLayer) = 0;
    virtual HRESULT AddToUpdateList(IXResourceInstance* pInstance) = 0;
    virtual HRESULT RemoveFromUpdateList(IXResourceInstance* pInstance) = 0;
    // Whether any instance is on an update list (a mesh playing a clip
    // stays on it until the clip ends): while one is, frames show it move.
    virtual bool HasInstancesToUpdate() { return false; }
    virtual SceneScript* GetSceneScript() = 0;
    virtual HRESULT SetSceneScript(SceneScript* pScript) = 0;
    // 0, or 1 when the flag is what it was.
    virtual HRESULT SetPaused(bool bPaused) = 0;
    virtual bool IsPaused() = 0;
    virtual HRESULT SetMaxInstances(uint32_t uType, uint32_t uCount) = 0;
    // The out pointer is set as a smart pointer is: it holds a reference.
    virtual HRESULT CreateInstanceMatching(const char* pszPrefix, const char* pszToken,
                                           IXResourceInstance** ppInstance, const char* pszLayers,
                                           bool bRealTime) = 0;
    virtual HRESULT CreateInstance(const char* pszName, IXResourceInstance** ppInstance, const char* pszLayers,
                                   bool bRealTime) = 0;
    virtual IXBaseResourceDescriptor* FindDescriptor(const char* pszName) = 0;
    // 0 present, 1 absent, E_FAIL for a name outside the names' alphabet.
    virtual HRESULT HasResource(const char* pszName) = 0;
    virtual HRESULT Reserved2(const char* pszName) = 0;
    virtual uint8_t GetMaxSections() = 0;
    virtual uint16_t GetMaxInstances(uint32_t uType) = 0;
    virtual uint32_t GetMaxResources() = 0;
    virtual uint16_t GetNumFreeInstances(uint32_t uType) = 0;
    virtual XNode* AddLight(const char* pszName, XNode* pLight) = 0;
    virtual HRESULT RemoveLight(const char* pszName) = 0;
    virtual XNode* FindLight(const char* pszName) = 0;
    virtual XInteriorNode* GetLightRoot() = 0;
    virtual XContainer* GetFog() = 0;
    virtual HRESULT PulseProgress() = 0;
    virtual HRESULT Reserved3(uint32_t uArg1, uint32_t uArg2) = 0;
    virtual const BundleRecord* FindBundle(const char* pszName) = 0;
    virtual const SingleResourceRecord* FindSingleResource(const char* pszName) = 0;
};
QOR_DECLARE_IID(IXGraphicalResourceManager, IID_IXGraphicalResourceManager);

// The manager singleton, made on first request (no reference added); null
// when no manager class is linked.
inline IXGraphicalResourceManager* QorGetGraphicalResourceManager()
{
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XGraphicalResourceManager);
    return static_cast<IXGraphicalResourceManager*>(pUnk);
}
