// The postmaster's registration, classification and routing tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/framework/StaticToken.h"
#include "support/AssertCatcher.h"

namespace
{
// The mask id computed independently: h = 5381, then h*33 XOR each byte.
uint32_t IndependentHash(const char* psz)
{
    // The product is cut to 32 bits before the XOR. For "a", 5381 * 33 = 177573, and XOR with 97
    // gives 177604.
    uint64_t h = 5381;
    for (; *psz; ++psz)
        h = ((h * 33) & 0xFFFFFFFFu) ^ uint64_t(uint8_t(*psz));
    return uint32_t(h);
}

// Gives a category's place in the sensor's own list, which is also its bit in the sensor's masks,
// or -1 when the sensor does not list it.
int32_t Index(const char* pszSensor, const char* pszCategory)
{
    return Postmaster_GetHandlerIndex(Postmaster_GetSensorId(pszSensor), StaticToken::Intern(pszCategory));
}
} // namespace

TEST(Postmaster, RegistrationIdsTokensAndHandlers)
{
    PhysicsWorld world;
    EXPECT_EQ(39u, world.Post().m_uSensorCount);
    EXPECT_EQ(113u, StaticToken::GetCount());
    EXPECT_STREQ("NullSensor", StaticToken::GetString(0));
    EXPECT_STREQ("", StaticToken::GetString(1));
    EXPECT_STREQ("ShapeShifterSensor", StaticToken::GetString(2));
    EXPECT_STREQ("GrubSensor", StaticToken::GetString(5));

    // Sensor ids and token ids are numbered apart: "GrubSensor" is token 5 but sensor 3.
    const uint32_t uGrub = Postmaster_GetSensorId("GrubSensor");
    EXPECT_EQ(3u, uGrub);
    EXPECT_EQ(1u, Postmaster_GetSensorId("NullSensor"));
    EXPECT_EQ(38u, Postmaster_GetSensorId("LandEditorSensor"));
    EXPECT_EQ(10, Index("GrubSensor", "CavernBorderR"));
    EXPECT_EQ(&HandleGrubCavernBorderR, Postmaster_GetHandler(uGrub, 10));
    // Every named handler is built; the saucer's records its contacts.
    EXPECT_EQ(&HandleUFOTeleport, Postmaster_FindHandler("HandleUFOTeleport"));
    EXPECT_EQ(&HandleUFOTeleport, Postmaster_GetHandler(Postmaster_GetSensorId("UFOSensor"), 0));
    EXPECT_EQ(nullptr, Postmaster_GetHandler(uGrub, 11)); // CavernBorderT has none
    EXPECT_EQ(-1, Index("PayloadSensor", "Nothing"));
    EXPECT_EQ(-1, Index("GrubSensor", "Teleportable"));
    // Lookups outside the tables return null: 40 is past the 39 registered sensors, 32 is past the
    // last bit of a mask, and -1 is what a failed category search yields.
    EXPECT_EQ(nullptr, Postmaster_GetHandler(40, 0));
    EXPECT_EQ(nullptr, Postmaster_GetHandler(uGrub, 32));
    EXPECT_EQ(nullptr, Postmaster_GetHandler(uGrub, uint32_t(-1)));
    EXPECT_EQ(uint32_t(kSensorType_Explorer), Postmaster_GetSensorType(Postmaster_GetSensorId("LocationExplorer")));

    // Mask ids, one per mask type; sensors of one type share it.
    struct Mask
    {
        const char* pszSensor;
        const char* pszType;
    };
    const Mask masks[] = {{"TestSensor", "TestSensorMask"},       {"PayloadSensor", "PayloadSensorMask"},
                          {"PoisonPayloadSensor", "PayloadSensorMask"}, {"RopeGrubSensor", "RopeSensorMask"},
                          {"SoundInteractionSensor", "SoundInteractionMask"},
                          {"AIVicinityExplorer", "AIVicinityExplorerMask"}};
    // The registered id must equal the hash of the mask type's name, not the sensor's. That is why
    // PayloadSensor and PoisonPayloadSensor are both checked against "PayloadSensorMask".
    for (const Mask& m : masks)
        EXPECT_EQ(IndependentHash(m.pszType), Postmaster_GetSensorMaskId(Postmaster_GetSensorId(m.pszSensor)))
            << m.pszSensor;

    // A second registration changes nothing.
    world.Post().m_uSensorCount = 0;
    // The count was set back to 0, so registration runs through the whole list again. It must
    // arrive at 39 and keep the category places, since masks already built depend on them.
    Postmaster_RegisterSensors(&world.Post());
    EXPECT_EQ(39u, world.Post().m_uSensorCount);
    EXPECT_EQ(10, Index("GrubSensor", "CavernBorderR"));
}

// A later round's postmaster, made while the token table is closed since
// the first round, starts with the first round's tables: what is built
// before the physics manager registers again (the manager's work records
// take their default categories when it is constructed) sees the same
// values as in the first round.
TEST(Postmaster, ALaterRoundStartsWithTheFirstRoundsTables)
{
    std::vector<uint8_t> firstWork(sizeof(PhysicsWork));
    {
        PhysicsWorld world;
        // The last work record is kept as raw bytes. No body is added in this test, so it shows
        // the defaults of a first round.
        std::memcpy(firstWork.data(), &world.Man().GetWork(AVATARS_MAX - 1), sizeof(PhysicsWork));
    }
    ASSERT_FALSE(StaticToken::IsTableEmpty());
    const uint32_t uTokens = StaticToken::GetCount();
    AssertCatcher asserts;
    // The postmaster and the manager are built by hand, not through PhysicsWorld, so that the
    // tables can be looked at between the separate start steps.
    Postmaster* pPost = new Postmaster();
    pPost->AddRef();
    pPost->Initialise();
    EXPECT_EQ(39u, pPost->m_uSensorCount);
    EXPECT_EQ(10, Index("GrubSensor", "CavernBorderR"));
    EXPECT_EQ(&HandleGrubCavernBorderR, Postmaster_GetHandler(Postmaster_GetSensorId("GrubSensor"), 10));
    PhysicsMan* pMan = new PhysicsMan();
    pMan->AddRef();
    // This comparison has to come before the manager's Initialise, because it is about the values
    // the constructor alone gave the work records.
    EXPECT_EQ(0, std::memcmp(firstWork.data(), &pMan->GetWork(AVATARS_MAX - 1), sizeof(PhysicsWork)));
    pMan->Initialise();
    pMan->Release();
    pPost->Release();
    // Nothing new was interned and nothing reported.
    EXPECT_EQ(uTokens, StaticToken::GetCount());
    for (const std::string& e : asserts.Expressions())
        ADD_FAILURE() << e;
}

TEST(Postmaster, Classification)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarHandle h;
    h.Create(kAS_Circle, -1);
    const uint32_t uPayload = Postmaster_GetSensorId("PayloadSensor");
    const uint32_t uCrate = Postmaster_GetSensorId("CrateSensor");
    struct Case
    {
        const char* pszTags;
        int32_t nPayload;
        int32_t nCrate;
    };
    // Tags are matched with their brackets. An active grub also carries "<Grub>", yet the more
    // specific category must win: ActiveGrub for the payload sensor and Collect for the crate
    // sensor.
    const Case cases[] = {
        {"<Grub> <ActiveGrub>", Index("PayloadSensor", "ActiveGrub"), Index("CrateSensor", "Collect")},
        {"<Grub>", Index("PayloadSensor", "Grub"), Index("CrateSensor", "Grub")},
        {"<Payload> <PoisonPayload>", -1, -1},
        {"<HealthCrate>", -1, -1}, // "<Crate>" is not inside "<HealthCrate>"
        {"", -1, -1},
    };
    // The same avatar is classified again for each case, so a category left over from the case
    // before would make the -1 cases fail.
    for (const Case& c : cases)
    {
        Postmaster::ClassifyAvatar(c.pszTags, h);
        EXPECT_EQ(uint32_t(c.nPayload), h.GetCategory(uPayload)) << c.pszTags;
        EXPECT_EQ(uint32_t(c.nCrate), h.GetCategory(uCrate)) << c.pszTags;
    }
    // An unmatched category is stored as -1 in an unsigned value, 0xFFFFFFFF, and adding 5 wraps
    // round to 4.
    EXPECT_EQ(4u, h.GetCategory(uPayload) + 5u); // -1 after the last case

    // A null tag string is reported and holds no tags.
    AssertCatcher asserts;
    Postmaster::ClassifyAvatar(nullptr, h);
    EXPECT_TRUE(asserts.Saw("QorStrstr does not handle NULL strings"));

    // The typed read checks the mask type.
    h.SetSensor("PayloadSensor");
    asserts.Clear();
    // The avatar's sensor is PayloadSensor, so asking with that sensor's mask type stays silent.
    // Asking with the crate's type below is reported as a mismatch.
    h.GetCategoryAs(man.GetLandscapeAvatar().GetIdent(), Postmaster_MaskTypeId("PayloadSensorMask"));
    EXPECT_EQ(0u, asserts.Count());
    EXPECT_EQ(uint32_t(Index("PayloadSensor", "Landscape")),
              h.GetCategoryAs(man.GetLandscapeAvatar().GetIdent(), Postmaster_MaskTypeId("PayloadSensorMask")));
    h.GetCategoryAs(man.GetLandscapeAvatar().GetIdent(), Postmaster_MaskTypeId("CrateSensorMask"));
    EXPECT_TRUE(asserts.Saw("Mismatch between Sensor and Expected Return Type"));
    // An empty handle reads as category 0 and not as -1, so this result cannot be told from a real
    // first category.
    EXPECT_EQ(0u, h.GetCategoryOf(AvatarHandle()));
}

TEST(Postmaster, ShapeTestSelectorsNarrowAGrubAgainstLandscape)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    // Category 1 on one side selects narrowing of that side, 0 and -1 both count as plain, and no
    // test exists for 1 against 1.
    EXPECT_EQ(nullptr, Postmaster_GetShapeTestSelector(1, 1));
    EXPECT_EQ(&SelectPairTest, Postmaster_GetShapeTestSelector(0, 0));
    EXPECT_EQ(&SelectPairTest, Postmaster_GetShapeTestSelector(uint32_t(-1), 1));
    EXPECT_EQ(&SelectPairTestNarrowFirst, Postmaster_GetShapeTestSelector(0, 1));
    EXPECT_EQ(&SelectPairTestNarrowSecond, Postmaster_GetShapeTestSelector(1, 0));

    AvatarIndex_t grub = world.Box(0.0f, 0.0f, 10.0f, 20.0f, 1.0f);
    AvatarIndex_t land = world.Box(0.0f, 0.0f, 30.0f, 40.0f, 1.0f);
    // The selectors take their pair from m_pA, so it must be filled before they are called
    // directly.
    man.m_pA[0] = &man.GetAvatar(grub);
    man.m_pA[1] = &man.GetAvatar(land);
    PhysicsCheck check{nullptr, nullptr, 0};
    bool bSwapped = false;
    // Narrowing keeps a fifth of the half width and leaves the height alone: 10 becomes 2 while 20
    // stays 20.
    SelectPairTestNarrowFirst(&man, check, &bSwapped);
    EXPECT_FLOAT_EQ(2.0f, man.m_aSummary[0].fHalfW);
    EXPECT_FLOAT_EQ(20.0f, man.m_aSummary[0].fHalfH);
    EXPECT_FLOAT_EQ(30.0f, man.m_aSummary[1].fHalfW);
    // The second call narrows the other side, 30 to 6, and the first is back at 10. Each call
    // therefore fills the summaries afresh from the avatars and does not build on the last one.
    SelectPairTestNarrowSecond(&man, check, &bSwapped);
    EXPECT_FLOAT_EQ(10.0f, man.m_aSummary[0].fHalfW);
    EXPECT_FLOAT_EQ(6.0f, man.m_aSummary[1].fHalfW);
}

namespace
{
int g_nCalls = 0;
// Returning true marks the contact as consumed, so the step does not resolve it. The counter
// proves that the handler was reached at all.
bool PassThrough(PhysicsContact* pContact)
{
    ++g_nCalls;
    return true;
}
} // namespace

TEST(Postmaster, AHandlerThatConsumesTheContactLetsThePairPass)
{
    PhysicsWorld world;
    // The box has half height 1 and centre y -1, so its top is at y 0. The circle of radius 1
    // starts at y 1.5 and falls 2 units in one step, well into it.
    AvatarIndex_t floor = world.Box(0.0f, -1.0f, 10.0f, 1.0f, -1.0f);
    Postmaster::ClassifyAvatar("<Object>", AvatarHandle(floor, world.Man().GetKey(floor)));
    AvatarIndex_t c = world.Circle(0.0f, 1.5f, 1.0f, 1.0f, 0.5f);
    AvatarHandle h(c, world.Man().GetKey(c));
    h.SetSensor("TestSensor");
    h.SetCategoryBitA("Obstacle");
    // With the floor's own mask empty, the pair can only come from the circle's side, which is the
    // side that has the replaced handler.
    world.W(floor).m_uMaskA = 0;
    Postmaster_SetHandler(Postmaster_GetSensorId("TestSensor"), StaticToken::Intern("Obstacle"), &PassThrough);
    world.A(c).m_vVel = {0.0f, -2.0f};
    g_nCalls = 0;
    world.Step();
    // The handler must have been called, or a missed collision would pass as well. A resolved
    // contact with elasticity 0.5 would have changed the velocity; here it stays -2 and the circle
    // ends at 1.5 - 2 = -0.5.
    EXPECT_GT(g_nCalls, 0);
    EXPECT_EQ(-2.0f, world.A(c).m_vVel.y);
    EXPECT_EQ(-0.5f, world.A(c).m_vPos.y);
}
