// The render-state manager: what ApplyStates dispatches (recorded by a
// dispatch table that logs every attribute it is given), overrides composed
// in, invalidation, stages, restoring defaults, and attribute kinds added
// after a manager exists, up to the 32 a call's mask can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "XsTestSupport.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xctr/XContainerDeclImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Shaders.h"

// Attribute classes that only this test registers, to add kinds while a
// manager is running.
#define XSTEST_ATTRIBUTE(Self, pszGuid)                                 \
    class Self : public XAttribute                                      \
    {                                                                   \
        QOR_CONTAINER(XSTEST_DECL_##Self)                               \
        XS_ATTRIBUTE_CONSTRUCTOR(Self)                                  \
    };
// XSTEST_ATTRIBUTE pastes the class name onto XSTEST_DECL_ to find this list, so the two names
// must stay in step. The ids differ in their last digit because a kind is looked up by its class's
// id.
#define XSTEST_DECL_XTestAttr0(CLASS, FIELD) CLASS(XTestAttr0, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000000}", 0)
#define XSTEST_DECL_XTestAttr1(CLASS, FIELD) CLASS(XTestAttr1, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000001}", 0)
#define XSTEST_DECL_XTestAttr2(CLASS, FIELD) CLASS(XTestAttr2, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000002}", 0)
#define XSTEST_DECL_XTestAttr3(CLASS, FIELD) CLASS(XTestAttr3, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000003}", 0)
#define XSTEST_DECL_XTestAttr4(CLASS, FIELD) CLASS(XTestAttr4, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000004}", 0)
#define XSTEST_DECL_XTestAttr5(CLASS, FIELD) CLASS(XTestAttr5, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000005}", 0)
#define XSTEST_DECL_XTestAttr6(CLASS, FIELD) CLASS(XTestAttr6, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000006}", 0)
#define XSTEST_DECL_XTestAttr7(CLASS, FIELD) CLASS(XTestAttr7, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000007}", 0)
#define XSTEST_DECL_XTestAttr8(CLASS, FIELD) CLASS(XTestAttr8, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000008}", 0)
#define XSTEST_DECL_XTestAttr9(CLASS, FIELD) CLASS(XTestAttr9, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-000000000009}", 0)
#define XSTEST_DECL_XTestAttrA(CLASS, FIELD) CLASS(XTestAttrA, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000A}", 0)
#define XSTEST_DECL_XTestAttrB(CLASS, FIELD) CLASS(XTestAttrB, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000B}", 0)
#define XSTEST_DECL_XTestAttrC(CLASS, FIELD) CLASS(XTestAttrC, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000C}", 0)
#define XSTEST_DECL_XTestAttrD(CLASS, FIELD) CLASS(XTestAttrD, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000D}", 0)
#define XSTEST_DECL_XTestAttrE(CLASS, FIELD) CLASS(XTestAttrE, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000E}", 0)
#define XSTEST_DECL_XTestAttrF(CLASS, FIELD) CLASS(XTestAttrF, XAttribute, "{0B1E7A60-5C2D-4E8F-9A10-00000000000F}", 0)
XSTEST_ATTRIBUTE(XTestAttr0, 0)
XSTEST_ATTRIBUTE(XTestAttr1, 1)
XSTEST_ATTRIBUTE(XTestAttr2, 2)
XSTEST_ATTRIBUTE(XTestAttr3, 3)
XSTEST_ATTRIBUTE(XTestAttr4, 4)
XSTEST_ATTRIBUTE(XTestAttr5, 5)
XSTEST_ATTRIBUTE(XTestAttr6, 6)
XSTEST_ATTRIBUTE(XTestAttr7, 7)
XSTEST_ATTRIBUTE(XTestAttr8, 8)
XSTEST_ATTRIBUTE(XTestAttr9, 9)
XSTEST_ATTRIBUTE(XTestAttrA, A)
XSTEST_ATTRIBUTE(XTestAttrB, B)
XSTEST_ATTRIBUTE(XTestAttrC, C)
XSTEST_ATTRIBUTE(XTestAttrD, D)
XSTEST_ATTRIBUTE(XTestAttrE, E)
XSTEST_ATTRIBUTE(XTestAttrF, F)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr0, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr1, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr2, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr3, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr4, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr5, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr6, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr7, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr8, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttr9, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrA, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrB, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrC, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrD, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrE, nullptr)
QOR_DEFINE_CONTAINER(XSTEST_DECL_XTestAttrF, nullptr)

namespace
{
// Every dispatched attribute, in order; the result the dispatch answers.
std::vector<XContainer*> g_Applied;
// Tests change this to make a dispatch fail or to mark its result; SetUp puts S_OK back so that
// one test's value does not reach the next.
HRESULT g_hrDispatch = S_OK;

// Logs before it returns, so a dispatch that answers a failure still leaves an entry in g_Applied.
// The log takes no references: its pointers are for comparing, not for use after the objects are
// released.
HRESULT RecordDispatch(XActionBase*, XContainer* pContainer)
{
    g_Applied.push_back(pContainer);
    return g_hrDispatch;
}

// A draw action's dispatch part whose method for every class records.
class RecordingDispatch : public XActionBase
{
public:
    RecordingDispatch() { Refresh(); }
    XActionClass* GetActionClass() override { return nullptr; }
    // Covers classes added since.
    void Refresh()
    {
        // The 64 spare entries cover classes added after the count is taken. The base's pointer
        // and count must be set again after each assign, because growing the vector can move its
        // storage.
        m_Methods.assign(XContainerClass::GetContainerClassCount() + 64, &RecordDispatch);
        m_pMethods = m_Methods.data();
        m_nMethodCount = static_cast<uint32_t>(m_Methods.size());
    }

private:
    std::vector<QorActionMethod_t> m_Methods;
};

// Gives each test a manager whose defaults are already applied and whose dispatches land in
// g_Applied. TearDown takes the manager and the shared attribute tables down again, and the live
// object count then shows whether anything kept a reference.
class RenderStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the manager is fetched, so that the objects made along with it are also
        // expected to be gone at the end.
        m_uLiveBefore = XsLiveObjects();
        g_Applied.clear();
        g_hrDispatch = S_OK;
        m_pManager = QorGetStateManager();
        ASSERT_NE(m_pManager, nullptr);
        m_pManager->AddRef();
        // The dispatch is a fixture member, so it outlives the manager, which TearDown releases.
        // It has to be in place before the first ApplyStates, or the defaults would not go through
        // it.
        ASSERT_EQ(m_pManager->SetAction(nullptr, &m_Dispatch), S_OK);
        // Taken before any test adds a kind; the last test works out from it how many more must
        // fit.
        m_nKinds = XStateManagerSingleton::c_nAttributeCount;
        // The first shape brings every default in.
        m_pManager->ApplyStates(nullptr, 0);
        // Drops the defaults just dispatched. Without this, the first list a test reads directly
        // would hold an entry for each default as well as its own.
        g_Applied.clear();
    }
    void TearDown() override
    {
        // These are the references New took. They have to go before the live count is compared, or
        // each would count as a leak.
        for (XAttribute* p : m_Owned)
            p->Release();
        m_pManager->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XStateManager), S_OK);
        XStateManagerSingleton::Destroy();
        // Must come last: the defaults live until the singletons are gone, and an attribute still
        // referenced by the manager would show up here as an extra object.
        EXPECT_EQ(XsLiveObjects(), m_uLiveBefore);
    }
    // The fixture owns the reference, so a test must not release the result. The changed bit is
    // cleared so that a first dispatch is explained by the new pointer and not by a pending edit.
    template <class T> T* New()
    {
        T* p = XsNew<T>();
        p->ClearChanged();
        m_Owned.push_back(p);
        return p;
    }
    // Goes from the class to its container id, from there to the kind index, and reads the default
    // at that index. It therefore suits only classes that have a kind.
    XAttribute* Default(XContainerClass* pClass)
    {
        return XStateManagerSingleton::Get()->GetDefaultState(
            XStateManagerSingleton::GetAttributeIndex(pClass->GetContainerId()));
    }
    // Stands for drawing one shape. The log is cleared first, so afterwards g_Applied holds this
    // call's dispatches alone. An empty list is a shape without attributes, which leaves every
    // kind to its default or composed override.
    void Apply(std::initializer_list<XAttribute*> attributes)
    {
        g_Applied.clear();
        std::vector<XAttribute*> list(attributes);
        m_pManager->ApplyStates(list.data(), static_cast<uint32_t>(list.size()));
    }

    XStateManager* m_pManager = nullptr;
    RecordingDispatch m_Dispatch;
    uint32_t m_nKinds = 0;
    uint32_t m_uLiveBefore = 0;
    std::vector<XAttribute*> m_Owned;
};

using Applied = std::vector<XContainer*>;

// The steps depend on their order: each expected list is the difference from what the previous
// Apply left in force.
TEST_F(RenderStates, OnlyWhatChangedIsDispatched)
{
    // With at least 18 kinds, at most 14 of the 32 are free, so the 16 test classes of the last
    // test are sure to run past the limit.
    EXPECT_GE(m_nKinds, 18u);
    EXPECT_LE(m_nKinds, XStateManager::kMaxAttributeCount);
    auto* pBlend = New<XBlendModeGL>();
    auto* pCull = New<XCullFace>();
    XAttribute* pBlendDefault = Default(&XBlendModeGL::c_class);
    XAttribute* pCullDefault = Default(&XCullFace::c_class);
    ASSERT_NE(pBlendDefault, nullptr);
    EXPECT_TRUE(pBlendDefault->GetInternalFlags() & XStateManagerSingleton::kFlagDefault);

    Apply({pBlend});
    EXPECT_EQ(g_Applied, (Applied{pBlend}));
    // A second shape sharing the attribute applies nothing.
    Apply({pBlend});
    EXPECT_EQ(g_Applied, Applied{});
    // A shape that leaves blending out gets the default once; the next
    // such shape applies nothing.
    Apply({});
    EXPECT_EQ(g_Applied, (Applied{pBlendDefault}));
    Apply({});
    EXPECT_EQ(g_Applied, Applied{});
    // An edited attribute (its changed bit set) is applied again, and the
    // bit is cleared.
    Apply({pBlend, pCull});
    // Both attributes are already in force here, so the changed bit alone can explain a dispatch,
    // and pBlend stays out of the log.
    pCull->SetChanged();
    Apply({pBlend, pCull});
    EXPECT_EQ(g_Applied, (Applied{pCull}));
    EXPECT_FALSE(pCull->IsChanged());
    // An attribute marked absent leaves its kind to the default.
    pCull->SetInternalFlags(pCull->GetInternalFlags() | XStateManagerSingleton::kFlagAbsent);
    Apply({pBlend, pCull});
    EXPECT_EQ(g_Applied, (Applied{pCullDefault}));
    // Two objects with equal fields are both applied: identity decides.
    auto* pBlend2 = New<XBlendModeGL>();
    EXPECT_TRUE(pBlend2->IsEqual(pBlend));
    // Leaving out the cull attribute adds nothing to the log, because the previous step already
    // put its default in force.
    Apply({pBlend2});
    EXPECT_EQ(g_Applied, (Applied{pBlend2}));
    EXPECT_EQ(m_pManager->GetApiState(pBlend2->GetAttributeIndex()), pBlend2);
}

TEST_F(RenderStates, ComposedOverridesBecomeTheDefaultsUntilComposedAway)
{
    auto* pOverride = New<XBlendModeGL>();
    auto* pDepth = New<XDepthTest>();
    auto* pLater = New<XDepthTest>();
    // pDepth and pLater are of the same kind, so their order in this array decides which one
    // survives.
    XAttribute* aOverrides[] = {pOverride, pDepth, pLater};
    ASSERT_EQ(m_pManager->ComposeStates(aOverrides, 3), S_OK);
    // Nothing is applied by composing itself.
    EXPECT_EQ(g_Applied, Applied{});
    // The composed set, as the draw action reads it, holds one per kind.
    uint32_t nSet = 0;
    XAttribute* const* ppSet = static_cast<IXStateManager*>(m_pManager)->GetStateSet(&nSet);
    // The set is indexed by kind, not by position in the list passed in: three overrides still
    // give one slot for each kind, with null where there is no override.
    ASSERT_EQ(nSet, m_nKinds);
    EXPECT_EQ(ppSet[pOverride->GetAttributeIndex()], pOverride);
    EXPECT_EQ(ppSet[pLater->GetAttributeIndex()], pLater);
    EXPECT_EQ(ppSet[0], nullptr);
    Apply({});
    // The later override of a kind wins.
    EXPECT_NE(std::find(g_Applied.begin(), g_Applied.end(), pOverride), g_Applied.end());
    // Searched for rather than compared as a list, so the test does not depend on the order in
    // which kinds are dispatched.
    EXPECT_NE(std::find(g_Applied.begin(), g_Applied.end(), pLater), g_Applied.end());
    EXPECT_EQ(std::find(g_Applied.begin(), g_Applied.end(), pDepth), g_Applied.end());
    // Two and not more: kinds without an override keep the defaults that SetUp already applied.
    EXPECT_EQ(g_Applied.size(), 2u);
    // An empty composition removes the overrides, but the dispatches that bring the defaults back
    // wait for the next Apply.
    ASSERT_EQ(m_pManager->ComposeStates(nullptr, 0), S_OK);
    Apply({});
    EXPECT_EQ(g_Applied.size(), 2u);
    EXPECT_NE(std::find(g_Applied.begin(), g_Applied.end(), Default(&XBlendModeGL::c_class)), g_Applied.end());
    EXPECT_NE(std::find(g_Applied.begin(), g_Applied.end(), Default(&XDepthTest::c_class)), g_Applied.end());
}

TEST_F(RenderStates, InvalidateMakesTheNextAttributeOfItsClassApplyAgain)
{
    auto* pCull = New<XCullFace>();
    auto* pFill = New<XFillMode>();
    Apply({pCull, pFill});
    ASSERT_EQ(m_pManager->Invalidate(&XCullFace::c_class), S_OK);
    // The same list as before, which would dispatch nothing had the cull kind not been
    // invalidated; the fill mode shows that other kinds are left alone.
    Apply({pCull, pFill});
    EXPECT_EQ(g_Applied, (Applied{pCull}));
    // A class that is no attribute changes nothing.
    ASSERT_EQ(m_pManager->Invalidate(&XTextureStage::c_class), S_OK);
    Apply({pCull, pFill});
    EXPECT_EQ(g_Applied, Applied{});
}

TEST_F(RenderStates, StagesApplyWhenTheyChangeAndOnlyBelowTheStageCount)
{
    // Two stages make 0 and 1 valid. Stage 2 below is the first one outside, and it is ignored
    // with S_OK instead of an error.
    ASSERT_EQ(m_pManager->ResizeStageStates(2), S_OK);
    // Made with XsNew because a texture stage is not an attribute and cannot go into m_Owned; the
    // test releases it itself at the end.
    auto* pStage = XsNew<XTextureStage>();
    g_Applied.clear();
    EXPECT_EQ(m_pManager->SetStageState(pStage, 2), S_OK);
    EXPECT_EQ(g_Applied, Applied{});
    // A recognisable result: getting 7 back proves that the dispatch ran and its answer was passed
    // on, while S_OK means that it was skipped. As an HRESULT, 7 is not negative and so does not
    // count as a failure.
    g_hrDispatch = 7;
    EXPECT_EQ(m_pManager->SetStageState(pStage, 1), 7);
    EXPECT_EQ(m_pManager->SetStageState(pStage, 1), S_OK);
    EXPECT_EQ(g_Applied, (Applied{pStage}));
    ASSERT_EQ(m_pManager->SetStageState(pStage, 0), 7);
    ASSERT_EQ(m_pManager->InvalidateFirstStage(), S_OK);
    EXPECT_EQ(m_pManager->GetApiStageState(0), nullptr);
    // The same stage object is dispatched again only because the invalidation emptied slot 0;
    // compare the repeated call for stage 1 above.
    EXPECT_EQ(m_pManager->SetStageState(pStage, 0), 7);
    // One dispatch for stage 1 and two for stage 0, before and after the invalidation.
    EXPECT_EQ(g_Applied.size(), 3u);
    pStage->Release();
}

TEST_F(RenderStates, RestoreDefaultsPutsEveryDefaultBackAndStopsAtAFailure)
{
    auto* pBlend = New<XBlendModeGL>();
    auto* pCull = New<XCullFace>();
    Apply({pBlend, pCull});
    g_Applied.clear();
    g_hrDispatch = E_FAIL;
    EXPECT_EQ(m_pManager->RestoreDefaults(), E_FAIL);
    // Two kinds differ from their defaults, so a single entry shows that the loop ended at the
    // first failure. Which kind came first is not checked.
    ASSERT_EQ(g_Applied.size(), 1u);
    g_hrDispatch = S_OK;
    g_Applied.clear();
    EXPECT_EQ(m_pManager->RestoreDefaults(), S_OK);
    // Both kinds are dispatched, including the one that failed before: a failed dispatch does not
    // count as applied, so it is tried again.
    EXPECT_EQ(g_Applied.size(), 2u);
    g_Applied.clear();
    EXPECT_EQ(m_pManager->RestoreDefaults(), S_OK);
    EXPECT_EQ(g_Applied, Applied{});
}

// Adds the test classes one at a time and follows each through to the tables, first while there is
// room and then past the limit. With 18 kinds at the start, 14 classes are accepted and the last 2
// refused.
TEST_F(RenderStates, KindsAddedLaterGrowTheTablesAndTheThirtySecondClassIsRefused)
{
    XContainerClass* apClasses[] = {
        &XTestAttr0::c_class, &XTestAttr1::c_class, &XTestAttr2::c_class, &XTestAttr3::c_class,
        &XTestAttr4::c_class, &XTestAttr5::c_class, &XTestAttr6::c_class, &XTestAttr7::c_class,
        &XTestAttr8::c_class, &XTestAttr9::c_class, &XTestAttrA::c_class, &XTestAttrB::c_class,
        &XTestAttrC::c_class, &XTestAttrD::c_class, &XTestAttrE::c_class, &XTestAttrF::c_class};
    uint32_t nAccepted = 0;
    bool bRefused = false;
    for (XContainerClass* pClass : apClasses)
    {
        SCOPED_TRACE(pClass->GetClassName());
        // Read before the class is initialised, since the count at this point is also the index
        // that the new kind should get.
        const uint32_t nBefore = XStateManagerSingleton::c_nAttributeCount;
        // Made anew for each class, so that an assertion seen for one refused class cannot satisfy
        // the check for the next.
        AssertCatcher asserts;
        QorClass::Initialise(pClass);
        // Has to come before Apply, so that the dispatch table covers the class just added when
        // its default is dispatched.
        m_Dispatch.Refresh();
        Apply({});
        const uint8_t uKind = XStateManagerSingleton::GetAttributeIndex(pClass->GetContainerId());
        if (nBefore < XStateManager::kMaxAttributeCount)
        {
            // Kind 31 is the last: index 0 is never given to a state class.
            EXPECT_EQ(uKind, nBefore);
            EXPECT_EQ(XStateManagerSingleton::c_nAttributeCount, nBefore + 1);
            XAttribute* pDefault = XStateManagerSingleton::Get()->GetDefaultState(uKind);
            ASSERT_NE(pDefault, nullptr);
            EXPECT_EQ(pDefault->GetClass(), pClass);
            // The new default is the only entry: growing the tables must not lose track of what is
            // in force for the older kinds.
            EXPECT_EQ(g_Applied, (Applied{pDefault}));
            ++nAccepted;
        }
        else
        {
            EXPECT_EQ(uKind, XAttributeKindMap::kNoKind);
            EXPECT_TRUE(asserts.Saw("XStateManagerSingleton::c_nAttributeCount <= kMaxAttributeCount"));
            // A refused class leaves the count at the limit, so the next class in the loop takes
            // this branch too.
            EXPECT_EQ(XStateManagerSingleton::c_nAttributeCount, XStateManager::kMaxAttributeCount);
            EXPECT_EQ(g_Applied, Applied{});
            // An object of the refused class is skipped like an absent one.
            auto* p = static_cast<XAttribute*>(QorDetail::FromPrimary<XContainer>(pClass->CreateInstance()));
            // This reference is the one given back below. If the object outlived that release, the
            // live count in TearDown would differ.
            p->AddRef();
            Apply({p});
            EXPECT_EQ(g_Applied, Applied{});
            p->Release();
            bRefused = true;
        }
        // The same class again changes nothing.
        QorClass::Initialise(pClass);
        Apply({});
        EXPECT_EQ(g_Applied, Applied{});
    }
    EXPECT_EQ(nAccepted, XStateManager::kMaxAttributeCount - m_nKinds);
    // Guards the test itself: had all the classes fitted, the refusal branch would never have run
    // and the loop would still have passed.
    EXPECT_TRUE(bRefused);
}
} // namespace
