/*
 * Keeps in memory what the common front end hands to its backend hooks, so a test can read back
 * calls, compiled texts, enabled textures and array pointers without GL. One recorder at a time is
 * owned here and registered as the process-wide runtime. Scripted listings and matrices go the
 * other way: a test sets them and the front end picks them up through the compile and matrix
 * hooks.
 */
#include "platform/shader/XShaderRecorder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
std::unique_ptr<XShaderRecorder> s_pRecorder;
} // namespace

XShaderRecorder& XShaderRecorder::Install()
{
    // The old recorder is detached before the assignment below destroys it, so the runtime pointer
    // is not left on a dead object.
    XShaderSetRuntime(nullptr);
    s_pRecorder = std::make_unique<XShaderRecorder>();
    // Entries 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, and the rest start at zero.
    for (float* m : s_pRecorder->m_afMatrices)
        for (int k = 0; k < 4; ++k)
            m[k * 5] = 1.0f;
    XShaderSetRuntime(s_pRecorder.get());
    return *s_pRecorder;
}

void XShaderRecorder::Uninstall()
{
    XShaderSetRuntime(nullptr);
    s_pRecorder.reset();
}

uint32_t XShaderRecorder::Calls(const char* pszName) const
{
    return static_cast<uint32_t>(std::count_if(m_Log.begin(), m_Log.end(),
                                               [&](const Call& c) { return c.strName == pszName; }));
}

// The script waits for the next compilation that gets as far as the backend; a program whose
// translation fails does not use it up.
void XShaderRecorder::ScriptListing(const char* pszListing, bool bFails)
{
    m_strScripted = pszListing ? pszListing : "";
    m_bScripted = true;
    m_bScriptedFails = bFails;
}

void XShaderRecorder::SetStateMatrix(XShaderStateMatrix eMatrix, const float* pColumns)
{
    // An out-of-range matrix or a null pointer leaves the stored matrices unchanged.
    if (eMatrix <= kShaderTextureMatrix && pColumns)
        std::memcpy(m_afMatrices[eMatrix], pColumns, sizeof(m_afMatrices[eMatrix]));
}

std::vector<float> XShaderRecorder::GetValues(uint32_t uParameter)
{
    Parameter* p = FindParameter(uParameter);
    return p ? p->values : std::vector<float>();
}

bool XShaderRecorder::IsTextureEnabled(uint32_t uParameter) const
{
    return std::find(m_EnabledTextures.begin(), m_EnabledTextures.end(), uParameter) != m_EnabledTextures.end();
}

uint32_t XShaderRecorder::GetTexture(uint32_t uParameter)
{
    Parameter* p = FindParameter(uParameter);
    return p ? p->uTexture : 0;
}

XShaderRecorder::Pointer XShaderRecorder::GetPointer(uint32_t uParameter) const
{
    for (const auto& [uHandle, pointer] : m_Pointers)
        if (uHandle == uParameter)
            return pointer;
    return {};
}

void XShaderRecorder::BackendPointer(Parameter& parameter, int32_t nSize, uint32_t uType, int32_t, const void* pData)
{
    for (auto& [uHandle, pointer] : m_Pointers)
        if (uHandle == parameter.uHandle)
        {
            pointer = {pData, nSize, uType};
            return;
        }
    m_Pointers.push_back({parameter.uHandle, {pData, nSize, uType}});
}

void XShaderRecorder::Note(const char* pszCall, uint32_t uA, uint32_t uB)
{
    m_Log.push_back({pszCall, uA, uB});
}

bool XShaderRecorder::BackendCompile(Program& program, std::string& strListing)
{
    m_Compiled.emplace_back(program.strGlsl, program.translator.IsFragment());
    if (!m_bScripted)
        return true;
    m_bScripted = false;
    strListing = m_strScripted;
    return !m_bScriptedFails;
}

void XShaderRecorder::BackendTexture(Parameter& parameter, bool bEnable)
{
    // A handle is listed at most once, so one disable undoes repeated enables.
    auto it = std::find(m_EnabledTextures.begin(), m_EnabledTextures.end(), parameter.uHandle);
    if (bEnable && it == m_EnabledTextures.end())
        m_EnabledTextures.push_back(parameter.uHandle);
    else if (!bEnable && it != m_EnabledTextures.end())
        m_EnabledTextures.erase(it);
}

void XShaderRecorder::BackendStateMatrix(XShaderStateMatrix eMatrix, float* pOut)
{
    std::memcpy(pOut, m_afMatrices[std::min<uint32_t>(eMatrix, kShaderTextureMatrix)], sizeof(float) * 16);
}
