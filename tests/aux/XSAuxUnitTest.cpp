// The auxiliary unit is listed once, under its own name and GUID, and starts
// with the other units.
#include <gtest/gtest.h>

#include "aux/XSAuxUnit.h"

TEST(XSAuxUnit, IsListedOnceWithItsGuid)
{
    constexpr GUID guid = {0x4309A7F9, 0xB72C, 0x4BD1, {0xA5, 0x01, 0x00, 0xA6, 0xA9, 0xE2, 0x5C, 0xA1}};
    int nFound = 0;
    for (XUnit* p = QorGetFirstUnit(); p; p = p->m_pNext)
    {
        if (p != &g_XSAuxUnit)
            continue;
        ++nFound;
        EXPECT_STREQ(p->pszName, "XSAux");
        EXPECT_EQ(memcmp(p->pGuid, &guid, sizeof(GUID)), 0);
        EXPECT_EQ(p->nPriority, 0);
    }
    EXPECT_EQ(nFound, 1);
}
