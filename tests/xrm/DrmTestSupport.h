// Shared set-up of the data resource manager tests: a fresh manager per
// test (optionally with other table sizes), string tables built in code,
// and the live-object check of the details classes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/XConfigDb.h"
#include "xrm/XDataResourceManager.h"

class XStringTable;

// A string table of the texts; each string is followed by a zero unit.
XStringTable* MakeTable(const std::vector<std::u16string>& texts);
// Live details, banks and string tables.
uint32_t LiveDrmObjects();

class DrmFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Ends the manager and makes a new one with these configuration values
    // ("DRM.MaxInstances", "DRM.MaxHooks").
    void Remake(const char* pszMaxInstances, const char* pszMaxHooks);
    void End();

    XDataResourceManager* m_pManager = nullptr;
    uint32_t m_uLiveBefore = 0;
};
