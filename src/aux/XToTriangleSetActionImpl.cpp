// The to-triangle-set action.
//
// Primitives lie one after another in the source sets: primitive i+1 starts
// right after the L vertices of primitive i. A set whose lengths name more
// vertices than one of its data sets holds, or that carries a data set of a
// layout the indexer cannot copy, is left as it is.
#include "aux/XToTriangleSetAction.h"

#include <vector>

#include "aux/DataSetIndexer.h"
#include "aux/XAuxFilterAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"

namespace
{
// Expands the strip or fan set of a shape into a list of triangle corners and copies the vertex
// data through that list into a new triangle set. ShapeMethod applies the action to the shape's
// geometry, and the strip and fan methods hand their length arrays to Convert. Convert leaves its
// result in m_pReplacement, the one piece of state the methods share, and ShapeMethod then moves
// it into the shape. When a set is refused or an object cannot be made, m_pReplacement stays null
// and the shape keeps its geometry.
class XToTriangleSetAction : public XAuxFilterActionImpl<IXToTriangleSetAction>
{
    QOR_DECLARE_CLASS_KIND(XToTriangleSetAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XToTriangleSetAction)
        QOR_INTERFACE_ENTRY(IXToTriangleSetAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // The triangle set made for the geometry last visited.
    QorPtr<XTriangleSet> m_pReplacement;
};

XToTriangleSetAction* Self(XActionBase* pAction)
{
    return static_cast<XToTriangleSetAction*>(pAction);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // Cleared before the visit, because geometry that Convert refuses sets nothing, and a result
    // left from an earlier shape would otherwise be hung on this one.
    Self(pAction)->m_pReplacement = nullptr;
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
    {
        const HRESULT hr = QorApplyAction(pAction, pGeometry);
        if (hr < 0)
            return hr;
    }
    if (XTriangleSet* pNew = Self(pAction)->m_pReplacement.Get())
    {
        pShape->m_pGeometry.Set(pNew);
        Self(pAction)->m_pReplacement = nullptr;
    }
    return S_OK;
}

void LogRefused(XGeoSet* pGeo, const char* pszWhy)
{
    XSAux::QorGetWarningStream()->Printf("To triangle set: a %s is left as it is: %s\n",
                                         pGeo->GetClass()->GetClassName(), pszWhy);
}

// The corners of the triangles, three a triangle, as source vertex numbers.
std::vector<uint32_t> TriangleCorners(const uint16_t* pLengths, uint32_t nPrimitives, bool bFan, uint32_t* pnUsed)
{
    std::vector<uint32_t> corners;
    uint32_t s = 0;
    for (uint32_t p = 0; p < nPrimitives; ++p)
    {
        const uint32_t L = pLengths[p];
        // A primitive of L vertices gives L - 2 triangles. The test adds to j rather than
        // subtracting from the unsigned L, which would wrap for lengths 0 and 1. A fan with s = 4
        // and L = 5 yields 4 5 6, 4 6 7 and 4 7 8.
        for (uint32_t j = 0; j + 2 < L; ++j)
            corners.insert(corners.end(), {bFan ? s : s + j, s + j + 1, s + j + 2});
        // The full length is skipped even when it was too short for a triangle, so the next
        // primitive starts in the right place.
        s += L;
    }
    *pnUsed = s;
    return corners;
}

// A refusal returns S_OK, not an error, so one odd set does not stop the walk over the rest of the
// graph.
HRESULT Convert(XActionBase* pAction, XGeoSet* pGeo, const QorMFMember& lengths, bool bFan)
{
    uint32_t nUsed = 0;
    const std::vector<uint32_t> corners =
        TriangleCorners(lengths.Elements<uint16_t>(), lengths.GetCount(), bFan, &nUsed);

    struct Pair
    {
        QorCtrMember XGeoSet::*pField;
        DataSetIndexer src, dest;
    };
    std::vector<Pair> pairs;
    for (QorCtrMember XGeoSet::*pField : {&XGeoSet::m_pCoordSet, &XGeoSet::m_pNormalSet, &XGeoSet::m_pColorSet,
                                          &XGeoSet::m_pTexCoordSet, &XGeoSet::m_pWeightSet})
    {
        // A set that is absent is simply not carried.
        auto* pSet = static_cast<XVertexDataSet*>((pGeo->*pField).Get());
        if (!pSet)
            continue;
        Pair pair{pField, {}, {}};
        pair.src.SetDataSet(pSet);
        if (pair.src.GetType() == DataSetIndexer::kUnsupported)
        {
            LogRefused(pGeo, "one of its vertex data sets has a layout that is not copied");
            return S_OK;
        }
        // nUsed is one past the highest vertex any corner can name, so this test bounds the reads
        // in the copy loop. Lengths 4 and 5 need 9 vertices in each set present.
        if (pair.src.GetSize() < nUsed)
        {
            LogRefused(pGeo, "its primitives name more vertices than its data sets hold");
            return S_OK;
        }
        pairs.push_back(pair);
    }

    QorPtr<XTriangleSet> pResult(QorCreateInstance<XTriangleSet>());
    if (!pResult)
        return S_OK;
    pResult->m_uPrimitiveCount = static_cast<uint32_t>(corners.size() / 3);
    for (Pair& pair : pairs)
    {
        // Copying the source set gives the destination the same class and layout; only its size
        // and values change afterwards.
        XContainer* pCopy = pair.src.GetDataSet()->NewCopy();
        if (!pCopy)
            return S_OK;
        pair.dest.SetDataSet(static_cast<XVertexDataSet*>(pCopy));
        pair.dest.Resize(static_cast<uint32_t>(corners.size()));
        (static_cast<XGeoSet*>(pResult.Get())->*pair.pField).Set(pCopy);
        pCopy->Release();
    }
    // Corner i takes source vertex corners[i], so a vertex shared by three triangles is written
    // three times.
    for (uint32_t i = 0; i < corners.size(); ++i)
        for (Pair& pair : pairs)
            pair.dest.CopyValue(i, pair.src, corners[i]);
    // Handed over only once every set is filled, so an early return above never exposes a partial
    // result.
    Self(pAction)->m_pReplacement = pResult;
    return S_OK;
}

HRESULT StripSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pGeo = static_cast<XTriangleStripSet*>(pCtr);
    return Convert(pAction, pGeo, pGeo->m_StripLength, false);
}

HRESULT FanSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pGeo = static_cast<XTriangleFanSet*>(pCtr);
    return Convert(pAction, pGeo, pGeo->m_FanLength, true);
}

const XMethodBinding c_XToTriangleSetActionMethods[] = {{&XShape::c_clsid, &ShapeMethod, 1, 0},
                                                         {&XTriangleStripSet::c_clsid, &StripSetMethod, 1, 0},
                                                         {&XTriangleFanSet::c_clsid, &FanSetMethod, 1, 0},
                                                         {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(XToTriangleSetAction, XAction, &CLSID_XToTriangleSetAction, &g_XSAuxUnit)
QOR_ACTION_METHODS(XToTriangleSetAction, &CLSID_XToTriangleSetAction, c_XToTriangleSetActionMethods)
