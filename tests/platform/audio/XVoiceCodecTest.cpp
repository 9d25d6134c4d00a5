// Voice through its coder: a tone coded in 20 ms frames and decoded keeps
// its pitch and level; resampling keeps them too; a damaged packet does
// not decode; the WAV capture plays its file out at the clock's pace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/XVoiceCodec.h"
#include "support/TempDir.h"

namespace
{
// dAmplitude is a share of full scale and must stay within 0 to 1, or the cast to int16_t
// overflows: 0.5 peaks near 16383. Starting the product with a double keeps i / uRate from being
// cut to a whole number.
std::vector<int16_t> Tone(uint32_t uRate, double dHz, uint32_t uCount, double dAmplitude)
{
    std::vector<int16_t> samples(uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        samples[i] = static_cast<int16_t>(32767.0 * dAmplitude * std::sin(2.0 * M_PI * dHz * i / uRate));
    return samples;
}

// An empty range gives 0 rather than a division by zero. The sum is kept in a double because
// squares of 16-bit samples soon outgrow 32 bits.
double Rms(const int16_t* p, size_t n)
{
    double dSum = 0.0;
    for (size_t i = 0; i < n; ++i)
        dSum += double(p[i]) * p[i];
    return n ? std::sqrt(dSum / n) : 0.0;
}

// Zero crossings per second, halved: the pitch of a pure tone.
double Pitch(const int16_t* p, size_t n, double dRate)
{
    uint32_t uCrossings = 0;
    // A sample of exactly 0 counts as positive, so passing through it is one crossing, not two.
    for (size_t i = 1; i < n; ++i)
        uCrossings += (p[i - 1] < 0) != (p[i] < 0) ? 1 : 0;
    // n / dRate is the length in seconds, so n must not be 0. Over 12,800 samples at 16,000 a
    // second (0.8 s), 704 crossings give 704 / 2 / 0.8 = 440 Hz, and one crossing more or less
    // shifts that by 0.625 Hz.
    return uCrossings / 2.0 / (n / dRate);
}
} // namespace

TEST(XVoiceCodec, AToneCodedInFramesKeepsItsPitchAndLevel)
{
    XVoiceEncoder encoder;
    XVoiceDecoder decoder;
    ASSERT_TRUE(encoder.IsOpen());
    ASSERT_TRUE(decoder.IsOpen());
    const std::vector<int16_t> tone = Tone(16000, 440.0, 16000, 0.5);
    std::vector<int16_t> decoded;
    for (uint32_t at = 0; at + XVoiceEncoder::kFrameSamples <= tone.size(); at += XVoiceEncoder::kFrameSamples)
    {
        uint8_t aPacket[XVoiceDecoder::kMaxPacket];
        const uint32_t uBytes = encoder.Encode(tone.data() + at, aPacket, sizeof(aPacket));
        ASSERT_GT(uBytes, 0u);
        int16_t aFrame[XVoiceDecoder::kMaxFrameSamples];
        const int32_t n = decoder.Decode(aPacket, uBytes, aFrame);
        // Stops the test before the insert below: a result of -1 would make a range that ends
        // before it begins.
        ASSERT_EQ(n, static_cast<int32_t>(XVoiceEncoder::kFrameSamples));
        decoded.insert(decoded.end(), aFrame, aFrame + n);
    }
    // Leaves out 0.1 s at each end, where the coder may still be settling. Level and pitch don't
    // depend on phase, so a delay through the coder does no harm, as it would if samples were
    // compared one by one.
    const size_t uSkip = 1600;
    const double dIn = Rms(tone.data() + uSkip, tone.size() - 2 * uSkip);
    const double dOut = Rms(decoded.data() + uSkip, decoded.size() - 2 * uSkip);
    // 1.5 dB either way lets the level ratio lie between about 0.84 and 1.19.
    EXPECT_NEAR(20.0 * std::log10(dOut / dIn), 0.0, 1.5);
    EXPECT_NEAR(Pitch(decoded.data() + uSkip, decoded.size() - 2 * uSkip, 16000.0), 440.0, 5.0);

    std::vector<int16_t> resampled;
    ASSERT_TRUE(XResampleVoice(decoded.data(), static_cast<uint32_t>(decoded.size()), 16000, 11025, &resampled));
    EXPECT_NEAR(static_cast<double>(resampled.size()), decoded.size() * 11025.0 / 16000.0, 64.0);
    // About 0.1 s again, now at 11,025 samples a second. The level is still held against the
    // original tone, so coder and resampler share the one 1.5 dB allowance.
    const size_t uSkip2 = 1100;
    EXPECT_NEAR(20.0 * std::log10(Rms(resampled.data() + uSkip2, resampled.size() - 2 * uSkip2) / dIn), 0.0, 1.5);
    EXPECT_NEAR(Pitch(resampled.data() + uSkip2, resampled.size() - 2 * uSkip2, 11025.0), 440.0, 5.0);

    // Damaged packets: empty, too long, or not a packet at all.
    int16_t aFrame[XVoiceDecoder::kMaxFrameSamples];
    const uint8_t aJunk[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decoder.Decode(aJunk, 0, aFrame), -1);
    std::vector<uint8_t> huge(XVoiceDecoder::kMaxPacket + 1, 0x12);
    EXPECT_EQ(decoder.Decode(huge.data(), static_cast<uint32_t>(huge.size()), aFrame), -1);
    EXPECT_EQ(decoder.Decode(aJunk, sizeof(aJunk), aFrame), -1);
}

TEST(XVoiceCodec, AWavCapturePlaysItsFileOutAtTheClocksPace)
{
    TempDir dir;
    const std::string file = (dir.Path() / "voice.wav").string();
    // One second at 8,000 samples a second, 16-bit mono.
    const std::vector<int16_t> tone = Tone(8000, 200.0, 8000, 0.25);
    // The four zeros after RIFF hold the place of a size that is filled in once the samples are
    // appended.
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                  1,   0,   1,   0,   0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    const uint32_t uData = static_cast<uint32_t>(tone.size() * 2);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(uData >> (8 * i)));
    for (int16_t v : tone)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        // Low byte first, as WAV wants: -2 is 0xFFFE and is written FE FF.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    // The RIFF size leaves out its own first 8 bytes: 44 of header and 16,000 of samples give
    // 16,036.
    const uint32_t uRiff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(uRiff >> (8 * i));
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the capture opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    XVoiceCapture capture(file);
    // The clock is whatever the caller passes, in milliseconds, so the test moves time on without
    // waiting.
    ASSERT_TRUE(capture.Start(1000));
    std::vector<int16_t> got(XVoiceCapture::kRate * 2);
    // 250 ms in: a quarter of the file, at the capture rate.
    EXPECT_EQ(capture.Take(got.data(), static_cast<uint32_t>(got.size()), 1250), XVoiceCapture::kRate / 4);
    EXPECT_EQ(capture.Take(got.data(), static_cast<uint32_t>(got.size()), 1250), 0u);
    // Long after its end: the rest of it, once.
    const uint32_t uRest = capture.Take(got.data(), static_cast<uint32_t>(got.size()), 9000);
    EXPECT_NEAR(static_cast<double>(uRest), XVoiceCapture::kRate * 3 / 4.0, 40.0);
    EXPECT_EQ(capture.Take(got.data(), static_cast<uint32_t>(got.size()), 9500), 0u);

    XVoiceCapture missing((dir.Path() / "none.wav").string());
    EXPECT_FALSE(missing.Start(0));
}
