// What the window offers those who set the renderer up, besides drawing
// into it: the shader-program interface (the define list every program is
// compiled with) and the render-target set (the pipeline's passes by name,
// each with the camera it draws from). Kept apart from the window's header
// so that the pipeline, which implements the target set, needs nothing of
// the window system.
#pragma once

#include <vector>

#include "xbase/IXUnknown.h"
#include "xbase/XString.h"

class IXCamera;

// The defines handed to the shader compiler: each "-DNAME" or
// "-DNAME=value" is a preprocessor define of every program compiled after
// the list is set.
class IXOglShaderPrograms
{
public:
    // Replaces the list (copied).
    virtual HRESULT SetShaderDefines(const std::vector<XString>& defines) = 0;
    virtual const std::vector<XString>& GetShaderDefines() const = 0;

protected:
    ~IXOglShaderPrograms() = default;
};

// What compiles the window's programs (its render context): told the
// window's list when it attaches and on every change.
class IXOglShaderCompiler
{
public:
    virtual HRESULT SetCompileOptions(const std::vector<XString>& options) = 0;

protected:
    ~IXOglShaderCompiler() = default;
};

// One named target of the pipeline. A camera set here replaces the layers'
// own cameras for everything the target draws, and a pass that reads this
// target as its shadow input projects through it; null gives the layers
// back their cameras. The set holds a reference to the camera.
class IXOglNamedTarget
{
public:
    virtual HRESULT SetTargetCamera(IXCamera* pCamera) = 0;
    virtual IXCamera* GetTargetCamera() const = 0;

protected:
    ~IXOglNamedTarget() = default;
};

inline constexpr GUID IID_IXOglRenderTargetSet = {
    0x2B7D4E91, 0xC3A6, 0x4F58, {0x9E, 0x14, 0x6A, 0x0C, 0xD2, 0x87, 0x3B, 0x55}};

// The targets by name (names compared exactly). A target belongs to the set
// and lives as long as it.
class IXOglRenderTargetSet : public IXUnknown
{
public:
    // Null for a name the set does not hold.
    virtual IXOglNamedTarget* FindTarget(const char* pszName) = 0;
};
QOR_DECLARE_IID(IXOglRenderTargetSet, IID_IXOglRenderTargetSet);
