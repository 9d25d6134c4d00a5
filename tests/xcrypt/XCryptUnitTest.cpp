/*
 * Checks that the four log getters of XCrypt follow the context of g_XCryptUnit.
 */
#include <gtest/gtest.h>

#include "support/UnitLogCheck.h"
#include "xcrypt/XCryptUnit.h"

TEST(XCryptUnit, LogGettersFollowTheUnitsContext)
{
    ExpectUnitLogGetters(&g_XCryptUnit, {&XCrypt::QorGetInfoStream, &XCrypt::QorGetDebugStream,
                                         &XCrypt::QorGetWarningStream, &XCrypt::QorGetErrorStream});
}
