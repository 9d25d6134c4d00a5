#include "platform/online/XServiceReply.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include <hiredis/hiredis.h>

namespace
{
// One reply's values: a first block inside the arena itself (a status, an
// integer or a short string never asks for more), then blocks that double.
// Everything goes at once when the reply is freed.
class ReplyArena
{
public:
    ReplyArena() = default;
    ~ReplyArena()
    {
        while (m_pBlocks)
        {
            Block* pNext = m_pBlocks->pNext;
            std::free(m_pBlocks);
            m_pBlocks = pNext;
        }
    }
    ReplyArena(const ReplyArena&) = delete;
    ReplyArena& operator=(const ReplyArena&) = delete;

    // Bytes aligned for any value; null when memory ran out.
    void* Alloc(size_t uBytes)
    {
        uBytes = (uBytes + 7u) & ~size_t(7);
        if (uBytes > m_uLeft && !Grow(uBytes))
            return nullptr;
        void* p = m_pCursor;
        m_pCursor += uBytes;
        m_uLeft -= uBytes;
        return p;
    }

private:
    struct Block
    {
        Block* pNext;
        size_t uPad;
    };
    static constexpr size_t kInline = 192;

    bool Grow(size_t uBytes)
    {
        m_uNextBlock = m_uNextBlock < uBytes ? uBytes : m_uNextBlock;
        auto* pBlock = static_cast<Block*>(std::malloc(sizeof(Block) + m_uNextBlock));
        if (!pBlock)
            return false;
        pBlock->pNext = m_pBlocks;
        m_pBlocks = pBlock;
        m_pCursor = reinterpret_cast<char*>(pBlock + 1);
        m_uLeft = m_uNextBlock;
        m_uNextBlock *= 2;
        return true;
    }

    alignas(16) char m_aInline[kInline];
    char* m_pCursor = m_aInline;
    size_t m_uLeft = kInline;
    size_t m_uNextBlock = 1024;
    Block* m_pBlocks = nullptr;
};

const XServiceReply c_Nil;
} // namespace

const XServiceReply& XServiceReply::At(uint32_t uIndex) const
{
    return eType == kArray && uIndex < uCount ? pElements[uIndex] : c_Nil;
}

bool XServiceReply::ToInteger(int64_t* pnValue) const
{
    if (eType == kInteger)
    {
        *pnValue = nInteger;
        return true;
    }
    if (eType != kString || uCount == 0)
        return false;
    int64_t nValue = 0;
    const auto result = std::from_chars(pText, pText + uCount, nValue);
    if (result.ec != std::errc() || result.ptr != pText + uCount)
        return false;
    *pnValue = nValue;
    return true;
}

XServiceReplyPtr& XServiceReplyPtr::operator=(XServiceReplyPtr&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_pRoot = other.m_pRoot;
        other.m_pRoot = nullptr;
    }
    return *this;
}

void XServiceReplyPtr::Reset()
{
    if (m_pRoot)
        delete static_cast<ReplyArena*>(m_pRoot->pOwner);
    m_pRoot = nullptr;
}

// hiredis's object functions, which build into the reader's arena. The
// reader reaches them through its private data.
struct XServiceReaderFunctions
{
    static XServiceReader* Owner(const redisReadTask* pTask) { return static_cast<XServiceReader*>(pTask->privdata); }

    static void* CreateString(const redisReadTask* pTask, char* pText, size_t uLength)
    {
        XServiceReader* pSelf = Owner(pTask);
        if (uLength > XServiceReader::kMaxString)
        {
            pSelf->Fail("a string longer than the reply bound");
            return nullptr;
        }
        XServiceReply* pValue = pSelf->Create(pTask, static_cast<XServiceReply::Type>(pTask->type), uLength + 1);
        if (!pValue)
            return nullptr;
        auto* pCopy = static_cast<char*>(static_cast<ReplyArena*>(pSelf->m_pBuilding)->Alloc(uLength + 1));
        if (!pCopy)
            return pSelf->Abandon(pTask, "out of memory");
        std::memcpy(pCopy, pText, uLength);
        pCopy[uLength] = '\0';
        pValue->pText = pCopy;
        pValue->uCount = static_cast<uint32_t>(uLength);
        return pValue;
    }

    static void* CreateArray(const redisReadTask* pTask, int nElements)
    {
        XServiceReader* pSelf = Owner(pTask);
        if (nElements < 0 || static_cast<uint32_t>(nElements) > XServiceReader::kMaxElements)
        {
            pSelf->Fail("an array longer than the reply bound");
            return nullptr;
        }
        const size_t uBytes = sizeof(XServiceReply) * static_cast<size_t>(nElements);
        XServiceReply* pValue = pSelf->Create(pTask, XServiceReply::kArray, uBytes);
        if (!pValue)
            return nullptr;
        if (nElements > 0)
        {
            void* pBlock = static_cast<ReplyArena*>(pSelf->m_pBuilding)->Alloc(uBytes);
            if (!pBlock)
                return pSelf->Abandon(pTask, "out of memory");
            // Nil until the reader fills them in.
            pValue->pElements = new (pBlock) XServiceReply[static_cast<size_t>(nElements)];
        }
        pValue->uCount = static_cast<uint32_t>(nElements);
        return pValue;
    }

    static void* CreateInteger(const redisReadTask* pTask, long long nValue)
    {
        XServiceReply* pValue = Owner(pTask)->Create(pTask, XServiceReply::kInteger, 0);
        if (pValue)
            pValue->nInteger = nValue;
        return pValue;
    }

    static void* CreateNil(const redisReadTask* pTask) { return Owner(pTask)->Create(pTask, XServiceReply::kNil, 0); }

    // hiredis frees only a top value (a reply it gives up half-built).
    static void Free(void* pObject)
    {
        if (pObject)
            delete static_cast<ReplyArena*>(static_cast<XServiceReply*>(pObject)->pOwner);
    }

    static redisReplyObjectFunctions s_Functions;
};

redisReplyObjectFunctions XServiceReaderFunctions::s_Functions = {
    &XServiceReaderFunctions::CreateString, &XServiceReaderFunctions::CreateArray,
    &XServiceReaderFunctions::CreateInteger, &XServiceReaderFunctions::CreateNil, &XServiceReaderFunctions::Free};

XServiceReader::XServiceReader()
{
    m_pReader = redisReaderCreateWithFunctions(&XServiceReaderFunctions::s_Functions);
    if (m_pReader)
        m_pReader->privdata = this;
    else
        Fail("out of memory");
}

XServiceReader::~XServiceReader()
{
    // Frees a half-built reply through the functions above.
    if (m_pReader)
        redisReaderFree(m_pReader);
}

size_t XServiceReader::GetWaiting() const
{
    return m_pReader && m_pReader->buf ? m_pReader->len - m_pReader->pos : 0;
}

void XServiceReader::Fail(const char* pszWhy)
{
    if (!m_bFailed)
        m_Error = pszWhy;
    m_bFailed = true;
}

XServiceReply* XServiceReader::Create(const redisReadTask* pTask, XServiceReply::Type eType, size_t uBytes)
{
    XServiceReply* pValue = nullptr;
    if (!pTask->parent)
    {
        // A new reply: its own arena, its own count.
        auto* pArena = new (std::nothrow) ReplyArena;
        pValue = pArena ? static_cast<XServiceReply*>(pArena->Alloc(sizeof(XServiceReply))) : nullptr;
        if (!pValue)
        {
            delete pArena;
            Fail("out of memory");
            return nullptr;
        }
        new (pValue) XServiceReply;
        pValue->pOwner = pArena;
        m_pBuilding = pArena;
        m_uBuildingBytes = sizeof(XServiceReply);
    }
    else
    {
        // The parent's element block was made with the parent; hiredis gives
        // each element's index below the count it was given.
        auto* pParent = static_cast<XServiceReply*>(pTask->parent->obj);
        pValue = const_cast<XServiceReply*>(&pParent->pElements[pTask->idx]);
    }
    pValue->eType = eType;
    // What the reply holds and what still waits together stay below the
    // bound, however the bytes are cut: a stream of small values that never
    // closes its outer array cannot grow the reply without end.
    m_uBuildingBytes += uBytes;
    if (m_uBuildingBytes + GetWaiting() > kMaxBuffered)
        return Abandon(pTask, "a reply larger than the buffer bound");
    return pValue;
}

XServiceReply* XServiceReader::Abandon(const redisReadTask* pTask, const char* pszWhy)
{
    Fail(pszWhy);
    // hiredis frees a half-built reply through its top value once it holds
    // one; a top value it never got is ours to free.
    if (!pTask->parent && m_pBuilding)
        delete static_cast<ReplyArena*>(m_pBuilding);
    m_pBuilding = nullptr;
    return nullptr;
}

bool XServiceReader::Feed(const void* pBytes, size_t uCount)
{
    if (m_bFailed)
        return false;
    if (GetWaiting() + m_uBuildingBytes + uCount > kMaxBuffered)
    {
        Fail("more bytes waiting than the buffer bound");
        return false;
    }
    if (uCount && redisReaderFeed(m_pReader, static_cast<const char*>(pBytes), uCount) != REDIS_OK)
    {
        Fail("out of memory");
        return false;
    }
    return true;
}

XServiceReader::Status XServiceReader::Next(XServiceReplyPtr& reply)
{
    reply.Reset();
    if (m_bFailed)
        return kFailed;
    void* pReply = nullptr;
    if (redisReaderGetReply(m_pReader, &pReply) != REDIS_OK)
    {
        // Our own reason when a bound refused a value, hiredis's kind of
        // protocol fault otherwise (its text names no bytes).
        Fail(m_pReader->err == REDIS_ERR_PROTOCOL ? "a protocol error" : "a reply the reader refused");
        return kFailed;
    }
    if (pReply)
    {
        m_pBuilding = nullptr;
        m_uBuildingBytes = 0;
        reply = XServiceReplyPtr(static_cast<XServiceReply*>(pReply));
        return kReply;
    }
    // hiredis keeps an item it has not finished whole in its buffer: bytes
    // beyond one string's bound plus its header are an item over the bound,
    // however long it claims to be.
    if (GetWaiting() > size_t(kMaxString) + 64u)
    {
        Fail("a string longer than the reply bound");
        return kFailed;
    }
    return kNone;
}
