// Shared set-up of the resource manager tests: the engine's classes, a
// fresh manager per test with a scene script of known layers, a small
// test-only resource kind, and bundle archives built in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XNullResource.h"

class IXCullSortAction;
class XTestKindInstance;

// A kind for tests, made like the null kind: its instances record every
// Update, fail to initialise on the layer text "fail", and carry a small
// graph (root, then "Arm" with a transform, then the interior node "Hand"
// and the leaf "Tip").
#define XRMTEST_XTESTKINDDESCRIPTOR(CLASS, FIELD) \
    CLASS(XTestKindDescriptor, XBaseResourceDescriptor, "{5E0A3F1B-77C2-4D19-8B3E-A1F0C2D4E6B8}", 0)

class XTestKindDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRMTEST_XTESTKINDDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Custom; }
    uint32_t GetType() override { return kRDT_Custom; }
    const char* GetTypeName() override { return "Custom"; }
    HRESULT LoadFrom(IXBaseResourceDescriptor*) override { SetLoaded(true); return S_OK; }
    HRESULT Load() override { SetLoaded(true); return S_OK; }
    HRESULT Unload() override { SetLoaded(false); return S_OK; }
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;
    static XResourcePool<XTestKindInstance>& Pool();
};

class XTestKindInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Custom; }
    uint32_t GetResourceType() override { return kRDT_Custom; }
    const char* GetTypeName() override { return "XTestKindInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float fSeconds) override;
    uint8_t GetSectionId() override { return m_pDescriptor ? *m_pDescriptor->GetSectionId() : 0; }
    HRESULT OnFinalRelease() override;

    std::string m_strLabel;
    // Called from Update (to remove or add instances while stepping).
    void (*m_pfnOnUpdate)(XTestKindInstance*) = nullptr;
};

// Every Update of a test instance: its label and the seconds it got.
extern std::vector<std::pair<std::string, float>> g_TestUpdates;

// A scene script with the layers "P:A", "P:B", "P:C", "Shared" and
// "Q:A" .. "Q:H" (12 layers).
SceneScript* NewTestScript(const char* pszExtraPass = "");

class GrmFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The pools to size before the manager is initialised (type, count).
    virtual std::vector<std::pair<uint32_t, uint32_t>> Pools() { return {{kRDT_Null, 10}}; }

    XGraphicalResourceManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
};

// A bundle archive whose root object list holds the objects with their types.
std::vector<uint8_t> MakeArchive(const std::vector<std::pair<GUID, XContainer*>>& objects);
// A bundle of descriptors of the kind, one per name (section 0).
template <class T> std::vector<uint8_t> MakeBundle(const std::vector<std::string>& names, uint8_t uSection = 0)
{
    std::vector<std::pair<GUID, XContainer*>> objects;
    for (const std::string& name : names)
    {
        T* p = QorCreateInstance<T>();
        p->SetResourceId(name.c_str());
        p->SetSectionId(uSection);
        objects.push_back({GUID_GraphicalResource, p});
    }
    return MakeArchive(objects);
}

// The committed seed bundle <file> of the bundle fuzz target (in the test
// data's fuzz/grm_bundle), which the tests of each kind must still load.
// With QOR_WRITE_SEEDS set it is first written afresh from makeBundle().
// Empty (and a failure added) when it cannot be read.
std::vector<uint8_t> FuzzSeedBundle(const char* pszFile, const std::function<std::vector<uint8_t>()>& makeBundle);

// Makes an instance of the resource, moves, turns and scales it, releases it
// and makes one again (from the same pool slot): the new one must stand at
// the origin, unrotated and unscaled, in its placement and on its root
// transform.
void ExpectANewInstanceStartsAtTheOrigin(IXGraphicalResourceManager* pManager, const char* pszName,
                                         const char* pszLayers = "P:A");

// A typed instance from the manager (null on failure).
XTestKindInstance* NewTestInstance(IXGraphicalResourceManager* pManager, const char* pszName, const char* pszLayers,
                                   bool bRealTime = false);
