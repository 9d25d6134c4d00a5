// The smoke layer and the final screen combination. Every frame the smoke
// canvas of the previous frame is carried along the fluid's velocity and fed
// with the particles drawn into the smoke input (two canvases swapped by
// index, never copied); the scene is copied and blurred into three canvases;
// and one combination quad, drawn through the match camera, mixes scene,
// blurs, depth, smoke, water colours, a wave texture, a reflection map and
// shadows with the depth-of-field and colour settings (DofSettings).
//
// The programs are data; this class owns the instances that put one quad
// into each post-processing layer, the callbacks that build those quads,
// their uniforms (written in place every frame), the ping-pong of the smoke
// canvases, the smoke area (the world rectangle the smoke canvases cover)
// and the cameras of the layers involved. One instance, owned by the screen
// effects service; the flow switches it between the front-end and the match
// presets.
#pragma once

#include <cstdint>

#include "qorhelp/IXCamera.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class IXResourceInstance;
class XAlphaTest;
class XBlendModeGL;
class XCullFace;
class XCustomInstance;
class XDepthTest;
class XGroup;
class XIndexSet;
class XPsGeoSet;
class XPsProxyTexture;
class XPsShaderInstance;
class XPsShaderPrototype;
class XPsShape;
class XPsTextureReference;
class XPsVertexDataSet;
class XTextureMap;
class XUniform;
class XUniformVector4f;
class SceneScript;
class XZBufferWriteEnable;

class SmokeEffect
{
public:
    // The instances in the order they are made.
    enum eInstance : int32_t
    {
        kSmokeProcessing,
        kBlitBackground,
        kDownSample,
        kVerticalBlur,
        kHorizontalBlur,
        kVerticalBlur2,
        kHorizontalBlur2,
        kCombination,
        kUpscale,
        kInstanceCount
    };
    // The combination's uniforms written every frame.
    enum eUniform : int32_t
    {
        kCamPos,
        kWaveAnim,
        kScreenRes,
        kLightDir,
        kRearSatAndCol,
        kFrontSatAndCol,
        kBrightContrast,
        kFrontRearDepth,
        kWaterColA,
        kWaterColB,
        kUniformCount
    };
    static const char* const kUniformNames[kUniformCount];
    static constexpr int32_t kLayerRows = 3;
    // A front-end combination camera sits this much further along -z.
    static constexpr float kPullBack = 475.0f;
    static constexpr int32_t kQuadVertices = 4;

    SmokeEffect();
    ~SmokeEffect();
    SmokeEffect(const SmokeEffect&) = delete;
    SmokeEffect& operator=(const SmokeEffect&) = delete;
    static SmokeEffect* GetInstance() { return c_pTheInstance; }

    // The world rectangle the smoke canvases cover (left/right the x range,
    // bottom/top the y range), and the two presets.
    static const XCameraFrustum& GetSmokeArea();
    static const XCameraFrustum kMatchArea;
    static const XCameraFrustum kFrontEndArea;
    // 0: the smoke pass writes "Smoke1" next, 1: "Smoke2".
    static int32_t GetPingPong();

    // Every frame: a pending size change retried; unless paused, the smoke
    // canvases swapped and the wave animation advanced.
    void Update(bool bPaused);
    // Every frame after Update: the combination's uniforms from the camera
    // and the settings.
    void UpdateUniforms(IXCamera* pCamera);
    // The smoke step carries the smoke by the fluid's velocity, which is in
    // the fluid grid's texels a frame: on a grid of the given scale against
    // the smoke's (Fluid::GridScale), one of its texels spans 1 / scale of
    // the smoke's, and the step's "CanvasSize" x says so (1280 at the same
    // size).
    void FollowFluidGridScale(float fScale);
    float GetCarryPerFluidTexel() const;
    // The preset: layers, smoke area (the match preset also asks for an
    // obstruction rebuild), and the smoke input's projection.
    void SetFrontEnd(bool bFrontEnd);
    void SetupLayers(bool bFrontEnd);
    void AttachToRenderer();
    // The theme's wave and reflection bitmaps for the preset.
    void LoadWaveTexture(bool bFrontEnd);
    void OnScreenResize(int32_t nWidth, int32_t nHeight);
    // The blit and blur parameters from the current texture sizes; false
    // when one of "OSC", "BlurCol1" to "BlurCol3" does not exist.
    bool UpdateBlurOffsets();
    void BuildQuadGeometry();

    // Geometry callbacks; each builds its quad into the instance's root
    // group and returns 0.
    static HRESULT OnCreateSmokeGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateBlurGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateBlitGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreatePostProcessGeometry(XCustomInstance* pInstance);

    float GetDofFactor() const { return m_fDofFactor; }
    float GetSharpness() const { return m_fSharpness; }
    bool IsFrontEnd() const { return m_bFrontEnd; }
    bool IsSizeChangePending() const { return m_bSizeChangePending; }
    const XUniformVector4f* GetUniform(int32_t nUniform) const
    {
        return nUniform >= 0 && nUniform < kUniformCount ? m_apUniforms[nUniform] : nullptr;
    }
    IXResourceInstance* GetEffectInstance(int32_t nIndex) const
    {
        return nIndex >= 0 && nIndex < kInstanceCount ? m_apInstances[nIndex] : nullptr;
    }
    // The saved camera of a layer-table row (null when none).
    static IXCamera* GetSavedCamera(int32_t nRow);
    static const char* GetLayerRowName(int32_t nRow);
    // The quad's vertex arrays: positions (3 floats), colours (4 bytes),
    // texture coordinates (2 floats), smoke-area coordinates (2 floats) and
    // world positions (3 floats), four vertices each.
    const float* GetPositions() const { return m_afPositions; }
    const uint8_t* GetColours() const { return m_auColours; }
    const float* GetTexCoords() const { return m_afTexCoords; }
    const float* GetAreaCoords() const { return m_afAreaCoords; }
    const float* GetWorldPositions() const { return m_afWorldPositions; }
    XPsTextureReference* GetWaveMap() const { return m_pWaveMap; }
    XPsTextureReference* GetRefMap() const { return m_pRefMap; }
    XPsShaderInstance* GetSmokeShader() const { return m_pSmokeShader; }
    XPsShaderInstance* GetCombinationShader() const { return m_pCombineShader; }
    // The combination follows the effects' detail from the frame after a
    // change (the video settings screen's): the light detail's program with
    // two reads fewer, or the full one. Each frame, before the uniforms,
    // with the running application's detail.
    void FollowEffectsDetail(bool bLean);
    // The pass that draws the combination at the world's size, and the
    // screen's layers of the combination and of its stretched copy.
    static const char* const kSmallCombinePass;
    static const char* const kSmallCombineLayer;
    static const char* const kScreenCombineLayer;
    static const char* const kUpscaleLayer;
    // With the light effects the combination is drawn at the world's size
    // (the same instance in the small pass's layer, with the screen
    // layer's camera) and stretched over the screen; otherwise on the
    // screen as it is. Each frame, with the running application's detail.
    static void DrawCombinationSmall(SceneScript* pScript, bool bSmall);
    // The screen's pass ("PostProcess") clears its colour only while
    // something could show through: its first layer drawn is the
    // combination or its stretched copy, a quad over the whole screen that
    // replaces every pixel, and clearing the colour under it cost a
    // software renderer a write of the whole screen a frame for nothing.
    // Each frame, after the combination's layers are chosen; the clear
    // comes back as soon as another layer comes first or this effect goes.
    static const char* const kScreenPass;
    void ClearScreenOnlyUnderGaps(SceneScript* pScript);
    bool SkipsScreenClear() const { return m_pScreenClearSkippedIn != nullptr; }
    bool DrawsLeanCombination() const { return m_bLeanCombination; }
    // Whether a drop of the moving water is drawn this frame (the water's
    // drawing tells, true while nothing does). While none is, the light
    // combination draws without the wave map's and the water's reads: its
    // blurred canvas is cleared to nothing then, so the picture is the same.
    // At once, for the frame being drawn.
    static void ShowWater(bool bShows);
    static bool WaterShows() { return c_bWaterShows; }
    // Whether the smoke can show this frame (false while the fluid rests:
    // by then its canvases have faded to nothing). While it cannot and no
    // drop is drawn, the light combination draws without the smoke's read
    // as well, the same picture. At once, for the frame being drawn.
    static void ShowSmoke(bool bShows);
    static bool SmokeShows() { return c_bSmokeShows; }
    XPsShaderInstance* GetDryCombinationShader() const { return m_pDryCombineShader; }
    XPsShaderInstance* GetClearCombinationShader() const { return m_pClearCombineShader; }
    // Whether the combination's quad without the water (with the smoke), or
    // the one without the water and the smoke, is the one drawn.
    bool DrawsDryCombination() const;
    bool DrawsClearCombination() const;
    const float* GetPassParameters(int32_t nInstance) const;

private:
    void CreateInstances();
    void CreateRenderStates();
    void ShareLayerCameras();
    // The pass parameters of an instance from the current texture sizes;
    // false when a texture it needs does not exist.
    bool ComputePassParameters(int32_t nInstance, float* pfOut) const;
    void AddStates(XPsShaderInstance* pShader, XBlendModeGL* pBlend);
    void BuildScreenQuad(XCustomInstance* pInstance, const char* pszFrag, const char* pszShape, bool bDepth,
                         const char* pszInput);
    void BuildSmokeQuad(XCustomInstance* pInstance);
    void BuildCombinationQuad(XCustomInstance* pInstance);
    static void AppendCombinationPrograms(XPsShaderPrototype* pPrototype, bool bLean);
    // The combination's programs: the detail's, the light ones without the
    // water, or the light ones without the water and the smoke.
    enum CombinationKind
    {
        kCombineAsDetailed,
        kCombineDry,
        kCombineClear,
        kCombineKinds
    };
    // A combination shader with every texture and uniform any of its
    // programs reads, drawn with the kind's programs.
    XPsShaderInstance* NewCombinationShader(bool bLean, CombinationKind eKind);
    // Hides the quads not drawn (the ones without the water show only with
    // the light detail while no drop is drawn, the clear one while the
    // smoke rests too).
    void ShowCombinationQuads();
    void WriteVertexSets();
    // Puts the bitmap's texture into the reference; false (the reference
    // kept) when the descriptor is missing or has no texture.
    static bool BindBitmap(XPsTextureReference* pReference, const char* pszBitmap);
    void SwapTextures(int32_t nIndex);

    static SmokeEffect* c_pTheInstance;
    static bool c_bWaterShows;
    static bool c_bSmokeShows;

    float m_fDofFactor = 15.0f;
    float m_fSharpness = 0.8f;
    IXResourceInstance* m_apInstances[kInstanceCount] = {};
    // The instance the callbacks are building for (-1 outside creation).
    int32_t m_nCreating = -1;
    // Cull off; depth test always (enabled); depth write on; depth write
    // off; alpha test off; blend one/zero.
    XCullFace* m_pCull = nullptr;
    XDepthTest* m_pDepthTest = nullptr;
    XZBufferWriteEnable* m_pDepthWriteOn = nullptr;
    XZBufferWriteEnable* m_pDepthWriteOff = nullptr;
    XAlphaTest* m_pAlphaTest = nullptr;
    XBlendModeGL* m_pBlend = nullptr;
    XPsShaderInstance* m_pSmokeShader = nullptr;
    XPsShaderInstance* m_pCombineShader = nullptr;
    XPsShaderInstance* m_pDryCombineShader = nullptr;
    XPsShaderInstance* m_pClearCombineShader = nullptr;
    // The groups of the combination quads, one for each kind.
    XGroup* m_apCombineGroups[kCombineKinds] = {};
    bool m_bLeanCombination = false;
    // The script whose screen pass this effect took the colour clear from
    // (null while it clears as written).
    SceneScript* m_pScreenClearSkippedIn = nullptr;
    void RestoreScreenClear(SceneScript* pScript);
    XPsGeoSet* m_pSmokeGeometry = nullptr;
    XPsGeoSet* m_pCombineGeometry = nullptr;
    XIndexSet* m_pIndexSet = nullptr;
    // Positions, colours, texture coordinates, smoke-area coordinates,
    // world positions.
    XPsVertexDataSet* m_apVertexSets[5] = {};
    // "PrevTxtr" <- "Smoke2Col" / "Smoke1Col"; "Txtr" <- "Smoke1Col" /
    // "Smoke2Col".
    XPsProxyTexture* m_apPrevious[2] = {};
    XPsProxyTexture* m_apFresh[2] = {};
    XUniformVector4f* m_pCanvasSize = nullptr;
    XPsTextureReference* m_pWaveMap = nullptr;
    XPsTextureReference* m_pRefMap = nullptr;
    XUniformVector4f* m_apUniforms[kUniformCount] = {};
    // "BlurOffset" of each blit and blur instance.
    XUniformVector4f* m_apBlurOffsets[kInstanceCount] = {};
    float m_aafPassParameters[kInstanceCount][4] = {};
    XString m_strBlitInput;
    bool m_bBlitWithDepth = false;
    bool m_bBlitCopy = false;
    XString m_strBlurInput;
    int32_t m_nBlurShapes = 0;
    int32_t m_nScreenWidth = 0;
    int32_t m_nScreenHeight = 0;
    bool m_bSizeChangePending = false;
    bool m_bFrontEnd = false;
    float m_afLightDir[3] = {0.0f, 0.0f, 1.0f};

    float m_afPositions[kQuadVertices * 3] = {};
    uint8_t m_auColours[kQuadVertices * 4] = {};
    float m_afTexCoords[kQuadVertices * 2] = {};
    float m_afAreaCoords[kQuadVertices * 2] = {};
    float m_afWorldPositions[kQuadVertices * 3] = {};
    int32_t m_nBuiltColumns = 0;
};
