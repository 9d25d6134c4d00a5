// The grub manager and tracker answering the seams that the match flow,
// the turn logic, the sound manager and the exit points left for them, and
// the grub manager's script natives; the scene director's grub class and
// water questions. Installed while the grubs' unit runs;
// rows of a seam that are not about grubs go on to whatever answered them
// before. Main thread only.
#pragma once

namespace GrubLinks
{
void Install(bool bInstall);
} // namespace GrubLinks
