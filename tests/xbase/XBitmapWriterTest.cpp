/*
 * Feeds small images to QorWriteBitmap and compares the bytes that come out with the BMP layout
 * worked out by hand. TestImage owns the pixels and describes them through a view, and MemorySink
 * records the bytes and the size of each write and can fail at a chosen one. The write order of
 * file header, info header, palette entries and rows matters, because the failure tests pick their
 * write by its index. The last test hands finished files to ImageMagick for an independent
 * reading, and is skipped where that is not installed.
 */
#include "xbase/XBitmapWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "xbase/IXStream.h"
#include "xbase/QorPtr.h"
#include "xbase/XMemStorage.h"

namespace
{
// A stream that collects the bytes and the size of every write; it can fail
// the n-th write, or take only part of it while reporting success.
class MemorySink : public IXStream
{
public:
    // Writes are numbered from 0, so the default of -1 matches none. A failing hrFail makes the
    // chosen write return that code, while a success code turns it into a short write.
    explicit MemorySink(int nFailAt = -1, HRESULT hrFail = E_FAIL) : m_nFailAt(nFailAt), m_hrFail(hrFail) {}

    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // References are not counted, since the sinks live on the stack of each test.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Read(void*, uint32_t, uint32_t* pnRead) override
    {
        if (pnRead)
            *pnRead = 0;
        return XE_STREAM_END;
    }
    HRESULT Write(const void* pData, uint32_t nBytes, uint32_t* pnWritten) override
    {
        // Taken before the push, so the first write has index 0. A refused write is recorded as
        // well, which is why a failure at index n leaves n + 1 entries.
        const int index = static_cast<int>(m_Writes.size());
        m_Writes.push_back(nBytes);
        uint32_t nTaken = nBytes;
        if (index == m_nFailAt)
        {
            if (XFAILED(m_hrFail))
            {
                *pnWritten = 0;
                return m_hrFail;
            }
            nTaken = nBytes / 2; // short write reported as success
        }
        m_Bytes.append(static_cast<const char*>(pData), nTaken);
        *pnWritten = nTaken;
        return S_OK;
    }
    // Seeking is refused, so a writer can only pass by producing the file from front to back, with
    // the sizes in the headers known beforehand.
    HRESULT Seek(uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats*) override { return E_NOTIMPL; }

    std::string m_Bytes;
    std::vector<uint32_t> m_Writes;

private:
    int m_nFailAt;
    HRESULT m_hrFail;
};

// An image with its own pixel bytes and a single level.
struct TestImage
{
    // Rows lie pitch bytes apart, that is their pixels plus pitchPad, and begin offset bytes into
    // the buffer.
    TestImage(uint32_t format, uint16_t width, uint16_t height, uint32_t bytesPerPixel, uint32_t pitchPad = 0,
              uint32_t offset = 0)
        : pitch(width * bytesPerPixel + pitchPad), offsetValue(offset)
    {
        // The filler 0xEE makes bytes taken from the gap or the row padding visible in the output.
        pixels.assign(offset + static_cast<size_t>(pitch) * height, 0xEE);
        // The view points at the buffer, offsetValue and pitch of this object, so it is good only
        // while the object stays in place.
        view = XBitmapImageView{format, width, height, pixels.data(), static_cast<uint32_t>(pixels.size()),
                                &offsetValue, 1, &pitch, 1};
    }
    // With an offset of 5, a pitch of 10 and 4 bytes a pixel, pixel (1, 1) starts at 5 + 10 + 4 =
    // 19.
    uint8_t* Pixel(uint32_t x, uint32_t y, uint32_t bytesPerPixel)
    {
        return pixels.data() + offsetValue + y * pitch + x * bytesPerPixel;
    }
    void Refresh() { view.pPixels = pixels.data(); }

    std::vector<uint8_t> pixels;
    uint32_t pitch;
    uint32_t offsetValue;
    XBitmapImageView view;
};

uint32_t Field32(const std::string& bytes, size_t offset)
{
    return QorReadLE32(reinterpret_cast<const uint8_t*>(bytes.data() + offset));
}

// Each char goes through uint8_t first, since a negative one would spread its sign over the other
// byte.
uint16_t Field16(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// Returns what the command prints, or an empty string if it cannot be started. The exit status is
// dropped, so callers add 2>&1 to see error text in the result.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

bool HaveImageMagick()
{
    return std::system("identify -version >/dev/null 2>&1") == 0 && std::system("convert -version >/dev/null 2>&1") == 0;
}
} // namespace

TEST(XBitmapWriter, LittleEndianHelpersAtAnyAlignment)
{
    uint8_t bytes[7] = {};
    // An offset of 3 is not a multiple of 4. The low byte 0x44 goes first and 0x11 last.
    QorWriteLE32(0x11223344u, bytes + 3);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(bytes[6], 0x11);
    EXPECT_EQ(QorReadLE32(bytes + 3), 0x11223344u);
}

TEST(XBitmapWriter, HeadersPaletteAndRowPadding)
{
    struct Case
    {
        uint32_t format, bytesPerPixel;
        uint16_t width, height;
        // Rows are rounded up to a multiple of 4 bytes, so 5 becomes 8. Pixels start after the 14
        // + 40 header bytes; 8-bit images add 256 entries of 4 bytes, giving 1078. The 32-bit
        // format is written with 24 bits a pixel.
        uint32_t bits, pixelOffset, paddedRow;
    };
    const Case cases[] = {
        {XBitmap::kImageFormat_R8G8B8, 3, 3, 2, 24, 54, 12}, // 9 bytes of pixels, 3 of padding
        {XBitmap::kImageFormat_A8R8G8B8, 4, 4, 3, 24, 54, 12},
        {XBitmap::kImageFormat_X1R5G5B5, 2, 3, 2, 16, 54, 8},
        {XBitmap::kImageFormat_A1R5G5B5, 2, 2, 2, 16, 54, 4},
        {XBitmap::kImageFormat_R5G6B5, 2, 1, 1, 16, 54, 4},
        {XBitmap::kImageFormat_A8, 1, 5, 2, 8, 1078, 8},
        {XBitmap::kImageFormat_A8, 1, 5, 0, 8, 1078, 8}, // no rows, headers and palette still written
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " width " << c.width << " height " << c.height);
        TestImage image(c.format, c.width, c.height, c.bytesPerPixel);
        MemorySink sink;
        ASSERT_EQ(QorWriteBitmap(image.view, &sink), S_OK);
        const std::string& f = sink.m_Bytes;
        const uint32_t imageSize = c.paddedRow * c.height;
        // An ASSERT, because the field reads below index into the string without checking its
        // length.
        ASSERT_EQ(f.size(), c.pixelOffset + imageSize);
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(Field32(f, 2), c.pixelOffset + imageSize);
        EXPECT_EQ(Field32(f, 6), 0u);
        EXPECT_EQ(Field32(f, 10), c.pixelOffset);
        EXPECT_EQ(Field32(f, 14), 40u);
        EXPECT_EQ(Field32(f, 18), c.width);
        EXPECT_EQ(Field32(f, 22), c.height);
        EXPECT_EQ(Field16(f, 26), 1u);
        EXPECT_EQ(Field16(f, 28), c.bits);
        EXPECT_EQ(Field32(f, 30), 0u);
        EXPECT_EQ(Field32(f, 34), imageSize);
        EXPECT_EQ(Field32(f, 38), 2834u);
        EXPECT_EQ(Field32(f, 42), 2834u);
        const uint32_t colours = c.bits == 8 ? 256u : 0u;
        EXPECT_EQ(Field32(f, 46), colours);
        EXPECT_EQ(Field32(f, 50), colours);
        if (c.bits == 8)
        {
            // Each entry is a grey with its fourth byte zero: entry 128 reads as 0x00808080.
            for (uint32_t i : {0u, 1u, 128u, 255u})
                EXPECT_EQ(Field32(f, 54 + 4 * i), i | (i << 8) | (i << 16)) << i;
        }

        // Write pattern: 14, 40, [256 x 4], then one write per row.
        std::vector<uint32_t> writes = {14, 40};
        if (c.bits == 8)
            writes.insert(writes.end(), 256, 4);
        writes.insert(writes.end(), c.height, c.paddedRow);
        EXPECT_EQ(sink.m_Writes, writes);

        // Padding bytes are zero.
        const uint32_t pixelBytes = c.width * c.bits / 8;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t i = pixelBytes; i < c.paddedRow; ++i)
                EXPECT_EQ(f[c.pixelOffset + y * c.paddedRow + i], 0) << y << "/" << i;
    }
}

TEST(XBitmapWriter, PixelConversionFollowsOffsetAndPitch)
{
    // Rows 2 bytes apart beyond their pixels, starting 5 bytes in.
    TestImage argb(XBitmap::kImageFormat_A8R8G8B8, 2, 2, 4, 2, 5);
    // The first three bytes of each pixel come out in reverse and the fourth is dropped: 10, 20,
    // 30, 40 becomes 1e 14 0a. Two pixels make 6 bytes, and two zeros fill the row to 8.
    const uint8_t src[2][2][4] = {{{10, 20, 30, 40}, {1, 2, 3, 4}}, {{50, 60, 70, 80}, {5, 6, 7, 8}}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            std::memcpy(argb.Pixel(x, y, 4), src[y][x], 4);
    MemorySink sink;
    ASSERT_EQ(QorWriteBitmap(argb.view, &sink), S_OK);
    const std::string rows = sink.m_Bytes.substr(54);
    // The length 16 is passed because the text holds zeros.
    const std::string expected("\x1e\x14\x0a\x03\x02\x01\0\0"
                               "\x46\x3c\x32\x07\x06\x05\0\0",
                               16);
    EXPECT_EQ(rows, expected);

    // 5-6-5 becomes 5-5-5; the 5-5-5 formats are copied.
    struct Case
    {
        uint32_t format;
        uint16_t in, out;
    };
    // Green loses its lowest bit, and red moves down one place with it. For 0x0420 the green value
    // is 33; halved to 16 and put back at bit 5 it gives 0x0200.
    const Case cases[] = {
        {XBitmap::kImageFormat_R5G6B5, 0xF800, 0x7C00},  // red
        {XBitmap::kImageFormat_R5G6B5, 0x07E0, 0x03E0},  // green
        {XBitmap::kImageFormat_R5G6B5, 0x001F, 0x001F},  // blue
        {XBitmap::kImageFormat_R5G6B5, 0x0420, 0x0200},  // green 33 of 63 -> 16 of 31
        {XBitmap::kImageFormat_X1R5G5B5, 0x7C1F, 0x7C1F},
        {XBitmap::kImageFormat_A1R5G5B5, 0x83E0, 0x83E0},
    };
    for (const Case& c : cases)
    {
        TestImage image(c.format, 1, 1, 2);
        // Stores the value low byte first, the order in which Field16 reads it back.
        image.Pixel(0, 0, 2)[0] = static_cast<uint8_t>(c.in);
        image.Pixel(0, 0, 2)[1] = static_cast<uint8_t>(c.in >> 8);
        MemorySink s;
        ASSERT_EQ(QorWriteBitmap(image.view, &s), S_OK);
        EXPECT_EQ(Field16(s.m_Bytes, 54), c.out) << std::hex << c.in;
    }
}

TEST(XBitmapWriter, LargeScreenshotThroughMemoryStream)
{
    TestImage image(XBitmap::kImageFormat_A8R8G8B8, 1280, 720, 4);
    const uint8_t pixel[4] = {10, 20, 30, 40};
    std::memcpy(image.Pixel(0, 0, 4), pixel, 4);
    QorPtr<XMemoryStream> stream(XMemoryStream::CreateInstance());
    ASSERT_EQ(QorWriteBitmap(image.view, stream.Get()), S_OK);
    XStreamStats stats = {};
    ASSERT_EQ(stream->Stat(&stats), S_OK);
    // A row of 1280 pixels takes 3840 bytes, already a multiple of 4, and 720 rows make 2,764,800.
    EXPECT_EQ(stats.nSize, 54u + 2764800u);
    XStreamBuffer buffer = {};
    ASSERT_EQ(stream->GetBuffer(&buffer), S_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer.pBuffer);
    EXPECT_EQ(QorReadLE32(bytes + 2), 54u + 2764800u);
    EXPECT_EQ(bytes[54], 30);
    EXPECT_EQ(bytes[55], 20);
    EXPECT_EQ(bytes[56], 10);

    // No stream: nothing to write to.
    EXPECT_EQ(QorWriteBitmap(image.view, nullptr), E_POINTER);
}

TEST(XBitmapWriter, RefusedFormatsAndBadViewsWriteNothing)
{
    struct Case
    {
        uint32_t format;
        HRESULT expected;
    };
    const Case formats[] = {
        {XBitmap::kImageFormat_X8R8G8B8, E_FAIL},
        {7, E_FAIL},
        {0xFFFFFFFFu, E_FAIL},
    };
    for (const Case& c : formats)
    {
        // Four bytes a pixel give a complete buffer, so the format is the reason for the refusal.
        TestImage image(c.format, 2, 2, 4);
        MemorySink sink;
        EXPECT_EQ(QorWriteBitmap(image.view, &sink), c.expected) << c.format;
        EXPECT_TRUE(sink.m_Writes.empty());
    }

    // Four rows of 12 bytes fill the 48-byte buffer exactly, so the slightest change no longer
    // fits: an offset of 1 needs 49 bytes, and a pitch of 13 needs 3 * 13 + 12 = 51.
    TestImage base(XBitmap::kImageFormat_R8G8B8, 4, 4, 3);
    const uint32_t farOffset = 1;
    const uint32_t bigPitch = 13;
    XBitmapImageView views[5] = {base.view, base.view, base.view, base.view, base.view};
    views[0].nPixelBytes -= 1;          // last row one byte short
    views[1].pLevelOffsets = &farOffset; // shifted past the end
    views[2].pLevelPitches = &bigPitch;  // rows too far apart
    views[3].nLevelOffsets = 0;          // no level lists
    views[4].pPixels = nullptr;
    for (const XBitmapImageView& v : views)
    {
        MemorySink sink;
        EXPECT_EQ(QorWriteBitmap(v, &sink), E_INVALIDARG);
        // The view is checked before the first header goes out, so a refused image leaves the
        // stream untouched.
        EXPECT_TRUE(sink.m_Writes.empty());
    }
}

TEST(XBitmapWriter, FirstWriteFailureIsReturnedAndEndsTheFile)
{
    // Differs from E_FAIL, which shows that the stream's own code is passed back and not replaced.
    const HRESULT kDiskFull = MakeResult(0x80070070u);
    struct Case
    {
        uint32_t format;
        uint32_t bytesPerPixel;
        // Index of the write to fail. Without a palette the rows start at 2; with one, entries
        // take 2 to 257 and the rows start at 258.
        int failAt;
    };
    const Case cases[] = {
        {XBitmap::kImageFormat_R8G8B8, 3, 0},   // file header
        {XBitmap::kImageFormat_R8G8B8, 3, 1},   // info header
        {XBitmap::kImageFormat_R8G8B8, 3, 3},   // second row
        {XBitmap::kImageFormat_A8, 1, 2},       // first palette entry
        {XBitmap::kImageFormat_A8, 1, 2 + 256}, // first row after the palette
    };
    for (const Case& c : cases)
    {
        TestImage image(c.format, 3, 3, c.bytesPerPixel);
        MemorySink sink(c.failAt, kDiskFull);
        EXPECT_EQ(QorWriteBitmap(image.view, &sink), kDiskFull) << c.failAt;
        // Nothing is written after the failure.
        EXPECT_EQ(sink.m_Writes.size(), static_cast<size_t>(c.failAt + 1));
    }

    // A write that takes only part of the bytes but reports success.
    TestImage image(XBitmap::kImageFormat_R8G8B8, 3, 3, 3);
    // Write 2 is the first row: 12 bytes are offered, 6 are taken and S_OK is returned. The writer
    // has to compare the count to notice.
    MemorySink shortSink(2, S_OK);
    EXPECT_EQ(QorWriteBitmap(image.view, &shortSink), E_FAIL);
    EXPECT_EQ(shortSink.m_Writes.size(), 3u);
}

TEST(XBitmapWriter, FilesOpenInImageMagickWithExpectedPixels)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";
    TempDir dir;

    // Each image is 3 x 2; its row 0 is the bottom row of the picture, so
    // row 1 is what ImageMagick calls y = 0.
    struct Pixel
    {
        uint32_t x, y;
        const char* colour; // as ImageMagick prints it, #RRGGBB
    };
    struct Case
    {
        const char* name;
        uint32_t format, bytesPerPixel;
        // The 16-bit formats are listed low byte first, so 0x00, 0x7C is the value 0x7C00, pure
        // red.
        std::vector<uint8_t> row0, row1; // source bytes of the two rows
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"rgb24.bmp", XBitmap::kImageFormat_R8G8B8, 3,
         {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF, 0},
         {0, 0, 0xFF, 1, 2, 3, 0xFF, 0xFF, 0xFF},
         {{0, 1, "#102030"}, {1, 1, "#FF0000"}, {2, 1, "#00FF00"}, {0, 0, "#0000FF"}, {1, 0, "#010203"},
          {2, 0, "#FFFFFF"}}},
        {"argb32.bmp", XBitmap::kImageFormat_A8R8G8B8, 4,
         {10, 20, 30, 40, 0xFF, 0, 0, 0x80, 0, 0, 0xFF, 0},
         {0, 0xFF, 0, 0xFF, 1, 2, 3, 4, 0, 0, 0, 0},
         {{0, 1, "#0A141E"}, {1, 1, "#FF0000"}, {2, 1, "#0000FF"}, {0, 0, "#00FF00"}, {1, 0, "#010203"},
          {2, 0, "#000000"}}},
        {"rgb555.bmp", XBitmap::kImageFormat_X1R5G5B5, 2,
         {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00},
         {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x7C},
         {{0, 1, "#FF0000"}, {1, 1, "#00FF00"}, {2, 1, "#0000FF"}, {0, 0, "#FFFFFF"}, {1, 0, "#000000"},
          {2, 0, "#FF00FF"}}},
        {"rgb565.bmp", XBitmap::kImageFormat_R5G6B5, 2,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
         {0xFF, 0xFF, 0x00, 0x00, 0xE0, 0xFF},
         {{0, 1, "#FF0000"}, {1, 1, "#00FF00"}, {2, 1, "#0000FF"}, {0, 0, "#FFFFFF"}, {1, 0, "#000000"},
          {2, 0, "#FFFF00"}}},
        {"grey8.bmp", XBitmap::kImageFormat_A8, 1,
         {0x00, 0x80, 0xFF},
         {0x10, 0x20, 0x30},
         {{0, 1, "#000000"}, {1, 1, "#808080"}, {2, 1, "#FFFFFF"}, {0, 0, "#101010"}, {1, 0, "#202020"},
          {2, 0, "#303030"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestImage image(c.format, 3, 2, c.bytesPerPixel);
        std::memcpy(image.Pixel(0, 0, c.bytesPerPixel), c.row0.data(), c.row0.size());
        std::memcpy(image.Pixel(0, 1, c.bytesPerPixel), c.row1.data(), c.row1.size());
        MemorySink sink;
        ASSERT_EQ(QorWriteBitmap(image.view, &sink), S_OK);
        // The programs need a real file, so the collected bytes are saved under the case's name.
        const std::string path = dir.Write(c.name, sink.m_Bytes);

        const std::string info = RunCommand("identify -format '%m %w %h' '" + path + "' 2>&1");
        EXPECT_EQ(info, "BMP3 3 2") << info;

        // Forcing true colour and 8 bits makes the grey and 16-bit images print as #RRGGBB too.
        const std::string txt = RunCommand("convert '" + path + "' -depth 8 -colorspace sRGB -type TrueColor txt:- 2>&1");
        for (const Pixel& p : c.pixels)
        {
            const std::string prefix = std::to_string(p.x) + "," + std::to_string(p.y) + ":";
            // Including the line break ties the match to the start of a line, where the pixel's
            // coordinates stand.
            const size_t line = txt.find("\n" + prefix);
            ASSERT_NE(line, std::string::npos) << prefix << "\n" << txt;
            const size_t hash = txt.find('#', line);
            // Seven characters are the # and its six digits.
            EXPECT_EQ(txt.substr(hash, 7), p.colour) << prefix << "\n" << txt;
        }
    }
}
