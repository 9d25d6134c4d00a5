/*
 * Draws the name, health and class labels over the grubs, and the arrow that bounces above the
 * grub whose turn it is. Game events only set targets and flags; the per-frame update steps the
 * counters, fades and texts, works out where each label would like to stand, then hands one
 * bounding plate per grub to a solver that moves the plates off the aim marks, off each other and
 * into the frame. Views get their positions only after that. The resulting label height goes
 * through HudMatchReadings to the arrow, so the labels have to update first for the arrow to stand
 * on the same frame's height.
 */
#include "grubs/InGame/HudGrubName.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudMatchReadings.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud";
constexpr float kPi = 3.14159265358979323846f;
constexpr uint32_t kBlack = 0xFF000000u;
// The boxes' half sizes: the name's reaches this far past its text at
// either end; the health's is of one width for every number.
constexpr float kNameMargin = 6.0f;
constexpr float kStatusHalfWidth = 10.0f;
// Used both for the drawn boxes and for the plates that are kept apart, so a change here alters
// the look and the stacking together.
constexpr float kBoxHalfHeight = 7.0f;
// The class panel's half size (its mesh's 10 units at the scale of 0.4).
constexpr float kClassHalfSize = 2.0f;
// A plate moved past a mark stands this much further than the gap.
constexpr float kHair = 1.0f / 64.0f;

// Replaces the alpha byte and leaves the colour: 0xFF000000 with 128 gives 0x80000000. An alpha
// above 255 is cut to its low byte, so 256 would give 0.
uint32_t WithAlpha(uint32_t uColour, uint32_t uAlpha)
{
    return (uColour & 0x00FFFFFFu) | ((uAlpha & 0xFFu) << 24);
}

// Every channel lightened towards white by k (0 to 1).
uint32_t Lighten(uint32_t uColour, float k)
{
    // The alpha byte is carried over as it is; the loop lightens just red, green and blue.
    uint32_t u = uColour & 0xFF000000u;
    for (int nShift : {16, 8, 0})
    {
        const float c = static_cast<float>((uColour >> nShift) & 0xFFu);
        // A channel of 100 at k = 0.4 becomes 100 + 155 * 0.4 = 162. The result stays within a
        // byte only while k is between 0 and 1.
        u |= uint32_t(static_cast<uint8_t>(c + (255.0f - c) * k)) << nShift;
    }
    return u;
}

// The view is visible while its one sprite is off, so from here on a box is shown and hidden by
// SetEnabled alone. Returns null when no view could be made, and users of the box test for that.
std::unique_ptr<HudSpriteView> MakeLabelBox()
{
    std::unique_ptr<HudSpriteView> p = HudViews::MakeSprites("HudNameBox", kLayer);
    if (!p)
        return nullptr;
    p->SetSpriteCount(1);
    p->SetFrame(0, 0);
    p->SetEnabled(0, false);
    p->SetColour(0, 0xFFFFFFFFu);
    p->SetVisible(true);
    return p;
}

// Starts hidden, because a text has neither content nor place until the rebuilds and the first
// update have run.
std::unique_ptr<HudTextView> MakeLabelText()
{
    std::unique_ptr<HudTextView> p = HudViews::MakeText("Font", kLayer);
    if (p)
        p->SetVisible(false);
    return p;
}

void StepCounter(HudSlide& r)
{
    r.Step();
}

// The columns [*pfX0, *pfX1] that a mark takes within the band of heights
// [y0, y1], its thickness counted; false when it passes the band by.
bool MarkSpan(const HudGrubScreenData::AimMark& m, float y0, float y1, float* pfX0, float* pfX1)
{
    // The band is widened by the mark's half thickness, so the centre line can be tested in place
    // of the thick mark.
    const float h = m.fHalfWidth;
    const float b0 = y0 - h, b1 = y1 + h;
    float t0 = 0.0f, t1 = 1.0f;
    const float dy = m.vTo.y - m.vFrom.y;
    // A level mark would divide by zero below; it lies wholly in the band or wholly out of it, so
    // its full length counts.
    if (dy == 0.0f)
    {
        if (m.vFrom.y < b0 || m.vFrom.y > b1)
            return false;
    }
    else
    {
        // The fractions along the mark where it enters and leaves the band, put in rising order
        // because a mark may run downwards. From (0, 0) to (10, 20) with half width 1, the band 4
        // to 8 widens to 3 to 9 and gives 0.15 and 0.45.
        float ta = (b0 - m.vFrom.y) / dy, tb = (b1 - m.vFrom.y) / dy;
        if (ta > tb)
            std::swap(ta, tb);
        // Cut to the mark's own ends; an empty range means that its line meets the band only
        // beyond them.
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    // In the example above x runs from 1.5 to 4.5, and the thickness makes the columns 0.5 to 5.5.
    const float xa = m.vFrom.x + (m.vTo.x - m.vFrom.x) * t0, xb = m.vFrom.x + (m.vTo.x - m.vFrom.x) * t1;
    *pfX0 = std::min(xa, xb) - h;
    *pfX1 = std::max(xa, xb) + h;
    return true;
}
} // namespace

// ---- names ----

HudGrubName::~HudGrubName()
{
    Unload();
}

// The tracker and its grub count must be set before this runs, since class panels are made here
// and nowhere else in this class. The frame counts set here are provisional; LoadSettings sets
// them again. Behaviour 1 shows names and health without the class panels.
void HudGrubName::Load()
{
    m_Slide.Init(1);
    m_Slide.m_Shown = {0.0f, 0.0f};
    m_Slide.m_Hidden = {0.0f, 272.0f};
    m_Fade.Reset(kFadeFrames, true);
    m_Behaviour = 1;
    for (Slot& r : m_aSlots)
    {
        r.pNameBox = MakeLabelBox();
        r.pStatusBox = MakeLabelBox();
        for (std::unique_ptr<HudTextView>& p : r.apName)
            p = MakeLabelText();
        for (std::unique_ptr<HudTextView>& p : r.apStatus)
            p = MakeLabelText();
    }
    // A class panel for every grub of the round.
    const int32_t nGrubs = m_pTracker ? m_pTracker->m_GrubCount : 0;
    for (int32_t i = 0; i < nGrubs && uint32_t(i) < kSlots; ++i)
    {
        Slot& r = m_aSlots[i];
        r.pClass = HudViews::MakeMesh("GrubClassPanel", kLayer);
        if (!r.pClass)
            continue;
        r.pClass->SetVisible(false);
        r.pClass->SetScale({0.4f, 0.4f, 0.4f});
        // The parameters are looked up once and kept by number for RebuildClassPanels, which skips
        // slots without a panel.
        r.nClassNumber = r.pClass->FindFloat("GrubClassPanel", "GrubclassNum");
        r.nClassColour = r.pClass->FindFloat("GrubClassPanel", "TeamcolourColor");
    }
    m_nLastCurrent = -1;
    m_ExitBits = 0;
}

// Assigning a fresh Slot destroys the views and puts texts, counters and flags back to their
// defaults, so calling it again from the destructor does no harm.
void HudGrubName::Unload()
{
    for (Slot& r : m_aSlots)
        r = Slot();
}

// Call it after Load: the rebuilds at the end write into the views that Load made. They also come
// after the reads because they use the sizes read here.
void HudGrubName::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "GrubNameShowPos", &m_NameShow);
    HudSettings::Read(pRoot, "GrubNameHidePos", &m_NameHide);
    uint8_t uFrames = m_Slide.m_Frames;
    HudSettings::Read(pRoot, "GrubNameSlideFrames", &uFrames);
    uFrames = HudSlide::FramesFromFile(uFrames);
    HudSettings::Read(pRoot, "GrubStatusTextSize", &m_StatusSize);
    HudSettings::Read(pRoot, "GrubStatusShowPos", &m_StatusShow);
    HudSettings::Read(pRoot, "GrubStatusHidePos", &m_StatusHide);
    for (Slot& r : m_aSlots)
    {
        // The two counters run opposite ways: the name's counts how far it is hidden, the health's
        // how far it is shown.
        r.Name.Init(uFrames);
        r.Status.Reset(uFrames, true);
        r.NameAlpha = 255;
    }
    m_Slide.Init(uFrames);
    // Gives the arrow a height to stand on before the first update has worked one out.
    HudMatchReadings::Get().SetNameLabelHeight(m_NameShow.y);
    RebuildNameTexts();
    RebuildStatusTexts();
    RebuildClassPanels();
}

// Sets targets only; Update moves the counters there a step at a time. A name is fully shown at 0
// and a health label at its full frame count, hence the opposite values.
void HudGrubName::NotifyGrubOn(uint32_t uGrub)
{
    if (uGrub >= kSlots)
        return;
    m_aSlots[uGrub].Name.m_Target = 0;
    m_aSlots[uGrub].Status.m_Target = m_aSlots[uGrub].Status.m_Frames;
}

// The reverse of NotifyGrubOn: the name heads for its full count, where Update stops drawing it,
// and the health label for 0.
void HudGrubName::NotifyGrubOff(uint32_t uGrub)
{
    if (uGrub >= kSlots)
        return;
    m_aSlots[uGrub].Name.m_Target = m_aSlots[uGrub].Name.m_Frames;
    m_aSlots[uGrub].Status.m_Target = 0;
}

// Once its bit is set, IsAlive answers false whatever the grub's health, so its labels fade out as
// a dead grub's do. The check keeps the shift within the width of the bits; Load clears them.
void HudGrubName::OnGrubAtExit(uint32_t uGrub)
{
    if (QOR_CHECK(uGrub < 8 * sizeof(m_ExitBits), "uGrubIndex < 8 * sizeof(m_HasReachedExitPoint)"))
        m_ExitBits |= 1u << uGrub;
}

// Brings the labels in line with the match at once. A grub with health 0 has its name counter put
// straight at the hidden end, current value as well as target, so that the name does not slide out
// first.
void HudGrubName::Refresh()
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    for (uint32_t i = 0; i < kSlots; ++i)
        if (rMatch.GetGrubHealth(int32_t(i)) == 0)
            m_aSlots[i].Name.m_Target = m_aSlots[i].Name.m_Current = m_aSlots[i].Name.m_Frames;
    RebuildStatusTexts();
    RebuildClassPanels();
}

// The behaviours draw: 0 names, health and class panels; 1 names and health; 2 health; 3 nothing.
// Leaving 1 or 2 has to hide the labels here, because Update breaks out of the loop of a kind that
// is no longer drawn and so would never hide it. Going from 3 to 0 needs no work: the next Update
// shows the labels again.
void HudGrubName::CycleDisplayBehaviour()
{
    switch (m_Behaviour)
    {
    case 0:
        for (Slot& r : m_aSlots)
            if (r.pClass)
                r.pClass->SetVisible(false);
        m_Behaviour = 1;
        break;
    case 1:
        for (Slot& r : m_aSlots)
            HideName(r);
        m_Behaviour = 2;
        break;
    case 2:
        for (Slot& r : m_aSlots)
            HideStatus(r);
        m_Behaviour = 3;
        break;
    case 3:
        m_Behaviour = 0;
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled name display behaviour in HudGrubName::CycleDisplayBehaviour()\"");
        m_Behaviour = 0;
        break;
    }
}

// Starts the pulse; Update ticks it and lightens the name's coloured layer by its value.
void HudGrubName::PulseGrubName(uint32_t uGrub, float fSeconds)
{
    if (QOR_CHECK(uGrub < kSlots, "uGrubIndex < kMaxGrubsPerRound"))
        m_aSlots[uGrub].Pulser.Start(HudPulser::kMode_Until, 13, fSeconds);
}

void HudGrubName::RebuildNameTexts()
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    HudGameState& rState = HudGameState::Get();
    // Only the slots of the round's grubs: a slot without one is never
    // placed, and its box (white, enabled) would stand at the HUD's origin,
    // in the screen's bottom-left corner.
    const int32_t nGrubs = m_pTracker ? m_pTracker->m_GrubCount : 0;
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        Slot& r = m_aSlots[i];
        const bool bGrub = int32_t(i) < nGrubs;
        const int32_t nTeam = rMatch.GetGrubTeam(int32_t(i));
        // Of the colour pairs 0 and 1 belong to the name's two layers and 2 and 3 to the health's.
        // The first of each two is the black shadow, the second the team's colour.
        r.auTop[0] = r.auBottom[0] = kBlack;
        r.auTop[1] = rState.GetTeamColourLight(nTeam);
        r.auBottom[1] = rState.GetTeamColourDark(nTeam);
        const std::string Name = rMatch.GetGrubName(int32_t(i));
        for (int l = 0; l < 2; ++l)
            if (r.apName[l])
            {
                r.apName[l]->SetText(Name.c_str());
                r.apName[l]->SetGradient(r.auTop[l], r.auBottom[l]);
                r.apName[l]->SetScale({10.0f, 10.0f, 10.0f});
                r.apName[l]->SetVisible(bGrub);
            }
        r.bNameDrawn = bGrub;
        // Measured after the text and the scale are set, since the width depends on both. A scaled
        // width of 40 gives a half width of 20 + 6 = 26; without a text view the margin alone is
        // left.
        r.fNameHalfWidth = (r.apName[0] ? r.apName[0]->GetScaledWidth() : 0.0f) / 2.0f + kNameMargin;
        if (r.pNameBox)
        {
            r.pNameBox->SetEnabled(0, bGrub);
            r.pNameBox->SetSize(0, {r.fNameHalfWidth, kBoxHalfHeight});
        }
        // Neighbouring labels lean apart so that they overlap less.
        r.fTilt = (i % 2 == 0) ? -kPi / 6.0f : kPi / 6.0f;
        // The coloured layer stands 2 units from the shadow in the direction of the tilt: at 30
        // degrees either way that is 1 unit sideways and about 1.73 in depth. The health texts use
        // the same offset.
        r.vLayerOffset = {2.0f * std::sin(r.fTilt), 0.0f, 2.0f * std::cos(r.fTilt)};
    }
}

void HudGrubName::RebuildStatusTexts()
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    HudGameState& rState = HudGameState::Get();
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        Slot& r = m_aSlots[i];
        const int32_t nHealth = rMatch.GetGrubHealth(int32_t(i));
        const int32_t nTeam = rMatch.GetGrubTeam(int32_t(i));
        r.nHealth = nHealth;
        // One short, so that the next update writes the text.
        r.nShown = nHealth - 1;
        // The empty string and kNoHealth make the next Update format the number anew, even when it
        // is the same as before. StepHealth closes the gap of one in that same update, so the true
        // value is what gets written.
        r.strStatus.clear();
        r.nStatusNumber = kNoHealth;
        // Starts at the end value, so a rebuild does not fade a living grub's label in again.
        r.StatusAlpha = nHealth > 0 ? 255 : 0;
        r.auTop[2] = r.auBottom[2] = kBlack;
        r.auTop[3] = rState.GetTeamColourLight(nTeam);
        r.auBottom[3] = rState.GetTeamColourDark(nTeam);
        for (int l = 0; l < 2; ++l)
            if (r.apStatus[l])
            {
                r.apStatus[l]->SetPosition({0.0f, 0.0f, 0.0f});
                r.apStatus[l]->SetScale({m_StatusSize.x, m_StatusSize.y, 1.0f});
                r.apStatus[l]->SetVisible(true);
                r.apStatus[l]->SetGradient(r.auTop[2 + l], r.auBottom[2 + l]);
            }
        r.bStatusDrawn = true;
        if (r.pStatusBox)
        {
            // The box stays off until Update has a place for it and switches it on.
            r.pStatusBox->SetEnabled(0, false);
            r.pStatusBox->SetSize(0, {kStatusHalfWidth, kBoxHalfHeight});
        }
    }
}

void HudGrubName::RebuildClassPanels()
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        Slot& r = m_aSlots[i];
        if (!r.pClass)
            continue;
        const uint32_t uClass = rMatch.GetGrubClassNumber(int32_t(i));
        // Class 0 leaves the panel's number and colour as they were.
        if (uClass == 0)
            continue;
        r.pClass->SetFloat(r.nClassNumber, static_cast<float>(uClass));
        r.pClass->SetFloat(r.nClassColour, static_cast<float>(rMatch.GetTeamColourNum(rMatch.GetGrubTeam(int32_t(i)))));
    }
}

// Counts the shown number towards the real one by 1 per update, and by 1 more for each full 100 of
// difference. From 100 to 75 it goes to 99 and takes 25 updates; from 100 to 350 the first step is
// 250 / 100 + 1 = 3. The step is capped at the difference, so the number never runs past its goal.
int32_t HudGrubName::StepHealth(int32_t nShown, int32_t nValue)
{
    const int32_t d = nValue - nShown;
    if (d == 0)
        return nShown;
    const int32_t nStep = std::abs(d) / 100 + 1;
    return d > 0 ? nShown + (nStep < d ? nStep : d) : nShown - (nStep < -d ? nStep : -d);
}

// The box and the panel are switched off on every call, while the texts are touched only if they
// were drawn. Any code that shows the texts must therefore set bNameDrawn, or they would not be
// hidden here.
void HudGrubName::HideName(Slot& r)
{
    if (r.pNameBox)
        r.pNameBox->SetEnabled(0, false);
    if (r.pClass)
        r.pClass->SetVisible(false);
    if (!r.bNameDrawn)
        return;
    r.bNameDrawn = false;
    for (std::unique_ptr<HudTextView>& p : r.apName)
        if (p)
            p->SetVisible(false);
}

// Works as HideName does, with bStatusDrawn guarding the texts.
void HudGrubName::HideStatus(Slot& r)
{
    if (r.pStatusBox)
        r.pStatusBox->SetEnabled(0, false);
    if (!r.bStatusDrawn)
        return;
    r.bStatusDrawn = false;
    for (std::unique_ptr<HudTextView>& p : r.apStatus)
        if (p)
            p->SetVisible(false);
}

// The index is used as a shift, so it must be below the width of m_ExitBits.
bool HudGrubName::IsAlive(uint32_t i, int32_t nHealth) const
{
    return nHealth > 0 && (m_ExitBits & (1u << i)) == 0;
}

// Runs once per frame, and its steps count frames, not seconds. The order matters: counters first,
// then the wished places of names and health, then PlacePlates, and last the height for the arrow,
// which needs the moved places.
void HudGrubName::Update(float)
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    HudGameState& rState = HudGameState::Get();
    // A camera further off than kFadeDistance sends the fade to 0, which takes the names away but
    // not the health.
    m_Fade.m_Target = rMatch.GetCameraDistance() > kFadeDistance ? 0 : kFadeFrames;
    StepCounter(m_Fade);
    StepCounter(m_Slide);
    const float fFade = FadeRatio();
    const XVector2f vOffset = m_Slide.Position();
    const XVector2f vUnit = m_pTracker ? m_pTracker->m_UnitSize : XVector2f{0.0f, 0.0f};
    const int32_t nGrubs = m_pTracker ? m_pTracker->m_GrubCount : 0;
    const float fLift = vUnit.y * 6.0f + 5.0f;
    // Reads the tracker without a test. That holds because it is called only inside the loops over
    // nGrubs, which is 0 without a tracker.
    const auto Base = [&](uint32_t i) {
        const XVector2f g = m_pTracker->m_ScreenPos[i];
        return XVector2f{g.x + vOffset.x, g.y + vOffset.y};
    };
    // Cleared for every slot before the loops, because PlacePlates walks all slots, including
    // those that a loop skips or breaks off before reaching. An old flag would leave an unseen
    // plate pushing others about.
    for (Slot& r : m_aSlots)
        r.bNamePlaced = r.bStatusPlaced = false;

    // Names.
    for (int32_t n = 0; n < nGrubs && uint32_t(n) < kSlots; ++n)
    {
        Slot& r = m_aSlots[n];
        if (m_Behaviour > 1)
            break;
        const uint32_t i = uint32_t(n);
        const XVector2f b = Base(i);
        // Stepped before the test for drawing, so a name's slide goes on while the name is out of
        // sight.
        StepCounter(r.Name);
        r.Pulser.Tick();
        const int32_t nHealth = rMatch.GetGrubHealth(n);
        // Back to full at once for a living grub, otherwise 10 less per update: 255 reaches 5
        // after 25 updates and 0 on the 26th. The test for more than 10 keeps the byte from
        // wrapping below zero.
        if (IsAlive(i, nHealth))
            r.NameAlpha = 255;
        else
            r.NameAlpha = r.NameAlpha > 10 ? uint8_t(r.NameAlpha - 10) : 0;
        // Four things can each hide the name: its own slide at the hidden end, the element slid
        // out, its alpha used up, or a grub that is not in play.
        const bool bDrawn = r.Name.m_Current != r.Name.m_Frames && m_Slide.m_Current != 0 && r.NameAlpha != 0 &&
                            rMatch.IsGrubInPlay(n);
        r.bNamePlaced = false;
        if (!bDrawn)
        {
            HideName(r);
            continue;
        }
        // Squared, so the name leaves its shown place slowly and gathers speed: halfway through
        // the frames it has gone a quarter of the way.
        const float q = r.Name.Progress() * r.Name.Progress();
        const XVector3f p{b.x + m_NameShow.x + (m_NameHide.x - m_NameShow.x) * q,
                          b.y + m_NameShow.y + (m_NameHide.y - m_NameShow.y) * q + fLift, 0.0f};
        const uint32_t uAlpha = uint32_t(fFade * static_cast<float>(r.NameAlpha));
        if (r.pNameBox)
        {
            r.pNameBox->SetEnabled(0, true);
            r.pNameBox->SetColour(0, WithAlpha(rMatch.IsGrubSettled(n) ? kSettledBox : kMovingBox, uAlpha));
        }
        r.bNamePlaced = true;
        r.vNamePos = p;
        r.fNameY = p.y;
        // The class panel rides 14 units above the name at full fade and sinks to 3 above it as
        // the fade reaches 0. This is still the wished height; PlacePlates adds the plate's lift.
        r.fClassY = p.y + fFade * 11.0f + 3.0f;
        if (r.pClass)
            r.pClass->SetVisible(m_Behaviour == 0);
        r.bNameDrawn = true;
        for (int l = 0; l < 2; ++l)
        {
            HudTextView* pText = r.apName[l].get();
            if (!pText)
                continue;
            pText->SetVisible(true);
            uint32_t uTop = r.auTop[l], uBottom = r.auBottom[l];
            // The pulse lightens the team colour alone; the shadow stays black, which keeps the
            // outline.
            if (l == 1)
            {
                uTop = Lighten(uTop, 0.4f * r.Pulser.m_fValue);
                uBottom = Lighten(uBottom, 0.4f * r.Pulser.m_fValue);
            }
            const uint32_t a = uint32_t(fFade * static_cast<float>(uTop >> 24));
            pText->SetGradient(WithAlpha(uTop, a), WithAlpha(uBottom, uint32_t(fFade * static_cast<float>(uBottom >> 24))));
        }
    }

    // Health.
    for (int32_t n = 0; n < nGrubs && uint32_t(n) < kSlots; ++n)
    {
        Slot& r = m_aSlots[n];
        if (m_Behaviour > 2)
            break;
        const uint32_t i = uint32_t(n);
        r.bStatusPlaced = false;
        r.nHealth = rMatch.GetGrubHealth(n);
        // Counted even while the label is hidden, so it does not show a long outdated number when
        // it returns.
        r.nShown = StepHealth(r.nShown, r.nHealth);
        // Unlike the name, the health also comes back by 10 per update. The limit of 245 stops the
        // byte from wrapping: 250 + 10 would become 4.
        if (IsAlive(i, r.nHealth))
            r.StatusAlpha = r.StatusAlpha < 245 ? uint8_t(r.StatusAlpha + 10) : 255;
        else
            r.StatusAlpha = r.StatusAlpha > 10 ? uint8_t(r.StatusAlpha - 10) : 0;
        // These cases hide the label at once, with no fade.
        if (m_Slide.m_Current == 0 || r.nShown == kNoHealth || !rMatch.IsGrubInPlay(n))
            r.StatusAlpha = 0;
        else
        {
            // The number is formatted only when it changed: 16 labels a
            // frame.
            if (r.nStatusNumber != r.nShown || r.strStatus.empty())
            {
                char sz[16];
                std::snprintf(sz, sizeof(sz), "%d", r.nShown);
                r.nStatusNumber = r.nShown;
                // The same digits are not sent to the text views again, for instance when a number
                // is formatted anew after being reset to the same value.
                if (r.strStatus != sz)
                {
                    r.strStatus = sz;
                    for (std::unique_ptr<HudTextView>& p : r.apStatus)
                        if (p)
                            p->SetText(sz);
                }
            }
        }
        // Leaves before the counter is stepped, so a hidden label's slide stands still and goes on
        // from there when it is drawn again.
        if (r.StatusAlpha == 0)
        {
            HideStatus(r);
            continue;
        }
        StepCounter(r.Status);
        const float v = r.Status.Progress();
        // Eased the other way round from the name: fast at first and slow on arrival, so a
        // progress of 0.5 gives 0.75. At 1 the label stands at its show position, at 0 at its hide
        // position.
        const float w = 1.0f - (1.0f - v) * (1.0f - v);
        const XVector2f b = Base(i);
        const XVector3f p{b.x + m_StatusShow.x + (m_StatusHide.x - m_StatusShow.x) * (1.0f - w),
                          b.y + m_StatusShow.y + (m_StatusHide.y - m_StatusShow.y) * (1.0f - w) + fLift, 0.0f};
        const float fShown = m_Slide.Progress();
        // The smaller of the label's own progress and the element's slide sets the alpha, so
        // either of them at 0 makes it clear. With 0.75 and 0.5 it is 127.
        const uint32_t uAlpha = uint32_t(255.0f * (w < fShown ? w : fShown));
        if (r.pStatusBox)
        {
            r.pStatusBox->SetEnabled(0, true);
            r.pStatusBox->SetColour(0, WithAlpha(rMatch.IsGrubSettled(n) ? kSettledBox : kMovingBox, uAlpha));
        }
        r.bStatusDrawn = true;
        r.bStatusPlaced = true;
        r.vStatusPos = p;
        r.fStatusY = p.y;
        for (int l = 0; l < 2; ++l)
            if (HudTextView* pText = r.apStatus[l].get())
            {
                pText->SetVisible(true);
                pText->SetGradient(WithAlpha(r.auTop[2 + l], uAlpha), WithAlpha(r.auBottom[2 + l], uAlpha));
            }
    }

    // Must come before the arrow's height is chosen below, since it rewrites fNameY, fClassY and
    // fStatusY with the plates' lifts added.
    PlacePlates();

    // The height the arrow stands on.
    const int32_t nCurrent = rState.GetCurrentGrub();
    if (nCurrent >= 0 && uint32_t(nCurrent) < kSlots && m_pTracker)
    {
        const Slot& r = m_aSlots[nCurrent];
        const float fStatusY = r.fStatusY;
        // This height above the grub itself is left standing for behaviour 3, which has no label
        // to stand on. The others take the topmost label they draw, and behaviour 1 goes over to
        // the health once the names have faded out.
        float fHeight = m_pTracker->m_ScreenPos[nCurrent].y + vUnit.y * 8.0f;
        if (m_Behaviour == 0)
            fHeight = r.fClassY;
        else if (m_Behaviour == 1)
            fHeight = m_Fade.m_Current != 0 ? r.fNameY : fStatusY;
        else if (m_Behaviour == 2)
            fHeight = fStatusY;
        rMatch.SetNameLabelHeight(fHeight);
    }
    m_nLastCurrent = nCurrent;
}

// Works out how far each shown plate must rise to clear the others, with y growing upwards. Plates
// are placed one by one in a fixed order, and each gives way only to those placed before it. The
// caller's arrays need room for uCount entries, up to kSlots. pauRanks (the order of an earlier
// call) and pauOrder (the order used now) may be null; a hidden plate gets a lift of 0.
void HudGrubName::StackPlates(const Plate* pPlates, uint32_t uCount, int32_t nCurrent, float* pfLifts,
                              const uint8_t* pauRanks, uint8_t* pauOrder)
{
    uint32_t auOrder[kSlots];
    uint32_t uShown = 0;
    for (uint32_t i = 0; i < uCount && i < kSlots; ++i)
    {
        pfLifts[i] = 0.0f;
        if (pPlates[i].bShown)
            auOrder[uShown++] = i;
    }
    // Lowest first, then leftmost, then by grub; the turn's grub last. An
    // insertion sort: at most sixteen plates, and equal keys keep the
    // grubs' order.
    const auto Before = [&](uint32_t a, uint32_t b) {
        const bool bCurrentA = int32_t(a) == nCurrent, bCurrentB = int32_t(b) == nCurrent;
        // Placed last, the plate of the turn's grub moves no other: it rises over those in its
        // way.
        if (bCurrentA != bCurrentB)
            return bCurrentB;
        if (pPlates[a].y0 != pPlates[b].y0)
            return pPlates[a].y0 < pPlates[b].y0;
        if (pPlates[a].x0 != pPlates[b].x0)
            return pPlates[a].x0 < pPlates[b].x0;
        return a < b;
    };
    for (uint32_t k = 1; k < uShown; ++k)
        for (uint32_t j = k; j > 0 && Before(auOrder[j], auOrder[j - 1]); --j)
        {
            const uint32_t u = auOrder[j];
            auOrder[j] = auOrder[j - 1];
            auOrder[j - 1] = u;
        }
    // The ranked plates (the turn's grub's stays last) in the places the
    // order above gave the ranked ones, by their ranks.
    if (pauRanks)
    {
        // Keeping the earlier order stops two plates from swapping places in the stack when their
        // heights cross by a little. Plates without a rank, such as newly shown ones, keep the
        // place their height gave them.
        const auto Ranked = [&](uint32_t u) { return pauRanks[u] != kNoRank && int32_t(u) != nCurrent; };
        uint32_t auRanked[kSlots];
        uint32_t uRanked = 0;
        for (uint32_t k = 0; k < uShown; ++k)
            if (Ranked(auOrder[k]))
                auRanked[uRanked++] = auOrder[k];
        for (uint32_t k = 1; k < uRanked; ++k)
            for (uint32_t j = k; j > 0 && pauRanks[auRanked[j]] < pauRanks[auRanked[j - 1]]; --j)
            {
                const uint32_t u = auRanked[j];
                auRanked[j] = auRanked[j - 1];
                auRanked[j - 1] = u;
            }
        // With the order A, B, C and the ranks 2, none and 0, places one and three are refilled as
        // C and A, giving C, B, A. Each entry is tested before it is overwritten, so the count of
        // ranked places matches the list.
        for (uint32_t k = 0, r = 0; k < uShown; ++k)
            if (Ranked(auOrder[k]))
                auOrder[k] = auRanked[r++];
    }
    if (pauOrder)
    {
        // Hidden plates are marked kNoRank, so on their return they are sorted by height like new
        // ones.
        for (uint32_t i = 0; i < uCount && i < kSlots; ++i)
            pauOrder[i] = kNoRank;
        for (uint32_t k = 0; k < uShown; ++k)
            pauOrder[auOrder[k]] = uint8_t(k);
    }
    // Each plate rises above every placed plate it would overlap: its lift
    // only grows, so once above a plate it stays above it, and it settles
    // after at most one rise per placed plate.
    for (uint32_t k = 0; k < uShown; ++k)
    {
        const Plate& a = pPlates[auOrder[k]];
        float& fLift = pfLifts[auOrder[k]];
        // Scans again after any rise, because the new height may run into a plate that was already
        // passed. The scan ends when a full pass moves nothing.
        for (bool bMoved = true; bMoved;)
        {
            bMoved = false;
            for (uint32_t j = 0; j < k; ++j)
            {
                const Plate& b = pPlates[auOrder[j]];
                const float fLiftB = pfLifts[auOrder[j]];
                const bool bAcross = a.x0 < b.x1 + kPlateGap && b.x0 < a.x1 + kPlateGap;
                const bool bUpDown = a.y0 + fLift < b.y1 + fLiftB + kPlateGap && b.y0 + fLiftB < a.y1 + fLift + kPlateGap;
                if (bAcross && bUpDown)
                {
                    // Puts the bottom one gap above the other's top. A plate from 10 to 24 over
                    // one from 0 to 14 gets a lift of 4 plus the gap. Touching at exactly the gap
                    // does not count as overlap.
                    fLift = b.y1 + fLiftB + kPlateGap - a.y0;
                    bMoved = true;
                }
            }
        }
    }
}

// Finds one move per plate, in four stages: into the frame, sideways off the aim marks and upwards
// off each other in turns, then down again from the top edge. The plates passed in are the wished
// places and are not changed; pvMoves needs an entry for each. pMemory carries sides and ranks
// from frame to frame and may be null, and then each call decides afresh.
void HudGrubName::ArrangePlates(const Plate* pPlates, uint32_t uCount, int32_t nCurrent, const XVector2f& vFrame,
                                const HudGrubScreenData::AimMark* pMarks, uint32_t uMarks, XVector2f* pvMoves,
                                PlateMemory* pMemory)
{
    uCount = std::min(uCount, kSlots);
    // The turn's grub is stacked differently from the rest, so the order and sides remembered for
    // another grub's turn no longer apply.
    if (pMemory && pMemory->nCurrent != nCurrent)
        pMemory->Forget(nCurrent);
    const float m = kEdgeMargin, g = kPlateGap;
    // A frame size of 0 switches off the frame's edges; marks and stacking still count.
    const bool bFrame = vFrame.x > 0.0f && vFrame.y > 0.0f;
    bool abKept[kSlots] = {};
    float afShift[kSlots] = {}, afRaise[kSlots] = {}, afLifts[kSlots] = {}, afAside[kSlots] = {};
    // Along one axis: the move that takes [a0, a1] inside [0, fSize] with
    // the margin (its low end at the margin when it is too long to fit).
    const auto Inside = [m](float a0, float a1, float fSize) {
        // With a margin of 4 and a size of 100, the span -3 to 17 moves by 7 to 4 to 24, and 90 to
        // 110 moves by -14 to 76 to 96.
        if (a1 - a0 > fSize - 2.0f * m || a0 < m)
            return m - a0;
        return a1 > fSize - m ? fSize - m - a1 : 0.0f;
    };
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const Plate& p = pPlates[i];
        // A plate wholly outside the frame is not pulled in: its label stays out of view with its
        // grub. Only plates that show at least partly are kept inside.
        abKept[i] = bFrame && p.bShown && p.x1 > 0.0f && p.x0 < vFrame.x && p.y1 > 0.0f && p.y0 < vFrame.y;
        if (!abKept[i])
            continue;
        afShift[i] = Inside(p.x0, p.x1, vFrame.x);
        afRaise[i] = Inside(p.y0, p.y1, vFrame.y);
    }
    // A plate at its move so far: its columns cross a mark's within its
    // rows (the gap kept around it)?
    const auto Crosses = [&](float x0, float x1, float y0, float y1) {
        for (uint32_t k = 0; k < uMarks; ++k)
        {
            float s0 = 0.0f, s1 = 0.0f;
            if (pMarks[k].bShown && MarkSpan(pMarks[k], y0 - g, y1 + g, &s0, &s1) && x0 - g < s1 && s0 < x1 + g)
                return true;
        }
        return false;
    };
    Plate aMoved[kSlots];
    uint8_t auOrder[kSlots];
    for (uint8_t& u : auOrder)
        u = kNoRank;
    // Sideways moves change which plates overlap, and lifts bring plates into the rows of other
    // marks, so the two steps take turns. The first round always stacks; later ones stop as soon
    // as no plate had to step aside. The cap on rounds ends the case where the two steps keep
    // undoing each other.
    for (int nRound = 0; nRound < kArrangeRounds; ++nRound)
    {
        bool bMoved = false;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            const Plate& p = pPlates[i];
            if (!p.bShown)
                continue;
            const float x0 = p.x0 + afShift[i], x1 = p.x1 + afShift[i];
            const float y0 = p.y0 + afRaise[i] + afLifts[i], y1 = p.y1 + afRaise[i] + afLifts[i];
            if (!Crosses(x0, x1, y0, y1))
                continue;
            // Just past either side of each mark in these rows: the
            // nearest place that crosses none, inside the frame when the
            // plate is kept in it and there is room.
            // The side it stood on last frame wins while a place there
            // is clear and inside.
            const int8_t nKeptSide = pMemory ? pMemory->anSide[i] : int8_t(0);
            // Three candidates are kept: the shortest move that ends inside the frame, the
            // shortest that ends outside, and the shortest inside on last frame's side.
            float fBest = 0.0f, fBestOut = 0.0f, fKept = 0.0f;
            bool bBest = false, bBestOut = false, bKept = false;
            // For a mark over columns 50 to 60 and a plate from 55 to 75, the move right is 5 plus
            // the gap and the hair, the move left 25 plus the same. Right wins, unless the plate
            // stood on the left last frame and has a clear place there.
            for (uint32_t k = 0; k < uMarks; ++k)
            {
                float s0 = 0.0f, s1 = 0.0f;
                if (!pMarks[k].bShown || !MarkSpan(pMarks[k], y0 - g, y1 + g, &s0, &s1))
                    continue;
                // (A hair past the gap, which rounding would eat.)
                for (const float d : {s1 + g + kHair - x0, s0 - g - kHair - x1})
                {
                    // A place beside one mark may lie on another, so each candidate is tested
                    // against all the marks.
                    if (Crosses(x0 + d, x1 + d, y0, y1))
                        continue;
                    const bool bInside = !abKept[i] || (x0 + d >= m && x1 + d <= vFrame.x - m);
                    float& fPick = bInside ? fBest : fBestOut;
                    bool& bPick = bInside ? bBest : bBestOut;
                    if (!bPick || std::abs(d) < std::abs(fPick))
                        fPick = d, bPick = true;
                    // The side is judged by the sum of the sideways moves of all rounds, not by
                    // this move alone: a small step back to the left can still leave the plate on
                    // the right.
                    const float fSide = afAside[i] + d;
                    if (bInside && nKeptSide != 0 && (fSide > 0.0f ? 1 : -1) == nKeptSide &&
                        (!bKept || std::abs(d) < std::abs(fKept)))
                        fKept = d, bKept = true;
                }
            }
            // With no clear place on either side of any mark, the plate stays where it is for this
            // round.
            if (bBest || bBestOut)
            {
                const float d = bKept ? fKept : bBest ? fBest : fBestOut;
                afShift[i] += d;
                // Kept apart from afShift, which also holds the move into the frame and so would
                // give a wrong side.
                afAside[i] += d;
                bMoved = true;
            }
        }
        if (nRound > 0 && !bMoved)
            break;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            const Plate& p = pPlates[i];
            // The earlier lifts are left out on purpose: StackPlates works out its lifts from zero
            // and overwrites them, so adding them here would count them twice.
            aMoved[i] = {p.bShown, p.x0 + afShift[i], p.y0 + afRaise[i], p.x1 + afShift[i], p.y1 + afRaise[i]};
        }
        StackPlates(aMoved, uCount, nCurrent, afLifts, pMemory ? pMemory->auRank : nullptr, auOrder);
    }
    float afUp[kSlots] = {};
    for (uint32_t i = 0; i < uCount; ++i)
        afUp[i] = afRaise[i] + afLifts[i];
    // The plates that stand past the top come down, the highest first: a
    // plate comes to the top's margin, or below every plate already
    // brought down that it would overlap, as the stack rose, but downwards.
    uint32_t auDown[kSlots];
    uint32_t uDown = 0;
    // Plates that are off the frame or hidden take no part in the coming down.
    for (uint32_t i = 0; i < uCount; ++i)
        if (abKept[i])
            auDown[uDown++] = i;
    // Compares the tops after raise and lift; equal tops go by the grub's number, which keeps the
    // order the same from frame to frame.
    const auto Higher = [&](uint32_t a, uint32_t b) {
        const float fA = pPlates[a].y1 + afUp[a], fB = pPlates[b].y1 + afUp[b];
        return fA != fB ? fA > fB : a < b;
    };
    for (uint32_t k = 1; k < uDown; ++k)
        for (uint32_t j = k; j > 0 && Higher(auDown[j], auDown[j - 1]); --j)
        {
            const uint32_t u = auDown[j];
            auDown[j] = auDown[j - 1];
            auDown[j - 1] = u;
        }
    bool abDown[kSlots] = {};
    for (uint32_t k = 0; k < uDown; ++k)
    {
        const uint32_t i = auDown[k];
        const Plate& a = pPlates[i];
        float& fUp = afUp[i];
        if (a.y1 + fUp > vFrame.y - m)
        {
            // (One taller than the frame keeps its bottom at the margin.)
            fUp = std::max(vFrame.y - m - a.y1, m - a.y0);
            abDown[i] = true;
        }
        // Also a plate below the top that a plate brought down would now
        // overlap: it goes down under it, and so on down the stack.
        for (bool bMoved = true; bMoved;)
        {
            bMoved = false;
            for (uint32_t j = 0; j < k; ++j)
            {
                // Only plates that were themselves brought down are looked at; the others still
                // have the distances that the stacking gave them.
                const uint32_t u = auDown[j];
                if (!abDown[u])
                    continue;
                const Plate& b = pPlates[u];
                const bool bAcross =
                    a.x0 + afShift[i] < b.x1 + afShift[u] + g && b.x0 + afShift[u] < a.x1 + afShift[i] + g;
                const bool bUpDown = a.y0 + fUp < b.y1 + afUp[u] + g && b.y0 + afUp[u] < a.y1 + fUp + g;
                if (bAcross && bUpDown)
                {
                    // The mirror of the rise in StackPlates: the top goes one gap below the
                    // other's bottom. The move only ever goes down, so the loop comes to an end.
                    fUp = b.y0 + afUp[u] - g - a.y1;
                    abDown[i] = bMoved = true;
                }
            }
        }
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // A hidden plate gets a move of zero, as none of the stages touched it.
        pvMoves[i] = {afShift[i], afUp[i]};
        if (pMemory)
        {
            // 0 when no mark pushed the plate aside, which leaves it free to take the nearer side
            // next time.
            pMemory->anSide[i] = afAside[i] > 0.0f ? 1 : afAside[i] < 0.0f ? -1 : 0;
            pMemory->auRank[i] = auOrder[i];
        }
    }
}

// Joins the labels of a grub into one plate, has the plates arranged, and moves the labels by the
// result. Update must have set the places and the placed flags just before.
void HudGrubName::PlacePlates()
{
    Plate aPlates[kSlots];
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        const Slot& r = m_aSlots[i];
        Plate& plate = aPlates[i];
        // Grows the plate to take in one more box. A name at height 50 and a health label at 36,
        // both of half height 7, give a plate from 29 to 57. As one plate they move together and
        // keep their distance.
        const auto Take = [&](float x, float y, float hw, float hh) {
            if (!plate.bShown)
                plate = {true, x - hw, y - hh, x + hw, y + hh};
            else
                plate = {true, std::min(plate.x0, x - hw), std::min(plate.y0, y - hh), std::max(plate.x1, x + hw),
                         std::max(plate.y1, y + hh)};
        };
        if (r.bNamePlaced)
        {
            Take(r.vNamePos.x, r.vNamePos.y, r.fNameHalfWidth, kBoxHalfHeight);
            if (m_Behaviour == 0 && r.pClass)
                Take(r.vNamePos.x, r.fClassY, kClassHalfSize, kClassHalfSize);
        }
        if (r.bStatusPlaced)
            Take(r.vStatusPos.x, r.vStatusPos.y, kStatusHalfWidth, kBoxHalfHeight);
    }
    XVector2f vFrame{0.0f, 0.0f};
    // Without a known frame size the zeros tell ArrangePlates to leave the edges out.
    if (!HudFrame::GetSize(&vFrame.x, &vFrame.y))
        vFrame = {0.0f, 0.0f};
    XVector2f avMoves[kSlots];
    ArrangePlates(aPlates, kSlots, HudGameState::Get().GetCurrentGrub(), vFrame,
                  m_pTracker ? m_pTracker->m_AimMarks : nullptr,
                  m_pTracker ? uint32_t(HudGrubScreenData::kAimMarks) : 0u, avMoves, &m_PlateMemory);
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        Slot& r = m_aSlots[i];
        r.fShift = avMoves[i].x;
        r.fLift = avMoves[i].y;
        if (r.bNamePlaced)
        {
            const XVector3f p{r.vNamePos.x + r.fShift, r.vNamePos.y + r.fLift, r.vNamePos.z};
            r.fNameY = p.y;
            // Added to the height that Update set in this frame, so a second call without an
            // Update between would add the lift twice.
            r.fClassY += r.fLift;
            if (r.pNameBox)
                r.pNameBox->SetPosition(0, p);
            if (r.pClass && m_Behaviour == 0)
                r.pClass->SetPosition({p.x, r.fClassY, 0.0f});
            // The shadow stands at the place itself and the coloured layer at the slot's offset
            // from it. The height is the same for both.
            for (int l = 0; l < 2; ++l)
                if (HudTextView* pText = r.apName[l].get())
                    pText->SetPosition(l == 0 ? p : XVector3f{p.x + r.vLayerOffset.x, p.y, p.z + r.vLayerOffset.z});
        }
        if (r.bStatusPlaced)
        {
            const XVector3f p{r.vStatusPos.x + r.fShift, r.vStatusPos.y + r.fLift, r.vStatusPos.z};
            r.fStatusY = p.y;
            if (r.pStatusBox)
                r.pStatusBox->SetPosition(0, p);
            for (int l = 0; l < 2; ++l)
                if (HudTextView* pText = r.apStatus[l].get())
                    pText->SetPosition(l == 0 ? p : XVector3f{p.x + r.vLayerOffset.x, p.y, p.z + r.vLayerOffset.z});
        }
    }
}

// ---- the arrow ----

HudGrubArrow::~HudGrubArrow()
{
    Unload();
}

// Call it before LoadSettings, which can scale the arrow only once its view exists.
void HudGrubArrow::Load()
{
    m_Slide.Init(kSlideFrames);
    m_pArrow = HudViews::MakeMesh("GrubSelectArrow", kLayer);
    if (m_pArrow)
    {
        m_pArrow->SetVisible(true);
        m_pArrow->PlayClip("go", 1.0f);
        m_nTeamColour = m_pArrow->FindFloat("BouncingArrow_TeamColour", "TeamcolourNum");
    }
    m_bVisible = true;
}

void HudGrubArrow::Unload()
{
    m_nTeamColour = -1;
    m_pArrow.reset();
}

void HudGrubArrow::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "GrubArrowShow", &m_Slide.m_Shown);
    HudSettings::Read(pRoot, "GrubArrowHide", &m_Slide.m_Hidden);
    uint8_t uFrames = m_Slide.m_Frames;
    // Converted only when the setting was read, since the present count is already in frames as
    // the slide uses them.
    if (HudSettings::Read(pRoot, "GrubArrowSlideFrames", &uFrames))
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
    HudSettings::Read(pRoot, "GrubArrowSize", &m_Size);
    HudSettings::Read(pRoot, "GrubArrowBounce", &m_fBounceSpeed);
    if (m_pArrow)
        m_pArrow->SetScale({m_Size.x, m_Size.y, 1.0f});
}

void HudGrubArrow::Show(bool bAnimate)
{
    HudSlidingElement::Show(bAnimate);
    // A new team's turn: its colour, and the bounce from the start.
    const int32_t nTeam = HudGameState::Get().GetCurrentTeam();
    // The same team with the arrow still visible keeps its colour number and lets the bounce run
    // on.
    if (nTeam != m_nTeamShown || !m_bVisible)
    {
        m_nTeamShown = nTeam;
        m_uColourNum = HudMatchReadings::Get().GetTeamColourNum(nTeam);
        m_fGravity = 0.5f;
    }
}

void HudGrubArrow::Update(float)
{
    m_Slide.Step();
    const int32_t nGrub = HudGameState::Get().GetCurrentGrub();
    // With no grub to point at, the arrow is hidden and the bounce stands still, while the slide
    // above has already been stepped.
    if (nGrub < 0 || uint32_t(nGrub) >= HudGrubScreenData::kSlots || !m_pTracker)
    {
        SetViewsVisible(false, m_pArrow.get());
        return;
    }
    // The pull grows a little with each update and drops back to 0.5 once past 1.5, so successive
    // bounces differ in height.
    m_fGravity += kGravityStep;
    if (m_fGravity > 1.5f)
        m_fGravity = 0.5f;
    // Velocity changes first, then height: with a pull of 0.5, a velocity of 3 becomes 2.5 and
    // lifts the arrow by 2.5. The values are per update, so the pace follows the frame rate.
    m_fVelocity -= m_fGravity;
    m_fHeight += m_fVelocity;
    // On landing the height is put back to 0 and the velocity to the set bounce speed, so errors
    // do not add up from bounce to bounce.
    if (m_fHeight < 0.0f)
    {
        m_fHeight = 0.0f;
        m_fVelocity = m_fBounceSpeed;
    }
    const XVector2f v = m_Slide.Position();
    if (!m_pArrow)
        return;
    // Across, the arrow follows the grub itself and not a label pushed aside by a mark; upwards it
    // stands on the height that HudGrubName::Update last stored.
    m_pArrow->SetPosition({m_pTracker->m_ScreenPos[nGrub].x + v.x,
                           HudMatchReadings::Get().GetNameLabelHeight() + v.y + m_fHeight, -6.0f});
    SetViewsVisible(!m_Slide.IsHidden(), m_pArrow.get());
    m_pArrow->SetFloat(m_nTeamColour, static_cast<float>(m_uColourNum));
}
