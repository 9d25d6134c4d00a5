// The programmable ("Ps") shader model: programs held as source text or as
// a precompiled image, references that name a program kept in the program
// library, the shader prototype that groups the programs of one effect, the
// shader instance a shape draws with (prototype plus the instance's own
// parameter values, texture bindings and render states), the programmable
// shapes with their parameter-handle caches, and the programmable texture
// fonts.
//
// The renderer compiles the text and looks parameters up through an
// IXProgramCompiler; the scene classes keep what it hands out in their
// transient caches until InvalidateParameterHandles.
#pragma once

#include "xs/IXProgramCompiler.h"
#include "xs/XS_Shaders.h"

// ---------------------------------------------------------------------------
// Programs

// One GPU program. "ApiHandle" (0: not compiled) and "Compiled" are
// run-time state. Setting "ShaderProg" or "SrcFileName" marks the program
// changed, which asks for a compile.
#define XS_XPSPROG(CLASS, FIELD)                                                                            \
    CLASS(XPsProg, XContainer, "{85745ECB-EA8C-4F30-9689-874E9D239A22}", 4)                                 \
    FIELD(String, m_strShaderProg, "ShaderProg", Single, "", .MarksChanged())                               \
    FIELD(Uint32, m_uApiHandle, "ApiHandle", Single, 0, .Transient().Schema(4))                             \
    FIELD(Bool, m_bCompiled, "Compiled", Single, false, .Transient())                                       \
    FIELD(String, m_strSrcFileName, "SrcFileName", Single, "", .Schema(2).MarksChanged())

class XPsProg : public XContainer
{
    QOR_CONTAINER(XS_XPSPROG)
public:
    void SetShaderProg(const char* pszText);
    // Compiles the text: the old program is destroyed first, the new
    // handle stored and "Compiled" set once compiling was tried. A text
    // that does not compile fails (E_FAIL) and is not loaded; otherwise
    // the program is loaded and the changed bit cleared. Vertex programs
    // enter at "vs", fragment programs at "main"; a skinned program sizes
    // "skinMatrixs" to its "BoneCount". Any other kind of program (the
    // precompiled ones included) is reported and fails.
    HRESULT Compile(IXProgramCompiler* pCompiler);
};

#define XS_XPSVERTPROG(CLASS, FIELD) CLASS(XPsVertProg, XPsProg, "{BEE7F452-0358-4086-9074-D3946024DDD9}", 0)

class XPsVertProg : public XPsProg
{
    QOR_CONTAINER(XS_XPSVERTPROG)
};

#define XS_XPSSKINNEDVERTPROG(CLASS, FIELD)                                                                 \
    CLASS(XPsSkinnedVertProg, XPsProg, "{97038477-EEC7-41D9-97B4-BD92E9A0B2C5}", 0)                         \
    FIELD(Uint16, m_uBoneCount, "BoneCount", Single, 0)

class XPsSkinnedVertProg : public XPsProg
{
    QOR_CONTAINER(XS_XPSSKINNEDVERTPROG)
};

#define XS_XPSFRAGPROG(CLASS, FIELD) CLASS(XPsFragProg, XPsProg, "{2A1490B4-5690-4D60-BF8C-50615B55B8BE}", 0)

class XPsFragProg : public XPsProg
{
    QOR_CONTAINER(XS_XPSFRAGPROG)
};

// A program delivered as a precompiled image: only stored. The precompiled
// kinds are not kinds of the vertex or fragment programs.
#define XS_XPSPRECOMPILEDPROG(CLASS, FIELD)                                                                 \
    CLASS(XPsPreCompiledProg, XPsProg, "{30E8FE80-17AD-479F-A237-31857EC8A644}", 0)                         \
    FIELD(Uint8, m_Data, "Data", Multi, {})

class XPsPreCompiledProg : public XPsProg
{
    QOR_CONTAINER(XS_XPSPRECOMPILEDPROG)
};

#define XS_XPSPRECOMPILEDVERTPROG(CLASS, FIELD)                                                             \
    CLASS(XPsPreCompiledVertProg, XPsPreCompiledProg, "{FE57CDAE-1B37-4B46-959C-62DB9CDC457E}", 0)

class XPsPreCompiledVertProg : public XPsPreCompiledProg
{
    QOR_CONTAINER(XS_XPSPRECOMPILEDVERTPROG)
};

#define XS_XPSPRECOMPILEDSKINNEDVERTPROG(CLASS, FIELD)                                                      \
    CLASS(XPsPreCompiledSkinnedVertProg, XPsPreCompiledProg, "{466A5107-477F-423E-8779-DAE865C601F2}", 0)

class XPsPreCompiledSkinnedVertProg : public XPsPreCompiledProg
{
    QOR_CONTAINER(XS_XPSPRECOMPILEDSKINNEDVERTPROG)
};

#define XS_XPSPRECOMPILEDFRAGPROG(CLASS, FIELD)                                                             \
    CLASS(XPsPreCompiledFragProg, XPsPreCompiledProg, "{EB7DEE59-8AA6-49B0-BD5A-C21DB2D64381}", 0)

class XPsPreCompiledFragProg : public XPsPreCompiledProg
{
    QOR_CONTAINER(XS_XPSPRECOMPILEDFRAGPROG)
};

enum PsProgTypeEnum : uint32_t
{
    kPsProgType_Frag = 0,
    kPsProgType_Vert = 1,
    kPsProgType_SkinnedVert = 2,
};
inline constexpr const char* c_apszPsProgType[] = {"kPsProgType_Frag", "kPsProgType_Vert", "kPsProgType_SkinnedVert",
                                                     nullptr};

// Names a program of the library; "Prog" (run-time) is the program once
// the reference is resolved against the library.
#define XS_XPSPROGREFERENCE(CLASS, FIELD)                                                                   \
    CLASS(XPsProgReference, XPsProg, "{AD6C5F10-C42B-4DAF-8892-B30A848F8D23}", 2)                           \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pProg, "Prog", Single, nullptr, .Element("XPsProg").Transient())                           \
    FIELD(Enum, m_eType, "Type", Single, kPsProgType_Vert, .Enum("PsProgTypeEnum", c_apszPsProgType).Schema(2))

class XPsProgReference : public XPsProg
{
    QOR_CONTAINER(XS_XPSPROGREFERENCE)
public:
    XPsProg* GetProg() const;
    void SetProg(XPsProg* pProg);
};

// One entry of the program library: a name and the program.
#define XS_XSHADERPROGLIBRARYREFERENCE(CLASS, FIELD)                                                        \
    CLASS(XShaderProgLibraryReference, XPsProg, "{CD366D77-C4FA-4FFA-9767-AE925F638BB8}", 0)                \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pProg, "Prog", Single, nullptr, .Element("XPsProg"))

class XShaderProgLibraryReference : public XPsProg
{
    QOR_CONTAINER(XS_XSHADERPROGLIBRARYREFERENCE)
public:
    XPsProg* GetProg() const;
};

#define XS_XSHADERPROGLIBRARYFOLDER(CLASS, FIELD)                                                           \
    CLASS(XShaderProgLibraryFolder, XContainer, "{B1736CD9-B215-4FA9-94ED-D3CE9CE05063}", 0)                \
    FIELD(Ctr, m_ProgLibrary, "ProgLibrary", Multi, {}, .Element("XShaderProgLibraryReference"))

class XShaderProgLibraryFolder : public XContainer
{
    QOR_CONTAINER(XS_XSHADERPROGLIBRARYFOLDER)
public:
    // The program of the first entry whose "Name" equals the name (exact,
    // case-sensitive), or null.
    XPsProg* FindProg(const char* pszName) const;
};

// The program the given one is or refers to (through a chain of
// references), when it is of the class asked for; null otherwise. A null
// program is reported ("pPsProg"), and so is a reference that was never
// resolved against the library.
XPsProg* QorResolvePsProg(XPsProg* pPsProg, QorClass* pClass);

// The programs of one effect, in any order.
#define XS_XPSSHADERPROTOTYPE(CLASS, FIELD)                                                                 \
    CLASS(XPsShaderPrototype, XContainer, "{252BC321-1931-44F5-88D6-3EDF8F0EB9F3}", 0)                      \
    FIELD(Ctr, m_Programs, "Programs", Multi, {}, .Element("XPsProg"))

class XPsShaderPrototype : public XContainer
{
    QOR_CONTAINER(XS_XPSSHADERPROTOTYPE)
public:
    // The first element of "Programs" that resolves to a program of the
    // kind, or null.
    XPsVertProg* GetVertProg() const;
    XPsSkinnedVertProg* GetSkinnedVertProg() const;
    XPsFragProg* GetFragProg() const;
    uint32_t GetProgramCount() const { return m_Programs.GetCount(); }
    XPsProg* GetProgram(uint32_t i) const;

private:
    XPsProg* FindResolved(QorClass* pClass) const;
};

// ---------------------------------------------------------------------------
// Shader instances and texture bindings

class XPsTextureReference;
class XAttribute;

#define XS_XPSSHADERINSTANCE(CLASS, FIELD)                                                                  \
    CLASS(XPsShaderInstance, XShader, "{450DA371-4C36-4C3A-B82A-5C42FA953390}", 2)                          \
    FIELD(Ctr, m_ShaderAttributes, "ShaderAttributes", Multi, {}, .Element("XAttribute"))                   \
    FIELD(Ctr, m_pPrototype, "Prototype", Single, nullptr, .Element("XPsShaderPrototype"))                  \
    FIELD(Ctr, m_Textures, "Textures", Multi, {}, .Element("XPsTextureReference"))                          \
    FIELD(Ctr, m_Uniforms, "Uniforms", Multi, {}, .Element("XUniformInstance"))                             \
    FIELD(String, m_strLibraryName, "LibraryName", Single, "")                                              \
    FIELD(Float32, m_fVersion, "Version", Single, 0.99f, .Schema(2))

class XPsShaderInstance : public XShader
{
    QOR_CONTAINER(XS_XPSSHADERINSTANCE)
public:
    XPsShaderPrototype* GetPrototype() const;
    void SetPrototype(XPsShaderPrototype* pPrototype);
    // The first uniform instance whose contents' "Name" equals the name
    // (exact, case-sensitive, whole string), or null.
    XUniformInstance* FindParameter(const char* pszName) const;
    // The uniform instance at the index, null from the count on.
    XUniformInstance* GetParameter(uint32_t nIndex) const;
    uint32_t GetParameterCount() const { return m_Uniforms.GetCount(); }
    // The first texture binding whose "PsParameterName" equals the name.
    XPsTextureReference* FindTexture(const char* pszName) const;
    XPsTextureReference* GetTexture(uint32_t nIndex) const;
    uint32_t GetTextureCount() const { return m_Textures.GetCount(); }
    // Index of the first render-state attribute of the class (or derived),
    // -1 when there is none.
    int32_t FindAttributeIndex(QorClass* pClass) const;
    XAttribute* GetAttribute(uint32_t nIndex) const;
    uint32_t GetAttributeCount() const { return m_ShaderAttributes.GetCount(); }
    // Whether some uniform's contents are light data (or derived), or the
    // inverse view matrix (or derived).
    bool UsesLightData() const;
    bool UsesViewMatrixInverse() const;
    // Forgets every cached parameter handle: each uniform instance's handle
    // goes back to 0 and light data drops its handle list.
    void InvalidateParameterHandles();
};

// Puts a render-state attribute into the instance's "ShaderAttributes":
// replaces the first element whose class is the attribute's class or
// derives from it (true), else appends it (false). A null instance or
// attribute is reported and changes nothing (false).
bool QorSetAttribute(XPsShaderInstance* pInstance, XAttribute* pAttribute);

// Binds a texture map to the sampler parameter "PsParameterName".
#define XS_XPSTEXTUREREFERENCE(CLASS, FIELD)                                                                \
    CLASS(XPsTextureReference, XContainer, "{57A07B26-AC26-407E-90BB-67A110381281}", 2)                     \
    FIELD(String, m_strPsParameterName, "PsParameterName", Single, "")                                      \
    FIELD(Ctr, m_pTextureMap, "TextureMap", Single, nullptr, .Element("XTextureMap"))                       \
    FIELD(Bool, m_bDataModified, "DataModified", Single, true, .Schema(2))

class XPsTextureReference : public XContainer
{
    QOR_CONTAINER(XS_XPSTEXTUREREFERENCE)
public:
    XTextureMap* GetTextureMap() const;
    // The renderer's handle of the texture map's texture object; the
    // texture map must be set ("m_pTextureMap", else 0).
    virtual uint32_t GetApiHandle();
};

// Binds a named render-canvas buffer instead of a stored texture.
#define XS_XPSPROXYTEXTURE(CLASS, FIELD)                                                                    \
    CLASS(XPsProxyTexture, XPsTextureReference, "{1153A6AE-C101-4EFE-AB68-B6C56FAE25DD}", 3)                \
    FIELD(String, m_strRenderCanvasBufferName, "RenderCanvasBufferName", Single, "", .MarksChanged())       \
    FIELD(Uint32, m_uObsoleteApiHandle, "ApiHandle", Single, 0, .Obsolete(2))                               \
    FIELD(Uint32, m_uObsoleteUApiHandle, "uApiHandle", Single, 0, .Transient().Obsolete(3))

class XPsProxyTexture : public XPsTextureReference
{
    QOR_CONTAINER(XS_XPSPROXYTEXTURE)
};

// ---------------------------------------------------------------------------
// Programmable geometry streams and shapes

enum PsVertexStreamUsageEnum : uint32_t
{
    kPsVertexStreamUsage_Unknown = 0,
    kPsVertexStreamUsage_Position,
    kPsVertexStreamUsage_Colour,
    kPsVertexStreamUsage_Normal,
    kPsVertexStreamUsage_BiNormal,
    kPsVertexStreamUsage_Tangent,
    kPsVertexStreamUsage_BlendWeight,
    kPsVertexStreamUsage_BlendIndices,
    kPsVertexStreamUsage_TexCoord0,
    kPsVertexStreamUsage_TexCoord1,
    kPsVertexStreamUsage_TexCoord2,
    kPsVertexStreamUsage_TexCoord3,
    kPsVertexStreamUsage_TexCoord4,
    kPsVertexStreamUsage_TexCoord5,
    kPsVertexStreamUsage_TexCoord6,
    kPsVertexStreamUsage_TexCoord7,
};
extern const char* const c_apszPsVertexStreamUsage[];

// One stream of vertex data feeding the vertex-program input named
// "PsParameterName".
#define XS_XPSVERTEXDATASET(CLASS, FIELD)                                                                   \
    CLASS(XPsVertexDataSet, XContainer, "{9E02BE11-660B-4009-BE8B-AB646E9BAB1F}", 4)                        \
    FIELD(String, m_strPsParameterName, "PsParameterName", Single, "")                                      \
    FIELD(Uint8, m_Data, "Data", Multi, {}, .Plain())                                                       \
    FIELD(Int32, m_nFormat, "Format", Single, 0)                                                            \
    FIELD(Int32, m_nDimensions, "Dimensions", Single, 0)                                                    \
    FIELD(Int32, m_nElementCount, "ElementCount", Single, 0)                                                \
    FIELD(Int32, m_nVbHandle, "VbHandle", Single, 0, .Transient())                                          \
    FIELD(Bool, m_bLittleEndian, "LittleEndian", Single, true, .Schema(2))                                  \
    FIELD(Enum, m_eUsageType, "UsageType", Single, kPsVertexStreamUsage_Unknown,                            \
          .Enum("PsVertexStreamUsageEnum", c_apszPsVertexStreamUsage).Schema(3))                            \
    FIELD(Bool, m_bDynamic, "Dynamic", Single, false, .Schema(4))

class XPsVertexDataSet : public XContainer
{
    QOR_CONTAINER(XS_XPSVERTEXDATASET)
};

// A drawable node for programmable shaders. The handle lists and their
// valid flags are the renderer's caches, filled on first draw.
#define XS_XPSSHAPE(CLASS, FIELD)                                                                           \
    CLASS(XPsShape, XShape, "{DCE5C3F3-D451-4179-815F-AA310909F90E}", 0)                                    \
    FIELD(FourCC, m_uPassTag, "PassTag", Single, 0)                                                         \
    FIELD(Uint32, m_GeometryParameterHandles, "GeometryParameterHandles", Multi, {}, .Transient())          \
    FIELD(Uint32, m_TextureParameterHandles, "TextureParameterHandles", Multi, {}, .Transient())            \
    FIELD(Bool, m_bGeometryParameterHandlesValid, "GeometryParameterHandlesValid", Single, false, .Transient()) \
    FIELD(Bool, m_bTextureParameterHandlesValid, "TextureParameterHandlesValid", Single, false, .Transient()) \
    FIELD(Ctr, m_Uniforms, "Uniforms", Multi, {}, .Element("XUniformInstance"))

class XPsShape : public XShape
{
    QOR_CONTAINER(XS_XPSSHAPE)
public:
    // Clears both valid flags; with a programmable shader instance also
    // invalidates its parameter handles.
    void InvalidateParameterHandles();
    // While the texture handles are not valid: one handle per texture
    // binding of the shader instance, the first parameter of that name
    // that exists and is used in a compiled program of the instance's
    // prototype (0 when none). The vertex, skinned and fragment programs
    // are asked in that order.
    HRESULT UpdateTextureParameterHandles(IXProgramCompiler* pCompiler);
    uint32_t GetTextureParameterHandle(uint32_t i) const;
    // While the geometry handles are not valid: one handle per stream of
    // the programmable geometry set, the vertex program's parameter named
    // by the stream's "PsParameterName" (0 when there is none: the stream
    // is then not bound).
    HRESULT UpdateGeometryParameterHandles(IXProgramCompiler* pCompiler);
    uint32_t GetGeometryParameterHandle(uint32_t i) const;
};

#define XS_XPSSKINSHAPE(CLASS, FIELD)                                                                       \
    CLASS(XPsSkinShape, XPsShape, "{15B3FB68-7701-4C84-99F4-738B935061D3}", 0)                              \
    FIELD(Ctr, m_Bones, "Bones", Multi, {}, .Element("XBone"))

class XPsSkinShape : public XPsShape
{
    QOR_CONTAINER(XS_XPSSKINSHAPE)
};

#define XS_XPSGEOBATCH(CLASS, FIELD)                                                                        \
    CLASS(XPsGeoBatch, XContainer, "{B7281CCD-13B0-459D-9302-107529791938}", 0)                             \
    FIELD(Ctr, m_pGeometry, "Geometry", Single, nullptr, .Element("XPsGeoSet"))                             \
    FIELD(Ctr, m_Uniforms, "Uniforms", Multi, {}, .Element("XUniformInstance"))

class XPsGeoBatch : public XContainer
{
    QOR_CONTAINER(XS_XPSGEOBATCH)
};

#define XS_XPSMULTISHAPE(CLASS, FIELD)                                                                      \
    CLASS(XPsMultiShape, XPsShape, "{60EF73E5-F324-4CF9-A321-FFDC9BDE9A5B}", 0)                             \
    FIELD(Ctr, m_Batches, "Batches", Multi, {}, .Element("XPsGeoBatch"))

class XPsMultiShape : public XPsShape
{
    QOR_CONTAINER(XS_XPSMULTISHAPE)
};

// ---------------------------------------------------------------------------
// Programmable texture fonts

// One glyph's texture rectangle: four corners in drawing order.
struct XGlyphRect
{
    XVector2f aCorners[4];
};

// A single-page font: character code c covers (u, v), (u + w, v),
// (u + w, v + h), (u, v + h) with (u, v) = "CharCoords"[c] and (w, h) =
// "CharSizes"[c].
#define XS_XPSTEXFONT(CLASS, FIELD)                                                                         \
    CLASS(XPsTexFont, XPsShaderInstance, "{F1735C25-D48C-44E4-80CE-4A535E74A0FF}", 0)                       \
    FIELD(Coord2f, m_CharCoords, "CharCoords", Multi, {})                                                   \
    FIELD(Vector2f, m_CharSizes, "CharSizes", Multi, {})

class XPsTexFont : public XPsShaderInstance
{
    QOR_CONTAINER(XS_XPSTEXFONT)
public:
    // False (and nothing written) for a code past either array.
    bool GetCharRect(uint8_t uCode, XGlyphRect* pRect) const;
};

// One page of a multi-page font: glyph g covers (u, 1 - v - h),
// (u + w, 1 - v - h), (u + w, 1 - v), (u, 1 - v) with (u, v) =
// "GlyphCoords"[g] and (w, h) = "GlyphSizes"[g]: the page's vertical axis
// runs opposite to a single-page font's.
#define XS_XPSMULTITEXFONTPAGE(CLASS, FIELD)                                                                \
    CLASS(XPsMultiTexFontPage, XPsShaderInstance, "{AFAC2B85-8386-442B-8440-85BC165C5C9C}", 0)              \
    FIELD(Uint16, m_CharacterMap, "CharacterMap", Multi, {})                                                \
    FIELD(Coord2f, m_GlyphCoords, "GlyphCoords", Multi, {})                                                 \
    FIELD(Vector2f, m_GlyphSizes, "GlyphSizes", Multi, {})                                                  \
    FIELD(Vector2f, m_Bearings, "Bearings", Multi, {})                                                      \
    FIELD(Float32, m_Advances, "Advances", Multi, {})

class XPsMultiTexFontPage : public XPsShaderInstance
{
    QOR_CONTAINER(XS_XPSMULTITEXFONTPAGE)
public:
    bool GetGlyphRect(uint8_t uGlyph, XGlyphRect* pRect) const;
};

// A font whose glyphs are spread over pages. A glyph code's high byte is
// the page index, its low byte the glyph number on that page.
#define XS_XPSMULTITEXFONT(CLASS, FIELD)                                                                    \
    CLASS(XPsMultiTexFont, XShader, "{5DB42438-C94D-4BA8-8AE3-735CF599E458}", 0)                            \
    FIELD(Ctr, m_FontPages, "FontPages", Multi, {}, .Element("XPsMultiTexFontPage"))                        \
    FIELD(Uint16, m_AsciiMap, "AsciiMap", Multi, {})                                                        \
    FIELD(Uint16, m_CharacterMap, "CharacterMap", Multi, {})                                                \
    FIELD(Vector2f, m_DesignScale, "DesignScale", Single, (XVector2f{0.0f, 0.0f}))                          \
    FIELD(Float32, m_fAscent, "Ascent", Single, 0.0f)                                                       \
    FIELD(Float32, m_fDescent, "Descent", Single, 0.0f)                                                     \
    FIELD(Uint16, m_Kerning, "Kerning", Multi, {})

class XPsMultiTexFont : public XShader
{
    QOR_CONTAINER(XS_XPSMULTITEXFONT)
public:
    // The page a glyph code is on, and the rectangle of the code's glyph
    // there; false for a page or glyph past the font's arrays.
    static uint32_t PageOf(char16_t uGlyphCode) { return static_cast<uint32_t>(uGlyphCode) >> 8; }
    XPsMultiTexFontPage* GetPage(uint32_t nPage) const;
    bool GetGlyphRect(char16_t uGlyphCode, XGlyphRect* pRect) const;
};
