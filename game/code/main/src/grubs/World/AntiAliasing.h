// Full-screen anti-aliasing as a post pass. With it on, the scene script's
// "PostProcess" pass draws into the canvas "AACanvas" instead of the
// screen, and the pass "AAPass" draws one full-screen quad whose fragment
// program "Root.FXAA.Frag" samples that picture ("texture0", one pixel
// being "rcpFrame") and writes the smoothed result to the screen. Mode 0
// is off, mode 1 is on; mode 1 is offered only when the program compiles
// on the graphics card. One instance, made and destroyed with the game.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXResourceInstance;
class XCustomInstance;
class XGroup;
class XPsProxyTexture;
class XPsShape;
class XUniformVector2f;

class AntiAliasing
{
public:
    static const char* const kLayer;      // "AAPass:AALayer"
    static const char* const kPass;       // "AAPass"
    static const char* const kSourcePass; // "PostProcess"
    static const char* const kCanvas;     // "AACanvas"
    static const char* const kProgram;    // "Root.FXAA.Frag"

    AntiAliasing();
    ~AntiAliasing();
    AntiAliasing(const AntiAliasing&) = delete;
    AntiAliasing& operator=(const AntiAliasing&) = delete;
    static AntiAliasing* GetInstance() { return c_pTheInstance; }

    // The custom-resource callback "CreateAntiAliasGeometry": the instance
    // of "AntiAlias" gets the shared shape under its root.
    static HRESULT OnCreateGeometry(XCustomInstance* pInstance);

    // Builds the shape on the first call; every call hangs it under the
    // root.
    void BuildGeometry(XGroup* pRoot);
    // Makes the instance of "AntiAlias" in "AAPass:AALayer" once: the layer
    // takes the camera of "PostProcess:Gui1" and "AAPass" starts disabled.
    void EnsureInstance();
    // 0 when the mode was applied, 1 when it is not supported (nothing
    // changes then).
    int32_t SetMode(uint32_t uMode);
    // After a display reset: the frame size, the layer's camera and the
    // mode again, on the newly parsed scene script.
    void Refresh();

    uint32_t GetMode() const { return m_uMode; }
    uint32_t GetSupportedModes() const { return m_uSupportedModes; }
    XPsShape* GetShape() const { return m_pShape; }
    XUniformVector2f* GetFrameUniform() const { return m_pFrame; }
    IXResourceInstance* GetResourceInstance() const { return m_pInstance; }

private:
    void BuildShape();
    void ApplyFrameSize();

    static AntiAliasing* c_pTheInstance;
    IXResourceInstance* m_pInstance = nullptr; // one reference each
    XPsShape* m_pShape = nullptr;
    XUniformVector2f* m_pFrame = nullptr;
    XPsProxyTexture* m_pSource = nullptr;
    uint32_t m_uMode = 0;
    uint32_t m_uSupportedModes = 1;
};
