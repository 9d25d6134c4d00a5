// The game task manager: an engine service that owns the root of the game
// task tree (the game flow), steps it once per 33 ms logical step and once
// per frame, and saves and restores the whole tree for snapshots.
//
// The engine task manager runs it in split mode: LogicalUpdate returns 33,
// the delay to the next step, so game logic runs at a fixed 33 ms step
// whatever the frame rate; GraphicalUpdate returns 0 (again next frame).
//
// Tree part of a snapshot: 4 bytes of game clock (native byte order), then
// each object's SaveData bytes in depth-first pre-order, without header or
// separators. Snapshots, replays and network resynchronisation rely on those
// bytes; the tree's shape is not stored, so a state loads only into a tree
// of the same shape, which LoadState checks by size before it writes.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/TaskObject.h"
#include "xapp/BaseTask.h"

class TaskMan : public Service
{
    QOR_DECLARE_TASK_CLASS(TaskMan, XServiceClass)

public:
    static constexpr uint32_t kStepMs = 33;
    // Bytes of the tree part before the objects' data.
    static constexpr uint32_t kClockBytes = 4;

    TaskMan();
    ~TaskMan() override;
    static TaskMan* GetInstance() { return c_pTheInstance; }

    // The engine service.
    int32_t LogicalUpdate(uint32_t uEngineTime) override;
    int32_t GraphicalUpdate(uint32_t uEngineTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    // Birth: the base handling, then Reset. Death: OnDeath, then the base.
    HRESULT HandleMessage(Message* pMsg) override;
    // Releases the root and sets every clock to 0.
    virtual void Reset();
    virtual void OnDeath() {}

    // The seams (null: the defaults, which do nothing).
    void SetHooks(TaskManHooks* pHooks);
    TaskManHooks* GetHooks() const { return m_pHooks; }

    // Tree operations; every one reports "!m_bLocked" while the tree is
    // locked. An added child gains one reference held by the tree.
    // Initialise, take a reference, release the previous root (its children
    // stay with it and it is not shut down).
    void SetRoot(TaskObject* pRoot);
    TaskObject* GetRoot() const { return m_pRoot.Get(); }
    // Appends the child as the parent's last child. Refused (reported) for a
    // null parent or child, a child that already has a parent, the root, and
    // a child that is the parent or one of its ancestors.
    bool AddChild(TaskObject* pParent, TaskObject* pChild);
    // Moves a child of the parent behind its last child; anything else is
    // left alone.
    void MoveChildToEnd(TaskObject* pParent, TaskObject* pChild);
    // Removes the child's subtree, shuts the child down and unlinks it. A
    // child that is not the parent's is refused (reported) before anything
    // is touched.
    bool RemoveChild(TaskObject* pParent, TaskObject* pChild);
    // Removes and shuts down every child of the parent, recursively.
    void RemoveChildren(TaskObject* pParent);

    // The sum of GetDataSize over the object and its subtree.
    uint32_t GetStateSize(TaskObject* pObj) const;
    // The size of the tree part of a snapshot: the root's state plus 4.
    uint32_t GetTreeStateSize() const;
    // Writes the tree part into pDest; the bytes written, or 0 (reported)
    // when uCapacity is too small or a step is running.
    uint32_t SaveState(uint8_t* pDest, uint32_t uCapacity);
    // Reads a tree part of uSize bytes. Refused (reported), before anything
    // is overwritten, when uSize is not the size of the current tree's part
    // or a step is running.
    bool LoadState(const uint8_t* pSource, uint32_t uSize);

    // The computer player's simulation clock while it simulates a shot,
    // else the game clock.
    uint32_t GetTime();
    uint32_t GetGameClock() const { return m_GameClock; }
    uint32_t GetGraphicalClock() const { return m_GraphicalClock; }
    uint32_t GetPausedClock() const { return m_PausedClock; }
    uint32_t GetLogicalTotal() const { return m_LogicalTotal; }
    // The round logic holds both at 0 while a round loads, and the game flow
    // zeroes them when a match begins.
    void SetGameClock(uint32_t uClock) { m_GameClock = uClock; }
    void SetGraphicalClock(uint32_t uClock) { m_GraphicalClock = uClock; }
    bool IsInUpdate() const { return m_InUpdate != 0; }
    // A walk of the task tree is under way (the clock already moved on for
    // the logical one).
    bool IsWalking() const { return m_uWalkDepth != 0; }
    // Set by the round logic while a round plays.
    void SetLocked(bool bLocked) { m_bLocked = bLocked ? 1 : 0; }
    bool IsLocked() const { return m_bLocked != 0; }

private:
    // The depth-first walk of one update, from the root.
    template <int32_t (TaskObject::*Update)(uint32_t)>
    void Walk(uint32_t uClock);
    template <int32_t (TaskObject::*Update)(uint32_t)>
    void UpdateTree(TaskObject* pObj, uint32_t uClock);
    // The part of UpdateTree after the node's own update: its children, the
    // loop going on after pChild with pNext as it took it before visiting
    // pChild (pChild null: from the first child).
    template <int32_t (TaskObject::*Update)(uint32_t)>
    void UpdateChildren(TaskObject* pObj, TaskObject* pChild, TaskObject* pNext, uint32_t uClock);
    // The walk over the kept order, and how it goes on as UpdateTree would
    // once an update has changed the tree.
    template <int32_t (TaskObject::*Update)(uint32_t)>
    void WalkOrder(uint32_t uClock);
    template <int32_t (TaskObject::*Update)(uint32_t)>
    void ResumeAfter(uint32_t uEntry, uint32_t uClock);
    // Whether the kept order is the tree's as it stands, building it when the
    // tree has stood still since the last walk.
    bool OrderReady();
    // Keeps a node that leaves the tree during a walk alive until the walk
    // ends.
    void Defer(TaskObject* pObj);
    bool CheckUnlocked() const;

    QorPtr<TaskObject> m_pRoot;
    uint32_t m_LogicalTotal = 0;
    uint32_t m_GameClock = 0;
    uint32_t m_PausedClock = 0;
    uint32_t m_LastEngineTime = 0;
    uint32_t m_GraphicalClock = 0;
    uint8_t m_InUpdate = 0;
    uint8_t m_bLocked = 0;
    TaskManHooks* m_pHooks;
    uint32_t m_uWalkDepth = 0;
    std::vector<QorPtr<TaskObject>> m_Deferred;

    // The tree in walk order (depth-first pre-order from the root): each
    // node with the entry after its subtree and its parent's entry, so that
    // a walk over a tree that stands still runs down an array instead of
    // chasing links. Kept while no link of any tree changes.
    struct OrderEntry
    {
        TaskObject* pObj;
        uint32_t uEnd;
        uint32_t uParent;
    };
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    std::vector<OrderEntry> m_Order;
    uint32_t m_uOrderChanges = 0;
    bool m_bOrderBuilt = false;
    // The tree changes seen at the last walk: a tree that changed since is
    // walked by its links once before its order is built, so that a tree
    // that changes every step pays for no order.
    uint32_t m_uSeenChanges = 0;

    static TaskMan* c_pTheInstance;
};
