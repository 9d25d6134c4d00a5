// The front end of the shader layer: reads a program in the game's shading
// language (the subset its programs are written in), knows its parameters
// by path, and writes it out as GLSL 1.20 with a generated main that feeds
// the entry function from the conventional inputs and writes its results
// to the conventional outputs.
//
// The text comes from data files: every size, count and nesting depth is
// bounded, and anything outside the subset fails with a listing instead of
// producing GLSL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XShaderType
{
    enum Base : uint8_t
    {
        kVoid,
        kFloat,
        kInt,
        kBool,
        kSampler1D,
        kSampler2D,
        kSampler3D,
        kSamplerCube,
        kStruct,
    };
    Base eBase = kVoid;
    uint8_t uRows = 1; // components of a scalar or vector, rows of a matrix
    uint8_t uCols = 0; // 0 for scalars and vectors, columns of a matrix
    int32_t nStruct = -1;

    bool IsSampler() const { return eBase >= kSampler1D && eBase <= kSamplerCube; }
    bool IsNumeric() const { return eBase == kFloat || eBase == kInt || eBase == kBool; }
    uint32_t Components() const { return uCols ? uRows * uCols : uRows; }
};

// Where a vertex program's varying input comes from.
enum XShaderInputSource : uint8_t
{
    kShaderInputNone,
    kShaderInputVertex,
    kShaderInputNormal,
    kShaderInputColor,
    kShaderInputSecondaryColor,
    kShaderInputTexCoord, // unit in uIndex
    kShaderInputGeneric,  // attribute location in uIndex
};

// A parameter reached by path.
struct XShaderParameterInfo
{
    enum Kind : uint8_t
    {
        kUniform,
        kInput,
    };
    Kind eKind = kUniform;
    XShaderType type;
    uint32_t uRoot = 0;       // index of the top-level parameter
    int32_t nArray = -1;      // element count when the path ends at an array, -1 otherwise
    std::string strGlsl;      // the GLSL name of the uniform ("light.diffuseColour")
    bool bReferenced = false;
    bool bUnsizedRoot = false; // the path is a top-level array declared without size
    int32_t nSamplerUnit = -1;
    XShaderInputSource eSource = kShaderInputNone;
    uint32_t uSourceIndex = 0;
};

class XShaderTranslator
{
public:
    // Bounds on outside text.
    static constexpr size_t kMaxSourceBytes = 1u << 20;
    static constexpr size_t kMaxTokens = 1u << 18;
    static constexpr uint32_t kMaxDepth = 64;
    static constexpr int32_t kMaxArray = 4096;

    XShaderTranslator();
    ~XShaderTranslator();
    XShaderTranslator(const XShaderTranslator&) = delete;
    XShaderTranslator& operator=(const XShaderTranslator&) = delete;

    // Reads the program; false (with a listing) when it is not in the
    // subset. ppszOptions: null or a null-terminated array of compiler
    // options ("-DNAME", "-DNAME=VALUE"; others are ignored).
    bool Parse(const char* pszSource, const char* pszEntry, bool bFragment, const char* const* ppszOptions);
    // The GLSL text; false (with a listing) when the program cannot be
    // written (an array still without size, an input the stage does not
    // have, ...).
    bool Translate(std::string& strGlsl);
    // Errors found so far, one line each; empty when none.
    const std::string& GetListing() const;

    bool Resolve(const char* pszPath, XShaderParameterInfo& info) const;
    // Sizes a top-level array declared without size.
    bool SetArraySize(uint32_t uRoot, int32_t nSize);
    // The generic attribute names of a vertex program and their locations.
    const std::vector<std::pair<std::string, uint32_t>>& GetGenericAttributes() const;
    bool IsFragment() const;
    // The GLSL names of the program's samplers with their units.
    std::vector<std::pair<std::string, int32_t>> GetSamplers() const;

private:
    struct Impl;
    Impl* m_pImpl;
};
