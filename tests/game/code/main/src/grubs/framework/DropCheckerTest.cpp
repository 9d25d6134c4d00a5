// The payload drop check against a recording stand-in for physics and the
// grubs: the avatar it builds, the positions its two searches try, the
// masks it asks with, and the way out when no grub is active.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/DropChecker.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

namespace
{
// Records what the check asks of physics; overlaps and blocked rays are
// decided by the avatar's position.
class RecordingWorld : public DropCheckWorld
{
public:
    std::vector<std::string> m_Calls;
    std::vector<XVector3f> m_Moves;  // every placement, in order
    std::vector<XVector3f> m_Tested; // where an in-place exploration was asked
    std::vector<uint32_t> m_ExploreMasks, m_InPlaceMasks, m_RayMasks;
    std::function<bool(const XVector3f&)> m_Overlaps = [](const XVector3f&) { return true; };
    std::function<bool(const XVector3f&)> m_Blocked = [](const XVector3f&) { return false; };
    bool m_bGrub = true;
    XVector3f m_Grub = {-50.0f, 0.0f, 0.0f};
    XVector3f m_Position = {};
    uint32_t m_nLive = 0;

    void CreateAvatar(uint32_t& rSlot, uint32_t nKind, int32_t nOwner) override
    {
        EXPECT_EQ(rSlot, 0u);
        rSlot = 42;
        ++m_nLive;
        Note("create " + std::to_string(nKind) + " " + std::to_string(nOwner));
    }
    void SetRadius(uint32_t n, float f) override { Note("radius " + Num(f), n); }
    void SetHalfExtents(uint32_t n, float w, float h) override { Note("half " + Num(w) + " " + Num(h), n); }
    void SetDescriptor(uint32_t n, const char* psz) override { Note(std::string("descriptor ") + psz, n); }
    void SetClassification(uint32_t n, uint32_t a, uint32_t b) override { Note("class " + Hex(a) + " " + Hex(b), n); }
    void Disable(uint32_t n) override { Note("disable", n); }
    void SetFlagBits(uint32_t n, uint32_t b) override { Note("flags " + Hex(b), n); }
    void SetPosition(uint32_t n, const XVector3f& p) override
    {
        EXPECT_EQ(n, 42u);
        m_Position = p;
        m_Moves.push_back(p);
    }
    void UpdateBroadphase(uint32_t n) override { EXPECT_EQ(n, 42u); }
    bool ExploreAvatar(uint32_t n, uint32_t nMask) override
    {
        EXPECT_EQ(n, 42u);
        m_ExploreMasks.push_back(nMask);
        return m_Overlaps(m_Position);
    }
    bool ExploreAvatarInPlace(uint32_t n, uint32_t nMask) override
    {
        EXPECT_EQ(n, 42u);
        m_InPlaceMasks.push_back(nMask);
        m_Tested.push_back(m_Position);
        return m_Overlaps(m_Position);
    }
    float RayCast(const XVector3f& start, const XVector3f& end, uint32_t nMask) override
    {
        EXPECT_EQ(start.x, m_Grub.x);
        EXPECT_EQ(end.x, m_Position.x);
        EXPECT_EQ(end.y, m_Position.y);
        m_RayMasks.push_back(nMask);
        return m_Blocked(m_Position) ? 3.0f : 0.0f;
    }
    void DestroyAvatar(uint32_t& rSlot) override
    {
        Note("destroy", rSlot);
        rSlot = 0;
        --m_nLive;
    }
    bool GetActiveGrubPosition(XVector3f& rPosition) override
    {
        rPosition = m_Grub;
        return m_bGrub;
    }

private:
    static std::string Num(float f)
    {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%g", f);
        return sz;
    }
    static std::string Hex(uint32_t n)
    {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "0x%X", n);
        return sz;
    }
    void Note(const std::string& s, uint32_t n = 42)
    {
        EXPECT_EQ(n, 42u) << s;
        m_Calls.push_back(s);
    }
};

// Items: 1 a circle searched in the landscape, 2 a box, 3 a descriptor
// body, 4 an unknown shape, 5 a circle pushed out, 6 no shape at all.
const char kDropDefaults[] =
    "Defaults =\n{\n    Payload =\n    {\n        CollisionRadius = 1.5;\n        CollisionWidth = 10.0;\n"
    "        CollisionHeight = 20.0;\n        CollisionDesc = \"Crate\";\n"
    "        CheckForPlacementInLandscape = true;\n    }\n}\n";

class DropCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
        m_Dir.Write("Scripts/equip/defaults.txt", kDropDefaults);
        const char* const kPayloads[] = {"CollisionShape = Circle;",
                                         "CollisionShape = Box;",
                                         "CollisionShape = SpanArray;",
                                         "CollisionShape = Triangle;",
                                         "CollisionShape = circle; CheckForPlacementInLandscape = false;",
                                         "Mass = 1;"};
        for (int32_t i = 0; i < kEquip_Max; ++i)
        {
            std::string payload = i >= 1 && i <= 6 ? kPayloads[i - 1] : "CollisionShape = Circle;";
            m_Dir.Write(std::string("Scripts/equip/") + EquipEnum::GetEquipName(i) + ".txt",
                        "Item =\n{\n    Payload =\n    {\n        " + payload + "\n    }\n}\n");
        }
        EquipData::Load();
        DropChecker::SetWorld(&m_World);
        m_Drop = {1, {100.0f, 200.0f, 5.0f}, 2.0f, 4.0f};
    }
    void TearDown() override
    {
        DropChecker::SetWorld(nullptr);
        EXPECT_EQ(m_World.m_nLive, 0u);
        EquipData::Release();
        TweakCache::Release();
        delete m_pStorage;
        Script::Datum::Term();
    }
    bool Check(int32_t nItem)
    {
        uint32_t nSlot = 0;
        bool b = DropChecker::CheckDrop(nItem, nSlot, m_Drop, -7.0f, -9.0f);
        EXPECT_EQ(nSlot, 0u);
        return b;
    }
    static void ExpectAt(const XVector3f& p, float x, float y, float z = 0.0f)
    {
        EXPECT_NEAR(p.x, x, 1e-3f);
        EXPECT_NEAR(p.y, y, 1e-3f);
        EXPECT_EQ(p.z, z);
    }

    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    RecordingWorld m_World;
    DropPlacement m_Drop = {};
};
} // namespace

TEST_F(DropCheckerTest, TheAvatarTakesTheItemsShape)
{
    struct Case
    {
        int32_t nItem;
        const char* pszShape; // the calls that make the body
        bool bReported;
    } cases[] = {
        {1, "create 1 -1|radius 1.5|", false},
        // The half extents are the width and height as read.
        {2, "create 2 -1|half 10 20|", false},
        {3, "create 4 -1|descriptor Crate|", false},
        // An unknown or missing shape is reported; the body keeps the
        // physics defaults.
        {4, "create 1 -1|", true},
        {6, "create 1 -1|", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nItem);
        m_World.m_Calls.clear();
        m_World.m_Overlaps = [](const XVector3f&) { return false; };
        AssertCatcher asserts;
        EXPECT_TRUE(Check(c.nItem));
        std::string calls;
        for (const std::string& s : m_World.m_Calls)
            calls += s + "|";
        EXPECT_EQ(calls, std::string(c.pszShape) + "class 0x1FF 0x0|disable|flags 0x2|destroy|");
        EXPECT_EQ(asserts.Saw("false && \"Incorrect Shape Selected!\""), c.bReported);
    }
}

TEST_F(DropCheckerTest, AClearPlaceIsKeptWhereItIs)
{
    m_World.m_Overlaps = [](const XVector3f&) { return false; };
    EXPECT_TRUE(Check(1));
    // Placed once at the drop position as given, then left alone.
    ASSERT_EQ(m_World.m_Moves.size(), 1u);
    ExpectAt(m_World.m_Moves[0], 100.0f, 200.0f, 5.0f);
    ExpectAt(m_Drop.m_Position, 100.0f, 200.0f, 5.0f);
    EXPECT_EQ(m_World.m_ExploreMasks, std::vector<uint32_t>{0x4FFF});
    EXPECT_TRUE(m_World.m_InPlaceMasks.empty());
    EXPECT_TRUE(m_World.m_RayMasks.empty());

    // The push-out search also needs the line from the active grub.
    m_World.m_ExploreMasks.clear();
    m_World.m_Moves.clear();
    EXPECT_TRUE(Check(5));
    EXPECT_EQ(m_World.m_Moves.size(), 1u);
    EXPECT_EQ(m_World.m_ExploreMasks, std::vector<uint32_t>{0x4FFD});
    EXPECT_EQ(m_World.m_RayMasks, std::vector<uint32_t>{0x4FFF});
}

// The fan of the landscape search, as the positions the body is moved to:
// pass 0 above the drop point, pass 1 below, stepping toward the facing.
TEST_F(DropCheckerTest, TheLandscapeSearchTriesTheFanInOrder)
{
    const float x0 = 100.0f, y0 = 200.0f, w = 10.0f, h = 20.0f;
    struct Case
    {
        int32_t nFacing;
        float fSide;
    } facings[] = {{1, 1.0f}, {2, 1.0f}, {0, -1.0f}};
    for (const Case& f : facings)
    {
        SCOPED_TRACE(f.nFacing);
        m_World.m_Moves.clear();
        m_World.m_Tested.clear();
        m_Drop = {f.nFacing, {x0, y0, 5.0f}, 2.0f, 4.0f};
        // Nothing is ever free: the search runs to its end and fails.
        EXPECT_FALSE(Check(1));
        const float s = f.fSide;
        struct At
        {
            size_t nMove;
            float x, y;
        } expected[] = {
            {1, x0, y0},
            {2, x0 + s * 0.12f * w, y0},
            {3, x0, y0 + 0.24f * h},
            {4, x0 + s * 0.24f * w, y0},
            {5, x0 + s * 0.12f * w, y0 + 0.24f * h},
            {6, x0, y0 + 0.48f * h},
            {7, x0 + s * 0.36f * w, y0},
            {45, x0, y0 + 1.92f * h},
            // Pass 1: the same offsets downwards, from t = 0.12.
            {46, x0, y0 - 0.24f * h},
            {47, x0 + s * 0.12f * w, y0 - 0.24f * h},
            {48, x0, y0 - 0.48f * h},
            {49, x0 + s * 0.24f * w, y0 - 0.24f * h},
            {81, x0, y0 - 1.92f * h},
        };
        ASSERT_EQ(m_World.m_Moves.size(), 82u);
        ExpectAt(m_World.m_Moves[0], x0, y0, 5.0f);
        for (const At& at : expected)
        {
            SCOPED_TRACE(at.nMove);
            ExpectAt(m_World.m_Moves[at.nMove], at.x, at.y);
        }
        // Each position is tested before the next move; the last one tried
        // stays in the record.
        ASSERT_EQ(m_World.m_Tested.size(), 81u);
        ExpectAt(m_World.m_Tested[2], x0 + s * 0.12f * w, y0);
        ExpectAt(m_Drop.m_Position, x0, y0 - 1.92f * h);
    }
    for (uint32_t nMask : m_World.m_ExploreMasks)
        EXPECT_EQ(nMask, 0x4FFFu);
    for (uint32_t nMask : m_World.m_InPlaceMasks)
        EXPECT_EQ(nMask, 0x4FFFu);
    EXPECT_TRUE(m_World.m_RayMasks.empty());
}

TEST_F(DropCheckerTest, TheLandscapeSearchStopsAtTheFirstFreePlaceInSight)
{
    const float x0 = 100.0f, y0 = 200.0f;
    // Free at the fourth and fifth positions moved to; the fourth is hidden
    // from the active grub.
    auto near = [](const XVector3f& p, float x, float y) {
        return std::abs(p.x - x) < 1e-3f && std::abs(p.y - y) < 1e-3f;
    };
    m_World.m_Overlaps = [&](const XVector3f& p) { return !near(p, x0 + 2.4f, y0) && !near(p, x0 + 1.2f, y0 + 4.8f); };
    m_World.m_Blocked = [&](const XVector3f& p) { return near(p, x0 + 2.4f, y0); };
    EXPECT_TRUE(Check(1));
    ExpectAt(m_Drop.m_Position, x0 + 1.2f, y0 + 4.8f);
    EXPECT_EQ(m_World.m_RayMasks, (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(m_World.m_Moves.size(), 6u);

    // With no active grub the first free place counts; no ray is cast.
    m_World.m_bGrub = false;
    m_World.m_RayMasks.clear();
    m_Drop = {1, {x0, y0, 0.0f}, 2.0f, 4.0f};
    EXPECT_TRUE(Check(1));
    ExpectAt(m_Drop.m_Position, x0 + 2.4f, y0);
    EXPECT_TRUE(m_World.m_RayMasks.empty());
}

TEST_F(DropCheckerTest, ThePushOutSearchStepsAwayAndEndsAtTheFallback)
{
    const float x0 = 100.0f, y0 = 200.0f;
    // Eleven overlapping positions in a row: ten steps of half the extent,
    // then the fallback position.
    EXPECT_TRUE(Check(5));
    ASSERT_EQ(m_World.m_Moves.size(), 12u);
    for (size_t i = 1; i <= 10; ++i)
        ExpectAt(m_World.m_Moves[i], x0 - 1.0f * static_cast<float>(i), y0 - 2.0f * static_cast<float>(i));
    ExpectAt(m_Drop.m_Position, -7.0f, -9.0f);
    EXPECT_EQ(m_World.m_ExploreMasks, std::vector<uint32_t>(11, 0x4FFD));
    EXPECT_EQ(m_World.m_RayMasks, std::vector<uint32_t>{0x4FFF});

    // Free after three steps, but the line is blocked there: the search
    // goes on, each blocked pass counting as a move, and ends.
    struct Case
    {
        bool bGrub;
        size_t nExplores, nRays;
    } cases[] = {{true, 3 + 8, 8}, {false, 4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bGrub);
        m_World.m_ExploreMasks.clear();
        m_World.m_RayMasks.clear();
        m_World.m_bGrub = c.bGrub;
        m_Drop = {1, {x0, y0, 5.0f}, 2.0f, 4.0f};
        m_World.m_Overlaps = [&](const XVector3f& p) { return p.x > x0 - 2.5f; };
        m_World.m_Blocked = [](const XVector3f&) { return true; };
        EXPECT_TRUE(Check(5));
        ExpectAt(m_Drop.m_Position, x0 - 3.0f, y0 - 6.0f);
        EXPECT_EQ(m_World.m_ExploreMasks.size(), c.nExplores);
        EXPECT_EQ(m_World.m_RayMasks.size(), c.nRays);
    }
}

TEST_F(DropCheckerTest, WithoutPhysicsThereIsNothingToCheck)
{
    DropChecker::SetWorld(nullptr);
    EXPECT_TRUE(Check(1));
    ExpectAt(m_Drop.m_Position, 100.0f, 200.0f, 5.0f);
    EXPECT_TRUE(m_World.m_Calls.empty());
}
