#include <gtest/gtest.h>

#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/matchsetup/MatchSetupUnit.h"

namespace
{
int g_iRuns = 0;
void CountingInstaller()
{
    ++g_iRuns;
}
} // namespace

// The front end refills its screen table whenever its item classes
// register; an installer added twice must still run once per refill, and a
// removed one not at all, or a set-up screen's creator would be lost or
// swapped in from a library that has stopped.
TEST(MatchSetupUnit, ScreenInstallersRunOncePerRefillUntilRemoved)
{
    g_iRuns = 0;
    FeAddScreenInstaller(&CountingInstaller);
    FeAddScreenInstaller(&CountingInstaller);
    FeRunScreenInstallers();
    EXPECT_EQ(g_iRuns, 1);
    FeRemoveScreenInstaller(&CountingInstaller);
    FeRunScreenInstallers();
    EXPECT_EQ(g_iRuns, 1);
}
