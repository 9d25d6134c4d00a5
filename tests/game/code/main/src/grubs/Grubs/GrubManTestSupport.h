// The grub manager's and tracker's tests: a task tree, a physics manager of
// its own, the match spec at round 0 with teams of given sizes, the round's
// statistics and team logic, the grub statistics, the game options and the
// script system; then a grub manager initialised in the tree. What a grub's
// own set-up fills in (its indices, team, health and body) the fixture
// writes as set-up would, so the tests do not depend on the class values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../Match/MatchFlowTestSupport.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/StaticToken.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/MatchSpecBuild.h"
#include "xbase/Rezur.h"

namespace GrubManTest
{
class Fixture : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        for (QorClass* pClass : {&Grub::c_class, &GrubTracker::c_class, &BaseMesh::c_class, &GrubMan::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
        StaticToken::ClearAll();
        Postmaster_ClearTables();
        m_pPost = new Postmaster();
        m_pPost->AddRef();
        m_pPost->Initialise();
        m_pPhysics = new PhysicsMan();
        m_pPhysics->AddRef();
        m_pPhysics->Initialise();
        m_pStats = QorNewTask<GrubStats>();
        m_pStats->AddRef();
        GameOptions::Init();
        ASSERT_EQ(Script::Init(), S_OK);
        // What a grub's set-up reads from the options, so that it reports
        // nothing of its own into the tests' report log.
        SetOption("WaterJumpStrengthMod", "0.5", Script::kToken_Float);
        SetOption("WaterJumpStrengthFade", "0.1", Script::kToken_Float);
        SetOption("ScienceHealthBuffTiming", "TurnStart");
    }
    void TearDown() override
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pMan = nullptr;
        Release(m_pStats);
        m_pPhysics->Release();
        m_pPost->Release();
        GameOptions::Term();
        Script::Term();
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
        MatchFlowTest::Fixture::TearDown();
    }

    // A match of one alliance per team, the teams' sizes in this round.
    void BuildRound(const std::vector<uint32_t>& sizes)
    {
        uint32_t uMax = 1;
        for (uint32_t u : sizes)
            uMax = u > uMax ? u : uMax;
        MatchSpecBuild::Fill(static_cast<uint32_t>(sizes.size()), uMax, 1, 6, false);
        MatchSpec::SetIsNetworkGame(false);
        for (uint32_t t = 0; t < sizes.size(); ++t)
        {
            MatchSpec::SetTeamNumGrubs(t, sizes[t]);
            MatchSpec::SetRoundTeamNumGrubs(0, t, sizes[t]);
        }
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        Create();
    }
    // A text option ("ScienceHealthBuffTiming") or an unsigned one.
    static void SetOption(const char* pszName, const char* pszText, int32_t nKind = Script::kToken_String)
    {
        Script::Token token;
        token.AssignText(pszText, nKind);
        ASSERT_EQ(GameOptions::GetRoot()->SetChildValue(pszName, token), S_OK);
    }
    static void SetOption(const char* pszName, uint32_t u)
    {
        Script::Token token;
        token.AssignText(std::to_string(u).c_str(), Script::kToken_Unsigned);
        ASSERT_EQ(GameOptions::GetRoot()->SetChildValue(pszName, token), S_OK);
    }
    // The manager joins the tree and initialises; each grub is then given
    // what its set-up gives it with the class values: indices, team, 100
    // health, a body at (10 × index, 0), in play. The round's records are
    // then refreshed as initialising does, so they see the health.
    void StartManager()
    {
        m_pMan = QorNewTask<GrubMan>();
        m_pTaskMan->AddChild(m_pRoot, m_pMan);
        m_pMan->Initialise();
        for (uint32_t i = 0; i < m_pMan->GetNumGrubs(); ++i)
            ActAsSetUp(static_cast<int32_t>(i));
        m_pMan->RefreshRoundStats();
    }
    void ActAsSetUp(int32_t nGrub)
    {
        Grub* pGrub = m_pMan->GetGrubByIndex(nGrub);
        ASSERT_NE(pGrub, nullptr);
        pGrub->GetData().m_GrubIndex = nGrub;
        pGrub->GetData().m_UnitIndex = m_pTeams->GetGrubSlot(nGrub);
        pGrub->GetState().m_nSubclass = m_pTeams->GetGrubTeam(nGrub);
        if (pGrub->GetHealth() == 0)
            pGrub->SetHealth(100);
        if (!pGrub->GetAvatar().IsValid())
            pGrub->CreateAvatar(kAS_Box);
        Place(nGrub, 10.0f * static_cast<float>(nGrub), 0.0f);
        pGrub->GetState().m_uFlags |= 1;
    }
    void Place(int32_t nGrub, float x, float y) { Grub_(nGrub)->GetAvatar().SetPosition(XVector2f{x, y}); }
    Grub* Grub_(int32_t nGrub) { return m_pMan->GetGrubByIndex(nGrub); }
    void SetInPlay(int32_t nGrub, bool bInPlay)
    {
        uint8_t& rFlags = Grub_(nGrub)->GetState().m_uFlags;
        rFlags = bInPlay ? uint8_t(rFlags | 1) : uint8_t(rFlags & ~1);
    }

    std::vector<QorClass*> m_Registered;
    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    GrubStats* m_pStats = nullptr;
    GrubMan* m_pMan = nullptr;
};
} // namespace GrubManTest
