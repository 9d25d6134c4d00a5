// The standard method list of the root action and the transform rebuild.
#include <cmath>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_ShaderLibrary.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"
#include "xs/XS_Skinning.h"

// Walks the children by index and hands each to the action, which picks the method for the child's
// class. Positive results count as success and are not passed on: a full walk returns S_OK.
HRESULT QorDispatchChildren(XInteriorNode* pNode, XActionBase* pAction)
{
    if (!QOR_CHECK(pNode != nullptr, "pCtr != 0"))
        return E_POINTER;
    // The count is taken once, so children appended during the walk are not visited in this pass,
    // while the test in the loop covers a list that shrinks. With three children, one appended by
    // the first visit is left out; if the first visit cuts the list to one, the loop ends at index
    // 1.
    const uint32_t n = pNode->m_Children.GetCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        // Read the element each time: a method may have grown the list.
        if (i >= pNode->m_Children.GetCount())
            break;
        XContainer* pChild = static_cast<XContainer*>(pNode->m_Children.Elements<IXSerializable*>()[i]);
        // An empty slot is passed over and does not end the walk.
        if (!pChild)
            continue;
        HRESULT hr = QorApplyAction(pAction, pChild);
        if (hr < 0)
            return hr;
    }
    return S_OK;
}

HRESULT QorCallClassMethod(QorClass* pClass, XActionBase* pAction, XContainer* pContainer)
{
    if (!QOR_CHECK(pClass != nullptr, "pClass != 0"))
        return E_POINTER;
    // The class passed in selects the method, not the container's own class, which is how a
    // derived container reaches its parent's method. The lookup uses the table of the running
    // action, so its overrides count. An id beyond the table, which has no entry there, gets the
    // default method.
    const uint32_t nId = pClass->GetContainerId();
    QorActionMethod_t pfn = nId < pAction->m_nMethodCount ? pAction->m_pMethods[nId] : &DefaultActionMethod;
    return pfn(pAction, pContainer);
}

HRESULT QorStandardMethod(XActionBase* pAction, XContainer* pContainer)
{
    if (!QOR_CHECK(pContainer != nullptr, "pCtr != 0"))
        return E_POINTER;
    uint32_t n = 0;
    // Reads the table of XAction itself and not that of pAction, so the action's own binding is
    // bypassed for this one call. The method still receives pAction, so what it visits further
    // down is dispatched for that action again. This lets an override run the standard visit
    // without calling itself.
    XActionDispatchTable* pTable = XAction::c_class.GetClassTable();
    QorActionMethod_t* pMethods = pTable ? pTable->GetMethods(&n) : nullptr;
    const uint32_t nId = pContainer->GetContainerClass()->GetContainerId();
    // With no table, pMethods is null and n is still 0, and the default method is taken.
    QorActionMethod_t pfn = pMethods && nId < n ? pMethods[nId] : &DefaultActionMethod;
    return pfn(pAction, pContainer);
}

namespace
{
// --- Small helpers ------------------------------------------------------------

HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    // Most slots in the scene graph are optional, so an empty one counts as success and callers
    // can pass a slot's content without testing it.
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

// Reads one element of a container list. The index must be below the list's count, and the cast is
// unchecked, so the list may hold nothing but containers. The word "template" is needed because
// the list's type is a template parameter.
template <class List>
XContainer* At(const List& list, uint32_t i)
{
    return static_cast<XContainer*>(list.template Elements<IXSerializable*>()[i]);
}

// Visits each element; a negative result stops and is returned.
template <class List>
HRESULT VisitAll(XActionBase* pAction, const List& list)
{
    // Unlike QorDispatchChildren, this reads the count on each round, so elements appended by a
    // visit are visited as well.
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        HRESULT hr = Visit(pAction, At(list, i));
        if (hr < 0)
            return hr;
    }
    return S_OK;
}

// Visits each element whatever the results.
template <class List>
void VisitAllIgnoring(XActionBase* pAction, const List& list)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        Visit(pAction, At(list, i));
}

// Gives the group set by GroupMethod as an interior node, whose children can be walked. CoreMethod
// takes a null result to mean that there is no group to walk.
XInteriorNode* CurrentGroupNode(XActionBase* pAction)
{
    return QorCast<XInteriorNode>(QorCurrentGroup(pAction));
}

// --- Standard methods ---------------------------------------------------------

HRESULT SceneFuncMethod(XActionBase* pAction, XContainer* pCtr)
{
    // What the function returns is not looked at, so it cannot stop the walk.
    static_cast<XSceneFunc*>(pCtr)->Invoke(pAction);
    return S_OK;
}

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return QorDispatchChildren(static_cast<XInteriorNode*>(pCtr), pAction);
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    if (!pCore)
        return QorDispatchChildren(pGroup, pAction);
    // Must come before the core is visited: a core does not know its children, and CoreMethod
    // finds them through this current group. The value is not put back afterwards, so after a
    // nested group with a core has been visited, that inner group is still the current one.
    pAction->SetParentContainer(pGroup);
    return QorApplyAction(pAction, pCore);
}

HRESULT CoreMethod(XActionBase* pAction, XContainer*)
{
    // The group is fetched before the walk starts. A nested group changes the action's current
    // group during the walk, but this loop goes on over the children of the group it started with.
    XInteriorNode* pGroup = CurrentGroupNode(pAction);
    return pGroup ? QorDispatchChildren(pGroup, pAction) : S_OK;
}

HRESULT TraversalMaskMethod(XActionBase* pAction, XContainer* pCtr)
{
    // A mask that does not admit the action's flags hides the group's children, yet returns
    // success so that the group's siblings are still visited.
    if (!static_cast<XTraversalMask*>(pCtr)->Admits(pAction->GetFlags()))
        return S_OK;
    return CoreMethod(pAction, pCtr);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // The shader goes first, so an action that gathers render state has it by the time it meets
    // the geometry. Its result is dropped: a failing shader does not keep the geometry from being
    // visited, and the shape answers with the geometry's result.
    Visit(pAction, pShape->m_pShader.Get());
    return Visit(pAction, pShape->m_pGeometry.Get());
}

HRESULT SkinMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The skeleton comes before the skin's children, and its failure ends the visit. The children
    // go through the action's binding for XInteriorNode, so an action that rebinds that class
    // treats skins the same way.
    HRESULT hr = Visit(pAction, static_cast<XSkin*>(pCtr)->m_pSkeleton.Get());
    if (hr < 0)
        return hr;
    return QorCallClassMethod(&XInteriorNode::c_class, pAction, pCtr);
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGeoSet* pGeo = static_cast<XGeoSet*>(pCtr);
    // Visits the vertex sets in a fixed order, passing over empty slots. The results are ignored,
    // so one failing set does not hide the others.
    for (XContainer* p : {pGeo->m_pCoordSet.Get(), pGeo->m_pColorSet.Get(), pGeo->m_pNormalSet.Get(),
                          pGeo->m_pTexCoordSet.Get(), pGeo->m_pWeightSet.Get()})
        Visit(pAction, p);
    return S_OK;
}

HRESULT IndexedGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Without an index set the vertex sets are not visited either, and the result is still
    // success. When there is one, it is visited first, and its failure ends the visit.
    // GeoSetMethod is then called directly, so an action's own method for XGeoSet is not used for
    // indexed sets.
    XContainer* pIndexSet = static_cast<XIndexedGeoSet*>(pCtr)->m_pIndexSet.Get();
    if (!pIndexSet)
        return S_OK;
    HRESULT hr = Visit(pAction, pIndexSet);
    return hr < 0 ? hr : GeoSetMethod(pAction, pCtr);
}

HRESULT SlGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSlGeoSet* pGeo = static_cast<XSlGeoSet*>(pCtr);
    // A missing index set is no obstacle here, unlike in IndexedGeoSetMethod: the vertex data is
    // visited either way.
    Visit(pAction, pGeo->m_pIndexSet.Get());
    VisitAllIgnoring(pAction, pGeo->m_VertexData);
    return S_OK;
}

HRESULT FullScreenQuadMethod(XActionBase*, XContainer*)
{
    // Every action that meets a full-screen quad must bind its own method.
    QOR_CHECK(false, "This action has not been implemented!");
    // A failure on purpose, and one that travels: ShapeMethod returns it as the geometry's result,
    // and QorDispatchChildren then stops at that shape.
    return E_FAIL;
}

HRESULT MultiTexCoordSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    VisitAllIgnoring(pAction, static_cast<XMultiTexCoordSet*>(pCtr)->m_TexCoordSets);
    return S_OK;
}

HRESULT SimpleShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSimpleShader* pShader = static_cast<XSimpleShader*>(pCtr);
    HRESULT hr = VisitAll(pAction, pShader->m_Attributes);
    if (hr < 0)
        return hr;
    // Just the first texture stage is visited, even if the list holds more. The attributes come
    // before it, and a failure among them keeps it from being reached.
    return pShader->m_TextureStages.GetCount() ? Visit(pAction, At(pShader->m_TextureStages, 0)) : S_OK;
}

HRESULT MultiShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XMultiShader* pShader = static_cast<XMultiShader*>(pCtr);
    // The first shader stands for the whole set. An action that needs the others has to bind a
    // method of its own.
    return pShader->m_Shaders.GetCount() ? Visit(pAction, At(pShader->m_Shaders, 0)) : S_OK;
}

HRESULT EnvironmentMapShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XEnvironmentMapShader* pShader = static_cast<XEnvironmentMapShader*>(pCtr);
    HRESULT hr = VisitAll(pAction, pShader->m_Attributes);
    // Each step runs only while the result so far is not negative, so the first failure skips the
    // rest and is what the caller gets.
    if (hr >= 0)
        hr = Visit(pAction, pShader->m_pBaseTexture.Get());
    if (hr >= 0)
        hr = Visit(pAction, pShader->m_pReflectionTexture.Get());
    return hr;
}

HRESULT MultiTexShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XMultiTexShader* pShader = static_cast<XMultiTexShader*>(pCtr);
    HRESULT hr = VisitAll(pAction, pShader->m_Attributes);
    if (hr >= 0)
        hr = Visit(pAction, pShader->m_pLayer1.Get());
    if (hr >= 0)
        hr = Visit(pAction, pShader->m_pLayer2.Get());
    return hr;
}

HRESULT SlShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSlShaderInstance* pShader = static_cast<XSlShaderInstance*>(pCtr);
    HRESULT hr = VisitAll(pAction, pShader->m_Attributes);
    if (hr >= 0)
        hr = VisitAll(pAction, pShader->m_ShaderAttributes);
    if (hr >= 0)
        hr = VisitAll(pAction, pShader->m_TextureStages);
    return hr;
}

HRESULT NamedAttributeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XNamedAttribute*>(pCtr)->m_pData.Get());
}

HRESULT ShaderLibraryFolderMethod(XActionBase* pAction, XContainer* pCtr)
{
    return VisitAll(pAction, static_cast<XShaderLibraryFolder*>(pCtr)->m_Nodes);
}

// Holds a reference while visiting, so a method that clears the slot
// cannot free the instance under the walk.
HRESULT VisitHeld(XActionBase* pAction, XContainer* pCtr)
{
    if (!pCtr)
        return S_OK;
    pCtr->AddRef();
    // The result is dropped, so a failing shader does not end the walk of the library folder that
    // holds it.
    QorApplyAction(pAction, pCtr);
    pCtr->Release();
    return S_OK;
}

HRESULT ShaderLibraryShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    return VisitHeld(pAction, static_cast<XShaderLibraryShader*>(pCtr)->m_pShaderInstance.Get());
}

HRESULT PsShaderLibraryShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    return VisitHeld(pAction, static_cast<XPsShaderLibraryShader*>(pCtr)->m_pShaderInstance.Get());
}

HRESULT MultiTexFontMethod(XActionBase* pAction, XContainer* pCtr)
{
    XMultiTexFont* pFont = static_cast<XMultiTexFont*>(pCtr);
    HRESULT hr = VisitAll(pAction, pFont->m_Attributes);
    return hr < 0 ? hr : VisitAll(pAction, pFont->m_FontPages);
}

HRESULT MultiTexFontPageMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XMultiTexFontPage*>(pCtr)->m_pTexture.Get());
}

HRESULT TextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XTextureMap*>(pCtr)->m_pTexture.Get());
}

HRESULT MultiTextureStageMethod(XActionBase* pAction, XContainer* pCtr)
{
    VisitAllIgnoring(pAction, static_cast<XMultiTextureStage*>(pCtr)->m_TextureStages);
    return S_OK;
}

HRESULT TextureStageMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XTextureStage*>(pCtr)->m_pTextureGen.Get());
}

HRESULT DisplayListMethod(XActionBase* pAction, XContainer* pCtr)
{
    // All entries are visited even after a failure, and the last failure is returned. Results of
    // S_OK, E_FAIL, S_OK give E_FAIL.
    XDisplayList* pList = static_cast<XDisplayList*>(pCtr);
    HRESULT hrLast = S_OK;
    // The entries are plain container pointers that the list does not own.
    for (uint32_t i = 0; i < pList->m_Children.GetCount(); ++i)
    {
        // The entries are stored as void*, and a cast from void* adjusts nothing, so whoever fills
        // the list must store XContainer pointers and not pointers to another base.
        HRESULT hr = Visit(pAction, static_cast<XContainer*>(pList->m_Children.Elements<void*>()[i]));
        if (hr < 0)
            hrLast = hr;
    }
    return hrLast;
}

HRESULT ExternalReferenceMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XExternalReference*>(pCtr)->m_pResolvedTarget.Get());
}

HRESULT BinGroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Goes through the action's binding for XGroup instead of calling GroupMethod, so an action
    // that overrides groups covers the bin classes too.
    return QorCallClassMethod(&XGroup::c_class, pAction, pCtr);
}

HRESULT PlatformSelectorMethod(XActionBase* pAction, XContainer* pCtr)
{
    // An untraversed selector hides its children but reports success, so its siblings are still
    // visited.
    if (!static_cast<XPlatformSelector*>(pCtr)->IsTraversed())
        return S_OK;
    return QorCallClassMethod(&XInteriorNode::c_class, pAction, pCtr);
}

HRESULT ContainerSelectorMethod(XActionBase* pAction, XContainer* pCtr)
{
    // GetCurrent reports a choice past the end or a null choice.
    return Visit(pAction, static_cast<XContainerSelector*>(pCtr)->GetCurrent());
}

HRESULT PsShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShape* pShape = static_cast<XPsShape*>(pCtr);
    HRESULT hr = Visit(pAction, pShape->m_pShader.Get());
    // The geometry's result takes precedence; the shader's counts only for a shape without
    // geometry. Either way a failing shader does not stop the geometry from being visited.
    return pShape->m_pGeometry.Get() ? Visit(pAction, pShape->m_pGeometry.Get()) : hr;
}

HRESULT PsMultiShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsMultiShape* pShape = static_cast<XPsMultiShape*>(pCtr);
    HRESULT hr = S_OK;
    // Every batch is visited, and the last one decides the result; an empty list gives S_OK.
    for (uint32_t i = 0; i < pShape->m_Batches.GetCount(); ++i)
        hr = Visit(pAction, At(pShape->m_Batches, i));
    return hr;
}

HRESULT UniformProxyMethod(XActionBase* pAction, XContainer* pCtr)
{
    Visit(pAction, static_cast<XUniformProxy*>(pCtr)->m_pUniform.Get());
    return S_OK;
}

HRESULT UniformInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    Visit(pAction, static_cast<XUniformInstance*>(pCtr)->m_pContents.Get());
    return S_OK;
}

HRESULT PsGeoBatchMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsGeoBatch* pBatch = static_cast<XPsGeoBatch*>(pCtr);
    VisitAllIgnoring(pAction, pBatch->m_Uniforms);
    return Visit(pAction, pBatch->m_pGeometry.Get());
}

HRESULT PsGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsGeoSet* pGeo = static_cast<XPsGeoSet*>(pCtr);
    VisitAllIgnoring(pAction, pGeo->m_VertexData);
    Visit(pAction, pGeo->m_pIndexSet.Get());
    return S_OK;
}

// The sets whose visibility is true; two lists of different lengths are
// reported and only the indices both have are visited.
HRESULT PsMultiGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsMultiGeoSet* pMulti = static_cast<XPsMultiGeoSet*>(pCtr);
    const uint32_t nSets = pMulti->m_Geosets.GetCount(), nFlags = pMulti->m_Visibilities.GetCount();
    QOR_CHECK(nSets == nFlags, "Visibility array is not the same size as the geoset array in a MultiGeoSet");
    const bool* pVisible = pMulti->m_Visibilities.Elements<bool>();
    // With three sets and the two flags true and false, the mismatch is reported, the first set is
    // visited, the second is hidden and the third is never looked at.
    for (uint32_t i = 0; i < nSets && i < nFlags; ++i)
        if (pVisible[i])
            Visit(pAction, At(pMulti->m_Geosets, i));
    return S_OK;
}

HRESULT PsShaderPrototypeMethod(XActionBase* pAction, XContainer* pCtr)
{
    VisitAllIgnoring(pAction, static_cast<XPsShaderPrototype*>(pCtr)->m_Programs);
    return S_OK;
}

HRESULT PsShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShaderInstance* pShader = static_cast<XPsShaderInstance*>(pCtr);
    XContainer* pPrototype = pShader->m_pPrototype.Get();
    // The reference is held until all lists are done, so a method that clears or replaces the slot
    // cannot free the prototype during the visit. The local pointer makes sure that the object
    // released is the one that was referenced. Of the four visits, only the shader attributes can
    // make the method fail.
    if (pPrototype)
        pPrototype->AddRef();
    Visit(pAction, pPrototype);
    VisitAllIgnoring(pAction, pShader->m_Textures);
    VisitAllIgnoring(pAction, pShader->m_Uniforms);
    HRESULT hr = VisitAll(pAction, pShader->m_ShaderAttributes);
    if (pPrototype)
        pPrototype->Release();
    return hr < 0 ? hr : S_OK;
}

HRESULT PsTextureReferenceMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Visit(pAction, static_cast<XPsTextureReference*>(pCtr)->m_pTextureMap.Get());
}

HRESULT TransformMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The rebuild has to come first, because the XMatrix method called next may read the matrix.
    // That method is the action's own if it binds one.
    QorUpdateTransformMatrix(static_cast<XTransform*>(pCtr));
    return QorCallClassMethod(&XMatrix::c_class, pAction, pCtr);
}

// --- Transform rebuild --------------------------------------------------------

void Store(XMatrix43f& out, const XMatrix3f& b, float tx, float ty, float tz)
{
    // Three rows of the basis followed by the translation as the fourth row, which matches row
    // vectors multiplied from the left.
    out = {b.m11, b.m12, b.m13, b.m21, b.m22, b.m23, b.m31, b.m32, b.m33, tx, ty, tz};
}

XMatrix3f Scaling(const XVector3f& s)
{
    XMatrix3f m;
    m.SetScale(s);
    return m;
}

XMatrix3f Product(const XMatrix3f& a, const XMatrix3f& b)
{
    // With row vectors, the left factor acts first on a point, so the order of arguments at each
    // call is the order of the steps.
    XMatrix3f r;
    return XMatrix3f::Multiply(r, a, b);
}
} // namespace

// GroupMethod is local to this file; this and QorCoreMethod make the two standard methods
// available to actions defined elsewhere.
HRESULT QorGroupMethod(XActionBase* pAction, XContainer* pGroup)
{
    return GroupMethod(pAction, pGroup);
}

HRESULT QorCoreMethod(XActionBase* pAction, XContainer* pCore)
{
    return CoreMethod(pAction, pCore);
}

void QorEulerRotation(const XVector3f& angles, uint32_t eOrder, XMatrix3f& out)
{
    // The rows are indexed by the rotate order's stored value, so they must not be rearranged. Row
    // 3 is 0, 2, 1: first X, then Z, then Y. The order changes when an axis is applied, not which
    // angle it gets: Z is turned by angles.z in every row.
    static const int c_anOrder[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    const int* pOrder = c_anOrder[eOrder < 6 ? eOrder : 0];
    const float af[3] = {angles.x, angles.y, angles.z};
    // Each rotation is added to what the matrix already holds, so anything left in it by the
    // caller has to be cleared first.
    out.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        const int nAxis = pOrder[i];
        if (nAxis == 0)
            out.RotateX(af[0]);
        else if (nAxis == 1)
            out.RotateY(af[1]);
        else
            out.RotateZ(af[2]);
    }
}

void QorUpdateTransformMatrix(XTransform* pTransform)
{
    // An unchanged transform keeps its stored matrix, which makes repeated visits cheap. Code that
    // alters an input without marking the transform as changed will therefore see no effect.
    if (!pTransform || !pTransform->IsChanged())
        return;
    XMatrix3f r;
    QorEulerRotation(pTransform->m_Rotate, pTransform->m_eRotateOrder, r);
    const XVector3f& t = pTransform->m_Translate;
    if (XPivotTransform* pPivot = QorDynamicCast<XPivotTransform>(static_cast<XContainer*>(pTransform)))
    {
        // The rotation turns about the pivot; the scale has no pivot.
        const XMatrix3f b = Product(r, Scaling(pTransform->m_Scale));
        const XCoord3f& p = pPivot->m_RotatePivot;
        // The pivot turned by r. Moving the result by p minus this vector keeps the pivot in
        // place. With unit scale and no translation, if r takes (1, 0, 0) to (0, 1, 0), a pivot at
        // (1, 0, 0) gives the offset (1, -1, 0), which brings the turned pivot back to (1, 0, 0).
        const float pr[3] = {p.x * r.m11 + p.y * r.m21 + p.z * r.m31, p.x * r.m12 + p.y * r.m22 + p.z * r.m32,
                             p.x * r.m13 + p.y * r.m23 + p.z * r.m33};
        Store(pTransform->m_Matrix, b, p.x - pr[0] + t.x, p.y - pr[1] + t.y, p.z - pr[2] + t.z);
    }
    else if (XJointTransform* pJoint = QorDynamicCast<XJointTransform>(static_cast<XContainer*>(pTransform)))
    {
        XMatrix3f ra, ro;
        // The joint's two extra rotations always use the order XYZ; the transform's own rotate
        // order applies to r alone.
        QorEulerRotation(pJoint->m_RotateAxis, kRotateOrderXYZ, ra);
        QorEulerRotation(pJoint->m_JointOrientation, kRotateOrderXYZ, ro);
        // Read from left to right, a point is scaled, turned by the rotate axis, by the animated
        // rotation and last by the joint's orientation. Rotations do not commute, so the factors
        // cannot be swapped.
        const XMatrix3f b = Product(Product(Product(Scaling(pTransform->m_Scale), ra), r), ro);
        Store(pTransform->m_Matrix, b, t.x, t.y, t.z);
    }
    else
    {
        Store(pTransform->m_Matrix, Product(Scaling(pTransform->m_Scale), r), t.x, t.y, t.z);
    }
    // Comes last, once the matrix is stored in whichever branch ran. Left out, the matrix would be
    // computed anew on every visit.
    pTransform->ClearChanged();
}

namespace
{
// A method above takes part in dispatch only through its row here. The transform rows at the end
// are the sticky ones, which run the rebuild even for an action with its own XMatrix method. The
// null row ends the list and must stay last.
const XMethodBinding c_XActionMethods[] = {
    {&XSceneFunc::c_clsid, &SceneFuncMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XSwitch::c_clsid, &CoreMethod, 1, 0},
    // Every child in order, stopping at the first failure: the core method.
    {&XDetail::c_clsid, &CoreMethod, 1, 0},
    {&XTraversalMask::c_clsid, &TraversalMaskMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XSkin::c_clsid, &SkinMethod, 1, 0},
    {&XSimpleShader::c_clsid, &SimpleShaderMethod, 1, 0},
    {&XMultiShader::c_clsid, &MultiShaderMethod, 1, 0},
    {&XEnvironmentMapShader::c_clsid, &EnvironmentMapShaderMethod, 1, 0},
    {&XMultiTexShader::c_clsid, &MultiTexShaderMethod, 1, 0},
    {&XSlShaderInstance::c_clsid, &SlShaderInstanceMethod, 1, 0},
    {&XNamedAttribute::c_clsid, &NamedAttributeMethod, 1, 0},
    {&XShaderLibraryFolder::c_clsid, &ShaderLibraryFolderMethod, 1, 0},
    {&XShaderLibraryShader::c_clsid, &ShaderLibraryShaderMethod, 1, 0},
    {&XShaderLibraryRedirect::c_clsid, &DefaultActionMethod, 1, 0},
    {&XPsShaderLibraryShader::c_clsid, &PsShaderLibraryShaderMethod, 1, 0},
    {&XPsShaderLibraryRedirect::c_clsid, &DefaultActionMethod, 1, 0},
    {&XMultiTexFont::c_clsid, &MultiTexFontMethod, 1, 0},
    {&XMultiTexFontPage::c_clsid, &MultiTexFontPageMethod, 1, 0},
    {&XTextureMap::c_clsid, &TextureMapMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XIndexedGeoSet::c_clsid, &IndexedGeoSetMethod, 1, 0},
    {&XSlGeoSet::c_clsid, &SlGeoSetMethod, 1, 0},
    {&XFullScreenQuad::c_clsid, &FullScreenQuadMethod, 1, 0},
    {&XMultiTextureStage::c_clsid, &MultiTextureStageMethod, 1, 0},
    {&XTextureStage::c_clsid, &TextureStageMethod, 1, 0},
    {&XMultiTexCoordSet::c_clsid, &MultiTexCoordSetMethod, 1, 0},
    {&XDisplayList::c_clsid, &DisplayListMethod, 1, 0},
    {&XExternalReference::c_clsid, &ExternalReferenceMethod, 1, 0},
    {&XBinSelector::c_clsid, &BinGroupMethod, 1, 0},
    {&XBinModifier::c_clsid, &BinGroupMethod, 1, 0},
    {&XPlatformSelector::c_clsid, &PlatformSelectorMethod, 1, 0},
    {&XContainerSelector::c_clsid, &ContainerSelectorMethod, 1, 0},
    {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
    {&XPsMultiShape::c_clsid, &PsMultiShapeMethod, 1, 0},
    {&XUniformProxy::c_clsid, &UniformProxyMethod, 1, 0},
    {&XUniformInstance::c_clsid, &UniformInstanceMethod, 1, 0},
    {&XPsGeoSet::c_clsid, &PsGeoSetMethod, 1, 0},
    {&XPsGeoBatch::c_clsid, &PsGeoBatchMethod, 1, 0},
    {&XPsMultiGeoSet::c_clsid, &PsMultiGeoSetMethod, 1, 0},
    {&XPsShaderPrototype::c_clsid, &PsShaderPrototypeMethod, 1, 0},
    {&XPsShaderInstance::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XPsTextureReference::c_clsid, &PsTextureReferenceMethod, 1, 0},
    {&XTransform::c_clsid, &TransformMethod, 2, 0},
    {&XPivotTransform::c_clsid, &TransformMethod, 2, 0},
    {&XJointTransform::c_clsid, &TransformMethod, 2, 0},
    {&XViewPlaneAlignTransform::c_clsid, &TransformMethod, 2, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

// Attaches the list to XAction, the class whose table QorStandardMethod reads.
QOR_ACTION_METHODS(XAction, &CLSID_XAction, c_XActionMethods)
