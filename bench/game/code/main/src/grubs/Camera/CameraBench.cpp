// One update of the six cameras (local, logical, spectator, tracking, target
// and crop-to-fit) reading their tunables from the game options, against the
// same update with the values held in memory (a reader that returns, per
// call site, the value it read once).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "CameraBenchWorld.h"
#include "TestRootStorage.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Camera/CropToFitCamera.h"
#include "grubs/Camera/LogicalCamera.h"
#include "grubs/Camera/TargetCam.h"
#include "grubs/Camera/TrackingCamera.h"
#include "grubs/framework/GameOptions.h"
#include "support/EngineStart.h"
#include "xbase/QorPtr.h"

namespace
{
// The values in memory: the first read of each call site's path goes to
// the options, later ones are answered from the table.
class HeldReader : public CameraOptionReader
{
public:
    // The flag, not the value, tells whether an entry is filled, so an option whose value is 0 is
    // still read just once.
    float ReadFloat(const char* c1, const char* c2, const char* c3, const char* c4) override
    {
        Entry& e = Find(c1, c2, c3, c4);
        if (!e.bFloat)
        {
            // The qualified name calls the base reader directly; an unqualified call would come
            // back to this override and recurse without end.
            e.f = CameraOptionReader::ReadFloat(c1, c2, c3, c4);
            e.bFloat = true;
        }
        return e.f;
    }
    uint32_t ReadUnsigned(const char* c1, const char* c2, const char* c3) override
    {
        // A null fourth part lets an unsigned read share its entry with a float read of the same
        // three parts, which is why the entry keeps two values and two flags.
        Entry& e = Find(c1, c2, c3, nullptr);
        if (!e.bUnsigned)
        {
            e.u = CameraOptionReader::ReadUnsigned(c1, c2, c3);
            e.bUnsigned = true;
        }
        return e.u;
    }

private:
    struct Entry
    {
        const char* c[4];
        float f = 0.0f;
        uint32_t u = 0;
        bool bFloat = false, bUnsigned = false;
    };
    // Matches by pointer, not by text: equal strings at two addresses get two entries and cost one
    // more read. The returned reference lasts only until another entry is added, since push_back
    // may move the table.
    Entry& Find(const char* c1, const char* c2, const char* c3, const char* c4)
    {
        for (Entry& e : m_Entries)
            if (e.c[0] == c1 && e.c[1] == c2 && e.c[2] == c3 && e.c[3] == c4)
                return e;
        m_Entries.push_back(Entry{{c1, c2, c3, c4}});
        return m_Entries.back();
    }
    std::vector<Entry> m_Entries;
};

struct Scene
{
    Scene()
    {
        QorStartEngineOnce();
        // Static, so one folder serves the scenes of both benchmarks. The options text must be
        // written before Load runs.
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
        // The order counts: the constructor's last line casts element 3 to TrackingCamera without
        // a check.
        m_Cameras = {QorNewTask<LocalCamera>(),   QorNewTask<LogicalCamera>(), QorNewTask<LocalSpectatorCam>(),
                     QorNewTask<TrackingCamera>(), QorNewTask<TargetCam>(),     QorNewTask<CropToFitCamera>()};
        for (BaseCamera* pCam : m_Cameras)
        {
            pCam->AddRef();
            pCam->Initialise();
            pCam->WritePosition(384.0f, 260.0f, 450.0f);
            pCam->WriteLookAt(384.0f, 240.0f, 0.0f);
            pCam->WriteDesiredPosition(330.0f, 250.0f, 400.0f);
            pCam->WriteDesiredLookAt(330.0f, 230.0f, 0.0f);
        }
        static_cast<TrackingCamera*>(m_Cameras[3])->SetFlag(kTrackingCameraFlag_FollowActivities, true);
    }
    // The cameras go first, while the world hooks and the options they work with are still in
    // place.
    ~Scene()
    {
        for (BaseCamera* pCam : m_Cameras)
            pCam->Release();
        SetCameraWorldHooks(nullptr);
        GameOptions::Term();
    }
    // One logical step and one frame of every camera, the activities moving.
    void Step()
    {
        m_World.m_uTime += 33;
        const uint32_t t = m_World.m_uTime;
        // The first spot slides right from 300 and jumps back every 2000 time units: at time 1980
        // it is at 399, one step later (2013) at 300.65.
        m_Spots[0]->m_fX = 300.0f + float(t % 2000) * 0.05f;
        for (BaseCamera* pCam : m_Cameras)
        {
            pCam->LogicalUpdate(t);
            pCam->GraphicalUpdate(t);
        }
    }
    BenchWorld m_World;
    std::vector<std::unique_ptr<Spot>> m_Spots;
    std::vector<BaseCamera*> m_Cameras;
};

void BM_CameraUpdateReadingOptions(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Step();
}
BENCHMARK(BM_CameraUpdateReadingOptions);

void BM_CameraUpdateValuesHeld(benchmark::State& state)
{
    Scene scene;
    HeldReader reader;
    // Set after the scene is built, so the setup does not fill the table; the first timed step
    // does.
    SetCameraOptionReader(&reader);
    for (auto _ : state)
        scene.Step();
    // The reader lives on this stack frame and is destroyed before the scene, so it must be
    // unhooked here.
    SetCameraOptionReader(nullptr);
}
BENCHMARK(BM_CameraUpdateValuesHeld);
} // namespace
