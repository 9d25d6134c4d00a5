// The voice part of our client: recording from the capture device (or the
// target file's WAV file), coded as 20 ms frames of speech at 16,000
// samples a second, and decoding what peers send.
//
// GetVoice gives whole frames, each after its 2-byte length
// (little-endian), as many as fit the caller's room; the rest waits for
// the next call. DecompressVoice reads frames of that form: every length
// is checked against the bytes left and the longest packet the coder makes
// before anything is decoded, and the samples come out as 16-bit mono at
// the rate asked for. The decoder and the resampler run on from one call
// to the next, so the pieces of a voice join without a seam (one set for
// every speaker, as the call names none).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XVoiceCapture;
class XVoiceDecoder;
class XVoiceEncoder;
class XVoiceResampler;

namespace Steam
{
// The voice calls' answers.
enum EVoiceResult : int32_t
{
    k_EVoiceResultOK = 0,
    k_EVoiceResultNoData = 1,
    k_EVoiceResultNotRecording = 2,
    k_EVoiceResultBufferTooSmall = 4,
    k_EVoiceResultDataCorrupted = 5,
};

class VoiceClient
{
public:
    static constexpr uint32_t kLengthBytes = 2;

    explicit VoiceClient(const std::string& wavFile);
    ~VoiceClient();
    VoiceClient(const VoiceClient&) = delete;
    VoiceClient& operator=(const VoiceClient&) = delete;

    void Start();
    void Stop();
    bool IsRecording() const { return m_bRecording; }
    int32_t GetVoice(void* pDest, uint32_t uDestSize, uint32_t* puWritten);
    // Needs no recording: any process may decode.
    int32_t Decompress(const void* pCompressed, uint32_t uCompressed, void* pDest, uint32_t uDestSize,
                       uint32_t* puWritten, uint32_t uSampleRate);

private:
    std::unique_ptr<XVoiceCapture> m_Capture;
    std::unique_ptr<XVoiceEncoder> m_Encoder;
    std::unique_ptr<XVoiceDecoder> m_Decoder;
    std::unique_ptr<XVoiceResampler> m_Resampler;
    uint32_t m_uResampleRate = 0;
    bool m_bRecording = false;
    std::vector<int16_t> m_Pcm;
    // A coded frame that did not fit the last call's room.
    std::vector<uint8_t> m_Pending;
};
} // namespace Steam
