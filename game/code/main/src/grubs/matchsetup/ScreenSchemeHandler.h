// The scheme editor: a player changes a game scheme (its name, game
// options, crate and object options and every weapon's ammunition and
// delay) and leaves by saving it among his user schemes, by dropping the
// changes or by deleting the user scheme. The three value pages are
// sub-screens pushed on top of the editor with the same handler.
//
// The scheme being edited and the observers are class statics: the screen
// that opens the editor fills them before the editor exists, and hears
// once, when the editor leaves, how it was left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Match/Scheme.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/matchsetup/StableScreens.h"

struct FeScreenArgument;
class FeValueMapView;

class ScreenSchemeHandler : public FeBaseScreenHandler
{
public:
    enum eAction : int32_t
    {
        kAction_Accept = 0,
        kAction_Cancel = 1,
        kAction_Delete = 2,
    };
    enum eSaveState : int32_t
    {
        kSaveState_Idle = 0,
        kSaveState_Changed = 1,
        kSaveState_Saving = 2,
        kSaveState_Done = 3,
    };
    enum ePage : int32_t
    {
        kPage_None = 0,
        kPage_Game,
        kPage_Object,
        kPage_Weapon,
    };
    static constexpr uint32_t kWeaponButtons = 55;
    static constexpr uint32_t kOptionButtons = 8;
    static constexpr uint32_t kNumGameOptions = 13;
    static constexpr uint32_t kNumObjectOptions = 11;
    static constexpr float kScreenSeconds = 1.5f;
    // The search for a free "new scheme" number gives up here, so a
    // translation that never changes with the number cannot loop for ever.
    static constexpr uint32_t kMaxNameNumber = 1000;

    // Told once when the editor leaves: the saved scheme for accept, the
    // empty scheme otherwise.
    using Observer = void (*)(const Scheme& rScheme, int32_t nAction, void* pContext);

    ScreenSchemeHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenSchemeHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnSchemeItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnPageItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // What the opener hands over before going to the screen.
    static void SetScheme(const Scheme& rScheme, bool bNewScheme);
    static void CreateNewScheme(eRoundType Type);
    static void AddObserver(Observer pfnObserver, void* pContext);
    static const Scheme& GetEditedScheme();
    static bool IsNewScheme();
    static size_t GetObserverCount();
    // The openers' last step: the editor goes on top once the scheme pick
    // list has flown out; until then the item is pumped again. True once
    // the editor was asked for.
    static bool GoOnceListHasGone(const Gui::GridItem& pumped, uint32_t uUser);
    // Drops the handed-over scheme and the observers (the set-up screens'
    // module stops: no scheme datum may outlive the script system).
    static void Reset();

    // The name of a new scheme from the translated format and a number:
    // the first "%d" takes the number, "%%" is a percent sign, any other
    // conversion stays as written; without a "%d" the number is appended.
    static std::string FormatNumberedName(const char* pszFormat, uint32_t uNumber);
    // The first numbered name no listed scheme has (the last tried when
    // every one up to kMaxNameNumber is taken).
    static std::string MakeNewSchemeName();

    // Ammunition and delay steps of the weapon page.
    static uint8_t NextAmmo(uint8_t uAmmo, uint8_t uMaximum);
    static uint8_t NextDelay(uint8_t uDelay);
    static uint8_t GetMaxAmmo(int32_t EquipID);

    void OnEnter() override;
    bool HandleSchemeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandlePageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OpenGameOptions() { OpenOptionPage(kPage_Game); }
    void OpenCrateObjectOptions() { OpenOptionPage(kPage_Object); }
    void OpenWeaponOptions();
    void RefreshOptions();
    void ShowAllWeaponButtons();
    void IncreaseAmmo(uint32_t uSlot);
    void IncreaseDelay(uint32_t uSlot);
    // The page's option k stepped on the scheme through its button i.
    void SetOption(uint32_t uButton);

    eSaveState GetSaveState() const { return m_SaveState; }
    eAction GetAction() const { return m_SchemeAction; }
    bool CanSave() const { return m_bCanSave; }
    bool IsWaiting() const { return m_pfnSub != nullptr; }
    bool IsSaving() const
    {
        return m_pfnSub == &ScreenSchemeHandler::WaitSave || m_pfnSub == &ScreenSchemeHandler::WaitSaveIdle;
    }
    ePage GetPage() const { return m_SubMenu.IsValid() ? m_Page : kPage_None; }
    const Gui::GridItem& GetSubMenu() const { return m_SubMenu; }
    uint32_t GetFirstOption() const { return m_FirstOption; }
    bool IsWeaponEnabled(uint32_t uSlot) const { return uSlot < kWeaponButtons && m_WeaponEnabled[uSlot]; }
    FeStandardDialog& GetDialog() { return m_Dialog; }

private:
    using SubState = void (ScreenSchemeHandler::*)();
    struct ObserverRecord
    {
        Observer pfnCallback;
        void* pContext;
    };

    uint32_t GetUser() const { return m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser); }
    uint32_t GetOwner() const;
    void SetSaveState(eSaveState state);
    void MarkChanged() { SetSaveState(kSaveState_Changed); }
    void ShowName();
    void OpenOptionPage(ePage page);
    bool PushPage(const char* pszLayout);
    bool Scroll(int32_t nStep);
    void ShowWeaponButton(int32_t EquipID, uint32_t uSlot);
    // The slot of the weapon page whose button is the item; kWeaponButtons
    // when none is.
    uint32_t FindSlot(const Gui::BaseItemImpl* pItem) const;
    void Flash(const char* pszText, uint32_t uSlot);
    // One step of the slot's ammunition (or delay); nothing for passing,
    // surrendering and switched-off items.
    void StepWeapon(uint32_t uSlot, bool bAmmo);

    void OpenRenameKeyboard();
    void WaitRenameKeyboard();
    void WaitNameDialog();
    // A Warning with two buttons, waited for by the sub-state.
    void AskQuestion(const char* pszBody, const char* pszButtonA, const char* pszButtonB, SubState pfnWait);
    // True (the sub-state cleared) once the dialog has closed.
    bool DialogClosed();
    void ShowConfirmDelete();
    void WaitConfirmDelete();
    void ShowExitPrompt();
    void WaitConfirmExit();
    void SaveAndLeave();
    void StoreAndSave();
    void DeleteAndSave();
    void WhenSaveIdle(SubState pfnThen);
    void WaitSaveIdle();
    void WaitSave();
    void NotifyAndLeave();
    void Pump();

    static Scheme c_Scheme;
    static bool c_bNewScheme;
    static bool c_bNameEdited;
    static std::vector<ObserverRecord> c_Observers;

    Gui::GridItem m_SubMenu;
    ePage m_Page = kPage_None;
    eSaveState m_SaveState = kSaveState_Idle;
    eAction m_SchemeAction = kAction_Cancel;
    SubState m_pfnSub = nullptr;
    SubState m_pfnWhenIdle = nullptr;
    StableScreens::Keyboard m_Keyboard;
    FeStandardDialog m_Dialog;
    bool m_WeaponEnabled[kWeaponButtons] = {};
    bool m_bShowLimitWarning = false;
    bool m_bCanSave = true;
    uint32_t m_FirstOption = 0;
};
