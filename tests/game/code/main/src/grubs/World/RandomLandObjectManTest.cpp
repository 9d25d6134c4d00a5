// Random land objects over a generated landscape with fixed landscape data:
// the list the data and the random counts make, spacing and indices, the
// round's lists, the spawn order, the previews and the logic draws.
// Payload drops and previews are recorded. Last, the generated data root's
// theme objects spawned from its list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LandGenTestSupport.h"
#include "RecordingMeshView.h"
#include "TestRootStorage.h"
#include "WorldTestSupport.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/World/SceneryMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// One recorded payload drop, filled by the two hooks that SetUp installs. Field order matters,
// because both hooks and the expected table in the fixed-records test fill it by position:
// equipment, kind, x, y, parameter. A barrel carries no kind or parameter, so its row reads -1, 0,
// x, y, 0.
struct Drop
{
    int32_t nEquip; // -1: the barrel drop
    uint32_t uKind;
    float x, y;
    uint8_t uParam;
};
// These logs sit at namespace scope because the preview factory is a plain function pointer and
// has no fixture to write to. The preview log must also outlive the previews, whose destructors
// still append to it.
std::vector<Drop> g_Drops;
std::vector<std::string> g_PreviewLog;
// The factory returns null for this exact name, so every slot using the name fails together:
// "3DBarrel" empties all four barrel slots.
std::string g_FailingPreview;

// Turns each call into one line of text, the name followed by the action, so tests can count exact
// strings. Construction and destruction are logged too, which makes a preview's lifetime visible
// without holding a pointer to it.
class RecordingPreview final : public LandObjectPreview
{
public:
    explicit RecordingPreview(std::string name) : m_Name(std::move(name)) { Log("create"); }
    ~RecordingPreview() override { Log("release"); }
    void SetPosition(const XVector3f& v) override
    {
        // Rounded to whole units so that the text can be compared exactly: 100.0 and 50.0 give "at
        // 100,50".
        Log("at " + std::to_string(int(std::lround(v.x))) + "," + std::to_string(int(std::lround(v.y))));
    }
    // std::to_string prints six decimals, so an angle of 0.25 reads "0.250000" in the expected
    // strings. The x part is left out of the log.
    void SetRotation(const XVector3f& v) override { Log("turn " + std::to_string(v.y) + "," + std::to_string(v.z)); }
    void SetScale(const XVector3f&) override {}
    void SetVisible(bool b) override { Log(b ? "show" : "hide"); }

private:
    void Log(const std::string& s) { g_PreviewLog.push_back(m_Name + " " + s); }
    std::string m_Name;
};

std::unique_ptr<LandObjectPreview> MakePreview(const char* pszName, const char* pszLayers)
{
    // EXPECT rather than ASSERT, since a fatal check cannot be used in a function that returns a
    // value.
    EXPECT_STREQ(pszLayers, "Main:Landscape,ForegroundShadow:Shadow");
    if (g_FailingPreview == pszName)
        return nullptr;
    return std::make_unique<RecordingPreview>(pszName);
}

// Counts whole entries, not prefixes: "3DLandMine hide" matches neither "3DLandMine show" nor
// another name's "hide".
size_t CountLog(const std::string& s)
{
    size_t n = 0;
    for (const std::string& e : g_PreviewLog)
        n += e == s;
    return n;
}

class RandomLandObjectManTest : public ::testing::Test
{
protected:
    // The order counts. Hooks, preview factory, landscape and landscape data are all in place
    // before the manager is created, because its Initialise may already make previews through the
    // factory.
    void SetUp() override
    {
        g_Drops.clear();
        g_PreviewLog.clear();
        g_FailingPreview.clear();
        RandomLandObjectHooks::StandInClear();
        RandomLandObjectHooks& h = RandomLandObjectMan::GetHooks();
        // With two alliances the valid sentry gun alliances are 0 and 1. The fixed-records test
        // uses 2 as the first value out of range.
        h.GetNumAlliances = [] { return uint32_t{2}; };
        // The coordinates are copied out during the call, so the record does not depend on how
        // long the caller's array lives.
        h.DropEquipmentPayload = [](int32_t e, uint32_t k, const float* p, uint8_t u) {
            g_Drops.push_back({e, k, p[0], p[1], u});
        };
        h.DropBarrel = [](const float* p) { g_Drops.push_back({-1, 0, p[0], p[1], 0}); };
        RandomLandObjectMan::SetPreviewFactory(&MakePreview);
        // A single-island landscape, on the generator test bed's own task
        // manager.
        WorldReleaseEngine();
        m_pWorld = std::make_unique<landgen_test::GenWorld>();
        EXPECT_GT(World().Generate(landgen_test::MakeData(0, 11), true, 11), 0);
        g_pPlacementLandData = &m_Data;
        m_pMan = NewMan();
    }
    // The manager goes first, while the landscape and its task manager still exist. The instance
    // check then shows that the fixture held the last reference. The data pointers are cleared
    // because m_Data dies with the fixture, and the hooks and factory are put back so that the
    // next test starts without them.
    void TearDown() override
    {
        m_pMan->Release();
        EXPECT_EQ(RandomLandObjectMan::GetInstance(), nullptr);
        g_pPlacementLandData = nullptr;
        g_LandData = nullptr;
        RandomLandObjectMan::ResetHooks();
        RandomLandObjectMan::SetPreviewFactory(nullptr);
        RandomLandObjectHooks::StandInClear();
        m_pWorld.reset();
    }
    landgen_test::GenWorld& World() { return *m_pWorld; }
    // Returns the manager with one reference owned by the caller, to be given back with Release.
    // The hooks in force at this moment decide whether Initialise makes previews, so a test that
    // changes them has to release the old manager and call this again.
    static RandomLandObjectMan* NewMan()
    {
        RandomLandObjectMan* p = QorNewTask<RandomLandObjectMan>();
        p->AddRef();
        p->Initialise();
        return p;
    }
    // The arguments are quantity levels, not counts: for mines, level 1 asks for 2 and level 3 for
    // 6. Level 0 asks for none.
    void Levels(uint32_t uMines, uint32_t uBarrels, uint32_t uObjects)
    {
        m_Data.SetMinesQuantity(uMines);
        m_Data.SetBarrelsQuantity(uBarrels);
        m_Data.SetPhysicsObjectsQuantity(uObjects);
    }
    // Returns copies in list order, so the result survives a later generation. Since fixed records
    // come before random ones of their kind, element 0 is the fixed object when there is one.
    std::vector<LandObjectSpawn> OfKind(uint32_t eKind) const
    {
        std::vector<LandObjectSpawn> out;
        for (const LandObjectSpawn& s : m_pMan->GetObjectList())
            if (s.m_eType == eKind)
                out.push_back(s);
        return out;
    }

    std::unique_ptr<landgen_test::GenWorld> m_pWorld;
    PreviewLandData m_Data;
    RandomLandObjectMan* m_pMan = nullptr;
    // Indexed by the seed itself. Seeds run from 1 to 20, hence 21 entries with entry 0 left
    // empty.
    std::vector<LandObjectSpawn> m_WithoutGun[21];
};
} // namespace

TEST_F(RandomLandObjectManTest, NoneLevelsAndNoFixedObjectsGiveAnEmptyListAndSpawnNothing)
{
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    m_pMan->GenerateObjectList();
    QorGetLogicRandState(auAfter);
    EXPECT_TRUE(m_pMan->GetObjectList().empty());
    // An empty list still counts as chosen. The flag is separate from the list's contents, and
    // finalising clears it again.
    EXPECT_TRUE(m_pMan->ArePositionsChosen());
    // Drawing nothing matters as much as placing nothing: a stray draw would shift every later
    // result taken from the logic random state.
    EXPECT_EQ(landgen_test::CountDraws(auBefore, auAfter), 0);
    m_pMan->FinaliseObjects();
    EXPECT_FALSE(m_pMan->ArePositionsChosen());
    for (uint32_t l = 0; l < uint32_t(LandObjectList::Num); ++l)
        EXPECT_EQ(RandomLandObjectHooks::StandInGetCount(LandObjectList(l)), 0u);
    m_pMan->SpawnMatchObjects();
    EXPECT_TRUE(g_Drops.empty());
}

TEST_F(RandomLandObjectManTest, FixedObjectsAreKeptBeyondTheRandomCountUpToTheCapacity)
{
    // Mines "few" (2) with three fixed: three, none at random.
    Levels(1, 0, 0);
    m_Data.SetNumMines(3);
    for (uint32_t i = 0; i < 3; ++i)
        m_Data.SetMinePosition(i, {100.0f + 10.0f * i, 50.0f});
    m_pMan->GenerateObjectList();
    ASSERT_EQ(m_pMan->GetObjectList().size(), 3u);
    // Mine i stands at 100 + 10 * i, so the x value tells which record was kept: index 2 is at
    // 120, and below, index 5 is at 150.
    EXPECT_FLOAT_EQ(m_pMan->GetObjectList()[2].m_vPos.x, 120.0f);

    // Eight fixed mines: the first six kept, the rest reported; "lots" (6)
    // leaves nothing to place.
    Levels(3, 0, 0);
    m_Data.SetNumMines(8);
    for (uint32_t i = 0; i < 8; ++i)
        m_Data.SetMinePosition(i, {100.0f + 10.0f * i, 50.0f});
    AssertCatcher reports;
    m_pMan->GenerateObjectList();
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Saw("Count <= size"));
    ASSERT_EQ(m_pMan->GetObjectList().size(), 6u);
    // The last entry is record 5, so the overflow cut off the end of the data rather than the
    // start.
    EXPECT_FLOAT_EQ(m_pMan->GetObjectList()[5].m_vPos.x, 150.0f);
    m_pMan->FinaliseObjects();
    // Still one report. Finalising wrote out the list already chosen; generating again would have
    // met the eight mines and reported a second time.
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_EQ(RandomLandObjectHooks::StandInGetCount(LandObjectList::Mines), 6u);
}

TEST_F(RandomLandObjectManTest, FixedRecordsCarryTheirParametersAndABadIndexIsDropped)
{
    // The records are set out of kind order, with mines last, so the ordered list checked below
    // cannot simply follow the order of these calls.
    m_Data.SetNumMagnets(1);
    m_Data.SetMagnetPosition(0, {200.0f, 60.0f});
    m_Data.SetMagnetPolarity(0, 1);
    m_Data.SetNumSentryGuns(2);
    m_Data.SetSentryGunPosition(0, {300.0f, 70.0f});
    m_Data.SetSentryGunAlliance(0, 1);
    m_Data.SetSentryGunPosition(1, {400.0f, 70.0f});
    m_Data.SetSentryGunAlliance(1, 2); // not below the two alliances
    m_Data.SetNumPhysicsObjects(2);
    m_Data.SetPhysicsObjectPosition(0, {500.0f, 80.0f});
    m_Data.SetPhysicsObjectMeshIndex(0, 5);
    m_Data.SetPhysicsObjectPosition(1, {600.0f, 80.0f});
    m_Data.SetPhysicsObjectMeshIndex(1, 4);
    m_Data.SetPhysicsObjectRotation(1, 0.5f);
    m_Data.SetNumPlugholes(1);
    m_Data.SetPlugholePosition(0, {650.0f, 90.0f});
    m_Data.SetNumBarrels(1);
    m_Data.SetBarrelPosition(0, {250.0f, 65.0f});
    m_Data.SetNumMines(1);
    m_Data.SetMinePosition(0, {150.0f, 55.0f});
    AssertCatcher reports;
    m_pMan->GenerateObjectList();
    // Two values are out of range but only one is reported. The mesh index 5 is reported and its
    // object dropped, while the alliance 2 is replaced by 255 without a report and its gun kept.
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Saw("NewSpawn.m_uParam < kNumPObjsPerTheme"));
    // Kinds in order 1 to 6, the index-5 object dropped.
    const std::vector<LandObjectSpawn>& list = m_pMan->GetObjectList();
    // Eight records went in: a mine, a barrel, a magnet, two physics objects, two sentry guns and
    // a plug hole. One physics object is dropped, which leaves seven.
    ASSERT_EQ(list.size(), 7u);
    const uint32_t auKinds[7] = {1, 2, 3, 4, 5, 5, 6};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(list[i].m_eType, auKinds[i]) << i;
    // Entry 2 is the magnet with its polarity, entry 3 the remaining physics object with mesh
    // index and angle, and entries 4 and 5 the sentry guns with their alliances.
    EXPECT_EQ(list[2].m_uParam, 1u);
    EXPECT_EQ(list[3].m_uParam, 4u);
    EXPECT_FLOAT_EQ(list[3].m_fAngle, 0.5f);
    EXPECT_EQ(list[4].m_uParam, 1u);
    EXPECT_EQ(list[5].m_uParam, 255u);

    // The round's lists, then the spawn order: mines, barrels, magnets,
    // sentry guns, plug holes, physics objects (no theme: reported, none).
    m_pMan->FinaliseObjects();
    EXPECT_EQ(RandomLandObjectHooks::StandInGetByte(LandObjectList::SentryGunAlliances, 1), 255);
    // The physics object was record 1 in the data but is entry 0 here, because the dropped record
    // leaves no gap.
    EXPECT_EQ(RandomLandObjectHooks::StandInGetByte(LandObjectList::PhysicsIndices, 0), 4);
    EXPECT_FLOAT_EQ(RandomLandObjectHooks::StandInGetAngle(0), 0.5f);
    // Cleared so that the count at the end covers the spawning alone and not the dropped object.
    reports.Clear();
    m_pMan->SpawnMatchObjects();
    // Seven entries give six drops: the physics object is spawned from the theme and does not pass
    // through the payload hooks.
    ASSERT_EQ(g_Drops.size(), 6u);
    const Drop expected[6] = {{25, 19, 150.0f, 55.0f, 0}, {-1, 0, 250.0f, 65.0f, 0},  {32, 25, 200.0f, 60.0f, 1},
                              {22, 16, 300.0f, 70.0f, 1}, {22, 16, 400.0f, 70.0f, 255}, {53, 36, 650.0f, 90.0f, 0}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(g_Drops[i].nEquip, expected[i].nEquip) << i;
        EXPECT_EQ(g_Drops[i].uKind, expected[i].uKind) << i;
        EXPECT_FLOAT_EQ(g_Drops[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(g_Drops[i].y, expected[i].y) << i;
        EXPECT_EQ(g_Drops[i].uParam, expected[i].uParam) << i;
    }
    EXPECT_GE(reports.Count(), 1u);
}

TEST_F(RandomLandObjectManTest, RandomObjectsKeepTheirSpacingAndStandOnTheSurface)
{
    const BaseLandscape& land = LandscapeMan::GetInstance()->GetLandscape();
    // Level 3 for all three kinds, so mines, barrels and physics objects compete for room in every
    // pass.
    Levels(3, 3, 3);
    // A sentry gun at x 1 keeps mines 55 away; one at x 0 takes no part in
    // the spacing test: the random objects are those without it.
    for (float fGunX : {-1.0f, 0.0f, 1.0f})
    {
        m_Data.SetNumSentryGuns(fGunX < 0.0f ? 0 : 1);
        if (fGunX >= 0.0f)
            m_Data.SetSentryGunPosition(0, {fGunX, 100.0f});
        for (uint32_t uSeed = 1; uSeed <= 20; ++uSeed)
        {
            // Seeding before each generation makes the passes comparable: the same seed starts all
            // three gun cases from the same random state.
            QorSeedLogicRand(uSeed);
            m_pMan->GenerateObjectList();
            std::vector<LandObjectSpawn> random;
            for (const LandObjectSpawn& s : m_pMan->GetObjectList())
                if (s.m_eType != kLandObject_SentryGun)
                    random.push_back(s);
            if (fGunX < 0.0f)
                m_WithoutGun[uSeed] = random;
            else if (fGunX == 0.0f)
            {
                // Fatal on purpose of the loop below, which indexes both lists with the same i.
                ASSERT_EQ(random.size(), m_WithoutGun[uSeed].size());
                for (size_t i = 0; i < random.size(); ++i)
                    EXPECT_EQ(random[i].m_vPos.x, m_WithoutGun[uSeed][i].m_vPos.x);
            }
            const std::vector<LandObjectSpawn> barrels = OfKind(kLandObject_Barrel);
            const std::vector<LandObjectSpawn> mines = OfKind(kLandObject_Mine);
            const std::vector<LandObjectSpawn> objects = OfKind(kLandObject_PhysicsObject);
            EXPECT_GE(mines.size(), 1u);
            // The upper bounds are what level 3 may place; fewer is accepted, as long as at least
            // one mine found a place.
            EXPECT_LE(mines.size(), 6u);
            EXPECT_LE(barrels.size(), 4u);
            EXPECT_LE(objects.size(), 3u);
            // Starting j at i + 1 visits each pair once and never measures a barrel against
            // itself. The distance is along x only, so height does not help two barrels to stand
            // closer.
            for (size_t i = 0; i < barrels.size(); ++i)
                for (size_t j = i + 1; j < barrels.size(); ++j)
                    EXPECT_GE(std::fabs(barrels[i].m_vPos.x - barrels[j].m_vPos.x), 18.0f);
            for (const LandObjectSpawn& m : mines)
            {
                for (const LandObjectSpawn& o : objects)
                    EXPECT_GE(std::fabs(m.m_vPos.x - o.m_vPos.x), 55.0f);
                if (fGunX > 0.0f)
                {
                    // Random points start at x 30, so without the gun a mine at 40 would be
                    // allowed. With the gun at 1 it is only 39 away, and the nearest allowed x is
                    // 56.
                    EXPECT_GE(std::fabs(m.m_vPos.x - fGunX), 55.0f);
                }
            }
            for (const LandObjectSpawn& s : random)
            {
                // On land: solid just below the point, in a column that is
                // neither empty nor full.
                EXPECT_TRUE(land.IsPointSolid(s.m_vPos.x, s.m_vPos.y - 1.0f)) << s.m_vPos.x << "," << s.m_vPos.y;
                // The world x is divided by the width of a pixel to give the landscape column.
                EXPECT_FALSE(land.IsColumnClear(int32_t(s.m_vPos.x / land.GetWorldPerPixelX())));
                EXPECT_GE(s.m_vPos.x, 30.0f);
                EXPECT_LT(s.m_vPos.x, 738.0f);
                EXPECT_EQ(s.m_vPos.z, 0.0f);
            }
        }
    }
}

TEST_F(RandomLandObjectManTest, RandomPhysicsObjectsNeverReuseAnIndex)
{
    Levels(0, 0, 3);
    m_Data.SetNumPhysicsObjects(1);
    // This x lies outside the 30 to 738 that random objects are held to in the spacing test, so
    // the fixed object is easy to tell from the random ones.
    m_Data.SetPhysicsObjectPosition(0, {-10.0f, 50.0f});
    m_Data.SetPhysicsObjectMeshIndex(0, 2);
    uint32_t uRandom = 0;
    for (uint32_t uSeed = 1; uSeed <= 30; ++uSeed)
    {
        QorSeedLogicRand(uSeed);
        m_pMan->GenerateObjectList();
        const std::vector<LandObjectSpawn> objects = OfKind(kLandObject_PhysicsObject);
        ASSERT_GE(objects.size(), 1u);
        EXPECT_EQ(objects[0].m_uParam, 2u);
        // One flag per mesh index, 0 to 4. The fixed object takes part, so its index 2 is marked
        // first and may not turn up again among the random ones. The fatal range check protects
        // the array access.
        bool abSeen[5] = {};
        for (const LandObjectSpawn& o : objects)
        {
            ASSERT_LT(o.m_uParam, 5u);
            EXPECT_FALSE(abSeen[o.m_uParam]);
            abSeen[o.m_uParam] = true;
            EXPECT_LE(std::fabs(o.m_fAngle), 1.2f);
        }
        // Subtracts the fixed object, which is in every list.
        uRandom += uint32_t(objects.size() - 1);
    }
    // More than 30 over 30 seeds means more than one random object per seed on average, so the
    // checks above cannot pass merely because nothing was placed.
    EXPECT_GT(uRandom, 30u);
}

TEST_F(RandomLandObjectManTest, FinaliseWritesThePreviewedListOrGeneratesFirst)
{
    Levels(2, 2, 2);
    QorSeedLogicRand(5);
    m_pMan->GenerateObjectList();
    // A copy, because the second half of the test generates into the same list again.
    const std::vector<LandObjectSpawn> previewed = m_pMan->GetObjectList();
    ASSERT_FALSE(previewed.empty());
    uint32_t auBefore[5], auAfter[5];
    // The state just after the generation. It serves twice: to show that finalising draws nothing,
    // and at the end as the state a fresh generation from seed 5 has to reach.
    QorGetLogicRandState(auBefore);
    m_pMan->FinaliseObjects();
    QorGetLogicRandState(auAfter);
    EXPECT_EQ(landgen_test::CountDraws(auBefore, auAfter), 0);
    uint32_t uMine = 0;
    for (const LandObjectSpawn& s : previewed)
        if (s.m_eType == kLandObject_Mine)
        {
            float af[2];
            // uMine counts only the mines met so far, since the previewed list mixes kinds while
            // the round's list holds mines alone.
            RandomLandObjectHooks::StandInGetPosition(LandObjectList::Mines, uMine++, af);
            // Compared exactly: the round must get the very position that was previewed, not one
            // worked out again.
            EXPECT_EQ(af[0], s.m_vPos.x);
            EXPECT_EQ(af[1], s.m_vPos.y);
        }
    EXPECT_EQ(RandomLandObjectHooks::StandInGetCount(LandObjectList::Mines), uMine);

    // Without a generation, the same draws as a generation of its own.
    QorSeedLogicRand(5);
    // The first finalise used up the chosen positions, so this one has to generate before it can
    // write.
    m_pMan->FinaliseObjects();
    QorGetLogicRandState(auAfter);
    ASSERT_EQ(m_pMan->GetObjectList().size(), previewed.size());
    for (size_t i = 0; i < previewed.size(); ++i)
        EXPECT_EQ(m_pMan->GetObjectList()[i].m_vPos.x, previewed[i].m_vPos.x);
    // Equal states mean that the same number of draws was made, not just that the positions agree.
    EXPECT_TRUE(std::equal(auBefore, auBefore + 5, auAfter));
}

TEST_F(RandomLandObjectManTest, TwoRunsMakeTheSameListWithTheSameNumberOfDraws)
{
    Levels(3, 3, 3);
    std::vector<LandObjectSpawn> lists[2];
    int32_t anDraws[2] = {};
    for (uint32_t r = 0; r < 2; ++r)
    {
        // Both runs start from the same seed. Any difference below would then come from state that
        // the manager carries over from the first run.
        QorSeedLogicRand(99);
        uint32_t auBefore[5], auAfter[5];
        QorGetLogicRandState(auBefore);
        m_pMan->GenerateObjectList();
        QorGetLogicRandState(auAfter);
        anDraws[r] = landgen_test::CountDraws(auBefore, auAfter);
        lists[r] = m_pMan->GetObjectList();
    }
    EXPECT_GT(anDraws[0], 13);
    EXPECT_EQ(anDraws[0], anDraws[1]);
    ASSERT_EQ(lists[0].size(), lists[1].size());
    for (size_t i = 0; i < lists[0].size(); ++i)
    {
        EXPECT_EQ(lists[0][i].m_eType, lists[1][i].m_eType);
        // Exact float comparison, because a list that is only nearly equal would not be a
        // repeatable result.
        EXPECT_EQ(lists[0][i].m_vPos.x, lists[1][i].m_vPos.x);
        EXPECT_EQ(lists[0][i].m_vPos.y, lists[1][i].m_vPos.y);
        EXPECT_EQ(lists[0][i].m_fAngle, lists[1][i].m_fAngle);
        EXPECT_EQ(lists[0][i].m_uParam, lists[1][i].m_uParam);
    }
}

TEST_F(RandomLandObjectManTest, PreviewsFollowTheListAndEmptySlotsAreSkipped)
{
    // A round without the generator screen has no previews: the updates
    // and hiding touch nothing.
    m_Data.SetNumMines(1);
    m_Data.SetMinePosition(0, {100.0f, 50.0f});
    m_pMan->GenerateObjectList();
    m_pMan->UpdateMinePreviews();
    m_pMan->HidePreviews();
    EXPECT_TRUE(g_PreviewLog.empty());
    m_pMan->Release();

    // With the screen: the barrels cannot be made (reported, slots empty).
    RandomLandObjectMan::GetHooks().IsGeneratorScreenRound = [] { return true; };
    g_FailingPreview = "3DBarrel";
    {
        AssertCatcher reports;
        m_pMan = NewMan();
        // One report for each of the four barrel slots: a failed preview does not stop the others
        // from being made.
        EXPECT_EQ(reports.Count(), 4u);
        EXPECT_TRUE(reports.Saw("Failed to mesh instance"));
    }
    EXPECT_EQ(CountLog("3DLandMine create"), 6u);
    // Every mine preview starts at the same point and hidden, until an update gives it a place
    // from the list.
    EXPECT_EQ(CountLog("3DLandMine at 384,240"), 6u);
    EXPECT_EQ(CountLog("3DLandMine hide"), 6u);
    EXPECT_EQ(CountLog("3DElectroMagnet turn -1.570796,0.000000"), 3u);
    EXPECT_EQ(CountLog("3DPlugholePayload create"), 3u);
    EXPECT_EQ(CountLog("FE_SentryGun create"), 3u);
    EXPECT_EQ(m_pMan->GetPreview(kLandObject_Barrel, 0), nullptr);
    // Physics object previews do not exist yet. Their names depend on the mesh index in the list,
    // so they are made by their own update below.
    EXPECT_EQ(m_pMan->GetPreview(kLandObject_PhysicsObject, 0), nullptr);

    m_Data.SetNumBarrels(1);
    m_Data.SetBarrelPosition(0, {300.0f, 60.0f});
    m_Data.SetNumPhysicsObjects(1);
    m_Data.SetPhysicsObjectPosition(0, {500.0f, 80.0f});
    m_Data.SetPhysicsObjectMeshIndex(0, 3);
    m_Data.SetPhysicsObjectRotation(0, 0.25f);
    m_pMan->GenerateObjectList();
    // Cleared after the creation entries, so that the counts below belong to the updates alone.
    g_PreviewLog.clear();
    m_pMan->UpdateMinePreviews();
    // One barrel is listed but all barrel slots are empty, so this call has to get past a null
    // preview.
    m_pMan->UpdateBarrelPreviews();
    EXPECT_EQ(CountLog("3DLandMine at 100,50"), 1u);
    EXPECT_EQ(CountLog("3DLandMine show"), 1u);
    // Six slots and one listed mine: one is shown and the other five are hidden.
    EXPECT_EQ(CountLog("3DLandMine hide"), 5u);
    {
        // No theme is loaded: its name is empty (reported).
        AssertCatcher noTheme;
        m_pMan->UpdatePhysicsObjectPreviews();
    }
    // The name is the theme's name, then "PhysObj", then the mesh index. With a theme loaded the
    // same index gives "MeadowPhysObj3".
    EXPECT_EQ(CountLog("PhysObj3 create"), 1u);
    EXPECT_EQ(CountLog("PhysObj3 at 500,80"), 1u);
    EXPECT_EQ(CountLog("PhysObj3 turn 0.000000,0.250000"), 1u);
    m_pMan->HidePreviews();
    EXPECT_EQ(CountLog("PhysObj3 hide"), 1u);
    // The sentry guns were not updated since the log was cleared, so all three entries come from
    // HidePreviews.
    EXPECT_EQ(CountLog("FE_SentryGun hide"), 3u);

    // The landscape generator's refresh reaches the manager.
    g_PreviewLog.clear();
    {
        AssertCatcher noTheme;
        m_Data.SetPhysicsObjectMeshIndex(0, 1);
        // This changes the list only. The preview for index 3 stays until the refresh below
        // replaces it.
        m_pMan->GenerateObjectList();
        PreviewLandData other = m_Data;
        other.SetTheme(m_Data.GetTheme() + 1);
        other.SetLoadedLandscape(false);
        LandGen::UpdateLandscape(&other, &m_Data);
        // Run to the end inside the block, while the local copy handed to the generator still
        // exists.
        World().RunToEnd();
    }
    EXPECT_EQ(CountLog("PhysObj1 create"), 1u);
    // The replaced preview is released as well, so a changed index does not leave the old object
    // behind.
    EXPECT_EQ(CountLog("PhysObj3 release"), 1u);

    // Finalising drops every preview.
    g_PreviewLog.clear();
    m_pMan->FinaliseObjects();
    EXPECT_EQ(CountLog("3DLandMine release"), 6u);
    // Starts at 1 because the kinds are numbered from 1.
    for (uint32_t k = 1; k < kLandObject_Num; ++k)
        EXPECT_EQ(m_pMan->GetPreview(k, 0), nullptr) << k;
}

namespace
{
// The generated data root's theme in play: its resource groups read from
// the root, the landscape data naming it, graphics and sounds left alone.
class GeneratedTheme final : public ThemeLandscapeSeam, public ThemeGraphics, public ThemeSoundSeam
{
public:
    bool HasLandData() override { return true; }
    bool IsDefaultData() override { return false; }
    // The theme is chosen by the hash of its name. The test first checks that ThemeMan resolves it
    // to "Meadow", since all object names below are built from that.
    uint32_t GetDataThemeHash() override { return Script::Token::CalcHash("Meadow"); }
    HRESULT LoadBundle(const char*) override { return S_OK; }
    HRESULT UnloadBundle(const char*) override { return S_OK; }
    void BindImage(const char*, const char*) override {}
    HRESULT AddUniformProxy(XUniformProxy*) override { return S_OK; }
    XUniformProxy* FindUniformProxy(const char*) override { return nullptr; }
    IXOglRenderContext* GetSharedScene() override { return nullptr; }
    void StartMusic(const char*, const char*) override {}
    void StopMusic() override {}
    void LoadThemeSounds(const char*, const char*, const char*) override {}
    void UnloadThemeSounds(const char*, const char*) override {}
};

class ThemeObjectsTest : public WorldFixture
{
protected:
    // The storage root comes before the group files, which are read through "root:/" paths, and
    // the theme seams are set before anything asks for the theme. The manager is made last, when
    // effects, scenery and physics are ready.
    void SetUp() override
    {
        WorldFixture::SetUp();
        const std::string root = QOR_DATA_ROOT;
        // Skipping leaves SetUp here, but TearDown still runs. It uses m_pRoot, which is not yet
        // set, to tell that there is nothing to undo.
        if (root.empty() || !std::filesystem::is_directory(root))
            GTEST_SKIP() << "this build generates no data root";
        m_pRoot = std::make_unique<TestRootStorage>(root);
        Script::Datum::Init();
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("root:/commondata/Scripts/", "Themes.txt");
        ResourceGroupMan::LoadGroupFile("root:/commondata/Scripts/", "physics/objectlibrary.txt");
        ThemeMan::Reset();
        ThemeMan::SetGraphics(&m_Theme);
        ThemeMan::SetSoundSeam(&m_Theme);
        ThemeMan::SetLandscapeSeam(&m_Theme);
        RecordingMeshes::Get().Clear();
        // The five names are registered so that the recorded meshes can be found when the theme's
        // objects ask for them.
        for (const char* psz : {"MeadowPhysObj0", "MeadowPhysObj1", "MeadowPhysObj2", "MeadowPhysObj3",
                                "MeadowPhysObj4"})
            RecordingMeshes::Get().Add(psz, RecordingMeshResource{});
        // Keeps the previous factory, which TearDown puts back.
        m_pOldMeshes = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        m_pGround = std::make_unique<PhysicsGround>();
        m_pEffects = QorNewTask<EffectsMan>();
        m_pEffects->AddRef();
        m_pEffects->Initialise();
        m_pScenery = QorNewTask<SceneryMan>();
        m_pScenery->AddRef();
        m_pTaskMan->AddChild(m_pTaskMan->GetRoot(), m_pScenery);
        m_pScenery->Initialise();
        RandomLandObjectHooks::StandInClear();
        RandomLandObjectMan::SetPreviewFactory(&MakePreview);
        g_PreviewLog.clear();
        m_pMan = QorNewTask<RandomLandObjectMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        if (m_pRoot)
        {
            m_pMan->Release();
            RandomLandObjectMan::SetPreviewFactory(nullptr);
            RandomLandObjectHooks::StandInClear();
            g_pPlacementLandData = nullptr;
            // Empties the task manager while scenery and effects are still referenced; only then
            // are those references given up.
            m_pTaskMan->Reset();
            m_pScenery->Release();
            m_pEffects->Shutdown();
            m_pEffects->Release();
            m_pGround.reset();
            BaseMesh::SetViewFactory(m_pOldMeshes);
            // Checked after the objects and their owners are gone, so a mesh still alive here was
            // leaked.
            EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
            // The seams point at m_Theme, a member of this fixture, and must not outlast it.
            ThemeMan::SetGraphics(nullptr);
            ThemeMan::SetSoundSeam(nullptr);
            ThemeMan::SetLandscapeSeam(nullptr);
            m_pGroups->Release();
            ThemeMan::Reset();
            Script::Datum::Term();
            m_pRoot.reset();
        }
        WorldFixture::TearDown();
    }

    GeneratedTheme m_Theme;
    std::unique_ptr<TestRootStorage> m_pRoot;
    ResourceGroupMan* m_pGroups = nullptr;
    MeshViewFactory m_pOldMeshes = nullptr;
    std::unique_ptr<PhysicsGround> m_pGround;
    EffectsMan* m_pEffects = nullptr;
    SceneryMan* m_pScenery = nullptr;
    RandomLandObjectMan* m_pMan = nullptr;
};
} // namespace

// The theme's five objects spawn from its list with their descriptors,
// contents and meshes; an index past the list is reported and spawns
// nothing; a listed object reaches play through the round's lists, and its
// preview is named after the theme.
TEST_F(ThemeObjectsTest, TheGeneratedThemesObjectsSpawnFromItsList)
{
    ASSERT_STREQ(ThemeMan::GetThemeName(), "Meadow");
    {
        // The theme's objects are not in the object library: looking there
        // first is no fault, so nothing is reported.
        AssertCatcher reports;
        for (uint32_t i = 0; i < 5; ++i)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "MeadowPhysObj%u", i);
            const AvatarDescriptor* p = m_pGround->Physics().LoadDescriptor(szName);
            ASSERT_NE(p, nullptr) << szName;
            EXPECT_EQ(p->m_Name, szName);
        }
        // A library object still comes from the library.
        const AvatarDescriptor* pBarrel = m_pGround->Physics().LoadDescriptor("Barrel");
        ASSERT_NE(pBarrel, nullptr);
        EXPECT_EQ(pBarrel->m_Name, "Barrel");
        // Has to run before the lookup of the unknown name, which adds a report of its own. Each
        // report is printed as a separate failure, so its text is shown.
        for (const std::string& strReport : reports.Reports())
            ADD_FAILURE() << strReport;
        // A name neither holds is reported once, as missing from the theme.
        EXPECT_EQ(m_pGround->Physics().LoadDescriptor("NoSuchObject"), nullptr);
        // Comparing the whole list also proves that the failed lookup made exactly one report.
        EXPECT_EQ(reports.Expressions(), std::vector<std::string>{"pChild != 0"});
    }
    const uint32_t auContents[5] = {PhysicsObject::kContents_Empty, PhysicsObject::kContents_Fire,
                                    PhysicsObject::kContents_Water, PhysicsObject::kContents_Empty,
                                    PhysicsObject::kContents_Poison};
    for (uint32_t i = 0; i < 5; ++i)
    {
        const float afXY[2] = {100.0f + 120.0f * float(i), 200.0f};
        m_pMan->SpawnThemePhysicsObject(afXY, i, 0.25f);
        // Slots are filled in order from 0, so object i is found in slot i.
        PhysicsObject* p = m_pScenery->GetSlot(i);
        ASSERT_TRUE(p && p->IsEnabled()) << i;
        ASSERT_NE(p->GetDescriptor(), nullptr) << i;
        EXPECT_EQ(p->GetDescriptor()->m_Name, "MeadowPhysObj" + std::to_string(i));
        EXPECT_EQ(p->GetData().eContents, auContents[i]) << i;
        EXPECT_NE(p->GetMesh(), nullptr) << i;
    }
    // One bit per slot in use: five objects in slots 0 to 4 give binary 11111, which is 0x1F.
    EXPECT_EQ(m_pScenery->GetInUse(), 0x1F);
    {
        AssertCatcher reports;
        const float afXY[2] = {50.0f, 200.0f};
        // Valid indices are 0 to 4, so 5 is the first one past the list. The unchanged mask below
        // shows that no slot was taken.
        m_pMan->SpawnThemePhysicsObject(afXY, 5, 0.0f);
        EXPECT_TRUE(reports.Saw("(0 <= Index) && (Index < GetCount())"));
    }
    EXPECT_EQ(m_pScenery->GetInUse(), 0x1F);

    // Listed by the landscape data: through the round's lists into play.
    PreviewLandData data;
    data.SetNumPhysicsObjects(1);
    data.SetPhysicsObjectPosition(0, {400.0f, 250.0f});
    data.SetPhysicsObjectMeshIndex(0, 3);
    data.SetPhysicsObjectRotation(0, -0.5f);
    g_pPlacementLandData = &data;
    m_pMan->GenerateObjectList();
    m_pMan->UpdatePhysicsObjectPreviews();
    EXPECT_EQ(CountLog("MeadowPhysObj3 create"), 1u);
    m_pMan->FinaliseObjects();
    EXPECT_EQ(CountLog("MeadowPhysObj3 release"), 1u);
    m_pMan->SpawnMatchObjects();
    // Slots 0 to 4 still hold the objects spawned above, so the listed one gets the next slot, 5.
    PhysicsObject* p = m_pScenery->GetSlot(5);
    ASSERT_TRUE(p && p->IsEnabled());
    EXPECT_EQ(p->GetDescriptor()->m_Name, "MeadowPhysObj3");
    EXPECT_NEAR(p->GetAvatar().GetPosition().x, 400.0f, 0.001f);
}
