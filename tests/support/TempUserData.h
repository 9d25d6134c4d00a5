// A temporary user-data folder for tests that start the game application in
// their own process: XDG_DATA_HOME and XDG_CONFIG_HOME point into a fresh
// folder while the object lives, so nothing the start-up makes or writes
// reaches the home folder of the machine the tests run on. The previous
// values come back afterwards, and the process-wide outcome is forgotten.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"
#include "xbase/XUserData.h"

class TempUserData
{
public:
    TempUserData()
    {
        Swap("XDG_DATA_HOME", (m_Dir.Path() / "data").string(), m_OldData);
        Swap("XDG_CONFIG_HOME", (m_Dir.Path() / "config").string(), m_OldConfig);
    }
    ~TempUserData()
    {
        Restore("XDG_DATA_HOME", m_OldData);
        Restore("XDG_CONFIG_HOME", m_OldConfig);
        QorResetUserData();
    }
    TempUserData(const TempUserData&) = delete;
    TempUserData& operator=(const TempUserData&) = delete;

    // The folders the game resolves under it.
    std::filesystem::path Data(const char* pszApp = "zarvik") const { return m_Dir.Path() / "data" / pszApp; }
    std::filesystem::path Config(const char* pszApp = "zarvik") const { return m_Dir.Path() / "config" / pszApp; }

private:
    static void Swap(const char* pszName, const std::string& value, std::optional<std::string>& old)
    {
        if (const char* psz = std::getenv(pszName))
            old = psz;
        setenv(pszName, value.c_str(), 1);
    }
    static void Restore(const char* pszName, const std::optional<std::string>& old)
    {
        if (old)
            setenv(pszName, old->c_str(), 1);
        else
            unsetenv(pszName);
    }

    TempDir m_Dir;
    std::optional<std::string> m_OldData;
    std::optional<std::string> m_OldConfig;
};
