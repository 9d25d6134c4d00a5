/*
 * Runs GET transfers over one curl multi handle, created at the first Start. Start builds an easy
 * handle with a Transfer behind it and adds it to the multi handle; Pump lets curl move bytes,
 * which reach the transfer's Body through OnBody, then turns each finished transfer into a Done
 * and frees it. m_Transfers owns the Transfer objects and through them the easy handles, so Pump,
 * Cancel and the destructor take a handle out of the multi handle before cleaning it up. Nothing
 * advances between two calls of Pump.
 */
#include "platform/online/XHttpFetch.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

// Must keep its address while it runs, because curl holds raw pointers to body and aError. That is
// why m_Transfers stores pointers and not values.
struct XHttpFetch::Transfer
{
    uint32_t uId = 0;
    CURL* pEasy = nullptr;
    bool bFile = false;
    Body body;
    char aError[CURL_ERROR_SIZE] = {};

    explicit Transfer(size_t uMaxBody) : body(uMaxBody) {}
};

namespace
{
void GlobalInit()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// pUser is the Body that Start passes as CURLOPT_WRITEDATA, not the Transfer around it; the cast
// here and that option must change together.
size_t OnBody(char* pBytes, size_t uSize, size_t uCount, void* pUser)
{
    auto* pTransfer = static_cast<XHttpFetch::Body*>(pUser);
    const size_t uBytes = uSize * uCount;
    // A short count stops the transfer with a write error.
    return pTransfer->Append(pBytes, uBytes) ? uBytes : 0;
}

bool StartsWith(const std::string& text, const char* pszPrefix)
{
    return text.compare(0, std::strlen(pszPrefix), pszPrefix) == 0;
}
} // namespace

bool XHttpFetch::Body::Append(const void* pBytes, size_t uCount)
{
    if (m_bRefused)
        return false;
    // Append never lets m_Bytes grow past m_uMax, so this subtraction cannot wrap, while a sum of
    // the two sizes could. With a limit of 10 and 8 bytes held, a chunk of 2 fits and a chunk of 3
    // is refused whole.
    if (uCount > m_uMax - m_Bytes.size())
    {
        m_bRefused = true;
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(pBytes);
    m_Bytes.insert(m_Bytes.end(), p, p + uCount);
    return true;
}

XHttpFetch::XHttpFetch()
{
    GlobalInit();
}

XHttpFetch::~XHttpFetch()
{
    for (Transfer* pTransfer : m_Transfers)
    {
        curl_multi_remove_handle(static_cast<CURLM*>(m_pMulti), pTransfer->pEasy);
        curl_easy_cleanup(pTransfer->pEasy);
        delete pTransfer;
    }
    if (m_pMulti)
        curl_multi_cleanup(static_cast<CURLM*>(m_pMulti));
}

bool XHttpFetch::IsUsableAddress(const std::string& url)
{
    if (!StartsWith(url, "http://") && !StartsWith(url, "file://"))
        return false;
    const size_t uPrefix = 7;
    if (url.size() <= uPrefix || url.size() > 2048)
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

uint32_t XHttpFetch::Start(const std::string& url, uint32_t uTimeoutMs, size_t uMaxBody)
{
    if (!IsUsableAddress(url))
        return 0;
    if (!m_pMulti)
        m_pMulti = curl_multi_init();
    CURL* pEasy = curl_easy_init();
    if (!m_pMulti || !pEasy)
    {
        if (pEasy)
            curl_easy_cleanup(pEasy);
        return 0;
    }
    auto* pTransfer = new Transfer(uMaxBody);
    pTransfer->pEasy = pEasy;
    pTransfer->bFile = StartsWith(url, "file://");
    curl_easy_setopt(pEasy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "http,file");
    curl_easy_setopt(pEasy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would act on the whole process and not
    // just on this transfer.
    curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pEasy, CURLOPT_TIMEOUT_MS, static_cast<long>(uTimeoutMs));
    curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(uTimeoutMs));
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &pTransfer->body);
    curl_easy_setopt(pEasy, CURLOPT_ERRORBUFFER, pTransfer->aError);
    // A body announced longer than the limit is refused before it comes.
    curl_easy_setopt(pEasy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(uMaxBody));
    if (curl_multi_add_handle(static_cast<CURLM*>(m_pMulti), pEasy) != CURLM_OK)
    {
        curl_easy_cleanup(pEasy);
        delete pTransfer;
        return 0;
    }
    // Zero tells the caller that nothing started, so the counter steps over it when it wraps:
    // after 0xFFFFFFFF comes 1.
    if (++m_uNextId == 0)
        ++m_uNextId;
    pTransfer->uId = m_uNextId;
    m_Transfers.push_back(pTransfer);
    return pTransfer->uId;
}

// An id that is unknown, or that Pump has already reported, is ignored. The loop must end right
// after the erase, which invalidates its iterator.
void XHttpFetch::Cancel(uint32_t uId)
{
    for (auto it = m_Transfers.begin(); it != m_Transfers.end(); ++it)
        if ((*it)->uId == uId)
        {
            curl_multi_remove_handle(static_cast<CURLM*>(m_pMulti), (*it)->pEasy);
            curl_easy_cleanup((*it)->pEasy);
            delete *it;
            m_Transfers.erase(it);
            return;
        }
}

std::vector<XHttpFetch::Done> XHttpFetch::Pump()
{
    std::vector<Done> done;
    if (!m_pMulti || m_Transfers.empty())
        return done;
    CURLM* pMulti = static_cast<CURLM*>(m_pMulti);
    int nRunning = 0;
    curl_multi_perform(pMulti, &nRunning);
    int nLeft = 0;
    while (CURLMsg* pMessage = curl_multi_info_read(pMulti, &nLeft))
    {
        if (pMessage->msg != CURLMSG_DONE)
            continue;
        const auto it = std::find_if(m_Transfers.begin(), m_Transfers.end(),
                                     [&](const Transfer* p) { return p->pEasy == pMessage->easy_handle; });
        if (it == m_Transfers.end())
            continue;
        Transfer* pTransfer = *it;
        m_Transfers.erase(it);
        Done result;
        result.uId = pTransfer->uId;
        // Copied out now, because the message is no longer valid once its handle is removed from
        // the multi handle further down.
        const CURLcode eCode = pMessage->data.result;
        long nStatus = 0;
        curl_easy_getinfo(pTransfer->pEasy, CURLINFO_RESPONSE_CODE, &nStatus);
        // Tested first, because a chunk refused by Append reaches us as a plain write error, while
        // a length announced as too long has its own code. Both then give the same text.
        if (pTransfer->body.IsRefused() || eCode == CURLE_FILESIZE_EXCEEDED)
            result.error = "the body is over its limit";
        else if (eCode == CURLE_OK)
        {
            // Any HTTP status counts as completed: a server's 404 arrives here with its body, and
            // the caller has to look at nStatus.
            result.bCompleted = true;
            result.nStatus = pTransfer->bFile ? 200 : static_cast<int32_t>(nStatus);
            result.body = std::move(pTransfer->body.Bytes());
        }
        else if (pTransfer->bFile && eCode == CURLE_FILE_COULDNT_READ_FILE)
        {
            result.bCompleted = true;
            result.nStatus = 404;
        }
        else
            result.error = pTransfer->aError[0] ? pTransfer->aError : curl_easy_strerror(eCode);
        curl_multi_remove_handle(pMulti, pTransfer->pEasy);
        curl_easy_cleanup(pTransfer->pEasy);
        delete pTransfer;
        done.push_back(std::move(result));
    }
    return done;
}
