/*
 * Registers the game's input channels and builds the default bindings that feed them.
 * RegisterChannels enters the table's rows and flags into InputSystem; SetDefaultBindings then
 * finds the sources a player can use and has BindAll build a tree of mappers per channel, where
 * Get reads an action, Map rescales it, Xor merges two branches and Bind stores the result in the
 * binder. Channels must be registered before binding, because Bind looks them up by name and
 * silently skips unknown ones.
 */
#include "grubs/Input/UserMan.h"

#include <cstdio>

#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapMap.h"
#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputSystem.h"
#include "xbase/XDebug.h"

// The columns are name, recorded flag and any-input flag. On an empty system the row position
// becomes the channel number: UserMenu is 0, CameraLeft 1, WalkLeftRight 9. Inserting or moving a
// row therefore renumbers those after it. Removing one without lowering kChannelCount still
// compiles, but leaves a zeroed row with a null name at the end.
const UserMan::ChannelRow UserMan::c_aChannels[kChannelCount] = {
    {"UserMenu", 0, 0},
    {"CameraLeft", 0, 1},
    {"CameraRight", 0, 1},
    {"CameraUp", 0, 1},
    {"CameraDown", 0, 1},
    {"CameraZoomIn", 0, 1},
    {"CameraZoomOut", 0, 1},
    {"CameraAxisX", 0, 1},
    {"CameraAxisY", 0, 1},
    {"WalkLeftRight", 1, 1},
    {"AimUpDown", 1, 1},
    {"FuseNext", 1, 1},
    {"FusePrev", 1, 1},
    {"TargetSelect", 1, 1},
    {"TargetDirection", 1, 1},
    {"TargetCancel", 1, 1},
    {"TargetUpDown", 1, 1},
    {"TargetLeftRight", 1, 1},
    {"Jump", 1, 1},
    {"EquipPanel", 1, 1},
    {"EquipToShop", 0, 1},
    {"ShopToEquip", 0, 1},
    {"FuseTime", 1, 1},
    {"ToggleHealth", 0, 1},
    {"Fire", 1, 1},
    {"AltFire", 1, 1},
    {"RotateCW", 1, 1},
    {"Select", 0, 1},
    {"Cancel", 0, 0},
    {"NavigateUp", 0, 1},
    {"NavigateDown", 0, 1},
    {"NavigateLeft", 0, 1},
    {"NavigateRight", 0, 1},
    {"PointerPosHudX", 0, 0},
    {"PointerPosHudY", 0, 0},
    {"PointerPosGuiX", 0, 0},
    {"PointerPosGuiY", 0, 0},
    {"PointerWorldX", 1, 0},
    {"PointerWorldY", 1, 0},
    {"Next", 0, 1},
    {"Prior", 0, 1},
    {"Ready", 0, 0},
    {"CameraCentre", 0, 1},
    {"SkipCutscene", 0, 1},
    {"Draw", 0, 1},
    {"Background", 0, 1},
    {"Erase", 0, 1},
    {"Plus", 0, 1},
    {"Minus", 0, 1},
    {"Toggle", 0, 1},
    {"LandEdRotateCW", 0, 1},
    {"LandEdRotateCCW", 0, 1},
    {"AnyInput", 1, 0},
    {"PointerDeltaX", 0, 0},
    {"PointerDeltaY", 0, 0},
    {"IncreaseAmmo", 0, 0},
    {"IncreaseDelay", 0, 0},
    {"TargetDeltaX", 1, 0},
    {"TargetDeltaY", 1, 0},
    {"FuseTime1", 1, 1},
    {"FuseTime2", 1, 1},
    {"FuseTime3", 1, 1},
    {"FuseTime4", 1, 1},
    {"FuseTime5", 1, 1},
    {"ToggleGadget1", 1, 1},
    {"ToggleGadget2", 1, 1},
    {"ToggleGadget3", 1, 1},
    {"ToggleGadget4", 1, 1},
    {"ToggleGadget5", 1, 1},
    {"ToggleGadget6", 1, 1},
    {"ToggleGadget7", 1, 1},
    {"ToggleGadget8", 1, 1},
    {"ToggleGadget9", 1, 1},
    {"ToggleGadget10", 1, 1},
    {"CameraMouseZoomIn", 0, 1},
    {"CameraMouseZoomOut", 0, 1},
    {"ToggleTextChat", 0, 0},
    {"NavigatePageUp", 0, 1},
    {"NavigatePageDown", 0, 1},
    {"NavigateScrollUp", 0, 0},
    {"NavigateScrollDown", 0, 0},
    {"PushToTalk", 0, 0},
};

// A channel that is already known keeps its number and just has its flags overwritten, so
// registering the table again adds no duplicates.
HRESULT UserMan::SetChannelFlags(const char* pszName, bool bRecorded, bool bAnyInput)
{
    int32_t nChannel = InputSystem::FindChannel(pszName);
    if (nChannel < 0)
    {
        const int32_t nCount = InputSystem::AddChannel(pszName);
        if (nCount < 0)
            return E_FAIL;
        // AddChannel returns the new count, not an index: the first channel added gives 1 and gets
        // number 0.
        nChannel = nCount - 1;
    }
    InputSystem::SetChannelFlagBytes(static_cast<uint32_t>(nChannel), bRecorded ? 1 : 0, bAnyInput ? 1 : 0);
    return S_OK;
}

void UserMan::RegisterChannels()
{
    for (const ChannelRow& row : c_aChannels)
        SetChannelFlags(row.pszName, row.uRecorded != 0, row.uAnyInput != 0);
}

uint8_t UserMan::IsChannelRecorded(uint32_t uChannel)
{
    return InputSystem::GetRecordedFlag(uChannel);
}
uint8_t UserMan::IsChannelAnyInput(uint32_t uChannel)
{
    return InputSystem::GetAnyInputFlag(uChannel);
}

namespace
{
// The trees of the default layout. A leaf of a source the player lacks
// (no pad, no pointer, no own source) is null; a map of nothing is nothing
// and a merge with nothing is the other side, so a guest's trees keep
// exactly their keyboard and mouse leaves.
typedef QorPtr<InputMapper> Node;

// Borrowed pointers, filled for a single SetDefaultBindings call; null marks a source the player
// does not have.
struct Sources
{
    InputSource* pKeyboard;
    InputSource* pMouse;
    InputSource* pPad;
    InputSource* pPointer;
    InputSource* pOwn;
};

Node Get(InputSource* pSource, const char* pszAction)
{
    return pSource ? Node(new InputMapGet(pSource, pszAction)) : Node();
}

// The input range a to b becomes c to d, end for end, so the order of the output bounds sets the
// direction. With 0, 1, 0, -1 a pressed key gives -1; with -1, 0, 1, 0 a stick at -1 gives 1.
Node Map(const Node& t, float a, float b, float c, float d)
{
    return t ? Node(new InputMapMap(t.Get(), a, b, c, d)) : Node();
}

// With one side empty the other node is returned as it is, without a wrapper: for a guest, Jump is
// just the Lshift leaf.
Node Xor(const Node& t, const Node& u)
{
    if (!t)
        return u;
    if (!u)
        return t;
    return Node(new InputMapXor(t.Get(), u.Get()));
}

// An empty tree is handed on as null, which unbinds the channel instead of leaving its earlier
// mapper in place.
void Bind(InputBinder* pBinder, const char* pszChannel, const Node& tree)
{
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    if (nChannel >= 0)
        pBinder->SetMapper(static_cast<uint32_t>(nChannel), tree.Get());
}

void BindAll(InputBinder* pBinder, const Sources& s)
{
    auto K = [&](const char* a) { return Get(s.pKeyboard, a); };
    auto M = [&](const char* a) { return Get(s.pMouse, a); };
    auto P = [&](const char* a) { return Get(s.pPad, a); };
    auto Ptr = [&](const char* a) { return Get(s.pPointer, a); };
    // A pad button passes its 0 or 1 unchanged.
    auto B = [&](const char* a) { return Map(P(a), 0, 1, 0, 1); };
    // This lambda hides the function of the same name, so the call needs the :: to reach the
    // function and not the lambda itself.
    auto Bind = [&](const char* c, const Node& t) { ::Bind(pBinder, c, t); };

    Bind("PointerPosHudX", Ptr("HudPosX"));
    Bind("PointerPosHudY", Ptr("HudPosY"));
    Bind("PointerPosGuiX", Ptr("GuiPosX"));
    Bind("PointerPosGuiY", Ptr("GuiPosY"));
    Bind("PointerWorldX", Ptr("WorldPosX"));
    Bind("PointerWorldY", Ptr("WorldPosY"));
    Bind("PointerDeltaX", Ptr("DeltaX"));
    Bind("PointerDeltaY", Ptr("DeltaY"));
    // Reads the same action as PointerDeltaX, but the table marks TargetDeltaX and TargetDeltaY as
    // recorded and the pointer deltas as not, so replay playback binds just the target pair.
    Bind("TargetDeltaX", Ptr("DeltaX"));
    Bind("TargetDeltaY", Ptr("DeltaY"));
    Bind("AnyInput", Get(s.pOwn, "AnyInput"));
    Bind("UserMenu", Xor(K("Escape"), B("Start")));
    Bind("CameraLeft", K("NumPad4"));
    Bind("CameraRight", K("NumPad6"));
    Bind("CameraUp", K("NumPad8"));
    Bind("CameraDown", K("NumPad2"));
    Bind("CameraCentre", Xor(Xor(M("MouseMiddle"), K("NumPad5")), B("Rstick")));
    // Left inputs give -1 and right inputs 1, matching the ends of the stick's range. Without a
    // pad the empty leaves drop out and the whole tree shrinks to the Left and Right keys merged.
    Bind("WalkLeftRight",
         Xor(Map(P("LeftX"), -1, 1, -1, 1), Xor(Xor(Map(P("DpadLeft"), 0, 1, 0, -1), Map(K("Left"), 0, 1, 0, -1)),
                                                Xor(Map(P("DpadRight"), 0, 1, 0, 1), Map(K("Right"), 0, 1, 0, 1)))));
    // The stick's range is reversed here: LeftY at -1 gives 1, the same sign as DpadUp and the Up
    // key.
    Bind("AimUpDown",
         Xor(Map(P("LeftY"), -1, 1, 1, -1), Xor(Xor(Map(P("DpadUp"), 0, 1, 0, 1), Map(K("Up"), 0, 1, 0, 1)),
                                                Xor(Map(P("DpadDown"), 0, 1, 0, -1), Map(K("Down"), 0, 1, 0, -1)))));
    // Tab and the pad's Y also feed TargetDirection, FuseTime and RotateCW, so one press raises
    // all of these channels and the reader of a channel has to decide whether it applies.
    Bind("FuseNext", Xor(K("Tab"), B("Y")));
    Bind("FusePrev", K("E"));
    Bind("TargetSelect", Xor(Xor(M("MouseLeft"), K("Space")), B("A")));
    Bind("TargetDirection", Xor(K("Tab"), B("Y")));
    Bind("TargetCancel", Xor(B("B"), K("Return")));
    Bind("TargetLeftRight",
         Xor(Map(P("LeftX"), -1, 1, -1, 1),
             Xor(Map(P("DpadLeft"), 0, 1, 0, -1),
                 Xor(Map(P("DpadRight"), 0, 1, 0, 1), Xor(Map(K("Left"), 0, 1, 0, -1), Map(K("Right"), 0, 1, 0, 1))))));
    Bind("TargetUpDown",
         Xor(Map(P("LeftY"), -1, 1, 1, -1),
             Xor(Map(P("DpadUp"), 0, 1, 0, 1),
                 Xor(Map(P("DpadDown"), 0, 1, 0, -1), Xor(Map(K("Up"), 0, 1, 0, 1), Map(K("Down"), 0, 1, 0, -1))))));
    Bind("Jump", Xor(K("Lshift"), B("X")));
    Bind("EquipPanel", Xor(K("Rshift"), Xor(B("B"), M("MouseRight"))));
    Bind("EquipToShop", Xor(K("."), B("Rbutton")));
    Bind("ShopToEquip", Xor(K(","), B("Lbutton")));
    Bind("FuseTime", Xor(K("Tab"), B("Y")));
    Bind("ToggleHealth", Xor(K("N"), B("Back")));
    Bind("Fire", Xor(K("Space"), B("A")));
    Bind("AltFire", Xor(K("Return"), B("X")));
    Bind("RotateCW", Xor(K("Tab"), B("Y")));
    Bind("Select", Xor(Xor(K("Return"), B("A")), M("MouseLeft")));
    Bind("Cancel", Xor(K("Escape"), B("B")));
    Bind("Ready", Xor(K("R"), B("X")));
    Bind("Draw", M("MouseLeft"));
    Bind("Background", K("B"));
    Bind("Erase", M("MouseRight"));
    Bind("Plus", K("="));
    Bind("Minus", K("-"));
    Bind("Toggle", K("Tab"));
    Bind("LandEdRotateCW", K("."));
    Bind("LandEdRotateCCW", K(","));
    Bind("SkipCutscene", Xor(K("Space"), B("A")));
    // The four Navigate directions are separate channels that run from 0 to 1, so each takes one
    // half of a stick axis. LeftX from -1 to 0 becomes 1 to 0 here, while NavigateRight takes 0 to
    // 1 unchanged.
    Bind("NavigateLeft", Xor(K("Left"), Xor(Map(P("LeftX"), -1, 0, 1, 0), Map(P("DpadLeft"), 0, 1, 0, 1))));
    Bind("NavigateRight", Xor(K("Right"), Xor(Map(P("LeftX"), 0, 1, 0, 1), Map(P("DpadRight"), 0, 1, 0, 1))));
    Bind("NavigateUp", Xor(Xor(K("Up"), Map(P("LeftY"), -1, 0, 1, 0)), Map(P("DpadUp"), 0, 1, 0, 1)));
    Bind("NavigateDown", Xor(Xor(K("Down"), Map(P("LeftY"), 0, 1, 0, 1)), Map(P("DpadDown"), 0, 1, 0, 1)));
    // The input range starts at 0.3, so a wheel value of 0.3 still gives 0 and 1 gives 1.
    // NavigateScrollDown mirrors this, with -0.3 giving 0 and -1 giving 1; values between -0.3 and
    // 0.3 lie in neither range.
    Bind("NavigateScrollUp", Map(M("MouseWheel"), 0.3f, 1, 0, 1));
    Bind("NavigateScrollDown", Map(M("MouseWheel"), -1, -0.3f, 1, 0));
    Bind("IncreaseAmmo", Xor(M("MouseLeft"), Xor(K(","), B("Lbutton"))));
    Bind("IncreaseDelay", Xor(M("MouseRight"), Xor(K("."), B("Rbutton"))));
    Bind("NavigatePageUp", Xor(K("PageUp"), B("Ltrigger")));
    Bind("NavigatePageDown", Xor(K("PageDown"), B("Rtrigger")));
    Bind("Prior", Xor(K(","), B("Lbutton")));
    Bind("Next", Xor(K("."), B("Rbutton")));
    // Both camera axes keep their sign, unlike AimUpDown: a vertical stick at -1 gives -1 here.
    Bind("CameraAxisX", Map(P("RightX"), -1, 1, -1, 1));
    Bind("CameraAxisY", Map(P("RightY"), -1, 1, -1, 1));
    Bind("CameraZoomIn", Xor(K("Insert"), B("Rtrigger")));
    Bind("CameraZoomOut", Xor(K("Delete"), B("Ltrigger")));
    static const char* const c_apszFuse[5] = {"FuseTime1", "FuseTime2", "FuseTime3", "FuseTime4", "FuseTime5"};
    static const char* const c_apszFuseKeys[5] = {"1", "2", "3", "4", "5"};
    for (uint32_t i = 0; i < 5; ++i)
        Bind(c_apszFuse[i], K(c_apszFuseKeys[i]));
    for (uint32_t i = 0; i < 10; ++i)
    {
        // The numbers in the names start at 1, so i = 9 gives ToggleGadget10 and F10. The built
        // name has to match its row in c_aChannels exactly, or Bind skips it; the longest needs 15
        // of the 24 bytes.
        char szChannel[24], szKey[8];
        std::snprintf(szChannel, sizeof(szChannel), "ToggleGadget%u", i + 1);
        std::snprintf(szKey, sizeof(szKey), "F%u", i + 1);
        Bind(szChannel, K(szKey));
    }
    // The wheel keeps its own scale here, 90 staying 90, and CameraMouseZoomOut turns -90 into 90,
    // so both channels count upwards from 0.
    Bind("CameraMouseZoomIn", Map(M("MouseWheel"), 0, 90, 0, 90));
    Bind("CameraMouseZoomOut", Map(M("MouseWheel"), -90, 0, 90, 0));
    Bind("PushToTalk", K("Lctrl"));
    Bind("ToggleTextChat", K("~"));
}
} // namespace

void UserMan::SetDefaultBindings(int32_t nPad, InputSource* pAnyInput, InputBinder* pBinder)
{
    if (!QOR_CHECK(pBinder, "pBinder"))
        return;
    // Zeroed first, so that with nPad at -1 the pad and pointer stay null and their leaves vanish
    // from every tree.
    Sources s = {};
    s.pKeyboard = InputSystem::FindSource("Keyboard");
    s.pMouse = InputSystem::FindSource("Mouse");
    if (nPad >= 0)
    {
        // A pad number outside 0 to 7 names no registered pad or pointer.
        QOR_CHECK(nPad < 8, "nPad < 8");
        // The check above reports a number that is too high but does not stop the call: 8 goes on
        // to look up Pointer8 and GamePad8, which are not registered, and the pad leaves stay
        // empty.
        char szName[24];
        std::snprintf(szName, sizeof(szName), "Pointer%d", nPad);
        s.pPointer = InputSystem::FindSource(szName);
        std::snprintf(szName, sizeof(szName), "GamePad%u", static_cast<uint32_t>(nPad));
        s.pPad = InputSystem::FindSource(szName);
    }
    // Passed in by the caller and not looked up by name, because a peep's own source is not
    // registered in InputSystem.
    s.pOwn = pAnyInput;
    BindAll(pBinder, s);
}
