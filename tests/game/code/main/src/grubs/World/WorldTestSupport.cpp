/*
 * Builds the surroundings that world tests run in and takes them down again in an order that
 * respects who uses whom. A global environment registers the engine classes before the first test;
 * the fixtures then add a task manager and, for audio, a temporary project folder, storages and a
 * sound manager. The sound helpers look up playing events through the audio manager's event
 * system, so they need StartSound first, except for the count, which gives 0 without it. The
 * default storage, working folder, update type and land factory are process-wide state, which is
 * why set-up and tear-down must stay paired.
 */
#include "WorldTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/StaticToken.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "platform/audio/XAudioEventSystem.h"
#include "sound/IXAudioManager.h"
#include "sound/XAudioManager.h"
#include "sound/XSoundInstance.h"
#include "support/WaveFixture.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUnit.h"

namespace
{
class WorldEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this once per run of the test program, before the fixtures' own SetUp, so
    // the classes are registered by the time a test creates tasks or storages. The 1 passed to
    // setenv overrides a driver already set in the shell.
    void SetUp() override
    {
        // No output device: nothing drains the events between a test's steps.
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// Runs during static initialisation, before main starts the tests. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const ::testing::Environment* const g_pWorldEnvironment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

// Created by the first logical update and kept across tests until WorldReleaseEngine; this pointer
// holds one reference.
TaskManager* g_pEngine = nullptr;
} // namespace

void WorldBeginLogical()
{
    if (!g_pEngine)
    {
        g_pEngine = QorNewTask<TaskManager>();
        g_pEngine->AddRef();
    }
    // Set on each call, since WorldEndLogical clears the type while the engine stays alive.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
}

void WorldReleaseEngine()
{
    // Harmless when no logical update has run. Clearing the pointer lets the next
    // WorldBeginLogical create a fresh engine.
    if (g_pEngine)
        g_pEngine->Release();
    g_pEngine = nullptr;
}

void WorldEndLogical()
{
    // Sets the type to none instead of restoring the earlier one, so pairs do not nest: after an
    // inner end, the rest of an outer body no longer runs as a logical update.
    TaskManager::SetUpdateType(kUpdateTypeNone);
}

void WorldFixture::SetUp()
{
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetHooks(&m_Hooks);
}

void WorldFixture::TearDown()
{
    // The hooks object is a member of the fixture, so it is detached before the reset and before
    // the manager loses this reference.
    m_pTaskMan->SetHooks(nullptr);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
    m_pTaskMan = nullptr;
}

std::string WorldTestProject()
{
    // The lines after an event describe that event, and a group line starts a new path. Event
    // names repeat between groups: "Intro" stands under both Ambience and Narrator/Round1, so only
    // the full path tells them apart. Beep900 alone uses the longer sample.
    return "project Fendle\n"
           "group Fendle/Weapons\n"
           "event Explosion\n3d 1\nsound short.wav\n"
           "event NapalmImpact\n3d 1\nsound short.wav\n"
           "event FireLoop\nloop 1\n3d 1\nparameter Size 0 1\nparameter Heat 0 1\nsound short.wav\n"
           "event Beep900\nsound beep900.wav\n"
           "event GrubImpact\n3d 1\nparameter Velocity 0 100\nsound short.wav\n"
           "event GrenadeBounce\n3d 1\nparameter Velocity 0 100\nsound short.wav\n"
           "group Fendle/Utilities\nevent Drill\nsound short.wav\n"
           "group Fendle/Water\nevent Splash\nparameter Size 0 1\nparameter Velocity 0 1\nsound short.wav\n"
           "event WaterFlow\nloop 1\n3d 1\nparameter Intensity 0 1\nparameter Volume 0 1\nsound short.wav\n"
           "event WaterFill\nloop 1\n3d 1\nparameter Intensity 0 1\nparameter Volume 0 1\nsound short.wav\n"
           "group Fendle/HUD\nevent Tick\nsound short.wav\n"
           "group Fendle/Music\nevent Frontend\ncategory Music\nloop 1\nsound short.wav\n"
           "event SuddenDeath\ncategory Music\nloop 1\nsound short.wav\n"
           "group Fendle/ThemeMusic\nevent Ambient\ncategory Music\nloop 1\nsound short.wav\n"
           "group Fendle/Ambience\nevent Meadow\nloop 1\nsound short.wav\n"
           "event MeadowElement_01\n3d 1\nloop 1\nsound short.wav\n"
           "event MeadowElement_03\n3d 1\nloop 1\nsound short.wav\nevent Intro\nsound short.wav\n"
           "group Fendle/Frontend\nevent Click\nsound short.wav\n"
           "group Fendle/Narrator/MenuText\nevent Welcome\ncategory Speech\nsound short.wav\n"
           "group Fendle/Narrator/Contingency\nevent ContingencyTimeOut\ncategory Speech\nsound short.wav\n"
           "group Fendle/Narrator/Round1\nevent Intro\ncategory Speech\nsound short.wav\n"
           "group Fendle/Speech/Classic\n"
           "event Hello\ncategory Speech\n3d 1\nsound short.wav\n"
           "event TouchDWater\ncategory Speech\nsound short.wav\n"
           "event ShallowDrown\ncategory Speech\nsound short.wav\n"
           "group Fendle/Impacts\n"
           "event Wood\n3d 1\nparameter Velocity 0 100\nparameter Type 0 3\nsound short.wav\n"
           "event Payload\n3d 1\nparameter Velocity 0 100\nparameter Type 0 3\nsound short.wav\n";
}

void AudioWorldFixture::SetUp()
{
    // The base comes first, so that the task manager exists before any sound task is created.
    WorldFixture::SetUp();
    using namespace wavefixture;
    std::filesystem::create_directories(m_Dir.Path() / "audio" / "PC");
    m_Dir.Write("audio/PC/short.wav", MakeWave(Tone(440.0, 0.5f, kAudioOutputRate, 0.05), kAudioOutputRate, 1));
    m_Dir.Write("audio/PC/beep900.wav", MakeWave(Tone(440.0, 0.5f, kAudioOutputRate, 0.9), kAudioOutputRate, 1));
    m_Dir.Write("audio/PC/Grubs.proj", WorldTestProject());
    m_pFiles = XFileSystemStorage::CreateInstance();
    m_pFiles->AddRef();
    m_pFiles->SetRoot(m_Dir.Path().string().c_str());
    m_pMulti = XMultiStorage::CreateInstance();
    m_pMulti->AddRef();
    m_pMulti->AddStorage(m_pFiles);
    // Roots resolve to native paths relative to the working folder, as the
    // game's data roots do: the test works in its folder.
    m_pMulti->AddRoot("audio", "./audio", nullptr);
    // The old folder must be read before the change below, as TearDown returns to it. The
    // "./audio" root only finds the project while the working folder is the temporary one.
    m_OldDir = std::filesystem::current_path();
    std::filesystem::current_path(m_Dir.Path());
    QorSetDefaultStorage(m_pMulti);
}

void AudioWorldFixture::StartSound()
{
    m_pRes = QorNewTask<SoundResourceMan>();
    m_pRes->AddRef();
    // A failed ASSERT here leaves only this helper, not the calling test, which carries on with
    // the next statement.
    ASSERT_NE(m_pRes->GetAudioManager(), nullptr);
    ASSERT_TRUE(m_pRes->GetAudioManager()->IsProjectLoaded("Fendle"));
}

uint32_t AudioWorldFixture::Playing(const char* pszPath)
{
    if (!m_pRes || !m_pRes->GetAudioManager())
        return 0;
    return static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem()->CountPlaying(pszPath);
}

void AudioWorldFixture::LoadSpeechGroups()
{
    // "Quiet" has no Speech block but still counts as a speech group, which makes the count
    // checked at the end 3.
    static const char kSpeech[] = "Banks =\n{\n"
                                  "    Classic = { Type = \"Speech\"; Speech = { SoundGroup = \"Fendle/Speech\"; } }\n"
                                  "    Pirate = { Type = \"Speech\"; Speech = { SoundGroup = \"Fendle/Speech\"; } }\n"
                                  "    Quiet = { Type = \"Speech\"; }\n"
                                  "}\n";
    // The datum system must be up before the text is parsed. TearDown calls the matching Term only
    // when m_pGroups is set.
    Script::Datum::Init();
    m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pGroups->AddRef();
    // The size leaves out the literal's closing zero byte.
    Script::Datum* pRoot = Script::Datum::LoadText(kSpeech, sizeof(kSpeech) - 1, "speech");
    ASSERT_NE(pRoot, nullptr);
    ResourceGroupMan::ReadGroups("scripts:/", pRoot);
    pRoot->Release();
    ASSERT_EQ(ResourceGroupMan::GetGroupCount(1), 3u);
}

float AudioWorldFixture::PlayingParameter(const char* pszPath, const char* pszName)
{
    XAudioEvent* pEvent = static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem()->FindPlaying(pszPath);
    // NaN equals nothing, itself included, so a test comparing the result with a number fails when
    // no event plays, where a default of 0 could pass by chance.
    float f = std::nanf("");
    if (pEvent)
        pEvent->GetParameterValue(pEvent->FindParameter(pszName), &f);
    return f;
}

bool AudioWorldFixture::PlayingPosition(const char* pszPath, float afPos[3])
{
    XAudioEvent* pEvent = static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem()->FindPlaying(pszPath);
    // On false, afPos is left as the caller had it.
    if (!pEvent)
        return false;
    pEvent->Get3DAttributes(afPos);
    return true;
}

bool AudioWorldFixture::StartedAt(const char* pszPath, float afPos[3])
{
    XAudioEvent* pEvent = static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem()->FindPlaying(pszPath);
    if (!pEvent)
        return false;
    pEvent->GetStartAttributes(afPos);
    return true;
}

void AudioWorldFixture::Mix(uint32_t uMs)
{
    XAudioEventSystem* pSystem = static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem();
    // Room for 480 stereo frames, 960 samples; the contents are thrown away.
    std::vector<int16_t> out(2 * 480);
    // Each pass counts as 10 ms, so a request is rounded up: 25 runs passes at t = 0, 10 and 20.
    // The system is updated after each block, letting event state follow the mixing in small
    // steps.
    for (uint32_t t = 0; t < uMs; t += 10)
    {
        pSystem->Mix(out.data(), 480);
        pSystem->Update();
    }
}

void AudioWorldFixture::TearDown()
{
    // Tests need not call StartSound or LoadSpeechGroups, so both pointers may still be null here.
    if (m_pRes)
    {
        m_pRes->Release();
        m_pRes = nullptr;
    }
    if (m_pGroups)
    {
        m_pGroups->Release();
        m_pGroups = nullptr;
        Script::Datum::Term();
    }
    // Comes after the sound resource manager has let go. The two checks below then show up an
    // audio manager or sound instance that something still holds.
    QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
    EXPECT_EQ(XAudioManager::c_pTheInstance, nullptr);
    EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u);
    // The default storage is reset before the fixture drops its references to the storages behind
    // it.
    QorResetDefaultStorage();
    std::filesystem::current_path(m_OldDir);
    m_pMulti->Release();
    m_pFiles->Release();
    WorldFixture::TearDown();
}

PhysicsGround::PhysicsGround()
{
    // Kept for the destructor to put back. With the factory null, the landscape is built without
    // its visual part.
    m_pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    m_pLand = std::make_unique<BaseLandscape>();
    m_pLand->SetScale(0.5f);
    m_pLand->InitLandscape(false);
    SpanArray& rMap = m_pLand->GetCollisionMap();
    rMap.BeginBuild(768);
    // Gives each of the 1536 columns a single solid span, rows 600 to 767 of 768. At scale 0.5 the
    // surface lies (767 - 600) * 0.5 = 83.5 above the bottom row.
    for (int32_t x = 0; x < 1536; ++x)
    {
        rMap.NewLine(static_cast<uint32_t>(x));
        rMap.OpenSpan(600);
        rMap.CloseSpan(767);
    }
    // Tokens and postmaster tables are static and would carry over from an earlier test, so they
    // are emptied before the new managers initialise.
    StaticToken::ClearAll();
    Postmaster_ClearTables();
    m_pPost = new Postmaster();
    m_pPost->AddRef();
    m_pPost->Initialise();
    m_pPhysics = new PhysicsMan();
    m_pPhysics->AddRef();
    m_pPhysics->Initialise();
    m_pActivities = static_cast<ActivityMan*>(ActivityMan::c_class.GetCreateFunction()());
    m_pActivities->AddRef();
    m_pActivities->Initialise();
}

PhysicsGround::~PhysicsGround()
{
    // Tears down in reverse order of creation: the managers go while the landscape still exists,
    // and the factory returns last.
    m_pActivities->Release();
    m_pPhysics->Shutdown();
    m_pPhysics->Release();
    m_pPost->Release();
    m_pLand.reset();
    SetLodLandFactory(m_pFactory);
}
