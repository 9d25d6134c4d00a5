// Land generation: decides, for the round about to be played or for the
// random landscape screen's preview, where the landscape comes from,
// prepares the landscape service for it, starts the generator or loads the
// files, and frames the camera on the result. Four sources:
// - the playable intro: a fixed level height file and span file;
// - a forts round: two fort height files, one per alliance, from which the
//   collision map is rebuilt;
// - a campaign mission with its own level file;
// - everything else: the random landscape generator, generating from the
//   seed or, for a named level, building from the level's span file.
//
// CreateLandscape seeds the logic random stream and starts the generator
// inside the same logical step, so it must run at the same step on every
// machine of a match.
//
// The neighbours that come later (the random object placement's preview
// meshes, the visual landscape's preview textures, the application camera)
// are reached through LandGenHooks; the match's rounds through
// LandRoundSource (LandData.h).
#pragma once

#include <cstdint>

class LandData;
class LandGenData;

class LandGenHooks
{
public:
    virtual ~LandGenHooks() = default;
    // The random landscape object manager recreates its preview meshes.
    virtual void RefreshPreviewPhysicsObjects() {}
    // The visual landscape loads the preview textures of the theme.
    virtual void LoadPreviewTextures(const char* pszThemeName);
    // The application camera's view window size; false without a camera.
    virtual bool GetViewWindow(float* pfWidth, float* pfHeight);
    virtual void SetCamera(float px, float py, float pz, float tx, float ty, float tz);
    // The game options' "RandomLandscapeCamZMult" and "RandomLandscapeCamYMult".
    virtual void GetCameraMults(float* pfZ, float* pfY);
};

// The description of the current landscape, the live round's adapter, and
// the copy the random object placement reads.
extern const LandData* g_LandData;
extern LandGenData g_LandGenData;
extern const LandData* g_pPlacementLandData;

namespace LandGen
{
// World units per landscape pixel of every landscape the game makes: the
// 1536 x 768 pixel landscape is a 768 x 384 unit world.
constexpr float kWorldPerPixel = 0.5f;
// The fixed preview window (4 : 3) used when the camera is offset.
constexpr float kPreviewWindowWidth = 0.6994616f;
constexpr float kPreviewWindowHeight = 0.52459615f;

// Null restores the defaults.
void SetHooks(LandGenHooks* pHooks);
// Makes the theme manager read the current landscape's description.
void InstallThemeSeam();
void RemoveThemeSeam();

// Whether the landscape being built (or in play) is a cavern: its random
// generator's mask closes it in. The theme's water reflection and the
// background's cavern walls both ask this.
bool IsCavern();

void CreateLandscape(const LandData* pLandData, bool bPrepare, float dx, float dy, float dz);
void UpdateLandscape(const LandData* pNewLandData, const LandData* pOldLandData);
uint32_t GetTheme();
void FrameCamera(float dx, float dy, float dz);
} // namespace LandGen
