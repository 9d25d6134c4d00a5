// Resource groups: filing by type, overriding by version, packs that map
// roots, mount archives and bring language texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/IXStream.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorPtr.h"
#include "xbase/XUnit.h"
#include "xbase/Win32Storage.h"
#include "xbase/XString.h"
#include "xcrypt/XCryptSymKeyFile.h"

using Script::Datum;

namespace
{
// Writes small group files to a temporary folder, loads them through the resource group manager
// and checks which groups are filed, which of two namesakes wins, and what a header's paths and
// translations bring about. The builder functions nest: groups and a header go into File, version
// and paths into Header. This recorder stands in for the game behind the manager's hooks,
// answering the language query and keeping the text table paths and loading steps it is told of.
// Groups from successive loads pile up in one manager, so the order of loads matters within a
// test.
class RecordingGroupHooks : public ResourceGroupHooks
{
public:
    // Both values are written even when the answer is false; the return value alone says whether a
    // language has been set.
    bool GetLanguage(uint32_t* pLanguage, uint32_t* pLocale) override
    {
        *pLanguage = m_uLanguage;
        *pLocale = m_uLocale;
        return m_bLanguageSet;
    }
    // The path is copied into a string, so it can be compared after the caller's buffer is gone.
    void LoadAdditionalTextTable(const char* pszPath) override { m_Tables.push_back(pszPath); }
    void StepLoadingScreen() override { ++m_nSteps; }

    bool m_bLanguageSet = true;
    // Language 2 with locale 0 gives the suffix Eng, which the downloadable pack test relies on.
    uint32_t m_uLanguage = 2;
    uint32_t m_uLocale = 0;
    std::vector<std::string> m_Tables;
    int m_nSteps = 0;
};

// Mark is the tests' own key: it tells which file's copy of a group ended up filed. The arguments
// are pasted in unescaped, so they must not contain quotes.
std::string Group(const std::string& name, const std::string& type, const std::string& mark)
{
    return "    " + name + " =\n    {\n        Type = \"" + type + "\";\n        Mark = \"" + mark + "\";\n    }\n";
}

// The header is a sibling of the groups inside the Groups table, so it may stand before, between
// or after them. The inner text must consist of complete lines.
std::string Header(const std::string& inner)
{
    return "    Header =\n    {\n" + inner + "    }\n";
}

std::string Paths(const std::string& root, const std::string& zip, const std::string& mapped)
{
    return "        Paths =\n        {\n            RootMappedPath = \"" + root + "\";\n            DataZip = \"" + zip +
           "\";\n            ZipMappedPath = \"" + mapped + "\";\n        }\n";
}

std::string Version(uint32_t v)
{
    return "        Version = " + std::to_string(v) + ";\n";
}

// Has to be the outermost builder, since it supplies the Groups table that the other pieces sit
// in.
std::string File(const std::string& body)
{
    return "Groups =\n{\n" + body + "}\n";
}

// Every test gets its own folder, storage and manager, while the class registry is set up once for
// the whole suite.
class ResourceGroupManTest : public ::testing::Test
{
protected:
    // The pack cipher's key objects are made by class through the central
    // registry.
    static void SetUpTestSuite()
    {
        // Shutting down first lets the suite start from the same registry state whatever ran
        // before it; the unit classes are registered before Initialise.
        QorClassManager::Shutdown();
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
    static void TearDownTestSuite() { QorClassManager::Shutdown(); }
    void SetUp() override
    {
        Datum::Init();
        m_nLive = Datum::GetLiveCount();
        // Files written below m_Dir are reached through the scripts root. The fixture owns this
        // storage and must keep it until the manager has stopped.
        m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
        ResourceGroupMan::SetHooks(&m_Hooks);
        Start();
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup: the manager lets go of its groups and archives
        // while hooks and storage still exist, and the datum count is read once nothing should
        // hold a datum.
        Stop();
        ResourceGroupMan::SetHooks(nullptr);
        delete m_pStorage;
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
    }
    // Also called in the middle of a test to get an empty manager; Stop must come first, because
    // GetInstance has to name the new one. A failed assertion here leaves this function but not
    // the calling test.
    void Start()
    {
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
        ASSERT_EQ(ResourceGroupMan::GetInstance(), m_pMan);
    }
    // Dropping the fixture's reference must destroy the manager, which the null instance proves.
    // The pointer check makes a second call harmless.
    void Stop()
    {
        if (m_pMan)
            m_pMan->Release();
        m_pMan = nullptr;
        EXPECT_EQ(ResourceGroupMan::GetInstance(), nullptr);
    }
    // The name is used twice, for the file on disk and for the path through the scripts root, so
    // both must keep the same folder. Loading again under one name overwrites the earlier file.
    void Load(const std::string& name, const std::string& text)
    {
        m_Dir.Write("Scripts/" + name, text);
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", name.c_str());
    }
    // The row's groups as "Name=Mark" in row order.
    static std::vector<std::string> Row(uint32_t uType)
    {
        std::vector<std::string> out;
        for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(uType); ++u)
        {
            const Datum* pGroup = ResourceGroupMan::GetGroup(uType, u);
            // Preset so that there is a valid text to append even if the read leaves the pointer
            // alone.
            const char* pszMark = "";
            Script::AsText(pGroup, "?Mark", &pszMark);
            // The name is taken from the filed datum, so the spelling also shows which file won,
            // as in FARM=2 replacing Farm=1.
            out.push_back(std::string(pGroup->GetName().GetText()) + "=" + pszMark);
        }
        return out;
    }
    // Success means that the root is known and the path can be mapped, not that the file exists:
    // data:/x resolves in a test below although nothing was written there.
    static bool Resolves(const char* pszPath)
    {
        XString str;
        return XSUCCEEDED(QorGetDefaultStorage()->ResolvePath(pszPath, &str, nullptr));
    }

    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    RecordingGroupHooks m_Hooks;
    ResourceGroupMan* m_pMan = nullptr;
    int32_t m_nLive = 0;
};

using Strings = std::vector<std::string>;

// A group replaces its namesake when its file's version is equal or higher, and it takes over the
// old position. Groups with new names go to the end of the row.
TEST_F(ResourceGroupManTest, FilesGroupsByTypeAndOverridesByVersion)
{
    struct Case
    {
        const char* pszWhat;
        std::string first;
        std::string second;
        Strings themes;
    };
    // Other stands before Farm, so a replacement in place can be told from a removal and append:
    // Farm must stay second.
    const std::string base = File(Header(Version(2)) + Group("Other", "Theme", "o") + Group("Farm", "Theme", "1"));
    // Without headers both files count as version 0, so the second Farm wins as an equal version
    // and keeps index 0. The spellings theme and THEME also show that types match regardless of
    // case.
    const Case cases[] = {
        {"no header: version 0, everything filed", File(Group("Farm", "theme", "1") + Group("Sewer", "THEME", "2")),
         File(Group("Farm", "Theme", "3")), {"Farm=3", "Sewer=2"}},
        {"equal version replaces in place", base,
         File(Header(Version(2)) + Group("Farm", "Theme", "2") + Group("New", "Theme", "n")),
         {"Other=o", "Farm=2", "New=n"}},
        {"higher version replaces in place", base, File(Header(Version(3)) + Group("Farm", "Theme", "2")),
         {"Other=o", "Farm=2"}},
        {"lower version keeps the first", base, File(Header(Version(1)) + Group("Farm", "Theme", "2")),
         {"Other=o", "Farm=1"}},
        {"names differing in case are one group", base, File(Header(Version(2)) + Group("FARM", "Theme", "2")),
         {"Other=o", "FARM=2"}},
        {"a header in the middle still sets the version", base,
         File(Group("Farm", "Theme", "2") + Header(Version(3)) + Group("Mid", "Theme", "m")),
         {"Other=o", "Farm=2", "Mid=m"}},
        {"a header in the middle: its version holds before it too", base,
         File(Group("Farm", "Theme", "2") + Header(Version(1))), {"Other=o", "Farm=1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // SetUp has already started a manager, and groups of the previous case would otherwise
        // take part in the version comparison.
        Stop();
        Start();
        Load("First.txt", c.first);
        Load("Second.txt", c.second);
        EXPECT_EQ(Row(kResourceType_Themes), c.themes);
        // The type count doubles as the answer for a name that is in no row, so this proves that
        // the header was not filed as a group.
        EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup("Header"), kResourceType_Count);
        // Themes are row 0; the loop checks that nothing spilled into the other rows.
        for (uint32_t u = 1; u < kResourceType_Count; ++u)
            EXPECT_EQ(ResourceGroupMan::GetGroupCount(u), 0u);
    }
}

TEST_F(ResourceGroupManTest, LooksGroupsUpByRowIndexAndNameHash)
{
    // Each type gets one group named after it at index 0. Farm is added to two rows, so in the
    // forts it comes second, at index 1.
    std::string body;
    for (uint32_t u = 0; u < kResourceType_Count; ++u)
        body += Group(std::string("G") + g_ResourceTypeNames[u], g_ResourceTypeNames[u], std::to_string(u));
    body += Group("Farm", "Fort", "f") + Group("Farm", "Speech", "s");
    // Zeroed just before the load, so the steps counted below belong to this file alone.
    m_Hooks.m_nSteps = 0;
    ResourceGroupMan::SetAttachmentCounts(3, 2);
    Load("All.txt", File(body));
    EXPECT_EQ(m_Hooks.m_nSteps, 22);
    // Loading a group file discards the attachment counts set above; both read as all bits set
    // afterwards.
    EXPECT_EQ(ResourceGroupMan::GetNumAttachments(), 0xFFFFFFFFu);
    EXPECT_EQ(ResourceGroupMan::GetNumPlainAttachments(), 0xFFFFFFFFu);

    for (uint32_t u = 0; u < kResourceType_Count; ++u)
    {
        const std::string name = std::string("G") + g_ResourceTypeNames[u];
        // Starts at 99 so that the expected 0 must have been written by the lookup.
        uint32_t uIndex = 99;
        ASSERT_EQ(ResourceGroupMan::FindGroupByName(u, name.c_str(), &uIndex), S_OK) << name;
        EXPECT_EQ(uIndex, 0u);
        EXPECT_EQ(ResourceGroupMan::GetGroupNameHash(u, 0), Script::Token::CalcHash(name.c_str()));
        EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup(name.c_str()), u);
    }
    // The lowest row holding the name; a lower-cased lookup finds it too.
    EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup("farm"), kResourceType_Speech);
    EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup("Nowhere"), kResourceType_Count);
    // The group is spelled Farm, yet the hash of FARM finds it: the hash takes no account of case.
    const Datum* pFort = ResourceGroupMan::FindGroupByHash(kResourceType_Forts, Script::Token::CalcHash("FARM"));
    ASSERT_NE(pFort, nullptr);
    EXPECT_EQ(pFort, ResourceGroupMan::GetGroup(kResourceType_Forts, 1));

    AssertCatcher asserts;
    uint32_t uIndex = 7;
    // A failed lookup by name is quiet and leaves the index untouched, so callers can use it to
    // probe. A failed lookup by hash returns null and is reported.
    EXPECT_EQ(ResourceGroupMan::FindGroupByName(kResourceType_Forts, "Nowhere", &uIndex), E_FAIL);
    EXPECT_EQ(uIndex, 7u);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(ResourceGroupMan::FindGroupByHash(kResourceType_Forts, 1), nullptr);
    EXPECT_TRUE(asserts.Saw("hash parameter doesn't match name hash of any entry in specified resource group"));
    // The forts row holds two groups, so 2 is the first index out of range. The datum comes back
    // null and the hash as 0.
    EXPECT_EQ(ResourceGroupMan::GetGroup(kResourceType_Forts, 2), nullptr);
    EXPECT_EQ(ResourceGroupMan::GetGroupNameHash(kResourceType_Forts, 2), 0u);
    EXPECT_TRUE(asserts.Saw("uResourceGroupIndex < rGroups.size()"));
}

// A group that cannot be filed is reported and skipped, and the rest of its file is still read:
// Fine arrives although Odd stands before it.
TEST_F(ResourceGroupManTest, ReportsWhatItCannotFile)
{
    AssertCatcher asserts;
    Load("Bad.txt", File(Group("Odd", "Nonsense", "x") + Group("Fine", "Mood", "y") + "    NoType = { Mark = 1; }\n"));
    EXPECT_TRUE(asserts.Saw("Type Not Defined how am I supposed to know what resource group it should be part of"));
    EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup("Odd"), kResourceType_Count);
    EXPECT_EQ(ResourceGroupMan::FindTypeOfGroup("NoType"), kResourceType_Count);
    EXPECT_EQ(Row(kResourceType_Moods), Strings{"Fine=y"});

    // A header without a version files at 0 after the datum reader's report.
    Load("NoVersion.txt", File(Header("        Translations = \"\";\n") + Group("Late", "Mood", "z")));
    // This file has no header and so has version 0. It can replace z with w only if the file
    // before was filed at 0 as well; a higher version there would have kept z.
    Load("Zero.txt", File(Group("Late", "Mood", "w")));
    EXPECT_EQ(Row(kResourceType_Moods), (Strings{"Fine=y", "Late=w"}));

    // The catcher keeps earlier reports too, so the growing count shows that the missing file
    // itself added one.
    const size_t nBefore = asserts.Count();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Missing.txt");
    EXPECT_TRUE(asserts.Saw("pTweaks != 0"));
    EXPECT_GT(asserts.Count(), nBefore);
}

TEST_F(ResourceGroupManTest, PathsMapTheFolderAndMountArchivesOnce)
{
    m_Dir.Write("Scripts/Data/Hello.txt", "hello");
    // Needs the zip command on the machine. It runs inside Data so that Hello.txt sits at the top
    // of the archive, without a folder in front of it.
    ASSERT_EQ(std::system(("cd '" + m_Dir.Path().string() + "/Scripts/Data' && zip -q ../Pack.zip Hello.txt").c_str()), 0);

    // Both archive texts empty: the folder is mapped, nothing mounted.
    Load("Map.txt", File(Header(Paths("packfolder", "", "") + Version(1)) + Group("A", "Theme", "a")));
    // The mapped root stands for the folder that the group file was loaded from, so the file can
    // be found through it by its own name.
    EXPECT_TRUE(Resolves("packfolder:/Map.txt"));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(QorReadWholeFile("packfolder:/Data/Hello.txt", 100, &bytes));
    EXPECT_EQ(m_pMan->GetArchiveCount(), 0u);

    // The archive is read through its root; the same path twice mounts once.
    Load("Zip1.txt", File(Header(Paths("", "scripts:/Scripts/Pack.zip", "packzip") + Version(1))));
    Load("Zip2.txt", File(Header(Paths("", "scripts:/Scripts/Pack.zip", "otherzip") + Version(1))));
    EXPECT_EQ(m_pMan->GetArchiveCount(), 1u);
    // Cleared so that bytes from the folder read above cannot pass for the archive's content.
    bytes.clear();
    ASSERT_TRUE(QorReadWholeFile("packzip:/Hello.txt", 100, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    // Mounting and mapping go together: the archive was already mounted by the first file, so the
    // second file's root name is never added.
    EXPECT_FALSE(Resolves("otherzip:/Hello.txt"));
}

TEST_F(ResourceGroupManTest, PacksCannotShadowTheGamesRootsOrMapAMissingArchive)
{
    m_Dir.Write("Scripts/Data/Hello.txt", "hello");
    // The archive really exists, so the count of zero below comes from the refused root name and
    // not from a failed open.
    ASSERT_EQ(std::system(("cd '" + m_Dir.Path().string() + "/Scripts/Data' && zip -q ../Pack.zip Hello.txt").c_str()), 0);
    // Points data at a known folder first, so that a pack taking over the root would change what
    // data:/x resolves to.
    QorGetDefaultStorage()->AddRoot("data", "Elsewhere/", nullptr);
    for (const char* pszRoot : {"root", "zips", "data", "video", "audio", "audioMars", "audioFunfair",
                                "audioPreOrder", "bundles", "objects", "argot", "common", "scripts",
                                "xplatformscripts", "dlc", "level", "mission_scripts", "editroot", "absoluteroot",
                                "tga"})
        EXPECT_TRUE(ResourceGroupMan::IsReservedRoot(pszRoot)) << pszRoot;
    // The comparison is exact, so a name that differs in case from a reserved root is not
    // reserved.
    EXPECT_FALSE(ResourceGroupMan::IsReservedRoot("Data"));
    EXPECT_FALSE(ResourceGroupMan::IsReservedRoot("pack"));

    AssertCatcher asserts;
    // Tries both ways of mapping at once, data for the folder and scripts for the archive.
    // Refusing the archive's name also keeps the archive from being mounted.
    Load("Shadow.txt", File(Header(Paths("data", "scripts:/Scripts/Pack.zip", "scripts") + Version(1))));
    EXPECT_TRUE(asserts.Saw("a pack may not map one of the game's own roots"));
    EXPECT_EQ(m_pMan->GetArchiveCount(), 0u);
    XString str;
    ASSERT_EQ(QorGetDefaultStorage()->ResolvePath("data:/x", &str, nullptr), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "Elsewhere/x");
    std::vector<uint8_t> bytes;
    // The scripts root must still lead to the fixture's folder, as the later loads in this test go
    // through it.
    EXPECT_TRUE(QorReadWholeFile("scripts:/Scripts/Data/Hello.txt", 100, &bytes));

    // An archive that does not open adds no root (which would otherwise map
    // the file system's top folder).
    Load("Missing.txt", File(Header(Paths("", "scripts:/Scripts/Missing.zip", "nozip") + Version(1))));
    EXPECT_TRUE(asserts.Saw("((HRESULT)(hRes) >= 0)"));
    EXPECT_FALSE(Resolves("nozip:/etc"));
    EXPECT_EQ(m_pMan->GetArchiveCount(), 0u);
    // Only a mapped name and no archive: nothing to mount, no root either.
    Load("NameOnly.txt", File(Header(Paths("", "", "onlyname") + Version(1))));
    EXPECT_FALSE(Resolves("onlyname:/etc"));
}

TEST_F(ResourceGroupManTest, TheLanguagePathFollowsLanguageAndLocale)
{
    struct Case
    {
        uint32_t uLanguage;
        uint32_t uLocale;
        const char* pszSuffix;
    };
    // In these rows the locale matters for languages 0 and 2, where 1 turns Eng into Usa; Jpn and
    // Spa keep their suffix with locale 1. Language 10 falls back to Eng.
    const Case cases[] = {
        {0, 0, "Eng"}, {0, 1, "Usa"}, {1, 0, "Usa"}, {2, 0, "Eng"}, {2, 1, "Usa"}, {3, 0, "Fra"}, {4, 0, "Ger"},
        {5, 0, "Ita"}, {6, 1, "Jpn"}, {7, 0, "Pol"}, {8, 0, "Rus"}, {9, 1, "Spa"}, {10, 0, "Eng"},
    };
    // The text table's path starts with the archive's mapped name even though no archive is given.
    // No such file has to exist, because the hook merely records the path.
    const std::string text = File(Header(Paths("", "", "pk") + "        Translations = \"Pack\";\n" + Version(1)));
    for (const Case& c : cases)
    {
        // The recorder keeps adding paths, so it is emptied to let the comparison demand exactly
        // one per load.
        m_Hooks.m_Tables.clear();
        m_Hooks.m_uLanguage = c.uLanguage;
        m_Hooks.m_uLocale = c.uLocale;
        Load("Lang.txt", text);
        EXPECT_EQ(m_Hooks.m_Tables, Strings{std::string("pk:/language/Pack_AllText") + c.pszSuffix + ".bin"})
            << c.uLanguage << " " << c.uLocale;
    }

    AssertCatcher asserts;
    m_Hooks.m_Tables.clear();
    m_Hooks.m_bLanguageSet = false;
    Load("Lang.txt", text);
    EXPECT_TRUE(asserts.Saw("m_bLanguageIsSet"));
    m_Hooks.m_bLanguageSet = true;
    // 256 bytes with the terminator is too long; 255 fits.
    const std::string fits(255 - std::string("pk:/language/_AllTextEng.bin").size(), 'x');
    // The last case left language 10 and locale 0 in the hooks, so the suffix is Eng as counted
    // above. The fixed part takes 28 characters and the filler 227, which makes 255.
    Load("Fits.txt", File(Header(Paths("", "", "pk") + "        Translations = \"" + fits + "\";\n" + Version(1))));
    Load("Long.txt",
         File(Header(Paths("", "", "pk") + "        Translations = \"" + fits + "y\";\n" + Version(1))));
    EXPECT_TRUE(asserts.Saw("the pack's language path fits in 256 bytes"));
    // Three loads ran since the list was cleared. The one without a language and the one that was
    // too long must add nothing, which leaves the path that fits.
    ASSERT_EQ(m_Hooks.m_Tables.size(), 1u);
    EXPECT_EQ(m_Hooks.m_Tables[0].size(), 255u);
}

TEST_F(ResourceGroupManTest, ADownloadablePackOverridesBaseGroupsAndBringsItsTexts)
{
    // The base file has the same version as the pack, so the pack wins by being loaded later, not
    // by a higher number.
    Load("Themes.txt", File(Header(Version(4)) + Group("Farm", "Theme", "base") + Group("Sewer", "Theme", "base")));

    m_Dir.Write("Pack/Data/Hello.txt", "from the pack");
    ASSERT_EQ(std::system(("cd '" + m_Dir.Path().string() + "/Pack/Data' && zip -q ../Pack.zip Hello.txt").c_str()), 0);
    // The root dlc is where the manager looks for DLC.rpg, so it has to exist before the pack is
    // written and loaded.
    QorGetDefaultStorage()->AddRoot("dlc", "Pack/", nullptr);
    const std::string text =
        File(Header(Paths("dlcfolder", "dlc:/Pack.zip", "dlcpack") + "        Translations = \"Pack\";\n" +
                    Version(4)) +
             Group("farm", "Theme", "pack") + Group("Extra", "Theme", "pack"));
    // Enciphered whole, in one write, as the reader deciphers it.
    uint8_t aKey[32];
    // The key comes from the manager's own function, so the writer here and the reader cannot
    // drift apart.
    ResourceGroupMan::MakePackKey(aKey);
    {
        IXStream* pFile = nullptr;
        ASSERT_EQ(QorGetDefaultStorage()->OpenStream("dlc:/DLC.rpg", kStreamOpenWrite | kStreamOpenCreate, &pFile),
                  S_OK);
        // The cipher object lives only in this block. Leaving it releases the stream, so the file
        // is finished before the manager opens it.
        QorPtr<XCryptSymKeyFile> cipher(new XCryptSymKeyFile);
        cipher->AttachStream(pFile, aKey);
        // Drops the local reference; the attached cipher goes on using the stream for the write
        // below.
        pFile->Release();
        ASSERT_EQ(cipher->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr), S_OK);
    }
    ResourceGroupMan::LoadDownloadableGroups();
    // The pack's farm takes Farm's place at index 0 with its own spelling, Sewer is not in the
    // pack and stays, and Extra is appended.
    EXPECT_EQ(Row(kResourceType_Themes), (Strings{"farm=pack", "Sewer=base", "Extra=pack"}));
    EXPECT_EQ(m_Hooks.m_Tables, Strings{"dlcpack:/language/Pack_AllTextEng.bin"});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(QorReadWholeFile("dlcpack:/Hello.txt", 100, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the pack");
    // The folder root of the pack leads to the place where DLC.rpg itself lies.
    EXPECT_TRUE(Resolves("dlcfolder:/DLC.rpg"));

    // The plain text is not a pack file: it deciphers to nothing readable.
    m_Dir.Write("Pack/DLC.rpg", text);
    AssertCatcher asserts;
    ResourceGroupMan::LoadDownloadableGroups();
    EXPECT_TRUE(asserts.Saw("pTweaks != 0"));
    // A pack that cannot be read is reported and leaves the rows as the earlier load made them.
    EXPECT_EQ(Row(kResourceType_Themes), (Strings{"farm=pack", "Sewer=base", "Extra=pack"}));
}
} // namespace
