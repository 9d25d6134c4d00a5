// The remote profiling stream: once per pass of the main loop it serves an
// optional profiling client. It takes a new client from its listener, reads
// recording commands (32-bit little-endian: 0 stop, -1 record until told
// otherwise, n > 0 record n more frames) and, after each recorded frame,
// sends one packet describing the frame profiler's brackets and markers.
//
// Packet (little-endian, no padding): total length, frame duration in
// microseconds, bracket count B, marker count M, name count N; N name
// records (16-bit id, zero-terminated name); B brackets (32-bit start and
// end in microseconds from the frame start, 8-bit depth, 16-bit name id);
// M markers (32-bit time, 16-bit name id). Names are told apart by a 32-bit
// hash; names with equal hashes share an id.
//
// A client that does not take a packet within a short deadline is dropped
// rather than stalling the loop.
#pragma once

#include <cstdint>
#include <vector>

class IXConnection;
class XFrameProfiler;

class XProfileStream
{
public:
    static constexpr uint32_t kPacketBufferSize = 1048576;
    static constexpr uint32_t kSendMilliseconds = 100;
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kBracketRecordSize = 11;
    static constexpr uint32_t kMarkerRecordSize = 6;

    XProfileStream() = default;
    ~XProfileStream();
    XProfileStream(const XProfileStream&) = delete;
    XProfileStream& operator=(const XProfileStream&) = delete;

    // Holds the listener (null: the stream is off); releases the old one.
    void SetListener(IXConnection* pListener);
    IXConnection* GetListener() const { return m_pListener; }
    IXConnection* GetConnection() const { return m_pConnection; }
    int32_t GetFramesToSend() const { return m_nFramesToSend; }

    // One pass, after the frame: see the header comment.
    void Serve(XFrameProfiler* pProfiler);

    // The name hash: 5381, then h = (h * 33) ^ byte for each byte.
    static uint32_t HashName(const char* pszName);
    // Builds the packet of the profiler's last frame into the buffer; false
    // when it does not fit kPacketBufferSize.
    static bool BuildPacket(const XFrameProfiler& profiler, std::vector<uint8_t>* pPacket);

private:
    void StopRecording(XFrameProfiler* pProfiler);
    void DropConnection(XFrameProfiler* pProfiler);

    IXConnection* m_pListener = nullptr;
    IXConnection* m_pConnection = nullptr;
    int32_t m_nFramesToSend = 0;
    std::vector<uint8_t> m_Packet;
};
