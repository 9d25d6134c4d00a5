// Sprite-set descriptors and instances, and the shared sprite render states.
#include "xrm/XSpriteSetResource.h"

#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

// Keeps a sprite atlas as a descriptor and gives out pooled instances that draw their own sprites
// with it. LoadFrom finds the one shape under the group and puts the flagged render states into
// its shader. Initialise then copies that shape for an instance, with a new sprite node and a
// copied shader, and the count setters and array getters work on those private parts. All
// sprite-set descriptors share one instance pool and one set of render states.
QOR_DEFINE_CONTAINER(XRM_XSPRITESETDESCRIPTOR, &g_XrmUnit)

XResourcePool<XSpriteSetInstance> XSpriteSetDescriptor::c_Pool;
XSharedRenderStates XSpriteSetDescriptor::c_States;
uint32_t XSpriteSetInstance::c_uInitialised = 0;

// ---------------------------------------------------------------------------
// Descriptor

XSpriteSetDescriptor::XSpriteSetDescriptor()
{
    // Taken at construction, so the six states are there before LoadFrom or a setter can ask for
    // one.
    c_States.Acquire();
}

XSpriteSetDescriptor::~XSpriteSetDescriptor()
{
    c_States.Release();
}

HRESULT XSpriteSetDescriptor::Write(IXObjectOutputStream* pStream)
{
    m_nSceneIndex = -1;
    return XBaseResourceDescriptor::Write(pStream);
}

HRESULT XSpriteSetDescriptor::Read(IXObjectInputStream* pStream)
{
    const HRESULT hr = XBaseResourceDescriptor::Read(pStream);
    // Set after the base call, so a stored index cannot survive, and set even when the read
    // failed.
    m_nSceneIndex = -1;
    return hr;
}

// Checked: an archive may hold any container in these fields.
XShape* XSpriteSetDescriptor::GetShape() const
{
    return QorDynamicCast<XShape>(m_pShape.Get());
}

XGroup* XSpriteSetDescriptor::GetGroup() const
{
    return QorDynamicCast<XGroup>(m_pGroup.Get());
}

HRESULT XSpriteSetDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    // The type test must come before the static_cast below, which checks nothing itself; null and
    // other kinds stop here.
    if (!QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return E_FAIL;
    const XSpriteSetDescriptor* pSource = static_cast<XSpriteSetDescriptor*>(pOriginal);
    // The frame grid is the new archive's; sizes, count and flags carry over.
    m_uFrameWidth = pSource->m_uFrameWidth;
    m_uFrameHeight = pSource->m_uFrameHeight;
    m_uNumFrames = pSource->m_uNumFrames;
    m_uFlags = pSource->m_uFlags;
    SetLoaded(true);
    XGroup* pGroup = GetGroup();
    const uint32_t uNumChildren = pGroup ? pGroup->GetChildCount() : 0;
    // A group with no child or with several leaves m_pShape as it was, and loading goes on.
    if (QOR_CHECK(uNumChildren == 1, "uNumChildren == 1"))
        m_pShape.Set(QorCast<XShape>(pGroup->GetChild(0)));
    // The setters write their own bit back into m_uFlags, so the choices are made from a copy. The
    // flags end with the same bits; what the calls add is the state objects in the shader. Flags
    // 0x0012, for example, give the less-equal depth test, depth writing off and additive
    // blending.
    const uint16_t uFlags = m_uFlags;
    SetDepthTest((uFlags & kSpriteFlag_DepthTest) != 0);
    SetDepthWrite((uFlags & kSpriteFlag_DepthWrite) != 0);
    SetAdditiveBlend((uFlags & kSpriteFlag_AdditiveBlend) != 0);
    // Goes through every texture of the shader and passes over those without a binding or a
    // texture map. Both directions are set to repeat, so coordinates outside 0 to 1 wrap round.
    if ((uFlags & kSpriteFlag_RepeatTextures) && GetShape())
        if (XPsShaderInstance* pShader = QorDynamicCast<XPsShaderInstance>(GetShape()->m_pShader.Get()))
            for (uint32_t i = 0; i < pShader->GetTextureCount(); ++i)
                if (XTextureMap* pMap = pShader->GetTexture(i) ? pShader->GetTexture(i)->GetTextureMap() : nullptr)
                {
                    pMap->m_eAddressModeS = kAddressModeRepeat;
                    pMap->m_eAddressModeT = kAddressModeRepeat;
                }
    return S_OK;
}

HRESULT XSpriteSetDescriptor::Load()
{
    // A second Load without an Unload between them fails and changes nothing.
    if (!QOR_CHECK(!IsLoaded(), "false"))
        return E_FAIL;
    SetLoaded(true);
    return S_OK;
}

HRESULT XSpriteSetDescriptor::PostLoad()
{
    return QOR_CHECK(IsLoaded(), "false") ? S_OK : E_FAIL;
}

HRESULT XSpriteSetDescriptor::Unload()
{
    // The flags and frame sizes stay. With the shape gone, Initialise on this descriptor fails
    // until a shape is set again.
    m_pShape.Set(nullptr);
    m_pGroup.Set(nullptr);
    SetLoaded(false);
    return S_OK;
}

HRESULT XSpriteSetDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    // The pool serves all sprite-set descriptors, so this is passed along to say which one the
    // instance belongs to.
    return GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
}

HRESULT XSpriteSetDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

int32_t XSpriteSetDescriptor::FindFirstInstance()
{
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XSpriteSetDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

void XSpriteSetDescriptor::CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors,
                                                     uint32_t* pCounters, uint32_t uCount)
{
    c_Pool.CountPerResource(pDescriptors, pCounters, uCount);
}

namespace
{
XPsShaderInstance* ShapeShader(XShape* pShape)
{
    // A missing shape is reported and gives null. Apply then changes the flag bit alone, and the
    // three setters still return S_OK.
    return QOR_CHECK(pShape != nullptr, "m_pShape != 0") ? QorCast<XPsShaderInstance>(pShape->m_pShader.Get())
                                                          : nullptr;
}
} // namespace

HRESULT XSpriteSetDescriptor::SetDepthWrite(bool bOn)
{
    c_States.Apply(ShapeShader(GetShape()), kSpriteFlag_DepthWrite, bOn, &m_uFlags);
    return S_OK;
}

HRESULT XSpriteSetDescriptor::SetDepthTest(bool bOn)
{
    c_States.Apply(ShapeShader(GetShape()), kSpriteFlag_DepthTest, bOn, &m_uFlags);
    return S_OK;
}

HRESULT XSpriteSetDescriptor::SetAdditiveBlend(bool bOn)
{
    c_States.Apply(ShapeShader(GetShape()), kSpriteFlag_AdditiveBlend, bOn, &m_uFlags);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Instance

XSpriteSetInstance::~XSpriteSetInstance()
{
    // The check only reports; the shape's reference is given back either way.
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
    ReleaseSpriteShape();
}

void XSpriteSetInstance::ReleaseSpriteShape()
{
    if (m_pSpriteShape)
        m_pSpriteShape->Release();
    // Cleared so that a second call does nothing. Initialise, AbandonInitialise, OnFinalRelease
    // and the destructor all come through here, often one after another on the same object.
    m_pSpriteShape = nullptr;
}

HRESULT XSpriteSetInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    // The kind is tested before the static_cast to XSpriteSetDescriptor below depends on it.
    if (!CheckDescriptorKind(pDescriptor, kRDT_SpriteSet, "pDescriptor->GetType() == kRDT_SpriteSet"))
        return E_FAIL;
    SetDescriptorRef(pDescriptor);
    XSpriteSetDescriptor* pSprites = static_cast<XSpriteSetDescriptor*>(pDescriptor);
    XShape* pSourceShape = pSprites->GetShape();
    // A descriptor without its shape (a damaged archive) gives no instance.
    if (!pSourceShape || !CreateRoot(GrmInstanceName(pDescriptor)))
        return E_FAIL;
    // Pool objects can be initialised again. A shape left from an earlier use would lose its
    // reference when the pointer is overwritten next.
    ReleaseSpriteShape();
    // The copy is the one reference this instance holds. Whatever geometry and shader it brings
    // along, both fields are replaced below.
    m_pSpriteShape = static_cast<XShape*>(pSourceShape->NewCopy());
    if (!m_pSpriteShape)
        return E_FAIL;
    // The instance draws its own sprites: a new, empty node of the kind the
    // descriptor's geometry is.
    XContainer* pSourceGeometry = pSourceShape->m_pGeometry.Get();
    XSpriteSet* pNode = nullptr;
    // The two special kinds are tested by class and everything else becomes a plain XSpriteSet.
    // The choice lasts for the life of the instance: SetPlaneAxes works later only if the node
    // made here is an XPlaneAlignedSpriteSet.
    if (QorIsKindOf<XBillboardSpriteSet>(pSourceGeometry))
        pNode = QorCreateInstance<XBillboardSpriteSet>();
    else if (QorIsKindOf<XPlaneAlignedSpriteSet>(pSourceGeometry))
        pNode = QorCreateInstance<XPlaneAlignedSpriteSet>();
    else
        pNode = QorCreateInstance<XSpriteSet>();
    // Its own shader too, so that changing its frames leaves the descriptor's
    // alone (the frame arrays are copied on the first write).
    XContainer* pSourceShader = pSourceShape->m_pShader.Get();
    XContainer* pShader = pSourceShader ? pSourceShader->NewCopy() : nullptr;
    (void)QorCast<XPsTexFont>(pShader);
    m_pSpriteShape->m_pGeometry.Set(pNode);
    m_pSpriteShape->m_pShader.Set(pShader);
    // NewCopy gave a reference and the shape's field now holds its own, so this one is given back.
    if (pShader)
        pShader->Release();
    m_pRoot->AddChild(m_pSpriteShape);
    // An entry of -1 ends the list, and a full list ends at kMaxInstanceLayers. Layers {3, 7, -1}
    // join layers 3 and 7.
    for (uint32_t i = 0; i < kMaxInstanceLayers && m_aLayers[i] != -1; ++i)
        AddToLayer(m_aLayers[i]);
    m_uFlags |= kFlagVisible;
    m_pParent = nullptr;
    ResetPlacement();
    // Counted only once nothing more can fail, to be matched by the decrement in OnFinalRelease.
    ++c_uInitialised;
    return S_OK;
}

HRESULT XSpriteSetInstance::OnFinalRelease()
{
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    // ReleaseInstance is called through m_pDescriptor, so this must come before ClearDescriptor.
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    ReleaseSpriteShape();
    ClearDescriptor();
    --c_uInitialised;
    return hr;
}

void XSpriteSetInstance::AbandonInitialise()
{
    // Drops the shape that a failed or given-up Initialise may have left, then lets the base undo
    // its own part. With no shape made yet the first call does nothing.
    ReleaseSpriteShape();
    XGraphBasedInstance::AbandonInitialise();
}

XSpriteSet* XSpriteSetInstance::GetSpriteSet() const
{
    // Null before Initialise and after release, which the setters turn into E_FAIL and the getters
    // into null or 0.
    return m_pSpriteShape ? QorCast<XSpriteSet>(m_pSpriteShape->m_pGeometry.Get()) : nullptr;
}

XPsTexFont* XSpriteSetInstance::GetFont() const
{
    return m_pSpriteShape ? QorCast<XPsTexFont>(m_pSpriteShape->m_pShader.Get()) : nullptr;
}

namespace
{
void MarkArraysChanged(XSpriteSet* pSet)
{
    // Sets both marks, the container's general one and the sprite node's own for its arrays. Every
    // path that rewrites or hands out sprite arrays needs the pair.
    pSet->SetChanged();
    pSet->m_uArraysModified = 1;
}

// The field writable at its length, the container marked changed.
template <class T, class C, class D> T* WritableAtLength(D* pCtr, QorMFMember C::*pField, uint32_t* pnCount)
{
    // The current count is passed back as the wanted length, so an array of 40 entries stays at 40
    // while it becomes writable.
    const uint32_t n = (pCtr->*pField).GetCount();
    if (pnCount)
        *pnCount = n;
    pCtr->SetChanged();
    return QorMFGetWritableData<T>(pCtr, pField, nullptr, n);
}

// An optional per-sprite array: made with one entry per sprite (the
// length of "Enable") when it is empty, filled with the value when one is
// given; null with no sprites.
template <class T>
T* OptionalArray(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField, uint32_t* pnCount, const T* pFill)
{
    // Zeroed first, so that the early returns below leave the caller a count that fits the null
    // result.
    if (pnCount)
        *pnCount = 0;
    if (!pSet)
        return nullptr;
    if ((pSet->*pField).GetCount() == 0)
    {
        // SetSpriteCount gives "Enable" the same length as the frames and positions, so its length
        // stands for the number of sprites.
        const uint32_t uSprites = pSet->m_Enable.GetCount();
        if (uSprites == 0)
            return nullptr;
        T* p = QorMFGetWritableData<T>(pSet, pField, nullptr, uSprites);
        // The fill runs only for an array made in this call; one that already has entries keeps
        // its values.
        if (p && pFill)
            for (uint32_t i = 0; i < uSprites; ++i)
                p[i] = *pFill;
    }
    MarkArraysChanged(pSet);
    return WritableAtLength<T>(pSet, pField, pnCount);
}
} // namespace

HRESULT XSpriteSetInstance::SetSpriteCount(uint32_t uCount)
{
    XSpriteSet* pSet = GetSpriteSet();
    if (!pSet)
        return E_FAIL;
    // Asking again for the same count touches nothing, so a caller may do it every frame. Going
    // from 20 sprites to 21 resets all 21, not just the new one.
    if (pSet->m_FrameNumber.GetCount() == uCount)
        return S_OK;
    // The old contents are thrown away on resizing, which is why the loop below writes every
    // entry.
    uint8_t* pFrames = QorMFGetWritableData<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, nullptr, uCount, kResizeDiscard);
    XCoord3f* pPositions = QorMFGetWritableData<XCoord3f>(pSet, &XSpriteSet::m_Position, nullptr, uCount, kResizeDiscard);
    uint8_t* pEnables = QorMFGetWritableData<uint8_t>(pSet, &XSpriteSet::m_Enable, nullptr, uCount, kResizeDiscard);
    // The optional arrays go to length 0 rather than to uCount. OptionalArray sees the empty field
    // at the next request and makes it again at the new sprite count; left alone, they would keep
    // the old length.
    QorMFGetWritableData<float>(pSet, &XSpriteSet::m_Rotation, nullptr, 0, kResizeDiscard);
    QorMFGetWritableData<XVector2f>(pSet, &XSpriteSet::m_Size, nullptr, 0, kResizeDiscard);
    QorMFGetWritableData<XColor4ub>(pSet, &XSpriteSet::m_Color, nullptr, 0, kResizeDiscard);
    // The pointers are part of the loop condition, so nothing is written if one of the three
    // arrays could not be had.
    for (uint32_t i = 0; i < uCount && pFrames && pPositions && pEnables; ++i)
    {
        pFrames[i] = 0;
        pPositions[i] = {0, 0, 0};
        pEnables[i] = 1;
    }
    // An empty set is hidden so that it is not drawn.
    GrmSetNodeHidden(pSet, uCount == 0);
    MarkArraysChanged(pSet);
    return S_OK;
}

HRESULT XSpriteSetInstance::SetFrameCount(uint32_t uCount)
{
    XPsTexFont* pFont = GetFont();
    if (!pFont)
        return E_FAIL;
    // Resized without kResizeDiscard, so earlier frames survive. Coordinates and sizes must change
    // together, because GetFrameCount looks at the coordinates alone and speaks for both.
    QorMFGetWritableData<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, nullptr, uCount);
    QorMFGetWritableData<XVector2f>(pFont, &XPsTexFont::m_CharSizes, nullptr, uCount);
    pFont->SetChanged();
    return S_OK;
}

uint32_t XSpriteSetInstance::GetSpriteCount() const
{
    XSpriteSet* pSet = GetSpriteSet();
    return pSet ? pSet->m_FrameNumber.GetCount() : 0;
}

uint32_t XSpriteSetInstance::GetFrameCount() const
{
    XPsTexFont* pFont = GetFont();
    return pFont ? pFont->m_CharCoords.GetCount() : 0;
}

XCoord3f* XSpriteSetInstance::GetPositions(uint32_t* pnCount)
{
    XSpriteSet* pSet = GetSpriteSet();
    if (!pSet)
        return nullptr;
    // The caller writes after this returns, so the marks are set in advance. Fetch the pointer
    // again for each round of changes, and do not keep it over a change of sprite count, which
    // resizes the array.
    MarkArraysChanged(pSet);
    return WritableAtLength<XCoord3f>(pSet, &XSpriteSet::m_Position, pnCount);
}

uint8_t* XSpriteSetInstance::GetEnables(uint32_t* pnCount)
{
    XSpriteSet* pSet = GetSpriteSet();
    if (!pSet)
        return nullptr;
    MarkArraysChanged(pSet);
    return WritableAtLength<uint8_t>(pSet, &XSpriteSet::m_Enable, pnCount);
}

uint8_t* XSpriteSetInstance::GetFrameNumbers(uint32_t* pnCount)
{
    XSpriteSet* pSet = GetSpriteSet();
    if (!pSet)
        return nullptr;
    MarkArraysChanged(pSet);
    return WritableAtLength<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, pnCount);
}

XCoord2f* XSpriteSetInstance::GetFrameCoords(uint32_t* pnCount)
{
    XPsTexFont* pFont = GetFont();
    // The frames live in the shader, not in the sprite node, so only the font is marked changed,
    // inside WritableAtLength.
    return pFont ? WritableAtLength<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, pnCount) : nullptr;
}

XVector2f* XSpriteSetInstance::GetFrameSizes(uint32_t* pnCount)
{
    XPsTexFont* pFont = GetFont();
    return pFont ? WritableAtLength<XVector2f>(pFont, &XPsTexFont::m_CharSizes, pnCount) : nullptr;
}

float* XSpriteSetInstance::GetRotations(uint32_t* pnCount)
{
    return OptionalArray<float>(GetSpriteSet(), &XSpriteSet::m_Rotation, pnCount, nullptr);
}

XVector2f* XSpriteSetInstance::GetSizes(uint32_t* pnCount)
{
    return OptionalArray<XVector2f>(GetSpriteSet(), &XSpriteSet::m_Size, pnCount, nullptr);
}

XColor4ub* XSpriteSetInstance::GetColours(uint32_t* pnCount)
{
    return OptionalArray<XColor4ub>(GetSpriteSet(), &XSpriteSet::m_Color, pnCount, nullptr);
}

const float* XSpriteSetInstance::ReadRotations(uint32_t* pnCount)
{
    const float fDefault = 0.0f;
    // Reading is not passive: this may create the array, and it marks the node changed each time
    // there are sprites. With 3 sprites and no rotations it makes three zeros and reports 3.
    return OptionalArray<float>(GetSpriteSet(), &XSpriteSet::m_Rotation, pnCount, &fDefault);
}

const XVector2f* XSpriteSetInstance::ReadSizes(uint32_t* pnCount)
{
    const XVector2f defaultSize = {1.0f, 1.0f};
    // Sprites without sizes get (1, 1) entries that stay in the node, so a later GetSizes returns
    // these same values to write over.
    return OptionalArray<XVector2f>(GetSpriteSet(), &XSpriteSet::m_Size, pnCount, &defaultSize);
}

const XColor4ub* XSpriteSetInstance::ReadColours(uint32_t* pnCount)
{
    const XColor4ub defaultColour = {1, 1, 1, 1};
    return OptionalArray<XColor4ub>(GetSpriteSet(), &XSpriteSet::m_Color, pnCount, &defaultColour);
}

XOglTextureMap* GrmShapeTextureMap(XShape* pShape)
{
    if (!QOR_CHECK(pShape != nullptr, "m_pSpriteShape != 0"))
        return nullptr;
    XContainer* pShader = pShape->m_pShader.Get();
    XContainer* pMap = nullptr;
    // Fixed-function shaders keep the texture in their first stage; texture
    // fonts in the texture map of their first binding.
    if (XSimpleShader* pSimple = QorDynamicCast<XSimpleShader>(pShader))
    {
        uint32_t n = 0;
        // The count is tested before the first element is read, so an empty stage list gives null.
        IXSerializable* const* pp = QorMFGetData<IXSerializable*>(pSimple, &XSimpleShader::m_TextureStages, &n);
        pMap = n > 0 && pp[0] ? static_cast<XContainer*>(pp[0]) : nullptr;
    }
    else if (XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(pShader))
        pMap = pInstance->GetTexture(0) ? pInstance->GetTexture(0)->GetTextureMap() : nullptr;
    // A map of another class comes out as null here, the same answer as for no map at all.
    return QorDynamicCast<XOglTextureMap>(pMap);
}

XImage* GrmShapeTextureImage(XShape* pShape)
{
    XOglTextureMap* pMap = GrmShapeTextureMap(pShape);
    return pMap ? static_cast<XImage*>(pMap->m_pTexture.Get()) : nullptr;
}

XOglTextureMap* XSpriteSetInstance::GetTextureMap() const
{
    return GrmShapeTextureMap(m_pSpriteShape);
}

XImage* XSpriteSetInstance::GetTextureImage() const
{
    return GrmShapeTextureImage(m_pSpriteShape);
}

HRESULT XSpriteSetInstance::SetPlaneAxes(const XVector3f& xAxis, const XVector3f& yAxis)
{
    // Fails for billboard and plain sprite sets, whose nodes have no plane axes.
    XPlaneAlignedSpriteSet* pSet = QorCast<XPlaneAlignedSpriteSet>(GetSpriteSet());
    if (!pSet)
        return E_FAIL;
    pSet->m_PlaneXAxis = xAxis;
    pSet->m_PlaneYAxis = yAxis;
    MarkArraysChanged(pSet);
    return S_OK;
}

HRESULT XSpriteSetInstance::SetPlaneXAxis(const XVector3f& axis)
{
    XPlaneAlignedSpriteSet* pSet = QorCast<XPlaneAlignedSpriteSet>(GetSpriteSet());
    // The stored Y axis is handed in by reference and written back onto itself, so only X changes.
    return pSet ? SetPlaneAxes(axis, pSet->m_PlaneYAxis) : E_FAIL;
}

HRESULT XSpriteSetInstance::SetPlaneYAxis(const XVector3f& axis)
{
    XPlaneAlignedSpriteSet* pSet = QorCast<XPlaneAlignedSpriteSet>(GetSpriteSet());
    return pSet ? SetPlaneAxes(pSet->m_PlaneXAxis, axis) : E_FAIL;
}
