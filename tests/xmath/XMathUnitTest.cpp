/*
 * Checks that the math unit is in the global unit list with its name, id and table module, and
 * that its log getters follow its context. The module's start and stop are called directly, in
 * that order, so the table is withdrawn again at the end.
 */
#include "xmath/XMathUnit.h"

#include "support/UnitLogCheck.h"
#include "xmath/XMath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
XUnitModule* FindModule(XUnit* pUnit, const char* pszName)
{
    for (XUnitModule* p = pUnit->m_pModules; p; p = p->m_pNext)
        if (std::strcmp(p->pszName, pszName) == 0) return p;
    // Null means no module has that name, so the caller asserts before it reads the result.
    return nullptr;
}
} // namespace

TEST(XMathUnit, RegisteredWithItsTableModule)
{
    bool bListed = false;
    for (XUnit* p = QorGetFirstUnit(); p; p = p->m_pNext)
        bListed = bListed || p == &g_XMathUnit;
    EXPECT_TRUE(bListed);
    EXPECT_STREQ(g_XMathUnit.pszName, "XMath");
    const GUID guid = {0x30EFC2E6, 0x7073, 0x4983, {0xB4, 0x95, 0xA6, 0x0B, 0x65, 0xEE, 0x48, 0x24}};
    EXPECT_TRUE(*g_XMathUnit.pGuid == guid);

    // The priority and both function pointers are read through this result.
    XUnitModule* pModule = FindModule(&g_XMathUnit, "InvSqrt");
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->nPriority, 32);

    // The module's start publishes the table and its stop withdraws it.
    ASSERT_EQ(pModule->pfnStart(), 0);
    EXPECT_NE(g_pInvSqrtTable, nullptr);
    ASSERT_EQ(pModule->pfnStop(), 0);
    EXPECT_EQ(g_pInvSqrtTable, nullptr);
}

TEST(XMathUnit, LogGettersFollowTheUnitsContext)
{
    ExpectUnitLogGetters(&g_XMathUnit, {&XMath::QorGetInfoStream, &XMath::QorGetDebugStream,
                                        &XMath::QorGetWarningStream, &XMath::QorGetErrorStream});
}
