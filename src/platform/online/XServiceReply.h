// Replies of the online service (a Redis server) and the bounded reader
// that makes them from the bytes of the connection.
//
// Every byte the service sends is outside input: a server that is not ours,
// or a man in the middle, may send anything. The reader is hiredis's
// protocol parser with object functions of our own, which refuse what no
// answer of ours ever needs (an array of more than kMaxElements elements, a
// string of more than kMaxString bytes, a reply that with the bytes still
// waiting would hold more than kMaxBuffered bytes). A refused reply fails
// the reader for good: the caller drops the connection, and nothing it
// built stays allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct redisReader;
struct redisReadTask;

// One value of a reply. Strings, statuses and errors keep their bytes with
// a terminating NUL after them; an array keeps its elements in one block.
// A reply's values all live in one arena owned by XServiceReplyPtr.
struct XServiceReply
{
    enum Type : uint8_t
    {
        kString = 1,
        kArray = 2,
        kInteger = 3,
        kNil = 4,
        kStatus = 5,
        kError = 6,
    };

    Type eType = kNil;
    // Bytes of a string, status or error; elements of an array.
    uint32_t uCount = 0;
    int64_t nInteger = 0;
    const char* pText = nullptr;
    const XServiceReply* pElements = nullptr;
    // The arena of the whole reply (set on the top value only).
    void* pOwner = nullptr;

    bool Is(Type type) const { return eType == type; }
    // The bytes of a string, status or error; empty for other values.
    std::string_view Text() const { return pText ? std::string_view(pText, uCount) : std::string_view(); }
    // The element of an array, or a nil value when the index lies outside
    // it (or this is no array), so a caller reading a short answer finds
    // nil rather than reading outside.
    const XServiceReply& At(uint32_t uIndex) const;
    // The integer of an integer value, or of a string that holds only a
    // decimal number; false otherwise.
    bool ToInteger(int64_t* pnValue) const;
};

// Owns one whole reply (its arena) and frees it once.
class XServiceReplyPtr
{
public:
    XServiceReplyPtr() = default;
    explicit XServiceReplyPtr(XServiceReply* pRoot) : m_pRoot(pRoot) {}
    ~XServiceReplyPtr() { Reset(); }
    XServiceReplyPtr(XServiceReplyPtr&& other) noexcept : m_pRoot(other.m_pRoot) { other.m_pRoot = nullptr; }
    XServiceReplyPtr& operator=(XServiceReplyPtr&& other) noexcept;
    XServiceReplyPtr(const XServiceReplyPtr&) = delete;
    XServiceReplyPtr& operator=(const XServiceReplyPtr&) = delete;

    void Reset();
    const XServiceReply* Get() const { return m_pRoot; }
    const XServiceReply* operator->() const { return m_pRoot; }
    const XServiceReply& operator*() const { return *m_pRoot; }
    explicit operator bool() const { return m_pRoot != nullptr; }

private:
    XServiceReply* m_pRoot = nullptr;
};

class XServiceReader
{
public:
    static constexpr uint32_t kMaxElements = 4096;
    static constexpr uint32_t kMaxString = 1u << 20;
    static constexpr uint32_t kMaxBuffered = 4u << 20;

    enum Status
    {
        // No whole reply waits: feed more bytes.
        kNone,
        kReply,
        // The bytes broke the protocol or a bound; the reader takes no more.
        kFailed,
    };

    XServiceReader();
    ~XServiceReader();
    XServiceReader(const XServiceReader&) = delete;
    XServiceReader& operator=(const XServiceReader&) = delete;

    // Adds bytes; false (and failed) when they would leave more than
    // kMaxBuffered bytes waiting, or the reader has failed already.
    bool Feed(const void* pBytes, size_t uCount);
    // The next whole reply, in the order the bytes brought them.
    Status Next(XServiceReplyPtr& reply);

    bool HasFailed() const { return m_bFailed; }
    // Why it failed (the kind of fault, never the bytes).
    const std::string& GetError() const { return m_Error; }
    // Bytes fed and not yet part of a whole reply.
    size_t GetWaiting() const;
    // A reply has begun and is not whole yet.
    bool IsBuilding() const { return m_pBuilding != nullptr; }

private:
    friend struct XServiceReaderFunctions;

    // A value of the reply being built; null (with the reason kept) when a
    // bound refuses it.
    XServiceReply* Create(const redisReadTask* pTask, XServiceReply::Type eType, size_t uBytes);
    void Fail(const char* pszWhy);
    // Fails and frees what only this reader knows of: null.
    XServiceReply* Abandon(const redisReadTask* pTask, const char* pszWhy);

    redisReader* m_pReader = nullptr;
    // The arena of the reply being built, and what it holds so far.
    void* m_pBuilding = nullptr;
    size_t m_uBuildingBytes = 0;
    bool m_bFailed = false;
    std::string m_Error;
};
