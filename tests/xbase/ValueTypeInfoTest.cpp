// The name-to-index map of container classes.
#include <gtest/gtest.h>

#include "xbase/ValueTypeInfo.h"

TEST(XNameIndexMapTest, InsertFindAndCollisions)
{
    XNameIndexMap map;
    map.Insert(XString("Name"), 1);
    map.Insert(XString("Name"), 2); // overwrites
    map.Insert(XString("name"), 3); // case counts
    EXPECT_EQ(map.GetCount(), 2u);
    uint16_t u = 0;
    EXPECT_EQ(map.Find("Name", &u), S_OK);
    EXPECT_EQ(u, 2);
    EXPECT_EQ(map.Find("name", &u), S_OK);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(map.Find("Other", &u), E_FAIL);

    // Names sharing a bucket are all found.
    std::vector<std::string> same;
    uint32_t uBucket = XNameIndexMap::Hash("Name") & 15;
    // Tries field0, field1 and so on, keeping names whose low four hash bits equal those of
    // "Name". There is no upper limit; the loop ends once four are found.
    for (int i = 0; same.size() < 4; ++i)
    {
        std::string s = "field" + std::to_string(i);
        if ((XNameIndexMap::Hash(s.c_str()) & 15) == uBucket)
            same.push_back(s);
    }
    // Values 10 to 13 differ from those stored earlier, so an entry mistaken for another shows up.
    for (size_t i = 0; i < same.size(); ++i)
        map.Insert(XString(same[i].c_str()), static_cast<uint16_t>(10 + i));
    for (size_t i = 0; i < same.size(); ++i)
    {
        EXPECT_EQ(map.Find(same[i].c_str(), &u), S_OK) << same[i];
        EXPECT_EQ(u, 10 + i);
    }
    // The older entry in the same bucket must survive the four inserts.
    EXPECT_EQ(map.Find("Name", &u), S_OK);
    EXPECT_EQ(u, 2);
}
