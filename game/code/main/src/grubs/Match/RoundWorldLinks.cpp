#include "grubs/Match/RoundWorldLinks.h"

#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/PhysicsObject.h"

namespace
{
bool TurnWaterLevel(float* pfLevel)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return false;
    *pfLevel = pTurn->GetWaterLevel();
    return true;
}

bool TurnWaterLevels(float* pfLevel, float* pfTarget)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return false;
    *pfLevel = pTurn->GetWaterLevel();
    *pfTarget = pTurn->GetWaterLevelTarget();
    return true;
}

void SetTurnWaterLevels(float fLevel, float fTarget)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
    {
        pTurn->SetWaterLevel(fLevel);
        pTurn->SetWaterLevelTarget(fTarget);
    }
}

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

int32_t TurnCounter() { return static_cast<int32_t>(TurnNumber()); }

StoryId TurnStory()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetTurnStoryId() : StoryId(~0u);
}

// Without a current round (before the match spec opens one) the match
// spec's getters answer nothing useful: the defaults' values then.
bool HasRound() { return MatchSpec::GetCurrentRoundIndex() >= 0; }

float RoundGravity() { return HasRound() ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f; }

int32_t RoundType() { return HasRound() ? static_cast<int32_t>(MatchSpec::GetCurrentRoundGameType()) : 0; }

int32_t RoundKind() { return HasRound() ? static_cast<int32_t>(MatchSpec::GetCurrentRoundKind()) : 0; }

// Sets an entry to the function, or gives it back when it still holds it.
template <class Fn>
void Link(Fn& rEntry, Fn pfnLink, Fn pfnDefault, bool bInstall)
{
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
    ExplosionManHooks& rExplosions = ExplosionMan::GetHooks();
    Link(rExplosions.GetWaterLevel, &TurnWaterLevel, ExplosionManHooks{}.GetWaterLevel, bInstall);

    FlameHooks& rFlames = Flame::GetHooks();
    const FlameHooks flameDefaults;
    Link(rFlames.GetTurnNumber, &TurnNumber, flameDefaults.GetTurnNumber, bInstall);
    Link(rFlames.GetWaterLevel, &TurnWaterLevel, flameDefaults.GetWaterLevel, bInstall);
    Link(rFlames.GetWind, &TurnWind, flameDefaults.GetWind, bInstall);
    Link(rFlames.GetCurrentStory, &TurnStory, flameDefaults.GetCurrentStory, bInstall);
    Link(rFlames.GetGravity, &RoundGravity, flameDefaults.GetGravity, bInstall);

    PhysicsObjectHooks& rObjects = PhysicsObject::GetHooks();
    const PhysicsObjectHooks objectDefaults;
    Link(rObjects.GetTurnCounter, &TurnCounter, objectDefaults.GetTurnCounter, bInstall);
    Link(rObjects.GetGravity, &RoundGravity, objectDefaults.GetGravity, bInstall);
    Link(rObjects.GetWaterLevel, &TurnWaterLevel, objectDefaults.GetWaterLevel, bInstall);

    LandscapeManHooks& rLand = LandscapeMan::GetHooks();
    const LandscapeManHooks landDefaults;
    Link(rLand.GetWaterLevel, &TurnWaterLevel, landDefaults.GetWaterLevel, bInstall);
    Link(rLand.GetCurrentRoundType, &RoundType, landDefaults.GetCurrentRoundType, bInstall);
    Link(rLand.GetCurrentRoundKind, &RoundKind, landDefaults.GetCurrentRoundKind, bInstall);

    BackgroundHooks& rBackground = BackgroundMan::GetHooks();
    const BackgroundHooks backgroundDefaults;
    Link(rBackground.GetWaterLevels, &TurnWaterLevels, backgroundDefaults.GetWaterLevels, bInstall);
    Link(rBackground.SetWaterLevels, &SetTurnWaterLevels, backgroundDefaults.SetWaterLevels, bInstall);
    Link(rBackground.GetWind, &TurnWind, backgroundDefaults.GetWind, bInstall);
}
} // namespace RoundWorldLinks
