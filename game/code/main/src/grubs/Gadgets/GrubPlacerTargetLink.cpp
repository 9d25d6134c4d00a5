#include "grubs/Gadgets/GrubPlacerTargetLink.h"

#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"

namespace
{
TargetHelper* AsHelper(TaskObject* pTask)
{
    return pTask && pTask->GetClass()->IsKindOf(&TargetHelper::c_class) ? static_cast<TargetHelper*>(pTask) : nullptr;
}

// The helper asks the placer whose grub is being placed.
class PlacerCallback : public TargetHelperCallback
{
public:
    bool IsValidTarget(float x, float y) override
    {
        return m_pPlacer && m_pPlacer->GetTargetCallback().IsTargetValid(x, y);
    }
    BaseGrubPlacerLogic* m_pPlacer = nullptr;
};

class Link : public GrubPlacerHooks
{
public:
    void PrepareTargetHelper(TaskObject* pTask, const Script::Datum* pSettings, float x, float y) override
    {
        if (TargetHelper* p = AsHelper(pTask))
            p->Setup(pSettings, x, y);
    }
    void BeginTargeting(TaskObject* pTask, BaseGrubPlacerLogic* pPlacer) override
    {
        if (TargetHelper* p = AsHelper(pTask))
        {
            m_Callback.m_pPlacer = pPlacer;
            p->Start(&m_Callback, false);
        }
    }
    bool UpdateTargeting(TaskObject* pTask) override
    {
        TargetHelper* p = AsHelper(pTask);
        return !p || p->Update();
    }
    void EndTargeting(TaskObject* pTask) override
    {
        if (TargetHelper* p = AsHelper(pTask))
            p->Stop();
        m_Callback.m_pPlacer = nullptr;
    }
    bool GetChosenTarget(TaskObject* pTask, float* pX, float* pY) override
    {
        const TargetHelper* p = AsHelper(pTask);
        if (!p || p->GetState() != TargetHelper::kState_Done || p->IsCancelled())
            return false;
        *pX = p->GetX();
        *pY = p->GetY();
        return true;
    }

private:
    PlacerCallback m_Callback;
};

Link g_Link;
} // namespace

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
