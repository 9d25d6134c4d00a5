/*
 * Checks how the application object sets up and tears down its name and search path, using real
 * folders under /tmp. The fixture builds the folders and makes their parent the working folder, so
 * that rooted paths lead there. A test then calls Start, which installs the storage list as the
 * default, adds the "root" alias, and mounts folders or archives into that list. Files are read
 * back through the default storage rather than from disk directly, so the text returned shows
 * which mount answered.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "qorhelp/QorAppBase.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// Three folders: a/ and b/ both hold shared.txt, only a/ holds a.txt.
class QorAppBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/qor_app_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_Root = szTemplate;
        Write("a/shared.txt", "from a");
        Write("a/a.txt", "only a");
        Write("b/shared.txt", "from b");
        // Rooted paths resolve relative to the working folder.
        ASSERT_NE(getcwd(m_szOldCwd, sizeof(m_szOldCwd)), nullptr);
        ASSERT_EQ(chdir(m_Root.c_str()), 0);
    }
    void TearDown() override
    {
        // Go back before deleting, or the process would be left in a folder that no longer exists.
        // m_Root is absolute, so the removal works from any folder.
        EXPECT_EQ(chdir(m_szOldCwd), 0);
        std::system(("rm -rf '" + m_Root + "'").c_str());
    }

    void Write(const std::string& path, const std::string& text)
    {
        std::string full = m_Root + "/" + path;
        // ofstream creates the file but not its folders, so these have to be made first.
        std::system(("mkdir -p \"$(dirname '" + full + "')\"").c_str());
        std::ofstream(full, std::ios::binary) << text;
    }
    // The text of a path opened through the installed default storage.
    static std::string ReadThroughSearchPath(const char* pszPath)
    {
        IXStream* pRaw = nullptr;
        // A marker instead of an empty string keeps a file that did not open apart from one with
        // no text.
        if (XFAILED(QorGetDefaultStorage()->OpenStream(pszPath, kStreamOpenRead, &pRaw)) || !pRaw)
            return "<missing>";
        QorPtr<IXStream> pStream(pRaw);
        // pStream holds a reference of its own; this drops the one OpenStream handed out, so the
        // stream ends with pStream.
        pRaw->Release();
        char szBuffer[64] = {};
        uint32_t uRead = 0;
        // At most 63 bytes are read, enough for the short texts used here. The result is cut by
        // uRead, not by a terminator.
        pStream->Read(szBuffer, sizeof(szBuffer) - 1, &uRead);
        return std::string(szBuffer, uRead);
    }

    std::string m_Root;
    char m_szOldCwd[4096] = {};
};
} // namespace

TEST_F(QorAppBaseTest, StartInstallsTheSearchPathAndStopClearsTheName)
{
    QorHelp::QorAppBase app;
    // The constructor alone registers the object; Start is not needed for that.
    EXPECT_EQ(QorHelp::QorAppBase::GetApp(), &app);
    EXPECT_EQ(app.Start("Test Title"), S_OK);
    EXPECT_STREQ(app.GetName(), "Test Title");
    XString strName;
    QorGetRezur()->GetApplicationName(&strName);
    EXPECT_STREQ(strName, "Test Title");
    ASSERT_NE(app.GetSearchPath(), nullptr);
    EXPECT_EQ(QorGetDefaultStorage(), static_cast<IXStorage*>(app.GetSearchPath()));
    // The file-system storage is listed and preferred for writing; rooted
    // paths resolve through the list.
    EXPECT_EQ(app.GetSearchPath()->GetStorageCount(), 1u);
    app.GetSearchPath()->AddRoot("root", "./", nullptr);
    EXPECT_EQ(ReadThroughSearchPath("root:/a/a.txt"), "only a");

    EXPECT_EQ(app.Stop(), S_OK);
    QorGetRezur()->GetApplicationName(&strName);
    EXPECT_STREQ(strName, "");
}

TEST_F(QorAppBaseTest, LaterMountsWin)
{
    QorHelp::QorAppBase app;
    ASSERT_EQ(app.Start("Mounts"), S_OK);
    app.GetSearchPath()->AddRoot("root", "", nullptr); // "root:x" is "x" through the list
    EXPECT_EQ(app.MountArchive((m_Root + "/a").c_str()), S_OK);
    EXPECT_EQ(ReadThroughSearchPath("root:shared.txt"), "from a");
    EXPECT_EQ(app.MountArchive((m_Root + "/b").c_str()), S_OK);
    EXPECT_EQ(ReadThroughSearchPath("root:shared.txt"), "from b");
    // b has no a.txt, so the search falls through to the earlier mount. A later mount hides only
    // the files it also holds.
    EXPECT_EQ(ReadThroughSearchPath("root:a.txt"), "only a");
    // One storage from Start plus the two mounts.
    EXPECT_EQ(app.GetSearchPath()->GetStorageCount(), 3u);

    // A missing folder, and an upper-case ".ZIP" (a folder name, not an
    // archive), fail and leave the search path as it was.
    EXPECT_TRUE(XFAILED(app.MountArchive((m_Root + "/missing").c_str())));
    EXPECT_TRUE(XFAILED(app.MountArchive((m_Root + "/data.ZIP").c_str())));
    EXPECT_TRUE(XFAILED(app.MountArchive((m_Root + "/missing.zip").c_str())));
    EXPECT_EQ(app.GetSearchPath()->GetStorageCount(), 3u);
    app.Stop();
}

TEST_F(QorAppBaseTest, UpperCaseZipExtensionIsAFolder)
{
    Write("pack.ZIP/inside.txt", "folder");
    QorHelp::QorAppBase app;
    ASSERT_EQ(app.Start("Zip"), S_OK);
    app.GetSearchPath()->AddRoot("root", "", nullptr);
    EXPECT_EQ(app.MountArchive((m_Root + "/pack.ZIP").c_str()), S_OK);
    EXPECT_EQ(ReadThroughSearchPath("root:inside.txt"), "folder");
    app.Stop();
}

TEST_F(QorAppBaseTest, ZipArchivesAreMounted)
{
    Write("z/zipped.txt", "in the archive");
    // Changing into z first stores the entry as plain zipped.txt, without a folder in its name.
    std::string cmd = "cd '" + m_Root + "/z' && zip -q ../pack.zip zipped.txt";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "the zip tool is not installed";
    QorHelp::QorAppBase app;
    ASSERT_EQ(app.Start("Zip"), S_OK);
    app.GetSearchPath()->AddRoot("root", "", nullptr);
    // The archive's own path uses the alias, so AddRoot has to come before this call.
    EXPECT_EQ(app.MountArchive("root:pack.zip"), S_OK);
    // On disk the file lies in z/, not directly under the root, so only the archive can supply it
    // under this name.
    EXPECT_EQ(ReadThroughSearchPath("root:zipped.txt"), "in the archive");
    app.Stop();
}

TEST_F(QorAppBaseTest, ASecondApplicationIsReported)
{
    QorHelp::QorAppBase first;
    // Installed after first is built, so what it catches comes from the second object.
    AssertCatcher catcher;
    {
        QorHelp::QorAppBase second;
        EXPECT_TRUE(catcher.Saw("s_pTheApp == 0"));
        // The report does not stop the constructor: the newer object takes over as the current
        // one.
        EXPECT_EQ(QorHelp::QorAppBase::GetApp(), &second);
    }
}
