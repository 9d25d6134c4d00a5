/*
 * Tests the registry that QorGetRezur returns: creating objects by class GUID, looking up classes
 * and types, keeping singletons and holding itself alive. The fixture registers a unit of test
 * classes before it initialises the class manager, and tears both manager and registry down after
 * each test. Test objects count themselves in g_nAlive, which must be back at 0 once the registry
 * has gone. The last two tests work without the fixture and create and drop the registry by hand.
 */
#include "xbase/Rezur.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
constexpr GUID IID_ITestWidget = {0x5D0C1E2F, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
constexpr GUID CLSID_XTestBase = {0x10000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID CLSID_XTestWidget = {0x10000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
// Ordered so that the holder comes after what it holds: its release only
// frees the other one in a later pass.
constexpr GUID CLSID_XHeld = {0x20000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID CLSID_XHolder = {0x20000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID CLSID_XUnused = {0x20000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
// No class is registered under this GUID; the failure cases ask for it.
constexpr GUID CLSID_XMissing = {0x30000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

XUnit g_RezurTestUnit = {"RezurTest", nullptr, nullptr, nullptr, 0, nullptr, false, false};
// Raised by the constructors and lowered by the destructors of the test classes, so a leaked
// object shows up as a value above 0.
int g_nAlive = 0;
} // namespace

class ITestWidget : public IXTypedObject
{
public:
    // Tells which class was really created: XTestBase answers 1, XTestWidget 2.
    virtual int Value() = 0;
};
QOR_DECLARE_IID(ITestWidget, IID_ITestWidget);

// Answers IXTypedObject through its ITestWidget base. XTestWidget has no entry for that interface
// and reaches this one through its chain entry, which the chain case in
// CreateInstanceWithInterface relies on.
class XTestBase : public QorObject<ITestWidget, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XTestBase)
    QOR_BEGIN_INTERFACE_MAP(XTestBase)
        QOR_INTERFACE_ENTRY(ITestWidget)
        QOR_INTERFACE_ENTRY2(IXTypedObject, ITestWidget)
    QOR_END_INTERFACE_MAP()
public:
    XTestBase() { ++g_nAlive; }
    ~XTestBase() override { --g_nAlive; }
    int Value() override { return 1; }
};
// The second argument names the parent class; a class at the root names itself, while XTestWidget
// below names XTestBase.
QOR_IMPLEMENT_CLASS(XTestBase, XTestBase, &CLSID_XTestBase, &g_RezurTestUnit)

class XTestWidget : public XTestBase
{
    QOR_DECLARE_CLASS(XTestWidget)
    QOR_BEGIN_INTERFACE_MAP(XTestWidget)
        QOR_INTERFACE_ENTRY(ITestWidget)
        QOR_INTERFACE_ENTRY_CHAIN(XTestBase)
    QOR_END_INTERFACE_MAP()
public:
    int Value() override { return 2; }
};
QOR_IMPLEMENT_CLASS(XTestWidget, XTestBase, &CLSID_XTestWidget, &g_RezurTestUnit)

// A singleton class in the usual form: the creating function registers the
// instance and swaps itself for a function that returns it; the final release
// swaps back.
template <const GUID* pClsid>
class XTestSingleton : public QorObject<IXTypedObject, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XTestSingleton)
    QOR_BEGIN_INTERFACE_MAP(XTestSingleton)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()
public:
    XTestSingleton() { ++g_nAlive; }
    ~XTestSingleton() override
    {
        --g_nAlive;
        // The reference to the held object is given back here and not earlier, so a held singleton
        // stays in use until its holder is destroyed.
        if (m_pHeld)
            m_pHeld->Release();
    }
    static IXUnknown* Create()
    {
        // Counts real creations; calls answered by Existing leave it alone.
        ++c_nCreated;
        IXUnknown* p = QorCreateObject<XTestSingleton>();
        // A plain pointer without a reference. The object is born with count 0, and what keeps it
        // alive is the reference the registry holds from the registration on.
        c_pInstance = p;
        QorGetRezur()->RegisterSingleton(*pClsid, p);
        c_class.SetCreateFunction(&Existing);
        return p;
    }
    // Adds no reference; the pointer is good until QorFinalRelease clears it.
    static IXUnknown* Existing() { return c_pInstance; }
    // Undoes what Create set up when the last reference goes. Both statics are reset before the
    // base version runs, because the object is destroyed there. Without the swap back to Create,
    // the next request would get the null pointer from Existing.
    void QorFinalRelease(QorClass* pClass)
    {
        c_pInstance = nullptr;
        c_class.SetCreateFunction(&Create);
        QorObject<IXTypedObject, QOR::OnHeap>::QorFinalRelease(pClass);
    }
    // Owns one reference when set: whoever stores a pointer here must have called AddRef for it.
    IXUnknown* m_pHeld = nullptr;
    static inline IXUnknown* c_pInstance = nullptr;
    static inline int c_nCreated = 0;
};

typedef XTestSingleton<&CLSID_XHeld> XHeld;
typedef XTestSingleton<&CLSID_XHolder> XHolder;
typedef XTestSingleton<&CLSID_XUnused> XUnused;
// The class macro is not used for the template, so each of the three singleton types gets its
// record and class object as explicit specialisations.
template <>
const TypeRecord XHeld::c_record = {"XHeld", 0, sizeof(XHeld), &CLSID_XHeld, &g_RezurTestUnit, 0, 0, nullptr, nullptr};
// Names itself as parent, as a root class does, and starts with Create so that the first request
// makes the instance.
template <>
QorClass XHeld::c_class(&XHeld::c_record, &XHeld::c_class, &XHeld::Create, QorClass::kCategorySingleton, nullptr);
template <>
const TypeRecord XHolder::c_record = {"XHolder", 0, sizeof(XHolder), &CLSID_XHolder, &g_RezurTestUnit, 0, 0,
                                      nullptr, nullptr};
template <>
QorClass XHolder::c_class(&XHolder::c_record, &XHolder::c_class, &XHolder::Create, QorClass::kCategorySingleton,
                          nullptr);
template <>
const TypeRecord XUnused::c_record = {"XUnused", 0, sizeof(XUnused), &CLSID_XUnused, &g_RezurTestUnit, 0, 0,
                                      nullptr, nullptr};
template <>
QorClass XUnused::c_class(&XUnused::c_record, &XUnused::c_class, &XUnused::Create, QorClass::kCategorySingleton,
                          nullptr);

namespace
{
class RezurTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the class manager; the registrations below
        // have to be in place before Initialise runs.
        QorClassManager::Shutdown();
        g_nAlive = 0;
        QorRegisterUnitClasses(&g_RezurTestUnit, nullptr);
        // The singleton classes are written without the implementing macro, so they are handed
        // over one by one.
        QorRegisterClass(&XHeld::c_class);
        QorRegisterClass(&XHolder::c_class);
        QorRegisterClass(&XUnused::c_class);
        QorClassManager::Initialise();
        // Borrowed, with no reference taken by the fixture: the pointer is dead once TearDown has
        // dropped the registry.
        m_pRezur = QorGetRezur();
    }
    void TearDown() override
    {
        // The class manager's reference and the registry's own, which
        // engine shut-down drops, are the last: the registry goes and takes
        // the singletons still registered with it.
        QorClassManager::Shutdown();
        // The manager's shut-down must not end the registry, which still has its own reference;
        // the next call drops that one.
        EXPECT_NE(Rezur::c_pRezur, nullptr);
        Rezur::ReleaseOwnReference();
        EXPECT_EQ(Rezur::c_pRezur, nullptr);
        EXPECT_EQ(g_nAlive, 0);
    }
    Rezur* m_pRezur = nullptr;
};
} // namespace

TEST_F(RezurTest, CreatesByClassGuidWithCountZero)
{
    IXUnknown* pUnk = m_pRezur->CreateInstance(CLSID_XTestWidget);
    ASSERT_NE(pUnk, nullptr);
    // The class and its parent were initialised on the way.
    EXPECT_TRUE(XTestWidget::c_class.IsInitialised());
    EXPECT_TRUE(XTestBase::c_class.IsInitialised());
    EXPECT_EQ(XTestWidget::c_class.GetInstanceCount(), 1u);
    // An instance counts for its exact class, not for the parent as well.
    EXPECT_EQ(XTestBase::c_class.GetInstanceCount(), 0u);
    // AddRef returns the count before the call, while Release returns the count after it. So the
    // pair goes from 0 to 1 and back, and the release destroys the object.
    EXPECT_EQ(pUnk->AddRef(), 0u); // born with count 0
    EXPECT_EQ(static_cast<ITestWidget*>(pUnk)->Value(), 2);
    EXPECT_EQ(pUnk->Release(), 0u);
    EXPECT_EQ(XTestWidget::c_class.GetInstanceCount(), 0u);
    EXPECT_EQ(g_nAlive, 0);
}

TEST_F(RezurTest, CreateInstanceWithInterface)
{
    struct Case
    {
        const char* pszName;
        const GUID* pClsid;
        const GUID* pIid;
        HRESULT hrExpected;
    };
    const Case aCases[] = {
        {"interface found", &CLSID_XTestWidget, &IID_ITestWidget, S_OK},
        {"found through the chain", &CLSID_XTestWidget, &IID_IXTypedObject, S_OK},
        {"interface missing", &CLSID_XTestWidget, &IID_IRezur, E_NOINTERFACE},
        {"class not registered", &CLSID_XMissing, &IID_ITestWidget, E_FAIL},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A start value other than null shows that a failing call clears the output and does not
        // just leave it alone.
        void* pOut = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_pRezur->CreateInstance(*c.pClsid, *c.pIid, &pOut), c.hrExpected);
        if (c.hrExpected == S_OK)
        {
            ASSERT_NE(pOut, nullptr);
            EXPECT_EQ(static_cast<IXUnknown*>(pOut)->Release(), 0u); // the query's reference was the only one
        }
        else
            EXPECT_EQ(pOut, nullptr);
        EXPECT_EQ(g_nAlive, 0); // nothing left alive either way
    }
}

TEST_F(RezurTest, ClassesAndTypesByGuidAndIndex)
{
    EXPECT_EQ(m_pRezur->FindClass(&CLSID_XTestWidget), &XTestWidget::c_class);
    // A class is also found as a type, and both lookups give the same object.
    EXPECT_EQ(m_pRezur->FindType(&CLSID_XTestWidget), &XTestWidget::c_class);
    EXPECT_EQ(m_pRezur->ResolveClass(&CLSID_XTestBase), &XTestBase::c_class);
    EXPECT_EQ(m_pRezur->ResolveClassByName("XTestWidget"), &XTestWidget::c_class);
    EXPECT_EQ(m_pRezur->FindClass(&CLSID_XMissing), nullptr);

    // Index order is GUID byte order.
    const uint32_t n = m_pRezur->GetClassCount();
    // The fixture registers five classes itself: two widgets and three singletons. Other classes
    // may add to that, hence a lower bound.
    ASSERT_GE(n, 5u);
    // The comparison is strict, so two classes under one GUID would fail here too.
    for (uint32_t i = 1; i < n; ++i)
        EXPECT_LT(*m_pRezur->GetClassByIndex(i - 1)->GetClassGuid(), *m_pRezur->GetClassByIndex(i)->GetClassGuid());
    // The count is one past the last valid index; asking for it gives null.
    EXPECT_EQ(m_pRezur->GetClassByIndex(n), nullptr);
    EXPECT_EQ(m_pRezur->GetTypeByIndex(m_pRezur->GetTypeCount()), nullptr);

    EXPECT_EQ(m_pRezur->UnregisterClass(&XTestBase::c_class), S_OK);
    // Unregistering a class also takes it out of the type lookup, and a second attempt fails
    // because nothing is left to remove.
    EXPECT_EQ(m_pRezur->FindType(&CLSID_XTestBase), nullptr);
    EXPECT_EQ(m_pRezur->UnregisterClass(&XTestBase::c_class), E_FAIL);
}

TEST_F(RezurTest, SingletonsAreCreatedOnceAndReleasedWhenUnused)
{
    // The counter is static and outlives a test, so it is reset to make the numbers below
    // independent of test order.
    XHeld::c_nCreated = 0;
    IXUnknown* pFirst = m_pRezur->GetSingleton(CLSID_XHeld);
    ASSERT_NE(pFirst, nullptr);
    // GetSingleton adds no reference for the caller; a caller that wants to keep the object calls
    // AddRef, as the test does below.
    EXPECT_EQ(m_pRezur->GetSingleton(CLSID_XHeld), pFirst);
    EXPECT_EQ(XHeld::c_nCreated, 1);

    // Held by the test too: not released.
    pFirst->AddRef();
    EXPECT_EQ(m_pRezur->ReleaseSingleton(CLSID_XHeld), 1);
    EXPECT_EQ(m_pRezur->GetSingletonCount(), 1u);
    pFirst->Release();
    EXPECT_EQ(m_pRezur->ReleaseSingleton(CLSID_XHeld), S_OK);
    EXPECT_EQ(m_pRezur->GetSingletonCount(), 0u);
    EXPECT_EQ(m_pRezur->ReleaseSingleton(CLSID_XHeld), E_FAIL);
    EXPECT_EQ(g_nAlive, 0);

    // The class is back to creating: a new one comes next time.
    EXPECT_NE(m_pRezur->GetSingleton(CLSID_XHeld), nullptr);
    // One creation before the release and one after it. This second instance is left to the
    // registry, which frees it at teardown.
    EXPECT_EQ(XHeld::c_nCreated, 2);
}

TEST_F(RezurTest, UnusedSingletonsGoOverSeveralPasses)
{
    // Holder keeps a reference to Held; a caller keeps Unused.
    IXUnknown* pHeld = m_pRezur->GetSingleton(CLSID_XHeld);
    IXUnknown* pHolder = m_pRezur->GetSingleton(CLSID_XHolder);
    IXUnknown* pUnused = m_pRezur->GetSingleton(CLSID_XUnused);
    pHeld->AddRef();
    // The reference added above now belongs to the holder, whose destructor releases it. The two
    // casts walk down from IXUnknown through IXTypedObject to the concrete class.
    static_cast<XHolder*>(static_cast<IXTypedObject*>(pHolder))->m_pHeld = pHeld;
    pUnused->AddRef();
    EXPECT_EQ(g_nAlive, 3);

    // Counts before the call are Held 2, Holder 1 and Unused 2. The first pass meets Held while it
    // is still in use, then frees Holder, which takes Held down to 1. The next pass frees Held.
    // Unused keeps its caller's reference and is the one object left.
    EXPECT_EQ(m_pRezur->ReleaseUnusedSingletons(), S_OK);
    EXPECT_EQ(g_nAlive, 1);
    EXPECT_EQ(m_pRezur->GetSingletonCount(), 1u);
    EXPECT_EQ(m_pRezur->GetSingleton(CLSID_XUnused), pUnused);
    pUnused->Release(); // the registry's reference remains; teardown frees it
}

TEST_F(RezurTest, NamesAndSingletonRegistration)
{
    XString str;
    EXPECT_EQ(m_pRezur->GetHostName(&str), S_OK);
    EXPECT_STREQ(str, "localhost");
    EXPECT_EQ(m_pRezur->GetUserName(&str), S_OK);
    EXPECT_STREQ(str, "");
    EXPECT_EQ(m_pRezur->GetApplicationName(&str), S_OK);
    EXPECT_STREQ(str, "");
    m_pRezur->SetApplicationName(XString("Game"));
    m_pRezur->GetApplicationName(&str);
    EXPECT_STREQ(str, "Game");

    XString strUser;
    // The name depends on the account that runs the test, so just its length is checked.
    EXPECT_EQ(QorGetSystemUserName(&strUser), S_OK);
    EXPECT_GT(strUser.GetLength(), 0u);
    EXPECT_LE(strUser.GetLength(), 64u);

    // An unknown GUID is an ordinary failure; the null pointer below fails as well but is also
    // reported as an assertion.
    EXPECT_EQ(m_pRezur->UnregisterSingleton(CLSID_XMissing, static_cast<IRezur*>(m_pRezur)), E_FAIL);
    AssertCatcher catcher;
    EXPECT_EQ(m_pRezur->UnregisterSingleton(CLSID_XMissing, nullptr), E_FAIL);
    EXPECT_TRUE(catcher.Saw("pUnk != 0"));
}

TEST(RezurLifeTest, SecondRegistryIsReported)
{
    QorClassManager::Shutdown();
    Rezur* pFirst = QorGetRezur();
    // The test's own reference keeps the first registry alive while c_pRezur points elsewhere.
    pFirst->AddRef();
    {
        AssertCatcher catcher;
        Rezur* pSecond = new Rezur();
        EXPECT_TRUE(catcher.Saw("c_pRezur == 0"));
        // The new registry takes over the global pointer although the assertion has fired, so the
        // release below ends the second one and not the first.
        EXPECT_EQ(Rezur::c_pRezur, pSecond);
        Rezur::ReleaseOwnReference();
        EXPECT_EQ(Rezur::c_pRezur, nullptr);
    }
    // Puts the first registry back by hand, since ReleaseOwnReference works on whichever one the
    // global pointer names.
    Rezur::c_pRezur = pFirst;
    pFirst->Release();
    EXPECT_EQ(Rezur::c_pRezur, pFirst); // it still holds itself
    Rezur::ReleaseOwnReference();
    EXPECT_EQ(Rezur::c_pRezur, nullptr);
}

TEST(RezurLifeTest, AQueryAndReleaseBeforeStartUpLeavesTheRegistry)
{
    // A user that asks the registry for an interface and releases it before
    // any engine start-up must not take it to 0: it holds itself.
    QorClassManager::Shutdown();
    // Drops a registry that an earlier test may have left, so that the next line starts with a new
    // one.
    Rezur::ReleaseOwnReference();
    Rezur* pRezur = QorGetRezur();
    IXTypeResolver* pResolver = nullptr;
    ASSERT_EQ(QorQueryInterface(static_cast<IRezur*>(pRezur), &pResolver), S_OK);
    // The query added one reference and this takes it off again; the registry's own reference is
    // what keeps the count above 0.
    pResolver->Release();
    EXPECT_EQ(Rezur::c_pRezur, pRezur);
    EXPECT_EQ(QorGetRezur(), pRezur);
    Rezur::ReleaseOwnReference();
    Rezur::ReleaseOwnReference(); // once only
    EXPECT_EQ(Rezur::c_pRezur, nullptr);
}
