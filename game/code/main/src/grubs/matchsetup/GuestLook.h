// A guest team's look, chosen at random once before its first match: a
// face attachment and a trinket, a gravestone, a victory dance and a speech
// bank, each from the entries its owner has unlocked. The draws come from
// the graphical stream (the choice is made inside GUI events and stored in
// the team, never part of the simulation).
#pragma once

#include <cstdint>

#include "grubs/PlayerData/UserTeamData.h"
#include "xplatform/XPlatformPlayers.h"

namespace GuestLook
{
// The draw: any 32-bit number (QorGraphicRandAny in the game).
typedef uint32_t (*DrawFn)();
// Fills the look's face attachment (head, eyes or mouth, whichever it
// covers first; the other two cleared), trinket, gravestone, victory dance
// and speech bank; a kind of which nothing is unlocked for the owner (or
// whose list is empty) keeps what the look had.
void Choose(UserTeamAppearance& look, const XPlatform::Gamer& owner, DrawFn pfnDraw);
} // namespace GuestLook
