// The compile of image shapes, the compiled file and its reader's refusals,
// and the descriptor's queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/Physics/AvatarDescriptor.h"
#include "support/AssertCatcher.h"

namespace
{
// An N x N image, alpha 255 where the predicate holds, 0 elsewhere.
template <class F>
std::vector<uint32_t> Image(int32_t n, F&& solid)
{
    std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if (solid(x, y))
                px[size_t(y) * size_t(n) + size_t(x)] = 0xFF808080u;
    return px;
}

std::vector<uint32_t> Disc(int32_t n, int32_t r)
{
    return Image(n, [&](int32_t x, int32_t y) { return (x - n / 2) * (x - n / 2) + (y - n / 2) * (y - n / 2) <= r * r; });
}

std::vector<uint8_t> Compiled(const std::vector<uint32_t>& px, int32_t n, int32_t s = 1)
{
    AvatarDescriptor d;
    EXPECT_TRUE(d.Compile(px.data(), n, n, s));
    std::vector<uint8_t> bytes;
    d.WriteCompiled(&bytes);
    return bytes;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
} // namespace

TEST(AvatarDescriptor, FilledShapesCompileToTheirMassCentreMomentAndRadius)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint32_t> px;
    } cases[] = {{"disc", Disc(32, 9)},
                 {"square", Image(32, [](int32_t x, int32_t y) { return x >= 10 && x <= 22 && y >= 10 && y <= 22; })}};
    for (const Case& k : cases)
    {
        AvatarDescriptor d;
        ASSERT_TRUE(d.Compile(k.px.data(), 32, 32, 1)) << k.pszName;
        double fMass = 0.0, fMoment = 0.0, fMax = 0.0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                if (k.px[size_t(y) * 32 + size_t(x)] >> 24)
                {
                    fMass += (255 - 128) / 255.0;
                    const double r2 = double((x - 16) * (x - 16) + (y - 16) * (y - 16));
                    fMoment += 127.0 * r2 / 255.0;
                    fMax = r2 > fMax ? r2 : fMax;
                }
        EXPECT_NEAR(fMass, d.m_fMass, 1e-3) << k.pszName;
        EXPECT_NEAR(0.0f, d.m_vCentreOfMass.x, 1e-4f) << k.pszName;
        EXPECT_NEAR(0.0f, d.m_vCentreOfMass.y, 1e-4f) << k.pszName;
        EXPECT_NEAR(fMoment, d.m_fMomentOfInertia, fMoment * 1e-5) << k.pszName;
        EXPECT_FLOAT_EQ(float(fMax), d.m_fMaxRadiusSquared) << k.pszName;
        // Every angle has spans, and the distance grid is covered at the
        // centre and open far outside.
        for (int32_t a = 0; a < 360; ++a)
            ASSERT_LE(d.m_aAngles[a].nFirstColumn, d.m_aAngles[a].nLastColumn) << a;
        EXPECT_FLOAT_EQ(0.00001f, d.m_aGrid[16 + 16 * 33].fDistance);
        EXPECT_GT(d.m_aGrid[0].fDistance, 300.0f);
    }
}

// A disc's surface normals point away from its centre on every side, and
// the left half (normals with a negative x) mirrors the right to the degree,
// so bodies bounce off either side of a shape the same way. (The estimate
// from the 9 x 9 neighbourhood of a stepped edge is a few degrees off the
// true normal where the edge runs nearly flat, on both sides alike.)
TEST(AvatarDescriptor, ADiscsSurfaceNormalsPointAwayFromItsCentreOnAllSides)
{
    constexpr int32_t n = 128, h = n / 2;
    AvatarDescriptor d;
    const std::vector<uint32_t> px = Disc(n, 48);
    ASSERT_TRUE(d.Compile(px.data(), n, n, 1));
    // The map's whole degrees (rounded down), -1 off the surface.
    auto Degrees = [&](int32_t x, int32_t y) {
        const int32_t nCode = d.GetNormalCode(y - h, x - h) + 1;
        return nCode < 720 ? -1 : nCode - 720;
    };
    double fWorst = 0.0, fWorstMirror = 0.0;
    int32_t nSurface = 0, nLeft = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            const int32_t nDegrees = Degrees(x, y);
            if (nDegrees < 0)
                continue;
            ++nSurface;
            double fTrue = std::atan2(double(y - h), double(x - h)) * 180.0 / 3.14159265358979323846;
            fTrue += fTrue < 0.0 ? 360.0 : 0.0;
            double fDiff = std::fabs(nDegrees + 0.5 - fTrue);
            fWorst = std::max(fWorst, std::min(fDiff, 360.0 - fDiff));
            if (x >= h)
                continue;
            // Its mirror image on the right: a becomes 180 - a.
            const int32_t nMirror = Degrees(2 * h - x, y);
            ASSERT_GE(nMirror, 0) << x << " " << y;
            ++nLeft;
            const double fSum = std::fmod(nDegrees + nMirror + 1.0 + 720.0, 360.0);
            fWorstMirror = std::max(fWorstMirror, std::fabs(fSum - 180.0));
        }
    EXPECT_GT(nSurface, 200);
    EXPECT_GT(nLeft, 100);
    EXPECT_LE(fWorstMirror, 1.0);
    EXPECT_LE(fWorst, 7.0);
}

TEST(AvatarDescriptor, NamesWithAScaleCompileTheStemAtThatScale)
{
    std::string stem;
    int32_t nScale = 0;
    AvatarDescriptor_SplitName("StemScale2", &stem, &nScale);
    EXPECT_EQ("Stem", stem);
    EXPECT_EQ(2, nScale);
    AvatarDescriptor_SplitName("Barrel", &stem, &nScale);
    EXPECT_EQ("Barrel", stem);
    EXPECT_EQ(1, nScale);
    // At scale 2 a disc of 8 pixels is 4 samples across its radius.
    AvatarDescriptor one, two;
    const std::vector<uint32_t> px = Disc(32, 8);
    ASSERT_TRUE(one.Compile(px.data(), 32, 32, 1));
    ASSERT_TRUE(two.Compile(px.data(), 32, 32, 2));
    EXPECT_EQ(64.0f, one.m_fMaxRadiusSquared);
    EXPECT_EQ(16.0f, two.m_fMaxRadiusSquared);
}

TEST(AvatarDescriptor, AFullyTransparentImageHasNoMassNoSpansAndItsFileIsRefused)
{
    const std::vector<uint32_t> px(32 * 32, 0x00FFFFFFu);
    AvatarDescriptor d;
    ASSERT_TRUE(d.Compile(px.data(), 32, 32, 1));
    EXPECT_EQ(0.0f, d.m_fMass);
    EXPECT_EQ(0.0f, d.m_vCentreOfMass.x);
    EXPECT_EQ(0.0f, d.m_vCentreOfMass.y);
    EXPECT_TRUE(d.m_aColumns.empty());
    for (int32_t a = 0; a < 360; ++a)
        EXPECT_LT(d.m_aAngles[a].nLastColumn, d.m_aAngles[a].nFirstColumn);
    std::vector<uint8_t> bytes;
    d.WriteCompiled(&bytes);
    AvatarDescriptor r;
    EXPECT_FALSE(r.ReadCompiled(bytes.data(), uint32_t(bytes.size())));
    // Larger than byte spans can describe.
    AssertCatcher asserts;
    const std::vector<uint32_t> big(257 * 257, 0xFF000000u);
    EXPECT_FALSE(d.Compile(big.data(), 257, 257, 1));
    EXPECT_TRUE(asserts.Saw("pImage->GetWidth() <= 256"));
}

TEST(AvatarDescriptor, TheCompiledFileReadsBackEqual)
{
    const std::vector<uint8_t> bytes = Compiled(Disc(24, 7), 24);
    AvatarDescriptor d;
    ASSERT_TRUE(d.ReadCompiled(bytes.data(), uint32_t(bytes.size())));
    std::vector<uint8_t> again;
    d.WriteCompiled(&again);
    EXPECT_EQ(bytes, again);
    EXPECT_EQ(24, d.m_nSize);
}

TEST(AvatarDescriptor, TheReaderRefusesFilesThatDoNotAddUp)
{
    const std::vector<uint8_t> good = Compiled(Disc(16, 5), 16);
    const size_t nMap = 4 + 16 * 16 * 2;
    const uint32_t nColumns = uint32_t(good[nMap]) | uint32_t(good[nMap + 1]) << 8;
    const size_t nAngles = nMap + 4 + size_t(nColumns) * 8;
    const size_t nTail = nAngles + 360 * 12;
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        bool bAsserts;
    };
    std::vector<Case> cases;
    auto with = [&](const char* pszName, size_t at, uint32_t v, bool bAsserts = false) {
        std::vector<uint8_t> b = good;
        PutU32(b, at, v);
        cases.push_back({pszName, b, bAsserts});
    };
    with("size 0", 0, 0);
    with("size 257", 0, 257);
    with("too many columns", nMap, 360u * 16u + 1u);
    with("an angle past the records", nAngles, nColumns);
    with("an angle's last column past the image", nAngles + 8, 16);
    with("no mass", nTail + 8, 0);
    float fMoment = -0.5f;
    uint32_t uMoment;
    std::memcpy(&uMoment, &fMoment, 4);
    with("a negative moment", nTail + 12, uMoment, true);
    std::vector<uint8_t> shortened(good.begin(), good.end() - 1);
    cases.push_back({"one byte short", shortened, false});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte over", longer, false});
    std::vector<uint8_t> span = good;
    span[nMap + 4 + 1] = 16; // the first record's first span ends past the image
    cases.push_back({"a span past the image", span, false});

    for (const Case& k : cases)
    {
        AssertCatcher asserts;
        AvatarDescriptor d;
        EXPECT_FALSE(d.ReadCompiled(k.bytes.data(), uint32_t(k.bytes.size()))) << k.pszName;
        EXPECT_EQ(0, d.m_nSize) << k.pszName;
        EXPECT_TRUE(d.m_aColumns.empty()) << k.pszName;
        if (k.bAsserts)
        {
            EXPECT_TRUE(asserts.Saw("m_fMomentOfInertia == -1.0f || m_fMomentOfInertia >= 0.0f")) << k.pszName;
        }
    }
    // A moment of -1 (immovable) is taken.
    std::vector<uint8_t> b = good;
    float fMinusOne = -1.0f;
    std::memcpy(&uMoment, &fMinusOne, 4);
    PutU32(b, nTail + 12, uMoment);
    AvatarDescriptor d;
    EXPECT_TRUE(d.ReadCompiled(b.data(), uint32_t(b.size())));
}

TEST(AvatarDescriptor, QueriesStayInsideTheirTables)
{
    const std::vector<uint32_t> px = Disc(32, 9);
    std::vector<uint8_t> alpha(32 * 32);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(px[i] >> 24);
    AvatarDescriptor d;
    ASSERT_TRUE(d.Compile(px.data(), 32, 32, 1));
    d.HoldImage(alpha.data(), 32);
    EXPECT_TRUE(d.IsSolidAt(16.0f, 16.0f));
    for (float f : {0.99f, 31.0f, -5.0f})
    {
        EXPECT_FALSE(d.IsSolidAt(f, 16.0f)) << f;
        EXPECT_FALSE(d.IsSolidAt(16.0f, f)) << f;
    }
    d.HoldImage(nullptr, 0);

    XVector2f v;
    d.GetSurfaceOffset({0.0f, 0.0f}, &v);
    EXPECT_NEAR(0.00001f, v.x, 1e-6f);
    // Beyond 256 samples in either axis.
    for (XVector2f p : {XVector2f{-300.0f, 0.0f}, XVector2f{0.0f, 300.0f}})
    {
        d.GetSurfaceOffset(p, &v);
        EXPECT_EQ(10000.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
    }
    // The grid's last row and column read their own cells.
    d.GetSurfaceOffset({256.0f, 256.0f}, &v);
    EXPECT_FLOAT_EQ(d.m_aGrid[32 + 32 * 33].fDistance, v.x);
    // Normal codes: 0 outside, a surface code on the rim.
    EXPECT_EQ(0, d.GetNormalCode(100, 0));
    EXPECT_GE(d.GetNormalCode(0, 9), 719);
}
