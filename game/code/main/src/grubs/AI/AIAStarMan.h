// The computer player's route search through the air: an A* search over the
// landscape's grid of 32 x 16-pixel collision chunks, plus one row of nodes
// above the map. A route's cost is the number of its bends, so of the
// routes the search finds, straight ones win; the Manhattan distance in
// chunks is the estimate. Chunks are never tested for land (the jet pack
// flies over and around them as it goes); only chunks whose centre lies
// less than 5 above the water are kept out, and the last leg, from the
// chunk before the goal to the goal point itself, must be clear of land.
//
// The search runs a node expansion per Step, so a turn spreads it over as
// many logical steps as it needs; BuildPath then leaves the route, start
// chunk on top, on a stack of node indices. One instance, owned by the turn
// processor; the node array is allocated on the first search and reused.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/AI/AIHeap.h"
#include "grubs/AI/AIPathPlanner.h"
#include "grubs/AI/AIStack.h"

class BaseLandscape;

class AIAStarMan : public AIPathPlanner
{
public:
    enum eState : int32_t
    {
        kState_New = 0,
        kState_Open = 1,
        kState_Closed = 2,
    };
    struct Node
    {
        int32_t m_State;
        int32_t m_Parent; // -1 for the start and for nodes not reached
        uint32_t m_G;     // bends so far
        int32_t m_H;      // Manhattan distance to the goal, in chunks
    };
    // Routes the jet pack can follow: shorter ones are not worth flying,
    // longer ones would not be flown within a turn.
    static constexpr uint32_t kMinPathNodes = 6;
    static constexpr uint32_t kMaxPathNodes = 40;
    // Chunks whose centre lies less than this above the water are not entered.
    static constexpr float kWaterMargin = 5.0f;

    AIAStarMan();
    ~AIAStarMan() override;
    AIAStarMan(const AIAStarMan&) = delete;
    AIAStarMan& operator=(const AIAStarMan&) = delete;
    static AIAStarMan* GetInstance() { return c_pTheInstance; }

    // False in every case; a start or goal off the landscape starts nothing,
    // and the first Step then reports the goal not found.
    bool Start(float fFromX, float fFromY, float fToX, float fToY) override;
    bool Step(bool* pbFound) override;
    // The route onto the path stack, the start chunk on top; false (stack
    // untouched) unless the last search found the goal along a route of
    // kMinPathNodes to kMaxPathNodes nodes.
    bool BuildPath() override;
    // Start's preparation without a search; the path stack emptied.
    void Reset();

    // The goal point for the goal node, else the centre of the node's chunk.
    void GetNodePoint(int32_t nNode, float* pfX, float* pfY) const;
    AIStack& GetPath() { return m_Path; }
    const AIStack& GetPath() const { return m_Path; }
    int32_t GetGoal() const { return m_Goal; }
    // The node of a chunk (row -1 is the row above the map); -1 outside.
    int32_t GetNodeIndex(int32_t nColumn, int32_t nRow) const;
    // The chunk of a world point, clamped into the grid's columns and rows
    // (row -1 just above the map).
    void PointToChunk(float x, float y, int32_t* pnColumn, int32_t* pnRow) const;
    void NodeToChunk(int32_t nNode, int32_t* pnColumn, int32_t* pnRow) const;
    uint32_t GetNodeCount() const { return m_NodeCount; }
    uint32_t GetGridCount() const { return m_GridCount; }
    const Node* GetNode(int32_t nNode) const
    {
        return nNode >= 0 && uint32_t(nNode) < m_NodeCount ? &m_pNodes[size_t(nNode)] : nullptr;
    }

private:
    // Sizes (on first use, or when the landscape's grid changed) and clears
    // the nodes, the open list, the goal and the found flag.
    bool Prepare();
    void Expand(int32_t nFrom, int32_t nColumn, int32_t nRow);
    int32_t Estimate(int32_t nColumn, int32_t nRow) const;

    static AIAStarMan* c_pTheInstance;

    std::unique_ptr<Node[]> m_pNodes;
    AIHeap m_Open;
    int32_t m_Goal = 0;
    float m_fGoalX = 0.0f;
    float m_fGoalY = 0.0f;
    AIStack m_Path;
    uint32_t m_NodeCount = 0;
    uint32_t m_GridCount = 0;
    // What the search reads, taken at its start.
    const BaseLandscape* m_pLand = nullptr;
    uint32_t m_Columns = 0;
    uint32_t m_Rows = 0;
    float m_fWaterLevel = 0.0f;
    bool m_bFound = false;
};
