// Landscapes as scene-graph data: a bitmap landscape (image and strip chunks
// with an indestructible map) and a 3-D landscape (front and back depth
// maps), each with a desktop and a console variant. They are plain archive
// containers: object archives hold them by class GUID, and nothing draws
// them (the visible landscape is Landscape3D).
//
// Each class is one block (see xctr/XContainerDecl.h); its rows are the
// fields as archived, in field-index order, after the nine of XShape.
#pragma once

#include <cstdint>

#include "grubs/Landscape3D/XLandscapeUnit.h"
#include "xctr/XContainerDecl.h"
#include "xs/XS_Core.h"

#define XL_XBITMAPLANDSCAPE(CLASS, FIELD)                                                                   \
    CLASS(XBitmapLandscape, XShape, "{A70BE9AD-52DF-4DF2-9810-A5D1AF98681D}", 0)                            \
    FIELD(Uint32, m_uWidth, "Width", Single, 0)                                                             \
    FIELD(Uint32, m_uHeight, "Height", Single, 0)

class XBitmapLandscape : public XShape
{
    QOR_CONTAINER(XL_XBITMAPLANDSCAPE)
public:
    uint32_t GetWidth() const { return m_uWidth; }
    void SetWidth(uint32_t uWidth) { m_uWidth = uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }
    void SetHeight(uint32_t uHeight) { m_uHeight = uHeight; }
};

#define XL_XPCBITMAPLANDSCAPE(CLASS, FIELD)                                                                 \
    CLASS(XPCBitmapLandscape, XBitmapLandscape, "{DF581461-C236-469C-B2FE-493B1E46043A}", 0)                \
    FIELD(Ctr, m_GeometryChunks, "GeometryChunks", Multi, {}, .Element("XTriangleStripSet"))                \
    FIELD(Ctr, m_ImageChunks, "ImageChunks", Multi, {}, .Element("XShader"))                                \
    FIELD(Uint8, m_IndestructibleMap, "IndestructibleMap", Multi, {})

class XPCBitmapLandscape : public XBitmapLandscape
{
    QOR_CONTAINER(XL_XPCBITMAPLANDSCAPE)
};

// The console variant: the chunks without the indestructible map.
#define XL_XCONSOLEBITMAPLANDSCAPE(CLASS, FIELD)                                                            \
    CLASS(XConsoleBitmapLandscape, XBitmapLandscape, "{C8FBFE3B-2388-4B8C-A947-AB150A1618CF}", 0)           \
    FIELD(Ctr, m_GeometryChunks, "GeometryChunks", Multi, {}, .Element("XTriangleStripSet"))                \
    FIELD(Ctr, m_ImageChunks, "ImageChunks", Multi, {}, .Element("XShader"))

class XConsoleBitmapLandscape : public XBitmapLandscape
{
    QOR_CONTAINER(XL_XCONSOLEBITMAPLANDSCAPE)
};

#define XL_X3DLANDSCAPE(CLASS, FIELD)                                                                       \
    CLASS(X3DLandscape, XShape, "{733A4676-E87D-44E0-A95E-A250D004CB69}", 0)                                \
    FIELD(Uint16, m_FrontDepthMap, "FrontDepthMap", Multi, {})                                              \
    FIELD(Uint16, m_BackDepthMap, "BackDepthMap", Multi, {})

class X3DLandscape : public XShape
{
    QOR_CONTAINER(XL_X3DLANDSCAPE)
};

#define XL_XPC3DLANDSCAPE(CLASS, FIELD) \
    CLASS(XPC3DLandscape, X3DLandscape, "{8C135278-3C4C-46BD-9322-FAAD26E8CBD1}", 0)

class XPC3DLandscape : public X3DLandscape
{
    QOR_CONTAINER(XL_XPC3DLANDSCAPE)
};

#define XL_XCONSOLE3DLANDSCAPE(CLASS, FIELD) \
    CLASS(XConsole3DLandscape, X3DLandscape, "{769CC251-24E3-4527-BAAE-CEB6D74262E1}", 0)

class XConsole3DLandscape : public X3DLandscape
{
    QOR_CONTAINER(XL_XCONSOLE3DLANDSCAPE)
};
