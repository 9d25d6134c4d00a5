// A text field's world transform through the screen mode into its layer:
// the instance matrix maps a point of the text as the mode maps the GUI
// point the field's transform gives.
#include <gtest/gtest.h>

#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditGraphics.h"
#include "xmath/XMatrix.h"

namespace
{
// (x, y, z) through the instance matrix, row-vector form.
void ThroughMatrix(const XMatrix43f& m, const float p[3], float out[3])
{
    out[0] = p[0] * m.m11 + p[1] * m.m21 + p[2] * m.m31 + m.m41;
    out[1] = p[0] * m.m12 + p[1] * m.m22 + p[2] * m.m32 + m.m42;
    out[2] = p[0] * m.m13 + p[1] * m.m23 + p[2] * m.m33 + m.m43;
}
} // namespace

TEST(TextEditGraphics, TheScreenMatrixIsTheModeAfterTheFieldsTransform)
{
    Gui::ScreenMode plain;
    Gui::ScreenMode halved; // the default mode of a 1024 x 576 GUI on a 512 x 288 layer
    halved.m[0][0] = 0.5f;
    halved.m[1][1] = 0.5f;
    halved.t[0] = 256.0f;
    halved.t[1] = 144.0f;
    Gui::ScreenMode tilted; // y and z swapped, depth pushed back
    tilted.m[1][1] = 0.0f;
    tilted.m[1][2] = 1.0f;
    tilted.m[2][1] = 1.0f;
    tilted.m[2][2] = 0.0f;
    tilted.t[2] = 10.0f;

    Gui::Transform scaled = Gui::Transform::Scale(15.0f, 15.0f);
    scaled.SetTranslation({100.0f, -20.0f});
    Gui::Transform turned;
    turned.SetRotation(90.0f);
    turned.SetTranslation({3.0f, 4.0f});
    turned.m_fZ = 2.0f;

    const Gui::ScreenMode* apModes[] = {&plain, &halved, &tilted};
    const Gui::Transform* apWorlds[] = {&scaled, &turned};
    const float aPoints[][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, -2.0f, 0.0f}, {0.0f, 1.0f, 3.0f}};
    for (const Gui::ScreenMode* pMode : apModes)
        for (const Gui::Transform* pWorld : apWorlds)
        {
            XMatrix43f m;
            Gui::ScreenMatrix(*pMode, *pWorld, &m);
            for (const auto& p : aPoints)
            {
                const Gui::Vector2 g = pWorld->Apply({p[0], p[1]});
                const float q[3] = {g.x, g.y, p[2] + pWorld->m_fZ};
                float expected[3], got[3];
                for (int r = 0; r < 3; ++r)
                    expected[r] = pMode->m[r][0] * q[0] + pMode->m[r][1] * q[1] + pMode->m[r][2] * q[2] + pMode->t[r];
                ThroughMatrix(m, p, got);
                for (int r = 0; r < 3; ++r)
                    EXPECT_NEAR(got[r], expected[r], 1e-3f) << "axis " << r;
            }
        }
    // The default mode: a field 100 units right of the centre at text
    // size 15 stands at 306 on a 512-wide layer, glyphs 7.5 wide.
    XMatrix43f m;
    Gui::ScreenMatrix(halved, scaled, &m);
    EXPECT_FLOAT_EQ(m.m11, 7.5f);
    EXPECT_FLOAT_EQ(m.m41, 306.0f);
    EXPECT_FLOAT_EQ(m.m42, 134.0f);
}
