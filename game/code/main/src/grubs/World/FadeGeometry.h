// The fade overlay as the renderer draws it: an instance of the custom
// resource "Fade" in a render layer whose scene is a full-screen quad
// under an alpha-blending shader, coloured by the "FadeColour" uniform.
// "CreateFadeGeometry" builds that scene when the graphical resource
// manager makes the instance; the fade manager uses this overlay unless a
// test installs another.
#pragma once

#include "grubs/World/FadeMan.h"
#include "xbase/XTypes.h"

class IXResourceInstance;
class XCustomInstance;
class XUniformVector4f;

class FadeGeometry : public FadeOverlay
{
public:
    ~FadeGeometry() override;
    bool Create(const char* pszLayer) override;
    void Release() override;
    void SetVisible(bool bVisible) override;
    void SetColour(const float afRgba[4]) override;

    IXResourceInstance* GetInstance() const { return m_pInstance; }
    // The uniform the last "CreateFadeGeometry" made, or null.
    static XUniformVector4f* GetUniform();
    // The custom-resource callback "CreateFadeGeometry": builds the quad,
    // its shader and a new "FadeColour" uniform (valued with the fade
    // manager's current colour) into the instance's root group.
    static HRESULT OnCreateFadeGeometry(XCustomInstance* pInstance);
    // Drops the uniform (at shut-down, with the scene classes still there).
    static void ReleaseUniform();

private:
    IXResourceInstance* m_pInstance = nullptr;
};
