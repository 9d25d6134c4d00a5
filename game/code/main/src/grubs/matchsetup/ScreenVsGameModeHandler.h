// The game mode screen, the step before the versus set-up: the player picks
// deathmatch, forts or classic. The pick fixes the match's round type and
// makes the type's first listed scheme the match's scheme; the button's own
// layout target then takes the player on to the set-up. A type the scheme
// manager lists no scheme for cannot be picked.
#pragma once

#include <cstdint>

#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenVsGameModeHandler : public FeBaseScreenHandler
{
public:
    struct Mode
    {
        const char* pszButton;
        eRoundType eType;
    };
    // Racing is never offered.
    static constexpr uint32_t kModeCount = 3;
    static const Mode c_aModes[kModeCount];

    ScreenVsGameModeHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenVsGameModeHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
};
