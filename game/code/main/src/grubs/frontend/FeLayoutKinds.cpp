#include "grubs/frontend/FeLayoutKinds.h"

#include "grubs/frontend/FeBaseScreenRecord.h"

void FeAddLayoutKinds(std::vector<Gui::LayoutKind>& kinds)
{
    kinds.push_back(Gui::DeclareLayoutKind<FeBaseScreenRecord>("FeBaseScreen", "FormItemImpl"));
    kinds.push_back(Gui::DeclarePlainLayoutKind("FeWeaponPanelScreen", "FeBaseScreen"));
}

std::vector<Gui::LayoutKind> FeAllLayoutKinds()
{
    std::vector<Gui::LayoutKind> kinds;
    Gui::AddGuiLayoutKinds(kinds);
    FeAddLayoutKinds(kinds);
    return kinds;
}
