// A region map of a theme's edge image, stored column by column as runs:
// every pixel belongs to one run, every run carries an element (the index of
// its colour in a table of up to 1024 colours) and every pixel an 8-bit
// height. Per element the array keeps a bounding box and an active flag.
//
// The random landscape generator loads two per theme (the edge array and
// the crust array, which shares the edge runs and has heights of its own),
// activates the elements its height map reaches and reads runs and heights
// back while it shapes the land.
//
// Files (".spn" runs and elements, ".alp" heights) are outside input: every
// header field, line, node, element and length is checked and a file that
// fails is refused whole (reported; the array is left cleared, or without
// heights). The object is large: make it on the heap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EdgeSpanArray
{
public:
    static constexpr uint32_t kMaxSpanLines = 1538;
    static constexpr uint32_t kMaxSpanNodes = 32768;
    static constexpr uint32_t kMaxElements = 1024;
    // Positions a search looks at, its start included.
    static constexpr int32_t kSearchLength = 55;
    static constexpr uint32_t kSpanHeaderBytes = 10;
    static constexpr uint32_t kHeightHeaderBytes = 8;

    struct Node
    {
        uint16_t Start;
        uint16_t Element;
    };
    struct Line
    {
        uint16_t SpanIndex;
        uint16_t NumSpans;
    };

    EdgeSpanArray();
    ~EdgeSpanArray();
    EdgeSpanArray(const EdgeSpanArray&) = delete;
    EdgeSpanArray& operator=(const EdgeSpanArray&) = delete;

    // Counts and element boxes reset, heights freed; active flags and
    // colours are left as they are.
    void Clear();

    // The column record of x, null past the width.
    const Line* GetLine(uint32_t x) const;
    // The index of the last node of column x that starts at or above row y,
    // -1 when there is none.
    int32_t GetNodeAt(uint32_t x, uint32_t y) const;
    // Start, end (exclusive) and element of a node and the element's active
    // flag; false (reported) for a bad index or pointer.
    bool GetNodeInfo(uint32_t uNode, uint32_t* puStart, uint32_t* puEnd, uint32_t* puElement, bool* pbActive) const;
    // The height at (x, y) in 0..1; 0 (reported) without heights or outside.
    float GetHeight(uint32_t x, uint32_t y) const;
    bool IsActiveAt(uint32_t x, uint32_t y) const;
    void GetElementYRange(uint32_t x, uint32_t y, uint32_t* puMinY, uint32_t* puMaxY) const;
    bool GetElementCentre(uint32_t uElement, int32_t* pnX, int32_t* pnY) const;
    // The element of the colour, appended when absent; a full table is
    // reported and answers the last element.
    uint32_t FindOrAddColour(uint32_t uColour);
    // Marks the elements the height map reaches (values above 0), then in
    // three passes the elements mostly surrounded by active ones.
    void ActivateElements(const uint16_t* pHeightMap, uint32_t uWidth, uint32_t uHeight);

    // Files of the default storage.
    bool LoadSpans(const char* pszPath);
    bool LoadHeights(const char* pszPath);
    // The same from a file's bytes.
    bool LoadSpansData(const uint8_t* pData, uint32_t uSize);
    bool LoadHeightsData(const uint8_t* pData, uint32_t uSize);
    // Builds the whole array from 32-bit pixels (pixel (x, y) at x + y x
    // width): the low 24 bits are the colour, the top 8 the height. False
    // (reported) for an empty or oversized image.
    bool BuildFromPixels(const uint32_t* pPixels, uint32_t uWidth, uint32_t uHeight);

    // The writers of the two files: the runs and elements, and the heights
    // stored at one value per uFactor x uFactor block.
    std::vector<uint8_t> EncodeSpans() const;
    std::vector<uint8_t> EncodeHeights(uint32_t uFactor) const;

    uint32_t GetNumLines() const { return m_NumLines; }
    uint32_t GetMaxLineLength() const { return m_MaxLineLength; }
    uint32_t GetNumNodes() const { return m_NumNodes; }
    uint32_t GetNumElements() const { return m_NumElements; }
    bool HasHeights() const { return m_pHeights != nullptr; }
    bool IsActive(uint32_t uElement) const { return uElement < kMaxElements && m_Active[uElement]; }
    void SetActive(uint32_t uElement, bool bActive)
    {
        if (uElement < kMaxElements)
            m_Active[uElement] = bActive;
    }
    uint32_t GetColour(uint32_t uElement) const { return uElement < kMaxElements ? m_Colours[uElement] : 0; }
    const Node& GetNode(uint32_t uNode) const { return m_Nodes[uNode < kMaxSpanNodes ? uNode : 0]; }

private:
    bool LookForActive(int32_t nDirection, uint32_t uElement) const;
    void ResetBoxes();

    Node m_Nodes[kMaxSpanNodes];
    uint16_t m_NumNodes = 0;
    Line m_Lines[kMaxSpanLines];
    uint16_t m_NumLines = 0;
    uint16_t m_MaxLineLength = 0;
    std::unique_ptr<uint8_t[]> m_pHeights;
    uint32_t m_Colours[kMaxElements];
    uint16_t m_NumElements = 0;
    bool m_Active[kMaxElements];
    uint16_t m_MinX[kMaxElements];
    uint16_t m_MaxX[kMaxElements];
    uint16_t m_MinY[kMaxElements];
    uint16_t m_MaxY[kMaxElements];
};
