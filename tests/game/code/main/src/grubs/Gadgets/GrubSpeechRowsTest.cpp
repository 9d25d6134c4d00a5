// The gadgets' and the turn flow's speech rows reach the teams' speech
// manager by default: a gadget's firing words are kept and said, a line
// naming a bucket keeps the bucket's limit, the turn's damage round and its
// start reach the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "xapp/BaseTask.h"

namespace
{
class SpeechLog : public GrubGroupManHooks
{
public:
    bool IsSimulating() override { return false; }
    uint32_t GetGameTime() override { return 1000; }
    void PlaySpeech(uint32_t uGrub, const char* pszBank, const char* pszLine) override
    {
        m_Log.push_back(std::to_string(uGrub) + " " + pszBank + "/" + pszLine);
    }
    void PlayScene(const char* pszCategory, TrackableHandle, const char*, TrackableHandle) override
    {
        m_Log.push_back(std::string("scene ") + pszCategory);
    }
    const char* GetTeamSpeechBank(int32_t nTeam) override { return nTeam >= 0 ? "Bank" : ""; }
    int32_t GetGrubTeam(int32_t nGrub) override { return nGrub >= 0 && nGrub < 4 ? nGrub / 2 : -1; }
    int32_t GetCurrentGrub() override { return 0; }
    int32_t GetCurrentTeam() override { return 0; }
    int32_t FindNearestOtherTeamGrub(int32_t nGrub) override { return nGrub < 2 ? 2 : 0; }
    std::vector<std::string> m_Log;
};

class SpeechRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Property::SetMode(Property::kMode_Logical);
        SetGrubGroupManHooks(&m_Log);
        m_pMan = QorNewTask<GrubGroupMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        m_pMan->Release();
        SetGrubGroupManHooks(nullptr);
        Dictionary::Shutdown();
        Property::SetMode(Property::kMode_Outside);
    }
    SpeechLog m_Log;
    GrubGroupMan* m_pMan = nullptr;
};

TEST_F(SpeechRows, GadgetFiringWordsAndBucketLines)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    m_pMan->OnWeaponSwap();
    m_pMan->OnWeaponSwap();
    rHooks.SetPendingSpeech(0, "Fire!", "Missed");
    rHooks.GrubSays(0, "Fire!");
    // The firing started the swap count again: two more swaps are silent.
    m_pMan->OnWeaponSwap();
    m_pMan->OnWeaponSwap();
    rHooks.GrubSays(2, "Skip");
    rHooks.GrubSays(3, "Kamikaze");
    rHooks.GrubSays(3, "");
    // A turn without damage: the nearest enemy says the no-damage word.
    GetTurnDirectorHooks().ReactToDamage(0);
    EXPECT_EQ(m_Log.m_Log, (std::vector<std::string>{"0 Bank/Fire!", "2 Bank/Skip", "3 Bank/Kamikaze", "2 Bank/Missed"}));
}

TEST_F(SpeechRows, TheTurnFlowSpeaksAndStartsTurns)
{
    TurnDirectorHooks& rHooks = GetTurnDirectorHooks();
    rHooks.Speak(0, "FiveSecondsLeft");
    rHooks.Speak(~0u, "ShortOnTime");
    m_pMan->OnDamage(2, 40);
    rHooks.ReactToDamage(0);
    m_pMan->OnWeaponSwap();
    m_pMan->OnWeaponSwap();
    rHooks.TurnBegins();
    m_pMan->OnWeaponSwap();
    EXPECT_EQ(m_pMan->GetData().m_bDamageThisTurn, 0);
    EXPECT_EQ(m_pMan->GetData().m_uWeaponSwapCount, 1u);
    EXPECT_EQ(m_Log.m_Log,
              (std::vector<std::string>{"0 Bank/FiveSecondsLeft", "scene DamageInflicted", "scene FirstBlood"}));
}
} // namespace
