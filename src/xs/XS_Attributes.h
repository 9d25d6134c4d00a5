// Render-state attributes: small containers that each set one piece of
// fixed-function render state (material colours, alpha, stencil and depth
// tests, depth writes, shading, culling, fill mode, lighting, polygon
// offset, blending). Shaders list them; the render-state manager keeps one
// current attribute per kind and falls back to a default attribute for the
// kinds the next shader leaves out.
//
// Attribute classes have class category 3. Each gets a kind from the
// attribute kind map when it is first seen there; every attribute object
// stores its class's kind at construction.
#pragma once

#include "xs/XS_Core.h"

class XContainerClass;

// The map from container class ids to render-state attribute kinds. Kind 0
// belongs to the root attribute class (which sets no state); every other
// category-3 class takes the next free kind, in the order of its container
// id, when the map first meets it. There are at most 32 kinds. The
// render-state manager sizes its current and default state tables by the
// count and indexes them by kind.
class XAttributeKindMap
{
public:
    static constexpr uint32_t kMaxAttributeCount = 32;
    // What a class that is not an attribute class maps to.
    static constexpr uint8_t kNoKind = 0xFF;

    // The kind of the container class with that id; kNoKind for a class
    // that is not an attribute class. An id past the table is reported
    // ("nCtrId < c_AttributeIdMap.size()") and gives kNoKind.
    static uint8_t GetAttributeIndex(uint32_t nCtrId);
    // The number of kinds handed out so far (kind 0 included).
    static uint32_t GetAttributeCount();
    // The class that holds a kind, or null.
    static XContainerClass* GetAttributeClass(uint32_t nKind);
};

// Enumerations of the attribute fields.
enum CompareFunction : uint32_t
{
    kCompareFunctionNever = 0,
    kCompareFunctionLess = 1,
    kCompareFunctionEqual = 2,
    kCompareFunctionLessEqual = 3,
    kCompareFunctionGreater = 4,
    kCompareFunctionNotEqual = 5,
    kCompareFunctionGreaterEqual = 6,
    kCompareFunctionAlways = 7,
};
inline constexpr const char* c_apszCompareFunction[] = {
    "kCompareFunctionNever",   "kCompareFunctionLess",     "kCompareFunctionEqual",        "kCompareFunctionLessEqual",
    "kCompareFunctionGreater", "kCompareFunctionNotEqual", "kCompareFunctionGreaterEqual", "kCompareFunctionAlways",
    nullptr};

enum StencilOp : uint32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrClamp = 3,
    kStencilOpDecrClamp = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
};
inline constexpr const char* c_apszStencilOp[] = {
    "kStencilOpKeep",       "kStencilOpZero",   "kStencilOpReplace",  "kStencilOpIncrClamp",
    "kStencilOpDecrClamp",  "kStencilOpInvert", "kStencilOpIncrWrap", "kStencilOpDecrWrap",
    nullptr};

enum MaterialColorSource : uint32_t
{
    kMaterialColorSourceMaterial = 0,
    kMaterialColorSourceColor1 = 1,
    kMaterialColorSourceColor2 = 2,
};
inline constexpr const char* c_apszMaterialColorSource[] = {
    "kMaterialColorSourceMaterial", "kMaterialColorSourceColor1", "kMaterialColorSourceColor2", nullptr};

enum ShadeMode : uint32_t
{
    kShadeModeInvalid = 0,
    kShadeModeFlat = 1,
    kShadeModeSmooth = 2,
    kShadeModePhong = 3,
};
inline constexpr const char* c_apszShadeMode[] = {"kShadeModeInvalid", "kShadeModeFlat", "kShadeModeSmooth",
                                                    "kShadeModePhong", nullptr};

enum CullMode : uint32_t
{
    kCullModeOff = 0,
    kCullModeFront = 1,
    kCullModeBack = 2,
    kCullModeForceFront = 3,
    kCullModeForceBack = 4,
};
inline constexpr const char* c_apszCullMode[] = {"kCullModeOff", "kCullModeFront", "kCullModeBack",
                                                   "kCullModeForceFront", "kCullModeForceBack", nullptr};

enum FillMode : uint32_t
{
    kFillModeInvalid = 0,
    kFillModePoint = 1,
    kFillModeWireFrame = 2,
    kFillModeSolid = 3,
};
inline constexpr const char* c_apszFillMode[] = {"kFillModeInvalid", "kFillModePoint", "kFillModeWireFrame",
                                                   "kFillModeSolid", nullptr};

enum NormalizeMode : uint32_t
{
    kNormalizeNever = 0,
    kNormalizeAlways = 1,
    kNormalizeIfRequired = 2,
};
inline constexpr const char* c_apszNormalizeMode[] = {"kNormalizeNever", "kNormalizeAlways", "kNormalizeIfRequired",
                                                        nullptr};

enum BlendFactor : uint32_t
{
    kBlendFactorZero = 0,
    kBlendFactorOne = 1,
    kBlendFactorDestColor = 2,
    kBlendFactorOneMinusDestColor = 3,
    kBlendFactorSrcColor = 4,
    kBlendFactorOneMinusSrcColor = 5,
    kBlendFactorSrcAlpha = 6,
    kBlendFactorOneMinusSrcAlpha = 7,
    kBlendFactorDestAlpha = 8,
    kBlendFactorOneMinusDestAlpha = 9,
    kBlendFactorSrcAlphaSaturate = 10,
    kBlendFactorMinusOne = 11,
};
inline constexpr const char* c_apszBlendFactor[] = {
    "kBlendFactorZero",          "kBlendFactorOne",          "kBlendFactorDestColor",
    "kBlendFactorOneMinusDestColor", "kBlendFactorSrcColor",  "kBlendFactorOneMinusSrcColor",
    "kBlendFactorSrcAlpha",      "kBlendFactorOneMinusSrcAlpha", "kBlendFactorDestAlpha",
    "kBlendFactorOneMinusDestAlpha", "kBlendFactorSrcAlphaSaturate", "kBlendFactorMinusOne",
    nullptr};

// Declared with the others; no field uses it.
enum BlendOperation : uint32_t
{
    kBlendOpAdd = 0,
    kBlendOpMax = 1,
};

// Base of every render-state attribute. It has no field; it keeps the kind
// of the object's class, taken at construction.
#define XS_XATTRIBUTE(CLASS, FIELD) CLASS(XAttribute, XContainer, "{8CB8D55A-66B7-4FC6-8635-E74C3CEC029B}", 0, 3)

class XAttribute : public XContainer
{
    QOR_CONTAINER(XS_XATTRIBUTE)
public:
    XAttribute() { TakeAttributeIndex(&c_class); }
    // The render-state kind of the object's class; never changes.
    uint16_t GetAttributeIndex() const { return m_uAttributeIndex; }
    // True when the other attribute is of the same class and sets the same
    // state: every field that is not transient compares equal. A reference
    // field among them is reported ("false") and makes the answer false.
    virtual bool IsEqual(XAttribute* pOther);
    // A hash of what IsEqual compares (the class and the fields it reads,
    // floats with -0 taken as +0), so attributes IsEqual calls equal hash
    // alike and a pool can narrow its candidates by it before asking.
    virtual uint64_t GetEqualityHash();

protected:
    // The hash of the class alone.
    uint64_t GetClassHash();
    // Every constructor of the chain takes its own class's kind, so the
    // most-derived class's kind is what stays.
    void TakeAttributeIndex(XContainerClass* pClass);
    // The two-sided "both disabled and both shared" shortcut of the
    // attributes with an "Enable" switch.
    bool BothDisabledAndShared(XAttribute* pOther, bool bEnable, bool bOtherEnable) const;

private:
    uint16_t m_uAttributeIndex = XAttributeKindMap::kNoKind;
};

// The constructor every attribute class declares.
#define XS_ATTRIBUTE_CONSTRUCTOR(Self) \
public:                                \
    Self() { TakeAttributeIndex(&c_class); }

// The is-equal of an attribute with an "Enable" switch: two objects that
// are both disabled and both carry internal flag 0x01 are equal whatever
// else they hold.
#define XS_ATTRIBUTE_ENABLE_EQUAL(Self)                                                    \
public:                                                                                    \
    bool IsEqual(XAttribute* pOther) override                                              \
    {                                                                                      \
        if (pOther && pOther->GetClass() == GetClass() &&                                  \
            BothDisabledAndShared(pOther, m_bEnable, static_cast<Self*>(pOther)->m_bEnable)) \
            return true;                                                                   \
        return XAttribute::IsEqual(pOther);                                                \
    }                                                                                      \
    /* Every disabled object may equal every other: they share one hash. */                \
    uint64_t GetEqualityHash() override { return m_bEnable ? XAttribute::GetEqualityHash() : GetClassHash(); }

#define XS_XMATERIAL(CLASS, FIELD)                                                                          \
    CLASS(XMaterial, XAttribute, "{38CC48EC-6CAF-41FD-B74E-ED5C9E610BAE}", 0)                               \
    FIELD(Color4f, m_Diffuse, "Diffuse", Single, (XColor4f{0.2f, 0.2f, 0.2f, 1.0f}), .MarksChanged())       \
    FIELD(Color4f, m_Ambient, "Ambient", Single, (XColor4f{0.8f, 0.8f, 0.8f, 1.0f}), .MarksChanged())       \
    FIELD(Color4f, m_Specular, "Specular", Single, (XColor4f{0.0f, 0.0f, 0.0f, 0.0f}), .MarksChanged())     \
    FIELD(Color4f, m_Emissive, "Emissive", Single, (XColor4f{0.0f, 0.0f, 0.0f, 0.0f}), .MarksChanged())     \
    FIELD(Enum, m_eDiffuseSource, "DiffuseSource", Single, kMaterialColorSourceMaterial,                    \
          .Enum("MaterialColorSource", c_apszMaterialColorSource).MarksChanged())                           \
    FIELD(Enum, m_eAmbientSource, "AmbientSource", Single, kMaterialColorSourceMaterial,                    \
          .Enum("MaterialColorSource", c_apszMaterialColorSource).MarksChanged())                           \
    FIELD(Enum, m_eSpecularSource, "SpecularSource", Single, kMaterialColorSourceMaterial,                  \
          .Enum("MaterialColorSource", c_apszMaterialColorSource).MarksChanged())                           \
    FIELD(Enum, m_eEmissiveSource, "EmissiveSource", Single, kMaterialColorSourceMaterial,                  \
          .Enum("MaterialColorSource", c_apszMaterialColorSource).MarksChanged())                           \
    FIELD(Float32, m_fPower, "Power", Single, 0.0f, .MarksChanged())

class XMaterial : public XAttribute
{
    QOR_CONTAINER(XS_XMATERIAL)
    XS_ATTRIBUTE_CONSTRUCTOR(XMaterial)
};

#define XS_XALPHATEST(CLASS, FIELD)                                                                         \
    CLASS(XAlphaTest, XAttribute, "{75287369-18AD-4F7B-A462-578E6409DCDD}", 0)                              \
    FIELD(Bool, m_bEnable, "Enable", Single, false, .MarksChanged())                                        \
    FIELD(Enum, m_eCompareFunction, "CompareFunction", Single, kCompareFunctionAlways,                      \
          .Enum("CompareFunction", c_apszCompareFunction).MarksChanged())                                   \
    FIELD(Float32, m_fRefValue, "RefValue", Single, 0.0f, .MarksChanged())

class XAlphaTest : public XAttribute
{
    QOR_CONTAINER(XS_XALPHATEST)
    XS_ATTRIBUTE_CONSTRUCTOR(XAlphaTest)
    XS_ATTRIBUTE_ENABLE_EQUAL(XAlphaTest)
};

#define XS_XPERPIXELALPHABLEND(CLASS, FIELD)                                                                \
    CLASS(XPerPixelAlphaBlend, XAttribute, "{DDB62A70-A40E-4B31-BF35-A1F993C0CD64}", 0)                     \
    FIELD(Bool, m_bEnable, "Enable", Single, false, .MarksChanged())

class XPerPixelAlphaBlend : public XAttribute
{
    QOR_CONTAINER(XS_XPERPIXELALPHABLEND)
    XS_ATTRIBUTE_CONSTRUCTOR(XPerPixelAlphaBlend)
};

#define XS_XIGNOREVERTEXALPHA(CLASS, FIELD)                                                                 \
    CLASS(XIgnoreVertexAlpha, XAttribute, "{F4340E48-56AC-43A3-A82B-64E3FAD9FEC7}", 0)                      \
    FIELD(Bool, m_bEnable, "Enable", Single, false, .MarksChanged())

class XIgnoreVertexAlpha : public XAttribute
{
    QOR_CONTAINER(XS_XIGNOREVERTEXALPHA)
    XS_ATTRIBUTE_CONSTRUCTOR(XIgnoreVertexAlpha)
};

#define XS_XDRAWMASK(CLASS, FIELD)                                                                          \
    CLASS(XDrawMask, XAttribute, "{CACB6632-BBE6-480D-B329-DFAE521D0A57}", 0)                               \
    FIELD(Uint32, m_uMask, "Mask", Single, 0, .MarksChanged())

class XDrawMask : public XAttribute
{
    QOR_CONTAINER(XS_XDRAWMASK)
    XS_ATTRIBUTE_CONSTRUCTOR(XDrawMask)
};

#define XS_XSTENCILTEST(CLASS, FIELD)                                                                       \
    CLASS(XStencilTest, XAttribute, "{C2C235D9-D561-4FA9-9C7E-096F56EA46F6}", 0)                            \
    FIELD(Bool, m_bEnable, "Enable", Single, false, .MarksChanged())                                        \
    FIELD(Enum, m_eCompareFunction, "CompareFunction", Single, kCompareFunctionAlways,                      \
          .Enum("CompareFunction", c_apszCompareFunction).MarksChanged())                                   \
    FIELD(Enum, m_eFailOp, "FailOp", Single, kStencilOpKeep, .Enum("StencilOp", c_apszStencilOp).MarksChanged()) \
    FIELD(Enum, m_eDepthPassOp, "DepthPassOp", Single, kStencilOpKeep,                                      \
          .Enum("StencilOp", c_apszStencilOp).MarksChanged())                                               \
    FIELD(Enum, m_eDepthFailOp, "DepthFailOp", Single, kStencilOpKeep,                                      \
          .Enum("StencilOp", c_apszStencilOp).MarksChanged())                                               \
    FIELD(Uint8, m_uRefValue, "RefValue", Single, 0, .MarksChanged())                                       \
    FIELD(Uint8, m_uTestMask, "TestMask", Single, 255, .MarksChanged())

class XStencilTest : public XAttribute
{
    QOR_CONTAINER(XS_XSTENCILTEST)
    XS_ATTRIBUTE_CONSTRUCTOR(XStencilTest)
    XS_ATTRIBUTE_ENABLE_EQUAL(XStencilTest)
};

#define XS_XZBUFFERWRITEENABLE(CLASS, FIELD)                                                                \
    CLASS(XZBufferWriteEnable, XAttribute, "{B27CAC2C-EAFF-405A-9F27-C2B7527DE113}", 0)                     \
    FIELD(Bool, m_bEnable, "Enable", Single, true, .MarksChanged())

class XZBufferWriteEnable : public XAttribute
{
    QOR_CONTAINER(XS_XZBUFFERWRITEENABLE)
    XS_ATTRIBUTE_CONSTRUCTOR(XZBufferWriteEnable)
};

// The "Domain" of the near and far values documents their range; the
// setters store any value.
#define XS_XDEPTHTEST(CLASS, FIELD)                                                                         \
    CLASS(XDepthTest, XAttribute, "{60FE094A-07FC-4715-9A3C-3C625A2BBB3A}", 0)                              \
    FIELD(Enum, m_eCompareFunction, "CompareFunction", Single, kCompareFunctionLessEqual,                   \
          .Enum("CompareFunction", c_apszCompareFunction).MarksChanged())                                   \
    FIELD(Bool, m_bEnable, "Enable", Single, true, .MarksChanged())                                         \
    FIELD(Float32, m_fNearZ, "NearZ", Single, 0.0f, .Domain("0", "1").MarksChanged())                       \
    FIELD(Float32, m_fFarZ, "FarZ", Single, 1.0f, .Domain("0", "1").MarksChanged())

class XDepthTest : public XAttribute
{
    QOR_CONTAINER(XS_XDEPTHTEST)
    XS_ATTRIBUTE_CONSTRUCTOR(XDepthTest)
    XS_ATTRIBUTE_ENABLE_EQUAL(XDepthTest)
};

#define XS_XSHADEMODE(CLASS, FIELD)                                                                         \
    CLASS(XShadeMode, XAttribute, "{1A23E6FF-8022-4660-9403-667A8C1CA368}", 0)                              \
    FIELD(Enum, m_eShadeMode, "ShadeMode", Single, kShadeModeSmooth, .Enum("ShadeMode", c_apszShadeMode).MarksChanged())

class XShadeMode : public XAttribute
{
    QOR_CONTAINER(XS_XSHADEMODE)
    XS_ATTRIBUTE_CONSTRUCTOR(XShadeMode)
};

#define XS_XCULLFACE(CLASS, FIELD)                                                                          \
    CLASS(XCullFace, XAttribute, "{37466FD7-03E7-45DD-A426-5741C759724A}", 0)                               \
    FIELD(Enum, m_eCullMode, "CullMode", Single, kCullModeBack, .Enum("CullMode", c_apszCullMode).MarksChanged())

class XCullFace : public XAttribute
{
    QOR_CONTAINER(XS_XCULLFACE)
    XS_ATTRIBUTE_CONSTRUCTOR(XCullFace)
};

#define XS_XFILLMODE(CLASS, FIELD)                                                                          \
    CLASS(XFillMode, XAttribute, "{8534B6B6-BF3C-4302-AEB3-8D7A49F0A0C6}", 0)                               \
    FIELD(Enum, m_eFillMode, "FillMode", Single, kFillModeSolid, .Enum("FillMode", c_apszFillMode).MarksChanged())

class XFillMode : public XAttribute
{
    QOR_CONTAINER(XS_XFILLMODE)
    XS_ATTRIBUTE_CONSTRUCTOR(XFillMode)
};

#define XS_XLIGHTINGENABLE(CLASS, FIELD)                                                                    \
    CLASS(XLightingEnable, XAttribute, "{82FBBB09-FE60-4810-BA94-5B5DDAC5D958}", 0)                         \
    FIELD(Bool, m_bEnable, "Enable", Single, false, .MarksChanged())                                        \
    FIELD(Bool, m_bTwoSided, "TwoSided", Single, false, .MarksChanged())                                    \
    FIELD(Bool, m_bLocalViewer, "LocalViewer", Single, false, .MarksChanged())                              \
    FIELD(Enum, m_eNormalize, "Normalize", Single, kNormalizeNever,                                         \
          .Enum("NormalizeMode", c_apszNormalizeMode).MarksChanged())                                       \
    FIELD(Color4f, m_AmbientColor, "AmbientColor", Single, (XColor4f{0.0f, 0.0f, 0.0f, 1.0f}), .MarksChanged())

class XLightingEnable : public XAttribute
{
    QOR_CONTAINER(XS_XLIGHTINGENABLE)
    XS_ATTRIBUTE_CONSTRUCTOR(XLightingEnable)
    XS_ATTRIBUTE_ENABLE_EQUAL(XLightingEnable)
};

#define XS_XPOLYGONOFFSET(CLASS, FIELD)                                                                     \
    CLASS(XPolygonOffset, XAttribute, "{1A3DF60C-E9C2-440F-97AD-D735C06ADAE8}", 0)                          \
    FIELD(Float32, m_fZOffset, "ZOffset", Single, 0.0f, .MarksChanged())                                    \
    FIELD(Float32, m_fZSlopeScale, "ZSlopeScale", Single, 0.0f, .MarksChanged())

class XPolygonOffset : public XAttribute
{
    QOR_CONTAINER(XS_XPOLYGONOFFSET)
    XS_ATTRIBUTE_CONSTRUCTOR(XPolygonOffset)
};

#define XS_XBLENDMODEGL(CLASS, FIELD)                                                                       \
    CLASS(XBlendModeGL, XAttribute, "{EF995274-86AA-4002-975C-DE2B248ABFE7}", 0)                            \
    FIELD(Enum, m_eSourceFactor, "SourceFactor", Single, kBlendFactorOne,                                   \
          .Enum("BlendFactor", c_apszBlendFactor).MarksChanged())                                           \
    FIELD(Enum, m_eDestFactor, "DestFactor", Single, kBlendFactorZero,                                      \
          .Enum("BlendFactor", c_apszBlendFactor).MarksChanged())

class XBlendModeGL : public XAttribute
{
    QOR_CONTAINER(XS_XBLENDMODEGL)
    XS_ATTRIBUTE_CONSTRUCTOR(XBlendModeGL)
};

// Line attributes: they live with the line sets but are attributes like
// the others. Their setters store plainly.
#define XS_XLINEWIDTH(CLASS, FIELD)                                                                         \
    CLASS(XLineWidth, XAttribute, "{C0EEACB9-6D3A-40C4-8969-7714203C2FF8}", 0)                              \
    FIELD(Float32, m_fLineWidth, "LineWidth", Single, 1.0f)

class XLineWidth : public XAttribute
{
    QOR_CONTAINER(XS_XLINEWIDTH)
    XS_ATTRIBUTE_CONSTRUCTOR(XLineWidth)
};

#define XS_XLINESTIPPLE(CLASS, FIELD)                                                                       \
    CLASS(XLineStipple, XAttribute, "{66284828-7ABD-4628-968A-2AF9FB521532}", 0)                            \
    FIELD(Uint16, m_uRepeatFactor, "RepeatFactor", Single, 1)                                               \
    FIELD(Uint16, m_uPattern, "Pattern", Single, 0xFFFF)

class XLineStipple : public XAttribute
{
    QOR_CONTAINER(XS_XLINESTIPPLE)
    XS_ATTRIBUTE_CONSTRUCTOR(XLineStipple)
};

// Fixed-function fog.
enum FogMode : uint32_t
{
    kFogModeNone = 0,
    kFogModeExp = 1,
    kFogModeExp2 = 2,
    kFogModeLinear = 3,
};
inline constexpr const char* c_apszFogMode[] = {"kFogModeNone", "kFogModeExp", "kFogModeExp2", "kFogModeLinear",
                                                  nullptr};

#define XS_XFOG(CLASS, FIELD)                                                                               \
    CLASS(XFog, XAttribute, "{279DB758-4C1A-4601-9FC7-C0F9A44B7B0F}", 0)                                    \
    FIELD(Bool, m_bEnable, "Enable", Single, false)                                                         \
    FIELD(Enum, m_eMode, "Mode", Single, kFogModeLinear, .Enum("FogMode", c_apszFogMode))                   \
    FIELD(Color4f, m_Color, "Color", Single, (XColor4f{0.0f, 0.0f, 0.0f, 0.0f}))                            \
    FIELD(Float32, m_fStart, "Start", Single, 0.0f)                                                         \
    FIELD(Float32, m_fEnd, "End", Single, 1.0f)                                                             \
    FIELD(Float32, m_fDensity, "Density", Single, 1.0f)

class XFog : public XAttribute
{
    QOR_CONTAINER(XS_XFOG)
    XS_ATTRIBUTE_CONSTRUCTOR(XFog)
    XS_ATTRIBUTE_ENABLE_EQUAL(XFog)
};
