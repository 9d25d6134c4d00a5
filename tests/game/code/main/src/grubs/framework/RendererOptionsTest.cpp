// The renderer options: the per-card table applied over injected vendor,
// renderer and screen sizes.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkTestSupport.h"
#include "grubs/framework/RendererOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "support/TempDir.h"

using GFXRendererOptions::CardProbe;
using GFXRendererOptions::RendererOptions;

namespace
{
// The probe function receives only the structure to fill, so a test puts its card here before it
// calls Detect. The contents stay from one test to the next, and each test has to set the fields
// it relies on.
CardProbe g_Probe;
void FakeProbe(CardProbe* pProbe)
{
    *pProbe = g_Probe;
}

// Repeated keys are part of the format: a card entry can hold several names, resolution rows and
// compiler options. The row with aspect height 0 stands between the 4:3 and 16:9 rows, so the
// search must get past it to reach 1280x720. "VendorB" heads two blocks with different cards.
const char kTable[] =
    "GFXRendererOptions =\n{\n"
    "Nv = \"VendorA\"\n{\n"
    "  Wide = { CardName = \"Card1\"; CardName = \"Card2\";\n"
    "    Resolution = { Aspect = { X = 4; Y = 3; } Size = { X = 1024; Y = 768; } }\n"
    "    Resolution = { Aspect = { X = 16; Y = 0; } Size = { X = 1; Y = 1; } }\n"
    "    Resolution = { Aspect = { X = 16; Y = 9; } Size = { X = 1280; Y = 720; } }\n"
    "    VSYNC = 0;\n"
    "    CGCompilerOption = \"-DFIRST=1\"; CGCompilerOption = \"-DSECOND=2\";\n"
    "    AntiAlias = \"Off\"; }\n"
    "  OnlyDefault = { CardName = \"Card3\"; Default = { Size = { X = 800; Y = 600; } } AntiAlias = \"off\"; }\n"
    "  Nothing = { CardName = \"Card4\"; }\n"
    "}\n"
    "Second = \"VendorB\" { X = { CardName = \"Other\"; } }\n"
    "Third = \"VendorB\" { Y = { CardName = \"Card5\"; Default = { Size = { X = 640; Y = 480; } } } }\n"
    "}\n";

class RendererOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the report and the storage exist and compared after both are gone, so a
        // datum still alive at the end fails the test.
        m_nLive = Script::Datum::GetLiveCount();
        Script::InitReport();
        m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
        GFXRendererOptions::RendererOptions::SetProbeFunction(FakeProbe);
    }
    void TearDown() override
    {
        GFXRendererOptions::RendererOptions::SetProbeFunction(nullptr);
        delete m_pStorage;
        Script::TermReport();
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
    }
    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    int32_t m_nLive = 0;
};

struct Case
{
    const char* pszVendor;
    const char* pszRenderer;
    int32_t nScreenW, nScreenH;
    bool bMatched;
    int32_t nWidth, nHeight, nVSync, nAntiAlias;
};
} // namespace

TEST_F(RendererOptionsTest, CardTableOverProbedCardsAndScreens)
{
    m_Dir.Write("Scripts/GFXRendererOptions.txt", kTable);
    // The ratio of the screen picks the row: 1920/1080 equals 16/9 and gives 1280x720, 1600/1200
    // equals 4/3 and gives 1024x768. VSync and anti-alias stay at 1 unless the entry turns them
    // off, as the one shared by Card1 and Card2 does.
    const Case cases[] = {
        // 16:9 row after a 4:3 row (and after a row of aspect height 0).
        {"VendorA", "Card2", 1920, 1080, true, 1280, 720, 0, 0},
        // 1.6 never matches 16:9 (nor 4:3): the card has no default, so
        // the screen size stays.
        {"VendorA", "Card1", 1680, 1050, true, 1680, 1050, 0, 0},
        {"VendorA", "Card1", 1600, 1200, true, 1024, 768, 0, 0},
        // Only "Default" on every screen; "off" in lower case leaves
        // anti-alias on.
        {"VendorA", "Card3", 1920, 1080, true, 800, 600, 1, 1},
        {"VendorA", "Card3", 1024, 768, true, 800, 600, 1, 1},
        {"VendorA", "Card4", 1920, 1200, true, 1920, 1200, 1, 1},
        // The first vendor of that string has no such card: the second does.
        {"VendorB", "Card5", 1920, 1080, true, 640, 480, 1, 1},
        {"VendorC", "Card1", 1920, 1080, false, 1920, 1080, 1, 1},
        {"VendorA", "Unknown", 1366, 768, false, 1366, 768, 1, 1},
        // No screen size: the constructor's size stays.
        {"", "", 0, 0, false, 1024, 768, 1, 1},
    };
    for (const Case& c : cases)
    {
        g_Probe.strVendor = c.pszVendor;
        g_Probe.strRenderer = c.pszRenderer;
        g_Probe.nScreenWidth = c.nScreenW;
        g_Probe.nScreenHeight = c.nScreenH;
        // Fresh options for each row: whatever the table leaves unset must come from the
        // constructor or the probe, not from the row before.
        QorPtr<RendererOptions> pOptions(new RendererOptions);
        SCOPED_TRACE(std::string(c.pszVendor) + "/" + c.pszRenderer + " " + std::to_string(c.nScreenW));
        EXPECT_EQ(pOptions->Detect(), c.bMatched);
        // Any line in the script report fails the row, even when the sizes come out right.
        for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
            ADD_FAILURE() << static_cast<const char*>(Script::GetReportLine(i));
        EXPECT_TRUE(pOptions->m_bFullScreen);
        EXPECT_EQ(pOptions->m_nWidth, c.nWidth);
        EXPECT_EQ(pOptions->m_nHeight, c.nHeight);
        EXPECT_EQ(pOptions->m_nVSync, c.nVSync);
        EXPECT_EQ(pOptions->m_nAntiAlias, c.nAntiAlias);
        EXPECT_EQ(std::string(pOptions->GetVendor()), c.pszVendor);
        EXPECT_EQ(std::string(pOptions->GetRenderer()), c.pszRenderer);
    }
}

TEST_F(RendererOptionsTest, CompilerOptionsInOrder)
{
    m_Dir.Write("Scripts/GFXRendererOptions.txt", kTable);
    g_Probe = CardProbe{"VendorA", "Card1", 1920, 1080};
    QorPtr<RendererOptions> pOptions(new RendererOptions);
    ASSERT_TRUE(pOptions->Detect());
    // Stops the test on a wrong count, before the elements are indexed.
    ASSERT_EQ(pOptions->m_CompilerOptions.size(), 2u);
    EXPECT_EQ(std::string(pOptions->m_CompilerOptions[0]), "-DFIRST=1");
    EXPECT_EQ(std::string(pOptions->m_CompilerOptions[1]), "-DSECOND=2");
}

TEST_F(RendererOptionsTest, MissingTableKeepsTheProbedScreen)
{
    // No table is written to this test's folder, so Detect returns false. It still takes over the
    // probed screen, which replaces the constructor's 1024x768.
    g_Probe = CardProbe{"VendorA", "Card1", 1920, 1080};
    QorPtr<RendererOptions> pOptions(new RendererOptions);
    EXPECT_FALSE(pOptions->Detect());
    EXPECT_EQ(pOptions->m_nWidth, 1920);
    EXPECT_EQ(pOptions->m_nHeight, 1080);
    EXPECT_TRUE(pOptions->m_bFullScreen);
    EXPECT_EQ(pOptions->m_nVSync, 1);
    EXPECT_EQ(pOptions->m_nAntiAlias, 1);
    EXPECT_TRUE(pOptions->m_CompilerOptions.empty());
}

// A renderer that draws on the processor is told apart by its name, whatever
// its version, vector width or letter case; a card whose limits fall short
// counts with it. Neither needs a table entry.
TEST_F(RendererOptionsTest, SoftwareRenderersByNameOrByShortLimits)
{
    const struct
    {
        const char* pszRenderer;
        // The first flag is fed to the probe, the second is the expected result. The row with both
        // set has an ordinary card name, so there the short limits decide; the empty name does not
        // count as software.
        bool bBelowMinimum, bSoftware;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, true},
        {"llvmpipe (LLVM 11.0.1, 128 bits)", false, true},
        {"Gallium 0.4 on softpipe", false, true},
        {"Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false, false},
        {"Software Rasterizer", false, true},
        {"Google SwiftShader", false, true},
        {"GeForce GTX 970/PCIe/SSE2", true, true},
        {"", false, false},
    };
    for (const auto& c : cases)
    {
        // Starting from a default probe keeps the previous row's flag and an earlier test's screen
        // size out of this row.
        g_Probe = GFXRendererOptions::CardProbe();
        g_Probe.strVendor = "Mesa";
        g_Probe.strRenderer = c.pszRenderer;
        g_Probe.bBelowMinimum = c.bBelowMinimum;
        GFXRendererOptions::RendererOptions options;
        options.Detect();
        EXPECT_EQ(options.m_bSoftware, c.bSoftware) << c.pszRenderer;
        EXPECT_FALSE(options.m_bMatched) << c.pszRenderer;
    }
    // A null name is accepted and gives the same answer as the empty one above.
    EXPECT_FALSE(GFXRendererOptions::RendererOptions::IsSoftwareRenderer(nullptr));
}
