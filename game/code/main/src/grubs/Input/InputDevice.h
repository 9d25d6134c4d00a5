// A description of one kind of input device: its name and its actions (name
// and 32-bit code). The action index is the position in the list; sources
// keep one value per action in the same order.
//
// Names compare without regard to case. A device is described by a datum
// named after it with one child per action (child name = action name,
// child value = code). Datum names must be identifiers, so descriptions
// whose action names are not ("1", "=", "MsVolume-" on the keyboard) are
// built from a table instead; both give the same device.
#pragma once

#include <cstdint>
#include <vector>

#include "script/ScriptToken.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"

namespace Script
{
class Datum;
}

class InputDevice : public QorAutoObject
{
public:
    struct Action
    {
        Script::Token m_Name;
        uint32_t m_Code;
    };
    struct ActionDef
    {
        const char* pszName;
        uint32_t uCode;
    };

    // From a datum: a child whose value is not an unsigned number is
    // reported ("XSUCCEEDED(Result)") and left out, as is a second action
    // with a code already taken.
    explicit InputDevice(const Script::Datum* pDatum);
    InputDevice(const char* pszName, const ActionDef* pDefs, uint32_t uCount);

    const Script::Token& GetName() const { return m_Name; }
    uint32_t GetActionCount() const { return static_cast<uint32_t>(m_Actions.size()); }
    // The action's name and code; an index outside is reported and gives
    // the empty name and 0.
    const Script::Token& GetActionName(uint32_t uIndex) const;
    uint32_t GetActionCode(uint32_t uIndex) const;

    // The index of the action of that name (without regard to case), or
    // E_FAIL.
    int32_t FindActionIndex(const char* pszName) const;
    // The code of the action of that name, or E_FAIL (the code unchanged).
    HRESULT FindAction(const char* pszName, uint32_t* puCode) const;
    // The index of the action with that code, or E_FAIL.
    int32_t FindActionByCode(uint32_t uCode) const;

private:
    void AddAction(const Script::Token& name, uint32_t uCode);

    Script::Token m_Name;
    std::vector<Action> m_Actions;
};

// The built-in descriptions.
namespace InputDevices
{
// "Keyboard": 118 keys by their scan codes (set 1, 0x80 added for the
// extended keys), named as on a United Kingdom layout.
QorPtr<InputDevice> MakeKeyboard();
// "Mouse": the two motions, the wheel and three buttons.
QorPtr<InputDevice> MakeMouse();
// "GamePad": buttons 0x80000000 + the engine's button number, axes the
// engine's axis number, the d-pad 0x80000020 to 0x80000023.
QorPtr<InputDevice> MakeGamePad();
// "Pointer": HUD, GUI and world positions and the step's delta.
QorPtr<InputDevice> MakePointer();
// A device from a table through its datum form (every name an identifier).
QorPtr<InputDevice> MakeFromTable(const char* pszName, const InputDevice::ActionDef* pDefs, uint32_t uCount);
} // namespace InputDevices
