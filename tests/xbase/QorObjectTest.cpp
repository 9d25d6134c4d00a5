/*
 * Pins down the object model: memory layout, interface queries through tables, reference counting
 * under each policy, the per-class list of live instances, checked casts and class registration.
 * Objects come from a class's CreateInstance with a count of 0, so a test takes a reference before
 * it uses calls that add and release, and the last release ends the object where its policy says
 * so. Two global counters record destructions and final releases. The class objects are static and
 * shared by all tests here, so a test must leave their instance lists empty and their settings as
 * found.
 */
#include "xbase/QorObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
constexpr GUID IID_ITestShape = {0x71FF0AB8, 0x1BB8, 0x48F7, {0xB2, 0xE0, 0xAA, 0x7E, 0xA8, 0x86, 0xB1, 0x76}};
constexpr GUID IID_ITestColour = {0x0FA2C829, 0x55A0, 0x46B0, {0x94, 0x27, 0xEB, 0x16, 0x04, 0x52, 0xD0, 0x90}};
constexpr GUID IID_ITestExtra = {0xE1A2839F, 0x89C6, 0x4B1D, {0xB3, 0x7B, 0x8A, 0x2A, 0x2F, 0x20, 0xBF, 0xC2}};
constexpr GUID IID_ITestMissing = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
} // namespace

class ITestShape : public IXTypedObject
{
public:
    virtual int Sides() = 0;
};
QOR_DECLARE_IID(ITestShape, IID_ITestShape);

// Derives straight from IXUnknown, which gives XTestSquare two IXUnknown bases. A cast from
// IXUnknown* to the class must therefore name ITestShape first, or it is ambiguous.
class ITestColour : public IXUnknown
{
public:
    virtual int Colour() = 0;
};
QOR_DECLARE_IID(ITestColour, IID_ITestColour);

namespace
{
XUnit g_ObjectTestUnit = {"ObjectTest", nullptr, nullptr, nullptr, 0, nullptr, false, false};
// Atomic: objects are also destroyed on other threads (the live-instance
// test), and ThreadSanitizer runs must stay clean.
std::atomic<int> g_nDestroyed{0};
// Counted apart from destructions because an XOnStack object gets the final release at count 0 and
// yet is not destroyed.
std::atomic<int> g_nFinalReleases{0};
} // namespace

// A heap object with two interfaces.
class XTestSquare : public QorObject<ITestShape, QOR::OnHeap>, public ITestColour
{
    // IXTypedObject is reached through ITestShape, so both queries give the same pointer.
    // IXUnknown has no entry; a query for it yields the pointer of the first one.
    QOR_DECLARE_CLASS(XTestSquare)
    QOR_BEGIN_INTERFACE_MAP(XTestSquare)
        QOR_INTERFACE_ENTRY(ITestShape)
        QOR_INTERFACE_ENTRY(ITestColour)
        QOR_INTERFACE_ENTRY2(IXTypedObject, ITestShape)
    QOR_END_INTERFACE_MAP()
public:
    ~XTestSquare() override { ++g_nDestroyed; }
    int Sides() override { return 4; }
    int Colour() override { return 7; }
};
QOR_IMPLEMENT_CLASS(XTestSquare, XTestSquare, nullptr, &g_ObjectTestUnit)

// Derived class: extends its table with the base's through the chain entry,
// after a blind creator that answers nothing.
HRESULT PositiveCreator(void*, REFGUID, void**, uintptr_t)
{
    // S_FALSE is a success code, yet no pointer was stored, so the walk must not take it for a
    // match.
    return S_FALSE;
}
// The entry's data value is the result to return, so one function serves several entries. The
// entries cast the code to uint32_t first, which keeps it from being sign-extended on its way into
// uintptr_t; the cast here restores the negative HRESULT.
HRESULT FailingCreator(void*, REFGUID, void**, uintptr_t dw)
{
    return static_cast<HRESULT>(dw);
}

class XTestCube : public XTestSquare
{
    // Order matters. Entries with a null GUID are blind and are asked about any interface not
    // matched above them. The chain stands last, so that a query for ITestColour has to get past
    // both blind creators before it reaches the base's table.
    QOR_DECLARE_CLASS(XTestCube)
    QOR_BEGIN_INTERFACE_MAP(XTestCube)
        QOR_INTERFACE_ENTRY(ITestShape)
        QOR_INTERFACE_ENTRY_FUNC(nullptr, 0, &PositiveCreator)
        QOR_INTERFACE_ENTRY_FUNC(nullptr, static_cast<uint32_t>(E_FAIL), &FailingCreator)
        QOR_INTERFACE_ENTRY_FUNC(&IID_ITestExtra, static_cast<uint32_t>(E_OUTOFMEMORY), &FailingCreator)
        QOR_INTERFACE_ENTRY_CHAIN(XTestSquare)
    QOR_END_INTERFACE_MAP()
public:
    int Sides() override { return 6; }
};
QOR_IMPLEMENT_CLASS(XTestCube, XTestSquare, nullptr, &g_ObjectTestUnit)

// One class per remaining policy; each counts its destruction.
template <class Policy>
class XPolicyObject : public QorObject<ITestShape, Policy>
{
public:
    ~XPolicyObject() override { ++g_nDestroyed; }
    int Sides() override { return 3; }
};

// Each policy needs a class with its own name, class object and table, hence a macro.
// QorFinalRelease counts the call and then passes it on to the policy; without that second step a
// heap object would not be destroyed.
#define POLICY_CLASS(Name, Policy)                                  \
    class Name : public XPolicyObject<Policy>                       \
    {                                                               \
        QOR_DECLARE_CLASS(Name)                                     \
        QOR_BEGIN_INTERFACE_MAP(Name)                               \
            QOR_INTERFACE_ENTRY(ITestShape)                         \
        QOR_END_INTERFACE_MAP()                                     \
    public:                                                         \
        void QorFinalRelease(QorClass* pClass)                      \
        {                                                           \
            ++g_nFinalReleases;                                     \
            XPolicyObject<Policy>::QorFinalRelease(pClass);         \
        }                                                           \
    };                                                              \
    QOR_IMPLEMENT_CLASS(Name, Name, nullptr, &g_ObjectTestUnit)

POLICY_CLASS(XOnHeap, QOR::OnHeap)
POLICY_CLASS(XOnHeapWithID, QOR::OnHeapWithID)
POLICY_CLASS(XOnHeapNoDestroy, QOR::OnHeapNoDestroy)
POLICY_CLASS(XOnStack, QOR::OnStack)
POLICY_CLASS(XOnStackNoRefCnt, QOR::OnStackNoRefCnt)

TEST(QorObjectTest, HeaderFollowsTheInterfaceTable)
{
    // The root part sits right after the first table pointer, four fields.
    XTestSquare* p = static_cast<XTestSquare*>(static_cast<ITestShape*>(XTestSquare::c_class.CreateInstance()));
    // Both addresses are taken as bytes within one object, so the difference is the offset of the
    // root part: the size of one pointer.
    const char* pBase = reinterpret_cast<const char*>(static_cast<ITestShape*>(p));
    const char* pHeader = reinterpret_cast<const char*>(static_cast<Qor_IdObjectRootBase*>(p));
    EXPECT_EQ(pHeader - pBase, static_cast<ptrdiff_t>(sizeof(void*)));
    // Flag byte 0x02 (modified) over index 0, that is 0x02000000.
    EXPECT_EQ(p->m_uFlags, 2u << 24);
    EXPECT_EQ(p->m_uClassId, 0);
    // Takes the count from 0 to 1 and back, which frees the object.
    p->AddRef();
    p->Release();
}

TEST(QorObjectTest, QueryInterfaceRules)
{
    IXUnknown* pUnk = XTestSquare::c_class.CreateInstance();
    XTestSquare* pObj = static_cast<XTestSquare*>(static_cast<ITestShape*>(pUnk));
    pObj->AddRef(); // the test's own reference: count 1

    struct Case
    {
        const char* pszName;
        const GUID* pIid;
        HRESULT hrExpected;
        void* pExpected;
    };
    // ITestColour lies at another address in the object than ITestShape. Comparing as void* checks
    // that the query adjusted the pointer to the right base.
    const Case aCases[] = {
        {"root interface", &IID_IXUnknown, S_OK, static_cast<ITestShape*>(pObj)},
        {"first entry", &IID_ITestShape, S_OK, static_cast<ITestShape*>(pObj)},
        {"second interface", &IID_ITestColour, S_OK, static_cast<ITestColour*>(pObj)},
        {"reached through a base", &IID_IXTypedObject, S_OK, static_cast<ITestShape*>(pObj)},
        {"not listed", &IID_ITestMissing, E_NOINTERFACE, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A non-null start value shows that a failed query writes null itself.
        void* pOut = reinterpret_cast<void*>(1);
        EXPECT_EQ(pObj->QueryInterface(*c.pIid, &pOut), c.hrExpected);
        EXPECT_EQ(pOut, c.pExpected);
        // A successful query adds exactly one reference; a failed one none.
        EXPECT_EQ(pObj->QorGetRefCount(), c.pExpected ? 2u : 1u);
        // Gives back the query's reference, so each case starts again from count 1.
        if (pOut)
            static_cast<IXUnknown*>(pOut)->Release();
    }

    // With nowhere to store the pointer, a reference taken here could not be released by anyone,
    // so the count must stay at 1.
    EXPECT_EQ(pObj->QueryInterface(IID_ITestShape, nullptr), E_POINTER);
    EXPECT_EQ(pObj->QorGetRefCount(), 1u);

    ITestColour* pColour = nullptr;
    // The GUID is not passed: it follows from the type of the out pointer, as bound by
    // QOR_DECLARE_IID.
    ASSERT_EQ(QorQueryInterface(pUnk, &pColour), S_OK);
    EXPECT_EQ(pColour->Colour(), 7);
    pColour->Release();
    pObj->Release();
}

TEST(QorObjectTest, ChainedAndBlindEntries)
{
    XTestCube* pCube = static_cast<XTestCube*>(static_cast<ITestShape*>(XTestCube::c_class.CreateInstance()));
    pCube->AddRef();
    // The colour interface is only in the base's table: the walk passes a
    // blind creator that answers S_FALSE and one that fails, then the chain.
    ITestColour* pColour = nullptr;
    EXPECT_EQ(QorQueryInterface(static_cast<ITestShape*>(pCube), &pColour), S_OK);
    ASSERT_EQ(pColour, static_cast<ITestColour*>(pCube));
    pColour->Release();
    // A failing non-blind creator ends the query with its result.
    void* pOut = nullptr;
    // The blind creator's E_FAIL, met first, is passed over. The entry that names IID_ITestExtra
    // then returns E_OUTOFMEMORY, which the caller gets instead of E_NOINTERFACE.
    EXPECT_EQ(pCube->QueryInterface(IID_ITestExtra, &pOut), E_OUTOFMEMORY);
    EXPECT_EQ(pOut, nullptr);
    // Nothing anywhere: E_NOINTERFACE, count untouched.
    EXPECT_EQ(pCube->QueryInterface(IID_ITestMissing, &pOut), E_NOINTERFACE);
    EXPECT_EQ(pCube->QorGetRefCount(), 1u);
    pCube->Release();
}

TEST(QorObjectTest, BadTablesAreReported)
{
    // The second row is the bad one: a null GUID makes it blind, but it holds the marker for a
    // plain offset instead of a creator function. The last row, with a null function, ends the
    // table.
    static const _QOR_INTMAP_ENTRY aBlindPlain[] = {
        {&IID_ITestShape, 0, _QOR_SIMPLEMAPENTRY}, {nullptr, 0, _QOR_SIMPLEMAPENTRY}, {nullptr, 0, nullptr}};
    // The uncounted policy fits here: a query that succeeds adds a reference, and nothing has to
    // be released for this stack object.
    XOnStackNoRefCnt obj;
    AssertCatcher catcher;
    void* pOut = nullptr;
    // The report does not stop the call: the blind row still matches, so the result is S_OK.
    EXPECT_EQ(QorInternalQueryInterface(aBlindPlain, static_cast<ITestShape*>(&obj), IID_ITestColour, &pOut), S_OK);
    EXPECT_TRUE(catcher.Saw("!bBlind"));
    EXPECT_EQ(QorInternalQueryInterface(aBlindPlain, nullptr, IID_ITestColour, &pOut), E_NOINTERFACE);
    EXPECT_TRUE(catcher.Saw("pThis != 0"));
}

TEST(QorObjectTest, AddRefAndReleasePerPolicy)
{
    struct Case
    {
        const char* pszName;
        QorClass* pClass;
        bool bCounted;
        int nFinalReleases; // at count 0
        int nDestroyed;     // at count 0
    };
    // Only OnStack has different numbers in the last two columns. OnHeapNoDestroy counts like the
    // others, but nothing follows when it reaches 0.
    const Case aCases[] = {
        {"OnHeap", &XOnHeap::c_class, true, 1, 1},
        {"OnHeapWithID", &XOnHeapWithID::c_class, true, 1, 1},
        {"OnHeapNoDestroy", &XOnHeapNoDestroy::c_class, true, 0, 0},
        {"OnStack", &XOnStack::c_class, true, 1, 0},
        {"OnStackNoRefCnt", &XOnStackNoRefCnt::c_class, false, 0, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        g_nDestroyed = 0;
        g_nFinalReleases = 0;
        IXUnknown* p = c.pClass->CreateInstance();
        ASSERT_NE(p, nullptr);
        if (c.bCounted)
        {
            // AddRef returns the count before the call and Release the count after it: 0, 1 on the
            // way up, then 1, 0 on the way down.
            EXPECT_EQ(p->AddRef(), 0u);
            EXPECT_EQ(p->AddRef(), 1u);
            EXPECT_EQ(p->Release(), 1u);
            EXPECT_EQ(g_nFinalReleases, 0);
            EXPECT_EQ(p->Release(), 0u);
        }
        else
        {
            // Without counting, both calls answer a constant 1, so one release too many changes
            // nothing.
            EXPECT_EQ(p->AddRef(), 1u);
            EXPECT_EQ(p->Release(), 1u);
            EXPECT_EQ(p->Release(), 1u);
        }
        EXPECT_EQ(g_nFinalReleases, c.nFinalReleases);
        EXPECT_EQ(g_nDestroyed, c.nDestroyed);
        // Where the table says the object was destroyed, p dangles by now and must not be touched.
        if (!c.nDestroyed)
        {
            // Still usable; its owner deletes it.
            EXPECT_EQ(static_cast<ITestShape*>(p)->Sides(), 3);
            // The object is unlinked while its header still exists, since the class's list runs
            // through the header. The policy class is not known here, so a dynamic_cast has to
            // find the root part from the interface.
            c.pClass->UnlinkInstance(dynamic_cast<Qor_IdObjectRootBase*>(p));
            delete p;
        }
        EXPECT_EQ(c.pClass->GetInstanceCount(), 0u);
    }
}

TEST(QorObjectTest, WithIdObjectsCarryTheContainerId)
{
    // The id must be set before the object is created, as the object carries the value from its
    // creation.
    XOnHeapWithID::c_class.SetContainerId(0x7FF); // masked to 10 bits
    IXUnknown* p = XOnHeapWithID::c_class.CreateInstance();
    EXPECT_EQ(static_cast<XOnHeapWithID*>(static_cast<ITestShape*>(p))->m_uClassId, 0x3FF);
    p->AddRef();
    p->Release();
    // The class object outlives the test, so the id is put back.
    XOnHeapWithID::c_class.SetContainerId(0);
}

TEST(QorObjectTest, CountNeverWrapsToZero)
{
    g_nDestroyed = 0;
    // Takes 0xFFFF references, the most a 16-bit count can hold. One more would wrap to 0, and the
    // object would look unowned while held.
    XOnHeap* p = new XOnHeap();
    for (uint32_t i = 0; i < 0xFFFF; ++i)
        p->AddRef();
    {
        AssertCatcher catcher;
        EXPECT_EQ(p->AddRef(), 0xFFFFu);
        EXPECT_TRUE(catcher.Saw("m_nRefCnt != 0xffff"));
    }
    EXPECT_EQ(p->QorGetRefCount(), 0xFFFFu);
    // Saturated: the holders can no longer be counted, so releases leave the
    // count where it is and the object is never freed.
    for (uint32_t i = 0; i < 0x1FFFF; ++i)
        EXPECT_EQ(p->Release(), 0xFFFFu);
    // 0x1FFFF releases are more than twice the highest count, and the object is still there.
    EXPECT_EQ(g_nDestroyed, 0);
    // A test-only reset lets the object go.
    p->m_nRefCnt.store(1);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_nDestroyed, 1);

    // The other end of the range: a release at count 0 is reported and leaves 0 instead of
    // wrapping to 0xFFFF. The policy must not destroy, as the object is on the stack.
    XOnHeapNoDestroy obj;
    AssertCatcher catcher;
    EXPECT_EQ(obj.Release(), 0u);
    EXPECT_TRUE(catcher.Saw("m_nRefCnt"));
    EXPECT_EQ(obj.QorGetRefCount(), 0u);
}

TEST(QorObjectTest, LiveInstancesAcrossThreads)
{
    // Objects created here, their last references dropped on other threads:
    // the class's list and count must end empty.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<IXUnknown*>> batches(kThreads);
    for (auto& batch : batches)
        for (int i = 0; i < kPerThread; ++i)
        {
            IXUnknown* p = XTestSquare::c_class.CreateInstance();
            // This is the only reference, so each release on a worker thread is the last one and
            // destroys the object.
            p->AddRef();
            batch.push_back(p);
        }
    EXPECT_EQ(XTestSquare::c_class.GetInstanceCount(), static_cast<uint32_t>(kThreads * kPerThread));
    std::vector<std::thread> threads;
    for (auto& batch : batches)
        threads.emplace_back([&batch] {
            // No object is in two batches, so the threads contend only for the class's list and
            // count. The batch is captured by reference, so the threads must be joined before
            // batches goes away.
            for (IXUnknown* p : batch)
                p->Release();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(XTestSquare::c_class.GetInstanceCount(), 0u);
    EXPECT_EQ(XTestSquare::c_class.GetFirstInstance(), nullptr);
}

TEST(QorObjectTest, LiveInstanceListLinksHeaders)
{
    // All three start at count 0, so each AddRef and Release pair below destroys exactly one of
    // them.
    IXUnknown* a = XTestSquare::c_class.CreateInstance();
    IXUnknown* b = XTestSquare::c_class.CreateInstance();
    IXUnknown* c = XTestSquare::c_class.CreateInstance();
    // The list links the root parts, not the interfaces, so a pointer goes down to the class and
    // up again to its root part before it is compared.
    auto Header = [](IXUnknown* p) {
        return static_cast<Qor_IdObjectRootBase*>(static_cast<XTestSquare*>(static_cast<ITestShape*>(p)));
    };
    // Pushed at the head: c, b, a.
    EXPECT_EQ(XTestSquare::c_class.GetFirstInstance(), Header(c));
    EXPECT_EQ(Header(c)->m_pNextInstance, Header(b));
    EXPECT_EQ(Header(b)->m_pPrevInstance, Header(c));
    b->AddRef();
    b->Release(); // the middle one goes
    // Removing the middle one must join its neighbours in both directions.
    EXPECT_EQ(Header(c)->m_pNextInstance, Header(a));
    EXPECT_EQ(Header(a)->m_pPrevInstance, Header(c));
    EXPECT_EQ(XTestSquare::c_class.GetInstanceCount(), 2u);
    c->AddRef();
    c->Release(); // the head goes
    EXPECT_EQ(XTestSquare::c_class.GetFirstInstance(), Header(a));
    // The new head must not keep a link to the one that was destroyed.
    EXPECT_EQ(Header(a)->m_pPrevInstance, nullptr);
    a->AddRef();
    a->Release();
    EXPECT_EQ(XTestSquare::c_class.GetInstanceCount(), 0u);
}

TEST(QorObjectTest, CheckedCast)
{
    XTestCube* pCube = static_cast<XTestCube*>(static_cast<ITestShape*>(XTestCube::c_class.CreateInstance()));
    pCube->AddRef();
    ITestShape* pShape = pCube;
    // Null has to be answered before the kind test, which calls GetClass on the object.
    EXPECT_EQ(QorCast<XTestCube>(static_cast<ITestShape*>(nullptr)), nullptr);
    EXPECT_EQ(QorCast<XTestCube>(pShape), pCube);
    EXPECT_EQ(QorCast<XTestSquare>(pShape), static_cast<XTestSquare*>(pCube));
    {
        AssertCatcher catcher;
        EXPECT_EQ(QorCast<XOnHeap>(pShape), nullptr);
        EXPECT_TRUE(catcher.Saw("pObj->GetClass()->IsKindOf(&T::c_class)"));
    }
    pCube->Release();
}

TEST(QorObjectTest, IsKindOfFollowsParents)
{
    struct Case
    {
        QorClass* pClass;
        QorClass* pOther;
        bool bExpected;
    };
    // The relation runs from child to parent only. XTestSquare and XOnHeap share an interface but
    // no parent class, and QorClass is a kind of itself alone.
    const Case aCases[] = {
        {&XTestCube::c_class, &XTestCube::c_class, true},
        {&XTestCube::c_class, &XTestSquare::c_class, true},
        {&XTestSquare::c_class, &XTestCube::c_class, false},
        {&XTestSquare::c_class, &XOnHeap::c_class, false},
        {&QorClass::c_class, &XTestSquare::c_class, false},
        {&QorClass::c_class, &QorClass::c_class, true},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pClass->IsKindOf(c.pOther), c.bExpected) << c.pClass->GetClassName() << " / "
                                                             << c.pOther->GetClassName();
}

TEST(QorObjectTest, UnitClassesRegisterInTheGivenOrder)
{
    // Starts from a manager that has been shut down, so the list read below holds just the classes
    // of this unit.
    QorClassManager::Shutdown();
    static const char* const s_aOrder[] = {"XOnStack", "XTestSquare", nullptr};
    QorRegisterUnitClasses(&g_ObjectTestUnit, s_aOrder);
    // Named classes first in the given order, the others by name; the
    // start-up list is pushed at its head, so it reads backwards.
    std::vector<std::string> names;
    // Putting each name in front turns the backward list round: pushed A, B it reads B, A and ends
    // up as A, B.
    for (QorClass* p = QorClassManager::GetFirstClass(); p; p = p->GetNextClass())
        names.insert(names.begin(), p->GetClassName());
    // A class added to g_ObjectTestUnit belongs in this list too, at its place by name after the
    // two given ones.
    EXPECT_EQ(names, (std::vector<std::string>{"XOnStack", "XTestSquare", "XOnHeap", "XOnHeapNoDestroy",
                                               "XOnHeapWithID", "XOnStackNoRefCnt", "XTestCube"}));
    QorClassManager::Initialise();
    QorClassManager::Shutdown();
    EXPECT_FALSE(QorClassManager::IsListed(&XTestCube::c_class));
}
