// Clip names in text resolved against a clip library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "support/AssertCatcher.h"
#include "xrm/XClipNames.h"

namespace
{
// Every test gets a library of three clips without curves. A clip's index is its place in the
// adding order: walk 0, run 1, jump 2.
class ClipNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pLibrary = new XAnimClipLibrary;
        m_pLibrary->AddRef();
        std::vector<XAnimCurve>* pCurves = nullptr;
        for (const char* pszName : {"walk", "run", "jump"})
            m_pLibrary->AddClip({pszName, 1.0f}, &pCurves);
    }
    void TearDown() override { m_pLibrary->Release(); }

    // Turns the names into plain pairs, so a whole list can be compared with one expectation.
    static std::vector<std::pair<std::string, int32_t>> Flat(const std::vector<XClipName>& names)
    {
        std::vector<std::pair<std::string, int32_t>> v;
        for (const XClipName& n : names)
            v.emplace_back(static_cast<const char*>(n.name), n.nIndex);
        return v;
    }

    XAnimClipLibrary* m_pLibrary = nullptr;
};
} // namespace

TEST_F(ClipNames, FindsClipsByWholeNameAndReportsUnknownOnes)
{
    EXPECT_EQ(FindClipByName(m_pLibrary, "walk"), 0);
    EXPECT_EQ(FindClipByName(m_pLibrary, "jump"), 2);
    // A prefix, a longer name, another case and the empty string must all miss. The catcher is
    // made inside the loop, so each name has to raise its own report.
    for (const char* pszName : {"wal", "walks", "Walk", ""})
    {
        AssertCatcher asserts;
        EXPECT_EQ(FindClipByName(m_pLibrary, pszName), -1) << pszName;
        EXPECT_TRUE(asserts.Saw("false")) << pszName;
    }
    AssertCatcher asserts;
    EXPECT_EQ(FindClipByName(nullptr, "walk"), -1);
}

TEST_F(ClipNames, ListsAndGroupsPairEveryNameWithItsIndex)
{
    std::vector<XClipName> names;
    AssertCatcher asserts;
    // Blanks around names are trimmed and empty items dropped, but the unknown "fly" stays in the
    // list with index -1.
    ParseClipNameList(m_pLibrary, " run,walk , ,fly,", &names);
    EXPECT_EQ(Flat(names), (std::vector<std::pair<std::string, int32_t>>{{"run", 1}, {"walk", 0}, {"fly", -1}}));

    std::vector<std::vector<XClipName>> groups;
    // An empty group is kept, so "jump" remains group 2.
    ParseClipNameGroups(m_pLibrary, "walk,run;;jump", &groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(Flat(groups[0]), (std::vector<std::pair<std::string, int32_t>>{{"walk", 0}, {"run", 1}}));
    EXPECT_TRUE(groups[1].empty());
    EXPECT_EQ(Flat(groups[2]), (std::vector<std::pair<std::string, int32_t>>{{"jump", 2}}));
}
