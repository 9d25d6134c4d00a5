/*
 * Builds flow objects by class id and gives the turn and brief logics their own steps on top of
 * BaseFlowLogic. CreateFlowChild makes, initialises and attaches an object, and the turn logic
 * uses it for its statistics. The brief logic moves itself along by reading its signal and raising
 * the next one.
 */
#include "grubs/Match/FlowLogic.h"

#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseTurnLogic, BaseFlowLogic, XEntityClass, &CLSID_BaseTurnLogic, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(BaseBriefLogic, BaseFlowLogic, XEntityClass, &CLSID_BaseBriefLogic, &g_GameUnit)

TaskObject* CreateFlowChild(TaskObject* pParent, const GUID& Class, const QorClass* pKind, const char* pszKindReport)
{
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(Class);
    TaskObject* pObj = dynamic_cast<TaskObject*>(pUnknown);
    if (!QOR_CHECK(pObj != nullptr, "the flow class is registered and makes a task object"))
    {
        if (pUnknown)
        {
            // Taking and dropping a reference frees an object that nobody holds yet.
            pUnknown->AddRef();
            pUnknown->Release();
        }
        return nullptr;
    }
    // A wrong kind is only reported; the object is still initialised and attached.
    if (pKind)
        QOR_CHECK_TEXT(pObj->GetClass()->IsKindOf(pKind), pszKindReport);
    // Runs before the object is attached, so Initialise cannot count on having a parent.
    pObj->Initialise();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan || !pTaskMan->AddChild(pParent, pObj))
    {
        // Nobody holds it: let it go.
        pObj->AddRef();
        pObj->Release();
        return nullptr;
    }
    return pObj;
}

void BaseTurnLogic::Initialise()
{
    BaseFlowLogic::Initialise();
    CreateFlowChild(this, CLSID_BaseTurnStats, nullptr, "");
}

int32_t BaseTurnLogic::LogicalUpdate(uint32_t uClock)
{
    // The computer player's turn processor steps here once it exists.
    return BaseFlowLogic::LogicalUpdate(uClock);
}

uint32_t BaseTurnLogic::SaveData(uint8_t* pDest)
{
    pDest[0] = m_Reserved;
    return 1 + BaseFlowLogic::SaveData(pDest + 1);
}

uint32_t BaseTurnLogic::LoadData(const uint8_t* pSource)
{
    m_Reserved = pSource[0];
    return 1 + BaseFlowLogic::LoadData(pSource + 1);
}

int32_t BaseBriefLogic::LogicalUpdate(uint32_t uClock)
{
    BaseFlowLogic::LogicalUpdate(uClock);
    // The signal is read once, so each update takes one step: from active, three updates raise
    // over, ending and dead. Init has no case and waits for activation.
    switch (GetSignal())
    {
    case kSignal_Start: Signal(kSignal_Init); break;
    case kSignal_Active: Signal(kSignal_Over); break;
    case kSignal_Over: Signal(kSignal_Ending); break;
    case kSignal_Ending: Signal(kSignal_Dead); break;
    default: break;
    }
    return 33;
}

uint32_t BaseBriefLogic::SaveData(uint8_t* pDest)
{
    pDest[0] = m_Reserved;
    return 1 + BaseFlowLogic::SaveData(pDest + 1);
}

uint32_t BaseBriefLogic::LoadData(const uint8_t* pSource)
{
    m_Reserved = pSource[0];
    return 1 + BaseFlowLogic::LoadData(pSource + 1);
}
