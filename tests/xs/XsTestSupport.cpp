/*
 * Starts the engine once for the whole test program through a gtest global environment, shuts it
 * down after the last test, and counts the living scene-graph containers by walking the linked
 * list of class registrars.
 */
#include "XsTestSupport.h"

#include <gtest/gtest.h>

#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xs/XSUnit.h"

namespace
{
class XsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
    }
    void TearDown() override { QorEngineShutdown(); }
};

// gtest takes ownership of the environment and deletes it itself.
const ::testing::Environment* const g_pXsEnvironment = ::testing::AddGlobalTestEnvironment(new XsEnvironment);
} // namespace


uint32_t XsLiveObjects()
{
    uint32_t n = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XSUnit && p->pClass->IsKindOf(&XContainer::c_class))
            n += p->pClass->GetInstanceCount();
    return n;
}
