// The game search "ScreenGameSearch": after a search set-up wrote the wanted
// game into the online cache, it sends a discover request through the
// finder and watches what it finds. A quick or ranked search joins one of
// the found matches, chosen at random; an unranked search lists them on the
// results screen "ScreenResultGame" (the same handler, through a second
// item hook) for the player to choose, with the focused match's details.
// Nothing found offers to create a match of that kind, to search again or
// to cancel. A joined match goes to the lobby; a failure to the online
// menu.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;

class ScreenGameSearchHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    static constexpr uint32_t kResultButtons = 8;
    static constexpr uint32_t kRetryMs = 5000;

    ScreenGameSearchHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenGameSearchHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnSearchEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnResultsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleSearchEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleResultsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The steps of the search, one run at each pump.
    void StartSearch();
    void DoSearch();
    void WaitForSearch();
    void WaitForRetryTime();
    void OnSearchRunning();
    void OnSearchSucceeded();
    void OnMatchesFound();
    void WaitForJoin();
    void ShowNoGamesDialog();
    void OnNoGamesAnswer();
    void CancelSearch();
    void CreateFromSearch();
    void OpenCreateLobbyDialog();
    void WaitForCreateLobby();

    // The results screen.
    void OpenResultsScreen();
    void FillResults();
    void RefreshMatches();
    void FillResultList();
    static void OnResultChosen(uint32_t uValue, void* pContext);
    void ShowMatchDetails();

    using Step = void (ScreenGameSearchHandler::*)();
    Step GetStepSub() const { return m_StepSub; }
    Step GetUpdateSub() const { return m_UpdateSub; }
    const std::vector<XPlatform::Match>& GetMatches() const { return m_Matches; }
    const Gui::GridItem& GetResultsScreen() const { return m_ResultsScreen; }
    const FeStandardDialog& GetDialog() const { return m_Dialog; }
    uint32_t GetHighlightIndex() const { return m_HighlightIndex; }
    uint32_t GetRetryTime() const { return m_RetryTime; }

private:
    void EndSteps();
    uint32_t User() const { return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser); }

    FeStandardDialog m_Dialog;
    Gui::GridItem m_ResultsScreen;
    uint32_t m_HighlightIndex = 0;
    std::vector<XPlatform::Match> m_Matches;
    Step m_StepSub = nullptr;
    Step m_UpdateSub = nullptr;
    uint32_t m_RetryTime = 0;
    uint32_t m_SearchDeadline = 0;
    uint32_t m_FinderChangeCount = 0;
};
