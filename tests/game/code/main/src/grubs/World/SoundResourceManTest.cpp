// The sound resource manager over the audio layer without a device, with the
// generated event project: volumes, group loads, the music track.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "platform/audio/XAudioEventSystem.h"
#include "sound/IXAudioManager.h"
#include "sound/XAudioManager.h"
#include "support/AssertCatcher.h"

namespace
{
class SoundResourceManTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        GameOptions::Init();
    }
    // The load tick is static and would otherwise stay set for the next test. The options are
    // taken down last, after the sound objects that were started with them.
    void TearDown() override
    {
        SoundResourceMan::SetLoadTick(nullptr);
        AudioWorldFixture::TearDown();
        GameOptions::Term();
    }
    // Reads the eight category volumes in index order, which is the column order of the expected
    // tables.
    std::vector<float> Volumes()
    {
        std::vector<float> v;
        for (uint32_t c = 0; c < 8; ++c)
            v.push_back(m_pRes->GetAudioManager()->GetCategoryVolume(c));
        return v;
    }
    void SetAll(float f)
    {
        for (uint32_t c = 0; c < 8; ++c)
            m_pRes->GetAudioManager()->SetCategoryVolume(c, f);
    }
};

std::vector<std::string> g_Ticks;
SoundResourceMan* g_pTickRes = nullptr;
// The tick is a plain function pointer and cannot capture anything, so the manager and the log are
// globals. Each tick records one digit per group in load order: "1100" means that Weapons and
// Utilities are in while Water and HUD are not.
void RecordTick()
{
    std::string loaded;
    for (const char* p : {"Fendle/Weapons", "Fendle/Utilities", "Fendle/Water", "Fendle/HUD"})
        loaded += g_pTickRes->IsGroupLoaded(p) ? "1" : "0";
    g_Ticks.push_back(loaded);
}
} // namespace

// A negative argument leaves its categories alone. Music also sets Ambient, effects also sets
// Custom and Frontend, and narration sets both Speech and SampleSpeech. NoMusic holds back only
// the Music category, so Ambient still takes the 0.2, and NoSound holds back everything.
TEST_F(SoundResourceManTest, SetVolumesAsATable)
{
    struct Row
    {
        const char* option;
        float music, effects, narration, master;
        std::vector<float> expected; // SFX, Ambient, Music, Speech, Custom, master, Frontend, SampleSpeech
    } rows[] = {
        {nullptr, -1, -1, -1, -1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {nullptr, 0.2f, -1, -1, -1, {0.5f, 0.2f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {nullptr, -1, 0.3f, 0.7f, 0.9f, {0.3f, 0.5f, 0.5f, 0.7f, 0.3f, 0.9f, 0.3f, 0.7f}},
        {"NoMusic", 0.2f, 0.3f, -1, -1, {0.3f, 0.2f, 0.5f, 0.5f, 0.3f, 0.5f, 0.3f, 0.5f}},
        {"NoSound", 0.2f, 0.3f, 0.4f, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Row& row : rows)
    {
        // Clears the option set by the row before.
        GameOptions::Term();
        GameOptions::Init();
        if (row.option)
            GameOptions::SetTrue(row.option);
        // The manager is started once, in the first row, while no option is set. The later rows
        // therefore test what SetVolumes does with an option, not what start-up does with it.
        if (!m_pRes)
            StartSound();
        // No row asks for 0.5, so any category still at 0.5 was left untouched.
        SetAll(0.5f);
        m_pRes->SetVolumes(row.music, row.effects, row.narration, row.master);
        EXPECT_EQ(Volumes(), row.expected) << (row.option ? row.option : "-") << " " << row.music;
    }
}

TEST_F(SoundResourceManTest, StartUpOptionsSilenceTheirCategories)
{
    // The options have to be set before StartSound, because the manager applies them when it
    // starts.
    GameOptions::SetTrue("NoSound");
    GameOptions::SetTrue("NoMusic");
    StartSound();
    const std::vector<float> v = Volumes();
    // NoSound works through the master volume alone, which is why SFX still reads 1.0 below.
    EXPECT_EQ(v[kAudioCategoryMaster], 0.0f);
    EXPECT_EQ(v[kAudioCategoryMusic], 0.0f);
    // At start-up NoMusic silences Ambient along with Music, unlike in SetVolumes, where Ambient
    // can still be changed under that option.
    EXPECT_EQ(v[kAudioCategoryAmbientEffect], 0.0f);
    EXPECT_EQ(v[kAudioCategorySFX], 1.0f);
    // Frozen: later volumes change nothing, master stays at 0.
    m_pRes->SetVolumes(1.0f, 0.2f, 0.2f, 1.0f);
    EXPECT_EQ(Volumes(), v);
}

TEST_F(SoundResourceManTest, GameGroupsLoadInOrderWithTheLoadingScreenTickedAfterEach)
{
    StartSound();
    g_Ticks.clear();
    // RecordTick uses this pointer, so it is set before the tick is installed.
    g_pTickRes = m_pRes;
    SoundResourceMan::SetLoadTick(&RecordTick);
    m_pRes->LoadGameGroups();
    // The audio manager also ticks while it waits for a group: the states
    // seen, each once, show the order, and the last tick sees all four.
    std::vector<std::string> seen;
    // Neighbouring equal states are folded into one, because the number of ticks during a wait is
    // not fixed. What remains is the order in which the groups arrived.
    for (const std::string& t : g_Ticks)
        if (seen.empty() || seen.back() != t)
            seen.push_back(t);
    // Ticks seen while waiting for the first group show nothing loaded. They may or may not occur,
    // so they are not part of the expected order.
    if (!seen.empty() && seen.front() == "0000")
        seen.erase(seen.begin());
    EXPECT_EQ(seen, (std::vector<std::string>{"1000", "1100", "1110", "1111"}));
    EXPECT_GE(g_Ticks.size(), 4u);

    m_pRes->LoadFrontEndGroups();
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Frontend"));
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Narrator/MenuText"));
    m_pRes->UnloadFrontEndGroups();
    EXPECT_FALSE(m_pRes->IsGroupLoaded("Fendle/Frontend"));
    m_pRes->LoadRoundNarration("Fendle/Narrator/Round1", true);
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Narrator/Round1"));
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Narrator/Contingency"));
    // An empty folder name with the flag set unloads the contingency group alone, so the round's
    // own narration has to stay.
    m_pRes->UnloadRoundNarration("", true);
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Narrator/Round1"));
    EXPECT_FALSE(m_pRes->IsGroupLoaded("Fendle/Narrator/Contingency"));
}

// Walks one manager through its music states in sequence, so each block starts from the track the
// block before it left behind. SetMusic only prepares a track, StartMusic makes it audible, and
// the logical update does the releasing and the change to a queued track.
TEST_F(SoundResourceManTest, MusicStateMachine)
{
    StartSound();
    // Prepare without starting.
    m_pRes->SetMusic("Fendle/Music", "Fendle/Music/Frontend");
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "Fendle/Music/Frontend");
    // The instance already exists at this point, though it is not yet playing.
    ASSERT_NE(m_pRes->GetMusicInstance(), nullptr);
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 0u);
    m_pRes->StartMusic();
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 1u);

    // Stop with a fade: released by the logical update once it has faded.
    m_pRes->StopMusic();
    // StopMusic only begins the fade; the instance is kept until an update finds it finished.
    EXPECT_TRUE(m_pRes->IsMusicStopping());
    m_pRes->LogicalUpdate(0);
    // Mixing moves the sound itself forward, while LogicalUpdate only looks at its state. Without
    // this call the update at 33 would still find the fade under way.
    Mix(2000);
    m_pRes->LogicalUpdate(33);
    EXPECT_EQ(m_pRes->GetMusicInstance(), nullptr);
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "");

    // A queued track starts on the next update once nothing plays.
    m_pRes->SetMusic("Fendle/Music", "Fendle/Music/Frontend");
    m_pRes->StartMusic();
    m_pRes->QueueMusic("Fendle/Music", "Fendle/Music/SuddenDeath");
    m_pRes->LogicalUpdate(0);
    // The queued track must wait, because the current one is still sounding at this update.
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "Fendle/Music/Frontend");
    Mix(2000);
    m_pRes->LogicalUpdate(33);
    // No StartMusic is called for the queued track: the update both sets it and starts it.
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "Fendle/Music/SuddenDeath");
    EXPECT_EQ(Playing("Fendle/Music/SuddenDeath"), 1u);
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 0u);

    // SetMusic over a playing track, same group: exactly one instance.
    m_pRes->SetMusic("Fendle/Music", "Fendle/Music/Frontend");
    m_pRes->StartMusic();
    // Gives the replaced track time to end, so that the counts see only the new one.
    Mix(2000);
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 1u);
    EXPECT_EQ(Playing("Fendle/Music/SuddenDeath"), 0u);
    // The replaced track's group was the same group: it is unloaded by the
    // release and loaded again for the new track.
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Music"));

    // Another group: the outgoing group is unloaded.
    m_pRes->SetMusic("Fendle/ThemeMusic", "Fendle/ThemeMusic/Ambient");
    m_pRes->StartMusic();
    Mix(2000);
    EXPECT_EQ(Playing("Fendle/ThemeMusic/Ambient"), 1u);
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 0u);
    // Unlike the change within one group above, nothing loads the old group again here.
    EXPECT_FALSE(m_pRes->IsGroupLoaded("Fendle/Music"));
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "Fendle/ThemeMusic/Ambient");

    // Front-end music.
    m_pRes->PlayFrontEndMusic();
    // Sets and starts the track in one call, with no StartMusic needed.
    EXPECT_EQ(Playing("Fendle/Music/Frontend"), 1u);
    m_pRes->Shutdown();
    EXPECT_EQ(std::string(m_pRes->GetMusicTrack()), "");
}

// The frame's update is the audio manager's: where the camera put the
// listener is where the mixer hears from once the next frame has run, so a
// blast near the camera is loud and one across the land is quiet.
TEST_F(SoundResourceManTest, EachFrameGivesTheMixerTheListenerTheCameraPlaced)
{
    StartSound();
    // The resource manager hands out the interface; the event system is reached through the
    // concrete class.
    auto* pManager = dynamic_cast<XAudioManager*>(m_pRes->GetAudioManager());
    ASSERT_NE(pManager, nullptr);
    XAudioEventSystem* pSystem = pManager->GetEventSystem();
    ASSERT_NE(pSystem, nullptr);
    const XVector3f where{640.0f, 320.0f, 100.0f}, forward{0.0f, 0.0f, -1.0f}, up{0.0f, 1.0f, 0.0f};
    pManager->GetListener()->SetPosition(&where);
    pManager->GetListener()->SetOrientation(&forward, &up);
    float afPosition[3], afForward[3], afUp[3];
    pSystem->Get3DListener(afPosition, afForward, afUp);
    // The listener's new place must not reach the mixer before a frame runs, otherwise the checks
    // after the updates would prove nothing about them.
    EXPECT_NE(afPosition[0], 640.0f) << "the mixer heard the camera's place before any frame";
    m_pRes->GraphicalUpdate(16);
    m_pRes->GraphicalUpdate(33);
    pSystem->Get3DListener(afPosition, afForward, afUp);
    EXPECT_EQ(afPosition[0], 640.0f);
    EXPECT_EQ(afPosition[1], 320.0f);
    EXPECT_EQ(afPosition[2], 100.0f);
    // The orientation has to travel with the position, as it decides which side a sound is heard
    // from.
    EXPECT_EQ(afForward[2], -1.0f);
}

// The static calls find the manager themselves. Without one, PlayEvent returns a failure code and
// EventExists says no, so callers need not check for sound first.
TEST_F(SoundResourceManTest, StaticOperationsWithoutAManagerDoNothing)
{
    EXPECT_TRUE(XFAILED(SoundResourceMan::PlayEvent("Fendle/HUD/Tick", XVector3f{0, 0, 0}, 0, nullptr, nullptr)));
    EXPECT_FALSE(SoundResourceMan::EventExists("Fendle/HUD/Tick"));
    StartSound();
    // The answer is already yes although this test has not loaded the HUD group.
    EXPECT_TRUE(SoundResourceMan::EventExists("Fendle/HUD/Tick"));
    EXPECT_FALSE(SoundResourceMan::EventExists("Fendle/HUD/Nothing"));
    uint32_t uLength = 0;
    // The event's group is loaded before it is played.
    m_pRes->LoadGroup("Fendle/Weapons", SoundResourceMan::kMode_Game);
    EXPECT_EQ(SoundResourceMan::PlayEvent("Fendle/Weapons/Beep900", XVector3f{0, 0, 0}, 0, nullptr, nullptr, &uLength),
              S_OK);
    // The last argument receives the length of the event in milliseconds.
    EXPECT_EQ(uLength, 900u);
    EXPECT_EQ(Playing("Fendle/Weapons/Beep900"), 1u);
    SoundResourceMan::StopEvent("Fendle/Weapons/Beep900");
    Mix(1000);
    EXPECT_EQ(Playing("Fendle/Weapons/Beep900"), 0u);
}

// Both groups must come and go with a single call; the second may be any group, here Utilities.
TEST_F(SoundResourceManTest, ThemeGroupsLoadAndUnloadAsAPair)
{
    StartSound();
    m_pRes->LoadThemeGroups("Fendle/ThemeMusic", "Fendle/Utilities");
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/ThemeMusic"));
    EXPECT_TRUE(m_pRes->IsGroupLoaded("Fendle/Utilities"));
    m_pRes->UnloadThemeGroups("Fendle/ThemeMusic", "Fendle/Utilities");
    EXPECT_FALSE(m_pRes->IsGroupLoaded("Fendle/ThemeMusic"));
    EXPECT_FALSE(m_pRes->IsGroupLoaded("Fendle/Utilities"));
}

#ifdef QOR_DATA_ROOT
#include <fstream>
#include <sstream>

#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "sound/XAudioManager.h"
#include "sound/XSoundInstance.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

// The generated data root's event project and speech groups, read through
// the storage's "audio:" root and the resource-group reader as the game
// reads them.
TEST_F(WorldFixture, DataRootProjectHoldsTheNamedGroupsAndSpeechBanks)
{
    // The storage is built by hand: files under the data root, with the name "audio" mapped to its
    // Audio folder. It must be the default storage before the resource manager is created, because
    // the manager loads its event project from there.
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(QOR_DATA_ROOT);
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("audio", "./Audio", nullptr);
    QorSetDefaultStorage(pMulti);
    GameOptions::Init();
    Script::Datum::Init();
    // Taken before anything is loaded, so that the check at the end finds every datum that was not
    // released.
    const int32_t nLiveData = Script::Datum::GetLiveCount();
    {
        SoundResourceMan* pRes = QorNewTask<SoundResourceMan>();
        pRes->AddRef();
        ASSERT_NE(pRes->GetAudioManager(), nullptr);
        EXPECT_TRUE(pRes->GetAudioManager()->IsProjectLoaded("Fendle"));
        // These names are checked before the groups are loaded, so this asks what the project
        // contains, not what is in memory.
        for (const char* pszEvent :
             {"Fendle/Weapons/Explosion", "Fendle/Weapons/NapalmImpact", "Fendle/Weapons/FireLoop",
              "Fendle/Water/Splash", "Fendle/Music/Frontend", "Fendle/Music/SuddenDeath",
              "Fendle/Narrator/Contingency/ContingencyTimeOut", "Fendle/Speech/Classic/ShallowDrown",
              "Fendle/Speech/WiseGuy/TouchDWater"})
            EXPECT_TRUE(SoundResourceMan::EventExists(pszEvent)) << pszEvent;
        pRes->LoadGameGroups();
        pRes->LoadFrontEndGroups();
        for (const char* pszGroup : {"Fendle/Weapons", "Fendle/Utilities", "Fendle/Water", "Fendle/HUD",
                                     "Fendle/Frontend", "Fendle/Narrator/MenuText"})
            EXPECT_TRUE(pRes->IsGroupLoaded(pszGroup)) << pszGroup;
        uint32_t uLength = 0;
        EXPECT_EQ(SoundResourceMan::PlayEvent("Fendle/Weapons/Explosion", XVector3f{0, 0, 0}, 0, nullptr, nullptr,
                                              &uLength),
                  S_OK);
        // The length in milliseconds of what it plays: the medium blast.
        EXPECT_EQ(uLength, 1800u);

        // Speech banks map to their groups; an unknown bank falls back to
        // "Classic".
        std::ifstream in(std::string(QOR_DATA_ROOT) + "/commondata/Scripts/Speech.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // LoadText gets a pointer and a size, so the text is kept in a string that outlives the
        // call.
        const std::string speech = text.str();
        ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        Script::Datum* pRoot = Script::Datum::LoadText(speech.data(), uint32_t(speech.size()), "Speech.txt");
        ASSERT_NE(pRoot, nullptr);
        // The groups are registered from the datum tree, and the tree can be released straight
        // after; the bank lookups below work without it.
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
        EXPECT_EQ(std::string(SoundResourceMan::SpeechBankPath("WiseGuy")), "Fendle/Speech/WiseGuy");
        EXPECT_EQ(std::string(SoundResourceMan::SpeechBankPath("Nobody")), "Fendle/Speech/Classic");
        // A bank's speech events live in its speech group's sound group.
        EXPECT_EQ(std::string(SoundResourceMan::GetSpeechSoundGroup("WiseGuy")), "Fendle/Speech");
        // An unknown bank gets the same answer here because it falls back to Classic, whose sound
        // group is also Fendle/Speech.
        EXPECT_EQ(std::string(SoundResourceMan::GetSpeechSoundGroup("Nobody")), "Fendle/Speech");
        pRes->LoadSpeechBank("WiseGuy");
        EXPECT_TRUE(pRes->IsSpeechBankLoaded("WiseGuy"));
        pRes->UnloadSpeechBank("WiseGuy");
        EXPECT_FALSE(pRes->IsSpeechBankLoaded("WiseGuy"));
        // Created only now, so it catches the report expected for the empty bank name and nothing
        // from the loads above.
        AssertCatcher catcher;
        EXPECT_FALSE(pRes->IsSpeechBankLoaded(""));
        EXPECT_TRUE(catcher.Saw("Invalid Speech Bank"));
        pGroups->Release();
        pRes->Release();
    }
    // The audio manager is a singleton and outlives the resource manager that used it. It has to
    // be released by class id before its instance pointer and the count of live sound instances
    // can be checked.
    QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
    EXPECT_EQ(XAudioManager::c_pTheInstance, nullptr);
    EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u);
    EXPECT_EQ(Script::Datum::GetLiveCount(), nLiveData);
    Script::Datum::Term();
    GameOptions::Term();
    // The default storage is reset before the last references are released, so it never points to
    // a storage that is gone.
    QorResetDefaultStorage();
    pMulti->Release();
    pFiles->Release();
}
#endif
