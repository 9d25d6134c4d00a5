// A small HTTP server of a test's own: it serves the files of a folder on
// 127.0.0.1 (a port the system picks), from a thread of the test's
// process, one connection at a time. Knobs make it answer as a broken
// server would: 404 for everything, an empty body, a body larger than any
// reader keeps, or no answer at all (the connection held open).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

class TestHttpServer
{
public:
    enum Mode
    {
        // The folder's files; 404 for a path that names none.
        kServe,
        kNotFound,
        kEmpty,
        // 2 MiB of bytes with a 200.
        kOversized,
        // Reads the request and never answers.
        kSilent,
    };

    explicit TestHttpServer(const std::filesystem::path& folder);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // False when no socket could be opened.
    bool IsRunning() const { return m_Listen >= 0; }
    uint16_t GetPort() const { return m_uPort; }
    // "http://127.0.0.1:<port>/".
    std::string Base() const;
    void SetMode(Mode eMode) { m_Mode = eMode; }
    // Requests taken so far.
    uint32_t GetRequestCount() const { return m_uRequests.load(); }

private:
    void Run();
    void Serve(int fd);

    std::filesystem::path m_Folder;
    int m_Listen = -1;
    int m_aWake[2] = {-1, -1};
    uint16_t m_uPort = 0;
    std::atomic<Mode> m_Mode{kServe};
    std::atomic<uint32_t> m_uRequests{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};
