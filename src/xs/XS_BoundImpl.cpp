// The bound action: sphere merging up the graph, coordinate and
// programmable position boxes, and the matrix accumulated down it.
#include "xs/XS_Bound.h"

#include <cmath>
#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

// Computes bounds by walking a scene graph with one function per container class, paired in the
// table at the end. Geometry functions set the action's current sphere and local box, and may grow
// the total box; shapes, nodes and groups read the sphere after the visit and store it. The action
// is thus the only channel between a child and its parent: whoever visits a child resets the
// sphere first and reads it before anything else is visited. The matrix travels the other way,
// multiplied in on the way down and restored on the way up.
QOR_IMPLEMENT_ACTION(XBoundAction, XAction, &CLSID_XBoundAction, &g_XSUnit)

XBoundAction::XBoundAction()
{
    // In a constructor this virtual call runs this class's own Begin, so a new action starts with
    // empty bounds and the identity matrix. Begin ignores its root, hence the null.
    Begin(nullptr);
}

XBoundAction::~XBoundAction()
{
    if (m_pReference)
        m_pReference->Release();
}

XBoundAction* XBoundAction::Create()
{
    return QorCreateHeld<XBoundAction>();
}

// Clears what a walk accumulates. The object held through SetReference is no part of that and
// stays held.
HRESULT XBoundAction::Begin(XContainer*)
{
    m_Sphere = c_EmptyBoundSphere;
    m_Box = c_EmptyBoundBox;
    m_TotalBox = c_EmptyBoundBox;
    m_Matrix = c_IdentityMatrix43f;
    for (float& f : m_afDequant)
        f = 1.0f;
    return S_OK;
}

HRESULT XBoundAction::SetReference(IXUnknown* pObject)
{
    // Taking the new reference before dropping the old one keeps the object alive when the same
    // one is set again and this action holds its last reference. Null just drops the old one.
    if (pObject)
        pObject->AddRef();
    if (m_pReference)
        m_pReference->Release();
    m_pReference = pObject;
    return S_OK;
}

HRESULT XBoundAction::TransformSphere(const XBoundSphere& sphere, const XMatrix43f& matrix)
{
    // An empty sphere stays exactly the empty value, so a group without geometry is still empty
    // after its matrix.
    if (sphere.IsEmpty())
    {
        m_Sphere = c_EmptyBoundSphere;
        return S_OK;
    }
    // The result goes through a local because MatrixMethod passes the current sphere itself:
    // writing to m_Sphere directly would change the input during the calculation.
    XBoundSphere out;
    sphere.Transform(matrix, out);
    m_Sphere = out;
    return S_OK;
}

HRESULT XBoundAction::SetSphere(const XBoundSphere& sphere)
{
    // The local box is replaced along with the sphere. NodeMerge calls this for children and for
    // its own result, so GetBox does not survive the visit of a node.
    m_Sphere = sphere;
    m_Box.FromSphere(sphere);
    return S_OK;
}

HRESULT XBoundAction::SetBox(const XBoundBox& box)
{
    m_Box = box;
    m_Sphere = c_EmptyBoundSphere;
    m_Sphere.FromBox(box);
    return S_OK;
}

namespace
{
// Grows the box to take in the other.
void Enclose(XBoundBox& t, const XBoundBox& box)
{
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spread
    // into the box. Example: x from 0 to 2 enclosing x from -1 to 1 gives -1 to 2.
    t.min_x = std::fmin(t.min_x, box.min_x);
    t.min_y = std::fmin(t.min_y, box.min_y);
    t.min_z = std::fmin(t.min_z, box.min_z);
    t.max_x = std::fmax(t.max_x, box.max_x);
    t.max_y = std::fmax(t.max_y, box.max_y);
    t.max_z = std::fmax(t.max_z, box.max_z);
}
} // namespace

HRESULT XBoundAction::GrowTotalBox(const XBoundBox& box)
{
    // An empty box adds nothing.
    if (box.IsEmpty())
        return S_OK;
    XBoundBox& t = m_TotalBox;
    Enclose(t, box);
    QOR_CHECK(t.min_x <= t.max_x, "pBox->m_Min.x <= pBox->m_Max.x");
    QOR_CHECK(t.min_y <= t.max_y, "pBox->m_Min.y <= pBox->m_Max.y");
    QOR_CHECK(t.min_z <= t.max_z, "pBox->m_Min.z <= pBox->m_Max.z");
    return S_OK;
}

HRESULT XBoundAction::MultiplyMatrix(const XMatrix43f& matrix)
{
    XMatrix43f out;
    // Example: with a translation by 10 in x accumulated, multiplying in a scale by 2 takes x = 1
    // to 2 and then to 12; the opposite order would give 22. The local is needed because m_Matrix
    // is an operand too.
    XMatrix43f::Multiply(out, matrix, m_Matrix);
    m_Matrix = out;
    return S_OK;
}

HRESULT XBoundAction::SetMatrix(const XMatrix43f& matrix)
{
    m_Matrix = matrix;
    return S_OK;
}

namespace
{
XBoundAction* Bound(XActionBase* pAction)
{
    // The cast is unchecked. It holds because the functions here are bound in the table registered
    // for XBoundAction's own class id.
    return static_cast<XBoundAction*>(pAction);
}

// Element i of a list of references, when it is a T.
template <class T>
T* ElementAs(const QorMFMember& list, uint32_t i)
{
    // The index is not checked here: callers keep it below GetCount. They also test the result for
    // null, which is how elements of other classes are skipped.
    return QorDynamicCast<T>(static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]));
}

HRESULT VisitBound(XActionBase* pAction, XContainer* pCtr)
{
    // A null container counts as success and leaves the current bound untouched, so callers that
    // store the bound afterwards reset it first.
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

bool IsFinite(const XBoundSphere& s)
{
    return std::isfinite(s.Radius) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
}

// The node's sphere is the union of its children's; its box is the total
// box so far (which may hold geometry bounded before and outside it).
HRESULT NodeMerge(XActionBase* pAction, XInteriorNode* pNode)
{
    XBoundAction* p = Bound(pAction);
    XBoundSphere running = c_EmptyBoundSphere;
    const uint32_t n = pNode->m_Children.GetCount();
    // The count is read again on each pass in case a visit shortens the list; n, taken beforehand,
    // keeps children appended during the walk out of it.
    for (uint32_t i = 0; i < n && i < pNode->m_Children.GetCount(); ++i)
    {
        XContainer* pChild = static_cast<XContainer*>(pNode->m_Children.Elements<IXSerializable*>()[i]);
        if (!pChild)
            continue;
        // A child with no bound of its own (a camera, a light) adds nothing,
        // rather than whatever was bounded last.
        p->SetSphere(c_EmptyBoundSphere);
        HRESULT hr = QorApplyAction(pAction, pChild);
        if (XFAILED(hr))
            return hr;
        XBoundSphere::Merge(running, running, p->GetSphere());
    }
    // A node without children brings the empty sphere through this check, so that value has to be
    // finite as well.
    QOR_CHECK(IsFinite(running), "VazFinite(Bounds.m_fRadius) && VazFinite(Bounds.m_Center.x) && "
                                 "VazFinite(Bounds.m_Center.y) && VazFinite(Bounds.m_Center.z)");
    pNode->m_Bounds = running;
    pNode->m_BoundBox = p->GetTotalBox();
    // Left for the container above: without it the parent would merge the last child's sphere
    // instead of the union.
    p->SetSphere(running);
    return S_OK;
}

// Local box as stored, total box after the accumulated matrix.
template <class Point, class... Scale>
HRESULT CoordBound(XActionBase* pAction, const QorMFMember& coords, Scale... scale)
{
    XBoundAction* p = Bound(pAction);
    const Point* pPoints = coords.Elements<Point>();
    const uint32_t n = coords.GetCount();
    XBoundBox box;
    box.FromPoints(pPoints, n, scale...);
    // Also derives the current sphere from the box, which is what the enclosing shape picks up.
    p->SetBox(box);
    XBoundBox moved;
    // Moving each point gives a tighter box than moving the finished box. Example: points
    // (-1,-1,0) and (1,1,0) turned 45 degrees about z fall on one axis, so the box has no width on
    // the other, while the turned box would span about -1.41 to 1.41 on both.
    moved.FromPointsTransformed(pPoints, n, scale..., p->GetMatrix());
    p->GrowTotalBox(moved);
    return S_OK;
}

HRESULT Coord3fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CoordBound<XVector3f>(pAction, static_cast<XCoord3fSet*>(pCtr)->m_Elements);
}

HRESULT Coord4fMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CoordBound<XVector4f>(pAction, static_cast<XCoord4fSet*>(pCtr)->m_Elements);
}

HRESULT Coord3s4fScaleMethod(XActionBase* pAction, XContainer* pCtr)
{
    XCoord3sSet_4fScale* pSet = static_cast<XCoord3sSet_4fScale*>(pCtr);
    // Only x, y and z of the stored scale take part; the positions have three components.
    const XVector3f scale = {pSet->m_Scale.x, pSet->m_Scale.y, pSet->m_Scale.z};
    return CoordBound<XVector3s>(pAction, pSet->m_Elements, scale);
}

HRESULT Coord3s1uScaleMethod(XActionBase* pAction, XContainer* pCtr)
{
    XCoord3sSet_1uScale* pSet = static_cast<XCoord3sSet_1uScale*>(pCtr);
    return CoordBound<XVector3s>(pAction, pSet->m_Elements, static_cast<uint32_t>(pSet->m_uFractionalBits));
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // Without this reset a shape that has no geometry would store the sphere of whatever was
    // bounded before it.
    Bound(pAction)->SetSphere(c_EmptyBoundSphere);
    VisitBound(pAction, pShape->m_pGeometry.Get());
    pShape->m_Bounds = Bound(pAction)->GetSphere();
    return S_OK;
}

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return NodeMerge(pAction, static_cast<XInteriorNode*>(pCtr));
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGeoSet* pGeo = static_cast<XGeoSet*>(pCtr);
    XBoundAction* p = Bound(pAction);
    // A set without coordinates has the empty box, not the last one
    // computed. The coordinates grew the total box already, in the root's
    // space.
    p->SetBox(c_EmptyBoundBox);
    VisitBound(pAction, pGeo->m_pCoordSet.Get());
    pGeo->m_BoundBox = p->GetBox();
    return S_OK;
}

HRESULT InterleavedGeoSetMethod(XActionBase*, XContainer* pCtr)
{
    // A fixed box, stored on the set alone. The action's sphere, local box and total box are not
    // touched, so this set adds nothing to them.
    static_cast<XInterleavedGeoSet*>(pCtr)->m_BoundBox = {-10000.0f, -10000.0f, -10000.0f,
                                                          10000.0f,  10000.0f,  10000.0f};
    return S_OK;
}

HRESULT PsShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShaderInstance* pShader = static_cast<XPsShaderInstance*>(pCtr);
    XBoundAction* p = Bound(pAction);
    for (uint32_t i = 0; i < pShader->m_Uniforms.GetCount(); ++i)
    {
        XUniformInstance* pInstance = ElementAs<XUniformInstance>(pShader->m_Uniforms, i);
        XUniformMatrix4f* pMatrix = pInstance ? QorDynamicCast<XUniformMatrix4f>(pInstance->m_pContents.Get()) : nullptr;
        // Uniforms of other types or names are passed over. If several match, the last one in the
        // list wins.
        if (!pMatrix || !(pMatrix->m_strName == "deQuantValues"))
            continue;
        pMatrix->AddRef();
        // The three scales are the first column of the matrix. The fourth entry of m_afDequant
        // keeps its 1.
        p->m_afDequant[0] = pMatrix->m_Value.m11;
        p->m_afDequant[1] = pMatrix->m_Value.m21;
        p->m_afDequant[2] = pMatrix->m_Value.m31;
        pMatrix->Release();
    }
    return S_OK;
}

HRESULT PsShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShape* pShape = static_cast<XPsShape*>(pCtr);
    XBoundAction* p = Bound(pAction);
    // The order matters: the scales go back to 1 so that none carry over from the previous shape,
    // then the shader may set them, and only then does the geometry use them to decode its
    // positions.
    for (float& f : p->m_afDequant)
        f = 1.0f;
    p->SetSphere(c_EmptyBoundSphere);
    VisitBound(pAction, pShape->m_pShader.Get());
    HRESULT hr = VisitBound(pAction, pShape->m_pGeometry.Get());
    // The sphere is stored even when the geometry failed; the failure is still passed on
    // afterwards.
    pShape->m_Bounds = p->GetSphere();
    return hr;
}

HRESULT PsMultiShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsMultiShape* pShape = static_cast<XPsMultiShape*>(pCtr);
    HRESULT hr = S_OK;
    for (uint32_t i = 0; i < pShape->m_Batches.GetCount(); ++i)
        hr = VisitBound(pAction, static_cast<XContainer*>(pShape->m_Batches.Elements<IXSerializable*>()[i]));
    return hr;
}

bool IsPositionStream(const XPsVertexDataSet* pSet)
{
    // The parameter name counts only when the usage is unknown. A stream with another explicit
    // usage is not taken for positions, even if it is named "Position".
    return pSet->m_eUsageType == kPsVertexStreamUsage_Position ||
           (pSet->m_eUsageType == kPsVertexStreamUsage_Unknown && pSet->m_strPsParameterName == "Position");
}

// The box of a position stream, counting only whole vertices that lie in
// its data (and no more than it says it has); false for a layout that has
// no box.
bool PositionBox(XBoundAction* p, const XPsVertexDataSet* pSet, XBoundBox* pBox)
{
    constexpr int32_t kFormatShort = 5122;
    const int32_t nDimensions = pSet->m_nDimensions;
    const bool bShort = pSet->m_nFormat == kFormatShort;
    pBox->MakeEmpty();
    // A float stream with no dimensions is accepted with an empty box, which GrowTotalBox then
    // ignores. A 16-bit one falls through to the check below and is refused.
    if (nDimensions == 0 && !bShort)
        return true;
    if (nDimensions != 3 && nDimensions != 4)
    {
        if (bShort)
            QOR_CHECK(false, "!\"don't know how to deal with this dimension of quantised position set\"");
        else
            QOR_CHECK(false, "!\"don't know how to deal with this dimension of position set\"");
        return false;
    }
    const uint32_t nStride = static_cast<uint32_t>(nDimensions) * (bShort ? 2u : 4u);
    // The division drops an incomplete last vertex. Example: 60 bytes of three floats, 12 bytes
    // each, hold 5 vertices; an element count of 4 lowers that to 4, while 9, or any count not
    // above zero, leaves it at 5.
    uint32_t n = pSet->m_Data.GetCount() / nStride;
    if (pSet->m_nElementCount > 0 && static_cast<uint32_t>(pSet->m_nElementCount) < n)
        n = static_cast<uint32_t>(pSet->m_nElementCount);
    const uint8_t* pData = pSet->m_Data.Elements<uint8_t>();
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint8_t* pVertex = pData + static_cast<size_t>(i) * nStride;
        XVector3f v;
        if (bShort)
        {
            int16_t a[3];
            // Copied out because the byte array need not be aligned for the component type. Three
            // components are read even when the vertex has four; the stride steps over the last.
            std::memcpy(a, pVertex, sizeof(a));
            // Example: a stored 16384 with a scale of 10 becomes 16384 * 10 / 32768 = 5.
            v = {a[0] * p->m_afDequant[0] / 32768.0f, a[1] * p->m_afDequant[1] / 32768.0f,
                 a[2] * p->m_afDequant[2] / 32768.0f};
        }
        else
        {
            float a[3];
            std::memcpy(a, pVertex, sizeof(a));
            p->GetMatrix().TransformPoint({a[0], a[1], a[2]}, v);
        }
        // The vertex is passed as a box whose minimum and maximum coincide.
        Enclose(*pBox, {v.x, v.y, v.z, v.x, v.y, v.z});
    }
    return true;
}

HRESULT PsGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsGeoSet* pGeo = static_cast<XPsGeoSet*>(pCtr);
    XBoundAction* p = Bound(pAction);
    for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
    {
        XPsVertexDataSet* pSet = ElementAs<XPsVertexDataSet>(pGeo->m_VertexData, i);
        XBoundBox box;
        if (!pSet || !IsPositionStream(pSet) || !PositionBox(p, pSet, &box))
            continue;
        // With several position streams the last one decides the current box and sphere, while the
        // total box takes in all of them.
        p->SetBox(box);
        p->GrowTotalBox(box);
    }
    return S_OK;
}

HRESULT PsGeoBatchMethod(XActionBase* pAction, XContainer* pCtr)
{
    return VisitBound(pAction, static_cast<XPsGeoBatch*>(pCtr)->m_pGeometry.Get());
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    // Without a core the group is merged like a plain interior node. With one, the core's method
    // does the merging, so the children are walked once and not twice.
    if (!pCore)
        return NodeMerge(pAction, pGroup);
    // Must come before the core is visited: CoreMethod is handed only the core and finds the group
    // to merge through QorCurrentGroup.
    pAction->SetParentContainer(pGroup);
    QorApplyAction(pAction, pCore);
    // Replaces the sphere NodeMerge stored during the core's visit. Example: under a matrix core
    // moving by (5,0,0), children merged to a unit sphere at the origin are first stored as such,
    // then as a unit sphere at (5,0,0).
    pGroup->m_Bounds = Bound(pAction)->GetSphere();
    return S_OK;
}

XInteriorNode* CurrentGroup(XActionBase* pAction)
{
    return QorDynamicCast<XInteriorNode>(QorCurrentGroup(pAction));
}

HRESULT CoreMethod(XActionBase* pAction, XContainer*)
{
    XInteriorNode* pGroup = CurrentGroup(pAction);
    // A core applied outside a group has no children to merge, so it reports the empty sphere.
    if (!pGroup)
    {
        Bound(pAction)->SetSphere(c_EmptyBoundSphere);
        return S_OK;
    }
    return NodeMerge(pAction, pGroup);
}

HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XBoundAction* p = Bound(pAction);
    const XMatrix43f& local = static_cast<XMatrix*>(pCtr)->m_Matrix;
    // A copy, not a reference: GetMatrix returns the member that the next line changes.
    const XMatrix43f saved = p->GetMatrix();
    p->MultiplyMatrix(local);
    HRESULT hr = CoreMethod(pAction, pCtr);
    // Restored before the result is tested, so a failed subtree does not leave its matrix behind
    // for siblings.
    p->SetMatrix(saved);
    if (XFAILED(hr))
        return hr;
    // The group's sphere in the space of the group's parent.
    p->TransformSphere(p->GetSphere(), local);
    return S_OK;
}

HRESULT SkinMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSkin* pSkin = static_cast<XSkin*>(pCtr);
    XBoundAction* p = Bound(pAction);
    HRESULT hr = NodeMerge(pAction, pSkin);
    if (XFAILED(hr))
        return hr;
    if (XContainer* pSkeleton = pSkin->m_pSkeleton.Get())
    {
        // The skeleton is walked for the bounds of its own containers. Saving the skin's sphere
        // and putting it back keeps the skeleton out of what the parent merges, though geometry
        // below it can still grow the total box.
        const XBoundSphere saved = p->GetSphere();
        XBoundSphere point;
        point.Set(0.0f, 0.0f, 0.0f, 0.0f);
        p->SetSphere(point);
        QorApplyAction(pAction, pSkeleton);
        p->SetSphere(saved);
    }
    return S_OK;
}

// Each row must pair a class with a function that casts to that class, since those casts are
// unchecked. XMatrix has its own row beside XCore because it must also move the merged sphere. New
// rows go before the null one that ends the list.
const XMethodBinding c_XBoundActionMethods[] = {
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XInterleavedGeoSet::c_clsid, &InterleavedGeoSetMethod, 1, 0},
    {&XCoord3sSet_4fScale::c_clsid, &Coord3s4fScaleMethod, 1, 0},
    {&XCoord3sSet_1uScale::c_clsid, &Coord3s1uScaleMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &Coord3fMethod, 1, 0},
    {&XCoord4fSet::c_clsid, &Coord4fMethod, 1, 0},
    {&XPsShaderInstance::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
    {&XPsMultiShape::c_clsid, &PsMultiShapeMethod, 1, 0},
    {&XPsGeoSet::c_clsid, &PsGeoSetMethod, 1, 0},
    {&XPsGeoBatch::c_clsid, &PsGeoBatchMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XSkin::c_clsid, &SkinMethod, 1, 0},
    {&XFullScreenQuad::c_clsid, &DefaultActionMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XBoundAction, &CLSID_XBoundAction, c_XBoundActionMethods)
