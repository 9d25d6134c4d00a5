// The program side of the smoke's fluid: the graphics card advects, smooths
// and relaxes a small velocity field every frame in full-screen passes of
// the scene script. This class puts one quad with its fragment program into
// each of those layers (seven instances of custom-geometry resources whose
// callbacks are below), gives the fluid layers a camera, and builds the
// obstruction map: a 256 x 128 texture, made on the processor from the
// landscape's collision spans and front height map, that tells the fluid
// where solid ground is (red 0 solid, 255 open; alpha from the height; blue
// a smoothed solid count for the push away from the ground).
//
// The map is rebuilt only on request (g_bObstructionMapDirty, which the
// landscape sets on every change of its spans and the match's smoke area
// sets too), spread over five calls: four of 64 texel columns and one for
// the gradient and the upload. One instance, owned by the screen effects
// service.
#pragma once

#include <cstdint>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class IXResourceInstance;
class SceneScript;
class SpanArray;
class XAlphaTest;
class XBlendModeGL;
class XCullFace;
class XUniformVector4f;
class XCustomInstance;
class XDepthTest;
class XZBufferWriteEnable;

// What the obstruction map is built from.
struct ObstructionSource
{
    const SpanArray* pSpans = nullptr; // the collision map (rows downward)
    int32_t nWidth = 0;                // pixel columns
    int32_t nHeight = 0;               // pixel rows (the row of world height 0)
    float fPixelsPerWorldX = 0.0f;
    float fPixelsPerWorldY = 0.0f;
    const uint16_t* pFront = nullptr; // the front height map, bottom row first; may be null
    uint32_t uMapWidth = 0;
    uint32_t uMapHeight = 0;
};

class Fluid
{
public:
    static constexpr int32_t kMapWidth = 256;
    static constexpr int32_t kMapHeight = 128;
    static constexpr uint32_t kMapBytes = kMapWidth * kMapHeight * 4;
    static constexpr int32_t kColumnsPerStep = 64;
    // Columns of the 7-wide solid count (the last window starts at 249).
    static constexpr int32_t kCountColumns = 250;
    static constexpr int32_t kInstanceCount = 7;
    static const char* const kTextureName; // "ObstructionMap"
    // The layers that receive the fluid's camera, in order.
    static const char* const kCameraLayers[8];

    Fluid();
    ~Fluid();
    Fluid(const Fluid&) = delete;
    Fluid& operator=(const Fluid&) = delete;
    static Fluid* GetInstance() { return c_pTheInstance; }

    // One fresh camera on the fluid layers, the clearing pass enabled, the
    // obstruction map uploaded, a quarter of the pressure relaxation left
    // out where the renderer draws on the processor. After construction and every display
    // reset.
    void SetupPasses();
    // Runs the first nSteps of the script's pressure relaxation passes
    // ("Relax1" on) and leaves the others off; nSteps is taken down to an
    // even count of at least 2, so the last step still writes the canvas the
    // velocity push reads. The count of steps the script has.
    static int32_t LimitPressureSteps(SceneScript* pScript, int32_t nSteps);
    // Frames with nothing in the smoke's input layers before the solver
    // rests: the smoke keeps 98% a frame, and its faintest texels lose a
    // step of their 8 bits a frame, so from full strength the last puff
    // has faded to nothing well before (in about 140 frames), and the
    // light combination may stop reading the smoke while the solver rests. Until the first puff after a reset
    // there is no smoke to carry, and the solver rests at once.
    static constexpr int32_t kQuietFramesBeforeRest = 300;
    // The passes of the solver proper (inputs, advection, smoothing,
    // divergence, the velocity push) and the smoke's step; the relaxation
    // steps ("RelaxN") rest with them. The smoke's step would only carry
    // and fade a smoke of nothing: as it rests, the one-frame clears of
    // both smoke canvases run ("InitialSmokeClear", "InitialSmoke1Clear"),
    // so that it goes on from nothing whatever was left in them (a reset
    // clears only one).
    static const char* const kSolverPasses[9];
    static const char* const kSmokeClearPasses[2];
    // Whether anything is attached to the velocity, pressure or smoke input
    // layers (a particle effect in the smoke's input).
    static bool SmokeInputPresent(const SceneScript* pScript);
    // Every frame: while no smoke can be showing (no input since the last
    // reset, or none for kQuietFramesBeforeRest frames) the solver's passes
    // are off, and on again in the frame input appears. The field only
    // carries smoke, so with none on the screen it shows nothing; its
    // canvases keep their last state meanwhile and it goes on from there.
    // Nothing simulated reads them. A paused frame is not a quiet one: the
    // smoke does not fade while the game is paused (its step writes the
    // same picture again), so a puff on the screen is still there after
    // any pause.
    void RestWhileNoSmoke(SceneScript* pScript, bool bPaused = false);
    bool IsResting() const { return m_bResting; }
    // One step of the obstruction build from the live landscape.
    void BuildObstructionMap();
    // The same from the given source (null: no landscape).
    void BuildObstructionMap(const ObstructionSource* pSource);
    // Copies the buffer into the render context's texture "ObstructionMap",
    // creating it there the first time.
    void UploadObstructionMap();
    // The pressure and divergence canvases, and the smoothed velocity, are
    // read only at texel centres (the relaxation's and the smoothing's
    // neighbours, the divergence, the velocity push), where the nearest
    // texel is the filtered value: they are sampled nearest, which spares a
    // software renderer the four-texel blend of every read. The velocity
    // the advection reads between texels stays filtered. Each frame, as the
    // canvases are made anew after a display reset.
    static void SampleCentredCanvasesNearest();

    // The fluid's grid side over the smoke's it carries (the script's
    // "Velocity1Col" against "Smoke1Col"; 1 while either is missing): a
    // half where the light effects draw the fluid at half size.
    static float GridScale(const SceneScript* pScript);
    // The settings in texels follow the grid's scale, so that the flow
    // moves as far over the world a frame at either size: the push of the
    // velocity input and the speed under which the flow stops scale with
    // it (a velocity is in the grid's texels a frame), the push away from
    // the ground with its square (its slope is taken across the grid's
    // texels too). The pressure needs nothing: a source drawn at half the
    // texels relaxes to a quarter, whose slope over half the texels is
    // half. Every frame, and for quads built later.
    void FollowGridScale(float fScale);
    float GetGridScale() const { return m_fGridScale; }

    // The next texel column of the build (0, 64, 128, 192) or 256 when the
    // gradient is due.
    int32_t GetObstructionColumn() const { return m_nObstructionColumn; }
    // The 256 x 128 texels, row 0 (the smoke area's bottom) first, bytes
    // blue, green, red, alpha.
    static const uint8_t* GetObstructionBuffer();
    IXResourceInstance* GetFluidInstance(int32_t nIndex) const
    {
        return nIndex >= 0 && nIndex < kInstanceCount ? m_apInstances[nIndex] : nullptr;
    }
    // How many times the texture was created in a render context.
    uint32_t GetTexturesCreated() const { return m_uTexturesCreated; }

    // The geometry callbacks of the fluid's resources; each builds its quad
    // into the instance's root group and returns 0.
    static HRESULT OnCreateAdvectGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateSoftenVelocityGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateRenderPressureGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateSoftenPressureGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateRenderVelocityGeometry(XCustomInstance* pInstance);

    struct Sampler
    {
        const char* pszSampler;
        const char* pszCanvas; // null: the input name
    };
    struct QuadSpec
    {
        const char* pszProgram;
        const char* pszShape;
        bool bSettings;
        float afSettings[4];
        Sampler aSamplers[3];
    };

private:
    void CreateRenderStates();
    void BuildQuad(XCustomInstance* pInstance, const QuadSpec& rSpec);
    void BuildColumns(const ObstructionSource& rSource);
    void BuildGradient();
    void SwitchSolver(SceneScript* pScript, bool bOn);

    static Fluid* c_pTheInstance;

    XCullFace* m_pCull = nullptr;
    XDepthTest* m_pDepthTest = nullptr;
    XZBufferWriteEnable* m_pDepthWrite = nullptr;
    XAlphaTest* m_pAlphaTest = nullptr;
    XBlendModeGL* m_pBlend = nullptr;
    // The canvas the next soften quad reads; set just before its instance
    // is created.
    XString m_strInputName;
    // Advect, soften velocity 1 and 2, pressure, soften pressure 1 and 2,
    // velocity push.
    IXResourceInstance* m_apInstances[kInstanceCount] = {};
    // The settings of the advection and of the velocity push (held), which
    // follow the grid's scale.
    XUniformVector4f* m_pAdvectSettings = nullptr;
    XUniformVector4f* m_pPushSettings = nullptr;
    float m_fGridScale = 1.0f;
    int32_t m_nObstructionColumn = 0;
    uint32_t m_uTexturesCreated = 0;
    // The relaxation steps SetupPasses chose, restored when the solver wakes.
    int32_t m_nPressureSteps = 2;
    int32_t m_nQuietFrames = 0;
    bool m_bResting = false;
    bool m_bFedSinceReset = false;
};
