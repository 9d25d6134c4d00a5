// What the HUD's elements read of the match as it stands: the turn's grub
// and team, the team's colour, the grub's shot power and facing, the
// team's coins and equipment, and the aim probe through the physics. The
// defaults ask the round's managers (nothing, 0 or -1 without them); tests
// install their own. Main thread only.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"

class HudGameState
{
public:
    virtual ~HudGameState() = default;

    // The turn statistics' grub (round index) and team; -1 without them.
    virtual int32_t GetCurrentGrub();
    virtual int32_t GetCurrentTeam();
    // The current team's colour number, the value of the "TeamcolourNum"
    // shader parameters (the white entry's without a team).
    virtual uint32_t GetCurrentTeamColourNum();
    // A team's colours as 0xAARRGGBB (light and dark).
    virtual uint32_t GetTeamColourLight(int32_t nTeam);
    virtual uint32_t GetTeamColourDark(int32_t nTeam);
    // The UI settings' shot power of the current grub (0 without them) and
    // the aim facing (1: the grub faces right).
    virtual float GetShotPower();
    virtual int32_t GetAimFacing();
    // The first hit of a segment through the physics with the category mask
    // of the location explorer; false without one, or when nothing valid is
    // hit.
    virtual bool ProbeSegment(const XVector2f& vFrom, const XVector2f& vTo, uint32_t uMask);
    // A team's main colour (0xAARRGGBB) and the team of a grub (round
    // index; -1 without one).
    virtual uint32_t GetTeamColour(int32_t nTeam);
    virtual int32_t GetGrubTeam(int32_t nGrub);

    // Null restores the defaults; not owned. Returns the previous (null for
    // the defaults).
    static HudGameState* Set(HudGameState* pState);
    static HudGameState& Get();
};
