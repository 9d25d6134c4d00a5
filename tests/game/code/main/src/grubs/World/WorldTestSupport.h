// The world services' test bed: the engine's classes registered once, a game
// task manager whose hooks switch the computer player's simulation on and
// off, and an audio world: a generated event project under "audio:/PC/"
// loaded by the sound resource manager over the audio layer without an
// output device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "grubs/framework/TaskMan.h"
#include "landscape/LodLand.h"
#include "support/TempDir.h"

class ActivityMan;
class BaseLandscape;
class PhysicsMan;
class Postmaster;
class XFileSystemStorage;
class XMultiStorage;
class SoundResourceMan;

class SimHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    uint32_t GetSimulationTime() override { return m_uSimTime; }
    bool m_bSimulating = false;
    uint32_t m_uSimTime = 0;
};

class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void SetTime(uint32_t uMs) { m_pTaskMan->SetGameClock(uMs); }
    // Runs the body as a logical update, where the logic stream may draw.
    template <class F>
    void InLogical(F body);

    TaskMan* m_pTaskMan = nullptr;
    SimHooks m_Hooks;
};

// The event project every audio test loads: the groups and events the
// world services and their callers name, with short generated samples.
std::string WorldTestProject();

class AudioWorldFixture : public WorldFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the sound resource manager (it loads the project).
    void StartSound();
    // The number of instances of the event path playing in the layer.
    uint32_t Playing(const char* pszPath);
    // The newest playing instance's parameter (NaN when none), and its
    // position.
    float PlayingParameter(const char* pszPath, const char* pszName);
    bool PlayingPosition(const char* pszPath, float afPos[3]);
    // Where the newest playing instance started (its first samples' place).
    bool StartedAt(const char* pszPath, float afPos[3]);
    // Speech resource groups "Classic" and "Pirate" (sound group
    // "Fendle/Speech"); released by TearDown.
    void LoadSpeechGroups();
    // Mixes that much output by hand (fades move only while mixing).
    void Mix(uint32_t uMs);

    TempDir m_Dir;
    std::filesystem::path m_OldDir;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    SoundResourceMan* m_pRes = nullptr;
    class ResourceGroupMan* m_pGroups = nullptr;
};

// The ground the explosions and flames act on: flat land from row 600 (its
// top at world y 83.5) with no visual landscape, a postmaster and a physics
// manager on fresh token tables, and an activity manager.
class PhysicsGround
{
public:
    PhysicsGround();
    ~PhysicsGround();
    PhysicsGround(const PhysicsGround&) = delete;
    PhysicsGround& operator=(const PhysicsGround&) = delete;
    BaseLandscape& Land() { return *m_pLand; }
    PhysicsMan& Physics() { return *m_pPhysics; }
    ActivityMan& Activities() { return *m_pActivities; }

private:
    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    ActivityMan* m_pActivities = nullptr;
};

void WorldBeginLogical();
void WorldEndLogical();
// Drops the engine's task manager that logical updates run under, for a
// test bed that brings its own.
void WorldReleaseEngine();

template <class F>
void WorldFixture::InLogical(F body)
{
    WorldBeginLogical();
    body();
    WorldEndLogical();
}
