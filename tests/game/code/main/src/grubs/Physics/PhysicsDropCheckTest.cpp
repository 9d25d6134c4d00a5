// The payload drop check over real avatars: the physics manager installs
// its world while it runs, and the check moves a payload away from circles
// and boxes that the check's category masks name and accepts a clear place.
#include <gtest/gtest.h>

#include <string>

#include "PhysicsTestSupport.h"
#include "grubs/framework/DropChecker.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "support/TempDir.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// Items: 1 a circle pushed out, 2 a box pushed out, 3 a circle searched in
// the landscape.
const char kDropDefaults[] =
    "Defaults =\n{\n    Payload =\n    {\n        CollisionRadius = 1.5;\n        CollisionWidth = 1.0;\n"
    "        CollisionHeight = 1.0;\n        CheckForPlacementInLandscape = false;\n    }\n}\n";

class PhysicsDropCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(m_Dir.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_Dir.Write("Scripts/equip/defaults.txt", kDropDefaults);
        const char* const kPayloads[] = {
            "CollisionShape = Circle;",
            "CollisionShape = Box;",
            ("CollisionShape = Circle; CollisionWidth = 10.0; CollisionHeight = 20.0; "
             "CheckForPlacementInLandscape = true;"),
        };
        for (int32_t i = 0; i < kEquip_Max; ++i)
        {
            std::string payload = i >= 1 && i <= 3 ? kPayloads[i - 1] : "CollisionShape = Circle;";
            m_Dir.Write(std::string("Scripts/equip/") + EquipEnum::GetEquipName(i) + ".txt",
                        "Item =\n{\n    Payload =\n    {\n        " + payload + "\n    }\n}\n");
        }
        EquipData::Load();
        m_nLiveBefore = Live();
    }
    void TearDown() override
    {
        EXPECT_EQ(Live(), m_nLiveBefore);
        EquipData::Release();
        TweakCache::Release();
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        Script::Datum::Term();
    }
    int Live()
    {
        int n = 0;
        for (uint32_t i = 0; i < AVATARS_MAX; ++i)
            n += (m_World.A(AvatarIndex_t(i)).m_uFlags & kAF_InUse) ? 1 : 0;
        return n;
    }
    // An obstacle the check sees under the category: 0 is within both
    // search masks, 1 only within the landscape search's.
    void Categorise(AvatarIndex_t u, uint32_t uCategory)
    {
        for (uint32_t& c : m_World.W(u).m_auCategories)
            c = uCategory;
    }
    bool Check(int32_t nItem, float x, float y, float fExtent, int32_t nFacing = 1)
    {
        m_Drop = {nFacing, {x, y, 3.0f}, fExtent, fExtent};
        uint32_t nSlot = 0;
        bool b = DropChecker::CheckDrop(nItem, nSlot, m_Drop, -7.0f, -9.0f);
        EXPECT_EQ(nSlot, 0u);
        return b;
    }
    void ExpectAt(float x, float y)
    {
        EXPECT_NEAR(m_Drop.m_Position.x, x, 1e-3f);
        EXPECT_NEAR(m_Drop.m_Position.y, y, 1e-3f);
    }

    TempDir m_Dir;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    PhysicsWorld m_World;
    DropPlacement m_Drop = {};
    int m_nLiveBefore = 0;
};
} // namespace

TEST(PhysicsDropCheck, TheManagerInstallsItsWorldWhileItRuns)
{
    EXPECT_EQ(DropChecker::GetWorld(), nullptr);
    {
        PhysicsWorld world;
        DropCheckWorld* pWorld = DropChecker::GetWorld();
        ASSERT_NE(pWorld, nullptr);
        // No grubs: never an active grub, so no line to keep clear.
        XVector3f p;
        EXPECT_FALSE(pWorld->GetActiveGrubPosition(p));
        world.Man().Shutdown();
        EXPECT_EQ(DropChecker::GetWorld(), nullptr);
    }
    EXPECT_EQ(DropChecker::GetWorld(), nullptr);
}

TEST_F(PhysicsDropCheckTest, PushOutStepsAwayFromCirclesAndBoxes)
{
    struct Case
    {
        const char* pszName;
        int32_t nItem;
        bool bBox;      // the obstacle
        float fHalf;    // its radius or half extent
        float fExtent;  // the payload's extent
        float fX, fY;   // where the search ends
    } const kCases[] = {
        // Moves of (-2, -2): 5.66 from the circle's centre still overlaps
        // (5 + 1.5), 8.49 is clear.
        {"circle payload, circle obstacle", 1, false, 5.0f, 4.0f, 94.0f, 194.0f},
        // Moves of (-1.5, -1.5): a gap of 3 still overlaps (3 + 1), 4.5 is
        // clear.
        {"box payload, box obstacle", 2, true, 3.0f, 3.0f, 95.5f, 195.5f},
        // The circle clears the box's corner after the third move.
        {"circle payload, box obstacle", 1, true, 3.0f, 3.0f, 95.5f, 195.5f},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        const float x = 100.0f + 1000.0f * float(&c - kCases), y = 200.0f;
        const AvatarIndex_t u = c.bBox ? m_World.Box(x, y, c.fHalf, c.fHalf, 1.0f)
                                       : m_World.Circle(x, y, c.fHalf, 1.0f);
        Categorise(u, 0);
        ++m_nLiveBefore;
        EXPECT_TRUE(Check(c.nItem, x, y, c.fExtent));
        ExpectAt(c.fX + (x - 100.0f), c.fY);
        EXPECT_EQ(m_Drop.m_Position.z, 0.0f);
    }

    // A clear place is kept as it is.
    EXPECT_TRUE(Check(1, 500.0f, 500.0f, 4.0f));
    ExpectAt(500.0f, 500.0f);
    EXPECT_EQ(m_Drop.m_Position.z, 3.0f);

    // An obstacle outside the push-out mask (category 1) is not pushed
    // away from; avatars of no category are not seen at all.
    Categorise(m_World.Circle(700.0f, 200.0f, 5.0f, 1.0f), 1);
    m_World.Circle(900.0f, 200.0f, 5.0f, 1.0f);
    m_nLiveBefore += 2;
    for (float x : {700.0f, 900.0f})
    {
        EXPECT_TRUE(Check(1, x, 200.0f, 4.0f));
        ExpectAt(x, 200.0f);
    }
}

TEST_F(PhysicsDropCheckTest, LandscapeSearchFindsTheFirstClearPlaceOrNone)
{
    // The fan tries (100, 200), (101.2, 200), then (100, 204.8), the first
    // one clear of a circle of radius 2 for a payload of radius 1.5. The
    // landscape mask also sees category 1.
    Categorise(m_World.Circle(100.0f, 200.0f, 2.0f, 1.0f), 1);
    ++m_nLiveBefore;
    EXPECT_TRUE(Check(3, 100.0f, 200.0f, 4.0f));
    ExpectAt(100.0f, 204.8f);

    // Nowhere on the fan is clear of a huge circle.
    Categorise(m_World.Circle(400.0f, 400.0f, 100.0f, 1.0f), 0);
    ++m_nLiveBefore;
    EXPECT_FALSE(Check(3, 400.0f, 400.0f, 4.0f));
}

TEST_F(PhysicsDropCheckTest, RayCastReportsTheNearestHitOfTheCategories)
{
    DropCheckWorld* pWorld = DropChecker::GetWorld();
    ASSERT_NE(pWorld, nullptr);
    Categorise(m_World.Circle(10.0f, 0.0f, 2.0f, 1.0f), 0);
    Categorise(m_World.Box(15.0f, 0.0f, 1.0f, 1.0f, 1.0f), 1);
    m_nLiveBefore += 2;
    EXPECT_NEAR(pWorld->RayCast({0, 0, 0}, {20, 0, 0}, 0x3), 8.0f, 1e-4f);
    EXPECT_NEAR(pWorld->RayCast({0, 0, 0}, {20, 0, 0}, 0x2), 14.0f, 1e-4f);
    EXPECT_LE(pWorld->RayCast({0, 0, 0}, {20, 0, 0}, 0x4), 0.0f);
    EXPECT_LE(pWorld->RayCast({0, 5, 0}, {20, 5, 0}, 0x3), 0.0f);
    // A hit at the ray's very start is still a hit.
    EXPECT_GT(pWorld->RayCast({10, 0, 0}, {10, 0, 0}, 0x1), 0.0f);
}
