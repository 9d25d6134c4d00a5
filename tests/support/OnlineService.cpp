#include "support/OnlineService.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
} // namespace

bool TestOnlineService::IsInstalled()
{
    return !FindOnPath("redis-server").empty();
}

TestOnlineService::TestOnlineService(const std::string& password) : m_Password(password)
{
    m_Socket = m_Dir.File("service.sock");
    if (!m_Password.empty())
        m_PasswordFile = m_Dir.Write("service.key", m_Password + "\n");
}

TestOnlineService::~TestOnlineService()
{
    Stop();
}

bool TestOnlineService::Start()
{
    if (m_Pid > 0)
        return true;
    const std::string server = FindOnPath("redis-server");
    if (server.empty())
        return false;
    std::vector<std::string> args = {server,
                                     "--port", "0",
                                     "--unixsocket", m_Socket,
                                     "--unixsocketperm", "700",
                                     "--dir", m_Dir.Path().string(),
                                     "--save", "",
                                     "--appendonly", "no",
                                     "--daemonize", "no",
                                     "--logfile", m_Dir.File("service.log")};
    if (!m_Password.empty())
    {
        args.push_back("--requirepass");
        args.push_back(m_Password);
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int nError = posix_spawn(&pid, server.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return false;
    m_Pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (Answers(m_Socket))
            return true;
        int nStatus = 0;
        if (waitpid(m_Pid, &nStatus, WNOHANG) == m_Pid)
        {
            m_Pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return false;
}

void TestOnlineService::End(int nSignal)
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, nSignal);
    int nStatus = 0;
    while (waitpid(m_Pid, &nStatus, 0) < 0 && errno == EINTR)
    {
    }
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
