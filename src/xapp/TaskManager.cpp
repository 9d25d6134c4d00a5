/*
 * Runs a tree of tasks kept in a fixed table of slots. Init splits the table into service,
 * logic-entity and entity ranges and has to succeed before AddTask accepts a task. Update then
 * drives one frame: posted messages are delivered, timed tasks run from per-category heaps in due
 * order, pause requests take effect, every-frame tasks run and removed tasks are released.
 * Removing a task does not search the schedules or message queues; the ids left there go stale and
 * Lookup rejects them. The update type set by the passes and sends is what the checked random
 * draws test.
 */
#include "xapp/TaskManager.h"

#include <algorithm>
#include <cstring>

#include "xapp/Message.h"
#include "xapp/XAppIds.h"
#include "xapp/XAppUnit.h"
#include "xbase/QorClassManager.h"
#include "xbase/XConfigDb.h"
#include "xbase/XRandom.h"

QOR_IMPLEMENT_CLASS(TaskManager, TaskManager, &CLSID_TaskManager, &g_XAppUnit)

TaskManager* TaskManager::c_pInstance = nullptr;

namespace
{
// The low 12 bits of a task id are its slot, the bits above count how often the slot was reused.
// Mask, slot limit and step belong together: 0xFFF + 1 = 4096, so adding a step leaves the slot
// bits unchanged.
constexpr uint32_t kSlotMask = 0xFFFu;
constexpr uint32_t kMaxSlots = 4096;
constexpr uint32_t kIdGenerationStep = 4096;
// RebaseTime leaves entries with this due time as they are.
constexpr uint32_t kDueNever = 0xFFFFFFFFu;

// The re-entrancy guard of tree walks: removing a task while a walk holds it
// is a caller error.
int32_t c_nTaskTreeLockCounter = 0;

// Held while RemoveTask unlinks a slot. The counter is 0 when free and -1 while held, so a second
// lock taken inside the first trips the constructor's assert.
class TaskTreeLock
{
public:
    TaskTreeLock()
    {
        QOR_ASSERT(c_nTaskTreeLockCounter == 0);
        c_nTaskTreeLockCounter = -1;
        m_bLockHeld = true;
    }
    ~TaskTreeLock()
    {
        QOR_ASSERT(m_bLockHeld);
        c_nTaskTreeLockCounter = 0;
        m_bLockHeld = false;
    }

private:
    bool m_bLockHeld = false;
};

// Messages must come from the pool: queued ones are kept only as pointers.
void CheckPooled(const Message* pMsg)
{
    MessagePool* pPool = MessagePool::GetInstance();
    QOR_CHECK(pPool && pPool->Contains(pMsg), "MessagePool::GetInstance()->Contains(pMsg)");
}

int32_t ReadConfig(const char* pszKey, int32_t nDefault)
{
    // Starts as the default, so a lookup that writes nothing yields the default.
    int32_t nValue = nDefault;
    XConfigDb::GetInt(pszKey, &nValue);
    return nValue;
}
} // namespace

TaskManager::TaskManager()
{
    QOR_ASSERT(c_pInstance == 0);
    c_pInstance = this;
}

TaskManager::~TaskManager()
{
    // Remaining tasks get their death messages in here, so c_pInstance is cleared only afterwards
    // and handlers can still reach the manager through it.
    Shutdown();
    if (c_pInstance == this)
        c_pInstance = nullptr;
}

// With the default sizes, 256 slots split into the root at 0, services at 1..32, logic entities at
// 33..160 and entities at 161..255. Each range gives up one slot as its end marker, so 31, 127 and
// 94 tasks fit. On E_FAIL the task table is left as it was.
HRESULT TaskManager::Init()
{
    int32_t nPoolSize = ReadConfig("Core.MessageBufferSize", 0x8000);
    int32_t nMaxTasks = ReadConfig("Core.MaxTasks", 256);
    int32_t nMaxLogic = ReadConfig("Core.MaxLogicTasks", nMaxTasks / 2);
    int32_t nMaxServices = ReadConfig("Core.MaxServiceTasks", 32);

    // Every range needs its end marker and at least one usable slot, and
    // ids address at most 4096 slots.
    if (!QOR_CHECK(nPoolSize > 0 && nMaxTasks <= static_cast<int32_t>(kMaxSlots) && nMaxLogic >= 2 &&
                       nMaxServices >= 2 && nMaxTasks - 1 - nMaxLogic - nMaxServices >= 2,
                   "task table sizes leave a category without slots"))
        return E_FAIL;
    if (!m_MessagePool.Create(static_cast<uint32_t>(nPoolSize)))
        return E_FAIL;

    m_uTaskControlBlockCapacity = static_cast<uint32_t>(nMaxTasks);
    m_Tcbs.assign(m_uTaskControlBlockCapacity, TaskControlBlock());
    // Slot 0 is the root and has no task object. It is in no free list and is no one's child,
    // which is why a link value of 0 can mean "no child" or "no sibling".
    m_Tcbs[0].m_TaskId = kTaskIdRoot;
    m_uFirstSlot[kCategoryService] = 1;
    m_uSlotCount[kCategoryService] = static_cast<uint16_t>(nMaxServices);
    m_uFirstSlot[kCategoryLogicEntity] = static_cast<uint16_t>(1 + nMaxServices);
    m_uSlotCount[kCategoryLogicEntity] = static_cast<uint16_t>(nMaxLogic);
    m_uFirstSlot[kCategoryEntity] = static_cast<uint16_t>(1 + nMaxServices + nMaxLogic);
    m_uSlotCount[kCategoryEntity] = static_cast<uint16_t>(nMaxTasks - 1 - nMaxServices - nMaxLogic);
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        uint32_t uFirst = m_uFirstSlot[c];
        uint32_t uLast = uFirst + m_uSlotCount[c] - 1;
        for (uint32_t s = uFirst; s <= uLast; ++s)
        {
            TaskControlBlock& rTcb = m_Tcbs[s];
            rTcb.m_bFree = 1;
            rTcb.m_TaskId = s;
            // Chains the range in ascending order. The last slot points to itself, the end mark
            // AddTask tests for.
            rTcb.m_NextSiblingTaskSlotId = static_cast<uint16_t>(s == uLast ? s : s + 1);
        }
        m_uFirstFreeTaskControlBlock[c] = static_cast<uint16_t>(uFirst);
        m_Schedules[c].Queue.clear();
        m_Schedules[c].EveryFrame.clear();
    }
    m_PostQueue.clear();
    m_DeliverQueue.clear();
    m_bPaused = 0;
    m_bPauseRequested = m_bResumeRequested = 0;
    m_uGraphicalTime = m_uLogicalTime = m_uTimeAtPause = 0;
    return S_OK;
}

// Order matters: tasks are removed and released while the table and the message pool still exist,
// because death handlers and destructors may call back into the manager. A second call finds an
// empty table and skips the removal.
HRESULT TaskManager::Shutdown()
{
    if (!m_Tcbs.empty())
        RemoveAllTasks();
    ReleaseDeadTasks();
    m_MessagePool.Destroy();
    m_Tcbs.clear();
    m_uTaskControlBlockCapacity = 0;
    for (TaskSchedule& rSchedule : m_Schedules)
    {
        rSchedule.Queue.clear();
        rSchedule.EveryFrame.clear();
    }
    m_PostQueue.clear();
    m_DeliverQueue.clear();
    return S_OK;
}

void TaskManager::GetCategoryRange(uint32_t uCategory, uint32_t* puFirst, uint32_t* puCount) const
{
    *puFirst = uCategory < kCategoryCount ? m_uFirstSlot[uCategory] : 0;
    *puCount = uCategory < kCategoryCount ? m_uSlotCount[uCategory] : 0;
}

// Resolves an id to its slot, or null if the id is invalid, out of range or stale. Comparing the
// whole id catches reuse: once the task with id 5 is removed, slot 5 carries id 4101, so 5 no
// longer matches although both have slot bits 5.
TaskManager::TaskControlBlock* TaskManager::Lookup(uint32_t uTaskId) const
{
    if (uTaskId == kTaskIdInvalid)
        return nullptr;
    uint32_t uSlot = uTaskId & kSlotMask;
    if (uSlot >= m_uTaskControlBlockCapacity)
        return nullptr;
    // The table is sized in Init and emptied in Shutdown, so this pointer survives adding and
    // removing tasks, but the slot may by then belong to another task.
    TaskControlBlock* pTcb = const_cast<TaskControlBlock*>(&m_Tcbs[uSlot]);
    if (pTcb->m_bFree || pTcb->m_TaskId != uTaskId)
        return nullptr;
    return pTcb;
}

// Derives the slot range from the task's class. A missing class or an unknown category asserts and
// is then treated as an entity.
uint32_t TaskManager::CategoryOf(BaseTask* pTask) const
{
    QorClass* pClass = pTask->GetClass();
    switch (pClass ? pClass->GetCategory() : 0)
    {
    case QorClass::kCategoryService:
        return kCategoryService;
    case QorClass::kCategoryLogicEntity:
        return kCategoryLogicEntity;
    case QorClass::kCategoryEntity:
        return kCategoryEntity;
    default:
        QOR_ASSERT(false && "Unknown task type");
        return kCategoryEntity;
    }
}

uint32_t TaskManager::SendTypeOf(uint32_t uCategory) const
{
    switch (uCategory)
    {
    case kCategoryLogicEntity:
        return kUpdateTypeSendLogicEntity;
    case kCategoryService:
        return kUpdateTypeSendService;
    default:
        return kUpdateTypeSendEntity;
    }
}

// Heap order for the schedules: true if a runs after b. The standard heap functions keep the
// greatest element in front, so this reversed comparison puts the earliest due time there. In
// split mode entries with equal times count as equivalent.
bool TaskManager::Later(const ScheduleEntry& a, const ScheduleEntry& b) const
{
    if (a.uDueTime != b.uDueTime)
        return a.uDueTime > b.uDueTime;
    if (m_bSplitMode)
        return false;
    // Equal times outside split mode: class name, then instance serial, so
    // the order never depends on addresses or insertion accidents.
    TaskControlBlock* pA = Lookup(a.uTaskId);
    TaskControlBlock* pB = Lookup(b.uTaskId);
    // At equal times an entry whose task is gone sorts behind one whose task is alive.
    if (!pA || !pB || !pA->m_pTask || !pB->m_pTask)
        return pA == nullptr && pB != nullptr;
    int nCompare = std::strcmp(pA->m_pTask->GetClass()->GetClassName(), pB->m_pTask->GetClass()->GetClassName());
    if (nCompare != 0)
        return nCompare > 0;
    return pA->m_pTask->GetInstanceSerial() > pB->m_pTask->GetInstanceSerial();
}

// Adds an entry without looking for an existing one for the same task, so a caller must have taken
// the old entry out first. LogicalPass does so by popping before it runs the task.
void TaskManager::ScheduleTask(uint32_t uCategory, uint32_t uTaskId, uint32_t uDueTime)
{
    std::vector<ScheduleEntry>& rQueue = m_Schedules[uCategory].Queue;
    rQueue.push_back({uTaskId, uDueTime});
    std::push_heap(rQueue.begin(), rQueue.end(),
                   [this](const ScheduleEntry& a, const ScheduleEntry& b) { return Later(a, b); });
}

// Takes a slot, links it under the parent, schedules the task and delivers its birth message
// before returning. A null task, an unknown parent or a full range gives kTaskIdInvalid and
// changes nothing.
uint32_t TaskManager::AddTask(BaseTask* pTask, uint32_t uParentId)
{
    QOR_ASSERT(m_uTaskControlBlockCapacity != 0);
    if (!pTask || m_uTaskControlBlockCapacity == 0)
        return kTaskIdInvalid;
    TaskControlBlock* pParentTcb = uParentId == kTaskIdRoot ? &m_Tcbs[0] : Lookup(uParentId);
    QOR_ASSERT(pParentTcb != 0);
    if (!pParentTcb)
        return kTaskIdInvalid;
    uint16_t uParentSlot = static_cast<uint16_t>(pParentTcb - m_Tcbs.data());

    uint32_t uCategory = CategoryOf(pTask);
    // The head of the free list is the slot to use. Its id was already set by Init or by the last
    // RemoveTask.
    uint32_t SlotID = m_uFirstFreeTaskControlBlock[uCategory];
    QOR_ASSERT(SlotID < m_uTaskControlBlockCapacity);
    TaskControlBlock& rTcb = m_Tcbs[SlotID];
    QOR_ASSERT(rTcb.m_NextSiblingTaskSlotId < m_uTaskControlBlockCapacity);
    // The range's last slot links to itself: it ends the free list and is
    // never handed out, so a full range is refused here.
    if (!QOR_CHECK(m_uFirstFreeTaskControlBlock[uCategory] != rTcb.m_NextSiblingTaskSlotId,
                   "m_uFirstFreeTaskControlBlock[eTaskCategory] != rTcb.m_NextSiblingTaskSlotId"))
        return kTaskIdInvalid;
    m_uFirstFreeTaskControlBlock[uCategory] = rTcb.m_NextSiblingTaskSlotId;
    rTcb.m_bFree = 0;
    rTcb.m_FirstChildSlotId = 0;
    rTcb.m_NextSiblingTaskSlotId = 0;
    rTcb.m_pTask = nullptr;
    rTcb.m_ParentSlotId = 0;
    QOR_ASSERT((rTcb.m_TaskId & kSlotMask) == SlotID);

    // New children go to the front, so walking a child list meets the newest first.
    rTcb.m_NextSiblingTaskSlotId = pParentTcb->m_FirstChildSlotId;
    m_Tcbs[uParentSlot].m_FirstChildSlotId = static_cast<uint16_t>(SlotID);
    rTcb.m_pTask = pTask;
    rTcb.m_ParentSlotId = uParentSlot;
    uint32_t uTaskId = rTcb.m_TaskId;

    // In split mode the flags decide, and a task with both is scheduled twice: in the timed queue
    // and in the every-frame list. Otherwise entities start in the every-frame list and the rest
    // in the timed queue, due at the current logical time.
    if (m_bSplitMode)
    {
        uint32_t uFlags = pTask->GetUpdateFlags();
        if (uFlags & BaseTask::kUpdateFlagLogical)
            ScheduleTask(uCategory, uTaskId, m_uLogicalTime);
        if (uFlags & BaseTask::kUpdateFlagGraphical)
            m_Schedules[uCategory].EveryFrame.push_back(uTaskId);
    }
    else if (uCategory == kCategoryEntity)
        m_Schedules[uCategory].EveryFrame.push_back(uTaskId);
    else
        ScheduleTask(uCategory, uTaskId, m_uLogicalTime);

    // A task may be added from inside another task's update, so the caller's update type is saved
    // here and put back after the birth message.
    uint32_t uPreviousType = m_uUpdateType;
    if (!m_bSplitMode)
        m_uUpdateType = uCategory == kCategoryLogicEntity ? kUpdateTypeBirthLogicEntity
                        : uCategory == kCategoryService   ? kUpdateTypeBirthService
                                                          : kUpdateTypeBirthEntity;
    // Keeps the object alive through its birth handler, even if that handler removes the task.
    QorPtr<BaseTask> pHold(pTask);
    if (TaskBirthMessage* pBirth = QorNewMessage<TaskBirthMessage>(uTaskId))
        pTask->HandleMessage(pBirth);
    else
    {
        // Stands in when no message could be allocated. It lives on the stack, so a handler must
        // not keep the pointer.
        TaskBirthMessage birth(uTaskId);
        pTask->HandleMessage(&birth);
    }
    m_uUpdateType = uPreviousType;
    // If the birth handler removed the task, this id is already stale and Lookup rejects it.
    return uTaskId;
}

// Removes the subtree from the leaves up, so children get their death messages before their
// parent. Unknown ids and the root are ignored.
void TaskManager::RemoveTask(uint32_t uTaskId)
{
    TaskControlBlock* pTcb = Lookup(uTaskId);
    if (!pTcb || uTaskId == kTaskIdRoot)
        return;
    while (pTcb->m_FirstChildSlotId != 0)
    {
        // Each removal unlinks the child from this task, so the first child is read afresh every
        // time round.
        uint32_t uChildId = m_Tcbs[pTcb->m_FirstChildSlotId].m_TaskId;
        RemoveTask(uChildId);
        if (Lookup(uChildId))
            break; // could not be removed; do not loop for ever
    }

    uint16_t uSlot = static_cast<uint16_t>(pTcb - m_Tcbs.data());
    // Two references keep the object alive: this one until the death message is handled, the one
    // in m_DeadTasks until ReleaseDeadTasks. A task can therefore remove itself in the middle of
    // its own update.
    QorPtr<BaseTask> pTask = pTcb->m_pTask;
    if (pTask)
        m_DeadTasks.push_back(pTask);
    pTcb->m_pTask = nullptr;

    {
        // Siblings are linked one way only, so unless the slot is the first child its predecessor
        // has to be searched for. The lock ends with this block, before the death message: that
        // handler may remove further tasks, which takes the lock again.
        TaskTreeLock lock;
        TaskControlBlock& rParent = m_Tcbs[pTcb->m_ParentSlotId];
        if (rParent.m_FirstChildSlotId == uSlot)
            rParent.m_FirstChildSlotId = pTcb->m_NextSiblingTaskSlotId;
        else
        {
            uint16_t PrevSlotId = rParent.m_FirstChildSlotId;
            while (PrevSlotId != 0 && m_Tcbs[PrevSlotId].m_NextSiblingTaskSlotId != uSlot)
                PrevSlotId = m_Tcbs[PrevSlotId].m_NextSiblingTaskSlotId;
            QOR_ASSERT(PrevSlotId != 0);
            if (PrevSlotId != 0)
                m_Tcbs[PrevSlotId].m_NextSiblingTaskSlotId = pTcb->m_NextSiblingTaskSlotId;
        }
    }

    // The slot's position overrides the class: a slot must return to the free list of the range it
    // came from, or the ranges would mix.
    uint32_t uCategory = pTask ? CategoryOf(pTask.Get()) : kCategoryEntity;
    for (uint32_t c = 0; c < kCategoryCount; ++c)
        if (uSlot >= m_uFirstSlot[c] && uSlot < m_uFirstSlot[c] + m_uSlotCount[c])
            uCategory = c;
    // Freed slots go to the front and are reused first, which leaves the self-linked end marker at
    // the tail.
    pTcb->m_NextSiblingTaskSlotId = m_uFirstFreeTaskControlBlock[uCategory];
    m_uFirstFreeTaskControlBlock[uCategory] = uSlot;
    pTcb->m_bFree = 1;
    pTcb->m_FirstChildSlotId = 0;
    pTcb->m_ParentSlotId = 0;
    // Invalidates the old id: 5 becomes 4101, then 8197. The mask keeps ids within 31 bits, which
    // leaves 19 bits for the count, so a slot repeats an id after 524288 removals.
    pTcb->m_TaskId = (pTcb->m_TaskId + kIdGenerationStep) & 0x7FFFFFFFu;

    // Sent last, when the slot is already free: in the handler the task's old id no longer
    // resolves, and a task added there may get this very slot.
    if (pTask)
    {
        if (TaskDeathMessage* pDeath = QorNewMessage<TaskDeathMessage>())
            pTask->HandleMessage(pDeath);
        else
        {
            TaskDeathMessage death;
            pTask->HandleMessage(&death);
        }
    }
}

// The root needs its own branch here and in the other tree queries, as it is addressed by slot,
// not through Lookup. The task named by the id stays.
void TaskManager::RemoveChildren(uint32_t uTaskId)
{
    TaskControlBlock* pTcb = uTaskId == kTaskIdRoot && !m_Tcbs.empty() ? &m_Tcbs[0] : Lookup(uTaskId);
    while (pTcb && pTcb->m_FirstChildSlotId != 0)
    {
        uint32_t uChildId = m_Tcbs[pTcb->m_FirstChildSlotId].m_TaskId;
        RemoveTask(uChildId);
        if (Lookup(uChildId))
            break;
    }
}

void TaskManager::RemoveAllTasks()
{
    RemoveChildren(kTaskIdRoot);
    ReleaseDeadTasks();
}

BaseTask* TaskManager::GetTask(uint32_t uTaskId) const
{
    TaskControlBlock* pTcb = Lookup(uTaskId);
    return pTcb ? pTcb->m_pTask.Get() : nullptr;
}

// Together with GetNextSibling this walks a child list; 0 ends it. Fetch the next sibling before
// removing a task, since its id is of no use afterwards.
uint32_t TaskManager::GetFirstChild(uint32_t uTaskId) const
{
    const TaskControlBlock* pTcb = uTaskId == kTaskIdRoot && !m_Tcbs.empty() ? &m_Tcbs[0] : Lookup(uTaskId);
    return pTcb && pTcb->m_FirstChildSlotId ? m_Tcbs[pTcb->m_FirstChildSlotId].m_TaskId : 0;
}

uint32_t TaskManager::GetNextSibling(uint32_t uTaskId) const
{
    const TaskControlBlock* pTcb = Lookup(uTaskId);
    return pTcb && uTaskId != kTaskIdRoot && pTcb->m_NextSiblingTaskSlotId
               ? m_Tcbs[pTcb->m_NextSiblingTaskSlotId].m_TaskId
               : 0;
}

// A top-level task yields the root's id; the root itself and unknown ids yield 0.
uint32_t TaskManager::GetParent(uint32_t uTaskId) const
{
    const TaskControlBlock* pTcb = Lookup(uTaskId);
    return pTcb && uTaskId != kTaskIdRoot ? m_Tcbs[pTcb->m_ParentSlotId].m_TaskId : 0;
}

// Counts direct children, not deeper descendants. The count is set to 0 before the lookup, so it
// is defined on E_FAIL too.
HRESULT TaskManager::CountChildren(uint32_t uTaskId, uint32_t* puCount) const
{
    if (!puCount)
        return E_POINTER;
    *puCount = 0;
    const TaskControlBlock* pTcb = uTaskId == kTaskIdRoot && !m_Tcbs.empty() ? &m_Tcbs[0] : Lookup(uTaskId);
    if (!pTcb)
        return E_FAIL;
    for (uint16_t s = pTcb->m_FirstChildSlotId; s != 0; s = m_Tcbs[s].m_NextSiblingTaskSlotId)
        ++*puCount;
    return S_OK;
}

// Copies the child ids so that callers can run handlers that add or remove children while they
// loop. pIds needs room for kMaxTaskChildCount entries. More children than that gives false; an
// unknown id gives true with a count of 0.
bool TaskManager::CollectChildren(uint32_t uTaskId, uint32_t* pIds, uint32_t* puCount) const
{
    *puCount = 0;
    const TaskControlBlock* pTcb = uTaskId == kTaskIdRoot && !m_Tcbs.empty() ? &m_Tcbs[0] : Lookup(uTaskId);
    if (!pTcb)
        return true;
    for (uint16_t s = pTcb->m_FirstChildSlotId; s != 0; s = m_Tcbs[s].m_NextSiblingTaskSlotId)
    {
        uint32_t nTasks = *puCount;
        if (nTasks >= kMaxTaskChildCount)
        {
            QOR_ASSERT(nTasks < kMaxTaskChildCount);
            return false;
        }
        pIds[(*puCount)++] = m_Tcbs[s].m_TaskId;
    }
    return true;
}

// Calls the handler at once. A negative result stops delivery and is returned. The root has no
// task object, so sending to it fails; BroadcastToChildren reaches its children.
HRESULT TaskManager::SendMessage(uint32_t uTaskId, Message* pMsg, bool bChildren)
{
    CheckPooled(pMsg);
    TaskControlBlock* pTcb = Lookup(uTaskId);
    if (!pTcb || !pTcb->m_pTask)
        return E_FAIL;
    QorPtr<BaseTask> pTask = pTcb->m_pTask;
    uint32_t uPreviousType = m_uUpdateType;
    m_uUpdateType = SendTypeOf(CategoryOf(pTask.Get()));
    HRESULT hr = pTask->HandleMessage(pMsg);
    m_uUpdateType = uPreviousType;
    if (hr < 0 || !bChildren)
        return hr;
    uint32_t aIds[kMaxTaskChildCount];
    uint32_t uCount = 0;
    // With too many children the task itself has already handled the message, but none of its
    // children receive it.
    if (!CollectChildren(uTaskId, aIds, &uCount))
        return E_FAIL;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // An earlier handler may have removed this child since the ids were copied.
        if (!Lookup(aIds[i]))
            continue;
        // Passing false limits delivery to direct children.
        hr = SendMessage(aIds[i], pMsg, false);
        if (hr < 0)
            break;
    }
    return hr;
}

// Like SendMessage with children, but skips the task itself. No children, or an unknown id, counts
// as success.
HRESULT TaskManager::BroadcastToChildren(uint32_t uTaskId, Message* pMsg)
{
    uint32_t aIds[kMaxTaskChildCount];
    uint32_t uCount = 0;
    if (!CollectChildren(uTaskId, aIds, &uCount))
        return E_FAIL;
    HRESULT hr = S_OK;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (!Lookup(aIds[i]))
            continue;
        hr = SendMessage(aIds[i], pMsg, false);
        if (hr < 0)
            break;
    }
    return hr;
}

HRESULT TaskManager::SendMessageToClass(QorClass* pClass, Message* pMsg, bool bDerived)
{
    // The cast to BaseTask below relies on this check.
    if (!pClass || !pClass->IsKindOf(&BaseTask::c_class))
        return E_FAIL;
    CheckPooled(pMsg);
    // Walks the class's instance list rather than the task tree, so instances that were not added
    // as tasks get the message too.
    auto deliver = [&](QorClass* pTarget) -> HRESULT {
        for (Qor_IdObjectRootBase* p = pTarget->GetFirstInstance(); p;)
        {
            // Read before the handler runs, because p may be gone afterwards.
            Qor_IdObjectRootBase* pNext = p->m_pNextInstance;
            BaseTask* pTask = static_cast<BaseTask*>(p);
            uint32_t uPreviousType = m_uUpdateType;
            m_uUpdateType = SendTypeOf(CategoryOf(pTask));
            HRESULT hr = pTask->HandleMessage(pMsg);
            m_uUpdateType = uPreviousType;
            if (hr < 0)
                return hr;
            p = pNext;
        }
        return S_OK;
    };
    HRESULT hr = deliver(pClass);
    if (hr < 0 || !bDerived)
        return hr;
    QorClass* apLists[] = {QorClassManager::GetInitialisedClasses(), QorClassManager::GetPendingClasses()};
    for (QorClass* pList : apLists)
    {
        for (QorClass* pOther = pList; pOther; pOther = pOther->GetNextClass())
        {
            // pClass was served above and would otherwise get the message twice.
            if (pOther == pClass || !pOther->IsKindOf(pClass))
                continue;
            hr = deliver(pOther);
            if (hr < 0)
                return hr;
        }
    }
    return hr;
}

// The id is checked now and again on delivery: if the task is removed in between, the message is
// dropped in SendMessage.
HRESULT TaskManager::PostMessage(uint32_t uTaskId, Message* pMsg, bool bChildren)
{
    CheckPooled(pMsg);
    if (!Lookup(uTaskId))
        return E_FAIL;
    m_PostQueue.push_back({pMsg, uTaskId, nullptr, bChildren});
    return S_OK;
}

// Update tells the two kinds of entry apart by pClass, so the task id is left invalid here.
// Whether the class is a task class is checked on delivery.
HRESULT TaskManager::PostMessageToClass(QorClass* pClass, Message* pMsg, bool bDerived)
{
    CheckPooled(pMsg);
    if (!pClass)
        return E_POINTER;
    m_PostQueue.push_back({pMsg, kTaskIdInvalid, pClass, bDerived});
    return S_OK;
}

// Records the logical time of the request, not of the moment the pause starts; the clock returns
// to this value on resume. The pause itself begins after the logical pass in Update.
void TaskManager::RequestPause()
{
    m_uTimeAtPause = m_uLogicalTime;
    m_bPauseRequested = 1;
}

void TaskManager::RequestResume()
{
    m_bResumeRequested = 1;
}

// Resuming relies on the time stored by RequestPause. Setting the state it already has does
// nothing, so the clock is not rebased twice.
void TaskManager::SetPaused(bool bPaused)
{
    if ((m_bPaused != 0) == bPaused)
        return;
    if (bPaused)
    {
        m_bPaused = 1;
        return;
    }
    m_bPaused = 0;
    RebaseTime(m_uTimeAtPause);
    m_uTimeAtPause = 0;
}

// Makes waiting entries due at uTime and drops their remaining delays: with uTime 400, entries due
// at 500 and 900 both become due at 400.
void TaskManager::RebaseTime(uint32_t uTime)
{
    for (TaskSchedule& rSchedule : m_Schedules)
    {
        for (ScheduleEntry& rEntry : rSchedule.Queue)
            if (rEntry.uDueTime != kDueNever)
                rEntry.uDueTime = uTime;
        // With the due times now equal, the tie-break decides the order, so the heaps must be
        // rebuilt.
        std::make_heap(rSchedule.Queue.begin(), rSchedule.Queue.end(),
                       [this](const ScheduleEntry& a, const ScheduleEntry& b) { return Later(a, b); });
    }
    m_uLogicalTime = uTime;
    m_uGraphicalTime = uTime;
}

// Runs due tasks at their own due times, not at the frame time, so late frames catch up in steps.
// A task due at 100 that returns 10 each time runs at 100, 110 and 120 when uTime is 125, and is
// left waiting for 130.
void TaskManager::LogicalPass(uint32_t uTime)
{
    auto later = [this](const ScheduleEntry& a, const ScheduleEntry& b) { return Later(a, b); };
    m_uUpdateType = kUpdateTypeLogical;
    for (;;)
    {
        int nBest = -1;
        for (uint32_t c = 0; c < kCategoryCount; ++c)
        {
            const std::vector<ScheduleEntry>& rQueue = m_Schedules[c].Queue;
            if (rQueue.empty() || rQueue.front().uDueTime > uTime)
                continue;
            // The strict comparison gives equal due times to the lower category number.
            if (nBest < 0 || rQueue.front().uDueTime < m_Schedules[nBest].Queue.front().uDueTime)
                nBest = static_cast<int>(c);
        }
        if (nBest < 0)
            break;
        std::vector<ScheduleEntry>& rQueue = m_Schedules[nBest].Queue;
        // Taken out before the task runs, since its update may add entries to this same queue.
        std::pop_heap(rQueue.begin(), rQueue.end(), later);
        ScheduleEntry entry = rQueue.back();
        rQueue.pop_back();
        TaskControlBlock* pTcb = Lookup(entry.uTaskId);
        if (!pTcb || !pTcb->m_pTask)
            continue;
        QorPtr<BaseTask> pTask = pTcb->m_pTask;
        // The next due time counts from this value, so a late frame does not make a periodic task
        // drift.
        uint32_t d = entry.uDueTime;
        m_uLogicalTime = d;
        int32_t nResult = m_bSplitMode ? pTask->LogicalUpdate(d) : pTask->Update(d);
        // The task may have removed itself while updating; it must then not be scheduled again.
        bool bStillThere = Lookup(entry.uTaskId) != nullptr;
        if (m_bSplitMode && nResult == BaseTask::kUpdateNextFrame)
        {
            QOR_ASSERT(false && "Logical update cannot return BaseTask::kUpdateNextFrame");
        }
        else if (nResult < 0)
        {
            // Only -1 is a valid "never"; any other negative delay would be
            // due at once again and never let the pass end.
            QOR_ASSERT(nResult == BaseTask::kUpdateNever);
        }
        else if (nResult == BaseTask::kUpdateNextFrame)
        {
            if (bStillThere)
                m_Schedules[nBest].EveryFrame.push_back(entry.uTaskId);
        }
        else if (bStillThere)
            ScheduleTask(static_cast<uint32_t>(nBest), entry.uTaskId, d + static_cast<uint32_t>(nResult));
        // An update can pause the manager directly; entries still due then stay queued.
        if (m_bPaused)
            break;
    }
}

// Runs the service list, then the entity list. A task stays listed as long as it returns
// kUpdateNextFrame; outside split mode a positive result moves it to the timed queue, due that
// long after the graphical time.
void TaskManager::EveryFramePass()
{
    m_uUpdateType = kUpdateTypeGraphical;
    const uint32_t aCategories[] = {kCategoryService, kCategoryEntity};
    for (uint32_t uCategory : aCategories)
    {
        std::vector<uint32_t>& rList = m_Schedules[uCategory].EveryFrame;
        size_t i = 0;
        // The size is read afresh on each turn and entries are reached by index, because an update
        // may append to this list. Tasks added that way run in the same pass.
        while (i < rList.size())
        {
            uint32_t uTaskId = rList[i];
            TaskControlBlock* pTcb = Lookup(uTaskId);
            // An entry whose task is gone keeps this value and falls through to the removal below.
            int32_t nResult = BaseTask::kUpdateNever;
            if (pTcb && pTcb->m_pTask)
            {
                QorPtr<BaseTask> pTask = pTcb->m_pTask;
                nResult = m_bSplitMode ? pTask->GraphicalUpdate(m_uGraphicalTime) : pTask->Update(m_uGraphicalTime);
                if (nResult == BaseTask::kUpdateNextFrame)
                {
                    ++i;
                    continue;
                }
            }
            // Removal: the last entry takes this place and is visited next.
            rList[i] = rList.back();
            rList.pop_back();
            if (!pTcb)
                continue;
            if (m_bSplitMode)
            {
                uint32_t uReturnValue = static_cast<uint32_t>(nResult);
                QOR_ASSERT((uReturnValue == (uint32_t)BaseTask::kUpdateNever) &&
                           "Graphical Updates should not return anything BUT BaseTask::kUpdateNextFrame");
            }
            else if (nResult > 0 && Lookup(uTaskId))
                ScheduleTask(uCategory, uTaskId, m_uGraphicalTime + static_cast<uint32_t>(nResult));
        }
    }
}

// Advances one frame to the time in *pTime, which is only read. While paused, messages and
// every-frame tasks still run and only the logical pass is left out.
void TaskManager::Update(uint32_t* pTime)
{
    if (!pTime || m_Tcbs.empty())
        return;
    uint32_t t = *pTime;

    // Messages posted since the last update; those posted while these are
    // delivered wait for the next one.
    m_DeliverQueue.swap(m_PostQueue);
    for (const QueuedMessage& rEntry : m_DeliverQueue)
    {
        if (rEntry.pClass)
            SendMessageToClass(rEntry.pClass, rEntry.pMsg, rEntry.bAlso);
        else
            SendMessage(rEntry.uTaskId, rEntry.pMsg, rEntry.bAlso);
    }
    m_DeliverQueue.clear();
    m_MessagePool.SetFence();

    if (!m_bPaused)
        LogicalPass(t);

    // If both were requested since the last update, pause wins and the resume request is discarded
    // with it.
    if (m_bPauseRequested)
        SetPaused(true);
    else if (m_bResumeRequested)
        SetPaused(false);
    m_bPauseRequested = m_bResumeRequested = 0;

    // After a pass the logical time rests at the last due time that ran. With both of these queues
    // empty nothing would move it on, so it jumps to the frame time.
    if (m_Schedules[kCategoryService].Queue.empty() && m_Schedules[kCategoryLogicEntity].Queue.empty())
        m_uLogicalTime = t;
    // Outside split mode the time is rounded up to a multiple of 33: 99 stays 99, 100 becomes 132.
    m_uGraphicalTime = m_bSplitMode ? t : (t + 32) / 33 * 33;

    EveryFramePass();
    // From here until the next update, checked random draws assert.
    m_uUpdateType = kUpdateTypeNone;
    // Comes after the passes, so tasks removed during the frame still exist while other code may
    // be using them.
    ReleaseDeadTasks();
}

// Tasks removed by those destructors land in m_DeadTasks and are released by the next call.
void TaskManager::ReleaseDeadTasks()
{
    // Releasing may destroy tasks whose destructors touch the manager: work
    // on a list of our own.
    std::vector<QorPtr<BaseTask>> dead;
    dead.swap(m_DeadTasks);
    dead.clear();
}

// Lists the timed queues of the service and logic-entity categories; every-frame lists are not
// shown. An entry whose task is gone appears with an empty name.
void TaskManager::DumpSchedule(XString* pstrOut) const
{
    if (!pstrOut)
        return;
    *pstrOut = "";
    for (uint32_t c = kCategoryService; c <= kCategoryLogicEntity; ++c)
    {
        XString strLine;
        strLine.Format("Category = %d\n", static_cast<int>(c));
        *pstrOut += strLine;
        // A heap is only partly ordered, so a copy is sorted, with the comparison's arguments
        // swapped to put the earliest entry first. The live queue stays untouched.
        std::vector<ScheduleEntry> entries = m_Schedules[c].Queue;
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const ScheduleEntry& a, const ScheduleEntry& b) { return Later(b, a); });
        for (const ScheduleEntry& rEntry : entries)
        {
            BaseTask* pTask = GetTask(rEntry.uTaskId);
            strLine.Format("\t%d\t%s\n", static_cast<int>(rEntry.uDueTime),
                           pTask ? pTask->GetClass()->GetClassName() : "");
            *pstrOut += strLine;
        }
    }
}

// Random streams. Both masks let every update type through; outside an update
// (type 0) a draw is reported, which keeps presentation code from taking
// numbers outside the task system.
namespace
{
constexpr uint32_t g_uLogicalMask = 0xF;
constexpr uint32_t g_uGraphicalMask = 0xF;
// Two separate streams: drawing from one does not shift the sequence of the other.
XRandom g_LogicRand(0);
XRandom g_GraphicRand(0);

void CheckLogicalDraw()
{
    QOR_ASSERT(TaskManager::GetUpdateType() & g_uLogicalMask);
}

void CheckGraphicalDraw()
{
    QOR_ASSERT(TaskManager::GetUpdateType() & g_uGraphicalMask);
}

// The float draw scaled to [0, n), truncated.
int32_t DrawInt(XRandom& rRandom, int32_t n)
{
    // A draw of 0.75 with n = 10 gives 7.5 and so 7; n = 0 gives 0 but still uses up a number.
    return static_cast<int32_t>(rRandom.GetFloat() * static_cast<float>(n));
}
} // namespace

uint32_t QorLogicRand()
{
    CheckLogicalDraw();
    return g_LogicRand.GetUInt();
}

float QorLogicRandFloat()
{
    CheckLogicalDraw();
    return g_LogicRand.GetFloat();
}

int32_t QorLogicRandInt(int32_t n)
{
    CheckLogicalDraw();
    return DrawInt(g_LogicRand, n);
}

// Saves the stream's position for QorSetLogicRandState. Saving, restoring and seeding do not check
// the update type, so they work between updates.
void QorGetLogicRandState(uint32_t auState[5])
{
    g_LogicRand.SaveState(auState);
}

void QorSetLogicRandState(const uint32_t auState[5])
{
    g_LogicRand.RestoreState(auState);
}

void QorSeedLogicRand(uint32_t uSeed)
{
    g_LogicRand.Seed(uSeed);
}

uint32_t QorGraphicRand()
{
    CheckGraphicalDraw();
    return g_GraphicRand.GetUInt();
}

float QorGraphicRandFloat()
{
    CheckGraphicalDraw();
    return g_GraphicRand.GetFloat();
}

int32_t QorGraphicRandInt(int32_t n)
{
    CheckGraphicalDraw();
    return DrawInt(g_GraphicRand, n);
}

void QorGetGraphicRandState(uint32_t auState[5])
{
    g_GraphicRand.SaveState(auState);
}

void QorSetGraphicRandState(const uint32_t auState[5])
{
    g_GraphicRand.RestoreState(auState);
}

void QorSeedGraphicRand(uint32_t uSeed)
{
    g_GraphicRand.Seed(uSeed);
}

// The Any variants skip the update-type check and can be called outside an update. They draw from
// the same stream as the checked graphic functions and so advance its sequence too.
uint32_t QorGraphicRandAny()
{
    return g_GraphicRand.GetUInt();
}

float QorGraphicRandFloatAny()
{
    return g_GraphicRand.GetFloat();
}

int32_t QorGraphicRandIntAny(int32_t n)
{
    return DrawInt(g_GraphicRand, n);
}
