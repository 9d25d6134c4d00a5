// The customise menu: the hub from which a player reaches what he owns and
// shapes. Teams and grubs are the buttons' own screens (their layout
// targets); schemes go through a small game-type menu and a scheme list
// (built-in schemes, "create", the player's own), after which the scheme
// editor opens on the picked scheme. "LandscapeEditor" starts a landscape
// editor session for the player who pressed it.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/frontend/FeScreenHandler.h"

class FePickList;
struct FeScreenArgument;

class ScreenCustomiseHandler : public FeBaseScreenHandler
{
public:
    static constexpr float kScreenSeconds = 1.5f;
    static constexpr uint32_t kNumGuiUsers = 5;
    // The list's value of the create entry.
    static constexpr uint32_t kCreateEntry = 0xFFFFFFFFu;

    ScreenCustomiseHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenCustomiseHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnCustomiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnSubMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static void OnSchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext);

    bool HandleCustomiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleSubMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void OpenGameTypeMenu();
    void OpenSchemeList();
    void SchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult);

    eRoundType GetGameType() const { return m_GameType; }
    const Gui::GridItem& GetSubMenu() const { return m_SubMenu; }
    FePickList* GetPickList() const { return m_pPickList; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    bool IsGoingToEditor() const { return m_pfnSub == &ScreenCustomiseHandler::GoToSchemeEditor; }

private:
    using SubState = void (ScreenCustomiseHandler::*)();
    uint32_t GetUser() const { return m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser); }
    void GoToSchemeEditor();
    void ReleasePickList();

    eRoundType m_GameType = kRoundType_DeathMatch;
    FePickList* m_pPickList = nullptr; // one reference
    SubState m_pfnSub = nullptr;
    Gui::GridItem m_SubMenu;
    FeStandardDialog m_Dialog;
};
