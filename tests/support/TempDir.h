// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    // The path of a name inside the folder, as text.
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    // Writes the bytes to a file inside the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file inside the folder.
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path m_Path;
};

// Removes every folder this process's TempDir objects still hold. A test
// body run in its own process ends with an immediate exit, which runs no
// destructor; without this each such run would leave its folders behind,
// a whole data root copy among them, until the disk fills.
void RemoveTempDirsOfThisProcess();
