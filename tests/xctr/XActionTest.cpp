// Actions dispatch a method per container class through tables built from
// binding lists, inherited down the container tree and across action classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TestContainers.h"
#include "xctr/XAction.h"

namespace
{
// The record that the methods, visitors, Begin and End all append to, in the order they run. It is
// global, so SetUp and Dispatch clear it before a new run.
std::vector<std::string> g_Calls;

// Defines a method that does nothing but record its own name, so the log tells which binding was
// chosen.
#define TEST_METHOD(Name)                                       \
    HRESULT Name(XActionBase*, XContainer*)                     \
    {                                                           \
        g_Calls.push_back(#Name);                               \
        return S_OK;                                            \
    }
TEST_METHOD(MethodA)
TEST_METHOD(MethodC)
TEST_METHOD(MethodD)
TEST_METHOD(MethodX)
TEST_METHOD(SubA)
TEST_METHOD(SubD)
TEST_METHOD(LocalB)

// Visits a node's children in order and stops at the first failure.
HRESULT VisitChildren(XActionBase* pAction, XContainer* pCtr)
{
    // The cast is unchecked. It relies on the binding list, which ties this function to TestNode
    // and so to containers of that class or derived from it.
    TestNode* pNode = static_cast<TestNode*>(pCtr);
    g_Calls.push_back("Node:" + std::string(pNode->m_strName));
    for (IXSerializable* pChild : pNode->GetArray<IXSerializable*>(TestNode::kChildren))
    {
        // Set again for every child: visiting a child that is itself a node leaves that node as
        // the parent, which would be wrong for the next sibling.
        pAction->SetParentContainer(pCtr);
        // Goes back through the dispatch table, so a child runs the method for its own class and
        // nested nodes recurse.
        HRESULT hr = QorApplyAction(pAction, static_cast<XContainer*>(pChild));
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// The leaf's priority doubles as the method's result. A test makes a leaf fail by giving it a
// negative priority.
HRESULT VisitLeaf(XActionBase*, XContainer* pCtr)
{
    TestLeaf* pLeaf = static_cast<TestLeaf*>(pCtr);
    g_Calls.push_back("Leaf:" + std::string(pLeaf->m_strName));
    return pLeaf->m_nPriority;
}

// Setup for container classes that have no fields to describe; it only completes the registration.
int32_t PlainSetup(QorClass* pClass)
{
    return XContainerClass::FinishSetup(static_cast<XContainerClass*>(pClass));
}

// The class ids differ only in their first number, so each use of the macro needs its own d1.
#define TEST_CONTAINER(Name, d1)                                                                              \
    const GUID CLSID_##Name = {d1, 0x1234, 0x4ABC, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};         \
    class Name : public XContainer                                                                            \
    {                                                                                                         \
        QOR_DECLARE_CLASS_KIND(Name, XContainerClass)                                                         \
    };

TEST_CONTAINER(CtrA, 0xA1)
TEST_CONTAINER(CtrB, 0xA2)
TEST_CONTAINER(CtrC, 0xA3)
TEST_CONTAINER(CtrD, 0xA4)
TEST_CONTAINER(CtrLate, 0xA5)

const GUID CLSID_TestAction = {0xB1, 0x1234, 0x4ABC, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
const GUID CLSID_TestSubAction = {0xB2, 0x1234, 0x4ABC, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

// Records when Begin and End run around the traversal. m_hrBegin is what Begin returns, so a test
// can make an action fail before it starts.
class TestAction : public XAction
{
    QOR_DECLARE_CLASS_KIND(TestAction, XActionClass)
public:
    HRESULT Begin(XContainer*) override
    {
        g_Calls.push_back("Begin");
        return m_hrBegin;
    }
    HRESULT End(XContainer*) override
    {
        g_Calls.push_back("End");
        return S_OK;
    }
    HRESULT m_hrBegin = S_OK;
};

class TestSubAction : public TestAction
{
    QOR_DECLARE_CLASS_KIND(TestSubAction, XActionClass)
};

// The third value separates ordinary bindings (1) from sticky ones (2), which a derived action
// does not replace. The fourth is a capability the processor must have, 0 for none. The row of
// nulls ends the list.
const XMethodBinding c_TestBindings[] = {
    {&CLSID_CtrA, &MethodA, 1, 0},     {&CLSID_CtrC, &MethodC, 1, 0},
    {&CLSID_CtrD, &MethodD, 2, 0},     {&CLSID_CtrA, &MethodX, 1, 0}, // the first binding stays
    {&CLSID_TestNode, &VisitChildren, 1, 0}, {&CLSID_TestLeaf, &VisitLeaf, 1, 0},
    {&CLSID_CtrB, &MethodX, 1, 0x80}, // needs a capability no processor gives
    {nullptr, nullptr, 0, 0}};
// CtrA and CtrD are bound again for the derived action. The first replaces an inherited ordinary
// binding; the second meets the sticky one of TestAction and loses.
const XMethodBinding c_SubBindings[] = {
    {&CLSID_CtrA, &SubA, 1, 0}, {&CLSID_CtrD, &SubD, 1, 0}, {nullptr, nullptr, 0, 0}};
} // namespace

// The tree is CtrA with the children CtrB and CtrD, then CtrC below CtrB and CtrLate below CtrC.
// The expected inheritance in the tests follows from these base classes.
QOR_IMPLEMENT_CONTAINER(CtrA, XContainer, &CLSID_CtrA, nullptr, 0, &PlainSetup)
QOR_IMPLEMENT_CONTAINER(CtrB, CtrA, &CLSID_CtrB, nullptr, 0, &PlainSetup)
QOR_IMPLEMENT_CONTAINER(CtrC, CtrB, &CLSID_CtrC, nullptr, 0, &PlainSetup)
QOR_IMPLEMENT_CONTAINER(CtrD, CtrA, &CLSID_CtrD, nullptr, 0, &PlainSetup)
QOR_IMPLEMENT_CONTAINER(CtrLate, CtrC, &CLSID_CtrLate, nullptr, 0, &PlainSetup)
QOR_IMPLEMENT_ACTION(TestAction, XAction, &CLSID_TestAction, nullptr)
QOR_IMPLEMENT_ACTION(TestSubAction, TestAction, &CLSID_TestSubAction, nullptr)
QOR_ACTION_METHODS(TestAction, &CLSID_TestAction, c_TestBindings)
QOR_ACTION_METHODS(TestSubAction, &CLSID_TestSubAction, c_SubBindings)

namespace
{
template <class T>
T* New()
{
    // The instance arrives as IXUnknown, so the cast goes through T's primary interface to reach
    // the object. AddRef then gives the caller a reference that it has to end with Release.
    IXUnknown* pUnk = T::c_class.CreateInstance();
    T* p = static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(pUnk));
    p->AddRef();
    return p;
}

class ActionDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CtrLate is left out on purpose of this list, since a later test needs a class that joins
        // after the tables exist.
        for (QorClass* p : {static_cast<QorClass*>(&CtrA::c_class), static_cast<QorClass*>(&CtrB::c_class),
                            static_cast<QorClass*>(&CtrC::c_class), static_cast<QorClass*>(&CtrD::c_class),
                            static_cast<QorClass*>(&TestLeaf::c_class), static_cast<QorClass*>(&TestSubAction::c_class)})
            QorClass::Initialise(p);
        if (m_bSetUpActions)
            XActionClass::InitialiseActionSystem();
        g_Calls.clear();
    }

    // The method that an action of the class runs for a container of the
    // container class.
    template <class Action, class Ctr>
    std::string Dispatch()
    {
        // Runs one action on one container, both made for this call, and reads the choice from the
        // log. Begin and End are filtered out, so what remains is the name of the method. An empty
        // rest means that no test method ran, reported as "default".
        Action* pAction = New<Action>();
        Ctr* pCtr = New<Ctr>();
        g_Calls.clear();
        pAction->Apply(pCtr);
        pCtr->Release();
        pAction->Release();
        std::string s;
        for (const std::string& c : g_Calls)
            if (c != "Begin" && c != "End")
                s += c;
        return s.empty() ? "default" : s;
    }
    TestClassRegistration m_Registration;
    bool m_bSetUpActions = true;
};

// No set-up step before the first Apply: the action sets the system up
// itself (under ctest this test runs in a process of its own, where nothing
// did it before).
class ActionDispatchWithoutSetUp : public ActionDispatch
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which reads the flag.
        m_bSetUpActions = false;
        ActionDispatch::SetUp();
    }
};

TEST_F(ActionDispatchWithoutSetUp, TheFirstApplyDispatchesThroughTheBindings)
{
    EXPECT_EQ((Dispatch<TestAction, CtrA>()), "MethodA");
    EXPECT_EQ((Dispatch<TestSubAction, CtrD>()), "MethodD");
    EXPECT_TRUE(XActionClass::IsActionSystemInitialised());
}

TEST_F(ActionDispatch, BindingsInheritDownTheContainerTreeAndAcrossActions)
{
    // Each Dispatch clears the log, so the rows keep their results as strings while the table is
    // filled. For TestSubAction and CtrC, SubA comes down from CtrA and displaces the MethodC
    // inherited from TestAction. For CtrD, MethodD is sticky and stays.
    struct Row
    {
        std::string got, expected;
    } rows[] = {
        {Dispatch<XAction, CtrA>(), "default"},
        {Dispatch<TestAction, XContainer>(), "default"},
        {Dispatch<TestAction, CtrA>(), "MethodA"},
        {Dispatch<TestAction, CtrB>(), "MethodA"}, // propagated; the capability binding is skipped
        {Dispatch<TestAction, CtrC>(), "MethodC"}, // propagation stops at its own binding
        {Dispatch<TestAction, CtrD>(), "MethodD"},
        {Dispatch<TestSubAction, CtrA>(), "SubA"},
        {Dispatch<TestSubAction, CtrB>(), "SubA"},
        {Dispatch<TestSubAction, CtrC>(), "SubA"},    // the parent's ordinary binding is replaced
        {Dispatch<TestSubAction, CtrD>(), "MethodD"}, // the parent's sticky one is not
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
        EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    // The class table agrees with the direct computation.
    uint32_t nCount = 0;
    // The table has one entry per container class and is indexed by container id, so the count has
    // to match the number of registered classes.
    QorActionMethod_t* p = TestSubAction::c_class.GetClassTable()->GetMethods(&nCount);
    ASSERT_EQ(nCount, XContainerClass::GetContainerClassCount());
    EXPECT_EQ(p[CtrC::c_class.GetContainerId()], TestSubAction::c_class.GetMethod(CtrC::c_class.GetContainerId()));
}

TEST_F(ActionDispatch, TraversalStopsAtTheFirstFailureAndEndStillRuns)
{
    TestNode* pRoot = NewTestNode();
    pRoot->m_strName = "root";
    const char* apszLeaves[] = {"a", "b", "c"};
    // Leaf b fails with -7. VisitChildren returns that at once, so c is missing from the log, and
    // Apply hands on the same code after End.
    int32_t anResults[] = {0, -7, 0};
    for (int i = 0; i < 3; ++i)
    {
        TestLeaf* pLeaf = NewTestLeaf();
        pLeaf->m_strName = apszLeaves[i];
        pLeaf->m_nPriority = anResults[i];
        pRoot->AddChild(pLeaf);
        // The node holds its own reference to the leaf from AddChild, so the test gives up the one
        // it got at creation.
        pLeaf->Release();
    }
    TestAction* pAction = New<TestAction>();
    EXPECT_EQ(pAction->Apply(pRoot), -7);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Begin", "Node:root", "Leaf:a", "Leaf:b", "End"}));

    g_Calls.clear();
    // When Begin fails, Apply returns its code and runs neither a method nor End.
    pAction->m_hrBegin = E_FAIL;
    EXPECT_EQ(pAction->Apply(pRoot), E_FAIL);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"Begin"});

    // A graph that refers to itself fails at the depth limit.
    pAction->m_hrBegin = S_OK;
    // With -7 still in leaf b the traversal would end there and never reach the root's reference
    // to itself. Once the leaves succeed, E_FAIL can come only from the recursion.
    for (IXSerializable* pChild : pRoot->GetArray<IXSerializable*>(TestNode::kChildren))
        static_cast<TestLeaf*>(static_cast<XContainer*>(pChild))->m_nPriority = 0;
    // The root now holds a reference to itself, so a single Release would not bring its count to
    // zero. ReleaseGraph takes the graph down at the end.
    pRoot->AddChild(pRoot);
    EXPECT_EQ(pAction->Apply(pRoot), E_FAIL);
    pAction->Release();
    ReleaseGraph(pRoot);
}

TEST_F(ActionDispatch, LocalBindingsOverrideUntilRemoved)
{
    TestAction* pAction = New<TestAction>();
    CtrB* pCtr = New<CtrB>();
    IXActionDispatchTable* pTable = pAction->GetDispatchTable();
    // A local binding belongs to this one action and goes before the class's bindings. Without it
    // CtrB would run MethodA, inherited from CtrA.
    EXPECT_EQ(pTable->AddMethod(&CtrB::c_class, &LocalB, 1), S_OK);
    // A second local binding stays while the first goes: the table must
    // still be built again without the removed one.
    EXPECT_EQ(pTable->AddMethod(&CtrC::c_class, &MethodA, 1), S_OK);
    pAction->Apply(pCtr);
    // Index 0 of the log is "Begin", so the dispatched method stands at 1.
    EXPECT_EQ(g_Calls[1], "LocalB");
    // Removing needs both the class and the method to match. MethodA does run for CtrB through the
    // class table, but it is not the local binding.
    EXPECT_EQ(pTable->RemoveMethod(&CtrB::c_class, &MethodA), E_FAIL);
    EXPECT_EQ(pTable->RemoveMethod(&CtrB::c_class, &LocalB), S_OK);
    g_Calls.clear();
    pAction->Apply(pCtr);
    EXPECT_EQ(g_Calls[1], "MethodA");
    EXPECT_EQ(pTable->RemoveMethod(&CtrC::c_class, &MethodA), S_OK);
    uint32_t nOwn = 0, nClass = 0;
    // With the last local binding gone the action returns the very table of its class, the same
    // pointer and not an equal copy.
    EXPECT_EQ(pTable->GetMethods(&nOwn), TestAction::c_class.GetClassTable()->GetMethods(&nClass));
    pCtr->Release();
    pAction->Release();
}

TEST_F(ActionDispatch, ALateContainerClassGrowsEveryTable)
{
    TestAction* pAction = New<TestAction>();
    uint32_t nBefore = 0;
    pAction->GetDispatchTable()->GetMethods(&nBefore);
    // Classes stay initialised for the life of the process. If an earlier test already brought
    // CtrLate in, the table does not grow here, and only the comparison with the class count
    // applies.
    bool bNew = !CtrLate::c_class.IsInitialised();
    QorClass::Initialise(&CtrLate::c_class);
    uint32_t nAfter = 0;
    pAction->GetDispatchTable()->GetMethods(&nAfter);
    EXPECT_EQ(nAfter, XContainerClass::GetContainerClassCount());
    if (bNew)
    {
        EXPECT_EQ(nAfter, nBefore + 1);
    }
    // The direct table of the action class has to grow too, or the new container id would index
    // past its end.
    EXPECT_EQ(TestAction::c_class.GetDirectTable().size(), nAfter);
    pAction->Release();
    // CtrLate has no binding of its own and takes what its base CtrC has: MethodC for TestAction
    // and SubA for TestSubAction.
    EXPECT_EQ((Dispatch<TestAction, CtrLate>()), "MethodC");
    EXPECT_EQ((Dispatch<TestSubAction, CtrLate>()), "SubA");
}
} // namespace

#include "xbase/XStringStream.h"
#include "xbase/XTextStream.h"
#include "xctr/ContainerTypeInfo.h"

TEST(ContainerTypeText, PointerPrintsWithEightHexDigits)
{
    XString text;
    XStringStream* pStream = new XStringStream(&text);
    pStream->AddRef();
    {
        // The inner block ends the text stream before the string is compared.
        XTextStream s(pStream);
        void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234ABC));
        // The value is passed by address, so &p is a pointer to the pointer to print. 0x1234ABC
        // has seven digits and is padded to eight, in lower case.
        XCtr::ContainerTypeInfo::c_instance.WriteText(&s, &p, nullptr);
    }
    EXPECT_STREQ(text, "0x01234abc");
    XString formatted("unchanged");
    void* p = &text;
    // Format reports success for this type but writes nothing, so the caller's string keeps its
    // old text.
    EXPECT_EQ(XCtr::ContainerTypeInfo::c_instance.Format(&formatted, &p, 0, nullptr), S_OK);
    EXPECT_STREQ(formatted, "unchanged");
    pStream->Release();
}
