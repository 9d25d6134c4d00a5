// Avatar links: a pendulum, slack links, removal and re-indexing, limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "support/AssertCatcher.h"

TEST(PhysicsLinks, APendulumKeepsItsLength)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t pivot = world.Circle(0.0f, 0.0f, 0.5f, -1.0f);
    AvatarIndex_t bob = world.Circle(100.0f, 0.0f, 0.5f, 1.0f);
    world.W(pivot).m_uMaskA = 0;
    world.W(bob).m_uMaskA = 0;
    man.CreateLink(pivot, bob, 100.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    float fMin = 1000.0f, fMax = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        world.A(bob).AddImpulse({0.0f, -0.001f});
        world.Step();
        const float d = world.A(bob).m_vPos.Length();
        fMin = std::min(fMin, d);
        fMax = std::max(fMax, d);
    }
    EXPECT_GT(fMin, 99.0f) << fMin;
    EXPECT_LT(fMax, 100.1f) << fMax;
    // It swung: the bob went below the pivot.
    EXPECT_LT(world.A(bob).m_vPos.y, -1.0f);
}

// A partner swinging fast across its link sees an apparent stretch of
// about u^2 along it every step; the solver takes that out without pulling
// the partners closer than the rest length, so neither a single link nor a
// chain of them (the rope's segments) loses length at any speed, however
// long the swing lasts.
TEST(PhysicsLinks, AFastSwingKeepsEveryLinksLength)
{
    struct Case
    {
        int nLinks;
        float fLength, fSpeed, fApart;
    } cases[] = {{1, 20.0f, 4.0f, 1.0f}, {1, 20.0f, 8.0f, 0.5f}, {1, 3.0f, 1.0f, 0.0f}, {6, 2.0f, 0.6f, 0.5f}};
    for (const Case& c : cases)
    {
        PhysicsWorld world;
        PhysicsMan& man = world.Man();
        std::vector<AvatarIndex_t> chain{world.Circle(0.0f, 0.0f, 0.1f, -1.0f)};
        for (int i = 1; i <= c.nLinks; ++i)
        {
            chain.push_back(world.Circle(c.fLength * float(i), 0.0f, 0.1f, 1.0f));
            world.W(chain.back()).m_uMaskA = 0;
            man.CreateLink(chain[size_t(i) - 1], chain.back(), c.fLength, c.fApart, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        world.W(chain[0]).m_uMaskA = 0;
        // Every segment turns about the pivot at the end's speed.
        for (int i = 1; i <= c.nLinks; ++i)
            world.A(chain[size_t(i)]).m_vVel = {0.0f, c.fSpeed * float(i) / float(c.nLinks)};
        float fShortest = 1e9f, fLongest = 0.0f, fLeftmost = 1e9f;
        for (int nStep = 0; nStep < 300; ++nStep)
        {
            world.Step();
            fLeftmost = std::min(fLeftmost, world.A(chain.back()).m_vPos.x);
            for (int i = 1; i <= c.nLinks; ++i)
            {
                const XVector2f a = world.A(chain[size_t(i) - 1]).m_vPos, b = world.A(chain[size_t(i)]).m_vPos;
                const float d = XVector2f{b.x - a.x, b.y - a.y}.Length();
                fShortest = std::min(fShortest, d);
                fLongest = std::max(fLongest, d);
            }
        }
        const std::string name = std::to_string(c.nLinks) + " links at " + std::to_string(c.fSpeed);
        EXPECT_GT(fShortest, c.fLength * 0.99f) << name;
        EXPECT_LT(fLongest, c.fLength * 1.01f) << name;
        // It swung round: the end passed the pivot's far side.
        EXPECT_LT(fLeftmost, 0.0f) << name;
    }
}

TEST(PhysicsLinks, ASlackLinkOnlyDamps)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 0.5f, 1.0f);
    AvatarIndex_t b = world.Circle(5.0f, 0.0f, 0.5f, 1.0f);
    world.W(a).m_uMaskA = world.W(b).m_uMaskA = 0;
    // Half the rest length apart, b moving away: the link damps the
    // relative speed along it (a fraction (distance / L)^2 each time it is
    // solved) but never pulls the two together.
    man.CreateLink(a, b, 10.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    world.A(b).m_vVel = {1.0f, 0.0f};
    world.Step();
    EXPECT_GT(world.A(a).m_vVel.x, 0.0f);
    EXPECT_LE(world.A(a).m_vVel.x, world.A(b).m_vVel.x);
    EXPECT_LT(world.A(b).m_vVel.x, 1.0f);
    // Moving together, no stretch: nothing but damping either.
    world.A(a).m_vVel = {0.0f, 0.0f};
    world.A(b).m_vVel = {0.0f, 0.0f};
    world.Step();
    EXPECT_EQ(0.0f, world.A(a).m_vVel.x);
    EXPECT_EQ(0.0f, world.A(b).m_vVel.x);
}

TEST(PhysicsLinks, DestroyRemovesBothOrdersAndReindexes)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 0.5f, 1.0f);
    AvatarIndex_t b = world.Circle(5.0f, 0.0f, 0.5f, 1.0f);
    AvatarIndex_t c = world.Circle(9.0f, 0.0f, 0.5f, 1.0f);
    man.CreateLink(a, b, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f); // 0
    man.CreateLink(b, a, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f); // 1
    man.CreateLink(b, c, 2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f); // 2
    man.DestroyLink(a, b);
    // Link 0 removed, the last (b, c) moved into 0, then (b, a) found at 1
    // removed: one link left, at index 0, known to b and c by that index.
    ASSERT_EQ(1, man.GetData().m_nLinkCount);
    EXPECT_EQ(b, man.GetData().m_aLinks[0].m_uA);
    EXPECT_EQ(c, man.GetData().m_aLinks[0].m_uB);
    EXPECT_EQ(-1, world.A(a).m_anLinks[0]);
    EXPECT_EQ(0, world.A(b).m_anLinks[0]);
    EXPECT_EQ(-1, world.A(b).m_anLinks[1]);
    EXPECT_EQ(0, world.A(c).m_anLinks[0]);
}

TEST(PhysicsLinks, Limits)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    AvatarIndex_t hub = world.Circle(0.0f, 0.0f, 0.5f, 1.0f);
    AvatarIndex_t spokes[5];
    for (int i = 0; i < 5; ++i)
        spokes[i] = world.Circle(float(i) * 3.0f + 3.0f, 0.0f, 0.5f, 1.0f);
    for (int i = 0; i < 5; ++i)
        man.CreateLink(hub, spokes[i], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The fifth link on the hub is refused there but still counted.
    EXPECT_TRUE(asserts.Saw("0 && \"Too many links added to avatar!\""));
    EXPECT_EQ(5, man.GetData().m_nLinkCount);
    EXPECT_EQ(4, world.A(spokes[4]).m_anLinks[0]);
    // Removing a link the hub never held leaves its slots alone.
    man.DestroyLink(hub, spokes[4]);
    EXPECT_EQ(4, man.GetData().m_nLinkCount);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(s, world.A(hub).m_anLinks[s]);
    EXPECT_EQ(-1, world.A(spokes[4]).m_anLinks[0]);
    // Removing link 0 moves link 3 into place 0 for both its avatars.
    man.DestroyLink(hub, spokes[0]);
    EXPECT_EQ(0, world.A(spokes[3]).m_anLinks[0]);
    EXPECT_EQ(3, world.A(hub).m_anLinks[0] + world.A(hub).m_anLinks[1] + world.A(hub).m_anLinks[2]);
    EXPECT_EQ(-1, world.A(hub).m_anLinks[3]);

    // The table holds 100 links; the 101st is refused.
    asserts.Clear();
    while (man.GetData().m_nLinkCount < int32_t(LINKS_MAX))
        man.CreateLink(kPAI_Invalid, kPAI_Invalid, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0u, asserts.Count());
    EXPECT_EQ(nullptr, man.CreateLink(hub, spokes[1], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(asserts.Saw("m_Pd.m_nLinkCount < LINKS_MAX"));
    EXPECT_EQ(int32_t(LINKS_MAX), man.GetData().m_nLinkCount);

    // Two immovable partners and a rest length of 0 are skipped, finite.
    PhysicsWorld world2;
    AvatarIndex_t p = world2.Circle(0.0f, 0.0f, 0.5f, -1.0f);
    AvatarIndex_t q = world2.Circle(3.0f, 0.0f, 0.5f, -1.0f);
    AvatarIndex_t r = world2.Circle(6.0f, 0.0f, 0.5f, 1.0f);
    world2.W(p).m_uMaskA = world2.W(q).m_uMaskA = world2.W(r).m_uMaskA = 0;
    world2.Man().CreateLink(p, q, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    world2.Man().CreateLink(q, r, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    world2.Step(3);
    EXPECT_TRUE(std::isfinite(world2.A(r).m_vVel.x));
    EXPECT_EQ(6.0f, world2.A(r).m_vPos.x);
}

TEST(PhysicsLinks, SetLinkOffsetMovesOneSidesAttachmentInEitherOrder)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 0.5f, -1.0f);
    AvatarIndex_t b = world.Circle(10.0f, 0.0f, 0.5f, 1.0f);
    AvatarIndex_t c = world.Circle(20.0f, 0.0f, 0.5f, 1.0f);
    world.W(a).m_uMaskA = world.W(b).m_uMaskA = world.W(c).m_uMaskA = 0;
    man.CreateLink(a, b, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // b's end (the link's second side) moves; a's stays.
    EXPECT_TRUE(man.SetLinkOffset(b, a, {2.0f, 0.0f}));
    const PhysicsLink& l = man.GetData().m_aLinks[0];
    EXPECT_EQ(0.0f, l.m_vAnchorA.x);
    EXPECT_EQ(2.0f, l.m_vAnchorB.x);
    // a's end, named from the other order.
    EXPECT_TRUE(man.SetLinkOffset(a, b, {0.0f, -1.0f}));
    EXPECT_EQ(-1.0f, l.m_vAnchorA.y);
    EXPECT_EQ(2.0f, l.m_vAnchorB.x);
    // No link between a and c: nothing changes.
    EXPECT_FALSE(man.SetLinkOffset(a, c, {5.0f, 5.0f}));
    EXPECT_EQ(-1.0f, l.m_vAnchorA.y);
    // The solver swings b about a's moved attachment (0, -1): with b's own
    // end back at its centre, b stays 10 from that point, not from a's centre.
    EXPECT_TRUE(man.SetLinkOffset(b, a, {0.0f, 0.0f}));
    float fMin = 1000.0f, fMax = 0.0f, fLowest = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        world.A(b).AddImpulse({0.0f, -0.001f});
        world.Step();
        const XVector2f p = world.A(b).m_vPos;
        const float d = std::sqrt(p.x * p.x + (p.y + 1.0f) * (p.y + 1.0f));
        fMin = std::min(fMin, d);
        fMax = std::max(fMax, d);
        fLowest = std::min(fLowest, p.y);
    }
    // The link only holds b in (its slack side is free): never beyond 10
    // from the moved point, and lower than a rope from a's centre allows.
    EXPECT_GT(fMin, 9.0f) << fMin;
    EXPECT_LT(fMax, 10.1f) << fMax;
    EXPECT_LT(fLowest, -10.5f) << fLowest;
}
