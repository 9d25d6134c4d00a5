// The geometry and vertex-stream methods of the OpenGL draw action. A
// geometry set dispatches its vertex-data sets, each of which points GL at
// its array and asks the state cache for the client array; the primitive
// methods then draw through the cache, which issues the state changes
// right before the draw call.
//
// Every draw is checked against what was bound: the vertices it reads
// against the shortest bound array, the indices it reads against the index
// array, and the largest index against the vertex count. A draw that would
// read past an array is reported and skipped, so a malformed resource never
// makes GL read outside its data.
#include <GL/gl.h>

#include <algorithm>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Lines.h"
#include "xs/XS_Skinning.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglScreenMatrices.h"
#include "xsogl/XOglSkinning.h"
#include "xsogl/XglApiState.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

template <class T>
const T* Data(const QorMFMember& array)
{
    return array.Elements<T>();
}

// Every array bound for a draw must hold the vertices it reads.
void LimitVertices(XOglDrawAction* pThis, uint32_t nCount)
{
    pThis->m_uVertexCount = std::min(pThis->m_uVertexCount, nCount);
}

#define QOR_PAST_VERTICES "A draw reads past the bound vertex arrays"
#define QOR_PAST_INDICES "A draw reads past the bound index array"

void DrawArrays(XOglDrawAction* pThis, uint32_t uMode, uint32_t nFirst, uint32_t nCount)
{
    if (!QOR_CHECK(static_cast<uint64_t>(nFirst) + nCount <= pThis->m_uVertexCount, QOR_PAST_VERTICES))
        return;
    XglDrawArrays(uMode, static_cast<int32_t>(nFirst), static_cast<int32_t>(nCount));
}

// nStart is the first index read, counted from the bound index array.
void DrawElements(XOglDrawAction* pThis, uint32_t uMode, uint32_t nStart, uint32_t nCount)
{
    if (!QOR_CHECK(pThis->m_pIndices && static_cast<uint64_t>(nStart) + nCount <= pThis->m_uIndexCount,
                   QOR_PAST_INDICES) ||
        !QOR_CHECK(pThis->m_uMaxIndex < pThis->m_uVertexCount, QOR_PAST_VERTICES))
        return;
    XglDrawElements(uMode, static_cast<int32_t>(nCount), pThis->m_IndexType, pThis->m_pIndices + nStart);
}

} // namespace

// ---- software skinning ----

namespace
{
// The matrices the weight set's vertices blend with. Palette weights blend
// bone x inverse(world); per-bone weights bone x view. A world matrix
// without an affine inverse leaves the bones as they are, with a report.
bool PrepareSkinMatrices(XOglDrawAction* pThis, bool bPalette)
{
    const uint32_t nBones = pThis->GetBoneCount();
    const XMatrix4f* pBones = pThis->GetSkinPalette();
    if (!QOR_CHECK(nBones > 0 && pBones, "A skinned geometry needs the bones of its shape"))
        return false;
    XMatrix4f right;
    if (bPalette)
    {
        XMatrix4f inverse;
        if (XSUCCEEDED(pThis->GetWorldMatrix().InvertAffine(inverse)))
            right = inverse;
        else
        {
            QOR_CHECK(false, "The world matrix has no affine inverse: skinned without it");
            right.SetIdentity();
        }
    }
    else
        right = pThis->GetViewMatrix();
    pThis->m_SkinMatrices.resize(nBones);
    pThis->m_SkinMatrixRefs.resize(nBones);
    for (uint32_t i = 0; i < nBones; ++i)
    {
        XMatrix4f::Multiply(pThis->m_SkinMatrices[i], pBones[i], right);
        pThis->m_SkinMatrixRefs[i] = &pThis->m_SkinMatrices[i];
    }
    return true;
}
} // namespace

bool XOglPaletteCovers(XPaletteWeightSet* pWeights, uint32_t nVertices)
{
    const uint64_t nNeeded = static_cast<uint64_t>(nVertices) * pWeights->m_uWeightCount;
    return QOR_CHECK(pWeights->m_uWeightCount > 0 && pWeights->m_Weight.GetCount() >= nNeeded &&
                         pWeights->m_Indices.GetCount() >= nNeeded,
                     "Skin weights and palette indices must cover every vertex");
}

const float* XOglSkinPositions(XOglDrawAction* pThis, const float* pIn, uint32_t nVertices)
{
    XWeightSet* pSet = pThis->m_pWeightSet;
    if (!pSet)
        return pIn;
    pThis->m_SkinnedPositions.resize(static_cast<size_t>(nVertices) * 3);
    float* pOut = pThis->m_SkinnedPositions.data();
    if (auto* pPalette = QorCast<XPaletteWeightSet>(pSet))
    {
        if (!XOglPaletteCovers(pPalette, nVertices) || !PrepareSkinMatrices(pThis, true))
            return pIn;
        XSkinBlendPalettePositions(Data<float>(pPalette->m_Weight), Data<uint8_t>(pPalette->m_Indices),
                                   pThis->m_SkinMatrices.data(), pThis->GetBoneCount(), pIn,
                                   pPalette->m_uWeightCount, pOut, nVertices);
        return pOut;
    }
    // One weight per bone for every vertex.
    const uint32_t k = pThis->GetBoneCount();
    if (!QOR_CHECK(pSet->m_Weight.GetCount() >= static_cast<uint64_t>(nVertices) * k,
                   "Skin weights must cover every vertex") ||
        !PrepareSkinMatrices(pThis, false))
        return pIn;
    XSkinBlendPositions(pIn, k, Data<float>(pSet->m_Weight), pThis->m_SkinMatrixRefs.data(), pOut, nVertices);
    return pOut;
}

const float* XOglSkinPaletteNormals(XOglDrawAction* pThis, const float* pIn, uint32_t nVertices,
                                    std::vector<float>& out)
{
    auto* pPalette = QorCast<XPaletteWeightSet>(pThis->m_pWeightSet);
    if (!pPalette || !XOglPaletteCovers(pPalette, nVertices) || !PrepareSkinMatrices(pThis, true))
        return pIn;
    out.resize(static_cast<size_t>(nVertices) * 3);
    XSkinBlendPaletteNormals(out.data(), Data<uint8_t>(pPalette->m_Indices), pThis->m_SkinMatrices.data(),
                             pThis->GetBoneCount(), pIn, pPalette->m_uWeightCount, Data<float>(pPalette->m_Weight),
                             nVertices);
    return out.data();
}

namespace
{
// ---- geometry sets ----

// The set's vertex-data sets, each handed to VisitSet, in the order the
// draw needs them; a set left out turns its client array off. VisitSet is
// the dispatch, or a set's own method where the caller knows its class.
template <HRESULT (*VisitSet)(XActionBase*, XContainer*)>
void BindSets(XOglDrawAction* pThis, XGeoSet* pSet)
{
    // Nothing of the previous geometry stays bound: a set whose class has
    // no method here binds nothing, and then nothing is drawn.
    pThis->m_uVertexCount = 0;
    pThis->m_pWeightSet = nullptr;
    // The weights first: the coordinates and normals read them.
    if (XContainer* p = pSet->m_pWeightSet.Get())
        VisitSet(pThis, p);
    if (XContainer* p = pSet->m_pCoordSet.Get())
        VisitSet(pThis, p);
    else
        XglWantClientArray(GL_VERTEX_ARRAY, false);
    if (XContainer* p = pSet->m_pColorSet.Get())
        VisitSet(pThis, p);
    else
        XglWantClientArray(GL_COLOR_ARRAY, false);
    if (XContainer* p = pSet->m_pTexCoordSet.Get())
        VisitSet(pThis, p);
    else
        XglDisableTexCoordArrays();
    if (XContainer* p = pSet->m_pNormalSet.Get())
        VisitSet(pThis, p);
    else
        XglWantClientArray(GL_NORMAL_ARRAY, false);
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XGeoSet* pSet = static_cast<XGeoSet*>(pCtr);
    if (!QOR_CHECK(g_pApiState != nullptr, "g_pApiState != 0"))
        return E_FAIL;
    if (pSet->m_uDisplayList)
    {
        XglFlushState();
        g_Gl.CallList(pSet->m_uDisplayList);
        return 1;
    }
    BindSets<&Visit>(pThis, pSet);
    return S_OK;
}

HRESULT IndexedGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    HRESULT hr = GeoSetMethod(pAction, pCtr);
    if (hr != S_OK)
        return hr;
    XOglDrawAction* pThis = Self(pAction);
    pThis->m_pIndices = nullptr;
    pThis->m_uIndexCount = 0;
    Visit(pAction, static_cast<XIndexedGeoSet*>(pCtr)->m_pIndexSet.Get());
    return S_OK;
}

// ---- vertex data ----

HRESULT IndexSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& index = static_cast<XIndexSet*>(pCtr)->m_Index;
    pThis->m_uIndexCount = index.GetCount();
    pThis->m_pIndices = nullptr;
    pThis->m_uMaxIndex = 0;
    if (pThis->m_uIndexCount)
    {
        pThis->m_IndexType = GL_UNSIGNED_SHORT;
        pThis->m_pIndices = Data<uint16_t>(index);
        pThis->m_uMaxIndex = *std::max_element(pThis->m_pIndices, pThis->m_pIndices + pThis->m_uIndexCount);
    }
    return S_OK;
}

HRESULT WeightSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XWeightSet* pSet = static_cast<XWeightSet*>(pCtr);
    Self(pAction)->m_pWeightSet = pSet->m_Weight.GetCount() ? pSet : nullptr;
    return S_OK;
}

HRESULT Coord3fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& coords = static_cast<XCoord3fSet*>(pCtr)->m_Elements;
    const uint32_t nCount = coords.GetCount();
    if (!nCount)
    {
        XglWantClientArray(GL_VERTEX_ARRAY, false);
        pThis->m_uVertexCount = 0;
        return S_OK;
    }
    // Unskinned positions are drawn as they are, without the call.
    const float* pPositions = Data<float>(coords);
    if (pThis->m_pWeightSet)
        pPositions = XOglSkinPositions(pThis, pPositions, nCount);
    g_Gl.VertexPointer(3, GL_FLOAT, 0, pPositions);
    XglWantClientArray(GL_VERTEX_ARRAY, true);
    pThis->m_uVertexCount = nCount;
    return S_OK;
}

HRESULT Coord4fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& coords = static_cast<XCoord4fSet*>(pCtr)->m_Elements;
    const uint32_t nCount = coords.GetCount();
    // x, y and z of each 16-byte entry; never skinned.
    if (nCount)
        g_Gl.VertexPointer(3, GL_FLOAT, 16, Data<float>(coords));
    XglWantClientArray(GL_VERTEX_ARRAY, nCount != 0);
    pThis->m_uVertexCount = nCount;
    return S_OK;
}

HRESULT Normal3fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& normals = static_cast<XNormal3fSet*>(pCtr)->m_Elements;
    const uint32_t nCount = normals.GetCount();
    XWeightSet* pWeights = pThis->m_pWeightSet;
    auto* pPalette = QorCast<XPaletteWeightSet>(pWeights);
    // Per-bone weights have no skinned normals: the array stays off.
    if (!nCount || (pWeights && !pPalette))
    {
        XglWantClientArray(GL_NORMAL_ARRAY, false);
        return S_OK;
    }
    g_Gl.NormalPointer(GL_FLOAT, 0,
                       XOglSkinPaletteNormals(pThis, Data<float>(normals), nCount, pThis->m_SkinnedNormals));
    XglWantClientArray(GL_NORMAL_ARRAY, true);
    LimitVertices(pThis, nCount);
    return S_OK;
}

HRESULT ColourArray(XActionBase* pAction, const QorMFMember& colours, uint32_t uType)
{
    const uint32_t nCount = colours.GetCount();
    if (nCount)
    {
        g_Gl.ColorPointer(4, uType, 0, colours.Elements<void>());
        LimitVertices(Self(pAction), nCount);
    }
    XglWantClientArray(GL_COLOR_ARRAY, nCount != 0);
    return S_OK;
}

HRESULT Color4fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return ColourArray(pAction, static_cast<XColor4fSet*>(pCtr)->m_Elements, GL_FLOAT);
}

HRESULT Color4ubSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return ColourArray(pAction, static_cast<XColor4ubSet*>(pCtr)->m_Elements, GL_UNSIGNED_BYTE);
}

HRESULT ConstColorSetMethod(XActionBase*, XContainer* pCtr)
{
    const XColor4f& c = static_cast<XConstColorSet*>(pCtr)->m_Color;
    XglWantClientArray(GL_COLOR_ARRAY, false);
    XglSetColor(c.r, c.g, c.b, c.a);
    return S_OK;
}

// Binds the coordinates to the client-active unit (cleared when empty).
void TexCoordsForClientUnit(XOglDrawAction* pThis, const QorMFMember& coords, int32_t nSize)
{
    const uint32_t nCount = coords.GetCount();
    if (!nCount)
    {
        XglClearTexCoordArray();
        return;
    }
    g_Gl.TexCoordPointer(nSize, GL_FLOAT, 0, coords.Elements<void>());
    XglWantTexCoordArray();
    LimitVertices(pThis, nCount);
}

HRESULT TexCoord2fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& coords = static_cast<XTexCoord2fSet*>(pCtr)->m_Elements;
    if (pThis->m_uOglFlags & XOglDrawAction::kFlagMultiTexCoords)
    {
        TexCoordsForClientUnit(pThis, coords, 2);
        return S_OK;
    }
    // Every unit in use reads the same coordinates.
    for (uint32_t n = 0; n < g_pApiState->m_uUnitsInUse; ++n)
    {
        XglSetClientActiveUnit(n);
        TexCoordsForClientUnit(pThis, coords, 2);
    }
    return S_OK;
}

HRESULT TexCoord3fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    TexCoordsForClientUnit(Self(pAction), static_cast<XTexCoord3fSet*>(pCtr)->m_Elements, 3);
    return S_OK;
}

HRESULT MultiTexCoordSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    const QorMFMember& sets = static_cast<XMultiTexCoordSet*>(pCtr)->m_TexCoordSets;
    pThis->m_uOglFlags |= XOglDrawAction::kFlagMultiTexCoords;
    const uint32_t nSets = std::min<uint32_t>(sets.GetCount(), g_pApiState->m_uImageUnitCount);
    for (uint32_t n = 0; n < nSets; ++n)
    {
        XglSetClientActiveUnit(n);
        Visit(pAction, static_cast<XContainer*>(sets.Elements<IXSerializable*>()[n]));
    }
    XglSetClientActiveUnit(0);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagMultiTexCoords);
    return S_OK;
}

// ---- primitives ----

template <HRESULT (*Bind)(XActionBase*, XContainer*)>
bool BindGeometry(XActionBase* pAction, XContainer* pCtr)
{
    return Bind(pAction, pCtr) == S_OK;
}

// The set's primitives as separate triangles, from the first vertex.
void DrawTriangles(XOglDrawAction* pThis, const XGeoSet* pSet)
{
    const uint32_t n = pSet->m_uPrimitiveCount;
    DrawArrays(pThis, GL_TRIANGLES, 0, n * 3);
    pThis->m_uTriangleCount += n;
}

HRESULT TriangleSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (!BindGeometry<&GeoSetMethod>(pAction, pCtr))
        return S_OK;
    DrawTriangles(Self(pAction), static_cast<XGeoSet*>(pCtr));
    return S_OK;
}

} // namespace

// TriangleSetMethod for a set that has only coordinates, with its
// coordinates' method called directly: a run of shapes sharing such a
// triangle set then draws each without two dispatches.
bool XOglDrawAction::DrawPlainTriangles(XContainer* pGeometry)
{
    const uint32_t nId = pGeometry->m_uClassId;
    if (nId != XTriangleSet::c_class.GetContainerId() || nId >= m_nMethodCount ||
        m_pMethods[nId] != &TriangleSetMethod || !g_pApiState || m_nDepth + 2 >= XActionBase::kMaxDepth)
        return false;
    auto* pSet = static_cast<XGeoSet*>(pGeometry);
    XContainer* pCoords = pSet->m_pCoordSet.Get();
    if (!pCoords || pSet->m_uDisplayList || pSet->m_pWeightSet.Get() || pSet->m_pColorSet.Get() ||
        pSet->m_pTexCoordSet.Get() || pSet->m_pNormalSet.Get())
        return false;
    const uint32_t nCoordsId = pCoords->m_uClassId;
    if (nCoordsId != XCoord3fSet::c_class.GetContainerId() || nCoordsId >= m_nMethodCount ||
        m_pMethods[nCoordsId] != &Coord3fSetMethod)
        return false;
    BindSets<&Coord3fSetMethod>(this, pSet);
    // DrawTriangles, noting whether the flush had nothing to do.
    m_pRepeatSet = nullptr;
    const uint32_t n = pSet->m_uPrimitiveCount;
    if (QOR_CHECK(static_cast<uint64_t>(n * 3) <= m_uVertexCount, QOR_PAST_VERTICES) &&
        XglDrawArraysAfterFlush(GL_TRIANGLES, 0, static_cast<int32_t>(n * 3)))
        m_pRepeatSet = pGeometry;
    m_uTriangleCount += n;
    ++m_uPlainTriangleDraws;
    return true;
}

bool XOglDrawAction::PlainRepeatOf(XContainer* pGeometry, PlainRepeat& repeat) const
{
    // With no image unit the bindings report a failed check every time.
    if (pGeometry != m_pRepeatSet || !m_pRepeatSet || !g_pApiState || !g_pApiState->m_uImageUnitCount)
        return false;
    // Nothing has run that could change the set, but what its draw reads
    // is read again; a set drawn with a report is never a repeat.
    auto* pSet = static_cast<XGeoSet*>(pGeometry);
    XContainer* pCoords = pSet->m_pCoordSet.Get();
    if (!pCoords || pCoords->m_uClassId != XCoord3fSet::c_class.GetContainerId())
        return false;
    const QorMFMember& coords = static_cast<XCoord3fSet*>(pCoords)->m_Elements;
    const uint32_t nCount = coords.GetCount();
    const uint32_t n = pSet->m_uPrimitiveCount;
    if (!nCount || static_cast<uint64_t>(n * 3) > nCount)
        return false;
    repeat.pVertices = Data<float>(coords);
    repeat.nCoords = nCount;
    repeat.nPrimitives = n;
    return true;
}

bool XOglDrawAction::RepeatPlainTriangles(XContainer* pGeometry)
{
    PlainRepeat repeat;
    if (!PlainRepeatOf(pGeometry, repeat))
        return false;
    DrawPlainRepeat(repeat);
    return true;
}

namespace
{
HRESULT LineSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    g_Gl.Enable(GL_LINE_SMOOTH);
    g_Gl.Hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    if (!BindGeometry<&GeoSetMethod>(pAction, pCtr))
        return S_OK;
    XOglDrawAction* pThis = Self(pAction);
    const uint32_t n = static_cast<XGeoSet*>(pCtr)->m_uPrimitiveCount;
    DrawArrays(pThis, GL_LINES, 0, n * 2);
    pThis->m_uTriangleCount += n;
    return S_OK;
}

HRESULT IndexedTriangleSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    ++pThis->m_uDrawCount;
    if (!BindGeometry<&IndexedGeoSetMethod>(pAction, pCtr))
        return S_OK;
    const uint32_t n = static_cast<XGeoSet*>(pCtr)->m_uPrimitiveCount;
    DrawElements(pThis, GL_TRIANGLES, 0, n * 3);
    pThis->m_uTriangleCount += n;
    return S_OK;
}

HRESULT IndexedLineSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (!BindGeometry<&IndexedGeoSetMethod>(pAction, pCtr))
        return S_OK;
    XOglDrawAction* pThis = Self(pAction);
    const uint32_t n = static_cast<XGeoSet*>(pCtr)->m_uPrimitiveCount;
    DrawElements(pThis, GL_LINES, 0, n * 2);
    pThis->m_uTriangleCount += n;
    return S_OK;
}

// Strips and fans: one draw per length, the lengths array against
// "PrimitiveCount" (reported when they differ, when pszCheck is given;
// never more strips than lengths). nTriangles is what each strip adds to
// the counter: its length, or its length - 2.
struct StripKind
{
    uint32_t uMode;
    bool bIndexed;
    bool bLengthLessTwo;
    const char* pszCheck;
};

HRESULT DrawStrips(XActionBase* pAction, XContainer* pCtr, const QorMFMember& lengths, const StripKind& kind)
{
    const bool bBound = kind.bIndexed ? BindGeometry<&IndexedGeoSetMethod>(pAction, pCtr)
                                      : BindGeometry<&GeoSetMethod>(pAction, pCtr);
    if (!bBound)
        return S_OK;
    XOglDrawAction* pThis = Self(pAction);
    const uint32_t nCount = static_cast<XGeoSet*>(pCtr)->m_uPrimitiveCount;
    const uint32_t nLengths = lengths.GetCount();
    if (kind.pszCheck)
        QorCheck(nLengths == nCount, __FILE__, __LINE__, kind.pszCheck);
    const uint16_t* pLengths = Data<uint16_t>(lengths);
    uint32_t nFirst = 0;
    for (uint32_t i = 0; i < std::min(nCount, nLengths); ++i)
    {
        const uint32_t nLength = pLengths[i];
        if (kind.bIndexed)
            DrawElements(pThis, kind.uMode, nFirst, nLength);
        else
            DrawArrays(pThis, kind.uMode, nFirst, nLength);
        nFirst += nLength;
        pThis->m_uTriangleCount += kind.bLengthLessTwo ? (nLength > 2 ? nLength - 2 : 0) : nLength;
    }
    return S_OK;
}

constexpr const char* c_pszStrips = "nStripCount == nCount";
constexpr const char* c_pszFans = "nFanCount == nCount";

HRESULT TriangleStripSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XTriangleStripSet*>(pCtr)->m_StripLength,
                      {GL_TRIANGLE_STRIP, false, false, c_pszStrips});
}

HRESULT LineStripSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XLineStripSet*>(pCtr)->m_StripLength,
                      {GL_LINE_STRIP, false, false, c_pszStrips});
}

HRESULT TriangleFanSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XTriangleFanSet*>(pCtr)->m_FanLength,
                      {GL_TRIANGLE_FAN, false, false, c_pszFans});
}

HRESULT IndexedTriangleStripSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XIndexedTriangleStripSet*>(pCtr)->m_StripLength,
                      {GL_TRIANGLE_STRIP, true, true, nullptr});
}

HRESULT IndexedLineStripSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XIndexedLineStripSet*>(pCtr)->m_StripLength,
                      {GL_LINE_STRIP, true, false, c_pszStrips});
}

HRESULT IndexedTriangleFanSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawStrips(pAction, pCtr, static_cast<XIndexedTriangleFanSet*>(pCtr)->m_FanLength,
                      {GL_TRIANGLE_FAN, true, false, c_pszFans});
}

HRESULT FullScreenQuadMethod(XActionBase* pAction, XContainer*)
{
    XglPushScreenMatrices();
    // The quad's corners are already in clip space: no vertex program.
    if (XOglContext* pContext = Self(pAction)->GetOglContext())
        pContext->DisableVertexProfile();
    g_Gl.Begin(GL_QUADS);
    g_Gl.Color4ub(1, 1, 1, 1);
    static const float c_afCorners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}, {1, -1, 1, 0}};
    for (const auto& c : c_afCorners)
    {
        g_Gl.TexCoord2f(c[2], c[3]);
        g_Gl.Vertex3f(c[0], c[1], -1.0f);
    }
    g_Gl.End();
    // The colour changed behind the cache: the next flush gives it again.
    if (g_pApiState)
        g_pApiState->m_bColorApplied = false;
    XglPopScreenMatrices();
    return S_OK;
}

const XMethodBinding c_XOglGeometryMethods[] = {
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XIndexedGeoSet::c_clsid, &IndexedGeoSetMethod, 1, 0},
    {&XIndexSet::c_clsid, &IndexSetMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &Coord3fSetMethod, 1, 0},
    {&XCoord4fSet::c_clsid, &Coord4fSetMethod, 1, 0},
    {&XNormal3fSet::c_clsid, &Normal3fSetMethod, 1, 0},
    {&XColor4fSet::c_clsid, &Color4fSetMethod, 1, 0},
    {&XColor4ubSet::c_clsid, &Color4ubSetMethod, 1, 0},
    {&XConstColorSet::c_clsid, &ConstColorSetMethod, 1, 0},
    {&XTexCoord2fSet::c_clsid, &TexCoord2fSetMethod, 1, 0},
    {&XTexCoord3fSet::c_clsid, &TexCoord3fSetMethod, 1, 0},
    {&XMultiTexCoordSet::c_clsid, &MultiTexCoordSetMethod, 1, 0},
    {&XWeightSet::c_clsid, &WeightSetMethod, 1, 0},
    {&XTriangleSet::c_clsid, &TriangleSetMethod, 1, 0},
    {&XLineSet::c_clsid, &LineSetMethod, 1, 0},
    {&XIndexedTriangleSet::c_clsid, &IndexedTriangleSetMethod, 1, 0},
    {&XIndexedLineSet::c_clsid, &IndexedLineSetMethod, 1, 0},
    {&XTriangleStripSet::c_clsid, &TriangleStripSetMethod, 1, 0},
    {&XTriangleFanSet::c_clsid, &TriangleFanSetMethod, 1, 0},
    {&XLineStripSet::c_clsid, &LineStripSetMethod, 1, 0},
    {&XIndexedTriangleStripSet::c_clsid, &IndexedTriangleStripSetMethod, 1, 0},
    {&XIndexedTriangleFanSet::c_clsid, &IndexedTriangleFanSetMethod, 1, 0},
    {&XIndexedLineStripSet::c_clsid, &IndexedLineStripSetMethod, 1, 0},
    {&XFullScreenQuad::c_clsid, &FullScreenQuadMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglGeometryMethods)
