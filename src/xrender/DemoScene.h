// The engine demo's scene, built in code: a scene script of one pass that
// draws three layers into the window, and the content of each layer. The
// demo program shows it; the game's frame timing draws it in the game's
// window as the reference a match frame is compared with.
//
//   "Main:Scene"    a textured cube lit by a directional light, turning
//   "Main:Effects"  a particle fountain (a particle effect stepped here and
//                   drawn as sprites of the demo font)
//   "Main:Hud"      the title in screen text and a row of sprites
//
// The content hangs under the layers' root nodes, and each layer has its
// own camera, so whoever draws the script (the render manager) draws the
// scene. Everything is made here: the font, the texture and the geometry
// come from small tables, not from files.
#pragma once

#include <cstdint>

class IXCamera;
class SceneScript;
class XContainer;
class XParticleSet;
class XPfxEffect;
class XPfxEmitter;
class XTransform;

// A part of the window as fractions of its width and height, from its top
// left corner.
struct DemoArea
{
    float fLeft, fTop, fRight, fBottom;
};

class DemoScene
{
public:
    DemoScene();
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // Parses the script for a display of that size and fills its layers.
    // False when the script does not parse or an object cannot be made;
    // the scene is then empty.
    bool Build(int32_t nWidth, int32_t nHeight);
    // The parsed script (the scene keeps its own reference), null before
    // Build.
    SceneScript* GetScript() const { return m_pScript; }
    // Moves the scene to fSeconds after its start: the cube turns and the
    // fountain runs (the effect's own clock is this time).
    void Update(float fSeconds);

    // The text the title shows.
    static const char* GetTitle() { return "QOR ENGINE DEMO"; }
    // Where each element shows, with room to spare round it.
    static constexpr DemoArea kCubeArea = {0.18f, 0.30f, 0.42f, 0.75f};
    static constexpr DemoArea kFountainArea = {0.62f, 0.20f, 0.92f, 0.80f};
    static constexpr DemoArea kTitleArea = {0.0f, 0.0f, 0.75f, 0.14f};
    static constexpr DemoArea kSpriteArea = {0.30f, 0.82f, 0.70f, 0.98f};
    // Colours, 0 to 255: the window's clear colour, the two squares of the
    // cube's texture, the title, the sprites and the particles.
    static constexpr uint8_t kClear[3] = {20, 24, 40};
    static constexpr uint8_t kTextureA[3] = {235, 120, 30};
    static constexpr uint8_t kTextureB[3] = {245, 230, 200};
    static constexpr uint8_t kTitle[3] = {255, 220, 40};
    static constexpr uint8_t kSprite[3] = {80, 230, 90};
    static constexpr uint8_t kParticle[3] = {90, 190, 255};

private:
    void Clear();
    bool BuildContent(int32_t nWidth, int32_t nHeight);
    // Copies the live particles of the fountain into the particle set.
    void CopyParticles();

    SceneScript* m_pScript = nullptr;
    IXCamera* m_pSceneCamera = nullptr;
    IXCamera* m_pHudCamera = nullptr;
    XTransform* m_pCubeTurn = nullptr;    // held
    XPfxEffect* m_pEffect = nullptr;      // held
    XPfxEmitter* m_pEmitter = nullptr;    // held
    XParticleSet* m_pParticles = nullptr; // held
};
