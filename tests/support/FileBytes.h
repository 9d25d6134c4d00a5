// The whole content of a file, as the tests and benchmarks read back what a
// program wrote (empty when the file does not open), and whether any file
// of a folder holds a text (a name a program stored, say).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestFiles
{
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
