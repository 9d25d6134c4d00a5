/*
 * Turns a press on one of the mode buttons into a round type and that type's first scheme, both
 * stored in UserMatchParameters. One table of button names and round types drives the enabling on
 * entry and the lookup on a press. Events reach the handler through a static function that
 * recovers it from the item's user data.
 */
#include "grubs/matchsetup/ScreenVsGameModeHandler.h"

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/PlayerData/UserMatchParameters.h"

// The names must match the layout's item names, since buttons are found and recognised by them
// alone; "Reduz" selects kRoundType_Forts.
const ScreenVsGameModeHandler::Mode ScreenVsGameModeHandler::c_aModes[kModeCount] = {
    {"Deathmatch", kRoundType_DeathMatch}, {"Reduz", kRoundType_Forts}, {"Classic", kRoundType_Classic}};

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
} // namespace

ScreenVsGameModeHandler::ScreenVsGameModeHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenVsGameModeHandler::OnModeEvent);
}

// The base kills the screen's item.
ScreenVsGameModeHandler::~ScreenVsGameModeHandler() = default;

FeBaseScreenHandler* ScreenVsGameModeHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                     const FeScreenArgument&)
{
    return new ScreenVsGameModeHandler(parent, screenId);
}

bool ScreenVsGameModeHandler::OnModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // A null item, or user data of another handler class, ends as a null pointer and the event is
    // answered with false.
    auto* pHandler = pItem ? dynamic_cast<ScreenVsGameModeHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleModeEvent(pItem, pEvent);
}

void ScreenVsGameModeHandler::OnEnter()
{
    // A type without a scheme would start the set-up with none.
    for (const Mode& mode : c_aModes)
    {
        Gui::BaseItem button = m_Screen.FindItem(mode.pszButton);
        if (!button.IsValid())
            continue;
        const bool bAny = SchemeMan::GetNumSchemes(mode.eType) > 0;
        // The first argument clears flags, the second sets them: with 0 schemes the call is
        // (Active, 0), otherwise (0, Active).
        button->ModifyFlags(bAny ? 0u : Gui::kBaseFlag_Active, bAny ? Gui::kBaseFlag_Active : 0u);
    }
}

bool ScreenVsGameModeHandler::HandleModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_ButtonActivated)
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (const Mode& mode : c_aModes)
                if (pFrom->GetName() == Gui::Hash(mode.pszButton))
                {
                    UserMatchParameters::SetRoundType(mode.eType);
                    // Index 0 needs at least one scheme of this type, the condition OnEnter used
                    // to activate the button.
                    UserMatchParameters::SetScheme(SchemeMan::GetScheme(mode.eType, 0));
                    // Not consumed: the button's layout target moves on.
                    return false;
                }
    // Other event types, and presses on items outside the table, get the general handling.
    return HandleEvent(pItem, pEvent);
}
