/*
 * Carries round data both ways between the match spec and the land generation. One object serves
 * as the source: GetCurrentRound copies the spec's current round into a record, and the land
 * generation fills a separate live record. StoreLandLiveRound then writes that live record to the
 * spec's active round, so it belongs after the landscape has been built. Both directions cap teams
 * and grubs at the record's array sizes.
 */
#include "grubs/Match/MatchLandRounds.h"

#include "grubs/Landscape3D/LandData.h"
#include "grubs/Match/MatchSpec.h"

namespace
{
class MatchLandRounds : public LandRoundSource
{
public:
    // Read afresh at each call: the match spec may have moved to another
    // round since the last one. The live round is the land generation's own
    // record, filled from this one when a landscape is built.
    const LandRoundRecord& GetCurrentRound() override
    {
        // The caller gets a reference to this one record, so the next call overwrites what an
        // earlier caller still holds.
        LandRoundRecord& r = m_Current;
        // Starting from a fresh record keeps teams, grubs and positions of a previous, larger
        // round from showing through.
        r = LandRoundRecord();
        const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
        // The index is signed, so a negative one is ruled out before the cast. With no valid round
        // the caller gets a default record rather than an error.
        if (nRound < 0 || static_cast<uint32_t>(nRound) >= MatchSpec::GetNumRounds())
            return r;
        const uint32_t uRound = static_cast<uint32_t>(nRound);
        r.uKind = MatchSpec::GetRoundKind(uRound);
        r.uType = MatchSpec::GetRoundReduz(uRound) ? 1u : 0u;
        r.uSeed = MatchSpec::GetRoundLandSeed(uRound);
        r.uLandType = MatchSpec::GetRoundLandTemplate(uRound);
        r.uTheme = MatchSpec::GetRoundThemeHash(uRound);
        // Only landscape mode 1 counts as forts; every other mode gives 0.
        r.uForts = MatchSpec::GetRoundLandscapeMode(uRound) == 1 ? 1 : 0;
        r.auOption[0] = MatchSpec::GetRoundLandFlag1(uRound) ? 1 : 0;
        r.auOption[1] = MatchSpec::GetRoundLandFlag2(uRound) ? 1 : 0;
        r.auOption[2] = MatchSpec::GetRoundLandFlag3(uRound) ? 1 : 0;
        r.fSetting = MatchSpec::GetRoundLandValue(uRound);
        r.uSolidOutside = MatchSpec::GetRoundSolidOutsideMap(uRound) ? 1 : 0;
        r.uMines = MatchSpec::GetRoundMines(uRound);
        r.uBarrels = MatchSpec::GetRoundBarrels(uRound);
        r.uMagnets = MatchSpec::GetRoundMagnets(uRound);
        r.uPhysicsObjects = MatchSpec::GetRoundPhysicsObjects(uRound);
        r.uWaterOn = MatchSpec::GetRoundDynamicWater(uRound) ? 1 : 0;
        r.uIndestructible = MatchSpec::GetRoundIndestructibleTerrain(uRound) ? 1 : 0;
        r.strLandscapeName = static_cast<const char*>(MatchSpec::GetRoundLandscapeName(uRound));
        uint32_t uTeams = MatchSpec::GetRoundNumTeams(uRound);
        // The caps keep the loops below inside the record's fixed arrays; teams or grubs beyond
        // them are dropped.
        if (uTeams > LandRoundRecord::kMaxTeams)
            uTeams = LandRoundRecord::kMaxTeams;
        r.uNumTeams = uTeams;
        for (uint32_t t = 0; t < uTeams; ++t)
        {
            uint32_t uGrubs = MatchSpec::GetRoundTeamNumGrubs(uRound, t);
            if (uGrubs > LandRoundRecord::kMaxGrubs)
                uGrubs = LandRoundRecord::kMaxGrubs;
            r.auNumGrubs[t] = uGrubs;
            for (uint32_t g = 0; g < uGrubs; ++g)
            {
                r.auPlacement[t][g] = static_cast<uint8_t>(MatchSpec::GetRoundGrubPlacement(uRound, t, g));
                const bool bSet = !MatchSpec::IsRoundGrubPositionUnset(uRound, t, g);
                // The flag tells a real start point from none, so a grub placed at the origin is
                // not mistaken for an unplaced one.
                r.abHasPosition[t][g] = bSet;
                if (bSet)
                {
                    const MatchPosition& rPos = MatchSpec::GetRoundGrubPosition(uRound, t, g);
                    r.aPositions[t][g] = {rPos.x, rPos.y};
                }
            }
        }
        return r;
    }
    uint32_t GetNumTeams() override { return MatchSpec::GetNumTeams(); }
    uint32_t GetNumAlliances() override { return MatchSpec::GetNumAlliances(); }
    int32_t GetTeamAlliance(uint32_t uTeam) override { return MatchSpec::GetTeamAlliance(uTeam); }
    std::string GetCampaignName() override { return static_cast<const char*>(MatchSpec::GetCampaignName()); }
    std::string GetMissionName() override { return static_cast<const char*>(MatchSpec::GetMissionName()); }
};

MatchLandRounds g_Source;
} // namespace

LandRoundSource& MatchSpec::GetLandRoundSource() { return g_Source; }

// Writes to the active round only, through the SetActiveRound calls. The record's kind, type and
// forts fields are not written back.
void MatchSpec::StoreLandLiveRound()
{
    const LandRoundRecord& r = g_Source.GetLiveRound();
    SetActiveRoundLandSeed(r.uSeed);
    SetActiveRoundLandTemplate(r.uLandType);
    SetActiveRoundThemeHash(r.uTheme);
    SetActiveRoundLandFlag1(r.auOption[0] != 0);
    SetActiveRoundLandFlag2(r.auOption[1] != 0);
    SetActiveRoundLandFlag3(r.auOption[2] != 0);
    SetActiveRoundLandValue(r.fSetting);
    SetActiveRoundSolidOutsideMap(r.uSolidOutside != 0);
    SetActiveRoundIndestructibleTerrain(r.uIndestructible != 0);
    SetActiveRoundMines(r.uMines);
    SetActiveRoundMagnets(r.uMagnets);
    SetActiveRoundBarrels(r.uBarrels);
    SetActiveRoundPhysicsObjects(r.uPhysicsObjects);
    SetActiveRoundDynamicWater(r.uWaterOn != 0);
    SetActiveRoundLandscapeName(r.strLandscapeName.c_str());
    // The counts are capped again here because the live record is filled elsewhere, and these
    // loops index the same fixed arrays.
    const uint32_t uTeams = r.uNumTeams < LandRoundRecord::kMaxTeams ? r.uNumTeams : LandRoundRecord::kMaxTeams;
    SetActiveRoundNumTeams(uTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const uint32_t uGrubs = r.auNumGrubs[t] < LandRoundRecord::kMaxGrubs ? r.auNumGrubs[t] : LandRoundRecord::kMaxGrubs;
        SetActiveRoundTeamNumGrubs(t, uGrubs);
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            SetActiveRoundGrubPlacement(t, g, r.auPlacement[t][g]);
            // A grub without a start point is passed over, so whatever position the active round
            // already holds for it stays.
            if (r.abHasPosition[t][g])
                SetActiveRoundGrubPosition(t, g, {r.aPositions[t][g].x, r.aPositions[t][g].y});
        }
    }
}
