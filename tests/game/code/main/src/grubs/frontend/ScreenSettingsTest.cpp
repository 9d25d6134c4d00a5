// The audio and mouse settings screens and the PC controls menu against
// recording links: the levels read from stored values, each step heard at
// once, the invite coda held while something differs, what is stored and
// saved on leaving, the toy's mood and the pad entry kept out of reach.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/FeSettingsLinks.h"
#include "grubs/frontend/ScreenAudioSettingsHandler.h"
#include "grubs/frontend/ScreenMouseHandler.h"

using namespace FeTest;

namespace
{
// What the screens did outside the GUI.
struct Record
{
    // Keyed by the setting's name alone: the links ignore the player they are given, so a test can
    // fill this without knowing the id.
    std::map<std::string, float> stored;
    uint32_t uMicMode = 0;
    uint32_t uSaves = 0;
    // Begins minus ends. The count is unsigned, so an end without a begin wraps to a huge number
    // and fails the comparisons with 0 and 1.
    uint32_t uCoda = 0;
    bool bSaveIdle = true;
    bool bInMatch = false;
    std::vector<float> volumes;
    // -1 marks "never set": the sensitivities these tests expect are all positive, so a step that
    // reached the live mouse shows up at once.
    float fLive = -1.0f;
    std::string mood;
    uint32_t uMoodChanges = 0;
    uint32_t uPreviewStarts = 0;
};
// The lambdas in the links capture nothing and reach this object directly. It is shared by the
// whole file, so SetUp, and each case of the mouse test, has to replace it with a fresh one.
Record g_Record;

FeSettingsLinks RecordingLinks()
{
    FeSettingsLinks links;
    // One signed-in player with a fixed id; no link below looks at the id.
    links.pfnGamerOf = [](int32_t, uint64_t* puGamer) {
        *puGamer = 77;
        return true;
    };
    // A key that was not stored reads as 1.0, which is level 10 on the audio bars but the middle
    // level 5 for the mouse.
    links.pfnGetFloat = [](uint64_t, const char* pszKey) {
        const auto it = g_Record.stored.find(pszKey);
        return it == g_Record.stored.end() ? 1.0f : it->second;
    };
    links.pfnSetFloat = [](uint64_t, const char* pszKey, float fValue) { g_Record.stored[pszKey] = fValue; };
    links.pfnGetMicMode = [](uint64_t) { return g_Record.uMicMode; };
    links.pfnSetMicMode = [](uint64_t, uint32_t uMode) { g_Record.uMicMode = uMode; };
    links.pfnIsSaveIdle = [] { return g_Record.bSaveIdle; };
    links.pfnRequestSave = [] { ++g_Record.uSaves; };
    // Music comes first, then effects, narration and master. The tests compare the whole vector
    // and read index 0 as music, so this order must stay.
    links.pfnSetVolumes = [](float fMusic, float fEffects, float fNarration, float fMaster) {
        g_Record.volumes = {fMusic, fEffects, fNarration, fMaster};
    };
    links.pfnSetMouseSensitivity = [](float fValue) { g_Record.fLive = fValue; };
    links.pfnIsToyReady = [](const char* pszToy) { return std::string(pszToy) == "DiscoGrub"; };
    // The toy reaches a mood in the moment it is set, so the screen has no animation to wait for.
    // Before the first change the mood is empty and matches no named one.
    links.pfnHasToyReachedMood = [](const char*, const char* pszMood) { return g_Record.mood == pszMood; };
    links.pfnSetToyMood = [](const char*, const char* pszMood, const char*, uint32_t) {
        g_Record.mood = pszMood;
        ++g_Record.uMoodChanges;
    };
    links.pfnStartMusicPreview = [] { ++g_Record.uPreviewStarts; };
    links.pfnStopMusicPreview = [] {};
    links.pfnIsInMatch = [] { return g_Record.bInMatch; };
    links.pfnBeginCoda = [] { ++g_Record.uCoda; };
    links.pfnEndCoda = [] { --g_Record.uCoda; };
    return links;
}
// The fixture installs the address of this object, so it lives at namespace scope and outlasts
// each test that uses it.
const FeSettingsLinks c_Links = RecordingLinks();

// The text is layout source set inside a screen's braces, hence the leading four spaces and the
// closing brace on its own line.
std::string Bar(const char* pszName)
{
    return std::string("    ") + pszName + " FeAudioButton at 0 0 {\n        flags 0x7\n        size 300 40\n    }\n";
}

std::string Button(const char* pszName, const char* pszKind = "FeButtonItemImpl")
{
    return std::string("    ") + pszName + " " + pszKind +
           " at 0 0 {\n        flags 0x7\n        size 100 40\n        target -\n        noNavigation 0\n"
           "        chatTopic -\n        silent 0\n    }\n";
}

// Each test gets a fresh record, the recording links and three screens under test, with an empty
// "ScreenMain" below them so that a pushed screen has something to pop back to.
struct SettingsScreens : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        // Cleared before the links are installed, so nothing left by an earlier test can be
        // counted or read as a stored value.
        g_Record = Record();
        FeSetSettingsLinks(&c_Links);
        UserMan::Init();
        const std::string audio =
            Screen("ScreenAudioSettings", "-", false,
                   Bar("FXBar") + Bar("MusicBar") + Bar("SpeechBar") + Button("PushToTalk", "FeMultiStateButton"));
        const std::string pc = Screen("ScreenPCControls", "-", false,
                                      Button("Controls") + Button("MouseSensitivity") + Button("ControlsPad"));
        ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-") + audio + Screen("ScreenMouse", "-", false, Bar("FXBar")) + pc));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenAudioSettings"), &ScreenAudioSettingsHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenMouse"), &ScreenMouseHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenPCControls"), &ScreenPCControlsHandler::Create));
    }
    // Screens go first, while the links and the users still exist: the audio screen gives its coda
    // back through the links when it goes.
    void TearDown() override
    {
        FeClearScreens();
        UserMan::Term();
        FeSetSettingsLinks(nullptr);
        Fixture::TearDown();
    }
    // Pushes the screen over the base and runs the transition to its end before calling OnEnter by
    // hand, so the tests begin with a settled screen. Returns null if the screen's handler is not
    // a T, which callers check with ASSERT_NE.
    template <class T> T* Push(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        FeBaseScreenHandler* pHandler = FePushScreen(Main(), Gui::Hash(pszScreen));
        // The bound of 200 steps of 33 ms, 6.6 s in all, keeps a transition that does not finish
        // from hanging the test.
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        T* pTyped = dynamic_cast<T*>(pHandler);
        if (pTyped)
            pTyped->OnEnter();
        return pTyped;
    }
    static bool Send(FeBaseScreenHandler* pHandler, Gui::BaseEventImpl* pEvent)
    {
        Gui::GridItem screen(pHandler->GetScreen());
        return screen->HandleEvent(pEvent);
    }
    // The "Prior" (down) or "Next" (up) channel clicked on the item.
    static void Click(FeBaseScreenHandler* pHandler, const char* pszItem, bool bUp)
    {
        Gui::GridItem screen(pHandler->GetScreen());
        Gui::InputEventImpl click(16, screen.FindItem(pszItem).Get(), 0, InputSystem::FindChannel(bUp ? "Next" : "Prior"),
                                  1, 1.0f);
        EXPECT_TRUE(screen->HandleEvent(&click));
    }
    static bool Back(FeBaseScreenHandler* pHandler)
    {
        Gui::UserEventImpl back(30, Gui::GridItem(pHandler->GetScreen()).Get(), 0);
        return Send(pHandler, &back);
    }
    // One update of the screen. A screen that is waiting for its save to finish pops from here and
    // not from the Back event.
    static void Pump(FeBaseScreenHandler* pHandler)
    {
        Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, Gui::GridItem(pHandler->GetScreen()).Get());
        Send(pHandler, &pump);
    }
    static uint32_t Shown(FeBaseScreenHandler* pHandler, const char* pszBar)
    {
        auto* pBar = Gui::Cast<FeAudioButton>(Gui::GridItem(pHandler->GetScreen()).FindItem(pszBar).Get());
        // 99 lies outside the levels 0 to 10, so a missing or wrongly typed bar fails the
        // comparison instead of passing as silence.
        return pBar ? pBar->GetVolume() : 99u;
    }
};
} // namespace

TEST(SettingsLevels, StoredValuesBecomeLevels)
{
    struct Volume
    {
        float fStored;
        uint32_t uLevel;
    };
    // Levels are rounded tenths, halves going up, held within 0 to 10: 0.25 gives 3 and 0.24 gives
    // 2. 0.35f is really 0.34999999, just under the half, and gives 3. Its float product with 10
    // rounds to exactly 3.5, so a plain multiply and round would give 4.
    for (const Volume& c : {Volume{0.25f, 3}, Volume{0.24f, 2}, Volume{0.35f, 3}, Volume{-0.5f, 0}, Volume{1.7f, 10},
                            Volume{1.0f, 10}, Volume{0.0f, 0}})
        EXPECT_EQ(ScreenAudioSettingsHandler::LevelOf(c.fStored), c.uLevel) << c.fStored;

    struct Mouse
    {
        float fStored;
        uint32_t uLevel;
    };
    // The mouse levels come from a table and not from a formula. A value close to an entry finds
    // it, as 0.700001 finds level 2; one that matches none, as 0.75 or 3.0, falls back to level 5.
    for (const Mouse& c : {Mouse{0.700001f, 2}, Mouse{0.75f, 5}, Mouse{0.35f, 0}, Mouse{2.35f, 10}, Mouse{1.45f, 7},
                           Mouse{1.0f, 5}, Mouse{3.0f, 5}})
        EXPECT_EQ(ScreenMouseHandler::FindLevel(c.fStored), c.uLevel) << c.fStored;
}

TEST_F(SettingsScreens, MouseStepsAreLiveTheEndsDoNothingAndOnlyAChangedLevelIsSaved)
{
    struct Case
    {
        const char* pszName;
        float fStored;
        std::vector<bool> steps; // true: up
        uint32_t uLevel;         // after the steps
        float fLive;             // -1: never set
        bool bSaved;
    };
    // 0.8 is level 3, so two steps up reach level 5 and 1.0. The undo case ends where it began:
    // the live value was set on the way, yet nothing is saved, because the level is compared with
    // the one at entry.
    const Case aCases[] = {
        {"down at the bottom", 0.35f, {false, false}, 0, -1.0f, false},
        {"up at the top", 2.35f, {true}, 10, -1.0f, false},
        {"a step and its undo", 1.0f, {true, false}, 5, 1.0f, false},
        {"two up", 0.8f, {true, true}, 5, 1.0f, true},
        {"unmatched value steps from level 5", 0.75f, {false}, 4, 0.9f, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        g_Record = Record();
        g_Record.stored["MouseSensitivity"] = c.fStored;
        auto* pMouse = Push<ScreenMouseHandler>("ScreenMouse");
        ASSERT_NE(pMouse, nullptr);
        // Checked before the first click, since a step would overwrite the -1 this relies on.
        EXPECT_EQ(g_Record.fLive, -1.0f) << "entry leaves the live value";
        for (bool bUp : c.steps)
        {
            Click(pMouse, "FXBar", bUp);
            EXPECT_EQ(Shown(pMouse, "FXBar"), pMouse->GetLevel());
        }
        EXPECT_EQ(pMouse->GetLevel(), c.uLevel);
        EXPECT_FLOAT_EQ(g_Record.fLive, c.fLive);

        // Back while the save manager is busy does nothing.
        g_Record.bSaveIdle = false;
        EXPECT_TRUE(Back(pMouse));
        EXPECT_FALSE(pMouse->IsLeaving());
        EXPECT_FALSE(FeIsTransitioning());
        g_Record.bSaveIdle = true;
        EXPECT_TRUE(Back(pMouse));
        EXPECT_EQ(g_Record.uSaves, c.bSaved ? 1u : 0u);
        // A changed level stores, asks for a save and then waits, leaving the pop to the next
        // pump. An unchanged one pops straight from Back.
        if (c.bSaved)
        {
            EXPECT_FLOAT_EQ(g_Record.stored["MouseSensitivity"], ScreenMouseHandler::kMouseSensitivityLevels[c.uLevel]);
            EXPECT_TRUE(pMouse->IsLeaving());
            EXPECT_FALSE(FeIsTransitioning()) << "pops once the save manager is idle";
            Pump(pMouse);
        }
        else
        {
            EXPECT_FLOAT_EQ(g_Record.stored["MouseSensitivity"], c.fStored);
        }
        EXPECT_TRUE(FeIsTransitioning());
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        // The next case needs a new screen, because the level is read from the stored value on
        // entry.
        FeClearScreens();
        Gui::Update();
    }
}

TEST_F(SettingsScreens, AudioLevelsAreHeardAtOnceAndTheCodaIsHeldWhileTheyDiffer)
{
    // Two of these values are not whole tenths, which shows whether the screen works with the
    // stored value or with the rounded level.
    g_Record.stored = {{"SoundVolume", 0.25f}, {"MusicVolume", 0.1f}, {"NarrationVolume", 0.35f}};
    auto* pAudio = Push<ScreenAudioSettingsHandler>("ScreenAudioSettings");
    ASSERT_NE(pAudio, nullptr);
    EXPECT_EQ(Shown(pAudio, "FXBar"), 3u);
    EXPECT_EQ(Shown(pAudio, "MusicBar"), 1u);
    EXPECT_EQ(Shown(pAudio, "SpeechBar"), 3u) << "a stored 0.35 lies just below it";
    // Entering already sends the levels and not the stored values: effects at 0.25 are level 3 and
    // play at 0.3, narration at 0.35 plays at 0.3 too.
    EXPECT_EQ(g_Record.volumes, (std::vector<float>{0.1f, 0.3f, 0.3f, 1.0f}));
    EXPECT_EQ(g_Record.mood, "DiscoGrubDancing");

    // Music down to 0 bores the toy; up again it dances. The coda is held
    // from the first difference and given back when the levels match.
    Log().clear();
    Click(pAudio, "MusicBar", false);
    EXPECT_EQ(g_Record.mood, "DiscoGrubBored");
    EXPECT_EQ(g_Record.volumes[0], 0.0f);
    EXPECT_EQ(g_Record.uCoda, 1u);
    Click(pAudio, "FXBar", true);
    EXPECT_EQ(g_Record.uCoda, 1u) << "held once";
    // Music is back at 1 but effects still stand at 4 against 3 on entry, so the coda stays held
    // until the next click undoes that as well.
    Click(pAudio, "MusicBar", true);
    EXPECT_EQ(g_Record.mood, "DiscoGrubDancing");
    Click(pAudio, "FXBar", false);
    EXPECT_EQ(g_Record.uCoda, 0u);
    EXPECT_FALSE(pAudio->IsChanged());
    // The sounds: effects up and down, no sound for music; narration up
    // at the top still sounds, in its own spelling.
    for (int i = 0; i < 7; ++i)
        Click(pAudio, "SpeechBar", true);
    Click(pAudio, "SpeechBar", false);
    // Seven steps up take speech from 3 to 10 and one down leaves 9. The up and down sounds differ
    // in one capital letter, so the counts of 7 and 1 tell them apart; both spellings have to stay
    // exactly as they are.
    const std::vector<std::string> sounds(Log().begin(), Log().end());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Fendle/Frontend/FE_Settings_SFX"), 2);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Fendle/Frontend/FE_SEttings_Speech"), 7);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Fendle/Frontend/FE_Settings_Speech"), 1);
    EXPECT_EQ(pAudio->GetSpeechLevel(), 9u);

    // Shown in the front end, the music preview starts; leaving stores the
    // levels as tenths and saves once.
    Gui::UserEventImpl shown(38, Gui::GridItem(pAudio->GetScreen()).Get(), 0);
    Send(pAudio, &shown);
    EXPECT_EQ(g_Record.uPreviewStarts, 1u);
    EXPECT_TRUE(Back(pAudio));
    EXPECT_EQ(g_Record.uSaves, 1u);
    EXPECT_FLOAT_EQ(g_Record.stored["NarrationVolume"], 0.9f);
    // Effects ended on the level they had at entry, yet 0.25 is replaced by 0.3: leaving writes
    // each level as a tenth once anything has changed.
    EXPECT_FLOAT_EQ(g_Record.stored["SoundVolume"], 0.3f);
    EXPECT_EQ(g_Record.uCoda, 1u) << "held until the screen goes";
    // Back has stored and requested the save; this pump finds the save manager idle and starts the
    // pop.
    Pump(pAudio);
    for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
        FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
    FeClearScreens();
    Gui::Update();
    EXPECT_EQ(g_Record.uCoda, 0u) << "given back when the screen goes";
}

TEST_F(SettingsScreens, PushToTalkTwiceSavesNothingAndAMatchPlaysNoPreview)
{
    g_Record.bInMatch = true;
    auto* pAudio = Push<ScreenAudioSettingsHandler>("ScreenAudioSettings");
    ASSERT_NE(pAudio, nullptr);
    Gui::GridItem screen(pAudio->GetScreen());
    for (int i = 0; i < 2; ++i)
    {
        Gui::UserEventImpl talk(29, screen.FindItem("PushToTalk").Get(), 0);
        EXPECT_TRUE(screen->HandleEvent(&talk));
        // The button switches between modes 0 and 3. After the second press the mode equals the
        // one at entry, so Back has nothing to save and leaves at once.
        EXPECT_EQ(pAudio->GetMicMode(), i == 0 ? 3u : 0u);
    }
    Gui::UserEventImpl shown(38, screen.Get(), 0);
    Send(pAudio, &shown);
    EXPECT_EQ(g_Record.uPreviewStarts, 0u);
    EXPECT_TRUE(Back(pAudio));
    EXPECT_EQ(g_Record.uSaves, 0u);
    EXPECT_TRUE(FeIsTransitioning());
}

TEST_F(SettingsScreens, WithoutAPadThePadEntryIsOutOfReachAndRejectsThePointer)
{
    auto* pPC = Push<ScreenPCControlsHandler>("ScreenPCControls");
    ASSERT_NE(pPC, nullptr);
    // The expectations below hold on a machine without a pad; with one connected the test stops
    // here.
    ASSERT_FALSE(ScreenPCControlsHandler::IsPadPresent());
    Gui::GridItem screen(pPC->GetScreen());
    EXPECT_FALSE(screen.FindItem("ControlsPad")->AreAnyFlags(Gui::kBaseFlag_Active));
    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(screen.Get());
    ASSERT_NE(pForm, nullptr);
    const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash("Controls"));
    ASSERT_NE(pLinks, nullptr);
    // Up and down now join the two remaining entries directly, so the keys cannot land on the pad
    // entry.
    EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Down], Gui::Hash::Of("MouseSensitivity"));
    pLinks = pForm->FindLinks(Gui::Hash("MouseSensitivity"));
    ASSERT_NE(pLinks, nullptr);
    EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("Controls"));

    Log().clear();
    // A pointer picks an item without following the links, so the entry has to refuse the press
    // itself. The whole log is compared, so the reject sound must be the one thing logged.
    Gui::UserEventImpl pointer(29, screen.FindItem("ControlsPad").Get(), 0);
    EXPECT_TRUE(screen->HandleEvent(&pointer));
    EXPECT_EQ(Joined(), "Fendle/Frontend/FE_Reject;");
}
