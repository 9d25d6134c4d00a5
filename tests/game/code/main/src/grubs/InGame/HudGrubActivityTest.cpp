// The HUD's grub record: the manager's refresh empties every activity slot
// without ending an activity and takes the tracker's count; a slot's
// activity is given back once, none is asked for an empty slot, and while
// the computer player simulates a shot the slot empties though the
// activity stays.
#include <gtest/gtest.h>

#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/InGame/HudGrubActivity.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/QorPtr.h"

namespace
{
class SimulatingHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    bool m_bSimulating = false;
};

class HudGrubActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_Hooks);
        m_pActivities = QorNewTask<ActivityMan>();
        m_pActivities->AddRef();
        m_pActivities->Initialise();
    }
    void TearDown() override
    {
        m_pActivities->Release();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
    }
    uint32_t Count() const { return m_pActivities->GetData().NumActivities; }

    TaskMan* m_pTaskMan = nullptr;
    ActivityMan* m_pActivities = nullptr;
    SimulatingHooks m_Hooks;
};
} // namespace

TEST_F(HudGrubActivityTest, InitEmptiesTheSlotsAndEachActivityIsGivenBackOnce)
{
    HudGrubScreenData data;
    data.m_ActivityKey[3] = m_pActivities->BeginActivity(TrackableHandle(7));
    data.m_ActivityKey[5] = m_pActivities->BeginActivity(TrackableHandle(8));
    ASSERT_EQ(Count(), 2u);
    data.m_ScreenPos[2] = {11.0f, 12.0f};
    for (const int32_t nGrubs : {0, 16})
    {
        HudGrubScreenData copy = data;
        EXPECT_EQ(&copy.Init(nGrubs), &copy);
        EXPECT_EQ(copy.m_GrubCount, nGrubs);
        for (const int32_t nKey : copy.m_ActivityKey)
            EXPECT_EQ(nKey, -1);
        EXPECT_FLOAT_EQ(copy.m_ScreenPos[2].x, 11.0f) << "positions stay";
        EXPECT_EQ(Count(), 2u) << "nothing ended";
    }

    HudEndGrubActivity(data, 0);
    EXPECT_EQ(Count(), 2u) << "an empty slot asks nothing";
    HudEndGrubActivity(data, 3);
    EXPECT_EQ(data.m_ActivityKey[3], -1);
    EXPECT_EQ(Count(), 1u);
    HudEndGrubActivity(data, 3);
    EXPECT_EQ(Count(), 1u) << "a second time does nothing";

    m_Hooks.m_bSimulating = true;
    HudEndGrubActivity(data, 5);
    m_Hooks.m_bSimulating = false;
    EXPECT_EQ(data.m_ActivityKey[5], -1);
    EXPECT_EQ(Count(), 1u) << "the activity stays while a shot is simulated";
    HudEndGrubActivity(data, HudGrubScreenData::kSlots);
}
