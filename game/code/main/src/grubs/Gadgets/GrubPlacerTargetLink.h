// The grub placer's use of the target helper: the placer (below the
// gadgets) makes the helper through the registry and works it through these
// rows. Installed while the gadgets' unit is started; a library above that
// answers more of the placer's rows derives from the hooks and installs its
// own.
#pragma once

#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Gadgets/TargetHelper.h"

// The helper asks the placer whose grub is being placed.
class GrubPlacerTargetCallback : public TargetHelperCallback
{
public:
    bool IsValidTarget(float x, float y) override;
    BaseGrubPlacerLogic* m_pPlacer = nullptr;
};

class GrubPlacerTargetHooks : public GrubPlacerHooks
{
public:
    void PrepareTargetHelper(TaskObject* pTask, const Script::Datum* pSettings, float x, float y) override;
    void BeginTargeting(TaskObject* pTask, BaseGrubPlacerLogic* pPlacer) override;
    bool UpdateTargeting(TaskObject* pTask) override;
    void EndTargeting(TaskObject* pTask) override;
    bool GetChosenTarget(TaskObject* pTask, float* pX, float* pY) override;

private:
    GrubPlacerTargetCallback m_Callback;
};

namespace GrubPlacerTargetLink
{
// Installs the link (false: the defaults again, when the link is in).
void Install(bool bInstall);
} // namespace GrubPlacerTargetLink
