// The computer player's manager: the round makes it by class name ("AIMan")
// when a team of the match is played by the computer, as the round's child,
// and removes it at the round's end. It owns what the computer player keeps
// for the round: its payload pools (a child in the task tree), the "AI"
// input source and the simulation bracket. Its own update plays no turn
// yet. One instance; main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"

class AIGrubMan;
class AIPayloadMan;
class AISimulationManager;

class AIMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(AIMan, XEntityClass)

public:
    // The influence map's work requests: the round's start (land and
    // darkside) and each computer turn (danger).
    static constexpr uint32_t kInfluence_RoundStart = 0x22;
    static constexpr uint32_t kInfluence_Turn = 0x80;

    AIMan();
    ~AIMan() override;
    static AIMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    void Shutdown() override;

    AIPayloadMan* GetPayloadMan() const { return m_pPayloads.Get(); }
    AISimulationManager* GetSimulation() const { return m_pSimulation.get(); }
    AIGrubMan* GetGrubMan() const { return m_pGrubMan.get(); }

    // Binds each computer team's player to the "AI" input source (the
    // round's set-up, once the manager exists).
    void PrepareTeams();

    // Asks the influence map for work; without a map the bits are kept
    // (ORed) and handed to it on the next request once it exists.
    void MarkInfluence(uint32_t uBits);
    uint32_t GetPendingInfluence() const { return m_uPendingInfluence; }

private:
    static AIMan* c_pTheInstance;

    QorPtr<AIPayloadMan> m_pPayloads;
    std::unique_ptr<AISimulationManager> m_pSimulation;
    std::unique_ptr<AIGrubMan> m_pGrubMan;
    uint32_t m_uPendingInfluence = 0;
};
