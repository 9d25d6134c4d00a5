/*
 * Checks each listed folder's path, mounts it and reads its groups before going on to the next.
 */
#include "grubs/World/Spurious.h"

#include <cstdint>

#include "grubs/framework/ResourceGroupMan.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"

namespace Spurious
{
bool IsMountableFolder(const std::string& folder)
{
    if (folder.empty() || folder.size() > 255)
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
    // as control characters.
    for (const char c : folder)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // No component of the path climbs out of it.
    size_t start = 0;
    // Whole components are compared, so "a/.." is refused and "a..b" passes. The <= also admits
    // the empty component after a trailing separator.
    while (start <= folder.size())
    {
        size_t end = folder.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = folder.size();
        if (folder.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

uint32_t MountInstalledContent(const std::vector<std::string>& folders)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    uint32_t uMounted = 0;
    for (const std::string& folder : folders)
    {
        if (!IsMountableFolder(folder))
        {
            QorPrintf("Installed content: the folder \"%s\" is refused\n", folder.c_str());
            continue;
        }
        if (!pStorage || XFAILED(pStorage->AddRoot("dlc", folder.c_str(), nullptr)))
        {
            QorPrintf("Installed content: \"%s\" cannot be mounted\n", folder.c_str());
            continue;
        }
        // Must run before the next AddRoot, while "dlc" still names this folder.
        ResourceGroupMan::LoadDownloadableGroups();
        ++uMounted;
    }
    return uMounted;
}
} // namespace Spurious
