#include "AuxTestSupport.h"

#include <gtest/gtest.h>

#include "support/EngineStart.h"
#include "xctr/XAction.h"

namespace
{
class AuxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The same start the geometry helpers make, so whichever comes first
        // starts the engine, once.
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
    }
};

const ::testing::Environment* const g_pAuxEnvironment = ::testing::AddGlobalTestEnvironment(new AuxEnvironment);
} // namespace

