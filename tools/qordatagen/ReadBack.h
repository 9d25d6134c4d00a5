// Reading a generated root back through the engine's and the game's own
// readers: what the benchmark times against generation, and what checks
// that a root is whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class IXCullSortAction;
class IXFileEventHandler;
class IXStorage;
class SceneScript;
class XGraphicalResourceManager;
class XMultiStorage;

namespace DataGen
{
// While it lives, the default storage is the data root with the game's roots
// over it ("root", "data", "bundles", "common", "scripts"), and failed opens
// go to the handler (when one is given).
class RootStorage
{
public:
    // The root is the folder on disk.
    explicit RootStorage(const std::string& strRoot, IXFileEventHandler* pEvents = nullptr);
    // The root is a storage holding its files by their paths below it (the
    // generator's files written so far).
    explicit RootStorage(IXStorage* pFiles);
    ~RootStorage();
    RootStorage(const RootStorage&) = delete;
    RootStorage& operator=(const RootStorage&) = delete;

private:
    // bRootsInFiles: the roots open their paths in the storage itself.
    RootStorage(IXStorage* pFiles, bool bRootsInFiles, IXFileEventHandler* pEvents);

    IXStorage* m_pFiles;
    XMultiStorage* m_pMulti;
};

// While it lives, the graphical resource manager runs with the scene
// script's passes and the given instance limits (resource type, count);
// Get is null, and GetFailure says why, when it did not start. The root's
// string tables, bundles and callbacks are the caller's to load.
class GraphicalResources
{
public:
    GraphicalResources(const char* pszSceneScript,
                       std::initializer_list<std::pair<uint32_t, uint32_t>> maxInstances);
    ~GraphicalResources();
    GraphicalResources(const GraphicalResources&) = delete;
    GraphicalResources& operator=(const GraphicalResources&) = delete;

    XGraphicalResourceManager* Get() const { return m_bStarted ? m_pManager : nullptr; }
    const char* GetFailure() const { return m_pszFailure; }

private:
    XGraphicalResourceManager* m_pManager = nullptr; // one reference
    IXCullSortAction* m_pCullSort = nullptr;
    SceneScript* m_pScript = nullptr;
    bool m_bStarted = false;
    const char* m_pszFailure = nullptr;
};

// The bundles of this stage, by file name (without folder or ".bdl").
const std::vector<std::string>& GetBundleNames();

// Reads every file of the stage below the root through its reader: the
// options, the renderer table, the equipment and grub data, every group
// file, the string tables, the shader library, every bundle, the script
// archive and the scene library. The engine must be started. False with the
// failures (reader reports, files that did not open or load) in *pErrors.
bool ReadBackRoot(const std::string& strRoot, std::vector<std::string>* pErrors);
} // namespace DataGen
