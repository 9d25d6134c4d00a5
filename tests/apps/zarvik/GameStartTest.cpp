// The game's start in a folder of data files made here, headless: the data
// roots over the data archive or the plain folders, the enciphered script
// archive, the virtual drive, the named creation callbacks in the real
// resource manager, one frame of the main loop and the end. Each start runs
// in a process of its own (the engine starts once per process, and the
// working folder is the data folder).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "FakeSystemServices.h"
#include "GameAppSteps.h"
#include "TestRootStorage.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptUtils.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/OwnProcess.h"
#include "support/StoredZip.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "support/TestContainers.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xbase/XUserData.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "qorhelp/XCmdLine.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglWindow.h"

namespace
{
// Records its steps and leaves the main loop after its first frame.
class StartApp : public GameApp
{
public:
    void Step(const char* pszStep) override
    {
        m_Steps.emplace_back(pszStep);
        GameApp::Step(pszStep);
    }
    void Update(uint32_t uMilliseconds) override
    {
        GameApp::Update(uMilliseconds);
        ++m_uFrames;
        Quit();
    }
    // The storage a root's path resolves into (null: the plain folders), or
    // "none" when the root is unknown.
    std::string RootStorage(const char* pszPath, IXStorage** ppStorage = nullptr)
    {
        XString strResolved;
        IXStorage* pStorage = nullptr;
        if (XFAILED(GetSearchPath()->ResolvePath(pszPath, &strResolved, &pStorage)))
            return "none";
        if (ppStorage)
            *ppStorage = pStorage;
        // Paths into a folder keep their "./", paths into an archive lose it.
        const std::string resolved = static_cast<const char*>(strResolved);
        return resolved.rfind("./", 0) == 0 ? resolved.substr(2) : resolved;
    }
    std::string ReadText(const char* pszPath)
    {
        IXStream* pStream = nullptr;
        if (XFAILED(GetSearchPath()->OpenStream(pszPath, kStreamOpenRead | kStreamOpenQuiet, &pStream)) || !pStream)
            return "(none)";
        char szText[64] = {};
        uint32_t nRead = 0;
        pStream->Read(szText, sizeof(szText) - 1, &nRead);
        pStream->Release();
        return szText;
    }

    std::vector<std::string> m_Steps;
    uint32_t m_uFrames = 0;
};

// "bundles:/BundleStrings.qor": the string tables naming the 19 creation
// callbacks.
std::string BundleStrings()
{
    XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
    uint32_t uOld = 0;
    XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, &uOld, 19);
    for (uint32_t i = 0; i < 19; ++i)
        pNames[i] = GameApp::kResourceCallbackNames[i];
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    pList->AddObject(GUID_BundleStringTables, pTables);
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> bytes = SaveGraph(pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return std::string(bytes.begin(), bytes.end());
}

enum class Scripts
{
    kNone,
    kGood,
    kGarbage, // a file that deciphers to no archive
};

// The data folder: the plain "DataPC" files, and "DataPC/data.zip" when
// asked for with the same paths holding other text; the script archive
// "commondata/scripts.rpg" holds the options naming a virtual drive.
void MakeDataFolder(const TempDir& dir, bool bDataZip, Scripts eScripts, const std::string& moreOptions = "")
{
    dir.Write("DataPC/probe.txt", "folder data");
    std::filesystem::create_directories(dir.Path() / "DataPC/Bundles");
    std::filesystem::create_directories(dir.Path() / "commondata");
    std::filesystem::create_directories(dir.Path() / "Vdrive");
    dir.Write("Vdrive/drive.txt", "drive data");
    const std::string strings = BundleStrings();
    if (bDataZip)
        dir.Write("DataPC/data.zip", StoredZip({{"DataPC/probe.txt", "archive data"},
                                                {"DataPC/Bundles/BundleStrings.qor", strings}}));
    else
        dir.Write("DataPC/Bundles/BundleStrings.qor", strings);
    const std::string options =
        "GameOptions =\n{\n    VdriveName = \"vdrive\";\n    VdrivePath = \"./Vdrive/\";\n" + moreOptions + "}\n";
    if (eScripts == Scripts::kGood)
        dir.Write("commondata/scripts.rpg",
                  EncipherScriptArchive(StoredZip({{"commondata/Scripts/GameOptions.txt", options},
                                                   {"probe.txt", "script data"}})));
    else if (eScripts == Scripts::kGarbage)
        dir.Write("commondata/scripts.rpg", std::string(4096, 'x'));
}

// The engine as the game's program starts it, the services faked and the
// working folder the data folder.
void StartEngineIn(const TempDir& dir, FakeServices* pServices)
{
    RegisterAllClasses();
    ASSERT_EQ(QorEngineInit(), S_OK);
    QorClassManager::InitialiseAll();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    pServices->m_Probe.strVendor = "Vendor";
    GameApp::SetSystemServices(pServices);
    GameApp::SetAnalyticsEnabled(false);
}

const char* const c_PlainRoots[8][2] = {
    {"root:/x", "x"},           {"zips:/x", "DataPC/x"},           {"video:/x", "DataPC/Movies/x"},
    {"audio:/x", "Audio/x"},    {"audioMars:/x", "AudioExtra/Mars/x"}, {"audioFunfair:/x", "AudioExtra/Funfair/x"},
    {"audioPreOrder:/x", "AudioExtra/PreOrder/x"}, {"vdrive:/x", "none"}};
const char* const c_DataRoots[5][2] = {{"data:/x", "DataPC/x"},
                                       {"bundles:/x", "DataPC/Bundles/x"},
                                       {"objects:/x", "DataPC/Objects/x"},
                                       {"argot:/x", "commondata/scripts/x"},
                                       {"common:/x", "commondata/x"}};
} // namespace

TEST(GameStart, DataArchiveScriptArchiveCallbacksOneFrameAndTheEnd)
{
    ExpectInOwnProcess([] {
        TempDir dir;
        TempUserData user;
        FakeServices services;
        StartEngineIn(dir, &services);
        MakeDataFolder(dir, true, Scripts::kGood);
        AssertCatcher asserts; // no shader library in this folder
        LogCapture log(true);
        XCmdLine cmdLine;
        const char* const args[] = {"/ShadowQuality:High", "/shadowquality:high"};
        cmdLine.SetArgs(2, args);
        SetCommandLinePtr(&cmdLine);
        {
            StartApp app;
            ASSERT_EQ(app.Start("Zarvik"), S_OK);
            EXPECT_EQ(app.m_Steps, c_GameAppInitialiseSteps);

            // The option given twice left one define, which the renderer's
            // window and the context compiling for it hold.
            auto* pRenderer = QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager());
            ASSERT_NE(pRenderer, nullptr);
            ASSERT_NE(pRenderer->GetOglWindow(), nullptr);
            const std::vector<XString>& defines = pRenderer->GetOglWindow()->GetShaderDefines();
            ASSERT_EQ(defines.size(), 1u);
            EXPECT_EQ(std::string(defines[0]), "-DSHADOW_QUALITY=3");
            XOglContext* pContext = pRenderer->GetOglContext();
            ASSERT_NE(pContext, nullptr);
            uint32_t uFound = 0;
            for (const char* const* pp = pContext->GetCompileOptions(); *pp; ++pp)
                uFound += std::string(*pp) == "-DSHADOW_QUALITY=3" ? 1u : 0u;
            EXPECT_EQ(uFound, 1u);
            EXPECT_FALSE(log.Saw("**** FINAL BUILD AND NO ZIP ****"));
            EXPECT_FALSE(log.Saw("NO Encrypted scripts file"));
            EXPECT_FALSE(log.Saw("could not open \"common:/scripts.rpg\""));

            // The first roots are plain folders; the data roots lie over the
            // data archive, the script roots over the script archive.
            for (const auto& root : c_PlainRoots)
            {
                IXStorage* pStorage = nullptr;
                EXPECT_EQ(app.RootStorage(root[0], &pStorage), root[1]) << root[0];
                EXPECT_EQ(pStorage, nullptr) << root[0];
            }
            IXStorage* pData = nullptr;
            for (const auto& root : c_DataRoots)
            {
                IXStorage* pStorage = nullptr;
                EXPECT_EQ(app.RootStorage(root[0], &pStorage), root[1]) << root[0];
                EXPECT_NE(pStorage, nullptr) << root[0];
                EXPECT_TRUE(!pData || pStorage == pData) << root[0];
                pData = pStorage;
            }
            IXStorage* pScripts = nullptr;
            EXPECT_EQ(app.RootStorage("scripts:/x", &pScripts), "commondata/x");
            IXStorage* pXScripts = nullptr;
            EXPECT_EQ(app.RootStorage("xplatformscripts:/x", &pXScripts), "x");
            EXPECT_NE(pScripts, nullptr);
            EXPECT_EQ(pScripts, pXScripts);
            EXPECT_NE(pScripts, pData);
            EXPECT_EQ(app.ReadText("data:/probe.txt"), "archive data");
            EXPECT_EQ(app.ReadText("xplatformscripts:/probe.txt"), "script data");

            // The player's roots are the user-data folders, made private;
            // a save through them lands there and nowhere in the data root.
            EXPECT_EQ(app.RootStorage("user:/Replays/x"), (user.Data() / "Replays/x").string());
            EXPECT_EQ(app.RootStorage("config:/x"), (user.Config() / "x").string());
            EXPECT_EQ(std::filesystem::status(user.Data()).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_all);
            {
                XSaveFile save;
                ASSERT_EQ(save.Open("user:/probe.txt"), S_OK);
                ASSERT_EQ(save.GetStream()->Write("mine", 4, nullptr), S_OK);
                ASSERT_EQ(save.Commit(), S_OK);
            }
            EXPECT_EQ(app.ReadText("user:/probe.txt"), "mine");
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "probe.txt"));

            // First-run defaults are copied from the data root only while
            // their folder does not exist: a file the player deleted stays
            // deleted, and a default that cannot be read fails the seeding.
            EXPECT_TRUE(GameApp::SeedUserFolder("Samples", {"xplatformscripts:/probe.txt", "data:/probe.txt"}));
            EXPECT_EQ(app.ReadText("user:/Samples/probe.txt"), "archive data") << "the later default of one name wins";
            std::filesystem::remove(user.Data() / "Samples/probe.txt");
            EXPECT_TRUE(GameApp::SeedUserFolder("Samples", {"data:/probe.txt"}));
            EXPECT_FALSE(std::filesystem::exists(user.Data() / "Samples/probe.txt"));
            EXPECT_FALSE(GameApp::SeedUserFolder("Other", {"data:/missing.txt"}));
            // A root without the sample landscape starts all the same and
            // leaves the landscapes' folder to a later run.
            EXPECT_FALSE(std::filesystem::exists(user.Data() / "UserLandscapes"));

            // The options came from the script archive; they name the
            // virtual drive, which the next mounting of the data roots adds
            // and their removal takes away.
            app.OpenDataArchive();
            EXPECT_EQ(app.RootStorage("vdrive:/drive.txt"), "Vdrive/drive.txt");
            EXPECT_EQ(app.ReadText("vdrive:/drive.txt"), "drive data");
            app.UnmountDataRoots();
            EXPECT_EQ(app.RootStorage("vdrive:/drive.txt"), "none");
            EXPECT_EQ(app.RootStorage("data:/x"), "none");
            app.MountDataRoots();

            // The 19 creation callbacks reached the resource manager in the
            // order of its table; a second registration of the names is
            // refused and changes none.
            IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
            ASSERT_NE(pManager, nullptr);
            std::vector<XGrmFunction> functions;
            for (uint32_t i = 0; i < 19; ++i)
            {
                XGrmFunction function;
                EXPECT_EQ(pManager->GetCallbackFunction(i, &function), S_OK) << i;
                EXPECT_FALSE(function.IsEmpty()) << GameApp::kResourceCallbackNames[i];
                functions.push_back(function);
            }
            {
                AssertCatcher refusals;
                app.RegisterResourceCallbacks();
                EXPECT_TRUE(refusals.Saw("0"));
            }
            for (uint32_t i = 0; i < 19; ++i)
            {
                XGrmFunction function;
                pManager->GetCallbackFunction(i, &function);
                EXPECT_TRUE(function == functions[i]) << i;
            }

            // The stop asked for during the first frame ends the main loop
            // after that frame.
            app.m_Steps.clear();
            app.Run();
            EXPECT_EQ(app.m_uFrames, 1u);
            app.Stop();
            EXPECT_EQ(app.m_Steps, c_GameAppShutdownSteps);
        }
        SetCommandLinePtr(nullptr);
        GameApp::SetSystemServices(nullptr);
        QorEngineShutdown();
    });
}

// Without the data archive the data roots are the plain folders; the script
// roots come only from a script archive that deciphers and opens.
TEST(GameStart, PlainFoldersAndScriptArchivesThatDoNotOpen)
{
    struct Case
    {
        bool bDataZip;
        Scripts eScripts;
        const char* pszData;
        bool bNoZipLine;
        bool bScriptRoots;
        bool bFailedOpen; // the file-event hook names the script archive
    } cases[] = {
        {false, Scripts::kGood, "folder data", true, true, false},
        {true, Scripts::kNone, "archive data", false, false, true},
        {false, Scripts::kGarbage, "folder data", true, false, true},
    };
    for (const Case& c : cases)
        ExpectInOwnProcess([&c] {
            TempDir dir;
            TempUserData user;
            FakeServices services;
            StartEngineIn(dir, &services);
            MakeDataFolder(dir, c.bDataZip, c.eScripts);
            AssertCatcher asserts;
            LogCapture log(true);
            {
                StartApp app;
                ASSERT_EQ(app.Start("Zarvik"), S_OK);
                EXPECT_EQ(log.Saw("**** FINAL BUILD AND NO ZIP ****"), c.bNoZipLine);
                EXPECT_EQ(log.Saw("**** FINAL BUILD AND NO Encrypted scripts file ****"), !c.bScriptRoots);
                EXPECT_EQ(log.Saw("could not open \"common:/scripts.rpg\""), c.bFailedOpen);
                EXPECT_EQ(app.HasScriptRoots(), c.bScriptRoots);
                EXPECT_EQ(app.RootStorage("scripts:/x") != "none", c.bScriptRoots);
                EXPECT_EQ(app.RootStorage("xplatformscripts:/x") != "none", c.bScriptRoots);
                EXPECT_EQ(app.ReadText("data:/probe.txt"), c.pszData);
                for (const auto& root : c_DataRoots)
                {
                    IXStorage* pStorage = nullptr;
                    EXPECT_EQ(app.RootStorage(root[0], &pStorage), root[1]) << root[0];
                    EXPECT_EQ(pStorage != nullptr, c.bDataZip) << root[0];
                }
                app.Stop();
            }
            GameApp::SetSystemServices(nullptr);
            QorEngineShutdown();
        });
}

// The user-data folder comes from "/USERDATA" first, then from the options'
// "UserData", then from the XDG folders; a command line of only
// "/USERDATA" still reads the default configuration file.
TEST(GameStart, UserDataFromTheCommandLineTheOptionsOrTheEnvironment)
{
    struct Case
    {
        const char* pszArg;    // "/USERDATA:" + this below the test's folder, null none
        const char* pszOption; // "UserData" below the test's folder, null none
        const char* pszExpected; // below the test's folder, null: the XDG folders
    } cases[] = {
        {"cmd", "opt", "cmd"},
        {nullptr, "opt", "opt"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
        ExpectInOwnProcess([&c] {
            TempDir dir;
            TempUserData user;
            FakeServices services;
            StartEngineIn(dir, &services);
            const std::string option = c.pszOption ? "    UserData = \"" + dir.File(c.pszOption) + "\";\n" : "";
            MakeDataFolder(dir, false, Scripts::kGood, option);
            dir.Write("Default.cfg", "/NOMOVIES\n");
            AssertCatcher asserts;
            XCmdLine cmdLine;
            const std::string arg = c.pszArg ? "/USERDATA:" + dir.File(c.pszArg) : "";
            const char* const args[] = {arg.c_str()};
            cmdLine.SetArgs(c.pszArg ? 1 : 0, args);
            SetCommandLinePtr(&cmdLine);
            {
                StartApp app;
                ASSERT_EQ(app.Start("Zarvik"), S_OK);
                const std::string data = c.pszExpected ? dir.File(c.pszExpected) : user.Data().string();
                const std::string config = c.pszExpected ? data : user.Config().string();
                EXPECT_EQ(QorGetUserData().data, data);
                EXPECT_EQ(QorGetUserData().config, config);
                EXPECT_EQ(app.RootStorage("user:/x"), data + "/x");
                EXPECT_EQ(app.RootStorage("config:/x"), config + "/x");
                EXPECT_TRUE(std::filesystem::is_directory(data));
                uint32_t uShowMovies = 1;
                EXPECT_EQ(Script::ToNumber(GameOptions::GetRoot(), "ShowMovies", &uShowMovies), S_OK);
                EXPECT_EQ(uShowMovies, 0u) << "the default configuration was read";
                app.Stop();
            }
            SetCommandLinePtr(nullptr);
            GameApp::SetSystemServices(nullptr);
            QorEngineShutdown();
        });
}
