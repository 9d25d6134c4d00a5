// The container unit registers itself, its modules and its classes.
#include <gtest/gtest.h>

#include <string>

#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xctr/XContainer.h"
#include "xctr/XCtrUnit.h"

TEST(XCtrRegistrationTest, UnitModulesAndClasses)
{
    EXPECT_EQ(QorFindUnit("XCtr"), &g_XCtrUnit);
    std::vector<std::string> modules;
    for (XUnitModule* p = g_XCtrUnit.m_pModules; p; p = p->m_pNext)
        modules.push_back(p->pszName);
    EXPECT_EQ(modules, (std::vector<std::string>{"MFImpl", "XAction", "XContainer"})); // by descending priority

    // Registration runs between Shutdown and Initialise, so the lookups below see a manager built
    // from this registration and not from what an earlier test set up.
    QorClassManager::Shutdown();
    RegisterXCtrClasses();
    QorClassManager::Initialise();
    QorClass* pClass = QorClassManager::FindClass("XContainer");
    // ASSERT rather than EXPECT, because pClass is dereferenced next.
    ASSERT_EQ(pClass, &XContainer::c_class);
    EXPECT_EQ(pClass->GetClassUnit(), &g_XCtrUnit);
    EXPECT_EQ(pClass->GetCategory(), QorClass::kCategoryContainer);
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
    {
        // Registrars of other units are passed over, since only this unit's registration function
        // was called above.
        if (p->pUnit == &g_XCtrUnit)
        {
            EXPECT_TRUE(QorClassManager::IsListed(p->pClass)) << p->pClass->GetClassName();
        }
    }
    QorClassManager::Shutdown();
}
