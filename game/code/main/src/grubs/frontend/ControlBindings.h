// The rules by which the controls screen reads and edits a player's binder
// datum: a channel's binding as text, which datums a capture changes, how
// a captured key, button or stick is written, how other channels that used
// the same input are emptied or marked, reset to the defaults, and which
// bindings stop the player from leaving.
//
// A binder is one child per channel, each a mapper tree: "Get" (children
// "Source", "Action"), "Map" ("Imin", "Imax", "Omin", "Omax", then the
// nested mapper) or "Xor" (two nested mappers). A binder from a save is
// outside data: every walk checks types and children and treats what it
// cannot read as no binding, and default channels are paired by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Script
{
class Datum;
}

namespace ControlBindings
{
// The two device kinds of the controls screen.
inline constexpr const char* kKeyboard = "Keyboard";
inline constexpr const char* kGamePad = "GamePad";
// A pad binding whose input another channel took.
inline constexpr const char* kDuplicate = "DUPLICATE";

enum MapperType
{
    kMapper_Get,
    kMapper_Map,
    kMapper_Xor,
    kMapper_Invalid,
};
// The mapper's type; another value is reported ("Controls screen failure,
// invalid mapper type") and read as invalid.
MapperType TypeOf(const Script::Datum* pMapper);
bool IsAnalogAxis(const char* pszAction);

// Appends the mapper's binding text for the device to text; true when it
// appended. key carries a stick's text id from its "Get" up to its "Map".
bool DescribeMapper(const Script::Datum* pMapper, const char* pszDevice, std::string* pText, std::string* pKey,
                    bool* pbNoControl, bool* pbAxisPending);
// The channel's whole text and whether it shows "no control".
std::string DescribeChannel(const Script::Datum* pChannel, const char* pszDevice, bool* pbNoControl);

bool HasDeviceMap(const Script::Datum* pMapper, const char* pszDevice);
Script::Datum* FindMapByInputRange(const Script::Datum* pMapper, float fMin, float fMax);
bool UsesAxis(const Script::Datum* pMapper, const char* pszDevice);
Script::Datum* FindActionByOutputRange(const Script::Datum* pMapper, const char* pszDevice, float fMin, float fMax);
Script::Datum* FindDeviceAction(const Script::Datum* pMapper, const char* pszDevice);
// Dotted child paths from the channel to the first "Map" found; empty when
// there is none.
std::string PathToMapByInputRange(const Script::Datum* pChannel, float fMin, float fMax);
std::string PathToMapByOutputRange(const Script::Datum* pChannel, float fMin, float fMax);
std::string PathToAxisMap(const Script::Datum* pChannel, const char* pszDevice);

// Empties (keyboard) or marks (pad) the channel's uses of the action that
// conflict with the new input range.
void MarkConflicts(Script::Datum* pMapper, const char* pszAction, float fNewMin, float fNewMax, const char* pszDevice);
// Swaps the two datums' values when the first is not 0.
void NormaliseOutputRange(Script::Datum* pA, Script::Datum* pB);
// The device's actions and their maps' ranges copied from the default.
bool CopyDeviceActions(Script::Datum* pWorking, const Script::Datum* pDefault, const char* pszDevice);
// A binding that blocks leaving: an empty key or a "DUPLICATE" pad input.
bool HasInvalidBinding(const Script::Datum* pMapper, const char* pszDevice);
// The device's actions that differ from the default's (and are set).
void CollectChangedActions(const char* pszDevice, const Script::Datum* pWorking, const Script::Datum* pDefault,
                           std::vector<std::string>* pList);

// What hides channels and lets channels share inputs (ControlRemap.txt);
// without the file both lists are empty.
class RemapRules
{
public:
    explicit RemapRules(const Script::Datum* pRoot) : m_pRoot(pRoot) {}
    bool IsRemappable(const char* pszChannel, const char* pszDevice) const;
    // The first "ControlActionShareable" group naming the channel, or null.
    const Script::Datum* FindShareGroup(const char* pszChannel) const;

private:
    const Script::Datum* m_pRoot;
};

// One edit of a channel: chosen when its row is activated, fed captured
// inputs until it is done.
struct Capture
{
    uint32_t uKind = 0; // 0 nothing (or done), 1 to 6
    Script::Datum* apPending[3] = {};
    std::string first; // the first input of a two-step capture
};
enum CaptureResult
{
    kCapture_Done,
    kCapture_Again,    // a second input is wanted
    kCapture_Rejected, // nothing changed; the same step again
};
// The kind and pending datums for the working channel; the pad's come from
// the default channel of the same name (null: kind 0).
void BeginCapture(Script::Datum* pWorking, const Script::Datum* pDefault, const char* pszDevice, Capture* pCapture);
// Writes the captured action and value, clearing conflicts first in every
// remappable channel of the binder outside the edited channel's share
// group.
CaptureResult ApplyCapture(Script::Datum* pBinder, Script::Datum* pChannel, const RemapRules& rules,
                           const char* pszDevice, const char* pszAction, float fValue, Capture* pCapture);
// Every channel's device actions and ranges from the default binder's
// channel of the same name.
void ResetToDefaults(Script::Datum* pBinder, const Script::Datum* pDefaultBinder, const char* pszDevice);
} // namespace ControlBindings
