/*
 * Builds and tears down the small game that each payload test runs in, and gives tests the means
 * to drop payloads, step them and compare their snapshots. SetUp prepares the temporary data root,
 * the task manager and the effect hook; Start then creates the stories, world, statistics,
 * explosions and payload manager, so a test can still change equipment files between the two. Step
 * drives physics and payloads from the task manager's clock. TearDown undoes both stages and
 * checks that no script datum is left over.
 */
#include "PayloadTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

// Static because the effect hook is a plain function with no fixture to reach; SetUp empties it so
// that one test's effects don't show up in the next.
std::vector<std::string> PayloadFixture::s_Effects;

namespace
{

class PayloadEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// Registered during static initialisation, so SetUp runs once before the first test. Google Test
// owns the object and deletes it.
const ::testing::Environment* const g_pPayloadEnvironment = ::testing::AddGlobalTestEnvironment(new PayloadEnvironment);

// Default stream formatting drops trailing zeros: effect "Boom" at 300.0, 306.5 is kept as
// "Boom@300,306.5". A null name leaves the part before the "@" empty.
void RecordEffect(const char* pszName, float x, float y, float)
{
    std::ostringstream s;
    s << (pszName ? pszName : "") << "@" << x << "," << y;
    PayloadFixture::s_Effects.push_back(s.str());
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(TestPayload, BasePayload, XEntityClass, &CLSID_TestPayload, &g_GameUnit)

bool RecordingStories::GetNumber(const char* pszName, float& rValue)
{
    // The stepper's own answer comes first; the values below only fill in what it doesn't know.
    if (PhysStepStories::GetNumber(pszName, rValue))
        return true;
    const std::string name = pszName ? pszName : "";
    if (name.rfind("Exp-", 0) == 0 || name == "Push-Range-Max" || name == "Land-Gouge-Radius")
    {
        // "Exp-Style" is the one exception and gets 0; another "Exp-" name, the push range or the
        // gouge radius gets 1.
        rValue = name == "Exp-Style" ? 0.0f : 1.0f;
        return true;
    }
    return false;
}

bool RecordingStories::GetSoundName(char* pszOut, uint32_t uSize)
{
    // strncpy writes no terminator when the name fills the space, so the next line adds it: a
    // buffer of 8 receives "Fendle/". uSize must be at least 1, since uSize - 1 is unsigned.
    std::strncpy(pszOut, "Fendle/Weapons/Explosion", uSize - 1);
    pszOut[uSize - 1] = '\0';
    return true;
}

void PayloadFixture::SetUp()
{
    s_Effects.clear();
    Script::Datum::Init();
    // The baseline for TearDown's leak check, taken before this fixture loads any script data.
    m_nLiveDatums = Script::Datum::GetLiveCount();
    // The generated equipment folder, copied so that a test may change it.
    const std::filesystem::path equip = std::filesystem::path(QOR_DATA_ROOT) / "commondata/Scripts/Equip";
    // False when the build generated no data; the rest of SetUp still runs, and PAYLOAD_NEEDS_DATA
    // uses the flag to skip the test.
    m_bHaveData = std::filesystem::is_directory(equip);
    if (m_bHaveData)
    {
        std::filesystem::create_directories(m_Dir.Path() / "Scripts/Equip");
        for (const auto& entry : std::filesystem::directory_iterator(equip))
            std::filesystem::copy_file(entry.path(), m_Dir.Path() / "Scripts/Equip" / entry.path().filename());
    }
    m_pRoot = new TestRootStorage(m_Dir.Path().string(), "scripts");
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetHooks(&m_TaskHooks);
    m_pTaskMan->SetGameClock(1000);
    MatchSpecBuild::Fill(2, 4, 1, 6, false);
    ExplosionMan::ResetHooks();
    ExplosionMan::GetHooks().PlayEffect = &RecordEffect;
}

// Also runs after a test that skipped before Start, so whatever Start creates is checked for null
// or is a smart pointer. The task manager goes after the tasks made through it.
void PayloadFixture::TearDown()
{
    StopManager();
    if (m_pExplosions)
    {
        m_pExplosions->Release();
        m_pExplosions = nullptr;
    }
    if (m_pTurnStats)
    {
        m_pTurnStats->Release();
        m_pTurnStats = nullptr;
    }
    m_pWorld.reset();
    m_pStories.reset();
    ExplosionMan::ResetHooks();
    m_pTaskMan->SetHooks(nullptr);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
    m_pTaskMan = nullptr;
    // Repeats until nothing is loaded, so that extra loads made by a test can't keep datums alive
    // past the count below.
    while (EquipData::GetDatum(0))
        EquipData::Release();
    while (PayloadData::IsLoaded())
        PayloadData::Release();
    TweakCache::Release();
    PayloadWatcherCache::Release();
    for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
        PayloadMan::ServeKindWith(Kind, nullptr);
    delete m_pRoot;
    MatchSpec::ResetForTests();
    // Has to follow the releases above and precede Term, or the count would not show what the test
    // itself left behind.
    EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLiveDatums);
    Script::Datum::Term();
}

void PayloadFixture::WriteEquipFile(const std::string& name, const std::string& text)
{
    m_Dir.Write("Scripts/Equip/" + name, text);
}

std::string PayloadFixture::ReadEquipFile(const std::string& name) const
{
    return m_Dir.Read("Scripts/Equip/" + name);
}

void PayloadFixture::Start(bool bCave)
{
    PhysStepScene scene;
    if (bCave)
    {
        scene.m_nCaveFloor = 500;
        scene.m_nCaveCeiling = 40;
    }
    m_pStories = std::make_unique<RecordingStories>();
    m_pWorld = std::make_unique<PhysStepWorld>(scene);
    PhysicsHandlers_ResetSideTables();
    m_pTurnStats = QorNewTask<BaseTurnStats>();
    m_pTurnStats->AddRef();
    // Far below where the tests place things, so water plays no part until a test raises it, as
    // the sentry gun's does to 400 over a gun at 300.
    m_pTurnStats->SetWaterLevel(-1000.0f);
    m_pExplosions = QorNewTask<ExplosionMan>();
    m_pExplosions->AddRef();
    TweakCache::Reset();
    PayloadWatcherCache::Reset();
    EquipData::Load();
    m_pMan = QorNewTask<PayloadMan>();
    m_pMan->AddRef();
    m_pMan->Initialise();
}

// Does nothing without a manager, so TearDown may call it whether or not Start ran or a test
// already stopped it.
void PayloadFixture::StopManager()
{
    if (!m_pMan)
        return;
    m_pTaskMan->RemoveChildren(m_pMan);
    m_pMan->Shutdown();
    m_pMan->Release();
    m_pMan = nullptr;
}

// The task manager, its clock and s_Effects carry over; a test that counts effects after a restart
// clears them itself.
void PayloadFixture::Restart(bool bCave)
{
    StopManager();
    if (m_pExplosions)
    {
        m_pExplosions->Release();
        m_pExplosions = nullptr;
    }
    if (m_pTurnStats)
    {
        m_pTurnStats->Release();
        m_pTurnStats = nullptr;
    }
    m_pWorld.reset();
    m_pStories.reset();
    while (EquipData::GetDatum(0))
        EquipData::Release();
    Start(bCave);
}

uint32_t PayloadFixture::Now() const
{
    return m_pTaskMan->GetGameClock();
}

// Compares raw bytes, so SaveData has to write every byte of the image the same way each time. The
// count returned is that of the first run, even if the comparison stopped early; 0 means nothing
// was compared, so callers should check it.
size_t PayloadFixture::ExpectTheSameStepsAfterALoad(BasePayload* pPayload, const std::string& what, bool bWhileInPlay,
                                                  const std::function<void()>& pfnStep)
{
    const std::function<void()> step = pfnStep ? pfnStep : [this] { Step(); };
    const uint32_t uSize = pPayload->GetDataSize();
    const uint32_t uClock = Now();
    std::vector<uint8_t> world(m_pWorld->Man().GetDataSize()), saved(uSize);
    m_pWorld->Man().SaveData(world.data());
    pPayload->SaveData(saved.data());
    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < 100 && (!bWhileInPlay || pPayload->IsInPlay()); ++i)
    {
        step();
        first.emplace_back(uSize);
        pPayload->SaveData(first.back().data());
    }
    m_pWorld->Man().LoadData(world.data());
    m_pWorld->Man().PostLoad();
    pPayload->LoadData(saved.data());
    pPayload->PostLoad();
    // Steps read the time from the clock, so without this the second run would see later times and
    // differ.
    m_pTaskMan->SetGameClock(uClock);
    for (size_t i = 0; i < first.size(); ++i)
    {
        step();
        std::vector<uint8_t> again(uSize);
        pPayload->SaveData(again.data());
        EXPECT_EQ(again, first[i]) << what << " step " << i;
        // Later steps build on this one, so they would only repeat the same failure.
        if (again != first[i])
            break;
    }
    return first.size();
}

// The clock moves after the updates: from 1000, Step(2) updates at 1000 and 1033 and leaves 1066.
void PayloadFixture::Step(int n)
{
    for (int i = 0; i < n; ++i)
    {
        m_pWorld->Man().LogicalUpdate(Now());
        for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
            for (uint32_t p = 0; p < m_pMan->GetPoolSize(Kind); ++p)
            {
                BasePayload* pPayload = m_pMan->GetPoolPayload(Kind, p);
                if (pPayload->IsInPlay() && !pPayload->IsSuspended())
                    pPayload->LogicalUpdate(Now());
            }
        m_pTaskMan->SetGameClock(Now() + 33);
    }
}

PayloadDrop PayloadFixture::ItemDrop(int32_t EquipID, float x, float y, float vx, float vy)
{
    PayloadDrop drop;
    drop.m_StoryID = m_pStories->Make({});
    drop.m_Array = EquipData::GetDatum(EquipID);
    drop.m_Time = Now();
    drop.m_Position[0] = x;
    drop.m_Position[1] = y;
    drop.m_Velocity[0] = vx;
    drop.m_Velocity[1] = vy;
    return drop;
}

void PayloadFixture::SetWind(float fWind)
{
    m_pTurnStats->SetWind(fWind);
}

void PayloadFixture::SetWaterLevel(float fLevel)
{
    m_pTurnStats->SetWaterLevel(fLevel);
}

// Notes which pool slots are in play before the drop, then returns the lowest one that has newly
// come into play. With slot 0 already flying and the drop filling slot 1, the answer is slot 1.
// The pool must not grow during the drop, because the notes are indexed by slot.
BasePayload* PayloadFixture::DropAndFind(const PayloadDrop& rDrop)
{
    const int32_t Kind = PayloadMan::GetDropKind(rDrop.m_Array, rDrop.m_PayloadIndex);
    std::vector<bool> before;
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(Kind); ++i)
        before.push_back(m_pMan->GetPoolPayload(Kind, i)->IsInPlay());
    EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(rDrop)));
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(Kind); ++i)
        if (!before[i] && m_pMan->GetPoolPayload(Kind, i)->IsInPlay())
            return m_pMan->GetPoolPayload(Kind, i);
    return nullptr;
}

PhysicsInteraction PayloadFixture::ContactAs(BasePayload* pPayload, uint32_t uCategory, float x, float y)
{
    PhysicsMan& man = m_pWorld->Man();
    const AvatarIndex_t other = man.GetLandscapeAvatar().GetIdent();
    const int32_t nSensor = pPayload->GetAvatar().GetWork().m_nSensor;
    // Written into the landscape's own work record, so the category stays for that sensor after
    // the contact is returned.
    man.GetWork(other).m_auCategories[nSensor] = uCategory;
    PhysicsInteraction contact{};
    contact.m_vPoint = {x, y};
    contact.m_vNormal = {0.0f, 1.0f};
    contact.m_A = pPayload->GetAvatar();
    contact.m_B = AvatarHandle(other, man.GetKey(other));
    return contact;
}
