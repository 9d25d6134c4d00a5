#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "grubs/Online/NetGameRecords.h"
#include "support/AssertCatcher.h"

using NetGameRecords::Verdict;

namespace
{
std::vector<uint8_t> NetValueRecord(uint8_t uChannel, float fValue)
{
    std::vector<uint8_t> out;
    NetGameRecords::AppendValue(out, uChannel, fValue);
    return out;
}
} // namespace

TEST(NetGameRecords, AValueRecordIsTheIndexThenTheFloatLowByteFirst)
{
    EXPECT_EQ(NetValueRecord(3, 1.0f), (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(NetValueRecord(126, -2.5f), (std::vector<uint8_t>{0x7E, 0x00, 0x00, 0x20, 0xC0}));

    AssertCatcher asserts;
    std::vector<uint8_t> none;
    NetGameRecords::AppendValue(none, 0x7F, 1.0f);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(NetGameRecords, ACopyTakesTheValueTheRecordsBeforeItLeft)
{
    // Channel 2 copies channel 5, then channel 5 gets a new value: channel
    // 2 keeps channel 5's earlier value.
    std::vector<uint8_t> data = {0x82, 0x05};
    const std::vector<uint8_t> five = NetValueRecord(5, 0.75f);
    data.insert(data.end(), five.begin(), five.end());
    float values[8] = {0, 0, 0, 0, 0, 0.25f, 0, 0};
    EXPECT_EQ(NetGameRecords::Apply(data.data(), static_cast<uint32_t>(data.size()), values, 8), Verdict::Applied);
    EXPECT_EQ(values[2], 0.25f);
    EXPECT_EQ(values[5], 0.75f);

    // Written by a lead and read back: the same values, an empty page
    // changes nothing.
    std::vector<uint8_t> sent;
    NetGameRecords::AppendValue(sent, 0, 1.0f);
    NetGameRecords::AppendValue(sent, 7, -1.0f);
    float got[8] = {};
    EXPECT_EQ(NetGameRecords::Apply(sent.data(), static_cast<uint32_t>(sent.size()), got, 8), Verdict::Applied);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[7], -1.0f);
    EXPECT_EQ(NetGameRecords::Apply(nullptr, 0, got, 8), Verdict::Applied);
}

// Forged records: each refuses the whole page, so the good records before
// the bad one are not applied either, and nothing is written outside the
// values (the guard entries stay).
TEST(NetGameRecords, AForgedRecordRefusesTheWholePage)
{
    struct Row
    {
        const char* pszName;
        std::vector<uint8_t> data;
        Verdict expected;
    };
    const std::vector<uint8_t> good = NetValueRecord(1, 9.0f);
    auto after = [&good](std::vector<uint8_t> tail) {
        std::vector<uint8_t> data = good;
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    const Row rows[] = {
        {"channel 127", after({0x7F, 0, 0, 0x80, 0x3F}), Verdict::BadIndex},
        {"channel at the action count", after({0x06, 0, 0, 0x80, 0x3F}), Verdict::BadIndex},
        {"copy into 127", after({0xFF, 0x01}), Verdict::BadIndex},
        {"copy from the action count", after({0x82, 0x06}), Verdict::BadIndex},
        {"copy from 200", after({0x82, 200}), Verdict::BadIndex},
        {"truncated value", after({0x02, 0, 0, 0x80}), Verdict::Truncated},
        {"lone index", after({0x02}), Verdict::Truncated},
        {"truncated copy", after({0x82}), Verdict::Truncated},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        float values[8] = {0, 0, 0, 0, 0, 0, 0x1.0p10f, 0x1.0p11f};
        EXPECT_EQ(NetGameRecords::Apply(row.data.data(), static_cast<uint32_t>(row.data.size()), values, 6),
                  row.expected);
        EXPECT_EQ(values[1], 0.0f);
        EXPECT_EQ(values[6], 0x1.0p10f);
        EXPECT_EQ(values[7], 0x1.0p11f);
    }

    // A device with more than 127 actions still stops at 126.
    float wide[200] = {};
    const std::vector<uint8_t> top = {0x7E, 0, 0, 0x80, 0x3F};
    EXPECT_EQ(NetGameRecords::Apply(top.data(), 5, wide, 200), Verdict::Applied);
    EXPECT_EQ(wide[126], 1.0f);
    const std::vector<uint8_t> copy = {0x81, 0x7F};
    EXPECT_EQ(NetGameRecords::Apply(copy.data(), 2, wide, 200), Verdict::BadIndex);
}
