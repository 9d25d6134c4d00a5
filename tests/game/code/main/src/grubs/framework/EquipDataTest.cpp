// The equipment tweak data: the 61 item files merged with the defaults, the
// counted loads, the tweak cache's numbering and the row names.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkTestSupport.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

namespace
{
using Script::Datum;

// The number of entries matters to the tests: Payload's four are counted after the merge, and
// Poser's two are part of the live datum count after the last release.
const char kEquipDefaults[] =
    "Defaults =\n{\n    CanHoldInFall = true;\n"
    "    Payload =\n    {\n        Mass = 1.0;\n        GravityFactor = 1.0;\n        WindFactor = 0.5;\n"
    "        Inner =\n        {\n            Deep = 4;\n        }\n    }\n"
    "    Gadget =\n    {\n        MinShotPower = 0.1;\n    }\n"
    "    Poser =\n    {\n        Speed = 3;\n        Blend = 0.5;\n    }\n}\n";

// Gives each test a temporary script tree with the defaults and one file per equipment index, and
// checks at the end that no datum was left alive.
class EquipDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Datum::Init();
        // Taken after Init, so that whatever Init creates belongs to the baseline TearDown
        // compares with.
        m_nLive = Datum::GetLiveCount();
        m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
        // Written under other letter cases than the loader asks for.
        m_Dir.Write("Scripts/Equip/Defaults.txt", kEquipDefaults);
        // Every index gets a file, the padding rows too, because a missing one is reported during
        // the load. Items 1 and 44 are then written again with entries of their own in place of
        // Own.
        for (int32_t i = 0; i < kEquip_Max; ++i)
            WriteItem(i, "    Own = " + std::to_string(i) + ";\n");
        WriteItem(1, "    Payload =\n    {\n        Mass = 2.5;\n    }\n"
                     "    Poser =\n    {\n        Name = First;\n    }\n"
                     "    Poser =\n    {\n        Name = Second;\n        Speed = 9;\n    }\n");
        WriteItem(44, "    Marker = Picked;\n");
    }
    void TearDown() override
    {
        // Loads are counted and a test may end with none, one or several outstanding, so this
        // releases until item 0 is gone.
        while (EquipData::GetDatum(0))
            EquipData::Release();
        // The cache still holds the poser sections after the last data release. It has to let go
        // of them before the live count is compared, and the comparison has to come before Term.
        TweakCache::Release();
        delete m_pStorage;
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
    }
    // The entries go inside a table called Item in every file; only the file name tells which item
    // it is.
    void WriteItem(int32_t i, const std::string& entries)
    {
        m_Dir.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                    "Item =\n{\n" + entries + "}\n");
    }

    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    int32_t m_nLive = 0;
};
} // namespace

TEST(EquipEnumTest, RowNamesInIndexOrder)
{
    // Valid rows run from 0 to 60. The indices just outside, -1 and 61, give a fixed text instead
    // of a null pointer.
    struct Case
    {
        int32_t nIndex;
        const char* pszName;
    } cases[] = {{0, "Nothing"},       {1, "Bazooka"},          {17, "PADDING1"},       {18, "PADDING2"},
                 {19, "NapalmStrike"}, {44, "GrubSelect"},      {45, "PADDING3"},       {47, "PADDING4"},
                 {60, "StickUp"},      {-1, "[unknown equip]"}, {61, "[unknown equip]"}};
    for (const Case& c : cases)
        EXPECT_STREQ(EquipEnum::GetEquipName(c.nIndex), c.pszName) << c.nIndex;
}

TEST_F(EquipDataTest, ItemsKeepTheirOwnEntriesAndTakeTheRestFromTheDefaults)
{
    EquipData::Load();
    Datum* pBazooka = EquipData::GetDatum(1);
    ASSERT_NE(pBazooka, nullptr);
    // The table in the file is called Item, so this name was set from the equipment index while
    // loading.
    EXPECT_STREQ(pBazooka->GetName().GetText(), "Bazooka");
    float f = 0.0f;
    // Mass is in both files and the item's 2.5 wins over the default 1.0. The item's Payload lacks
    // the other entries and gains them, the nested Inner table included.
    EXPECT_EQ(Script::ToNumber(pBazooka, "Payload.Mass", &f), S_OK);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(Script::ToNumber(pBazooka, "Payload.GravityFactor", &f), S_OK);
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_EQ(Script::ToNumber(pBazooka, "Payload.WindFactor", &f), S_OK);
    EXPECT_FLOAT_EQ(f, 0.5f);
    uint32_t n = 0;
    EXPECT_EQ(Script::ToNumber(pBazooka, "Payload.Inner.Deep", &n), S_OK);
    EXPECT_EQ(n, 4u);
    // Mass, GravityFactor, WindFactor and Inner: the default Mass was not added beside the item's
    // own.
    EXPECT_EQ(pBazooka->Find("Payload")->GetCount(), 4);
    // Both posers get the defaults' poser entries; their own stay.
    uint32_t nCursor = 0, nPosers = 0;
    // The cursor starts at 0 and FindNext moves it on, which is how two sections of the same name
    // are both reached. First has no Speed and takes 3, Second keeps its 9.
    while (Datum* pPoser = pBazooka->FindNext("Poser", &nCursor))
    {
        ++nPosers;
        EXPECT_EQ(Script::ToNumber(pPoser, "Blend", &f), S_OK);
        EXPECT_FLOAT_EQ(f, 0.5f);
        EXPECT_EQ(Script::ToNumber(pPoser, "Speed", &n), S_OK);
        EXPECT_EQ(n, nPosers == 1 ? 3u : 9u);
    }
    EXPECT_EQ(nPosers, 2u);
    // What an item lacks entirely is the defaults' own node, shared.
    Datum* pGrenade = EquipData::GetDatum(3);
    ASSERT_NE(pGrenade, nullptr);
    // The same pointer, not just equal contents, so a change made through one item would show in
    // the others that lack a Gadget.
    EXPECT_EQ(pGrenade->Find("Gadget"), pBazooka->Find("Gadget"));
    EXPECT_EQ(Script::ToNumber(pGrenade, "Own", &n), S_OK);
    EXPECT_EQ(n, 3u);
    bool b = false;
    EXPECT_EQ(Script::ToBool(pGrenade, "CanHoldInFall", &b), S_OK);
    EXPECT_TRUE(b);
    // Index 44 is read from the "GrubSelect" file.
    const char* pszMarker = nullptr;
    EXPECT_EQ(Script::AsText(EquipData::GetDatum(44), "Marker", &pszMarker), S_OK);
    EXPECT_STREQ(pszMarker, "Picked");
    EXPECT_STREQ(EquipData::GetDatum(44)->GetName().GetText(), "GrubSelect");
}

TEST_F(EquipDataTest, TheTweakCacheNumbersEachItemAndThenItsPosers)
{
    EquipData::Load();
    uint32_t nHandle = TweakCache::GetHandle(EquipData::GetDatum(0));
    ASSERT_NE(nHandle, 0u);
    // Handles run on without gaps. With item 0 at h, its poser is h + 1, item 1 is h + 2, its two
    // posers h + 3 and h + 4, and item 2 is h + 5. The defaults' poser is shared by the items
    // without their own, yet takes a new handle for each of them.
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        const Datum* pItem = EquipData::GetDatum(i);
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(TweakCache::GetDatum(nHandle++), pItem) << i;
        uint32_t nCursor = 0;
        while (const Datum* pPoser = pItem->FindNext("Poser", &nCursor))
            EXPECT_EQ(TweakCache::GetDatum(nHandle++), pPoser) << i;
    }
    // The items leave the cache at the last release; their posers stay.
    // Held here too, so it outlives its last entry in the cache.
    Datum* pPoser = EquipData::GetDatum(1)->Find("Poser");
    pPoser->AddRef();
    // Both handles are fetched while the data is loaded, as the item can no longer be reached
    // through EquipData after the release.
    uint32_t nItem = TweakCache::GetHandle(EquipData::GetDatum(1));
    uint32_t nPoser = TweakCache::GetHandle(pPoser);
    EquipData::Release();
    AssertCatcher asserts;
    EXPECT_EQ(TweakCache::GetDatum(nItem), nullptr);
    EXPECT_TRUE(asserts.Saw("Result == H2dMap::kResult_Success"));
    EXPECT_EQ(TweakCache::GetDatum(nPoser), pPoser);
    // Unregister answers 0 when it removes an entry and 2 when there is none, which also holds
    // once the cache itself has been released.
    EXPECT_EQ(TweakCache::Unregister(pPoser), 0);
    EXPECT_EQ(TweakCache::Unregister(pPoser), 2);
    EXPECT_EQ(TweakCache::GetHandle(pPoser), 0u);
    EXPECT_TRUE(asserts.Saw("Result == D2hMap::kResult_Success"));
    TweakCache::Release();
    EXPECT_EQ(TweakCache::Unregister(pPoser), 2);
    // Gives back the reference taken above; otherwise the live count in TearDown would not match.
    pPoser->Release();
}

TEST_F(EquipDataTest, LoadsAreCountedAndTheLastReleaseFreesTheData)
{
    EquipData::Release(); // nothing loaded: nothing happens
    EquipData::Load();
    int32_t nLoaded = Datum::GetLiveCount();
    EXPECT_GT(nLoaded, m_nLive);
    EquipData::Load();
    // The second load only raises the count and creates no datum, so the first release below must
    // leave everything in place.
    EXPECT_EQ(Datum::GetLiveCount(), nLoaded);
    EquipData::Release();
    EXPECT_NE(EquipData::GetDatum(60), nullptr);
    EXPECT_EQ(Datum::GetLiveCount(), nLoaded);
    EquipData::Release();
    for (int32_t i = 0; i < kEquip_Max; ++i)
        EXPECT_EQ(EquipData::GetDatum(i), nullptr);
    // Only the poser sections the cache still names are alive: the
    // defaults' poser and its two entries, and the item's two posers with
    // their own entries.
    EXPECT_EQ(Datum::GetLiveCount(), m_nLive + 3 + 2 + 3);
    // The shared entries merged into the item's posers are the defaults' own nodes and add nothing
    // to the sum, which comes to 8. The cache held the last references to them.
    TweakCache::Release();
    EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
    // Loaded again from the files after a full release.
    EquipData::Load();
    // Left loaded on purpose; TearDown does the release.
    EXPECT_NE(EquipData::GetDatum(1), nullptr);
}

TEST_F(EquipDataTest, MissingFilesAndIndicesOutsideTheTableAreReported)
{
    std::filesystem::remove(m_Dir.Path() / "Scripts/Equip/PADDING3.txt");
    AssertCatcher asserts;
    EquipData::Load();
    EXPECT_TRUE(asserts.Saw("g_Data[EquipID] != 0"));
    // One report for the one missing file. Its slot, 45, stays null and the load carries on with
    // 46.
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_EQ(EquipData::GetDatum(45), nullptr);
    EXPECT_NE(EquipData::GetDatum(46), nullptr);
    asserts.Clear();
    EXPECT_EQ(EquipData::GetDatum(-1), nullptr);
    EXPECT_EQ(EquipData::GetDatum(61), nullptr);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
    // Without this release the next Load would only raise the count and never read the files
    // again.
    EquipData::Release();

    // Without the defaults the items load as they are.
    std::filesystem::remove(m_Dir.Path() / "Scripts/Equip/Defaults.txt");
    asserts.Clear();
    EquipData::Load();
    EXPECT_TRUE(asserts.Saw("pDefaults != 0"));
    ASSERT_NE(EquipData::GetDatum(3), nullptr);
    // Just the item's own entry, Own, with nothing merged in.
    EXPECT_EQ(EquipData::GetDatum(3)->GetCount(), 1);
}
