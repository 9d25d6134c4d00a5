// The generated grubs as a player sees them: each class drawn by the game's
// renderer headless (SDL's offscreen window over Mesa) the way the match's
// poser places it, at the match's default zoom in a window of the match's
// 720 lines, wearing the default team's attachments. Skipped where no GL
// context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <algorithm>

#include "grubs/Match/TeamColours.h"
#include "support/ContactSheets.h"
#include "support/TestPaths.h"

namespace
{
using ContactSheets::Bed;
using ContactSheets::GrubCell;

constexpr int32_t kW = 240, kH = 720;

struct Picture
{
    std::vector<uint8_t> rgba;
    const uint8_t* At(int32_t x, int32_t y) const { return &rgba[(static_cast<size_t>(y) * kW + x) * 4]; }
    bool IsDrawn(int32_t x, int32_t y) const
    {
        const uint8_t* p = At(x, y);
        return !(p[0] == ContactSheets::kBackground[0] && p[1] == ContactSheets::kBackground[1] &&
                 p[2] == ContactSheets::kBackground[2]);
    }
};

// The drawn pixels' count and middle, and the rows they span (GL's rows,
// from the bottom).
struct Shape
{
    int32_t nPixels = 0;
    double fX = 0, fY = 0;
    int32_t nBottom = kH, nTop = -1;
};

Shape ShapeOf(const Picture& picture)
{
    Shape s;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (picture.IsDrawn(x, y))
            {
                ++s.nPixels;
                s.fX += x;
                s.fY += y;
                s.nBottom = std::min(s.nBottom, y);
                s.nTop = std::max(s.nTop, y);
            }
    if (s.nPixels)
    {
        s.fX /= s.nPixels;
        s.fY /= s.nPixels;
    }
    return s;
}

// The pixels where two pictures differ, with their middle.
struct Change
{
    int32_t nPixels = 0;
    double fX = 0, fY = 0;
    std::vector<int32_t> at; // pixel indices
};

Change ChangeOf(const Picture& a, const Picture& b)
{
    Change c;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
        {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24)
            {
                ++c.nPixels;
                c.fX += x;
                c.fY += y;
                c.at.push_back(y * kW + x);
            }
        }
    if (c.nPixels)
    {
        c.fX /= c.nPixels;
        c.fY /= c.nPixels;
    }
    return c;
}

// The middle of the darkest of the changed pixels in a picture: the pupils
// among what the gaze moves.
double DarkRow(const Picture& picture, const Change& change)
{
    double fY = 0;
    int32_t n = 0;
    for (int32_t i : change.at)
    {
        const uint8_t* p = &picture.rgba[static_cast<size_t>(i) * 4];
        if (p[0] + p[1] + p[2] < 3 * 70)
        {
            fY += i / kW;
            ++n;
        }
    }
    return n ? fY / n : -1.0;
}

const char* const c_apszClasses[] = {"Soldier", "Scout", "Heavy", "Scientist"};
// The classes' "GrubScale" values, by which the poser scales their meshes.
const float c_afScales[] = {1.0f, 0.9f, 1.15f, 1.0f};

class GrubPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Bed.Start(QOR_DATA_ROOT, kW, kH))
            GTEST_SKIP() << "no GL context";
        ASSERT_TRUE(m_Bed.LoadBundle(QOR_DATA_ROOT, "In-Game"));
    }

    Picture Draw(const GrubCell& cell)
    {
        Picture picture;
        EXPECT_TRUE(ContactSheets::DrawGrub(m_Bed, cell, &picture.rgba))
            << c_apszClasses[cell.nClass] << " in pose " << ContactSheets::PoseName(cell.nPose);
        picture.rgba.resize(static_cast<size_t>(kW) * kH * 4);
        return picture;
    }

    Bed m_Bed;
};

// A grub stands out at the default zoom: its silhouette covers a good
// patch of the 720 lines, a seventh of it is its team's colour (what
// changes between two teams' colours, and is that colour), and its eyes,
// whose pupils follow the gaze up and down, are on the side it faces.
TEST_F(GrubPicture, EachClassIsSeenInItsTeamsColourAndFacesByItsEyes)
{
    for (int32_t nClass = 0; nClass < 4; ++nClass)
        for (const bool bRight : {true, false})
        {
            SCOPED_TRACE(std::string(c_apszClasses[nClass]) + (bRight ? " facing right" : " facing left"));
            GrubCell cell;
            cell.nClass = nClass;
            cell.bFacingRight = bRight;
            const Picture red = Draw(cell);
            cell.nTeamColour = 1;
            const Picture blue = Draw(cell);
            const Shape shape = ShapeOf(red);
            EXPECT_GE(shape.nPixels, 400);
            // It stands where the poser put it, on its feet ten units (by its
            // class's scale) below its middle.
            EXPECT_NEAR(shape.fX, kW / 2.0, 12.0);
            const double fFeet = kH / 2.0 - (10 * c_afScales[nClass] + ContactSheets::kGrubLookHeight) * ContactSheets::kPixelsPerUnit;
            EXPECT_NEAR(shape.nBottom, fFeet, 2.0);

            const Change team = ChangeOf(red, blue);
            EXPECT_GE(team.nPixels * 7, shape.nPixels) << team.nPixels << " of " << shape.nPixels;
            // Those pixels are red in the one and blue in the other.
            double afMean[2][3] = {};
            for (int32_t i : team.at)
                for (int c = 0; c < 3; ++c)
                {
                    afMean[0][c] += red.rgba[static_cast<size_t>(i) * 4 + c];
                    afMean[1][c] += blue.rgba[static_cast<size_t>(i) * 4 + c];
                }
            for (int32_t t = 0; t < 2; ++t)
            {
                const uint8_t* pTeam = TeamColours::GetColour(static_cast<uint32_t>(t));
                double dot = 0, la = 0, lb = 0;
                for (int c = 0; c < 3; ++c)
                {
                    const double a = afMean[t][c], b = pTeam[c];
                    dot += a * b;
                    la += a * a;
                    lb += b * b;
                }
                EXPECT_GT(dot / std::sqrt(la * lb), 0.97) << "team colour " << t;
            }

            cell.nTeamColour = 0;
            cell.fGaze = 0.5f;
            const Picture up = Draw(cell);
            cell.fGaze = 1.5f;
            const Picture down = Draw(cell);
            const Change eyes = ChangeOf(up, down);
            ASSERT_GT(eyes.nPixels, 6);
            EXPECT_LT(eyes.nPixels * 4, shape.nPixels);
            // GL's rows run up: the pupils stand higher looking up.
            EXPECT_GT(DarkRow(up, eyes), DarkRow(down, eyes) + 1.0);
            EXPECT_GT(eyes.fY, shape.fY);
            if (bRight)
                EXPECT_GT(eyes.fX, shape.fX + 4.0);
            else
                EXPECT_LT(eyes.fX, shape.fX - 4.0);
        }
}

// A dead grub's gravestone stands where the grub stood, on its feet and
// about its height, not a pillar ten times taller.
TEST_F(GrubPicture, TheGravestoneStandsWhereTheGrubStood)
{
    int32_t nDead = -1;
    for (int32_t i = 0; i < ContactSheets::PoseCount(); ++i)
        if (std::string(ContactSheets::PoseName(i)) == "Dead")
            nDead = i;
    ASSERT_GE(nDead, 0);
    for (int32_t nClass = 0; nClass < 4; ++nClass)
    {
        SCOPED_TRACE(c_apszClasses[nClass]);
        GrubCell cell;
        cell.nClass = nClass;
        const Shape grub = ShapeOf(Draw(cell));
        cell.nPose = nDead;
        const Shape stone = ShapeOf(Draw(cell));
        ASSERT_GT(stone.nPixels, 100);
        EXPECT_NEAR(stone.nBottom, grub.nBottom, 4);
        const int32_t nGrub = grub.nTop - grub.nBottom, nStone = stone.nTop - stone.nBottom;
        EXPECT_GT(nStone * 3, nGrub) << nStone << " rows beside the grub's " << nGrub;
        EXPECT_LT(nStone, nGrub) << nStone << " rows beside the grub's " << nGrub;
    }
}

// The eyes look along the aim: the clip that turns the held bazooka up and
// down turns the pupils with it, so a grub aiming up looks up. (The arms
// move with the aim too; the pupils are the dark part of what moves.)
TEST_F(GrubPicture, TheEyesFollowTheAim)
{
    for (int32_t nClass = 0; nClass < 4; ++nClass)
        for (const bool bRight : {true, false})
        {
            SCOPED_TRACE(std::string(c_apszClasses[nClass]) + (bRight ? " facing right" : " facing left"));
            GrubCell cell;
            cell.nClass = nClass;
            cell.bFacingRight = bRight;
            const Shape shape = ShapeOf(Draw(cell));
            cell.fAim = 1.4f;
            const Picture up = Draw(cell);
            cell.fAim = 0.6f;
            const Picture down = Draw(cell);
            const Change moved = ChangeOf(up, down);
            ASSERT_GT(moved.nPixels, 6);
            const double fUp = DarkRow(up, moved), fDown = DarkRow(down, moved);
            ASSERT_GE(fUp, 0.0);
            ASSERT_GE(fDown, 0.0);
            EXPECT_GT(fUp, fDown + 1.0);
            // Those dark pixels are the eyes, high on the head.
            EXPECT_GT(fUp, shape.fY);
        }
}

// A grub's outline as the drawn pixels of one picture, brought to the
// soldier's size about its feet: (u, v) pixels from the middle of the
// feet, u to the right (-kHalfWidth to kHalfWidth - 1, -1 - u its mirror
// image), v up, at the class's scale of 1.
struct Outline
{
    static constexpr int32_t kHalfWidth = 60, kHeight = 260;
    std::vector<uint8_t> bits = std::vector<uint8_t>(static_cast<size_t>(2 * kHalfWidth) * kHeight, 0);
    uint8_t& At(int32_t u, int32_t v) { return bits[static_cast<size_t>(v) * (2 * kHalfWidth) + (u + kHalfWidth)]; }
    int32_t Count() const { return static_cast<int32_t>(std::count(bits.begin(), bits.end(), uint8_t{1})); }
};

Outline OutlineOf(const Picture& picture, float fScale)
{
    const Shape shape = ShapeOf(picture);
    Outline outline;
    for (int32_t v = 0; v < Outline::kHeight; ++v)
        for (int32_t u = -Outline::kHalfWidth; u < Outline::kHalfWidth; ++u)
        {
            // The middles of the samples lie about the picture's middle line.
            const int32_t x = static_cast<int32_t>(std::floor(kW / 2.0 + (u + 0.5) * fScale));
            const int32_t y = static_cast<int32_t>(std::floor(shape.nBottom + (v + 0.5) * fScale));
            outline.At(u, v) = x >= 0 && x < kW && y >= 0 && y < kH && picture.IsDrawn(x, y) ? 1 : 0;
        }
    return outline;
}

// The pixels in one outline or the other, and in just one of them.
struct Overlap
{
    int32_t nEither = 0, nOne = 0;
};

Overlap OverlapOf(Outline a, Outline b, bool bMirrorB)
{
    Overlap o;
    for (int32_t v = 0; v < Outline::kHeight; ++v)
        for (int32_t u = -Outline::kHalfWidth; u < Outline::kHalfWidth; ++u)
        {
            const bool p = a.At(u, v) != 0, q = b.At(bMirrorB ? -1 - u : u, v) != 0;
            o.nEither += p || q ? 1 : 0;
            o.nOne += p != q ? 1 : 0;
        }
    return o;
}

// The four classes are told apart by their outlines alone, not only by
// their scale: brought to one size about the feet, each pair's silhouettes
// differ over a good part of them (the heavy's breadth and plates, the
// scout's slimness and pack, the scientist's flared coat and hair, the
// soldier's helmet). Four squares, or one body at four scales, are alike.
TEST_F(GrubPicture, TheFourClassesAreToldApartByTheirOutlines)
{
    std::vector<Outline> outlines;
    for (int32_t nClass = 0; nClass < 4; ++nClass)
    {
        GrubCell cell;
        cell.nClass = nClass;
        outlines.push_back(OutlineOf(Draw(cell), c_afScales[nClass]));
        ASSERT_GE(outlines.back().Count(), 400) << c_apszClasses[nClass];
    }
    for (int32_t a = 0; a < 4; ++a)
        for (int32_t b = a + 1; b < 4; ++b)
        {
            const Overlap o = OverlapOf(outlines[a], outlines[b], false);
            EXPECT_GE(o.nOne * 100, o.nEither * 8)
                << c_apszClasses[a] << " and " << c_apszClasses[b] << ": " << o.nOne << " of " << o.nEither;
        }
}

// Which way a grub faces shows in its outline too: the face and muzzle
// stand out in front, the tail (and the scout's pack) behind, so the
// outline is not its own mirror image, and facing the other way is that
// mirror image. A square or a lathed pillar is its own mirror.
TEST_F(GrubPicture, TheOutlineShowsTheFacing)
{
    for (int32_t nClass = 0; nClass < 4; ++nClass)
    {
        SCOPED_TRACE(c_apszClasses[nClass]);
        GrubCell cell;
        cell.nClass = nClass;
        const Outline right = OutlineOf(Draw(cell), c_afScales[nClass]);
        cell.bFacingRight = false;
        const Outline left = OutlineOf(Draw(cell), c_afScales[nClass]);
        const Overlap self = OverlapOf(right, right, true);
        const Overlap mirrored = OverlapOf(right, left, true);
        EXPECT_GE(self.nOne * 100, self.nEither * 10) << self.nOne << " of " << self.nEither;
        EXPECT_LE(mirrored.nOne * 100, mirrored.nEither * 1) << mirrored.nOne << " of " << mirrored.nEither;
    }
}

// The match's poses read apart from standing idle: jumping, falling with
// the arms up, flung by a blast and drowning each change a good part of
// the outline.
TEST_F(GrubPicture, EachPoseChangesTheOutline)
{
    auto PoseIndex = [](const char* pszName) {
        for (int32_t i = 0; i < ContactSheets::PoseCount(); ++i)
            if (std::string(ContactSheets::PoseName(i)) == pszName)
                return i;
        return -1;
    };
    for (int32_t nClass = 0; nClass < 4; ++nClass)
    {
        GrubCell cell;
        cell.nClass = nClass;
        const Outline idle = OutlineOf(Draw(cell), c_afScales[nClass]);
        for (const char* pszPose : {"Jump", "Fall", "Hurt", "Drown"})
        {
            SCOPED_TRACE(std::string(c_apszClasses[nClass]) + " " + pszPose);
            cell.nPose = PoseIndex(pszPose);
            ASSERT_GE(cell.nPose, 0);
            const Overlap o = OverlapOf(idle, OutlineOf(Draw(cell), c_afScales[nClass]), false);
            EXPECT_GE(o.nOne * 100, o.nEither * 10) << o.nOne << " of " << o.nEither;
        }
    }
}

// The world's objects as the match shows them, one at a time, each drawn
// at its place (the middle of the picture) at the default zoom, turned as
// the game turns it (a shot along its flight to the right, an animal a
// quarter about y to walk right).
struct ObjectCase
{
    const char* pszMesh;
    float fTurn, fRoll;
    // The outline's width over its height, the most of its bounding box it
    // fills (a square seen face on fills all of it), the least share of its
    // pixels that stand out from its mean colour (its markings and shading:
    // the cross on a health crate, a shell's bands) and the least of its
    // pixels.
    float fMinAspect, fMaxAspect, fMaxFill, fMinMarked;
    int32_t nMinPixels;
};

constexpr float kPiF = 3.14159265f;
const ObjectCase c_ObjectCases[] = {
    // mesh           turn      roll    aspect        fill   marked pixels
    {"BazookaShell", 0, -kPiF, 1.4f, 2.6f, 0.7f, 0.1f, 150},
    {"HomingMissile", 0, -kPiF, 1.5f, 3.0f, 0.6f, 0.3f, 130},
    {"Grenade", 0, 0, 0.55f, 0.95f, 0.85f, 0.1f, 150},
    {"ClusterBomb", 0, 0, 0.7f, 1.1f, 0.9f, 0.05f, 170},
    {"DynamiteStick", 0, 0, 0.2f, 0.55f, 0.8f, 0.15f, 50},
    {"Yak", kPiF / 2, 0, 1.5f, 2.5f, 0.75f, 0.08f, 400},
    {"Skunk", kPiF / 2, 0, 0.85f, 1.4f, 0.6f, 0.03f, 400},
    {"Tortoise", kPiF / 2, 0, 1.6f, 2.6f, 0.8f, 0.1f, 250},
    {"3DMine", 0, 0, 1.5f, 2.6f, 0.8f, 0.15f, 100},
    {"Barrel", 0, 0, 0.6f, 0.9f, 0.97f, 0.1f, 900},
    {"HealthCrate", 0, 0, 0.9f, 1.15f, 0.99f, 0.4f, 650},
    {"WeaponCrate", 0, 0, 0.9f, 1.15f, 1.0f, 0.2f, 650},
    {"CoinCrate", 0, 0, 0.9f, 1.15f, 1.0f, 0.2f, 650},
    {"Girder", 0, 0, 5.5f, 9.0f, 1.0f, 0.0f, 2000},
    {"3DAeroplane", 0, 0, 1.8f, 3.0f, 0.6f, 0.3f, 650},
    {"G01", 0, 0, 0.6f, 0.95f, 0.85f, 0.04f, 550},
};

// Each object has a silhouette of its own where the game puts it: its
// outline's box holds its place near the box's middle and has the
// object's proportions, the outline is not a filled square (a crate,
// square by nature, shows its markings), and part of it stands out from
// its mean colour. A square seen face on, or edge on, fails.
TEST_F(GrubPicture, EachObjectStandsAtItsPlaceInItsOwnOutline)
{
    // The picture's middle: the camera looks at the object's place.
    const double fPlaceX = kW / 2.0 - 0.5, fPlaceY = kH / 2.0 - 0.5;
    for (const ObjectCase& c : c_ObjectCases)
    {
        SCOPED_TRACE(c.pszMesh);
        // The gravestone is stretched by the grub's collision height, as
        // the poser shows it.
        const float fHeight = std::string(c.pszMesh) == "G01" ? 10.0f : 1.0f;
        const ContactSheets::ObjectCell cell{c.pszMesh, {0.0f, c.fTurn, c.fRoll}, {1.0f, fHeight, 1.0f}, {0.0f, 0.0f}, 1.0f};
        Picture picture;
        ASSERT_TRUE(ContactSheets::DrawObject(m_Bed, cell, &picture.rgba));
        picture.rgba.resize(static_cast<size_t>(kW) * kH * 4);
        const Shape shape = ShapeOf(picture);
        ASSERT_GE(shape.nPixels, c.nMinPixels);
        int32_t nLeft = kW, nRight = -1;
        double afMean[3] = {};
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (picture.IsDrawn(x, y))
                {
                    nLeft = std::min(nLeft, x);
                    nRight = std::max(nRight, x);
                    for (int k = 0; k < 3; ++k)
                        afMean[k] += picture.At(x, y)[k] / static_cast<double>(shape.nPixels);
                }
        const int32_t nWidth = nRight - nLeft + 1, nHeight = shape.nTop - shape.nBottom + 1;
        const double fAspect = nWidth / static_cast<double>(nHeight);
        EXPECT_GE(fAspect, c.fMinAspect) << nWidth << " x " << nHeight;
        EXPECT_LE(fAspect, c.fMaxAspect) << nWidth << " x " << nHeight;
        const double fFill = shape.nPixels / static_cast<double>(nWidth * nHeight);
        EXPECT_LE(fFill, c.fMaxFill) << shape.nPixels << " of " << nWidth << " x " << nHeight;
        EXPECT_LE(std::abs((nLeft + nRight) / 2.0 - fPlaceX), 0.3 * nWidth + 1.0) << nLeft << " to " << nRight;
        EXPECT_LE(std::abs((shape.nBottom + shape.nTop) / 2.0 - fPlaceY), 0.3 * nHeight + 1.0)
            << shape.nBottom << " to " << shape.nTop;
        int32_t nMarked = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (picture.IsDrawn(x, y))
                {
                    const uint8_t* p = picture.At(x, y);
                    nMarked += std::abs(p[0] - afMean[0]) + std::abs(p[1] - afMean[1]) + std::abs(p[2] - afMean[2]) > 90 ? 1 : 0;
                }
        EXPECT_GE(nMarked, c.fMinMarked * shape.nPixels) << nMarked << " of " << shape.nPixels;
    }
}
} // namespace
