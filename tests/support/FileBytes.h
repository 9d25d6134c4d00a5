// The whole content of a file, as the tests and benchmarks read back what a
// program wrote; empty when the file does not open.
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
} // namespace TestFiles
