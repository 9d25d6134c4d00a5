// Help and options: the hub of the how-to-play pages, the control, audio
// and video settings, the credits, the narrator's videos and the playable
// intro, reached from the main menu and from the pause menu. A player whose
// saving is off can switch it on again here; the entries a player without
// a gamer cannot use, and the intro during a match, are disabled, and the
// up and down chain skips whatever is hidden or disabled.
#pragma once

#include <cstdint>

#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformServices.h"

struct FeScreenArgument;

class ScreenHelpAndOptionsHandler : public FeBaseScreenHandler
{
public:
    // The entries in navigation order.
    static constexpr uint32_t kEntryCount = 11;
    static const char* const c_apszEntries[kEntryCount];

    ScreenHelpAndOptionsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenHelpAndOptionsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnHelpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // Which entries show, and the up and down chain of the usable ones.
    void Refresh();
    bool IsWaitingForSave() const { return m_bWaitingForSave; }

private:
    bool HandleHelpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void StartIntro(uint32_t uUser);
    static void OnGameStateChanged(void* pContext);

    XPlatform::Gamer m_Gamer;
    bool m_bWaitingForSave = false;
};
