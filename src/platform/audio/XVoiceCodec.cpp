/*
 * Carries voice through four parts: capture, encoding, decoding and rate conversion. XVoiceCapture
 * yields mono samples at 16,000 a second from a device or a WAV file, and XVoiceEncoder turns
 * frames of 320 of them into Opus packets. XVoiceDecoder turns packets back into samples, and the
 * two resamplers change the rate through SDL's audio stream, one for a finished buffer and one for
 * a running voice. Encoder, decoder and running resampler keep state between calls, so each needs
 * one voice's data in order.
 */
#include "platform/audio/XVoiceCodec.h"

#include <SDL.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/audio/XWaveFile.h"

namespace
{
// A WAV file for voice is a few seconds of speech or tone.
constexpr uint32_t kMaxWavBytes = 16u << 20;
// Silent samples that carry a resampled input's last samples out.
constexpr uint32_t kResamplePadding = 2048;
} // namespace

XVoiceEncoder::XVoiceEncoder()
{
    int nError = 0;
    m_pEncoder = opus_encoder_create(static_cast<opus_int32>(kRate), 1, OPUS_APPLICATION_VOIP, &nError);
    if (nError != OPUS_OK)
        m_pEncoder = nullptr;
    // At 24,000 bits a second and 50 frames a second, a packet comes to about 60 bytes.
    if (m_pEncoder)
        opus_encoder_ctl(m_pEncoder, OPUS_SET_BITRATE(24000));
}

XVoiceEncoder::~XVoiceEncoder()
{
    if (m_pEncoder)
        opus_encoder_destroy(m_pEncoder);
}

// Reads exactly kFrameSamples (320) samples, so a caller must gather a full frame first. Opus
// error codes are negative and come back as 0, the same answer as for a missing encoder.
uint32_t XVoiceEncoder::Encode(const int16_t* pFrame, uint8_t* pOut, uint32_t uRoom)
{
    if (!m_pEncoder || !pFrame || !pOut || uRoom == 0)
        return 0;
    const opus_int32 nBytes =
        opus_encode(m_pEncoder, pFrame, static_cast<int>(kFrameSamples), pOut, static_cast<opus_int32>(uRoom));
    return nBytes > 0 ? static_cast<uint32_t>(nBytes) : 0;
}

XVoiceDecoder::XVoiceDecoder()
{
    int nError = 0;
    m_pDecoder = opus_decoder_create(static_cast<opus_int32>(kRate), 1, &nError);
    if (nError != OPUS_OK)
        m_pDecoder = nullptr;
}

XVoiceDecoder::~XVoiceDecoder()
{
    if (m_pDecoder)
        opus_decoder_destroy(m_pDecoder);
}

int32_t XVoiceDecoder::Decode(const uint8_t* pPacket, uint32_t uSize, int16_t* pOut)
{
    // Opus takes a null packet as a lost one and fills the gap; here it is refused, so no
    // concealment takes place.
    if (!m_pDecoder || !pPacket || uSize == 0 || uSize > kMaxPacket || !pOut)
        return -1;
    // The packet's own word on how long it plays, checked before decoding.
    const int nSamples = opus_packet_get_nb_samples(pPacket, static_cast<opus_int32>(uSize),
                                                    static_cast<opus_int32>(kRate));
    // A malformed packet gives a negative count. The upper bound is 16,000 * 120 / 1000 = 1920
    // samples, the room pOut must have whatever the packet's size.
    if (nSamples <= 0 || nSamples > static_cast<int>(kMaxFrameSamples))
        return -1;
    const int n = opus_decode(m_pDecoder, pPacket, static_cast<opus_int32>(uSize), pOut,
                              static_cast<int>(kMaxFrameSamples), 0);
    return n > 0 ? n : -1;
}

bool XResampleVoice(const int16_t* pIn, uint32_t uCount, uint32_t uFromRate, uint32_t uToRate,
                    std::vector<int16_t>* pOut)
{
    pOut->clear();
    // Empty input succeeds with empty output before any stream is made.
    if (uCount == 0)
        return true;
    if (uFromRate == uToRate)
    {
        pOut->assign(pIn, pIn + uCount);
        return true;
    }
    SDL_AudioStream* pStream = SDL_NewAudioStream(AUDIO_S16SYS, 1, static_cast<int>(uFromRate), AUDIO_S16SYS, 1,
                                                  static_cast<int>(uToRate));
    if (!pStream)
        return false;
    // The stream keeps back the last samples its resampler has not passed
    // yet, flushing or not: silence after them brings them out, and the
    // answer is cut to the samples the input makes.
    static const int16_t c_aSilence[kResamplePadding] = {};
    // The chain stops at the first failure. The silence must follow the input and precede the
    // flush, or the input's last samples would stay in the resampler.
    bool bOk = SDL_AudioStreamPut(pStream, pIn, static_cast<int>(uCount * sizeof(int16_t))) == 0 &&
               SDL_AudioStreamPut(pStream, c_aSilence, static_cast<int>(sizeof(c_aSilence))) == 0 &&
               SDL_AudioStreamFlush(pStream) == 0;
    // The stream may hand its samples out over several gets.
    while (bOk)
    {
        const int nAvailable = SDL_AudioStreamAvailable(pStream);
        if (nAvailable <= 0)
            break;
        const size_t uOld = pOut->size();
        // The extra sample gives room for an odd byte count, which the division rounds down. The
        // second resize then cuts to what really arrived.
        pOut->resize(uOld + static_cast<size_t>(nAvailable) / sizeof(int16_t) + 1);
        const int nGot = SDL_AudioStreamGet(pStream, pOut->data() + uOld, nAvailable);
        bOk = nGot >= 0;
        pOut->resize(uOld + (bOk ? static_cast<size_t>(nGot) / sizeof(int16_t) : 0));
        if (nGot <= 0)
            break;
    }
    if (!bOk)
        pOut->clear();
    // 4,410 samples from 44,100 to 16,000 make 1,600; what lies beyond comes from the silence. The
    // product is taken in 64 bits, as 300,000 * 16,000 already exceeds 32.
    const size_t uMade = static_cast<size_t>(uint64_t(uCount) * uToRate / uFromRate);
    if (pOut->size() > uMade)
        pOut->resize(uMade);
    SDL_FreeAudioStream(pStream);
    return bOk;
}

XVoiceResampler::XVoiceResampler(uint32_t uFromRate, uint32_t uToRate)
    : m_pStream(SDL_NewAudioStream(AUDIO_S16SYS, 1, static_cast<int>(uFromRate), AUDIO_S16SYS, 1,
                                   static_cast<int>(uToRate)))
{
}

XVoiceResampler::~XVoiceResampler()
{
    if (m_pStream)
        SDL_FreeAudioStream(m_pStream);
}

// Appends to pOut and does not clear it, unlike XResampleVoice. Nothing is flushed, so the
// resampler's tail waits inside the stream for the next push. A count of 0 just collects what is
// ready.
bool XVoiceResampler::Push(const int16_t* pIn, uint32_t uCount, std::vector<int16_t>* pOut)
{
    if (!m_pStream)
        return false;
    if (uCount && SDL_AudioStreamPut(m_pStream, pIn, static_cast<int>(uCount * sizeof(int16_t))) != 0)
        return false;
    for (;;)
    {
        const int nAvailable = SDL_AudioStreamAvailable(m_pStream);
        if (nAvailable <= 0)
            return true;
        const size_t uOld = pOut->size();
        pOut->resize(uOld + static_cast<size_t>(nAvailable) / sizeof(int16_t) + 1);
        const int nGot = SDL_AudioStreamGet(m_pStream, pOut->data() + uOld, nAvailable);
        pOut->resize(uOld + (nGot > 0 ? static_cast<size_t>(nGot) / sizeof(int16_t) : 0));
        if (nGot < 0)
            return false;
        // Samples reported as available but not delivered would otherwise keep this loop running
        // forever.
        if (nGot == 0)
            return true;
    }
}

XVoiceCapture::XVoiceCapture(const std::string& wavFile) : m_File(wavFile) {}

XVoiceCapture::~XVoiceCapture()
{
    Stop();
}

bool XVoiceCapture::LoadFile()
{
    if (m_bFileLoaded)
        return !m_FileSamples.empty();
    // Set before the reading starts, so a failed load is remembered as well: later starts return
    // false without reading or logging again.
    m_bFileLoaded = true;
    std::ifstream in(m_File, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in)
    {
        in.seekg(0, std::ios::end);
        const std::streamoff nSize = in.tellg();
        in.seekg(0);
        // A failed tellg gives -1 and is caught here. An empty or oversized file leaves bytes
        // empty, which skips XReadWave below and keeps the default reason.
        if (nSize > 0 && nSize <= static_cast<std::streamoff>(kMaxWavBytes))
        {
            bytes.resize(static_cast<size_t>(nSize));
            in.read(reinterpret_cast<char*>(bytes.data()), nSize);
            if (!in)
                bytes.clear();
        }
    }
    XWaveSamples samples;
    const char* pszWhy = "it cannot be read whole";
    if (bytes.empty() || !XReadWave(bytes.data(), static_cast<uint32_t>(bytes.size()), &samples, &pszWhy))
    {
        std::fprintf(stderr, "the voice file %s is not used: %s\n", m_File.c_str(), pszWhy);
        return false;
    }
    // Mixed to mono, then to the capture rate.
    std::vector<int16_t> mono(samples.GetFrameCount());
    for (uint32_t f = 0; f < samples.GetFrameCount(); ++f)
    {
        float fSum = 0.0f;
        for (uint32_t c = 0; c < samples.uChannels; ++c)
            fSum += samples.Samples[size_t(f) * samples.uChannels + c];
        // The channels are averaged: 0.5 and -0.25 give 0.125, stored as 4096. XReadWave accepts
        // one or two channels, so the divisor is not zero, and the clamp keeps the scaled value
        // within 16 bits.
        const float fMono = std::clamp(fSum / static_cast<float>(samples.uChannels), -1.0f, 1.0f);
        mono[f] = static_cast<int16_t>(std::lround(fMono * 32767.0f));
    }
    if (!XResampleVoice(mono.data(), static_cast<uint32_t>(mono.size()), samples.uRate, kRate, &m_FileSamples))
        m_FileSamples.clear();
    return !m_FileSamples.empty();
}

bool XVoiceCapture::Start(uint64_t uNowMs)
{
    // A second start while running keeps the running clock and position.
    if (m_bRunning)
        return true;
    if (!m_File.empty())
    {
        if (!LoadFile())
            return false;
        // Each start plays the file from its beginning; the samples loaded earlier are used again.
        m_uStartMs = uNowMs;
        m_uFileTaken = 0;
        m_bRunning = true;
        return true;
    }
    // SDL counts subsystem starts, so the flag pairs one init with one quit in Stop. It stays set
    // when the device fails to open, and the next try goes straight to opening.
    if (!m_bAudioInit)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            if (!m_bToldFailure)
                std::fprintf(stderr, "no voice capture: %s\n", SDL_GetError());
            m_bToldFailure = true;
            return false;
        }
        m_bAudioInit = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 320;
    SDL_AudioSpec have{};
    // No callback is set, so SDL queues the recorded samples for Take. Allowing no changes makes
    // SDL convert to the wanted format whatever the hardware delivers.
    m_uDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (m_uDevice == 0)
    {
        if (!m_bToldFailure)
            std::fprintf(stderr, "no voice capture device: %s\n", SDL_GetError());
        m_bToldFailure = true;
        return false;
    }
    // SDL opens devices paused; without this call nothing would be recorded.
    SDL_PauseAudioDevice(m_uDevice, 0);
    m_bRunning = true;
    return true;
}

void XVoiceCapture::Stop()
{
    // The device is closed before its subsystem is released. Handle and flags are reset, so a
    // further call, such as the destructor's, does nothing.
    if (m_uDevice)
        SDL_CloseAudioDevice(m_uDevice);
    m_uDevice = 0;
    if (m_bAudioInit)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_bAudioInit = false;
    m_bRunning = false;
}

// For a file, uNowMs must come from the clock given to Start and must not run backwards, since the
// differences are unsigned. For a device it is not used.
uint32_t XVoiceCapture::Take(int16_t* pOut, uint32_t uMax, uint64_t uNowMs)
{
    if (!m_bRunning || uMax == 0)
        return 0;
    if (!m_File.empty())
    {
        // The file plays out at the capture rate from the start.
        const uint64_t uDue = std::min<uint64_t>((uNowMs - m_uStartMs) * kRate / 1000, m_FileSamples.size());
        // A reader that fell behind loses the oldest samples, as a device's
        // buffer would.
        if (uDue - m_uFileTaken > kMaxBacklog)
            m_uFileTaken = uDue - kMaxBacklog;
        // 100 ms after the start 1,600 samples are due. After 3 seconds unread 48,000 are due, and
        // reading resumes at 16,000. Past the file's end the count is 0 while the capture stays
        // running.
        const uint32_t uCount = static_cast<uint32_t>(std::min<uint64_t>(uDue - m_uFileTaken, uMax));
        std::copy_n(m_FileSamples.begin() + static_cast<std::ptrdiff_t>(m_uFileTaken), uCount, pOut);
        m_uFileTaken += uCount;
        return uCount;
    }
    const Uint32 uQueued = SDL_GetQueuedAudioSize(m_uDevice);
    // Cut to an even byte count so that no sample is split between two takes.
    const uint32_t uBytes = std::min<uint32_t>(uQueued, uMax * sizeof(int16_t)) & ~1u;
    return uBytes ? SDL_DequeueAudio(m_uDevice, pOut, uBytes) / sizeof(int16_t) : 0;
}
