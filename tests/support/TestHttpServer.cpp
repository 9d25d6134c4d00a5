/*
 * Answers connections one after another on a single thread, which sleeps in poll on the listening
 * socket and a wake pipe. The constructor finishes the socket setup before it starts that thread,
 * so the port is known once it returns. The destructor raises the stop flag, writes to the pipe
 * and joins before it closes the descriptors. Mode, request count and stop flag are atomic because
 * the test's thread and the server's share them.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
void SendAll(int fd, const std::string& bytes)
{
    size_t uDone = 0;
    // send may take only part of the bytes, so the loop goes on from uDone. MSG_NOSIGNAL turns a
    // client that hung up into an error return, where SIGPIPE could end the test process.
    while (uDone < bytes.size())
    {
        const ssize_t n = send(fd, bytes.data() + uDone, bytes.size() - uDone, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        uDone += static_cast<size_t>(n);
    }
}

std::string Reply(int nStatus, const std::string& body)
{
    const char* pszReason = nStatus == 200 ? "OK" : "Not Found";
    return "HTTP/1.1 " + std::to_string(nStatus) + " " + pszReason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

TestHttpServer::TestHttpServer(const std::filesystem::path& folder) : m_Folder(folder)
{
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listen < 0 || pipe(m_aWake) != 0)
        return;
    // The port stays 0, so bind lets the system pick a free one; getsockname then reads it back in
    // network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t uLength = sizeof(addr);
    if (bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_Listen, 8) != 0 ||
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &uLength) != 0)
    {
        close(m_Listen);
        m_Listen = -1;
        return;
    }
    m_uPort = ntohs(addr.sin_port);
    m_Thread = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer()
{
    // Set before the byte is written, so the woken thread finds the flag raised and leaves its
    // loop.
    m_bStop = true;
    if (m_aWake[1] >= 0)
    {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = write(m_aWake[1], &c, 1);
    }
    if (m_Thread.joinable())
        m_Thread.join();
    for (int fd : {m_Listen, m_aWake[0], m_aWake[1]})
        if (fd >= 0)
            close(fd);
}

std::string TestHttpServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_uPort) + "/";
}

void TestHttpServer::Run()
{
    std::vector<int> held;
    while (!m_bStop)
    {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_aWake[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) <= 0 || m_bStop)
            continue;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_uRequests;
        if (m_Mode == kSilent)
        {
            // Kept open and unanswered until the server ends.
            held.push_back(fd);
            continue;
        }
        Serve(fd);
        close(fd);
    }
    for (int fd : held)
        close(fd);
}

void TestHttpServer::Serve(int fd)
{
    std::string request;
    char aBuffer[2048];
    // The header may arrive in pieces, so the blank line is searched for in everything received so
    // far. The size is tested before each read, so a request can reach 16383 + 2048 = 18431 bytes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384)
    {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 2000) <= 0)
            return;
        const ssize_t n = recv(fd, aBuffer, sizeof(aBuffer), 0);
        if (n <= 0)
            return;
        request.append(aBuffer, static_cast<size_t>(n));
    }
    switch (m_Mode.load())
    {
    case kNotFound:
        SendAll(fd, Reply(404, "no such file"));
        return;
    case kEmpty:
        SendAll(fd, Reply(200, std::string()));
        return;
    case kOversized:
        SendAll(fd, Reply(200, std::string(2u << 20, 'x')));
        return;
    default:
        break;
    }
    // "GET /<path> HTTP/1.1": the path within the folder, no way out of it.
    const size_t uStart = request.find(' ');
    // For "GET /a.txt HTTP/1.1" uStart is 3 and uEnd is 10, so path takes 6 characters from
    // position 4: "/a.txt". Without two spaces the path stays empty and gets the 404 below.
    const size_t uEnd = uStart == std::string::npos ? std::string::npos : request.find(' ', uStart + 1);
    std::string path = uEnd == std::string::npos ? std::string() : request.substr(uStart + 1, uEnd - uStart - 1);
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos)
    {
        SendAll(fd, Reply(404, "bad path"));
        return;
    }
    std::ifstream file(m_Folder / path.substr(1), std::ios::binary);
    if (!file)
    {
        SendAll(fd, Reply(404, "no such file"));
        return;
    }
    const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SendAll(fd, Reply(200, body));
}
