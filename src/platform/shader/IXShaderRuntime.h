// The shader runtime the renderer compiles and drives its programs through.
// Programs are source text in the game's shading language (a C-like language
// with float4-style vector types, semantics on inputs and outputs and an
// entry function per program); the runtime compiles them for the current
// GL context, resolves their parameters by name or struct path
// ("INvert.Position", "light.diffuseColour", "skinMatrixs"), keeps their
// values and binds them when the programs are bound.
//
// Every handle is a non-zero 32-bit number; 0 stands for "none". Two
// implementations exist: the GL one (XShaderGl.h), which translates the
// programs to GLSL, and the recording one (XShaderRecorder.h) for tests.
// The process-wide runtime is the GL one unless another is installed.
#pragma once

#include <cstdint>

// Which stage a profile compiles for.
enum XShaderProfileClass : uint32_t
{
    kShaderProfileClassVertex = 0,
    kShaderProfileClassFragment = 1,
};

// The profiles the runtimes offer (0 is "no profile").
enum XShaderProfile : uint32_t
{
    kShaderProfileUnknown = 0,
    kShaderProfileGlslVertex = 1,
    kShaderProfileGlslFragment = 2,
};

// Compilation on creation or only when asked.
enum XShaderCompileMode : uint32_t
{
    kShaderCompileManual = 0,
    kShaderCompileImmediate = 1,
};

// The GL state matrices a parameter can be set from, read when the call is
// made.
enum XShaderStateMatrix : uint32_t
{
    kShaderModelViewMatrix = 0,
    kShaderProjectionMatrix = 1,
    kShaderModelViewProjectionMatrix = 2,
    kShaderTextureMatrix = 3,
};

enum XShaderMatrixTransform : uint32_t
{
    kShaderMatrixIdentity = 0,
    kShaderMatrixTranspose = 1,
    kShaderMatrixInverse = 2,
    kShaderMatrixInverseTranspose = 3,
};

// Errors the runtime reports through GetError (cleared by reading).
enum XShaderError : uint32_t
{
    kShaderNoError = 0,
    kShaderInvalidHandle = 1,
    kShaderInvalidParameter = 2,
    kShaderCompileFailed = 3,
    kShaderLinkFailed = 4,
    kShaderNotCompiled = 5,
};

class IXShaderRuntime
{
public:
    virtual ~IXShaderRuntime() = default;

    // Contexts own programs; destroying one destroys its programs.
    virtual uint32_t CreateContext() = 0;
    virtual void DestroyContext(uint32_t uContext) = 0;
    virtual void SetAutoCompile(uint32_t uContext, XShaderCompileMode eMode) = 0;
    // The listing the context's last compilation or link left: null when
    // there was nothing to report.
    virtual const char* GetLastListing(uint32_t uContext) = 0;
    // The last error (kShaderNoError when none), cleared by reading.
    virtual uint32_t GetError() = 0;
    static const char* GetErrorString(uint32_t uError);

    // Profiles.
    virtual uint32_t GetLatestProfile(XShaderProfileClass eClass) = 0;
    virtual void SetOptimalOptions(uint32_t uProfile) = 0;
    virtual void EnableProfile(uint32_t uProfile) = 0;
    virtual void DisableProfile(uint32_t uProfile) = 0;
    // Leaves the profile's stage without a bound program.
    virtual void UnbindProgram(uint32_t uProfile) = 0;

    // Programs from source text. ppszOptions is null or a null-terminated
    // array; "-DNAME" and "-DNAME=VALUE" define macros, other options are
    // accepted and ignored. 0 when the text cannot even be read (the
    // listing says why).
    virtual uint32_t CreateProgram(uint32_t uContext, const char* pszSource, uint32_t uProfile,
                                   const char* pszEntry, const char* const* ppszOptions) = 0;
    virtual void DestroyProgram(uint32_t uProgram) = 0;
    virtual void CompileProgram(uint32_t uProgram) = 0;
    virtual bool IsProgramCompiled(uint32_t uProgram) = 0;
    // Makes a compiled program ready to bind.
    virtual void LoadProgram(uint32_t uProgram) = 0;
    // Binds the program for its stage (its profile must be enabled for it
    // to take part in drawing).
    virtual void BindProgram(uint32_t uProgram) = 0;

    // Parameters: uniforms, sampler uniforms and the entry function's
    // varying inputs, named by path ("light.diffuseColour", "lights[1].x",
    // "INvert.Position"). 0 when the program has no such parameter.
    virtual uint32_t GetNamedParameter(uint32_t uProgram, const char* pszName) = 0;
    // True when the program's code uses the parameter.
    virtual bool IsParameterReferenced(uint32_t uParameter) = 0;
    // Sizes an unsized array parameter (before compiling).
    virtual void SetArraySize(uint32_t uParameter, int32_t nSize) = 0;

    virtual void SetParameter1f(uint32_t uParameter, float x) = 0;
    virtual void SetParameter3f(uint32_t uParameter, float x, float y, float z) = 0;
    virtual void SetParameter2fv(uint32_t uParameter, const float* pValues) = 0;
    virtual void SetParameter3fv(uint32_t uParameter, const float* pValues) = 0;
    virtual void SetParameter4fv(uint32_t uParameter, const float* pValues) = 0;
    // A whole matrix, column after column (the engine's row-vector matrices
    // passed as they are stored).
    virtual void SetMatrixParameterfc(uint32_t uParameter, const float* pValues) = 0;
    // nValues floats into the parameter (an array fills element after
    // element, each matrix column after column); values past the
    // parameter's size are ignored.
    virtual void SetParameterValuefc(uint32_t uParameter, int32_t nValues, const float* pValues) = 0;
    virtual void SetStateMatrixParameter(uint32_t uParameter, XShaderStateMatrix eMatrix,
                                         XShaderMatrixTransform eTransform) = 0;

    // Samplers: units are given in declaration order.
    virtual uint32_t GetTextureEnum(uint32_t uParameter) = 0;
    virtual void SetTextureParameter(uint32_t uParameter, uint32_t uTexture) = 0;
    virtual void EnableTextureParameter(uint32_t uParameter) = 0;
    virtual void DisableTextureParameter(uint32_t uParameter) = 0;

    // Varying inputs of vertex programs fed from client arrays.
    virtual void EnableClientState(uint32_t uParameter) = 0;
    virtual void DisableClientState(uint32_t uParameter) = 0;
    virtual void SetParameterPointer(uint32_t uParameter, int32_t nSize, uint32_t uType, int32_t nStride,
                                     const void* pData) = 0;
};

// The process-wide runtime (the GL one until another is installed).
IXShaderRuntime& XShaderRuntime();
// Installs a runtime (null restores the GL one); answers the previous.
IXShaderRuntime* XShaderSetRuntime(IXShaderRuntime* pRuntime);
