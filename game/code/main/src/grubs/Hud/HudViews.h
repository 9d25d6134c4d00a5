// What the HUD's elements ask of the engine's graphical instances: a text,
// a sprite set and a mesh, each behind a small view. The engine-backed
// views are made through the graphical resource manager; tests install
// recording views in their place, so an element's drawing can be checked
// without a renderer.
#pragma once

#include <cstdint>
#include <memory>

#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

// One engine text instance.
class HudTextView
{
public:
    virtual ~HudTextView() = default;
    // Whether the fresh instance asks to be laid out.
    virtual bool NeedsLayout() = 0;
    virtual void UpdateLayout() = 0;
    virtual void SetScale(const XVector3f& v) = 0;
    virtual void SetPosition(const XVector3f& v) = 0;
    // UTF-8 text, set as 16-bit characters (laid out again).
    virtual void SetText(const char* pszText) = 0;
    // 0xAARRGGBB.
    virtual void SetColour(uint32_t uColour) = 0;
    // One colour for each character of the text last set, in order
    // (0xAARRGGBB); characters past the list take its last colour. Set
    // again after every SetText (a text of another length goes back to one
    // colour).
    virtual void SetCharacterColours(const uint32_t* puColours, uint32_t uCount)
    {
        if (uCount != 0)
            SetColour(puColours[0]);
    }
    // The top and bottom colours of the text's gradient (0xAARRGGBB).
    virtual void SetGradient(uint32_t uTop, uint32_t uBottom) {}
    virtual void SetVisible(bool bVisible) = 0;
    // The laid-out width times the horizontal scale.
    virtual float GetScaledWidth() = 0;
    // Turns the text about its place (radians about x, y and z).
    virtual void SetRotation(const XVector3f& v) {}
    // Where the text stands about its position: the engine's alignment word
    // (0 centred, kAlignLeft starting at it); laid out again when it changed.
    static constexpr uint32_t kAlignLeft = 4;
    virtual void SetAlignment(uint32_t uAlignment) {}
};

// One sprite set (boxes behind icons and labels).
class HudSpriteView
{
public:
    virtual ~HudSpriteView() = default;
    virtual void SetSpriteCount(uint32_t uCount) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetColour(uint32_t uSprite, uint32_t uColour) = 0;
    virtual void SetFrame(uint32_t uSprite, uint8_t uFrame) = 0;
    virtual void SetEnabled(uint32_t uSprite, bool bEnabled) = 0;
    virtual void SetPosition(uint32_t uSprite, const XVector3f& v) = 0;
    virtual void SetSize(uint32_t uSprite, const XVector2f& v) = 0;
};

// One mesh instance: its placement, the children hung at its locator
// nodes, its named clips and the float parameters of its shaders.
class HudMeshView
{
public:
    virtual ~HudMeshView() = default;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetPosition(const XVector3f& v) = 0;
    virtual void SetRotation(const XVector3f& v) = 0;
    virtual void SetScale(const XVector3f& v) = 0;
    // Hangs the child at the locator node; false when the mesh has no such
    // node or the child is not of the same kind of view.
    virtual bool Attach(HudMeshView* pChild, const char* pszLocator) = 0;
    virtual void Detach(HudMeshView* pChild) = 0;
    // Plays the named clip once at the weight; false when there is none.
    virtual bool PlayClip(const char* pszClip, float fWeight) = 0;
    // The named clip's length in seconds; -1 when there is none.
    virtual float GetClipLength(const char* pszClip) { return -1.0f; }
    // Holds the mesh in the named clip's pose at the time (seconds; a
    // negative time: its end); false when there is none.
    virtual bool PoseClip(const char* pszClip, float fTime) { return false; }
    // A float parameter of the named shader: its number, or -1 when the
    // mesh has no such shader or the shader no float parameter of the name.
    virtual int32_t FindFloat(const char* pszShader, const char* pszParameter) = 0;
    virtual void SetFloat(int32_t nParameter, float fValue) = 0;
    // The same for a four-float parameter (a colour); -1 when there is
    // none, and views without such parameters keep these defaults.
    virtual int32_t FindVector(const char* pszShader, const char* pszParameter) { return -1; }
    virtual void SetVector(int32_t nParameter, const float afValue[4]) {}
};

// Makes the views of new instances of the named resources on the layer;
// null when the resource cannot be instanced (reported).
struct HudViewMakers
{
    std::unique_ptr<HudTextView> (*MakeText)(const char* pszFont, const char* pszLayer) = nullptr;
    std::unique_ptr<HudSpriteView> (*MakeSprites)(const char* pszResource, const char* pszLayer) = nullptr;
    std::unique_ptr<HudMeshView> (*MakeMesh)(const char* pszResource, const char* pszLayer) = nullptr;
};

namespace HudViews
{
// Installs the makers (null entries: the engine's); returns the previous.
HudViewMakers Set(const HudViewMakers& makers);
std::unique_ptr<HudTextView> MakeText(const char* pszFont, const char* pszLayer);
std::unique_ptr<HudSpriteView> MakeSprites(const char* pszResource, const char* pszLayer);
std::unique_ptr<HudMeshView> MakeMesh(const char* pszResource, const char* pszLayer);
// A corner panel of the clock or the wind: shown at the frame's origin,
// turned by its tilt about the vertical axis, at the panels' scale; null
// when the mesh cannot be made (the caller reports it).
std::unique_ptr<HudMeshView> MakePanel(const char* pszResource, const char* pszLayer, float fTilt);
} // namespace HudViews
