// The tally screen's podium, titles and medal, and the puzzle and campaign
// screens built on it.
#include <cstdio>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/InGame/RoundEndItems.h"
#include "grubs/InGame/RoundEndScreen.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

// Both classes name RoundEndScreenWithTally as their base and add only ShowResult; the podium,
// titles and medal are inherited.
QOR_IMPLEMENT_TASK_CLASS(PuzzleRoundEndScreen, RoundEndScreenWithTally, XEntityClass, &CLSID_PuzzleRoundEndScreen,
                         &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CampaignRoundEndScreen, RoundEndScreenWithTally, XEntityClass,
                         &CLSID_CampaignRoundEndScreen, &g_GameUnit)

using namespace RoundEndItems;

namespace
{
// The answer is made unsigned, so a negative alliance becomes a huge number and fails the "a < 4"
// tests that guard the win counts.
uint32_t AllianceOf(uint32_t uTeam)
{
    return static_cast<uint32_t>(MatchSpec::GetTeamAlliance(uTeam));
}

// The first grub of the round that plays for the team (-1: none).
int32_t FirstGrubOf(uint32_t uTeam)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return -1;
    // The lowest matching index wins, so a team is always represented by the same grub while the
    // assignment stands.
    for (int32_t g = 0; g < TeamLogic::kMaxGrubsPerRound; ++g)
        if (pTeams->GetGrubTeam(g) == static_cast<int32_t>(uTeam))
            return g;
    return -1;
}

// A null item is skipped, so the result of Child can be passed in untested.
void SetMesh(Gui::BaseItemImpl* pItem, const char* pszMesh)
{
    if (Gui::MeshItemImpl* pMesh = As<Gui::MeshItemImpl>(pItem))
        pMesh->SetMeshName(Gui::Text(pszMesh));
}
} // namespace

// Fills m_TeamOrder with team indices from best to worst. Each shown team is packed into one
// number, the numbers are sorted, and the team index is read back from the last two digits.
// Entries from m_TeamsShown on keep their old values.
void RoundEndScreenWithTally::SortTeams()
{
    const BaseMatchStats* pMatch = BaseMatchStats::GetInstance();
    if (!pMatch)
    {
        // Without match statistics there is nothing to rank by, so all four slots fall back to
        // team index order.
        for (uint32_t i = 0; i < kMaxTeams; ++i)
            m_TeamOrder[i] = i;
        return;
    }
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    // Without round statistics no alliance equals ~0, so nobody gets the winner's bonus.
    const uint32_t uRoundWinner = pRound ? pRound->GetWinningAlliance() : ~0u;
    const uint32_t uShown = m_TeamsShown < kMaxTeams ? m_TeamsShown : kMaxTeams;
    uint32_t auKeys[kMaxTeams] = {};
    for (uint32_t i = 0; i < uShown; ++i)
    {
        uint32_t a = AllianceOf(i);
        const uint32_t uWins = a < 4 ? pMatch->GetAllianceRoundWins(a) : 0;
        const uint32_t uWon = a < 4 && a == uRoundWinner ? 1 : 0;
        if (a >= 4)
            a = 0;
        // Digits from the left: round won, round wins, alliance, team. Team 1 of alliance 1, which
        // won this round and has 2 wins, gets 100000 + 2000 + 100 + 1 = 102101. The fields stay
        // apart only while wins are below 100. An alliance outside 0 to 3 is ranked as alliance 0
        // without wins.
        auKeys[i] = 100000 * uWon + 1000 * uWins + 100 * a + i;
    }
    // The round's winners first, then by their alliance's round wins, then
    // by alliance and team index.
    for (uint32_t uPass = 0; uPass + 1 < uShown; ++uPass)
        for (uint32_t i = 0; i + 1 < uShown - uPass; ++i)
        {
            // The part above 1000 sorts downwards and the rest upwards. 102101 goes before 2000
            // because 102 > 2; 2000 goes before 2101 because both have 2 in front and 0 < 101.
            // Equal keys cannot occur, since each holds its own team index.
            const uint32_t a = auKeys[i], b = auKeys[i + 1];
            const bool bSwap = a / 1000 < b / 1000 || (a / 1000 == b / 1000 && a % 1000 > b % 1000);
            if (bSwap)
                auKeys[i] = b, auKeys[i + 1] = a;
        }
    // The remainder by 100 is the team index again: 102101 gives 1.
    for (uint32_t i = 0; i < uShown; ++i)
        m_TeamOrder[i] = auKeys[i] % 100;
}

// Dresses one plinth: its mesh and team colour, the grub standing on it and up to three trophies.
// A negative team hides the plinth; nothing here shows it again, so a caller that reuses it has to
// do that.
void RoundEndScreenWithTally::SetUpPlinth(Gui::BaseItemImpl* pItem, int32_t nTeam, bool bPlayer)
{
    if (!pItem)
        return;
    if (nTeam < 0)
    {
        SetShown(pItem, false);
        return;
    }
    const uint32_t uTeam = static_cast<uint32_t>(nTeam);
    const bool bWinner = AllianceOf(uTeam) == m_WinnerAlliance;
    if (Gui::MeshItemImpl* pPlinth = ChildAs<Gui::MeshItemImpl>(pItem, kPlinth))
    {
        // The mesh name is set before the colour, because the colour is written into the graphics
        // of the mesh and has to wait while that is still changing.
        pPlinth->SetMeshName(Gui::Text(bWinner ? "FEMatchResultPlinthWinner" : "FEMatchResultPlinthRough"));
        ApplyTeamColour(pPlinth, uTeam);
    }
    if (FeGrubItemImpl* pGrub = ChildAs<FeGrubItemImpl>(pItem, kGrubMesh))
    {
        // The grub first: its team's dance decides what celebrating is.
        const int32_t nGrub = FirstGrubOf(uTeam);
        // Winners turn by the positive angle and losers by the negative one; the angle is smaller
        // on the player pane's plinth.
        const float fTurn = bPlayer ? 0.6f : 0.9f;
        if (bWinner)
        {
            pGrub->SetGrubByIndex(nGrub, 0, false);
            pGrub->SetMood(FeGrubItemImpl::kMood_Victory);
            pGrub->SetTurnAngle(fTurn);
        }
        else
        {
            pGrub->SetGrubByIndex(nGrub, 1, false);
            pGrub->SetMood(FeGrubItemImpl::kMood_Cross);
            pGrub->SetTurnAngle(-fTurn);
        }
        Gui::InvalidateLayout();
    }
    const BaseMatchStats* pMatch = BaseMatchStats::GetInstance();
    const uint32_t a = AllianceOf(uTeam);
    const uint32_t uWins = pMatch && a < 4 ? pMatch->GetAllianceRoundWins(a) : 0;
    const uint32_t uToWin = MatchSpec::GetRoundsToWin();
    // A won round shows a trophy, a round still needed shows its shadow, and the rest are hidden.
    // With 1 win and 2 needed, the first is a trophy, the second a shadow and the third hidden.
    // Needing more than three still shows three.
    for (uint32_t i = 0; i < 3; ++i)
    {
        Gui::BaseItemImpl* pWin = Child(pItem, kWins[i]);
        if (i < uWins)
            SetMesh(pWin, "FEMatchResultTrophy01");
        else if (i < uToWin)
            SetMesh(pWin, "FEMatchResultTrophyShad01");
        SetShown(pWin, i < uWins || i < uToWin);
    }
}

void RoundEndScreenWithTally::SetPlayerNameItem(int32_t nTeam, Gui::BaseItemImpl* pItem)
{
    if (!pItem || nTeam < 0)
        return;
    SetItemText(Child(pItem, kTextName), Gui::Text(MatchSpec::GetTeamDisplayName(static_cast<uint32_t>(nTeam))));
}

void RoundEndScreenWithTally::ApplyTeamColour(Gui::BaseItemImpl* pMeshItem, uint32_t uTeam)
{
    Gui::MeshItemImpl* pMesh = As<Gui::MeshItemImpl>(pMeshItem);
    if (!pMesh || uTeam >= kMaxTeams)
        return;
    // Shader values live in the built graphics, so they can be set only once that exists and no
    // change is outstanding. Until then the item is remembered, one per team, and a later request
    // for the same team replaces it.
    if (!pMesh->GetGraphics() || pMesh->AreAnyFlags(Gui::kBaseFlag_Changed))
    {
        // Not built yet: the screen's next pump tries again.
        m_PendingColour[uTeam] = Gui::BaseItem(pMesh);
        if (m_ScreenItem.Get())
            m_ScreenItem->RequestPump();
        return;
    }
    // Clearing the entry marks the colour as delivered, so it is not applied again.
    m_PendingColour[uTeam] = Gui::BaseItem();
    uint8_t aColour[4] = {255, 255, 255, 255};
    MatchSpec::GetTeamColour(uTeam, aColour);
    // The shader takes 0 to 1 where the match spec gives bytes: 255 becomes 1.0 and 51 becomes
    // 0.2. White stands in for whatever GetTeamColour leaves unset.
    const float afColour[4] = {aColour[0] / 255.0f, aColour[1] / 255.0f, aColour[2] / 255.0f, aColour[3] / 255.0f};
    pMesh->GetGraphics()->SetShaderValue("TeamColours", "TeamcolourColor", afColour, 4);
}

void RoundEndScreenWithTally::SetTitles()
{
    SetItemText(FindItem(kTitle), KeyText(m_bMatchOver ? "Gui.EndOfMatch.Title" : "Gui.EndOfRound.Title"));
    Gui::BaseItemImpl* pHeader = FindItem(kVictoryHeader);
    // The initial ~0 also lands here, so a round without a winning alliance reads as a draw.
    if (m_WinnerAlliance >= MatchSpec::GetNumAlliances())
    {
        SetItemText(pHeader, KeyText("Gui.EndOfRound.Draw"));
        return;
    }
    const uint32_t uAlliance = m_WinnerAlliance;
    const uint32_t uTeams = MatchSpec::GetAllianceNumTeams(uAlliance);
    // A win by an alliance without a human team is worded as a defeat.
    bool bVictory = MatchSpec::AllianceHasHumanTeam(uAlliance);
    if (bVictory && IsNetworkMatch())
    {
        // Someone of this machine must be among the winners.
        bool bLocal = false;
        // One team is enough, so the search stops at the first. A slot without a login counts as
        // local too; the status is consulted only when there is a login.
        for (uint32_t k = uTeams; k-- > 0 && !bLocal;)
        {
            uint32_t uStatus = 0;
            uint64_t uCode = 0;
            const uint32_t uTeam = MatchSpec::GetAllianceTeam(uAlliance, k);
            bLocal = !RoundEndServices::Get().GetSlotLogin(uTeam, &uStatus, &uCode) || uStatus != 0;
        }
        bVictory = bLocal;
    }
    const char* pszKey = bVictory ? (m_bMatchOver ? "Gui.EndOfRound.VictoryMatch" : "Gui.EndOfRound.VictoryRound")
                                  : (m_bMatchOver ? "Gui.EndOfRound.DefeatMatch" : "Gui.EndOfRound.DefeatRound");
    XString victor;
    // A lone team is named by its own name, which is used as it is; an alliance of several has a
    // text key that must be looked up first.
    if (uTeams == 1)
        victor = MatchSpec::GetTeamDisplayName(MatchSpec::GetAllianceTeam(uAlliance, 0));
    else
        victor = Gui::LookupText(MatchSpec::GetAllianceName(uAlliance));
    Gui::Text text;
    text.SetFromTextIdReplacing(Gui::Hash::Of(pszKey), "TALLY_VICTOR", victor);
    SetItemText(pHeader, text);
}

// Writes the same two items as SetTitles, so whichever runs last is what the player sees.
void RoundEndScreenWithTally::SetResultHeader(const Gui::Text& headline)
{
    SetItemText(FindItem(kTitle), KeyText("Gui.EndOfRound.Title"));
    SetItemText(FindItem(kVictoryHeader), headline);
}

uint32_t RoundEndScreenWithTally::FindMedal(uint32_t uTime, const uint32_t auTimes[3])
{
    // A time of 0 means nothing was measured; without this test it would be within every limit and
    // earn gold.
    if (uTime == 0)
        return kMedal_None;
    // Goes from gold down to bronze, so the best medal reached is returned, and a time equal to
    // the limit still earns it. With limits 90000, 60000 and 30000, a time of 45000 misses gold
    // and returns silver.
    for (uint32_t m = kMedal_Gold + 1; m-- > 0;)
        if (auTimes[m] >= uTime)
            return m;
    return kMedal_None;
}

Gui::Text RoundEndScreenWithTally::FormatTime(uint32_t uMs)
{
    if (uMs == 0)
        return Gui::Text("--:--.--");
    // 83456 ms gives 01:23.45, with the last digit cut off and not rounded. Only the minutes are
    // capped: 6001000 ms, which is 100 minutes and 1 second, shows as 99:01.00.
    const uint32_t uMinutes = uMs / 60000 < 99 ? uMs / 60000 : 99;
    Gui::Text text;
    text.Format("%02u:%02u.%02u", uMinutes, (uMs / 1000) % 60, (uMs / 10) % 100);
    return text;
}

void RoundEndScreenWithTally::ShowCampaignMedal()
{
    Gui::BaseItemImpl* pMedalText = FindItem(kTextMedal);
    Gui::BaseItemImpl* pMedalMesh = FindItem(kMedalEmpty);
    Gui::BaseItemImpl* pBestTime = FindItem(kBestTime);
    const XString campaign = MatchSpec::GetCampaignName();
    const XString mission = MatchSpec::GetMissionName();
    // Outside a campaign mission there is no medal to judge, so the three items are hidden and
    // nothing is asked of the services.
    if (campaign.IsEmpty() || mission.IsEmpty())
    {
        SetShown(pMedalText, false);
        SetShown(pMedalMesh, false);
        SetShown(pBestTime, false);
        return;
    }
    RoundEndServices& rServices = RoundEndServices::Get();
    // The default service leaves the zeros in place when the mission is not found. No time above 0
    // is within them, so FindMedal then returns none.
    uint32_t auTimes[3] = {};
    rServices.GetMedalTimes(campaign, mission, auTimes);
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    const uint32_t uTime = pRound ? pRound->GetRoundTimeElapsed() : 0;
    const uint32_t uMedal = FindMedal(uTime, auTimes);
    const uint32_t uBest = rServices.GetBestTime(m_GuiUser, mission);
    const bool bPassed = rServices.IsMissionPassed(*this);
    // A best of 0 is no record yet: nothing to be slower than.
    const bool bWorse = uBest != 0 && uTime > uBest;
    static const char* const c_apszMedalTexts[] = {"Gui.EndOfMatch.BronzeMedal", "Gui.EndOfMatch.SilverMedal",
                                                   "Gui.EndOfMatch.GoldMedal"};
    static const char* const c_apszMedalMeshes[] = {"FeCampaignMedalBronze", "FeCampaignMedalSilver",
                                                    "FeCampaignMedalGold"};
    // A failed mission comes first, then a time slower than the stored best, and only then the
    // medal earned. With a best of 60000 and a time of 65000 the text quotes 01:00.00, even if
    // 65000 would have earned a medal.
    if (pMedalText)
    {
        Gui::Text text;
        if (!bPassed)
            text = KeyText("Gui.EndOfMatch.NoMedal");
        else if (bWorse)
            text.SetFromTextIdReplacing(Gui::Hash::Of("Gui.EndOfMatch.WorseTime"), "time", FormatTime(uBest));
        else
            text = KeyText(uMedal <= kMedal_Gold ? c_apszMedalTexts[uMedal] : "Gui.EndOfMatch.NoMedal");
        SetItemText(pMedalText, text);
    }
    // The item shows the time of this round, not the stored best.
    SetItemText(pBestTime, bPassed ? FormatTime(uTime) : Gui::Text("--:--.--"));
    // The range test has to come before the table lookup, as kMedal_None is 4 and the table has
    // three entries.
    SetMesh(pMedalMesh, !bPassed || bWorse || uMedal > kMedal_Gold ? "FeCampaignMedalDark" : c_apszMedalMeshes[uMedal]);
}

namespace
{
// The pane is enabled and its headline written before SetPane opens it. The headline names team 0
// when the mission was passed and is a fixed text otherwise.
void ShowMissionResult(RoundEndScreenWithTally& rScreen, const char* pszPassKey, const char* pszFailKey)
{
    rScreen.ShowRetry(true);
    rScreen.EnableResultPane(true);
    Gui::Text headline;
    if (RoundEndServices::Get().IsMissionPassed(rScreen))
        headline.SetFromTextIdReplacing(Gui::Hash::Of(pszPassKey), "TALLY_VICTOR", MatchSpec::GetTeamDisplayName(0));
    else
        headline = KeyText(pszFailKey);
    rScreen.SetResultHeader(headline);
    rScreen.SetPane(RoundEndScreenWithTally::kPane_Result);
}
} // namespace

void PuzzleRoundEndScreen::ShowResult()
{
    ShowMissionResult(*this, "Gui.EndOfRound.VictoryPuzzle", "Gui.EndOfRound.FailPuzzle");
}

// Differs from the puzzle only in its two text keys.
void CampaignRoundEndScreen::ShowResult()
{
    ShowMissionResult(*this, "Gui.EndOfRound.VictoryCampaign", "Gui.EndOfRound.FailCampaign");
}
