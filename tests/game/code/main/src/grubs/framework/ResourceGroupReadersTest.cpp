// The typed group readers: records read from their blocks with their
// defaults, bad indices, mapped-path variants, plain and covering
// attachments, random picks from the logic stream, help pages seen by
// progress.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "FrameworkTestSupport.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/XString.h"

using Script::Datum;

namespace
{
// Stands in for the progress service. Calls are logged as "user:criterion " in call order, so a
// test can compare the whole string and catch a call that is missing, extra or out of order.
class RecordingProgress : public ResourceGroupProgress
{
public:
    bool IsUnlocked(uint32_t uGuiUser, const char* pszCriterion) override
    {
        m_Asked += std::to_string(uGuiUser) + ":" + pszCriterion + " ";
        // The single criterion that counts as met, compared case-sensitively. "Closed", used by a
        // help page below, therefore answers false and leaves that page unseen.
        return std::strcmp(pszCriterion, "Unlocked") == 0;
    }
    void CompleteObjective(uint32_t uGuiUser, const char* pszCriterion) override
    {
        m_Completed += std::to_string(uGuiUser) + ":" + pszCriterion + " ";
    }
    std::string m_Asked;
    std::string m_Completed;
};

// Gives a test a live manager with empty rows and checks at the end that no datum leaked. The
// readers are static and reach the manager by themselves, so m_pMan is kept for its reference, not
// for calls.
class ResourceGroupReadersTest : public GameTreeFixture
{
protected:
    void SetUp() override
    {
        GameTreeFixture::SetUp();
        Datum::Init();
        // Taken after Init, so that datums Init itself may make belong to the baseline and not to
        // the test.
        m_nLive = Datum::GetLiveCount();
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
    }
    void TearDown() override
    {
        // The tests install a RecordingProgress that lives on their own stack. It is gone by the
        // time this runs, so the static pointer has to be cleared before anything else can use it.
        ResourceGroupHelpDialog::SetProgress(nullptr);
        // The manager keeps the groups' datums alive, so it has to go before the live count is
        // compared. The comparison in turn has to come before Datum::Term.
        m_pMan->Release();
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
        GameTreeFixture::TearDown();
    }
    // A new manager with empty rows.
    void Restart()
    {
        // The old manager is released before the new one is made, so the two do not exist side by
        // side while the static functions look for one.
        m_pMan->Release();
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
    }
    // Parses the text and files its groups by type. The ASSERT leaves this helper and not the
    // calling test, which would go on with whatever the rows held before.
    void Read(const std::string& body)
    {
        Datum* pRoot = Datum::LoadText(body.data(), static_cast<uint32_t>(body.size()), "groups");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        // Gives back the reference from LoadText. The filed groups stay readable afterwards,
        // because the manager holds on to what it needs.
        pRoot->Release();
    }

    ResourceGroupMan* m_pMan = nullptr;
    // Datum count that TearDown expects to find again once the manager is released.
    int32_t m_nLive = 0;
};

// Builds one attachment group whose Name equals its group name. pszCovers is the bare word true or
// false and goes to CoversHead alone; the eyes and mouth stay uncovered. pszExtra is put last
// inside the block, for keys such as MappedPath_SD. The caller adds the enclosing "G = {" and "}".
std::string Attachment(const char* pszName, const char* pszCovers, const char* pszExtra = "")
{
    return std::string(pszName) + " = { Type = \"GrubAttachment\"; Attachment = { Name = \"" + pszName +
           "\"; Desc = \"d\"; Resource = \"r\"; Locator = \"l\"; CoversHead = " + pszCovers +
           "; CoversEyes = false; CoversMouth = false; FEScaleMultiplier = 2.5; FEOffset = { x = 1; y = 2; z = 3; } "
           "FEToyLocator = \"t\"; MappedPath = \"plain\"; " +
           pszExtra + " } }\n";
}

// Entry structs are reused from one read to the next on purpose: a value left over from the
// earlier group would show where a default is expected.
TEST_F(ResourceGroupReadersTest, RecordsReadTheirKeysAndKeepDefaultsForMissingOnes)
{
    // Groups are indexed within their own type in file order, so Speech has Bank at 0, Bare at 1
    // and NoBlock at 2, while Stone is gravestone 0. Note the spelling: the type is "GraveStone"
    // but its block is "Gravestone".
    Read("G = {\n"
         "Bank = { Type = \"Speech\"; Speech = { Name = \"N\"; Desc = \"D\"; SpeechBankName = \"SB\"; ProgressRequired = "
         "\"P\"; } }\n"
         "Bare = { Type = \"Speech\"; Speech = { } }\n"
         "Stone = { Type = \"GraveStone\"; Gravestone = { Name = \"N\"; Desc = \"D\"; Resource = \"R\"; MappedPath = "
         "\"M\"; FEScaleMultiplier = 0.5; FEOffset = { x = 1; y = 2; z = 3; } } }\n"
         "BareStone = { Type = \"GraveStone\"; Gravestone = { } }\n"
         "Scout = { Type = \"GrubClass\"; GrubClass = { Name = \"N\"; ShortName = \"S\"; MeshResource = \"M\"; "
         "EyeLevel = 4.5; SpeechPitch = 1.25; } }\n"
         "Dance = { Type = \"VictoryDance\"; VictoryDance = { AnimName = \"A\"; FEOffset = { x = 4; y = 5; z = 6; } } }\n"
         "Castle = { Type = \"Fort\"; Fort = { Name = \"N\"; GameName = \"Castle\"; FEScaleMultiplier = 3; } }\n"
         "Bar = { Type = \"HealthBar\"; HealthBar = { Name = \"N\"; GameFile = \"F\"; FrontendResource = \"FR\"; } }\n"
         "NoBlock = { Type = \"Speech\"; }\n"
         "}\n");

    SpeechEntry speech;
    // Group names are found without regard to case, and GroupName comes back in the file's
    // spelling, "Bank" for "bank".
    ASSERT_EQ(ResourceGroupSpeech::GetEntryByName("bank", &speech), S_OK);
    EXPECT_STREQ(speech.GroupName, "Bank");
    EXPECT_STREQ(speech.SpeechBankName, "SB");
    EXPECT_STREQ(speech.ProgressRequired, "P");
    ASSERT_EQ(ResourceGroupSpeech::GetEntry(1, &speech), S_OK);
    EXPECT_STREQ(speech.GroupName, "Bare");
    // The struct still held Bank's "N" and "P" before this read, so null shows that the reader
    // clears the fields before it reads the keys.
    EXPECT_EQ(speech.Name, nullptr);
    EXPECT_EQ(speech.ProgressRequired, nullptr);
    XString str;
    ASSERT_EQ(ResourceGroupMan::GetSpeechBankName("BANK", &str), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "SB");
    EXPECT_EQ(ResourceGroupMan::GetSpeechBankName("Nobody", &str), E_FAIL);

    GravestoneEntry stone;
    ASSERT_EQ(ResourceGroupGravestone::GetEntry(0, &stone), S_OK);
    EXPECT_STREQ(stone.MappedPath, "M");
    EXPECT_FLOAT_EQ(stone.FEScaleMultiplier, 0.5f);
    EXPECT_FLOAT_EQ(stone.FEOffset.z, 3.0f);
    ASSERT_EQ(ResourceGroupGravestone::GetEntryByName("BareStone", &stone), S_OK);
    // The previous read left 0.5 here and 1 in FEOffset.x. An empty block puts back a scale of 1,
    // not 0, and a zero offset.
    EXPECT_FLOAT_EQ(stone.FEScaleMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(stone.FEOffset.x, 0.0f);
    // Takes no name: with Stone at row 0 and BareStone at row 1, the default is Stone.
    ResourceGroupMan::GetDefaultGravestoneName(&str);
    EXPECT_STREQ(static_cast<const char*>(str), "Stone");
    ASSERT_EQ(ResourceGroupMan::GetGravestoneResource("stone", &str), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "R");

    GrubClassEntry grub;
    ASSERT_EQ(ResourceGroupGrubClass::GetEntryByName("Scout", &grub), S_OK);
    EXPECT_FLOAT_EQ(grub.EyeLevel, 4.5f);
    EXPECT_FLOAT_EQ(grub.SpeechPitch, 1.25f);
    // Scout's block has none of the next three keys, so these are the reader's own defaults.
    EXPECT_FLOAT_EQ(grub.DefaultBlendRate, 0.03f);
    EXPECT_FLOAT_EQ(grub.DefaultNeckInertia, 2.0f);
    EXPECT_FLOAT_EQ(grub.DefaultNeckBlend, 6.0f);
    const char* pszText = nullptr;
    ASSERT_EQ(ResourceGroupMan::GetGrubClassShortName("scout", &pszText), S_OK);
    EXPECT_STREQ(pszText, "S");

    VictoryDanceEntry dance;
    ASSERT_EQ(ResourceGroupVictoryDance::GetEntry(0, &dance), S_OK);
    EXPECT_STREQ(dance.AnimName, "A");
    EXPECT_FLOAT_EQ(dance.FEOffset.y, 5.0f);
    EXPECT_FLOAT_EQ(dance.FEScaleMultiplier, 1.0f);

    FortEntry fort;
    ASSERT_EQ(ResourceGroupForts::GetEntryByName("castle", &fort), S_OK);
    EXPECT_STREQ(fort.GameName, "Castle");
    // The text says 3 without a decimal point; whole numbers are accepted for float fields.
    EXPECT_FLOAT_EQ(fort.FEScaleMultiplier, 3.0f);
    ASSERT_EQ(ResourceGroupForts::GetGameName("Castle", &str), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "Castle");

    HealthBarEntry bar;
    ASSERT_EQ(ResourceGroupHealthBars::GetEntry(0, &bar), S_OK);
    EXPECT_STREQ(bar.GameFile, "F");
    // The game resource is a key of its own, which this group lacks.
    EXPECT_EQ(ResourceGroupMan::GetHealthBarGameResource("Bar", &str), E_FAIL);

    AssertCatcher asserts;
    // NoBlock has a Type but no Speech block, so the read asserts and fails instead of giving an
    // empty record as Bare does.
    EXPECT_EQ(ResourceGroupSpeech::GetEntryByName("NoBlock", &speech), E_FAIL);
    EXPECT_TRUE(asserts.Saw("Child != 0"));
    // The group's name is filled in before its block is looked for, so it is there even though the
    // read failed.
    EXPECT_STREQ(speech.GroupName, "NoBlock");
    EXPECT_EQ(ResourceGroupSpeech::GetEntryByName("Nobody", &speech), E_FAIL);

    // An index equal to the count fails with its type's text.
    struct BadIndex
    {
        std::function<HRESULT()> read;
        const char* pszText;
    };
    GrubAttachment attachment;
    HelpDialogEntry help;
    // Speech has three groups, so index 3 is the first bad one. Scout and Dance stand alone in
    // their rows, which makes 1 the first bad index there. The text holds no attachment or help
    // groups, so for those even 0 is too high.
    const BadIndex bad[] = {
        {[&] { return ResourceGroupSpeech::GetEntry(ResourceGroupSpeech::GetSpeechCount(), &speech); },
         "Speechbank index it too high"},
        {[&] { return ResourceGroupGravestone::GetEntry(ResourceGroupGravestone::GetGravestoneCount(), &stone); },
         "gravestone index it too high"},
        {[&] { return ResourceGroupGrubAttachments::GetAttachment(0, "SD", &attachment); },
         "Attachment index it too high"},
        {[&] { return ResourceGroupGrubClass::GetEntry(1, &grub); }, "Grub class index it too high"},
        {[&] { return ResourceGroupVictoryDance::GetEntry(1, &dance); }, "Victory dance index it too high"},
        {[&] { return ResourceGroupForts::GetEntry(ResourceGroupForts::GetFortCount(), &fort); },
         "Fort index it too high"},
        {[&] { return ResourceGroupHealthBars::GetEntry(ResourceGroupHealthBars::GetHealthBarCount(), &bar); },
         "Health bar index it too high"},
        {[&] { return ResourceGroupHelpDialog::GetEntry(ResourceGroupHelpDialog::GetHelpCount(), 0, &help); },
         "Help Dialog index it too high"},
    };
    for (const BadIndex& b : bad)
    {
        // A new catcher for each case, so that a text raised by an earlier reader cannot satisfy a
        // later one.
        AssertCatcher one;
        EXPECT_EQ(b.read(), E_FAIL) << b.pszText;
        EXPECT_TRUE(one.Saw(b.pszText)) << b.pszText;
    }
    // fort still held Castle with a scale of 3 from the read above. A rejected index must leave a
    // cleared entry, not the previous fort.
    EXPECT_EQ(fort.GroupName, nullptr);
    EXPECT_FLOAT_EQ(fort.FEScaleMultiplier, 1.0f);
}

// Rows in file order are Hat 0, Helmet 1, TallHelmet 2, tallhat 3, Visor 4 and TallCap 5. Plain
// means that nothing is covered, which holds for 0, 3 and 5; the other three cover the head.
TEST_F(ResourceGroupReadersTest, AttachmentsByVariantPlainnessAndRandomDraw)
{
    Read("G = {\n" + Attachment("Hat", "false", "MappedPath_SD = \"sd\"; FERotation = { x = 0; y = 9; z = 0; }") +
         Attachment("Helmet", "true") + Attachment("TallHelmet", "true") + Attachment("tallhat", "false") +
         Attachment("Visor", "true") + Attachment("TallCap", "false") + "}\n");
    GrubAttachment a;
    // The second argument picks the variant key: "SD" reads MappedPath_SD, which Hat has, in place
    // of MappedPath.
    ASSERT_EQ(ResourceGroupGrubAttachments::GetAttachment(0, "SD", &a), S_OK);
    EXPECT_STREQ(a.MappedPath, "sd");
    EXPECT_FLOAT_EQ(a.FERotation.y, 9.0f);
    EXPECT_FLOAT_EQ(a.FEScaleMultiplier, 2.5f);
    // Hat has no key for "HD", so the path falls back to the plain MappedPath.
    ASSERT_EQ(ResourceGroupGrubAttachments::GetAttachment(0, "HD", &a), S_OK);
    EXPECT_STREQ(a.MappedPath, "plain");
    ASSERT_EQ(ResourceGroupGrubAttachments::GetAttachmentByName("helmet", "SD", &a), S_OK);
    EXPECT_STREQ(a.MappedPath, "plain");
    EXPECT_TRUE(a.CoversHead);
    // Helmet has no FERotation. The 9 from Hat must not survive in the reused struct.
    EXPECT_FLOAT_EQ(a.FERotation.y, 0.0f);
    // A listing reads what a list sorts and locks by, and leaves the rest
    // cleared, whatever the previous read held.
    ASSERT_EQ(ResourceGroupGrubAttachments::GetAttachmentListing(1, &a), S_OK);
    EXPECT_STREQ(a.GroupName, "Helmet");
    EXPECT_STREQ(a.Name, "Helmet");
    EXPECT_TRUE(a.CoversHead);
    EXPECT_FALSE(a.CoversEyes);
    EXPECT_EQ(a.ProgressRequired, nullptr);
    // Helmet's text does have a MappedPath and a scale of 2.5, so null here and 1 below show that
    // the listing skips those keys, not that they are missing.
    EXPECT_EQ(a.MappedPath, nullptr);
    EXPECT_FLOAT_EQ(a.FEScaleMultiplier, 1.0f);

    EXPECT_EQ(ResourceGroupGrubAttachments::GetPlainCount(), 3u);
    EXPECT_EQ(ResourceGroupGrubAttachments::GetCoveringCount(), 3u);
    // With true the answer is the tall one. TallHelmet at row 2 is passed over because it covers
    // the head, and tallhat at row 3 because its "t" is lower-case, which leaves TallCap at row 5.
    ASSERT_EQ(ResourceGroupGrubAttachments::FindPlainAttachment(&a, "SD", true), S_OK);
    EXPECT_STREQ(a.GroupName, "TallCap");
    ASSERT_EQ(ResourceGroupGrubAttachments::FindPlainAttachment(&a, "SD", false), S_OK);
    EXPECT_STREQ(a.GroupName, "Hat");

    // Plain attachments at 0, 3 and 5: the draw modulo 3 picks among them
    // in row order.
    const char* const apPlain[] = {"Hat", "tallhat", "TallCap"};
    InLogicalUpdate([&] {
        // Several rounds, because one draw might match by chance. The ASSERT inside leaves the
        // lambda, not the whole test.
        for (int i = 0; i < 8; ++i)
        {
            // Looks at the next draw and then puts the state back, so the call under test makes
            // the same draw. A draw of 7, for example, gives 7 % 3 = 1 and so expects tallhat.
            uint32_t auState[5];
            QorGetLogicRandState(auState);
            const uint32_t uDraw = QorLogicRand();
            QorSetLogicRandState(auState);
            ASSERT_EQ(ResourceGroupGrubAttachments::GetRandomPlainAttachment(&a), S_OK);
            EXPECT_STREQ(a.GroupName, apPlain[uDraw % 3]);
        }
    });

    // A new file makes the counts stale; with no plain attachment the draw
    // is not made.
    Read("G = {\n" + Attachment("Hat", "true") + Attachment("tallhat", "true") + Attachment("TallCap", "true") + "}\n");
    // Has to be read before GetPlainCount, which counts again and replaces the mark.
    EXPECT_EQ(ResourceGroupMan::GetNumPlainAttachments(), 0xFFFFFFFFu);
    // The three attachments that were plain before are the ones now read again as covering the
    // head, so no plain one is left.
    EXPECT_EQ(ResourceGroupGrubAttachments::GetPlainCount(), 0u);
    EXPECT_EQ(ResourceGroupGrubAttachments::FindPlainAttachment(&a, "SD", true), E_FAIL);
    InLogicalUpdate([&] {
        uint32_t auBefore[5];
        uint32_t auAfter[5];
        QorGetLogicRandState(auBefore);
        EXPECT_EQ(ResourceGroupGrubAttachments::GetRandomPlainAttachment(&a), E_FAIL);
        QorGetLogicRandState(auAfter);
        // The full state is compared, since even a draw whose result was thrown away would shift
        // the random numbers of later logic.
        EXPECT_EQ(std::memcmp(auBefore, auAfter, sizeof(auBefore)), 0);
    });
}

// The counts belong to the manager: one made again over groups filed
// without a file read (here straight into an empty manager) counts its own
// attachments, not the old manager's.
TEST_F(ResourceGroupReadersTest, AttachmentCountsDoNotOutliveTheirManager)
{
    Read("G = {\n" + Attachment("Hat", "false") + Attachment("Helmet", "true") + Attachment("Cap", "false") + "}\n");
    // Hat and Cap are plain and Helmet covers the head. Asking also stores the counts in this
    // manager, which is what the restart below has to get rid of.
    EXPECT_EQ(ResourceGroupGrubAttachments::GetPlainCount(), 2u);
    EXPECT_EQ(ResourceGroupGrubAttachments::GetCoveringCount(), 1u);
    Restart();
    EXPECT_EQ(ResourceGroupMan::GetNumPlainAttachments(), ResourceGroupMan::kNotCounted);
    EXPECT_EQ(ResourceGroupMan::GetNumAttachments(), ResourceGroupMan::kNotCounted);
    EXPECT_EQ(ResourceGroupGrubAttachments::GetPlainCount(), 0u);
    EXPECT_EQ(ResourceGroupGrubAttachments::GetCoveringCount(), 0u);
    GrubAttachment a;
    // With a plain count of 0 there is nothing to take the draw modulo, so the call has to fail
    // before it gets that far.
    InLogicalUpdate([&] { EXPECT_EQ(ResourceGroupGrubAttachments::GetRandomPlainAttachment(&a), E_FAIL); });
    // Counts set while no manager exists are not kept anywhere.
    m_pMan->Release();
    // No manager exists at this point. The call must do nothing, and the getter must answer
    // kNotCounted without one.
    ResourceGroupMan::SetAttachmentCounts(4, 5);
    EXPECT_EQ(ResourceGroupMan::GetNumAttachments(), ResourceGroupMan::kNotCounted);
    // TearDown releases m_pMan without asking, so a live manager has to be put back. It also shows
    // that the 4 and 5 did not wait somewhere for the next manager.
    m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pMan->AddRef();
    EXPECT_EQ(ResourceGroupMan::GetNumPlainAttachments(), ResourceGroupMan::kNotCounted);
}

// The fort to avoid is given by its GameName, "FortA", not by its group name, "A", and the pick is
// returned as a GameName too.
TEST_F(ResourceGroupReadersTest, RandomFortsAvoidTheExcludedOneAndEnd)
{
    Read("G = {\n"
         "A = { Type = \"Fort\"; Fort = { GameName = \"FortA\"; } }\n"
         "B = { Type = \"Fort\"; Fort = { GameName = \"FortB\"; } }\n"
         "}\n");
    InLogicalUpdate([&] {
        XString str;
        // With two forts and one excluded the answer is certain, whatever is drawn. Ten rounds
        // make it likely that the excluded one comes up in the draw and has to be turned down.
        for (int i = 0; i < 10; ++i)
        {
            ASSERT_EQ(ResourceGroupMan::PickRandomFort(&str, "FortA"), S_OK);
            EXPECT_STREQ(static_cast<const char*>(str), "FortB");
        }
    });
    Restart();
    InLogicalUpdate([&] {
        XString str("kept");
        // No forts at all: the call fails and leaves the caller's string as it was.
        EXPECT_EQ(ResourceGroupMan::PickRandomFort(&str, nullptr), E_FAIL);
        EXPECT_STREQ(static_cast<const char*>(str), "kept");
    });
    Read("G = { A = { Type = \"Fort\"; Fort = { GameName = \"FortA\"; } } }\n");
    InLogicalUpdate([&] {
        XString str("kept");
        // The one fort there is is excluded. The pick must give up, since drawing again until
        // another fort turns up would not end.
        EXPECT_EQ(ResourceGroupMan::PickRandomFort(&str, "FortA"), E_FAIL);
        EXPECT_STREQ(static_cast<const char*>(str), "kept");
        // The exclusion is case-sensitive, unlike the lookup of groups by name, so "fortA"
        // excludes nothing.
        EXPECT_EQ(ResourceGroupMan::PickRandomFort(&str, "fortA"), S_OK);
        EXPECT_STREQ(static_cast<const char*>(str), "FortA");
    });
}

TEST_F(ResourceGroupReadersTest, HelpPagesAreSeenByProgressAndFoundByGuiHash)
{
    Read("G = {\n"
         "Intro = { Type = \"Help\"; HelpData = { TitleText = \"T\"; HelpText = \"H\"; SeenID = \"\"; NarrationID = "
         "\"N\"; } }\n"
         "Later = { Type = \"Help\"; HelpData = { TitleText = \"T2\"; HelpText = \"H2\"; SeenID = \"Unlocked\"; "
         "NarrationID = \"N2\"; NarrationBank = \"B\"; } }\n"
         "Locked = { Type = \"Help\"; HelpData = { TitleText = \"T3\"; HelpText = \"H3\"; SeenID = \"Closed\"; "
         "NarrationID = \"N3\"; } }\n"
         "}\n");
    RecordingProgress progress;
    ResourceGroupHelpDialog::SetProgress(&progress);
    HelpDialogEntry help;
    // The second argument is the GUI user, here 2. Intro has an empty SeenID, which counts as seen
    // without asking the service.
    ASSERT_EQ(ResourceGroupHelpDialog::GetEntry(0, 2, &help), S_OK);
    EXPECT_TRUE(help.Seen);
    EXPECT_EQ(help.NarrationBank, nullptr);
    ASSERT_EQ(ResourceGroupHelpDialog::FindEntry("later", 1, &help), S_OK);
    EXPECT_TRUE(help.Seen);
    EXPECT_STREQ(help.NarrationBank, "B");
    // Finds the page by the hash of its group name, where FindEntry above takes the name itself
    // and ignores its case.
    ASSERT_EQ(ResourceGroupHelpDialog::GetEntryByGuiHash(GuiNameHash("Locked"), 3, &help), S_OK);
    EXPECT_FALSE(help.Seen);
    EXPECT_STREQ(help.TitleText, "T3");
    // Three pages were read but two questions were asked: user 2 is missing because Intro names no
    // criterion.
    EXPECT_EQ(progress.m_Asked, "1:Unlocked 3:Closed ");
    // The GUI hash is case-sensitive and takes characters as signed.
    EXPECT_EQ(ResourceGroupHelpDialog::GetEntryByGuiHash(GuiNameHash("locked"), 3, &help), E_FAIL);
    // With no characters the hash is its starting value.
    EXPECT_EQ(GuiNameHash(""), 5381u);
    // One step multiplies by 33 and then XORs the character in. Byte E9 as a signed char is -23,
    // which widens to FFFFFFE9, so 5381 * 33 = 2B5A5 in hex becomes FFFD4A4C. Read as unsigned it
    // would change the low byte alone and give another hash.
    EXPECT_EQ(GuiNameHash("\xE9"), (5381u * 33) ^ 0xFFFFFFE9u);
}
} // namespace

// The first MarkSeen runs with no service installed and must simply do nothing. This counts on the
// fixture having cleared the service after earlier tests.
TEST_F(ResourceGroupReadersTest, AShownHelpPageIsMarkedSeenThroughTheProgressService)
{
    RecordingProgress progress;
    ResourceGroupHelpDialog::MarkSeen(1, "Seen");
    ResourceGroupHelpDialog::SetProgress(&progress);
    ResourceGroupHelpDialog::MarkSeen(3, "Seen");
    // Pages without a SeenID reach this call with an empty or null text. Passing either on would
    // log an entry with no name or build a string from null.
    ResourceGroupHelpDialog::MarkSeen(3, "");
    ResourceGroupHelpDialog::MarkSeen(3, nullptr);
    EXPECT_EQ(progress.m_Completed, "3:Seen ") << "only a named criterion, through the service installed";
}
