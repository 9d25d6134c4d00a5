/*
 * Works the target helper for the grub placer: each row takes a plain task object, makes sure it
 * is a target helper and passes the call on. One static object holds the single callback, whose
 * placer is set when targeting begins and cleared when it ends, so it serves one targeting at a
 * time.
 */
#include "grubs/Gadgets/GrubPlacerTargetLink.h"

namespace
{
TargetHelper* AsHelper(TaskObject* pTask)
{
    // The class test is what makes the static_cast valid; null or a task of another class gives
    // null.
    return pTask && pTask->GetClass()->IsKindOf(&TargetHelper::c_class) ? static_cast<TargetHelper*>(pTask) : nullptr;
}

GrubPlacerTargetHooks g_Link;
} // namespace

bool GrubPlacerTargetCallback::IsValidTarget(float x, float y)
{
    return m_pPlacer && m_pPlacer->GetTargetCallback().IsTargetValid(x, y);
}

void GrubPlacerTargetHooks::PrepareTargetHelper(TaskObject* pTask, const Script::Datum* pSettings, float x, float y)
{
    if (TargetHelper* p = AsHelper(pTask))
        p->Setup(pSettings, x, y);
}

void GrubPlacerTargetHooks::BeginTargeting(TaskObject* pTask, BaseGrubPlacerLogic* pPlacer)
{
    if (TargetHelper* p = AsHelper(pTask))
    {
        m_Callback.m_pPlacer = pPlacer;
        p->Start(&m_Callback, false);
    }
}

bool GrubPlacerTargetHooks::UpdateTargeting(TaskObject* pTask)
{
    TargetHelper* p = AsHelper(pTask);
    // Without a helper the answer is true, finished, so a placer polling this does not wait for
    // ever.
    return !p || p->Update();
}

void GrubPlacerTargetHooks::EndTargeting(TaskObject* pTask)
{
    if (TargetHelper* p = AsHelper(pTask))
        p->Stop();
    m_Callback.m_pPlacer = nullptr;
}

bool GrubPlacerTargetHooks::GetChosenTarget(TaskObject* pTask, float* pX, float* pY)
{
    const TargetHelper* p = AsHelper(pTask);
    // The outputs are written only for a finished choice that was not cancelled; otherwise the
    // caller's values stay.
    if (!p || p->GetState() != TargetHelper::kState_Done || p->IsCancelled())
        return false;
    *pX = p->GetX();
    *pY = p->GetY();
    return true;
}

namespace GrubPlacerTargetLink
{
void Install(bool bInstall)
{
    if (bInstall)
        GrubPlacerHooks::Set(&g_Link);
    else if (&GrubPlacerHooks::Get() == &g_Link)
        GrubPlacerHooks::Set(nullptr);
}
} // namespace GrubPlacerTargetLink
