// The front end's foreground: a cavern vignette around the picture, and the
// camera flight through a tunnel that a standard screen change shows. The
// first half of a flight goes from the old screen towards a tunnel piece
// beside it in the direction of travel; while the picture is inside the
// tunnel the background changes; the second half comes out of a tunnel on
// the opposite side and back to the rest position. The camera's path is
// the locator "Loc_Intro_Cam" of the intro camera mesh "FlatTunnelCamera";
// how far along it the locator is sets how far the camera has travelled.
// The same flights zoom the vignette between scales screens choose.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "xmath/XMatrix.h"

class IXCamera;

// The intro camera's mesh as the foreground poses it (the engine's mesh
// instance by default; tests install fakes).
class FeIntroCamera
{
public:
    virtual ~FeIntroCamera() = default;
    // The clip's index, -1 when the mesh has none of that name.
    virtual int32_t FindClip(const char* pszClip) = 0;
    // Seconds.
    virtual float GetClipLength(int32_t nClip) = 0;
    virtual void Pose(int32_t nClip, float fSeconds) = 0;
    // The locator's world placement; false without it.
    virtual bool GetLocator(const char* pszLocator, XMatrix43f* pMatrix) = 0;
};

struct FeForegroundLinks
{
    // The camera the flights move (one reference is taken and released).
    IXCamera* (*pfnGetCamera)() = nullptr;
    // Null when the mesh cannot be made.
    FeIntroCamera* (*pfnCreateIntroCamera)(const char* pszMesh) = nullptr;
};
// Null entries go back to the engine's (the game's GUI camera and mesh
// instances).
void FeSetForegroundLinks(const FeForegroundLinks& links);

void FeForegroundInit(const char* pszVignetteMesh);
void FeForegroundShutdown();
// The piece ("Foreground", "Tunnel", "OtherForeground") shows the mesh at
// width x height GUI units.
void FeSetForegroundMesh(const Gui::BaseItem& piece, const char* pszMesh, float fWidth, float fHeight);
void FeSetIntroCamAnim(const char* pszClip);
void FeStartIntroCamMove(float fMs);
void FeTunnelEntry(float fMs);
void FeTunnelExit();
void FeHideForeground();
void FeShowForeground();
void FeResetForegroundCamera();
bool FeIsForegroundUpdating();
void FeRunForegroundUpdate(float fMs);
void FeStopForegroundUpdate();
void FeSetForegroundTargetScale(float fScale);
void FeRefreshForegroundCamera();
// The offset (x, y, 0) of the view for a depth, for the background's
// follow update.
XVector3f FeProjectCameraOffset(float fDepth);

// What tests read.
struct FeForegroundState
{
    XVector3f basePosition{}, lookOffset{}, up{};
    XVector3f pathStart{}, pathEnd{};
    float fPathLength = 0.0f;
    float fRemaining = 0.0f, fDuration = 0.0f;
    XVector3f entry{}, exit{};
    float fCurrentScale = 1.0f, fStartScale = 1.0f, fTargetScale = 1.0f;
    int32_t nHideCount = 0;
    int32_t nClip = -1;
    float fClipLength = 0.0f;
};
const FeForegroundState& FeGetForegroundState();
Gui::GridItemImpl* FeGetForegroundRoot();
// The frame size W + 64 by H + 48 (GUI units).
Gui::Vector2 FeGetForegroundFrame();
