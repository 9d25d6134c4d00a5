// The scene-graph unit's classes on the global class list: registered in
// the order of the unit's class list, so that the list holds them in
// reverse order, in front of the classes of the units registered before,
// with the last built class of the list at the head. Every row of the list
// that names a container is built, with that container's parent.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "xbase/QorClassManager.h"
#include "xbase/QorObject.h"
#include "xbase/XUnit.h"
#include "xs/XSUnit.h"

TEST(XsClassOrder, UnitClassesAreListedInReverseOrderInFrontOfEarlierUnits)
{
    uint32_t nRows = 0;
    const XSClassListEntry* pList = XSGetClassList(&nRows);
    ASSERT_EQ(nRows, 284u);
    uint32_t nContainerRows = 0;
    for (uint32_t i = 0; i < nRows; ++i)
        nContainerRows += pList[i].pszParent != nullptr;
    EXPECT_EQ(nContainerRows, 255u);

    // The built classes of the unit, by name.
    std::map<std::string, QorClass*> built;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XSUnit)
            built[p->pClass->GetClassName()] = p->pClass;

    std::vector<QorClass*> expected; // registration order
    uint32_t nBuiltContainers = 0;
    for (uint32_t i = 0; i < nRows; ++i)
    {
        auto it = built.find(pList[i].pszName);
        if (it == built.end())
            continue;
        expected.push_back(it->second);
        if (!pList[i].pszParent)
            continue;
        ++nBuiltContainers;
        ASSERT_NE(it->second->GetParent(), nullptr) << pList[i].pszName;
        EXPECT_STREQ(it->second->GetParent()->GetClassName(), pList[i].pszParent) << pList[i].pszName;
    }
    // Every class of the unit sits in its list, and every container of the
    // list is built.
    EXPECT_EQ(expected.size(), built.size());
    EXPECT_EQ(nBuiltContainers, 255u);

    QorClassManager::Shutdown();
    RegisterXBaseClasses();
    RegisterXSClasses();
    std::vector<QorClass*> listed;
    bool bEarlierUnitMet = false;
    for (QorClass* p = QorClassManager::GetFirstClass(); p; p = p->GetNextClass())
    {
        if (p->GetClassUnit() == &g_XSUnit)
        {
            EXPECT_FALSE(bEarlierUnitMet) << p->GetClassName() << " behind a class of an earlier unit";
            listed.push_back(p);
        }
        else
            bEarlierUnitMet = true;
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(QorClassManager::GetFirstClass(), expected.back());
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i], expected[expected.size() - 1 - i])
            << "position " << i << ": " << listed[i]->GetClassName() << " instead of "
            << expected[expected.size() - 1 - i]->GetClassName();
    QorClassManager::Shutdown();
}
