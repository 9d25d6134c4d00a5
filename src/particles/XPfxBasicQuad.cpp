// The default shape of a point emitter without a mesh: "Basic Quad", a
// 2 x 2 quad in the x-z plane drawn with alpha blending.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "particles/XPfxEmitter.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsGeometry.h"

namespace
{
// The debug program files; empty when off.
std::string& DebugProgramPath(int n)
{
    // A function-local static is built on first use, so the paths can be set at any point of
    // start-up. Index 0 is the vertex program, 1 the fragment program.
    static std::string s_aPaths[2];
    return s_aPaths[n];
}

constexpr int32_t kGlFloat = 5126;

// The text of a debug program file, at most nMax bytes; empty when the
// setting is off or the file is missing.
std::string ReadProgramText(const std::string& path, uint32_t nMax)
{
    std::string text;
    if (path.empty())
        return text;
    IXStream* pStream = nullptr;
    if (XFAILED(QorGetDefaultStorage()->OpenStream(path.c_str(), kStreamOpenRead, &pStream)) || !pStream)
        return text;
    XBoundedStreamReader reader;
    HRESULT hRes = reader.Begin(pStream);
    if (XSUCCEEDED(hRes))
    {
        // A longer file is cut, not refused: 10000 bytes under a limit of 8192 yield the first
        // 8192.
        const uint64_t n = std::min<uint64_t>(reader.Remaining(), nMax);
        text.resize(static_cast<size_t>(n));
        hRes = n ? reader.Read(text.data(), n) : S_OK;
        reader.End();
    }
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    // The string was sized before the read, so a failed read would otherwise leave filler in it as
    // program text.
    if (XFAILED(hRes))
        text.clear();
    pStream->Release();
    return text;
}

template <class T>
T* New()
{
    // Adds the reference that the caller must later drop, either directly or through Give.
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

// A vertex stream of four vertices of n floats each.
XPsVertexDataSet* NewStream(const float* pValues, int32_t nDimensions)
{
    XPsVertexDataSet* pSet = New<XPsVertexDataSet>();
    if (!pSet)
        return nullptr;
    // Three dimensions make 4 * 3 * 4 = 48 bytes and two make 32; pValues must hold that much.
    const uint32_t nBytes = static_cast<uint32_t>(4 * nDimensions) * sizeof(float);
    if (uint8_t* p = QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, nBytes, kResizeDiscard))
        std::memcpy(p, pValues, nBytes);
    pSet->m_nFormat = kGlFloat;
    pSet->m_nDimensions = nDimensions;
    pSet->m_nElementCount = 4;
    pSet->SetChanged();
    return pSet;
}

template <class T>
T* NewProgram(const std::string& text)
{
    T* pProg = New<T>();
    if (pProg)
    {
        // Empty text still makes a program object, so the prototype gets its two programs whether
        // or not debug files are set.
        pProg->SetShaderProg(text.c_str());
        pProg->SetChanged();
    }
    return pProg;
}

// Hands a new object to a holder and drops the creator's reference.
template <class Fn>
void Give(XContainer* p, Fn fn)
{
    // Null passes through quietly, so a stream or program that could not be made is simply left
    // out.
    if (!p)
        return;
    fn(p);
    p->Release();
}
} // namespace

void XPfxSetDebugProgramFiles(const char* pszVertexPath, const char* pszFragmentPath)
{
    // Null switches a file off. The files are read while a quad is built, so a new path affects
    // only quads built afterwards.
    DebugProgramPath(0) = pszVertexPath ? pszVertexPath : "";
    DebugProgramPath(1) = pszFragmentPath ? pszFragmentPath : "";
}

void XPfxEmitter::BuildBasicQuad()
{
    XPsShape* pShape = New<XPsShape>();
    XPsGeoSet* pGeoSet = New<XPsGeoSet>();
    XIndexSet* pIndexSet = New<XIndexSet>();
    XPsShaderInstance* pShader = New<XPsShaderInstance>();
    XPsShaderPrototype* pPrototype = New<XPsShaderPrototype>();
    XBlendModeGL* pBlend = New<XBlendModeGL>();
    // All six objects or none: whatever was made is released, and m_pMeshShape keeps its former
    // value.
    if (!pShape || !pGeoSet || !pIndexSet || !pShader || !pPrototype || !pBlend)
    {
        for (XContainer* p :
             std::initializer_list<XContainer*>{pShape, pGeoSet, pIndexSet, pShader, pPrototype, pBlend})
            if (p)
                p->Release();
        return;
    }
    pShape->m_strName = "Basic Quad";
    pGeoSet->m_uPrimitiveCount = 2;
    if (uint16_t* p = QorMFGetWritableData<uint16_t>(pIndexSet, &XIndexSet::m_Index, nullptr, 4, kResizeDiscard))
        for (uint16_t k = 0; k < 4; ++k)
            p[k] = k;
    Give(pIndexSet, [&](XContainer* c) { pGeoSet->m_pIndexSet.Set(c); });

    // Entry k of every table belongs to the same corner. Corner 0 lies at (-1, 0, 1) with texture
    // coordinates (0, 0), corner 2 at (1, 0, -1) with (1, 1), so u grows with x and v grows as z
    // falls.
    static const float s_Up[12] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    static const float s_Forward[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    static const float s_Right[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    static const float s_TexCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    static const float s_Positions[12] = {-1, 0, 1, 1, 0, 1, 1, 0, -1, -1, 0, -1};
    const struct
    {
        const float* p;
        int32_t n;
    } streams[] = {{s_Up, 3}, {s_Forward, 3}, {s_Right, 3}, {s_TexCoords, 2}, {s_Positions, 3}};
    // Streams are appended in table order, with the positions last.
    for (const auto& s : streams)
        Give(NewStream(s.p, s.n), [&](XContainer* c) { QorMFAppendRef(pGeoSet, &XPsGeoSet::m_VertexData, c); });

    Give(NewProgram<XPsVertProg>(ReadProgramText(DebugProgramPath(0), 8192)),
         [&](XContainer* c) { QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, c); });
    Give(NewProgram<XPsFragProg>(ReadProgramText(DebugProgramPath(1), 4096)),
         [&](XContainer* c) { QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, c); });
    // The lambda ignores its XContainer argument and uses the captured pointer, which still has
    // the prototype's own type.
    Give(pPrototype, [&](XContainer*) { pShader->SetPrototype(pPrototype); });
    // The source is weighted by its alpha and the destination by the remainder: alpha 0.25 mixes a
    // quarter of the quad with three quarters of what lies behind.
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    Give(pBlend, [&](XContainer*) { QorSetAttribute(pShader, pBlend); });

    // Parts are handed over from the inside out, because Give drops this function's reference:
    // shader and geometry must be complete before they go to the shape. The emitter's member is
    // set last and so receives a finished shape.
    Give(pShader, [&](XContainer* c) { pShape->m_pShader.Set(c); });
    Give(pGeoSet, [&](XContainer* c) { pShape->m_pGeometry.Set(c); });
    Give(pShape, [&](XContainer* c) { m_pMeshShape.Set(c); });
}
