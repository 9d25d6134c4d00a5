// The extract-geometry action.
#include "aux/XExtractGeometryAction.h"

#include <algorithm>
#include <cstring>

#include "aux/XSAuxUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"

namespace
{
// Walks a scene graph and hands its triangles to whichever consumer is set, a callback or a
// stream; setting one non-null clears the other. Matrices met on the way build up m_Transform,
// which Report applies to callback corners. For a callback, ShapeMethod announces the shape and
// shader before the geometry sends whole triangles. For a stream, StreamIndexedTriangles visits
// the data sets once to declare attributes and then once per index position to write values, with
// m_uState telling the set methods which pass is running and m_nCurrentVertex which element to
// read.
class XExtractGeometryAction : public QorActionImpl<IXExtractGeometryAction>
{
    QOR_DECLARE_CLASS_KIND(XExtractGeometryAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XExtractGeometryAction)
        QOR_INTERFACE_ENTRY(IXExtractGeometryAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // What the data-set methods do while a set is streamed: declare their
    // attribute, or write the value of the current vertex.
    static constexpr uint32_t kStateDeclaration = 0, kStateEmission = 1;

    ~XExtractGeometryAction() override
    {
        if (m_pStream)
            m_pStream->Release();
    }

    HRESULT Begin(XContainer*) override
    {
        m_Transform = c_IdentityMatrix43f;
        return S_OK;
    }

    HRESULT SetGeometryCallback(IXGeometryCallback* pCallback) override
    {
        m_pCallback = pCallback;
        // A null callback leaves the stream set, so clearing one consumer does not disturb the
        // other.
        if (pCallback)
            QorSetInterface<IXGeometryInputStream>(m_pStream, nullptr);
        return S_OK;
    }
    IXGeometryCallback* GetGeometryCallback() override { return m_pCallback; }
    HRESULT SetSpaceMode(uint32_t uMode) override
    {
        // The value is not tested here; Report tests it for each triangle and drops the triangle
        // if it is neither constant. Stream mode does not read it.
        m_uSpaceMode = uMode;
        return S_OK;
    }
    uint32_t GetSpaceMode() override { return m_uSpaceMode; }
    HRESULT SetOutputStream(IXGeometryInputStream* pStream) override
    {
        QorSetInterface(m_pStream, pStream);
        if (pStream)
            m_pCallback = nullptr;
        return S_OK;
    }
    IXGeometryInputStream* GetOutputStream() override { return m_pStream; }

    uint32_t GetState() const { return m_uState; }

    IXGeometryCallback* m_pCallback = nullptr;
    IXGeometryInputStream* m_pStream = nullptr;
    uint32_t m_uSpaceMode = kSpaceRoot;
    uint32_t m_uState = kStateDeclaration;
    // The position in the index list, turned into the vertex index when the
    // index set has been visited.
    uint32_t m_nCurrentVertex = 0;
    // Takes stored coordinates to the root's space: the product of the matrices that apply to the
    // current node, innermost first.
    XMatrix43f m_Transform = c_IdentityMatrix43f;
};

XExtractGeometryAction* Self(XActionBase* pAction)
{
    return static_cast<XExtractGeometryAction*>(pAction);
}

HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

template <class T, class Set>
const T* Elements(Set* pSet, uint32_t* pnCount)
{
    return QorMFGetData<T>(pSet, &Set::m_Elements, pnCount);
}

// Callers must have checked the three corners against the coordinate count, as nothing is tested
// here. The callback gets pointers into this call's local arrays and must copy what it wants to
// keep.
void Report(XExtractGeometryAction* pSelf, const XCoord3f* pCoords, const uint32_t aCorner[3])
{
    XVector3f aIn[3], aOut[3];
    for (int k = 0; k < 3; ++k)
        aIn[k] = {pCoords[aCorner[k]].x, pCoords[aCorner[k]].y, pCoords[aCorner[k]].z};
    switch (pSelf->m_uSpaceMode)
    {
    case IXExtractGeometryAction::kSpaceRoot:
        for (int k = 0; k < 3; ++k)
            pSelf->m_Transform.TransformPoint(aIn[k], aOut[k]);
        break;
    case IXExtractGeometryAction::kSpaceLocal:
        std::copy(aIn, aIn + 3, aOut);
        break;
    default:
        QOR_CHECK(false, "false");
        return;
    }
    pSelf->m_pCallback->AddTriangle(&aOut[0].x, &aOut[1].x, &aOut[2].x);
}

// A set whose primitives or indices name data it does not hold reports no
// triangle past that data: the file that made it is not to be trusted.
void LogOutOfRange(const char* pszWhat)
{
    XSAux::QorGetWarningStream()->Printf("Extract geometry: %s refers past its data; the rest is skipped\n", pszWhat);
}

HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    // The copy serves both as the right-hand factor, which must not change while the product is
    // written into m_Transform, and as the value put back afterwards, so that what follows the
    // group is not moved by this matrix.
    const XMatrix43f saved = pSelf->m_Transform;
    // The node's own matrix is the left factor and the outer transform the right one: B nested
    // under A gives B times A.
    XMatrix43f::Multiply(pSelf->m_Transform, static_cast<XMatrix*>(pCtr)->m_Matrix, saved);
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(QorCurrentGroup(pAction));
    const HRESULT hr = pGroup ? QorDispatchChildren(pGroup, pAction) : S_OK;
    pSelf->m_Transform = saved;
    return hr;
}

HRESULT TriangleSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    // Plain triangle sets are read for a callback only; in stream mode the walk gets E_NOTIMPL.
    if (!pSelf->m_pCallback)
    {
        QOR_CHECK(pSelf->m_pStream != nullptr, "pStream");
        return E_NOTIMPL;
    }
    XTriangleSet* pGeo = static_cast<XTriangleSet*>(pCtr);
    XCoord3fSet* pCoordSet = QorDynamicCast<XCoord3fSet>(pGeo->m_pCoordSet.Get());
    if (!pCoordSet)
        return S_OK;
    uint32_t nCoords = 0;
    const XCoord3f* pCoords = Elements<XCoord3f>(pCoordSet, &nCoords);
    for (uint32_t i = 0; i < pGeo->m_uPrimitiveCount; ++i)
    {
        // The last corner of triangle i is element 3i + 2. With 7 coordinates and a count of 3,
        // triangles 0 and 1 end at elements 2 and 5 and are reported, while triangle 2 needs
        // element 8 and ends the loop. The 64-bit product cannot wrap for a huge count.
        if (3ull * i + 2 >= nCoords)
        {
            LogOutOfRange("a triangle set");
            break;
        }
        const uint32_t aCorner[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        Report(pSelf, pCoords, aCorner);
    }
    return S_OK;
}

// A bad index ends the set at that triangle, and the triangles before it have already reached the
// callback; stream mode instead refuses such a set before its first call to the stream.
void ReportIndexedTriangles(XExtractGeometryAction* pSelf, XIndexedTriangleSet* pGeo)
{
    XCoord3fSet* pCoordSet = QorDynamicCast<XCoord3fSet>(pGeo->m_pCoordSet.Get());
    XIndexSet* pIndexSet = QorDynamicCast<XIndexSet>(pGeo->m_pIndexSet.Get());
    if (!pCoordSet || !pIndexSet)
        return;
    uint32_t nCoords = 0, nIndices = 0;
    const XCoord3f* pCoords = Elements<XCoord3f>(pCoordSet, &nCoords);
    const uint16_t* pIndices = QorMFGetData<uint16_t>(pIndexSet, &XIndexSet::m_Index, &nIndices);
    for (uint32_t i = 0; i < pGeo->m_uPrimitiveCount; ++i)
    {
        if (3ull * i + 2 >= nIndices)
        {
            LogOutOfRange("an indexed triangle set");
            return;
        }
        const uint32_t aCorner[3] = {pIndices[3 * i], pIndices[3 * i + 1], pIndices[3 * i + 2]};
        if (aCorner[0] >= nCoords || aCorner[1] >= nCoords || aCorner[2] >= nCoords)
        {
            LogOutOfRange("an indexed triangle set");
            return;
        }
        Report(pSelf, pCoords, aCorner);
    }
}

// The element count of a data set the stream writes from, or -1 for a set
// the stream cannot write (the visit itself then reports it).
int64_t StreamedCount(XContainer* pSet)
{
    uint32_t n = 0;
    if (XCoord3fSet* p = QorDynamicCast<XCoord3fSet>(pSet))
        Elements<XCoord3f>(p, &n);
    else if (XTexCoord2fSet* p = QorDynamicCast<XTexCoord2fSet>(pSet))
        Elements<XCoord2f>(p, &n);
    else if (XColor4fSet* p = QorDynamicCast<XColor4fSet>(pSet))
        Elements<XColor4f>(p, &n);
    else if (XColor4ubSet* p = QorDynamicCast<XColor4ubSet>(pSet))
        Elements<XColor4ub>(p, &n);
    else if (XNormal3fSet* p = QorDynamicCast<XNormal3fSet>(pSet))
        Elements<XNormal3f>(p, &n);
    else
        return -1;
    return n;
}

// Checks, before anything is written, that every vertex the set's
// primitives name exists in every data set that will be streamed, so that a
// bad set is refused whole instead of leaving the consumer half a batch.
bool StreamIndicesValid(XIndexedTriangleSet* pGeo)
{
    const uint64_t nPositions = 3ull * pGeo->m_uPrimitiveCount;
    // One more than the highest vertex named, so it compares directly with an element count:
    // indices 0, 2 and 5 give 6, which a set of 6 elements meets and a set of 5 does not. With no
    // primitives it stays 0 and passes any set.
    uint64_t nMaxVertex = 0;
    if (XIndexSet* pIndexSet = QorDynamicCast<XIndexSet>(pGeo->m_pIndexSet.Get()))
    {
        uint32_t nIndices = 0;
        const uint16_t* pIndices = QorMFGetData<uint16_t>(pIndexSet, &XIndexSet::m_Index, &nIndices);
        if (nPositions > nIndices)
            return false;
        for (uint64_t g = 0; g < nPositions; ++g)
            nMaxVertex = std::max<uint64_t>(nMaxVertex, pIndices[g] + 1ull);
    }
    else
        nMaxVertex = nPositions; // other index arrays leave the position as the vertex
    for (XContainer* pSet : {pGeo->m_pCoordSet.Get(), pGeo->m_pTexCoordSet.Get(), pGeo->m_pColorSet.Get(),
                             pGeo->m_pNormalSet.Get()})
    {
        const int64_t n = pSet ? StreamedCount(pSet) : -1;
        if (n >= 0 && nMaxVertex > static_cast<uint64_t>(n))
            return false;
    }
    return true;
}

// The index set must come first: in the emission pass it turns m_nCurrentVertex from a position
// into a vertex, and the sets after it read the element of that number. The same order in both
// passes also makes values follow the order of their declarations.
HRESULT VisitStreamedSets(XActionBase* pAction, XIndexedTriangleSet* pGeo)
{
    for (XContainer* pSet : {pGeo->m_pIndexSet.Get(), pGeo->m_pCoordSet.Get(), pGeo->m_pTexCoordSet.Get(),
                             pGeo->m_pColorSet.Get(), pGeo->m_pNormalSet.Get(), pGeo->m_pWeightSet.Get()})
    {
        const HRESULT hr = Visit(pAction, pSet);
        if (hr < 0)
            return hr;
    }
    return S_OK;
}

// Writes one vertex per index position, so a vertex shared by triangles is written again for each:
// 2 triangles give 6 vertices even when they share an edge. The indices are resolved here and are
// not passed to the stream.
HRESULT StreamIndexedTriangles(XExtractGeometryAction* pSelf, XIndexedTriangleSet* pGeo)
{
    IXGeometryInputStream* pStream = pSelf->m_pStream;
    if (!QOR_CHECK(pStream != nullptr, "pStream"))
        return E_POINTER;
    if (!StreamIndicesValid(pGeo))
    {
        LogOutOfRange("an indexed triangle set");
        return E_INVALIDARG;
    }
    pStream->BeginStream(0);
    pSelf->m_uState = XExtractGeometryAction::kStateDeclaration;
    HRESULT hr = VisitStreamedSets(pSelf, pGeo);
    if (hr < 0)
        return hr;
    pSelf->m_uState = XExtractGeometryAction::kStateEmission;
    pStream->BeginPrimitives(0);
    const uint32_t nPositions = 3 * pGeo->m_uPrimitiveCount;
    for (uint32_t g = 0; g < nPositions; ++g)
    {
        // Set afresh for each position because IndexSetMethod overwrites it. With indices 0 1 2 2
        // 1 3, position 3 becomes vertex 2, and the data sets visited next write their element 2.
        pSelf->m_nCurrentVertex = g;
        hr = VisitStreamedSets(pSelf, pGeo);
        if (hr < 0)
            return hr;
        pStream->EmitVertex();
    }
    pStream->EndPrimitives();
    return S_OK;
}

HRESULT IndexedTriangleSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    XIndexedTriangleSet* pGeo = static_cast<XIndexedTriangleSet*>(pCtr);
    if (pSelf->m_pCallback)
    {
        ReportIndexedTriangles(pSelf, pGeo);
        return S_OK;
    }
    return StreamIndexedTriangles(pSelf, pGeo);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    XShape* pShape = static_cast<XShape*>(pCtr);
    if (pSelf->m_pCallback)
    {
        // Given before the geometry is visited, so that the callback knows which shape and shader
        // the coming triangles belong to. The shader may be null.
        pSelf->m_pCallback->SetShape(pShape);
        pSelf->m_pCallback->SetShader(pShape->m_pShader.Get());
    }
    Visit(pAction, pShape->m_pShader.Get());
    return Visit(pAction, pShape->m_pGeometry.Get());
}

// Bound to the general set classes, for which there is no way here to write values. In a streamed
// set the error stops VisitStreamedSets and is returned for the whole set.
HRESULT NotImplementedMethod(XActionBase*, XContainer*)
{
    return E_NOTIMPL;
}

// The state a data-set method acts in; false (after a report) for a state
// that is neither.
bool KnownState(XExtractGeometryAction* pSelf)
{
    return QOR_CHECK(pSelf->GetState() == XExtractGeometryAction::kStateDeclaration ||
                         pSelf->GetState() == XExtractGeometryAction::kStateEmission,
                     "pAction->GetState() == XExtractGeometryAction::kStateEmission");
}

HRESULT IndexSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    if (!KnownState(pSelf) || pSelf->GetState() != XExtractGeometryAction::kStateEmission)
        return S_OK;
    uint32_t n = 0;
    const uint16_t* pIndices = QorMFGetData<uint16_t>(static_cast<XIndexSet*>(pCtr), &XIndexSet::m_Index, &n);
    if (pSelf->m_nCurrentVertex >= n)
        return E_INVALIDARG;
    // A second run for the same position would look up the vertex as if it were a position, so
    // this set must be visited once per emitted vertex.
    pSelf->m_nCurrentVertex = pIndices[pSelf->m_nCurrentVertex];
    return S_OK;
}

// Declares (kind, 0, nComponents) or writes the current vertex's value,
// which Convert turns into floats.
template <class T, class Set, uint32_t nComponents, class Convert>
HRESULT StreamSet(XActionBase* pAction, XContainer* pCtr, uint32_t uKind, Convert convert)
{
    XExtractGeometryAction* pSelf = Self(pAction);
    if (!KnownState(pSelf) || !pSelf->m_pStream)
        return S_OK;
    if (pSelf->GetState() == XExtractGeometryAction::kStateDeclaration)
        return pSelf->m_pStream->DeclareAttribute(uKind, 0, nComponents);
    uint32_t n = 0;
    const T* pElements = Elements<T>(static_cast<Set*>(pCtr), &n);
    if (pSelf->m_nCurrentVertex >= n)
        return E_INVALIDARG;
    float aValues[nComponents];
    convert(pElements[pSelf->m_nCurrentVertex], aValues);
    return pSelf->m_pStream->SetAttribute(uKind, 0, aValues);
}

template <class T>
void CopyFloats(const T& value, float* pOut)
{
    // The copy fills sizeof(T) / sizeof(float) floats, which must equal the caller's nComponents:
    // a 12-byte element needs 3. The assertion checks for whole floats, not for that match.
    static_assert(sizeof(T) % sizeof(float) == 0, "an element of floats");
    std::memcpy(pOut, &value, sizeof(T));
}

HRESULT Coord3fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return StreamSet<XCoord3f, XCoord3fSet, 3>(pAction, pCtr, kGeoAttrPosition, CopyFloats<XCoord3f>);
}

HRESULT TexCoord2fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return StreamSet<XCoord2f, XTexCoord2fSet, 2>(pAction, pCtr, kGeoAttrTexCoord, CopyFloats<XCoord2f>);
}

HRESULT Color4fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return StreamSet<XColor4f, XColor4fSet, 4>(pAction, pCtr, kGeoAttrColor, CopyFloats<XColor4f>);
}

HRESULT Color4ubMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Bytes become four floats under the same kind as in Color4fMethod, so the consumer sees one
    // colour form: 255 gives 1.0, 51 gives 0.2 and 0 gives 0.0.
    return StreamSet<XColor4ub, XColor4ubSet, 4>(pAction, pCtr, kGeoAttrColor, [](const XColor4ub& c, float* p) {
        p[0] = c.r / 255.0f;
        p[1] = c.g / 255.0f;
        p[2] = c.b / 255.0f;
        p[3] = c.a / 255.0f;
    });
}

HRESULT Normal3fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return StreamSet<XNormal3f, XNormal3fSet, 3>(pAction, pCtr, kGeoAttrNormal, CopyFloats<XNormal3f>);
}

// Each data-set class must stay paired with the method that names it as Set in StreamSet, because
// the cast there is not checked at run time.
const XMethodBinding c_XExtractGeometryActionMethods[] = {
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XTriangleSet::c_clsid, &TriangleSetMethod, 1, 0},
    {&XIndexedTriangleSet::c_clsid, &IndexedTriangleSetMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XCoordSet::c_clsid, &NotImplementedMethod, 1, 0},
    {&XTexCoordSet::c_clsid, &NotImplementedMethod, 1, 0},
    {&XNormalSet::c_clsid, &NotImplementedMethod, 1, 0},
    {&XColorSet::c_clsid, &NotImplementedMethod, 1, 0},
    {&XIndexSet::c_clsid, &IndexSetMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &Coord3fMethod, 1, 0},
    {&XTexCoord2fSet::c_clsid, &TexCoord2fMethod, 1, 0},
    {&XColor4fSet::c_clsid, &Color4fMethod, 1, 0},
    {&XColor4ubSet::c_clsid, &Color4ubMethod, 1, 0},
    {&XNormal3fSet::c_clsid, &Normal3fMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(XExtractGeometryAction, XAction, &CLSID_XExtractGeometryAction, &g_XSAuxUnit)
QOR_ACTION_METHODS(XExtractGeometryAction, &CLSID_XExtractGeometryAction, c_XExtractGeometryActionMethods)
