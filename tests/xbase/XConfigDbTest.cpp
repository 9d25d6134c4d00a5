#include "xbase/XConfigDb.h"

#include <gtest/gtest.h>

TEST(XConfigDbTest, LooksKeysUpIgnoringCase)
{
    struct Case
    {
        const char* pszKey;
        HRESULT hrExpected;
        int32_t nExpected; // the caller's default (-7) when absent
    };
    const Case aCases[] = {
        {"Core.MaxTasks", S_OK, 128},
        {"core.maxtasks", S_OK, 128},
        {"CORE.MAXTASKS", S_OK, 128},
        {"DRM.MaxInstances", S_OK, 6050}, // first entry
        {"QOR.FileBuffering", S_OK, 1},   // last entry
        {"qor.filebuffering", S_OK, 1},
        {"GRM.MaxParticleSet", S_OK, 0},  // present with 0: differs from absent
        {"Core.MessageBufferSize", S_OK, 16384},
        {"GRM.MaxMeshes", S_OK, 1024},
        {"Core.MaxTask", E_FAIL, -7},
        {"Core.MaxTasks ", E_FAIL, -7},
        {"QOR.EventLog.Enable", E_FAIL, -7},
        {"", E_FAIL, -7},
    };
    for (const Case& c : aCases)
    {
        int32_t n = -7;
        EXPECT_EQ(XConfigDb::GetInt(c.pszKey, &n), c.hrExpected) << c.pszKey;
        EXPECT_EQ(n, c.nExpected) << c.pszKey;
    }
}

TEST(XConfigDbTest, TableHoldsNineteenSettings)
{
    const XConfigEntry* p = XConfigDb::GetTable();
    int n = 0;
    while (p[n].pszKey)
    {
        // Every entry answers its own key.
        int32_t nValue = -1;
        EXPECT_EQ(XConfigDb::GetInt(p[n].pszKey, &nValue), S_OK) << p[n].pszKey;
        ++n;
    }
    EXPECT_EQ(n, 19);
}

TEST(XConfigDbTest, OtherTablesAndTheirValueText)
{
    static const XConfigEntry aEmpty[] = {{nullptr, nullptr}};
    static const XConfigEntry aOdd[] = {{"A.Padded", "  42xyz"}, {"A.Text", "many"}, {"A.Negative", "-5"},
                                        {nullptr, nullptr}};
    const XConfigEntry* pOld = XConfigDb::SetTable(aEmpty);
    int32_t n = 3;
    EXPECT_EQ(XConfigDb::GetInt("Core.MaxTasks", &n), E_FAIL);
    EXPECT_EQ(n, 3);

    XConfigDb::SetTable(aOdd);
    const struct
    {
        const char* pszKey;
        int32_t nExpected;
    } aCases[] = {{"a.padded", 42}, {"A.Text", 0}, {"A.NEGATIVE", -5}};
    for (const auto& c : aCases)
    {
        EXPECT_EQ(XConfigDb::GetInt(c.pszKey, &n), S_OK);
        EXPECT_EQ(n, c.nExpected) << c.pszKey;
    }
    XConfigDb::SetTable(pOld);
}
