// The landscape's collision map: for every pixel column the vertical runs of
// solid pixels (spans), kept as a short sorted list of nodes with a start
// row, an end row and a 5-bit element code. Rows grow downward: row 0 is the
// top of the map.
//
// Storage is fixed and never allocated after construction. Edits do not
// touch the committed nodes: they are staged per column in update lines and
// written in one pass into the second node buffer, which then becomes
// current. So every committed column is packed, and a whole crater lands as
// one step that readers never see half done.
//
// Queries read the committed nodes only; staged edits are invisible to them
// until CommitUpdates. Column indices at or beyond the map's width read as
// an empty column.
#pragma once

#include <cstdint>

struct SpanNode
{
    // Word 0: the start row in bits 0-10 (bits 11-15 stay 0). Word 1: the
    // end row in bits 0-10, the element in bits 11-15.
    uint16_t m_uStart;
    uint16_t m_uEndElement;

    uint32_t Start() const { return m_uStart & 0x7FFu; }
    uint32_t End() const { return m_uEndElement & 0x7FFu; }
    uint32_t Element() const { return static_cast<uint32_t>(m_uEndElement) >> 11; }
    void SetStart(uint32_t uStart) { m_uStart = static_cast<uint16_t>(uStart & 0x7FFu); }
    void SetEnd(uint32_t uEnd) { m_uEndElement = static_cast<uint16_t>((m_uEndElement & 0xF800u) | (uEnd & 0x7FFu)); }
    void SetElement(uint32_t uElement)
    {
        m_uEndElement = static_cast<uint16_t>((m_uEndElement & 0x7FFu) | ((uElement & 0x1Fu) << 11));
    }
    static SpanNode Make(uint32_t uStart, uint32_t uEnd, uint32_t uElement)
    {
        SpanNode n{0, 0};
        n.SetStart(uStart);
        n.SetEnd(uEnd);
        n.SetElement(uElement);
        return n;
    }
};
static_assert(sizeof(SpanNode) == 4, "a span node is two 16-bit words");

struct SpanLine
{
    uint16_t SpanIndex; // the column's first node in the current buffer
    uint16_t NumSpans;
};
static_assert(sizeof(SpanLine) == 4, "a span line is two 16-bit words");

class SpanArray
{
public:
    static constexpr uint32_t kMaxSpanLines = 1538;
    static constexpr uint32_t kMaxSpanNodes = 65536;
    // The node counter is 16 bits wide (as in files and snapshots), so a map
    // holds at most this many nodes.
    static constexpr uint32_t kMaxStoredNodes = kMaxSpanNodes - 1;
    static constexpr uint32_t kMaxUpdateSpanNodes = 144;
    static constexpr uint32_t kMaxUsableSpanNodes = 62456;
    static constexpr uint32_t kMaxSnapshotSize = 4 + 4 * (kMaxSpanNodes + kMaxSpanLines);
    static constexpr uint32_t kArcResolution = 128;
    static constexpr float kfAngleInc = 0.002f;
    // Rows are 11-bit fields and a span may end one row past the map, so a
    // map is at most this many rows high.
    static constexpr uint32_t kMaxRows = 2047;
    // Update lines holding this many nodes close small gaps when edited.
    static constexpr uint32_t kGapFillNodes = 138;

    static constexpr uint32_t kElement_Land = 1;
    static constexpr uint32_t kElement_Indestructible = 2;

    SpanArray();
    SpanArray(const SpanArray&) = delete;
    SpanArray& operator=(const SpanArray&) = delete;

    // Building column by column: BeginBuild, then per column NewLine and its
    // spans (OpenSpan/CloseSpan) from the top down.
    void BeginBuild(uint32_t uHeight);
    void NewLine(int32_t x);
    void SelectLine(int32_t x);
    void OpenSpan(uint32_t y);
    void CloseSpan(uint32_t uEnd);
    // From a 32-bit image (rows stored bottom-up, the fourth byte alpha):
    // solid where alpha is above 64; nodes end one row past their last
    // solid pixel.
    void BuildFromBitmap(const uint8_t* pPixels, uint32_t uWidth, uint32_t uHeight);
    // A ".sam" span file through the default storage. The whole file is
    // checked before the map changes: a file that fails is reported and
    // rejected, the map left as it was, and false returned.
    bool LoadSpanFile(const char* pszPath);
    // The same from the file's bytes.
    bool LoadSpanData(const uint8_t* pData, uint32_t uSize);
    void CopyTo(SpanArray* pDest) const;

    uint32_t GetSnapshotSize() const { return 4 * (m_NumLines + m_NumNodes) + 4; }
    // The bytes written, or 0 (nothing written) when the buffer is too small.
    uint32_t WriteSnapshot(uint8_t* pBuffer, uint32_t uSize) const;
    // Checks the counts against the capacities and the buffer's size and
    // every column against the node count before anything changes; false
    // (the map unchanged) when one fails.
    bool ReadSnapshot(const uint8_t* pBuffer, uint32_t uSize);

    // Single-column edits, staged until CommitUpdates.
    void AddSpan(int32_t x, int32_t yStart, int32_t yEnd);
    void RemoveSpan(int32_t x, int32_t yStart, int32_t yEnd, bool bForce);
    // Recolours the solid rows of the range; a node that only touches the
    // range with its first row at yEnd or its last at yStart is left alone.
    void SetSpanElement(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible);
    // The landscape editor's recolour: every solid row in yStart..yEnd,
    // both ends inclusive, so a one-row stroke at a node's edge takes.
    void SetSpanElementRows(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible);
    // Writes the staged columns into the other buffer and makes it current.
    // A result that would not fit the node buffer is refused whole (reported,
    // the staged edits dropped) and false returned.
    bool CommitUpdates();
    // False (and every staged edit dropped) when the map holds more than
    // kMaxUsableSpanNodes nodes.
    bool CheckUpdateRoom();
    // Compound edits; each commits.
    void ApplyCircle(int32_t cx, int32_t cy, int32_t nRadius, bool bRemove, bool bForce);
    void ApplyRectangle(int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd, bool bRemove, bool bForce);
    void StampShape(SpanArray* pTarget, int32_t cx, int32_t cy, bool bRemove) const;

    // Queries (pixel coordinates; -1 for "none").
    const SpanNode* GetNodeAt(uint32_t x, uint32_t y) const;
    bool IsSolidAt(uint32_t x, uint32_t y) const { return GetNodeAt(x, y) != nullptr; }
    bool IsIndestructibleAt(uint32_t x, uint32_t y) const;
    int32_t FirstSolidDown(uint16_t x, uint16_t y, uint16_t uLength) const;
    int32_t FirstSolidDownClamped(int32_t x, int32_t y, int32_t nLength) const;
    int32_t FirstSolidUp(uint16_t x, uint16_t y, uint16_t uLength) const;
    int32_t FirstFreeUp(uint16_t x, uint16_t y, uint16_t uLength) const;
    int32_t FirstFreeDown(uint16_t x, uint16_t y, uint16_t uLength) const;
    int32_t SolidDepthAbove(uint16_t x, uint16_t yTop, uint16_t y) const;
    bool RectHit(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy, int32_t* pColumn, int32_t* pRow) const;
    bool RectFullySolid(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy, int32_t* pColumn, int32_t* pRow) const;
    bool CircleHit(int32_t cx, int32_t cy, int32_t nRadius, int32_t* pColumn, int32_t* pRow) const;
    bool ShapeHit(const SpanArray& rTarget, int32_t cx, int32_t cy, int32_t* pColumn, int32_t* pRow) const;

    // Accessors.
    uint32_t GetNumNodes() const { return m_NumNodes; }
    uint32_t GetNumLines() const { return m_NumLines; }
    uint32_t GetMaxLineLength() const { return m_MaxLineLength; }
    uint32_t GetCurrentBuffer() const { return m_CurrentBuffer; }
    const SpanNode& GetNode(uint32_t n) const;
    // The committed line of column x (the empty line beyond the width).
    const SpanLine& GetLine(uint32_t x) const { return x < m_NumLines ? m_Lines[x] : ms_EmptyLine; }
    // The committed nodes of a line, in the current buffer.
    const SpanNode* LineNodes(const SpanLine& rLine) const { return &m_Nodes[m_CurrentBuffer][rLine.SpanIndex]; }
    // Staged nodes of column x, or -1 when the column has no staged edit.
    int32_t GetUpdateCount(uint32_t x) const;
    const SpanNode* GetUpdateNodes(uint32_t x) const;
    static uint32_t GetMaxUsableSpanNodes() { return kMaxUsableSpanNodes; }
    static uint32_t GetMaxSnapshotSize() { return kMaxSnapshotSize; }
    static const uint16_t* GetArcTable() { return ms_uArc; }

private:
    struct UpdateLine
    {
        SpanNode nodes[kMaxUpdateSpanNodes];
        uint16_t m_NumNodes; // 0xFFFF: not loaded
    };
    static constexpr uint16_t kNotLoaded = 0xFFFF;

    static void InitArcTable();
    UpdateLine* GetUpdateLine(int32_t x);
    bool InsertNode(UpdateLine& rLine, uint32_t i, SpanNode node);
    static void DeleteNode(UpdateLine& rLine, uint32_t i);
    // The committed nodes of column x an update line loads (at most a
    // line's worth).
    const SpanNode* LoadSource(uint32_t x, uint32_t* pnCount) const;
    // SetSpanElement's walk; bSharedRows also takes a row the range only
    // shares with a node at either end.
    void RecolourRange(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible, bool bSharedRows);
    // Merges equal neighbours that touch, then fills small gaps.
    void CompactUpdateLine(UpdateLine& rLine);
    static void MergeNext(UpdateLine& rLine, uint32_t i);
    static void FillGaps(UpdateLine& rLine);
    void ClearUpdateLines();
    void ClearForBuild(uint32_t uHeight);
    // The line and node range of column x, checked against the node count.
    bool ColumnNodes(uint32_t x, const SpanNode** ppNodes, uint32_t* pnCount) const;
    void CloseOpenSpanAtBottom();
    void CheckRectArguments(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy) const;
    bool ClampRange(int32_t x, int32_t* pyStart, int32_t* pyEnd) const;

    SpanNode m_Nodes[2][kMaxSpanNodes];
    uint16_t m_NumNodes = 0;
    SpanLine m_Lines[kMaxSpanLines];
    uint16_t m_NumLines = 0;
    uint32_t m_CurrentBuffer = 0;
    uint16_t m_MaxLineLength = 0;
    UpdateLine m_UpdateLines[kMaxSpanLines];
    // Which update lines are loaded, kept apart from the lines themselves so
    // that a commit tests and resets them without touching each line: a
    // flag per column and the list of loaded columns.
    uint8_t m_abLoaded[kMaxSpanLines];
    uint16_t m_auLoaded[kMaxSpanLines];
    uint32_t m_nLoaded = 0;
    // Incremental building: the current column and the open node, or -1.
    int32_t m_nCurrentLine = -1;
    int32_t m_nCurrentSpan = -1;

    static const SpanLine ms_EmptyLine;
    static uint16_t ms_uArc[kArcResolution];
    static bool ms_bInitialisedArc;
};
