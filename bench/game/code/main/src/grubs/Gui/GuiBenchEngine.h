// The engine side the GUI benchmarks draw through: the resource manager and
// a render manager sharing the GUI's layers, made once as the render tests
// make them, with bundles of the generated data root loaded into it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_CullSort.h"

namespace GuiBench
{
// The generated data root beside the benchmark programs' folder, or the
// one QOR_DATA_ROOT names.
inline std::filesystem::path DataRoot()
{
    if (const char* pszRoot = std::getenv("QOR_DATA_ROOT"))
        return pszRoot;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
}

// Starts the engine side once and loads the data root's bundle
// "DataPC/Bundles/<name>.bdl" once. False when the bundle is missing or
// does not load.
inline bool StartEngineWithBundle(const char* pszBundle)
{
    static XGraphicalResourceManager* s_pManager = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* pManager = QorGetSingleton<XGraphicalResourceManager>();
        pManager->AddRef();
        pManager->SetMaxInstances(kRDT_Text, 256);
        pManager->SetMaxInstances(kRDT_Mesh, 16);
        IXCullSortAction* pCullSort = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                      reinterpret_cast<void**>(&pCullSort));
        pManager->Initialise(static_cast<XCullSortAction*>(pCullSort));
        IXRenderManager* pRender = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRender);
        SceneScript* pScript = new SceneScript(1024, 576);
        pScript->AddRef();
        pScript->Parse("Define Pass 'PostProcess' Using Canvas None { 'Gui1' 'Gui2' }");
        pRender->SetSceneScript(pScript);
        return pManager;
    }();
    static std::set<std::string> s_Loaded;
    if (s_Loaded.count(pszBundle))
        return true;
    std::ifstream in(DataRoot() / "DataPC/Bundles" / (std::string(pszBundle) + ".bdl"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() ||
        XFAILED(s_pManager->LoadBundleFrom(pszBundle, bytes.data(), static_cast<uint32_t>(bytes.size()))))
        return false;
    s_Loaded.insert(pszBundle);
    return true;
}
} // namespace GuiBench
