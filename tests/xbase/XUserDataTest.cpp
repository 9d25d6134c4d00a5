// The user-data folder: which folders the environment and an explicit
// folder give, how they are made, and the report and saving-off state of a
// folder that cannot be used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "xbase/XUserData.h"

namespace
{
namespace fs = std::filesystem;

// Sets (or with null unsets) an environment variable for the object's life.
class EnvValue
{
public:
    EnvValue(const char* pszName, const char* pszValue) : m_Name(pszName)
    {
        if (const char* psz = std::getenv(pszName))
            m_Old = psz;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~EnvValue()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    EnvValue(const EnvValue&) = delete;
    EnvValue& operator=(const EnvValue&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

unsigned Mode(const fs::path& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

// How many times the text appears in the log.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

// One row per environment: the folders the game resolves, whether each can
// be written, and the one report an unusable folder gives (its path and the
// reason; saving off). Paths in the rows are below the test's folder ("@"),
// except /proc, which even the superuser cannot make a folder in.
TEST(XUserData, EnvironmentsGiveTheirFoldersAndUnusableOnesAreReportedOnce)
{
    TempDir dir;
    const std::string t = dir.Path().string();
    dir.Write("file", "not a folder");
    auto at = [&](const char* psz) -> std::optional<std::string> {
        if (!psz)
            return std::nullopt;
        std::string text = psz;
        if (text.rfind('@', 0) == 0)
            text = t + text.substr(1);
        return text;
    };
    struct Case
    {
        const char* pszRow;
        const char* pszData;     // XDG_DATA_HOME, null unset
        const char* pszConfig;   // XDG_CONFIG_HOME, null unset
        const char* pszHome;     // HOME, null unset
        const char* pszExplicit; // "/USERDATA", null not given
        const char* pszDataOut;
        const char* pszConfigOut;
        bool bDataWritable;
        bool bConfigWritable;
        const char* pszReason; // of the one report, null none
    } cases[] = {
        {"both set", "@/xd", "@/xc", "@/home", nullptr, "@/xd/zarvik", "@/xc/zarvik", true, true, nullptr},
        {"unset", nullptr, nullptr, "@/home", nullptr, "@/home/.local/share/zarvik", "@/home/.config/zarvik", true,
         true, nullptr},
        {"relative", "rel/data", "rel", "@/home", nullptr, "@/home/.local/share/zarvik", "@/home/.config/zarvik",
         true, true, nullptr},
        {"empty", "", "", "@/home", nullptr, "@/home/.local/share/zarvik", "@/home/.config/zarvik", true, true,
         nullptr},
        {"a file", "@/file", nullptr, "@/home", nullptr, "@/file/zarvik", "@/home/.config/zarvik", false, true,
         "is not a folder"},
        {"no write permission", "@/xd", "/proc", "@/home", nullptr, "@/xd/zarvik", "/proc/zarvik", true, false,
         "cannot be used"},
        {"/USERDATA", "@/xd", "@/xc", "@/home", "@/mine", "@/mine", "@/mine", true, true, nullptr},
        {"no home", nullptr, nullptr, nullptr, nullptr, "", "", false, false, "no folder can be named"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszRow);
        const auto data = at(c.pszData), config = at(c.pszConfig), home = at(c.pszHome), given = at(c.pszExplicit);
        EnvValue xdgData("XDG_DATA_HOME", data ? data->c_str() : nullptr);
        EnvValue xdgConfig("XDG_CONFIG_HOME", config ? config->c_str() : nullptr);
        EnvValue homeValue("HOME", home ? home->c_str() : nullptr);
        LogCapture log;
        const XUserDataState& state = QorSetUpUserData(given ? given->c_str() : nullptr, "zarvik");
        EXPECT_TRUE(state.bResolved);
        EXPECT_EQ(state.data, *at(c.pszDataOut));
        EXPECT_EQ(state.config, *at(c.pszConfigOut));
        EXPECT_EQ(state.bDataWritable, c.bDataWritable);
        EXPECT_EQ(state.bConfigWritable, c.bConfigWritable);
        const size_t uBad = (c.bDataWritable ? 0u : 1u) + (c.bConfigWritable || state.config == state.data ? 0u : 1u);
        EXPECT_EQ(Count(log.Text(), "saving is off"), uBad) << log.Text();
        if (c.pszReason)
        {
            EXPECT_NE(log.Text().find(c.pszReason), std::string::npos) << log.Text();
        }
        if (c.bDataWritable)
        {
            EXPECT_TRUE(fs::is_directory(state.data));
            EXPECT_EQ(Mode(state.data), 0700u);
        }
        else if (!state.data.empty())
        {
            EXPECT_NE(log.Text().find("\"" + state.data + "\""), std::string::npos) << "the report names the path";
        }
    }
    // The defaults' parents were missing and were made private too.
    EXPECT_EQ(Mode(dir.Path() / "home/.local"), 0700u);
    EXPECT_EQ(Mode(dir.Path() / "home/.local/share"), 0700u);
    EXPECT_EQ(Mode(dir.Path() / "home/.config"), 0700u);
    EXPECT_FALSE(fs::exists(dir.Path() / "rel"));
    QorResetUserData();
}

// A relative explicit folder is taken against the folder the program
// started in, and kept absolute.
TEST(XUserData, ARelativeExplicitFolderIsTakenAgainstTheCurrentFolder)
{
    XUserDataSources sources;
    sources.pszHome = "/home/p";
    sources.pszExplicit = "players/two";
    sources.currentFolder = "/games/root/";
    const XUserDataPaths paths = QorResolveUserDataPaths(sources, "zarvik");
    EXPECT_EQ(paths.data, "/games/root/players/two");
    EXPECT_EQ(paths.config, paths.data);
}

// Paths a configuration keeps relative ("LocalData") lie in the data folder
// once the folders are resolved; absolute ones are kept; below an unusable
// folder nothing may be saved, and without any folder the path names
// nothing at all (never the current folder, which is the data root).
TEST(XUserData, RelativePathsLieInTheDataFolder)
{
    QorResetUserData();
    bool bWritable = false;
    EXPECT_EQ(QorUserDataPath("LocalData", &bWritable), "LocalData") << "unresolved: as before";
    EXPECT_TRUE(bWritable);

    TempDir dir;
    const std::string mine = (dir.Path() / "mine").string();
    QorSetUpUserData(mine.c_str(), "zarvik");
    EXPECT_EQ(QorUserDataPath("LocalData", &bWritable), mine + "/LocalData");
    EXPECT_TRUE(bWritable);
    EXPECT_EQ(QorUserDataPath("/elsewhere/Data", &bWritable), "/elsewhere/Data");
    EXPECT_TRUE(bWritable);

    {
        LogCapture log;
        QorSetUpUserData("/proc/zarvik-test", "zarvik");
    }
    EXPECT_EQ(QorUserDataPath("LocalData", &bWritable), "/proc/zarvik-test/LocalData");
    EXPECT_FALSE(bWritable);

    {
        EnvValue home("HOME", nullptr), data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
        LogCapture log;
        QorSetUpUserData(nullptr, "zarvik");
    }
    EXPECT_EQ(QorUserDataPath("LocalData", &bWritable), "");
    EXPECT_FALSE(bWritable);
    QorResetUserData();
}
