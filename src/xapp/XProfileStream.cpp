#include "xapp/XProfileStream.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "net/IXConnection.h"
#include "xbase/Win32Timer.h"
#include "xbase/XFrameProfiler.h"

namespace
{
void Put(std::vector<uint8_t>& out, uint32_t v, uint32_t nBytes)
{
    for (uint32_t i = 0; i < nBytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Microseconds(int64_t nTicks, int64_t nFrameStart)
{
    int64_t nDelta = nTicks - nFrameStart;
    return nDelta > 0 ? QorTicksToMicroseconds(static_cast<uint64_t>(nDelta)) : 0;
}

// Names of one packet by hash, ids in order of first appearance.
class NameTable
{
public:
    uint16_t Id(const char* pszName)
    {
        uint32_t uHash = XProfileStream::HashName(pszName);
        for (size_t i = 0; i < m_Hashes.size(); ++i)
            if (m_Hashes[i] == uHash)
                return static_cast<uint16_t>(i);
        m_Hashes.push_back(uHash);
        m_Names.push_back(pszName ? pszName : "");
        return static_cast<uint16_t>(m_Names.size() - 1);
    }
    size_t Count() const { return m_Names.size(); }
    const char* Name(size_t i) const { return m_Names[i]; }

private:
    std::vector<uint32_t> m_Hashes;
    std::vector<const char*> m_Names;
};
} // namespace

XProfileStream::~XProfileStream()
{
    if (m_pConnection)
        m_pConnection->Release();
    if (m_pListener)
        m_pListener->Release();
}

void XProfileStream::SetListener(IXConnection* pListener)
{
    if (pListener)
        pListener->AddRef();
    if (m_pListener)
        m_pListener->Release();
    m_pListener = pListener;
}

uint32_t XProfileStream::HashName(const char* pszName)
{
    uint32_t h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName ? pszName : ""); *p; ++p)
        h = (h * 33) ^ *p;
    return h;
}

bool XProfileStream::BuildPacket(const XFrameProfiler& profiler, std::vector<uint8_t>* pPacket)
{
    const int64_t nStart = profiler.GetFrameStart();
    NameTable names;
    const uint32_t uBrackets = profiler.GetNumBrackets();
    const uint32_t uMarkers = profiler.GetNumEvents();
    std::vector<uint16_t> bracketIds(uBrackets), markerIds(uMarkers);
    for (uint32_t i = 0; i < uBrackets; ++i)
        bracketIds[i] = names.Id(profiler.GetBrackets()[i].m_pszName);
    for (uint32_t i = 0; i < uMarkers; ++i)
        markerIds[i] = names.Id(profiler.GetEvents()[i].m_pszName);
    if (names.Count() > 0x10000)
        return false;

    uint64_t uSize = kHeaderSize + uint64_t{kBracketRecordSize} * uBrackets + uint64_t{kMarkerRecordSize} * uMarkers;
    for (size_t i = 0; i < names.Count(); ++i)
        uSize += 2 + std::strlen(names.Name(i)) + 1;
    if (uSize > kPacketBufferSize)
        return false;

    std::vector<uint8_t>& out = *pPacket;
    out.clear();
    out.reserve(static_cast<size_t>(uSize));
    Put(out, static_cast<uint32_t>(uSize), 4);
    Put(out, Microseconds(profiler.GetFrameEnd(), nStart), 4);
    Put(out, uBrackets, 4);
    Put(out, uMarkers, 4);
    Put(out, static_cast<uint32_t>(names.Count()), 4);
    for (size_t i = 0; i < names.Count(); ++i)
    {
        Put(out, static_cast<uint32_t>(i), 2);
        const char* pszName = names.Name(i);
        out.insert(out.end(), pszName, pszName + std::strlen(pszName) + 1);
    }
    for (uint32_t i = 0; i < uBrackets; ++i)
    {
        const XFrameProfiler::Bracket& b = profiler.GetBrackets()[i];
        Put(out, Microseconds(b.m_Start, nStart), 4);
        Put(out, Microseconds(b.m_End, nStart), 4);
        Put(out, b.m_uDepth, 1);
        Put(out, bracketIds[i], 2);
    }
    for (uint32_t i = 0; i < uMarkers; ++i)
    {
        const XFrameProfiler::Event& e = profiler.GetEvents()[i];
        Put(out, Microseconds(e.m_Time, nStart), 4);
        Put(out, markerIds[i], 2);
    }
    return true;
}

void XProfileStream::StopRecording(XFrameProfiler* pProfiler)
{
    if (m_nFramesToSend != 0 && pProfiler)
        pProfiler->EnableProfiling(false);
    m_nFramesToSend = 0;
}

void XProfileStream::DropConnection(XFrameProfiler* pProfiler)
{
    StopRecording(pProfiler);
    if (m_pConnection)
        m_pConnection->Release();
    m_pConnection = nullptr;
}

void XProfileStream::Serve(XFrameProfiler* pProfiler)
{
    if (!m_pListener)
        return;
    IXConnection* pNew = nullptr;
    if (XSUCCEEDED(m_pListener->Accept(&pNew)) && pNew)
    {
        if (m_pConnection)
            m_pConnection->Release();
        m_pConnection = pNew;
    }
    if (!m_pConnection)
        return;

    switch (m_pConnection->GetConnected())
    {
    case IXConnection::kListening:
    case IXConnection::kDisconnected:
        DropConnection(pProfiler);
        return;
    case IXConnection::kConnecting:
        return;
    case IXConnection::kClosing:
        StopRecording(pProfiler);
        return;
    default:
        break;
    }

    if (m_pConnection->GetAvailable() >= 4)
    {
        uint8_t a[4] = {};
        uint32_t nRead = 0;
        m_pConnection->Read(a, 4, &nRead);
        int32_t nCommand = static_cast<int32_t>(static_cast<uint32_t>(a[0]) | static_cast<uint32_t>(a[1]) << 8 |
                                                static_cast<uint32_t>(a[2]) << 16 | static_cast<uint32_t>(a[3]) << 24);
        bool bWasRecording = m_nFramesToSend != 0;
        if (nCommand == 0)
        {
            StopRecording(pProfiler);
            return;
        }
        if (nCommand == -1)
        {
            m_nFramesToSend = -1;
            if (!bWasRecording)
            {
                // This frame was not recorded: the next one is the first.
                if (pProfiler)
                    pProfiler->EnableProfiling(true);
                return;
            }
        }
        else if (nCommand > 0 && m_nFramesToSend != -1)
        {
            m_nFramesToSend = static_cast<int32_t>(
                std::min<int64_t>(int64_t{m_nFramesToSend} + nCommand, INT32_MAX));
            if (!bWasRecording)
            {
                if (pProfiler)
                    pProfiler->EnableProfiling(true);
                return;
            }
        }
    }

    if (m_nFramesToSend == 0 || !pProfiler)
        return;
    bool bLast = false;
    if (m_nFramesToSend > 0 && --m_nFramesToSend == 0)
        bLast = true;

    if (!BuildPacket(*pProfiler, &m_Packet))
    {
        // Too large for the packet buffer: recording stops, nothing is sent.
        m_nFramesToSend = 1;
        StopRecording(pProfiler);
        return;
    }
    if (bLast)
        pProfiler->EnableProfiling(false);

    // The unsent part goes until the deadline; a client that takes less
    // than a whole packet in time is dropped, since the stream would lose
    // its packet boundaries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendMilliseconds);
    size_t nSent = 0;
    while (nSent < m_Packet.size())
    {
        uint32_t nWritten = 0;
        if (XFAILED(m_pConnection->Write(m_Packet.data() + nSent, static_cast<uint32_t>(m_Packet.size() - nSent),
                                          &nWritten)))
            break;
        nSent += nWritten;
        if (nSent < m_Packet.size())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (nSent < m_Packet.size())
        DropConnection(pProfiler);
}
