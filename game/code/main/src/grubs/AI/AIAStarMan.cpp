#include "grubs/AI/AIAStarMan.h"

#include <cfloat>
#include <cstdlib>
#include <new>

#include "grubs/Stats/BaseTurnStats.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

AIAStarMan* AIAStarMan::c_pTheInstance = nullptr;

AIAStarMan::AIAStarMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "(c_pTheInstance == 0) && \"AIAStarMan already instanced!\""))
        c_pTheInstance = this;
}

AIAStarMan::~AIAStarMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

bool AIAStarMan::Prepare()
{
    m_pLand = BaseLandscape::GetInstance();
    m_Open.Clear();
    m_Goal = 0;
    m_fGoalX = 0.0f;
    m_fGoalY = 0.0f;
    m_bFound = false;
    if (!QOR_CHECK(m_pLand != nullptr, "pLandscape != 0"))
        return false;
    m_Columns = m_pLand->GetChunkColumns();
    m_Rows = m_pLand->GetChunkRows();
    // One node per chunk and one per column of the row above the map. (A
    // count from the world size divided by a chunk's area holds only when
    // world units are pixels; on a level of two pixels per unit it is a
    // quarter of the indices the chunks reach.)
    const uint32_t uGrid = m_Columns * m_Rows;
    const uint32_t uCount = m_Columns * (m_Rows + 1);
    if (!m_pNodes || uCount != m_NodeCount)
    {
        m_pNodes.reset(new (std::nothrow) Node[uCount]);
        m_NodeCount = m_pNodes ? uCount : 0;
    }
    m_GridCount = m_pNodes ? uGrid : 0;
    for (uint32_t u = 0; u < m_NodeCount; ++u)
        m_pNodes[u] = Node{kState_New, -1, 0, 0};
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // Without the turn's statistics there is no water to keep out of.
    m_fWaterLevel = pTurn ? pTurn->GetWaterLevel() : -FLT_MAX;
    return m_NodeCount > 0;
}

void AIAStarMan::Reset()
{
    Prepare();
    m_Path.Reset();
}

int32_t AIAStarMan::GetNodeIndex(int32_t nColumn, int32_t nRow) const
{
    if (nColumn < 0 || nRow < -1 || uint32_t(nColumn) >= m_Columns || nRow >= int32_t(m_Rows))
        return -1;
    if (nRow < 0)
        return int32_t(m_GridCount) + nColumn;
    return nColumn + nRow * int32_t(m_Columns);
}

void AIAStarMan::NodeToChunk(int32_t nNode, int32_t* pnColumn, int32_t* pnRow) const
{
    if (nNode >= int32_t(m_GridCount))
    {
        *pnColumn = nNode - int32_t(m_GridCount);
        *pnRow = -1;
        return;
    }
    *pnColumn = m_Columns ? nNode % int32_t(m_Columns) : 0;
    *pnRow = m_Columns ? nNode / int32_t(m_Columns) : 0;
}

void AIAStarMan::PointToChunk(float x, float y, int32_t* pnColumn, int32_t* pnRow) const
{
    const BaseLandscape* pLand = m_pLand ? m_pLand : BaseLandscape::GetInstance();
    if (!pLand || m_Columns == 0 || m_Rows == 0)
    {
        *pnColumn = 0;
        *pnRow = 0;
        return;
    }
    // The grid covers whole chunks; a point in the last part-chunk, or one
    // rounding onto the pixel just past the edge, belongs to the last
    // column or row rather than to the next row's first node.
    int32_t nColumn = pLand->WorldToPixelX(x) >> 5;
    const int32_t nPixelRow = pLand->WorldToPixelY(y);
    int32_t nRow = nPixelRow < 0 ? -1 : nPixelRow >> 4;
    if (nColumn < 0)
        nColumn = 0;
    if (nColumn >= int32_t(m_Columns))
        nColumn = int32_t(m_Columns) - 1;
    if (nRow >= int32_t(m_Rows))
        nRow = int32_t(m_Rows) - 1;
    *pnColumn = nColumn;
    *pnRow = nRow;
}

int32_t AIAStarMan::Estimate(int32_t nColumn, int32_t nRow) const
{
    int32_t nGoalColumn = 0;
    int32_t nGoalRow = 0;
    NodeToChunk(m_Goal, &nGoalColumn, &nGoalRow);
    return std::abs(nGoalColumn - nColumn) + std::abs(nGoalRow - nRow);
}

void AIAStarMan::GetNodePoint(int32_t nNode, float* pfX, float* pfY) const
{
    if (nNode == m_Goal)
    {
        *pfX = m_fGoalX;
        *pfY = m_fGoalY;
        return;
    }
    const BaseLandscape* pLand = m_pLand ? m_pLand : BaseLandscape::GetInstance();
    if (!pLand)
    {
        *pfX = 0.0f;
        *pfY = 0.0f;
        return;
    }
    int32_t nColumn = 0;
    int32_t nRow = 0;
    NodeToChunk(nNode, &nColumn, &nRow);
    // The chunk's centre, as the landscape converts a pixel to world units.
    *pfX = static_cast<float>(nColumn * 32 + 16) * pLand->GetWorldPerPixelX();
    *pfY = static_cast<float>(pLand->GetHeight() - 1 - nRow * 16 - 8) * pLand->GetWorldPerPixelY();
}

bool AIAStarMan::Start(float fFromX, float fFromY, float fToX, float fToY)
{
    if (!Prepare())
        return false;
    const float fW = m_pLand->GetWorldWidth();
    const float fH = m_pLand->GetWorldHeight();
    // Negated tests, so that a NaN is refused too.
    if (!(fFromX >= 0.0f && fFromX < fW && fToX >= 0.0f && fToX < fW && fFromY >= 0.0f && fFromY < fH &&
          fToY >= 0.0f && fToY < fH))
        return false;
    int32_t nColumn = 0;
    int32_t nRow = 0;
    PointToChunk(fToX, fToY, &nColumn, &nRow);
    m_Goal = GetNodeIndex(nColumn, nRow);
    m_fGoalX = fToX;
    m_fGoalY = fToY;
    PointToChunk(fFromX, fFromY, &nColumn, &nRow);
    const int32_t nStart = GetNodeIndex(nColumn, nRow);
    Node& rStart = m_pNodes[size_t(nStart)];
    rStart.m_State = kState_Open;
    rStart.m_Parent = -1;
    rStart.m_G = 0;
    rStart.m_H = Estimate(nColumn, nRow);
    m_Open.Insert(uint32_t(nStart), uint32_t(rStart.m_H));
    return false;
}

bool AIAStarMan::Step(bool* pbFound)
{
    const uint32_t uNode = m_Open.PopMin();
    // A landscape replaced or gone since the start ends the search.
    if (uNode == AIHeap::kNone || !m_pLand || m_pLand != BaseLandscape::GetInstance() || uNode >= m_NodeCount)
    {
        m_bFound = false;
        if (pbFound)
            *pbFound = false;
        return true;
    }
    const int32_t nNode = int32_t(uNode);
    if (nNode == m_Goal)
    {
        m_bFound = true;
        if (pbFound)
            *pbFound = true;
        return true;
    }
    int32_t nColumn = 0;
    int32_t nRow = 0;
    NodeToChunk(nNode, &nColumn, &nRow);
    Expand(nNode, nColumn + 1, nRow);
    Expand(nNode, nColumn - 1, nRow);
    Expand(nNode, nColumn, nRow - 1);
    Expand(nNode, nColumn, nRow + 1);
    m_pNodes[uNode].m_State = kState_Closed;
    if (pbFound)
        *pbFound = false;
    return false;
}

void AIAStarMan::Expand(int32_t nFrom, int32_t nColumn, int32_t nRow)
{
    const int32_t nNode = GetNodeIndex(nColumn, nRow);
    if (nNode < 0)
        return;
    if (nRow >= 0)
    {
        if (nNode == m_Goal)
        {
            // Only the last leg must be clear: the flight ends at the goal
            // point itself, not at a chunk's centre.
            LandVector from{0.0f, 0.0f, 0.0f};
            LandVector to{m_fGoalX, m_fGoalY, 0.0f};
            GetNodePoint(nFrom, &from.x, &from.y);
            if (m_pLand->LineHit(from, &to))
                return;
        }
        const float fCentreY = static_cast<float>(m_pLand->GetHeight() - 1 - nRow * 16 - 8) *
                               m_pLand->GetWorldPerPixelY();
        if (fCentreY < m_fWaterLevel + kWaterMargin)
            return;
    }
    const Node& rFrom = m_pNodes[size_t(nFrom)];
    uint32_t uG = rFrom.m_G;
    if (rFrom.m_Parent >= 0)
    {
        // The route bends at the node it comes from when the node before
        // that differs from the next one in both column and row.
        int32_t nParentColumn = 0;
        int32_t nParentRow = 0;
        NodeToChunk(rFrom.m_Parent, &nParentColumn, &nParentRow);
        if (nParentColumn != nColumn && nParentRow != nRow)
            ++uG;
    }
    Node& rNode = m_pNodes[size_t(nNode)];
    switch (rNode.m_State)
    {
    case kState_New:
        rNode.m_Parent = nFrom;
        rNode.m_G = uG;
        rNode.m_H = Estimate(nColumn, nRow);
        m_Open.Insert(uint32_t(nNode), uG + uint32_t(rNode.m_H));
        rNode.m_State = kState_Open;
        break;
    case kState_Open:
        if (uG < rNode.m_G)
        {
            rNode.m_Parent = nFrom;
            rNode.m_G = uG;
            m_Open.DecreaseKey(uint32_t(nNode), uG + uint32_t(rNode.m_H));
        }
        break;
    default:
        if (uG < rNode.m_G)
        {
            rNode.m_Parent = nFrom;
            rNode.m_G = uG;
            m_Open.Insert(uint32_t(nNode), uG + uint32_t(rNode.m_H));
            rNode.m_State = kState_Open;
        }
        break;
    }
}

bool AIAStarMan::BuildPath()
{
    if (!m_bFound || m_Goal < 0 || uint32_t(m_Goal) >= m_NodeCount)
        return false;
    // Counted with a bound: a parent chain longer than the stack is refused
    // whatever it holds.
    uint32_t uCount = 0;
    for (int32_t n = m_Goal; n >= 0 && uCount <= uint32_t(AIStack::kMaxSize); n = m_pNodes[size_t(n)].m_Parent)
        ++uCount;
    if (uCount > uint32_t(AIStack::kMaxSize) || uCount < kMinPathNodes || uCount > kMaxPathNodes)
        return false;
    m_Path.Reset();
    for (int32_t n = m_Goal; n >= 0; n = m_pNodes[size_t(n)].m_Parent)
        m_Path.Push(uint32_t(n));
    return true;
}
