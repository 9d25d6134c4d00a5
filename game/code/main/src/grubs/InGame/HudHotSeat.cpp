/*
 * Builds a GUI screen the first time Update runs while the card is shown, refreshes its countdown
 * on later frames and kills it once the card is hidden. Show and Hide only set a flag, so Update
 * does all the work and has to keep running on a hidden card. Match, clock and sound are reached
 * through the replaceable HotSeatSource, whose defaults answer with neutral values when a manager
 * does not exist. The countdown sound starts with the screen, and m_bSoundPlaying remembers that
 * it must be stopped.
 */
#include "grubs/InGame/HudHotSeat.h"

#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/InGame/InGameMenu.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/TaskMan.h"
#include "sound/IXAudioManager.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
HotSeatSource g_DefaultSource;
// Not owned: a replacement has to outlive its use here, or be taken back with Set(nullptr).
HotSeatSource* g_pSource = &g_DefaultSource;

// The screen takes no input of its own: the player's presses go on to the
// turn logic, which leaves the hot seat.
bool ConsumeNothing(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    return false;
}

// Null when there is no screen, so a caller can pass the result through a cast and test once.
Gui::BaseItemImpl* Item(const Gui::GridItem& screen, const char* pszPath)
{
    return screen.Get() ? screen.FindItem(pszPath).Get() : nullptr;
}

// ModifyFlags takes the bits to clear first and the bits to set second.
void SetShown(Gui::BaseItemImpl* pItem, bool bShown)
{
    if (pItem)
        pItem->ModifyFlags(bShown ? 0u : uint32_t(Gui::kBaseFlag_Visible),
                           bShown ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}
} // namespace

// ---- what the card reads of the match ----

void HotSeatSource::Set(HotSeatSource* pSource)
{
    g_pSource = pSource ? pSource : &g_DefaultSource;
}

HotSeatSource& HotSeatSource::Get()
{
    return *g_pSource;
}

int32_t HotSeatSource::GetCurrentTeam()
{
    const BaseTurnStats* p = BaseTurnStats::GetInstance();
    return p ? int32_t(p->GetTeamIndex()) : -1;
}

int32_t HotSeatSource::GetCurrentGrub()
{
    const BaseTurnStats* p = BaseTurnStats::GetInstance();
    return p ? int32_t(p->GetGrubIndex()) : -1;
}

std::string HotSeatSource::GetTeamName(uint32_t uTeam)
{
    const XString s = MatchSpec::GetTeamDisplayName(uTeam);
    const char* psz = s;
    return psz ? psz : "";
}

// Packs the table's bytes 0, 1, 2 and 3 as red, green, blue and alpha into 0xAARRGGBB: bytes 10,
// 20, 30, FF (hex) give 0xFF102030. An index outside the table gives opaque white.
uint32_t HotSeatSource::GetTeamColour(uint32_t uTeam)
{
    const uint32_t uIndex = MatchSpec::GetTeamColourIndex(uTeam);
    if (uIndex >= TeamColours::kTeamColourCount)
        return 0xFFFFFFFFu;
    const uint8_t* p = TeamColours::GetColour(uIndex);
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

bool HotSeatSource::IsTeamCpu(uint32_t uTeam)
{
    return MatchSpec::IsTeamCpu(uTeam);
}

// The team's index serves as the user slot. A slot without a peep, or a peep without a valid
// gamer, gives an empty name.
std::string HotSeatSource::GetPlayerName(uint32_t uTeam)
{
    const uint32_t uPeep = UserMan::FindPeepBySlot(int32_t(uTeam));
    if (uPeep == UserMan::kInvalidPeep)
        return "";
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
    return gamer.IsValid() ? gamer->GetName() : std::string();
}

int32_t HotSeatSource::GetAlliance(uint32_t uTeam)
{
    return MatchSpec::GetTeamAlliance(uTeam);
}

int32_t HotSeatSource::GetPreviousTeam()
{
    const TurnLogic* p = TurnLogic::GetInstance();
    return p ? p->GetPreviousTeam() : -1;
}

// Without a tracker the answer is 100, which keeps Mood from choosing the hurt face.
int32_t HotSeatSource::GetGrubHealth(int32_t nGrub)
{
    const GrubTracker* p = GrubTracker::GetInstance();
    return p ? p->GetGrubHealth(nGrub) : 100;
}

uint32_t HotSeatSource::GetTimeLeftMs()
{
    const BaseTurnStats* p = BaseTurnStats::GetInstance();
    return p ? p->GetTurnTimeLeftMs() : 0;
}

uint32_t HotSeatSource::GetTime()
{
    TaskMan* p = TaskMan::GetInstance();
    return p ? p->GetTime() : 0;
}

bool HotSeatSource::IsBlocked()
{
    return InGameMenu::IsActive() || Platform::IsPlatformDialogUp();
}

void HotSeatSource::StartCountdownSound()
{
    SoundMan::PlaySound(HudHotSeat::kCountdownSound);
}

void HotSeatSource::StopCountdownSound()
{
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    if (IXAudioManager* pAudio = pRes ? pRes->GetAudioManager() : nullptr)
        pAudio->StopEvent(XString(HudHotSeat::kCountdownSound));
}

// ---- the card ----

int32_t HudHotSeat::TimerValue(uint32_t uMsLeft)
{
    // A whole second already counts as the next one: 3000 ms shows 4, 2999 ms shows 3.
    return int32_t(uMsLeft / 1000u) + 1;
}

float HudHotSeat::BoxPoseTime(float fLength, float fSecondsLeft)
{
    // With a clip of 3 seconds, 5 seconds left holds the pose at 0, and 1 second left gives 2.
    return fSecondsLeft < fLength ? fLength - fSecondsLeft : 0.0f;
}

int32_t HudHotSeat::Mood(int32_t nHealth, int32_t nAlliance, int32_t nPreviousAlliance)
{
    // Health is tested first, so a hurt grub looks hurt whichever team played before. A previous
    // alliance of -1 never makes it cross.
    if (nHealth <= 25)
        return FeGrubItemImpl::kMood_Hurt;
    if (nPreviousAlliance >= 0 && nPreviousAlliance != nAlliance)
        return FeGrubItemImpl::kMood_Cross;
    return FeGrubItemImpl::kMood_Content;
}

HudHotSeat::~HudHotSeat()
{
    KillScreen();
}

void HudHotSeat::Unload()
{
    KillScreen();
    if (m_bSoundPlaying)
    {
        // The flag keeps the stop to one call, since Update's hidden branch tests the same flag.
        m_bSoundPlaying = 0;
        HotSeatSource::Get().StopCountdownSound();
    }
}

void HudHotSeat::Show(bool)
{
    m_bShown = true;
}

void HudHotSeat::Hide(bool)
{
    m_bShown = false;
}

void HudHotSeat::Update(float)
{
    HotSeatSource& rSource = HotSeatSource::Get();
    // Tested before IsBlocked, so a card hidden while a menu or dialog is up still loses its
    // screen and its sound.
    if (!m_bShown)
    {
        KillScreen();
        if (m_bSoundPlaying)
        {
            m_bSoundPlaying = 0;
            rSource.StopCountdownSound();
        }
        return;
    }
    // Whatever is already built stays as it is. The next refresh reads the time left anew, so the
    // countdown needs no catching up.
    if (rSource.IsBlocked())
        return;
    if (!m_Screen.Get())
        Build();
    else
        RefreshScreen();
}

void HudHotSeat::KillScreen()
{
    if (!m_Screen.Get())
        return;
    // The local item keeps hold of the screen while the member is emptied, so m_Screen no longer
    // refers to it by the time Kill runs.
    Gui::BaseItem item(m_Screen.Get());
    m_Screen = Gui::GridItem();
    item.Kill();
}

void HudHotSeat::Build()
{
    if (!QOR_CHECK(!m_Screen.IsValid(), "!m_Screen.IsValid()"))
        return;
    // When the main item or the new child is not there, m_Screen stays empty and Update tries
    // again on the next unblocked frame.
    Gui::GridItem main = Gui::GetMainItem();
    if (!main.IsValid())
        return;
    m_Screen = Gui::GridItem(Gui::ListItem(main.Get()).CreateChild(Gui::Hash(kScreen), &ConsumeNothing, 0));
    if (!m_Screen.Get())
        return;
    HotSeatSource& rSource = HotSeatSource::Get();
    const int32_t nTeam = rSource.GetCurrentTeam();
    // With no current team (-1) the card falls back to team 0 instead of turning -1 into a huge
    // index.
    const uint32_t uTeam = nTeam >= 0 ? uint32_t(nTeam) : 0u;

    if (auto* pTitle = Gui::Cast<Gui::TextItemImpl>(Item(m_Screen, "TitleTeamName")))
    {
        pTitle->SetText(Gui::Text(rSource.GetTeamName(uTeam).c_str()));
        const uint32_t c = rSource.GetTeamColour(uTeam);
        pTitle->SetColour(Gui::Colour{uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    // The player's quadrant: the computer's badge, or the local player's
    // name.
    const bool bCpu = rSource.IsTeamCpu(uTeam);
    if (auto* pBadge = Gui::Cast<Gui::MeshItemImpl>(Item(m_Screen, "ActiveQuadrant1.Badge")))
    {
        if (bCpu)
            pBadge->SetMeshName(Gui::Text("FEPlayerSlotCPU"));
        SetShown(pBadge, bCpu);
    }
    if (auto* pName = Gui::Cast<Gui::TextItemImpl>(Item(m_Screen, "ActiveQuadrant1.Name")))
    {
        // The string from GetPlayerName lives until the end of the whole statement, so its c_str()
        // is still good while Gui::Text is made from it.
        pName->SetText(Gui::Text(bCpu ? "" : rSource.GetPlayerName(uTeam).c_str()));
        SetShown(pName, !bCpu);
    }

    // The number box's clip is the alliance's; it is looked up once the
    // box has its instance (after the first layout).
    m_nClip = -1;
    m_uStartTime = rSource.GetTime();
    if (auto* pBanner = Gui::Cast<Gui::MeshItemImpl>(Item(m_Screen, "BoxBanner")))
        pBanner->SetAnimation(Gui::Text("fadein"), 0, 1.0f);

    const int32_t nGrub = rSource.GetCurrentGrub();
    if (auto* pGrub = Gui::Cast<FeGrubItemImpl>(Item(m_Screen, "GrubMesh")))
    {
        const int32_t nPrevious = rSource.GetPreviousTeam();
        pGrub->SetGrubByIndex(nGrub, 2, false);
        pGrub->SetMood(Mood(rSource.GetGrubHealth(nGrub), rSource.GetAlliance(uTeam),
                            nPrevious >= 0 ? rSource.GetAlliance(uint32_t(nPrevious)) : -1));
        pGrub->ChooseAnimation();
    }
    // Fills in the timer before the screen is made visible below, so the card does not appear with
    // an unset number.
    RefreshScreen();
    rSource.StartCountdownSound();
    m_bSoundPlaying = 1;
    SetShown(Item(m_Screen, "SuddenDeath"), m_bSuddenDeath != 0);
    SetShown(Item(m_Screen, "TopTip"), false);
    m_Screen->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::InvalidateLayout();
}

void HudHotSeat::RefreshScreen()
{
    HotSeatSource& rSource = HotSeatSource::Get();
    const uint32_t uLeft = rSource.GetTimeLeftMs();
    if (auto* pTimer = Gui::Cast<Gui::TextItemImpl>(Item(m_Screen, "Timer")))
    {
        char sz[16];
        snprintf(sz, sizeof(sz), "%d", TimerValue(uLeft));
        // The text is set only when the number changes, about once a second, though this runs each
        // frame.
        if (pTimer->GetText() != Gui::Text(sz))
            pTimer->SetText(Gui::Text(sz));
    }
    if (auto* pBox = Gui::Cast<Gui::MeshItemImpl>(Item(m_Screen, "BoxNumbers")))
    {
        // A lookup that fails leaves -1 and is tried again on the next refresh. The range test
        // keeps the alliance inside the four clip names.
        if (m_nClip < 0)
        {
            const int32_t nTeam = rSource.GetCurrentTeam();
            const int32_t nAlliance = nTeam >= 0 ? rSource.GetAlliance(uint32_t(nTeam)) : -1;
            if (nAlliance >= 0 && nAlliance < 4)
                m_nClip = pBox->FindAnim(kAllianceClips[nAlliance]);
        }
        // The pose is computed from the time left and not played forward, so it stays in step with
        // the countdown after a blocked spell: with 1200 ms left, a 3-second clip stands at 1.8.
        if (m_nClip >= 0)
            pBox->SetPose(m_nClip, BoxPoseTime(pBox->GetAnimLength(m_nClip), float(uLeft) / 1000.0f));
    }
    m_uLastUpdate = rSource.GetTime();
}
