// How geometry looks: fixed-function shaders, texture stages and maps with
// their coordinate generators, uniforms for program parameters, texture
// fonts, and the Sl programs and shaders that keep Cg source text.
//
// These classes hold data; the renderer applies them. Each class is one
// block (see xctr/XContainerDecl.h).
#pragma once

#include "xs/XS_Attributes.h"

class IXProgramCompiler;

// ---------------------------------------------------------------------------
// Shaders

// Base of every shader. Bits 1 and 2 of "Flags" hold the transparency
// setting: 0 opaque, 1 blended, 2 alpha-tested; the other bits are carried
// along unchanged.
#define XS_XSHADER(CLASS, FIELD)                                                                            \
    CLASS(XShader, XContainer, "{58A4C3A0-8C4D-4E94-AE28-975CC0D246E0}", 0)                                 \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(String, m_strName, "Name", Single, "")

class XShader : public XContainer
{
    QOR_CONTAINER(XS_XSHADER)
public:
    XString GetName() override { return m_strName; }
    uint32_t GetTransparencyMode() const { return (m_uFlags >> 1) & 3u; }
    // Replaces bits 1 and 2 of "Flags" only.
    void SetTransparencyMode(uint32_t uMode) { m_uFlags = (m_uFlags & ~6u) | ((uMode & 3u) << 1); }
};

// Texture stages and attributes; the first stage is drawn on unit 0.
#define XS_XSIMPLESHADER(CLASS, FIELD)                                                                      \
    CLASS(XSimpleShader, XShader, "{21BE2651-4990-41C0-A528-E1562E8F1FD0}", 0)                              \
    FIELD(Ctr, m_TextureStages, "TextureStages", Multi, {}, .Element("XTextureStage"))                      \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))

class XSimpleShader : public XShader
{
    QOR_CONTAINER(XS_XSIMPLESHADER)
};

class XTextureStage;

#define XS_XLIGHTMAPSHADER(CLASS, FIELD)                                                                    \
    CLASS(XLightmapShader, XShader, "{58D66D66-898D-4863-BFF8-7895BEB86C70}", 0)                            \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Ctr, m_pDiffuse, "Diffuse", Single, nullptr, .Element("XTextureStage"))                           \
    FIELD(Ctr, m_pLightmap, "Lightmap", Single, nullptr, .Element("XTextureStage"))

class XLightmapShader : public XShader
{
    QOR_CONTAINER(XS_XLIGHTMAPSHADER)
public:
    XTextureStage* GetDiffuse() const;
    XTextureStage* GetLightmap() const;
    void SetDiffuse(XTextureStage* pStage);
    void SetLightmap(XTextureStage* pStage);
};

// An ordered list of simple shaders (passes); the renderer has no draw
// method for it.
#define XS_XMULTISHADER(CLASS, FIELD)                                                                       \
    CLASS(XMultiShader, XShader, "{29081EF5-4287-43BA-8F57-8756FC2CF6F4}", 0)                               \
    FIELD(Ctr, m_Shaders, "Shaders", Multi, {}, .Element("XSimpleShader"))

class XMultiShader : public XShader
{
    QOR_CONTAINER(XS_XMULTISHADER)
};

#define XS_XMULTITEXSHADER(CLASS, FIELD)                                                                    \
    CLASS(XMultiTexShader, XShader, "{2ACCB1D3-7864-4B28-84F8-458F441BE900}", 0)                            \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Ctr, m_pLayer1, "Layer1", Single, nullptr, .Element("XTextureStage"))                             \
    FIELD(Ctr, m_pLayer2, "Layer2", Single, nullptr, .Element("XTextureStage"))

class XMultiTexShader : public XShader
{
    QOR_CONTAINER(XS_XMULTITEXSHADER)
public:
    XTextureStage* GetLayer1() const;
    XTextureStage* GetLayer2() const;
};

// ---------------------------------------------------------------------------
// Texture stages and maps

enum AddressMode : uint32_t
{
    kAddressModeInvalid = 0,
    kAddressModeRepeat = 1,
    kAddressModeMirror = 2,
    kAddressModeClamp = 3,
    kAddressModeBorder = 4,
};
inline constexpr const char* c_apszAddressMode[] = {"kAddressModeInvalid", "kAddressModeRepeat", "kAddressModeMirror",
                                                      "kAddressModeClamp", "kAddressModeBorder", nullptr};

enum FilterMode : uint32_t
{
    kFilterModeNone = 0,
    kFilterModeNearest = 1,
    kFilterModeLinear = 2,
    kFilterModeAnisotropic = 3,
    kFilterModeNever = 4,
    kFilterMode_Count = 5,
};
inline constexpr const char* c_apszFilterMode[] = {"kFilterModeNone",        "kFilterModeNearest",
                                                     "kFilterModeLinear",      "kFilterModeAnisotropic",
                                                     "kFilterModeNever",       "kFilterMode_Count",
                                                     nullptr};

enum OglBlend : uint32_t
{
    kOglBlendReplace = 0,
    kOglBlendModulate = 1,
    kOglBlendDecal = 2,
    kOglBlendBlend = 3,
    kOglBlendAdd = 4,
};
inline constexpr const char* c_apszOglBlend[] = {"kOglBlendReplace", "kOglBlendModulate", "kOglBlendDecal",
                                                   "kOglBlendBlend", "kOglBlendAdd", nullptr};

// How one texture unit samples. "ApiHandle" is the renderer's texture
// object (0 until it makes one). Archives of version 1 and 2 carry fields
// that are read and dropped; "TextureGen" exists from version 2.
#define XS_XTEXTURESTAGE(CLASS, FIELD)                                                                      \
    CLASS(XTextureStage, XContainer, "{73798F07-9792-4DDE-AD87-76D1AEA37684}", 3)                           \
    FIELD(Uint32, m_uApiHandle, "ApiHandle", Single, 0, .Transient())                                       \
    FIELD(Float32, m_fMaxAnisotropy, "MaxAnisotropy", Single, 1.0f)                                         \
    FIELD(Uint32, m_uObsoleteFourCC, "FourCC", Single, 0, .Obsolete(2))                                     \
    FIELD(Bool, m_bObsoleteEnable, "Enable", Single, false, .Obsolete(3))                                   \
    FIELD(Uint8, m_uTexCoordIndex, "TexCoordIndex", Single, 0)                                              \
    FIELD(Uint8, m_uObsoleteMaxMipMapLevel, "MaxMipMapLevel", Single, 0, .Obsolete(2))                      \
    FIELD(Enum, m_eAddressModeS, "AddressModeS", Single, kAddressModeRepeat, .Enum("AddressMode", c_apszAddressMode)) \
    FIELD(Enum, m_eAddressModeT, "AddressModeT", Single, kAddressModeRepeat, .Enum("AddressMode", c_apszAddressMode)) \
    FIELD(Enum, m_eMagFilter, "MagFilter", Single, kFilterModeLinear, .Enum("FilterMode", c_apszFilterMode)) \
    FIELD(Enum, m_eMinFilter, "MinFilter", Single, kFilterModeLinear, .Enum("FilterMode", c_apszFilterMode)) \
    FIELD(Enum, m_eMipFilter, "MipFilter", Single, kFilterModeNone, .Enum("FilterMode", c_apszFilterMode))   \
    FIELD(Matrix4f, m_ObsoleteMatrix, "Matrix", Single, c_IdentityMatrix4f, .Obsolete(2))                   \
    FIELD(Ctr, m_pTextureGen, "TextureGen", Single, nullptr, .Element("XTextureGen").Schema(2))

class XTextureStage : public XContainer
{
    QOR_CONTAINER(XS_XTEXTURESTAGE)
};

// A stage that names its image.
#define XS_XTEXTUREMAP(CLASS, FIELD)                                                                        \
    CLASS(XTextureMap, XTextureStage, "{EDE002E0-1BD1-4B80-8A2E-C2A042C58B1A}", 0)                          \
    FIELD(Ctr, m_pTexture, "Texture", Single, nullptr, .Element("XImage"))

class XTextureMap : public XTextureStage
{
    QOR_CONTAINER(XS_XTEXTUREMAP)
};

// Adds the fixed-function texture environment.
#define XS_XOGLTEXTUREMAP(CLASS, FIELD)                                                                     \
    CLASS(XOglTextureMap, XTextureMap, "{BB248D9C-0051-4E53-B0C1-60355A2D215F}", 0)                         \
    FIELD(Enum, m_eBlend, "Blend", Single, kOglBlendModulate, .Enum("OglBlend", c_apszOglBlend))            \
    FIELD(Color4f, m_BlendColor, "BlendColor", Single, (XColor4f{0.0f, 0.0f, 0.0f, 1.0f}))

class XOglTextureMap : public XTextureMap
{
    QOR_CONTAINER(XS_XOGLTEXTUREMAP)
};

// Binds the image to the Cg sampler parameter named "SlName".
#define XS_XSLTEXTUREMAP(CLASS, FIELD)                                                                      \
    CLASS(XSlTextureMap, XOglTextureMap, "{EDF4D9F1-0875-4928-AA8A-F126EA84F96C}", 2)                       \
    FIELD(String, m_strSlName, "SlName", Single, "")                                                        \
    FIELD(Uint32, m_uSlApiHandle, "SlApiHandle", Single, 0, .Transient())                                   \
    FIELD(Bool, m_bDataModified, "DataModified", Single, false, .Schema(2))

class XSlTextureMap : public XOglTextureMap
{
    QOR_CONTAINER(XS_XSLTEXTUREMAP)
};

#define XS_XSLSHADOWMAP(CLASS, FIELD)                                                                       \
    CLASS(XSlShadowMap, XSlTextureMap, "{0C41C60C-3F21-4531-B36D-71146CD55167}", 0)                         \
    FIELD(Ctr, m_pShadowMappedLight, "ShadowMappedLight", Single, nullptr, .Element("XOglShadowSpotLight"))

class XSlShadowMap : public XSlTextureMap
{
    QOR_CONTAINER(XS_XSLSHADOWMAP)
};

#define XS_XSLPROXYTEXTURE(CLASS, FIELD)                                                                    \
    CLASS(XSlProxyTexture, XSlTextureMap, "{9759F007-DD25-49C9-B614-E6A9929A1ADF}", 0)                      \
    FIELD(String, m_strSlBufferName, "SlBufferName", Single, "")

class XSlProxyTexture : public XSlTextureMap
{
    QOR_CONTAINER(XS_XSLPROXYTEXTURE)
};

// A cube of six face maps: "Top" is the -Y face and "Bottom" the +Y face.
#define XS_XSLCUBETEXTURE(CLASS, FIELD)                                                                     \
    CLASS(XSLCubeTexture, XSlTextureMap, "{225E9173-0299-427B-B358-C852710C58C0}", 0)                       \
    FIELD(Ctr, m_pRight, "Right", Single, nullptr, .Element("XSlTextureMap"))                               \
    FIELD(Ctr, m_pLeft, "Left", Single, nullptr, .Element("XSlTextureMap"))                                 \
    FIELD(Ctr, m_pTop, "Top", Single, nullptr, .Element("XSlTextureMap"))                                   \
    FIELD(Ctr, m_pBottom, "Bottom", Single, nullptr, .Element("XSlTextureMap"))                             \
    FIELD(Ctr, m_pFront, "Front", Single, nullptr, .Element("XSlTextureMap"))                               \
    FIELD(Ctr, m_pBack, "Back", Single, nullptr, .Element("XSlTextureMap"))

class XSLCubeTexture : public XSlTextureMap
{
    QOR_CONTAINER(XS_XSLCUBETEXTURE)
};

// The renderer copies part of the frame buffer into one shared texture; the
// stage's "Image" is not used.
#define XS_XSCREENCOPY(CLASS, FIELD)                                                                        \
    CLASS(XScreenCopy, XTextureStage, "{8D86D960-1AE0-4F3A-99DA-40DFC4166758}", 0)                          \
    FIELD(Ctr, m_pImage, "Image", Single, nullptr, .Element("XImage"))

class XScreenCopy : public XTextureStage
{
    QOR_CONTAINER(XS_XSCREENCOPY)
};

#define XS_XMULTITEXTURESTAGE(CLASS, FIELD)                                                                 \
    CLASS(XMultiTextureStage, XContainer, "{E98B5BF7-1A83-4081-B0F8-F3373D27A1BD}", 0)                      \
    FIELD(Ctr, m_TextureStages, "TextureStages", Multi, {}, .Element("XTextureStage"))

class XMultiTextureStage : public XContainer
{
    QOR_CONTAINER(XS_XMULTITEXTURESTAGE)
};

// ---------------------------------------------------------------------------
// Texture-coordinate generators

#define XS_XTEXTUREGEN(CLASS, FIELD) CLASS(XTextureGen, XContainer, "{8A314940-920F-42EA-A576-9AEFD6D624D3}", 0)

class XTextureGen : public XContainer
{
    QOR_CONTAINER(XS_XTEXTUREGEN)
};

// "Matrix" is loaded as the texture matrix, its 16 floats in the order the
// graphics API takes them. Its setter copies them and marks nothing.
#define XS_XTEXTUREMATRIX(CLASS, FIELD)                                                                     \
    CLASS(XTextureMatrix, XTextureGen, "{9DE53889-C3F3-4D9A-8ACC-CE6D6CAAB8F0}", 0)                         \
    FIELD(Matrix4f, m_Matrix, "Matrix", Single, c_IdentityMatrix4f)

class XTextureMatrix : public XTextureGen
{
    QOR_CONTAINER(XS_XTEXTUREMATRIX)
};

// A texture matrix derived from repeat, offset and rotation: a coordinate t
// becomes R(RotateUV) (RepeatUV t + Offset - (0.5, 0.5)) + (0.5, 0.5), R a
// counter-clockwise rotation, i.e. a rotation about the texture centre
// after scaling and offsetting. The three setters mark the placement
// changed; UpdateMatrix rebuilds "Matrix" from them.
#define XS_XTEXTUREPLACEMENT2D(CLASS, FIELD)                                                                \
    CLASS(XTexturePlacement2D, XTextureMatrix, "{DFBF2335-CCE5-465D-8D60-87A06CB24575}", 0)                 \
    FIELD(Vector2f, m_Offset, "Offset", Single, (XVector2f{0.0f, 0.0f}), .MarksChanged())                   \
    FIELD(Vector2f, m_RepeatUV, "RepeatUV", Single, (XVector2f{1.0f, 1.0f}), .MarksChanged())               \
    FIELD(Float32, m_fRotateUV, "RotateUV", Single, 0.0f, .MarksChanged())

class XTexturePlacement2D : public XTextureMatrix
{
    QOR_CONTAINER(XS_XTEXTUREPLACEMENT2D)
public:
    void SetOffset(float u, float v);
    void SetRepeatUV(float u, float v);
    void SetRotateUV(float fRadians);
    // 1 when the placement is not marked changed (nothing done); else
    // rebuilds "Matrix", clears the mark and returns 0.
    int32_t UpdateMatrix();
    // The row-vector matrix of a placement: (u, v, 0, 1) times it gives the
    // placed coordinate.
    static void BuildMatrix(const XVector2f& offset, const XVector2f& repeat, float fRotate, XMatrix4f* pOut);
};

// Leaves the texture matrix as it is.
#define XS_XGENERICTEXTUREGEN(CLASS, FIELD)                                                                 \
    CLASS(XGenericTextureGen, XTextureMatrix, "{127D47DA-456A-45E4-82D4-368E571C23E3}", 0)

class XGenericTextureGen : public XTextureMatrix
{
    QOR_CONTAINER(XS_XGENERICTEXTUREGEN)
};

#define XS_XTEXTUREPLACEMENT2DPARAMETERS(CLASS, FIELD)                                                      \
    CLASS(XTexturePlacement2DParameters, XParameterChunk, "{97B5C6D6-F1EB-44D4-B6C0-67A82ACD6ACB}", 0)      \
    FIELD(Vector2f, m_Offset, "Offset", Single, (XVector2f{0.0f, 0.0f}), .MarksChanged())                   \
    FIELD(Vector2f, m_RepeatUV, "RepeatUV", Single, (XVector2f{1.0f, 1.0f}), .MarksChanged())               \
    FIELD(Float32, m_fRotateUV, "RotateUV", Single, 0.0f, .MarksChanged())

class XTexturePlacement2DParameters : public XParameterChunk
{
    QOR_CONTAINER(XS_XTEXTUREPLACEMENT2DPARAMETERS)
};

// ---------------------------------------------------------------------------
// Uniforms: named values handed to program parameters.

#define XS_XUNIFORM(CLASS, FIELD)                                                                           \
    CLASS(XUniform, XContainer, "{80241820-1285-41E1-AF3C-9BAFA8D5B8AB}", 0)                                \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Bool, m_bDataModified, "DataModified", Single, false)                                             \
    FIELD(FourCC, m_uTag, "Tag", Single, 0)

class XUniform : public XContainer
{
    QOR_CONTAINER(XS_XUNIFORM)
public:
    const XString& GetUniformName() const { return m_strName; }
};

#define XS_XUNIFORMWORLDVIEWMATRIX(CLASS, FIELD)                                                            \
    CLASS(XUniformWorldViewMatrix, XUniform, "{BD1D787F-BF5A-48A6-A915-769A9EC98BFB}", 0)

class XUniformWorldViewMatrix : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMWORLDVIEWMATRIX)
};

#define XS_XUNIFORMWORLDVIEWPROJECTIONMATRIX(CLASS, FIELD)                                                  \
    CLASS(XUniformWorldViewProjectionMatrix, XUniform, "{E30BE9BF-9F3B-46FB-B604-19E3F13AEB99}", 0)

class XUniformWorldViewProjectionMatrix : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMWORLDVIEWPROJECTIONMATRIX)
};

#define XS_XUNIFORMVIEWMATRIXINVERSE(CLASS, FIELD)                                                          \
    CLASS(XUniformViewMatrixInverse, XUniform, "{B0DEA6C3-D4C6-4ACB-BBC9-05C7AC608793}", 0)

class XUniformViewMatrixInverse : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMVIEWMATRIXINVERSE)
};

#define XS_XUNIFORMMATRIX4F(CLASS, FIELD)                                                                   \
    CLASS(XUniformMatrix4f, XUniform, "{0C44391A-4A9C-408A-979A-3AA3F9057FDE}", 0)                          \
    FIELD(Matrix4f, m_Value, "Value", Single, c_IdentityMatrix4f)

class XUniformMatrix4f : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMMATRIX4F)
};

#define XS_XUNIFORMSHADOWMATRIX(CLASS, FIELD)                                                               \
    CLASS(XUniformShadowMatrix, XUniformMatrix4f, "{5DECDFCF-5888-481E-817F-EF5C9587C07D}", 0)

class XUniformShadowMatrix : public XUniformMatrix4f
{
    QOR_CONTAINER(XS_XUNIFORMSHADOWMATRIX)
};

// "Data" holds packed 32-bit floats (48 bytes per bone matrix when the
// cull-sort action fills it).
#define XS_XUNIFORMMATRIXARRAY(CLASS, FIELD)                                                                \
    CLASS(XUniformMatrixArray, XUniform, "{5B0494A0-369C-49F8-A38C-E43E2A723D74}", 0)                       \
    FIELD(Uint8, m_Data, "Data", Multi, {})

class XUniformMatrixArray : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMMATRIXARRAY)
public:
    // The number of floats handed to the parameter: byte count / 4.
    uint32_t GetFloatCount() const { return m_Data.GetCount() / 4; }
};

#define XS_XUNIFORMFLOAT(CLASS, FIELD)                                                                      \
    CLASS(XUniformFloat, XUniform, "{E3334EF4-D990-4A73-BA40-55B26BCAF25A}", 0)                             \
    FIELD(Float32, m_fValue, "Value", Single, 0.0f)

class XUniformFloat : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMFLOAT)
};

#define XS_XUNIFORMTIME(CLASS, FIELD) CLASS(XUniformTime, XUniform, "{16042AD4-9403-4A6C-95D9-C01577F38F9A}", 0)

class XUniformTime : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMTIME)
};

#define XS_XUNIFORMGAMETIME(CLASS, FIELD)                                                                   \
    CLASS(XUniformGameTime, XUniform, "{B4A82F40-8E8E-4E44-A6AB-2777B4A7F217}", 0)

class XUniformGameTime : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMGAMETIME)
};

#define XS_XUNIFORMVECTOR4F(CLASS, FIELD)                                                                   \
    CLASS(XUniformVector4f, XUniform, "{4DB65027-36FA-4B14-A188-6C1293F3B56F}", 0)                          \
    FIELD(Vector4f, m_Value, "Value", Single, {})

class XUniformVector4f : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMVECTOR4F)
public:
    void SetValue(const float* pValue);
};

#define XS_XUNIFORMVECTOR2F(CLASS, FIELD)                                                                   \
    CLASS(XUniformVector2f, XUniform, "{6DF26D42-447B-4D55-91C2-5DBFD09A836B}", 0)                          \
    FIELD(Vector2f, m_Value, "Value", Single, (XVector2f{0.0f, 0.0f}))

class XUniformVector2f : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMVECTOR2F)
};

// The size of a named render buffer's image; the draw action resolves the
// name again after its setter marks the uniform changed.
#define XS_XUNIFORMTEXTURESIZE(CLASS, FIELD)                                                                \
    CLASS(XUniformTextureSize, XUniformVector2f, "{330EC28D-7698-4F67-A2CB-CD8909508C6A}", 0)               \
    FIELD(String, m_strRenderCanvasBufferName, "RenderCanvasBufferName", Single, "", .MarksChanged())       \
    FIELD(Ctr, m_pTextureMap, "TextureMap", Single, nullptr, .Element("XTextureMap").Transient())

class XUniformTextureSize : public XUniformVector2f
{
    QOR_CONTAINER(XS_XUNIFORMTEXTURESIZE)
};

// The eleven light values, in the order their parameter handles are kept.
enum LightDataHandleEnum : uint32_t
{
    kLDH_Diffuse = 0,
    kLDH_Specular,
    kLDH_Position,
    kLDH_SpotDirection,
    kLDH_HalfDirection,
    kLDH_ConstantExp,
    kLDH_LinearExp,
    kLDH_QuadraticExp,
    kLDH_SpotExp,
    kLDH_SpotCosCutoff,
    kLDH_Shadow,
    kLDH_Count,
};

#define XS_XUNIFORMLIGHTDATA(CLASS, FIELD)                                                                  \
    CLASS(XUniformLightData, XUniform, "{AF1B4521-0A63-4578-84A5-CF1FB73431B1}", 2)                         \
    FIELD(Uint32, m_ObsoleteLightDataHandles, "LightDataHandles", Multi, {}, .Obsolete(2))                  \
    FIELD(Uint32, m_LightDataHandles, "uLightDataHandles", Multi, {}, .Transient().Schema(2))               \
    FIELD(Uint32, m_uLightIndex, "LightIndex", Single, 0)

class XUniformLightData : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMLIGHTDATA)
public:
    // The parameter-name suffixes of the eleven values, in handle order.
    static const char* const c_apszLightDataSuffix[kLDH_Count];
    // While no handle is cached, looks up the eleven parameters "Name" +
    // suffix in the program and keeps their handles (0 for a missing one).
    HRESULT ResolveHandles(IXProgramCompiler* pCompiler, uint32_t uProgram);
    uint32_t GetHandleCount() const { return m_LightDataHandles.GetCount(); }
    uint32_t GetHandle(uint32_t i) const;
    void ForgetHandles();
};

// Forwards to the uniform found through "ProxyName"; its setter marks the
// proxy changed so that the name is resolved again.
#define XS_XUNIFORMPROXY(CLASS, FIELD)                                                                      \
    CLASS(XUniformProxy, XUniform, "{4F21ED0C-D263-4B5B-BDD0-F11291E6D2DC}", 0)                             \
    FIELD(String, m_strProxyName, "ProxyName", Single, "", .MarksChanged())                                 \
    FIELD(Ctr, m_pUniform, "Uniform", Single, nullptr, .Element("XUniform"))

class XUniformProxy : public XUniform
{
    QOR_CONTAINER(XS_XUNIFORMPROXY)
};

// Binds a uniform to the program parameter of the same name and caches the
// parameter's handle (0: not looked up). Archives below version 2 stored
// the handle, which is read and dropped.
#define XS_XUNIFORMINSTANCE(CLASS, FIELD)                                                                   \
    CLASS(XUniformInstance, XContainer, "{D8E98FF5-29E4-48C9-B745-F44F8D8C29AB}", 2)                        \
    FIELD(Uint32, m_uObsoleteParameterHandle, "ParameterHandle", Single, 0, .Obsolete(2))                   \
    FIELD(Uint32, m_uParameterHandle, "uParameterHandle", Single, 0, .Transient().Schema(2))                \
    FIELD(Ctr, m_pContents, "Contents", Single, nullptr, .Element("XUniform"))

class XUniformInstance : public XContainer
{
    QOR_CONTAINER(XS_XUNIFORMINSTANCE)
public:
    XUniform* GetContents() const;
    void SetContents(XUniform* pUniform);
    // Looks the handle up by the contents' "Name" in the program while it
    // is 0, and returns it (0 when the program has no such parameter or
    // there are no contents). Light data also resolves its own handles.
    uint32_t ResolveHandle(IXProgramCompiler* pCompiler, uint32_t uProgram);
};

// ---------------------------------------------------------------------------
// Fixed-function texture fonts

// A simple shader whose texture holds glyphs; character code c covers the
// rectangle from "CharCoords"[c] with the extent "CharSizes"[c].
#define XS_XTEXFONT(CLASS, FIELD)                                                                           \
    CLASS(XTexFont, XSimpleShader, "{1AFF34EE-AE4F-45B3-A669-E60BFEFEB727}", 0)                             \
    FIELD(Coord2f, m_CharCoords, "CharCoords", Multi, {})                                                   \
    FIELD(Vector2f, m_CharSizes, "CharSizes", Multi, {})

class XTexFont : public XSimpleShader
{
    QOR_CONTAINER(XS_XTEXFONT)
};

#define XS_XMULTITEXFONTPAGE(CLASS, FIELD)                                                                  \
    CLASS(XMultiTexFontPage, XShader, "{10003B16-5AA5-40E1-8959-F9BF067DD4BC}", 0)                          \
    FIELD(Ctr, m_pTexture, "Texture", Single, nullptr, .Element("XTextureStage"))                           \
    FIELD(Uint16, m_CharacterMap, "CharacterMap", Multi, {})                                                \
    FIELD(Coord2f, m_GlyphCoords, "GlyphCoords", Multi, {})                                                 \
    FIELD(Vector2f, m_GlyphSizes, "GlyphSizes", Multi, {})                                                  \
    FIELD(Vector2f, m_Bearings, "Bearings", Multi, {})                                                      \
    FIELD(Float32, m_Advances, "Advances", Multi, {})

class XMultiTexFontPage : public XShader
{
    QOR_CONTAINER(XS_XMULTITEXFONTPAGE)
};

#define XS_XMULTITEXFONT(CLASS, FIELD)                                                                      \
    CLASS(XMultiTexFont, XShader, "{933DD818-FFC9-4034-BA1C-CFAC496E0281}", 0)                              \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Ctr, m_FontPages, "FontPages", Multi, {}, .Element("XMultiTexFontPage"))                          \
    FIELD(Uint16, m_AsciiMap, "AsciiMap", Multi, {})                                                        \
    FIELD(Uint16, m_CharacterMap, "CharacterMap", Multi, {})                                                \
    FIELD(Vector2f, m_DesignScale, "DesignScale", Single, (XVector2f{0.0f, 0.0f}))                          \
    FIELD(Float32, m_fAscent, "Ascent", Single, 0.0f)                                                       \
    FIELD(Float32, m_fDescent, "Descent", Single, 0.0f)                                                     \
    FIELD(Uint16, m_Kerning, "Kerning", Multi, {})

class XMultiTexFont : public XShader
{
    QOR_CONTAINER(XS_XMULTITEXFONT)
};
