// Shaders beyond the general-purpose ones: water and cloud layers, an
// environment map with a sphere-mapped reflection, the cube texture map,
// the spherical texture-coordinate generator and the three-dimensional
// image. (The fog attribute is with the other attributes.)
#pragma once

#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

// Only stored: the content that uses it gives its fields their meaning.
#define XS_XWATERSHADER(CLASS, FIELD)                                                                       \
    CLASS(XWaterShader, XShader, "{F240411A-6486-4470-B678-4A288B1AE657}", 0)                               \
    FIELD(Ctr, m_pSurfaceTexture, "SurfaceTexture", Single, nullptr, .Element("XTextureMap"))               \
    FIELD(Ctr, m_pRefractionTexture, "RefractionTexture", Single, nullptr, .Element("XTextureMap"))         \
    FIELD(Ctr, m_pReflectionTexture, "ReflectionTexture", Single, nullptr, .Element("XTextureMap"))         \
    FIELD(Ctr, m_pOffsetTexture, "OffsetTexture", Single, nullptr, .Element("XTextureMap"))                 \
    FIELD(Ctr, m_pSpecularTexture, "SpecularTexture", Single, nullptr, .Element("XTextureMap"))             \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Float32, m_fWaveOffset, "WaveOffset", Single, 0.0f)                                               \
    FIELD(Float32, m_fRotation1, "Rotation1", Single, 0.0f)                                                 \
    FIELD(Float32, m_fRotation2, "Rotation2", Single, 0.0f)                                                 \
    FIELD(Float32, m_fSurfaceOffsetU, "SurfaceOffsetU", Single, 0.0f)                                       \
    FIELD(Float32, m_fSurfaceOffsetV, "SurfaceOffsetV", Single, 0.0f)

class XWaterShader : public XShader
{
    QOR_CONTAINER(XS_XWATERSHADER)
};

// The renderer binds "BaseTexture" with a texture matrix that translates by
// the base offsets.
#define XS_XCLOUDSHADER(CLASS, FIELD)                                                                       \
    CLASS(XCloudShader, XShader, "{A89E43AF-A379-4774-AA6E-8259757E3FB7}", 0)                               \
    FIELD(Ctr, m_pCloudTexture, "CloudTexture", Single, nullptr, .Element("XTextureMap"))                   \
    FIELD(Ctr, m_pBaseTexture, "BaseTexture", Single, nullptr, .Element("XTextureMap"))                     \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Float32, m_fBaseOffsetU, "BaseOffsetU", Single, 0.0f)                                             \
    FIELD(Float32, m_fBaseOffsetV, "BaseOffsetV", Single, 0.0f)                                             \
    FIELD(Float32, m_fCloudOffsetU, "CloudOffsetU", Single, 0.0f)                                           \
    FIELD(Float32, m_fCloudOffsetV, "CloudOffsetV", Single, 0.0f)                                           \
    FIELD(Float32, m_fScaleFactor, "ScaleFactor", Single, 0.0f)

class XCloudShader : public XShader
{
    QOR_CONTAINER(XS_XCLOUDSHADER)
};

// Six face images, uploaded as +X, -X, +Y, -Y, +Z, -Z in field order.
#define XS_XCUBETEXTUREMAP(CLASS, FIELD)                                                                    \
    CLASS(XCubeTextureMap, XTextureStage, "{DAB2F571-6D05-4186-BA9E-D74561D7CD7F}", 0)                      \
    FIELD(Enum, m_eBlend, "Blend", Single, kOglBlendModulate, .Enum("OglBlend", c_apszOglBlend))            \
    FIELD(Ctr, m_pRight, "Right", Single, nullptr, .Element("XImage"))                                      \
    FIELD(Ctr, m_pLeft, "Left", Single, nullptr, .Element("XImage"))                                        \
    FIELD(Ctr, m_pTop, "Top", Single, nullptr, .Element("XImage"))                                          \
    FIELD(Ctr, m_pBottom, "Bottom", Single, nullptr, .Element("XImage"))                                    \
    FIELD(Ctr, m_pFront, "Front", Single, nullptr, .Element("XImage"))                                      \
    FIELD(Ctr, m_pBack, "Back", Single, nullptr, .Element("XImage"))

class XCubeTextureMap : public XTextureStage
{
    QOR_CONTAINER(XS_XCUBETEXTUREMAP)
};

// A base texture on the first unit and a sphere-mapped reflection on the
// second, combined by "BlendType".
#define XS_XENVIRONMENTMAPSHADER(CLASS, FIELD)                                                              \
    CLASS(XEnvironmentMapShader, XShader, "{A8D20124-65FB-4EC2-AFCC-2C96BED783BD}", 0)                      \
    FIELD(Ctr, m_pBaseTexture, "BaseTexture", Single, nullptr, .Element("XTextureMap"))                     \
    FIELD(Ctr, m_pReflectionTexture, "ReflectionTexture", Single, nullptr, .Element("XTextureMap"))         \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XAttribute"))                               \
    FIELD(Enum, m_eBlendType, "BlendType", Single, kOglBlendAdd, .Enum("OglBlend", c_apszOglBlend))

class XEnvironmentMapShader : public XShader
{
    QOR_CONTAINER(XS_XENVIRONMENTMAPSHADER)
};

#define XS_XTEXTURESPHERICAL(CLASS, FIELD)                                                                  \
    CLASS(XTextureSpherical, XTextureGen, "{AD4E1856-BE25-496A-B937-EAEEFBC5B60D}", 0)

class XTextureSpherical : public XTextureGen
{
    QOR_CONTAINER(XS_XTEXTURESPHERICAL)
};

// An image with a depth: "Width" and "Height" give the slice size.
#define XS_XIMAGE3D(CLASS, FIELD)                                                                           \
    CLASS(XImage3D, XImage, "{46C978A7-A263-4D3B-91EC-D2478C46DBDD}", 0)                                    \
    FIELD(Uint16, m_uDepth, "Depth", Single, 0)

class XImage3D : public XImage
{
    QOR_CONTAINER(XS_XIMAGE3D)
};
