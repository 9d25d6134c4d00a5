// "ScreenEditTeam" and "ScreenEditTeamGrubs": one team of a stable. The
// team screen selects, renames, deletes the team or opens its grubs; the
// grubs screen shows the team's grub cards, where a grub is renamed or
// replaced by another of the stable (on the grub management screen). All
// team changes are made on a working copy (the team-edit context); leaving
// reports what was done to the observers (the team list), which store it.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/matchsetup/StableScreens.h"

struct FeScreenArgument;
class ScreenManageGrubsHandler;
class UserStableData;

class ScreenEditTeamHandler : public FeBaseScreenHandler
{
public:
    using Observer = StableScreens::Observers<int32_t>::Function;
    static constexpr uint32_t kNumCards = 4;

    ScreenEditTeamHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenEditTeamHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnTeamItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnGrubsItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    void AddObserver(Observer pfnCallback, void* pContext);
    void SetModes(bool bSelectMode, bool bAllowCreate, bool bAllowPurchase);
    void Finish(int32_t nAction);

    const Gui::GridItem& GetGrubsScreen() const { return m_EditGrubsScreen; }
    bool IsGrubsFirst() const { return m_bGrubsFirst; }
    bool IsWaiting() const { return m_pfnSub != nullptr; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    StableScreens::Keyboard& GetKeyboard() { return m_Keyboard; }
    // The number of cards shown on the grubs screen.
    uint32_t CountShownCards() const;
    void SelectGrubCard(uint32_t uCard);
    void OpenGrubsScreen(bool bRename);

private:
    bool HandleTeamEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleGrubsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void SetUpGrubsScreen();
    void RefreshGrubCards();
    void OpenKeyboard(StableScreens::NameKind kind);
    void TakeTeamName(const XString& text);
    void TakeGrubName(const XString& text);
    void ConfirmDelete();
    UserStableData* GetStable() const;
    XPlatform::Gamer GetGamer() const;
    uint32_t GetUser() const;
    void Pump();
    static void ManageGrubsClosedCallback(void* pContext);
    void ManageGrubsScreenClosed();

    void WaitForName();
    void WaitForDialogThenRename();
    void WaitForDeleteAnswer();

    void (ScreenEditTeamHandler::*m_pfnSub)() = nullptr;
    StableScreens::Observers<int32_t> m_Observers;
    StableScreens::NameKind m_Naming = StableScreens::NameKind::Team;
    StableScreens::Keyboard m_Keyboard;
    FeStandardDialog m_Dialog;
    GuiNavLinks m_NavLinks;
    GuiNavLinks m_GrubsLinks;
    Gui::GridItem m_EditGrubsScreen;
    ScreenManageGrubsHandler* m_pManageGrubsScreen = nullptr;
    uint8_t m_GrubSlot = 0;
    bool m_bGrubsFirst = false;
    bool m_bRenameGrubs = false;
    bool m_bSelectMode = false;
    bool m_bAllowPurchase = false;
    bool m_bAllowCreate = false;
};
