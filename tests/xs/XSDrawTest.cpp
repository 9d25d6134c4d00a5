// The draw action's walk of a cull-sorted display list into a recording
// render context: matrices handed over lazily, override attributes one per
// kind, proxies resolved by name (and looked up again until found), the
// shadow matrix, and a draw without a context failing cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CullSortScene.h"
#include "RecordingRenderContext.h"
#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XCamera.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Draw.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"

namespace
{
// A platform draw action as the renderer will write one: it traverses,
// hands the model-view to the context when it draws, and reports what it
// draws and which light scopes it meets.
const GUID CLSID_RecordingDrawAction = {0xD7A1, 0x5A11, 0x4C0E, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x99}};

class RecordingDrawAction : public XDrawAction
{
    QOR_DECLARE_CLASS_KIND(RecordingDrawAction, XActionClass)
public:
    // The base class's own Apply answers E_NOTIMPL, so the recording action has to route the call
    // to the shared traversal itself.
    HRESULT Apply(XContainer* pRoot) override { return QorActionImpl<IXDrawAction>::Apply(pRoot); }
    // Begin and End succeed without touching the context, so the log holds only what the walk
    // itself sends.
    HRESULT Begin(XContainer*) override { return S_OK; }
    HRESULT End(XContainer*) override { return S_OK; }
    // Passes the current model-view, already composed by the action, to the context. Without a
    // context it returns E_FAIL instead of dereferencing null.
    HRESULT ApplyMatrices() override
    {
        IXRenderContext* pContext = GetRenderContext();
        return pContext ? pContext->SetModelViewMatrix(GetModelViewMatrix()) : E_FAIL;
    }
    // The cast is unchecked: it holds because the fixture sets a RecordingRenderContext and no
    // other kind. The result is null once the context has been taken away, so the handlers below
    // need a context to be set.
    RecordingRenderContext* Log() { return static_cast<RecordingRenderContext*>(GetRenderContext()); }
};

HRESULT DrawGeometry(XActionBase* pAction, XContainer* pCtr)
{
    RecordingDrawAction* pThis = static_cast<RecordingDrawAction*>(pAction);
    // Flushing has to come before recording, so that a pending model-view is logged ahead of the
    // draw that uses it. When the matrix has not changed since the last drawable, the flush adds
    // no line.
    pThis->FlushMatrices();
    pThis->Log()->Record("draw", pCtr);
    return S_OK;
}

HRESULT DrawLightScope(XActionBase* pAction, XContainer* pCtr)
{
    // No flush here: a light scope draws nothing, so meeting one must not hand over a matrix.
    static_cast<RecordingDrawAction*>(pAction)->Log()->Record("light", pCtr);
    return S_OK;
}

// Bindings reach derived classes too: the tests walk XTriangleSet objects, and these arrive at the
// handler bound to XGeometry. The null row ends the table.
const XMethodBinding c_RecordingDrawBindings[] = {{&XGeometry::c_clsid, &DrawGeometry, 1, 0},
                                                  {&XLightScope::c_clsid, &DrawLightScope, 1, 0},
                                                  {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(RecordingDrawAction, XDrawAction, &CLSID_RecordingDrawAction, nullptr)
QOR_ACTION_METHODS(RecordingDrawAction, &CLSID_RecordingDrawAction, c_RecordingDrawBindings)

namespace
{
// The offset lands in the fourth row, m41 to m43, which is where the tests read positions back.
XMatrix4f Translation(float x, float y, float z)
{
    XMatrix4f m;
    m.SetTranslation(x, y, z);
    return m;
}

class XsDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorClass::Initialise(&RecordingDrawAction::c_class);
        XActionClass::InitialiseActionSystem();
        // Counted after the class and action system are set up, so that whatever those create is
        // not taken for a leak, and before the fixture makes its first object.
        m_nLiveBefore = XsLiveObjects();
        IXUnknown* pUnk = RecordingDrawAction::c_class.CreateInstance();
        m_pDraw = static_cast<RecordingDrawAction*>(static_cast<IXDrawAction*>(pUnk));
        // CreateInstance leaves the caller without a reference of its own. This one is matched by
        // the single Release in TearDown; another would show up in the live count.
        m_pDraw->AddRef();
        m_pDraw->SetStateManager(&m_States);
        EXPECT_EQ(m_pDraw->SetRenderContext(&m_Context), S_OK);
        m_pList = XsNew<XDisplayList>();
    }
    void TearDown() override
    {
        // The action and the list go first, so neither outlives the entries they have pointed at.
        m_pDraw->Release();
        m_pList->Release();
        for (XContainer* p : m_Owned)
            p->Release();
        // The context and the state manager are members of the fixture and start with one
        // reference. A higher count means that the action kept one.
        EXPECT_EQ(m_Context.GetRefs(), 1u);
        EXPECT_EQ(m_States.GetRefs(), 1u);
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }

    // Walks a display list of the given containers.
    HRESULT Walk(std::initializer_list<XContainer*> entries)
    {
        // Sizes the child array to the number of entries and returns its storage, so each walk
        // replaces the previous list. The pointers go in without an added reference: the entries
        // must be kept alive elsewhere, usually through Own.
        void** pp = QorMFGetWritableData<void*>(m_pList, &XDisplayList::m_Children, nullptr,
                                                static_cast<uint32_t>(entries.size()));
        for (XContainer* p : entries)
            *pp++ = p;
        return m_pDraw->Apply(m_pList);
    }
    // Takes over the reference that XsNew returned, so the caller must not release the object as
    // well. TearDown gives it back.
    template <class T>
    T* Own(T* p)
    {
        m_Owned.push_back(p);
        return p;
    }
    size_t Count(const std::string& line) const
    {
        // Only whole lines match; each comparison adds 0 or 1.
        size_t n = 0;
        for (const std::string& s : m_Context.log)
            n += s == line;
        return n;
    }

    uint32_t m_nLiveBefore = 0;
    RecordingRenderContext m_Context;
    RecordingStateManager m_States;
    RecordingDrawAction* m_pDraw = nullptr;
    XDisplayList* m_pList = nullptr;
    std::vector<XContainer*> m_Owned;
};

TEST_F(XsDraw, WalksACullSortedListWithLazyModelView)
{
    XGroup* pRoot = XsNew<XGroup>();
    XTransform* pMove = XsNew<XTransform>();
    pMove->SetTranslate(1.0f, 0.0f, 0.0f);
    XGroup* pMoved = NewGroup(pRoot, pMove);
    std::vector<XShape*> shapes = {NewShape(pMoved, "s1"), NewShape(pMoved, "s2"), NewShape(pRoot, "s3")};
    XGroup* pLit = NewGroup(pRoot, XsNew<XLightScope>());
    shapes.push_back(NewShape(pLit, "l1"));
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        XTriangleSet* pGeometry = XsNew<XTriangleSet>();
        // The shape holds its own reference after Set, which is why the local one can be released
        // at the end of the loop body.
        shapes[i]->m_pGeometry.Set(pGeometry);
        m_Context.Name(pGeometry, "g" + std::to_string(i + 1));
        pGeometry->Release();
    }
    // The handler receives the light scope, not the group around it, so the core is what needs the
    // name.
    m_Context.Name(pLit->GetCore(), "lit");

    XCullSortAction* pCull = NewCullSort();
    IXCamera* pCamera = NewViewCamera();
    pCamera->SetViewMatrix(Translation(0.0f, 0.0f, -10.0f));
    pCull->ResetBins();
    // Without sorting, the shapes stay in the order of the graph, which lets the log be compared
    // line by line.
    pCull->SetBinSortMode(0, kBinSortNone);
    pCull->SetBinCamera(0, pCamera);
    pCull->Apply(pRoot);
    // The list belongs to the cull action: it is not released here and has to be walked before
    // pCull is let go.
    XDisplayList* pList = pCull->SortAndBuild();
    ASSERT_NE(pList, nullptr);

    EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
    // The model-view goes to the context only before the first drawable
    // after a change of world matrix: world × view, world first.
    const std::vector<std::string> expected = {"projection(0,0,0)",   "model-view(1,0,-10)", "draw:g1", "draw:g2",
                                               "model-view(0,0,-10)", "draw:g3",             "light:lit", "draw:g4"};
    // s1 has world (1, 0, 0) and view (0, 0, -10), giving (1, 0, -10); s2 shares it, so no second
    // line appears. s3 is back at the root's matrix, giving (0, 0, -10), which still holds for l1
    // after the light scope.
    EXPECT_EQ(m_Context.log, expected);
    XMatrix4f inverse = m_pDraw->GetInverseViewMatrix();
    EXPECT_FLOAT_EQ(inverse.m43, 10.0f);

    pCull->Release();
    pCamera->Release();
    pRoot->Release();
}

TEST_F(XsDraw, OverrideAttributesKeepOnePerKind)
{
    XDepthTest* pDepth1 = Own(XsNew<XDepthTest>());
    XDepthTest* pDepth2 = Own(XsNew<XDepthTest>());
    XCullFace* pCull = Own(XsNew<XCullFace>());
    // With equal indices the two classes would count as one kind, and the checks below would prove
    // nothing.
    ASSERT_NE(pDepth1->GetAttributeIndex(), pCull->GetAttributeIndex());
    for (XAttribute* p : {static_cast<XAttribute*>(pDepth1), static_cast<XAttribute*>(pCull),
                          static_cast<XAttribute*>(pDepth2)})
        EXPECT_EQ(m_pDraw->SetAttribute(p), S_OK);
    // The second of a kind takes the first one's place; every set composes.
    uint32_t n = 0;
    XAttribute* const* pp = m_pDraw->GetAttributes(&n);
    ASSERT_EQ(n, 2u);
    // The second depth test sits in slot 0, not behind the cull face, although it was set last.
    EXPECT_EQ(pp[0], pDepth2);
    EXPECT_EQ(pp[1], pCull);
    ASSERT_EQ(m_States.log.size(), 3u);
    const std::string depth = std::to_string(pDepth1->GetAttributeIndex());
    const std::string cull = std::to_string(pCull->GetAttributeIndex());
    EXPECT_EQ(m_States.log[2], "compose " + depth + " " + cull);
    // The state set is indexed by attribute index, unlike the override list, which is indexed by
    // position.
    EXPECT_EQ(m_pDraw->GetStateSet(&n)[pDepth1->GetAttributeIndex()], pDepth2);

    // Removal by class, without recomposing; a class that is no render
    // attribute is refused.
    EXPECT_EQ(m_pDraw->RemoveAttribute(&XDepthTest::c_class), S_OK);
    // Nothing of this class is left, which gives E_FAIL; E_INVALIDARG is kept for a class of the
    // wrong category.
    EXPECT_EQ(m_pDraw->RemoveAttribute(&XDepthTest::c_class), E_FAIL);
    AssertCatcher catcher;
    EXPECT_EQ(m_pDraw->RemoveAttribute(&XShape::c_class), E_INVALIDARG);
    EXPECT_TRUE(catcher.Saw("kCategoryRenderAttribute"));
    m_pDraw->GetAttributes(&n);
    EXPECT_EQ(n, 1u);
    // Still the three lines from the three sets: neither removal added one.
    EXPECT_EQ(m_States.log.size(), 3u);
}

TEST_F(XsDraw, ProxiesAreLookedUpUntilFoundThenKept)
{
    XPsProxyTexture* pProxy = Own(XsNew<XPsProxyTexture>());
    pProxy->m_strRenderCanvasBufferName = "glow";
    {
        AssertCatcher catcher;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Walk({pProxy}), E_FAIL);
        EXPECT_EQ(catcher.Count(), 2u);
        EXPECT_TRUE(catcher.Saw("Proxy texture not found - see log for details"));
    }
    // One lookup per walk: a failure is not remembered.
    EXPECT_EQ(Count("find-canvas:glow"), 2u);

    // Once the canvas exists the proxy resolves once and keeps its texture
    // until it is changed.
    XRenderCanvas* pCanvas = Own(XsNew<XRenderCanvas>());
    XTextureMap* pTexture = XsNew<XTextureMap>();
    XImage* pImage = XsNew<XImage>();
    pImage->m_uWidth = 256, pImage->m_uHeight = 128;
    pTexture->m_pTexture.Set(pImage);
    pImage->Release();
    // The canvas now holds the texture, which holds the image, so the raw pointers stay valid
    // after the local releases for as long as that chain is intact.
    pCanvas->m_pColorBuffer.Set(pTexture);
    pTexture->Release();
    m_Context.canvases["glow"] = pCanvas;
    EXPECT_EQ(Walk({pProxy}), S_OK);
    EXPECT_EQ(Walk({pProxy}), S_OK);
    EXPECT_EQ(pProxy->m_pTextureMap.Get(), pTexture);
    // Two failed lookups and one that succeeded; the second successful walk used the kept texture.
    EXPECT_EQ(Count("find-canvas:glow"), 3u);
    pProxy->SetChanged();
    EXPECT_EQ(Walk({pProxy}), S_OK);
    // SetChanged discards the resolved state, so the next walk asks the context a fourth time.
    EXPECT_EQ(Count("find-canvas:glow"), 4u);

    // The texture size uniform reads the canvas's image.
    XUniformTextureSize* pSize = Own(XsNew<XUniformTextureSize>());
    pSize->m_strRenderCanvasBufferName = "glow";
    EXPECT_EQ(Walk({pSize}), S_OK);
    EXPECT_FLOAT_EQ(pSize->m_Value.x, 256.0f);
    EXPECT_FLOAT_EQ(pSize->m_Value.y, 128.0f);
    // The canvas and its texture can still be found; only the image is gone, which is a separate
    // failure with its own message.
    pTexture->m_pTexture.Set(nullptr);
    pSize->SetChanged();
    // This catcher lives to the end of the test and also collects the uniform proxy's message
    // further down.
    AssertCatcher catcher;
    EXPECT_EQ(Walk({pSize}), E_FAIL);
    EXPECT_TRUE(catcher.Saw("XUniformTextureSize: Proxy texture has no image - see log for details"));

    // A uniform proxy: not found, then answered by the fallback proxy.
    XUniformProxy* pUniformProxy = Own(XsNew<XUniformProxy>());
    pUniformProxy->m_strProxyName = "sun";
    EXPECT_EQ(Walk({pUniformProxy}), E_FAIL);
    EXPECT_TRUE(catcher.Saw("XUniformProxy: Proxy uniform not found - see log for details"));
    XUniformProxy* pFallback = Own(XsNew<XUniformProxy>());
    XUniformFloat* pValue = XsNew<XUniformFloat>();
    pFallback->m_pUniform.Set(pValue);
    pValue->Release();
    m_Context.pFallback = pFallback;
    EXPECT_EQ(Walk({pUniformProxy}), S_OK);
    // The proxy takes over the uniform inside the fallback, not the fallback itself.
    EXPECT_EQ(pUniformProxy->m_pUniform.Get(), pValue);
    EXPECT_EQ(Walk({pUniformProxy}), S_OK);
    // One failed lookup and one answered by the fallback; the last walk needed none.
    EXPECT_EQ(Count("find-proxy:sun"), 2u);
}

TEST_F(XsDraw, ShadowMatrixIsWorldLightAndBiasedProjection)
{
    const XMatrix4f& biased = m_pDraw->SetShadowMatrices(Translation(0.0f, 0.0f, -1.0f), c_IdentityMatrix4f);
    // The bias maps clip space [-1, 1] to [0, 1].
    EXPECT_FLOAT_EQ(biased.m11, 0.5f);
    EXPECT_FLOAT_EQ(biased.m41, 0.5f);
    XMatrixEntry* pWorld = Own(XsNew<XMatrixEntry>());
    // The world entry must precede the uniform in the list, because the uniform uses the world
    // matrix in force when the walk reaches it.
    pWorld->m_Matrix = Translation(1.0f, 2.0f, 3.0f);
    XUniformShadowMatrix* pShadow = Own(XsNew<XUniformShadowMatrix>());
    EXPECT_EQ(Walk({pWorld, pShadow}), S_OK);
    // The origin: world (1, 2, 3), light (1, 2, 2), biased (1, 1.5, 1.5).
    EXPECT_FLOAT_EQ(pShadow->m_Value.m41, 1.0f);
    // Each axis is halved and then moved by 0.5: y is 2 × 0.5 + 0.5 = 1.5, and z, already 2 after
    // the light matrix, gives the same.
    EXPECT_FLOAT_EQ(pShadow->m_Value.m42, 1.5f);
    EXPECT_FLOAT_EQ(pShadow->m_Value.m43, 1.5f);
    EXPECT_FLOAT_EQ(pShadow->m_Value.m11, 0.5f);
}

TEST_F(XsDraw, WithoutAContextDrawingFailsCleanly)
{
    // Null gives back the context held and is refused.
    EXPECT_EQ(m_pDraw->SetRenderContext(nullptr), E_INVALIDARG);
    // The reference is given back at once, not when the action is destroyed.
    EXPECT_EQ(m_Context.GetRefs(), 1u);
    EXPECT_EQ(m_pDraw->GetRenderContext(), nullptr);

    XProjectionMatrixEntry* pProjection = Own(XsNew<XProjectionMatrixEntry>());
    XPsProxyTexture* pProxy = Own(XsNew<XPsProxyTexture>());
    XUniformProxy* pUniformProxy = Own(XsNew<XUniformProxy>());
    AssertCatcher catcher;
    EXPECT_EQ(Walk({pProjection, pProxy, pUniformProxy}), E_FAIL);
    EXPECT_TRUE(catcher.Saw("The draw action has no render context"));
    // The failing entries sent nothing to the context that was detached.
    EXPECT_TRUE(m_Context.log.empty());

    // The base action itself does not traverse.
    IXUnknown* pUnk = XDrawAction::c_class.CreateInstance();
    XDrawAction* pBase = static_cast<XDrawAction*>(static_cast<IXDrawAction*>(pUnk));
    pBase->AddRef();
    // m_pList still holds the three entries from the walk above; the base action returns E_NOTIMPL
    // all the same.
    EXPECT_EQ(pBase->Apply(m_pList), E_NOTIMPL);
    EXPECT_EQ(pBase->FlushMatrices(), E_NOTIMPL);
    EXPECT_TRUE(catcher.Saw("You must overide this function"));
    pBase->Release();
}
} // namespace
