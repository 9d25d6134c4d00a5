// The engine the poser benchmarks share: the task managers, the script data
// and one grub class whose meshes are the recorded resources "Grub<Class>"
// and "Grub<Class>Electrocuted".
#pragma once

#include <string>

#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "support/EngineStart.h"
#include "xapp/TaskManager.h"

// Starts the engine, creates the task managers and loads one grub class from script text put
// together in memory. A poser can then be created by class name, provided the benchmark has also
// registered recorded meshes under the names the script gives. The object holds a reference to
// each manager it creates, and the worlds declare it as their first member so that it exists
// before their posers.
struct PoserBenchEngine
{
    PoserBenchEngine(const std::string& className, const std::string& shortName)
    {
        // Each poser benchmark file has its own world and so its own engine object in one process;
        // the start itself must happen once.
        QorStartEngineOnce();
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        Script::Datum::Init();
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        // The class name is pasted in as a bare script key and into both mesh names. "Walker"
        // gives GrubWalker and GrubWalkerElectrocuted, which must match the names passed to
        // RecordingMeshes.
        const std::string body = "G = { " + className + " = { Type = \"GrubClass\"; GrubClass = { Name = \"N\"; "
                                 "Desc = \"D\"; ShortName = \"" + shortName + "\"; MeshResource = \"Grub" +
                                 className + "\"; ElectrocutedMeshResource = \"Grub" + className +
                                 "Electrocuted\"; DefaultCoyness = 10; DefaultEyeZone = 20; DefaultBlendRate = 0.2; "
                                 "DefaultNeckInertia = 2; DefaultNeckBlend = 6; EyeLevel = 10; SpeechPitch = 1; } } }\n";
        Script::Datum* pRoot = Script::Datum::LoadText(body.data(), static_cast<uint32_t>(body.size()), "groups");
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
    }

    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
};
