// Streams the engine's event log live to a viewer over a local stream
// socket in the user's runtime folder (mode 0600). Events are packed into
// length-prefixed packets; each event name travels once, the first time its
// id is used.
//
// Packet (little-endian): 32-bit count of the bytes that follow, 32-bit
// record count, then records: a name definition is 0xFF 0xFF, an 8-bit
// length and the name's bytes (it names the next id: 0, 1, 2, ...); an event
// is a 16-bit id, a 16-bit data length and the data.
//
// Events are batched: a packet goes out when MaxSendInterval ms have passed,
// MaxPacketSize records are held or the buffer is nearly full. A viewer that
// stops reading is dropped after a deadline rather than stalling the game.
#pragma once

#include <cstdint>

#include "xbase/QorObject.h"
#include "xbase/XEventLog.h"

inline constexpr GUID CLSID_XEventLogPipeConnection = {0x0BDA87EB, 0xD4EA, 0x4D18, {0xB3, 0x15, 0xA9, 0xAB, 0x7F, 0xFF, 0x83, 0xD7}};
inline constexpr GUID IID_IXEventLogPipeConnection = {0x8DD66C70, 0xD4EA, 0x436C, {0xA8, 0xA9, 0x4B, 0x7E, 0x6E, 0x1E, 0x61, 0xA2}};

class IXEventLogPipeConnection : public IXUnknown
{
public:
    // Creates the socket and, from then on, takes the event log's events.
    // 0 when waiting for a viewer, 1 when the socket could not be made,
    // E_FAIL on a bad name.
    virtual HRESULT Open(const char* pszName, bool bWaitForClient) = 0;
    // Sends what is pending and closes; 1 when nothing was open.
    virtual HRESULT Close() = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXEventLogPipeConnection, IID_IXEventLogPipeConnection);

class XEventLogPipeConnection : public QorObject<IXEventLogPipeConnection, QOR::OnHeap>, public IXLogEventCallback
{
    QOR_DECLARE_CLASS(XEventLogPipeConnection)
    QOR_BEGIN_INTERFACE_MAP(XEventLogPipeConnection)
        QOR_INTERFACE_ENTRY(IXEventLogPipeConnection)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kNameLength = 80;
    static constexpr uint32_t kConnectWaitMilliseconds = 20000;
    // How long one packet may take to reach a viewer before it is dropped.
    static constexpr uint32_t kSendMilliseconds = 1000;

    XEventLogPipeConnection();
    ~XEventLogPipeConnection() override;

    HRESULT Open(const char* pszName, bool bWaitForClient) override;
    HRESULT Close() override;
    void OnLogEvent(uint32_t uToken, const void* pPayload, uint32_t uSize) override;

    // The path of the socket made for a name: the runtime folder
    // ($XDG_RUNTIME_DIR, else a private folder under /tmp) and the name.
    // False for a name that is empty, too long or not a plain file name.
    static bool MakeSocketPath(const char* pszName, char (&szPath)[108]);

    bool IsConnected();
    uint32_t GetMaxPacketSize() const { return m_uMaxPacketSize; }
    uint32_t GetBufferSize() const { return m_uBufferSize; }

private:
    // Sends the packet when one of the batching limits is reached (or at
    // once with bForce) and a viewer is there.
    void Flush(bool bForce);
    bool AppendName(const char* pszName);
    bool Fits(uint32_t nBytes) const { return m_uPacketLength + nBytes <= m_uBufferSize; }
    void DropViewer();

    uint32_t m_uNamesSent = 0;
    int m_nListenSocket = -1;
    int m_nClientSocket = -1;
    bool m_bWaitForClient = false;
    bool m_bConnected = false;
    uint8_t* m_pPacket = nullptr;
    uint32_t m_uPacketLength = 8;
    uint32_t m_uMaxPacketSize = 100;
    uint32_t m_uRecordCount = 0;
    uint32_t m_uLastSend = 0;
    uint32_t m_uMaxSendInterval = 1000;
    uint32_t m_uBufferSize = 51200;
    char m_szPath[108] = {};
};
