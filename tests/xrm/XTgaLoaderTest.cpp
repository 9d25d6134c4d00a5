// The TGA reader: files written by two image tools decode to the pixels the
// tools read back from them, and hand-made files cover the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>
#include <fstream>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/XMemStorage.h"
#include "xctr/XMFImpl.h"
#include "xrm/XTgaLoader.h"
#include "xs/XS_Image.h"

namespace
{
// A file that can't be opened reads as an empty vector, with no error of its own, so a missing
// .rgba file shows up as a failed comparison in the caller.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stream over a copy of the bytes, with one reference.
IXStream* StreamOf(const std::vector<uint8_t>& bytes)
{
    XMemoryStream* p = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The one reference belongs to the caller, which either calls Release or hands the stream to
    // ReadImageAndRelease.
    p->AddRef();
    return p;
}

XImage* NewImage()
{
    XImage* p = QorCreateInstance<XImage>();
    p->AddRef();
    return p;
}

// Decodes through the loader: the result, and the image (null on failure).
HRESULT Load(const std::vector<uint8_t>& bytes, XImage** ppImage)
{
    QorPtr<XTgaLoader> loader(QorCreateInstance<XTgaLoader>());
    XImage* pImage = NewImage();
    IXStream* pStream = StreamOf(bytes);
    // The loader takes over the stream's reference and clears the pointer whatever the result, so
    // nothing here releases the stream; the next check holds for failures as well as successes.
    const HRESULT hr = loader->ReadImageAndRelease(&pStream, pImage);
    EXPECT_EQ(pStream, nullptr);
    if (XFAILED(hr))
    {
        // After a failure the caller gets null and owes no Release; after S_OK it owns one
        // reference and must give it up.
        pImage->Release();
        pImage = nullptr;
    }
    *ppImage = pImage;
    return hr;
}

// The image's pixels as red, green, blue, alpha with the top row first
// (the image keeps the bottom row first).
std::vector<uint8_t> TopDownRgba(XImage* p)
{
    const uint32_t w = p->m_uWidth, h = p->m_uHeight;
    // Bytes per row come from the image, not from width times pixel size, so padded rows would be
    // read correctly too.
    const uint32_t uStride = p->m_Strides.Elements<uint32_t>()[0];
    const uint8_t* pData = p->m_Data.Elements<uint8_t>();
    const uint8_t* pPalette = p->GetPalette() ? p->GetPalette()->m_Data.Elements<uint8_t>() : nullptr;
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Turns the rows over: with h = 3, y = 0 reads stored row 2 and y = 2 reads stored row
            // 0.
            const uint8_t* t = pData + (h - 1 - y) * uStride;
            switch (p->m_eFormat)
            {
            case kImageFormat_A8R8G8B8:
                // Copied as it lies, so the comparison holds the bytes in memory to red, green,
                // blue, alpha, whatever order the format's name suggests.
                out.insert(out.end(), t + x * 4, t + x * 4 + 4);
                break;
            case kImageFormat_R8G8B8:
                out.insert(out.end(), {t[x * 3], t[x * 3 + 1], t[x * 3 + 2], 255});
                break;
            case kImageFormat_A8:
                out.insert(out.end(), {t[x], t[x], t[x], 255});
                break;
            case kImageFormat_P8:
                // Palette entries are four bytes each, so index 7 takes bytes 28 to 31.
                out.insert(out.end(), pPalette + t[x] * 4, pPalette + t[x] * 4 + 4);
                break;
            default:
                ADD_FAILURE() << "format " << p->m_eFormat;
                return out;
            }
        }
    return out;
}

// A TGA file: the 18-byte header, then the body, then a version 2 footer.
struct TgaFile
{
    // The defaults describe one uncompressed 24-bit pixel without a colour map, so a test sets
    // just the fields it is about. Nothing is derived: body must hold the map and pixels a test
    // wants, and sizes that disagree with it are written as given, which the failure cases rely
    // on.
    uint8_t uIdLength = 0, uMapType = 0, uType = 2;
    uint16_t uMapFirst = 0, uMapLength = 0;
    uint8_t uMapBits = 0;
    uint16_t uWidth = 1, uHeight = 1;
    uint8_t uDepth = 24, uDescriptor = 0;
    std::vector<uint8_t> body;
    bool bFooter = true;

    std::vector<uint8_t> Bytes() const
    {
        // Two-byte fields go out low byte first: a map length of 300 (0x012C) becomes 0x2C, 0x01.
        // The four zeros are the image origin.
        std::vector<uint8_t> b = {uIdLength,
                                  uMapType,
                                  uType,
                                  static_cast<uint8_t>(uMapFirst),
                                  static_cast<uint8_t>(uMapFirst >> 8),
                                  static_cast<uint8_t>(uMapLength),
                                  static_cast<uint8_t>(uMapLength >> 8),
                                  uMapBits,
                                  0,
                                  0,
                                  0,
                                  0,
                                  static_cast<uint8_t>(uWidth),
                                  static_cast<uint8_t>(uWidth >> 8),
                                  static_cast<uint8_t>(uHeight),
                                  static_cast<uint8_t>(uHeight >> 8),
                                  uDepth,
                                  uDescriptor};
        b.insert(b.end(), body.begin(), body.end());
        if (bFooter)
        {
            // Eight zero bytes for the two offsets, 16 characters of signature, the full stop and
            // the literal's own ending zero make the 26 bytes copied below.
            const char szFooter[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
            b.insert(b.end(), szFooter, szFooter + 26);
        }
        return b;
    }
};
} // namespace

TEST(XTgaLoader, FilesOfTwoImageToolsDecodeToTheirPixels)
{
    // tests/data/xrm/tga/make_fixtures.py wrote every kind (types 1, 2, 3, 9,
    // 10, 11), both row orders, and run-length packets across row ends.
    const std::filesystem::path folder = std::filesystem::path(QOR_TEST_DATA_DIR) / "xrm" / "tga";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tga")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // Guards against an empty or incomplete folder, with which the loop would pass having checked
    // little or nothing.
    ASSERT_GE(files.size(), 34u);
    std::set<uint32_t> types, formats;
    for (const std::filesystem::path& file : files)
    {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = ReadFile(file);
        types.insert(bytes[2]);
        XImage* pImage = nullptr;
        AssertCatcher asserts;
        ASSERT_EQ(Load(bytes, &pImage), S_OK) << tga_last_error();
        EXPECT_EQ(asserts.Count(), 0u);
        formats.insert(pImage->m_eFormat);
        EXPECT_EQ(pImage->m_uMipLevels, 1);
        EXPECT_EQ(pImage->GetAlphaKind(), kImageAlphaBlended);
        std::filesystem::path expected = file;
        // Appended to the whole name, not put in place of the extension: a.tga is compared with
        // a.tga.rgba.
        expected += ".rgba";
        EXPECT_EQ(TopDownRgba(pImage), ReadFile(expected));
        pImage->Release();
    }
    // The files together must reach these six types and four pixel formats, so dropping the last
    // fixture of a kind fails here even though each remaining file decodes.
    EXPECT_EQ(types, (std::set<uint32_t>{1, 2, 3, 9, 10, 11}));
    EXPECT_EQ(formats, (std::set<uint32_t>{kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_A8,
                                           kImageFormat_P8}));
}

TEST(XTgaLoader, EdgeFiles)
{
    auto Grey = [](uint16_t w, uint16_t h, std::vector<uint8_t> body) {
        TgaFile f;
        f.uType = 3, f.uDepth = 8, f.uWidth = w, f.uHeight = h, f.body = std::move(body);
        return f;
    };
    // A null pszError means the file must decode, and data is compared byte for byte in the
    // image's own order, bottom row first. Otherwise just the error and its message count, and
    // data stays empty.
    struct Case
    {
        const char* pszName;
        TgaFile file;
        std::vector<uint8_t> data;   // the image's data on success
        const char* pszError;        // the decoder's message on failure
        const char* pszReport;       // an assertion expected on success
    };
    std::vector<Case> cases;
    {
        TgaFile f;
        // Pixels are stored blue, green, red, so 1, 2, 3 comes out as 3, 2, 1.
        f.uWidth = 1, f.uHeight = 2, f.body = {1, 2, 3, 4, 5, 6};
        cases.push_back({"bottom-up rows keep the file's order", f, {3, 2, 1, 6, 5, 4}, nullptr, nullptr});
        // Bit 5 marks the top row as first in the file, and the image wants the bottom one first,
        // so the rows swap. The case before holds its own copy of f and isn't changed.
        f.uDescriptor = 0x20;
        cases.push_back({"top-down rows are turned", f, {6, 5, 4, 3, 2, 1}, nullptr, nullptr});
        f.uDescriptor = 0x10;
        f.uWidth = 2, f.uHeight = 1;
        cases.push_back({"descriptor bit 4 mirrors each row", f, {6, 5, 4, 3, 2, 1}, nullptr, nullptr});
    }
    {
        // A run of 5 starting 3 pixels before the end of a row of 4.
        TgaFile f = Grey(4, 2, {0x00, 10, 0x84, 20, 0x01, 30, 40});
        // A packet's head byte holds the count minus one, with the top bit set for a run: 0x00 is
        // one raw pixel, 0x84 a run of five, 0x01 two raw pixels, eight in all for 4 by 2.
        f.uType = 11;
        cases.push_back({"a run packet crosses the row end", f, {10, 20, 20, 20, 20, 20, 30, 40}, nullptr, nullptr});
        f.body = {0x02, 1, 2, 3, 0x04, 4, 5, 6, 7, 8};
        cases.push_back({"a raw packet crosses the row end", f, {1, 2, 3, 4, 5, 6, 7, 8}, nullptr, nullptr});
    }
    {
        // 300 entries: the palette keeps the first 256.
        TgaFile f;
        f.uType = 1, f.uMapType = 1, f.uMapLength = 300, f.uMapBits = 24, f.uDepth = 8, f.uWidth = 2;
        // The cast wraps after 255, so entry 299 starts with 43. Entry 255 is blue 255, green 0,
        // red 9, which the palette checks at the end look for.
        for (uint32_t i = 0; i < 300; ++i)
            f.body.insert(f.body.end(), {static_cast<uint8_t>(i), 0, 9});
        f.body.insert(f.body.end(), {255, 7});
        // Succeeds, but with one assertion reported because 300 entries don't fit in 256.
        cases.push_back({"a 300-entry colour map", f, {255, 7}, nullptr, "uColorCount >= (uint)pImg->cmapEntries"});
    }
    cases.push_back({"a file shorter than 26 bytes", [&] {
                         TgaFile f = Grey(1, 1, {9});
                         f.bFooter = false;
                         return f;
                     }(),
                     {}, "TGA: Cannot read footer from \"TGA image\"", nullptr});
    cases.push_back({"16-bit true colour", [] {
                         TgaFile f;
                         f.uDepth = 16, f.body = {0, 0};
                         return f;
                     }(),
                     {}, "TGA: channel sizes other than 8 bits are unimplemented", nullptr});
    cases.push_back({"true colour with a colour map", [] {
                         TgaFile f;
                         f.uMapType = 1, f.uMapLength = 1, f.uMapBits = 24, f.body = {0, 0, 0, 1, 2, 3};
                         return f;
                     }(),
                     {}, "TGA: non-indexed image has invalid color map type 1\n", nullptr});
    cases.push_back({"indexed without a colour map", [] {
                         TgaFile f;
                         f.uType = 1, f.uDepth = 8, f.body = {0};
                         return f;
                     }(),
                     {}, "TGA: indexed image has invalid color map type 0\n", nullptr});
    cases.push_back({"a colour map of no entries", [] {
                         TgaFile f;
                         f.uType = 1, f.uMapType = 1, f.uMapBits = 24, f.uDepth = 8, f.body = {0};
                         return f;
                     }(),
                     {}, "TGA: invalid color map length 0", nullptr});
    cases.push_back({"16-bit colour-map entries", [] {
                         TgaFile f;
                         f.uType = 1, f.uMapType = 1, f.uMapLength = 1, f.uMapBits = 16, f.uDepth = 8;
                         f.body = {0, 0, 0};
                         return f;
                     }(),
                     {}, "TGA: channel sizes other than 8 bits are unimplemented", nullptr});
    cases.push_back({"an unknown image type", [] {
                         TgaFile f;
                         f.uType = 5, f.body = {1, 2, 3};
                         return f;
                     }(),
                     {}, "TGA: unrecognized image type 5\n", nullptr});
    cases.push_back({"zero width", [&] { return Grey(0, 1, {1}); }(), {},
                     "TGA: width, height, or bpp is zero in \"TGA image\"", nullptr});
    cases.push_back({"an ID field past the end", [&] {
                         TgaFile f = Grey(1, 1, {1});
                         f.uIdLength = 200;
                         return f;
                     }(),
                     {}, "TGA: Cannot skip ID field in \"TGA image\"", nullptr});
    // 65535 squared is 4,294,836,225 pixels, which still fits in 32 bits, against a stream of 47
    // bytes.
    cases.push_back({"more pixels than the stream holds", [&] { return Grey(65535, 65535, {1, 2, 3}); }(), {},
                     "TGA: image data larger than the stream in \"TGA image\"", nullptr});
    cases.push_back({"run-length data that ends early", [&] {
                         TgaFile f = Grey(20, 10, {0xFF, 1});
                         f.uType = 11;
                         f.bFooter = false;
                         // 128 = 6 * 20 + 8, so the run ends eight pixels into row 6. Padding the
                         // body to 30 bytes brings the file to 48, enough for the 26-byte footer
                         // read, so that the failure comes from the packet and not from there.
                         f.body.resize(30, 0x7F); // a run of 128 feeds six rows and a bit; then a raw packet of 128 without its pixels
                         return f;
                     }(),
                     {}, "TGA: error reading image data of \"TGA image\" (row 6)", nullptr});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        XImage* pImage = nullptr;
        AssertCatcher asserts;
        const HRESULT hr = Load(c.file.Bytes(), &pImage);
        if (c.pszError)
        {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_STREQ(tga_last_error(), c.pszError);
            // The loader also asserts that it got a decoded image. Load has already released the
            // target image, so there is nothing to free before moving on.
            EXPECT_TRUE(asserts.Saw("pImg != 0"));
            continue;
        }
        ASSERT_EQ(hr, S_OK) << tga_last_error();
        EXPECT_EQ(pImage->m_Data.GetCount(), c.data.size());
        EXPECT_EQ(std::vector<uint8_t>(pImage->m_Data.Elements<uint8_t>(),
                                       pImage->m_Data.Elements<uint8_t>() + pImage->m_Data.GetCount()),
                  c.data);
        EXPECT_EQ(asserts.Count(), c.pszReport ? 1u : 0u);
        if (c.pszReport)
        {
            EXPECT_TRUE(asserts.Saw(c.pszReport));
        }
        // Of the files that decode, just the one with a colour map gets here; 1024 is 256 entries
        // of four bytes.
        if (XPalette* pPalette = pImage->GetPalette())
        {
            ASSERT_EQ(pPalette->m_Data.GetCount(), 1024u);
            const uint8_t* pColors = pPalette->m_Data.Elements<uint8_t>();
            EXPECT_EQ(pColors[255 * 4], 9); // blue, green, red became red, green, blue
            EXPECT_EQ(pColors[255 * 4 + 2], 255);
            EXPECT_EQ(pColors[255 * 4 + 3], 255);
        }
        pImage->Release();
    }
}

TEST(XTgaLoader, ColourMapEntriesLandAtTheirOwnIndices)
{
    // The map starts at entry 2: entries 0 and 1 stay clear.
    TgaFile f;
    f.uType = 1, f.uMapType = 1, f.uMapFirst = 2, f.uMapLength = 2, f.uMapBits = 32, f.uDepth = 8, f.uWidth = 2;
    f.body = {30, 20, 10, 128, 60, 50, 40, 255, 2, 3};
    IXStream* pStream = StreamOf(f.Bytes());
    TgaImage* pImg = tga_read(pStream, "map", false);
    // tga_read leaves the stream to its caller, and the decoded image is used after the stream's
    // release, so it must not point into it.
    pStream->Release();
    ASSERT_NE(pImg, nullptr) << tga_last_error();
    // The count includes the skipped ones: first entry 2 plus length 2 makes 4, so pixel values
    // index cmap directly.
    EXPECT_EQ(pImg->cmapEntries, 4);
    EXPECT_EQ(pImg->cmapBits, 32);
    EXPECT_EQ(pImg->cmapFormat, kTgaRGB);
    // Four entries of four bytes: the file's 30, 20, 10, 128 turns into 10, 20, 30, 128 at offset
    // 2 * 4 = 8.
    EXPECT_EQ(std::vector<uint8_t>(pImg->cmap, pImg->cmap + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 128, 40, 50, 60, 255}));
    tga_free(pImg);

    // Through the loader, the indices find those colours.
    XImage* pImage = nullptr;
    ASSERT_EQ(Load(f.Bytes(), &pImage), S_OK);
    EXPECT_EQ(TopDownRgba(pImage), (std::vector<uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));

    // A grey image read into the same image leaves no palette behind.
    f.uType = 3, f.uMapType = 0, f.uMapLength = 0, f.uMapFirst = 0, f.uMapBits = 0, f.body = {7, 8};
    QorPtr<XTgaLoader> loader(QorCreateInstance<XTgaLoader>());
    IXStream* pGrey = StreamOf(f.Bytes());
    // Unlike ReadImageAndRelease, this call leaves the stream's reference here, hence the Release
    // after it.
    ASSERT_EQ(loader->ReadImage(pGrey, pImage), S_OK);
    pGrey->Release();
    EXPECT_EQ(pImage->m_eFormat, kImageFormat_A8);
    EXPECT_EQ(pImage->GetPalette(), nullptr);
    pImage->Release();
    // A class-wide count: it is 0 only if the palette dropped by the second read was really freed,
    // and not just detached from the image.
    EXPECT_EQ(XPalette::c_class.GetInstanceCount(), 0u);
}

TEST(XTgaLoader, TheFlipFlagAsksForTheOtherRowOrder)
{
    TgaFile f;
    f.uType = 3, f.uDepth = 8, f.uWidth = 1, f.uHeight = 3, f.body = {1, 2, 3};
    // Rows are turned when exactly one of the top-down bit and the flag is set; with both, 0x20
    // and true, the file's order returns.
    for (const auto& [uDescriptor, bFlip, expected] :
         {std::tuple<uint8_t, bool, std::vector<uint8_t>>{0x00, false, {1, 2, 3}},
          {0x00, true, {3, 2, 1}},
          {0x20, false, {3, 2, 1}},
          {0x20, true, {1, 2, 3}}})
    {
        f.uDescriptor = uDescriptor;
        IXStream* pStream = StreamOf(f.Bytes());
        TgaImage* pImg = tga_read(pStream, "flip", bFlip);
        pStream->Release();
        ASSERT_NE(pImg, nullptr);
        EXPECT_EQ(pImg->format, kTgaLuminance);
        EXPECT_EQ(std::vector<uint8_t>(pImg->pixels, pImg->pixels + 3), expected) << int(uDescriptor) << bFlip;
        tga_free(pImg);
    }
    // A failed read names what it was given.
    f.uWidth = 0;
    IXStream* pStream = StreamOf(f.Bytes());
    EXPECT_EQ(tga_read(pStream, "sky.tga", false), nullptr);
    EXPECT_STREQ(tga_last_error(), "TGA: width, height, or bpp is zero in \"sky.tga\"");
    pStream->Release();
}
