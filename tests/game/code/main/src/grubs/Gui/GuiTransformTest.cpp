// GUI transforms, vectors and rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "grubs/Gui/GuiTransform.h"
#include "support/AssertCatcher.h"

// Checks 2D rigid transforms and half-open rectangles against values worked out by hand. Each test
// builds on its own earlier objects: the quarter turn feeds the composed half turn and the row
// scaling, and one rectangle serves several checks before it is moved and resized. Rotations are
// compared with tolerances, while the rectangle values are compared exactly. An assertion catcher
// records the range check that a composed scale trips.
TEST(GuiTransform, RotationsCompositionAndInverse)
{
    AssertCatcher asserts;
    Gui::Transform quarter;
    quarter.SetRotation(90.0f);
    const Gui::Vector2 p = quarter.Apply({1.0f, 0.0f});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    const Gui::Transform half = Gui::Transform::Compose(quarter, quarter);
    EXPECT_NEAR(half.m_Data[0][0], -1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(half.GetRotationDegrees()), 180.0f, 1e-3f); // either side of the cut
    EXPECT_NEAR(quarter.GetRotationDegrees(), 90.0f, 1e-4f);
    // Checked before the scaled compose below, which raises an assertion on purpose.
    EXPECT_EQ(asserts.Count(), 0u);
    // Scale belongs to sizes, not transforms.
    Gui::Transform::Compose(Gui::Transform::Scale(2.0f, 2.0f), Gui::Transform::Identity());
    // The product's first element is 2, outside the unit range a rotation keeps to.
    EXPECT_TRUE(asserts.Saw("(-1.000001f <= Result.m_Data[0][0]) && (+1.000001f >= Result.m_Data[0][0])"));

    // The child's place in its parent's frame, and back.
    const Gui::Transform parent = Gui::Transform::FromChildRecord(100.0f, 50.0f, 90.0f);
    const Gui::Transform child = Gui::Transform::FromChildRecord(10.0f, 0.0f, 0.0f);
    // The parent goes first: its quarter turn takes the child's (10, 0) to (0, 10), and adding
    // (100, 50) gives (100, 60). Swapped arguments would give (110, 50).
    const Gui::Transform world = Gui::Transform::Compose(parent, child);
    EXPECT_NEAR(world.GetTranslation().x, 100.0f, 1e-4f);
    EXPECT_NEAR(world.GetTranslation().y, 60.0f, 1e-4f);
    EXPECT_EQ(world.m_fZ, 0.0f);
    const Gui::Vector2 back = world.Inverse().Apply(world.Apply({3.0f, -4.0f}));
    EXPECT_NEAR(back.x, 3.0f, 1e-4f);
    EXPECT_NEAR(back.y, -4.0f, 1e-4f);

    // Rows by a size, and their lengths.
    Gui::Transform rows = quarter;
    // Two different factors, so that swapped rows would show.
    rows.MultiplyRows({2.0f, 3.0f});
    EXPECT_NEAR(rows.RowLengths().x, 2.0f, 1e-6f);
    EXPECT_NEAR(rows.RowLengths().y, 3.0f, 1e-6f);
    rows.DivideRows({2.0f, 3.0f});
    EXPECT_NEAR(rows.RowLengths().x, 1.0f, 1e-6f);

    // A triangle's corners map to (0,0), (1,0), (0,1); a point inside to its
    // barycentric coordinates.
    const Gui::Transform tri = Gui::Transform::FromTriangle({10, 10}, {30, 10}, {10, 50});
    const Gui::Vector2 corners[3][2] = {{{10, 10}, {0, 0}}, {{30, 10}, {1, 0}}, {{10, 50}, {0, 1}}};
    for (const auto& c : corners)
    {
        const Gui::Vector2 uv = tri.Apply(c[0]);
        EXPECT_NEAR(uv.x, c[1].x, 1e-5f);
        EXPECT_NEAR(uv.y, c[1].y, 1e-5f);
    }
    // Halfway along both edges from the first corner: (20 - 10) / 20 and (30 - 10) / 40.
    const Gui::Vector2 mid = tri.Apply({20, 30});
    EXPECT_NEAR(mid.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.5f, 1e-5f);
}

TEST(GuiTransform, RectanglesAndVectors)
{
    Gui::Rect r = Gui::Rect::FromRecord(-10.0f, -5.0f, 20.0f, 10.0f);
    EXPECT_EQ(r.Width(), 20.0f);
    EXPECT_EQ(r.Height(), 10.0f);
    EXPECT_TRUE(r.Contains({-10.0f, -5.0f}));
    EXPECT_FALSE(r.Contains({10.0f, 0.0f})); // the far edges are outside
    EXPECT_TRUE(r.IsValid());
    Gui::Rect inset = r;
    // Insetting 6 from both sides takes 12 from a height of 10, so both y edges meet at the
    // middle, 0.
    inset.Inset(6.0f); // the height would turn inside out: it collapses
    EXPECT_EQ(inset.x0, -4.0f);
    EXPECT_EQ(inset.x1, 4.0f);
    EXPECT_EQ(inset.y0, 0.0f);
    EXPECT_EQ(inset.y1, 0.0f);
    Gui::Rect common;
    EXPECT_TRUE(r.Intersect(Gui::Rect{0.0f, 0.0f, 50.0f, 50.0f}, &common));
    EXPECT_EQ(common.x1, 10.0f);
    EXPECT_EQ(common.y1, 5.0f);
    EXPECT_FALSE(r.Intersect(Gui::Rect{10.0f, 0.0f, 20.0f, 5.0f}, &common)); // touching only
    r.MoveTo({0.0f, 0.0f});
    EXPECT_EQ(r.x1, 20.0f);
    // The near corner stays at (0, 0); resizing about the centre would have left it at (10, 5).
    r.SetSize({4.0f, 4.0f});
    EXPECT_EQ(r.Centre(), (Gui::Vector2{2.0f, 2.0f}));
    EXPECT_EQ(Gui::Rect::FromCorners({5, 1}, {1, 5}).x0, 1.0f);
    // Taken per component: x comes from the first vector, y from the second.
    EXPECT_EQ(Gui::Vector2::Min({1, 5}, {3, 2}), (Gui::Vector2{1, 2}));
    EXPECT_EQ(Gui::Vector2::Max({1, 5}, {3, 2}) - Gui::Vector2({1, 1}), (Gui::Vector2{2, 4}));
}
