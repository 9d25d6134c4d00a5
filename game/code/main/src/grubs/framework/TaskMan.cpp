#include "grubs/framework/TaskMan.h"

#include <cstring>

#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ReplayMan.h"
#include "script/Script.h"
#include "xapp/Message.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TaskMan, Service, XServiceClass, &CLSID_TaskMan, &g_GameUnit)

TaskMan* TaskMan::c_pTheInstance = nullptr;

namespace
{
void (*g_pfnBetweenSteps)() = nullptr;
} // namespace

void TaskManHooks::ProcessSnapshotRequests()
{
    DataSnapshot::ProcessRequests();
    if (g_pfnBetweenSteps)
        g_pfnBetweenSteps();
}

void TaskManHooks::SetBetweenSteps(void (*pfnWork)())
{
    g_pfnBetweenSteps = pfnWork;
}

void TaskManHooks::ReplayPlayStep()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->PlayStep();
}

void TaskManHooks::ReplayEndStep()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->EndStep();
}

void TaskManHooks::ScriptPump()
{
    if (Script::IsInitialised())
        Script::Pump();
}

namespace
{
TaskManHooks g_DefaultHooks;
void (*g_pfnGuiUpdate)() = nullptr;
void (*g_pfnUsersUpdate)() = nullptr;
void (*g_pfnLogicalGuiInputUpdate)(uint32_t) = nullptr;
void (*g_pfnPlatformUpdate)() = nullptr;
void (*g_pfnNetGameFirst)() = nullptr;
void (*g_pfnNetGameSecond)() = nullptr;
bool (*g_pfnInGameTimePaused)() = nullptr;
void (*g_pfnFrontEndStep)(uint32_t) = nullptr;
bool (*g_pfnSimulatingShot)() = nullptr;
uint32_t (*g_pfnSimulationTime)() = nullptr;
void (*g_pfnInGameStep)() = nullptr;
bool (*g_pfnLogicHalted)() = nullptr;
} // namespace

void TaskManHooks::InGameStepCallback()
{
    if (g_pfnInGameStep)
        g_pfnInGameStep();
}

bool TaskManHooks::IsLogicHalted()
{
    return g_pfnLogicHalted && g_pfnLogicHalted();
}

void TaskManHooks::SetInGameStep(void (*pfnStep)(), bool (*pfnHalted)())
{
    g_pfnInGameStep = pfnStep;
    g_pfnLogicHalted = pfnHalted;
}

bool TaskManHooks::IsSimulatingShot()
{
    return g_pfnSimulatingShot && g_pfnSimulatingShot();
}

uint32_t TaskManHooks::GetSimulationTime()
{
    return g_pfnSimulationTime ? g_pfnSimulationTime() : 0;
}

void TaskManHooks::SetShotSimulation(bool (*pfnSimulating)(), uint32_t (*pfnTime)())
{
    g_pfnSimulatingShot = pfnSimulating;
    g_pfnSimulationTime = pfnTime;
}

bool TaskManHooks::IsInGameTimePaused()
{
    return g_pfnInGameTimePaused && g_pfnInGameTimePaused();
}

void TaskManHooks::SetInGameTimePaused(bool (*pfnPaused)())
{
    g_pfnInGameTimePaused = pfnPaused;
}

void TaskManHooks::FrontEndStep(uint32_t uStepMs)
{
    if (g_pfnFrontEndStep)
        g_pfnFrontEndStep(uStepMs);
}

void TaskManHooks::SetFrontEndStep(void (*pfnStep)(uint32_t))
{
    g_pfnFrontEndStep = pfnStep;
}

void TaskManHooks::PlatformUpdate()
{
    if (g_pfnPlatformUpdate)
        g_pfnPlatformUpdate();
}

void TaskManHooks::SetPlatformUpdate(void (*pfnUpdate)())
{
    g_pfnPlatformUpdate = pfnUpdate;
}

void TaskManHooks::NetGamePumpFirst()
{
    if (g_pfnNetGameFirst)
        g_pfnNetGameFirst();
}

void TaskManHooks::NetGamePumpSecond()
{
    if (g_pfnNetGameSecond)
        g_pfnNetGameSecond();
}

void TaskManHooks::SetNetGameInput(void (*pfnFirst)(), void (*pfnSecond)())
{
    g_pfnNetGameFirst = pfnFirst;
    g_pfnNetGameSecond = pfnSecond;
}

void TaskManHooks::UsersUpdate()
{
    if (g_pfnUsersUpdate)
        g_pfnUsersUpdate();
}

void TaskManHooks::SetUsersUpdate(void (*pfnUpdate)())
{
    g_pfnUsersUpdate = pfnUpdate;
}

void TaskManHooks::LogicalGuiInputUpdate(uint32_t uGameClock)
{
    if (g_pfnLogicalGuiInputUpdate)
        g_pfnLogicalGuiInputUpdate(uGameClock);
}

void TaskManHooks::SetLogicalGuiInputUpdate(void (*pfnUpdate)(uint32_t))
{
    g_pfnLogicalGuiInputUpdate = pfnUpdate;
}

void TaskManHooks::GuiUpdate()
{
    if (g_pfnGuiUpdate)
        g_pfnGuiUpdate();
}

void TaskManHooks::SetGuiUpdate(void (*pfnUpdate)())
{
    g_pfnGuiUpdate = pfnUpdate;
}

namespace
{

// Calls fn on the object and its subtree in depth-first pre-order.
template <class Fn>
void ForEachPreOrder(TaskObject* pObj, Fn&& fn)
{
    if (!pObj)
        return;
    fn(pObj);
    for (TaskObject* pChild = pObj->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        ForEachPreOrder(pChild, fn);
}
} // namespace

TaskMan::TaskMan() : m_pHooks(&g_DefaultHooks)
{
    m_Deferred.reserve(64);
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

TaskMan::~TaskMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void TaskMan::SetHooks(TaskManHooks* pHooks)
{
    m_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

HRESULT TaskMan::HandleMessage(Message* pMsg)
{
    if (pMsg && pMsg->GetMsgId() == kMsgTaskBirth)
    {
        if (Service::HandleMessage(pMsg) < 0)
            return E_FAIL;
        Reset();
        return S_OK;
    }
    if (pMsg && pMsg->GetMsgId() == kMsgTaskDeath)
        OnDeath();
    return Service::HandleMessage(pMsg);
}

void TaskMan::Reset()
{
    Defer(m_pRoot.Get());
    m_pRoot = nullptr;
    ++TaskObject::s_uTreeChanges;
    m_LogicalTotal = 0;
    m_GameClock = 0;
    m_PausedClock = 0;
    m_LastEngineTime = 0;
    m_GraphicalClock = 0;
}

int32_t TaskMan::LogicalUpdate(uint32_t uEngineTime)
{
    m_InUpdate = 1;
    Property::SetMode(Property::kMode_Logical);
    m_pHooks->PlatformUpdate();
    m_pHooks->ReplayPlayStep();
    m_pHooks->NetGamePumpFirst();
    m_pHooks->UsersUpdate();
    m_pHooks->LogicalGuiInputUpdate(m_GameClock);
    m_pHooks->ReplayEndStep();
    m_pHooks->NetGamePumpSecond();
    m_pHooks->FrontEndStep(kStepMs);
    m_pHooks->GuiUpdate();
    m_pHooks->InGameStepCallback();
    if (!m_pHooks->IsLogicHalted())
    {
        if (m_pHooks->IsInGameTimePaused())
            m_PausedClock += kStepMs;
        else
            m_GameClock += kStepMs;
        m_LogicalTotal += kStepMs;
        m_pHooks->ScriptPump();
        Walk<&TaskObject::LogicalUpdate>(m_GameClock);
    }
    m_InUpdate = 0;
    m_pHooks->ProcessSnapshotRequests();
    Property::SetMode(Property::kMode_Outside);
    return static_cast<int32_t>(kStepMs);
}

int32_t TaskMan::GraphicalUpdate(uint32_t uEngineTime)
{
    Property::SetMode(Property::kMode_Graphical);
    m_pHooks->PlatformUpdate();
    m_GraphicalClock += uEngineTime - m_LastEngineTime;
    Walk<&TaskObject::GraphicalUpdate>(m_GraphicalClock);
    m_LastEngineTime = uEngineTime;
    Property::SetMode(Property::kMode_Outside);
    return kUpdateNextFrame;
}

// A node removed from the tree while a walk runs is kept alive until the
// walk ends (Defer), so the walk needs no reference counting of its own: an
// object may remove itself, or be removed, during its own update. The walk
// takes the next sibling before it visits a child; when that sibling has
// left the parent meanwhile, it goes on from the child if the child is still
// there.
template <int32_t (TaskObject::*Update)(uint32_t)>
void TaskMan::UpdateTree(TaskObject* pObj, uint32_t uClock)
{
    if (!pObj || pObj->m_Suspended)
        return;
    (pObj->*Update)(uClock);
    UpdateChildren<Update>(pObj, nullptr, nullptr, uClock);
}

template <int32_t (TaskObject::*Update)(uint32_t)>
void TaskMan::UpdateChildren(TaskObject* pObj, TaskObject* pChild, TaskObject* pNext, uint32_t uClock)
{
    if (!pChild)
    {
        pChild = pObj->m_pFirstChild.Get();
        if (!pChild)
            return;
        pNext = pChild->m_pNextSibling.Get();
        UpdateTree<Update>(pChild, uClock);
    }
    for (;;)
    {
        if (pNext && pNext->m_pParent != pObj)
            pNext = pChild->m_pParent == pObj ? pChild->m_pNextSibling.Get() : nullptr;
        pChild = pNext;
        if (!pChild)
            return;
        pNext = pChild->m_pNextSibling.Get();
        UpdateTree<Update>(pChild, uClock);
    }
}

bool TaskMan::OrderReady()
{
    const uint32_t uChanges = TaskObject::s_uTreeChanges;
    if (m_bOrderBuilt && m_uOrderChanges == uChanges)
        return true;
    if (m_uSeenChanges != uChanges)
    {
        m_uSeenChanges = uChanges;
        return false;
    }
    m_Order.clear();
    // The same pre-order UpdateTree follows, with each subtree's end noted
    // once its last node is in.
    struct Builder
    {
        std::vector<OrderEntry>& order;
        void Add(TaskObject* pObj, uint32_t uParent)
        {
            const uint32_t uEntry = static_cast<uint32_t>(order.size());
            order.push_back({pObj, 0, uParent});
            for (TaskObject* pChild = pObj->m_pFirstChild.Get(); pChild; pChild = pChild->m_pNextSibling.Get())
                Add(pChild, uEntry);
            order[uEntry].uEnd = static_cast<uint32_t>(order.size());
        }
    };
    if (m_pRoot)
        Builder{m_Order}.Add(m_pRoot.Get(), kNoEntry);
    m_uOrderChanges = uChanges;
    m_bOrderBuilt = true;
    return true;
}

// Runs down the kept order while the tree stands still: a suspended node
// skips its subtree, as in UpdateTree, since the flag is read as the node
// comes up. The first update that changes any tree hands the rest of the
// walk to ResumeAfter.
template <int32_t (TaskObject::*Update)(uint32_t)>
void TaskMan::WalkOrder(uint32_t uClock)
{
    const uint32_t uChanges = m_uOrderChanges;
    const OrderEntry* pOrder = m_Order.data();
    const uint32_t uCount = static_cast<uint32_t>(m_Order.size());
    for (uint32_t i = 0; i < uCount;)
    {
        TaskObject* pObj = pOrder[i].pObj;
        if (pObj->m_Suspended)
        {
            i = pOrder[i].uEnd;
            continue;
        }
        (pObj->*Update)(uClock);
        if (TaskObject::s_uTreeChanges != uChanges)
        {
            ResumeAfter<Update>(i, uClock);
            return;
        }
        ++i;
    }
}

// Where UpdateTree would be just after the update of the entry's node: that
// node's children as they are now, then at each level up the parent's loop
// going on after the child with the next sibling it took before the child
// was visited, which is the next sibling the kept order holds (the tree had
// stood still until this update). Nodes removed meanwhile are kept alive
// until the walk ends, as in UpdateTree.
template <int32_t (TaskObject::*Update)(uint32_t)>
void TaskMan::ResumeAfter(uint32_t uEntry, uint32_t uClock)
{
    // The order is not rebuilt before this walk ends (only an outermost walk
    // builds it), so entries stay valid.
    const uint32_t uCount = static_cast<uint32_t>(m_Order.size());
    UpdateChildren<Update>(m_Order[uEntry].pObj, nullptr, nullptr, uClock);
    for (uint32_t c = uEntry; m_Order[c].uParent != kNoEntry; c = m_Order[c].uParent)
    {
        const uint32_t uParent = m_Order[c].uParent;
        const uint32_t uAfter = m_Order[c].uEnd;
        TaskObject* pNext = uAfter < uCount && m_Order[uAfter].uParent == uParent ? m_Order[uAfter].pObj : nullptr;
        UpdateChildren<Update>(m_Order[uParent].pObj, m_Order[c].pObj, pNext, uClock);
    }
}

template <int32_t (TaskObject::*Update)(uint32_t)>
void TaskMan::Walk(uint32_t uClock)
{
    // The root is held too: a SetRoot during the walk must not free it.
    QorPtr<TaskObject> pRoot = m_pRoot;
    ++m_uWalkDepth;
    if (m_uWalkDepth == 1 && OrderReady())
        WalkOrder<Update>(uClock);
    else
        UpdateTree<Update>(pRoot.Get(), uClock);
    if (--m_uWalkDepth == 0 && !m_Deferred.empty())
    {
        // Released after the walk, in removal order, from a list of their
        // own (destructors may touch the tree); the emptied list keeps its
        // capacity for the next walk.
        std::vector<QorPtr<TaskObject>> released;
        released.swap(m_Deferred);
        released.clear();
        m_Deferred.swap(released);
    }
}

void TaskMan::Defer(TaskObject* pObj)
{
    if (m_uWalkDepth > 0 && pObj)
        m_Deferred.emplace_back(pObj);
}

bool TaskMan::CheckUnlocked() const
{
    // A change of the tree while a round plays is a programming error; it is
    // reported and carried out.
    QOR_CHECK(!m_bLocked, "!m_bLocked");
    return true;
}

void TaskMan::SetRoot(TaskObject* pRoot)
{
    CheckUnlocked();
    if (pRoot)
        pRoot->Initialise();
    Defer(m_pRoot.Get());
    m_pRoot = pRoot;
    ++TaskObject::s_uTreeChanges;
}

bool TaskMan::AddChild(TaskObject* pParent, TaskObject* pChild)
{
    CheckUnlocked();
    if (!QOR_CHECK(pParent, "Invalid Parent") || !QOR_CHECK(pChild, "Invalid Child"))
        return false;
    // A node belongs to at most one parent, and the tree has no cycles.
    if (!QOR_CHECK(pChild->m_pParent == nullptr && pChild != m_pRoot.Get(), "Child already has a parent"))
        return false;
    for (TaskObject* p = pParent; p; p = p->m_pParent)
        if (!QOR_CHECK(p != pChild, "Child is the parent or one of its ancestors"))
            return false;
    QorPtr<TaskObject>* pLink = &pParent->m_pFirstChild;
    while (*pLink)
        pLink = &(*pLink)->m_pNextSibling;
    *pLink = pChild;
    pChild->m_pParent = pParent;
    ++TaskObject::s_uTreeChanges;
    return true;
}

void TaskMan::MoveChildToEnd(TaskObject* pParent, TaskObject* pChild)
{
    CheckUnlocked();
    if (!QOR_CHECK(pParent, "Invalid Parent") || !QOR_CHECK(pChild, "Invalid Child"))
        return;
    if (pChild->m_pParent != pParent || !pChild->m_pNextSibling)
        return; // not a child, or already the last
    QorPtr<TaskObject> pHold(pChild);
    ++TaskObject::s_uTreeChanges;
    QorPtr<TaskObject>* pLink = &pParent->m_pFirstChild;
    while (pLink->Get() != pChild)
        pLink = &(*pLink)->m_pNextSibling;
    *pLink = pChild->m_pNextSibling;
    pChild->m_pNextSibling = nullptr;
    while (*pLink)
        pLink = &(*pLink)->m_pNextSibling;
    *pLink = pChild;
}

bool TaskMan::RemoveChild(TaskObject* pParent, TaskObject* pChild)
{
    CheckUnlocked();
    if (!QOR_CHECK(pParent, "Invalid Parent") || !QOR_CHECK(pChild, "Invalid Child"))
        return false;
    if (!QOR_CHECK(pChild->m_pParent == pParent, "Child does not belong to the parent"))
        return false;
    QorPtr<TaskObject> pHold(pChild);
    Defer(pChild);
    ++TaskObject::s_uTreeChanges;
    RemoveChildren(pChild);
    pChild->Shutdown();
    // Shutdown may have changed the tree; unlink only if still there.
    if (pChild->m_pParent != pParent)
        return true;
    ++TaskObject::s_uTreeChanges;
    QorPtr<TaskObject>* pLink = &pParent->m_pFirstChild;
    while (*pLink && pLink->Get() != pChild)
        pLink = &(*pLink)->m_pNextSibling;
    if (*pLink)
        *pLink = pChild->m_pNextSibling;
    pChild->m_pNextSibling = nullptr;
    pChild->m_pParent = nullptr;
    return true;
}

void TaskMan::RemoveChildren(TaskObject* pParent)
{
    CheckUnlocked();
    if (!QOR_CHECK(pParent, "Invalid Parent"))
        return;
    ++TaskObject::s_uTreeChanges;
    QorPtr<TaskObject> pChild = pParent->m_pFirstChild;
    while (pChild)
    {
        Defer(pChild.Get());
        QorPtr<TaskObject> pNext = pChild->m_pNextSibling;
        RemoveChildren(pChild.Get());
        pChild->Shutdown();
        pChild->m_pNextSibling = nullptr;
        pChild->m_pParent = nullptr;
        pChild = std::move(pNext);
    }
    // Children added by a Shutdown above are dropped here too; they point
    // back no more.
    for (TaskObject* p = pParent->m_pFirstChild.Get(); p; p = p->m_pNextSibling.Get())
        p->m_pParent = nullptr;
    ++TaskObject::s_uTreeChanges;
    QorPtr<TaskObject> pOld = std::move(pParent->m_pFirstChild);
    while (pOld)
    {
        QorPtr<TaskObject> pNext = std::move(pOld->m_pNextSibling);
        pOld = std::move(pNext);
    }
}

uint32_t TaskMan::GetStateSize(TaskObject* pObj) const
{
    uint32_t uSize = 0;
    ForEachPreOrder(pObj, [&](TaskObject* p) { uSize += p->GetDataSize(); });
    return uSize;
}

uint32_t TaskMan::GetTreeStateSize() const
{
    return GetStateSize(m_pRoot.Get()) + kClockBytes;
}

uint32_t TaskMan::SaveState(uint8_t* pDest, uint32_t uCapacity)
{
    if (!QOR_CHECK(!m_InUpdate, "!m_InUpdate") || !QOR_CHECK(pDest, "pDest"))
        return 0;
    const uint32_t uTotal = GetTreeStateSize();
    if (!QOR_CHECK(uTotal <= uCapacity, "SaveState: the buffer is smaller than the tree's state"))
        return 0;
    ForEachPreOrder(m_pRoot.Get(), [](TaskObject* p) { p->PreSave(); });
    std::memcpy(pDest, &m_GameClock, kClockBytes);
    uint32_t uPos = kClockBytes;
    ForEachPreOrder(m_pRoot.Get(), [&](TaskObject* p) {
        const uint32_t uExpected = p->GetDataSize();
        if (uPos + uExpected > uTotal)
            return; // a size that changed while saving: never past the buffer
        const uint32_t uSize = p->SaveData(pDest + uPos);
        QOR_CHECK(uSize == uExpected, "uSize == pObj->GetDataSize()");
        uPos += uExpected;
    });
    return uPos;
}

bool TaskMan::LoadState(const uint8_t* pSource, uint32_t uSize)
{
    if (!QOR_CHECK(!m_InUpdate, "!m_InUpdate") || !QOR_CHECK(pSource, "pSource"))
        return false;
    // The shape is not stored: a state of another size cannot belong to this
    // tree, and nothing is overwritten.
    const uint32_t uTotal = GetTreeStateSize();
    if (!QOR_CHECK(uSize == uTotal, "LoadState: the state's size does not match the tree"))
        return false;
    ForEachPreOrder(m_pRoot.Get(), [](TaskObject* p) { p->PreLoad(); });
    uint32_t uClock;
    std::memcpy(&uClock, pSource, kClockBytes);
    m_GameClock = uClock;
    m_GraphicalClock = uClock;
    uint32_t uPos = kClockBytes;
    ForEachPreOrder(m_pRoot.Get(), [&](TaskObject* p) {
        const uint32_t uExpected = p->GetDataSize();
        if (uPos + uExpected > uTotal)
            return;
        const uint32_t uRead = p->LoadData(pSource + uPos);
        QOR_CHECK(uRead == uExpected, "uSize == pObj->GetDataSize()");
        uPos += uExpected;
    });
    ForEachPreOrder(m_pRoot.Get(), [](TaskObject* p) { p->PostLoad(); });
    return true;
}

uint32_t TaskMan::GetTime()
{
    return m_pHooks->IsSimulatingShot() ? m_pHooks->GetSimulationTime() : m_GameClock;
}
