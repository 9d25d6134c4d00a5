// The cameras' test bed: the engine's classes registered, game options with
// a "Camera" section written into a test folder and loaded, a 16:9 screen
// (or another) and a landscape, water level and activity list of the test's
// choosing through the camera world hooks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Camera/CameraWorld.h"
#include "support/TempDir.h"

class TestRootStorage;
class TaskMan;

class FakeCameraWorld : public CameraWorldHooks
{
public:
    float GetLandscapeWidth() override { return m_fWidth; }
    float GetLandscapeHeight() override { return m_fHeight; }
    float GetWaterLevel() override { return m_fWater; }
    bool GetActivitiesAtLevel(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount) override;
    uint32_t GetTime() override { return m_uTime; }
    bool GetScreenSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = m_fScreenW;
        *pfHeight = m_fScreenH;
        return m_fScreenW > 0.0f;
    }
    IXCamera* GetAppCamera() override { return nullptr; }

    // An activity: its owner and interest value, in table order.
    void AddActivity(TrackableHandle owner, int32_t nLevel) { m_Activities.push_back({owner, nLevel}); }
    void EndActivity(TrackableHandle owner);

    float m_fWidth = 4000.0f, m_fHeight = 2000.0f, m_fWater = 0.0f;
    float m_fScreenW = 1280.0f, m_fScreenH = 720.0f;
    uint32_t m_uTime = 0;
    bool m_bHasManager = true;
    std::vector<std::pair<TrackableHandle, int32_t>> m_Activities;
    std::vector<TrackableHandle> m_Answer;
};

class CameraFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the "Camera" section: the defaults below with the entries of
    // the map ("Close.Distance" = "100") replacing or adding keys, and
    // loads the options.
    void SetOptions(const std::map<std::string, std::string>& changes = {});

    FakeCameraWorld m_World;
    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    int32_t m_nLive = 0;
};

// The default camera keys of the tests: the keys every camera reads.
std::map<std::string, std::string> DefaultCameraOptions();
