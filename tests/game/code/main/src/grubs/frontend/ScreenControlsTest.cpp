// The controls screens over a player's live binder, without the rules file
// (nothing hidden): the rows show the channels and their bindings, back
// with an emptied key shows the invalid-controls dialog with that channel
// first, and the pad screen scrolls to a taken input and leaves.
#include <cstdio>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/ControlBindings.h"
#include "grubs/frontend/FeSettingsLinks.h"
#include "grubs/frontend/ScreenControlsHandler.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "xbase/QorPtr.h"

using namespace FeTest;

namespace
{
std::string RowItem(const std::string& name, const std::string& children = "")
{
    return "    " + name + " FeButtonItemImpl at 0 0 {\n        flags 0x7\n        size 100 30\n" + children +
           "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
}

std::string RowLabel(const std::string& name, const char* pszIndent = "    ")
{
    const std::string in = pszIndent;
    return in + name + " TextItemImpl at 0 0 {\n" + in + "    flags 0x1\n" + in + "    size 100 30\n" + in +
           "    textId -\n" + in + "    fontSize 20\n" + in + "    colour 255 0 0 0\n" + in +
           "    colour2 255 0 0 0\n" + in + "    backColour 0 0 0 0\n" + in + "    align -\n" + in + "}\n";
}

std::string ControlsLayout(const char* pszName)
{
    std::string items = RowItem("ArrowUp") + RowItem("ArrowDown") + RowItem("PCReset");
    for (int i = 0; i < 11; ++i)
    {
        char szRow[8];
        std::snprintf(szRow, sizeof(szRow), "%02d", i);
        items += RowLabel(std::string("TextPCName") + szRow);
        items += RowItem(std::string("PCMapped") + szRow + "Left", RowLabel(std::string("TextPCMapped") + szRow + "Left", "        "));
    }
    return Screen(pszName, "-", false, items);
}

struct ControlsScreen : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        UserMan::Init();
        // The sources the default bindings read.
        for (const char* pszSource : {"Keyboard", "GamePad0"})
        {
            m_apSources.emplace_back(new InputSource(pszSource, InputSystem::FindDevice(
                                                                     pszSource[0] == 'K' ? "Keyboard" : "GamePad")));
            InputSystem::AddSource(m_apSources.back().Get());
        }
        m_uPeep = UserMan::AddPeep();
        UserMan::ResetBinder(m_uPeep);
        const std::string one = "    ButtonA FeButtonItemImpl at 0 0 {\n        flags 0x7\n        size 100 40\n"
                                "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
        // The remap pop-up: its title and its body.
        const std::string popup = RowLabel("Title") + "    Body FlowItemImpl at 0 0 {\n        flags 0x1\n"
                                                      "        size 300 60\n        textId -\n    }\n";
        ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-") + ControlsLayout("ScreenControls") +
                             ControlsLayout("ScreenControlsGamePad") + Screen("StandardDialog1", "POSITION", true, one) +
                             Screen("StandardDialog0", "POSITION", true, popup)));
        for (const char* pszScreen : {"ScreenControls", "ScreenControlsGamePad"})
            ASSERT_TRUE(FeSetScreenCreator(Gui::Hash(pszScreen), &ScreenControlsHandler::Create));
    }
    void TearDown() override
    {
        FeClearScreens();
        UserMan::Term();
        for (const QorPtr<InputSource>& pSource : m_apSources)
            InputSystem::RemoveSource(pSource.Get());
        m_apSources.clear();
        Fixture::TearDown();
    }
    ScreenControlsHandler* Enter(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        auto* pHandler = dynamic_cast<ScreenControlsHandler*>(FePushScreen(Main(), Gui::Hash(pszScreen)));
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        if (pHandler)
        {
            // The player's own GUI user enters.
            Gui::UserEventImpl entered(44, Gui::GridItem(pHandler->GetScreen()).Get(), User());
            Gui::GridItem(pHandler->GetScreen())->HandleEvent(&entered);
        }
        return pHandler;
    }
    static std::string RowShown(const ScreenControlsHandler* pHandler, const char* pszItem)
    {
        return Gui::TextItem(Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem)).GetText().Get();
    }
    static int32_t Index(const ScreenControlsHandler* pHandler, const char* pszChannel)
    {
        return pHandler->GetWorkingBinder()->IndexOf(pszChannel);
    }
    static Script::Datum* Working(ScreenControlsHandler* pHandler)
    {
        return const_cast<Script::Datum*>(pHandler->GetWorkingBinder());
    }
    uint32_t User() const { return static_cast<uint32_t>(UserMan::GetGuiUser(m_uPeep)); }
    void Back(ScreenControlsHandler* pHandler) const
    {
        Gui::UserEventImpl back(30, Gui::GridItem(pHandler->GetScreen()).Get(), User());
        Gui::GridItem(pHandler->GetScreen())->HandleEvent(&back);
    }
    uint32_t m_uPeep = 0;
    std::vector<QorPtr<InputSource>> m_apSources;
};

// Every empty action of the device's "Get"s under the datum takes the text.
void FillEmpty(Script::Datum* p, const char* pszDevice, const char* pszAction)
{
    for (int32_t i = 0; i < p->GetCount(); ++i)
        FillEmpty(p->GetChild(i), pszDevice, pszAction);
    const Script::Datum* pSource = p->GetChild("Source");
    Script::Datum* pAction = p->GetChild("Action");
    if (pSource && pAction && std::string(pSource->GetValue().GetText()).find(pszDevice) != std::string::npos &&
        pAction->GetValue().IsEmpty())
        pAction->SetValueText(pszAction);
}

// The first device action of the channel's tree.
Script::Datum* FirstAction(Script::Datum* pMapper, const char* pszDevice)
{
    return ControlBindings::FindDeviceAction(pMapper, pszDevice);
}
} // namespace

TEST_F(ControlsScreen, BackWithAnEmptiedKeyShowsTheDialogWithThatChannelFirstAndLeavesOnceItIsBound)
{
    ASSERT_LT(m_uPeep, UserMan::kMaxPeeps);
    ScreenControlsHandler* pHandler = Enter("ScreenControls");
    ASSERT_NE(pHandler, nullptr);
    ASSERT_NE(pHandler->GetWorkingBinder(), nullptr);
    // Without the rules file every channel shows, in the binder's order.
    EXPECT_EQ(pHandler->GetSlotChannel(0), 0u);
    EXPECT_EQ(pHandler->GetSlotChannel(10), 10u);
    EXPECT_EQ(RowShown(pHandler, "TextPCName00"),
              std::string("Gui.Controls.") + pHandler->GetWorkingBinder()->GetChild(0)->GetName().GetText());

    const int32_t nFire = Index(pHandler, "Fire");
    // The test's keyboard device names no keys: every key gets one.
    FillEmpty(Working(pHandler), ControlBindings::kKeyboard, "K");
    ASSERT_GE(nFire, 11) << "a channel below the first page";
    Script::Datum* pKey = FirstAction(Working(pHandler)->GetChild(nFire), ControlBindings::kKeyboard);
    ASSERT_NE(pKey, nullptr);
    pKey->SetValueText("");
    Back(pHandler);
    EXPECT_TRUE(pHandler->IsShowingInvalid());
    EXPECT_FALSE(pHandler->IsLeaving());
    EXPECT_EQ(pHandler->GetFirstVisible(), static_cast<uint32_t>(nFire));
    EXPECT_EQ(pHandler->GetSlotChannel(0), static_cast<uint32_t>(nFire));
    EXPECT_EQ(RowShown(pHandler, "PCMapped00Left.TextPCMapped00Left").find("Gui.Control.NoControl"), 0u);

    // The key back in place, back takes the copy and leaves.
    Gui::GridItem prompt(pHandler->GetDialog().GetItem());
    Gui::ItemEventImpl accept(29, prompt.FindItem("ButtonA").Get());
    prompt->HandleEvent(&accept);
    Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, Gui::GridItem(pHandler->GetScreen()).Get());
    Gui::GridItem(pHandler->GetScreen())->HandleEvent(&pump);
    EXPECT_FALSE(pHandler->IsShowingInvalid());
    pKey->SetValueText("K");
    Back(pHandler);
    EXPECT_TRUE(pHandler->IsLeaving());
}

// With the binder's first channel hidden by the rules, the list starts at
// the first shown one: each press of the down arrow moves the rows by one
// channel, and up stops at that first shown channel (a press beyond is
// refused and the up arrow is out of use there).
// The generated rules offer the keyboard's screen only channels a key can
// be captured for: a channel the default bindings read from the mouse's
// wheel alone has no keyboard entry to write a key into, so its pop-up
// could never take one.
TEST_F(ControlsScreen, EveryChannelTheGeneratedRulesOfferTheKeyboardCanTakeAKey)
{
#ifndef QOR_DATA_ROOT
    GTEST_SKIP() << "this build generates no data root";
#else
    TempDir dir;
    {
        std::FILE* pIn = std::fopen((std::string(QOR_DATA_ROOT) + "/commondata/Scripts/ControlRemap.txt").c_str(), "rb");
        ASSERT_NE(pIn, nullptr);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0;)
            text.append(buffer, n);
        std::fclose(pIn);
        dir.Write("scripts/ControlRemap.txt", text);
    }
    ScriptsRoot scripts(dir.Path().string());
    ScreenControlsHandler* pHandler = Enter("ScreenControls");
    ASSERT_NE(pHandler, nullptr);
    Script::Datum* pBinder = Working(pHandler);
    ASSERT_NE(pBinder, nullptr);
    Script::Datum* pRulesFile = Script::Datum::Load(ScreenControlsHandler::kRemapPath);
    ASSERT_NE(pRulesFile, nullptr);
    const ControlBindings::RemapRules rules(pRulesFile);
    const auto offered = [&](const char* pszName) { return rules.IsRemappable(pszName, ControlBindings::kKeyboard); };
    uint32_t uOffered = 0;
    for (int32_t i = 0; i < pBinder->GetCount(); ++i)
    {
        Script::Datum* pChannel = pBinder->GetChild(i);
        const char* pszName = pChannel->GetName().GetText();
        if (!offered(pszName))
            continue;
        ++uOffered;
        // The pop-up's capture of one key, as a player presses it: taken
        // (or, for a two-key channel, the first of two), and no report.
        AssertCatcher reports;
        ControlBindings::Capture capture;
        ControlBindings::BeginCapture(pChannel, nullptr, ControlBindings::kKeyboard, &capture);
        const ControlBindings::CaptureResult result =
            ControlBindings::ApplyCapture(pBinder, pChannel, rules, ControlBindings::kKeyboard, "F12", 1.0f, &capture);
        EXPECT_NE(result, ControlBindings::kCapture_Rejected) << pszName << " is offered but takes no key";
        EXPECT_EQ(reports.Count(), 0u) << pszName;
    }
    EXPECT_GT(uOffered, 10u);
    // The wheel's channels are read from the mouse alone: the game's pop-up
    // had no keyboard entry to give their key to.
    for (const char* pszWheel : {"NavigateScrollUp", "NavigateScrollDown", "CameraMouseZoomIn", "CameraMouseZoomOut"})
        EXPECT_FALSE(offered(pszWheel)) << pszWheel;
    pRulesFile->Release();
#endif
}

TEST_F(ControlsScreen, TheArrowsScrollFromTheFirstShownChannelAndStopAtIt)
{
    TempDir dir;
    dir.Write("scripts/ControlRemap.txt", "ControlRemap = { KeyboardNotRemappableList = { c0 = \"UserMenu\"; } }\n");
    ScriptsRoot scripts(dir.Path().string());
    ScreenControlsHandler* pHandler = Enter("ScreenControls");
    ASSERT_NE(pHandler, nullptr);
    ASSERT_NE(pHandler->GetWorkingBinder(), nullptr);
    ASSERT_EQ(Index(pHandler, "UserMenu"), 0) << "the binder starts with the hidden channel";
    EXPECT_EQ(pHandler->GetFirstVisible(), 1u);
    EXPECT_EQ(pHandler->GetSlotChannel(0), 1u);
    Gui::GridItem screen(pHandler->GetScreen());
    const auto press = [&](const char* pszArrow) {
        Gui::ItemEventImpl activated(29, screen.FindItem(pszArrow).Get());
        screen->HandleEvent(&activated);
    };
    const auto upInUse = [&] {
        const FeButtonItemImpl* pUp = FeAsMenuButton(screen.FindItem("ArrowUp").Get());
        return pUp && pUp->IsLookEnabled();
    };
    EXPECT_FALSE(upInUse());
    press("ArrowDown");
    EXPECT_EQ(pHandler->GetSlotChannel(0), 2u);
    EXPECT_TRUE(upInUse());
    press("ArrowUp");
    EXPECT_EQ(pHandler->GetSlotChannel(0), 1u);
    EXPECT_EQ(pHandler->GetFirstVisible(), 1u);
    EXPECT_FALSE(upInUse());
    press("ArrowUp");
    EXPECT_EQ(pHandler->GetFirstVisible(), 1u);
    EXPECT_EQ(pHandler->GetSlotChannel(0), 1u);
}

TEST_F(ControlsScreen, ThePadScreenScrollsToATakenInputAndLeaves)
{
    ScreenControlsHandler* pHandler = Enter("ScreenControlsGamePad");

    ASSERT_NE(pHandler, nullptr);
    ASSERT_NE(pHandler->GetWorkingBinder(), nullptr);
    const int32_t nJump = Index(pHandler, "Jump");
    ASSERT_GE(nJump, 0);
    // The test's player has no pad: Jump reads one, its input taken.
    const std::string jump = "Jump = \"Xor\" { MapperA = \"Get\" { Source = \"Keyboard\"; Action = \"K\"; }"
                             " MapperB = \"Map\" { Imin = 0; Imax = 1; Omin = 0; Omax = 1;"
                             " Mapper = \"Get\" { Source = \"GamePad0\"; Action = \"DUPLICATE\"; } } }";
    Script::Datum* pJump = Script::Datum::LoadText(jump.data(), static_cast<uint32_t>(jump.size()), "jump");
    ASSERT_NE(pJump, nullptr);
    Working(pHandler)->ReplaceChild(nJump, pJump);
    pJump->Release();
    Back(pHandler);
    EXPECT_FALSE(pHandler->IsShowingInvalid());
    EXPECT_EQ(pHandler->GetFirstVisible(), static_cast<uint32_t>(nJump));
    EXPECT_TRUE(pHandler->IsLeaving());
}

namespace
{
// The controls screen's reports and the count the gamer's save keeps.
std::vector<std::string> g_Logged;
uint32_t g_uKeptCount = 0;

FeSettingsLinks ReportingLinks()
{
    FeSettingsLinks links;
    links.pfnGamerOf = [](int32_t, uint64_t* puGamer) {
        *puGamer = 77;
        return true;
    };
    links.pfnLogCustom = [](const char* pszEvent, const char* pszGroup) {
        g_Logged.push_back(std::string(pszGroup) + ":" + pszEvent);
    };
    links.pfnGetNumReconfigControls = [](uint64_t) { return g_uKeptCount; };
    links.pfnSetNumReconfigControls = [](uint64_t, uint32_t uCount) { g_uKeptCount = uCount; };
    return links;
}
const FeSettingsLinks c_ReportingLinks = ReportingLinks();
} // namespace

// Leaving reports each channel whose binding differs from the defaults
// ("<channel>_remapped_to_<action>", a keyboard pair joined by "_and_") and
// the number of changed channels only when it differs from the count the
// save keeps: a second visit with the same count reports no count again, a
// visit while the save keeps another count reports it and stores it.
TEST_F(ControlsScreen, LeavingReportsEachChangedChannelAndTheCountOnlyWhenItChanged)
{
    FeSetSettingsLinks(&c_ReportingLinks);
    g_Logged.clear();
    g_uKeptCount = 0;
    ScreenControlsHandler* pHandler = Enter("ScreenControls");
    ASSERT_NE(pHandler, nullptr);
    // The test's defaults name no keys: every key given one changes its
    // channel.
    FillEmpty(Working(pHandler), ControlBindings::kKeyboard, "K");
    const std::string fire = "Fire = \"Get\" { Source = \"Keyboard\"; Action = \"Space\"; }";
    Script::Datum* pFire = Script::Datum::LoadText(fire.data(), static_cast<uint32_t>(fire.size()), "fire");
    ASSERT_NE(pFire, nullptr);
    const int32_t nFire = Index(pHandler, "Fire");
    ASSERT_GE(nFire, 0);
    Working(pHandler)->ReplaceChild(nFire, pFire);
    pFire->Release();
    Back(pHandler);
    ASSERT_TRUE(pHandler->IsLeaving());
    uint32_t uChannels = 0, uCounts = 0;
    bool bFire = false;
    std::string count;
    for (const std::string& line : g_Logged)
    {
        if (line.rfind("KeyboardControls:", 0) == 0)
            ++uChannels;
        bFire = bFire || line == "KeyboardControls:Fire_remapped_to_Space";
        if (line.rfind("ReconfiguredControls:", 0) == 0)
            ++uCounts, count = line;
    }
    EXPECT_TRUE(bFire) << ::testing::PrintToString(g_Logged);
    ASSERT_GT(uChannels, 1u);
    EXPECT_EQ(uCounts, 1u);
    EXPECT_EQ(g_uKeptCount, uChannels) << "one report a channel here: no two-key channel has its pair filled";
    EXPECT_EQ(count, "ReconfiguredControls:" + std::to_string(g_uKeptCount) + "_ControlsReconfigured");
    const Script::Datum* pSaved = pHandler->GetWorkingBinder();
    Script::Datum* pCopy = Script::Datum::Clone(pSaved, true);
    FeClearScreens();

    // The same bindings again: channels reported, the count not.
    for (int nVisit = 0; nVisit < 2; ++nVisit)
    {
        SCOPED_TRACE(nVisit);
        g_Logged.clear();
        pHandler = Enter("ScreenControls");
        ASSERT_NE(pHandler, nullptr);
        for (int32_t i = 0; i < pCopy->GetCount(); ++i)
        {
            Script::Datum* pChannel = Script::Datum::Clone(pCopy->GetChild(i), true);
            Working(pHandler)->ReplaceChild(Index(pHandler, pCopy->GetChild(i)->GetName().GetText()), pChannel);
            pChannel->Release();
        }
        // The second time the save keeps another count (as from another
        // device's screen).
        if (nVisit == 1)
            g_uKeptCount = 3;
        const uint32_t uBefore = g_uKeptCount;
        Back(pHandler);
        ASSERT_TRUE(pHandler->IsLeaving());
        uint32_t uNow = 0, uCountLines = 0;
        for (const std::string& line : g_Logged)
        {
            uNow += line.rfind("KeyboardControls:", 0) == 0 ? 1u : 0u;
            uCountLines += line.rfind("ReconfiguredControls:", 0) == 0 ? 1u : 0u;
        }
        EXPECT_EQ(uNow, uChannels);
        EXPECT_EQ(uCountLines, nVisit == 0 ? 0u : 1u);
        EXPECT_EQ(g_uKeptCount, nVisit == 0 ? uBefore : uChannels);
        FeClearScreens();
    }
    pCopy->Release();
    FeSetSettingsLinks(nullptr);
}

// Key capture through the remap pop-up: pressing a row opens the pop-up on
// the row's channel; a key pushed past the threshold and let go is the one
// captured, the pop-up closes and the channel's keyboard binding is that
// key; a key only brushed (under the threshold) captures nothing.
TEST_F(ControlsScreen, AKeyPressedAndLetGoInThePopUpBindsTheRowsChannel)
{
    // A keyboard with its keys in place of the test's own.
    InputSystem::RemoveSource(m_apSources[0].Get());
    m_apSources[0] = QorPtr<InputSource>(new InputSource("Keyboard", InputDevices::MakeKeyboard().Get()));
    InputSystem::AddSource(m_apSources[0].Get());
    ScreenControlsHandler* pHandler = Enter("ScreenControls");
    ASSERT_NE(pHandler, nullptr);
    InputSource* pKeyboard = m_apSources[0].Get();
    ASSERT_GT(pKeyboard->GetValueCount(), 10u) << "the keyboard's keys";
    pKeyboard->SetStatus(InputSource::kStatus_Connected, 0);
    const uint32_t uChannel = pHandler->GetSlotChannel(2);
    const std::string channel = pHandler->GetWorkingBinder()->GetChild(static_cast<int32_t>(uChannel))->GetName().GetText();
    Gui::GridItem screen(pHandler->GetScreen());
    Gui::ItemEventImpl pressed(29, screen.FindItem("PCMapped02Left").Get());
    screen->HandleEvent(&pressed);
    ASSERT_TRUE(pHandler->IsCapturing());
    ASSERT_TRUE(pHandler->GetRemapDialog().IsActive());
    EXPECT_EQ(pHandler->GetRemapDialog().GetScanSourceCount(), 1u);
    const uint32_t uKey = 7;
    const std::string key = pKeyboard->GetDevice()->GetActionName(uKey).GetText();
    // Brushed: under the threshold and back.
    pKeyboard->SetValue(uKey, 0.3f);
    Gui::Update();
    pKeyboard->SetValue(uKey, 0.0f);
    Gui::Update();
    EXPECT_TRUE(pHandler->GetRemapDialog().IsActive());
    // Pressed and let go.
    pKeyboard->SetValue(uKey, 1.0f);
    Gui::Update();
    EXPECT_TRUE(pHandler->GetRemapDialog().IsActive()) << "held: nothing captured yet";
    pKeyboard->SetValue(uKey, 0.0f);
    for (int i = 0; i < 4 && pHandler->IsCapturing(); ++i)
        Gui::Update();
    EXPECT_FALSE(pHandler->IsCapturing());
    EXPECT_FALSE(pHandler->GetRemapDialog().IsActive());
    const Script::Datum* pAction = ControlBindings::FindDeviceAction(
        const_cast<Script::Datum*>(pHandler->GetWorkingBinder()->GetChild(static_cast<int32_t>(uChannel))),
        ControlBindings::kKeyboard);
    ASSERT_NE(pAction, nullptr) << channel;
    EXPECT_EQ(std::string(pAction->GetValue().GetText()), key) << channel;
}
