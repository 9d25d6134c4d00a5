// Sprite sets: geometry holding many textured quads as parallel arrays
// (one position, frame number, rotation, size, colour and enable flag per
// sprite). The renderer builds the quads when the set is drawn.
//
// With N frame numbers: "Position" has N entries; "Rotation" 0 or N;
// "Size" 0, 1 (one for all) or N; "Color" 0, 1 or N; "Enable" 0 (all
// enabled) or N. Without sizes every sprite is (1, 1).
#pragma once

#include "xs/XS_Geometry.h"

enum GradientFlags : uint32_t
{
    kGradientNone = 0,
    kGradientTop = 1,
    kGradientBottom = 2,
    kGradientBoth = 3,
};
inline constexpr const char* c_apszGradientFlags[] = {"kGradientNone", "kGradientTop", "kGradientBottom",
                                                        "kGradientBoth", nullptr};

#define XS_XSPRITESET(CLASS, FIELD)                                                                         \
    CLASS(XSpriteSet, XGeometry, "{40EC7673-FB47-4B31-A3FC-F96EC0C4BBBA}", 0)                               \
    FIELD(Uint8, m_FrameNumber, "FrameNumber", Multi, {})                                                   \
    FIELD(Coord3f, m_Position, "Position", Multi, {})                                                       \
    FIELD(Float32, m_Rotation, "Rotation", Multi, {})                                                       \
    FIELD(Vector2f, m_Size, "Size", Multi, {})                                                              \
    FIELD(Color4ub, m_Color, "Color", Multi, {})                                                            \
    FIELD(Uint8, m_Enable, "Enable", Multi, {})                                                             \
    FIELD(Uint32, m_uCurrentVBStride, "CurrentVBStride", Single, 0, .Transient())                           \
    FIELD(Uint32, m_uIndexAPIHandle, "IndexAPIHandle", Single, 0, .Transient())                             \
    FIELD(Uint32, m_uCurrentMaxSpriteCount, "CurrentMaxSpriteCount", Single, 0, .Transient())               \
    FIELD(Uint8, m_uRenderHints, "RenderHints", Single, 0, .Transient())

class XSpriteSet : public XGeometry
{
    QOR_CONTAINER(XS_XSPRITESET)
public:
    // Set at construction and by every writer that takes an array for
    // writing; never archived.
    uint8_t m_uArraysModified = 1;
    // Whether the arrays hold together as drawing needs them.
    bool HasValidArrays() const;
};

#define XS_XBILLBOARDSPRITESET(CLASS, FIELD)                                                                \
    CLASS(XBillboardSpriteSet, XSpriteSet, "{4985D553-9683-4548-AAC6-A3C71E896C68}", 0)

class XBillboardSpriteSet : public XSpriteSet
{
    QOR_CONTAINER(XS_XBILLBOARDSPRITESET)
};

// The plane axes are run-time values the renderer fills.
#define XS_XPLANEALIGNEDSPRITESET(CLASS, FIELD)                                                             \
    CLASS(XPlaneAlignedSpriteSet, XSpriteSet, "{FB56F686-ACF9-436F-936C-D11B3A4CAEA1}", 0)                  \
    FIELD(Vector3f, m_PlaneXAxis, "PlaneXAxis", Single, {}, .Transient())                                   \
    FIELD(Vector3f, m_PlaneYAxis, "PlaneYAxis", Single, {}, .Transient())

class XPlaneAlignedSpriteSet : public XSpriteSet
{
    QOR_CONTAINER(XS_XPLANEALIGNEDSPRITESET)
};

// A depth image and 3-D sizes; note the order of its fields.
#define XS_XDEPTHSPRITESET(CLASS, FIELD)                                                                    \
    CLASS(XDepthSpriteSet, XGeometry, "{47C81F60-A115-446C-8973-13F1746DB8F3}", 0)                          \
    FIELD(Uint8, m_FrameNumber, "FrameNumber", Multi, {})                                                   \
    FIELD(Ctr, m_pDepthImage, "DepthImage", Single, nullptr, .Element("XImage"))                            \
    FIELD(Coord3f, m_Position, "Position", Multi, {})                                                       \
    FIELD(Float32, m_Rotation, "Rotation", Multi, {})                                                       \
    FIELD(Vector3f, m_Size, "Size", Multi, {})                                                              \
    FIELD(Color4ub, m_Color, "Color", Multi, {})                                                            \
    FIELD(Uint8, m_Enable, "Enable", Multi, {})                                                             \
    FIELD(Uint32, m_uCurrentVBStride, "CurrentVBStride", Single, 0, .Transient())                           \
    FIELD(Uint32, m_uIndexAPIHandle, "IndexAPIHandle", Single, 0, .Transient())                             \
    FIELD(Uint32, m_uCurrentMaxSpriteCount, "CurrentMaxSpriteCount", Single, 0, .Transient())               \
    FIELD(Uint8, m_uRenderHints, "RenderHints", Single, 0, .Transient())

class XDepthSpriteSet : public XGeometry
{
    QOR_CONTAINER(XS_XDEPTHSPRITESET)
public:
    uint8_t m_uArraysModified = 1;
};

// 16-bit frame numbers (glyph codes of multi-page fonts), archived render
// hints and, from version 2, gradient colours.
#define XS_XMULTIPAGESPRITESET(CLASS, FIELD)                                                                \
    CLASS(XMultiPageSpriteSet, XGeometry, "{F345786F-5CF1-43AB-AB41-0E40776D0897}", 2)                      \
    FIELD(Uint16, m_FrameNumber, "FrameNumber", Multi, {})                                                  \
    FIELD(Coord3f, m_Position, "Position", Multi, {})                                                       \
    FIELD(Float32, m_Rotation, "Rotation", Multi, {})                                                       \
    FIELD(Vector2f, m_Size, "Size", Multi, {})                                                              \
    FIELD(Color4ub, m_Color, "Color", Multi, {})                                                            \
    FIELD(Uint8, m_Enable, "Enable", Multi, {})                                                             \
    FIELD(Uint8, m_uRenderHints, "RenderHints", Single, 0)                                                  \
    FIELD(Enum, m_eGradientSettings, "GradientSettings", Single, kGradientNone,                             \
          .Enum("GradientFlags", c_apszGradientFlags).Schema(2))                                            \
    FIELD(Color4ub, m_TopColor, "TopColor", Single, (XColor4ub{0, 0, 0, 0}), .Schema(2))                    \
    FIELD(Color4ub, m_BottomColor, "BottomColor", Single, (XColor4ub{0, 0, 0, 0}), .Schema(2))              \
    FIELD(Uint32, m_uFirstGradientCharacter, "FirstGradientCharacter", Single, 0, .Schema(2))

class XMultiPageSpriteSet : public XGeometry
{
    QOR_CONTAINER(XS_XMULTIPAGESPRITESET)
public:
    uint8_t m_uArraysModified = 1;
};
