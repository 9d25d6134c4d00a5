// The four match-match spec natives, called from assembled scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MatchSpecTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/Match/MatchUnit.h"
#include "script/Script.h"
#include "script/ScriptNatives.h"
#include "script/ScriptToken.h"
#include "support/MatchSpecBuild.h"
#include "support/TempDir.h"

using namespace MatchSpec;

namespace
{
// Runs a native from a real script instead of calling it directly, so the import by name, the
// argument passing and the failure path are all exercised. Each test gets a fresh script system
// with the match spec linked to it.
class MatchNativesTest : public MatchSpecTest::Fixture
{
protected:
    // The script system comes up before the link is installed, and TearDown undoes the two in
    // reverse order.
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        InstallScriptLink(true);
    }
    void TearDown() override
    {
        // The last test has already removed the link by this point, so removing it twice has to
        // stay harmless.
        InstallScriptLink(false);
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }
    // Runs a script that calls the native with the file name and then marks
    // itself done: a native that fails ends the script before the mark.
    bool Call(const char* pszNative, const std::string& file)
    {
        // The counter outlives each test, so module and flag names never repeat within a run: the
        // first call loads "m0" with the flag "Donem0", the next "m1" with "Donem1".
        static int s_nModule = 0;
        const std::string name = "m" + std::to_string(s_nModule++);
        const std::string done = "Done" + name;
        const std::string source = std::string(".import ") + pszNative + "\n.export " + done + " b:0\nPushT \"" + file +
                                   "\"\nCallNative " + pszNative + "\nSubSp 1\nPushTrue\nPopG " + done + "\nHalt\n";
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function and this
        // one returns a bool.
        EXPECT_EQ(ScriptTest::LoadSource(name.c_str(), source), S_OK) << ScriptTest::AllReports();
        EXPECT_EQ(Script::Exec(name.c_str(), nullptr), S_OK);
        Script::Pump();
        // Stays false unless the script got past the native and stored true in its exported flag.
        bool bDone = false;
        Script::FindGlobal(Script::Token::CalcHash(done.c_str())).GetBool(&bDone);
        return bDone;
    }
};
} // namespace

TEST_F(MatchNativesTest, EachNativeIsFoundByItsHash)
{
    // Pins each native's row as well as its hash, so inserting a native ahead of these or renaming
    // one fails here.
    const struct
    {
        uint32_t Row;
        const char* pszName;
        uint32_t Hash;
    } aRows[] = {{6, "MatchSpecImport", 0x9FE4E02Eu},
                 {7, "MatchSpecExport", 0x966A40B7u},
                 {8, "MatchSpecSave", 0xED46E3F2u},
                 {9, "MatchSpecLoad", 0xED58ACB5u}};
    for (const auto& r : aRows)
    {
        EXPECT_STREQ(Script::GetNativeName(r.Row), r.pszName);
        EXPECT_EQ(Script::GetNativeKey(r.Row), r.Hash) << r.pszName;
    }
}

TEST_F(MatchNativesTest, SaveLoadExportImportFromAScript)
{
    TempDir dir;
    MatchSpecBuild::Fill(2, 3, 2, 6, false);
    const std::string expected = MatchSpecTest::DescribeLive();
    // The stem carries no extension; one save writes both byte orders, .lef and .bef.
    const std::string stem = dir.File("saved");
    EXPECT_TRUE(Call("MatchSpecSave", stem)) << ScriptTest::AllReports();
    ASSERT_TRUE(std::filesystem::exists(stem + ".lef"));
    ASSERT_TRUE(std::filesystem::exists(stem + ".bef"));
    // The explicit length 2 keeps the zero byte, which would otherwise end the literal early.
    EXPECT_EQ(dir.Read("saved.lef").substr(0, 2), std::string("\xFF\x00", 2));
    EXPECT_EQ(dir.Read("saved.bef").substr(0, 2), std::string("\x00\xFF", 2));

    // Emptied first, so a match with the expected text can only come from the file.
    MatchSpec::ResetForTests();
    EXPECT_TRUE(Call("MatchSpecLoad", stem)) << ScriptTest::AllReports();
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
    EXPECT_EQ(GetState(), kState_Match_Open);

    const std::string level = dir.File("level.txt");
    EXPECT_TRUE(Call("MatchSpecExport", level)) << ScriptTest::AllReports();
    MatchSpec::ResetForTests();
    EXPECT_TRUE(Call("MatchSpecImport", level)) << ScriptTest::AllReports() << GetLastRefusal();
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
    // Import leaves the spec locked, whereas the load above left it open.
    EXPECT_EQ(GetState(), kState_Match_Lock);

    // A missing file fails the native (and ends its script) with E_FAIL.
    EXPECT_FALSE(Call("MatchSpecLoad", dir.File("missing")));
    // Call gives only true or false, so the exact code is checked by calling the function
    // directly.
    EXPECT_EQ(LoadFile(dir.File("missing").c_str()), static_cast<HRESULT>(0x80004005));
    Kill();
    EXPECT_FALSE(Call("MatchSpecImport", dir.File("missing.txt")));
    EXPECT_EQ(ImportFile(dir.File("missing.txt").c_str()), static_cast<HRESULT>(0x80004005));

    // Without the link, the natives say there is no match spec.
    InstallScriptLink(false);
    // The same stem saved successfully above, so only the removed link can explain this failure.
    EXPECT_FALSE(Call("MatchSpecSave", stem));
    EXPECT_NE(ScriptTest::AllReports().find("ScriptMatchSpecSaveHookThunk : *** FAILURE ***\n...there is no MatchSpec instance"),
              std::string::npos);
}
