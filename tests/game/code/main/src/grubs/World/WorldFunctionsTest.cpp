// Known answers of the language names and the weighted smoothing.
#include <gtest/gtest.h>

#include <string>

#include "grubs/World/LanguageNames.h"
#include "grubs/World/Smoothing.h"

TEST(LanguageNames, TableAndIndexesOutsideIt)
{
    // The nullptr at index 1 is an index inside 0 to 9 that has no name, so the lookup must give a
    // null pointer there, just as it does outside the table.
    const char* const expected[] = {"english", nullptr,  "czech",   "french",  "german",
                                    "italian", "japanese", "polish", "russian", "spanish"};
    for (int32_t i = 0; i < 10; ++i)
    {
        if (expected[i])
            EXPECT_STREQ(GetLanguageName(i), expected[i]) << i;
        else
            EXPECT_EQ(GetLanguageName(i), nullptr) << i;
    }
    for (int32_t i : {-1, 10, 1000, INT32_MIN})
        EXPECT_EQ(GetLanguageName(i), nullptr) << i;
}

TEST(SmoothTowardsWeighted, KnownAnswers)
{
    // The rows fit h = (v b + a d) / (b + d), with the move from v to h limited to c. Row two
    // gives (0.9 + 1) / 2 = 0.95, a move of 0.05 within 0.1; row one gives h = 0.5, but the limit
    // stops it at 0.1.
    struct Row
    {
        float v, a, b, c, d, expected;
        const char* what;
    } rows[] = {
        {0.0f, 1.0f, 1.0f, 0.1f, 1.0f, 0.1f, "a rise limited to the step"},
        {0.9f, 1.0f, 1.0f, 0.1f, 1.0f, 0.95f, "the blend within the step"},
        {1.0f, 0.0f, 1.0f, 0.1f, 1.0f, 0.9f, "a fall limited to the step"},
        {0.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f, "h - v equal to s gives h"},
        {0.3f, 1.0f, 1.0f, 0.0f, 1.0f, 0.3f, "a rate of 0 leaves the value"},
        {0.3f, 1.0f, 1.0f, 0.1f, 0.0f, 0.3f, "a step weight of 0 leaves the value"},
        {0.0f, 1.0f, 3.0f, 1.0f, 1.0f, 0.25f, "(v b + a) / (b + 1) with d = 1"},
        {0.4f, 1.0f, 0.0f, 1.0f, 0.0f, 0.4f, "b + d = 0 leaves the value"},
        {0.4f, 1.0f, -1.0f, 1.0f, 1.0f, 0.4f, "b + d = 0 with opposite weights"},
    };
    for (const Row& r : rows)
    {
        // The function changes its first argument in place, so each const row lends it a copy.
        float v = r.v;
        SmoothTowardsWeighted(v, r.a, r.b, r.c, r.d);
        EXPECT_FLOAT_EQ(v, r.expected) << r.what;
    }
}
