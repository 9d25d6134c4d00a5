// The recording shader runtime for tests: programs are read and checked by
// the same front end as on GL, parameters resolve the same way, and every
// call is logged by name with its first two integer arguments. A test can
// script the listing the next compilation leaves, and the state matrices
// the runtime reports.
#pragma once

#include <string>
#include <vector>

#include "platform/shader/XShaderRuntimeCommon.h"

class XShaderRecorder : public XShaderRuntimeCommon
{
public:
    struct Call
    {
        std::string strName;
        uint32_t uA = 0, uB = 0;
    };

    // Installs a fresh recorder as the process-wide runtime (until
    // Uninstall, which restores the GL one).
    static XShaderRecorder& Install();
    static void Uninstall();

    const std::vector<Call>& Log() const { return m_Log; }
    void ClearLog() { m_Log.clear(); }
    uint32_t Calls(const char* pszName) const;
    // The next compilation leaves this listing; bFails makes it fail too.
    void ScriptListing(const char* pszListing, bool bFails);
    // What the runtime reads for a state matrix (column-major; identity
    // until set).
    void SetStateMatrix(XShaderStateMatrix eMatrix, const float* pColumns);
    // The values a parameter holds, as the program sees them (matrices
    // column after column of the GLSL matrix); empty for a bad handle.
    std::vector<float> GetValues(uint32_t uParameter);
    bool IsTextureEnabled(uint32_t uParameter) const;
    // The array a varying was last pointed at (null data when never).
    struct Pointer
    {
        const void* pData = nullptr;
        int32_t nSize = 0;
        uint32_t uType = 0;
    };
    Pointer GetPointer(uint32_t uParameter) const;
    uint32_t GetTexture(uint32_t uParameter);
    // Every GLSL text compiled so far, with whether it is a fragment
    // program.
    const std::vector<std::pair<std::string, bool>>& GetCompiledGlsl() const { return m_Compiled; }

protected:
    void Note(const char* pszCall, uint32_t uA, uint32_t uB) override;
    bool BackendCompile(Program& program, std::string& strListing) override;
    void BackendDestroy(Program&) override {}
    void BackendBind() override {}
    void BackendUpload(Parameter&) override {}
    void BackendTexture(Parameter& parameter, bool bEnable) override;
    void BackendClientState(Parameter&, bool) override {}
    void BackendPointer(Parameter& parameter, int32_t nSize, uint32_t uType, int32_t, const void* pData) override;
    void BackendStateMatrix(XShaderStateMatrix eMatrix, float* pOut) override;

private:
    std::vector<Call> m_Log;
    std::string m_strScripted;
    bool m_bScripted = false, m_bScriptedFails = false;
    float m_afMatrices[4][16] = {};
    std::vector<uint32_t> m_EnabledTextures;
    std::vector<std::pair<uint32_t, Pointer>> m_Pointers;
    std::vector<std::pair<std::string, bool>> m_Compiled;
};
