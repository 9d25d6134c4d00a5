// The platform files of one game instance of the multi-process tests: the
// project's files copied with this process's player, device, data folder
// and the registry the processes share; and the peers' failure line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/FileBytes.h"

namespace PeerScripts
{
namespace fs = std::filesystem;

// A missed step of a peer process: the reason on its output, exit code 1.
inline int Failed(const std::string& why)
{
    std::printf("failed: %s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

inline std::string ReadText(const fs::path& path)
{
    return TestFiles::ReadFile(path);
}

inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// The project's platform files with this process's player, device, data
// folder and the shared registry.
inline bool WriteScripts(const fs::path& from, const fs::path& to, const fs::path& data, const fs::path& registry,
                  const std::string& name, uint64_t uGamer, uint64_t uDevice, uint64_t uSeed)
{
    std::error_code error;
    fs::create_directories(to, error);
    fs::create_directories(data, error);
    fs::create_directories(registry, error);
    for (const auto& entry : fs::directory_iterator(from, error))
    {
        std::string text = ReadText(entry.path());
        if (entry.path().filename() == "PlatformLocal.txt")
        {
            Replace(text, "gamer_code = 4096;", "gamer_code = " + std::to_string(uGamer) + ";");
            Replace(text, "gamer_name = \"Player One\";", "gamer_name = \"" + name + "\";");
            Replace(text, "data_folder = \"LocalData\";",
                    "data_folder = \"" + data.string() + "\";\n        device_code = " + std::to_string(uDevice) + ";");
            std::string extra = "    registry_folder = \"" + registry.string() + "\";\n";
            // Quick failure detection, so that a lost device is seen within
            // the test's time.
            extra += "    socket_recv_death = 3000;\n";
            if (uSeed)
                extra += "    impairment = { loss = 5; reorder = 10; duplicate = 5; seed = " + std::to_string(uSeed) +
                         "; }\n";
            Replace(text, "    max_players = 4;\n", "    max_players = 4;\n" + extra);
            Replace(text, "    socket_recv_death = 10000;\n", "");
        }
        std::ofstream(to / entry.path().filename(), std::ios::binary) << text;
    }
    return !error;
}

inline void Touch(const fs::path& path)
{
    std::ofstream(path.string() + ".tmp") << "1";
    std::error_code error;
    fs::rename(path.string() + ".tmp", path, error);
}
} // namespace PeerScripts
