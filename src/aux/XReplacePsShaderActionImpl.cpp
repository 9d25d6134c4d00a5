// The replace-programmable-shader action.
#include "aux/XReplacePsShaderAction.h"

#include <cstdio>
#include <cstring>

#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Clone.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_ShaderLibrary.h"
#include "xs/XS_Shaders.h"

// Gives shapes a copy of the library shader whose name matches their current one, while keeping
// what the old instance had customised. Apply clears the warnings, Begin makes the clone action,
// and the two shape methods at the end pass their shape to ReplaceShader, which tries the added
// libraries in turn through Replace. Replace clones the library instance and then lets CarryOver
// bring in the old values and RebuildPrograms choose programs for the bone count in m_nBones.
// m_Map records the replacements of one run, so shapes that shared a shader share its replacement;
// End empties it.
QOR_IMPLEMENT_ACTION(XReplacePsShaderAction, XAction, &CLSID_XReplacePsShaderAction, &g_XSAuxUnit)

XReplacePsShaderAction::XReplacePsShaderAction() = default;
XReplacePsShaderAction::~XReplacePsShaderAction() = default;

// The action holds a reference to the library until ClearShaderLibraries. The order of the calls
// is the search order, so the first library that has a shader of the wanted name wins over later
// ones.
HRESULT XReplacePsShaderAction::AddShaderLibrary(XShaderLibraryFolder* pLibrary)
{
    if (!QOR_CHECK(pLibrary != nullptr, "pLibrary != 0"))
        return E_POINTER;
    m_Libraries.emplace_back(pLibrary);
    return S_OK;
}

HRESULT XReplacePsShaderAction::ClearShaderLibraries()
{
    m_Libraries.clear();
    return S_OK;
}

// The value is stored unchecked and read in RebuildPrograms, which compares it with
// kModeMatchBones alone; any other value keeps skinned programs of every bone count.
HRESULT XReplacePsShaderAction::SetMode(uint32_t uMode)
{
    m_uMode = uMode;
    return S_OK;
}

// The text belongs to m_Warnings: the pointer is good until another warning is added or the next
// Apply clears the list, so a caller that needs it longer must copy it.
const char* XReplacePsShaderAction::GetWarning(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_Warnings.size(), "uWarningIndex < m_errorMsgs.size()"))
        return nullptr;
    return m_Warnings[nIndex].c_str();
}

// The format must take exactly one string argument. The first snprintf measures the text and the
// second writes it; the extra byte in the size is the terminator, which lands on the string's own.
// A failed measurement gives an empty warning rather than a huge size.
void XReplacePsShaderAction::Warn(const char* pszFormat, const char* pszName)
{
    const int n = std::snprintf(nullptr, 0, pszFormat, pszName);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, pszFormat, pszName);
    m_Warnings.push_back(std::move(text));
}

namespace
{
// The library instance's copy shares texture maps, images, programs and
// uniforms with it and copies everything else.
uint32_t CloneFilter(XContainer* pCtr, uintptr_t)
{
    // Anything not listed here is copied, the prototype included, and RebuildPrograms depends on
    // that: it empties the prototype's program list, which must not be the library's.
    const bool bShared = QorIsKindOf<XOglTextureMap>(pCtr) || QorIsKindOf<XImage>(pCtr) ||
                         QorIsKindOf<XPsProg>(pCtr) || QorIsKindOf<XUniform>(pCtr);
    return bShared ? kConservativeNoCopy : kConservativeCopy;
}
} // namespace

// The warnings are cleared here and not in End, so that they can still be read after the run.
HRESULT XReplacePsShaderAction::Apply(XContainer* pRoot)
{
    m_Warnings.clear();
    return QorActionImpl<IXReplacePsShaderAction>::Apply(pRoot);
}

HRESULT XReplacePsShaderAction::Begin(XContainer*)
{
    m_pClone.Attach(XConservativeCloneAction::Create());
    if (!m_pClone)
        return E_OUTOFMEMORY;
    m_pClone->SetCloneMode(2);
    m_pClone->SetCloneCallback(&CloneFilter, 0);
    return S_OK;
}

HRESULT XReplacePsShaderAction::End(XContainer*)
{
    m_Map.clear();
    return S_OK;
}

XContainer* XReplacePsShaderAction::Mapped(XContainer* pFrom) const
{
    auto it = m_Map.find(pFrom);
    return it == m_Map.end() ? nullptr : it->second.second.Get();
}

// The key is a raw pointer, so the entry also holds a reference to the source object: its address
// cannot be reused by a new object and give a false match while the map lives. An existing entry
// for the same source is overwritten.
void XReplacePsShaderAction::Map(XContainer* pFrom, XContainer* pTo)
{
    m_Map[pFrom] = {QorPtr<XContainer>(pFrom), QorPtr<XContainer>(pTo)};
}

namespace
{
// The two steps belong together: handles the shape obtained for its previous shader must not be
// used with the new one.
void SetShader(XPsShape* pShape, XContainer* pShader)
{
    pShape->m_pShader.Set(pShader);
    pShape->InvalidateParameterHandles();
}

// A value of the old uniform that its user changed, put into the new one
// of the same class.
void CopyModifiedValue(XUniform* pTo, XUniform* pFrom)
{
    // The classes must be equal, not just related, which is what makes the static casts of pFrom
    // below valid. A uniform of a class not handled below keeps the library's value.
    if (!pTo || !pFrom || pTo->GetClass() != pFrom->GetClass() || !pFrom->m_bDataModified)
        return;
    if (XUniformVector4f* p = QorDynamicCast<XUniformVector4f>(pTo))
        QorSetField(p, &XUniformVector4f::m_Value, static_cast<XUniformVector4f*>(pFrom)->m_Value);
    else if (XUniformFloat* p = QorDynamicCast<XUniformFloat>(pTo))
        QorSetField(p, &XUniformFloat::m_fValue, static_cast<XUniformFloat*>(pFrom)->m_fValue);
    else if (XUniformMatrix4f* p = QorDynamicCast<XUniformMatrix4f>(pTo))
        QorSetField(p, &XUniformMatrix4f::m_Value, static_cast<XUniformMatrix4f*>(pFrom)->m_Value);
    else if (XUniformMatrixArray* p = QorDynamicCast<XUniformMatrixArray>(pTo))
    {
        uint32_t n = 0;
        const uint8_t* pData = QorMFGetData<uint8_t>(static_cast<XUniformMatrixArray*>(pFrom),
                                                      &XUniformMatrixArray::m_Data, &n);
        // The target array is given the source's element count, so a library default of another
        // length does not limit the copy.
        uint8_t* pOut = QorMFGetModifiedData<uint8_t>(p, &XUniformMatrixArray::m_Data, nullptr, n);
        if (pOut && n)
            std::memcpy(pOut, pData, n);
    }
}

// Follows one level of reference to the program itself. The result is null when the reference
// holds no program.
XPsProg* Resolve(XPsProg* pProg)
{
    if (XPsProgReference* pRef = QorDynamicCast<XPsProgReference>(pProg))
        return QorDynamicCast<XPsProg>(pRef->m_pProg.Get());
    return pProg;
}
} // namespace

// Runs after Replace has given the new instance its own uniforms, since it writes into them.
// Parameters are matched by name, so their order may differ between the old and the new shader,
// and one the old instance lacks keeps the library's value.
void XReplacePsShaderAction::CarryOver(XPsShaderInstance* pNew, XPsShaderInstance* pOld, XPsShaderInstance* pLibrary)
{
    // Uniform values the old instance's user changed.
    for (uint32_t i = 0; i < pNew->GetParameterCount(); ++i)
    {
        XUniformInstance* pInstance = pNew->GetParameter(i);
        XUniform* pUniform = pInstance ? pInstance->GetContents() : nullptr;
        XUniformInstance* pOldInstance = pUniform ? pOld->FindParameter(pUniform->m_strName) : nullptr;
        if (pOldInstance)
            CopyModifiedValue(pUniform, pOldInstance->GetContents());
    }
    // Textures: the old instance's map of the same parameter ("Texture0"
    // also takes one named "Texture"), when both are maps of one class.
    for (uint32_t i = 0; i < pNew->GetTextureCount(); ++i)
    {
        XPsTextureReference* pRef = pNew->GetTexture(i);
        if (!pRef)
            continue;
        XPsTextureReference* pOldRef = pOld->FindTexture(pRef->m_strPsParameterName);
        if (!pOldRef && pRef->m_strPsParameterName == "Texture0")
            pOldRef = pOld->FindTexture("Texture");
        XTextureMap* pMap = QorDynamicCast<XTextureMap>(pRef->m_pTextureMap.Get());
        XContainer* pOldMap = pOldRef ? pOldRef->m_pTextureMap.Get() : nullptr;
        // A library map without a texture is left alone, as is one for which the old shader has no
        // map of the same class. The old map itself is set, not a copy of it.
        if (pMap && pMap->m_pTexture.Get() && pOldMap && pOldMap->GetClass() == pMap->GetClass())
            pRef->m_pTextureMap.Set(pOldMap);
    }
    // The skinning matrices stay the old instance's.
    for (uint32_t i = 0; i < pOld->GetParameterCount(); ++i)
    {
        XUniformInstance* pInstance = pOld->GetParameter(i);
        XUniform* pUniform = pInstance ? pInstance->GetContents() : nullptr;
        if (pUniform && pUniform->m_strName == "skinMatrixs")
        {
            // The old uniform instance itself is appended, so old and new shader refer to the same
            // matrices and whoever updates them through that object reaches both.
            QorMFAppendRef(pNew, &XPsShaderInstance::m_Uniforms, pInstance);
            break;
        }
    }
    pNew->SetChanged();
    (void)pLibrary;
}

// Fills the new prototype with the library programs that suit m_nBones, which ReplaceShader sets
// beforehand: 0 means an unskinned shape. The programs are shared with the library, and references
// are replaced by the programs they lead to.
void XReplacePsShaderAction::RebuildPrograms(XPsShaderInstance* pNew, XPsShaderInstance* pLibrary)
{
    XPsShaderPrototype* pLibProto = pLibrary->GetPrototype();
    XPsShaderPrototype* pNewProto = pNew->GetPrototype();
    if (!pLibProto || !pNewProto || !QOR_CHECK(pNewProto != pLibProto, "the copy has its own prototype"))
        return;
    const uint32_t b = m_nBones;
    // Example: the library has skinned programs for 20 and 30 bones and the shape has 25. None
    // matches, so the last one, for 30, is copied, marked 25 and appended to the library
    // prototype; the loop further down then picks it up.
    if (m_uMode == kModeMatchBones && b != 0)
    {
        XPsSkinnedVertProg* pLast = nullptr;
        bool bFound = false;
        for (uint32_t i = 0; i < pLibProto->GetProgramCount(); ++i)
            if (XPsSkinnedVertProg* p = QorDynamicCast<XPsSkinnedVertProg>(Resolve(pLibProto->GetProgram(i))))
            {
                pLast = p;
                bFound = bFound || p->m_uBoneCount == b;
            }
        if (!bFound && pLast)
        {
            // A program for this bone count, which later shapes with as many
            // bones find in the library.
            QorPtr<XPsSkinnedVertProg> pCopy(QorCreateInstance<XPsSkinnedVertProg>());
            if (pCopy)
            {
                pCopy->CopyFrom(pLast);
                pCopy->m_uBoneCount = static_cast<uint16_t>(b);
                QorSetModified(*pCopy.Get());
                QorMFAppendRef(pLibProto, &XPsShaderPrototype::m_Programs, pCopy.Get());
            }
        }
    }
    // The list is emptied first because the clone came with the library's full set. Fragment
    // programs go back in regardless of bones, plain vertex programs only for unskinned shapes,
    // skinned ones only for shapes with bones.
    QorMFRemoveRefs(pNewProto, &XPsShaderPrototype::m_Programs, 0, pNewProto->GetProgramCount());
    for (uint32_t i = 0; i < pLibProto->GetProgramCount(); ++i)
    {
        XPsProg* p = Resolve(pLibProto->GetProgram(i));
        bool bKeep = false;
        if (QorIsKindOf<XPsFragProg>(p))
            bKeep = true;
        else if (QorIsKindOf<XPsVertProg>(p))
            bKeep = b == 0;
        else if (XPsSkinnedVertProg* pSkinned = QorDynamicCast<XPsSkinnedVertProg>(p))
            bKeep = b != 0 && (m_uMode != kModeMatchBones || pSkinned->m_uBoneCount == b);
        if (bKeep)
            QorMFAppendRef(pNewProto, &XPsShaderPrototype::m_Programs, p);
    }
}

// True ends the caller's search, even when the shape keeps its shader; false lets the next library
// be tried, either because this one lacks the name or because the clone failed.
bool XReplacePsShaderAction::Replace(XPsShape* pShape, XPsShaderInstance* pOld, XShaderLibraryFolder* pLibrary)
{
    XPsShaderInstance* pLib = pLibrary->FindPsShaderInstance(pOld->m_strLibraryName);
    if (!pLib)
        return false;
    // An earlier shape of this run had the same old instance, so its finished replacement is
    // reused and no second clone is made.
    if (XContainer* pDone = Mapped(pOld))
    {
        SetShader(pShape, pDone);
        return true;
    }
    m_pClone->Apply(pLib);
    XPsShaderInstance* pNew = QorDynamicCast<XPsShaderInstance>(m_pClone->GetResult());
    if (!pNew || pNew == pLib)
        return false;
    QorPtr<XPsShaderInstance> pHold(pNew);

    // The copy's uniforms are the library's own until each gets a copy; a
    // copy that does not match the library instance is not used.
    const uint32_t uNewCount = pNew->GetParameterCount(), uLibCount = pLib->GetParameterCount();
    if (!QOR_CHECK(uNewCount == uLibCount, "uNewCount == uLibCount"))
    {
        Warn("### WARNING ### : The copy of Shader [%s] does not match the library's uniforms; the shape keeps "
             "its shader",
             pOld->m_strLibraryName);
        return true;
    }
    SetShader(pShape, pNew);
    Map(pOld, pNew);
    XUniformInstance* pFirst = pOld->GetParameter(0);
    // A reference count above 1 on the first uniform is taken as the sign that old instances share
    // their uniforms. The copies are then shared too: the first instance maps library uniform U to
    // its copy, and the next one finds that copy through Mapped. Otherwise each instance gets
    // separate copies.
    const bool bShared = pFirst && pFirst->GetContents() && pFirst->GetContents()->m_nRefCnt.load() > 1;
    for (uint32_t i = 0; i < uNewCount; ++i)
    {
        XUniformInstance* pInstance = pNew->GetParameter(i);
        XUniformInstance* pLibInstance = pLib->GetParameter(i);
        XUniform* pLibUniform = pLibInstance ? pLibInstance->GetContents() : nullptr;
        if (!pInstance || !pLibUniform)
            continue;
        XContainer* pCopy = bShared ? Mapped(pLibUniform) : nullptr;
        QorPtr<XContainer> pMade;
        if (!pCopy)
        {
            IXUnknown* pUnk = pLibUniform->GetClass()->CreateInstance();
            pMade = pUnk ? QorDynamicCast<XContainer>(static_cast<IXSerializable*>(pUnk)) : nullptr;
            if (!pMade)
                continue;
            pMade->CopyFrom(pLibUniform);
            pCopy = pMade.Get();
            if (bShared)
                Map(pLibUniform, pCopy);
        }
        pInstance->m_pContents.Set(pCopy);
    }
    pNew->m_strName = pOld->m_strName;
    // The attributes come from the old instance alone; the library's are dropped first so that the
    // two lists do not mix.
    QorMFRemoveRefs(pNew, &XPsShaderInstance::m_ShaderAttributes, 0, pNew->GetAttributeCount());
    for (uint32_t i = 0; i < pOld->GetAttributeCount(); ++i)
        QorMFAppendRef(pNew, &XPsShaderInstance::m_ShaderAttributes, pOld->GetAttribute(i));
    CarryOver(pNew, pOld, pLib);
    RebuildPrograms(pNew, pLib);
    return true;
}

// Skinned shapes are tried whatever their library name, and a fruitless search for them is not
// reported; for other shapes it leaves a warning.
void XReplacePsShaderAction::ReplaceShader(XPsShape* pShape, uint32_t nBones, bool bSkinned)
{
    XPsShaderInstance* pOld = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
    if (!pOld || (!bSkinned && pOld->m_strLibraryName == ""))
        return;
    // SetShader may drop the last other reference to the old instance, while Replace goes on
    // reading its uniforms, textures and attributes.
    QorPtr<XPsShaderInstance> pHold(pOld);
    m_nBones = nBones;
    if (m_Libraries.empty())
    {
        Warn("### WARNING ### : ShaderLibrary not loaded could not find shader [%s]", pOld->m_strLibraryName);
        return;
    }
    for (const QorPtr<XShaderLibraryFolder>& pLibrary : m_Libraries)
        if (Replace(pShape, pOld, pLibrary.Get()))
            return;
    if (!bSkinned)
        Warn("### WARNING ### : Can't find Shader [%s] in any ShaderLibrary", pOld->m_strLibraryName);
}

namespace
{
HRESULT PsShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    static_cast<XReplacePsShaderAction*>(pAction)->ReplaceShader(static_cast<XPsShape*>(pCtr), 0, false);
    return S_OK;
}

// The bone count is the number of entries in the shape's bone list; it decides which skinned
// programs RebuildPrograms keeps.
HRESULT PsSkinShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsSkinShape* pShape = static_cast<XPsSkinShape*>(pCtr);
    static_cast<XReplacePsShaderAction*>(pAction)->ReplaceShader(pShape, pShape->m_Bones.GetCount(), true);
    return S_OK;
}

const XMethodBinding c_XReplacePsShaderActionMethods[] = {
    {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
    {&XPsSkinShape::c_clsid, &PsSkinShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XReplacePsShaderAction, &CLSID_XReplacePsShaderAction, c_XReplacePsShaderActionMethods)
