// A plain TCP client for tests of the debug servers: connects to a port on
// 127.0.0.1 and reads with deadlines, calling a pump between looks so a
// server driven by the test's own thread makes progress. Every wait is
// bounded, by a minute by default: a cap that only a fault reaches, however
// loaded the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class LoopbackClient
{
public:
    using Pump = std::function<void()>;

    LoopbackClient() = default;
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connect(uint16_t uPort);
    void Send(const std::string& str);
    void Close();

    // Reads until the received text contains the needle (true) or the time
    // runs out (false). What was read stays in Received().
    bool ReadUntil(const std::string& strNeedle, const Pump& pump = {}, uint32_t uMilliseconds = 60000);
    // Reads until the server closes the connection (true) or the time runs
    // out.
    bool ReadUntilClosed(const Pump& pump = {}, uint32_t uMilliseconds = 60000);
    // Reads whatever arrives within the time.
    void ReadFor(uint32_t uMilliseconds, const Pump& pump = {});

    const std::string& Received() const { return m_strReceived; }
    void ClearReceived() { m_strReceived.clear(); }
    bool IsOpen() const { return m_nSocket >= 0; }

private:
    // One look: reads what is there; false when the peer closed.
    bool ReadSome(uint32_t uWaitMilliseconds);

    int m_nSocket = -1;
    bool m_bPeerClosed = false;
    std::string m_strReceived;
};
