// The whole content of a file, as the tests and benchmarks read back what a
// program wrote (empty when the file does not open), and whether any file
// of a folder holds a text (a name a program stored, say).
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace TestFiles
{
// Read in blocks: the tests' own code is compiled unoptimised, where a byte
// at a time through a stream iterator costs some 50 ns, seconds for a data
// root and a share of a core for a log a test polls ten times a second.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char acBlock[1 << 16];
    while (in.read(acBlock, sizeof(acBlock)) || in.gcount() > 0)
        text.append(acBlock, static_cast<size_t>(in.gcount()));
    return text;
}

inline bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text)
{
    if (!std::filesystem::is_directory(folder))
        return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace TestFiles
