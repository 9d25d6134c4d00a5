#include "grubs/Gui/GuiUnit.h"

#include "grubs/Gui/GuiGameFlow.h"
#include "grubs/framework/GameFlowHooks.h"

namespace
{
constexpr GUID c_GuiUnitGuid = {0x6E2F9A41, 0xB8C3, 0x4D17, {0x95, 0x0E, 0x3A, 0x71, 0xC6, 0x28, 0xD4, 0x5B}};

// The game flow sets the core up, loads the language table and the layout
// and runs the update from its steps; the GUI ends with the program.
int32_t FlowGuiStart()
{
    GameFlowGui gui;
    gui.pfnSetUpCore = &Gui::FlowSetUpCore;
    gui.pfnLoadLanguageText = &Gui::FlowLoadLanguageText;
    gui.pfnLoadLayout = &Gui::FlowLoadLayout;
    gui.pfnUpdate = &Gui::Update;
    SetGameFlowGui(gui);
    return 0;
}

int32_t FlowGuiStop()
{
    SetGameFlowGui(GameFlowGui());
    if (Gui::IsInitialised())
        Gui::Done();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Gui, c_GuiUnitGuid)
QOR_UNIT_MODULE(Gui, "GuiGameFlow", 0, &FlowGuiStart, &FlowGuiStop)
