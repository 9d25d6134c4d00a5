// The physical entity: stories into damage and pushes, pending damage,
// properties, its saved block, and registration with the manager.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "support/AssertCatcher.h"

namespace
{
struct EntityWorld
{
    PhysicsWorld world;
    FakeStories stories;
    PhysicalEntity* pEntity;
    EntityWorld()
    {
        pEntity = new PhysicalEntity();
        pEntity->AddRef();
        pEntity->CreateAvatar(kAS_Circle);
        pEntity->GetAvatar().Enable();
        pEntity->GetAvatar().SetMass(2.0f);
    }
    ~EntityWorld() { pEntity->Release(); }
};
} // namespace

TEST(PhysicalEntity, ShockLimitCapsPendingDamage)
{
    EntityWorld w;
    PhysicalEntity& e = *w.pEntity;
    struct Case
    {
        int32_t nPendingA;
        int32_t nExpectA;
    };
    for (const Case& c : {Case{25, 30}, Case{30, 30}, Case{15, 25}, Case{40, 40}})
    {
        e.SetPendingDamage(c.nPendingA, true);
        StoryId s = w.stories.Make({{"Shock-Damage", 10.0f}, {"Shock-Limit", 30.0f}});
        EXPECT_TRUE(e.ApplyStory(s));
        EXPECT_EQ(c.nExpectA, e.GetPendingDamage(true)) << c.nPendingA;
        EXPECT_EQ(0, e.GetPendingDamage(false));
    }
    // Without a limit shock damage goes to B, uncapped; damage kinds too.
    e.ClearPendingDamage();
    e.ApplyStory(w.stories.Make({{"Shock-Damage", 70.9f}, {"Damage-Fire", 3.0f}, {"Damage-Fall", 4.0f},
                                 {"Damage-Health", -2.0f}}));
    EXPECT_EQ(0, e.GetPendingDamage(true));
    EXPECT_EQ(70 + 3 + 4 - 2, e.GetPendingDamage(false));
    // A number past the 32-bit range is clamped, not undefined.
    e.ClearPendingDamage();
    e.ApplyStory(w.stories.Make({{"Damage-Fire", 1.0e20f}}));
    EXPECT_EQ(2147483647, e.GetPendingDamage(false));
    EXPECT_EQ(0, PhysicalEntity::StoryInt(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(-2147483647 - 1, PhysicalEntity::StoryInt(-1.0e20f));
}

TEST(PhysicalEntity, PushesAndHealth)
{
    EntityWorld w;
    PhysicalEntity& e = *w.pEntity;
    PhysicsMan& man = w.world.Man();
    const AvatarIndex_t u = e.GetAvatar().GetIdent();
    e.ApplyStory(w.stories.Make({{"Push-Delta-x", 10.0f}, {"Push-Delta-y", -20.0f}, {"Torque", 0.5f}}));
    EXPECT_FLOAT_EQ(1.65f, man.GetWork(u).m_vImpulse.x);
    EXPECT_FLOAT_EQ(-3.3f, man.GetWork(u).m_vImpulse.y);
    EXPECT_GT(man.GetWork(u).m_fAngularImpulse, 0.0f);
    // A push limit below the current speed cancels the push.
    man.GetWork(u).m_vImpulse = {0.0f, 0.0f};
    man.GetWork(u).m_fAngularImpulse = 0.0f;
    man.GetAvatar(u).m_vVel = {3.0f, 4.0f};
    e.ApplyStory(w.stories.Make({{"Push-Delta-x", 10.0f}, {"Push-Delta-y", 0.0f}, {"Push-Limit", 4.0f}}));
    EXPECT_EQ(0.0f, man.GetWork(u).m_vImpulse.x);
    EXPECT_EQ(0.0f, man.GetWork(u).m_fAngularImpulse);

    // Health buff, capped by the maximum only when there is one.
    e.SetHealth(50);
    e.ApplyStory(w.stories.Make({{"Health-Buff", 80.0f}}));
    EXPECT_EQ(130, e.GetHealth());
    e.SetMaxHealth(100);
    e.ApplyStory(w.stories.Make({{"Health-Buff", 80.0f}}));
    EXPECT_EQ(100, e.GetHealth());

    // Pending damage above the health: 0; negative damage heals up to the
    // maximum.
    e.SetHealth(30);
    e.SetPendingDamage(20, true);
    e.SetPendingDamage(15, false);
    e.ApplyPendingDamage();
    EXPECT_EQ(0, e.GetHealth());
    EXPECT_EQ(0, e.GetTotalPendingDamage());
    e.SetHealth(90);
    e.SetPendingDamage(-25, false);
    e.ApplyPendingDamage();
    EXPECT_EQ(100, e.GetHealth());
}

TEST(PhysicalEntity, StoriesAreDeliveredThroughTheAvatar)
{
    EntityWorld w;
    PhysicalEntity& e = *w.pEntity;
    // The avatar delivers the story with the entity's target words; the
    // rewrite table turns a range into damage.
    StoryId base = w.stories.Make({{"Shock-Range", 30.0f}});
    e.GetAvatar().DeliverStory(base);
    EXPECT_EQ(70, e.GetPendingDamage(false));
    // Every story the delivery made is released again.
    EXPECT_EQ(1, w.stories.Live());
    // ReceiveStory describes the entity and applies.
    e.ReceiveStory(w.stories.Make({{"Damage-Fall", 5.0f}}));
    EXPECT_EQ(75, e.GetPendingDamage(false));

    // A preview changes nothing and reports the capped shock and the push.
    e.SetPendingDamage(25, true);
    w.stories.SetCurrent(w.stories.Make({{"Shock-Damage", 10.0f}, {"Shock-Limit", 30.0f}, {"Push-Delta-x", 2.0f},
                                         {"Push-Delta-y", 3.0f}}));
    StoryPreview preview{};
    e.PreviewStory(nullptr, preview);
    EXPECT_EQ(5.0f, preview.m_afValues[0]);
    EXPECT_EQ(2.0f, preview.m_afValues[2]);
    EXPECT_EQ(3.0f, preview.m_afValues[3]);
    EXPECT_EQ(25, e.GetPendingDamage(true));
}

TEST(PhysicalEntity, PeekPokeAndTheSavedBlock)
{
    EntityWorld w;
    PhysicalEntity& e = *w.pEntity;
    e.GetAvatar().SetPosition({3.0f, 4.0f});
    TrackableValue v;
    e.Peek(PropertyCode::Pos2, v, 0);
    float x = 0, y = 0, z = 0;
    v.GetVector2(x, y);
    EXPECT_EQ(3.0f, x);
    EXPECT_EQ(4.0f, y);
    TrackableValue v3;
    e.Peek(PropertyCode::Pos3, v3, 0);
    v3.GetVector3(x, y, z);
    EXPECT_EQ(0.0f, z);
    TrackableValue set;
    set.SetVector3(7.0f, 8.0f, 9.0f);
    e.Poke(PropertyCode::Pos3, set, 0);
    EXPECT_EQ(7.0f, e.GetAvatar().GetAvatar().m_vNewPos.x);
    TrackableValue set2;
    set2.SetVector2(-1.0f, -2.0f);
    e.Poke(PropertyCode::Pos2, set2, 0);
    EXPECT_EQ(-2.0f, e.GetAvatar().GetAvatar().m_vPos.y);

    // The saved block: 40 bytes and the suspended byte.
    e.SetHealth(77);
    e.SetPendingDamage(5, true);
    e.SetFacing(1);
    e.SetEnabled(true);
    EXPECT_EQ(41u, e.GetDataSize());
    std::vector<uint8_t> saved(41);
    EXPECT_EQ(41u, e.SaveData(saved.data()));
    e.SetHealth(1);
    e.SetFacing(0);
    e.SetEnabled(false);
    EXPECT_EQ(41u, e.LoadData(saved.data()));
    EXPECT_EQ(77, e.GetHealth());
    EXPECT_EQ(1, e.GetFacing());
    EXPECT_EQ(1u, e.GetState().m_uFlags);
    EXPECT_TRUE(e.GetAvatar().IsOwner());

    // Without a valid avatar the positions are not given.
    PhysicalEntity* pBare = new PhysicalEntity();
    pBare->AddRef();
    TrackableValue missing;
    pBare->Peek(PropertyCode::Pos2, missing, 0);
    EXPECT_TRUE(missing.IsNoComment());
    pBare->Release();
}

TEST(PhysicalEntity, RegistrationBeyondTheTable)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    std::vector<PhysicalEntity*> entities;
    for (uint32_t i = 0; i < AVATARS_MAX + 1; ++i)
    {
        entities.push_back(new PhysicalEntity());
        entities.back()->AddRef();
    }
    EXPECT_EQ(AVATARS_MAX, man.GetNumEntities());
    EXPECT_EQ(int32_t(AVATARS_MAX - 1), entities[AVATARS_MAX - 1]->GetEntityIndex());
    EXPECT_EQ(-1, entities[AVATARS_MAX]->GetEntityIndex());
    EXPECT_TRUE(asserts.Saw("Out of entity storage"));
    EXPECT_EQ(entities[7], man.GetEntity(7));
    EXPECT_EQ(nullptr, man.GetEntity(-1));
    asserts.Clear();
    EXPECT_EQ(nullptr, man.GetEntity(int32_t(AVATARS_MAX)));
    EXPECT_TRUE(asserts.Saw("Invalid entity index"));
    // The extra entity still works, without physics.
    entities[AVATARS_MAX]->CreateAvatar(kAS_Circle);
    EXPECT_EQ(nullptr, entities[AVATARS_MAX]->GetAvatar().GetEntity());
    for (PhysicalEntity* p : entities)
        p->Release();
}

TEST(PhysicalEntity, AnEntityGoneLeavesAnEmptySlotTheStepSkips)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    PhysicalEntity* pGone = new PhysicalEntity();
    pGone->AddRef();
    PhysicalEntity* pKept = new PhysicalEntity();
    pKept->AddRef();
    pGone->CreateAvatar(kAS_Circle);
    pGone->GetAvatar().Enable();
    const int32_t nGone = pGone->GetEntityIndex();
    pGone->Release();
    EXPECT_EQ(nullptr, man.GetEntity(nGone));
    EXPECT_EQ(pKept, man.GetEntity(pKept->GetEntityIndex()));
    // The step calls every registered entity: the gone one is not called.
    world.Step(3);
    pKept->Release();
}

namespace
{
class ShotHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return true; }
};
class RecordingAI : public PhysicsAIHooks
{
public:
    PhysicalEntity* m_pEntity = nullptr;
    StoryPreview m_Preview{};
    void RecordPrediction(PhysicalEntity* pEntity, const StoryPreview& rPreview) override
    {
        m_pEntity = pEntity;
        m_Preview = rPreview;
    }
};
} // namespace

TEST(PhysicalEntity, ASimulatedShotPreviewsInsteadOfApplying)
{
    EntityWorld w;
    PhysicalEntity& e = *w.pEntity;
    TaskMan* pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    pTaskMan->AddRef();
    ShotHooks hooks;
    pTaskMan->SetHooks(&hooks);
    RecordingAI ai;
    PhysicsMan::SetAIHooks(&ai);
    EXPECT_TRUE(PhysicsMan::IsPredicting());

    e.GetAvatar().DeliverStory(w.stories.Make({{"Shock-Range", 40.0f}, {"Push-Delta-x", 1.0f}, {"Push-Delta-y", 2.0f}}));
    EXPECT_EQ(&e, ai.m_pEntity);
    EXPECT_EQ(60.0f, ai.m_Preview.m_afValues[0]);
    EXPECT_EQ(2.0f, ai.m_Preview.m_afValues[3]);
    // Nothing applied; every story made for the delivery released.
    EXPECT_EQ(0, e.GetTotalPendingDamage());
    EXPECT_EQ(0.0f, w.world.Man().GetWork(e.GetAvatar().GetIdent()).m_vImpulse.x);
    EXPECT_EQ(1, w.stories.Live());

    PhysicsMan::SetAIHooks(nullptr);
    pTaskMan->SetHooks(nullptr);
    pTaskMan->Release();
    EXPECT_FALSE(PhysicsMan::IsPredicting());
}
