// The grub entity and its state machine: the name, set-up from class values
// of a fixture grammar (health, jump values, the three avatars), the 501-byte
// record restored whole, the restore refreshing the poser and the equipment
// filter, the look direction, the transition table, interest, busy flag,
// tags, every state's operations, and two equal runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../Director/StoryTestSupport.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"

namespace
{
// A poser that records what the grub asks of it.
class GrubRecordingPoser : public BaseEntity, public GrubPoserLink
{
    QOR_DECLARE_TASK_CLASS(GrubRecordingPoser, XEntityClass)

public:
    // One text per recorded call, in call order. Tests clear it after set-up so that what follows
    // is the work of the step they look at.
    std::vector<std::string> m_Log;
    uint32_t m_uAnim = kGrubAnim_None;
    // One flag answers all three "done" questions of the grub, so setting it ends whichever
    // animation the current state waits for.
    bool m_bFinished = false;
    // -1 means that no Heal value has arrived, which tells a missing poke apart from a health of
    // 0.
    int32_t m_nHeal = -1;

    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t) override
    {
        if (uCode == PropertyCode::Heal)
            m_nHeal = rValue.GetInt32();
    }
    void SetAnimState(uint32_t uState) override
    {
        m_uAnim = uState;
        m_Log.push_back("anim " + std::to_string(uState));
    }
    uint32_t GetAnimState() const override { return m_uAnim; }
    bool IsAnimFinished() const override { return m_bFinished; }
    bool IsElectrocutedDone() const override { return m_bFinished; }
    bool IsBuriedRecoverDone() const override { return m_bFinished; }
    void ClearElectrocutedDone() override { m_Log.push_back("electrocuted cleared"); }
    void SetIdle(bool b) override { m_Log.push_back(b ? "idle" : "busy"); }
    void SetGravestone(bool b) override { m_Log.push_back(b ? "gravestone" : "no gravestone"); }
    void ClearGadgetDisplay() override { m_Log.push_back("gadget cleared"); }
    void RefreshDisplay() override { m_Log.push_back("refresh"); }
    void RequestScreenEffect(const char* psz, bool b) override { m_Log.push_back(std::string(b ? "+" : "-") + psz); }
    void PlaySound(const char* psz) override { m_Log.push_back(std::string("sound ") + psz); }
    bool Saw(const std::string& s) const
    {
        // Entries are compared whole, so looking for "anim 1" does not match a recorded "anim 18".
        for (const std::string& r : m_Log)
            if (r == s)
                return true;
        return false;
    }
};

// Lets a test switch the computer player's simulation on and off and supply the time that counts
// during it. The fixture installs the hooks on the task manager and takes them off before
// releasing it.
class GrubSimHooks : public TaskManHooks
{
public:
    bool m_bSimulating = false;
    uint32_t m_uSimTime = 0;
    bool IsSimulatingShot() override { return m_bSimulating; }
    uint32_t GetSimulationTime() override { return m_uSimTime; }
};

constexpr char kGrubWords[] = "Turn-Start Source Target Team Grub Phantom InPlay Blasted Hates Active On-Ground "
                              "Grub-Explosion-Push Gadget NullGadget Payload GrubDeathBlast C00 C01 C10 C11";

// Every class value 1 but those the tests read.
std::string GrubGrammar()
{
    std::string s = "Turn-Start |->";
    // The keywords with a special value mostly get numbers of their own, so a class value that
    // ended up in the wrong physics field would show. The remaining ones are given too, because
    // ComputeClassValues reports each keyword it cannot find.
    for (int32_t k = 0; k < GrubStats::kNumKinds; ++k)
    {
        const std::string name = GrubStats::GetKeyword(k);
        const char* pszValue = "1";
        if (name == "Mass")
            pszValue = "2";
        else if (name == "JumpX")
            pszValue = "3";
        else if (name == "JumpY")
            pszValue = "4";
        else if (name == "BackflipX")
            pszValue = "5";
        else if (name == "BackflipY")
            pszValue = "6";
        else if (name == "Max-Walkable-Slope")
            pszValue = "60";
        else if (name == "DefaultHealthMultiplier")
            pszValue = "1.5";
        else if (name == "CollisionBoxWidth")
            pszValue = "5";
        else if (name == "CollisionBoxHeight")
            pszValue = "8";
        else if (name == "Elasticity")
            pszValue = "0.25";
        else if (name == "Friction")
            pszValue = "0.5";
        else if (name == "UnderwaterFriction")
            pszValue = "0.375";
        else if (name == "MinWaterDislodgeFlow")
            pszValue = "0.125";
        else if (name == "WaterFlowCoefficient")
            pszValue = "7";
        else if (name == "PushWaterCoefficient")
            pszValue = "0.75";
        else if (name == "WaterPushForceCap")
            pszValue = "0.875";
        else if (name == "MinImpactDamageVelocity")
            pszValue = "9";
        s += " " + name + " " + pszValue;
    }
    return s + " ;\n";
}

void SetGrubOption(const char* pszPath, const char* pszText)
{
    // The option node is created when missing, so tests may set options that have no default. A
    // failed ASSERT leaves just this helper, not the test that called it.
    Script::Datum* pDatum = GameOptions::GetRoot()->FindOrCreate(pszPath);
    ASSERT_NE(pDatum, nullptr) << pszPath;
    ASSERT_EQ(pDatum->SetValueText(pszText), S_OK) << pszPath;
}

void SetGrubNumber(const char* pszPath, const char* pszNumber)
{
    Script::Token value;
    // The text is stored as a float token, where SetGrubOption stores plain text.
    value.AssignText(pszNumber, Script::kToken_Float);
    ASSERT_EQ(GameOptions::GetRoot()->SetChildValue(pszPath, value), S_OK) << pszPath;
}

const std::string g_GrubGrammar = GrubGrammar();
} // namespace

QOR_IMPLEMENT_TASK_CLASS(GrubRecordingPoser, BaseEntity, XEntityClass, nullptr, &g_GameUnit)

namespace
{
// Two teams of two grubs (health 67 and 66 for the first team's grubs), one
// alliance per team, the second team played by the computer; a physics
// world, the story system, the class values and a clock.
struct GrubFixture : ::testing::Test
{
    void SetUp() override
    {
        // The physics world is made first and dropped last in TearDown, so it outlives the grubs
        // and their avatars.
        m_pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
        MatchSpec::ResetForTests();
        MatchSpecBuild::Fill(2, 2, 1, 6, false);
        for (uint32_t t = 0; t < 2; ++t)
        {
            MatchSpec::SetRoundTeamNumGrubs(0, t, 2);
            for (uint32_t u = 0; u < 2; ++u)
            {
                MatchSpec::SetTeamGrubClass(t, u, ("C" + std::to_string(t) + std::to_string(u)).c_str());
                // The first team's healths are picked by unit: 67 gives a fraction when multiplied
                // by 1.5, 66 does not. Unit 0 leaves a gravestone and unit 1 does not, which the
                // tag test depends on.
                MatchSpec::SetRoundGrubHealth(0, t, u, u == 0 ? 67 : 66);
                MatchSpec::SetRoundGrubLeavesGravestone(0, t, u, u == 0);
            }
        }
        // An empty character name makes the team a human one, and a name makes it a computer team.
        // This decides whether a grub reads its interest from the "Human" or the "AI" node.
        MatchSpec::SetTeamCpuCharacter(0, "");
        MatchSpec::SetTeamCpuCharacter(1, "Bot");
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        if (Property::g_Mode != Property::kMode_Logical)
            Property::SetMode(Property::kMode_Logical);
        // The options tree must exist before the helpers below write to its root, and before a
        // grub reads it in Setup.
        GameOptions::Init();
        SetGrubNumber("WaterJumpStrengthMod", "2.0");
        SetGrubNumber("WaterJumpStrengthFade", "0.5");
        // "GrubInterest." has 13 characters, so character 13 is the "A" of "AI" or the "H" of
        // "Human". The state names come from single-bit masks, 1u << i, and each of them gets
        // "High" for the computer and "Low" for the human.
        for (const char* pszNode : {"GrubInterest.AI.", "GrubInterest.Human."})
            for (uint32_t i = 0; i < kNumGrubStates; ++i)
                SetGrubOption((std::string(pszNode) + Grub::GetStateName(1u << i)).c_str(),
                              pszNode[13] == 'A' ? "High" : "Low");
        // These two sub-state entries exist for the human node alone. The interest test relies on
        // "WaterPush" being absent from the computer's node.
        SetGrubOption("GrubInterest.Human.Current", "Medium");
        SetGrubOption("GrubInterest.Human.WaterPush", "VeryLow");
        m_pStory = std::make_unique<StoryTest::System>(kGrubWords, g_GrubGrammar.c_str());
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_Hooks);
        m_pActivities = QorNewTask<ActivityMan>();
        m_pActivities->AddRef();
        m_pActivities->Initialise();
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
        // The bodies start at y = 300, so a level of -1000 keeps them clear of the water until a
        // test raises it.
        m_pTurn->SetWaterLevel(-1000.0f);
        m_pStats = QorNewTask<GrubStats>();
        m_pStats->AddRef();
        m_pStats->SetupForMatch();
    }
    void TearDown() override
    {
        // Grubs and posers go first, because a grub still uses the statistics, activities and
        // options when it is destroyed or leaves play. The services follow, and the world goes
        // last.
        for (Grub* p : m_Grubs)
            p->Release();
        for (GrubRecordingPoser* p : m_Posers)
            p->Release();
        m_Grubs.clear();
        m_Posers.clear();
        m_pStats->Release();
        m_pTurn->Release();
        m_pActivities->Release();
        // The hooks are a member of the fixture and would be gone before a later user of the task
        // manager, so the pointer is taken back.
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pStory.reset();
        GameOptions::Term();
        MatchSpec::ResetForTests();
        m_pWorld.reset();
    }

    // A grub set up as the grub manager sets one up, with a recording poser.
    Grub* Make(int32_t nTeam, int32_t nUnit, const char* pszName = "Grub")
    {
        Grub* pGrub = QorNewTask<Grub>();
        pGrub->AddRef();
        GrubRecordingPoser* pPoser = QorNewTask<GrubRecordingPoser>();
        pPoser->AddRef();
        // The poser is attached before Setup, since Setup already sends it the grub's health;
        // attached later, it would miss that value.
        pGrub->AttachPoser(pPoser);
        pGrub->Initialise();
        // Two grubs per team give index = team x 2 + unit, so team 1, unit 0 is grub 2. Nothing is
        // checked here, and one test passes team 8 on purpose to get index 16.
        pGrub->Setup(nTeam * 2 + nUnit, nTeam, nUnit, pszName);
        // The two lists run in parallel, and Poser pairs them by position. The tests that release
        // a grub themselves erase it from m_Grubs and so break the pairing; they must not call
        // Poser afterwards.
        m_Grubs.push_back(pGrub);
        m_Posers.push_back(pPoser);
        return pGrub;
    }
    GrubRecordingPoser& Poser(const Grub* pGrub)
    {
        for (size_t i = 0; i < m_Grubs.size(); ++i)
            if (m_Grubs[i] == pGrub)
                return *m_Posers[i];
        // An unknown grub gets the first poser, which needs at least one Make beforehand.
        return *m_Posers.front();
    }
    const ActivityMan::Activity* Activity(const Grub* pGrub) const
    {
        const ActivityMan::Data& d = m_pActivities->GetData();
        // The entry is found by the grub's key. Null means that the grub has no activity; the
        // tests dereference the result directly, so they call this for grubs made by Make.
        for (uint32_t i = 0; i < d.NumActivities; ++i)
            if (int32_t(d.Activities[i].Key) == pGrub->GetActivityKey())
                return &d.Activities[i];
        return nullptr;
    }
    void SetClock(uint32_t uMs)
    {
        // The game clock and the simulation clock are set together, so a test sees the same time
        // whether or not the simulation is switched on.
        m_pTaskMan->SetGameClock(uMs);
        m_Hooks.m_uSimTime = uMs;
    }
    std::vector<uint8_t> Bytes(Grub* pGrub)
    {
        std::vector<uint8_t> bytes(pGrub->GetDataSize());
        EXPECT_EQ(pGrub->SaveData(bytes.data()), bytes.size());
        return bytes;
    }
    // The categories the postmaster gives an avatar with these tags.
    std::vector<uint32_t> Categories(const char* pszTags, const char* pszWeaponTags)
    {
        // The postmaster classifies a throw-away avatar and the result is copied before the probe
        // is destroyed. Comparing against this keeps the tests free of fixed category numbers,
        // which would change with the postmaster's rules.
        AvatarHandle probe;
        probe.Create(kAS_Circle, -1);
        Postmaster::ClassifyAvatar(pszTags, probe);
        if (pszWeaponTags)
            Postmaster::ClassifyAvatarForWeapons(probe, pszWeaponTags);
        const PhysicsWork& w = probe.GetWork();
        std::vector<uint32_t> v(w.m_auCategories, w.m_auCategories + kPMSensorsMax);
        probe.Destroy();
        return v;
    }
    static std::vector<uint32_t> Categories(const Grub* pGrub)
    {
        const PhysicsWork& w = const_cast<Grub*>(pGrub)->GetAvatar().GetWork();
        return std::vector<uint32_t>(w.m_auCategories, w.m_auCategories + kPMSensorsMax);
    }

    std::unique_ptr<PhysStepWorld> m_pWorld;
    std::unique_ptr<StoryTest::System> m_pStory;
    GrubSimHooks m_Hooks;
    TaskMan* m_pTaskMan = nullptr;
    ActivityMan* m_pActivities = nullptr;
    BaseTurnStats* m_pTurn = nullptr;
    GrubStats* m_pStats = nullptr;
    std::vector<Grub*> m_Grubs;
    std::vector<GrubRecordingPoser*> m_Posers;
};
} // namespace

TEST_F(GrubFixture, NameIsTheCustomNameOnlyWithItsFlag)
{
    Grub* pGrub = Make(0, 0, "Entity");
    EXPECT_EQ(pGrub->GetName(), "Entity");
    pGrub->SetCustomName("Custom");
    EXPECT_EQ(pGrub->GetName(), "Custom");
    // The flag decides, not the text: an empty custom name still replaces the entity name, and
    // only ClearCustomName brings "Entity" back.
    pGrub->SetCustomName("");
    EXPECT_EQ(pGrub->GetName(), "");
    pGrub->ClearCustomName();
    EXPECT_EQ(pGrub->GetName(), "Entity");
}

TEST_F(GrubFixture, SetUpFromClassValues)
{
    struct Case
    {
        int32_t nUnit;
        int32_t nHealth; // 1.5 x the round's health, rounded up
    };
    // 67 x 1.5 = 100.5 is rounded up to 101, while 66 x 1.5 = 99 is exact and stays. Truncation
    // would give 100 for the first.
    for (const Case& c : {Case{0, 101}, Case{1, 99}})
    {
        Grub* pGrub = Make(0, c.nUnit);
        EXPECT_EQ(pGrub->GetHealth(), c.nHealth) << c.nUnit;
        EXPECT_EQ(Poser(pGrub).m_nHeal, c.nHealth);
        // The forward x is JumpX 3 x 2 x 0.033 = 0.198. The four jump values 3, 4, 5 and 6 differ,
        // so a mixed-up axis or jump would fail.
        EXPECT_FLOAT_EQ(pGrub->GetForwardJumpImpulse().x, 3.0f * 2.0f * 0.033f);
        EXPECT_FLOAT_EQ(pGrub->GetForwardJumpImpulse().y, 4.0f * 2.0f * 0.033f);
        EXPECT_FLOAT_EQ(pGrub->GetBackflipImpulse().x, 5.0f * 2.0f * 0.033f);
        EXPECT_FLOAT_EQ(pGrub->GetBackflipImpulse().y, 6.0f * 2.0f * 0.033f);
        // The class value is 60 degrees and what is stored is its cosine, 0.5. The tolerance
        // covers the conversion.
        EXPECT_NEAR(pGrub->GetWalkableSlopeCos(), 0.5f, 1e-3f);
        EXPECT_EQ(pGrub->GetGrubIndex(), c.nUnit);
        EXPECT_EQ(pGrub->GetTeamIndex(), 0);
        EXPECT_EQ(pGrub->GetPendingEquipment(), 61);
        EXPECT_TRUE(pGrub->IsInState(kGrubState_Stable));
    }
}

TEST_F(GrubFixture, TheThreeAvatars)
{
    Grub* pGrub = Make(0, 0);
    struct Case
    {
        const AvatarHandle* pAvatar;
        uint32_t uShape;
        float fRadius;
        const char* pszSensor;
        uint32_t uMaskA, uMaskB;
        bool bEnabled;
    };
    const Grub::Data& d = pGrub->GetData();
    // The two circles are enabled by Setup and the body is not. The body's mask A is 0xFFF without
    // the bits 0x84, that is 0xF7B; the circles have an empty mask A and use mask B instead.
    for (const Case& c : {Case{&d.m_InteractionAvatar, kAS_Circle, 15.0f, "GrubInteractionSensor", 0u, 0x1Fu, true},
                          Case{&d.m_NoCrateAvatar, kAS_Circle, 15.0f, "TriggerSensor", 0u, 0x0Fu, true},
                          Case{&pGrub->GetAvatar(), kAS_Box, 0.0f, "GrubSensor", 0xFFFu & ~0x84u, 0u, false}})
    {
        ASSERT_TRUE(c.pAvatar->IsValid()) << c.pszSensor;
        const PhysicsAvatar& a = c.pAvatar->GetAvatar();
        const PhysicsWork& w = c.pAvatar->GetWork();
        EXPECT_EQ(a.GetShape(), c.uShape) << c.pszSensor;
        // A radius of 0 in the table marks the box, for which the radius is not compared.
        if (c.fRadius > 0.0f)
        {
            EXPECT_EQ(a.m_fRadius, c.fRadius) << c.pszSensor;
        }
        EXPECT_EQ(uint32_t(w.m_nSensor), Postmaster_GetSensorId(c.pszSensor));
        EXPECT_EQ(w.m_uMaskA, c.uMaskA) << c.pszSensor;
        EXPECT_EQ(w.m_uMaskB, c.uMaskB) << c.pszSensor;
        EXPECT_EQ(c.pAvatar->IsEnabled(), c.bEnabled) << c.pszSensor;
        EXPECT_TRUE(a.m_uFlags & kAF_Flag2) << c.pszSensor;
    }
    EXPECT_EQ(d.m_InteractionAvatar.GetWork().m_auCategories[Postmaster_GetSensorId("TriggerSensor")],
              Categories("<GrubInteractionSensor>", nullptr)[Postmaster_GetSensorId("TriggerSensor")]);
    // The body: class values and the tags of the first alliance.
    const PhysicsAvatar& body = pGrub->GetAvatar().GetAvatar();
    const PhysicsWork& w = pGrub->GetAvatar().GetWork();
    // The class width and height go into the half extents unchanged, so the box is 10 by 16 in
    // full size.
    EXPECT_EQ(body.m_vHalfExtents.x, 5.0f);
    EXPECT_EQ(body.m_vHalfExtents.y, 8.0f);
    EXPECT_EQ(body.m_fMass, 2.0f);
    EXPECT_EQ(body.m_fElasticity, 0.25f);
    EXPECT_EQ(body.m_fFriction, 0.5f);
    EXPECT_EQ(body.m_vPos.x, 384.0f);
    EXPECT_EQ(body.m_vPos.y, 300.0f);
    // These five expected values are the distinct water numbers of the grammar. In order they come
    // from MinWaterDislodgeFlow, WaterFlowCoefficient, PushWaterCoefficient, UnderwaterFriction
    // and WaterPushForceCap.
    EXPECT_EQ(w.m_fWaterThreshold, 0.125f);
    EXPECT_EQ(w.m_fWaterMassFactor, 7.0f);
    EXPECT_EQ(w.m_fWaterQueryFactor, 0.75f);
    EXPECT_EQ(w.m_fWaterDrag, 0.375f);
    EXPECT_EQ(w.m_fWaterCap, 0.875f);
    // The drag and the rest threshold match no number in the grammar, so they are constants of the
    // set-up and not class values.
    EXPECT_EQ(w.m_fDrag, 0.99f);
    EXPECT_EQ(w.m_fRestThreshold, 0.003f);
    // The alliance tag counts from 1: team 0 gets "<Alliance1>" and team 1 gets "<Alliance2>".
    EXPECT_EQ(Categories(pGrub), Categories("<Alliance1> <Grub>", nullptr));
    EXPECT_EQ(Categories(Make(1, 0)), Categories("<Alliance2> <Grub>", nullptr));
}

// A grub set up for an index whose link an earlier grub still holds takes
// the link over; the earlier grub going away leaves it in place.
TEST_F(GrubFixture, TheInputLinkBelongsToTheLastGrubOfItsIndex)
{
    Grub* pFirst = Make(0, 0);
    EXPECT_TRUE(LogicalGuiInput::IsLinkDefined("Grub", 0));
    Grub* pSecond = Make(0, 0);
    // The grub leaves the list before it is released by hand, or TearDown would release it a
    // second time. Its poser stays in m_Posers, whose reference is separate.
    m_Grubs.erase(m_Grubs.begin());
    pFirst->Release();
    // The first grub no longer owns the link, so its destruction must not take it down. Only the
    // release of the second grub, the owner, removes it.
    EXPECT_TRUE(LogicalGuiInput::IsLinkDefined("Grub", 0));
    m_Grubs.erase(m_Grubs.begin());
    pSecond->Release();
    EXPECT_FALSE(LogicalGuiInput::IsLinkDefined("Grub", 0));
}

// Taking over the link of an earlier grub that is still active takes that
// grub's entry off the input channel: it would go on calling the earlier
// grub, after it is gone too, since only the link's owner cleans up.
TEST_F(GrubFixture, TakingOverAnActiveGrubsLinkTakesItsEntryOffTheChannel)
{
    // Links and attachments are static state shared by the tests of this program, so the test
    // starts and ends with an empty table.
    LogicalGuiInput::Reset();
    Grub* pFirst = Make(0, 0);
    pFirst->SetActive(true);
    ASSERT_TRUE(LogicalGuiInput::IsAttached(Grub::kInputLinkName, Grub::kInputChannel, 0));
    // The focus event makes the grub's input record enabled. Without this step the later check
    // that the record was cleared would pass without proving anything.
    LogicalGuiInput::DispatchToChannel(Grub::kInputChannel, PropertyInputEvent{kInputEvent_FocusGained, 0, 0.0f},
                                       LogicalGuiInput::kNoUser);
    ASSERT_TRUE(pFirst->GetData().m_Input.IsEnabled());
    Make(0, 0);
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(Grub::kInputChannel), 0u);
    // The earlier grub had its detach event: its input record is cleared.
    EXPECT_FALSE(pFirst->GetData().m_Input.IsEnabled());
    m_Grubs.erase(m_Grubs.begin());
    pFirst->Release();
    // With the first grub destroyed and its entry gone, no receiver is left and Dispatch reports
    // false. A leftover entry would be called with a dead object here.
    EXPECT_FALSE(LogicalGuiInput::Dispatch(PropertyInputEvent{kInputEvent_LevelPositive, 3, 1.0f},
                                           LogicalGuiInput::kNoUser));
    LogicalGuiInput::Reset();
}

// A grub of an index outside the round's has no owner slot, so it could
// not take a link down when it goes: it defines none and attaches nothing,
// rather than leave a link that calls it once it is gone.
TEST_F(GrubFixture, AGrubOutsideTheRoundsIndicesDefinesNoInputLink)
{
    LogicalGuiInput::Reset();
    // 8 x 2 + 0 = 16, while the round's four grubs have the indices 0 to 3.
    Grub* pGrub = Make(8, 0);
    ASSERT_EQ(pGrub->GetGrubIndex(), 16);
    // For a grub of the round this call attaches the link to the channel. Here the link count must
    // stay at 0.
    pGrub->SetActive(true);
    EXPECT_FALSE(LogicalGuiInput::IsLinkDefined(Grub::kInputLinkName, 16));
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(Grub::kInputChannel), 0u);
    pGrub->SetActive(false);
    LogicalGuiInput::Reset();
}

TEST_F(GrubFixture, TheNoCrateRadiusIsAnOption)
{
    // The option is set before Make because the avatar is built during Setup. Without the option
    // the radius is 15, as the avatar test expects.
    SetGrubNumber("GrubNoCrateRadius", "20.0");
    Grub* pGrub = Make(0, 0);
    EXPECT_EQ(pGrub->GetData().m_NoCrateAvatar.GetAvatar().m_fRadius, 20.0f);
}

TEST_F(GrubFixture, SaveThenLoadRestoresEveryField)
{
    Grub* pGrub = Make(0, 0);
    Grub* pOther = Make(1, 0);
    Grub::Data& d = pGrub->GetData();
    // The record is filled with values that differ from those after Setup, covering plain numbers,
    // a story id, avatar handles with countdowns, input state and the state machine. A field left
    // out of the save would then be noticed.
    d.m_PoisonStory = m_pStory->Story("Grub");
    d.m_Interactions[0] = GrubInteraction{pGrub->GetData().m_InteractionAvatar, pOther->GetAvatar(), 7};
    d.m_Interactions[1] = GrubInteraction{pGrub->GetData().m_InteractionAvatar, pOther->GetData().m_NoCrateAvatar, 3};
    d.m_InteractionCount = 2;
    d.m_FlagsC = 0xA5;
    d.m_ShockTotal = 12.5f;
    d.m_HatedGrub = 2;
    d.m_Input.SetPositive(1, 1.0f);
    pGrub->SetHealth(55);
    pGrub->SetPendingDamage(4, true);
    pGrub->ChangeState(kGrubState_Blasted);
    const std::vector<uint8_t> saved = Bytes(pGrub);
    // The size is asserted because LoadData reads the buffer without being told its length.
    ASSERT_EQ(saved.size(), 501u);

    // The id is kept aside, since the field is overwritten next and must come back with this same
    // number.
    const StoryId held = d.m_PoisonStory;
    d.m_PoisonStory = ~0u;
    d.m_InteractionCount = 0;
    d.m_Interactions[0].m_nCountdown = 0;
    d.m_FlagsC = 0;
    d.m_ShockTotal = 0.0f;
    d.m_Input.Reset();
    pGrub->SetHealth(1);
    pGrub->ChangeState(kGrubState_Stable);
    // The changes must show in the bytes first; otherwise the equality after LoadData would hold
    // even if it did nothing.
    EXPECT_NE(Bytes(pGrub), saved);

    EXPECT_EQ(pGrub->LoadData(saved.data()), 501u);
    EXPECT_EQ(Bytes(pGrub), saved);
    EXPECT_EQ(d.m_PoisonStory, held);
    EXPECT_TRUE(pGrub->HasPoisonStory());
    EXPECT_EQ(d.m_InteractionCount, 2u);
    EXPECT_EQ(d.m_Interactions[0].m_nCountdown, 7);
    EXPECT_TRUE(d.m_Interactions[1].m_Second.IsValid());
    EXPECT_EQ(pGrub->GetHealth(), 55);
    EXPECT_EQ(pGrub->GetPendingDamage(true), 4);
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Blasted));
    EXPECT_TRUE(d.m_Input.GetState(1).IsPositive());
}

TEST_F(GrubFixture, BothBlocksAreSimulationRanges)
{
    Grub* pGrub = Make(0, 0);
    // The list of registered ranges is filled per mode. After the switch to simulation it holds
    // just what this grub registers, and the exact comparison of the two sizes depends on that.
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    pGrub->RegisterProperties();
    std::vector<size_t> sizes;
    // The size of a range is the distance from its head to its tail in bytes. The two address
    // checks below then place the poison story and the health inside registered ranges.
    for (uint32_t i = 0; i < Property::g_ItemCount; ++i)
        sizes.push_back(size_t(static_cast<const uint8_t*>(Property::g_ItemArray[i].m_Tail) -
                               static_cast<const uint8_t*>(Property::g_ItemArray[i].m_Head)));
    EXPECT_EQ(sizes, (std::vector<size_t>{40, 460}));
    EXPECT_TRUE(Property::IsRegistered(&pGrub->GetData().m_PoisonStory));
    EXPECT_TRUE(Property::IsRegistered(&pGrub->GetState().m_nHealth));
    // The mode ends at Logical, the one SetUp would otherwise have to set for the next test.
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Logical);
}

TEST_F(GrubFixture, PostLoadRefreshesThePoser)
{
    struct Case
    {
        uint32_t uState;
        bool bSimulating;
        const char* pszEffect; // null: no request
    };
    for (const Case& c :
         {Case{kGrubState_Surrendering, false, "+PostProcess:WindEffects"},
          Case{kGrubState_Stable, false, "-PostProcess:WindEffects"}, Case{kGrubState_Surrendering, true, nullptr}})
    {
        Grub* pGrub = Make(0, 0);
        // The state is written directly into the record, as a restore would leave it. ChangeState
        // would run the enter work and send poser calls of its own.
        pGrub->GetData().m_State = c.uState;
        pGrub->SetHealth(42);
        GrubRecordingPoser& poser = Poser(pGrub);
        // Make has already logged calls and sent a health, so both are cleared to see PostLoad
        // alone.
        poser.m_Log.clear();
        poser.m_nHeal = -1;
        m_Hooks.m_bSimulating = c.bSimulating;
        pGrub->PostLoad();
        m_Hooks.m_bSimulating = false;
        // During a simulation the poser gets neither the health nor the wind effect, just the
        // refresh, so the log holds exactly one entry. Otherwise the effect is switched on for a
        // surrendering grub and off for a stable one.
        EXPECT_EQ(poser.m_nHeal, c.bSimulating ? -1 : 42);
        EXPECT_TRUE(poser.Saw("refresh"));
        if (c.pszEffect)
        {
            EXPECT_TRUE(poser.Saw(c.pszEffect)) << c.pszEffect;
        }
        else
            EXPECT_EQ(poser.m_Log.size(), 1u);
    }
}

// The equipment filter is outside the snapshot: restoring a grub that was
// in the air recomputes its hold rules instead of clearing them.
TEST_F(GrubFixture, PostLoadRecomputesTheEquipmentFilterFromTheState)
{
    Grub* pGrub = Make(0, 0);
    for (uint32_t uState : {uint32_t(kGrubState_Jumping), uint32_t(kGrubState_Falling), uint32_t(kGrubState_Stable)})
    {
        pGrub->GetData().m_State = uState;
        // This puts the filter in the state it has when no rule applies, so a restored record in
        // the air would find nothing forbidden until PostLoad works it out again. The same grub
        // then goes through both air states and ends at Stable, where the filter must stay
        // untouched.
        pGrub->GetEquipFilter().SetAll(EquipFilter::kState_NoOpinion);
        {
            // No equipment data here: every item reads as not holdable.
            AssertCatcher catcher;
            pGrub->PostLoad();
        }
        const uint32_t uExpected =
            uState == kGrubState_Stable ? EquipFilter::kState_NoOpinion : EquipFilter::kState_NotAllowed;
        for (int32_t i = 0; i < kEquip_Max; ++i)
            EXPECT_EQ(pGrub->GetEquipFilter().GetState(i), uExpected) << Grub::GetStateName(uState) << " " << i;
    }
}

TEST(GrubTest, LookDirectionStepsTowardsTheGroundNormal)
{
    struct Case
    {
        XVector2f vLook, vNormal, vExpected;
    };
    // (0, 1) towards (1, 0): the candidate (1/3, 2/3) is 0.471 away, so the
    // look moves 0.05 along the line; a candidate within 0.05 is taken.
    const float s = 0.05f / 1.41421356f;
    // The candidate is (normal + 2 x look) / 3. In the second case that is (0.33, 0.67), about
    // 0.014 from the look, so it is taken as it is. In the first case the step is 0.05 / sqrt(2) =
    // 0.035 on each axis, and the result is not scaled back to length 1.
    for (const Case& c : {Case{{0.0f, 1.0f}, {1.0f, 0.0f}, {s, 1.0f - s}},
                          Case{{0.34f, 0.66f}, {0.31f, 0.69f}, {(0.31f + 0.68f) / 3.0f, (0.69f + 1.32f) / 3.0f}},
                          Case{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}})
    {
        const XVector2f v = Grub::StepLookDirection(c.vLook, c.vNormal);
        EXPECT_NEAR(v.x, c.vExpected.x, 1e-6f);
        EXPECT_NEAR(v.y, c.vExpected.y, 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// The state machine

TEST_F(GrubFixture, TheTransitionTableChangesOnlyDeadBlasted)
{
    Make(0, 0);
    for (uint32_t uFrom = 0; uFrom < kNumGrubStates; ++uFrom)
        for (uint32_t uTo = 0; uTo < kNumGrubStates; ++uTo)
        {
            // The table is indexed by bit number, while its result is a state mask, so the plain
            // entry for uTo is 1u << uTo. The one exception keeps a dead grub dead when it is
            // blasted.
            const GrubTransition& r = Grub::GetTransition(uFrom, uTo);
            const bool bDeadBlasted = (1u << uFrom) == kGrubState_Dead && (1u << uTo) == kGrubState_Blasted;
            EXPECT_EQ(r.m_uResult, bDeadBlasted ? uint32_t(kGrubState_Dead) : 1u << uTo) << uFrom << " " << uTo;
            EXPECT_EQ(r.m_pfnTransition, nullptr);
        }
}

TEST_F(GrubFixture, RequestingTheCurrentStateRunsNothing)
{
    struct Case
    {
        uint32_t uFirst, uRequest, uExpected;
    };
    // In the second case the table turns the request for Blasted into Dead, which is already the
    // current state. The comparison has to be made on the result of the table, not on the request,
    // or the dead grub would run its enter work again.
    for (const Case& c : {Case{kGrubState_Blasted, kGrubState_Blasted, kGrubState_Blasted},
                          Case{kGrubState_Dead, kGrubState_Blasted, kGrubState_Dead}})
    {
        Grub* pGrub = Make(0, 0);
        pGrub->SetInPlay(true, true);
        SetClock(1000);
        pGrub->ChangeState(c.uFirst);
        const uint32_t uSub = pGrub->GetSubState();
        const uint32_t uEntered = pGrub->GetData().m_StateEnteredAt;
        const uint32_t uTimer = pGrub->GetData().m_Timer;
        Poser(pGrub).m_Log.clear();
        // The clock moves on between the two calls, so entering the state again would show in the
        // entry time.
        SetClock(2000);
        // The return value is the state the grub was in when the call was made.
        EXPECT_EQ(pGrub->ChangeState(c.uRequest), c.uFirst);
        EXPECT_EQ(pGrub->GetCurrentState(), c.uExpected);
        EXPECT_EQ(pGrub->GetSubState(), uSub);
        EXPECT_EQ(pGrub->GetData().m_StateEnteredAt, uEntered);
        EXPECT_EQ(pGrub->GetData().m_Timer, uTimer);
        EXPECT_TRUE(Poser(pGrub).m_Log.empty());
    }
}

TEST_F(GrubFixture, TheSubStateIsResetBeforeEnter)
{
    struct Case
    {
        uint32_t uState, uSub;
    };
    // Entering Blasted sets sub-state 8 itself. A reset after the enter work would wipe that 8,
    // and no reset would leave the 5 in the other three states.
    for (const Case& c : {Case{kGrubState_Blasted, 8}, Case{kGrubState_Falling, 0}, Case{kGrubState_KnockedOut, 0},
                          Case{kGrubState_Turning, 0}})
    {
        Grub* pGrub = Make(0, 0);
        pGrub->SetSubState(5);
        AssertCatcher catcher; // no equipment data for the falling filter
        pGrub->ChangeState(c.uState);
        EXPECT_EQ(pGrub->GetSubState(), c.uSub) << Grub::GetStateName(c.uState);
    }
}

TEST_F(GrubFixture, InterestComesFromTheTeamsOptionsNode)
{
    // Names are matched without regard to case and run from None = 0 through VeryLow, Low, Medium,
    // High and VeryHigh to Max = 6. An unknown name also counts as 6.
    EXPECT_EQ(Grub::InterestFromName("veryhigh"), 5);
    EXPECT_EQ(Grub::InterestFromName("None"), 0);
    EXPECT_EQ(Grub::InterestFromName("Max"), 6);
    EXPECT_EQ(Grub::InterestFromName("Bogus"), 6);

    Grub* pHuman = Make(0, 0);
    Grub* pComputer = Make(1, 0);
    for (Grub* p : {pHuman, pComputer})
        p->SetInPlay(true, true);
    pHuman->ChangeState(kGrubState_Blasted);
    pComputer->ChangeState(kGrubState_Blasted);
    EXPECT_EQ(Activity(pHuman)->Value, 2);    // "Low"
    EXPECT_EQ(Activity(pComputer)->Value, 4); // "High"

    struct Case
    {
        uint32_t uSub;
        const char* pszOption; // set before, null: none
        const char* pszText;
        int32_t nValue;
        bool bAsserts;
    };
    // Sub-state 1 reads "Current" (Medium, 3) and sub-state 2 reads "WaterPush" (VeryLow, 1). The
    // sub-states 0 and 3 use the text of the state itself. Options set by one case stay in force
    // for the next, so the order of the cases matters.
    for (const Case& c : {Case{1, nullptr, nullptr, 3, false}, Case{2, nullptr, nullptr, 1, false},
                          Case{0, "GrubInterest.Human.Blasted", "veryhigh", 5, false},
                          Case{3, "GrubInterest.Human.Blasted", "Max", 6, false},
                          Case{0, "GrubInterest.Human.Blasted", "Unknown", 6, false}})
    {
        if (c.pszOption)
            SetGrubOption(c.pszOption, c.pszText);
        // The grub is first moved to another sub-state, so that the call under test is a real
        // change and works the interest out again with the option just set.
        pHuman->SetSubState(c.uSub == 0 ? 9 : 0);
        AssertCatcher catcher;
        pHuman->SetSubState(c.uSub);
        EXPECT_EQ(Activity(pHuman)->Value, c.nValue) << c.uSub << " " << (c.pszText ? c.pszText : "");
        EXPECT_EQ(catcher.Count(), 0u);
    }
    // The computer's node has no "WaterPush": reported, the state's own text.
    pComputer->SetSubState(0);
    AssertCatcher catcher;
    pComputer->SetSubState(2);
    EXPECT_TRUE(catcher.Saw("failed to find grub stable substate in GameOptions - GrubInterest"));
    // The missing entry is reported, and the value falls back to the "High" of the Blasted state.
    EXPECT_EQ(Activity(pComputer)->Value, 4);
}

TEST_F(GrubFixture, BusyInEveryStateButStableWalkingDeadAndKnockedOut)
{
    for (uint32_t i = 0; i < kNumGrubStates; ++i)
    {
        const uint32_t uState = 1u << i;
        Grub* pGrub = Make(0, 0);
        pGrub->SetInPlay(true, true);
        AssertCatcher catcher; // no equipment data for the jump and fall filters
        // The grub must come from a different state, since asking for the current one does
        // nothing. Stable is therefore reached by way of OnGadget and the others by way of Stable.
        pGrub->ChangeState(uState == kGrubState_Stable ? kGrubState_OnGadget : kGrubState_Stable);
        pGrub->ChangeState(uState);
        const bool bIdle =
            (uState & (kGrubState_Stable | kGrubState_Walking | kGrubState_Dead | kGrubState_KnockedOut)) != 0;
        EXPECT_EQ(Activity(pGrub)->Busy != 0, !bIdle) << Grub::GetStateName(uState);
    }
    // Out of play nothing is busy.
    Grub* pGrub = Make(0, 1);
    // Dying counts as busy in the loop above, so the 0 here comes from the grub being out of play.
    pGrub->ChangeState(kGrubState_Dying);
    EXPECT_EQ(Activity(pGrub)->Busy, 0);
}

TEST_F(GrubFixture, TagsFollowTheStateAndAlliance)
{
    struct Case
    {
        int32_t nTeam, nUnit;
        uint32_t uState;
        bool bGravestoneFlag;
        const char* pszTags; // null: the body is disabled instead
        const char* pszWeapon;
    };
    // A dead grub gets the gravestone tags when both its own flag and the round's setting for its
    // unit allow it. Unit 1 fails on the round and the fifth case on the flag, and then the body
    // is disabled. Resurrection gives back the normal alliance tags.
    for (const Case& c : {Case{0, 0, kGrubState_Stable, false, "<Alliance1> <Grub>", nullptr},
                          Case{1, 0, kGrubState_Stable, false, "<Alliance2> <Grub>", nullptr},
                          Case{0, 0, kGrubState_Dead, true, "<Gravestone>", "<Gravestone>"},
                          Case{0, 1, kGrubState_Dead, true, nullptr, nullptr}, // the round says no gravestone
                          Case{0, 0, kGrubState_Dead, false, nullptr, nullptr},
                          Case{0, 0, kGrubState_Surrendering, false, "<SurrenderingGrub>", nullptr},
                          Case{1, 0, kGrubState_Resurrection, false, "<Alliance2> <Grub>", nullptr}})
    {
        Grub* pGrub = Make(c.nTeam, c.nUnit);
        // Setup leaves the body disabled, so it is enabled first; the check that SetTags disabled
        // it would otherwise hold from the start.
        pGrub->GetAvatar().Enable();
        if (c.bGravestoneFlag)
            pGrub->GetData().m_FlagsD |= kGrubD_LeavesGravestoneTag;
        pGrub->GetData().m_State = c.uState;
        pGrub->SetTags();
        if (c.pszTags)
        {
            EXPECT_EQ(Categories(pGrub), Categories(c.pszTags, c.pszWeapon)) << c.pszTags;
            EXPECT_TRUE(pGrub->GetAvatar().IsEnabled());
        }
        else
            EXPECT_FALSE(pGrub->GetAvatar().IsEnabled());
    }
}

TEST_F(GrubFixture, StableSkidsInWaterThenIdles)
{
    struct Case
    {
        bool bSimulating;
        uint32_t uDelay;
    };
    // The delay before the grub idles is 1000 ms in the real game and 250 ms in the simulation.
    // From a clock of 100 the skid timer becomes 1100 or 350.
    for (const Case& c : {Case{false, 1000}, Case{true, 250}})
    {
        Grub* pGrub = Make(0, 0);
        GrubRecordingPoser& poser = Poser(pGrub);
        pGrub->SetInPlay(true, true);
        m_Hooks.m_bSimulating = c.bSimulating;
        SetClock(100);
        PhysicsAvatar& a = pGrub->GetAvatar().GetAvatar();
        a.m_uFlags |= kAF_InWater;
        a.m_vVel = {0.5f, 0.0f};
        pGrub->GetData().m_FlagsA |= kGrubA_OnWalkableGround;
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetData().m_Skidding, 1);
        // A positive x velocity turns the grub to facing 1.
        EXPECT_EQ(pGrub->GetFacing(), 1);
        // Animation and sound are sent outside the simulation alone, while the skid flag and the
        // facing change in both, because they belong to the game state.
        EXPECT_EQ(poser.Saw("anim 16") && poser.Saw("sound Fendle/Weapons/GrubSlide"), !c.bSimulating);
        a.m_vVel = {0.0f, 0.0f};
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetData().m_SkidTimer, 100 + c.uDelay);
        poser.m_Log.clear();
        // One millisecond before the timer nothing may change, and at the timer itself the wait is
        // over, so the comparison includes the end time.
        SetClock(99 + c.uDelay);
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetData().m_SkidTimer, 100 + c.uDelay);
        SetClock(100 + c.uDelay);
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetData().m_SkidTimer, 0u);
        // The flag is set in the simulation too, although no animation is sent there.
        EXPECT_TRUE(pGrub->TestB(kGrubB_IdlePosed));
        EXPECT_EQ(poser.Saw("anim 0"), !c.bSimulating);
        m_Hooks.m_bSimulating = false;
    }
}

TEST_F(GrubFixture, StableFallsWhenNothingHoldsIt)
{
    Grub* pGrub = Make(0, 0);
    pGrub->SetInPlay(true, true);
    // With this flag set, the speed decides whether the grub falls: 0.02 is still held and 0.04 is
    // not.
    pGrub->GetData().m_FlagsC |= kGrubC_MayFall;
    pGrub->GetAvatar().GetAvatar().m_vVel = {0.0f, -0.02f}; // below StableThresholdSpeed x 0.033
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Stable));
    pGrub->GetAvatar().GetAvatar().m_vVel = {0.0f, -0.04f};
    AssertCatcher catcher; // no equipment data for the fall filter
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Falling));
    EXPECT_TRUE(Poser(pGrub).Saw("anim 6"));
    // Touching anything ends the fall.
    pGrub->GetData().m_FlagsA |= kGrubA_InContact;
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Stable));
}

// Each state's timed operations, in and out of the computer player's
// simulation.
TEST_F(GrubFixture, TimedStates)
{
    struct Case
    {
        uint32_t uState;
        bool bSimulating;
        uint32_t uStillAt, uDoneAt; // clocks after entering at 1000
        uint32_t uThen;
        const char* pszEnterLog; // null: none expected
    };
    // Recovering ends once more than 5000 ms have passed, or 1250 ms in the simulation: at 6000 it
    // still holds and at 6001 it is over. Drowning ends at exactly 125 ms in both modes. Blasted
    // keeps its state and moves on to sub-state 9 after 34 ms.
    for (const Case& c : {Case{kGrubState_Recovering, false, 6000, 6001, kGrubState_Stable, "anim 12"},
                          Case{kGrubState_Recovering, true, 2250, 2251, kGrubState_Stable, nullptr},
                          Case{kGrubState_Blasted, false, 1033, 1034, kGrubState_Blasted, nullptr},
                          Case{kGrubState_Drowning, false, 1124, 1125, kGrubState_Dead, nullptr},
                          Case{kGrubState_Drowning, true, 1124, 1125, kGrubState_Dead, nullptr}})
    {
        Grub* pGrub = Make(0, 0);
        GrubRecordingPoser& poser = Poser(pGrub);
        pGrub->SetInPlay(true, true);
        m_Hooks.m_bSimulating = c.bSimulating;
        SetClock(1000);
        poser.m_Log.clear();
        pGrub->ChangeState(c.uState);
        // A null text is checked against an empty log in the simulation alone. Outside it, Blasted
        // and Drowning may log what they like.
        if (c.pszEnterLog)
        {
            EXPECT_TRUE(poser.Saw(c.pszEnterLog)) << c.pszEnterLog;
        }
        else if (c.bSimulating)
        {
            EXPECT_TRUE(poser.m_Log.empty());
        }
        SetClock(c.uStillAt);
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetCurrentState(), c.uState) << Grub::GetStateName(c.uState);
        SetClock(c.uDoneAt);
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetCurrentState(), c.uThen) << Grub::GetStateName(c.uState);
        if (c.uState == kGrubState_Blasted)
        {
            EXPECT_EQ(pGrub->GetSubState(), 9u);
            // Leaving the blast has to clear its timer, as the field is also used by other states
            // such as Turning.
            pGrub->ChangeState(kGrubState_Stable);
            EXPECT_EQ(pGrub->GetData().m_Timer, 0u);
        }
        if (c.uThen == kGrubState_Dead)
        {
            EXPECT_FALSE(pGrub->IsInPlay());
        }
        m_Hooks.m_bSimulating = false;
    }
    // A landing that ended a blast plays the other recovery.
    Grub* pGrub = Make(0, 0);
    // The flag picks animation 11 in place of 12 and is used up on entry, so the next recovery is
    // an ordinary one.
    pGrub->GetData().m_BlastRecovery = 1;
    pGrub->ChangeState(kGrubState_Recovering);
    EXPECT_TRUE(Poser(pGrub).Saw("anim 11"));
    EXPECT_EQ(pGrub->GetData().m_BlastRecovery, 0);
}

// The states that wait for the poser, and their enter and exit work.
TEST_F(GrubFixture, AnimatedStates)
{
    struct Case
    {
        uint32_t uState;
        const char* pszEnter;
        uint32_t uThen;      // after the animation
        const char* pszExit; // null: no check
    };
    // KnockedOut stays as it is when its animation is over and has to be ended from outside. The
    // other three move on by themselves, and leaving Electrocution puts the grub back to animation
    // 0.
    for (const Case& c : {Case{kGrubState_Electrocution, "anim 20", kGrubState_Stable, "anim 0"},
                          Case{kGrubState_Resurrection, "anim 19", kGrubState_Stable, nullptr},
                          Case{kGrubState_Dying, nullptr, kGrubState_Dead, nullptr},
                          Case{kGrubState_KnockedOut, "anim 15", kGrubState_KnockedOut, nullptr}})
    {
        Grub* pGrub = Make(0, 0);
        GrubRecordingPoser& poser = Poser(pGrub);
        pGrub->SetInPlay(true, true);
        pGrub->ChangeState(c.uState);
        if (c.pszEnter)
        {
            EXPECT_TRUE(poser.Saw(c.pszEnter)) << c.pszEnter;
        }
        // The poser still reports "not finished" here, so the update must leave the state alone.
        // Once the flag is set, the next update ends the wait.
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetCurrentState(), c.uState) << Grub::GetStateName(c.uState);
        poser.m_Log.clear();
        poser.m_bFinished = true;
        pGrub->UpdateState();
        EXPECT_EQ(pGrub->GetCurrentState(), c.uThen) << Grub::GetStateName(c.uState);
        if (c.pszExit)
        {
            EXPECT_TRUE(poser.Saw(c.pszExit)) << c.pszExit;
        }
    }
    Grub* pGrub = Make(0, 0);
    pGrub->ChangeState(kGrubState_Electrocution);
    EXPECT_TRUE(Poser(pGrub).Saw("electrocuted cleared"));
    pGrub->ChangeState(kGrubState_Resurrection);
    EXPECT_TRUE(Poser(pGrub).Saw("gadget cleared"));
    pGrub->ChangeState(kGrubState_KnockedOut);
    // Leaving Electrocution earlier also logs "anim 0", so the log is cleared to tie the next one
    // to leaving KnockedOut.
    Poser(pGrub).m_Log.clear();
    pGrub->ChangeState(kGrubState_Stable);
    EXPECT_TRUE(Poser(pGrub).Saw("anim 0"));
}

TEST_F(GrubFixture, DeadLeavesPlayAndRestoresMasksOnExit)
{
    Grub* pGrub = Make(0, 0);
    pGrub->SetInPlay(true, true);
    pGrub->GetData().m_FlagsD |= kGrubD_LeavesGravestoneTag;
    pGrub->ChangeState(kGrubState_Dead);
    EXPECT_FALSE(pGrub->IsInPlay());
    EXPECT_FALSE(pGrub->TestB(kGrubB_DirectorActor));
    EXPECT_TRUE(Poser(pGrub).Saw("gravestone"));
    // This is a reference to the live record, so the checks after the next ChangeState read the
    // new masks.
    const PhysicsWork& w = pGrub->GetAvatar().GetWork();
    // While dead the body keeps the single bit 0x10 in mask A. Leaving the state has to bring the
    // 0xF7B from Setup back, or a revived grub would go on ignoring most contacts.
    EXPECT_EQ(w.m_uMaskA, 0x10u);
    EXPECT_EQ(w.m_uMaskB, 0u);
    EXPECT_EQ(Categories(pGrub), Categories("<Gravestone>", "<Gravestone>"));
    pGrub->ChangeState(kGrubState_Stable);
    EXPECT_EQ(w.m_uMaskA, 0xFFFu & ~0x84u);
    EXPECT_EQ(w.m_uMaskB, 0u);
}

TEST_F(GrubFixture, SurrenderingDivesUntilTheWater)
{
    struct Speech : GrubSpeechHooks
    {
        std::vector<int32_t> m_Deaths;
        void OnGrubDeath(int32_t nGrub) override { m_Deaths.push_back(nGrub); }
    } speech;
    GrubSpeechHooks::Set(&speech);
    Grub* pGrub = Make(0, 1);
    GrubRecordingPoser& poser = Poser(pGrub);
    pGrub->SetInPlay(true, true);
    pGrub->ChangeState(kGrubState_Surrendering);
    // The hook object is local to the test and is taken off at once. The death is reported on
    // entering the state, so the later steps do not need it.
    GrubSpeechHooks::Set(nullptr);
    EXPECT_EQ(speech.m_Deaths, std::vector<int32_t>{1});
    EXPECT_TRUE(poser.Saw("anim 18"));
    EXPECT_TRUE(poser.Saw("+PostProcess:WindEffects"));
    // Entering replaces the class value 0.125 by -1 and gives the body an upward impulse of 15.
    EXPECT_EQ(pGrub->GetAvatar().GetWork().m_fWaterThreshold, -1.0f);
    EXPECT_EQ(pGrub->GetAvatar().GetAvatar().GetImpulse().y, 15.0f);
    EXPECT_EQ(Categories(pGrub), Categories("<SurrenderingGrub>", nullptr));
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Surrendering));
    // The world is not stepped here, so the body is still at y = 300. A level of 301 puts it under
    // water, and the next update ends the dive and switches the wind effect off again.
    m_pTurn->SetWaterLevel(301.0f);
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Dead));
    EXPECT_TRUE(poser.Saw("-PostProcess:WindEffects"));
}

TEST_F(GrubFixture, TurningFlipsTheFacingWhenItsTimeComes)
{
    Grub* pGrub = Make(0, 0);
    SetClock(500);
    pGrub->ChangeState(kGrubState_Turning);
    // The end time is set by hand to place it at a known clock. At 500 the grub is still turning,
    // and at exactly 600 the turn is done and the timer is cleared.
    pGrub->GetData().m_Timer = 600;
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Turning));
    SetClock(600);
    pGrub->UpdateState();
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Stable));
    EXPECT_EQ(pGrub->GetFacing(), 1);
    EXPECT_EQ(pGrub->GetData().m_Timer, 0u);
}

TEST_F(GrubFixture, ContactInformationByState)
{
    Grub* pGrub = Make(0, 0);
    pGrub->SetInPlay(true, true);
    // The record is found by the ident of the body's avatar and is rewritten by each
    // UpdateContactInfo, so one reference serves all the cases.
    const GrubContactRecord& r = g_aGrubContactRecords[pGrub->GetAvatar().GetIdent()];
    struct Case
    {
        uint32_t uState, uSub;
        float vx;
        uint32_t uKind, uFlags;
    };
    // The kind follows the state, with two finer choices. A jump gives 8 in sub-state 7 but 2 in
    // sub-state 3, and a slide gives 32 at a speed of 0.3 but 1 at 0.1. Sliding adds the flag 0x4
    // at both speeds.
    for (const Case& c : {Case{kGrubState_Stable, 0, 0.0f, 2, 0x2}, Case{kGrubState_Dying, 0, 0.0f, 2, 0x2},
                          Case{kGrubState_Walking, 0, 0.0f, 4, 0x2}, Case{kGrubState_Jumping, 7, 0.0f, 8, 0x2},
                          Case{kGrubState_Jumping, 3, 0.0f, 2, 0x2}, Case{kGrubState_Blasted, 8, 0.0f, 16, 0x2},
                          Case{kGrubState_Sliding, 0, 0.3f, 32, 0x6}, Case{kGrubState_Sliding, 0, 0.1f, 1, 0x6},
                          Case{kGrubState_Dead, 0, 0.0f, 1, 0x2}})
    {
        pGrub->GetData().m_State = c.uState;
        pGrub->GetData().m_SubState = c.uSub;
        // The last position is set to the current one, so no distance covered since the previous
        // update enters the result.
        pGrub->GetData().m_LastPosition = pGrub->GetAvatar().GetAvatar().m_vPos;
        pGrub->GetAvatar().GetAvatar().m_vVel = {c.vx, 0.0f};
        pGrub->UpdateContactInfo();
        EXPECT_EQ(r.uKind, c.uKind) << Grub::GetStateName(c.uState) << " " << c.uSub << " " << c.vx;
        EXPECT_EQ(r.uFlags, c.uFlags) << Grub::GetStateName(c.uState);
        // This is the grammar's MinImpactDamageVelocity.
        EXPECT_EQ(r.fClassValue, 9.0f);
        EXPECT_NEAR(r.fSlopeLimit, 0.5f, 1e-3f);
        EXPECT_EQ(r.uActive, 1);
        EXPECT_EQ(r.auRefreshed[0], 1);
    }
    // The three flags add the bits 0x1 and 0x20 and take away the 0x2 that was present in all the
    // cases above.
    pGrub->GetData().m_FlagsC |= kGrubC_ContactFlagA;
    pGrub->GetData().m_FlagsD |= kGrubD_Pushable;
    pGrub->GetData().m_FlagsE |= kGrubE_Supported;
    pGrub->GetAvatar().GetAvatar().m_vVel = {0.0f, 0.0f};
    pGrub->UpdateContactInfo();
    EXPECT_EQ(r.uFlags, 0x21u);
}

// Two grubs in two equal worlds, driven by the same steps, save the same
// bytes.
TEST_F(GrubFixture, EqualStepsGiveEqualBytes)
{
    // The run uses nothing that varies between calls: the clock advances by a fixed 33 ms, and
    // states and velocities follow from the step number. A new state is requested every 40 steps,
    // so the eighth request, at step 280, starts the list again.
    auto run = [this] {
        Grub* pGrub = Make(0, 0);
        pGrub->SetInPlay(true, true);
        pGrub->GetData().m_FlagsC |= kGrubC_MayFall;
        uint32_t uClock = 0;
        const uint32_t aStates[] = {kGrubState_Stable,  kGrubState_Blasted,    kGrubState_Recovering, kGrubState_Stable,
                                    kGrubState_Turning, kGrubState_KnockedOut, kGrubState_Stable};
        AssertCatcher catcher; // no equipment data for the fall filter
        for (uint32_t uStep = 0; uStep < 300; ++uStep)
        {
            uClock += 33;
            SetClock(uClock);
            if (uStep % 40 == 0)
                pGrub->ChangeState(aStates[(uStep / 40) % 7]);
            // The velocity is overwritten in each step. It reaches -0.04, which is fast enough to
            // make a stable grub fall, so the run also passes through states that are not in the
            // list.
            pGrub->GetAvatar().GetAvatar().m_vVel = {float(uStep % 7) * 0.01f, -float(uStep % 5) * 0.01f};
            pGrub->LogicalUpdate(uClock);
            m_pWorld->Step();
        }
        return Bytes(pGrub);
    };
    const std::vector<uint8_t> a = run();
    // The fixture is taken down and built again by hand, so that the second grub starts with the
    // same indices and handles as the first. The framework's own TearDown then finds the second
    // set-up and releases it once.
    TearDown();
    SetUp();
    const std::vector<uint8_t> b = run();
    ASSERT_EQ(a.size(), 501u);
    EXPECT_EQ(a, b);
}
