#include "grubs/Hud/HudUnit.h"

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/TaskManHooks.h"

namespace
{
constexpr GUID c_HudUnitGuid = {0x6D2A9E31, 0x4B7C, 0x4F08, {0xB1, 0x5E, 0x93, 0x0C, 0x27, 0xA4, 0x8D, 0x52}};

// The logical step's poll of the links goes through the task manager's seam
// while this unit runs; the players' input reaches the links through the
// GUI's update, which follows it in the step.
int32_t LogicalGuiInputStart()
{
    TaskManHooks::SetLogicalGuiInputUpdate(&LogicalGuiInput::Pump);
    SnapshotGuiInput Input;
    Input.pfnSave = &LogicalGuiInput::Write;
    Input.pfnLoad = &LogicalGuiInput::Read;
    SetSnapshotGuiInput(Input);
    return 0;
}

int32_t LogicalGuiInputStop()
{
    TaskManHooks::SetLogicalGuiInputUpdate(nullptr);
    SetSnapshotGuiInput(SnapshotGuiInput());
    LogicalGuiInput::Reset();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Hud, c_HudUnitGuid)
QOR_UNIT_MODULE(Hud, "LogicalGuiInput", 50, &LogicalGuiInputStart, &LogicalGuiInputStop)
