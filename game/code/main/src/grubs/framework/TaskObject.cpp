#include "grubs/framework/TaskObject.h"

#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

#include <utility>

uint8_t g_CreationEnabled = 1;
uint32_t TaskObject::s_uTreeChanges = 0;

QOR_IMPLEMENT_CLASS(TaskObject, TaskObject, &CLSID_TaskObject, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(BaseManager, TaskObject, XEntityClass, &CLSID_BaseManager, &g_GameUnit)

TaskObject::TaskObject()
{
    QOR_CHECK(g_CreationEnabled, "g_CreationEnabled");
}

TaskObject::~TaskObject()
{
    // The children are let go one by one rather than through the chain of
    // sibling references, which would release a long list recursively; a
    // child that outlives this node (held elsewhere) no longer points back.
    QorPtr<TaskObject> pChild = std::move(m_pFirstChild);
    while (pChild)
    {
        pChild->m_pParent = nullptr;
        QorPtr<TaskObject> pNext = std::move(pChild->m_pNextSibling);
        pChild = std::move(pNext);
    }
}

uint32_t TaskObject::SaveData(uint8_t* pDest)
{
    pDest[0] = m_Suspended;
    return 1;
}

uint32_t TaskObject::LoadData(const uint8_t* pSource)
{
    m_Suspended = pSource[0];
    return 1;
}
