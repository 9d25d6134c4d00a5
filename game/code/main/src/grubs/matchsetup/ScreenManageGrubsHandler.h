// "ScreenManageGrubs": the grubs of a player's stable, filtered by class.
// Browsing (from the customise menu) a chosen grub is renamed on the
// keyboard and grubs of a class can be bought with points; choosing (from
// a team's grubs screen or a player card) the team's other grubs are left
// out and the chosen grub is handed back to the opener.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/ItemUnlockedDialog.h"
#include "grubs/PlayerData/UserMatchGrub.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/matchsetup/StableScreens.h"

struct FeScreenArgument;
class ScreenOrganiseTeamHandler;
class ScreenPurchaseClassHandler;
class UserTeamData;

// The class filter: one for the whole program, kept between visits.
enum eClassMode : int32_t
{
    kClassMode_All = 0,
    kClassMode_Soldier = 1,
    kClassMode_Heavy = 2,
    kClassMode_Scout = 3,
    kClassMode_Scientist = 4,
    kNumClassModes = 5,
};

class ScreenManageGrubsHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    using Observer = StableScreens::Observers<>::Function;
    static constexpr uint32_t kPurchaseEntry = 255;
    static constexpr uint32_t kNumButtons = 5;

    ScreenManageGrubsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenManageGrubsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnManageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    void Refresh() override;

    // Choosing a grub for a team's slot (the grub in that stable slot is
    // the one being replaced).
    void Setup(const UserTeamData& team, uint8_t uStableSlot, bool bSelectMode, bool bAllowCreate, bool bAllowPurchase);
    // Browsing the gamer's stable: renaming and buying.
    void SetupForGamer(const XPlatform::Gamer& gamer);
    void AddObserver(Observer pfnCallback, void* pContext);
    void NotifyObservers();
    UserLoadoutGrub GetChosenGrub() const { return m_ChosenGrub; }
    int32_t GetSelectedLoadout() const { return m_SelectedLoadout; }

    static eClassMode GetClassMode();
    static void SetClassMode(eClassMode mode);
    static const char* ClassOfMode(eClassMode mode);
    // The next mode a step of +1 or -1 reaches with something to show; a
    // full cycle without one ends on kClassMode_All.
    template <class Count>
    static eClassMode StepMode(eClassMode from, int32_t nStep, Count&& count)
    {
        int32_t n = from;
        for (int32_t i = 0; i < kNumClassModes; ++i)
        {
            n = (n + nStep + kNumClassModes) % kNumClassModes;
            if (count(static_cast<eClassMode>(n)) > 0)
                return static_cast<eClassMode>(n);
        }
        return kClassMode_All;
    }
    void StepClassMode(int32_t nStep);

    bool IsGrubToBeDisplayed(const UserStableGrub& grub, eClassMode mode) const;
    bool AnyGrubsToPurchase(eClassMode mode) const;
    uint32_t CountGrubsToDisplay(eClassMode mode) const;
    // -1 for the all-classes entry.
    int32_t GetPurchasePrice() const;
    void OnListEntry(uint32_t uValue);
    static void OnListEntryCallback(uint32_t uValue, void* pContext);

    UserStableData* GetStable() const { return m_pStable; }
    uint32_t GetPoints() const;
    bool IsClosing() const { return m_bClosing; }
    bool IsWaiting() const { return m_pfnSub != nullptr; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    const Gui::GridItem& GetPurchasedDialog() const { return m_PurchasedDialog; }
    ScreenPurchaseClassHandler* GetPurchaseScreen() const { return m_pPurchaseScreen; }
    StableScreens::Keyboard& GetKeyboard() { return m_Keyboard; }

    // The purchase screen's answer.
    static void OnClassChosen(void* pObject, int32_t nClass);

private:
    bool HandleManageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void BuildNavLinks();
    void RefreshScreen();
    void FillGrubList();
    void ChooseGrub(uint32_t uSlot);
    void OpenGrubKeyboard();
    void OpenTeams();
    static void OrganiseClosedCallback(void* pContext);
    void OnPurchaseGrub(eClassMode mode);
    void CompletePurchase();
    void TrackClassUnlockOrder(const char* pszClass);
    XPlatform::Gamer GetGamer() const;
    uint32_t GetUser() const;
    void Pump();

    void WaitForGrubName();
    void WaitForDialogThenRenameGrub();
    void WaitForPurchaseScreen();
    void WaitForPurchaseAnswer();
    void WaitForDialogThenClose();
    void WaitForPurchasedDialog();
    void ShowUnlocks();
    void WaitForSaveThenCloseDialog();
    void WaitForSaveThenLeave();

    StableScreens::Observers<> m_Observers;
    uint32_t m_Peep;
    UserStableData* m_pStable = nullptr;
    bool m_bTeamIsAI = false;
    bool m_bSelectMode = false;
    bool m_bRenameMode = false;
    bool m_bAllowPurchase = false;
    bool m_bAllowCreate = false;
    bool m_bClosing = false;
    UserLoadoutGrub m_ChosenGrub;
    int32_t m_SelectedLoadout = -1;
    bool m_Excluded[kMaxGrubsPerStable] = {};
    ScreenOrganiseTeamHandler* m_pOrganiseScreen = nullptr;
    int32_t m_PurchaseSlot = -1;
    void (ScreenManageGrubsHandler::*m_pfnSub)() = nullptr;
    StableScreens::Keyboard m_Keyboard;
    FeStandardDialog m_Dialog;
    GuiNavLinks m_NavLinks;
    ItemUnlockedDialog m_UnlockedDialog;
    Gui::GridItem m_PurchasedDialog;
    ScreenPurchaseClassHandler* m_pPurchaseScreen = nullptr;
};
