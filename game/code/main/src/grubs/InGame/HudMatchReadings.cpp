/*
 * Answers the HUD's questions about the running match by reading the round and turn statistics,
 * the grub tracker, the match specification, the UI settings and the landscape camera. Callers go
 * through Get, which hands out the object installed with Set or else a built-in default one.
 * Sources are looked up again on each call, and a missing one gives a fixed fallback value, so the
 * readings can be asked for before a match is set up. Two helpers hold the shared range tests for
 * the current round and for grub numbers.
 */
#include "grubs/InGame/HudMatchReadings.h"

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
HudMatchReadings g_DefaultReadings;
// Null means the default readings are in use; the pointer is not owned.
HudMatchReadings* g_pReadings = nullptr;
float g_fLabelHeightWithoutSettings = 0.0f;

// With 3 rounds the indices 0 to 2 pass; with none, even index 0 fails. The round readings test
// this before they ask MatchSpec about the current round.
bool HasCurrentRound()
{
    const int32_t n = MatchSpec::GetCurrentRoundIndex();
    return n >= 0 && uint32_t(n) < MatchSpec::GetNumRounds();
}

// A non-null result proves both that the tracker exists and that this grub number is in range:
// with 4 grubs, 0 to 3 pass while -1 and 4 give null. The result holds for the tested number only,
// so ask again for another grub.
const GrubTracker* Tracker(int32_t nGrub)
{
    const GrubTracker* p = GrubTracker::GetInstance();
    return p && nGrub >= 0 && uint32_t(nGrub) < p->GetCount() ? p : nullptr;
}
} // namespace

// Without turn statistics the answer is 0, which a caller cannot tell from a turn that has run
// out.
uint32_t HudMatchReadings::GetTurnTimeLeftMs()
{
    const BaseTurnStats* p = BaseTurnStats::GetInstance();
    return p ? p->GetTurnTimeLeftMs() : 0;
}

float HudMatchReadings::GetWind()
{
    const BaseTurnStats* p = BaseTurnStats::GetInstance();
    return p ? p->GetWind() : 0.0f;
}

uint32_t HudMatchReadings::GetRoundTimeLeftMs()
{
    const BaseRoundStats* p = BaseRoundStats::GetInstance();
    return p ? p->GetRoundTimeLeft() : 0;
}

float HudMatchReadings::GetRaceTimeMs(int32_t nTeam)
{
    const BaseRoundStats* p = BaseRoundStats::GetInstance();
    return p ? p->GetRaceTime(nTeam) : 0.0f;
}

uint32_t HudMatchReadings::GetRoundKind() { return HasCurrentRound() ? MatchSpec::GetCurrentRoundKind() : 0; }
uint32_t HudMatchReadings::GetRoundType() { return HasCurrentRound() ? MatchSpec::GetCurrentRoundGameType() : 0; }

std::string HudMatchReadings::GetGrubName(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    return p ? std::string(static_cast<const char*>(p->GetGrubName(nGrub))) : std::string();
}

int32_t HudMatchReadings::GetGrubHealth(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    return p ? p->GetGrubHealth(nGrub) : 0;
}

bool HudMatchReadings::IsGrubInPlay(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    return p && p->IsGrubInPlay(nGrub);
}

// The fallback is -1 because 0 is a valid team; GetTeamColourNum accepts -1 and answers 1 for it.
int32_t HudMatchReadings::GetGrubTeam(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    return p ? p->GetGrubTeam(nGrub) : -1;
}

// False also covers a grub without an object or without a valid avatar.
bool HudMatchReadings::IsGrubSettled(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    Grub* pGrub = p ? p->GetGrub(nGrub) : nullptr;
    if (!pGrub || !pGrub->GetAvatar().IsValid())
        return false;
    return pGrub->GetAvatar().TestSettleState();
}

uint32_t HudMatchReadings::GetGrubClassNumber(int32_t nGrub)
{
    const GrubTracker* p = Tracker(nGrub);
    const Grub* pGrub = p ? p->GetGrub(nGrub) : nullptr;
    // The signs are tested before the casts below, since a negative index would turn into a huge
    // unsigned one.
    if (!pGrub || pGrub->GetTeamIndex() < 0 || pGrub->GetUnitIndex() < 0 ||
        uint32_t(pGrub->GetTeamIndex()) >= MatchSpec::GetNumTeams())
        return 0;
    const XString Class = MatchSpec::GetTeamGrubClass(uint32_t(pGrub->GetTeamIndex()), uint32_t(pGrub->GetUnitIndex()));
    uint32_t uIndex = 0;
    if (Class.IsEmpty() ||
        XFAILED(ResourceGroupMan::FindGroupByName(kResourceType_GrubClasses, static_cast<const char*>(Class), &uIndex)))
        return 0;
    // Shifted by one so that 0 can mean no class: the group at index 0 gives 1, the one at index 3
    // gives 4.
    return uIndex + 1;
}

uint32_t HudMatchReadings::GetTeamColourNum(int32_t nTeam)
{
    if (nTeam < 0 || uint32_t(nTeam) >= MatchSpec::GetNumTeams())
        return 1;
    const uint32_t uIndex = MatchSpec::GetTeamColourIndex(uint32_t(nTeam));
    // The index is checked against the palette size before the lookup; colour number 1 serves for
    // a bad team and a bad index alike.
    return uIndex < TeamColours::kTeamColourCount ? TeamColours::GetColourNum(uIndex) : 1;
}

float HudMatchReadings::GetCameraDistance()
{
    IXRenderManager* pRender = QorGetRenderManager();
    IXCamera* pCamera = pRender ? pRender->GetLayerCamera("Main:Landscape") : nullptr;
    return pCamera ? pCamera->GetPosition().z : 0.0f;
}

int32_t HudMatchReadings::GetFuseTimeMs()
{
    const UISettings* p = UISettings::GetInstance();
    return p ? p->GetFuseTime() : 0;
}

int32_t HudMatchReadings::GetFuseSide()
{
    const UISettings* p = UISettings::GetInstance();
    // Without settings the answer is 2, not 0 as for the fuse time.
    return p ? p->GetAimFacing() : 2;
}

void HudMatchReadings::PlaySound(const char* pszEvent) { SoundMan::PlaySound(pszEvent); }

// Setter and getter choose the store by the same test, so a height set while there are no settings
// reads back for as long as there are none.
void HudMatchReadings::SetNameLabelHeight(float fHeight)
{
    if (UISettings* p = UISettings::GetInstance())
        p->SetNameLabelHeight(fHeight);
    else
        g_fLabelHeightWithoutSettings = fHeight;
}

float HudMatchReadings::GetNameLabelHeight()
{
    const UISettings* p = UISettings::GetInstance();
    return p ? p->GetNameLabelHeight() : g_fLabelHeightWithoutSettings;
}

// Returns the previous pointer so that a temporary replacement can be undone by passing it back;
// null brings back the default. The installed object must stay alive until it is replaced.
HudMatchReadings* HudMatchReadings::Set(HudMatchReadings* pReadings)
{
    HudMatchReadings* pOld = g_pReadings;
    g_pReadings = pReadings;
    return pOld;
}

HudMatchReadings& HudMatchReadings::Get() { return g_pReadings ? *g_pReadings : g_DefaultReadings; }
