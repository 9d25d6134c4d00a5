// Two runs of one world give equal state hashes after every step: in this
// process, in the stepper program, and in the stepper built without
// optimisation. A fixed scene's hashes are recorded so a change shows.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "physstep/PhysStepScene.h"
#include "support/TempDir.h"

namespace
{
// A pit with 200 circles and boxes, 40 links between neighbours; every
// number from a fixed linear congruential sequence.
PhysStepScene MakePit(uint32_t uSteps)
{
    PhysStepScene s;
    uint32_t r = 12345;
    auto next = [&r](float lo, float hi) {
        r = r * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(r >> 8) / float(1u << 24);
    };
    s.m_Bodies.push_back({true, 0.0f, -10.0f, 200.0f, 10.0f, -1.0f, 0.3f, 0.8f, 0.0f, 0.0f});
    s.m_Bodies.push_back({true, -210.0f, 200.0f, 10.0f, 220.0f, -1.0f, 0.3f, 0.8f, 0.0f, 0.0f});
    s.m_Bodies.push_back({true, 210.0f, 200.0f, 10.0f, 220.0f, -1.0f, 0.3f, 0.8f, 0.0f, 0.0f});
    for (int i = 0; i < 200; ++i)
    {
        const float x = -180.0f + float(i % 20) * 18.0f + next(-2.0f, 2.0f);
        const float y = 10.0f + float(i / 20) * 18.0f + next(0.0f, 3.0f);
        if (i % 3 == 0)
            s.m_Bodies.push_back({true, x, y, next(3.0f, 7.0f), next(3.0f, 7.0f), next(0.5f, 3.0f),
                                  next(0.0f, 0.6f), next(0.2f, 1.0f), next(-1.0f, 1.0f), next(-1.0f, 1.0f)});
        else
        {
            const float rad = next(3.0f, 8.0f);
            s.m_Bodies.push_back({false, x, y, rad, rad, next(0.5f, 3.0f), next(0.0f, 0.6f), next(0.2f, 1.0f),
                                  next(-1.0f, 1.0f), next(-1.0f, 1.0f)});
        }
    }
    for (uint32_t i = 0; i < 40; ++i)
        s.m_Links.push_back({3 + i * 5, 4 + i * 5, 20.0f, 0.5f, 0.1f});
    s.m_fGravity = 0.05f;
    s.m_uSteps = uSteps;
    return s;
}

// A cave with circles, boxes and image-shaped barrels, and blasts among
// them every 150 steps.
PhysStepScene MakeCave(uint32_t uSteps)
{
    PhysStepScene s;
    s.m_nCaveFloor = 620;
    s.m_nCaveCeiling = 120;
    for (int i = 0; i < 60; ++i)
    {
        const float x = 40.0f + float(i % 20) * 35.0f;
        const float y = 110.0f + float(i / 20) * 25.0f;
        if (i % 3 == 0)
            s.m_Barrels.push_back({x, y, 2.0f});
        else if (i % 3 == 1)
            s.m_Bodies.push_back({false, x, y, 3.0f, 3.0f, 1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
        else
            s.m_Bodies.push_back({true, x, y, 3.0f, 2.5f, 1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    }
    for (uint32_t k = 1; k * 150 < uSteps; ++k)
        s.m_Blasts.push_back({40.0f + float(k * 97 % 700), 100.0f, 40.0f, k * 150});
    s.m_fGravity = 0.05f;
    s.m_uSteps = uSteps;
    return s;
}

std::vector<uint64_t> RunTool(const char* pszPath, const std::string& sceneFile)
{
    std::vector<uint64_t> hashes;
    std::string cmd = std::string("\"") + pszPath + "\" \"" + sceneFile + "\"";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return hashes;
    char line[128];
    while (std::fgets(line, sizeof(line), p))
    {
        size_t n = 0;
        uint64_t h = 0;
        if (std::sscanf(line, "%zu %" SCNx64, &n, &h) == 2)
            hashes.push_back(h);
    }
    EXPECT_EQ(0, pclose(p));
    return hashes;
}
} // namespace

// Under the sanitizers the run is ten times slower; a shorter run checks
// the same code paths there.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kPitSteps = 400;
#else
constexpr uint32_t kPitSteps = 2000;
#endif

TEST(PhysicsDeterminism, TwoRunsAndTwoBuildsAgreeOnEveryStep)
{
    const PhysStepScene pit = MakePit(kPitSteps);
    const std::vector<uint64_t> first = RunPhysStepScene(pit);
    const std::vector<uint64_t> second = RunPhysStepScene(pit);
    ASSERT_EQ(kPitSteps, first.size());
    EXPECT_EQ(first, second);
    // The world moved: not every step has the same hash.
    EXPECT_NE(first.front(), first.back());

    // The same scene through its text form in other processes.
    TempDir dir;
    const std::string file = dir.Write("pit.txt", pit.Format());
    PhysStepScene reread;
    std::string error;
    ASSERT_TRUE(reread.Parse(pit.Format(), error)) << error;
    EXPECT_EQ(first, RunTool(QOR_PHYSSTEP_PATH, file));
    EXPECT_EQ(first, RunTool(QOR_PHYSSTEP_NOOPT_PATH, file));
}

TEST(PhysicsDeterminism, ACaveWithBarrelsAndBlastsAgreesInTwoRunsAndTwoProcesses)
{
    const PhysStepScene cave = MakeCave(kPitSteps);
    const std::vector<uint64_t> first = RunPhysStepScene(cave);
    const std::vector<uint64_t> second = RunPhysStepScene(cave);
    ASSERT_EQ(kPitSteps, first.size());
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
    TempDir dir;
    const std::string file = dir.Write("cave.txt", cave.Format());
    EXPECT_EQ(first, RunTool(QOR_PHYSSTEP_PATH, file));
    EXPECT_EQ(first, RunTool(QOR_PHYSSTEP_NOOPT_PATH, file));
}

TEST(PhysicsDeterminism, AFixedSceneKeepsItsHashes)
{
    PhysStepScene s;
    std::string error;
    ASSERT_TRUE(s.Parse("box 0 -5 50 5 -1 0.2 1 0 0\n"
                        "circle -10 10 3 1 0.5 0.5 1 0\n"
                        "circle 10 12 4 2 0.2 0.5 -1 0\n"
                        "box 0 30 4 4 1 0 1 0 -1\n"
                        "circle 0 60 2 1 0.8 0.1 0.3 0 # falls last\n"
                        "link 1 2 25 0.5 0\n"
                        "gravity 0.1\n"
                        "steps 300\n",
                        error))
        << error;
    const std::vector<uint64_t> h = RunPhysStepScene(s);
    ASSERT_EQ(300u, h.size());
    char sz[3][20];
    std::snprintf(sz[0], sizeof(sz[0]), "%016" PRIx64, h[0]);
    std::snprintf(sz[1], sizeof(sz[1]), "%016" PRIx64, h[99]);
    std::snprintf(sz[2], sizeof(sz[2]), "%016" PRIx64, h[299]);
    EXPECT_STREQ("f68ec10cb6312f68", sz[0]);
    // (Changed once, when the link solver stopped pulling a swinging link
    // shorter than its rest length.)
    EXPECT_STREQ("625f122301733a68", sz[1]);
    EXPECT_STREQ("4a6fea28f6787b05", sz[2]);
}

TEST(PhysicsDeterminism, BadScenesAreRefused)
{
    const char* bad[] = {
        "circle 1 2 3\n",                     // too few numbers
        "box 1 2 3 4 5 6 7 8 9 10\n",         // too many
        "circle 1 2 nan 1 0 0 0 0\n",         // not finite
        "circle 1 2 1e30 1 0 0 0 0\n",        // out of range
        "link 0 1 1 1 1\n",                   // no such bodies
        "steps -4\n",
        "cave 10 20\n",                      // the ceiling below the floor
        "blast 1 2 -3 4\n",                  // a negative range
        "teleport 1 2\n",
    };
    for (const char* psz : bad)
    {
        PhysStepScene s;
        std::string error;
        EXPECT_FALSE(s.Parse(psz, error)) << psz;
        EXPECT_NE(std::string::npos, error.find("line 1")) << psz;
    }
    std::string many;
    for (int i = 0; i < 491; ++i)
        many += "circle 0 0 1 1 0 0 0 0\n";
    PhysStepScene s;
    std::string error;
    EXPECT_FALSE(s.Parse(many, error));
}
