// Two game task trees driven by the same input give the same saved state
// after 10,000 logical steps, whatever the frame rate that drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyArray.h"
#include "grubs/framework/PropertyFlags.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"

namespace
{
int32_t FindWalkerChannel(const char* pszName)
{
    return pszName[0] == 'W' ? 0 : 1; // "WalkLeftRight" 0, "Fire" 1
}
const InputChannelBinding c_aWalkerBindings[] = {{"WalkLeftRight", 0}, {"Fire", 1}};

// A walker: its state is one data block of property containers, copied into
// snapshots as it stands.
class Walker : public BaseEntity
{
    QOR_DECLARE_CLASS(Walker)
public:
    static InputChannelMap s_Map;

    // The finished states are compared byte by byte, so padding with undefined contents could make
    // two equal walkers differ. A new field has to be plain data without pointers, and the size
    // sum below must grow with it.
    struct Data
    {
        PropertyInput<2> m_Input;
        PropertyArray<int32_t, 4> m_Position;
        PropertyArray<uint32_t, 2> m_Rolls;
        PropertyFlags<32> m_Flags;
    } m_Data;
    // No padding: every byte of the block is a field's.
    static_assert(sizeof(Data) == 16 + 16 + 8 + 4);

    void Handle(const PropertyInputEvent& rEvent) { HandlePropertyInputEvent(m_Data.m_Input, s_Map, c_aWalkerBindings, rEvent); }

    int32_t LogicalUpdate(uint32_t uClock) override
    {
        const InputState walk = m_Data.m_Input.GetState(0);
        // The product is cut toward zero: a value of 0.5 moves the walker by 4, one of 0.1 not at
        // all.
        if (walk.IsHeld())
            m_Data.m_Position.Set(0, m_Data.m_Position.Get(0) + static_cast<int32_t>(m_Data.m_Input.GetValue(0) * 8));
        if (m_Data.m_Input.GetState(1).IsPressed())
        {
            // Randomness only from the logic stream.
            m_Data.m_Rolls.Set(0, m_Data.m_Rolls.Get(0) * 31 + static_cast<uint32_t>(QorLogicRandInt(1000)));
            // Flips one flag chosen by the new roll; a roll of 700 flips flag 700 % 32 = 28.
            m_Data.m_Flags.Set(m_Data.m_Rolls.Get(0) % 32, !m_Data.m_Flags.IsSet(m_Data.m_Rolls.Get(0) % 32));
        }
        m_Data.m_Position.Set(1, m_Data.m_Position.Get(1) + static_cast<int32_t>(uClock % 7));
        // Every walker draws from the one shared stream at each step, so the order in which the
        // tree is walked, and any extra draw above, shows in the state of all that follow.
        m_Data.m_Rolls.Set(1, m_Data.m_Rolls.Get(1) ^ QorLogicRand());
        return 1;
    }
    uint32_t GetDataSize() override { return TaskObject::GetDataSize() + sizeof(m_Data); }
    uint32_t SaveData(uint8_t* pDest) override
    {
        // The base class's bytes come first and the block follows at offset n. GetDataSize,
        // SaveData and LoadData must keep to this same layout.
        uint32_t n = TaskObject::SaveData(pDest);
        std::memcpy(pDest + n, &m_Data, sizeof(m_Data));
        return n + sizeof(m_Data);
    }
    uint32_t LoadData(const uint8_t* pSource) override
    {
        uint32_t n = TaskObject::LoadData(pSource);
        std::memcpy(static_cast<void*>(&m_Data), pSource + n, sizeof(m_Data));
        return n + sizeof(m_Data);
    }
};
QOR_IMPLEMENT_CLASS(Walker, BaseEntity, nullptr, nullptr)
InputChannelMap Walker::s_Map;

// The logical GUI input of the test: at each advancing step, -1 to every
// walker and then the step's scripted events, the same for every run.
class ScriptedInput : public TaskManHooks
{
public:
    std::vector<Walker*> m_Walkers;
    // No step has this clock, so the step at 0 counts as new.
    uint32_t m_uLastClock = ~0u;
    uint32_t m_uSeed = 12345;

    void LogicalGuiInputUpdate(uint32_t uClock) override
    {
        // A repeated call with the same clock must not add events, or the input would depend on
        // how often the hook is called.
        if (uClock == m_uLastClock)
            return;
        m_uLastClock = uClock;
        for (Walker* p : m_Walkers)
            p->Handle({kInputEvent_StepBegun, 0, 0.0f});
        // A generator of its own, so the script takes nothing from the logic stream. The first
        // step gives 3554416254: walker 12 of the 16, type 7, channel 1 and value (192 - 100) /
        // 100 = 0.92.
        m_uSeed = m_uSeed * 1103515245u + 12345u;
        Walker* pTarget = m_Walkers[(m_uSeed >> 16) % m_Walkers.size()];
        static const int32_t s_aTypes[] = {12, 13, 14, 15, 16, 17, 7, 8};
        const int32_t nType = s_aTypes[(m_uSeed >> 8) % 8];
        const float fValue = static_cast<float>(static_cast<int32_t>(m_uSeed % 201) - 100) / 100.0f;
        pTarget->Handle({nType, static_cast<int32_t>((m_uSeed >> 4) & 1), fValue});
    }
};

std::vector<uint8_t> RunTree(uint32_t uFrameMs, uint32_t uSeed = 2026)
{
    TaskManager* pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
    pEngine->AddRef();
    EXPECT_EQ(pEngine->Init(), S_OK);
    pEngine->SetSplitMode(true);
    TaskMan* pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    pTaskMan->AddRef();
    pEngine->AddTask(pTaskMan);
    // Seeded anew for each run; otherwise a second run would go on where the first left the
    // stream.
    QorSeedLogicRand(uSeed);
    InputChannelFinder pfnOldFinder = SetInputChannelFinder(&FindWalkerChannel);
    Walker::s_Map.Invalidate();

    ScriptedInput input;
    pTaskMan->SetHooks(&input);
    Walker* pRoot = static_cast<Walker*>(Walker::QorCreate());
    pTaskMan->SetRoot(pRoot);
    input.m_Walkers.push_back(pRoot);
    for (int i = 0; i < 3; ++i)
    {
        Walker* pManager = static_cast<Walker*>(Walker::QorCreate());
        pTaskMan->AddChild(pRoot, pManager);
        input.m_Walkers.push_back(pManager);
        for (int j = 0; j < 4; ++j)
        {
            Walker* p = static_cast<Walker*>(Walker::QorCreate());
            pTaskMan->AddChild(pManager, p);
            input.m_Walkers.push_back(p);
        }
    }

    // Steps run at 0, 33, ...; the last of 10,000 at 33 * 9999.
    const uint32_t uLast = 33u * 9999u;
    // At 50 ms some updates have to catch up on two steps: the one at 100 covers both 66 and 99.
    // Neither 16 nor 50 divides uLast, so the loop stops short of it and the update below lands on
    // it exactly, ending every run on the same step.
    for (uint32_t t = 0; t < uLast; t += uFrameMs)
    {
        uint32_t uTime = t;
        pEngine->Update(&uTime);
    }
    uint32_t uTime = uLast;
    pEngine->Update(&uTime);
    EXPECT_EQ(pTaskMan->GetLogicalTotal(), 33u * 10000u);

    std::vector<uint8_t> state(pTaskMan->GetTreeStateSize());
    EXPECT_EQ(pTaskMan->SaveState(state.data(), static_cast<uint32_t>(state.size())), state.size());
    pTaskMan->RemoveChildren(pRoot);
    pTaskMan->SetRoot(nullptr);
    // The input lives on this function's stack, so the task manager must let go of it before the
    // return.
    pTaskMan->SetHooks(nullptr);
    SetInputChannelFinder(pfnOldFinder);
    pEngine->Shutdown();
    pEngine->Release();
    pTaskMan->Release();
    return state;
}
} // namespace

TEST(Determinism, SameInputsGiveTheSameStateAfter10000StepsAtAnyFrameRate)
{
    const std::vector<uint8_t> a = RunTree(16);
    const std::vector<uint8_t> b = RunTree(50);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // The state moved, and it depends on the logic random stream.
    std::vector<uint8_t> fresh(a.size(), 0);
    EXPECT_FALSE(a == fresh);
    // The frame rate was just shown not to matter between 16 and 50 ms, so the difference here is
    // put down to the seed.
    EXPECT_FALSE(a == RunTree(33, 7));
}
