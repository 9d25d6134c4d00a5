#include "xplatform/Targ/Mswin/Steam/SteamVoice.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/XVoiceCodec.h"
#include "platform/online/XServiceConnection.h"

namespace Steam
{
VoiceClient::VoiceClient(const std::string& wavFile)
    : m_Capture(std::make_unique<XVoiceCapture>(wavFile)), m_Encoder(std::make_unique<XVoiceEncoder>()),
      m_Decoder(std::make_unique<XVoiceDecoder>())
{
}

VoiceClient::~VoiceClient() = default;


void VoiceClient::Start()
{
    if (m_bRecording)
        return;
    m_Pcm.clear();
    m_Pending.clear();
    m_bRecording = m_Capture->Start(XServiceConnection::NowMs());
}

void VoiceClient::Stop()
{
    m_Capture->Stop();
    m_bRecording = false;
    m_Pcm.clear();
    m_Pending.clear();
}

int32_t VoiceClient::GetVoice(void* pDest, uint32_t uDestSize, uint32_t* puWritten)
{
    if (puWritten)
        *puWritten = 0;
    if (!m_bRecording || !m_Encoder->IsOpen())
        return k_EVoiceResultNotRecording;
    int16_t aTaken[XVoiceCapture::kMaxBacklog];
    const uint32_t uTaken = m_Capture->Take(aTaken, XVoiceCapture::kMaxBacklog, XServiceConnection::NowMs());
    m_Pcm.insert(m_Pcm.end(), aTaken, aTaken + uTaken);
    if (m_Pcm.size() > XVoiceCapture::kMaxBacklog)
        m_Pcm.erase(m_Pcm.begin(), m_Pcm.end() - XVoiceCapture::kMaxBacklog);
    auto* pOut = static_cast<uint8_t*>(pDest);
    uint32_t uUsed = 0;
    size_t uConsumed = 0;
    for (;;)
    {
        if (m_Pending.empty())
        {
            if (m_Pcm.size() - uConsumed < XVoiceEncoder::kFrameSamples)
                break;
            uint8_t aFrame[XVoiceDecoder::kMaxPacket];
            const uint32_t uBytes = m_Encoder->Encode(m_Pcm.data() + uConsumed, aFrame, sizeof(aFrame));
            uConsumed += XVoiceEncoder::kFrameSamples;
            if (uBytes == 0)
                continue;
            m_Pending.assign(aFrame, aFrame + uBytes);
        }
        if (uUsed + kLengthBytes + m_Pending.size() > uDestSize || !pOut)
            break;
        pOut[uUsed] = static_cast<uint8_t>(m_Pending.size());
        pOut[uUsed + 1] = static_cast<uint8_t>(m_Pending.size() >> 8);
        std::memcpy(pOut + uUsed + kLengthBytes, m_Pending.data(), m_Pending.size());
        uUsed += kLengthBytes + static_cast<uint32_t>(m_Pending.size());
        m_Pending.clear();
    }
    m_Pcm.erase(m_Pcm.begin(), m_Pcm.begin() + static_cast<std::ptrdiff_t>(uConsumed));
    if (puWritten)
        *puWritten = uUsed;
    return uUsed ? k_EVoiceResultOK : k_EVoiceResultNoData;
}

int32_t VoiceClient::Decompress(const void* pCompressed, uint32_t uCompressed, void* pDest, uint32_t uDestSize,
                                uint32_t* puWritten, uint32_t uSampleRate)
{
    if (puWritten)
        *puWritten = 0;
    if (!pCompressed || uCompressed == 0 || uSampleRate < 8000 || uSampleRate > 48000)
        return k_EVoiceResultNoData;
    if (!m_Decoder->IsOpen())
        return k_EVoiceResultDataCorrupted;
    // Every frame's length is checked before anything is decoded.
    const auto* pBytes = static_cast<const uint8_t*>(pCompressed);
    for (uint32_t uAt = 0; uAt < uCompressed;)
    {
        if (uCompressed - uAt < kLengthBytes)
            return k_EVoiceResultDataCorrupted;
        const uint32_t uLength = pBytes[uAt] | uint32_t(pBytes[uAt + 1]) << 8;
        uAt += kLengthBytes;
        if (uLength == 0 || uLength > uCompressed - uAt || uLength > XVoiceDecoder::kMaxPacket)
            return k_EVoiceResultDataCorrupted;
        uAt += uLength;
    }
    std::vector<int16_t> pcm;
    int16_t aFrame[XVoiceDecoder::kMaxFrameSamples];
    for (uint32_t uAt = 0; uAt < uCompressed;)
    {
        const uint32_t uLength = pBytes[uAt] | uint32_t(pBytes[uAt + 1]) << 8;
        const int32_t nSamples = m_Decoder->Decode(pBytes + uAt + kLengthBytes, uLength, aFrame);
        if (nSamples < 0)
            return k_EVoiceResultDataCorrupted;
        pcm.insert(pcm.end(), aFrame, aFrame + nSamples);
        uAt += kLengthBytes + uLength;
        // What the caller's room cannot take is not decoded further.
        if (uint64_t(pcm.size()) * uSampleRate / XVoiceDecoder::kRate * sizeof(int16_t) > uint64_t(uDestSize) + 64)
            return k_EVoiceResultBufferTooSmall;
    }
    if (!m_Resampler || m_uResampleRate != uSampleRate)
    {
        m_Resampler = std::make_unique<XVoiceResampler>(XVoiceDecoder::kRate, uSampleRate);
        m_uResampleRate = uSampleRate;
    }
    std::vector<int16_t> out;
    if (!m_Resampler->Push(pcm.data(), static_cast<uint32_t>(pcm.size()), &out))
        return k_EVoiceResultDataCorrupted;
    const uint64_t uBytes = uint64_t(out.size()) * sizeof(int16_t);
    if (uBytes > uDestSize || !pDest)
        return k_EVoiceResultBufferTooSmall;
    if (uBytes)
        std::memcpy(pDest, out.data(), static_cast<size_t>(uBytes));
    if (puWritten)
        *puWritten = static_cast<uint32_t>(uBytes);
    return k_EVoiceResultOK;
}
} // namespace Steam
