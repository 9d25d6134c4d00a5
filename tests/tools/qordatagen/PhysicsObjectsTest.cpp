// The generated physics object library and the theme's physics objects read
// through the game's readers: each object's datum loads a descriptor from its
// compiled shape file, and that file holds exactly the compile of the
// object's drawn image; the materials' sounds are events of the project.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grubs/Physics/AvatarDescriptor.h"
#include "platform/audio/XAudioProject.h"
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
            // The girders' beams are drawn on a larger square than the rest.
            const bool bGirder = name == "Girder" || name == "Girder2";
            EXPECT_EQ(bGirder ? 64 : 32, d.m_nSize);
            EXPECT_GT(d.m_fMass, 1.0f);
            EXPECT_GT(d.m_fRadius, 5.0f) << name;
            EXPECT_LT(d.m_fRadius, bGirder ? 30.0f : 17.0f) << name;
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

namespace
{
// The generated event project, parsed by the audio layer's reader.
bool ReadProject(XAudioProjectDef* pProject)
{
    std::ifstream in(std::string(QOR_DATA_ROOT) + "/Audio/PC/Grubs.proj", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return !text.empty() && XParseAudioProject(text.data(), uint32_t(text.size()), pProject, &error);
}

bool HasEvent(const XAudioProjectDef& project, const std::string& path)
{
    for (const XAudioEventDef& e : project.Events)
        if (e.Path == path)
            return true;
    return false;
}
} // namespace

// The theme's list holds five descriptors, the n-th named after its preview
// mesh "%sPhysObj%d"; each loads its compiled shape, and every material of
// the theme and the library sounds its impact and its destruction.
TEST(GeneratedPhysicsObjects, TheThemeListsFiveObjectsWithShapesMeshesAndMaterialSounds)
{
    DataGen::RootStorage storage(QOR_DATA_ROOT, nullptr);
    Script::Datum::Init();
    const int32_t nLive = Script::Datum::GetLiveCount();
    XAudioProjectDef project;
    ASSERT_TRUE(ReadProject(&project));
    {
        AssertCatcher catcher;
        Script::Datum* pThemes = Script::Datum::Load("root:/commondata/Scripts/Themes.txt");
        ASSERT_NE(pThemes, nullptr);
        const Script::Datum* pMeadow = pThemes->Find("Meadow");
        ASSERT_NE(pMeadow, nullptr);
        const Script::Datum* pObjects = pMeadow->Find("Theme.Physics.Objects");
        ASSERT_NE(pObjects, nullptr);
        const std::vector<std::string> names = DataGen::GetThemePhysicsObjectNames();
        ASSERT_EQ(pObjects->GetCount(), 5);
        ASSERT_EQ(names.size(), 5u);
        std::set<std::string> contents, materials;
        for (int32_t i = 0; i < pObjects->GetCount(); ++i)
        {
            const Script::Datum* pObject = pObjects->GetChild(i);
            char szPreview[64];
            std::snprintf(szPreview, sizeof(szPreview), "%sPhysObj%d", "Meadow", i);
            EXPECT_STREQ(pObject->GetName().GetText(), szPreview);
            EXPECT_EQ(names[size_t(i)], szPreview);
            AvatarDescriptor d;
            ASSERT_TRUE(d.Load(pObject)) << szPreview;
            EXPECT_TRUE(d.IsValid());
            EXPECT_EQ(d.m_MeshName, szPreview);
            EXPECT_GT(d.m_nMaxHealth, 0);
            EXPECT_GT(d.m_fRadius, 3.0f) << szPreview;
            std::string strContents = d.m_ContentsType.c_str();
            for (char& c : strContents)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            contents.insert(strContents);
            materials.insert(d.m_Material.c_str());
        }
        // The four kinds of contents a physics object knows.
        EXPECT_EQ(contents, (std::set<std::string>{"none", "explosive", "water", "poison"}));
        Script::Datum* pLibrary = Script::Datum::Load("root:/commondata/Scripts/physics/objectlibrary.txt");
        ASSERT_NE(pLibrary, nullptr);
        for (const std::string& name : DataGen::GetPhysicsObjectNames())
        {
            AvatarDescriptor d;
            ASSERT_TRUE(d.Load(pLibrary->Find(name.c_str()))) << name;
            materials.insert(d.m_Material.c_str());
        }
        pLibrary->Release();
        EXPECT_EQ(materials.size(), 3u);
        for (const std::string& m : materials)
        {
            EXPECT_TRUE(HasEvent(project, m)) << m;
            EXPECT_TRUE(HasEvent(project, m + "Explode")) << m;
        }
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
        pThemes->Release();
    }
    EXPECT_EQ(nLive, Script::Datum::GetLiveCount());
    Script::Datum::Term();
}
