// Control text tags over the default bindings and a control text file
// written by the test.
#include <filesystem>

#include "UserManFixture.h"
#include "grubs/Input/PCControlTextHelper.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// One entry per tag; its values are channel names in the order their keys
// are listed.
const char* const c_pszHelper = "PCControlTextHelper = {\n"
                                "  Ctrl_Fire = { C = Fire; }\n"
                                "  Ctrl_Jump = { C = Jump; }\n"
                                "  Ctrl_Accept = { C = Select; }\n"
                                "  Ctrl_GrubMove = { C = WalkLeftRight; }\n"
                                "  Ctrl_CameraMove = { C = CameraAxisX; D = Fire; }\n"
                                "  Ctrl_AltFire = { C = AltFire; D = Jump; }\n"
                                "}\n";

// Runs the helper against a control text file in a temporary directory, with player 0 as the main
// player. Tags go from text to file entry, to channel names, to the keys bound for that player, so
// a test can break one of these links at a time.
class PCControlTextHelperTest : public UserManFixture
{
protected:
    void SetUp() override
    {
        UserManFixture::SetUp();
        std::filesystem::create_directories(m_Dir.Path() / "scripts");
        m_Dir.Write("scripts/PCControlTextHelper.txt", c_pszHelper);
        m_pFiles = XFileSystemStorage::CreateInstance();
        // The test holds its own reference to both storages, which TearDown gives back with
        // Release.
        m_pFiles->AddRef();
        m_pFiles->SetRoot(m_Dir.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./", nullptr);
        QorSetDefaultStorage(m_pMulti);
        // The helper keeps the file it has read. Without this a test would go on using the text
        // loaded by the one before it.
        PCControlTextHelper::Reset();
        // Tags show the main player's keys, so the player must exist before it is made the main
        // one. Index 0 shows that no player was left over.
        ASSERT_EQ(UserMan::AddPeep(), 0u);
        UserMan::SetMainPeep(0);
    }
    void TearDown() override
    {
        PCControlTextHelper::Reset();
        // The default storage is put back before the references are released, so that it no longer
        // leads to these objects when they go.
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        UserManFixture::TearDown();
    }
    // ReplaceTags changes the text in place. The result is copied to a std::string so that
    // comparisons with literals go by content.
    static std::string Replaced(const char* pszText, bool bColoured = false)
    {
        XString text(pszText);
        PCControlTextHelper::ReplaceTags(text, bColoured);
        return std::string(text);
    }

    TempDir m_Dir;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
};
} // namespace

TEST_F(PCControlTextHelperTest, TagsBecomeTheBoundKeys)
{
    struct Row
    {
        const char* pszText;
        const char* pszExpected;
    };
    // In "%Ctrl_Jump%Ctrl_Fire%" the two tags share the middle percent sign. Fire is replaced
    // first and takes it, which leaves Jump without its end; the other order would give
    // "<Lshift>Ctrl_Fire%". A doubled percent sign is no escape: only the one that closes a tag is
    // used up.
    const Row aRows[] = {
        {"No tags at all", "No tags at all"},
        {"Press %Ctrl_Fire% to fire", "Press <Space> to fire"},
        {"%Ctrl_Fire% or %Ctrl_Fire%", "<Space> or <Space>"},
        {"Accept with %Ctrl_Accept%", "Accept with <Return>"},
        {"Walk: %Ctrl_GrubMove%", "Walk: <Left>, <Right>"},
        // The pad-only channel adds nothing, and no stray separator.
        {"Look: %Ctrl_CameraMove%", "Look: <Space>"},
        {"%Ctrl_AltFire%", "<Return>, <Lshift>"},
        {"%Ctrl_Unknown% stays", "%Ctrl_Unknown% stays"},
        // Tags are replaced in the list's order: Fire before Jump.
        {"%Ctrl_Jump%Ctrl_Fire%", "%Ctrl_Jump<Space>"},
        {"100%% %Ctrl_Fire%%", "100%% <Space>%"},
    };
    AssertCatcher reports;
    for (const Row& row : aRows)
        EXPECT_EQ(Replaced(row.pszText), row.pszExpected) << row.pszText;
    // An unknown tag is plain text and causes no report, unlike a known tag that the file lacks,
    // such as Ctrl_Pause below.
    EXPECT_EQ(reports.Count(), 0u);
    EXPECT_EQ(Replaced("%Ctrl_Fire%", true), "{font Font21Orange}<Space>{font Font21White}");
}

TEST_F(PCControlTextHelperTest, KeyNamesComeFromTheLanguageTables)
{
    UserManGuiLink link = RecordingGui::Link();
    // Key names are looked up under "Gui.Keyboard.". A key without a translation comes back
    // unchanged, and then the plain key name must show, as in <Return>, not the lookup key.
    link.pfnLookupText = [](const char* pszKey) {
        return std::strcmp(pszKey, "Gui.Keyboard.Space") == 0 ? "Spacebar" : pszKey;
    };
    UserMan::SetGuiLink(link);
    EXPECT_EQ(Replaced("%Ctrl_Fire% %Ctrl_Accept%"), "<Spacebar> <Return>");
}

TEST_F(PCControlTextHelperTest, MissingPiecesLeaveTheTagOrDropTheChannel)
{
    {
        // A tag the file lacks.
        AssertCatcher reports;
        EXPECT_EQ(Replaced("%Ctrl_Pause%"), "%Ctrl_Pause%");
        EXPECT_TRUE(reports.Saw("pControlHelper != 0"));
    }
    {
        // An unbound channel: the others still show.
        UserMan::UnbindChannel(0, "AltFire");
        // Each block has its own catcher, so a report from an earlier block cannot satisfy a later
        // check.
        AssertCatcher reports;
        // Jump's key stands alone, with no separator left from the dropped channel.
        EXPECT_EQ(Replaced("%Ctrl_AltFire%"), "<Lshift>");
        EXPECT_TRUE(reports.Saw("pMapping != 0"));
    }
    {
        // No main player.
        UserMan::SetMainPeep(UserMan::kInvalidPeep);
        AssertCatcher reports;
        // With no player there are no bindings to read, and the tag stays whole instead of turning
        // into an empty text.
        EXPECT_EQ(Replaced("%Ctrl_Fire%"), "%Ctrl_Fire%");
        EXPECT_TRUE(reports.Saw("uPeepIndex < kMaxPeeps"));
    }
    {
        // No file: every tag stays.
        UserMan::SetMainPeep(0);
        std::filesystem::remove(m_Dir.Path() / "scripts" / "PCControlTextHelper.txt");
        // Deleting the file is not enough, as the earlier blocks have already loaded it; the reset
        // forces a new read, which fails.
        PCControlTextHelper::Reset();
        AssertCatcher reports;
        EXPECT_EQ(Replaced("%Ctrl_Fire%"), "%Ctrl_Fire%");
        EXPECT_TRUE(reports.Saw("pHelperDatum != 0"));
    }
}

TEST_F(PCControlTextHelperTest, TheFileIsReadOnce)
{
    EXPECT_EQ(Replaced("%Ctrl_Fire%"), "<Space>");
    std::filesystem::remove(m_Dir.Path() / "scripts" / "PCControlTextHelper.txt");
    // A different tag from the first one, so the whole file must have been kept and not just the
    // text of one tag.
    EXPECT_EQ(Replaced("%Ctrl_Accept%"), "<Return>");
}

#ifdef QOR_DATA_ROOT
// The control text file of the generated data root: every tag the help
// texts may carry names keys of the default bindings, without a report.
TEST_F(PCControlTextHelperTest, TheGeneratedFileNamesTheDefaultKeysOfEveryTag)
{
    // The fixture's storage is dropped first and the helper is reset after the new root is set up,
    // so the next tag is read from the generated file.
    QorResetDefaultStorage();
    ScriptsRoot root(std::string(QOR_DATA_ROOT) + "/commondata");
    PCControlTextHelper::Reset();
    struct Row
    {
        const char* pszTag;
        const char* pszExpected;
    };
    // Tags may share a key, as Start, Cancel and Pause do with Escape. Where a tag has several
    // channels, the order of the keys is checked too.
    const Row aRows[] = {
        {"%Ctrl_Start%", "<Escape>"},
        {"%Ctrl_Accept%", "<Return>"},
        {"%Ctrl_Cancel%", "<Escape>"},
        {"%Ctrl_Fire%", "<Space>"},
        {"%Ctrl_Jump%", "<Lshift>"},
        {"%Ctrl_Fuse%", "<Tab>"},
        {"%Ctrl_Toggle%", "<Tab>"},
        {"%Ctrl_WeaponPanel%", "<Rshift>"},
        {"%Ctrl_GrubMove%", "<Left>, <Right>"},
        {"%Ctrl_Aim%", "<Up>, <Down>"},
        {"%Ctrl_CameraMove%", "<NumPad4>, <NumPad6>, <NumPad8>, <NumPad2>"},
        {"%Ctrl_CameraZoomIn%", "<Insert>"},
        {"%Ctrl_CameraZoomOut%", "<Delete>"},
        {"%Ctrl_CameraCentre%", "<NumPad5>"},
        {"%Ctrl_TabNext%", "<.>"},
        {"%Ctrl_TabPrevious%", "<,>"},
        {"%Ctrl_Pause%", "<Escape>"},
        {"%Ctrl_ToggleNames%", "<n>"},
        {"%Ctrl_AltFire%", "<Return>"},
    };
    AssertCatcher reports;
    for (const Row& row : aRows)
        EXPECT_EQ(Replaced(row.pszTag), row.pszExpected) << row.pszTag;
    EXPECT_EQ(reports.Count(), 0u);
    // Drops the loaded text while its root still exists, ahead of the reset in TearDown.
    PCControlTextHelper::Reset();
}
#endif
