// Avatar handles: ownership, references and their validation keys, the
// 140-byte image, and the cached direction of the new angle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/AssertCatcher.h"
#include "PhysicsTestSupport.h"

TEST(AvatarHandle, OwnersReferencesAndKeys)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;

    // Create: the owner holds key 0 and the slot's key is 1.
    AvatarHandle owner;
    EXPECT_FALSE(owner.IsValid());
    owner.Create(kAS_Circle, -1);
    ASSERT_TRUE(owner.IsValid());
    const AvatarIndex_t u = owner.GetIdent();
    EXPECT_EQ(0u, owner.GetKey());
    EXPECT_EQ(1u, man.GetKey(u));

    // Copy from owner: a reference with the slot's key.
    AvatarHandle ref = owner;
    EXPECT_EQ(u, ref.GetIdent());
    EXPECT_EQ(1u, ref.GetKey());
    EXPECT_FALSE(ref.IsOwner());

    // Copy of a reference keeps its key, even a stale one.
    AvatarHandle stale(u, 7);
    AvatarHandle staleCopy = stale;
    EXPECT_EQ(7u, staleCopy.GetKey());
    EXPECT_FALSE(staleCopy.IsValid());

    // The destructor of a reference never destroys.
    {
        AvatarHandle scoped = owner;
        (void)scoped;
    }
    EXPECT_TRUE(owner.IsValid());
    EXPECT_TRUE(man.GetAvatar(u).GetFlags() & kAF_InUse);

    // Invalidate an owner: reported, ident cleared, avatar alive.
    AvatarHandle owner2;
    owner2.Create(kAS_Box, -1);
    const AvatarIndex_t u2 = owner2.GetIdent();
    asserts.Clear();
    owner2.Invalidate();
    EXPECT_TRUE(asserts.Saw("Don't call Invalidate() when you're the owner of an avatar. Call Destroy()."));
    EXPECT_EQ(kPAI_Invalid, owner2.GetIdent());
    EXPECT_TRUE(man.GetAvatar(u2).GetFlags() & kAF_InUse);
    man.DestroyAvatar(u2);

    // Destroy, then re-create in the same slot: old references stay invalid.
    owner.Destroy();
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(2u, man.GetKey(u));
    AvatarHandle again;
    again.Create(kAS_Circle, -1);
    EXPECT_EQ(std::min(u, u2), again.GetIdent());
    EXPECT_FALSE(ref.IsValid());
    AvatarHandle fresh = again;
    EXPECT_TRUE(fresh.IsValid());
    ref.Revalidate();
    EXPECT_EQ(fresh.GetKey(), ref.GetKey());

    // A contact pair record made from an owner holds references only.
    {
        RecentContactPair pair(again, again);
        EXPECT_FALSE(pair.m_First.IsOwner());
        EXPECT_EQ(50, pair.m_nCountdown);
    }
    EXPECT_TRUE(again.IsValid());
}

TEST(AvatarHandle, TheTableFillsAtFiveHundred)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    // The landscape and ray avatars hold two slots already.
    std::vector<AvatarHandle> handles(AVATARS_MAX);
    int nCreated = 2;
    for (size_t i = 0; i + 2 < AVATARS_MAX; ++i)
    {
        handles[i].Create(kAS_Circle, -1);
        nCreated += handles[i].IsValid() ? 1 : 0;
    }
    EXPECT_EQ(int(AVATARS_MAX), nCreated);
    EXPECT_EQ(0u, asserts.Count());
    EXPECT_EQ(499, handles[497].GetIdent());

    // The 501st creation: reported, the handle stays empty, nothing written.
    std::vector<uint8_t> before(sizeof(PhysicsMan::Data));
    std::memcpy(before.data(), &man.GetData(), before.size());
    AvatarHandle extra;
    extra.Create(kAS_Box, -1);
    EXPECT_TRUE(asserts.Saw("Failed to create Avatar: too many!"));
    EXPECT_FALSE(extra.IsValid());
    EXPECT_EQ(kPAI_Invalid, extra.GetIdent());
    EXPECT_EQ(0, std::memcmp(before.data(), &man.GetData(), before.size()));
}

TEST(AvatarHandle, DestroyWithABadIdentChangesNothing)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    AvatarHandle h;
    h.Create(kAS_Circle, -1);
    const AvatarIndex_t u = h.GetIdent();
    h.Destroy();
    const uint32_t uKey = man.GetKey(u);
    // A slot not in use, and an ident past the table.
    man.DestroyAvatar(u);
    man.DestroyAvatar(600);
    EXPECT_TRUE(asserts.Saw("m_Pd.m_pAvatarArray[index].GetFlags() & kAF_InUse"));
    EXPECT_TRUE(asserts.Saw("index < AVATARS_MAX"));
    EXPECT_EQ(uKey, man.GetKey(u));
}

TEST(AvatarHandle, SaveAndLoadTheImage)
{
    PhysicsWorld world;
    AvatarIndex_t u = world.Circle(10.0f, 20.0f, 3.0f, 2.0f, 0.5f);
    AvatarHandle ref(u, world.Man().GetKey(u));
    world.A(u).m_vVel = {1.5f, -2.0f};
    world.A(u).m_nInteractionHead = 5;

    uint8_t image[AvatarHandle::kImageSize];
    EXPECT_EQ(140u, ref.SaveState(image));
    uint16_t uIdent;
    uint32_t uKey;
    std::memcpy(&uIdent, image, 2);
    std::memcpy(&uKey, image + 4, 4);
    EXPECT_EQ(u, uIdent);
    EXPECT_EQ(world.Man().GetKey(u), uKey);

    world.A(u).m_vPos = {0.0f, 0.0f};
    world.A(u).m_vVel = {0.0f, 0.0f};
    AvatarHandle loaded;
    bool bValid = false;
    EXPECT_EQ(140u, loaded.LoadState(image, &bValid));
    EXPECT_TRUE(bValid);
    EXPECT_EQ(u, loaded.GetIdent());
    EXPECT_EQ(10.0f, world.A(u).m_vPos.x);
    EXPECT_EQ(-2.0f, world.A(u).m_vVel.y);
    EXPECT_EQ(-1, world.A(u).m_nInteractionHead);

    // A stored handle whose slot key moved on loads nothing.
    std::memset(image + 8, 0, 132);
    uKey += 5;
    std::memcpy(image + 4, &uKey, 4);
    AvatarHandle other;
    other.LoadState(image, &bValid);
    EXPECT_FALSE(bValid);
    EXPECT_EQ(10.0f, world.A(u).m_vPos.x);
}

TEST(AvatarHandle, SetNewAngleCachesTheDirection)
{
    PhysicsAvatar a;
    a.Reset();
    EXPECT_EQ(10000.0f, a.m_fNewAngle);
    // The first angle after the reset computes the direction, even 0.
    a.m_vDir = {5.0f, 5.0f};
    a.SetNewAngle(0.0f);
    EXPECT_EQ(1.0f, a.m_vDir.x);
    EXPECT_EQ(0.0f, a.m_vDir.y);
    a.SetNewAngle(1.0f);
    float s, c;
    XMath::SinCos(1.0f, &s, &c);
    EXPECT_EQ(c, a.m_vDir.x);
    EXPECT_EQ(s, a.m_vDir.y);
    // The same new angle leaves the cached direction alone.
    a.m_vDir = {7.0f, 8.0f};
    a.SetNewAngle(1.0f);
    EXPECT_EQ(7.0f, a.m_vDir.x);
    EXPECT_EQ(8.0f, a.m_vDir.y);
}
