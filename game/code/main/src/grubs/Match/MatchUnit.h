// The match flow's unit "Match": its record, through which the match
// match spec's refusals reach the log, and the module that gives the
// scripts their four match-match spec natives.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Match)

namespace MatchSpec
{
// Gives the scripts' four match-match spec natives their link to the
// match spec's files, or takes it away (the unit's start and stop).
void InstallScriptLink(bool bInstall);
// Gives the game flow's "?Level" start and the script editor's test match
// the match spec, or takes it away (the unit's start and stop).
void InstallGameLinks(bool bInstall);
// Gives the scripts the team logic's and the turn ender's natives and the
// statistics the match spec's teams and wind, or takes them away (the
// unit's start and stop).
void InstallFlowLinks(bool bInstall);
} // namespace MatchSpec
