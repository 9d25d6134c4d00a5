/*
 * Draws a vertical gauge from separate quads and moves its bar a little on every Update. SetState
 * rebuilds the display objects for a state, SetValue only sets a target, and Update eases the
 * shown value to it and then places, crops and colours the bar. Display objects that could not be
 * made are skipped, so the value keeps moving without them.
 */
#include "grubs/LandscapeEditor/LandEditorMeter.h"

#include <algorithm>
#include <cmath>

#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Hud/HudViews.h"
#include "xbase/XDebug.h"

LandEditorMeter* LandEditorMeter::c_pTheInstance = nullptr;

namespace
{
constexpr const char* kLayer = "PostProcess:Hud";
constexpr const char* kShader = "EditorQuad";

// A quad of the editor's meshes (a unit square, centred on its left edge)
// over the rectangle whose top-left corner is (x, y), y upwards.
void PlaceQuad(HudMeshView* pView, float x, float y, float w, float h)
{
    if (!pView)
        return;
    // The given y is the top edge and the mesh is centred vertically, hence the half height: y =
    // 100 and h = 40 put the centre at 80.
    pView->SetPosition({x, y - 0.5f * h, 0.0f});
    pView->SetScale({w, h, 1.0f});
}

void SetFloat(HudMeshView* pView, const char* pszName, float fValue)
{
    // A missing view or an unknown parameter name gives -1, and the write is skipped.
    const int32_t n = pView ? pView->FindFloat(kShader, pszName) : -1;
    if (n >= 0)
        pView->SetFloat(n, fValue);
}

std::unique_ptr<HudMeshView> MakeQuad(const char* pszName)
{
    std::unique_ptr<HudMeshView> p = HudViews::MakeMesh(pszName, kLayer);
    if (p)
        p->SetVisible(true);
    return p;
}
} // namespace

LandEditorMeter::LandEditorMeter(float x, float y, float fWidth, float fHeight)
    : m_fX(x), m_fY(y), m_fWidth(fWidth), m_fHeight(fHeight)
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

LandEditorMeter::~LandEditorMeter()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    Release();
    // Cleared only if it still points here, so a meter that has since registered itself is kept.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// Call SetValue after this, not before: the target is overwritten with the value currently shown.
void LandEditorMeter::SetState(int32_t nState)
{
    Release();
    m_nState = nState;
    const float fInner = m_fHeight * kInnerHeight;
    m_pBack = MakeQuad("WaterLandMeter_WoodBack");
    PlaceQuad(m_pBack.get(), m_fX, m_fY, m_fWidth, fInner);
    // Any other state, kState_None included, is reported and leaves the back and border without a
    // bar.
    if (nState == kState_Water || nState == kState_Land)
        m_pBar = MakeQuad(nState == kState_Water ? "WaterLandMeter_Water" : "WaterLandMeter_Land");
    else
        QOR_CHECK(false, "false && \"invalid meter state\"");
    m_pBorder = MakeQuad("WaterLandMeter_Border");
    PlaceQuad(m_pBorder.get(), m_fX, m_fY, m_fWidth, m_fHeight);
    if (nState == kState_Land)
    {
        m_pLabel = HudViews::MakeText("Font", kLayer);
        if (m_pLabel)
        {
            Gui::Text text;
            text.SetFromTextId(Gui::Hash::Of("Gui.LandEd.Complexity"));
            m_pLabel->SetText(text.Get() ? text.Get() : "");
            // A quarter turn, so the text runs along the meter's side.
            m_pLabel->SetRotation({0.0f, 0.0f, 1.5707963267948966f});
            m_pLabel->SetPosition({m_fX - 1.6f * m_fWidth, m_fY - m_fHeight, 0.0f});
            m_pLabel->SetScale({12.0f, 12.0f, 1.0f});
            m_pLabel->SetColour(0xFFC0C0C0u);
            if (m_pLabel->NeedsLayout())
                m_pLabel->UpdateLayout();
            m_pLabel->SetVisible(true);
        }
    }
    // The gauge starts still at what it shows.
    m_fTarget = m_fValue;
    Update();
}

// State, value and target are kept; only the display objects go.
void LandEditorMeter::Release()
{
    m_pBorder.reset();
    m_pBack.reset();
    m_pBar.reset();
    m_pLabel.reset();
}

void LandEditorMeter::SetValue(float fValue)
{
    // Clamping would let a NaN through, and it would then stay in the eased value, so non-finite
    // input becomes 0.
    m_fTarget = std::isfinite(fValue) ? std::clamp(fValue, 0.0f, 1.0f) : 0.0f;
}

float LandEditorMeter::LandValue(uint32_t uNodes)
{
    return std::clamp(static_cast<float>(uNodes) / kLandNodes, 0.0f, 1.0f);
}

uint32_t LandEditorMeter::LandColour(float fValue)
{
    // The square root makes the colour turn quickly just past 0.75: 0.8125 already gives t = 0.5,
    // and 1 gives t = 1, which is alpha 225, red 255, green 70, blue 0.
    const float t = fValue <= 0.75f ? 0.0f : std::sqrt(std::min(fValue - 0.75f, 0.25f) * 4.0f);
    auto byte = [](float f) { return static_cast<uint32_t>(std::clamp(std::lround(f), 0L, 255L)); };
    return (byte(255.0f - 30.0f * t) << 24) | (byte(49.0f + 206.0f * t) << 16) | (byte(183.0f - 113.0f * t) << 8) |
           byte(56.0f - 56.0f * t);
}

LandEditorMeter::BarRect LandEditorMeter::GetBarRect() const
{
    const float fInner = m_fHeight * kInnerHeight;
    // The bottom edge stays put while the top sinks. At 0.25 the bar is a quarter of the inner
    // height and its window starts at 0.75, so the picture is cropped rather than squashed.
    return {m_fX, m_fY - (1.0f - m_fValue) * fInner, m_fWidth, m_fValue * fInner, 1.0f - m_fValue, m_fValue};
}

void LandEditorMeter::Update()
{
    // A fifth of the remaining distance per call, but at least 0.001 so that the end is reached:
    // from 0 to 1 the value goes 0.2, 0.36 and so on, then snaps to the target once within one
    // step.
    const float fStep = std::max(std::fabs(m_fTarget - m_fValue) * 0.2f, 0.001f);
    if (m_fValue < m_fTarget - fStep)
        m_fValue += fStep;
    else if (m_fValue > m_fTarget + fStep)
        m_fValue -= fStep;
    else
        m_fValue = m_fTarget;
    if (!m_pBar)
        return;
    const BarRect bar = GetBarRect();
    PlaceQuad(m_pBar.get(), bar.x, bar.y, bar.w, bar.h);
    SetFloat(m_pBar.get(), "WindowStart", bar.fWindowStart);
    SetFloat(m_pBar.get(), "WindowHeight", bar.fWindowHeight);
    if (m_nState == kState_Land)
    {
        // Taken from the eased value, so the colour changes in step with the bar's height.
        const uint32_t c = LandColour(m_fValue);
        SetFloat(m_pBar.get(), "Red", static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
        SetFloat(m_pBar.get(), "Green", static_cast<float>((c >> 8) & 0xFFu) / 255.0f);
        SetFloat(m_pBar.get(), "Blue", static_cast<float>(c & 0xFFu) / 255.0f);
        SetFloat(m_pBar.get(), "Alpha", static_cast<float>(c >> 24) / 255.0f);
    }
}
