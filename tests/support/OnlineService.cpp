#include "support/OnlineService.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestPaths.h"

extern char** environ;

namespace
{
std::string FindOnPath(const char* pszName)
{
    const char* pszPath = std::getenv("PATH");
    std::string path = pszPath ? pszPath : "/usr/local/bin:/usr/bin:/bin";
    size_t uStart = 0;
    while (uStart <= path.size())
    {
        size_t uEnd = path.find(':', uStart);
        if (uEnd == std::string::npos)
            uEnd = path.size();
        const std::string candidate = path.substr(uStart, uEnd - uStart) + "/" + pszName;
        if (uEnd > uStart && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        uStart = uEnd + 1;
    }
    return std::string();
}

// True once the server takes a connection and answers a PING (a refusal
// for want of a password counts: it is up).
bool Answers(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    bool bUp = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
    {
        timeval tv{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        const char aPing[] = "PING\r\n";
        char c = 0;
        bUp = send(fd, aPing, sizeof(aPing) - 1, MSG_NOSIGNAL) == sizeof(aPing) - 1 && recv(fd, &c, 1, 0) == 1 &&
              (c == '+' || c == '-');
    }
    close(fd);
    return bUp;
}

// True once the administrator signs in and the server answers its PING:
// a server still loading its append-only file answers every command, the
// sign-in too, with a refusal, and a test that signed in then would be
// refused as if its key were wrong.
bool AnswersItsAdministrator(const std::string& socketPath, const std::string& key)
{
    if (key.empty())
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    bool bUp = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
    {
        timeval tv{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        const std::string request = "AUTH admin " + key + "\r\nPING\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
        {
            // Both replies, "+OK" and "+PONG", each ended by CR LF.
            std::string replies;
            char aBuffer[64];
            while (std::count(replies.begin(), replies.end(), '\n') < 2)
            {
                const ssize_t n = recv(fd, aBuffer, sizeof(aBuffer), 0);
                if (n <= 0)
                    break;
                replies.append(aBuffer, static_cast<size_t>(n));
            }
            bUp = replies == "+OK\r\n+PONG\r\n";
        }
    }
    close(fd);
    return bUp;
}

// The server's process id from the file it writes at its start; -1 while
// there is none.
pid_t ReadPid(const std::string& path)
{
    std::ifstream in(path);
    long nPid = -1;
    if (!(in >> nPid) || nPid <= 0)
        return -1;
    return static_cast<pid_t>(nPid);
}

void WaitFor(pid_t pid)
{
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

bool TestOnlineService::IsInstalled()
{
    return !FindOnPath("redis-server").empty() && !FindOnPath("redis-cli").empty();
}

std::string TestOnlineService::ScriptPath()
{
    return (std::filesystem::path(QorTestDataDir()).parent_path().parent_path() / "scripts" / "online-service")
        .lexically_normal()
        .string();
}

TestOnlineService::TestOnlineService()
{
    m_Socket = m_Dir.File("service.sock");
}

TestOnlineService::~TestOnlineService()
{
    Stop();
}

int TestOnlineService::RunScript(const std::vector<std::string>& extra, bool bWait, pid_t* pPid)
{
    std::vector<std::string> args = {ScriptPath(), Address(), m_Dir.Path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = m_Dir.File("script.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int nError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return -1;
    if (pPid)
        *pPid = pid;
    if (!bWait)
        return 0;
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

bool TestOnlineService::Start(const std::vector<std::string>& accounts)
{
    if (m_Pid > 0)
        return true;
    if (!IsInstalled())
        return false;
    // A server killed outright leaves its process id file behind.
    const std::string pidFile = m_Dir.File("service.pid");
    unlink(pidFile.c_str());
    if (RunScript(accounts, false, &m_ScriptPid) != 0)
        return false;
    // The accounts named are made once the server answers; their key files
    // are the last thing made.
    auto Made = [&] {
        for (const std::string& account : accounts)
            if (!std::filesystem::exists(m_Dir.Path() / "players" / (account + ".key")))
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const pid_t server = ReadPid(pidFile);
        if (server > 0 && Answers(m_Socket) && AnswersItsAdministrator(m_Socket, AdminKey()) && Made())
        {
            m_Pid = server;
            for (const std::string& account : accounts)
                m_Keys[account] = m_Dir.File("players/" + account + ".key");
            return true;
        }
        int nStatus = 0;
        if (waitpid(m_ScriptPid, &nStatus, WNOHANG) == m_ScriptPid)
        {
            m_ScriptPid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The script passes a TERM on to the server.
    kill(m_ScriptPid, SIGTERM);
    WaitFor(m_ScriptPid);
    m_ScriptPid = -1;
    return false;
}

std::string TestOnlineService::KeyFile(const std::string& account, const std::string& space)
{
    const auto it = m_Keys.find(account);
    if (it != m_Keys.end())
        return it->second;
    if (m_Pid <= 0 || RunScript({"--namespace", space, "--add", account}, true, nullptr) != 0)
        return std::string();
    const std::string key = m_Dir.File("players/" + account + ".key");
    m_Keys[account] = key;
    return key;
}

std::string TestOnlineService::AdminKey() const
{
    std::string key = m_Dir.Read("admin.key");
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
        key.pop_back();
    return key;
}

std::string TestOnlineService::Output() const
{
    return m_Dir.Read("script.out");
}

void TestOnlineService::End(int nSignal)
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, nSignal);
    // The script waits for its server and ends with it.
    WaitFor(m_ScriptPid);
    m_ScriptPid = -1;
    m_Pid = -1;
    // A killed server leaves its socket file behind; the next start makes
    // it anew.
    unlink(m_Socket.c_str());
}

void TestOnlineService::Stop()
{
    End(SIGTERM);
}

void TestOnlineService::Kill()
{
    End(SIGKILL);
}
