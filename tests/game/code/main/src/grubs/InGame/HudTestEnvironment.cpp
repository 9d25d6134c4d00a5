// The classes of every linked unit registered once for the HUD's tests
// (in-game time makes its HUD proxy through the registry).
#include <gtest/gtest.h>

#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
class HudEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
const ::testing::Environment* const g_pHudEnvironment = ::testing::AddGlobalTestEnvironment(new HudEnvironment);
} // namespace
