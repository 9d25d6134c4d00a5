// Voice between players: capture at 16,000 samples a second, mono (from
// SDL's audio capture device, or from a WAV file for tests), coded with
// libopus for speech (VoIP, 20 ms frames), and decoded back, resampled
// through SDL's audio stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

class XVoiceEncoder
{
public:
    static constexpr uint32_t kRate = 16000;
    // Samples of one 20 ms frame.
    static constexpr uint32_t kFrameSamples = kRate / 50;

    XVoiceEncoder();
    ~XVoiceEncoder();
    XVoiceEncoder(const XVoiceEncoder&) = delete;
    XVoiceEncoder& operator=(const XVoiceEncoder&) = delete;

    bool IsOpen() const { return m_pEncoder != nullptr; }
    // One frame of kFrameSamples samples into at most uRoom bytes: the
    // packet's length, or 0 when it could not be coded.
    uint32_t Encode(const int16_t* pFrame, uint8_t* pOut, uint32_t uRoom);

private:
    OpusEncoder* m_pEncoder = nullptr;
};

class XVoiceDecoder
{
public:
    static constexpr uint32_t kRate = XVoiceEncoder::kRate;
    // The longest packet a coder makes, and the most samples one decodes
    // to (120 ms).
    static constexpr uint32_t kMaxPacket = 1275;
    static constexpr uint32_t kMaxFrameSamples = kRate * 120 / 1000;

    XVoiceDecoder();
    ~XVoiceDecoder();
    XVoiceDecoder(const XVoiceDecoder&) = delete;
    XVoiceDecoder& operator=(const XVoiceDecoder&) = delete;

    bool IsOpen() const { return m_pDecoder != nullptr; }
    // One packet into at most kMaxFrameSamples samples: their count, or -1
    // for a packet that does not decode.
    int32_t Decode(const uint8_t* pPacket, uint32_t uSize, int16_t* pOut);

private:
    OpusDecoder* m_pDecoder = nullptr;
};

// 16-bit mono samples from one rate to another through SDL's audio
// stream; false when the stream cannot be made.
bool XResampleVoice(const int16_t* pIn, uint32_t uCount, uint32_t uFromRate, uint32_t uToRate,
                    std::vector<int16_t>* pOut);

// A running resampler of 16-bit mono samples: what goes in comes out at
// the other rate, with the resampler's few milliseconds of delay, so that
// pieces of one voice join without a seam.
class XVoiceResampler
{
public:
    XVoiceResampler(uint32_t uFromRate, uint32_t uToRate);
    ~XVoiceResampler();
    XVoiceResampler(const XVoiceResampler&) = delete;
    XVoiceResampler& operator=(const XVoiceResampler&) = delete;

    bool IsOpen() const { return m_pStream != nullptr; }
    // Appends the samples that have come out; false when the stream failed.
    bool Push(const int16_t* pIn, uint32_t uCount, std::vector<int16_t>* pOut);

private:
    struct _SDL_AudioStream* m_pStream = nullptr;
};

// Where the voice comes from while it is recorded: the default capture
// device, or a WAV file played out at the pace of the clock (its samples
// mixed to mono and resampled to kRate), which gives the same samples on
// every run.
class XVoiceCapture
{
public:
    static constexpr uint32_t kRate = XVoiceEncoder::kRate;
    // Samples kept while nobody reads (two seconds); older ones go.
    static constexpr uint32_t kMaxBacklog = kRate * 2;

    // An empty file name: the capture device.
    explicit XVoiceCapture(const std::string& wavFile);
    ~XVoiceCapture();
    XVoiceCapture(const XVoiceCapture&) = delete;
    XVoiceCapture& operator=(const XVoiceCapture&) = delete;

    // False (logged once) when no capture device opens or the file cannot
    // be read.
    bool Start(uint64_t uNowMs);
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // The samples captured since the last take, at most uMax.
    uint32_t Take(int16_t* pOut, uint32_t uMax, uint64_t uNowMs);

private:
    bool LoadFile();

    std::string m_File;
    bool m_bRunning = false;
    bool m_bToldFailure = false;
    // The file's samples and how far they have been played out.
    std::vector<int16_t> m_FileSamples;
    bool m_bFileLoaded = false;
    uint64_t m_uStartMs = 0;
    uint64_t m_uFileTaken = 0;
    // The capture device.
    uint32_t m_uDevice = 0;
    bool m_bAudioInit = false;
};
