#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/XAudioEventSystem.h"
#include "platform/audio/XAudioProject.h"
#include "platform/audio/XWaveFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WaveFixture.h"
#include "xbase/Win32Storage.h"

using namespace wavefixture;

namespace
{
constexpr uint32_t kRate = kAudioOutputRate;

const char* const c_pszProject = R"(# test project
project Test
reverb Cave
group Tones
event A440
category SFX
sound a440.wav
event Loop
category Music
sound a440.wav
loop 1
event Fast
sound a440.wav
pitch 2
event Pair
sound a440.wav
sound k1000.wav
parameter Speed 0 10
event Space
3d 1
distance 1 100
sound k1000.wav
group Other
event Short
category Speech
sound short.wav
cue 3 Tones/Loop
)";

class AudioLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir.Write("a440.wav", MakeWave(Tone(440.0, 0.5f, 44100, 1.0), 44100, 1));
        m_Dir.Write("k1000.wav", MakeWave(Tone(1000.0, 0.5f, kRate, 1.0), kRate, 1));
        m_Dir.Write("short.wav", MakeWave(Tone(1000.0, 0.5f, kRate, 0.05), kRate, 1));
        m_Dir.Write("test.proj", c_pszProject);
        ASSERT_TRUE(m_System.Init(false));
        m_System.SetMediaPath((m_Dir.Path().string() + "/").c_str());
        ASSERT_TRUE(m_System.LoadProject(m_Dir.File("test.proj").c_str()));
    }
    void TearDown() override { QorResetDefaultStorage(); }

    std::vector<int16_t> Mix(uint32_t nFrames)
    {
        std::vector<int16_t> out(nFrames * 2);
        m_System.Mix(out.data(), nFrames);
        return out;
    }

    TempDir m_Dir;
    XAudioEventSystem m_System;
};
} // namespace

TEST(XWaveFileTest, ReadsTheSupportedLayoutsAndRefusesTheRest)
{
    std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f};
    struct Case
    {
        uint16_t uChannels, uBits;
    } cases[] = {{1, 16}, {2, 16}, {1, 8}, {2, 32}};
    for (const Case& c : cases)
    {
        std::string wave = MakeWave(samples, 22050, c.uChannels, c.uBits);
        XWaveSamples out;
        ASSERT_TRUE(XReadWave(wave.data(), static_cast<uint32_t>(wave.size()), &out, nullptr)) << c.uBits;
        EXPECT_EQ(out.uRate, 22050u);
        EXPECT_EQ(out.uChannels, c.uChannels);
        ASSERT_EQ(out.Samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR(out.Samples[i], samples[i], 0.01f) << c.uBits << " " << i;
    }

    std::string good = MakeWave(samples, 22050, 1);
    auto patched = [&](size_t nOffset, uint16_t uValue) {
        std::string s = good;
        s[nOffset] = static_cast<char>(uValue & 0xFF);
        s[nOffset + 1] = static_cast<char>(uValue >> 8);
        return s;
    };
    std::string bad[] = {
        good.substr(0, 11),          // shorter than the RIFF header
        "RIFX" + good.substr(4),     // another container
        good.substr(0, good.size() - 2), // data chunk runs past the end
        patched(20, 2),              // compressed format
        patched(22, 3),              // three channels
        patched(24, 500),            // rate too low
        patched(32, 7),              // block size that does not match
        patched(34, 12),             // 12-bit samples
        good.substr(0, 12) + good.substr(36), // data before the format
    };
    for (const std::string& s : bad)
    {
        XWaveSamples out;
        const char* pszError = nullptr;
        EXPECT_FALSE(XReadWave(s.data(), static_cast<uint32_t>(s.size()), &out, &pszError));
        EXPECT_NE(pszError, nullptr);
    }
}

TEST(XAudioProjectTest, ParsesGroupsEventsAndCues)
{
    XAudioProjectDef project;
    std::string error;
    ASSERT_TRUE(XParseAudioProject(c_pszProject, static_cast<uint32_t>(strlen(c_pszProject)), &project, &error))
        << error;
    EXPECT_EQ(project.Name, "Test");
    ASSERT_EQ(project.Groups.size(), 2u);
    EXPECT_EQ(project.Groups[0].Events.size(), 5u);
    ASSERT_EQ(project.Events.size(), 6u);
    const XAudioEventDef& loop = project.Events[1];
    EXPECT_EQ(loop.Path, "Tones/Loop");
    EXPECT_EQ(loop.uCategory, 2u);
    EXPECT_TRUE(loop.bLoop);
    EXPECT_FLOAT_EQ(project.Events[2].fPitch, 2.0f);
    EXPECT_EQ(project.Events[3].Sounds.size(), 2u);
    ASSERT_EQ(project.Events[3].Parameters.size(), 1u);
    EXPECT_FLOAT_EQ(project.Events[3].Parameters[0].fMax, 10.0f);
    EXPECT_TRUE(project.Events[4].b3D);
    EXPECT_EQ(project.Events[5].uGroup, 1u);
    ASSERT_EQ(project.Cues.size(), 1u);
    EXPECT_EQ(project.Cues[0].EventPath, "Tones/Loop");
    EXPECT_EQ(project.Reverbs, std::vector<std::string>{"Cave"});
}

TEST(XAudioProjectTest, RefusesBrokenProjectsWithTheLine)
{
    const char* apszBad[] = {
        "group G\nevent E\n",                            // no project name
        "project P\nevent E\n",                          // event outside a group
        "project P\ngroup G\nevent E\ncategory Loud\n",  // unknown category
        "project P\ngroup G\nevent E\nevent E\n",        // declared twice
        "project P\ngroup G\nevent E\nvolume 1,5\n",     // not a C-locale number
        "project P\ngroup G\nevent E\npitch 0\n",        // out of range
        "project P\ngroup G\nevent E\ndistance 5 1\n",   // maximum below minimum
        "project P\ngroup G\nevent E\nloop yes\n",       // not a flag
        "project P\ngroup G\nevent E\nsound ../x.wav\n", // leaves the media folder
        "project P\ncue 1 G/E\n",                        // cue of an unknown event
        "project P\nvolume 1\n",                         // setting outside an event
        "project P\nfrobnicate\n",                       // unknown keyword
        "project P\ngroup G\nevent E\nsound Tone.w",      // cut short inside its last line
        "project P\ngroup G\nevent E\nsound T.wav\nevent F\n", // cut short right after an event's line
        "project P\ngroup G\nevent E\x94\xF5\x9C\n",       // a name run into flipped bytes
        "project P\ngroup G\nevent E\nlevel Volume\nparameter Volume 0 1\n", // level of no parameter yet
    };
    for (const char* psz : apszBad)
    {
        XAudioProjectDef project;
        std::string error;
        EXPECT_FALSE(XParseAudioProject(psz, static_cast<uint32_t>(strlen(psz)), &project, &error)) << psz;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    std::string longLine = "project P\n# " + std::string(kAudioProjectMaxLine, 'x') + "\n";
    XAudioProjectDef project;
    EXPECT_FALSE(XParseAudioProject(longLine.data(), static_cast<uint32_t>(longLine.size()), &project, nullptr));
}

// A project cut short inside its last line (kept under tests/data/damaged)
// is refused, and the log names the project, not the sound whose name the
// cut left half.
TEST(XAudioProjectTest, AProjectCutShortIsRefusedUnderItsOwnName)
{
    const std::string path = std::string(QOR_TEST_DATA_DIR) + "/damaged/ProjectCutShort.proj";
    LogCapture log;
    XAudioEventSystem system;
    EXPECT_FALSE(system.LoadProject(path.c_str()));
    EXPECT_TRUE(log.Saw("the file \"" + path + "\" does not read: line 6: the last line has no line end")) << log.Text();
    EXPECT_FALSE(log.Saw("Tone.w\"")) << log.Text();
    QorResetDefaultStorage();
}

TEST_F(AudioLayerTest, MixesATwoDimensionalToneAtItsLevelAndFrequency)
{
    XAudioEvent* pEvent = m_System.GetEvent("Tones/A440");
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(m_System.GetGroup("Tones")->GetLoadState(), kAudioGroupLoaded);
    ASSERT_TRUE(pEvent->Start());
    std::vector<int16_t> out = Mix(kRate / 2);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) in both channels.
    EXPECT_NEAR(Rms(out.data(), kRate / 2, 0), 0.3536, 0.01);
    EXPECT_NEAR(Rms(out.data(), kRate / 2, 1), 0.3536, 0.01);
    EXPECT_NEAR(Frequency(out.data(), kRate / 2, kRate, 0), 440.0, 2.0);

    m_System.SetCategoryVolume(0, 0.5f);
    out = Mix(kRate / 10);
    EXPECT_NEAR(Rms(out.data(), kRate / 10, 0), 0.1768, 0.01);
    m_System.SetCategoryVolume(5, 0.5f); // master scales every category
    out = Mix(kRate / 10);
    EXPECT_NEAR(Rms(out.data(), kRate / 10, 0), 0.0884, 0.01);

    m_System.SetCategoryPaused(0, true);
    out = Mix(1000);
    EXPECT_EQ(Rms(out.data(), 1000, 0), 0.0);
    m_System.SetCategoryPaused(0, false);
    pEvent->SetPaused(true);
    out = Mix(1000);
    EXPECT_EQ(Rms(out.data(), 1000, 0), 0.0);
    pEvent->SetPaused(false);
    m_System.StopCategory(0);
    EXPECT_FALSE(pEvent->IsPlaying());
    m_System.ReleaseEvent(pEvent);
}

TEST_F(AudioLayerTest, PitchAndVariationsChangeWhatIsHeard)
{
    XAudioEvent* pFast = m_System.GetEvent("Tones/Fast");
    ASSERT_TRUE(pFast->Start());
    std::vector<int16_t> out = Mix(kRate / 4);
    EXPECT_NEAR(Frequency(out.data(), kRate / 4, kRate, 0), 880.0, 4.0);
    EXPECT_EQ(pFast->GetLengthMs(), 500u); // one second at twice the rate
    pFast->Stop(true);

    XAudioEvent* pPair = m_System.GetEvent("Tones/Pair");
    int32_t nSelect = pPair->FindParameter("MultiSelect");
    ASSERT_EQ(nSelect, 1); // after the declared parameter
    float fMin = -1.0f, fMax = -1.0f;
    ASSERT_TRUE(pPair->GetParameterInfo(nSelect, nullptr, &fMin, &fMax));
    EXPECT_EQ(fMin, 0.0f);
    EXPECT_EQ(fMax, 2.0f);
    ASSERT_TRUE(pPair->SetParameterValue(nSelect, 1.5f));
    ASSERT_TRUE(pPair->Start());
    out = Mix(kRate / 4);
    EXPECT_NEAR(Frequency(out.data(), kRate / 4, kRate, 0), 1000.0, 4.0);
    m_System.ReleaseEvent(pFast);
    m_System.ReleaseEvent(pPair);
}

// An event of several takes that nobody chooses between plays them in
// turn, start after start and across its instances, so a sound heard again
// is another take; once the game sets "MultiSelect", that choice holds.
TEST_F(AudioLayerTest, TakesNobodyChoosesBetweenPlayInTurn)
{
    m_Dir.Write("t1.wav", MakeWave(Tone(500.0, 0.5f, kRate, 0.1), kRate, 1));
    m_Dir.Write("t2.wav", MakeWave(Tone(500.0, 0.5f, kRate, 0.2), kRate, 1));
    m_Dir.Write("t3.wav", MakeWave(Tone(500.0, 0.5f, kRate, 0.3), kRate, 1));
    m_Dir.Write("takes.proj", "project Takes\ngroup Steps\nevent Step\nsound t1.wav\nsound t2.wav\nsound t3.wav\n");
    ASSERT_TRUE(m_System.LoadProject(m_Dir.File("takes.proj").c_str()));
    // Each take's length tells which one plays.
    XAudioEvent* pFirst = m_System.GetEvent("Steps/Step");
    XAudioEvent* pSecond = m_System.GetEvent("Steps/Step");
    const struct
    {
        XAudioEvent* pEvent;
        uint32_t uLengthMs;
    } starts[] = {{pFirst, 100}, {pFirst, 200}, {pSecond, 300}, {pFirst, 100}, {pSecond, 200}};
    for (const auto& start : starts)
    {
        start.pEvent->Stop(true);
        ASSERT_TRUE(start.pEvent->Start());
        EXPECT_EQ(start.pEvent->GetLengthMs(), start.uLengthMs);
        Mix(kRate / 100);
    }
    const int32_t nSelect = pFirst->FindParameter("MultiSelect");
    ASSERT_GE(nSelect, 0);
    ASSERT_TRUE(pFirst->SetParameterValue(nSelect, 2.0f));
    for (int i = 0; i < 3; ++i)
    {
        pFirst->Stop(true);
        ASSERT_TRUE(pFirst->Start());
        EXPECT_EQ(pFirst->GetLengthMs(), 300u) << i;
    }
    m_System.ReleaseEvent(pFirst);
    m_System.ReleaseEvent(pSecond);
}

TEST_F(AudioLayerTest, ThreeDimensionalSoundsFollowTheListener)
{
    XAudioEvent* pEvent = m_System.GetEvent("Tones/Space");
    float afSound[3] = {2.0f, 0.0f, 0.0f};
    pEvent->Set3DAttributes(afSound);
    ASSERT_TRUE(pEvent->Start());
    float afPosition[3] = {0.0f, 0.0f, 0.0f}, afUp[3] = {0.0f, 1.0f, 0.0f};
    float afForward[3] = {0.0f, 0.0f, -1.0f};
    m_System.Set3DListener(afPosition, afForward, afUp);
    std::vector<int16_t> out = Mix(kRate / 10);
    // Facing -z, +x is to the right: all of it in the right channel, at
    // half the level (inverse distance from 1 unit, at 2 units).
    EXPECT_LT(Rms(out.data(), kRate / 10, 0), 0.001);
    EXPECT_NEAR(Rms(out.data(), kRate / 10, 1), 0.3536 * 0.5 * 1.4142, 0.01);
    afForward[2] = 1.0f; // turned round: now it is on the left
    m_System.Set3DListener(afPosition, afForward, afUp);
    out = Mix(kRate / 10);
    EXPECT_LT(Rms(out.data(), kRate / 10, 1), 0.001);
    EXPECT_GT(Rms(out.data(), kRate / 10, 0), 0.2);
    afSound[0] = 200.0f; // beyond the maximum distance
    pEvent->Set3DAttributes(afSound);
    out = Mix(1000);
    EXPECT_EQ(Rms(out.data(), 1000, 0) + Rms(out.data(), 1000, 1), 0.0);
    m_System.ReleaseEvent(pEvent);
}

// A loop whose level follows a parameter (the water's, by how much water
// moves) is silent at the parameter's minimum and grows with it to full
// level at its maximum, whatever its other parameters do.
TEST_F(AudioLayerTest, ALevelThatFollowsAParameterGrowsWithIt)
{
    m_Dir.Write("level.proj", "project Level\ngroup Water\nevent Flow\nsound k1000.wav\nloop 1\n"
                              "parameter Intensity 0 1\nparameter Volume 0 2\nlevel Volume\n");
    ASSERT_TRUE(m_System.LoadProject(m_Dir.File("level.proj").c_str()));
    XAudioEvent* pFlow = m_System.GetEvent("Water/Flow");
    ASSERT_NE(pFlow, nullptr);
    const int32_t nVolume = pFlow->FindParameter("Volume");
    ASSERT_EQ(nVolume, 1);
    ASSERT_TRUE(pFlow->Start());
    ASSERT_TRUE(pFlow->SetParameterValue(0, 1.0f));
    // The tone's RMS at full level.
    const double dFull = 0.3536;
    const struct
    {
        float fVolume;
        double dRms;
    } kLevels[] = {{0.0f, 0.0}, {0.5f, dFull * 0.25}, {1.0f, dFull * 0.5}, {2.0f, dFull}, {-3.0f, 0.0}, {9.0f, dFull}};
    for (const auto& level : kLevels)
    {
        ASSERT_TRUE(pFlow->SetParameterValue(nVolume, level.fVolume));
        const std::vector<int16_t> out = Mix(kRate / 10);
        EXPECT_NEAR(Rms(out.data(), kRate / 10, 0), level.dRms, 0.01) << level.fVolume;
        EXPECT_TRUE(pFlow->IsPlaying()) << "a silent loop goes on, to be heard again";
    }
    XAudioProjectDef project;
    const std::string text = m_Dir.Read("level.proj");
    ASSERT_TRUE(XParseAudioProject(text.data(), static_cast<uint32_t>(text.size()), &project, nullptr));
    EXPECT_EQ(project.Events[0].nLevelParameter, 1);
    m_System.ReleaseEvent(pFlow);
}

TEST_F(AudioLayerTest, OneShotsEndLoopsGoOnUntilKeyedOff)
{
    XAudioEvent* pShort = m_System.GetEvent("Other/Short");
    ASSERT_TRUE(pShort->Start());
    Mix(kRate / 40);
    EXPECT_TRUE(pShort->IsPlaying());
    Mix(kRate / 20);
    EXPECT_FALSE(pShort->IsPlaying());

    XAudioEvent* pLoop = m_System.GetEvent("Tones/Loop");
    ASSERT_TRUE(pLoop->Start());
    Mix(kRate * 3 / 2);
    EXPECT_TRUE(pLoop->IsPlaying());
    EXPECT_TRUE(pLoop->KeyOff());
    Mix(kRate);
    EXPECT_FALSE(pLoop->IsPlaying());

    // A fade-out takes its time, then ends the sound.
    ASSERT_TRUE(pLoop->Start());
    pLoop->Stop(false);
    Mix(kRate * kAudioFadeMilliseconds / 2000);
    EXPECT_TRUE(pLoop->IsPlaying());
    Mix(kRate * kAudioFadeMilliseconds / 1000);
    EXPECT_FALSE(pLoop->IsPlaying());

    // Fire-and-forget instances go at the next update after they end.
    XAudioEvent* pOnce = m_System.GetFireAndForgetEvent("Other/Short");
    ASSERT_TRUE(pOnce->Start());
    EXPECT_EQ(m_System.StopEvents("Other/Short", true), 1u);
    m_System.Update();
    EXPECT_EQ(m_System.StopEvents("Other/Short", true), 0u);
    m_System.ReleaseEvent(pShort);
    m_System.ReleaseEvent(pLoop);
}

// What the mix costs follows the voices that play: finished, stopped and
// never started instances are not visited, and an instance asked to start
// every step is not restarted every step.
TEST_F(AudioLayerTest, TheMixCostsOnlyWhatPlays)
{
    const auto voiceFrames = [] { return XAudioGetMixCost().uVoiceFrames; };
    constexpr uint32_t kStep = kRate * 33 / 1000;

    // Three requests, three voices, each mixed once a call.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_System.GetFireAndForgetEvent("Tones/A440")->Start());
    uint64_t uBefore = voiceFrames();
    Mix(kStep);
    EXPECT_EQ(voiceFrames() - uBefore, 3u * kStep);
    m_System.StopEvents("Tones/A440", true);
    m_System.Update();

    // Asked to start every step: it plays on, and starts afresh only once
    // three steps have passed since its last start.
    XAudioEvent* pHeld = m_System.GetEvent("Tones/Loop");
    uint32_t uRestarts = 0;
    for (int i = 0; i < 30; ++i)
    {
        const uint64_t uPlayed = pHeld->GetMixedFrames();
        ASSERT_TRUE(pHeld->Start());
        if (pHeld->GetMixedFrames() < uPlayed)
            ++uRestarts;
        EXPECT_LT(pHeld->GetMixedFrames(), kAudioRestartFrames) << i;
        uBefore = voiceFrames();
        Mix(kStep);
        EXPECT_EQ(voiceFrames() - uBefore, kStep) << i;
    }
    EXPECT_EQ(uRestarts, 9u); // on steps 3, 6, ... 27
    pHeld->Stop(true);

    // Finished, stopped and never started instances cost the mix nothing.
    std::vector<XAudioEvent*> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(m_System.GetEvent("Tones/A440"));
    ASSERT_TRUE(m_System.GetFireAndForgetEvent("Other/Short")->Start());
    Mix(kRate / 10); // past the short sound's end
    uBefore = voiceFrames();
    Mix(kRate / 10);
    EXPECT_EQ(voiceFrames(), uBefore);
    EXPECT_EQ(m_System.CountPlaying("Other/Short"), 0u);
    for (XAudioEvent* p : idle)
        m_System.ReleaseEvent(p);
    m_System.ReleaseEvent(pHeld);
}

// An event named by its bare name: the one event of that name in any
// loaded project plays, is counted and stops by that name; a name two
// events share, or none has, gives nothing and says so once per name; a
// path with a group is never taken for a bare name.
TEST_F(AudioLayerTest, ABareEventNameFindsTheOneEventOfThatNameInAnyProject)
{
    m_Dir.Write("second.proj", "project Second\ngroup Banks/Misc\nevent Short\nsound short.wav\n"
                               "event Announce\nsound short.wav\n");
    ASSERT_TRUE(m_System.LoadProject(m_Dir.File("second.proj").c_str()));
    const struct
    {
        const char* pszName;
        const char* pszFullPath; // of the event found; null when none is
        const char* pszReport;   // the log's word; null when it says nothing
    } kCases[] = {{"A440", "Tones/A440", nullptr},
                  {"Announce", "Banks/Misc/Announce", nullptr},
                  {"Short", nullptr, "2 events are named Short"},
                  {"Nowhere", nullptr, "no event is named Nowhere"},
                  {"Tones/Nowhere", nullptr, nullptr},
                  {"Other/A440", nullptr, nullptr},
                  {"Misc/Announce", nullptr, nullptr},
                  {"", nullptr, nullptr}};
    for (const auto& c : kCases)
    {
        LogCapture log;
        EXPECT_EQ(m_System.EventExists(c.pszName), c.pszFullPath != nullptr) << c.pszName;
        XAudioEvent* pEvent = m_System.GetFireAndForgetEvent(c.pszName);
        ASSERT_EQ(pEvent != nullptr, c.pszFullPath != nullptr) << c.pszName;
        if (c.pszReport)
            EXPECT_TRUE(log.Saw(c.pszReport)) << c.pszName << ": " << log.Text();
        else
            EXPECT_EQ(log.Text().find("Audio:"), std::string::npos) << c.pszName << ": " << log.Text();
        if (!pEvent)
        {
            EXPECT_EQ(m_System.CountPlaying(c.pszName), 0u) << c.pszName;
            EXPECT_EQ(m_System.StopEvents(c.pszName, true), 0u) << c.pszName;
            continue;
        }
        EXPECT_EQ(pEvent->GetPath(), c.pszFullPath);
        ASSERT_TRUE(pEvent->Start()) << c.pszName;
        EXPECT_EQ(m_System.CountPlaying(c.pszFullPath), 1u) << c.pszName;
        EXPECT_EQ(m_System.CountPlaying(c.pszName), 1u) << c.pszName;
        EXPECT_EQ(m_System.FindPlaying(c.pszName), pEvent) << c.pszName;
        EXPECT_EQ(m_System.StopEvents(c.pszName, true), 1u) << c.pszName;
        EXPECT_EQ(m_System.CountPlaying(c.pszFullPath), 0u) << c.pszName;
        m_System.Update();
    }

    // Said once per name, however often it is asked for.
    LogCapture log;
    EXPECT_EQ(m_System.GetEvent("Nowhere"), nullptr);
    EXPECT_EQ(m_System.GetEvent("Short"), nullptr);
    EXPECT_EQ(log.Text().find("Audio:"), std::string::npos) << log.Text();
}

TEST_F(AudioLayerTest, GroupsLoadOnALoaderThreadAndFreeTheirData)
{
    XAudioGroup* pGroup = m_System.GetGroup("Other");
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(m_System.GetGroup("Missing"), nullptr);
    m_System.HoldLoading(true);
    pGroup->LoadDataAsync();
    EXPECT_EQ(pGroup->GetLoadState(), kAudioGroupLoading);
    m_System.HoldLoading(false);
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         pGroup->GetLoadState() == kAudioGroupLoading && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pGroup->GetLoadState(), kAudioGroupLoaded);
    uint32_t uCurrent = 0, uMaximum = 0;
    m_System.GetMemoryStats(&uCurrent, &uMaximum);
    EXPECT_EQ(uCurrent, 2400u * sizeof(float));

    XAudioEvent* pEvent = m_System.GetEvent("Other/Short");
    ASSERT_TRUE(pEvent->Start());
    pGroup->FreeData();
    EXPECT_FALSE(pEvent->IsPlaying());
    EXPECT_FALSE(pEvent->Start());
    m_System.GetMemoryStats(&uCurrent, &uMaximum);
    EXPECT_EQ(uCurrent, 0u);
    EXPECT_EQ(uMaximum, 2400u * sizeof(float));

    // Freeing a load that is held cancels it.
    m_System.HoldLoading(true);
    pGroup->LoadDataAsync();
    pGroup->FreeData();
    EXPECT_EQ(pGroup->GetLoadState(), kAudioGroupUnloaded);
    m_System.HoldLoading(false);
    m_System.ReleaseEvent(pEvent);
}

TEST_F(AudioLayerTest, StreamsPlayWhatTheirReadFunctionGives)
{
    struct Source
    {
        int16_t nValue = 0;
        uint32_t nBytes = 0;
        static void Read(void* pUser, void* pBuffer, uint32_t nBytes)
        {
            Source* p = static_cast<Source*>(pUser);
            int16_t* pSamples = static_cast<int16_t*>(pBuffer);
            for (uint32_t i = 0; i < nBytes / 2; ++i)
                pSamples[i] = p->nValue;
            p->nBytes += nBytes;
        }
    } source;
    source.nValue = 8000;
    XAudioStream* pStream = m_System.CreateStream(11025, &Source::Read, &source);
    ASSERT_NE(pStream, nullptr);
    std::vector<int16_t> out = Mix(kRate);
    // One second pulls one second of source samples.
    EXPECT_NEAR(source.nBytes / 2.0, 11025.0, 1.0);
    EXPECT_NEAR(out[kRate], 8000, 2);
    m_System.SetStreamMuted(pStream, true);
    out = Mix(100);
    EXPECT_EQ(out[50], 0);
    m_System.ReleaseStream(pStream);
    EXPECT_EQ(m_System.CreateStream(100, &Source::Read, &source), nullptr); // rate too low
}

TEST_F(AudioLayerTest, ReverbPresetsAreNamedAndKept)
{
    XAudioReverb reverb;
    EXPECT_FALSE(m_System.GetReverbPreset("Hall", &reverb));
    ASSERT_TRUE(m_System.GetReverbPreset("Cave", &reverb));
    EXPECT_EQ(reverb.nEnvironment, 0);
    m_System.SetReverbAmbient(reverb);
    EXPECT_EQ(m_System.GetReverbAmbient().Name, "Cave");
    EXPECT_TRUE(m_System.IsProjectLoaded("Test"));
    EXPECT_FALSE(m_System.IsProjectLoaded("Other"));
    XAudioEvent* pCue = m_System.PrepareCue(3);
    ASSERT_NE(pCue, nullptr);
    EXPECT_EQ(pCue->GetPath(), "Tones/Loop");
    EXPECT_EQ(m_System.PrepareCue(4), nullptr);
    m_System.ReleaseEvent(pCue);
}

// The whole path to a device: SDL's disk driver writes the mixed output to
// a file at the pace of a real device.
TEST(XAudioDeviceTest, TheDiskDriverRecordsTheMix)
{
    TempDir dir;
    dir.Write("k1000.wav", MakeWave(Tone(1000.0, 0.25f, kRate, 1.0), kRate, 1));
    dir.Write("p.proj", "project P\ngroup G\nevent Tone\nloop 1\nsound k1000.wav\n");
    std::string output = dir.File("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        XAudioEventSystem system;
        ASSERT_TRUE(system.Init(true));
        ASSERT_TRUE(system.HasDevice());
        system.SetMediaPath((dir.Path().string() + "/").c_str());
        ASSERT_TRUE(system.LoadProject(dir.File("p.proj").c_str()));
        XAudioEvent* pEvent = system.GetEvent("G/Tone");
        const auto written = [&output] {
            std::error_code error;
            const uintmax_t uSize = std::filesystem::file_size(output, error);
            return error ? uintmax_t{0} : uSize;
        };
        const uintmax_t uAtStart = written();
        ASSERT_TRUE(pEvent->Start());
        // The device's thread writes at its own pace, which a loaded machine
        // slows: wait until the file holds a fifth of a second beyond what
        // it held at the start, so its last tenth is all mixed after it.
        const uintmax_t uWanted = uAtStart + 2 * (kRate / 10) * 4;
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (written() < uWanted && std::chrono::steady_clock::now() < stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(written(), uWanted) << "the device wrote too little in a minute";
        system.Release();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QorResetDefaultStorage();
    std::ifstream file(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t nFrames = bytes.size() / 4;
    ASSERT_GT(nFrames, static_cast<size_t>(kRate / 10));
    const int16_t* p = reinterpret_cast<const int16_t*>(bytes.data());
    // The first buffers may be mixed before the event starts: measure the
    // last tenth of a second.
    const int16_t* pTail = p + (nFrames - kRate / 10) * 2;
    EXPECT_NEAR(Rms(pTail, kRate / 10, 0), 0.1768, 0.01);
    EXPECT_NEAR(Rms(pTail, kRate / 10, 1), 0.1768, 0.01);
    EXPECT_NEAR(Frequency(pTail, kRate / 10, kRate, 1), 1000.0, 15.0);
}

// A file read in parts: its layout from the bytes before its samples, and
// any run of its frames decoded on its own gives the frames the whole
// file's reading gives; a layout is refused where the whole file is, and
// where the samples lie past the bytes given.
TEST(XWaveFileTest, AFileReadInPartsGivesWhatItGivesWhole)
{
    const std::vector<float> samples = Tone(300.0, 0.5f, 22050, 0.1);
    for (uint16_t uChannels : {1, 2})
    {
        const std::string wave = MakeWave(samples, 22050, uChannels);
        XWaveSamples whole;
        ASSERT_TRUE(XReadWave(wave.data(), static_cast<uint32_t>(wave.size()), &whole, nullptr));
        XWaveLayout layout;
        const uint32_t uSize = static_cast<uint32_t>(wave.size());
        ASSERT_TRUE(XReadWaveLayout(wave.data(), 44, uSize, &layout, nullptr));
        EXPECT_EQ(layout.uDataOffset, 44u);
        EXPECT_EQ(layout.uFrames, whole.GetFrameCount());
        EXPECT_EQ(layout.uChannels, uChannels);
        EXPECT_EQ(layout.uRate, 22050u);
        // Frames 100 to 399 alone.
        std::vector<float> part(300 * uChannels);
        XDecodeWaveFrames(layout, reinterpret_cast<const uint8_t*>(wave.data()) + 44 + 100 * layout.GetFrameBytes(),
                          300, part.data());
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], whole.Samples[100 * uChannels + i]) << i;
    }
    const std::string good = MakeWave(samples, 22050, 1);
    std::string listed = good.substr(0, 36) + "LIST";
    Put32(listed, 70000);
    listed += std::string(70000, 'x') + good.substr(36);
    const struct
    {
        std::string bytes;
        uint32_t uHead;
        const char* pszWhy;
    } cases[] = {
        {good.substr(0, good.size() - 2), 44, "the samples run past the end of the file"},
        {good.substr(0, 40), 40, "the data chunk's header is cut"},
        {listed, 65536, "the samples begin past the bytes read"},
        {"RIFX" + good.substr(4), 44, "another container"},
    };
    for (const auto& c : cases)
    {
        XWaveLayout layout;
        const char* pszError = nullptr;
        EXPECT_FALSE(XReadWaveLayout(c.bytes.data(), std::min<uint32_t>(c.uHead, static_cast<uint32_t>(c.bytes.size())),
                                     static_cast<uint32_t>(c.bytes.size()), &layout, &pszError))
            << c.pszWhy;
        EXPECT_NE(pszError, nullptr) << c.pszWhy;
    }
    // With all its bytes the long header is read.
    XWaveLayout layout;
    EXPECT_TRUE(XReadWaveLayout(listed.data(), static_cast<uint32_t>(listed.size()),
                                static_cast<uint32_t>(listed.size()), &layout, nullptr));
    EXPECT_EQ(layout.uDataOffset, 44u + 70008u);
}

namespace
{
// A piece of music longer than a streamed sound reads ahead: six seconds
// that never touch zero, so a gap of silence shows.
std::vector<float> Piece()
{
    std::vector<float> samples(22050 * 6);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f + 0.2f * static_cast<float>(std::sin(i * 0.013) * std::cos(i * 0.00071));
    return samples;
}

const char* const c_pszPieceProject = R"(project Piece
group Decoded
event Whole
category Music
sound piece.wav
loop 1
group Music
event Streamed
category Music
sound piece.wav
loop 1
stream 1
event Once
category Music
sound piece.wav
stream 1
event Cut
category Music
sound cut.wav
stream 1
)";

class StreamedSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir.Write("piece.wav", MakeWave(Piece(), 22050, 1));
        const std::string piece = MakeWave(Piece(), 22050, 1);
        m_Dir.Write("cut.wav", piece.substr(0, piece.size() - 1000));
        m_Dir.Write("piece.proj", c_pszPieceProject);
        for (XAudioEventSystem* p : {&m_Whole, &m_Streamed})
        {
            ASSERT_TRUE(p->Init(false));
            p->SetMediaPath((m_Dir.Path().string() + "/").c_str());
            ASSERT_TRUE(p->LoadProject(m_Dir.File("piece.proj").c_str()));
        }
    }
    void TearDown() override { QorResetDefaultStorage(); }

    // What the system mixes in device-sized calls, updated as a game
    // thread would between them (every uUpdateEvery calls, never for 0).
    static std::vector<int16_t> Play(XAudioEventSystem& rSystem, uint32_t nFrames, uint32_t uUpdateEvery)
    {
        constexpr uint32_t kCall = 1024;
        std::vector<int16_t> out(static_cast<size_t>(nFrames) * 2);
        for (uint32_t u = 0, uCalls = 0; u < nFrames; u += kCall, ++uCalls)
        {
            if (uUpdateEvery && uCalls % uUpdateEvery == 0)
                rSystem.Update();
            rSystem.Mix(out.data() + static_cast<size_t>(u) * 2, std::min(kCall, nFrames - u));
        }
        return out;
    }

    TempDir m_Dir;
    XAudioEventSystem m_Whole, m_Streamed;
};
} // namespace

// Music streamed as it plays sounds exactly as the whole file decoded at
// once, over its loop's seams, while no more than the few seconds read
// ahead of it are ever decoded.
TEST_F(StreamedSoundTest, AStreamedLoopSoundsAsTheWholeFileAndKeepsOnlyWhatItReadsAhead)
{
    XAudioEvent* pWhole = m_Whole.GetEvent("Decoded/Whole");
    XAudioEvent* pStreamed = m_Streamed.GetEvent("Music/Streamed");
    ASSERT_NE(pWhole, nullptr);
    ASSERT_NE(pStreamed, nullptr);
    uint32_t uWholeBytes = 0, uBytes = 0, uMost = 0;
    m_Whole.GetMemoryStats(&uWholeBytes, nullptr);
    EXPECT_EQ(uWholeBytes, 22050u * 6 * sizeof(float));
    // Loading its group decodes none of it; it is as long as its file says.
    m_Streamed.GetMemoryStats(&uBytes, nullptr);
    EXPECT_EQ(uBytes, 0u);
    EXPECT_EQ(pStreamed->GetLengthMs(), pWhole->GetLengthMs());
    EXPECT_EQ(pStreamed->GetLengthMs(), 6000u);

    ASSERT_TRUE(pWhole->Start());
    ASSERT_TRUE(pStreamed->Start());
    // Fifteen seconds: the piece over two seams, at two speeds (a faster
    // one reads further ahead in the same time).
    std::vector<int16_t> whole = Play(m_Whole, kRate * 10, 4);
    std::vector<int16_t> streamed = Play(m_Streamed, kRate * 10, 4);
    pWhole->SetProperty(kEventPropertyPitch, 1.7f);
    pStreamed->SetProperty(kEventPropertyPitch, 1.7f);
    const std::vector<int16_t> wholeFast = Play(m_Whole, kRate * 5, 2);
    const std::vector<int16_t> streamedFast = Play(m_Streamed, kRate * 5, 2);
    whole.insert(whole.end(), wholeFast.begin(), wholeFast.end());
    streamed.insert(streamed.end(), streamedFast.begin(), streamedFast.end());
    ASSERT_EQ(whole.size(), streamed.size());
    size_t uDiffer = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        uDiffer += whole[i] != streamed[i] ? 1 : 0;
    EXPECT_EQ(uDiffer, 0u) << "of " << whole.size() << " samples";
    EXPECT_GT(Rms(streamed.data() + (whole.size() - kRate * 2), kRate, 0), 0.2);
    EXPECT_TRUE(pStreamed->IsPlaying());

    m_Streamed.GetMemoryStats(&uBytes, &uMost);
    EXPECT_EQ(uBytes, static_cast<uint32_t>(22050 * kAudioStreamAheadSeconds) * sizeof(float));
    EXPECT_LT(uMost, uWholeBytes / 2);
    // Given back with the instance.
    m_Streamed.ReleaseEvent(pStreamed);
    m_Streamed.GetMemoryStats(&uBytes, nullptr);
    EXPECT_EQ(uBytes, 0u);
    m_Whole.ReleaseEvent(pWhole);
}

// A game thread that stops reading holds the music where it ran out (it
// waits in silence, and says so once), and once it reads again the music
// goes on from that very frame; a piece played once ends at its end.
TEST_F(StreamedSoundTest, MusicNotReadInTimeWaitsWhereItRanOutAndGoesOn)
{
    LogCapture log;
    XAudioEvent* pWhole = m_Whole.GetEvent("Decoded/Whole");
    XAudioEvent* pStreamed = m_Streamed.GetEvent("Music/Streamed");
    ASSERT_TRUE(pWhole->Start());
    ASSERT_TRUE(pStreamed->Start());
    const std::vector<int16_t> whole = Play(m_Whole, kRate * 8, 4);
    // Three seconds with no update, then five with.
    std::vector<int16_t> streamed = Play(m_Streamed, kRate * 3, 0);
    const std::vector<int16_t> after = Play(m_Streamed, kRate * 5, 4);
    streamed.insert(streamed.end(), after.begin(), after.end());
    size_t uSame = 0;
    while (uSame < whole.size() && whole[uSame] == streamed[uSame])
        ++uSame;
    // What it read ahead (two seconds of the piece) played out, then the
    // silence (the piece never is), then the rest from where it stopped.
    EXPECT_NEAR(static_cast<double>(uSame / 2) / kRate, kAudioStreamAheadSeconds, 0.05);
    size_t uGap = uSame;
    while (uGap < streamed.size() && streamed[uGap] == 0)
        ++uGap;
    EXPECT_GT((uGap - uSame) / 2, kRate / 2);
    ASSERT_LT(uGap, streamed.size());
    size_t uDiffer = 0;
    for (size_t i = uGap; i < streamed.size(); ++i)
        uDiffer += streamed[i] != whole[i - uGap + uSame] ? 1 : 0;
    EXPECT_EQ(uDiffer, 0u);
    EXPECT_TRUE(log.Saw("piece.wav was mixed faster than it was read")) << log.Text();

    // Played once, it ends with its six seconds.
    XAudioEvent* pOnce = m_Streamed.GetEvent("Music/Once");
    ASSERT_TRUE(pOnce->Start());
    Play(m_Streamed, kRate * 5, 4);
    EXPECT_TRUE(pOnce->IsPlaying());
    Play(m_Streamed, kRate * 2, 4);
    EXPECT_FALSE(pOnce->IsPlaying());
    m_Whole.ReleaseEvent(pWhole);
    m_Streamed.ReleaseEvent(pStreamed);
    m_Streamed.ReleaseEvent(pOnce);
}

// A damaged streamed file is refused as its group loads, as a whole one
// would be, and its event does not start; a file that stops short of its
// layout once it plays ends the sound where it stopped.
TEST_F(StreamedSoundTest, ADamagedStreamedFileIsRefusedOrEndsWhereItStops)
{
    LogCapture log;
    XAudioEvent* pCut = m_Streamed.GetEvent("Music/Cut");
    ASSERT_NE(pCut, nullptr);
    EXPECT_FALSE(pCut->Start());
    EXPECT_TRUE(log.Saw("cut.wav of Music/Cut refused")) << log.Text();
    EXPECT_EQ(pCut->GetLengthMs(), 0u);

    // Cut after its group loaded: it plays what there is, then ends.
    XAudioEvent* pOnce = m_Streamed.GetEvent("Music/Once");
    const std::string piece = MakeWave(Piece(), 22050, 1);
    m_Dir.Write("piece.wav", piece.substr(0, 44 + 22050 * 2 * 3));
    EXPECT_FALSE(pOnce->Start()) << "a file shorter than its layout is not opened";
    m_Dir.Write("piece.wav", piece);
    ASSERT_TRUE(pOnce->Start());
    m_Dir.Write("piece.wav", piece.substr(0, 44 + 22050 * 2 * 3));
    Play(m_Streamed, kRate * 5, 4);
    EXPECT_FALSE(pOnce->IsPlaying());
    EXPECT_TRUE(log.Saw("piece.wav stopped short")) << log.Text();
    m_Streamed.ReleaseEvent(pCut);
    m_Streamed.ReleaseEvent(pOnce);
}
