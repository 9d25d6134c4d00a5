// Data roots over folders made by tests and benchmarks: a root named
// through the default storage, as the game's data roots name theirs.
#pragma once

#include <filesystem>
#include <string>

class XFileSystemStorage;
class XMultiStorage;

// While it lives, "root:" (or the root named) names the folder through the
// default storage.
class TestRootStorage
{
public:
    explicit TestRootStorage(const std::string& folder, const char* pszRoot = "root");
    ~TestRootStorage();
    TestRootStorage(const TestRootStorage&) = delete;
    TestRootStorage& operator=(const TestRootStorage&) = delete;

    // Also names a folder below the first ("./Audio") as a second root.
    void AddRoot(const char* pszRoot, const char* pszFolder);

private:
    XFileSystemStorage* m_pFiles;
    XMultiStorage* m_pMulti;
};

// A benchmark program's folder of data files under a fresh temporary
// folder, named by the root ("scripts:" unless another is given) through
// the default storage from its making to the program's end, when the folder
// is removed. Made once, as a function's static.
class BenchRootFolder
{
public:
    explicit BenchRootFolder(const char* pszRoot = "scripts");
    ~BenchRootFolder();
    BenchRootFolder(const BenchRootFolder&) = delete;
    BenchRootFolder& operator=(const BenchRootFolder&) = delete;

    // Writes the bytes to a file below the folder, making its folders.
    void Write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
    // Kept to the end: the storages stay the default while the benchmarks
    // run, and the engine's objects are not released during exit.
    TestRootStorage* m_pRoot = nullptr;
};

// The bytes enciphered as the game deciphers "common:/scripts.rpg": through
// the engine's cipher stream keyed with the game's script-archive key, in one write
// of the whole size. The engine's classes must be registered.
std::string EncipherScriptArchive(const std::string& plain);
