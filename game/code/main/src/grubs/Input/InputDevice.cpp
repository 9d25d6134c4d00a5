/*
 * Keeps a device's actions as an ordered list of names and codes, and finds an action by index,
 * name or code. The list is filled from a script datum or from a table, in both cases through
 * AddAction, which refuses a code already present. The factories at the end build the standard
 * devices: mouse, pad and pointer tables are first turned into a datum, while the keyboard's goes
 * straight to the table constructor. Searches by name or code report a miss as a negative value.
 */
#include "grubs/Input/InputDevice.h"

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

InputDevice::InputDevice(const Script::Datum* pDatum)
{
    // Without a datum the device stays unnamed and has no actions.
    if (!QOR_CHECK(pDatum, "pDatum"))
        return;
    m_Name = pDatum->GetName();
    const int32_t nCount = pDatum->GetCount();
    m_Actions.reserve(static_cast<size_t>(nCount));
    for (int32_t i = 0; i < nCount; ++i)
    {
        const Script::Datum* pChild = pDatum->GetChild(i);
        uint32_t uCode = 0;
        const HRESULT Result = Script::ToUnsignedValue(pChild, &uCode);
        // A child whose value does not convert is skipped and the rest still load, so later
        // actions get a lower index than their child had in the datum.
        if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
            continue;
        AddAction(pChild->GetName(), uCode);
    }
}

InputDevice::InputDevice(const char* pszName, const ActionDef* pDefs, uint32_t uCount)
{
    m_Name.AssignText(pszName, Script::kToken_String);
    m_Actions.reserve(uCount);
    // A null table gives a named device without actions, whatever uCount says.
    for (uint32_t i = 0; pDefs && i < uCount; ++i)
    {
        Script::Token name;
        name.AssignText(pDefs[i].pszName, Script::kToken_String);
        AddAction(name, pDefs[i].uCode);
    }
}

void InputDevice::AddAction(const Script::Token& name, uint32_t uCode)
{
    // Codes identify actions in feeders' messages and in saves: a second
    // action with the same code could never be reached.
    if (!QOR_CHECK(FindActionByCode(uCode) < 0, "m_Head[i].m_Code != m_Head[j].m_Code"))
        return;
    // Only codes are kept unique. Two actions may share a name, and FindActionIndex then returns
    // the one added first.
    m_Actions.push_back({name, uCode});
}

const Script::Token& InputDevice::GetActionName(uint32_t uIndex) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const Script::Token s_Empty;
    if (!QOR_CHECK(uIndex < m_Actions.size(), "m_Head + Index < m_Tail"))
        return s_Empty;
    return m_Actions[uIndex].m_Name;
}

uint32_t InputDevice::GetActionCode(uint32_t uIndex) const
{
    // The 0 returned for a bad index is also a real code, that of "MouseX" for one, so callers
    // must keep the index below the action count instead of testing the result.
    if (!QOR_CHECK(uIndex < m_Actions.size(), "m_Head + Index < m_Tail"))
        return 0;
    return m_Actions[uIndex].m_Code;
}

int32_t InputDevice::FindActionIndex(const char* pszName) const
{
    // E_FAIL is negative and no index is, so callers test for < 0. It is not -1, which is why
    // DebugKeyboard::GetKeyIndex converts it.
    if (!pszName)
        return E_FAIL;
    for (size_t i = 0; i < m_Actions.size(); ++i)
        if (m_Actions[i].m_Name == pszName)
            return static_cast<int32_t>(i);
    return E_FAIL;
}

HRESULT InputDevice::FindAction(const char* pszName, uint32_t* puCode) const
{
    const int32_t nIndex = FindActionIndex(pszName);
    if (nIndex < 0)
        return E_FAIL;
    // puCode may be null when only the action's existence matters; on a miss it is left unwritten.
    if (puCode)
        *puCode = m_Actions[static_cast<size_t>(nIndex)].m_Code;
    return S_OK;
}

int32_t InputDevice::FindActionByCode(uint32_t uCode) const
{
    for (size_t i = 0; i < m_Actions.size(); ++i)
        if (m_Actions[i].m_Code == uCode)
            return static_cast<int32_t>(i);
    return E_FAIL;
}

namespace
{
// An entry's position is its action index, which is not its code: "Escape" has index 0 and code 1,
// and after the gap behind 83 the backslash has index 83 and code 86. DebugKeyboard looks up
// "Lshift", "Rshift" and its editing keys by these exact spellings, so renaming an entry here
// would silently turn that key off there.
const InputDevice::ActionDef c_Keyboard[] = {
    {"Escape", 1},
    {"1", 2},
    {"2", 3},
    {"3", 4},
    {"4", 5},
    {"5", 6},
    {"6", 7},
    {"7", 8},
    {"8", 9},
    {"9", 10},
    {"0", 11},
    {"-", 12},
    {"=", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"q", 16},
    {"w", 17},
    {"e", 18},
    {"r", 19},
    {"t", 20},
    {"y", 21},
    {"u", 22},
    {"i", 23},
    {"o", 24},
    {"p", 25},
    {"[", 26},
    {"]", 27},
    {"Return", 28},
    {"Lctrl", 29},
    {"a", 30},
    {"s", 31},
    {"d", 32},
    {"f", 33},
    {"g", 34},
    {"h", 35},
    {"j", 36},
    {"k", 37},
    {"l", 38},
    {":", 39},
    {"@", 40},
    {"~", 41},
    {"Lshift", 42},
    {"#", 43},
    {"z", 44},
    {"x", 45},
    {"c", 46},
    {"v", 47},
    {"b", 48},
    {"n", 49},
    {"m", 50},
    {",", 51},
    {".", 52},
    {"/", 53},
    {"Rshift", 54},
    {"NumPadMultiply", 55},
    {"Latl", 56},
    {"Space", 57},
    {"CapsLock", 58},
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", 68},
    {"NumLock", 69},
    {"ScrollLock", 70},
    {"NumPad7", 71},
    {"NumPad8", 72},
    {"NumPad9", 73},
    {"NumPadMinus", 74},
    {"NumPad4", 75},
    {"NumPad5", 76},
    {"NumPad6", 77},
    {"NumPadPlus", 78},
    {"NumPad1", 79},
    {"NumPad2", 80},
    {"NumPad3", 81},
    {"NumPad0", 82},
    {"NumPadPeriod", 83},
    {"\\", 86},
    {"F11", 87},
    {"F12", 88},
    {"NumPadEnter", 156},
    {"Rctrl", 157},
    {"MsMute", 160},
    {"MsCalc", 161},
    {"MsVolume-", 174},
    {"MsVolume+", 176},
    {"MsWebHome", 178},
    {"NumPadDivide", 181},
    {"PrintScreen", 183},
    {"Ralt", 184},
    {"Pause", 197},
    {"Home", 199},
    {"Up", 200},
    {"PageUp", 201},
    {"Left", 203},
    {"Right", 205},
    {"End", 207},
    {"Down", 208},
    {"PageDown", 209},
    {"Insert", 210},
    {"Delete", 211},
    {"Lwin", 219},
    {"Rwin", 220},
    {"Menu", 221},
    {"Sleep", 223},
    {"MsSearch", 229},
    {"MsFavourites", 230},
    {"MsStop", 232},
    {"MsFoward", 233},
    {"MsBack", 234},
    {"MsMyComputer", 235},
    {"MsMail", 236},
};
// Adding or removing an entry must change this number too, or the build stops.
static_assert(sizeof(c_Keyboard) / sizeof(c_Keyboard[0]) == 118, "the keyboard has 118 keys");

// Axes count from 0 and buttons from 0x80000000, so "MouseX" (0) and "MouseLeft" (0x80000000) do
// not collide in AddAction's check for equal codes.
const InputDevice::ActionDef c_Mouse[] = {
    {"MouseX", 0},
    {"MouseY", 1},
    {"MouseWheel", 2},
    {"MouseLeft", 0x80000000u},
    {"MouseRight", 0x80000001u},
    {"MouseMiddle", 0x80000002u},
};

// The entries are not in code order: "X" has index 4 but code 0x80000000. As with the mouse, the
// high bit keeps axis 6, "Ltrigger", apart from "Button7" at 0x80000006.
const InputDevice::ActionDef c_GamePad[] = {
    {"Lbutton", 0x80000004u},
    {"Rbutton", 0x80000005u},
    {"Back", 0x80000008u},
    {"Start", 0x80000009u},
    {"X", 0x80000000u},
    {"Y", 0x80000003u},
    {"A", 0x80000001u},
    {"B", 0x80000002u},
    {"Lstick", 0x8000000Au},
    {"Rstick", 0x8000000Bu},
    {"Button7", 0x80000006u},
    {"Button8", 0x80000007u},
    {"ZAxis", 2},
    {"RZAxis", 5},
    {"LeftX", 0},
    {"LeftY", 1},
    {"RightX", 3},
    {"RightY", 4},
    {"DpadUp", 0x80000020u},
    {"DpadRight", 0x80000021u},
    {"DpadDown", 0x80000022u},
    {"DpadLeft", 0x80000023u},
    {"Ltrigger", 6},
    {"Rtrigger", 7},
    {"DUPLICATE", 0xFFFFFFFFu},
};
static_assert(sizeof(c_GamePad) / sizeof(c_GamePad[0]) == 25, "the pad has 25 actions");

// Here code and index agree, from 0 to 7; the order has to stay as it is for that to hold.
const InputDevice::ActionDef c_Pointer[] = {
    {"HudPosX", 0},   {"HudPosY", 1},   {"GuiPosX", 2}, {"GuiPosY", 3},
    {"WorldPosX", 4}, {"WorldPosY", 5}, {"DeltaX", 6},  {"DeltaY", 7},
};

// Taking the array by reference lets the compiler supply its length, so the count passed on always
// matches the table.
template <size_t n>
QorPtr<InputDevice> FromTable(const char* pszName, const InputDevice::ActionDef (&a)[n])
{
    return InputDevices::MakeFromTable(pszName, a, static_cast<uint32_t>(n));
}
} // namespace

namespace InputDevices
{
// Writes the table into a temporary datum, one number per action, and builds the device from that,
// so these tables take the same route as a device described in script.
QorPtr<InputDevice> MakeFromTable(const char* pszName, const InputDevice::ActionDef* pDefs, uint32_t uCount)
{
    Script::Datum* pDatum = new Script::Datum;
    if (!pDatum)
        return QorPtr<InputDevice>(new InputDevice(pszName, pDefs, uCount));
    // This reference keeps the datum alive while it is filled and read. The constructor stores
    // names and codes but no pointer to the datum, so it can be released as soon as the device
    // exists.
    pDatum->AddRef();
    pDatum->SetNameText(pszName);
    for (uint32_t i = 0; i < uCount; ++i)
        Script::AddNumber(pDatum, pDefs[i].pszName, pDefs[i].uCode);
    QorPtr<InputDevice> pDevice(new InputDevice(pDatum));
    pDatum->Release();
    return pDevice;
}

QorPtr<InputDevice> MakeKeyboard()
{
    // Key names such as "1" and "=" are not identifiers: no datum can hold
    // them as names.
    return QorPtr<InputDevice>(new InputDevice("Keyboard", c_Keyboard, sizeof(c_Keyboard) / sizeof(c_Keyboard[0])));
}

// The names in the mouse, pad and pointer tables are plain identifiers, so unlike the keyboard's
// they can go through a datum.
QorPtr<InputDevice> MakeMouse()
{
    return FromTable("Mouse", c_Mouse);
}
QorPtr<InputDevice> MakeGamePad()
{
    return FromTable("GamePad", c_GamePad);
}
QorPtr<InputDevice> MakePointer()
{
    return FromTable("Pointer", c_Pointer);
}
} // namespace InputDevices
