/*
 * Tracks up to eight world objects that have left the view and draws for each an arrow at the
 * frame's border, with a distance label on a box. Update does the work in two passes: it matches
 * candidates by handle to the entries below m_nCount, then ages each entry, places its arrow
 * through PlaceFor and writes its label. An entry's handle and counter may move to another slot,
 * while the arrow, text and box stay with theirs. Load puts the text size back to its default, so
 * LoadSettings has to follow it, and Update does nothing until Show is called after Load.
 */
#include "grubs/InGame/HudTrackerArrows.h"

#include <cmath>
#include <cstdio>

#include "grubs/Hud/HudDefs.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudToWorld.h"
#include "grubs/World/ActivityMan.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
} // namespace

// The line from the centre leaves through a side when |d.x| * H > d.y * W, otherwise through the
// top; the bottom is never chosen. In a 1280 x 720 frame with an inset of 10, d = (100, 200)
// compares 72000 with 256000 and takes the top: edge point (820, 720), arrow (815, 710). A d.x of
// 0 needs a positive d.y, or the division is by zero.
HudTrackerArrows::Place HudTrackerArrows::PlaceFor(const XVector2f& d, float W, float H, const XVector2f& a)
{
    Place r;
    const bool bTop = !(d.x > 0.0f ? d.x * H > d.y * W : d.x * H < -W * d.y);
    if (bTop)
    {
        r.vArrow = {W / 2.0f + (H / 2.0f - a.y) * d.x / d.y, H - a.y};
        r.vEdge = {W / 2.0f + (H / 2.0f) * d.x / d.y, H};
    }
    else if (d.x > 0.0f)
    {
        r.vArrow = {W - a.x, H / 2.0f + (W / 2.0f - a.x) * d.y / d.x};
        r.vEdge = {W, H / 2.0f + (W / 2.0f) * d.y / d.x};
    }
    else
    {
        // d.x is negative here, so the minus sign keeps an object above the centre in the upper
        // half of the border.
        r.vArrow = {a.x, H / 2.0f - (W / 2.0f - a.x) * d.y / d.x};
        r.vEdge = {0.0f, H / 2.0f - (W / 2.0f) * d.y / d.x};
    }
    // With x as the first argument the angle is measured from straight up: up gives pi, right pi /
    // 2, left 3 pi / 2, and zero belongs to straight down.
    r.fRotation = kPi - std::atan2(d.x, d.y);
    return r;
}

HudTrackerArrows::~HudTrackerArrows()
{
    Unload();
}

void HudTrackerArrows::Load()
{
    m_fTextSize = 10.0f;
    m_nCount = 0;
    m_bShownFlag = 0;
    m_pBoxes = HudViews::MakeSprites("HudNameBox", "PostProcess:Hud");
    QOR_CHECK(m_pBoxes != nullptr, "XSUCCEEDED(hRes)");
    if (m_pBoxes)
    {
        // The set is drawn only while a box shows (see ShowBoxes).
        m_pBoxes->SetSpriteCount(kMaxEntries);
        m_pBoxes->SetVisible(false);
        for (uint32_t i = 0; i < kMaxEntries; ++i)
        {
            m_pBoxes->SetFrame(i, 0);
            m_pBoxes->SetColour(i, HudDefs::kBoxColour);
            // Reset replaces this at the end of Load with a size derived from the text size: 11 by
            // 6 for a text size of 10.
            m_pBoxes->SetSize(i, {7.0f, 5.0f});
            m_pBoxes->SetEnabled(i, false);
        }
    }
    for (Entry& e : m_aEntry)
    {
        e.pArrow = HudViews::MakeMesh("GrubsOffScreenArrow", "PostProcess:Hud");
        QOR_CHECK(e.pArrow != nullptr, "Failed to create mesh instance");
        if (e.pArrow)
        {
            e.pArrow->SetVisible(true);
            e.pArrow->SetPosition({0.0f, 0.0f, 0.0f});
            e.pArrow->SetRotation({0.0f, 0.0f, 0.0f});
            e.pArrow->SetScale({0.5f, 0.5f, 0.5f});
            e.nColour = e.pArrow->FindFloat("TeamColour3", "TeamcolourNum");
        }
        e.Handle = TrackableHandle();
        e.pText = HudViews::MakeText("Font", "PostProcess:Hud");
        QOR_CHECK(e.pText != nullptr, "XSUCCEEDED(hRes)");
        if (e.pText)
        {
            if (e.pText->NeedsLayout())
                e.pText->UpdateLayout();
            e.pText->SetVisible(false);
            e.pText->SetScale({m_fTextSize, m_fTextSize, m_fTextSize});
            e.pText->SetPosition({0.0f, 0.0f, 0.0f});
        }
    }
    // The arrows wait unseen until their objects have been outside a while.
    Reset();
}

void HudTrackerArrows::Unload()
{
    for (Entry& e : m_aEntry)
    {
        e.pArrow.reset();
        e.pText.reset();
        e.nColour = -1;
        e.Handle = TrackableHandle();
    }
    m_pBoxes.reset();
}

// Forgets the tracked objects but leaves m_bShownFlag alone, so a display that is up starts
// counting again from 0.
void HudTrackerArrows::Reset()
{
    m_nCount = 0;
    HideBoxes();
    for (uint32_t i = 0; i < kMaxEntries; ++i)
    {
        Entry& e = m_aEntry[i];
        if (e.pArrow)
            e.pArrow->SetVisible(false);
        e.nFade = 0;
        e.Handle = TrackableHandle();
        if (e.pText)
        {
            e.pText->SetScale({m_fTextSize, m_fTextSize, m_fTextSize});
            e.pText->SetVisible(false);
        }
        if (m_pBoxes)
        {
            m_pBoxes->SetEnabled(i, false);
            m_pBoxes->SetSize(i, {m_fTextSize + 1.0f, m_fTextSize / 2.0f + 1.0f});
        }
    }
}

void HudTrackerArrows::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "TrackerArrowSize", &m_vArrowSize);
    HudSettings::Read(pRoot, "TrackerTextSize", &m_fTextSize);
    HudSettings::Read(pRoot, "TrackerTextOffset", &m_vTextOffset);
    // Update reads the arrow size and text offset afresh, but a new text size reaches the texts
    // and boxes only through Reset.
    Reset();
}

void HudTrackerArrows::PostLoad()
{
    Reset();
}

void HudTrackerArrows::Show(bool)
{
    m_bShown = true;
    m_bShownFlag = 1;
}

// Handles and counters survive, so after the next Show an object still outside goes on from its
// old count.
void HudTrackerArrows::Hide(bool)
{
    m_bShown = false;
    if (!m_bShownFlag)
        return;
    m_bShownFlag = 0;
    for (uint32_t i = 0; i < kMaxEntries; ++i)
        HideEntry(i);
    HideBoxes();
}

void HudTrackerArrows::HideBoxes()
{
    // Cleared together with the view, so that the next Update with an arrow to show sees a
    // difference and turns the set on again.
    m_bBoxesShown = false;
    if (m_pBoxes)
        m_pBoxes->SetVisible(false);
}

void HudTrackerArrows::HideEntry(uint32_t i)
{
    if (m_aEntry[i].pArrow)
        m_aEntry[i].pArrow->SetVisible(false);
    if (m_aEntry[i].pText)
        m_aEntry[i].pText->SetVisible(false);
    if (m_pBoxes)
        m_pBoxes->SetEnabled(i, false);
}

// Needs i < m_nCount; with no entries uLast would wrap. Update walks downwards, so an entry moved
// into i has already had its turn in that pass: it stays hidden for the rest of it and shows again
// at the next update if its object is still outside.
void HudTrackerArrows::RemoveEntry(uint32_t i)
{
    HideEntry(i);
    const uint32_t uLast = m_nCount - 1;
    if (i != uLast)
    {
        // The last entry's state moves into the freed place; the instances
        // stay with their slots, so the moved one is drawn afresh.
        m_aEntry[i].nFade = m_aEntry[uLast].nFade;
        m_aEntry[i].Handle = m_aEntry[uLast].Handle;
        HideEntry(uLast);
    }
    m_aEntry[uLast].nFade = 0;
    m_aEntry[uLast].Handle = TrackableHandle();
    --m_nCount;
}

void HudTrackerArrows::GetCandidates(std::vector<TrackableHandle>* pHandles)
{
    ActivityMan* pActivities = ActivityMan::GetInstance();
    if (!pActivities)
        return;
    uint32_t uCount = 0;
    const TrackableHandle* p = pActivities->GetActivityOwners(kMinInterest, &uCount);
    // The handles are copied, so the caller's list does not depend on the manager's table
    // afterwards.
    if (p)
        pHandles->assign(p, p + uCount);
}

bool HudTrackerArrows::ReadPosition(TrackableHandle h, XVector2f* pPos)
{
    TrackableValue Value;
    if (!Value.Peek(h, PropertyCode::Pos2) || Value.GetType() != TrackableValue::kt_Vector2)
        return false;
    Value.GetVector2(pPos->x, pPos->y);
    return true;
}

bool HudTrackerArrows::GetFrame(float* pfWidth, float* pfHeight)
{
    return HudFrame::GetSize(pfWidth, pfHeight);
}

bool HudTrackerArrows::GetView(XVector2f* pMin, XVector2f* pMax)
{
    float W = 0.0f, H = 0.0f;
    if (!GetFrame(&W, &H))
        return false;
    // The frame's corners are translated in place from HUD to world coordinates, giving the bounds
    // that Update tests positions against.
    XVector2f aCorners[2] = {{0.0f, 0.0f}, {W, H}};
    if (!HudToWorldTranslate(2, aCorners))
        return false;
    *pMin = aCorners[0];
    *pMax = aCorners[1];
    return true;
}

bool HudTrackerArrows::Project(const XVector2f& vWorld, XVector2f* pHud)
{
    XVector3f v;
    // Objects are taken to lie on the plane z = 0, and the depth of the result is dropped.
    if (!HudFrame::ProjectWorld({vWorld.x, vWorld.y, 0.0f}, &v))
        return false;
    *pHud = {v.x, v.y};
    return true;
}

void HudTrackerArrows::Update(float)
{
    if (!m_bShownFlag)
        return;
    XVector2f vMin, vMax;
    float W = 0.0f, H = 0.0f;
    if (!GetView(&vMin, &vMax) || !GetFrame(&W, &H))
        return;
    const XVector2f C = {(vMin.x + vMax.x) * 0.5f, (vMin.y + vMax.y) * 0.5f};
    // An object below the view counts only if it is also past the left or right side. This keeps
    // PlaceFor from getting a d.x of 0 with a negative d.y.
    auto Outside = [&](const XVector2f& p) { return p.x < vMin.x || p.x > vMax.x || p.y > vMax.y; };

    bool abSeen[kMaxEntries] = {};
    std::vector<TrackableHandle> Candidates;
    GetCandidates(&Candidates);
    // Runs from the end of the list, so later candidates get the free slots first.
    for (size_t k = Candidates.size(); k-- > 0 && m_nCount <= kMaxEntries;)
    {
        const TrackableHandle h = Candidates[k];
        XVector2f p;
        if (!ReadPosition(h, &p) || !Outside(p))
            continue;
        uint32_t i = 0;
        // A handle listed twice finds its own entry the second time and takes no second slot.
        while (i < m_nCount && m_aEntry[i].Handle.GetHandle() != h.GetHandle())
            ++i;
        if (i == m_nCount)
        {
            // Goes on instead of stopping, because a candidate further on may already have an
            // entry that must be marked as seen.
            if (m_nCount == kMaxEntries)
                continue;
            m_aEntry[i].nFade = 0;
            m_aEntry[i].Handle = h;
            ++m_nCount;
        }
        abSeen[i] = true;
    }
    for (uint32_t i = m_nCount; i < kMaxEntries; ++i)
        HideEntry(i);

    HudGameState& rState = HudGameState::Get();
    const int32_t nTeam = rState.GetCurrentTeam();
    bool bAnyShown = false;
    for (uint32_t n = m_nCount; n-- > 0;)
    {
        Entry& e = m_aEntry[n];
        // Not seen means gone from the list, without a position or back in view. The arrow goes at
        // once, but the slot is held while the counter falls: from 255 it is freed at the ninth
        // update, when 15 is left. An object that leaves the view again before that resumes from
        // the remaining count.
        if (!abSeen[n])
        {
            const int32_t nWas = e.nFade;
            e.nFade -= 30;
            HideEntry(n);
            if (nWas <= 30)
                RemoveEntry(n);
            continue;
        }
        XVector2f p;
        if (!ReadPosition(e.Handle, &p) || !Outside(p))
        {
            RemoveEntry(n);
            continue;
        }
        const int32_t nWas = e.nFade;
        e.nFade += 20;
        // Tests the count before this update's step: it runs 0, 20, 40 and reaches 240 at the 13th
        // update, which is the first to show the arrow.
        if (nWas >= 236)
        {
            bAnyShown = true;
            e.nFade = 255;
            if (e.pArrow)
                e.pArrow->SetVisible(true);
            if (e.pText)
                e.pText->SetVisible(true);
            if (m_pBoxes)
                m_pBoxes->SetEnabled(n, true);
        }
        const Place place = PlaceFor({p.x - C.x, p.y - C.y}, W, H, m_vArrowSize);
        if (e.pArrow)
        {
            e.pArrow->SetPosition({place.vArrow.x, place.vArrow.y, 0.0f});
            e.pArrow->SetRotation({0.0f, 0.0f, place.fRotation});
            e.pArrow->SetFloat(e.nColour, static_cast<float>(rState.GetCurrentTeamColourNum()));
        }
        XVector2f s;
        // The distance is in HUD units from the border point, not from the arrow, with the
        // fraction cut off: an edge point (1280, 360) and an object at (1580, 760) give 500. If
        // the projection fails, the old text stays.
        if (Project(p, &s) && e.pText)
        {
            const float dx = s.x - place.vEdge.x, dy = s.y - place.vEdge.y;
            char szText[16];
            std::snprintf(szText, sizeof(szText), "%d", static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)));
            e.pText->SetText(szText);
        }
        const XVector3f vLabel{place.vArrow.x + m_vTextOffset.x, place.vArrow.y + m_vTextOffset.y, 0.0f};
        if (e.pText)
        {
            e.pText->SetPosition(vLabel);
            e.pText->SetGradient(rState.GetTeamColourLight(nTeam), rState.GetTeamColourDark(nTeam));
        }
        if (m_pBoxes)
            m_pBoxes->SetPosition(n, vLabel);
    }
    if (m_pBoxes && bAnyShown != m_bBoxesShown)
    {
        m_bBoxesShown = bAnyShown;
        m_pBoxes->SetVisible(bAnyShown);
    }
}
