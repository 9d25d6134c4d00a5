/*
 * Turns text or a socket address into four address bytes and a port, and back again for the socket
 * calls. SetFromString, Set and FromSockAddr fill the same two members that GetString, Compare and
 * ToSockAddr read. The bytes stay in network order throughout, so they are copied without
 * swapping, while the port is swapped only at the sockaddr border. FormatListenAddress touches no
 * object: it only builds text of the "host:port" form that SetFromString takes.
 */
#include "net/XIp4Address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/XNetUnit.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_CLASS(XIp4Address, XIp4Address, &CLSID_XIp4Address, &g_XNetUnit)

namespace
{
// Host names and dotted texts longer than this are refused.
constexpr size_t kMaxHostText = 255;
thread_local char t_szAddressText[32];
} // namespace

XIp4Address* XIp4Address::New()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XIp4Address);
    if (!pUnk)
        pUnk = QorCreate();
    // The cast is unchecked, so whatever the registry makes for this class id must really be an
    // XIp4Address.
    XIp4Address* pAddress = static_cast<XIp4Address*>(static_cast<IXNetAddress*>(pUnk));
    pAddress->AddRef();
    return pAddress;
}

bool XIp4Address::FormatListenAddress(const char* pszValue, uint16_t uDefaultPort, char (&szOut)[64])
{
    char szHost[48] = "127.0.0.1";
    unsigned long uPort = uDefaultPort;
    // Empty text is caught first: the digit test below would accept it as a bare port and turn the
    // default into 0.
    if (!pszValue || *pszValue == '\0')
    {
    }
    else if (std::strspn(pszValue, "0123456789") == std::strlen(pszValue))
        uPort = std::strtoul(pszValue, nullptr, 10);
    else
    {
        const char* pszColon = std::strchr(pszValue, ':');
        size_t nHost = pszColon ? static_cast<size_t>(pszColon - pszValue) : std::strlen(pszValue);
        // At most 47 characters of host fit. With a colon, five port digits and the terminator,
        // the output then needs no more than 54 of its 64 bytes.
        if (nHost >= sizeof(szHost))
            return false;
        std::memcpy(szHost, pszValue, nHost);
        szHost[nHost] = '\0';
        if (pszColon)
            uPort = std::strtoul(pszColon + 1, nullptr, 10);
    }
    std::snprintf(szOut, sizeof(szOut), "%s:%lu", szHost, uPort & 0xFFFFul);
    return true;
}

HRESULT XIp4Address::SetFromString(const char* pszText)
{
    if (!pszText)
        return E_POINTER;
    const char* pszColon = std::strchr(pszText, ':');
    size_t nHost = pszColon ? static_cast<size_t>(pszColon - pszText) : std::strlen(pszText);
    uint16_t uPort = m_uPort;
    if (pszColon)
        uPort = static_cast<uint16_t>(std::atoi(pszColon + 1));
    char szHost[kMaxHostText + 1];
    if (nHost > kMaxHostText)
    {
        std::memset(m_aBytes, 0, sizeof(m_aBytes));
        m_uPort = 0;
        return E_FAIL;
    }
    std::memcpy(szHost, pszText, nHost);
    szHost[nHost] = '\0';

    in_addr addr{};
    bool bOk = false;
    if (szHost[0] >= '0' && szHost[0] <= '9')
        bOk = inet_pton(AF_INET, szHost, &addr) == 1;
    else
    {
        // Asking for AF_INET alone is what makes the sockaddr_in cast below valid. The lookup is
        // synchronous, so a name can hold the caller while it resolves; dotted text cannot.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* pResult = nullptr;
        if (getaddrinfo(szHost, nullptr, &hints, &pResult) == 0 && pResult)
        {
            addr = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr)->sin_addr;
            bOk = true;
        }
        if (pResult)
            freeaddrinfo(pResult);
    }
    if (!bOk)
    {
        std::memset(m_aBytes, 0, sizeof(m_aBytes));
        m_uPort = 0;
        return E_FAIL;
    }
    std::memcpy(m_aBytes, &addr, 4);
    m_uPort = uPort;
    return S_OK;
}

const char* XIp4Address::GetString(uint32_t uKind)
{
    switch (uKind)
    {
    case 0:
        std::snprintf(t_szAddressText, sizeof(t_szAddressText), "%d.%d.%d.%d", m_aBytes[0], m_aBytes[1],
                      m_aBytes[2], m_aBytes[3]);
        break;
    case 1:
        std::snprintf(t_szAddressText, sizeof(t_szAddressText), "%d", m_uPort);
        break;
    case 2:
        std::snprintf(t_szAddressText, sizeof(t_szAddressText), "%d.%d.%d.%d:%d", m_aBytes[0], m_aBytes[1],
                      m_aBytes[2], m_aBytes[3], m_uPort);
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
    return t_szAddressText;
}

int32_t XIp4Address::Compare(IXNetAddress* pOther)
{
    XIp4Address* pAddress = QorCast<XIp4Address>(pOther);
    if (!pAddress)
        return 1;
    auto value = [](const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    };
    uint32_t uMine = value(m_aBytes), uTheirs = value(pAddress->m_aBytes);
    if (uMine != uTheirs)
        return uMine < uTheirs ? -1 : 1;
    if (m_uPort != pAddress->m_uPort)
        return m_uPort < pAddress->m_uPort ? -1 : 1;
    return 0;
}

void XIp4Address::Set(const uint8_t (&aBytes)[4], uint16_t uPort)
{
    std::memcpy(m_aBytes, aBytes, 4);
    m_uPort = uPort;
}

void XIp4Address::ToSockAddr(sockaddr_in* pAddr) const
{
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->sin_family = AF_INET;
    pAddr->sin_port = htons(m_uPort);
    std::memcpy(&pAddr->sin_addr, m_aBytes, 4);
}

void XIp4Address::FromSockAddr(const sockaddr_in& addr)
{
    std::memcpy(m_aBytes, &addr.sin_addr, 4);
    m_uPort = ntohs(addr.sin_port);
}
