// A program compiler for tests: a program's parameters are the names
// declared after the word "uniform" and a type ("uniform float4x4 xWorldView;"
// declares xWorldView; "[n]" after a name is dropped). A text holding
// "#error" does not compile. Programs and parameters get handles in the
// order they are made; a parameter counts as used when its name occurs
// more than once in the text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "xs/IXProgramCompiler.h"

class FakeProgramCompiler : public IXProgramCompiler
{
public:
    struct Program
    {
        std::string source, entry;
        XProgramStage eStage = XProgramStage::Vertex;
        uint32_t uSkinMatrixCount = 0;
        std::vector<std::string> parameters;
        bool bAlive = true;
    };

    uint32_t CreateProgram(const char* pszSource, const char* pszEntry, XProgramStage eStage,
                           uint32_t uSkinMatrixCount) override;
    void DestroyProgram(uint32_t uProgram) override;
    void LoadProgram(uint32_t uProgram) override { loaded.push_back(uProgram); }
    uint32_t FindParameter(uint32_t uProgram, const char* pszName) override;
    bool IsParameterReferenced(uint32_t uProgram, uint32_t uParameter) override;

    // The handle a parameter of a program gets.
    static uint32_t ParameterHandle(uint32_t uProgram, uint32_t nIndex) { return uProgram * 100 + nIndex + 1; }

    std::map<uint32_t, Program> programs;
    std::vector<uint32_t> loaded, destroyed;
    uint32_t nLookups = 0;
    uint32_t nCreateCalls = 0;

private:
    uint32_t m_uNext = 1;
};
