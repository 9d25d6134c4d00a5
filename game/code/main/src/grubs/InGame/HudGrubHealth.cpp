/*
 * Floats tilted damage and healing numbers by the grubs, with a shadow text and a coloured text
 * per slot. ShowDamage fills a free record, and Update runs it through a growing phase and a
 * drifting phase, then frees it; an nValue of 0 marks a free record. ResetDisplays caches colours
 * and tilts for LoadSettings and PostLoad, so the tracker's grub count and the teams have to be
 * known by then.
 */
#include "grubs/InGame/HudGrubHealth.h"

#include <cmath>
#include <cstdio>

#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

uint8_t StepToward(uint8_t uCurrent, uint8_t uTarget)
{
    return uCurrent < uTarget ? uint8_t(uCurrent + 1) : uCurrent > uTarget ? uint8_t(uCurrent - 1) : uCurrent;
}
} // namespace

HudGrubHealth::~HudGrubHealth()
{
    Unload();
}

void HudGrubHealth::Load()
{
    m_Slide.Init(m_Slide.m_Frames);
    m_Slide.m_Shown = {0.0f, 0.0f};
    m_Slide.m_Hidden = {0.0f, 272.0f};
    for (uint32_t i = 0; i < kSlots; ++i)
        for (auto* pp : {&m_apShadow[i], &m_apColour[i]})
        {
            *pp = HudViews::MakeText("Font", "PostProcess:Hud");
            if (*pp)
            {
                if ((*pp)->NeedsLayout())
                    (*pp)->UpdateLayout();
                (*pp)->SetVisible(false);
            }
        }
    for (Record& r : m_aRecord)
    {
        r = Record{};
        r.uShowFrames = m_uShowFrames;
        r.uHideFrames = m_uHideFrames;
    }
    m_uReachedExit = 0;
}

void HudGrubHealth::Unload()
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        m_apShadow[i].reset();
        m_apColour[i].reset();
    }
}

void HudGrubHealth::EndDisplay(uint32_t uGrub)
{
    m_aRecord[uGrub].nValue = 0;
    m_aRecord[uGrub].uWord = 0;
    for (HudTextView* p : {m_apShadow[uGrub].get(), m_apColour[uGrub].get()})
        if (p)
        {
            p->SetPosition({0.0f, 0.0f, 0.0f});
            p->SetScale({0.0f, 0.0f, 0.0f});
            p->SetVisible(false);
        }
}

void HudGrubHealth::ResetDisplays()
{
    const int32_t nCount = m_pTracker ? m_pTracker->m_GrubCount : 0;
    HudGameState& rState = HudGameState::Get();
    for (int32_t g = 0; g < nCount; ++g)
    {
        if (!QOR_CHECK(uint32_t(g) < kSlots, "GrubIndex < kMaxGrubsPerRound"))
            break;
        m_auShadowColour[g] = 0xFF000000u;
        m_auTeamColour[g] = rState.GetTeamColour(rState.GetGrubTeam(g));
        // Even slots lean by -30 degrees and odd ones by +30, so neighbours differ.
        m_afTilt[g] = (g % 2 == 0) ? -kPi / 6.0f : kPi / 6.0f;
    }
    for (int32_t g = 0; g < nCount && uint32_t(g) < kSlots; ++g)
        EndDisplay(uint32_t(g));
}

void HudGrubHealth::LoadSettings(const Script::Datum* pRoot)
{
    uint8_t uFrames = m_Slide.m_Frames;
    if (HudSettings::Read(pRoot, "GrubDamageSlideFrames", &uFrames))
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
    HudSettings::Read(pRoot, "GrubDamageShowPos", &m_vShowPos);
    HudSettings::Read(pRoot, "GrubDamageHidePos", &m_vHidePos);
    HudSettings::Read(pRoot, "GrubDamageInitSize", &m_vInitSize);
    HudSettings::Read(pRoot, "GrubDamageShowSize", &m_vShowSize);
    // A phase of 0 frames would divide by 0: it takes 1.
    if (HudSettings::Read(pRoot, "GrubDamageShowFrames", &m_uShowFrames) && m_uShowFrames == 0)
        m_uShowFrames = 1;
    if (HudSettings::Read(pRoot, "GrubDamageHideFrames", &m_uHideFrames) && m_uHideFrames == 0)
        m_uHideFrames = 1;
    for (Record& r : m_aRecord)
    {
        r.uShowFrames = m_uShowFrames;
        r.uHideFrames = m_uHideFrames;
        // Update tells the phases apart by comparing counters with lengths, so counters from the
        // old lengths are cleared with the change.
        r.uShowTarget = r.uShowCurrent = r.uHideTarget = r.uHideCurrent = 0;
    }
    ResetDisplays();
}

void HudGrubHealth::PostLoad()
{
    // Covers the full set of slots, while ResetDisplays ends just those the tracker counts.
    for (uint32_t g = 0; g < kSlots; ++g)
        EndDisplay(g);
    ResetDisplays();
}

void HudGrubHealth::OnGrubAtExit(uint32_t uGrub)
{
    // One bit per grub, so grub 3 sets 0x8; the check keeps the shift within the word's width.
    if (QOR_CHECK(uGrub < 8 * sizeof(m_uReachedExit), "uGrubIndex < 8 * sizeof(m_HasReachedExitPoint)"))
        m_uReachedExit |= 1u << uGrub;
}

void HudGrubHealth::ShowDamage(uint32_t uGrub, int32_t nValue, uint32_t uWord)
{
    // A number on show is left to finish, so a second call for that grub is dropped until then. A
    // value of 0 is refused because it marks a free record.
    if (uGrub >= kSlots || nValue == 0 || m_aRecord[uGrub].nValue != 0)
        return;
    Record& r = m_aRecord[uGrub];
    r.nValue = nValue;
    r.uWord = uWord;
    r.uShowCurrent = 0;
    r.uShowTarget = r.uShowFrames;
    r.uHideCurrent = 0;
    r.uHideTarget = r.uHideFrames;
}

void HudGrubHealth::Update(float)
{
    m_Slide.Step();
    const float fSlide = m_Slide.Progress();
    for (int32_t g = int32_t(kSlots) - 1; g >= 0; --g)
    {
        Record& r = m_aRecord[g];
        if (r.nValue == 0)
            continue;
        char szText[16];
        // Positive values are losses and negative ones gains: 25 reads "-25" and -10 reads "+10".
        if (r.nValue > 0)
            std::snprintf(szText, sizeof(szText), "-%d", r.nValue);
        else
            std::snprintf(szText, sizeof(szText), "+%d", -r.nValue);
        const XVector2f vGrub = m_pTracker ? m_pTracker->m_ScreenPos[g] : XVector2f{0.0f, 0.0f};
        XVector2f vSize, vPos;
        float fFade;
        bool bEnd = false;
        // Growing phase: the square makes it start slowly. With 10 frames, the fifth update has t
        // = 0.5 and f = 0.25, a quarter of the way from the initial size to the shown one, with
        // alpha 63 if the slide is complete.
        if (r.uShowCurrent != r.uShowFrames)
        {
            r.uShowCurrent = StepToward(r.uShowCurrent, r.uShowTarget);
            const float t = float(r.uShowCurrent) / float(r.uShowFrames);
            const float f = t * t;
            vSize = {m_vInitSize.x + f * (m_vShowSize.x - m_vInitSize.x),
                     m_vInitSize.y + f * (m_vShowSize.y - m_vInitSize.y)};
            vPos = {vGrub.x + m_vShowPos.x, vGrub.y + m_vShowPos.y};
            fFade = fSlide < f ? fSlide : f;
        }
        else
        {
            // Drifting phase, entered on the update after the first counter fills: f carries the
            // text to the hide position while 1 - f fades it. Two phases of 10 frames take 20
            // updates.
            r.uHideCurrent = StepToward(r.uHideCurrent, r.uHideTarget);
            const float t = float(r.uHideCurrent) / float(r.uHideFrames);
            const float f = t * t;
            vSize = m_vShowSize;
            vPos = {vGrub.x + m_vShowPos.x + f * (m_vHidePos.x - m_vShowPos.x),
                    vGrub.y + m_vShowPos.y + f * (m_vHidePos.y - m_vShowPos.y)};
            fFade = fSlide < 1.0f - f ? fSlide : 1.0f - f;
            bEnd = r.uHideCurrent == r.uHideFrames;
        }
        // The test keeps a negative fade out of the unsigned conversion, which would be undefined.
        const uint32_t uAlpha = fFade > 0.0f ? static_cast<uint32_t>(fFade * 255.0f) & 0xFFu : 0u;
        const float t = m_afTilt[g];
        // The coloured text is shifted against its shadow: at +30 degrees by 1 in x and about 1.73
        // in z, at -30 degrees by -1 in x and the same z.
        const struct
        {
            HudTextView* p;
            uint32_t uColour;
            XVector3f vShift;
        } aSets[2] = {{m_apShadow[g].get(), m_auShadowColour[g], {0.0f, 0.0f, 0.0f}},
                      {m_apColour[g].get(), m_auTeamColour[g], {2.0f * std::sin(t), 0.0f, 2.0f * std::cos(t)}}};
        for (const auto& s : aSets)
        {
            if (!s.p)
                continue;
            s.p->SetColour((s.uColour & 0x00FFFFFFu) | (uAlpha << 24));
            s.p->SetPosition({vPos.x + s.vShift.x, vPos.y + s.vShift.y, s.vShift.z});
            s.p->SetText(szText);
            s.p->SetScale({vSize.x, vSize.y, 0.0f});
            s.p->SetVisible(uAlpha > 0);
            s.p->SetRotation({0.0f, 0.0f, t});
        }
        if (bEnd)
        {
            // Freed after the views are written, since the final alpha of 0 is what hides them and
            // later updates skip the slot.
            r.nValue = 0;
            r.uWord = 0;
        }
    }
}
