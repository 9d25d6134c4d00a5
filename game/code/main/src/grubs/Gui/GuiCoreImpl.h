// The GUI core: the roots of the item tree, the game's configuration, the
// pump and kill queues, the layout flag and the one update per logical
// step that runs them in a fixed order with the per-user passes.
//
// The per-user passes (input latching, pointer, focus, help text, input
// dispatch, cursors, bank flips), the hit registry, the chat topics and the
// screen modes are reached through hooks, which tests replace one by one.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTypeLibImpl.h"

namespace Gui
{
// What the game hands the GUI at start-up.
struct Config
{
    Vector2 screenHalfExtent = {512.0f, 288.0f};
    Vector2 guiExtent = {1024.0f, 576.0f};
    uint32_t uPointerSelectMask = 0;
    int32_t nPointerX = -1;
    int32_t nPointerY = -1;
    int32_t nUserMenu = -1;
    int32_t anNavigate[4] = {-1, -1, -1, -1}; // up, down, left, right
    int32_t nAccept = -1;
    int32_t nCancel = -1;
    // The channel that carries the pointer's own button alone (the accept
    // channel carries it with keys): its press first moves the focus to the
    // entry under the pointer, so that a click acts where it points while
    // a key acts on the focus.
    int32_t nPointerButton = -1;
    const char* pszHelpTextItem = nullptr;
    const char* apszCursors[kMaxUsers * kMaxCursors] = {}; // user-major
};

// The users' passes (GuiUserImpl.h), the screen and cursors
// (GuiScreenImpl.h) and the chat topics (GuiChatImpl.h).
void UsersInit();
void UsersDone();
void UserLatchInput(uint32_t uUser);
void UserPointerPass(uint32_t uUser);
void UserFocusPass(uint32_t uUser);
void UserHelpTextPass(uint32_t uUser);
void UserDispatchPass(uint32_t uUser);
void UsersFlipBanks();
void UserFlipBanks(uint32_t uUser);
void CursorPass(uint32_t uUser);
void ScreenSetup(const Config& config);
void ScreenRegister(BaseItemImpl* pItem, const Transform& world);
void ScreenClearHits();
void ChatReset();
void ChatUnsubscribeAll(BaseItemImpl* pItem);

// What the core calls of the users, the screen and the chat topics; tests
// replace single entries.
struct CoreHooks
{
    // Steps 6 to 11 of the update, for one user each.
    void (*pfnLatchInput)(uint32_t uUser) = &UserLatchInput;
    void (*pfnPointerPass)(uint32_t uUser) = &UserPointerPass;
    void (*pfnFocusPass)(uint32_t uUser) = &UserFocusPass;
    void (*pfnHelpTextPass)(uint32_t uUser) = &UserHelpTextPass;
    void (*pfnDispatchPass)(uint32_t uUser) = &UserDispatchPass;
    void (*pfnCursorPass)(uint32_t uUser) = &CursorPass;
    // Step 13: every user's banks flipped and the new input bank cleared.
    void (*pfnFlipBanks)() = &UsersFlipBanks;
    // Start-up: the users' records; the screen modes from the configuration.
    void (*pfnInitUsers)() = &UsersInit;
    void (*pfnSetupScreens)(const Config& config) = &ScreenSetup;
    // Shut-down: the users' input locked and their cursors freed.
    void (*pfnDoneUsers)() = &UsersDone;
    // The hit registry: an item's rectangle at its world transform; cleared
    // before each relayout.
    void (*pfnRegisterHit)(BaseItemImpl* pItem, const Transform& world) = &ScreenRegister;
    void (*pfnClearHits)() = &ScreenClearHits;
    // The chat topics: emptied at start and end; an item leaving them all.
    void (*pfnResetChat)() = &ChatReset;
    void (*pfnLeaveChatTopics)(BaseItemImpl* pItem) = &ChatUnsubscribeAll;
};
void SetCoreHooks(const CoreHooks& hooks);
const CoreHooks& GetCoreHooks();

// Empties the queues and libraries, creates the roots "GuiRoot", "GuiMain"
// and "GuiTest" and registers the built-in item kinds.
void Init(const Config& config);
void Done();
bool IsInitialised();
const Config& GetConfig();
// Pumps, kills in two passes, lays out, runs the per-user passes and lays
// out again. An update inside an update is reported and refused.
void Update();
// The per-user passes and the bank flip of one user.
void UpdateUser(uint32_t uUser);
GridItem GetMainItem();
TestItem GetTestItem();
GridItem GetRootItem();

void InvalidateLayout();
bool IsLayoutValid();

// The queues (each entry holds one reference; the item has its pending
// bit). Capacity grows to 2 x capacity + 2.
void PumpQueueAppend(BaseItemImpl* pItem);
void KillQueueAppend(BaseItemImpl* pItem);
uint32_t PumpQueueCount();
uint32_t PumpQueueCapacity();
uint32_t KillQueueCount();
BaseItemImpl* PumpQueueAt(int32_t nIndex);
BaseItemImpl* KillQueueAt(int32_t nIndex);

// The hooks as items call them.
void CoreRegisterHit(BaseItemImpl* pItem, const Transform& world);
void CoreLeaveChatTopics(BaseItemImpl* pItem);

// The built-in item kinds that exist, registered by Init and removed by
// Done; later kinds join this table.
struct BuiltInKind
{
    const char* pszName;
    TypeFactory pfnFactory;
};
const BuiltInKind* GetBuiltInKinds(uint32_t* puCount);
} // namespace Gui
