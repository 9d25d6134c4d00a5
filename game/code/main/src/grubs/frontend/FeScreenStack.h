// The screen stack: every menu change of the front end goes through one
// stack of at most 32 screens, bottom first; the top one is shown and
// driven. Pushes, returns and replacements never happen at once: each
// starts a transition (FeTransitions.h) while the user interface is
// locked, and only its end kills the screens that were left and unlocks.
// The stack never deletes a handler: a screen's item owns its handler and
// the stack only kills items. Dialogs (forms with their overlay flag) cover
// the screen directly below them, which stays visible, darkened.
//
// The same unit keeps the front end's navigation channels.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiHash.h"

class FeBaseScreenHandler;

inline constexpr int32_t kMaxScreenDepth = 32;

// What the stack asks of the screens' side and the scenery: filled by the
// front end's unit, by tests with fakes. An empty field takes the failure
// path: no screen, change type 8, no background step.
struct FeStackLinks
{
    // A new handler whose construction made the screen's item under the
    // parent; null when the screen cannot be made.
    FeBaseScreenHandler* (*pfnCreateHandler)(const Gui::Object& parent, Gui::Hash name) = nullptr;
    // The form's overlay (dialog) flag.
    bool (*pfnIsDialog)(const Gui::BaseItemImpl* pScreen) = nullptr;
    // Whether the form names a background (its contents).
    bool (*pfnHasBackground)(const Gui::BaseItemImpl* pScreen) = nullptr;
    // The background takes the form's background name and placement for
    // the user.
    void (*pfnApplyBackground)(const Gui::BaseItemImpl* pScreen, uint32_t uUser) = nullptr;
    // The background moves to the form's placement over the time.
    void (*pfnMoveBackground)(const Gui::BaseItemImpl* pScreen, float fMs) = nullptr;
    // The background layer fades to black (cover) or back (clear) over the
    // time and counts the time down in its update.
    void (*pfnFadeBackground)(bool bCover, float fMs) = nullptr;
    // The background follows the camera's flight for the time.
    void (*pfnTrackBackground)(float fMs) = nullptr;
    bool (*pfnIsBackgroundUpdating)() = nullptr;
    // The background lets go of its scene objects (the front end hidden) and
    // builds them again (shown).
    void (*pfnReleaseBackground)() = nullptr;
    void (*pfnRebuildBackground)() = nullptr;
    // The kind of view change between two screens (Gui items, either null).
    int32_t (*pfnGetTransitionKind)(const Gui::BaseItemImpl* pOut, const Gui::BaseItemImpl* pIn) = nullptr;
    // The title screen's handler restores its scenery; false when there is
    // no title handler.
    bool (*pfnRestoreTitleScenery)() = nullptr;
};
void FeSetStackLinks(const FeStackLinks& links);
const FeStackLinks& FeGetStackLinks();

// Transitions. Durations are seconds; the user is a GUI user (0 to 4).
// To the named screen: null when it is the top already; back to it when it
// is on the stack, else created as a sibling of the top screen and pushed
// (its handler has run OnEnter when this returns).
FeBaseScreenHandler* FeGotoScreen(Gui::Hash name, float fSeconds, uint32_t uUser);
// Back one screen (nothing with fewer than two).
void FePopScreen(float fSeconds, uint32_t uUser);
// Pushes an item and a handler the caller made (no event 44).
void FePushScreenWithHandler(Gui::BaseItemImpl* pItem, FeBaseScreenHandler* pHandler, float fSeconds,
                             uint32_t uUser);
// Everything above the base replaced by the online hub with the lobby on top.
void FeGotoOnlineLobby(uint32_t uUser);
bool FeIsTransitioning();
// The running transition's update (33.0 each logical step).
void FeUpdateTransition(float fMs);

// Building blocks.
void FeSetBaseScreen(const Gui::Object& parent, Gui::Hash name);
FeBaseScreenHandler* FePushScreen(const Gui::Object& parent, Gui::Hash name);
FeBaseScreenHandler* FeReturnToDepth(int32_t nDepth);
// The parent's child of that name with the handler on top at once: no
// transition, no lock, no event (the in-game menu's pause screen, the
// pop-ups).
void FeAddScreen(const Gui::ListItem& parent, Gui::Hash name, FeBaseScreenHandler* pHandler = nullptr);
// Drops the top entry when it is that screen (its owner kills the item).
void FeRemoveTopScreen(Gui::Hash name);
void FeKillScreensAbove(Gui::Hash name);
void FeKillScreens(int32_t nCount);
void FeClearScreens();
void FeResetScreens();
void FeHideScreens(const Gui::BaseItemImpl* pParent);
void FeRestoreScreens(const Gui::BaseItemImpl* pParent);

// Queries.
int32_t FeGetStackDepth();
int32_t FeFindScreenIndex(Gui::Hash name);
Gui::BaseItem FeFindScreen(Gui::Hash name);
Gui::Hash FeGetTopScreenName();
bool FeIsScreenAt(int32_t nIndex, Gui::Hash name);
Gui::BaseItemImpl* FeGetScreenItem(int32_t nIndex);
FeBaseScreenHandler* FeGetScreenHandler(int32_t nIndex);
// The transition's change type, user and length (ms).
int32_t FeGetTransitionType();
int32_t FeGetTransitionUser();
float FeGetTransitionTime();

// The navigation channels (-1 when the input system has no such channel).
void FeInitNavigationChannels();
// The same through another lookup of channels by name (tests).
void FeInitNavigationChannels(int32_t (*pfnFind)(const char* pszChannel));
int32_t FeNavigateUpChannel();
int32_t FeNavigateDownChannel();
int32_t FeNavigateLeftChannel();
int32_t FeNavigateRightChannel();
int32_t FeNextChannel();
int32_t FePriorChannel();
int32_t FeNavigatePageUpChannel();
int32_t FeNavigatePageDownChannel();
int32_t FeNavigateScrollUpChannel();
int32_t FeNavigateScrollDownChannel();
int32_t FeFireChannel();
int32_t FeSelectChannel();
int32_t FeCancelChannel();
