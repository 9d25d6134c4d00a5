// The plug hole: placed at rest it starts falling at 0.05; settled, it
// drains: "MaxDroplets" 3 ends at its third step that removed water, a dry
// step stops the swirl and not the requests; its label counts the drains
// left, follows it, is asked for again when the world text has no room and
// after a snapshot load, and goes with it; health 0 pops it; and its
// 162-byte snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Gadgets/GadgetHooksChain.h"
#include "grubs/Payloads/PlugHolePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"

namespace
{
class PlugHoleStories : public RecordingStories
{
public:
    bool GetNumber(const char* pszName, float& rValue) override
    {
        const std::string name = pszName ? pszName : "";
        if (name == "InitialHealth" || name == "MaxDroplets")
        {
            rValue = name == "InitialHealth" ? 40.0f : 3.0f;
            return true;
        }
        return RecordingStories::GetNumber(pszName, rValue);
    }
};

// The HUD's world text as the plug hole sees it: the items it holds, and
// whether the next add finds room.
class WorldTextHooks : public GadgetHooksChain
{
public:
    struct Text
    {
        float x, y;
        std::string text;
    };
    uint32_t AddWorldText(float x, float y, const char* pszText, uint32_t uColour) override
    {
        if (!m_bRoom)
            return ~0u;
        m_Items.push_back({x, y, pszText});
        return static_cast<uint32_t>(m_Items.size() - 1);
    }
    void UpdateWorldText(uint32_t uHandle, float x, float y, const char* pszText) override
    {
        ASSERT_LT(uHandle, m_Items.size());
        m_Items[uHandle] = {x, y, pszText};
    }
    void RemoveWorldText(uint32_t uHandle) override { m_Removed.push_back(uHandle); }
    std::vector<Text> m_Items;
    std::vector<uint32_t> m_Removed;
    bool m_bRoom = true;
};
} // namespace

class PlugHoleTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        SetGadgetHooks(m_Hooks.m_pNext);
        if (m_pWater)
            m_pWater->Release();
        PayloadFixture::TearDown();
    }
    void StartPlugHoles()
    {
        Start();
        m_pStories.reset();
        m_pStories.reset(new PlugHoleStories());
        m_pWater = QorNewTask<DynamicWaterMan>();
        m_pWater->AddRef();
        m_Hooks.m_pNext = SetGadgetHooks(&m_Hooks);
    }
    // Dropped at rest, high up, without gravity.
    PlugHolePayload* DropPlugHole()
    {
        BasePayload* p = DropAndFind(ItemDrop(kEquip_PlugHole, 300.0f, 700.0f));
        EXPECT_NE(p, nullptr);
        if (p)
            p->SetGravityFactor(0.0f);
        return static_cast<PlugHolePayload*>(p);
    }
    // The water's worker took this many drops for the pending request.
    void Drain(PlugHolePayload* p, uint32_t uDrops)
    {
        ASSERT_GE(p->GetDrainRequest(), 0);
        m_pWater->GetWorldForTest().aRemove[p->GetDrainRequest()].uRemoved = uDrops;
    }
    void Update(BasePayload* p)
    {
        p->LogicalUpdate(Now());
        m_pTaskMan->SetGameClock(Now() + 33);
    }
    const std::string& Label(const PlugHolePayload* p) { return m_Hooks.m_Items.at(p->GetLabel()).text; }

    DynamicWaterMan* m_pWater = nullptr;
    WorldTextHooks m_Hooks;
};

TEST_F(PlugHoleTest, ItDrainsThreeWetStepsAndPops)
{
    PAYLOAD_NEEDS_DATA();
    StartPlugHoles();
    PlugHolePayload* p = DropPlugHole();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->GetAvatar().GetAvatar().m_vVel.y, -0.05f) << "placed at rest, it starts falling";
    EXPECT_EQ(p->GetPlugState(), PlugHolePayload::kState_Falling);
    EXPECT_EQ(p->GetHealth(), 40);
    EXPECT_EQ(p->GetDrainsLeft(), 3u);
    EXPECT_EQ(p->GetLabel(), PlugHolePayload::kNoLabel);

    p->OnSettled();
    EXPECT_EQ(p->GetPlugState(), PlugHolePayload::kState_Draining);
    ASSERT_NE(p->GetLabel(), PlugHolePayload::kNoLabel);
    EXPECT_EQ(Label(p), "3");
    Update(p);
    EXPECT_GE(p->GetDrainRequest(), 0) << "the first draining step asks the water";
    EXPECT_FALSE(p->IsSwirlOn());

    // Wet, dry, wet, wet: the third wet step finishes it.
    const struct
    {
        uint32_t uDrops;
        uint32_t uLeft;
        bool bSwirl;
        int32_t nState;
    } kSteps[] = {
        {5, 2, true, PlugHolePayload::kState_Draining},
        {0, 2, false, PlugHolePayload::kState_Draining},
        {8, 1, true, PlugHolePayload::kState_Draining},
        {1, 1, true, PlugHolePayload::kState_Finished},
    };
    int i = 0;
    for (const auto& s : kSteps)
    {
        Drain(p, s.uDrops);
        p->GetAvatar().SetPosition({310.0f + static_cast<float>(i), 690.0f});
        Update(p);
        EXPECT_EQ(p->GetDrainsLeft(), s.uLeft) << i;
        EXPECT_EQ(p->IsSwirlOn(), s.bSwirl) << i;
        EXPECT_EQ(p->GetPlugState(), s.nState) << i;
        EXPECT_GE(p->GetDrainRequest(), 0) << i << ": a request every draining step, dry or not";
        EXPECT_EQ(Label(p), std::to_string(s.uLeft)) << i;
        EXPECT_EQ(m_Hooks.m_Items.at(p->GetLabel()).x, 310.0f + static_cast<float>(i)) << "the label follows";
        EXPECT_EQ(m_Hooks.m_Items.at(p->GetLabel()).y, 700.0f);
        ++i;
    }
    const uint32_t uLabel = p->GetLabel();
    const int32_t nRequest = p->GetDrainRequest();
    Update(p);
    EXPECT_FALSE(p->IsInPlay()) << "finished: it pops";
    EXPECT_EQ(m_Hooks.m_Removed, std::vector<uint32_t>{uLabel});
    EXPECT_EQ(m_pWater->GetWorldForTest().aRemove[nRequest].uMaxNumParticlesToRemove, 0u) << "its slot is free";
}

// The world text has no room: the plug hole drains without a label and
// asks again each draining step; a snapshot load drops its label, and the
// next draining step makes a new one. Health 0 pops it.
TEST_F(PlugHoleTest, TheLabelIsAskedForAgainAndHealthZeroPopsIt)
{
    PAYLOAD_NEEDS_DATA();
    StartPlugHoles();
    PlugHolePayload* p = DropPlugHole();
    ASSERT_NE(p, nullptr);
    m_Hooks.m_bRoom = false;
    p->OnSettled();
    Update(p);
    EXPECT_EQ(p->GetLabel(), PlugHolePayload::kNoLabel);
    m_Hooks.m_bRoom = true;
    Update(p);
    ASSERT_NE(p->GetLabel(), PlugHolePayload::kNoLabel);
    EXPECT_EQ(Label(p), "3");

    std::vector<uint8_t> image(162, 0xAB);
    EXPECT_EQ(p->SaveData(image.data()), 162u);
    const uint32_t uOld = p->GetLabel();
    p->LoadData(image.data());
    p->PostLoad();
    EXPECT_EQ(p->GetLabel(), PlugHolePayload::kNoLabel);
    EXPECT_EQ(m_Hooks.m_Removed, std::vector<uint32_t>{uOld});
    Update(p);
    ASSERT_NE(p->GetLabel(), PlugHolePayload::kNoLabel);
    EXPECT_NE(p->GetLabel(), uOld);

    p->AddPendingDamage(40, false);
    Update(p);
    EXPECT_FALSE(p->IsInPlay());
}

// 162 bytes: state, drains left, request, swirl flag (13), then the base's
// 149; a plug hole saved while it falls repeats its next 100 steps.
TEST_F(PlugHoleTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    StartPlugHoles();
    PlugHolePayload* p = DropPlugHole();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataSize(), 162u);
    std::vector<uint8_t> image(162, 0xAB);
    EXPECT_EQ(p->SaveData(image.data()), 162u);
    int32_t nState = 0, nRequest = 0;
    uint32_t uLeft = 0;
    std::memcpy(&nState, &image[0], 4);
    std::memcpy(&uLeft, &image[4], 4);
    std::memcpy(&nRequest, &image[8], 4);
    EXPECT_EQ(nState, PlugHolePayload::kState_Falling);
    EXPECT_EQ(uLeft, 3u);
    EXPECT_EQ(nRequest, -1);
    EXPECT_EQ(image[12], 0);
    p->SetGravityFactor(1.0f);
    Step(5);
    const uint32_t uClock = Now();
    std::vector<uint8_t> world(m_pWorld->Man().GetDataSize()), saved(162);
    m_pWorld->Man().SaveData(world.data());
    p->SaveData(saved.data());
    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        first.emplace_back(162);
        p->SaveData(first.back().data());
    }
    m_pWorld->Man().LoadData(world.data());
    m_pWorld->Man().PostLoad();
    p->LoadData(saved.data());
    p->PostLoad();
    m_pTaskMan->SetGameClock(uClock);
    for (int i = 0; i < 100; ++i)
    {
        Step();
        std::vector<uint8_t> again(162);
        p->SaveData(again.data());
        ASSERT_EQ(again, first[static_cast<size_t>(i)]) << "step " << i;
    }
}
