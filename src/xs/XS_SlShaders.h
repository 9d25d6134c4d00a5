// Sl programs (Cg source text kept in the scene graph, compiled by the
// renderer at run time), the Sl shader that groups them and the Sl shader
// instance a shape draws with.
#pragma once

#include "xs/IXProgramCompiler.h"
#include "xs/XS_Shaders.h"

// One Cg program as source text. "uApiHandle" and "Compiled" are run-time
// state; archives of older versions carry fields that are read and
// dropped. The "ShaderProg" setter marks the program changed, which asks
// for a compile.
#define XS_XSLPROG(CLASS, FIELD)                                                                            \
    CLASS(XSlProg, XContainer, "{E8D4E133-9C9C-4402-B201-25AAE1D5949D}", 5)                                 \
    FIELD(String, m_strShaderProg, "ShaderProg", Single, "", .MarksChanged())                               \
    FIELD(Bool, m_bObsoleteDirty, "Dirty", Single, false, .Obsolete(2))                                     \
    FIELD(Uint32, m_uObsoleteApiHandle, "ApiHandle", Single, 0, .Obsolete(3))                               \
    FIELD(Uint32, m_uApiHandle, "uApiHandle", Single, 0, .Transient().Schema(3))                            \
    FIELD(Uint32, m_uObsoleteCgProfile, "CgProfile", Single, 0, .Obsolete(5))                               \
    FIELD(Bool, m_bCompiled, "Compiled", Single, false, .Transient().Schema(4))

class XSlProg : public XContainer
{
    QOR_CONTAINER(XS_XSLPROG)
public:
    void SetShaderProg(const char* pszText);
    // Compiles the text when the program is marked changed (see the
    // subclasses); S_OK when nothing needed doing.
    virtual HRESULT Compile(IXProgramCompiler* pCompiler);

protected:
    // Destroys the old program and creates one from the text; 0 when the
    // text is empty (nothing made) or does not compile.
    uint32_t CreateFromText(IXProgramCompiler* pCompiler, const char* pszEntry, XProgramStage eStage,
                            uint32_t uSkinMatrixCount);
};

// Parameter-handle slots of the vertex programs (-1: not resolved).
enum VertProgHandleEnum : uint32_t
{
    kVPH_WorldViewProj = 0,
    kVPH_WorldView = 1,
    kVPH_Count = 2,
};

#define XS_XSLVERTPROG(CLASS, FIELD) CLASS(XSlVertProg, XSlProg, "{727AB155-6908-40D5-9F32-CE166543EFCE}", 0)

class XSlVertProg : public XSlProg
{
    QOR_CONTAINER(XS_XSLVERTPROG)
public:
    // Entry "vs"; resolves "xWorldViewProjection" and "xWorldView".
    HRESULT Compile(IXProgramCompiler* pCompiler) override;
    int32_t m_aHandles[kVPH_Count] = {-1, -1};
    uint32_t m_uReserved = 0;
};

enum SkinnedVertProgHandleEnum : uint32_t
{
    kSVPH_WorldViewProj = 0,
    kSVPH_WorldView = 1,
    kSVPH_Count = 2,
};

#define XS_XSLSKINNEDVERTPROG(CLASS, FIELD)                                                                 \
    CLASS(XSlSkinnedVertProg, XSlProg, "{544A6D04-6800-4B17-A92F-7AAAF0348F9D}", 0)                         \
    FIELD(Uint16, m_uBoneCount, "BoneCount", Single, 0)

class XSlSkinnedVertProg : public XSlProg
{
    QOR_CONTAINER(XS_XSLSKINNEDVERTPROG)
public:
    // As a vertex program; with a non-zero "BoneCount" also resolves the
    // bone-matrix array "skinMatrixs", sized to it.
    HRESULT Compile(IXProgramCompiler* pCompiler) override;
    int32_t m_aHandles[kSVPH_Count] = {-1, -1};
    int32_t m_nSkinMatrixHandle = -1;
    uint32_t m_uReserved = 0;
};

enum FragProgHandleEnum : uint32_t
{
    kFPH_WorldViewInverse = 0,
    kFPH_ViewInverse = 1,
    kFPH_Count = 2,
};

#define XS_XSLFRAGPROG(CLASS, FIELD) CLASS(XSlFragProg, XSlProg, "{AF4390CA-6F2E-45D0-97E4-A398D0D83EFF}", 0)

class XSlFragProg : public XSlProg
{
    QOR_CONTAINER(XS_XSLFRAGPROG)
public:
    // Entry "main"; its handle slots stay unresolved.
    HRESULT Compile(IXProgramCompiler* pCompiler) override;
    int32_t m_aHandles[kFPH_Count] = {-1, -1};
};

// Carried as data only.
#define XS_XSLGEOMPROG(CLASS, FIELD) CLASS(XSlGeomProg, XSlProg, "{DDA8CAAF-0225-4A8C-BD23-7EB21F74FA06}", 0)

class XSlGeomProg : public XSlProg
{
    QOR_CONTAINER(XS_XSLGEOMPROG)
};

#define XS_XSLCGPROG(CLASS, FIELD)                                                                          \
    CLASS(XSlCgProg, XSlProg, "{997C6533-3459-4E8E-AF67-C757ABEB9B04}", 0)                                  \
    FIELD(Uint32, m_uCgVertexProfile, "CgVertexProfile", Single, 0)                                         \
    FIELD(Uint32, m_uCgFragmentProfile, "CgFragmentProfile", Single, 0)                                     \
    FIELD(Uint32, m_uCgVertexProgram, "CgVertexProgram", Single, 0)                                         \
    FIELD(Uint32, m_uCgFragmentProgram, "CgFragmentProgram", Single, 0)

class XSlCgProg : public XSlProg
{
    QOR_CONTAINER(XS_XSLCGPROG)
};

// The programs that run together. Archives below version 3 carry
// "ApiHandle" and "Dirty", which are read and dropped.
#define XS_XSLSHADER(CLASS, FIELD)                                                                          \
    CLASS(XSlShader, XContainer, "{28FCC9A7-138C-4FDE-8F07-C5139D1424B5}", 3)                               \
    FIELD(Uint32, m_uObsoleteApiHandle, "ApiHandle", Single, 0, .Obsolete(3))                               \
    FIELD(Ctr, m_SlPrograms, "SlPrograms", Multi, {}, .Element("XSlProg"))                                  \
    FIELD(Bool, m_bObsoleteDirty, "Dirty", Single, false, .Obsolete(2))

class XSlShader : public XContainer
{
    QOR_CONTAINER(XS_XSLSHADER)
public:
    struct Selection
    {
        XSlVertProg* pVert = nullptr;
        XSlFragProg* pFrag = nullptr;
        XSlSkinnedVertProg* pSkinned = nullptr;
    };
    // The programs that run: the first vertex program, the first fragment
    // program and, only when there is no vertex program, the first skinned
    // vertex program; later ones of a kind are ignored.
    Selection SelectPrograms() const;
    // Compiles each selected program that is marked changed, then clears
    // the shader's changed bit. The first failure is returned (the shader
    // stays marked then).
    HRESULT CompilePrograms(IXProgramCompiler* pCompiler);
};

// The shader a shape points to: an Sl shader with what one use of it needs.
#define XS_XSLSHADERINSTANCE(CLASS, FIELD)                                                                  \
    CLASS(XSlShaderInstance, XShader, "{A1339E3F-B1F2-4439-BB3C-BC88AD317E88}", 2)                          \
    FIELD(Ctr, m_ShaderAttributes, "ShaderAttributes", Multi, {}, .Element("XAttribute"))                   \
    FIELD(Ctr, m_pSlShader, "SlShader", Single, nullptr, .Element("XSlShader"))                             \
    FIELD(Ctr, m_TextureStages, "TextureStages", Multi, {}, .Element("XSlTextureMap"))                      \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XNamedAttribute"))                          \
    FIELD(Ctr, m_pShadowPassShader, "ShadowPassShader", Single, nullptr, .Element("XSlShaderInstance"))     \
    FIELD(Ctr, m_pFallbackShader, "FallbackShader", Single, nullptr, .Element("XShader"))                   \
    FIELD(String, m_strLibraryName, "LibraryName", Single, "", .Schema(2))

class XSlShaderInstance : public XShader
{
    QOR_CONTAINER(XS_XSLSHADERINSTANCE)
public:
    XSlShader* GetSlShader() const;
};
