// The actor properties: construction values, every code's get, set and
// clear through the actor's own peek and poke, and the codes that land in
// "Flag" bits, "Alli" and the threat's "Type".
#include <gtest/gtest.h>

#include "GrubPoserTestSupport.h"
#include "grubs/Grubs/ActorProperties.h"
#include "grubs/framework/Dictionary.h"

namespace
{
namespace PC = PropertyCode;

class ActorPropertiesTest : public GrubPoserFixture
{
};

TEST(ActorPropertiesBlock, ConstructionValues)
{
    ActorProperties a;
    a.Reset();
    EXPECT_EQ(a.Unit, -1);
    EXPECT_EQ(a.Team, -1);
    EXPECT_EQ(a.Type, -1);
    EXPECT_EQ(a.Heal, -1);
    EXPECT_EQ(a.Scen, -1);
    EXPECT_EQ(a.Alli, -1);
    for (uint32_t u : {a.Name, a.Spee, a.FVSp, a.Reso, a.Part, a.Atta, a.Emot, a.Anim})
        EXPECT_EQ(u, ActorProperties::kNoToken);
    for (const float* p : {a.VLoo, a.VGes, a.LDir})
    {
        EXPECT_EQ(p[0], 0.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[2], 1.0f);
    }
    EXPECT_FLOAT_EQ(a.PBln, 0.3f);
    EXPECT_FLOAT_EQ(a.Neck, 2.0f);
    EXPECT_FLOAT_EQ(a.NBln, 6.0f);
    EXPECT_EQ(a.Stop, 0.0f);
    EXPECT_EQ(a.IZon, 0.0f);
    EXPECT_EQ(a.Coyn, 0.0f);
    EXPECT_EQ(a.Flag, 1u);
    TrackableValue v;
    ASSERT_TRUE(a.Get(PC::Focu, v));
    EXPECT_FALSE(v.GetTrackableHandle().IsValid());
}

// Each code is set through the poser's poke, read back through its peek,
// and cleared back to its construction value.
TEST_F(ActorPropertiesTest, EveryCodeSetsGetsAndClears)
{
    GrubPoserCore* p = MakePoser();
    const TrackableHandle h = p->GetHandle();
    const uint32_t intCodes[] = {PC::Unit, PC::Team, PC::Type, PC::Heal, PC::Scen, PC::Alli};
    for (uint32_t code : intCodes)
    {
        TrackableValue v;
        v.SetInt32(7);
        ASSERT_TRUE(v.Poke(h, code));
        TrackableValue r;
        ASSERT_TRUE(r.Peek(h, code));
        EXPECT_EQ(r.GetInt32(), 7);
        EXPECT_TRUE(p->GetProperties().Clear(code));
        r.Reset();
        r.Peek(h, code);
        EXPECT_EQ(r.GetInt32(), -1);
    }
    const uint32_t tokenCodes[] = {PC::Name, PC::Spee, PC::FVSp, PC::Reso, PC::Part, PC::Atta, PC::Emot, PC::Anim};
    for (uint32_t code : tokenCodes)
    {
        TrackableValue v;
        v.SetUint32(42);
        ASSERT_TRUE(v.Poke(h, code));
        TrackableValue r;
        r.Peek(h, code);
        EXPECT_EQ(r.GetUint32(), 42u);
        p->GetProperties().Clear(code);
        r.Reset();
        r.Peek(h, code);
        EXPECT_EQ(r.GetUint32(), ActorProperties::kNoToken);
    }
    const struct
    {
        uint32_t code;
        float fInitial;
    } floats[] = {{PC::Stop, 0.0f}, {PC::PBln, 0.3f}, {PC::IZon, 0.0f},
                  {PC::Coyn, 0.0f}, {PC::Neck, 2.0f}, {PC::NBln, 6.0f}};
    GrubPoserCore* pBare = QorNewTask<GrubPoserCore>();
    pBare->AddRef();
    for (const auto& f : floats)
    {
        PokeFloat(pBare, f.code, 3.5f);
        TrackableValue r;
        r.Peek(pBare->GetHandle(), f.code);
        EXPECT_EQ(r.GetFloat32(), 3.5f);
        pBare->GetProperties().Clear(f.code);
        r.Reset();
        r.Peek(pBare->GetHandle(), f.code);
        EXPECT_FLOAT_EQ(r.GetFloat32(), f.fInitial);
    }
    pBare->Release();
    for (uint32_t code : {PC::VLoo, PC::VGes})
    {
        TrackableValue v;
        v.SetVector3(1, 2, 3);
        v.Poke(h, code);
        float x, y, z;
        TrackableValue r;
        r.Peek(h, code);
        r.GetVector3(x, y, z);
        EXPECT_EQ(x + y + z, 6.0f);
        p->GetProperties().Clear(code);
        EXPECT_TRUE(p->GetProperties().Get(code, r));
    }
    // Handles keep "clear" apart from "unchanged".
    TrackableValue v;
    v.SetTrackableHandle(TrackableHandle());
    v.Poke(h, PC::Focu);
    EXPECT_EQ(p->GetProperties().Focu, TrackableHandle().m_uValue);
    p->GetProperties().Clear(PC::Focu);
    EXPECT_EQ(p->GetProperties().Focu, ActorProperties::kHandleUnchanged);
}

// The codes the director reads as "Flag" bits, and the others.
TEST_F(ActorPropertiesTest, DirectorCodesLandWhereTheDirectorReadsThem)
{
    GrubPoserCore* p = MakePoser();
    const TrackableHandle h = p->GetHandle();
    const struct
    {
        uint32_t code;
        uint32_t bit;
    } bits[] = {{PC::Blin, 0x1},   {PC::Targ, 0x2},   {PC::Sick, 0x4},
                {PC::KOut, 0x200}, {PC::Trn1, 0x400}, {PC::Trn2, 0x800}};
    for (const auto& b : bits)
    {
        p->GetProperties().Flag = 0;
        TrackableValue v;
        v.SetBool(true);
        ASSERT_TRUE(v.Poke(h, b.code));
        EXPECT_EQ(p->GetProperties().Flag, b.bit);
        TrackableValue r;
        r.Peek(h, PC::Flag);
        EXPECT_EQ(r.GetUint32(), b.bit);
        v.SetBool(false);
        v.Poke(h, b.code);
        EXPECT_EQ(p->GetProperties().Flag, 0u);
    }
    // A threat answers "Type" 6 while it is set.
    TrackableValue v;
    v.SetInt32(2);
    v.Poke(h, PC::Type);
    v.SetBool(true);
    v.Poke(h, PC::Thre);
    TrackableValue r;
    r.Peek(h, PC::Type);
    EXPECT_EQ(r.GetInt32(), 6);
    v.SetBool(false);
    v.Poke(h, PC::Thre);
    r.Reset();
    r.Peek(h, PC::Type);
    EXPECT_EQ(r.GetInt32(), 2);
    // A scene's full-volume line is the line the poser says, drained with
    // it in the next step: both codes answer the one field.
    PokeName(p, PC::FVSp, "TurnStart");
    EXPECT_EQ(p->GetProperties().Spee, Dictionary::Lookup("TurnStart"));
    r.Reset();
    r.Peek(h, PC::Spee);
    EXPECT_EQ(r.GetUint32(), Dictionary::Lookup("TurnStart"));
    Step(p);
    EXPECT_EQ(p->GetProperties().Spee, ActorProperties::kNoToken);
    // "LDir" is the poser's look direction.
    r.Reset();
    r.Peek(h, PC::LDir);
    float x, y, z;
    r.GetVector3(x, y, z);
    EXPECT_EQ(z, 1.0f);
}
} // namespace
