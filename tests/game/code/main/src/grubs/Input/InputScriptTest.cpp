// The input script: the reader's table of good and bad lines, and the
// script source feeding a local player's channels at the scripted steps
// through the player's own binder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "UserManFixture.h"
#include "grubs/Input/DebugKeyboard.h"
#include "grubs/Input/InputScript.h"
#include "grubs/framework/ScriptedMarks.h"
#include "platform/input/XKeyboardLayout.h"
#include "xbase/Win32Timer.h"

namespace
{
class InputScriptTest : public UserManFixture
{
protected:
    static bool Read(const std::string& text, std::vector<InputScript::Event>* pEvents, XString* pError)
    {
        return InputScript::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                                  pEvents, pError);
    }
};
} // namespace

TEST_F(InputScriptTest, ReaderTakesGoodLinesAndNamesTheBadLine)
{
    const uint32_t uFire = static_cast<uint32_t>(InputSystem::FindChannel("Fire"));
    struct Case
    {
        const char* pszText;
        size_t uEvents;    // on success
        const char* pszError; // null: success
    };
    const Case aCases[] = {
        {"", 0, nullptr},
        {"# only a comment\n\n   \n", 0, nullptr},
        {"0 0 Fire 1\n", 1, nullptr},
        {"3\t1  fire  -0.5\r\n4 1 Fire 0", 2, nullptr},
        {"5 6 Fire 10000\n5 0 Fire -10000\n", 2, nullptr},
        {"0 0 Fire\n", 0, "line 1: expected"},
        {"0 0 Fire 1 2\n", 0, "line 1: expected"},
        {"# c\n-1 0 Fire 1\n", 0, "line 2: bad step"},
        {"16777217 0 Fire 1\n", 0, "line 1: bad step"},
        {"99999999999999999999 0 Fire 1\n", 0, "line 1: bad step"},
        {"1x 0 Fire 1\n", 0, "line 1: bad step"},
        {"5 0 Fire 1\n4 0 Fire 0\n", 0, "line 2: step goes back"},
        {"0 7 Fire 1\n", 0, "line 1: bad local player"},
        {"0 a Fire 1\n", 0, "line 1: bad local player"},
        {"0 0 NoSuchChannel 1\n", 0, "line 1: unknown channel"},
        {"0 0 Fire nan\n", 0, "line 1: bad value"},
        {"0 0 Fire inf\n", 0, "line 1: bad value"},
        {"0 0 Fire 10000.5\n", 0, "line 1: bad value"},
        {"0 0 Fire 1q\n", 0, "line 1: bad value"},
        {"0 0 Fire 0x10\n", 0, "line 1: bad value"},
        {"0 0 Fire infinity\n", 0, "line 1: bad value"},
        {"0 0 Fire 1e3\n", 1, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        std::vector<InputScript::Event> events;
        XString error;
        const bool bOk = Read(c.pszText, &events, &error);
        EXPECT_EQ(bOk, c.pszError == nullptr);
        if (bOk)
            EXPECT_EQ(events.size(), c.uEvents);
        else
            EXPECT_NE(std::strstr(static_cast<const char*>(error), c.pszError), nullptr) << static_cast<const char*>(error);
    }
    std::vector<InputScript::Event> events;
    ASSERT_TRUE(Read("3\t1  fire  -0.5\n", &events, nullptr));
    EXPECT_EQ(events[0].uStep, 3u);
    EXPECT_EQ(events[0].uPlayer, 1u);
    EXPECT_EQ(events[0].uChannel, uFire);
    EXPECT_EQ(events[0].fValue, -0.5f);

    // A line over the limit and a zero byte inside a line.
    XString error;
    EXPECT_FALSE(Read("0 0 Fire 1\n" + std::string(InputScript::kMaxLineLength + 1, ' ') + "\n", &events, &error));
    EXPECT_NE(std::strstr(static_cast<const char*>(error), "line 2: line too long"), nullptr);
    EXPECT_FALSE(Read(std::string("0 0 Fi\0re 1\n", 12), &events, &error));
    EXPECT_NE(std::strstr(static_cast<const char*>(error), "line 1: stray zero byte"), nullptr);
    // The event count is bounded.
    std::string many;
    for (uint32_t i = 0; i <= InputScript::kMaxEvents; ++i)
        many += "1 0 Fire 1\n";
    EXPECT_FALSE(Read(many, &events, &error));
    EXPECT_NE(std::strstr(static_cast<const char*>(error), "too many events"), nullptr);
}

// "NextMatch" splits a script into parts, one for each match the run
// enters: each part's steps count from 0, the whole file is read whatever
// the part, and only the part asked for is kept, with its own marks.
TEST_F(InputScriptTest, NextMatchSplitsTheScriptIntoPartsEachCountingItsStepsFromZero)
{
    const std::string script = "# the intro\n5 0 Fire 1\n9 0 Fire 0\n20 Screenshot Intro\n"
                               "  nextmatch \n"
                               "2 0 Jump 1\n30 Screenshot Match\n31 Screenshot Late\n"
                               "NextMatch\n";
    const struct
    {
        uint32_t uPart;
        std::vector<uint32_t> steps;
        std::vector<std::string> shots;
    } c_Parts[] = {{0, {5, 9}, {"Intro"}}, {1, {2}, {"Match", "Late"}}, {2, {}, {}}, {3, {}, {}}};
    for (const auto& c : c_Parts)
    {
        SCOPED_TRACE(c.uPart);
        std::vector<InputScript::Event> events;
        std::vector<ScriptedMarks::Mark> marks;
        uint32_t uParts = 0;
        ASSERT_TRUE(InputScript::Parse(reinterpret_cast<const uint8_t*>(script.data()),
                                       static_cast<uint32_t>(script.size()), &events, nullptr, &marks, c.uPart,
                                       &uParts));
        EXPECT_EQ(uParts, 3u);
        std::vector<uint32_t> steps;
        for (const InputScript::Event& e : events)
            steps.push_back(e.uStep);
        EXPECT_EQ(steps, c.steps);
        std::vector<std::string> shots;
        for (const ScriptedMarks::Mark& m : marks)
            shots.emplace_back(static_cast<const char*>(m.name));
        EXPECT_EQ(shots, c.shots);
    }
    // A bad line in a later part fails the first part's read too; within a
    // part steps still may not go back; the front end's script has no parts.
    const struct
    {
        const char* pszText;
        const char* pszError;
    } c_Bad[] = {{"1 0 Fire 1\nNextMatch\n0 0 NoSuchChannel 1\n", "line 3: unknown channel"},
                 {"1 0 Fire 1\nNextMatch\n3 0 Fire 1\n2 0 Fire 0\n", "line 4: step goes back"},
                 {"1 0 Fire 1\nNextMatch now\n", "line 2: bad step"}};
    for (const auto& c : c_Bad)
    {
        SCOPED_TRACE(c.pszText);
        std::vector<InputScript::Event> events;
        XString error;
        EXPECT_FALSE(InputScript::Parse(reinterpret_cast<const uint8_t*>(c.pszText),
                                        static_cast<uint32_t>(std::strlen(c.pszText)), &events, &error));
        EXPECT_NE(std::strstr(static_cast<const char*>(error), c.pszError), nullptr) << static_cast<const char*>(error);
    }
    std::vector<InputScript::SourceEvent> sourceEvents;
    XString error;
    const char szFrontEnd[] = "1 Keyboard Return 1\nNextMatch\n";
    EXPECT_FALSE(InputScript::ParseSourceEvents(reinterpret_cast<const uint8_t*>(szFrontEnd),
                                                static_cast<uint32_t>(std::strlen(szFrontEnd)), &sourceEvents, &error));
    EXPECT_NE(std::strstr(static_cast<const char*>(error), "line 2"), nullptr) << static_cast<const char*>(error);
}

TEST_F(InputScriptTest, SourceFeedsThePlayersChannelsAtTheirSteps)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    ASSERT_EQ(UserMan::AddPeep(), 1u);
    std::vector<InputScript::Event> events;
    ASSERT_TRUE(Read("2 0 Fire 1\n2 1 Jump 1\n4 0 Fire 0\n6 1 Jump 0\n", &events, nullptr));
    InputScript::Source source;
    ASSERT_TRUE(source.Start(events, 2));
    ASSERT_NE(InputSystem::FindSource("InputScript0"), nullptr);
    ASSERT_NE(InputSystem::FindSource("InputScript1"), nullptr);
    const int32_t nUser0 = UserMan::GetGuiUser(0);
    const int32_t nUser1 = UserMan::GetGuiUser(1);
    ASSERT_GE(nUser0, 0);
    ASSERT_GE(nUser1, 0);
    std::vector<std::pair<float, float>> seen;
    for (uint32_t uStep = 0; uStep < 8; ++uStep)
    {
        source.Step(uStep);
        UserMan::Update();
        seen.emplace_back(GuiInput(static_cast<uint32_t>(nUser0), "Fire"), GuiInput(static_cast<uint32_t>(nUser1), "Jump"));
    }
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(source.IsDone());
    // A skipped step loses nothing: its events come with the next call.
    ASSERT_TRUE(source.Start(events, 2));
    source.Step(5);
    EXPECT_EQ(source.GetPlayerSource(0)->GetValue(static_cast<uint32_t>(InputSystem::FindChannel("Fire"))), 0.0f);
    EXPECT_EQ(source.GetPlayerSource(1)->GetValue(static_cast<uint32_t>(InputSystem::FindChannel("Jump"))), 1.0f);
    source.Stop();
    EXPECT_EQ(InputSystem::FindSource("InputScript0"), nullptr);
    EXPECT_EQ(InputSystem::FindDevice("InputScript"), nullptr);
}

// The match adds its players after the script starts: a player whose peep
// comes later is bound at the first step that finds it.
TEST_F(InputScriptTest, SourceBindsAPlayerAddedAfterItsStart)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    std::vector<InputScript::Event> events;
    ASSERT_TRUE(Read("1 1 Jump 1\n", &events, nullptr));
    InputScript::Source source;
    ASSERT_TRUE(source.Start(events, 2));
    source.Step(0);
    ASSERT_EQ(UserMan::AddPeep(), 1u);
    const int32_t nUser1 = UserMan::GetGuiUser(1);
    ASSERT_GE(nUser1, 0);
    source.Step(1);
    UserMan::Update();
    EXPECT_EQ(GuiInput(static_cast<uint32_t>(nUser1), "Jump"), 1.0f);
}

TEST_F(InputScriptTest, GameFeedCountsStepsFromItsStartAndRefusesABadScript)
{
    ASSERT_EQ(UserMan::AddPeep(), 0u);
    const std::string bad = "0 0 Fire 1\n1 9 Fire 1\n";
    EXPECT_FALSE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(bad.data()), static_cast<uint32_t>(bad.size())));
    EXPECT_EQ(InputScript::GetFeed(), nullptr);
    InputScript::StepFeed(); // nothing without a feed
    const std::string good = "1 0 Fire 1\n";
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(good.data()), static_cast<uint32_t>(good.size())));
    ASSERT_NE(InputScript::GetFeed(), nullptr);
    EXPECT_EQ(InputScript::GetFeed()->GetPlayerCount(), UserMan::kMaxPeeps);
    const uint32_t uFire = static_cast<uint32_t>(InputSystem::FindChannel("Fire"));
    InputSource* pSource = InputScript::GetFeed()->GetPlayerSource(0);
    InputScript::StepFeed(); // step 0
    EXPECT_EQ(pSource->GetValue(uFire), 0.0f);
    InputScript::StepFeed(); // step 1
    EXPECT_EQ(pSource->GetValue(uFire), 1.0f);
    InputScript::StopFeed();
    EXPECT_EQ(InputScript::GetFeed(), nullptr);
    EXPECT_EQ(InputSystem::FindSource("InputScript0"), nullptr);
}

// A feed takes the bound players' channels for as long as it runs; once
// stopped, each player has his own bindings back, also when his binder has
// been pushed down meanwhile (a network game's turn does that), so the keys
// work again after a scripted match.
TEST_F(InputScriptTest, AStoppedFeedGivesThePlayersTheirOwnBindingsBack)
{
    for (const bool bPushed : {false, true})
    {
        SCOPED_TRACE(bPushed ? "binder pushed meanwhile" : "binder on top");
        const uint32_t uPeep = UserMan::AddPeep();
        ASSERT_NE(uPeep, UserMan::kInvalidPeep);
        XString before;
        uint32_t uBefore = 0;
        ASSERT_TRUE(InputScript::FindChannelKey(uPeep, "Fire", &before, &uBefore));
        const InputMapper* pOwn = UserMan::GetBinder(uPeep)->GetMapperByName("Fire");
        const std::string good = "1 0 Fire 1\n";
        ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(good.data()), static_cast<uint32_t>(good.size())));
        InputScript::StepFeed();
        XString during;
        uint32_t uDuring = 0;
        EXPECT_FALSE(InputScript::FindChannelKey(uPeep, "Fire", &during, &uDuring)) << "the feed's source answers";
        if (bPushed)
            UserMan::PushBinder(uPeep);
        InputScript::StopFeed();
        if (bPushed)
            UserMan::PopBinder(uPeep);
        XString after;
        uint32_t uAfter = 0;
        ASSERT_TRUE(InputScript::FindChannelKey(uPeep, "Fire", &after, &uAfter));
        EXPECT_EQ(std::string(static_cast<const char*>(after)), std::string(static_cast<const char*>(before)));
        EXPECT_EQ(uAfter, uBefore);
        EXPECT_EQ(UserMan::GetBinder(uPeep)->GetMapperByName("Fire"), pOwn);
        UserMan::RemovePeep(uPeep);
    }
}

TEST_F(InputScriptTest, MarksLinesAreScreenshotsAndPausesWithCheckedNames)
{
    struct Case
    {
        std::string text;
        size_t uEvents, uMarks;
        const char* pszError;
    };
    const Case aCases[] = {
        {"0 0 Fire 1\n10 Screenshot Open_Panel-1\n12 0 Fire 0\n", 2, 1, nullptr},
        {"5 pause 30\n", 0, 1, nullptr},
        {"5 Screenshot ../etc\n", 0, 0, "line 1: bad screenshot name"},
        {"5 Screenshot a/b\n", 0, 0, "line 1: bad screenshot name"},
        {"5 Screenshot " + std::string(65, 'a') + "\n", 0, 0, "line 1: bad screenshot name"},
        {"5 Pause -1\n", 0, 0, "line 1: bad pause length"},
        {"5 Pause 99999999\n", 0, 0, "line 1: bad pause length"},
        {"5 Wait 3\n", 0, 0, "line 1: unknown mark"},
        {"9 0 Fire 1\n5 Screenshot a\n", 0, 0, "line 2: step goes back"},
        {"9 Screenshot a\n5 0 Fire 1\n", 0, 0, "line 2: step goes back"},
        {"5 Screenshot a 3\n6 0 Fire 1\n", 1, 1, nullptr},
        {"5 screenshot a 60\n", 0, 1, nullptr},
        {"5 Screenshot a 0\n", 0, 0, "line 1: bad screenshot lead"},
        {"5 Screenshot a 61\n", 0, 0, "line 1: bad screenshot lead"},
        {"5 Screenshot a x\n", 0, 0, "line 1: bad screenshot lead"},
        {"5 Screenshot ../a 3\n", 0, 0, "line 1: bad screenshot name"},
        {"5 Pause 3 4\n", 0, 0, "line 1: bad local player"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.text);
        const std::string& text = c.text;
        std::vector<InputScript::Event> events;
        std::vector<ScriptedMarks::Mark> marks;
        XString error;
        const bool bOk = InputScript::Parse(reinterpret_cast<const uint8_t*>(text.data()),
                                            static_cast<uint32_t>(text.size()), &events, &error, &marks);
        EXPECT_EQ(bOk, c.pszError == nullptr);
        if (bOk)
        {
            EXPECT_EQ(events.size(), c.uEvents);
            EXPECT_EQ(marks.size(), c.uMarks);
        }
        else
            EXPECT_NE(std::strstr(static_cast<const char*>(error), c.pszError), nullptr) << static_cast<const char*>(error);
    }
    std::vector<InputScript::Event> events;
    std::vector<ScriptedMarks::Mark> marks;
    const std::string text = "10 Screenshot Shot1\n20 Pause 30\n25 Screenshot Shot2 4\n";
    ASSERT_TRUE(InputScript::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                                   &events, nullptr, &marks));
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].uStep, 10u);
    EXPECT_EQ(marks[0].kind, ScriptedMarks::kKind_Screenshot);
    EXPECT_STREQ(marks[0].name, "Shot1");
    EXPECT_EQ(marks[0].uSteps, 0u) << "the usual lead";
    EXPECT_EQ(marks[1].kind, ScriptedMarks::kKind_Pause);
    EXPECT_EQ(marks[1].uSteps, 30u);
    EXPECT_EQ(marks[2].kind, ScriptedMarks::kKind_Screenshot);
    EXPECT_STREQ(marks[2].name, "Shot2");
    EXPECT_EQ(marks[2].uSteps, 4u);
    // Without a place for marks such a line is a bad line.
    EXPECT_FALSE(Read(text, &events, nullptr));
}

// The front end's script: lines of a registered source, one of its device's
// actions and a value; the feed writes the real source at the line's step,
// so discovery sees the keyboard's Return as a player's press.
TEST_F(InputScriptTest, FrontEndScriptWritesTheRealSourcesAtItsSteps)
{
    struct Case
    {
        std::string text;
        size_t uEvents, uMarks;
        const char* pszError;
    };
    const Case aCases[] = {
        {"0 Keyboard Return 1\n3 keyboard return 0\n", 2, 0, nullptr},
        {"# title\n10 GamePad0 Start 1\n12 GamePad0 Start 0\n40 Screenshot Title\n", 2, 1, nullptr},
        {"0 NoSuchSource Return 1\n", 0, 0, "line 1: unknown input source"},
        {"0 Keyboard NoSuchKey 1\n", 0, 0, "line 1: unknown action"},
        {"0 Keyboard Return 1 2\n", 0, 0, "line 1: expected: step source action value"},
        {"5 Keyboard Return 1\n4 Keyboard Return 0\n", 0, 0, "line 2: step goes back"},
        {"0 Keyboard Return nan\n", 0, 0, "line 1: bad value"},
        {"0 Wait ScreenMain\n", 0, 0, "line 1: unknown mark"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.text);
        std::vector<InputScript::SourceEvent> events;
        std::vector<ScriptedMarks::Mark> marks;
        XString error;
        const bool bOk = InputScript::ParseSourceEvents(reinterpret_cast<const uint8_t*>(c.text.data()),
                                                        static_cast<uint32_t>(c.text.size()), &events, &error, &marks);
        EXPECT_EQ(bOk, c.pszError == nullptr);
        if (bOk)
        {
            EXPECT_EQ(events.size(), c.uEvents);
            EXPECT_EQ(marks.size(), c.uMarks);
        }
        else
            EXPECT_NE(std::strstr(static_cast<const char*>(error), c.pszError), nullptr) << static_cast<const char*>(error);
    }

    const std::string bad = "0 Keyboard Return 1\n1 Nowhere Return 1\n";
    EXPECT_FALSE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(bad.data()),
                                                static_cast<uint32_t>(bad.size())));
    EXPECT_FALSE(InputScript::IsFrontEndFeedRunning());
    InputScript::StepFrontEndFeed(); // nothing without a feed

    // Discovery joins the keyboard's player on the script's press and
    // release, as on the hardware's.
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    const std::string good = "1 Keyboard Return 1\n2 Keyboard Return 0\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(good.data()),
                                               static_cast<uint32_t>(good.size())));
    const int32_t nReturn = Keyboard()->GetDevice()->FindActionIndex("Return");
    ASSERT_GE(nReturn, 0);
    uint32_t uJoined = UserMan::kInvalidPeep;
    for (uint32_t uStep = 0; uStep < 3; ++uStep)
    {
        InputScript::StepFrontEndFeed();
        EXPECT_EQ(Keyboard()->GetValue(static_cast<uint32_t>(nReturn)), uStep == 1 ? 1.0f : 0.0f) << uStep;
        UserMan::Update();
        const uint32_t uPeep = UserMan::DiscoverUser();
        if (uPeep != UserMan::kInvalidPeep)
            uJoined = uPeep;
        EXPECT_EQ(uJoined != UserMan::kInvalidPeep, uStep == 2) << uStep;
    }
    EXPECT_EQ(InputScript::GetFrontEndFeedStep(), 3u);
    InputScript::StopFrontEndFeed();
    EXPECT_FALSE(InputScript::IsFrontEndFeedRunning());
    UserMan::LeaveDiscovery();
}

// A match's own script takes the marks over while it plays; when it stops,
// the front-end script's marks still to come are back (the online lobby's
// pictures after a match), and the ones already passed stay passed.
TEST_F(InputScriptTest, FrontEndMarksStillToComeOutliveAMatchScript)
{
    const std::string frontEnd = "0 Keyboard Return 0\n3 Screenshot Early 1\n200 Screenshot Later 10\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(frontEnd.data()),
                                               static_cast<uint32_t>(frontEnd.size())));
    for (uint32_t uStep = 0; uStep < 10; ++uStep)
        InputScript::StepFrontEndFeed();
    ScriptedMarks::AfterFrame(nullptr); // "Early" is due (no renderer: logged as failed)
    const std::string match = "1 0 Fire 1\n";
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(match.data()), static_cast<uint32_t>(match.size())));
    EXPECT_FALSE(ScriptedMarks::IsActive()) << "the match's script has no marks";
    InputScript::StopFeed();
    ASSERT_TRUE(ScriptedMarks::IsActive());
    // Ten steps run, "Later" takes its ten lead steps from step 190 on.
    EXPECT_EQ(ScriptedMarks::StepsForNextFrame(1000), 180u);
    InputScript::StopFrontEndFeed();
    EXPECT_FALSE(ScriptedMarks::IsActive());
}

// A match's own front-end screen (the landscape chooser) takes the run's
// front-end script: while it is held the match's script has let its
// players go and the front end's steps count again; once the screen has
// gone the match's script goes on from the step it stood at, its held
// keys held again. Without a front-end script a hold changes nothing.
TEST_F(InputScriptTest, AHeldMatchScriptLetsTheFrontEndScriptPlayAndGoesOnFromWhereItStood)
{
    const uint32_t uPeep = UserMan::AddPeep();
    ASSERT_NE(uPeep, UserMan::kInvalidPeep);
    const uint32_t uFire = static_cast<uint32_t>(InputSystem::FindChannel("Fire"));
    const std::string match = "0 0 Fire 1\n3 0 Fire 0\n";
    const auto start = [&] {
        return InputScript::StartFeed(reinterpret_cast<const uint8_t*>(match.data()), static_cast<uint32_t>(match.size()));
    };

    ASSERT_TRUE(start());
    InputScript::HoldMatchFeed(true);
    EXPECT_NE(InputScript::GetFeed(), nullptr) << "no front-end script: nothing to hand the screen to";
    EXPECT_FALSE(ScriptedMarks::IsMatchHeldByFrontEnd());
    InputScript::StopFeed();

    const std::string frontEnd = "0 Keyboard Return 0\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(frontEnd.data()),
                                               static_cast<uint32_t>(frontEnd.size())));
    ASSERT_TRUE(start());
    InputScript::StepFrontEndFeed();
    InputScript::StepFeed(); // the match's step 0: Fire down
    InputScript::StepFeed();
    const uint32_t uFrontEnd = InputScript::GetFrontEndFeedStep();
    InputScript::HoldMatchFeed(true);
    EXPECT_EQ(InputScript::GetFeed(), nullptr);
    EXPECT_TRUE(ScriptedMarks::IsMatchHeldByFrontEnd());
    XString key;
    uint32_t uAction = 0;
    EXPECT_TRUE(InputScript::FindChannelKey(uPeep, "Fire", &key, &uAction)) << "the player's own keys drive the screen";
    for (int i = 0; i < 5; ++i)
    {
        InputScript::StepFrontEndFeed();
        InputScript::StepFeed(); // nothing while held
    }
    EXPECT_EQ(InputScript::GetFrontEndFeedStep(), uFrontEnd + 5) << "the front end's steps count while it is held";
    InputScript::HoldMatchFeed(true); // a second hold changes nothing
    InputScript::HoldMatchFeed(false);
    EXPECT_FALSE(ScriptedMarks::IsMatchHeldByFrontEnd());
    ASSERT_NE(InputScript::GetFeed(), nullptr);
    InputSource* pSource = InputScript::GetFeed()->GetPlayerSource(0);
    InputScript::StepFeed(); // step 2: Fire is still down
    EXPECT_EQ(pSource->GetValue(uFire), 1.0f);
    EXPECT_EQ(ScriptedMarks::GetEventStep(), 2u);
    InputScript::StepFeed();
    EXPECT_EQ(pSource->GetValue(uFire), 0.0f);
    EXPECT_EQ(ScriptedMarks::GetEventStep(), 3u);
    InputScript::HoldMatchFeed(false); // not held: nothing
    EXPECT_NE(InputScript::GetFeed(), nullptr);
    InputScript::StopFeed();
    InputScript::StopFrontEndFeed();
    UserMan::RemovePeep(uPeep);
}

namespace
{
// The screens as the GUI lines' hooks see them.
struct FakeScreens
{
    static inline std::string shown;
    static inline std::vector<std::string> focusAsks;
    static inline int32_t nFocusUser = -1;
    static inline std::string why;
    static InputScript::FrontEndScriptHooks Hooks()
    {
        shown.clear();
        focusAsks.clear();
        nFocusUser = -1;
        why.clear();
        InputScript::FrontEndScriptHooks hooks;
        hooks.pfnIsScreenShown = [](const char* psz) { return shown == psz; };
        hooks.pfnIsItemInState = [](const char* pszItem, const char* pszState) {
            return std::string(pszItem) == "Start" && std::string(pszState) == "Disabled";
        };
        hooks.pfnItemShowsText = [](const char*, const char* pszText) { return std::string(pszText).empty(); };
        hooks.pfnFocusItem = [](const char* pszItem, int32_t nUser) {
            focusAsks.push_back(pszItem);
            nFocusUser = nUser;
            return true;
        };
        hooks.pfnGiveUp = [](const char* psz) { why = psz; };
        return hooks;
    }
};
} // namespace

// The GUI lines: each verb with its words, an item state from the list,
// a channel the input system knows; the step and the line number kept.
TEST_F(InputScriptTest, GuiLinesReadTheirVerbsAndRefuseWrongWords)
{
    struct Case
    {
        const char* pszText;
        InputScript::SourceEvent::Kind kind;
        const char* pszError;
    };
    using K = InputScript::SourceEvent;
    const Case aCases[] = {
        {"4 WaitScreen ScreenOnline\n", K::kWaitScreen, nullptr},
        {"4 waititem PlayerSlot01.BoxReadyRed visible\n", K::kWaitItem, nullptr},
        {"4 WaitItem Start Unfocused\n", K::kWaitItem, nullptr},
        {"4 WaitText TextDescriptivePlayers 1/4\n", K::kWaitText, nullptr},
        {"4 Activate SearchResult0\n", K::kActivate, nullptr},
        {"4 Press Ready\n", K::kPress, nullptr},
        {"4 Back\n", K::kBack, nullptr},
        {"4 Type Hilltop\n", K::kType, nullptr},
        {"4 Type Two words\n", K::kSource, "line 1: wrong number of words for its verb"},
        {"4 WaitScreen\n", K::kSource, "line 1: wrong number of words for its verb"},
        {"4 Back Now\n", K::kSource, "line 1: wrong number of words for its verb"},
        {"4 WaitItem Start Blinking\n", K::kSource, "line 1: unknown item state"},
        {"4 Press NoSuchChannel\n", K::kSource, "line 1: unknown channel"},
        {"4 Activate A B\n", K::kSource, "line 1: wrong number of words for its verb"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        std::vector<InputScript::SourceEvent> events;
        std::vector<ScriptedMarks::Mark> marks;
        XString error;
        const std::string text = std::string("# a comment\n") + c.pszText;
        const bool bOk = InputScript::ParseSourceEvents(reinterpret_cast<const uint8_t*>(text.data()),
                                                        static_cast<uint32_t>(text.size()), &events, &error, &marks);
        ASSERT_EQ(bOk, c.pszError == nullptr) << static_cast<const char*>(error);
        if (!bOk)
        {
            // The comment is line 1 of the file, the case's line its 2nd.
            std::string expected = c.pszError;
            expected.replace(0, 6, "line 2");
            EXPECT_NE(std::strstr(static_cast<const char*>(error), expected.c_str()), nullptr)
                << static_cast<const char*>(error);
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].uStep, 4u);
        EXPECT_EQ(events[0].uLine, 2u);
    }
}

// Played: a wait holds the script's step until its hook says so, and the
// lines after it keep their distance; "Activate" focuses the item for the
// signed-in player's GUI user and presses the key its binder maps to
// "Select" only once the focus has shown, holding it for kPressSteps;
// "Back" presses the key of "Cancel". The lines' hooks gone, a wait never
// ends by itself.
TEST_F(InputScriptTest, GuiLinesWaitForTheScreensAndPressThroughThePlayersBinder)
{
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    const std::string join = "0 Keyboard Return 1\n1 Keyboard Return 0\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(join.data()),
                                               static_cast<uint32_t>(join.size())));
    uint32_t uPeep = UserMan::kInvalidPeep;
    for (uint32_t uStep = 0; uStep < 3; ++uStep)
    {
        InputScript::StepFrontEndFeed();
        UserMan::Update();
        const uint32_t uJoined = UserMan::DiscoverUser();
        if (uJoined != UserMan::kInvalidPeep)
            uPeep = uJoined;
    }
    UserMan::LeaveDiscovery();
    ASSERT_NE(uPeep, UserMan::kInvalidPeep);
    XString select, cancel;
    uint32_t uSelect = 0, uCancel = 0;
    ASSERT_TRUE(InputScript::FindChannelKey(uPeep, "Select", &select, &uSelect));
    ASSERT_TRUE(InputScript::FindChannelKey(uPeep, "Cancel", &cancel, &uCancel));
    const InputSource* pSelect = InputSystem::FindSource(select);
    const InputSource* pCancel = InputSystem::FindSource(cancel);
    ASSERT_TRUE(pSelect && pCancel);

    InputScript::SetFrontEndScriptHooks(FakeScreens::Hooks());
    const std::string script = "2 WaitScreen ScreenOnline\n"
                               "2 Activate CreatePlayerGame\n"
                               "3 WaitItem Start Disabled\n"
                               "3 WaitText Start.TextDescriptive -\n"
                               "5 Back\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                               static_cast<uint32_t>(script.size())));
    for (int i = 0; i < 10; ++i)
        InputScript::StepFrontEndFeed();
    EXPECT_EQ(InputScript::GetFrontEndFeedStep(), 2u) << "held by the wait";
    EXPECT_TRUE(FakeScreens::focusAsks.empty());

    FakeScreens::shown = "ScreenOnline";
    // The focus has to show for kAfterPressSteps steps before the press.
    uint32_t uSteps = 0;
    while (pSelect->GetValue(uSelect) == 0.0f && uSteps < 100)
    {
        InputScript::StepFrontEndFeed();
        ++uSteps;
    }
    EXPECT_EQ(uSteps, InputScript::kAfterPressSteps + 1);
    ASSERT_FALSE(FakeScreens::focusAsks.empty());
    EXPECT_EQ(FakeScreens::focusAsks.back(), "CreatePlayerGame");
    EXPECT_EQ(FakeScreens::nFocusUser, UserMan::GetGuiUser(uPeep));
    uint32_t uHeld = 0;
    while (pSelect->GetValue(uSelect) != 0.0f && uHeld < 100)
    {
        InputScript::StepFrontEndFeed();
        ++uHeld;
    }
    EXPECT_EQ(uHeld, InputScript::kPressSteps);
    EXPECT_EQ(InputScript::GetFrontEndFeedStep(), 2u) << "the press is part of its line";

    // The two waits hold at once, then "Back" comes two steps later.
    uint32_t uToBack = 0;
    while (pCancel->GetValue(uCancel) == 0.0f && uToBack < 100)
    {
        InputScript::StepFrontEndFeed();
        ++uToBack;
    }
    EXPECT_EQ(InputScript::GetFrontEndFeedStep(), 5u);
    EXPECT_LE(uToBack, InputScript::kAfterPressSteps + 4);
    EXPECT_TRUE(FakeScreens::why.empty());
    InputScript::StopFrontEndFeed();
    EXPECT_EQ(pCancel->GetValue(uCancel), 0.0f) << "a stopped feed lets its key go";
    InputScript::SetFrontEndScriptHooks(InputScript::FrontEndScriptHooks());
}

namespace
{
uint64_t g_uWaitTicks = 0;
uint64_t WaitTicks()
{
    return g_uWaitTicks;
}
} // namespace

// A GUI line's wall-clock limit guards the front end's screens: a wait for a
// later round's chooser stands through the whole round before it (the
// match's own script stepping, the front end's steps standing) without
// giving up, and counts again from the match's hold or end.
TEST_F(InputScriptTest, AWaitCountsItsLimitOnlyWhileNoMatchScriptPlaysUnderIt)
{
    QorSetTickSource(&WaitTicks, 1000);
    g_uWaitTicks = 0;
    QorGetMilliseconds(); // the clock starts at 0
    InputScript::SetFrontEndScriptHooks(FakeScreens::Hooks());
    const std::string script = "0 WaitScreen ScreenVersusDeathMatch\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                               static_cast<uint32_t>(script.size())));
    InputScript::StepFrontEndFeed(); // the wait begins at 0 ms
    const std::string match = "0 0 Fire 0\n";
    const auto step = [](uint64_t uMs, int nSteps) {
        for (int i = 0; i < nSteps; ++i)
        {
            g_uWaitTicks += uMs;
            InputScript::StepFrontEndFeed();
            InputScript::StepFeed();
        }
    };
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(match.data()), static_cast<uint32_t>(match.size())));
    step(1000, 400); // a round of 400 s
    EXPECT_TRUE(FakeScreens::why.empty()) << FakeScreens::why;
    ASSERT_TRUE(InputScript::IsFrontEndFeedRunning());
    // The round's chooser holds the match's script: its screen's time counts.
    InputScript::HoldMatchFeed(true);
    ASSERT_TRUE(ScriptedMarks::IsMatchHeldByFrontEnd());
    step(1000, 149);
    EXPECT_TRUE(FakeScreens::why.empty()) << FakeScreens::why;
    InputScript::HoldMatchFeed(false);
    step(1000, 400);
    InputScript::StopFeed(); // the match's end
    step(1000, 149);
    EXPECT_TRUE(FakeScreens::why.empty()) << FakeScreens::why;
    step(1000, 2);
    EXPECT_NE(FakeScreens::why.find("line 1: WaitScreen ScreenVersusDeathMatch waited too long"), std::string::npos)
        << FakeScreens::why;
    EXPECT_FALSE(InputScript::IsFrontEndFeedRunning());

    // Held for the chooser, the wait's limit is the screen's own.
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                               static_cast<uint32_t>(script.size())));
    FakeScreens::why.clear();
    InputScript::StepFrontEndFeed();
    ASSERT_TRUE(InputScript::StartFeed(reinterpret_cast<const uint8_t*>(match.data()), static_cast<uint32_t>(match.size())));
    step(1000, 10);
    InputScript::HoldMatchFeed(true);
    step(1000, 151);
    EXPECT_NE(FakeScreens::why.find("waited too long"), std::string::npos) << "a chooser that never shows the line's screen";
    InputScript::StopFeed();
    InputScript::StopFrontEndFeed();
    InputScript::SetFrontEndScriptHooks(InputScript::FrontEndScriptHooks());
    QorSetTickSource(nullptr, 0);
}

namespace
{
// Three keys of a keyboard: "a", "1" (Shift: "!") and one typing "€".
class ThreeKeyLayout : public XPlatformInput::IKeyboardLayout
{
public:
    void GetKeyText(uint32_t uScanCode, bool bShift, char (&acText)[8]) override
    {
        const char* psz = "";
        if (uScanCode == 0x1E)
            psz = bShift ? "A" : "a";
        else if (uScanCode == 0x02)
            psz = bShift ? "!" : "1";
        else if (uScanCode == 0x12)
            psz = "\xE2\x82\xAC";
        std::strcpy(acText, psz);
    }
    bool IsCapsLockOn() override { return false; }
};
} // namespace

// "Type": each character's key on the real keyboard, Shift held around the
// key where the layout needs it, as the text entries read the keyboard
// (the keyboard reader behind them gets the text whole and in order, the
// script's step held meanwhile). A character no key types ends the run.
TEST_F(InputScriptTest, TypeTypesItsTextOnTheKeyboardAKeyACharacter)
{
    ThreeKeyLayout layout;
    XPlatformInput::SetKeyboardLayout(&layout);
    InputScript::SetFrontEndScriptHooks(FakeScreens::Hooks());
    const struct
    {
        const char* pszText;
        const char* pszTyped;
        const char* pszWhy; // null: typed whole
    } c_Cases[] = {{"aA1!\xE2\x82\xAC", "aA1!\xE2\x82\xAC", nullptr}, {"a1z", "a1", "Type a1z: no key"}};
    for (const auto& c : c_Cases)
    {
        SCOPED_TRACE(c.pszText);
        FakeScreens::why.clear();
        const std::string script = std::string("0 Type ") + c.pszText + "\n1 Keyboard Return 1\n";
        ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                                   static_cast<uint32_t>(script.size())));
        DebugKeyboard reader;
        reader.BuildCharacterMaps();
        std::string typed;
        uint32_t uSteps = 0;
        while (InputScript::IsFrontEndFeedRunning() && InputScript::GetFrontEndFeedStep() < 2 && uSteps < 1000)
        {
            InputScript::StepFrontEndFeed();
            reader.Update();
            typed += reader.TakeText();
            ++uSteps;
        }
        EXPECT_EQ(typed, c.pszTyped);
        if (c.pszWhy)
        {
            EXPECT_FALSE(InputScript::IsFrontEndFeedRunning());
            EXPECT_NE(FakeScreens::why.find(c.pszWhy), std::string::npos) << FakeScreens::why;
        }
        else
        {
            EXPECT_TRUE(FakeScreens::why.empty()) << FakeScreens::why;
            // Each character takes its key's steps up and down (and Shift's).
            EXPECT_GE(uSteps, 5 * 2 * InputScript::kTypeSteps);
            const int32_t nShift = Keyboard()->GetDevice()->FindActionIndex("Lshift");
            ASSERT_GE(nShift, 0);
            EXPECT_EQ(Keyboard()->GetValue(static_cast<uint32_t>(nShift)), 0.0f);
        }
        InputScript::StopFrontEndFeed();
    }
    InputScript::SetFrontEndScriptHooks(InputScript::FrontEndScriptHooks());
    XPlatformInput::SetKeyboardLayout(nullptr);
}
