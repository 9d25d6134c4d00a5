// The data root generator: the root the build wrote matches the committed
// manifest, two runs give the same bytes, every declared path is written
// once, a failed run leaves no half root, and the generator's in-memory
// folder reads written paths as the game's storage does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qordatagen/DataGen.h"
#include "qordatagen/MemoryFolder.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/QorPtr.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const std::string& strPath)
{
    return TestFiles::ReadFile(strPath);
}

// Manifest lines by path.
std::map<std::string, std::string> ManifestRows(const std::string& strText)
{
    std::map<std::string, std::string> rows;
    std::istringstream lines(strText);
    std::string strLine;
    while (std::getline(lines, strLine))
        rows[strLine.substr(0, strLine.find(' '))] = strLine;
    return rows;
}

// The paths whose rows differ between the two manifests (missing in either
// counts), one per line.
std::string DifferingPaths(const std::string& strA, const std::string& strB)
{
    const auto a = ManifestRows(strA);
    const auto b = ManifestRows(strB);
    std::string strOut;
    for (const auto& [path, row] : a)
        if (!b.count(path) || b.at(path) != row)
            strOut += "  " + path + "\n";
    for (const auto& [path, row] : b)
        if (!a.count(path))
            strOut += "  " + path + "\n";
    return strOut;
}

DataGen::Settings BuildSettings()
{
    DataGen::Settings settings;
    settings.strContentDir = QOR_DATAGEN_CONTENT;
    settings.strFontPath = QOR_DATAGEN_FONT;
    settings.strFontLicencePath = QOR_DATAGEN_FONT_LICENCE;
    settings.strVersion = QOR_DATAGEN_VERSION;
    settings.strBuildName = QOR_DATAGEN_NAME;
    settings.strChangelist = QOR_DATAGEN_CHANGELIST;
    return settings;
}

// The errors of a generation from a copy of the content in which one file
// had its first "from" replaced by "to" ("from" missing: a failure); empty
// when the generation succeeded. With anchors, the "from" replaced is the
// first after them, each anchor found after the one before (to reach one
// of many like items in a layout).
::testing::AssertionResult GenerateChanged(const char* pszFile, const std::string& from, const std::string& to,
                                           std::string* pErrors, const std::vector<std::string>& anchors = {})
{
    TempDir content, out;
    fs::copy(QOR_DATAGEN_CONTENT, content.Path(), fs::copy_options::recursive);
    std::string text = content.Read(pszFile);
    size_t at = 0;
    for (const std::string& anchor : anchors)
        if (at != std::string::npos)
            at = text.find(anchor, at);
    if (at != std::string::npos)
        at = text.find(from, at);
    if (at == std::string::npos)
        return ::testing::AssertionFailure() << pszFile << " lacks " << from;
    text.replace(at, from.size(), to);
    content.Write(pszFile, text);
    DataGen::Settings settings = BuildSettings();
    settings.strContentDir = content.Path().string();
    std::vector<std::string> errors;
    pErrors->clear();
    if (DataGen::Generate(settings, out.File("data"), &errors))
        return ::testing::AssertionSuccess();
    for (const std::string& error : errors)
        *pErrors += error + "\n";
    return ::testing::AssertionSuccess();
}

// Every regular file below the folder, relative, sorted.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST(DataRoot, CommittedManifestMatchesTheGeneratedRoot)
{
    const std::string strBuilt = ReadAll(std::string(QOR_DATA_ROOT) + "/MANIFEST");
    const std::string strCommitted = ReadAll(QOR_DATAGEN_MANIFEST);
    ASSERT_FALSE(strBuilt.empty()) << "the build wrote no data root";
    EXPECT_EQ(DifferingPaths(strBuilt, strCommitted), "")
        << "these paths of the generated root differ from tools/qordatagen/MANIFEST; when the change is meant, "
           "copy the build's data/MANIFEST over it";
}

TEST(DataRoot, TwoRunsWriteTheSameBytesAndEveryDeclaredPathOnce)
{
    TempDir first, second;
    std::vector<std::string> errors;
    ASSERT_TRUE(DataGen::Generate(BuildSettings(), first.Path().string(), &errors)) << errors.front();
    ASSERT_TRUE(DataGen::Generate(BuildSettings(), second.Path().string(), &errors)) << errors.front();

    std::vector<std::string> expected = DataGen::GetDeclaredPaths();
    expected.push_back("MANIFEST");
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> files = FilesBelow(first.Path());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(FilesBelow(second.Path()), expected);
    for (const std::string& strFile : files)
        EXPECT_EQ(first.Read(strFile), second.Read(strFile)) << strFile;
    // The same as the build's run, which ran in another process.
    EXPECT_EQ(DifferingPaths(first.Read("MANIFEST"), ReadAll(std::string(QOR_DATA_ROOT) + "/MANIFEST")), "");
    // The manifest is sorted and names every file but itself.
    const auto rows = ManifestRows(first.Read("MANIFEST"));
    EXPECT_EQ(rows.size(), expected.size() - 1);
    EXPECT_EQ(rows.count("MANIFEST"), 0u);
    EXPECT_EQ(DataGen::FormatManifest(first.Path().string(), DataGen::GetDeclaredPaths()), first.Read("MANIFEST"));
}

TEST(DataRoot, AFailedRunLeavesTheOldRootAndNoTemporaryFolder)
{
    TempDir dir;
    const std::string strOut = dir.File("data");
    dir.Write("data/Marker.txt", "old root");
    const std::string strCommand = std::string("\"") + QOR_DATAGEN_PATH + "\" --content \"" + QOR_DATAGEN_CONTENT +
                                   "\" --font \"" + dir.File("NoSuchFont.ttf") + "\" --font-licence \"" +
                                   QOR_DATAGEN_FONT_LICENCE + "\" --out \"" + strOut + "\" 2>/dev/null";
    const int nStatus = std::system(strCommand.c_str());
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    EXPECT_EQ(dir.Read("data/Marker.txt"), "old root");
    EXPECT_FALSE(fs::exists(strOut + ".tmp"));
    // Without its arguments the program says how to call it.
    const int nUsage = std::system((std::string("\"") + QOR_DATAGEN_PATH + "\" 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(nUsage));
    EXPECT_EQ(WEXITSTATUS(nUsage), 2);
}

// A payload entry that names another kind than its item's row or no kind at
// all, a mesh no bundle holds, a sound the event project lacks or a body
// that is no physics object, or a fuse or blast delay whose warning scene the
// scene library lacks, a poison without its times and radius or a flame
// thrower without its steam, stops the generation, and the log names each;
// so does a blast rule that leaves out a key the shell's explosion reads,
// an explosive physics object of a theme without a blast rule, or a gun
// whose round has no blast or hurts no grub it hits (a run of its own: the
// story rules are checked, and stop the run, first); and a
// strike whose drop does not read, whose plane lacks a clip or the node its
// bombs fall from, a crate strike that cannot fill its crates, and a meteor
// shower whose keys do not read or whose trail has no node to hang on.
TEST(DataRoot, APayloadEntryNamingWhatIsNotThereStopsTheRun)
{
    const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Generates from a copy of the content changed by fnChange; the log.
    const auto generate = [](const std::function<void(const fs::path&)>& fnChange) {
        TempDir dir;
        const fs::path content = dir.Path() / "content";
        fs::copy(QOR_DATAGEN_CONTENT, content, fs::copy_options::recursive);
        fnChange(content);
        const std::string strOut = dir.File("data");
        const std::string strLog = dir.File("log.txt");
        const std::string strCommand = std::string("\"") + QOR_DATAGEN_PATH + "\" --content \"" + content.string() +
                                       "\" --font \"" + QOR_DATAGEN_FONT + "\" --font-licence \"" +
                                       QOR_DATAGEN_FONT_LICENCE + "\" --out \"" + strOut + "\" >\"" + strLog +
                                       "\" 2>&1";
        const int nStatus = std::system(strCommand.c_str());
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << nStatus;
        EXPECT_FALSE(fs::exists(strOut));
        return ReadAll(strLog);
    };

    const std::string entries = generate([&](const fs::path& content) {
        std::ofstream(content / "equip/Payloads.txt", std::ios::binary)
            << "Payloads =\n{\n    Bazooka = { PayloadID = \"kPayload_Mine\"; PayloadMesh = \"NoSuchMesh\"; "
               "LaunchSound = \"Fendle/Weapons/NoSuchSound\"; TrailEffect = \"NoSuchFX\"; }\n"
               "    Dynamite = { FuseDelayOverride = 9000; }\n    MegaGrenade = { BlastDelay = 300; }\n"
               // A magnetic tag without a factor, a factor without the tag.
               "    Grenade = { StaticAspects = \"<Payload> <Magnetic>\"; }\n"
               "    HomingMissile = { AffectedByMagnets = 0.5; StaticAspects = \"<Payload>\"; }\n"
               // A scanning circle at the physics' limit (300 land pixels).
               "    SentryGun = { ScanningRange = 150.0; }\n}\n";
        // A fuse time of 7 seconds offered by every gadget.
        std::string defaults = ReadAll((content / "equip/defaults.txt").string());
        replace(defaults, "Time = 5; }", "Time = 7; }");
        std::ofstream(content / "equip/defaults.txt", std::ios::binary) << defaults;
        // A standalone payload naming no kind, another shaped by a body
        // that is no physics object.
        std::string standalone = ReadAll((content / "equip/Standalone.txt").string());
        replace(standalone, "PayloadID = \"kPayload_HealthCrate\";", "PayloadID = \"kPayload_NoSuchKind\";");
        replace(standalone, "PayloadID = \"kPayload_Barrel\";",
                "PayloadID = \"kPayload_Barrel\"; CollisionShape = \"SpanArray\"; CollisionDesc = \"NoSuchBody\";");
        std::ofstream(content / "equip/Standalone.txt", std::ios::binary) << standalone;
        // No steam for a flame put out by water (the poison gun's entry,
        // gone with the table above, gives it no times or radius either).
        std::string bundles = ReadAll((content / "Bundles.txt").string());
        replace(bundles, "ParticleEffect = \"SteamFX\"", "ParticleEffect = \"NoSteamFX\"");
        std::ofstream(content / "Bundles.txt", std::ios::binary) << bundles;
    });
    for (const char* pszWhat :
         {"is not the kind of the item's row", "the mesh \"NoSuchMesh\"", "\"Fendle/Weapons/NoSuchSound\" is no event",
          "the TrailEffect \"NoSuchFX\"", "\"kPayload_NoSuchKind\" names no payload kind",
          "the physics descriptor \"NoSuchBody\" is no physics object",
          "Dynamite.txt \"FuseDelayOverride\": a delay of 9000 ms would play \"TimedPayload9\"",
          "MegaGrenade.txt \"BlastDelay\": a delay of 300 ms would play \"TimedPayload0\"",
          "the equipment defaults fuse time: a delay of 7000 ms would play \"TimedPayload7\"",
          "PoisonGun.txt: the poison's \"LifeTime\" does not read", "FlameThrower.txt: the steam effect \"SteamFX\"",
          "Grenade.txt: tagged \"<Magnetic>\" with no \"AffectedByMagnets\" above 0",
          "HomingMissile.txt: \"AffectedByMagnets\" 0.500000 without the \"<Magnetic>\" tag",
          "SentryGun.txt: the \"ScanningRange\" 150.000000 is wider than the physics' largest circle"})
        EXPECT_NE(entries.find(pszWhat), std::string::npos) << pszWhat << "\n" << entries;

    // A strike whose drop misses a key, names a whistle that is no event or
    // gives a key of the wrong type, and a plane without its drop node and
    // one of its clips.
    const std::string strikes = generate([&](const fs::path& content) {
        std::string table = ReadAll((content / "equip/Strikes.txt").string());
        replace(table, "        TimeToImpact = 1.5;\n", "");
        replace(table, "WhistleSound = \"Fendle/Weapons/BombWhistle\";",
                "WhistleSound = \"Fendle/Weapons/NoSuchWhistle\";");
        replace(table, "BombGapX = 14.0;", "BombGapX = \"wide\";");
        // A crate strike whose plane is no event, dropping more crates than
        // it may and than it allows items for (every item disallowed).
        replace(table, "DeploymentSound = \"Fendle/Weapons/StrikePlane\";\n        WhistleSound = \"\";",
                "DeploymentSound = \"Fendle/Weapons/NoSuchPlane\";\n        WhistleSound = \"\";");
        replace(table, "NumBombsPerDrop = 3;", "NumBombsPerDrop = 6;");
        // A meteor shower without its background meteors' count, whose
        // trail hangs on a node the meteor mesh lacks.
        replace(table, "        NumFakeMeteors = 8;\n", "");
        replace(table, "TrailLocator = \"FlameLocator\";", "TrailLocator = \"NoSuchNode\";");
        // A lightning bolt of no reach, and a bomber bird that never waits
        // to throw and whose rider has no hand to throw from.
        replace(table, "        StrikeRadius = 30.0;\n", "");
        replace(table, "        WaitTime = 600;\n", "");
        std::ofstream(content / "equip/Strikes.txt", std::ios::binary) << table;
        std::string defaults = ReadAll((content / "equip/defaults.txt").string());
        for (size_t at = defaults.find("CanUse"); at != std::string::npos; at = defaults.find("CanUse", at + 1))
        {
            const size_t end = defaults.find('\n', at);
            const size_t value = defaults.find("= true;", at);
            if (value < end)
                defaults.replace(value, 7, "= false;");
        }
        std::ofstream(content / "equip/defaults.txt", std::ios::binary) << defaults;
        std::string bundles = ReadAll((content / "Bundles.txt").string());
        replace(bundles, " Locators = { Locator1 = { x = 0; y = -8; } }", "");
        replace(bundles, "StillClips = { In2 = 1; Fly = 1; Out2 = 1; }", "StillClips = { In2 = 1; Out2 = 1; }");
        replace(bundles, "WeaponLocator = { x = 4; y = 2; } ", "");
        std::ofstream(content / "Bundles.txt", std::ios::binary) << bundles;
    });
    for (const char* pszWhat : {"AirStrike.txt: the strike's \"TimeToImpact\" does not read",
                                "AirStrike.txt: the WhistleSound \"Fendle/Weapons/NoSuchWhistle\" is no event",
                                "NapalmStrike.txt: the strike's \"BombGapX\" does not read",
                                "the plane's mesh \"3DAeroplane\" has no clip \"Fly\"",
                                "the plane's mesh \"3DAeroplane\" has no node \"Locator1\"",
                                "CrateStrike.txt: the DeploymentSound \"Fendle/Weapons/NoSuchPlane\" is no event",
                                "CrateStrike.txt: the crate strike drops 6 crates, more than 5",
                                "CrateStrike.txt: the crate strike drops 6 crates but allows only 0 items",
                                "Doomsday.txt: the meteor shower's \"NumFakeMeteors\" does not read",
                                "Doomsday.txt: the TrailLocator \"NoSuchNode\" is no node of the meteor mesh",
                                "LightningStrike.txt: the strike's \"StrikeRadius\" does not read",
                                "BomberBird.txt: the strike's \"WaitTime\" does not read",
                                "BomberBird.txt: the rider's mesh \"Soldier\" has no node \"WeaponLocator\""})
        EXPECT_NE(strikes.find(pszWhat), std::string::npos) << pszWhat << "\n" << strikes;
    EXPECT_EQ(strikes.find("WaterStrike.txt: the strike's"), std::string::npos) << strikes;

    const std::string rules = generate([&](const fs::path& content) {
        std::string grammar = ReadAll((content / "story/DamageGrammar.txt").string());
        replace(grammar, "Push-Range-Max 80 Land-Gouge-Radius 24 ;", "Push-Range-Max 80 ;");
        // The theme's explosive crate without a blast of its own.
        replace(grammar, "Payload MeadowPhysObj1 |->", "Payload NoSuchObject |->");
        // A gun whose round has no story, and one whose bullets hurt nobody.
        replace(grammar, "Payload ShotgunRound |->", "Payload NoSuchRound |->");
        replace(grammar, "Shock-Damage 5 Push-Delta-x", "Shock-Damage 0 Push-Delta-x");
        std::ofstream(content / "story/DamageGrammar.txt", std::ios::binary) << grammar;
    });
    EXPECT_NE(rules.find("the story grammar does not give \"Land-Gouge-Radius\" at all in \""), std::string::npos)
        << rules;
    EXPECT_NE(rules.find("Gadget Bazooka Payload Bazooka\""), std::string::npos) << rules;
    EXPECT_NE(rules.find("the explosive physics object MeadowPhysObj1 has no blast in the story grammar (no "
                         "\"Exp-Range\", \"Exp-Timer\""),
              std::string::npos)
        << rules;
    EXPECT_EQ(rules.find("the explosive physics object Barrel "), std::string::npos) << rules;
    for (const char* pszWhat :
         {"the gun Shotgun fires \"ShotgunRound\", which the story grammar does not describe (no \"Exp-Range\", "
          "\"Exp-Timer\"",
          "the gun MachinePistol fires \"MachinePistolRound\", which the story grammar does not describe (no "
          "\"Shock-Damage\" on a grub it hits in \""})
        EXPECT_NE(rules.find(pszWhat), std::string::npos) << pszWhat << "\n" << rules;
}

// The player data's files are read back through the game's own readers as
// the root is made: initial save data without a key the game takes as
// given, progress locks that name a criterion outside the table or hold a
// quest that requires itself, a saved grub without its class entry or a
// class entry's lock that is no criterion stop the build with a message
// saying so.
TEST(DataRoot, PlayerDataTheGameCannotReadStopsTheBuild)
{
    const struct
    {
        const char* pszRow;
        const char* pszFile;
        std::string from, to;
        const char* pszError;
    } cases[] = {
        {"a key missing", "InitSave.txt", "        MicMode = 0;\n", "", "the initial save data lacks the key MicMode"},
        {"an unknown criterion", "groups/ProgressLocks.txt", "Criterion = \"AllPuzzles\";",
         "Criterion = \"AllPuzzles\"; Criterion = \"AllPuzles\";", "outside the table: AllPuzles"},
        {"a quest requiring itself", "groups/ProgressLocks.txt", "Criterion = \"AllPuzzles\";",
         "Criterion = \"AllPuzzles\"; Criterion = \"AllSinglePlayer\";", "a quest that requires itself"},
        {"a grub without its class entry", "InitSave.txt", "TweakRef = \"Heavy03\";", "TweakRef = \"Heavy33\";",
         "lack the initial save's TweakRef Heavy33"},
        {"a lock that is no criterion", "GrubStable.txt", "ForSaleLock = \"Heavy02\";", "ForSaleLock = \"Heavy22\";",
         "names the lock Heavy22, which is neither"},
        {"a computer stable without its name", "AIStables.txt", "TeamName = \"Mudlarks\";", "",
         "reading the player data's files reported"},
        {"a computer look that is no group", "AIStables.txt", "SpeechBankGID = \"WiseGuy\";",
         "SpeechBankGID = \"WiseGal\";", "names the look WiseGal, which is no resource group"},
    };
    for (const auto& c : cases)
    {
        std::string all;
        ASSERT_TRUE(GenerateChanged(c.pszFile, c.from, c.to, &all)) << c.pszRow;
        EXPECT_NE(all.find(c.pszError), std::string::npos) << c.pszRow << "\n" << all;
    }
}

// The single player's groups: a key the mission screen reads, a text it
// shows or a mission's files missing, or a mission not named by its place,
// stop the build.
TEST(DataRoot, CampaignDataTheMissionScreenCannotShowStopsTheBuild)
{
    const struct
    {
        const char* pszRow;
        std::string from, to;
        const char* pszError;
    } cases[] = {
        {"a group without its button", "            Button = \"2\";\n", "", "campaign group Beach lacks CampaignGuiData.Button"},
        {"a title the language table lacks", "Title = \"Gui.SinglePlayer.Beach01.Title\";",
         "Title = \"Gui.SinglePlayer.Beach09.Title\";", "lacks the text Gui.SinglePlayer.Beach09.Title"},
        {"a mission without its files", "            Puzzle01 =\n", "            Puzzle02 =\n",
         "no mission file or medals for Puzzle02"},
        // Its number is the set's: the board its winner's time goes to.
        {"a mission off its place", "            GlobalCampaignSetNumber = 1;\n",
         "            GlobalCampaignSetNumber = 2;\n", "mission Campaign09 stands where Campaign17 does"},
    };
    for (const auto& c : cases)
    {
        std::string all;
        ASSERT_TRUE(GenerateChanged("groups/Campaigns.txt", c.from, c.to, &all)) << c.pszRow;
        EXPECT_NE(all.find(c.pszError), std::string::npos) << c.pszRow << "\n" << all;
    }
}

// The online screens' handlers find their items by name: an item of one
// lobby slot or of one mute list row that the layout lacks (here renamed,
// its siblings in the other slots and rows kept) stops the build and is
// named.
TEST(DataRoot, AnItemTheOnlineScreensNeedMissingFromTheLayoutStopsTheBuild)
{
    const struct
    {
        const char* pszRow;
        std::vector<std::string> anchors;
        std::string from, to;
        const char* pszError;
    } cases[] = {
        {"the second lobby slot's red ready box",
         {"\nScreenNetworkGameLobby ", "    PlayerSlot02 FeTeamButton"},
         "        BoxReadyRed MeshItemImpl",
         "        BoxReadyRud MeshItemImpl",
         "gui/FrontEnd.txt: the online screens need the item ScreenNetworkGameLobby.PlayerSlot02.BoxReadyRed\n"},
        {"the second mute row's mute mark",
         {"\nScreenMuteList ", "    Button1 FeButtonItemImpl"},
         "        ChatMute MeshItemImpl",
         "        ChatMuted MeshItemImpl",
         "gui/FrontEnd.txt: the online screens need the item ScreenMuteList.Button1.ChatMute\n"},
    };
    for (const auto& c : cases)
    {
        std::string all;
        ASSERT_TRUE(GenerateChanged("gui/FrontEnd.txt", c.from, c.to, &all, c.anchors)) << c.pszRow;
        EXPECT_NE(all.find(c.pszError), std::string::npos) << c.pszRow << "\n" << all;
        // Only the renamed item is missing: the slots and rows are told
        // apart.
        EXPECT_EQ(all.find("need the item"), all.rfind("need the item")) << c.pszRow << "\n" << all;
    }
}

// The playable intro's source: a field the match spec's reader does not
// know, a round not of the intro's kind, a computer team first or a player
// without the surrender stop the build.
TEST(DataRoot, AnIntroTheGameCannotPlayStopsTheBuild)
{
    const struct
    {
        const char* pszRow;
        std::string from, to;
        const char* pszError;
    } cases[] = {
        {"an unknown field", "    RoundsToWin = 1;\n", "    RoundsToWin = 1;\n    Rounds2Win = 1;\n",
         "is no match spec the reader takes"},
        {"an ordinary round", "Kind = 4;", "Kind = 0;", "a round is not of the intro's kind"},
        {"a computer player first", "            Name = \"Player\";", "            CpuCharacter = \"Veteran\";\n"
                                                                       "            Name = \"Player\";",
         "its first team, the player's, is a computer team"},
        {"no surrender", "Entry = \"Surrender\" { Ammo = 255; Delay = 0; Enabled = true; }",
         "Entry = \"Surrender\" { Ammo = 255; Delay = 0; Enabled = false; }", "the player has no surrender"},
    };
    for (const auto& c : cases)
    {
        std::string all;
        ASSERT_TRUE(GenerateChanged("missions/PlayableIntro.txt", c.from, c.to, &all)) << c.pszRow;
        EXPECT_NE(all.find(c.pszError), std::string::npos) << c.pszRow << "\n" << all;
    }
}

// The teams' speech: a line without words in the language table, two lines
// of one voice saying the same words, a bank's words for no line of its
// own and a voice the speech engine does not have stop the build.
TEST(DataRoot, SpeechTheTeamsCannotSayStopsTheBuild)
{
    const struct
    {
        const char* pszRow;
        const char* pszFile;
        std::string from, to;
        const char* pszError;
    } cases[] = {
        {"a line without words", "gui/AllText.txt", "Speech.Jump\tHup!\n", "",
         "gui/AllText.txt: no words for Classic_Jump (Speech.Jump)"},
        {"two lines saying one thing", "gui/AllText.txt", "Speech.Cheer\tWoo hoo!", "Speech.Cheer\tHup!",
         "both say \"Hup!\""},
        {"a bank's words for no line", "gui/AllText.txt", "Speech.Posh.Mistake\t", "Speech.Posh.Mistakes\t",
         "gui/AllText.txt: Speech.Posh.Mistakes is said by no voice's line"},
        {"a voice the engine lacks", "audio/Speech.txt", "Speaker = \"en-GB-x-rp+m1\";", "Speaker = \"xx-nowhere\";",
         "the speech engine has no voice xx-nowhere"},
    };
    for (const auto& c : cases)
    {
        std::string all;
        ASSERT_TRUE(GenerateChanged(c.pszFile, c.from, c.to, &all)) << c.pszRow;
        EXPECT_NE(all.find(c.pszError), std::string::npos) << c.pszRow << "\n" << all;
    }
}

// The generator's in-memory folder reads a written path under any case, as
// the game's file storage reads a root ("scripts:/scripts/equip/..." opens
// "Scripts/Equip/..."), and prefers the path written in the exact case.
TEST(MemoryFolderTest, AReadFindsTheWrittenPathIgnoringCase)
{
    QorPtr<DataGen::MemoryFolder> pFolder(new DataGen::MemoryFolder());
    for (const char* pszPath : {"commondata/Scripts/Equip/Bazooka.txt", "a/B.txt", "a/b.txt"})
    {
        IXStream* pStream = nullptr;
        ASSERT_EQ(pFolder->CreateStream(pszPath, kStreamOpenWrite, &pStream), S_OK);
        uint32_t nWritten = 0;
        ASSERT_EQ(pStream->Write(pszPath, static_cast<uint32_t>(std::strlen(pszPath)), &nWritten), S_OK);
        pStream->Release();
    }
    const struct
    {
        const char* pszRead;
        const char* pszWritten; // null: none opens
    } cases[] = {
        {"commondata/Scripts/Equip/Bazooka.txt", "commondata/Scripts/Equip/Bazooka.txt"},
        {"commondata/scripts/equip/bazooka.txt", "commondata/Scripts/Equip/Bazooka.txt"},
        {"COMMONDATA/SCRIPTS/EQUIP/BAZOOKA.TXT", "commondata/Scripts/Equip/Bazooka.txt"},
        {"a/B.txt", "a/B.txt"},
        {"a/b.txt", "a/b.txt"},
        {"commondata/Scripts/Equip/Grenade.txt", nullptr},
        {"commondata/Scripts/Equip", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszRead);
        IXStream* pStream = nullptr;
        const HRESULT hr = pFolder->OpenStream(c.pszRead, kStreamOpenRead, &pStream);
        if (!c.pszWritten)
        {
            EXPECT_EQ(hr, XE_STREAM_OPEN_FAILED);
            EXPECT_EQ(pStream, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        char acBytes[64] = {};
        uint32_t nRead = 0;
        EXPECT_EQ(pStream->Read(acBytes, sizeof(acBytes) - 1, &nRead), S_OK);
        pStream->Release();
        EXPECT_EQ(std::string(acBytes, nRead), c.pszWritten);
    }
}
