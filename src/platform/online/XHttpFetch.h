// Downloads over http:// and file://, through libcurl's multi interface:
// started at once, driven by Pump without blocking, each with a time limit
// and a limit on its body. It knows no game types: the online platform
// target's HTTP requests are built on it. One thread uses it at a time.
//
// Every byte of a body is outside input: a body over its limit stops the
// transfer at once and fails it (nothing past the limit is kept), and a
// redirect is never followed, so a request never reaches another scheme
// than the one it named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XHttpFetch
{
public:
    static constexpr uint32_t kDefaultTimeoutMs = 10000;
    static constexpr size_t kDefaultMaxBody = 1u << 20;

    struct Done
    {
        uint32_t uId = 0;
        // The transfer ran to its end (a status was read, or a file read
        // whole); false for a refused address, a broken or timed-out
        // transfer and a body over its limit.
        bool bCompleted = false;
        // The HTTP status; for file://, 200 for a file read and 404 for a
        // missing one.
        int32_t nStatus = 0;
        std::vector<uint8_t> body;
        // Why it did not complete (never the body).
        std::string error;
    };

    // A body growing chunk by chunk up to a limit: what a transfer keeps.
    class Body
    {
    public:
        explicit Body(size_t uMax = kDefaultMaxBody) : m_uMax(uMax) {}
        // False, and nothing of the chunk kept, once the body would pass its
        // limit; the body stays refused from then on.
        bool Append(const void* pBytes, size_t uCount);
        bool IsRefused() const { return m_bRefused; }
        const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
        std::vector<uint8_t>& Bytes() { return m_Bytes; }

    private:
        size_t m_uMax;
        std::vector<uint8_t> m_Bytes;
        bool m_bRefused = false;
    };

    XHttpFetch();
    ~XHttpFetch();
    XHttpFetch(const XHttpFetch&) = delete;
    XHttpFetch& operator=(const XHttpFetch&) = delete;

    // "http://..." or "file://..." only, with no control characters or
    // spaces; false for anything else.
    static bool IsUsableAddress(const std::string& url);

    // A GET of the address; its id (never 0), or 0 when it cannot start.
    uint32_t Start(const std::string& url, uint32_t uTimeoutMs = kDefaultTimeoutMs, size_t uMaxBody = kDefaultMaxBody);
    // Stops a transfer; its result is never reported.
    void Cancel(uint32_t uId);
    // Never blocks: moves the transfers on and answers the finished ones, in
    // the order they finished.
    std::vector<Done> Pump();
    size_t GetRunningCount() const { return m_Transfers.size(); }

private:
    struct Transfer;
    void* m_pMulti = nullptr;
    std::vector<Transfer*> m_Transfers;
    uint32_t m_uNextId = 0;
};
