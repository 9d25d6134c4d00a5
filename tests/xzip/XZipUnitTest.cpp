/*
 * Checks that g_XZipUnit can be looked up by name, that its classes register under it, and that
 * the manager stays a singleton whichever registry call asks for it. The first test rebuilds the
 * class manager from a shut-down state and shuts it down again at its end. The second hands the
 * unit and its four stream getters to a shared check.
 */
#include <gtest/gtest.h>

#include "support/UnitLogCheck.h"
#include "xbase/QorClass.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xzip/XZip.h"
#include "xzip/XZipUnit.h"

TEST(XZipUnitTest, UnitAndClassesRegister)
{
    EXPECT_EQ(QorFindUnit("XZip"), &g_XZipUnit);
    // Starts from a shut-down class manager, whatever ran earlier in the process, so that
    // Initialise is tested on the classes registered next.
    QorClassManager::Shutdown();
    RegisterXZipClasses();
    ASSERT_EQ(QorClassManager::Initialise(), S_OK);
    for (const char* pszClass : {"XZipManager", "XZipArchive"})
    {
        QorClass* pClass = QorClassManager::FindClass(pszClass);
        ASSERT_NE(pClass, nullptr) << pszClass;
        EXPECT_EQ(pClass->GetClassUnit(), &g_XZipUnit) << pszClass;
    }
    // Every class the unit links is one of the two.
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
    {
        if (p->pUnit == &g_XZipUnit)
        {
            EXPECT_TRUE(QorClassManager::FindClass(p->pClass->GetClassName()) != nullptr);
        }
    }

    // Registered, the manager comes from the registry as its singleton.
    if (XZipManager::c_pTheInstance)
        QorGetRezur()->ReleaseSingleton(CLSID_XZipManager);
    // With an instance left over here, the GetSingleton below could pass without creating
    // anything.
    ASSERT_EQ(XZipManager::c_pTheInstance, nullptr);
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XZipManager);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_EQ(pUnk, static_cast<IXUnknown*>(XZipManager::c_pTheInstance));
    EXPECT_EQ(QorGetRezur()->GetSingleton(CLSID_XZipManager), pUnk);
    // Creating by class answers the one manager too, never a second one.
    EXPECT_EQ(QorGetRezur()->CreateInstance(CLSID_XZipManager), pUnk);
    EXPECT_EQ(XZipManager::c_class.GetCategory(), uint32_t{QorClass::kCategorySingleton});
    QorClassManager::Shutdown();
}

TEST(XZipUnitTest, LogGettersFollowTheUnitsContext)
{
    ExpectUnitLogGetters(&g_XZipUnit, {&XZip::QorGetInfoStream, &XZip::QorGetDebugStream,
                                       &XZip::QorGetWarningStream, &XZip::QorGetErrorStream});
}
