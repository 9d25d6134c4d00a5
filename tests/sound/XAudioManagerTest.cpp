/*
 * Drives the audio manager through its interface on a small project written to a temporary
 * directory, then looks into the event system beneath it to see what arrived. The environment sets
 * up the classes once, and the fixture creates a manager for each test. StartSystem is a separate
 * step because several tests first check the answers given without an event system. Output is
 * pulled by calling Mix, so a test decides how many frames have played before it looks. Lip-sync
 * parsing and the variation draw are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio/XAudioEventSystem.h"
#include "sound/XAudioManager.h"
#include "sound/XLipSync.h"
#include "sound/XSoundInstance.h"
#include "sound/XSoundUnit.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/WaveFixture.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XUnit.h"

using namespace wavefixture;

namespace
{
class SoundEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already chosen in the environment; the dummy one is
        // just the default, letting the tests run without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The fixture creates the manager by class id, so registration and initialisation have to
        // be done before the first test.
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// The initialiser runs before main, which puts the environment in place before the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const g_pSoundEnvironment = ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

// Media live in <dir>/audio/; lip-sync tables one level up, in <dir>/.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_Dir.Path() / "audio");
        // Half a second of tone: the 500 ms lengths expected further down come from this last
        // duration.
        std::string tone = MakeWave(Tone(1000.0, 0.5f, kAudioOutputRate, 0.5), kAudioOutputRate, 1);
        m_Dir.Write("audio/tone.wav", tone);
        // Hello has two sounds to match the two values of its lip-sync entry, while Bye has no
        // entry. Hum differs from Bang by looping and being 3D, and cue 1 plays Hum.
        std::string project = "project Game\nreverb Cave\n"
                              "group Speech/Intro\nproperty LipSync\n"
                              "event Hello\ncategory Speech\nsound tone.wav\nsound tone.wav\n"
                              "event Bye\ncategory Speech\nsound tone.wav\n"
                              "group Weapons\nevent Bang\nsound tone.wav\n"
                              "event Hum\nloop 1\n3d 1\nsound tone.wav\n"
                              "cue 1 Weapons/Hum\n";
        // Seventeen more groups, G0 to G16, give the load test more groups than the manager has
        // records for.
        for (int i = 0; i < 17; ++i)
            project += "group G" + std::to_string(i) + "\nevent E\nsound tone.wav\n";
        m_Dir.Write("audio/game.proj", project);
        m_Dir.Write("Speech/Intro.lsd", "<name>Speech/Intro/Hello</name>\n12\n7\n;\n");

        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XAudioManager);
        ASSERT_NE(pUnknown, nullptr);
        ASSERT_EQ(pUnknown->QueryInterface(IID_IXAudioManager, reinterpret_cast<void**>(&m_pManager)), S_OK);
        m_pManager->Init();
    }
    // GoogleTest runs this even when an assertion in SetUp failed, so m_pManager may still be
    // null. The live count must be back at zero here, which is why each test releases the
    // instances it created.
    void TearDown() override
    {
        if (m_pManager)
            m_pManager->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
        EXPECT_EQ(XAudioManager::c_pTheInstance, nullptr);
        EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u);
        QorResetDefaultStorage();
    }
    // The media path ends in a slash and names the audio directory; its parent becomes the prefix
    // under which the lip-sync tables lie. A failed ASSERT in here returns from this helper alone,
    // and the calling test carries on.
    void StartSystem()
    {
        ASSERT_EQ(m_pManager->InitSystem(), S_OK);
        m_pManager->SetMediaPath((m_Dir.Path().string() + "/audio/").c_str());
        m_pManager->LoadProject(m_Dir.File("audio/game.proj").c_str());
        ASSERT_TRUE(m_pManager->IsProjectLoaded("Game"));
    }
    XAudioEventSystem* System() { return static_cast<XAudioManager*>(m_pManager)->GetEventSystem(); }
    // Two samples are written per frame, so frame f starts at out[2 * f]; out[2000] belongs to
    // frame 1000.
    std::vector<int16_t> Mix(uint32_t nFrames)
    {
        std::vector<int16_t> out(nFrames * 2);
        System()->Mix(out.data(), nFrames);
        return out;
    }

    TempDir m_Dir;
    IXAudioManager* m_pManager = nullptr;
};

// The tick callback is a plain function pointer with no context argument, so its count has to live
// in a global. Reset it before each measured load.
int g_nTicks = 0;
void CountTick()
{
    ++g_nTicks;
}
} // namespace

TEST_F(AudioManagerTest, CategoryVolumesAreKeptAndHandedOnPastAThreshold)
{
    // Set before any system exists: the manager keeps these values itself and passes them on when
    // the system starts.
    m_pManager->SetCategoryVolume(kAudioCategoryMusic, 0.5f);
    m_pManager->SetCategoryVolume(kAudioCategoryMaster, 0.25f);
    EXPECT_EQ(m_pManager->GetCategoryVolume(kAudioCategoryMusic), 0.5f);
    EXPECT_EQ(m_pManager->GetCategoryVolume(8), 0.0f); // no such category
    StartSystem();
    // The stored volumes reach the layer, except the master's.
    EXPECT_EQ(System()->GetCategoryVolume(kAudioCategoryMusic), 0.5f);
    EXPECT_EQ(System()->GetCategoryVolume(kAudioCategoryMaster), 1.0f);
    // A step of 0.005 from 1.0 is dropped, and the manager's own getter still answers 1.0 as well.
    // The step of 0.02 below goes through unchanged.
    m_pManager->SetCategoryVolume(kAudioCategorySFX, 0.995f);
    EXPECT_EQ(System()->GetCategoryVolume(kAudioCategorySFX), 1.0f);
    EXPECT_EQ(m_pManager->GetCategoryVolume(kAudioCategorySFX), 1.0f);
    m_pManager->SetCategoryVolume(kAudioCategorySFX, 0.98f);
    EXPECT_EQ(System()->GetCategoryVolume(kAudioCategorySFX), 0.98f);

    m_pManager->PauseCategory(kAudioCategorySpeech);
    EXPECT_TRUE(System()->IsCategoryPaused(kAudioCategorySpeech));
    m_pManager->ResumeCategory(kAudioCategorySpeech);
    EXPECT_FALSE(System()->IsCategoryPaused(kAudioCategorySpeech));
}

TEST_F(AudioManagerTest, GroupLoadsAnswerAsTheyEnd)
{
    EXPECT_EQ(m_pManager->LoadGroup("Weapons"), E_FAIL); // no system yet
    StartSystem();
    m_pManager->SetLoadTickCallback(&CountTick);
    // An unknown group answers 1, which is neither S_OK nor negative. A caller testing just the
    // sign would take it for a loaded group.
    EXPECT_EQ(m_pManager->LoadGroup("Nowhere"), 1);
    EXPECT_EQ(m_pManager->LoadGroup("Weapons"), S_OK);
    EXPECT_TRUE(m_pManager->IsGroupLoaded("Weapons"));
    EXPECT_EQ(m_pManager->LoadGroup("Weapons"), S_OK);

    // A load that never completes is given up with a failure.
    static_cast<XAudioManager*>(m_pManager)->SetGroupLoadTimeout(60);
    // With loading held, the manager waits out the 60 ms and calls the tick callback meanwhile.
    // The number of ticks depends on timing, so the check is a lower bound. The hold is lifted
    // straight after the call, or the later loads would time out too.
    g_nTicks = 0;
    System()->HoldLoading(true);
    EXPECT_EQ(m_pManager->LoadGroup("G0"), E_FAIL);
    System()->HoldLoading(false);
    EXPECT_GE(g_nTicks, 3);
    EXPECT_FALSE(m_pManager->IsGroupLoaded("G0"));
    // Giving up must also undo the load in the event system, not just forget it in the manager.
    EXPECT_EQ(System()->GetGroup("G0")->GetLoadState(), kAudioGroupUnloaded);

    // Back to the normal limit, so the following loads are not measured against 60 ms.
    static_cast<XAudioManager*>(m_pManager)->SetGroupLoadTimeout(XAudioManager::kDefaultGroupLoadTimeoutMs);
    // Weapons plus G0 to G14 makes 16. The sum works out only if loading Weapons twice took one
    // record and the timed-out G0 left none behind. Unloading G3 then frees the place that G15
    // takes.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(m_pManager->LoadGroup(("G" + std::to_string(i)).c_str()), S_OK) << i;
    EXPECT_EQ(m_pManager->LoadGroup("G15"), E_FAIL); // all 16 records in use
    m_pManager->UnloadGroup("G3");
    EXPECT_FALSE(m_pManager->IsGroupLoaded("G3"));
    EXPECT_EQ(m_pManager->LoadGroup("G15"), S_OK);
    m_pManager->UnloadAllGroups();
    EXPECT_FALSE(m_pManager->IsGroupLoaded("Weapons"));
}

TEST_F(AudioManagerTest, TheListenerOrientsTheMixAndItsCamera)
{
    StartSystem();
    IXListener* pListener = m_pManager->GetListener();
    ASSERT_NE(pListener, nullptr);
    XVector3f position = {1.0f, 2.0f, 3.0f}, forward = {0.0f, 0.0f, -3.0f}, up = {0.0f, 1.0f, 0.0f};
    // E_FAIL does not mean the values were refused: the checks after Update find them in the event
    // system. Do not treat these results as errors.
    EXPECT_EQ(pListener->SetPosition(&position), E_FAIL);
    EXPECT_EQ(pListener->SetOrientation(&forward, &up), E_FAIL);
    m_pManager->Update(33);
    float afPosition[3], afForward[3], afUp[3];
    System()->Get3DListener(afPosition, afForward, afUp);
    EXPECT_EQ(afPosition[1], 2.0f);
    EXPECT_FLOAT_EQ(afForward[2], -1.0f); // made unit length on the way
    EXPECT_EQ(afUp[1], 1.0f);

    // The camera looks from the position towards position + 2 x forward.
    forward = {0.0f, 0.0f, -1.0f};
    // No Update follows, so the view matrix comes from what the listener itself holds.
    pListener->SetOrientation(&forward, &up);
    float m[16];
    pListener->GetViewMatrix(m);
    // Position (1, 2, 3) plus twice (0, 0, -1) gives (1, 2, 1). In view space that point must lie
    // on the axis two units ahead, at (0, 0, -2), as the camera looks along negative z.
    float target[3] = {1.0f, 2.0f, 1.0f};
    float view[3];
    // Row vector times matrix, with the translation in elements 12 to 14. Swapping the indices
    // would test the transposed matrix.
    for (int j = 0; j < 3; ++j)
        view[j] = target[0] * m[j] + target[1] * m[4 + j] + target[2] * m[8 + j] + m[12 + j];
    EXPECT_NEAR(view[0], 0.0f, 1e-5f);
    EXPECT_NEAR(view[1], 0.0f, 1e-5f);
    EXPECT_NEAR(view[2], -2.0f, 1e-5f);
}

TEST_F(AudioManagerTest, VoicesPlayTheirRingAndSilenceWhenEmpty)
{
    StartSystem();
    EXPECT_EQ(m_pManager->WriteVoiceData(7, "ab", 2), XAudioManager::kVoiceNotFound);
    ASSERT_EQ(m_pManager->StartVoice(7, 99, 11025), S_OK);
    // A voice with nothing pending yields silence but stays started, so the write that follows
    // still finds it.
    std::vector<int16_t> out = Mix(4800);
    EXPECT_EQ(Rms(out.data(), 4800, 0), 0.0);

    // Sizes are in bytes: 32768 samples of two bytes fill the 65536-byte ring exactly, and even
    // two more bytes are turned away. Mixing uses up pending data, which is why 2000 bytes fit
    // afterwards.
    std::vector<int16_t> pcm(32768, 6000);
    EXPECT_EQ(m_pManager->WriteVoiceData(7, pcm.data(), 65536), S_OK);
    EXPECT_EQ(m_pManager->WriteVoiceData(7, pcm.data(), 2), E_OUTOFMEMORY); // 65536 pending: cut
    out = Mix(4800);
    // The input is constant, so resampling leaves it near 6000; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR(out[2000], 6000, 2);
    EXPECT_EQ(m_pManager->WriteVoiceData(7, pcm.data(), 2000), S_OK); // room again

    // Muting silences without stopping; masks record who muted whom.
    ASSERT_EQ(m_pManager->StartVoice(8, 0, 11025), S_OK);
    m_pManager->SetVoiceMuted(7, true);
    out = Mix(480);
    EXPECT_EQ(out[100], 0);
    // The mark is kept with voice 8, the second argument. Its mask reads 1 rather than 1 << 7, so
    // the bit does not stand for the id 7.
    m_pManager->SetVoiceMutedFor(7, 8, true);
    uint8_t uFlags = 0;
    uint32_t uMask = 0;
    ASSERT_TRUE(static_cast<XAudioManager*>(m_pManager)->GetVoiceState(7, &uFlags, nullptr));
    EXPECT_EQ(uFlags, 3);
    ASSERT_TRUE(static_cast<XAudioManager*>(m_pManager)->GetVoiceState(8, nullptr, &uMask));
    EXPECT_EQ(uMask, 1u);
    // Stopping a voice must clear its bit in the other voices' masks; otherwise a voice started
    // later could inherit the mute.
    m_pManager->StopVoice(7);
    ASSERT_TRUE(static_cast<XAudioManager*>(m_pManager)->GetVoiceState(8, nullptr, &uMask));
    EXPECT_EQ(uMask, 0u);
    EXPECT_FALSE(static_cast<XAudioManager*>(m_pManager)->GetVoiceState(7, nullptr, nullptr));

    // Voice 8 is still running, so these seven bring the count to eight and the next start finds
    // no free place.
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(m_pManager->StartVoice(100 + i, 0, 11025), S_OK);
    AssertCatcher asserts;
    EXPECT_EQ(m_pManager->StartVoice(200, 0, 11025), E_FAIL);
    EXPECT_TRUE(asserts.Saw("pVoiceInfo != 0"));
}

TEST(XLipSyncTest, ReadsEntriesAndStopsAtTheirEnd)
{
    // An entry is a name line, one value per line and a closing ";". Entries finished before an
    // error stay in the table, so a false result can still come with one entry. Numbers follow C
    // prefixes: 0x1F is 31 and 017 is 15.
    struct Case
    {
        const char* pszText;
        bool bOk;
        size_t nEntries;
        std::vector<uint32_t> firstValues;
    } cases[] = {
        {"<name>A/B</name>\n12\n7\n;\n", true, 1, {12, 7}},
        {"junk\n<name>A/B</name>\n0x1F\n017\n4294967295\n;\n", true, 1, {31, 15, 4294967295u}},
        {"<name>A/B</name>\n1\n;\n\n<name>A/C</name>\n2\n;\n", true, 1, {1}}, // empty line ends the table
        {"<name>A/B</name>\n1\n;\n<name>A/C</name>\n2\n", false, 1, {1}},      // ends inside an entry
        {"<name>A/B</name>\n1\n\n", false, 0, {}},                             // empty line inside an entry
        {"<name>A/B</name>\n1\n;\n<name>A/C</name>\nten\n;\n", false, 1, {1}}, // not a number
        {"<name>A/B</name>\n4294967296\n;\n", false, 0, {}},                   // beyond 32 bits
        {"<name>A/B</name>\r\n5\r\n;\r\n", true, 1, {5}},
        {"<name>", false, 0, {}}, // the data ends right after the tag
    };
    for (const Case& c : cases)
    {
        std::vector<XLipSyncEntry> table;
        EXPECT_EQ(XParseLipSync(c.pszText, static_cast<uint32_t>(strlen(c.pszText)), &table), c.bOk) << c.pszText;
        // An ASSERT, because table[0] is read next and must exist whenever an entry is expected.
        ASSERT_EQ(table.size(), c.nEntries) << c.pszText;
        if (c.nEntries)
        {
            EXPECT_STREQ(table[0].Path, "A/B");
            EXPECT_EQ(table[0].Values, c.firstValues) << c.pszText;
        }
    }
    // The hash starts at 5381 and takes each character as h * 33 ^ c. For "a" that is 177573 ^ 97
    // = 177604.
    EXPECT_EQ(XLipSyncNameHash(""), 5381u);
    EXPECT_EQ(XLipSyncNameHash("a"), (5381u * 33u) ^ 'a');
}

TEST_F(AudioManagerTest, SpeechLooksUpLipSyncValuesByVariation)
{
    StartSystem();
    // A table longer than any fixed buffer is read whole: the entry that
    // matters comes last.
    std::string table;
    for (int i = 0; i < 400; ++i)
        table += "<name>Speech/Intro/Filler" + std::to_string(i) + "</name>\n1\n;\n";
    table += "<name>Speech/Intro/Hello</name>\n12\n7\n;\n";
    ASSERT_GT(table.size(), 10000u);
    // Replaces the table written by SetUp, and has to be in place before the group is loaded.
    m_Dir.Write("Speech/Intro.lsd", table);
    ASSERT_EQ(m_pManager->LoadGroup("Speech/Intro"), S_OK);
    ASSERT_EQ(m_pManager->LoadGroup("Weapons"), S_OK);

    IXSoundInstance* pHello = nullptr;
    ASSERT_EQ(m_pManager->CreateSoundInstance("Speech/Intro/Hello", &pHello), S_OK);
    int32_t nHash = 0;
    EXPECT_EQ(m_pManager->GetLipSyncHash(pHello, 0, &nHash), S_OK);
    EXPECT_EQ(nHash, 12);
    EXPECT_EQ(m_pManager->GetLipSyncHash(pHello, 1, &nHash), S_OK);
    EXPECT_EQ(nHash, 7);
    // Hello has values at index 0 and 1. On failure the output becomes -1 instead of keeping the 7
    // from the call before.
    EXPECT_EQ(m_pManager->GetLipSyncHash(pHello, 2, &nHash), E_FAIL); // beyond the list
    EXPECT_EQ(nHash, -1);
    ASSERT_EQ(pHello->Start(), S_OK);
    EXPECT_EQ(pHello->GetLipSyncValue(&nHash), S_OK);
    // Start picks one of the two variations by a draw, so either value is right.
    EXPECT_TRUE(nHash == 12 || nHash == 7);

    // An event the table does not list, and one of a group without a table.
    IXSoundInstance* pBye = nullptr;
    ASSERT_EQ(m_pManager->CreateSoundInstance("Speech/Intro/Bye", &pBye), S_OK);
    EXPECT_EQ(m_pManager->GetLipSyncHash(pBye, 0, &nHash), E_FAIL);
    IXSoundInstance* pBang = nullptr;
    ASSERT_EQ(m_pManager->CreateSoundInstance("Weapons/Bang", &pBang), S_OK);
    ASSERT_EQ(pBang->Start(), S_OK);
    EXPECT_EQ(pBang->GetLipSyncValue(&nHash), E_FAIL);
    EXPECT_EQ(nHash, -1);
    // Once the group is gone its events have no group to ask.
    m_pManager->UnloadGroup("Speech/Intro");
    // The answer is 1 here, unlike the E_FAIL for a missing entry. The instance outlives its group
    // and must still be released.
    EXPECT_EQ(m_pManager->GetLipSyncHash(pHello, 0, &nHash), 1);
    pHello->Release();
    pBye->Release();
    pBang->Release();
}

TEST(XSoundInstanceTest, VariationDrawsStayInsideTheRange)
{
    // The result is draw times maximum, as in 0.5 * 4 = 2, kept inside the range: a draw of 1.0
    // would reach 4 and gives 3.99, and a negative draw gives 0.01.
    struct Case
    {
        float fDraw, fMaximum, fExpected;
    } cases[] = {{1.0f, 4.0f, 3.99f}, {0.5f, 4.0f, 2.0f}, {0.0f, 4.0f, 0.0f}, {-0.1f, 4.0f, 0.01f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(XSoundInstance::PickVariation(c.fDraw, c.fMaximum), c.fExpected) << c.fDraw;
}

TEST_F(AudioManagerTest, SoundInstancesPlayStopAndAnswerWithoutAnEvent)
{
    IXSoundInstance* pNone = nullptr;
    // S_OK does not promise an instance: without a system the pointer stays null, so callers have
    // to check it too.
    EXPECT_EQ(m_pManager->CreateSoundInstance("Weapons/Bang", &pNone), S_OK); // no system: nothing made
    EXPECT_EQ(pNone, nullptr);
    StartSystem();
    EXPECT_EQ(m_pManager->CreateSoundInstance("Weapons/Nothing", &pNone), E_FAIL);
    EXPECT_EQ(pNone, nullptr);
    EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u);

    IXSoundInstance* pBang = nullptr;
    IXSoundInstance* pHum = nullptr;
    ASSERT_EQ(m_pManager->CreateSoundInstance("Weapons/Bang", &pBang), S_OK);
    ASSERT_EQ(m_pManager->CreateSoundInstance("Weapons/Hum", &pHum), S_OK);
    EXPECT_EQ(XSoundInstance::GetLiveCount(), 2u);
    EXPECT_EQ(pBang->GetLengthMs(), 500);
    // A looping event has no end, which is reported as -1; an instance without an event reports 0
    // instead.
    EXPECT_EQ(pHum->GetLengthMs(), -1);
    EXPECT_TRUE(pBang->IsProperty35Zero());
    EXPECT_FALSE(pHum->IsProperty35Zero());
    EXPECT_TRUE(pHum->IsProperty14Sixteen());
    pBang->SetEventProperty1(0.5f, true);
    EXPECT_EQ(pBang->GetEventProperty1(true), 0.5f);
    // The setter numbered 4 and the getter numbered 3 work on the same value, so they belong
    // together despite their numbers.
    pBang->SetEventProperty4(2.0f, true);
    EXPECT_EQ(pBang->GetEventProperty3(true), 2.0f);
    XVector3f where = {3.0f, 0.0f, 0.0f}, back;
    pHum->SetPosition(&where);
    EXPECT_EQ(pHum->GetPosition(&back)->x, 3.0f);

    ASSERT_EQ(pBang->Start(), S_OK);
    ASSERT_EQ(pHum->Start(), S_OK);
    EXPECT_TRUE(pHum->IsPlaying());
    m_pManager->PauseAllSounds();
    EXPECT_TRUE(pBang->IsPaused());
    EXPECT_TRUE(pHum->IsPaused());
    m_pManager->ResumeAllSounds();
    EXPECT_FALSE(pHum->IsPaused());
    EXPECT_EQ(m_pManager->StopSound(&pHum, 0), S_OK);
    // The stop fades, so a fifth of a second has to be mixed before the event ends. StopSound
    // takes the address of the pointer, yet pHum remains usable.
    Mix(kAudioOutputRate / 5);
    EXPECT_FALSE(pHum->IsPlaying()); // faded out
    m_pManager->StopAllSounds();
    EXPECT_FALSE(pBang->IsPlaying());
    IXSoundInstance* pNull = nullptr;
    EXPECT_EQ(m_pManager->StopSound(&pNull, 0), E_FAIL);

    // Shutting the system down leaves living instances without an event.
    m_pManager->Shutdown();
    // Without an event an instance counts as paused and not playing, and calls on it fail without
    // crashing. The references are still the test's to release.
    EXPECT_FALSE(pBang->IsPlaying());
    EXPECT_TRUE(pBang->IsPaused());
    EXPECT_EQ(pBang->Start(), E_FAIL);
    EXPECT_EQ(pBang->GetLengthMs(), 0);
    EXPECT_EQ(pBang->FindParameter("MultiSelect"), -1);
    pBang->Release();
    pHum->Release();
}

TEST_F(AudioManagerTest, OneShotEventsMusicAndReverb)
{
    EXPECT_EQ(m_pManager->SetAmbientReverb(""), E_FAIL); // no system
    StartSystem();
    XVector3f where = {0.0f, 0.0f, 1.0f};
    uint32_t uLength = 0;
    EXPECT_EQ(m_pManager->PlayEvent("Weapons/Bang", &where, 0, 0, nullptr, nullptr, &uLength), S_OK);
    EXPECT_EQ(uLength, 500u);
    EXPECT_EQ(m_pManager->PlayEvent("Weapons/None", &where, 0, 0, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_TRUE(m_pManager->EventExists("Weapons/Bang"));
    EXPECT_FALSE(m_pManager->EventExists("Weapons/None"));
    // The stop starts a fade, so the event still counts as one in the next call. It is Update that
    // releases it and brings the count to 0.
    EXPECT_EQ(m_pManager->StopEvent("Weapons/Bang"), S_OK);
    EXPECT_EQ(System()->StopEvents("Weapons/Bang", true), 1u); // still fading
    m_pManager->Update(33);
    EXPECT_EQ(System()->StopEvents("Weapons/Bang", true), 0u); // released

    IXMusicInstance* pMusic = nullptr;
    ASSERT_EQ(m_pManager->CreateMusicInstance(1, &pMusic), S_OK);
    EXPECT_FALSE(pMusic->IsActive());
    ASSERT_EQ(pMusic->Start(), S_OK);
    EXPECT_TRUE(pMusic->IsActive());
    EXPECT_EQ(pMusic->Stop(), S_OK);
    EXPECT_FALSE(pMusic->IsActive());
    EXPECT_EQ(pMusic->Stop(), E_FAIL); // the cue has ended
    IXMusicInstance* pNoCue = nullptr;
    // The project defines cue 1 alone. The test does not rely on a null pointer after the failure
    // and releases whatever it was given.
    EXPECT_EQ(m_pManager->CreateMusicInstance(2, &pNoCue), E_FAIL);
    pMusic->Release();
    if (pNoCue)
        pNoCue->Release();

    EXPECT_EQ(m_pManager->SetAmbientReverb("Cave"), S_OK);
    EXPECT_EQ(System()->GetReverbAmbient().nEnvironment, 0);
    // An unknown name fails and also drops the reverb set before, leaving -1 rather than Cave's 0.
    EXPECT_EQ(m_pManager->SetAmbientReverb("Hall"), E_FAIL);
    EXPECT_EQ(System()->GetReverbAmbient().nEnvironment, -1);
    // Set again so that the next check sees a change from 0 to -1 and not the -1 left by the
    // failed call.
    m_pManager->SetAmbientReverb("Cave");
    EXPECT_EQ(m_pManager->SetAmbientReverb(""), S_OK);
    EXPECT_EQ(System()->GetReverbAmbient().nEnvironment, -1);
}

TEST_F(AudioManagerTest, TheMediaPrefixIsThePathsParent)
{
    StartSystem();
    // One trailing separator of either kind is dropped, then everything after the last one left:
    // "data/audio/" gives "data/", and "audio/" has nothing left. Without a trailing separator the
    // last name goes, so "a/b/c" gives "a/b/".
    struct Case
    {
        const char* pszPath;
        const char* pszPrefix;
    } cases[] = {{"data\\audio\\", "data\\"}, {"data/audio/", "data/"}, {"audio/", ""}, {"a/b/c", "a/b/"}};
    for (const Case& c : cases)
    {
        m_pManager->SetMediaPath(c.pszPath);
        EXPECT_STREQ(static_cast<XAudioManager*>(m_pManager)->GetMediaPrefix(), c.pszPrefix) << c.pszPath;
    }
}
