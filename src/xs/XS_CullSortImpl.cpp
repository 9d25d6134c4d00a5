// The cull-sort action (see XS_CullSort.h): the bins, the per-frame pools,
// the traversal methods and the display-list build.
#include "xs/XS_CullSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qorhelp/IXCamera.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorProcessor.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xmath/XQuat.h"
#include "xs/XCamera.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

// Walks a scene graph through a table of methods bound to container classes, files the shapes and
// effects it reaches as entries in bins, and later flattens the bins into one display list. The
// methods pass state down the graph through fields of the action: those that change the matrix,
// light scope, distance range or skin shape put the old value back once the children have run.
// AddToBin reads these fields when it files, so they must be set before it is called. ResetBins
// has to precede a frame's first walk, because it rewinds the storage that entries and matrices
// come from. SortAndBuild then works out distances, sorts, and writes a matrix or scope just where
// it changes. ApplyKept stands in front of the walk and files the previous result again when
// SameGraph finds nothing changed.
QOR_IMPLEMENT_ACTION(XCullSortAction, XAction, &CLSID_XCullSortAction, &g_XSUnit)

static_assert(sizeof(void*) != 8 || sizeof(XCullSortEntry) == 32, "a sort entry is 32 bytes on 64-bit");

namespace
{
// Skips its subtree when set in a group's internal flag byte.
constexpr uint8_t kGroupHidden = 0x04;
// Keeps skeletons below the group from being updated.
constexpr uint8_t kGroupNoSkeletonUpdate = 0x20;

// The group flags sit in the top byte of the container's 32-bit flag word, so kGroupHidden (0x04)
// is bit 26 of that word and kGroupNoSkeletonUpdate (0x20) is bit 29.
uint8_t HeaderFlagByte(const XContainer* pCtr)
{
    return static_cast<uint8_t>(pCtr->m_uFlags >> 24);
}

// The 16-bit identity hash: the object's address folded.
uint16_t IdentityHash(const void* p)
{
    // Folds 64 bits to 32, then to 16, so high address bits count too: 0x112345678 becomes
    // 0x112345679 after the first step, and 0x5679 ^ 0x1234 gives 0x444D. Different objects may
    // share a hash. That is harmless to the result here, because the key is used to order entries
    // and not to identify them.
    uint64_t v = reinterpret_cast<uintptr_t>(p);
    v ^= v >> 32;
    return static_cast<uint16_t>(v ^ (v >> 16));
}

// The object comes back with the one reference CreateInstance gave it, which the caller then owns.
// Null means that creation failed or that the class is not a T.
template <class T>
T* CreateByClass(const GUID& clsid)
{
    IXSerializable* p = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(clsid, IID_IXSerializable, reinterpret_cast<void**>(&p))) || !p)
        return nullptr;
    // The step from IXSerializable to XContainer is unchecked and relies on the class being a
    // container; the step on to T is the checked one.
    T* pT = QorCast<T>(static_cast<XContainer*>(p));
    // An object of the wrong class would leak without this release, since its pointer is not
    // handed on.
    if (!pT)
        p->Release();
    return pT;
}

// The downcast is unchecked. It holds because the methods that use it are bound in this action's
// own table.
XCullSortAction* Self(XActionBase* pAction)
{
    return static_cast<XCullSortAction*>(pAction);
}

// Cores such as selectors and matrices have no children of their own here: they act on the
// children of the group that runs them. Null when the current group is no interior node, which
// callers must test.
XInteriorNode* CurrentGroupNode(XActionBase* pAction)
{
    return QorCast<XInteriorNode>(QorCurrentGroup(pAction));
}

// An empty child or content slot counts as success, so one null does not end the walk of its
// siblings.
HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

// The root action's method for the container's own class: what "standard"
// means for the classes this action treats like every other action.
HRESULT StandardMethod(XActionBase* pAction, XContainer* pCtr)
{
    return QorStandardMethod(pAction, pCtr);
}

// Ends the walk at this node without an error, so the nodes after it are still visited.
HRESULT NothingMethod(XActionBase*, XContainer*)
{
    return S_OK;
}

HRESULT DispatchChildrenMethod(XActionBase* pAction, XContainer* pCtr)
{
    return QorDispatchChildren(static_cast<XInteriorNode*>(pCtr), pAction);
}

HRESULT ChildSelectorMethod(XActionBase* pAction, XContainer* pCtr)
{
    XInteriorNode* pGroup = CurrentGroupNode(pAction);
    const uint32_t nChild = static_cast<XChildSelector*>(pCtr)->m_uSelectedChild;
    // An index equal to or above the child count selects nothing and is no error: with three
    // children, 3 selects none, and neither does 0xFFFFFFFF.
    if (!pGroup || nChild >= pGroup->GetChildCount())
        return S_OK;
    return Visit(pAction, pGroup->GetChild(nChild));
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    const uint8_t uFlags = HeaderFlagByte(pGroup);
    // Visibility is read as a signed byte: 1 to 127 show the group, while 0 and the values from
    // 0x80 up, negative here, skip it with its whole subtree.
    if ((uFlags & kGroupHidden) || static_cast<int8_t>(pGroup->m_uVisible) <= 0)
        return S_OK;
    XCullSortAction* pThis = Self(pAction);
    const bool bSaved = pThis->m_bSkeletonUpdate;
    // The flag is cleared on the way down and not set by a nested group, so one group that forbids
    // skeleton updates decides for everything below it.
    if (uFlags & kGroupNoSkeletonUpdate)
        pThis->m_bSkeletonUpdate = false;
    HRESULT hr;
    if (XContainer* pCore = pGroup->m_pCore.Get())
    {
        // A core runs in place of the plain child dispatch and decides which children are visited.
        // The group is made the parent container first, so that the core finds the right children.
        pAction->SetParentContainer(pGroup);
        hr = QorApplyAction(pAction, pCore);
    }
    else
        hr = QorDispatchChildren(pGroup, pAction);
    // Reached after a failure as well, so the siblings of a failed group do not inherit its
    // setting.
    pThis->m_bSkeletonUpdate = bSaved;
    return hr;
}

HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XMatrix* pMatrix = static_cast<XMatrix*>(pCtr);
    XCullSortAction* pThis = Self(pAction);
    XMatrix4f m;
    // Vectors are rows here, so the local matrix stands on the left and the matrix in force on the
    // right; the translation ends up in m41 to m43.
    XMatrix4f::MultiplyAffine(m, pMatrix->m_Matrix, pThis->GetCurrentMatrix());
    // The exact class is compared, so a class derived from this one does not take the branch. The
    // rotation is replaced by the plain scale, while the translation row just composed stays.
    if (pCtr->GetContainerClass() == &XViewPlaneAlignTransform::c_class)
    {
        const XVector3f& s = static_cast<XViewPlaneAlignTransform*>(pCtr)->m_Scale;
        m.m11 = s.x, m.m12 = 0.0f, m.m13 = 0.0f;
        m.m21 = 0.0f, m.m22 = s.y, m.m23 = 0.0f;
        m.m31 = 0.0f, m.m32 = 0.0f, m.m33 = s.z;
    }
    // The matrix lives in this stack frame. PushMatrix points the action at it while the children
    // run and restores the old pointer before returning.
    return pThis->PushMatrix(m);
}

// Files the children for all ranges and leaves the choice to SortAndBuild, since the distance is
// not known during the walk. With ranges 10 and 50, child 0 gets -1e38 to 10 and child 1 gets 10
// to 50. At distance 10 child 1 is drawn, and from 50 on neither is.
HRESULT DetailSwitchMethod(XActionBase* pAction, XContainer* pCtr)
{
    XCullSortAction* pThis = Self(pAction);
    XInteriorNode* pGroup = CurrentGroupNode(pAction);
    if (!pGroup)
        return S_OK;
    uint32_t nRanges = 0;
    const float* pRanges = QorMFGetData<float>(static_cast<XDetailSwitch*>(pCtr), &XDetailSwitch::m_Range, &nRanges);
    const float fMin = pThis->m_fMinDistance, fMax = pThis->m_fMaxDistance;
    const bool bLimited = pThis->m_bDistanceLimited;
    pThis->m_bDistanceLimited = true;
    pThis->m_fMinDistance = -1e38f;
    HRESULT hr = S_OK;
    // Children without a range of their own are not visited, and ranges without a child are
    // ignored.
    const uint32_t n = std::min(nRanges, pGroup->GetChildCount());
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fRange = pRanges[i];
        pThis->m_fMaxDistance = fRange;
        hr = Visit(pAction, pGroup->GetChild(i));
        // Leaves the loop instead of returning, so that the outer range is restored below.
        if (hr < 0)
            break;
        // The upper bound of one child becomes the lower bound of the next, so ascending ranges
        // leave neither a gap nor an overlap.
        pThis->m_fMinDistance = fRange;
    }
    pThis->m_fMinDistance = fMin, pThis->m_fMaxDistance = fMax;
    pThis->m_bDistanceLimited = bLimited;
    // Success codes other than S_OK are flattened; failures pass through unchanged.
    return hr < 0 ? hr : S_OK;
}

HRESULT DetailMethod(XActionBase* pAction, XContainer* pCtr)
{
    XInteriorNode* pGroup = CurrentGroupNode(pAction);
    if (!pGroup || pGroup->GetChildCount() == 0)
        return S_OK;
    const float f = static_cast<XDetail*>(pCtr)->m_fDetail;
    const float fLast = static_cast<float>(pGroup->GetChildCount() - 1);
    // Truncated toward zero, then held within the children (NaN counts as 0).
    const float fClamped = f > 0.0f ? std::min(std::trunc(f), fLast) : 0.0f;
    // With four children a detail of 2.9 picks child 2, 7 picks child 3 and -1 picks child 0.
    // Clamping while still in float matters, because converting a float outside the range of
    // uint32_t is undefined.
    return Visit(pAction, pGroup->GetChild(static_cast<uint32_t>(fClamped)));
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    XCullSortAction* pThis = Self(pAction);
    // Any transparency mode other than the transparent one files as opaque, so the result is a
    // valid index into the class map.
    const uint32_t eClass = pShape->GetTransparencyMode() == kGeomClassTransparent ? kGeomClassTransparent
                                                                                    : kGeomClassOpaque;
    if (XContainer* pShader = pShape->m_pShader.Get())
    {
        // Every shader keys its shapes by its identity; programmable
        // instances set the same and their uniforms add to the low half.
        pThis->m_uShaderHash = IdentityHash(pShader);
        // Must be zero before the shader runs, because UniformInstanceMethod adds to it by XOR and
        // would otherwise carry over bits from the previous shape.
        pThis->m_uUniformHash = 0;
        // The result is ignored: a shader whose visit fails does not keep its shape out of the
        // bins.
        QorApplyAction(pAction, pShader);
    }
    else
        pThis->m_uShaderHash = pThis->m_uUniformHash = 0;
    // Comes after the shader's visit, since AddToBin builds the state key from the hashes as they
    // stand at that moment.
    pThis->AddToClass(eClass, pShape);
    return S_OK;
}

HRESULT PsShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    const uint32_t uShapeTag = static_cast<XPsShape*>(pCtr)->m_uPassTag;
    const uint32_t uTag = Self(pAction)->m_uPassTag;
    // Zero on either side matches everything. A shape tagged 2 is skipped while the action's tag
    // is 1, but filed when the action's tag is 2 or 0.
    if (uShapeTag && uTag && uShapeTag != uTag)
        return S_OK;
    return QorCallClassMethod(&XShape::c_class, pAction, pCtr);
}

HRESULT PsSkinShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XCullSortAction* pThis = Self(pAction);
    XPsSkinShape* pSaved = pThis->m_pCurrentSkinShape;
    // Has to be set before the shape's method runs, because that method visits the shader, and
    // UniformMatrixArrayMethod reads the bones from this field.
    pThis->m_pCurrentSkinShape = static_cast<XPsSkinShape*>(pCtr);
    HRESULT hr = QorCallClassMethod(&XPsShape::c_class, pAction, pCtr);
    // The bones belong to this shape's uniforms only.
    pThis->m_pCurrentSkinShape = pSaved;
    return hr;
}

HRESULT BoneMethod(XActionBase* pAction, XContainer* pCtr)
{
    XBone* pBone = static_cast<XBone*>(pCtr);
    // The product is stored in the bone for UniformMatrixArrayMethod to copy. No matrix is pushed
    // for child bones, so each pose is taken relative to the matrix in force for the skeleton and
    // not to the parent bone.
    XMatrix4f::Multiply(pBone->m_Transform, pBone->m_PoseMatrix, Self(pAction)->GetCurrentMatrix());
    if (pBone->GetChildCount() == 0)
        return S_OK;
    return QorDispatchChildren(pBone, pAction);
}

HRESULT SkinMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSkin* pSkin = static_cast<XSkin*>(pCtr);
    if (!pSkin->IsVisible())
        return S_OK;
    XCullSortAction* pThis = Self(pAction);
    XContainer* pSkeleton = pSkin->m_pSkeleton.Get();
    // Skins that follow each other and share a skeleton update it once. Just the last skeleton is
    // remembered, so the order A, B, A updates A twice. Begin clears the memory for each root.
    if (pThis->m_bSkeletonUpdate && pSkeleton && pSkeleton != pThis->m_pLastSkeleton)
    {
        // The bones must be posed before the skin's children are visited, as the uniform arrays
        // below copy the bone transforms.
        QorApplyAction(pAction, pSkeleton);
        pThis->m_pLastSkeleton = pSkeleton;
    }
    return QorDispatchChildren(pSkin, pAction);
}

HRESULT PsShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShaderInstance* pInstance = static_cast<XPsShaderInstance*>(pCtr);
    Self(pAction)->m_uShaderHash = IdentityHash(pInstance);
    const uint32_t n = pInstance->m_Uniforms.GetCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        XContainer* pElement = static_cast<XContainer*>(pInstance->m_Uniforms.Elements<IXSerializable*>()[i]);
        // Elements that are not uniform instances are passed over. The results of the visits are
        // not looked at, so one that fails does not stop the rest.
        if (XUniformInstance* pUniform = QorCast<XUniformInstance>(pElement))
            Visit(pAction, pUniform->m_pContents.Get());
    }
    return S_OK;
}

HRESULT UniformInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    // XOR gives the same hash whatever order the uniforms come in.
    Self(pAction)->m_uUniformHash ^= IdentityHash(pCtr);
    Visit(pAction, static_cast<XUniformInstance*>(pCtr)->m_pContents.Get());
    return S_OK;
}

HRESULT UniformMatrixArrayMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Outside a skin shape there are no bones to copy, and the array keeps what it holds.
    XPsSkinShape* pSkin = Self(pAction)->m_pCurrentSkinShape;
    if (!pSkin)
        return S_OK;
    // The array is sized to 48 bytes a bone, so 60 bones ask for 2880 bytes.
    const uint32_t nBones = pSkin->m_Bones.GetCount();
    constexpr uint32_t kBytesPerBone = sizeof(XMatrix43f);
    static_assert(kBytesPerBone == 48, "a bone is a 4x3 float matrix");
    uint8_t* pData = QorMFGetWritableData<uint8_t>(static_cast<XUniformMatrixArray*>(pCtr), &XUniformMatrixArray::m_Data,
                                                   nullptr, nBones * kBytesPerBone);
    if (!pData)
        return S_OK;
    for (uint32_t i = 0; i < nBones; ++i)
    {
        // Starting from identity gives a slot without a usable bone a harmless matrix and keeps
        // the later bones at their own index.
        XMatrix43f m = c_IdentityMatrix43f;
        if (XBone* pBone = QorCast<XBone>(static_cast<XContainer*>(pSkin->m_Bones.Elements<IXSerializable*>()[i])))
            m.FromMatrix4f(pBone->m_Transform);
        std::memcpy(pData + i * kBytesPerBone, &m, kBytesPerBone);
    }
    // The bytes were written through a raw pointer, so the container is marked as changed
    // explicitly.
    pCtr->SetChanged();
    return S_OK;
}

HRESULT LightScopeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XCullSortAction* pThis = Self(pAction);
    XLightScope* pSaved = pThis->m_pCurrentLightScope;
    // The scope applies to the group's children. It takes a place in m_Lights when a drawable is
    // filed under it, so a scope with nothing to draw uses no index.
    pThis->m_pCurrentLightScope = static_cast<XLightScope*>(pCtr);
    XInteriorNode* pGroup = CurrentGroupNode(pAction);
    HRESULT hr = pGroup ? QorDispatchChildren(pGroup, pAction) : S_OK;
    pThis->m_pCurrentLightScope = pSaved;
    return hr;
}

// The world matrix of a particle effect: the current matrix turned by the
// effect's rotation (x, then y, then z) and moved by its position.
HRESULT PfxEffectMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPfxEffectBase* pEffect = static_cast<XPfxEffectBase*>(pCtr);
    // An effect that is not playing is neither updated nor filed.
    if (!pEffect->m_uPlaying)
        return S_OK;
    XCullSortAction* pThis = Self(pAction);
    XMatrix3f rotation;
    const XCoord3f& r = pEffect->m_EffectRotation;
    QorEulerRotation(XVector3f{r.x, r.y, r.z}, kRotateOrderXYZ, rotation);
    const XCoord3f& t = pEffect->m_EffectPosition;
    const XMatrix4f local = {rotation.m11, rotation.m12, rotation.m13, 0.0f, rotation.m21, rotation.m22,
                             rotation.m23, 0.0f, rotation.m31, rotation.m32, rotation.m33, 0.0f,
                             t.x,          t.y,          t.z,          1.0f};
    XMatrix4f world;
    // Position and rotation are relative to the matrix in force. The result's fourth row is the
    // world position stored on the next line.
    XMatrix4f::Multiply(world, local, pThis->GetCurrentMatrix());
    pEffect->m_EffectWsPosition = {world.m41, world.m42, world.m43};

    // A mirrored matrix: its third row is not the cross product of the
    // first two.
    const XMatrix4f& c = pThis->GetCurrentMatrix();
    // For a pure rotation each of the three differences is 0. For diag(1, 1, -1) the cross product
    // of the first two rows is (0, 0, 1), so the last difference is -1 - 1 = -2, whose size passes
    // the limit of 1 below.
    const float fMirror = (c.m31 - (c.m12 * c.m23 - c.m13 * c.m22)) + (c.m32 - (c.m13 * c.m21 - c.m11 * c.m23)) +
                          (c.m33 - (c.m11 * c.m22 - c.m12 * c.m21));
    XQuat q;
    if (std::fabs(fMirror) > 1.0f)
    {
        // x negated, then half a turn about y: diag(1, 1, -1).
        XMatrix4f fix;
        // A quaternion cannot express a mirroring. Multiplying from the left negates the third row
        // of the world matrix, which turns it back into a rotation before the conversion.
        fix.SetScale(1.0f, 1.0f, -1.0f);
        XMatrix4f fixed;
        XMatrix4f::Multiply(fixed, fix, world);
        q.FromMatrix(fixed);
        const float fLen = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // The zero test avoids a division by zero; such a quaternion is stored as it came.
        if (fLen > 0.0f)
            q = {q.x / fLen, q.y / fLen, q.z / fLen, q.w / fLen};
    }
    else
        q.FromMatrix(world);
    pEffect->m_EffectWsRotation = q;

    // Runs after the world position and rotation are stored and before the particle count is read,
    // since the update may change the count.
    pEffect->Update(pThis->m_fTime);
    // An effect without particles adds no entry, and so no matrix either.
    if (pEffect->GetParticleCount() > 0)
        pThis->AddToClass(kGeomClassOpaque, pEffect);
    return S_OK;
}

HRESULT PfxEmitterMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPfxEmitterBase* pEmitter = static_cast<XPfxEmitterBase*>(pCtr);
    Self(pAction)->AddToClass(kGeomClassOpaque, pEmitter);
    // Child emitters go through the action again, so each files itself and its own children. Their
    // results are ignored, and null children are skipped by Visit.
    for (uint32_t i = 0; i < pEmitter->m_Children.GetCount(); ++i)
        Visit(pAction, static_cast<XContainer*>(pEmitter->m_Children.Elements<IXSerializable*>()[i]));
    return S_OK;
}

// Ties each class to the method that runs for it; the row of nulls ends the table. KeepNode and
// SameGraph repeat what the group, interior node, matrix and shape methods read. If one of these
// starts to read another field, both must record and compare it, or a kept walk will be filed
// after that field has changed.
const XMethodBinding c_XCullSortActionMethods[] = {
    {&XCore::c_clsid, &StandardMethod, 1, 0},
    {&XChildSelector::c_clsid, &ChildSelectorMethod, 1, 0},
    {&XSwitch::c_clsid, &StandardMethod, 1, 0},
    {&XTraversalMask::c_clsid, &StandardMethod, 1, 0},
    {&XNode::c_clsid, &NothingMethod, 1, 0},
    {&XGeometry::c_clsid, &NothingMethod, 1, 0},
    {&XPlatformSelector::c_clsid, &StandardMethod, 1, 0},
    {&XDetailSwitch::c_clsid, &DetailSwitchMethod, 1, 0},
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XInteriorNode::c_clsid, &DispatchChildrenMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XDetail::c_clsid, &DetailMethod, 1, 0},
    {&XBone::c_clsid, &BoneMethod, 1, 0},
    {&XSkin::c_clsid, &SkinMethod, 1, 0},
    {&XPsSkinShape::c_clsid, &PsSkinShapeMethod, 1, 0},
    {&XPsShaderInstance::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XUniformInstance::c_clsid, &UniformInstanceMethod, 1, 0},
    {&XUniformMatrixArray::c_clsid, &UniformMatrixArrayMethod, 1, 0},
    {&XBinSelector::c_clsid, &GroupMethod, 1, 0},
    {&XBinModifier::c_clsid, &GroupMethod, 1, 0},
    {&XLightScope::c_clsid, &LightScopeMethod, 1, 0},
    {&XPfxEffectBase::c_clsid, &PfxEffectMethod, 1, 0},
    {&XPfxEmitterBase::c_clsid, &PfxEmitterMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCullSortAction, &CLSID_XCullSortAction, c_XCullSortActionMethods)

// --- Pools --------------------------------------------------------------------

XCullSortAction::ContainerPool::~ContainerPool()
{
    // The pool's reference and the permanent one; after a stray release the
    // first of them is the last.
    for (XMatrixEntry* p : m_Items)
        if (p->Release() != 0)
            p->Release();
}

// Hands out the next container and builds a block more when all are in use. A container still
// holds what its last user wrote, so the caller must fill in the matrix.
XMatrixEntry* XCullSortAction::ContainerPool::Take()
{
    if (m_nUsed == m_Items.size())
    {
        m_Items.reserve(m_Items.size() + m_nBlock);
        for (uint32_t i = 0; i < m_nBlock; ++i)
        {
            // The projection and view pools come through here too, so their classes must derive
            // from XMatrixEntry or the cast yields null.
            XMatrixEntry* p = CreateByClass<XMatrixEntry>(*m_pClassId);
            // A failure part way keeps the containers already made. Null is returned below when
            // not even one could be added.
            if (!p)
                break;
            p->AddRef(); // permanent
            m_Items.push_back(p);
        }
        if (m_nUsed == m_Items.size())
            return nullptr;
    }
    return m_Items[m_nUsed++];
}

// --- Construction -------------------------------------------------------------

XCullSortAction::XCullSortAction()
    : m_MatrixPool(&XMatrixEntry::c_clsid, kMatrixPoolBlock),
      m_ProjectionPool(&XProjectionMatrixEntry::c_clsid, kCameraPoolBlock),
      m_ViewPool(&XViewMatrixEntry::c_clsid, kCameraPoolBlock)
{
    m_Identity.SetIdentity();
    m_pCurrentMatrix = &m_Identity;
    // These two bins match the initial class map: opaque shapes go to bin 0, sorted by state, and
    // blended ones to bin 1, sorted from far to near.
    m_ShapeBinList.resize(2);
    m_ShapeBinList[0].uSortMode = kBinSortStateKey;
    m_ShapeBinList[1].uSortMode = kBinSortBackToFront;
    for (ShapeBin& bin : m_ShapeBinList)
        bin.entries.reserve(64);
    // These arrays start one element longer than the bins, which is why SortAndBuild takes the
    // smaller of the two sizes.
    m_pScenePrepFunc.assign(3, nullptr);
    m_pSceneCleanupFunc.assign(3, nullptr);
    m_ScenesToRender.assign(3, 1);
    m_pDisplayList = CreateByClass<XDisplayList>(XDisplayList::c_clsid);
    m_strName = "Unset";
}

// Drops the two camera references. The entries are not freed here, because the bin merely points
// at them: they belong to the arena or to a kept layer.
void XCullSortAction::ReleaseBin(ShapeBin& bin)
{
    QorSetInterface<IXCamera>(bin.pCamera, nullptr);
    QorSetInterface<IXCamera>(bin.pPrevCamera, nullptr);
}

XCullSortAction::~XCullSortAction()
{
    for (ShapeBin& bin : m_ShapeBinList)
        ReleaseBin(bin);
    for (XContainer*& p : m_pScenePrepFunc)
        QorSetInterface<XContainer>(p, nullptr);
    for (XContainer*& p : m_pSceneCleanupFunc)
        QorSetInterface<XContainer>(p, nullptr);
    QorSetInterface<XContainer>(m_pDisplayList, nullptr);
    QorSetInterface<XLightScope>(m_pDefaultLightScope, nullptr);
    // The blocks came from a plain operator new and hold a type without a destructor, so the
    // memory is returned without destroying entries one by one.
    for (XCullSortEntry* p : m_ArenaBlocks)
        ::operator delete(p);
}

// --- Interface ----------------------------------------------------------------

HRESULT XCullSortAction::Begin(XContainer*)
{
    // Resets the state of the traversal but not the frame's lists, so several roots can be walked
    // one after another into the same bins.
    m_pCurrentLightScope = m_pDefaultLightScope;
    m_fMinDistance = -1e38f, m_fMaxDistance = 1e38f;
    m_pLastSkeleton = nullptr;
    m_bSkeletonUpdate = true;
    m_pCurrentMatrix = &m_Identity;
    m_uGeneration = 0;
    // No generation has this value yet, so the first drawable of a root gets a fresh matrix entry
    // even when an earlier root has already filled the list.
    m_uLastEntryGeneration = 0xFFFFFFFFu;
    m_uPassTag = 0;
    m_bDistanceLimited = false;
    m_pCurrentSkinShape = nullptr;
    return S_OK;
}

HRESULT XCullSortAction::End(XContainer*)
{
    return S_OK;
}

HRESULT XCullSortAction::ReserveDisplayList(uint32_t n)
{
    // Called for its effect on the list's capacity, so the returned pointer is dropped. In the
    // unfiltered mode the list is no XDisplayList and the cast must not happen.
    if (m_uDisplayListMode == 0)
        QorMFGetWritableData<void*>(static_cast<XDisplayList*>(m_pDisplayList), &XDisplayList::m_Children, nullptr,
                                    2 * n);
    return S_OK;
}

bool XCullSortAction::BinIndexValid(uint32_t nBin, const char* pszText) const
{
    return QorCheck(nBin < m_ShapeBinList.size(), __FILE__, __LINE__, pszText);
}

HRESULT XCullSortAction::SetBinCamera(uint32_t nBin, IXCamera* pCamera)
{
    if (!BinIndexValid(nBin, "Invalid bin specified"))
        return E_FAIL;
    // The reference moves to the new camera. The bin then differs from its remembered camera, so
    // the next SortAndBuild treats it as out of date.
    QorSetInterface(m_ShapeBinList[nBin].pCamera, pCamera);
    return S_OK;
}

IXCamera* XCullSortAction::GetBinCamera(uint32_t nBin)
{
    if (!BinIndexValid(nBin, "Invalid bin specified"))
        return nullptr;
    return m_ShapeBinList[nBin].pCamera;
}

HRESULT XCullSortAction::ReplaceDisplayList(uint32_t uMode)
{
    // The new list is made before the old one is released, so a failure leaves the action with the
    // list it had.
    XContainer* pNew = uMode == 0 ? static_cast<XContainer*>(CreateByClass<XDisplayList>(XDisplayList::c_clsid))
                                  : CreateByClass<XUnfilteredDisplayList>(XUnfilteredDisplayList::c_clsid);
    if (!pNew)
        return E_OUTOFMEMORY;
    QorSetInterface<XContainer>(m_pDisplayList, nullptr);
    // Takes over the reference that came with creation, so none is added.
    m_pDisplayList = pNew;
    return S_OK;
}

HRESULT XCullSortAction::SetDisplayListMode(uint32_t uMode)
{
    const uint32_t uNew = uMode == 0 ? 0 : 1;
    if (uNew != m_uDisplayListMode)
    {
        HRESULT hr = ReplaceDisplayList(uNew);
        if (XFAILED(hr))
            return hr;
    }
    // Set after the replacement succeeded, so the mode and the type of the list agree;
    // SortAndBuild relies on that when it casts.
    m_uDisplayListMode = uNew;
    return S_OK;
}

HRESULT XCullSortAction::SetBinCount(uint32_t n)
{
    // A bin holds its cameras as raw pointers and has no destructor to release them, so this must
    // be done before the resize drops the bin. The same goes for the two function arrays below.
    for (uint32_t i = n; i < m_ShapeBinList.size(); ++i)
        ReleaseBin(m_ShapeBinList[i]);
    for (size_t i = n; i < m_pScenePrepFunc.size(); ++i)
        QorSetInterface<XContainer>(m_pScenePrepFunc[i], nullptr);
    for (size_t i = n; i < m_pSceneCleanupFunc.size(); ++i)
        QorSetInterface<XContainer>(m_pSceneCleanupFunc[i], nullptr);
    const size_t nOld = m_ShapeBinList.size();
    // Bins that remain keep their mode, camera and entries; new ones start sorted by state.
    m_ShapeBinList.resize(n);
    for (size_t i = nOld; i < n; ++i)
        m_ShapeBinList[i].uSortMode = kBinSortStateKey;
    for (ShapeBin& bin : m_ShapeBinList)
        bin.entries.reserve(16);
    m_pScenePrepFunc.resize(n, nullptr);
    m_pSceneCleanupFunc.resize(n, nullptr);
    m_ScenesToRender.resize(n, 1);
    // Classes whose bin is gone fall back to bin 0. When the count goes from 3 to 1, a class
    // mapped to bin 2 then files into bin 0.
    for (uint8_t& b : m_GeomClassBins)
        if (b >= n)
            b = 0;
    return S_OK;
}

HRESULT XCullSortAction::SetBinSortMode(uint32_t nBin, uint32_t uMode)
{
    if (!BinIndexValid(nBin, "nBin < m_ShapeBinList.size()"))
        return E_INVALIDARG;
    // The mode is stored as given. An unknown value is reported by SortAndBuild, which then leaves
    // the bin's order alone.
    m_ShapeBinList[nBin].uSortMode = uMode;
    return S_OK;
}

uint32_t XCullSortAction::GetBinSortMode(uint32_t nBin)
{
    if (!BinIndexValid(nBin, "nBin < m_ShapeBinList.size()"))
        return kBinSortDisabled;
    return m_ShapeBinList[nBin].uSortMode;
}

HRESULT XCullSortAction::SetGeomClassBin(uint32_t eClass, uint32_t nBin)
{
    if (!QOR_CHECK(eClass < kGeomClassCount, "eClass < kGeomClassCount"))
        return E_INVALIDARG;
    // The class map stores bytes, so a bin above 255 is refused even when it exists.
    if (!BinIndexValid(nBin, "nBin < m_ShapeBinList.size()") || nBin > 0xFF)
        return E_INVALIDARG;
    m_GeomClassBins[eClass] = static_cast<uint8_t>(nBin);
    return S_OK;
}

uint32_t XCullSortAction::GetGeomClassBin(uint32_t eClass)
{
    if (!QOR_CHECK(eClass < kGeomClassCount, "eClass < kGeomClassCount"))
        return 0;
    return m_GeomClassBins[eClass];
}

HRESULT XCullSortAction::SetPassTag(uint32_t uTag)
{
    m_uPassTag = uTag;
    return S_OK;
}

HRESULT XCullSortAction::GetPassTag(uint32_t* puTag)
{
    if (!puTag)
        return E_POINTER;
    *puTag = m_uPassTag;
    return S_OK;
}

HRESULT XCullSortAction::SetTimeStep(float fSeconds)
{
    // PfxEffectMethod reads this during the walk, so it has to be set before the root is applied.
    m_fTime = fSeconds;
    return S_OK;
}

HRESULT XCullSortAction::SetScenePrepFunc(uint32_t nBin, XContainer* pFunc)
{
    if (!QOR_CHECK(nBin < m_pScenePrepFunc.size(), "nBin < m_pScenePrepFunc.size()"))
        return E_INVALIDARG;
    QorSetInterface(m_pScenePrepFunc[nBin], pFunc);
    return S_OK;
}

HRESULT XCullSortAction::SetSceneCleanupFunc(uint32_t nBin, XContainer* pFunc)
{
    if (!QOR_CHECK(nBin < m_pSceneCleanupFunc.size(), "nBin < m_pSceneCleanupFunc.size()"))
        return E_INVALIDARG;
    QorSetInterface(m_pSceneCleanupFunc[nBin], pFunc);
    return S_OK;
}

HRESULT XCullSortAction::SetAllScenesToRender(uint8_t uFlag)
{
    std::fill(m_ScenesToRender.begin(), m_ScenesToRender.end(), uFlag);
    return S_OK;
}

HRESULT XCullSortAction::SetSceneToRender(uint32_t nBin, uint8_t uFlag)
{
    if (!QOR_CHECK(nBin < m_ScenesToRender.size(), "nBin < m_ScenesToRender.size() && \"Invalid bin specified\""))
        return E_INVALIDARG;
    m_ScenesToRender[nBin] = uFlag;
    return S_OK;
}

HRESULT XCullSortAction::SetForcedDistance(float fDistance)
{
    m_fForcedDistance = fDistance;
    return S_OK;
}

void XCullSortAction::SetName(const char* pszName)
{
    m_strName = pszName ? pszName : "";
}

const std::vector<XCullSortEntry*>& XCullSortAction::GetBinEntries(uint32_t nBin) const
{
    // A static empty list, because the method returns a reference that must outlive the call.
    static const std::vector<XCullSortEntry*> s_None;
    if (!BinIndexValid(nBin, "Invalid bin specified"))
        return s_None;
    return m_ShapeBinList[nBin].entries;
}

// --- Per frame ----------------------------------------------------------------

HRESULT XCullSortAction::ResetBins()
{
    // The default scope is created at the first reset and kept for the life of the action. If that
    // fails, nothing else has been reset yet.
    if (!m_pDefaultLightScope)
    {
        m_pDefaultLightScope = CreateByClass<XLightScope>(XLightScope::c_clsid);
        if (!m_pDefaultLightScope)
            return E_OUTOFMEMORY;
    }
    // From here on the matrix containers and arena slots are handed out again from the first.
    // Display lists and entry pointers of the previous frame therefore refer to storage that the
    // next walk overwrites.
    m_MatrixPool.Rewind();
    m_ProjectionPool.Rewind();
    m_ViewPool.Rewind();
    m_nArenaUsed = 0;
    m_MatrixList.clear();
    m_Lights.clear();
    // The default scope must hold index 0: AddToBin gives that index to drawables outside other
    // scopes, and SortAndBuild takes it as the scope in force at the start.
    m_Lights.push_back(m_pDefaultLightScope);
    m_pCurrentLightScope = m_pDefaultLightScope;
    m_nLastLightIndex = 0;
    m_strName = "Unset";
    for (ShapeBin& bin : m_ShapeBinList)
    {
        bin.entries.clear();
        bin.nLimited = 0;
        // The sort mode does not survive the reset, so SetBinSortMode has to be called again each
        // frame for bins that need sorting. The current camera stays.
        bin.uSortMode = kBinSortNone;
        bin.bDirty = false;
        // With the remembered camera gone, a bin that has a camera counts as changed at the next
        // SortAndBuild.
        QorSetInterface<IXCamera>(bin.pPrevCamera, nullptr);
    }
    m_uShaderHash = m_uUniformHash = 0;
    m_bMatrixLimitReported = m_bLightLimitReported = false;
    return S_OK;
}

HRESULT XCullSortAction::PushMatrix(const XMatrix4f& world)
{
    const XMatrix4f* pSaved = m_pCurrentMatrix;
    // A generation stands for one stretch of the walk under one matrix, and drawables filed within
    // it share one matrix entry. For shape A, a pushed group with B, then shape C, the numbers are
    // 0, 1 and 2. C thus gets its own entry although its matrix equals A's.
    ++m_uGeneration;
    m_pCurrentMatrix = &world;
    XInteriorNode* pGroup = CurrentGroupNode(this);
    HRESULT hr = pGroup ? QorDispatchChildren(pGroup, this) : S_OK;
    ++m_uGeneration;
    m_pCurrentMatrix = pSaved;
    return hr;
}

XCullSortEntry* XCullSortAction::NewEntry()
{
    constexpr uint32_t kPerBlock = kArenaBlockBytes / sizeof(XCullSortEntry);
    // On 64-bit a block holds 8192 / 32 = 256 entries, so entry 300 is slot 44 of block 1. Blocks
    // do not move when more are added, which keeps the pointers in the bins valid.
    const uint32_t nBlock = m_nArenaUsed / kPerBlock;
    if (nBlock == m_ArenaBlocks.size())
        m_ArenaBlocks.push_back(static_cast<XCullSortEntry*>(::operator new(kArenaBlockBytes)));
    XCullSortEntry* p = m_ArenaBlocks[nBlock] + (m_nArenaUsed % kPerBlock);
    ++m_nArenaUsed;
    // The memory is raw or left over from an earlier frame, so the caller has to set all the
    // fields.
    return p;
}

void XCullSortAction::ReportLimitOnce(bool& bReported, const char* pszText)
{
    // The check fails while the flag is still false, which gives one report; later calls pass
    // until ResetBins clears the flag.
    QOR_CHECK_TEXT(bReported, pszText);
    bReported = true;
}

void XCullSortAction::AddToClass(uint32_t eClass, XNode* pDrawable)
{
    // A class out of range is treated as class 0.
    AddToBin(m_GeomClassBins[eClass < kGeomClassCount ? eClass : 0], pDrawable);
}

void XCullSortAction::AddToBin(uint32_t nBin, XNode* pDrawable)
{
    // A missing or disabled bin drops the drawable without a report, and neither a matrix nor a
    // light index is used up.
    if (nBin >= m_ShapeBinList.size())
        return;
    ShapeBin& bin = m_ShapeBinList[nBin];
    if (bin.uSortMode == kBinSortDisabled)
        return;

    // Both limits are checked before anything changes, so a refused shape
    // leaves the frame's lists as they were.
    XLightScope* pScope = m_pCurrentLightScope ? m_pCurrentLightScope : m_pDefaultLightScope;
    // A scope is compared with the last one added, not searched for. Scopes A, B, A take the
    // indices 1, 2 and 3, while A, default, A takes 1, 0 and 1, since the default leaves the last
    // index alone.
    const bool bSameLight = m_nLastLightIndex < m_Lights.size() && pScope == m_Lights[m_nLastLightIndex];
    const bool bNewLight = !bSameLight && pScope != m_pDefaultLightScope;
    // The highest index given out is 32767, which fits the 15 bits of the light field. The matrix
    // limit below gives 65535 for 16 bits in the same way.
    if (bNewLight && m_Lights.size() >= kMaxLightScopes)
    {
        ReportLimitOnce(m_bLightLimitReported, "m_Lights.size() < (1<<15)");
        return;
    }
    // The empty-list test covers a reset of the bins that was not followed by Begin, where the
    // generations could still agree.
    const bool bNewMatrix = m_uGeneration != m_uLastEntryGeneration || m_MatrixList.empty();
    if (bNewMatrix && m_MatrixList.size() >= kMaxMatrixEntries)
    {
        ReportLimitOnce(m_bMatrixLimitReported, "m_MatrixList.size() < (1<<16)");
        return;
    }
    if (bNewMatrix)
    {
        XMatrixEntry* pEntry = m_MatrixPool.Take();
        if (!pEntry)
            return;
        // Copied, because the current matrix usually lies in the stack frame of a method still
        // running and is gone by the time the list is built.
        pEntry->m_Matrix = *m_pCurrentMatrix;
        m_MatrixList.push_back(pEntry);
        m_uLastEntryGeneration = m_uGeneration;
    }
    uint32_t nLight = 0;
    if (bSameLight)
        nLight = m_nLastLightIndex;
    else if (bNewLight)
    {
        m_Lights.push_back(pScope);
        nLight = m_nLastLightIndex = static_cast<uint32_t>(m_Lights.size() - 1);
    }

    XCullSortEntry* pEntry = NewEntry();
    pEntry->pDrawable = pDrawable;
    // The shader is in the high half, so sorting groups by shader first: shader 0x1234 with
    // uniforms 0x0056 gives 0x12340056.
    pEntry->uStateKey = static_cast<uint32_t>(m_uShaderHash) << 16 | m_uUniformHash;
    pEntry->fDistance = 0.0f;
    // Matrix 5 under light 2 is stored as 0x00020005. The matrix index is that of the last entry
    // in the list, whether it was added just now or by an earlier drawable of the same generation.
    pEntry->uIndices = static_cast<uint32_t>(m_MatrixList.size() - 1) | (nLight << 16);
    pEntry->fMinDistance = m_fMinDistance;
    pEntry->fMaxDistance = m_fMaxDistance;
    pEntry->uFlags = m_bDistanceLimited ? XCullSortEntry::kDistanceLimited : 0;
    bin.nLimited += m_bDistanceLimited ? 1 : 0;
    bin.entries.push_back(pEntry);
    bin.bDirty = true;
}

void XCullSortAction::UpdateDistances(ShapeBin& bin, bool bLimitedOnly)
{
    if (bLimitedOnly && bin.nLimited == 0)
        return;
    // Without a camera the distance is measured from the world origin.
    const XMatrix4f* pView = bin.pCamera ? &bin.pCamera->GetViewMatrix() : nullptr;
    for (XCullSortEntry* pEntry : bin.entries)
    {
        if (bLimitedOnly && !(pEntry->uFlags & XCullSortEntry::kDistanceLimited))
            continue;
        // A forced distance replaces the calculation, so the bounds and matrices are not read.
        // Zero means that none is forced.
        if (m_fForcedDistance != 0.0f)
        {
            pEntry->fDistance = m_fForcedDistance;
            continue;
        }
        // Takes the centre of the bounds through the world matrix and then the view; the radius
        // plays no part. A centre at the origin, moved by (3, 0, 4) with no camera, has distance
        // 5.
        const XBoundSphere& s = pEntry->pDrawable->m_Bounds;
        const XMatrix4f& w = m_MatrixList[pEntry->GetMatrixIndex()]->m_Matrix;
        float x = s.x * w.m11 + s.y * w.m21 + s.z * w.m31 + w.m41;
        float y = s.x * w.m12 + s.y * w.m22 + s.z * w.m32 + w.m42;
        float z = s.x * w.m13 + s.y * w.m23 + s.z * w.m33 + w.m43;
        if (pView)
        {
            const XMatrix4f& v = *pView;
            const float vx = x * v.m11 + y * v.m21 + z * v.m31 + v.m41;
            const float vy = x * v.m12 + y * v.m22 + z * v.m32 + v.m42;
            const float vz = x * v.m13 + y * v.m23 + z * v.m33 + v.m43;
            x = vx, y = vy, z = vz;
        }
        pEntry->fDistance = std::sqrt(x * x + y * y + z * z);
    }
}

void XCullSortAction::SortByState(ShapeBin& bin)
{
    std::vector<XCullSortEntry*>& e = bin.entries;
    auto byKey = [](const XCullSortEntry* a, const XCullSortEntry* b) { return a->uStateKey < b->uStateKey; };
    if (!QorGetFastPathsEnabled())
    {
        // std::sort is not stable, so entries with equal keys may come out in another order than
        // they were filed in.
        std::sort(e.begin(), e.end(), byKey);
        return;
    }
    // The sort reads nothing but the keys: the same entries with the same
    // keys in the same order come out as they did last time.
    bool bSame = e.size() == bin.sortedFrom.size();
    // The pointers alone prove little: the arena hands out the same addresses every frame, filled
    // with new contents. The keys must agree as well.
    for (size_t i = 0; bSame && i < e.size(); ++i)
        bSame = e[i] == bin.sortedFrom[i] && e[i]->uStateKey == bin.sortedKeys[i];
    if (bSame)
    {
        // Both lists have the same length, as the sizes were compared first, so the copy needs no
        // resize.
        std::copy(bin.sortedTo.begin(), bin.sortedTo.end(), e.begin());
        return;
    }
    // The order and keys must be saved before the sort, because they are what the next call
    // compares its unsorted input with.
    bin.sortedFrom.assign(e.begin(), e.end());
    bin.sortedKeys.resize(e.size());
    for (size_t i = 0; i < e.size(); ++i)
        bin.sortedKeys[i] = e[i]->uStateKey;
    std::sort(e.begin(), e.end(), byKey);
    bin.sortedTo.assign(e.begin(), e.end());
}

XDisplayList* XCullSortAction::SortAndBuild()
{
    uint32_t nRendered = 0, nEntries = 0;
    // Nothing below changes the bins or which are drawn: their counts are
    // read once (the stores into the list would otherwise have them read
    // again for every bin).
    const size_t nBins = std::min(m_ShapeBinList.size(), m_ScenesToRender.size());
    const uint8_t* const pToRender = m_ScenesToRender.data();
    for (size_t b = 0; b < nBins; ++b)
    {
        if (!pToRender[b])
            continue;
        ShapeBin& bin = m_ShapeBinList[b];
        // Compares pointers, not matrices: it notices another camera being set, not the same
        // camera having moved.
        const bool bCameraChanged = bin.pCamera != bin.pPrevCamera;
        const bool bStale = bin.bDirty || bCameraChanged || bin.uPrevSortMode != bin.uSortMode;
        std::vector<XCullSortEntry*>& e = bin.entries;
        switch (bin.uSortMode)
        {
        case kBinSortStateKey:
            if (bStale)
            {
                // Sorting by state needs no distances. They are worked out for entries with a
                // range, which the test in drawn compares later.
                UpdateDistances(bin, true);
                SortByState(bin);
            }
            break;
        case kBinSortBackToFront:
        case kBinSortFrontToBack:
            if (bStale)
            {
                UpdateDistances(bin, false);
                if (bin.uSortMode == kBinSortBackToFront)
                    std::sort(e.begin(), e.end(), [](const XCullSortEntry* a, const XCullSortEntry* b) {
                        return a->fDistance > b->fDistance;
                    });
                else
                    std::sort(e.begin(), e.end(), [](const XCullSortEntry* a, const XCullSortEntry* b) {
                        return a->fDistance < b->fDistance;
                    });
            }
            break;
        case kBinSortNone:
            // The entries keep the order they are in, so a change of mode alone calls for no work
            // here; a new camera does, as it changes the distances.
            if (bin.bDirty || bCameraChanged)
                UpdateDistances(bin, true);
            break;
        case kBinSortDisabled:
            break;
        default:
            QOR_CHECK(false, "false");
            break;
        }
        // Mode, camera and the clean state are remembered, so a second SortAndBuild in the same
        // frame can skip bins that have not changed.
        bin.uPrevSortMode = bin.uSortMode;
        QorSetInterface(bin.pPrevCamera, bin.pCamera);
        bin.bDirty = false;
        ++nRendered;
        nEntries += static_cast<uint32_t>(e.size());
    }

    if (m_uDisplayListMode != 0)
    {
        QOR_CHECK(false, "false");
        return nullptr;
    }
    XDisplayList* pList = static_cast<XDisplayList*>(m_pDisplayList);
    if (!pList)
        return nullptr;
    // The worst case is five items an entry, plus a prep and a cleanup container for each bin:
    // 1000 entries in 3 bins need 5006. The sum is made in 64 bits, so it cannot wrap before it is
    // checked.
    const uint64_t nMax64 = 5ull * nEntries + 2ull * nRendered;
    if (!QOR_CHECK(nMax64 <= 0xFFFFFFFFull, "display list size fits 32 bits"))
        return nullptr;
    const uint32_t nMax = static_cast<uint32_t>(nMax64);
    // Makes room for the worst case, to be written through the raw pointer; the call at the end
    // cuts the list to the count really used.
    void** ppOut = QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr, nMax);
    // An empty list may have no storage, and that is fine as long as nothing is to be written.
    if (!ppOut && nMax)
        return nullptr;
    uint32_t nOut = 0;
    bool bFull = false;
    // The checked way to add an item. The first one that does not fit is reported, it and later
    // ones are dropped, and bFull stops the loops.
    auto emit = [&](void* p) {
        if (nOut >= nMax)
        {
            if (!bFull)
                QOR_CHECK(false, "uint(pInfo->m_ppChildren - pInfo->m_ppStart) <= pInfo->m_nMaxCount");
            bFull = true;
            return;
        }
        ppOut[nOut++] = p;
    };

    const XMatrix4f* pLastProjection = nullptr;
    const XMatrix4f* pLastView = nullptr;
    // No 16-bit index equals this start value, so the first entry drawn puts its world matrix. The
    // light starts at 0, so the default scope is not put until another one has been in force. Both
    // values carry over from bin to bin.
    uint32_t nLastWorld = 0xFFFFFFFFu, nLastLight = 0;
    // The bin's entries through put. The camera's matrices are asked for
    // once, at the first entry drawn: nothing here changes the camera, so
    // from then on they are those in force and the entries put their own.
    auto fileEntries = [&](ShapeBin& bin, auto&& put) {
        XCullSortEntry* const* pp = bin.entries.data();
        XCullSortEntry* const* const ppEnd = pp + bin.entries.size();
        auto drawn = [](const XCullSortEntry* pEntry) {
            // The range includes its lower bound and excludes its upper one, so an entry exactly
            // on the border between two detail levels is drawn once.
            return !((pEntry->uFlags & XCullSortEntry::kDistanceLimited) &&
                     (pEntry->fMinDistance > pEntry->fDistance || pEntry->fDistance >= pEntry->fMaxDistance));
        };
        auto putEntry = [&](const XCullSortEntry* pEntry) {
            const uint32_t nWorld = pEntry->GetMatrixIndex();
            if (nWorld != nLastWorld)
            {
                put(m_MatrixList[nWorld]);
                nLastWorld = nWorld;
            }
            const uint32_t nLight = pEntry->GetLightIndex();
            if (nLight != nLastLight)
            {
                put(m_Lights[nLight]);
                nLastLight = nLight;
            }
            put(pEntry->pDrawable);
        };
        if (bin.pCamera)
        {
            // Looks for the first entry in range, puts the camera's matrices ahead of it and
            // leaves the rest to the loop below. A bin with nothing in range therefore puts no
            // camera matrices at all.
            for (; pp != ppEnd && !bFull; ++pp)
            {
                if (!drawn(*pp))
                    continue;
                const XMatrix4f* pProjection = &bin.pCamera->GetProjectionMatrix();
                const XMatrix4f* pView = &bin.pCamera->GetViewMatrix();
                if (pProjection != pLastProjection)
                {
                    if (XMatrixEntry* pMatrix = m_ProjectionPool.Take())
                    {
                        // Copied into a pooled container, because the display list holds
                        // containers and not bare matrices.
                        pMatrix->m_Matrix = *pProjection;
                        put(pMatrix);
                    }
                    // The address is what is compared, so a following bin with the same camera
                    // does not put the matrix again.
                    pLastProjection = pProjection;
                }
                if (pView != pLastView)
                {
                    if (XMatrixEntry* pMatrix = m_ViewPool.Take())
                    {
                        pMatrix->m_Matrix = *pView;
                        put(pMatrix);
                    }
                    pLastView = pView;
                }
                // Steps past the entry just put before leaving, so the loop below does not draw it
                // twice.
                putEntry(*pp++);
                break;
            }
        }
        for (; pp != ppEnd && !bFull; ++pp)
            if (drawn(*pp))
                putEntry(*pp);
    };
    for (size_t b = 0; b < nBins && !bFull; ++b)
    {
        if (!pToRender[b])
            continue;
        ShapeBin& bin = m_ShapeBinList[b];
        // Prep and cleanup containers are put for a marked bin even when none of its entries is
        // drawn. Both go through emit, which checks the room.
        if (b < m_pScenePrepFunc.size() && m_pScenePrepFunc[b])
            emit(m_pScenePrepFunc[b]);
        // An entry puts at most five items (projection, view, world, light,
        // drawable): with room for that many, the room is not looked at again.
        if (static_cast<uint64_t>(nMax - nOut) >= 5ull * bin.entries.size())
            fileEntries(bin, [&](void* p) { ppOut[nOut++] = p; });
        else
            fileEntries(bin, emit);
        if (b < m_pSceneCleanupFunc.size() && m_pSceneCleanupFunc[b])
            emit(m_pSceneCleanupFunc[b]);
    }
    // Sets the final number of items, which drops the unused tail of the worst-case size.
    QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr, nOut);
    return pList;
}

// --- Kept walks -------------------------------------------------------------------
//
// A scene that did not change between frames files the same entries: the
// walk is a function of the nodes it reads. A kept walk holds, for the kinds
// whose methods read nothing but their own fields (plain groups and interior
// nodes, matrix cores, plain shapes with simple shaders of attributes only),
// every value those methods read, in walking order; comparing them costs a
// fraction of the walk and stands in for a change signal that direct field
// writes could bypass. Anything else under the root (another kind, a
// transform with a rebuild pending, a deep graph, a limit reached) walks
// every frame as before.

namespace
{
// kKeptNone is zero, so ids that are not entered in the zeroed table below count as kinds that
// cannot be kept.
enum KeptKind : uint8_t
{
    kKeptNone,
    kKeptGroup,
    kKeptInterior,
    kKeptMatrix,
    kKeptTransform,
    kKeptShape,
    // A visible group with a matrix core and one child, a shape: the most
    // common leaf of a scene, kept in one record.
    kKeptGroupShape,
};

// Below this depth a graph is walked every frame.
constexpr uint32_t kMaxKeptDepth = 256;
// How many records ahead SameGraph asks for the memory of a node.
constexpr ptrdiff_t kPrefetchAhead = 12;

// Container ids are 10 bits; the table is read once per kept walk.
struct KeptKinds
{
    uint8_t aKind[1024] = {};
    uint32_t nSimpleShader = 0;
    KeptKinds()
    {
        // Ids are matched exactly. A derived class has an id of its own and is not kept unless
        // listed, as its method may read more: XViewPlaneAlignTransform, for example, also reads a
        // scale.
        aKind[XGroup::c_class.GetContainerId()] = kKeptGroup;
        aKind[XShape::c_class.GetContainerId()] = kKeptShape;
        aKind[XTransform::c_class.GetContainerId()] = kKeptTransform;
        aKind[XPivotTransform::c_class.GetContainerId()] = kKeptTransform;
        aKind[XJointTransform::c_class.GetContainerId()] = kKeptTransform;
        aKind[XMatrix::c_class.GetContainerId()] = kKeptMatrix;
        aKind[XInteriorNode::c_class.GetContainerId()] = kKeptInterior;
        // Id 0 is no class's.
        aKind[0] = kKeptNone;
        nSimpleShader = XSimpleShader::c_class.GetContainerId();
    }
};

const KeptKinds& Kinds()
{
    // Built at the first call, so the class ids are read then and not looked up again later.
    static const KeptKinds s_Kinds;
    return s_Kinds;
}

KeptKind KindOf(uint32_t nId)
{
    // The mask keeps the index within the 1024 elements of the table.
    return static_cast<KeptKind>(Kinds().aKind[nId & 0x3FF]);
}

// Bit for bit, a word at a time straight from both matrices (copying them
// whole first went through the stack).
bool SameMatrix(const XMatrix43f& a, const XMatrix43f& b)
{
    // Comparing bits, not floats, means that 0.0 and -0.0 count as different, which costs one
    // walk, while a NaN equals itself and does not force a walk every frame.
    static_assert(sizeof(XMatrix43f) == 6 * sizeof(uint64_t), "twelve floats");
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
#if defined(__SSE2__)
    // Three 16-byte differences at once (the loop below is not unrolled).
    auto diff = [&](size_t i) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)));
    };
    const __m128i d = _mm_or_si128(_mm_or_si128(diff(0), diff(16)), diff(32));
    // A byte of d is zero when all three differences are zero there. The mask has one bit a byte,
    // so 0xFFFF means that the 48 bytes agree.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t uDiff = 0;
    for (size_t i = 0; i < sizeof(XMatrix43f); i += sizeof(uint64_t))
    {
        uint64_t x, y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        uDiff |= x ^ y;
    }
    return uDiff == 0;
#endif
}

// A simple shader of attributes only: visiting it sets nothing but the
// identity hash its shape files under.
bool IsInertShader(XContainer* pShader, uint32_t* pnAttributes)
{
    // The class must match exactly, as a derived shader might do more when visited.
    if (pShader->m_uClassId != Kinds().nSimpleShader)
        return false;
    auto* pSimple = static_cast<XSimpleShader*>(pShader);
    if (pSimple->m_TextureStages.GetCount() != 0)
        return false;
    // The caller keeps just the number of attributes: which ones they are does not affect how a
    // shape is filed. The count is written on success alone.
    const uint32_t n = pSimple->m_Attributes.GetCount();
    IXSerializable* const* pp = pSimple->m_Attributes.Elements<IXSerializable*>();
    for (uint32_t i = 0; i < n; ++i)
        if (!pp[i] || !QorCast<XAttribute>(static_cast<XContainer*>(pp[i])))
            return false;
    *pnAttributes = n;
    return true;
}
} // namespace

XCullSortAction::KeptLayer::KeptLayer() : worldEntries(&XMatrixEntry::c_clsid, 64)
{
}

// A visible group (its record begun in now) with a matrix core and one
// child, a shape: recorded as its three records would be, in one.
bool XCullSortAction::KeepGroupShape(KeptLayer& kept, KeptNode& now, uint32_t nDepth)
{
    auto* pG = static_cast<XGroup*>(now.pNode);
    XContainer* pCore = now.pRef;
    // The core would be one level below the group and the shape two, so the depth limit is tested
    // as it would be for three separate records.
    if (!pCore || nDepth + 2 > kMaxKeptDepth || pG->m_Children.GetCount() != 1)
        return false;
    const KeptKind eCore = KindOf(pCore->m_uClassId);
    // Returning false here is no refusal. The record has not been altered yet, and KeepNode goes
    // on to try separate records.
    if ((eCore != kKeptMatrix && eCore != kKeptTransform) || (eCore == kKeptTransform && pCore->IsChanged()))
        return false;
    auto* pShape = static_cast<XContainer*>(pG->m_Children.Elements<IXSerializable*>()[0]);
    if (!pShape || KindOf(pShape->m_uClassId) != kKeptShape)
        return false;
    XContainer* pShader = static_cast<XShape*>(pShape)->m_pShader.Get();
    uint32_t nAttributes = 0;
    if (pShader && !IsInertShader(pShader, &nAttributes))
        return false;
    now.pChildArray = pG->m_Children.Get();
    now.uKind = kKeptGroupShape;
    now.bCoreTransform = eCore == kKeptTransform;
    now.uCoreClassId = pCore->m_uClassId;
    now.uShapeClassId = pShape->m_uClassId;
    now.uShapeFlags = static_cast<XShape*>(pShape)->m_uFlags;
    now.uAttributes = nAttributes;
    now.pShape = pShape;
    now.pShader = pShader;
    // Counts the matrices before the push, so it is the index of the one added next.
    now.uIndex = static_cast<uint32_t>(kept.coreMatrices.size());
    kept.coreMatrices.push_back(static_cast<XMatrix*>(pCore)->m_Matrix);
    kept.nodes.push_back(now);
    return true;
}

bool XCullSortAction::KeepChildren(KeptLayer& kept, XContainer* pGroup, uint32_t nDepth)
{
    auto* pNode = static_cast<XInteriorNode*>(pGroup);
    const uint32_t n = pNode->m_Children.GetCount();
    IXSerializable* const* pp = pNode->m_Children.Elements<IXSerializable*>();
    // Null children are skipped here but stay in the kept list, so filling such a slot later is
    // noticed as a change.
    for (uint32_t i = 0; i < n; ++i)
        if (pp[i] && !KeepNode(kept, static_cast<XContainer*>(pp[i]), nullptr, nDepth + 1))
            return false;
    return true;
}

// Records the node and, in walking order, what is below it. A group or
// interior node keeps its list of children as it is (nulls too), so that
// comparing every record with its node, in order, shows the graph the same.
bool XCullSortAction::KeepNode(KeptLayer& kept, XContainer* p, XContainer* pGroup, uint32_t nDepth)
{
    // The recursion goes as deep as the graph, so the limit also bounds the use of the stack.
    if (nDepth > kMaxKeptDepth)
        return false;
    const uint16_t uId = p->m_uClassId;
    const KeptKind eKind = KindOf(uId);
    // Matrix cores are kept only where a group runs them.
    if (eKind == kKeptNone || (eKind == kKeptMatrix || eKind == kKeptTransform) != (pGroup != nullptr))
        return false;
    KeptNode now{p, nullptr, 0, 0, uId, 0, 0, 0, nullptr, eKind, false, 0, 0, 0, 0, nullptr, nullptr};
    auto keepChildList = [&](XContainer* pNode) {
        auto* pInterior = static_cast<XInteriorNode*>(pNode);
        now.pChildArray = pInterior->m_Children.Get();
        now.uCount = pInterior->m_Children.GetCount();
        // The children of all nodes share one flat list; a record keeps where its own begin and
        // how many there are.
        now.uIndex = static_cast<uint32_t>(kept.children.size());
        IXSerializable* const* pp = pInterior->m_Children.Elements<IXSerializable*>();
        for (uint32_t i = 0; i < now.uCount; ++i)
            kept.children.push_back(static_cast<XContainer*>(pp[i]));
    };
    switch (eKind)
    {
    case kKeptGroup:
    {
        auto* pG = static_cast<XGroup*>(p);
        now.pRef = pG->m_pCore.Get();
        now.uHeader = HeaderFlagByte(p);
        now.nVisible = static_cast<int8_t>(pG->m_uVisible);
        now.uCount = pG->m_Children.GetCount();
        // The walk does not look below a hidden group, so its children are not recorded and may
        // change without making the kept walk out of date.
        if (!(now.uHeader & kGroupHidden) && now.nVisible > 0)
        {
            if (KeepGroupShape(kept, now, nDepth))
                return true;
            keepChildList(p);
        }
        break;
    }
    case kKeptInterior:
        keepChildList(p);
        break;
    case kKeptTransform:
    case kKeptMatrix:
        // A pending rebuild changes the matrix when walked.
        if (eKind == kKeptTransform && p->IsChanged())
            return false;
        now.uIndex = static_cast<uint32_t>(kept.coreMatrices.size());
        kept.coreMatrices.push_back(static_cast<XMatrix*>(p)->m_Matrix);
        break;
    case kKeptShape:
    {
        auto* pShape = static_cast<XShape*>(p);
        now.pRef = pShape->m_pShader.Get();
        now.uFlags = pShape->m_uFlags;
        if (now.pRef && !IsInertShader(now.pRef, &now.uCount))
            return false;
        break;
    }
    default:
        break;
    }
    // A parent goes into the list before anything beneath it. SameGraph depends on this order,
    // because it follows a pointer after the record that holds it has compared equal.
    kept.nodes.push_back(now);
    switch (eKind)
    {
    case kKeptGroup:
        if ((now.uHeader & kGroupHidden) || now.nVisible <= 0)
            return true;
        if (now.pRef)
            return KeepNode(kept, now.pRef, p, nDepth + 1);
        return KeepChildren(kept, p, nDepth);
    case kKeptInterior:
        return KeepChildren(kept, p, nDepth);
    case kKeptMatrix:
    case kKeptTransform:
        // A matrix core runs the children of its group, so these are recorded after the core and
        // from the group, not from the core itself.
        return KeepChildren(kept, pGroup, nDepth);
    default:
        return true;
    }
}

// Compares the records in order, stopping at the first difference. A
// record's node is read only after the record that reaches it (its parent's
// list of children, or its group's core) compared equal, so every node read
// is still held by the graph.
bool XCullSortAction::SameGraph(const KeptLayer& kept, XContainer* pRoot)
{
    const KeptNode* pRec = kept.nodes.data();
    const KeptNode* const pEnd = pRec + kept.nodes.size();
    // An empty record or another root counts as different.
    if (pRec == pEnd || pRec->pNode != pRoot)
        return false;
    XContainer* const* pKeptChildren = kept.children.data();
    const XMatrix43f* pMatrices = kept.coreMatrices.data();
    XContainer* pLastShader = nullptr;
    auto sameChildren = [&](XContainer* pNode, const KeptNode& was) {
        auto* pInterior = static_cast<XInteriorNode*>(pNode);
        // The counts must agree before the elements are read, or the loop could run past the end
        // of a shorter list.
        if (pInterior->m_Children.GetCount() != was.uCount)
            return false;
        IXSerializable* const* pp = pInterior->m_Children.Elements<IXSerializable*>();
        const XContainer* const* pWas = pKeptChildren + was.uIndex;
        for (uint32_t i = 0; i < was.uCount; ++i)
            if (static_cast<XContainer*>(pp[i]) != pWas[i])
                return false;
        return true;
    };
    // Shapes of one shader follow each other: it is looked at once (nothing
    // changes while the records are compared).
    auto sameShader = [&](XContainer* pShader, uint32_t nKeptAttributes) {
        // The caller has compared the shader pointer already, so a null one needs no further look.
        if (!pShader || pShader == pLastShader)
            return true;
        uint32_t nAttributes = 0;
        if (!IsInertShader(pShader, &nAttributes) || nAttributes != nKeptAttributes)
            return false;
        pLastShader = pShader;
        return true;
    };
    for (; pRec != pEnd; ++pRec)
    {
        // The nodes lie apart on the heap and the comparison waits on each:
        // the memory of the records a few ahead is asked for now. A prefetch
        // reads nothing, so a node freed since it was kept is no matter.
        if (pEnd - pRec > kPrefetchAhead)
        {
            const KeptNode& ahead = pRec[kPrefetchAhead];
            __builtin_prefetch(ahead.pNode);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.pNode) + 64);
            if (ahead.pShape)
            {
                // The core's class and matrix, the shape's class and its
                // flags and shader further on.
                __builtin_prefetch(ahead.pRef);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead.pRef) + sizeof(XMatrix) - 1);
                __builtin_prefetch(ahead.pShape);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead.pShape) + sizeof(XShape) - 1);
            }
            if (ahead.pChildArray)
                __builtin_prefetch(ahead.pChildArray);
        }
        const KeptNode& was = *pRec;
        XContainer* p = was.pNode;
        // Read before any cast: another object may now live at the same address, and its class
        // shows whether the fields below exist.
        if (p->m_uClassId != was.uClassId)
            return false;
        // The common record first, outside the switch.
        if (was.uKind == kKeptGroupShape)
        {
            // The group's record, its core's and its shape's, in that order.
            auto* pG = static_cast<XGroup*>(p);
            // The order within the test matters: the child count is known to be 1 before element 0
            // is read.
            if (HeaderFlagByte(p) != was.uHeader || static_cast<int8_t>(pG->m_uVisible) != was.nVisible ||
                pG->m_pCore.Get() != was.pRef || pG->m_Children.GetCount() != 1 ||
                static_cast<XContainer*>(pG->m_Children.Elements<IXSerializable*>()[0]) != was.pShape)
                return false;
            XContainer* pCore = was.pRef;
            // The class is compared before the matrix, as the cast to XMatrix depends on it. A
            // transform with a pending change would give another matrix when walked, so it counts
            // as different.
            if (pCore->m_uClassId != was.uCoreClassId || (was.bCoreTransform && pCore->IsChanged()) ||
                !SameMatrix(pMatrices[was.uIndex], static_cast<XMatrix*>(pCore)->m_Matrix))
                return false;
            auto* pShape = static_cast<XShape*>(was.pShape);
            XContainer* pShader = pShape->m_pShader.Get();
            if (pShape->m_uClassId != was.uShapeClassId || pShape->m_uFlags != was.uShapeFlags ||
                pShader != was.pShader || !sameShader(pShader, was.uAttributes))
                return false;
            continue;
        }
        switch (was.uKind)
        {
        case kKeptGroup:
        {
            auto* pG = static_cast<XGroup*>(p);
            const uint8_t uHeader = HeaderFlagByte(p);
            const auto nVisible = static_cast<int8_t>(pG->m_uVisible);
            if (uHeader != was.uHeader || nVisible != was.nVisible || pG->m_pCore.Get() != was.pRef)
                return false;
            // Below a hidden group nothing was recorded, so there is no list of children to
            // compare.
            if ((uHeader & kGroupHidden) || nVisible <= 0)
                break;
            if (!sameChildren(p, was))
                return false;
            break;
        }
        case kKeptInterior:
            if (!sameChildren(p, was))
                return false;
            break;
        case kKeptTransform:
            if (p->IsChanged())
                return false;
            [[fallthrough]];
        case kKeptMatrix:
            if (!SameMatrix(pMatrices[was.uIndex], static_cast<XMatrix*>(p)->m_Matrix))
                return false;
            break;
        case kKeptShape:
        {
            auto* pShape = static_cast<XShape*>(p);
            XContainer* pShader = pShape->m_pShader.Get();
            if (pShape->m_uFlags != was.uFlags || pShader != was.pRef || !sameShader(pShader, was.uCount))
                return false;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Starts the records afresh while the vectors keep their memory. After a false result the records
// are incomplete, and ApplyKept leaves the layer marked as invalid.
bool XCullSortAction::KeepWalk(KeptLayer& kept, XContainer* pRoot)
{
    kept.nodes.clear();
    kept.coreMatrices.clear();
    kept.children.clear();
    return KeepNode(kept, pRoot, nullptr, 0);
}

bool XCullSortAction::FileKept(KeptLayer& kept)
{
    const size_t nBase = m_MatrixList.size();
    // This and the bin test below come before any change, so on false the frame's lists are
    // untouched and ApplyKept can still walk the root.
    if (nBase + kept.nWorlds > kMaxMatrixEntries)
        return false;
    for (uint32_t c = 0; c < kGeomClassCount; ++c)
        if (!kept.entries[c].empty() && kept.aClassBins[c] >= m_ShapeBinList.size())
            return false;
    // The frame's list borrows these pointers; the containers belong to the layer and are not
    // affected by the rewinding of the frame's pool.
    for (uint32_t i = 0; i < kept.nWorlds; ++i)
        m_MatrixList.push_back(kept.worldEntries.At(i));
    // The entries point at their matrices by the frame's index: moved along
    // when layers before this one filed a different number.
    const uint32_t nDelta = static_cast<uint32_t>(nBase) - kept.nBase;
    for (uint32_t c = 0; c < kGeomClassCount; ++c)
    {
        if (kept.entries[c].empty())
            continue;
        // The bin will point straight into the layer's own entries, not into the arena. Those
        // vectors must therefore stay as they are until ResetBins has emptied the bins.
        ShapeBin& bin = m_ShapeBinList[kept.aClassBins[c]];
        const size_t nOld = bin.entries.size();
        bin.entries.resize(nOld + kept.entries[c].size());
        XCullSortEntry** pp = bin.entries.data() + nOld;
        for (XCullSortEntry& entry : kept.entries[c])
        {
            // Unsigned arithmetic also covers a move downwards: an entry at index 12, kept with
            // base 10 and filed now at base 4, has -6 added modulo 2^32 and becomes 6.
            entry.uIndices += nDelta;
            entry.fDistance = 0.0f;
            *pp++ = &entry;
        }
        bin.nLimited += kept.anLimited[c];
        bin.bDirty = true;
    }
    // Stored after the entries have moved, as the next call measures its shift from here.
    kept.nBase = static_cast<uint32_t>(nBase);
    m_uShaderHash = kept.uShaderHash;
    m_uUniformHash = kept.uUniformHash;
    return true;
}

HRESULT XCullSortAction::ApplyKept(uint32_t nSlot, XContainer* pRoot)
{
    if (!pRoot)
        return E_POINTER;
    // With fast paths off every frame walks, as Apply does.
    if (!QorGetFastPathsEnabled())
    {
        // Marks the layer as invalid, so the first frame after fast paths come back on walks
        // again.
        if (nSlot < m_Kept.size() && m_Kept[nSlot])
            m_Kept[nSlot]->bValid = false;
        return Apply(pRoot);
    }
    if (nSlot >= m_Kept.size())
        m_Kept.resize(nSlot + 1);
    // Layers are held by pointer, so growing the slot list does not move a layer whose entries the
    // bins already point at.
    if (!m_Kept[nSlot])
        m_Kept[nSlot] = std::make_unique<KeptLayer>();
    KeptLayer& kept = *m_Kept[nSlot];
    uint8_t aDisabled[kGeomClassCount] = {};
    // A disabled bin takes no entries, so the same graph files differently when this changes. That
    // is why the flag is part of the comparison.
    for (uint32_t c = 0; c < kGeomClassCount; ++c)
        aDisabled[c] = m_GeomClassBins[c] < m_ShapeBinList.size() &&
                       m_ShapeBinList[m_GeomClassBins[c]].uSortMode == kBinSortDisabled;
    const bool bSameSetUp = kept.bValid && kept.pRoot == pRoot && kept.pScope == m_pDefaultLightScope &&
                            std::memcmp(kept.aClassBins, m_GeomClassBins, sizeof m_GeomClassBins) == 0 &&
                            std::memcmp(kept.aDisabled, aDisabled, sizeof aDisabled) == 0;
    if (bSameSetUp && SameGraph(kept, pRoot))
    {
        // What a walk leaves behind in the action, then what it filed.
        CacheMethods();
        Begin(pRoot);
        // If the frame has no room left for the kept matrices, this fails without side effects and
        // the code goes on to an ordinary walk.
        if (FileKept(kept))
        {
            ++m_nKeptReuses;
            return S_OK;
        }
    }

    // Cleared now and set again as the last step, so whichever return is taken in between leaves
    // no half-recorded layer in use.
    kept.bValid = false;
    // The sizes before the walk mark where its own matrices and entries begin, as earlier roots
    // may have filed into the same lists.
    const size_t nMatrixStart = m_MatrixList.size();
    size_t anStart[kGeomClassCount] = {};
    for (uint32_t c = 0; c < kGeomClassCount; ++c)
        if (m_GeomClassBins[c] < m_ShapeBinList.size())
            anStart[c] = m_ShapeBinList[m_GeomClassBins[c]].entries.size();
    const bool bReportedBefore = m_bMatrixLimitReported || m_bLightLimitReported;
    const HRESULT hr = Apply(pRoot);
    // Once a limit has been reached shapes may be missing from the bins, so this filing must not
    // stand for later frames. The walk itself is done and its result is returned either way.
    if (XFAILED(hr) || bReportedBefore || m_bMatrixLimitReported || m_bLightLimitReported ||
        !KeepWalk(kept, pRoot))
        return hr;

    // The walk's filing, with world matrices of the layer's own.
    kept.worldEntries.Rewind();
    kept.nWorlds = 0;
    for (size_t i = nMatrixStart; i < m_MatrixList.size(); ++i)
    {
        XMatrixEntry* pEntry = kept.worldEntries.Take();
        if (!pEntry)
            return hr;
        // Copied, because the frame's own containers are rewound and overwritten in the next
        // frame.
        pEntry->m_Matrix = m_MatrixList[i]->m_Matrix;
        ++kept.nWorlds;
    }
    kept.nBase = static_cast<uint32_t>(nMatrixStart);
    for (uint32_t c = 0; c < kGeomClassCount; ++c)
    {
        kept.entries[c].clear();
        kept.anLimited[c] = 0;
        const uint32_t nBin = m_GeomClassBins[c];
        // Two classes in one bin: the first holds the bin's entries in order.
        if (nBin >= m_ShapeBinList.size() || (c > 0 && nBin == m_GeomClassBins[0]))
            continue;
        const std::vector<XCullSortEntry*>& entries = m_ShapeBinList[nBin].entries;
        for (size_t i = anStart[c]; i < entries.size(); ++i)
        {
            const XCullSortEntry& e = *entries[i];
            // An entry under another light scope, or using a matrix from before this walk, depends
            // on lists that FileKept does not restore, so the layer stays invalid.
            if (e.GetLightIndex() != 0 || e.GetMatrixIndex() < nMatrixStart)
                return hr;
            // Kept by value, since the arena slot it came from is used again after the next reset.
            kept.entries[c].push_back(e);
            kept.anLimited[c] += (e.uFlags & XCullSortEntry::kDistanceLimited) ? 1 : 0;
        }
    }
    kept.pRoot = pRoot;
    kept.pScope = m_pDefaultLightScope;
    std::memcpy(kept.aClassBins, m_GeomClassBins, sizeof m_GeomClassBins);
    std::memcpy(kept.aDisabled, aDisabled, sizeof aDisabled);
    // FileKept puts both hashes back, so the action is left as the walk would leave it.
    kept.uShaderHash = m_uShaderHash;
    kept.uUniformHash = m_uUniformHash;
    kept.bValid = true;
    return hr;
}
