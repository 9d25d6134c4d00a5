// Bitmap descriptors and instances, and the sprite slot lists.
#include "xrm/XBitmapResource.h"

#include <cmath>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xs/XS_Image.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"
#include "xs/XS_Textures.h"

// Shows a bitmap instance as one entry in the arrays of a sprite set. Instances of a bitmap on the
// same scene layer share one set, which the descriptor builds on first use under a group with its
// own matrix. Creation goes from the pool to Initialise, which takes a slot from the layer's slot
// list and fills the entry at that index; the setters write to the same entry later. The final
// release disables the entry and frees the slot but keeps the arrays' length, so other sprites'
// indices hold. Slot list and arrays must therefore grow together.
QOR_DEFINE_CONTAINER(XRM_XBITMAPDESCRIPTOR, &g_XrmUnit)

XResourcePool<XBitmapInstance> XBitmapDescriptor::c_Pool;
// One set of states serves all bitmap descriptors; the constructor acquires it and the destructor
// releases it, so the two calls must stay paired.
XSharedRenderStates XBitmapDescriptor::c_States;

namespace
{
// Null without a manager or a script. It asks GrmGetManager, so a descriptor destroyed late does
// not bring a new manager into being.
SceneScript* CurrentScript()
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    return pManager ? pManager->GetSceneScript() : nullptr;
}

// Gives -1 for a null name or when there is no script, which callers treat like an unknown layer.
int32_t LayerIndexOf(const char* pszLayer)
{
    SceneScript* pScript = CurrentScript();
    return pScript && pszLayer ? pScript->FindLayerIndex(pszLayer) : -1;
}

// The sign is tested before the cast, because -1 would otherwise become a huge unsigned index.
XInteriorNode* LayerRoot(int32_t nLayer)
{
    SceneScript* pScript = CurrentScript();
    SceneLayer* pLayer = pScript && nLayer >= 0 ? pScript->GetLayer(static_cast<uint32_t>(nLayer)) : nullptr;
    return pLayer ? pLayer->GetNode() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Slot lists

bool XSpriteSlotList::Test(uint32_t uFlagIndex) const
{
    if (!QOR_CHECK(uFlagIndex < m_uNumFlags, "uFlagIndex < m_uNumFlags"))
        return false;
    // Flags are packed 32 to a word: flag 37 is bit 5 of word 1.
    return (m_Words[uFlagIndex / 32] >> (uFlagIndex % 32)) & 1u;
}

void XSpriteSlotList::Set(uint32_t uFlagIndex)
{
    if (!QOR_CHECK(uFlagIndex < m_uNumFlags, "uFlagIndex < m_uNumFlags"))
        return;
    m_Words[uFlagIndex / 32] |= 1u << (uFlagIndex % 32);
    // The used hint only moves down here. The free hint is left alone even if it names this very
    // slot, which is why FindFree tests it again.
    if (uFlagIndex < m_uUsedHint)
        m_uUsedHint = uFlagIndex;
}

// Frees the slot for reuse without shortening the list, since the sprite arrays keep their entry
// too.
void XSpriteSlotList::Clear(uint32_t uFlagIndex)
{
    if (!QOR_CHECK(uFlagIndex < m_uNumFlags, "uFlagIndex < m_uNumFlags"))
        return;
    m_Words[uFlagIndex / 32] &= ~(1u << (uFlagIndex % 32));
    if (uFlagIndex < m_uFreeHint)
        m_uFreeHint = uFlagIndex;
}

uint32_t XSpriteSlotList::Append()
{
    // A new word is due when the existing ones are full, at 0, 32, 64 flags and so on.
    if (m_uNumFlags % 32 == 0)
        m_Words.push_back(0);
    // The count goes up before Set, which refuses an index that is not below it.
    const uint32_t uIndex = m_uNumFlags++;
    Set(uIndex);
    return uIndex;
}

// Searches upwards from the slot after nAfter, a word at a time; a negative nAfter starts at slot
// 0. Looking for clear flags inverts the word, so both searches look for a 1 bit. With four flags
// and the word 1011 in binary, a search for a free slot sees 0100 at the low end and gives 2.
int32_t XSpriteSlotList::FindNext(bool bValue, int32_t nAfter) const
{
    uint32_t uIndex = nAfter < 0 ? 0 : static_cast<uint32_t>(nAfter) + 1;
    while (uIndex < m_uNumFlags)
    {
        const uint32_t uWord = bValue ? m_Words[uIndex / 32] : ~m_Words[uIndex / 32];
        const uint32_t uBitIndex = uIndex % 32;
        const uint32_t uRest = uWord >> uBitIndex;
        // This also keeps zero away from __builtin_ctz, whose result is undefined for it. From
        // index 37 the step is 32 - 5 = 27, to 64, the start of the next word.
        if (uRest == 0)
        {
            uIndex += 32 - uBitIndex; // nothing more in this word
            continue;
        }
        uIndex += static_cast<uint32_t>(__builtin_ctz(uRest));
        // The bits past the last flag are 0 and turn to 1 when inverted. With four flags all set,
        // the free search finds bit 4, which is no slot, so the answer is -1.
        return uIndex < m_uNumFlags ? static_cast<int32_t>(uIndex) : -1;
    }
    return -1;
}

int32_t XSpriteSlotList::FindFree() const
{
    // The hinted slot may have been taken since it was freed, so it is tested before use.
    if (m_uFreeHint < m_uNumFlags && !Test(m_uFreeHint))
        return static_cast<int32_t>(m_uFreeHint);
    // FindNext starts one past its argument, so the hint less 1 makes it begin at the hint itself;
    // a hint of 0 passes -1, the start of the list.
    return FindNext(false, static_cast<int32_t>(m_uFreeHint) - 1);
}

// ---------------------------------------------------------------------------
// Descriptor

XBitmapDescriptor::XBitmapDescriptor()
{
    c_States.Acquire();
}

XBitmapDescriptor::~XBitmapDescriptor()
{
    DropLayers();
    c_States.Release();
}

HRESULT XBitmapDescriptor::Write(IXObjectOutputStream* pStream)
{
    // The scene index is reset before writing and again after reading, even after a failed read,
    // so an index from one scene is not carried into another through the archive.
    m_nSceneIndex = -1;
    return XBaseResourceDescriptor::Write(pStream);
}

HRESULT XBitmapDescriptor::Read(IXObjectInputStream* pStream)
{
    const HRESULT hr = XBaseResourceDescriptor::Read(pStream);
    m_nSceneIndex = -1;
    return hr;
}

XPsTexFont* XBitmapDescriptor::GetShader() const
{
    return static_cast<XPsTexFont*>(m_pShader.Get());
}

// EnsureLayer hands the current shader to each shape it makes, so layers that exist already keep
// the earlier one. Set the shader before the first instance is created.
void XBitmapDescriptor::SetShader(XPsTexFont* pShader)
{
    m_pShader.Set(pShader);
}

// Takes frame size, grid, frame count and flags from the original, but divides this descriptor's
// own image size, which is not copied. The shader is not copied either and must be in place for
// the render states set at the end.
HRESULT XBitmapDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    if (!QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return E_FAIL;
    const XBitmapDescriptor* pSource = static_cast<XBitmapDescriptor*>(pOriginal);
    // The flag chooses which pair is given and which is worked out, and so which pair is a divisor
    // and must not be zero.
    const bool bSizeFromGrid = (pSource->m_uFlags & kSpriteFlag_FrameSizeFromGrid) != 0;
    // The frame size and the grid are derived from each other by division:
    // a zero divisor is a damaged resource, refused before anything changes.
    if (bSizeFromGrid ? (pSource->m_uFramesAcross == 0 || pSource->m_uFramesUp == 0)
                      : (pSource->m_uFrameWidth == 0 || pSource->m_uFrameHeight == 0))
    {
        QorGetUnitLogStream(&g_XrmUnit, XUnitContext::kError)
            ->Printf(bSizeFromGrid ? "Bitmap %s: zero frame grid, not loaded\n" : "Bitmap %s: zero frame size, not loaded\n",
                     GetResourceId());
        return E_FAIL;
    }
    m_uFrameWidth = pSource->m_uFrameWidth;
    m_uFrameHeight = pSource->m_uFrameHeight;
    m_uFramesAcross = pSource->m_uFramesAcross;
    m_uFramesUp = pSource->m_uFramesUp;
    m_uNumFrames = pSource->m_uNumFrames;
    m_uFlags = pSource->m_uFlags;
    SetLoaded(true);
    if (bSizeFromGrid)
    {
        // An image of 256 by 128 with a grid of 4 by 2 gives frames of 64 by 64. The division
        // drops any remainder: 100 pixels over 3 frames give 33.
        m_uFrameWidth = static_cast<uint16_t>(m_uImageWidth / m_uFramesAcross);
        m_uFrameHeight = static_cast<uint16_t>(m_uImageHeight / m_uFramesUp);
    }
    else
    {
        // The other way round, frames of 64 by 32 in an image of 256 by 128 give a grid of 4 by 4.
        m_uFramesAcross = static_cast<uint16_t>(m_uImageWidth / m_uFrameWidth);
        m_uFramesUp = static_cast<uint16_t>(m_uImageHeight / m_uFrameHeight);
    }
    // The setters pass the address of m_uFlags on to the shared states, so the three wanted bits
    // are read from a copy taken before the first call.
    const uint16_t uFlags = m_uFlags;
    SetDepthTest((uFlags & kSpriteFlag_DepthTest) != 0);
    SetDepthWrite((uFlags & kSpriteFlag_DepthWrite) != 0);
    SetAdditiveBlend((uFlags & kSpriteFlag_AdditiveBlend) != 0);
    return S_OK;
}

// Only marks the descriptor as loaded; a second call without an Unload between is reported and
// refused.
HRESULT XBitmapDescriptor::Load()
{
    if (!QOR_CHECK(!IsLoaded(), "false"))
        return E_FAIL;
    SetLoaded(true);
    return S_OK;
}

HRESULT XBitmapDescriptor::PostLoad()
{
    return QOR_CHECK(IsLoaded(), "false") ? S_OK : E_FAIL;
}

// Takes the bitmap's groups out of the scene and gives up the two references that EnsureLayer kept
// for each layer. Live instances hold their own reference to the shape, so it outlives this call,
// but it is no longer drawn through the removed group.
void XBitmapDescriptor::DropLayers()
{
    for (int32_t nLayer : m_LayersInUse)
    {
        Layer& layer = m_Layers[static_cast<uint32_t>(nLayer)];
        // The scene may be gone already, in which case there is no root to remove the group from
        // and only the references are dropped.
        if (XInteriorNode* pRoot = LayerRoot(nLayer))
            QOR_CHECK(GrmRemoveChild(pRoot, layer.pGroup), "uChildIndex < uNumChildren");
        if (layer.pGroup)
            layer.pGroup->Release();
        if (layer.pSpriteShape)
            layer.pSpriteShape->Release();
    }
    m_Layers.clear();
    m_LayersInUse.clear();
}

HRESULT XBitmapDescriptor::Unload()
{
    // An Unload without a Load is reported, yet the cleanup still runs; it finds nothing to do if
    // there are no layers.
    QOR_CHECK(IsLoaded(), "m_bLoaded");
    SetLoaded(false);
    DropLayers();
    m_pShader.Set(nullptr);
    return S_OK;
}

HRESULT XBitmapDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    const HRESULT hr = GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
    // ReleaseInstance hides a layer's group when its last sprite goes, so a successful creation
    // has to show it again.
    if (XSUCCEEDED(hr) && *ppInstance)
        GrmSetNodeHidden(GetLayerGroup(static_cast<XBitmapInstance*>(*ppInstance)->GetLayerIndex()), false);
    return hr;
}

HRESULT XBitmapDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    // The layer index must still be set here, and the sprite's slot already cleared:
    // OnFinalRelease sees to both. Otherwise the list would still count this sprite and the group
    // of an empty layer would stay visible.
    const int32_t nLayer = static_cast<XBitmapInstance*>(pInstance)->GetLayerIndex();
    if (const Layer* pLayer = FindLayer(nLayer); pLayer && pLayer->slots.IsEmpty())
        GrmSetNodeHidden(pLayer->pGroup, true);
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

int32_t XBitmapDescriptor::FindFirstInstance()
{
    // The result is the starting position for NextInstance, or -1 if the descriptor has no used
    // instance.
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XBitmapDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

void XBitmapDescriptor::CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                                  uint32_t uCount)
{
    c_Pool.CountPerResource(pDescriptors, pCounters, uCount);
}

// Gives null silently while the bitmap is not loaded, but reports a loaded bitmap that lacks a
// shader or textures.
XOglTextureMap* XBitmapDescriptor::GetTexture()
{
    if (!IsLoaded())
        return nullptr;
    XPsTexFont* pShader = GetShader();
    if (!QOR_CHECK(pShader != nullptr, "m_pShader != 0"))
        return nullptr;
    const uint32_t uNumTextures = pShader->GetTextureCount();
    if (!QOR_CHECK(uNumTextures > 0, "uNumTextures > 0") || !pShader->GetTexture(0))
        return nullptr;
    return QorCast<XOglTextureMap>(static_cast<XContainer*>(pShader->GetTexture(0)->GetTextureMap()));
}

namespace
{
// A replaced image is prepared as the converter prepares bitmaps: formats
// converted, mip-maps built, filters remapped to linear minification and
// magnification with nearest mip-mapping, anisotropy overridden to 1.
void CustomiseTexture(XOglTextureMap* pMap)
{
    XCustomizeTexturesAction* pAction = QorCreateInstance<XCustomizeTexturesAction>();
    if (!pAction)
        return;
    pAction->AddRef();
    pAction->SetConvertFormats(1);
    pAction->SetBuildMipMaps(1);
    pAction->SetRemapFilters(1);
    for (uint32_t nIndex : {1u, 0u})
        pAction->SetMinFilterMap(nIndex, kFilterModeLinear);
    for (uint32_t nIndex : {1u, 0u})
        pAction->SetMagFilterMap(nIndex, kFilterModeLinear);
    for (uint32_t nIndex : {2u, 1u, 0u})
        pAction->SetMipFilterMap(nIndex, kFilterModeNearest);
    pAction->SetOverrideAnisotropy(1);
    pAction->SetMaxAnisotropy(1.0f);
    pAction->Apply(pMap);
    pAction->Release();
}
} // namespace

// Swaps the image under the shader's first texture reference, so sprites that use this shader show
// the new image without being touched. The image is fetched before anything changes, and each
// early exit after that gives its reference back.
HRESULT XBitmapDescriptor::ReplaceImage(const char* pszImage)
{
    if (!IsLoaded())
        return E_FAIL;
    IXResourceManager* pImages = QorGetResourceManager();
    XImage* pImage = nullptr;
    if (!pImages || XFAILED(pImages->GetImage(pszImage, &pImage)) || !pImage)
        return E_FAIL;
    XPsTexFont* pShader = GetShader();
    const uint32_t nNumTextures = pShader ? pShader->GetTextureCount() : 0;
    XPsTextureReference* pReference = nNumTextures > 0 ? pShader->GetTexture(0) : nullptr;
    if (!QOR_CHECK(pReference != nullptr, "nNumTextures > 0"))
    {
        pImage->Release();
        return E_FAIL;
    }
    // A new texture map, so that the renderer makes a new texture object for
    // it; the old one goes with its last user.
    XContainer* pOld = pReference->GetTextureMap();
    // The copy keeps the old map's settings, and the old map itself is left unchanged for others
    // that may still use it.
    XContainer* pCopy = pOld ? pOld->NewCopy() : nullptr;
    XOglTextureMap* pMap = QorDynamicCast<XOglTextureMap>(pCopy);
    if (!pMap)
    {
        if (pCopy)
            pCopy->Release(); // not a texture map of ours: start from a plain one
        pMap = QorCreateInstance<XOglTextureMap>();
        if (!pMap)
        {
            pImage->Release();
            return E_FAIL;
        }
        // This matches the reference that the copy arrives with, so the single Release further
        // down serves both ways of getting a map.
        pMap->AddRef();
    }
    // The copy carries the old map's handle; 0 makes it count as not yet created.
    pMap->m_uApiHandle = 0;
    pMap->m_pTexture.Set(pImage);
    // The map holds the image from here on, so the reference from GetImage can go.
    pImage->Release();
    pReference->m_pTextureMap.Set(pMap);
    pReference->m_bDataModified = true;
    pReference->SetChanged();
    // The flag leaves the new image exactly as it was delivered, without conversion or mip-maps.
    if (!(m_uFlags & kSpriteFlag_KeepReplacedImage))
        CustomiseTexture(pMap);
    pMap->Release();
    pImages->Purge(false);
    return S_OK;
}

HRESULT XBitmapDescriptor::SetDepthWrite(bool bOn)
{
    QOR_CHECK(GetShader() != nullptr, "m_pShader != 0");
    // The state goes to the shader, not to a single sprite, so it shows on each layer whose shape
    // uses that shader.
    c_States.Apply(GetShader(), kSpriteFlag_DepthWrite, bOn, &m_uFlags);
    return S_OK;
}

HRESULT XBitmapDescriptor::SetDepthTest(bool bOn)
{
    QOR_CHECK(GetShader() != nullptr, "m_pShader != 0");
    c_States.Apply(GetShader(), kSpriteFlag_DepthTest, bOn, &m_uFlags);
    return S_OK;
}

HRESULT XBitmapDescriptor::SetAdditiveBlend(bool bOn)
{
    QOR_CHECK(GetShader() != nullptr, "m_pShader != 0");
    c_States.Apply(GetShader(), kSpriteFlag_AdditiveBlend, bOn, &m_uFlags);
    return S_OK;
}

// Moves all sprites of this bitmap on one layer together by setting the matrix of the layer's
// group. The layer is built if it does not exist, so the matrix can be set before the first
// instance is created.
HRESULT XBitmapDescriptor::SetLayerMatrix(const XMatrix43f& matrix, const char* pszLayer)
{
    QOR_CHECK(IsLoaded(), "m_bLoaded");
    const int32_t iLayerIndex = LayerIndexOf(pszLayer);
    if (!QOR_CHECK(iLayerIndex >= 0, "iLayerIndex >= 0") || !EnsureLayer(iLayerIndex))
        return E_FAIL;
    XMatrix* pCore = QorCast<XMatrix>(GetLayerGroup(iLayerIndex)->GetCore());
    if (!pCore)
        return E_FAIL;
    XMatrix::SetMatrix(pCore, &matrix);
    pCore->SetChanged();
    return S_OK;
}

const XBitmapDescriptor::Layer* XBitmapDescriptor::FindLayer(int32_t nLayer) const
{
    // Entries are indexed by scene layer number, so the array has gaps; a null group marks a layer
    // this bitmap does not use.
    if (nLayer < 0 || static_cast<uint32_t>(nLayer) >= m_Layers.size() ||
        !m_Layers[static_cast<uint32_t>(nLayer)].pGroup)
        return nullptr;
    return &m_Layers[static_cast<uint32_t>(nLayer)];
}

XShape* XBitmapDescriptor::GetLayerSpriteShape(int32_t nLayer) const
{
    const Layer* pLayer = FindLayer(nLayer);
    return pLayer ? pLayer->pSpriteShape : nullptr;
}

XGroup* XBitmapDescriptor::GetLayerGroup(int32_t nLayer) const
{
    const Layer* pLayer = FindLayer(nLayer);
    return pLayer ? pLayer->pGroup : nullptr;
}

// The pointer leads into m_Layers. Making another layer may resize the array and dropping the
// layers empties it, so do not keep the pointer across either.
XSpriteSlotList* XBitmapDescriptor::GetLayerSlots(int32_t nLayer)
{
    const Layer* pLayer = FindLayer(nLayer);
    return pLayer ? &m_Layers[static_cast<uint32_t>(nLayer)].slots : nullptr;
}

// Builds the layer's nodes once: a group with a matrix core under the layer's root, and in it a
// shape that joins a sprite set to the bitmap's shader. False means the scene layer is missing or
// a node could not be made, and nothing has been attached.
bool XBitmapDescriptor::EnsureLayer(int32_t nLayer)
{
    if (FindLayer(nLayer))
        return true;
    XInteriorNode* pRoot = LayerRoot(nLayer);
    if (!pRoot)
        return false;
    XGroup* pGroup = QorCreateInstance<XGroup>();
    XMatrix* pCore = QorCreateInstance<XMatrix>();
    XShape* pShape = QorCreateInstance<XShape>();
    XSpriteSet* pSet = QorCreateInstance<XSpriteSet>();
    // Each new node is held during the work and released at the end. After a failure that last
    // release is what frees the nodes that were made.
    for (XContainer* p : std::initializer_list<XContainer*>{pGroup, pCore, pShape, pSet})
        if (p)
            p->AddRef();
    const bool bMade = pGroup && pCore && pShape && pSet;
    if (bMade)
    {
        pGroup->m_strName = XString("Bitmap-") + GetResourceId();
        pGroup->SetCore(pCore);
        pShape->m_pGeometry.Set(pSet);
        pShape->m_pShader.Set(m_pShader.Get());
        pGroup->AddChild(pShape);
        pRoot->AddChild(pGroup);
        pRoot->SetChanged();
        // Layer 5 needs six entries; those skipped on the way are the gaps FindLayer recognises.
        if (m_Layers.size() <= static_cast<uint32_t>(nLayer))
            m_Layers.resize(static_cast<uint32_t>(nLayer) + 1);
        Layer& layer = m_Layers[static_cast<uint32_t>(nLayer)];
        layer.pGroup = pGroup;
        layer.pSpriteShape = pShape;
        // The list starts empty, as does the new sprite set, so slot 0 will be entry 0 of the
        // arrays.
        layer.slots = XSpriteSlotList();
        m_LayersInUse.push_back(nLayer);
        // These two references belong to the layer entry and are given up in DropLayers.
        pGroup->AddRef();
        pShape->AddRef();
    }
    for (XContainer* p : std::initializer_list<XContainer*>{pGroup, pCore, pShape, pSet})
        if (p)
            p->Release();
    return bMade;
}

// Texture coordinates and sizes are parallel arrays with one entry per frame, so both get the same
// length.
HRESULT XBitmapDescriptor::SetFrameCount(uint32_t uCount)
{
    XPsTexFont* pShader = GetShader();
    if (!pShader)
        return E_FAIL;
    QorMFGetWritableData<XCoord2f>(pShader, &XPsTexFont::m_CharCoords, nullptr, uCount);
    QorMFGetWritableData<XVector2f>(pShader, &XPsTexFont::m_CharSizes, nullptr, uCount);
    pShader->SetChanged();
    return S_OK;
}

uint32_t XBitmapDescriptor::GetFrameCount() const
{
    return GetShader() ? GetShader()->m_CharCoords.GetCount() : 0;
}

const XCoord2f* XBitmapDescriptor::GetFrameCoords(uint32_t* pnCount) const
{
    return QorMFGetData<XCoord2f>(GetShader(), &XPsTexFont::m_CharCoords, pnCount);
}

const XVector2f* XBitmapDescriptor::GetFrameSizes(uint32_t* pnCount) const
{
    return QorMFGetData<XVector2f>(GetShader(), &XPsTexFont::m_CharSizes, pnCount);
}

XCoord2f* XBitmapDescriptor::GetWritableFrameCoords(uint32_t* pnCount)
{
    XPsTexFont* pShader = GetShader();
    const uint32_t n = pShader ? pShader->m_CharCoords.GetCount() : 0;
    if (pnCount)
        *pnCount = n;
    // Passing the current count as the new one gives write access without changing the length.
    return pShader ? QorMFGetWritableData<XCoord2f>(pShader, &XPsTexFont::m_CharCoords, nullptr, n) : nullptr;
}

XVector2f* XBitmapDescriptor::GetWritableFrameSizes(uint32_t* pnCount)
{
    XPsTexFont* pShader = GetShader();
    const uint32_t n = pShader ? pShader->m_CharSizes.GetCount() : 0;
    if (pnCount)
        *pnCount = n;
    return pShader ? QorMFGetWritableData<XVector2f>(pShader, &XPsTexFont::m_CharSizes, nullptr, n) : nullptr;
}

// ---------------------------------------------------------------------------
// Instance

XBitmapInstance::~XBitmapInstance()
{
    // Instances live in the pool's array and are destroyed with it, so one still in use at that
    // point is reported.
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
    ReleaseSpriteShape();
}

void XBitmapInstance::ReleaseSpriteShape()
{
    if (m_pSpriteShape)
        m_pSpriteShape->Release();
    m_pSpriteShape = nullptr;
}

namespace
{
// Grows a per-sprite array by one entry; its length before.
template <class T> uint32_t GrowByOne(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField)
{
    uint32_t uOld = 0;
    // The new entry's index is the old length, which Initialise compares across the arrays.
    QorMFGetWritableData<T>(pSet, pField, &uOld, 1, kResizeRelative);
    return uOld;
}

template <class T> T* Entries(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField)
{
    return QorMFGetWritableData<T>(pSet, pField, nullptr, (pSet->*pField).GetCount());
}
} // namespace

// Binds the instance to a layer and to one sprite, then resets that sprite and the cached values.
// Several steps can fail after the descriptor reference is set; the caller then runs
// AbandonInitialise, which gives up the shape and resets the layer index.
HRESULT XBitmapInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    XResourceInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    if (!CheckDescriptorKind(pDescriptor, kRDT_Bitmap, "pDescriptor->GetType() == kRDT_Bitmap"))
        return E_FAIL;
    SetDescriptorRef(pDescriptor);
    XBitmapDescriptor* pBitmap = static_cast<XBitmapDescriptor*>(pDescriptor);
    // The whole string is looked up as the name of one layer, not split into several.
    const int32_t nLayer = LayerIndexOf(pszLayers);
    if (nLayer < 0 || !pBitmap->EnsureLayer(nLayer))
        return E_FAIL;
    m_nLayerIndex = nLayer;
    XShape* pShape = pBitmap->GetLayerSpriteShape(nLayer);
    XSpriteSet* pSpriteSet = QorDynamicCast<XSpriteSet>(pShape->m_pGeometry.Get());
    XSpriteSlotList* pSlots = pBitmap->GetLayerSlots(nLayer);
    if (!QOR_CHECK(pSpriteSet != nullptr, "pSpriteSet != 0"))
        return E_FAIL;
    // Releasing first is harmless even if it is the same shape, as the layer entry holds a
    // reference of its own.
    ReleaseSpriteShape();
    m_pSpriteShape = pShape;
    pShape->AddRef();

    // A freed sprite is reused before the set grows.
    uint32_t uFreeIndex = 0;
    if (const int32_t nFree = pSlots->FindFree(); nFree >= 0)
    {
        uFreeIndex = static_cast<uint32_t>(nFree);
        pSlots->Set(uFreeIndex);
    }
    else
    {
        // No slot is free, so the list and the arrays each grow by one entry, and the new index
        // has to be the same in all of them.
        uFreeIndex = pSlots->Append();
        const uint32_t uFrameCount = GrowByOne<uint8_t>(pSpriteSet, &XSpriteSet::m_FrameNumber);
        const uint32_t uPositionCount = GrowByOne<XCoord3f>(pSpriteSet, &XSpriteSet::m_Position);
        const uint32_t uEnableCount = GrowByOne<uint8_t>(pSpriteSet, &XSpriteSet::m_Enable);
        const uint32_t uSizeCount = GrowByOne<XVector2f>(pSpriteSet, &XSpriteSet::m_Size);
        // Rotations and colours are optional and stay empty until ApplyRotation or SetColour first
        // needs them. While empty they are not grown, and the frame count stands in so that the
        // checks below hold.
        const uint32_t uRotationCount = pSpriteSet->m_Rotation.GetCount() == 0
                                            ? uFrameCount
                                            : GrowByOne<float>(pSpriteSet, &XSpriteSet::m_Rotation);
        const uint32_t uColorCount = pSpriteSet->m_Color.GetCount() == 0
                                         ? uFrameCount
                                         : GrowByOne<XColor4ub>(pSpriteSet, &XSpriteSet::m_Color);
        QOR_CHECK(uFreeIndex == uFrameCount, "uFreeIndex == uFrameCount");
        QOR_CHECK(uRotationCount == uFrameCount, "uRotationCount == uFrameCount");
        QOR_CHECK(uColorCount == uFrameCount, "uColorCount == uFrameCount");
        QOR_CHECK(uPositionCount == uFrameCount, "uPositionCount == uFrameCount");
        QOR_CHECK(uEnableCount == uFrameCount, "uEnableCount == uFrameCount");
        QOR_CHECK(uSizeCount == uFrameCount, "uSizeCount == uFrameCount");
    }
    // The index is stored in 16 bits, so 65535 is the last one accepted; 65536 would come out as 0
    // and drive another sprite.
    if (!QOR_CHECK(uFreeIndex <= static_cast<uint16_t>(-1), "uFreeIndex <= (uint16)-1") ||
        uFreeIndex >= pSpriteSet->m_FrameNumber.GetCount() || uFreeIndex >= pSpriteSet->m_Size.GetCount())
        return E_FAIL;
    m_uSpriteIndex = static_cast<uint16_t>(uFreeIndex);

    // Sizes are kept as half the frame: a frame of 64 by 32 gives 32 and 16.
    const XVector2f size = {pBitmap->GetFrameWidth() * 0.5f, pBitmap->GetFrameHeight() * 0.5f};
    // A reused slot still holds the values of its previous owner, so each array that has an entry
    // for it is written.
    Entries<uint8_t>(pSpriteSet, &XSpriteSet::m_FrameNumber)[uFreeIndex] = 0;
    Entries<XCoord3f>(pSpriteSet, &XSpriteSet::m_Position)[uFreeIndex] = {0, 0, 0};
    Entries<uint8_t>(pSpriteSet, &XSpriteSet::m_Enable)[uFreeIndex] = 1;
    Entries<XVector2f>(pSpriteSet, &XSpriteSet::m_Size)[uFreeIndex] = size;
    if (uFreeIndex < pSpriteSet->m_Rotation.GetCount())
        Entries<float>(pSpriteSet, &XSpriteSet::m_Rotation)[uFreeIndex] = 0.0f;
    if (uFreeIndex < pSpriteSet->m_Color.GetCount())
        Entries<XColor4ub>(pSpriteSet, &XSpriteSet::m_Color)[uFreeIndex] = {255, 255, 255, 255};
    // Undoes the hiding done when the set's last sprite was released.
    GrmSetNodeHidden(pSpriteSet, false);
    pSpriteSet->SetChanged();
    pSpriteSet->m_uArraysModified = 1;

    // The cached values must equal what was just written. SetColour and SetFrame skip a value that
    // matches the cache, so a colour left from an earlier use would keep the sprite white when
    // that colour is set again.
    m_Scale = {size.x, size.y, 0.0f};
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_uFlags |= kFlagVisible;
    m_Colour = {255, 255, 255, 255};
    m_uFrame = 0;
    m_pParent = nullptr;
    return S_OK;
}

void XBitmapInstance::AbandonInitialise()
{
    ReleaseSpriteShape();
    m_nLayerIndex = -1;
    XResourceInstance::AbandonInitialise();
}

// Disables the sprite, frees its slot and returns the instance to the pool. The slot goes first,
// so that ReleaseInstance can tell whether the layer is empty; shape, descriptor and layer index
// go last, because the steps before still read them.
HRESULT XBitmapInstance::OnFinalRelease()
{
    const HRESULT hr = XResourceInstance::OnFinalRelease();
    XSpriteSet* pSpriteSet = m_pSpriteShape ? QorDynamicCast<XSpriteSet>(m_pSpriteShape->m_pGeometry.Get()) : nullptr;
    if (pSpriteSet)
    {
        const uint32_t uEnableCount = pSpriteSet->m_Enable.GetCount();
        // The entry is switched off, not removed: removal would shift the indices that other
        // instances hold.
        if (QOR_CHECK(m_uSpriteIndex < uEnableCount, "m_uSpriteIndex < uEnableCount"))
            Entries<uint8_t>(pSpriteSet, &XSpriteSet::m_Enable)[m_uSpriteIndex] = 0;
        pSpriteSet->SetChanged();
        pSpriteSet->m_uArraysModified = 1;
    }
    XBitmapDescriptor* pBitmap = static_cast<XBitmapDescriptor*>(m_pDescriptor);
    // Null if the descriptor has dropped its layers in the meantime; the instance is still
    // returned to the pool.
    XSpriteSlotList* pSlots = pBitmap ? pBitmap->GetLayerSlots(m_nLayerIndex) : nullptr;
    if (pSlots)
        pSlots->Clear(m_uSpriteIndex);
    if (pBitmap)
        pBitmap->ReleaseInstance(this);
    if (pSlots && pSlots->IsEmpty())
        GrmSetNodeHidden(pSpriteSet, true);
    ReleaseSpriteShape();
    ClearDescriptor();
    m_nLayerIndex = -1;
    return hr;
}

// The sprite set behind the instance's shape, or null after a report; the Apply methods turn that
// null into E_FAIL.
XSpriteSet* XBitmapInstance::SpriteSet() const
{
    XContainer* pNode = m_pSpriteShape ? m_pSpriteShape->m_pGeometry.Get() : nullptr;
    if (!QOR_CHECK(QorIsKindOf<XSpriteSet>(pNode), "pSpriteSet->GetClass()->IsKindOf( (&XSpriteSet::c_class) )"))
        return nullptr;
    return static_cast<XSpriteSet*>(pNode);
}

namespace
{
// The sprite's entry of a per-sprite array, checked against its length;
// the node marked changed.
template <class T>
T* SpriteEntry(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField, uint32_t uSprite, const char* pszCheck)
{
    if (!pSet || !QorCheck((pSet->*pField).GetCount() > uSprite, __FILE__, __LINE__, pszCheck))
        return nullptr;
    // Marks the set before the value is in place, so a caller must write through the pointer at
    // once; nothing marks a later write.
    pSet->SetChanged();
    pSet->m_uArraysModified = 1;
    return &Entries<T>(pSet, pField)[uSprite];
}
} // namespace

HRESULT XBitmapInstance::ApplyPosition(const XVector3f& v)
{
    XCoord3f* p = SpriteEntry<XCoord3f>(SpriteSet(), &XSpriteSet::m_Position, m_uSpriteIndex,
                                        "uPositionCount > m_uSpriteIndex");
    if (!p)
        return E_FAIL;
    *p = {v.x, v.y, v.z};
    return S_OK;
}

HRESULT XBitmapInstance::ApplyRotation(const XVector3f& v)
{
    XSpriteSet* pSet = SpriteSet();
    if (!pSet)
        return E_FAIL;
    // The first rotation in a set creates the array for all its sprites, filled with 0 so that the
    // others stay as they are. The frame array gives the length because it has an entry for each
    // sprite from the start.
    if (pSet->m_Rotation.GetCount() == 0)
    {
        const uint32_t uSprites = pSet->m_FrameNumber.GetCount();
        float* pRotations = QorMFGetWritableData<float>(pSet, &XSpriteSet::m_Rotation, nullptr, uSprites);
        for (uint32_t i = 0; pRotations && i < uSprites; ++i)
            pRotations[i] = 0.0f;
    }
    float* p = SpriteEntry<float>(pSet, &XSpriteSet::m_Rotation, m_uSpriteIndex, "uRotationCount > m_uSpriteIndex");
    if (!p)
        return E_FAIL;
    // A rotation that is not a number would spread through the sprite's
    // corners into the whole batch: it counts as none.
    *p = std::isfinite(v.z) ? v.z : 0.0f;
    return S_OK;
}

HRESULT XBitmapInstance::ApplyScale(const XVector3f& v)
{
    // Only x and y count, and they are half sizes like those Initialise writes.
    XVector2f* p = SpriteEntry<XVector2f>(SpriteSet(), &XSpriteSet::m_Size, m_uSpriteIndex,
                                          "uScaleCount > m_uSpriteIndex");
    if (!p)
        return E_FAIL;
    *p = {v.x, v.y};
    return S_OK;
}

HRESULT XBitmapInstance::ApplyVisible(bool bVisible)
{
    // Hiding leaves the slot taken: the slot list, not this array, decides whether an entry may be
    // reused.
    uint8_t* p = SpriteEntry<uint8_t>(SpriteSet(), &XSpriteSet::m_Enable, m_uSpriteIndex,
                                      "uEnableCount > m_uSpriteIndex");
    if (!p)
        return E_FAIL;
    *p = bVisible ? 1 : 0;
    return S_OK;
}

// Splits a matrix into the angle, position and size that a sprite can hold. The first row is the
// image's x axis, the second its y axis and the fourth its place; the third row is not used.
HRESULT XBitmapInstance::ApplyMatrix(const XMatrix43f& matrix)
{
    const float ax = matrix.m11, ay = matrix.m12;
    const float bx = matrix.m21, by = matrix.m22, bz = matrix.m23;
    float fAngle = 0.0f;
    if (ax != 0.0f)
    {
        // The arctangent covers only the half turn where ax is positive, so half a turn is added
        // for a negative ax. For ax = -1 and ay = -1 the quotient is 1, giving 45 degrees, and the
        // sum is 225.
        fAngle = std::atan(ay / ax);
        if (ax < 0.0f)
            fAngle += 3.1415927f;
    }
    else if (ay == 0.0f)
        return ApplyScale({0, 0, 0});
    else
        fAngle = ay > 0.0f ? 1.5707964f : -1.5707964f;
    // The sprite's angle runs against the matrix's: ax = 0 with ay = 2 gives 1.5707964 and is
    // applied as -1.5707964.
    HRESULT hr = ApplyRotation({0, 0, -fAngle});
    if (XFAILED(hr))
        return hr;
    hr = ApplyPosition({matrix.m41, matrix.m42, matrix.m43});
    if (XFAILED(hr))
        return hr;
    // The row lengths become the half sizes directly: a first row of 3, 4, 0 gives 5.
    const float fLengthA = std::sqrt(ax * ax + ay * ay + matrix.m13 * matrix.m13);
    float fLengthB = std::sqrt(bx * bx + by * by + bz * bz);
    // A mirrored image (its y axis turned against its x axis) draws with a
    // negative height.
    if (!(by * ax - bx * ay > 0.0f))
        fLengthB = -fLengthB;
    // The sign comes from by * ax - bx * ay: with ax = 1, by = -1 and the others 0 it is -1, so
    // the height is negated. A result of 0 counts as mirrored too.
    return ApplyScale({fLengthA, fLengthB, 0.0f});
}

HRESULT XBitmapInstance::SetColour(const XColor4ub& colour)
{
    // Initialise sets both cache and sprite to white, so setting white on a fresh instance ends
    // here and creates no colour array.
    if (colour.r == m_Colour.r && colour.g == m_Colour.g && colour.b == m_Colour.b && colour.a == m_Colour.a)
        return S_OK;
    m_Colour = colour;
    XSpriteSet* pSet = SpriteSet();
    if (!pSet)
        return E_FAIL;
    // The first other colour gives each sprite of the set a white entry, then only this sprite's
    // entry changes. With three sprites and a colour for index 1, entries 0 and 2 stay white.
    if (pSet->m_Color.GetCount() == 0)
    {
        const uint32_t uSprites = pSet->m_FrameNumber.GetCount();
        XColor4ub* pColours = QorMFGetWritableData<XColor4ub>(pSet, &XSpriteSet::m_Color, nullptr, uSprites);
        for (uint32_t i = 0; pColours && i < uSprites; ++i)
            pColours[i] = {255, 255, 255, 255};
    }
    if (XColor4ub* p = SpriteEntry<XColor4ub>(pSet, &XSpriteSet::m_Color, m_uSpriteIndex, "uColorCount > m_uSpriteIndex"))
        *p = colour;
    return S_OK;
}

HRESULT XBitmapInstance::SetFrame(uint8_t uFrame)
{
    // An unchanged frame returns early, so the set is not marked as modified for nothing.
    if (uFrame == m_uFrame)
        return S_OK;
    m_uFrame = uFrame;
    if (uint8_t* p = SpriteEntry<uint8_t>(SpriteSet(), &XSpriteSet::m_FrameNumber, m_uSpriteIndex,
                                          "uFrameCount > m_uSpriteIndex"))
        *p = uFrame;
    return S_OK;
}

XOglTextureMap* XBitmapInstance::GetTextureMap() const
{
    // Instances on one layer share the shape, so they share its texture map as well.
    return GrmShapeTextureMap(m_pSpriteShape);
}

XImage* XBitmapInstance::GetTextureImage() const
{
    return GrmShapeTextureImage(m_pSpriteShape);
}
