// Graph filters and their contexts, and graph sets: chaining, look-ups,
// references held and released, and the archive round trip with a count
// the input cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TestContainers.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"

namespace graph_filter_test
{
// Shared by the steps of all tests in the fixture. Nothing resets it automatically, so a test
// clears it before each Apply whose trace it compares afresh.
std::string g_Trace;
const GUID CLSID_StepAction = {0xA7, 0x5A12, 0x4C0E, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
} // namespace graph_filter_test

// A filter step that records its calls and returns a chosen result.
class StepAction : public QorActionImpl<IXGraphFilterAction>
{
    QOR_DECLARE_CLASS_KIND(StepAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(StepAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // The cast goes through IXGraphFilterAction first, so that the compiler applies the right base
    // offset on the way down to StepAction. The AddRef gives the caller a reference of its own,
    // which it must release even after the step has been added to a filter.
    static StepAction* New(char cName, HRESULT hrApply = S_OK)
    {
        StepAction* p = static_cast<StepAction*>(static_cast<IXGraphFilterAction*>(c_class.CreateInstance()));
        p->AddRef();
        p->m_cName = cName;
        p->m_hrApply = hrApply;
        return p;
    }
    HRESULT Apply(XContainer*) override
    {
        // The name is recorded before the result is returned, so a failing step still appears in
        // the trace.
        graph_filter_test::g_Trace += m_cName;
        return m_hrApply;
    }
    // Begin and End write the two brackets around the step's name. A missing ')' in the trace
    // therefore shows that End was not called.
    HRESULT Begin(XContainer*) override
    {
        graph_filter_test::g_Trace += '(';
        return S_OK;
    }
    HRESULT End(XContainer*) override
    {
        graph_filter_test::g_Trace += ')';
        return S_OK;
    }
    HRESULT AttachObject(IXUnknown*) override { return S_OK; }
    IXUnknown* GetAttachedObject() override { return nullptr; }

    char m_cName = '?';
    HRESULT m_hrApply = S_OK;
};

QOR_IMPLEMENT_ACTION(StepAction, XAction, &graph_filter_test::CLSID_StepAction, nullptr)

namespace graph_filter_test
{
class XsGraphFilter : public ::testing::Test
{
protected:
    // The class must be initialised before instances are made through c_class. The live count is
    // taken last, so objects that the action system itself creates are not mistaken for leaks of
    // the test.
    void SetUp() override
    {
        QorClass::Initialise(&StepAction::c_class);
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
    }
    // Runs after the test body, so each test must have dropped its references by then. The four
    // classes must be back at zero instances, while the general count is compared with the value
    // from SetUp.
    void TearDown() override
    {
        EXPECT_EQ(StepAction::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XGraphFilter::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XGraphFilterContext::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XGraphSet::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }
    uint32_t m_nLiveBefore = 0;
};

TEST_F(XsGraphFilter, AppliesEachStepInOrderAndStopsAtAFailure)
{
    XGraphFilter* pFilter = XGraphFilter::Create();
    ASSERT_NE(pFilter, nullptr);
    XGroup* pRoot = XsNew<XGroup>();
    g_Trace.clear();
    EXPECT_EQ(pFilter->Apply(pRoot), S_OK); // empty: nothing happens
    EXPECT_EQ(g_Trace, "");
    EXPECT_EQ(pFilter->GetFilterFlag(), 1u);

    StepAction* pA = StepAction::New('a', E_NOTIMPL);
    StepAction* pB = StepAction::New('b');
    StepAction* pC = StepAction::New('c');
    EXPECT_EQ(pFilter->AddAction(pA), S_OK);
    EXPECT_EQ(pFilter->AddAction(pB), S_OK);
    // Step a fails in its Apply: the filter hands back that same result, does not call End on a
    // and never begins b. The trace is therefore "(a" and not "(a)(b)".
    EXPECT_EQ(pFilter->Apply(pRoot), E_NOTIMPL);
    EXPECT_EQ(g_Trace, "(a");

    // Insert at the front and at the count (an append).
    EXPECT_EQ(pFilter->InsertAction(0, pC), S_OK);
    // The list goes from a, b to c, a, b and then, with 3 being the count, to c, a, b, c. Removing
    // index 1 leaves c, b, c. The same object may stand in the list twice.
    EXPECT_EQ(pFilter->InsertAction(3, pC), S_OK);
    EXPECT_EQ(pFilter->RemoveAction(1), S_OK); // a
    ASSERT_EQ(pFilter->GetActionCount(), 3u);
    g_Trace.clear();
    EXPECT_EQ(pFilter->Apply(pRoot), S_OK);
    EXPECT_EQ(g_Trace, "(c)(b)(c)");
    EXPECT_EQ(pFilter->GetAction(1), pB);

    // Look-ups by class name and GUID give the first index.
    EXPECT_EQ(pFilter->FindActionByName("StepAction"), 0);
    // The class name is compared with regard to case, and a miss gives -1, not an error code.
    EXPECT_EQ(pFilter->FindActionByName("stepaction"), -1);
    EXPECT_EQ(pFilter->FindActionByClassId(CLSID_StepAction), 0);
    EXPECT_EQ(pFilter->FindActionByClassId(CLSID_XGraphFilter), -1);
    {
        AssertCatcher catcher;
        // With three steps, inserting accepts the indices 0 to 3, but removing and getting accept
        // 0 to 2. Each of the three calls here raises one assert and leaves the list as it was.
        EXPECT_EQ(pFilter->InsertAction(5, pA), E_INVALIDARG);
        EXPECT_EQ(pFilter->RemoveAction(3), E_INVALIDARG);
        EXPECT_EQ(pFilter->GetAction(3), nullptr);
        EXPECT_EQ(catcher.Count(), 3u);
    }

    // A filter is a step of another filter; its context is held.
    XGraphFilter* pOuter = XGraphFilter::Create();
    pOuter->AddAction(pFilter);
    XGraphFilterContext* pContext = XGraphFilterContext::Create();
    pOuter->SetContext(pContext);
    EXPECT_EQ(pOuter->GetAttachedObject(), pContext);
    g_Trace.clear();
    EXPECT_EQ(pOuter->Apply(pRoot), S_OK);
    // The trace equals that of the inner filter alone, because the brackets come from StepAction
    // and a nested filter adds none.
    EXPECT_EQ(g_Trace, "(c)(b)(c)");
    // The test gives up its own references while pOuter is still alive. The context count of 1
    // afterwards shows that the outer filter holds it. The final Release of pOuter must then free
    // the whole chain, which TearDown checks.
    for (IXUnknown* p : {static_cast<IXUnknown*>(pA), static_cast<IXUnknown*>(pB), static_cast<IXUnknown*>(pC),
                         static_cast<IXUnknown*>(pFilter), static_cast<IXUnknown*>(pContext)})
        p->Release();
    EXPECT_EQ(XGraphFilterContext::c_class.GetInstanceCount(), 1u);
    pOuter->Release();
    pRoot->Release();
}

TEST_F(XsGraphFilter, ContextEntriesByExactName)
{
    XGraphFilterContext* pContext = XGraphFilterContext::Create();
    ASSERT_NE(pContext, nullptr);
    XGroup* pFirst = XsNew<XGroup>();
    XGroup* pSecond = XsNew<XGroup>();
    EXPECT_EQ(pContext->SetEntry("Count", pFirst, 3), S_OK);
    EXPECT_EQ(pContext->SetEntry("count", nullptr, -1), S_OK);
    EXPECT_EQ(pContext->SetEntry("Other", pSecond, 5), S_OK);
    // The names "Count" and "count" are separate entries, so the sum is 3 - 1 + 5 = 7. An entry
    // without an object still contributes its value.
    EXPECT_EQ(pContext->SumValues(), 7);
    // The same name again: one entry, the second object; the first released.
    EXPECT_EQ(pContext->SetEntry("Count", pSecond, 3), S_OK);
    EXPECT_EQ(pContext->GetObject("Count"), pSecond);
    // Null has two meanings here: "count" exists but holds no object, while "Missing" has no
    // entry. GetObject alone cannot tell them apart.
    EXPECT_EQ(pContext->GetObject("count"), nullptr);
    EXPECT_EQ(pContext->GetObject("Missing"), nullptr);
    EXPECT_EQ(pFirst->QorGetRefCount(), 1u);
    // One reference belongs to the test and one each to the entries "Other" and "Count". GetObject
    // returned this object above without adding a reference, or the count would be 4.
    EXPECT_EQ(pSecond->QorGetRefCount(), 3u);
    EXPECT_EQ(pContext->RemoveEntry("Missing"), E_FAIL);
    // The failed removal changed nothing, and replacing "Count" with the same value 3 kept the
    // sum: still 3 - 1 + 5.
    EXPECT_EQ(pContext->SumValues(), 7);
    EXPECT_EQ(pContext->RemoveEntry("Other"), S_OK);
    EXPECT_EQ(pSecond->QorGetRefCount(), 2u);
    EXPECT_EQ(pContext->Clear(), S_OK);
    EXPECT_EQ(pContext->SumValues(), 0);
    EXPECT_EQ(pSecond->QorGetRefCount(), 1u);
    // The entry raises the count of pFirst to 2, and destroying the context brings it back to 1.
    pContext->SetEntry("Held", pFirst, 0);
    pContext->Release(); // releases what it holds
    EXPECT_EQ(pFirst->QorGetRefCount(), 1u);
    pFirst->Release();
    pSecond->Release();
}

// The two types differ in their first field alone, so a comparison that skipped it would mix them
// up.
const GUID c_TypeA = {0xA, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID c_TypeB = {0xB, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

XGroup* NamedGroup(const char* pszName)
{
    XGroup* p = XsNew<XGroup>();
    p->m_strName = pszName;
    return p;
}

// A set of three graphs of types A, B, A named one, two, three.
XGraphSet* SetOfThree()
{
    XGraphSet* pSet = XGraphSet::Create();
    const char* apszNames[] = {"one", "two", "three"};
    const GUID* apTypes[] = {&c_TypeA, &c_TypeB, &c_TypeA};
    for (int i = 0; i < 3; ++i)
    {
        XGroup* pGraph = NamedGroup(apszNames[i]);
        // The same text is stored twice, as the graph's own name and as its name in the set, so
        // that the tests can check the two separately.
        pSet->AddGraph(*apTypes[i], pGraph, apszNames[i]);
        // From here on the set alone keeps the graph alive.
        pGraph->Release();
    }
    return pSet;
}

// The cast is unchecked, so p must be an XGroup or null. Null becomes a readable text, which lets
// a failed comparison print instead of crash.
std::string GraphName(IXSerializable* p)
{
    return p ? static_cast<const char*>(static_cast<XGroup*>(p)->m_strName) : "(null)";
}

TEST_F(XsGraphFilter, GraphSetLooksUpByTypeAndName)
{
    XGraphSet* pSet = SetOfThree();
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->CountGraphsOfType(c_TypeA), 2u);
    IXSerializable* pGraph = nullptr;
    // The index counts within the type: type A stands at positions 0 and 2, so its index 1 is the
    // third graph. The graph comes back with a reference that the caller must release.
    ASSERT_EQ(pSet->GetGraphOfType(c_TypeA, 1, &pGraph), S_OK);
    EXPECT_EQ(GraphName(pGraph), "three");
    pGraph->Release();
    EXPECT_EQ(pSet->GetGraphOfType(c_TypeB, 1, &pGraph), E_FAIL);
    // pGraph still held the address from the previous look-up, so this shows that a failed look-up
    // resets the output to null.
    EXPECT_EQ(pGraph, nullptr);
    EXPECT_EQ(pSet->FindGraph(c_TypeB, "two", &pGraph), S_OK);
    EXPECT_EQ(GraphName(pGraph), "two");
    pGraph->Release();
    // Type and name must both match: a graph named "two" exists, but it has type B.
    EXPECT_EQ(pSet->FindGraph(c_TypeA, "two", &pGraph), E_FAIL);
    EXPECT_EQ(pSet->RemoveGraphOfType(c_TypeA, 2), E_FAIL);
    // Removes "one". The others keep their order and move up, so position 0 now holds "two" of
    // type B.
    EXPECT_EQ(pSet->RemoveGraphOfType(c_TypeA, 0), S_OK);
    ASSERT_EQ(pSet->GetGraphCount(), 2u);
    GUID type{};
    XString name;
    ASSERT_EQ(pSet->GetGraph(0, &type, &pGraph, &name), S_OK);
    EXPECT_EQ(type, c_TypeB);
    EXPECT_EQ(name, "two");
    pGraph->Release();
    {
        AssertCatcher catcher;
        EXPECT_EQ(pSet->GetGraph(2, &type, &pGraph, nullptr), E_INVALIDARG);
        EXPECT_EQ(pSet->RemoveGraph(2), E_INVALIDARG);
        EXPECT_EQ(catcher.Count(), 2u);
    }
    pSet->Release();
}

TEST_F(XsGraphFilter, GraphSetRoundTripsThroughAnArchive)
{
    XGraphSet* pSet = SetOfThree();
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pSet, &hr);
    ASSERT_EQ(hr, S_OK);
    // The original is gone before loading, so the loaded set cannot lean on its objects.
    pSet->Release();

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    ASSERT_NE(pLoaded, nullptr);
    // The class is checked first because the cast on the next line is not checked at run time.
    ASSERT_EQ(pLoaded->GetClass(), &XGraphSet::c_class);
    XGraphSet* pRead = static_cast<XGraphSet*>(pLoaded);
    ASSERT_EQ(pRead->GetGraphCount(), 3u);
    const char* apszNames[] = {"one", "two", "three"};
    const GUID* apTypes[] = {&c_TypeA, &c_TypeB, &c_TypeA};
    for (uint32_t i = 0; i < 3; ++i)
    {
        GUID type{};
        XString name;
        IXSerializable* pGraph = nullptr;
        ASSERT_EQ(pRead->GetGraph(i, &type, &pGraph, &name), S_OK);
        EXPECT_EQ(type, *apTypes[i]);
        EXPECT_EQ(name, apszNames[i]);
        EXPECT_EQ(GraphName(pGraph), apszNames[i]);
        pGraph->Release();
    }
    pRead->Release();

    // The item count sits just before the first type GUID: a count the rest
    // of the archive cannot hold is refused before anything is sized by it.
    uint8_t aTypeA[16];
    // The search pattern is the GUID as it lies in memory. Its first match is the type of graph
    // "one", the first item.
    std::memcpy(aTypeA, &c_TypeA, 16);
    auto it = std::search(bytes.begin(), bytes.end(), aTypeA, aTypeA + 16);
    ASSERT_NE(it, bytes.end());
    // Makes sure that the byte about to be changed really holds the count of 3. It then becomes
    // 0x7F, which announces 127 items where the archive has data for three.
    ASSERT_EQ(*(it - 1), 3u);
    *(it - 1) = 0x7F;
    IXSerializable* pBad = nullptr;
    // Failing HRESULT values are negative, so any error code is accepted.
    EXPECT_LT(LoadGraph(bytes, &pBad), 0);
    ReleaseGraph(pBad);
}

TEST_F(XsGraphFilter, CyclesThroughAGraphSetAreFreed)
{
    TestClassRegistration registration;
    const uint32_t nTestObjects = LiveTestObjects();
    // The set holds a leaf that holds the set.
    XGraphSet* pSet = XGraphSet::Create();
    TestLeaf* pLeaf = NewTestLeaf();
    // The pointer is assigned by hand, so the reference it stands for is added by hand on the next
    // line. With the set holding the leaf in turn, the cycle is closed.
    pLeaf->m_pOther = static_cast<IXGraphSet*>(pSet);
    pSet->AddRef();
    pSet->AddGraph(c_TypeA, pLeaf, "leaf");
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pSet, &hr);
    ASSERT_EQ(hr, S_OK);
    // The cycle has to be broken by hand before the releases. The set is then released twice, once
    // for its creation and once for the leaf's former reference, and the leaf is released for the
    // test's own.
    pLeaf->m_pOther = nullptr;
    pSet->Release();
    pSet->Release();
    pLeaf->Release();
    ASSERT_EQ(XGraphSet::c_class.GetInstanceCount(), 0u);

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    EXPECT_EQ(XGraphSet::c_class.GetInstanceCount(), 1u);
    EXPECT_EQ(LiveTestObjects(), nTestObjects + 1);
    // The loaded set and leaf hold each other, so a plain Release of the set would not free them.
    // ReleaseGraph has to undo the cycle.
    ReleaseGraph(pLoaded);
    // Every cut of the archive either loads or fails; nothing stays alive.
    for (size_t n = 0; n < bytes.size(); n += 7)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        IXSerializable* pCut = nullptr;
        // After a failure nothing is released here, so LoadGraph itself must have freed whatever
        // it had built by then. The two counts after the loop verify this.
        if (XSUCCEEDED(LoadGraph(cut, &pCut)))
            ReleaseGraph(pCut);
    }
    EXPECT_EQ(XGraphSet::c_class.GetInstanceCount(), 0u);
    EXPECT_EQ(LiveTestObjects(), nTestObjects);
}
} // namespace graph_filter_test
