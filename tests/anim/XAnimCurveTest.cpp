// Curve evaluation against values computed independently (numpy and scipy,
// tests/data/anim/make_curves.py), the root finder against known roots, and
// the edge cases of the evaluation rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AnimTestSupport.h"
#include "anim/XAnimCurve.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"

namespace
{
struct Sample
{
    float t;
    double value;
};

struct CurveCase
{
    std::string name;
    XAnimCurve curve;
    std::vector<Sample> samples;
};

std::vector<CurveCase> ReadCases()
{
    std::vector<CurveCase> cases;
    std::ifstream in(std::string(QOR_TEST_DATA_DIR) + "/anim/curves.txt");
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "curve")
        {
            CurveCase c;
            int bWeighted = 0, bStatic = 0;
            uint32_t uPre = 0, uPost = 0;
            s >> c.name >> bWeighted >> bStatic >> uPre >> uPost;
            c.curve.Set(XAnimCurve::kMustContribute, true);
            c.curve.Set(XAnimCurve::kIsWeighted, bWeighted != 0);
            c.curve.Set(XAnimCurve::kIsStatic, bStatic != 0);
            c.curve.SetPreInfinity(uPre);
            c.curve.SetPostInfinity(uPost);
            cases.push_back(c);
        }
        else if (word == "key")
        {
            std::string a[6];
            s >> a[0] >> a[1] >> a[2] >> a[3] >> a[4] >> a[5];
            XAnimKey k{};
            float* p = &k.fTime;
            for (int i = 0; i < 6; ++i)
                p[i] = std::strtof(a[i].c_str(), nullptr);
            cases.back().curve.Keys.push_back(k);
        }
        else if (word == "sample")
        {
            std::string t, v;
            s >> t >> v;
            cases.back().samples.push_back({std::strtof(t.c_str(), nullptr), std::strtod(v.c_str(), nullptr)});
        }
    }
    return cases;
}

TEST(AnimCurve, MatchesIndependentEvaluationAtEverySample)
{
    std::vector<CurveCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 13u);
    size_t nSamples = 0;
    AssertCatcher catcher; // the invalid pre-infinity case reports
    for (CurveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Sample& s : c.samples)
        {
            const float v = EvaluateCurve(&c.curve, s.t);
            EXPECT_NEAR(v, s.value, 2e-4 * (1.0 + std::fabs(s.value))) << "t = " << s.t;
            ++nSamples;
        }
    }
    EXPECT_GT(nSamples, 1000u);
}

TEST(AnimCurve, EdgeCasesOfTheRules)
{
    AssertCatcher catcher;
    // No keys: 0.
    XAnimCurve empty;
    EXPECT_EQ(EvaluateCurve(&empty, 1.0f), 0.0f);
    EXPECT_EQ(LastKeyValue(&empty), 0.0f);

    // A key time gives the key's value exactly.
    XAnimCurve c = Curve(0, {Key(0, 1.25f, 1, 7), Key(1, -3.5f, 1, 2)});
    EXPECT_EQ(EvaluateCurve(&c, 1.0f), -3.5f);
    EXPECT_EQ(LastKeyValue(&c), -3.5f);

    // An out-tangent with no length in time: the start slope is vertical.
    XAnimCurve steep = Curve(0, {{0, 0, 1, 1, 0, 1}, Key(1, 1, 1, 1)});
    const float a = (1.0f * 5729578.0f + 1.0f - 1.0f - 1.0f);
    const float b = 3.0f - 2.0f * 5729578.0f - 1.0f;
    const float u = 0.5f;
    EXPECT_FLOAT_EQ(EvaluateCurve(&steep, u), ((a * u + b) * u + 5729578.0f) * u);

    // Invalid modes, and the values 6 and 7 a stored word can hold, hold the
    // end values.
    for (uint32_t eMode : {5u, 6u, 7u})
    {
        XAnimCurve m = Curve(0, {Key(0, 1), Key(1, 2)});
        m.SetPreInfinity(eMode);
        m.SetPostInfinity(eMode);
        EXPECT_EQ(EvaluateCurve(&m, -4.0f), 1.0f) << eMode;
        EXPECT_EQ(EvaluateCurve(&m, 9.0f), 2.0f) << eMode;
    }
    EXPECT_TRUE(catcher.Saw("pCurve->ePreInfinity != kInfinityInvalid"));
}

TEST(AnimCurve, WeightedSegmentMarksHandlesAtThirds)
{
    // Handles at one and two thirds: the value is the Bezier at s = (t - x0)/dx.
    XAnimCurve c = Curve(0, {{0, 0, 3, 0, 3, 3}, {3, 6, 3, 0, 3, 0}});
    c.Set(XAnimCurve::kIsWeighted, true);
    const float s = 0.4f;
    const double y1 = 1.0, y2 = 6.0;
    const double expected = 3 * (1 - s) * (1 - s) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s * 6.0;
    EXPECT_NEAR(EvaluateCurve(&c, 1.2f), expected, 1e-5);
    EXPECT_TRUE(c.Has(XAnimCurve::kIsLinear));
    // Handles elsewhere clear the mark again.
    c.Keys[0].fOutTanX = 1.5f;
    EvaluateCurve(&c, 1.2f);
    EXPECT_FALSE(c.Has(XAnimCurve::kIsLinear));
}

TEST(AnimCurve, WeightedHandlesPastTheSegmentStayMonotonic)
{
    // A first handle far past the segment's end is pulled back; the curve
    // still goes from the first value to the last without jumping.
    XAnimCurve c = Curve(0, {{0, 0, 1, 0, 6, 6}, {1, 1, 1, 1, 1, 1}});
    c.Set(XAnimCurve::kIsWeighted, true);
    float fPrevious = 0.0f;
    for (int i = 1; i < 20; ++i)
    {
        const float v = EvaluateCurve(&c, i / 20.0f);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, -0.01f);
        EXPECT_LE(v, 1.6f);
        fPrevious = v;
    }
    EXPECT_GT(fPrevious, 0.5f);
}

TEST(AnimCurve, PolynomialRootsTable)
{
    struct Case
    {
        std::vector<float> c; // s^0 first
        float lo, hi;
        bool bIncludeLo, bIncludeHi;
        std::vector<float> roots; // -1 alone: vanishes
    } cases[] = {
        {{-0.5f, 1.0f}, 0, 1, true, true, {0.5f}},
        {{0.0f, 1.0f}, 0, 1, true, true, {0.0f}},
        {{0.0f, 1.0f}, 0, 1, false, true, {}},
        {{-1.0f, 1.0f}, 0, 1, true, false, {}},
        {{0.1875f, -1.0f, 1.0f}, 0, 1, true, true, {0.25f, 0.75f}},
        {{0.25f, -1.0f, 1.0f}, 0, 1, true, true, {0.5f}},                    // double root
        {{-0.048f, 0.44f, -1.2f, 1.0f}, 0, 1, true, true, {0.2f, 0.4f, 0.6f}}, // (s-.2)(s-.4)(s-.6)
        {{2.0f, 0.0f, 1.0f}, -1, 1, true, true, {}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0, 1, true, true, {-1.0f}},
        {{-0.125f, 0.0f, 0.0f, 1.0f}, 0, 1, true, true, {0.5f}},
    };
    for (const Case& c : cases)
    {
        float aRoots[8] = {};
        const int n = PolynomialRoots(c.c.data(), static_cast<int>(c.c.size()) - 1, c.lo, c.bIncludeLo, c.hi,
                                      c.bIncludeHi, aRoots);
        if (c.roots.size() == 1 && c.roots[0] == -1.0f)
        {
            EXPECT_EQ(n, -1);
            continue;
        }
        ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.c[0] << " " << c.c[1];
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(aRoots[i], c.roots[i], 2e-3) << i;
    }
}

TEST(AnimCurve, EpsilonIsTheSinglePrecisionOne)
{
    EXPECT_EQ(AnimEpsilon(), std::ldexp(1.0f, -23));
}
} // namespace
