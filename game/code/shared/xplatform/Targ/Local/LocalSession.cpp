/*
 * Runs one session between processes of this machine over a single loopback endpoint. Open builds
 * the pages a ConfabTarg starts from, to host or to join; Despatch turns incoming forms into
 * connections, reservations and the rival list; Pump hands each datagram to the socket of the port
 * it came from and then pumps the confab. Sockets, reservations and rivals last as long as the
 * session and go with Close, while the endpoint stays open for the next one. Connect and Pump do
 * nothing unless Open has made a confab.
 */
#include "xplatform/Targ/Local/LocalSession.h"

#include <algorithm>
#include <random>

#include "xbase/XDebug.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Local/SocketLocal.h"
#include "xplatform/Targ/LooperTarg.h"

namespace XPlatform
{
namespace
{
// A non-zero 64-bit code no other process is likely to draw.
uint64_t DrawCode()
{
    static std::random_device s_Device;
    uint64_t uCode = 0;
    // Zero stands for "no code" in the settings and in Open, so a zero draw is repeated.
    while (uCode == 0)
        uCode = uint64_t(s_Device()) << 32 | s_Device();
    return uCode;
}
} // namespace

// A device code of 0 in the settings asks for a drawn one. The endpoint is not opened here but by
// the first GetAddress.
LocalSession::LocalSession(CommonImpl& service, SwitchImpl* pSwitch, Script::Datum* pSocketSettings,
                           const LocalSessionSettings& settings)
    : m_Service(service), m_pSwitch(pSwitch), m_pSocketSettings(pSocketSettings), m_Settings(settings),
      m_DeviceCode(settings.uDeviceCode ? settings.uDeviceCode : DrawCode())
{
}

LocalSession::~LocalSession()
{
    Close();
}

// The port is the low 16 bits, and all bits above must equal the loopback address, so an address
// of another machine is refused. The port is written even when the answer is false.
bool LocalSession::UnpackAddress(uint64_t uAddress, uint16_t* puPort)
{
    *puPort = static_cast<uint16_t>(uAddress & 0xFFFF);
    return (uAddress >> 16) == kLoopbackIp && *puPort != 0;
}

uint64_t LocalSession::GetAddress()
{
    // The endpoint is tried once only: after a failure each later call returns 0 without another
    // attempt, and Open then answers that the confab failed.
    if (!m_Endpoint.IsOpen() && !m_bOpenTried)
    {
        m_bOpenTried = true;
        if (QOR_CHECK(m_Endpoint.Open(m_Settings.uPort), "the session endpoint opens on 127.0.0.1"))
            m_Endpoint.SetImpairment(m_Settings.impairment);
    }
    return m_Endpoint.IsOpen() ? PackAddress(m_Endpoint.GetPort()) : 0;
}

// Matches the exact form only; a form built on it does not count, unlike the "TargetMessage" test
// in Despatch.
bool LocalSession::IsForm(const DataPageImpl& page, const char* pszForm) const
{
    return page.GetFormCode() == HashName(pszForm);
}

void LocalSession::Open(const DataPageImpl& request, const std::vector<std::pair<uint64_t, std::string>>& gamers,
                        uint64_t uHostConfabCode)
{
    // The old session goes first, so an Open that fails further down leaves no session at all.
    Close();
    const uint64_t uAddress = GetAddress();
    Handle<DataPageImpl> where;
    Handle<DataPageImpl> match;
    // A match page that holds a "TargetConfabData" names the session to join; without one this
    // device hosts.
    if (request.GetPage("TargetMatchData", match) == kResult_Success && match)
        match->GetPage("TargetConfabData", where);
    uint64_t uConfabCode = 0;
    if (where)
        where->GetUint64("ConfabCode", uConfabCode);
    else
    {
        // No session named: this device hosts one.
        request.GetUint64("ConfabCode", uConfabCode);
        // The request's code comes first, then the caller's, and one is drawn only when both are
        // 0.
        if (uConfabCode == 0)
            uConfabCode = uHostConfabCode ? uHostConfabCode : DrawCode();
        where = m_Service.CreatePage("TargetConfabData");
        if (where)
        {
            where->MustSetUint64("ConfabCode", uConfabCode);
            where->MustSetUint64("ConfabAddr", uAddress);
        }
    }
    Handle<DataPageImpl> local = m_Service.CreatePage("ConfabData");
    Handle<DataPageImpl> own = m_Service.CreatePage("TargetConfabData");
    // Without an address of its own the device cannot be reached, so joining fails here just as
    // hosting does.
    if (!uAddress || !where || !QOR_CHECK(local && own, "DataForm != 0"))
    {
        if (m_pSwitch)
            m_pSwitch->AnswerMethods("ConfabStopRst", kResult_ConfabFailed);
        return;
    }
    // This page always carries this device's own address, while "where" names the host's; they
    // hold the same values when this device hosts.
    own->MustSetUint64("ConfabCode", uConfabCode);
    own->MustSetUint64("ConfabAddr", uAddress);
    bool bInvited = false;
    request.GetBool("UsingInvite", bInvited);
    HandleVector<ObjectImpl> rivals;
    for (const auto& [uCode, name] : gamers)
    {
        Handle<DataPageImpl> rival = m_Service.CreatePage("ConfabRival");
        // A page that cannot be made costs only this gamer its place in the list; the session
        // still starts.
        if (!QOR_CHECK(rival, "DataForm != 0"))
            continue;
        rival->MustSetUint64("RivalCode", uCode);
        rival->MustSetText("RivalName", name.c_str());
        rivals.PushBack(Handle<ObjectImpl>(std::move(rival)));
    }
    local->MustSetUint64("DeviceCode", m_DeviceCode);
    local->MustSetUint64("ConfabCode", uConfabCode);
    local->MustSetBool("Invited", bInvited);
    local->MustSetVector("ConfabRivalList", rivals);
    local->MustSetPage("TargetConfabData", own);
    m_Confab = new ConfabTarg(m_pSocketSettings, m_Service.GetDict().Get(), m_pSwitch, local, where);
}

void LocalSession::Close()
{
    m_Confab.Reset();
    m_Sockets.clear();
    m_Reserved.clear();
    m_Rivals.clear();
}

void LocalSession::Connect(uint64_t uAddress)
{
    uint16_t uPort = 0;
    // Addresses that arrive without a session are dropped, not kept for a later Open.
    if (!m_Confab || !UnpackAddress(uAddress, &uPort))
        return;
    auto it = m_Sockets.find(uPort);
    // One socket for each port: the same address may arrive more than once, and a repeat must not
    // open a second connection.
    if (it != m_Sockets.end())
        return;
    Handle<SocketTarg> socket;
    // The device's own address gets a looper, so its traffic to itself does not pass through the
    // endpoint.
    if (uAddress == GetAddress())
        socket = new LooperTarg;
    else
        socket = new SocketLocal(&m_Endpoint, uPort);
    m_Confab->InsertSocket(socket.Get());
    // Only a socket still pending after the insert is listed; any other result leaves the port
    // free for a later Connect.
    if (socket->GetResult() == kResult_Pending)
        m_Sockets[uPort] = socket;
}

void LocalSession::Pump()
{
    if (!m_Confab)
        return;
    // Sockets that stopped are forgotten, so that a peer may come again.
    for (auto it = m_Sockets.begin(); it != m_Sockets.end();)
    {
        const Result uResult = it->second->GetResult();
        it = uResult == kResult_Pending || uResult == kResult_Running ? std::next(it) : m_Sockets.erase(it);
    }
    if (m_Endpoint.IsOpen())
    {
        uint8_t aBuffer[XDatagramEndpoint::kMaxDatagram];
        uint16_t uFrom = 0;
        // Empties the endpoint on each pump; a size of 0 ends the loop.
        while (const uint32_t uSize = m_Endpoint.Receive(aBuffer, &uFrom))
        {
            if (!SocketLocal::IsSocketDatagram(aBuffer, uSize))
                continue;
            auto it = m_Sockets.find(uFrom);
            if (it == m_Sockets.end())
            {
                // A stranger's sync opens a connection; anything else from
                // a stranger is dropped.
                if (aBuffer[0] != kSocketKind_Sync || uFrom == m_Endpoint.GetPort())
                    continue;
                Handle<SocketTarg> socket(new SocketLocal(&m_Endpoint, uFrom));
                m_Confab->InsertSocket(socket.Get());
                // The same rule as in Connect: a socket that is not pending is not listed, and its
                // datagram is dropped.
                if (socket->GetResult() != kResult_Pending)
                    continue;
                it = m_Sockets.emplace(uFrom, socket).first;
            }
            // A sync that has just opened the socket is passed on to it too, so the opening
            // datagram is not lost.
            it->second->OnDataRecv(aBuffer, uSize, nullptr, 0);
        }
    }
    // Comes last, so the confab works on what the datagrams above brought in.
    m_Confab->Pump();
}

// True says that the form is dealt with here, even if nothing came of it, as for an address that
// Connect refuses.
bool LocalSession::Despatch(const Handle<DataPageImpl>& page)
{
    const DataPageImpl& p = *page;
    if (IsForm(p, "TargetConfabData"))
        Connect(p.MustGetUint64("ConfabAddr"));
    else if (IsForm(p, "ConfabData"))
    {
        Handle<DataPageImpl> where;
        uint64_t uAddress = 0;
        if (p.GetPage("TargetConfabData", where) == kResult_Success && where &&
            where->GetUint64("ConfabAddr", uAddress) == kResult_Success)
            Connect(uAddress);
    }
    else if (IsForm(p, "ConfabReservationReq"))
    {
        const uint64_t uRival = p.MustGetUint64("RivalCode");
        const bool bKnown = std::find(m_Reserved.begin(), m_Reserved.end(), uRival) != m_Reserved.end();
        // With no confab to give the answer, the request is used up and no place is taken.
        if (!m_Confab)
            return true;
        // A rival that already holds a place gets another yes without taking a second one. With a
        // limit of 4 and four places taken, a fifth code gets a no while the four still get a yes.
        if (bKnown || m_Reserved.size() < m_Settings.uMaxPlayers)
        {
            if (!bKnown)
                m_Reserved.push_back(uRival);
            m_Confab->RespondYes();
        }
        else
            m_Confab->RespondNo();
    }
    else if (IsForm(p, "ConfabReservationRst"))
    {
        // Frees the place for another rival; a code without a reservation changes nothing.
        const auto it = std::find(m_Reserved.begin(), m_Reserved.end(), p.MustGetUint64("RivalCode"));
        if (it != m_Reserved.end())
            m_Reserved.erase(it);
    }
    else if (IsForm(p, "TargetInsertRival"))
        m_Rivals.emplace_back(p.MustGetUint64("RivalCode"), p.MustGetUint64("DeviceCode"));
    else if (IsForm(p, "TargetRemoveRival"))
    {
        const uint64_t uRival = p.MustGetUint64("RivalCode");
        // Inserts do not look for a code already listed, so every entry with this code is removed,
        // not just the first.
        m_Rivals.erase(std::remove_if(m_Rivals.begin(), m_Rivals.end(), [&](const auto& r) { return r.first == uRival; }),
                       m_Rivals.end());
    }
    else if (const uint32_t uTarget = m_Service.GetDict() ? m_Service.GetDict()->GetCode("TargetMessage") : 0;
             uTarget != 0 && page->IsOfForm(uTarget))
        ++m_TargetMessages;
    else if (m_Confab && (IsForm(p, "ConfabMatchMessage") || IsForm(p, "ConfabRivalMessage") ||
                          IsForm(p, "ConfabLockReq") || IsForm(p, "ConfabRoamReq") || IsForm(p, "ConfabRivalKickReq")))
        m_Confab->Despatch(page);
    else
        return false;
    // Forms meant for the confab get here only while a session is open; without one they fall
    // through to false.
    return true;
}
} // namespace XPlatform
