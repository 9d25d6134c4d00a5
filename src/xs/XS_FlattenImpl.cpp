// The flatten action: children flattened with or without collapse, move
// frames, matrix folding and the rewritten vertex sets.
#include "xs/XS_Flatten.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_References.h"

// Applies itself down the scene graph and hands results back up through its own fields: a method
// leaves a changed copy in m_pReplacement, or sets m_bMerged when its children have gone to the
// enclosing move frame. Vertex sets are rewritten at the bottom, the geometry and shape methods
// put them into copies, and FlattenChildren swaps those into the nodes above. The transform
// travels down in m_Transform and is restored on the way out. A caller must take m_pReplacement
// before the next visit, because all visits share that one slot. Begin has to run first, as it
// sets up the transform, the root mark and the cloner.
QOR_IMPLEMENT_ACTION(XFlattenAction, XAction, &CLSID_XFlattenAction, &g_XSUnit)

namespace
{
// Bit 3 of a container's internal flags keeps a matrix core from folding.
constexpr uint8_t kKeepFlag = 0x08;

// A null container counts as not kept.
bool HasKeepFlag(XContainer* pCtr)
{
    return pCtr && (pCtr->GetInternalFlags() & kKeepFlag) != 0;
}
} // namespace

XFlattenAction* XFlattenAction::Create()
{
    return QorCreateHeld<XFlattenAction>();
}

// With options 0x03 the first pass runs with 0x02 and the second with 0x03 again. The caller's
// options are put back before the result is tested, so a failed first pass does not leave the
// collapse bit cleared.
HRESULT XFlattenAction::Apply(XContainer* pRoot)
{
    const uint32_t uBoth = kFlattenCollapse | kFlattenFoldTransforms;
    if ((m_uOptions & uBoth) != uBoth)
        return QorActionImpl<IXFlattenAction>::Apply(pRoot);
    // Fold first; the groups whose cores that removed collapse in the
    // second pass.
    const uint32_t uOptions = m_uOptions;
    m_uOptions = uOptions & ~kFlattenCollapse;
    HRESULT hr = QorActionImpl<IXFlattenAction>::Apply(pRoot);
    m_uOptions = uOptions;
    if (hr < 0)
        return hr;
    // The fold bit is still set in this pass, yet nothing is transformed twice: the folded cores
    // are gone from their groups, and a kept core passes the identity down.
    return QorActionImpl<IXFlattenAction>::Apply(pRoot);
}

HRESULT XFlattenAction::Begin(XContainer*)
{
    SetTransform(c_IdentityMatrix43f);
    m_bRoot = true;
    m_MoveStack.clear();
    // A graph filter begins its actions before applying them, so this runs
    // twice per application: the cloner of the first call is let go.
    m_pCloner = nullptr;
    if (XCloneAction* pCloner = XCloneAction::Create())
    {
        // Shallow mode copies the one object and goes on sharing what it refers to. The pointer
        // below takes its own reference, so the one that came with Create is released.
        pCloner->SetCloneMode(kCloneShallow);
        m_pCloner = pCloner;
        pCloner->Release();
    }
    return S_OK;
}

HRESULT XFlattenAction::End(XContainer*)
{
    m_MoveStack.clear();
    return S_OK;
}

// The object is only held for GetAttachedObject; the flattening does not read it.
HRESULT XFlattenAction::AttachObject(IXUnknown* pObject)
{
    m_pAttached = pObject;
    return S_OK;
}

HRESULT XFlattenAction::SetFlattenOptions(uint32_t uOptions)
{
    m_uOptions = uOptions;
    return S_OK;
}

void XFlattenAction::SetTransform(const XMatrix43f& transform)
{
    m_Transform = transform;
    // Only the 3x3 part is taken, since a translation must not change a direction.
    const XMatrix3f basis = {transform.m11, transform.m12, transform.m13, transform.m21, transform.m22,
                             transform.m23, transform.m31, transform.m32, transform.m33};
    XMatrix3f inverse;
    // A singular transform flattens the geometry onto a plane or a line;
    // its normals then keep the basis itself rather than turning infinite.
    if (XFAILED(basis.Invert(inverse)))
        inverse = basis;
    // The transposed inverse keeps normals perpendicular under uneven scaling. For a scale of (2,
    // 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), and the surface direction (1, -1, 0) becomes
    // (2, -1, 0); their dot product is 1 - 1 = 0.
    inverse.Transpose(m_NormalMatrix);
}

QorPtr<XContainer> XFlattenAction::ShallowCopy(XContainer* pObject)
{
    // A cloner that hands back the object itself has made no copy, and treating it as one would
    // change the shared original. It therefore counts as a failure.
    if (!m_pCloner || XFAILED(m_pCloner->Apply(pObject)) || m_pCloner->GetResult() == pObject)
        return nullptr;
    return QorPtr<XContainer>(m_pCloner->GetResult());
}

namespace
{
// The cast holds because these methods are bound only in the method table of XFlattenAction at the
// end.
XFlattenAction* Flatten(XActionBase* pAction)
{
    return static_cast<XFlattenAction*>(pAction);
}

void PushFrame(XFlattenAction* p, XContainer* pTarget)
{
    p->m_MoveStack.push_back({{}, QorPtr<XContainer>(pTarget)});
}

// Adds to the innermost frame, so a child moves up to the nearest node that stays, past any number
// of collapsed ones.
void Collect(XFlattenAction* p, XContainer* pChild)
{
    if (QOR_CHECK(!p->m_MoveStack.empty(), "m_MoveStack.size()"))
        p->m_MoveStack.back().collected.emplace_back(pChild);
}

void PopFrame(XFlattenAction* p)
{
    if (!QOR_CHECK(!p->m_MoveStack.empty(), "m_MoveStack.size()"))
        return;
    // The frame's references keep the collected children alive, as their old parents may already
    // have been removed from the target. A target that is not an interior node receives nothing.
    XFlattenAction::MoveFrame frame = std::move(p->m_MoveStack.back());
    p->m_MoveStack.pop_back();
    XInteriorNode* pTarget = QorDynamicCast<XInteriorNode>(frame.pTarget.Get());
    for (const QorPtr<XContainer>& pChild : frame.collected)
        if (pTarget)
            QorMFAppendRef(pTarget, &XInteriorNode::m_Children, pChild.Get());
}

// Visits the object and hands back the replacement it produced, if any.
QorPtr<XContainer> VisitForReplacement(XFlattenAction* p, XContainer* pObject)
{
    // A result left by an earlier visit would otherwise pass for this object's, since a method
    // with nothing to change leaves the field alone.
    p->m_pReplacement = nullptr;
    if (pObject)
        QorApplyAction(p, pObject);
    QorPtr<XContainer> pReplacement = std::move(p->m_pReplacement);
    p->m_pReplacement = nullptr;
    return pReplacement;
}

// The heart of every node visit. With collapse on, the node's children (or
// their replacements) move into the enclosing frame and the node reports
// itself merged; with it off, replaced children are swapped in a copy of
// the node (the root in place) and merged children are removed from it.
HRESULT FlattenChildren(XFlattenAction* p, XInteriorNode* pNode, bool bCollapse)
{
    // True once no further copy is to be made: for the root, which is changed in place, or after
    // the first attempt, whether or not it succeeded.
    bool bCopied = false;
    if (p->m_bRoot)
    {
        // The node the action starts from has no parent that could take its children, so it never
        // collapses. The mark is cleared at once, so nodes below are treated normally.
        bCollapse = false;
        bCopied = true;
        p->m_bRoot = false;
    }
    XInteriorNode* pTarget = pNode;
    QorPtr<XContainer> pCopy;
    std::vector<uint32_t> merged;
    for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        XNode* pChild = pNode->GetChild(i);
        if (!pChild)
            continue;
        // Both fields are cleared for each child because leaf methods may leave them untouched,
        // and the previous sibling's result would then be applied to this one.
        p->m_bMerged = false;
        p->m_pReplacement = nullptr;
        HRESULT hr = QorApplyAction(p, pChild);
        if (hr < 0)
            return hr;
        QorPtr<XContainer> pReplacement = std::move(p->m_pReplacement);
        p->m_pReplacement = nullptr;
        if (pReplacement)
        {
            if (bCollapse)
            {
                Collect(p, pReplacement.Get());
                continue;
            }
            if (!bCopied)
            {
                bCopied = true;
                // Without a copy the change goes into the node itself rather
                // than being lost.
                pCopy = p->ShallowCopy(pNode);
                if (XInteriorNode* pNodeCopy = QorDynamicCast<XInteriorNode>(pCopy.Get()))
                {
                    pTarget = pNodeCopy;
                    // Children moved up into this node belong to the copy.
                    if (!p->m_MoveStack.empty() && p->m_MoveStack.back().pTarget.Get() == pNode)
                        p->m_MoveStack.back().pTarget = pCopy;
                }
            }
            // Index i is still right here because merged children are only noted during the loop
            // and removed after it.
            QorMFSetRef(pTarget, &XInteriorNode::m_Children, pReplacement.Get(), i);
        }
        else if (bCollapse)
        {
            if (!p->m_bMerged)
                Collect(p, pChild);
        }
        else if (p->m_bMerged)
        {
            merged.push_back(i);
        }
    }
    // Each removal moves the later children down by one, which the subtraction makes up for. With
    // merged children 1 and 3, the calls remove index 1 and then index 3 - 1 = 2.
    for (uint32_t n = 0; n < merged.size(); ++n)
        QorMFRemoveRefs(pTarget, &XInteriorNode::m_Children, merged[n] - n, 1);
    p->m_pReplacement = pTarget != pNode ? pCopy : nullptr;
    // A collapsed node reports itself merged even when it had no children, so empty plain nodes
    // disappear.
    p->m_bMerged = bCollapse;
    return S_OK;
}

// Collapses the node when a frame is open; otherwise it is the outermost one and opens a frame for
// itself. For root R over A over B over leaf L, B and A merge, L is collected into R's frame, R
// drops A and PopFrame appends L to R. Children that stay keep their order and collected ones
// follow them: [A, S] becomes [S, L].
HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XInteriorNode* pNode = static_cast<XInteriorNode*>(pCtr);
    if (!(p->m_uOptions & kFlattenCollapse))
        return FlattenChildren(p, pNode, false);
    if (!p->m_MoveStack.empty())
        return FlattenChildren(p, pNode, true);
    PushFrame(p, pNode);
    HRESULT hr = FlattenChildren(p, pNode, false);
    PopFrame(p);
    return hr;
}

// Bin and platform selectors stay and gather what collapses below them.
HRESULT FrameMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    PushFrame(p, pCtr);
    HRESULT hr = FlattenChildren(p, static_cast<XInteriorNode*>(pCtr), false);
    PopFrame(p);
    return hr;
}

// A group without a core is handled as a plain interior node. Otherwise the core's method visits
// the group's children, so the kind of core decides how they are treated.
HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    if (!pCore)
        return InteriorNodeMethod(pAction, pCtr);
    // The core methods learn which group they work for through QorCurrentGroup, so the parent is
    // set before the core is visited.
    pAction->SetParentContainer(pGroup);
    p->m_bCoreFolded = false;
    // The frame is opened without collapse too; it then stays empty and adds nothing.
    PushFrame(p, pGroup);
    HRESULT hr = QorApplyAction(pAction, pCore);
    PopFrame(p);
    if (p->m_bCoreFolded)
    {
        // The matrix comes off the copy if one was made, so the original keeps its core together
        // with its untransformed data. With no copy, as for the root, the group itself loses the
        // core.
        XGroup* pChanged = QorDynamicCast<XGroup>(p->m_pReplacement.Get());
        (pChanged ? pChanged : pGroup)->SetCore(nullptr);
        p->m_bCoreFolded = false;
    }
    return hr;
}

// Leaves the core in place and the current transform unchanged, and visits the group's children
// without collapsing the group.
HRESULT CoreMethod(XActionBase* pAction, XContainer*)
{
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(QorCurrentGroup(pAction));
    return pGroup ? FlattenChildren(Flatten(pAction), pGroup, false) : S_OK;
}

// Visits the group's children under this core's matrix combined with the transform from above. A
// core moving by (1, 0, 0) below one moving by (0, 2, 0) gives a move by (1, 2, 0).
HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(QorCurrentGroup(pAction));
    if (!pGroup)
        return S_OK;
    const bool bKeep = HasKeepFlag(pCtr) || HasKeepFlag(pGroup);
    const XMatrix43f previous = p->m_Transform;
    XMatrix43f transform = c_IdentityMatrix43f;
    if (!bKeep)
        XMatrix43f::Multiply(transform, static_cast<XMatrix*>(pCtr)->m_Matrix, previous);
    p->SetTransform(transform);
    HRESULT hr = FlattenChildren(p, pGroup, false);
    // Siblings of this group must see the transform from above again, so it is restored even after
    // a failure.
    p->SetTransform(previous);
    // Set only after the children, because a group nested below clears the flag when it finishes.
    // Without the fold option the vertex sets stay as they are, so the core must stay too.
    if (!bKeep && (p->m_uOptions & kFlattenFoldTransforms))
        p->m_bCoreFolded = true;
    return hr;
}

// Copies the shape only when its shader or geometry was replaced, so unchanged shapes stay shared
// and cause no copies further up.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XShape* pShape = static_cast<XShape*>(pCtr);
    QorPtr<XContainer> pShader = VisitForReplacement(p, pShape->m_pShader.Get());
    QorPtr<XContainer> pGeometry = VisitForReplacement(p, pShape->m_pGeometry.Get());
    if (!pShader && !pGeometry)
        return S_OK;
    XShape* pCopy = QorDynamicCast<XShape>(p->ShallowCopy(pShape).Get());
    if (!pCopy)
        return S_OK;
    if (pShader)
        pCopy->m_pShader.Set(pShader.Get());
    if (pGeometry)
        pCopy->m_pGeometry.Set(pGeometry.Get());
    p->m_pReplacement = pCopy;
    return S_OK;
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XGeoSet* pGeo = static_cast<XGeoSet*>(pCtr);
    QorPtr<XContainer> pCoords = VisitForReplacement(p, pGeo->m_pCoordSet.Get());
    QorPtr<XContainer> pNormals = VisitForReplacement(p, pGeo->m_pNormalSet.Get());
    if (!pCoords && !pNormals)
        return S_OK;
    XGeoSet* pCopy = QorDynamicCast<XGeoSet>(p->ShallowCopy(pGeo).Get());
    if (!pCopy)
        return S_OK;
    if (pCoords)
        pCopy->m_pCoordSet.Set(pCoords.Get());
    if (pNormals)
        pCopy->m_pNormalSet.Set(pNormals.Get());
    p->m_pReplacement = pCopy;
    return S_OK;
}

// The four kinds of three-float vertex set the flatten rewrites, in the
// order a shader geometry set's replacements are kept.
enum VertexKind
{
    kCoords,
    kNormals,
    kBinormals,
    kTangents,
    kOtherData,
};

// Sets of a class derived from one of the four count as that kind.
VertexKind KindOf(XContainer* pSet)
{
    QorClass* pClass = pSet->GetClass();
    if (pClass->IsKindOf(&XCoord3fSet::c_class))
        return kCoords;
    if (pClass->IsKindOf(&XNormal3fSet::c_class))
        return kNormals;
    if (pClass->IsKindOf(&XBinormal3fSet::c_class))
        return kBinormals;
    if (pClass->IsKindOf(&XTangent3fSet::c_class))
        return kTangents;
    return kOtherData;
}

HRESULT SlGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    XSlGeoSet* pGeo = static_cast<XSlGeoSet*>(pCtr);
    // kOtherData closes the enum, so its value 4 is the number of rewritten kinds and the size of
    // this array. Sets of that kind are skipped before they could index it.
    QorPtr<XContainer> apReplacement[kOtherData];
    const uint32_t nCount = pGeo->m_VertexData.GetCount();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        XContainer* pSet = static_cast<XContainer*>(pGeo->m_VertexData.Elements<IXSerializable*>()[i]);
        VertexKind eKind = pSet ? KindOf(pSet) : kOtherData;
        if (eKind == kOtherData)
            continue;
        if (QorPtr<XContainer> pNew = VisitForReplacement(p, pSet))
            apReplacement[eKind] = std::move(pNew);
    }
    // New coordinates or normals decide whether a new geometry set is built; replaced binormals
    // and tangents go in along with them.
    if (!apReplacement[kCoords] && !apReplacement[kNormals])
        return S_OK;
    // The new set starts empty, so whatever it is to keep must be carried over by hand: the index
    // set, the primitive count and the vertex sets in their source order. Sets without a
    // replacement are shared with the source.
    XSlGeoSet* pNew = QorDynamicCast<XSlGeoSet>(QorCreateContainer(&XSlGeoSet::c_class));
    if (!pNew)
        return S_OK;
    QorPtr<XContainer> pHeld(pNew);
    pNew->m_pIndexSet.Set(pGeo->m_pIndexSet.Get());
    pNew->m_uPrimitiveCount = pGeo->m_uPrimitiveCount;
    for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
    {
        XContainer* pSet = static_cast<XContainer*>(pGeo->m_VertexData.Elements<IXSerializable*>()[i]);
        VertexKind eKind = pSet ? KindOf(pSet) : kOtherData;
        if (eKind != kOtherData && apReplacement[eKind])
            pSet = apReplacement[eKind].Get();
        QorMFAppendRef(pNew, &XSlGeoSet::m_VertexData, pSet);
    }
    p->m_pReplacement = pHeld;
    return S_OK;
}

// Bound to the general coordinate and normal set classes; the three-float classes have their own
// entries in the table.
HRESULT UnsupportedSetMethod(XActionBase*, XContainer*)
{
    QOR_CHECK(false, "false");
    return E_FAIL;
}

// A new set of the source's class holding every element transformed:
// coordinates as points by the transform, the other kinds as directions by
// the normal matrix (not renormalised).
template <class Set, class Element, bool bPoints>
HRESULT TransformSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XFlattenAction* p = Flatten(pAction);
    // Within 1e-5 of the identity no new set is made, and the geometry and the nodes above it then
    // need no copies on its account.
    if (!(p->m_uOptions & kFlattenFoldTransforms) || p->m_Transform.IsIdentity(1e-5f))
        return S_OK;
    Set* pSource = static_cast<Set*>(pCtr);
    Set* pNew = QorDynamicCast<Set>(QorCreateContainer(pSource->GetClass()));
    if (!pNew)
        return E_FAIL;
    QorPtr<XContainer> pHeld(pNew);
    uint32_t nCount = 0;
    const Element* pIn = QorMFGetData<Element>(pSource, &Set::m_Elements, &nCount);
    Element* pOut = QorMFGetWritableData<Element>(pNew, &Set::m_Elements, nullptr, nCount);
    // An empty set may give null pointers, and an empty replacement is then correct; null is an
    // error only when there are elements to copy.
    if (nCount && (!pIn || !pOut))
        return E_OUTOFMEMORY;
    const XMatrix3f& n = p->m_NormalMatrix;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // Vectors are rows multiplied from the left, so r.x gathers the first column of the
        // matrix. Code that changes the layout has to change SetTransform with it.
        const XVector3f v = {pIn[i].x, pIn[i].y, pIn[i].z};
        XVector3f r;
        if (bPoints)
            p->m_Transform.TransformPoint(v, r);
        else
            r = {v.x * n.m11 + v.y * n.m21 + v.z * n.m31, v.x * n.m12 + v.y * n.m22 + v.z * n.m32,
                 v.x * n.m13 + v.y * n.m23 + v.z * n.m33};
        pOut[i].x = r.x;
        pOut[i].y = r.y;
        pOut[i].z = r.z;
    }
    p->m_pReplacement = pHeld;
    return S_OK;
}

// XNode's entry is for nodes with nothing to flatten. Only coordinates pass true and are moved as
// points. Binormals and tangents use XNormal3f as their element type, of which just x, y and z are
// touched. The row of nulls ends the table and must stay last.
const XMethodBinding c_XFlattenActionMethods[] = {
    {&XNode::c_clsid, &DefaultActionMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XLightScope::c_clsid, &CoreMethod, 1, 0},
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XSlGeoSet::c_clsid, &SlGeoSetMethod, 1, 0},
    {&XCoordSet::c_clsid, &UnsupportedSetMethod, 1, 0},
    {&XNormalSet::c_clsid, &UnsupportedSetMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &TransformSetMethod<XCoord3fSet, XCoord3f, true>, 1, 0},
    {&XNormal3fSet::c_clsid, &TransformSetMethod<XNormal3fSet, XNormal3f, false>, 1, 0},
    {&XBinormal3fSet::c_clsid, &TransformSetMethod<XBinormal3fSet, XNormal3f, false>, 1, 0},
    {&XTangent3fSet::c_clsid, &TransformSetMethod<XTangent3fSet, XNormal3f, false>, 1, 0},
    {&XBinSelector::c_clsid, &FrameMethod, 1, 0},
    {&XBinModifier::c_clsid, &FrameMethod, 1, 0},
    {&XPlatformSelector::c_clsid, &FrameMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XFlattenAction, &CLSID_XFlattenAction, c_XFlattenActionMethods)
