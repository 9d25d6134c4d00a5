// Small fixtures for the landscape tests: span files written from node
// lists, columns read back as node lists, and maps of a chosen node count.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "landscape/SpanFile.h"

struct TestNode
{
    int32_t start;
    int32_t end;
    int32_t element;
    bool operator==(const TestNode& o) const { return start == o.start && end == o.end && element == o.element; }
};
using TestColumn = std::vector<TestNode>;

inline std::ostream& operator<<(std::ostream& os, const TestNode& n)
{
    return os << "[" << n.start << "," << n.end << " e" << n.element << "]";
}

// A span file of the given rows and columns (nodes packed in column order).
inline std::vector<uint8_t> SamBytes(uint32_t uRows, const std::vector<TestColumn>& columns)
{
    std::vector<uint8_t> out;
    auto Put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t nNodes = 0;
    for (const TestColumn& c : columns)
        nNodes += static_cast<uint32_t>(c.size());
    Put16(0);
    Put16(uRows);
    Put16(static_cast<uint32_t>(columns.size()));
    Put16(nNodes);
    uint32_t nIndex = 0;
    for (const TestColumn& c : columns)
    {
        Put16(nIndex);
        Put16(static_cast<uint32_t>(c.size()));
        nIndex += static_cast<uint32_t>(c.size());
    }
    for (const TestColumn& c : columns)
        for (const TestNode& n : c)
        {
            Put16(static_cast<uint32_t>(n.start));
            Put16(static_cast<uint32_t>(n.end));
            out.push_back(static_cast<uint8_t>(n.element));
        }
    return out;
}

inline std::unique_ptr<SpanArray> MakeMap(uint32_t uRows, const std::vector<TestColumn>& columns)
{
    auto p = std::make_unique<SpanArray>();
    std::vector<uint8_t> bytes = SamBytes(uRows, columns);
    p->LoadSpanData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return p;
}

// The committed nodes of column x.
inline TestColumn ColumnOf(const SpanArray& rSpans, uint32_t x)
{
    TestColumn out;
    const SpanLine& rLine = rSpans.GetLine(x);
    for (uint32_t n = 0; n < rLine.NumSpans; ++n)
    {
        const SpanNode& rNode = rSpans.GetNode(rLine.SpanIndex + n);
        out.push_back(TestNode{static_cast<int32_t>(rNode.Start()), static_cast<int32_t>(rNode.End()),
                               static_cast<int32_t>(rNode.Element())});
    }
    return out;
}

// A 1536 x 768 map of exactly nNodes one-row nodes spread over the columns
// (built column by column).
inline void BuildWithNodeCount(SpanArray& rSpans, uint32_t nNodes)
{
    rSpans.BeginBuild(768);
    uint32_t nPer = nNodes / 1536;
    uint32_t nExtra = nNodes % 1536;
    for (int32_t x = 0; x < 1536; ++x)
    {
        rSpans.NewLine(x);
        uint32_t nHere = nPer + (static_cast<uint32_t>(x) < nExtra ? 1 : 0);
        for (uint32_t k = 0; k < nHere; ++k)
        {
            rSpans.OpenSpan(3 * k);
            rSpans.CloseSpan(3 * k);
        }
    }
}

// A 1536 x 768 map whose every column is land from row nTop to the bottom.
inline void BuildGround(SpanArray& rSpans, int32_t nTop)
{
    rSpans.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        rSpans.NewLine(x);
        rSpans.OpenSpan(static_cast<uint32_t>(nTop));
        rSpans.CloseSpan(767);
    }
}

// Two maps hold the same committed columns.
inline bool SameMap(const SpanArray& a, const SpanArray& b)
{
    if (a.GetNumLines() != b.GetNumLines() || a.GetNumNodes() != b.GetNumNodes() ||
        a.GetMaxLineLength() != b.GetMaxLineLength())
        return false;
    for (uint32_t x = 0; x < a.GetNumLines(); ++x)
        if (!(ColumnOf(a, x) == ColumnOf(b, x)))
            return false;
    return true;
}

// A gameplay landscape at the game's scale with no visual landscape (the
// factory is put back afterwards); its collision map is left empty.
class GameLandscapeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
    }
    void TearDown() override
    {
        m_pLand.reset();
        SetLodLandFactory(m_pFactory);
    }

    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};
