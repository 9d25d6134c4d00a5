// Screen modes and hit tests: GUI units are mapped onto render layers by a
// stack of screen modes (mode 0 on "PostProcess:Gui1"); while the tree is
// laid out every visible, active item registers the quadrilateral it
// covers on the screen, so that a pointer is tested against exactly what is
// drawn, the item laid out last first. The same module shows each user's
// pointer cursor, an item from the layout file.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"

namespace Gui
{
struct Config;

// A render layer as the GUI needs it: its view rectangle, its unit factor
// and its camera's view-projection (column vectors, p' = M p, then divided
// by w).
struct LayerView
{
    float fLeft = 0.0f, fRight = 0.0f, fBottom = 0.0f, fTop = 0.0f;
    float fUnitFactor = 1.0f;
    float aViewProjection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; // [row][column]
};

// Where the layers come from: the render manager's layers by default, a
// fake in tests. A layer the source gives no answer for (no render manager,
// no such layer, or a layer without a view or a camera) is the plain layer
// of the configuration's layer extent (its camera takes 0..w, 0..h to
// -1..1), on which GUI units come back as they went in.
class ScreenLayers
{
public:
    virtual ~ScreenLayers() = default;
    virtual bool GetLayerView(const char* pszLayer, LayerView* pOut) = 0;
};
// Null goes back to the render manager's layers.
void SetScreenLayers(ScreenLayers* pLayers);

// A mode: a layer and the 3-D affine map of GUI units into its units.
struct ScreenMode
{
    const char* pszLayer = nullptr;
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // [row][column]
    float t[3] = {0, 0, 0};
};
inline constexpr int32_t kMaxScreenModes = 8;

void ScreenSetup(const Config& config);
// A ninth mode and popping mode 0 are reported and refused.
bool PushScreenMode(const ScreenMode& mode);
void PopScreenMode();
int32_t GetScreenModeCount();
const ScreenMode& GetScreenMode();
// After the layers' cameras changed.
void RecomputeProjections();
// The GUI rectangle from a centre and size (the layout becomes invalid).
void SetGuiRect(const Vector2& centre, const Vector2& size);
// The same from a width, a height and a centre (the GUI camera's set-up).
void SetScreenRect(float fWidth, float fHeight, float fCentreX, float fCentreY);
// Every screen mode's map again, after the layers' cameras changed.
void ReapplyTransforms();
Rect GetGuiRect();
Vector2 GetGlobalScale();
Vector2 GetGuiExtent();
Vector2 GetLayerExtent();
// Normalised device coordinates of the current mode's layer in GUI units.
Vector2 NormalisedToGui(const Vector2& n);

// While locked (counted, 0..5), items are not registered.
void LockRegistration(bool bLock);
void ScreenRegister(BaseItemImpl* pItem, const Transform& world);
void ScreenClearHits();
uint32_t GetHitCount();
// Changes whenever an item is registered or the registry is cleared.
uint32_t GetHitGeneration();
// The topmost registered item at the GUI position, or null.
BaseItemImpl* HitTest(const Vector2& position);

// The cursor pass of one user and the users' cursors let go at shut-down.
void CursorPass(uint32_t uUser);
BaseItemImpl* GetUserCursorItem(uint32_t uUser);
int32_t GetUserCursorIndex(uint32_t uUser);
void CursorsDone();
} // namespace Gui
