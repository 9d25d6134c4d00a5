// The transparency actions.
#include "xs/XS_Transparency.h"

#include <cstring>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"

// Both actions work through method tables keyed by class and pass results upward in one field,
// m_uMode: a child's method writes it and the parent reads it once the traversal returns. In the
// update action, images, colour sets and blend modes set the field, while shaders, fonts and
// geometry sets store it. A shape then merges the result of its shader with that of its geometry
// and may switch to a shader variant. The init action starts from the modes already stored and
// edits each simple shader's attribute list. Variants last for one application, from Begin to End.
QOR_IMPLEMENT_ACTION(XUpdateTransparencyAction, XAction, &CLSID_XUpdateTransparencyAction, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XInitTransparencyAction, XAction, &CLSID_XInitTransparencyAction, &g_XSUnit)

namespace
{
constexpr uint32_t kOpaque = 0, kBlended = 1, kTested = 2;

XUpdateTransparencyAction* Update(XActionBase* pAction)
{
    // The cast is unchecked. It holds because the functions that call it are reached only through
    // this action's own method table.
    return static_cast<XUpdateTransparencyAction*>(pAction);
}

XInitTransparencyAction* Init(XActionBase* pAction)
{
    return static_cast<XInitTransparencyAction*>(pAction);
}

HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    // An absent child counts as success and leaves m_uMode as the caller set it, so a font page
    // without a texture ends up opaque unless blending is forced.
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

// What a visited object stores: blended when forced, else what was found.
uint32_t Found(XActionBase* pAction)
{
    return Update(pAction)->m_bForceBlended ? kBlended : Update(pAction)->m_uMode;
}

// A shader, font or font page: the mode found under it, stored on success.
HRESULT ShaderLikeMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Reset first, because m_uMode still holds what the previously visited object left there.
    Update(pAction)->m_uMode = kOpaque;
    const HRESULT hr = QorStandardMethod(pAction, pCtr);
    // After a failure the old mode stays, since only some of the children may have been seen.
    // m_uMode itself is left set, because ShapeMethod reads it next.
    if (hr >= 0)
        static_cast<XShader*>(pCtr)->SetTransparencyMode(Found(pAction));
    return hr;
}

// The page visits its texture directly instead of through the standard method, so only that
// texture and the force switch decide its mode.
HRESULT FontPageMethod(XActionBase* pAction, XContainer* pCtr)
{
    XMultiTexFontPage* pPage = static_cast<XMultiTexFontPage*>(pCtr);
    Update(pAction)->m_uMode = kOpaque;
    const HRESULT hr = Visit(pAction, pPage->m_pTexture.Get());
    if (hr >= 0)
        pPage->SetTransparencyMode(Found(pAction));
    return hr;
}

// The computed class is stored as a mode without conversion, so ComputeAlphaClass has to use the
// numbering of kOpaque, kBlended and kTested.
HRESULT ImageMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Once something is blended, nothing below can make it less so.
    if (Update(pAction)->m_uMode != kBlended)
        Update(pAction)->m_uMode = XImage::ComputeAlphaClass(static_cast<XImage*>(pCtr));
    return S_OK;
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    Update(pAction)->m_uMode = kOpaque;
    const HRESULT hr = QorStandardMethod(pAction, pCtr);
    // Unlike a shader, a geometry set stores its mode even when the traversal failed; the caller
    // still gets the error.
    static_cast<XGeoSet*>(pCtr)->SetTransparencyMode(Found(pAction));
    return hr;
}

// Vertex colours of an interleaved set: a 32-bit colour whose alpha byte
// is below 255, or a 4444 colour whose alpha nibble is below 15, blends.
bool InterleavedColoursBlend(XInterleavedGeoSet* pGeo)
{
    constexpr uint32_t kColor4ub = 1, kColor4444 = 3;
    const uint32_t eFormat = pGeo->m_eColorFormat;
    if (eFormat != kColor4ub && eFormat != kColor4444)
        return false;
    const uint32_t uSize = eFormat == kColor4ub ? 4 : 2;
    uint32_t nBytes = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pGeo, &XInterleavedGeoSet::m_VertexData, &nBytes);
    // Widened to 64 bits so that vertex number times stride cannot wrap round to a small offset
    // and pass the bounds test below.
    const uint64_t uStride = pGeo->m_uStride, uOffset = pGeo->m_uColorOffset;
    for (uint64_t v = 0; v < pGeo->m_uNumVertices; ++v)
    {
        const uint64_t uAt = v * uStride + uOffset;
        // The vertex data is outside input: a colour past its end is not read.
        if (uAt + uSize > nBytes)
            break;
        if (eFormat == kColor4ub)
        {
            // Copied bytewise because a colour need not start on a 4-byte boundary. Read as a
            // little-endian word, alpha is the top byte, so one comparison decides: 0xFEFFFFFF
            // blends and 0xFF000000 does not. In the 4444 branch 0xEFFF blends and 0xF000 does
            // not.
            uint32_t uColour = 0;
            std::memcpy(&uColour, pData + uAt, 4);
            if (uColour < 0xFF000000u)
                return true;
        }
        else if ((pData[uAt] | (pData[uAt + 1] << 8)) < 0xF000)
            return true;
    }
    return false;
}

HRESULT InterleavedGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XInterleavedGeoSet* pGeo = static_cast<XInterleavedGeoSet*>(pCtr);
    // The colours are scanned before the children are visited, so the traversal starts from their
    // result and not from opaque.
    Update(pAction)->m_uMode = InterleavedColoursBlend(pGeo) ? kBlended : kOpaque;
    const HRESULT hr = QorStandardMethod(pAction, pCtr);
    pGeo->SetTransparencyMode(Found(pAction));
    return hr;
}

// The scan shared by both colour set classes; bBlends judges one element. It stops at the first
// element that blends, an empty set is opaque, and with forced blending the elements are not read
// at all.
template <class Set, class Element, class Test>
HRESULT ColourSetMethod(XActionBase* pAction, XContainer* pCtr, Test bBlends)
{
    XUpdateTransparencyAction* pSelf = Update(pAction);
    if (pSelf->m_bForceBlended)
    {
        pSelf->m_uMode = kBlended;
        return S_OK;
    }
    uint32_t n = 0;
    const Element* p = QorMFGetData<Element>(static_cast<Set*>(pCtr), &Set::m_Elements, &n);
    pSelf->m_uMode = kOpaque;
    for (uint32_t i = 0; i < n; ++i)
        if (bBlends(p[i]))
        {
            pSelf->m_uMode = kBlended;
            break;
        }
    return S_OK;
}

HRESULT Color4fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Anything but exactly 1.0 blends, an alpha above 1 included.
    return ColourSetMethod<XColor4fSet, XColor4f>(pAction, pCtr, [](const XColor4f& c) { return c.a != 1.0f; });
}

HRESULT Color4ubSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    // 254 still counts as opaque: exporters round full alpha down by one.
    return ColourSetMethod<XColor4ubSet, XColor4ub>(pAction, pCtr, [](const XColor4ub& c) { return c.a <= 253; });
}

HRESULT BlendModeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XBlendModeGL* pBlend = static_cast<XBlendModeGL*>(pCtr);
    // A factor of one on either side makes the shader blended whatever its images hold. Other
    // pairs leave m_uMode alone: source alpha with one minus source alpha stays opaque as long as
    // the images are opaque.
    if (Update(pAction)->m_bForceBlended || pBlend->m_eSourceFactor == kBlendFactorOne ||
        pBlend->m_eDestFactor == kBlendFactorOne)
        Update(pAction)->m_uMode = kBlended;
    return S_OK;
}

// The shader and the geometry are traversed one after the other, each from a fresh opaque mode,
// and merged afterwards. A shape without a shader returns early and keeps its old mode bits.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XUpdateTransparencyAction* pSelf = Update(pAction);
    XShape* pShape = static_cast<XShape*>(pCtr);
    pSelf->m_uMode = kOpaque;
    XContainer* pShader = pShape->m_pShader.Get();
    if (!pShader)
        return S_OK;
    // Held: the shape may be re-pointed to a variant below.
    pShader->AddRef();
    HRESULT hr = S_OK;
    // An environment map shader is not traversed and counts as opaque, so without forced blending
    // the geometry alone decides.
    if (!QorIsKindOf<XEnvironmentMapShader>(pShader))
        hr = QorApplyAction(pAction, pShader);
    // Saved now, because visiting the geometry overwrites m_uMode.
    const uint32_t uShaderMode = pSelf->m_uMode;
    uint32_t uGeometryMode = uShaderMode;
    // With a multi-texture shader the geometry is not visited, and the shader's mode is used for
    // both.
    if (hr >= 0 && !QorIsKindOf<XMultiTexShader>(pShader))
    {
        pSelf->m_uMode = kOpaque;
        hr = Visit(pAction, pShape->m_pGeometry.Get());
        uGeometryMode = pSelf->m_uMode;
    }
    // Shapes with one of these shader instances keep the mode bits they came with.
    if (hr >= 0 && !QorIsKindOf<XSlShaderInstance>(pShader) && !QorIsKindOf<XPsShaderInstance>(pShader))
    {
        uint32_t uMode = kOpaque;
        // Blended wins over tested and tested over opaque. The numbers do not follow that rank, so
        // a plain maximum would fail: a tested shader (2) with blended geometry (1) must give 1,
        // not 2.
        if (pSelf->m_bForceBlended || uShaderMode == kBlended || uGeometryMode == kBlended)
            uMode = kBlended;
        else if (uShaderMode == kTested || uGeometryMode == kTested)
            uMode = kTested;
        // The mask 6 covers bits 1 and 2, so the other flags survive: mode 1 is stored as 0x2 and
        // mode 2 as 0x4.
        pShape->m_uFlags = (pShape->m_uFlags & ~6u) | (uMode << 1);
    }
    XSimpleShader* pSimple = QorDynamicCast<XSimpleShader>(pShader);
    if (hr >= 0 && pSimple)
    {
        // The target is read back from the flags because the branch above may not have run. Two
        // bits can also hold 3, which is no mode and which ListOf would take for blended.
        const uint32_t uFrom = pSimple->GetTransparencyMode(), uTo = (pShape->m_uFlags >> 1) & 3u;
        if (uFrom == 3 || uTo == 3)
        {
            QOR_CHECK(false, "false");
            hr = E_FAIL;
        }
        else if (uFrom != uTo)
        {
            XSimpleShader* pVariant = pSelf->GetVariant(pSimple, uFrom, uTo);
            if (pVariant)
                pShape->m_pShader.Set(pVariant);
        }
    }
    // Each path after the AddRef has to reach this line; an early return in between would leak the
    // shader.
    pShader->Release();
    return hr;
}

const XMethodBinding c_XUpdateTransparencyActionMethods[] = {
    {&XSimpleShader::c_clsid, &ShaderLikeMethod, 1, 0},
    {&XImage::c_clsid, &ImageMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XInterleavedGeoSet::c_clsid, &InterleavedGeoSetMethod, 1, 0},
    {&XColor4fSet::c_clsid, &Color4fSetMethod, 1, 0},
    {&XColor4ubSet::c_clsid, &Color4ubSetMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XMultiTexFont::c_clsid, &ShaderLikeMethod, 1, 0},
    {&XMultiTexFontPage::c_clsid, &FontPageMethod, 1, 0},
    {&XBlendModeGL::c_clsid, &BlendModeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XUpdateTransparencyAction, &CLSID_XUpdateTransparencyAction, c_XUpdateTransparencyActionMethods)

// ---------------------------------------------------------------------------
// Update action

XUpdateTransparencyAction::~XUpdateTransparencyAction()
{
    ClearVariants();
}

void XUpdateTransparencyAction::ClearVariants()
{
    // The index is emptied along with the lists, since it holds bare pointers and list positions
    // that mean nothing once the references are gone.
    for (uint32_t i = 0; i < 3; ++i)
    {
        for (XSimpleShader* p : m_Variants[i])
            p->Release();
        m_Variants[i].clear();
        m_Index[i].clear();
    }
}

HRESULT XUpdateTransparencyAction::Begin(XContainer*)
{
    ClearVariants();
    return S_OK;
}

HRESULT XUpdateTransparencyAction::End(XContainer*)
{
    ClearVariants();
    return S_OK;
}

HRESULT XUpdateTransparencyAction::SetForceBlended(uint8_t bForce)
{
    m_bForceBlended = bForce;
    return S_OK;
}

// The result is borrowed: its list holds the reference until ClearVariants. The first request for
// a shader fills one entry in each list. An opaque shader met first becomes entry 0 of list 0,
// with its tested copy at entry 0 of list 1 and its blended copy at entry 0 of list 2.
XSimpleShader* XUpdateTransparencyAction::GetVariant(XSimpleShader* pShader, uint32_t uFrom, uint32_t uTo)
{
    const uint32_t nFrom = ListOf(uFrom);
    auto it = m_Index[nFrom].find(pShader);
    if (it != m_Index[nFrom].end())
        return m_Variants[ListOf(uTo)][it->second];
    // The lists grow together, so one index names all three variants.
    const uint32_t nEntry = static_cast<uint32_t>(m_Variants[nFrom].size());
    for (uint32_t uMode : {kOpaque, kTested, kBlended})
    {
        XSimpleShader* pEntry = pShader;
        if (uMode != uFrom)
        {
            pEntry = QorCreateInstance<XSimpleShader>();
            if (!pEntry)
                return nullptr;
            pEntry->CopyFrom(pShader);
            // Set after the copy, so that copied flags cannot overwrite the variant's own mode.
            pEntry->SetTransparencyMode(uMode);
        }
        // The source shader is referenced too. While the list holds it, its address cannot be
        // reused by another shader and found under the old key.
        pEntry->AddRef();
        m_Variants[ListOf(uMode)].push_back(pEntry);
        // An existing key is kept by emplace, so a shader listed twice stays tied to its first
        // entry.
        m_Index[ListOf(uMode)].emplace(pEntry, nEntry);
    }
    return m_Variants[ListOf(uTo)][nEntry];
}

// ---------------------------------------------------------------------------
// Init action

namespace
{
// Puts the attribute into the shader's list in place of the first of its
// class (or a derived class), else at the end.
void SetOn(XSimpleShader* pShader, XAttribute* pAttribute)
{
    // A shared attribute that could not be created is null, and the shader is then left as it is.
    if (pAttribute)
        QorMFReplaceOrAppendByClass(pShader, &XSimpleShader::m_Attributes, pAttribute);
}

template <class T>
T* FirstOf(XSimpleShader* pShader)
{
    const uint32_t i = QorMFFindByClass(pShader, &XSimpleShader::m_Attributes, &T::c_class);
    if (i == kQorMFNotFound)
        return nullptr;
    return static_cast<T*>(static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[i]));
}

bool IsAdditive(const XBlendModeGL* pBlend)
{
    // A missing blend mode is not additive, so the result of FirstOf can be passed in untested.
    return pBlend && pBlend->m_eDestFactor == kBlendFactorOne && pBlend->m_eSourceFactor == kBlendFactorSrcAlpha;
}

HRESULT ShaderSetUpMethod(XActionBase* pAction, XContainer* pCtr)
{
    XInitTransparencyAction* pSelf = Init(pAction);
    XSimpleShader* pShader = static_cast<XSimpleShader*>(pCtr);
    pSelf->m_uMode = pShader->GetTransparencyMode();
    // Only an opaque shader is traversed: its images may raise m_uMode through
    // StoredImageModeMethod, and the branches below then act on the raised mode.
    if (pSelf->m_uMode == kOpaque)
    {
        const HRESULT hr = QorStandardMethod(pAction, pCtr);
        if (hr < 0)
            return hr;
    }
    if (pSelf->m_uMode == kBlended)
    {
        // A blend mode the shader already has is kept; depth writes are switched off either way.
        if (!FirstOf<XBlendModeGL>(pShader))
            SetOn(pShader, pSelf->GetShared(XInitTransparencyAction::kBlend));
        SetOn(pShader, pSelf->GetShared(XInitTransparencyAction::kNoDepthWrite));
    }
    else if (pSelf->m_uMode == kTested && !FirstOf<XAlphaTest>(pShader))
    {
        // An existing blend mode selects the test: the soft one for additive blending, otherwise
        // the hard one.
        if (XBlendModeGL* pBlend = FirstOf<XBlendModeGL>(pShader))
            SetOn(pShader, pSelf->GetShared(IsAdditive(pBlend) ? XInitTransparencyAction::kSoftAlphaTest
                                                               : XInitTransparencyAction::kHardAlphaTest));
        // This is the case of a shader without a blend mode. One that has a blend mode received
        // its test just above, so its blend mode is not replaced by the opaque one.
        if (!FirstOf<XAlphaTest>(pShader))
        {
            SetOn(pShader, pSelf->GetShared(XInitTransparencyAction::kHardAlphaTest));
            SetOn(pShader, pSelf->GetShared(XInitTransparencyAction::kOpaqueBlend));
        }
    }
    // Additive alpha adds light: it never writes depth, whatever its mode.
    if (IsAdditive(FirstOf<XBlendModeGL>(pShader)))
    {
        SetOn(pShader, pSelf->GetShared(XInitTransparencyAction::kNoDepthWrite));
        pSelf->m_uMode = kBlended;
    }
    pShader->SetTransparencyMode(pSelf->m_uMode);
    return S_OK;
}

HRESULT StoredImageModeMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Takes the kind stored on the image, where the update action computes it anew.
    Init(pAction)->m_uMode = static_cast<XImage*>(pCtr)->GetAlphaKind();
    return S_OK;
}

const XMethodBinding c_XInitTransparencyActionMethods[] = {
    {&XSimpleShader::c_clsid, &ShaderSetUpMethod, 1, 0},
    {&XImage::c_clsid, &StoredImageModeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};

// The attribute as the pool hands it out: the pooled equal one, or this one
// (now pooled); this one when there is no pool or it answers nothing.
XAttribute* Pooled(XAttribute* pAttribute)
{
    // One reference goes in and one comes out: the result of ShareAttribute is treated as already
    // referenced, so the reference to the original is dropped in exchange.
    IXResourceManager* pManager = QorGetResourceManager();
    XAttribute* pShared = pManager ? pManager->ShareAttribute(pAttribute) : nullptr;
    if (!pShared)
        return pAttribute;
    pAttribute->Release();
    return pShared;
}

template <class T, class F>
XAttribute* MakeShared(F fSetUp)
{
    T* p = QorCreateInstance<T>();
    if (!p)
        return nullptr;
    p->AddRef();
    // The fields are filled in before pooling, because the pool matches attributes by equality and
    // a pooled object may serve other shaders too.
    fSetUp(p);
    // The setters mark a changed object; these are set up field by field.
    p->SetChanged();
    return Pooled(p);
}
} // namespace

QOR_ACTION_METHODS(XInitTransparencyAction, &CLSID_XInitTransparencyAction, c_XInitTransparencyActionMethods)

XInitTransparencyAction::XInitTransparencyAction()
{
    m_apShared[kBlend] = MakeShared<XBlendModeGL>([](XBlendModeGL* p) {
        p->m_eSourceFactor = kBlendFactorSrcAlpha;
        p->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    });
    m_apShared[kOpaqueBlend] = MakeShared<XBlendModeGL>([](XBlendModeGL* p) {
        p->m_eSourceFactor = kBlendFactorOne;
        p->m_eDestFactor = kBlendFactorZero;
        // The render-state manager skips it: it only marks the shader.
        p->SetInternalFlags(p->GetInternalFlags() | 0x04);
    });
    m_apShared[kNoDepthWrite] = MakeShared<XZBufferWriteEnable>([](XZBufferWriteEnable* p) { p->m_bEnable = false; });
    // Passes alpha above 0.1: of 8-bit values, 26 (0.102) passes and 25 (0.098) is cut.
    m_apShared[kSoftAlphaTest] = MakeShared<XAlphaTest>([](XAlphaTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = kCompareFunctionGreater;
        p->m_fRefValue = 0.1f;
    });
    // Passes full alpha only: 254 of 255 is 0.996 and is cut.
    m_apShared[kHardAlphaTest] = MakeShared<XAlphaTest>([](XAlphaTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = kCompareFunctionGreaterEqual;
        p->m_fRefValue = 1.0f;
    });
    m_pUpdate = QorCreateInstance<XUpdateTransparencyAction>();
    if (m_pUpdate)
        m_pUpdate->AddRef();
}

XInitTransparencyAction::~XInitTransparencyAction()
{
    for (XAttribute*& p : m_apShared)
        if (p)
            p->Release();
    if (m_pUpdate)
        m_pUpdate->Release();
}
