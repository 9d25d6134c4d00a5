#include <gtest/gtest.h>

#include "support/UnitLogCheck.h"
#include "util/XUtilUnit.h"
#include "xbase/QorClass.h"
#include "xbase/QorClassManager.h"

TEST(XUtilUnitTest, UnitClassesAndLogGetters)
{
    EXPECT_EQ(QorFindUnit("XUtil"), &g_XUtilUnit);
    QorClassManager::Shutdown();
    RegisterXUtilClasses();
    ASSERT_EQ(QorClassManager::Initialise(), S_OK);
    for (const char* pszClass : {"XHttpServer", "XEventLogPipeConnection", "XTelnetConsole"})
    {
        QorClass* pClass = QorClassManager::FindClass(pszClass);
        ASSERT_NE(pClass, nullptr) << pszClass;
        EXPECT_EQ(pClass->GetClassUnit(), &g_XUtilUnit) << pszClass;
    }
    QorClassManager::Shutdown();

    ExpectUnitLogGetters(&g_XUtilUnit, {&XUtil::QorGetInfoStream, &XUtil::QorGetDebugStream,
                                        &XUtil::QorGetWarningStream, &XUtil::QorGetErrorStream});
}
