// The versus set-up: the players at one machine put a local match together
// and start it. Four team slots (the owner's own team in the first from the
// start; others added from a pick list: signed-in profiles, guests on a
// profile's pad, computer stables), the scheme with four of its options and
// the random-map switch. "Start" checks the line-up, writes the options into
// the scheme, builds the match spec from the match parameters, gives every
// team a local player and asks the game flow for the match. When the front
// end comes back the screen undoes its match-time changes and shows the same
// line-up again: the handler lives on while the front end is hidden.
#pragma once

#include <cstdint>
#include <vector>
#include <string>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/frontend/FeScreenHandler.h"

class FePickList;
class ScreenVersusPlayerCardHandler;
struct FeScreenArgument;
struct FeTeamRecordView;

class ScreenVsGameSetupHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kMaxGuests = 3;
    static constexpr uint32_t kMaxCpuPeeps = kMaxTeamsPerRound;
    // The computer-level map's third entry: what a computer team added here
    // plays as until its card changes it.
    static constexpr const char* kDefaultCharacter = "Veteran";
    // The pick list's values: a guest of slot n is (kGuestOfSlot + n, -1), a
    // computer stable of cache index i (kCpuStable + i, -1); anything else is
    // a gamer code (low word, high word).
    static constexpr uint32_t kGuestOfSlot = 256;
    static constexpr uint32_t kCpuStable = 1024;
    static constexpr uint32_t kNotAGamer = 0xFFFFFFFFu;

    ScreenVsGameSetupHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenVsGameSetupHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The scheme's options shown on their buttons, and read back into it.
    void ShowScheme();
    void ReadOptions();
    // The slots' buttons from the match parameters, then "Start".
    void RefreshSlots();
    void RefreshStart();
    // The add-player list and what its pick adds.
    void OpenAddList();
    static void OnSlotPicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext);
    void SlotPicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult);
    // The scheme list (built-in schemes of the type, then the user's).
    void OpenSchemeList();
    static void OnSchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext);
    // What the scheme editor reports when it closes (its actions: accept 0,
    // cancel 1, delete 2).
    enum SchemeAction : int32_t
    {
        kAction_Accept = 0,
        kAction_Cancel = 1,
        kAction_Delete = 2,
    };
    static void SchemeEditScreenClosed(const Scheme& rScheme, int32_t nAction, void* pContext);
    // False (with the no-humans dialog) when every team is the computer's.
    bool StartMatch();
    // The game state's observer: the match is over once both the current
    // and the goal state are the front end.
    static void OnMatchOver(void* pContext);
    void MatchOver();

    // The computer team's record as a slot shows it (tests read it too).
    static void MakeRecordView(uint32_t uSlot, FeTeamRecordView& rView);
    // "%s %d" of the guest word and the guest's number, cut to the team
    // name's 15 characters.
    static std::string GuestTeamName(const char* pszGuestWord, uint32_t uNumber);

    eRoundType GetGameType() const { return m_GameType; }
    FePickList* GetPickList() const { return m_pPickList; }
    const FeStandardDialog& GetDialog() const { return m_Dialog; }
    uint32_t GetCpuPeepCount() const { return m_NumCpuPeeps; }
    uint32_t GetCpuPeep(uint32_t uIndex) const { return uIndex < kMaxCpuPeeps ? m_CpuPeeps[uIndex] : UserMan::kInvalidPeep; }
    uint32_t GetGuestPeep(uint32_t uIndex) const { return uIndex < kMaxGuests ? m_GuestPeeps[uIndex] : UserMan::kInvalidPeep; }
    bool IsWaitingForMatch() const;

    // A used slot's player card, for the slot's own player (the owner for
    // guests' and computer teams); its close refreshes the line-up.
    void OpenPlayerCard(uint32_t uSlot);
    static void OnPlayerCardClosed(void* pContext);
    void PlayerCardClosed();
    ScreenVersusPlayerCardHandler* GetPlayerCard() const { return m_pPlayerSetupScreen; }
    // The scheme editor, once the pick list has gone: a new scheme (bNew)
    // or the scheme of the list's entry, with this screen as its observer.
    void OpenSchemeEditor(bool bNew, uint32_t uScheme);

private:
    using SubState = void (ScreenVsGameSetupHandler::*)();
    void BuildNavLinks();
    void ApplyNavLinks() const;
    // The owner's GUI user as a mask bit.
    uint32_t OwnerMask() const;
    void PublishPresence(const XPlatform::Gamer& gamer, int32_t nMode, const char* pszArea) const;
    void AddGuest(uint32_t uSlot);
    void AddCpuTeam(uint32_t uCacheIndex);
    void AddGamer(uint64_t uCode);
    // A signed-in gamer without a local player: a player of his own, his
    // save data loaded and his stable cached; false (nothing changed) when
    // no player slot is free.
    bool LoadGamer(const XPlatform::Gamer& gamer);
    // While the save manager loads: then the first waiting gamer's team is
    // added and the next gamer's loading begins.
    void LoadGamers();
    void WaitForDialog();
    void GoToSchemeEditor();
    // Guests' grubs carry their guest's number during the match; the exact
    // names come back afterwards.
    void NameGuestGrubs();
    void RestoreGuestNames();
    // The line-up in the log, a line a slot: what went into the match and
    // what the screen shows once it is back.
    static void LogLineUp(const char* pszWhen);

    eRoundType m_GameType = kRoundType_DeathMatch;
    FePickList* m_pPickList = nullptr; // one reference
    ScreenVersusPlayerCardHandler* m_pPlayerSetupScreen = nullptr;
    FeStandardDialog m_Dialog;
    uint32_t m_CpuPeeps[kMaxCpuPeeps];
    uint32_t m_NumCpuPeeps = 0;
    uint32_t m_GuestPeeps[kMaxGuests];
    // Whether the guest's random look has been chosen (once per guest).
    bool m_abGuestLookChosen[kMaxGuests] = {};
    SubState m_UpdateSub = nullptr;
    // Gamers picked from the list whose save data is still to be loaded,
    // in the order picked.
    std::vector<XPlatform::Gamer> m_LoadGamerList;
    GuiNavLinks m_NavLinks;
    bool m_bRestoreGuestNames = false;
    bool m_bObserving = false;
    // The guests' grub names as they were before the match's start.
    struct SavedNames
    {
        bool bSaved = false;
        XString names[4];
    };
    SavedNames m_SavedNames[kMaxTeamsPerRound];
};
