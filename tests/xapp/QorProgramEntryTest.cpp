#include "xapp/QorProgramEntry.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "qorhelp/XCmdLine.h"
#include "support/OwnProcess.h"
#include "xbase/Logging.h"
#include "xbase/XUnit.h"

namespace
{
// What the program's main function saw of the engine and the command line.
bool l_bEngineRan = false;
uint32_t l_uArgs = 0;
std::string l_firstArg;

int RecordingMain()
{
    l_bEngineRan = QorIsEngineInitialised();
    if (XCmdLine* pCmdLine = GetCommandLinePtr())
    {
        l_uArgs = pCmdLine->GetCount();
        l_firstArg = l_uArgs ? static_cast<const char*>(pCmdLine->GetArg(0)) : "";
    }
    return 7;
}

int ThrowingMain()
{
    throw std::runtime_error("the data root is gone");
}

// The engine starts and stops once per process: each run has its own.
TEST(QorProgramEntry, RunsTheMainWithTheEngineAndArgumentsAndStopsThemAfter)
{
    ExpectInOwnProcess([] {
        char szProgram[] = "probe";
        char szOption[] = "/W:640";
        char* argv[] = {szProgram, szOption, nullptr};
        QorProgram program;
        program.pszName = "probe";
        program.pfnRegisterClasses = &QorRegisterAllUnitClasses;
        program.pfnMain = &RecordingMain;
        EXPECT_EQ(QorRunProgram(2, argv, program), 7);
        EXPECT_TRUE(l_bEngineRan);
        EXPECT_EQ(l_uArgs, 1u);
        EXPECT_EQ(l_firstArg, "/W:640");
        EXPECT_EQ(GetCommandLinePtr(), nullptr);
        EXPECT_TRUE(QorIsEngineShutDown());
    });
}

TEST(QorProgramEntry, AnEscapedExceptionIsReportedOnceAndEndsWithOne)
{
    ExpectInOwnProcess([] {
        char szProgram[] = "probe";
        char* argv[] = {szProgram, nullptr};
        QorProgram program;
        program.pszName = "probe";
        program.pfnRegisterClasses = &QorRegisterAllUnitClasses;
        program.pfnMain = &ThrowingMain;
        testing::internal::CaptureStderr();
        const int nResult = QorRunProgram(1, argv, program);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(nResult, 1);
        const std::string line = "probe: the data root is gone\n";
        ASSERT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
        EXPECT_EQ(GetCommandLinePtr(), nullptr);
    });
}
} // namespace
