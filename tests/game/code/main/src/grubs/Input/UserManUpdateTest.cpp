// The per-step input update and channel blocking.
#include <functional>
#include <set>
#include <string>

#include "UserManFixture.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/framework/TaskManHooks.h"
#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace
{
using UserManUpdateTest = UserManFixture;

// Collects names instead of numbers, so a failed comparison shows which channels differ.
std::set<std::string> BlockedChannels()
{
    std::set<std::string> names;
    for (uint32_t c = 0; c < InputSystem::GetChannelCount(); ++c)
        if (UserMan::IsChannelBlocked(c))
            names.insert(InputSystem::GetChannelName(c));
    return names;
}
} // namespace

// A blocked channel is still written, as 0, and is not skipped; otherwise the GUI and the targets
// would hold on to the last value from before the block.
TEST_F(UserManUpdateTest, BlockedGameChannelsReadZeroForTheGuiAndTheTargetsButSelectStillReads)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    QorPtr<RecordingTarget> pTarget(new RecordingTarget);
    UserMan::AddTarget(pTarget.Get(), 0);
    Press(Keyboard(), "Space");
    Press(Keyboard(), "Return");
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
    EXPECT_EQ(pTarget->m_afValues[Channel("Fire")], 1.0f);

    UserMan::DisableGameChannels();
    // 48 of the 82 channels count as game channels. Select is not among them, so menus keep
    // working.
    EXPECT_EQ(BlockedChannels().size(), 48u);
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "Fire"), 0.0f);
    EXPECT_EQ(pTarget->m_afValues[Channel("Fire")], 0.0f);
    EXPECT_EQ(GuiInput(0, "Select"), 1.0f);
    EXPECT_EQ(pTarget->m_afValues[Channel("Select")], 1.0f);

    UserMan::EnableGameChannels();
    EXPECT_TRUE(BlockedChannels().empty());
    UserMan::Update();
    // Space was never released, so the value returns as soon as the block is lifted, without a new
    // press.
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
}

// Disabling and enabling must name the same channels, so each row ends with nothing blocked.
TEST_F(UserManUpdateTest, SelectionsBlockTheirChannelsIgnoringCase)
{
    struct Row
    {
        const char* pszSelection;
        bool bKnown;
        std::set<std::string> channels;
    };
    // A known selection may have no channels: health_toggle succeeds and blocks nothing, while
    // flying is refused.
    const Row aRows[] = {
        {"Camera",
         true,
         {"CameraAxisX", "CameraAxisY", "CameraZoomIn", "CameraZoomOut", "CameraUp", "CameraDown", "CameraLeft",
          "CameraRight", "PointerDeltaX", "PointerDeltaY"}},
        {"deployment", true, {"Fire", "AltFire"}},
        {"WALKING", true, {"WalkLeftRight"}},
        {"health_toggle", true, {}},
        {"flying", false, {}},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszSelection);
        EXPECT_EQ(UserMan::DisableSelection(row.pszSelection), row.bKnown);
        EXPECT_EQ(BlockedChannels(), row.channels);
        EXPECT_EQ(UserMan::EnableSelection(row.pszSelection), row.bKnown);
        EXPECT_TRUE(BlockedChannels().empty());
    }
}

// Calls the natives directly on a hand-built stack, without running a script.
TEST_F(UserManUpdateTest, ScriptDisableReportsAnUnknownSelection)
{
    Script::InitReport();
    Script::Stack stack;
    // The native's argument is a named one; its name is given to the stack as a hash.
    const uint32_t uKey = Script::Token::CalcHash("channel");
    struct Row
    {
        const char* pszArgument;
        HRESULT (*pfnNative)(Script::Stack&);
        HRESULT hExpected;
        const char* pszReport;
    };
    const Row aRows[] = {
        {"nonsense", &UserMan::ScriptDisable, E_FAIL,
         "UserMan::ScriptDisable : *** FAILURE ***\n\t...the identifier 'nonsense' is not a input selection\n"},
        {"nonsense", &UserMan::ScriptEnable, E_FAIL,
         "UserMan::ScriptEnable : *** FAILURE ***\n\t...the identifier 'nonsense' is not a input selection\n"},
        {"Jumping", &UserMan::ScriptDisable, S_OK, nullptr},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszArgument);
        Script::Value arg;
        arg.SetText(row.pszArgument);
        ASSERT_EQ(stack.Push(arg), S_OK);
        stack.SetNames(&uKey, 1);
        // Reports pile up across rows, so only the lines added after this point belong to the
        // current call.
        const uint32_t uReports = Script::GetReportCount();
        EXPECT_EQ(row.pfnNative(stack), row.hExpected);
        stack.SetNames(nullptr, 0);
        // Takes the argument off again so the next row starts with an empty stack.
        stack.SubSp(1);
        std::string reports;
        for (uint32_t i = uReports; i < Script::GetReportCount(); ++i)
            reports += static_cast<const char*>(Script::GetReportLine(i));
        if (row.pszReport)
            EXPECT_NE(reports.find(row.pszReport), std::string::npos) << reports;
        else
            EXPECT_EQ(reports, "");
    }
    // Only the last row succeeded, and nothing has enabled its selection since; the two failed
    // calls left the blocks alone.
    EXPECT_EQ(BlockedChannels(), std::set<std::string>{"Jump"});
    Script::TermReport();
}

// The any-input source goes to 1 when some unblocked channel is active. It is set at the end of a
// step, after the channels have been read.
TEST_F(UserManUpdateTest, AnyInputIgnoresBlockedChannelsAndReachesTheGuiOnTheNextStep)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    InputSource* pAny = UserMan::GetAnyInputSource(0);
    UserMan::DisableGameChannels();
    Press(Keyboard(), "Lshift"); // Jump alone: blocked
    UserMan::Update();
    // The key is down, but the only channel it feeds is blocked, so this counts as no input.
    EXPECT_EQ(pAny->GetValue(0), 0.0f);

    UserMan::EnableGameChannels();
    UserMan::Update();
    EXPECT_EQ(pAny->GetValue(0), 1.0f);
    // The channel "AnyInput" read the source before this step's level was
    // stored: the GUI sees it one step later.
    EXPECT_EQ(GuiInput(0, "AnyInput"), 0.0f);
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "AnyInput"), 1.0f);
}

// An update covers the channels in the binder's table, not every registered channel.
TEST_F(UserManUpdateTest, ChannelsBeyondTheBindersTableAreNotWritten)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    QorPtr<RecordingTarget> pTarget(new RecordingTarget);
    UserMan::AddTarget(pTarget.Get(), 0);
    // The defaults bind up to the last of the 82 channels; an 83rd channel
    // lies beyond the binder's table.
    ASSERT_EQ(UserMan::GetBinder(0)->GetSize(), 82u);
    // The call returns 83, but channel numbers start at 0, so the new channel is number 82, the
    // column marked below.
    ASSERT_EQ(InputSystem::AddChannel("Extra"), 83);
    // A marker that no binding produces; if it is still there after the update, the channel was
    // not touched, not even with 0.
    RecordingGui::s_afInput[0][82] = -5.0f;
    UserMan::Update();
    EXPECT_EQ(RecordingGui::s_uWrites, 82u);
    EXPECT_EQ(pTarget->m_uWrites, 82u);
    EXPECT_EQ(RecordingGui::s_afInput[0][82], -5.0f);
}

// The manager's update is never called directly here, so Fire can reach the GUI only through the
// hook.
TEST_F(UserManUpdateTest, TheLogicalStepRunsTheUpdateThroughItsHook)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    Press(Keyboard(), "Space");
    TaskManHooks hooks;
    TaskManHooks::SetUsersUpdate(&UserMan::Update);
    hooks.UsersUpdate();
    // The hook is static, so it is cleared to keep it from calling the manager after this test.
    TaskManHooks::SetUsersUpdate(nullptr);
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
}

// Status reports made between two updates are combined into at most one page, which carries the
// final state.
TEST_F(UserManUpdateTest, ControllerChangesSendOnePagePerStep)
{
    XPlatform::Handle<XPlatform::GamerImpl> gamer = m_Platform.AddGamer(0xABCDEF0123ull);
    ASSERT_EQ(UserMan::AddPeepWithGamer(gamer), 0u);
    // The defaults read pad 0: its connection reports are this player's.
    UserMan::Update(); // the pad's initial state
    // Drops whatever the first update sent, so the steps below count only their own pages.
    m_Platform.m_Sent.clear();
    struct Step
    {
        const char* pszCase;
        std::vector<int32_t> reports; // statuses reported to pad 0 before the step
        bool bPage;
        bool bConnected;
        bool bReassigned;
    };
    // In the last step the pad goes away and comes back within one update. The final state is
    // connected, as it was before, and Reassigned tells that something happened in between.
    const Step aSteps[] = {
        {"connected", {InputSource::kStatus_Connected}, true, true, false},
        {"quiet", {}, false, false, false},
        {"unplugged", {InputSource::kStatus_Disconnected}, true, false, false},
        {"back", {InputSource::kStatus_Connected}, true, true, false},
        {"two opposite reports", {InputSource::kStatus_Disconnected, InputSource::kStatus_Connected}, true, true, true},
    };
    for (const Step& step : aSteps)
    {
        SCOPED_TRACE(step.pszCase);
        for (int32_t nStatus : step.reports)
            Pad(0)->SetStatus(nStatus, -1);
        m_Platform.m_Sent.clear();
        UserMan::Update();
        // Stops the test on a wrong count, since the first page is read right after this.
        ASSERT_EQ(m_Platform.m_Sent.size(), step.bPage ? 1u : 0u);
        if (!step.bPage)
            continue;
        const auto& page = m_Platform.m_Sent[0];
        EXPECT_EQ(page->MustGetUint64("GamerCode"), 0xABCDEF0123ull);
        EXPECT_EQ(page->MustGetBool("Connected"), step.bConnected);
        EXPECT_EQ(page->MustGetBool("Reassigned"), step.bReassigned);
        EXPECT_EQ(page->MustGetSint32("Arg"), -1);
        // The player's own flag has to agree with the page that was sent.
        EXPECT_EQ((UserMan::GetPeepFlags(0) & UserMan::kPeep_Connected) != 0, step.bConnected);
    }
}

// All three players read the keyboard, but its change is sent once. Player 0 has no gamer to name
// in a page, so it is passed over and the first player with one, code 11, receives it.
TEST_F(UserManUpdateTest, SharedKeyboardEventsGoToTheFirstSignedInPlayer)
{
    const uint32_t uGuestless = UserMan::AddPeep();
    const uint32_t uFirst = UserMan::AddPeepWithGamer(m_Platform.AddGamer(11));
    const uint32_t uSecond = UserMan::AddPeepWithGamer(m_Platform.AddGamer(12));
    ASSERT_EQ(uSecond, 2u);
    (void)uGuestless;
    (void)uFirst;
    UserMan::Update();
    m_Platform.m_Sent.clear();
    Keyboard()->SetStatus(InputSource::kStatus_Disconnected, -1);
    UserMan::Update();
    ASSERT_EQ(m_Platform.m_Sent.size(), 1u);
    EXPECT_EQ(m_Platform.m_Sent[0]->MustGetUint64("GamerCode"), 11u);
}

// The manager remembers the last values when nothing changed, but it still has to write them out
// and must notice every kind of change.
TEST_F(UserManUpdateTest, AStepWithoutChangesHandsOnTheLastValuesAndAnyChangeIsSeen)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    Press(Keyboard(), "Space");
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
    // Nothing changed: the same values again, every channel written.
    RecordingGui::s_uWrites = 0;
    // Overwrites the recorded value, so a 1 afterwards can only come from a new write.
    RecordingGui::s_afInput[0][Channel("Fire")] = 0.0f;
    UserMan::Update();
    EXPECT_EQ(RecordingGui::s_uWrites, 82u);
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
    struct Row
    {
        const char* pszCase;
        std::function<void()> change;
        float fFire;
    };
    // The order matters, as each row starts from the state the previous one left. After the key is
    // released, for example, the next row has to press it again before it pushes.
    const Row aRows[] = {
        {"the channel unbound", [] { UserMan::UnbindChannel(0, "Fire"); }, 0.0f},
        {"bound again", [] { UserMan::BindDeviceAction(0, "Fire", "Keyboard", "Space"); }, 1.0f},
        {"blocked", [] { UserMan::DisableSelection("deployment"); }, 0.0f},
        {"unblocked", [] { UserMan::EnableSelection("deployment"); }, 1.0f},
        {"key released", [this] { Press(Keyboard(), "Space", 0.0f); }, 0.0f},
        {"pushed binder", [this] {
             // Fire on the copy is bound to Tab, which is not pressed, so it reads 0 although
             // Space is down. The binder below keeps its Space binding, and the pop brings the 1
             // back.
             Press(Keyboard(), "Space", 1.0f);
             UserMan::PushBinder(0);
             UserMan::BindDeviceAction(0, "Fire", "Keyboard", "Tab");
         }, 0.0f},
        {"popped binder", [] { UserMan::PopBinder(0); }, 1.0f},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        row.change();
        UserMan::Update();
        EXPECT_EQ(GuiInput(0, "Fire"), row.fFire);
    }
}

// The natives from an assembled script, through the link the unit installs.
TEST_F(UserManUpdateTest, ScriptsBlockSelectionsAndGameChannels)
{
    // Gives the first Run a running script system to shut down.
    ASSERT_EQ(Script::Init(), S_OK);
    // Set only once: the link stays in place through the restarts in Run.
    Script::SetUserManLink(UserMan::GetScriptLink());
    // Each program runs in a fresh script system.
    auto Run = [](const std::string& source) {
        Script::Term();
        ASSERT_EQ(Script::Init(), S_OK);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(LefAsm::Assemble(source, &bytes, &error)) << error;
        XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // This reference keeps the stream alive until the reader has closed; it is released below.
        pStream->AddRef();
        StreamReader reader;
        ASSERT_EQ(reader.Attach(pStream), S_OK);
        ASSERT_EQ(Script::LoadChunk("u", reader), S_OK);
        reader.Close();
        pStream->Release();
        // Exec starts the program and Pump, called next, lets it run.
        ASSERT_EQ(Script::Exec("u", nullptr), S_OK);
        Script::Pump();
    };
    auto Reports = [] {
        std::string s;
        for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
            s += static_cast<const char*>(Script::GetReportLine(i));
        return s;
    };
    // The script pushes the argument and has to remove it itself with SubSp 1 after the call. The
    // natives without an argument, further down, need no such step.
    Run(".import DisableInput\n.export Done b:0\n"
        "PushT \"camera\"\nCallNative DisableInput\nSubSp 1\nPushTrue\nPopG Done\nHalt\n");
    EXPECT_EQ(BlockedChannels().size(), 10u) << Reports();
    // The block set by the previous program is still there, because blocks live in the user
    // manager and not in the script system that was restarted.
    Run(".import EnableInput\nPushT \"Camera\"\nCallNative EnableInput\nSubSp 1\nHalt\n");
    EXPECT_TRUE(BlockedChannels().empty()) << Reports();
    Run(".import DisableAllGameplayInput\nCallNative DisableAllGameplayInput\nHalt\n");
    EXPECT_EQ(BlockedChannels().size(), 48u);
    Run(".import EnableAllGameplayInput\nCallNative EnableAllGameplayInput\nHalt\n");
    EXPECT_TRUE(BlockedChannels().empty());
    // An unknown selection fails the script with the user manager's text.
    Run(".import DisableInput\nPushT \"swimming\"\nCallNative DisableInput\nSubSp 1\nHalt\n");
    EXPECT_NE(Reports().find("UserMan::ScriptDisable : *** FAILURE ***\n\t...the identifier 'swimming' is not a "
                             "input selection\n"),
              std::string::npos)
        << Reports();
    Script::SetUserManLink(nullptr);
    Script::Term();
}

// When the link offers pfnSetInputs, the manager uses it in place of the single-channel call, not
// in addition to it.
TEST_F(UserManUpdateTest, AUserTakesAllItsChannelsAtOnceWhenTheGuiOffersIt)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    Press(Keyboard(), "Space");
    // Static because a lambda that becomes a function pointer cannot capture locals.
    static std::vector<float> s_Values;
    // 99 is not a GUI user, so reading 0 later proves the function was called.
    static uint32_t s_uUser = 99;
    UserManGuiLink link = RecordingGui::Link();
    link.pfnSetInputs = [](uint32_t u, const float* pf, uint32_t n) {
        s_uUser = u;
        // Copies the values during the call, so the test does not depend on how long the manager
        // keeps its array.
        s_Values.assign(pf, pf + n);
    };
    UserMan::SetGuiLink(link);
    RecordingGui::s_uWrites = 0;
    UserMan::Update();
    EXPECT_EQ(RecordingGui::s_uWrites, 0u);
    EXPECT_EQ(s_uUser, 0u);
    ASSERT_EQ(s_Values.size(), 82u);
    EXPECT_EQ(s_Values[Channel("Fire")], 1.0f);
    // Channels at rest are part of the array too, so the position in it equals the channel number.
    EXPECT_EQ(s_Values[Channel("Jump")], 0.0f);
}

// Steps in which a few source values change evaluate only the channels that
// read them: after every step of a long run of key, pad and mouse changes
// (with blocks, binder pushes and more changes in one step than the
// change log keeps among them) each player's channels equal a full
// evaluation of its binder.
TEST_F(UserManUpdateTest, EvaluatingOnlyWhatChangedMatchesAFullEvaluation)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    ASSERT_EQ(UserMan::AddPeep(), 1u);
    InputSource* const apSources[] = {Keyboard(), Pad(0), Pad(1), m_pTranslator->GetMouseSource()};
    // A fixed start value gives the same sequence on every run, so a failure at some step can be
    // repeated.
    uint32_t uRandom = 12345;
    auto next = [&uRandom](uint32_t n) {
        uRandom = uRandom * 1664525u + 1013904223u;
        // Drops the low eight bits, which in a generator of this kind repeat after short cycles.
        return (uRandom >> 8) % n;
    };
    for (uint32_t uStep = 0; uStep < 600; ++uStep)
    {
        // Most steps make 0 to 3 changes. Steps 50, 147, 244 and so on make three more than one
        // change log holds, spread at random over the four sources.
        const uint32_t uChanges = uStep % 97 == 50 ? InputSource::kChangeLogSize + 3 : next(4);
        for (uint32_t i = 0; i < uChanges; ++i)
        {
            InputSource* pSource = apSources[next(4)];
            const float afValues[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f};
            pSource->SetValue(next(pSource->GetValueCount()), afValues[next(5)]);
        }
        // Flips the selection every 53 steps: true at step 7, false at 60, true at 113.
        if (uStep % 53 == 7)
            UserMan::SetSelection("deployment", uStep % 106 == 7);
        // Pushed at step 11, popped at 40, pushed again at 82, so player 1 alternates between one
        // and two binders and never overflows the stack.
        if (uStep % 71 == 11)
            UserMan::PushBinder(1);
        if (uStep % 71 == 40)
            UserMan::PopBinder(1);
        // Evaluated before the step, which then moves each player's
        // any-input level on.
        float aafExpected[2][UserMan::kChannelCount];
        for (uint32_t uPeep = 0; uPeep < 2; ++uPeep)
            for (uint32_t c = 0; c < UserMan::kChannelCount; ++c)
            {
                // Starts at 0 because the result of GetValue is not checked; a channel without a
                // binding is then expected to read 0.
                float fValue = 0.0f;
                UserMan::GetBinder(uPeep)->GetValue(c, &fValue);
                // Blocking is not part of the binder, so it is applied here in the same way the
                // update applies it.
                aafExpected[uPeep][c] = UserMan::IsChannelBlocked(c) ? 0.0f : fValue;
            }
        // Must follow the evaluation above: it changes the any-input sources, which the AnyInput
        // channels read.
        UserMan::Update();
        // The player index also serves as the GUI user here, because the search starts at 0 and
        // gives players 0 and 1 the GUI users 0 and 1.
        for (uint32_t uPeep = 0; uPeep < 2; ++uPeep)
            for (uint32_t c = 0; c < UserMan::kChannelCount; ++c)
                ASSERT_EQ(RecordingGui::s_afInput[uPeep][c], aafExpected[uPeep][c])
                    << "step " << uStep << ", player " << uPeep << ", " << InputSystem::GetChannelName(c);
    }
}
