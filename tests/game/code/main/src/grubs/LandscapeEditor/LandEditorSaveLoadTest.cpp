// The editor's "Save" and "Load" on the game's layout, with the editor's
// own tools, a live landscape, the generated themes and a temporary
// user-data folder: a listed name asks before it is overwritten ("No"
// opens the screen again, "Yes" writes), backing out of a quit that waits
// behind the save leaves the editor idle, a save clears the unsaved flag,
// a file cut short is refused with "Gui.LandEd.LoadFailed" and leaves the
// editor as it was, and a save that cannot be written keeps the old file.
// On the same bed: the brush list opens on the paint tool's brush.
#include "grubs/LandscapeEditor/LandEditorSaveLoad.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/FeTestSupport.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "LandEditorTerrainFixture.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/LandEditorFiles.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/Script.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUserData.h"

#ifdef QOR_DATA_ROOT
namespace LandEditorSaveLoadTests
{
// Returns the whole layout file as text. A file that cannot be opened gives an empty string here,
// with no error of its own.
std::string ReadLayout()
{
    std::ifstream in(QOR_FRONTEND_LAYOUT);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads in binary so that files can be compared byte for byte. A missing file gives an empty
// vector, the same as an empty file, so a test that needs the file to exist has to check that
// separately.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets up storage, user data, themes, front end and editor around the live landscape, and drives
// the save and load screens with hand-made GUI events. SetUp's order matters: the storage roots
// come before the theme file that is read through them, and the themes and the GUI tree come
// before the editor. TearDown lets go of the editor first and the landscape last.
class LandEditorSaveLoadTest : public LandEditorTerrainFixture
{
protected:
    void SetUp() override
    {
        LandEditorTerrainFixture::SetUp();
        FeTest::Log().clear();
        FeTest::StartFrontEnd([](const char* pszEvent) { FeTest::Log().push_back(pszEvent); },
                              {[](const char*) { return true; }, [](const char*) { return true; }});
        ASSERT_EQ(Script::Init(), S_OK);
        // Each object made here gets a reference of the fixture's own, which TearDown gives back
        // with one Release.
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pUserFiles = XFileSystemStorage::CreateInstance();
        m_pUserFiles->AddRef();
        m_pUserFiles->SetRoot(m_User.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        // The "user" root leads to the temporary folder, so what is written through it stays out
        // of the game's data tree.
        m_pMulti->AddRoot("user", "./", m_pUserFiles);
        QorSetDefaultStorage(m_pMulti);
        QorSetUpUserData(m_User.Path().string().c_str(), "zarvik");
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
        ASSERT_GE(ThemeMan::GetThemeCount(), 1u);
        ASSERT_TRUE(FeTest::LoadTree(ReadLayout()));
        UserMan::Init();
        // The match spec outlives a single test, so it is reset here and again in TearDown, and no
        // test sees another's settings.
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        m_pEditor->StateBuildGui();
        m_pEditor->CreateTools();
        // Allocating makes the ring's room but pushes no step, so its count starts at -1. The
        // refused-load tests compare against that count.
        m_pEditor->GetUndo().Allocate();
        ThemeInfo info{};
        ASSERT_TRUE(XSUCCEEDED(ThemeMan::GetThemeInfo(0, &info)));
        // Gives the landscape the hash of the first loaded theme, so a file saved by a test names
        // a theme that ThemeMan knows.
        m_pEditor->GetUserLandscapeData().SetThemeHash(info.NameHash);
        Gui::Update();
    }
    void TearDown() override
    {
        // The screen and the dialog belong to the editor, so they are closed while it and its
        // tools still exist.
        m_pEditor->GetLoadSaveScreen().Close();
        m_pEditor->GetDialog().Close();
        m_pEditor->GetUndo().Free();
        m_pEditor->DeleteTools();
        m_pEditor->Release();
        // The session's children go with the editor: a water manager or a
        // postmaster left behind stood as the next editor's.
        EXPECT_EQ(DynamicWaterMan::GetInstance(), nullptr);
        EXPECT_EQ(Postmaster::GetInstance(), nullptr);
        Gui::Update();
        Gui::Update();
        MatchSpec::ResetForTests();
        UserMan::Term();
        m_pGroups->Release();
        QorResetUserData();
        // The default storage is unset before the fixture's references go, so the global pointer
        // never outlasts the object it names.
        QorSetDefaultStorage(nullptr);
        m_pMulti->Release();
        m_pUserFiles->Release();
        m_pFiles->Release();
        FeTest::StopFrontEnd();
        LandEditorTerrainFixture::TearDown();
    }

    FeLoadSaveList& Screen() { return m_pEditor->GetLoadSaveScreen(); }
    // Looks inside the screen's popup, so the screen has to be open when this is called.
    Gui::BaseItemImpl* Child(const char* pszName) { return Screen().GetPopup()->FindItem(pszName); }
    // Hands the activation straight to the screen, without mouse or focus. What the press sets off
    // in the editor may need a Step() afterwards.
    void PressScreen(const char* pszName)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(pszName), 0);
        Screen().HandleEvent(&event);
    }
    // Types the name and confirms, then lets the editor's overlay run.
    void TypeAndConfirm(const char* pszName)
    {
        ASSERT_TRUE(Screen().IsOpen());
        auto* pEntry = Gui::Cast<Gui::TextEditItemImpl>(Child("TextInput"));
        ASSERT_NE(pEntry, nullptr);
        // The limit is set before the text so that the name is not cut; the longest typed here,
        // "Fresh", has five characters.
        pEntry->SetMaxLength(64);
        pEntry->SetText(pszName);
        // Typing reaches the screen as a change event and the confirm button as a second one, so
        // both are sent, in that order.
        Gui::UserEventImpl changed(Gui::TextEditItemImpl::kEvent_Changed, pEntry, 0);
        Screen().HandleEvent(&changed);
        PressScreen("ButtonConfirm");
        Step();
    }
    // One frame: the GUI first, then the editor, so the editor's state sees what the GUI has just
    // settled.
    void Step()
    {
        Gui::Update();
        m_pEditor->LogicalUpdate(0);
    }
    // Answers the editor's dialog with a button.
    void Answer(int32_t nResult)
    {
        FeStandardDialog& dialog = m_pEditor->GetDialog();
        ASSERT_TRUE(dialog.IsActive());
        // Any result other than kResult_ButtonA presses ButtonB.
        const char* pszButton = nResult == FeStandardDialog::kResult_ButtonA ? "ButtonA" : "ButtonB";
        Gui::BaseItemImpl* pButton = dialog.GetItem()->FindItem(pszButton);
        ASSERT_NE(pButton, nullptr) << pszButton;
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, pButton, 0);
        dialog.HandleEvent(pButton, &event);
        // The dialog swings away over a few updates.
        for (int32_t i = 0; i < 20 && dialog.IsActive(); ++i)
            Gui::Update();
        // The editor acts on the answer in its own update, so callers can check the outcome as
        // soon as this returns.
        Step();
    }
    std::filesystem::path Folder() const { return FeLoadSaveList::GetFolder(); }

    // Destroyed with the fixture object, after TearDown, so the folder is still there while the
    // storages are released.
    TempDir m_User;
    XFileSystemStorage* m_pFiles = nullptr;
    XFileSystemStorage* m_pUserFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    LandscapeEditor* m_pEditor = nullptr;
};
} // namespace LandEditorSaveLoadTests

using LandEditorSaveLoadTests::LandEditorSaveLoadTest;

TEST_F(LandEditorSaveLoadTest, AListedNameAsksFirstNoOpensTheScreenAgainAndYesOverwrites)
{
    LandEditorFiles::MakeFolder();
    // The stream is a temporary: it closes at the end of the statement, so the three bytes are on
    // disk before the screen opens. The folder has to exist already, since a stream does not
    // create one.
    std::ofstream(Folder() / "T1.gul") << "old";
    // Set by hand so that finding it cleared at the end proves that the save did it.
    m_pEditor->SetUnsavedChanges(true);
    LandEditorSaveLoad::OpenSaveScreen(*m_pEditor);
    TypeAndConfirm("T1");
    EXPECT_TRUE(m_pEditor->GetDialog().IsActive()) << "the overwrite is asked";
    Answer(FeStandardDialog::kResult_ButtonB);
    EXPECT_TRUE(Screen().IsOpen()) << "No: the screen again";
    // Still the three bytes of "old": answering "No" wrote nothing.
    EXPECT_EQ(LandEditorSaveLoadTests::FileBytes(Folder() / "T1.gul").size(), 3u);
    TypeAndConfirm("T1");
    Answer(FeStandardDialog::kResult_ButtonA);
    EXPECT_GT(LandEditorSaveLoadTests::FileBytes(Folder() / "T1.gul").size(), 25u) << "Yes: the file is the editor's";
    EXPECT_FALSE(m_pEditor->HasUnsavedChanges()) << "a save clears the unsaved flag";
    EXPECT_FALSE(m_pEditor->HasOverlayState());
}

TEST_F(LandEditorSaveLoadTest, BackingOutOfAQuitThatWaitsBehindTheSaveLeavesTheEditorIdle)
{
    // The quit is set as the state to follow before the save screen opens over it. Cancelling has
    // to drop both, or the editor would go on to quit without a save.
    m_pEditor->SetStates(&LandscapeEditor::StateQuitAfterSave, nullptr);
    LandEditorSaveLoad::OpenSaveScreen(*m_pEditor);
    PressScreen("ButtonCancel");
    Step();
    EXPECT_TRUE(m_pEditor->IsIdle());
    EXPECT_FALSE(m_pEditor->HasOverlayState());
}

TEST_F(LandEditorSaveLoadTest, ARefusedFileShowsLoadFailedAndLeavesTheEditorAsItWas)
{
    // A landscape saved, then its file cut short.
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.Stamp(false, kStroke_DrawLand, {300.0f, 100.0f});
    LandEditorFiles::MakeFolder();
    ASSERT_TRUE(LandEditorSaveLoad::SaveLandscape(*m_pEditor, LandEditorFiles::PathOfName("Cut").c_str()));
    std::vector<uint8_t> bytes = LandEditorSaveLoadTests::FileBytes(Folder() / "Cut.gul");
    // Only the tail is lost: a file of 1000 bytes would keep its first 993. The beginning still
    // reads as a proper landscape, so the refusal has to come from the missing end.
    bytes.resize(bytes.size() - 7);
    std::ofstream(Folder() / "Cut.gul", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Land that the file does not hold. Had the load replaced the landscape, even in part, the
    // mask taken below would no longer match.
    brush.Stamp(false, kStroke_DrawLand, {500.0f, 100.0f});
    m_pEditor->SetUnsavedChanges(true);
    const std::vector<uint8_t> solid = SolidMask();
    std::vector<uint8_t> records;
    m_pEditor->GetUserLandscapeData().Write(&records);
    LandEditorSaveLoad::OpenLoadScreen(*m_pEditor);
    // The temporary folder holds one landscape, so the first entry of the list is the file just
    // cut.
    PressScreen("Button0");
    PressScreen("ButtonConfirm");
    Step();
    EXPECT_TRUE(m_pEditor->GetDialog().IsActive());
    EXPECT_TRUE(m_pEditor->HasUnsavedChanges());
    EXPECT_TRUE(SolidMask() == solid);
    std::vector<uint8_t> after;
    m_pEditor->GetUserLandscapeData().Write(&after);
    EXPECT_EQ(after, records);
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), -1) << "no step was pushed";
}

// Other refused files through the editor's "Load": each one says why in
// the log, shows the failure and loses nothing of the landscape, its
// objects, its unsaved mark or its undo steps.
TEST_F(LandEditorSaveLoadTest, BadOversizedAndEmptyFilesAreRefusedAndLoseNothing)
{
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.Stamp(false, kStroke_DrawLand, {300.0f, 100.0f});
    // One mine, placed through the object tool, so that a load which cleared the objects would
    // change the records compared below.
    m_pEditor->GetObjectTool()->LoadFromData([] {
        UserLandscapeData data;
        data.AddObject(UserLandscapeObject::kType_Mine)->SetPosition({120.0f, 80.0f});
        return data;
    }());
    LandEditorFiles::MakeFolder();
    ASSERT_TRUE(LandEditorSaveLoad::SaveLandscape(*m_pEditor, LandEditorFiles::PathOfName("Bad").c_str()));
    const std::vector<uint8_t> good = LandEditorSaveLoadTests::FileBytes(Folder() / "Bad.gul");
    // The case cut to its first word copies four bytes from the front, so the good file has to be
    // longer than that.
    ASSERT_GT(good.size(), 8u);
    brush.Stamp(false, kStroke_DrawLand, {500.0f, 100.0f});
    m_pEditor->SetUnsavedChanges(true);

    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        const char* pszReason;
    };
    std::vector<uint8_t> version2 = good;
    // Only the first byte changes, and the rest stays a good file, so the version alone is the
    // reason to refuse it.
    version2[0] = 2;
    std::vector<uint8_t> oversized = good;
    // One byte over the limit, the smallest size that has to be refused.
    oversized.resize(UserLandscapeFile::kMaxFileSize + 1, 0);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const Case cases[] = {{"version 2", version2, "version"},
                          {"larger than any landscape", oversized, "larger than a landscape"},
                          {"empty", {}, "cut short"},
                          {"cut to its first word", std::vector<uint8_t>(good.begin(), good.begin() + 4), "not loaded"},
                          {"a byte after its end", trailing, "not loaded"}};
    for (const Case& c : cases)
    {
        // Every case overwrites the same file, so the list keeps a single entry and "Button0"
        // always opens the case at hand.
        std::ofstream(Folder() / "Bad.gul", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const std::vector<uint8_t> solid = SolidMask();
        std::vector<uint8_t> records;
        UserLandscapeData objects;
        m_pEditor->GetObjectTool()->StoreToData(&objects);
        objects.Write(&records);
        const int32_t nSteps = m_pEditor->GetUndo().GetCount();
        // A new capture for each case, so a message logged by an earlier one cannot satisfy this
        // one's checks.
        LogCapture log;
        LandEditorSaveLoad::OpenLoadScreen(*m_pEditor);
        PressScreen("Button0");
        PressScreen("ButtonConfirm");
        Step();
        EXPECT_TRUE(m_pEditor->GetDialog().IsActive()) << c.pszName << ": the failure is shown";
        EXPECT_TRUE(log.Saw("not loaded")) << c.pszName << log.Text();
        EXPECT_TRUE(log.Saw(c.pszReason)) << c.pszName << log.Text();
        EXPECT_TRUE(m_pEditor->HasUnsavedChanges()) << c.pszName;
        EXPECT_TRUE(SolidMask() == solid) << c.pszName;
        UserLandscapeData objectsAfter;
        m_pEditor->GetObjectTool()->StoreToData(&objectsAfter);
        std::vector<uint8_t> after;
        objectsAfter.Write(&after);
        EXPECT_EQ(after, records) << c.pszName;
        EXPECT_EQ(m_pEditor->GetUndo().GetCount(), nSteps) << c.pszName << ": no step was pushed";
        // The dialog has to be gone before the next case opens the load screen.
        Answer(FeStandardDialog::kResult_ButtonA);
        EXPECT_FALSE(m_pEditor->GetDialog().IsActive()) << c.pszName;
    }
}

TEST_F(LandEditorSaveLoadTest, ASaveThatCannotBeWrittenShowsSaveFailedAndKeepsTheOldFile)
{
    LandEditorFiles::MakeFolder();
    ASSERT_TRUE(LandEditorSaveLoad::SaveLandscape(*m_pEditor, LandEditorFiles::PathOfName("Kept").c_str()));
    // Taken before the limit is set, as the bytes that the failed save must leave alone.
    const std::vector<uint8_t> before = LandEditorSaveLoadTests::FileBytes(Folder() / "Kept.gul");
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.Stamp(false, kStroke_DrawLand, {300.0f, 100.0f});
    m_pEditor->SetUnsavedChanges(true);
    // A file-size limit cuts the write as a full disk would.
    struct rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that the editor can report.
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered, so the old value can be set again without special rights.
    // The limit holds for every file the process writes, so it is in force only around the save.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LandEditorSaveLoad::OpenSaveScreen(*m_pEditor);
    TypeAndConfirm("Fresh");
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The handler comes back after the limit is lifted; the other way round, a write in between
    // could still end the process.
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_TRUE(m_pEditor->GetDialog().IsActive()) << "the failure is shown";
    EXPECT_TRUE(m_pEditor->HasUnsavedChanges());
    // A failed save leaves no partial file under the new name.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Fresh.gul"));
    EXPECT_EQ(LandEditorSaveLoadTests::FileBytes(Folder() / "Kept.gul"), before);
}
#endif

// The brush list opens on the entry of the brush the paint tool holds
// (square entries count their size index, round ones 64 above it), also
// after the tool's own keys changed the brush the list last chose.
TEST_F(LandEditorSaveLoadTest, TheBrushListOpensOnThePaintToolsBrush)
{
    auto* pBox = static_cast<FeScrollParent*>(
        FindItemIn(m_pEditor->GetMenuScreen().Get(), Gui::Hash("BrushScrollBox")));
    ASSERT_NE(pBox, nullptr);
    ASSERT_TRUE(pBox->IsKindOf(FeScrollParent::g_TypeId));
    ASSERT_EQ(pBox->GetCount(), 22);
    const uint32_t uUser = m_pEditor->GetGuiUser();
    // Opens the brush menu, reads the selected entry's parameter and closes the menu again, so
    // each call tests a fresh opening. With no selection, or an entry of another type, it gives
    // -1, which no brush value equals.
    auto shown = [&]() -> int64_t {
        m_pEditor->ShowSubSubMenu(LandscapeEditor::kSubSubMenu_Brush, true, Gui::Hash(""));
        const int32_t nAt = pBox->GetSelectedIndex(uUser);
        Gui::BaseItemImpl* pEntry = nAt >= 0 ? pBox->GetChild(nAt) : nullptr;
        m_pEditor->ShowSubSubMenu(LandscapeEditor::kSubSubMenu_Brush, false, Gui::Hash(""));
        if (!pEntry || !pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
            return -1;
        return static_cast<FeScrollUniformItem*>(pEntry)->GetParameter();
    };
    struct Case
    {
        // The size is 2 * (nSizeIndex + 1), so index 5 is 12 and index 10 is 22. Shape 0 is square
        // and 2 is round, so round 22 is entry 10 + 64 = 74.
        int32_t nSizeIndex, nShape;
        uint32_t uValue;
    };
    // Round 22, square 2, round 2, square 12.
    for (const Case& c : {Case{10, 2, 74u}, Case{0, 0, 0u}, Case{0, 2, 64u}, Case{5, 0, 5u}})
    {
        m_pEditor->SelectPaintBrush(c.nSizeIndex, c.nShape);
        EXPECT_EQ(shown(), c.uValue) << c.nSizeIndex << " " << c.nShape;
    }
    // The tool's grow key, pressed once over square 12, makes it square 14.
    m_pEditor->ClearInput();
    m_pEditor->GetInputFlags().bPlus = true;
    m_pEditor->StateToolUpdate();
    m_pEditor->ClearInput();
    m_pEditor->StateToolUpdate();
    EXPECT_EQ(shown(), 6);
}
