// Paths into the checkout and the build that tests read: the fixtures under
// tests/data, and for the programs that ask for them, programs and files the
// build makes. The paths are compiled into small files of their own (one in
// the support library, one generated per program that names paths), never
// into the test files: a clone at another path then compiles the same test
// sources, and the compiler cache serves them.
#pragma once

// The fixtures' folder, tests/data in the source tree (no trailing '/').
const char* QorTestDataDir();
// The path the build named for the program (qor_test_paths in CMake); ""
// for a name it did not name. The build defines each name as a macro that
// calls this.
const char* QorTestPath(const char* pszName);

#define QOR_TEST_DATA_DIR QorTestDataDir()
