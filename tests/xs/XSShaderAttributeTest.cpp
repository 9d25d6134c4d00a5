// The set-shader-attribute action over a graph of fixed-function and
// programmable shaders, and the standard walk through programmable
// geometry sets (every stream, then the index set; of a multi set only the
// visible sets).
#include <gtest/gtest.h>

#include <string>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_ShaderAttributeAction.h"
#include "xs/XS_Shaders.h"

namespace shader_attribute_test
{
// Shared log of a walk: both handlers append to it, and Walk clears it before applying the action
// and returns a copy. A result such as "abI" therefore shows which objects were reached and in
// what order.
std::string g_Visits;

// The downcast holds because the table below binds this handler to the vertex data set's class id
// alone. It logs the parameter name, which GeoSet makes a single letter per stream.
HRESULT RecordStream(XActionBase*, XContainer* pCtr)
{
    g_Visits += static_cast<const char*>(static_cast<XPsVertexDataSet*>(pCtr)->m_strPsParameterName);
    return S_OK;
}
HRESULT RecordIndexSet(XActionBase*, XContainer*)
{
    g_Visits += "I";
    return S_OK;
}

const GUID CLSID_StreamAction = {0xA8, 0x5A12, 0x4C0E, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
} // namespace shader_attribute_test

class StreamAction : public XAction
{
    QOR_DECLARE_CLASS_KIND(StreamAction, XActionClass)
};

QOR_IMPLEMENT_ACTION(StreamAction, XAction, &shader_attribute_test::CLSID_StreamAction, nullptr)
namespace
{
// Only streams and index arrays are bound to a recording handler, so passing through a geometry
// set or multi set leaves no mark of its own in the log.
const XMethodBinding c_StreamActionBindings[] = {{&XPsVertexDataSet::c_clsid, &shader_attribute_test::RecordStream, 1, 0},
                                                 {&XIndexArray::c_clsid, &shader_attribute_test::RecordIndexSet, 1, 0},
                                                 {nullptr, nullptr, 0, 0}};
} // namespace
QOR_ACTION_METHODS(StreamAction, &shader_attribute_test::CLSID_StreamAction, c_StreamActionBindings)

namespace shader_attribute_test
{
class XsShaderAttribute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorClass::Initialise(&StreamAction::c_class);
        XActionClass::InitialiseActionSystem();
        // Taken after both initialisation calls, so that anything they leave alive belongs to the
        // baseline and is not counted as a leak in TearDown.
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }
    uint32_t m_nLiveBefore = 0;
};

// The new shape holds the shader and the parent holds the shape, so the returned pointer is
// borrowed: it stays valid while the parent's graph lives and must not be released by the caller.
template <class T>
T* ShapeWith(XInteriorNode* pParent)
{
    XShape* pShape = XsNew<XShape>();
    T* pShader = XsNew<T>();
    pShape->m_pShader.Set(pShader);
    pShader->Release();
    XsAdopt(pParent, pShape);
    return pShader;
}

// The classes of the shader's attributes, in order.
template <class T>
std::string Classes(T* pShader, QorMFMember T::*pField)
{
    std::string out;
    const QorMFMember& list = pShader->*pField;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        out += std::string(static_cast<XContainer*>(list.template Elements<IXSerializable*>()[i])->GetClass()->GetClassName()) + " ";
    return out;
}

TEST_F(XsShaderAttribute, ReplacesAttributesOfTheSameClassInEveryShader)
{
    XGroup* pRoot = XsNew<XGroup>();
    XSimpleShader* pSimple = ShapeWith<XSimpleShader>(pRoot);
    XGroup* pInner = XsAdopt(pRoot, XsNew<XGroup>());
    XPsShaderInstance* pPs = ShapeWith<XPsShaderInstance>(pInner);

    XSetShaderAttributeAction* pAction = XSetShaderAttributeAction::Create();
    ASSERT_NE(pAction, nullptr);
    XDepthTest* pFirst = XsNew<XDepthTest>();
    XDepthTest* pSecond = XsNew<XDepthTest>();
    XCullFace* pCull = XsNew<XCullFace>();
    // The first depth test is appended, the second takes over its slot because the class is the
    // same, and the cull attribute is appended behind it. Each Apply has to reach the shader
    // directly under the root and the one nested in pInner.
    for (XAttribute* p : {static_cast<XAttribute*>(pFirst), static_cast<XAttribute*>(pSecond),
                          static_cast<XAttribute*>(pCull)})
    {
        pAction->SetAttribute(p);
        EXPECT_EQ(pAction->Apply(pRoot), S_OK);
    }
    EXPECT_EQ(Classes(pSimple, &XSimpleShader::m_Attributes), "XDepthTest XCullFace ");
    EXPECT_EQ(Classes(pPs, &XPsShaderInstance::m_ShaderAttributes), "XDepthTest XCullFace ");
    // The class names alone cannot tell the two depth tests apart, so the pointer in slot 0 shows
    // that the second one replaced the first.
    EXPECT_EQ(pSimple->m_Attributes.Elements<IXSerializable*>()[0], static_cast<IXSerializable*>(pSecond));
    EXPECT_EQ(pPs->m_ShaderAttributes.Elements<IXSerializable*>()[0], static_cast<IXSerializable*>(pSecond));
    // The action holds its attribute until replaced or released.
    EXPECT_EQ(pFirst->QorGetRefCount(), 1u);
    // Four references: the test's own, the action's and one from each of the two shaders.
    // Releasing the action leaves three.
    EXPECT_EQ(pCull->QorGetRefCount(), 4u);
    pAction->Release();
    EXPECT_EQ(pCull->QorGetRefCount(), 3u);
    for (XContainer* p : {static_cast<XContainer*>(pFirst), static_cast<XContainer*>(pSecond),
                          static_cast<XContainer*>(pCull), static_cast<XContainer*>(pRoot)})
        p->Release();
}

// Builds one stream per character, named by that character, so ("ab", true) gives streams a and b
// plus an index set. The caller owns the returned reference.
XPsGeoSet* GeoSet(const char* pszStreams, bool bIndexed)
{
    XPsGeoSet* pGeo = XsNew<XPsGeoSet>();
    for (const char* p = pszStreams; *p; ++p)
    {
        XPsVertexDataSet* pStream = XsNew<XPsVertexDataSet>();
        pStream->m_strPsParameterName = std::string(1, *p).c_str();
        QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pStream);
        pStream->Release();
    }
    if (bIndexed)
    {
        XIndexSet* pIndices = XsNew<XIndexSet>();
        pGeo->m_pIndexSet.Set(pIndices);
        pIndices->Release();
    }
    return pGeo;
}

std::string Walk(XContainer* pRoot)
{
    IXUnknown* pUnk = StreamAction::c_class.CreateInstance();
    StreamAction* pAction = static_cast<StreamAction*>(static_cast<IXAction*>(pUnk));
    // Gives the walk its own reference for the time of Apply; the Release after it gives that
    // reference back.
    pAction->AddRef();
    g_Visits.clear();
    pAction->Apply(pRoot);
    pAction->Release();
    return g_Visits;
}

TEST_F(XsShaderAttribute, ProgrammableGeometrySetsVisitStreamsThenIndices)
{
    XPsGeoSet* pGeo = GeoSet("ab", true);
    EXPECT_EQ(Walk(pGeo), "abI");
    pGeo->Release();

    struct Case
    {
        const char* pszVisible; // one flag per character, '1' visible
        const char* pszExpected;
        bool bReported;
    };
    // There are three sets, a, b and c. With "11" the flags run out before c, which is not
    // visited; with "0101" the fourth flag has no set and only b is visited. Both lengths differ
    // from three and are reported, whereas "000" matches in length and is silent.
    for (const Case& c : {Case{"101", "ac", false}, Case{"000", "", false}, Case{"11", "ab", true},
                          Case{"0101", "b", true}})
    {
        SCOPED_TRACE(c.pszVisible);
        XPsMultiGeoSet* pMulti = XsNew<XPsMultiGeoSet>();
        for (const char* psz : {"a", "b", "c"})
        {
            XPsGeoSet* pSet = GeoSet(psz, false);
            QorMFAppendRef(pMulti, &XPsMultiGeoSet::m_Geosets, pSet);
            pSet->Release();
        }
        const uint32_t n = static_cast<uint32_t>(std::string(c.pszVisible).size());
        // Sized by the case's string and not by the number of sets, which is how the mismatched
        // cases arise.
        bool* pFlags = QorMFGetWritableData<bool>(pMulti, &XPsMultiGeoSet::m_Visibilities, nullptr, n);
        for (uint32_t i = 0; i < n; ++i)
            pFlags[i] = c.pszVisible[i] == '1';
        // Must exist before the walk, since the mismatch is reported while the action runs.
        AssertCatcher catcher;
        EXPECT_EQ(Walk(pMulti), c.pszExpected);
        EXPECT_EQ(catcher.Saw("Visibility array is not the same size"), c.bReported);
        pMulti->Release();
    }
}
} // namespace shader_attribute_test
