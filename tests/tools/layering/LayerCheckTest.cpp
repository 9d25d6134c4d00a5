// The engine's own tree keeps its layers, and the check does catch a lower
// library including a higher one (shown on a small fixture tree).
#include <gtest/gtest.h>

#include <string>

#include "../../../tools/layering/LayerCheck.h"
#include "support/TestPaths.h"

namespace
{
LayerCheck::Map ReadOrFail(const std::string& path)
{
    LayerCheck::Map map;
    std::string error;
    EXPECT_TRUE(LayerCheck::ReadMap(path, &map, &error)) << error;
    return map;
}
} // namespace

TEST(LayerCheck, EngineLibrariesIncludeOnlyWhatTheyDeclare)
{
    LayerCheck::Map map = ReadOrFail(QOR_LAYER_MAP);
    ASSERT_GT(map.libraries.size(), 10u);
    std::vector<LayerCheck::Finding> findings = LayerCheck::Check(map, QOR_SOURCE_DIR);
    for (const LayerCheck::Finding& finding : findings)
        ADD_FAILURE() << LayerCheck::Describe(finding);
}

TEST(LayerCheck, FixtureTreeShowsAnUpwardIncludeAndAnUnusedLink)
{
    const std::string root = std::string(QOR_TEST_DATA_DIR) + "/layering";
    LayerCheck::Map map = ReadOrFail(root + "/layers.txt");
    std::vector<LayerCheck::Finding> findings = LayerCheck::Check(map, root);
    ASSERT_EQ(findings.size(), 2u);

    // Low.h's third line includes the highest library: reported with its
    // place; the same header included from Low.cpp is not re-reported, and
    // high's own includes (through mid, and beside itself) are in order.
    EXPECT_EQ(findings[0].eKind, LayerCheck::Finding::kUpwardInclude);
    EXPECT_EQ(findings[0].library, "low");
    EXPECT_EQ(findings[0].target, "high");
    EXPECT_EQ(findings[0].file, "src/low/Low.h");
    EXPECT_EQ(findings[0].nLine, 3);
    EXPECT_EQ(LayerCheck::Describe(findings[0]),
              "src/low/Low.h:3: low includes \"high/High.h\" of high, which is not among its dependencies");

    EXPECT_EQ(findings[1].eKind, LayerCheck::Finding::kUnusedLink);
    EXPECT_EQ(findings[1].library, "spare");
    EXPECT_EQ(findings[1].target, "low");
}

TEST(LayerCheck, LinkOnlyDependenciesAndBadMaps)
{
    const std::string root = std::string(QOR_TEST_DATA_DIR) + "/layering";
    LayerCheck::Map map = ReadOrFail(root + "/layers.txt");
    // Declaring the link as link-only (and letting low see high) leaves a
    // clean tree.
    for (LayerCheck::Library& lib : map.libraries)
    {
        if (lib.name == "spare")
            lib.linkOnly.swap(lib.deps);
        if (lib.name == "low")
            lib.deps = {"high"};
    }
    EXPECT_TRUE(LayerCheck::Check(map, root).empty());

    map.libraries[0].deps.push_back("nowhere");
    std::vector<LayerCheck::Finding> findings = LayerCheck::Check(map, root);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].eKind, LayerCheck::Finding::kUnknownLibrary);

    LayerCheck::Map bad;
    std::string error;
    EXPECT_FALSE(LayerCheck::ReadMap(root + "/missing.txt", &bad, &error));
    EXPECT_FALSE(error.empty());
}
