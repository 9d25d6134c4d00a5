// The scheme manager: the built-in list from scheme files, hidden and
// broken entries, the online tables, user schemes with their IDs, limits,
// updates and deletes, names, and saving into a player's save data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grubs/Match/SchemeMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// Each test runs against a scheme list written to a temporary folder, reached through a storage
// stack and loaded into the static scheme manager by the fixture's SetUp. Init, storage, resource
// groups and save hooks have to be in place before LoadSchemes, and TearDown unwinds them before
// it compares the count of live datums with the starting one. The tests then add, edit, delete and
// save user schemes and read the result back through the manager's lists. Reports are caught as
// expression texts, so a refusal is checked both by its report and by the unchanged lists. The
// last test loads the data root's own files in the same way, without the fixture.
std::string SchemeText(const std::string& name, const char* pszGameType, int nHidden)
{
    std::string text = "Scheme =\n{\n    Name = \"" + name + "\";\n";
    // A null game type leaves the key out altogether, which is how the tests make a scheme that
    // belongs to no list.
    if (pszGameType)
        text += std::string("    GameType = \"") + pszGameType + "\";\n";
    // A negative value leaves "Hidden" out, as for the user schemes; 0 and 1 write the key.
    if (nHidden >= 0)
        text += "    Hidden = " + std::to_string(nHidden) + ";\n";
    return text + "    TurnTime = \"45\";\n}\n";
}

// Records what the scheme manager asks of the save manager.
class RecordingSave : public SchemeSaveHooks
{
public:
    // Saving is expected to stop when this answers false; the saving test turns it off to see that
    // neither the datum nor a save is asked for.
    bool IsIdle() override { return m_bIdle; }
    // Hands out the test's own datum for whichever owner asks and keeps no reference, so the test
    // that sets m_pSave also releases it.
    Script::Datum* GetSaveData(uint32_t Owner) override
    {
        m_Asked.push_back(Owner);
        return m_pSave;
    }
    void RequestSave() override { ++m_nSaves; }

    bool m_bIdle = true;
    Script::Datum* m_pSave = nullptr;
    std::vector<uint32_t> m_Asked;
    int m_nSaves = 0;
};

// Sets up nine visible schemes, three each for deathmatch, forts and classic, so user schemes
// start at visible index 9 and at index 3 of those types' lists.
class SchemeManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Script::Init(), S_OK);
        // Taken after Init, so datums that Init itself may keep belong to the baseline and
        // TearDown sees just what the test left behind.
        m_nLive = Script::Datum::GetLiveCount();
        std::filesystem::create_directories(m_Dir.Path() / "Scripts" / "Schemes");
        std::string list = "Groups =\n{\n    Header = { Version = 1; }\n";
        auto Add = [&](const std::string& name, const char* pszType, int nHidden, bool bFile) {
            // The entry is always written to the list while the scheme file depends on bFile; an
            // entry without its file is the "Missing" case.
            list += "    " + name + " = { Type = \"Scheme\"; SchemeFile = \"scripts:/Scripts/Schemes/" + name +
                    ".txt\"; }\n";
            if (bFile)
                m_Dir.Write("Scripts/Schemes/" + name + ".txt", SchemeText("Scheme." + name, pszType, nHidden));
        };
        // The level is the outer loop, so the types alternate in the file, yet within each type
        // the order is Beginner, Intermediate, Pro. Index 2 of forts is therefore FortsPro.
        for (const char* pszLevel : {"Beginner", "Intermediate", "Pro"})
        {
            Add(std::string("Deathmatch") + pszLevel, "deathmatch", 0, true);
            Add(std::string("Forts") + pszLevel, "forts", 0, true);
            Add(std::string("Classic") + pszLevel, "classic", 0, true);
        }
        // One hidden scheme and three unusable entries: a file that does not exist, a file without
        // a GameType, and an entry without a SchemeFile. None of the four may raise the visible
        // count above nine.
        Add("Secret", "deathmatch", 1, true);
        Add("Missing", "deathmatch", 0, false);
        Add("NoType", nullptr, 0, true);
        list += "    Broken = { Type = \"Scheme\"; }\n}\n";
        m_Dir.Write("Scripts/Schemes/SchemeList.txt", list);

        m_pFiles = XFileSystemStorage::CreateInstance();
        // The fixture takes its own reference on each object it creates and gives it back in
        // TearDown.
        m_pFiles->AddRef();
        m_pFiles->SetRoot(m_Dir.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        // Maps the "scripts:" prefix used in the list's paths to the temporary folder, so
        // "scripts:/Scripts/Schemes/Pro.txt" would be looked up under Scripts/Schemes there.
        m_pMulti->AddRoot("scripts", ".", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        // The manager gets a pointer to a member of the fixture, so TearDown has to clear the
        // hooks before the fixture goes away.
        SchemeMan::SetSaveHooks(&m_Save);
        // Catches the reports that the broken entries cause on purpose; they are kept in
        // m_LoadReports because the catcher ends with SetUp.
        AssertCatcher asserts;
        SchemeMan::LoadSchemes();
        m_LoadReports = asserts.Expressions();
    }
    void TearDown() override
    {
        // The manager lets go of its schemes first, while the resource groups and the storage
        // still exist. The live count is compared after all releases but before Term, so a datum
        // that is still referenced fails the test.
        SchemeMan::Shutdown();
        SchemeMan::SetSaveHooks(nullptr);
        m_pGroups->Release();
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
        Script::Term();
    }
    // The caller owns the returned reference and must release it. The text has no "Hidden" key,
    // yet such schemes do appear in the visible list.
    static Script::Datum* NewUserDatum(const std::string& name, const char* pszType = "deathmatch")
    {
        const std::string text = SchemeText(name, pszType, -1);
        return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "user");
    }
    static void AddUser(uint32_t Owner, const std::string& name, const char* pszType = "deathmatch")
    {
        Script::Datum* pDatum = NewUserDatum(name, pszType);
        ASSERT_NE(pDatum, nullptr);
        SchemeMan::AddUserScheme(Owner, pDatum);
        // Drops the helper's own reference; the tests go on reading the scheme through the
        // manager, which must not depend on the caller keeping the datum.
        pDatum->Release();
    }
    // Collects the IDs in list order, so one comparison checks count, order and ID assignment
    // together. Built-in schemes show up as -2.
    static std::vector<int32_t> VisibleIDs()
    {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < SchemeMan::GetNumVisibleSchemes(); ++i)
            ids.push_back(SchemeMan::GetVisibleScheme(i).GetID());
        return ids;
    }

    TempDir m_Dir;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    RecordingSave m_Save;
    std::vector<std::string> m_LoadReports;
    int32_t m_nLive = 0;
};

std::string Name(const Scheme& s) { return static_cast<const char*>(s.GetName()); }
} // namespace

TEST_F(SchemeManTest, BuiltInSchemesAreListedPerTypeAndBrokenOnesLeftOut)
{
    // The three broken entries give four reports, compared in order and with nothing extra
    // allowed. The list's "Header" group, which is no scheme, must not add one.
    EXPECT_EQ(m_LoadReports, (std::vector<std::string>{"SchemeList.txt points to non-existent Scheme file",
                                                       "Type != kRoundTypeMax", "Malformed entry in Scheme File",
                                                       "SchemeList.txt points to non-existent Scheme file"}));
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_DeathMatch), 3u);
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_Forts), 3u);
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_Racing), 0u);
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_Classic), 3u);
    EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), 9u);
    // The names come from the "Name" key inside each scheme file, hence the "Scheme." prefix that
    // the list entries do not have.
    EXPECT_EQ(Name(SchemeMan::GetListedScheme(kRoundType_Forts, 2)), "Scheme.FortsPro");
    EXPECT_EQ(std::string(static_cast<const char*>(SchemeMan::GetSchemeName(kRoundType_Classic, 1))),
              "Scheme.ClassicIntermediate");

    // The list entry is shared and read-only; GetScheme hands out a copy.
    const Scheme Listed = SchemeMan::GetListedScheme(kRoundType_DeathMatch, 0);
    EXPECT_EQ(Listed.GetAccess(), Scheme::kAccess_BuiltIn);
    EXPECT_EQ(Listed.GetUserOwner(), Scheme::kNoOwner);
    // The hash is that of the entry's name in the list, "DeathmatchBeginner", not of its "Name"
    // text "Scheme.DeathmatchBeginner".
    EXPECT_EQ(Listed.GetNameHash(), Script::Token::CalcHash("DeathmatchBeginner"));
    const Scheme Copy = SchemeMan::GetScheme(kRoundType_DeathMatch, 0);
    EXPECT_EQ(Copy.GetAccess(), Scheme::kAccess_Copy);
    // A copy belongs to owner 0 where the list entry has kNoOwner, and its ID is kDefaultID, which
    // UpdateUserScheme later takes as the sign to add a new scheme.
    EXPECT_EQ(Copy.GetUserOwner(), 0u);
    EXPECT_EQ(Copy.GetID(), Scheme::kDefaultID);
    // Different datums mean that an edit of the copy cannot reach the shared list entry.
    EXPECT_NE(Copy.GetDatum(), Listed.GetDatum());
    EXPECT_EQ(Copy.GetTurnTime(), 45);
    EXPECT_FALSE(SchemeMan::IsSchemeEditable(kRoundType_DeathMatch, 0));
    EXPECT_TRUE(SchemeMan::IsBuiltInScheme(kRoundType_DeathMatch, 0));

    // The hidden scheme is found by list name and by "Name", never listed.
    EXPECT_EQ(Name(SchemeMan::CloneScheme("Secret")), "Scheme.Secret");
    EXPECT_EQ(Name(SchemeMan::CloneSchemeWithName("Scheme.Secret")), "Scheme.Secret");
    // FindScheme answers the built-in entry itself, as its access shows, unlike the Clone calls
    // above.
    EXPECT_EQ(SchemeMan::FindScheme(Script::Token::CalcHash("Secret")).GetAccess(), Scheme::kAccess_BuiltIn);
    for (uint32_t i = 0; i < SchemeMan::GetNumVisibleSchemes(); ++i)
        EXPECT_NE(Name(SchemeMan::GetVisibleScheme(i)), "Scheme.Secret");
    // Hidden names count as built-in names too, although the player never sees them in the list.
    EXPECT_TRUE(SchemeMan::IsBuiltInSchemeName("Scheme.Secret"));

    // Out of range and "UserScheme" answer the empty default scheme.
    const struct
    {
        const char* pszWhat;
        std::function<Scheme()> Get;
        const char* pszReport;
    } aMisses[] = {
        {"index past the list", [] { return SchemeMan::GetScheme(kRoundType_Forts, 3); }, nullptr},
        {"no type", [] { return SchemeMan::GetListedScheme(kRoundTypeMax, 0); }, "Type != kRoundTypeMax"},
        {"visible past the list", [] { return SchemeMan::GetVisibleScheme(9); }, "Index < g_AllVisibleSchemes.size()"},
        {"unknown name", [] { return SchemeMan::CloneScheme("Nobody"); }, "Named scheme not found in SchemeMan"},
        {"UserScheme", [] { return SchemeMan::CloneScheme("UserScheme"); }, nullptr},
        {"unknown Name", [] { return SchemeMan::CloneSchemeWithName("Nobody"); }, nullptr},
    };
    for (const auto& c : aMisses)
    {
        AssertCatcher asserts;
        const Scheme s = c.Get();
        EXPECT_FALSE(s.IsValid()) << c.pszWhat;
        EXPECT_EQ(s.GetAccess(), Scheme::kAccess_None) << c.pszWhat;
        // The empty answer has kInvalidID, not the kDefaultID of a built-in copy, so the two can
        // be told apart by ID.
        EXPECT_EQ(s.GetID(), Scheme::kInvalidID) << c.pszWhat;
        if (c.pszReport)
            EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszWhat;
        else
            EXPECT_EQ(asserts.Count(), 0u) << c.pszWhat;
    }
    AssertCatcher asserts;
    EXPECT_FALSE(SchemeMan::IsBuiltInScheme(kRoundType_Forts, 3));
    // The same index 3 that GetScheme answered silently is reported here, so callers should check
    // the range before they ask.
    EXPECT_TRUE(asserts.Saw("Index < g_Schemes[Type].size()"));
}

TEST_F(SchemeManTest, OnlineGamesTakeTheirFixedBuiltInSchemes)
{
    using Clone = Scheme (*)(eRoundType);
    // The level follows from the call and not from the type: unranked gives Beginner, quick gives
    // Intermediate and ranked gives Pro. Racing has no built-in scheme and yields the default one,
    // which just the ranked call reports. Values outside the four types are reported by the quick
    // and ranked calls.
    const struct
    {
        Clone pfn;
        eRoundType Type;
        const char* pszName; // null: the default scheme
        const char* pszReport;
    } aCases[] = {
        {&SchemeMan::CloneUnrankedGameScheme, kRoundType_DeathMatch, "Scheme.DeathmatchBeginner", nullptr},
        {&SchemeMan::CloneQuickGameScheme, kRoundType_DeathMatch, "Scheme.DeathmatchIntermediate", nullptr},
        {&SchemeMan::CloneRankedGameScheme, kRoundType_DeathMatch, "Scheme.DeathmatchPro", nullptr},
        {&SchemeMan::CloneUnrankedGameScheme, kRoundType_Forts, "Scheme.FortsBeginner", nullptr},
        {&SchemeMan::CloneQuickGameScheme, kRoundType_Forts, "Scheme.FortsIntermediate", nullptr},
        {&SchemeMan::CloneRankedGameScheme, kRoundType_Forts, "Scheme.FortsPro", nullptr},
        {&SchemeMan::CloneUnrankedGameScheme, kRoundType_Classic, "Scheme.ClassicBeginner", nullptr},
        {&SchemeMan::CloneQuickGameScheme, kRoundType_Classic, "Scheme.ClassicIntermediate", nullptr},
        {&SchemeMan::CloneRankedGameScheme, kRoundType_Classic, "Scheme.ClassicPro", nullptr},
        {&SchemeMan::CloneUnrankedGameScheme, kRoundType_Racing, nullptr, nullptr},
        {&SchemeMan::CloneQuickGameScheme, kRoundType_Racing, nullptr, nullptr},
        {&SchemeMan::CloneRankedGameScheme, kRoundType_Racing, nullptr, "should never be able to select this value here"},
        {&SchemeMan::CloneQuickGameScheme, kRoundTypeMax, nullptr, "unhandled round type in CloneQuickGameScheme()"},
        {&SchemeMan::CloneRankedGameScheme, static_cast<eRoundType>(9), nullptr,
         "unhandled round type in CloneRankedGameScheme()"},
    };
    for (const auto& c : aCases)
    {
        AssertCatcher asserts;
        const Scheme s = c.pfn(c.Type);
        const std::string what = std::to_string(c.Type) + " " + (c.pszName ? c.pszName : "default");
        // A null name expects an invalid scheme, so a fallback to some other built-in scheme would
        // fail here as well.
        EXPECT_EQ(s.IsValid(), c.pszName != nullptr) << what;
        if (c.pszName)
        {
            EXPECT_EQ(Name(s), c.pszName) << what;
            // Online games get a copy, so changes made for a match stay out of the built-in list.
            EXPECT_EQ(s.GetAccess(), Scheme::kAccess_Copy) << what;
        }
        if (c.pszReport)
            EXPECT_TRUE(asserts.Saw(c.pszReport)) << what;
        else
            EXPECT_EQ(asserts.Count(), 0u) << what;
    }
}

TEST_F(SchemeManTest, UserSchemesTakeFreeIDsStayWithinTheLimitAndUpdateInPlace)
{
    AddUser(0, "A");
    AddUser(0, "B", "forts");
    AddUser(0, "C");
    // Nine built-in entries come first, then A, B and C with IDs 0, 1 and 2 in the order they were
    // added.
    EXPECT_EQ(VisibleIDs(), (std::vector<int32_t>{-2, -2, -2, -2, -2, -2, -2, -2, -2, 0, 1, 2}));
    // Three built-in schemes plus A and C; B went to the forts list.
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_DeathMatch), 5u);
    EXPECT_TRUE(SchemeMan::IsSchemeEditable(kRoundType_DeathMatch, 3));
    // User schemes are never found by name.
    EXPECT_FALSE(SchemeMan::CloneScheme("UserScheme").IsValid());

    // Deleting ID 1 ("B") frees it for the next addition.
    SchemeMan::DeleteUserScheme(0, SchemeMan::GetVisibleScheme(10));
    EXPECT_EQ(VisibleIDs().back(), 2);
    AddUser(0, "D");
    // D is appended at the end but takes the lowest free ID, so the visible user IDs now run 0, 2,
    // 1. An ID therefore says nothing about a scheme's position.
    EXPECT_EQ(VisibleIDs().back(), 1);

    // Updating a copy of a user scheme replaces it in place (position, ID).
    Scheme Edit = SchemeMan::GetVisibleScheme(9);
    Edit.SetName("A2");
    SchemeMan::UpdateUserScheme(0, Edit);
    EXPECT_EQ(Name(SchemeMan::GetVisibleScheme(9)), "A2");
    EXPECT_EQ(SchemeMan::GetVisibleScheme(9).GetID(), 0);
    // The per-type list must show the change as well as the visible list; index 3 is the first
    // place after the three built-in deathmatch schemes.
    EXPECT_EQ(Name(SchemeMan::GetListedScheme(kRoundType_DeathMatch, 3)), "A2");
    EXPECT_EQ(SchemeMan::GetListedScheme(kRoundType_DeathMatch, 3).GetAccess(), Scheme::kAccess_User);
    // Updating a copy of a built-in scheme adds a new user scheme.
    Scheme FromBuiltIn = SchemeMan::CloneScheme("FortsPro");
    FromBuiltIn.SetName("Mine");
    SchemeMan::UpdateUserScheme(2, FromBuiltIn);
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(2), 1u);
    EXPECT_EQ(Name(SchemeMan::GetListedScheme(kRoundType_Forts, 3)), "Mine");
    // IDs are shared between players: 0, 1 and 2 are held by player 0, so player 2's first scheme
    // gets 3 and not 0.
    EXPECT_EQ(SchemeMan::GetListedScheme(kRoundType_Forts, 3).GetID(), 3);

    // Twenty per player: the 21st is dropped, another player still adds.
    for (int i = 0; SchemeMan::GetNumUserSchemes(0) < SchemeMan::kMaxUserSchemes; ++i)
        AddUser(0, "Fill" + std::to_string(i));
    // Nine built-in, twenty of player 0 and one of player 2 make 30.
    const uint32_t Visible = SchemeMan::GetNumVisibleSchemes();
    {
        AssertCatcher asserts;
        EXPECT_FALSE(SchemeMan::CanAddUserScheme(0));
        AddUser(0, "TooMany");
        EXPECT_TRUE(asserts.Saw("Attempting to exceed permitted number of user scheme - this one is quietly ignored"));
        EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), Visible);
    }
    AddUser(1, "Other");
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(1), 1u);
    EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), Visible + 1);

    // Removing a player's schemes leaves the built-in ones and the others'.
    SchemeMan::RemoveUserSchemes(0);
    // What stays is nine built-in schemes plus "Mine" and "Other", 11 in all; "Other" is the
    // fourth deathmatch scheme.
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(0), 0u);
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_DeathMatch), 4u);
    EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), 11u);
    // A player without schemes is a valid argument and changes nothing.
    SchemeMan::RemoveUserSchemes(5);
    EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), 11u);
}

TEST_F(SchemeManTest, SchemesWithoutAListOrAStoredIDAreRefused)
{
    const uint32_t Visible = SchemeMan::GetNumVisibleSchemes();
    // An unknown word and a missing key must end the same way, since neither names a list the
    // scheme could go into.
    for (const char* pszType : {"racingish", static_cast<const char*>(nullptr)})
    {
        AssertCatcher asserts;
        AddUser(0, "Typeless", pszType);
        EXPECT_TRUE(asserts.Saw("a user scheme without a valid GameType is dropped"));
        EXPECT_EQ(SchemeMan::GetNumVisibleSchemes(), Visible);
    }
    AddUser(0, "Kept");
    // A copy that lost its GameType is not stored over the kept one.
    Scheme Edit = SchemeMan::GetVisibleScheme(Visible);
    // ID 0 shows that the two refused schemes did not use up an ID.
    ASSERT_EQ(Edit.GetID(), 0);
    // Removes the key from the copy's own datum; the stored scheme keeps its GameType.
    Edit.GetDatum()->RemoveChild("GameType");
    {
        AssertCatcher asserts;
        SchemeMan::UpdateUserScheme(0, Edit);
        SchemeMan::DeleteUserScheme(0, Edit);
        // Update and delete each give one report. Delete refuses as well, so a scheme has to have
        // a valid type even to be removed.
        EXPECT_EQ(asserts.Expressions(), (std::vector<std::string>{"a user scheme without a valid GameType is dropped",
                                                                   "a user scheme without a valid GameType is dropped"}));
    }
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(0), 1u);
    // Four ways to miss: the ID of an empty scheme, the ID of a built-in copy, an existing ID with
    // the wrong owner, and an ID that nobody holds. Both the ID and the owner have to match before
    // anything is deleted.
    const struct
    {
        int32_t ID;
        uint32_t Owner;
        const char* pszReport;
    } aDeletes[] = {
        {Scheme::kInvalidID, 0, "UserScheme.GetID() != Scheme::kInvalidID"},
        {Scheme::kDefaultID, 0, "UserScheme.GetID() != Scheme::kDefaultID"},
        {0, 3, "UserToken == it->GetUserOwner()"},
        {7, 0, "attempting to delete a scheme that isn't in the scheme list"},
    };
    for (const auto& c : aDeletes)
    {
        // A fresh copy for each case, so the ID set for one does not carry over to the next.
        Scheme Copy = SchemeMan::GetVisibleScheme(Visible);
        Copy.SetID(c.ID);
        AssertCatcher asserts;
        SchemeMan::DeleteUserScheme(c.Owner, Copy);
        EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.ID;
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(0), 1u) << c.ID;
    }
    Scheme Stray = SchemeMan::GetVisibleScheme(Visible);
    Stray.SetID(9);
    AssertCatcher asserts;
    SchemeMan::UpdateUserScheme(0, Stray);
    // An unknown ID is an error and not an addition; the copy with kDefaultID in the test above
    // was the one that got added.
    EXPECT_TRUE(asserts.Saw("attempting to update a scheme that isn't in the scheme list"));
}

TEST_F(SchemeManTest, SchemeNamesAreCountedInCharactersWithoutOuterBlanks)
{
    // Sixteen characters of two bytes each make 32 bytes and are still valid; a seventeenth is
    // refused. A limit counted in bytes would fail the first of these.
    std::string sixteenTwoByte, seventeenTwoByte;
    for (int i = 0; i < 16; ++i)
        sixteenTwoByte += "\xC3\xA9";
    seventeenTwoByte = sixteenTwoByte + "\xC3\xA9";
    // The limit is 16 characters and the empty name is refused. A leading space or tab and a
    // trailing tab are refused, but one trailing space passes, as does a space inside the name.
    const struct
    {
        std::string Name;
        bool bValid;
    } aCases[] = {
        {"", false},
        {"a", true},
        {"abcdefghijklmnop", true},
        {"abcdefghijklmnopq", false},
        {sixteenTwoByte, true},
        {seventeenTwoByte, false},
        {" lead", false},
        {"\tlead", false},
        {"trail\t", false},
        {"trail ", true},
        {"in side", true},
        // Text that is not well-formed UTF-8 is refused: a stray
        // continuation byte, a cut sequence, an overlong form, a surrogate,
        // past U+10FFFF, a byte that never starts a sequence.
        {"ab\x80", false},
        {"ab\xC3", false},
        {"\xE2\x82", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xFFx", false},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xEF\x80\xAC", true},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(SchemeMan::IsValidSchemeName(c.Name.c_str()), c.bValid) << "\"" << c.Name << "\"";
    // Null is answered like a bad name and must not be read.
    EXPECT_FALSE(SchemeMan::IsValidSchemeName(nullptr));
    AddUser(0, "Mine");
    // IsSchemeNameUsed also sees user schemes, while IsBuiltInSchemeName looks at the built-in
    // ones alone.
    EXPECT_TRUE(SchemeMan::IsSchemeNameUsed("Mine"));
    EXPECT_FALSE(SchemeMan::IsBuiltInSchemeName("Mine"));
    EXPECT_TRUE(SchemeMan::IsBuiltInSchemeName("Scheme.FortsPro"));
    EXPECT_FALSE(SchemeMan::IsSchemeNameUsed("Yours"));
}

TEST_F(SchemeManTest, SavingWritesThePlayersSchemesInListOrder)
{
    // Another player's scheme stands between the two of player 1, so the save has to filter by
    // owner and still keep the order.
    AddUser(1, "First", "classic");
    AddUser(0, "NotMine");
    AddUser(1, "Second");
    const char kSave[] = "Save = { SchemeList = { Scheme = { Name = \"Stale\"; } } Other = 1; }";
    // The length leaves out the terminating null that sizeof counts.
    Script::Datum* pSave = Script::Datum::LoadText(kSave, sizeof(kSave) - 1, "save");
    ASSERT_NE(pSave, nullptr);
    m_Save.m_pSave = pSave;
    m_Save.m_bIdle = false;
    {
        AssertCatcher asserts;
        SchemeMan::SaveUserSchemes(1);
        EXPECT_TRUE(asserts.Saw("SaveGameMan::GetInstance()->IsIdle()"));
        EXPECT_EQ(m_Save.m_nSaves, 0);
    }
    m_Save.m_bIdle = true;
    SchemeMan::SaveUserSchemes(1);
    // Two save calls but one request for the datum: the busy one stopped before it even asked for
    // the player's data.
    EXPECT_EQ(m_Save.m_Asked, std::vector<uint32_t>{1});
    EXPECT_EQ(m_Save.m_nSaves, 1);
    const Script::Datum* pList = pSave->Find("SchemeList");
    ASSERT_NE(pList, nullptr);
    // Two entries, not three: the list is rebuilt and the "Stale" scheme from the old save is
    // gone.
    ASSERT_EQ(pList->GetCount(), 2);
    std::vector<std::string> names;
    for (int32_t i = 0; i < pList->GetCount(); ++i)
    {
        EXPECT_EQ(std::string(pList->GetChild(i)->GetName().GetText()), "Scheme");
        XString Text;
        EXPECT_EQ(Script::ToString(pList->GetChild(i), "Name", &Text), S_OK);
        names.push_back(static_cast<const char*>(Text));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
    // Keys beside "SchemeList" in the save data have to survive a save.
    EXPECT_NE(pSave->Find("Other"), nullptr);
    // What was saved reads back as the player's schemes again.
    SchemeMan::RemoveUserSchemes(1);
    // pList belongs to pSave, which therefore stays referenced until all children have been added
    // back.
    for (int32_t i = 0; i < pList->GetCount(); ++i)
        SchemeMan::AddUserScheme(1, pList->GetChild(i));
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(1), 2u);
    // "First" returns to the classic list as its fourth scheme, so the saved datum kept its
    // GameType.
    EXPECT_EQ(SchemeMan::GetNumSchemes(kRoundType_Classic), 4u);
    // Needed before TearDown, whose live count would otherwise still include the save tree.
    pSave->Release();
}

#ifdef QOR_DATA_ROOT
#include "script/ScriptReport.h"

// The data root's scheme list and its nine scheme files load without a
// single report, each with every key readable through its map.
TEST(GeneratedSchemes, TheNineBuiltInSchemesLoadWithoutAReport)
{
    ASSERT_EQ(Script::Init(), S_OK);
    const int32_t nLive = Script::Datum::GetLiveCount();
    {
        XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
        pFiles->AddRef();
        pFiles->SetRoot(QOR_DATA_ROOT);
        XMultiStorage* pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        // Here "scripts:" leads to the commondata folder below the data root instead of the root
        // itself.
        pMulti->AddRoot("scripts", "./commondata", nullptr);
        QorSetDefaultStorage(pMulti);
        ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        {
            // In place before LoadSchemes, so reports from loading count as failures too. The
            // scope also ends the catcher before the clean-up below.
            AssertCatcher asserts;
            SchemeMan::LoadSchemes();
            // The first expression is put into the failure message; the check of the count avoids
            // indexing an empty list when there is none.
            EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Expressions()[0] : "");
            EXPECT_EQ(Script::GetReportCount(), 0u);
            for (eRoundType Type : {kRoundType_DeathMatch, kRoundType_Forts, kRoundType_Classic})
            {
                // Stops the test on a wrong count, because the loop below reads indexes 0 to 2.
                ASSERT_EQ(SchemeMan::GetNumSchemes(Type), 3u) << Type;
                for (uint32_t i = 0; i < 3; ++i)
                {
                    const Scheme s = SchemeMan::GetScheme(Type, i);
                    EXPECT_EQ(s.GetGameType(), Type);
                    EXPECT_FALSE(s.IsHidden());
                    EXPECT_NE(s.GetTurnTime(), 0);
                    EXPECT_NE(s.GetGrubHealth(), 0u);
                    EXPECT_EQ(s.GetWaterRiseRate(), 10.0f);
                    EXPECT_EQ(s.GetClimbingRopeRetreat(), 5);
                    EXPECT_NE(s.FindChild("Bazooka.ammo"), nullptr);
                    // A missing child is a plain null and not a report. The four reads that follow
                    // discard their values: they are there because a missing key or an unlisted
                    // word would raise a report, which the final counts would show.
                    EXPECT_EQ(s.FindChild("Nothing"), nullptr);
                    (void)s.GetHotSeatTime();
                    (void)s.GetJetpackFuel();
                    (void)s.GetStockpiling();
                    (void)s.GetSuddenDeathType();
                }
            }
            // Racing is left out, as it has no built-in scheme and its ranked call reports.
            for (eRoundType Type : {kRoundType_DeathMatch, kRoundType_Forts, kRoundType_Classic})
            {
                EXPECT_TRUE(SchemeMan::CloneUnrankedGameScheme(Type).IsValid());
                EXPECT_TRUE(SchemeMan::CloneQuickGameScheme(Type).IsValid());
                EXPECT_TRUE(SchemeMan::CloneRankedGameScheme(Type).IsValid());
            }
            // Checked again at the end, so that the getters and the clone calls are covered and
            // not just the loading.
            EXPECT_EQ(asserts.Count(), 0u);
            EXPECT_EQ(Script::GetReportCount(), 0u);
        }
        SchemeMan::Shutdown();
        pGroups->Release();
        QorResetDefaultStorage();
        pMulti->Release();
        pFiles->Release();
    }
    EXPECT_EQ(Script::Datum::GetLiveCount(), nLive);
    Script::Term();
}
#endif
