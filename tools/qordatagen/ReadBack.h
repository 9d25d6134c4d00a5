// Reading a generated root back through the engine's and the game's own
// readers: what the benchmark times against generation, and what checks
// that a root is whole.
#pragma once

#include <string>
#include <vector>

class IXFileEventHandler;
class XFileSystemStorage;
class XMultiStorage;

namespace DataGen
{
// While it lives, the default storage is the data root with the game's roots
// over it ("root", "data", "bundles", "common", "scripts"), and failed opens
// go to the handler (when one is given).
class RootStorage
{
public:
    explicit RootStorage(const std::string& strRoot, IXFileEventHandler* pEvents = nullptr);
    ~RootStorage();
    RootStorage(const RootStorage&) = delete;
    RootStorage& operator=(const RootStorage&) = delete;

private:
    XFileSystemStorage* m_pFiles;
    XMultiStorage* m_pMulti;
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
