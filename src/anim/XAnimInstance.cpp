// The animation instance: binding attributes to fields, blending the clips
// and writing the blended values.
#include "anim/XAnimInstance.h"

#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMathFieldDescriptor.h"
#include "xs/XS_Core.h"
#include "xs/XS_Search.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"

// Drives scene-graph fields from the curves of a clip library. A library has to be set before
// binding, and binding before an update; binding resolves each library attribute to a target
// object, a field descriptor and a component. An update clears the sums, adds up the curve values
// of the weighted clips per attribute, refreshes the marks of driven attributes when they are
// stale, and writes the marked ones. Bindings, values, weights and marks are parallel arrays
// indexed by attribute, while clip states are indexed by clip.
QOR_IMPLEMENT_CLASS(XAnimInstance, XAnimInstance, &CLSID_XAnimInstance, &g_XSAnimUnit)

namespace
{
// The container the path names below the root, through the search action;
// null when it finds nothing.
XContainer* FindBelow(IXSearchAction* pSearch, XContainer* pRoot, const char* pszPath)
{
    // Apply has to return exactly S_OK; any other success code also counts as nothing found.
    if (!pSearch || !pRoot || XFAILED(pSearch->SetSearchName(pszPath)) || pSearch->Apply(pRoot) != S_OK)
        return nullptr;
    return pSearch->GetResult();
}

// The field list of a container's class, entry n, or null.
XFieldDescriptor* FieldOf(XContainer* pTarget, uint32_t n)
{
    const std::vector<XFieldDescriptor*>& list = pTarget->GetContainerClass()->GetFieldList();
    // The index comes from the library's attribute, not from the class, so it is bounded here
    // before use.
    return n < list.size() ? list[n] : nullptr;
}

template <class T>
T* ElementAt(const QorMFMember& member, uint32_t i)
{
    if (i >= member.GetCount())
        return nullptr;
    return QorDynamicCast<T>(static_cast<XContainer*>(member.Elements<IXSerializable*>()[i]));
}

// The object an attribute's flags choose on its node: the group's core,
// the colour set of the shape's geometry, the texture generator of the
// first texture stage of the shape's shader, or the node itself. Null when
// the node lacks the part its flags need.
XContainer* TargetOf(XContainer* pNode, uint16_t uFlags, bool bDirect)
{
    // The flags are tested in a fixed order, so the core wins over the colour set when both are
    // set. A direct binding still honours these two but skips the texture generator.
    if (uFlags & XAnimInstance::kFlagCore)
    {
        XGroup* pGroup = QorCast<XGroup>(pNode);
        return pGroup ? pGroup->m_pCore.Get() : nullptr;
    }
    if (uFlags & XAnimInstance::kFlagColorSet)
    {
        XShape* pShape = QorCast<XShape>(pNode);
        XGeoSet* pGeometry = pShape ? QorCast<XGeoSet>(pShape->m_pGeometry.Get()) : nullptr;
        return pGeometry ? pGeometry->m_pColorSet.Get() : nullptr;
    }
    if (!bDirect && (uFlags & XAnimInstance::kFlagTextureGen))
    {
        XShape* pShape = QorCast<XShape>(pNode);
        XSimpleShader* pShader = pShape ? QorCast<XSimpleShader>(pShape->m_pShader.Get()) : nullptr;
        XTextureStage* pStage = pShader ? ElementAt<XTextureStage>(pShader->m_TextureStages, 0) : nullptr;
        return pStage ? pStage->m_pTextureGen.Get() : nullptr;
    }
    return pNode;
}
} // namespace

XAnimInstance::~XAnimInstance()
{
    // Each binding holds its own reference to its target, apart from the one held on the root.
    ClearBindings();
    if (m_pLibrary)
        m_pLibrary->Release();
    if (m_pSearchAction)
        m_pSearchAction->Release();
    if (m_pRoot)
        m_pRoot->Release();
}

void XAnimInstance::ClearBindings()
{
    // BindTo sizes the array before it resolves anything, so after a failed bind the tail entries
    // have no target to release.
    for (XAnimAttributeBinding& binding : m_AttributeArray)
        if (binding.pTarget)
            binding.pTarget->Release();
    m_AttributeArray.clear();
}

// Sizes the per-clip states and clears the marks for the new library. Clip states that already
// exist keep their weight and time mapping, and the bindings stay as they were, so Bind has to
// follow to match them to the new attributes.
HRESULT XAnimInstance::SetClipLibrary(XAnimClipLibrary* pLibrary)
{
    if (!QOR_CHECK(pLibrary != nullptr, "pLibrary != 0"))
        return E_POINTER;
    QorSetInterface(m_pLibrary, pLibrary);
    m_StateArray.resize(pLibrary->GetLibraryInfo()->m_nClipCount);
    m_Touched.assign(pLibrary->GetLibraryInfo()->m_nAttributeCount, false);
    m_bDirty = true;
    return S_OK;
}

// The action serves one path bind: BindTo releases it at the end, and a later Bind creates its own
// unless another is set.
HRESULT XAnimInstance::SetSearchAction(IXUnknown* pAction)
{
    QorSetInterface(m_pSearchAction, pAction);
    return S_OK;
}

HRESULT XAnimInstance::Bind(XContainer* pRoot)
{
    return BindTo(pRoot, false);
}

// Every attribute is resolved on pRoot itself, and the node paths in the library are not read.
HRESULT XAnimInstance::BindDirect(XContainer* pRoot)
{
    if (!QOR_CHECK(pRoot != nullptr, "false"))
        return E_FAIL;
    return BindTo(pRoot, true);
}

// Resolves the attributes in library order and stops at the first failure. Values and weights
// restart at zero, and references from an earlier bind are dropped first.
HRESULT XAnimInstance::BindTo(XContainer* pRoot, bool bDirect)
{
    if (!m_pLibrary)
        return E_FAIL;
    const uint32_t nAttributes = m_pLibrary->GetAttributeCount();
    ClearBindings();
    m_AttributeArray.resize(nAttributes);
    m_Values.assign(nAttributes, 0.0f);
    m_Weights.assign(nAttributes, 0.0f);
    m_Touched.resize(nAttributes, false);
    IXSearchAction* pSearch = nullptr;
    if (!bDirect)
    {
        if (!m_pSearchAction)
            m_pSearchAction = XSearchAction::Create();
        if (m_pSearchAction)
            m_pSearchAction->QueryInterface(IID_IXSearchAction, reinterpret_cast<void**>(&pSearch));
    }
    HRESULT hr = S_OK;
    XContainer* pNode = nullptr;
    const XAnimAttributeDesc* pPrevious = nullptr;
    for (uint32_t i = 0; i < nAttributes && XSUCCEEDED(hr); ++i)
    {
        const XAnimAttributeDesc& attribute = *m_pLibrary->GetAttribute(i);
        // Neighbouring attributes with the same path reuse the node just found, so a library that
        // groups its attributes by node costs one lookup per group.
        if (bDirect)
            pNode = pRoot;
        else if (!pNode || !pPrevious || std::strcmp(attribute.NodePath, pPrevious->NodePath) != 0)
        {
            // The first name below the root, then the whole path below it.
            const char* pszPath = attribute.NodePath;
            const char* pBar = std::strchr(pszPath, '|');
            // For "Body|Arm|Hand" the bar is at offset 4, so first is "Body"; the second search
            // then starts at that node with the full path.
            XString first = pBar ? XString(pszPath, static_cast<uint32_t>(pBar - pszPath)) : XString(pszPath);
            pNode = FindBelow(pSearch, pRoot, first);
            if (pNode && pBar)
                pNode = FindBelow(pSearch, pNode, pszPath);
        }
        pPrevious = &attribute;
        if (!pNode)
        {
            hr = E_FAIL;
            break;
        }
        XContainer* pTarget = TargetOf(pNode, attribute.Flags, bDirect);
        XFieldDescriptor* pFD = pTarget ? FieldOf(pTarget, attribute.Field) : nullptr;
        // A missing target short-circuits the test, so the check reports only a field index the
        // class does not have.
        if (!pTarget || !QOR_CHECK(pFD != nullptr, "pFD != 0") || pFD->IsMField())
        {
            hr = E_FAIL;
            break;
        }
        const XSFMathDescriptor* pMath = dynamic_cast<const XSFMathDescriptor*>(pFD);
        // A field without a math descriptor counts as one component, so SubEntry 0 is the only one
        // that passes the check below.
        const uint32_t nElemCount = pMath ? pMath->GetComponentCount() : 1;
        QOR_CHECK(attribute.SubEntry < nElemCount, "it->nSubEntry < nElemCount");
        XAnimAttributeBinding& binding = m_AttributeArray[i];
        // This reference is given back in ClearBindings.
        pTarget->AddRef();
        binding.pTarget = pTarget;
        // A direct binding stores no flags, so its attributes are blended as a plain weighted sum,
        // without maximum or normalising.
        binding.uFlags = bDirect ? 0 : static_cast<uint8_t>(attribute.Flags);
        binding.uField = attribute.Field;
        binding.uSubEntry = attribute.SubEntry;
        binding.pFieldDescriptor = pFD;
        if (!bDirect)
            pTarget->SetInternalFlags(static_cast<uint8_t>((pTarget->GetInternalFlags() & ~0x01u) | 0x08u));
    }
    if (pSearch)
        pSearch->Release();
    // The root changes only when every attribute was bound; after a failure the former root stays.
    if (XSUCCEEDED(hr))
        QorSetInterface(m_pRoot, pRoot);
    if (!bDirect && m_pSearchAction)
    {
        m_pSearchAction->Release();
        m_pSearchAction = nullptr;
    }
    return hr;
}

// The pointer goes into m_StateArray and is good until SetClipLibrary resizes it. Change a weight
// through SetClipWeight rather than here, since a direct write does not mark the instance dirty.
XAnimClipState* XAnimInstance::GetClipState(uint32_t nClip)
{
    if (!QOR_CHECK(nClip < m_StateArray.size(), "nClip < m_StateArray.size()"))
        return nullptr;
    return &m_StateArray[nClip];
}

HRESULT XAnimInstance::SetClipWeight(uint32_t nClip, float fWeight)
{
    if (!QOR_CHECK(nClip < m_StateArray.size(), "nClip < m_StateArray.size()"))
        return E_INVALIDARG;
    XAnimClipState& state = m_StateArray[nClip];
    // The marks depend only on which clips have nonzero weight. Going from 0.3 to 0.7 leaves them
    // valid; going from 0 to 0.3, or back to 0, makes them stale.
    if ((state.fWeight == 0.0f) != (fWeight == 0.0f))
        m_bDirty = true;
    state.fWeight = fWeight;
    return S_OK;
}

HRESULT XAnimInstance::SetClipTime(uint32_t nClip, float fOffset, float fScale)
{
    if (!QOR_CHECK(nClip < m_StateArray.size(), "nClip < m_StateArray.size()"))
        return E_INVALIDARG;
    // With offset -5 and scale 0.5, instance time 12 gives clip time 1.
    m_StateArray[nClip].fTimeOffset = fOffset;
    m_StateArray[nClip].fTimeScale = fScale;
    return S_OK;
}

XContainer* XAnimInstance::GetAttribute(uint32_t nAttribute)
{
    if (!QOR_CHECK(nAttribute < m_AttributeArray.size(), "nAttribute < m_AttributeArray.size() && \"Invalid attribute index\""))
        return nullptr;
    // No reference is added for the caller. The result is null for an attribute that a failed bind
    // did not reach.
    return m_AttributeArray[nAttribute].pTarget;
}

void XAnimInstance::ResetValues()
{
    std::fill(m_Values.begin(), m_Values.end(), 0.0f);
    std::fill(m_Weights.begin(), m_Weights.end(), 0.0f);
}

// Blends and writes one frame at the current instance time. Two clips of weight 0.25 and 0.75 with
// values 4 and 8 give 1 + 6 = 7 and a summed weight of 1.
HRESULT XAnimInstance::Update()
{
    if (m_AttributeArray.empty() || !m_pLibrary)
        return E_FAIL;
    ResetValues();
    bool bFirst = true;
    for (uint32_t c = 0; c < m_StateArray.size(); ++c)
    {
        const XAnimClipState& state = m_StateArray[c];
        // A clip that is off is not evaluated and does not use up the role of first clip.
        if (state.fWeight == 0.0f)
            continue;
        EvaluateClip(c, state.fWeight, state.fTimeOffset + state.fTimeScale * m_fTime, bFirst);
        bFirst = false;
    }
    // This has to come before Apply, which writes marked attributes only.
    if (m_bDirty)
        RebuildTouched();
    Apply();
    return S_OK;
}

// Adds one clip to the running values. The first clip starts from zero, and later ones build on
// what is already there.
void XAnimInstance::EvaluateClip(uint32_t nClip, float fWeight, float fTime, bool bFirst)
{
    std::vector<XAnimCurve>* pCurves = m_pLibrary->GetClipCurves(nClip);
    if (!pCurves)
        return;
    for (XAnimCurve& curve : *pCurves)
    {
        const uint32_t a = curve.uAttribute;
        // A curve for an attribute outside the bound range is skipped.
        if (a >= m_Values.size() || a >= m_AttributeArray.size())
            continue;
        const uint8_t f = m_AttributeArray[a].uFlags;
        const float fPrevious = bFirst ? 0.0f : m_Values[a];
        if (curve.Has(XAnimCurve::kMustContribute))
        {
            const float v = EvaluateCurve(&curve, fTime);
            // Maximum compares raw curve values, not scaled by weight, and counts only the first
            // clip's weight. Values 3 and 5 at weight 0.5 each give 5 with a weight of 0.5. As the
            // first comparison is against 0, the result is not below 0.
            if (f & kFlagMaximum)
            {
                m_Values[a] = v > fPrevious ? v : fPrevious;
                if (bFirst)
                    m_Weights[a] += fWeight;
            }
            else
            {
                m_Values[a] = v * fWeight + fPrevious;
                m_Weights[a] += fWeight;
            }
        }
        else
        {
            // A curve that need not contribute leaves the value alone, and adds its weight only
            // when its clip is the first.
            m_Values[a] = fPrevious;
            if (bFirst)
                m_Weights[a] += fWeight;
        }
    }
}

// Marks the attributes that some weighted clip really drives. Once the last such clip drops to
// zero the mark goes, and Apply leaves the field at its last value instead of writing 0.
void XAnimInstance::RebuildTouched()
{
    m_Touched.assign(m_AttributeArray.size(), false);
    for (uint32_t c = 0; c < m_StateArray.size(); ++c)
    {
        if (m_StateArray[c].fWeight == 0.0f)
            continue;
        if (std::vector<XAnimCurve>* pCurves = m_pLibrary->GetClipCurves(c))
            for (const XAnimCurve& curve : *pCurves)
                if (curve.Has(XAnimCurve::kMustContribute) && curve.uAttribute < m_Touched.size())
                    m_Touched[curve.uAttribute] = true;
    }
    m_bDirty = false;
}

// Three neighbouring attributes for components 0, 1 and 2 of one field gather into mask 7 and a
// single call. Bindings of the same field that are not adjacent get separate calls.
void XAnimInstance::Apply()
{
    // Consecutive bindings of one field of one target are written with one
    // descriptor call.
    uint32_t uField = 0;
    XContainer* pTarget = nullptr;
    XFieldDescriptor* pFD = nullptr;
    uint32_t uMask = 0;
    float aComponents[kMaxComponents] = {};
    bool bStarted = false;
    auto Flush = [&] {
        if (pFD && uMask != 0)
            pFD->SetFromFloats(pTarget, uMask, aComponents);
    };
    for (uint32_t i = 0; i < m_AttributeArray.size(); ++i)
    {
        const XAnimAttributeBinding& binding = m_AttributeArray[i];
        // bStarted makes the first binding open a group even if it equals the initial field 0 and
        // null target.
        if (!bStarted || binding.uField != uField || binding.pTarget != pTarget)
        {
            // Flush reads the group variables by reference, so it has to run before they are moved
            // to the new group.
            Flush();
            bStarted = true;
            uField = binding.uField;
            pTarget = binding.pTarget;
            pFD = binding.pFieldDescriptor;
            uMask = 0;
        }
        // The limit of 32 is also the number of bits in uMask, so it keeps the shift below in
        // range.
        const uint32_t k = binding.uSubEntry;
        // A component past the array of components is never written.
        if (!QOR_CHECK(k < kMaxComponents, "nComponent < kMaxComponents"))
            continue;
        if (i < m_Touched.size() && m_Touched[i])
        {
            // aComponents is not cleared between groups; the mask tells which entries belong to
            // this one.
            uMask |= 1u << k;
            // A value of 3 with a summed weight of 0.5 becomes 6. A weight of zero leaves the
            // value undivided.
            const bool bNormalise = (binding.uFlags & kFlagNormalise) && m_Weights[i] != 0.0f;
            aComponents[k] = bNormalise ? m_Values[i] / m_Weights[i] : m_Values[i];
        }
    }
    // No later binding closes the last group, so it is written here.
    Flush();
}

// Sets the bound fields to the last key of the clip's contributing curves, whatever the instance
// time and the clip's weight are.
HRESULT XAnimInstance::PoseClipEnd(uint32_t nClip)
{
    if (m_AttributeArray.empty() || !m_pLibrary)
        return E_FAIL;
    if (!QOR_CHECK(nClip < m_StateArray.size(), "uClipIndex < m_StateArray.size()"))
        return E_FAIL;
    ResetValues();
    if (std::vector<XAnimCurve>* pCurves = m_pLibrary->GetClipCurves(nClip))
        for (const XAnimCurve& curve : *pCurves)
        {
            const uint32_t a = curve.uAttribute;
            if (!curve.Has(XAnimCurve::kMustContribute) || a >= m_Values.size())
                continue;
            const bool bKeys = !curve.Keys.empty();
            // A weight of 1 keeps a normalised attribute at exactly its key value.
            m_Values[a] = bKeys ? LastKeyValue(&curve) : 0.0f;
            m_Weights[a] = bKeys ? 1.0f : 0.0f;
        }
    const float fRemembered = m_StateArray[nClip].fWeight;
    // The clip has to count as weighted while the marks are built, or a clip at weight 0 would
    // have none. Putting a zero weight back sets the dirty flag again, so the next Update rebuilds
    // the marks without it.
    SetClipWeight(nClip, 1.0f);
    if (m_bDirty)
        RebuildTouched();
    SetClipWeight(nClip, fRemembered);
    Apply();
    return S_OK;
}
