// The programmable shader classes (see XS_PsShaders.h): programs and their
// compile step, the program library, shader instances, texture bindings,
// programmable shapes and fonts.
#include <cstring>

#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsShaders.h"

// Registers the programmable shader classes and implements the way from program text to bound
// texture parameters. XPsProg compiles its text into an API handle; a prototype lists programs,
// directly or through references; a shader instance points at a prototype and carries uniforms,
// textures and attributes; a shape asks the compiler which parameter each texture of its instance
// binds to and keeps the answers. Programs therefore have to be compiled before a shape looks up
// its handles, and InvalidateParameterHandles has to run before it looks again. The fonts stand
// apart: they turn a character code into the corners of a glyph's rectangle.
QOR_DEFINE_CONTAINER(XS_XPSPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSKINNEDVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSFRAGPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPRECOMPILEDPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPRECOMPILEDVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPRECOMPILEDSKINNEDVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPRECOMPILEDFRAGPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPROGREFERENCE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADERPROGLIBRARYREFERENCE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADERPROGLIBRARYFOLDER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSHADERPROTOTYPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSHADERINSTANCE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSTEXTUREREFERENCE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSPROXYTEXTURE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSVERTEXDATASET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSKINSHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSGEOBATCH, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSMULTISHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSTEXFONT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSMULTITEXFONTPAGE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSMULTITEXFONT, &g_XSUnit)

const char* const c_apszPsVertexStreamUsage[] = {
    "kPsVertexStreamUsage_Unknown",      "kPsVertexStreamUsage_Position",    "kPsVertexStreamUsage_Colour",
    "kPsVertexStreamUsage_Normal",       "kPsVertexStreamUsage_BiNormal",    "kPsVertexStreamUsage_Tangent",
    "kPsVertexStreamUsage_BlendWeight",  "kPsVertexStreamUsage_BlendIndices", "kPsVertexStreamUsage_TexCoord0",
    "kPsVertexStreamUsage_TexCoord1",    "kPsVertexStreamUsage_TexCoord2",   "kPsVertexStreamUsage_TexCoord3",
    "kPsVertexStreamUsage_TexCoord4",    "kPsVertexStreamUsage_TexCoord5",   "kPsVertexStreamUsage_TexCoord6",
    "kPsVertexStreamUsage_TexCoord7",    nullptr};

namespace
{
// Element i of a reference list, null past the end.
XContainer* RefAt(const QorMFMember& list, uint32_t i)
{
    // The index accessors below hand their index on unchecked, so this test is what turns a bad
    // one into null instead of a read past the array.
    if (i >= list.GetCount())
        return nullptr;
    return static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]);
}

// The match is exact and case-sensitive. A null name matches nothing, so strcmp never sees it.
bool SameText(const XString& a, const char* pszB)
{
    return pszB && std::strcmp(a, pszB) == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Programs

void XPsProg::SetShaderProg(const char* pszText)
{
    // Null counts as empty text. Only the text and the changed mark are touched here: a handle
    // from an earlier Compile stays in use until the next one.
    m_strShaderProg = pszText ? pszText : "";
    SetChanged();
}

// Picks entry point, stage and bone count by the program's class, then replaces the API program
// and loads it. The class test is exact, so a class derived from one of those tested is refused
// with E_FAIL.
HRESULT XPsProg::Compile(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    const char* pszEntry = nullptr;
    // The defaults suit a plain vertex program: vertex stage and no skin matrices. The branches
    // below set only what differs.
    XProgramStage eStage = XProgramStage::Vertex;
    uint32_t uSkinMatrixCount = 0;
    QorClass* pClass = GetClass();
    if (pClass == &XPsVertProg::c_class)
        pszEntry = "vs";
    else if (pClass == &XPsSkinnedVertProg::c_class)
    {
        pszEntry = "vs";
        uSkinMatrixCount = static_cast<XPsSkinnedVertProg*>(this)->m_uBoneCount;
    }
    else if (pClass == &XPsFragProg::c_class)
    {
        pszEntry = "main";
        eStage = XProgramStage::Fragment;
    }
    if (!QOR_CHECK(pszEntry != nullptr, "!\"Unknown XPSProg type!\""))
        return E_FAIL;
    // The old program goes before the new one is made, so a recompile doesn't leak it. If creation
    // then fails, there is no earlier program left to fall back on.
    if (m_uApiHandle != 0)
    {
        pCompiler->DestroyProgram(m_uApiHandle);
        m_uApiHandle = 0;
    }
    m_uApiHandle = pCompiler->CreateProgram(m_strShaderProg, pszEntry, eStage, uSkinMatrixCount);
    // Set whether or not creation worked, so m_bCompiled alone doesn't mean there is a usable
    // program; UpdateTextureParameterHandles tests the handle as well.
    m_bCompiled = true;
    if (m_uApiHandle == 0)
        return E_FAIL;
    pCompiler->LoadProgram(m_uApiHandle);
    // Reached only on success: after a failed creation the changed mark is not cleared.
    ClearChanged();
    return S_OK;
}

XPsProg* XPsProgReference::GetProg() const
{
    return QorCast<XPsProg>(m_pProg.Get());
}

void XPsProgReference::SetProg(XPsProg* pProg)
{
    m_pProg.Set(pProg);
}

XPsProg* XShaderProgLibraryReference::GetProg() const
{
    return QorCast<XPsProg>(m_pProg.Get());
}

// Searches in list order and skips elements that aren't library references. The first entry with
// the name decides, and a later one of the same name is not tried.
XPsProg* XShaderProgLibraryFolder::FindProg(const char* pszName) const
{
    for (uint32_t i = 0; i < m_ProgLibrary.GetCount(); ++i)
    {
        auto* pRef = QorDynamicCast<XShaderProgLibraryReference>(RefAt(m_ProgLibrary, i));
        if (pRef && SameText(pRef->m_strName, pszName))
            return pRef->GetProg();
    }
    return nullptr;
}

XPsProg* XPsShaderPrototype::GetProgram(uint32_t i) const
{
    return QorDynamicCast<XPsProg>(RefAt(m_Programs, i));
}

// Takes the first program that is of the class itself or leads to one through references. If the
// list starts with a reference to a fragment program, GetFragProg returns the program behind it,
// not the reference. An element that resolves to nothing suitable doesn't end the search.
XPsProg* XPsShaderPrototype::FindResolved(QorClass* pClass) const
{
    for (uint32_t i = 0; i < m_Programs.GetCount(); ++i)
    {
        XPsProg* pProg = GetProgram(i);
        if (!pProg)
            continue;
        if (XPsProg* pResolved = QorResolvePsProg(pProg, pClass))
            return pResolved;
    }
    return nullptr;
}

XPsVertProg* XPsShaderPrototype::GetVertProg() const
{
    // The cast holds because QorResolvePsProg returns only a program whose class passed IsKindOf
    // for the class asked for. The two getters below rely on the same.
    return static_cast<XPsVertProg*>(FindResolved(&XPsVertProg::c_class));
}

XPsSkinnedVertProg* XPsShaderPrototype::GetSkinnedVertProg() const
{
    return static_cast<XPsSkinnedVertProg*>(FindResolved(&XPsSkinnedVertProg::c_class));
}

XPsFragProg* XPsShaderPrototype::GetFragProg() const
{
    return static_cast<XPsFragProg*>(FindResolved(&XPsFragProg::c_class));
}

// ---------------------------------------------------------------------------
// Shader instances

XPsShaderPrototype* XPsShaderInstance::GetPrototype() const
{
    return QorCast<XPsShaderPrototype>(m_pPrototype.Get());
}

void XPsShaderInstance::SetPrototype(XPsShaderPrototype* pPrototype)
{
    m_pPrototype.Set(pPrototype);
}

XUniformInstance* XPsShaderInstance::GetParameter(uint32_t nIndex) const
{
    return QorDynamicCast<XUniformInstance>(RefAt(m_Uniforms, nIndex));
}

// The name compared is that of the uniform in the instance's contents, but the instance is what is
// returned. Instances without contents are passed over, and the first match wins.
XUniformInstance* XPsShaderInstance::FindParameter(const char* pszName) const
{
    for (uint32_t i = 0; i < m_Uniforms.GetCount(); ++i)
    {
        XUniformInstance* pInstance = GetParameter(i);
        XUniform* pContents = pInstance ? pInstance->GetContents() : nullptr;
        if (!pContents)
            continue;
        // Held while it is compared.
        QorPtr<XUniform> hold(pContents);
        if (SameText(pContents->GetUniformName(), pszName))
            return pInstance;
    }
    return nullptr;
}

XPsTextureReference* XPsShaderInstance::GetTexture(uint32_t nIndex) const
{
    return QorDynamicCast<XPsTextureReference>(RefAt(m_Textures, nIndex));
}

XPsTextureReference* XPsShaderInstance::FindTexture(const char* pszName) const
{
    for (uint32_t i = 0; i < m_Textures.GetCount(); ++i)
    {
        XPsTextureReference* pTexture = GetTexture(i);
        if (pTexture && SameText(pTexture->m_strPsParameterName, pszName))
            return pTexture;
    }
    return nullptr;
}

int32_t XPsShaderInstance::FindAttributeIndex(QorClass* pClass) const
{
    uint32_t nIndex = QorMFFindByClass(const_cast<XPsShaderInstance*>(this), &XPsShaderInstance::m_ShaderAttributes,
                                       pClass);
    // Callers test for a negative index, not for kQorMFNotFound.
    return nIndex == kQorMFNotFound ? -1 : static_cast<int32_t>(nIndex);
}

XAttribute* XPsShaderInstance::GetAttribute(uint32_t nIndex) const
{
    return QorDynamicCast<XAttribute>(RefAt(m_ShaderAttributes, nIndex));
}

namespace
{
// Judges the contents, not the XUniformInstance around them, and accepts classes derived from
// pClass too. The list is walked again on each call, so a changed uniform shows at once.
bool AnyContentsOfKind(const XPsShaderInstance* pInstance, QorClass* pClass)
{
    for (uint32_t i = 0; i < pInstance->GetParameterCount(); ++i)
    {
        XUniformInstance* pUniform = pInstance->GetParameter(i);
        XUniform* pContents = pUniform ? pUniform->GetContents() : nullptr;
        if (pContents && pContents->GetClass()->IsKindOf(pClass))
            return true;
    }
    return false;
}
} // namespace

bool XPsShaderInstance::UsesLightData() const
{
    return AnyContentsOfKind(this, &XUniformLightData::c_class);
}

bool XPsShaderInstance::UsesViewMatrixInverse() const
{
    return AnyContentsOfKind(this, &XUniformViewMatrixInverse::c_class);
}

void XPsShaderInstance::InvalidateParameterHandles()
{
    for (uint32_t i = 0; i < m_Uniforms.GetCount(); ++i)
    {
        XUniformInstance* pUniform = GetParameter(i);
        if (!pUniform)
            continue;
        pUniform->m_uParameterHandle = 0;
        // Light data keeps handles of its own beside the one in the instance, so zeroing that one
        // isn't enough.
        if (XUniformLightData* pLight = QorDynamicCast<XUniformLightData>(pUniform->GetContents()))
            pLight->ForgetHandles();
    }
}

XTextureMap* XPsTextureReference::GetTextureMap() const
{
    return QorCast<XTextureMap>(m_pTextureMap.Get());
}

uint32_t XPsTextureReference::GetApiHandle()
{
    XTextureMap* pMap = GetTextureMap();
    if (!QOR_CHECK(pMap != nullptr, "m_pTextureMap"))
        return 0;
    return pMap->m_uApiHandle;
}

// ---------------------------------------------------------------------------
// Programmable shapes

void XPsShape::InvalidateParameterHandles()
{
    // The values in m_TextureParameterHandles stay as they are. With the flag down
    // UpdateTextureParameterHandles looks them up again; until then GetTextureParameterHandle
    // still returns the old ones.
    m_bGeometryParameterHandlesValid = false;
    m_bTextureParameterHandlesValid = false;
    if (XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(m_pShader.Get()))
        pInstance->InvalidateParameterHandles();
    m_bGeometryParameterHandlesValid = false;
    m_bTextureParameterHandlesValid = false;
}

// Fills m_TextureParameterHandles with one handle per texture of the shader instance, at the
// texture's index. Programs not yet compiled are skipped and the array is marked valid all the
// same, so zeros found too early stay until the flag is lowered.
HRESULT XPsShape::UpdateTextureParameterHandles(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    if (m_bTextureParameterHandlesValid)
        return S_OK;
    XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(m_pShader.Get());
    const uint32_t nTextures = pInstance ? pInstance->GetTextureCount() : 0;
    uint32_t* pHandles =
        QorMFGetWritableData<uint32_t>(this, &XPsShape::m_TextureParameterHandles, nullptr, nTextures);
    // With no textures a null array is fine; null is an error only when room was asked for.
    if (!pHandles && nTextures)
        return E_OUTOFMEMORY;
    XPsShaderPrototype* pPrototype = pInstance ? pInstance->GetPrototype() : nullptr;
    XPsProg* apProgs[3] = {};
    if (pPrototype)
    {
        // This order decides which program wins when several use the same parameter name: vertex,
        // then skinned vertex, then fragment.
        apProgs[0] = pPrototype->GetVertProg();
        apProgs[1] = pPrototype->GetSkinnedVertProg();
        apProgs[2] = pPrototype->GetFragProg();
    }
    for (uint32_t i = 0; i < nTextures; ++i)
    {
        // The zero stays for a missing texture and for a name no program uses, which keeps the
        // later indices in step with the textures.
        pHandles[i] = 0;
        XPsTextureReference* pTexture = pInstance->GetTexture(i);
        if (!pTexture)
            continue;
        for (XPsProg* pProg : apProgs)
        {
            if (!pProg || !pProg->m_bCompiled || pProg->m_uApiHandle == 0)
                continue;
            uint32_t uParameter = pCompiler->FindParameter(pProg->m_uApiHandle, pTexture->m_strPsParameterName);
            // A parameter that is found but not referenced isn't taken, so a later program that
            // does use it gets its turn.
            if (uParameter && pCompiler->IsParameterReferenced(pProg->m_uApiHandle, uParameter))
            {
                pHandles[i] = uParameter;
                break;
            }
        }
    }
    m_bTextureParameterHandlesValid = true;
    return S_OK;
}

uint32_t XPsShape::GetTextureParameterHandle(uint32_t i) const
{
    return i < m_TextureParameterHandles.GetCount() ? m_TextureParameterHandles.Elements<uint32_t>()[i] : 0;
}

// ---------------------------------------------------------------------------
// Programmable fonts

namespace
{
// The glyph at index i of parallel coordinate and size arrays.
bool GlyphAt(const QorMFMember& coords, const QorMFMember& sizes, uint32_t i, XCoord2f* pCoord, XVector2f* pSize)
{
    // Both arrays must reach the index, so the shorter one sets the limit. On failure the outputs
    // are left alone, and the callers return before reading them.
    if (i >= coords.GetCount() || i >= sizes.GetCount())
        return false;
    *pCoord = coords.Elements<XCoord2f>()[i];
    *pSize = sizes.Elements<XVector2f>()[i];
    return true;
}
} // namespace

// The character code itself is the index. A glyph at (0.5, 0.25) of size (0.125, 0.0625) gives the
// corners (0.5, 0.25), (0.625, 0.25), (0.625, 0.3125) and (0.5, 0.3125).
bool XPsTexFont::GetCharRect(uint8_t uCode, XGlyphRect* pRect) const
{
    XCoord2f c;
    XVector2f s;
    if (!pRect || !GlyphAt(m_CharCoords, m_CharSizes, uCode, &c, &s))
        return false;
    pRect->aCorners[0] = {c.x, c.y};
    pRect->aCorners[1] = {c.x + s.x, c.y};
    pRect->aCorners[2] = {c.x + s.x, c.y + s.y};
    pRect->aCorners[3] = {c.x, c.y + s.y};
    return true;
}

bool XPsMultiTexFontPage::GetGlyphRect(uint8_t uGlyph, XGlyphRect* pRect) const
{
    XCoord2f c;
    XVector2f s;
    if (!pRect || !GlyphAt(m_GlyphCoords, m_GlyphSizes, uGlyph, &c, &s))
        return false;
    // Unlike in XPsTexFont, y is turned over here. With c.y = 0.5 and s.y = 0.25, fTop is 0.25 and
    // fBottom is 0.5, so the first two corners still have the smaller y.
    const float fTop = 1.0f - c.y - s.y, fBottom = 1.0f - c.y;
    pRect->aCorners[0] = {c.x, fTop};
    pRect->aCorners[1] = {c.x + s.x, fTop};
    pRect->aCorners[2] = {c.x + s.x, fBottom};
    pRect->aCorners[3] = {c.x, fBottom};
    return true;
}

XPsMultiTexFontPage* XPsMultiTexFont::GetPage(uint32_t nPage) const
{
    return QorDynamicCast<XPsMultiTexFontPage>(RefAt(m_FontPages, nPage));
}

// PageOf picks the page and the low byte the glyph in it: for 0x0141 that is glyph 0x41, or 65. A
// missing page gives false and leaves pRect untouched.
bool XPsMultiTexFont::GetGlyphRect(char16_t uGlyphCode, XGlyphRect* pRect) const
{
    XPsMultiTexFontPage* pPage = GetPage(PageOf(uGlyphCode));
    return pPage && pPage->GetGlyphRect(static_cast<uint8_t>(uGlyphCode & 0xFF), pRect);
}
