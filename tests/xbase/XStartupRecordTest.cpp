#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/XStartupRecord.h"

namespace
{
std::vector<std::string> g_Callbacks;

void Note(XStartupRecord* pRecord)
{
    g_Callbacks.push_back(pRecord->pszName);
}

XStartupRecord s_First = {nullptr, 3, 0, nullptr, "First", &Note, nullptr, 0};
XStartupRecordLink s_FirstLink(&s_First);
XStartupRecord s_Second = {nullptr, 3, 0, nullptr, "Second", nullptr, nullptr, 0};
XStartupRecordLink s_SecondLink(&s_Second);

size_t IndexOf(const std::vector<XStartupRecord*>& v, const XStartupRecord* p)
{
    return static_cast<size_t>(std::find(v.begin(), v.end(), p) - v.begin());
}

// Records go to the vector of their kind, later-linked first, each once;
// callbacks run at distribution; a record linked late is distributed by the
// next lookup; an unknown kind is reported and dropped.
TEST(XStartupRecord, DistributedByKindOnce)
{
    const std::vector<XStartupRecord*>& kind3 = QorGetStartupRecords(3);
    ASSERT_LT(IndexOf(kind3, &s_Second), kind3.size());
    EXPECT_LT(IndexOf(kind3, &s_Second), IndexOf(kind3, &s_First));
    EXPECT_GE(std::count(g_Callbacks.begin(), g_Callbacks.end(), "First"), 1);

    static XStartupRecord s_Late = {nullptr, 7, 0, nullptr, "Late", &Note, nullptr, 0};
    QorLinkStartupRecord(&s_Late);
    QorLinkStartupRecord(&s_Late);
    const std::vector<XStartupRecord*>& kind7 = QorGetStartupRecords(7);
    EXPECT_EQ(std::count(kind7.begin(), kind7.end(), &s_Late), 1);
    QorLinkStartupRecord(&s_First); // already distributed: not again
    EXPECT_EQ(std::count(kind3.begin(), kind3.end(), &s_First), 1);

    static XStartupRecord s_Bad = {nullptr, 13, 0, nullptr, "Bad", &Note, nullptr, 0};
    AssertCatcher asserts;
    QorLinkStartupRecord(&s_Bad);
    QorDistributeStartupRecords();
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_EQ(std::count(g_Callbacks.begin(), g_Callbacks.end(), "Bad"), 0);
    EXPECT_TRUE(QorGetStartupRecords(13).empty());

    // The engine's stop empties the vectors; a new start finds the records.
    QorFreeStartupRecords();
    const std::vector<XStartupRecord*>& again = QorGetStartupRecords(3);
    EXPECT_LT(IndexOf(again, &s_Second), IndexOf(again, &s_First));
    EXPECT_LT(IndexOf(again, &s_First), again.size());
}
} // namespace
