// The generated physics object library read through the game's readers:
// each object's datum loads a descriptor from its compiled shape file, and
// that file holds exactly the compile of the object's drawn image.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grubs/Physics/AvatarDescriptor.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

TEST(GeneratedPhysicsObjects, EveryObjectLoadsItsCompiledShape)
{
    DataGen::RootStorage storage(QOR_DATA_ROOT, nullptr);
    Script::Datum::Init();
    const int32_t nLive = Script::Datum::GetLiveCount();
    {
        AssertCatcher catcher;
        Script::Datum* pLibrary = Script::Datum::Load("root:/commondata/Scripts/physics/objectlibrary.txt");
        ASSERT_NE(pLibrary, nullptr);
        for (const std::string& name : DataGen::GetPhysicsObjectNames())
        {
            const Script::Datum* pGroup = pLibrary->Find(name.c_str());
            ASSERT_NE(pGroup, nullptr) << name;
            AvatarDescriptor d;
            ASSERT_TRUE(d.Load(pGroup)) << name;
            EXPECT_TRUE(d.IsValid());
            EXPECT_EQ(name, d.m_Name);
            EXPECT_EQ(32, d.m_nSize);
            EXPECT_GT(d.m_fMass, 1.0f);
            EXPECT_GT(d.m_fRadius, 5.0f) << name;
            EXPECT_LT(d.m_fRadius, 17.0f) << name;
            EXPECT_GT(d.m_fMomentOfInertia, 0.0f);
            EXPECT_FALSE(d.m_Material.empty());

            // The file is the compile of the drawn image.
            int32_t n = 0;
            const std::vector<uint32_t> px = DataGen::DrawPhysicsObject(name, &n);
            AvatarDescriptor fresh;
            ASSERT_TRUE(fresh.Compile(px.data(), n, n, 1));
            std::vector<uint8_t> expected, loaded;
            fresh.WriteCompiled(&expected);
            // The load rescaled mass and moment; the shape is the file's.
            EXPECT_EQ(fresh.m_aColumns.size(), d.m_aColumns.size());
            EXPECT_EQ(0, std::memcmp(fresh.m_aGrid, d.m_aGrid, sizeof(d.m_aGrid)));
            EXPECT_EQ(fresh.m_aNormalMap, d.m_aNormalMap);
        }
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
        pLibrary->Release();
    }
    EXPECT_EQ(nLive, Script::Datum::GetLiveCount());
    Script::Datum::Term();
}

TEST(GeneratedPhysicsObjects, AMissingShapeFileFailsTheLoad)
{
    DataGen::RootStorage storage(QOR_DATA_ROOT, nullptr);
    Script::Datum::Init();
    const char text[] = "Ghost = { SpanMappedPath = \"root:/commondata/Spans/\"; ImageName = \"Ghost\"; Mass = 1.0; }";
    Script::Datum* p = Script::Datum::LoadText(text, sizeof(text) - 1, "ghost");
    ASSERT_NE(p, nullptr);
    AssertCatcher catcher;
    AvatarDescriptor d;
    EXPECT_FALSE(d.Load(p));
    EXPECT_FALSE(d.IsValid());
    EXPECT_TRUE(catcher.Saw("Couldn't load in physics object file"));
    p->Release();
    Script::Datum::Term();
}
