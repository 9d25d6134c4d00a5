#include "xapp/TelnetObject.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "net/XIp4Address.h"
#include "net/XTcpConnection.h"
#include "xapp/XAppUnit.h"
#include "xbase/Logging.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XString.h"

bool TelnetObject::c_bInitialised = false;

namespace
{
constexpr uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kWont = 0xFC, kDo = 0xFD, kDont = 0xFE;
constexpr uint8_t kOptEcho = 1, kOptSuppressGoAhead = 3;
constexpr uint8_t kCtrlC = 3, kBackspace = 8;
constexpr int32_t kKeepAliveCalls = 100;
constexpr uint32_t kScratchSize = 256;

const char* const c_apszColours[10] = {"\x1b[0;30m", "\x1b[1;31m", "\x1b[1;32m", "\x1b[1;33m", "\x1b[1;34m",
                                       "\x1b[1;35m", "\x1b[1;36m", "\x1b[1;37m", "\x1b[0;37m", "\x1b[m"};
const char c_szHome[] = "\x1b[0;0H";
const char c_szGoodbye[] = "\nServer shutting down - goodbye!\n";
const char c_szGoodbyeRule[] = "***********************************\n";
const char c_szDenied[] = "** ERROR ** Access Denied\r\n";

struct ServiceSlot
{
    char szName[128] = {};
    IXConnection* pClient = nullptr;
    IXDataBuffer* pReceive = nullptr;
    std::deque<XString> Commands;
    bool bJustConnected = false;
};

ServiceSlot s_aServices[TelnetObject::kMaxServices];
IXConnection* s_apMenu[TelnetObject::kMaxServices] = {};
// Menu clients whose keys asked for the menu again during this pass.
bool s_abMenuRedraw[TelnetObject::kMaxServices] = {};
XTcpConnection* s_pListener = nullptr;
bool s_bMenuChanged = false;
int32_t s_nKeepAliveCountdown = kKeepAliveCalls;
uint32_t s_uKeepAliveIndex = 0;
uint8_t s_aScratch[kScratchSize];
XString s_strCommand;
char s_szConfigured[64] = {};

bool ValidId(uint32_t uTelnetId)
{
    return TelnetObject::IsInitialised() && uTelnetId < TelnetObject::kMaxServices;
}

void Send(IXConnection* pClient, const char* pData, uint32_t n)
{
    if (pClient && n)
        pClient->Write(pData, n, nullptr);
}

void Send(IXConnection* pClient, const XString& str)
{
    Send(pClient, str, str.GetLength());
}

void SendColoured(IXConnection* pClient, const char* pszText, uint32_t uColour)
{
    XString str;
    TelnetObject::AppendText(str, pszText, uColour);
    Send(pClient, str);
}

void SendGoodbye(IXConnection* pClient, uint32_t uColour, bool bLeadingBreak)
{
    XString str;
    if (bLeadingBreak)
        TelnetObject::AppendText(str, "\r\n", uColour);
    TelnetObject::AppendText(str, "\n", uColour);
    TelnetObject::AppendText(str, c_szGoodbye, uColour);
    TelnetObject::AppendText(str, c_szGoodbyeRule, uColour);
    TelnetObject::AppendText(str, "\n", uColour);
    Send(pClient, str);
}

void Drop(IXConnection*& pClient)
{
    if (pClient)
    {
        pClient->Disconnect();
        pClient->Release();
        pClient = nullptr;
    }
}

int32_t FirstFreeMenuSlot()
{
    for (uint32_t i = 0; i < TelnetObject::kMaxServices; ++i)
        if (!s_apMenu[i])
            return static_cast<int32_t>(i);
    return -1;
}

// Length of the telnet command at p (n bytes available): 0 when p is not a
// command, -1 when the command is cut short by the end of the data.
int32_t CommandLength(const uint8_t* p, uint32_t n)
{
    if (n == 0 || p[0] != kIac)
        return 0;
    if (n < 2)
        return -1;
    switch (p[1])
    {
    case kSb:
        for (uint32_t i = 2; i < n; ++i)
            if (p[i] == kSe)
                return static_cast<int32_t>(i + 1);
        return -1;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
        return n < 3 ? -1 : 3;
    default:
        // Any other command (IAC IAC included) is two bytes.
        return 2;
    }
}
} // namespace

void TelnetObject::Configure(const char* pszAddress)
{
    s_szConfigured[0] = '\0';
    if (pszAddress && !XIp4Address::FormatListenAddress(pszAddress, kDefaultPort, s_szConfigured))
        s_szConfigured[0] = '\0';
}

bool TelnetObject::IsConfigured()
{
    return s_szConfigured[0] != '\0';
}

void TelnetObject::Init()
{
    if (!QOR_CHECK(!c_bInitialised, "!c_bInitialised"))
        return;
    if (!IsConfigured())
    {
        QorGetUnitLogStream(&g_XAppUnit, XUnitContext::kInfo)->Printf("Telnet console off: no address configured\n");
        return;
    }
    for (ServiceSlot& slot : s_aServices)
    {
        if (slot.pClient)
            Drop(slot.pClient);
        slot.bJustConnected = false;
        if (slot.pReceive)
            slot.pReceive->Release();
        slot.pReceive = XTcpConnection::NewReceiveBuffer(kReceiveBufferSize);
        slot.Commands.clear();
    }
    s_pListener = XTcpConnection::New();
    XIp4Address* pAddress = XIp4Address::New();
    // A failed listen leaves a running server that accepts nobody.
    if (XFAILED(pAddress->SetFromString(s_szConfigured)) || XFAILED(s_pListener->Listen(pAddress)))
        QorGetUnitLogStream(&g_XAppUnit, XUnitContext::kWarning)->Printf("Telnet console cannot listen on %s\n", s_szConfigured);
    pAddress->Release();
    s_nKeepAliveCountdown = kKeepAliveCalls;
    s_uKeepAliveIndex = 0;
    s_bMenuChanged = false;
    c_bInitialised = true;
}

uint16_t TelnetObject::GetListenPort()
{
    if (!s_pListener || s_pListener->GetState() != IXConnection::kListening)
        return 0;
    return s_pListener->GetAddress()->GetPort();
}

void TelnetObject::Shutdown()
{
    if (!c_bInitialised)
        return;
    for (ServiceSlot& slot : s_aServices)
    {
        if (slot.pClient && slot.pClient->GetConnected() == IXConnection::kConnected)
        {
            ClearScreen(static_cast<uint32_t>(&slot - s_aServices));
            HomeCursor(static_cast<uint32_t>(&slot - s_aServices));
            SendGoodbye(slot.pClient, kRed, false);
        }
    }
    for (IXConnection* pClient : s_apMenu)
        if (pClient && pClient->GetConnected() == IXConnection::kConnected)
            SendGoodbye(pClient, kRed, false);
    for (ServiceSlot& slot : s_aServices)
    {
        Drop(slot.pClient);
        if (slot.pReceive)
            slot.pReceive->Release();
        slot.pReceive = nullptr;
        slot.szName[0] = '\0';
        slot.bJustConnected = false;
        slot.Commands.clear();
    }
    for (IXConnection*& pClient : s_apMenu)
        Drop(pClient);
    if (s_pListener)
    {
        s_pListener->Release();
        s_pListener = nullptr;
    }
    s_bMenuChanged = false;
    c_bInitialised = false;
}

void TelnetObject::Update()
{
    AcceptClients();
    ProcessMenus();
    if (c_bInitialised)
        for (uint32_t i = 0; i < kMaxServices; ++i)
            CheckBreak(i);
    RedrawMenus();
}

void TelnetObject::AcceptClients()
{
    if (!c_bInitialised || !s_pListener)
        return;
    IXConnection* pClient = nullptr;
    if (XFAILED(s_pListener->Accept(&pClient)) || !pClient)
        return;
    static const uint8_t aNegotiate[] = {kIac, kDo, kOptSuppressGoAhead, kIac, kWill, kOptEcho};
    Send(pClient, reinterpret_cast<const char*>(aNegotiate), sizeof(aNegotiate));
    int32_t nSlot = FirstFreeMenuSlot();
    if (nSlot < 0)
    {
        SendColoured(pClient, c_szDenied, kRed);
        Drop(pClient);
        return;
    }
    s_apMenu[nSlot] = pClient;
    s_abMenuRedraw[nSlot] = false;
    DrawMenu(pClient);
}

void TelnetObject::DrawMenu(IXConnection* pClient)
{
    XString str;
    AppendClearScreen(str);
    AppendHomeCursor(str);
    AppendText(str, "\n", kRed);
    AppendText(str, "***********************************************************************\n", kRed);
    AppendText(str, "You are connected to the Corvel telnet server V0.1\n", kRed);
    AppendText(str, "Please select the service you require by pressing the corresponding key\n", kRed);
    AppendText(str, "\n", kRed);
    char szLine[sizeof(ServiceSlot::szName) + 16];
    for (uint32_t i = 0; i < kMaxServices; ++i)
    {
        const ServiceSlot& slot = s_aServices[i];
        if (slot.szName[0] == '\0')
        {
            std::snprintf(szLine, sizeof(szLine), "%x. <no service available>\r\n", i);
            AppendText(str, szLine, kGrey);
        }
        else
        {
            std::snprintf(szLine, sizeof(szLine), "%x. %.127s\r\n", i, slot.szName);
            AppendText(str, szLine, slot.pClient ? kGrey : kWhite);
        }
    }
    AppendText(str, "Q. Disconnect", kWhite);
    AppendText(str, "\n\n\n", kReset);
    Send(pClient, str);
}

void TelnetObject::ProcessMenus()
{
    if (!c_bInitialised)
        return;
    static const char c_szLower[] = "0123456789abcdefq";
    static const char c_szUpper[] = "0123456789ABCDEFQ";
    for (uint32_t m = 0; m < kMaxServices; ++m)
    {
        IXConnection*& pClient = s_apMenu[m];
        if (!pClient)
            continue;
        if (pClient->GetConnected() != IXConnection::kConnected)
        {
            pClient->Release();
            pClient = nullptr;
            continue;
        }
        // A bounded number of keys per client and pass, so a flood of input
        // cannot hold the main loop; the rest waits for the next pass.
        char aKeys[kMenuKeysPerUpdate];
        uint32_t nKeys = 0;
        const uint32_t nAvailable = pClient->GetAvailable();
        if (nAvailable > 0)
            pClient->Read(aKeys, nAvailable < kMenuKeysPerUpdate ? nAvailable : kMenuKeysPerUpdate, &nKeys);
        for (uint32_t k = 0; pClient && k < nKeys; ++k)
        {
            const char c = aKeys[k];
            const void* p = std::memchr(c_szLower, c, 17);
            const char* pszTable = c_szLower;
            if (!p)
                p = std::memchr(pszTable = c_szUpper, c, 17);
            if (!p)
                continue;
            uint32_t uChoice = static_cast<uint32_t>(static_cast<const char*>(p) - pszTable);
            if (uChoice == kMaxServices)
            {
                SendGoodbye(pClient, kReset, true);
                Drop(pClient);
                break;
            }
            ServiceSlot& slot = s_aServices[uChoice];
            if (slot.szName[0] == '\0' || slot.pClient)
            {
                // Drawn again once, at the end of the pass, however many
                // such keys came.
                s_abMenuRedraw[m] = true;
                continue;
            }
            slot.pClient = pClient;
            pClient = nullptr;
            s_abMenuRedraw[m] = false;
            slot.bJustConnected = true;
            slot.Commands.clear();
            if (slot.pReceive)
                slot.pReceive->Skip(slot.pReceive->GetUsed(), nullptr);
            ClearScreen(uChoice);
            HomeCursor(uChoice);
            XString str;
            AppendText(str, "\nYou have connected to the service : ", kRed);
            AppendTextLine(str, slot.szName, kRed);
            AppendText(str, "Press Ctrl+C to return to the menu\n\n", kReset);
            Send(slot.pClient, str);
            s_bMenuChanged = true;
        }
    }
}

void TelnetObject::RedrawMenus()
{
    if (!c_bInitialised)
        return;
    for (uint32_t m = 0; m < kMaxServices; ++m)
    {
        if (s_apMenu[m] && (s_bMenuChanged || s_abMenuRedraw[m]))
            DrawMenu(s_apMenu[m]);
        s_abMenuRedraw[m] = false;
    }
    s_bMenuChanged = false;
}

void TelnetObject::CheckBreak(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return;
    ServiceSlot& slot = s_aServices[uTelnetId];
    if (!slot.pClient)
        return;
    void *pFirst = nullptr, *pSecond = nullptr;
    uint32_t nFirst = 0, nSecond = 0;
    slot.pReceive->GetReadRegions(&pFirst, &nFirst, &pSecond, &nSecond);
    if ((nFirst && std::memchr(pFirst, kCtrlC, nFirst)) || (nSecond && std::memchr(pSecond, kCtrlC, nSecond)))
        ReturnToMenu(uTelnetId);
}

void TelnetObject::ReturnToMenu(uint32_t uTelnetId)
{
    ServiceSlot& slot = s_aServices[uTelnetId];
    if (!slot.pClient)
        return;
    slot.pReceive->Skip(slot.pReceive->GetUsed(), nullptr);
    int32_t nSlot = FirstFreeMenuSlot();
    if (nSlot < 0)
    {
        SendColoured(slot.pClient, c_szDenied, kRed);
        Drop(slot.pClient);
    }
    else
    {
        s_apMenu[nSlot] = slot.pClient;
        s_abMenuRedraw[nSlot] = false;
        DrawMenu(slot.pClient);
    }
    slot.pClient = nullptr;
    slot.bJustConnected = false;
    s_bMenuChanged = true;
}

int32_t TelnetObject::RegisterService(const char* pszName)
{
    if (!c_bInitialised || !pszName)
        return -1;
    for (uint32_t i = 0; i < kMaxServices; ++i)
    {
        ServiceSlot& slot = s_aServices[i];
        if (slot.szName[0] == '\0')
        {
            std::snprintf(slot.szName, sizeof(slot.szName), "%s", pszName);
            s_bMenuChanged = true;
            return static_cast<int32_t>(i);
        }
    }
    QOR_CHECK(false, "false");
    return -1;
}

void TelnetObject::UnregisterService(uint32_t uTelnetId)
{
    if (!QOR_CHECK(uTelnetId < kMaxServices, "uTelnetId < kMaxServices") || !c_bInitialised)
        return;
    ReturnToMenu(uTelnetId);
    s_aServices[uTelnetId].szName[0] = '\0';
    s_aServices[uTelnetId].Commands.clear();
    s_bMenuChanged = true;
}

bool TelnetObject::IsClientConnected(uint32_t uTelnetId)
{
    return ValidId(uTelnetId) && s_aServices[uTelnetId].pClient != nullptr;
}

bool TelnetObject::HasClientJustConnected(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return false;
    bool b = s_aServices[uTelnetId].bJustConnected;
    s_aServices[uTelnetId].bJustConnected = false;
    return b;
}

void TelnetObject::SetKeepAliveCountdown(int32_t n)
{
    s_nKeepAliveCountdown = n;
}

void TelnetObject::PumpService(uint32_t uTelnetId)
{
    // Keep-alive: every hundredth pump, whatever the slot, pokes the clients
    // at the next round-robin position so idle connections stay open.
    if (--s_nKeepAliveCountdown <= 0)
    {
        static const uint8_t aWillEcho[] = {kIac, kWill, kOptEcho};
        s_nKeepAliveCountdown = kKeepAliveCalls;
        ++s_uKeepAliveIndex;
        uint32_t uIndex = s_uKeepAliveIndex % kMaxServices;
        Send(s_aServices[uIndex].pClient, reinterpret_cast<const char*>(aWillEcho), 3);
        Send(s_apMenu[uIndex], reinterpret_cast<const char*>(aWillEcho), 3);
    }

    ServiceSlot& slot = s_aServices[uTelnetId];
    if (slot.pClient && slot.pClient->GetConnected() != IXConnection::kConnected)
    {
        slot.pClient->Release();
        slot.pClient = nullptr;
        slot.bJustConnected = false;
        s_bMenuChanged = true;
    }
    if (!slot.pClient)
        return;

    uint32_t n = slot.pReceive->GetFree();
    uint32_t nAvailable = slot.pClient->GetAvailable();
    if (nAvailable < n)
        n = nAvailable;
    if (n > kScratchSize)
        n = kScratchSize;
    uint32_t nRead = 0;
    if (n)
        slot.pClient->Read(s_aScratch, n, &nRead);
    n = nRead;

    // Echo, each CR as CR LF.
    if (n)
    {
        char aEcho[kScratchSize * 2];
        uint32_t nEcho = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            aEcho[nEcho++] = static_cast<char>(s_aScratch[i]);
            if (s_aScratch[i] == '\r')
                aEcho[nEcho++] = '\n';
        }
        Send(slot.pClient, aEcho, nEcho);
        slot.pReceive->Write(s_aScratch, n, nullptr);
    }

    void *pFirst = nullptr, *pSecond = nullptr;
    uint32_t nFirst = 0, nSecond = 0;
    slot.pReceive->GetReadRegions(&pFirst, &nFirst, &pSecond, &nSecond);
    int64_t nLine = -1;
    if (const void* pCr = nFirst ? std::memchr(pFirst, '\r', nFirst) : nullptr)
        nLine = static_cast<const uint8_t*>(pCr) - static_cast<const uint8_t*>(pFirst);
    else if (const void* pCr2 = nSecond ? std::memchr(pSecond, '\r', nSecond) : nullptr)
        nLine = nFirst + (static_cast<const uint8_t*>(pCr2) - static_cast<const uint8_t*>(pSecond));

    bool bOverflow = false;
    if (nLine <= 0 && slot.pReceive->GetFree() == 0)
    {
        // Full without a line end: nothing in it can become a command.
        slot.pReceive->Skip(slot.pReceive->GetUsed(), nullptr);
        bOverflow = true;
    }
    else if (nLine >= 0)
    {
        uint32_t uCommandLength = static_cast<uint32_t>(nLine);
        QOR_CHECK(uCommandLength < kMaxCommand, "uCommandLength < 255");
        // The line is copied before it is consumed, and only as much of it
        // as the line buffer holds.
        char szLine[kMaxCommand + 1];
        uint32_t nCopy = uCommandLength > kMaxCommand ? kMaxCommand : uCommandLength;
        if (uCommandLength > kMaxCommand)
            bOverflow = true;
        uint32_t nCopied = 0;
        slot.pReceive->Read(szLine, nCopy, &nCopied, false);
        szLine[nCopied] = '\0';
        slot.pReceive->Skip(uCommandLength + 1, nullptr);
        // A client ends lines with CR LF or CR NUL: the second byte arrives at
        // the start of the next line and is no part of it.
        uint32_t nSkip = 0;
        while (nSkip < nCopied && (szLine[nSkip] == '\n' || szLine[nSkip] == '\0'))
            ++nSkip;
        char* pszStart = szLine + nSkip;
        CleanLine(pszStart);
        slot.Commands.emplace_back(pszStart);
    }

    if (bOverflow)
    {
        XString str;
        AppendText(str, "\n** ERROR ** The last command received was too big to fit in the receive buffer.", kRed);
        AppendText(str, "\n** ERROR ** A spurious command may now be processed.", kRed);
        AppendText(str, "\n            this is the part of the command that did not fit in the buffer.\n", kRed);
        XString strWrapped;
        strWrapped += c_apszColours[kReset];
        strWrapped += str;
        strWrapped += c_apszColours[kReset];
        Send(slot.pClient, strWrapped);
    }
}

void TelnetObject::CleanLine(char* pszLine)
{
    if (!pszLine)
        return;
    size_t n = std::strlen(pszLine);
    // Backspaces erase themselves and the character before them.
    size_t nOut = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (static_cast<uint8_t>(pszLine[i]) == kBackspace)
        {
            if (nOut)
                --nOut;
        }
        else
            pszLine[nOut++] = pszLine[i];
    }
    n = nOut;
    // Telnet commands go; one cut short by the end of the line goes whole.
    nOut = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pszLine);
    for (size_t i = 0; i < n;)
    {
        int32_t nCommand = CommandLength(p + i, static_cast<uint32_t>(n - i));
        if (nCommand < 0)
            break;
        if (nCommand > 0)
        {
            i += static_cast<size_t>(nCommand);
            continue;
        }
        pszLine[nOut++] = pszLine[i++];
    }
    pszLine[nOut] = '\0';
}

bool TelnetObject::HasCommand(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return false;
    PumpService(uTelnetId);
    return !s_aServices[uTelnetId].Commands.empty();
}

bool TelnetObject::HasInput(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return false;
    PumpService(uTelnetId);
    const ServiceSlot& slot = s_aServices[uTelnetId];
    return slot.pClient && slot.pReceive->GetUsed() > 0;
}

const char* TelnetObject::GetCommand(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return nullptr;
    ServiceSlot& slot = s_aServices[uTelnetId];
    if (slot.Commands.empty())
        return nullptr;
    s_strCommand = slot.Commands.front();
    slot.Commands.pop_front();
    return s_strCommand;
}

uint8_t TelnetObject::GetKey(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId))
        return 0;
    PumpService(uTelnetId);
    CheckBreak(uTelnetId);
    ServiceSlot& slot = s_aServices[uTelnetId];
    if (!slot.pClient)
        return 0;
    for (;;)
    {
        uint8_t aHead[kScratchSize];
        uint32_t nHead = 0;
        slot.pReceive->Read(aHead, sizeof(aHead), &nHead, false);
        if (nHead == 0)
            return 0;
        int32_t nCommand = CommandLength(aHead, nHead);
        if (nCommand < 0)
        {
            // A command still arriving; a subnegotiation longer than the
            // look-ahead is dropped rather than left to block every key.
            if (nHead < sizeof(aHead))
                return 0;
            slot.pReceive->Skip(nHead, nullptr);
            continue;
        }
        if (nCommand == 0)
            break;
        slot.pReceive->Skip(static_cast<uint32_t>(nCommand), nullptr);
    }
    uint8_t uKey = 0;
    uint32_t nRead = 0;
    slot.pReceive->Read(&uKey, 1, &nRead, true);
    return nRead ? uKey : 0;
}

void TelnetObject::Print(uint32_t uTelnetId, const char* pszText, uint32_t uColour)
{
    if (!ValidId(uTelnetId) || !s_aServices[uTelnetId].pClient)
        return;
    SendColoured(s_aServices[uTelnetId].pClient, pszText, uColour);
}

void TelnetObject::PrintLine(const char* pszText, uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId) || !s_aServices[uTelnetId].pClient)
        return;
    XString str;
    AppendTextLine(str, pszText, kRed);
    Send(s_aServices[uTelnetId].pClient, str);
}

void TelnetObject::ClearScreen(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId) || !s_aServices[uTelnetId].pClient)
        return;
    XString str;
    AppendClearScreen(str);
    Send(s_aServices[uTelnetId].pClient, str);
}

void TelnetObject::HomeCursor(uint32_t uTelnetId)
{
    if (!ValidId(uTelnetId) || !s_aServices[uTelnetId].pClient)
        return;
    Send(s_aServices[uTelnetId].pClient, c_szHome, sizeof(c_szHome) - 1);
}

void TelnetObject::SetCursor(uint32_t uTelnetId, uint32_t x, uint32_t y)
{
    if (!ValidId(uTelnetId) || !s_aServices[uTelnetId].pClient)
        return;
    XString str;
    AppendCursor(str, x, y);
    Send(s_aServices[uTelnetId].pClient, str);
}

void TelnetObject::AppendText(XString& str, const char* pszText, uint32_t uColour)
{
    str += c_apszColours[uColour < 10 ? uColour : kReset];
    if (!pszText)
        return;
    // LF without a CR before it becomes CR LF.
    const char* pszRun = pszText;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p == '\n' && (p == pszText || p[-1] != '\r'))
        {
            str.Append(pszRun, static_cast<uint32_t>(p - pszRun));
            str += "\r\n";
            pszRun = p + 1;
        }
    }
    str += pszRun;
    str += c_apszColours[kReset];
}

void TelnetObject::AppendTextLine(XString& str, const char* pszText, uint32_t uColour)
{
    AppendText(str, pszText, uColour);
    str += "\r\n";
}

void TelnetObject::AppendInt(XString& str, int32_t n, uint32_t uColour)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", n);
    AppendText(str, sz, uColour);
}

void TelnetObject::AppendIntLine(XString& str, int32_t n, uint32_t uColour)
{
    AppendInt(str, n, uColour);
    str += "\r\n";
}

void TelnetObject::AppendFloat(XString& str, float f, uint32_t uColour)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%f", static_cast<double>(f));
    AppendText(str, sz, uColour);
}

void TelnetObject::AppendFloatLine(XString& str, float f, uint32_t uColour)
{
    AppendFloat(str, f, uColour);
    str += "\r\n";
}

void TelnetObject::AppendVector(XString& str, const float (&v)[3], uint32_t uColour)
{
    char sz[160];
    std::snprintf(sz, sizeof(sz), "(%f,%f,%f)", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    AppendText(str, sz, uColour);
}

void TelnetObject::AppendVectorLine(XString& str, const float (&v)[3], uint32_t uColour)
{
    AppendVector(str, v, uColour);
    str += "\r\n";
}

void TelnetObject::AppendHomeCursor(XString& str)
{
    str += c_szHome;
}

void TelnetObject::AppendClearScreen(XString& str)
{
    static const char c_szSpaces[] = "                                                                                ";
    static_assert(sizeof(c_szSpaces) == 81);
    str += c_szHome;
    for (int i = 0; i < 25; ++i)
        AppendText(str, c_szSpaces, kReset);
}

void TelnetObject::AppendCursor(XString& str, uint32_t x, uint32_t y)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "\x1b[%u;%uH", y + 1, x + 1);
    str += sz;
}
