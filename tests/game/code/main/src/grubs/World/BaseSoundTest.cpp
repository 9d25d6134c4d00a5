// Sound entities over the audio layer: starting at once and after a delay,
// ending with their length, following a target, parameters, snapshots and
// the simulation flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/Trackable.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"

namespace
{
// A target answering "Pos3".
class Mover : public BaseEntity
{
public:
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t) override
    {
        if (uCode == PropertyCode::Pos3)
            rValue.SetVector3(m_af[0], m_af[1], m_af[2]);
        else
            rValue.SetNoComment();
    }
    float m_af[3] = {7.0f, 8.0f, 9.0f};
};

class BaseSoundTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        StartSound();
        m_pRes->LoadGameGroups();
    }
    void TearDown() override
    {
        m_pSound = nullptr;
        AudioWorldFixture::TearDown();
    }
    void Make(const char* pszEvent)
    {
        m_pSound = BaseSound::CreateChild(nullptr, pszEvent);
        ASSERT_TRUE(m_pSound);
    }
    void Update(uint32_t uTime)
    {
        SetTime(uTime);
        m_pSound->LogicalUpdate(uTime);
    }
    QorPtr<BaseSound> m_pSound;
};
} // namespace

TEST_F(BaseSoundTest, PlayAtStartsAtOnceAtThePosition)
{
    Make("Fendle/Weapons/Explosion");
    SetTime(100);
    m_pSound->PlayAt(10.0f, 20.0f, 0);
    EXPECT_TRUE(m_pSound->IsPlaying());
    float af[3] = {};
    ASSERT_TRUE(PlayingPosition("Fendle/Weapons/Explosion", af));
    EXPECT_EQ(af[0], 10.0f);
    EXPECT_EQ(af[1], 20.0f);
    EXPECT_EQ(af[2], 0.0f);
    // Placed before it started: its first samples are heard from there too.
    ASSERT_TRUE(StartedAt("Fendle/Weapons/Explosion", af));
    EXPECT_EQ(af[0], 10.0f);
    EXPECT_EQ(af[1], 20.0f);
    // A name change stops it at once.
    m_pSound->SetSoundId("Fendle/Weapons/NapalmImpact");
    EXPECT_FALSE(m_pSound->IsPlaying());
    EXPECT_EQ(Playing("Fendle/Weapons/Explosion"), 0u);
    EXPECT_EQ(m_pSound->GetInstance(), nullptr);
}

TEST_F(BaseSoundTest, DelayedStartAndLengthRunningOut)
{
    Make("Fendle/Weapons/Beep900");
    SetTime(967);
    m_pSound->PlayAt(0.0f, 0.0f, 3);
    Update(967);
    Update(1000 - 33);
    EXPECT_FALSE(m_pSound->IsPlaying());
    SetTime(1000);
    Update(1000); // the third update starts it
    EXPECT_TRUE(m_pSound->IsPlaying());
    EXPECT_EQ(m_pSound->GetData().m_PlayUntil, 1900u);
    Update(1900);
    EXPECT_EQ(Playing("Fendle/Weapons/Beep900"), 1u);
    Update(1901); // stops itself with a fade
    EXPECT_EQ(m_pSound->GetData().m_PlayUntil, 0u);
    EXPECT_FALSE(m_pSound->IsPlaying());
}

TEST_F(BaseSoundTest, EndlessEventPlaysUntilStoppedAndFollowsItsTarget)
{
    Mover* pMover = new Mover;
    pMover->AddRef();
    Make("Fendle/Weapons/FireLoop");
    m_pSound->SetTarget(pMover->GetHandle());
    SetTime(50);
    m_pSound->Play(0);
    EXPECT_EQ(m_pSound->GetData().m_PlayUntil, BaseSound::kPlayForever);
    // It starts where its target is (not where it was asked to play, the
    // origin), and stays with the target as that moves.
    float af[3] = {};
    ASSERT_TRUE(StartedAt("Fendle/Weapons/FireLoop", af));
    EXPECT_EQ(af[0], 7.0f);
    EXPECT_EQ(af[1], 8.0f);
    EXPECT_EQ(af[2], 9.0f);
    pMover->m_af[0] = -70.0f;
    for (uint32_t t = 83; t < 100000; t += 9999)
        Update(t);
    EXPECT_TRUE(m_pSound->IsPlaying());
    ASSERT_TRUE(PlayingPosition("Fendle/Weapons/FireLoop", af));
    EXPECT_EQ(af[0], -70.0f);
    EXPECT_EQ(af[1], 8.0f);
    EXPECT_EQ(af[2], 9.0f);
    m_pSound->Stop(0);
    EXPECT_FALSE(m_pSound->IsPlaying());
    EXPECT_EQ(Playing("Fendle/Weapons/FireLoop"), 0u);
    pMover->Release();
}

TEST_F(BaseSoundTest, ParametersAndTheirLimit)
{
    Make("Fendle/Weapons/FireLoop");
    m_pSound->Play(0);
    EXPECT_EQ(m_pSound->SetParameter(1, 0.25f), S_OK);
    EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Weapons/FireLoop", "Heat"), 0.25f);
    EXPECT_EQ(m_pSound->SetParameterByName("Size", 0.5f), S_OK);
    EXPECT_FLOAT_EQ(m_pSound->GetParameterByName("Size"), 0.5f);
    EXPECT_TRUE(XFAILED(m_pSound->SetParameterByName("Nope", 0.5f)));
    AssertCatcher catcher;
    const BaseSound::Data before = m_pSound->GetData();
    EXPECT_TRUE(XFAILED(m_pSound->SetParameter(2, 9.0f)));
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(std::memcmp(&before, &m_pSound->GetData(), sizeof(before)), 0);
}

TEST_F(BaseSoundTest, OverlongNamesAreRefusedKeepingTheOldName)
{
    Make("Fendle/HUD/Tick");
    AssertCatcher catcher;
    EXPECT_FALSE(m_pSound->SetSoundId(std::string(64, 'a').c_str()));
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_STREQ(m_pSound->GetSoundId(), "Fendle/HUD/Tick");
    EXPECT_TRUE(m_pSound->SetSoundId(std::string(63, 'b').c_str()));
    EXPECT_EQ(std::string(m_pSound->GetSoundId()), std::string(63, 'b'));
}

TEST_F(BaseSoundTest, PostLoadRestartsALoopCutsAOneShotAndKeepsTheSavedRecord)
{
    Make("Fendle/Weapons/FireLoop");
    SetTime(100);
    m_pSound->PlayAt(4.0f, 5.0f, 0);
    m_pSound->SetParameter(0, 0.75f);
    std::vector<uint8_t> bytes(m_pSound->GetDataSize());
    EXPECT_EQ(m_pSound->SaveData(bytes.data()), 101u);
    m_pSound->LoadData(bytes.data());
    m_pSound->PostLoad();
    EXPECT_TRUE(m_pSound->IsPlaying());
    EXPECT_EQ(Playing("Fendle/Weapons/FireLoop"), 1u);
    EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Weapons/FireLoop", "Size"), 0.75f);
    // The restart leaves the restored record as it was saved: the loop is
    // still where it played (not at the origin), its end time its own.
    std::vector<uint8_t> again(bytes.size());
    m_pSound->SaveData(again.data());
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(m_pSound->GetData().m_afPosition[0], 4.0f);
    EXPECT_EQ(m_pSound->GetData().m_afPosition[1], 5.0f);

    // A one-shot is cut off, but its record is the saved one: it still
    // counts as playing until its end time, as in the match never saved,
    // and then stops as it would have.
    m_pSound->SetSoundId("Fendle/Weapons/Beep900");
    m_pSound->Play(0);
    m_pSound->SaveData(bytes.data());
    m_pSound->LoadData(bytes.data());
    m_pSound->PostLoad();
    EXPECT_EQ(Playing("Fendle/Weapons/Beep900"), 0u);
    m_pSound->SaveData(again.data());
    EXPECT_EQ(again, bytes);
    EXPECT_TRUE(m_pSound->IsPlaying());
    SetTime(1100);
    m_pSound->LogicalUpdate(1100);
    EXPECT_FALSE(m_pSound->IsPlaying());
}

TEST_F(BaseSoundTest, NothingStartsWhileSimulatingAndTheDelayIsConsumed)
{
    Make("Fendle/Weapons/Explosion");
    m_Hooks.m_bSimulating = true;
    m_pSound->PlayAt(1.0f, 1.0f, 0);
    EXPECT_FALSE(m_pSound->IsPlaying());
    m_pSound->PlayAt(1.0f, 1.0f, 1);
    Update(1000);
    EXPECT_EQ(m_pSound->GetData().m_StartDelay, 0u);
    m_Hooks.m_bSimulating = false;
    EXPECT_FALSE(m_pSound->IsPlaying());
    EXPECT_EQ(Playing("Fendle/Weapons/Explosion"), 0u);
}

TEST_F(BaseSoundTest, SnapshotSizesAndSuspension)
{
    Make("Fendle/Weapons/FireLoop");
    EXPECT_EQ(m_pSound->GetDataSize(), 101u);
    QorPtr<RandomSound> pRandom(QorNewTask<RandomSound>());
    EXPECT_EQ(pRandom->GetDataSize(), 102u);
    std::vector<uint8_t> bytes(102, 0xAB);
    EXPECT_EQ(pRandom->SaveData(bytes.data()), 102u);

    m_pSound->Play(0);
    m_pSound->Suspend();
    EXPECT_TRUE(m_pSound->IsSuspended());
    EXPECT_TRUE(m_pSound->GetInstance()->IsPaused());
    m_pSound->Resume();
    EXPECT_FALSE(m_pSound->GetInstance()->IsPaused());
}

// The older two-sound entity: making one is reported; its logical update
// drives both sounds and answers 33; a stop with fade stops both; its
// snapshot is its own byte and the suspended flag.
TEST_F(BaseSoundTest, TheStereoSoundDrivesBothSoundsAndSavesTwoBytes)
{
    AssertCatcher catcher;
    QorPtr<RandomStereoSound> pStereo(QorNewTask<RandomStereoSound>());
    ASSERT_TRUE(pStereo);
    EXPECT_TRUE(catcher.Saw("RandomStereoSound deprecated - do not use!"));
    pStereo->Initialise();
    ASSERT_NE(pStereo->GetSound(0), nullptr);
    ASSERT_NE(pStereo->GetSound(1), nullptr);
    EXPECT_EQ(pStereo->GetSound(2), nullptr);
    pStereo->GetSound(0)->SetSoundId("Fendle/Weapons/FireLoop");
    pStereo->GetSound(1)->SetSoundId("Fendle/Weapons/FireLoop");
    pStereo->GetSound(0)->Play(1);
    pStereo->GetSound(1)->Play(1);
    EXPECT_EQ(Playing("Fendle/Weapons/FireLoop"), 0u);
    SetTime(33);
    EXPECT_EQ(pStereo->LogicalUpdate(33), 33);
    EXPECT_EQ(Playing("Fendle/Weapons/FireLoop"), 2u);
    pStereo->Stop(1);
    EXPECT_FALSE(pStereo->GetSound(0)->IsPlaying());
    EXPECT_FALSE(pStereo->GetSound(1)->IsPlaying());

    EXPECT_EQ(pStereo->GetDataSize(), RandomStereoSound::kSnapshotSize);
    EXPECT_EQ(RandomStereoSound::kSnapshotSize, 2u);
    pStereo->Suspend();
    std::vector<uint8_t> bytes(3, 0xAB);
    EXPECT_EQ(pStereo->SaveData(bytes.data()), 2u);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 0xAB}));
    pStereo->Resume();
    EXPECT_EQ(pStereo->LoadData(bytes.data()), 2u);
    EXPECT_TRUE(pStereo->IsSuspended());
    pStereo->Shutdown();
}
