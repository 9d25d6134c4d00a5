// The GUI users: up to five players on one screen, each with the values of
// the 83 logical input channels, their press states with hysteresis, a
// pointer, a hover item and a focus item. Every update latches the input,
// follows the pointer, keeps the focus on the lists' selections, shows the
// focus item's help text and dispatches the channel changes to the focus
// item as input events, with key repeat on the navigation channels.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Gui
{
inline constexpr int32_t kCoreInput_Limit = 83;

// The channel values the user manager hands in every step (a channel not
// written in a step reads 0).
void SetInput(uint32_t uUser, int32_t nChannel, float fValue);
// The value handed in for the coming (or running) update; the state of the
// latest latch.
float GetInput(uint32_t uUser, int32_t nChannel);
int32_t GetInputState(uint32_t uUser, int32_t nChannel);
bool IsInputHeld(uint32_t uUser, int32_t nChannel);
// An analogue channel never presses, releases, clicks or is held.
void SetAnalogChannel(int32_t nChannel);

// Counted: input is dispatched while the lock count is 0 or less; the
// first lock ends the user's input.
void LockUserInput(uint32_t uUser, bool bLock);
void LockInputAllUsers(bool bLock);
bool IsUserInputLocked(uint32_t uUser);
// Counted: a user is enabled while its disable count is 0 or less; the
// first disable takes an input lock, the last enable gives it back.
void EnableUser(uint32_t uUser, bool bEnable);
bool IsUserEnabled(uint32_t uUser);
void EnableUserPointer(uint32_t uUser, bool bEnable);
bool IsUserPointerActive(uint32_t uUser);
// The front end's pointer mode for the user: its cursor shows only then.
void SetUserPointerEnabled(uint32_t uUser, bool bEnabled);
bool IsUserPointerEnabled(uint32_t uUser);

// Moves the focus (nothing while the focus holds it, for an item the user
// cannot focus, or for the focus itself); the lists on the way to the new
// focus select it for the user, so that the next update keeps it.
void SetUserFocus(uint32_t uUser, BaseItemImpl* pItem);
BaseItemImpl* GetUserFocusImpl(uint32_t uUser);
BaseItemImpl* GetUserHoverImpl(uint32_t uUser);
BaseItem GetUserFocus(uint32_t uUser);
BaseItem GetUserHover(uint32_t uUser);
BaseItemImpl* GetUserHelpTextItem(uint32_t uUser);
Vector2 GetUserPointer(uint32_t uUser);
// The item the user's focus goes to under pItem (null for none).
BaseItemImpl* FocusCandidate(BaseItemImpl* pItem, uint32_t uUser);
// Ends every active channel at the focus item (event 14) and holds the
// channels until they are released.
void CoreImplEndInput(uint32_t uUser);

// The user's part of a data snapshot: counts, both banks of every channel,
// the hover and focus items by their name paths. A path that does not
// resolve, or is longer than the tree is deep, fails the load.
HRESULT SaveUserState(uint32_t uUser, StreamWriter& rWriter);
HRESULT LoadUserState(uint32_t uUser, StreamReader& rReader);

// The core's per-user passes and start and end (installed in CoreHooks).
void UsersInit();
void UsersDone();
void UserLatchInput(uint32_t uUser);
void UserPointerPass(uint32_t uUser);
void UserFocusPass(uint32_t uUser);
void UserHelpTextPass(uint32_t uUser);
void UserDispatchPass(uint32_t uUser);
void UsersFlipBanks();
void UserFlipBanks(uint32_t uUser);
} // namespace Gui
