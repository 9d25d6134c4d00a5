// Match specs built in code for the match flow's tests, fuzz seeds
// and benchmarks: a valid one of any size (teams, grubs, rounds, name
// length), with every list filled and values that differ field to field;
// and a match spec file of the data root read as the game reads it.
#pragma once

#include <string>

#include "grubs/Match/MatchSpec.h"
#include "support/FileBytes.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace MatchSpecBuild
{
// Makes a name of exactly Length characters from stem and number: ("Cpu", 1, 8) gives "Cpu1xxxx".
// A Length shorter than stem plus digits cuts the end off, so ("Script", 12, 6) gives plain
// "Script" and names that differ only by number become equal.
inline std::string Name(const char* pszStem, uint32_t n, uint32_t Length)
{
    std::string s = std::string(pszStem) + std::to_string(n);
    s.resize(Length, 'x');
    return s;
}

// Opens a match and fills it: Teams teams of Grubs grubs, one alliance per
// team, Rounds rounds with every equipment entry, every list at its
// capacity when bFull; names NameLength characters long. Leaves it open.
inline void Fill(uint32_t Teams, uint32_t Grubs, uint32_t Rounds, uint32_t NameLength, bool bFull)
{
    using namespace MatchSpec;
    MatchSpec::ResetForTests();
    Begin();
    OpenMatch();
    SetIsNetworkGame(true);
    SetReplays(true);
    SetRoundsToWin(3);
    SetStockpiling(2);
    SetMatchLogicClass({0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}});
    SetMatchEnderClass({0xA1B2C3D4, 0xE5F6, 0x0718, {9, 10, 11, 12, 13, 14, 15, 16}});
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
    SetAchievementCriterion(Name("Ach", 1, NameLength).c_str());
    SetUnlockCriterion(Name("Unl", 2, NameLength).c_str());
    SetCampaignName(Name("Camp", 3, NameLength).c_str());
    SetMissionName(Name("Mis", 4, NameLength).c_str());
    // Without bFull a single script is written, at index 0; the rounds' scripts below follow the
    // same rule.
    for (uint32_t i = 0; i < (bFull ? kMaxScripts : 1); ++i)
        SetScript(i, Name("Script", i, NameLength).c_str());
    // Flags are written straight into the spec's array, each three times its index: flag 5 holds
    // 15. The cast keeps the low eight bits, so an index of 86 would wrap from 258 to 2.
    for (uint32_t i = 0; i < kMaxMatchFlags; ++i)
        g_Ms.m_Match.MatchFlags[i] = static_cast<uint8_t>(i * 3);
    SetIdleScenes();
    // The team and alliance counts are set ahead of the loop that fills the entries they cover.
    SetNumTeams(Teams);
    SetNumAlliances(Teams);
    for (uint32_t t = 0; t < Teams; ++t)
    {
        // Only odd teams get a CPU character name, so with four teams these are 1 and 3, and a
        // spec of two or more teams holds both cases.
        SetTeamCpuCharacter(t, t % 2 ? Name("Cpu", t, NameLength).c_str() : "");
        SetTeamName(t, Name("Team", t, NameLength).c_str());
        SetTeamColourIndex(t, t);
        SetTeamFort(t, Name("Fort", t, NameLength).c_str());
        SetTeamSpeechBank(t, Name("Speech", t, NameLength).c_str());
        SetTeamHeadAttachment(t, Name("Hat", t, NameLength).c_str());
        SetTeamEyesAttachment(t, Name("Eyes", t, NameLength).c_str());
        SetTeamMouthAttachment(t, Name("Mouth", t, NameLength).c_str());
        SetTeamTrinket(t, Name("Trinket", t, NameLength).c_str());
        SetTeamGravestone(t, Name("Grave", t, NameLength).c_str());
        SetTeamHealthBar(t, Name("Bar", t, NameLength).c_str());
        SetTeamVictoryDance(t, Name("Dance", t, NameLength).c_str());
        SetTeamSelectGrub(t, t % 2 == 0);
        SetTeamNumGrubs(t, Grubs);
        for (uint32_t g = 0; g < Grubs; ++g)
        {
            // Sixteen numbers are set aside per team, so team 1's grub 2 is number 18 and no two
            // grubs share a number while a team has at most 16. The names stay distinct only if
            // NameLength leaves room for the digits.
            SetTeamGrubName(t, g, Name("Grub", t * 16 + g, NameLength).c_str());
            // The badge count goes in first, and the loop below reads it back as its bound, so it
            // fills as many badges as the spec reports.
            SetTeamGrubNumBadges(t, g, bFull ? kMaxBadges : 1);
            for (uint32_t b = 0; b < GetTeamGrubNumBadges(t, g); ++b)
                SetTeamGrubBadge(t, g, b, Name("Badge", b, NameLength).c_str());
            SetTeamGrubClass(t, g, g % 2 ? "Scout" : "Soldier");
        }
        SetAllianceName(t, Name("Gui.Alliance", t, NameLength).c_str());
        // Each alliance holds one team, the one with its own index, in slot 0; this matches the
        // alliance count set equal to Teams above.
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetNumRounds(Rounds);
    // Runs ahead of the round loop, so the equipment entries written there one by one have the
    // last word.
    InitRoundEquipment();
    for (uint32_t r = 0; r < Rounds; ++r)
    {
        // The game type cycles through 0 to 3, so round 5 gets 1; the land template below does the
        // same.
        SetRoundGameType(r, r % 4);
        SetRoundKind(r, 3);
        SetRoundRoundLogicClass(r, {r + 1, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
        SetRoundLandscapeMode(r, 2);
        for (uint32_t i = 0; i < (bFull ? kMaxScripts : 1); ++i)
            SetRoundScript(r, i, Name("RoundScript", i, NameLength).c_str());
        // Both seeds grow with the round from different bases: round 2 gets 0x1234567A for logic
        // and 0xCAFE0002 for land, so a mix-up of rounds or of the two fields shows.
        SetRoundLogicSeed(r, 0x12345678u + r);
        SetRoundLandSeed(r, 0xCAFE0000u + r);
        SetRoundLandTemplate(r, r % 4);
        SetRoundLandscapeName(r, Name("Land", r, NameLength).c_str());
        SetRoundThemeHash(r, 0xBEEF0000u + r);
        SetRoundLandValue(r, 0.1f * static_cast<float>(r));
        SetRoundMines(r, 5);
        SetRoundIntroText(r, Name("Intro", r, NameLength).c_str());
        SetRoundCameraStartPosition(r, {384.0f, 192.5f});
        SetRoundCameraStartZoomMid(r);
        SetRoundIntroScene(r, Name("Scene", r, NameLength).c_str());
        SetRoundAwaitedScene(r, Name("Await", r, NameLength).c_str());
        SetRoundNarrationBank(r, "normal");
        SetRoundTurnTime(r, 45);
        SetRoundNumRopeSwings(r, 5);
        SetRoundFallDamage(r, 1.0f);
        // One third has no exact binary form, and the gravity factor below is tiny, so a path that
        // rounds to a few decimals would change these values.
        SetRoundWaterRiseRate(r, 1.0f / 3.0f);
        SetRoundRestitution(r, 0.65f);
        SetRoundFriction(r, 0.925f);
        SetRoundGravityFactor(r, 1.5e-7f);
        for (uint32_t e = 0; e < kMaxEquip; ++e)
            SetRoundRetreatTime(r, e, static_cast<uint8_t>(e % 5));
        if (bFull)
            for (uint32_t i = 0; i < kMaxSpareStrings; ++i)
                SetRoundSpareString(r, i, Name("Spare", i, NameLength).c_str());
        for (uint32_t t = 0; t < Teams; ++t)
        {
            SetRoundTeamNumGrubs(r, t, Grubs);
            for (uint32_t g = 0; g < Grubs; ++g)
            {
                SetRoundGrubHealth(r, t, g, 100 + g);
                SetRoundGrubPlayable(r, t, g, true);
                SetRoundGrubPlacement(r, t, g, g % 3);
                // Only odd grubs are given a position: grub 3 gets (30, -2.5). Even grubs are left
                // without a call, so both cases occur once a team has two grubs.
                if (g % 2)
                    SetRoundGrubPosition(r, t, g, {10.0f * static_cast<float>(g), -2.5f});
                SetRoundGrubLeavesGravestone(r, t, g, true);
            }
            // The three values repeat every 7, 3 and 2 entries, so a combination comes back only
            // after 42. Entry 9 gets 2, 0 and false.
            for (int32_t e = 0; e < static_cast<int32_t>(kMaxEquip); ++e)
                SetRoundTeamEquip(r, t, e, static_cast<uint8_t>(e % 7), static_cast<uint8_t>(e % 3), e % 2 == 0);
        }
    }
    // The live round is separate from the list of rounds filled above. Its land seed and negative
    // land value match none of the values given to those rounds, so reading one in place of the
    // other is noticeable.
    ActiveRoundSpec& a = g_Ms.m_Round;
    a.LandSeed = 77;
    a.LandscapeName = Name("Live", 0, NameLength).c_str();
    a.LandValue = -0.75f;
    SetActiveRoundNumMines(bFull ? kMaxMines : 1);
    // The bound is read back from the spec after the count is set, so the loop places as many
    // mines as the spec reports: mine 2 lands at (2, 1).
    for (uint32_t i = 0; i < GetActiveRoundMineList(); ++i)
        SetActiveRoundMinePosition(i, {static_cast<float>(i), 1.0f});
    if (bFull)
    {
        // The counts go to capacity, but the loop below gives values to the first three entries
        // only; for index 2 those are polarity 2, alliance 3, rotation 1.0, mesh 4 and plug hole
        // (1, 2).
        SetActiveRoundNumBarrels(kMaxBarrels);
        SetActiveRoundNumMagnets(kMaxMagnets);
        SetActiveRoundNumSentryGuns(kMaxSentryGuns);
        SetActiveRoundNumPlugHoles(kMaxPlugHoles);
        SetActiveRoundNumPhysicsObjects(kMaxPhysicsObjects);
        SetActiveRoundNumPhysicsObjectRotations(kMaxPhysicsObjects);
        SetActiveRoundNumPhysicsObjectMeshIndices(kMaxPhysicsObjects);
        for (uint32_t i = 0; i < 3; ++i)
        {
            SetActiveRoundMagnetPolarity(i, static_cast<uint8_t>(i));
            SetActiveRoundSentryGunAlliance(i, static_cast<uint8_t>(i + 1));
            SetActiveRoundPhysicsObjectRotation(i, 0.5f * static_cast<float>(i));
            SetActiveRoundPhysicsObjectMeshIndex(i, static_cast<uint8_t>(i + 2));
            SetActiveRoundPlugHolePosition(i, {1.0f, static_cast<float>(i)});
        }
    }
    SetActiveRoundNumTeams(Teams);
    for (uint32_t t = 0; t < Teams; ++t)
    {
        SetActiveRoundTeamNumGrubs(t, Grubs);
        // The position spells out the indices, so team 2's grub 5 stands at (2, 5) and a swap of
        // team and grub shows at once.
        for (uint32_t g = 0; g < Grubs; ++g)
            SetActiveRoundGrubPosition(t, g, {static_cast<float>(t), static_cast<float>(g)});
    }
    SetSpecTag(0xDEADBEEF);
}

// The largest match spec: 4 teams of 16 grubs, 17 rounds, every list full.
inline void FillMaximal() { Fill(MatchSpec::kMaxTeamsPerRound, MatchSpec::kMaxGrubsPerTeam, MatchSpec::kMaxRounds, 24, true); }

// Reads the binary match spec file (a generated mission's, say) into the
// live match spec, which is left open as the mission screen finds it.
inline HRESULT ReadFile(const std::string& path)
{
    // This local is declared before the stream and the reader, so it is destroyed after both and
    // its bytes stay valid for as long as they exist.
    const std::string bytes = TestFiles::ReadFile(path);
    // Leaves before the reset, so a read that yields no bytes does not disturb the live spec.
    if (bytes.empty())
        return E_FAIL;
    MatchSpec::ResetForTests();
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream.Get());
    // Parsing is tried only when the reader attached. The reader is closed either way, and the
    // caller gets the result of the first step that failed.
    if (XSUCCEEDED(hr))
        hr = MatchSpec::ReadBinary(reader);
    reader.Close();
    return hr;
}
} // namespace MatchSpecBuild
