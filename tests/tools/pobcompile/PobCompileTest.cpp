// The shape compiler over a folder of images made by the test: good images
// become compiled files the game's reader takes, bad ones are refused with
// a reason and write nothing; the program does the same.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grubs/Physics/AvatarDescriptor.h"
#include "pobcompile/PobCompile.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

namespace
{
// The image is row-major, with 0 outside the disc. The centre is pixel n / 2 and the rim counts as
// inside, so the farthest set pixel lies exactly r away: Disc(32, 10) spans 6 to 26 along row 16.
// For an even n, r must stay below n / 2 or the far edge cuts the disc.
std::vector<uint32_t> Disc(int32_t n, int32_t r)
{
    std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if ((x - n / 2) * (x - n / 2) + (y - n / 2) * (y - n / 2) <= r * r)
                px[size_t(y) * size_t(n) + size_t(x)] = 0xFFC0C0C0u;
    return px;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compiler looks at it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error here.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PobCompile, AFolderOfImagesCompilesIntoFilesTheReaderTakes)
{
    TempDir in, out;
    WriteFile(in.Path().string() + "/Disc.tga", PobMakeTga(Disc(32, 10).data(), 32));
    WriteFile(in.Path().string() + "/StemScale2.tga", PobMakeTga(Disc(32, 8).data(), 32));
    std::vector<uint8_t> rgb = PobMakeTga(Disc(16, 5).data(), 16);
    rgb[16] = 24; // claims 24 bits: the pixels no longer add up as 32-bit
    // 18 bytes of header and 16 * 16 * 3 of pixels make 786, so the length agrees with the claimed
    // depth and the image is not merely cut short.
    rgb.resize(18 + 16 * 16 * 3);
    WriteFile(in.Path().string() + "/Flat.tga", rgb);
    std::vector<uint8_t> wide = PobMakeTga(std::vector<uint32_t>(300 * 300, 0xFF000000u).data(), 300);
    WriteFile(in.Path().string() + "/Huge.tga", wide);
    // A file that is no image must be passed over: it adds neither to the count of 2 nor to the
    // errors.
    WriteFile(in.Path().string() + "/notes.txt", {'h', 'i'});

    AssertCatcher asserts;
    std::vector<std::string> errors;
    EXPECT_EQ(2, PobCompileFolder(in.Path().string(), out.Path().string(), &errors));
    // The checks by index also need Flat reported before Huge.
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Flat"));
    EXPECT_NE(std::string::npos, errors[1].find("Huge"));

    AvatarDescriptor disc, stem;
    const std::vector<uint8_t> a = ReadFile(out.Path().string() + "/Disc.pob");
    // The scale suffix is read from the image's name and dropped from the output's: StemScale2.tga
    // becomes Stem.pob.
    const std::vector<uint8_t> b = ReadFile(out.Path().string() + "/Stem.pob");
    ASSERT_TRUE(disc.ReadCompiled(a.data(), uint32_t(a.size())));
    ASSERT_TRUE(stem.ReadCompiled(b.data(), uint32_t(b.size())));
    EXPECT_EQ(100.0f, disc.m_fMaxRadiusSquared);
    // Scale 2: the 8-pixel disc is 4 samples across its radius.
    EXPECT_EQ(16.0f, stem.m_fMaxRadiusSquared);
    EXPECT_FALSE(std::ifstream(out.Path().string() + "/Flat.pob").good());
    EXPECT_FALSE(std::ifstream(out.Path().string() + "/Huge.pob").good());
}

TEST(PobCompile, TheProgramCompilesAFolderAndFailsOnABadImage)
{
    TempDir in, out;
    WriteFile(in.Path().string() + "/Disc.tga", PobMakeTga(Disc(24, 7).data(), 24));
    const std::string cmd = std::string("\"") + QOR_POBCOMPILE_PATH + "\" \"" + in.Path().string() + "\" \"" + out.Path().string() + "\" 2>&1";
    EXPECT_EQ(0, std::system(cmd.c_str()));
    EXPECT_TRUE(std::ifstream(out.Path().string() + "/Disc.pob").good());
    WriteFile(in.Path().string() + "/Broken.tga", {1, 2, 3});
    // Disc.tga is still in the folder, so one bad image fails the run even beside a good one.
    EXPECT_NE(0, std::system(cmd.c_str()));
    const std::string usage = std::string("\"") + QOR_POBCOMPILE_PATH + "\" 2>/dev/null";
    EXPECT_NE(0, std::system(usage.c_str()));
}
