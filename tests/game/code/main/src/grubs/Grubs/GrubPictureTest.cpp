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
} // namespace
