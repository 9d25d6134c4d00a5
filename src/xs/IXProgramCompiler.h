// What the scene graph asks of whoever compiles shader programs: the
// renderer implements it over its Cg runtime; tests use a double that reads
// declared parameter names from the text. The scene classes keep the
// handles it gives in their caches (program handles, parameter handles)
// and drop them when they are told the programs changed.
//
// Handles are non-zero; 0 stands for "none".
#pragma once

#include <cstdint>

enum class XProgramStage : uint32_t
{
    Vertex = 0,
    Fragment = 1,
};

class IXProgramCompiler
{
public:
    virtual ~IXProgramCompiler() = default;

    // Creates a program from source text with its entry function. A
    // non-zero uSkinMatrixCount sizes the array parameter "skinMatrixs"
    // before compiling. 0 when the text does not compile.
    virtual uint32_t CreateProgram(const char* pszSource, const char* pszEntry, XProgramStage eStage,
                                   uint32_t uSkinMatrixCount) = 0;
    virtual void DestroyProgram(uint32_t uProgram) = 0;
    // Makes the program current for its stage.
    virtual void LoadProgram(uint32_t uProgram) = 0;
    // The handle of the program's parameter of that name (exact,
    // case-sensitive), 0 when it has none.
    virtual uint32_t FindParameter(uint32_t uProgram, const char* pszName) = 0;
    // True when the compiled program uses the parameter.
    virtual bool IsParameterReferenced(uint32_t uProgram, uint32_t uParameter) = 0;
};
