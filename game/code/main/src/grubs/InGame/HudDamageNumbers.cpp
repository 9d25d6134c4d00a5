/*
 * Numbers live in parallel arrays used as a ring, with one text view per slot. AddNumber fills the
 * next slot with a position, a random velocity and an age of 0; Update moves each active number,
 * fades it along a quadratic in its age and retires it at the end. SetFade derives the curve's
 * coefficients, so alpha and frame count should be changed only through it.
 */
#include "grubs/InGame/HudDamageNumbers.h"

#include <cstdio>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "xapp/TaskManager.h"

HudDamageNumbers::~HudDamageNumbers()
{
    Unload();
}

void HudDamageNumbers::SetFade(float fAlpha, float fFrames, float fRate)
{
    m_fAlpha = fAlpha < 0.0f ? 0.0f : fAlpha;
    // At least one frame keeps the divisions below from dividing by zero.
    m_fFrames = fFrames < 1.0f ? 1.0f : fFrames;
    // The two terms bring the alpha to 0 at the last frame whatever the rate. With alpha 1 over 30
    // frames, a rate of 0.5 gives 0.5 at age 15, while a rate of 1 gives 0.25 there.
    m_fB = -2.0f * m_fAlpha * fRate / m_fFrames;
    m_fC = m_fAlpha * (2.0f * fRate - 1.0f) / (m_fFrames * m_fFrames);
}

void HudDamageNumbers::Load()
{
    for (auto& p : m_apText)
    {
        p = HudViews::MakeText("Font", "PostProcess:Hud");
        if (p)
        {
            if (p->NeedsLayout())
                p->UpdateLayout();
            p->SetVisible(false);
        }
    }
    for (uint8_t& b : m_aActive)
        b = 0;
    m_uNext = 0;
    SetFade(m_fAlpha, m_fFrames, 0.5f);
}

void HudDamageNumbers::Unload()
{
    for (auto& p : m_apText)
        p.reset();
}

void HudDamageNumbers::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "DamageNumbersSize", &m_vSize);
    HudSettings::Read(pRoot, "DamageNumbersMinHeight", &m_fMinLift);
    HudSettings::Read(pRoot, "DamageNumbersHeightVar", &m_fLiftVar);
    HudSettings::Read(pRoot, "DamageNumbersSpread", &m_fSpread);
    HudSettings::Read(pRoot, "DamageNumbersGravity", &m_fGravity);
    // The rate is not stored, so without its key the fade goes back to a straight one.
    float fAlpha = m_fAlpha, fFrames = m_fFrames, fRate = 0.5f;
    HudSettings::Read(pRoot, "DamageNumbersAlpha", &fAlpha);
    HudSettings::Read(pRoot, "DamageNumbersFramesToFade", &fFrames);
    HudSettings::Read(pRoot, "DamageNumbersFadeRate", &fRate);
    SetFade(fAlpha, fFrames, fRate);
}

void HudDamageNumbers::AddNumber(int32_t nAmount, const XVector2f& vWorld, uint32_t uTag)
{
    if (nAmount == 0)
        return;
    char szText[16];
    if (nAmount > 0)
        std::snprintf(szText, sizeof(szText), "%d", nAmount);
    else
        std::snprintf(szText, sizeof(szText), "+%d", -nAmount);
    const uint32_t i = m_uNext;
    m_aActive[i] = 1;
    m_aPos[i] = vWorld;
    // Numbers are added from the logical step as grubs take damage, so the
    // presentation stream is drawn without its frame check.
    const float r1 = QorGraphicRandFloatAny();
    const float r2 = QorGraphicRandFloatAny();
    // With the default settings, r1 = 0.5 and r2 = 0.75 give a drift of 0.125 and a lift of 0.75 a
    // frame.
    m_aVel[i] = {(r2 - 0.5f) * m_fSpread, m_fMinLift + m_fLiftVar * r1};
    m_aTag[i] = uTag;
    m_aAge[i] = 0.0f;
    m_aWidth[i] = 2.0f * m_vSize.x;
    if (HudTextView* p = m_apText[i].get())
    {
        p->SetScale({m_vSize.x, m_vSize.y, 0.0f});
        const uint32_t uAlpha = static_cast<uint32_t>(m_fAlpha * 255.0f) & 0xFFu;
        p->SetColour((uAlpha << 24) | 0x00FF0000u);
        p->SetVisible(true);
        p->SetText(szText);
    }
    m_uNext = (i + 1) % kMaxNumbers;
}

void HudDamageNumbers::Clear()
{
    // The next slot is left alone, so the ring goes on from where it stood.
    for (uint32_t i = 0; i < kMaxNumbers; ++i)
    {
        m_aActive[i] = 0;
        if (m_apText[i])
            m_apText[i]->SetVisible(false);
    }
}

void HudDamageNumbers::Update(float)
{
    for (uint32_t i = 0; i < kMaxNumbers; ++i)
    {
        if (!m_aActive[i])
            continue;
        HudTextView* p = m_apText[i].get();
        if (m_aAge[i] >= m_fFrames)
        {
            m_aActive[i] = 0;
            if (p)
                p->SetVisible(false);
            continue;
        }
        // The position moves by the old velocity before gravity lowers it: a lift of 0.75 is used
        // in full, then becomes 0.72.
        m_aPos[i] = {m_aPos[i].x + m_aVel[i].x, m_aPos[i].y + m_aVel[i].y};
        m_aVel[i].y -= m_fGravity;
        m_aAge[i] += 1.0f;
        const float fAlpha = AlphaAt(m_aAge[i]);
        // Steep rates take the curve below 0 (a rate of 2 gives -0.25 halfway from alpha 1), and a
        // negative float must not be converted to unsigned.
        const uint32_t uAlpha = fAlpha < 0.0f ? 0u : fAlpha > 1.0f ? 255u : static_cast<uint32_t>(fAlpha * 255.0f);
        if (!p)
            continue;
        p->SetColour((uAlpha << 24) | 0x00FF0000u);
        XVector3f vHud;
        if (HudFrame::ProjectWorld({m_aPos[i].x, m_aPos[i].y, 0.0f}, &vHud))
            p->SetPosition(vHud);
    }
}
