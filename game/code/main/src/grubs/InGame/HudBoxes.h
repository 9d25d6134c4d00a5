// Instances and places the HUD's elements share.

// The dark box behind the HUD's small icons and labels: one sprite of the
// "HudNameBox" set, hidden until its element shows.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "grubs/InGame/HudGameState.h"
#include "xmath/XVector3.h"

std::unique_ptr<HudSpriteView> MakeHudBox();

// A mesh of the named resource on the layer, shown at the origin, unturned
// and at scale 1: where the aim displays start before their first update.
std::unique_ptr<HudMeshView> MakePlacedHudMesh(const char* pszName, const char* pszLayer);

// Where an element beside the current grub goes this frame: the element's
// PlaceFor at the grub's tracked HUD point, the unit size and the aim's
// facing. False without a tracker or a current grub.
template <class Element>
bool PlaceBesideCurrentGrub(const Element& rElement, const HudGrubScreenData* pTracker, XVector3f* pvPlace)
{
    if (!pTracker)
        return false;
    HudGameState& rState = HudGameState::Get();
    const int32_t nGrub = rState.GetCurrentGrub();
    if (nGrub < 0 || uint32_t(nGrub) >= HudGrubScreenData::kSlots)
        return false;
    *pvPlace = rElement.PlaceFor(pTracker->m_ScreenPos[nGrub], pTracker->m_UnitSize, rState.GetAimFacing());
    return true;
}
