#include "grubs/matchsetup/MatchSetupTeamServices.h"

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/frontend/FeValueMaps.h"

Gui::Colour MatchSetupTeamServices::TeamColour(uint32_t uAlliance)
{
    // The tables hold red, green, blue, alpha; a GUI colour starts with alpha.
    const uint8_t* p = TeamColours::GetColour(uAlliance);
    return Gui::Colour{p[3], p[0], p[1], p[2]};
}

Gui::Colour MatchSetupTeamServices::AllianceColour(uint32_t uIndex)
{
    return TeamColour(uIndex);
}

Gui::Text MatchSetupTeamServices::AILevelText(int32_t nLevel)
{
    const ValueMap<const char*>* pLevels = FeGetCpuCharacterMapping();
    // The maps live while the front end is entered; a level past the map
    // keeps the slot's own wording.
    if (!pLevels || nLevel < 0 || static_cast<uint32_t>(nLevel) >= pLevels->GetNumEntries())
        return FeTeamServices::AILevelText(nLevel);
    return Gui::Text(Gui::LookupText(pLevels->GetText(static_cast<uint32_t>(nLevel))));
}

void MatchSetupTeamServices::Install(MatchSetupTeamServices* pServices)
{
    FeSetTeamServices(pServices);
    FeSetAllianceColourSource(pServices ? &MatchSetupTeamServices::TeamColour : nullptr);
}
