/*
 * Tests the director service by feeding it small scene libraries written as text and checking who
 * is cast, which events reach whom, and when. A test builds its library from the string helpers,
 * adds actors through the fixture, plays a category or a named scene and moves time on with Step.
 * Results are read from the service's slots, the actors' recorded pokes and the logs of the hooks
 * and the HUD. Actors must be there before a scene is requested, because the play call itself does
 * the casting. The script tests at the end reach the same service through assembled script code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DirectorTestSupport.h"
#include "grubs/framework/Dictionary.h"
#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace
{
// A one-group category block and scenes, as library text.
std::string Lib(const std::string& strCategories, const std::string& strScenes)
{
    return "L = { CategoryList = { " + strCategories + " } SceneData = { " + strScenes + " } }";
}
std::string Category(const std::string& strName, const std::vector<std::string>& entries)
{
    // Entries keep the order of the vector, and tests lean on it: a play request tries the earlier
    // entry first, as the case with the entries "X" and "Y" shows.
    std::string s = strName + " = { G = { ";
    for (const std::string& e : entries)
        s += "E = \"" + e + "\"; ";
    return s + "} }";
}
std::string Scene(const std::string& strName, const std::vector<std::string>& tracks)
{
    // TrackCount is taken from the vector, so it cannot drift from the number of Track blocks that
    // follow. A scene's number in the slots is its place among the scenes of the library, counted
    // from 0, and not its place in a category.
    std::string s = strName + " = { TrackCount = " + std::to_string(tracks.size()) + "; ";
    for (const std::string& t : tracks)
        s += "Track = { " + t + " } ";
    return s + "}";
}
std::string Event(const std::string& strType, int nTime, const std::string& strParams = "")
{
    // strParams is pasted in as it stands, so each parameter must bring its own closing semicolon.
    return "Event = { Type = \"" + strType + "\"; Time = " + std::to_string(nTime) + "; " + strParams + " } ";
}
std::string Criteria(const std::string& strKeys)
{
    return "Criteria = { " + strKeys + " } ";
}
// The smallest useful track: one event at time 0. A scene made only of such tracks is over after
// its first step, so tests that need a scene to stay alive add a later StopFade event.
const std::string c_Look = Event("LookAtCamera", 0);

using DirectorTest = DirectorFixture;

TEST_F(DirectorTest, TwoIdlePlaysInARowStartWithDifferentEntries)
{
    // The StopFade at 500 and the lack of any Step keep the first scene playing while the second
    // is requested. Three actors leave a free one for it, so the choice of scene does not hang on
    // taking an actor back.
    Library(Lib(Category("Idle", {"A", "B", "C"}),
                Scene("A", {c_Look + Event("StopFade", 500)}) + Scene("B", {c_Look + Event("StopFade", 500)}) +
                    Scene("C", {c_Look + Event("StopFade", 500)})));
    Actor();
    Actor();
    Actor();
    const int32_t nFirst = m_pDirector->PlayScene("Idle", TrackableHandle());
    ASSERT_GE(nFirst, 0);
    const int32_t nFirstScene = m_pDirector->GetSlot(nFirst).m_nScene;
    const int32_t nSecond = m_pDirector->PlayScene("Idle", TrackableHandle());
    ASSERT_GE(nSecond, 0);
    EXPECT_NE(m_pDirector->GetSlot(nSecond).m_nScene, nFirstScene);
    // Beyond being different, the picks go in order: entry A is scene 0 and entry B is scene 1.
    EXPECT_EQ(nFirstScene, 0);
    EXPECT_EQ(m_pDirector->GetSlot(nSecond).m_nScene, 1);
}

TEST_F(DirectorTest, CutscenesAreNeverInterruptedIdleScenesAre)
{
    Library(Lib(Category("Cutscene", {"Cut"}) + " " + Category("Idle", {"Id"}),
                Scene("Cut", {c_Look + Event("StopFade", 900)}) + Scene("Id", {c_Look + Event("StopFade", 900)})));
    TestActor& a = Actor();
    const int32_t nCut = m_pDirector->PlayScene("Cutscene", TrackableHandle());
    ASSERT_GE(nCut, 0);
    EXPECT_EQ(a.m_nScene, nCut);
    // Both values of the flag are tried, and neither may end the cut-scene. StopAll does end it
    // and hands the actor back, which shows as m_nScene going to -1.
    m_pDirector->InterruptActor(a.GetHandle(), false);
    m_pDirector->InterruptActor(a.GetHandle(), true);
    EXPECT_TRUE(m_pDirector->IsScenePlaying("Cut"));
    m_pDirector->StopAll();
    EXPECT_EQ(a.m_nScene, -1);

    const int32_t nIdle = m_pDirector->PlayScene("Idle", TrackableHandle());
    ASSERT_GE(nIdle, 0);
    EXPECT_TRUE(m_pDirector->IsScenePlaying("Id"));
    // The same call with false, which left the cut-scene alone, ends an idle scene and frees its
    // actor.
    m_pDirector->InterruptActor(a.GetHandle(), false);
    EXPECT_FALSE(m_pDirector->IsScenePlaying("Id"));
    EXPECT_EQ(a.m_nScene, -1);

    // An actor that leaves a cut-scene is taken out of its cast: the scene
    // plays on and no event reaches the actor any more.
    const int32_t nAgain = m_pDirector->PlayScene("Cutscene", TrackableHandle());
    ASSERT_GE(nAgain, 0);
    m_pDirector->RemoveActor(a.GetHandle());
    EXPECT_TRUE(m_pDirector->IsScenePlaying("Cut"));
    // The track stays in the slot with a clear handle in its cast, so the scene keeps its shape
    // while nobody plays that part.
    EXPECT_EQ(m_pDirector->GetSlot(nAgain).m_aCast[0], TrackableHandle());
    Step();
    EXPECT_TRUE(a.Codes().empty());
}

TEST_F(DirectorTest, EventsFireAtTheirTimesOnePerTrackPerStep)
{
    // The first track has three events at time 0 and needs three steps to play them, as a track
    // fires at most one event in a step. The second track's event at 40 is passed over at 0 and 33
    // and fires at 66, the first step whose time has reached it.
    Library(Lib(Category("TestCategory", {"S"}),
                Scene("S", {Event("ChangeEmote", 0, "Emote = \"A\";") + Event("ChangeEmote", 0, "Emote = \"B\";") +
                                Event("GestureAtCamera", 0),
                            Event("LookAtCamera", 40)})));
    TestActor& a = Actor();
    TestActor& b = Actor();
    ASSERT_EQ(m_pDirector->PlayScene("TestCategory", TrackableHandle()), 0);
    const std::vector<uint32_t> none;
    Step(); // scene time 0
    EXPECT_EQ(a.Codes(), std::vector<uint32_t>{PropertyCode::Emot});
    EXPECT_EQ(b.Codes(), none);
    Step(); // 33
    EXPECT_EQ(a.Codes(), (std::vector<uint32_t>{PropertyCode::Emot, PropertyCode::Emot}));
    EXPECT_EQ(b.Codes(), none);
    Step(); // 66: the event at 40 fires in the third step
    EXPECT_EQ(a.Codes(), (std::vector<uint32_t>{PropertyCode::Emot, PropertyCode::Emot, PropertyCode::Gest}));
    EXPECT_EQ(b.Codes(), std::vector<uint32_t>{PropertyCode::Focu});
    // Looking at the camera is sent as a focus on the director's own handle, so the director
    // stands in for the camera.
    EXPECT_EQ(b.Last(PropertyCode::Focu)->uValue, m_pDirector->GetHandle().m_uValue);
    // Both tracks have played all: the scene is over.
    EXPECT_FALSE(m_pDirector->IsScenePlaying("S"));
    EXPECT_EQ(a.m_nScene, -1);
}

TEST_F(DirectorTest, ASkippedCutsceneStillUnlocksAndRaisesItsEnd)
{
    // The unlock lies at 5000 and the other track runs to 6000, far past the few steps taken here.
    // Whatever those late events do in this test can only come from the skip.
    Library(Lib(Category("Cutscene", {"Cut"}),
                Scene("Cut", {Criteria("Director = true;") + Event("LockCamera", 0, "DisableInput_Walking = true;") +
                                  Event("CommentaryText", 0, "Text = \"Intro\"; DisplayTime = 900;") +
                                  Event("UnlockCamera", 5000, "EnableInput_Walking = true; EnableInput_Camera = true;"),
                              c_Look + Event("StopFade", 6000)})));
    TestActor& a = Actor();
    const int32_t nSlot = m_pDirector->PlayCutscene("Cut");
    ASSERT_GE(nSlot, 0);
    // The Director criterion puts the service itself in the cast of track 0, so the grub gets
    // track 1 although it is the only actor the test added.
    EXPECT_EQ(m_pDirector->GetSlot(nSlot).m_aCast[0], m_pDirector->GetHandle());
    EXPECT_EQ(m_pDirector->GetSlot(nSlot).m_aCast[1], a.GetHandle());
    EXPECT_EQ(m_pDirector->GetSlot(nSlot).m_uPriority, DirectorService::kCutscenePriority);
    Step();
    EXPECT_EQ(m_Hooks.m_Log, std::vector<std::string>{"block walking"});
    Step();
    EXPECT_EQ(m_Hud.m_Log, (std::vector<std::string>{"lock", "commentary Intro 900"}));
    // The skip is only a request here; the next Step carries it out. That one step has to play the
    // unlock, or walking would stay blocked after the scene, and it must announce the end after
    // the unlocking, as the order of the log shows.
    m_pDirector->SkipCutscenes();
    Step();
    EXPECT_FALSE(m_pDirector->IsScenePlaying("Cut"));
    EXPECT_EQ(m_Hooks.m_Log, (std::vector<std::string>{"block walking", "unblock walking", "unblock camera",
                                                       "restore 1000", "finished Cut"}));
    EXPECT_EQ(m_Hud.m_Log, (std::vector<std::string>{"lock", "commentary Intro 900", "unlock", "unlock",
                                                     "clear commentary"}));
    EXPECT_EQ(a.m_nScene, -1);
}

TEST_F(DirectorTest, ActorsLookingTheWrongWayAreRefusedForSee)
{
    // The first track is critical and takes the seen actor. The second has to see the actor of
    // track 0 but is not critical, so a refused looker leaves the scene playing with that part
    // empty, and the test can tell a refusal from a scene that failed to start.
    Library(Lib(Category("TestCategory", {"S"}),
                Scene("S", {Criteria("Critical = true;") + c_Look, Criteria("See = 0;") + c_Look})));
    struct Case
    {
        const char* pszName;
        float x, lx, ly;
        bool bCast;
    };
    // The seen actor stands at the origin, the looker at x looking along
    // (lx, ly); it must look within 70 degrees of the way to the origin.
    const Case cases[] = {
        {"behind the looker", 10.0f, 1.0f, 0.0f, false},
        {"in front of the looker", -10.0f, 1.0f, 0.0f, true},
        {"just inside 70 degrees", 10.0f, -0.35f, 0.9367497f, true},
        {"just outside 70 degrees", 10.0f, -0.34f, 0.9404254f, false},
    };
    for (const Case& c : cases)
    {
        m_pDirector->StopAll();
        // Removal closes the gap in the list, so taking the front actor until the count is 0
        // empties it. This comes before m_Actors.clear(), so that the director no longer lists
        // actors the test is about to drop.
        while (m_pDirector->GetActorCount())
            m_pDirector->RemoveActor(m_pDirector->GetData().m_aActors[0]);
        m_Actors.clear();
        TestActor& seen = Actor(DirectorService::kKind_Grub, 0.0f, 0.0f);
        TestActor& looker = Actor(DirectorService::kKind_Grub, c.x, 0.0f);
        looker.m_afLook[0] = c.lx;
        looker.m_afLook[1] = c.ly;
        const int32_t nSlot = m_pDirector->PlayScene("TestCategory", TrackableHandle());
        ASSERT_GE(nSlot, 0) << c.pszName;
        EXPECT_EQ(m_pDirector->GetSlot(nSlot).m_aCast[0], seen.GetHandle()) << c.pszName;
        // Compares two bools, so a looker cast against the rule fails the test just as a looker
        // wrongly left out does.
        EXPECT_EQ(m_pDirector->GetSlot(nSlot).m_aCast[1] == looker.GetHandle(), c.bCast) << c.pszName;
    }
}

// The casting rules, one case each: the library, the actors (the function
// makes them and answers the trigger), the category and the actor each
// track gets (an index into the actors made, -1 nobody), or no scene.
TEST_F(DirectorTest, CastingRules)
{
    struct Case
    {
        const char* pszName;
        std::string strLibrary;
        std::function<TrackableHandle(DirectorTest&)> fnActors;
        const char* pszCategory;
        int32_t nScene; // the scene expected, -1 none plays
        std::vector<int32_t> cast;
    };
    // Makes n plain grubs and answers the handle of the one at uTrigger. An index past the end, as
    // in grubs(1, 9), matches none and gives the clear handle, meaning a request without a
    // trigger.
    auto grubs = [](uint32_t n, uint32_t uTrigger) {
        return [n, uTrigger](DirectorTest& t) {
            TrackableHandle h;
            for (uint32_t i = 0; i < n; ++i)
            {
                TestActor& a = t.Actor();
                if (i == uTrigger)
                    h = a.GetHandle();
            }
            return h;
        };
    };
    const std::string lead = Criteria("Lead = true; Critical = true;") + c_Look;
    const Case cases[] = {
        {"lead is the trigger", Lib(Category("DamageInflicted", {"S"}), Scene("S", {lead, c_Look})), grubs(3, 2),
         "DamageInflicted", 0, {2, 0}},
        {"others are the kind-2 grubs", Lib(Category("Idle", {"S"}), Scene("S", {c_Look, c_Look, c_Look})),
         [](DirectorTest& t) {
             // Actor 0 is the active grub and is passed over by plain tracks. Actors 1 and 2 fill
             // the first two tracks, and the third stays empty without stopping the scene because
             // it is not critical.
             t.Actor(DirectorService::kKind_ActiveGrub);
             t.Actor();
             t.Actor();
             return TrackableHandle();
         },
         "Idle", 0, {1, 2, -1}},
        {"payload track", Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look, Criteria("Payload = true;") + c_Look})),
         [](DirectorTest& t) {
             // The payload is added first, so track 0 has to step over it to reach the grub.
             // Without that rule it would take actor 0 and the cast would come out the other way
             // round.
             t.Actor(DirectorService::kKind_Payload);
             t.Actor();
             return TrackableHandle();
         },
         "TestCategory", 0, {1, 0}},
        {"active grub", Lib(Category("Idle", {"S"}), Scene("S", {Criteria("ActiveGrub = true;") + c_Look})),
         [](DirectorTest& t) {
             t.Actor();
             t.Actor(DirectorService::kKind_ActiveGrub);
             return TrackableHandle();
         },
         "Idle", 0, {1}},
        {"forced team and unit from the lead candidates",
         Lib(Category("TimedPayload1", {"S"}),
             Scene("S", {Criteria("ForceTeamIndex = 1; ForceUnitIndex = 1; Critical = true;") + c_Look})),
         [](DirectorTest& t) {
             // The payload is actor 0 and the trigger, and its radius of 100 bounds the
             // candidates. Actor 1 has the wrong team, actor 2 the wrong unit, and actor 3 has
             // both right but stands at 500. Actor 4, at 30 with team 1 and unit 1, is the only
             // one left.
             TestActor& p = t.Actor(DirectorService::kKind_Payload);
             p.m_fRadius = 100.0f;
             const float afX[4] = {10.0f, 20.0f, 500.0f, 30.0f};
             const int32_t anTeam[4] = {0, 1, 1, 1};
             const int32_t anUnit[4] = {1, 0, 1, 1};
             for (int i = 0; i < 4; ++i)
             {
                 TestActor& g = t.Actor(DirectorService::kKind_Grub, afX[i], 0.0f);
                 g.m_nTeam = anTeam[i];
                 g.m_nUnit = anUnit[i];
             }
             return p.GetHandle();
         },
         "TimedPayload1", 0, {4}},
        {"a critical track without an actor abandons the entry",
         Lib(Category("Idle", {"X", "Y"}),
             Scene("X", {Criteria("Critical = true; Targeted = true;") + c_Look}) + Scene("Y", {c_Look})),
         grubs(1, 9), "Idle", 1, {0}},
        {"no entry succeeds", Lib(Category("Idle", {"X"}), Scene("X", {Criteria("Critical = true; Targeted = true;") + c_Look})),
         grubs(2, 9), "Idle", -1, {}},
        {"kinds 0 and 4 are refused", Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look})),
         [](DirectorTest& t) {
             // The two refused kinds come before the grub, so a cast of actor 2 proves that both
             // were skipped.
             t.Actor(DirectorService::kKind_None);
             t.Actor(DirectorService::kKind_Payload);
             t.Actor();
             return TrackableHandle();
         },
         "TestCategory", 0, {2}},
        {"a threat only for threat tracks",
         Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look, Criteria("Threat = true;") + c_Look})),
         [](DirectorTest& t) {
             // The threat is first in the list but is left for the track that asks for it, so the
             // plain track gets actor 1.
             t.Actor(DirectorService::kKind_Threat);
             t.Actor();
             return TrackableHandle();
         },
         "TestCategory", 0, {1, 0}},
        {"a busier scene keeps its actor",
         Lib(Category("BigDamage", {"B"}) + " " + Category("Idle", {"S"}),
             Scene("B", {lead + Event("StopFade", 900)}) + Scene("S", {Criteria("Critical = true;") + c_Look})),
         [](DirectorTest& t) {
             // BigDamage outranks Idle, so its actor cannot be taken away. The only other actor is
             // the active grub, which a plain track refuses; the critical track is left without
             // anyone and no scene starts.
             TestActor& a = t.Actor();
             t.Actor(DirectorService::kKind_ActiveGrub);
             EXPECT_EQ(t.m_pDirector->PlayScene("BigDamage", a.GetHandle()), 0);
             return TrackableHandle();
         },
         "Idle", -1, {}},
        {"an equal priority takes it",
         Lib(Category("BigDamage", {"B"}) + " " + Category("Targeted", {"S"}),
             Scene("B", {lead + Event("StopFade", 900)}) + Scene("S", {Criteria("Critical = true;") + c_Look})),
         [](DirectorTest& t) {
             // Targeted may take the actor although BigDamage still holds it, since a tie is
             // enough. The expected scene is 1 because S is second in the library.
             TestActor& a = t.Actor();
             EXPECT_EQ(t.m_pDirector->PlayScene("BigDamage", a.GetHandle()), 0);
             return TrackableHandle();
         },
         "Targeted", 1, {0}},
        {"friends share the alliance of the earlier track",
         Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look, Criteria("Friend = 0;") + c_Look, Criteria("Foe = 0;") + c_Look})),
         [](DirectorTest& t) {
             // Friend and Foe name the track to compare with, here track 0, which takes actor 0 of
             // alliance 1. The friend must then be actor 2, also of alliance 1, and the foe actor
             // 1 of alliance 2.
             t.Actor().m_nAlliance = 1;
             t.Actor().m_nAlliance = 2;
             t.Actor().m_nAlliance = 1;
             return TrackableHandle();
         },
         "TestCategory", 0, {0, 2, 1}},
        {"a refused class",
         Lib(Category("TestCategory", {"S"}), Scene("S", {Criteria("Heavy = false;") + c_Look})),
         [](DirectorTest& t) {
             // Team 1 is given a class that Heavy = false turns away, so its actor is skipped and
             // the grub of team 0 is cast. The loop below sets the class back to -1 before each
             // case.
             t.m_Hooks.m_nClassOfTeam1 = 0;
             t.Actor().m_nTeam = 1;
             t.Actor().m_nTeam = 0;
             return TrackableHandle();
         },
         "TestCategory", 0, {1}},
        {"flags: sick, on screen, trinkets, excluded",
         Lib(Category("TestCategory", {"S"}),
             Scene("S", {Criteria("Sick = true;") + c_Look, Criteria("Sick = false; OnScreen = true;") + c_Look,
                         Criteria("Trinket2Locator = true;") + c_Look})),
         [](DirectorTest& t) {
             // Actor 0 is sick but excluded, so the first track goes on to actor 2. Actors 1 and 3
             // both fit the second track, and the earlier one wins. Only actor 2 has the second
             // trinket, and it is already in this scene, so the third track stays empty.
             t.Actor().m_uFlags = DirectorService::kFlag_Sick | DirectorService::kFlag_Excluded;
             t.Actor().m_uFlags = DirectorService::kFlag_OnScreen;
             t.Actor().m_uFlags = DirectorService::kFlag_Sick | DirectorService::kFlag_Trinket2;
             t.Actor().m_uFlags = DirectorService::kFlag_Trinket1 | DirectorService::kFlag_OnScreen;
             return TrackableHandle();
         },
         "TestCategory", 0, {2, 1, -1}},
        {"near takes the nearest", Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look, Criteria("Near = 0;") + c_Look})),
         [](DirectorTest& t) {
             // Near = 0 measures from the actor of track 0, which stands at 0. Actor 2 is 20 away
             // and actor 1 is 50 away, so the later one in the list is cast; taking the first that
             // fits would give actor 1.
             t.Actor(DirectorService::kKind_Grub, 0.0f, 0.0f);
             t.Actor(DirectorService::kKind_Grub, 50.0f, 0.0f);
             t.Actor(DirectorService::kKind_Grub, -20.0f, 0.0f);
             return TrackableHandle();
         },
         "TestCategory", 0, {0, 2}},
        {"no category", Lib(Category("Idle", {"S"}), Scene("S", {c_Look})), grubs(1, 9), "Bogus", -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // A fresh director for each case keeps scenes and actors of one case out of the next. The
        // fixture object itself stays the same, so the hook's class value has to be put back by
        // hand.
        TearDown();
        SetUp();
        m_Hooks.m_nClassOfTeam1 = -1;
        Library(c.strLibrary);
        const TrackableHandle hTrigger = c.fnActors(*this);
        const int32_t nSlot = m_pDirector->PlayScene(c.pszCategory, hTrigger);
        if (c.nScene < 0)
        {
            EXPECT_EQ(nSlot, -1);
            continue;
        }
        ASSERT_GE(nSlot, 0);
        const DirectorService::Slot& s = m_pDirector->GetSlot(nSlot);
        EXPECT_EQ(s.m_nScene, c.nScene);
        // The size is asserted before the loop, so a wrong track count ends the test instead of
        // comparing parts of the cast that do not belong to the scene.
        ASSERT_EQ(s.m_uTrackCount, c.cast.size());
        // An expected -1 becomes the clear handle; other values pick the actor by the order in
        // which the case made it.
        for (uint32_t t = 0; t < c.cast.size(); ++t)
            EXPECT_EQ(s.m_aCast[t], c.cast[t] < 0 ? TrackableHandle() : m_Actors[c.cast[t]]->GetHandle()) << "track " << t;
    }
}

TEST_F(DirectorTest, GrubsGetAOneManBandSceneAfterAScene)
{
    // S ends in its first step, and that same step must already start Solo. The StopFade at 500
    // keeps Solo alive long enough to be seen.
    Library(Lib(Category("Idle", {"S"}) + " " + Category("OneManBand", {"Solo"}),
                Scene("S", {c_Look}) + Scene("Solo", {Criteria("Lead = true; Critical = true;") + c_Look + Event("StopFade", 500)})));
    TestActor& a = Actor();
    Actor(DirectorService::kKind_ActiveGrub);
    ASSERT_EQ(m_pDirector->PlayScene("Idle", TrackableHandle()), 0);
    Step();
    EXPECT_FALSE(m_pDirector->IsScenePlaying("S"));
    ASSERT_TRUE(m_pDirector->IsScenePlaying("Solo"));
    // The follow-up scene sits in slot 0, the one that S had. Its lead is the grub that has just
    // finished, not the active grub.
    EXPECT_EQ(m_pDirector->GetSlot(0).m_uCategory, uint32_t(kSC_OneManBand));
    EXPECT_EQ(m_pDirector->GetSlot(0).m_aCast[0], a.GetHandle());
    EXPECT_EQ(a.m_nScene, 0);
}

TEST_F(DirectorTest, NothingStartsWhileTheComputerPlayerSimulates)
{
    // One scene serves both categories, so each way of starting a scene has something it could
    // play and is refused because of the simulation alone.
    Library(Lib(Category("Idle", {"S"}) + " " + Category("Cutscene", {"S"}), Scene("S", {c_Look})));
    Actor();
    m_Hooks.m_bSimulating = true;
    EXPECT_EQ(m_pDirector->PlayScene("Idle", TrackableHandle()), -1);
    EXPECT_EQ(m_pDirector->PlayCutscene("S"), -1);
    EXPECT_EQ(m_pDirector->PlaySceneWithSecond("Idle", TrackableHandle(), TrackableHandle()), -1);
    m_Hooks.m_bSimulating = false;
    // The same request succeeds once the simulation is over, which proves that the library and the
    // actor were fit all along.
    EXPECT_EQ(m_pDirector->PlayScene("Idle", TrackableHandle()), 0);
}

TEST_F(DirectorTest, TheActorListHolds512)
{
    // The handles are bare numbers with no actor behind them, which is enough to fill the list to
    // its limit.
    for (uint32_t i = 0; i < DirectorService::kActors_Max; ++i)
        m_pDirector->AddActor(TrackableHandle(i));
    // The catcher is made only now, after the permitted additions, and records the assertion of
    // the one that is too many. The count must not move, so the extra handle is dropped.
    AssertCatcher asserts;
    m_pDirector->AddActor(TrackableHandle(9999));
    EXPECT_TRUE(asserts.Saw("m_Count < kActors_Max"));
    EXPECT_EQ(m_pDirector->GetActorCount(), DirectorService::kActors_Max);
    // Removal keeps the order of the others.
    m_pDirector->RemoveActor(TrackableHandle(0));
    EXPECT_EQ(m_pDirector->GetActorCount(), DirectorService::kActors_Max - 1);
    EXPECT_EQ(m_pDirector->GetData().m_aActors[0], TrackableHandle(1));
    // Empties the list of the made-up handles before the fixture is taken down.
    while (m_pDirector->GetActorCount())
        m_pDirector->RemoveActor(m_pDirector->GetData().m_aActors[0]);
}

TEST_F(DirectorTest, LookAndGestureTargetsStayInsideTheScene)
{
    // Targets at or past the scene's track count give the clear handle:
    // never another scene's cast.
    struct Case
    {
        const char* pszEvent;
        uint32_t uCode;
        int32_t nTarget; // actor index, -1 the clear handle
    };
    const Case cases[] = {
        {"LookAt", PropertyCode::Focu, 1},
        {"GestureAt", PropertyCode::Gest, 1},
        {"LookAt", PropertyCode::Focu, -1},
        {"GestureAt", PropertyCode::Gest, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszEvent);
        TearDown();
        SetUp();
        // The scene has two tracks, so 1 is the last valid target and 2, equal to the track count,
        // is the first one outside. The message must still arrive in that case, but carrying the
        // clear handle.
        const int nTarget = c.nTarget < 0 ? 2 : 1;
        Library(Lib(Category("TestCategory", {"S"}),
                    Scene("S", {Event(c.pszEvent, 0, "Target = " + std::to_string(nTarget) + ";"), c_Look})));
        TestActor& a = Actor();
        Actor();
        ASSERT_EQ(m_pDirector->PlayScene("TestCategory", TrackableHandle()), 0);
        Step();
        // Asserted first because the next check reads through this pointer.
        ASSERT_NE(a.Last(c.uCode), nullptr);
        EXPECT_EQ(a.Last(c.uCode)->uValue,
                  c.nTarget < 0 ? TrackableHandle().m_uValue : m_Actors[c.nTarget]->GetHandle().m_uValue);
    }
}

TEST_F(DirectorTest, EventsReachTheirActorsAndServices)
{
    Library(Lib(Category("TestCategory", {"S"}),
                Scene("S", {Event("PlayAnim", 0, "Anim = \"Wave\"; Coyness = 0.5; AllowBlinking = false;") +
                                Event("TriggerSpeech", 33, "SpeechId = \"Hi\"; FullVolume = true;") +
                                Event("StopAnim", 66) + Event("Threaten", 99, "Value = true;") +
                                Event("SpawnAccessory", 132),
                            Event("PlaySound", 0, "SoundName = \"Boom\";") + Event("PlayNarration", 33, "SoundName = \"Hello\";") +
                                Event("SpawnParticle", 66, "Particle = \"Smoke\"; X = 1; Y = 2;") +
                                Event("ColourFade", 99, "FadeTime = 250;") + Event("SubtitleText", 132, "Text = \"Sub\";")})));
    TestActor& a = Actor();
    TestActor& b = Actor();
    ASSERT_EQ(m_pDirector->PlayScene("TestCategory", TrackableHandle()), 0);
    // Times run 0, 33, 66, 99, 132, so five steps play the five events of each track and the sixth
    // shows that nothing more follows.
    Step(6);
    // One event can give several pokes: PlayAnim sends the animation, the coyness and the
    // blinking. FullVolume turns the speech into FVSp, and SpawnAccessory adds no code to the
    // list.
    EXPECT_EQ(a.Codes(), (std::vector<uint32_t>{PropertyCode::Anim, PropertyCode::Coyn, PropertyCode::Blin,
                                                PropertyCode::FVSp, PropertyCode::Stop, PropertyCode::Thre}));
    EXPECT_FLOAT_EQ(a.Last(PropertyCode::Coyn)->fValue, 0.5f);
    // The stop carries the time of the scene at which it fired, the third step's 66.
    EXPECT_FLOAT_EQ(a.Last(PropertyCode::Stop)->fValue, 66.0f);
    EXPECT_EQ(a.Last(PropertyCode::Anim)->uValue, Dictionary::Lookup("Wave"));
    EXPECT_EQ(a.Last(PropertyCode::FVSp)->uValue, Dictionary::Lookup("Hi"));
    // The second track's events go to the hooks and the HUD, so its actor hears nothing although
    // it is in the cast.
    EXPECT_TRUE(b.Codes().empty());
    EXPECT_EQ(m_Hooks.m_Log, (std::vector<std::string>{"sound Boom", "narration Hello", "particle Smoke", "colour fade 250"}));
    EXPECT_EQ(m_Hud.m_Log, std::vector<std::string>{"subtitle Sub"});

    // A grub in the water does nothing its events ask.
    Library(Lib(Category("TestCategory", {"S"}), Scene("S", {c_Look})));
    // Elsewhere c_Look sends its actor a Focu poke. The old pokes are cleared after the play
    // request, so the empty list speaks for the step alone.
    m_Hooks.m_WaterActor = a.GetHandle();
    ASSERT_EQ(m_pDirector->PlayScene("TestCategory", TrackableHandle()), 0);
    a.m_Pokes.clear();
    Step();
    EXPECT_TRUE(a.Codes().empty());
}

TEST_F(DirectorTest, TheDirectorIsAnActorWithOverrides)
{
    TrackableValue v;
    ASSERT_TRUE(v.Peek(m_pDirector->GetHandle(), PropertyCode::Type));
    EXPECT_EQ(v.GetInt32(), int32_t(DirectorService::kKind_Director));
    EXPECT_FALSE(v.Peek(m_pDirector->GetHandle(), PropertyCode::Pos2));
    ASSERT_TRUE(v.Peek(m_pDirector->GetHandle(), PropertyCode::Pos3));
    EXPECT_EQ(v.GetType(), TrackableValue::kt_Vector3);
    // Emot cannot be read until somebody has written it. The poke that follows creates the
    // override, and the peek after it reads the 77 back.
    EXPECT_FALSE(v.Peek(m_pDirector->GetHandle(), PropertyCode::Emot));
    v.SetUint32(77);
    EXPECT_TRUE(v.Poke(m_pDirector->GetHandle(), PropertyCode::Emot));
    v.SetVector3(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(v.Poke(m_pDirector->GetHandle(), PropertyCode::LDir));
    ASSERT_TRUE(v.Peek(m_pDirector->GetHandle(), PropertyCode::Emot));
    EXPECT_EQ(v.GetUint32(), 77u);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(v.Peek(m_pDirector->GetHandle(), PropertyCode::LDir));
    v.GetVector3(x, y, z);
    EXPECT_EQ(z, 3.0f);
}

// The snapshot holds the slots, the actor list and the overrides: a restore
// brings the bytes back, and two runs of the same requests end equal.
TEST_F(DirectorTest, SnapshotsRestoreTheSlotsAndOverridesAndRunsRepeat)
{
    // Scene A gives its first track to the director, so that events are stored as overrides in the
    // snapshot. Solo adds follow-up scenes, which makes the runs mix requested scenes with ones
    // the service starts itself.
    const std::string library =
        Lib(Category("Idle", {"A", "B"}) + " " + Category("OneManBand", {"Solo"}),
            Scene("A", {Criteria("Director = true;") + Event("LookAtCamera", 0) + Event("ChangeEmote", 100, "Emote = \"X\";"),
                        c_Look + Event("StopFade", 400)}) +
                Scene("B", {c_Look + Event("LookAt", 200, "Target = 0;")}) +
                Scene("Solo", {Criteria("Lead = true; Critical = true;") + Event("GestureAtCamera", 300)}));
    // An ASSERT in here leaves only the lambda, not the test, so the comparisons below still run
    // after a failed save.
    auto run = [&](std::vector<uint8_t>& rMid, std::vector<uint8_t>& rEnd) {
        Library(library);
        for (int i = 0; i < 4; ++i)
            Actor();
        for (uint32_t uStep = 0; uStep < 200; ++uStep)
        {
            // Requests come at steps 0, 17, 34 and so on up to 187. The middle state is saved
            // after step 50, just before the request at step 51, so three requests lie behind it.
            if (uStep % 17 == 0)
                m_pDirector->PlayScene("Idle", TrackableHandle());
            Step();
            if (uStep == 50)
            {
                rMid.resize(m_pDirector->GetDataSize());
                ASSERT_EQ(m_pDirector->SaveData(rMid.data()), rMid.size());
            }
        }
        rEnd.resize(m_pDirector->GetDataSize());
        ASSERT_EQ(m_pDirector->SaveData(rEnd.data()), rEnd.size());
    };
    std::vector<uint8_t> mid1, end1, mid2, end2;
    run(mid1, end1);
    // If both states were equal, loading the middle one would change nothing and the check of the
    // restore would prove nothing.
    EXPECT_NE(mid1, end1);
    // Restoring the middle gives back its bytes.
    ASSERT_EQ(m_pDirector->LoadData(mid1.data()), mid1.size());
    std::vector<uint8_t> again(mid1.size());
    m_pDirector->SaveData(again.data());
    EXPECT_EQ(again, mid1);
    EXPECT_GT(m_pDirector->GetData().m_uOverrideCount, 1u);

    // The second run starts from a new fixture. The bytes include the actor list, so the actors'
    // handles must come out the same as well.
    TearDown();
    SetUp();
    run(mid2, end2);
    EXPECT_EQ(mid1, mid2);
    EXPECT_EQ(end1, end2);
}

// The script functions play a named scene of a category and answer whether
// one started; the unskippable one cannot be skipped.
class DirectorScriptTest : public DirectorFixture
{
protected:
    void TearDown() override
    {
        // The scripts end before the director goes, so none is left running when the base fixture
        // takes it down.
        Script::Term();
        DirectorFixture::TearDown();
    }
    bool Run(const char* pszNative, const char* pszScene, const char* pszCategory)
    {
        // PushFalse makes room for the answer below the two arguments. After the call, SubSp 2
        // drops the scene and the category, and PopG stores what is left in Done. As that place
        // and Done both start as false, a call that gives no answer reads as a refusal.
        Execute(std::string(".import ") + pszNative + "\n.export Done b:0\nPushFalse\nPushT \"" + pszScene +
                "\"\nPushT \"" + pszCategory + "\"\nCallNative " + pszNative + "\nSubSp 2\nPopG Done\nHalt\n");
        bool b = false;
        EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&b), S_OK);
        return b;
    }
    void Execute(const std::string& source)
    {
        // Each run restarts the script system, so the chunk name "u" can be used again and no
        // global of an earlier run is left to be read by mistake.
        Script::Term();
        EXPECT_EQ(Script::Init(), S_OK);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(LefAsm::Assemble(source, &bytes, &error)) << error;
        XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        pStream->AddRef();
        StreamReader reader;
        HRESULT hr = reader.Attach(pStream);
        // Each stage runs only if the one before it succeeded, so the single check below reports
        // the first failure. The reader is closed before the stream's reference is given back.
        if (XSUCCEEDED(hr))
            hr = Script::LoadChunk("u", reader);
        reader.Close();
        pStream->Release();
        if (XSUCCEEDED(hr))
            hr = Script::Exec("u", nullptr);
        EXPECT_EQ(hr, S_OK);
        Script::Pump();
    }
    static std::string Reports()
    {
        // The lines are joined without separators. That is enough for the failure messages and for
        // searching a piece of text that lies within one line.
        std::string s;
        for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
            s += static_cast<const char*>(Script::GetReportLine(i));
        return s;
    }
};

TEST_F(DirectorScriptTest, ScriptsPlayNamedScenes)
{
    Library(Lib(Category("Cutscene", {"A", "B"}), Scene("A", {c_Look + Event("StopFade", 900)}) +
                                                      Scene("B", {c_Look + Event("StopFade", 900)})));
    Actor();
    Actor();
    // B is the second entry, so playing it shows that the name decides and not the order. The
    // second actor stays free for scene A further down.
    EXPECT_TRUE(Run("PlayScene", "B", "Cutscene")) << Reports();
    EXPECT_TRUE(m_pDirector->IsScenePlaying("B"));
    EXPECT_FALSE(m_pDirector->IsScenePlaying("A"));
    EXPECT_TRUE(m_pDirector->GetSlot(0).m_bSkippable);
    // An unknown scene is refused, and so is a known one asked for under a category that does not
    // list it.
    EXPECT_FALSE(Run("PlayScene", "Nope", "Cutscene"));
    EXPECT_FALSE(Run("PlayScene", "A", "Idle"));

    EXPECT_TRUE(Run("PlayUnskippableScene", "A", "Cutscene")) << Reports();
    ASSERT_TRUE(m_pDirector->IsScenePlaying("A"));
    EXPECT_FALSE(m_pDirector->GetSlot(1).m_bSkippable);
    m_pDirector->SkipCutscenes();
    // No step follows the skip, so both scenes are still in their slots and the flags can be
    // compared. Only the scene started by the plain function takes the request.
    EXPECT_TRUE(m_pDirector->GetSlot(0).m_bSkipRequested);
    EXPECT_FALSE(m_pDirector->GetSlot(1).m_bSkipRequested);

    // Without a director the rows report their missing instance.
    m_pDirector->Release();
    m_pDirector = nullptr;
    EXPECT_FALSE(Run("PlayScene", "A", "Cutscene"));
    EXPECT_NE(Reports().find("ScriptPlaySceneHookThunk : *** FAILURE ***"), std::string::npos);
    EXPECT_NE(Reports().find("there is no DirectorService instance"), std::string::npos);
    // Gives the fixture a director again, held by one reference like the one released above, for
    // the teardown to work on.
    m_pDirector = QorNewTask<DirectorService>();
    m_pDirector->AddRef();
}

// With the game's own hooks, a finished cut-scene sets "LastCutscene" and
// raises "OnCutsceneFinished" in the running scripts.
TEST_F(DirectorScriptTest, AFinishedCutsceneIsAnnouncedToScripts)
{
    SetDirectorHooks(nullptr);
    Library(Lib(Category("Cutscene", {"Cut"}), Scene("Cut", {c_Look + Event("StopFade", 900)})));
    Actor();
    // The loop yields for ever to keep the script alive until the event comes. The handler copies
    // LastCutscene into Seen, which starts as "nothing", so an event that never came can be told
    // from one that came with a wrong name. It also shows that the global is set before the event
    // is raised.
    Execute(".import LastCutscene\n.export Seen t:\"nothing\"\n.event OnCutsceneFinished ev\n"
            "loop:\nYield\nBru loop\nev:\nPushG LastCutscene\nPopG Seen\nHalt\n");
    ASSERT_GE(m_pDirector->PlayCutscene("Cut"), 0);
    // The StopFade at 900 would hold the scene for many steps; the skip lets a single step finish
    // it and announce its end.
    m_pDirector->SkipCutscenes();
    Step();
    EXPECT_FALSE(m_pDirector->IsScenePlaying("Cut"));
    const char* pszSeen = nullptr;
    ASSERT_EQ(Script::FindGlobal(Script::Token::CalcHash("Seen")).GetText(&pszSeen), S_OK);
    EXPECT_STREQ(pszSeen, "Cut") << Reports();
}
} // namespace
