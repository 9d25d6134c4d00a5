// The extract-geometry action: triangles reported to a callback in root or
// local space, indexed sets streamed vertex by vertex, and sets whose
// indices name data they do not hold.
#include <gtest/gtest.h>

#include <string>

#include "GeometryTestSupport.h"
#include "aux/XExtractGeometryAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace extract_test
{
using namespace geotest;

// Runs the action on small sets and records both of its outputs: a callback that receives whole
// triangles and a stream that receives declarations, attribute values and vertices one call at a
// time. The recorders keep copies, as Triangle values or lines of text, so that a test can compare
// them after Apply returns. An output is chosen before Apply, and choosing a stream displaces the
// callback. The last test connects the stream to a real mesh builder instead.
struct Triangle
{
    float a[3], b[3], c[3];
};

class RecordingCallback : public IXGeometryCallback
{
public:
    HRESULT SetShape(XShape* pShape) override
    {
        // Keeps only the latest shape, as a borrowed pointer to compare with.
        m_pShape = pShape;
        return S_OK;
    }
    HRESULT SetShader(XContainer*) override { return S_OK; }
    HRESULT AddTriangle(const float* pA, const float* pB, const float* pC) override
    {
        Triangle t;
        // The corners are copied, since the pointers are not relied on after this call returns.
        std::copy(pA, pA + 3, t.a);
        std::copy(pB, pB + 3, t.b);
        std::copy(pC, pC + 3, t.c);
        m_Triangles.push_back(t);
        return S_OK;
    }
    XShape* m_pShape = nullptr;
    std::vector<Triangle> m_Triangles;
};

// Writes what it receives as text, one call a line.
class RecordingStream : public IXGeometryInputStream
{
public:
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_nRefs; }
    // The stream is a local variable, so the count never deletes it; a test reads it to see
    // whether the action gave its reference back.
    uint32_t Release() override { return --m_nRefs; }
    HRESULT BeginStream(uint32_t) override { return Log("begin"); }
    HRESULT DeclareAttribute(uint32_t k, uint32_t f, uint32_t n) override
    {
        return Log("declare " + std::to_string(k) + " " + std::to_string(f) + " " + std::to_string(n));
    }
    HRESULT BeginPrimitives(uint32_t t) override { return Log("primitives " + std::to_string(t)); }
    HRESULT EndPrimitives() override { return Log("end"); }
    HRESULT SetAttribute(uint32_t k, uint32_t, const float* p) override
    {
        std::string s = "set " + std::to_string(k);
        // Kind 2 is logged with four values, kind 1 with two and other kinds with three, so p must
        // point to at least that many floats. The text is cut to four characters, not rounded:
        // 0.200000 becomes 0.20.
        for (uint32_t i = 0; i < (k == 2 ? 4u : k == 1 ? 2u : 3u); ++i)
            s += " " + std::to_string(p[i]).substr(0, 4);
        return Log(s);
    }
    HRESULT EmitVertex() override { return Log("emit"); }

    HRESULT Log(const std::string& s)
    {
        m_Lines.push_back(s);
        return S_OK;
    }
    uint32_t m_nRefs = 1;
    std::vector<std::string> m_Lines;
};

// A group translated by (10, 0, 0) holding one shape with the geometry.
QorPtr<XGroup> TranslatedShape(XGeometry* pGeometry, QorPtr<XShape>* ppShape)
{
    QorPtr<XGroup> pGroup = New<XGroup>();
    QorPtr<XMatrix> pMatrix = New<XMatrix>();
    // Nine values of an identity rotation, then the translation in the last three.
    pMatrix->m_Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    pGroup->SetCore(pMatrix.Get());
    *ppShape = New<XShape>();
    (*ppShape)->m_pGeometry.Set(pGeometry);
    pGroup->AddChild(ppShape->Get());
    return pGroup;
}

// Apart from the origin, each corner has its 1 on a different axis, so any corner can be
// recognised from its coordinates.
const std::vector<XCoord3f> c_Corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The primitive count is passed separately and not derived from the indices, so that a test can
// make the two disagree.
QorPtr<XIndexedTriangleSet> IndexedSet(const std::vector<uint16_t>& indices, uint32_t nPrimitives)
{
    QorPtr<XIndexedTriangleSet> pGeo = New<XIndexedTriangleSet>();
    QorPtr<XIndexSet> pIndexSet = New<XIndexSet>();
    SetArray(pIndexSet.Get(), &XIndexSet::m_Index, indices);
    pGeo->m_pIndexSet.Set(pIndexSet.Get());
    pGeo->m_pCoordSet.Set(MakeSet<XCoord3fSet>(c_Corners).Get());
    pGeo->m_uPrimitiveCount = nPrimitives;
    return pGeo;
}

QorPtr<IXExtractGeometryAction> NewAction()
{
    return Create<IXExtractGeometryAction>(CLSID_XExtractGeometryAction);
}

TEST(ExtractGeometryAction, ReportsTrianglesInRootOrLocalSpace)
{
    QorPtr<XTriangleSet> pPlain = New<XTriangleSet>();
    pPlain->m_pCoordSet.Set(MakeSet<XCoord3fSet>(c_Corners).Get());
    pPlain->m_uPrimitiveCount = 1;
    // The reversed order shows that the indices are followed: a is corner 3 at (0, 0, 1), b corner
    // 2 and c corner 1 at (1, 0, 0). The plain set gives corners 0, 1 and 2.
    QorPtr<XIndexedTriangleSet> pIndexed = IndexedSet({3, 2, 1}, 1);
    for (XGeometry* pGeometry : {static_cast<XGeometry*>(pPlain.Get()), static_cast<XGeometry*>(pIndexed.Get())})
        for (uint32_t uMode : {IXExtractGeometryAction::kSpaceRoot, IXExtractGeometryAction::kSpaceLocal})
        {
            QorPtr<XShape> pShape;
            QorPtr<XGroup> pRoot = TranslatedShape(pGeometry, &pShape);
            RecordingCallback callback;
            QorPtr<IXExtractGeometryAction> pAction = NewAction();
            pAction->SetGeometryCallback(&callback);
            pAction->SetSpaceMode(uMode);
            ASSERT_EQ(pAction->Apply(pRoot.Get()), S_OK);
            ASSERT_EQ(callback.m_Triangles.size(), 1u);
            EXPECT_EQ(callback.m_pShape, pShape.Get());
            const float fShift = uMode == IXExtractGeometryAction::kSpaceRoot ? 10.0f : 0.0f;
            const Triangle& t = callback.m_Triangles[0];
            const bool bIndexed = pGeometry == pIndexed.Get();
            EXPECT_EQ(t.a[0], fShift);
            // In root space the plain set's b has x = 10 + 1 = 11 and the indexed set's b stays at
            // 10; for c it is the other way round.
            EXPECT_EQ(t.b[0], fShift + (bIndexed ? 0.0f : 1.0f));
            EXPECT_EQ(t.c[0], fShift + 1.0f * bIndexed);
            EXPECT_EQ(t.a[2], bIndexed ? 1.0f : 0.0f);
        }
}

TEST(ExtractGeometryAction, StreamsAnIndexedSetAttributeByAttribute)
{
    QorPtr<XIndexedTriangleSet> pGeo = IndexedSet({1, 2, 3}, 1);
    // Byte colours reach the stream as fractions of 255, so 255, 0, 51, 255 is expected as 1, 0,
    // 0.2, 1.
    pGeo->m_pColorSet.Set(MakeSet<XColor4ubSet>(std::vector<XColor4ub>(4, XColor4ub{255, 0, 51, 255})).Get());
    RecordingStream stream;
    RecordingCallback callback;
    QorPtr<IXExtractGeometryAction> pAction = NewAction();
    pAction->SetGeometryCallback(&callback);
    pAction->SetOutputStream(&stream); // the stream replaces the callback
    EXPECT_EQ(pAction->GetGeometryCallback(), nullptr);
    QorPtr<XShape> pShape;
    QorPtr<XGroup> pRoot = TranslatedShape(pGeo.Get(), &pShape);
    ASSERT_EQ(pAction->Apply(pRoot.Get()), S_OK);
    // Stored values: the group's translation does not apply in a stream.
    const std::vector<std::string> expected = {
        "begin",        "declare 0 0 3", "declare 2 0 4", "primitives 0", "set 0 1.00 0.00 0.00",
        "set 2 1.00 0.00 0.20 1.00", "emit", "set 0 0.00 1.00 0.00", "set 2 1.00 0.00 0.20 1.00",
        "emit",         "set 0 0.00 0.00 1.00", "set 2 1.00 0.00 0.20 1.00", "emit", "end"};
    EXPECT_EQ(stream.m_Lines, expected);
    EXPECT_TRUE(callback.m_Triangles.empty());

    // No primitives: an empty batch.
    pGeo->m_uPrimitiveCount = 0;
    stream.m_Lines.clear();
    // Applied to the geometry itself this time, with no group or shape above it.
    pAction->Apply(pGeo.Get());
    EXPECT_EQ(stream.m_Lines, (std::vector<std::string>{"begin", "declare 0 0 3", "declare 2 0 4", "primitives 0", "end"}));
    pAction->SetOutputStream(nullptr);
    // Back at the starting count of 1: the action has let go of the stream.
    EXPECT_EQ(stream.m_nRefs, 1u);
}

TEST(ExtractGeometryAction, StreamRefusesPlainSetsAndSetsOfOtherLayouts)
{
    RecordingStream stream;
    QorPtr<IXExtractGeometryAction> pAction = NewAction();
    pAction->SetOutputStream(&stream);
    QorPtr<XTriangleSet> pPlain = New<XTriangleSet>();
    EXPECT_EQ(pAction->Apply(pPlain.Get()), E_NOTIMPL);

    QorPtr<XIndexedTriangleSet> pGeo = IndexedSet({0, 1, 2}, 1);
    // The indices and coordinates are valid here, so only the short-integer normals can cause the
    // refusal.
    pGeo->m_pNormalSet.Set(MakeSet<XNormal3sSet>(std::vector<XNormal3s>(4)).Get());
    EXPECT_EQ(pAction->Apply(pGeo.Get()), E_NOTIMPL);
    pAction->SetOutputStream(nullptr);
}

// Indices past the index list or the coordinates: the callback gets the
// triangles before the first bad one; a stream gets nothing at all.
TEST(ExtractGeometryAction, IndicesPastTheDataAreRefused)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint16_t> indices;
        uint32_t nPrimitives;
    } cases[] = {{"index past the coordinates", {0, 1, 2, 0, 1, 4}, 2}, {"more primitives than indices", {0, 1, 2}, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        QorPtr<XIndexedTriangleSet> pGeo = IndexedSet(c.indices, c.nPrimitives);
        RecordingCallback callback;
        QorPtr<IXExtractGeometryAction> pAction = NewAction();
        pAction->SetGeometryCallback(&callback);
        // With a callback, running into bad data is not an error for the caller: Apply returns
        // S_OK and the first triangle has been delivered.
        EXPECT_EQ(pAction->Apply(pGeo.Get()), S_OK);
        EXPECT_EQ(callback.m_Triangles.size(), 1u);

        RecordingStream stream;
        pAction->SetOutputStream(&stream);
        EXPECT_EQ(pAction->Apply(pGeo.Get()), E_INVALIDARG);
        // Not even a begin line was logged, so the indices are checked before the stream is
        // opened.
        EXPECT_TRUE(stream.m_Lines.empty());
        // The stream was declared after the action and is destroyed first; detaching it keeps the
        // action from holding a pointer to a dead object.
        pAction->SetOutputStream(nullptr);
    }
    // A plain set shorter than its primitive count.
    QorPtr<XTriangleSet> pPlain = New<XTriangleSet>();
    pPlain->m_pCoordSet.Set(MakeSet<XCoord3fSet>(c_Corners).Get());
    // Five triangles would need 15 coordinates. The four present make one whole triangle, and the
    // one left over is not reported.
    pPlain->m_uPrimitiveCount = 5;
    RecordingCallback callback;
    QorPtr<IXExtractGeometryAction> pAction = NewAction();
    pAction->SetGeometryCallback(&callback);
    pAction->Apply(pPlain.Get());
    EXPECT_EQ(callback.m_Triangles.size(), 1u);
}

// Streamed into the mesh builder, an indexed set comes back welded into
// the same triangles.
TEST(ExtractGeometryAction, StreamsIntoTheMeshBuilder)
{
    // The third triangle repeats the first, so the result also shows that welding merges vertices
    // but keeps repeated triangles.
    QorPtr<XIndexedTriangleSet> pGeo = IndexedSet({0, 1, 2, 0, 2, 3, 0, 1, 2}, 3);
    QorPtr<IXMeshBuilder> pBuilder = Create<IXMeshBuilder>(CLSID_XMeshBuilder);
    pBuilder->SetBuildMode(1);
    IXGeometryInputStream* pStream = nullptr;
    ASSERT_EQ(QorQueryInterface(pBuilder.Get(), &pStream), S_OK);
    QorPtr<IXExtractGeometryAction> pAction = NewAction();
    pAction->SetOutputStream(pStream);
    // The query handed out a reference of its own, which is dropped once the action has the
    // stream.
    pStream->Release();
    ASSERT_EQ(pAction->Apply(pGeo.Get()), S_OK);
    ASSERT_EQ(pBuilder->Build(), 1u);
    auto* pOut = static_cast<XIndexedTriangleSet*>(pBuilder->GetGeoSet(0, nullptr));
    // Nine vertices go in and are welded in the order first met: corners 0, 1 and 2 come from the
    // first triangle and corner 3 from the second, so the indices equal the original ones.
    EXPECT_EQ(GetArray<uint16_t>(static_cast<XIndexSet*>(pOut->m_pIndexSet.Get()), &XIndexSet::m_Index),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 1, 2}));
    // Welded vertex 3 is corner 3, the one with z = 1.
    EXPECT_EQ(GetArray<XCoord3f>(static_cast<XCoord3fSet*>(pOut->m_pCoordSet.Get()), &XCoord3fSet::m_Elements)[3].z,
              1.0f);
}
} // namespace extract_test
