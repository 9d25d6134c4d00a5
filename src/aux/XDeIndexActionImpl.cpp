// The de-index action.
//
// An indexed set is converted only when it has a 16-bit index set: without
// one there is nothing to expand, and the shape keeps its geometry. A fan
// set keeps its fan lengths, as a strip set keeps its strip lengths: the
// expansion changes no primitive, only where its vertices are stored.
#include "aux/XDeindexAction.h"

#include <cstring>
#include <vector>

#include "aux/DataSetIndexer.h"
#include "aux/XAuxFilterAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

namespace
{
// Replaces indexed triangle geometry by plain geometry in which each vertex is written out at
// every place an index named it. ShapeMethod clears m_pResult and visits the geometry;
// IndexedGeoSetMethod puts a new, empty set there, loads m_Indices and then visits the vertex
// sets. The method of each vertex set stores its expanded copy in m_pResult, and ShapeMethod at
// last hangs the result on the shape. With indices 0, 1, 2, 0, 2, 3, four coordinates become six.
// m_pOpenList is set just while the members of a multiple texture coordinate set are visited.
class XDeindexAction : public XAuxFilterActionImpl<IXDeindexAction>
{
    QOR_DECLARE_CLASS_KIND(XDeindexAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XDeindexAction)
        QOR_INTERFACE_ENTRY(IXDeindexAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Begin(XContainer*) override
    {
        Reset();
        return S_OK;
    }
    HRESULT End(XContainer*) override
    {
        // Lets go of the objects and indices that the walk still holds.
        Reset();
        return S_OK;
    }
    void Reset()
    {
        m_pResult = nullptr;
        m_pOpenList = nullptr;
        m_Indices.clear();
    }

    QorPtr<XGeoSet> m_pResult;
    QorPtr<XMultiTexCoordSet> m_pOpenList;
    // The entries of the current index set, widened.
    std::vector<uint32_t> m_Indices;
};

XDeindexAction* Self(XActionBase* pAction)
{
    return static_cast<XDeindexAction*>(pAction);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    XDeindexAction* pSelf = Self(pAction);
    // Without this a shape whose geometry is not converted would be given the result of an earlier
    // shape.
    pSelf->m_pResult = nullptr;
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
        QorApplyAction(pAction, pGeometry);
    if (pSelf->m_pResult)
        pShape->m_pGeometry.Set(pSelf->m_pResult.Get());
    // Cleared again, so a vertex set visited outside an indexed set finds no result and Expanded
    // returns null.
    pSelf->m_pResult = nullptr;
    return S_OK;
}

// Plain geometry has no indices to expand; with m_pResult left null the shape keeps it.
HRESULT GeoSetMethod(XActionBase*, XContainer*)
{
    return S_OK;
}

// C is the class that declares the field and D the class of the object, so the field may come from
// a base class. The count is in entries, while memcpy needs bytes, two for each.
template <class C, class D>
void CopyLengths(D* pNew, QorMFMember C::*pField, const QorMFMember& lengths)
{
    uint16_t* p = QorMFGetWritableData<uint16_t>(pNew, pField, nullptr, lengths.GetCount());
    if (p && lengths.GetCount())
        std::memcpy(p, lengths.Elements<uint16_t>(), lengths.GetCount() * sizeof(uint16_t));
}

HRESULT IndexedGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XIndexedGeoSet* pGeo = static_cast<XIndexedGeoSet*>(pCtr);
    XDeindexAction* pSelf = Self(pAction);
    XIndexSet* pIndexSet = QorDynamicCast<XIndexSet>(pGeo->m_pIndexSet.Get());
    if (!pIndexSet)
        return S_OK;
    QorPtr<XGeoSet> pResult;
    if (auto* pStrips = QorDynamicCast<XIndexedTriangleStripSet>(pGeo))
    {
        QorPtr<XTriangleStripSet> pNew(QorCreateInstance<XTriangleStripSet>());
        if (pNew)
            CopyLengths(pNew.Get(), &XTriangleStripSet::m_StripLength, pStrips->m_StripLength);
        pResult = pNew;
    }
    else if (auto* pFans = QorDynamicCast<XIndexedTriangleFanSet>(pGeo))
    {
        QorPtr<XTriangleFanSet> pNew(QorCreateInstance<XTriangleFanSet>());
        if (pNew)
            CopyLengths(pNew.Get(), &XTriangleFanSet::m_FanLength, pFans->m_FanLength);
        pResult = pNew;
    }
    else if (QorIsKindOf<XIndexedTriangleSet>(pGeo))
        pResult = QorPtr<XGeoSet>(QorCreateInstance<XTriangleSet>());
    if (!pResult)
        return S_OK; // quads and other indexed sets have no counterpart
    pResult->m_uFlags = pGeo->m_uFlags;
    pResult->m_uPrimitiveCount = pGeo->m_uPrimitiveCount;
    // The result and the indices must both be in place before the vertex sets are visited, because
    // Expanded reads them from the action.
    pSelf->m_pResult = pResult;
    pSelf->m_Indices.clear();
    QorApplyAction(pAction, pIndexSet);
    for (XContainer* pSet : {pGeo->m_pCoordSet.Get(), pGeo->m_pColorSet.Get(), pGeo->m_pNormalSet.Get(),
                             pGeo->m_pTexCoordSet.Get(), pGeo->m_pWeightSet.Get()})
        if (pSet)
            QorApplyAction(pAction, pSet);
    return S_OK;
}

HRESULT IndexSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XDeindexAction* pSelf = Self(pAction);
    // Emptied first, so no entries of an earlier index set remain.
    pSelf->m_Indices.clear();
    XsGetIndices(static_cast<XIndexSet*>(pCtr), &pSelf->m_Indices);
    return S_OK;
}

// The expanded copy of a set, or null when there is no result to fill.
QorPtr<XContainer> Expanded(XActionBase* pAction, XContainer* pSet)
{
    XDeindexAction* pSelf = Self(pAction);
    if (!pSelf->m_pResult)
        return nullptr;
    // Entry i of the copy becomes entry m_Indices[i] of the source: indices 2, 0, 2 give a set of
    // three, with source entry 2 stored twice.
    const XVertexArrays arrays = XVertexArrays::Of(pSet);
    XContainer* pCopy = pSet->NewCopy();
    QorPtr<XContainer> held(pCopy);
    // NewCopy hands over a reference and held has its own, so the first is given back here.
    // Releasing it before held exists could destroy the copy.
    if (pCopy)
        pCopy->Release();
    if (!held || !arrays.Gather(held.Get(), pSet, pSelf->m_Indices.data(),
                                static_cast<uint32_t>(pSelf->m_Indices.size())))
        return nullptr;
    return held;
}

// The expanded copy becomes the result's set in the field.
template <QorCtrMember XGeoSet::*pField>
HRESULT ExpandInto(XActionBase* pAction, XContainer* pCtr)
{
    // The field is a template argument, so one body serves coordinates, normals, colours and
    // weights. On null the field is left as it is.
    if (QorPtr<XContainer> p = Expanded(pAction, pCtr))
        (Self(pAction)->m_pResult.Get()->*pField).Set(p.Get());
    return S_OK;
}

// One colour for every vertex: copied, not expanded.
HRESULT ConstColorSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XDeindexAction* pSelf = Self(pAction);
    XContainer* pCopy = pSelf->m_pResult ? pCtr->NewCopy() : nullptr;
    if (pCopy)
    {
        pSelf->m_pResult->m_pColorSet.Set(pCopy);
        // The result's field keeps the copy, so the reference from NewCopy is given back after
        // Set.
        pCopy->Release();
    }
    return S_OK;
}

HRESULT TexCoordSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XDeindexAction* pSelf = Self(pAction);
    QorPtr<XContainer> p = Expanded(pAction, pCtr);
    if (!p)
        return S_OK;
    // Inside a multiple set the copy joins the open list; otherwise it becomes the result's
    // texture coordinates itself.
    if (pSelf->m_pOpenList)
        QorMFAppendRef(pSelf->m_pOpenList.Get(), &XMultiTexCoordSet::m_TexCoordSets, p.Get());
    else
        pSelf->m_pResult->m_pTexCoordSet.Set(p.Get());
    return S_OK;
}

HRESULT MultiTexCoordSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XDeindexAction* pSelf = Self(pAction);
    if (!pSelf->m_pResult)
        return S_OK;
    QorPtr<XMultiTexCoordSet> pList(QorCreateInstance<XMultiTexCoordSet>());
    if (!pList)
        return S_OK;
    pSelf->m_pResult->m_pTexCoordSet.Set(pList.Get());
    // While this is set, TexCoordSetMethod appends to the list, so the sets keep the order they
    // had in the source.
    pSelf->m_pOpenList = pList;
    const QorMFMember& sets = static_cast<XMultiTexCoordSet*>(pCtr)->m_TexCoordSets;
    for (uint32_t i = 0; i < sets.GetCount(); ++i)
        if (XContainer* pSet = sets.Elements<XContainer*>()[i])
            QorApplyAction(pAction, pSet);
    // Closed again, or the next single texture coordinate set would be appended here instead of
    // going to its own result.
    pSelf->m_pOpenList = nullptr;
    return S_OK;
}

// The row decides which field of the result a vertex set fills, so a further vertex format needs a
// row with the matching field.
const XMethodBinding c_XDeindexActionMethods[] = {
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XIndexedGeoSet::c_clsid, &IndexedGeoSetMethod, 1, 0},
    {&XIndexSet::c_clsid, &IndexSetMethod, 1, 0},
    {&XCoord3sSet::c_clsid, &ExpandInto<&XGeoSet::m_pCoordSet>, 1, 0},
    {&XCoord3fSet::c_clsid, &ExpandInto<&XGeoSet::m_pCoordSet>, 1, 0},
    {&XCoord4fSet::c_clsid, &ExpandInto<&XGeoSet::m_pCoordSet>, 1, 0},
    {&XNormal3fSet::c_clsid, &ExpandInto<&XGeoSet::m_pNormalSet>, 1, 0},
    {&XColor4fSet::c_clsid, &ExpandInto<&XGeoSet::m_pColorSet>, 1, 0},
    {&XColor4ubSet::c_clsid, &ExpandInto<&XGeoSet::m_pColorSet>, 1, 0},
    {&XConstColorSet::c_clsid, &ConstColorSetMethod, 1, 0},
    {&XTexCoord2fSet::c_clsid, &TexCoordSetMethod, 1, 0},
    {&XTexCoord4sSet::c_clsid, &TexCoordSetMethod, 1, 0},
    {&XMultiTexCoordSet::c_clsid, &MultiTexCoordSetMethod, 1, 0},
    {&XWeightSet::c_clsid, &ExpandInto<&XGeoSet::m_pWeightSet>, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(XDeindexAction, XAction, &CLSID_XDeindexAction, &g_XSAuxUnit)
QOR_ACTION_METHODS(XDeindexAction, &CLSID_XDeindexAction, c_XDeindexActionMethods)
