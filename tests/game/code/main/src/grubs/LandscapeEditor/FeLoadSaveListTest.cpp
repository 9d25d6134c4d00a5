// The user landscape list on the game's own layout: names that cannot name
// a file are refused; the folder of the user-data folder is listed (".gul"
// in any case, extension cut); the arrows show past six names with their
// availability, the page scrolls and a shrunk folder brings it back into
// range; load mode locks the entry, save mode flags a listed name.
#include "grubs/LandscapeEditor/FeLoadSaveList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/XUserData.h"

namespace
{
// Drives the load/save popup through the layout's gui items and files in a temporary folder, then
// reads the outcome from the list object and its child items. A fixture test makes files, opens
// the list, sends button events straight into HandleEvent and checks names, page and flags. The
// user-data folder has to be set before the list's folder is asked for, and the list is closed
// before the gui and that folder are taken down. The two plain tests check the static name and
// listing functions without a popup.
std::string ReadLayout()
{
    std::ifstream in(QOR_FRONTEND_LAYOUT);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Directory iteration has no fixed order, so the names are copied and sorted before they are
// compared with a fixed list.
std::vector<std::string> Sorted(const std::vector<XString>& names)
{
    std::vector<std::string> out;
    for (const XString& s : names)
        out.emplace_back(static_cast<const char*>(s));
    std::sort(out.begin(), out.end());
    return out;
}

// The list is a member, so its page survives closing and reopening within one test, and the next
// test starts with a new list.
struct LoadSaveFixture : FeTest::Fixture
{
    TempDir dir;
    FeLoadSaveList list;

    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_TRUE(FeTest::LoadTree(ReadLayout()));
        // GetFolder gives an empty string while no user-data folder is set, so this has to come
        // before the folder is created.
        QorSetUpUserData(dir.Path().string().c_str(), "zarvik");
        std::filesystem::create_directories(FeLoadSaveList::GetFolder());
    }
    void TearDown() override
    {
        // The popup is closed and the gui updated once while the layout and the user-data folder
        // are still there.
        list.Close();
        Gui::Update();
        QorResetUserData();
        FeTest::Fixture::TearDown();
    }
    // Makes Land0.gul up to Land(uCount - 1).gul; zero makes none. The files are empty, which is
    // enough to be listed, and each temporary stream closes its file at once.
    void MakeFiles(uint32_t uCount)
    {
        for (uint32_t i = 0; i < uCount; ++i)
            std::ofstream(std::filesystem::path(FeLoadSaveList::GetFolder()) / ("Land" + std::to_string(i) + ".gul"));
    }
    void Open(int32_t nMode) { list.Open(Gui::ListItem(Gui::GetMainItem().Get()), 0, nMode, 1); }
    Gui::BaseItemImpl* Child(const char* pszName) const { return list.GetPopup()->FindItem(pszName); }
    bool Shown(const char* pszName) const
    {
        // A child that is not found counts as hidden.
        Gui::BaseItemImpl* p = Child(pszName);
        return p && p->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
    // The event skips the gui's own input handling, so it reaches the list even when the button is
    // inactive, and the list itself has to refuse such a press.
    void Press(const char* pszName)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(pszName), 0);
        list.HandleEvent(&event);
    }
    Gui::TextEditItemImpl* Entry() const { return Gui::Cast<Gui::TextEditItemImpl>(Child("TextInput")); }
};
} // namespace

TEST(FeLoadSaveListNames, NamesThatCannotNameAFileAreRefused)
{
    struct Row
    {
        const char* pszName;
        bool bTaken;
    };
    // The limit is sixteen characters, not bytes: the umlaut row has 32 bytes and passes, while
    // the row of 17 letters fails. A single inner dot passes, as in v1.2, but a name ending in two
    // dots does not.
    const Row rows[] = {
        {"Sample", true},
        {"Sixteen_chars_ok", true},
        {"Seventeen_chars_x", false},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4"
         "\xC3\xB6\xC3\xBC\xC3\xA4",
         true}, // sixteen two-byte characters
        {"", false},
        {nullptr, false},
        {"a/b", false},
        {"/etc", false},
        {"a\\b", false},
        {"c:", false},
        {"..", false},
        {"up..", false},
        {"tab\there", false},
        {"line\n", false},
        {"del\x7F", false},
        {"two words", true},
        {"v1.2", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FeLoadSaveList::IsAcceptableName(row.pszName), row.bTaken) << (row.pszName ? row.pszName : "null");
}

TEST(FeLoadSaveListNames, TheUserDataFoldersLandscapesAreListedWithoutTheirExtension)
{
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / "UserLandscapes";
    // A folder with the right ending must not show up as a landscape.
    std::filesystem::create_directories(folder / "Folder.gul");
    // Two of these six qualify. ".gul" would leave an empty name, "Bad:name" is refused for its
    // colon, and "Old.gul.bak" ends in another extension.
    for (const char* pszFile : {"Sample.gul", "CAVE.GUL", "notes.txt", ".gul", "Bad:name.gul", "Old.gul.bak"})
        std::ofstream(folder / pszFile);
    EXPECT_EQ(Sorted(FeLoadSaveList::ListNames(folder.string())), (std::vector<std::string>{"CAVE", "Sample"}));
    EXPECT_TRUE(FeLoadSaveList::ListNames((dir.Path() / "missing").string()).empty());
    EXPECT_TRUE(FeLoadSaveList::ListNames("").empty());

    // The list reads the folder the files are loaded from.
    QorSetUpUserData(dir.Path().string().c_str(), "zarvik");
    EXPECT_EQ(std::filesystem::path(FeLoadSaveList::GetFolder()), folder);
    EXPECT_EQ(UserLandscapeFile::MakePath("Sample"), "user:/UserLandscapes/Sample.gul");
    QorResetUserData();
    EXPECT_EQ(FeLoadSaveList::GetFolder(), "") << "no user-data folder, nothing to list";
}

TEST_F(LoadSaveFixture, ArrowsShowPastSixNamesAndTellWhetherTheyCanScroll)
{
    struct Row
    {
        uint32_t uNames;
        bool bArrows;
        uint32_t uScrolls; // ArrowDown presses that move the page
    };
    // A page holds six names, so it can move by the number of names less six: 13 names give 7
    // moves, while 6 or fewer give no move and no arrows.
    const Row rows[] = {{0, false, 0}, {6, false, 0}, {7, true, 1}, {13, true, 7}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.uNames);
        // The folder is emptied for each row, so files of the row before do not add to the count.
        std::filesystem::remove_all(FeLoadSaveList::GetFolder());
        std::filesystem::create_directories(FeLoadSaveList::GetFolder());
        MakeFiles(row.uNames);
        Open(FeLoadSaveList::kLoadSaveMode_Load);
        ASSERT_TRUE(list.IsOpen());
        // Back to the first page (kept from the last opening).
        while (list.IsArrowUpAvailable())
            Press("ArrowUp");
        EXPECT_EQ(list.GetNames().size(), row.uNames);
        EXPECT_EQ(Shown("ArrowUp"), row.bArrows);
        EXPECT_EQ(Shown("ArrowDown"), row.bArrows);
        EXPECT_EQ(Shown("Button5"), row.uNames >= 6);
        EXPECT_EQ(Shown("Button0"), row.uNames >= 1);
        EXPECT_FALSE(list.IsArrowUpAvailable());
        uint32_t uMoved = 0;
        // Twenty presses are more than the seven that the longest row needs, so the surplus ones
        // check that the page stops at the end. Only presses that changed the first visible index
        // are counted.
        for (uint32_t i = 0; i < 20; ++i)
        {
            const uint32_t uBefore = list.GetFirstVisible();
            Press("ArrowDown");
            uMoved += list.GetFirstVisible() != uBefore ? 1 : 0;
        }
        EXPECT_EQ(uMoved, row.uScrolls);
        EXPECT_FALSE(list.IsArrowDownAvailable());
        EXPECT_EQ(list.IsArrowUpAvailable(), row.uScrolls > 0);
        list.Close();
        Gui::Update();
    }
}

TEST_F(LoadSaveFixture, AShrunkFolderBringsTheKeptPageBackIntoRange)
{
    MakeFiles(13);
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    // Seven presses reach the last page, since 13 names less a page of six is 7.
    for (uint32_t i = 0; i < 7; ++i)
        Press("ArrowDown");
    EXPECT_EQ(list.GetFirstVisible(), 7u);
    list.Close();
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    EXPECT_EQ(list.GetFirstVisible(), 7u) << "kept between openings";
    list.Close();
    // Removing Land0 to Land4 leaves 8 names. The kept index 7 would show a single name, so it has
    // to drop to 8 - 6 = 2.
    for (uint32_t i = 0; i < 5; ++i)
        std::filesystem::remove(std::filesystem::path(FeLoadSaveList::GetFolder()) /
                                ("Land" + std::to_string(i) + ".gul"));
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    EXPECT_EQ(list.GetNames().size(), 8u);
    EXPECT_EQ(list.GetFirstVisible(), 2u) << "the last page of eight names";
    EXPECT_TRUE(Shown("Button5"));
    list.Close();
    // Here the folder itself is gone, not just its files; the list still opens, and the index
    // falls from 2 to 0.
    std::filesystem::remove_all(FeLoadSaveList::GetFolder());
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    EXPECT_EQ(list.GetFirstVisible(), 0u);
    EXPECT_FALSE(Shown("Button0"));
}

TEST_F(LoadSaveFixture, LoadingTakesAListedNameAndCancellingTakesNone)
{
    MakeFiles(2);
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    ASSERT_NE(Entry(), nullptr);
    EXPECT_FALSE(Entry()->AreAnyFlags(Gui::kBaseFlag_Active)) << "the entry is locked when loading";
    EXPECT_FALSE(Child("ButtonConfirm")->AreAnyFlags(Gui::kBaseFlag_Active));
    Press("Button1");
    // The expected name is read from the list and not written as Land1, so the test does not
    // depend on the listing order. With the page at 0, Button1 stands for index 1.
    const std::string picked = static_cast<const char*>(list.GetNames()[1]);
    EXPECT_EQ(std::string(Entry()->GetText()), picked);
    EXPECT_TRUE(Child("ButtonConfirm")->AreAnyFlags(Gui::kBaseFlag_Active));
    Press("ButtonConfirm");
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(std::string(list.GetFileName()), picked);
    EXPECT_FALSE(list.IsOverwrite());

    // The first opening left a taken name behind, so this round also shows that an old name does
    // not outlive a cancelled opening.
    Open(FeLoadSaveList::kLoadSaveMode_Load);
    Press("Button0");
    Press("ButtonCancel");
    EXPECT_FALSE(list.IsOpen());
    EXPECT_TRUE(list.GetFileName().IsEmpty());
}

TEST_F(LoadSaveFixture, SavingUnderAListedNameOverwritesAndARefusedNameIsNotTaken)
{
    MakeFiles(3);
    struct Row
    {
        const char* pszTyped;
        bool bTaken;
        bool bOverwrite;
    };
    // Land0 to Land2 exist. Case counts when a typed name is matched with them, so Land1
    // overwrites and land1 is a new name.
    const Row rows[] = {{"Land1", true, true},       {"land1", true, false}, {"NewHill", true, false},
                        {"../escape", false, false}, {"a:b", false, false},  {"Much_too_long_name", false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszTyped);
        Open(FeLoadSaveList::kLoadSaveMode_Save);
        ASSERT_NE(Entry(), nullptr);
        EXPECT_TRUE(Entry()->AreAnyFlags(Gui::kBaseFlag_Active)) << "typing is open when saving";
        // The entry's limit is raised so that the 18 characters of Much_too_long_name arrive whole
        // and the list's own check has to refuse them.
        Entry()->SetMaxLength(64);
        Entry()->SetText(row.pszTyped);
        // The event is built and sent by hand so that the list looks at the new text before the
        // confirm button is checked.
        Gui::UserEventImpl changed(Gui::TextEditItemImpl::kEvent_Changed, Entry(), 0);
        list.HandleEvent(&changed);
        EXPECT_EQ(Child("ButtonConfirm")->AreAnyFlags(Gui::kBaseFlag_Active), row.bTaken);
        // For a refused name the button is inactive but the event still arrives; the popup has to
        // stay open with no name taken.
        Press("ButtonConfirm");
        EXPECT_EQ(list.IsOpen(), !row.bTaken);
        EXPECT_EQ(std::string(list.GetFileName()), row.bTaken ? row.pszTyped : "");
        EXPECT_EQ(list.IsOverwrite(), row.bOverwrite);
        // A refused name leaves the popup open, so it is closed here before the next row opens it
        // again.
        list.Close();
        Gui::Update();
    }
}
