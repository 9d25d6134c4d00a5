// A small match for the tallies' tests: a real match spec of 2 to 4 teams
// (given as alliances of team indices) opened at its first round, with the
// turn and round statistics and the team logic live, torn down with the
// object. Grub classes are given per team, in slot order.
#pragma once

#include <string>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "support/MatchSpecBuild.h"
#include "xapp/BaseTask.h"
#include "xapp/TaskManager.h"

class TallyMatch
{
public:
    TallyMatch(const std::vector<std::vector<uint32_t>>& alliances, uint32_t uGrubs,
               const std::vector<std::vector<const char*>>& classes = {})
    {
        using namespace MatchSpec;
        uint32_t uTeams = 0;
        for (const auto& a : alliances)
            uTeams += static_cast<uint32_t>(a.size());
        MatchSpecBuild::Fill(uTeams, uGrubs, 1, 6, false);
        SetIsNetworkGame(false);
        SetNumAlliances(static_cast<uint32_t>(alliances.size()));
        for (uint32_t a = 0; a < alliances.size(); ++a)
        {
            SetAllianceNumTeams(a, static_cast<uint32_t>(alliances[a].size()));
            for (uint32_t i = 0; i < alliances[a].size(); ++i)
            {
                SetAllianceTeam(a, i, alliances[a][i]);
                SetTeamColourIndex(alliances[a][i], a);
            }
        }
        for (uint32_t t = 0; t < classes.size() && t < uTeams; ++t)
            for (uint32_t g = 0; g < classes[t].size() && g < uGrubs; ++g)
                SetTeamGrubClass(t, g, classes[t][g]);
        LockMatch();
        OpenRound();
        m_pEngine = New<TaskManager>();
        m_pTaskMan = New<TaskMan>();
        m_pTaskMan->SetHooks(&m_Sim);
        m_pTurn = New<BaseTurnStats>();
        m_pRound = New<BaseRoundStats>();
        m_pTeams = New<TeamLogic>();
        m_pTeams->Initialise();
    }
    ~TallyMatch()
    {
        for (TaskObject* p : {static_cast<TaskObject*>(m_pTeams), static_cast<TaskObject*>(m_pRound),
                              static_cast<TaskObject*>(m_pTurn)})
            p->Release();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pEngine->Release();
        MatchSpec::ResetForTests();
    }
    TallyMatch(const TallyMatch&) = delete;
    TallyMatch& operator=(const TallyMatch&) = delete;

    // The round index of a team's grub.
    int32_t Grub(uint32_t uTeam, uint32_t uSlot) const
    {
        return m_pTeams->GetGrubIdent(static_cast<int32_t>(uTeam), static_cast<int32_t>(uSlot));
    }
    // Makes the team's slot the turn's current grub.
    void MakeCurrent(uint32_t uTeam, uint32_t uSlot)
    {
        m_pTurn->SetTeamIndex(uTeam);
        m_pTurn->SetUnitIndex(uSlot);
        m_pTurn->SetGrubIndex(static_cast<uint32_t>(Grub(uTeam, uSlot)));
    }

    // The computer player's shot simulation, as the task manager reports it.
    struct Simulation : TaskManHooks
    {
        bool IsSimulatingShot() override { return m_bSimulating; }
        bool m_bSimulating = false;
    };
    Simulation m_Sim;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    BaseTurnStats* m_pTurn = nullptr;
    BaseRoundStats* m_pRound = nullptr;
    TeamLogic* m_pTeams = nullptr;

private:
    template <class T>
    static T* New()
    {
        T* p = QorNewTask<T>();
        p->AddRef();
        return p;
    }
};
