#include "grubs/Gui/GuiUnit.h"

#include "grubs/Gui/FeTextEditDialog.h"
#include "grubs/Gui/GuiGameFlow.h"
#include "grubs/Gui/GuiTextEditGraphics.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameFlowHooks.h"

namespace
{
constexpr GUID c_GuiUnitGuid = {0x6E2F9A41, 0xB8C3, 0x4D17, {0x95, 0x0E, 0x3A, 0x71, 0xC6, 0x28, 0xD4, 0x5B}};

// The game flow sets the core up, locks the users' input, loads the
// language table and the layout and runs the update from its steps; data
// snapshots carry the users' state. The GUI ends with the program.
int32_t FlowGuiStart()
{
    GameFlowGui gui;
    gui.pfnSetUpCore = &Gui::FlowSetUpCore;
    gui.pfnLoadLanguageText = &Gui::FlowLoadLanguageText;
    gui.pfnLoadLayout = &Gui::FlowLoadLayout;
    gui.pfnLockInputAllUsers = &Gui::LockInputAllUsers;
    gui.pfnUpdate = &Gui::Update;
    gui.pfnCreateScreen = &Gui::FlowCreateScreen;
    gui.pfnKillScreen = &Gui::FlowKillScreen;
    gui.pfnSetBootVideo = &Gui::FlowSetBootVideo;
    gui.pfnShowScreenNotice = &Gui::FlowShowScreenNotice;
    SetGameFlowGui(gui);
    SnapshotGuiUser snapshot;
    snapshot.pfnSave = &Gui::SaveUserState;
    snapshot.pfnLoad = &Gui::LoadUserState;
    SetSnapshotGuiUser(snapshot);
    return 0;
}

int32_t FlowGuiStop()
{
    SetGameFlowGui(GameFlowGui());
    Gui::FlowKillScreen();
    SetSnapshotGuiUser(SnapshotGuiUser());
    g_FeTextEditDialog.Close();
    if (Gui::IsInitialised())
        Gui::Done();
    return 0;
}
// Text fields draw through the engine's text and sprite-set instances.
int32_t TextEditGraphicsStart()
{
    Gui::SetTextEditGraphicsFactory(&Gui::CreateTextEditInstancesInScreenLayer);
    return 0;
}

int32_t TextEditGraphicsStop()
{
    Gui::SetTextEditGraphicsFactory(nullptr);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Gui, c_GuiUnitGuid)
QOR_UNIT_MODULE(Gui, "GuiGameFlow", 0, &FlowGuiStart, &FlowGuiStop)
QOR_UNIT_MODULE(Gui, "GuiUserManLink", 0, &Gui::UserManLinkStart, &Gui::UserManLinkStop)
QOR_UNIT_MODULE(Gui, "GuiTextEditGraphics", 0, &TextEditGraphicsStart, &TextEditGraphicsStop)
