/*
 * Shows a panel with one row per team, holding the name and a bar for each grub laid end to end,
 * and animates it as health changes. Health, names and voice state come through a replaceable
 * TeamHealthSource. Update advances the slides, lets talking players bring the panel in, runs one
 * step of the state machine and then has Draw copy the result into the views. The states work on
 * shared data: m_aOrder lists the teams from top to bottom, its first m_nRows entries being the
 * rows still counted, and each bar keeps a drawn and a target value and position. PostLoad sets up
 * that data and has to run before the states mean anything.
 */
#include "grubs/InGame/HudTeamHealth.h"

#include <algorithm>
#include <cmath>

#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

// ---- the source ----

namespace
{
TeamHealthSource g_DefaultSource;
TeamHealthSource* g_pSource = &g_DefaultSource;

// Turns bytes in the order R, G, B, A into one ARGB value: {1, 2, 3, 4} becomes 0x04010203.
uint32_t Pack(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// The UTF-8 prefix of at most n bytes that ends on a character boundary.
std::string Prefix(const std::string& s, size_t n)
{
    // Steps back while the first byte left out continues a character. Cutting a two-byte character
    // at n = 1 therefore gives 0, not half of it.
    while (n > 0 && n < s.size() && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}
} // namespace

// The pointer is kept without taking ownership, so the source must outlive its use here. Null
// brings back the default source.
void TeamHealthSource::Set(TeamHealthSource* pSource)
{
    g_pSource = pSource ? pSource : &g_DefaultSource;
}

TeamHealthSource& TeamHealthSource::Get()
{
    return *g_pSource;
}

// Limited to kRows because the panel's per-team arrays have that size.
uint32_t TeamHealthSource::GetTeamCount()
{
    const uint32_t n = MatchSpec::GetNumTeams();
    return n < HudTeamHealth::kRows ? n : HudTeamHealth::kRows;
}

// Limited to kBars, as a grub's index is also its bar's index. Without a tracker there are no
// grubs.
uint32_t TeamHealthSource::GetGrubCount()
{
    const GrubTracker* p = GrubTracker::GetInstance();
    const uint32_t n = p ? p->GetCount() : 0;
    return n < HudTeamHealth::kBars ? n : HudTeamHealth::kBars;
}

// Callers treat a negative team as "belongs to no row".
int32_t TeamHealthSource::GetGrubTeam(uint32_t uGrub)
{
    const GrubTracker* p = GrubTracker::GetInstance();
    return p ? p->GetGrubTeam(int32_t(uGrub)) : -1;
}

// Grubs out of play and negative values count as 0, which lets TeamTotal add the result as
// unsigned.
int32_t TeamHealthSource::GetGrubHealth(uint32_t uGrub)
{
    const GrubTracker* p = GrubTracker::GetInstance();
    if (!p || !p->IsGrubInPlay(int32_t(uGrub)))
        return 0;
    const int32_t n = p->GetGrubHealth(int32_t(uGrub));
    return n > 0 ? n : 0;
}

std::string TeamHealthSource::GetTeamName(uint32_t uTeam)
{
    // The XString must stay alive until its characters have been copied into the returned string.
    const XString s = MatchSpec::GetTeamDisplayName(uTeam);
    const char* psz = s;
    return psz ? psz : "";
}

uint32_t TeamHealthSource::GetTeamColourIndex(uint32_t uTeam)
{
    return MatchSpec::GetTeamColourIndex(uTeam);
}

// The default source reports no voice activity, so with it the panel is not brought in by talking.
bool TeamHealthSource::IsTalking(uint32_t, bool* pbSpeaking)
{
    *pbSpeaking = false;
    return false;
}

uint32_t TeamHealthSource::GetTime()
{
    TaskMan* p = TaskMan::GetInstance();
    return p ? p->GetTime() : 0;
}

// ---- the panel ----

float HudTeamHealth::BarLength(float fValue, float fScale, float fBarWidth)
{
    // Written as a negation so that a NaN scale also ends here.
    if (!(fScale > 0.0f))
        return 0.0f;
    // The result is half the drawn length. With a scale of 300 and a width of 80, a health of 150
    // gives 40; a health of 1 would give about 0.27 and is raised to 1.5 so a living grub stays
    // visible.
    const float f = fValue * fBarWidth / fScale;
    return fValue != 0.0f && f < 1.5f ? 1.5f : f;
}

// A parabola that is 0 at t = 0 and t = B and peaks at m halfway. For m = 6 and B = 10, t = 5
// gives -6 + 12 = 6.
float HudTeamHealth::BounceAt(float m, float B, float t)
{
    return -4.0f * m / (B * B) * t * t + 4.0f * m / B * t;
}

HudTeamHealth::~HudTeamHealth()
{
    Unload();
}

void HudTeamHealth::Load()
{
    // The panel's slide counts the distance from view: 0 is fully in and m_uPanelFrames fully out.
    // The rows' slides run the other way, with 0 out and uFrames in.
    m_uPanelTarget = m_uPanelCurrent = m_uPanelFrames;
    m_bPanelShown = false;
    m_bHealthChanged = false;
    for (Slide& s : m_aRowSlide)
        s.uTarget = s.uCurrent = 0;
    const char* c_pszLayer = "PostProcess:Hud2";
    for (uint32_t r = 0; r < kRows; ++r)
    {
        m_apBacking[r] = HudViews::MakeMesh("TeamHealthBacking", c_pszLayer);
        m_apName[r] = HudViews::MakeText("Font", c_pszLayer);
        m_apChat[r] = HudViews::MakeMesh("FEPlayerChatActive", c_pszLayer);
        m_apSpeech[r] = HudViews::MakeMesh("FEPlayerSpeechBubble", c_pszLayer);
        // A failed view does not stop loading; later code checks the pointers one by one.
        QOR_CHECK(m_apBacking[r] && m_apName[r] && m_apChat[r] && m_apSpeech[r], "XSUCCEEDED(result)");
        if (m_apBacking[r])
        {
            m_apBacking[r]->SetVisible(false);
            m_apBacking[r]->PoseClip("Height", 0.16f);
        }
        if (m_apName[r])
        {
            if (m_apName[r]->NeedsLayout())
                m_apName[r]->UpdateLayout();
            m_apName[r]->SetScale({12.0f, 12.0f, 12.0f});
            m_apName[r]->SetVisible(false);
        }
        for (HudMeshView* p : {m_apChat[r].get(), m_apSpeech[r].get()})
            if (p)
            {
                p->SetScale({0.3f, 0.3f, 0.3f});
                p->SetVisible(false);
            }
    }
    for (uint32_t b = 0; b < kBars; ++b)
    {
        m_apBar[b] = HudViews::MakeMesh("TeamHealthBar", c_pszLayer);
        QOR_CHECK(m_apBar[b] != nullptr, "XSUCCEEDED(result)");
        if (!m_apBar[b])
            continue;
        m_apBar[b]->SetVisible(false);
        m_apBar[b]->PoseClip("Height", 0.1f);
        static const char* const c_apszTint[4] = {"TintR", "TintG", "TintB", "TintA"};
        // The tint parameters are looked up once here and reused by Draw.
        for (int i = 0; i < 4; ++i)
            m_anBarTint[b][i] = m_apBar[b]->FindFloat("TeamBar", c_apszTint[i]);
    }
    m_nCounter = 0;
    m_eState = kState_EntryCheck;
    m_bVisible = false;
}

void HudTeamHealth::Unload()
{
    for (uint32_t r = 0; r < kRows; ++r)
    {
        m_apName[r].reset();
        m_apBacking[r].reset();
        m_apChat[r].reset();
        m_apSpeech[r].reset();
    }
    for (auto& p : m_apBar)
        p.reset();
}

// Adds up the grubs of one team by walking all bars' grubs, so the result follows the source at
// the moment of the call.
uint32_t HudTeamHealth::TeamTotal(uint32_t uTeam)
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    uint32_t uTotal = 0;
    const uint32_t uGrubs = rSource.GetGrubCount();
    for (uint32_t g = 0; g < uGrubs; ++g)
        if (rSource.GetGrubTeam(g) == int32_t(uTeam))
            uTotal += uint32_t(rSource.GetGrubHealth(g));
    return uTotal;
}

uint32_t HudTeamHealth::LargestTotal()
{
    uint32_t uMax = 0;
    for (uint32_t t = 0; t < m_nTeams; ++t)
        uMax = std::max(uMax, TeamTotal(t));
    return uMax;
}

// Bars past the current grub count have no team and return -1.
int32_t HudTeamHealth::BarTeam(uint32_t uBar)
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    return uBar < rSource.GetGrubCount() ? rSource.GetGrubTeam(uBar) : -1;
}

// Counts from the bottom, so the last row keeps its place and the others close up towards it when
// m_nRows shrinks. With a panel height of h, four rows sit at 0, -3.5h, -7h and -10.5h; three rows
// at -3.5h, -7h and -10.5h.
float HudTeamHealth::SlotOffset(uint32_t uRow) const
{
    return -3.5f * m_vPanelSize.y * (float(uRow) + 4.0f - float(m_nRows));
}

// The square eases the motion: halfway through its frames the panel is a quarter of the way out.
// m_uPanelFrames must not be 0, which LoadSettings sees to.
float HudTeamHealth::PanelY() const
{
    const float f = float(m_uPanelCurrent) / float(m_uPanelFrames);
    return m_vShow.y + (m_vHide.y - m_vShow.y) * f * f;
}

// 1 means the row is fully in, 0 fully out. A slide without frames counts as in.
float HudTeamHealth::RowFraction(uint32_t uTeam) const
{
    const Slide& s = m_aRowSlide[uTeam];
    return s.uFrames ? float(s.uCurrent) / float(s.uFrames) : 1.0f;
}

// A full bar is twice m_vBarSize.x long, so this start centres the widest name and a full bar
// together on m_vShow.x.
float HudTeamHealth::BarX0() const
{
    return m_vShow.x + 0.5f * m_fNameWidth - m_vBarSize.x;
}

// bTargets chooses between the health to come and the health drawn now; bIntoTargetSlots chooses
// which position receives the result. Bars follow each other in grub order within their team's
// row. It relies on m_fNameWidth and m_fScale being current.
void HudTeamHealth::LayOut(bool bTargets, bool bIntoTargetSlots)
{
    float ax[kRows];
    for (float& x : ax)
        x = BarX0();
    const uint32_t uGrubs = TeamHealthSource::Get().GetGrubCount();
    for (uint32_t b = 0; b < uGrubs; ++b)
    {
        const int32_t t = BarTeam(b);
        // ax has kRows entries, so a grub with no team or one beyond the rows must be skipped.
        if (t < 0 || uint32_t(t) >= kRows)
            continue;
        Bar& r = m_aBar[b];
        (bIntoTargetSlots ? r.fTargetSlot : r.fSlot) = ax[t];
        const float fValue = bTargets ? r.fTarget : r.fDrawn;
        // Doubled because BarLength gives half lengths. With a scale of 150 and a width of 60,
        // grubs of 100 and 50 get 40 and 20, so the second starts 80 after the first and the row
        // is 120 long. A bar at 0 takes no space.
        if (fValue != 0.0f)
            ax[t] += 2.0f * std::max(BarLength(fValue, m_fScale, m_vBarSize.x), 1.5f);
    }
}

// Shortens names that are too wide and finds the common name width that BarX0 and the icon column
// build on.
void HudTeamHealth::LayOutNames()
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    float fWidest = 0.0f;
    for (uint32_t t = 0; t < m_nTeams; ++t)
    {
        HudTextView* p = m_apName[t].get();
        std::string name = rSource.GetTeamName(t);
        if (p)
        {
            p->SetText(name.c_str());
            float w = p->GetScaledWidth();
            if (w > kNameWidthLimit)
            {
                // The longest start of the name that still fits with the
                // three dots after it (at least the dots alone).
                for (size_t n = name.size(); n-- > 0;)
                {
                    // Prefix may step back over a split character, so neighbouring values of n can
                    // give the same cut.
                    const std::string cut = Prefix(name, n) + "...";
                    p->SetText(cut.c_str());
                    w = p->GetScaledWidth();
                    if (w <= kNameWidthLimit || n == 0)
                    {
                        name = cut;
                        break;
                    }
                }
                QOR_CHECK(w <= kNameWidthLimit + 2.0f, "m_team_names[uTeamIndex]->GetWidth() <= kNameWidth_Limit + 2");
            }
            fWidest = std::max(fWidest, std::min(w, kNameWidthLimit));
            const uint32_t uIndex = rSource.GetTeamColourIndex(t);
            QOR_CHECK(uIndex < TeamColours::kTeamColourCount, "uTeamColourIndex < kTeamColourCount");
            // An index out of range falls back to the colour entry at kTeamColourCount.
            const uint32_t uRow = uIndex < TeamColours::kTeamColourCount ? uIndex : TeamColours::kTeamColourCount;
            p->SetGradient(Pack(TeamColours::GetColourLight(uRow)), Pack(TeamColours::GetColourDark(uRow)));
            p->SetVisible(false);
        }
        m_astrName[t] = name;
    }
    // Leaves 5 units beyond the widest name.
    m_fNameWidth = fWidest + 5.0f;
}

// Puts the counted rows straight at their places for the current panel and row slides. This
// overwrites whatever a stepwise motion had reached, so states that move rows gradually do not
// call it.
void HudTeamHealth::RecomputePositions()
{
    const float fPanel = PanelY();
    for (uint32_t i = 0; i < m_nRows; ++i)
    {
        const int32_t t = m_aOrder[i];
        const float r = RowFraction(uint32_t(t));
        // A row still sliding is offset by the square of what is left: half in means a quarter of
        // m_fRowDistance away.
        m_afRowY[t] = fPanel + SlotOffset(i) + (1.0f - r) * (1.0f - r) * m_fRowDistance;
    }
}

void HudTeamHealth::LoadSettings(const Script::Datum* pRoot)
{
    uint8_t uFrames = m_uPanelFrames;
    // PanelY divides by this count, so 0 becomes 1.
    if (HudSettings::Read(pRoot, "TeamHealthSlideFrames", &uFrames))
        m_uPanelFrames = uFrames ? uFrames : 1;
    HudSettings::Read(pRoot, "TeamHealthShowPos", &m_vShow);
    HudSettings::Read(pRoot, "TeamHealthHidePos", &m_vHide);
    for (Slide& s : m_aRowSlide)
    {
        s.uFrames = 30;
        s.uTarget = s.uCurrent = 0;
    }
    // Rows slide over the same distance as the whole panel, so this has to follow the reading of
    // both positions.
    m_fRowDistance = m_vHide.y - m_vShow.y;
    HudSettings::Read(pRoot, "TeamHealthPanelSize", &m_vPanelSize);
    HudSettings::Read(pRoot, "TeamHealthHbarPos", &m_vBarPos);
    HudSettings::Read(pRoot, "TeamHealthHbarSize", &m_vBarSize);
    HudSettings::Read(pRoot, "TeamHealthNamePos", &m_vNamePos);
    HudSettings::Read(pRoot, "TeamHealthNameSize", &m_vNameSize);
    HudSettings::Read(pRoot, "TeamHealthGainPerFrame", &m_fGain);
    HudSettings::Read(pRoot, "TeamHealthDropFrames", &m_nDropFrames);
    HudSettings::Read(pRoot, "TeamHealthBounceFrames", &m_nBounceFrames);
    HudSettings::Read(pRoot, "TeamHealthBounceHeightFraction", &m_fBounceFraction);
    HudSettings::Read(pRoot, "TeamHealthBounceHeightOffset", &m_fBounceOffset);
    // Motions of 0 frames would divide by 0.
    m_nDropFrames = std::max(m_nDropFrames, 1);
    m_nBounceFrames = std::max(m_nBounceFrames, 1);
    // Comes last because the layout uses the sizes and the row frame counts read or set above.
    PostLoad();
}

// Takes teams, scale and bars afresh from the source and puts everything at rest, with no
// animation and the panel out. The steps depend on each other: the scale and name width come
// first, then the bar positions, then the row order and slides.
void HudTeamHealth::PostLoad()
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    m_nTeams = m_nRows = rSource.GetTeamCount();
    // The healthiest team's row fills the full bar length, and the others are drawn in proportion.
    m_fScale = float(LargestTotal());
    for (uint32_t b = 0; b < kBars; ++b)
    {
        const float f = b < rSource.GetGrubCount() ? float(rSource.GetGrubHealth(b)) : 0.0f;
        m_aBar[b].fDrawn = m_aBar[b].fTarget = f;
    }
    for (uint32_t t = 0; t < kRows; ++t)
        m_aOrder[t] = int32_t(t);
    LayOutNames();
    LayOut(false, false);
    // Equal positions mean that there is no motion pending.
    for (Bar& r : m_aBar)
        r.fTargetSlot = r.fSlot;
    // One sort pass, then each row in when its team still has health.
    for (uint32_t i = 0; i + 1 < m_nRows; ++i)
        if (TeamTotal(uint32_t(m_aOrder[i])) < TeamTotal(uint32_t(m_aOrder[i + 1])))
            std::swap(m_aOrder[i], m_aOrder[i + 1]);
    for (uint32_t t = 0; t < kRows; ++t)
    {
        Slide& s = m_aRowSlide[t];
        // Rows are put fully in or out at once; a team with no health starts out and EntryCheck
        // can then drop it.
        s.uTarget = s.uCurrent = (t < m_nTeams && TeamTotal(t) > 0) ? s.uFrames : 0;
    }
    m_uPanelTarget = m_uPanelCurrent = m_uPanelFrames;
    m_bPanelShown = false;
    m_eState = kState_EntryCheck;
    m_bBarsShown = false;
    RecomputePositions();
    SetAllVisible(false);
}

// Sets the slide in motion; the views themselves become visible in Draw once the panel has left
// its outermost position.
void HudTeamHealth::Show(bool bAnimate)
{
    // The HUD starts before the round's grubs are in play: with no health
    // to measure then, the rows and the bars' scale are taken again as the
    // panel first comes up.
    if (m_fScale <= 0.0f && !m_bPanelShown)
        PostLoad();
    m_bShown = true;
    m_bHideWhenChatEnds = false;
    m_uPanelTarget = 0;
    if (!bAnimate)
        m_uPanelCurrent = 0;
    // A panel that already counts as shown is just sent back in, without restarting the state
    // machine.
    if (m_bPanelShown)
        return;
    m_bBarsShown = true;
    // Starting at EntryCheck keeps the rows moving with the panel and holds back health changes
    // until it is fully in, so the player sees them happen.
    if (m_uPanelCurrent != 0)
        m_eState = kState_EntryCheck;
    else
        RecomputePositions();
    m_bPanelShown = true;
}

// m_bTalking is the value found by the latest Update.
void HudTeamHealth::Hide(bool bAnimate)
{
    m_bShown = false;
    m_bHideWhenChatEnds = false;
    if (!bAnimate)
    {
        m_uPanelTarget = m_uPanelCurrent = m_uPanelFrames;
        RecomputePositions();
    }
    else if (m_bTalking)
    {
        // The panel stays while a player talks; it goes when the talking
        // ends.
        m_bHideWhenChatEnds = true;
        // Returns with m_bPanelShown still set, so Update does not take the panel for hidden and
        // call Show again.
        return;
    }
    else
        m_uPanelTarget = m_uPanelFrames;
    m_bPanelShown = false;
}

// A loss sets the bar's new target; a gain is reported as a change but its target is left for
// GainCheck. With 100 drawn and a health of 120 this returns true while fTarget stays as it was.
bool HudTeamHealth::CompareHealth()
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    bool bChanged = false;
    const uint32_t uGrubs = rSource.GetGrubCount();
    for (uint32_t b = 0; b < uGrubs; ++b)
    {
        const float h = float(rSource.GetGrubHealth(b));
        if (h != m_aBar[b].fDrawn)
        {
            bChanged = true;
            if (h < m_aBar[b].fDrawn)
                m_aBar[b].fTarget = h;
        }
    }
    m_bHealthChanged = bChanged;
    return bChanged;
}

// Handles one state per call. The usual round is entry check, health check, drop, bounce, gain,
// sort, settle and wait, with detours for closing up and for moving rows.
void HudTeamHealth::StepState()
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    const uint32_t uGrubs = rSource.GetGrubCount();
    switch (m_eState)
    {
    case kState_EntryCheck:
    {
        RecomputePositions();
        if (m_nRows == 0)
        {
            // Without rows there is nothing to close up, so it just waits for the panel to be
            // fully in.
            if (m_uPanelCurrent == 0)
                m_eState = kState_CheckHealth;
            break;
        }
        // Looking at the last row is enough because sorting moves the lowest totals down. Several
        // empty rows are removed one at a time, with a return to this state after each closing up.
        const int32_t t = m_aOrder[m_nRows - 1];
        if (m_aRowSlide[t].uCurrent != 0)
        {
            if (m_uPanelCurrent == 0)
                m_eState = kState_CheckHealth;
        }
        else
        {
            // The team stays in m_aOrder past the counted part, and SlotOffset now gives lower
            // places to the rows that remain.
            --m_nRows;
            m_eState = kState_ClosingUp;
        }
        break;
    }
    case kState_ClosingUp:
    {
        bool bMoved = false;
        const float fPanel = PanelY();
        for (uint32_t i = 0; i < m_nRows; ++i)
        {
            const int32_t t = m_aOrder[i];
            const float r = RowFraction(uint32_t(t));
            const float fTarget = fPanel + SlotOffset(i) + (1.0f - r) * (1.0f - r) * m_fRowDistance;
            // Rows move down by at most 2 units a step, so a gap of 14 closes in 7 steps. The min
            // keeps a row from passing its place.
            if (m_afRowY[t] > fTarget)
            {
                m_afRowY[t] -= std::min(2.0f, m_afRowY[t] - fTarget);
                bMoved = true;
            }
        }
        if (!bMoved)
            m_eState = kState_EntryCheck;
        break;
    }
    case kState_CheckHealth:
        if (CompareHealth())
        {
            m_bBarsShown = true;
            // Works out where the bars will stand once the losses are taken, without moving them
            // yet.
            LayOut(true, true);
            m_eState = kState_DropSetUp;
        }
        else
            m_eState = kState_Sort;
        break;
    case kState_DropSetUp:
    {
        const float D = float(m_nDropFrames);
        for (Bar& r : m_aBar)
        {
            // A shortened bar loses its length at once; what is animated is the bars behind it
            // moving up to close the gap.
            if (r.fDrawn > r.fTarget)
                r.fDrawn = r.fTarget;
            // The position follows a * n * n + c, which speeds up and arrives after D steps. From
            // 100 to 60 with D = 10, a is -0.4: step 5 gives 90 and step 10 gives 60.
            r.a = (r.fTargetSlot - r.fSlot) / (D * D);
            r.b = 0.0f;
            r.c = r.fSlot;
        }
        m_nCounter = 0;
        m_eState = kState_Drop;
        break;
    }
    case kState_Drop:
        ++m_nCounter;
        for (Bar& r : m_aBar)
            r.fSlot = float(m_nCounter * m_nCounter) * r.a + r.c;
        if (m_nCounter >= m_nDropFrames)
        {
            // The bounce: per row, the running largest swing of its bars so
            // far.
            const float B = float(m_nBounceFrames);
            float am[kRows] = {};
            for (uint32_t b = 0; b < kBars; ++b)
            {
                Bar& r = m_aBar[b];
                const int32_t t = BarTeam(b);
                float& m = am[t >= 0 && uint32_t(t) < kRows ? t : 0];
                // r.c still holds the position before the drop, so the distance must be taken
                // before r.c is overwritten below. A move of 40 with a fraction of 0.1 and an
                // offset of 1 gives a swing of 5.
                const float f = std::fabs(r.fTargetSlot - r.c) * m_fBounceFraction + m_fBounceOffset;
                // Taking the running maximum means a bar bounces at least as far as those before
                // it in its row.
                m = std::max(m, f);
                r.a = -4.0f * m / (B * B);
                r.b = 4.0f * m / B;
                r.c = r.fSlot;
            }
            m_nCounter = 0;
            m_eState = kState_Bounce;
        }
        break;
    case kState_Bounce:
        ++m_nCounter;
        // The same curve as BounceAt, added to the landing position; at the last step the two
        // terms cancel and the bar is back on r.c.
        for (Bar& r : m_aBar)
            r.fSlot = float(m_nCounter * m_nCounter) * r.a + float(m_nCounter) * r.b + r.c;
        if (m_nCounter >= m_nBounceFrames)
            m_eState = kState_GainCheck;
        break;
    case kState_GainCheck:
    {
        bool bRose = false;
        for (uint32_t b = 0; b < uGrubs; ++b)
        {
            const float h = float(rSource.GetGrubHealth(b));
            // Gains are picked up here, after the losses have played out, so the two do not
            // animate at the same time.
            if (h > m_aBar[b].fTarget || h > m_aBar[b].fDrawn)
            {
                bRose = bRose || h != m_aBar[b].fTarget;
                m_aBar[b].fTarget = h;
            }
        }
        // The scale can lag behind the largest total even if no bar rose just now, and then has to
        // grow as well.
        if (bRose || m_fScale < float(LargestTotal()))
        {
            m_bBarsShown = true;
            m_eState = kState_Gain;
        }
        else
            m_eState = kState_Sort;
        break;
    }
    case kState_Gain:
    {
        bool bMoved = false;
        const float fLargest = float(LargestTotal());
        // The scale catches up first and the bars grow afterwards. Within this state machine the
        // scale rises but does not fall, so lost health shows as a shorter row.
        if (m_fScale < fLargest)
        {
            m_fScale = std::min(m_fScale + m_fGain, fLargest);
            bMoved = true;
        }
        else
            for (Bar& r : m_aBar)
                if (r.fDrawn < r.fTarget)
                {
                    r.fDrawn = std::min(r.fDrawn + m_fGain, r.fTarget);
                    bMoved = true;
                }
        // Changed lengths or scale shift the bars behind, so positions are worked out again on
        // each step. The targets follow them, which leaves no motion for the next drop to replay.
        LayOut(false, false);
        for (Bar& r : m_aBar)
            r.fTargetSlot = r.fSlot;
        if (!bMoved)
            m_eState = kState_Sort;
        break;
    }
    case kState_Sort:
    {
        // Totals are taken once per visit so that the comparisons and the slides below use the
        // same numbers.
        for (uint32_t t = 0; t < kRows; ++t)
            m_auKey[t] = t < m_nTeams ? TeamTotal(t) : 0;
        bool bSwapped = false;
        // One pass of a bubble sort per visit; MoveRows animates it and returns here until no swap
        // is needed. Totals of 50, 80 and 100 become 80, 100, 50, then 100, 80, 50. Equal totals
        // keep their order.
        for (uint32_t i = 0; i + 1 < m_nRows; ++i)
            if (m_auKey[m_aOrder[i]] < m_auKey[m_aOrder[i + 1]])
            {
                std::swap(m_aOrder[i], m_aOrder[i + 1]);
                bSwapped = true;
            }
        if (bSwapped)
            m_eState = kState_MoveRows;
        else
        {
            // Once the order stands, a team without health starts to slide out. EntryCheck drops
            // its row after the slide has finished.
            for (uint32_t t = 0; t < m_nTeams; ++t)
                m_aRowSlide[t].uTarget = m_auKey[t] > 0 ? m_aRowSlide[t].uFrames : 0;
            m_eState = kState_Settle;
        }
        break;
    }
    case kState_MoveRows:
    {
        bool bMoved = false;
        for (uint32_t i = 0; i < m_nRows; ++i)
        {
            const int32_t t = m_aOrder[i];
            const float r = RowFraction(uint32_t(t));
            const float fTarget = m_vShow.y + SlotOffset(i) + (1.0f - r * r) * m_fRowDistance;
            const float d = fTarget - m_afRowY[t];
            if (d != 0.0f)
            {
                // At most 1.5 units a step in either direction; a row closer than that takes the
                // remaining distance.
                m_afRowY[t] += std::clamp(d, -1.5f, 1.5f);
                bMoved = true;
            }
        }
        if (!bMoved)
            m_eState = kState_Sort;
        break;
    }
    case kState_Settle:
    {
        bool bMoving = false;
        // Waits for the slides that Update steps, and keeps the rows following them meanwhile.
        for (uint32_t t = 0; t < m_nTeams; ++t)
            bMoving = bMoving || m_aRowSlide[t].uCurrent != m_aRowSlide[t].uTarget;
        if (bMoving)
            RecomputePositions();
        else
        {
            // The pause before the next round, measured on the source's clock.
            m_uDeadline = rSource.GetTime() + 1000;
            m_eState = kState_Wait;
        }
        break;
    }
    case kState_Wait:
    {
        // At rest means fully in or fully out with no motion due. A panel that starts to move ends
        // the pause early.
        const bool bAtRest = m_uPanelCurrent == m_uPanelTarget && (m_uPanelCurrent == 0 || m_uPanelCurrent == m_uPanelFrames);
        if (rSource.GetTime() <= m_uDeadline && bAtRest)
            break;
        // Records losses as targets; the result is not needed, since CheckHealth compares again
        // after EntryCheck.
        CompareHealth();
        m_eState = kState_EntryCheck;
        break;
    }
    }
}

// The chat and speech icons stay hidden even when bVisible is true; Draw decides about them from
// the voice state.
void HudTeamHealth::SetAllVisible(bool bVisible)
{
    for (uint32_t r = 0; r < kRows; ++r)
        for (HudMeshView* p : {m_apBacking[r].get(), m_apChat[r].get(), m_apSpeech[r].get()})
            if (p)
                p->SetVisible(bVisible && p != m_apChat[r].get() && p != m_apSpeech[r].get());
    for (uint32_t r = 0; r < kRows; ++r)
        if (m_apName[r])
            m_apName[r]->SetVisible(bVisible);
    for (auto& p : m_apBar)
        if (p)
            p->SetVisible(bVisible);
    m_bVisible = bVisible;
}

// Writes positions and visibility from the current state into the views without advancing any
// animation.
void HudTeamHealth::Draw()
{
    TeamHealthSource& rSource = TeamHealthSource::Get();
    const bool bOnScreen = m_uPanelCurrent != m_uPanelFrames;
    const float x0 = BarX0();
    for (uint32_t t = 0; t < kRows; ++t)
    {
        // A row drawn only while its team is counted and its slide not out.
        bool bCounted = false;
        for (uint32_t i = 0; i < m_nRows; ++i)
            bCounted = bCounted || m_aOrder[i] == int32_t(t);
        const bool bRow = bOnScreen && bCounted && m_aRowSlide[t].uCurrent != 0;
        const float y = m_afRowY[t];
        if (m_apName[t])
        {
            // Subtracting the width lines the names up at their right ends, next to the bars.
            m_apName[t]->SetPosition({x0 + m_vNamePos.x - m_apName[t]->GetScaledWidth(), y + m_vNamePos.y, 0.0f});
            m_apName[t]->SetScale({m_vNameSize.x, m_vNameSize.y, 1.0f});
            m_apName[t]->SetVisible(bRow);
        }
        if (m_apBacking[t])
        {
            m_apBacking[t]->SetPosition({m_vShow.x, y, 0.0f});
            m_apBacking[t]->SetVisible(bRow);
        }
        bool bSpeaking = false;
        // The source is asked just for rows being drawn; for the others bSpeaking stays false.
        const bool bChat = bRow && rSource.IsTalking(t, &bSpeaking);
        // Measured from the widest name, so the icons form one column whatever each name's length.
        const XVector3f vIcon{x0 + m_vNamePos.x - m_fNameWidth - 6.0f, y, 0.0f};
        if (m_apChat[t])
        {
            m_apChat[t]->SetPosition(vIcon);
            m_apChat[t]->SetVisible(bChat);
        }
        if (m_apSpeech[t])
        {
            m_apSpeech[t]->SetPosition(vIcon);
            // Both icons share one position, so the chat icon takes precedence.
            m_apSpeech[t]->SetVisible(bRow && !bChat && bSpeaking);
        }
    }
    for (uint32_t b = 0; b < kBars; ++b)
    {
        HudMeshView* p = m_apBar[b].get();
        if (!p)
            continue;
        const int32_t t = BarTeam(b);
        const Bar& r = m_aBar[b];
        // At a scale of 0 (no team has health left) no bar is drawn.
        const float fLength = BarLength(r.fDrawn, m_fScale, m_vBarSize.x);
        const bool bShow = m_bBarsShown && bOnScreen && t >= 0 && uint32_t(t) < m_nTeams &&
                           m_aRowSlide[t].uCurrent != 0 && r.fDrawn > 0.0f && fLength > 0.0f;
        p->SetVisible(bShow);
        if (!bShow)
            continue;
        // The clip takes hundredths: a half length of 40 gives (80 + 3) * 0.01 = 0.83.
        p->PoseClip("Width", (2.0f * fLength + 3.0f) * 0.01f);
        p->SetScale({2.0f * fLength, m_vBarSize.y, 1.0f});
        // fSlot is the bar's left end and the mesh is placed by its middle, hence the added half
        // length.
        p->SetPosition({r.fSlot + fLength + m_vBarPos.x, m_afRowY[t] + m_vBarPos.y, 0.0f});
        const uint32_t uIndex = rSource.GetTeamColourIndex(uint32_t(t));
        const float* pTint = TeamColours::GetBarTint(uIndex < TeamColours::kTeamColourCount ? uIndex
                                                                                           : TeamColours::kTeamColourCount);
        for (int i = 0; i < 4; ++i)
            p->SetFloat(m_anBarTint[b][i], pTint[i]);
    }
}

// The order matters: slides move first, talking may then change their targets, the state step
// reads the new values, and Draw shows the result in the same frame.
void HudTeamHealth::Update(float)
{
    if (m_uPanelCurrent < m_uPanelTarget)
        ++m_uPanelCurrent;
    else if (m_uPanelCurrent > m_uPanelTarget)
        --m_uPanelCurrent;
    for (Slide& s : m_aRowSlide)
        s.Step();

    // Voice: a talking player brings the panel in for as long as the
    // talking lasts.
    TeamHealthSource& rSource = TeamHealthSource::Get();
    m_bTalking = false;
    for (uint32_t t = 0; t < m_nTeams; ++t)
    {
        bool bSpeaking = false;
        m_bTalking = rSource.IsTalking(t, &bSpeaking) || bSpeaking || m_bTalking;
    }
    if (m_bTalking && !m_bPanelShown)
    {
        Show(true);
        // Set after Show, which clears this flag.
        m_bHideWhenChatEnds = true;
    }
    else if (!m_bTalking && m_bHideWhenChatEnds)
        Hide(true);

    StepState();
    // A panel on its way out is no longer moved by most states, so the rows are made to follow it
    // here.
    if (!m_bPanelShown && m_uPanelCurrent != m_uPanelFrames)
        RecomputePositions();
    Draw();
}
