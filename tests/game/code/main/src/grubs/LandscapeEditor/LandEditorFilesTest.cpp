// Saving and loading the editor's landscape on a live landscape, with the
// generated themes and a temporary user-data folder: the sizes of what is
// written, save-load-save giving the same bytes, a load bringing everything
// back, refused files leaving the editor as it was, a folder that takes no
// file keeping the old one, and names that may not name a file.
#include "grubs/LandscapeEditor/LandEditorFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LandEditorTerrainFixture.h"
#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUserData.h"

#ifdef QOR_DATA_ROOT
namespace
{
// Saves and loads landscapes in a temporary user folder, while the game's data folder supplies the
// scripts and themes. The session points at the fixture's object data and water; the land itself
// is taken from the live landscape. Saving turns all of this into bytes and then a file. Loading
// goes first into a UserLandscapeFile and only with Apply into a session and the landscape, so a
// refused file can be dropped in between. The tests compare whole files byte by byte, and a file
// that cannot be opened reads as an empty vector.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LandEditorFilesTest : public LandEditorTerrainFixture
{
protected:
    // The order matters: the storages are joined and made the default before the theme file is
    // read through "scripts:", and the themes have to be loaded before one can be chosen for the
    // data.
    void SetUp() override
    {
        LandEditorTerrainFixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        m_pFiles = XFileSystemStorage::CreateInstance();
        // The fixture holds its own reference to each storage and gives it back in TearDown.
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pUserFiles = XFileSystemStorage::CreateInstance();
        m_pUserFiles->AddRef();
        m_pUserFiles->SetRoot(m_User.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        // "user:" leads to the same temporary folder that is set as the user-data folder below, so
        // a file saved as "user:/UserLandscapes/T1.gul" is found on disk through Folder().
        m_pMulti->AddRoot("user", "./", m_pUserFiles);
        QorSetDefaultStorage(m_pMulti);
        QorSetUpUserData(m_User.Path().string().c_str(), "zarvik");
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
        ASSERT_GE(ThemeMan::GetThemeCount(), 1u);
        ThemeInfo info{};
        ASSERT_TRUE(XSUCCEEDED(ThemeMan::GetThemeInfo(0, &info)));
        // The hash of a theme that is really loaded, so the saved file names one that a load can
        // find.
        m_Data.SetThemeHash(info.NameHash);
        // The session only points at these members; they live as long as the fixture, so nothing
        // has to be freed for it.
        m_Session.pData = &m_Data;
        m_Session.pWater = &m_Water;
    }
    // Takes things down in the reverse order: the default storage is cleared before the storages
    // behind it are released.
    void TearDown() override
    {
        m_pGroups->Release();
        QorResetUserData();
        QorSetDefaultStorage(nullptr);
        m_pMulti->Release();
        m_pUserFiles->Release();
        m_pFiles->Release();
        LandEditorTerrainFixture::TearDown();
    }
    std::filesystem::path Folder() const { return FeLoadSaveList::GetFolder(); }
    // Some of everything: land, background, objects, water, a cavern.
    void Populate()
    {
        LandEditorBrush brush;
        brush.SetCavern(true);
        brush.SetSize(10);
        brush.SetPreviousPosition({100.0f, 100.0f});
        brush.Stroke(false, kStroke_DrawLand, {500.0f, 80.0f});
        brush.Stamp(false, kStroke_DrawBackground, {300.0f, 250.0f});
        auto* pMine = m_Data.AddObject(UserLandscapeObject::kType_Mine);
        pMine->SetPosition({200.0f, 300.0f});
        // AddObject returns the base type; the cast to a grub relies on having asked for
        // kType_Grub.
        auto* pGrub = static_cast<UserLandscapeGrub*>(m_Data.AddObject(UserLandscapeObject::kType_Grub));
        pGrub->SetPosition({250.0f, 300.0f});
        pGrub->SetTeam(1);
        pGrub->SetSlot(2);
        WaterBox box;
        // The box's bounds and its row list describe the same thing and have to agree: one row,
        // 200, from column 10 to 30.
        box.nFirstRow = box.nLastRow = 200;
        box.nFirstColumn = 10;
        box.nLastColumn = 30;
        box.m_RowList = {{200, 10, 30}};
        m_Water.AddBox(box);
        // The brush has its own cavern flag, which only affects painting; this one is saved with
        // the file.
        m_Session.bCavern = true;
    }

    TempDir m_User;
    XFileSystemStorage* m_pFiles = nullptr;
    XFileSystemStorage* m_pUserFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    UserLandscapeData m_Data;
    LandEditorWaterTool m_Water;
    LandEditorFileSession m_Session;
};
} // namespace

TEST_F(LandEditorFilesTest, WhatIsWrittenHasTheSizesTheFileGives)
{
    std::vector<uint8_t> bytes;
    LandEditorFiles::BuildFile(m_Session, &bytes);
    // Nothing placed, no water, no land: 25 bytes and the two images of
    // 1,536 empty columns each.
    const uint32_t uEmptyImage = 4 + 4 * 1536;
    EXPECT_EQ(bytes.size(), 25u + 2u * uEmptyImage);

    // One span in every column: 4 + 4 x (1536 + 1536) bytes.
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
    // A single solid pixel at row 700 is the smallest span; it adds 4 bytes to its column, which
    // gives 12,292 for the image.
    for (int32_t x = 0; x < W; ++x)
        mask[static_cast<size_t>(x) * H + 700] = 1;
    SetMask(mask);
    LandEditorFiles::BuildFile(m_Session, &bytes);
    UserLandscapeFile file;
    ASSERT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr));
    EXPECT_EQ(file.GetLandImage().size(), 12292u);
}

TEST_F(LandEditorFilesTest, SaveLoadSaveGivesTheSameFileAndALoadBringsEverythingBack)
{
    Populate();
    ASSERT_TRUE(LandEditorFiles::MakeFolder());
    const std::string path = LandEditorFiles::PathOfName("T1");
    ASSERT_TRUE(LandEditorFiles::Save(path.c_str(), m_Session));
    const std::vector<uint8_t> first = ReadBytes(Folder() / "T1.gul");
    ASSERT_FALSE(first.empty());
    const std::vector<uint8_t> solid = SolidMask();
    // Copied now, because the live map is about to be emptied and loaded again.
    const std::vector<uint16_t> front(Land3D().GetFrontMap(), Land3D().GetFrontMap() + static_cast<size_t>(W) * H);

    // Another landscape in the editor, then the load.
    Empty();
    // New data, water and session objects, so what is checked after the load can have come only
    // from the file.
    UserLandscapeData other;
    LandEditorWaterTool otherWater;
    LandEditorFileSession session;
    session.pData = &other;
    session.pWater = &otherWater;
    UserLandscapeFile file;
    ASSERT_TRUE(LandEditorFiles::Read(path.c_str(), &file));
    EXPECT_TRUE(LandEditorFiles::Apply(file, &session));
    EXPECT_EQ(other.GetThemeHash(), m_Data.GetThemeHash());
    EXPECT_EQ(other.GetNumObjects(UserLandscapeObject::kType_Mine), 1u);
    EXPECT_EQ(other.GetGrub(0).GetSlot(), 2);
    EXPECT_TRUE(session.bCavern);
    ASSERT_EQ(otherWater.GetBoxes().size(), 1u);
    EXPECT_TRUE(SolidMask() == solid) << "the land";
    const uint16_t uBack = static_cast<uint16_t>(Land3D().GetBackLayerValue());
    uint32_t nBack = 0;
    // Only whether a pixel is backdrop is compared. A pixel that is land on both sides counts as
    // equal even if its heights differ; one that is backdrop on just one side counts as a
    // difference.
    for (size_t i = 0; i < front.size(); ++i)
        nBack += (front[i] == uBack) == (Land3D().GetFrontMap()[i] == uBack) ? 0 : 1;
    EXPECT_EQ(nBack, 0u) << "the backdrop";

    // Saves from the loaded session over the same path, so a field lost or altered by the load
    // would show in the bytes.
    ASSERT_TRUE(LandEditorFiles::Save(path.c_str(), session));
    EXPECT_EQ(ReadBytes(Folder() / "T1.gul"), first) << "save, load, save: the same file";
}

TEST_F(LandEditorFilesTest, ARefusedFileChangesNothingAndAFolderThatTakesNoFileKeepsTheOldOne)
{
    Populate();
    ASSERT_TRUE(LandEditorFiles::MakeFolder());
    const std::string path = LandEditorFiles::PathOfName("Old");
    ASSERT_TRUE(LandEditorFiles::Save(path.c_str(), m_Session));
    const std::vector<uint8_t> before = ReadBytes(Folder() / "Old.gul");

    // A version-2 copy is refused; the scratch copy stays as it was.
    std::vector<uint8_t> bad = before;
    // The version is the first byte, so changing it alone makes the copy unacceptable while the
    // rest stays valid.
    bad[0] = 2;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the file is read.
    std::ofstream(Folder() / "Bad.gul", std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    UserLandscapeFile file;
    ASSERT_TRUE(LandEditorFiles::Read(path.c_str(), &file));
    std::vector<uint8_t> kept;
    // Writing the scratch copy out before and after the refused read gives two byte vectors to
    // compare, which covers everything the file writes.
    file.Write(&kept);
    LogCapture log;
    EXPECT_FALSE(LandEditorFiles::Read(LandEditorFiles::PathOfName("Bad").c_str(), &file));
    std::vector<uint8_t> after;
    file.Write(&after);
    EXPECT_EQ(after, kept);
    EXPECT_TRUE(log.Saw("not loaded")) << log.Text();

    // A folder that takes no whole file (a file-size limit cuts the write,
    // as a full disk would; a read-only folder does not stop the superuser
    // the tests may run as): the save fails and the old file stays.
    m_Data.AddObject(UserLandscapeObject::kType_Barrel);
    struct rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process; when it is ignored, a write past the limit just fails
    // and Save can report it.
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered, so it can be raised again without special rights. 4,096
    // bytes is less than even an empty landscape needs, 12,321, so no whole file fits.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so the limit and the signal handler are put back
    // whatever Save returns.
    const bool bSaved = LandEditorFiles::Save(path.c_str(), m_Session);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(ReadBytes(Folder() / "Old.gul"), before);
    EXPECT_TRUE(log.Saw("not saved")) << log.Text();
    // Old.gul and Bad.gul are the two expected files; a third would be a leftover of the failed
    // save.
    size_t nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        nFiles += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(nFiles, 2u) << "no temporary file is left";
}

TEST_F(LandEditorFilesTest, NamesThatMayNotNameAFileWriteNothing)
{
    // The folder exists before the first listing, so a missing folder cannot be the reason why
    // nothing is written.
    ASSERT_TRUE(LandEditorFiles::MakeFolder());
    auto listing = [&] {
        std::vector<std::string> out;
        // Walks the whole user-data folder and not only UserLandscapes, since "../x" would land
        // one level above it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_User.Path()))
            out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = listing();
    for (const char* pszName : {"../x", "a/b", "C:", "", "Seventeen_chars_x"})
    {
        const std::string path = LandEditorFiles::PathOfName(pszName);
        EXPECT_TRUE(path.empty()) << pszName;
        // A refused name gives an empty path, and Save has to fail on that as well, not only
        // PathOfName.
        EXPECT_FALSE(LandEditorFiles::Save(path.c_str(), m_Session)) << pszName;
    }
    EXPECT_EQ(listing(), before);
}
#endif
