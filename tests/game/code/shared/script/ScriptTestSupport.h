// Shared helpers of the script tests: a fixture holding the datum system
// (and with it the message spool, cleared when the fixture starts), and the
// spool's lines as one text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "xbase/XString.h"

namespace ScriptTest
{
// Everything recorded in the spool, lines joined.
inline std::string Reports()
{
    std::string s;
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        s += static_cast<const char*>(Script::GetReportLine(i));
    return s;
}

// Clears the spool while the fixture holds the only reference on it.
inline void ClearReports()
{
    Script::TermReport();
    Script::InitReport();
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first reference clears what earlier tests left.
        Script::Datum::Init();
    }
    void TearDown() override
    {
        EXPECT_EQ(Script::Datum::GetLiveCount(), 0) << "datum nodes leaked";
        Script::Datum::Term();
    }
};
} // namespace ScriptTest
