/*
 * Builds the surroundings in which the gadget manager can be tested without a real match. The
 * fixture writes item scripts into its own directory, creates a task manager and a gadget manager
 * over them, and takes everything down again with a check for leaked script datums. Scripted
 * gadgets follow a plan that asks for chains or deselection and write their calls to one static
 * log shared by all of them, while the recording hooks turn the manager's outgoing calls into
 * short text entries and answer its questions from plain fields. A test may adjust item entries
 * first, then calls Start, then Equip, then Step once per frame.
 */
#include "GadgetTestSupport.h"

#include <cstring>

#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
// Ids of their own, outside the kinds' range: the fixture serves the kinds
// with them, so the kinds' own classes can be registered beside them.
constexpr GUID GadgetClassIdA = {0x7C41D3F0, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
constexpr GUID GadgetClassIdB = {0x7C41D3F1, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
constexpr GUID GadgetClassIdC = {0x7C41D3F2, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
// Never registered: the kind served with it has no gadget.
constexpr GUID kNoClass = {0x7C41D3FF, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
} // namespace

// Log entries begin with the class name, so each kind needs a class of its own for
// "TestGadgetA.Equip" to be told from "TestGadgetB.Equip".
QOR_IMPLEMENT_TASK_CLASS(TestGadgetA, BaseGadget, XEntityClass, &GadgetClassIdA, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(TestGadgetB, BaseGadget, XEntityClass, &GadgetClassIdB, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(TestGadgetC, BaseGadget, XEntityClass, &GadgetClassIdC, &g_GameUnit)

std::vector<std::string> ScriptedGadget::s_Log;


namespace
{
// The input channel names the gadgets and helpers listen to, by index.
const char* const kChannels[] = {"Fire",         "AltFire",         "EquipPanel",   "AimUpDown",   "FuseNext",
                                 "FusePrev",     "FuseTime1",       "FuseTime2",    "FuseTime3",   "FuseTime4",
                                 "FuseTime5",    "TargetSelect",    "TargetDirection", "TargetCancel", "TargetLeftRight",
                                 "TargetUpDown", "TargetDeltaX",    "TargetDeltaY", "WalkLeftRight",
                                 "RotateCW"};

// A channel's number is its position in kChannels, so "Fire" is 0 and "EquipPanel" is 2;
// reordering the table renumbers the channels. Names must match exactly, and an unknown one gives
// -1.
int32_t FindTestChannel(const char* pszName)
{
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kChannels) / sizeof(kChannels[0])); ++i)
        if (std::strcmp(kChannels[i], pszName) == 0)
            return i;
    return -1;
}

// Process-wide preparation that GoogleTest runs once, before the first test, while the fixture's
// SetUp runs for every test.
class GadgetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The final 1 overwrites a value already present in the environment, so a developer's own
        // audio setting cannot change the run.
        setenv("SDL_AUDIODRIVER", "none", 1);
        // Classes are registered before the class manager is initialised; keep this order.
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        SetInputChannelFinder(&FindTestChannel);
    }
};
// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const g_pGadgetEnvironment = ::testing::AddGlobalTestEnvironment(new GadgetEnvironment);

std::string Args(int32_t a) { return std::to_string(a); }
// Flags passed to Args convert to int and appear as 0 or 1, so showing component 3 is logged as
// "Hud(3,1)".
std::string Args(int32_t a, int32_t b) { return std::to_string(a) + "," + std::to_string(b); }
} // namespace

const char kTestGadgetDefaults[] =
    "        StoryName = \"Test\";\n"
    "        DeploymentLimit = 1;\n"
    "        OnCompletion = \"Nothing\";\n"
    "        CanDeployWhileJumping = false;\n"
    "        CanDeployWhileWalking = false;\n"
    "        CanDeployWhileFallingFast = false;\n"
    "        DeploymentSound = \"Fendle/Weapons/Explosion\";\n"
    "        AutoSelectNextTurn = false;\n"
    "        StopDeploymentSound = false;\n"
    "        StopDeploymentSoundWithKeyOff = false;\n"
    "        StartReplayOnDeployment = false;\n"
    "        SuggestedReplayCam = \"Default\";\n"
    "        OnDeploymentGrubSays = \"Fire\";\n"
    "        OnNoDamageGrubSays = \"Miss\";\n"
    "        TargetHelper = { RequiresStrikeDirection = false; }\n"
    "        AimAngleHelper =\n        {\n            Style = \"Click\";\n            LoopStyle = \"None\";\n"
    "            Speed = 3.0;\n            UseFacing = true;\n            ShowReticle = false;\n"
    "            Wedges = { W = { Dir = \"MinToMax\"; Min = -90.0; Max = 90.0; Anim = \"Aim\"; } }\n        }\n";

// Recording hooks.
size_t RecordingHooks::Count(const std::string& prefix) const
{
    // Matches by prefix, so "GrubSelect" also counts "GrubSelectShown(1)". Include the bracket, as
    // in "GrubSelect(", to count one hook alone.
    size_t n = 0;
    for (const std::string& s : m_Log)
        if (s.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

size_t RecordingHooks::PresentationCalls() const
{
    // The names are prefixes of the entries written by the hooks below and must be kept in step
    // with them. No name is a prefix of another, so an entry is counted at most once. Entries
    // about game state, such as "TargetStored", "GrubPosition", "SelectGrub" or "Reequip", are
    // left out on purpose of the list; "ShowEquipped" is spelled out so that "Show(2)" does not
    // match.
    size_t n = 0;
    const char* const kNames[] = {"Hud", "Prompt", "ShowEquipped", "FuseShown", "GrubSelect", "Pose", "Gadget",
                                  "Effects", "Blend", "Rotation", "Look", "Camera", "Scene", "Speech", "Says",
                                  "Marker", "Tally", "Stats", "Ammo", "TurnFlag", "Retreat"};
    for (const std::string& s : m_Log)
        for (const char* pszName : kNames)
            if (s.compare(0, std::strlen(pszName), pszName) == 0)
                ++n;
    return n;
}

void RecordingHooks::SetHudComponent(int32_t Component, bool bShow) { Log("Hud(" + Args(Component, bShow) + ")"); }
void RecordingHooks::ShowPrompt(uint32_t Slot, bool bShow) { Log("Prompt(" + Args(static_cast<int32_t>(Slot), bShow) + ")"); }
void RecordingHooks::ShowEquippedItem(int32_t EquipID) { Log("ShowEquipped(" + Args(EquipID) + ")"); }
void RecordingHooks::ShowFuseTime(uint32_t FuseTime) { Log("FuseShown(" + Args(static_cast<int32_t>(FuseTime)) + ")"); }
void RecordingHooks::ShowGrubSelect(int32_t GrubIdent, bool bSelectable) { Log("GrubSelect(" + Args(GrubIdent, bSelectable) + ")"); }
void RecordingHooks::SetGrubSelectShown(bool bShown) { Log("GrubSelectShown(" + Args(bShown) + ")"); }
void RecordingHooks::ResetPose(int32_t GrubIdent) { Log("Pose(" + Args(GrubIdent) + ")"); }
void RecordingHooks::ShowGadget(int32_t GrubIdent, int32_t EquipID) { Log("Gadget(" + Args(GrubIdent, EquipID) + ")"); }
void RecordingHooks::StopHeldEffects(int32_t GrubIdent) { Log("EffectsOff(" + Args(GrubIdent) + ")"); }
void RecordingHooks::ShowHeldEffects(int32_t GrubIdent, int32_t EquipID) { Log("EffectsOn(" + Args(GrubIdent, EquipID) + ")"); }
// The blend value is not recorded, so tests can compare entries without depending on how a float
// is printed.
void RecordingHooks::SetAimBlend(int32_t GrubIdent, float fBlend) { Log("Blend(" + Args(GrubIdent) + ")"); }
void RecordingHooks::SetPoseRotation(int32_t GrubIdent, float x, float y, float z)
{
    // Only the turn about y is recorded, and only as zero or not: any non-zero angle is written as
    // "pi".
    Log("Rotation(" + Args(GrubIdent) + "," + (y == 0.0f ? "0" : "pi") + ")");
}
void RecordingHooks::ShowTargetLook(uint32_t Look, bool bShow) { Log("Look(" + Args(static_cast<int32_t>(Look), bShow) + ")"); }
bool RecordingHooks::GetLandscapeSize(float* pWidth, float* pHeight)
{
    *pWidth = m_LandscapeWidth;
    *pHeight = m_LandscapeHeight;
    // The sizes are written in either case; the return value alone says whether there is a
    // landscape.
    return m_bLandscape;
}
void RecordingHooks::SetTargetPosition(float x, float y)
{
    m_bTargetSet = true;
    m_TargetX = x;
    m_TargetY = y;
    Log("TargetStored");
}
void RecordingHooks::GetGrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    // A grub that was never placed is at the origin. Using find keeps the query from adding an
    // entry to the map.
    const auto it = m_GrubPositions.find(GrubIdent);
    *pX = it == m_GrubPositions.end() ? 0.0f : it->second.first;
    *pY = it == m_GrubPositions.end() ? 0.0f : it->second.second;
}
void RecordingHooks::SetGrubPosition(int32_t GrubIdent, float x, float y)
{
    m_GrubPositions[GrubIdent] = {x, y};
    Log("GrubPosition(" + Args(GrubIdent) + ")");
}
void RecordingHooks::SetGrubVisible(int32_t GrubIdent, bool bVisible)
{
    m_Hidden[GrubIdent] = !bVisible;
    Log(std::string(bVisible ? "Show(" : "Hide(") + Args(GrubIdent) + ")");
}
bool RecordingHooks::GetTargetPosition(float* pX, float* pY)
{
    // Until a target has been stored the caller's variables are left untouched, so the result must
    // be checked before they are used.
    if (m_bTargetSet)
    {
        *pX = m_TargetX;
        *pY = m_TargetY;
    }
    return m_bTargetSet;
}
void RecordingHooks::PlayScene(const char* pszScene, int32_t ActorGrubIdent)
{
    Log(std::string("Scene(") + pszScene + "," + Args(ActorGrubIdent) + ")");
}
void RecordingHooks::SetPendingSpeech(int32_t GrubIdent, const char* pszDeploy, const char* pszNoDamage)
{
    Log(std::string("Speech(") + pszDeploy + "," + pszNoDamage + ")");
}
void RecordingHooks::GrubSays(int32_t GrubIdent, const char* pszLine) { Log("Says(" + Args(GrubIdent) + "," + pszLine + ")"); }
void RecordingHooks::SetTurnFlag(uint32_t Flag, bool bSet)
{
    // A flag beyond the table is not stored, which protects the array, but the call is still
    // logged.
    if (Flag < kTurnFlag_Max)
        m_abTurnFlags[Flag] = bSet;
    Log("TurnFlag(" + Args(static_cast<int32_t>(Flag), bSet) + ")");
}
void RecordingHooks::SetRetreatTime(float fSeconds) { Log("Retreat"); }
// Four idents are set aside for each team: team 1, grub 2 gives 6. Idents are unique only for
// grubs 0 to 3, since team 0, grub 4 would equal team 1, grub 0. A negative team or grub gives -1.
int32_t RecordingHooks::GetGrubIdent(int32_t Team, int32_t Grub) { return Team < 0 || Grub < 0 ? -1 : Team * 4 + Grub; }
bool RecordingHooks::IsGrubAlive(int32_t Team, int32_t Slot) { return !m_Dead[GetGrubIdent(Team, Slot)]; }
void RecordingHooks::SubtractAmmo(int32_t Team, int32_t EquipID)
{
    // Counts how often ammo was taken for the item, not how much remains.
    ++m_Ammo[EquipID];
    Log("Ammo(" + Args(Team, EquipID) + ")");
}
void RecordingHooks::SurrenderTeam(int32_t Team) { Log("TeamSurrendered(" + Args(Team) + ")"); }
int32_t RecordingHooks::GetCurrentGrubIdent() { return GetGrubIdent(m_CurrentTeam, m_CurrentGrub); }
int32_t RecordingHooks::GetGrubFacing(int32_t GrubIdent)
{
    // A grub without a set facing faces 1.
    const auto it = m_Facing.find(GrubIdent);
    return it == m_Facing.end() ? 1 : it->second;
}
bool RecordingHooks::IsGrubKnockedOut(int32_t GrubIdent) { return m_KnockedOut[GrubIdent]; }
void RecordingHooks::SetGrubSurrender(int32_t GrubIdent, bool bSurrendered, bool bPending)
{
    Log("GrubSurrender(" + Args(GrubIdent) + "," + Args(bSurrendered, bPending) + ")");
}
void RecordingHooks::SetGrubSurrendering(int32_t GrubIdent) { Log("Surrendering(" + Args(GrubIdent) + ")"); }
void RecordingHooks::SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent)
{
    // The current grub moves too, so GetCurrentGrubIdent answers with the new one from here on.
    // The ident is worked out from team and slot there, not taken from the argument.
    m_CurrentTeam = Team;
    m_CurrentGrub = Slot;
    Log("SelectGrub(" + Args(Team, Slot) + ")");
}
void RecordingHooks::RequestReequip(int32_t GrubIdent, int32_t EquipID) { Log("Reequip(" + Args(GrubIdent, EquipID) + ")"); }
void RecordingHooks::CountUse(int32_t GrubIdent, int32_t EquipID) { Log("Tally(" + Args(GrubIdent, EquipID) + ")"); }
void RecordingHooks::AddStatsCounter(uint32_t Counter, uint32_t Value)
{
    Log("Stats(" + Args(static_cast<int32_t>(Counter), static_cast<int32_t>(Value)) + ")");
}
void RecordingHooks::AddReplayMarker(uint32_t Type, uint32_t Time, float x, float y, int32_t Camera)
{
    Log("Marker(" + Args(static_cast<int32_t>(Type), Camera) + ")");
}
bool RecordingHooks::FilterByPayload(uint32_t Time, bool* pFlags)
{
    // Returning true tells the caller that the flags were changed; only the first is cleared and
    // the others keep their values.
    if (!m_bPayloadForbidsWalk)
        return false;
    pFlags[0] = false;
    return true;
}

// Scripted gadgets.
void ScriptedGadget::Equip()
{
    // The base class goes first, so the plan's requests are made on a gadget that is already
    // equipped and are not overwritten by the base call.
    BaseGadget::Equip();
    s_Log.push_back(std::string(GetClass()->GetClassName()) + ".Equip");
    if (m_Plan.ChainOnEquip != kGadget_Max)
    {
        // A chain needs the item as well as the kind: kind B goes with item B, kind A with item A,
        // and any other kind with item C.
        EquipChained(m_Plan.ChainOnEquip, m_Plan.ChainOnEquip == kKindB ? kItemB : (m_Plan.ChainOnEquip == kKindA ? kItemA : kItemC));
        RequestChain();
    }
    if (m_Plan.bDeselectOnEquip)
        RequestDeselect();
    if (m_Plan.CycleTo != kGadget_Max)
    {
        // Writes the request straight into the gadget's state instead of calling EquipChained. It
        // comes last, so CycleTo wins over ChainOnEquip when both are set.
        m_Ld.m_ChainedGadgetID = m_Plan.CycleTo;
        m_Ld.m_Flags |= kFlag_Chain;
    }
}

void ScriptedGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    s_Log.push_back(std::string(GetClass()->GetClassName()) + ".Process");
    if (m_Plan.ChainOnProcess != kGadget_Max)
    {
        EquipChained(m_Plan.ChainOnProcess, m_Plan.ChainOnProcess == kKindB ? kItemB : (m_Plan.ChainOnProcess == kKindA ? kItemA : kItemC));
        RequestChain();
    }
    // Independent of the chain above, so one Process call can ask for both, which lets a test
    // check which request the manager serves first.
    if (m_Plan.bDeselectOnProcess)
        RequestDeselect();
}

void ScriptedGadget::Unequip()
{
    s_Log.push_back(std::string(GetClass()->GetClassName()) + ".Unequip");
    BaseGadget::Unequip();
    if (m_Plan.CycleTo != kGadget_Max)
    {
        // Set after the base call so that nothing the base class does to the state can remove the
        // request.
        m_Ld.m_ChainedGadgetID = m_Plan.CycleTo;
        m_Ld.m_Flags |= kFlag_Chain;
    }
}

// The payload and turn callbacks log no class name, so entries from different gadgets look alike.
void ScriptedGadget::OnFirstPayloadDeployed() { s_Log.push_back("FirstDeployed"); }
void ScriptedGadget::OnAllPayloadsDeployed() { s_Log.push_back("AllDeployed"); }
void ScriptedGadget::OnFirstPayloadFinished() { s_Log.push_back("FirstFinished"); }
void ScriptedGadget::OnAllPayloadsFinished() { s_Log.push_back("AllFinished"); }
void ScriptedGadget::OnTurnEnd() { s_Log.push_back("TurnEnd"); }

// Fixture.
void GadgetFixture::ServeStandIns(bool bServe)
{
    // The kinds' table belongs to GadgetMan and outlives the fixture, so TearDown passes null to
    // take each replacement out again. The last kind gets an id without a class, which provides
    // the case of an item that cannot be served.
    GadgetMan::ServeKindWith(kKindA, bServe ? &GadgetClassIdA : nullptr);
    GadgetMan::ServeKindWith(kKindB, bServe ? &GadgetClassIdB : nullptr);
    GadgetMan::ServeKindWith(kKindC, bServe ? &GadgetClassIdC : nullptr);
    GadgetMan::ServeKindWith(EquipEnum::GetGadget(kItemUnserved), bServe ? &kNoClass : nullptr);
}

void GadgetFixture::SetUp()
{
    Script::Datum::Init();
    // Counted after Init and compared at the end of TearDown, so a datum still held once
    // everything has been released fails the test that leaked it.
    m_nLiveDatums = Script::Datum::GetLiveCount();
    ScriptedGadget::s_Log.clear();
    // Has to happen before Start, where the manager creates its gadgets by kind.
    ServeStandIns(true);
    LogicalGuiInput::Reset();
    m_pRoot = new TestRootStorage(m_Dir.Path().string(), "scripts");
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetHooks(&m_TaskHooks);
    m_pTaskMan->SetGameClock(1000);
    SetGadgetHooks(&m_Hooks);
    MatchSpecBuild::Fill(2, 4, 1, 6, false);
    MatchSpec::SetIsNetworkGame(false);
    MatchSpec::SetTeamCpuCharacter(0, "");
    MatchSpec::SetTeamCpuCharacter(1, "");
}

void GadgetFixture::TearDown()
{
    // The manager goes first, because StopManager still needs the task manager to remove it. Both
    // sets of hooks are detached next, since they are members of the fixture and must not be
    // called after it is gone.
    StopManager();
    SetGadgetHooks(nullptr);
    m_pTaskMan->SetHooks(nullptr);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
    m_pTaskMan = nullptr;
    // Releases until no datum is left at index 0, however many were loaded.
    while (EquipData::GetDatum(0))
        EquipData::Release();
    TweakCache::Release();
    LogicalGuiInput::Reset();
    ServeStandIns(false);
    delete m_pRoot;
    MatchSpec::ResetForTests();
    EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLiveDatums);
    Script::Datum::Term();
}

void GadgetFixture::StopManager()
{
    // Lets a test stop the manager itself: the pointer is cleared below, so the second call from
    // TearDown does nothing. It also covers a test that never called Start.
    if (!m_pMan)
        return;
    m_pMan->Shutdown();
    // Detached from its parent while the fixture's own reference still keeps it alive; that
    // reference is given up last.
    m_pTaskMan->RemoveChildren(m_pMan);
    m_pMan->Release();
    m_pMan = nullptr;
}

// Only remembered here; the text reaches the item's file when Start writes it, so a later call has
// no effect on a running manager.
void GadgetFixture::SetItemGadget(int32_t EquipID, const std::string& entries) { m_ItemEntries[EquipID] = entries; }

void GadgetFixture::Start()
{
    // All files must exist before Initialise below. The defaults supply the common entries, so an
    // item's file needs only what differs.
    m_Dir.Write("Scripts/Equip/Defaults.txt",
                std::string("Defaults =\n{\n    Gadget =\n    {\n") + kTestGadgetDefaults + "    }\n    Poser = { Anim = \"\"; }\n}\n");
    // Every item gets a file, even one without entries of its own. Text given to SetItemGadget
    // lands inside the item's Gadget table, after Own, which is why it is passed already indented.
    for (int32_t i = 0; i < kEquip_Max; ++i)
        m_Dir.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                    "Item =\n{\n    Gadget =\n    {\n        Own = 1;\n" + m_ItemEntries[i] + "    }\n}\n");
    m_pMan = QorNewTask<GadgetMan>();
    m_pMan->AddRef();
    m_pMan->Initialise();
    // Permission for the test's first equip.
    m_pMan->SetAllowSelect(true);
}

void GadgetFixture::Equip(int32_t EquipID, int32_t Team, int32_t Grub)
{
    GadgetOwner Owner;
    Owner.m_EquipID = EquipID;
    Owner.m_Team = Team;
    Owner.m_Grub = Grub;
    Owner.m_Avatar = AvatarHandle(3, 7);
    m_pMan->Equip(Owner);
}

uint32_t GadgetFixture::Now() const { return m_pTaskMan->GetTime(); }

GadgetUpdate GadgetFixture::Step(bool bContact)
{
    // Processing uses the time before the clock moves, and input is pumped afterwards with the new
    // time. Starting at 1000, the gadget is processed first, then the clock becomes 1033 and the
    // input is pumped for 1033, so what that pump delivers is seen by the next Step.
    GadgetUpdate Update;
    Update.m_Time = Now();
    Update.m_Contact = bContact ? 1 : 0;
    Update.m_Supported = bContact ? 1 : 0;
    Update.m_Ready = 1;
    m_pMan->Process(Update);
    m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
    // The simulation has its own clock, which advances by the same 33 but only while simulating.
    if (m_TaskHooks.m_bSimulating)
        m_TaskHooks.m_SimulationTime += 33;
    LogicalGuiInput::Pump(m_pTaskMan->GetGameClock());
    return Update;
}

// Sets the fire input on the gadget directly, without going through the channels of
// LogicalGuiInput.
void GadgetFixture::Fire(BaseGadget* pGadget) { pGadget->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f); }
