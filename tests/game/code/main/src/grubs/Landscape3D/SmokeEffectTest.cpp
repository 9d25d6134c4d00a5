// The smoke effect without a renderer: the combination's uniforms from the
// camera and the depth-of-field settings (and the frames whose camera would
// make them infinite), the paused and running frames, the presets and the
// smoke area, the quad's vertices and the wave and reflection bitmaps that
// are not there. (The instances, layers and canvases are tested on the
// renderer's headless GL with the screen effects service.)
#include <gtest/gtest.h>

#include <cmath>

#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace smoke_effect_test
{
// Reads one uniform by its index. If GetUniform returns null, all four components come back as -1,
// so a missing uniform shows up as a failed comparison and not as a crash.
XVector4f Value(const SmokeEffect& rSmoke, int32_t nUniform)
{
    const XUniformVector4f* p = rSmoke.GetUniform(nUniform);
    return p ? p->m_Value : XVector4f{-1.0f, -1.0f, -1.0f, -1.0f};
}

// Each test gets a new effect and a new camera. The smoke area, the ping-pong index, the settings
// and g_bObstructionMapDirty are reached without an instance, so they outlive the effect; TearDown
// has to put them back, except the index, which the tests read at their start.
class SmokeEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DofSettings::Reset();
        m_pSmoke = std::make_unique<SmokeEffect>();
        // QueryInterface stores the camera together with the reference that TearDown releases.
        if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
            pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&m_pCamera));
        ASSERT_NE(m_pCamera, nullptr);
    }
    void TearDown() override
    {
        if (m_pCamera)
            m_pCamera->Release();
        // The test's effect goes first, so the one made next only serves to set the preset and
        // never lives beside it.
        m_pSmoke.reset();
        m_pSmoke = std::make_unique<SmokeEffect>();
        m_pSmoke->SetFrontEnd(false); // the match preset for the next test
        m_pSmoke.reset();
        // Cleared after SetFrontEnd(false), because switching to the match preset sets this flag.
        g_bObstructionMapDirty = false;
        DofSettings::Reset();
    }

    std::unique_ptr<SmokeEffect> m_pSmoke;
    IXCamera* m_pCamera = nullptr;
};

TEST_F(SmokeEffectTest, UniformsFollowTheCameraAndTheSettings)
{
    // Before the first UpdateUniforms the factors hold their starting values, which do not depend
    // on the camera.
    EXPECT_EQ(m_pSmoke->GetDofFactor(), 15.0f);
    EXPECT_EQ(m_pSmoke->GetSharpness(), 0.8f);
    EXPECT_TRUE(m_pSmoke->IsFrontEnd());
    DofSettings::Set(DofSettings::kRearSatColG, 0.25f);
    DofSettings::Set(DofSettings::kFrontContrast, 3.0f);
    DofSettings::Set(DofSettings::kWaterColAW, 0.5f);
    // This switch has no uniform of its own: it arrives in kWaterColB.w, as the contrast does in
    // kBrightContrast.y.
    DofSettings::Set(DofSettings::kSmokeAreaShow, 1.0f);
    m_pCamera->SetPosition(10.0f, 20.0f, 240.0f);
    m_pSmoke->UpdateUniforms(m_pCamera);
    const XVector4f campos = Value(*m_pSmoke, SmokeEffect::kCamPos);
    EXPECT_EQ(campos.x, 10.0f);
    EXPECT_EQ(campos.y, 20.0f);
    EXPECT_EQ(campos.z, 240.0f);
    // The depth-of-field factor is 8000 / (z + 100), here 8000 / 340, about 23.5. It travels in
    // the w next to the position.
    EXPECT_FLOAT_EQ(campos.w, 8000.0f / 340.0f);
    // The sharpness is 1 - 20 / z, here about 0.917, and travels in the w of the light direction.
    EXPECT_FLOAT_EQ(Value(*m_pSmoke, SmokeEffect::kLightDir).w, 1.0f - 20.0f / 240.0f);
    EXPECT_FLOAT_EQ(Value(*m_pSmoke, SmokeEffect::kFrontRearDepth).x, 0.65f);
    EXPECT_FLOAT_EQ(Value(*m_pSmoke, SmokeEffect::kFrontRearDepth).y, 0.35f);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kRearSatAndCol).y, 0.25f);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kBrightContrast).y, 3.0f);
    // The x beside the contrast was not set above, so it shows that setting one component leaves
    // its neighbour at the default.
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kBrightContrast).x, 0.5f);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kWaterColA).w, 0.5f);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kWaterColB).w, 1.0f);

    // The two formulas of the split meet at z 460.
    for (float z : {459.99f, 460.0f, 460.01f})
    {
        // A gap between the two formulas would show as a jump across these three positions; the
        // slopes near 460 move the value far less than the tolerance of 1e-4.
        m_pCamera->SetPosition(0.0f, 0.0f, z);
        m_pSmoke->UpdateUniforms(m_pCamera);
        EXPECT_NEAR(Value(*m_pSmoke, SmokeEffect::kFrontRearDepth).x, 0.8f, 1e-4f) << z;
    }
    // The loop ends at z 460.01, so this checks the upper formula alone: 0.8 plus 0.1 for every
    // 400 units beyond 460.
    EXPECT_FLOAT_EQ(Value(*m_pSmoke, SmokeEffect::kFrontRearDepth).x, 0.8f + 0.1f * 0.01f / 400.0f);
}

TEST_F(SmokeEffectTest, ACameraThatWouldMakeAFactorInfiniteKeepsThePreviousOne)
{
    m_pCamera->SetPosition(0.0f, 0.0f, 400.0f);
    m_pSmoke->UpdateUniforms(m_pCamera);
    // At z 400 the sharpness is 1 - 20 / 400 = 0.95 and the depth-of-field factor 8000 / 500 = 16;
    // these are the values to be kept below.
    const float fSharp = m_pSmoke->GetSharpness();
    const float fDof = m_pSmoke->GetDofFactor();
    // z 0: the sharpness divides by it.
    m_pCamera->SetPosition(0.0f, 0.0f, 0.0f);
    m_pSmoke->UpdateUniforms(m_pCamera);
    EXPECT_EQ(m_pSmoke->GetSharpness(), fSharp);
    // Each factor is held back separately: at z 0 the sharpness stays, while this one still
    // follows the camera, 8000 / 100 = 80.
    EXPECT_FLOAT_EQ(m_pSmoke->GetDofFactor(), 80.0f);
    EXPECT_TRUE(std::isfinite(Value(*m_pSmoke, SmokeEffect::kLightDir).w));
    // z -CamOff: the depth-of-field factor divides by z + CamOff.
    m_pCamera->SetPosition(0.0f, 0.0f, 400.0f);
    // Brings the factor back from 80 to 16, so that the value kept at z -100 can be compared with
    // fDof.
    m_pSmoke->UpdateUniforms(m_pCamera);
    m_pCamera->SetPosition(0.0f, 0.0f, -100.0f);
    m_pSmoke->UpdateUniforms(m_pCamera);
    EXPECT_EQ(m_pSmoke->GetDofFactor(), fDof);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kCamPos).w, fDof);
    // The sharpness is finite at z -100 and is updated: 1 - 20 / -100 = 1.2.
    EXPECT_FLOAT_EQ(m_pSmoke->GetSharpness(), 1.2f);
    // Without a camera nothing camera-bound changes.
    m_pSmoke->UpdateUniforms(nullptr);
    // The position is still the one from the last update that had a camera.
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kCamPos).z, -100.0f);
}

TEST_F(SmokeEffectTest, PausedFramesStandStillUnlessASizeChangeIsStillPending)
{
    // The index is static and carries over from earlier tests, so it is read here and not assumed
    // to be 0.
    const int32_t nStart = SmokeEffect::GetPingPong();
    m_pSmoke->Update(false);
    EXPECT_EQ(SmokeEffect::GetPingPong(), 1 - nStart);
    const XVector4f wave = Value(*m_pSmoke, SmokeEffect::kWaveAnim);
    EXPECT_EQ(wave.z, 0.009765625f);
    EXPECT_EQ(wave.w, 0.01953125f);
    m_pSmoke->Update(true);
    // The paused frame moves neither the index nor the wave.
    EXPECT_EQ(SmokeEffect::GetPingPong(), 1 - nStart);
    EXPECT_EQ(Value(*m_pSmoke, SmokeEffect::kWaveAnim).x, wave.x);
    // A size change whose textures do not exist (no renderer here) stays
    // pending; a paused frame then advances like a running one.
    m_pSmoke->OnScreenResize(640, 480);
    EXPECT_TRUE(m_pSmoke->IsSizeChangePending());
    m_pSmoke->Update(true);
    EXPECT_TRUE(m_pSmoke->IsSizeChangePending());
    // The second flip brings the index back to where the test began, although this frame was
    // paused too.
    EXPECT_EQ(SmokeEffect::GetPingPong(), nStart);
    EXPECT_FLOAT_EQ(Value(*m_pSmoke, SmokeEffect::kWaveAnim).x, wave.x + 0.025f);
    const XVector4f res = Value(*m_pSmoke, SmokeEffect::kScreenRes);
    EXPECT_EQ(res.x, 640.0f);
    EXPECT_EQ(res.y, 480.0f);
    EXPECT_EQ(res.z, 0.65f);
    EXPECT_EQ(res.w, 2.0f);
    // The wave wraps into 0..100.
    for (int32_t i = 0; i < 4100; ++i)
        m_pSmoke->Update(false);
    // x moves by 0.025 a frame, so 4100 frames add 102.5 and force at least one wrap wherever it
    // stood.
    const XVector4f wrapped = Value(*m_pSmoke, SmokeEffect::kWaveAnim);
    EXPECT_GE(wrapped.x, 0.0f);
    EXPECT_LE(wrapped.x, 100.0f);
    EXPECT_GE(wrapped.y, 0.0f);
    EXPECT_LE(wrapped.y, 100.0f);
    // A wave merely clamped at 100 would pass the range checks above; this one tells wrapping from
    // clamping.
    EXPECT_LT(wrapped.y, 30.0f) << "y passed 100 once and was brought back";
}

TEST_F(SmokeEffectTest, PresetsSwitchTheSmokeAreaAndOnlyTheMatchAsksForAnObstructionRebuild)
{
    // The flag is global, so it is cleared first; otherwise the check after the front-end preset
    // could see an old request.
    g_bObstructionMapDirty = false;
    m_pSmoke->SetFrontEnd(true);
    EXPECT_FALSE(g_bObstructionMapDirty);
    EXPECT_EQ(SmokeEffect::GetSmokeArea().fRight, 484.0f);
    EXPECT_EQ(SmokeEffect::GetSmokeArea().fTop, 256.0f);
    // The combination's corners (-768, -768) .. (1536, 768) inside the area.
    const float* pArea = m_pSmoke->GetAreaCoords();
    // Each coordinate is (corner - area start) / area size. The front-end area runs from x -100 to
    // 484, 584 wide, and from y 0 to 256, so this corner lies at about -1.14 and the next value is
    // -3.
    EXPECT_FLOAT_EQ(pArea[0], (-768.0f + 100.0f) / 584.0f);
    EXPECT_FLOAT_EQ(pArea[1], -768.0f / 256.0f);
    EXPECT_FLOAT_EQ(pArea[6], (1536.0f + 100.0f) / 584.0f);
    EXPECT_FLOAT_EQ(pArea[7], 768.0f / 256.0f);
    m_pSmoke->SetFrontEnd(false);
    EXPECT_TRUE(g_bObstructionMapDirty);
    EXPECT_FALSE(m_pSmoke->IsFrontEnd());
    EXPECT_EQ(SmokeEffect::GetSmokeArea().fLeft, -200.0f);
    EXPECT_EQ(SmokeEffect::GetSmokeArea().fRight, 968.0f);
    // The match area is 1168 wide and 512 high from y 0. Entries 2 and 3 belong to the top left
    // vertex, 4 and 5 to the bottom right one, so with the checks above each corner is covered
    // once.
    EXPECT_FLOAT_EQ(pArea[2], (-768.0f + 200.0f) / 1168.0f);
    EXPECT_FLOAT_EQ(pArea[3], 768.0f / 512.0f);
    EXPECT_FLOAT_EQ(pArea[4], (1536.0f + 200.0f) / 1168.0f);
    EXPECT_FLOAT_EQ(pArea[5], -768.0f / 512.0f);
}

TEST_F(SmokeEffectTest, QuadVertices)
{
    // g = 0 and g = 1, two vertices each (bottom, top).
    const float afPositions[12] = {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
    const float afTex[8] = {0, -1, 0, 1, 1, -1, 1, 1};
    // These are the area coordinates of a new effect, before any SetFrontEnd replaces them with
    // those of a preset.
    const float afArea[8] = {-0.25f, -1, -0.25f, 1, 1.25f, -1, 1.25f, 1};
    const float afWorld[12] = {-768, -768, 0, -768, 768, 0, 1536, -768, 0, 1536, 768, 0};
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(m_pSmoke->GetPositions()[i], afPositions[i]) << i;
        EXPECT_EQ(m_pSmoke->GetWorldPositions()[i], afWorld[i]) << i;
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(m_pSmoke->GetTexCoords()[i], afTex[i]) << i;
        EXPECT_EQ(m_pSmoke->GetAreaCoords()[i], afArea[i]) << i;
    }
    // Four vertices of four bytes each: every fourth byte is the alpha, 255, and the three before
    // it are 240.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(m_pSmoke->GetColours()[i], i % 4 == 3 ? 255 : 240) << i;
}

TEST_F(SmokeEffectTest, MissingBitmapsAreReportedAndTheBindingKept)
{
    XOglTextureMap* pKept = QorCreateHeld<XOglTextureMap>();
    // Gives the wave map a texture to lose, so that a failed load which cleared the binding would
    // be noticed.
    m_pSmoke->GetWaveMap()->m_pTextureMap.Set(pKept);
    AssertCatcher asserts;
    m_pSmoke->LoadWaveTexture(false);
    m_pSmoke->LoadWaveTexture(true);
    size_t uWave = 0, uRef = 0;
    // The catcher may hold other reports as well, so the two messages are counted by their text
    // and not by the number of reports.
    for (const std::string& r : asserts.Reports())
    {
        uWave += r.find("wave texture file not loaded") != std::string::npos;
        uRef += r.find("RefMap texture file not loaded") != std::string::npos;
    }
    // Both calls look for both bitmaps, so each message comes once per call, whichever flag is
    // passed.
    EXPECT_EQ(uWave, 2u);
    EXPECT_EQ(uRef, 2u);
    EXPECT_EQ(m_pSmoke->GetWaveMap()->m_pTextureMap.Get(), pKept);
    // The reflection map had no texture to begin with, and the failed loads leave it that way.
    EXPECT_EQ(m_pSmoke->GetRefMap()->m_pTextureMap.Get(), nullptr);
    // Released only after the comparison, so the texture is alive there even if a load had dropped
    // the binding.
    pKept->Release();
}
} // namespace smoke_effect_test
