// The render context's shader programs: its context in the shader layer,
// the vertex and fragment profiles, the compiler options and the
// compilation of program containers, whose shader-layer programs the GL
// object ledger ties to them.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/IXProgramCompiler.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglContext.h"

namespace
{
void DestroyShaderProgram(uint32_t uHandle)
{
    XShaderRuntime().DestroyProgram(uHandle);
}

// What decides a compilation's outcome: the text, how it is compiled and
// the options.
uint64_t ProgramKey(const char* pszText, const char* pszEntry, uint32_t uProfile, uint32_t uArraySize,
                    const char* const* ppszOptions)
{
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](const void* p, size_t n) {
        for (size_t k = 0; k < n; ++k)
        {
            h ^= static_cast<const unsigned char*>(p)[k];
            h *= 1099511628211ull;
        }
    };
    for (const char* psz : {pszText, pszEntry})
        mix(psz, std::strlen(psz) + 1);
    mix(&uProfile, sizeof(uProfile));
    mix(&uArraySize, sizeof(uArraySize));
    for (const char* const* pp = ppszOptions; pp && *pp; ++pp)
        mix(*pp, std::strlen(*pp) + 1);
    return h;
}
} // namespace

void XOglContext::CreateShaderContext()
{
    IXShaderRuntime& rt = XShaderRuntime();
    m_uShaderContext = rt.CreateContext();
    // Creating a program only reads it; it is compiled when asked.
    rt.SetAutoCompile(m_uShaderContext, kShaderCompileManual);
    XOglApiResourceManager::SetProgramDestroyer(&DestroyShaderProgram);
}

void XOglContext::DestroyShaderContext()
{
    if (m_uShaderContext)
        XShaderRuntime().DestroyContext(m_uShaderContext);
    m_uShaderContext = 0;
}

uint32_t XOglContext::GetVertexProfile()
{
    if (!m_uVertexProfile)
    {
        IXShaderRuntime& rt = XShaderRuntime();
        m_uVertexProfile = rt.GetLatestProfile(kShaderProfileClassVertex);
        rt.SetOptimalOptions(m_uVertexProfile);
    }
    return m_uVertexProfile;
}

uint32_t XOglContext::GetFragmentProfile()
{
    if (!m_uFragmentProfile)
    {
        IXShaderRuntime& rt = XShaderRuntime();
        m_uFragmentProfile = rt.GetLatestProfile(kShaderProfileClassFragment);
        rt.SetOptimalOptions(m_uFragmentProfile);
    }
    return m_uFragmentProfile;
}

HRESULT XOglContext::EnableVertexProfile()
{
    const uint32_t uProfile = GetVertexProfile();
    if (m_bVertexProfileEnabled)
        return S_OK;
    XShaderRuntime().EnableProfile(uProfile);
    m_bVertexProfileEnabled = true;
    // Vertex programs take their inputs from the client arrays the draw
    // sets for them: the state cache starts them from nothing and gives GL
    // its cached arrays and colour again.
    if (XglApiState* pState = g_pApiState)
    {
        XglWantClientArray(GL_VERTEX_ARRAY, false);
        XglWantClientArray(GL_NORMAL_ARRAY, false);
        XglWantClientArray(GL_COLOR_ARRAY, false);
        XglDisableTexCoordArrays();
        XglFlushClientArrays();
        const float* c = pState->m_Color;
        if (g_Gl.Color4f)
            g_Gl.Color4f(c[0], c[1], c[2], c[3]);
        std::memcpy(pState->m_ApiColor, c, sizeof(pState->m_ApiColor));
        pState->m_bColorApplied = true;
    }
    return S_OK;
}

HRESULT XOglContext::EnableFragmentProfile()
{
    const uint32_t uProfile = GetFragmentProfile();
    if (m_bFragmentProfileEnabled)
        return S_OK;
    XShaderRuntime().EnableProfile(uProfile);
    m_bFragmentProfileEnabled = true;
    return S_OK;
}

HRESULT XOglContext::DisableVertexProfile()
{
    if (!m_bVertexProfileEnabled)
        return S_OK;
    IXShaderRuntime& rt = XShaderRuntime();
    rt.UnbindProgram(m_uVertexProfile);
    rt.DisableProfile(m_uVertexProfile);
    m_bVertexProfileEnabled = false;
    return S_OK;
}

HRESULT XOglContext::DisableFragmentProfile()
{
    if (!m_bFragmentProfileEnabled)
        return S_OK;
    IXShaderRuntime& rt = XShaderRuntime();
    rt.UnbindProgram(m_uFragmentProfile);
    rt.DisableProfile(m_uFragmentProfile);
    m_bFragmentProfileEnabled = false;
    return S_OK;
}

HRESULT XOglContext::SetCompileOptions(const std::vector<XString>& options)
{
    m_CompileOptionText.clear();
    if (m_uVendor == kOglVendorAti)
        m_CompileOptionText.emplace_back("-D_ATI");
    else if (m_uVendor == kOglVendorIntel)
        m_CompileOptionText.emplace_back("-D_INTEL");
    for (const XString& str : options)
        m_CompileOptionText.emplace_back(static_cast<const char*>(str));
    // n + 2 slots; the unused ones stay null, so the array always ends in
    // null.
    m_CompileOptions.assign(options.size() + 2, nullptr);
    for (size_t k = 0; k < m_CompileOptionText.size(); ++k)
        m_CompileOptions[k] = m_CompileOptionText[k].c_str();
    return S_OK;
}

bool XOglContext::HasFailedBefore(uint64_t uKey) const
{
    return std::find(m_FailedPrograms.begin(), m_FailedPrograms.end(), uKey) != m_FailedPrograms.end();
}

HRESULT XOglContext::CompileFailed(uint64_t uKey, const char* pszListing)
{
    m_strCompileListing = pszListing ? pszListing : "";
    m_FailedPrograms.push_back(uKey);
    return E_FAIL;
}

bool XOglContext::CompileCreated(uint32_t uHandle, uint32_t uArraySize)
{
    IXShaderRuntime& rt = XShaderRuntime();
    if (uArraySize)
        rt.SetArraySize(rt.GetNamedParameter(uHandle, "skinMatrixs"), static_cast<int32_t>(uArraySize));
    rt.CompileProgram(uHandle);
    // Warnings count: a program compiles cleanly or not at all.
    return rt.GetLastListing(m_uShaderContext) == nullptr;
}

HRESULT XOglContext::CompileProgram(XPsProg* pProgram)
{
    if (!QOR_CHECK(pProgram != nullptr, "pProg"))
        return E_INVALIDARG;
    uint32_t uProfile = 0;
    const char* pszEntry = nullptr;
    uint32_t uArraySize = 0;
    if (QorDynamicCast<XPsFragProg>(pProgram))
    {
        uProfile = GetFragmentProfile();
        pszEntry = "main";
    }
    else if (auto* pSkinned = QorDynamicCast<XPsSkinnedVertProg>(pProgram))
    {
        uProfile = GetVertexProfile();
        pszEntry = "vs";
        uArraySize = pSkinned->m_uBoneCount;
    }
    else if (QorDynamicCast<XPsVertProg>(pProgram))
    {
        uProfile = GetVertexProfile();
        pszEntry = "vs";
    }
    else
        QOR_CHECK(false, "!\"Unknown XPSProg type!\"");
    const char* pszText = pProgram->m_strShaderProg;
    const uint64_t uKey =
        ProgramKey(pszText, pszEntry ? pszEntry : "", uProfile, uArraySize, m_CompileOptions.data());
    // A text that already failed fails the same way until it changes: it
    // is not compiled again on every bind.
    if (HasFailedBefore(uKey))
        return E_FAIL;

    IXShaderRuntime& rt = XShaderRuntime();
    // The old program goes first: its record leaves the ledger, the
    // handle is zeroed and the program marked for compilation.
    if (const uint32_t uOld = pProgram->m_uApiHandle)
    {
        if (!m_pLedger || XFAILED(m_pLedger->UnregisterPsProgram(pProgram, uOld)))
        {
            pProgram->m_uApiHandle = 0;
            pProgram->SetChanged();
        }
        rt.DestroyProgram(uOld);
    }
    if (!pszEntry)
        return CompileFailed(uKey, "unknown program class");
    const uint32_t uHandle = rt.CreateProgram(m_uShaderContext, pszText, uProfile, pszEntry, m_CompileOptions.data());
    pProgram->m_uApiHandle = uHandle;
    if (!uHandle)
        return CompileFailed(uKey, rt.GetLastListing(m_uShaderContext));
    if (m_pLedger)
        m_pLedger->RegisterPsProgram(pProgram, uHandle);
    if (!rt.IsProgramCompiled(uHandle))
    {
        pProgram->m_bCompiled = true;
        if (!CompileCreated(uHandle, uArraySize))
            return CompileFailed(uKey, rt.GetLastListing(m_uShaderContext));
    }
    rt.LoadProgram(uHandle);
    pProgram->ClearChanged();
    return S_OK;
}

// The shading-language programs of the scene graph compile through the
// render context with the profiles, options and memory of failed texts of
// the programmable shapes' programs. A program that does not compile
// cleanly is destroyed at once: its container keeps no handle and stays
// marked changed, and its text is not compiled again until it changes.
class XOglSlCompiler final : public IXProgramCompiler
{
public:
    XOglSlCompiler(XOglContext* pContext, const XSlShader::Selection& sel)
        : m_pContext(pContext), m_apPrograms{sel.pVert, sel.pSkinned, sel.pFrag}
    {
    }

    uint32_t CreateProgram(const char* pszSource, const char* pszEntry, XProgramStage eStage,
                           uint32_t uSkinMatrixCount) override
    {
        XOglContext& c = *m_pContext;
        const uint32_t uProfile = eStage == XProgramStage::Fragment ? c.GetFragmentProfile() : c.GetVertexProfile();
        const uint64_t uKey = ProgramKey(pszSource, pszEntry, uProfile, uSkinMatrixCount, c.m_CompileOptions.data());
        if (c.HasFailedBefore(uKey))
            return 0;
        IXShaderRuntime& rt = XShaderRuntime();
        const uint32_t uHandle =
            rt.CreateProgram(c.m_uShaderContext, pszSource, uProfile, pszEntry, c.m_CompileOptions.data());
        if (!uHandle)
        {
            c.CompileFailed(uKey, rt.GetLastListing(c.m_uShaderContext));
            return 0;
        }
        if (!rt.IsProgramCompiled(uHandle) && !c.CompileCreated(uHandle, uSkinMatrixCount))
        {
            c.CompileFailed(uKey, rt.GetLastListing(c.m_uShaderContext));
            rt.DestroyProgram(uHandle);
            return 0;
        }
        return uHandle;
    }
    // The program's record leaves the ledger without deleting anything, so
    // that the program is destroyed here once.
    void DestroyProgram(uint32_t uProgram) override
    {
        for (XSlProg* pProg : m_apPrograms)
            if (pProg && pProg->m_uApiHandle == uProgram && m_pContext->m_pLedger)
                m_pContext->m_pLedger->UnregisterSlProgram(pProg, uProgram);
        XShaderRuntime().DestroyProgram(uProgram);
    }
    void LoadProgram(uint32_t uProgram) override { XShaderRuntime().LoadProgram(uProgram); }
    uint32_t FindParameter(uint32_t uProgram, const char* pszName) override
    {
        return XShaderRuntime().GetNamedParameter(uProgram, pszName);
    }
    bool IsParameterReferenced(uint32_t, uint32_t uParameter) override
    {
        return XShaderRuntime().IsParameterReferenced(uParameter);
    }

private:
    XOglContext* m_pContext;
    XSlProg* m_apPrograms[3];
};

HRESULT XOglContext::CompileSlShader(XSlShader* pShader)
{
    if (!QOR_CHECK(pShader != nullptr, "pShader != 0"))
        return E_INVALIDARG;
    const XSlShader::Selection sel = pShader->SelectPrograms();
    XSlProg* const apPrograms[] = {sel.pVert, sel.pSkinned, sel.pFrag};
    bool abCompiled[3] = {};
    for (int i = 0; i < 3; ++i)
        abCompiled[i] = apPrograms[i] && apPrograms[i]->IsChanged();
    XOglSlCompiler compiler(this, sel);
    const HRESULT hr = pShader->CompilePrograms(&compiler);
    for (int i = 0; i < 3; ++i)
    {
        XSlProg* pProg = apPrograms[i];
        if (!abCompiled[i])
            continue;
        // A new program dies with its container and goes at ReleaseAll;
        // the geometry drawn with it looks its streams up again.
        const uint32_t uHandle = pProg->m_uApiHandle;
        if (uHandle && m_pLedger && m_pLedger->FindHandle(pProg, kOglResourceSlProgram) != uHandle)
            m_pLedger->RegisterSlProgram(pProg, uHandle);
        if (pProg == sel.pVert)
            sel.pVert->m_uReserved = 0;
        else if (pProg == sel.pSkinned)
            sel.pSkinned->m_uReserved = 0;
    }
    return hr;
}
