// The controls screens over a player's live binder, without the rules file
// (nothing hidden): the rows show the channels and their bindings, back
// with an emptied key shows the invalid-controls dialog with that channel
// first, and the pad screen scrolls to a taken input and leaves.
#include <cstdio>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/ScreenControlsHandler.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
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
        ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-") + ControlsLayout("ScreenControls") +
                             ControlsLayout("ScreenControlsGamePad") + Screen("StandardDialog1", "POSITION", true, one)));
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
