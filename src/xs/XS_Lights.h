// Lights and light scopes. A light's position and direction come from its
// place in the graph; archives older than version 2 stored them as fields,
// which are read and dropped.
#pragma once

#include "xs/XS_Geometry.h"

// Declares the scene's light classes and the scope that ties lights to a group. Each class is
// driven by a list of its fields, with their archive names, defaults and versions; the same list
// goes to the class body and to the container definition, so a field is entered in one place.
// Enable flag and colours sit in the common base, range and attenuation come in with point lights,
// and spot lights build on point lights. Two spot forms then describe the cone in different terms,
// and the shadow light extends the cut-off one.
#define XS_XLIGHT(CLASS, FIELD)                                                                             \
    CLASS(XLight, XNode, "{F067D53F-C570-4ED5-BA90-70E3D9A52D6D}", 0)                                       \
    FIELD(Bool, m_bEnable, "Enable", Single, true)                                                          \
    FIELD(Bool, m_bScoped, "Scoped", Single, false)                                                         \
    FIELD(Color3f, m_AmbientColor, "AmbientColor", Single, {})                                              \
    FIELD(Color3f, m_DiffuseColor, "DiffuseColor", Single, (XColor3f{1, 1, 1}))                             \
    FIELD(Color3f, m_SpecularColor, "SpecularColor", Single, {})                                            \
    FIELD(Matrix4f, m_CapturedTransform, "CapturedTransform", Single, c_IdentityMatrix4f, .Transient())

// Written out in full because it has a member beyond its field list. That member is unknown to the
// container code, which works from the list, whereas m_CapturedTransform is in the list and is
// kept out of archives by its Transient mark.
class XLight : public XNode
{
    // In the list, the diffuse default stands in parentheses because the preprocessor does not
    // group by braces: the commas of a bare XColor3f{1, 1, 1} would split it into three macro
    // arguments. An empty {} needs none.
    QOR_CONTAINER(XS_XLIGHT)
public:
    // The renderer's run-time value; never archived.
    int32_t m_nRenderHandle = -1;
};

// The 2 that ends the CLASS entry is this class's own version, separate from the 0 of XLight.
// Obsolete(2) pairs with it: a version 1 archive still holds a "Direction", a version 2 archive
// does not. The entry has to stay in the list so that the old value can be read past.
#define XS_XDIRECTIONALLIGHT(CLASS, FIELD)                                                                  \
    CLASS(XDirectionalLight, XLight, "{B55FB36A-D16D-4CA2-9AB0-04347D45EC19}", 2)                           \
    FIELD(Vector3f, m_ObsoleteDirection, "Direction", Single, {}, .Obsolete(2))
// The class and its base are named here and again in the list's CLASS entry, and the two must
// agree.
XS_PLAIN_CLASS(XDirectionalLight, XLight, XS_XDIRECTIONALLIGHT)

#define XS_XPOINTLIGHT(CLASS, FIELD)                                                                        \
    CLASS(XPointLight, XLight, "{6A673B1F-2756-418C-B328-D3BC7713F32F}", 2)                                 \
    FIELD(Coord3f, m_ObsoletePosition, "Position", Single, {}, .Obsolete(2))                                \
    FIELD(Float32, m_fRange, "Range", Single, 0.0f)                                                         \
    FIELD(Float32, m_fConstantAttenuation, "ConstantAttenuation", Single, 1.0f)                             \
    FIELD(Float32, m_fLinearAttenuation, "LinearAttenuation", Single, 0.0f)                                 \
    FIELD(Float32, m_fQuadraticAttenuation, "QuadraticAttenuation", Single, 0.0f)
XS_PLAIN_CLASS(XPointLight, XLight, XS_XPOINTLIGHT)

#define XS_XSPOTLIGHT(CLASS, FIELD)                                                                         \
    CLASS(XSpotLight, XPointLight, "{9D5476FE-7B52-4F36-BC83-34AF5007E3E6}", 2)                             \
    FIELD(Vector3f, m_ObsoleteDirection, "Direction", Single, {}, .Obsolete(2))
XS_PLAIN_CLASS(XSpotLight, XPointLight, XS_XSPOTLIGHT)

// The cut-off and exponent form (degrees).
#define XS_XOGLSPOTLIGHT(CLASS, FIELD)                                                                      \
    CLASS(XOglSpotLight, XSpotLight, "{BF5EDC40-8751-4AC2-960A-666D9758E5FD}", 0)                           \
    FIELD(Float32, m_fCutoff, "Cutoff", Single, 90.0f)                                                      \
    FIELD(Float32, m_fExponent, "Exponent", Single, 1.0f)
XS_PLAIN_CLASS(XOglSpotLight, XSpotLight, XS_XOGLSPOTLIGHT)

// The inner, falloff and outer form (degrees).
#define XS_XD3DSPOTLIGHT(CLASS, FIELD)                                                                      \
    CLASS(XD3dSpotLight, XSpotLight, "{EDB3D1D6-2054-4413-9A7F-7B8BF3FC5E64}", 0)                           \
    FIELD(Float32, m_fInner, "Inner", Single, 0.0f)                                                         \
    FIELD(Float32, m_fFalloff, "Falloff", Single, 1.0f)                                                     \
    FIELD(Float32, m_fOuter, "Outer", Single, 90.0f)
XS_PLAIN_CLASS(XD3dSpotLight, XSpotLight, XS_XD3DSPOTLIGHT)

// A spot light that renders a shadow map. Setting the shadow size marks the
// light changed (the map must be made again); the matrices are run-time.
#define XS_XOGLSHADOWSPOTLIGHT(CLASS, FIELD)                                                                \
    CLASS(XOglShadowSpotLight, XOglSpotLight, "{0E84687C-5FF4-496C-9DDA-5C33DF07059B}", 4)                  \
    FIELD(Ctr, m_pShadowTextureStage, "ShadowTextureStage", Single, nullptr, .Element("XTextureStage"))     \
    FIELD(Uint32, m_uObsoleteBufferApiHandle, "m_BufferApiHandle", Single, 0, .Obsolete(3))                 \
    FIELD(Uint32, m_uBufferApiHandle, "BufferApiHandle", Single, 0, .Transient().Schema(3))                 \
    FIELD(Bool, m_bObsoleteDirty, "Dirty", Single, false, .Obsolete(2))                                     \
    FIELD(Uint16, m_uShadowWidth, "ShadowWidth", Single, 0, .MarksChanged())                                \
    FIELD(Uint16, m_uShadowHeight, "ShadowHeight", Single, 0, .MarksChanged())                              \
    FIELD(Uint16, m_uShadowAngle, "ShadowAngle", Single, 20)                                                \
    FIELD(Float32, m_fNearClip, "NearClip", Single, 1.0f)                                                   \
    FIELD(Float32, m_fFarClip, "FarClip", Single, 10000.0f)                                                 \
    FIELD(Float32, m_fOffsetFactor, "OffsetFactor", Single, 2.0f, .Schema(2))                               \
    FIELD(Float32, m_fOffsetUnits, "OffsetUnits", Single, 2.0f, .Schema(2))                                 \
    FIELD(Bool, m_bDrawShadows, "DrawShadows", Single, true, .Schema(2))                                    \
    FIELD(Ctr, m_pShadowProjectionMatrix, "ShadowProjectionMatrix", Single, nullptr,                        \
          .Element("XDataMatrix4f"))                                                                        \
    FIELD(Ctr, m_Contributors, "Contributors", Multi, {}, .Element("XNode").Schema(4))                      \
    FIELD(Matrix4f, m_ShaderTransform, "ShaderTransform", Single, c_IdentityMatrix4f, .Transient())         \
    FIELD(Matrix4f, m_ShadowCameraTransform, "ShadowCameraTransform", Single, c_IdentityMatrix4f,           \
          .Transient())                                                                                     \
    FIELD(Matrix4f, m_ShadowCameraProjection, "ShadowCameraProjection", Single, c_IdentityMatrix4f,         \
          .Transient())

class XOglShadowSpotLight : public XOglSpotLight
{
    // The field marks follow the class version, now 4. A version 2 archive, for example, still
    // holds "m_BufferApiHandle" (obsolete from 3) but no longer "Dirty" (obsolete from 2); it has
    // the offsets and "DrawShadows" (from 2) but not yet "Contributors" (from 4). The old and new
    // buffer handles differ in archive name, so both can stand in one list. Width and height start
    // at 0, so a new light has no map size until one is set. Of the fields here only these two
    // carry MarksChanged; angle, clip distances and offsets do not.
    QOR_CONTAINER(XS_XOGLSHADOWSPOTLIGHT)
public:
    // Stores the size and marks the light changed.
    void SetShadowSize(uint16_t uWidth, uint16_t uHeight);
};

// Names the lights that apply to the subtree of the group it is the core of.
#define XS_XLIGHTSCOPE(CLASS, FIELD)                                                                        \
    CLASS(XLightScope, XCore, "{E2C2CED7-C0A6-48B3-8E2F-596B71FC96E4}", 3)                                  \
    FIELD(Ctr, m_Lights, "Lights", Multi, {}, .Element("XLight"))                                           \
    FIELD(Matrix4f, m_ObsoleteViewMatrix, "ViewMatrix", Single, c_IdentityMatrix4f, .Obsolete(3))           \
    FIELD(Ctr, m_pGroupNode, "GroupNode", Single, nullptr, .Element("XGroup").Schema(2))
// Version 1 archives hold "ViewMatrix" without "GroupNode", version 2 archives hold both, and
// version 3 archives hold "GroupNode" alone.
XS_PLAIN_CLASS(XLightScope, XCore, XS_XLIGHTSCOPE)
