// The single-player menu: a short scrolling list of where a single player
// goes: the campaign selection, the puzzle selection, and each campaign
// group that names a menu text of its own, straight onto its missions.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenSinglePlayerHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    static constexpr uint32_t kNumButtons = 7;
    // The entries' values: the two fixed ones, then a group's index + 3.
    static constexpr uint32_t kCampaignEntry = 0;
    static constexpr uint32_t kPuzzleEntry = 1;
    static constexpr uint32_t kFirstGroupEntry = 3;

    ScreenSinglePlayerHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenSinglePlayerHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static void OnEntry(uint32_t uValue, void* pContext);

    void OnEnter() override;
    // The list's own refresh, then the links again: the shown buttons
    // change as the list scrolls.
    void Refresh() override;
    bool HandleMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void Entry(uint32_t uValue);

private:
    void BuildNavLinks();
    void ApplyNavLinks() const;
    uint32_t GetUser() const { return m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser); }

    GuiNavLinks m_NavLinks;
};
