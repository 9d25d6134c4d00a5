// The HUD data file: the generated one read through the script system's
// typed readers gives every key of the HUD's table in its kind, with the
// weapon panel's default costs; the writer refuses a content file with a
// key missing, one no element reads, or one of the wrong kind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "grubs/Hud/HudDefs.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/TempDir.h"
#include "xmath/XVector2.h"

namespace
{
// Each test runs between the datum system's Init and Term, so every datum it loads has to be
// released before its body ends.
struct HudFileTest : ::testing::Test
{
    void SetUp() override { Script::Datum::Init(); }
    void TearDown() override { Script::Datum::Term(); }
};

// Binary mode keeps the line ends as they are in the file, which matters because the edits below
// search for text ending in a newline. A file that cannot be opened gives an empty string, which
// the caller checks for.
std::string ReadHudContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer over a content folder holding only the HUD file given.
bool Write(const TempDir& dir, const std::string& text, std::string* pError)
{
    // Each call writes the same file name in the caller's folder, so one TempDir serves all the
    // cases in turn.
    dir.Write("HUD.txt", text);
    DataGen::Settings settings;
    settings.strContentDir = dir.Path().string();
    DataGen::Context context(settings);
    const bool bOk = DataGen::WriteHudFile(context);
    // Only the first error is handed back, and *pError stays as it was when there is none. A
    // caller that reuses the string has to clear it between calls.
    if (!context.GetErrors().empty())
        *pError = context.GetErrors().front();
    return bOk;
}
} // namespace

TEST_F(HudFileTest, TheGeneratedFileHoldsEveryKeyInItsKind)
{
    Script::Datum* pRoot = Script::Datum::Load((std::string(QOR_DATA_ROOT) + "/commondata/Scripts/HUD.txt").c_str());
    ASSERT_NE(pRoot, nullptr);
    uint32_t uCount = 0;
    const HudDefs::KeyDef* pKeys = HudDefs::GetKeyTable(&uCount);
    // Equal counts, together with every table key being found below, leave no room in the file for
    // a key outside the table.
    EXPECT_EQ(pRoot->GetCount(), int32_t(uCount));
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const char* pszKey = pKeys[i].pszName;
        // The target's type picks the reader: an int32_t for whole numbers, a float for every kind
        // without a case of its own.
        switch (pKeys[i].eType)
        {
        case HudDefs::kKey_Vector:
        {
            XVector2f v;
            EXPECT_TRUE(XSUCCEEDED(Script::ToVector(pRoot, pszKey, &v))) << pszKey;
            break;
        }
        case HudDefs::kKey_I32:
        {
            int32_t n = 0;
            EXPECT_TRUE(XSUCCEEDED(Script::ToNumber(pRoot, pszKey, &n))) << pszKey;
            break;
        }
        default:
        {
            float f = 0.0f;
            EXPECT_TRUE(XSUCCEEDED(Script::ToNumber(pRoot, pszKey, &f))) << pszKey;
            break;
        }
        }
    }
    // The walk begins at 1, so entry 0 of the equipment mapping is not checked.
    for (int32_t e = 1; e < kEquip_Max; ++e)
    {
        int32_t nCost = 0;
        // A failed read has to stop the test here, or the 0 in nCost would be compared as if it
        // were the file's cost.
        ASSERT_TRUE(XSUCCEEDED(Script::ToNumber(pRoot, HudDefs::GetEquipMapping(e).pszCostKey, &nCost)));
        EXPECT_EQ(nCost, HudDefs::GetDefaultCost(e)) << HudDefs::GetEquipMapping(e).pszCostKey;
    }
    float fAnim = 0.0f;
    EXPECT_TRUE(XSUCCEEDED(Script::ToNumber(pRoot, "ReticleAnimTime", &fAnim)));
    EXPECT_FLOAT_EQ(fAnim, 0.33f);
    pRoot->Release();
}

TEST_F(HudFileTest, TheWriterRefusesAMissingAnUnknownOrAMisshapenKey)
{
    const std::string content = ReadHudContent(std::string(QOR_DATAGEN_CONTENT) + "/HUD.txt");
    ASSERT_FALSE(content.empty());
    TempDir dir;
    std::string error;
    // The unedited content must pass first; only then can a refusal below be put down to the edit.
    ASSERT_TRUE(Write(dir, content, &error)) << error;

    // Each case swaps one exact piece of the good file. The second, for example, keeps
    // EfmvBarScale and adds EfmvBarSize after it, so the unknown key is the only thing wrong.
    const struct
    {
        std::string from, to, expected;
    } c_aCases[] = {
        {"    EfmvBarScale = 1.0;\n", "", "EfmvBarScale is missing"},
        {"    EfmvBarScale = 1.0;\n", "    EfmvBarScale = 1.0;\n    EfmvBarSize = 2.0;\n", "EfmvBarSize is read by no element"},
        {"    EfmvBarScale = 1.0;\n", "    EfmvBarScale = 1.0;\n    EfmvBarScale = 1.0;\n", "EfmvBarScale is given twice"},
        {"    WeaponIconSize = { x = 10; y = 10; }\n", "    WeaponIconSize = 10;\n", "WeaponIconSize is not of its kind"},
    };
    for (const auto& c : c_aCases)
    {
        std::string text = content;
        const size_t at = text.find(c.from);
        // If the content file's spacing or value changes, the search finds nothing and the case
        // stops here instead of testing an edit that was never made.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        error.clear();
        EXPECT_FALSE(Write(dir, text, &error)) << c.expected;
        // The expected words may stand anywhere in the message, but it must be the first error the
        // writer reports.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
