// The world services' questions about the round and the turn in play: the
// turn statistics' turn number, water level, wind and story, the current
// round's gravity, type and kind from the match spec, the random land
// objects' lists as the live round's in the match spec, the background's
// cavern question and the round's landscape settings at a theme change, and
// the story of a burst fire object's explosion. The world sits
// below the statistics and the match spec, so the match unit installs these
// entries when the program starts; without turn statistics (or a round) each
// answers as its default does. Main thread only.
#pragma once

namespace RoundWorldLinks
{
// Fills in (true) or gives back (false) the entries; an entry another
// installer changed since is left alone.
void Install(bool bInstall);
} // namespace RoundWorldLinks
