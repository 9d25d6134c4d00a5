/*
 * Finds the samples in a RIFF WAVE file and turns them into floats from -1 to 1. A walk over the
 * chunks collects the format, checks it once the data chunk appears, and yields a layout with the
 * samples' offset and frame count. XReadWaveLayout does this from a file's first bytes alone,
 * leaving the caller to fetch the samples and pass them to XDecodeWaveFrames. XReadWave does both
 * steps on a file held whole in memory.
 */
#include "platform/audio/XWaveFile.h"

#include <cstring>

#include "xbase/XBoundedReader.h"

namespace
{
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Returns false so that a check can refuse in one statement. The reasons passed in are string
// literals, so callers may keep the pointer.
bool Refuse(const char** ppszError, const char* pszWhy)
{
    if (ppszError)
        *ppszError = pszWhy;
    return false;
}

// Builds values from single bytes, lowest first, so the result does not depend on the machine's
// byte order. Widths other than 8, 16 and 24 are read as 32, which relies on ReadLayout having
// checked uBits.
float ReadSample(const uint8_t* p, uint16_t uFormat, uint16_t uBits)
{
    switch (uBits)
    {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
        // about 0.992.
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    case 24:
    {
        // The three bytes go to the top of the word so that the shift back by 8 extends the sign:
        // FF FF FF becomes -1, not 16,777,215.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                         static_cast<uint32_t>(p[2]) << 24);
        return static_cast<float>(v >> 8) / 8388608.0f;
    }
    default:
    {
        uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (uFormat == kFormatFloat)
        {
            float f;
            std::memcpy(&f, &u, 4);
            // NaN and infinities from a damaged file must not reach the mix.
            if (!(f >= -1.0f))
                return f != f ? 0.0f : -1.0f;
            return f > 1.0f ? 1.0f : f;
        }
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
    }
    }
}
} // namespace

namespace
{
// Walks the chunks of a file of uFileSize bytes, of which the reader holds
// the first; the chunks before the samples must lie within the reader, the
// samples within the file.
bool ReadLayout(XBoundedReader& reader, uint32_t uHeadSize, uint32_t uFileSize, XWaveLayout* pOut,
                const char** ppszError)
{
    // Tags are compared as little-endian numbers: the letters "RIFF" read as 0x46464952.
    uint32_t uRiff = reader.U32();
    reader.U32(); // RIFF size: many writers get it wrong; the chunks decide
    uint32_t uWave = reader.U32();
    if (!reader.Ok() || uRiff != 0x46464952u || uWave != 0x45564157u)
        return Refuse(ppszError, "not a RIFF WAVE file");

    bool bHaveFormat = false;
    uint16_t uFormat = 0, uChannels = 0, uBits = 0, uBlockAlign = 0;
    uint32_t uRate = 0;
    while (reader.Has(8))
    {
        uint32_t uId = reader.U32();
        uint32_t uLength = reader.U32();
        const uint32_t uAt = static_cast<uint32_t>(reader.Position());
        if (uId == 0x61746164u) // "data"
        {
            if (!bHaveFormat)
                return Refuse(ppszError, "data before the format chunk");
            // Measured against the file and not the reader, as the samples may lie beyond the
            // bytes at hand. The subtraction cannot wrap because uAt is tested first, whereas a
            // sum of the two could.
            if (uAt > uFileSize || uLength > uFileSize - uAt)
                return Refuse(ppszError, "chunk runs past the end of the file");
            if (uFormat != kFormatPcm && uFormat != kFormatFloat)
                return Refuse(ppszError, "compressed sample format");
            if (uChannels < 1 || uChannels > 2)
                return Refuse(ppszError, "only one or two channels");
            if (uRate < kWaveMinRate || uRate > kWaveMaxRate)
                return Refuse(ppszError, "sample rate out of range");
            bool bBitsOk = uFormat == kFormatFloat ? uBits == 32
                                                   : (uBits == 8 || uBits == 16 || uBits == 24 || uBits == 32);
            // 16-bit stereo must have a block of 2 * 2 = 4 bytes. With the channel and bit checks
            // this also keeps uBlockAlign from being zero in the division below.
            if (!bBitsOk || uBlockAlign != uChannels * (uBits / 8))
                return Refuse(ppszError, "unsupported sample layout");
            // An incomplete last frame is dropped: 10 bytes in blocks of 4 give 2 frames.
            uint32_t uFrames = uLength / uBlockAlign;
            if (uFrames > kWaveMaxFrames)
                return Refuse(ppszError, "too many samples");
            pOut->uRate = uRate;
            pOut->uChannels = uChannels;
            pOut->uFormat = uFormat;
            pOut->uBits = uBits;
            pOut->uDataOffset = uAt;
            pOut->uFrames = uFrames;
            return true;
        }
        if (!reader.Has(uLength))
            return Refuse(ppszError, "chunk runs past the end of the file");
        // The format fields are read through a reader of their own, so a short chunk fails instead
        // of running into the next one. The outer reader moves on by the stated length however
        // much is used.
        XBoundedReader chunk(reader.Here(), uLength);
        reader.Skip(uLength);
        if (uLength & 1)
            reader.Skip(1); // chunks are padded to even sizes; a missing pad at the end is tolerated
        if (uId == 0x20746D66u) // "fmt "
        {
            uFormat = chunk.U16();
            uChannels = chunk.U16();
            uRate = chunk.U32();
            chunk.U32(); // bytes per second
            uBlockAlign = chunk.U16();
            uBits = chunk.U16();
            if (!chunk.Ok())
                return Refuse(ppszError, "format chunk too short");
            if (uFormat == kFormatExtensible)
            {
                uint16_t uExtra = chunk.U16();
                chunk.U16(); // valid bits
                chunk.U32(); // channel mask
                uint16_t uSubFormat = chunk.U16();
                if (!chunk.Ok() || uExtra < 22)
                    return Refuse(ppszError, "extensible format chunk too short");
                // The subformat identifier begins with the plain format code, so the checks at the
                // data chunk treat both kinds of header alike.
                uFormat = uSubFormat;
            }
            bHaveFormat = true;
        }
    }
    // Separates a head that was too short, where reading more may help, from a whole file that has
    // no data chunk.
    if (bHaveFormat && uFileSize > uHeadSize)
        return Refuse(ppszError, "the samples do not begin within the bytes read");
    return Refuse(ppszError, bHaveFormat ? "no data chunk" : "no format chunk");
}
} // namespace

bool XReadWaveLayout(const void* pHead, uint32_t nSize, uint32_t uFileSize, XWaveLayout* pOut,
                     const char** ppszError)
{
    // The head may be larger than the stated file size; bytes past that size are not looked at.
    const uint32_t uHead = nSize < uFileSize ? nSize : uFileSize;
    XBoundedReader reader(pHead, uHead);
    XWaveLayout layout;
    if (!ReadLayout(reader, uHead, uFileSize, &layout, ppszError))
        return false;
    *pOut = layout;
    return true;
}

// Checks no bounds: pData must point at the first frame wanted, not at the file's start, and hold
// nFrames * uChannels * uBits / 8 bytes. Channels stay interleaved, so pOut needs nFrames *
// uChannels floats.
void XDecodeWaveFrames(const XWaveLayout& layout, const uint8_t* pData, uint32_t nFrames, float* pOut)
{
    const uint32_t uBytes = layout.uBits / 8;
    const size_t uCount = static_cast<size_t>(nFrames) * layout.uChannels;
    for (size_t i = 0; i < uCount; ++i)
        pOut[i] = ReadSample(pData + i * uBytes, static_cast<uint16_t>(layout.uFormat),
                             static_cast<uint16_t>(layout.uBits));
}

bool XReadWave(const void* pData, uint32_t nSize, XWaveSamples* pOut, const char** ppszError)
{
    XBoundedReader reader(pData, nSize);
    XWaveLayout layout;
    // Head and file size are the same here, so the check on the data chunk also proves that the
    // samples lie within pData. A refusal leaves pOut as it was.
    if (!ReadLayout(reader, nSize, nSize, &layout, ppszError))
        return false;
    pOut->uRate = layout.uRate;
    pOut->uChannels = layout.uChannels;
    pOut->Samples.resize(static_cast<size_t>(layout.uFrames) * layout.uChannels);
    XDecodeWaveFrames(layout, static_cast<const uint8_t*>(pData) + layout.uDataOffset, layout.uFrames,
                      pOut->Samples.data());
    return true;
}
