// The one registration list: after QorRegisterAllUnitClasses every class of
// every linked unit is in the class manager's lists, and a second call (or a
// unit's own Register<Lib>Classes after it) links nothing twice.
#include <gtest/gtest.h>

#include "xbase/QorClass.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObject.h"
#include "xbase/XUnit.h"
#include "xcrypt/XCryptUnit.h"

namespace
{
size_t ListedCount()
{
    size_t n = 0;
    for (QorClass* pHead : {QorClassManager::GetFirstClass(), QorClassManager::GetPendingClasses(),
                            QorClassManager::GetInitialisedClasses()})
        for (QorClass* p = pHead; p; p = p->GetNextClass())
            ++n;
    return n;
}
} // namespace

TEST(UnitRegistration, EveryLinkedUnitsClassesAreRegistered)
{
    QorClassManager::Shutdown();
    QorRegisterAllUnitClasses();
    size_t nEngineClasses = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
    {
        if (!p->pUnit) // test classes belong to no unit
            continue;
        ++nEngineClasses;
        EXPECT_TRUE(QorClassManager::IsListed(p->pClass))
            << p->pClass->GetClassName() << " of unit " << p->pUnit->pszName << " is not registered";
        bool bUnitListed = false;
        for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
            bUnitListed = bUnitListed || pUnit == p->pUnit;
        EXPECT_TRUE(bUnitListed) << p->pUnit->pszName << " is not in the unit list";
    }
    EXPECT_GT(nEngineClasses, 20u);

    const size_t nListed = ListedCount();
    QorRegisterAllUnitClasses();
    RegisterXCryptClasses();
    EXPECT_EQ(ListedCount(), nListed);
    ASSERT_EQ(QorClassManager::Initialise(), S_OK);
    EXPECT_EQ(ListedCount(), nListed);
    QorClassManager::Shutdown();
}
