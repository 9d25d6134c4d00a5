// The item names of the debriefing screens, hashed once at compile time,
// and the small item operations they share: finding a child, showing,
// texts, colours and the enabled state of buttons. A child found of the
// wrong kind is reported and skipped.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "xbase/XDebug.h"

namespace RoundEndItems
{
// An item is found by the hash of its string alone. A constant can be renamed freely, but its
// string has to match the item's name in the GUI data, or lookups return null.
inline constexpr Gui::Hash kScreen("ScreenRoundMatchResults");
inline constexpr Gui::Hash kContinue("Continue");
inline constexpr Gui::Hash kRetry("Retry");
inline constexpr Gui::Hash kTextHeaderLeft("TextHeaderLeft");
inline constexpr Gui::Hash kTextHeaderCentre("TextHeaderCentre");
inline constexpr Gui::Hash kTextHeaderRight("TextHeaderRight");
inline constexpr Gui::Hash kTabArrowLeft("TabArrowLeft");
inline constexpr Gui::Hash kTabArrowRight("TabArrowRight");
inline constexpr Gui::Hash kPlayerArrowLeft("PlayerArrowLeft");
inline constexpr Gui::Hash kPlayerArrowRight("PlayerArrowRight");
inline constexpr Gui::Hash kPlayerSelect("PlayerSelect");
inline constexpr Gui::Hash kPlayerList("PlayerList");
inline constexpr Gui::Hash kOverallList("OverallList");
inline constexpr Gui::Hash kScrollUp("ScrollUp");
inline constexpr Gui::Hash kScrollDownOverall("ScrollDownOverall");
inline constexpr Gui::Hash kScrollDownPlayer("ScrollDownPlayer");
inline constexpr Gui::Hash kTitle("Title");
inline constexpr Gui::Hash kVictoryHeader("VictoryHeader");
// Numbered names start at 1 while the arrays start at 0, so slot 0 is "Plinth1" and
// kPlayerNames[0] is "PlayerName1".
inline constexpr Gui::Hash kPlinths[4] = {Gui::Hash("Plinth1"), Gui::Hash("Plinth2"), Gui::Hash("Plinth3"),
                                          Gui::Hash("Plinth4")};
inline constexpr Gui::Hash kPlayerNames[4] = {Gui::Hash("PlayerName1"), Gui::Hash("PlayerName2"),
                                              Gui::Hash("PlayerName3"), Gui::Hash("PlayerName4")};
inline constexpr Gui::Hash kPlinthPlayer("PlinthPlayer");
inline constexpr Gui::Hash kPlinth("Plinth");
inline constexpr Gui::Hash kGrubMesh("GrubMesh");
// SetUpPlinth walks these three with a fixed bound of 3, so the array and that loop have to change
// together.
inline constexpr Gui::Hash kWins[3] = {Gui::Hash("Win1"), Gui::Hash("Win2"), Gui::Hash("Win3")};
inline constexpr Gui::Hash kTextName("TextName");
inline constexpr Gui::Hash kTextMedal("TextMedal");
inline constexpr Gui::Hash kMedalEmpty("MedalEmpty");
inline constexpr Gui::Hash kBestTime("BestTime");
inline constexpr Gui::Hash kTextDescriptivePoints("TextDescriptivePoints");
inline constexpr Gui::Hash kTextValueXP("TextValueXP");
inline constexpr Gui::Hash kButtonLB("ButtonLB");
inline constexpr Gui::Hash kButtonRB("ButtonRB");
// The constant's name and the item's name differ here; the string is what counts.
inline constexpr Gui::Hash kOverallBoxRS("OverallBoxXBOXRS");
inline constexpr Gui::Hash kPlayerBoxRS("PlayerBoxXBOXRS");
inline constexpr Gui::Hash kTextDescriptive("TextDescriptive");
inline constexpr Gui::Hash kDescription("description");
inline constexpr Gui::Hash kDescription2("description2");
inline constexpr Gui::Hash kValue("value");
// Unlike the plinths and names, the entries count from 0, so the index equals the number in the
// name. There are as many as RoundEndScreenWithTally::kPlayerRows.
inline constexpr Gui::Hash kEntries[10] = {Gui::Hash("Entry0"), Gui::Hash("Entry1"), Gui::Hash("Entry2"),
                                           Gui::Hash("Entry3"), Gui::Hash("Entry4"), Gui::Hash("Entry5"),
                                           Gui::Hash("Entry6"), Gui::Hash("Entry7"), Gui::Hash("Entry8"),
                                           Gui::Hash("Entry9")};
// The buttons whose caption ("<button>.TextDescriptive") is hidden.
struct Caption
{
    Gui::Hash button;
};
// The size is written out, so an eighth button does not compile until the 7 is raised.
inline constexpr Caption kCaptions[7] = {{kPlayerArrowLeft}, {kPlayerArrowRight}, {kTabArrowLeft},
                                         {kTabArrowRight},   {kScrollUp},         {kScrollDownPlayer},
                                         {kScrollDownOverall}};

// A null parent, or one that is not a list, gives null without a report. Lookups can therefore be
// nested, as in Child(Child(pItem, a), b), with one test at the end.
inline Gui::BaseItemImpl* Child(Gui::BaseItemImpl* pParent, Gui::Hash name)
{
    // The kind is tested before the cast because static_cast checks nothing itself.
    if (!pParent || !pParent->IsKindOf(Gui::ListItemImpl::g_TypeId))
        return nullptr;
    return static_cast<Gui::ListItemImpl*>(pParent)->FindChild(name);
}

// Null passes through quietly, since a missing item is allowed; an item of another kind is
// reported and then treated as missing. T needs a g_TypeId.
template <class T> T* As(Gui::BaseItemImpl* pItem)
{
    if (!pItem)
        return nullptr;
    // The check's own result decides the return, so the macro has to yield the tested condition
    // and not merely report it.
    if (!QOR_CHECK(pItem->IsKindOf(T::g_TypeId), "(Item == 0) || Item->IsKindOf(type::g_TypeId)"))
        return nullptr;
    return static_cast<T*>(pItem);
}

// A null result means either no such child or one of the wrong kind; only the latter is reported.
template <class T> T* ChildAs(Gui::BaseItemImpl* pParent, Gui::Hash name)
{
    return As<T>(Child(pParent, name));
}

inline void SetShown(Gui::BaseItemImpl* pItem, bool bShown)
{
    // ModifyFlags takes the bits to clear first and the bits to set second. Hiding is (Visible, 0)
    // and showing is (0, Visible); swapping the arguments would invert the effect.
    if (pItem)
        pItem->ModifyFlags(bShown ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShown ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

inline bool IsShown(const Gui::BaseItemImpl* pItem)
{
    // Only the item's own flag is read, so an item under a hidden parent can still count as shown.
    // Null counts as hidden.
    return pItem && pItem->AreAnyFlags(Gui::kBaseFlag_Visible);
}

// Text and flow items take texts.
inline void SetItemText(Gui::BaseItemImpl* pItem, const Gui::Text& text)
{
    if (!pItem)
        return;
    // The two kinds are tried in turn, each through its own SetText. An item of another kind is
    // left as it is, without a report.
    if (pItem->IsKindOf(Gui::TextItemImpl::g_TypeId))
        static_cast<Gui::TextItemImpl*>(pItem)->SetText(text);
    else if (pItem->IsKindOf(Gui::FlowItemImpl::g_TypeId))
        static_cast<Gui::FlowItemImpl*>(pItem)->SetText(text);
}

// The counterpart of SetItemText for the same two kinds; null or another kind gives a default
// Text.
inline Gui::Text ItemText(Gui::BaseItemImpl* pItem)
{
    if (pItem && pItem->IsKindOf(Gui::TextItemImpl::g_TypeId))
        return static_cast<Gui::TextItemImpl*>(pItem)->GetText();
    if (pItem && pItem->IsKindOf(Gui::FlowItemImpl::g_TypeId))
        return static_cast<Gui::FlowItemImpl*>(pItem)->GetText();
    return Gui::Text();
}

// Colours go to text items only. A flow item takes a text above but keeps its colour here.
inline void SetItemColour(Gui::BaseItemImpl* pItem, const Gui::Colour& colour)
{
    if (pItem && pItem->IsKindOf(Gui::TextItemImpl::g_TypeId))
        static_cast<Gui::TextItemImpl*>(pItem)->SetColour(colour);
}

inline void SetItemColours(Gui::BaseItemImpl* pItem, const Gui::Colour& top, const Gui::Colour& bottom)
{
    if (pItem && pItem->IsKindOf(Gui::TextItemImpl::g_TypeId))
        static_cast<Gui::TextItemImpl*>(pItem)->SetColours(top, bottom);
}

// A button's enabled state: it takes the focus and clicks, and looks it.
inline void EnableButton(Gui::BaseItemImpl* pItem, bool bEnabled)
{
    if (!pItem)
        return;
    // The flag is changed on an item of whatever kind, in the same clear-then-set order as
    // SetShown. The look exists only on FeButtonItemImpl, hence the kind test before the second
    // step.
    pItem->ModifyFlags(bEnabled ? 0u : uint32_t(Gui::kBaseFlag_Active), bEnabled ? uint32_t(Gui::kBaseFlag_Active) : 0u);
    if (pItem->IsKindOf(FeButtonItemImpl::g_TypeId))
        static_cast<FeButtonItemImpl*>(pItem)->SetLookEnabled(bEnabled);
}

// The language text of a key (empty without one).
inline Gui::Text KeyText(const char* pszKey)
{
    // The key is hashed at run time, so it can come from a condition or a table, as in
    // ShowCampaignMedal.
    Gui::Text text;
    text.SetFromTextId(Gui::Hash::Of(pszKey));
    return text;
}
} // namespace RoundEndItems
