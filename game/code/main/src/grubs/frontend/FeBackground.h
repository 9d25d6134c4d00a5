// The scene behind the menu screens: a background mesh and a contents mesh
// per region of the front end, lit by the region's light map and sky light,
// with a looping ambience, its shadow box and the depth-of-field looks of
// the title and the menus. The background's placement moves smoothly
// between screens' placements, follows the camera's flights, and fades to
// and from black; one step hook at a time runs it (the fifth hook of the
// front end's update). The same unit sets up the GUI camera.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiText.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

class MeshView;
namespace Script
{
class Datum;
}

// A mesh of the scene as the background uses it.
class FeSceneMesh
{
public:
    virtual ~FeSceneMesh() = default;
    virtual void SetLayers(const char* pszLayers) = 0;
    virtual void Show(bool bShow) = 0;
    virtual void Place(const XMatrix43f& matrix) = 0;
    virtual void SetColour(const float afRgba[4]) = 0;
    // Starts the clip once at normal speed; false without it.
    virtual bool PlayClip(const char* pszClip) = 0;
    // The world transform of the mesh's node of that name (a locator);
    // false without one.
    virtual bool GetLocator(const char* pszNode, XMatrix43f* pMatrix) { return false; }
    // The mesh as the scene's toys use it (they hang on its nodes and play
    // its clips); null when it has none.
    virtual MeshView* GetView() { return nullptr; }
};

// What the background does in the engine: the resource manager's meshes
// and bitmaps, the sound manager's ambience, the audio manager's reverb,
// the shadow manager's box and the fade manager's layer fade. The engine's
// by default; tests record.
struct FeBackgroundLinks
{
    // Null when the mesh cannot be made.
    FeSceneMesh* (*pfnCreateMesh)(const char* pszMesh, const char* pszLayers) = nullptr;
    // Looped at the origin (replacing one playing); stopped.
    void (*pfnPlayAmbience)(const char* pszEvent) = nullptr;
    void (*pfnStopAmbience)() = nullptr;
    // False when there is no audio manager. Null preset: reverb off.
    bool (*pfnSetReverb)(const char* pszPreset) = nullptr;
    // The bitmap's texture registered with the renderer's texture set under
    // the name; false when the bitmap is missing.
    bool (*pfnSetThemeTexture)(const char* pszBitmap, const char* pszName) = nullptr;
    void (*pfnSetShadowBox)(const char* pszPrimary, const char* pszSecondary, const float afA[3],
                            const float afB[3]) = nullptr;
    // A colour fade of "PostProcess:GuiBackFade".
    void (*pfnFade)(const float afEnd[4], const float afStart[4], uint32_t uMs) = nullptr;
};
// Null entries go back to the engine's.
void FeSetBackgroundLinks(const FeBackgroundLinks& links);

void FeBackgroundEnter();
// The depth-of-field file's blocks "Title" and "Menu" kept (what
// FeBackgroundEnter does with "scripts:/Scripts/FrontendDof.txt"); null
// keeps none.
void FeSetBackgroundDof(Script::Datum* pDof);
void FeBackgroundLeave();
// Selects a background and a home placement (Euler angles in radians). The
// user is a GUI user, or ~0 before the first background.
void FeSetBackground(const Gui::Text& name, uint32_t uGuiUser, const float afRotation[3], const float afPosition[3]);
void FeSetBackgroundAt(const float afRotation[3], const float afPosition[3], const Gui::Text& name, float fDepth);
void FeBackgroundMoveCamera(const float afPosition[3], const float afRotation[3], float fMs);
void FeBackgroundTrackCamera(float fMs);
void FeBackgroundFadeOut(float fMs);
void FeBackgroundFadeIn(float fMs);
void FeApplyMenuDof();
void FeApplyTitleDof();

// The step hook and the functions the screen stack works the background by.
bool FeIsBackgroundUpdating();
void FeRunBackgroundUpdate(float fMs);
void FeStopBackgroundUpdate();
void FeResetBackgroundUpdate();
// The saved target is the placement the screen's background settings gave
// (FeSetBackground, FeSetBackgroundAt); camera moves change the current
// target and leave it. Restoring makes it the current target again and
// stops the update.
void FeRestoreBackgroundTarget();
bool FeIsBackgroundSavedTarget(const XVector3f& v);
XVector3f FeGetBackgroundSavedTarget();
// Lets go of the scene objects (the front end hidden for a match) and loads
// the current background again (shown after it).
void FeReleaseBackgroundObjects();
void FeRebuildBackgroundObjects();
FeSceneMesh* FeGetBackgroundMesh();
FeSceneMesh* FeGetContentsMesh();

// What tests read.
struct FeBackgroundState
{
    char szName[128] = {};
    int32_t nRecord = -1;
    float afRotation[3] = {}, afPosition[3] = {};
    // The current target (where a move heads and the scene rests) and the
    // saved one.
    float afHomeRotation[3] = {}, afHomePosition[3] = {};
    float afSavedRotation[3] = {}, afSavedPosition[3] = {};
    char szAmbience[128] = {};
    float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool bMoving = false;
    float fRemaining = 0.0f, fTotal = 0.0f;
};
const FeBackgroundState& FeGetBackgroundState();
// The table's rows: name, background mesh, contents mesh, ambience, light
// map, sky light (null for none) and the two shadow-box corners.
struct FeBackgroundRow
{
    const char* pszName;
    const char* pszBackground;
    const char* pszContents;
    const char* pszAmbience;
    const char* pszLightMap;
    const char* pszSkyLight;
    float afCornerA[3];
    float afCornerB[3];
};
const FeBackgroundRow* FeGetBackgroundTable(uint32_t* puCount);

namespace FeCamera
{
// The GUI camera from the GUI's layer size and the window.
void Setup();
// The camera's frustum half extents at the near plane and the GUI screen
// rectangle's half extents for a layer of W x H and a window; false for a
// window of no width or height (nothing is set up).
bool Compute(float W, float H, float fWindowWidth, float fWindowHeight, float* pfHalfWidth, float* pfHalfHeight,
             float* pfRectHalfWidth, float* pfRectHalfHeight);
} // namespace FeCamera
