// The camera switcher's frame with all eleven cameras and a full request
// table (the manager's arbitration, the switcher's requests, director rules,
// player input, blend and render camera), against the same eleven cameras
// updated directly in a loop. The switcher's own work should stay within
// half of the cameras' again (1.5x).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "../Camera/CameraBenchWorld.h"
#include "TestRootStorage.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/Trackable.h"
#include "support/EngineStart.h"

namespace
{
struct Scene
{
    Scene()
    {
        QorStartEngineOnce();
        static BenchRootFolder s_Folder;
        std::ifstream in(QOR_CAMERA_OPTIONS_FILE);
        std::stringstream text;
        text << in.rdbuf();
        s_Folder.Write("Scripts/GameOptions.txt", text.str());
        GameOptions::Init();
        GameOptions::Load();
        SetCameraWorldHooks(&m_World);
        m_Spots.push_back(std::make_unique<Spot>(300.0f, 200.0f));
        m_Spots.push_back(std::make_unique<Spot>(420.0f, 260.0f));
        m_World.m_Activities = {{m_Spots[0]->GetHandle(), 4}, {m_Spots[1]->GetHandle(), 4}};
        m_pMan = QorNewTask<CameraMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
        m_pSwitcher = m_pMan->GetSwitcher();
        for (uint32_t i = 0; i < kCameraType_Num; ++i)
        {
            BaseCamera* pCam = m_pSwitcher->GetCamera(i);
            pCam->WritePosition(384.0f, 260.0f, 450.0f);
            pCam->WriteLookAt(384.0f, 240.0f, 0.0f);
            pCam->WriteDesiredPosition(330.0f, 250.0f, 400.0f);
            pCam->WriteDesiredLookAt(330.0f, 230.0f, 0.0f);
        }
        // A full table: camera, zoom and shake requests, a round's new turn.
        for (uint32_t i = 0; i < CameraMan::kMaxRequests; ++i)
        {
            if (i % 3 == 0)
                m_pMan->RequestCamera(i % 2 == 0 ? 2 : 0);
            else if (i % 3 == 1)
                m_pMan->RequestZoom(i % 4 == 1 ? 1 : 0);
            else
                m_pMan->RequestShake(0.25f);
        }
        m_pMan->NewTurn();
    }
    ~Scene()
    {
        m_pMan->Release();
        SetCameraWorldHooks(nullptr);
        GameOptions::Term();
    }
    void Move()
    {
        m_World.m_uTime += 33;
        m_Spots[0]->m_fX = 300.0f + float(m_World.m_uTime % 2000) * 0.05f;
    }
    // One logical step and one frame through the manager and the switcher.
    void Step()
    {
        Move();
        const uint32_t t = m_World.m_uTime;
        m_pMan->LogicalUpdate(t);
        m_pSwitcher->LogicalUpdate(t);
        m_pMan->GraphicalUpdate(t);
        m_pSwitcher->GraphicalUpdate(t);
    }
    // The same eleven cameras stepped directly.
    void StepCameras()
    {
        Move();
        const uint32_t t = m_World.m_uTime;
        for (uint32_t i = 0; i < kCameraType_Num; ++i)
        {
            BaseCamera* pCam = m_pSwitcher->GetCamera(i);
            pCam->LogicalUpdate(t);
            pCam->GraphicalUpdate(t);
        }
    }
    BenchWorld m_World;
    std::vector<std::unique_ptr<Spot>> m_Spots;
    CameraMan* m_pMan = nullptr;
    BadCameraMan* m_pSwitcher = nullptr;
};

void BM_SwitcherFrameFullTable(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Step();
}
BENCHMARK(BM_SwitcherFrameFullTable);

void BM_ElevenCamerasDirect(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.StepCameras();
}
BENCHMARK(BM_ElevenCamerasDirect);
} // namespace
