#include "landscape/SpanArray.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

const SpanLine SpanArray::ms_EmptyLine = {0, 0};
uint16_t SpanArray::ms_uArc[SpanArray::kArcResolution];
bool SpanArray::ms_bInitialisedArc = false;

namespace
{
// The quarter circle the engine's sine and cosine give: the table built at
// start-up must come out exactly like this on every machine, or craters would
// differ between them.
constexpr uint16_t c_auExpectedArc[SpanArray::kArcResolution] = {
    126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 125, 125, 125, 125, 125, 125,
    124, 124, 124, 124, 124, 124, 123, 123, 123, 123, 122, 122, 122, 122, 121, 121, 121, 120, 120, 120, 119, 119,
    119, 118, 118, 117, 117, 117, 116, 116, 115, 115, 114, 114, 113, 113, 112, 112, 111, 111, 110, 110, 109, 109,
    108, 107, 107, 106, 105, 105, 104, 103, 103, 102, 101, 100, 100, 99,  98,  97,  96,  96,  95,  94,  93,  92,
    91,  90,  89,  88,  87,  86,  85,  84,  83,  82,  80,  79,  78,  77,  75,  74,  72,  71,  70,  68,  66,  65,
    63,  61,  59,  57,  55,  53,  51,  49,  46,  44,  41,  38,  35,  31,  27,  22,  15,  0};

// The header of a span file: reserved, rows, columns, node count.
constexpr uint32_t kSpanFileHeader = 8;
constexpr uint32_t kSpanFileNodeSize = 5;
constexpr uint32_t kMaxSpanFileSize =
    kSpanFileHeader + 4 * (SpanArray::kMaxSpanLines - 1) + kSpanFileNodeSize * SpanArray::kMaxStoredNodes;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Copies the few nodes of a column part (at most an update line's worth) in
// 16-byte moves, the last one overlapping, instead of a string move whose
// start-up costs more than such a copy.
inline void CopyNodes(SpanNode* pTo, const SpanNode* pFrom, uint32_t n)
{
    if (n < 4)
    {
        for (uint32_t i = 0; i < n; ++i)
            pTo[i] = pFrom[i];
        return;
    }
    uint8_t ab[16];
    for (uint32_t i = 0; i + 4 <= n; i += 4)
    {
        std::memcpy(ab, pFrom + i, 16);
        std::memcpy(pTo + i, ab, 16);
    }
    std::memcpy(ab, pFrom + n - 4, 16);
    std::memcpy(pTo + n - 4, ab, 16);
}

#if defined(__SSE2__)
// Four neighbouring nodes tested at once: every test answers a 4-bit mask,
// bit k for the k-th node. Integer compares only, so the answers are the
// node-by-node tests' own.
struct NodeQuad
{
    explicit NodeQuad(const SpanNode* p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i mask = _mm_set1_epi32(0x7FF);
        start = _mm_and_si128(v, mask);
        end = _mm_and_si128(_mm_srli_epi32(v, 16), mask);
        element = _mm_srli_epi32(v, 27);
    }
    __m128i start;
    __m128i end;
    __m128i element;
};
static_assert(sizeof(SpanNode) == 4 && offsetof(SpanNode, m_uEndElement) == 2, "a node is one 32-bit lane");

inline uint32_t Bits(__m128i v)
{
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(v)));
}
inline uint32_t EndsBefore(const NodeQuad& q, int32_t y)
{
    return Bits(_mm_cmplt_epi32(q.end, _mm_set1_epi32(y)));
}
inline uint32_t EndsAfter(const NodeQuad& q, int32_t y)
{
    return Bits(_mm_cmpgt_epi32(q.end, _mm_set1_epi32(y)));
}
inline uint32_t StartsBefore(const NodeQuad& q, int32_t y)
{
    return Bits(_mm_cmplt_epi32(q.start, _mm_set1_epi32(y)));
}
inline uint32_t StartsAfter(const NodeQuad& q, int32_t y)
{
    return Bits(_mm_cmpgt_epi32(q.start, _mm_set1_epi32(y)));
}
inline uint32_t HasElementBits(const NodeQuad& q, uint32_t uElements)
{
    const __m128i none = _mm_cmpeq_epi32(_mm_and_si128(q.element, _mm_set1_epi32(static_cast<int32_t>(uElements))),
                                         _mm_setzero_si128());
    return Bits(none) ^ 0xFu;
}
// Bit k: node k of a and node k of b are of one element and touch.
inline uint32_t Touching(const NodeQuad& a, const NodeQuad& b)
{
    return Bits(_mm_and_si128(_mm_cmpeq_epi32(a.element, b.element),
                              _mm_cmpeq_epi32(_mm_add_epi32(a.end, _mm_set1_epi32(1)), b.start)));
}
#endif
} // namespace

SpanArray::SpanArray()
{
    std::memset(m_Nodes, 0, sizeof(m_Nodes));
    std::memset(m_Lines, 0, sizeof(m_Lines));
    std::memset(m_UpdateLines, 0xFF, sizeof(m_UpdateLines));
    std::memset(m_abLoaded, 0, sizeof(m_abLoaded));
    std::memset(m_auLoaded, 0, sizeof(m_auLoaded));
    if (!ms_bInitialisedArc)
        InitArcTable();
}

void SpanArray::InitArcTable()
{
    for (uint32_t i = 0; i < kArcResolution; ++i)
        ms_uArc[i] = kArcResolution;
    // Later angles overwrite earlier entries: each entry ends with the
    // largest angle that maps to it.
    for (float a = 0.0f; a < 1.5707964f; a = a + kfAngleInc)
    {
        float fSin = 0.0f;
        float fCos = 0.0f;
        XMath::SinCos(a, &fSin, &fCos);
        int32_t i = Clamp(static_cast<int32_t>(127.0f * fCos), 0, 127);
        int32_t v = Clamp(static_cast<int32_t>(127.0f * fSin), 0, 127);
        ms_uArc[i] = static_cast<uint16_t>(v);
    }
    bool bComplete = true;
    bool bExpected = true;
    for (uint32_t i = 0; i < kArcResolution; ++i)
    {
        bComplete = bComplete && ms_uArc[i] != kArcResolution;
        bExpected = bExpected && ms_uArc[i] == c_auExpectedArc[i];
    }
    QOR_CHECK(bComplete, "Array incomplete, try reducing value of kfAngleInc");
    QOR_CHECK(bExpected, "ms_uArc matches the quarter circle of the engine's sine and cosine");
    ms_bInitialisedArc = true;
}

void SpanArray::ClearUpdateLines()
{
    // Only the loaded lines are reset: the nodes of a line are written when
    // it loads and never read past its count.
    for (uint32_t i = 0; i < m_nLoaded; ++i)
    {
        m_abLoaded[m_auLoaded[i]] = 0;
        m_UpdateLines[m_auLoaded[i]].m_NumNodes = kNotLoaded;
    }
    m_nLoaded = 0;
}

void SpanArray::ClearForBuild(uint32_t uHeight)
{
    m_CurrentBuffer ^= 1u;
    m_NumNodes = 0;
    m_NumLines = 0;
    std::memset(m_Lines, 0, sizeof(m_Lines));
    std::memset(m_Nodes, 0, sizeof(m_Nodes));
    m_nCurrentLine = -1;
    m_nCurrentSpan = -1;
    m_MaxLineLength = static_cast<uint16_t>(uHeight);
}

const SpanNode& SpanArray::GetNode(uint32_t n) const
{
    QOR_CHECK(n < m_NumNodes, "n < m_NumNodes");
    return m_Nodes[m_CurrentBuffer][n < kMaxSpanNodes ? n : 0];
}

// --- incremental building --------------------------------------------------

void SpanArray::BeginBuild(uint32_t uHeight)
{
    ClearForBuild(uHeight);
}

void SpanArray::CloseOpenSpanAtBottom()
{
    if (m_nCurrentSpan >= 0)
        CloseSpan(m_MaxLineLength ? m_MaxLineLength - 1u : 0u);
}

void SpanArray::NewLine(int32_t x)
{
    if (!QOR_CHECK(x >= 0 && x < static_cast<int32_t>(kMaxSpanLines), "x >= 0 && x < kMaxSpanLines"))
        return;
    CloseOpenSpanAtBottom();
    if (!QOR_CHECK(m_NumLines < kMaxSpanLines, "m_NumLines < kMaxSpanLines"))
        return;
    m_nCurrentLine = x;
    m_Lines[x].SpanIndex = m_NumNodes;
    m_Lines[x].NumSpans = 0;
    ++m_NumLines;
}

void SpanArray::SelectLine(int32_t x)
{
    if (!QOR_CHECK(x >= 0 && x < static_cast<int32_t>(kMaxSpanLines), "x >= 0 && x < kMaxSpanLines"))
        return;
    CloseOpenSpanAtBottom();
    m_nCurrentLine = x;
}

void SpanArray::OpenSpan(uint32_t y)
{
    QOR_CHECK(m_nCurrentSpan < 0, "m_pCurrentSpan == NULL");
    if (!QOR_CHECK(m_nCurrentLine >= 0, "a column is selected before a span is opened"))
        return;
    // The node counter is 16 bits: a build that would pass it is refused
    // rather than wrapped onto the first nodes.
    if (!QOR_CHECK(m_NumNodes < kMaxStoredNodes, "Exceeded max span nodes"))
        return;
    SpanNode& rNode = m_Nodes[m_CurrentBuffer][m_NumNodes];
    rNode = SpanNode::Make(y, 0, kElement_Land);
    m_nCurrentSpan = m_NumNodes;
    ++m_Lines[m_nCurrentLine].NumSpans;
    ++m_NumNodes;
}

void SpanArray::CloseSpan(uint32_t uEnd)
{
    if (m_nCurrentSpan < 0)
        return;
    m_Nodes[m_CurrentBuffer][m_nCurrentSpan].SetEnd(uEnd);
    m_nCurrentSpan = -1;
}

void SpanArray::BuildFromBitmap(const uint8_t* pPixels, uint32_t uWidth, uint32_t uHeight)
{
    if (!QOR_CHECK(pPixels != nullptr, "Invalid bitmap pointer"))
        return;
    ClearForBuild(uHeight);
    if (uWidth > kMaxSpanLines)
        uWidth = kMaxSpanLines;
    SpanNode* pNodes = m_Nodes[m_CurrentBuffer];
    for (uint32_t i = 0; i < uWidth; ++i)
    {
        SpanLine& rLine = m_Lines[i];
        rLine.SpanIndex = m_NumNodes;
        uint32_t nSpans = 0;
        bool bOpen = false;
        for (uint32_t j = 0; j < uHeight; ++j)
        {
            const uint8_t* pPixel = pPixels + (static_cast<size_t>(uHeight - 1 - j) * uWidth + i) * 4;
            bool bSolid = pPixel[3] > 64;
            if (bSolid && !bOpen)
            {
                if (!QOR_CHECK(m_NumNodes < kMaxStoredNodes, "Exceeded max span nodes"))
                    break;
                pNodes[m_NumNodes] = SpanNode::Make(j, 0, kElement_Land);
                bOpen = true;
            }
            else if (!bSolid && bOpen)
            {
                pNodes[m_NumNodes++].SetEnd(j);
                ++nSpans;
                bOpen = false;
            }
        }
        if (bOpen)
        {
            pNodes[m_NumNodes++].SetEnd(uHeight);
            ++nSpans;
        }
        rLine.NumSpans = static_cast<uint16_t>(nSpans);
        ++m_NumLines;
    }
}

// --- span files, copies and snapshots ------------------------------------

bool SpanArray::LoadSpanFile(const char* pszPath)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pStream = nullptr;
    HRESULT hr = pStorage ? pStorage->OpenStream(pszPath, 1, &pStream) : E_FAIL;
    if (!QOR_CHECK(XSUCCEEDED(hr) && pStream, "Could not load in the CPN span file"))
        return false;
    std::vector<uint8_t> data;
    XBoundedStreamReader in;
    bool bRead = XSUCCEEDED(in.Begin(pStream)) && in.Remaining() <= kMaxSpanFileSize;
    if (bRead)
    {
        data.resize(static_cast<size_t>(in.Remaining()));
        bRead = XSUCCEEDED(in.Read(data.data(), data.size()));
    }
    in.End();
    pStream->Release();
    if (!QOR_CHECK(bRead, "Could not load in the CPN span file"))
        return false;
    return LoadSpanData(data.data(), static_cast<uint32_t>(data.size()));
}

bool SpanArray::LoadSpanData(const uint8_t* pData, uint32_t uSize)
{
    XBoundedReader in(pData, uSize);
    in.U16(); // reserved
    uint32_t uRows = in.U16();
    uint32_t uColumns = in.U16();
    uint32_t uNodes = in.U16();
    if (!QOR_CHECK(in.Ok(), "Could not load in the CPN span file"))
        return false;
    if (!QOR_CHECK(uColumns < kMaxSpanLines, "m_NumLines < kMaxSpanLines"))
        return false;
    // The whole file is checked before the map changes: its length, its
    // height against the 11-bit rows and every column against the nodes.
    bool bValid = uRows <= kMaxRows && uSize == kSpanFileHeader + 4 * uColumns + kSpanFileNodeSize * uNodes;
    const uint8_t* pLines = in.Here();
    for (uint32_t x = 0; bValid && x < uColumns; ++x)
    {
        uint32_t uIndex = in.U16();
        uint32_t uCount = in.U16();
        bValid = in.Ok() && uIndex + uCount <= uNodes;
    }
    if (!QOR_CHECK(bValid, "Could not load in the CPN span file"))
        return false;

    ClearForBuild(uRows);
    XBoundedReader lines(pLines, 4 * uColumns);
    for (uint32_t x = 0; x < uColumns; ++x)
    {
        m_Lines[x].SpanIndex = lines.U16();
        m_Lines[x].NumSpans = lines.U16();
    }
    SpanNode* pNodes = m_Nodes[m_CurrentBuffer];
    for (uint32_t n = 0; n < uNodes; ++n)
    {
        uint32_t uStart = in.U16();
        uint32_t uEnd = in.U16();
        uint32_t uElement = in.U8();
        pNodes[n] = SpanNode::Make(uStart, uEnd, uElement);
    }
    m_NumLines = static_cast<uint16_t>(uColumns);
    m_NumNodes = static_cast<uint16_t>(uNodes);
    return true;
}

void SpanArray::CopyTo(SpanArray* pDest) const
{
    if (!QOR_CHECK(pDest != nullptr, "pSpanCollison != NULL"))
        return;
    if (pDest == this)
        return;
    size_t nNodeBytes = sizeof(SpanNode) * m_NumNodes;
    std::memcpy(pDest->m_Nodes[0], m_Nodes[0], nNodeBytes);
    std::memcpy(pDest->m_Nodes[1], m_Nodes[1], nNodeBytes);
    std::memcpy(pDest->m_Lines, m_Lines, sizeof(SpanLine) * m_NumLines);
    pDest->m_NumNodes = m_NumNodes;
    pDest->m_NumLines = m_NumLines;
    pDest->m_CurrentBuffer = m_CurrentBuffer;
    pDest->m_MaxLineLength = m_MaxLineLength;
}

uint32_t SpanArray::WriteSnapshot(uint8_t* pBuffer, uint32_t uSize) const
{
    uint32_t uNeeded = GetSnapshotSize();
    if (!pBuffer || uSize < uNeeded)
        return 0;
    uint8_t* p = pBuffer;
    auto Put16 = [&p](uint16_t v) {
        std::memcpy(p, &v, 2);
        p += 2;
    };
    Put16(m_NumLines);
    Put16(m_NumNodes);
    for (uint32_t x = 0; x < m_NumLines; ++x)
    {
        Put16(m_Lines[x].SpanIndex);
        Put16(m_Lines[x].NumSpans);
    }
    std::memcpy(p, m_Nodes[m_CurrentBuffer], sizeof(SpanNode) * m_NumNodes);
    p += sizeof(SpanNode) * m_NumNodes;
    uint32_t uWritten = static_cast<uint32_t>(p - pBuffer);
    QOR_CHECK(uWritten <= uSize, "written<=BufferSize");
    return uWritten;
}

bool SpanArray::ReadSnapshot(const uint8_t* pBuffer, uint32_t uSize)
{
    if (!pBuffer || uSize < 4)
        return false;
    uint16_t uLines = 0;
    uint16_t uNodes = 0;
    std::memcpy(&uLines, pBuffer, 2);
    std::memcpy(&uNodes, pBuffer + 2, 2);
    if (uLines > kMaxSpanLines || uSize < 4 + 4u * (uLines + uNodes))
        return false;
    const uint8_t* pLines = pBuffer + 4;
    for (uint32_t x = 0; x < uLines; ++x)
    {
        SpanLine line;
        std::memcpy(&line, pLines + 4 * x, 4);
        if (static_cast<uint32_t>(line.SpanIndex) + line.NumSpans > uNodes)
            return false;
    }
    m_CurrentBuffer ^= 1u;
    std::memcpy(m_Lines, pLines, 4u * uLines);
    std::memcpy(m_Nodes[m_CurrentBuffer], pLines + 4u * uLines, sizeof(SpanNode) * uNodes);
    m_NumLines = uLines;
    m_NumNodes = uNodes;
    m_nCurrentLine = -1;
    m_nCurrentSpan = -1;
    return true;
}

// --- editing -----------------------------------------------------------------

SpanArray::UpdateLine* SpanArray::GetUpdateLine(int32_t x)
{
    if (!QOR_CHECK(x >= 0 && static_cast<uint32_t>(x) < kMaxSpanLines, "Invalid line specified"))
        return nullptr;
    UpdateLine& rUpdate = m_UpdateLines[x];
    if (!m_abLoaded[x])
    {
        m_abLoaded[x] = 1;
        m_auLoaded[m_nLoaded++] = static_cast<uint16_t>(x);
        uint32_t nCount = 0;
        const SpanNode* pNodes = LoadSource(static_cast<uint32_t>(x), &nCount);
        std::memcpy(rUpdate.nodes, pNodes, sizeof(SpanNode) * nCount);
        rUpdate.m_NumNodes = static_cast<uint16_t>(nCount);
    }
    return &rUpdate;
}

const SpanNode* SpanArray::LoadSource(uint32_t x, uint32_t* pnCount) const
{
    const SpanLine& rLine = GetLine(x);
    uint32_t nCount = rLine.NumSpans;
    QOR_CHECK(nCount <= kMaxUpdateSpanNodes, "Too many span nodes to fit in update line");
    if (nCount > kMaxUpdateSpanNodes)
        nCount = kMaxUpdateSpanNodes;
    if (rLine.SpanIndex + nCount > kMaxSpanNodes)
        nCount = 0;
    *pnCount = nCount;
    return &m_Nodes[m_CurrentBuffer][rLine.SpanIndex];
}

int32_t SpanArray::GetUpdateCount(uint32_t x) const
{
    if (x >= kMaxSpanLines || !m_abLoaded[x])
        return -1;
    return m_UpdateLines[x].m_NumNodes;
}

const SpanNode* SpanArray::GetUpdateNodes(uint32_t x) const
{
    return x < kMaxSpanLines ? m_UpdateLines[x].nodes : nullptr;
}

bool SpanArray::InsertNode(UpdateLine& rLine, uint32_t i, SpanNode node)
{
    // A full update line refuses the node: writing on would pass the line.
    if (!QOR_CHECK(rLine.m_NumNodes < kMaxUpdateSpanNodes, "There is no space to add the node"))
        return false;
    std::memmove(&rLine.nodes[i + 1], &rLine.nodes[i], sizeof(SpanNode) * (rLine.m_NumNodes - i));
    rLine.nodes[i] = node;
    ++rLine.m_NumNodes;
    return true;
}

void SpanArray::DeleteNode(UpdateLine& rLine, uint32_t i)
{
    uint32_t nCount = rLine.m_NumNodes;
    std::memmove(&rLine.nodes[i], &rLine.nodes[i + 1], sizeof(SpanNode) * (nCount - i - 1));
    rLine.nodes[nCount - 1] = SpanNode{0, 0};
    rLine.m_NumNodes = static_cast<uint16_t>(nCount - 1);
}

bool SpanArray::ClampRange(int32_t x, int32_t* pyStart, int32_t* pyEnd) const
{
    // An inverted range would stage nodes that end before they start.
    if (!QOR_CHECK(*pyStart <= *pyEnd, "Start position must be before end position"))
        return false;
    if (static_cast<uint32_t>(x) > kMaxSpanLines - 1)
        return false;
    *pyStart = Clamp(*pyStart, 0, m_MaxLineLength);
    *pyEnd = Clamp(*pyEnd, 0, m_MaxLineLength);
    return true;
}

void SpanArray::AddSpan(int32_t x, int32_t yStart, int32_t yEnd)
{
    if (!ClampRange(x, &yStart, &yEnd))
        return;
    UpdateLine* pLine = GetUpdateLine(x);
    if (!pLine)
        return;
    int32_t nCursor = yStart;
    uint32_t i = 0;
    bool bDone = false;
    while (i < pLine->m_NumNodes && i < kMaxUpdateSpanNodes)
    {
        SpanNode node = pLine->nodes[i];
        int32_t nStart = static_cast<int32_t>(node.Start());
        int32_t nEnd = static_cast<int32_t>(node.End());
        if (nCursor > nEnd)
        {
            ++i;
            continue;
        }
        if (nCursor < nStart)
        {
            int32_t nPieceEnd = nStart - 1 < yEnd ? nStart - 1 : yEnd;
            if (!InsertNode(*pLine, i, SpanNode::Make(nCursor, nPieceEnd, kElement_Land)))
            {
                bDone = true;
                break;
            }
            ++i;
        }
        if (yEnd <= nEnd)
        {
            bDone = true;
            break;
        }
        nCursor = nEnd + 1;
        ++i;
    }
    if (!bDone)
        InsertNode(*pLine, pLine->m_NumNodes, SpanNode::Make(nCursor, yEnd, kElement_Land));
    CompactUpdateLine(*pLine);
}

void SpanArray::RemoveSpan(int32_t x, int32_t yStart, int32_t yEnd, bool bForce)
{
    if (!ClampRange(x, &yStart, &yEnd))
        return;
    // One pass from the column's nodes into its update line that keeps,
    // trims, splits or drops each node and closes up equal neighbours that
    // touch as it writes them, so a crater reads each node once and the
    // line needs no second compaction pass. An unstaged column is read
    // straight from the committed nodes; a staged one from a copy of its
    // line.
    SpanNode aStaged[kMaxUpdateSpanNodes];
    const SpanNode* pIn = aStaged;
    uint32_t nIn = 0;
    UpdateLine& rLine = m_UpdateLines[x];
    if (m_abLoaded[x])
    {
        nIn = rLine.m_NumNodes < kMaxUpdateSpanNodes ? rLine.m_NumNodes : kMaxUpdateSpanNodes;
        std::memcpy(aStaged, rLine.nodes, sizeof(SpanNode) * nIn);
    }
    else
    {
        m_abLoaded[x] = 1;
        m_auLoaded[m_nLoaded++] = static_cast<uint16_t>(x);
        pIn = LoadSource(static_cast<uint32_t>(x), &nIn);
    }
    SpanNode* pOut = rLine.nodes;
    uint32_t nOut = 0;
    // Nodes the line holds before closing up: what a split has room for.
    uint32_t nHeld = 0;
    uint32_t nSplits = 0;
    // The last node written stays in hand until the next one cannot merge
    // into it.
    SpanNode last{0, 0};
    bool bLast = false;
    auto Emit = [&](SpanNode node) {
        if (bLast && last.Element() == node.Element() && last.End() + 1 == node.Start())
            last.SetEnd(node.End());
        else
        {
            if (bLast)
                pOut[nOut++] = last;
            last = node;
            bLast = true;
        }
    };
    const uint32_t uProtected = bForce ? 0u : kElement_Indestructible;
    // Both tests run once or twice per node: each is worked out whole, with
    // no branch per condition.
    auto Kept = [&](SpanNode node) {
        return (static_cast<int>((node.Element() & uProtected) != 0) | static_cast<int>(yEnd < static_cast<int32_t>(node.Start())) |
                static_cast<int>(yStart > static_cast<int32_t>(node.End()))) != 0;
    };
    auto Touch = [](SpanNode a, SpanNode b) {
        return (static_cast<int>(a.Element() == b.Element()) & static_cast<int>(a.End() + 1 == b.Start())) != 0;
    };
    // The nodes that end above the range and those the range leaves alone
    // at the bottom stay as they are: when neither run holds equal
    // neighbours that touch, each is copied whole and only its edge nodes
    // can merge.
    // Each run is measured and tested for such neighbours in one pass.
    // (Four nodes at a time where the processor can; a partly matching
    // four ends the run at its first node that does not belong to it.)
#if defined(__SSE2__)
    auto KeptBits = [&](const NodeQuad& q) {
        return HasElementBits(q, uProtected) | StartsAfter(q, yEnd) | EndsBefore(q, yStart);
    };
#endif
    bool bLoose = false;
    uint32_t nFirst = 0;
    if (nIn && static_cast<int32_t>(pIn[0].End()) < yStart)
    {
        nFirst = 1;
#if defined(__SSE2__)
        while (nFirst + 4 <= nIn)
        {
            const NodeQuad prev(pIn + nFirst - 1), quad(pIn + nFirst);
            const uint32_t uIn = EndsBefore(quad, yStart);
            const uint32_t uTouch = Touching(prev, quad);
            if (uIn != 0xFu)
            {
                const uint32_t k = static_cast<uint32_t>(std::countr_zero(~uIn));
                bLoose |= (uTouch & ((1u << k) - 1u)) != 0;
                nFirst += k;
                break;
            }
            bLoose |= uTouch != 0;
            nFirst += 4;
        }
#endif
        while (nFirst < nIn && static_cast<int32_t>(pIn[nFirst].End()) < yStart)
        {
            bLoose |= Touch(pIn[nFirst - 1], pIn[nFirst]);
            ++nFirst;
        }
    }
    uint32_t nLast = nIn;
    if (nLast > nFirst && Kept(pIn[nLast - 1]))
    {
        --nLast;
#if defined(__SSE2__)
        while (nLast >= nFirst + 4)
        {
            const NodeQuad quad(pIn + nLast - 4), next(pIn + nLast - 3);
            const uint32_t uKept = KeptBits(quad);
            const uint32_t uTouch = Touching(quad, next);
            if (uKept != 0xFu)
            {
                // The highest node that is not kept ends the run.
                const uint32_t h = static_cast<uint32_t>(std::bit_width(~uKept & 0xFu)) - 1u;
                bLoose |= (uTouch >> (h + 1u)) != 0;
                nLast -= 3u - h;
                break;
            }
            bLoose |= uTouch != 0;
            nLast -= 4;
        }
#endif
        while (nLast > nFirst && Kept(pIn[nLast - 1]))
        {
            bLoose |= Touch(pIn[nLast - 1], pIn[nLast]);
            --nLast;
        }
    }
    if (bLoose)
    {
        nFirst = 0;
        nLast = nIn;
    }
    else if (nFirst)
    {
        CopyNodes(pOut, pIn, nFirst - 1);
        nOut = nFirst - 1;
        last = pIn[nFirst - 1];
        bLast = true;
    }
    nHeld = nFirst;
    for (uint32_t i = nFirst; i < nLast; ++i)
    {
#if defined(__SSE2__)
        // Nodes the range covers whole go without a trace: a four of them
        // is passed over at once.
        while (i + 4 <= nLast)
        {
            const NodeQuad quad(pIn + i);
            if ((KeptBits(quad) | StartsBefore(quad, yStart) | EndsAfter(quad, yEnd)) != 0)
                break;
            i += 4;
        }
        if (i >= nLast)
            break;
#endif
        SpanNode node = pIn[i];
        int32_t nStart = static_cast<int32_t>(node.Start());
        int32_t nEnd = static_cast<int32_t>(node.End());
        if (Kept(node))
        {
            Emit(node);
            ++nHeld;
            continue;
        }
        if (yStart <= nStart && yEnd >= nEnd)
            continue;
        if (yStart <= nStart)
            node.SetStart(static_cast<uint32_t>(yEnd + 1));
        else if (yEnd >= nEnd)
            node.SetEnd(static_cast<uint32_t>(yStart - 1));
        else if (QOR_CHECK(nHeld + (nIn - i) < kMaxUpdateSpanNodes, "There is no space to add the node"))
        {
            // The range lies inside the node: an upper and a lower piece.
            // (The lower piece is not examined again.)
            SpanNode lower = SpanNode::Make(static_cast<uint32_t>(yEnd + 1), static_cast<uint32_t>(nEnd), node.Element());
            node.SetEnd(static_cast<uint32_t>(yStart - 1));
            Emit(node);
            Emit(lower);
            nHeld += 2;
            ++nSplits;
            continue;
        }
        // A full line keeps the node whole.
        Emit(node);
        ++nHeld;
    }
    if (nLast < nIn)
        Emit(pIn[nLast]);
    if (bLast)
        pOut[nOut++] = last;
    if (nLast + 1 < nIn)
    {
        CopyNodes(pOut + nOut, pIn + nLast + 1, nIn - nLast - 1);
        nOut += nIn - nLast - 1;
    }
    // The slots the edit emptied read as empty nodes.
    const uint32_t nUsed = nIn + nSplits < kMaxUpdateSpanNodes ? nIn + nSplits : kMaxUpdateSpanNodes;
    if (nUsed > nOut)
        std::memset(pOut + nOut, 0, sizeof(SpanNode) * (nUsed - nOut));
    rLine.m_NumNodes = static_cast<uint16_t>(nOut);
    FillGaps(rLine);
}

void SpanArray::SetSpanElement(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible)
{
    RecolourRange(x, yStart, yEnd, bIndestructible, false);
}

void SpanArray::SetSpanElementRows(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible)
{
    RecolourRange(x, yStart, yEnd, bIndestructible, true);
}

void SpanArray::RecolourRange(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible, bool bSharedRows)
{
    if (!ClampRange(x, &yStart, &yEnd))
        return;
    UpdateLine* pLine = GetUpdateLine(x);
    if (!pLine)
        return;
    uint32_t uElement = bIndestructible ? kElement_Indestructible : kElement_Land;
    for (uint32_t i = 0; i < pLine->m_NumNodes && i < kMaxUpdateSpanNodes; ++i)
    {
        SpanNode node = pLine->nodes[i];
        int32_t nStart = static_cast<int32_t>(node.Start());
        int32_t nEnd = static_cast<int32_t>(node.End());
        uint32_t uOld = node.Element();
        // The collision map's rule leaves a node alone that only touches the
        // range (starts on its last row or ends on its first), so a recolour
        // from the game never creeps one row into a neighbour. The editor's
        // strokes paint whole rows and ask for the shared row too.
        const bool bOverlaps = bSharedRows ? !(nStart > yEnd || nEnd < yStart) : (nStart < yEnd && nEnd > yStart);
        if (uOld == uElement || !bOverlaps)
            continue;
        if (yStart <= nStart && yEnd >= nEnd)
            pLine->nodes[i].SetElement(uElement);
        else if (yStart <= nStart)
        {
            if (InsertNode(*pLine, i + 1, SpanNode::Make(yEnd + 1, nEnd, uOld)))
                pLine->nodes[i] = SpanNode::Make(nStart, yEnd, uElement);
        }
        else if (yEnd >= nEnd)
        {
            if (InsertNode(*pLine, i + 1, SpanNode::Make(yStart, nEnd, uElement)))
                pLine->nodes[i] = SpanNode::Make(nStart, yStart - 1, uOld);
        }
        else if (pLine->m_NumNodes + 2u <= kMaxUpdateSpanNodes)
        {
            InsertNode(*pLine, i + 1, SpanNode::Make(yEnd + 1, nEnd, uOld));
            InsertNode(*pLine, i + 1, SpanNode::Make(yStart, yEnd, uElement));
            pLine->nodes[i] = SpanNode::Make(nStart, yStart - 1, uOld);
        }
        else
            QOR_CHECK(false, "There is no space to add the node");
    }
    CompactUpdateLine(*pLine);
}

void SpanArray::CompactUpdateLine(UpdateLine& rLine)
{
    for (uint32_t i = 0; i + 1 < rLine.m_NumNodes && i < kMaxUpdateSpanNodes - 1;)
    {
        const SpanNode& a = rLine.nodes[i];
        const SpanNode& b = rLine.nodes[i + 1];
        if (a.Element() == b.Element() && a.End() + 1 == b.Start())
            MergeNext(rLine, i);
        else
            ++i;
    }
    FillGaps(rLine);
}

void SpanArray::MergeNext(UpdateLine& rLine, uint32_t i)
{
    rLine.nodes[i].SetEnd(rLine.nodes[i + 1].End());
    DeleteNode(rLine, i + 1);
}

void SpanArray::FillGaps(UpdateLine& rLine)
{
    // A crowded column closes gaps of up to 4 rows between equal neighbours
    // (a few per edit), so heavy cratering never fills its update line.
    if (rLine.m_NumNodes < kGapFillNodes)
        return;
    uint32_t nMerges = 0;
    for (uint32_t i = 0; i + 1 < rLine.m_NumNodes && i < kMaxUpdateSpanNodes - 1 && nMerges < 5;)
    {
        const SpanNode& a = rLine.nodes[i];
        const SpanNode& b = rLine.nodes[i + 1];
        if (a.Element() == b.Element() && a.End() + 5 >= b.Start())
        {
            MergeNext(rLine, i);
            ++nMerges;
        }
        else
            ++i;
    }
}

bool SpanArray::CommitUpdates()
{
    // Count first: a result that does not fit the 16-bit node counter would
    // wrap and overwrite the columns already written.
    uint32_t nTotal = 0;
    for (uint32_t x = 0; x < m_NumLines; ++x)
        nTotal += m_Lines[x].NumSpans;
    for (uint32_t i = 0; i < m_nLoaded; ++i)
    {
        uint32_t x = m_auLoaded[i];
        if (x < m_NumLines)
            nTotal = nTotal - m_Lines[x].NumSpans + m_UpdateLines[x].m_NumNodes;
    }
    if (!QOR_CHECK(nTotal <= kMaxStoredNodes, "Exceeded max span nodes"))
    {
        ClearUpdateLines();
        return false;
    }
    const SpanNode* pOld = m_Nodes[m_CurrentBuffer];
    m_CurrentBuffer ^= 1u;
    SpanNode* pNew = m_Nodes[m_CurrentBuffer];
    uint32_t nNodes = 0;
    uint32_t x = 0;
    while (x < m_NumLines)
    {
        if (m_abLoaded[x])
        {
            SpanLine& rLine = m_Lines[x];
            const UpdateLine& rUpdate = m_UpdateLines[x];
            rLine.NumSpans = rUpdate.m_NumNodes;
            CopyNodes(pNew + nNodes, rUpdate.nodes, rLine.NumSpans);
            rLine.SpanIndex = static_cast<uint16_t>(nNodes);
            nNodes += rLine.NumSpans;
            ++x;
            continue;
        }
        // Untouched columns that follow each other in the old buffer move
        // as one block (after a commit every column does).
        // Each line of the run is moved to its new place as it is found.
        uint32_t nFrom = m_Lines[x].SpanIndex;
        uint32_t nCount = 0;
        while (x < m_NumLines && !m_abLoaded[x] && m_Lines[x].SpanIndex == nFrom + nCount)
        {
            m_Lines[x].SpanIndex = static_cast<uint16_t>(nNodes + nCount);
            nCount += m_Lines[x].NumSpans;
            ++x;
        }
        std::memcpy(pNew + nNodes, pOld + nFrom, sizeof(SpanNode) * nCount);
        nNodes += nCount;
    }
    m_NumNodes = static_cast<uint16_t>(nNodes);
    ClearUpdateLines();
    return true;
}

bool SpanArray::CheckUpdateRoom()
{
    if (m_NumNodes > kMaxUsableSpanNodes)
    {
        ClearUpdateLines();
        return false;
    }
    return true;
}

void SpanArray::ApplyCircle(int32_t cx, int32_t cy, int32_t nRadius, bool bRemove, bool bForce)
{
    QOR_CHECK(ms_bInitialisedArc, "Arc array has not been initialised");
    float fScale = static_cast<float>(nRadius) * 0.0078125f;
    float fStep = 1.0f / fScale;
    float fSum = 0.0f;
    for (int32_t i = 0; i < nRadius; ++i)
    {
        // Both sides left the columns a span array can hold: nothing further
        // out can change.
        if (cx - i < 0 && cx + i > static_cast<int32_t>(kMaxSpanLines - 1))
            break;
        int32_t nIndex = Clamp(static_cast<int32_t>(fSum), 0, kArcResolution - 1);
        int32_t nHalf = static_cast<int32_t>(static_cast<float>(ms_uArc[nIndex]) * fScale);
        int32_t nTop = cy - nHalf;
        int32_t nBottom = cy + nHalf;
        for (int32_t nSide = 0; nSide < (i == 0 ? 1 : 2); ++nSide)
        {
            int32_t x = nSide == 0 ? cx + i : cx - i;
            if (bRemove)
                RemoveSpan(x, nTop, nBottom, bForce);
            else
                AddSpan(x, nTop, nBottom);
        }
        fSum = fSum + fStep;
    }
    CommitUpdates();
}

void SpanArray::ApplyRectangle(int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd, bool bRemove, bool bForce)
{
    int32_t xFirst = xStart < 0 ? 0 : xStart;
    int32_t xLast = xEnd > static_cast<int32_t>(kMaxSpanLines - 1) ? static_cast<int32_t>(kMaxSpanLines - 1) : xEnd;
    for (int32_t x = xFirst; x <= xLast; ++x)
    {
        if (bRemove)
            RemoveSpan(x, yStart, yEnd, bForce);
        else
            AddSpan(x, yStart, yEnd);
    }
    CommitUpdates();
}

void SpanArray::StampShape(SpanArray* pTarget, int32_t cx, int32_t cy, bool bRemove) const
{
    if (!pTarget)
        return;
    int32_t x0 = cx - m_NumLines / 2;
    int32_t y0 = cy - m_MaxLineLength / 2;
    for (uint32_t i = 0; i < m_NumLines; ++i)
    {
        const SpanNode* pNodes = nullptr;
        uint32_t nCount = 0;
        if (!ColumnNodes(i, &pNodes, &nCount))
            continue;
        for (uint32_t n = 0; n < nCount; ++n)
        {
            int32_t yTop = y0 + static_cast<int32_t>(pNodes[n].Start());
            int32_t yBottom = y0 + static_cast<int32_t>(pNodes[n].End());
            if (yTop > yBottom)
                continue;
            if (bRemove)
                pTarget->RemoveSpan(x0 + static_cast<int32_t>(i), yTop, yBottom, false);
            else
                pTarget->AddSpan(x0 + static_cast<int32_t>(i), yTop, yBottom);
        }
    }
    pTarget->CommitUpdates();
}
