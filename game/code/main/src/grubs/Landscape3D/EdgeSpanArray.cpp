/*
 * Turns an edge image, or a pair of files, into runs per column and answers questions about runs,
 * elements and heights from fixed tables. Runs come first: loading or building them resets the
 * counts and drops the heights, and a heights file is then checked against the width and height
 * the runs have set. The span loader raises the counts only after its checks have passed, so a
 * refused file reads as an empty array. Questions about the element at a pixel go through
 * GetNodeAt. ActivateElements marks elements under a height map and spreads the marks with
 * LookForActive. The two encoders write the layouts the two data loaders read.
 */
#include "grubs/Landscape3D/EdgeSpanArray.h"

#include <cstring>

#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XMultiStorage.h"

namespace
{
// Large enough for any file the limits allow.
constexpr uint32_t kMaxSpanFileBytes = EdgeSpanArray::kSpanHeaderBytes + 4 * EdgeSpanArray::kMaxSpanLines +
                                       4 * EdgeSpanArray::kMaxSpanNodes + 12 * EdgeSpanArray::kMaxElements;
// The largest sum, 8 + 65535 x 65535 = 4294836233, still fits 32 bits, so the limit cannot wrap.
constexpr uint32_t kMaxHeightFileBytes = EdgeSpanArray::kHeightHeaderBytes + 65535u * 65535u;

// Low byte first: 0x1234 goes out as 0x34, 0x12. Bits above the low 16 are dropped, so the caller
// keeps v in range.
void PutU16(std::vector<uint8_t>& rOut, uint32_t v)
{
    rOut.push_back(static_cast<uint8_t>(v));
    rOut.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first, which makes the four bytes little-endian as a whole.
void PutU32(std::vector<uint8_t>& rOut, uint32_t v)
{
    PutU16(rOut, v & 0xFFFFu);
    PutU16(rOut, v >> 16);
}

// The cast cannot cut anything off, because b is taken only when it is below a 16-bit value.
uint16_t Min16(uint16_t a, uint32_t b)
{
    return b < a ? static_cast<uint16_t>(b) : a;
}

// Here b must itself fit 16 bits. The callers pass columns below kMaxSpanLines and rows up to
// 0xFFFF.
uint16_t Max16(uint16_t a, uint32_t b)
{
    return b > a ? static_cast<uint16_t>(b) : a;
}
} // namespace

// Clear leaves the nodes, lines, colours and active flags alone, so they are zeroed once here;
// otherwise the getters that check only against the table size could read indeterminate values.
EdgeSpanArray::EdgeSpanArray()
{
    std::memset(m_Nodes, 0, sizeof(m_Nodes));
    std::memset(m_Lines, 0, sizeof(m_Lines));
    std::memset(m_Colours, 0, sizeof(m_Colours));
    std::memset(m_Active, 0, sizeof(m_Active));
    Clear();
}

EdgeSpanArray::~EdgeSpanArray() = default;

void EdgeSpanArray::ResetBoxes()
{
    // An empty box is inverted, minimum 0xFFFF and maximum 0, so the first column or row merged
    // through Min16 and Max16 replaces both ends.
    for (uint32_t e = 0; e < kMaxElements; ++e)
    {
        m_MinX[e] = 0xFFFF;
        m_MinY[e] = 0xFFFF;
        m_MaxX[e] = 0;
        m_MaxY[e] = 0;
    }
}

void EdgeSpanArray::Clear()
{
    m_NumNodes = 0;
    m_NumLines = 0;
    m_MaxLineLength = 0;
    m_NumElements = 0;
    ResetBoxes();
    m_pHeights.reset();
}

const EdgeSpanArray::Line* EdgeSpanArray::GetLine(uint32_t x) const
{
    return x < m_NumLines ? &m_Lines[x] : nullptr;
}

// Starts rise within a column, so walking back from the last run, the first one that starts at or
// above y is the one holding it. With runs at 0, 40 and 90, row 50 skips 90 and stops at 40. The
// row is not compared with the image height: a y past the bottom answers the last run.
int32_t EdgeSpanArray::GetNodeAt(uint32_t x, uint32_t y) const
{
    if (!QOR_CHECK(x < m_NumLines, "Invalid span line index"))
        return -1;
    const Line& rLine = m_Lines[x];
    for (uint32_t i = rLine.NumSpans; i-- > 0;)
    {
        const uint32_t uNode = static_cast<uint32_t>(rLine.SpanIndex) + i;
        if (!QOR_CHECK(uNode < m_NumNodes, "uNode < m_NumNodes"))
            continue;
        if (m_Nodes[uNode].Start <= y)
            return static_cast<int32_t>(uNode);
    }
    return -1;
}

// A node stores only its start, so its end comes from the next node in the table. The outputs are
// written only after the pointers and indices have passed.
bool EdgeSpanArray::GetNodeInfo(uint32_t uNode, uint32_t* puStart, uint32_t* puEnd, uint32_t* puElement,
                                bool* pbActive) const
{
    if (!QOR_CHECK(puStart && puEnd && puElement && pbActive, "Invalid pointer(s)"))
        return false;
    if (!QOR_CHECK(uNode < m_NumNodes, "Invalid node index"))
        return false;
    const Node& rNode = m_Nodes[uNode];
    if (!QOR_CHECK(rNode.Element < kMaxElements, "Invalid element index"))
        return false;
    *puStart = rNode.Start;
    *puEnd = m_MaxLineLength;
    // When the next node does not start lower down, it opens another column, and this run reaches
    // the bottom. A run at 90 followed by a node at 0 in an image 512 high ends at 512.
    if (uNode + 1 < m_NumNodes && m_Nodes[uNode + 1].Start > rNode.Start)
        *puEnd = m_Nodes[uNode + 1].Start;
    *puElement = rNode.Element;
    *pbActive = m_Active[rNode.Element];
    return true;
}

float EdgeSpanArray::GetHeight(uint32_t x, uint32_t y) const
{
    if (!QOR_CHECK(m_pHeights != nullptr, "Invalid height array") ||
        !QOR_CHECK(x < m_NumLines, "Invalid x coordinate") || !QOR_CHECK(y < m_MaxLineLength, "Invalid y coordinate"))
        return 0.0f;
    // Heights lie row by row, unlike the runs, which lie column by column. A stored 255 gives
    // exactly 1.
    return static_cast<float>(m_pHeights[x + static_cast<size_t>(y) * m_NumLines]) / 255.0f;
}

bool EdgeSpanArray::IsActiveAt(uint32_t x, uint32_t y) const
{
    const int32_t nNode = GetNodeAt(x, y);
    // The remainder keeps the lookup inside the flag table whatever element number the node
    // carries.
    return nNode >= 0 && m_Active[m_Nodes[nNode].Element % kMaxElements];
}

void EdgeSpanArray::GetElementYRange(uint32_t x, uint32_t y, uint32_t* puMinY, uint32_t* puMaxY) const
{
    *puMinY = 0;
    *puMaxY = 0;
    // Both outputs are already 0 here, so a point without a run still leaves the caller defined
    // values.
    const int32_t nNode = GetNodeAt(x, y);
    if (nNode < 0)
    {
        QOR_CHECK(false, "Unable to get node at specified point");
        QOR_CHECK(false, "Unable to find span node at specified point");
        return;
    }
    const uint32_t e = m_Nodes[nNode].Element % kMaxElements;
    *puMinY = m_MinY[e];
    *puMaxY = m_MaxY[e];
}

// The sum is made in 32 bits before halving: columns 10 and 21 give 15. The lower row bound is one
// past the last row, the right column bound is the last column itself. An element without pixels
// has the inverted box and gets 32767, which lies beyond the widest array.
bool EdgeSpanArray::GetElementCentre(uint32_t uElement, int32_t* pnX, int32_t* pnY) const
{
    if (!QOR_CHECK(uElement < kMaxElements && uElement < m_NumElements, "Invalid element index") ||
        !QOR_CHECK(pnX && pnY, "Invalid pointer"))
        return false;
    *pnX = (static_cast<int32_t>(m_MinX[uElement]) + m_MaxX[uElement]) >> 1;
    *pnY = (static_cast<int32_t>(m_MinY[uElement]) + m_MaxY[uElement]) >> 1;
    return true;
}

// A linear search, so the element numbers follow the order in which colours first appear and stay
// fixed while the table grows. An added colour gets no box here; the caller has to widen it.
uint32_t EdgeSpanArray::FindOrAddColour(uint32_t uColour)
{
    for (uint32_t e = 0; e < m_NumElements; ++e)
        if (m_Colours[e] == uColour)
            return e;
    if (!QOR_CHECK(m_NumElements < kMaxElements, "Too many elements in image, increase limit"))
        return kMaxElements - 1;
    m_Colours[m_NumElements] = uColour;
    return m_NumElements++;
}

// Steps from the centre of the element's box in one direction: 0 left, 1 right, 2 down, 3 up. The
// centre of a bent or hollow element can lie in another one, and that one counts too if active.
bool EdgeSpanArray::LookForActive(int32_t nDirection, uint32_t uElement) const
{
    int32_t dx = 0, dy = 0;
    switch (nDirection)
    {
    case 0: dx = -1; break;
    case 1: dx = 1; break;
    case 2: dy = 1; break;
    case 3: dy = -1; break;
    default: QOR_CHECK(false, "Unknown direction"); return false;
    }
    int32_t x = 0, y = 0;
    if (!GetElementCentre(uElement, &x, &y))
        return false;
    for (int32_t n = 0; n < kSearchLength; ++n, x += dx, y += dy)
    {
        // Leaving the image ends the search as a miss, so an element at the border has few chances
        // on that side.
        if (x < 0 || y < 0 || x >= m_NumLines || y >= m_MaxLineLength)
            return false;
        const int32_t nNode = GetNodeAt(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        if (nNode < 0)
            continue;
        const uint32_t e = m_Nodes[nNode].Element;
        // The element's own runs are passed over; only a different active element is a hit.
        if (e != uElement && e < kMaxElements && m_Active[e])
            return true;
    }
    return false;
}

// The map must have exactly the array's size, one value per pixel row by row. A mismatch returns
// before any flag is touched.
void EdgeSpanArray::ActivateElements(const uint16_t* pHeightMap, uint32_t uWidth, uint32_t uHeight)
{
    if (!QOR_CHECK(pHeightMap != nullptr, "Invalid height map") ||
        !QOR_CHECK(uWidth == m_NumLines, "Width of height map does not match width of edge span array") ||
        !QOR_CHECK(uHeight == m_MaxLineLength, "Height of height map does not match height of edge span array"))
        return;
    std::memset(m_Active, 0, sizeof(m_Active));
    // Black is looked up so that it can be left out of the activation. If the image has no black,
    // this appends an element, and the element count can rise by one.
    const uint32_t uBlack = FindOrAddColour(0);
    // Walking each column's runs gives the same result as asking GetNodeAt
    // for every pixel, without the per-pixel search.
    for (uint32_t x = 0; x < uWidth; ++x)
    {
        const Line& rLine = m_Lines[x];
        for (uint32_t i = 0; i < rLine.NumSpans; ++i)
        {
            const uint32_t uNode = static_cast<uint32_t>(rLine.SpanIndex) + i;
            if (uNode >= m_NumNodes)
                break;
            const uint32_t e = m_Nodes[uNode].Element;
            // One reached pixel is enough for a whole element, so the remaining runs of an active
            // element need no scan.
            if (e == uBlack || e >= kMaxElements || m_Active[e])
                continue;
            const uint32_t y0 = m_Nodes[uNode].Start;
            uint32_t y1 = uHeight;
            // The last run of a column reaches the bottom; the others end where the next one
            // starts.
            if (i + 1 < rLine.NumSpans && uNode + 1 < m_NumNodes && m_Nodes[uNode + 1].Start < y1)
                y1 = m_Nodes[uNode + 1].Start;
            for (uint32_t y = y0; y < y1; ++y)
                if (pHeightMap[static_cast<size_t>(y) * uWidth + x] > 0)
                {
                    m_Active[e] = true;
                    break;
                }
        }
    }
    // Flags set in a pass count at once for the elements after them, while elements with lower
    // numbers see them only in the next pass. Three passes let the marks travel through
    // neighbouring gaps without a search for a stable state.
    for (int32_t nPass = 0; nPass < 3; ++nPass)
        for (uint32_t e = 0; e < m_NumElements; ++e)
        {
            if (m_Active[e] || e == uBlack)
                continue;
            int32_t nFailed = 0;
            // The loop stops at the second miss, so an element needs a hit in at least three of
            // the four directions.
            for (int32_t d = 0; d < 4 && nFailed < 2; ++d)
                if (!LookForActive(d, e))
                    ++nFailed;
            if (nFailed <= 1)
                m_Active[e] = true;
        }
}

// A file that cannot be read clears the array too, so no runs of an earlier file survive a failed
// load.
bool EdgeSpanArray::LoadSpans(const char* pszPath)
{
    std::vector<uint8_t> bytes;
    if (!pszPath || !QorReadWholeFile(pszPath, kMaxSpanFileBytes, &bytes))
    {
        QOR_CHECK(false, "Could not load in the texture file");
        Clear();
        return false;
    }
    if (LoadSpansData(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return true;
    QorReportUnreadableFile(pszPath, "its counts or nodes do not fit the span array's tables");
    return false;
}

bool EdgeSpanArray::LoadSpansData(const uint8_t* pData, uint32_t uSize)
{
    // This also frees the heights, so LoadHeights has to come after the spans.
    Clear();
    XBoundedReader reader(pData, pData ? uSize : 0);
    // The first word is skipped; EncodeSpans writes 0 there.
    reader.U16();
    const uint32_t uMaxLineLength = reader.U16();
    const uint32_t uNumLines = reader.U16();
    const uint32_t uNumNodes = reader.U16();
    const uint32_t uNumElements = reader.U16();
    // The counts must stay below the table sizes, so at most 1537 columns are accepted. With them
    // bounded, the byte sum in the last test cannot overflow.
    if (!QOR_CHECK(reader.Ok(), "Edge span file too short") ||
        !QOR_CHECK(uNumLines < kMaxSpanLines, "m_NumLines < kMaxSpanLines") ||
        !QOR_CHECK(uNumNodes < kMaxSpanNodes, "m_NumNodes < kMaxSpanNodes") ||
        !QOR_CHECK(uNumElements < kMaxElements, "m_NumElements < kMaxElements") ||
        !QOR_CHECK(reader.Has(4 * uNumLines + 4 * uNumNodes + 12 * uNumElements), "Edge span file too short"))
        return false;
    for (uint32_t x = 0; x < uNumLines; ++x)
    {
        m_Lines[x].SpanIndex = reader.U16();
        m_Lines[x].NumSpans = reader.U16();
    }
    for (uint32_t n = 0; n < uNumNodes; ++n)
    {
        m_Nodes[n].Start = reader.U16();
        m_Nodes[n].Element = reader.U16();
    }
    for (uint32_t e = 0; e < uNumElements; ++e)
    {
        m_Colours[e] = reader.U32();
        m_MinX[e] = reader.U16();
        m_MaxX[e] = reader.U16();
        m_MinY[e] = reader.U16();
        m_MaxY[e] = reader.U16();
    }
    // Every column's nodes lie inside the node table, start inside the
    // image in strictly rising rows, and name an element of the table.
    bool bOk = reader.Ok();
    for (uint32_t x = 0; bOk && x < uNumLines; ++x)
    {
        const uint32_t uFirst = m_Lines[x].SpanIndex, uCount = m_Lines[x].NumSpans;
        // Both values are widened to 32 bits before they are added, so a large first index plus a
        // large count cannot wrap round and pass.
        if (uFirst + uCount > uNumNodes)
        {
            bOk = QOR_CHECK(false, "Edge span line outside the node table");
            break;
        }
        for (uint32_t i = 0; i < uCount && bOk; ++i)
        {
            const Node& rNode = m_Nodes[uFirst + i];
            if (rNode.Element >= uNumElements || rNode.Start >= uMaxLineLength ||
                (i > 0 && rNode.Start <= m_Nodes[uFirst + i - 1].Start))
                bOk = QOR_CHECK(false, "Invalid edge span node");
        }
    }
    if (!bOk)
    {
        // The tables have been written by now, but the counts are still 0 from Clear; only the
        // boxes have to go back to empty.
        ResetBoxes();
        return false;
    }
    // The counts make the loaded tables visible, hence their place after the last check.
    m_MaxLineLength = static_cast<uint16_t>(uMaxLineLength);
    m_NumLines = static_cast<uint16_t>(uNumLines);
    m_NumNodes = static_cast<uint16_t>(uNumNodes);
    m_NumElements = static_cast<uint16_t>(uNumElements);
    return true;
}

// A failure here costs only the heights; the runs loaded before stay usable.
bool EdgeSpanArray::LoadHeights(const char* pszPath)
{
    std::vector<uint8_t> bytes;
    if (!pszPath || !QorReadWholeFile(pszPath, kMaxHeightFileBytes, &bytes))
    {
        QOR_CHECK(false, "Could not load in the alpha/heights file");
        m_pHeights.reset();
        return false;
    }
    if (LoadHeightsData(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return true;
    QorReportUnreadableFile(pszPath, "its size does not match its span array, or its heights are cut short");
    return false;
}

bool EdgeSpanArray::LoadHeightsData(const uint8_t* pData, uint32_t uSize)
{
    // The old heights go first, so after a refused file HasHeights answers false.
    m_pHeights.reset();
    XBoundedReader reader(pData, pData ? uSize : 0);
    // Full width and height, then the stored width and height. One stored value covers a block of
    // f x f pixels.
    const uint32_t W = reader.U16(), H = reader.U16(), w = reader.U16(), h = reader.U16();
    if (!QOR_CHECK(reader.Ok(), "Edge heights file too short"))
        return false;
    // The enlargement must cover exactly the array and stay inside the
    // stored data: f = W / w at least 1, every pixel's source row and
    // column stored.
    if (!QOR_CHECK(W == m_NumLines && H == m_MaxLineLength && W > 0 && H > 0,
                   "Edge heights file does not match its span array") ||
        !QOR_CHECK(w > 0 && h > 0 && w <= W, "Invalid edge heights stored size"))
        return false;
    const uint32_t f = W / w;
    // The last pixel's source must be stored: W = 1024 and w = 256 give f = 4, and column 1023
    // reads 255. The product w x h fits 32 bits, as both are 16-bit values.
    if (!QOR_CHECK((W - 1) / f < w && (H - 1) / f < h, "Invalid edge heights stored size") ||
        !QOR_CHECK(reader.Has(w * h), "Edge heights file too short"))
        return false;
    const uint8_t* pStored = reader.Here();
    // The enlargement goes into a buffer of its own and replaces the member only when it is
    // complete.
    std::unique_ptr<uint8_t[]> pHeights(new uint8_t[static_cast<size_t>(W) * H]());
    for (uint32_t y = 0; y < H; ++y)
    {
        const uint8_t* pRow = pStored + static_cast<size_t>(y / f) * w;
        uint8_t* pOut = pHeights.get() + static_cast<size_t>(y) * W;
        for (uint32_t x = 0; x < W; ++x)
            pOut[x] = pRow[x / f];
    }
    m_pHeights = std::move(pHeights);
    return true;
}

// Scans the image column by column and opens a new run wherever the colour changes. For colour A
// in rows 0 to 2 and B in rows 3 to 9, a column gets nodes at 0 and 3, and the lower bounds become
// 3 for A and 10 for B.
bool EdgeSpanArray::BuildFromPixels(const uint32_t* pPixels, uint32_t uWidth, uint32_t uHeight)
{
    if (!QOR_CHECK(pPixels != nullptr, "Unable to load image") || !QOR_CHECK(uWidth > 0, "Invalid image width") ||
        !QOR_CHECK(uHeight > 0 && uHeight <= 0xFFFF, "Invalid image height"))
        return false;
    Clear();
    m_pHeights.reset(new uint8_t[static_cast<size_t>(uWidth) * uHeight]());
    m_MaxLineLength = static_cast<uint16_t>(uHeight);
    for (uint32_t x = 0; x < uWidth; ++x)
    {
        // The width has no limit of its own before the loop; the line table is guarded here,
        // column by column.
        if (!QOR_CHECK(x < kMaxSpanLines - 1, "About to overrun span line bounds, increase limit") ||
            !QOR_CHECK(m_NumNodes < kMaxSpanNodes - 1, "About to overrun span node bounds, increase limit"))
            return false;
        // While a column is open, m_NumNodes is the index of its current run, not yet a count; the
        // increment at the column's end turns it back into one.
        m_Lines[x].SpanIndex = m_NumNodes;
        uint32_t uColour = pPixels[x] & 0xFFFFFFu;
        uint32_t e = FindOrAddColour(uColour);
        m_Nodes[m_NumNodes] = {0, static_cast<uint16_t>(e)};
        m_MinX[e] = Min16(m_MinX[e], x);
        m_MinY[e] = 0;
        uint32_t uOpened = 1;
        for (uint32_t y = 0; y < uHeight; ++y)
        {
            const uint32_t uPixel = pPixels[static_cast<size_t>(y) * uWidth + x];
            if (y > 0 && (uPixel & 0xFFFFFFu) != uColour)
            {
                // Closing a run widens the old element's box before e moves on to the new colour.
                // Row y is the first row outside the run.
                m_MaxX[e] = Max16(m_MaxX[e], x);
                m_MaxY[e] = Max16(m_MaxY[e], y);
                if (!QOR_CHECK(m_NumNodes + 1u < kMaxSpanNodes, "About to overrun span node bounds, increase limit"))
                    return false;
                ++m_NumNodes;
                uColour = uPixel & 0xFFFFFFu;
                e = FindOrAddColour(uColour);
                m_Nodes[m_NumNodes] = {static_cast<uint16_t>(y), static_cast<uint16_t>(e)};
                m_MinX[e] = Min16(m_MinX[e], x);
                m_MinY[e] = Min16(m_MinY[e], y);
                ++uOpened;
            }
            m_pHeights[x + static_cast<size_t>(y) * uWidth] = static_cast<uint8_t>(uPixel >> 24);
        }
        // The last run has no colour change to close it, so it is closed here against the full
        // height.
        m_MaxX[e] = Max16(m_MaxX[e], x);
        m_MaxY[e] = Max16(m_MaxY[e], uHeight);
        ++m_NumNodes;
        m_Lines[x].NumSpans = static_cast<uint16_t>(uOpened);
        ++m_NumLines;
    }
    return true;
}

// The order must stay that of LoadSpansData, including the box order of both columns before both
// rows.
std::vector<uint8_t> EdgeSpanArray::EncodeSpans() const
{
    std::vector<uint8_t> out;
    out.reserve(kSpanHeaderBytes + 4u * m_NumLines + 4u * m_NumNodes + 12u * m_NumElements);
    PutU16(out, 0);
    PutU16(out, m_MaxLineLength);
    PutU16(out, m_NumLines);
    PutU16(out, m_NumNodes);
    PutU16(out, m_NumElements);
    for (uint32_t x = 0; x < m_NumLines; ++x)
    {
        PutU16(out, m_Lines[x].SpanIndex);
        PutU16(out, m_Lines[x].NumSpans);
    }
    for (uint32_t n = 0; n < m_NumNodes; ++n)
    {
        PutU16(out, m_Nodes[n].Start);
        PutU16(out, m_Nodes[n].Element);
    }
    for (uint32_t e = 0; e < m_NumElements; ++e)
    {
        PutU32(out, m_Colours[e]);
        PutU16(out, m_MinX[e]);
        PutU16(out, m_MaxX[e]);
        PutU16(out, m_MinY[e]);
        PutU16(out, m_MaxY[e]);
    }
    return out;
}

// Keeps the top left height of each block, so detail inside a block is lost when the file is read
// back. A refused factor gives an empty vector.
std::vector<uint8_t> EdgeSpanArray::EncodeHeights(uint32_t uFactor) const
{
    std::vector<uint8_t> out;
    if (!QOR_CHECK(m_pHeights && uFactor > 0 && uFactor <= m_NumLines, "Invalid height array"))
        return out;
    const uint32_t W = m_NumLines, H = m_MaxLineLength;
    const uint32_t w = W / uFactor, h = (H - 1) / uFactor + 1;
    // f = W / w must give back uFactor for the reader.
    if (!QOR_CHECK(W / w == uFactor && (W - 1) / uFactor < w, "Width not a multiple of the factor"))
        return out;
    PutU16(out, W);
    PutU16(out, H);
    PutU16(out, w);
    PutU16(out, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out.push_back(m_pHeights[x * uFactor + static_cast<size_t>(y * uFactor) * W]);
    return out;
}
