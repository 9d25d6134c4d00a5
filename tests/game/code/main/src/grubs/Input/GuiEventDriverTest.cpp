// The GUI event driver over the translator's sources and a local player's
// default binder: its presses and pointer moves reach the GUI users'
// channels through the binder and the user manager, and the motion of a
// pointer move lasts one step.
#include "UserManFixture.h"
#include "support/GuiEventDriver.h"

namespace
{
using GuiEventDriverTest = UserManFixture;

uint32_t g_uSteps = 0;
float g_fSelectSeen = 0.0f;

void Step()
{
    UserMan::Update();
    ++g_uSteps;
    g_fSelectSeen = g_fSelectSeen > 0.0f ? g_fSelectSeen : RecordingGui::s_afInput[0][InputSystem::FindChannel("Select")];
}
} // namespace

TEST_F(GuiEventDriverTest, PressesReachTheGuiThroughThePlayersBinderForTheirSteps)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    g_uSteps = 0;
    g_fSelectSeen = 0.0f;
    GuiEventDriver drive(480.0f, 270.0f, &Step);
    ASSERT_TRUE(drive.PressKey("Return", 2));
    EXPECT_EQ(g_uSteps, 3u);
    EXPECT_EQ(g_fSelectSeen, 1.0f);
    // Let go on the last step.
    EXPECT_EQ(GuiInput(0, "Select"), 0.0f);

    ASSERT_TRUE(drive.SetPad(0, "DpadRight", 1.0f));
    drive.Steps();
    EXPECT_EQ(GuiInput(0, "NavigateRight"), 1.0f);
    ASSERT_TRUE(drive.SetPad(0, "DpadRight", 0.0f));
    drive.Steps();
    EXPECT_EQ(GuiInput(0, "NavigateRight"), 0.0f);

    EXPECT_FALSE(drive.PressKey("NoSuchKey"));
    EXPECT_FALSE(GuiEventDriver::Set("NoSuchSource", "Return", 1.0f));
}

TEST_F(GuiEventDriverTest, APointerMoveSetsItsPositionsAndAMotionForOneStep)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    GuiEventDriver drive(480.0f, 270.0f, &Step);
    InputSource* pPointer = InputSystem::FindSource("Pointer0");
    ASSERT_NE(pPointer, nullptr);
    const auto Value = [&](const char* pszAction) {
        return pPointer->GetValue(static_cast<uint32_t>(pPointer->GetDevice()->FindActionIndex(pszAction)));
    };
    ASSERT_TRUE(drive.MovePointer(120.0f, 67.5f));
    EXPECT_EQ(Value("HudPosX"), 120.0f);
    EXPECT_EQ(Value("GuiPosX"), 0.25f);
    EXPECT_EQ(Value("GuiPosY"), 0.25f);
    // The motion was there for the step and is at rest again.
    EXPECT_EQ(Value("DeltaX"), 0.0f);
    EXPECT_EQ(Value("DeltaY"), 0.0f);
    EXPECT_EQ(drive.GetStepCount(), 1u);
    ASSERT_TRUE(drive.Click());
    EXPECT_EQ(drive.GetStepCount(), 3u);
}
