/*
 * Creates uniquely named folders and keeps a process-wide map from each live one to the id of its
 * maker. Constructor, destructor and the final sweep share that map under one mutex.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include "support/FileBytes.h"

namespace
{
// The folders alive in this process and the process that made each: a
// forked child sees its parent's objects, whose folders are not its own.
std::mutex& LiveMutex()
{
    // Built on first use, so a TempDir with static storage in another file finds it ready.
    static std::mutex mutex;
    return mutex;
}
std::map<std::filesystem::path, pid_t>& Live()
{
    static std::map<std::filesystem::path, pid_t> live;
    return live;
}
} // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qortest-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live()[m_Path] = getpid();
}

TempDir::~TempDir()
{
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        Live().erase(m_Path);
    }
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path p = m_Path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempDir::Read(const std::string& name) const
{
    return TestFiles::ReadFile(m_Path / name);
}

void RemoveTempDirsOfThisProcess()
{
    std::lock_guard<std::mutex> lock(LiveMutex());
    const pid_t self = getpid();
    for (auto it = Live().begin(); it != Live().end();)
    {
        // In a child with id 101, a folder made by parent 100 is skipped and stays on disk.
        if (it->second != self)
        {
            ++it;
            continue;
        }
        std::error_code ec;
        std::filesystem::remove_all(it->first, ec);
        it = Live().erase(it);
    }
}
