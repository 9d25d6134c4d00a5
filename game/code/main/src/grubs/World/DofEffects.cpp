/*
 * Blends named depth-of-field variants over a base record and writes the result to DofSettings.
 * Load stores record 0 as it is and the others as differences, so a blend is the base plus each
 * difference times its weight, current step over step count. AddRequest and WithdrawRequest set up
 * the steppers by name, and Blend moves them one step per call. Each request or withdrawal also
 * copies its stepper to the mirror, from which Recompute can restore the steppers after a
 * snapshot.
 */
#include "grubs/World/DofEffects.h"

#include <cmath>
#include <cstring>

#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameApp.h"
#include "qorhelp/IXRenderManager.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XVector4.h"
#include "xrender/SceneScript.h"

namespace
{
// The settings the 24 values go to, in the record's order.
const int32_t c_aTargets[DofEffects::kValues] = {
    DofSettings::kSharpOffset,   DofSettings::kDivScale,       DofSettings::kDofVal,         DofSettings::kCamOff,
    DofSettings::kRearSatColR,   DofSettings::kRearSatColG,    DofSettings::kRearSatColB,    DofSettings::kRearSatAmount,
    DofSettings::kFrontSatColR,  DofSettings::kFrontSatColG,   DofSettings::kFrontSatColB,   DofSettings::kFrontSatAmount,
    DofSettings::kFrontBright,   DofSettings::kFrontContrast,  DofSettings::kRearBright,     DofSettings::kRearContrast,
    DofSettings::kWaterColAR,    DofSettings::kWaterColAG,     DofSettings::kWaterColAB,     DofSettings::kWaterColAW,
    DofSettings::kWaterColBR,    DofSettings::kWaterColBG,     DofSettings::kWaterColBB,     DofSettings::kSmokeAreaShow};

const char* const c_apszNumbers[4] = {"SharpOffset", "DivScale", "DofVal", "CamOff"};
// Vector v fills values 4 + 4v to 7 + 4v. "FBCRBC" (v = 2) lands in 12 to 15, which c_aTargets
// sends to the front and rear brightness and contrast, so these tables must keep the same order.
const char* const c_apszVectors[5] = {"RearSaturation", "FrontSaturation", "FBCRBC", "WaterColA", "WaterColB"};

void RenderLayerSwitch(const char* pszLayer, bool bOn)
{
    GameApp* pApp = GameApp::Get();
    IXRenderManager* pRenderer = pApp ? pApp->GetRenderManager() : nullptr;
    SceneScript* pScript = pRenderer ? pRenderer->GetSceneScript() : nullptr;
    if (SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayer) : nullptr)
        pLayer->SetEnabled(bOn);
}
// Never null: SetLayerSwitch turns null into the default, so the switch is called without a test.
DofEffects::LayerSwitch g_pfnSwitch = &RenderLayerSwitch;

void Missing(const char* pszKey)
{
    XString text;
    text.Format("%s not found in DOF tweaks", pszKey);
    QOR_CHECK_TEXT(false, text);
}
} // namespace

void DofEffects::SetLayerSwitch(LayerSwitch pfnSwitch)
{
    g_pfnSwitch = pfnSwitch ? pfnSwitch : &RenderLayerSwitch;
}

void DofEffects::SwitchRenderLayer(const char* pszLayer, bool bOn)
{
    g_pfnSwitch(pszLayer, bOn);
}

DofEffects::DofEffects()
{
    std::memset(&m_Block, 0, sizeof m_Block);
    std::memset(m_aMirror, 0, sizeof m_aMirror);
    std::memset(m_afWritten, 0, sizeof m_afWritten);
}

void DofEffects::Load(const Script::Datum* pDof)
{
    std::memset(&m_Block, 0, sizeof m_Block);
    std::memset(m_aMirror, 0, sizeof m_aMirror);
    // Without a block there are no entries, and the base written below is all zeros.
    const int32_t nEntries = pDof ? pDof->GetCount() : 0;
    // More entries than records would be written past them: read the first 8.
    QOR_CHECK(nEntries <= static_cast<int32_t>(kMaxRecords), "pDOFEffects->GetCount() <= kMaxDOFEffects");
    const uint32_t uCount = nEntries < static_cast<int32_t>(kMaxRecords) ? static_cast<uint32_t>(nEntries) : kMaxRecords;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const Script::Datum* pEntry = pDof->GetChild(static_cast<int32_t>(i));
        Record& r = m_Block.aRecords[i];
        XString text;
        if (XFAILED(Script::ToString(pEntry, "Name", &text)))
            Missing("Name");
        r.uName = Dictionary::Lookup(text);
        for (uint32_t n = 0; n < 4; ++n)
            if (XFAILED(Script::ToNumber(pEntry, c_apszNumbers[n], &r.afValues[n])))
                Missing(c_apszNumbers[n]);
        // The string still holds the entry's name; emptying it keeps that from being used as the
        // layer when "LayerName" is missing.
        text = "";
        if (XFAILED(Script::ToString(pEntry, "LayerName", &text)))
            Missing("LayerName");
        // Copies at most 47 characters. The last byte stays zero from the clearing above and ends
        // a longer name.
        std::strncpy(r.szLayerName, text, kLayerNameSize - 1);
        for (uint32_t v = 0; v < 5; ++v)
        {
            XVector4f vector = {0.0f, 0.0f, 0.0f, 0.0f};
            if (XFAILED(Script::ToVector(pEntry, c_apszVectors[v], &vector)))
                Missing(c_apszVectors[v]);
            const float af[4] = {vector.x, vector.y, vector.z, vector.w};
            std::memcpy(&r.afValues[4 + 4 * v], af, sizeof af);
        }
        // Record 0 is complete by the time the others are read, so they can be reduced to
        // differences at once. With a base value of 2 and a variant of 5, the record keeps 3, and
        // a weight of 0.5 blends to 3.5.
        if (i > 0)
            for (uint32_t k = 0; k < kValues; ++k)
                r.afValues[k] -= m_Block.aRecords[0].afValues[k];
    }
    m_Block.uCount = uCount;
    Write(m_Block.aRecords[0].afValues);
    // Must follow Write, whose last value also goes to this setting and would replace the 1.
    DofSettings::Set(DofSettings::kSmokeAreaShow, 1.0f);
}

void DofEffects::Write(const float afValues[kValues])
{
    for (uint32_t k = 0; k < kValues; ++k)
    {
        m_afWritten[k] = afValues[k];
        DofSettings::Set(c_aTargets[k], afValues[k]);
    }
}

void DofEffects::SwitchLayer(uint32_t i, bool bOn) const
{
    // An empty name means that the record has no layer to switch.
    if (m_Block.aRecords[i].szLayerName[0])
        g_pfnSwitch(m_Block.aRecords[i].szLayerName, bOn);
}

void DofEffects::AddRequest(const char* pszName, uint32_t uSteps)
{
    const uint32_t uName = Dictionary::Lookup(pszName);
    // Steps are held in a byte, so they are limited to 1 to 255. A request for 0 steps becomes one
    // step, which the Blend at the end takes at once.
    const uint8_t uCount = static_cast<uint8_t>(uSteps == 0 ? 1 : (uSteps > 255 ? 255 : uSteps));
    for (uint32_t i = 0; i < m_Block.uCount; ++i)
    {
        if (m_Block.aRecords[i].uName != uName)
            continue;
        Stepper& s = m_Block.aSteppers[i];
        // Only the first request or one with a shorter fade sets the fade up anew; a slower one
        // just adds to the count.
        if (s.uCount == 0 || uCount < s.uMax)
        {
            const float f = s.uMax == 0 ? 0.0f : static_cast<float>(s.uCurrent) / static_cast<float>(s.uMax);
            s.uMax = uCount;
            s.uTarget = uCount;
            // Carries the weight reached so far over to the new step count. At step 5 of 10, a new
            // request over 15 steps starts at floor(7.5) = 7 and has 8 steps to go.
            s.uCurrent = static_cast<uint8_t>(std::floor(static_cast<float>(uCount) * f));
        }
        // Stops at 255, since wrapping to 0 would read as no request.
        if (s.uCount < 255)
            ++s.uCount;
        m_aMirror[i] = s;
        SwitchLayer(i, false);
    }
    if (uSteps == 0)
        Blend();
}

void DofEffects::WithdrawRequest(const char* pszName, uint32_t uSteps)
{
    const uint32_t uName = Dictionary::Lookup(pszName);
    const uint8_t uCount = static_cast<uint8_t>(uSteps > 255 ? 255 : uSteps);
    for (uint32_t i = 0; i < m_Block.uCount; ++i)
    {
        if (m_Block.aRecords[i].uName != uName)
            continue;
        Stepper& s = m_Block.aSteppers[i];
        // A withdrawal without a request is reported and ignored; counting down from 0 would wrap
        // to 255.
        if (!QOR_CHECK(s.uCount != 0, "can't withdraw more requests than are made"))
            continue;
        // The fade out begins with the last withdrawal; until then the variant keeps its target.
        if (--s.uCount == 0)
        {
            const float f = s.uMax == 0 ? 0.0f : static_cast<float>(s.uCurrent) / static_cast<float>(s.uMax);
            s.uMax = uCount;
            s.uTarget = 0;
            // Rounded up so that a small remaining weight still leaves a step to take. At step 3
            // of 15, withdrawn over 4 steps, 0.8 becomes 1, and the next Blend goes to 0 and
            // writes the base. Rounded down, it would already be at its target and Blend would
            // skip it, leaving the partial blend in the settings.
            s.uCurrent = static_cast<uint8_t>(std::ceil(f * static_cast<float>(uCount)));
        }
        m_aMirror[i] = s;
        SwitchLayer(i, true);
    }
}

void DofEffects::Blend()
{
    float afBlend[kValues];
    // Each blend starts afresh from the base, so rounding errors don't build up. The loop starts
    // at 1 because record 0 is the base itself.
    std::memcpy(afBlend, m_Block.aRecords[0].afValues, sizeof afBlend);
    bool bAny = false;
    for (uint32_t i = 1; i < m_Block.uCount; ++i)
    {
        Stepper& s = m_Block.aSteppers[i];
        float fWeight;
        if (s.uCurrent == s.uTarget)
        {
            if (s.uCurrent == 0)
            {
                // At rest with no request, the fade's length no longer
                // matters (the next request sets its own): forgetting it
                // leaves no trace of a request made and withdrawn while
                // the match stood (the pause menu's) once its fade is over.
                if (s.uCount == 0)
                    s.uMax = 0;
                continue;
            }
            fWeight = 1.0f;
        }
        else
        {
            if (!QOR_CHECK(s.uMax != 0, "Stepper.uMax != 0"))
                continue;
            // Moves first and weighs afterwards: a request over 15 steps gives 1/15 on its first
            // blend and 1 on its fifteenth.
            s.uCurrent = static_cast<uint8_t>(s.uCurrent < s.uTarget ? s.uCurrent + 1 : s.uCurrent - 1);
            fWeight = static_cast<float>(s.uCurrent) / static_cast<float>(s.uMax);
        }
        for (uint32_t k = 0; k < kValues; ++k)
            afBlend[k] += fWeight * m_Block.aRecords[i].afValues[k];
        // Also set when the step just taken reached weight 0, so that the end of a fade writes the
        // base. After that the variant is skipped, and with no other active nothing is written.
        bAny = true;
    }
    if (bAny)
        Write(afBlend);
}

void DofEffects::Shutdown()
{
    for (uint32_t i = 1; i < m_Block.uCount; ++i)
    {
        SwitchLayer(i, true);
        m_Block.aSteppers[i] = Stepper{0, 0, 0, 0};
    }
    Write(m_Block.aRecords[0].afValues);
}

// Weighs the steppers where they stand, without moving them, and writes even when all weights are
// 0, because the settings may still show the state before the snapshot. The mirror holds each
// stepper as the last request or withdrawal left it.
void DofEffects::Recompute(bool bFromMirror)
{
    if (bFromMirror)
        std::memcpy(m_Block.aSteppers, m_aMirror, sizeof m_aMirror);
    float afBlend[kValues];
    std::memcpy(afBlend, m_Block.aRecords[0].afValues, sizeof afBlend);
    for (uint32_t i = 1; i < m_Block.uCount; ++i)
    {
        const Stepper& s = m_Block.aSteppers[i];
        // A step count of 0 belongs to a variant that is not fading, so it weighs nothing and the
        // division is avoided.
        const float fWeight = s.uMax == 0 ? 0.0f : static_cast<float>(s.uCurrent) / static_cast<float>(s.uMax);
        for (uint32_t k = 0; k < kValues; ++k)
            afBlend[k] += fWeight * m_Block.aRecords[i].afValues[k];
    }
    Write(afBlend);
}
