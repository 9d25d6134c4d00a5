// What the tele-swap and tele-shield gadgets share in choosing a team-mate:
// the cycle over the team's slots to the next living grub, and the
// can't-do marker's look read from the gadget's datum. Main thread.
#pragma once

#include <cstdint>

class BaseGadget;
class BaseMesh;

namespace TeamMateChoice
{
// The next living grub of the team after the grub's slot, wrapping over
// the match team's grub count; the grub itself when it is the only one
// alive; -1 when the team has no living grub or the grub is not on it.
int32_t FindNext(int32_t Team, int32_t GrubIdent);
// The marker's look from "Target.UnsetInvalidState.ResourceName" (an empty
// name leaves it unloaded), ".Scale" (s: the scale becomes (s, s, 1)) and
// ".TeamShaderName" (its "TeamcolourNum" set to the team's colour number).
void LoadMarker(BaseMesh& rMarker, const BaseGadget& rGadget, int32_t Team);
} // namespace TeamMateChoice
