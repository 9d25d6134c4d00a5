// The callback action over a hand-built graph: callbacks for a class and
// the classes below it, the standard walk going on after each, a negative
// result ending the walk, and the user word handed back.
#include <gtest/gtest.h>

#include <string>

#include "XsTestSupport.h"
#include "xs/XS_Callback.h"
#include "xs/XS_Main.h"

namespace callback_test
{
std::string g_CallbackTrace;
constexpr HRESULT kStopped = MakeResult(0x80041234u);

HRESULT OnShape(XContainer* pContainer, uintptr_t uUser)
{
    g_CallbackTrace += static_cast<const char*>(static_cast<XShape*>(pContainer)->m_strName);
    g_CallbackTrace += std::to_string(uUser);
    return S_OK;
}

HRESULT OnDetail(XContainer* pContainer, uintptr_t uUser)
{
    g_CallbackTrace += pContainer->GetClass() == &XDetailSwitch::c_class ? "[S" : "[D";
    g_CallbackTrace += std::to_string(uUser) + "]";
    return S_OK;
}

HRESULT Stop(XContainer*, uintptr_t)
{
    g_CallbackTrace += "!";
    return kStopped;
}

XShape* Shape(XGroup* pParent, const char* pszName)
{
    XShape* pShape = XsNew<XShape>();
    pShape->m_strName = pszName;
    return XsAdopt(pParent, pShape);
}

template <class Core>
XGroup* Group(XGroup* pParent)
{
    XGroup* pGroup = XsNew<XGroup>();
    Core* pCore = XsNew<Core>();
    pGroup->SetCore(pCore);
    pCore->Release();
    return pParent ? XsAdopt(pParent, pGroup) : pGroup;
}
} // namespace callback_test

using callback_test::g_CallbackTrace;
using callback_test::kStopped;
using callback_test::Group;
using callback_test::Shape;
using callback_test::OnDetail;
using callback_test::OnShape;
using callback_test::Stop;

// Root (detail switch) { a, Inner (detail switch) { b, Plain (detail) { c } }, d }
TEST(XSCallbackTest, CallsBackForEveryContainerOfItsClassesAndWalksOn)
{
    const uint32_t nLive = XsLiveObjects();
    {
        XGroup* pRoot = Group<XDetailSwitch>(nullptr);
        Shape(pRoot, "a");
        XGroup* pInner = Group<XDetailSwitch>(pRoot);
        Shape(pInner, "b");
        XGroup* pPlain = Group<XDetail>(pInner);
        Shape(pPlain, "c");
        Shape(pRoot, "d");

        XCallbackAction callbacks;
        ASSERT_TRUE(callbacks.IsValid());
        ASSERT_EQ(callbacks.AddCallback(&XDetail::c_class, &OnDetail, 7), S_OK);
        g_CallbackTrace.clear();
        EXPECT_EQ(callbacks.Apply(pRoot), S_OK);
        // A detail switch has no callback of its own: the detail's serves it.
        EXPECT_EQ(g_CallbackTrace, "[S7][S7][D7]");

        ASSERT_EQ(callbacks.AddCallback(&XShape::c_class, &OnShape, 1), S_OK);
        g_CallbackTrace.clear();
        EXPECT_EQ(callbacks.Apply(pRoot), S_OK);
        EXPECT_EQ(g_CallbackTrace, "[S7]a1[S7]b1[D7]c1d1");

        // A second callback for a class replaces the first; a negative
        // result ends the walk and is the walk's result.
        ASSERT_EQ(callbacks.AddCallback(&XShape::c_class, &Stop, 0), S_OK);
        g_CallbackTrace.clear();
        EXPECT_EQ(callbacks.Apply(pRoot), kStopped);
        EXPECT_EQ(g_CallbackTrace, "[S7]!");

        EXPECT_EQ(callbacks.AddCallback(nullptr, &Stop, 0), E_POINTER);
        EXPECT_EQ(callbacks.Apply(nullptr), E_POINTER);
        pRoot->Release();
    }
    EXPECT_EQ(XsLiveObjects(), nLive);
}
