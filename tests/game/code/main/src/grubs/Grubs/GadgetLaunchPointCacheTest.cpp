// The launch-point cache: look-ups along the aim table, entries of one
// sample and of none, the file round trip, bad files refused whole, a save
// cut short by a full disk, and the data root's cache.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/Grubs/GadgetLaunchPointCache.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

using Sample = GadgetLaunchPointCache::Sample;

namespace
{
// 91 samples whose values tell their index: direction (i, -i), offset
// (10 + i, 2 * i).
std::vector<Sample> AimTable()
{
    std::vector<Sample> samples;
    for (uint32_t i = 0; i < GadgetLaunchPointCache::kAimSamples; ++i)
    {
        const float f = static_cast<float>(i);
        samples.push_back({f, -f, 10.0f + f, 2.0f * f});
    }
    return samples;
}

// Two classes: item 0 aimed, item 1 a single offset, the rest empty.
void Fill(GadgetLaunchPointCache& rCache)
{
    rCache.SetMaxEquips(61);
    const uint32_t a = rCache.FindOrAddClass(0x1234u);
    const uint32_t b = rCache.FindOrAddClass(0xBEEFu);
    rCache.SetEquip(a, 0, AimTable());
    rCache.SetEquip(a, 1, {{0.0f, 1.0f, 3.5f, -4.25f}});
    rCache.SetEquip(b, 60, AimTable());
}

struct Point
{
    float o[3];
    float d[3];
};

Point Look(const GadgetLaunchPointCache& rCache, uint32_t uRow, uint32_t uItem, float f)
{
    Point p;
    std::memset(&p, 0x7F, sizeof(p)); // every field must be written
    rCache.GetLaunchPoint(uRow, uItem, f, p.o, p.d);
    return p;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

struct Le
{
    std::vector<uint8_t> b;
    Le& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Le& Entry(uint32_t n)
    {
        U32(n);
        b.resize(b.size() + n * 16u, 0);
        return *this;
    }
};
} // namespace

TEST(GadgetLaunchPointCacheTest, AimFractionsPickPointsAlongTheTable)
{
    GadgetLaunchPointCache cache;
    Fill(cache);
    struct Case
    {
        float f;
        float fAt; // the (fractional) sample index answered
    };
    const Case kCases[] = {{0.0f, 0.0f},   {1.0f, 90.0f}, {-1.0f, 90.0f}, {0.5f, 45.0f}, {-0.5f, 45.0f},
                           {0.25f, 22.5f}, {1.0f / 90.0f * 3.25f, 3.25f},   {1.5f, 90.0f}, {-7.0f, 90.0f}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.f);
        const Point p = Look(cache, 0, 0, c.f);
        EXPECT_NEAR(p.o[0], 10.0f + c.fAt, 1e-4f);
        EXPECT_NEAR(p.o[1], 2.0f * c.fAt, 1e-4f);
        EXPECT_EQ(p.o[2], 0.0f);
        EXPECT_NEAR(p.d[0], c.fAt, 1e-4f);
        EXPECT_NEAR(p.d[1], -c.fAt, 1e-4f);
        EXPECT_EQ(p.d[2], 0.0f);
    }
    // The table's ends exactly.
    EXPECT_EQ(Look(cache, 0, 0, 0.0f).o[0], 10.0f);
    EXPECT_EQ(Look(cache, 0, 0, 1.0f).o[0], 100.0f);
    EXPECT_EQ(Look(cache, 0, 0, 0.5f).o[0], 55.0f);
}

TEST(GadgetLaunchPointCacheTest, SingleSampleAndEmptyEntries)
{
    GadgetLaunchPointCache cache;
    Fill(cache);
    for (float f : {0.0f, 0.3f, -1.0f, 4.0f})
    {
        const Point p = Look(cache, 0, 1, f);
        EXPECT_EQ(p.o[0], 3.5f);
        EXPECT_EQ(p.o[1], -4.25f);
        EXPECT_EQ(p.o[2], 0.0f);
        EXPECT_EQ(p.d[0], 0.0f);
        EXPECT_EQ(p.d[1], 0.0f);
        EXPECT_EQ(p.d[2], 0.0f);
    }
    // A class not in the table gets a new row of empty entries answering zeros.
    bool bAdded = false;
    const uint32_t uRow = cache.FindOrAddClass(0x5555u, &bAdded);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(uRow, 2u);
    EXPECT_EQ(cache.FindOrAddClass(0xBEEFu, &bAdded), 1u);
    EXPECT_FALSE(bAdded);
    ASSERT_EQ(cache.GetRow(uRow).m_Equips.size(), 61u);
    for (uint32_t e = 0; e < 61; ++e)
    {
        const Point p = Look(cache, uRow, e, 0.5f);
        EXPECT_EQ(p.o[0], 0.0f);
        EXPECT_EQ(p.o[1], 0.0f);
        EXPECT_EQ(p.d[0], 0.0f);
        EXPECT_EQ(p.d[1], 0.0f);
    }
    // The direction is optional; the offset is not; items stay below the count.
    float afOffset[3];
    cache.GetLaunchPoint(0, 0, 0.5f, afOffset, nullptr);
    EXPECT_EQ(afOffset[0], 55.0f);
    AssertCatcher catcher;
    cache.GetLaunchPoint(0, 61, 0.5f, afOffset, nullptr);
    EXPECT_TRUE(catcher.Saw("uEquipIndex < m_uMaxEquips"));
    cache.GetLaunchPoint(0, 0, 0.5f, nullptr, nullptr);
    EXPECT_TRUE(catcher.Saw("pLaunchOffset != 0"));
}

TEST(GadgetLaunchPointCacheTest, SaveAndLoadRestoreEveryBit)
{
    TempDir dir;
    const std::string path = dir.File("WeaponCache.aim");
    GadgetLaunchPointCache saved;
    Fill(saved);
    // Bit patterns a float conversion would not keep.
    std::vector<Sample> odd = AimTable();
    const uint32_t uNaN = 0x7FC01234u, uDenormal = 0x00000001u;
    std::memcpy(&odd[5].m_DirX, &uNaN, 4);
    std::memcpy(&odd[6].m_OffsetY, &uDenormal, 4);
    odd[7].m_DirY = -0.0f;
    saved.SetEquip(1, 2, odd);
    ASSERT_EQ(saved.Save(path.c_str()), S_OK);
    const std::string onDisk = dir.Read("WeaponCache.aim");
    // max equips, classes, 2 rows of hash and count, 122 entry counts,
    // 91 + 1 + 91 + 91 samples.
    EXPECT_EQ(onDisk.size(), 8u + 2u * 8u + 122u * 4u + 274u * 16u);
    EXPECT_EQ(onDisk, Bytes(saved.Serialise()));

    GadgetLaunchPointCache loaded;
    loaded.SetMaxEquips(61);
    loaded.FindOrAddClass(0x9999u);
    ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
    EXPECT_EQ(loaded.GetMaxEquips(), 61u);
    ASSERT_EQ(loaded.GetRowCount(), 2u);
    EXPECT_EQ(loaded.GetRow(0).m_uClassHash, 0x1234u);
    EXPECT_EQ(loaded.GetRow(1).m_uClassHash, 0xBEEFu);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t e = 0; e < 61; ++e)
        {
            const auto& a = saved.GetRow(r).m_Equips[e];
            const auto& b = loaded.GetRow(r).m_Equips[e];
            ASSERT_EQ(a.size(), b.size()) << r << "/" << e;
            // An empty entry has no storage to compare (and memcmp takes no null).
            if (!a.empty())
            {
                EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)), 0) << r << "/" << e;
            }
        }
    EXPECT_EQ(Bytes(loaded.Serialise()), onDisk);

    // A missing file gives the storage's error and keeps the rows.
    EXPECT_TRUE(XFAILED(loaded.Load(dir.File("missing.aim").c_str())));
    EXPECT_EQ(loaded.GetRowCount(), 2u);
}

TEST(GadgetLaunchPointCacheTest, BadFilesAreRefusedWhole)
{
    const auto Good = [](uint32_t uClasses) {
        Le f;
        f.U32(61).U32(uClasses);
        for (uint32_t c = 0; c < uClasses; ++c)
        {
            f.U32(c + 1).U32(61).Entry(91).Entry(1);
            for (int e = 2; e < 61; ++e)
                f.Entry(0);
        }
        return f.b;
    };
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"short header", {61, 0, 0}});
    std::vector<uint8_t> cut = Good(2);
    cut.resize(cut.size() - 5);
    cases.push_back({"cut short", cut});
    std::vector<uint8_t> trailing = Good(1);
    trailing.push_back(0);
    cases.push_back({"trailing bytes", trailing});
    std::vector<uint8_t> sixty = Good(1);
    sixty[0] = 60;
    cases.push_back({"max equips 60", sixty});
    cases.push_back({"class count too large", Le().U32(61).U32(0x40000000u).b});
    std::vector<uint8_t> rowCount = Good(1);
    rowCount[12] = 62;
    cases.push_back({"row entry count not 61", rowCount});
    Le two;
    two.U32(61).U32(1).U32(7).U32(61).Entry(2);
    for (int e = 1; e < 61; ++e)
        two.Entry(0);
    cases.push_back({"n = 2", two.b});
    Le huge;
    huge.U32(61).U32(1).U32(7).U32(61).U32(0xFFFFFFFFu);
    cases.push_back({"sample count too large", huge.b});

    GadgetLaunchPointCache good;
    ASSERT_EQ(good.LoadFromBytes(Good(3).data(), static_cast<uint32_t>(Good(3).size())), S_OK);
    EXPECT_EQ(good.GetRowCount(), 3u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        GadgetLaunchPointCache cache;
        Fill(cache);
        const std::string before = Bytes(cache.Serialise());
        AssertCatcher catcher;
        EXPECT_EQ(cache.LoadFromBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), E_FAIL);
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(Bytes(cache.Serialise()), before);
    }
}

TEST(GadgetLaunchPointCacheTest, ASaveCutShortByAFullDiskLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir.File("WeaponCache.aim");
    GadgetLaunchPointCache small;
    small.SetMaxEquips(61);
    small.FindOrAddClass(1);
    ASSERT_EQ(small.Save(path.c_str()), S_OK);
    const std::string old = dir.Read("WeaponCache.aim");

    // Enough rows to pass the file-size limit.
    GadgetLaunchPointCache big;
    big.SetMaxEquips(61);
    for (uint32_t c = 0; c < 16; ++c)
    {
        const uint32_t uRow = big.FindOrAddClass(c + 100);
        for (uint32_t e = 0; e < 61; ++e)
            big.SetEquip(uRow, e, AimTable());
    }
    rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = limit;
    tight.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const HRESULT hr = big.Save(path.c_str());
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_TRUE(XFAILED(hr));
    EXPECT_EQ(dir.Read("WeaponCache.aim"), old);
    GadgetLaunchPointCache loaded;
    EXPECT_EQ(loaded.Load(path.c_str()), S_OK);
    EXPECT_EQ(loaded.GetRowCount(), 1u);
}

// The data root's cache, read through the loader, as the launch-point
// table of the data generator gives it: every class's bazooka leaves from
// the muzzle of a tube that turns about (3, 5), straight up at f = 0, level
// at 0.5 and straight down at 1; the grenade's throw turns about (2, 6);
// the dynamite, held without aiming, answers (3, 5) and no direction; an
// item that launches nothing answers zeros; and every item that launches
// has its entry.
TEST(GadgetLaunchPointCacheTest, TheDataRootHoldsTheRigsLaunchPoints)
{
    AssertCatcher catcher;
    GadgetLaunchPointCache cache;
    ASSERT_EQ(cache.Load((std::string(QOR_DATA_ROOT) + "/commondata/WeaponCache.aim").c_str()), S_OK);
    ASSERT_EQ(cache.GetRowCount(), 4u);
    struct Case
    {
        int32_t nEquip;
        float f;
        float afOffset[2];
        float afDirection[2];
    };
    const Case cases[] = {
        {kEquip_Bazooka, 0.0f, {3.0f, 11.0f}, {0.0f, 1.0f}},
        {kEquip_Bazooka, 0.5f, {9.0f, 5.0f}, {1.0f, 0.0f}},
        {kEquip_Bazooka, -0.5f, {9.0f, 5.0f}, {1.0f, 0.0f}},
        {kEquip_Bazooka, 1.0f, {3.0f, -1.0f}, {0.0f, -1.0f}},
        {kEquip_Dynamite, 0.3f, {3.0f, 5.0f}, {0.0f, 0.0f}},
        {kEquip_Grenade, 0.5f, {6.0f, 6.0f}, {1.0f, 0.0f}},
        {kEquip_BaseballBat, 0.5f, {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (uint32_t uRow = 0; uRow < cache.GetRowCount(); ++uRow)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "row " << uRow << " item " << c.nEquip << " f " << c.f);
            float afOffset[3] = {-1.0f, -1.0f, -1.0f};
            float afDirection[3] = {-1.0f, -1.0f, -1.0f};
            cache.GetLaunchPoint(uRow, static_cast<uint32_t>(c.nEquip), c.f, afOffset, afDirection);
            EXPECT_NEAR(afOffset[0], c.afOffset[0], 1e-4f);
            EXPECT_NEAR(afOffset[1], c.afOffset[1], 1e-4f);
            EXPECT_EQ(afOffset[2], 0.0f);
            EXPECT_NEAR(afDirection[0], c.afDirection[0], 1e-4f);
            EXPECT_NEAR(afDirection[1], c.afDirection[1], 1e-4f);
            EXPECT_EQ(afDirection[2], 0.0f);
        }
        // Every sample lies on the muzzle's circle about the locator, with a
        // unit direction pointing away from its centre (the engine turns
        // nodes by its sine table: a few thousandths off).
        for (int32_t e = 0; e < kEquip_Max; ++e)
            EXPECT_EQ(!cache.GetRow(uRow).m_Equips[static_cast<size_t>(e)].empty(), EquipEnum::Launches(e))
                << EquipEnum::GetEquipName(e);
        const std::vector<Sample>& rAimed = cache.GetRow(uRow).m_Equips[kEquip_Bazooka];
        ASSERT_EQ(rAimed.size(), GadgetLaunchPointCache::kAimSamples);
        for (const Sample& s : rAimed)
        {
            const float dx = s.m_OffsetX - 3.0f, dy = s.m_OffsetY - 5.0f;
            EXPECT_NEAR(dx * dx + dy * dy, 36.0f, 0.1f);
            EXPECT_NEAR(s.m_DirX * s.m_DirX + s.m_DirY * s.m_DirY, 1.0f, 1e-3f);
            EXPECT_NEAR(s.m_DirX * 6.0f, dx, 0.05f);
            EXPECT_NEAR(s.m_DirY * 6.0f, dy, 0.05f);
        }
    }
    EXPECT_EQ(catcher.Count(), 0u);
}
