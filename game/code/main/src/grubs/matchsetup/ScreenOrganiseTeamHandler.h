// "ScreenOrganiseTeam": the teams of one player's stable, where all team
// editing starts. The player scrolls through his teams, sees the grubs of
// the highlighted one, creates a team (named on the keyboard) and opens a
// team on the edit screen; leaving saves the stable. Opened for choosing
// (a player card picks a team) it saves nothing and tells its observers.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;
class UserStableData;
class UserStableLoadout;

enum eEditTeamAction : int32_t
{
    kEditTeam_Cancel = 0,
    kEditTeam_Select = 1,
    kEditTeam_Rename = 2,
    kEditTeam_GrubsChanged = 3,
    kEditTeam_Delete = 4,
};

class ScreenOrganiseTeamHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    using Observer = StableScreens::Observers<>::Function;
    static constexpr uint32_t kCreateEntry = 255;
    static constexpr uint32_t kNumButtons = 6;

    ScreenOrganiseTeamHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenOrganiseTeamHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnOrganiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    void Refresh() override;

    void Setup(const XPlatform::Gamer& gamer, bool bSelectMode, bool bAllowCreate, bool bAllowPurchase, bool bGuestTeam);
    void AddObserver(Observer pfnCallback, void* pContext);
    void NotifyObservers();
    int32_t GetSelectedLoadout() const { return m_SelectedLoadout; }
    void EditTeamScreenClosed(int32_t nAction);
    static void EditTeamClosedCallback(void* pContext, int32_t nAction);

    void OnListEntry(uint32_t uValue);
    static void OnListEntryCallback(uint32_t uValue, void* pContext);

    UserStableData* GetStable() const { return m_pStable; }
    const UserStableLoadout* GetPreviewLoadout() const { return m_pPreviewLoadout; }
    int32_t GetHighlightedSlot() const { return m_HighlightedSlot; }
    bool IsClosing() const { return m_bClosing; }
    bool IsWaiting() const { return m_pfnSub != nullptr; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    StableScreens::Keyboard& GetKeyboard() { return m_Keyboard; }
    // The mesh each preview icon shows (the empty slot's when no team or
    // no grub is there).
    static const char* PreviewIcon(const UserStableData* pStable, const UserStableLoadout* pLoadout, uint32_t uIcon);

private:
    bool HandleOrganiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void FillTeamList();
    void UpdateTeamPreview();
    void EditTeam(uint32_t uLoadout);
    void CreateTeam();
    void Publish(const char* pszArea) const;
    uint32_t GetUser() const;
    void Pump();
    void WaitForTeamName();
    void WaitForDialogThenCreate();
    void WaitForSaveThenLeave();

    bool m_bGuestTeam = false;
    XPlatform::Gamer m_Gamer;
    StableScreens::Observers<> m_Observers;
    bool m_bSelectMode = false;
    bool m_bAllowCreate = false;
    bool m_bAllowPurchase = false;
    int32_t m_HighlightedSlot = 0;
    const UserStableLoadout* m_pPreviewLoadout = nullptr;
    UserStableData* m_pStable = nullptr;
    int32_t m_SelectedLoadout = -1;
    bool m_bClosing = false;
    StableScreens::Keyboard m_Keyboard;
    FeStandardDialog m_Dialog;
    GuiNavLinks m_NavLinks;
    void (ScreenOrganiseTeamHandler::*m_pfnSub)() = nullptr;
};
