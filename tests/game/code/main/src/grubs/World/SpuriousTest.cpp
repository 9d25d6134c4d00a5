// The installed content's folders come from the platform's listing: only a
// plain path is mounted, and a refused one is skipped with nothing mounted
// in its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/World/Spurious.h"

TEST(Spurious, OnlyAPlainFolderPathIsMounted)
{
    const struct
    {
        std::string folder;
        bool bMountable;
    } cases[] = {
        {"dlc/Pack1", true},
        {"/opt/zarvik/content/Pack 2", true},
        {"Pack..1", true},
        {"", false},
        {"..", false},
        {"dlc/../../etc", false},
        {"dlc\\..\\secrets", false},
        {"..\\Pack", false},
        {std::string("dlc/") + '\n' + "Pack", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Spurious::IsMountableFolder(c.folder), c.bMountable) << c.folder;
    // Refused folders are skipped: nothing is mounted for them.
    EXPECT_EQ(Spurious::MountInstalledContent({"..", "", "a/../b"}), 0u);
    EXPECT_EQ(Spurious::MountInstalledContent({}), 0u);
}
