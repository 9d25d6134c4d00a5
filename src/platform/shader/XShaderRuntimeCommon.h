// What both shader runtimes share: contexts, programs read by the
// translator, parameters found by path with their values, the bound
// programs and enabled profiles, listings and errors. The GL runtime and the
// recording runtime differ only in what happens at the hooks: compiling,
// binding, uploading values and feeding arrays.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/shader/IXShaderRuntime.h"
#include "platform/shader/XShaderTranslator.h"

class XShaderRuntimeCommon : public IXShaderRuntime
{
public:
    uint32_t CreateContext() override;
    void DestroyContext(uint32_t uContext) override;
    void SetAutoCompile(uint32_t uContext, XShaderCompileMode eMode) override;
    const char* GetLastListing(uint32_t uContext) override;
    uint32_t GetError() override;

    uint32_t GetLatestProfile(XShaderProfileClass eClass) override;
    void SetOptimalOptions(uint32_t uProfile) override;
    void EnableProfile(uint32_t uProfile) override;
    void DisableProfile(uint32_t uProfile) override;
    void UnbindProgram(uint32_t uProfile) override;

    uint32_t CreateProgram(uint32_t uContext, const char* pszSource, uint32_t uProfile, const char* pszEntry,
                           const char* const* ppszOptions) override;
    void DestroyProgram(uint32_t uProgram) override;
    void CompileProgram(uint32_t uProgram) override;
    bool IsProgramCompiled(uint32_t uProgram) override;
    void LoadProgram(uint32_t uProgram) override;
    void BindProgram(uint32_t uProgram) override;

    uint32_t GetNamedParameter(uint32_t uProgram, const char* pszName) override;
    bool IsParameterReferenced(uint32_t uParameter) override;
    void SetArraySize(uint32_t uParameter, int32_t nSize) override;
    void SetParameter1f(uint32_t uParameter, float x) override;
    void SetParameter3f(uint32_t uParameter, float x, float y, float z) override;
    void SetParameter2fv(uint32_t uParameter, const float* pValues) override;
    void SetParameter3fv(uint32_t uParameter, const float* pValues) override;
    void SetParameter4fv(uint32_t uParameter, const float* pValues) override;
    void SetMatrixParameterfc(uint32_t uParameter, const float* pValues) override;
    void SetParameterValuefc(uint32_t uParameter, int32_t nValues, const float* pValues) override;
    void SetStateMatrixParameter(uint32_t uParameter, XShaderStateMatrix eMatrix,
                                 XShaderMatrixTransform eTransform) override;

    uint32_t GetTextureEnum(uint32_t uParameter) override;
    void SetTextureParameter(uint32_t uParameter, uint32_t uTexture) override;
    void EnableTextureParameter(uint32_t uParameter) override;
    void DisableTextureParameter(uint32_t uParameter) override;

    void EnableClientState(uint32_t uParameter) override;
    void DisableClientState(uint32_t uParameter) override;
    void SetParameterPointer(uint32_t uParameter, int32_t nSize, uint32_t uType, int32_t nStride,
                             const void* pData) override;

    // The GLSL text of a compiled program (empty otherwise).
    const std::string& GetGlsl(uint32_t uProgram) const;
    // The program bound for the profile's stage (0 when none).
    uint32_t GetBoundProgram(uint32_t uProfile) const;

protected:
    struct Program
    {
        uint32_t uContext = 0;
        uint32_t uProfile = 0;
        XShaderTranslator translator;
        bool bParsed = false, bCompiled = false, bLoaded = false;
        std::string strGlsl;
        uint32_t uBackend = 0; // the GL shader object
        std::vector<uint32_t> parameters;
    };
    struct Parameter
    {
        uint32_t uHandle = 0;
        uint32_t uProgram = 0;
        std::string strPath;
        XShaderParameterInfo info;
        std::vector<float> values; // columns of the GLSL value, element after element
        bool bSet = false;
        uint32_t uVersion = 0;
        uint32_t uTexture = 0;
    };

    Program* FindProgram(uint32_t uProgram);
    Parameter* FindParameter(uint32_t uParameter);
    void Fail(uint32_t uError) { m_uError = uError; }
    // Values into a parameter: a run of floats as given, matrices column
    // after column of the program's matrix.
    void Store(uint32_t uParameter, const float* pValues, size_t nValues, bool bColumns, const char* pszCall);

    // Hooks.
    virtual void Note(const char* pszCall, uint32_t uA = 0, uint32_t uB = 0) = 0;
    virtual bool BackendCompile(Program& program, std::string& strListing) = 0;
    virtual void BackendDestroy(Program& program) = 0;
    // The bound programs or enabled profiles changed.
    virtual void BackendBind() = 0;
    virtual void BackendUpload(Parameter& parameter) = 0;
    virtual void BackendTexture(Parameter& parameter, bool bEnable) = 0;
    virtual void BackendClientState(Parameter& parameter, bool bEnable) = 0;
    virtual void BackendPointer(Parameter& parameter, int32_t nSize, uint32_t uType, int32_t nStride,
                                const void* pData) = 0;
    // The GL matrix, column-major (as GL reports it).
    virtual void BackendStateMatrix(XShaderStateMatrix eMatrix, float* pOut) = 0;

    std::map<uint32_t, std::unique_ptr<Program>> m_Programs;
    std::map<uint32_t, Parameter> m_Parameters;
    std::map<uint32_t, std::string> m_Listings; // by context; absent: nothing to report
    std::vector<uint32_t> m_Contexts;
    uint32_t m_uNextHandle = 1;
    uint32_t m_uError = kShaderNoError;
    bool m_abEnabled[2] = {};
    uint32_t m_auBound[2] = {};
};
