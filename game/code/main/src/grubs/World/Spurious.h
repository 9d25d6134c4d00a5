// The installed additional content: each content folder the platform
// lists is mounted as the root "dlc" in turn and its pack of resource
// groups read (ResourceGroupMan::LoadDownloadableGroups), which adds its
// groups over the game's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Spurious
{
// Whether a listed folder may be mounted: a path of 1 to 255 characters
// without control characters and without a ".." component (a listing comes
// from outside the game).
bool IsMountableFolder(const std::string& folder);
// The folders mounted and read (a refused one is logged and skipped); the
// root "dlc" names the last one afterwards. The number mounted.
uint32_t MountInstalledContent(const std::vector<std::string>& folders);
} // namespace Spurious
