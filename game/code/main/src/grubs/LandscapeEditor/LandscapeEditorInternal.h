// What the editor's own files share and no one else needs: item look-ups by
// name, the channels the tool overlay reads, the clocks that seed a new
// landscape, the render viewport, presence.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHash.h"

namespace Gui
{
class BaseEventImpl;
class BaseItemImpl;
} // namespace Gui
struct LandEditorInput;

inline constexpr const char* kEditorBundle = "bundles:/Editor.bdl";

// The nearest item of that name at or below the root (level by level, the
// root itself first); null when none.
Gui::BaseItemImpl* FindItemIn(Gui::BaseItemImpl* pRoot, Gui::Hash name);
// The item a button event comes from.
const Gui::BaseItemImpl* EventItem(const Gui::BaseEventImpl* pEvent);

// The tool overlay's channels, looked up once by name.
struct LandEditorChannels
{
    int32_t nCancel = -1;
    int32_t nMouseZoomIn = -1;
    int32_t nMouseZoomOut = -1;
    int32_t anFlag[20] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The flag of the channel; null for a channel the overlay does not keep.
    bool* FlagFor(LandEditorInput& rInput, int32_t nChannel) const;
};
const LandEditorChannels& GetLandEditorChannels();

// The clocks: the graphical stream's seed (milliseconds) and a new
// landscape's seed (the low 32 bits of the monotonic clock's nanoseconds).
// A scripted run and the tests give 0 (or their own) so that runs repeat.
struct LandEditorClock
{
    uint32_t (*pfnMilliseconds)() = nullptr;
    uint32_t (*pfnCounter)() = nullptr;
};
LandEditorClock& GetLandEditorClock();
// The game's clocks, or 0 in a scripted run.
uint32_t LandEditorMilliseconds();
uint32_t LandEditorCounter();

class BaseLandscape;
// The collision map's CRC-32 in the user landscape file's image form, for
// the logs that hold a landscape against a file's land image.
uint32_t LandEditorCollisionMapCrc(const BaseLandscape& rLand);

// The renderer's viewport (x, y, width, height in pixels); left as given
// when there is none.
void GetEditorViewport(float afViewport[4]);
// "FrontEndArea" for the user's gamer and its presence published; nothing
// without a gamer.
void PublishEditorArea(uint32_t uGuiUser, const char* pszArea);

class IXCamera;
// The application's one camera (no reference for the caller); tests put
// their own in its place.
IXCamera* GetEditorCamera();
void SetEditorCameraForTests(IXCamera* pCamera);
// The GUI's pointer rectangle: the pointer's range in GUI units.
void GetEditorPointerRect(float afRect[4]);

class IXResourceInstance;
// The construction border's scene shows its group "Cavern" or its group
// "Island".
void LandEditorSetSceneForm(IXResourceInstance* pInstance, bool bCavern);
// The front end's "RandomBacking" behind the editor (depth 80).
void LandEditorShowBacking(const float afRotation[3], const float afPosition[3]);
