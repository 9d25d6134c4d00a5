// The statistics' script hooks: the turn and round queries, the delayed end
// of turn, the wind and the current grub, installed in the native table
// while the statistics' unit runs.
#pragma once

namespace StatsNatives
{
void Install(bool bInstall);
}
