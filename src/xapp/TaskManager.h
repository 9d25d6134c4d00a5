// The engine's scheduler: owns every task in a tree of fixed-size control
// blocks, calls their updates when they are due (logical) and every frame
// (graphical), delivers messages at once or at the next update, and keeps
// the logic and graphical random streams.
//
// Task ids: the slot number in the low 12 bits plus a generation in steps of
// 4096; a freed slot's id grows by 4096, so the id of a removed task never
// matches again. Slot 0 is the root (id 0x0BABE000) and holds no task.
// Categories by the task's class kind: services, logic entities, entities,
// each with its own range of slots; the last slot of a range ends its free
// list and is never handed out, so a range of n slots holds n - 1 tasks.
#pragma once

#include <cstdint>
#include <vector>

#include "xapp/BaseTask.h"
#include "xapp/MessagePool.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class Message;

constexpr uint32_t kTaskIdRoot = 0x0BABE000u;
constexpr uint32_t kMaxTaskChildCount = 256;

// Update types: what the task manager is doing right now.
enum : uint32_t
{
    kUpdateTypeNone = 0,
    kUpdateTypeLogical = 1,
    kUpdateTypeGraphical = 2,
    kUpdateTypeBirthLogicEntity = 3,
    kUpdateTypeBirthEntity = 4,
    kUpdateTypeBirthService = 5,
    kUpdateTypeSendLogicEntity = 6,
    kUpdateTypeSendEntity = 7,
    kUpdateTypeSendService = 8,
};

class TaskManager : public QorObject<IXTypedObject, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(TaskManager)
    QOR_BEGIN_INTERFACE_MAP(TaskManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    enum Category : uint32_t
    {
        kCategoryService = 0,
        kCategoryLogicEntity = 1,
        kCategoryEntity = 2,
        kCategoryCount = 3
    };

    TaskManager();
    ~TaskManager() override;

    static TaskManager* GetInstance() { return c_pInstance; }

    // Sizes the message pool and the task table from the configuration table
    // ("Core.MessageBufferSize", "Core.MaxTasks", "Core.MaxLogicTasks",
    // "Core.MaxServiceTasks"). E_FAIL when the sizes leave a range empty.
    virtual HRESULT Init();
    virtual HRESULT Shutdown();
    // One frame at time *pTime: queued messages, the logical pass, pause and
    // resume requests, the every-frame pass, then the removed tasks go.
    virtual void Update(uint32_t* pTime);
    // Every scheduled task becomes due at uTime, and so do the clocks.
    virtual void RebaseTime(uint32_t uTime);
    // Take effect at the next update.
    virtual void RequestPause();
    virtual void RequestResume();
    virtual void SetPaused(bool bPaused);

    // Adds the task below the parent (the root by default) and returns its id;
    // kTaskIdInvalid (reported) when its category is full or the parent is
    // not a live task.
    uint32_t AddTask(BaseTask* pTask, uint32_t uParentId = kTaskIdRoot);
    // Removes the task and, first, all its descendants.
    void RemoveTask(uint32_t uTaskId);
    void RemoveChildren(uint32_t uTaskId);
    // Removes the root's children and releases them at once.
    void RemoveAllTasks();
    BaseTask* GetTask(uint32_t uTaskId) const;
    uint32_t GetFirstChild(uint32_t uTaskId) const;
    uint32_t GetNextSibling(uint32_t uTaskId) const;
    uint32_t GetParent(uint32_t uTaskId) const;
    HRESULT CountChildren(uint32_t uTaskId, uint32_t* puCount) const;

    // Immediate delivery; the task's result, E_FAIL for a stale id, or
    // E_FAIL (reported) when more than 256 children were asked for.
    HRESULT SendMessage(uint32_t uTaskId, Message* pMsg, bool bChildren);
    HRESULT SendMessageToClass(QorClass* pClass, Message* pMsg, bool bDerived);
    HRESULT BroadcastToChildren(uint32_t uTaskId, Message* pMsg);
    // Queued for the next update.
    HRESULT PostMessage(uint32_t uTaskId, Message* pMsg, bool bChildren);
    HRESULT PostMessageToClass(QorClass* pClass, Message* pMsg, bool bDerived);

    bool IsPaused() const { return m_bPaused != 0; }
    bool IsSplitMode() const { return m_bSplitMode != 0; }
    void SetSplitMode(bool bSplit) { m_bSplitMode = bSplit ? 1 : 0; }
    static uint32_t GetUpdateType() { return c_pInstance ? c_pInstance->m_uUpdateType : kUpdateTypeNone; }
    static void SetUpdateType(uint32_t uType)
    {
        if (c_pInstance)
            c_pInstance->m_uUpdateType = uType;
    }
    uint32_t GetLogicalTime() const { return m_uLogicalTime; }
    uint32_t GetGraphicalTime() const { return m_uGraphicalTime; }
    // The scheduled queues of services and logic entities, earliest first.
    void DumpSchedule(XString* pstrOut) const;

    MessagePool* GetMessagePool() { return &m_MessagePool; }
    // The slot range of a category: first slot and number of slots.
    void GetCategoryRange(uint32_t uCategory, uint32_t* puFirst, uint32_t* puCount) const;

private:
    struct TaskControlBlock
    {
        uint16_t m_FirstChildSlotId = 0;
        uint16_t m_bFree = 0;
        uint16_t m_NextSiblingTaskSlotId = 0;
        QorPtr<BaseTask> m_pTask;
        uint16_t m_ParentSlotId = 0;
        uint32_t m_TaskId = 0;
    };
    struct ScheduleEntry
    {
        uint32_t uTaskId;
        uint32_t uDueTime;
    };
    struct QueuedMessage
    {
        Message* pMsg;
        uint32_t uTaskId;
        QorClass* pClass; // non-null: a class message
        bool bAlso;       // children, or derived classes
    };
    struct TaskSchedule
    {
        std::vector<ScheduleEntry> Queue; // binary heap, earliest on top
        std::vector<uint32_t> EveryFrame;
    };

    TaskControlBlock* Lookup(uint32_t uTaskId) const;
    uint32_t CategoryOf(BaseTask* pTask) const;
    void ScheduleTask(uint32_t uCategory, uint32_t uTaskId, uint32_t uDueTime);
    bool Later(const ScheduleEntry& a, const ScheduleEntry& b) const;
    uint32_t SendTypeOf(uint32_t uCategory) const;
    // The ids of the task's direct children (at most kMaxTaskChildCount);
    // false (reported) when there are more.
    bool CollectChildren(uint32_t uTaskId, uint32_t* pIds, uint32_t* puCount) const;
    void LogicalPass(uint32_t uTime);
    void EveryFramePass();
    void ReleaseDeadTasks();

    std::vector<TaskControlBlock> m_Tcbs;
    uint16_t m_uFirstFreeTaskControlBlock[kCategoryCount] = {};
    uint16_t m_uFirstSlot[kCategoryCount] = {};
    uint16_t m_uSlotCount[kCategoryCount] = {};
    uint32_t m_uTaskControlBlockCapacity = 0;
    uint8_t m_bPauseRequested = 0;
    uint8_t m_bResumeRequested = 0;
    std::vector<QueuedMessage> m_PostQueue;
    std::vector<QueuedMessage> m_DeliverQueue;
    TaskSchedule m_Schedules[kCategoryCount];
    std::vector<QorPtr<BaseTask>> m_DeadTasks;

    MessagePool m_MessagePool;
    uint32_t m_uGraphicalTime = 0;
    uint32_t m_uLogicalTime = 0;
    uint32_t m_uTimeAtPause = 0;
    uint8_t m_bPaused = 0;
    uint8_t m_bSplitMode = 0;
    uint32_t m_uUpdateType = kUpdateTypeNone;

    static TaskManager* c_pInstance;
};

// The logic random stream: only inside an update (asserted).
uint32_t QorLogicRand();
float QorLogicRandFloat();
int32_t QorLogicRandInt(int32_t n);
void QorGetLogicRandState(uint32_t auState[5]);
void QorSetLogicRandState(const uint32_t auState[5]);
void QorSeedLogicRand(uint32_t uSeed);

// The graphical stream: the same over a second generator.
uint32_t QorGraphicRand();
float QorGraphicRandFloat();
int32_t QorGraphicRandInt(int32_t n);
void QorGetGraphicRandState(uint32_t auState[5]);
void QorSetGraphicRandState(const uint32_t auState[5]);
void QorSeedGraphicRand(uint32_t uSeed);
// The graphical stream without the update check.
uint32_t QorGraphicRandAny();
float QorGraphicRandFloatAny();
int32_t QorGraphicRandIntAny(int32_t n);
