// The controls screen's binding rules on small binders: the binding text,
// the conflicts between stick halves and full axes, what a capture writes
// for each kind, shared groups, reset by channel name, and the bindings
// that block leaving. Without language tables a text id shows as itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/frontend/ControlBindings.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"

using Script::Datum;
using namespace ControlBindings;

namespace
{
// Parses a text and owns the resulting datum, giving up its reference at the end of the scope.
// Channel pointers taken from it are used only while the Tree lives.
struct Tree
{
    explicit Tree(const std::string& text)
        : p(Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "binder"))
    {
    }
    ~Tree()
    {
        // The pointer is null if the text did not load, so a test that is unsure of its text must
        // check Binder() before it goes through the arrow operator.
        if (p)
            p->Release();
    }
    // A copy would hold the same pointer and release it a second time.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    Datum* operator->() const { return p; }
    // The text's one top-level datum (the binder, or the rules).
    Datum* Binder() const { return p; }
    Datum* p;
};

// Builds the innermost piece of a binding: one device and the key, button or stick it reads. An
// empty action stands for a binding with nothing assigned.
std::string Get(const char* pszSource, const char* pszAction)
{
    return std::string("\"Get\" { Source = \"") + pszSource + "\"; Action = \"" + pszAction + "\"; }";
}

// The ranges are pasted in as they are, so the caller must end each of them with a semicolon.
std::string Map(const char* pszRanges, const std::string& nested)
{
    return std::string("\"Map\" { ") + pszRanges + " Mapper = " + nested + " }";
}

// Gives one channel two alternatives. Paths such as "MapperA.Mapper.Action" in the tests follow
// this nesting: the alternative, the map inside it, then the action.
std::string Xor(const std::string& a, const std::string& b)
{
    return "\"Xor\" { MapperA = " + a + " MapperB = " + b + " }";
}

std::string Text(const Datum* p, const char* pszPath)
{
    const Datum* pAt = p->Find(pszPath);
    return pAt ? pAt->GetValue().GetText() : "<none>";
}

// Compares as a number, so the way a capture spells -1 does not matter. A missing path makes
// std::stof throw, which fails the test instead of passing for 0.
float Number(const Datum* p, const char* pszPath)
{
    return std::stof(Text(p, pszPath));
}

// One channel for each shape the rules tell apart: two keys, a key beside a button, a bare empty
// key, a marked duplicate, key pairs, stick halves, a full axis and a mapped button. Each Tree
// parses its own copy, so edits in one do not reach another.
const std::string c_Binder =
    "Binder = {\n"
    " Fire = " + Xor(Get("Keyboard", "Space"), Get("Keyboard", "F")) + "\n"
    " Jump = " + Xor(Get("Keyboard", "Return"), Get("GamePad0", "Button1")) + "\n"
    " Empty = " + Get("Keyboard", "") + "\n"
    " PadDup = " + Get("GamePad0", "DUPLICATE") + "\n"
    " AimUpDown = " + Xor(Map("Imin = 0; Imax = 1; Omin = 0; Omax = -1;", Get("Keyboard", "Up")),
                          Map("Imin = 0; Imax = 1; Omin = 0; Omax = 1;", Get("Keyboard", "Down"))) + "\n"
    " PadAim = " + Xor(Map("Imin = -1; Imax = 0; Omin = 0; Omax = -1;", Get("GamePad0", "LeftY")),
                       Map("Imin = 0; Imax = 1; Omin = 0; Omax = 1;", Get("GamePad0", "LeftY"))) + "\n"
    " Turn = " + Xor(Map("Imin = -1; Imax = 1; Omin = 1; Omax = -1;", Get("GamePad0", "LeftX")), Get("Keyboard", "Left")) + "\n"
    " Shoot = " + Xor(Map("Imin = 0; Imax = 1; Omin = 0; Omax = 1;", Get("GamePad0", "Button2")), Get("Keyboard", "G")) + "\n"
    "}\n";
} // namespace

TEST(ControlBindings, TheBindingTextOfEachKindOfChannel)
{
    Tree tree(c_Binder);
    ASSERT_NE(tree.Binder(), nullptr);
    struct Case
    {
        const char* pszChannel;
        const char* pszDevice;
        const char* pszText;
        bool bNoControl;
    };
    // Only the bindings of the asked device are shown, so Jump gives Return for the keyboard and
    // Button1 for the pad. A channel without any binding for the device gives an empty text and no
    // flag, while one whose binding is empty or DUPLICATE gives NoControl and sets it.
    const Case aCases[] = {
        {"Fire", kKeyboard, "Gui.Keyboard.Space  F", false}, // two keys, the one-letter one as itself
        {"Jump", kKeyboard, "Gui.Keyboard.Return", false},
        {"Jump", kGamePad, "Gui.GamePad.Button1", false},
        {"Empty", kKeyboard, "Gui.Control.NoControl", true},
        {"PadDup", kGamePad, "Gui.Control.NoControl", true},
        {"PadAim", kGamePad, "Gui.GamePad.LeftY.Negative  Gui.GamePad.LeftY.Positive", false},
        {"Turn", kGamePad, "Gui.GamePad.LeftX", false}, // a full axis names the stick alone
        {"AimUpDown", kKeyboard, "Gui.Keyboard.Up  Gui.Keyboard.Down", false},
        {"Fire", kGamePad, "", false},
    };
    for (const Case& c : aCases)
    {
        bool bNoControl = false;
        EXPECT_EQ(DescribeChannel(tree.Binder()->GetChild(c.pszChannel), c.pszDevice, &bNoControl), c.pszText)
            << c.pszChannel << " " << c.pszDevice;
        EXPECT_EQ(bNoControl, c.bNoControl) << c.pszChannel;
        // The check that blocks leaving must agree with what the screen shows for the same channel
        // and device.
        EXPECT_EQ(HasInvalidBinding(tree.Binder()->GetChild(c.pszChannel), c.pszDevice), c.bNoControl) << c.pszChannel;
    }
}

TEST(ControlBindings, AStickHalfConflictsWithUsesSharingItsDirection)
{
    struct Case
    {
        const char* pszExisting;
        float fNewMin, fNewMax;
        const char* pszOutcome;
    };
    // Ranges that meet only at 0 do not conflict: 0 to 1 against -1 to 0 keeps RightY. Ranges that
    // share a stretch do, so a full axis from -1 to 1 clashes with a half whichever of the two
    // came first.
    const Case aCases[] = {
        {"Imin = 0; Imax = 1;", -1.0f, 0.0f, "RightY"},   {"Imin = 0; Imax = 1;", 0.0f, 1.0f, "DUPLICATE"},
        {"Imin = -1; Imax = 0;", 0.0f, 1.0f, "RightY"},   {"Imin = -1; Imax = 1;", 0.0f, 1.0f, "DUPLICATE"},
        {"Imin = 0; Imax = 1;", -1.0f, 1.0f, "DUPLICATE"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszExisting) + " against " + std::to_string(c.fNewMin) + " " +
                     std::to_string(c.fNewMax));
        Tree tree("Binder = { Look = " +
                  Xor(Map((std::string(c.pszExisting) + " Omin = 0; Omax = 1;").c_str(), Get("GamePad0", "RightY")),
                      Get("GamePad0", "Button4")) +
                  " }");
        Datum* pLook = tree.Binder()->GetChild("Look");
        // A conflict overwrites the action with DUPLICATE, the same mark that PadDup carries and
        // that counts as an invalid binding.
        MarkConflicts(pLook, "RightY", c.fNewMin, c.fNewMax, kGamePad);
        EXPECT_EQ(Text(pLook, "MapperA.Mapper.Action"), c.pszOutcome);
        // The other alternative uses a different control and must come through untouched.
        EXPECT_EQ(Text(pLook, "MapperB.Action"), "Button4");
    }
}

TEST(ControlBindings, CapturesWriteTheirKindsValuesAndTakeTheKeyFromOthers)
{
    Tree tree(c_Binder);
    // Stays unedited, as the source for the comparison and the reset at the end.
    Tree defaults(c_Binder);
    // PadDup is locked for the keyboard only, and Shoot and Empty form a group whose members may
    // hold the same key.
    Tree rules("Rules = { KeyboardNotRemappableList = { a = \"PadDup\"; } ControlActionShareable = { Shoot; Empty; } }");
    const RemapRules remap(rules.Binder());
    Datum* pBinder = tree.Binder();
    Capture capture;
    // A keyboard's pending datum is a key's action, not a mapper: no
    // capture takes it for a broken binder.
    AssertCatcher reports;

    // A full axis (kind 1): a button is refused, the stick pushed negative
    // writes Omin -1 and Omax 1.
    Datum* pTurn = pBinder->GetChild("Turn");
    BeginCapture(pTurn, defaults.Binder()->GetChild("Turn"), kGamePad, &capture);
    EXPECT_EQ(capture.uKind, 1u);
    // A refusal leaves the capture open: the stick that follows is accepted without another
    // BeginCapture.
    EXPECT_EQ(ApplyCapture(pBinder, pTurn, remap, kGamePad, "Button3", 1.0f, &capture), kCapture_Rejected);
    EXPECT_EQ(ApplyCapture(pBinder, pTurn, remap, kGamePad, "RightX", -0.8f, &capture), kCapture_Done);
    // The channel started with Omin 1 and Omax -1, so these two values show that the capture
    // turned the direction round.
    EXPECT_EQ(Number(pTurn, "MapperA.Omin"), -1.0f);
    EXPECT_EQ(Number(pTurn, "MapperA.Omax"), 1.0f);
    EXPECT_EQ(Text(pTurn, "MapperA.Mapper.Action"), "RightX");

    // A pad button's map (kind 4): a stick pushed positive takes its half.
    Datum* pShoot = pBinder->GetChild("Shoot");
    BeginCapture(pShoot, defaults.Binder()->GetChild("Shoot"), kGamePad, &capture);
    EXPECT_EQ(capture.uKind, 4u);
    EXPECT_EQ(ApplyCapture(pBinder, pShoot, remap, kGamePad, "RightY", 0.5f, &capture), kCapture_Done);
    EXPECT_EQ(Text(pShoot, "MapperA.Mapper.Action"), "RightY");
    EXPECT_EQ(Number(pShoot, "MapperA.Imin"), 0.0f);
    EXPECT_EQ(Number(pShoot, "MapperA.Imax"), 1.0f);
    EXPECT_EQ(Text(pBinder, "PadAim.MapperB.Mapper.Action"), "LeftY") << "another stick untouched";

    // Two keys (kind 5): a stick is refused, then the same key twice.
    Datum* pAim = pBinder->GetChild("AimUpDown");
    // A keyboard capture is begun here without a default channel.
    BeginCapture(pAim, nullptr, kKeyboard, &capture);
    EXPECT_EQ(capture.uKind, 5u);
    EXPECT_EQ(ApplyCapture(pBinder, pAim, remap, kKeyboard, "LeftX", 1.0f, &capture), kCapture_Rejected);
    // The first of two keys answers Again, because the capture is complete only when both are
    // known. The refused repeat below does not lose W, so S can still finish it.
    EXPECT_EQ(ApplyCapture(pBinder, pAim, remap, kKeyboard, "W", 1.0f, &capture), kCapture_Again);
    EXPECT_EQ(ApplyCapture(pBinder, pAim, remap, kKeyboard, "W", 1.0f, &capture), kCapture_Rejected);
    EXPECT_EQ(ApplyCapture(pBinder, pAim, remap, kKeyboard, "S", 1.0f, &capture), kCapture_Done);
    // The first key captured goes to MapperB and the second to MapperA.
    EXPECT_EQ(Text(pAim, "MapperA.Mapper.Action"), "S");
    EXPECT_EQ(Text(pAim, "MapperB.Mapper.Action"), "W");

    // One key (kind 6): the key Fire used goes from Fire; the shared group
    // keeps Shoot's "G" when Empty takes it.
    Datum* pEmpty = pBinder->GetChild("Empty");
    BeginCapture(pEmpty, nullptr, kKeyboard, &capture);
    EXPECT_EQ(capture.uKind, 6u);
    // Taking Space empties Fire's first alternative, so a key outside a shared group has one user
    // at a time.
    EXPECT_EQ(ApplyCapture(pBinder, pEmpty, remap, kKeyboard, "Space", 1.0f, &capture), kCapture_Done);
    EXPECT_EQ(Text(pEmpty, "Action"), "Space");
    EXPECT_EQ(Text(pBinder, "Fire.MapperA.Action"), "");
    // A finished capture has to be begun again before the same channel takes another key.
    BeginCapture(pEmpty, nullptr, kKeyboard, &capture);
    EXPECT_EQ(ApplyCapture(pBinder, pEmpty, remap, kKeyboard, "G", 1.0f, &capture), kCapture_Done);
    EXPECT_EQ(Text(pBinder, "Shoot.MapperB.Action"), "G");
    // Fire still has F as its other alternative; one empty binding is enough to make the channel
    // invalid.
    EXPECT_TRUE(HasInvalidBinding(pBinder->GetChild("Fire"), kKeyboard));
    EXPECT_FALSE(reports.Saw("Controls screen failure, invalid mapper type"));

    // The changes of this device, then reset restores only this device.
    std::vector<std::string> changed;
    // Lists the new actions, not the old ones, with MapperA before MapperB.
    CollectChangedActions(kKeyboard, pAim, defaults.Binder()->GetChild("AimUpDown"), &changed);
    EXPECT_EQ(changed, (std::vector<std::string>{"S", "W"}));
    // The channel pointers taken earlier are read again below, so the reset has to write into the
    // existing channels and not replace them.
    ResetToDefaults(pBinder, defaults.Binder(), kKeyboard);
    EXPECT_EQ(Text(pBinder, "Fire.MapperA.Action"), "Space");
    EXPECT_EQ(Text(pBinder, "Empty.Action"), "");
    EXPECT_EQ(Text(pAim, "MapperA.Mapper.Action"), "Up");
    EXPECT_EQ(Text(pTurn, "MapperA.Mapper.Action"), "RightX") << "the pad is left";
    EXPECT_FALSE(remap.IsRemappable("PadDup", kKeyboard));
    EXPECT_TRUE(remap.IsRemappable("PadDup", kGamePad));
    EXPECT_TRUE(RemapRules(nullptr).IsRemappable("PadDup", kKeyboard)) << "without the file nothing is hidden";
}

TEST(ControlBindings, ASavedBinderInAnotherOrderOrWithAnUnknownMapperIsReadSafely)
{
    AssertCatcher catcher;
    // A save's binder: channels swapped, one of an unknown type, one "Map"
    // missing its nested mapper.
    Tree saved("Binder = { Jump = " + Xor(Get("Keyboard", "K"), Get("GamePad0", "Button1")) +
               " Fire = \"Blend\" { a = " + Get("Keyboard", "Space") + " } Turn = \"Map\" { Imin = -1; } }");
    Tree defaults(c_Binder);
    bool bNoControl = false;
    // An unknown mapper type yields no text, even though a readable key is nested inside it.
    EXPECT_EQ(DescribeChannel(saved.Binder()->GetChild("Fire"), kKeyboard, &bNoControl), "");
    EXPECT_TRUE(catcher.Saw("Controls screen failure, invalid mapper type"));
    EXPECT_EQ(DescribeChannel(saved.Binder()->GetChild("Turn"), kGamePad, &bNoControl), "");
    Capture capture;
    // The default Turn is intact, yet the kind follows the damaged saved channel.
    BeginCapture(saved.Binder()->GetChild("Turn"), defaults.Binder()->GetChild("Turn"), kGamePad, &capture);
    const RemapRules none(nullptr);
    EXPECT_EQ(capture.uKind, 6u) << "a map without its mapper is no map of the pad";
    EXPECT_EQ(ApplyCapture(saved.Binder(), saved.Binder()->GetChild("Turn"), none, kGamePad, "Button3", 1.0f, &capture),
              kCapture_Done)
        << "nothing to write, nothing read out of bounds";
    // This report comes from the guard on the pending datum, which is null here because the map
    // has no nested mapper to write to.
    EXPECT_TRUE(catcher.Saw("m_pPendingDataToChange[uThingToChange] != 0"));
    // Reset pairs by name, not by position.
    ResetToDefaults(saved.Binder(), defaults.Binder(), kKeyboard);
    // The saved binder lists Jump first, the defaults list Fire first. Pairing by position would
    // have given Jump the key Space; pairing by name turns K back into Return.
    EXPECT_EQ(Text(saved.Binder(), "Jump.MapperA.Action"), "Return");
}
