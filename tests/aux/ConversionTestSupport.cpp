// The engine starts once for the conversion tests, with every linked unit's
// classes registered (starting it twice is harmless: it happens once), and
// the action classes get their dispatch tables.
#include <gtest/gtest.h>

#include "support/EngineStart.h"
#include "xctr/XAction.h"

namespace
{
class ConversionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorStartEngineOnce();
        if (!XActionClass::IsActionSystemInitialised())
            XActionClass::InitialiseActionSystem();
    }
};

const ::testing::Environment* const g_pConversionEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConversionEnvironment);
} // namespace
