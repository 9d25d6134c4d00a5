// Level and fort height files: a file of the exact size fills its columns;
// missing, empty, short and long files leave those columns zero-filled,
// the rest of the maps untouched, and report failure.
#include "grubs/Landscape3D/LandscapeBinFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "support/TempDir.h"

namespace landscape_bin_test
{
constexpr int32_t W = Landscape3D::kMapWidth;
constexpr int32_t H = Landscape3D::kMapHeight;
// 0x1234 is 4660, which is neither the 0 of a cleared column nor one of the loaded front heights
// from 15000 up, so an untouched pixel can be recognised.
constexpr uint16_t kOld = 0x1234;

// Both maps are overwritten after Build, so whatever a loader leaves alone still reads as kOld.
std::unique_ptr<Landscape3D> MakeFilled()
{
    auto p = std::make_unique<Landscape3D>();
    p->SetWorldPerPixel(0.5f);
    p->Build(768.0f, 384.0f, 150.0f, false);
    std::fill_n(p->GetFrontMap(), W * H, kOld);
    std::fill_n(p->GetBackMap(), W * H, kOld);
    return p;
}

// nValues little-endian heights: 30000 + column in the file's row, so that
// each value lands above the back layer with a distinct height.
std::vector<uint8_t> HeightFile(uint32_t nColumns, uint32_t nBytes)
{
    std::vector<uint8_t> bytes(nBytes);
    // The bound i + 1 < nBytes keeps both bytes of a value inside the buffer. With an odd size the
    // last byte has no partner and stays 0.
    for (uint32_t i = 0; i + 1 < nBytes; i += 2)
    {
        // The step of 2 survives the halving done on loading: column c is stored as 30000 + 2c and
        // read back as 15000 + c. The largest value, 33070 at column 1535, still fits 16 bits.
        const uint16_t v = static_cast<uint16_t>(30000 + 2 * ((i / 2) % nColumns));
        bytes[i] = static_cast<uint8_t>(v);
        bytes[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return bytes;
}

// Which columns a file fills: [x0, x0 + w).
struct Case
{
    const char* pszName;
    bool bFort;
    // Used for forts alone; a level covers the full width whatever this says.
    bool bLeft;
    int32_t nDelta; // bytes added to the exact size (-exact: empty)
    bool bOk;
};

// Every pixel of both maps is compared after each load, inside and outside the file's columns. A
// wrong size must clear the target columns in the front and the back map, not leave old or
// half-loaded heights there.
TEST(LandscapeBinFiles, ExactFilesFillTheirColumnsAndOthersLeaveThemZeroed)
{
    const Case cases[] = {
        {"level", false, true, 0, true},
        {"level short", false, true, -2, false},
        {"level odd", false, true, -1, false},
        {"level long", false, true, 2, false},
        {"level empty", false, true, -static_cast<int32_t>(LandscapeBin::kLevelBytes), false},
        {"left fort", true, true, 0, true},
        {"right fort", true, false, 0, true},
        {"right fort short", true, false, -100, false},
        {"left fort long", true, true, 6, false},
        {"right fort empty", true, false, -static_cast<int32_t>(LandscapeBin::kFortBytes), false},
    };
    auto pLand = MakeFilled();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The maps are shared by the cases, so they are reset here; otherwise heights from the
        // case before could pass for this one's result.
        std::fill_n(pLand->GetFrontMap(), W * H, kOld);
        std::fill_n(pLand->GetBackMap(), W * H, kOld);
        const uint32_t uExact = c.bFort ? LandscapeBin::kFortBytes : LandscapeBin::kLevelBytes;
        const uint32_t nColumns = c.bFort ? W / 2 : W;
        // A negative nDelta wraps when added to the unsigned size, and the sum wraps back to the
        // right count: exact - 2 for the short level, 0 for the empty files.
        std::vector<uint8_t> bytes = HeightFile(nColumns, static_cast<uint32_t>(uExact + c.nDelta));
        const bool bOk = c.bFort ? LandscapeBin::LoadFortBinData(*pLand, bytes.data(),
                                                                 static_cast<uint32_t>(bytes.size()), c.bLeft)
                                 : LandscapeBin::LoadLevelBinData(*pLand, bytes.data(),
                                                                  static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(bOk, c.bOk);
        const int32_t x0 = c.bFort && !c.bLeft ? W / 2 : 0;
        const int32_t x1 = x0 + static_cast<int32_t>(nColumns);
        // Mismatches are counted and checked once, as a check per pixel could print over a million
        // failures for one bad load.
        uint32_t nWrong = 0;
        for (int32_t row = 0; row < H; ++row)
            for (int32_t x = 0; x < W; ++x)
            {
                uint16_t uFront = kOld, uBack = kOld;
                if (x >= x0 && x < x1)
                {
                    // Heights restart at the file's own column 0, so a right fort puts 15000 in
                    // map column 768, not 15768.
                    uFront = c.bOk ? static_cast<uint16_t>(15000 + (x - x0)) : 0;
                    uBack = c.bOk ? Landscape3D::kLevelBackValue : 0;
                }
                nWrong += pLand->FrontAt(x, row) != uFront || pLand->BackAt(x, row) != uBack;
            }
        EXPECT_EQ(nWrong, 0u);
    }
}

// The order of the loads matters: the fort checks need the level's heights in the left half, and
// the missing level file then clears the whole map.
TEST(LandscapeBinFiles, FilesAreReadThroughTheStorageAndAMissingOneFails)
{
    TempDir dir;
    const std::string level = dir.File("level.bin"), fort = dir.File("fort_R.bin");
    {
        std::vector<uint8_t> bytes = HeightFile(W, LandscapeBin::kLevelBytes);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before a loader opens the file.
        std::ofstream(level, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        bytes = HeightFile(W / 2, LandscapeBin::kFortBytes + 2);
        std::ofstream(fort, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    auto pLand = MakeFilled();
    EXPECT_TRUE(LandscapeBin::LoadLevelBinFile(*pLand, level.c_str()));
    // The last pixel comes from the last value in the file, so the read must have reached the end.
    EXPECT_EQ(pLand->FrontAt(W - 1, H - 1), 15000 + W - 1);
    // A long fort file: its half is zeroed, the other half keeps the level.
    EXPECT_FALSE(LandscapeBin::LoadFortBinFile(*pLand, fort.c_str(), false));
    EXPECT_EQ(pLand->FrontAt(W / 2, 0), 0);
    EXPECT_EQ(pLand->FrontAt(W / 2 - 1, 0), 15000 + W / 2 - 1);
    EXPECT_FALSE(LandscapeBin::LoadLevelBinFile(*pLand, dir.File("missing.bin").c_str()));
    EXPECT_EQ(pLand->FrontAt(0, 0), 0);
    EXPECT_EQ(pLand->BackAt(W - 1, H - 1), 0);
    EXPECT_FALSE(LandscapeBin::LoadFortBinFile(*pLand, nullptr, true));
}
} // namespace landscape_bin_test
