// The editor's tests of its match: a match spec reset before and after, an
// editor made by its class, and no report of the match spec's (a state or
// a list index) in between; the construction graphics and the background
// have no resource manager in these tests and say so, which is left alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/Match/MatchSpec.h"
#include "support/AssertCatcher.h"

class EditorMatchFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
    }
    void TearDown() override
    {
        m_pEditor->Release();
        MatchSpec::ResetForTests();
        for (const std::string& report : m_Reports.Reports())
            EXPECT_TRUE(report.find("g_State") == std::string::npos && report.find("Count") == std::string::npos &&
                        report.find("Index") == std::string::npos)
                << report;
    }
    AssertCatcher m_Reports;
    LandscapeEditor* m_pEditor = nullptr;
};
