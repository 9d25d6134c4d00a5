// A computer turn in-process: a round of two teams of one grub on flat
// ground, the second played by the computer with the bazooka only; the
// turn processor thinks and acts step after step, as the round's children
// run it, until it takes its shot, and on until the shell it fired bursts.
// Every thinking update is watched: the world outside the computer
// player's own objects is the same before and after it, and the words it
// ran come in the turn's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AIThinkingBed.h"
#include "../Payloads/PayloadTestSupport.h"
#include "GrubTestLand.h"
#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIStack.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/GrubGadgetLink.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "support/TestPaths.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"

namespace
{
// Item cases are named by the item.
std::string ItemName(const ::testing::TestParamInfo<int32_t>& info)
{
    return EquipEnum::GetEquipName(info.param);
}

// Every byte of the round a thinking update could reach and that is not
// the computer player's own (its manager, pools, influence map): the
// physics, the live payloads and their manager, the explosions, the grubs
// with their bodies, the grub manager, the round's and turn's statistics,
// the team logic, the logic random stream and the live story count; and,
// with a match's toys loaded, the toy manager and every toy.
class AIComputerTurnTest;
AIComputerTurnTest* g_pTurnTest = nullptr;

class HelperlessStories : public RecordingStories
{
public:
    StoryHelper* GetHelper() override { return nullptr; }
    // A magnet's story gives its health and life span, as the game's
    // grammar does: without them a magnet set down has no health and
    // blows up at its first update.
    bool GetNumber(const char* pszName, float& rValue) override
    {
        const std::string name = pszName ? pszName : "";
        if (HasWord("ElectromagnetRound") && (name == "InitialHealth" || name == "TurnLifeSpan"))
        {
            rValue = name == "InitialHealth" ? 60.0f : 3.0f;
            return true;
        }
        return RecordingStories::GetNumber(pszName, rValue);
    }
    // Each story made, with the story it was opened from.
    void Open(StoryHelper* pHelper, StoryId Base) override
    {
        m_OpenBase = Base;
        RecordingStories::Open(pHelper, Base);
    }
    StoryId Close(StoryHelper* pHelper) override
    {
        const StoryId id = RecordingStories::Close(pHelper);
        m_Bases[id] = m_OpenBase;
        return id;
    }
    // Whether the story was told from the other, directly or through the
    // stories between.
    bool ComesFrom(StoryId Story, StoryId From) const
    {
        for (uint32_t u = 0; u < 64 && Story != ~0u; ++u)
        {
            if (Story == From)
                return true;
            const auto it = m_Bases.find(Story);
            Story = it == m_Bases.end() ? ~0u : it->second;
        }
        return false;
    }

private:
    std::map<StoryId, StoryId> m_Bases;
    StoryId m_OpenBase = ~0u;
};

class AIComputerTurnTest : public AIThinkingFixture
{
protected:
    static constexpr int32_t kRoofRow = 40;
    static constexpr int32_t kFloorRow = 500;

    void SetUp() override
    {
        AIThinkingFixture::SetUp();
        for (QorClass* pClass : {&Grub::c_class, &GrubTracker::c_class, &BaseMesh::c_class, &GrubMan::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        g_pTurnTest = this;
    }
    void TearDown() override
    {
        AIProcessor::SetThinkObserver(nullptr);
        AIProcessor::SetCommandLog(nullptr);
        g_pTurnTest = nullptr;
        ReleaseThinking();
        if (m_bInput)
        {
            UserMan::Term();
            InputSystem::Clear();
        }
        if (m_pSettings)
            m_pSettings->Release();
        if (m_pToyGroups)
        {
            ToyMan::Destroy();
            m_pTaskMan->SetRoot(nullptr);
            if (m_pToyRoot)
                m_pToyRoot->Release();
            m_pToyGroups->Release();
            Dictionary::Shutdown();
        }
        if (m_pGrubs)
        {
            m_pTaskMan->RemoveChildren(m_pGrubs);
            m_pGrubs->Shutdown();
            m_pGrubs->Release();
        }
        for (TaskObject* p : {static_cast<TaskObject*>(m_pTeams), static_cast<TaskObject*>(m_pRound),
                              static_cast<TaskObject*>(m_pClassValues)})
            if (p)
                p->Release();
        if (m_bOptions)
            GameOptions::Term();
        AILinks::Install(false);
        PayloadFixture::TearDown();
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
    }


    // The round: team 0 human, team 1 the computer's, soldiers each side,
    // the item their only one; a 30 s turn, gravity -300, still air; flat
    // ground between a roof and a floor. The computer's weights make a
    // hit worth filing and keep every shot exact (no power error): its
    // character takes 5 s to think and tests the item ten times.
    // The grub set down on the floor at x, standing (not falling).
    static void StandOnFloor(Grub* p, float x)
    {
        p->PlaceAt(false, x, Floor(x) + p->GetAvatar().GetAvatar().m_vHalfExtents.y + 0.25f);
    }

    void StartRound(int32_t EquipID = kEquip_Bazooka, uint32_t uGrubs = 1)
    {
        m_uGrubs = uGrubs;
        MatchSpecBuild::Fill(2, uGrubs, 1, 6, false);
        MatchSpec::SetIsNetworkGame(false);
        for (uint32_t t = 0; t < 2; ++t)
        {
            MatchSpec::SetTeamSelectGrub(t, false);
            MatchSpec::SetRoundTeamNumGrubs(0, t, uGrubs);
            for (uint32_t u = 0; u < uGrubs; ++u)
            {
                MatchSpec::SetTeamGrubClass(t, u, "Soldier");
                MatchSpec::SetRoundGrubCanMove(0, t, u, true);
            }
            for (int32_t e = 0; e < kEquip_Max; ++e)
                MatchSpec::SetRoundTeamEquip(0, t, e, e == EquipID ? TeamLogic::kUnlimited : 0, 0, e == EquipID);
        }
        MatchSpec::SetTeamCpuCharacter(0, "");
        MatchSpec::SetTeamCpuCharacter(1, "Veteran");
        MatchSpec::SetRoundTurnTime(0, 30);
        MatchSpec::SetRoundGravityFactor(0, -300.0f);
        MatchSpec::ClearMatchFlag(2); // no wind floor
        PayloadData::Load();
        Start(true);
        // The bed's story engine, answering the stories' numbers, with no
        // story helper behind it: a grub a blast reaches asks the helper
        // whether the story poisons it.
        m_pStories.reset();
        m_pStories = std::make_unique<HelperlessStories>();
        BuildCave(kRoofRow, kFloorRow);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();

        GameOptions::Init();
        m_bOptions = true;
        m_pClassValues = QorNewTask<GrubStats>();
        m_pClassValues->AddRef();
        GrubTestWorld::LoadClassValues(*m_pClassValues);
        m_pRound = QorNewTask<BaseRoundStats>();
        m_pRound->AddRef();
        m_pTeams = QorNewTask<TeamLogic>();
        m_pTeams->AddRef();
        m_pTeams->Initialise();
        // The item may be used from the first turn.
        for (int32_t t = 0; t < 2; ++t)
            m_pTeams->SetDelay(t, EquipID, 0);

        m_pGrubs = QorNewTask<GrubMan>();
        m_pGrubs->AddRef();
        {
            AssertCatcher quiet; // a grub's set-up misses what this world has no data for
            m_pGrubs->Initialise();
        }
        ASSERT_EQ(m_pGrubs->GetNumGrubs(), 2u * uGrubs);
        for (int32_t g = 0; g < int32_t(2 * uGrubs); ++g)
        {
            // The human's grubs from 460 rightwards, the computer's from
            // 300 leftwards.
            const int32_t nTeam = g / int32_t(uGrubs), nUnit = g % int32_t(uGrubs);
            const float x = nTeam == 0 ? 460.0f + 45.0f * float(nUnit) : 300.0f - 45.0f * float(nUnit);
            Grub* p = m_pGrubs->GetGrubByIndex(g);
            ASSERT_NE(p, nullptr);
            Grub::Data& d = p->GetData();
            d.m_GrubIndex = g;
            d.m_UnitIndex = nUnit;
            p->GetState().m_nSubclass = nTeam;
            if (p->GetHealth() == 0)
                p->SetHealth(100);
            if (!p->GetAvatar().IsValid())
            {
                p->ComputeJumpImpulses();
                p->SetUpAvatar();
            }
            p->GetAvatar().Enable();
            p->GetState().m_uFlags |= 1;
            StandOnFloor(p, x);
        }
        m_pGrubs->RefreshRoundStats();
        m_pTurnStats->SetTeamIndex(1);
        m_pTurnStats->SetUnitIndex(0);
        m_pTurnStats->SetGrubIndex(uGrubs);
        m_pTurnStats->SetTurnTimeLeft(30000);
        m_pGrubs->SetCurrentGrub();

        for (AIShotScore& w : m_aWeights)
        {
            std::memset(&w, 0, sizeof(w));
            w.GrubDamageScore = 10.0f;
            w.Skill = 1.0f;
            w.MinShotScoreRange = 1.0f;
            w.MaxShotScoreRange = 1.0f;
            w.TimeOut = 5.0f;
        }
        float aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
        float afTests[kEquip_Max] = {};
        for (uint32_t m = 0; m < AIWeights::kNumMoods; ++m)
            aafWeights[m][EquipID] = 100.0f;
        afTests[EquipID] = 10.0f;
        MakeThinking(aafWeights, afTests);
        // The computer's hands bound to its team's player.
        if (m_bInput)
            m_pAi->PrepareTeams();
        // The grubs come to rest and the land enters the broadphase.
        LiveSteps(5);
    }
    // Steps of the live world between two of the computer's updates.
    void LiveSteps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            for (int32_t g = 0; g < int32_t(2 * m_uGrubs); ++g)
                m_pGrubs->GetGrubByIndex(g)->LogicalUpdate(Now());
            UpdateToys();
            Step();
        }
    }

    // A match's toys, as the game loads them for a round on the Meadow
    // theme: the theme's toys and the moods they play, an in-game manager
    // named by the theme, and explosions showing the toys their ID names.
    // The theme's sudden-death toy is shown and plays in every live step;
    // the explosion toy waits hidden for a real blast.
    void LoadMatchToys()
    {
        const std::string root = QOR_DATA_ROOT;
        m_pToyGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pToyGroups->AddRef();
        for (const char* pszFile : {"Moods.txt", "Themes/GardenToys.txt"})
        {
            std::ifstream in(root + "/commondata/Scripts/" + pszFile, std::ios::binary);
            ASSERT_TRUE(in) << pszFile;
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszFile);
            ASSERT_NE(pRoot, nullptr) << pszFile;
            ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
            pRoot->Release();
        }
        const uint32_t uMode = Property::g_Mode;
        Property::SetMode(Property::kMode_Logical);
        // The manager lives in the game's task tree, under the round's root.
        m_pToyRoot = QorNewTask<BaseManager>();
        m_pToyRoot->AddRef();
        m_pTaskMan->SetRoot(m_pToyRoot);
        ToyMan* pToys = ToyMan::CreateInGame(std::to_string(Script::Token::CalcHash("Meadow")).c_str());
        ExplosionMan::GetHooks().RefreshToys = [](const char* pszId) {
            if (ToyMan* p = ToyMan::GetInstance())
                p->RefreshToysById(pszId);
        };
        ASSERT_NE(pToys, nullptr);
        ASSERT_EQ(pToys->GetToyCount(), 3u);
        pToys->RefreshToysById("SuddenDeath");
        Property::SetMode(uMode);
    }
    // The shown toys' step, in the logical mode as the round runs them.
    void UpdateToys()
    {
        ToyMan* pToys = ToyMan::GetInstance();
        if (!pToys)
            return;
        const uint32_t uMode = Property::g_Mode;
        Property::SetMode(Property::kMode_Logical);
        pToys->LogicalUpdate(Now());
        for (uint32_t i = 0; i < ToyMan::kMaxToys; ++i)
            if (ToyBase* pToy = pToys->GetToy(i, true))
                pToy->LogicalUpdate(Now());
        Property::SetMode(uMode);
    }

    // The turn from StartTurn to the step that takes the shot: each step
    // the manager thinks first (in the simulation mode) and the processor
    // acts second, as the round's children run them; the live world steps
    // between. True once TakeShot ran.
    bool PlayTurn()
    {
        AIProcessor& rProcessor = *AIProcessor::GetInstance();
        AIProcessor::SetThinkObserver(&Observe);
        AIProcessor::SetCommandLog(&Log);
        Property::SetMode(Property::kMode_Logical);
        rProcessor.StartTurn();
        bool bTookShot = false;
        for (m_uUpdate = 0; m_uUpdate < 3000 && !bTookShot; ++m_uUpdate)
        {
            m_pAi->LogicalUpdate(Now());
            rProcessor.LogicUpdate();
            bTookShot = std::find(m_Words.begin(), m_Words.end(), uint32_t(kAICommand_Shot_TakeShot)) != m_Words.end();
            Property::SetMode(Property::kMode_Outside);
            LiveSteps(1);
            Property::SetMode(Property::kMode_Logical);
        }
        Property::SetMode(Property::kMode_Outside);
        return bTookShot;
    }

    // The turn's thinking ran in many brackets, and none left a trace.
    void ExpectNoResidue() const
    {
        EXPECT_GT(m_uBrackets, 10u);
        EXPECT_TRUE(m_Residues.empty()) << m_Residues.size() << " of " << m_uBrackets << ", first in update "
                                        << m_Residues.front();
    }

    // The busy round's scenery: a health crate by the enemy, an explosive
    // barrel between the two sides, where the trials' blasts reach it, and
    // a live magnet over the enemy, pulling what flies past.
    void DropScenery()
    {
        auto drop = [&](int32_t Kind, float x, float fHeight) {
            PayloadDrop d;
            d.m_StoryID = m_pStories->Make({});
            Script::Datum* pDatum = PayloadData::GetDatum(Kind);
            d.m_Array = pDatum;
            d.m_Time = Now();
            d.m_Position[0] = x;
            d.m_Position[1] = Floor(x) + fHeight;
            if (pDatum)
                pDatum->Release(); // the loaded data keeps it
            return m_pMan->Drop(d);
        };
        ASSERT_TRUE(XSUCCEEDED(drop(kSP_HealthCrate, 640.0f, 6.0f)));
        ASSERT_TRUE(XSUCCEEDED(drop(kSP_Barrel, 440.0f, 5.0f)));
        PayloadDrop magnet = ItemDrop(kEquip_Electromagnet, 540.0f, Floor(540.0f) + 60.0f);
        magnet.m_Mode[1] = 1;
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(magnet)));
    }
    // The payloads of the kind in play.
    uint32_t InPlay(int32_t Kind) const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(Kind); ++i)
            n += m_pMan->GetPoolPayload(Kind, i)->IsInPlay() ? 1u : 0u;
        return n;
    }

    // The item's search ran at least one trial in the turn, so its row
    // watched trials and not only a search that gave up. Some items' set-ups
    // find nothing to try in these rounds, and their rows show only that
    // the rest of the turn leaves no trace: the kamikaze has no payload kind
    // the pools fly; the drill does not reach through this floor; no node
    // lies under water for the plug, and no target in a hollow for the
    // water bomb; the cave's roof leaves no open sky for the bolt; and no
    // node the search finds lies within an enemy's touch for a swing.
    // Without the payloads' links (the gadget round has them, as the game
    // does) no launch fits and the node probe sees no grubs: the magnet,
    // the mine and the dynamite try nothing there either.
    void ExpectTrials(int32_t EquipID) const
    {
        static constexpr int32_t kNothingToTry[] = {kEquip_Kamikaze,    kEquip_PneumaticDrill, kEquip_PlugHole,
                                                    kEquip_WaterBomb,   kEquip_LightningStrike, kEquip_BaseballBat,
                                                    kEquip_Prod,        kEquip_FlameFist};
        static constexpr int32_t kNeedLinks[] = {kEquip_Electromagnet, kEquip_Mine, kEquip_Dynamite};
        auto in = [EquipID](const auto& list) {
            return std::find(std::begin(list), std::end(list), EquipID) != std::end(list);
        };
        if (in(kNothingToTry) || (!m_bPayloadLinks && in(kNeedLinks)))
            return;
        EXPECT_GT(m_auMostTrials[EquipID], 0u) << "the item's search tried nothing";
    }

    std::vector<uint8_t> WorldBytes()
    {
        std::vector<uint8_t> bytes;
        auto add = [&](TaskObject* p) {
            const size_t uAt = bytes.size();
            bytes.resize(uAt + p->GetDataSize());
            p->SaveData(bytes.data() + uAt);
        };
        auto addRaw = [&](const void* p, size_t n) {
            const uint8_t* pBytes = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), pBytes, pBytes + n);
        };
        add(m_pMan);
        for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
            for (uint32_t i = 0; i < m_pMan->GetPoolSize(Kind); ++i)
                add(m_pMan->GetPoolPayload(Kind, i));
        add(m_pExplosions);
        add(m_pGrubs);
        for (int32_t g = 0; g < int32_t(2 * m_uGrubs); ++g)
        {
            Grub* p = m_pGrubs->GetGrubByIndex(g);
            add(p);
            const size_t uAt = bytes.size();
            bytes.resize(uAt + AvatarHandle::kImageSize);
            p->GetAvatar().SaveState(bytes.data() + uAt);
        }
        add(m_pTurnStats);
        add(m_pRound);
        add(m_pTeams);
        if (ToyMan* pToys = ToyMan::GetInstance())
        {
            add(pToys);
            for (uint32_t i = 0; i < ToyMan::kMaxToys; ++i)
                if (ToyBase* pToy = pToys->GetToy(i, false))
                    add(pToy);
        }
        const uint64_t uPhysics = m_pWorld->Man().HashState();
        addRaw(&uPhysics, sizeof(uPhysics));
        uint32_t auRand[5];
        QorGetLogicRandState(auRand);
        addRaw(auRand, sizeof(auRand));
        if (m_bCountStories)
        {
            const int nStories = m_pStories->Live();
            addRaw(&nStories, sizeof(nStories));
        }
        return bytes;
    }

    // The hooks: the world before each thinking bracket, compared after it;
    // every word run, with the thinking update it ran in.
    static void Observe(bool bAfter)
    {
        AIComputerTurnTest& t = *g_pTurnTest;
        if (!bAfter)
        {
            t.m_Before = t.WorldBytes();
            return;
        }
        ++t.m_uBrackets;
        const int32_t EquipID = t.m_pShots->GetEquipUnderTest();
        if (EquipID >= 0 && EquipID < kEquip_Max)
            t.m_auMostTrials[EquipID] = std::max(t.m_auMostTrials[EquipID], t.m_pShots->GetTestsRun());
        if (t.WorldBytes() != t.m_Before)
            t.m_Residues.push_back(t.m_uUpdate);
    }
    static void Log(uint32_t uCommand)
    {
        AIComputerTurnTest& t = *g_pTurnTest;
        t.m_Words.push_back(uCommand);
        t.m_WordUpdates.push_back(t.m_uUpdate);
    }

    // The game's channels and a local player for each team, for the
    // computer's hands to have a source to press (before StartRound).
    void MakeInput()
    {
        // The HUD's settings, where the gadget shows the power it charges.
        m_pSettings = QorNewTask<UISettings>();
        m_pSettings->AddRef();
        InputSystem::Init();
        UserMan::Init();
        for (uint32_t t = 0; t < 2; ++t)
            UserMan::SetPeepSlot(UserMan::AddPeep(), t);
        m_bInput = true;
    }

    std::vector<QorClass*> m_Registered;
    bool m_bInput = false;
    // Whether the payloads' links are installed (the gadget round).
    bool m_bPayloadLinks = false;
    UISettings* m_pSettings = nullptr;
    bool m_bOptions = false;
    uint32_t m_uGrubs = 1;
    GrubStats* m_pClassValues = nullptr;
    BaseRoundStats* m_pRound = nullptr;
    TeamLogic* m_pTeams = nullptr;
    GrubMan* m_pGrubs = nullptr;
    ResourceGroupMan* m_pToyGroups = nullptr;
    BaseManager* m_pToyRoot = nullptr;

    // Whether the live story count is part of the round's bytes (see the
    // gadget items' test).
    bool m_bCountStories = true;
    std::vector<uint8_t> m_Before;
    uint32_t m_uUpdate = 0;
    uint32_t m_uBrackets = 0;
    // Per item, the most trials its search had run by the end of a bracket.
    uint32_t m_auMostTrials[kEquip_Max] = {};
    std::vector<uint32_t> m_Residues;
    std::vector<uint32_t> m_Words;
    std::vector<uint32_t> m_WordUpdates;
};

bool IsThink(uint32_t uCommand)
{
    return GetAICommandGroup(uCommand) == kAICommandGroup_Think;
}

// A round whose gadgets are made as the game makes them, the grubs reaching
// them and the gadgets the payloads through the game's links, and their
// weapons leaving from the generated launch points.
class AIGadgetRound : public AIComputerTurnTest
{
protected:
    void MakeGadgets()
    {
        m_pGadgets = QorNewTask<GadgetMan>();
        m_pGadgets->AddRef();
        {
            AssertCatcher quiet; // items this bed's gadgets read and the world lacks
            m_pGadgets->Initialise();
        }
        GrubGadgetLink::Install(true);
        // The gadgets' drops reach the payloads, and the node store's probe
        // knows grubs, through the payloads' links, as in the game.
        PayloadLinks::Install(true);
        m_bPayloadLinks = true;
        GadgetLaunchPointCache& rLaunch = m_pClassValues->GetLaunchPointCache();
        std::ifstream in(std::string(QOR_DATA_ROOT) + "/commondata/WeaponCache.aim", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(XSUCCEEDED(rLaunch.LoadFromBytes(bytes.data(), uint32_t(bytes.size()))));
        GrubStats::Data data;
        m_pClassValues->SaveData(reinterpret_cast<uint8_t*>(&data));
        const int32_t nRow = int32_t(rLaunch.FindOrAddClass(Script::Token::CalcHash("Soldier")));
        for (int32_t& rRow : data.m_LaunchRows)
            rRow = nRow;
        m_pClassValues->LoadData(reinterpret_cast<const uint8_t*>(&data));
    }
    // One trial of the item from the computer's grub's place, in the
    // bracket the processor opens for a test of it (node store reset to the
    // grub's place); fnTrial runs inside. The live physics is as before.
    void Trial(int32_t EquipID, const std::function<void()>& fnTrial)
    {
        LiveSteps(5);
        const uint64_t uBefore = m_pWorld->Man().HashState();
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        m_pGrubs->GetCurrentGrub()->GetPosition(sx, sy, sz);
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        AISimulationManager::GetInstance()->SetEquipUnderTest(EquipID);
        AISimulationManager::GetInstance()->BeginSimulation();
        AISimulationManager::GetInstance()->TakeSnapshot();
        m_pNodes->Reset(sx, sy);
        fnTrial();
        AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        EXPECT_EQ(m_pWorld->Man().HashState(), uBefore);
    }
    void TearDown() override
    {
        GrubGadgetLink::Install(false);
        PayloadLinks::Install(false);
        if (m_pGadgets)
        {
            m_pTaskMan->RemoveChildren(m_pGadgets);
            m_pGadgets->Shutdown();
            m_pGadgets->Release();
            m_pGadgets = nullptr;
        }
        AIComputerTurnTest::TearDown();
    }
    // The computer's hands reach the grub and its gadget as the game's
    // input path delivers a player's keys: a value that changes is a press
    // (or a let-go) showing for one step, then held. This bed has no
    // players or GUI users to carry them.
    void PassHands()
    {
        AIGrubMan* pHands = AIGrubMan::GetInstance();
        Grub* pGrub = m_pGrubs->GetCurrentGrub();
        if (!pHands || !pGrub)
            return;
        auto pass = [](auto& rInput, uint32_t uInput, float fNow, float& rLast) {
            if (fNow == rLast)
                return;
            if (fNow > 0.0f)
                rInput.SetPositive(uInput, fNow);
            else if (fNow < 0.0f)
                rInput.SetNegative(uInput, fNow);
            else
                rInput.SetReleased(uInput, 0.0f);
            rLast = fNow;
        };
        GrubInputBlock& rGrub = pGrub->GetInputRecord();
        rGrub.ClearEdges();
        rGrub.SetEnabled(true);
        pass(rGrub, kGrubInput_WalkLeftRight, pHands->GetInput(AIGrubMan::kSlot_WalkLeftRight), m_afHeld[0]);
        pass(rGrub, kGrubInput_Jump, pHands->GetInput(AIGrubMan::kSlot_Jump), m_afHeld[1]);
        if (BaseGadget* pGadget = m_pGadgets ? m_pGadgets->GetCurrentGadget() : nullptr)
        {
            PropertyInput<3>& rGadget = pGadget->GetInput();
            rGadget.ClearEdges();
            pass(rGadget, BaseGadget::kInput_Fire, pHands->GetInput(AIGrubMan::kSlot_Fire), m_afHeld[2]);
        }
    }
    GadgetMan* m_pGadgets = nullptr;
    float m_afHeld[3] = {};
};
} // namespace

// A turn of one grub a side with the bazooka, from StartTurn to the step
// that takes the shot, and played on until the shell bursts.
TEST_F(AIGadgetRound, ATurnThinksWithoutResidueAndRunsItsWordsInOrder)
{
    PAYLOAD_NEEDS_DATA();
    MakeInput();
    StartRound();
    MakeGadgets();
    ASSERT_EQ(m_pGrubs->GetCurrentGrub(), m_pGrubs->GetGrubByIndex(1));
    AIProcessor& rProcessor = *AIProcessor::GetInstance();
    ASSERT_TRUE(PlayTurn()) << m_Words.size() << " words in " << m_uUpdate << " updates";

    // No thinking update left a trace in the world.
    ExpectNoResidue();

    // At most two thinking words in one update.
    for (uint32_t u = 0; u < m_uUpdate; ++u)
    {
        uint32_t uThinks = 0;
        for (size_t i = 0; i < m_Words.size(); ++i)
            uThinks += m_WordUpdates[i] == u && IsThink(m_Words[i]) ? 1u : 0u;
        EXPECT_LE(uThinks, 2u) << "update " << u;
    }

    // First executions, in order: the words of the turn's program as they
    // took over from one another (a word that runs over several updates
    // counted once), leaving out any the set-ups run for their own ends.
    const std::vector<uint32_t> kProgram = {
        kAICommand_Think_AssessSituation, kAICommand_Think_CrateSearch,   kAICommand_Move_CrateWalk,
        kAICommand_Think_FindBestShot,    kAICommand_Think_Start,         kAICommand_Think_Reset,
        kAICommand_Think_PickEquip,       kAICommand_Think_TestEquip,     kAICommand_Think_TestGrubSelect,
        kAICommand_Think_TestPassTurn,    kAICommand_Think_ChooseShot,    kAICommand_Pad_CancelHotseat,
        kAICommand_Shot_TakeShot};
    std::vector<uint32_t> firsts;
    for (uint32_t w : m_Words)
        if (std::find(kProgram.begin(), kProgram.end(), w) != kProgram.end() && (firsts.empty() || firsts.back() != w))
            firsts.push_back(w);
    // The item search alternates picking and testing until the budget or
    // the list is spent.
    std::vector<uint32_t> expected(kProgram.begin(), kProgram.begin() + 8);
    size_t uAt = 8;
    while (uAt + 1 < firsts.size() && firsts[uAt] == kAICommand_Think_PickEquip &&
           firsts[uAt + 1] == kAICommand_Think_TestEquip)
    {
        expected.push_back(kAICommand_Think_PickEquip);
        expected.push_back(kAICommand_Think_TestEquip);
        uAt += 2;
    }
    expected.push_back(kAICommand_Think_PickEquip);
    expected.insert(expected.end(), kProgram.begin() + 8, kProgram.end());
    EXPECT_EQ(firsts, expected);
    // CrateWalk stayed at the root: the nodes were kept, so no Search ran.
    EXPECT_EQ(std::count(m_Words.begin(), m_Words.end(), uint32_t(kAICommand_Think_Search)), 0);

    // The chosen shot is a bazooka, and TakeShot pushed its sequence.
    ASSERT_NE(m_pShots->GetSelectedShot(), nullptr);
    EXPECT_EQ(m_pShots->GetSelectedShot()->EquipID, kEquip_Bazooka);
    const std::vector<uint32_t> bazooka = {
        kAICommand_Move_ShotWalk,      kAICommand_Shot_SelectEquip,   kAICommand_Shot_SetFuseTime,
        kAICommand_Shot_FaceShotDirection, kAICommand_Shot_Aim,       kAICommand_Shot_PowerUp,
        kAICommand_Wait_EquipDeployed, kAICommand_Wait_OneUpdate,     kAICommand_Wait_OneUpdate,
        kAICommand_Think_RetreatQuick};
    AIStack& rStack = rProcessor.GetStack();
    std::vector<uint32_t> words;
    for (int32_t i = 0; i <= rStack.GetSp(); ++i)
        words.push_back(rStack.Peek(-i));
    EXPECT_EQ(words, bazooka);

    // Played on, as the round's children run it: the acting pass walks the
    // node path (jumps and all), equips, turns, aims and powers up, the
    // grub fires through its gadget, and the shell flies in the live world
    // until it bursts. (The aim keys reach no aim helper in this bed: Aim
    // presses to its limit, and the exact angle is set after it.)
    const AIShot chosen = *m_pShots->GetSelectedShot();
    const size_t uShotAt = m_Words.size();
    ASSERT_EQ(m_pExplosions->GetData().NumExplosions, 0u);
    BasePayload* pShell = nullptr;
    int32_t nOwnerTeam = -1, nOwnerGrub = -1;
    uint32_t uShellStory = ~0u;
    Property::SetMode(Property::kMode_Logical);
    for (uint32_t n = 0; n < 900 && !(pShell && !pShell->IsInPlay()); ++n, ++m_uUpdate)
    {
        m_pAi->LogicalUpdate(Now());
        rProcessor.LogicUpdate();
        Property::SetMode(Property::kMode_Outside);
        PassHands();
        LiveSteps(1);
        Property::SetMode(Property::kMode_Logical);
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Bazooka) && !pShell; ++i)
            if (BasePayload* p = m_pMan->GetPoolPayload(kPayload_Bazooka, i); p->IsInPlay())
            {
                pShell = p;
                nOwnerTeam = p->GetOwnerTeam();
                nOwnerGrub = p->GetOwnerGrub();
                uShellStory = p->GetStoryID();
            }
    }
    Property::SetMode(Property::kMode_Outside);
    ASSERT_NE(pShell, nullptr) << "no live shell";
    EXPECT_EQ(nOwnerTeam, 1) << "the computer's team owns the shell";
    EXPECT_EQ(nOwnerGrub, 1);
    EXPECT_FALSE(pShell->IsInPlay()) << "the shell never burst";
    // The sequence's words ran in its order, each taking over from the one
    // before (the retreat thinks on after the shot).
    std::vector<uint32_t> played;
    for (size_t i = uShotAt; i < m_Words.size(); ++i)
        if (played.empty() || played.back() != m_Words[i])
            played.push_back(m_Words[i]);
    std::vector<uint32_t> sequence(bazooka);
    sequence.erase(std::unique(sequence.begin(), sequence.end()), sequence.end());
    auto at = played.begin();
    for (uint32_t w : sequence)
    {
        at = std::find(at, played.end(), w);
        EXPECT_NE(at, played.end()) << "word " << w << " did not run in its place";
    }
    // The burst's story reached the explosion manager: the one blast of
    // the turn, within 15 of where the chosen shot's trial ended, telling a
    // story told from the shell's.
    const ExplosionMan::Data& blasts = m_pExplosions->GetData();
    ASSERT_EQ(blasts.NumExplosions, 1u);
    EXPECT_NE(uShellStory, ~0u);
    EXPECT_TRUE(static_cast<const HelperlessStories&>(*m_pStories).ComesFrom(blasts.Explosions[0].StoryId, uShellStory))
        << "the blast tells story " << blasts.Explosions[0].StoryId << ", not one of the shell's " << uShellStory;
    EXPECT_NEAR(blasts.Explosions[0].Position[0], chosen.m_afEndPosition[0], 15.0f);
    EXPECT_NEAR(blasts.Explosions[0].Position[1], chosen.m_afEndPosition[1], 15.0f);
    // Thinking after the shot left no trace either.
    ExpectNoResidue();
    rProcessor.Abort();
}

// The same turn over a match's toys: the trials' blasts go through the
// round's explosion manager, which shows the toys of a real blast, and
// the toys play between the thinking updates; no thinking update leaves
// a trace in them, and a real blast afterwards does show its toy.
TEST_F(AIComputerTurnTest, ATurnThinksWithoutResidueInTheMatchsToys)
{
    PAYLOAD_NEEDS_DATA();
    StartRound();
    ASSERT_NO_FATAL_FAILURE(LoadMatchToys());
    LiveSteps(3);
    ToyMan* pToys = ToyMan::GetInstance();
    ASSERT_TRUE(pToys->AreToysRunning("SuddenDeath"));
    ASSERT_FALSE(pToys->AreToysRunning("Explosion"));
    ASSERT_TRUE(PlayTurn()) << m_Words.size() << " words in " << m_uUpdate << " updates";
    ExpectNoResidue();
    EXPECT_GT(std::count(m_Words.begin(), m_Words.end(), uint32_t(kAICommand_Think_TestEquip)), 0);
    EXPECT_FALSE(pToys->AreToysRunning("Explosion"));
    AIProcessor::GetInstance()->Abort();

    const float afAt[2] = {380.0f, Floor(380.0f)};
    Property::SetMode(Property::kMode_Logical);
    m_pExplosions->Explode(afAt, m_pStories->Make({}), "", false);
    Property::SetMode(Property::kMode_Outside);
    EXPECT_TRUE(pToys->AreToysRunning("Explosion"));
}

namespace
{
class AIComputerTurnItems : public AIComputerTurnTest, public ::testing::WithParamInterface<int32_t>
{
};
} // namespace

// A busy round, four grubs a side, a mine, a health crate, an explosive
// barrel, a live electromagnet over the enemy and a plain box beside them,
// and a whole computer turn with each item the shot search knows (the
// weapons whose candidates fly in its pools, and the utilities whose
// trials move, place or plan): no thinking update leaves a trace.
TEST_P(AIComputerTurnItems, ABusyRoundIsAsBeforeAroundEveryThinkingUpdate)
{
    PAYLOAD_NEEDS_DATA();
    StartRound(GetParam(), 4);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Mine, 380.0f, Floor(380.0f) + 4.0f))));
    ASSERT_NO_FATAL_FAILURE(DropScenery());
    PhysicalEntity* pBox = new PhysicalEntity();
    pBox->AddRef();
    pBox->CreateAvatar(kAS_Box);
    pBox->GetAvatar().Enable();
    pBox->GetAvatar().SetExtents(4.0f, 5.0f);
    pBox->GetAvatar().SetPosition({700.0f, Floor(700.0f) + 5.5f});
    pBox->GetAvatar().SetMass(7.5f);
    LiveSteps(5);
    // The barrel and the magnet are in play when the turn starts.
    ASSERT_EQ(InPlay(kPayload_Barrel), 1u);
    ASSERT_EQ(InPlay(kPayload_Electromagnet), 1u);

    const bool bTookShot = PlayTurn();
    EXPECT_TRUE(bTookShot) << m_Words.size() << " words in " << m_uUpdate << " updates";
    ExpectNoResidue();
    EXPECT_NE(std::find(m_Words.begin(), m_Words.end(), uint32_t(kAICommand_Think_TestEquip)), m_Words.end());
    ExpectTrials(GetParam());
    // Whatever the trials did to them, the barrel and the magnet stand.
    EXPECT_EQ(InPlay(kPayload_Barrel), 1u);
    EXPECT_EQ(InPlay(kPayload_Electromagnet), 1u);
    AIProcessor::GetInstance()->Abort();

    if (pBox->GetAvatar().IsOwner())
        pBox->GetAvatar().Destroy();
    pBox->Release();
}

INSTANTIATE_TEST_SUITE_P(Items, AIComputerTurnItems,
                         ::testing::Values(kEquip_Bazooka, kEquip_Grenade, kEquip_ClusterBomb, kEquip_ScatterBomb,
                                           kEquip_MegaGrenade, kEquip_PetrolBomb, kEquip_Yak, kEquip_RagingBison,
                                           kEquip_RocketYak, kEquip_LightningStrike, kEquip_BomberBird,
                                           kEquip_Monolith, kEquip_BunkerBuster, kEquip_HomingMissile,
                                           kEquip_WaterBomb, kEquip_Mine, kEquip_Dynamite, kEquip_FlameOrb,
                                           kEquip_Electromagnet, kEquip_SentryGun, kEquip_Kamikaze,
                                           kEquip_BlowTorch, kEquip_PneumaticDrill, kEquip_Girder,
                                           kEquip_Teleport, kEquip_ClimbingRope, kEquip_JetPack,
                                           kEquip_GrubSelect, kEquip_Doomsday, kEquip_PlugHole,
                                           kEquip_PassTurn),
                         ItemName);

namespace
{
// The guns' range on flat open ground: the computer's grub on the left, the
// other on the floor some way off, the round's gadgets made as the game
// makes them; each trial fires the real gun through the "AI" source and its
// own Fire from one node at the one target.
// Where the guns' rounds burst: the live shot seam, with each burst noted.
class NotedBursts : public ShotWorldHooks
{
public:
    void Explode(float x, float y, uint32_t Story, const char* pszEffect, bool bFlag) override
    {
        m_Bursts.push_back({x, y});
        ShotWorldHooks::Explode(x, y, Story, pszEffect, bFlag);
    }
    std::vector<XVector2f> m_Bursts;
};

// A gadget round of the parameter's item, uGrubs a side; gives the item.
class AIGadgetItemRound : public AIGadgetRound, public ::testing::WithParamInterface<int32_t>
{
protected:
    int32_t StartItemRound(uint32_t uGrubs)
    {
        StartRound(GetParam(), uGrubs);
        MakeGadgets();
        return GetParam();
    }
};
using AIComputerTurnGuns = AIGadgetItemRound;
using AIComputerTurnMelee = AIGadgetItemRound;
using AIComputerTurnGadgetItems = AIGadgetItemRound;
} // namespace

// Shotgun and machine pistol: the trial fires the real gun, and its round
// bursts on the body of a target 20, 100 and 250 away and at 0.95 of the
// gun's "DirectFireMaxRange" (not on the grub's interaction circle, 15 from
// its middle, out of the round's reach); at 1.1 of it no round reaches it.
// The live world is as before each trial.
TEST_P(AIComputerTurnGuns, ATrialHitsTheTargetUpToTheGunsRangeAndNotBeyond)
{
    PAYLOAD_NEEDS_DATA();
    const int32_t EquipID = StartItemRound(1);
    float fRange = 0.0f;
    ASSERT_TRUE(XSUCCEEDED(Script::ToNumber(EquipData::GetDatum(EquipID), "Gadget.DirectFireMaxRange", &fRange)));
    ASSERT_GT(fRange, 300.0f);
    Grub* pTarget = m_pGrubs->GetGrubByIndex(0);
    const float x0 = 60.0f;
    StandOnFloor(m_pGrubs->GetGrubByIndex(1), x0);
    struct Case
    {
        float fDistance;
        bool bHit;
    };
    const Case cases[] = {{20.0f, true},          {100.0f, true},          {250.0f, true},
                          {0.95f * fRange, true}, {1.1f * fRange, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fDistance);
        const float x1 = x0 + c.fDistance;
        ASSERT_LT(x1, 760.0f);
        ASSERT_NEAR(Floor(x1), Floor(x0), 0.01f);
        StandOnFloor(pTarget, x1);
        Trial(EquipID, [&] {
            float tx = 0.0f, ty = 0.0f, tz = 0.0f;
            pTarget->GetPosition(tx, ty, tz);
            m_pShots->ClearTargets();
            m_pShots->AddTarget(pTarget, tx, ty);
            NotedBursts bursts;
            ShotWorldHooks* pLive = ShotWorld::SetHooks(&bursts);
            const uint8_t uStart = m_pShots->StartTests(EquipID);
            ShotWorld::SetHooks(pLive);
            ASSERT_EQ(uStart, 0);
            EXPECT_EQ(m_pShots->GetReport(0), 1u) << "the gun fired";
            EXPECT_EQ(m_pShots->GetReport(1), 1u) << "and finished";
            // A round that hits bursts on the target's body, within its half
            // width of its middle.
            const float fHalfW = pTarget->GetAvatar().GetAvatar().m_vHalfExtents.x;
            bool bOnTarget = false;
            for (const XVector2f& v : bursts.m_Bursts)
                bOnTarget = bOnTarget || std::fabs(v.x - tx) <= fHalfW + 0.01f;
            EXPECT_EQ(bOnTarget, c.bHit) << bursts.m_Bursts.size() << " bursts";
            m_pShots->UpdateTest(EquipID);
        });
    }
}

// A target below the grub's node is shot at straight along the line to it
// when the gun's wedge reaches that low (the generated guns aim from
// straight up to straight down), and at the wedge's edge when it does not
// (the same gun with its wedge cut at level); either way the trial's shot
// keeps the angle it fired at, so that the grub, aiming for real, asks its
// aim for an angle it can reach (an angle beyond the wedge once had the aim
// key held for six seconds and every aim step reported).
TEST_P(AIComputerTurnGuns, ATargetBelowIsShotAtWithinTheWedgeWithThatAngleKept)
{
    PAYLOAD_NEEDS_DATA();
    const int32_t EquipID = StartItemRound(1);
    Script::Datum* pMax = EquipData::GetDatum(EquipID)->Find("Gadget.AimAngleHelper.Wedges.Wedge0.Max");
    ASSERT_NE(pMax, nullptr);
    float fMin = 0.0f, fMax = 0.0f;
    ASSERT_TRUE(XSUCCEEDED(Script::ToNumber(EquipData::GetDatum(EquipID), "Gadget.AimAngleHelper.Wedges.Wedge0.Min", &fMin)));
    ASSERT_TRUE(XSUCCEEDED(Script::ToNumber(EquipData::GetDatum(EquipID), "Gadget.AimAngleHelper.Wedges.Wedge0.Max", &fMax)));
    EXPECT_EQ(fMin, 0.0f) << "the gun aims straight up";
    EXPECT_EQ(fMax, 180.0f) << "and straight down";
    const Script::Token Generated = pMax->GetValue();
    Grub* pTarget = m_pGrubs->GetGrubByIndex(0);
    const float x0 = 60.0f;
    StandOnFloor(m_pGrubs->GetGrubByIndex(1), x0);
    StandOnFloor(pTarget, x0 + 120.0f);
    // The aim point 60 below the target's node, 120 on: about 27 degrees
    // under level, 116.6 from straight up.
    const float fBelow = 90.0f + std::atan(60.0f / 120.0f) * 180.0f / 3.14159265f;
    struct Case
    {
        const char* pszName;
        const char* pszMax; // the wedge's lower end, degrees from straight up
        float fAngle;       // the angle the trial fires at
    };
    const Case cases[] = {{"the generated wedge", nullptr, fBelow}, {"a wedge cut at level", "90.0", 90.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.pszMax)
        {
            Script::Token Cut;
            ASSERT_TRUE(XSUCCEEDED(Cut.AssignText(c.pszMax, 6)));
            ASSERT_TRUE(XSUCCEEDED(pMax->SetValue(Cut)));
        }
        AssertCatcher Catcher;
        Trial(EquipID, [&] {
            float tx = 0.0f, ty = 0.0f, tz = 0.0f;
            pTarget->GetPosition(tx, ty, tz);
            m_pShots->ClearTargets();
            m_pShots->AddTarget(pTarget, tx, ty - 60.0f);
            ASSERT_EQ(m_pShots->StartTests(EquipID), 0);
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.m_Facing, 1u);
            EXPECT_NEAR(s.fAimAngle, c.fAngle, 0.01f);
            m_pShots->UpdateTest(EquipID);
        });
        pMax->SetValue(Generated);
        // (This bed draws its random numbers outside a task update, which
        // is reported; the aim is not.)
        EXPECT_FALSE(Catcher.Saw("Fract")) << Catcher.Reports()[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Guns, AIComputerTurnGuns, ::testing::Values(kEquip_Shotgun, kEquip_MachinePistol),
                         ItemName);

// A melee weapon is swung from a node an enemy touches but does not stand
// over: the trial swings the real weapon (its blow lands and its swing
// ends) facing the enemy; an enemy over the node, or one out of touch, gives
// no candidate. The live world is as before each trial.
TEST_P(AIComputerTurnMelee, TheWeaponIsSwungOnlyFromANodeAnEnemyTouchesWithoutStandingOverIt)
{
    PAYLOAD_NEEDS_DATA();
    const int32_t EquipID = StartItemRound(1);
    Grub* pTarget = m_pGrubs->GetGrubByIndex(0);
    const float x0 = 200.0f;
    const float fHalfW = pTarget->GetAvatar().GetAvatar().m_vHalfExtents.x;
    StandOnFloor(m_pGrubs->GetGrubByIndex(1), x0);
    struct Case
    {
        const char* pszName;
        float fOffset; // the enemy's place from the node
        bool bCandidate;
    };
    const Case cases[] = {{"touching on the right", 2.0f * fHalfW + 2.0f, true},
                          {"touching on the left", -(2.0f * fHalfW + 2.0f), true},
                          {"over the node", fHalfW, false},
                          {"out of touch", 120.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const float x1 = x0 + c.fOffset;
        StandOnFloor(pTarget, x1);
        Trial(EquipID, [&] {
            m_pShots->ClearShots();
            const uint8_t uStart = m_pShots->StartTests(EquipID);
            EXPECT_EQ(uStart == 0, c.bCandidate);
            if (uStart != 0)
                return;
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.m_pTargetGrub, pTarget);
            EXPECT_EQ(s.m_Facing, c.fOffset > 0.0f ? 1u : 0u);
            EXPECT_EQ(m_pShots->GetReport(0), 1u) << "the blow landed";
            EXPECT_EQ(m_pShots->GetReport(1), 1u) << "the swing ended";
            m_pShots->UpdateTest(EquipID);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Melee, AIComputerTurnMelee,
                         ::testing::Values(kEquip_BaseballBat, kEquip_FlameFist, kEquip_Prod),
                         ItemName);

// An air strike called in on the enemy is filed; chosen, it is called in
// again without filing it (the table keeps one entry): the chosen record
// takes the same end as its test gave, and the live world is as before
// either bracket.
TEST_F(AIGadgetRound, AChosenStrikeIsCalledInAgainWithoutFilingIt)
{
    PAYLOAD_NEEDS_DATA();
    StartRound(kEquip_AirStrike, 1);
    MakeGadgets();
    Grub* pTarget = m_pGrubs->GetGrubByIndex(0);
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    pTarget->GetPosition(tx, ty, tz);
    m_pShots->ClearShots();
    Trial(kEquip_AirStrike, [&] {
        m_pShots->ClearTargets();
        m_pShots->AddTarget(pTarget, tx, ty);
        m_pShots->SetEquipUnderTest(kEquip_AirStrike);
        ASSERT_EQ(m_pShots->StartTests(kEquip_AirStrike), 0);
        m_pShots->UpdateTest(kEquip_AirStrike);
        EXPECT_EQ(m_pShots->GetReport(0), 1u) << "the bombs went";
        // This bed's grubs preview no damage: the strike is filed as a hit.
        AIShot strike = m_pShots->GetCurrentShot();
        strike.fTotalScore = 50.0f;
        ASSERT_TRUE(m_pShots->RecordShot(strike));
    });
    const uint32_t uFiled = m_pShots->GetNumGoodShots();
    Trial(-1, [&] {
        m_pShots->ChooseShot(1);
        const AIShot* pChosen = m_pShots->GetSelectedShot();
        ASSERT_NE(pChosen, nullptr);
        ASSERT_EQ(pChosen->EquipID, kEquip_AirStrike);
        const float afEnd[2] = {pChosen->m_afEndPosition[0], pChosen->m_afEndPosition[1]};
        EXPECT_NEAR(afEnd[0], tx, 80.0f) << "the bombs came down about the enemy";
        EXPECT_TRUE(m_pShots->ResimulateSelectedStrike());
        EXPECT_EQ(m_pShots->GetSelectedShot(), pChosen);
        EXPECT_EQ(pChosen->EquipID, kEquip_AirStrike);
        EXPECT_EQ(pChosen->m_afEndPosition[0], afEnd[0]);
        EXPECT_EQ(pChosen->m_afEndPosition[1], afEnd[1]);
    });
    EXPECT_EQ(m_pShots->GetNumGoodShots(), uFiled) << "the second run is not filed";
    // Anything else chosen is not called in again.
    AIShot bazooka;
    bazooka.Clear();
    bazooka.EquipID = kEquip_Bazooka;
    bazooka.fTotalScore = 50.0f;
    m_pShots->ClearShots();
    ASSERT_TRUE(m_pShots->RecordShot(bazooka));
    m_pShots->ChooseShot(1);
    EXPECT_FALSE(m_pShots->ResimulateSelectedStrike());
}

// The items whose trials drive the round's real gadgets (guns, the air,
// napalm and water strikes, melee weapons) or need the payloads' links
// (the magnet's launch, the charges' grub-side nodes), and the utilities
// with the links and gadgets as the game has them, in a whole computer
// turn of four grubs a side beside the busy round's crate, barrel and
// magnet: no thinking update leaves a trace in the round.
TEST_P(AIComputerTurnGadgetItems, ABusyRoundIsAsBeforeAroundEveryThinkingUpdate)
{
    PAYLOAD_NEEDS_DATA();
    StartItemRound(4);
    // A trial that gives the grub its item has the gadget make its source
    // story, which the gadget's restored record no longer names: the game
    // restores its story archive with the bracket, this bed's story engine
    // is not part of it, so the count of its stories is left out here.
    m_bCountStories = false;
    ASSERT_NO_FATAL_FAILURE(DropScenery());
    LiveSteps(5);
    ASSERT_EQ(InPlay(kPayload_Barrel), 1u);
    ASSERT_EQ(InPlay(kPayload_Electromagnet), 1u);
    const bool bTookShot = PlayTurn();
    EXPECT_TRUE(bTookShot) << m_Words.size() << " words in " << m_uUpdate << " updates";
    ExpectNoResidue();
    ExpectTrials(GetParam());
    EXPECT_EQ(InPlay(kPayload_Barrel), 1u);
    EXPECT_EQ(InPlay(kPayload_Electromagnet), 1u);
    AIProcessor::GetInstance()->Abort();
}

INSTANTIATE_TEST_SUITE_P(Items, AIComputerTurnGadgetItems,
                         ::testing::Values(kEquip_Shotgun, kEquip_MachinePistol, kEquip_AirStrike,
                                           kEquip_NapalmStrike, kEquip_BaseballBat, kEquip_Prod, kEquip_FlameFist,
                                           kEquip_WaterStrike, kEquip_Electromagnet, kEquip_Mine, kEquip_Dynamite,
                                           kEquip_BlowTorch, kEquip_Girder, kEquip_Teleport, kEquip_ClimbingRope,
                                           kEquip_JetPack, kEquip_GrubSelect, kEquip_Doomsday, kEquip_PassTurn),
                         ItemName);
