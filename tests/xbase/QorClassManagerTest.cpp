#include "xbase/QorClassManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorClass.h"
#include "xbase/QorObject.h"
#include "xbase/Rezur.h"

namespace
{
std::vector<std::string> g_Events;

int32_t RecordInit(QorClass* pClass)
{
    g_Events.push_back(std::string("init ") + pClass->GetClassName());
    return 0;
}
int32_t FailInit(QorClass*)
{
    g_Events.push_back("fail");
    return -5;
}

class XObserver : public QorObject<IQorClassObserver, QOR::OnHeapNoDestroy>
{
    QOR_DECLARE_OBJECT(XObserver)
    QOR_BEGIN_INTERFACE_MAP(XObserver)
        QOR_INTERFACE_ENTRY(IQorClassObserver)
    QOR_END_INTERFACE_MAP()
public:
    HRESULT OnClassInitialised(QorClass* pClass) override
    {
        g_Events.push_back(std::string("observer ") + pClass->GetClassName());
        return S_OK;
    }
    uint32_t Refs() const { return QorGetRefCount(); }
};

struct SlotReceiver : sigslot::has_slots<>
{
    void OnClass(const QorClass* pClass) { g_Events.push_back(std::string("signal ") + pClass->GetClassName()); }
};

constexpr GUID c_RootGuid = {0xAAAA0001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Classes of a small family: root <- middle <- leaf, plus loose ones.
struct Family
{
    TypeRecord rRoot = {"TRoot", 0, 8, &c_RootGuid, nullptr, 0, 0, nullptr, nullptr};
    TypeRecord rMiddle = {"TMiddle", 0, 8, nullptr, nullptr, 0, 0, nullptr, nullptr};
    TypeRecord rLeaf = {"TLeaf", 0, 8, nullptr, nullptr, 0, 0, nullptr, nullptr};
    QorClass root{&rRoot, &root, nullptr, QorClass::kCategoryClass, &RecordInit};
    QorClass middle{&rMiddle, &root, nullptr, QorClass::kCategoryClass, &RecordInit};
    QorClass leaf{&rLeaf, &middle, nullptr, QorClass::kCategoryClass, &RecordInit};
};

std::vector<QorClass*> ListOf(QorClass* pHead)
{
    std::vector<QorClass*> v;
    for (QorClass* p = pHead; p; p = p->GetNextClass())
        v.push_back(p);
    return v;
}

class QorClassManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorClassManager::Shutdown();
        g_Events.clear();
    }
    void TearDown() override
    {
        QorClassManager::ClearObservers();
        QorClassManager::Shutdown();
    }
};
} // namespace

TEST_F(QorClassManagerTest, TakeOverKeepsRegistrationOrderAndRegistersGuids)
{
    Family f;
    TypeRecord rOld = {"TOld", 0, 8, nullptr, nullptr, 0, 0, nullptr, nullptr};
    QorClass old(&rOld, &old, nullptr, 0, nullptr);
    QorRegisterClass(&old);
    EXPECT_EQ(QorClassManager::Initialise(), S_OK);

    QorRegisterClass(&f.root);
    QorRegisterClass(&f.middle);
    QorRegisterClass(&f.leaf);
    // Still only linked: not found by name.
    EXPECT_EQ(QorClassManager::FindClass("TRoot"), nullptr);
    EXPECT_EQ(QorClassManager::Initialise(), S_OK);
    EXPECT_EQ(ListOf(QorClassManager::GetPendingClasses()),
              (std::vector<QorClass*>{&f.leaf, &f.middle, &f.root, &old}));
    EXPECT_EQ(QorClassManager::GetFirstClass(), nullptr);
    EXPECT_TRUE(f.leaf.IsTakenOver());

    // Only the class with a GUID is known to the registry, as class and type.
    Rezur* pRezur = QorGetRezur();
    EXPECT_EQ(pRezur->FindClass(&c_RootGuid), &f.root);
    EXPECT_EQ(pRezur->FindType(&c_RootGuid), &f.root);
    EXPECT_EQ(pRezur->GetClassCount(), 1u);
}

TEST_F(QorClassManagerTest, EmptyTakeOverLeavesTheRegistryAlone)
{
    const bool bHadRegistry = Rezur::c_pRezur != nullptr;
    EXPECT_EQ(QorClassManager::Initialise(), S_OK);
    EXPECT_EQ(Rezur::c_pRezur != nullptr, bHadRegistry);
}

TEST_F(QorClassManagerTest, ParentsInitialiseFirstAndObserversAreTold)
{
    Family f;
    XObserver observer;
    SlotReceiver receiver;
    QorClassManager::AddObserver(&observer);
    QorClassManager::ClassRegistered().Connect(&receiver, &SlotReceiver::OnClass);
    QorRegisterClass(&f.leaf); // leaf first: order of registration must not matter
    QorRegisterClass(&f.middle);
    QorRegisterClass(&f.root);
    QorClassManager::Initialise();

    EXPECT_EQ(QorClass::Initialise(&f.leaf), 0);
    const std::vector<std::string> expected = {
        "init TRoot",   "observer TRoot",   "signal TRoot",   "init TMiddle", "observer TMiddle",
        "signal TMiddle", "init TLeaf",     "observer TLeaf", "signal TLeaf"};
    EXPECT_EQ(g_Events, expected);
    EXPECT_EQ(ListOf(QorClassManager::GetInitialisedClasses()),
              (std::vector<QorClass*>{&f.leaf, &f.middle, &f.root}));
    EXPECT_EQ(QorClassManager::GetPendingClasses(), nullptr);

    // Initialised before pending, case-sensitive.
    EXPECT_EQ(QorClassManager::FindClass("TMiddle"), &f.middle);
    EXPECT_EQ(QorClassManager::FindClass("tmiddle"), nullptr);

    // A second initialisation tells nobody.
    g_Events.clear();
    EXPECT_EQ(QorClass::Initialise(&f.leaf), 0);
    EXPECT_TRUE(g_Events.empty());
    QorClassManager::RemoveObserver(&observer);
}

TEST_F(QorClassManagerTest, FailingSetUpStopsTheChain)
{
    TypeRecord rBad = {"TBad", 0, 8, nullptr, nullptr, 0, 0, nullptr, nullptr};
    TypeRecord rChild = {"TChild", 0, 8, nullptr, nullptr, 0, 0, nullptr, nullptr};
    QorClass bad(&rBad, &bad, nullptr, 0, &FailInit);
    QorClass child(&rChild, &bad, nullptr, 0, &RecordInit);
    XObserver observer;
    QorClassManager::AddObserver(&observer);
    QorRegisterClass(&bad);
    QorRegisterClass(&child);
    QorClassManager::Initialise();

    EXPECT_EQ(QorClass::Initialise(&child), -5);
    EXPECT_FALSE(bad.IsInitialised());
    EXPECT_FALSE(child.IsInitialised());
    EXPECT_EQ(g_Events, (std::vector<std::string>{"fail"}));
    // The failed class sits in the initialised list once, even when retried.
    EXPECT_EQ(QorClass::Initialise(&bad), -5);
    EXPECT_EQ(ListOf(QorClassManager::GetInitialisedClasses()), (std::vector<QorClass*>{&bad}));
    // The loop over pending classes ends although the child cannot start.
    QorClassManager::InitialiseAll();
    EXPECT_TRUE(QorClassManager::IsListed(&child));
    EXPECT_FALSE(child.IsInitialised());
    QorClassManager::RemoveObserver(&observer);
}

TEST_F(QorClassManagerTest, CreateWithoutCreateFunctionIsReported)
{
    Family f;
    QorRegisterClass(&f.root);
    QorClassManager::Initialise();
    {
        AssertCatcher catcher;
        EXPECT_EQ(f.root.CreateInstance(), nullptr); // no create function
        EXPECT_TRUE(catcher.Saw("m_pfnCreateInstance"));
    }
    EXPECT_FALSE(f.root.IsInitialised());
}

TEST_F(QorClassManagerTest, ObserversHoldReferences)
{
    XObserver a, b;
    QorClassManager::AddObserver(&a);
    QorClassManager::AddObserver(&b);
    QorClassManager::AddObserver(&a);
    EXPECT_EQ(a.Refs(), 2u);
    QorClassManager::RemoveObserver(&a); // removes both entries
    EXPECT_EQ(QorClassManager::GetObserverCount(), 1u);
    EXPECT_EQ(a.Refs(), 0u);
    EXPECT_EQ(b.Refs(), 1u);
    QorClassManager::ClearObservers();
    EXPECT_EQ(b.Refs(), 0u);
}

TEST_F(QorClassManagerTest, ShutdownEmptiesTheLists)
{
    Family f;
    QorRegisterClass(&f.root);
    QorRegisterClass(&f.middle);
    QorClassManager::Initialise();
    QorClass::Initialise(&f.root);
    EXPECT_EQ(QorGetRezur()->FindClass(&c_RootGuid), &f.root);
    QorClassManager::Shutdown();
    EXPECT_EQ(QorClassManager::GetPendingClasses(), nullptr);
    EXPECT_EQ(QorClassManager::GetInitialisedClasses(), nullptr);
    EXPECT_FALSE(QorClassManager::IsListed(&f.root));
    QorClassManager::Shutdown(); // again: nothing to do
    {
        AssertCatcher catcher;
        QorRegisterClass(nullptr);
        EXPECT_TRUE(catcher.Saw("QorIsValidAddress"));
        EXPECT_EQ(QorClassManager::FindClass(nullptr), nullptr);
        EXPECT_TRUE(catcher.Saw("QorStrcmp does not handle NULL strings"));
    }
}

// A class set up before the engine starts (the action system does so for
// its classes when no engine runs) is linked as initialised without the
// registry hearing of it; the registration of its unit passes over it. The
// engine's start takes it over where it sits, so it can be made by its id.
TEST_F(QorClassManagerTest, AClassSetUpBeforeTheStartIsTakenOverWhenTheEngineStarts)
{
    Family f;
    constexpr GUID c_LateGuid = {0xAAAA0002, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    TypeRecord rLate = {"TLate", 0, 8, &c_LateGuid, nullptr, 0, 0, nullptr, nullptr};
    QorClass late(&rLate, &late, nullptr, QorClass::kCategoryClass, nullptr);

    EXPECT_EQ(QorClass::Initialise(&f.root), 0);
    EXPECT_EQ(ListOf(QorClassManager::GetInitialisedClasses()), std::vector<QorClass*>{&f.root});
    EXPECT_FALSE(f.root.IsTakenOver());
    // Registered after its set-up: left where it is (linking it again
    // would cut the initialised list off behind it).
    QorRegisterClass(&f.leaf);
    QorRegisterClass(&f.root);
    QorRegisterClass(&f.middle);
    EXPECT_EQ(ListOf(QorClassManager::GetFirstClass()), (std::vector<QorClass*>{&f.middle, &f.leaf}));
    // A class of the start-up list set up before the start leaves that list
    // whole.
    EXPECT_EQ(QorClass::Initialise(&f.middle), 0);
    EXPECT_EQ(ListOf(QorClassManager::GetFirstClass()), std::vector<QorClass*>{&f.leaf});
    EXPECT_EQ(ListOf(QorClassManager::GetInitialisedClasses()), (std::vector<QorClass*>{&f.middle, &f.root}));

    EXPECT_EQ(QorClassManager::Initialise(), S_OK);
    EXPECT_TRUE(f.root.IsTakenOver());
    EXPECT_TRUE(f.middle.IsTakenOver());
    EXPECT_EQ(QorGetRezur()->FindClass(&c_RootGuid), &f.root);
    EXPECT_EQ(ListOf(QorClassManager::GetPendingClasses()), std::vector<QorClass*>{&f.leaf});
    EXPECT_EQ(ListOf(QorClassManager::GetInitialisedClasses()), (std::vector<QorClass*>{&f.middle, &f.root}));

    // While the engine runs such a class is taken over at once.
    EXPECT_EQ(QorClass::Initialise(&late), 0);
    EXPECT_TRUE(late.IsTakenOver());
    EXPECT_EQ(QorGetRezur()->FindClass(&c_LateGuid), &late);

    // After the engine's end the registry knows none of them, nor do they
    // say they are taken over.
    QorClassManager::Shutdown();
    EXPECT_FALSE(f.root.IsTakenOver());
    EXPECT_EQ(QorGetRezur()->FindClass(&c_RootGuid), nullptr);
}

TEST(QorClassTest, ClassObjectsAreStaticPublishers)
{
    QorClass& meta = QorClass::c_class;
    EXPECT_EQ(meta.AddRef(), 1u);
    EXPECT_EQ(meta.Release(), 1u);
    EXPECT_EQ(meta.GetClass(), &QorClass::c_class);
    EXPECT_EQ(meta.GetCategory(), static_cast<uint32_t>(QorClass::kCategoryMetaclass));
    EXPECT_STREQ(meta.GetClassName(), "QorClass");
    EXPECT_TRUE(meta.IsRoot());

    void* pOut = nullptr;
    ASSERT_EQ(meta.QueryInterface(IID_IXPublisher, &pOut), S_OK);
    EXPECT_EQ(pOut, static_cast<IXPublisher*>(&meta));
    EXPECT_EQ(static_cast<IXPublisher*>(pOut)->Publish(1, 2), E_FAIL);
    ASSERT_EQ(meta.QueryInterface(IID_IXUnknown, &pOut), S_OK);
    EXPECT_EQ(pOut, static_cast<IXCallbackPublisher*>(&meta));
    EXPECT_EQ(meta.QueryInterface(IID_IXTypedObject, &pOut), E_NOINTERFACE);
}

// A null or misaligned class object is reported with the registration's
// fixed text and not linked.
TEST(QorClassRegistration, RefusesNullAndMisalignedClassObjects)
{
    QorClass* pFirst = QorClassManager::GetFirstClass();
    alignas(QorClass) static unsigned char s_aBytes[sizeof(QorClass) + alignof(QorClass)];
    for (QorClass* pBad : {static_cast<QorClass*>(nullptr), reinterpret_cast<QorClass*>(s_aBytes + 1)})
    {
        AssertCatcher catcher;
        QorRegisterClass(pBad);
        EXPECT_TRUE(catcher.Saw("((pClass) != 0) && QorIsValidAddress((pClass), sizeof(QorClass), false)"));
        EXPECT_EQ(QorClassManager::GetFirstClass(), pFirst);
    }
}
