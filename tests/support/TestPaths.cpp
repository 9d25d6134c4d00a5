#include "support/TestPaths.h"

// The build defines the path for this file alone.
const char* QorTestDataDir()
{
    return QOR_TEST_DATA_PATH;
}
