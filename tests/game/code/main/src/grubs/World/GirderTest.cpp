// The girder's snapshot: its 16 bytes first, then the physics object's 89.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/Girder.h"

namespace
{
class GirderTest : public WorldFixture
{
protected:
    static Girder* NewGirder()
    {
        Girder* p = static_cast<Girder*>(Girder::c_class.GetCreateFunction()());
        p->AddRef();
        p->Initialise();
        return p;
    }
};
} // namespace

TEST_F(GirderTest, TheSnapshotHoldsTheGirderRecordThenThePhysicsObjectBlock)
{
    Girder* pGirder = NewGirder();
    PhysicsObject* pObject = static_cast<PhysicsObject*>(PhysicsObject::c_class.GetCreateFunction()());
    pObject->AddRef();
    pObject->Initialise();
    // Reached as a physics object, the girder answers its own size.
    PhysicsObject* pAsObject = pGirder;
    EXPECT_EQ(pAsObject->GetDataSize(), 105u);
    EXPECT_EQ(pObject->GetDataSize(), 89u);

    // A fresh girder's image is its zeroed record, then what a plain
    // physics object saves.
    std::vector<uint8_t> image(105, 0xCD), plain(89, 0xCD);
    EXPECT_EQ(pAsObject->SaveData(image.data()), 105u);
    EXPECT_EQ(pObject->SaveData(plain.data()), 89u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16, image.end()), plain);

    // A made-up image: placement (12.5, -3), angle 0.75, flags 0x81, and a
    // physics object record with its push-free threshold and contents.
    const Girder::Data g = {{12.5f, -3.0f}, 0.75f, 0x81, {0, 0, 0}};
    std::memcpy(image.data(), &g, sizeof(g));
    PhysicsObject::Data d = {};
    d.PushFreeThreshold = 4.5f;
    d.eContents = PhysicsObject::kContents_Water;
    d.ShockTotal = 17;
    std::memcpy(image.data() + 16, &d, sizeof(d));
    const int32_t nHealth = 42;
    std::memcpy(image.data() + 16 + 48 + offsetof(PhysicalEntity::State, m_nHealth), &nHealth, 4);

    Girder* pOther = NewGirder();
    EXPECT_EQ(pOther->LoadData(image.data()), 105u);
    EXPECT_EQ(pOther->GetGirderData().PlacePosition[0], 12.5f);
    EXPECT_EQ(pOther->GetGirderData().PlacePosition[1], -3.0f);
    EXPECT_EQ(pOther->GetGirderData().PlaceAngle, 0.75f);
    EXPECT_EQ(pOther->GetGirderData().m_Flags, 0x81);
    EXPECT_EQ(pOther->GetData().PushFreeThreshold, 4.5f);
    EXPECT_EQ(pOther->GetData().eContents, uint32_t(PhysicsObject::kContents_Water));
    EXPECT_EQ(pOther->GetData().ShockTotal, 17);
    EXPECT_EQ(pOther->GetState().m_nHealth, 42);
    std::vector<uint8_t> again(105, 0);
    EXPECT_EQ(pOther->SaveData(again.data()), 105u);
    EXPECT_EQ(again, image);

    pOther->Release();
    pObject->Release();
    pGirder->Release();
}
