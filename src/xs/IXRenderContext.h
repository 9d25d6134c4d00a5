// The render context: what the draw traversal asks of the renderer that
// draws a scene. The renderer implements it (its context owns the matrices
// in force, the named render surfaces and canvases, and the named uniform
// proxies); the scene actions only call it, so they are tested against a
// recording context without a GL context.
//
// Matrices are 4x4 floats for row vectors (a point p maps to p·M).
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/XInterfaceIds.h"

struct XMatrix4f;
class XRenderCanvas;
class XTextureMap;
class XUniformProxy;

inline constexpr GUID IID_IXRenderContext = {0x6C2D81A4, 0x3E5B, 0x4F07, {0x9A, 0x1C, 0x7D, 0x40, 0xE2, 0x5B, 0x93, 0x16}};

class IXRenderContext : public IXUnknown
{
public:
    // Makes the matrix the projection in force.
    virtual HRESULT SetProjectionMatrix(const XMatrix4f& m) = 0;
    // Copies the projection in force to out; returns &out.
    virtual XMatrix4f* GetProjectionMatrix(XMatrix4f& out) = 0;
    // Makes the matrix the model-view in force.
    virtual HRESULT SetModelViewMatrix(const XMatrix4f& m) = 0;
    virtual XMatrix4f* GetModelViewMatrix(XMatrix4f& out) = 0;

    // The canvas of that name, or null; no reference added.
    virtual XRenderCanvas* FindCanvas(const char* pszName) = 0;
    // The uniform proxy registered under the name, else the fallback proxy
    // (null while there is none); no reference added.
    virtual XUniformProxy* FindUniformProxy(const char* pszName) = 0;

    // What the draw traversal resolves proxies with. The texture rendered
    // into the named canvas (its colour buffer), or null when there is no
    // such canvas or it has no colour buffer; no reference added.
    virtual XTextureMap* FindCanvasTexture(const char* pszName);
    // The uniform proxy for the name as FindUniformProxy answers it, so a
    // fallback proxy serves names nothing was registered under; null when
    // there is neither.
    virtual XUniformProxy* FindProxyUniform(const char* pszName) { return FindUniformProxy(pszName); }
};
QOR_DECLARE_IID(IXRenderContext, IID_IXRenderContext);
