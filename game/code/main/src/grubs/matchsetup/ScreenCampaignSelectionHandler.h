// The campaign selection: one button per campaign group of a type
// ("Campaign" on "ScreenCampaignSelection", "Puzzle" on
// "ScreenPuzzleSelection") that the player has unlocked. The layout's
// buttons carry the mission screen as their target; activating one records
// its group first. Locked groups are hidden and the layout's links are
// followed through them to the next shown button. A group's toy in the menu
// scene follows the focus and the choice; when a toy is still moving as the
// screen comes back, the screen waits for it with the player's input locked
// and then presses that group's button for him.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/framework/ResourceGroupCampaigns.h"

struct FeScreenArgument;

// The menu scene's toys as the selection sees them. Without a toy manager
// every toy counts as idle and settled and moods go nowhere; tests install
// their own.
struct CampaignToyHooks
{
    bool (*pfnIsToyIdle)(const char* pszToyGid) = nullptr;
    // An empty mood asks whether the toys have settled.
    bool (*pfnAreToysInMood)(const char* pszToyGid, const char* pszMood) = nullptr;
    void (*pfnChangeMoods)(const char* pszToyGid, const char* pszMood, bool bEveryToy) = nullptr;
};
void SetCampaignToyHooks(const CampaignToyHooks& hooks);

class ScreenCampaignSelectionHandler : public FeBaseScreenHandler
{
public:
    // A link target that names nothing.
    static constexpr uint32_t kNoTarget = 5381;

    ScreenCampaignSelectionHandler(const Gui::Object& parent, Gui::Hash screenId, const char* pszType);
    ~ScreenCampaignSelectionHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnSelectionEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleSelectionEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void SaveNavigation();
    // The links the form had when they were saved, set again (before each
    // rebuild, so that every walk starts from them).
    void RestoreNavigation();
    // "Back" and the buttons of the listed groups: the items the link walk
    // stops at.
    bool IsOwnItem(uint32_t uItem) const;
    void BuildCampaignList(bool bFirstBuild);
    void BuildNavigation();
    // The first shown target along the layout's links in that direction;
    // a chain of hidden items that loops ends with no target.
    uint32_t FollowNavigation(uint32_t uTarget, uint32_t uDirection) const;
    void LockUserInput(bool bTake);

    const std::string& GetCampaignType() const { return m_CampaignType; }
    uint32_t GetNumCampaigns() const { return static_cast<uint32_t>(m_Campaigns.size()); }
    const CampaignInfo& GetCampaign(uint32_t u) const { return m_Campaigns[u]; }
    int32_t GetPendingCampaign() const { return m_PendingCampaign; }
    int32_t GetLockedUser() const { return m_LockedUser; }

private:
    struct SavedNavLink
    {
        uint32_t uName;
        uint32_t auTargets[4];
    };
    using SubState = void (ScreenCampaignSelectionHandler::*)();

    const SavedNavLink* FindSaved(uint32_t uName) const;
    void WaitForToy();
    void SetMood(const char* pszToyGid, const char* pszFormat, bool bEveryToy) const;
    void SetThemeText(const char* pszTextKey) const;

    std::vector<CampaignInfo> m_Campaigns;
    std::string m_CampaignType;
    const char* m_HighlightedToy = nullptr;
    std::vector<SavedNavLink> m_SavedNavigation;
    int32_t m_PendingCampaign = -1;
    SubState m_UpdateSub = nullptr;
    int32_t m_LockedUser = -1;
};
