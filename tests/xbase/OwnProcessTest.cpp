// The test support's own-process runs: a body run in a fresh start of the
// program leaves none of that start's temporary folders behind. Window and
// game tests hold a copy of the generated data root in such a folder, and
// one left per run filled the disk of a whole test command.
#include "support/OwnProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kRecordVariable = "QOR_OWN_PROCESS_FOLDERS";
}

TEST(OwnProcess, ABodyInItsOwnProcessLeavesNoneOfThatProcesssFoldersBehind)
{
    // The fresh start runs this test from its beginning, so it makes its own
    // folders below; it writes their paths where this process reads them.
    // The variable is set only here, before the fresh start inherits it.
    TempDir record;
    if (!std::getenv(kRecordVariable))
        setenv(kRecordVariable, record.File("paths").c_str(), 1);
    TempDir held;
    const std::string nested = held.Write("inside/file.txt", "bytes");
    ExpectInOwnProcess([&] {
        TempDir inBody;
        inBody.Write("file.txt", "bytes");
        std::ofstream out(std::getenv(kRecordVariable), std::ios::app);
        out << held.Path().string() << "\n" << inBody.Path().string() << "\n";
    });
    unsetenv(kRecordVariable);
    std::ifstream in(record.File("paths"));
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        paths.push_back(line);
    ASSERT_EQ(paths.size(), 2u) << "the body did not run in its own process";
    for (const std::string& path : paths)
    {
        EXPECT_NE(path, held.Path().string()) << "the body ran in this process";
        EXPECT_FALSE(std::filesystem::exists(path)) << path << " was left behind";
    }
    // This process's own folder is untouched by the other's clean-up.
    EXPECT_TRUE(std::filesystem::exists(nested));
}
