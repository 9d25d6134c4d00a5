#include "grubs/frontend/FeLayoutKinds.h"

#include "grubs/frontend/FeBaseScreenRecord.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeScrollParent.h"

void FeAddLayoutKinds(std::vector<Gui::LayoutKind>& kinds)
{
    kinds.push_back(Gui::DeclareLayoutKind<FeBaseScreenRecord>("FeBaseScreen", "FormItemImpl"));
    kinds.push_back(Gui::DeclarePlainLayoutKind("FeWeaponPanelScreen", "FeBaseScreen"));
    // The scrolling grid (its cells are added by the screens that fill it)
    // and its kinds of cell, and the credits roll.
    kinds.push_back(Gui::DeclareLayoutKind<FeScrollParentRecord>("FeScrollParent", "FormItemImpl"));
    kinds.push_back(Gui::DeclarePlainLayoutKind("FeScrollUniformItem", "GridItemImpl"));
    kinds.push_back(Gui::DeclarePlainLayoutKind("FeScrollSpeechbankItem", "GridItemImpl"));
    kinds.push_back(Gui::DeclarePlainLayoutKind("FeMenuUniformItem", "GridItemImpl"));
    kinds.push_back(Gui::DeclareLayoutKind<FeCreditsRecord>("FeCredits", "BaseItemImpl"));
}

std::vector<Gui::LayoutKind> FeAllLayoutKinds()
{
    std::vector<Gui::LayoutKind> kinds;
    Gui::AddGuiLayoutKinds(kinds);
    FeAddLayoutKinds(kinds);
    return kinds;
}
