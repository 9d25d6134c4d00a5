// Helpers of the module, machine and host tests: assembling listings,
// loading module bytes under a name, and a fixture that holds the script
// system for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptReport.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"
#include "xbase/XString.h"

namespace ScriptTest
{
inline std::vector<uint8_t> Assemble(const std::string& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(LefAsm::Assemble(source, &bytes, &error)) << error;
    return bytes;
}

// Registers module bytes under a name, as a ".lef" file would be.
inline HRESULT LoadBytes(const char* pszName, const std::vector<uint8_t>& bytes)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    if (XSUCCEEDED(hr))
        hr = Script::LoadChunk(pszName, reader);
    reader.Close();
    pStream->Release();
    return hr;
}

inline HRESULT LoadSource(const char* pszName, const std::string& source) { return LoadBytes(pszName, Assemble(source)); }

inline std::string AllReports()
{
    std::string s;
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        s += static_cast<const char*>(Script::GetReportLine(i));
    return s;
}

class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Script::Init(), S_OK); }
    void TearDown() override
    {
        Script::Term();
        EXPECT_FALSE(Script::IsInitialised());
    }
    // A fresh system: an empty spool, no modules.
    void Restart()
    {
        Script::Term();
        ASSERT_EQ(Script::Init(), S_OK);
    }
};
} // namespace ScriptTest
