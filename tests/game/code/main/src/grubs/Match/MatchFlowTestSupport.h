// The match flow entities' tests: a match spec of given alliances, opened
// at its first round, with the round's statistics, the team logic and the
// recording flow hooks, all torn down after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "support/MatchSpecBuild.h"
#include "xapp/BaseTask.h"

namespace MatchFlowTest
{
// Records every hook call that matters to the tests.
class RecordingHooks : public MatchFlowHooks
{
public:
    RecordingHooks() { m_pPrevious = SetMatchFlowHooks(this); }
    ~RecordingHooks() override { SetMatchFlowHooks(m_pPrevious); }

    bool CanHoldInCave(int32_t nEquipID) override
    {
        ++m_nCaveReads;
        return nEquipID % 2 == 0;
    }
    uint32_t RequestCameraLock(uint32_t) override
    {
        m_Calls.push_back("lock");
        return 42;
    }
    void SetCameraTarget(uint32_t uRequest, const float afPosition[3]) override { ++m_nTargets; }
    void WithdrawCameraRequest(uint32_t uRequest) override { m_Calls.push_back("withdraw " + std::to_string(uRequest)); }
    bool GetGrubPosition(uint32_t, float afPosition[3]) override
    {
        afPosition[0] = 1.0f;
        return true;
    }
    void WakeGrub(uint32_t uGrubIndex) override { m_Calls.push_back("wake " + std::to_string(uGrubIndex)); }
    bool IsActivityBusy() override { return m_bBusy; }
    bool HasPendingDamage(uint32_t) override { return m_bPendingDamage; }

    int m_nCaveReads = 0;
    int m_nTargets = 0;
    bool m_bBusy = false;
    bool m_bPendingDamage = false;
    std::vector<std::string> m_Calls;

private:
    MatchFlowHooks* m_pPrevious = nullptr;
};

// Builds a locked match at round 0: the alliances' team lists, every team
// with the same number of grubs (match and round), a mission match unless
// bShuffled.
inline void BuildMatch(const std::vector<std::vector<uint32_t>>& alliances, uint32_t uGrubs, bool bShuffled = false)
{
    using namespace MatchSpec;
    uint32_t uTeams = 0;
    for (const auto& a : alliances)
        uTeams += static_cast<uint32_t>(a.size());
    MatchSpecBuild::Fill(uTeams, uGrubs, 1, 6, false);
    SetNumAlliances(static_cast<uint32_t>(alliances.size()));
    for (uint32_t a = 0; a < alliances.size(); ++a)
    {
        SetAllianceNumTeams(a, static_cast<uint32_t>(alliances[a].size()));
        for (uint32_t i = 0; i < alliances[a].size(); ++i)
            SetAllianceTeam(a, i, alliances[a][i]);
    }
    if (bShuffled)
    {
        SetMissionName("");
        SetCampaignName("");
    }
    LockMatch();
    OpenRound();
}

// The round's turn and round statistics and team logic.
class Fixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Destroy();
        MatchSpec::ResetForTests();
    }
    // Creates the entities (the team logic initialised).
    void Create()
    {
        m_pTurn = New<BaseTurnStats>();
        m_pRound = New<BaseRoundStats>();
        m_pTeams = New<TeamLogic>();
        m_pTeams->Initialise();
    }
    void Destroy()
    {
        Release(m_pTeams);
        Release(m_pRound);
        Release(m_pTurn);
    }
    template <class T>
    static void Release(T*& p)
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    template <class T>
    static T* New()
    {
        T* p = QorNewTask<T>();
        p->AddRef();
        return p;
    }
    // Makes the team's slot the turn's current grub.
    void MakeCurrent(uint32_t uTeam, uint32_t uSlot)
    {
        m_pTurn->SetTeamIndex(uTeam);
        m_pTurn->SetUnitIndex(uSlot);
        m_pTurn->SetGrubIndex(static_cast<uint32_t>(m_pTeams->GetGrubIdent(static_cast<int32_t>(uTeam), static_cast<int32_t>(uSlot))));
    }

    BaseTurnStats* m_pTurn = nullptr;
    BaseRoundStats* m_pRound = nullptr;
    TeamLogic* m_pTeams = nullptr;
};
} // namespace MatchFlowTest
