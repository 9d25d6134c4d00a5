// The replays screen: the temporary replays (the last turns recorded, one
// shown at a time and stepped with two arrows) and five buttons of kept
// replays. The player keeps the shown temporary replay in a kept slot,
// confirming an empty slot or an overwrite; leaving after a keep writes the
// kept replays to the player's replay file. Viewing a replay plays its
// match again through the game flow, and the screen comes back as it was
// when the view ends; uploading only closes the pop-up.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/frontend/FeScreenHandler.h"

class FeReplayButton;
struct FeScreenArgument;

class ScreenReplaysHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kPermanentButtons = 5;
    enum Mode : int32_t
    {
        kMode_Browse = 0,
        kMode_ChooseSlot = 1,
    };
    enum PopupKind : int32_t
    {
        kPopup_Kept = 0,
        kPopup_Temporary = 1,
    };

    ScreenReplaysHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenReplaysHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnReplaysEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnPopupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnConfirmEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool PopupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool ConfirmEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // A recording time (seconds since 1970) as the locale's short date and
    // the hours and minutes of the local time ("%x %H:%M").
    static std::string FormatReplayDate(int64_t Time);

    // What writes the kept replays to the player's file: the replay
    // manager's own save by default; null restores it.
    using SaveFileFunction = int32_t (*)();
    static void SetSaveFile(SaveFileFunction pfnSave);
    // What starts a replay's view: the game flow's by default; null
    // restores it. False: the slot's replay cannot be viewed.
    using ViewFunction = bool (*)(uint32_t uSlot);
    static void SetView(ViewFunction pfnView);

    int32_t GetTempSlot() const { return m_TempSlot; }
    int32_t GetTargetButton() const { return m_TargetButton; }
    int32_t GetMode() const { return m_Mode; }
    int32_t GetPopupKind() const { return m_PopupKind; }
    bool IsSaved() const { return m_bSaved; }
    const Gui::GridItem& GetPopup() const { return m_pPopup; }
    const FeStandardDialog& GetNotice() const { return m_Notice; }

private:
    void Refresh();
    void ShowReplay(int64_t Time, uint32_t SlotId, FeReplayButton* pButton);
    FeReplayButton* FindButton(const char* pszName) const;
    FeReplayButton* PermanentButton(int32_t nNumber) const;
    void ShowTemporary(int32_t nStart, int32_t nEnd, int32_t nStep);
    void PreviousTemporary();
    void NextTemporary();
    void SetMode(int32_t nMode, uint32_t uUser);
    void ClosePopup();
    void ClosePopupAndBrowse(uint32_t uUser);
    void ShowReplayPopup(int32_t nKind);
    void ShowConfirm(bool bOccupied);
    void ShowNotice(const char* pszBody, uint32_t uUser, const char* pszTitle = "Gui.Common.Save");
    void ViewReplay(uint32_t uUser);
    void SaveReplay(uint32_t uUser);
    // Writes the kept replays when one was kept; false (reported to the
    // player) when the write failed.
    bool WriteKeptReplays(uint32_t uUser);

    int32_t m_TempSlot = -1;
    int32_t m_TargetButton = -1;
    bool m_bSaved = false;
    Gui::GridItem m_pPopup;
    int32_t m_PopupKind = kPopup_Kept;
    int32_t m_Mode = kMode_Browse;
    FeStandardDialog m_Notice;
};
