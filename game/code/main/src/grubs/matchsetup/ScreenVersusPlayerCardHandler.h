// The player card: a small screen over the versus set-up (or the mission
// screen) for one slot of the match line-up. It shows the team (name,
// loadout, a posed grub and up to four grub cards) and offers what fits the
// opener: the alliance, the number of grubs, a computer team's character,
// another of the player's teams, removal from the line-up, single grubs.
// It works on a copy of the slot's team and writes it back on Back; the
// opener hears of the close through the observers it added.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;
class ScreenManageGrubsHandler;
class ScreenOrganiseTeamHandler;

class ScreenVersusPlayerCardHandler : public FeBaseScreenHandler
{
public:
    using Observer = void (*)(void* pContext);
    static constexpr uint8_t kNoSlot = 255;
    // The option buttons a card may show, in the order it offers them.
    static constexpr const char* c_apszOptions[] = {"TeamAlliance", "SetGrubs",     "ReplaceTeam", "RemovePlayer",
                                                     "CPUSkill",     "ViewProfile", "MutePlayer",  "KickPlayer"};

    ScreenVersusPlayerCardHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenVersusPlayerCardHandler() override;
    // One creator for the versus card and the campaign card.
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnCardEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // The local set-up, called right after the card was opened.
    void Setup(uint32_t uSlot, bool bComputer, bool bCampaign, bool bOwner);
    // The online screens' set-up: the player's own team (own-team options)
    // or another player's (its gamer card, mute and, when the lobby may,
    // kick); the alliance is offered while the line-up is editable and the
    // settings are not locked (a ranked card locks them).
    void SetupOnline(uint32_t uSlot, bool bOwnTeamOptions, bool bCanKick, bool bLineUpEditable, bool bSettingsLocked);
    // False when the pair was added before (reported, not added again).
    bool AddObserver(Observer pfnCallback, void* pContext);
    // The lobby's line-up changed: true while the card's rival still holds
    // a team (the card follows it to its slot); otherwise the card goes back
    // to the lobby and answers false.
    bool FindRivalSlot();
    // Back to the lobby at once.
    void GoToLobby();
    const XPlatform::Rival& GetRival() const { return m_Rival; }
    bool IsOnline() const { return m_bOnline; }

    bool HandleCardEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // What the card offers now, as item names in offer order.
    std::vector<const char*> OfferedOptions() const;
    const UserTeamData& GetTeam() const { return m_TeamData; }
    uint8_t GetSlot() const { return m_Slot; }
    const FeStandardDialog& GetDialog() const { return m_Dialog; }

    // Reports of the team screens the card opened.
    static void TeamSelectClosedCallback(void* pContext);
    static void ManageGrubsClosedCallback(void* pContext);
    void TeamSelectScreenClosed();
    void ManageGrubsScreenClosed();

private:
    void BuildNavLinks();
    void ApplyNavLinks() const;
    void ShowTeam();
    void ShowGrubMesh();
    void RefreshItems();
    void ApplyTeamOptions();
    void ApplyGrubCount();
    void OpenTeamSelect();
    void OpenManageGrubs(uint32_t uGrub);
    void RemovePlayer();
    void NotifyObserversAndClose();
    void ToggleMute();
    void ShowGamerCard(uint32_t uUser);
    void AskKick();
    void WaitForKickDialog();
    bool HasItem(const char* pszName) const;
    // The loadout the team screen chose, filled into the working copy with
    // the slot's team name kept.
    void TakeLoadout(const class UserStableData& stable, int32_t nLoadout);

    struct ObserverRecord
    {
        Observer pfnCallback;
        void* pContext;
    };
    uint8_t m_Slot = kNoSlot;
    std::vector<ObserverRecord> m_Observers;
    bool m_bComputerTeam = false;
    bool m_bCampaign = false;
    bool m_bLineUpEditable = false;
    bool m_bSelectMode = false;
    bool m_bOnline = false;
    bool m_bOwnTeamOptions = true;
    bool m_bSettingsLocked = false;
    bool m_bCanKick = false;
    bool m_bOwner = true;
    bool m_bClassicGame = false;
    UserTeamData m_TeamData;
    ScreenManageGrubsHandler* m_pManageGrubsScreen = nullptr;
    ScreenOrganiseTeamHandler* m_pTeamSelectScreen = nullptr;
    uint8_t m_GrubSlot = 0;
    GuiNavLinks m_NavLinks;
    XPlatform::Rival m_Rival;
    FeStandardDialog m_Dialog;
    void (ScreenVersusPlayerCardHandler::*m_UpdateSub)() = nullptr;
};
