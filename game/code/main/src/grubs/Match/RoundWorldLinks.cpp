/*
 * Supplies the functions through which explosions, flames, physics objects, the landscape, the
 * background and random land objects learn about the turn and round in play, and plugs them into
 * those units' hook tables. Install passes the table entries through Link, which sets an entry or
 * puts its default back, and hands ThemeMan the one ThemeMatch object for its own questions. The
 * turn functions look up BaseTurnStats on each call; the gravity, type and kind functions ask
 * MatchSpec. Both groups have a fallback for when there are no statistics or no round. Nothing is
 * cached between calls except the texts ThemeMatch lends out.
 */
#include "grubs/Match/RoundWorldLinks.h"

#include <string>

#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"

namespace
{
// Without turn statistics this returns false and leaves *pfLevel untouched, so the caller must
// look at the result before using the level. The same function serves the explosion, flame,
// physics object and landscape tables.
bool TurnWaterLevel(float* pfLevel)
{
    // The instance is looked up anew on each call, so Install may run before any statistics exist
    // and the entry still finds them once they do.
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return false;
    *pfLevel = pTurn->GetWaterLevel();
    return true;
}

// The background's form of the water question: it needs the level and the level it is heading for
// together. Both outputs are written or neither is.
bool TurnWaterLevels(float* pfLevel, float* pfTarget)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return false;
    *pfLevel = pTurn->GetWaterLevel();
    *pfTarget = pTurn->GetWaterLevelTarget();
    return true;
}

// Counterpart of TurnWaterLevels for the background. Without turn statistics the two values are
// dropped and the caller is not told.
void SetTurnWaterLevels(float fLevel, float fTarget)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
    {
        pTurn->SetWaterLevel(fLevel);
        pTurn->SetWaterLevelTarget(fTarget);
    }
}

// Wind reads as 0 without turn statistics, which means still air to flames and background alike.
float TurnWind()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetWind() : 0.0f;
}

uint32_t TurnNumber()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetTurnNumber() : 0u;
}

// The same number as TurnNumber in signed form, because the physics object table's entry returns
// int32_t and Link accepts only a function of the entry's exact type. Without statistics it is 0
// as well.
int32_t TurnCounter() { return static_cast<int32_t>(TurnNumber()); }

StoryId TurnStory()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // A story id built from ~0u, all bits set, stands for no story; 0 is not used for that here.
    return pTurn ? pTurn->GetTurnStoryId() : StoryId(~0u);
}

// Without a current round (before the match spec opens one) the match
// spec's getters answer nothing useful: the defaults' values then.
bool HasRound() { return MatchSpec::GetCurrentRoundIndex() >= 0; }

// Covers flames and physics objects. The round check has to come before the getter, and a missing
// round gives a factor of 0.
float RoundGravity() { return HasRound() ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f; }

// The enum is passed on as a plain int32_t, so its numeric values are what the landscape code
// receives. 0 doubles as the answer without a round, so a caller can't tell the two apart.
int32_t RoundType() { return HasRound() ? static_cast<int32_t>(MatchSpec::GetCurrentRoundGameType()) : 0; }

// Used twice: as the landscape's hook and, cast to unsigned, as ThemeMatch's round kind.
int32_t RoundKind() { return HasRound() ? static_cast<int32_t>(MatchSpec::GetCurrentRoundKind()) : 0; }

// The random land objects' lists are the live round's in the match spec,
// which the level fills and a save or a peer carries: the mines, barrels,
// magnets, sentry guns, plug holes and physics objects the manager places
// are kept where the round is kept. A byte or angle list counts with the
// positions it belongs to.
uint32_t LandListCount(LandObjectList eList)
{
    // The getters called here return a count, despite the word List in their names. Magnets and
    // sentry guns each have one count for two lists: with 4 magnets, both Magnets and
    // MagnetPolarities answer 4. Physics objects differ, as their positions, angles and mesh
    // indices are counted separately.
    switch (eList)
    {
    case LandObjectList::Mines: return MatchSpec::GetActiveRoundMineList();
    case LandObjectList::Barrels: return MatchSpec::GetActiveRoundBarrelList();
    case LandObjectList::Magnets:
    case LandObjectList::MagnetPolarities: return MatchSpec::GetActiveRoundMagnetList();
    case LandObjectList::SentryGuns:
    case LandObjectList::SentryGunAlliances: return MatchSpec::GetActiveRoundSentryGunList();
    case LandObjectList::PlugHoles: return MatchSpec::GetActiveRoundPlugHoleList();
    case LandObjectList::PhysicsObjects: return MatchSpec::GetActiveRoundPhysicsObjectList();
    case LandObjectList::PhysicsAngles: return MatchSpec::GetActiveRoundPhysicsObjectRotationList();
    case LandObjectList::PhysicsIndices: return MatchSpec::GetActiveRoundPhysicsObjectMeshIndexList();
    default: return 0;
    }
}

void SetLandListCount(LandObjectList eList, uint32_t uCount)
{
    // Follows the same grouping as LandListCount. Setting the count of MagnetPolarities therefore
    // also sets that of Magnets, while a change in the number of physics objects takes three
    // calls, one for each of its lists.
    switch (eList)
    {
    case LandObjectList::Mines: MatchSpec::SetActiveRoundNumMines(uCount); break;
    case LandObjectList::Barrels: MatchSpec::SetActiveRoundNumBarrels(uCount); break;
    case LandObjectList::Magnets:
    case LandObjectList::MagnetPolarities: MatchSpec::SetActiveRoundNumMagnets(uCount); break;
    case LandObjectList::SentryGuns:
    case LandObjectList::SentryGunAlliances: MatchSpec::SetActiveRoundNumSentryGuns(uCount); break;
    case LandObjectList::PlugHoles: MatchSpec::SetActiveRoundNumPlugHoles(uCount); break;
    case LandObjectList::PhysicsObjects: MatchSpec::SetActiveRoundNumPhysicsObjects(uCount); break;
    case LandObjectList::PhysicsAngles: MatchSpec::SetActiveRoundNumPhysicsObjectRotations(uCount); break;
    case LandObjectList::PhysicsIndices: MatchSpec::SetActiveRoundNumPhysicsObjectMeshIndices(uCount); break;
    default: break;
    }
}

void LandPosition(LandObjectList eList, uint32_t uSlot, float afXY[2])
{
    // Starts default-constructed, and that is what the caller gets for a list without positions,
    // such as MagnetPolarities; both floats of afXY are written on every path.
    MatchPosition position;
    switch (eList)
    {
    case LandObjectList::Mines: position = MatchSpec::GetActiveRoundMinePosition(uSlot); break;
    case LandObjectList::Barrels: position = MatchSpec::GetActiveRoundBarrelPosition(uSlot); break;
    case LandObjectList::Magnets: position = MatchSpec::GetActiveRoundMagnetPosition(uSlot); break;
    case LandObjectList::SentryGuns: position = MatchSpec::GetActiveRoundSentryGunPosition(uSlot); break;
    case LandObjectList::PlugHoles: position = MatchSpec::GetActiveRoundPlugHolePosition(uSlot); break;
    case LandObjectList::PhysicsObjects: position = MatchSpec::GetActiveRoundPhysicsObjectPosition(uSlot); break;
    default: break;
    }
    afXY[0] = position.x;
    afXY[1] = position.y;
}

// The lists accepted here must stay the same as in LandPosition, or a position could be stored
// that can't be read back. Other lists are ignored without a report.
void SetLandPosition(LandObjectList eList, uint32_t uSlot, const float afXY[2])
{
    const MatchPosition position{afXY[0], afXY[1]};
    switch (eList)
    {
    case LandObjectList::Mines: MatchSpec::SetActiveRoundMinePosition(uSlot, position); break;
    case LandObjectList::Barrels: MatchSpec::SetActiveRoundBarrelPosition(uSlot, position); break;
    case LandObjectList::Magnets: MatchSpec::SetActiveRoundMagnetPosition(uSlot, position); break;
    case LandObjectList::SentryGuns: MatchSpec::SetActiveRoundSentryGunPosition(uSlot, position); break;
    case LandObjectList::PlugHoles: MatchSpec::SetActiveRoundPlugHolePosition(uSlot, position); break;
    case LandObjectList::PhysicsObjects: MatchSpec::SetActiveRoundPhysicsObjectPosition(uSlot, position); break;
    default: break;
    }
}

// Covers the three lists that hold one byte for each slot. Asking for a position or angle list
// gives 0, which a stored byte may also be.
uint8_t LandByte(LandObjectList eList, uint32_t uSlot)
{
    switch (eList)
    {
    case LandObjectList::MagnetPolarities: return MatchSpec::GetActiveRoundMagnetPolarity(uSlot);
    case LandObjectList::SentryGunAlliances: return MatchSpec::GetActiveRoundSentryGunAlliance(uSlot);
    case LandObjectList::PhysicsIndices: return MatchSpec::GetActiveRoundPhysicsObjectMeshIndex(uSlot);
    default: return 0;
    }
}

// Mirrors LandByte case by case; a value sent to any other list is dropped.
void SetLandByte(LandObjectList eList, uint32_t uSlot, uint8_t uValue)
{
    switch (eList)
    {
    case LandObjectList::MagnetPolarities: MatchSpec::SetActiveRoundMagnetPolarity(uSlot, uValue); break;
    case LandObjectList::SentryGunAlliances: MatchSpec::SetActiveRoundSentryGunAlliance(uSlot, uValue); break;
    case LandObjectList::PhysicsIndices: MatchSpec::SetActiveRoundPhysicsObjectMeshIndex(uSlot, uValue); break;
    default: break;
    }
}

// Takes no list argument, because PhysicsAngles is the sole list of angles. Its length is the
// count LandListCount gives for PhysicsAngles, not the one for PhysicsObjects.
float LandAngle(uint32_t uSlot) { return MatchSpec::GetActiveRoundPhysicsObjectRotation(uSlot); }

void SetLandAngle(uint32_t uSlot, float fAngle) { MatchSpec::SetActiveRoundPhysicsObjectRotation(uSlot, fAngle); }

// A burst fire object's explosion story: the turn's story with the object
// as its source and "Payload <name>"; the caller releases it.
// A destroyed physics object's contents, credited to the turn's grub; an
// explosion counts until the turn's end, since its blast lands later.
void TallyPhysicsContents(uint32_t uContents) { GetTallyMan().RecordPhysicsContents(uContents); }
// The sign of the delta decides, not its size: 1 and 3 both add one pending explosion, while 0 and
// negative values change nothing.
void TallyExplosion(int32_t nDelta)
{
    if (nDelta > 0)
        GetTallyMan().AddPendingExplosion();
}

StoryId PhysicsObjectExplosionStory(PhysicalEntity* pObject, const char* pszName)
{
    // The helper carries the story through the steps below, so their order matters: Open starts it
    // from the turn's story, the source and words are added, and Close turns it into the id that
    // is returned.
    StoryHooks& rStories = GetStoryHooks();
    StoryHelper* pHelper = rStories.GetHelper();
    rStories.Open(pHelper, TurnStory());
    if (pObject)
        pObject->DescribeAsSource(pHelper);
    // A null name is treated as empty text, since building a std::string from null is undefined;
    // "Crate" gives "Payload Crate". The string is a named local, so the pointer passed to
    // AppendWords stays valid for the whole call.
    const std::string strWords = std::string("Payload ") + (pszName ? pszName : "");
    rStories.AppendWords(pHelper, strWords.c_str());
    return rStories.Close(pHelper);
}

// A new background learns whether the landscape is a cavern (its walls and
// borders) from the land generation.
bool LandIsCavern() { return LandGen::IsCavern(); }

// At a theme change the landscape takes the round's indestructible-terrain
// and solid-outside settings again: the live round the land generation
// stored in the match spec, so a cavern the generator closed stays closed.
void PassRoundSettings()
{
    // With no landscape or no round the function returns early and the landscape keeps the
    // settings it has.
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand || !HasRound())
        return;
    pLand->SetIndestructible(MatchSpec::GetActiveRoundIndestructibleTerrain());
    pLand->SetSolidOutside(MatchSpec::GetActiveRoundSolidOutsideMap());
}

// The theme manager's questions about the match: the round's kind (the
// playable intro has its own bundle), the alliances and teams whose forts a
// forts match loads, and the campaign mission whose landscape textures a
// mission round uses. Texts are copied, as the match spec hands them out by
// value.
class ThemeMatch : public ThemeMatchSeam
{
public:
    // The text getters below return pointers into this object's own strings. Each pointer holds
    // until the same getter is called again, so a caller that needs two teams' forts at once must
    // copy the first.
    uint32_t GetCurrentRoundKind() override { return static_cast<uint32_t>(RoundKind()); }
    uint32_t GetAllianceCount() override { return MatchSpec::GetNumAlliances(); }
    uint32_t GetTeamCount() override { return MatchSpec::GetNumTeams(); }
    uint32_t GetTeamAlliance(uint32_t uTeam) override
    {
        const int32_t nAlliance = MatchSpec::GetTeamAlliance(uTeam);
        // A negative alliance becomes ~0u, so -1 arrives as 4294967295 and lies beyond any real
        // alliance index.
        return nAlliance < 0 ? ~0u : static_cast<uint32_t>(nAlliance);
    }
    const char* GetTeamFort(uint32_t uTeam) override
    {
        // The index is checked against the team count first, and a team out of range gets an empty
        // text. The cast gives both arms of the conditional the same type, and the assignment
        // copies the characters before the temporary from the match spec is destroyed.
        m_strFort = uTeam < MatchSpec::GetNumTeams() ? static_cast<const char*>(MatchSpec::GetTeamFort(uTeam)) : "";
        return m_strFort.c_str();
    }
    const char* GetCampaignName() override
    {
        m_strCampaign = static_cast<const char*>(MatchSpec::GetCampaignName());
        return m_strCampaign.c_str();
    }
    const char* GetMissionName() override
    {
        m_strMission = static_cast<const char*>(MatchSpec::GetMissionName());
        return m_strMission.c_str();
    }

private:
    // One buffer for each text getter, so asking for the mission name does not disturb a campaign
    // name still in use.
    std::string m_strFort;
    std::string m_strCampaign;
    std::string m_strMission;
};
// Has static storage because ThemeMan is given its address and may keep using it until
// Install(false) passes null.
ThemeMatch g_ThemeMatch;
// Whether ThemeMan was last given g_ThemeMatch from here.
bool g_bThemeMatchIn = false;

// Sets an entry to the function, or gives it back when it still holds it.
template <class Fn>
void Link(Fn& rEntry, Fn pfnLink, Fn pfnDefault, bool bInstall)
{
    // Removal compares first: if another installer has put its own function in the entry since,
    // the entry is not ours to reset. Installing has no such check and overwrites whatever is
    // there.
    if (bInstall)
        rEntry = pfnLink;
    else if (rEntry == pfnLink)
        rEntry = pfnDefault;
}
} // namespace

namespace RoundWorldLinks
{
void Install(bool bInstall)
{
    // Acts only on a change, so a second Install(true) does not set the seam again, and
    // Install(false) without an earlier install does not clear a seam someone else set.
    if (bInstall != g_bThemeMatchIn)
    {
        g_bThemeMatchIn = bInstall;
        ThemeMan::SetMatchSeam(bInstall ? &g_ThemeMatch : nullptr);
    }

    // The hooks come back by reference, so Link changes the live table. The defaults are read from
    // a freshly built table of the same type, here and in the blocks below, because the live one
    // may already hold our functions.
    ExplosionManHooks& rExplosions = ExplosionMan::GetHooks();
    Link(rExplosions.GetWaterLevel, &TurnWaterLevel, ExplosionManHooks{}.GetWaterLevel, bInstall);

    FlameHooks& rFlames = Flame::GetHooks();
    const FlameHooks flameDefaults;
    Link(rFlames.GetTurnNumber, &TurnNumber, flameDefaults.GetTurnNumber, bInstall);
    Link(rFlames.GetWaterLevel, &TurnWaterLevel, flameDefaults.GetWaterLevel, bInstall);
    Link(rFlames.GetWind, &TurnWind, flameDefaults.GetWind, bInstall);
    Link(rFlames.GetCurrentStory, &TurnStory, flameDefaults.GetCurrentStory, bInstall);
    Link(rFlames.GetGravity, &RoundGravity, flameDefaults.GetGravity, bInstall);

    // Besides turn and round values, this table takes the story and tally functions, so a
    // destroyed object's contents and explosion are credited through here.
    PhysicsObjectHooks& rObjects = PhysicsObject::GetHooks();
    const PhysicsObjectHooks objectDefaults;
    Link(rObjects.GetTurnCounter, &TurnCounter, objectDefaults.GetTurnCounter, bInstall);
    Link(rObjects.GetGravity, &RoundGravity, objectDefaults.GetGravity, bInstall);
    Link(rObjects.GetWaterLevel, &TurnWaterLevel, objectDefaults.GetWaterLevel, bInstall);
    Link(rObjects.MakeExplosionStory, &PhysicsObjectExplosionStory, objectDefaults.MakeExplosionStory, bInstall);
    Link(rObjects.RecordPhysicsContents, &TallyPhysicsContents, objectDefaults.RecordPhysicsContents, bInstall);
    Link(rObjects.AddExplosionCount, &TallyExplosion, objectDefaults.AddExplosionCount, bInstall);

    LandscapeManHooks& rLand = LandscapeMan::GetHooks();
    const LandscapeManHooks landDefaults;
    Link(rLand.GetWaterLevel, &TurnWaterLevel, landDefaults.GetWaterLevel, bInstall);
    Link(rLand.GetCurrentRoundType, &RoundType, landDefaults.GetCurrentRoundType, bInstall);
    Link(rLand.GetCurrentRoundKind, &RoundKind, landDefaults.GetCurrentRoundKind, bInstall);

    // The only table with an entry that writes the water levels back and one that makes the
    // landscape take its round settings.
    BackgroundHooks& rBackground = BackgroundMan::GetHooks();
    const BackgroundHooks backgroundDefaults;
    Link(rBackground.GetWaterLevels, &TurnWaterLevels, backgroundDefaults.GetWaterLevels, bInstall);
    Link(rBackground.SetWaterLevels, &SetTurnWaterLevels, backgroundDefaults.SetWaterLevels, bInstall);
    Link(rBackground.GetWind, &TurnWind, backgroundDefaults.GetWind, bInstall);
    Link(rBackground.IsCavern, &LandIsCavern, backgroundDefaults.IsCavern, bInstall);
    Link(rBackground.PassRoundSettingsToLandscape, &PassRoundSettings, backgroundDefaults.PassRoundSettingsToLandscape,
         bInstall);

    // Counts, positions, bytes and angles come as getter and setter pairs that must reach the same
    // storage, so both halves are linked together.
    RandomLandObjectHooks& rLandObjects = RandomLandObjectMan::GetHooks();
    const RandomLandObjectHooks landObjectDefaults;
    Link(rLandObjects.GetListCount, &LandListCount, landObjectDefaults.GetListCount, bInstall);
    Link(rLandObjects.SetListCount, &SetLandListCount, landObjectDefaults.SetListCount, bInstall);
    Link(rLandObjects.GetPosition, &LandPosition, landObjectDefaults.GetPosition, bInstall);
    Link(rLandObjects.SetPosition, &SetLandPosition, landObjectDefaults.SetPosition, bInstall);
    Link(rLandObjects.GetByte, &LandByte, landObjectDefaults.GetByte, bInstall);
    Link(rLandObjects.SetByte, &SetLandByte, landObjectDefaults.SetByte, bInstall);
    Link(rLandObjects.GetAngle, &LandAngle, landObjectDefaults.GetAngle, bInstall);
    Link(rLandObjects.SetAngle, &SetLandAngle, landObjectDefaults.SetAngle, bInstall);
}
} // namespace RoundWorldLinks
