// Every unit, module and class that the base library compiles in must have
// registered itself: a file dropped by the linker, or a registration lost to
// static-initialisation order, shows up here.
#include <gtest/gtest.h>

#include <string>

#include "xbase/QorClass.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObject.h"
#include "xbase/XUnit.h"

namespace
{
// Extend these lists when the base library gains a unit, module or class.
const char* const c_aUnits[] = {"XBase"};
const char* const c_aBaseModules[] = {"XStringAlloc", "QorClass", "Rezur", "Storage", "BaseTypeConverters", "ValueType"};
const char* const c_aBaseClasses[] = {"QorClass",       "XBufferedStream",    "XFakeStream",      "XCircularBuffer",
                                      "XNullStream",    "XMultiStream",       "StaticNullStream", "XMultiStorage",
                                      "XTypeConverter", "XDxFieldManager",    "XCallbackPublisher", "XBinaryObjectOut",
                                      "XBinaryObjectIn", "XRootPublisher", "XBrowseManager"};
} // namespace

TEST(RegistrationTest, UnitsAndModulesRegisteredAtStartUp)
{
    for (const char* pszUnit : c_aUnits)
        EXPECT_NE(QorFindUnit(pszUnit), nullptr) << pszUnit;
    EXPECT_EQ(QorFindUnit("xbase"), &g_XBaseUnit); // names ignore case

    for (const char* pszModule : c_aBaseModules)
    {
        bool bFound = false;
        for (XUnitModule* p = g_XBaseUnit.m_pModules; p; p = p->m_pNext)
            bFound = bFound || std::string(p->pszName) == pszModule;
        EXPECT_TRUE(bFound) << pszModule;
    }
    // The string allocator starts first and the registry's module comes last.
    ASSERT_NE(g_XBaseUnit.m_pModules, nullptr);
    EXPECT_STREQ(g_XBaseUnit.m_pModules->pszName, "XStringAlloc");
    XUnitModule* pLast = g_XBaseUnit.m_pModules;
    while (pLast && pLast->m_pNext)
        pLast = pLast->m_pNext;
    ASSERT_NE(pLast, nullptr);
    EXPECT_STREQ(pLast->pszName, "Rezur");
}

TEST(RegistrationTest, BaseClassesRegistered)
{
    QorClassManager::Shutdown();
    RegisterXBaseClasses();
    QorClassManager::Initialise();
    for (const char* pszClass : c_aBaseClasses)
    {
        QorClass* pClass = QorClassManager::FindClass(pszClass);
        ASSERT_NE(pClass, nullptr) << pszClass;
        EXPECT_EQ(pClass->GetClassUnit(), &g_XBaseUnit) << pszClass;
    }
    // Every class the base unit links is one the list names.
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
    {
        if (p->pUnit != &g_XBaseUnit)
            continue;
        bool bNamed = false;
        for (const char* pszClass : c_aBaseClasses)
            bNamed = bNamed || std::string(pszClass) == p->pClass->GetClassName();
        EXPECT_TRUE(bNamed) << p->pClass->GetClassName();
        EXPECT_TRUE(QorClassManager::IsListed(p->pClass)) << p->pClass->GetClassName();
    }
    QorClassManager::Shutdown();
}
