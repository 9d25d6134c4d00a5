// The online service of a test's own, started as a host starts one: by
// scripts/online-service, on a private Unix socket in a temporary folder
// (no TCP port), with its data and access list in that folder. Every
// account is a user of the server's access control with a key file of its
// own (made at the first ask, through the script's --add); the
// administrator's key opens everything, for what a test reads or forges
// there. Stopped and started again by the server's process id, the data
// and the accounts stay. A test that needs one begins with
// QOR_REQUIRE_ONLINE_SERVICE(): where redis-server is not installed it is
// skipped with the reason the test command recognises (scripts/deps --dev
// installs it).
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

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
    // redis-server and redis-cli, which the script runs.
    static bool IsInstalled();
    // The host's script in the checkout.
    static std::string ScriptPath();

    // Nothing runs until Start.
    TestOnlineService();
    ~TestOnlineService();
    TestOnlineService(const TestOnlineService&) = delete;
    TestOnlineService& operator=(const TestOnlineService&) = delete;

    // Starts the service through the script (again, after Stop or Kill, on
    // the same socket and folder), with the accounts named made at its
    // start, and waits until it answers and has made them; false when it
    // did not within 10 s.
    bool Start(const std::vector<std::string>& accounts = {});
    // Ends the server with SIGTERM and waits for it (and the script).
    void Stop();
    // Ends it with SIGKILL at once, as a crash would.
    void Kill();
    bool IsRunning() const { return m_Pid > 0; }
    // The server's process id.
    pid_t GetPid() const { return m_Pid; }

    // The key file of the account in the namespace, the account made on
    // the running service at the first ask; "" when it could not be made.
    std::string KeyFile(const std::string& account, const std::string& space = "qor");
    // The administrator's password and its file.
    std::string AdminKey() const;
    std::string AdminKeyFile() const { return m_Dir.File("admin.key"); }
    // What the script printed in its runs so far.
    std::string Output() const;
    // Runs the script once more with the arguments after its address and
    // folder (--add ...), and waits for it; its exit status (-1: it did not
    // run or end).
    int Run(const std::vector<std::string>& args) { return RunScript(args, true, nullptr); }

    // "unix:<socket>", as the target file names the service.
    std::string Address() const { return "unix:" + m_Socket; }
    const std::string& SocketPath() const { return m_Socket; }
    const TempDir& Folder() const { return m_Dir; }

private:
    void End(int nSignal);
    // Runs the script with the arguments after its address and folder,
    // its output added to the log; its exit status (-1: not run).
    int RunScript(const std::vector<std::string>& args, bool bWait, pid_t* pPid);

    TempDir m_Dir;
    std::string m_Socket;
    // The account to its key file, for the accounts made.
    std::map<std::string, std::string> m_Keys;
    pid_t m_ScriptPid = -1;
    pid_t m_Pid = -1;
};
