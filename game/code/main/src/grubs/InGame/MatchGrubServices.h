// The posed grub item's view of the running match: which grub of which
// team a round index names, how it looks and how hurt it is, and whether a
// turn is running. Installed into the GUI's grub item by the in-game unit.
#pragma once

#include "grubs/Gui/FeGrubItemImpl.h"

class MatchGrubServices : public FeGrubServices
{
public:
    // The turn statistics name a current team and grub.
    bool IsTurnRunning() override;
    // The grub's class from the grub statistics, its team's attachments and
    // dance from the match spec, the vital mark of the current round, and
    // its health and poisoning from the round statistics. Without the team
    // logic, a team for the grub or the grub statistics: reported, false.
    bool FindMatchGrub(int32_t nGrub, MatchGrub* pOut) override;

    static void Install(bool bOn);
};
