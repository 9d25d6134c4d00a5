// The standard traversal: how bindings of derived actions combine with the
// root action's methods, the group/core protocol, and the transform rebuild
// for every rotate order and the pivot and joint variants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Main.h"
#include "xs/XS_Skinning.h"

namespace
{
std::string g_Trace;

// Every visited shape writes its name; the derived actions mark what they
// took over.
HRESULT RecordShape(XActionBase*, XContainer* pCtr)
{
    g_Trace += static_cast<const char*>(static_cast<XShape*>(pCtr)->m_strName);
    return S_OK;
}
HRESULT RecordMatrix(XActionBase*, XContainer*)
{
    g_Trace += "M";
    return S_OK;
}
HRESULT RecordTransform(XActionBase*, XContainer*)
{
    g_Trace += "T";
    return S_OK;
}
HRESULT RecordInterior(XActionBase*, XContainer*)
{
    g_Trace += "I";
    return S_OK;
}

#define SCENE_TEST_ACTION(Name, Parent, d1)                                                                 \
    const GUID CLSID_##Name = {d1, 0x5A11, 0x4C0E, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};       \
    class Name : public Parent                                                                             \
    {                                                                                                      \
        QOR_DECLARE_CLASS_KIND(Name, XActionClass)                                                         \
    };

SCENE_TEST_ACTION(ShapeAction, XAction, 0xC1)
SCENE_TEST_ACTION(MatrixAction, ShapeAction, 0xC2)
SCENE_TEST_ACTION(TransformAction, MatrixAction, 0xC3)
SCENE_TEST_ACTION(InteriorAction, ShapeAction, 0xC4)

const XMethodBinding c_ShapeBindings[] = {{&XShape::c_clsid, &RecordShape, 1, 0}, {nullptr, nullptr, 0, 0}};
const XMethodBinding c_MatrixBindings[] = {{&XMatrix::c_clsid, &RecordMatrix, 1, 0}, {nullptr, nullptr, 0, 0}};
// A sticky inherited binding gives way only to a sticky one: an action that
// replaces a transform method names the transform with kind 2.
const XMethodBinding c_TransformBindings[] = {{&XTransform::c_clsid, &RecordTransform, 2, 0},
                                              {nullptr, nullptr, 0, 0}};
const XMethodBinding c_InteriorBindings[] = {{&XInteriorNode::c_clsid, &RecordInterior, 1, 0},
                                             {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(ShapeAction, XAction, &CLSID_ShapeAction, nullptr)
QOR_IMPLEMENT_ACTION(MatrixAction, ShapeAction, &CLSID_MatrixAction, nullptr)
QOR_IMPLEMENT_ACTION(TransformAction, MatrixAction, &CLSID_TransformAction, nullptr)
QOR_IMPLEMENT_ACTION(InteriorAction, ShapeAction, &CLSID_InteriorAction, nullptr)
QOR_ACTION_METHODS(ShapeAction, &CLSID_ShapeAction, c_ShapeBindings)
QOR_ACTION_METHODS(MatrixAction, &CLSID_MatrixAction, c_MatrixBindings)
QOR_ACTION_METHODS(TransformAction, &CLSID_TransformAction, c_TransformBindings)
QOR_ACTION_METHODS(InteriorAction, &CLSID_InteriorAction, c_InteriorBindings)

namespace
{
template <class T>
T* NewAction()
{
    IXUnknown* pUnk = T::c_class.CreateInstance();
    T* p = static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(pUnk));
    p->AddRef();
    return p;
}

XShape* NamedShape(const char* pszName)
{
    XShape* p = XsNew<XShape>();
    p->m_strName = pszName;
    return p;
}

// A group with the core (may be null) and two shapes "a" and "b".
template <class Group = XGroup>
Group* GroupOfTwo(XCore* pCore)
{
    Group* pGroup = XsNew<Group>();
    if constexpr (std::is_base_of_v<XGroup, Group>)
    {
        if (pCore)
        {
            pGroup->SetCore(pCore);
            pCore->Release();
        }
    }
    for (const char* psz : {"a", "b"})
    {
        XShape* pShape = NamedShape(psz);
        pGroup->AddChild(pShape);
        pShape->Release();
    }
    return pGroup;
}

class XsActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (QorClass* p : {static_cast<QorClass*>(&TransformAction::c_class),
                            static_cast<QorClass*>(&InteriorAction::c_class)})
            QorClass::Initialise(p);
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }

public:
    // What the action of class A records over the graph; releases the graph.
    // Public: a table of cases takes its address through the fixture's name.
    template <class A>
    std::string Run(XContainer* pRoot, uint32_t uSetFlag = 32)
    {
        A* pAction = NewAction<A>();
        if (uSetFlag < 32)
            pAction->SetFlag(uSetFlag, true);
        g_Trace.clear();
        pAction->Apply(pRoot);
        pAction->Release();
        pRoot->Release();
        return g_Trace;
    }

protected:
    uint32_t m_nLiveBefore = 0;
};

TEST_F(XsActions, GroupsVisitTheirChildrenThroughTheirCore)
{
    EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(nullptr)), "ab");
    EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(XsNew<XSwitch>())), "ab");
    // Reached only through their base classes' bindings.
    EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(XsNew<XChildSelector>())), "ab");
    EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(XsNew<XDetailSwitch>())), "ab");
    EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(XsNew<XMatrix>())), "ab");

    // A group nested under a group with a core: the inner group becomes the
    // current group for its own core, and the outer walk goes on after it.
    XGroup* pOuter = GroupOfTwo(XsNew<XMatrix>());
    XGroup* pInner = GroupOfTwo(XsNew<XSwitch>());
    pInner->GetChild(0)->m_strName = "c";
    pInner->GetChild(1)->m_strName = "d";
    pOuter->AddChild(pInner);
    pInner->Release();
    EXPECT_EQ(Run<ShapeAction>(pOuter), "abcd");
}

TEST_F(XsActions, TraversalMasksAndPlatformSelectorsGateTheirSubtrees)
{
    struct Case
    {
        uint32_t uMask;
        uint32_t uFlag; // set on the action (32: none)
        const char* pszExpected;
    };
    for (const Case& c : {Case{0, 32, ""}, Case{0, 2, ""}, Case{4, 32, ""}, Case{4, 2, "ab"},
                          Case{0x7FFFFFFF, 32, "ab"}})
    {
        XTraversalMask* pMask = XsNew<XTraversalMask>();
        pMask->m_uMask = c.uMask;
        EXPECT_EQ(Run<ShapeAction>(GroupOfTwo(pMask), c.uFlag), c.pszExpected) << c.uMask << " " << c.uFlag;
    }
    struct PlatformCase
    {
        uint32_t ePlatform;
        const char* pszExpected;
    };
    for (const PlatformCase& c : {PlatformCase{kPlatformPS2, ""}, PlatformCase{kPlatformAll, ""},
                                  PlatformCase{kPlatformPC, "ab"}, PlatformCase{5, "ab"}})
    {
        XPlatformSelector* pSelector = GroupOfTwo<XPlatformSelector>(nullptr);
        pSelector->m_ePlatform = static_cast<PlatformEnum>(c.ePlatform);
        EXPECT_EQ(Run<ShapeAction>(pSelector), c.pszExpected) << c.ePlatform;
    }
}

TEST_F(XsActions, DerivedBindingsReplaceInheritedOnesExceptStickyTransforms)
{
    struct Case
    {
        const char* pszWhat;
        std::string (XsActions::*pfnRun)(XContainer*, uint32_t);
        XCore* (*pfnCore)();
        const char* pszExpected;
        bool bRebuilt; // the transform's matrix was rebuilt
    };
    auto transform = []() -> XCore* { return XsNew<XTransform>(); };
    auto pivot = []() -> XCore* { return XsNew<XPivotTransform>(); };
    auto matrix = []() -> XCore* { return XsNew<XMatrix>(); };
    const Case cases[] = {
        // The standard transform method rebuilds, then visits the children.
        {"standard transform", &XsActions::Run<ShapeAction>, transform, "ab", true},
        // Binding XMatrix: the sticky transform methods still rebuild, then
        // hand over to the derived XMatrix method (which visits no child).
        {"matrix over transform", &XsActions::Run<MatrixAction>, transform, "M", true},
        {"matrix over pivot", &XsActions::Run<MatrixAction>, pivot, "M", true},
        {"matrix over matrix", &XsActions::Run<MatrixAction>, matrix, "M", false},
        // Naming the transform itself replaces the sticky method there; its
        // sticky subclasses keep theirs, which hand over to XMatrix.
        {"transform named", &XsActions::Run<TransformAction>, transform, "T", false},
        {"transform named, pivot", &XsActions::Run<TransformAction>, pivot, "M", true},
    };
    for (const Case& c : cases)
    {
        XCore* pCore = c.pfnCore();
        pCore->AddRef();
        EXPECT_EQ((this->*c.pfnRun)(GroupOfTwo(pCore), 32), c.pszExpected) << c.pszWhat;
        if (XTransform* pTransform = QorCast<XTransform>(static_cast<XContainer*>(pCore)))
        {
            EXPECT_EQ(!pTransform->IsChanged(), c.bRebuilt) << c.pszWhat;
        }
        pCore->Release();
    }
}

TEST_F(XsActions, BindingTheInteriorNodeTakesOverGroupsAndSelectors)
{
    EXPECT_EQ(Run<InteriorAction>(GroupOfTwo(XsNew<XSwitch>())), "I");
    EXPECT_EQ(Run<InteriorAction>(GroupOfTwo<XBinSelector>(nullptr)), "I");
    EXPECT_EQ(Run<InteriorAction>(GroupOfTwo<XBinModifier>(nullptr)), "I");
    EXPECT_EQ(Run<InteriorAction>(GroupOfTwo<XPlatformSelector>(nullptr)), "I");
    EXPECT_EQ(Run<InteriorAction>(GroupOfTwo<XSkin>(nullptr)), "I");
    // The platform selector's own standard method stays when it is not
    // named: a PC selector hands over to the derived interior method.
    XPlatformSelector* pSelector = GroupOfTwo<XPlatformSelector>(nullptr);
    pSelector->m_ePlatform = kPlatformPC;
    EXPECT_EQ(Run<ShapeAction>(pSelector), "ab");
}

TEST_F(XsActions, DisplayListsVisitEveryEntryAndSceneFunctionsAreCalled)
{
    XDisplayList* pList = XsNew<XDisplayList>();
    XSceneFunc* pFunc = XsNew<XSceneFunc>();
    pFunc->SetFunction([](XActionBase*, XSceneFunc*) { g_Trace += "f"; }, nullptr);
    XShape* pShape = NamedShape("s");
    // The entries are plain pointers: the list holds no references.
    void** ppEntries = QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr, 3);
    ppEntries[0] = static_cast<XContainer*>(pFunc);
    ppEntries[1] = static_cast<XContainer*>(pShape);
    ppEntries[2] = static_cast<XContainer*>(pFunc);
    EXPECT_EQ(Run<ShapeAction>(pList), "fsf");
    pFunc->Release();
    pShape->Release();
}

// --- Transform rebuild -------------------------------------------------------

glm::vec3 ToGlm(const XVector3f& v)
{
    return {v.x, v.y, v.z};
}

// Rotates p by the angles, the first-named axis first, each a right-handed
// rotation about the world axis.
glm::vec3 RotateInOrder(glm::vec3 p, const glm::vec3& angles, const char* pszOrder)
{
    for (const char* pc = pszOrder; *pc; ++pc)
    {
        const int nAxis = *pc - 'X';
        glm::vec3 axis(0.0f);
        axis[nAxis] = 1.0f;
        p = glm::vec3(glm::rotate(glm::mat4(1.0f), angles[nAxis], axis) * glm::vec4(p, 1.0f));
    }
    return p;
}

glm::vec3 Apply(const XMatrix43f& m, const glm::vec3& p)
{
    XVector3f out;
    m.TransformPoint(XVector3f{p.x, p.y, p.z}, out);
    return ToGlm(out);
}

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-2f) << what << " component " << i;
}

const char* const c_apszOrders[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};
const glm::vec3 c_aPoints[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -1.2f, 2.5f}};

TEST_F(XsActions, TransformRebuildMatchesAnIndependentComputationForEveryOrder)
{
    const glm::vec3 rotate(0.4f, -1.1f, 2.3f), scale(2.0f, 0.5f, 1.5f), translate(1.0f, -2.0f, 3.0f);
    for (uint32_t eOrder = 0; eOrder < 6; ++eOrder)
    {
        XTransform* pTransform = XsNew<XTransform>();
        pTransform->SetRotate(rotate.x, rotate.y, rotate.z);
        pTransform->SetScale(scale.x, scale.y, scale.z);
        pTransform->SetTranslate(translate.x, translate.y, translate.z);
        pTransform->m_eRotateOrder = static_cast<RotateOrder>(eOrder);
        QorUpdateTransformMatrix(pTransform);
        EXPECT_FALSE(pTransform->IsChanged());
        for (const glm::vec3& p : c_aPoints)
            ExpectNear(Apply(pTransform->m_Matrix, p), RotateInOrder(p * scale, rotate, c_apszOrders[eOrder]) + translate,
                       c_apszOrders[eOrder]);
        pTransform->Release();
    }
}

TEST_F(XsActions, TransformRebuildKnownAnswerAndTheChangedBit)
{
    XTransform* pTransform = XsNew<XTransform>();
    pTransform->SetRotate(0.0f, 0.0f, static_cast<float>(M_PI / 2));
    pTransform->SetScale(2.0f, 1.0f, 1.0f);
    pTransform->SetTranslate(0.0f, 0.0f, 5.0f);
    QorUpdateTransformMatrix(pTransform);
    ExpectNear(Apply(pTransform->m_Matrix, {1, 0, 0}), {0, 2, 5}, "known answer");

    // Edited without a setter: the bit is clear, the stored matrix stays.
    pTransform->m_Translate = XVector3f{9.0f, 9.0f, 9.0f};
    QorUpdateTransformMatrix(pTransform);
    ExpectNear(Apply(pTransform->m_Matrix, {1, 0, 0}), {0, 2, 5}, "unchanged");
    // An order past the last counts as XYZ.
    pTransform->m_eRotateOrder = static_cast<RotateOrder>(17);
    pTransform->SetTranslate(0.0f, 0.0f, 5.0f);
    QorUpdateTransformMatrix(pTransform);
    ExpectNear(Apply(pTransform->m_Matrix, {1, 0, 0}), {0, 2, 5}, "order past the last");
    pTransform->Release();
}

TEST_F(XsActions, PivotAndJointTransformsComposeTheirExtraRotations)
{
    const glm::vec3 rotate(0.7f, 0.2f, -0.9f), scale(1.5f, 2.0f, 0.5f), translate(-1.0f, 4.0f, 2.0f);
    const glm::vec3 pivot(1.0f, 2.0f, -3.0f), axis(0.3f, -0.4f, 0.5f), orient(-0.6f, 0.1f, 1.2f);
    for (uint32_t eOrder = 0; eOrder < 6; ++eOrder)
    {
        const char* pszOrder = c_apszOrders[eOrder];
        XPivotTransform* pPivot = XsNew<XPivotTransform>();
        XJointTransform* pJoint = XsNew<XJointTransform>();
        for (XTransform* p : {static_cast<XTransform*>(pPivot), static_cast<XTransform*>(pJoint)})
        {
            p->SetRotate(rotate.x, rotate.y, rotate.z);
            p->SetScale(scale.x, scale.y, scale.z);
            p->SetTranslate(translate.x, translate.y, translate.z);
            p->m_eRotateOrder = static_cast<RotateOrder>(eOrder);
        }
        pPivot->m_RotatePivot = XCoord3f{pivot.x, pivot.y, pivot.z};
        pPivot->m_ScalePivot = XCoord3f{50.0f, 50.0f, 50.0f}; // not used
        pJoint->m_RotateAxis = XVector3f{axis.x, axis.y, axis.z};
        pJoint->m_JointOrientation = XVector3f{orient.x, orient.y, orient.z};
        QorUpdateTransformMatrix(pPivot);
        QorUpdateTransformMatrix(pJoint);
        for (const glm::vec3& p : c_aPoints)
        {
            // Turned about the pivot, then scaled on the axes.
            const glm::vec3 pivoted = RotateInOrder(p, rotate, pszOrder) * scale + pivot -
                                      RotateInOrder(pivot, rotate, pszOrder) + translate;
            ExpectNear(Apply(pPivot->m_Matrix, p), pivoted, std::string("pivot ") + pszOrder);
            // Scaled, turned by the axis rotation, the rotation, then the
            // joint orientation.
            glm::vec3 q = RotateInOrder(p * scale, axis, "XYZ");
            q = RotateInOrder(q, rotate, pszOrder);
            q = RotateInOrder(q, orient, "XYZ");
            ExpectNear(Apply(pJoint->m_Matrix, p), q + translate, std::string("joint ") + pszOrder);
        }
        pPivot->Release();
        pJoint->Release();
    }
}
} // namespace
