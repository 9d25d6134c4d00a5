// A Redis server of a test's own, the online service the online platform
// target talks to: started on a private Unix socket in a temporary folder
// (no TCP port), with no persistence, and stopped by its process id. A
// test that needs one begins with QOR_REQUIRE_ONLINE_SERVICE(): where
// redis-server is not installed it is skipped with the reason the test
// command recognises (scripts/deps --dev installs it).
#pragma once

#include <string>
#include <sys/types.h>

#include "support/TempDir.h"

#define QOR_REQUIRE_ONLINE_SERVICE()                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!TestOnlineService::IsInstalled())                                                                         \
            GTEST_SKIP() << "redis-server is not installed";                                                           \
    } while (0)

class TestOnlineService
{
public:
    static bool IsInstalled();

    // A password file in the folder when a password is given; nothing runs
    // until Start.
    explicit TestOnlineService(const std::string& password = std::string());
    ~TestOnlineService();
    TestOnlineService(const TestOnlineService&) = delete;
    TestOnlineService& operator=(const TestOnlineService&) = delete;

    // Starts the server (again, after Stop or Kill, on the same socket) and
    // waits until it answers; false when it did not within 10 s.
    bool Start();
    // Ends it with SIGTERM and waits for it.
    void Stop();
    // Ends it with SIGKILL at once, as a crash would.
    void Kill();
    bool IsRunning() const { return m_Pid > 0; }
    pid_t GetPid() const { return m_Pid; }

    // "unix:<socket>", as the target file names the service.
    std::string Address() const { return "unix:" + m_Socket; }
    const std::string& SocketPath() const { return m_Socket; }
    // The password file ("" without a password).
    const std::string& PasswordFile() const { return m_PasswordFile; }
    const TempDir& Folder() const { return m_Dir; }

private:
    void End(int nSignal);

    TempDir m_Dir;
    std::string m_Socket;
    std::string m_Password;
    std::string m_PasswordFile;
    pid_t m_Pid = -1;
};
