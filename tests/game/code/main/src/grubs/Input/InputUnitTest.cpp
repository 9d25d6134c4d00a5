// The input unit's start-up: holders of logical input find channels by name,
// and the game flow's input hooks reach the input system.
#include <gtest/gtest.h>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/PropertyInput.h"
#include "script/ScriptDatum.h"
#include "support/EngineStart.h"

TEST(InputUnitTest, TheFlowStartsTheInputSystemAndHoldersFindItsChannels)
{
    QorStartEngineOnce();
    Script::Datum::Init();
    GameFlowHooks hooks;
    hooks.InputInit();
    // The keyboard, mouse and pad, and the replay manager's device and
    // source over the channel table.
    EXPECT_EQ(InputSystem::GetDeviceCount(), 4u);
    EXPECT_NE(InputSystem::FindDevice("ReplayMan"), nullptr);
    EXPECT_NE(InputSystem::FindSource("ReplayMan"), nullptr);
    EXPECT_EQ(InputSystem::GetChannelCount(), 82u);
    EXPECT_EQ(UserMan::GetMainPeep(), UserMan::kInvalidPeep);
    EXPECT_EQ(FindInputChannel("navigateUP"), 29);
    EXPECT_EQ(FindInputChannel("NoSuchChannel"), -1);

    QorPtr<InputSource> pKeyboard(new InputSource("Keyboard", InputSystem::FindDevice("Keyboard")));
    InputSystem::AddSource(pKeyboard.Get());
    EXPECT_FALSE(hooks.IsSkipKeyDown());
    for (const char* pszKey : {"Space", "Escape", "Return"})
    {
        const uint32_t uIndex = static_cast<uint32_t>(pKeyboard->GetDevice()->FindActionIndex(pszKey));
        pKeyboard->SetValue(uIndex, 1.0f);
        EXPECT_TRUE(hooks.IsSkipKeyDown()) << pszKey;
        pKeyboard->SetValue(uIndex, 0.0f);
    }
    hooks.InputClear();
    EXPECT_EQ(InputSystem::GetDeviceCount(), 0u);
    EXPECT_EQ(InputSystem::GetSourceCount(), 0u);
    EXPECT_EQ(pKeyboard->GetRefCount(), 1u);
    Script::Datum::Term();
}
