// Render-state attributes and their kind map, fixed-function shaders,
// texture stages and generators, uniforms, texture fonts and the Sl
// programs and shaders (see XS_Attributes.h, XS_Shaders.h, XS_SlShaders.h).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_SlShaders.h"

// Registers the container classes with g_XSUnit and supplies the method bodies behind them. The
// attribute part numbers attribute classes on demand, then compares and hashes attributes by
// walking their field descriptors. The rest leans on the changed mark: a setter writes its value
// and sets the mark, and a later UpdateMatrix or Compile does the costly work and clears it.
// Parameter handles are looked up through IXProgramCompiler, with 0 for a name the program lacks,
// and are cached in the uniform or program object that uses them.
QOR_DEFINE_CONTAINER(XS_XATTRIBUTE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMATERIAL, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XALPHATEST, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPERPIXELALPHABLEND, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XIGNOREVERTEXALPHA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDRAWMASK, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSTENCILTEST, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XZBUFFERWRITEENABLE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDEPTHTEST, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADEMODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCULLFACE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XFILLMODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLIGHTINGENABLE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPOLYGONOFFSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBLENDMODEGL, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLINEWIDTH, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLINESTIPPLE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XFOG, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSIMPLESHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLIGHTMAPSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTISHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTITEXSHADER, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XTEXTURESTAGE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTUREMAP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XOGLTEXTUREMAP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLTEXTUREMAP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLSHADOWMAP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLPROXYTEXTURE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLCUBETEXTURE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSCREENCOPY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTITEXTURESTAGE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTUREGEN, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTUREMATRIX, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTUREPLACEMENT2D, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XGENERICTEXTUREGEN, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTUREPLACEMENT2DPARAMETERS, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XUNIFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMWORLDVIEWMATRIX, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMWORLDVIEWPROJECTIONMATRIX, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMVIEWMATRIXINVERSE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMMATRIX4F, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMSHADOWMATRIX, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMMATRIXARRAY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMFLOAT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMTIME, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMGAMETIME, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMVECTOR4F, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMVECTOR2F, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMTEXTURESIZE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMLIGHTDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMPROXY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNIFORMINSTANCE, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XTEXFONT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTITEXFONTPAGE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTITEXFONT, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XSLPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLSKINNEDVERTPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLFRAGPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLGEOMPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLCGPROG, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLSHADERINSTANCE, &g_XSUnit)

// ---------------------------------------------------------------------------
// The attribute kind map

namespace
{
// The first table only grows, so a kind number stays valid once given; the second is rebuilt
// whenever the set of classes moves. Starting with one null entry reserves slot 0 even if other
// attribute classes turn up before the root.
struct KindMapState
{
    // Kind -> class; kind 0 is kept for the root attribute class.
    std::vector<XContainerClass*> kinds{nullptr};
    // Container id -> (class seen there, its kind).
    std::vector<std::pair<XContainerClass*, uint8_t>> byId;
};

KindMapState& KindState()
{
    // A function-local static is built on the first call, so the map can be used during static
    // initialisation whatever order the source files are initialised in.
    static KindMapState s_State;
    return s_State;
}

bool IsAttributeClass(QorClass* pClass)
{
    // Null counts as no attribute class, which lets KindOf pass the parent of a class that has
    // none.
    return pClass && pClass->GetCategory() == QorClass::kCategoryAttribute;
}

uint8_t KindOf(KindMapState& state, XContainerClass* pClass)
{
    // Known classes are found first, so asking again never hands out a second number.
    for (size_t i = 0; i < state.kinds.size(); ++i)
        if (state.kinds[i] == pClass)
            return static_cast<uint8_t>(i);
    // The root attribute class sets no state: it takes kind 0.
    if (!IsAttributeClass(pClass->GetParent()) && !state.kinds[0])
    {
        // Slot 0 goes to the first attribute class whose parent is not an attribute class; a
        // further one of that sort would take an ordinary kind below.
        state.kinds[0] = pClass;
        return 0;
    }
    // The size includes slot 0. When the table is full the class is not stored and gets kNoKind,
    // so the next rebuild asks for it again.
    if (!QOR_CHECK(state.kinds.size() < XAttributeKindMap::kMaxAttributeCount,
                   "XStateManagerSingleton::c_nAttributeCount <= kMaxAttributeCount"))
        return XAttributeKindMap::kNoKind;
    state.kinds.push_back(pClass);
    // Since slot 0 is there from the start, the first class pushed gets 1. The cast keeps the
    // value only while kMaxAttributeCount is at most 256.
    return static_cast<uint8_t>(state.kinds.size() - 1);
}

// Brings the id table up to the container classes now set up: new
// attribute classes take kinds in the order of their ids; a class keeps the
// kind it once took, even when fixed ids move it.
void SyncKinds(uint32_t nCtrId)
{
    KindMapState& state = KindState();
    const uint32_t nCount = XContainerClass::GetContainerClassCount();
    // The quick way out needs the same class count and the same class at the queried id; the
    // second test catches ids that were reassigned without changing the count. An id past the end
    // always leads to a rebuild.
    if (state.byId.size() == nCount && nCtrId < nCount && state.byId[nCtrId].first == XContainerClass::FromId(nCtrId))
        return;
    // Everything here is reset to "no class, no kind", while state.kinds is left alone; that is
    // what lets KindOf give a moved class its former number.
    state.byId.assign(nCount, {nullptr, XAttributeKindMap::kNoKind});
    for (uint32_t i = 0; i < nCount; ++i)
    {
        XContainerClass* pClass = XContainerClass::FromId(i);
        state.byId[i].first = pClass;
        // Other container classes keep kNoKind, so the table can be indexed by any container id.
        if (IsAttributeClass(pClass))
            state.byId[i].second = KindOf(state, pClass);
    }
}
} // namespace

uint8_t XAttributeKindMap::GetAttributeIndex(uint32_t nCtrId)
{
    // The sync must come before the lookup, as it may grow or reorder the table. kNoKind is
    // returned both for an id out of range, which also trips the check, and for a class that is no
    // attribute.
    SyncKinds(nCtrId);
    const KindMapState& state = KindState();
    if (!QOR_CHECK(nCtrId < state.byId.size(), "nCtrId < c_AttributeIdMap.size()"))
        return kNoKind;
    return state.byId[nCtrId].second;
}

uint32_t XAttributeKindMap::GetAttributeCount()
{
    // The count includes slot 0, so it is at least 1 and the kinds in use run from 0 to count - 1.
    SyncKinds(0);
    return static_cast<uint32_t>(KindState().kinds.size());
}

XContainerClass* XAttributeKindMap::GetAttributeClass(uint32_t nKind)
{
    SyncKinds(0);
    const KindMapState& state = KindState();
    // Null means the kind is out of range, or is 0 while no root class has been seen.
    return nKind < state.kinds.size() ? state.kinds[nKind] : nullptr;
}

// ---------------------------------------------------------------------------
// Attributes

void XAttribute::TakeAttributeIndex(XContainerClass* pClass)
{
    // Keeping the kind in the object is sound because a class never changes its kind, whereas its
    // container id may move.
    m_uAttributeIndex = XAttributeKindMap::GetAttributeIndex(pClass->GetContainerId());
}

bool XAttribute::BothDisabledAndShared(XAttribute* pOther, bool bEnable, bool bOtherEnable) const
{
    // True only if both sides are disabled and both carry the shared bit. pOther is read last,
    // after the other three conditions hold.
    constexpr uint8_t kShared = 0x01;
    return !bEnable && !bOtherEnable && (const_cast<XAttribute*>(this)->GetInternalFlags() & kShared) &&
           (pOther->GetInternalFlags() & kShared);
}

bool XAttribute::IsEqual(XAttribute* pOther)
{
    // The classes must match exactly: a derived attribute never equals its base, even with the
    // same values.
    if (!pOther || pOther->GetClass() != GetClass())
        return false;
    for (XFieldDescriptor* pFD : GetContainerClass()->GetFieldList())
    {
        // This test comes before the container test, so a transient reference is skipped without
        // tripping the check below.
        if (pFD->GetFlags() & kFieldTransient)
            continue;
        // References are not compared. An attribute class with a stored container field trips the
        // check and is reported unequal, even against itself.
        if (pFD->GetType()->GetTypeCode() == XBase::kTypeContainer)
        {
            QOR_CHECK(false, "false");
            return false;
        }
        if (!pFD->Equals(this, pOther))
            return false;
    }
    return true;
}

namespace
{
// 64-bit FNV-1a.
uint64_t HashBytes(uint64_t h, const void* p, size_t n)
{
    // The running hash comes in as h and goes out again, so chained calls hash their inputs as one
    // byte sequence. The product wraps modulo 2^64, and n = 0 returns h unchanged.
    const uint8_t* pBytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ pBytes[i]) * 0x100000001B3ull;
    return h;
}
} // namespace

uint64_t XAttribute::GetClassHash()
{
    // The hash follows the container id, so stored hashes can be compared only while the class
    // keeps that id.
    const uint32_t nId = GetContainerClass()->GetContainerId();
    return HashBytes(0xCBF29CE484222325ull, &nId, sizeof(nId));
}

uint64_t XAttribute::GetEqualityHash()
{
    // Starting from the class hash mirrors IsEqual, which demands the same class. Attributes that
    // differ just in a skipped field, such as a string, hash alike, so a matching hash still has
    // to be confirmed with IsEqual.
    uint64_t h = GetClassHash();
    for (XFieldDescriptor* pFD : GetContainerClass()->GetFieldList())
    {
        // Fields IsEqual skips, and kinds it does not compare byte by byte,
        // stay out: hashing less keeps equal objects together.
        const uint32_t eType = pFD->GetType()->GetTypeCode();
        if ((pFD->GetFlags() & kFieldTransient) || pFD->IsMField() || eType == XBase::kTypeContainer ||
            eType == XBase::kTypeString)
            continue;
        const void* pValue = pFD->GetAddress(this);
        if (eType == XBase::kTypeFloat32)
        {
            float f = 0;
            std::memcpy(&f, pValue, sizeof(f));
            // -0.0f compares equal to 0.0f but has other bits (0x80000000 against 0), so both are
            // hashed as +0.0f. The double case below does the same.
            f = f == 0.0f ? 0.0f : f;
            h = HashBytes(h, &f, sizeof(f));
        }
        else if (eType == XBase::kTypeFloat64)
        {
            double d = 0;
            std::memcpy(&d, pValue, sizeof(d));
            d = d == 0.0 ? 0.0 : d;
            h = HashBytes(h, &d, sizeof(d));
        }
        else
            h = HashBytes(h, pValue, pFD->GetType()->GetSize());
    }
    return h;
}

// ---------------------------------------------------------------------------
// Shaders

XTextureStage* XLightmapShader::GetDiffuse() const
{
    // The member is a general object reference that names XTextureStage just as its element type,
    // so the typed pointer comes from this cast. The other stage getters work the same way.
    return QorCast<XTextureStage>(m_pDiffuse.Get());
}

XTextureStage* XLightmapShader::GetLightmap() const
{
    return QorCast<XTextureStage>(m_pLightmap.Get());
}

void XLightmapShader::SetDiffuse(XTextureStage* pStage)
{
    m_pDiffuse.Set(pStage);
}

void XLightmapShader::SetLightmap(XTextureStage* pStage)
{
    m_pLightmap.Set(pStage);
}

XTextureStage* XMultiTexShader::GetLayer1() const
{
    return QorCast<XTextureStage>(m_pLayer1.Get());
}

XTextureStage* XMultiTexShader::GetLayer2() const
{
    return QorCast<XTextureStage>(m_pLayer2.Get());
}

// ---------------------------------------------------------------------------
// Texture placement

void XTexturePlacement2D::SetOffset(float u, float v)
{
    // The setter only stores and marks; "Matrix" keeps its former value until UpdateMatrix runs,
    // so several setters in a row cost one rebuild.
    m_Offset = {u, v};
    SetChanged();
}

void XTexturePlacement2D::SetRepeatUV(float u, float v)
{
    m_RepeatUV = {u, v};
    SetChanged();
}

void XTexturePlacement2D::SetRotateUV(float fRadians)
{
    m_fRotateUV = fRadians;
    SetChanged();
}

void XTexturePlacement2D::BuildMatrix(const XVector2f& offset, const XVector2f& repeat, float fRotate,
                                      XMatrix4f* pOut)
{
    // Row vectors: (u, v) -> ((u Ru + Ou - 0.5) c - (v Rv + Ov - 0.5) s + 0.5,
    //                         (u Ru + Ou - 0.5) s + (v Rv + Ov - 0.5) c + 0.5).
    const float c = std::cos(fRotate), s = std::sin(fRotate);
    // The shift to the texture centre is folded into the offset, since scaling has no effect on
    // it: (u Ru + Ou) - 0.5 = u Ru + (Ou - 0.5).
    const float ax = offset.x - 0.5f, ay = offset.y - 0.5f;
    *pOut = c_IdentityMatrix4f;
    // Each row belongs to one input coordinate, so row 1 carries repeat.x and row 2 repeat.y. This
    // scales before rotating; swapping the factors in m12 and m21 would scale afterwards.
    pOut->m11 = repeat.x * c;
    pOut->m12 = repeat.x * s;
    pOut->m21 = -repeat.y * s;
    pOut->m22 = repeat.y * c;
    // Row 4 is the translation and puts the centre back after the rotation. With no offset, repeat
    // (1, 1) and a quarter turn (c = 0, s = 1), ax = ay = -0.5 gives m41 = 1 and m42 = 0, so the
    // corner (1, 0) goes to (1, 1). With no rotation either, both are 0 and the matrix is the
    // identity.
    pOut->m41 = ax * c - ay * s + 0.5f;
    pOut->m42 = ax * s + ay * c + 0.5f;
}

int32_t XTexturePlacement2D::UpdateMatrix()
{
    if (!IsChanged())
        return 1;
    // A matrix written directly into "Matrix" stays in force until a placement field is marked
    // changed; it is then overwritten here.
    BuildMatrix(m_Offset, m_RepeatUV, m_fRotateUV, &m_Matrix);
    ClearChanged();
    return 0;
}

// ---------------------------------------------------------------------------
// Uniforms

void XUniformVector4f::SetValue(const float* pValue)
{
    // pValue must point to a full vector of floats and must not be null. The copy sets neither
    // "DataModified" nor the changed mark.
    std::memcpy(&m_Value, pValue, sizeof(m_Value));
}

// The order must match LightDataHandleEnum, because ResolveHandles stores the handle for suffix i
// in slot i. A uniform named "light" looks up "light.position" for slot 2, kLDH_Position.
const char* const XUniformLightData::c_apszLightDataSuffix[kLDH_Count] = {
    ".diffuseColour",     ".specColour",     ".position",        ".spotDirection",
    ".halfDirection",     ".constantExponent", ".linearExponent", ".quadraticExponent",
    ".spotExponent",      ".spotCosCutoff",  ".doShadow"};

HRESULT XUniformLightData::ResolveHandles(IXProgramCompiler* pCompiler, uint32_t uProgram)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    // A filled array counts as resolved even if some handles are 0, so missing parameters are not
    // searched again. The program is not remembered either: handles for another program need
    // ForgetHandles first.
    if (m_LightDataHandles.GetCount() != 0)
        return S_OK;
    // Sizes the array to kLDH_Count entries, which is also what makes the next call return early.
    uint32_t* pHandles = QorMFGetWritableData<uint32_t>(this, &XUniformLightData::m_LightDataHandles, nullptr, kLDH_Count);
    if (!pHandles)
        return E_OUTOFMEMORY;
    const std::string base = static_cast<const char*>(m_strName);
    for (uint32_t i = 0; i < kLDH_Count; ++i)
        pHandles[i] = pCompiler->FindParameter(uProgram, (base + c_apszLightDataSuffix[i]).c_str());
    return S_OK;
}

uint32_t XUniformLightData::GetHandle(uint32_t i) const
{
    // 0 stands for an index out of range, handles not yet resolved and a parameter the program
    // lacks alike.
    return i < m_LightDataHandles.GetCount() ? m_LightDataHandles.Elements<uint32_t>()[i] : 0;
}

void XUniformLightData::ForgetHandles()
{
    // Asking for a length of 0 empties the array, so the next ResolveHandles looks everything up
    // again.
    QorMFGetWritableData<uint32_t>(this, &XUniformLightData::m_LightDataHandles, nullptr, 0);
}

XUniform* XUniformInstance::GetContents() const
{
    return QorCast<XUniform>(m_pContents.Get());
}

void XUniformInstance::SetContents(XUniform* pUniform)
{
    m_pContents.Set(pUniform);
}

uint32_t XUniformInstance::ResolveHandle(IXProgramCompiler* pCompiler, uint32_t uProgram)
{
    XUniform* pContents = GetContents();
    // Missing contents are tested first and give a quiet 0; only a null compiler trips the check.
    if (!pContents || !QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return 0;
    // As 0 also means "not looked up", a name the program lacks is searched for again on each
    // call.
    if (m_uParameterHandle == 0)
        m_uParameterHandle = pCompiler->FindParameter(uProgram, pContents->GetUniformName());
    // Light data is read through its own member handles, so they are resolved even if the lookup
    // of the plain name gave 0. Repeated calls are cheap, as ResolveHandles stops once its array
    // is filled.
    if (XUniformLightData* pLight = QorDynamicCast<XUniformLightData>(pContents))
        pLight->ResolveHandles(pCompiler, uProgram);
    return m_uParameterHandle;
}

// ---------------------------------------------------------------------------
// Sl programs

void XSlProg::SetShaderProg(const char* pszText)
{
    // A null text is stored as an empty one. The program already created stays until the next
    // Compile replaces or drops it.
    m_strShaderProg = pszText ? pszText : "";
    SetChanged();
}

HRESULT XSlProg::Compile(IXProgramCompiler*)
{
    // The kinds without a compile step are carried as data only.
    return S_OK;
}

uint32_t XSlProg::CreateFromText(IXProgramCompiler* pCompiler, const char* pszEntry, XProgramStage eStage,
                                 uint32_t uSkinMatrixCount)
{
    // The old program is destroyed before the new one is made, so a failed creation leaves no
    // program and a handle of 0. pCompiler is used unchecked here; the Compile methods test it
    // first.
    if (m_uApiHandle != 0)
    {
        pCompiler->DestroyProgram(m_uApiHandle);
        m_uApiHandle = 0;
    }
    // Placed after the destruction, so that emptying the text also gets rid of the old program.
    if (m_strShaderProg.IsEmpty())
        return 0;
    m_uApiHandle = pCompiler->CreateProgram(m_strShaderProg, pszEntry, eStage, uSkinMatrixCount);
    return m_uApiHandle;
}

namespace
{
int32_t ParameterSlot(IXProgramCompiler* pCompiler, uint32_t uProgram, const char* pszName)
{
    uint32_t uHandle = pCompiler->FindParameter(uProgram, pszName);
    // The slots use -1 for "no such parameter", whereas the compiler reports 0; a handle of 7
    // stays 7.
    return uHandle ? static_cast<int32_t>(uHandle) : -1;
}

// What every compile step does once the program exists: mark it compiled,
// load it and clear its changed bit. An empty text is left alone; a text
// that does not compile keeps the changed bit and fails.
HRESULT FinishCompile(XSlProg* pProg, IXProgramCompiler* pCompiler, uint32_t uProgram, bool bEmpty)
{
    // Must be tested before the handle, because an empty text also yields program 0 and would
    // otherwise be reported as a failure. The changed bit stays set in this case.
    if (bEmpty)
        return S_OK;
    if (uProgram == 0)
        return E_FAIL;
    pProg->m_bCompiled = true;
    pCompiler->LoadProgram(uProgram);
    pProg->ClearChanged();
    return S_OK;
}
} // namespace

HRESULT XSlVertProg::Compile(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    // The changed mark alone triggers a compile, so a program whose text was not marked keeps its
    // handle and slots.
    if (!IsChanged())
        return S_OK;
    // The text has to define its entry function under the name "vs".
    uint32_t uProgram = CreateFromText(pCompiler, "vs", XProgramStage::Vertex, 0);
    if (uProgram)
    {
        // Parameter handles belong to one program, so they are fetched anew each time a program is
        // created.
        m_aHandles[kVPH_WorldViewProj] = ParameterSlot(pCompiler, uProgram, "xWorldViewProjection");
        m_aHandles[kVPH_WorldView] = ParameterSlot(pCompiler, uProgram, "xWorldView");
    }
    return FinishCompile(this, pCompiler, uProgram, m_strShaderProg.IsEmpty());
}

HRESULT XSlSkinnedVertProg::Compile(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    if (!IsChanged())
        return S_OK;
    // The bone count is passed into program creation, so a new count takes effect only through a
    // recompile.
    uint32_t uProgram = CreateFromText(pCompiler, "vs", XProgramStage::Vertex, m_uBoneCount);
    if (uProgram)
    {
        m_aHandles[kSVPH_WorldViewProj] = ParameterSlot(pCompiler, uProgram, "xWorldViewProjection");
        m_aHandles[kSVPH_WorldView] = ParameterSlot(pCompiler, uProgram, "xWorldView");
        // The matrix array is looked up only when there are bones to fill it.
        if (m_uBoneCount != 0)
            m_nSkinMatrixHandle = ParameterSlot(pCompiler, uProgram, "skinMatrixs");
    }
    return FinishCompile(this, pCompiler, uProgram, m_strShaderProg.IsEmpty());
}

HRESULT XSlFragProg::Compile(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    if (!IsChanged())
        return S_OK;
    // Fragment texts use the entry name "main", unlike the vertex programs, and no parameter slots
    // are kept for them.
    uint32_t uProgram = CreateFromText(pCompiler, "main", XProgramStage::Fragment, 0);
    return FinishCompile(this, pCompiler, uProgram, m_strShaderProg.IsEmpty());
}

XSlShader::Selection XSlShader::SelectPrograms() const
{
    Selection sel;
    const uint32_t n = m_SlPrograms.GetCount();
    IXSerializable* const* pp = m_SlPrograms.Elements<IXSerializable*>();
    for (uint32_t i = 0; i < n; ++i)
    {
        XContainer* p = static_cast<XContainer*>(pp[i]);
        // The first program of each kind wins and later ones are ignored.
        if (!sel.pVert)
            sel.pVert = QorDynamicCast<XSlVertProg>(p);
        if (!sel.pFrag)
            sel.pFrag = QorDynamicCast<XSlFragProg>(p);
        if (!sel.pSkinned)
            sel.pSkinned = QorDynamicCast<XSlSkinnedVertProg>(p);
    }
    // A plain vertex program takes precedence wherever it stands: a list with a skinned program
    // first and a plain one later ends with pVert set and pSkinned null.
    if (sel.pVert)
        sel.pSkinned = nullptr;
    return sel;
}

HRESULT XSlShader::CompilePrograms(IXProgramCompiler* pCompiler)
{
    Selection sel = SelectPrograms();
    XSlProg* apProgs[] = {sel.pVert, sel.pSkinned, sel.pFrag};
    HRESULT hrFirst = S_OK;
    for (XSlProg* pProg : apProgs)
    {
        // Skipping unchanged programs means a repeated call retries only those still marked.
        // Programs that SelectPrograms passed over are not compiled.
        if (!pProg || !pProg->IsChanged())
            continue;
        HRESULT hr = pProg->Compile(pCompiler);
        // One failure does not stop the loop, and the first one is what the caller gets. If the
        // skinned program fails and the fragment program compiles, the result is the skinned
        // program's error, and the next call skips the fragment program.
        if (XFAILED(hr) && XSUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    // The shader's own mark is kept after a failure, so it still shows that work is left. With
    // nothing to compile, the result is S_OK and the mark is cleared.
    if (XSUCCEEDED(hrFirst))
        ClearChanged();
    return hrFirst;
}

XSlShader* XSlShaderInstance::GetSlShader() const
{
    return QorCast<XSlShader>(m_pSlShader.Get());
}
