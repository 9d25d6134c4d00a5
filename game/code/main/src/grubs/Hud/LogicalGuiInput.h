// The logical GUI input: routes the player's input events during a match to
// the game objects that want them now. Objects define named links once (a
// callback and its user data, keyed by owner id and name) and attach them to
// or detach them from one of eleven channels while they are active: the
// equipped gadget on channel 5, the aim, fuse-time, target and grub-select
// helpers on 6 to 9, and so on.
//
// An input event is offered to the channels from the innermost node of the
// match outwards (payload 10; gadget 9, 8, 7, 6, 5; grub 4; grub manager 3;
// turn 1; camera 2; game 0), and within a channel to its links from the last
// attached to the first, until one callback handles it. Once per logical
// step every channel but the camera's gets a poll event (kind -1). The
// channel contents (enabled flag and link keys) are part of the match
// snapshot. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/PropertyInput.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;
namespace Gui
{
class BaseItemImpl;
}

namespace LogicalGuiInput
{
constexpr uint32_t kChannel_Count = 11;
constexpr uint32_t kChannel_LinkLimit = 16;
// The grub manager's channel, the game controls: no links, the user mask
// of the turn's player, and the weapon panel's screen under its node.
constexpr uint32_t kChannel_GameControls = 3;
// The nodes of the match's GUI chain, outermost first: game, camera
// manager, turn, grub manager, grub, gadget, payload.
constexpr uint32_t kNode_Count = 7;
// No GUI user: the poll and detach events pass every user mask.
constexpr uint32_t kNoUser = 0xFFFFFFFFu;

// Answers whether the event was handled (which ends its walk).
typedef bool (*LinkCallback)(void* pUserData, const PropertyInputEvent& rEvent);

// The link name's hash: h = 5381, then h = h * 33 XOR each byte.
uint32_t HashName(const char* pszName);
// The next owner id of the global counter (the new value). The counter
// starts again once the last defined link is undefined.
uint32_t NewOwnerId();

// A key defined twice is reported ("g_Links.Search(Key, 0) ==
// Linker::kResult_KeyNotFound") and keeps its first definition.
bool DefineLink(const char* pszName, uint32_t Owner, LinkCallback pfnCallback, void* pUserData);
// Forgets a defined link (its owner is going away), detaching it first from
// every channel that holds it (each entry gets its detach event, as from
// DetachLink). Forgetting the last link starts the owner ids again; a link
// not defined is no change.
void UndefineLink(const char* pszName, uint32_t Owner);
bool IsLinkDefined(const char* pszName, uint32_t Owner);
// Appends the link to the channel and enables the channel. An undefined link
// is reported ("Result == Linker::kResult_Success") and not attached; a
// channel already holding 16 links is reported ("Size < 16") and keeps its
// 16. A channel index of 11 or more is reported and ignored.
bool AttachLink(const char* pszName, uint32_t Channel, uint32_t Owner);
// Removes the channel's entry of that owner and name after one call of its
// callback with an event of kind -2; nothing when it is not attached.
void DetachLink(const char* pszName, uint32_t Channel, uint32_t Owner);
uint32_t GetLinkCount(uint32_t Channel);
bool IsAttached(const char* pszName, uint32_t Channel, uint32_t Owner);

void Enable(uint32_t Channel);
void Disable(uint32_t Channel);
bool IsEnabled(uint32_t Channel);
// The GUI users whose events the channel takes (bit n: user n); all by
// default. A mask of 256 or more is reported and ignored.
void SetUserMask(uint32_t Channel, uint32_t UserMask);

uint32_t GetUserMask(uint32_t Channel);

// The round's chain of GUI input nodes: every channel's item killed, every
// channel disabled and emptied (the user masks stay: the turn flow sets
// them), then seven "BlankScreen" items chained from the GUI's main item,
// each named after its node, focusable with its focus passing on to its
// last active child, its handler offering the GUI's input events to the
// node's channels. The gadget and payload nodes start disabled. Without a
// main item no node is built.
//
// The match input comes only this way: the GUI's update in the logical step
// hands a player's input events to the player's focus, which for the turn's
// player (the only user in the grub manager's mask) is the innermost node
// that takes input; what no link of a node takes climbs to its parent.
void BuildNodes();
// The node's item (null before the build or past the last node).
Gui::BaseItemImpl* GetNodeItem(uint32_t Node);
// The item of the node offering the channel.
Gui::BaseItemImpl* GetChannelItem(uint32_t Channel);
// A GUI item made a child of the channel's node, or removed from it.
void AddChild(uint32_t Channel, Gui::BaseItemImpl* pItem);
void RemoveChild(uint32_t Channel, Gui::BaseItemImpl* pItem);

// Offers an event of a GUI user (kNoUser for none) to the channels in node
// order; true when a link handled it.
bool Dispatch(const PropertyInputEvent& rEvent, uint32_t User);
// Offers the event to one channel only.
bool DispatchToChannel(uint32_t Channel, const PropertyInputEvent& rEvent, uint32_t User);
// Once per logical step, before the GUI's update hands out the step's input
// events: the poll event to every channel but 2, only when the step differs
// from the last one pumped.
void Pump(uint32_t Step);

// The node items released, every channel disabled and emptied, every
// link forgotten, the owner
// ids counted from the start again.
void Reset();

// For each channel: enabled (u8), link count (u32), each link's key (u64,
// owner low, name hash high). A read resolves every key again; a key not
// defined, or a count above the limit, fails the read with E_FAIL and leaves
// the channels as they were.
HRESULT Write(StreamWriter& rWriter);
HRESULT Read(StreamReader& rReader);
} // namespace LogicalGuiInput
