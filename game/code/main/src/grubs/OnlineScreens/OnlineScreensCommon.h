// The small parts every online screen shares: the GUI event types they
// answer, items found by name and shown, hidden, enabled or given a text,
// option buttons with their value maps, and the gamer of a GUI user.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Match/ValueMap.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformPlayers.h"

namespace Gui
{
class BaseEventImpl;
}

namespace OnlineScreens
{
// Every screen change of the online screens takes this long.
inline constexpr float kSeconds = 1.5f;

enum : int32_t
{
    kEvent_Pump = 0,
    kEvent_Killed = 2,
    kEvent_PointerA = 4,
    kEvent_PointerB = 5,
    kEvent_Focus = 7,
    kEvent_Input = 16,
    kEvent_Button = 29,
    kEvent_Back = 30,
    kEvent_Current = 31,
    kEvent_Left = 32,
    kEvent_Closing = 34,
    kEvent_Entered = 44,
};

// Visible, enabled and selectable.
inline constexpr uint32_t kUsable = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;

XPlatform::Gamer GamerOfUser(int32_t nUser);
XPlatform::Handle<XPlatform::GamerImpl> HandleOf(const XPlatform::Gamer& gamer);

// The item's flag bits: shown or hidden (bit 0), enabled or not (bit 1).
void Show(const Gui::GridItem& screen, const char* pszItem, bool bShow);
void Enable(const Gui::GridItem& screen, const char* pszItem, bool bEnable);
void SetFlags(const Gui::GridItem& screen, const char* pszItem, uint32_t uClear, uint32_t uSet);
void SetTextKey(const Gui::GridItem& screen, const char* pszItem, const char* pszKey);
void SetText(const Gui::GridItem& screen, const char* pszItem, const char* pszText);
FeMultiStateButton* Option(const Gui::GridItem& screen, const char* pszItem);
// The item an event came from is the named one.
bool IsFrom(const Gui::BaseEventImpl* pEvent, const char* pszItem);

// The value of a button's entry in its map (the fallback off the map).
template <class T>
T ValueOf(const ValueMap<T>* pMap, const FeMultiStateButton* pButton, T fallback)
{
    if (!pMap || !pButton || pButton->GetEntry() >= pMap->GetNumEntries())
        return fallback;
    return pMap->GetValue(pButton->GetEntry());
}
// The first entry with the value; one no entry holds is reported and gives
// entry 0.
template <class T>
uint32_t EntryOf(const ValueMap<T>* pMap, T value)
{
    for (uint32_t u = 0; pMap && u < pMap->GetNumEntries(); ++u)
        if (pMap->GetValue(u) == value)
            return u;
    QOR_CHECK(false, "false");
    return 0;
}
} // namespace OnlineScreens
