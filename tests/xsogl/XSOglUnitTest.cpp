// The renderer's unit is listed once under its name and GUID, and its
// "SkinInvSqrt" module builds and frees the skinning table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xsogl/XOglSkinning.h"
#include "xsogl/XSOglUnit.h"

TEST(XSOglUnit, IsListedOnceWithItsGuidAndItsSkinningModule)
{
    constexpr GUID guid = {0x7FFF8BE9, 0xE272, 0x444E, {0xB1, 0xD6, 0x37, 0xC0, 0x27, 0x13, 0xDA, 0x38}};
    int nFound = 0;
    for (XUnit* p = QorGetFirstUnit(); p; p = p->m_pNext)
    {
        if (p != &g_XSOglUnit)
            continue;
        ++nFound;
        EXPECT_STREQ(p->pszName, "XSOgl");
        EXPECT_EQ(std::memcmp(p->pGuid, &guid, sizeof(GUID)), 0);
    }
    EXPECT_EQ(nFound, 1);

    const XUnitModule* pSkin = nullptr;
    for (const XUnitModule* p = g_XSOglUnit.m_pModules; p; p = p->m_pNext)
        if (std::string(p->pszName) == "SkinInvSqrt")
            pSkin = p;
    ASSERT_NE(pSkin, nullptr);
    ASSERT_EQ(pSkin->pfnStart(), 0);
    ASSERT_NE(XSkinInvSqrtTable(), nullptr);
    EXPECT_EQ(XSkinInvSqrtTable()[64], 255);
    EXPECT_EQ(pSkin->pfnStop(), 0);
    EXPECT_EQ(XSkinInvSqrtTable(), nullptr);
}
