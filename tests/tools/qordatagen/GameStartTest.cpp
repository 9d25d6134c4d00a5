// The game's start-up run headless in the generated root: every file it
// opens is there, and the options and display settings it ends with are the
// generated ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "platform/window/XSystemServices.h"
#include "qorhelp/XCmdLine.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/OwnProcess.h"
#include "support/TempUserData.h"
#include "support/TestPaths.h"
#include "xbase/Win32Storage.h"

namespace
{
// A desktop of 1920 x 1080 whose card is Mesa's software renderer.
class MesaServices : public IXSystemServices
{
public:
    void ProbeGL(const char*, bool, XGLProbe* pProbe) override
    {
        pProbe->strVendor = "Mesa";
        pProbe->strRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    }
    void ShowErrorBox(const char*, const char*) override {}
    uint32_t GetSystemLanguage() override { return 9; }
    int32_t TryLock(const char*) override { return 1; }
    void Unlock() override {}
    void Sleep(uint32_t) override {}
    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) override
    {
        *pnWidth = 1920;
        *pnHeight = 1080;
    }
    void MaximiseWindow() override {}
};
} // namespace

TEST(DataRootStart, GameStartUpOpensEveryFileAndTakesTheGeneratedOptions)
{
    ExpectInOwnProcess([] {
        ASSERT_EQ(chdir(QOR_DATA_ROOT), 0);
        TempUserData user;
        MesaServices services;
        GameApp::SetSystemServices(&services);
        GameApp::SetAnalyticsEnabled(false);
        XCmdLine cmdLine; // a plain start: the configuration file is read
        SetCommandLinePtr(&cmdLine);
        {
            LogCapture log;
            AssertCatcher asserts;
            GameApp app;
            EXPECT_EQ(app.Start("Zarvik"), S_OK);
            // The render layers wait for the scene script, which a later
            // stage of the root brings; any other report is a fault.
            for (const std::string& strReport : asserts.Reports())
                if (strReport.find("A scene script must exist") == std::string::npos)
                    ADD_FAILURE() << strReport;
            EXPECT_FALSE(log.Saw("could not open")) << log.Text();
            EXPECT_FALSE(log.Saw("FINAL BUILD AND NO Encrypted scripts file")) << log.Text();
            // The configuration file's window of 1280 x 720, not full screen.
            const XDisplaySettings display = app.GetDisplaySettings();
            EXPECT_EQ(display.uWidth, 1280u);
            EXPECT_EQ(display.uHeight, 720u);
            EXPECT_EQ(app.GetDisplayFlags() & GameApp::kDisplayFullScreen, 0u);
            EXPECT_STREQ(app.GetBuildName(), "Qor");
            // The options are the generated file's.
            const Script::Datum* pRoot = GameOptions::GetRoot();
            ASSERT_NE(pRoot, nullptr);
            uint32_t uShowMovies = 1;
            EXPECT_EQ(Script::ToNumber(pRoot, "ShowMovies", &uShowMovies), S_OK);
            EXPECT_EQ(uShowMovies, 0u);
            EXPECT_EQ(GameOptions::GetFlameInitialEnergy(), 10);
            EXPECT_NE(GameOptions::GetInterest("Payload"), static_cast<uint32_t>(kInterest_Max));
            // A first run finds the sample landscape in its own folder, and
            // it reads whole through the game's reader from the player's root.
            // (The theme check of a load waits for the theme groups, which
            // the front end has by the time the chooser opens.)
            EXPECT_TRUE(std::filesystem::is_regular_file(user.Data() / "UserLandscapes/Sample.gul"));
            std::vector<uint8_t> sampleBytes;
            ASSERT_TRUE(QorReadWholeFile(UserLandscapeFile::MakePath("Sample").c_str(), UserLandscapeFile::kMaxFileSize,
                                         &sampleBytes));
            UserLandscapeFile sample;
            std::string strReason;
            EXPECT_TRUE(sample.Read(sampleBytes.data(), static_cast<uint32_t>(sampleBytes.size()), &strReason))
                << strReason;
            EXPECT_EQ(sample.GetData().GetThemeHash(), Script::Token::CalcHash("Meadow"));
            EXPECT_TRUE(sample.GetWater().HasWater());
            // A player who deleted it does not get it back.
            std::filesystem::remove(user.Data() / "UserLandscapes/Sample.gul");
            GameApp::SeedUserLandscapes();
            EXPECT_FALSE(std::filesystem::exists(user.Data() / "UserLandscapes/Sample.gul"));
            app.Stop();
        }
        SetCommandLinePtr(nullptr);
        GameApp::SetAnalyticsEnabled(true);
        GameApp::SetSystemServices(nullptr);
    });
}
