// A world of the generated physics objects: barrels loaded from the data
// root's object library and compiled shapes, dropped with circles and boxes
// into a cave, settle on its floor and stay still.
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsLandSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

#ifdef QOR_DATA_ROOT
namespace
{
// "root:" names the generated data root while it lives.
class DataRoot
{
public:
    // The file storage is rooted at the data directory and placed inside the multi storage, which
    // maps "root:" onto it. Only then does the multi storage become the default, so paths resolve
    // from the first load.
    DataRoot() : m_pFiles(XFileSystemStorage::CreateInstance()), m_pMulti(XMultiStorage::CreateInstance())
    {
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("root", "./", nullptr);
        QorSetDefaultStorage(m_pMulti);
    }
    ~DataRoot()
    {
        // The default is reset before the releases, so it never refers to a storage that has been
        // let go.
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
    }

private:
    XFileSystemStorage* m_pFiles;
    XMultiStorage* m_pMulti;
};
} // namespace

TEST(PhysicsWorld, GeneratedBarrelsCirclesAndBoxesSettleInACave)
{
    DataRoot root;
    Script::Datum::Init();
    // Taken before the inner block and compared after it, when the world and the barrel are gone,
    // so a script datum left alive by either shows up as a difference.
    const int32_t nLive = Script::Datum::GetLiveCount();
    {
        LandWorld w;
        // A flat floor from row 600 down and a ceiling down to row 300.
        SpanArray& spans = w.land.Land().GetCollisionMap();
        // Each of the 1536 columns gets two solid spans, rows 0 to 300 and 600 to 767. The cave
        // between them runs from about y 233 down to y 83.5.
        spans.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            spans.NewLine(x);
            spans.OpenSpan(0);
            spans.CloseSpan(300);
            spans.OpenSpan(600);
            spans.CloseSpan(767);
        }
        AvatarDescriptor barrel;
        {
            AssertCatcher asserts;
            Script::Datum* pLibrary = Script::Datum::Load("root:/commondata/Scripts/physics/objectlibrary.txt");
            ASSERT_NE(pLibrary, nullptr);
            ASSERT_TRUE(barrel.Load(pLibrary->Find("Barrel")));
            pLibrary->Release();
            EXPECT_EQ(0u, asserts.Count());
        }
        w.Man().SetDescriptorSlot(0, &barrel);
        std::vector<AvatarIndex_t> bodies;
        for (int i = 0; i < 24; ++i)
        {
            // Bodies start 25 units apart, from x 50 to x 625, so they fall side by side and not
            // onto each other.
            const float x = 50.0f + float(i) * 25.0f;
            AvatarIndex_t u;
            if (i % 3 == 0)
            {
                u = w.DescriptorAvatar("Barrel", x, 140.0f);
                AvatarHandle h(u, w.Man().GetKey(u));
                h.UpdateMomentOfInertia();
            }
            else if (i % 3 == 1)
                u = w.world.Circle(x, 140.0f, 3.0f, 1.0f, 0.1f, 0.8f);
            else
                u = w.world.Box(x, 140.0f, 3.0f, 2.0f, 1.0f, 0.1f, 0.8f);
            w.Man().GetWork(u).m_uMaskA = 0xFFFFFFFFu;
            bodies.push_back(u);
        }
        auto step = [&](int n) {
            for (int k = 0; k < n; ++k)
            {
                // The update adds no gravity of its own here, so each body gets a downward push of
                // 0.1 before every update.
                for (AvatarIndex_t u : bodies)
                    w.world.A(u).AddVelocity({0.0f, -0.1f});
                w.Man().LogicalUpdate(0);
            }
        };
        // 400 updates bring the bodies to rest. Their positions are then noted, and after 100 more
        // pushed updates none may have moved by over half a unit on either axis.
        step(400);
        std::vector<XVector2f> rest;
        for (AvatarIndex_t u : bodies)
        {
            const PhysicsAvatar& a = w.world.A(u);
            // On the floor (row 600: y 83.5), not in it.
            EXPECT_GT(a.m_vPos.y, 83.0f) << u;
            EXPECT_LT(a.m_vPos.y, 100.0f) << u;
            rest.push_back(a.m_vPos);
        }
        step(100);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const PhysicsAvatar& a = w.world.A(bodies[i]);
            EXPECT_NEAR(rest[i].x, a.m_vPos.x, 0.5f) << i;
            EXPECT_NEAR(rest[i].y, a.m_vPos.y, 0.5f) << i;
        }
        // The slot holds a plain pointer to the local barrel, which is destroyed before the world
        // because it was declared later. Emptying the slot first keeps the manager from holding a
        // dead pointer.
        w.Man().SetDescriptorSlot(0, nullptr);
    }
    EXPECT_EQ(nLive, Script::Datum::GetLiveCount());
    Script::Datum::Term();
}
#endif
