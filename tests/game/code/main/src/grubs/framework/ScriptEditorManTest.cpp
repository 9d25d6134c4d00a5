// The script editor manager against a recording match spec, a
// recording editor link and fake cursor instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ScriptEditorMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XString.h"
#include "xrm/XResourceInstance.h"

namespace
{
// A cursor instance that keeps its visibility and position.
class FakeCursorInstance : public IXResourceInstance
{
public:
    // A new instance starts with one reference, held by whoever called new, and is counted in
    // s_nLive until its destructor runs. TearDown expects that count to be back at zero, so a
    // cursor the manager forgets to release fails the test that leaked it.
    explicit FakeCursorInstance(std::string name) : m_Name(std::move(name)) { ++s_nLive; }
    ~FakeCursorInstance() override { --s_nLive; }
    HRESULT QueryInterface(REFGUID, void**) override { return E_NOTIMPL; }
    uint32_t AddRef() override { return ++m_uRefs; }
    uint32_t Release() override
    {
        // The new count is copied to a local because the object may be gone by the time it is
        // returned; reading m_uRefs after the delete would touch freed memory.
        const uint32_t u = --m_uRefs;
        if (u == 0)
            delete this;
        return u;
    }
    HRESULT SetParent(IXResourceInstance*) override { return S_OK; }
    IXResourceInstance* GetParent() override { return nullptr; }
    bool GetAttached() override { return false; }
    bool IsRealTime() override { return false; }
    uint32_t GetResourceType() override { return 0; }
    const char* GetTypeName() override { return m_Name.c_str(); }
    HRESULT Initialise(IXBaseResourceDescriptor*, const char*, bool) override { return S_OK; }
    HRESULT Update(float) override { return S_OK; }
    uint8_t GetSectionId() override { return 0; }
    HRESULT SetPoolIndex(int16_t) override { return S_OK; }
    int16_t GetPoolIndex() override { return 0; }
    IXBaseResourceDescriptor* GetDescriptor() override { return nullptr; }
    HRESULT ClearDescriptor() override { return S_OK; }
    HRESULT Reserved(uint32_t) override { return S_OK; }
    HRESULT SetInheritMask(uint8_t) override { return S_OK; }
    HRESULT SetPosition(const XVector3f& v, bool) override
    {
        m_Position = v;
        return S_OK;
    }
    HRESULT SetRotation(const XVector3f&, bool) override { return S_OK; }
    HRESULT SetScale(const XVector3f&, bool) override { return S_OK; }
    HRESULT SetVisible(bool bVisible) override
    {
        m_bVisible = bVisible;
        return S_OK;
    }
    HRESULT AttachChild(IXResourceInstance*, const char*) override { return S_OK; }
    HRESULT DetachChild(IXResourceInstance*) override { return S_OK; }
    const XVector3f* GetPosition() override { return &m_Position; }
    // Rotation and scale have no storage here: their setters drop the value and both getters hand
    // back the position, which keeps the returned pointers valid. A test that needs real rotation
    // or scale must add fields first.
    const XVector3f* GetRotation() override { return &m_Position; }
    const XVector3f* GetScale() override { return &m_Position; }
    bool IsVisible() override { return m_bVisible; }
    IXResourceInstance* GetChild(uint32_t) override { return nullptr; }
    uint32_t GetNumChildren() override { return 0; }
    HRESULT GetWorldMatrix(XMatrix43f*) override { return E_NOTIMPL; }
    HRESULT SetParentMatrix(const XMatrix43f&) override { return S_OK; }
    HRESULT GetLayerNames(XString*) override { return S_OK; }
    HRESULT OnFinalRelease() override { return S_OK; }
    HRESULT ApplyPosition(const XVector3f&) override { return S_OK; }
    HRESULT ApplyRotation(const XVector3f&) override { return S_OK; }
    HRESULT ApplyMatrix(const XMatrix43f&) override { return S_OK; }
    HRESULT ApplyScale(const XVector3f&) override { return S_OK; }
    HRESULT ApplyVisible(bool) override { return S_OK; }

    std::string m_Name;
    uint32_t m_uRefs = 1;
    // Starts visible on purpose of contrast: SetCursorAsATable finds a fresh cursor hidden, and
    // that can come only from a SetVisible(false) call, not from this default.
    bool m_bVisible = true;
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    static int s_nLive;
};
int FakeCursorInstance::s_nLive = 0;

// The match spec and the other neighbours, recorded.
class RecordingEditorHooks : public ScriptEditorHooks
{
public:
    uint32_t m_uSpecState = kState_Dead;
    // One shared log, in call order, so tests can compare whole sequences. GetSpecState,
    // SpecWriteBinary, the size and position queries and CreateCursorInstance leave no entry, so
    // they may be called freely without upsetting those comparisons.
    std::vector<std::string> m_Ops;
    std::vector<TestMatchTeam> m_Teams;
    std::vector<std::string> m_Alliances;
    TestMatchHeader m_Header;
    TestMatchRound m_Round;
    float m_afPhysics[3] = {};
    // Null means no theme is set. A test that loads one stores it here and passes its reference to
    // the fixture, which releases it in TearDown.
    Script::Datum* m_pTheme = nullptr;
    std::vector<std::string> m_Created;
    std::string m_Binary = "SPEC";
    bool m_bFailWrite = false;

    uint32_t GetSpecState() override { return m_uSpecState; }
    void SpecLock() override { m_Ops.emplace_back("lock"); }
    void SpecBegin() override { m_Ops.emplace_back("begin"); }
    void SpecOpen() override { m_Ops.emplace_back("open"); }
    void SpecSetHeader(const TestMatchHeader& header) override
    {
        m_Ops.emplace_back("header");
        // The psz members are read as C strings after the build call has returned, so the text
        // they point at has to outlive that call. The same holds for the stored teams and round.
        m_Header = header;
    }
    void SpecSetPhysics(float f, float g, float r) override
    {
        m_Ops.emplace_back("physics");
        m_afPhysics[0] = f;
        m_afPhysics[1] = g;
        m_afPhysics[2] = r;
    }
    void SpecAddTeam(const TestMatchTeam& team) override
    {
        m_Ops.emplace_back("team");
        m_Teams.push_back(team);
    }
    void SpecAddAlliance(const char* pszName) override
    {
        m_Ops.emplace_back("alliance");
        m_Alliances.emplace_back(pszName);
    }
    void SpecSetRound(const TestMatchRound& round) override
    {
        m_Ops.emplace_back("round");
        m_Round = round;
    }
    HRESULT SpecWriteBinary(IXStream* pStream) override
    {
        // Fails before a byte of the payload reaches the stream, so the caller has to deal with an
        // output that was begun but not completed.
        if (m_bFailWrite)
            return E_FAIL;
        return pStream->Write(m_Binary.data(), static_cast<uint32_t>(m_Binary.size()), nullptr);
    }
    const Script::Datum* GetFirstTheme() override { return m_pTheme; }
    void FinishFadesForMatch() override { m_Ops.emplace_back("fades"); }
    // The window and the HUD differ in size so that a missing scaling step shows: a click at x =
    // 400 must become 240 in the HUD and 480 in the world, whereas unscaled it would come out as
    // 800.
    void GetClientSize(float* w, float* h) override
    {
        *w = 800.0f;
        *h = 600.0f;
    }
    void GetHudExtent(float* w, float* h) override
    {
        *w = 480.0f;
        *h = 360.0f;
    }
    // Doubling keeps world coordinates distinct from HUD coordinates, so a test can tell whether
    // this conversion was applied.
    void HudToWorld(float x, float y, float* wx, float* wy) override
    {
        *wx = x * 2.0f;
        *wy = y * 2.0f;
    }
    // An arbitrary but recognisable value; LinkAndStateOperations looks for it in the first
    // message posted to an attached link.
    uint64_t GetGameWindowId() override { return 0x1234; }
    HRESULT LoadImage(const char* pszPath) override
    {
        m_Ops.push_back(std::string("image ") + pszPath);
        return S_OK;
    }
    // The caller receives the instance with its single initial reference and must release it.
    // Names go to m_Created rather than m_Ops, which lets a test count creations per kind.
    IXResourceInstance* CreateCursorInstance(const char* pszName) override
    {
        m_Created.emplace_back(pszName);
        return new FakeCursorInstance(pszName);
    }
};

class RecordingEditorLink : public ScriptEditorLink
{
public:
    // Keeps code and value together in arrival order, so both the content and the sequence of
    // messages can be compared at once.
    void Post(uint32_t uCode, uint64_t uValue) override { m_Posts.emplace_back(uCode, uValue); }
    std::vector<std::pair<uint32_t, uint64_t>> m_Posts;
};

// Makes the state current: requested and applied.
void EnterEditorState(uint32_t uState)
{
    // Request only sets the goal; Apply is what makes it the current state. Without the second
    // call the state would stay pending and code that looks at the current state would still see
    // the old one.
    GameState::GetInstance()->Request(uState);
    GameState::GetInstance()->Apply();
}

// Gives each test a fresh manager wired to recording hooks. The hooks, the requests and the game
// state are reached through static calls and outlive a single test, so they are reset both before
// and after it.
class ScriptEditorManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameStateForTest();
        ScriptEditorMan::ResetRequests();
        // Installed before the manager is created, so the recording hooks are in place for
        // anything it asks of its neighbours from then on.
        ScriptEditorMan::SetHooks(&m_Hooks);
        Script::Datum::Init();
        m_pMan = static_cast<ScriptEditorMan*>(ScriptEditorMan::QorCreate());
        // Takes the reference that TearDown gives back. The pointer stays usable for the whole
        // test because of it.
        m_pMan->AddRef();
    }
    void TearDown() override
    {
        // This must be the last reference: the two checks that follow expect the singleton pointer
        // to be cleared and the cursor instances to be destroyed along with the manager.
        m_pMan->Release();
        EXPECT_EQ(ScriptEditorMan::GetInstance(), nullptr);
        EXPECT_EQ(FakeCursorInstance::s_nLive, 0);
        if (m_Hooks.m_pTheme)
            m_Hooks.m_pTheme->Release();
        // Comes after the manager and the theme have been released, since both may hold datums
        // that need the script system while they are torn down.
        Script::Datum::Term();
        // The static pointer refers to a member of this fixture, which is destroyed right after
        // the test; leaving it set would let it dangle into the next one.
        ScriptEditorMan::SetHooks(nullptr);
        ScriptEditorMan::ResetRequests();
        ResetGameStateForTest();
    }

    RecordingEditorHooks m_Hooks;
    ScriptEditorMan* m_pMan = nullptr;
};
} // namespace

TEST_F(ScriptEditorManTest, UpdateActsOnTheEditorsRequests)
{
    EXPECT_EQ(m_pMan->Update(0), 33);
    EXPECT_TRUE(m_pMan->IsInitialised());
    EXPECT_STREQ(m_pMan->GetCursorName(ScriptEditorMan::kCursor_3DLandMine), "3DLandMine");

    // Leave from the front end waits for the front end.
    EXPECT_TRUE(ScriptEditorMan::RequestLeave());
    // Holds after the request although no link was attached in this test.
    EXPECT_TRUE(ScriptEditorMan::IsEditorPresent());
    // The front end is not current yet, so the request is kept instead of being acted on: the goal
    // reads Attract, not Exit. The same request, not repeated, takes effect at the next update
    // once the front end has been entered.
    m_pMan->Update(33);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Attract));
    EnterEditorState(kGameState_FrontEnd);
    m_pMan->Update(66);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    EXPECT_TRUE(GameState::GetInstance()->IsPending());
}

TEST_F(ScriptEditorManTest, ResaveBeforeTheFrontEndWaitsMountsTheRootsAndEndsTheGameOnTheNextUpdate)
{
    TempDir dir;
    // Declared after the folder, so it is destroyed first and the root never outlives the
    // directory it points to.
    TestRootStorage root(dir.Path().string());
    m_pMan->Update(0);
    EXPECT_TRUE(ScriptEditorMan::RequestResave());
    m_pMan->Update(33);
    XString strResolved;
    {
        // Resolving before the front end is entered shows that Update(33) mounted nothing, so the
        // later success must come from Update(66). The catcher lives in its own block so that it
        // covers this one expected report and nothing after it.
        AssertCatcher catcher; // an unknown root is reported
        EXPECT_TRUE(XFAILED(QorGetDefaultStorage()->ResolvePath("editroot:/a.txt", &strResolved, nullptr)));
    }
    EnterEditorState(kGameState_FrontEnd);
    const int32_t nRefs = Script::Datum::GetLiveCount();
    m_pMan->Update(66);
    EXPECT_TRUE(XSUCCEEDED(QorGetDefaultStorage()->ResolvePath("editroot:/a.txt", &strResolved, nullptr)));
    EXPECT_TRUE(XSUCCEEDED(QorGetDefaultStorage()->ResolvePath("absoluteroot:/a.txt", &strResolved, nullptr)));
    // The work takes two updates: this one mounts the roots and leaves the goal at the front end,
    // and the next one asks for Exit.
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_FrontEnd));
    EXPECT_GE(Script::Datum::GetLiveCount(), nRefs);
    m_pMan->Update(99);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
}

TEST_F(ScriptEditorManTest, SetCursorAsATable)
{
    m_pMan->Update(0);
    struct Case
    {
        int32_t eKind;
        const char* pszReport; // null: none
        bool bMoved;
    };
    // Order matters, because a row starts from the cursor state the previous one left. The valid
    // kinds are 0 to 3, so -1 and 4 lie just outside either end; they must be reported and leave
    // the cursor unmoved. The barrel row is reported as well, yet the change still goes through.
    const Case cases[] = {
        {ScriptEditorMan::kCursor_None, nullptr, false}, // the current kind: nothing
        {-1, "eNewCursor >= kCursor_None", false},
        {4, "eNewCursor < kCursor_Max", false},
        {ScriptEditorMan::kCursor_3DBarrel, "m_eCurrentCursor == m_eNextCursor", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eKind);
        // A new catcher per row, so that a count of zero speaks for this row alone.
        AssertCatcher catcher;
        m_pMan->SetCursor(c.eKind);
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport));
        }
        else
        {
            EXPECT_EQ(catcher.Count(), 0u);
        }
        EXPECT_EQ(m_pMan->HasCursorMoved(), c.bMoved);
    }
    // Made on first use, hidden; made once.
    EXPECT_EQ(m_Hooks.m_Created, std::vector<std::string>({"3DBarrel"}));
    auto* pBarrel = static_cast<FakeCursorInstance*>(m_pMan->GetCursorInstance(ScriptEditorMan::kCursor_3DBarrel));
    ASSERT_NE(pBarrel, nullptr);
    EXPECT_FALSE(pBarrel->m_bVisible);
    // Absorbs reports raised by the next two changes, which are not what is being checked: going
    // to none and back must reuse the existing barrel.
    AssertCatcher catcher;
    m_pMan->SetCursor(ScriptEditorMan::kCursor_None);
    m_pMan->SetCursor(ScriptEditorMan::kCursor_3DBarrel);
    EXPECT_EQ(m_Hooks.m_Created.size(), 1u);
}

TEST_F(ScriptEditorManTest, ClickInAMatchPlacesTheCursorAtTheWorldPosition)
{
    m_pMan->Update(0);
    EnterEditorState(kGameState_FrontEnd);
    // The same point is clicked here and again in the match, so the game state is the only thing
    // that can explain the different outcome.
    m_pMan->Click(400.0f, 150.0f);
    EXPECT_FALSE(m_pMan->HasCursorMoved());
    EXPECT_EQ(m_pMan->GetNextCursor(), ScriptEditorMan::kCursor_None);

    EnterEditorState(kGameState_InMatch);
    m_pMan->Click(400.0f, 150.0f);
    // 400 of 800 is 240 of 480; 150 of 600 from the top is 270 of 360 from
    // the bottom; the fake world doubles.
    EXPECT_FLOAT_EQ(m_pMan->GetClickX(), 480.0f);
    EXPECT_FLOAT_EQ(m_pMan->GetClickY(), 540.0f);
    EXPECT_TRUE(m_pMan->HasCursorMoved());
    EXPECT_EQ(m_pMan->GetNextCursor(), ScriptEditorMan::kCursor_Soldier);
    EXPECT_STREQ(m_pMan->GetLastClickText(), "Last Click Position: [ 480 , 540 ]");
    // The click merely queues the change: it stores the position, the next kind and the moved
    // flag. This update applies them to the instance, shows it and clears the flag.
    m_pMan->Update(33);
    auto* pSoldier = static_cast<FakeCursorInstance*>(m_pMan->GetCursorInstance(ScriptEditorMan::kCursor_Soldier));
    ASSERT_NE(pSoldier, nullptr);
    EXPECT_TRUE(pSoldier->m_bVisible);
    EXPECT_FLOAT_EQ(pSoldier->m_Position.x, 480.0f);
    EXPECT_FLOAT_EQ(pSoldier->m_Position.y, 540.0f);
    EXPECT_FALSE(m_pMan->HasCursorMoved());
}

TEST_F(ScriptEditorManTest, LinkAndStateOperations)
{
    RecordingEditorLink link;
    ScriptEditorMan::Notify(5); // no editor: nothing
    ScriptEditorMan::AttachEditor(&link);
    ScriptEditorMan::Notify(7);
    using Post = std::pair<uint32_t, uint64_t>;
    // Attaching posts a message of its own, code 2 with the game window id, ahead of the
    // notification. The 5 sent before there was a link is dropped, not queued for later.
    EXPECT_EQ(link.m_Posts, std::vector<Post>({{2u, 0x1234u}, {7u, 0u}}));

    // Starting from 1 makes the writes visible: the sum falls from 3 to 0, so the outputs are
    // filled in even though the call returns false.
    float x = 1, y = 1, z = 1;
    EXPECT_FALSE(ScriptEditorMan::GetCameraPosition(&x, &y, &z));
    EXPECT_EQ(x + y + z, 0.0f);

    struct Case
    {
        const char* pszName;
        uint32_t uCurrent;
        uint32_t uGoalBefore;
        void (*pfnOp)();
        uint32_t uGoalAfter;
    };
    // The current state is applied while the goal is merely requested, so the two can differ. In
    // the third row the match is still current but Exit is already wanted, and leaving the match
    // must not turn that back into the front end.
    const Case cases[] = {
        {"leave match in a match", kGameState_InMatch, kGameState_InMatch, &ScriptEditorMan::LeaveMatch,
         kGameState_FrontEnd},
        {"leave match in the front end", kGameState_FrontEnd, kGameState_FrontEnd, &ScriptEditorMan::LeaveMatch,
         kGameState_FrontEnd},
        {"leave match on the way out", kGameState_InMatch, kGameState_Exit, &ScriptEditorMan::LeaveMatch,
         kGameState_Exit},
        {"leave game", kGameState_FrontEnd, kGameState_FrontEnd, &ScriptEditorMan::LeaveGame, kGameState_Exit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Without the reset a goal of Exit from one row would carry over into the next.
        ResetGameStateForTest();
        EnterEditorState(c.uCurrent);
        GameState::GetInstance()->Request(c.uGoalBefore);
        EXPECT_EQ(ScriptEditorMan::IsGoalFrontEnd(), c.uGoalBefore == kGameState_FrontEnd);
        c.pfnOp();
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), c.uGoalAfter);
    }
}

TEST_F(ScriptEditorManTest, StartTestMatchChecksLocksFadesAndRequestsTheMatch)
{
    EnterEditorState(kGameState_FrontEnd);
    for (uint32_t uState :
         {ScriptEditorHooks::kState_Match_Open, ScriptEditorHooks::kState_Match_Sync, ScriptEditorHooks::kState_Dead})
    {
        SCOPED_TRACE(uState);
        m_Hooks.m_uSpecState = uState;
        m_Hooks.m_Ops.clear();
        AssertCatcher catcher;
        ScriptEditorMan::StartTestMatch();
        // A dead spec is reported once, but it does not stop the start: the lock, the fades and
        // the request for the match follow as they do for the open and sync states.
        EXPECT_EQ(catcher.Count(), uState == ScriptEditorHooks::kState_Dead ? 1u : 0u);
        EXPECT_EQ(m_Hooks.m_Ops, std::vector<std::string>({"lock", "fades"}));
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_InMatch));
    }
}

TEST_F(ScriptEditorManTest, DefaultTestMatchForOneToFourTeams)
{
    // A theme group as the group manager files it.
    const std::string theme = "Meadow =\n{\n    Type = \"Theme\";\n    Theme =\n    {\n        Physics =\n        {\n"
                              "            Friction = 0.5;\n            GravityFactor = 1.25;\n"
                              "            Restitution = 0.75;\n        }\n    }\n}\n";
    // The three physics values differ from each other and are exact in binary, so a swapped pair
    // would be caught by the comparisons below.
    m_Hooks.m_pTheme = Script::Datum::LoadText(theme.c_str(), static_cast<uint32_t>(theme.size()), "theme");
    ASSERT_NE(m_Hooks.m_pTheme, nullptr);
    // One class pattern per team slot. A pattern shorter than the team is extended with its last
    // entry: for the first team, grub 0 is Heavy, grub 1 is Scientist and grubs 2 to 15 are Scout.
    const std::vector<std::vector<std::string>> classes = {{"Heavy", "Scientist", "Scout"},
                                                           {"Scientist", "Heavy", "Soldier", "Soldier", "Scout"},
                                                           {"Scout"},
                                                           {"Soldier", "Heavy", "Soldier", "Heavy", "Scout"}};
    for (uint32_t uTeams = 1; uTeams <= 4; ++uTeams)
    {
        SCOPED_TRACE(uTeams);
        m_Hooks.m_Ops.clear();
        m_Hooks.m_Teams.clear();
        m_Hooks.m_Alliances.clear();
        AssertCatcher catcher;
        ScriptEditorMan::BuildDefaultTestMatch(uTeams);
        EXPECT_EQ(catcher.Count(), 0u);
        std::vector<std::string> ops = {"begin", "open", "header", "physics"};
        // Teams are added as a block before the first alliance, not in pairs. With two teams the
        // log reads begin, open, header, physics, team, team, alliance, alliance, round.
        ops.insert(ops.end(), uTeams, "team");
        ops.insert(ops.end(), uTeams, "alliance");
        ops.emplace_back("round");
        EXPECT_EQ(m_Hooks.m_Ops, ops);
        EXPECT_FALSE(m_Hooks.m_Header.bNetworkGame);
        EXPECT_STREQ(m_Hooks.m_Header.pszStoryLexicon, "common:/StoryLexicon.lef");
        EXPECT_STREQ(m_Hooks.m_Header.pszStoryGrammar, "common:/StoryGrammar.lef");
        EXPECT_STREQ(m_Hooks.m_Header.pszUnlockCriteria, "");
        EXPECT_STREQ(m_Hooks.m_Header.pszMission, "");
        EXPECT_FLOAT_EQ(m_Hooks.m_afPhysics[0], 0.5f);
        EXPECT_FLOAT_EQ(m_Hooks.m_afPhysics[1], 1.25f);
        EXPECT_FLOAT_EQ(m_Hooks.m_afPhysics[2], 0.75f);
        for (uint32_t t = 0; t < uTeams; ++t)
        {
            const TestMatchTeam& team = m_Hooks.m_Teams[t];
            const std::vector<std::string> names = {
                team.pszName, team.pszFort,  team.pszSpeechBank, team.pszVictoryDance, team.pszHead,
                team.pszEyes, team.pszMouth, team.pszTrinket,    team.pszGravestone,   team.pszHealthBar};
            // The same set is expected for every team, whatever its index; the teams are told
            // apart by their class patterns, grub names and alliances.
            EXPECT_EQ(names,
                      std::vector<std::string>({"FEText.DemoTeam1", "Fort01", "WiseGuy", "Victory1", "Hat01",
                                                "Glasses01", "Face01", "Trinket01", "GraveStone01", "HealthBar01"}));
            for (uint32_t g = 0; g < 16; ++g)
            {
                const std::string name(team.aGrubs[g].strName);
                char szSuffix[8];
                std::snprintf(szSuffix, sizeof(szSuffix), "-%02u", g);
                // Names end in a two-digit, zero-based index, "-00" to "-15", which is always
                // three characters. A name shorter than that would make substr throw, because the
                // start position wraps round to a huge value.
                EXPECT_EQ(name.substr(name.size() - 3), szSuffix);
                EXPECT_STREQ(team.aGrubs[g].pszBadge, "NoBadge");
                const std::vector<std::string>& pattern = classes[t];
                EXPECT_EQ(team.aGrubs[g].pszClass, pattern[std::min<size_t>(g, pattern.size() - 1)]) << g;
            }
            char szAlliance[32];
            // Alliance names count from one while the team index counts from zero, so team 0
            // belongs to Gui.Alliance1.
            std::snprintf(szAlliance, sizeof(szAlliance), "Gui.Alliance%u", t + 1);
            EXPECT_EQ(m_Hooks.m_Alliances[t], szAlliance);
            for (const TestMatchRoundGrub& grub : m_Hooks.m_Round.aaGrubs[t])
            {
                EXPECT_EQ(grub.uHealth, 100u);
                EXPECT_TRUE(grub.bPlayable && grub.bCanMove && grub.bLeavesGravestone);
                EXPECT_FALSE(grub.bBonus || grub.bHasStartPosition || grub.bVital || grub.bDormant);
            }
        }
        // Different teams' grubs are told apart by their prefixes.
        if (uTeams > 1)
        {
            EXPECT_NE(std::string(m_Hooks.m_Teams[0].aGrubs[0].strName),
                      std::string(m_Hooks.m_Teams[1].aGrubs[0].strName));
        }
        for (uint32_t e = 0; e < TestMatchRound::kEquipCount; ++e)
            EXPECT_EQ(m_Hooks.m_Round.auEquipment[e], (e == 25 || e == 29) ? 5 : 3) << e;
        EXPECT_STREQ(m_Hooks.m_Round.pszNarrationBank, "normal");
        EXPECT_STREQ(m_Hooks.m_Round.pszLandscape, "");
        EXPECT_STREQ(m_Hooks.m_Round.pszIntroText, "");
        EXPECT_EQ(m_Hooks.m_Round.uTeamCount, uTeams);
    }
}

TEST_F(ScriptEditorManTest, DefaultTestMatchRefusesFiveTeamsAndReportsAMissingTheme)
{
    {
        AssertCatcher catcher;
        ScriptEditorMan::BuildDefaultTestMatch(5);
        // The count is checked before the spec is touched: with five teams not even "begin" is
        // logged, so a refused build leaves no half-made spec behind.
        EXPECT_TRUE(catcher.Saw("Count <= size"));
        EXPECT_TRUE(m_Hooks.m_Ops.empty());
    }
    AssertCatcher catcher;
    // No theme was loaded in this test. Unlike the excess of teams, this does not abort the build:
    // the physics step is left out and both teams are still added.
    ScriptEditorMan::BuildDefaultTestMatch(2);
    EXPECT_TRUE(catcher.Saw("pTheme != 0 && \"Theme has not been set\""));
    EXPECT_EQ(std::count(m_Hooks.m_Ops.begin(), m_Hooks.m_Ops.end(), "physics"), 0);
    EXPECT_EQ(std::count(m_Hooks.m_Ops.begin(), m_Hooks.m_Ops.end(), "team"), 2);
}

TEST_F(ScriptEditorManTest, WritingTheMatchSpecSavesWholeOrNotAtAll)
{
    TempDir dir;
    TestRootStorage root(dir.Path().string());
    ASSERT_EQ(ScriptEditorMan::WriteMatchSpec("root:/Test.spec"), S_OK);
    // The hook supplies only "SPEC", so the two leading bytes come from the manager. The explicit
    // length of 6 is needed because the second byte is zero and would otherwise end the string.
    EXPECT_EQ(dir.Read("Test.spec"), std::string("\xFF\x00SPEC", 6));
    m_Hooks.m_bFailWrite = true;
    AssertCatcher catcher;
    // The target already exists from the first write, so its unchanged content afterwards shows
    // that a failed save does not replace or truncate it.
    EXPECT_TRUE(XFAILED(ScriptEditorMan::WriteMatchSpec("root:/Test.spec")));
    EXPECT_TRUE(catcher.Saw("XSUCCEEDED(Result)"));
    EXPECT_EQ(dir.Read("Test.spec"), std::string("\xFF\x00SPEC", 6));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

namespace
{
// A stand-in converter: a script that writes its arguments, one a line, to
// a file beside the test folder after a moment (so a caller that does not
// wait finds no file).
void WriteStandInConverter(const std::filesystem::path& path, const std::filesystem::path& out)
{
    std::filesystem::create_directories(path.parent_path());
    {
        // The inner block closes the stream before the script can be run: its text has to be
        // flushed, and a file still open for writing may be refused for execution.
        std::ofstream script(path);
        // Writing "$0" first records which copy was started, and the quoted "$@" keeps an argument
        // with spaces on one line. The output path stands in single quotes inside the script, so
        // it must not contain one itself.
        script << "#!/bin/sh\nsleep 0.1\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
               << "'\n";
    }
    // Includes the execute permission, which a newly written file does not normally have.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::vector<std::string> ReadArgumentLines(const std::filesystem::path& path)
{
    // A missing file gives an empty list rather than an error, so a caller that expects arguments
    // fails on the size.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST_F(ScriptEditorManTest, ImportLandscapeFindsTheConverterAndPassesItsArgumentsIntact)
{
    TempDir dir;
    const std::filesystem::path game = dir.Path() / "game";
    std::filesystem::create_directories(game);
    TestRootStorage root(game.string());
    // Spaces and double quotes in the path would split or mangle an argument that was pasted into
    // a command line without proper quoting.
    const std::filesystem::path images = dir.Path() / "my \"odd\" images";
    std::filesystem::create_directories(images);
    const std::string image = (images / "land one.tga").string();
    const std::filesystem::path out = dir.Path() / "args.txt";

    // Listed in order of preference: the game folder before the Bin folder beside it, and in each
    // the .exe name before the plain one.
    const std::vector<std::filesystem::path> places = {game / "LandscapeTexConv.exe", game / "LandscapeTexConv",
                                                       dir.Path() / "Bin" / "LandscapeTexConv.exe",
                                                       dir.Path() / "Bin" / "LandscapeTexConv"};
    // Each place in turn, with the earlier ones gone.
    for (size_t i = places.size(); i-- > 0;)
    {
        SCOPED_TRACE(places[i].string());
        // The loop runs from the last place to the first and leaves the later copies standing. On
        // the final pass all four exist and the first must win, so both the lookup and its
        // precedence are tested.
        WriteStandInConverter(places[i], out);
        for (size_t j = 0; j < i; ++j)
            std::filesystem::remove(places[j]);
        // Otherwise the file from the previous pass could pass for this one's output.
        std::filesystem::remove(out);
        m_Hooks.m_Ops.clear();
        ASSERT_EQ(ScriptEditorMan::ImportLandscape(image.c_str()), S_OK);
        // The image is loaded by its bare file name through the tga root, so that root has to
        // point at the folder the image came from.
        EXPECT_EQ(m_Hooks.m_Ops, std::vector<std::string>({"image tga:/land one.tga"}));
        const std::vector<std::string> args = ReadArgumentLines(out); // there at once: the manager waited
        ASSERT_EQ(args.size(), 4u);
        EXPECT_EQ(std::filesystem::weakly_canonical(args[0]), std::filesystem::weakly_canonical(places[i]));
        EXPECT_EQ(args[1], "sam");
        EXPECT_EQ(std::filesystem::weakly_canonical(args[2]), std::filesystem::weakly_canonical(image));
        // The output name is the image path without its extension, with SpanArray appended
        // directly: "land one.tga" becomes "land oneSpanArray". Comparing canonical forms ignores
        // differences in spelling, and the weak variant also accepts a path that does not exist,
        // as here.
        EXPECT_EQ(std::filesystem::weakly_canonical(args[3]),
                  std::filesystem::weakly_canonical((images / "land oneSpanArray").string()));
    }
    for (const auto& place : places)
        std::filesystem::remove(place);
    // With all four copies removed the import must report the failed search and return an error.
    AssertCatcher catcher;
    EXPECT_TRUE(XFAILED(ScriptEditorMan::ImportLandscape(image.c_str())));
    EXPECT_TRUE(catcher.Saw("!\"couldn't find LandscapeTexConv.exe\""));
}
