/*
 * Brings up the engine once for the whole test program and a new resource manager for each test,
 * with a pooled test-only resource kind to exercise it. Descriptors of the kind draw instances
 * from one static pool and put them back when the last reference goes; the updates those instances
 * receive land in g_TestUpdates. The fixture builds pools, manager and script in that order and
 * takes them down so that the cull-sort action outlives the manager, then checks that nothing
 * stayed alive. Helper functions build archives, seed files and instances on top of this.
 */
#include "XrmTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/TestContainers.h"
#include "support/TestPaths.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xctr/XAction.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XObjectList.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Main.h"

QOR_DEFINE_CONTAINER(XRMTEST_XTESTKINDDESCRIPTOR, nullptr)

std::vector<std::pair<std::string, float>> g_TestUpdates;

namespace
{
class XrmEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        // The test kind is registered by hand, and before InitialiseAll so that this call finds it
        // among the registered classes.
        QorGetRezur()->RegisterClass(&XTestKindDescriptor::c_class);
        QorClassManager::InitialiseAll();
        XActionClass::InitialiseActionSystem();
    }
    void TearDown() override
    {
        // The pool is static and outlives the engine, so it is emptied while the engine still runs
        // and the class is still registered.
        XTestKindDescriptor::Pool().SetMaxInstances(0);
        QorGetRezur()->UnregisterClass(&XTestKindDescriptor::c_class);
        QorEngineShutdown();
    }
};
// Runs before main as a static initialiser, so the tests needn't register the environment
// themselves; GoogleTest takes ownership of the object.
const ::testing::Environment* const g_pXrmEnvironment = ::testing::AddGlobalTestEnvironment(new XrmEnvironment);

} // namespace

XResourcePool<XTestKindInstance>& XTestKindDescriptor::Pool()
{
    static XResourcePool<XTestKindInstance> s_Pool;
    return s_Pool;
}

HRESULT XTestKindDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    XTestKindInstance* pInstance = Pool().Take();
    if (!QOR_CHECK(pInstance != nullptr, "false"))
        return E_FAIL;
    const HRESULT hr = GrmCreatePooledInstance(this, pInstance, ppInstance, pszLayers, bRealTime);
    // A failed creation must hand its slot back here, or it would be lost to the pool, which the
    // fixture sizes at eight.
    if (XFAILED(hr))
        Pool().Give(pInstance->GetPoolIndex());
    return hr;
}

HRESULT XTestKindDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    const HRESULT hr = GrmReleasePooledInstance(this, pInstance);
    // The slot goes back whatever the result above.
    Pool().Give(pInstance->GetPoolIndex());
    return hr;
}

int32_t XTestKindDescriptor::FindFirstInstance()
{
    // The pool serves all descriptors of the kind, so this and NextInstance pass the descriptor to
    // pick out its own instances.
    return Pool().FindUsed(0, this);
}

IXResourceInstance* XTestKindDescriptor::NextInstance(int32_t* pnPosition)
{
    return Pool().Next(pnPosition, this);
}

HRESULT XTestKindInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    if (pszLayers && std::string(pszLayers) == "fail")
        return E_FAIL;
    if (!CreateRoot((std::string("Instance-") + pDescriptor->GetResourceId()).c_str()))
        return E_FAIL;
    XGroup* pArm = QorCreateInstance<XGroup>();
    pArm->m_strName = "Arm";
    XTransform* pArmTransform = XTransform::Create();
    pArmTransform->SetTranslate(1, 2, 3);
    pArmTransform->SetRotate(0, 0, 0.5f);
    pArm->SetCore(pArmTransform);
    // The node keeps its own reference, so the one from Create is given up.
    pArmTransform->Release();
    XInteriorNode* pHand = QorCreateInstance<XInteriorNode>();
    pHand->m_strName = "Hand";
    XNode* pTip = QorCreateInstance<XNode>();
    pTip->m_strName = "Tip";
    pArm->AddChild(pHand);
    pArm->AddChild(pTip);
    m_pRoot->AddChild(pArm);
    SetDescriptorRef(pDescriptor);
    // The layer list ends at -1; an empty list adds the instance to no layer.
    for (uint32_t i = 0; m_aLayers[i] != -1; ++i)
        AddToLayer(m_aLayers[i]);
    m_uFlags |= kFlagVisible;
    return S_OK;
}

HRESULT XTestKindInstance::Update(float fSeconds)
{
    // Recorded before the hook runs, since the hook may remove this very instance; nothing after
    // the hook touches a member.
    g_TestUpdates.push_back({m_strLabel, fSeconds});
    if (m_pfnOnUpdate)
        m_pfnOnUpdate(this);
    return S_OK;
}

HRESULT XTestKindInstance::OnFinalRelease()
{
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    // Needs the descriptor, so ClearDescriptor has to wait until after it. The label and hook are
    // then reset because the pool reuses the object, and its next user would otherwise inherit
    // them.
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    ClearDescriptor();
    m_strLabel.clear();
    m_pfnOnUpdate = nullptr;
    return hr;
}

SceneScript* NewTestScript(const char* pszExtraPass)
{
    SceneScript* pScript = new SceneScript(1280, 720);
    pScript->AddRef();
    const std::string text = std::string("Define Pass 'P' Using Canvas None { 'A' 'B' 'C' Shared 'Shared' }\n"
                                         "Define Pass 'Q' Using Canvas None { 'A' 'B' 'C' 'D' 'E' 'F' 'G' 'H' }\n") +
                             pszExtraPass;
    EXPECT_EQ(pScript->Parse(text.c_str()), S_OK);
    return pScript;
}

void GrmFixture::SetUp()
{
    g_TestUpdates.clear();
    m_pManager = QorGetSingleton<XGraphicalResourceManager>();
    ASSERT_NE(m_pManager, nullptr);
    m_pManager->AddRef();
    for (const auto& [uType, uCount] : Pools())
        ASSERT_EQ(m_pManager->SetMaxInstances(uType, uCount), S_OK);
    XTestKindDescriptor::Pool().SetMaxInstances(8);
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                            reinterpret_cast<void**>(&m_pCullSort)),
              S_OK);
    ASSERT_EQ(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
    m_pScript = NewTestScript();
    ASSERT_EQ(m_pManager->SetSceneScript(m_pScript), S_OK);
}

void GrmFixture::TearDown()
{
    m_pScript->Release();
    m_pManager->Release();
    // The fixture's own reference is gone by now; this drops the singleton itself, and the checks
    // below then find what a test left alive.
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    // The manager keeps a plain pointer to the action: it goes after it.
    if (m_pCullSort)
        m_pCullSort->Release();
    EXPECT_EQ(GrmGetManager(), nullptr);
    EXPECT_EQ(XNullDescriptor::GetLiveCount(), 0u);
    EXPECT_EQ(XTestKindDescriptor::c_class.GetInstanceCount(), 0u);
    for (uint32_t u : XBaseResourceDescriptor::c_uSectionInstanceCount)
        EXPECT_EQ(u, 0u);
}

std::vector<uint8_t> MakeArchive(const std::vector<std::pair<GUID, XContainer*>>& objects)
{
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    for (const auto& [type, pObject] : objects)
        pList->AddObject(type, pObject);
    // Starts as a failure, so a SaveGraph that didn't set it would be caught.
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return bytes;
}

void ExpectANewInstanceStartsAtTheOrigin(IXGraphicalResourceManager* pManager, const char* pszName,
                                         const char* pszLayers)
{
    IXResourceInstance* pFirst = nullptr;
    ASSERT_EQ(pManager->CreateInstance(pszName, &pFirst, pszLayers, false), S_OK);
    // Each value differs from its default, so a component that isn't reset shows.
    pFirst->SetPosition({1, 2, 3}, false);
    pFirst->SetRotation({0.5f, 0.25f, 0.125f}, false);
    pFirst->SetScale({2, 3, 4}, false);
    const int16_t nSlot = pFirst->GetPoolIndex();
    pFirst->Release();
    IXResourceInstance* pInstance = nullptr;
    ASSERT_EQ(pManager->CreateInstance(pszName, &pInstance, pszLayers, false), S_OK);
    // Without the same slot the checks below would look at an untouched instance and prove
    // nothing.
    EXPECT_EQ(pInstance->GetPoolIndex(), nSlot);
    const auto expectVector = [](const XVector3f& v, float x, float y, float z, const char* pszWhat) {
        EXPECT_EQ(v.x, x) << pszWhat;
        EXPECT_EQ(v.y, y) << pszWhat;
        EXPECT_EQ(v.z, z) << pszWhat;
    };
    expectVector(*pInstance->GetPosition(), 0, 0, 0, "position");
    expectVector(*pInstance->GetRotation(), 0, 0, 0, "rotation");
    expectVector(*pInstance->GetScale(), 1, 1, 1, "scale");
    XTransform* pTransform = static_cast<XGraphBasedInstance*>(pInstance)->GetRootTransform();
    // Not an ASSERT, which would return here and skip the Release at the end.
    EXPECT_NE(pTransform, nullptr);
    if (pTransform)
    {
        expectVector(pTransform->m_Translate, 0, 0, 0, "root translate");
        expectVector(pTransform->m_Rotate, 0, 0, 0, "root rotate");
        expectVector(pTransform->m_Scale, 1, 1, 1, "root scale");
    }
    pInstance->Release();
}

std::vector<uint8_t> FuzzSeedBundle(const char* pszFile, const std::function<std::vector<uint8_t>()>& makeBundle)
{
    const std::string path = std::string(QOR_TEST_DATA_DIR) + "/fuzz/grm_bundle/" + pszFile;
    if (std::getenv("QOR_WRITE_SEEDS"))
    {
        const std::vector<uint8_t> bytes = makeBundle();
        // The stream is a temporary, closed at the end of this statement, so the read below sees
        // the complete file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        ADD_FAILURE() << path;
    return bytes;
}

XTestKindInstance* NewTestInstance(IXGraphicalResourceManager* pManager, const char* pszName, const char* pszLayers,
                                   bool bRealTime)
{
    IXResourceInstance* pInstance = nullptr;
    if (XFAILED(pManager->CreateInstance(pszName, &pInstance, pszLayers, bRealTime)))
        return nullptr;
    // The caller owns the reference that CreateInstance gave.
    return GrmInstanceCast<XTestKindInstance>(pInstance);
}
